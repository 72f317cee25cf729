#include "fileopen.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "mainframe.h"
#include "profile.h"
#include "qvdocument.h"
#include "qvexcept.h"
#include "qvreport.h"
#include "qvstring.h"
#include "qvstrmap.h"
#include "qvtask.h"
#include "uimsgbox.h"
#include "vexoapp.h"

namespace {

int g_lastFilterIndex = 1;

// The key of this command's status text.
const char kOpeningKey = 0;

// "Data Sheets (*.zyd,*.dsf)" and "*.zyd;*.dsf" as the Qt dialog takes a
// type: the patterns in trailing brackets, which it hides from the list so
// that the description shows as it stands.
QString QtFilter(const VexoFileType& t) {
  QStringList patterns;
  for (const QString& p : QString::fromStdString(t.patterns).split(';', Qt::SkipEmptyParts)) {
    QString q = p.trimmed();
    // Every file, with an extension or not.
    if (q == QLatin1String("*.*")) q = QStringLiteral("*");
    if (!q.isEmpty()) patterns << q;
  }
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  return QString::fromStdString(t.description) + QStringLiteral(" (") + patterns.join(' ') +
         QStringLiteral(")");
}

// Restores the status line and the cursor however opening ends.
class OpeningStatus {
 public:
  explicit OpeningStatus(const std::string& path) {
    if (auto* app = CVexoApp::GetApp()) app->BeginWaitCursor();
    QvSetStatusText(&kOpeningKey, ("Opening the document " + path + "... ").c_str(), 1);
  }
  void Completed() { m_bCompleted = true; }
  ~OpeningStatus() {
    QvSetStatusText(&kOpeningKey, m_bCompleted ? "Open completed." : "", 0);
    if (auto* app = CVexoApp::GetApp()) app->EndWaitCursor();
  }

 private:
  bool m_bCompleted = false;
};

}  // namespace

int VexoGetLastFilterIndex() { return g_lastFilterIndex; }
void VexoSetLastFilterIndex(int index) { g_lastFilterIndex = std::max(index, 1); }

void AddIniFilters(const char* section, const std::string& profile, std::vector<VexoFileType>& types) {
  if (!section || !*section) return;
  for (int n = 1;; ++n) {
    std::string value = vexo::win::GetPrivateProfileString(section, ("Filter" + std::to_string(n)).c_str(),
                                                           "", profile);
    if (value.empty()) return;
    VexoFileType t;
    if (!QvPopListField(t.description, 0, 1, value)) continue;
    bool ok = true;
    while (ok && !value.empty()) {
      std::string pattern;
      if (!QvPopListField(pattern, 0, 1, value)) {
        ok = false;
        break;
      }
      if (pattern.empty()) continue;
      if (!t.patterns.empty()) t.patterns += ';';
      t.patterns += pattern;
    }
    if (!ok) continue;
    if (t.patterns.empty()) t.patterns = "*.*";
    types.push_back(std::move(t));
  }
}

std::vector<VexoFileType> VexoOpenFileTypes(const std::string& profile) {
  std::vector<VexoFileType> types;
  for (CQvDocTemplate* t : QvGetDocTemplates()) {
    if (!t) continue;
    std::vector<std::pair<std::string, std::string>> pairs;
    t->AppendFileFilter(pairs);
    // ".zyd;*.dsf" proposes "zyd".
    std::string ext, text;
    if (t->GetDocString(text, CQvDocTemplate::filterExt)) {
      size_t dot = text.find('.');
      if (dot != std::string::npos) ext = text.substr(dot + 1, text.find(';', dot) - dot - 1);
    }
    // One extension for each type the template listed, so that the types
    // after it keep theirs.
    for (auto& [description, patterns] : pairs) types.push_back({description, patterns, ext});
  }
  AddIniFilters("General", profile, types);
  types.push_back({"All Files (*.*)", "*.*", ""});
  return types;
}

int FindFilterIndexForName(const std::vector<std::string>& typeTexts, const std::string& name) {
  // Only the file's own name counts: a folder named MY.DIR gives nothing.
  std::string file = std::filesystem::path(name).filename().string();
  size_t dot = file.rfind('.');
  if (file.empty() || dot == std::string::npos) return -1;
  std::string ext = QvUpper(file.substr(dot));
  if (ext.size() < 4) ext += ')';
  int found = -1;
  for (size_t i = 0; i < typeTexts.size(); ++i)
    if (QvUpper(typeTexts[i]).find(ext) != std::string::npos) found = static_cast<int>(i) + 1;
  return found;
}

// ---------------------------------------------------------------- the dialog

CVexoOpenFileDialog::CVexoOpenFileDialog(std::vector<VexoFileType> types, QWidget* parent)
    : QFileDialog(parent, QStringLiteral("File Open")), m_types(std::move(types)) {
  setObjectName(QStringLiteral("fileOpenDialog"));
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::HideNameFilterDetails);
  setAcceptMode(QFileDialog::AcceptOpen);
  // The file must exist, but a name typed without its extension is checked
  // with the proposed one added, which the dialog's own check would refuse.
  setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (const VexoFileType& t : m_types) {
    m_qtFilters.push_back(QtFilter(t));
    filters << m_qtFilters.back();
  }
  setNameFilters(filters);
  int index = std::clamp(g_lastFilterIndex, 1, static_cast<int>(m_types.size()));
  selectNameFilter(m_qtFilters[static_cast<size_t>(index - 1)]);
  setDefaultSuffix(QString::fromStdString(m_types[static_cast<size_t>(index - 1)].defaultExtension));
  // The type list in the dialog's order: a new selection is the type to
  // use, and the one to start with next time.
  if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    QObject::connect(types, &QComboBox::currentIndexChanged, this,
                     [this](int index) { ApplyType(index + 1); });
  if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    QObject::connect(edit, &QLineEdit::textEdited, this, [this] { m_bNameEdited = true; });
}

void CVexoOpenFileDialog::ApplyType(int index) {
  if (index < 1 || index > static_cast<int>(m_types.size())) return;
  g_lastFilterIndex = index;
  setDefaultSuffix(QString::fromStdString(m_types[static_cast<size_t>(index - 1)].defaultExtension));
}

void CVexoOpenFileDialog::accept() {
  if (m_bNameEdited) {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    std::vector<std::string> texts;
    for (const VexoFileType& t : m_types) texts.push_back(t.description);
    int i = edit ? FindFilterIndexForName(texts, edit->text().toStdString()) : -1;
    if (i != -1 && i <= static_cast<int>(m_types.size())) g_lastFilterIndex = i;
  }
  const QStringList chosen = selectedFiles();
  if (chosen.size() == 1) {
    QFileInfo info(chosen.front());
    if (!info.exists()) {
      vexo::ui::UiMessageBox(this, info.fileName().toStdString() +
                                       "\nFile not found.\nPlease verify the correct file name was given.",
                             "File Open", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
      return;
    }
  }
  QFileDialog::accept();
}

bool CVexoOpenFileDialog::DoModal() {
  m_bNameEdited = false;
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return false;
  const std::string path = selectedFiles().front().toStdString();
  try {
    OpeningStatus status(path);
    CVexoApp* app = CVexoApp::GetApp();
    // Only a document that opened completes the command.
    if (app && app->OpenDocumentFile(path)) status.Completed();
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
  return true;
}

void OnFileOpen() {
  CVexoApp* app = CVexoApp::GetApp();
  CMainFrame* frame = app ? app->GetMainWindow() : nullptr;
  std::vector<VexoFileType> types = VexoOpenFileTypes(app ? app->GetProfileName() : std::string());
  if (frame) frame->activateWindow();
  CVexoOpenFileDialog dialog(std::move(types), frame);
  dialog.DoModal();
}
