// An extension of the tests' own that adds the note document kind, as a
// real document module adds its template at its start.
#include <memory>

#include "modentry.h"
#include "modload.h"
#include "modules.h"
#include "notedoc.h"

namespace {
std::unique_ptr<CDynLinkLibrary> g_node;
}

extern "C" {
void INITQVEXTENSION() {
  g_node = std::make_unique<CDynLinkLibrary>(
      "QVTESTNOTE", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  RegisterNoteKind();
}

void EXITQVEXTENSION() {
  UnregisterNoteKind();
  g_node.reset();
}
}
