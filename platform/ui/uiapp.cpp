#include "uiapp.h"

#include <QAbstractEventDispatcher>
#include <QImageReader>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleOption>
#include <cstdio>
#include <initializer_list>

#include "uiframe.h"

namespace vexo::ui {

namespace {
CUiApp* g_app = nullptr;

// The platform's style, except that the extension buttons of menu and tool
// bars read their arrows as the PNG files they are. Asked without a format,
// Qt's image reader loads every image format plugin to ask each whether it
// reads the file; every menu bar makes its extension button at once, so the
// first window would pay for that at start.
class CUiStyle final : public QProxyStyle {
 public:
  explicit CUiStyle(const QString& key) : QProxyStyle(key) {}

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                     const QWidget* widget) const override {
    const bool rtl = (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    QIcon icon;
    if (which == SP_ToolBarHorizontalExtensionButton && !rtl)
      icon = Read("toolbar-ext-h-", {8, 16, 32});
    else if (which == SP_ToolBarVerticalExtensionButton)
      icon = Read("toolbar-ext-v-", {5, 10, 20});
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
  }

 private:
  // Null when one of the style's images is not where it was.
  static QIcon Read(const char* stem, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes) {
      QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1%2.png")
                              .arg(QLatin1String(stem))
                              .arg(size),
                          "png");
      reader.setAutoDetectImageFormat(false);
      QImage image = reader.read();
      if (image.isNull()) return QIcon();
      icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
  }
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
