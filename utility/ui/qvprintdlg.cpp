/*
 * Runs a document's print and set-up dialogs, keeps the flag that stops a print run, and holds the
 * registered template builders. LoadTemplate looks a builder up by module and id and lets it add
 * controls, so a module registers first, then the dialog loads, then DoModal runs. Once the user
 * accepts, the document is told through ApplyPrintSetup. The printing dialog clears the abort flag
 * when created and sets it on Cancel; QvPrintAbortProc reads it.
 */
#include "qvprintdlg.h"

#include <map>

#include <QApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "uiapp.h"
#include "uicmd.h"
#include "uiprint.h"

namespace {
// Nonzero stops the run. The printing dialogs share this one flag, so creating another dialog
// clears it.
int16_t g_abort = 0;
constexpr int kPageSetupButton = 1026;
}  // namespace

int16_t QvGetPrintAbortFlag() { return g_abort; }
void QvSetPrintAbortFlag(int16_t flag) { g_abort = flag; }

// The flag is tested again after the events because a Cancel click handled there sets it: 0 on
// entry, 1 after the click, so the result is 0. A quit request also gives 0 but leaves the flag as
// it is.
int16_t QvPrintAbortProc(void*, int16_t) {
  if (g_abort == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get();
    if (app && app->IsQuitRequested()) return 0;
  }
  return g_abort == 0 ? 1 : 0;
}

// ---------------------------------------------------------------- CQvPrintingDialog

CQvPrintingDialog::CQvPrintingDialog(QWidget* parent) : CUiDialog(parent) {
  setWindowTitle(QApplication::applicationDisplayName());
  auto* layout = new QVBoxLayout(this);
  auto add = [&](int id, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setAlignment(Qt::AlignCenter);
    SetControl(id, l);
    layout->addWidget(l);
  };
  add(0, QStringLiteral("Printing"));
  add(201, QString());
  add(0, QStringLiteral("on the"));
  add(202, QString());
  add(203, QString());
  add(204, QString());
  layout->addWidget(AddButton(vexo::ui::ID_CANCEL, QStringLiteral("Cancel"), true));
  Create();
  if (parent) move(parent->geometry().center() - rect().center());
  // A run cancelled earlier leaves 1 here, which would stop the new run at its first
  // QvPrintAbortProc call.
  g_abort = 0;
}

void CQvPrintingDialog::SetItemText(int id, const std::string& text) {
  if (auto* l = Control<QLabel>(id)) l->setText(QString::fromStdString(text));
}

void CQvPrintingDialog::OnCancel() {
  g_abort = 1;
  CUiDialog::OnCancel();
}

// ---------------------------------------------------------------- CQvPrintDialog

// The loaded template: the controls a module's builder adds, exchanging
// their values through the print dialog that loaded it.
class CQvPrintDialog::TemplatePanel : public vexo::ui::CUiDialog {
 public:
  explicit TemplatePanel(CQvPrintDialog* owner) : CUiDialog(nullptr), m_owner(owner) {
    // Plain widget flags let the panel sit inside the print dialog instead of being a window of
    // its own.
    setWindowFlags(Qt::Widget);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
  }
  QVBoxLayout* Layout() const { return m_layout; }

 protected:
  // CQvPrintDialog is no widget itself, so UpdateData on the panel reaches a derived dialog's
  // fields through this call.
  void DoDataExchange(vexo::ui::CUiDataExchange& dx) override { m_owner->DoDataExchange(dx); }

 private:
  CQvPrintDialog* m_owner;
  QVBoxLayout* m_layout;
};

CQvPrintDialog::CQvPrintDialog(CQvPrintableDocument* document, uint32_t flags, QWidget* parent)
    : m_pDoc(document), m_flags(flags), m_pParent(parent) {}

CQvPrintDialog::~CQvPrintDialog() {
  if (!m_pTemplate) return;
  delete m_pTemplate;
  m_pTemplate = nullptr;
  m_nTemplate = 0;
  m_flags &= ~PD_ENABLEPRINTTEMPLATEHANDLE;
}

// The lookup comes first, so an unregistered id gives 0 whatever is loaded. With 5 loaded, asking
// for 5 again gives 1 and builds nothing; a registered 6 gives 0.
int CQvPrintDialog::LoadTemplate(const std::string& module, uint16_t id) {
  QvDialogTemplateBuilder builder = QvFindDialogTemplate(module, id);
  if (!builder) return 0;
  if (m_pTemplate) return m_nTemplate == id ? 1 : 0;
  m_pTemplate = new TemplatePanel(this);
  builder(m_pTemplate, m_pTemplate->Layout());
  m_flags |= PD_ENABLEPRINTTEMPLATEHANDLE;
  m_nTemplate = id;
  return 1;
}

QWidget* CQvPrintDialog::GetControl(int id) const {
  return m_pTemplate ? m_pTemplate->GetControl(id) : nullptr;
}

std::string CQvPrintDialog::GetTitle() const {
  return "Print " + (m_pDoc ? m_pDoc->GetPrintTitle() : std::string());
}

// Starts from the page range accepted last, since the other overload writes the range back to
// these fields on OK.
int CQvPrintDialog::DoModal() {
  if (!m_pDoc) return vexo::ui::ID_CANCEL;
  vexo::ui::CUiPrintInfo info;
  info.fromPage = m_nFromPage;
  info.toPage = m_nToPage;
  return DoModal(m_pDoc->GetPrinter(), info);
}

int CQvPrintDialog::DoModal(QPrinter& printer, vexo::ui::CUiPrintInfo& info) {
  if (!m_pDoc) return vexo::ui::ID_CANCEL;
  if (m_pTemplate) m_pTemplate->UpdateData(false);
  TemplatePanel* panel = m_pTemplate;
  // Runs when the user accepts; false from UpdateData refuses. Without a template an empty
  // function is passed instead, as this one would use a null panel.
  const std::function<bool()> accepting = [panel] { return panel->UpdateData(true); };
  if (!vexo::ui::UiRunPrintDialog(m_pParent, printer, info, m_flags & ~PD_ENABLEPRINTTEMPLATEHANDLE,
                                  GetTitle(), m_pTemplate, panel ? accepting : std::function<bool()>()))
    return vexo::ui::ID_CANCEL;
  // Reached only on acceptance: a cancelled dialog leaves these fields and the document's set-up
  // untouched.
  m_nFromPage = info.fromPage;
  m_nToPage = info.toPage;
  m_nCopies = info.copies;
  m_strOutputFile = info.outputFile;
  m_pDoc->ApplyPrintSetup();
  return vexo::ui::ID_OK;
}

// ---------------------------------------------------------------- templates

namespace {

// Built on first use, so a module may register even while static objects are still being
// constructed. The key holds the module name too, so two modules can use the same id.
std::map<std::pair<std::string, uint16_t>, QvDialogTemplateBuilder>& Templates() {
  static std::map<std::pair<std::string, uint16_t>, QvDialogTemplateBuilder> templates;
  return templates;
}

}  // namespace

void QvRegisterDialogTemplate(const std::string& module, uint16_t id, QvDialogTemplateBuilder builder) {
  if (builder) Templates()[{module, id}] = builder;
}

void QvUnregisterDialogTemplate(const std::string& module, uint16_t id) {
  Templates().erase({module, id});
}

QvDialogTemplateBuilder QvFindDialogTemplate(const std::string& module, uint16_t id) {
  auto it = Templates().find({module, id});
  return it == Templates().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- CQvPrintSetupDialog

CQvPrintSetupDialog::CQvPrintSetupDialog(CQvPrintableDocument* document, QWidget* parent)
    : CUiDialog(parent), m_pDoc(document) {
  setWindowTitle(QStringLiteral("Print Setup"));
  auto* layout = new QVBoxLayout(this);
  // Stays empty until a template or a derived dialog adds to it; DoModal takes the count of 0 as
  // the sign to show the page set-up alone.
  m_pExtra = new QVBoxLayout;
  layout->addLayout(m_pExtra);
  layout->addWidget(AddButton(kPageSetupButton, QStringLiteral("&Page Setup...")));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddButton(vexo::ui::ID_OK, QStringLiteral("OK"), true));
  buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, QStringLiteral("Cancel")));
  layout->addLayout(buttons);
}

int CQvPrintSetupDialog::LoadTemplate(const std::string& module, uint16_t id) {
  QvDialogTemplateBuilder builder = QvFindDialogTemplate(module, id);
  if (!builder) return 0;
  if (m_flags & PD_ENABLESETUPTEMPLATEHANDLE) return m_nTemplate == id ? 1 : 0;
  builder(this, m_pExtra);
  m_flags |= PD_ENABLESETUPTEMPLATEHANDLE;
  m_nTemplate = id;
  return 1;
}

int CQvPrintSetupDialog::DoModal() {
  if (m_pExtra->count() == 0) {
    if (!m_pDoc || !vexo::ui::UiRunPageSetupDialog(parentWidget(), m_pDoc->GetPrinter()))
      return vexo::ui::ID_CANCEL;
    m_pDoc->ApplyPrintSetup();
    return vexo::ui::ID_OK;
  }
  return CUiDialog::DoModal();
}

// Refused values keep the dialog open and the document untold; it hears of the settings only after
// the exchange has succeeded.
void CQvPrintSetupDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(vexo::ui::ID_OK);
  if (m_pDoc) m_pDoc->ApplyPrintSetup();
}

void CQvPrintSetupDialog::OnCommand(int id) {
  if (id == kPageSetupButton && m_pDoc) vexo::ui::UiRunPageSetupDialog(this, m_pDoc->GetPrinter());
}
