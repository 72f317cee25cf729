// Frames and views: the MDI main frame (a QMainWindow around a QMdiArea)
// with its menus, accelerators, status bar, control bars and placement; the
// child frames (QMdiSubWindow) and the views inside them. Every menu item
// and accelerator is a QAction carrying its command id; the main frame
// routes it through the command chain and refreshes every action, pane and
// bar from the same chain when the program is idle.
#pragma once

#include <QKeySequence>
#include <cstdint>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "uicmd.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace vexo::ui {

class CUiDC;
class CUiMainFrame;
struct CUiPrintInfo;

// One menu entry: a command (id != 0), a popup (id 0 with text and items)
// or a separator (id 0, no text). Text as the menus show it: "&" marks the
// mnemonic; what follows a tab (the accelerator's name) is left to the
// action's shortcut.
struct UiMenuItem {
  UiMenuItem() = default;
  UiMenuItem(unsigned id_, std::string text_) : id(id_), text(std::move(text_)) {}
  UiMenuItem(unsigned id_, std::string text_, std::vector<UiMenuItem> items_, bool list = false)
      : id(id_), text(std::move(text_)), items(std::move(items_)), windowList(list) {}
  unsigned id = 0;
  std::string text;
  std::vector<UiMenuItem> items;
  // A popup that lists the open child windows at its end.
  bool windowList = false;
};
using UiMenu = std::vector<UiMenuItem>;

struct UiAccel {
  QKeySequence key;
  unsigned id;
};

// Show commands, as the program's settings and callers speak of them.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
};

// A window's placement: the normal (restored) rectangle in screen pixels,
// right and bottom exclusive, signed; and whether it is maximised.
struct UiPlacement {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool maximized = false;
  bool minimized = false;
};
// The rectangle moved and shrunk so that it lies on the visible screens: a
// rectangle that shows less than 32 x 32 pixels on every screen is moved onto
// the nearest one; one larger than that screen is shrunk to it.
UiPlacement UiClampToScreens(const UiPlacement& placement);

// A window that answers messages by number (registered messages such as
// GETOBJECTHELPCONTEXT, the program's private ones), synchronously.
class CUiMessageTarget {
 public:
  virtual ~CUiMessageTarget() = default;
  // handled false (and 0) when the window does not take the message.
  virtual intptr_t OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                   bool& handled) {
    handled = false;
    return 0;
  }
};
// Sends the message to the widget when it takes messages; 0 otherwise.
intptr_t UiSendMessage(QWidget* target, unsigned message, uintptr_t wParam, intptr_t lParam);

// A view: a widget inside a child frame that draws its document and takes
// commands. Printing runs through the On...Printing virtuals.
class CUiView : public QWidget, public CUiCmdTarget, public CUiMessageTarget {
 public:
  explicit CUiView(QWidget* parent = nullptr);
  ~CUiView() override;
  class CUiChildFrame* GetParentFrame() const;

  // Draws the view; the device context is the window's, or the printer's
  // while printing.
  virtual void OnDraw(CUiDC& dc) {}
  // The target after the view in the command chain (its document).
  virtual CUiCmdTarget* GetRouteTarget() const { return nullptr; }
  virtual void OnActivateView(bool activate) {}

  // Printing. OnPreparePrinting sets the page range (false cancels);
  // OnPrepareDC with info set decides whether the page exists (the base
  // stops after the last page, or after page 1 when the count is unknown).
  virtual bool OnPreparePrinting(CUiPrintInfo& info);
  virtual void OnBeginPrinting(CUiDC& dc, CUiPrintInfo& info) {}
  virtual void OnPrepareDC(CUiDC& dc, CUiPrintInfo* info);
  virtual void OnPrint(CUiDC& dc, CUiPrintInfo& info);
  virtual void OnEndPrinting(CUiDC& dc, CUiPrintInfo& info) {}
  // The name the print job carries.
  virtual std::string GetPrintTitle() const;
  // The paper's orientation the view's pages need: 0 portrait, 1
  // landscape, -1 whichever the printer is set to.
  virtual int GetPageOrientation() const { return -1; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

// A document window inside the main frame.
class CUiChildFrame : public QMdiSubWindow, public CUiCmdTarget, public CUiMessageTarget {
 public:
  CUiChildFrame();
  ~CUiChildFrame() override;

  // The view that last had the focus, else the first view.
  CUiView* GetActiveView() const;
  void SetActiveView(CUiView* view);
  // Puts the view in as the frame's widget.
  void SetView(CUiView* view);
  // The menu that replaces the main frame's while this frame is active.
  virtual const UiMenu* GetMenu() const { return nullptr; }
  // Accelerators that come before the main frame's while this frame is
  // active.
  virtual const std::vector<UiAccel>* GetAccelerators() const { return nullptr; }
  // Asked before the frame closes; false keeps it open.
  virtual bool OnCloseRequest() { return true; }
  virtual void OnFrameActivate(bool active) {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  CUiView* m_pActiveView = nullptr;
};

// What the main frame refreshes in idle time besides its actions and panes:
// tool bars and palettes.
class CUiControlBar {
 public:
  virtual ~CUiControlBar() = default;
  virtual void OnUpdateCmdUI(CUiMainFrame* frame) = 0;
};

class CUiMainFrame : public QMainWindow, public CUiCmdTarget, public CUiMessageTarget {
 public:
  CUiMainFrame();
  ~CUiMainFrame() override;

  QMdiArea* GetMdiArea() const { return m_pMdi; }
  // The active child frame; a hidden one never counts.
  CUiChildFrame* GetActiveChild() const;
  QList<CUiChildFrame*> GetChildren() const;
  // Takes a child in, sized for work: two thirds of the windows' area,
  // one title bar down and right of the last one placed (back at the
  // corner once a window would leave the area).
  void AddChild(CUiChildFrame* child);
  // Window > Cascade: the shown windows overlap from the corner, each at
  // least the size a new window gets (a larger one keeps its size as far as
  // the area allows).
  void CascadeChildren();
  // The rectangle a new child gets, in the area's coordinates.
  QRect NextChildGeometry();

  // ---- menus and accelerators
  // The frame's own menu, shown while no child with a menu of its own is
  // active.
  void SetFrameMenu(const UiMenu& menu);
  // Rebuilds the menu bar for the active child.
  void RefreshMenu();
  // The one action of a command id (made on first use; it routes the
  // command when triggered).
  QAction* GetAction(unsigned id);
  bool HasAction(unsigned id) const { return m_actions.count(id) != 0; }
  // Accelerators; when two name the same key, the first one wins. An
  // active child's own table comes first.
  void SetAccelerators(const std::vector<UiAccel>& table);
  // The command prompt shown in the status line while a menu item is
  // highlighted.
  void SetCommandPrompt(unsigned id, const std::string& prompt);

  // ---- command routing
  // The chain a command is offered to, in order.
  virtual std::vector<CUiCmdTarget*> GetCommandChain();
  bool RouteCommand(unsigned id, CUiCmdUI* update);
  // Runs the command when its update enables it (or nobody answers the
  // update but someone takes the command). True when it ran.
  bool ExecuteCommand(unsigned id);
  // Called once a command the user ran ends (not one run from inside
  // another command).
  static void SetCommandDoneHook(std::function<void()> hook);
  // Refreshes every action, status pane and control bar from the chain.
  void UpdateCommandUI();

  // ---- status bar
  // Pane 0 is the message pane (indicator 0); the others show their
  // command's update text.
  void CreateStatusBar(const std::vector<unsigned>& indicators);
  void SetPaneWidth(int index, int pixels);
  QString GetPaneText(int index) const;
  void SetMessageText(const QString& text);
  QString GetMessageText() const;
  // The text the message pane returns to (the idle prompt).
  void SetIdlePrompt(const QString& text) { m_strIdlePrompt = text; }
  const QString& GetIdlePrompt() const { return m_strIdlePrompt; }

  // ---- control bars
  void AddControlBar(CUiControlBar* bar);
  void RemoveControlBar(CUiControlBar* bar);
  // A child widget of the frame by its bar id (tool bars carry one).
  QWidget* FindBar(unsigned id) const;
  void SetBarId(QWidget* bar, unsigned id);

  // ---- placement and showing
  UiPlacement GetPlacement() const;
  // Applies the placement clamped to the screens and shows the window with
  // the show command.
  void SetPlacement(const UiPlacement& placement, int showCommand);
  void ShowWithCommand(int showCommand);

  // Asked when the window is to close; false keeps it open. The base
  // agrees.
  virtual bool OnCloseRequest() { return true; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void OnChildActivated(CUiChildFrame* child);
  // A child was taken in (placed, not yet shown).
  virtual void OnChildAdded(CUiChildFrame* child) {}

 private:
  void BuildMenu(QMenu* menu, const std::vector<UiMenuItem>& items);
  void UpdateMenuActions(QMenu* menu);
  void AppendWindowList(QMenu* menu);
  void ApplyAccelerators();

  QMdiArea* m_pMdi;
  UiMenu m_frameMenu;
  std::vector<UiAccel> m_accels;
  std::map<unsigned, QAction*> m_actions;
  std::map<unsigned, std::string> m_prompts;
  std::vector<unsigned> m_indicators;
  std::vector<QLabel*> m_panes;
  QString m_strIdlePrompt;
  std::vector<CUiControlBar*> m_bars;
  std::map<QWidget*, unsigned> m_barIds;
  CUiChildFrame* m_pLastActive = nullptr;
  QMetaObject::Connection m_activation;
  int m_nCascade = 0;
};

}  // namespace vexo::ui
