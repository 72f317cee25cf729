// The kinds that enclose an area: the ellipse and the box, with the
// rectangle outline their shapes keep and the ellipse's eight handles.
#include <algorithm>
#include <cmath>

#include "gsattr.h"
#include "qvdraw.h"
#include "qvexcept.h"
#include "qvgrattr.h"

// The rows for fill and border that both tables below share. The type passed in must have a member
// called look with these six fields. The last row ends without a comma, so the table writes one
// after the macro.
#define QVDRAW_LOOK_FIELDS(data)                                      \
  QVDRAW_FIELD(data, ATTR_FILL_COLOR, Short, look.fillColor),         \
      QVDRAW_FIELD(data, ATTR_FILL_PATTERN, Short, look.fillPattern), \
      QVDRAW_FIELD(data, ATTR_PATTERN_COLOR, Short, look.patternColor), \
      QVDRAW_FIELD(data, ATTR_BORDER_STYLE, Short, look.borderStyle), \
      QVDRAW_FIELD(data, ATTR_BORDER_COLOR, Short, look.borderColor), \
      QVDRAW_FIELD(data, ATTR_BORDER_WIDTH, Short, look.borderWidth)

const QvDrawField CQvEllipse::kFields[] = {
    QVDRAW_LOOK_FIELDS(Data),
    QVDRAW_FIELD(Data, ATTR_CENTRE, Coord, centre),
    QVDRAW_FIELD(Data, ATTR_X_RADIUS, Float, xRadius),
    QVDRAW_FIELD(Data, ATTR_Y_RADIUS, Float, yRadius),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvEllipse::kFieldCount = std::size(CQvEllipse::kFields);
IMPLEMENT_SERIAL(CQvEllipse, CQvDrawObject, 0)
CQvTypeRecord CQvEllipse::typeInfo;
const QV_IDMAP CQvEllipse::attributeMap = {&CQvGraphDocObject::attributeMap,
                                           QvDrawMapEntries(kFields, kFieldCount)};

// ATTR_X_RADIUS and ATTR_Y_RADIUS serve both kinds with different meanings: half the width and
// height of an ellipse, but the rounding of the corners of a box.
const QvDrawField CQvBox::kFields[] = {
    QVDRAW_LOOK_FIELDS(Data),
    QVDRAW_FIELD(Data, ATTR_CORNER, Coord, corner),
    QVDRAW_FIELD(Data, ATTR_SIZE, Coord, size),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_BOX_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_X_RADIUS, Float, xRadius),
    QVDRAW_FIELD(Data, ATTR_Y_RADIUS, Float, yRadius),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvBox::kFieldCount = std::size(CQvBox::kFields);
IMPLEMENT_SERIAL(CQvBox, CQvDrawObject, 0)
CQvTypeRecord CQvBox::typeInfo;
const QV_IDMAP CQvBox::attributeMap = {&CQvGraphDocObject::attributeMap,
                                       QvDrawMapEntries(kFields, kFieldCount)};

namespace {

// Two default points (all zero) ask for the object's own box; any others
// are the corners of a drag.
bool AsksForOwnBox(const CQvCoord2D& a, const CQvCoord2D& b) {
  // The comparison is exact, so a drag with both corners at the origin also counts as a request
  // for the own box.
  return a.x == 0 && a.y == 0 && b.x == 0 && b.y == 0;
}

}  // namespace

// ---------------------------------------------------------------- ellipse

int16_t CQvEllipse::GetObjectSize(float& width, float& height) const {
  width = static_cast<float>(2.0 * m_d.xRadius);
  height = static_cast<float>(2.0 * m_d.yRadius);
  return 1;
}

int16_t CQvEllipse::ResizeObject(float& first, float& second, CQvEditContext* context,
                                 CQvAttrObject* target) {
  first = std::fabs(first);
  second = std::fabs(second);
  // The new radius is half the requested size, reached through a ratio: xRadius 2 and first 6 give
  // ka 1.5 and a radius of 3. A radius of 0 has no ratio; the factor is then 1 and the radius
  // stays 0.
  const double ka = 2.0 * m_d.xRadius == 0.0 ? 1.0 : first / (2.0 * m_d.xRadius);
  const double kb = 2.0 * m_d.yRadius == 0.0 ? 1.0 : second / (2.0 * m_d.yRadius);
  const auto a = static_cast<float>(m_d.xRadius * ka), b = static_cast<float>(m_d.yRadius * kb);
  ApplyFloat(ATTR_X_RADIUS, a, context, target);
  ApplyFloat(ATTR_Y_RADIUS, b, context, target);
  return 1;
}

int16_t CQvEllipse::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                           CQvAttrObject* target) {
  float w = 0, h = 0;
  if (!GetObjectSize(w, h)) return 1;
  // corner is the end with the smallest x and y, as NormaliseDragRect returns it for a drag, so
  // half the size leads to the centre: corner (1, 1) with radii 2 and 1 gives (3, 2). The radii
  // are those m_d holds at the time of the call.
  ApplyCoord(ATTR_CENTRE, CQvCoord2D(corner.x + 0.5f * w, corner.y + 0.5f * h), context, target);
  return 1;
}

int16_t CQvEllipse::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  if (AsksForOwnBox(a, b)) {
    CQvCoordSystem* cs = GetCoordSystem();
    if (!cs) return 0;
    CQvCoord3D c, r;
    cs->MapForward(m_d.centre, c);
    cs->MapForward(CQvCoord2D(m_d.xRadius, m_d.yRadius), r);
    a = CQvCoord2D(c.x - r.x, c.y + r.y);
    b = CQvCoord2D(c.x + r.x, c.y - r.y);
    return 1;
  }
  // The lower left corner, whichever way the drag ran: from (4, 1) to (2, 5) it is (2, 1).
  origin = CQvCoord2D(std::min(a.x, b.x), std::min(a.y, b.y));
  return 1;
}

int16_t CQvEllipse::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  if (direction == 0 || direction == 1) {
    // The radii scale whether or not the object is in graph units, while the centre moves only
    // when it is not.
    m_d.xRadius *= f;
    if (!m_d.inGraphUnits) m_d.centre.x *= f;
  }
  if (direction == 0 || direction == 2) {
    m_d.yRadius *= f;
    if (!m_d.inGraphUnits) m_d.centre.y *= f;
  }
  return 1;
}

CQvEditShape* CQvEllipse::NewShape(CQvEditorContext* context) {
  return new CQvEllipseShape(context, this);
}

// ---------------------------------------------------------------- box

uint16_t CQvBox::GetCreationCommandId() const {
  // The command depends on two choices, style 1 or not and a fill colour of -1 or not. Style 1
  // with fill colour 3 gives 41258, and with -1 it gives 41264.
  if (m_d.style == 1) return m_d.look.fillColor == -1 ? 41264 : 41258;
  return m_d.look.fillColor == -1 ? 41263 : 41257;
}

int16_t CQvBox::GetObjectSize(float& width, float& height) const {
  width = m_d.size.x;
  height = m_d.size.y;
  return 1;
}

int16_t CQvBox::ResizeObject(float& first, float& second, CQvEditContext* context,
                             CQvAttrObject* target) {
  first = std::fabs(first);
  second = std::fabs(second);
  ApplyCoord(ATTR_SIZE, CQvCoord2D(first, second), context, target);
  return 1;
}

int16_t CQvBox::MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) {
  ApplyCoord(ATTR_CORNER, corner, context, target);
  return 1;
}

int16_t CQvBox::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  if (AsksForOwnBox(a, b)) {
    CQvGraphDocument* doc = GetDocument();
    CQvCoordSystem* cs = GetCoordSystem();
    if (!cs) return 0;
    CQvCoord3D p;
    // The corner goes through the coordinate system as a position, but the sides are lengths and
    // are converted by QvDocLengthToDrawing into whole drawing units. a is then the upper left
    // corner and b the lower right one.
    cs->MapForward(m_d.corner, p);
    const int16_t h = QvDocLengthToDrawing(doc, m_d.size.y);
    const int16_t w = QvDocLengthToDrawing(doc, m_d.size.x);
    a = CQvCoord2D(p.x, p.y + h);
    b = CQvCoord2D(p.x + w, p.y);
    return 1;
  }
  origin = CQvCoord2D(std::min(a.x, b.x), std::min(a.y, b.y));
  return 1;
}

int16_t CQvBox::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  if (direction == 0 || direction == 1) {
    m_d.size.x *= f;
    // The rounding scales along with the side, so the corners keep their proportion to the box.
    m_d.xRadius *= f;
    if (!m_d.inGraphUnits) m_d.corner.x *= f;
  }
  if (direction == 0 || direction == 2) {
    m_d.size.y *= f;
    m_d.yRadius *= f;
    if (!m_d.inGraphUnits) m_d.corner.y *= f;
  }
  return 1;
}

CQvEditShape* CQvBox::NewShape(CQvEditorContext* context) { return new CQvBoxShape(context, this); }

// ---------------------------------------------------------------- area shapes

void CQvAreaShape::Recompute() {
  CQvGraphDocObject* object = GetObject();
  CQvCoordSystem* cs = object ? object->GetCoordSystem() : nullptr;
  CQvCoord2D a, b;
  CQvRef<CQvOutline> outline;
  // Corners is supplied by the derived shape and gives two opposite corners in the object's
  // coordinates. The tests run from left to right, so a and b are used only after Corners has
  // filled them. If one fails, the outline from an earlier call stays.
  if (cs && Corners(a, b) && cs->CreateRectOutline(a, b, outline) && outline)
    OnOutlineChanged(outline.get());
}

// Tests the outline's bounding rectangle with its edges included and no margin, so an ellipse is
// also hit in the corners outside its curve.
CQvEditShape* CQvAreaShape::HitTest(QPointF device) {
  if (!m_outline) return nullptr;
  CQvCoord2D lo, hi;
  m_outline->GetBounds(lo, hi, 0.0f);
  return device.x() >= lo.x && device.x() <= hi.x && device.y() >= lo.y && device.y() <= hi.y
             ? this
             : nullptr;
}

int16_t CQvAreaShape::GetBounds(QRect& bounds) const {
  if (!m_outline) return 0;
  CQvCoord2D lo, hi;
  // The margin is half the border in whole numbers plus 1: 6 for a width of 10, and still 1 for a
  // width of 0.
  m_outline->GetBounds(lo, hi, static_cast<float>(BorderWidth() / 2 + 1));
  bounds = QRect(QPoint(static_cast<int16_t>(lo.x), static_cast<int16_t>(lo.y)),
                 QPoint(static_cast<int16_t>(hi.x), static_cast<int16_t>(hi.y)));
  return 1;
}

QRect CQvAreaShape::DeviceRect() {
  // Rebuilding first makes the rectangle follow the object's present data, so the Draw methods
  // need no earlier Recompute. Without an outline the result is a null QRect, which they test for.
  // Positions are rounded here, 10.6 to 11, where GetBounds cuts them to 10.
  Recompute();
  if (!m_outline) return {};
  CQvCoord2D lo, hi;
  m_outline->GetBounds(lo, hi, 0.0f);
  return QRect(QPoint(static_cast<int16_t>(std::lround(lo.x)), static_cast<int16_t>(std::lround(lo.y))),
               QPoint(static_cast<int16_t>(std::lround(hi.x)), static_cast<int16_t>(std::lround(hi.y))));
}

void CQvAreaShape::SetLook(CQvDrawContext* dc, const QvFillBorder& look) {
  const int16_t none = -1;
  // A pattern of 0 fills in the fill colour alone.
  int16_t patternColor = look.fillPattern == 0 ? look.fillColor : look.patternColor;
  dc->SetLineStyle(&look.borderStyle);
  // A border style of 0 sends -1 as the line colour, and the stored borderColor is left as it was.
  dc->SetLineColor(look.borderStyle == 0 ? &none : &look.borderColor);
  dc->SetLineWidth(&look.borderWidth);
  dc->SetFillColor(&look.fillColor);
  dc->SetFillPattern(&look.fillPattern);
  dc->SetPatternColor(&patternColor);
}

bool CQvEllipseShape::Corners(CQvCoord2D& a, CQvCoord2D& b) const {
  auto* e = dynamic_cast<CQvEllipse*>(GetObject());
  if (!e) return false;
  const CQvEllipse::Data& d = e->D();
  a = CQvCoord2D(d.centre.x - d.xRadius, d.centre.y - d.yRadius);
  b = CQvCoord2D(d.centre.x + d.xRadius, d.centre.y + d.yRadius);
  return true;
}

int16_t CQvEllipseShape::BorderWidth() const {
  auto* e = dynamic_cast<CQvEllipse*>(GetObject());
  return e ? e->D().look.borderWidth : 0;
}

CQvEditItem* CQvEllipseShape::CreateItem() { return new CQvEllipseItem(this, 1); }

void CQvEllipseShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  try {
    auto* e = dynamic_cast<CQvEllipse*>(GetObject());
    if (!dc || !e || !e->GetCoordSystem()) return;
    // Comes before the hidden test, so a hidden ellipse still reports its use of the axes. A
    // CException thrown from here on ends the drawing of this shape and goes no further.
    e->NotifyAxesUse();
    if (e->D().hidden) return;
    const QRect r = DeviceRect();
    if (r.isNull()) return;
    SetLook(dc, e->D().look);
    dc->DrawEllipse(r);
  } catch (CException&) {
  }
}

bool CQvBoxShape::Corners(CQvCoord2D& a, CQvCoord2D& b) const {
  auto* box = dynamic_cast<CQvBox*>(GetObject());
  if (!box) return false;
  a = box->D().corner;
  b = CQvCoord2D(a.x + box->D().size.x, a.y + box->D().size.y);
  return true;
}

int16_t CQvBoxShape::BorderWidth() const {
  auto* box = dynamic_cast<CQvBox*>(GetObject());
  return box ? box->D().look.borderWidth : 0;
}

// The box has no item class of its own: the general rectangle item is told which attributes hold
// the position and the size.
CQvEditItem* CQvBoxShape::CreateItem() {
  return new CQvRectItem(this, 1, ATTR_CORNER, ATTR_SIZE, 0, 0, 1);
}

void CQvBoxShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  try {
    auto* box = dynamic_cast<CQvBox*>(GetObject());
    CQvCoordSystem* cs = box ? box->GetCoordSystem() : nullptr;
    if (!dc || !cs) return;
    box->NotifyAxesUse();
    if (box->D().hidden) return;
    const QRect r = DeviceRect();
    if (r.isNull()) return;
    SetLook(dc, box->D().look);
    if (box->D().style == 0) {
      dc->DrawRectangle(r);
      return;
    }
    // The rounding: the corner radii's extent through the same mapping.
    CQvRef<CQvOutline> rounding;
    // The rectangle spans twice each radius because DrawRoundRect is given the full width and
    // height of the rounding. Later only hi minus lo is used, so where the mapping puts (0, 0)
    // does not matter: radii of 0.1 at 100 device units to one give a size of 20 by 20.
    if (!cs->CreateRectOutline(CQvCoord2D(0, 0),
                               CQvCoord2D(2.0f * box->D().xRadius, 2.0f * box->D().yRadius),
                               rounding) ||
        !rounding)
      return;
    // This outline never goes through OnOutlineChanged as the shape's own does, so it is mapped
    // here before its bounds are read.
    rounding->MapForward(*cs);
    CQvCoord2D lo, hi;
    rounding->GetBounds(lo, hi, 0.0f);
    dc->DrawRoundRect(r, QSize(static_cast<int>(hi.x - lo.x), static_cast<int>(hi.y - lo.y)));
  } catch (CException&) {
  }
}

// ---------------------------------------------------------------- ellipse item

CQvEllipseItem::CQvEllipseItem(CQvEditShape* shape, int16_t flag) : CQvPointItem(shape, flag) {
  Update();
}

bool CQvEllipseItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue c(ATTR_CENTRE), a(ATTR_X_RADIUS), b(ATTR_Y_RADIUS);
  double xy[2];
  if (!c.GetFrom(object) || c.GetNumbers(xy, 2) != 2 || !a.GetFrom(object) || !b.GetFrom(object))
    return false;
  m_centre = CQvCoord2D(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
  m_a = static_cast<float>(a.GetDouble());
  m_b = static_cast<float>(b.GetDouble());
  Recompute();
  return true;
}

// The order is fixed: corners 0 lower left, 1 upper left, 2 upper right, 3 lower right, then edge
// midpoints 4 top, 5 right, 6 bottom, 7 left. DragHandle takes corners 0 and 2 as opposites, and
// m_points follows the same numbering.
void CQvEllipseItem::Recompute() {
  const float x = m_centre.x, y = m_centre.y, a = m_a, b = m_b;
  m_coords = {{x - a, y - b}, {x - a, y + b}, {x + a, y + b}, {x + a, y - b},
              {x, y + b},     {x + a, y},     {x, y - b},     {x - a, y}};
  m_points.clear();
  for (const CQvCoord2D& c : m_coords) {
    CQvCoordPoint p;
    if (m_shape) m_shape->CoordToDevice(c, p);
    m_points.emplace_back(p.x, p.y);
  }
}

std::vector<QPoint> CQvEllipseItem::OutlinePoints() const {
  // The ellipse through its four edge midpoints, as a polygon.
  std::vector<QPoint> out;
  if (m_points.size() < 8) return out;
  const QPointF c((m_points[0].x() + m_points[2].x()) / 2.0, (m_points[0].y() + m_points[2].y()) / 2.0);
  const double rx = std::abs(m_points[2].x() - m_points[0].x()) / 2.0;
  const double ry = std::abs(m_points[2].y() - m_points[0].y()) / 2.0;
  // Steps of ten degrees give 37 points, the one for i = 36 completing the full turn.
  for (int i = 0; i <= 36; ++i) {
    const double t = i * 3.14159265358979 / 18;
    out.emplace_back(static_cast<int>(c.x() + rx * std::cos(t)), static_cast<int>(c.y() + ry * std::sin(t)));
  }
  return out;
}

int16_t CQvEllipseItem::MoveBy(QPoint offset) {
  if (m_points.size() < 8) return 0;
  CQvCoord2D c;
  // No handle sits on the centre, so its x comes from the top midpoint and its y from the left
  // one. The radii do not change in a move.
  if (!m_shape->DeviceToCoord(QPointF(m_points[4].x(), m_points[7].y()) + QPointF(offset), c))
    return 0;
  CQvAttrValue v(ATTR_CENTRE);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}

int16_t CQvEllipseItem::DragHandle(int handle, QPoint offset) {
  if (!m_shape || handle < 0 || handle > 7 || m_coords.size() < 8) return 0;
  CQvCoord2D q;
  if (!m_shape->DeviceToCoord(QPointF(m_points[handle] + offset), q)) return 0;
  const CQvCoord2D& p0 = m_coords[0];
  const CQvCoord2D& p2 = m_coords[2];
  const double A = (p2.x - p0.x) * 0.5, B = (p2.y - p0.y) * 0.5;
  const double Cx = p0.x + A, Cy = p0.y + B;
  // Half the pointer's distance from a corner goes to the radius and half to the centre, which
  // keeps the opposite side still. With x from 0 to 10 and handle 5 pulled to 14, dx2 is 2, so
  // radius and centre both become 7 and the span is 0 to 14.
  const double dx0 = (q.x - p0.x) * 0.5, dy0 = (q.y - p0.y) * 0.5;
  const double dx2 = (q.x - p2.x) * 0.5, dy2 = (q.y - p2.y) * 0.5;
  double a = A, b = B, cx = Cx, cy = Cy;
  switch (handle) {
    case 0: a = A - dx0, b = B - dy0, cx = Cx + dx0, cy = Cy + dy0; break;
    // Handle 1 has the x of corner 0 and the y of corner 2, so it mixes dx0 with dy2; handle 3
    // does the reverse.
    case 1: a = A - dx0, b = B + dy2, cx = Cx + dx0, cy = Cy + dy2; break;
    case 2: a = A + dx2, b = B + dy2, cx = Cx + dx2, cy = Cy + dy2; break;
    case 3: a = A + dx2, b = B - dy0, cx = Cx + dx2, cy = Cy + dy0; break;
    case 4: b = B + dy2, cy = Cy + dy2; break;
    case 5: a = A + dx2, cx = Cx + dx2; break;
    case 6: b = B - dy0, cy = Cy + dy0; break;
    case 7: a = A - dx0, cx = Cx + dx0; break;
  }
  // A handle dragged across the opposite side turns the ellipse over: the
  // centre above is right, and the radii are lengths.
  CQvAttrValue vb(ATTR_Y_RADIUS), va(ATTR_X_RADIUS), vc(ATTR_CENTRE);
  // With x from 0 to 10 and handle 5 pulled to -4, dx2 is -7, so a is -2 and cx is -2. The radius
  // stored is 2, and the ellipse spans -4 to 0.
  vb.SetDouble(static_cast<float>(std::fabs(b)));
  va.SetDouble(static_cast<float>(std::fabs(a)));
  const double xy[2] = {static_cast<float>(cx), static_cast<float>(cy)};
  vc.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&vb, &va, &vc};
  return QvApplyValues(m_shape->GetObject(), values, 3);
}
