// The outline as an extension: start-up and exit, the graph editor's
// registry, and the template the program's Show Project asks for.
#include <memory>

#include "dsstartup.h"
#include "modload.h"
#include "modules.h"
#include "qvinit.h"
#include "qvted.h"
#include "teddoc.h"

namespace {
void* g_registry = nullptr;
std::unique_ptr<CDynLinkLibrary> g_library;
}  // namespace

QVTED_EXPORT void INITQVEXTENSION() {
  QVUTLINIT();
  QVDATASYSINIT();
  g_library = std::make_unique<CDynLinkLibrary>(
      "QVTED", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
}

QVTED_EXPORT void EXITQVEXTENSION() {
  // The outline window's code lives here: it closes before the module goes.
  if (CQvToolEdDoc* doc = QvGetOutlineDocument()) doc->OnCloseDocument();
  QvDropOutlineTemplate();
  g_library.reset();
  QVDATASYSEXIT();
  QVUTLEXIT();
}

QVTED_EXPORT void* BINDGEDEXTENSIONS(void* registry) {
  g_registry = registry;
  return registry;
}

void* GetToolEdBindingRegistry() { return g_registry; }

QVTED_EXPORT CQvDocTemplate* GetToolEdDocTemplate() { return QvOutlineTemplate(true); }
