#include "splash.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstring>

QPixmap CVexoSplash::Bitmap(const char* name) {
  bool credits = std::strcmp(name, "CREDITS_BITMAP") == 0;
  bool splash = std::strcmp(name, "SPLASH_BITMAP") == 0;
  QPixmap pm(splash ? QSize(420, 240) : QSize(360, 200));
  QPainter p(&pm);
  QLinearGradient g(0, 0, 0, pm.height());
  g.setColorAt(0, QColor(24, 64, 112));
  g.setColorAt(1, QColor(8, 24, 48));
  p.fillRect(pm.rect(), g);
  p.setPen(QColor(120, 190, 255));
  // A curve through sample points: what the program is for.
  QPolygonF curve;
  for (int i = 0; i <= 40; ++i) {
    double x = i / 40.0;
    curve << QPointF(20 + x * (pm.width() - 40), pm.height() - 30 - (pm.height() / 3.0) * x * x);
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.drawPolyline(curve);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(splash ? 44 : 36);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 20, pm.width(), 60), Qt::AlignCenter, QStringLiteral("Vexo"));
  f.setPixelSize(13);
  f.setBold(false);
  p.setFont(f);
  QString line = credits ? QStringLiteral("Written by the Vexo developers")
                         : QStringLiteral("Technical graphing and data analysis");
  p.drawText(QRect(0, 80, pm.width(), 24), Qt::AlignCenter, line);
  p.drawText(QRect(0, 104, pm.width(), 24), Qt::AlignCenter,
             QStringLiteral("Version %1").arg(QStringLiteral(VEXO_VERSION)));
  return pm;
}

CVexoSplash::CVexoSplash(bool aboutBox, QWidget* parent)
    : QDialog(parent, aboutBox ? Qt::Dialog : (Qt::SplashScreen | Qt::FramelessWindowHint)),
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
  repaint();
}
