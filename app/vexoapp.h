// The application object: start-up and shut-down of every module in their
// order, the settings file, the extensions, the main task that runs the
// message loop beside the scripts, the application's routing of commands
// to the document templates, and opening a document by path.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "profile.h"
#include "qvobject.h"
#include "uiapp.h"

class CMainFrame;
class CQvDocument;
class CQvMessageBoxReporter;
class CQvMessageReporter;
class CQvReporter;

// How the program was started, from its command line.
struct VexoStart {
  bool behind = false;
  bool tutor = false;
  bool minimize = false;
  bool hide = false;
  // -Q: run the scripts named on the command line and end; no window,
  // script output on standard output, messages on standard error.
  bool batch = false;
  // The command line the main task hands to the switch processing.
  std::string commandLine;
};
// Switches are whole words of the command line, letter case ignored: a
// file named MY-TUTORIAL.ZYD turns nothing on.
VexoStart VexoParseCommandLine(const std::vector<std::string>& args);

// The program's starter reads the font configuration on a thread of its own
// while it loads the rest of the program; await is how to wait for that
// reading to end. The main frame waits before its first use of a font (at
// once when nothing is being read). Main waits for it too.
void VexoSetFontConfigurationAwait(void (*await)());
void VexoAwaitFontConfiguration();

// What the starter calls once the program is loaded: the whole program, its
// exit status.
extern "C" int VexoRun(int argc, char** argv, void (*awaitFontConfiguration)());

class CVexoApp : public vexo::ui::CUiApp {
 public:
  CVexoApp(int& argc, char** argv);
  ~CVexoApp() override;
  static CVexoApp* GetApp();
  // The whole program: start-up, message loop, shut-down; the exit status.
  static int Main(int argc, char** argv);

  // ---- the start-up and shut-down of the system
  bool InitInstance();
  int ExitInstance();
  // The message loop inside the main task, the wait for the other tasks,
  // then ExitInstance; the exit status.
  int Run();

  // ---- the message loop
  // One step of the loop; false once the quit event was seen.
  bool PumpStep();
  bool OnIdle(int count) override;
  int32_t GetIdleCounter() const { return m_nIdle; }

  // ---- documents and commands
  // Opens the file through the template that owns its extension; null when
  // none does (reported) or opening failed.
  CQvDocument* OpenDocumentFile(const std::string& path);
  // The application's commands, then every document template's.
  bool OnCmdMsg(unsigned id, vexo::ui::CUiCmdUI* update) override;
  // Asks to save every modified document; false when the user cancelled.
  bool SaveAllModified();
  // Closes every document without asking.
  void CloseAllDocuments();
  // The Close All operation: save questions, then every document closed and
  // the windows left over destroyed. False when the user cancelled.
  bool CloseAll();

  // ---- state
  CMainFrame* GetMainWindow() const;
  const VexoStart& GetStart() const { return m_start; }
  const std::string& GetProfileName() const { return m_strProfile; }
  void SetProfileName(const std::string& path) { m_strProfile = path; }
  const std::string& GetHelpPath() const { return m_strHelpPath; }
  void SetHelpPath(const std::string& path) { m_strHelpPath = path; }
  bool IsNoAutoMerge() const { return m_bNoAutoMerge; }
  std::vector<std::string>& RecentFiles() { return m_recent; }
  void AddToRecentFiles(const std::string& path);

  // The settings written while the program closes (window placement,
  // recent files, paths) are saved to the settings file once, when the
  // shut-down ends; a close that is cancelled saves what it wrote then.
  void BeginExitWrites();
  void EndExitWrites();

  // ---- what runs in the main task
  void MainTaskBody();

 protected:
  // Each start-up and shut-down step, as it happens (for whoever watches
  // the order; the base keeps nothing).
  virtual void OnStep(const char* step) {}
  bool OnEventException(std::exception_ptr error, QObject* receiver, QEvent* event) override;

 private:
  void InstallReporters();
  void RemoveReporters();
  void ShowMainWindow();
  // Takes the splash window off the screen and frees it: `now`, or once the
  // main window is on the screen (or is not to be shown).
  void FreeSplash(bool now);
  static constexpr int kSplashStayMs = 2000;
  void LoadRecentFiles();
  void SaveRecentFiles();
  void WaitForTasks();

  VexoStart m_start;
  std::string m_strProfile;
  std::string m_strHelpPath;
  bool m_bNoAutoMerge = true;
  // The settings file came with the start folder (IsStartFolderSettings).
  bool m_bStartFolderSettings = false;
  bool m_bStarted = false;
  int32_t m_nIdle = 0;
  bool m_bIdleGuard = false;
  bool m_bQuitSeen = false;
  std::vector<std::string> m_recent;
  CQvReporter* m_pOutput = nullptr;            // counted
  CQvMessageReporter* m_pReporter = nullptr;   // counted
  class CVexoSplash* m_pSplash = nullptr;
  std::vector<std::string> m_libraryStarts;
  std::unique_ptr<vexo::win::ProfileWriteBatch> m_pExitWrites;
};
