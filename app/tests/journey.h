// What the journey tests share: the program as `vexo` starts it (its default
// settings written into a fresh configuration folder, the modules of the
// default list loaded from the module folder, the main window shown), driven
// the way a user drives it: menu items found by their texts, dialogs answered
// through their widgets, the screen grabbed at the end of each journey.
//
// A journey's body runs inside the program's own message loop, on its main
// task, as a command a user starts would; modal dialogs the body opens must
// be answered from a WhenDialog registered before the action that opens
// them. Link `vexo_journey` and register the program with vexo_x11_test.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QMdiSubWindow;
class CMainFrame;
class CVexoApp;

class CQvToolPalette;

namespace vexo::journey {

class TProgram {
 public:
  // Starts the program in private folders (home, configuration, a folder
  // to start in) with `args` as its command line; a failed start is a test
  // failure.
  explicit TProgram(const QStringList& args = {});
  // The same in the folders under `root` (made when missing), which stay
  // after the run: a second program started there finds what the first
  // left (its settings and options files), as after a restart.
  TProgram(const QStringList& args, const std::string& root);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Hands the next program started its application object once it is made
  // and before its start-up runs, to watch what start-up shows.
  static void BeforeStartUp(std::function<void(CVexoApp&)> watch);

  bool Started() const { return m_started; }
  CVexoApp& App() const { return *m_app; }
  CMainFrame* Frame() const;
  // A path in the run's own folder (removed at the end).
  std::string Path(const std::string& name) const;
  const std::string& ConfigFolder() const { return m_config; }

  // Runs `body` inside the program's message loop, then closes every
  // document without asking and ends the program; Run answers the exit
  // status. A body that throws fails the test.
  int Run(const std::function<void()>& body);

 private:
  void Start(const QStringList& args);

  std::string m_root, m_config, m_start;
  bool m_keepRoot = false;
  std::vector<std::string> m_words;
  std::vector<char*> m_argv;
  int m_argc = 0;
  std::unique_ptr<CVexoApp> m_app;
  bool m_started = false;
};

// Lets the program work until `done` answers true (events, idle passes,
// tasks) or `timeoutMs` runs out; answers `done`'s last word.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Events and idle passes for `ms` milliseconds (at least one round).
void Settle(int ms = 50);

// The menu item at `path` ("File", "Save As...") of the main window's menu
// bar, matched on the texts without their mnemonic ampersands and, for the
// last item, also without a trailing "..." or tab-separated accelerator;
// the menus along the path are told they are about to show, as when the
// user opens them, so the item's enabled state is current. Null when there
// is none (with a test failure naming the path and what the menu offers).
QAction* MenuItem(const QStringList& path);
// Finds the item and triggers it; false (with a failure) when it is missing
// or disabled.
bool Choose(const QStringList& path);

// The active document window of the main frame and its widget, or null.
QMdiSubWindow* ActiveChild();
QWidget* ChildWidget(QMdiSubWindow* child);
// The active document window's widget of class W, or the first inside it;
// found by its C++ class, so that W need not declare a meta-object.
template <class W>
W* ActiveWidget();

// Runs `answer` on the first top-level dialog (modal or not) whose title
// contains `title` once it is shown, within `timeoutMs` (a failure when none
// comes). Register it before the action that opens the dialog. The answer
// closes the dialog itself (accept, reject, a button clicked).
void WhenDialog(const QString& title, std::function<void(QDialog*)> answer, int timeoutMs = 10000);
// The shown top-level dialog whose title contains `title`, or null.
QDialog* FindDialog(const QString& title);
// Clicks, with the mouse, the visible and enabled button of `window` whose
// text (without its mnemonic ampersand) is `text`; false (with a failure)
// when there is none.
bool ClickButton(QWidget* window, const QString& text);
// The field of a command dialog by its id (its object name "field<id>"),
// with the tab that holds it brought forward as a user would; null when
// the dialog has none.
QWidget* DialogField(QDialog* dialog, int id);
// An item of a list picked as a user picks it: the list opened with the
// mouse, the item moved to and taken with Return (a failure when the list
// lacks it).
void PickFromList(QComboBox* combo, const QString& item);
// The pixels of `picture` within 40 of `want` in each channel; the first
// of them into `first` when asked.
int PixelsNear(const QImage& picture, QColor want, QPoint* first = nullptr);

// A new document of `kind` ("Data Sheet", "GraphSheet", "Script File")
// from File > New; true once its window is the active one.
bool NewDocument(const QString& kind);
// Types the columns into the active data sheet from its first cell, each
// value followed by Down, then selects the block of them with the keys.
void TypeColumns(const std::vector<std::vector<const char*>>& columns);

// The palette of `command` (a Window menu palette item), shown through its
// command if it is hidden.
CQvToolPalette* ShowPalette(unsigned command);
// A palette's button clicked with the mouse, as a user does.
void ClickTool(CQvToolPalette* palette, uint16_t tool);
// The X server's own pointer pressed at `from`, moved to `to` and let go
// (screen coordinates), while the program goes on: the window system's drag
// follows the pointer, not the program's events.
void MouseDrag(QPoint from, QPoint to);

// The texts of every shown message box, in the order they appeared since
// the program started, each as "title: text".
QStringList MessageBoxesSeen();

// Grabs the whole screen (windows, their frames, the palettes) into the
// build's artefact folder as `name`.png and answers the file's path.
std::string Screenshot(const std::string& name);

template <class W>
W* ActiveWidget() {
  QMdiSubWindow* child = ActiveChild();
  QWidget* w = child ? ChildWidget(child) : nullptr;
  if (auto* exact = dynamic_cast<W*>(w)) return exact;
  for (QWidget* inner : w ? w->findChildren<QWidget*>() : QList<QWidget*>())
    if (auto* found = dynamic_cast<W*>(inner)) return found;
  return nullptr;
}

}  // namespace vexo::journey
