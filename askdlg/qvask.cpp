#include "qvask.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "uicmd.h"
#include "uidialog.h"
#include "uimsgbox.h"

namespace {

constexpr int kPromptId = 300;
constexpr int kEditId = 200;
constexpr int kListId = 1005;
constexpr int kAddId = 400;
constexpr int kDeleteId = 401;
constexpr int kClearId = 402;
constexpr int kReplaceId = 403;

constexpr size_t kTextLimit = 254;     // title and prompt
constexpr size_t kEnteredLimit = 255;  // the text prompt's text
constexpr int kMaxLengthLimit = 256;   // with the NUL
constexpr size_t kSlot = 32;           // one list entry in the caller's array

// One dialog is served at a time: the last one opened owns this state.
struct AskState {
  int16_t button = -1;
  int16_t x = -1, y = -1, cx = -1, cy = -1;
  std::string title;
  std::string prompt;
  std::string entered;
  // A text prompt opened without GETUSERSTRING takes the whole 255.
  int maxLength = kMaxLengthLimit;
  int maxEntries = 0;
  // The caller's array for the one list prompt GETUSERSTRINGCOL runs; never
  // kept beyond it.
  char* entries = nullptr;
  int16_t entryCount = 0;
};
AskState g;

// The modeless dialogs this library opened: their code is the library's, so
// any still there when it is unloaded go first (the program's end would
// otherwise delete them through code that is gone).
std::vector<QPointer<QWidget>> g_opened;
struct CloseOpenedAtUnload {
  ~CloseOpenedAtUnload() {
    for (QPointer<QWidget>& w : g_opened) delete w.data();
    g_opened.clear();
  }
} g_closeOpenedAtUnload;

// A window CLOSEDIALOG removed waits to be deleted: scripts no longer find
// it nor get a handle to it.
constexpr char kClosedProperty[] = "qvaskClosed";
bool IsClosed(const QWidget* w) { return w->property(kClosedProperty).toBool(); }

// Windows as scripts see them: small numbers, 0 for none.
std::vector<QPointer<QWidget>>& Windows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

int16_t HandleOf(QWidget* w) {
  if (!w || IsClosed(w)) return 0;
  auto& list = Windows();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == w) return static_cast<int16_t>(i + 1);
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i]) {
      list[i] = w;
      return static_cast<int16_t>(i + 1);
    }
  if (list.size() >= 32767) return 0;
  list.emplace_back(w);
  return static_cast<int16_t>(list.size());
}

QWidget* WindowOf(int16_t handle) {
  auto& list = Windows();
  if (handle <= 0 || static_cast<size_t>(handle) > list.size()) return nullptr;
  return list[static_cast<size_t>(handle - 1)];
}

std::string Cut(const char* text, size_t limit) {
  if (!text) return {};
  return std::string(text, strnlen(text, limit));
}

QPoint CentredPosition(const QWidget* w) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect s = screen ? screen->geometry() : QRect(0, 0, 640, 480);
  QSize size = w ? w->frameGeometry().size() : QSize(0, 0);
  return {(s.width() - size.width()) / 2, (s.height() - size.height()) / 2};
}

// The dialogs' templates are laid out in dialog units: a quarter of the
// average character width across, an eighth of the character height down.
class CAskDialog : public vexo::ui::CUiDialog {
 public:
  CAskDialog(QWidget* owner, int width, int height, bool caption)
      : CUiDialog(owner), m_bCaption(caption) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowStaysOnTopHint;
    if (!caption) flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    QFontMetrics m(font());
    m_unitX = std::max(1, m.averageCharWidth());
    m_unitY = std::max(1, m.height());
    resize(X(width), Y(height));
    auto* prompt = new QLabel(this);
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetControl(kPromptId, prompt);
  }

 protected:
  int X(int units) const { return units * m_unitX / 4; }
  int Y(int units) const { return units * m_unitY / 8; }
  void Place(QWidget* w, int x, int y, int width, int height) const {
    w->setGeometry(X(x), Y(y), X(width), Y(height));
  }
  QPushButton* Button(int id, const char* text, bool isDefault, int x, int y, int w, int h) {
    QPushButton* b = AddButton(id, QString::fromUtf8(text), isDefault);
    Place(b, x, y, w, h);
    return b;
  }

  bool OnInitDialog() override {
    Control<QLabel>(kPromptId)->setText(QString::fromStdString(g.prompt));
    if (m_bCaption) setWindowTitle(QString::fromStdString(g.title));
    if (g.cx >= 0 && g.cy >= 0) resize(g.cx, g.cy);
    QPoint at(g.x, g.y);
    if (g.x < 0 || g.y < 0) at = CentredPosition(this);
    move(at);
    return CUiDialog::OnInitDialog();
  }
  void OnOK() override { EndDialog(1); }
  void OnCancel() override { EndDialog(0); }

 private:
  bool m_bCaption;
  int m_unitX;
  int m_unitY;
};

// Template 100: the text prompt.
class CStringDialog : public CAskDialog {
 public:
  explicit CStringDialog(QWidget* owner) : CAskDialog(owner, 163, 93, true) {
    auto* edit = new QLineEdit(this);
    SetControl(kEditId, edit);
    Place(edit, 10, 40, 145, 12);
    Place(Control<QLabel>(kPromptId), 10, 10, 145, 20);
    Button(vexo::ui::ID_OK, "&OK", true, 30, 75, 40, 14);
    Button(vexo::ui::ID_CANCEL, "&Cancel", false, 90, 75, 40, 14);
    // The limit counts the NUL: a maximum of 1 leaves room for nothing.
    edit->setMaxLength(std::clamp(g.maxLength - 1, 0, static_cast<int>(kEnteredLimit)));
    // Every command reads the text first; an edit is a command too.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString&) {
      ReadText();
      g.button = 1;
    });
  }

 protected:
  void OnOK() override {
    ReadText();
    g.button = 1;
    CAskDialog::OnOK();
  }
  void OnCancel() override {
    ReadText();
    g.button = 2;
    CAskDialog::OnCancel();
  }

 private:
  void ReadText() {
    std::string t = Control<QLineEdit>(kEditId)->text().toStdString();
    size_t room = static_cast<size_t>(std::clamp(g.maxLength - 1, 0, static_cast<int>(kEnteredLimit)));
    if (t.size() > room) t.resize(room);
    g.entered = t;
  }
};

// Template 101: a window that shows the prompt while a script runs.
class CMessageWindow : public CAskDialog {
 public:
  explicit CMessageWindow(QWidget* owner) : CAskDialog(owner, 166, 90, false) {
    Place(Control<QLabel>(kPromptId), 5, 5, 160, 80);
  }

 protected:
  // It takes no command: only CLOSEDIALOG removes it.
  void OnOK() override {}
  void OnCancel() override {}
};

// Template 102: the alert.
class CAlertDialog : public CAskDialog {
 public:
  explicit CAlertDialog(QWidget* owner) : CAskDialog(owner, 158, 95, true) {
    Button(vexo::ui::ID_OK, "&OK", true, 60, 75, 40, 14);
    Place(Control<QLabel>(kPromptId), 4, 4, 151, 66);
  }

 protected:
  void OnOK() override {
    g.button = 1;
    CAskDialog::OnOK();
  }
  // Escape is a command too; only OK ends the alert.
  void OnCancel() override { g.button = 1; }
};

// Template 103: the list prompt.
class CListDialog : public CAskDialog {
 public:
  explicit CListDialog(QWidget* owner) : CAskDialog(owner, 199, 139, true) {
    Place(Control<QLabel>(kPromptId), 10, 5, 180, 25);
    Button(kAddId, "&Add", true, 150, 35, 35, 15);
    Button(vexo::ui::ID_OK, "&OK", false, 40, 120, 40, 14);
    Button(vexo::ui::ID_CANCEL, "&Cancel", false, 115, 120, 40, 14);
    Button(kDeleteId, "&Delete", false, 150, 75, 35, 15);
    Button(kClearId, "C&lear", false, 150, 95, 35, 15);
    auto* edit = new QLineEdit(this);
    edit->setMaxLength(static_cast<int>(kSlot));
    SetControl(kEditId, edit);
    Place(edit, 15, 35, 125, 15);
    auto* list = new QListWidget(this);
    SetControl(kListId, list);
    Place(list, 15, 55, 125, 56);
    Button(kReplaceId, "&Replace", false, 150, 55, 35, 16);
    // Enter in the edit box adds, as the default button does.
    QObject::connect(edit, &QLineEdit::returnPressed, this, [this] { OnCommand(kAddId); });
    QObject::connect(list, &QListWidget::currentRowChanged, this, [this, edit](int row) {
      if (QListWidgetItem* item = row >= 0 ? List()->item(row) : nullptr) edit->setText(item->text());
    });
  }

 protected:
  void OnCommand(int id) override {
    QListWidget* list = List();
    auto* edit = Control<QLineEdit>(kEditId);
    QString text = edit->text().left(static_cast<int>(kSlot) - 1);
    switch (id) {
      case kAddId:
        if (Full()) return;
        list->addItem(text);
        edit->selectAll();
        edit->setFocus();
        return;
      case kReplaceId: {
        // Replacing keeps the count: only an added entry can overflow.
        int row = list->currentRow();
        if (row < 0) {
          if (Full()) return;
          list->addItem(text);
          return;
        }
        list->item(row)->setText(text);
        return;
      }
      case kDeleteId:
        if (list->currentRow() >= 0) delete list->takeItem(list->currentRow());
        return;
      case kClearId:
        list->clear();
        return;
      default:
        g.button = -1;
    }
  }
  void OnOK() override {
    g.button = 1;
    WriteEntries();
    CAskDialog::OnOK();
  }
  void OnCancel() override {
    // Cancel leaves the caller's array as it was.
    g.button = 2;
    g.entryCount = 0;
    CAskDialog::OnCancel();
  }

 private:
  QListWidget* List() const { return Control<QListWidget>(kListId); }
  bool Full() {
    if (List()->count() < g.maxEntries) return false;
    std::string text = "You cannot enter more than " + std::to_string(g.maxEntries) +
                       " entries in this column.";
    vexo::ui::UiMessageBox(this, text, "Input Warning", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    return true;
  }
  void WriteEntries() {
    g.entryCount = 0;
    if (!g.entries) return;
    QListWidget* list = List();
    int n = std::min(list->count(), g.maxEntries);
    for (int i = 0; i < n; ++i) {
      std::string e = list->item(i)->text().toStdString();
      char* slot = g.entries + static_cast<size_t>(i) * kSlot;
      std::memset(slot, 0, kSlot);
      std::memcpy(slot, e.data(), std::min(e.size(), kSlot - 1));
    }
    g.entryCount = static_cast<int16_t>(n);
  }
};

CAskDialog* MakeDialog(int16_t type, QWidget* owner) {
  switch (type) {
    case 1: return new CMessageWindow(owner);
    case 2: return new CAlertDialog(owner);
    case 3: return new CListDialog(owner);
    default: return new CStringDialog(owner);
  }
}

}  // namespace

extern "C" {

int16_t OPENDIALOG(int16_t owner, int16_t mode, int16_t type, int16_t x, int16_t y, int16_t cx,
                   int16_t cy, const char* title, const char* prompt) {
  g.button = -1;
  g.x = x;
  g.y = y;
  g.cx = cx;
  g.cy = cy;
  g.prompt = Cut(prompt, kTextLimit);
  g.title = Cut(title, kTextLimit);
  if (!QApplication::instance()) return mode == 1 ? 0 : -1;
  CAskDialog* dialog = MakeDialog(type, WindowOf(owner));
  if (mode == 1) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Create();
    g_opened.erase(std::remove(g_opened.begin(), g_opened.end(), nullptr), g_opened.end());
    g_opened.emplace_back(dialog);
    return HandleOf(dialog);
  }
  int result = dialog->DoModal();
  delete dialog;
  return static_cast<int16_t>(result);
}

int16_t CLOSEDIALOG(int16_t window) {
  QWidget* w = WindowOf(window);
  if (!w) return 0;
  w->hide();
  w->setProperty(kClosedProperty, true);
  w->deleteLater();
  Windows()[static_cast<size_t>(window - 1)] = nullptr;
  return 1;
}

int16_t GETDIALOGSTRING(char* buffer) {
  if (!buffer) return 0;
  size_t n = std::min(g.entered.size(), kEnteredLimit);
  std::memcpy(buffer, g.entered.data(), n);
  buffer[n] = '\0';
  return n > 0 ? 1 : 0;
}

int16_t GETDIALOGBUTTON() { return g.button; }

int16_t GETDIALOGENTRYCOUNT() { return g.entryCount; }

int16_t GETUSERSTRING(int16_t y, int16_t x, int16_t maximum, const char* title,
                      const char* prompt, char* buffer) {
  if (maximum <= 0) return -1;
  g.maxLength = std::min<int>(maximum, kMaxLengthLimit);
  g.entered.clear();
  OPENDIALOG(FINDCURRENTPARENTWND(), 0, 0, x, y, -1, -1, title, prompt);
  // The caller's buffer holds the maximum length, its NUL included.
  if (buffer) {
    size_t n = std::min(g.entered.size(), static_cast<size_t>(g.maxLength - 1));
    std::memcpy(buffer, g.entered.data(), n);
    buffer[n] = '\0';
  }
  return g.button;
}

int16_t GETUSERSTRINGCOL(int16_t y, int16_t x, int16_t maximum, const char* title,
                         const char* prompt, char* entries) {
  if (maximum <= 0) return -1;
  g.maxEntries = maximum;
  g.entries = entries;
  g.entryCount = 0;
  OPENDIALOG(FINDCURRENTPARENTWND(), 0, 3, x, y, -1, -1, title, prompt);
  g.entries = nullptr;
  return g.button;
}

int16_t SHOWALERT(int16_t y, int16_t x, const char* title, const char* text) {
  OPENDIALOG(FINDCURRENTPARENTWND(), 0, 2, x, y, -1, -1, title, text);
  return g.button;
}

int16_t FINDWINDOWBYTITLE(const char* title) {
  if (!title || !QApplication::instance()) return 0;
  QString wanted = QString::fromUtf8(title);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!IsClosed(w) && w->windowTitle() == wanted) return HandleOf(w);
  return 0;
}

int16_t FINDCURRENTPARENTWND() {
  QWidget* active = QApplication::activeWindow();
  if (!active) return 0;
  QWidget* parent = active->parentWidget();
  return HandleOf(parent ? parent->window() : active);
}

int16_t CENTERWNDINSCREEN(int16_t window, int16_t* x, int16_t* y) {
  if (!x || !y) return 0;
  QPoint at = CentredPosition(WindowOf(window));
  *x = static_cast<int16_t>(at.x());
  *y = static_cast<int16_t>(at.y());
  return 1;
}

}  // extern "C"
