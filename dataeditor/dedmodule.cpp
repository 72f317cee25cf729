// The data sheet editor as an extension module: its start-up and exit, the
// bind and unbind broadcasts, the DDE module's entry points, the tool-tip
// texts of its tool bar, and the clipboard service it hands the data system.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <memory>

#include "deddoc.h"
#include "dedexport.h"
#include "dedtemplate.h"
#include "dscontext.h"
#include "dsclipboard.h"
#include "dsstartup.h"
#include "modentry.h"
#include "modload.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvdocument.h"
#include "qvinit.h"
#include "qvint.h"
#include "qvprintdlg.h"
#include "uiapp.h"
#include "messages.h"
#include "uiclip.h"

#define QVDED_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ModuleState {
  vexo::datasys::DdeEntryTable ddeTable;
  HQVMODULE dde = nullptr;
  // This module counted itself as a DDE user: only then does it let go at exit.
  bool ddeBound = false;
  CQvRef<CQvDsysContext> registry;
  CQvRef<CQvDataEdDocTemplate> docTemplate;
  ~ModuleState() { registry = nullptr; }
};
ModuleState& M() {
  static ModuleState state;
  return state;
}

const QV_COMMAND_TIP kTips[] = {
    {41403, "Left Justify"},
    {41404, "Center Justify"},
    {41405, "Right Justify"},
    {41411, "Increase Precision"},
    {41412, "Decrease Precision"},
    {44122, "Convert Column to Character"},
    {44123, "Convert Column to Numeric"},
    {41408, "Insert Numeric Column"},
    {46163, "Insert Character Column"},
    {41409, "Delete Column"},
    {41410, "Clear Column"},
    {41406, "Sort Column Ascending"},
    {41407, "Sort Column Descending"},
    {46182, "Column width to fit data"},
    {46183, "Increase column width"},
    {46184, "Decrease column width"},
    {1, nullptr},
};

void BindDde() {
  ModuleState& m = M();
  m.ddeTable.Clear();
  m.dde = QvLoadModule("qvdde");
  const bool all =
      m.dde && m.ddeTable.Bind([&m](const char* name) { return QvGetProcAddress(m.dde, name); });
  if (!all) {
    if (m.dde) QvFreeModule(m.dde);
    m.dde = nullptr;
    // Another module's good binding stays counted: a failure here takes
    // nothing away from it.
    return;
  }
  m.ddeBound = true;
  QvAddDdeUser(1);
}

// The clipboard, as the data system's cut, copy and paste use it.
bool PutText(const std::string& text) {
  if (!QApplication::instance()) return false;
  vexo::ui::UiSetClipboardData({{vexo::win::CF_TEXT, QByteArray::fromStdString(text)}});
  return true;
}
bool GetText(std::string& text) {
  if (!QApplication::instance() || !vexo::ui::UiIsClipboardFormatAvailable(vexo::win::CF_TEXT)) return false;
  text = vexo::ui::UiGetClipboardData(vexo::win::CF_TEXT).toStdString();
  return true;
}
bool ShiftHeld() { return QApplication::keyboardModifiers() & Qt::ShiftModifier; }
void Wait(bool on) {
  if (auto* app = vexo::ui::CUiApp::Get()) on ? app->BeginWaitCursor() : app->EndWaitCursor();
}
bool AddData(const char* format, const std::string& bytes) {
  if (!QApplication::instance() || !format) return false;
  // What the clipboard holds stays beside the new format.
  std::vector<std::pair<unsigned, QByteArray>> data;
  for (unsigned f : vexo::ui::UiEnumClipboardFormats()) data.emplace_back(f, vexo::ui::UiGetClipboardData(f));
  const unsigned added = vexo::ui::UiRegisterClipboardFormat(format);
  std::erase_if(data, [added](const auto& d) { return d.first == added; });
  data.emplace_back(added, QByteArray::fromStdString(bytes));
  vexo::ui::UiSetClipboardData(data);
  return true;
}
bool GetData(const char* format, std::string& bytes) {
  if (!QApplication::instance() || !format) return false;
  const unsigned f = vexo::ui::UiRegisterClipboardFormat(format);
  if (!vexo::ui::UiIsClipboardFormatAvailable(f)) return false;
  bytes = vexo::ui::UiGetClipboardData(f).toStdString();
  return true;
}
const vexo::datasys::DSClipboardService kClipboard{&PutText, &GetText, &ShiftHeld, &Wait, &AddData, &GetData};

}  // namespace

QVDED_EXPORT void INITQVEXTENSION() {
  QVUTLINIT();
  QVDATASYSINIT();
  QVINTINIT();
  RegisterCommandTips(kTips);
  ModuleState& m = M();
  m.docTemplate = new CQvDataEdDocTemplate;
  QvAddDocTemplate(m.docTemplate.get());
  QvRegisterDialogTemplate(kDataEdModule, kPrintSetupTemplate, &QvBuildDataEdPrintSetupTemplate);
  vexo::datasys::DSBindClipboardService(&kClipboard);
  BindDde();
}

QVDED_EXPORT void EXITQVEXTENSION() {
  ModuleState& m = M();
  vexo::datasys::DSBindClipboardService(nullptr);
  QvUnregisterDialogTemplate(kDataEdModule, kPrintSetupTemplate);
  // The template's code lives in this module: it leaves the program's list
  // before the module goes.
  if (m.docTemplate) {
    QvRemoveDocTemplate(m.docTemplate.get());
    m.docTemplate = nullptr;
  }
  QVINTEXIT();
  QVDATASYSEXIT();
  QVUTLEXIT();
  if (m.ddeBound) {
    QvFreeModule(m.dde);
    m.dde = nullptr;
    m.ddeBound = false;
    m.ddeTable.Clear();
    QvRemoveDdeUser();
  }
}

QVDED_EXPORT int16_t BINDEXTENSIONS(void*) {
  ModuleState& m = M();
  m.registry = GetDsysContext();
  return 1;
}

QVDED_EXPORT int16_t UNBINDEXTENSIONS(void*) {
  M().registry = nullptr;
  return 1;
}

int16_t DataEdShowSheetNamed(const std::string& name) {
  CQvDataEdDocTemplate* t = M().docTemplate.get();
  return t && !name.empty() ? t->ShowDocumentNamed(name.c_str(), 0, 1) : 0;
}

// The program's File > Import Data: the dialog runs, its command executes on
// OK, and the dialog goes in every case. ID_OK or ID_CANCEL.
QVDED_EXPORT int QvRunImportDataDialog(QWidget* parent) {
  std::unique_ptr<CQvImportDSDialog> dialog(new CQvImportDSDialog(parent));
  return dialog->DoModal();
}
