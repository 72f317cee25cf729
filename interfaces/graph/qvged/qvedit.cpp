/*
 * Carries out the mouse editing of objects on a graph sheet, from hit test to undoable change.
 * Shapes map between object coordinates and device units through the object's coordinate system,
 * while items read the object's attributes afresh whenever they need its rectangle or segment. A
 * drag runs BeginDrag, DragTo, then EndDrag: until the end the object stays as it was and the
 * feedback only adds the mouse offset to it. EndDrag maps the moved points back and passes the new
 * values to QvApplyValues. The length helpers at the end go through the page unit instead of the
 * coordinate system.
 */
#include "qvedit.h"

#include <QPainter>
#include <cmath>
#include <vector>

#include "gsvalues.h"
#include "qvgc.h"

namespace {

// Inches in one page unit. A null document, an unreadable unit, or a zero, negative or non-finite
// result gives 1, so callers may divide by it.
float PageUnitInches(CQvGraphDocument* doc) {
  QvPageUnit unit;
  if (!doc || !QvReadPageUnit(doc, unit)) return 1.0f;
  const float inches = PageUnitToInches(&unit, 1.0f);
  return inches > 0 && std::isfinite(inches) ? inches : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------- shapes

CQvEditShape::CQvEditShape(CQvEditorContext* context, CQvGraphDocObject* object)
    : m_context(context), m_object(object) {}

CQvEditShape::~CQvEditShape() = default;

// On false, out is left untouched.
bool CQvEditShape::CoordToDevice(const CQvCoord& c, CQvCoordPoint& out) const {
  CQvCoordSystem* cs = m_object ? m_object->GetCoordSystem() : nullptr;
  if (!cs) return false;
  CQvCoord3D d;
  cs->MapForward(c, d);
  out = CQvCoordPoint(d);
  return true;
}

// Without a coordinate system this returns (0, 0), which the caller cannot tell from a real point
// there.
QPointF CQvEditShape::CoordToDeviceF(const CQvCoord& c) const {
  CQvCoordSystem* cs = m_object ? m_object->GetCoordSystem() : nullptr;
  if (!cs) return {};
  CQvCoord3D d;
  cs->MapForward(c, d);
  return {d.x, d.y};
}

// The finite check keeps a point with no usable inverse from reaching an attribute. In that case
// out has already been written, so use it only on true.
bool CQvEditShape::DeviceToCoord(QPointF device, CQvCoord2D& out) const {
  CQvCoordSystem* cs = m_object ? m_object->GetCoordSystem() : nullptr;
  if (!cs) return false;
  CQvCoord2D d(static_cast<float>(device.x()), static_cast<float>(device.y()));
  cs->MapInverse(d, out);
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// The outline must arrive in object coordinates. Handing over one that is already in device units
// would map it a second time.
void CQvEditShape::TakeOutline(CQvOutline* outline) {
  m_outline = outline;
  CQvCoordSystem* cs = m_object ? m_object->GetCoordSystem() : nullptr;
  if (m_outline && cs) m_outline->MapForward(*cs);
}

// The tolerance is three screen pixels expressed in device units: with DevicePixel() at 2 it is 6.
CQvEditShape* CQvEditShape::HitTest(QPointF device) {
  if (!m_outline) return nullptr;
  const double tolerance = m_context ? 3.0 * m_context->DevicePixel() : 3.0;
  CQvCoord2D p(static_cast<float>(device.x()), static_cast<float>(device.y()));
  return m_outline->HitTest(p, static_cast<float>(tolerance)) ? this : nullptr;
}

int16_t CQvEditShape::Activate(int16_t argument) {
  return m_object ? m_object->ActivateObject(argument) : 0;
}

int16_t CQvEditShape::EditAction(int16_t code) { return Activate(code); }

int16_t CQvEditShape::GetBounds(QRect& bounds) const {
  if (!m_outline) return 0;
  CQvCoord2D lo, hi;
  m_outline->GetBounds(lo, hi, 0.0f);
  // Rounds outwards so that no part of the outline is cut off: 10.4 to 20.2 becomes 10 to 21.
  // QRect counts both corner points as inside, so that width reads 12.
  bounds = QRect(QPoint(static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y))),
                 QPoint(static_cast<int>(std::ceil(hi.x)), static_cast<int>(std::ceil(hi.y))));
  return 1;
}

// ---------------------------------------------------------------- items

CQvEditItem::CQvEditItem(CQvEditShape* shape, int16_t flag) : m_shape(shape), m_flag(flag) {}

CQvEditItem::~CQvEditItem() = default;

int32_t CQvEditItem::HitTest(const CQvHitRequest& request) const {
  auto* self = const_cast<CQvEditItem*>(this);
  // Runs against the drawing order of DrawHandles, so where two handles overlap, the one drawn
  // last gets the hit.
  for (int i = GetHandleCount() - 1; i >= 0; --i) {
    CQvItemPart part(i, self);
    const int32_t hit = part.HitTest(request);
    part.Release();
    if (hit) return hit;
  }
  return 0;
}

int16_t CQvEditItem::GetBounds(QvRect16& bounds) const {
  auto* self = const_cast<CQvEditItem*>(this);
  bool first = true;
  for (int i = 0; i < GetHandleCount(); ++i) {
    if (!CountsInBounds(i)) continue;
    QvRect16 r{};
    CQvItemPart part(i, self);
    const int16_t has = part.GetBounds(r);
    part.Release();
    // The first handle that counts decides whether there are bounds at all. If it has none the
    // answer is 0 even when later ones have some, whereas a later handle without bounds is merely
    // left out.
    if (first) {
      if (!has) return 0;
      bounds = r;
      first = false;
    } else if (has) {
      UnionRect16(&bounds, bounds, r);
    }
  }
  return first ? 0 : 1;
}

int CQvEditItem::HitHandle(QPointF device, double tolerance) const {
  const int32_t hit = HitTest(CQvHitRequest{device, tolerance});
  // Part hits are one higher than the handle number so that 0 can mean a miss: a hit of 1 is
  // handle 0. The body is asked only after the handles, so a handle lying over it wins.
  if (hit > 0) return hit - 1;
  return HitBody(device, tolerance) ? QV_HANDLE_BODY : QV_HANDLE_NONE;
}

void CQvEditItem::DrawHandles(QPainter& painter, const QTransform& toWindow) const {
  auto* self = const_cast<CQvEditItem*>(this);
  for (int i = 0; i < GetHandleCount(); ++i) {
    CQvItemPart part(i, self);
    part.Draw(painter, toWindow);
  }
}

void CQvEditItem::BeginDrag(int handle, QPointF device) {
  m_handle = handle;
  // With both points equal, feedback drawn before the first DragTo shows a zero offset.
  m_start = m_last = device;
}

CQvRectItem::CQvRectItem(CQvEditShape* shape, int16_t flag, uint16_t cornerId, uint16_t sizeId,
                         uint16_t secondCornerId, uint16_t secondSizeId, int16_t firstIsOuter)
    : CQvEditItem(shape, flag),
      m_corner(cornerId),
      m_size(sizeId),
      m_corner2(secondCornerId),
      m_size2(secondSizeId),
      m_firstIsOuter(firstIsOuter) {}

// Attribute id 0 stands for an absent pair. Both attributes must yield two numbers; otherwise c
// and s keep their old contents.
bool CQvRectItem::ReadPair(uint16_t corner, uint16_t size, CQvCoord2D& c, CQvCoord2D& s) const {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object || !corner || !size) return false;
  CQvAttrValue vc(corner), vs(size);
  double a[2], b[2];
  if (!vc.GetFrom(object) || !vs.GetFrom(object) || vc.GetNumbers(a, 2) != 2 ||
      vs.GetNumbers(b, 2) != 2)
    return false;
  c = CQvCoord2D(static_cast<float>(a[0]), static_cast<float>(a[1]));
  s = CQvCoord2D(static_cast<float>(b[0]), static_cast<float>(b[1]));
  return true;
}

QRectF CQvRectItem::RectOf(uint16_t corner, uint16_t size, const CQvCoord2D& base) const {
  CQvCoord2D c, s;
  if (!ReadPair(corner, size, c, s)) return {};
  // Both corners are mapped as points, since a size alone cannot be mapped when the scale varies
  // along an axis. With base (2, 3), corner (1, 1) and size (4, 2), a is (3, 4) and b is (7, 6).
  // Normalizing covers mappings that turn an axis round.
  const CQvCoord2D a(base.x + c.x, base.y + c.y), b(a.x + s.x, a.y + s.y);
  return QRectF(m_shape->CoordToDeviceF(a), m_shape->CoordToDeviceF(b)).normalized();
}

QRectF CQvRectItem::DeviceRect() const {
  // Without a second corner id the edit mode has no effect and the first rectangle is used.
  if (!m_second || !m_corner2) return RectOf(m_corner, m_size, CQvCoord2D(0, 0));
  // The inner rectangle's corner counts from the outer one's.
  CQvCoord2D outer, outerSize;
  if (m_firstIsOuter) {
    if (!ReadPair(m_corner, m_size, outer, outerSize)) return {};
    return RectOf(m_corner2, m_size2, outer);
  }
  // Here the second rectangle is the outer one, so its corner needs no offset.
  return RectOf(m_corner2, m_size2, CQvCoord2D(0, 0));
}

// isNull is true only when width and height are both zero, so a rectangle collapsed to a line
// still has its handles.
int CQvRectItem::GetHandleCount() const { return DeviceRect().isNull() ? 0 : 8; }

const QPoint* CQvRectItem::GetHandlePoint(int i) const {
  const QRectF r = DeviceRect();
  if (r.isNull() || i < QV_HANDLE_TOP_LEFT || i > QV_HANDLE_LEFT) return nullptr;
  // The result points into the item and is overwritten by the next call, so copy the point before
  // asking for another handle.
  m_handlePoint = QvHandlePoint(r, i).toPoint();
  return &m_handlePoint;
}

bool CQvRectItem::HitBody(QPointF device, double tolerance) const {
  const QRectF r = DeviceRect();
  return !r.isNull() && QvHandleHit(r, device, tolerance) != QV_HANDLE_NONE;
}

void CQvRectItem::DrawFeedback(QPainter& painter, const QTransform& toWindow) const {
  if (!IsDragging()) return;
  // The dragged rectangle's minimum is eight screen pixels, converted to device units. EndDrag
  // must use the same figure, or the result would differ from the outline shown.
  const double minimum = GetView() ? 8 * GetView()->DevicePixel() : 8;
  const QRectF r = QvDragHandle(DeviceRect(), m_handle, m_last - m_start, minimum);
  painter.save();
  // toWindow already yields window pixels, so a transform left on the painter would be applied on
  // top of it.
  painter.resetTransform();
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(toWindow.mapRect(r));
  painter.restore();
}

int16_t CQvRectItem::EndDrag(QPointF device) {
  if (!IsDragging() || !m_shape || !m_shape->GetObject()) return 0;
  const int handle = m_handle;
  // Cleared before the remaining checks, so that every return below leaves the item no longer
  // dragging.
  m_handle = QV_HANDLE_NONE;
  // A click without movement must not write back values that went through the mapping and
  // rounding, nor leave an undo step.
  if (device == m_start) return 0;
  const double minimum = GetView() ? 8 * GetView()->DevicePixel() : 8;
  const QRectF r = QvDragHandle(DeviceRect(), handle, device - m_start, minimum);
  CQvCoord2D a, b;
  if (!m_shape->DeviceToCoord(r.topLeft(), a) || !m_shape->DeviceToCoord(r.bottomRight(), b))
    return 0;
  const bool second = m_second && m_corner2;
  const uint16_t cornerId = second ? m_corner2 : m_corner, sizeId = second ? m_size2 : m_size;
  // Reverses the offset added in DeviceRect: with the outer corner at (2, 3), a point at (3, 4) is
  // stored as (1, 1).
  if (second && m_firstIsOuter) {
    CQvCoord2D outer, outerSize;
    if (!ReadPair(m_corner, m_size, outer, outerSize)) return 0;
    a = CQvCoord2D(a.x - outer.x, a.y - outer.y);
    b = CQvCoord2D(b.x - outer.x, b.y - outer.y);
  }
  // Top left on the device need not be the smaller coordinate in the object. From a = (3, 6) and b
  // = (7, 4) come corner (3, 4) and size (4, 2), so the stored size is never negative.
  const double corner[2] = {std::min(a.x, b.x), std::min(a.y, b.y)};
  const double size[2] = {std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  CQvAttrValue vc(cornerId), vs(sizeId);
  vc.SetNumbers(corner, 2);
  vs.SetNumbers(size, 2);
  std::vector<CQvRef<CQvAttrValue>> extra;
  CQvCoord2D oldCorner, oldSize;
  // Nothing has been applied yet, so this still reads the old corner and size. The second
  // rectangle changes without companion values.
  if (!second && ReadPair(m_corner, m_size, oldCorner, oldSize))
    AddValuesFor(oldCorner, oldSize,
                 CQvCoord2D(static_cast<float>(corner[0]), static_cast<float>(corner[1])),
                 CQvCoord2D(static_cast<float>(size[0]), static_cast<float>(size[1])), extra);
  // These are plain pointers; extra holds the references and must outlive the QvApplyValues call.
  std::vector<CQvAttrValue*> values = {&vc, &vs};
  for (auto& v : extra) values.push_back(v.get());
  return QvApplyValues(m_shape->GetObject(), values.data(), static_cast<int>(values.size()));
}

CQvLineItem::CQvLineItem(CQvEditShape* shape, int16_t flag, uint16_t startId, uint16_t endId)
    : CQvEditItem(shape, flag), m_startId(startId), m_endId(endId) {}

// Gives both ends in device units. On false, a and b are unchanged.
bool CQvLineItem::Ends(QPointF& a, QPointF& b) const {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue vs(m_startId), ve(m_endId);
  double s[2], e[2];
  if (!vs.GetFrom(object) || !ve.GetFrom(object) || vs.GetNumbers(s, 2) != 2 ||
      ve.GetNumbers(e, 2) != 2)
    return false;
  a = m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(s[0]), static_cast<float>(s[1])));
  b = m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(e[0]), static_cast<float>(e[1])));
  return true;
}

const QPoint* CQvLineItem::GetHandlePoint(int i) const {
  QPointF a, b;
  if ((i != 0 && i != 1) || !Ends(a, b)) return nullptr;
  // Shared by both handles, so a second call overwrites the first result.
  m_handlePoint = (i == 0 ? a : b).toPoint();
  return &m_handlePoint;
}

// The segment gets twice the caller's tolerance: 3 becomes 6.
bool CQvLineItem::HitBody(QPointF device, double tolerance) const {
  QPointF a, b;
  return Ends(a, b) &&
         HitTestSegment(static_cast<float>(a.x()), static_cast<float>(a.y()),
                        static_cast<float>(b.x()), static_cast<float>(b.y()),
                        static_cast<float>(device.x()), static_cast<float>(device.y()),
                        static_cast<float>(2 * tolerance));
}

void CQvLineItem::DrawFeedback(QPainter& painter, const QTransform& toWindow) const {
  QPointF a, b;
  if (!IsDragging() || !Ends(a, b)) return;
  const QPointF d = m_last - m_start;
  // An end handle moves its own end, and the body moves both.
  if (m_handle == 0 || m_handle == QV_HANDLE_BODY) a += d;
  if (m_handle == 1 || m_handle == QV_HANDLE_BODY) b += d;
  painter.save();
  painter.resetTransform();
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawLine(toWindow.map(a), toWindow.map(b));
  painter.restore();
}

int16_t CQvLineItem::EndDrag(QPointF device) {
  QPointF a, b;
  const int handle = m_handle;
  // Reset first so that a failed or empty drag also ends; the local copy tells which end moved.
  m_handle = QV_HANDLE_NONE;
  if (handle == QV_HANDLE_NONE || device == m_start || !Ends(a, b)) return 0;
  const QPointF d = device - m_start;
  // The offset is added in device units before mapping back. Moving the body therefore keeps the
  // drawn length, though the stored coordinate differences may change on a non-linear scale.
  if (handle == 0 || handle == QV_HANDLE_BODY) a += d;
  if (handle == 1 || handle == QV_HANDLE_BODY) b += d;
  CQvCoord2D ca, cb;
  if (!m_shape->DeviceToCoord(a, ca) || !m_shape->DeviceToCoord(b, cb)) return 0;
  const double s[2] = {ca.x, ca.y}, e[2] = {cb.x, cb.y};
  CQvAttrValue vs(m_startId), ve(m_endId);
  vs.SetNumbers(s, 2);
  ve.SetNumbers(e, 2);
  CQvAttrValue* values[] = {&vs, &ve};
  return QvApplyValues(m_shape->GetObject(), values, 2);
}

// ---------------------------------------------------------------- changes and sizes

int16_t QvApplyValues(CQvAttrObject* object, CQvAttrValue* const* values, int count) {
  if (!object || !values) return 0;
  CQvMetaDocument* doc = object->GetMetaDocument();
  CQvRef<CQvChangeObject> change(doc ? doc->GetChangeObject(object) : nullptr);
  // A value that is refused does not stop the others, so a result of 0 can still mean that the
  // object changed in part. A count of 0 gives 1.
  int16_t all = 1;
  if (change && change->BeginChange(0)) {
    for (int i = 0; i < count; ++i)
      if (!values[i]->ApplyTo(change.get(), change.get(), 0)) all = 0;
    // Must follow every successful BeginChange, even when some values were refused.
    change->EndChange();
    return all;
  }
  // Without a document the values are still one undo step.
  CQvEditContext collect;
  // Also reached when the document gives no change object or BeginChange returns 0.
  for (int i = 0; i < count; ++i)
    if (!values[i]->ApplyTo(&collect, object, 0)) all = 0;
  // Committed once after the loop, which keeps the values together as one step; the object is then
  // told of the update directly.
  collect.Commit();
  object->OnUpdate(0);
  return all;
}

int16_t QvLogicalToDeviceSize(CQvEditorContext* view, float length) {
  const float inches = PageUnitInches(view ? view->GetGraphDocument() : nullptr);
  // Clamped before the cast because the result has 16 bits. At 455 units per inch, 2 inches give
  // 910, while 100 inches would give 45500 and are held at 32767.
  return static_cast<int16_t>(std::lround(std::clamp(length * inches * QV_DRAWING_UNITS_PER_INCH,
                                                     -32768.0f, 32767.0f)));
}

// Undoes the scaling but not the rounding: 1.001 inches becomes 455 units and comes back as 1.
float QvDeviceToLogicalSize(CQvEditorContext* view, int16_t length) {
  const float inches = PageUnitInches(view ? view->GetGraphDocument() : nullptr);
  return length / (inches * QV_DRAWING_UNITS_PER_INCH);
}

// Same scaling and limits as QvLogicalToDeviceSize, for callers that hold the document and not a
// view.
int16_t QvDocLengthToDrawing(CQvGraphDocument* doc, float length) {
  const float inches = PageUnitInches(doc);
  return static_cast<int16_t>(std::lround(std::clamp(length * inches * QV_DRAWING_UNITS_PER_INCH,
                                                     -32768.0f, 32767.0f)));
}

float QvDrawingLengthToDoc(CQvGraphDocument* doc, int16_t length) {
  return length / (PageUnitInches(doc) * QV_DRAWING_UNITS_PER_INCH);
}
