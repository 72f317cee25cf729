/*
 * Builds floating tool palettes whose buttons stand for command ids, with help tips. A press marks
 * a button, a release on the same button routes its command through the owning main frame, and
 * leaving it with the mouse button held drags out a copy of the bound object. CQvToolTipBar runs
 * the tip's timer and label and finds buttons through CommandAt and CommandRect, which the palette
 * answers from its layout. The ids and image numbers are parallel lists, filled together in
 * SetButtons.
 */
#include "qvpalette.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "modules.h"
#include "qvclip.h"
#include "qvdragsrc.h"
#include "qvgallery.h"
#include "qvinit.h"
#include "qvstrmap.h"
#include "uiapp.h"

namespace {

QvPaletteImagePainter g_painter = nullptr;
bool (*g_suppress)() = nullptr;
// Set while a palette's click is being routed, null otherwise; GetCommandSource hands it to the
// command's handler.
CQvToolPalette* g_source = nullptr;

vexo::ui::CUiMainFrame* MainFrame() {
  vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get();
  return app ? app->GetMainFrame() : nullptr;
}

// The first line of a command's string: its status-line prompt. A
// registered tip comes first: its id may be a message number as well.
std::string Prompt(uint16_t id) {
  if (const char* tip = LookupCommandTip(id); tip && *tip) return tip;
  std::string text;
  if (!CDynLinkLibrary::LoadString(id, text)) return {};
  size_t nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  return text;
}

void DefaultImage(QPainter& p, const QRect& r, uint16_t, int image, uint16_t) {
  p.drawText(r, Qt::AlignCenter, QString::number(image + 1));
}

}  // namespace

void QvSetPaletteImagePainter(QvPaletteImagePainter painter) { g_painter = painter; }
void QvSetToolTipSuppressor(bool (*suppress)()) { g_suppress = suppress; }

// ---------------------------------------------------------------- CQvToolTipBar

// Any key but Shift hides the tip, as a key pressed anywhere in the program.
class CQvToolTipBar::KeyWatch : public QObject {
 public:
  explicit KeyWatch(CQvToolTipBar* bar) : m_bar(bar) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() != Qt::Key_Shift)
      m_bar->HideTip();
    return false;
  }

 private:
  CQvToolTipBar* m_bar;
};

CQvToolTipBar::CQvToolTipBar(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  m_tipTimer.setSingleShot(true);
  QObject::connect(&m_tipTimer, &QTimer::timeout, [this] { OnTipTimer(); });
  m_pTip = new QLabel(nullptr, Qt::ToolTip);
  m_pTip->setObjectName(QStringLiteral("vexoToolTip"));
  m_pTip->setAutoFillBackground(true);
  QPalette pal = m_pTip->palette();
  pal.setColor(QPalette::Window, QColor(255, 255, 128));
  pal.setColor(QPalette::WindowText, Qt::black);
  m_pTip->setPalette(pal);
  m_pTip->setMargin(3);
  m_pTip->setFrameStyle(QFrame::Box | QFrame::Plain);
  QFont f = m_pTip->font();
  f.setPointSize(8);
  m_pTip->setFont(f);
  m_pKeyWatch = new KeyWatch(this);
  qApp->installEventFilter(m_pKeyWatch);
  // Without tracking, Qt reports moves only while a mouse button is held, and no tip would start.
  setMouseTracking(true);
}

CQvToolTipBar::~CQvToolTipBar() {
  // The filter goes before the label, because a key press seen by it calls HideTip, which uses the
  // label.
  qApp->removeEventFilter(m_pKeyWatch);
  delete m_pKeyWatch;
  delete m_pTip;
}

// Tries in turn the registered tip, the text of the frame's action, the id's string and a fixed
// sentence, so the answer is never empty.
std::string CQvToolTipBar::TipText(uint16_t command) {
  if (const char* tip = LookupCommandTip(command); tip && *tip) return tip;
  if (vexo::ui::CUiMainFrame* frame = MainFrame())
    if (frame->HasAction(command)) {
      std::string text = frame->GetAction(command)->text().toStdString();
      if (!text.empty()) {
        // npos is the largest value, so min gives whichever mark comes first, and npos when
        // neither is there. "&Open..." is cut at 5 and becomes "Open" once the ampersand is
        // removed.
        size_t cut = std::min(text.find("..."), text.find('\t'));
        if (cut != std::string::npos) text.resize(cut);
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        if (!text.empty()) return text;
      }
    }
  std::string text;
  if (CDynLinkLibrary::LoadString(command, text) && !text.empty()) return text;
  return "No help tip.";
}

// Puts the tip 5 below b, or one button height above t when it would pass the screen's lower edge.
// With t = 700, b = 744, a tip 20 high and a screen of 768, 744 + 25 is 769, so the top becomes
// 656. A tip too wide to start at x ends there instead.
QPoint CQvToolTipBar::TipPosition(int x, int t, int b, QSize tip, QSize screen) {
  int left = x + tip.width() <= screen.width() ? x : x - tip.width();
  int top = b + tip.height() + 5 <= screen.height() ? b + 5 : 2 * t - b;
  return QPoint(left, top);
}

// Asked when the timer fires and again by OnUpdateCmdUI while a tip is up, since these states can
// change after the mouse has stopped. The active window has to be the main frame or the bar's own
// window.
bool CQvToolTipBar::CanShowTip() const {
  if (!QvAreToolTipsEnabled()) return false;
  if (g_suppress && g_suppress()) return false;
  if (m_bButtonDown || QApplication::activeModalWidget()) return false;
  vexo::ui::CUiMainFrame* frame = MainFrame();
  if (!frame || !frame->isEnabled() || frame->isMinimized()) return false;
  QWidget* active = QApplication::activeWindow();
  return active == frame || active == window();
}

void CQvToolTipBar::OnTipMouseMove(QPoint clientPos) {
  if (!QvAreToolTipsEnabled() || (g_suppress && g_suppress())) return;
  int16_t delay = QvGetToolTipDelay();
  // The limits are written back to the setting: 0 becomes 1 and 20000 becomes 10000 for later
  // readers too.
  if (delay > 10000) delay = 10000;
  if (delay <= 1) delay = 1;
  QvSetToolTipDelay(delay);
  uint16_t id = CommandAt(clientPos);
  if (id == 0) {
    HideTip();
    m_nCommand = 0;
    return;
  }
  // HideTip also stops the timer, so it has to come before the start below.
  if (id != m_nCommand) HideTip();
  m_lastPoint = clientPos;
  m_nCommand = id;
  m_nScreenX = mapToGlobal(clientPos).x();
  // Each move restarts the timer, so the tip comes only once the mouse has rested for the whole
  // delay.
  m_tipTimer.start(delay);
}

void CQvToolTipBar::OnTipTimer() {
  if (!CanShowTip() || m_nCommand == 0) return;
  // The mouse may have left without another move event reaching this widget; then no tip is shown.
  if (mapFromGlobal(QCursor::pos()) != m_lastPoint) return;
  ShowTip(m_nCommand, m_nScreenX);
}

void CQvToolTipBar::ShowTip(uint16_t command, int screenX) {
  // A tip that is up stays where it is while the mouse moves on its button.
  if (command == m_nShownId && m_pTip->isVisible()) return;
  m_nShownId = command;
  m_pTip->setText(QString::fromStdString(TipText(command)));
  m_pTip->adjustSize();
  QRect r = CommandRect(command);
  int t, b;
  if (!r.isEmpty()) {
    t = mapToGlobal(r.topLeft()).y();
    // QRect's bottom is the last row inside, so 1 gives the edge below it and 2 more a gap: a
    // button at y = 100 with a height of 25 gives 127.
    b = mapToGlobal(r.bottomLeft()).y() + 1 + 2;
  } else {
    t = mapToGlobal(QPoint(0, 0)).y();
    b = t + height();
  }
  QScreen* screen = QGuiApplication::screenAt(QPoint(screenX, t));
  if (!screen) screen = QGuiApplication::primaryScreen();
  QSize size = screen ? screen->geometry().size() : QSize(1 << 20, 1 << 20);
  m_pTip->move(TipPosition(screenX, t, b, m_pTip->size(), size));
  m_pTip->show();
  m_pTip->raise();
}

void CQvToolTipBar::HideTip() {
  m_tipTimer.stop();
  if (m_pTip->isVisible()) {
    m_pTip->hide();
    m_nShownId = 0;
  }
}

bool CQvToolTipBar::IsTipShown() const { return m_pTip->isVisible(); }

void CQvToolTipBar::OnTipButtonDown() {
  // Blocks tips until OnTipButtonUp, so each path that ends a press has to call that.
  m_bButtonDown = true;
  HideTip();
}

void CQvToolTipBar::OnTipButtonUp() {
  m_bButtonDown = false;
  HideTip();
}

// ---------------------------------------------------------------- CQvToolPalette

CQvToolPalette::CQvToolPalette(QWidget* owner, uint16_t paletteId, const uint16_t* ids, int count,
                               int columns, int left, int top)
    : CQvToolTipBar(owner), m_pOwner(owner), m_nPaletteId(paletteId) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // The caption height follows the font, and m_nTop has to be set before SetButtons, whose Resize
  // uses it. A font height of 16 gives a caption of 20 and a first button row at 22.
  m_nCaption = fontMetrics().height() + 4;
  m_nTop = m_nCaption + 2;
  std::string title;
  if (CDynLinkLibrary::LoadString(paletteId, title)) m_strTitle = title;
  setWindowTitle(QString::fromStdString(m_strTitle));
  move(left, top);
  if (LoadButtonBitmap(paletteId)) SetButtons(ids, count, columns);
  if (vexo::ui::CUiMainFrame* f = Owner()) f->AddControlBar(this);
}

void CQvToolPalette::SetTitle(const std::string& title) {
  m_strTitle = title;
  setWindowTitle(QString::fromStdString(title));
  update();
}

// Without a registry each button in range counts as enabled; with one, it needs at least one
// binding. Painting and releasing both ask this, so a faded button does not run its command.
bool CQvToolPalette::IsButtonEnabled(int index) const {
  if (index < 0 || index >= static_cast<int>(m_ids.size())) return false;
  CMapWordToPtr* registry = QvGetPaletteBindingRegistry();
  if (!registry) return true;
  CQvObList* list = nullptr;
  return FindCommandBindings(m_ids[static_cast<size_t>(index)], &list, registry) && list && !list->IsEmpty();
}

CQvToolPalette::~CQvToolPalette() {
  if (vexo::ui::CUiMainFrame* f = Owner()) f->RemoveControlBar(this);
  // Keeps GetCommandSource from handing out a destroyed palette when the palette goes away during
  // its own command.
  if (g_source == this) g_source = nullptr;
}

vexo::ui::CUiMainFrame* CQvToolPalette::Owner() const {
  return dynamic_cast<vexo::ui::CUiMainFrame*>(m_pOwner);
}

bool CQvToolPalette::LoadButtonBitmap(uint16_t) {
  // The images are drawn for each button; big icons double them.
  if (QvUseBigIcons()) {
    m_button = QSize(48, 44);
    m_image = QSize(32, 30);
  }
  m_bHasImages = true;
  return true;
}

// Images are numbered down the columns while buttons run along the rows. With 6 buttons in 2
// columns r is 3 and k is 2, so buttons 0 to 5 take images 0, 3, 1, 4, 2, 5.
int CQvToolPalette::ImageIndexOf(int j) const {
  int n = static_cast<int>(m_ids.size());
  int c = std::max(1, m_nColumns);
  int r = n / c;
  // Fewer buttons than columns: one row, images in order.
  if (r == 0) return j;
  int k = n / r;
  return r * (j % k) + j / k;
}

void CQvToolPalette::SetButtons(const uint16_t* ids, int count, int columns) {
  // At least one column, since layout and hit testing divide by it. It is set before the loop
  // because ImageIndexOf reads it.
  m_nColumns = std::max(1, columns);
  m_ids.assign(ids, ids + std::max(0, count));
  m_images.clear();
  for (int j = 0; j < static_cast<int>(m_ids.size()); ++j) m_images.push_back(ImageIndexOf(j));
  Resize();
}

void CQvToolPalette::SetLayout(QSize button, QSize image, int columns) {
  m_nColumns = std::max(1, columns);
  m_button = button;
  m_image = image;
  Resize();
}

void CQvToolPalette::Resize() {
  int n = static_cast<int>(m_ids.size());
  int c = m_nColumns;
  // Rounds up, so 7 buttons in 3 columns take 3 rows. Neighbouring buttons share a one-pixel edge,
  // hence one less per button and one more at the end: three buttons 24 wide take 3 * 23 + 1 = 70.
  int rows = (n + c - 1) / c;
  int w = (m_button.width() - 1) * c + m_nLeft + m_nRight + 1;
  int h = rows * (m_button.height() - 1) + m_nTop + m_nBottom + 1;
  setFixedSize(w, h);
  update();
}

void CQvToolPalette::GetPosition(int& left, int& top) const {
  QPoint p = pos();
  left = p.x();
  top = p.y();
}

void CQvToolPalette::ToggleShow() {
  if (isVisible()) {
    hide();
    m_bShown = false;
    return;
  }
  show();
  if (m_pOwner) m_pOwner->activateWindow();
  QvSetIdleUpdatePending(1);
  m_bShown = true;
}

QRect CQvToolPalette::ButtonRect(int i) const {
  int c = m_nColumns;
  int row = i / c, col = i % c;
  return QRect(m_nLeft + col * (m_button.width() - 1), m_nTop + row * (m_button.height() - 1),
               m_button.width(), m_button.height());
}

// Divides by the same step ButtonRect uses, one less than the button's size, so a shared edge
// belongs to the right or lower button. Empty places in the last row give -1.
int CQvToolPalette::HitTest(QPoint p) const {
  int n = static_cast<int>(m_ids.size());
  int c = m_nColumns;
  int rows = (n + c - 1) / c;
  int w = m_button.width(), h = m_button.height();
  if (p.x() < m_nLeft || p.x() >= m_nLeft + c * w) return -1;
  if (p.y() < m_nTop || p.y() >= m_nTop + rows * h) return -1;
  int i = (p.x() - m_nLeft) / (w - 1) + c * ((p.y() - m_nTop) / (h - 1));
  return i < n ? i : -1;
}

uint16_t CQvToolPalette::CommandAt(QPoint p) const {
  int i = HitTest(p);
  return i < 0 ? 0 : m_ids[static_cast<size_t>(i)];
}

QRect CQvToolPalette::CommandRect(uint16_t command) const {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == command) return ButtonRect(static_cast<int>(i));
  return {};
}

QRect CQvToolPalette::CloseBox() const { return QRect(1, 1, m_nCaption - 2, m_nCaption - 2); }

void CQvToolPalette::OnUpdateCmdUI(vexo::ui::CUiMainFrame* frame) {
  if (!isVisible() || m_ids.empty()) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == this || isAncestorOf(focus))) return;
  vexo::ui::CUiCmdUI ui(m_ids.front());
  bool answered = frame->RouteCommand(m_ids.front(), &ui);
  // The check value is read as the id of the checked command, not as on or off: only the first
  // button's command is asked, and paintEvent compares the answer with each button's id. No answer
  // gives 0.
  uint16_t checked = answered && ui.GetCheck() > 0 ? static_cast<uint16_t>(ui.GetCheck()) : 0;
  if (checked != m_nChecked) {
    m_nChecked = checked;
    update();
  }
  if (IsTipShown()) {
    QPoint cursor = QCursor::pos();
    if (!frameGeometry().contains(cursor) || !CanShowTip()) HideTip();
  }
}

void CQvToolPalette::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPalette pal = palette();
  QRect client = rect();
  p.fillRect(client, pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::WindowText));
  p.drawRect(client.adjusted(0, 0, -1, -1));
  QRect caption(0, 0, width(), m_nCaption);
  p.drawRect(caption.adjusted(0, 0, -1, -1));
  p.fillRect(QRect(m_nCaption, 1, width() - m_nCaption - 1, m_nCaption - 2),
             pal.color(QPalette::Highlight));
  QRect box = CloseBox();
  p.fillRect(box, QColor(0xC0, 0xC0, 0xC0));
  p.setPen(m_bCloseInverted ? QColor(0x80, 0x80, 0x80) : Qt::white);
  p.drawLine(box.topLeft(), box.topRight());
  p.drawLine(box.topLeft(), box.bottomLeft());
  p.setPen(m_bCloseInverted ? Qt::white : QColor(0x80, 0x80, 0x80));
  p.drawLine(box.bottomLeft(), box.bottomRight());
  p.drawLine(box.topRight(), box.bottomRight());
  int H = m_nCaption;
  p.fillRect(QRect(H / 4 + H / 8, H / 2, (H - H / 8 - H / 4 + 1) - (H / 4 + H / 8), 3),
             QColor(0x80, 0x80, 0x80));
  p.setPen(pal.color(QPalette::HighlightedText));
  p.drawText(QRect(H, 0, width() - H, H), Qt::AlignCenter, QString::fromStdString(m_strTitle));
  QvPaletteImagePainter painter = g_painter ? g_painter : DefaultImage;
  for (size_t i = 0; i < m_ids.size(); ++i) {
    QRect b = ButtonRect(static_cast<int>(i));
    bool down = static_cast<int>(i) == m_nPressed || m_ids[i] == m_nChecked;
    p.fillRect(b.adjusted(1, 1, -1, -1), down ? pal.color(QPalette::Mid) : pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::WindowText));
    p.drawRect(b.adjusted(0, 0, -1, -1));
    p.setPen(down ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
    p.drawLine(b.left() + 1, b.top() + 1, b.right() - 1, b.top() + 1);
    p.drawLine(b.left() + 1, b.top() + 1, b.left() + 1, b.bottom() - 1);
    // The picture fills the button inside its edges.
    QRect image = b.adjusted(3, 3, -3, -3);
    image.translate(down ? QPoint(1, 1) : QPoint(0, 0));
    const bool enabled = IsButtonEnabled(static_cast<int>(i));
    // Brings back opacity and pen afterwards, so a faded button or the painter's own changes do
    // not carry over to the next one.
    p.save();
    if (!enabled) p.setOpacity(0.3);
    p.setPen(pal.color(QPalette::ButtonText));
    const QImage picture = QvGalleryPicture(m_ids[i], image.size());
    if (!picture.isNull()) p.drawImage(image.topLeft(), picture);
    else painter(p, image, m_nPaletteId, m_images[i], m_ids[i]);
    p.restore();
  }
}

void CQvToolPalette::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  QPoint pos = e->position().toPoint();
  // A press makes the owner active: the palette never keeps the focus.
  if (m_pOwner) m_pOwner->activateWindow();
  if (pos.y() < m_nCaption) {
    if (CloseBox().contains(pos)) {
      m_bClosePressed = true;
      m_bCloseInverted = true;
    } else {
      m_bMoving = true;
      // Keeps the press point inside the window: pressed at (30, 5), with the mouse now at (430,
      // 205) on the screen, the window goes to (400, 200).
      m_grab = pos;
    }
    update();
    return;
  }
  OnTipButtonDown();
  m_nPressed = HitTest(pos);
  update();
}

void CQvToolPalette::mouseMoveEvent(QMouseEvent* e) {
  QPoint pos = e->position().toPoint();
  if (m_bClosePressed) {
    bool inside = CloseBox().contains(pos);
    if (inside != m_bCloseInverted) {
      m_bCloseInverted = inside;
      update();
    }
    return;
  }
  if (m_bMoving) {
    move(e->globalPosition().toPoint() - m_grab);
    return;
  }
  if (!(e->buttons() & Qt::LeftButton) || m_nPressed < 0) {
    uint16_t id = CommandAt(pos);
    if (vexo::ui::CUiMainFrame* f = Owner()) {
      std::string prompt = id ? Prompt(id) : std::string();
      f->SetMessageText(prompt.empty() ? f->GetIdlePrompt() : QString::fromStdString(prompt));
    }
    OnTipMouseMove(pos);
    return;
  }
  if (HitTest(pos) == m_nPressed) return;
  // Off the pressed button: the tool is dragged out.
  uint16_t id = m_ids[static_cast<size_t>(m_nPressed)];
  // Forgotten before the drag, which runs inside the call below, so a release that comes
  // afterwards runs no command.
  m_nPressed = -1;
  update();
  HideTip();
  int dropped = DragPaletteTool(id);
  // Ends the press for the tips here, without counting on a release event after the drag.
  OnTipButtonUp();
  if (dropped)
    if (vexo::ui::CUiMainFrame* f = Owner()) f->SetMessageText(f->GetIdlePrompt());
}

void CQvToolPalette::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  QPoint pos = e->position().toPoint();
  if (m_bClosePressed) {
    m_bClosePressed = false;
    m_bCloseInverted = false;
    update();
    if (CloseBox().contains(pos)) ToggleShow();
    return;
  }
  if (m_bMoving) {
    m_bMoving = false;
    move(e->globalPosition().toPoint() - m_grab);
    return;
  }
  int pressed = m_nPressed;
  m_nPressed = -1;
  OnTipButtonUp();
  update();
  if (pressed < 0 || HitTest(pos) != pressed || !IsButtonEnabled(pressed)) return;
  uint16_t id = m_ids[static_cast<size_t>(pressed)];
  vexo::ui::CUiMainFrame* f = Owner();
  if (!f) return;
  vexo::ui::CUiCmdUI ui(id);
  // A handler that answers and disables the command stops the click; when nobody answers, the
  // command is still sent.
  if (f->RouteCommand(id, &ui) && !ui.IsEnabled()) return;
  unsigned command = id;
  // Shift travels in bit 15: 28200 becomes 60968. Ids have to stay below 0x8000 for the two to be
  // told apart.
  if (e->modifiers() & Qt::ShiftModifier) command |= 0x8000;
  CQvToolPalette* previous = g_source;
  // The earlier value is put back after the call, so a click routed from within another command
  // does not clear the outer one's source.
  g_source = this;
  f->RouteCommand(command, nullptr);
  g_source = previous;
  f->SetMessageText(f->GetIdlePrompt());
  QvSetIdleUpdatePending(1);
}

int CQvToolPalette::DragPaletteTool(uint16_t command) {
  CMapWordToPtr* registry = QvGetPaletteBindingRegistry();
  if (!registry) return 0;
  CQvObList* list = nullptr;
  if (!FindCommandBindings(command, &list, registry) || !list || list->IsEmpty()) return 0;
  auto* binding = dynamic_cast<CQvCommandBinding*>(list->GetHead());
  if (!binding) return 0;
  // Only the list's first binding is used. The drag carries the object its CreateCopy gives, and
  // the reference holds it until the drag has ended.
  CQvRef<CQvObject> object(binding->CreateCopy());
  if (!object) return 0;
  CQvDragSource source(object.get(), QV_DROPEFFECT_COPY);
  return source.DoDragDrop();
}

CQvToolPalette* CQvToolPalette::GetCommandSource() { return g_source; }
