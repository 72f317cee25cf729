// The script editor as an extension module: the "Script" kind registered
// while the module is loaded, its start-up and exit, the tool-tip texts of
// the script tool bar.
#include <memory>

#include "modload.h"
#include "modules.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvinit.h"
#include "qvint.h"
#include "scrdoc.h"
#include "scrtemplate.h"
#include "scrwnd.h"

#define QVSCRIPT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {


const QV_COMMAND_TIP kTips[] = {
    {41503, "Check Syntax"}, {41504, "Run Script"}, {41511, "Pause Script"},
    {41510, "Stop Script"},  {57636, "Find Text"},  {1, nullptr},
};

struct ModuleState {
  std::unique_ptr<CDynLinkLibrary> library;
  CQvRef<CQvScriptDocTemplate> docTemplate;
};
ModuleState& M() {
  static ModuleState state;
  return state;
}

}  // namespace

QVSCRIPT_EXPORT void* INITQVEXTENSION() {
  QVUTLINIT();
  QVINTINIT();
  QVCMDINIT();
  RegisterCommandTips(kTips);
  ModuleState& m = M();
  m.library = std::make_unique<CDynLinkLibrary>(
      "QVSCRIPT", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  m.docTemplate = new CQvScriptDocTemplate;
  QvAddDocTemplate(m.docTemplate.get());
  CQvScriptMetaDoc::s_pTemplate = m.docTemplate.get();
  return m.docTemplate.get();
}

QVSCRIPT_EXPORT void EXITQVEXTENSION() {
  ModuleState& m = M();
  // The windows' code lives here: script documents close, and the template
  // leaves the program's list, before the module goes.
  if (m.docTemplate) {
    for (CQvDocument* d : std::vector<CQvDocument*>(m.docTemplate->GetDocuments())) {
      CQvRef<CQvDocument> keep(d);
      d->OnCloseDocument();
    }
    for (CQvMetaDocument* meta : QvGetProjectObject()->GetDocuments("Script"))
      QvCloseObject(meta, 1, 2, 0, 0, 0, nullptr, 0);
    QvRemoveDocTemplate(m.docTemplate.get());
    m.docTemplate = nullptr;
  }
  CQvScriptMetaDoc::s_pTemplate = nullptr;
  m.library.reset();
  QVCMDEXIT();
  QVINTEXIT();
  QVUTLEXIT();
}

// The script objects' edit verbs, for modules that find them by name: each
// acts on the script window the user works in.
QVSCRIPT_EXPORT int16_t QVSCRIPTCUT() { return QvSendScriptEditMessage(QV_MSG_EDIT_CUT); }
QVSCRIPT_EXPORT int16_t QVSCRIPTCOPY() { return QvSendScriptEditMessage(QV_MSG_EDIT_COPY); }
QVSCRIPT_EXPORT int16_t QVSCRIPTPASTE() { return QvSendScriptEditMessage(QV_MSG_EDIT_PASTE); }
QVSCRIPT_EXPORT int16_t QVSCRIPTCLEAR() { return QvSendScriptEditMessage(QV_MSG_EDIT_CLEAR); }

// Nothing in the program calls it; kept for modules that look for it.
QVSCRIPT_EXPORT int QVSCRIPTRESERVED() { return 0; }
