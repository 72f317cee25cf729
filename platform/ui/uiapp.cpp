#include "uiapp.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <cstdio>
#include <vector>

#include "uiframe.h"

namespace vexo::ui {

namespace {
CUiApp* g_app = nullptr;

// The extension arrow of a menu or tool bar, read from the style's PNG files
// only when it is first drawn: every menu and tool bar makes its extension
// button at once, and it shows only when the bar runs out of room, so the
// first window need not decode six pictures. Read with the format named:
// asked without one, Qt's image reader loads every image format plugin to
// ask each whether it reads the file.
class CExtensionArrowEngine final : public QIconEngine {
 public:
  CExtensionArrowEngine(const char* stem, std::vector<int> sizes)
      : m_stem(stem), m_sizes(std::move(sizes)) {}

  static QString FileName(const char* stem, int size) {
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1%2.png")
        .arg(QLatin1String(stem))
        .arg(size);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new CExtensionArrowEngine(*this); }
  QString key() const override { return QStringLiteral("vexo-extension-arrow"); }

 private:
  const QIcon& Icon() {
    if (m_icon.isNull())
      for (int size : m_sizes) {
        QImageReader reader(FileName(m_stem, size), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull()) m_icon.addPixmap(QPixmap::fromImage(image));
      }
    return m_icon;
  }

  const char* m_stem;
  std::vector<int> m_sizes;
  QIcon m_icon;
};

// The platform's style, with the extension arrows above, and the bevel of
// the main window's tool bars drawn as the platform's own style draws it but
// with its edges filled as one-pixel rectangles. The platform's style draws
// them as lines, which its raster engine cuts into one span a pixel and, for
// a bar of any width, hands to a pool of threads it starts for the purpose:
// that took 1.5 ms of the first window's first paint.
class CUiStyle final : public QProxyStyle {
 public:
  explicit CUiStyle(const QString& key) : QProxyStyle(key), m_bFusion(key.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {}

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    if (which == SP_ToolBarHorizontalExtensionButton && !rtl)
      if (QIcon icon = Arrow("toolbar-ext-h-", {8, 16, 32}); !icon.isNull()) return icon;
    if (which == SP_ToolBarVerticalExtensionButton)
      if (QIcon icon = Arrow("toolbar-ext-v-", {5, 10, 20}); !icon.isNull()) return icon;
    return QProxyStyle::standardIcon(which, option, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    if (element == CE_ToolBar && bar && m_bFusion &&
        !(widget && !qobject_cast<const QMainWindow*>(widget->parentWidget()))) {
      DrawToolBarBevel(*bar, painter);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

 private:
  // Null when one of the style's images is not where it was: the platform's
  // own arrow is used then.
  static QIcon Arrow(const char* stem, std::vector<int> sizes) {
    for (int size : sizes)
      if (!QFile::exists(CExtensionArrowEngine::FileName(stem, size))) return QIcon();
    return QIcon(new CExtensionArrowEngine(stem, std::move(sizes)));
  }

  // A gradient from a lighter window colour, a light edge towards the bar's
  // outer side and a dark one towards the windows' area; where the bar is the
  // last or only one of its row, the edge next to the area is doubled.
  static void DrawToolBarBevel(const QStyleOptionToolBar& bar, QPainter* painter) {
    const QRect& r = bar.rect;
    const bool horizontal = bar.state & State_Horizontal;
    QLinearGradient gradient = horizontal ? QLinearGradient(r.topLeft(), r.bottomLeft())
                                          : QLinearGradient(r.left(), r.center().y(), r.right(),
                                                            r.center().y());
    gradient.setColorAt(0, bar.palette.window().color().lighter(104));
    gradient.setColorAt(1, bar.palette.window().color());
    painter->fillRect(r, gradient);

    const QColor light(255, 255, 255, 90), shadow(0, 0, 0, 60);
    auto row = [&](int y, const QColor& c) { painter->fillRect(QRect(r.left(), y, r.width(), 1), c); };
    auto column = [&](int x, const QColor& c) { painter->fillRect(QRect(x, r.top(), 1, r.height()), c); };
    using P = QStyleOptionToolBar::ToolBarPosition;
    const P line = bar.positionOfLine;
    switch (bar.toolBarArea) {
      case Qt::TopToolBarArea:
        if (line == P::End || line == P::OnlyOne) {
          row(r.bottom(), light);
          row(r.bottom() - 1, shadow);
        } else {
          row(r.bottom(), shadow);
        }
        row(r.top(), light);
        break;
      case Qt::BottomToolBarArea:
        if (line == P::End || line == P::Middle) row(r.bottom(), shadow);
        if (line == P::Beginning || line == P::OnlyOne) {
          row(r.bottom() - 1, shadow);
          row(r.bottom(), light);
        }
        if (line == P::End) {
          row(r.top(), shadow);
          row(r.top() + 1, light);
        } else {
          row(r.top(), light);
        }
        break;
      case Qt::LeftToolBarArea:
        if (line == P::Middle || line == P::End) column(r.left(), light);
        if (line == P::End) {
          column(r.right() - 1, shadow);
          column(r.right(), light);
        } else {
          column(r.right(), shadow);
        }
        break;
      case Qt::RightToolBarArea:
        if (line == P::Middle || line == P::End) column(r.right(), shadow);
        if (line == P::End || line == P::OnlyOne) {
          column(r.left(), shadow);
          column(r.left() + 1, light);
        } else {
          column(r.left(), light);
        }
        break;
      default:
        break;
    }
  }

  bool m_bFusion;
};
}  // namespace

CUiApp::CUiApp(int& argc, char** argv) : QApplication(argc, argv) {
  g_app = this;
  setStyle(new CUiStyle(style()->name()));
  m_idleTimer.setInterval(0);
  QObject::connect(&m_idleTimer, &QTimer::timeout, [this] { RunIdlePass(); });
}

CUiApp::~CUiApp() {
  if (m_blockConnection) QObject::disconnect(m_blockConnection);
  if (g_app == this) g_app = nullptr;
}

CUiApp* CUiApp::Get() { return g_app; }

bool CUiApp::OnIdle(int count) {
  if (count == 0 && m_pMainFrame) m_pMainFrame->UpdateCommandUI();
  return false;
}

void CUiApp::SetIdleTimerEnabled(bool on) {
  m_bIdleTimerEnabled = on;
  if (!on) m_idleTimer.stop();
}

void CUiApp::RequestIdle() {
  m_nIdleCount = 0;
  if (m_bIdleTimerEnabled && !m_idleTimer.isActive()) m_idleTimer.start();
}

void CUiApp::RunIdlePass() {
  bool more = OnIdle(m_nIdleCount++);
  if (!more) m_idleTimer.stop();
}

bool CUiApp::IsActivity(const QEvent* event) {
  switch (event->type()) {
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
      return false;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::NonClientAreaMouseMove:
      if (event->type() == QEvent::HoverMove) return false;
      return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
      // What the window system sends (input, exposure, activation); events
      // the program posts to itself are consequences of activity.
      return event->spontaneous();
  }
}

bool CUiApp::TakeActivity() {
  bool seen = m_bActivity;
  m_bActivity = false;
  return seen;
}

void CUiApp::SetActivityObserver(std::function<void(QObject*, QEvent*)> observer) {
  m_activityObserver = std::move(observer);
}

void CUiApp::SetAboutToBlockHook(std::function<void()> hook) {
  m_aboutToBlock = std::move(hook);
  if (m_blockConnection) {
    QObject::disconnect(m_blockConnection);
    m_blockConnection = {};
  }
  if (m_aboutToBlock) {
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
      m_blockConnection = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this] {
        if (m_aboutToBlock) m_aboutToBlock();
      });
  }
}

void CUiApp::RequestQuit() {
  m_bQuit = true;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
  QCoreApplication::exit(0);
}

void CUiApp::BeginWaitCursor() {
  if (m_nWaitCursor++ == 0) setOverrideCursor(Qt::WaitCursor);
}

void CUiApp::EndWaitCursor() {
  if (m_nWaitCursor <= 0) return;
  if (--m_nWaitCursor == 0) restoreOverrideCursor();
}

bool CUiApp::notify(QObject* receiver, QEvent* event) {
  if (receiver == this && event->type() == QEvent::Quit) m_bQuit = true;
  if (IsActivity(event)) {
    m_bActivity = true;
    if (m_activityObserver) m_activityObserver(receiver, event);
    RequestIdle();
  }
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    return OnEventException(std::current_exception(), receiver, event);
  }
}

bool CUiApp::OnEventException(std::exception_ptr error, QObject* receiver, QEvent* event) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception in an event handler (event %d): %s\n",
                 static_cast<int>(event->type()), e.what());
  } catch (...) {
    std::fprintf(stderr, "exception in an event handler (event %d)\n",
                 static_cast<int>(event->type()));
  }
  return false;
}

}  // namespace vexo::ui
