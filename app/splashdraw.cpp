// The images of the splash window and the About box as the program draws
// them; also built into the tool that prepares the splash's picture
// (tools/splashpicture.cpp).
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <cstring>

#include "splash.h"

QPixmap CVexoSplash::Draw(const char* name) {
  bool credits = std::strcmp(name, "CREDITS_BITMAP") == 0;
  bool splash = std::strcmp(name, "SPLASH_BITMAP") == 0;
  QPixmap pm(splash ? QSize(kSplashWidth, kSplashHeight) : QSize(360, 200));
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
