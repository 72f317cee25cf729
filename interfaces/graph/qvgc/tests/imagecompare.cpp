#include "imagecompare.h"

#include <QDir>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

QvImageDiff QvCompareImages(const QImage& a0, const QImage& b0, int channelTolerance) {
  QvImageDiff d;
  const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
  const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
  d.sizeMatches = a.size() == b.size();
  if (!d.sizeMatches) return d;
  d.total = static_cast<long>(a.width()) * a.height();
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      int m = std::max({std::abs(qRed(la[x]) - qRed(lb[x])), std::abs(qGreen(la[x]) - qGreen(lb[x])),
                        std::abs(qBlue(la[x]) - qBlue(lb[x])), std::abs(qAlpha(la[x]) - qAlpha(lb[x]))});
      d.largest = std::max(d.largest, m);
      if (m > channelTolerance) ++d.differing;
    }
  }
  return d;
}

QImage QvDiffImage(const QImage& a0, const QImage& b0, int tolerance) {
  const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
  const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
  QImage out(a.size(), QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
      int m = std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                        std::abs(qBlue(pa) - qBlue(pb))});
      int g = 255 - (255 - qGray(pa)) / 4;
      out.setPixel(x, y, m > tolerance ? qRgb(255, 0, 0) : qRgb(g, g, g));
    }
  return out;
}

std::string QvCheckAgainstReference(const QImage& image, const QString& referenceDir,
                                    const QString& artefactDir, const QString& name,
                                    int channelTolerance, double maxShare) {
  QDir().mkpath(artefactDir);
  image.save(artefactDir + "/" + name + ".png");
  const QString refPath = referenceDir + "/" + name + ".png";
  const char* update = std::getenv("QVGRAPH_UPDATE_REFERENCES");
  if (update && std::strcmp(update, "1") == 0) {
    image.save(refPath);
    return {};
  }
  QImage reference(refPath);
  if (reference.isNull()) return "no reference image " + refPath.toStdString();
  QvImageDiff d = QvCompareImages(image, reference, channelTolerance);
  if (!d.sizeMatches) {
    std::ostringstream s;
    s << "size " << image.width() << "x" << image.height() << " against reference "
      << reference.width() << "x" << reference.height();
    return s.str();
  }
  if (d.Share() > maxShare) {
    QvDiffImage(image, reference, channelTolerance).save(artefactDir + "/" + name + "-diff.png");
    std::ostringstream s;
    s << d.differing << " of " << d.total << " pixels differ by more than " << channelTolerance
      << " (largest " << d.largest << "); allowed share " << maxShare << "; see "
      << (artefactDir + "/" + name + "-diff.png").toStdString();
    return s.str();
  }
  return {};
}
