// The outline as an extension module: its entry points.
#include "modentry.h"
#include "modload.h"
#include "qvted.h"

#define QVTED_EXPORT extern "C" __attribute__((visibility("default")))

QVTED_EXPORT void INITQVEXTENSION() {
  QvOutlineStart(QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
}

QVTED_EXPORT void EXITQVEXTENSION() { QvOutlineStop(); }

QVTED_EXPORT void* BINDGEDEXTENSIONS(void* registry) {
  QvOutlineSetBindingRegistry(registry);
  return registry;
}
