/*
 * Keeps a text in a bordered box that can be turned about its top left corner, and lays it out,
 * draws it and edits it in place. The look and the geometry are table-driven fields, while the
 * text is kept beside them with its own attribute handler and its own step in storing and copying.
 * The shape's Recompute measures the text, enlarges the box where needed and turns it; drawing,
 * hit testing and bounds rest on that result. Editing starts in StartTextEditing and comes back
 * through a callback that stores the text and a grown size as one undoable step. The item works on
 * the unturned box and rotates its points when they are shown or dragged.
 */
#include "qvcomment.h"

#include <algorithm>
#include <cmath>

#include "gsattr.h"
#include "qvexcept.h"
#include "qvgrattr.h"
#include "qvreport.h"
#include "qvstamp.h"

// ---------------------------------------------------------------- comment with date

IMPLEMENT_SERIAL(CQvCommentDate, CQvDateStamp, 0)
CQvTypeRecord CQvCommentDate::typeInfo;
namespace {
// A list holding nothing but its closing entry: the dated comment adds no attributes, and lookups
// go on to the date stamp's map.
const QV_IDMAP_ENTRY kNoEntries[] = {{0, nullptr}};
}
const QV_IDMAP CQvCommentDate::attributeMap = {&CQvDateStamp::attributeMap, kNoEntries};

void CQvCommentDate::Serialize(CArchive& ar) {
  // The version word stands ahead of the base's data. Loading and storing share this order, so
  // changing it would make stored documents unreadable.
  SerializeVersionWord(ar);
  CQvDateStamp::Serialize(ar);
}

// ---------------------------------------------------------------- comment

const QvDrawField CQvComment::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_FILL_COLOR, Short, look.fillColor),
    QVDRAW_FIELD(Data, ATTR_FILL_PATTERN, Short, look.fillPattern),
    QVDRAW_FIELD(Data, ATTR_PATTERN_COLOR, Short, look.patternColor),
    QVDRAW_FIELD(Data, ATTR_BORDER_STYLE, Short, look.borderStyle),
    QVDRAW_FIELD(Data, ATTR_BORDER_COLOR, Short, look.borderColor),
    QVDRAW_FIELD(Data, ATTR_BORDER_WIDTH, Short, look.borderWidth),
    QVDRAW_FIELD(Data, ATTR_CORNER, Coord, corner),
    QVDRAW_FIELD(Data, ATTR_SIZE, Coord, size),
    QVDRAW_FIELD(Data, ATTR_TEXT_ANGLE, Short, angle),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_MARGIN_Y, Float, marginY),
    QVDRAW_FIELD(Data, ATTR_MARGIN_X, Float, marginX),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvComment::kFieldCount = std::size(CQvComment::kFields);
IMPLEMENT_SERIAL(CQvComment, CQvDrawObject, 0)
CQvTypeRecord CQvComment::typeInfo;
namespace {
// Attribute requests for the text end here. A target of another class or a null request gives 0.
// The request is cast without a check, so this handler may be entered just for ids that arrive as
// a CQvAttrRequest.
int16_t CommentTextHandler(CQvObject* target, CQvIdRequest* request) {
  auto* c = dynamic_cast<CQvComment*>(target);
  auto* r = static_cast<CQvAttrRequest*>(request);
  return c && r ? c->AccessAttribute(r->GetAttributeId(), r->GetValue(), r->IsRead()) : 0;
}
// Reading and writing have separate id ranges but share one handler, which tells them apart by
// IsRead. The zero entry ends the list.
const QV_IDMAP_ENTRY kTextEntries[] = {
    {QV_IDMAP_READ_BASE + ATTR_STAMP_TEXT, CommentTextHandler},
    {QV_IDMAP_WRITE_BASE + ATTR_STAMP_TEXT, CommentTextHandler},
    {0, nullptr},
};
// Between the kind's records and the framework's part, which the file
// stores from the base's own map: the text stays out of the records.
const QV_IDMAP kTextMap = {&CQvGraphDocObject::attributeMap, kTextEntries};
}  // namespace
// Lookup runs from the table's fields to the text entries and from there to the graph object's
// map.
const QV_IDMAP CQvComment::attributeMap = {&kTextMap, QvDrawMapEntries(kFields, kFieldCount)};

int16_t CQvComment::AccessAttribute(uint16_t id, CQvAttrValue* value, bool read) {
  if (id != ATTR_STAMP_TEXT) return CQvDrawObject::AccessAttribute(id, value, read);
  // With no value to fill or take from, the answer is still 1: the attribute exists.
  if (!value) return 1;
  if (read) {
    value->SetString(m_text);
    return 1;
  }
  return SetCommentText(value->GetString());
}

int16_t CQvComment::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  // The text is caught before the base sees the request, since it is not among the fields;
  // passthrough plays no part for it.
  if (request && request->GetAttributeId() == ATTR_STAMP_TEXT)
    return AccessAttribute(ATTR_STAMP_TEXT, request->GetValue(), read != 0);
  return CQvDrawObject::GetSetAttribute(request, passthrough, read);
}

namespace {

// Built from two corner points so that right() and bottom() return exactly r and b. The
// rectangle's width() is then one more than r - l: edges 0 and 100 give a width of 101.
QRect Edges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

}  // namespace

void CQvComment::Serialize(CArchive& ar) {
  // The fields come first and the text follows. Both directions keep to this order, or the text
  // would be read from the wrong place.
  CQvDrawObject::Serialize(ar);
  if (ar.IsStoring()) ar << m_text;
  else ar >> m_text;
}

CQvObject* CQvComment::CreateCopy() {
  auto* copy = static_cast<CQvComment*>(CQvDrawObject::CreateCopy());
  // The text lies outside the field data, so it is carried over by hand. The cast above relies on
  // the base making an object of this same class.
  copy->m_text = m_text;
  return copy;
}

int16_t CQvComment::GetObjectSize(float& width, float& height) const {
  width = m_d.size.x;
  height = m_d.size.y;
  return 1;
}

int16_t CQvComment::ResizeObject(float& first, float& second, CQvEditContext* context,
                                 CQvAttrObject* target) {
  // The caller's values are made positive as well, and the corner stays where it is.
  first = std::fabs(first);
  second = std::fabs(second);
  ApplyCoord(ATTR_SIZE, CQvCoord2D(first, second), context, target);
  return 1;
}

int16_t CQvComment::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                           CQvAttrObject* target) {
  float w = 0, h = 0;
  // Within an edit the present size is converted and set first, then the corner; without a context
  // the corner alone changes.
  if (context && GetObjectSize(w, h)) {
    PageToParent(w, h);
    ResizeObject(w, h, context, target);
  }
  ApplyCoord(ATTR_CORNER, corner, context, target);
  return 1;
}

int16_t CQvComment::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  // The corner is the smaller x and the smaller y, whichever way the drag went; a and b are not
  // changed, and a plain click gives the clicked point.
  origin = CQvCoord2D(std::min(a.x, b.x), std::min(a.y, b.y));
  return 1;
}

CQvEditShape* CQvComment::NewShape(CQvEditorContext* context) {
  return new CQvCommentShape(context, this);
}

// ---------------------------------------------------------------- shape

void CQvCommentShape::Recompute() {
  auto* c = dynamic_cast<CQvComment*>(GetObject());
  if (!c || !GetView()) return;
  // Cleared on each pass that gets this far, so the flag tells whether the latest layout had to
  // enlarge the box.
  m_grown = false;
  const CQvComment::Data& d = c->D();
  CQvCoordPoint p;
  // If the corner cannot be placed, the previous box and its validity stay.
  if (!CoordToDevice(d.corner, p)) return;
  // The corner goes through the coordinate system, but the size is converted by the view's scale
  // alone, so the axes do not stretch the box.
  m_box = Edges(p.x, p.y, p.x + QvLogicalToDeviceSize(GetView(), d.size.x),
              p.y + QvLogicalToDeviceSize(GetView(), d.size.y));
  m_valid = true;
  const int mx = QvLogicalToDeviceSize(GetView(), d.marginX);
  const int my = QvLogicalToDeviceSize(GetView(), d.marginY);
  m_text = Edges(m_box.left() + mx, m_box.top() + my, m_box.right() - mx, m_box.bottom() - my);
  // The box grows to the text's needs and never shrinks by itself; while
  // the text is being typed the box keeps its last layout.
  CQvRef<CQvTextEditor> editor(GetView()->GetTextEditor());
  QSize needed(0, 0);
  bool measured = false;
  if (editor && !editor->IsEditing()) {
    std::string text;
    c->GetCommentText(text);
    // The view's editor is borrowed for measuring: area and text are set, this shape's layout is
    // attached, and after the measurement it is detached again, so that the shared editor does not
    // go on using it.
    editor->SetTextArea(m_text);
    editor->SetText(text);
    editor->AttachLayout(&m_layout);
    needed = m_layout.Measure(QvGetCurrentDrawContext(), m_text.right() - m_text.left(),
                              m_text.bottom() - m_text.top());
    editor->AttachLayout(nullptr);
    measured = true;
  }
  // Either direction can call for growth, and the other one keeps its extent. A text area of 200
  // by 40 whose text needs 200 by 60 becomes 200 by 60, and with a vertical margin of 5 the box
  // height goes from 50 to 70.
  if (measured && (m_text.left() + needed.width() > m_text.right() ||
                   m_text.top() + needed.height() > m_text.bottom())) {
    const int w = std::max(needed.width(), m_text.right() - m_text.left());
    const int h = std::max(needed.height(), m_text.bottom() - m_text.top());
    m_text = Edges(m_text.left(), m_text.top(), m_text.left() + w, m_text.top() + h);
    m_box = Edges(m_box.left(), m_box.top(), m_box.left() + 2 * mx + w, m_box.top() + 2 * my + h);
    m_grown = true;
  }
  const QPoint tl = m_box.topLeft();
  // The corners are turned about the top left one, which stays put; repeating it as the fifth
  // point closes the polygon.
  m_outline5 = {tl, QvRotatePointAbout(d.angle, tl, QPoint(m_box.right(), m_box.top())),
                QvRotatePointAbout(d.angle, tl, m_box.bottomRight()),
                QvRotatePointAbout(d.angle, tl, QPoint(m_box.left(), m_box.bottom())), tl};
  int l = tl.x(), t = tl.y(), r = l, b = t;
  // Starting from the top left corner, the three others are enough; the fifth point is the first
  // again.
  for (int i = 1; i < 4; ++i) {
    l = std::min(l, m_outline5[i].x()), r = std::max(r, m_outline5[i].x());
    t = std::min(t, m_outline5[i].y()), b = std::max(b, m_outline5[i].y());
  }
  m_bounds = Edges(l, t, r, b);
}

CQvEditShape* CQvCommentShape::HitTest(QPointF device) {
  auto* c = dynamic_cast<CQvComment*>(GetObject());
  if (!c || !m_valid) return nullptr;
  // The point is turned back by the opposite angle about the same corner, so that a turned box can
  // be tested as an upright one.
  const QPoint q = QvRotatePointAbout(-c->D().angle, m_box.topLeft(), device.toPoint());
  if (q.x() < m_box.left() || q.x() > m_box.right() || q.y() < m_box.top() || q.y() > m_box.bottom())
    return nullptr;
  // A hit in a turned box counts as a hit in the text throughout. In an upright box the margin
  // does not, and there the flag becomes false. A miss leaves the flag as it was.
  m_hitInText = true;
  if (c->D().angle == 0 && !(q.x() >= m_text.left() && q.x() <= m_text.right() &&
                             q.y() >= m_text.top() && q.y() <= m_text.bottom()))
    m_hitInText = false;
  return this;
}

int16_t CQvCommentShape::GetBounds(QRect& bounds) const {
  auto* c = dynamic_cast<CQvComment*>(GetObject());
  if (!c || !m_valid) return 0;
  // Half the border plus one, laid around the turned box, keeps the border inside the bounds.
  const int m = c->D().look.borderWidth / 2 + 1;
  bounds = m_bounds.adjusted(-m, -m, m, m);
  return 1;
}

CQvEditItem* CQvCommentShape::CreateItem() {
  // The item is told which attributes hold corner, size and angle, so it does not depend on the
  // comment class itself.
  return new CQvCommentItem(this, 1, ATTR_CORNER, ATTR_SIZE, ATTR_TEXT_ANGLE);
}

void CQvCommentShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  auto* c = dynamic_cast<CQvComment*>(GetObject());
  if (!c || !dc) return;
  // Recompute measures with the current draw context, so dc takes that place for the call and the
  // former one is put back. Without this the text would be measured for one target and drawn on
  // another.
  CQvDrawContext* before = QvSetCurrentDrawContext(dc);
  Recompute();
  QvSetCurrentDrawContext(before);
  const CQvComment::Data& d = c->D();
  // Tested after the layout, so the box of a hidden comment is also up to date.
  if (d.hidden || !m_valid) return;
  int16_t patternColor = d.look.patternColor;
  dc->SetLineStyle(&d.look.borderStyle);
  dc->SetLineColor(&d.look.borderColor);
  dc->SetLineWidth(&d.look.borderWidth);
  dc->SetFillColor(&d.look.fillColor);
  dc->SetFillPattern(&d.look.fillPattern);
  dc->SetPatternColor(&patternColor);
  dc->DrawPolygon(m_outline5.data(), static_cast<int>(m_outline5.size()));
  // The line colour still holds the border's, so it is set anew before the text is drawn.
  const int16_t black = 0;
  dc->SetLineColor(&black);
  // A text that needs more room is drawn in the grown box; the size stored
  // grows only with the edit that made the text longer, never by drawing.
  m_layout.Draw(dc, m_text, m_box, static_cast<int16_t>(10 * d.angle));
}

CQvCoord2D CQvCommentShape::BoxSize() const {
  // width() counts both edges, hence the 1 taken off: edges 0 and 100 give 101 and must be stored
  // as 100. Otherwise the box would gain a unit each time its size was saved.
  return CQvCoord2D(QvDeviceToLogicalSize(GetView(), static_cast<int16_t>(m_box.width() - 1)),
                    QvDeviceToLogicalSize(GetView(), static_cast<int16_t>(m_box.height() - 1)));
}

int16_t CQvCommentShape::EditAction(int16_t code) {
  if (code == 0 || code == QV_EDIT_PROPERTIES) return StartTextEditing();
  // Code 2 lays the box out afresh first; the two codes above use the layout at hand if there is
  // one.
  if (code == 2) {
    Recompute();
    return StartTextEditing();
  }
  return CQvEditShape::EditAction(code);
}

int16_t CQvCommentShape::StartTextEditing() {
  auto* c = dynamic_cast<CQvComment*>(GetObject());
  CQvTextEditor* editor = GetView() ? GetView()->GetTextEditor() : nullptr;
  // Only a comment still on a sheet is edited.
  if (!c || !editor || editor->IsEditing() || !c->GetDocument()) return 0;
  std::string text;
  c->GetCommentText(text);
  // A valid layout is needed because its text area and bounds place the typing box.
  if (!m_valid) Recompute();
  if (!m_valid || !QvHandOverText(c, editor, 0, text)) return 0;
  editor->SetTextArea(m_text);
  editor->AttachLayout(&m_layout);
  // The edit takes the text area's size about the turned box's centre.
  const QPoint centre((m_bounds.left() + m_bounds.right()) / 2,
                      (m_bounds.top() + m_bounds.bottom()) / 2);
  // The typing box is upright even when the comment is turned, so it is centred on the turned
  // bounds. A text area of 200 by 40 around the centre (500, 300) gives the edges 400, 280, 600
  // and 320.
  const int w = m_text.right() - m_text.left(), h = m_text.bottom() - m_text.top();
  const int left = centre.x() - w / 2, top = centre.y() - h / 2;
  // The callback holds a bare pointer to this shape, so a reference is taken for as long as the
  // edit runs. FinishTextEditing gives it back; if the edit does not begin, it is released here.
  AddRef();
  if (!QvBeginTextEdit(editor, Edges(left, top, left + w, top + h),
                       [this](CQvTextEditor& e) { FinishTextEditing(e); })) {
    Release();
    return 0;
  }
  return 1;
}

void CQvCommentShape::FinishTextEditing(CQvTextEditor& editor) {
  // The reference taken when the edit began goes at the end.
  CQvRef<CQvEditShape> self(this);
  // The local reference above must exist before this release, which could otherwise destroy the
  // shape while its own method is running.
  Release();
  auto* c = dynamic_cast<CQvComment*>(GetObject());
  if (!c) return;
  CQvEditContext step("Edit Text");
  // Called from the typing box's keys and clicks, which cannot pass an
  // exception on: a failed change is taken back whole and reported.
  try {
    if (!QvSetEditedText(c, editor.GetText(), &step)) return;
    // A text that needs more room grows the box in the same step, so that
    // undoing the text gives the box back too.
    Recompute();
    if (m_grown) {
      // Taken back at once, so that the same growth is not stored twice.
      m_grown = false;
      CQvAttrValue v(ATTR_SIZE);
      const CQvCoord2D grown = BoxSize();
      const double size[2] = {grown.x, grown.y};
      v.SetNumbers(size, 2);
      // Applied through the same step as the text, with the size the new layout found.
      v.ApplyTo(&step, c, 0);
    }
  } catch (CException& e) {
    // Cancelled before reporting, so the comment is whole again when the message appears.
    step.Cancel();
    QvReportException(&e, -1, -1);
    return;
  }
  // The step is closed before the comment announces its change.
  step.Commit();
  c->OnUpdate(0);
}

// ---------------------------------------------------------------- item

CQvCommentItem::CQvCommentItem(CQvEditShape* shape, int16_t flag, uint16_t cornerId,
                               uint16_t sizeId, uint16_t angleId)
    : CQvPointItem(shape, flag), m_cornerId(cornerId), m_sizeId(sizeId), m_angleId(angleId) {
  // The three ids are set in the initialiser list and so are ready for this first read.
  Update();
}

bool CQvCommentItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue c(m_cornerId), s(m_sizeId), a(m_angleId);
  double xy[2], wh[2];
  if (!c.GetFrom(object) || c.GetNumbers(xy, 2) != 2 || !a.GetFrom(object)) return false;
  // An object without a readable size attribute can still report its size; if that fails too, the
  // item keeps its former state.
  if (!s.GetFrom(object) || s.GetNumbers(wh, 2) != 2) {
    float w = 0, h = 0;
    if (!object->GetObjectSize(w, h)) return false;
    wh[0] = w, wh[1] = h;
  }
  m_angle = static_cast<int16_t>(a.GetLong());
  const double t = m_angle * 0.017453279;
  // Sine and cosine are kept because Turned and DragHandle rotate with them until the next Update.
  m_sin = static_cast<float>(std::sin(t));
  m_cos = static_cast<float>(std::cos(t));
  CQvCoordPoint p;
  m_shape->CoordToDevice(CQvCoord2D(static_cast<float>(xy[0]), static_cast<float>(xy[1])), p);
  const int a0 = p.x, b0 = p.y;
  const int w = QvLogicalToDeviceSize(GetView(), static_cast<float>(wh[0]));
  const int h = QvLogicalToDeviceSize(GetView(), static_cast<float>(wh[1]));
  // The upright box in handle order: 0 bottom, 1 right, 2 left and 3 top are the middles of the
  // sides; 4 top left, 5 bottom left, 6 bottom right and 7 top right are the corners. For a box of
  // 100 by 40, handle 0 lies at (50, 40) from the corner. The numbers are used by the outline, the
  // body test and the drag, so they must not be reordered.
  m_base = {QPoint(a0 + w / 2, b0 + h), QPoint(a0 + w, b0 + h / 2), QPoint(a0, b0 + h / 2),
            QPoint(a0 + w / 2, b0),     QPoint(a0, b0),             QPoint(a0, b0 + h),
            QPoint(a0 + w, b0 + h),     QPoint(a0 + w, b0)};
  m_points.clear();
  for (int i = 0; i < 8; ++i) m_points.push_back(Turned(i));
  return true;
}

QPoint CQvCommentItem::Turned(int handle) const {
  if (handle < 0 || handle >= static_cast<int>(m_base.size())) return {};
  // Handle 4 is the pivot: its own offset is zero, so it is the same point turned or not.
  const QPoint d = m_base[handle] - m_base[4];
  int16_t x = 0, y = 0;
  RotateDevicePoint(m_cos, m_sin, static_cast<int16_t>(d.x()), static_cast<int16_t>(d.y()), &x, &y);
  return m_base[4] + QPoint(x, y);
}

const QPoint* CQvCommentItem::GetHandlePoint(int handle) const {
  if (handle < 0 || handle >= static_cast<int>(m_points.size())) return nullptr;
  // The result lies in one member that the next call overwrites, so a caller that needs two
  // handles has to copy the first point.
  m_handlePoint = Turned(handle);
  return &m_handlePoint;
}

std::vector<QPoint> CQvCommentItem::OutlinePoints() const {
  std::vector<QPoint> out;
  // Around the box from the top left corner by way of top right, bottom right and bottom left, and
  // back to close it.
  for (int i : {4, 7, 6, 5, 4}) out.push_back(Turned(i));
  return out;
}

bool CQvCommentItem::InBody(QPointF device, double tolerance) const {
  if (m_base.size() < 8) return false;
  // The point is turned back instead of the box being turned, and the tolerance then widens the
  // upright box on its four sides.
  const QPoint q = QvRotatePointAbout(-m_angle, m_base[4], device.toPoint());
  return QRectF(QPointF(m_base[4]), QPointF(m_base[6]))
      .adjusted(-tolerance, -tolerance, tolerance, tolerance)
      .contains(q);
}

int16_t CQvCommentItem::MoveBy(QPoint offset) {
  CQvCoord2D c;
  if (!m_shape || !m_shape->GetObject() || m_base.size() < 8 ||
      !m_shape->DeviceToCoord(QPointF(m_base[4] + offset), c))
    return 0;
  // Moving the pivot is enough: size and angle are measured from it and stay unchanged.
  CQvAttrValue v(m_cornerId);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}

int16_t CQvCommentItem::DragHandle(int handle, QPoint offset) {
  if (!m_shape || !m_shape->GetObject() || m_base.size() < 8 || handle < 0 || handle > 7) return 0;
  const QPoint tl = m_base[4];
  // The place where the handle was dropped, as an offset from the pivot and still in the turned
  // position.
  const QPoint d = Turned(handle) + offset - tl;
  // The middle of the top side serves for turning: the direction from the pivot to the dropped
  // point becomes the angle, and the size stays.
  if (handle == 3) {
    CQvAttrValue v(m_angleId);
    v.SetLong(VectorAngleDegrees(static_cast<float>(d.x()), static_cast<float>(d.y())));
    CQvAttrValue* values[] = {&v};
    return QvApplyValues(m_shape->GetObject(), values, 1);
  }
  int16_t ux = 0, uy = 0;
  // The negative sine reverses the rotation done in Turned, so a side moves along the box's own
  // axes even when the box is turned.
  RotateDevicePoint(m_cos, -m_sin, static_cast<int16_t>(d.x()), static_cast<int16_t>(d.y()), &ux, &uy);
  const QPoint p = tl + QPoint(ux, uy);
  int left = m_base[4].x(), top = m_base[4].y(), right = m_base[6].x(), bottom = m_base[6].y();
  // A side handle moves one edge and a corner handle two; the edges not named keep their place.
  switch (handle) {
    case 0: bottom = p.y(); break;
    case 1: right = p.x(); break;
    case 2: left = p.x(); break;
    case 4: left = p.x(), top = p.y(); break;
    case 5: left = p.x(), bottom = p.y(); break;
    case 6: right = p.x(), bottom = p.y(); break;
    case 7: right = p.x(), top = p.y(); break;
  }
  // A drag past the opposite side turns the box over instead of giving a negative size. With edges
  // at 100 and 200, pulling the right one to 60 gives 60 and 100.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The new top left corner was found in the upright box. It is turned about the old pivot to its
  // real place, because the stored corner is the point the box turns about; without this the
  // opposite side would shift.
  int16_t ox = 0, oy = 0;
  RotateDevicePoint(m_cos, m_sin, static_cast<int16_t>(left - tl.x()), static_cast<int16_t>(top - tl.y()),
                    &ox, &oy);
  CQvCoord2D corner;
  if (!m_shape->DeviceToCoord(QPointF(tl.x() + ox, tl.y() + oy), corner)) return 0;
  CQvAttrValue vc(m_cornerId), vs(m_sizeId);
  const double xy[2] = {corner.x, corner.y};
  // Device units become stored units by the divisor 455, so a box 910 wide is stored as 2.0.
  const double wh[2] = {(right - left) / 455.0, (bottom - top) / 455.0};
  vc.SetNumbers(xy, 2);
  vs.SetNumbers(wh, 2);
  // Corner and size are handed over together, since pulling the left or top side changes both.
  CQvAttrValue* values[] = {&vc, &vs};
  return QvApplyValues(m_shape->GetObject(), values, 2);
}
