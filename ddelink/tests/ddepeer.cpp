// A second instance of the program's model, in a process of its own: it
// links a range of the first instance's sheet (DS1 R1C1:R2C1 unless the
// command line names a topic and an item, as a pasted link would) into its
// own sheet hot, says so, and reports the first change that arrives.
#include <cstdio>
#include <cstdlib>

#include "ddeml.h"
#include "dscontext.h"
#include "dsdde.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "modload.h"
#include "optstore.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvproj.h"

int main(int argc, char** argv) {
  const char* topic = argc > 2 ? argv[1] : "DS1";
  const char* item = argc > 2 ? argv[2] : "R1C1:R2C1";
  if (QVPROJINIT() != 1) return 3;
  HQVMODULE module = QvLoadModule("qvdde");
  if (!module) return 4;
  auto init = reinterpret_cast<int (*)()>(QvGetProcAddress(module, "QVDDEINIT"));
  auto initiate = reinterpret_cast<vexo::datasys::DdeInitiateFn>(QvGetProcAddress(module, "DDEINITIATE"));
  auto advise = reinterpret_cast<vexo::datasys::DdeLinkFn>(QvGetProcAddress(module, "DDEADVISE"));
  if (!init || !init() || !initiate || !advise) return 5;
  if (QVDATASYSINIT() != 0) return 6;
  QVINTINIT();
  int16_t context = 0;
  OpenDsysContext(&context, 1);
  int32_t id = -1;
  DSCreateSheet(context, "DS9", &id, 0);
  QvSetCurrentDataSheet(QvFindDataSheet("DS9"));
  vexo::datasys::DdeConv conv = initiate("VEXO", topic);
  if (!conv || !advise(conv, item, "R1C1:R2C1")) return 7;
  float first = 0, second = 0;
  DSGetFloatCell(id, 1, 1, &first);
  DSGetFloatCell(id, 1, 2, &second);
  printf("linked %g %g\n", first, second);
  fflush(stdout);
  struct S {
    int32_t id;
    float was;
  } s{id, first};
  bool changed = vexo::dde::PumpUntil(
      [](void* p) {
        auto* s = static_cast<S*>(p);
        float v = 0;
        DSGetFloatCell(s->id, 1, 1, &v);
        return v != s->was;
      },
      &s, 10000);
  float now = 0;
  DSGetFloatCell(id, 1, 1, &now);
  printf("%s %g\n", changed ? "updated" : "unchanged", now);
  fflush(stdout);
  QvGetProjectObject()->CloseAll();
  CloseDsysContext(&context);
  QVINTEXIT();
  QVDATASYSEXIT();
  reinterpret_cast<void (*)()>(QvGetProcAddress(module, "QVDDEEXIT"))();
  QvFreeModule(module);
  QVPROJEXIT();
  return changed ? 0 : 1;
}
