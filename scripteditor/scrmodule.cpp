// The script editor as an extension module: the "Script" kind registered
// while the module is loaded, its start-up and exit, the tool-tip texts of
// the script tool bar.
#include <memory>

#include "modentry.h"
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

// What the status line says while a command's menu item is highlighted.
const struct {
  unsigned id;
  const char* prompt;
} kPrompts[] = {
    {41503, "Checks syntax for Vexo program"},
    {41504, "Runs Vexo program"},
    {41510, "Stops running Vexo program"},
    {41511, "Pauses or continues the currently running Vexo program"},
    {46149, "Pauses the currently running Vexo program"},
    {46151, "Continues running the paused Vexo program"},
    {40153, "Displays current history log"},
    {42352, "Clears the history log"},
    {46192, "Changes name and other properties for scripts"},
    {46110, "Jumps to specified line number"},
    {46144, "(REMOVE BEFORE SHIPPING)"},
    {46145, "(REMOVE BEFORE SHIPPING)"},
    {46146, "(REMOVE BEFORE SHIPPING)"},
    {46147, "(REMOVE BEFORE SHIPPING)"},
    {46148, "(REMOVE BEFORE SHIPPING)"},
    {46150, "(REMOVE BEFORE SHIPPING)"},
    {46152, "(REMOVE BEFORE SHIPPING)"},
    {46153, "(REMOVE BEFORE SHIPPING)"},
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

QVSCRIPT_EXPORT void INITQVEXTENSION() {
  QVUTLINIT();
  QVINTINIT();
  QVCMDINIT();
  RegisterCommandTips(kTips);
  if (vexo::ui::CUiMainFrame* main = QvGetMainFrame())
    for (const auto& p : kPrompts) main->SetCommandPrompt(p.id, p.prompt);
  ModuleState& m = M();
  m.library = std::make_unique<CDynLinkLibrary>(
      "QVSCRIPT", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  m.docTemplate = new CQvScriptDocTemplate;
  QvAddDocTemplate(m.docTemplate.get());
  CQvScriptMetaDoc::s_pTemplate = m.docTemplate.get();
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
