/*
 * Draws figures, text and embedded items through a QPainter from settings kept in a context. The
 * setters only store values; a figure hands them through QVDC_STATE to WithState, which lends them
 * to the drawing state for one call and then puts the earlier values back. Text and items bypass
 * that state and use the painter directly. Drawing and measuring text share MakeQFont, so both
 * work from the same font.
 */
#include "qvdrawctx.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <memory>
#include <vector>

#include "qvgc.h"

namespace {

CQvDrawContext* g_current = nullptr;

}  // namespace

QvFontDescription QvMakeFontDescription(int16_t height, bool bold, bool italic, bool underline,
                                        int16_t angle, const QString& face) {
  QvFontDescription d;
  d.height = height;
  d.bold = bold;
  d.italic = italic;
  d.underline = underline;
  d.angle = angle;
  d.face = face.isEmpty() ? QStringLiteral("Arial") : face;
  return d;
}

CQvFontObject* QvCreateFontObject(const QvFontDescription& description) {
  if (description.height == 0) return nullptr;
  return new CQvFontObject(description);
}

CQvDrawContext* QvGetCurrentDrawContext() { return g_current; }

CQvDrawContext* QvSetCurrentDrawContext(CQvDrawContext* context) {
  CQvDrawContext* old = g_current;
  g_current = context;
  return old;
}

CQvDrawContext::CQvDrawContext(QPainter* painter, float unitsPerInch, int16_t output)
    : m_painter(painter),
      m_unitsPerInch(unitsPerInch > 0 ? unitsPerInch : QV_DRAWING_UNITS_PER_INCH),
      m_output(output) {}

CQvDrawContext::~CQvDrawContext() {
  // A context may die while it is current; clearing the pointer keeps later callers from reaching
  // a dead object. If another context has become current, it is left in place.
  if (g_current == this) g_current = nullptr;
}

void CQvDrawContext::SetLineStyle(const int16_t* style) {
  if (style) m_lineStyle = *style;
}
void CQvDrawContext::SetLineColor(const int16_t* color) {
  if (color) m_lineColor = *color;
}
void CQvDrawContext::SetLineWidth(const int16_t* width) {
  if (width) m_lineWidth = *width;
}
void CQvDrawContext::SetFillColor(const int16_t* color) {
  if (color) m_fillColor = *color;
}
void CQvDrawContext::SetFillPattern(const int16_t* pattern) {
  if (pattern) m_fillPattern = *pattern;
}
void CQvDrawContext::SetPatternColor(int16_t* color) {
  if (!color) return;
  // The caller's variable is corrected before it is stored, so both hold the same colour.
  // QV_COLOR_NONE passes through unchanged.
  if (*color != QV_COLOR_NONE && (*color < 0 || *color >= QV_PALETTE_SIZE)) *color = 0;
  m_patternColor = *color;
}

namespace {

// Runs a drawing with the context's settings in the drawing state of its
// painter: the state the view installed, or one made for the call.
template <class Draw>
void WithState(QPainter* painter, float upi, int16_t style, int16_t color, int16_t width,
               int16_t fill, int16_t pattern, int16_t patternColor, Draw&& draw) {
  if (!painter) return;
  QvGcState* s = QvGetDrawState();
  std::unique_ptr<CQvGcScope> own;
  // A state for a different painter would send the figure to the wrong surface, so a scope is made
  // instead. It lives until the function returns, after the last write through s.
  if (!s || s->painter != painter) {
    own = std::make_unique<CQvGcScope>(painter, upi);
    s = &own->State();
  }
  QvGcState saved = *s;
  s->lineStyle = style;
  s->color = s->lineColor = color;
  s->lineWidth = width;
  s->fillColor = fill;
  s->fillPattern = pattern;
  s->patternColor = patternColor;
  draw();
  QvResetStroke(0);
  // The borrowed settings are put back one by one, so a change that draw makes to another field of
  // the state stays.
  s->lineStyle = saved.lineStyle;
  s->color = saved.color;
  s->lineColor = saved.lineColor;
  s->lineWidth = saved.lineWidth;
  s->fillColor = saved.fillColor;
  s->fillPattern = saved.fillPattern;
  s->patternColor = saved.patternColor;
}

// A QRect at (10, 20), 30 wide and 40 high, has right() 39 and bottom() 59; adding 1 gives the
// corner (40, 60) and keeps the full size.
QRectF Box(const QRect& r) {
  // Device rectangles name their right and bottom edges as coordinates.
  return QRectF(QPointF(r.left(), r.top()), QPointF(r.right() + 1, r.bottom() + 1)).normalized();
}

}  // namespace

// The order must match WithState's parameters: six int16_t values stand in a row, so a swap would
// compile unnoticed.
#define QVDC_STATE m_painter, m_unitsPerInch, m_lineStyle, m_lineColor, m_lineWidth, m_fillColor, \
                   m_fillPattern, m_patternColor

void CQvDrawContext::FillRect(const QRect& rect) {
  WithState(QVDC_STATE, [&] { QvFillRect(Box(rect)); });
}

void CQvDrawContext::DrawRoundRect(const QRect& rect, QSize rounding) {
  WithState(QVDC_STATE, [&] {
    // The rounding is the full size of the corner ellipse while Qt takes radii, so a width of 20
    // gives a radius of 10.
    QPainterPath path;
    path.addRoundedRect(Box(rect), std::abs(rounding.width()) / 2.0,
                        std::abs(rounding.height()) / 2.0);
    QvFillPath(path);
  });
}

void CQvDrawContext::DrawEllipse(const QRect& rect) {
  WithState(QVDC_STATE, [&] { QvFillEllipse(Box(rect)); });
}

void CQvDrawContext::DrawPolygon(const QPoint* points, int n) {
  if (!points || n < 2) return;
  std::vector<QPointF> pts(points, points + n);
  WithState(QVDC_STATE, [&] { QvFillPolygon(pts.data(), n); });
}

void CQvDrawContext::DrawPolyline(const QPoint* points, int n) {
  if (!points || n < 2) return;
  std::vector<QPointF> pts(points, points + n);
  WithState(QVDC_STATE, [&] { QvDrawPolylinePoints(pts.data(), n); });
}

void CQvDrawContext::DrawArc(const QRect& rect, QPoint start, QPoint end) {
  const QRectF box = Box(rect);
  const QPointF c = box.center();
  // Angles on the page, counter-clockwise, y growing downwards.
  auto angle = [&](QPoint p) {
    return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / 3.14159265358979323846;
  };
  const double a0 = angle(start);
  double sweep = angle(end) - a0;
  // The sweep must be positive to run counter-clockwise. From straight above (90) to the right (0)
  // the difference is -90, which becomes 270; equal angles give the whole ellipse.
  if (sweep <= 0) sweep += 360.0;
  WithState(QVDC_STATE, [&] {
    QPainterPath path;
    path.arcMoveTo(box, a0);
    path.arcTo(box, a0, sweep);
    QvGcState* s = QvGetDrawState();
    QPen pen = QvCurrentPen();
    // This leaves only the lambda, so WithState still restores the settings.
    if (!s || pen.style() == Qt::NoPen) return;
    s->painter->save();
    s->painter->setRenderHint(QPainter::Antialiasing, s->antialias);
    s->painter->strokePath(path, pen);
    s->painter->restore();
  });
}

void CQvDrawContext::DrawItem(CQvDrawableItem* item, const QRect& rect, int16_t aspect) {
  if (!item || !m_painter) return;
  // Whatever pen, clip or transform the item sets on the painter ends with this pair of calls.
  m_painter->save();
  item->DrawInto(*m_painter, Box(rect), aspect);
  m_painter->restore();
}

QFont CQvDrawContext::MakeQFont() const {
  // With no font selected, the height stands for 10 points: at 96 units an inch, 13.33 rounds to
  // 13.
  QvFontDescription d = m_font ? m_font->Description() : QvMakeFontDescription(
      static_cast<int16_t>(std::lround(10.0 * m_unitsPerInch / 72.0)), false, false, false, 0, "");
  QFont font(d.face);
  font.setBold(d.bold);
  font.setItalic(d.italic);
  font.setUnderline(d.underline);
  font.setStyleStrategy(QFont::PreferOutline);
  font.setHintingPreference(QFont::PreferNoHinting);
  // The resolution cancels out: a height of 40 at 96 dpi gives 30 points, which Qt turns back into
  // 40 units. The lower bound below keeps the size positive, as Qt requires.
  double dpi = m_painter && m_painter->device() ? m_painter->device()->logicalDpiY() : 72.0;
  if (dpi <= 0) dpi = 72.0;
  // A height of h device units: points = h x 72 / units per inch, and Qt
  // sizes points by the device's resolution in the painter's coordinates.
  font.setPointSizeF(std::max(0.01, std::abs(d.height) * 72.0 / dpi));
  return font;
}

void CQvDrawContext::DrawText(QPoint at, const QString& text) {
  if (!m_painter || text.isEmpty() || m_lineColor == QV_COLOR_NONE) return;
  const QFont font = MakeQFont();
  QFontMetricsF fm(font, m_painter->device());
  m_painter->save();
  m_painter->setRenderHint(QPainter::TextAntialiasing, true);
  m_painter->setFont(font);
  m_painter->setPen(QvColorFromIndex(m_lineColor));
  m_painter->translate(at);
  // Moving the origin first makes the text turn about the given point. Qt's positive angles run
  // clockwise on the page, hence the minus: 900 tenths become rotate(-90).
  if (m_font && m_font->Description().angle) m_painter->rotate(-m_font->Description().angle / 10.0);
  // Qt places text by its baseline, so the ascent moves it down until its top lies at the point.
  m_painter->drawText(QPointF(0, fm.ascent()), text);
  m_painter->restore();
}

QSize CQvDrawContext::GetTextExtent(const QString& text) {
  const QFont font = MakeQFont();
  QFontMetricsF fm = m_painter && m_painter->device() ? QFontMetricsF(font, m_painter->device())
                                                      : QFontMetricsF(font);
  // Fractions round up so that the text fits: a width of 41.2 gives 42. The font's angle plays no
  // part; this is the size before turning.
  return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text))),
               static_cast<int>(std::ceil(fm.height())));
}

CQvFontObject* CQvDrawContext::GetFont() {
  // The caller gets a reference of its own; without it, the caller's release would use up the one
  // held here.
  if (m_font) m_font->AddRef();
  return m_font.get();
}

int16_t CQvDrawContext::SelectFont(CQvFontObject* font) {
  // A null font is refused and the earlier selection stays.
  if (!font) return 0;
  m_font = font;
  return 1;
}
