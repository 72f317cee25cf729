// The extension QVGRA (qvgra.so, loaded from the extension list): the
// drawing tools of the graph editor's palette bound to the drawing kinds.
#include <cstdint>

#include "qvdraw.h"
#include "modentry.h"
#include "qvgr.h"
#include "qvstrmap.h"

namespace {
int16_t g_count = 0;
}

extern "C" void INITQVEXTENSION() { QvStartGraphPlugin(g_count); }

extern "C" void EXITQVEXTENSION() { QvStopGraphPlugin(g_count); }

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  auto* map = static_cast<CMapWordToPtr*>(registry);
  if (!map) return registry;
  for (const QvDrawTool& t : QvDrawTools())
    AddCommandBinding(t.id, new CQvCommandBinding(t.id, t.create), map);
  return registry;
}
