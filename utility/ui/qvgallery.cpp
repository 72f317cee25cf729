#include "qvgallery.h"

#include <QPainter>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

std::vector<QvGalleryPainter>& Painters() {
  static std::vector<QvGalleryPainter> painters;
  return painters;
}

std::map<std::tuple<int, int, int>, QPixmap>& Cache() {
  static std::map<std::tuple<int, int, int>, QPixmap> cache;
  return cache;
}

}  // namespace

void QvAddGalleryPainter(QvGalleryPainter painter) {
  if (!painter) return;
  QvRemoveGalleryPainter(painter);
  Painters().push_back(painter);
  Cache().clear();
}

void QvRemoveGalleryPainter(QvGalleryPainter painter) {
  auto& all = Painters();
  all.erase(std::remove(all.begin(), all.end(), painter), all.end());
  Cache().clear();
}

QPixmap QvGalleryPicture(int galleryId, QSize size) {
  if (size.isEmpty()) return {};
  const auto key = std::make_tuple(galleryId, size.width(), size.height());
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  bool drawn = false;
  const auto& all = Painters();
  for (auto it = all.rbegin(); it != all.rend() && !drawn; ++it) {
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    drawn = (*it)(p, QRectF(QPointF(0, 0), QSizeF(size)), galleryId);
  }
  QPixmap picture = drawn ? QPixmap::fromImage(image) : QPixmap();
  cache[key] = picture;
  return picture;
}
