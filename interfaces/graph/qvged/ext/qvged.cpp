// The extension QVGED as the program loads it from its extension list.
#include <memory>

#include "gsinit.h"
#include "modentry.h"
#include "modload.h"
#include "modules.h"
#include "qvgedmodule.h"

namespace {
QvExtensionBroadcast g_broadcast = nullptr;
// In the chain of modules while started, so that the program's
// BINDEXTENSIONS reaches the editor.
std::unique_ptr<CDynLinkLibrary> g_node;
int g_count = 0;
}  // namespace

extern "C" void INITQVEXTENSION() {
  if (g_count++ == 0)
    g_node = std::make_unique<CDynLinkLibrary>(
        "QVGED", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  QVGRAPHSYSINIT();
  QvStartGraphEditor();
}

extern "C" void EXITQVEXTENSION() {
  QvEndGraphEditor();
  QVGRAPHSYSEXIT();
  if (g_count > 0 && --g_count == 0) g_node.reset();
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
  QvClearGraphBindings();
  return 1;
}
