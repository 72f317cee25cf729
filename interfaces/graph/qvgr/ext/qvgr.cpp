// The extension QVGR as the program loads it from its extension list: it
// brings the graph module up (the graph modules' sheets from then on).
#include "qvgr.h"

namespace {
QvGraphPlugin g_plugin("QVGR");
}

extern "C" int INITQVEXTENSION() {
  return QvStartGraphPlugin(g_plugin, reinterpret_cast<const void*>(&INITQVEXTENSION));
}
extern "C" void EXITQVEXTENSION() { QvStopGraphPlugin(g_plugin); }
