/*
 * Runs the real program inside a test process and works its windows as a user would. Constructing
 * a TProgram builds a folder tree, points HOME and the working directory at it and starts the
 * application; Run then plays the test's steps from inside the program's event loop and tears
 * everything down. The steps wait by calling Pump repeatedly, directly or through WaitUntil and
 * Settle, so the program keeps working while a test waits. Since an action that opens a modal
 * dialog does not return until the dialog closes, WhenDialog has to be called before that action.
 * Failures are recorded as test failures at the helper that met them.
 */
#include "journey.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QProcess>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "mainframe.h"
#include "qvinit.h"
#include "qvpalette.h"
#include "qvlock.h"
#include "qvtask.h"
#include "vexoapp.h"

namespace vexo::journey {

namespace {

// Emptied at each start and not at the end, so a test can still read the messages after Run has
// destroyed the program.
QStringList g_boxes;

// Notes every message box as it shows, whoever opened it.
class TBoxWatcher : public QObject {
 public:
  explicit TBoxWatcher(QObject* parent) : QObject(parent) {}
  // Installed on the application object, so it sees the events of all its objects. Returning false
  // lets each event go on to its receiver.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(o)) {
        // The set keeps a box that is hidden and shown again from being noted twice.
        if (!m_seen.count(box)) g_boxes << box->windowTitle() + ": " + box->text();
        m_seen.insert(box);
      }
    // Forget the address, or a later box allocated at the same place would count as already seen.
    if (e->type() == QEvent::Destroy) m_seen.erase(o);
    return false;
  }

 private:
  // Addresses only to compare, not to follow.
  std::set<QObject*> m_seen;
};

QString Plain(QString text) {
  // "&Save As...\tCtrl+S" is the item a user reads as "Save As...".
  int tab = text.indexOf('\t');
  if (tab >= 0) text.truncate(tab);
  // Drops an ampersand unless another follows it, so "&File" gives "File" and "Cut && Paste" gives
  // "Cut & Paste".
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text.trimmed();
}

// Case never matters. Only the last step of a path may also differ in its closing dots, so "Save
// As" finds "Save As...", while a menu on the way must match in full.
bool SameItem(const QString& have, const QString& want, bool last) {
  QString a = Plain(have), b = Plain(want);
  if (a.compare(b, Qt::CaseInsensitive) == 0) return true;
  if (!last) return false;
  auto dots = [](QString s) {
    while (s.endsWith('.')) s.chop(1);
    return s.trimmed();
  };
  return dots(a).compare(dots(b), Qt::CaseInsensitive) == 0;
}

// One turn of the event loop done by hand. If an event handled here opens a modal dialog, this
// does not return until that dialog closes.
void Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // processEvents can leave deleteLater requests waiting, so they are carried out here. A pointer
  // to a closed window or dialog may therefore be dead after a Pump.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The idle passes refresh what commands can do, as the loop does when
  // it has nothing else.
  if (CVexoApp* app = CVexoApp::GetApp()) {
    QvSetIdleUpdatePending(1);
    app->OnIdle(0);
    app->OnIdle(1);
    // An idle loop lets go of what the main task locked, which gives the
    // sheets' windows their held updates.
    if (QvIsInTask()) QvUnlockAllObjects();
    // While other tasks run (a script's), the loop's own step gives them
    // their turns; their scheduler's timer keeps it from waiting long.
    if (QvIsInTask() && QvTaskExists(0) > 1) app->PumpStep();
  }
}

}  // namespace

TProgram::TProgram(const QStringList& args) {
  // mkdtemp writes the folder's final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/vexo-journey-XXXXXX";
  m_root = mkdtemp(tmpl);
  Start(args);
}

// Works in a folder the caller owns and leaves it in place at the end, so a second program can
// find what a first one saved.
TProgram::TProgram(const QStringList& args, const std::string& root) : m_root(root), m_keepRoot(true) {
  Start(args);
}

namespace {
std::function<void(CVexoApp&)> g_beforeStartUp;

// The splash window is no dialog a user answers.
bool IsSplash(const QWidget* w) { return w->windowType() == Qt::SplashScreen; }
}  // namespace

// Must be called before the TProgram is constructed, because the constructor already starts the
// program. The hook serves one start only.
void TProgram::BeforeStartUp(std::function<void(CVexoApp&)> watch) {
  g_beforeStartUp = std::move(watch);
}

void TProgram::Start(const QStringList& args) {
  m_config = m_root + "/config";
  m_start = m_root + "/start";
  for (const std::string& d : {m_config, m_start, m_root + "/files"})
    std::filesystem::create_directories(d);
  // The environment and the working directory are set before the application object exists, so
  // whatever it looks up while starting already leads into the test's folder.
  setenv("HOME", m_root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
  std::filesystem::current_path(m_start);
  m_words.push_back("vexo");
  for (const QString& a : args) m_words.push_back(a.toStdString());
  // The pointers are taken only after the last word is added: a growing vector moves its strings,
  // which would leave earlier pointers dangling. Words and pointers are members because Qt's
  // application object goes on using argc and argv while it lives.
  for (std::string& w : m_words) m_argv.push_back(w.data());
  m_argv.push_back(nullptr);
  m_argc = static_cast<int>(m_words.size());
  g_boxes.clear();
  m_app = std::make_unique<CVexoApp>(m_argc, m_argv.data());
  // In place before InitInstance, so boxes shown during start-up are noted too. The application
  // owns the watcher.
  m_app->installEventFilter(new TBoxWatcher(m_app.get()));
  // Taking the hook out empties it, so the next program starts without it.
  if (auto watch = std::exchange(g_beforeStartUp, nullptr)) watch(*m_app);
  m_started = m_app->InitInstance();
  EXPECT_TRUE(m_started) << "the program did not start";
}

// After Run the application is already gone and only the folder is left to clear. A program that
// failed to start has its ExitInstance called, but no documents are closed.
TProgram::~TProgram() {
  if (m_app && m_started && Frame()) {
    // Run was not called: end the program the way Run does.
    m_app->CloseAllDocuments();
    m_app->ExitInstance();
  } else if (m_app && !m_started) {
    m_app->ExitInstance();
  }
  m_app.reset();
  std::error_code ec;
  // Leave the folder before deleting it, so the process does not stay in a directory that no
  // longer exists. The error code keeps these calls from throwing out of a destructor.
  std::filesystem::current_path("/", ec);
  if (!m_keepRoot) std::filesystem::remove_all(m_root, ec);
}

// Null once Run has returned.
CMainFrame* TProgram::Frame() const { return m_app ? m_app->GetMainWindow() : nullptr; }

std::string TProgram::Path(const std::string& name) const { return m_root + "/files/" + name; }

// Returns the program's exit code, or -1 if it is not running. It works once per TProgram: the
// application is destroyed before it returns, so pointers to windows or documents that the body
// stored outside must not be used afterwards.
int TProgram::Run(const std::function<void()>& body) {
  if (!m_started || !Frame()) {
    ADD_FAILURE() << "the program is not running";
    return -1;
  }
  // The zero timer fires once the event loop below is running. A failed ASSERT in the body leaves
  // only the body, so the closing steps after it still run.
  QTimer::singleShot(0, Frame(), [this, body] {
    // A user starts working once the program's window is up and the splash
    // window has gone from over it.
    WaitUntil([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (IsSplash(w) && w->isVisible()) return false;
      return true;
    });
    // An exception must not pass through Qt's event loop, so it becomes a test failure here.
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the journey threw: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the journey threw";
    }
    // Whatever the journey left open goes without a question.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    m_app->CloseAllDocuments();
    if (CMainFrame* frame = Frame()) frame->close();
  });
  int code = m_app->Run();
  m_started = false;
  m_app.reset();
  return code;
}

// Tests the condition before the first Pump, so one that already holds returns at once. Running
// out of time records no failure; the caller has to check the result.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (done()) return true;
    if (clock.elapsed() > timeoutMs) return done();
    Pump();
  }
}

void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  // Pumps at least once, so Settle(0) still handles pending events and refreshes the commands.
  do Pump();
  while (clock.elapsed() < ms);
}

// Walks the menus without opening them on screen. For {"File", "Save As"} it finds File in the
// menu bar, refreshes that menu and searches its actions. A missing step is reported with the
// items offered there, and the result is null.
QAction* MenuItem(const QStringList& path) {
  CVexoApp* app = CVexoApp::GetApp();
  CMainFrame* frame = app ? app->GetMainWindow() : nullptr;
  if (!frame || path.isEmpty()) {
    ADD_FAILURE() << "no main window to find " << path.join(" > ").toStdString() << " in";
    return nullptr;
  }
  Settle(0);
  QList<QAction*> level = frame->menuBar()->actions();
  QAction* found = nullptr;
  for (int i = 0; i < path.size(); ++i) {
    const bool last = i == path.size() - 1;
    found = nullptr;
    QStringList offered;
    for (QAction* a : level) {
      if (a->isSeparator() || !a->isVisible()) continue;
      offered << Plain(a->text());
      if (SameItem(a->text(), path[i], last)) {
        found = a;
        break;
      }
    }
    if (!found) {
      ADD_FAILURE() << "no menu item \"" << path[i].toStdString() << "\" in "
                    << (i ? path.mid(0, i).join(" > ").toStdString() : std::string("the menu bar"))
                    << "; it offers: " << offered.join(", ").toStdString();
      return nullptr;
    }
    if (QMenu* menu = found->menu()) {
      // Opening a menu refreshes its items.
      QMetaObject::invokeMethod(menu, "aboutToShow");
      level = menu->actions();
    } else if (!last) {
      ADD_FAILURE() << "\"" << path[i].toStdString() << "\" is no menu";
      return nullptr;
    }
  }
  return found;
}

bool Choose(const QStringList& path) {
  QAction* a = MenuItem(path);
  if (!a) return false;
  // Triggering a disabled action would silently do nothing, so it is reported instead.
  if (!a->isEnabled()) {
    ADD_FAILURE() << path.join(" > ").toStdString() << " is disabled";
    return false;
  }
  a->trigger();
  Settle(0);
  return true;
}

QMdiSubWindow* ActiveChild() {
  CVexoApp* app = CVexoApp::GetApp();
  CMainFrame* frame = app ? app->GetMainWindow() : nullptr;
  if (!frame || !frame->GetMdiArea()) return nullptr;
  QMdiSubWindow* w = frame->GetMdiArea()->activeSubWindow();
  // Qt reports no active child while the program's window itself is inactive; the current one
  // stands in then.
  return w ? w : frame->GetMdiArea()->currentSubWindow();
}

QWidget* ChildWidget(QMdiSubWindow* child) { return child ? child->widget() : nullptr; }

// Finds a field by its object name, such as "field12" for id 12, and turns every tab widget around
// it to the page that holds it, since a field on a hidden page takes no clicks.
QWidget* DialogField(QDialog* dialog, int id) {
  auto* field = dialog->findChild<QWidget*>(QStringLiteral("field%1").arg(id));
  if (!field) return nullptr;
  for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(field)) tabs->setCurrentIndex(i);
  Settle(50);
  return field;
}

void PickFromList(QComboBox* combo, const QString& item) {
  ASSERT_NE(combo, nullptr);
  const int at = combo->findText(item);
  ASSERT_GE(at, 0) << item.toStdString();
  QTest::mouseClick(combo, Qt::LeftButton);
  Settle(100);
  QAbstractItemView* list = combo->view();
  // Return in the open list makes the combo box send the signals of a user's choice; setting its
  // index from code would not send activated.
  list->setCurrentIndex(list->model()->index(at, 0));
  QTest::keyClick(list, Qt::Key_Return);
  Settle(50);
  ASSERT_EQ(combo->currentText(), item);
}

// Counts pixels whose red, green and blue each lie less than 40 from the wanted value, so 128
// accepts 89 to 167. The first match is the leftmost in the topmost row that has one; it stays
// untouched when the count is 0.
int PixelsNear(const QImage& picture, QColor want, QPoint* first) {
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c(img.pixel(x, y));
      if (std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
          std::abs(c.blue() - want.blue()) < 40) {
        if (first && n == 0) *first = QPoint(x, y);
        ++n;
      }
    }
  return n;
}

// The title needs only to contain the text, with matching case, so "Print" would also find "Print
// Preview".
QDialog* FindDialog(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w);
        d && !IsSplash(d) && d->isVisible() && d->windowTitle().contains(title))
      return d;
  return nullptr;
}

// Returns at once and looks every 20 ms, also from within a modal dialog's own event loop. It
// answers one dialog. The time limit counts from this call, and the answer runs later, so whatever
// it captures by reference must still exist then.
void WhenDialog(const QString& title, std::function<void(QDialog*)> answer, int timeoutMs) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, title, answer = std::move(answer), clock, timeoutMs] {
    if (QDialog* d = FindDialog(title)) {
      // Stopped before the answer runs, because an answer that pumps events would otherwise be
      // started again for the same dialog.
      timer->stop();
      timer->deleteLater();
      QPointer<QDialog> guard(d);
      answer(d);
      return;
    }
    if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      QStringList shown;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shown << w->windowTitle();
      ADD_FAILURE() << "no dialog titled \"" << title.toStdString() << "\" appeared; shown: "
                    << shown.join(", ").toStdString();
    }
  });
  timer->start();
}

// Hidden buttons are passed over; disabled ones are not clicked but appear in the failure's list.
// A null window also counts as a failure.
bool ClickButton(QWidget* window, const QString& text) {
  QStringList offered;
  if (window)
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (!b->isVisible()) continue;
      offered << Plain(b->text());
      if (b->isEnabled() && SameItem(b->text(), text, true)) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
    }
  ADD_FAILURE() << "no button \"" << text.toStdString() << "\" to click; there are: "
                << offered.join(", ").toStdString();
  return false;
}

QStringList MessageBoxesSeen() { return g_boxes; }

std::string Screenshot(const std::string& name) {
  std::filesystem::create_directories(ARTEFACT_DIR);
  std::string path = std::string(ARTEFACT_DIR) + "/" + name + ".png";
  Settle(30);
  // Window 0 stands for the whole screen, so menus and other windows are in the picture as well.
  // The path is returned whether or not saving succeeded.
  if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(QString::fromStdString(path));
  return path;
}

bool NewDocument(const QString& kind) {
  WhenDialog("New", [kind](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("choiceList");
    ASSERT_NE(list, nullptr);
    auto found = list->findItems(kind, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << kind.toStdString();
    list->setCurrentItem(found.front());
    ClickButton(d, "OK");
  });
  // Remembered before the command runs, so that the new child can be told from the one active
  // until now.
  QMdiSubWindow* before = ActiveChild();
  if (!Choose({"File", "New"})) return false;
  return WaitUntil([before] { return ActiveChild() && ActiveChild() != before; });
}

// Types each column downwards from the first row, then selects the block. Two columns of five
// values end with four Shift+Down and one Shift+Right. The selection's height comes from the first
// column, so there must be at least one column.
void TypeColumns(const std::vector<std::vector<const char*>>& columns) {
  QMdiSubWindow* child = ActiveChild();
  ASSERT_NE(child, nullptr);
  child->showMaximized();
  Settle(100);
  QWidget* view = ChildWidget(child);
  ASSERT_NE(view, nullptr);
  view->activateWindow();
  view->setFocus();
  Settle(50);
  // Asked anew for every key, since typing can move the focus, for instance into a cell editor.
  auto focused = [] { return QApplication::focusWidget(); };
  for (size_t c = 0; c < columns.size(); ++c) {
    QTest::keyClick(focused(), Qt::Key_Home, Qt::ControlModifier);
    for (size_t k = 0; k < c; ++k) QTest::keyClick(focused(), Qt::Key_Right);
    for (const char* v : columns[c]) {
      QTest::keyClicks(focused(), v);
      QTest::keyClick(focused(), Qt::Key_Down);
    }
  }
  QTest::keyClick(focused(), Qt::Key_Home, Qt::ControlModifier);
  for (size_t r = 1; r < columns[0].size(); ++r) QTest::keyClick(focused(), Qt::Key_Down, Qt::ShiftModifier);
  for (size_t c = 1; c < columns.size(); ++c) QTest::keyClick(focused(), Qt::Key_Right, Qt::ShiftModifier);
  Settle(100);
}

CQvToolPalette* ShowPalette(unsigned command) {
  CVexoApp* app = CVexoApp::GetApp();
  CMainFrame* frame = app ? app->GetMainWindow() : nullptr;
  if (!frame) return nullptr;
  // The command runs only when the palette is missing or hidden, so one already shown is left
  // alone. The result can still be null.
  if (!frame->GetPalette(command) || !frame->GetPalette(command)->IsShown()) frame->ExecuteCommand(command);
  Settle(100);
  return frame->GetPalette(command);
}

void ClickTool(CQvToolPalette* palette, uint16_t tool) {
  ASSERT_NE(palette, nullptr);
  const QRect button = palette->CommandRect(tool);
  ASSERT_FALSE(button.isEmpty()) << tool;
  QTest::mouseClick(palette, Qt::LeftButton, {}, button.center());
  Settle(200);
}

// Takes screen coordinates and returns before the drag begins: a separate xdotool process performs
// it over about 1.8 seconds of pauses, while this process stays free to handle the events. The
// caller must keep pumping until the drop has arrived.
void MouseDrag(QPoint from, QPoint to) {
  QStringList a{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                "mousedown", "1", "sleep", "0.3"};
  const int steps = 6;
  for (int i = 1; i <= steps; ++i) {
    // Six equal steps, the last exactly on the target: from x 100 to 160 the pointer stops at 110,
    // 120 and so on up to 160.
    const QPoint p = from + (to - from) * i / steps;
    a << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.15";
  }
  a << "sleep" << "0.3" << "mouseup" << "1";
  QProcess::startDetached("xdotool", a);
}

}  // namespace vexo::journey
