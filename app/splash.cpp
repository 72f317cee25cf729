#include "splash.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <cstring>

namespace {
// The splash window is put on the screen by the display server itself, not
// by a window manager: it is there at once, to be painted before start-up
// goes on, and it is never managed, focused or listed as a window of its own.
constexpr Qt::WindowFlags kSplashFlags =
    Qt::SplashScreen | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
}  // namespace

QPixmap CVexoSplash::Bitmap(const char* name) {
  if (std::strcmp(name, "SPLASH_BITMAP") == 0) {
    // Its pixels as tools/splashpicture.cpp wrote them.
    Q_INIT_RESOURCE(vexo_splash_picture);
    const QResource pixels(QStringLiteral(":/vexo/splash.rgb32"));
    // Opaque, as the screen keeps it: shown without a conversion.
    QImage picture(kSplashWidth, kSplashHeight, QImage::Format_RGB32);
    if (pixels.compressionAlgorithm() == QResource::NoCompression &&
        pixels.size() == picture.sizeInBytes()) {
      std::memcpy(picture.bits(), pixels.data(), static_cast<size_t>(picture.sizeInBytes()));
      return QPixmap::fromImage(picture);
    }
  }
  return Draw(name);
}

CVexoSplash::CVexoSplash(bool aboutBox, QWidget* parent)
    : QDialog(parent, aboutBox ? Qt::Dialog : kSplashFlags),
      m_bAbout(aboutBox) {
  setObjectName(aboutBox ? QStringLiteral("aboutBox") : QStringLiteral("splashWindow"));
  setWindowTitle(aboutBox ? QStringLiteral("About Vexo") : QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_pButton = new QPushButton(this);
  m_pButton->setObjectName(QStringLiteral("control113"));
  m_pButton->setFlat(true);
  QPixmap image = Bitmap(aboutBox ? "ABOUT_BITMAP" : "SPLASH_BITMAP");
  // The splash's button is disabled, so that it takes no click, and shows
  // its bitmap as it is: without one for the disabled state the style would
  // compute a greyed copy, pixel by pixel, at every start.
  QIcon icon(image);
  icon.addPixmap(image, QIcon::Disabled);
  m_pButton->setIcon(icon);
  m_pButton->setIconSize(image.size());
  m_pButton->setFixedSize(image.size());
  layout->addWidget(m_pButton);
  if (aboutBox) {
    QObject::connect(m_pButton, &QPushButton::pressed, this,
                     [this] { m_pButton->setIcon(Bitmap("CREDITS_BITMAP")); });
    QObject::connect(m_pButton, &QPushButton::released, this,
                     [this] { m_pButton->setIcon(Bitmap("ABOUT_BITMAP")); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
  } else {
    m_pButton->setEnabled(false);
  }
}

void CVexoSplash::ShowSplash() {
  setAttribute(Qt::WA_ShowWithoutActivating);
  adjustSize();
  // The client area is the bitmap, centred on the screen.
  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 800, 600);
  move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
  show();
  // Painted as the window system shows it.
  AwaitExposure();
}

void CVexoSplash::AwaitExposure() {
  // What is drawn before the window is on the screen is lost, and start-up
  // takes no events until the main task runs: the splash window would be
  // removed without ever showing its picture. Neither input nor timers are
  // taken meanwhile, and a window that is never put on the screen holds
  // start-up up for kExposureWaitMs at most.
  QWindow* window = windowHandle();
  if (!window) return;
  QDeadlineTimer deadline(kExposureWaitMs);
  while (!window->isExposed() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    if (!window->isExposed()) QThread::usleep(100);
  }
}
