/*
 * Keeps an arc as a centre, two radii and two angles in degrees, and turns these into an outline,
 * a drawing and draggable handles. The field table makes the stored values reachable by attribute
 * id; resizing and moving write through the Apply calls, while scaling changes the stored values
 * directly. The shape's Recompute builds the rectangle of the whole ellipse, which hit testing and
 * bounds then read, whereas Draw builds its own outlines from the current values. The item copies
 * the angles in Update, appends the two arc ends behind the ellipse's eight handles, and writes a
 * dragged end back as an angle attribute.
 */
#include "qvarc.h"

#include <algorithm>
#include <cmath>

#include "gsattr.h"
#include "qvexcept.h"
#include "qvgrattr.h"

// The type named in a row has to fit the member it points at: int16_t as Short, float as Float,
// CQvCoord2D as Coord.
const QvDrawField CQvArc::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_LINE_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_LINE_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_LINE_WIDTH, Short, width),
    QVDRAW_FIELD(Data, ATTR_CENTRE, Coord, centre),
    QVDRAW_FIELD(Data, ATTR_X_RADIUS, Float, xRadius),
    QVDRAW_FIELD(Data, ATTR_Y_RADIUS, Float, yRadius),
    QVDRAW_FIELD(Data, ATTR_START_ANGLE, Float, startAngle),
    QVDRAW_FIELD(Data, ATTR_END_ANGLE, Float, endAngle),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvArc::kFieldCount = std::size(CQvArc::kFields);
IMPLEMENT_SERIAL(CQvArc, CQvDrawObject, 0)
CQvTypeRecord CQvArc::typeInfo;
// The table and its count stay defined above this line, because initialisers within one source run
// in the order of definition. An id that is not in the arc's own entries is left to the graph
// object's map, which is chained as the parent.
const QV_IDMAP CQvArc::attributeMap = {&CQvGraphDocObject::attributeMap,
                                       QvDrawMapEntries(kFields, kFieldCount)};

int16_t CQvArc::GetObjectSize(float& width, float& height) const {
  width = static_cast<float>(m_d.xRadius * 2.0);
  height = static_cast<float>(m_d.yRadius * 2.0);
  return 1;
}

int16_t CQvArc::ResizeObject(float& first, float& second, CQvEditContext* context,
                             CQvAttrObject* target) {
  // The absolute values go back to the caller too, since both parameters are references.
  first = std::fabs(first);
  second = std::fabs(second);
  // The wanted size becomes a ratio to the present one: with a radius of 0.5 and a wanted width of
  // 3 the factor is 3 and the new radius 1.5. A radius of zero has no ratio, so the factor 1
  // avoids the division and the radius stays zero.
  const double fx = m_d.xRadius * 2.0 != 0 ? first / (m_d.xRadius * 2.0) : 1.0;
  const double fy = m_d.yRadius * 2.0 != 0 ? second / (m_d.yRadius * 2.0) : 1.0;
  const auto a = static_cast<float>(m_d.xRadius * fx), b = static_cast<float>(m_d.yRadius * fy);
  ApplyFloat(ATTR_X_RADIUS, a, context, target);
  ApplyFloat(ATTR_Y_RADIUS, b, context, target);
  return 1;
}

int16_t CQvArc::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                       CQvAttrObject* target) {
  // The arc's reference point is its centre.
  if (context && !GetHostObject()) {
    // Within an edit and without a host object, the present size is converted and applied before
    // the centre is set. Both changes go to the same context.
    float w = 0, h = 0;
    if (GetObjectSize(w, h)) {
      PageToParent(w, h);
      ResizeObject(w, h, context, target);
    }
  }
  ApplyCoord(ATTR_CENTRE, corner, context, target);
  return 1;
}

// Two different points are a real drag: the origin becomes their midpoint, which fits a kind
// placed by its centre, and a and b stay as given. Two equal points are a plain click: a and b
// then receive the arc's present box and origin is left alone. For a centre of (2, 3) and radii of
// 0.5 this gives a = (1.5, 3.5) and b = (2.5, 2.5), so a has the larger y.
int16_t CQvArc::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  if (a.x != b.x || a.y != b.y) {
    origin = CQvCoord2D((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    return 1;
  }
  float w = 0, h = 0;
  GetObjectSize(w, h);
  w = std::fabs(w), h = std::fabs(h);
  a = CQvCoord2D(m_d.centre.x - w * 0.5f, m_d.centre.y + h * 0.5f);
  b = CQvCoord2D(m_d.centre.x + w * 0.5f, m_d.centre.y - h * 0.5f);
  return 1;
}

// Direction 0 scales both ways, 1 the x values and 2 the y values; another number changes nothing
// and still returns 1. A centre in graph units is a position on the axes, so it stays where it is
// while the radii change.
int16_t CQvArc::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  if (direction == 0 || direction == 1) {
    m_d.xRadius *= f;
    if (!m_d.inGraphUnits) m_d.centre.x *= f;
  }
  if (direction == 0 || direction == 2) {
    m_d.yRadius *= f;
    if (!m_d.inGraphUnits) m_d.centre.y *= f;
  }
  return 1;
}

CQvEditShape* CQvArc::NewShape(CQvEditorContext* context) { return new CQvArcShape(context, this); }

// The angle is the parameter of the ellipse, not the direction seen from the centre. With radii 2
// and 1, 45 degrees gives an offset of about (1.41, 0.71), which lies at some 27 degrees. YSense
// sets which way y grows, and whoever turns a point back into an angle has to apply it as well.
CQvCoord2D CQvArc::PointAt(float degrees) const {
  const double u = degrees * kQvDegreeToRadian;
  return CQvCoord2D(static_cast<float>(m_d.centre.x + m_d.xRadius * std::cos(u)),
                    static_cast<float>(m_d.centre.y + YSense() * m_d.yRadius * std::sin(u)));
}

// ---------------------------------------------------------------- shape

void CQvArcShape::Recompute() {
  auto* arc = dynamic_cast<CQvArc*>(GetObject());
  CQvCoordSystem* cs = arc ? arc->GetCoordSystem() : nullptr;
  // Without a coordinate system the outline of the last successful call stays in place.
  if (!cs) return;
  const CQvArc::Data& d = arc->D();
  CQvRef<CQvOutline> outline;
  if (cs->CreateRectOutline(CQvCoord2D(d.centre.x - d.xRadius, d.centre.y - d.yRadius),
                            CQvCoord2D(d.centre.x + d.xRadius, d.centre.y + d.yRadius), outline) &&
      outline)
    TakeOutline(outline.get());
}

// The test covers the ellipse's whole rectangle, edges included, so a point in the empty part of
// the box also hits.
CQvEditShape* CQvArcShape::HitTest(QPointF device) {
  if (!m_outline) return nullptr;
  CQvCoord2D lo, hi;
  m_outline->GetBounds(lo, hi, 0.0f);
  return device.x() >= lo.x && device.x() <= hi.x && device.y() >= lo.y && device.y() <= hi.y
             ? this
             : nullptr;
}

int16_t CQvArcShape::GetBounds(QRect& bounds) const {
  auto* arc = dynamic_cast<CQvArc*>(GetObject());
  if (!m_outline || !arc) return 0;
  CQvCoord2D lo, hi;
  // Half the line width plus one is added so that the stroke lies inside the bounds; a width of 10
  // gives a margin of 6.
  m_outline->GetBounds(lo, hi, static_cast<float>(arc->D().width / 2 + 1));
  bounds = QRect(QPoint(static_cast<int16_t>(lo.x), static_cast<int16_t>(lo.y)),
                 QPoint(static_cast<int16_t>(hi.x), static_cast<int16_t>(hi.y)));
  return 1;
}

CQvEditItem* CQvArcShape::CreateItem() { return new CQvArcItem(this, 1); }

void CQvArcShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  // An exception of this family ends in the empty handler below, so a failing arc is left out and
  // the caller can go on drawing.
  try {
    auto* arc = dynamic_cast<CQvArc*>(GetObject());
    CQvCoordSystem* cs = arc ? arc->GetCoordSystem() : nullptr;
    if (!dc || !cs) return;
    // This comes before the test for hidden, so a hidden arc still reports the axes it uses.
    arc->NotifyAxesUse();
    const CQvArc::Data& d = arc->D();
    if (d.hidden) return;
    // One outline carries the ellipse's rectangle and the other the two end points, as a segment.
    // Both pass through the same forward mapping, so the ends stay in step with the box.
    CQvRef<CQvOutline> rect, ends;
    if (!cs->CreateRectOutline(CQvCoord2D(d.centre.x - d.xRadius, d.centre.y - d.yRadius),
                               CQvCoord2D(d.centre.x + d.xRadius, d.centre.y + d.yRadius), rect) ||
        !rect || !cs->CreateSegment(arc->PointAt(d.startAngle), arc->PointAt(d.endAngle), ends) ||
        !ends)
      return;
    rect->MapForward(*cs);
    ends->MapForward(*cs);
    dc->SetBorderStyle(&d.style);
    dc->SetBorderColor(&d.color);
    dc->SetBorderWidth(&d.width);
    CQvCoord2D lo, hi;
    rect->GetBounds(lo, hi, 0.0f);
    CQvRef<CQvCoordPointArray> points;
    if (!ends->GetPointArray(points) || !points || points->GetCount() < 2) return;
    const QvPoint16* p = points->GetData();
    // Rounded to the nearest unit, where a bare cast would cut 10.7 down to 10.
    const QRect r(QPoint(static_cast<int16_t>(std::lround(lo.x)), static_cast<int16_t>(std::lround(lo.y))),
                  QPoint(static_cast<int16_t>(std::lround(hi.x)), static_cast<int16_t>(std::lround(hi.y))));
    // Start goes before end; exchanging the two would draw the other piece of the ellipse.
    dc->DrawArc(r, QPoint(p[0].x, p[0].y), QPoint(p[1].x, p[1].y));
  } catch (CException&) {
  }
}

// ---------------------------------------------------------------- item

CQvArcItem::CQvArcItem(CQvEditShape* shape, int16_t flag) : CQvEllipseItem(shape, flag) {
  // While the base constructor runs, a virtual call cannot reach this class's override, so the
  // angles are first read here.
  Update();
}

// Both angles are read before either is stored, so a failed read keeps the old pair. They are
// stored ahead of the base's Update so that whatever it works out already finds the new values.
bool CQvArcItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue s(ATTR_START_ANGLE), e(ATTR_END_ANGLE);
  if (!s.GetFrom(object) || !e.GetFrom(object)) return false;
  m_start = static_cast<float>(s.GetDouble());
  m_end = static_cast<float>(e.GetDouble());
  return CQvEllipseItem::Update();
}

float CQvArcItem::YSense() const {
  auto* arc = m_shape ? dynamic_cast<CQvArc*>(m_shape->GetObject()) : nullptr;
  return arc ? arc->YSense() : 1.0f;
}

void CQvArcItem::Recompute() {
  // The base goes first because the centre and half axes used below are its results, and because
  // its eight handles must come before the two added here.
  CQvEllipseItem::Recompute();
  const double u1 = m_start * kQvDegreeToRadian, u2 = m_end * kQvDegreeToRadian;
  const float sense = YSense();
  // Start before end makes them handles 8 and 9, the numbers DragHandle relies on. Both vectors
  // grow together, so one index serves for either.
  for (double u : {u1, u2}) {
    const CQvCoord2D c(static_cast<float>(m_centre.x + m_a * std::cos(u)),
                       static_cast<float>(m_centre.y + sense * m_b * std::sin(u)));
    m_coords.push_back(c);
    CQvCoordPoint p;
    if (m_shape) m_shape->CoordToDevice(c, p);
    m_points.emplace_back(p.x, p.y);
  }
}

std::vector<QPoint> CQvArcItem::OutlinePoints() const {
  std::vector<QPoint> out;
  if (m_points.size() < 10) return out;
  // The arc from its start to its end as the draw context draws it:
  // counter-clockwise as seen, the way the angles turn.
  const double turn = 2 * 3.14159265358979;
  // The end is brought to within one turn after the start. From 270 to 90 degrees, 1.57 lies below
  // 4.71 and becomes 7.85, a sweep of half a turn; equal angles give a full turn.
  double t1 = m_start * kQvDegreeToRadian, t2 = m_end * kQvDegreeToRadian;
  while (t2 <= t1) t2 += turn;
  while (t2 > t1 + turn) t2 -= turn;
  const float sense = YSense();
  // 24 equal steps give 25 points, both ends of the arc included.
  for (int i = 0; i <= 24; ++i) {
    const double u = t1 + (t2 - t1) * i / 24;
    CQvCoordPoint p;
    m_shape->CoordToDevice(CQvCoord2D(static_cast<float>(m_centre.x + m_a * std::cos(u)),
                                      static_cast<float>(m_centre.y + sense * m_b * std::sin(u))),
                           p);
    out.emplace_back(p.x, p.y);
  }
  return out;
}

int16_t CQvArcItem::DragHandle(int handle, QPoint offset) {
  if (handle < 8) return CQvEllipseItem::DragHandle(handle, offset);
  if (!m_shape || handle > 9 || m_coords.size() < 10) return 0;
  // Dropped on the centre (within what the eye tells apart there) the
  // direction is none: the angle stays and nothing is changed.
  const QPoint dropped = m_points[handle] + offset;
  // Handles 0 and 2 are opposite corners of the ellipse's box, so their mean is the centre in
  // device units.
  const QPointF centre((m_points[0].x() + m_points[2].x()) * 0.5, (m_points[0].y() + m_points[2].y()) * 0.5);
  const double near = m_shape->GetView() ? 2.0 * m_shape->GetView()->DevicePixel() : 2.0;
  if (std::hypot(dropped.x() - centre.x(), dropped.y() - centre.y()) <= near) return 0;
  CQvCoord2D q;
  if (!m_shape->DeviceToCoord(QPointF(dropped), q)) return 0;
  // Half the signed distance between the opposite corners, added to corner 0, gives the centre
  // whichever way the axes run.
  const double A = (m_coords[2].x - m_coords[0].x) * 0.5, B = (m_coords[2].y - m_coords[0].y) * 0.5;
  // Multiplying by the sense undoes the flip that was applied when the end points were placed.
  const double dx = q.x - (m_coords[0].x + A), dy = YSense() * (q.y - (m_coords[0].y + B));
  const double r = std::sqrt(dx * dx + dy * dy);
  // Too near the centre the direction is none: the angle stays.
  if (!(r > 1.0000000116860974e-07)) return 0;
  const float twoPi = 6.28318977355957f;
  // The arc cosine covers half a turn, and the sign of dy picks the other half. Straight below the
  // centre, with a sense of 1, dx is 0 and dy negative: a quarter turn becomes three quarters,
  // about 270 degrees.
  double p = std::acos(dx / r);
  if (dy < 0) p = twoPi - p;
  p = std::fmod(p + twoPi, static_cast<double>(twoPi));
  CQvAttrValue v(handle == 8 ? ATTR_START_ANGLE : ATTR_END_ANGLE);
  // The factor is the reciprocal of kQvDegreeToRadian, 1 / 0.01745, and not the exact 180 / pi, so
  // an angle stored here turns back into the same radians when it is drawn.
  v.SetDouble(static_cast<float>(p * 57.306590257879655));
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}
