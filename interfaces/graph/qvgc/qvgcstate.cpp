// The drawing state: palette, pens, fonts, the current state and its setters.
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "qvgc.h"
#include "qvgcimpl.h"

namespace {

// The framework's colour list, in its order.
const QRgb kPalette[QV_PALETTE_SIZE] = {
    qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),     qRgb(0, 128, 128),
    qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0),   qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
    qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),   qRgb(255, 255, 255),
};

// The state that the free functions of this file read and write. CQvGcScope points it at its own
// state and puts the former pointer back when it ends. While it is null the setters return without
// doing anything.
QvGcState* g_current = nullptr;

}  // namespace

QColor QvColorFromIndex(int16_t color) {
  // The no-colour code is tested before the range, so it stays transparent whatever its number;
  // other codes outside the palette turn black.
  if (color == QV_COLOR_NONE) return QColor(Qt::transparent);
  if (color < 0 || color >= QV_PALETTE_SIZE) return QColor(kPalette[0]);
  return QColor(kPalette[color]);
}

int16_t QvNearestColorIndex(const QColor& color) {
  if (color.alpha() == 0) return QV_COLOR_NONE;
  int16_t best = 0;
  long bestDistance = -1;
  for (int16_t i = 0; i < QV_PALETTE_SIZE; ++i) {
    long dr = qRed(kPalette[i]) - color.red(), dg = qGreen(kPalette[i]) - color.green(),
         db = qBlue(kPalette[i]) - color.blue();
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie: grey 64,64,64 is equally far (12288)
    // from black and from 128,128,128, and gives 0.
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::vector<double> QvDashPattern(int16_t style) {
  // Lengths in points: dash, gap, dash, gap ...
  switch (style) {
    case 2: return {1, 2};
    case 3: return {6, 2, 1, 2};
    case 4: return {4, 2};
    case 5: return {12, 3};
    case 6: return {6, 2, 1, 2, 1, 2};
    case 7: return {8, 2, 4, 2};
    case 8: return {8, 3};
    case 9: return {2, 2};
    // Codes without a pattern give an empty list, which MakePen takes as a solid line.
    default: return {};
  }
}

QRectF QvGcState::PlotRect() const {
  return QRectF(plotOrigin.x() * unitsPerInch, plotOrigin.y() * unitsPerInch,
                plotExtent.width() * unitsPerInch, plotExtent.height() * unitsPerInch);
}

QvGcState* QvGetDrawState() { return g_current; }

namespace {
bool g_unitWidths = false;
}  // namespace

CQvGcUnitWidths::CQvGcUnitWidths() : m_previous(g_unitWidths) { g_unitWidths = true; }
// Restoring the saved value instead of clearing the flag lets these objects nest.
CQvGcUnitWidths::~CQvGcUnitWidths() { g_unitWidths = m_previous; }
bool CQvGcUnitWidths::Active() { return g_unitWidths; }

// The current pointer refers to a member of this object, so nested scopes must end in reverse
// order of their creation.
CQvGcScope::CQvGcScope(QPainter* painter, float unitsPerInch) : m_previous(g_current) {
  m_state.painter = painter;
  m_state.unitsPerInch = unitsPerInch > 0 ? unitsPerInch : QV_DRAWING_UNITS_PER_INCH;
  g_current = &m_state;
}

CQvGcScope::~CQvGcScope() {
  // Paints a stroke that is still open, so the painter must be alive and active when the scope
  // ends. It has to come before the pointer is put back.
  qvgc::EndStroke(m_state);
  g_current = m_previous;
}

QTransform QvPageTransform(double pixelsPerInch, double unitsPerInch, QPointF originPixels) {
  // With 200 pixels and 100 units per inch the scale is 2, so unit x lands on pixel 2x + origin.
  double s = pixelsPerInch / (unitsPerInch > 0 ? unitsPerInch : QV_DRAWING_UNITS_PER_INCH);
  return QTransform(s, 0, 0, s, originPixels.x(), originPixels.y());
}

// ---------------------------------------------------------------- setters

#define QVGC_STATE_OR_RETURN \
  QvGcState* s = g_current;  \
  if (!s) return

void QvSetColor(int16_t color) {
  QVGC_STATE_OR_RETURN;
  s->color = color;
  s->lineColor = color;
}
void QvSetLineWidth(int16_t width) {
  QVGC_STATE_OR_RETURN;
  s->lineWidth = width;
}
void QvSetLineStyle(int16_t style) {
  QVGC_STATE_OR_RETURN;
  // The open stroke is painted with the style in force when it ends, so it must end before the new
  // style is stored.
  qvgc::EndStroke(*s);
  s->lineStyle = style;
}
void QvSetPenWidth(int16_t width) {
  QVGC_STATE_OR_RETURN;
  s->penWidth = width;
}
void QvSetSymbolSize(float inches) {
  QVGC_STATE_OR_RETURN;
  s->symbolSize = inches;
}
void QvSetSymbolShape(int16_t shape) {
  QVGC_STATE_OR_RETURN;
  s->symbolShape = shape;
}
void QvSetDrawSwitch(int16_t on) {
  QVGC_STATE_OR_RETURN;
  s->drawSwitch = on ? 1 : 0;
}
void QvSetFill(int16_t fillColor, int16_t pattern, int16_t patternColor) {
  QVGC_STATE_OR_RETURN;
  s->fillColor = fillColor;
  s->fillPattern = pattern;
  s->patternColor = patternColor;
}
void QvSetTextFont(const QString& face, float points, bool bold, bool italic, bool underline) {
  QVGC_STATE_OR_RETURN;
  // An empty face or a size of zero or less keeps the former value, while the three flags below
  // are overwritten by each call.
  if (!face.isEmpty()) s->fontFace = face;
  if (points > 0) s->fontSize = points;
  s->fontBold = bold;
  s->fontItalic = italic;
  s->fontUnderline = underline;
}
void QvSetTextColor(int16_t color) {
  QVGC_STATE_OR_RETURN;
  s->textColor = color;
}
void QvSetTextState(int16_t state) {
  QVGC_STATE_OR_RETURN;
  s->textState = state;
}
void QvSetStateItem(int16_t item, int16_t value) {
  QVGC_STATE_OR_RETURN;
  if (item == 98) s->defaultColor = value;
}
void QvSetDrawFlagA(int16_t flag) {
  QVGC_STATE_OR_RETURN;
  s->drawFlagA = static_cast<uint8_t>(flag);
}
void QvSetDrawFlagB(int16_t flag) {
  QVGC_STATE_OR_RETURN;
  s->drawFlagB = static_cast<uint8_t>(flag);
}
void QvSetPlotOrigin(float xInches, float yInches) {
  QVGC_STATE_OR_RETURN;
  s->plotOrigin = QPointF(xInches, yInches);
}
void QvSetPlotExtent(float wInches, float hInches) {
  QVGC_STATE_OR_RETURN;
  s->plotExtent = QSizeF(wInches, hInches);
}

// ---------------------------------------------------------------- pens and fonts

namespace qvgc {

double DevicePixelInUnits(const QvGcState& s) {
  if (!s.painter) return 1.0;
  const QTransform t = s.painter->deviceTransform();
  // The root of the determinant is the mean scale of both axes: scaling by 2 and 8 gives 4, so a
  // pixel is 0.25 units. The absolute value allows for mirrored axes.
  double scale = std::sqrt(std::fabs(t.determinant()));
  return scale > 0 ? 1.0 / scale : 1.0;
}

QPen MakePen(const QvGcState& s, int16_t color, int16_t widthPoints, int16_t style) {
  if (color == QV_COLOR_NONE || style <= 0) return QPen(Qt::NoPen);
  // Never thinner than one pixel of the device, so hairlines stay visible and
  // dash lengths stay in inches whatever the device.
  double pixel = DevicePixelInUnits(s);
  // The switch changes the unit of the width alone; dashes below are still measured in points.
  const double unit = CQvGcUnitWidths::Active() ? 1.0 : s.UnitsPerPoint();
  double width = widthPoints > 0 ? widthPoints * unit : pixel;
  if (width < pixel) width = pixel;
  QPen pen(QvColorFromIndex(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setCosmetic(false);
  std::vector<double> dashes = QvDashPattern(style);
  if (!dashes.empty()) {
    QList<qreal> pattern;
    // Qt counts dash lengths in pen widths, hence the division. A 4 point dash on a 2 point pen
    // becomes 2. The floor of 0.5 keeps dashes from vanishing on wide pens.
    for (double d : dashes) pattern.append(std::max(d * s.UnitsPerPoint() / width, 0.5));
    pen.setDashPattern(pattern);
  }
  return pen;
}

// Safe to call with nothing open: it then just resets the path. A path of a single element has no
// line to paint and is dropped.
void EndStroke(QvGcState& s) {
  if (s.strokeOpen && s.painter && s.stroke.elementCount() > 1)
    s.painter->strokePath(s.stroke, MakePen(s, s.lineColor, s.lineWidth, s.lineStyle));
  s.stroke = QPainterPath();
  s.strokeOpen = false;
}

QFont MakeFont(const QvGcState& s, float points) {
  QFont font(s.fontFace);
  font.setBold(s.fontBold);
  font.setItalic(s.fontItalic);
  font.setUnderline(s.fontUnderline);
  font.setStyleStrategy(QFont::PreferOutline);
  font.setHintingPreference(QFont::PreferNoHinting);
  // Qt sizes a font of p points at p x dpi / 72 pixels of the device, in the
  // painter's own coordinates: choose the size that gives `points` in device
  // units.
  double dpi = 72.0;
  if (s.painter && s.painter->device()) dpi = s.painter->device()->logicalDpiY();
  if (dpi <= 0) dpi = 72.0;
  // For 12 points at 1440 units per inch and 96 dpi this sets 180, which Qt turns into 180 x 96 /
  // 72 = 240 units, a sixth of an inch. The lower bound is there because Qt rejects sizes of zero
  // or less.
  font.setPointSizeF(std::max(0.01, points * s.unitsPerInch / dpi));
  return font;
}

void ApplyClip(QvGcState& s) {
  if (!s.painter) return;
  // Intersecting can only narrow a clip already set, so callers save the painter first and restore
  // it afterwards.
  if (s.drawSwitch && !s.plotExtent.isEmpty())
    s.painter->setClipRect(s.PlotRect(), Qt::IntersectClip);
}

}  // namespace qvgc

QPen QvCurrentPen() {
  QvGcState* s = g_current;
  if (!s) return QPen(Qt::NoPen);
  return qvgc::MakePen(*s, s->lineColor, s->lineWidth, s->lineStyle);
}

QFont QvCurrentFont() {
  QvGcState* s = g_current;
  if (!s) return QFont();
  return qvgc::MakeFont(*s, s->fontSize);
}
