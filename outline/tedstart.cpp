// Start-up and exit of the outline, and the template the program's Show
// Project asks for.
#include <memory>

#include "dsstartup.h"
#include "modules.h"
#include "qvinit.h"
#include "qvted.h"
#include "teddoc.h"

namespace {
void* g_registry = nullptr;
std::unique_ptr<CDynLinkLibrary> g_library;
}  // namespace

void QvOutlineStart(void* module) {
  QVUTLINIT();
  QVDATASYSINIT();
  g_library = std::make_unique<CDynLinkLibrary>("QVTED", nullptr, module);
}

void QvOutlineStop() {
  // The outline window's code lives here: it closes before the outline stops.
  if (CQvToolEdDoc* doc = QvGetOutlineDocument()) doc->OnCloseDocument();
  QvDropOutlineTemplate();
  g_library.reset();
  QVDATASYSEXIT();
  QVUTLEXIT();
}

void QvOutlineSetBindingRegistry(void* registry) { g_registry = registry; }

void* GetToolEdBindingRegistry() { return g_registry; }

extern "C" CQvDocTemplate* GetToolEdDocTemplate() { return QvOutlineTemplate(true); }
