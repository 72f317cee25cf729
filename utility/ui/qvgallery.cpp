/*
 * Makes the pictures and texts of gallery ids. QvGalleryPicture asks the registered painters
 * first, then the picture source, and last draws a sketch chosen by words in the id's text. The
 * painters' answers, refusals included, are cached by id and size, so adding or removing a painter
 * clears the cache; source pictures and sketches are asked for or drawn anew at each call. The
 * lists and the cache are shared without a lock, so calls belong on one thread.
 */
#include "qvgallery.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "modules.h"

namespace {

// A static inside a function is built at its first use, so code that runs during start-up can
// already register. The painters and the cache are held the same way.
std::vector<QvGalleryGroup>& Groups() {
  static std::vector<QvGalleryGroup> groups;
  return groups;
}
QvGalleryPictureSource g_source = nullptr;

std::vector<QvGalleryPainter>& Painters() {
  static std::vector<QvGalleryPainter> painters;
  return painters;
}

// Keyed by id, width and height. A null image is a valid entry: it records that no painter draws
// that id at that size.
std::map<std::tuple<int, int, int>, QImage>& Cache() {
  static std::map<std::tuple<int, int, int>, QImage> cache;
  return cache;
}

// The picture a module draws, or a null image.
QImage Painted(int galleryId, QSize size) {
  const auto key = std::make_tuple(galleryId, size.width(), size.height());
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  bool drawn = false;
  const auto& all = Painters();
  // The newest painter is asked first. A painter must not add or remove painters while it draws,
  // as that would change the vector under this loop.
  for (auto it = all.rbegin(); it != all.rend() && !drawn; ++it) {
    // Cleared before each try, so strokes left by a painter that then answered false do not show
    // under the next one's picture.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::black);
    drawn = (*it)(p, QRectF(QPointF(0, 0), QSizeF(size)), galleryId);
  }
  if (!drawn) image = QImage();
  cache[key] = image;
  return image;
}

bool Has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

void Axes(QPainter& p, const QRectF& b) {
  p.drawLine(b.bottomLeft(), b.topLeft());
  p.drawLine(b.bottomLeft(), b.bottomRight());
}

// y of a rising, wavy series at x in 0..1, in the box.
QPointF Series(const QRectF& b, double x, double shift = 0) {
  // For x in 0..1 this stays between 0.03 and 0.87 of the box height whatever the shift, so the
  // curve does not leave the box; at x = 0 without a shift it is 0.15.
  const double y = 0.15 + 0.6 * x + 0.12 * std::sin(x * 7 + shift);
  return {b.left() + x * b.width(), b.bottom() - y * b.height()};
}

// The first matching word picks the drawing, so the order of the tests matters: a polar scatter
// has to meet the Polar test before the flat Scatter one, and a 3D bar the 3D test before the flat
// Bar one. A text with no known word gets axes and a plain line.
void Sketch(QPainter& p, const QRectF& r, const std::string& text) {
  const QColor ink(0x20, 0x20, 0x20), blue(0x1f, 0x5f, 0xbf), red(0xc0, 0x30, 0x30);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Line widths and margins grow with the picture: 48 by 48 gives a unit of 2 and a box of 40 by
  // 40. Below 24 the unit stays at 1.
  const double unit = std::max(1.0, std::min(r.width(), r.height()) / 24.0);
  QRectF b = r.adjusted(unit * 2, unit * 2, -unit * 2, -unit * 2);
  p.setPen(QPen(ink, unit));
  if (Has(text, "Smith")) {
    p.drawEllipse(b);
    p.drawLine(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()));
    for (double k : {0.5, 0.25}) {
      const double d = b.width() * k;
      p.drawEllipse(QRectF(b.right() - d, b.center().y() - d / 2, d, d));
    }
    p.setPen(QPen(blue, unit * 1.5));
    p.drawArc(b.adjusted(b.width() * 0.2, b.height() * 0.2, 0, 0), 90 * 16, 120 * 16);
    return;
  }
  if (Has(text, "Polar")) {
    p.drawEllipse(b);
    p.drawEllipse(b.adjusted(b.width() / 4, b.height() / 4, -b.width() / 4, -b.height() / 4));
    p.drawLine(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()));
    p.drawLine(QPointF(b.center().x(), b.top()), QPointF(b.center().x(), b.bottom()));
    p.setPen(QPen(blue, unit * 1.5));
    QPainterPath spiral;
    for (int i = 0; i <= 40; ++i) {
      const double t = i / 40.0 * 2 * M_PI, rad = 0.45 * i / 40.0;
      const QPointF at(b.center().x() + rad * b.width() * std::cos(t),
                       b.center().y() - rad * b.height() * std::sin(t));
      if (i == 0) spiral.moveTo(at);
      else spiral.lineTo(at);
    }
    if (Has(text, "Scatter")) {
      for (int i = 4; i <= 40; i += 6) p.drawEllipse(spiral.pointAtPercent(i / 40.0), unit, unit);
    } else {
      p.drawPath(spiral);
    }
    return;
  }
  if (Has(text, "Pie")) {
    const QRectF pie = b.adjusted(b.width() * 0.1, b.height() * 0.1, -b.width() * 0.1, -b.height() * 0.1);
    const QColor fills[] = {blue, red, QColor(0x30, 0xa0, 0x40), QColor(0xe0, 0xc0, 0x30)};
    int start = 0;
    // Degrees, which have to add up to a full turn: 140 + 90 + 80 + 50 = 360. QPainter takes
    // sixteenths of a degree, hence the factor of 16.
    const int spans[] = {140, 90, 80, 50};
    for (int i = 0; i < 4; ++i) {
      p.setBrush(fills[i]);
      QRectF slice = pie;
      if (i == 0 && Has(text, "Exploded")) slice.translate(unit * 1.5, -unit * 1.5);
      p.drawPie(slice, start * 16, spans[i] * 16);
      start += spans[i];
    }
    return;
  }
  const bool threeD = text.rfind("3D", 0) == 0;
  if (threeD || Has(text, "Plane")) {
    // A box in an oblique view: the floor and the back walls.
    const QPointF o(b.left() + b.width() * 0.3, b.bottom() - b.height() * 0.05);
    const QPointF x(b.width() * 0.6, 0), y(-b.width() * 0.28, -b.height() * 0.22), z(0, -b.height() * 0.62);
    // Maps box coordinates in 0..1 to the picture: u runs right, v back along the slanted floor
    // edge and w up. The upward vectors are negative because y grows downward.
    auto at = [&](double u, double v, double w) { return o + x * u + y * v + z * w; };
    p.drawLine(at(0, 0, 0), at(1, 0, 0));
    p.drawLine(at(0, 0, 0), at(0, 1, 0) - y * 0.0);
    p.drawLine(at(0, 1, 0), at(0, 1, 1));
    if (Has(text, "Plane")) {
      // Used as a coordinate, 0 or 1, so "Maximum" moves the plane to the far end of its axis.
      const bool top = Has(text, "Maximum");
      QPolygonF plane;
      if (Has(text, "XY")) plane << at(0, 0, top) << at(1, 0, top) << at(1, 1, top) << at(0, 1, top);
      else if (Has(text, "XZ")) plane << at(0, top, 0) << at(1, top, 0) << at(1, top, 1) << at(0, top, 1);
      else plane << at(top, 0, 0) << at(top, 1, 0) << at(top, 1, 1) << at(top, 0, 1);
      p.setBrush(QColor(0x9f, 0xbf, 0xef));
      p.drawPolygon(plane);
      return;
    }
    p.setPen(QPen(blue, unit));
    const int n = 5;
    // For u and v in 0..1 this lies between about 0.04 and 0.75, so surfaces stay above the floor
    // and inside the box.
    auto height = [](double u, double v) { return 0.25 + 0.5 * std::sin(u * 3) * std::cos(v * 2); };
    if (Has(text, "Scatter") || Has(text, "Line") || Has(text, "Regression")) {
      QPainterPath path;
      for (int i = 0; i <= 8; ++i) {
        const double u = i / 8.0;
        const QPointF q = at(u, 0.5 + 0.4 * std::sin(u * 5), height(u, u));
        if (i == 0) path.moveTo(q);
        else path.lineTo(q);
        if (!Has(text, "Line Plot")) p.drawEllipse(q, unit, unit);
        if (Has(text, "Drop")) p.drawLine(q, at(u, 0.5 + 0.4 * std::sin(u * 5), 0));
      }
      if (Has(text, "Line") || Has(text, "Regression")) p.drawPath(path);
      return;
    }
    if (Has(text, "Bar")) {
      p.setBrush(blue);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
          const QPointF base = at(0.15 + i * 0.3, 0.2 + j * 0.5, 0);
          // z.y() is negative, so the rectangle starts at the bar's top and its negated height
          // reaches down to the base.
          p.drawRect(QRectF(base + z * height(i / 3.0, j / 2.0), QSizeF(unit * 2.5, -z.y() * height(i / 3.0, j / 2.0))));
        }
      return;
    }
    if (Has(text, "Filled") || Has(text, "Contour")) p.setBrush(QColor(0x9f, 0xbf, 0xef));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double u0 = i / double(n), u1 = (i + 1) / double(n), v0 = j / double(n), v1 = (j + 1) / double(n);
        // A contour lays its cells on the floor. Otherwise neighbouring cells take the same height
        // at shared corners and join without gaps.
        const bool flat = Has(text, "Contour");
        QPolygonF cell;
        cell << at(u0, v0, flat ? 0 : height(u0, v0)) << at(u1, v0, flat ? 0 : height(u1, v0))
             << at(u1, v1, flat ? 0 : height(u1, v1)) << at(u0, v1, flat ? 0 : height(u0, v1));
        p.drawPolygon(cell);
      }
    return;
  }
  Axes(p, b);
  const QRectF in = b.adjusted(unit * 2, unit, -unit, -unit * 2);
  p.setPen(QPen(blue, unit * 1.2));
  if (Has(text, "Bar") || Has(text, "Histogram")) {
    const bool horizontal = Has(text, "Horizontal");
    p.setBrush(blue);
    const double h[] = {0.45, 0.8, 0.6, 0.95};
    for (int i = 0; i < 4; ++i) {
      const double w = 1.0 / 4;
      if (horizontal)
        p.drawRect(QRectF(in.left(), in.top() + i * w * in.height() + unit / 2, h[i] * in.width(), w * in.height() - unit));
      else
        p.drawRect(QRectF(in.left() + i * w * in.width() + unit / 2, in.bottom() - h[i] * in.height(), w * in.width() - unit, h[i] * in.height()));
    }
    return;
  }
  if (Has(text, "Area") || Has(text, "Band")) {
    QPainterPath area(QPointF(in.left(), in.bottom()));
    for (int i = 0; i <= 12; ++i) area.lineTo(Series(in, i / 12.0));
    area.lineTo(in.bottomRight());
    area.closeSubpath();
    p.setBrush(QColor(0x9f, 0xbf, 0xef));
    p.drawPath(area);
    return;
  }
  if (Has(text, "Box")) {
    p.setBrush(QColor(0x9f, 0xbf, 0xef));
    for (int i = 0; i < 2; ++i) {
      const double cx = in.left() + in.width() * (0.3 + 0.4 * i);
      // The whisker is drawn first, since the filled box then covers its middle part.
      p.drawLine(QPointF(cx, in.top() + in.height() * 0.1), QPointF(cx, in.bottom() - in.height() * 0.1));
      p.drawRect(QRectF(cx - unit * 2.5, in.top() + in.height() * (0.3 + 0.1 * i), unit * 5, in.height() * 0.35));
    }
    return;
  }
  const bool symbols = Has(text, "Scatter") || Has(text, "Symbol") || Has(text, "Error") ||
                       Has(text, "Probability") || Has(text, "Bubble") || Has(text, "Drop");
  // Symbol, Error and Drop texts get both line and symbols; Scatter, Probability and Bubble leave
  // the line out.
  const bool line = !Has(text, "Scatter") && !Has(text, "Probability") && !Has(text, "Bubble");
  if (line) {
    QPainterPath path;
    const bool step = Has(text, "Step");
    for (int i = 0; i <= 12; ++i) {
      const QPointF q = Series(in, i / 12.0);
      if (i == 0) path.moveTo(q);
      else if (step) {
        path.lineTo(q.x(), path.currentPosition().y());
        path.lineTo(q);
      } else path.lineTo(q);
    }
    p.drawPath(path);
  }
  if (symbols) {
    p.setPen(QPen(red, unit));
    for (int i = 1; i <= 11; i += 2) {
      const QPointF q = Series(in, i / 12.0, 1.3);
      // For i = 1, 3, 5, 7, 9, 11 the bubble radii are 2, 1, 3, 2, 1, 3 units.
      const double s = Has(text, "Bubble") ? unit * (1 + i % 3) : unit * 1.2;
      p.drawEllipse(q, s, s);
      if (Has(text, "Error")) p.drawLine(q - QPointF(0, unit * 3), q + QPointF(0, unit * 3));
      if (Has(text, "Drop")) p.drawLine(q, QPointF(q.x(), in.bottom()));
    }
  }
}

}  // namespace

void QvSetGalleryGroups(std::vector<QvGalleryGroup> groups) { Groups() = std::move(groups); }

const std::vector<QvGalleryGroup>& QvGetGalleryGroups() { return Groups(); }

// The cache needs no clearing here, as it holds only the painters' answers.
void QvSetGalleryPictureSource(QvGalleryPictureSource source) { g_source = source; }

void QvAddGalleryPainter(QvGalleryPainter painter) {
  if (!painter) return;
  // Removing it first keeps a painter in the list once, and adding it again makes it the newest.
  QvRemoveGalleryPainter(painter);
  Painters().push_back(painter);
  Cache().clear();
}

// Has to run before the painter's code goes away, since Painted calls the stored pointers.
// Clearing the cache lets the remaining painters answer for the ids it drew.
void QvRemoveGalleryPainter(QvGalleryPainter painter) {
  auto& all = Painters();
  all.erase(std::remove(all.begin(), all.end(), painter), all.end());
  Cache().clear();
}

std::string QvGalleryText(int galleryId) {
  std::string text;
  // Ids of zero or less are refused before the cast, which would turn a negative one into a huge
  // id.
  if (galleryId <= 0 || !CDynLinkLibrary::LoadString(static_cast<unsigned>(galleryId), text)) return {};
  const size_t nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  return text;
}

QImage QvGalleryPicture(int galleryId, QSize size) {
  if (size.isEmpty()) return {};
  if (QImage painted = Painted(galleryId, size); !painted.isNull()) return painted;
  if (g_source) {
    QImage drawn = g_source(galleryId, size);
    if (!drawn.isNull()) return drawn;
  }
  // The sketches are of graph types; a drawing tool no module draws has
  // no picture.
  if (galleryId < 28050 || galleryId > 28205) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  Sketch(p, QRectF(QPointF(0, 0), QSizeF(size)), QvGalleryText(galleryId));
  return image;
}
