#include "vexoapp.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QMetaEnum>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "appcmds.h"
#include "appstrings.h"
#include "dsstartup.h"
#include "exports.h"
#include "extensions.h"
#include "fileopen.h"
#include "heapglue.h"
#include "mainframe.h"
#include "optstore.h"
#include "paths.h"
#include "profile.h"
#include "projects.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvlock.h"
#include "qvint.h"
#include "qvpalette.h"
#include "qvproj.h"
#include "qvqthost.h"
#include "qvqueue.h"
#include "qvreport.h"
#include "qvstring.h"
#include "qvswitch.h"
#include "qvtask.h"
#include "qvwnddoc.h"
#include "settings.h"
#include "splash.h"
#include "uimsgbox.h"

using vexo::ui::CUiCmdUI;

namespace {

CVexoApp* g_app = nullptr;

// An output that writes what it is given to a stream: scripts' output and
// messages of a run without windows.
class CStreamReporter : public CQvBufferReporter {
 public:
  explicit CStreamReporter(FILE* stream) : CQvBufferReporter(0xFFFF), m_stream(stream) {}
  int EmitText(std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), m_stream);
    if (text.empty() || text.back() != '\n') std::fputc('\n', m_stream);
    std::fflush(m_stream);
    text.clear();
    return 1;
  }

 private:
  FILE* m_stream;
};

// Messages of a run without windows name where they come from: the script
// file, line and column, as compilers do.
class CBatchReporter : public CQvMessageReporter {
 public:
  explicit CBatchReporter(CQvReporter* target) : CQvMessageReporter(target, 0) {}
  int GetPrefix(char* buffer, int room, int, int line, int column, const char* const*, int) override {
    const char* file = QvGetRunningScriptFile();
    // What a command reports without a place of its own (a refusal, a file
    // it cannot open) stands at the statement that ran the command.
    if (file && line <= 0 && !QvGetRunningStatementPosition(&line, &column)) line = 0;
    if (!file || line <= 0 || room <= 0) return 0;
    int n = std::snprintf(buffer, static_cast<size_t>(room), "%s:%d:%d: ", file, line,
                          column > 0 ? column : 1);
    return n < 0 ? 0 : std::min(n, room - 1);
  }
};

std::string Quoted(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
  return "\"" + word + "\"";
}

int OpenDocumentEntry(const char* path) {
  return g_app && path && g_app->OpenDocumentFile(path) ? 1 : 0;
}

void CloseMainWindowEntry() {
  if (!g_app) return;
  if (CMainFrame* frame = g_app->GetMainWindow())
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
  else
    if (vexo::ui::CUiApp* a = vexo::ui::CUiApp::Get()) a->RequestQuit();
}

int16_t PumpHookEntry() { return g_app && g_app->PumpStep() ? 1 : 0; }

void MainTaskEntry(uintptr_t data) { reinterpret_cast<CVexoApp*>(data)->MainTaskBody(); }

int SendToActiveView(unsigned message, uintptr_t wParam, intptr_t lParam) {
  CMainFrame* frame = g_app ? g_app->GetMainWindow() : nullptr;
  vexo::ui::CUiChildFrame* child = frame ? frame->GetActiveChild() : nullptr;
  vexo::ui::CUiView* view = child ? child->GetActiveView() : nullptr;
  return view ? static_cast<int>(vexo::ui::UiSendMessage(view, message, wParam, lParam)) : 0;
}

int SendToDocumentView(CQvObject* document, unsigned message, uintptr_t wParam, intptr_t lParam) {
  CQvDocument* doc = QvGetWindowDocument(document, false);
  if (!doc) return 0;
  auto* view = dynamic_cast<CQvViewWnd*>(doc->GetFirstView());
  return view ? static_cast<int>(vexo::ui::UiSendMessage(view, message, wParam, lParam)) : 0;
}

void EnableTips(int16_t on) { QvEnableToolTips(on); }
void SetTipDelay(int16_t ms) { QvSetToolTipDelay(ms); }

bool TutorSuppressesTips() { return QvGetTutorMode() != 0; }

// Without windows nobody answers a message box: the text goes to standard
// error and the answer is the one that keeps things as they are.
int BatchMessageBox(const std::string& text, const std::string& caption, unsigned style) {
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
  switch (style & vexo::ui::MB_TYPEMASK) {
    case vexo::ui::MB_YESNO:
    case vexo::ui::MB_YESNOCANCEL:
      return vexo::ui::ID_NO;
    case vexo::ui::MB_OKCANCEL:
    case vexo::ui::MB_RETRYCANCEL:
      return vexo::ui::ID_CANCEL;
    case vexo::ui::MB_ABORTRETRYIGNORE:
      return vexo::ui::ID_ABORT;
    default:
      return vexo::ui::ID_OK;
  }
}

// Reading the system's font configuration is a fifth of the start-up's
// work, and nothing needs a font until the main frame lays out its status
// bar: the starter reads it on a thread of its own meanwhile. fontconfig
// keeps one configuration per process, so Qt finds it read when it asks.
void (*g_awaitFontConfiguration)() = nullptr;

}  // namespace

void VexoSetFontConfigurationAwait(void (*await)()) { g_awaitFontConfiguration = await; }

void VexoAwaitFontConfiguration() {
  if (void (*await)() = std::exchange(g_awaitFontConfiguration, nullptr)) await();
}

int VexoRun(int argc, char** argv, void (*awaitFontConfiguration)()) {
  VexoSetFontConfigurationAwait(awaitFontConfiguration);
  return CVexoApp::Main(argc, argv);
}

VexoStart VexoParseCommandLine(const std::vector<std::string>& args) {
  VexoStart s;
  for (const std::string& a : args) {
    std::string u = QvUpper(a);
    if (u == "-BEHIND") s.behind = true;
    else if (u == "-TUTOR") s.tutor = true;
    else if (u == "-MINIMIZE") s.minimize = true;
    else if (u == "-HIDE") s.hide = true;
    else if (u == "-Q" || u == "/Q") s.batch = true;
    if (!s.commandLine.empty()) s.commandLine += ' ';
    s.commandLine += Quoted(a);
  }
  return s;
}

// ---------------------------------------------------------------- CVexoApp

CVexoApp::CVexoApp(int& argc, char** argv) : CUiApp(argc, argv) {
  g_app = this;
  setApplicationName(QStringLiteral("vexo"));
  setApplicationDisplayName(QStringLiteral("Vexo"));
  // The main task's message loop runs the idle passes itself.
  SetIdleTimerEnabled(false);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  m_start = VexoParseCommandLine(args);
  SetActivityObserver([](QObject*, QEvent* e) {
    // Input changes what commands can do: the next idle pass refreshes them.
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonRelease:
      case QEvent::Shortcut:
      case QEvent::WindowActivate:
        QvSetIdleUpdatePending(1);
        break;
      default:
        break;
    }
    if (QvIsEventLogOn()) {
      static const QMetaEnum names = QMetaEnum::fromType<QEvent::Type>();
      QvLogWindowMessage(static_cast<unsigned>(e->type()), 0, names.valueToKey(e->type()));
    }
  });
  // What a command the user ran locked for the main task is given back as
  // it ends, as the idle loop does: its sheets' windows show the change now,
  // not once the program next finds nothing to do.
  vexo::ui::CUiMainFrame::SetCommandDoneHook([] {
    if (QvIsInTask() && !QApplication::activeModalWidget()) QvUnlockAllObjects();
  });
  MapCommand(57664, [] { ShowAboutBox(); });
  MapCommand(57601, [] { OnFileOpen(); });
  MapCommand(40151, [this] {
    CQvUnhideDlg dialog(GetMainFrame());
    dialog.DoModal();
  });
  MapUpdate(40151, [](CUiCmdUI& ui) { ui.Enable(HasHiddenDocuments()); });
  MapCommand(44099, [] { RunImportData(); });
  MapUpdate(44099, [](CUiCmdUI& ui) { ui.Enable(CanImportData()); });
  MapCommand(40250, [] { ShowFeatureNotAvailable(); });
  MapCommand(40251, [] { ShowFeatureNotAvailable(); });
  MapCommand(57600, [] { RunFileNew(); });
  MapCommand(57643, [] { RunUndo(false); });
  MapUpdate(57643, [](CUiCmdUI& ui) { ui.Enable(QvGetUndoCount() > 0); });
  MapCommand(41010, [] { RunUndoList(false); });
  MapUpdate(41010, [](CUiCmdUI& ui) { ui.Enable(QvGetUndoCount() > 0); });
  MapCommand(57644, [] { RunUndo(true); });
  MapUpdate(57644, [](CUiCmdUI& ui) { ui.Enable(QvGetRedoCount() > 0); });
  MapCommand(41011, [] { RunUndoList(true); });
  MapUpdate(41011, [](CUiCmdUI& ui) { ui.Enable(QvGetRedoCount() > 0); });
  MapCommand(44125, [] { RunTransform(); });
  MapUpdate(44125, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(42181, [] { RunCommandDialog("FuncEvalDialog", 42181); });
  MapUpdate(42181, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(40001, [this] { CloseAll(); });
  MapUpdate(40001, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(40002, [this] { SaveAllModified(); });
  MapUpdate(40002, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(40004, [] { SaveProjectAs(); });
  MapCommand(42346, [] { MergeProject(); });
  MapCommand(40152, [] { ShowProject(); });
  MapUpdate(40152, [](CUiCmdUI& ui) { ui.Enable(CanShowProject()); });
  for (unsigned id : {unsigned(vexo::ui::ID_HELP_INDEX), unsigned(vexo::ui::ID_HELP_USING),
                      unsigned(vexo::ui::ID_HELP), unsigned(vexo::ui::ID_DEFAULT_HELP), 40201u})
    MapCommand(id, [this] {
      if (!OpenHelpFile(m_strHelpPath))
        vexo::ui::UiMessageBox(GetMainFrame(),
                               "The documentation of Vexo is not installed on this system "
                               "(it is looked for in share/doc/vexo beside the program).",
                               "", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    });
  MapCommand(40202, [this] { RunAuxiliaryHelp(40202, m_strProfile); });
  MapCommand(44124, [this] { RunTutorial(m_strProfile); });
  MapUpdate(44124, [this](CUiCmdUI& ui) { ui.Enable(IsTutorialPresent(m_strProfile)); });
  MapCommandRange(vexo::ui::ID_FILE_MRU_FILE1, vexo::ui::ID_FILE_MRU_FILE4, [this](unsigned id) {
    size_t i = id - vexo::ui::ID_FILE_MRU_FILE1;
    if (i < m_recent.size()) OpenDocumentFile(std::string(m_recent[i]));
  });
  MapUpdateRange(vexo::ui::ID_FILE_MRU_FILE1, vexo::ui::ID_FILE_MRU_FILE4, [this](CUiCmdUI& ui) {
    size_t i = ui.GetID() - vexo::ui::ID_FILE_MRU_FILE1;
    ui.Enable(i < m_recent.size());
    if (i < m_recent.size())
      ui.SetText("&" + std::to_string(i + 1) + " " +
                 std::filesystem::path(m_recent[i]).filename().string());
  });
}

CVexoApp::~CVexoApp() {
  if (g_app == this) g_app = nullptr;
}

CVexoApp* CVexoApp::GetApp() { return g_app; }

CMainFrame* CVexoApp::GetMainWindow() const { return dynamic_cast<CMainFrame*>(GetMainFrame()); }

int CVexoApp::Main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = QvUpper(argv[i]);
    // A run without windows needs no display.
    if ((a == "-Q" || a == "/Q") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  struct Joined {
    ~Joined() { VexoAwaitFontConfiguration(); }
  } joined;
  CVexoApp app(argc, argv);
  if (!app.InitInstance()) {
    int code = app.ExitInstance();
    return code ? code : 1;
  }
  return app.Run();
}

void CVexoApp::InstallReporters() {
  CQvReporter* output;
  CQvMessageReporter* reporter;
  if (m_start.batch) {
    output = new CStreamReporter(stdout);
    reporter = new CBatchReporter(new CStreamReporter(stderr));
  } else {
    // Every reported message becomes a message box (OK).
    output = new CQvMessageBoxReporter(0x0000FFFF);
    reporter = new CQvMessageReporter(output, 0);
  }
  output->AddRef();
  reporter->AddRef();
  m_pOutput = output;
  m_pReporter = reporter;
  QvSetGlobalOutput(output);
  QvSetGlobalReporter(reporter);
}

void CVexoApp::RemoveReporters() {
  QvSetGlobalOutput(nullptr);
  if (m_pOutput) m_pOutput->Release();
  m_pOutput = nullptr;
  QvSetGlobalReporter(nullptr);
  if (m_pReporter) m_pReporter->Release();
  m_pReporter = nullptr;
}

bool CVexoApp::InitInstance() {
  OnStep("heap");
  QvHeapInit();
  BeginWaitCursor();
  QvInstallQtHost();
  if (m_start.batch) {
    QvSetMessageBoxFunction(nullptr);
    vexo::ui::UiSetMessageBoxHook(&BatchMessageBox);
  }
  RegisterVexoStrings();

  OnStep("settings");
  VexoDirectories dirs = VexoGetDirectories();
  m_strProfile = LocateIniFile(dirs);
  m_bStartFolderSettings = IsStartFolderSettings(m_strProfile, dirs);
  vexo::win::SetProgramProfile(m_strProfile);
  SetPathsSettingsFile(m_strProfile);
  QvSetUtilitySettingsFile(m_strProfile.c_str());
  LoadRecentFiles();

  OnStep("frame");
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame()) {
    delete frame;
    EndWaitCursor();
    return false;
  }
  SetMainFrame(frame);

  bool special = m_start.minimize || m_start.hide || m_start.batch;
  if (!m_start.behind && !special) {
    m_bNoAutoMerge = false;
    m_pSplash = new CVexoSplash(false, nullptr);
    m_pSplash->ShowSplash();
  }

  OnStep("QVUTLINIT");
  QVUTLINIT();
  OnStep("QVCMDINIT");
  QVCMDINIT();
  QvSetTutorMode(m_start.tutor ? 1 : 0);
  OnStep("QVPROJINIT");
  QVPROJINIT();
  OnStep("QVDATASYSINIT");
  QVDATASYSINIT();
  OnStep("QVINTINIT");
  QVINTINIT();
  m_bStarted = true;
  // Headless, nobody answers a dialog: a script's dialog commands run with
  // the values they were given.
  if (!m_start.batch) QvInstallCommandDialogs();
  // A sheet saved under a name is among the recent files, as an opened one.
  QvSetDocumentSavedHook([](const std::string& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (CVexoApp* app = CVexoApp::GetApp()) app->AddToRecentFiles(ec ? path : abs.string());
  });
  static const QvOptionListeners listeners = {&SendToActiveView, &EnableTips, &SetTipDelay,
                                              &SendToDocumentView};
  QvBindOptionListeners(&listeners);
  QvSetToolTipSuppressor(&TutorSuppressesTips);
  QvSetPaletteImagePainter(&VexoDrawPaletteImage);

  OnStep("extensions");
  LoadExtensions(m_strProfile);
  SetHelpPath(FindHelpFile(m_strProfile));

  OnStep("reporters");
  InstallReporters();
  QvSetCommandRouter(&QvAppCommandRouter);
  QvSetOpenDocumentFunction(&OpenDocumentEntry);
  QvSetCloseMainWindowFunction(&CloseMainWindowEntry);

  OnStep("show");
  ShowMainWindow();
  // The program runs on without an extension that failed; the user learns
  // which and why.
  std::string failures = DescribeExtensionFailures();
  if (!failures.empty()) {
    QvLogEventText(failures.c_str());
    QvWarnFormatted("%s", failures.c_str());
  }
  QvSetToolTipDelay(QvGetToolTipDelayOption());
  QvEnableToolTips(QvGetToolTipsOption());

  OnStep("dde");
  BindDdeModule();

  // The splash window goes once the main window is on the screen
  // (FreeSplash), and after kSplashStayMs at the latest: taking it off and
  // destroying it waits for the display server, which is busy then putting
  // the main window on the screen.
  if (m_pSplash) QTimer::singleShot(kSplashStayMs, frame, [this] { FreeSplash(true); });
  frame->repaint();
  QvSetStatusText(frame, "", 0);
  frame->SetMessageText(frame->GetIdlePrompt());
  return true;
}

void CVexoApp::ShowMainWindow() {
  CMainFrame* frame = GetMainWindow();
  if (!frame || m_start.batch) return;
  if (m_start.minimize) {
    frame->ShowWithCommand(vexo::ui::SW_MINIMIZE);
  } else if (m_start.hide) {
    frame->ShowWithCommand(vexo::ui::SW_HIDE);
  } else {
    if (!frame->RestoreWindowPlacement(m_strProfile)) frame->ShowWithCommand(vexo::ui::SW_SHOWNORMAL);
    if (m_start.behind) {
      frame->lower();
    } else {
      frame->raise();
      frame->activateWindow();
    }
  }
  QvSetStatusText(frame, "Initializing Vexo...", 1);
  frame->repaint();
}

void CVexoApp::BeginExitWrites() {
  if (!m_pExitWrites) m_pExitWrites = std::make_unique<vexo::win::ProfileWriteBatch>();
}

void CVexoApp::EndExitWrites() { m_pExitWrites.reset(); }

int CVexoApp::ExitInstance() {
  FreeSplash(true);
  BeginExitWrites();
  OnStep("exit");
  QvSetShuttingDown(1);
  QvSetDocumentSavedHook(nullptr);
  SaveRecentFiles();
  int code = 0;
  if (m_start.batch && m_pReporter && m_pReporter->GetErrorCount() > 0) code = 1;
  if (m_bStarted) CloseAllDocuments();
  // The undo history holds objects whose code the extensions carry: it goes
  // before they are unloaded.
  if (m_bStarted) QvClearUndo();
  OnStep("templates");
  QvRemoveAllDocTemplates();
  RemoveReporters();
  // The windows go before the modules whose code they run.
  if (CMainFrame* frame = GetMainWindow()) {
    SetMainFrame(nullptr);
    delete frame;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (m_bStarted) {
    OnStep("UNBINDEXTENSIONS");
    UnloadExtensions();
    OnStep("QVINTEXIT");
    QVINTEXIT();
    OnStep("QVDATASYSEXIT");
    QVDATASYSEXIT();
    // After the documents and the data system, which use its links.
    UnbindDdeModule();
    OnStep("QVPROJEXIT");
    QVPROJEXIT();
    OnStep("QVCMDEXIT");
    QVCMDEXIT();
    OnStep("QVUTLEXIT");
    QVUTLEXIT();
    m_bStarted = false;
  }
  QvSetCommandRouter(nullptr);
  QvSetOpenDocumentFunction(nullptr);
  QvSetCloseMainWindowFunction(nullptr);
  vexo::ui::UiSetMessageBoxHook(nullptr);
  QvRemoveQtHost();
  UnregisterVexoStrings();
  EndExitWrites();
  return code;
}

// ---------------------------------------------------------------- the message loop

int CVexoApp::Run() {
  if (!GetMainFrame()) if (vexo::ui::CUiApp* a = vexo::ui::CUiApp::Get()) a->RequestQuit();
  QvSetMessagePumpHook(&PumpHookEntry);
  {
    CQvRef<CQvRequestQueue> queue(new CQvRequestQueue(1, 1));
    queue->PostCall(&MainTaskEntry, reinterpret_cast<uintptr_t>(this), nullptr, 1, m_pOutput,
                    m_pReporter, nullptr);
  }
  WaitForTasks();
  QvSetMessagePumpHook(nullptr);
  return ExitInstance();
}

void CVexoApp::MainTaskBody() {
  if (CQvQtTaskHost* host = QvGetQtHost()) host->SetMainTask(QvGetCurrentTaskId());
  if (!m_start.commandLine.empty()) QvProcessCommandLine(m_start.commandLine.c_str());
  if (!m_bNoAutoMerge) AutoMergeProject(m_bStartFolderSettings ? m_strProfile : std::string());
  EndWaitCursor();
  m_nIdle = 0;
  QvSetAppStarted(1);
  // A run without windows ends with its last script (whose end closes the
  // main window); with none to run it ends at once.
  if (m_start.batch && QvTaskExists(0) <= 1) CloseMainWindowEntry();
  while (PumpStep()) {
  }
}

bool CVexoApp::PumpStep() {
  if (m_bQuitSeen || IsQuitRequested()) {
    m_bQuitSeen = true;
    return false;
  }
  CQvQtTaskHost* host = QvGetQtHost();
  // Events are taken from the queue on the main task only: another task
  // that asks to pump gives the main task its turn.
  if (QvIsInTask() && host && !host->IsInMainTask()) {
    QvTaskYieldNow();
    return true;
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (host) host->NotePumped();
  bool any = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
  if (IsQuitRequested()) {
    m_bQuitSeen = true;
    return false;
  }
  if (any) {
    if (TakeActivity()) m_nIdle = 0;
    return true;
  }
  if (m_nIdle < 2) {
    OnIdle(m_nIdle);
    ++m_nIdle;
    return true;
  }
  if (QvIsInTask()) QvUnlockAllObjects();
  if (QvIsInTask() && QvTaskExists(0) > 1) {
    QvTaskYieldNow();
  } else if (dispatcher) {
    // Nothing else can run: wait for the next event (the scheduler's timer
    // wakes the loop while tasks exist).
    if (host) host->NotePumped();
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    if (TakeActivity()) m_nIdle = 0;
  }
  if (IsQuitRequested()) m_bQuitSeen = true;
  return !m_bQuitSeen;
}

void CVexoApp::FreeSplash(bool now) {
  if (!m_pSplash) return;
  if (!now) {
    CMainFrame* frame = GetMainWindow();
    QWindow* window = frame ? frame->windowHandle() : nullptr;
    if (window && window->isVisible() && !window->isExposed()) return;
  }
  delete m_pSplash;
  m_pSplash = nullptr;
}

bool CVexoApp::OnIdle(int count) {
  FreeSplash(false);
  if (!QvIsIdleUpdatePending()) return true;
  bool result = false;
  if (!m_bIdleGuard) {
    m_bIdleGuard = true;
    result = CUiApp::OnIdle(count);
    m_bIdleGuard = false;
  }
  QvSetIdleUpdatePending(0);
  if (CMainFrame* frame = GetMainWindow()) frame->RefreshDocumentToolBar();
  if (CMainFrame* frame = GetMainWindow())
    for (unsigned id = vexo::ui::ID_FILE_MRU_FILE1; id <= vexo::ui::ID_FILE_MRU_FILE4; ++id)
      frame->GetAction(id)->setVisible(id - vexo::ui::ID_FILE_MRU_FILE1 < m_recent.size());
  return result;
}

void CVexoApp::WaitForTasks() {
  std::time_t noted = std::time(nullptr);
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  while (QvTaskExists(0) > 0) {
    if (std::time(nullptr) - noted > 30) {
      int n = QvTaskExists(0);
      char text[160];
      std::snprintf(text, sizeof text, "%d task(s) are still executing.\n\r Do you want to abort them?", n);
      int answer = vexo::ui::UiMessageBox(nullptr, text, "Vexo Shutdown",
                                          vexo::ui::MB_YESNO | vexo::ui::MB_ICONEXCLAMATION |
                                              vexo::ui::MB_TASKMODAL);
      if (answer == static_cast<int>(vexo::ui::ID_YES)) {
        // The tasks stop and unwind here, before any module goes away.
        QvKillAllTasks();
        break;
      }
      noted = std::time(nullptr);
    }
    QvRunTasks();
    if (dispatcher) dispatcher->processEvents(QEventLoop::AllEvents);
  }
}

bool CVexoApp::OnEventException(std::exception_ptr error, QObject*, QEvent* event) {
  // A failed paint is not reported: it would repeat at every paint.
  if (event->type() == QEvent::Paint) return false;
  QvReportException(error, -1, -1);
  return false;
}

// ---------------------------------------------------------------- documents and commands

CQvDocument* CVexoApp::OpenDocumentFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (ec) abs = path;
  // Only the file's own name counts: a folder named X.DIR gives no extension.
  std::string ext = abs.extension().string();
  CQvDocTemplate* t = QvFindTemplateByExtension(ext.c_str());
  if (!t) {
    QvReportFormatted(
        "The file extension \"%s\" does not match any of the extensions that Vexo knows about, "
        "and so the file cannot be opened.\n",
        ext.c_str());
    return nullptr;
  }
  CQvDocument* doc = t->OpenDocumentFile(abs.string().c_str(), 1);
  if (doc) AddToRecentFiles(abs.string());
  QvSetIdleUpdatePending(1);
  return doc;
}

bool CVexoApp::OnCmdMsg(unsigned id, CUiCmdUI* update) {
  if (DispatchMap(id, update)) return true;
  std::vector<CQvDocTemplate*> templates = QvGetDocTemplates();
  for (CQvDocTemplate* t : templates)
    if (t && t->OnCmdMsg(id, update ? QV_CN_UPDATE_COMMAND_UI : QV_CN_COMMAND, update, nullptr))
      return true;
  return false;
}

bool CVexoApp::SaveAllModified() {
  for (CQvDocument* d : QvGetOpenDocuments()) {
    CQvRef<CQvDocument> keep(d);
    if (!d->SaveModified()) return false;
  }
  return true;
}

void CVexoApp::CloseAllDocuments() {
  for (CQvDocument* d : QvGetOpenDocuments()) {
    CQvRef<CQvDocument> keep(d);
    d->OnCloseDocument();
  }
  for (CQvMetaDocument* m : QvGetProjectObject()->GetDocuments())
    QvCloseObject(m, 1, 2, 0, 0, 0, nullptr, 0);
}

bool CVexoApp::CloseAll() {
  if (!SaveAllModified()) return false;
  CloseAllDocuments();
  DdeFilterConversationStarts();
  // Windows without a document (an outline) go too; one that refuses to
  // close is left, not tried again and again.
  if (CMainFrame* frame = GetMainWindow())
    for (vexo::ui::CUiChildFrame* child : frame->GetChildren()) child->close();
  return true;
}

void CVexoApp::AddToRecentFiles(const std::string& path) {
  m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), path), m_recent.end());
  m_recent.insert(m_recent.begin(), path);
  if (m_recent.size() > 4) m_recent.resize(4);
}

void CVexoApp::LoadRecentFiles() {
  m_recent.clear();
  for (int i = 1; i <= 4; ++i) {
    std::string f = vexo::win::GetPrivateProfileString("Recent File List", ("File" + std::to_string(i)).c_str(),
                                                       "", m_strProfile);
    if (!f.empty()) m_recent.push_back(f);
  }
}

void CVexoApp::SaveRecentFiles() {
  if (m_strProfile.empty() || m_start.batch) return;
  for (int i = 1; i <= 4; ++i) {
    size_t k = static_cast<size_t>(i - 1);
    vexo::win::WritePrivateProfileString("Recent File List", ("File" + std::to_string(i)).c_str(),
                                         k < m_recent.size() ? m_recent[k].c_str() : nullptr,
                                         m_strProfile);
  }
}
