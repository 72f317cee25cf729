// The extension QVGED as the program loads it from its extension list.
#include "qvgedmodule.h"
#include "gsinit.h"
#include "modentry.h"

namespace {
QvExtensionBroadcast g_broadcast = nullptr;
}

extern "C" void INITQVEXTENSION() {
  QVGRAPHSYSINIT();
  QvStartGraphEditor();
}

extern "C" void EXITQVEXTENSION() {
  QvEndGraphEditor();
  QVGRAPHSYSEXIT();
}

// The editor keeps the broadcast it is given and hands every module its
// registry through it.
extern "C" int16_t BINDEXTENSIONS(void* broadcast) {
  g_broadcast = reinterpret_cast<QvExtensionBroadcast>(broadcast);
  QvBroadcastGraphBindings(g_broadcast);
  return 1;
}

extern "C" int16_t UNBINDEXTENSIONS(void*) {
  g_broadcast = nullptr;
  return 1;
}
