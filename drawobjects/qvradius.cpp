/*
 * Implements two drawing kinds, a radial segment and an error bar, from stored data through to
 * editing handles. An object holds its Data and answers size, move and scale requests; its shape,
 * made by NewShape, maps that data to device positions for drawing; the item from CreateItem keeps
 * handle positions and turns a drag into new attribute values. An item reads its object in Update,
 * lays out the handles in Recompute and sends results to QvApplyValues, so Update has to succeed
 * before a drag can work. The segment's distances are measured along x at whatever angle it
 * stands.
 */
#include "qvradius.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gsattr.h"
#include "gsoutline.h"
#include "qvarc.h"
#include "qvgc.h"
#include "qvgrattr.h"

// Each row ties an attribute id to a member of Data and its storage type, and attributeMap below
// is built from the rows. Static members of one file are initialised in the order of their
// definitions, so this table has to stay above attributeMap.
const QvDrawField CQvRadius::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_LINE_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_LINE_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_LINE_WIDTH, Short, width),
    QVDRAW_FIELD(Data, ATTR_CENTRE, Coord, centre),
    QVDRAW_FIELD(Data, ATTR_INNER_RADIUS, Float, inner),
    QVDRAW_FIELD(Data, ATTR_OUTER_RADIUS, Float, outer),
    QVDRAW_FIELD(Data, ATTR_RADIUS_ANGLE, Float, angle),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvRadius::kFieldCount = std::size(CQvRadius::kFields);
IMPLEMENT_SERIAL(CQvRadius, CQvDrawObject, 0)
CQvTypeRecord CQvRadius::typeInfo;
const QV_IDMAP CQvRadius::attributeMap = {&CQvGraphDocObject::attributeMap,
                                          QvDrawMapEntries(kFields, kFieldCount)};

const QvDrawField CQvErrBar::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_BAR_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_BAR_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_BAR_WIDTH, Short, width),
    QVDRAW_FIELD(Data, ATTR_CAP_SIZE, Float, capSize),
    QVDRAW_FIELD(Data, ATTR_ANCHOR, Coord, position),
    QVDRAW_FIELD(Data, ATTR_BAR_MINUS, Coord, minus),
    QVDRAW_FIELD(Data, ATTR_BAR_PLUS, Coord, plus),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvErrBar::kFieldCount = std::size(CQvErrBar::kFields);
IMPLEMENT_SERIAL(CQvErrBar, CQvDrawObject, 0)
CQvTypeRecord CQvErrBar::typeInfo;
const QV_IDMAP CQvErrBar::attributeMap = {&CQvGraphDocObject::attributeMap,
                                          QvDrawMapEntries(kFields, kFieldCount)};

namespace {

constexpr double kRadianToDegree = 57.306590257879655;

// The direction of a vector in degrees, 0 up to 360, by the arc's rule; 0
// for a vector of no length.
double DirectionDegrees(double dx, double dy) {
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r > 1.0000000116860974e-07)) return 0.0;
  const float twoPi = 6.28318977355957f;
  // acos yields 0 to half a turn and cannot tell up from down, so a negative dy takes the angle
  // from the other side of the full turn. Adding a turn keeps the operand of fmod positive, and a
  // result of exactly one turn folds back to 0.
  double p = std::acos(dx / r);
  if (dy < 0) p = twoPi - p;
  p = std::fmod(p + twoPi, static_cast<double>(twoPi));
  return p * kRadianToDegree;
}

bool AllZero(const CQvCoord2D& a, const CQvCoord2D& b) {
  return a.x == 0 && a.y == 0 && b.x == 0 && b.y == 0;
}

}  // namespace

// ---------------------------------------------------------------- radius

int16_t CQvRadius::GetObjectSize(float& width, float& height) const {
  // The size is the signed offset from the centre to the farther end, not a pair of positive
  // sides: with outer 2 and an angle of 180 the width is about -2. ResizeObject takes the same
  // kind of signed offset, and NormaliseDragRect sorts the signs out.
  const double u = m_d.angle * kQvDegreeToRadian;
  const float longer = std::max(m_d.inner, m_d.outer);
  const CQvCoord2D far(static_cast<float>(m_d.centre.x + longer * std::cos(u)),
                       static_cast<float>(m_d.centre.y + YSense() * longer * std::sin(u)));
  width = far.x - m_d.centre.x;
  height = far.y - m_d.centre.y;
  return 1;
}

int16_t CQvRadius::ResizeObject(float& first, float& second, CQvEditContext* context,
                                CQvAttrObject* target) {
  const double a = std::atan2(YSense() * second, first);
  double degrees = a * kRadianToDegree;
  if (degrees < 0) degrees += 360.0;
  // The far end's new distance over the longer radius: the radius keeps
  // the share of its inner end.
  const float longer = std::max(m_d.inner, m_d.outer);
  // A longer distance of 0 gives no ratio, so s is then 1 and both distances keep their values
  // while the angle still follows the offset. With inner 1, outer 2 and an offset of length 4, s
  // is 2 and the ends become 2 and 4.
  const double s = longer > 0 ? std::hypot(first, second) / longer : 1.0;
  // Both distances are worked out before the first ApplyFloat, so that neither depends on whether
  // that call changes m_d.
  const auto inner = static_cast<float>(s * m_d.inner), outer = static_cast<float>(s * m_d.outer);
  ApplyFloat(ATTR_INNER_RADIUS, inner, context, target);
  ApplyFloat(ATTR_OUTER_RADIUS, outer, context, target);
  ApplyFloat(ATTR_RADIUS_ANGLE, static_cast<float>(degrees), context, target);
  return 1;
}

int16_t CQvRadius::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                          CQvAttrObject* target) {
  ApplyCoord(ATTR_CENTRE, corner, context, target);
  return 1;
}

// Serves two requests. Two points of all zeros ask for the object's own extent, which comes back
// mapped in a and b; without a coordinate system the answer is 0 and both stay untouched. Other
// points are a drag, and origin is then the point where it began, with no sorting, because MoveTo
// takes that point as the centre.
int16_t CQvRadius::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  float w = 0, h = 0;
  if (AllZero(a, b) && GetObjectSize(w, h)) {
    CQvCoordSystem* cs = GetCoordSystem();
    if (!cs) return 0;
    const float left = std::min(m_d.centre.x, m_d.centre.x + w);
    const float right = std::max(m_d.centre.x, m_d.centre.x + w);
    const float bottom = std::min(m_d.centre.y, m_d.centre.y + h);
    const float top = std::max(m_d.centre.y, m_d.centre.y + h);
    CQvCoord3D p, q;
    cs->MapForward(CQvCoord2D(left, top), p);
    cs->MapForward(CQvCoord2D(right, bottom), q);
    a = CQvCoord2D(p.x, p.y);
    b = CQvCoord2D(q.x, q.y);
    return 1;
  }
  origin = a;
  return 1;
}

int16_t CQvRadius::ScaleBy(double factor, int16_t direction) {
  if (m_d.inGraphUnits) return 1;
  const auto f = static_cast<float>(factor);
  // inner and outer scale with x and not with y, as DeviceGeometry measures both along x. A factor
  // of 2 in direction 1 turns centre (1, 3), inner 0.5 and outer 1 into (2, 3), 1 and 2; direction
  // 2 changes centre.y alone.
  if (direction == 0 || direction == 1) m_d.centre.x *= f, m_d.inner *= f, m_d.outer *= f;
  if (direction == 0 || direction == 2) m_d.centre.y *= f;
  return 1;
}

CQvEditShape* CQvRadius::NewShape(CQvEditorContext* context) {
  return new CQvRadiusShape(context, this);
}

// Maps a point on the x axis at each end's distance and subtracts the mapped origin, which removes
// the mapping's offset: if 0 lands at 100 and 2 at 300, the device distance is 200. The angle is
// left to the callers. The results are written only once all four mappings have worked.
bool CQvRadiusShape::DeviceGeometry(QPointF& centre, float& d1, float& d2) const {
  auto* r = dynamic_cast<CQvRadius*>(GetObject());
  if (!r || !r->GetCoordSystem()) return false;
  CQvCoordPoint c, o, i, e;
  if (!MapToView(r->D().centre, c) || !MapToView(CQvCoord2D(0, 0), o) ||
      !MapToView(CQvCoord2D(r->D().inner, 0), i) || !MapToView(CQvCoord2D(r->D().outer, 0), e))
    return false;
  centre = QPointF(c.x, c.y);
  d1 = static_cast<float>(i.x - o.x);
  d2 = static_cast<float>(e.x - o.x);
  return true;
}

// Builds the segment that hit testing and bounds use. The ends are turned by the angle in device
// space and then mapped back, because CreateSegment takes them in the object's coordinates. A step
// that fails leaves the previous outline in place.
void CQvRadiusShape::Recompute() {
  auto* r = dynamic_cast<CQvRadius*>(GetObject());
  CQvCoordSystem* cs = r ? r->GetCoordSystem() : nullptr;
  QPointF c;
  float d1 = 0, d2 = 0;
  if (!cs || !DeviceGeometry(c, d1, d2)) return;
  // Device y grows downwards: counter-clockwise as seen.
  const double u = r->D().angle * kQvDegreeToRadian, k = std::cos(u), s = -std::sin(u);
  const QPointF p1(c.x() + d1 * k, c.y() + d1 * s), p2(p1.x() + (d2 - d1) * k, p1.y() + (d2 - d1) * s);
  CQvCoord2D a, b;
  if (!DeviceToCoord(p1, a) || !DeviceToCoord(p2, b)) return;
  CQvRef<CQvOutline> outline;
  if (cs->CreateSegment(a, b, outline) && outline) TakeOutline(outline.get());
}

CQvEditShape* CQvRadiusShape::HitTest(QPointF device) {
  if (!m_outline) return nullptr;
  const CQvCoord2D q(static_cast<float>(device.x()), static_cast<float>(device.y()));
  return m_outline->HitTest(q, 30.0f) ? this : nullptr;
}

int16_t CQvRadiusShape::GetBounds(QRect& bounds) const {
  auto* r = dynamic_cast<CQvRadius*>(GetObject());
  if (!m_outline || !r) return 0;
  CQvCoord2D lo, hi;
  m_outline->GetBounds(lo, hi, static_cast<float>(r->D().width / 2 + 1));
  bounds = QRect(QPoint(static_cast<int16_t>(lo.x), static_cast<int16_t>(lo.y)),
                 QPoint(static_cast<int16_t>(hi.x), static_cast<int16_t>(hi.y)));
  return 1;
}

CQvEditItem* CQvRadiusShape::CreateItem() { return new CQvRadiusItem(this, 1); }

void CQvRadiusShape::Draw(CQvDrawContext*) {
  const CQvGcUnitWidths widths;
  auto* r = dynamic_cast<CQvRadius*>(GetObject());
  if (!r) return;
  // Reported before the hidden test, so a hidden radius still announces its use of the axes.
  r->NotifyAxesUse();
  const CQvRadius::Data& d = r->D();
  if (d.hidden || d.color == -1 || d.style <= 0) return;
  QPointF c;
  float d1 = 0, d2 = 0;
  if (!DeviceGeometry(c, d1, d2)) return;
  QvSetColor(d.color);
  QvSetLineStyle(d.style);
  QvSetLineWidth(d.width);
  QvDrawRadialLine(c, static_cast<int16_t>(d1), static_cast<int16_t>(d2),
                   static_cast<float>(d.angle * kQvDegreeToRadian));
  // Style and width are set through calls that take no context, so they are put back to 1 and 0
  // here to keep later drawing from picking up this line's.
  QvSetLineStyle(1);
  QvSetLineWidth(0);
  QvResetStroke(0);
}

// ---------------------------------------------------------------- error bar

int16_t CQvErrBar::GetObjectSize(float& width, float& height) const {
  width = m_d.minus.x + m_d.plus.x;
  height = m_d.minus.y + m_d.plus.y;
  return 1;
}

int16_t CQvErrBar::ResizeObject(float& first, float& second, CQvEditContext* context,
                                CQvAttrObject* target) {
  first = std::fabs(first);
  second = std::fabs(second);
  const float sx = m_d.minus.x + m_d.plus.x, sy = m_d.minus.y + m_d.plus.y;
  const float u = sx == 0.0f ? 1.0f : first / sx, v = sy == 0.0f ? 1.0f : second / sy;
  const CQvCoord2D minus(m_d.minus.x * u, m_d.minus.y * v), plus(m_d.plus.x * u, m_d.plus.y * v);
  ApplyCoord(ATTR_BAR_MINUS, minus, context, target);
  ApplyCoord(ATTR_BAR_PLUS, plus, context, target);
  return 1;
}

int16_t CQvErrBar::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                          CQvAttrObject* target) {
  float w = 0, h = 0;
  if (context && GetObjectSize(w, h)) {
    PageToParent(w, h);
    ResizeObject(w, h, context, target);
  }
  ApplyCoord(ATTR_ANCHOR, corner, context, target);
  return 1;
}

int16_t CQvErrBar::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  float w = 0, h = 0;
  if (AllZero(a, b) && GetObjectSize(w, h)) {
    w = std::fabs(w), h = std::fabs(h);
    a = CQvCoord2D(m_d.position.x - 0.5f * w, m_d.position.y + 0.5f * h);
    b = CQvCoord2D(m_d.position.x + 0.5f * w, m_d.position.y - 0.5f * h);
    return 1;
  }
  // A drag may run in any direction, so its corners are sorted first. origin is placed so that the
  // bar, once scaled by ResizeObject, fills the drag: with minus.x 1, plus.x 3 and a drag from 10
  // to 18, u is 2 and origin.x is 12, from where extents of 2 and 6 reach 10 and 18.
  const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  const float sx = m_d.minus.x + m_d.plus.x, sy = m_d.minus.y + m_d.plus.y;
  const float u = sx == 0.0f ? 1.0f : (right - left) / sx;
  const float v = sy == 0.0f ? 1.0f : (top - bottom) / sy;
  origin = CQvCoord2D(left + u * m_d.minus.x, bottom + v * m_d.minus.y);
  return 1;
}

int16_t CQvErrBar::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  if (direction == 0 || direction == 1) {
    // The cap is a length on the page, so it scales even when position and extents are in graph
    // units and stay as they are. A scale in y alone leaves it unchanged.
    m_d.capSize *= f;
    if (!m_d.inGraphUnits) m_d.position.x *= f, m_d.minus.x *= f, m_d.plus.x *= f;
  }
  if ((direction == 0 || direction == 2) && !m_d.inGraphUnits)
    m_d.position.y *= f, m_d.minus.y *= f, m_d.plus.y *= f;
  return 1;
}

CQvEditShape* CQvErrBar::NewShape(CQvEditorContext* context) {
  return new CQvErrBarShape(context, this);
}

bool CQvErrBarShape::Corners(CQvCoord2D& a, CQvCoord2D& b) const {
  auto* e = dynamic_cast<CQvErrBar*>(GetObject());
  if (!e) return false;
  const CQvErrBar::Data& d = e->D();
  a = CQvCoord2D(d.position.x - d.minus.x, d.position.y - d.minus.y);
  b = CQvCoord2D(d.position.x + d.plus.x, d.position.y + d.plus.y);
  return true;
}

int16_t CQvErrBarShape::BorderWidth() const {
  auto* e = dynamic_cast<CQvErrBar*>(GetObject());
  return e ? e->D().width : 0;
}

CQvEditItem* CQvErrBarShape::CreateItem() { return new CQvErrBarItem(this, 1); }

void CQvErrBarShape::Draw(CQvDrawContext*) {
  const CQvGcUnitWidths widths;
  auto* e = dynamic_cast<CQvErrBar*>(GetObject());
  if (!e) return;
  e->NotifyAxesUse();
  const CQvErrBar::Data& d = e->D();
  if (d.hidden || d.color == -1 || d.style <= 0) return;
  QvSetColor(d.color);
  QvSetLineStyle(d.style);
  QvSetLineWidth(d.width);
  const double h = 0.5 * QvLogicalToDeviceSize(GetView(), d.capSize);
  const float a = std::fabs(d.minus.x), b = std::fabs(d.plus.x);
  const float c = std::fabs(d.plus.y), dn = std::fabs(d.minus.y);
  const CQvCoord2D& p = d.position;
  CQvCoordPoint p1, p2;
  // One side longer than 0 is enough for the whole bar, and both ends then get a cap; on a side of
  // 0 that cap stands at the anchor. A failed mapping skips this bar, and the vertical one is
  // still tried.
  if (a > 0 || b > 0) {
    if (MapToView(CQvCoord2D(p.x - a, p.y), p1) && MapToView(CQvCoord2D(p.x + b, p.y), p2)) {
      QvDrawLine(QPointF(p1.x, p1.y), QPointF(p2.x, p2.y), 3);
      for (const CQvCoordPoint& q : {p1, p2})
        QvDrawLine(QPointF(q.x, static_cast<int16_t>(q.y + h)),
                   QPointF(q.x, static_cast<int16_t>(q.y - h)), 3);
      QvResetStroke(0);
    }
  }
  if (c > 0 || dn > 0) {
    if (MapToView(CQvCoord2D(p.x, p.y + c), p1) && MapToView(CQvCoord2D(p.x, p.y - dn), p2)) {
      QvDrawLine(QPointF(p1.x, p1.y), QPointF(p2.x, p2.y), 3);
      for (const CQvCoordPoint& q : {p1, p2})
        QvDrawLine(QPointF(static_cast<int16_t>(q.x - h), q.y),
                   QPointF(static_cast<int16_t>(q.x + h), q.y), 3);
      QvResetStroke(0);
    }
  }
}

// ---------------------------------------------------------------- radius item

CQvRadiusItem::CQvRadiusItem(CQvEditShape* shape, int16_t flag) : CQvPointItem(shape, flag) {
  Update();
}

// Stores nothing until the reads have all worked, so a failed call leaves the old geometry and
// handles in place. Recompute works from the four members and has to come after them.
bool CQvRadiusItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue c(ATTR_CENTRE), i(ATTR_INNER_RADIUS), o(ATTR_OUTER_RADIUS), a(ATTR_RADIUS_ANGLE);
  double xy[2];
  if (!c.GetFrom(object) || c.GetNumbers(xy, 2) != 2 || !i.GetFrom(object) || !o.GetFrom(object) ||
      !a.GetFrom(object))
    return false;
  m_centre = CQvCoord2D(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
  m_inner = static_cast<float>(i.GetDouble());
  m_outer = static_cast<float>(o.GetDouble());
  m_angle = static_cast<float>(a.GetDouble());
  Recompute();
  return true;
}

// Lays the handles out in a fixed order that the other methods index: 0 centre, 1 inner end, 2
// outer end. Distances are taken along x from the mapped origin, as in DeviceGeometry, then turned
// by the angle with y negated for the screen.
void CQvRadiusItem::Recompute() {
  m_points.clear();
  if (!m_shape) return;
  CQvCoordPoint c, o, i, e;
  m_shape->CoordToDevice(m_centre, c);
  m_shape->CoordToDevice(CQvCoord2D(0, 0), o);
  m_shape->CoordToDevice(CQvCoord2D(m_inner, 0), i);
  m_shape->CoordToDevice(CQvCoord2D(m_outer, 0), e);
  const double t = m_angle * kQvDegreeToRadian, k = std::cos(t), s = -std::sin(t);
  const double di = i.x - o.x, dout = e.x - o.x;
  m_points = {QPoint(c.x, c.y), QPoint(CQvCoordPoint(static_cast<float>(c.x + di * k), 0).x,
                                       CQvCoordPoint(static_cast<float>(c.y + di * s), 0).x),
              QPoint(CQvCoordPoint(static_cast<float>(c.x + dout * k), 0).x,
                     CQvCoordPoint(static_cast<float>(c.y + dout * s), 0).x)};
}

std::vector<QPoint> CQvRadiusItem::OutlinePoints() const {
  if (m_points.size() < 3) return {};
  return {m_points[1], m_points[2]};
}

bool CQvRadiusItem::InBody(QPointF device, double tolerance) const {
  if (m_points.size() < 3) return false;
  return HitTestSegment(static_cast<float>(m_points[1].x()), static_cast<float>(m_points[1].y()),
                        static_cast<float>(m_points[2].x()), static_cast<float>(m_points[2].y()),
                        static_cast<float>(device.x()), static_cast<float>(device.y()),
                        static_cast<float>(2 * tolerance));
}

int16_t CQvRadiusItem::GetBounds(QvRect16& bounds) const {
  auto* self = const_cast<CQvRadiusItem*>(this);
  QvRect16 outer{};
  CQvItemPart centre(0, self), end(2, self);
  if (!centre.GetBounds(bounds) || !end.GetBounds(outer)) return 0;
  UnionRect16(&bounds, bounds, outer);
  return 1;
}

float CQvRadiusItem::LengthToObject(float device) const {
  CQvCoordPoint o;
  m_shape->CoordToDevice(CQvCoord2D(0, 0), o);
  CQvCoord2D a, b;
  m_shape->DeviceToCoord(QPointF(o.x, o.y), a);
  m_shape->DeviceToCoord(QPointF(o.x + std::trunc(device), o.y), b);
  return b.x - a.x;
}

int16_t CQvRadiusItem::MoveBy(QPoint offset) {
  if (!m_shape || m_points.empty()) return 0;
  CQvCoord2D c;
  if (!m_shape->DeviceToCoord(QPointF(m_points[0] + offset), c)) return 0;
  CQvAttrValue v(ATTR_CENTRE);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}

int16_t CQvRadiusItem::DragHandle(int handle, QPoint offset) {
  if (!m_shape || handle < 0 || handle > 2 || m_points.size() < 3) return 0;
  const QPointF qd = QPointF(m_points[handle] + offset);
  const QPointF C = m_points[0], O = m_points[2];
  // Directions as seen: device y grows downwards.
  auto direction = [](QPointF v) { return DirectionDegrees(v.x(), -v.y()); };
  auto length = [](QPointF v) { return std::hypot(v.x(), v.y()); };
  CQvAttrValue centre(ATTR_CENTRE), angle(ATTR_RADIUS_ANGLE), outer(ATTR_OUTER_RADIUS),
      inner(ATTR_INNER_RADIUS);
  std::vector<CQvAttrValue*> values;
  // Dragging the centre keeps the outer end in place, so angle and outer distance are measured
  // anew. With the outer end at (200, 100) and the centre pulled from (100, 100) to (100, 200),
  // the angle is about 45 and the device length about 141. The inner distance keeps its value, so
  // the inner end moves.
  if (handle == 0) {
    CQvCoord2D c;
    if (!m_shape->DeviceToCoord(QPointF(std::trunc(qd.x()), std::trunc(qd.y())), c)) return 0;
    const double xy[2] = {c.x, c.y};
    centre.SetNumbers(xy, 2);
    angle.SetDouble(static_cast<float>(direction(O - qd)));
    outer.SetDouble(LengthToObject(static_cast<float>(length(O - qd))));
    values = {&centre, &angle, &outer};
  } else if (handle == 1) {
    // The inner end stays on the present angle however far sideways it is pulled; what counts is
    // the pointer's distance from the centre.
    inner.SetDouble(LengthToObject(static_cast<float>(length(qd - C))));
    values = {&inner};
  } else {
    outer.SetDouble(LengthToObject(static_cast<float>(length(qd - C))));
    angle.SetDouble(static_cast<float>(direction(qd - C)));
    values = {&outer, &angle};
  }
  return QvApplyValues(m_shape->GetObject(), values.data(), static_cast<int>(values.size()));
}

// ---------------------------------------------------------------- error bar item

CQvErrBarItem::CQvErrBarItem(CQvEditShape* shape, int16_t flag) : CQvPointItem(shape, flag) {
  Update();
}

bool CQvErrBarItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue a(ATTR_ANCHOR), m(ATTR_BAR_MINUS), p(ATTR_BAR_PLUS);
  double va[2], vm[2], vp[2];
  if (!a.GetFrom(object) || a.GetNumbers(va, 2) != 2 || !m.GetFrom(object) ||
      m.GetNumbers(vm, 2) != 2 || !p.GetFrom(object) || p.GetNumbers(vp, 2) != 2)
    return false;
  m_anchor = CQvCoord2D(static_cast<float>(va[0]), static_cast<float>(va[1]));
  m_minus = CQvCoord2D(static_cast<float>(vm[0]), static_cast<float>(vm[1]));
  m_plus = CQvCoord2D(static_cast<float>(vp[0]), static_cast<float>(vp[1]));
  Recompute();
  return true;
}

// m_coords and m_points run in parallel: 0 anchor, 1 upper, 2 right, 3 lower and 4 left end.
// OutlinePoints, CountsInBounds and DragHandle rely on this order.
void CQvErrBarItem::Recompute() {
  const CQvCoord2D& c = m_anchor;
  m_coords = {c, {c.x, c.y + m_plus.y}, {c.x + m_plus.x, c.y}, {c.x, c.y - m_minus.y},
              {c.x - m_minus.x, c.y}};
  m_points.clear();
  for (const CQvCoord2D& k : m_coords) {
    CQvCoordPoint p;
    if (m_shape) m_shape->CoordToDevice(k, p);
    m_points.emplace_back(p.x, p.y);
  }
}

std::vector<QPoint> CQvErrBarItem::OutlinePoints() const {
  if (m_points.size() < 5) return {};
  // One unbroken line covers both bars: left to right, back to the anchor, up, then down to the
  // lower end.
  return {m_points[4], m_points[2], m_points[0], m_points[1], m_points[3]};
}

int16_t CQvErrBarItem::MoveBy(QPoint offset) {
  if (!m_shape || m_points.empty()) return 0;
  CQvCoord2D c;
  if (!m_shape->DeviceToCoord(QPointF(m_points[0] + offset), c)) return 0;
  CQvAttrValue v(ATTR_ANCHOR);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}

int16_t CQvErrBarItem::DragHandle(int handle, QPoint offset) {
  if (!m_shape || handle < 0 || handle > 4 || m_coords.size() < 5) return 0;
  CQvCoord2D q;
  if (!m_shape->DeviceToCoord(QPointF(m_points[handle] + offset), q)) return 0;
  CQvCoord2D c = m_coords[0];
  float left = c.x - m_coords[4].x, right = m_coords[2].x - c.x;
  float down = c.y - m_coords[3].y, up = m_coords[1].y - c.y;
  switch (handle) {
    // An end moves along its own bar, ignoring the other axis of the drag, and stops at the
    // anchor: an upper end pulled below it gives up = 0.
    case 1: up = std::max(0.0f, q.y - c.y); break;
    case 2: right = std::max(0.0f, q.x - c.x); break;
    case 3: down = std::max(0.0f, c.y - q.y); break;
    case 4: left = std::max(0.0f, c.x - q.x); break;
    default: {
      // The bar's ends stay; the centre cannot leave the bar.
      float vy = std::max(std::min(q.y - c.y, up), -down);
      float vx = std::max(std::min(q.x - c.x, right), -left);
      c = CQvCoord2D(c.x + vx, c.y + vy);
      // What one side gains the other loses. With the anchor at 5 and ends at 4 and 8, a pull to 7
      // gives vx 2, left 3 and right 1; a pull to 20 is held to vx 3, so the anchor stops on the
      // end at 8.
      up -= vy, down += vy, left += vx, right -= vx;
    }
  }
  CQvAttrValue va(ATTR_ANCHOR), vm(ATTR_BAR_MINUS), vp(ATTR_BAR_PLUS);
  const double a[2] = {c.x, c.y}, m[2] = {std::fabs(left), std::fabs(down)},
               p[2] = {std::fabs(right), std::fabs(up)};
  va.SetNumbers(a, 2);
  vm.SetNumbers(m, 2);
  vp.SetNumbers(p, 2);
  CQvAttrValue* values[] = {&va, &vm, &vp};
  return QvApplyValues(m_shape->GetObject(), values, 3);
}
