// A white image and a painter on it in which one device unit is one pixel
// (96 units to the inch), so tests can reason in pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

#include "qvgc.h"

struct TestCanvas {
  QImage image;
  QPainter painter;
  std::unique_ptr<CQvGcScope> scope;

  TestCanvas(int w, int h, float unitsPerInch = 96.0f)
      : image(w, h, QImage::Format_ARGB32_Premultiplied) {
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780);  // 96 per inch
    image.setDotsPerMeterY(3780);
    painter.begin(&image);
    scope = std::make_unique<CQvGcScope>(&painter, unitsPerInch);
  }
  // Ends the drawing; the image is then complete.
  QImage& Done() {
    scope.reset();
    if (painter.isActive()) painter.end();
    return image;
  }
  ~TestCanvas() { Done(); }
};

// Pixels of an image whose colour is within `tolerance` of a colour.
inline long CountColor(const QImage& img, QColor c, int tolerance = 40, QRect area = QRect()) {
  QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
  long n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
          std::abs(p.blue() - c.blue()) <= tolerance)
        ++n;
    }
  return n;
}

// Pixels that are not white.
inline long CountInk(const QImage& img, QRect area = QRect()) {
  QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
  long n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) ++n;
  return n;
}
