#include "projects.h"

#include <unistd.h>

#include <QFileDialog>
#include <filesystem>

#include "mainframe.h"
#include "optstore.h"
#include "paths.h"
#include "qvcmd.h"
#include "qvexcept.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvtask.h"
#include "qvted.h"
#include "uicmd.h"
#include "uimsgbox.h"
#include "vexoapp.h"

namespace {

// The dialogs keep the last project between runs.
std::string g_lastProject;

std::string ProjectsFolder() {
  std::string dir = GetPath(4);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The project file dialog; false when the user cancelled.
bool AskProjectPath(bool save, std::string& path) {
  QFileDialog dialog(CVexoApp::GetApp() ? CVexoApp::GetApp()->GetMainFrame() : nullptr,
                     save ? QStringLiteral("Save Project") : QStringLiteral("Merge Project"));
  dialog.setObjectName(save ? QStringLiteral("saveProjectDialog") : QStringLiteral("mergeProjectDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Project Files (*.zyp *.ZYP)"));
  dialog.setDefaultSuffix(QStringLiteral("ZYP"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  std::string folder = ProjectsFolder();
  if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
  if (!g_lastProject.empty()) dialog.selectFile(QString::fromStdString(g_lastProject));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  g_lastProject = path;
  return true;
}

struct MergeRun {
  std::string path;
};

void OnProjectMergeDone(void* arg, int success) {
  auto* run = static_cast<MergeRun*>(arg);
  if (success && QvIsEventLogOn()) QvLogDocument(run->path.c_str(), 0, 8);
  delete run;
}

std::string FormatStatus(const char* pattern, const std::string& path) {
  std::string s = pattern;
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, path);
  return s;
}

}  // namespace

int RunProjectMerge(const std::string& path, const std::string& statusText) {
  auto* run = new MergeRun{path};
  int started = QvRunScriptFile(run->path.c_str(), statusText.c_str(), &OnProjectMergeDone, run);
  if (!started) delete run;
  return started;
}

namespace {

// Before a project is written, every document it names is offered a save:
// one never saved to a file could not be opened again from the project, and
// a saved one with changes would come back without them. False when the
// user cancelled (nothing is written then).
bool OfferDocumentSaves() {
  std::vector<CQvRef<CQvMetaDocument>> metas;
  for (CQvMetaDocument* meta : QvGetProjectObject()->GetDocuments()) metas.emplace_back(meta);
  QWidget* owner = CVexoApp::GetApp() ? CVexoApp::GetApp()->GetMainFrame() : nullptr;
  for (CQvRef<CQvMetaDocument>& meta : metas) {
    CQvDocument* doc = meta->GetDocument();
    if (doc && !doc->GetPathName().empty()) {
      if (doc->IsModified() && !doc->SaveModified()) return false;
      continue;
    }
    const std::string name = doc ? doc->GetTitle() : meta->GetName();
    const int answer = vexo::ui::UiMessageBox(
        owner,
        "The document " + name +
            " has never been saved to a file, so the project could not open it again.\n\nSave " +
            name + " now?",
        "Save Project", vexo::ui::MB_YESNOCANCEL | vexo::ui::MB_ICONQUESTION);
    if (answer == static_cast<int>(vexo::ui::ID_CANCEL)) return false;
    if (answer != static_cast<int>(vexo::ui::ID_YES)) continue;
    // A document without a window (a script made it) gets a hidden one to
    // be saved through.
    CQvRef<CQvDocument> target(doc ? doc : QvGetWindowDocument(meta.get(), true));
    if (!target || !target->DoFileSave()) return false;
  }
  return true;
}

}  // namespace

void SaveProjectAs() {
  if (!OfferDocumentSaves()) return;
  std::string path;
  // The documents left unsaved were answered for: no warning again.
  while (AskProjectPath(true, path))
    if (QvSaveProject(path.c_str(), QV_PROJECT_QUIET)) return;
}

void MergeProject() {
  std::string path;
  while (AskProjectPath(false, path))
    if (RunProjectMerge(path, FormatStatus("Merging project %s", path))) return;
}

std::string AutoProjectPath() {
  std::string name;
  if (!GetOptionString(4151, name) || name.empty()) return {};
  bool hasFolder = name.find('/') != std::string::npos;
  std::string folder = ProjectsFolder();
  // Never the current folder: a project found there would run as a script.
  if (!hasFolder && folder.empty()) return {};
  std::string path;
  if (!BuildFileName(path, name.c_str(), hasFolder ? "" : folder.c_str(), ".ZYP")) return {};
  return path;
}

void AutoMergeProject(const std::string& startFolderSettings) {
  int16_t on = 0;
  if (!GetOptionInt(4149, &on) || !on || QvGetTutorMode()) return;
  std::string path = AutoProjectPath();
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return;
  // A project is a script, and scripts can call into any library: one that
  // a downloaded folder's settings chose runs only when the user says so.
  if (!startFolderSettings.empty()) {
    CVexoApp* app = CVexoApp::GetApp();
    std::string question = "The settings file " + startFolderSettings +
                           " of the folder Vexo was started in asks to merge the project " + path +
                           " at start. Merging a project runs it as a script.\n\nMerge the project " +
                           path + "?";
    if (vexo::ui::UiMessageBox(app ? app->GetMainFrame() : nullptr, question, "",
                               vexo::ui::MB_YESNO | vexo::ui::MB_ICONQUESTION | vexo::ui::MB_DEFBUTTON2) !=
        static_cast<int>(vexo::ui::ID_YES))
      return;
  }
  RunProjectMerge(path, FormatStatus("Auto-Merging project %s", path));
}

std::string AutoSaveProjectText() {
  int16_t on = 0;
  if (!GetOptionInt(4150, &on) || !on || AutoProjectPath().empty()) return {};
  return QvBuildProjectText();
}

void AutoSaveProjectWrite(const std::string& text) {
  std::string path = AutoProjectPath();
  if (!path.empty()) QvWriteProjectFile(path.c_str(), text);
}

void ShowProject() {
  if (QvFindProjectOutline()) return;
  if (CQvDocTemplate* t = GetToolEdDocTemplate())
    if (!t->OpenDocumentFile(nullptr, 1)) QvShowProjectOutline(0, 0);
}

bool CanShowProject() { return QvFindProjectOutline() == nullptr; }
