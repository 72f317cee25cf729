/*
 * Takes what each command needs from the templates, the extension modules or the undo history,
 * asks the user through a modal dialog where there is a choice, and hands the work to the library.
 * File New and the undo lists share CChoiceDialog, whose row number indexes the vector its caller
 * built. RunTransform leaves a task running; TransformDone, called when that task ends, clears the
 * escape task and the status text set for it. CQvUnhideDlg fills its list from the templates as it
 * opens and shows the selected document from its own OnOK.
 */
#include "appcmds.h"

#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "extensions.h"
#include "mainframe.h"
#include "modload.h"
#include "qvcommand.h"
#include "qvdocument.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvint.h"
#include "qvtask.h"
#include "splash.h"
#include "uicmd.h"
#include "uimsgbox.h"
#include "vexoapp.h"

using vexo::ui::CUiDialog;

namespace {

// The keys of File New's and Transform's status texts.
const char kNewKey = 0;
// The address is the key, not the value: both bytes are 0, yet they are two objects, so clearing
// one command's text does not name the other's.
const char kTransformKey = 0;

// The Transform command's one argument: its statements.
constexpr uint16_t kTransformStatements = 7061;

// Null when there is no application object; the dialogs then get no parent, and RunFileNew tests
// for it before activating the window.
QWidget* MainWindow() {
  CVexoApp* app = CVexoApp::GetApp();
  return app ? app->GetMainWindow() : nullptr;
}

using ImportDialogFn = int (*)(QWidget*);

// Searched anew at each call, so the answer follows the modules loaded at that moment. Empty slots
// of the handle list are skipped, and the first module in list order with the entry point wins.
ImportDialogFn FindImportDialog() {
  for (HQVMODULE m : GetExtensionHandles())
    if (m)
      if (void* f = QvGetOwnProcAddress(m, "QvRunImportDataDialog"))
        return reinterpret_cast<ImportDialogFn>(f);
  return nullptr;
}

// A list to choose one line from, with OK and Cancel; a double-click is OK.
class CChoiceDialog : public CUiDialog {
 public:
  CChoiceDialog(QWidget* parent, const QString& title, const QString& label,
                const std::vector<std::string>& lines, const char* name)
      : CUiDialog(parent) {
    setWindowTitle(title);
    setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(label, this);
    layout->addWidget(caption);
    m_pList = new QListWidget(this);
    // The label's mnemonic moves the focus to the list.
    caption->setBuddy(m_pList);
    m_pList->setObjectName(QStringLiteral("choiceList"));
    for (const std::string& l : lines) m_pList->addItem(QString::fromStdString(l));
    layout->addWidget(m_pList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton(vexo::ui::ID_OK, QStringLiteral("OK"), true));
    buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, QStringLiteral("Cancel")));
    layout->addLayout(buttons);
    // With row 0 current from the start, OK pressed at once answers 0. An empty list has no
    // current row.
    if (m_pList->count() > 0) m_pList->setCurrentRow(0);
    // Goes through OnOK rather than straight to EndDialog, because OnOK is what records the row.
    QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  }
  int Chosen() const { return m_nChosen; }

 protected:
  // The row is stored before the dialog ends, since callers read Chosen() after DoModal returns.
  // With no current row (-1) the dialog stays open.
  void OnOK() override {
    m_nChosen = m_pList->currentRow();
    if (m_nChosen >= 0) EndDialog(vexo::ui::ID_OK);
  }

 private:
  QListWidget* m_pList;
  int m_nChosen = -1;
};

}  // namespace

void ShowAboutBox() {
  CVexoSplash about(true, MainWindow());
  // The About box is drawn white on black text, whatever the dialogs' colours.
  QPalette pal = about.palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  about.setPalette(pal);
  about.setAutoFillBackground(true);
  about.GetBitmapButton()->setEnabled(true);
  about.exec();
}

bool CanImportData() { return FindImportDialog() != nullptr; }

void RunImportData() {
  // The editor's dialog runs its command on OK and is deleted in every case.
  if (ImportDialogFn run = FindImportDialog()) run(MainWindow());
}

void ShowFeatureNotAvailable() {
  vexo::ui::UiMessageBox(MainWindow(), "This feature is not available in the release version of the product.",
                         "", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
}

void RunFileNew() {
  QvSetStatusText(&kNewKey, "Creating a new document...", 1);
  // Declared after the text is set, so its destructor clears it on each way out: no kinds, Cancel,
  // a finished open or an exception.
  struct DropStatus {
    ~DropStatus() { QvSetStatusText(&kNewKey, "", 0); }
  } drop;
  if (QWidget* w = MainWindow()) w->activateWindow();
  // Filled in step with names, so that a row of the dialog is also an index here. Templates
  // without a name for File New are left out: if the second of three has none, row 1 means the
  // third.
  std::vector<CQvDocTemplate*> kinds;
  std::vector<std::string> names;
  for (CQvDocTemplate* t : QvGetDocTemplates()) {
    std::string name;
    if (t && t->GetDocString(name, CQvDocTemplate::fileNewName) && !name.empty()) {
      kinds.push_back(t);
      names.push_back(name);
    }
  }
  if (kinds.empty()) return;
  CQvDocTemplate* chosen = kinds.front();
  if (kinds.size() > 1) {
    CChoiceDialog dialog(MainWindow(), QStringLiteral("New"), QStringLiteral("&New"), names, "fileNewDialog");
    if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK) || dialog.Chosen() < 0) return;
    chosen = kinds[static_cast<size_t>(dialog.Chosen())];
  }
  // Holds the template until OpenDocumentFile has returned.
  CQvRef<CQvDocTemplate> keep(chosen);
  chosen->OpenDocumentFile(nullptr, 1);
}

// An answer of -1 stands for Cancel and also for an empty list, for which no dialog is opened.
int QvPickFromOperationList(const std::vector<std::string>& operations, const char* title) {
  if (operations.empty()) return -1;
  CChoiceDialog dialog(MainWindow(), QString::fromLatin1(title),
                       QStringLiteral("The operations, the last one first:"), operations,
                       "operationListDialog");
  if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK)) return -1;
  return dialog.Chosen();
}

void RunUndo(bool redo) {
  if (redo) QvRedoLastCommand(1);
  else QvUndoLastCommand(1);
  QvSetIdleUpdatePending(1);
}

void RunUndoList(bool redo) {
  if ((redo ? QvGetRedoCount() : QvGetUndoCount()) < 1) return;
  int k = QvPickFromOperationList(redo ? QvGetRedoDescriptions() : QvGetUndoDescriptions(),
                                  redo ? "Redo" : "Undo");
  // Negative means nothing was chosen. Otherwise row k stands for k + 1 operations, as the newest
  // is row 0: choosing row 2 undoes or redoes three.
  if (k < 0) return;
  // The chosen line and every one above it.
  if (redo) QvRedoLastCommand(static_cast<int16_t>(k + 1));
  else QvUndoLastCommand(static_cast<int16_t>(k + 1));
  QvSetIdleUpdatePending(1);
}

// Also answers 0 when no command of that name can be created, so the caller cannot tell this from
// a dialog that was cancelled.
int16_t RunCommandDialog(const char* commandName, uint16_t helpId) {
  CQvRef<CQvCommand> command(QvCreateCommandByName(commandName));
  return command ? command->RunDialog(helpId, 0, 0, 0, 0) : 0;
}

namespace {

// The Transform run on its task, while it goes.
uintptr_t g_transformTask = 0;

void TransformDone(void*, int) {
  // Esc may have been given to another task since this one started, and that one must keep it. The
  // comparison needs the old value, so it comes before g_transformTask is zeroed.
  if (QvGetEscapeTask() == g_transformTask) QvSetEscapeTask(0);
  g_transformTask = 0;
  QvNotifyObjectChanged(nullptr, nullptr, 20);
  QvSetStatusText(&kTransformKey, "", 0);
  QvSetIdleUpdatePending(1);
}

}  // namespace

void RunTransform() {
  CQvRef<CQvCommand> command(QvCreateCommandByName("Transform"));
  if (!command || !command->RunDialog(60395, 0, 0, 0, 0)) return;
  // The command only carries the statements: they run here, like a script
  // the user starts, on a task of their own against the current sheet (Esc
  // stops them); the interpreter reports what it refuses in its own words.
  const char* statements = command->GetArgumentText(kTransformStatements);
  std::string text = statements ? statements : "";
  // Blank text ends the command here, before a status text is shown or a task is started. A null
  // argument was turned into an empty string above and leaves the same way.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return;
  text.push_back('\n');
  QvSetStatusText(&kTransformKey, "Processing Transform command", 1);
  uintptr_t task = QvStartScriptText(text.c_str(), nullptr, nullptr, &TransformDone, nullptr);
  if (!task) {
    // Without a task there is no end of a run to wait for, so the text is taken down here.
    QvSetStatusText(&kTransformKey, "", 0);
    return;
  }
  g_transformTask = task;
  QvSetEscapeTask(task);
}

bool HasHiddenDocuments() {
  for (CQvDocTemplate* t : QvGetDocTemplates())
    if (t && t->CountHiddenDocuments()) return true;
  return false;
}

// ---------------------------------------------------------------- Unhide

CQvUnhideDlg::CQvUnhideDlg(QWidget* parent) : CUiDialog(parent) {
  setWindowTitle(QStringLiteral("Unhide"));
  setObjectName(QStringLiteral("unhideDialog"));
  auto* layout = new QVBoxLayout(this);
  m_pList = new QListWidget(this);
  SetControl(101, m_pList);
  layout->addWidget(m_pList);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddButton(vexo::ui::ID_OK, QStringLiteral("OK"), true));
  buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, QStringLiteral("Cancel")));
  layout->addLayout(buttons);
  // OK follows the selection and not the current line, because a list can have a current line that
  // is not selected.
  QObject::connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] {
    if (QWidget* ok = GetControl(vexo::ui::ID_OK)) ok->setEnabled(!m_pList->selectedItems().isEmpty());
  });
  // A double-click does not pass through the OK button, whose disabled state would stop it, so the
  // selection is tested again.
  QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] {
    if (!m_pList->selectedItems().isEmpty()) OnOK();
  });
}

// The callback EnumDocuments runs for each document, with the dialog passed through user. A line
// is the title, a tab and the kind's name; OnOK cuts it at the first tab, so "Data 1", tab,
// "Notebook" gives back "Data 1". A null title makes a line that starts with the tab, which OnOK
// rejects with an internal error.
int16_t CQvUnhideDlg::AddDocument(CQvDocTemplate* t, const char* title, int16_t hidden, void* user) {
  auto* dialog = static_cast<CQvUnhideDlg*>(user);
  if (!dialog) QvThrowInternalError("the Unhide list has no dialog");
  if (!hidden || !t) return 1;
  std::string type;
  t->GetDocString(type, CQvDocTemplate::fileNewName);
  auto* item = new QListWidgetItem(QString::fromStdString(std::string(title ? title : "") + "\t" + type));
  // A plain pointer that keeps nothing alive; OnOK looks it up among the current templates before
  // using it.
  item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(t)));
  dialog->m_pList->addItem(item);
  return 1;
}

bool CQvUnhideDlg::OnInitDialog() {
  CUiDialog::OnInitDialog();
  for (CQvDocTemplate* t : QvGetDocTemplates())
    if (t) t->EnumDocuments(&CQvUnhideDlg::AddDocument, this);
  // Filling the list selects nothing and so sends no selection signal; OK has to be disabled by
  // hand.
  if (QWidget* ok = GetControl(vexo::ui::ID_OK)) ok->setEnabled(false);
  m_pList->setFocus();
  return false;
}

void CQvUnhideDlg::OnOK() {
  QListWidgetItem* item = m_pList->currentItem();
  // The current line counts only while it is selected; otherwise the dialog closes and shows
  // nothing.
  if (m_pList->selectedItems().isEmpty()) item = nullptr;
  const QString text = item ? item->text() : QString();
  auto* t = item ? static_cast<CQvDocTemplate*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
  // Ended before the document is shown and before the checks below, so an error thrown there does
  // not leave the dialog running.
  EndDialog(vexo::ui::ID_OK);
  if (!item) return;
  // The template must still be the program's: the list was made when the
  // dialog opened.
  const auto& templates = QvGetDocTemplates();
  if (!t || std::find(templates.begin(), templates.end(), t) == templates.end() || text.isEmpty())
    QvThrowInternalError("an Unhide line names no document kind");
  const std::string title = text.left(text.indexOf('\t')).toStdString();
  if (title.empty()) QvThrowInternalError("an Unhide line names no document");
  CQvRef<CQvDocTemplate> keep(t);
  t->ShowDocumentNamed(title.c_str(), 1, 1);
}
