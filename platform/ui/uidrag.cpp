/*
 * Drags in-process objects by putting a random token in the mime data instead of the object, and
 * keeping the pointer in a table under that token. UiNewDragData fills the table, UiDoDragDrop
 * runs the drag and removes the entries, and a drop handler calls UiResolveDragData in between to
 * get the pointer back. Where the platform has no drags of its own, an event filter and a nested
 * event loop play the window system's part. The table has no lock, so its users have to stay on
 * one thread.
 */
#include "uidrag.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "uiclip.h"

namespace vexo::ui {

namespace {
struct Entry {
  // Not owned: the object has to live until its token is removed.
  void* object;
  unsigned format;
};
std::map<QByteArray, Entry>& Tokens() {
  static std::map<QByteArray, Entry> tokens;
  return tokens;
}
int g_running = 0;

QByteArray NewToken() {
  static std::random_device device;
  QByteArray token(16, '\0');
  for (int i = 0; i < token.size(); i += 4) {
    uint32_t v = device();
    // Four draws of 32 bits fill the 16 bytes, low byte first.
    for (int k = 0; k < 4; ++k) token[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  return token;
}
}  // namespace

QMimeData* UiNewDragData(unsigned format, void* object) {
  auto* data = new QMimeData;
  QByteArray token = NewToken();
  while (Tokens().count(token)) token = NewToken();
  Tokens()[token] = Entry{object, format};
  QString type = UiMimeTypeOfFormat(format);
  if (!type.isEmpty()) data->setData(type, token);
  return data;
}

void* UiResolveDragData(const QMimeData* data, unsigned format) {
  if (!data) return nullptr;
  QString type = UiMimeTypeOfFormat(format);
  if (type.isEmpty() || !data->hasFormat(type)) return nullptr;
  auto it = Tokens().find(data->data(type));
  // The token must have been made for the format asked for. Data from another process, or from a
  // drag already over, is not in the table and gives null.
  if (it == Tokens().end() || it->second.format != format) return nullptr;
  return it->second.object;
}

void UiEndDrag(const QMimeData* data) {
  if (!data) return;
  // Erasing bytes that are no token does nothing, so the types need no sorting out first.
  for (const QString& type : data->formats()) Tokens().erase(data->data(type));
}

namespace {
// A drag among this program's own windows where the window system offers
// none (the offscreen platform): the mouse is followed with an event filter
// and the widget under it gets the drag events a window system's drag gives.
class InProcessDrag : public QObject {
 public:
  InProcessDrag(const QMimeData* data, Qt::DropActions allowed) : m_data(data), m_allowed(allowed) {}
  Qt::DropAction Run() {
    // A filter on the application sees the events of every object, so the drag goes on when the
    // mouse leaves the source widget.
    qApp->installEventFilter(this);
    m_loop.exec();
    qApp->removeEventFilter(this);
    return m_result;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    // Once dropped, what the drop starts (a message box) gets its input.
    if (m_finished) return false;
    switch (e->type()) {
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        MoveTo(m->globalPosition().toPoint(), m->buttons(), m->modifiers());
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Brings the target and its answer up to the release point first, as the last mouse move
        // may have been elsewhere.
        MoveTo(m->globalPosition().toPoint(), m->buttons(), m->modifiers());
        // Must come before Drop, whose handler can run a nested event loop while this filter is
        // still installed.
        m_finished = true;
        Drop(m->globalPosition().toPoint(), m->buttons(), m->modifiers());
        m_loop.quit();
        return true;
      }
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          m_finished = true;
          // The result is still IgnoreAction here, so Escape reports that nothing was dropped.
          Leave();
          m_loop.quit();
        }
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyRelease:
        // Swallowed so that no widget reacts to clicks or keys during the drag; painting and
        // timers pass through below.
        return true;
      default:
        return false;
    }
  }

 private:
  void Leave() {
    // The guarded pointer turns null if the target is destroyed, and no leave event is sent then.
    if (!m_target) return;
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(m_target, &leave);
    m_target = nullptr;
  }
  void MoveTo(QPoint global, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    // The deepest widget under the mouse may not take drops, so its parents are tried up to the
    // first that does.
    QWidget* w = QApplication::widgetAt(global);
    while (w && !w->acceptDrops()) w = w->parentWidget();
    if (w != m_target) {
      // The old target gets its leave event before the new one gets its enter event.
      Leave();
      m_target = w;
      m_accepted = false;
      m_action = Qt::IgnoreAction;
      if (w) {
        QDragEnterEvent enter(w->mapFromGlobal(global), m_allowed, m_data, buttons, mods);
        QCoreApplication::sendEvent(w, &enter);
        m_accepted = enter.isAccepted();
        m_action = m_accepted ? enter.dropAction() : Qt::IgnoreAction;
      }
    }
    // A widget that refused the enter event gets no move events until the mouse has left it and
    // come back.
    if (!m_target || !m_accepted) return;
    QDragMoveEvent move(m_target->mapFromGlobal(global), m_allowed, m_data, buttons, mods);
    QCoreApplication::sendEvent(m_target, &move);
    // The last move decides: refusing here turns a release at this spot into a leave.
    m_action = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
  }
  void Drop(QPoint global, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    if (!m_target || !m_accepted || m_action == Qt::IgnoreAction) {
      Leave();
      return;
    }
    QDropEvent drop(QPointF(m_target->mapFromGlobal(global)), m_allowed, m_data, buttons, mods);
    QCoreApplication::sendEvent(m_target, &drop);
    m_result = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    // A drop ends the visit by itself, so the target is cleared without a leave event.
    m_target = nullptr;
  }

  const QMimeData* m_data;
  Qt::DropActions m_allowed;
  QPointer<QWidget> m_target;
  bool m_accepted = false;
  Qt::DropAction m_action = Qt::IgnoreAction;
  Qt::DropAction m_result = Qt::IgnoreAction;
  bool m_finished = false;
  QEventLoop m_loop;
};

bool WindowSystemDrags() {
  const QString p = QGuiApplication::platformName();
  return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}
}  // namespace

Qt::DropAction UiDoDragDrop(QWidget* source, QMimeData* data, Qt::DropActions allowed) {
  // The drag owns the data and may delete it; the tokens are read first.
  std::vector<QByteArray> tokens;
  for (const QString& type : data->formats()) tokens.push_back(data->data(type));
  ++g_running;
  Qt::DropAction action;
  if (WindowSystemDrags()) {
    auto* drag = new QDrag(source);
    // The QDrag takes over the data, so the caller must not use it after this function on either
    // path.
    drag->setMimeData(data);
    action = drag->exec(allowed);
    drag->deleteLater();
  } else {
    // No QDrag is involved here, so the data is freed at the end of this block.
    std::unique_ptr<QMimeData> own(data);
    action = InProcessDrag(data, allowed).Run();
  }
  --g_running;
  // From here on the tokens resolve to null, so a drop handler has to fetch the object during the
  // drop.
  for (const QByteArray& t : tokens) Tokens().erase(t);
  return action;
}

// A count rather than a flag, so it stays true until the outermost drag has returned.
bool UiIsDragRunning() { return g_running > 0; }

}  // namespace vexo::ui
