// The extension QVGR as the program loads it from its extension list: it
// brings the graph module up (the graph modules' sheets from then on).
#include "modentry.h"
#include "qvgr.h"

namespace {
QvGraphPlugin g_plugin("QVGR");
}

extern "C" void INITQVEXTENSION() {
  QvStartGraphPlugin(g_plugin, reinterpret_cast<const void*>(&INITQVEXTENSION));
}
extern "C" void EXITQVEXTENSION() { QvStopGraphPlugin(g_plugin); }
