/*
 * Ties the task scheduler to Qt: it supplies the clock, timers, status text and message boxes, and
 * lets other tasks run while the main task waits in a modal loop. QvInstallQtHost creates the
 * single host and hooks it in, so the application objects must exist by then for the yield hook
 * and the Esc filter to be set. SetMainTask must name the main task before the modal loop yields
 * at all. QvRemoveQtHost undoes the hooks before it deletes the host.
 */
#include "qvqthost.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <map>

#include "heapglue.h"
#include "qvreport.h"
#include "uiapp.h"
#include "uiframe.h"
#include "uimsgbox.h"

namespace {
constexpr uint32_t kLookAgainMs = 50;
CQvQtTaskHost* g_host = nullptr;

int QtMessageBox(const char* text, unsigned style, unsigned) {
  vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get();
  QWidget* owner = app ? app->GetMainFrame() : nullptr;
  // A hidden main frame is not used as owner; the box then opens without one.
  if (owner && !owner->isVisible()) owner = nullptr;
  return vexo::ui::UiMessageBox(owner, text ? text : "", "", style);
}

void HeapMessage(const char* text, const char* title) {
  vexo::ui::UiMessageBox(nullptr, text ? text : "", title ? title : "",
                         vexo::ui::MB_OK | vexo::ui::MB_ICONHAND);
}

// The main task sits in a modal loop that waits for events: with other
// tasks to run it gives them their turn, and wakes the loop when it comes
// back so the loop looks again instead of blocking.
void YieldInModalLoop() {
  // The result for id 0 is used as a count: 1 means the main task is alone and there is nobody to
  // yield to.
  if (!g_host || !g_host->IsInMainTask() || QvTaskExists(0) <= 1) return;
  if (QvIsYieldDisabled()) return;
  QvTaskYieldNow();
  g_host->NotePumped();
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}
// Esc, wherever the keys are, stops the run that asked for it
// (QvSetEscapeTask): the key is taken only then.
class EscapeStopsTask : public QObject {
 public:
  // Qt sends ShortcutOverride ahead of the key press, so both are watched. With no live task to
  // stop, Esc passes on to whatever has the focus.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape) return false;
    QvTaskId task = QvGetEscapeTask();
    if (!task || !QvTaskExists(task)) return false;
    QvTaskRequestAbortById(task);
    return true;
  }
};
EscapeStopsTask* g_escape = nullptr;
}  // namespace

struct CQvQtTaskHost::Timers {
  std::map<unsigned, QTimer*> timers;
  // Ids start at 1, which leaves 0 for SetTimer to report failure.
  unsigned next = 1;
};

CQvQtTaskHost::CQvQtTaskHost() : m_timers(new Timers) {}

CQvQtTaskHost::~CQvQtTaskHost() {
  for (auto& [id, t] : m_timers->timers) delete t;
  delete m_timers;
}

// The 32-bit count wraps after about 49.7 days. Unsigned subtraction still gives the right gap:
// 0x22 - 0xFFFFFFF0 is 50.
uint32_t CQvQtTaskHost::GetTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CQvQtTaskHost::NotePumped() { m_lastPump = GetTickCount(); }

// Goes by time and does not look at the event queue: after a pump at 1000, 1049 gives false and
// 1050 gives true.
bool CQvQtTaskHost::HasMessageWaiting() { return GetTickCount() - m_lastPump >= kLookAgainMs; }

bool CQvQtTaskHost::HasInputWaiting() { return HasMessageWaiting(); }

// The timer repeats until KillTimer, and each timeout passes its id to the scheduler.
unsigned CQvQtTaskHost::SetTimer(unsigned intervalMs) {
  if (!QCoreApplication::instance()) return 0;
  auto* t = new QTimer;
  unsigned id = m_timers->next++;
  t->setInterval(static_cast<int>(intervalMs));
  QObject::connect(t, &QTimer::timeout, [this, id] {
    QvTaskTimerProc(nullptr, 0x113, id, GetTickCount());
  });
  t->start();
  m_timers->timers[id] = t;
  return id;
}

bool CQvQtTaskHost::KillTimer(unsigned timerId) {
  auto it = m_timers->timers.find(timerId);
  if (it == m_timers->timers.end()) return false;
  it->second->stop();
  // KillTimer may be called from this timer's own timeout, where deleting the sender at once would
  // be unsafe. Erasing the entry keeps the destructor from deleting it again.
  it->second->deleteLater();
  m_timers->timers.erase(it);
  return true;
}

bool CQvQtTaskHost::HasMainWindow() {
  vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get();
  return app && app->GetMainFrame();
}

void CQvQtTaskHost::ShowStatusText(const std::string& text) {
  vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get();
  if (!app || !app->GetMainFrame()) return;
  std::string shown = QvDisplayStatusText(text);
  app->GetMainFrame()->SetMessageText(
      shown.empty() ? app->GetMainFrame()->GetIdlePrompt() : QString::fromStdString(shown));
}

void CQvQtTaskHost::SetMainTask(QvTaskId id) {
  m_mainTask = id;
  m_hasMainTask = true;
}

bool CQvQtTaskHost::IsInMainTask() const {
  return m_hasMainTask && QvIsInTask() && QvGetCurrentTaskId() == m_mainTask;
}

std::string QvDisplayStatusText(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The cast matters where char is signed: the byte would compare as -128 and never match 0x80.
    if (static_cast<unsigned char>(c) == 0x80) out += "\xE2\x96\xAA";  // U+25AA
    else out.push_back(c);
  }
  // Trailing blanks and ticks of an empty keyed text show as nothing.
  return out;
}

CQvQtTaskHost* QvInstallQtHost() {
  // A second call returns the same host and hooks nothing again.
  if (g_host) return g_host;
  g_host = new CQvQtTaskHost;
  g_host->NotePumped();
  QvSetTaskHost(g_host);
  QvSetMessageBoxFunction(&QtMessageBox);
  QvSetHeapMessageOutput(&HeapMessage);
  if (vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get()) app->SetAboutToBlockHook(&YieldInModalLoop);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    g_escape = new EscapeStopsTask;
    app->installEventFilter(g_escape);
  }
  return g_host;
}

void QvRemoveQtHost() {
  if (!g_host) return;
  if (vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get()) app->SetAboutToBlockHook(nullptr);
  delete g_escape;
  g_escape = nullptr;
  QvSetHeapMessageOutput(nullptr);
  QvSetMessageBoxFunction(nullptr);
  QvSetTaskHost(nullptr);
  delete g_host;
  g_host = nullptr;
}

CQvQtTaskHost* QvGetQtHost() { return g_host; }
