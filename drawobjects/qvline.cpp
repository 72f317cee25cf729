// The line: a segment between two coordinates, and the items with point
// handles that the other kinds build on.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gsattr.h"
#include "qvdraw.h"
#include "qvexcept.h"
#include "qvgrattr.h"

// The base class works from these rows when it reads, writes, loads and copies, so a member of
// Data without a row takes part in none of that.
const QvDrawField CQvLine::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_LINE_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_LINE_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_LINE_WIDTH, Short, width),
    QVDRAW_FIELD(Data, ATTR_ARROW_START, Coord, start),
    QVDRAW_FIELD(Data, ATTR_ARROW_END, Coord, end),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvLine::kFieldCount = std::size(CQvLine::kFields);
IMPLEMENT_SERIAL(CQvLine, CQvDrawObject, 0)
CQvTypeRecord CQvLine::typeInfo;
// Chained to the framework's map, so an id that is not found among the line's own entries can be
// looked up there.
const QV_IDMAP CQvLine::attributeMap = {&CQvGraphDocObject::attributeMap,
                                        QvDrawMapEntries(kFields, kFieldCount)};

// The size keeps its sign: a line from (3, 2) to (1, 1) measures -2 by -1. MoveEnds relies on this
// to keep the line's direction.
int16_t CQvLine::GetObjectSize(float& width, float& height) const {
  width = m_d.end.x - m_d.start.x;
  height = m_d.end.y - m_d.start.y;
  return 1;
}

// The start stays fixed and only the end moves, the reverse of GetObjectSize; a negative size
// turns the line round.
int16_t CQvLine::ResizeObject(float& first, float& second, CQvEditContext* context,
                              CQvAttrObject* target) {
  ApplyCoord(ATTR_ARROW_END, CQvCoord2D(m_d.start.x + first, m_d.start.y + second), context,
             target);
  return 1;
}

int16_t CQvLine::MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) {
  return MoveEnds(corner, context, target);
}

int16_t CQvLine::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  return NormaliseEnds(m_d.start, m_d.end, a, b, origin);
}

int16_t CQvLine::ScaleBy(double factor, int16_t direction) {
  // A line in graph units is left unscaled, and that still counts as success.
  if (m_d.inGraphUnits) return 1;
  const auto f = static_cast<float>(factor);
  // Direction 0 scales both axes, 1 only x and 2 only y. With factor 2 and direction 1, (1, 1) to
  // (3, 2) becomes (2, 1) to (6, 2). The members are changed directly, without an edit context or
  // a change report.
  if (direction == 0 || direction == 1) m_d.start.x *= f, m_d.end.x *= f;
  if (direction == 0 || direction == 2) m_d.start.y *= f, m_d.end.y *= f;
  return 1;
}

CQvEditShape* CQvLine::NewShape(CQvEditorContext* context) { return new CQvLineShape(context, this); }

// ---------------------------------------------------------------- shape

CQvRef<CQvOutline> CQvLineShape::MakeSegment() const {
  auto* line = dynamic_cast<CQvLine*>(GetObject());
  CQvCoordSystem* cs = line ? line->GetCoordSystem() : nullptr;
  CQvRef<CQvOutline> outline;
  // An empty reference stands for any failure, so callers need only one test.
  if (!cs || !cs->CreateSegment(line->D().start, line->D().end, outline) || !outline) return {};
  // Bounds, hit test and drawing need the mapped outline; Recompute passes its own on unmapped.
  outline->MapForward(*cs);
  return outline;
}

void CQvLineShape::Recompute() {
  auto* line = dynamic_cast<CQvLine*>(GetObject());
  CQvCoordSystem* cs = line ? line->GetCoordSystem() : nullptr;
  CQvRef<CQvOutline> outline;
  if (cs && cs->CreateSegment(line->D().start, line->D().end, outline) && outline)
    TakeOutline(outline.get());
}

// On failure, a CException included, the result is 0 and bounds keeps its old contents.
int16_t CQvLineShape::GetBounds(QRect& bounds) const {
  auto* line = dynamic_cast<CQvLine*>(GetObject());
  try {
    CQvRef<CQvOutline> outline = MakeSegment();
    if (!line || !outline) return 0;
    CQvCoord2D lo, hi;
    // The margin is half the pen in whole units: a width of 5 gives 2.
    outline->GetBounds(lo, hi, static_cast<float>(line->D().width / 2));
    bounds = QRect(QPoint(static_cast<int>(lo.x), static_cast<int>(lo.y)),
                   QPoint(static_cast<int>(hi.x), static_cast<int>(hi.y)));
    return 1;
  } catch (CException&) {
    return 0;
  }
}

CQvEditShape* CQvLineShape::HitTest(QPointF device) {
  auto* line = dynamic_cast<CQvLine*>(GetObject());
  try {
    CQvRef<CQvOutline> outline = MakeSegment();
    if (!line || !outline) return nullptr;
    // Two logical units of the view across, so a thin line is still hit.
    const double t = GetView() ? 2.0 * GetView()->DevicePixel() : 2.0;
    const CQvCoord2D p(static_cast<float>(device.x()), static_cast<float>(device.y()));
    // With a device pixel of 1, t is 2, and a line of width 3 is tested with 2 * 2 + 3 = 7.
    return outline->HitTest(p, static_cast<float>(2 * t + line->D().width)) ? this : nullptr;
  } catch (CException&) {
    return nullptr;
  }
}

CQvEditItem* CQvLineShape::CreateItem() {
  // The two attribute ids tie the item's handles to the ends of the line.
  return new CQvLineItem(this, 1, ATTR_ARROW_START, ATTR_ARROW_END);
}

void CQvLineShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  auto* line = dynamic_cast<CQvLine*>(GetObject());
  try {
    CQvRef<CQvOutline> outline = MakeSegment();
    CQvRef<CQvCoordPointArray> points;
    // Nothing is set on the context until the line is known to be visible and its points exist.
    if (!dc || !line || line->D().hidden || !outline || !outline->GetPointArray(points) || !points)
      return;
    dc->SetBorderColor(&line->D().color);
    dc->SetBorderWidth(&line->D().width);
    dc->SetBorderStyle(&line->D().style);
    std::vector<QPoint> p;
    for (uint16_t i = 0; i < points->GetCount(); ++i)
      p.emplace_back(points->GetData()[i].x, points->GetData()[i].y);
    dc->DrawPolyline(p.data(), static_cast<int>(p.size()));
  } catch (CException&) {
  }
}

// ---------------------------------------------------------------- point items

const QPoint* CQvPointItem::GetHandlePoint(int i) const {
  // The pointer leads into m_points and is good only until that vector changes.
  return i >= 0 && i < static_cast<int>(m_points.size()) ? &m_points[static_cast<size_t>(i)]
                                                          : nullptr;
}

bool CQvPointItem::InBody(QPointF device, double tolerance) const {
  // front() must not be called on an empty vector.
  if (m_points.empty()) return false;
  QRectF r(m_points.front(), QSizeF(0, 0));
  for (const QPoint& p : m_points) r = r.united(QRectF(p, QSizeF(0, 0)));
  return r.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(device);
}

void CQvPointItem::DrawFeedback(QPainter& painter, const QTransform& toWindow) const {
  // Feedback exists only while a drag is running.
  if (!IsDragging()) return;
  const QPointF d = m_last - m_start;
  std::vector<QPoint> outline = OutlinePoints();
  painter.save();
  // The points are mapped to the window by hand below; with the painter's transform still in place
  // they would be mapped twice.
  painter.resetTransform();
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  QPolygonF poly;
  // Only a body drag shifts the whole outline. For a handle, OutlinePoints has to supply the
  // changed shape itself.
  for (const QPoint& p : outline) poly << toWindow.map(QPointF(p) + (m_handle == QV_HANDLE_BODY ? d : QPointF()));
  painter.drawPolyline(poly);
  painter.restore();
}

int16_t CQvPointItem::EndDrag(QPointF device) {
  const int handle = m_handle;
  // Cleared before anything else, so the drag is over on every way out, including a failed change.
  m_handle = QV_HANDLE_NONE;
  // A click without movement changes nothing and returns 0.
  if (handle == QV_HANDLE_NONE || device == m_start) return 0;
  const QPointF d = device - m_start;
  // Rounds to the nearest whole unit, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  const QPoint offset(static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y())));
  const int16_t done = handle == QV_HANDLE_BODY ? MoveBy(offset) : DragHandle(handle, offset);
  if (done) Update();
  return done;
}
