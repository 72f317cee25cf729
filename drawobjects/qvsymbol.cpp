// The symbol: one of the drawing state's symbols centred on an anchor.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gsattr.h"
#include "gsvalues.h"
#include "qvdraw.h"
#include "qvgc.h"
#include "qvgr.h"
#include "qvgrattr.h"

// Keeps a symbol as one anchor point with a style, colour, size and line width, and lets the
// editor draw, hit, move and resize it. The object holds the values; the shape's Recompute turns
// them into a device rectangle that HitTest and GetBounds read, so both fail until it has
// succeeded once. Draw works from the object's values and not from that rectangle. The item reads
// anchor and size back as attributes in Update, and turns drags into new attribute values for
// QvApplyValues.
const QvDrawField CQvSymbol::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_SYMBOL_STYLE, Short, style),
    QVDRAW_FIELD(Data, ATTR_SYMBOL_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_SYMBOL_SIZE, Float, size),
    QVDRAW_FIELD(Data, ATTR_SYMBOL_LINE_WIDTH, Short, lineWidth),
    QVDRAW_FIELD(Data, ATTR_ANCHOR, Coord, anchor),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
};
const size_t CQvSymbol::kFieldCount = std::size(CQvSymbol::kFields);
IMPLEMENT_SERIAL(CQvSymbol, CQvDrawObject, 0)
CQvTypeRecord CQvSymbol::typeInfo;
const QV_IDMAP CQvSymbol::attributeMap = {&CQvGraphDocObject::attributeMap,
                                          QvDrawMapEntries(kFields, kFieldCount)};

namespace {

// Tool of each style: the inverse of the symbol tools' table.
const uint16_t kToolOfStyle[16] = {41211, 41210, 41209, 41205, 41214, 41212, 41208, 41206,
                                   41213, 41207, 41215, 41203, 41202, 41201, 41204, 41200};

}  // namespace

uint16_t CQvSymbol::GetCreationCommandId() const {
  // The range test guards the 16-entry table: style 6 gives 41208, while a style outside 0 to 15
  // reports 41215, which is also the command of style 10.
  return m_d.style >= 0 && m_d.style < 16 ? kToolOfStyle[m_d.style] : 41215;
}

int16_t CQvSymbol::GetObjectSize(float& width, float& height) const {
  width = height = m_d.size;
  return 1;
}

int16_t CQvSymbol::ResizeObject(float& first, float& second, CQvEditContext* context,
                                CQvAttrObject* target) {
  first = std::fabs(first);
  second = std::fabs(second);
  const float m = std::min(first, second);
  // The next line divides by the size, so sizes of zero or less leave here unchanged. Otherwise
  // the smaller side wins: 3 by -2 becomes 3 by 2 for the caller too, and gives size 2.
  if (!(m_d.size > 0.0f)) return 1;
  return ApplyFloat(ATTR_SYMBOL_SIZE, m / m_d.size * m_d.size, context, target) ? 1 : 1;
}

int16_t CQvSymbol::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                          CQvAttrObject* target) {
  float w = 0, h = 0;
  if (!GetObjectSize(w, h)) return 1;
  // The anchor is the centre, half a side in from the corner, and one side serves both axes of the
  // square: corner (1, 1) with size 0.5 gives anchor (1.25, 1.25).
  ApplyCoord(ATTR_ANCHOR, CQvCoord2D(corner.x + w * 0.5f, corner.y + w * 0.5f), context, target);
  return 1;
}

int16_t CQvSymbol::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  if (a.x != b.x || a.y != b.y) {
    origin = CQvCoord2D(std::min(a.x, b.x), std::min(a.y, b.y));
    return 1;
  }
  // A click: the symbol's own square round its anchor, in drawing units.
  CQvGraphDocument* doc = GetDocument();
  CQvCoordSystem* cs = GetCoordSystem();
  QvPageUnit unit;
  if (!doc || !cs || !QvReadPageUnit(doc, unit)) return 0;
  // The product is cut to a whole number before it is halved: 113.75 units become 113, and h is
  // 56.
  const int h = static_cast<int>(PageUnitToInches(&unit, m_d.size) * QV_DRAWING_UNITS_PER_INCH) / 2;
  CQvCoord3D d;
  cs->MapForward(m_d.anchor, d);
  a = CQvCoord2D(d.x - h, d.y + h);
  b = CQvCoord2D(d.x + h, d.y - h);
  return 1;
}

int16_t CQvSymbol::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  if (!m_d.inGraphUnits) {
    if (direction == 0 || direction == 1) m_d.anchor.x *= f;
    if (direction == 0 || direction == 2) m_d.anchor.y *= f;
  }
  // With the option on, scaling in direction 1 and then in direction 2 changes the size once, not
  // twice.
  if (direction == 0 || (direction == 2 && QvGetScaleSymbolsOption())) m_d.size *= f;
  return 1;
}

void CQvSymbol::NotifyParentAxesUse() {
  if (auto* parent = dynamic_cast<CQvGraphObjectContainer*>(GetParent()))
    parent->OnChildAxesUsed(this);
}

CQvEditShape* CQvSymbol::NewShape(CQvEditorContext* context) {
  return new CQvSymbolShape(context, this);
}

// ---------------------------------------------------------------- shape

void CQvSymbolShape::Recompute() {
  auto* s = dynamic_cast<CQvSymbol*>(GetObject());
  if (!s) return;
  const int d = QvLogicalToDeviceSize(GetView(), s->D().size);
  const int h = d / 2, m = s->D().lineWidth / 2 + 1;
  CQvCoordPoint p;
  if (!CoordToDevice(s->D().anchor, p)) return;
  // Using d - h on the far side keeps the odd unit that halving drops, and m adds room for the
  // stroke. With d 11 and line width 4, h is 5 and m is 3, so x runs from p.x - 8 to p.x + 9.
  m_rect = QRect(QPoint(p.x - m - h, p.y - m - h), QPoint(p.x + d - h + m, p.y + d - h + m));
  m_valid = 1;
}

CQvEditShape* CQvSymbolShape::HitTest(QPointF device) {
  if (!m_valid) return nullptr;
  return device.x() >= m_rect.left() && device.x() <= m_rect.right() &&
                 device.y() >= m_rect.top() && device.y() <= m_rect.bottom()
             ? this
             : nullptr;
}

int16_t CQvSymbolShape::GetBounds(QRect& bounds) const {
  if (!m_valid) return 0;
  bounds = m_rect;
  return 1;
}

CQvEditItem* CQvSymbolShape::CreateItem() { return new CQvSymbolItem(this, 1); }

void CQvSymbolShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  auto* s = dynamic_cast<CQvSymbol*>(GetObject());
  // A symbol that leaves here is not drawn and does not report its use of the axes either.
  if (!s || s->D().hidden || s->D().color == -1 || s->D().style < 0) return;
  s->NotifyAxesUse();
  QvSetColor(s->D().color);
  const int16_t d = QvLogicalToDeviceSize(GetView(), s->D().size);
  const float perInch = dc ? dc->UnitsPerInch() : QV_DRAWING_UNITS_PER_INCH;
  // d is in whole device units, as in Recompute, and is divided back into inches here: 91 units at
  // 455 to the inch give 0.2.
  QvSetSymbolSize(d / perInch);
  QvSetLineWidth(s->D().lineWidth);
  if (dc) {
    const int16_t pattern = 0;
    int16_t background = s->D().color;
    dc->SetFillPattern(&pattern);
    dc->SetFillBackground(&background);
  }
  CQvCoordPoint p;
  if (!CoordToDevice(s->D().anchor, p)) return;
  QvDrawSymbol(p.x, p.y, s->D().style);
}

// ---------------------------------------------------------------- item

CQvSymbolItem::CQvSymbolItem(CQvEditShape* shape, int16_t flag) : CQvPointItem(shape, flag) {
  Update();
}

bool CQvSymbolItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  if (!object) return false;
  CQvAttrValue anchor(ATTR_ANCHOR), size(ATTR_SYMBOL_SIZE);
  double xy[2];
  if (!anchor.GetFrom(object) || anchor.GetNumbers(xy, 2) != 2 || !size.GetFrom(object))
    return false;
  m_anchor = CQvCoord2D(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
  m_size = static_cast<float>(size.GetDouble());
  Recompute();
  return true;
}

void CQvSymbolItem::Recompute() {
  m_deviceSize = QvLogicalToDeviceSize(GetView(), m_size);
  CQvCoordPoint c;
  if (m_shape) m_shape->CoordToDevice(m_anchor, c);
  m_centre = QPoint(c.x, c.y);
  const int s = m_deviceSize, k = s / 2;
  const int x = m_centre.x(), y = m_centre.y();
  // Same split of an odd side as in the shape's rectangle, without the stroke margin: s 11 puts
  // the corners at -5 and +6 from the centre.
  m_points = {QPoint(x - k, y - k), QPoint(x - k, y + s - k), QPoint(x + s - k, y + s - k),
              QPoint(x + s - k, y - k)};
}

std::vector<QPoint> CQvSymbolItem::OutlinePoints() const {
  // The ring is closed on a copy, so the repeated first point does not become a fifth handle in
  // m_points.
  std::vector<QPoint> p = m_points;
  if (!p.empty()) p.push_back(p.front());
  return p;
}

int16_t CQvSymbolItem::MoveBy(QPoint offset) {
  CQvCoord2D c;
  // The offset is in device units, so the moved centre is mapped back as a point instead of being
  // added to the anchor.
  if (!m_shape || !m_shape->DeviceToCoord(QPointF(m_centre + offset), c)) return 0;
  CQvAttrValue v(ATTR_ANCHOR);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}

int16_t CQvSymbolItem::DragHandle(int handle, QPoint offset) {
  if (!m_shape || handle < 0 || handle >= static_cast<int>(m_points.size())) return 0;
  const QPoint d = m_points[handle] + offset - m_centre;
  // The larger distance from the centre sets half the side, and the anchor stays: a corner at (50,
  // 50) dragged by (10, 30) lies at (60, 80) and gives 160.
  const auto size = static_cast<int16_t>(2 * std::max(std::abs(d.x()), std::abs(d.y())));
  CQvAttrValue v(ATTR_SYMBOL_SIZE);
  v.SetDouble(QvDeviceToLogicalSize(GetView(), size));
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}
