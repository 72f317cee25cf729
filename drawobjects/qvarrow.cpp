/*
 * Keeps an arrow as two end points with head measures, and lets it be drawn, hit, moved and
 * reshaped. The object changes its points through the Apply calls or, when scaled, directly. The
 * shape takes an outline lengthened by the heads for hit testing and bounds, but draws from the
 * true end points through the shared drawing state. The item reads the attributes in Update,
 * places four handles in Recompute, and turns a drag back into new attribute values, which it
 * hands over in one call.
 */
#include "qvarrow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gsattr.h"
#include "gsoutline.h"
#include "qvgc.h"
#include "qvgr.h"
#include "qvgrattr.h"

const QvDrawField CQvArrow::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_LINE_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_LINE_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_LINE_WIDTH, Short, width),
    QVDRAW_FIELD(Data, ATTR_HEAD_STYLE, Short, headStyle),
    QVDRAW_FIELD(Data, ATTR_HEAD_COLOR, Short, headColor),
    QVDRAW_FIELD(Data, ATTR_HEAD_POSITION, Short, headPosition),
    QVDRAW_FIELD(Data, ATTR_HEAD_LENGTH, Float, headLength),
    QVDRAW_FIELD(Data, ATTR_HEAD_WIDTH, Float, headWidth),
    QVDRAW_FIELD(Data, ATTR_ARROW_START, Coord, start),
    QVDRAW_FIELD(Data, ATTR_ARROW_END, Coord, end),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvArrow::kFieldCount = std::size(CQvArrow::kFields);
IMPLEMENT_SERIAL(CQvArrow, CQvDrawObject, 0)
CQvTypeRecord CQvArrow::typeInfo;
// Attribute ids outside the arrow's own table are looked up in the graph object's map.
const QV_IDMAP CQvArrow::attributeMap = {&CQvGraphDocObject::attributeMap,
                                         QvDrawMapEntries(kFields, kFieldCount)};

// The size keeps its signs, because it also tells the direction: a start of (3, 2) and an end of
// (1, 5) give -2 by 3.
int16_t CQvArrow::GetObjectSize(float& width, float& height) const {
  width = m_d.end.x - m_d.start.x;
  height = m_d.end.y - m_d.start.y;
  return 1;
}

int16_t CQvArrow::ResizeObject(float& first, float& second, CQvEditContext* context,
                               CQvAttrObject* target) {
  // The signs are kept here too, unlike in the kinds that take absolute values, so giving back the
  // size just read leaves the arrow as it was. The start stays fixed and the end moves.
  ApplyCoord(ATTR_ARROW_END, CQvCoord2D(m_d.start.x + first, m_d.start.y + second), context,
             target);
  return 1;
}

int16_t CQvArrow::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                         CQvAttrObject* target) {
  return MoveEnds(corner, context, target);
}

int16_t CQvArrow::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  return NormaliseEnds(m_d.start, m_d.end, a, b, origin);
}

int16_t CQvArrow::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  // Scaling both ways takes the heads along in any case; scaling one way does so if the option for
  // symbols is set.
  const bool heads = direction == 0 || QvGetScaleSymbolsOption();
  // The head's length goes with x and its width with y, whichever way the arrow points. Scaling
  // both ways by 2 turns a head of 0.15 by 0.1 into 0.3 by 0.2.
  if (direction == 0 || direction == 1) {
    if (heads) m_d.headLength *= f;
    // The comma keeps both assignments under the one condition; ends in graph units are tied to
    // the axes and stay.
    if (!m_d.inGraphUnits) m_d.start.x *= f, m_d.end.x *= f;
  }
  if (direction == 0 || direction == 2) {
    if (heads) m_d.headWidth *= f;
    if (!m_d.inGraphUnits) m_d.start.y *= f, m_d.end.y *= f;
  }
  return 1;
}

CQvEditShape* CQvArrow::NewShape(CQvEditorContext* context) {
  return new CQvArrowShape(context, this);
}

void CQvArrow::OutlineEnds(CQvCoord2D& s, CQvCoord2D& e) const {
  s = m_d.start;
  e = m_d.end;
  const float dx = e.x - s.x, dy = e.y - s.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Half the head length as a fraction of the shaft. For a shaft from (0, 0) to (3, 0) and a head
  // of 0.15, k is 0.025 and a head at the end moves that end to (3.075, 0). A shaft without length
  // has no direction, so k is 0 and nothing moves.
  const float k = d > 0 ? m_d.headLength * 0.5f / d : 0.0f;
  const int16_t p = m_d.headPosition;
  if (p == 3 || p == 2) s = CQvCoord2D(s.x - k * dx, s.y - k * dy);
  if (p == 1 || p == 2) e = CQvCoord2D(e.x + k * dx, e.y + k * dy);
}

std::string CQvArrow::HeadPattern(float& ratio) const {
  int16_t style = m_d.headStyle;
  ratio = 1.0f;
  // The test also guards the division. The default head gives 0.15 / 0.05 = 3, and with style 1
  // and position 1 the text is "11".
  if (m_d.headLength > 0 && m_d.headWidth > 0) ratio = m_d.headLength / (m_d.headWidth * 0.5f);
  else style = 0;
  // Two 16-bit numbers take at most six characters each, so with the closing zero 13 of the 16
  // bytes are used.
  char text[16];
  std::snprintf(text, sizeof text, "%d%d", style, m_d.headPosition);
  return text;
}

// ---------------------------------------------------------------- shape

void CQvArrowShape::Recompute() {
  auto* arrow = dynamic_cast<CQvArrow*>(GetObject());
  CQvCoordSystem* cs = arrow ? arrow->GetCoordSystem() : nullptr;
  if (!cs) return;
  CQvCoord2D s, e;
  arrow->OutlineEnds(s, e);
  CQvRef<CQvOutline> outline;
  // If no segment can be made, the shape goes on with the outline it had.
  if (cs->CreateSegment(s, e, outline) && outline) TakeOutline(outline.get());
}

CQvEditShape* CQvArrowShape::HitTest(QPointF device) {
  auto* arrow = dynamic_cast<CQvArrow*>(GetObject());
  if (!m_outline || !arrow) return nullptr;
  // The reach grows with the head and the line: a head width of 0.1 and a line width of 10 give
  // 22.8 + 10 + 25 = 57.8.
  const double width = arrow->D().headWidth * 228.0 + arrow->D().width + 25.0;
  const CQvCoord2D q(static_cast<float>(device.x()), static_cast<float>(device.y()));
  return m_outline->HitTest(q, static_cast<float>(width)) ? this : nullptr;
}

int16_t CQvArrowShape::GetBounds(QRect& bounds) const {
  auto* arrow = dynamic_cast<CQvArrow*>(GetObject());
  if (!m_outline || !arrow) return 0;
  const int m = arrow->D().width / 2 + 1;
  // The larger head measure counts, because the head may point in any direction and its corners
  // lie off the line. Half of it, plus the margin for the stroke, surrounds the lengthened
  // outline.
  const int g =
      QvLogicalToDeviceSize(GetView(), std::max(arrow->D().headWidth, arrow->D().headLength)) / 2 + m;
  CQvCoord2D lo, hi;
  m_outline->GetBounds(lo, hi, static_cast<float>(g));
  bounds = QRect(QPoint(static_cast<int16_t>(lo.x), static_cast<int16_t>(lo.y)),
                 QPoint(static_cast<int16_t>(hi.x), static_cast<int16_t>(hi.y)));
  return 1;
}

CQvEditItem* CQvArrowShape::CreateItem() { return new CQvArrowItem(this, 1); }

void CQvArrowShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  auto* arrow = dynamic_cast<CQvArrow*>(GetObject());
  if (!arrow) return;
  // Called before the early return below, so the axes are told of hidden arrows as well.
  arrow->NotifyAxesUse();
  const CQvArrow::Data& d = arrow->D();
  // A colour of -1 means none. With one of the two colours left there is still a shaft or a head
  // to draw.
  if (d.hidden || (d.headColor == -1 && d.color == -1)) return;
  // The line settings go into the shared drawing state and not into dc, because QvDrawArrowLine at
  // the end is given no context. A shaft colour of -1 is then written into that state directly,
  // while the head's colour travels as an argument of its own.
  QvSetColor(d.color);
  if (d.color == -1)
    if (QvGcState* s = QvGetDrawState()) s->lineColor = -1;
  QvSetLineStyle(d.style);
  QvSetLineWidth(d.width);
  float ratio = 1.0f;
  const std::string pattern = arrow->HeadPattern(ratio);
  CQvCoordPoint a, b;
  // These are the stored ends, not the lengthened ones from OutlineEnds, which serve hit testing
  // and bounds.
  if (!CoordToDevice(d.start, a) || !CoordToDevice(d.end, b)) return;
  int16_t headColor = d.headColor;
  // Without a context the fill settings are skipped and the arrow is still drawn.
  if (dc) {
    const int16_t fill = 0;
    dc->SetFillPattern(&fill);
    dc->SetFillBackground(&headColor);
  }
  // The head length is wanted in inches: it is turned into device units for this view and divided
  // by the units per inch of the target, or by the default when there is no context.
  const float perInch = dc ? dc->UnitsPerInch() : QV_DRAWING_UNITS_PER_INCH;
  const float hl = QvLogicalToDeviceSize(GetView(), d.headLength) / perInch;
  QvDrawArrowLine(a.x, a.y, b.x, b.y, ratio, hl, pattern.c_str(), d.headColor);
  // After a finished drawing the style goes to 1 and the width to 0, so that this arrow's line
  // settings do not carry over to what is drawn next.
  QvSetLineStyle(1);
  QvSetLineWidth(0);
}

// ---------------------------------------------------------------- item

CQvArrowItem::CQvArrowItem(CQvEditShape* shape, int16_t flag) : CQvPointItem(shape, flag) {
  // Called here because the base constructor cannot dispatch to this class's Update.
  Update();
}

// The points and head measures must all be readable, with two numbers for each point, before a
// member changes; otherwise the item keeps its former state. The head position may be missing and
// then counts as 1, at the end.
bool CQvArrowItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue s(ATTR_ARROW_START), e(ATTR_ARROW_END), l(ATTR_HEAD_LENGTH), w(ATTR_HEAD_WIDTH);
  double a[2], b[2];
  if (!s.GetFrom(object) || s.GetNumbers(a, 2) != 2 || !e.GetFrom(object) ||
      e.GetNumbers(b, 2) != 2 || !l.GetFrom(object) || !w.GetFrom(object))
    return false;
  m_start = CQvCoord2D(static_cast<float>(a[0]), static_cast<float>(a[1]));
  m_end = CQvCoord2D(static_cast<float>(b[0]), static_cast<float>(b[1]));
  m_headLength = static_cast<float>(l.GetDouble());
  m_headWidth = static_cast<float>(w.GetDouble());
  CQvAttrValue p(ATTR_HEAD_POSITION);
  m_headPosition = p.GetFrom(object) ? static_cast<int16_t>(p.GetLong()) : int16_t{1};
  Recompute();
  return true;
}

void CQvArrowItem::Recompute() {
  // The head handles sit at the head's tip: the start when the head is
  // there alone, else the end.
  const bool atStart = m_headPosition == 3;
  const CQvCoord2D& t = atStart ? m_start : m_end;
  const CQvCoord2D& o = atStart ? m_end : m_start;
  const double dx = t.x - o.x, dy = t.y - o.y, d = std::sqrt(dx * dx + dy * dy);
  // The unit vector runs from the far end to the tip. With both ends in one place it is taken as
  // (0, 1), which avoids dividing by zero and still spreads the two corners apart.
  const double ux = d != 0 ? dx / d : 0.0, uy = d != 0 ? dy / d : 1.0;
  // The normal is the direction turned by a quarter. From (0, 0) to (3, 0) with a head of 0.15 by
  // 0.1, the direction is (1, 0), the normal (0, -1), and the corners are (2.85, -0.05) and (2.85,
  // 0.05).
  const double nx = uy, ny = -ux, L = m_headLength, W = m_headWidth;
  // The order is fixed: 0 is the start, 1 the end, 2 and 3 the corners. DragHandle and MoveBy
  // choose by these numbers.
  m_coords = {m_start, m_end,
              CQvCoord2D(static_cast<float>(t.x - L * ux + W / 2 * nx),
                         static_cast<float>(t.y - L * uy + W / 2 * ny)),
              CQvCoord2D(static_cast<float>(t.x - L * ux - W / 2 * nx),
                         static_cast<float>(t.y - L * uy - W / 2 * ny))};
  m_points.clear();
  for (const CQvCoord2D& c : m_coords) {
    CQvCoordPoint p;
    // A point is added even when there is no shape, so both vectors keep the same length.
    if (m_shape) m_shape->CoordToDevice(c, p);
    m_points.emplace_back(p.x, p.y);
  }
}

std::vector<QPoint> CQvArrowItem::OutlinePoints() const {
  if (m_points.size() < 4) return {};
  return {m_points[0], m_points[1], m_points[2], m_points[3], m_points[1]};
}

void CQvArrowItem::DrawHandles(QPainter& painter, const QTransform& toWindow) const {
  // CQvItemPart is given a non-const item, hence the cast; the parts live for one pass of the
  // loop.
  auto* self = const_cast<CQvArrowItem*>(this);
  for (int i : {2, 3, 0, 1}) {
    CQvItemPart part(i, self);
    part.Draw(painter, toWindow);
  }
}

// The shaft alone counts as the body, with twice the given tolerance; the head's corners are not
// tested here.
bool CQvArrowItem::InBody(QPointF device, double tolerance) const {
  if (m_points.size() < 2) return false;
  return HitTestSegment(static_cast<float>(m_points[0].x()), static_cast<float>(m_points[0].y()),
                        static_cast<float>(m_points[1].x()), static_cast<float>(m_points[1].y()),
                        static_cast<float>(device.x()), static_cast<float>(device.y()),
                        static_cast<float>(2 * tolerance));
}

int16_t CQvArrowItem::MoveBy(QPoint offset) {
  if (!m_shape || m_points.size() < 2) return 0;
  CQvCoord2D s, e;
  // Both ends are shifted in device units and converted one by one, because on an axis that is not
  // linear a single offset in coordinates would not move both ends equally on the screen. Nothing
  // is applied unless both conversions succeed.
  if (!m_shape->DeviceToCoord(QPointF(m_points[0] + offset), s) ||
      !m_shape->DeviceToCoord(QPointF(m_points[1] + offset), e))
    return 0;
  CQvAttrValue vs(ATTR_ARROW_START), ve(ATTR_ARROW_END);
  const double a[2] = {s.x, s.y}, b[2] = {e.x, e.y};
  vs.SetNumbers(a, 2);
  ve.SetNumbers(b, 2);
  CQvAttrValue* values[] = {&vs, &ve};
  return QvApplyValues(m_shape->GetObject(), values, 2);
}

int16_t CQvArrowItem::DragHandle(int handle, QPoint offset) {
  if (!m_shape || handle < 0 || handle >= static_cast<int>(m_points.size())) return 0;
  CQvCoord2D q;
  if (!m_shape->DeviceToCoord(QPointF(m_points[handle] + offset), q)) return 0;
  if (handle == 0 || handle == 1) {
    CQvAttrValue v(handle == 0 ? ATTR_ARROW_START : ATTR_ARROW_END);
    const double xy[2] = {q.x, q.y};
    v.SetNumbers(xy, 2);
    CQvAttrValue* values[] = {&v};
    return QvApplyValues(m_shape->GetObject(), values, 1);
  }
  // A head corner: the head is measured from the end of the shaft nearer q.
  const CQvCoord2D& S = m_coords[0];
  const CQvCoord2D& E = m_coords[1];
  const double sx = E.x - S.x, sy = E.y - S.y, d2 = sx * sx + sy * sy;
  // The small substitute keeps the divisions below defined when start and end coincide.
  const double D = d2 > 0 ? std::sqrt(d2) : 0.01;
  const double eS = (q.x - S.x) * (q.x - S.x) + (q.y - S.y) * (q.y - S.y);
  const double eE = (q.x - E.x) * (q.x - E.x) + (q.y - E.y) * (q.y - E.y);
  float t;
  double h2;
  // The three squared distances give the foot of q on the shaft, measured from the nearer end; a
  // tie goes to the end point. For a shaft from (0, 0) to (3, 0) and q at (2.8, 0.1), eE is 0.05
  // and eS 7.85, so t = (9 + 0.05 - 7.85) / 6 = 0.2 is the head length. What remains, 0.05 - 0.04
  // = 0.01, is the squared distance from the shaft.
  if (eS < eE) {
    t = static_cast<float>((D * D + eS - eE) / (2 * D));
    h2 = eS - static_cast<double>(t) * t;
  } else {
    t = static_cast<float>((D * D + eE - eS) / (2 * D));
    h2 = eE - static_cast<double>(t) * t;
  }
  CQvAttrValue w(ATTR_HEAD_WIDTH), l(ATTR_HEAD_LENGTH);
  // Twice the distance from the shaft, 0.2 in that example. On the shaft itself h2 is zero or
  // slightly negative from rounding, so the root is not taken and a width of 0.01 is used.
  w.SetDouble(h2 > 0 ? static_cast<float>(2 * std::sqrt(h2)) : 0.01f);
  l.SetDouble(t);
  CQvAttrValue* values[] = {&w, &l};
  return QvApplyValues(m_shape->GetObject(), values, 2);
}
