/*
 * Turns menu entries and accelerators into one shared QAction per command id, and sends a
 * triggered id along a chain of targets running from the active child's view out to the
 * application. The chain is used in two modes: with an update object it asks for the command's
 * state, without one it runs the command. Focus and subwindow activation decide which view and
 * child head the chain, and with them which menu and keys apply. The rest draws and prints views,
 * fills the status bar and places windows.
 */
#include "uiframe.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>

#include "uiapp.h"
#include "uidc.h"
#include "uiprint.h"

namespace vexo::ui {

// ---------------------------------------------------------------- placement

UiPlacement UiClampToScreens(const UiPlacement& p) {
  UiPlacement out = p;
  // An empty or inverted rectangle becomes at least 1 x 1 here. Without any screen, though, the
  // placement is returned as it came.
  QRect rect(p.left, p.top, std::max(1, p.right - p.left), std::max(1, p.bottom - p.top));
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return out;
  QRect target;
  for (QScreen* s : screens) {
    // The first screen in the list that shows enough wins, not the one that shows most. A
    // rectangle narrower or lower than 32 pixels fails on each screen and goes to the nearest one.
    QRect visible = rect.intersected(s->availableGeometry());
    if (visible.width() >= 32 && visible.height() >= 32) {
      target = s->availableGeometry();
      break;
    }
  }
  if (target.isNull()) {
    // Off every screen: onto the screen whose centre is nearest.
    QScreen* best = screens.front();
    long bestDistance = -1;
    for (QScreen* s : screens) {
      QPoint d = s->availableGeometry().center() - rect.center();
      // Squared distances are enough to compare, so no root is taken; -1 means that no screen has
      // been measured yet.
      long distance = static_cast<long>(d.x()) * d.x() + static_cast<long>(d.y()) * d.y();
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = s;
      }
    }
    target = best->availableGeometry();
  }
  // Size comes before position, since only a rectangle that fits can have all its edges inside. On
  // a screen from 0 to 1919, one at left 1800 and 800 wide is moved to right 1919, which puts its
  // left at 1120.
  if (rect.width() > target.width()) rect.setWidth(target.width());
  if (rect.height() > target.height()) rect.setHeight(target.height());
  if (rect.right() > target.right()) rect.moveRight(target.right());
  if (rect.bottom() > target.bottom()) rect.moveBottom(target.bottom());
  if (rect.left() < target.left()) rect.moveLeft(target.left());
  if (rect.top() < target.top()) rect.moveTop(target.top());
  out.left = rect.left();
  out.top = rect.top();
  // QRect::right() is the last pixel inside, while a placement's right is exclusive, so it is left
  // plus width: 1120 + 800 = 1920, not 1919.
  out.right = rect.left() + rect.width();
  out.bottom = rect.top() + rect.height();
  return out;
}

// The cast goes sideways from QWidget to the message interface and also gives null for a null
// target. The handled flag is dropped, so a caller can't tell a refused message from one answered
// with 0.
intptr_t UiSendMessage(QWidget* target, unsigned message, uintptr_t wParam, intptr_t lParam) {
  auto* t = dynamic_cast<CUiMessageTarget*>(target);
  if (!t) return 0;
  bool handled = false;
  return t->OnWindowMessage(message, wParam, lParam, handled);
}

// ---------------------------------------------------------------- CUiView

CUiView::CUiView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

// The frame keeps a plain pointer to its active view, which must not outlive the view. By now the
// derived part is gone, so the OnActivateView(false) this causes reaches CUiView's own version,
// not an override.
CUiView::~CUiView() {
  if (CUiChildFrame* frame = GetParentFrame())
    if (frame->GetActiveView() == this) frame->SetActiveView(nullptr);
}

CUiChildFrame* CUiView::GetParentFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CUiChildFrame*>(w)) return f;
  return nullptr;
}

bool CUiView::OnPreparePrinting(CUiPrintInfo&) { return true; }

void CUiView::OnPrepareDC(CUiDC&, CUiPrintInfo* info) {
  // Without a known page count only the first page exists.
  if (info) info->continuePrinting = info->maxPage != 0xFFFF || info->currentPage == 1;
}

// The base draws the same picture for each page; a view with several pages overrides this and
// reads the page from the info.
void CUiView::OnPrint(CUiDC& dc, CUiPrintInfo&) { OnDraw(dc); }

std::string CUiView::GetPrintTitle() const {
  if (CUiChildFrame* f = GetParentFrame()) return f->windowTitle().toStdString();
  return windowTitle().toStdString();
}

void CUiView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Declared after the painter it is given, the context is destroyed before it.
  CUiDC dc(&painter, this);
  OnDraw(dc);
}

// This is how the frame learns which view had the focus last, and so which view heads the command
// chain.
void CUiView::focusInEvent(QFocusEvent* event) {
  if (CUiChildFrame* f = GetParentFrame()) f->SetActiveView(this);
  QWidget::focusInEvent(event);
}

// ---------------------------------------------------------------- CUiChildFrame

CUiChildFrame::CUiChildFrame() { setAttribute(Qt::WA_DeleteOnClose); }

CUiChildFrame::~CUiChildFrame() = default;

// The pointer is empty until a view is set or gets the focus, and again once that view has died. A
// view found by the fallbacks is not stored and gets no OnActivateView call.
CUiView* CUiChildFrame::GetActiveView() const {
  if (m_pActiveView) return m_pActiveView;
  if (auto* v = dynamic_cast<CUiView*>(widget())) return v;
  const QList<CUiView*> views = findChildren<CUiView*>();
  return views.isEmpty() ? nullptr : views.front();
}

// The new view is stored before either call, so a handler that asks the frame for its active view
// gets the new one. The old view is told first.
void CUiChildFrame::SetActiveView(CUiView* view) {
  if (view == m_pActiveView) return;
  CUiView* old = m_pActiveView;
  m_pActiveView = view;
  if (old) old->OnActivateView(false);
  if (view) view->OnActivateView(true);
}

// Stores the pointer without calling OnActivateView. When this view then takes the focus,
// SetActiveView finds it already active and returns, so it is not told then either.
void CUiChildFrame::SetView(CUiView* view) {
  setWidget(view);
  m_pActiveView = view;
}

// Once the base accepts the event, WA_DeleteOnClose from the constructor has the frame deleted, so
// pointers to it must not be used after a close.
void CUiChildFrame::closeEvent(QCloseEvent* event) {
  if (OnCloseRequest()) {
    QMdiSubWindow::closeEvent(event);
  } else {
    event->ignore();
  }
}

// ---------------------------------------------------------------- CUiMainFrame

CUiMainFrame::CUiMainFrame() : m_pMdi(new QMdiArea(this)) {
  setCentralWidget(m_pMdi);
  m_strIdlePrompt = QStringLiteral("Ready");
  // The lambda has no receiver object that could end the connection, so its handle is kept for the
  // destructor to disconnect.
  m_activation = QObject::connect(m_pMdi, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* w) {
    OnChildActivated(dynamic_cast<CUiChildFrame*>(w));
  });
  // The first main frame becomes the application's; a later one does not displace it, and the
  // destructor withdraws only its own registration.
  if (CUiApp* app = CUiApp::Get())
    if (!app->GetMainFrame()) app->SetMainFrame(this);
}

CUiMainFrame::~CUiMainFrame() {
  // The area announces activations while it is torn down with the window.
  QObject::disconnect(m_activation);
  if (CUiApp* app = CUiApp::Get())
    if (app->GetMainFrame() == this) app->SetMainFrame(nullptr);
}

// currentSubWindow still names the child while the program is not the active application, where
// activeSubWindow may give null. Commands and menus thus keep their child.
CUiChildFrame* CUiMainFrame::GetActiveChild() const {
  QMdiSubWindow* w = m_pMdi->currentSubWindow();
  if (!w || !w->isVisible()) return nullptr;
  return dynamic_cast<CUiChildFrame*>(w);
}

QList<CUiChildFrame*> CUiMainFrame::GetChildren() const {
  QList<CUiChildFrame*> out;
  for (QMdiSubWindow* w : m_pMdi->subWindowList())
    if (auto* f = dynamic_cast<CUiChildFrame*>(w)) out.push_back(f);
  return out;
}

namespace {

// The steps of a cascade: a title bar's height.
int CascadeStep(const QWidget* child) {
  const int title = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child);
  // A title bar of 24 pixels gives steps of 28; one of 12 would give 16 and is raised to 20.
  return std::max(20, title + 4);
}

// When the viewport is still too small, the size is estimated from the main window less 8 x 90 for
// what surrounds the area: 1000 x 700 gives 992 x 610. The result is never below 200 x 150.
QSize AreaSize(const QMdiArea* area) {
  QSize s = area->viewport()->size();
  // Before the main window was first shown its area has no size yet.
  if (s.width() < 200 || s.height() < 150) s = area->window()->size() - QSize(8, 90);
  return s.expandedTo(QSize(200, 150));
}

}  // namespace

// Each call uses up a place in the cascade, so call it once per window. With an area of 900 x 600
// a child gets 600 x 400; at steps of 28 the eighth starts at 196 and ends at 596, while the ninth
// would end at 624 and goes back to the corner.
QRect CUiMainFrame::NextChildGeometry() {
  const QSize area = AreaSize(m_pMdi);
  const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
  const int step = CascadeStep(m_pMdi);
  QPoint at(m_nCascade * step, m_nCascade * step);
  if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height()) {
    m_nCascade = 0;
    at = QPoint(0, 0);
  }
  ++m_nCascade;
  return QRect(at, size);
}

void CUiMainFrame::AddChild(CUiChildFrame* child) {
  // Taken in first, because the geometry set next is in the coordinates of the area that becomes
  // its parent.
  m_pMdi->addSubWindow(child);
  child->setGeometry(NextChildGeometry());
  OnChildAdded(child);
}

void CUiMainFrame::CascadeChildren() {
  QList<QMdiSubWindow*> shown;
  // Stacking order runs from bottom to top, so the topmost window is placed last, stays on top and
  // is activated again at the end.
  for (QMdiSubWindow* w : m_pMdi->subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) shown.push_back(w);
  const QSize area = AreaSize(m_pMdi);
  const int step = CascadeStep(m_pMdi);
  const QSize least(area.width() * 2 / 3, area.height() * 2 / 3);
  int k = 0;
  for (QMdiSubWindow* w : shown) {
    // Restored before its size is read, so that the normal size is used and not the maximised one.
    if (w->isMaximized()) w->showNormal();
    QPoint at(k * step, k * step);
    QSize size = w->size().expandedTo(least);
    // The test uses the least size, not the window's own, so a large window does not restart the
    // cascade; it is cut to the space left instead. In an area of 900 x 600, a window of 880 x 500
    // placed at (56, 56) becomes 844 x 500.
    if (at.x() + least.width() > area.width() || at.y() + least.height() > area.height()) {
      k = 0;
      at = QPoint(0, 0);
    }
    size = size.boundedTo(QSize(area.width() - at.x(), area.height() - at.y()));
    w->setGeometry(QRect(at, size));
    w->raise();
    ++k;
  }
  // The next new child continues where this cascade stopped.
  m_nCascade = k;
  if (!shown.isEmpty()) m_pMdi->setActiveSubWindow(shown.back());
}

// Follows the area's activation signal; child is null when no child frame is active. The previous
// frame is looked up by address among the living children before it is called, since the stored
// pointer may refer to a deleted one. The menu is rebuilt last, after both frames were told.
void CUiMainFrame::OnChildActivated(CUiChildFrame* child) {
  if (child == m_pLastActive) return;
  // The frame that loses activation may already be on its way out.
  if (m_pLastActive && GetChildren().contains(m_pLastActive)) m_pLastActive->OnFrameActivate(false);
  m_pLastActive = child;
  if (child) child->OnFrameActivate(true);
  RefreshMenu();
}

void CUiMainFrame::SetFrameMenu(const UiMenu& menu) {
  m_frameMenu = menu;
  RefreshMenu();
}

void CUiMainFrame::RefreshMenu() {
  const UiMenu* menu = &m_frameMenu;
  if (CUiChildFrame* child = GetActiveChild())
    if (const UiMenu* own = child->GetMenu()) menu = own;
  // The active child may bring keys as well as a menu, so both are renewed together.
  ApplyAccelerators();
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const UiMenuItem& popup : *menu) {
    // An entry with an id goes on the bar as a plain action, even if it has items. One with
    // neither id nor items is skipped.
    if (popup.id != 0 || popup.items.empty()) {
      if (popup.id) bar->addAction(GetAction(popup.id));
      continue;
    }
    QMenu* m = bar->addMenu(QString::fromStdString(popup.text));
    BuildMenu(m, popup.items);
    bool list = popup.windowList;
    // The window list goes in first. Its entries carry no command id, so the update that follows
    // leaves them alone. The flag is copied because the menu description may be gone when the
    // popup opens.
    QObject::connect(m, &QMenu::aboutToShow, m, [this, m, list] {
      if (list) AppendWindowList(m);
      UpdateMenuActions(m);
    });
  }
}

void CUiMainFrame::BuildMenu(QMenu* menu, const std::vector<UiMenuItem>& items) {
  for (const UiMenuItem& item : items) {
    if (item.id != 0) {
      // The action is shared by all places that show this id, so the text set last applies to all
      // of them.
      QAction* a = GetAction(item.id);
      std::string text = item.text;
      size_t tab = text.find('\t');
      // "&Save\tCtrl+S" becomes "&Save"; Qt adds the key itself from the action's shortcut, and
      // keeping the tail would show it twice.
      if (tab != std::string::npos) text.resize(tab);
      a->setText(QString::fromStdString(text));
      menu->addAction(a);
    } else if (!item.items.empty()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(item.text));
      BuildMenu(sub, item.items);
      QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub] { UpdateMenuActions(sub); });
    } else {
      menu->addSeparator();
    }
  }
}

// Runs at each opening of the popup. The property marks what an earlier run added, separator
// included, so that it is removed first and the list does not grow. Hidden windows take no number;
// the second shown one, titled Report, is listed as "&2 Report".
void CUiMainFrame::AppendWindowList(QMenu* menu) {
  for (QAction* a : menu->actions())
    if (a->property("vexoWindowList").toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
  int n = 0;
  for (QMdiSubWindow* w : m_pMdi->subWindowList()) {
    if (!w->isVisible()) continue;
    if (n == 0) menu->addSeparator()->setProperty("vexoWindowList", true);
    ++n;
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
    a->setProperty("vexoWindowList", true);
    a->setCheckable(true);
    a->setChecked(w == m_pMdi->currentSubWindow());
    QObject::connect(a, &QAction::triggered, m_pMdi, [this, w] { m_pMdi->setActiveSubWindow(w); });
  }
}

QAction* CUiMainFrame::GetAction(unsigned id) {
  auto it = m_actions.find(id);
  if (it != m_actions.end()) return it->second;
  auto* a = new QAction(this);
  a->setData(id);
  auto prompt = m_prompts.find(id);
  if (prompt != m_prompts.end()) a->setStatusTip(QString::fromStdString(prompt->second));
  // Adding the action to the frame lets its shortcut work even when no menu contains it.
  addAction(a);
  QObject::connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  m_actions.emplace(id, a);
  return a;
}

void CUiMainFrame::SetAccelerators(const std::vector<UiAccel>& table) {
  m_accels = table;
  ApplyAccelerators();
}

// The child's table is put before the frame's, and the first entry for a key keeps it. If the
// child gives Ctrl+F to 100 and the frame gives it to 200, only 100 gets it, while 200 keeps its
// other keys. Two actions sharing a key would make it ambiguous, and Qt would trigger neither.
void CUiMainFrame::ApplyAccelerators() {
  std::vector<UiAccel> table;
  if (CUiChildFrame* child = GetActiveChild())
    if (const std::vector<UiAccel>* own = child->GetAccelerators())
      table.insert(table.end(), own->begin(), own->end());
  table.insert(table.end(), m_accels.begin(), m_accels.end());
  std::map<QKeySequence, unsigned> taken;
  std::map<unsigned, QList<QKeySequence>> keys;
  for (const UiAccel& a : table) {
    if (taken.count(a.key)) continue;
    taken.emplace(a.key, a.id);
    keys[a.id].push_back(a.key);
  }
  // Takes the keys from actions the new table does not name, such as those of the child active
  // before.
  for (auto& [id, action] : m_actions)
    if (!keys.count(id) && !action->shortcuts().isEmpty()) action->setShortcuts({});
  for (auto& [id, list] : keys) GetAction(id)->setShortcuts(list);
}

void CUiMainFrame::SetCommandPrompt(unsigned id, const std::string& prompt) {
  m_prompts[id] = prompt;
  auto it = m_actions.find(id);
  if (it != m_actions.end()) it->second->setStatusTip(QString::fromStdString(prompt));
}

// Built anew for each command or update, so it follows the focus. The pointers are plain and meant
// for immediate use only.
std::vector<CUiCmdTarget*> CUiMainFrame::GetCommandChain() {
  std::vector<CUiCmdTarget*> chain;
  if (CUiChildFrame* child = GetActiveChild()) {
    if (CUiView* view = child->GetActiveView()) {
      chain.push_back(view);
      if (CUiCmdTarget* next = view->GetRouteTarget()) chain.push_back(next);
    }
    chain.push_back(child);
  }
  chain.push_back(this);
  if (CUiApp* app = CUiApp::Get()) chain.push_back(app);
  return chain;
}

// A null update runs the command, any other only asks for its state. The first target that returns
// true ends the walk, and later targets are not touched, which matters if the command closed their
// window.
bool CUiMainFrame::RouteCommand(unsigned id, CUiCmdUI* update) {
  for (CUiCmdTarget* target : GetCommandChain())
    if (target->OnCmdMsg(id, update)) return true;
  return false;
}

namespace {
// A static inside the function is constructed on first use, so the hook can be set even during
// static initialisation.
std::function<void()>& CommandDoneHook() {
  static std::function<void()> hook;
  return hook;
}
int g_commandDepth = 0;
}  // namespace

void CUiMainFrame::SetCommandDoneHook(std::function<void()> hook) { CommandDoneHook() = std::move(hook); }

bool CUiMainFrame::ExecuteCommand(unsigned id) {
  CUiCmdUI ui(id);
  // A command is refused only if some target answered and disabled it. If no target answers the
  // update, it is still offered below.
  if (RouteCommand(id, &ui) && !ui.IsEnabled()) return false;
  // Counts down in its destructor, so the depth is right again even if a command throws.
  struct Depth {
    Depth() { ++g_commandDepth; }
    ~Depth() { --g_commandDepth; }
  };
  bool ran;
  {
    Depth depth;
    ran = RouteCommand(id, nullptr);
  }
  // The inner block has ended, so the outermost command sees 0 here. If command A runs B, B ends
  // at depth 1 without the hook and A then calls it once. It is also called when no target took
  // the command.
  if (g_commandDepth == 0 && CommandDoneHook()) CommandDoneHook()();
  return ran;
}

void CUiMainFrame::UpdateMenuActions(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    bool ok = false;
    unsigned id = a->data().toUInt(&ok);
    // Separators, submenus and window list entries have no id; without this skip they would go
    // unanswered and be disabled.
    if (!ok || id == 0) continue;
    CUiCmdUI ui(id);
    bool answered = RouteCommand(id, &ui);
    a->setEnabled(answered && ui.IsEnabled());
    // A negative check means the targets set none; the action then keeps the check state it had.
    if (ui.GetCheck() >= 0) {
      a->setCheckable(true);
      a->setChecked(ui.GetCheck() != 0);
    }
    if (ui.HasText()) a->setText(QString::fromStdString(ui.GetText()));
  }
}

void CUiMainFrame::UpdateCommandUI() {
  for (auto& [id, a] : m_actions) {
    CUiCmdUI ui(id);
    bool answered = RouteCommand(id, &ui);
    a->setEnabled(answered && ui.IsEnabled());
    if (ui.GetCheck() >= 0) {
      a->setCheckable(true);
      a->setChecked(ui.GetCheck() != 0);
    }
    if (ui.HasText()) a->setText(QString::fromStdString(ui.GetText()));
  }
  // Starts at 1 because pane 0 holds the message text and answers to no command. A pane whose
  // command is enabled but gives no text keeps its old one.
  for (size_t i = 1; i < m_panes.size(); ++i) {
    CUiCmdUI ui(m_indicators[i]);
    bool answered = RouteCommand(m_indicators[i], &ui);
    if (!answered || !ui.IsEnabled()) {
      m_panes[i]->clear();
    } else if (ui.HasText()) {
      m_panes[i]->setText(QString::fromStdString(ui.GetText()));
    }
  }
  // Works on a copy, since a bar may add or remove bars while it updates, which would upset a loop
  // over m_bars.
  std::vector<CUiControlBar*> bars = m_bars;
  for (CUiControlBar* bar : bars) bar->OnUpdateCmdUI(this);
}

void CUiMainFrame::CreateStatusBar(const std::vector<unsigned>& indicators) {
  QStatusBar* sb = statusBar();
  sb->setObjectName(QStringLiteral("statusBar"));
  for (QLabel* l : m_panes) delete l;
  m_panes.clear();
  m_indicators = indicators;
  for (size_t i = 0; i < indicators.size(); ++i) {
    auto* label = new QLabel(sb);
    label->setObjectName(QStringLiteral("pane%1").arg(i));
    if (i == 0) {
      // The message pane takes the spare width. Qt hides it while a temporary message such as a
      // status tip shows; the permanent panes stay visible.
      sb->addWidget(label, 1);
    } else {
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setAlignment(Qt::AlignCenter);
      label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
      sb->addPermanentWidget(label);
    }
    m_panes.push_back(label);
  }
}

// Sets only the least width, so longer text can still widen the pane. An index out of range is
// ignored.
void CUiMainFrame::SetPaneWidth(int index, int pixels) {
  if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return;
  m_panes[static_cast<size_t>(index)]->setMinimumWidth(pixels);
}

QString CUiMainFrame::GetPaneText(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return {};
  return m_panes[static_cast<size_t>(index)]->text();
}

void CUiMainFrame::SetMessageText(const QString& text) {
  if (m_panes.empty()) return;
  m_panes[0]->setText(text);
  // Long work that sets a status text does not return to the event loop
  // before the text must be seen.
  if (isVisible()) m_panes[0]->repaint();
}

QString CUiMainFrame::GetMessageText() const { return m_panes.empty() ? QString() : m_panes[0]->text(); }

void CUiMainFrame::AddControlBar(CUiControlBar* bar) {
  if (std::find(m_bars.begin(), m_bars.end(), bar) == m_bars.end()) m_bars.push_back(bar);
}

// The list does not own its bars, so a bar has to be removed before it is deleted, or the next
// UpdateCommandUI would call through a dead pointer.
void CUiMainFrame::RemoveControlBar(CUiControlBar* bar) {
  m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
}

QWidget* CUiMainFrame::FindBar(unsigned id) const {
  for (auto& [w, barId] : m_barIds)
    if (barId == id) return w;
  return nullptr;
}

void CUiMainFrame::SetBarId(QWidget* bar, unsigned id) {
  m_barIds[bar] = id;
  QObject::connect(bar, &QObject::destroyed, this, [this, bar] { m_barIds.erase(bar); });
}

UiPlacement CUiMainFrame::GetPlacement() const {
  // For a maximised or minimised window the restored rectangle is reported, so saving it does not
  // lose the normal size.
  QRect r = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  UiPlacement p;
  p.left = r.x();
  p.top = r.y();
  p.right = r.x() + r.width();
  p.bottom = r.y() + r.height();
  p.maximized = isMaximized();
  p.minimized = isMinimized();
  return p;
}

// The placement's maximised and minimised flags are not read; the show command alone decides. The
// rectangle is set first so that a window shown maximised has it to return to.
void CUiMainFrame::SetPlacement(const UiPlacement& placement, int showCommand) {
  UiPlacement p = UiClampToScreens(placement);
  setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
  ShowWithCommand(showCommand);
}

void CUiMainFrame::ShowWithCommand(int command) {
  switch (command) {
    case SW_HIDE:
      hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      showMaximized();
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      // Set for this one show only, so that later ones activate the window again.
      setAttribute(Qt::WA_ShowWithoutActivating, true);
      show();
      setAttribute(Qt::WA_ShowWithoutActivating, false);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      showNormal();
      break;
    // SW_SHOW and unknown numbers end here; show() leaves a maximised or minimised state as it is.
    default:
      show();
      break;
  }
}

// Child frames are not asked from here; OnCloseRequest alone decides.
void CUiMainFrame::closeEvent(QCloseEvent* event) {
  if (OnCloseRequest()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace vexo::ui
