// The 2D primitives: symbols, lines, arrows, fills and text.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "qvgc.h"
#include "qvgcimpl.h"

namespace {

// Draws markers, lines, arrows, filled shapes and text with the colours, widths and sizes held in
// the current draw state. QvDrawLine gathers segments in a pending stroke; polylines, arrows,
// fills and text end that stroke before they paint, so that the order on the page follows the
// order of the calls. The rectangle, polygon and ellipse fills build a path and pass it to
// QvFillPath, which paints base colour, pattern and outline in turn. Sizes given in inches or
// points are converted to device units here.
constexpr double kPi = 3.14159265358979323846;

// Builds a closed outline, so the last corner gets a proper join like the others.
QPainterPath Polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  path.closeSubpath();
  return path;
}

}  // namespace

// The range test relies on the order of the QV_SYM_ values between its two ends; inserting a shape
// there makes it filled.
bool QvSymbolIsFilled(int16_t shape) {
  return (shape >= QV_SYM_BOX && shape <= QV_SYM_TRIANGLE_UP) || shape == QV_SYM_DOT;
}

// Shapes made of open lines with no inside. QvDrawSymbol gives them square line ends.
bool QvSymbolIsStroke(int16_t shape) {
  return shape == QV_SYM_PLUS || shape == QV_SYM_CROSS || shape == QV_SYM_STAR ||
         shape == QV_SYM_DASH || shape == QV_SYM_BAR || shape == QV_SYM_BARRED_STROKE ||
         shape == QV_SYM_BARRED_CROSS;
}

// The path is centred on the origin with y growing downwards, so -r is the top. Filled and empty
// variants share one outline; QvDrawSymbol chooses the brush.
QPainterPath QvSymbolPath(int16_t shape, double size) {
  const double r = size / 2.0;
  QPainterPath path;
  switch (shape) {
    case QV_SYM_CIRCLE:
    case QV_SYM_CIRCLE_EMPTY:
      path.addEllipse(QPointF(0, 0), r, r);
      break;
    case QV_SYM_TRIANGLE_UP:
    case QV_SYM_TRIANGLE_UP_EMPTY:
      // An equilateral triangle: size 10 gives r = 5, the apex at y = -5 and a base 10 wide at y =
      // 3.66, a height of 8.66.
      path = Polygon({{0, -r}, {r, r * 0.732}, {-r, r * 0.732}});
      break;
    case QV_SYM_TRIANGLE_DOWN:
    case QV_SYM_TRIANGLE_DOWN_EMPTY:
      path = Polygon({{0, r}, {-r, -r * 0.732}, {r, -r * 0.732}});
      break;
    case QV_SYM_BOX:
    case QV_SYM_BOX_EMPTY:
      // The side is 0.85 of the size, 8.5 for size 10, so the corners reach somewhat beyond the
      // circle of radius r.
      path.addRect(QRectF(-r * 0.85, -r * 0.85, r * 1.7, r * 1.7));
      break;
    case QV_SYM_DIAMOND:
    case QV_SYM_DIAMOND_EMPTY:
      path = Polygon({{0, -r}, {r, 0}, {0, r}, {-r, 0}});
      break;
    case QV_SYM_PLUS:
      path.moveTo(-r, 0);
      path.lineTo(r, 0);
      path.moveTo(0, -r);
      path.lineTo(0, r);
      break;
    case QV_SYM_CROSS: {
      // The factor is the cosine of 45 degrees, which makes the slanted arms as long as those of
      // the plus.
      const double d = r * 0.7071;
      path.moveTo(-d, -d);
      path.lineTo(d, d);
      path.moveTo(-d, d);
      path.lineTo(d, -d);
      break;
    }
    case QV_SYM_STAR: {
      const double d = r * 0.7071;
      path.moveTo(-r, 0);
      path.lineTo(r, 0);
      path.moveTo(0, -r);
      path.lineTo(0, r);
      path.moveTo(-d, -d);
      path.lineTo(d, d);
      path.moveTo(-d, d);
      path.lineTo(d, -d);
      break;
    }
    case QV_SYM_BARRED_STROKE:
      path.moveTo(0, -r);
      path.lineTo(0, r);
      // Three short bars across the upright, at its middle and at 0.7 of the way to each end.
      for (double y : {-r * 0.7, 0.0, r * 0.7}) {
        path.moveTo(-r * 0.45, y);
        path.lineTo(r * 0.45, y);
      }
      break;
    case QV_SYM_BARRED_CROSS: {
      // Half the length of the bar closing each arm: size 10 gives 2, so each bar is 4 long.
      const double b = r * 0.4;
      path.moveTo(-r, 0);
      path.lineTo(r, 0);
      path.moveTo(0, -r);
      path.lineTo(0, r);
      path.moveTo(-r, -b);
      path.lineTo(-r, b);
      path.moveTo(r, -b);
      path.lineTo(r, b);
      path.moveTo(-b, -r);
      path.lineTo(b, -r);
      path.moveTo(-b, r);
      path.lineTo(b, r);
      break;
    }
    case QV_SYM_DOT:
      path.addEllipse(QPointF(0, 0), r / 3.0, r / 3.0);
      break;
    case QV_SYM_DASH:
      path.moveTo(-r, 0);
      path.lineTo(r, 0);
      break;
    case QV_SYM_BAR:
      path.moveTo(0, -r);
      path.lineTo(0, r);
      break;
    default:
      // An unknown shape number is drawn with the circle's outline rather than as nothing.
      path.addEllipse(QPointF(0, 0), r, r);
      break;
  }
  return path;
}

void QvDrawSymbol(float x, float y, int16_t shape) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || s->color == QV_COLOR_NONE || shape < 0) return;
  const double size = s->symbolSize * s->unitsPerInch;
  // Written as a negated test so that a size that is not a number is turned away too.
  if (!(size > 0)) return;
  QPainter& p = *s->painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  // Moves the origin to the data point, because the symbol path is built around zero.
  p.translate(x, y);
  QPainterPath path = QvSymbolPath(shape, size);
  QPen pen = qvgc::MakePen(*s, s->color, s->lineWidth, 1);
  // Sharp corners keep triangles and boxes from looking rounded at small sizes.
  pen.setJoinStyle(Qt::MiterJoin);
  if (QvSymbolIsStroke(shape)) pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  p.setBrush(QvSymbolIsFilled(shape) ? QBrush(QvColorFromIndex(s->color)) : QBrush(Qt::NoBrush));
  p.drawPath(path);
  p.restore();
}

// ---------------------------------------------------------------- lines

void QvDrawLine(QPointF a, QPointF b, int16_t mode) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter) return;
  // Mode 2 extends the open stroke from its current end to b and ignores a. Any other mode, or
  // mode 2 with nothing open, starts a new stroke at a.
  if (mode == 2 && s->strokeOpen) {
    s->stroke.lineTo(b);
    return;
  }
  qvgc::EndStroke(*s);
  s->stroke.moveTo(a);
  s->stroke.lineTo(b);
  s->strokeOpen = true;
}

void QvResetStroke(int16_t) {
  QvGcState* s = QvGetDrawState();
  if (s) qvgc::EndStroke(*s);
}

// The angle is in radians. From centre (100, 100) with d1 = 10, d2 = 20 and a quarter turn, the
// line runs from (100, 90) up to (100, 80).
void QvDrawRadialLine(QPointF centre, float d1, float d2, float angle) {
  const double c = std::cos(angle), sn = std::sin(angle);
  // Device y grows downwards; angles turn counter-clockwise on the page.
  QvDrawLine(QPointF(centre.x() + d1 * c, centre.y() - d1 * sn),
             QPointF(centre.x() + d2 * c, centre.y() - d2 * sn), 3);
  // Ends the stroke at once, so that a later mode 2 line cannot continue from this one.
  QvResetStroke(0);
}

void QvDrawPolylinePoints(const QPointF* points, int n) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || !points || n < 2) return;
  // Comes before the pen test, so the pending stroke is ended even when this line turns out to be
  // invisible.
  qvgc::EndStroke(*s);
  QPen pen = qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
  if (pen.style() == Qt::NoPen) return;
  s->painter->save();
  s->painter->setRenderHint(QPainter::Antialiasing, s->antialias);
  s->painter->setPen(pen);
  s->painter->setBrush(Qt::NoBrush);
  s->painter->drawPolyline(points, n);
  s->painter->restore();
}

// ---------------------------------------------------------------- arrows

namespace {

// One head with its apex at `tip`, pointing along `dir` (unit vector).
void DrawHead(QvGcState& s, QPointF tip, QPointF dir, double length, double halfWidth,
              int16_t style, int16_t headColor, const QPen& linePen) {
  QPainter& p = *s.painter;
  // The normal to the direction. With tip (100, 50), dir (1, 0), length 10 and halfWidth 4, the
  // base is (90, 50) and its corners are (90, 54) and (90, 46).
  const QPointF n(-dir.y(), dir.x());
  const QPointF base = tip - dir * length;
  const QPointF left = base + n * halfWidth, right = base - n * halfWidth;
  const QColor fill = QvColorFromIndex(headColor);
  // With an invisible line but a coloured head, the outline takes the head colour, so that open
  // heads and bars still appear.
  QPen outline = linePen.style() == Qt::NoPen && headColor != QV_COLOR_NONE
                     ? qvgc::MakePen(s, headColor, s.lineWidth, 1)
                     : linePen;
  outline.setDashPattern(QList<qreal>());
  // Heads are outlined solid even on a dashed shaft, while an absent pen stays absent.
  outline.setStyle(outline.style() == Qt::NoPen ? Qt::NoPen : Qt::SolidLine);
  switch (style) {
    case QV_HEAD_FILLED:
    case QV_HEAD_BARBED: {
      QPainterPath path;
      path.moveTo(tip);
      path.lineTo(left);
      // The notch lies on the shaft at 0.7 of the length from the tip: x = 93 for a tip at 100 and
      // a length of 10.
      if (style == QV_HEAD_BARBED) path.lineTo(tip - dir * (length * 0.7));
      path.lineTo(right);
      path.closeSubpath();
      // Without a head colour the shape is drawn as an empty outline in the line's pen; with one
      // it is filled and has no outline.
      p.setPen(headColor == QV_COLOR_NONE ? outline : QPen(Qt::NoPen));
      p.setBrush(headColor == QV_COLOR_NONE ? QBrush(Qt::NoBrush) : QBrush(fill));
      p.drawPath(path);
      break;
    }
    case QV_HEAD_HOLLOW: {
      QPainterPath path;
      path.moveTo(tip);
      path.lineTo(left);
      path.lineTo(right);
      path.closeSubpath();
      p.setPen(outline);
      // Unlike the filled head, this one keeps its outline when it also has a colour inside.
      p.setBrush(headColor == QV_COLOR_NONE ? QBrush(Qt::NoBrush) : QBrush(fill));
      p.drawPath(path);
      break;
    }
    case QV_HEAD_BAR:
      p.setPen(outline);
      // A stroke across the tip, twice halfWidth long; the head length plays no part in it.
      p.drawLine(tip + n * halfWidth, tip - n * halfWidth);
      break;
    // Other styles give an open V, left unclosed so that no line crosses the shaft at its base.
    default: {
      p.setPen(outline);
      p.setBrush(Qt::NoBrush);
      QPainterPath path;
      path.moveTo(left);
      path.lineTo(tip);
      path.lineTo(right);
      p.drawPath(path);
      break;
    }
  }
}

}  // namespace

void QvDrawArrowLine(float x1, float y1, float x2, float y2, float ratio, float headLength,
                     const char* pattern, int16_t headColor) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter) return;
  qvgc::EndStroke(*s);
  int16_t headStyle = 0, position = 0;
  // The first digit is the head style, the second its place: 1 at the end, 2 at both ends, 3 at
  // the start. "12" is style 1 at both ends; without a second digit there is no head. The second
  // character is read only after a digit, so an empty pattern is not read past its end.
  if (pattern && pattern[0] >= '0' && pattern[0] <= '9') {
    headStyle = static_cast<int16_t>(pattern[0] - '0');
    if (pattern[1] >= '0' && pattern[1] <= '9') position = static_cast<int16_t>(pattern[1] - '0');
  }
  const QPointF a(x1, y1), b(x2, y2);
  const QPointF d = b - a;
  const double len = std::hypot(d.x(), d.y());
  const double hl = std::max(0.0, static_cast<double>(headLength)) * s->unitsPerInch;
  // The ratio is head length to half width: length 10 and ratio 2.5 give 4. A ratio of zero or
  // less makes the half width equal to the length.
  const double halfWidth = ratio > 0 ? hl / ratio : hl;
  const bool atEnd = position == 1 || position == 2;
  const bool atStart = position == 3 || position == 2;

  QPainter& p = *s->painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  const QPen linePen = qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
  // A shaft that ran on under a closed head would show through its tip.
  const bool closed = headStyle == QV_HEAD_FILLED || headStyle == QV_HEAD_HOLLOW ||
                      headStyle == QV_HEAD_BARBED;
  QPointF from = a, to = b;
  if (len > 0 && closed && hl > 0) {
    const QPointF u = d / len;
    // The shaft stops halfway into the head, but never loses more than half its length at one end.
    // A head of 10 cuts 5 from a long shaft and 3 from one of length 6, so with two heads the ends
    // meet in the middle instead of crossing.
    const double cut = std::min(hl * 0.5, len / 2);
    if (atEnd) to = b - u * cut;
    if (atStart) from = a + u * cut;
  }
  if (linePen.style() != Qt::NoPen) {
    p.setPen(linePen);
    p.drawLine(from, to);
  }
  // A line of zero length has no direction, so it gets no heads.
  if (len > 0 && hl > 0) {
    const QPointF u = d / len;
    if (atEnd) DrawHead(*s, b, u, hl, halfWidth, headStyle, headColor, linePen);
    // The direction is reversed so that the head at the start points away from the line.
    if (atStart) DrawHead(*s, a, -u, hl, halfWidth, headStyle, headColor, linePen);
  }
  p.restore();
}

// ---------------------------------------------------------------- fills

namespace qvgc {

// Paints the base colour first and the pattern over it; either may be absent. The caller's painter
// state is saved and restored around the hatching.
void FillWithPattern(QvGcState& s, const QPainterPath& path, int16_t fillColor, int16_t pattern,
                     int16_t patternColor) {
  QPainter& p = *s.painter;
  if (fillColor != QV_COLOR_NONE) p.fillPath(path, QvColorFromIndex(fillColor));
  if (pattern <= 0 || patternColor == QV_COLOR_NONE) return;
  const QColor ink = QvColorFromIndex(patternColor);
  // Pattern 1 covers the whole shape with the pattern colour and hides the base colour.
  if (pattern == 1) {
    p.fillPath(path, ink);
    return;
  }
  // Hatches are ruled in device units so that they keep their spacing in
  // inches on every device.
  const double dense = 3.0 * s.UnitsPerPoint(), sparse = 8.0 * s.UnitsPerPoint();
  // One family of parallel lines: the angle in degrees, counter-clockwise on the page, and the
  // distance between neighbours in device units. Crossed hatches use two of them.
  struct Rule { double angle; double step; };
  std::vector<Rule> rules;
  bool dots = false;
  switch (pattern) {
    case 2: rules = {{45, dense}, {-45, dense}}; break;  // xxx
    case 3: dots = true; break;                          // :::
    case 4: rules = {{45, sparse}}; break;               // / /
    case 5: rules = {{-45, dense}}; break;               // backslashes
    case 6: rules = {{45, sparse}, {-45, sparse}}; break;  // X X
    case 7: rules = {{45, dense}}; break;                // ///
    case 8: rules = {{90, dense}}; break;                // |||
    case 9: rules = {{0, dense}}; break;                 // ===
    case 10: rules = {{90, sparse}}; break;              // | |
    // Unknown patterns leave just the base colour; the return comes before the painter state is
    // saved, so nothing needs restoring.
    default: return;
  }
  const QRectF box = path.boundingRect();
  p.save();
  // Lines and dots are laid over more than the bounding box and cut to the shape here.
  // Intersecting keeps a clip the caller has already set.
  p.setClipPath(path, Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, s.antialias);
  QPen pen = MakePen(s, patternColor, 0, 1);
  p.setPen(pen);
  if (dots) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The dots have a radius of at least 0.6 points, so they do not vanish with a very thin pen.
    const double r = std::max(pen.widthF(), 0.6 * s.UnitsPerPoint());
    // Rows and columns start at multiples of the spacing from the origin, so that dots in adjacent
    // fills line up.
    for (double y = std::floor(box.top() / dense) * dense; y <= box.bottom(); y += dense)
      for (double x = std::floor(box.left() / dense) * dense; x <= box.right(); x += dense)
        p.drawEllipse(QPointF(x, y), r, r);
  }
  const QPointF c = box.center();
  // Half the diagonal plus a margin, enough to cross the box at any angle: a box of 30 by 40 gives
  // 26.
  const double reach = std::hypot(box.width(), box.height()) / 2 + 1;
  for (const Rule& rule : rules) {
    // "/" rises to the right on the page, where y grows downwards.
    const double t = -rule.angle * kPi / 180.0;
    // One unit vector runs along the lines, the other at right angles to them, the way the lines
    // are stepped.
    const QPointF along(std::cos(t), std::sin(t)), across(-along.y(), along.x());
    // Rules through multiples of the step from the origin, so that adjacent
    // fills line up.
    const double offset = QPointF::dotProduct(c, across);
    // Rounds down to a multiple of the step at or before the near edge: offset 103, reach 26 and
    // step 8 give 72, the multiple below 77.
    const double first = std::floor((offset - reach) / rule.step) * rule.step;
    for (double k = first; k <= offset + reach; k += rule.step) {
      // The box centre is moved across the hatch until it lies on line k, so each line is centred
      // on the shape.
      const QPointF mid = c + across * (k - offset);
      p.drawLine(mid - along * reach, mid + along * reach);
    }
  }
  p.restore();
}

}  // namespace qvgc

void QvFillPath(const QPainterPath& path) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter) return;
  qvgc::EndStroke(*s);
  s->painter->save();
  s->painter->setRenderHint(QPainter::Antialiasing, s->antialias);
  // The inside is painted before the outline, which would otherwise lose its inner half under the
  // fill.
  qvgc::FillWithPattern(*s, path, s->fillColor, s->fillPattern, s->patternColor);
  QPen pen = qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
  if (pen.style() != Qt::NoPen) s->painter->strokePath(path, pen);
  s->painter->restore();
}

void QvFillRect(const QRectF& rect) {
  QPainterPath path;
  // Normalising accepts corners given in either order, such as a negative width or height.
  path.addRect(rect.normalized());
  QvFillPath(path);
}

void QvFillPolygon(const QPointF* points, int n) {
  // Two points are accepted; they enclose no area, so only the outline can show.
  if (!points || n < 2) return;
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points, points + n)));
  path.closeSubpath();
  QvFillPath(path);
}

void QvFillEllipse(const QRectF& rect) {
  QPainterPath path;
  path.addEllipse(rect.normalized());
  QvFillPath(path);
}

// ---------------------------------------------------------------- text

namespace {

// Measuring and drawing both cut the text here, so that a measured width matches what is drawn.
QString Clipped(const QString& text) { return text.left(256); }

}  // namespace

// Measures on the painter's own device when there is one, since widths depend on its resolution. A
// size of zero or less means the state's font size, or the default one outside a drawing.
QSizeF QvTextExtent(const QString& text, float points) {
  QvGcState* s = QvGetDrawState();
  if (s && s->painter && s->painter->device()) {
    QFontMetricsF fm(qvgc::MakeFont(*s, points > 0 ? points : s->fontSize), s->painter->device());
    return QSizeF(fm.horizontalAdvance(Clipped(text)), fm.height());
  }
  // Outside a drawing: measured in drawing units on an image of that
  // resolution.
  QvGcState fallback;
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  // Images hold their resolution in dots per metre, and an inch is 0.0254 m: 96 units per inch
  // would give 3780.
  const int dpm = static_cast<int>(std::lround(fallback.unitsPerInch / 0.0254));
  probe.setDotsPerMeterX(dpm);
  probe.setDotsPerMeterY(dpm);
  QFont font = qvgc::MakeFont(fallback, 1.0f);
  // The size is set again after the font is made, replacing the 1.0 passed just before.
  font.setPointSizeF(points > 0 ? points : fallback.fontSize);
  QFontMetricsF fm(font, &probe);
  return QSizeF(fm.horizontalAdvance(Clipped(text)), fm.height());
}

void QvDrawText(float x, float y, const QString& text, int hAlign, int vAlign, float angle) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter || text.isEmpty() || s->textColor == QV_COLOR_NONE) return;
  qvgc::EndStroke(*s);
  QPainter& p = *s->painter;
  const QFont font = qvgc::MakeFont(*s, s->fontSize);
  QFontMetricsF fm(font, p.device());
  const QString t = Clipped(text);
  const double w = fm.horizontalAdvance(t);
  // A negative hAlign starts the text at x, zero centres it and a positive one ends it at x. A
  // width of 40 gives 0, -20 or -40.
  double dx = hAlign < 0 ? 0 : hAlign == 0 ? -w / 2 : -w;
  double dy = 0;
  // The shift moves the baseline from y. With ascent 12 and descent 4, -1 puts the top at y (12),
  // 0 centres the text (4) and 2 puts the bottom at y (-4); other values leave the baseline on y.
  switch (vAlign) {
    case -1: dy = fm.ascent(); break;
    case 0: dy = (fm.ascent() - fm.descent()) / 2; break;
    case 2: dy = -fm.descent(); break;
    default: dy = 0; break;
  }
  p.save();
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::Antialiasing, s->antialias);
  p.setFont(font);
  p.setPen(QvColorFromIndex(s->textColor));
  // Moving the origin before turning makes (x, y) the pivot, and the alignment shift then follows
  // the turned text.
  p.translate(x, y);
  // The angle is in degrees, counter-clockwise on the page; QPainter turns the other way, hence
  // the sign.
  if (angle != 0.0f) p.rotate(-angle);
  p.drawText(QPointF(dx, dy), t);
  p.restore();
}
