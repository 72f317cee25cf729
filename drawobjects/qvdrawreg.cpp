// The kinds' registration with the framework, the attributes only they
// have, and the drawing tools' creation callbacks.
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "gsvalues.h"
#include "qvarc.h"
#include "qvcomment.h"
#include "qvarrow.h"
#include "qvdraw.h"
#include "qvoverlay.h"
#include "qvradius.h"
#include "qvstamp.h"
#include "qvgc.h"
#include "qvgrattr.h"

namespace {

#define QVDRAW_CLASS(cls) QvValueClassSpec(RUNTIME_CLASS(cls))
// The three macros differ only in the value kind and the value class. The initialisers are
// positional, so they must follow the member order of QV_ATTR_DESCRIPTOR.
#define REAL(id, name, def, label) \
  {id, name, def, QV_KIND_REAL, 2, 0, 0, 0, {}, label, 4, "", QVDRAW_CLASS(CQvSizeValue)}
#define INT(id, name, def, label) \
  {id, name, def, QV_KIND_INTEGER, 2, 0, 0, 0, {}, label, 4, "", QVDRAW_CLASS(CQvIntValue)}
#define COORD(id, name, def, label) \
  {id, name, def, QV_KIND_REAL2, 2, 0, 0, 0, {}, label, 4, "", QVDRAW_CLASS(CQvCoordinate)}

// Defaults are given as text, a coordinate as two numbers with a comma. The table is passed on
// without a count, so the QV_ATTR_TABLE_END entry has to stay last.
const QV_ATTR_DESCRIPTOR kDescriptors[] = {
    COORD(ATTR_ANCHOR, "Anchor", "0, 0", "&Position:"),
    COORD(ATTR_ARROW_START, "Start", "0, 0", "&Start:"),
    COORD(ATTR_ARROW_END, "End", "0, 0", "&End:"),
    COORD(ATTR_CENTRE, "Center", "0, 0", "&Center:"),
    REAL(ATTR_X_RADIUS, "XRadius", "0.5", "&X Radius:"),
    REAL(ATTR_Y_RADIUS, "YRadius", "0.5", "&Y Radius:"),
    COORD(ATTR_CORNER, "Position", "0, 0", "&Position:"),
    COORD(ATTR_SIZE, "Size", "1, 0.5", "&Size:"),
    INT(ATTR_BOX_STYLE, "BoxStyle", "0", "&Rounded:"),
    INT(ATTR_HEAD_STYLE, "HeadStyle", "1", "Head &Style:"),
    INT(ATTR_HEAD_COLOR, "HeadColor", "0", "Head &Color:"),
    INT(ATTR_HEAD_POSITION, "HeadPosition", "1", "Head &Position:"),
    REAL(ATTR_HEAD_LENGTH, "HeadLength", "0.15", "Head &Length:"),
    REAL(ATTR_HEAD_WIDTH, "HeadWidth", "0.1", "Head &Width:"),
    REAL(ATTR_START_ANGLE, "StartAngle", "0", "&Start Angle:"),
    {ATTR_SOURCE_TEXT, "SourceText", "", QV_KIND_TEXT, 8, 0, 0, 0, {}, "&Source:", 4, "",
     QVDRAW_CLASS(CQvTextValue)},
    COORD(ATTR_THIRD_COORD, "Extent", "0, 0", "E&xtent:"),
    INT(ATTR_SHOW_DATE, "ShowDate", "1", "Show &Date:"),
    INT(ATTR_SHOW_TIME, "ShowTime", "1", "Show &Time:"),
    {ATTR_STAMP_TEXT, "Text", "", QV_KIND_TEXT, 8, 0, 0, 0, {}, "Te&xt:", 4, "",
     QVDRAW_CLASS(CQvTextValue)},
    INT(ATTR_TEXT_ANGLE, "TextAngle", "0", "&Angle:"),
    INT(ATTR_FONT_SIZE, "FontSize", "12", "Font Si&ze:"),
    INT(ATTR_FONT_BOLD, "Bold", "0", "&Bold:"),
    INT(ATTR_FONT_ITALIC, "Italic", "0", "&Italic:"),
    INT(ATTR_FONT_UNDERLINE, "Underline", "0", "&Underline:"),
    REAL(ATTR_MARGIN_Y, "MarginY", "0.05", "&Vertical Margin:"),
    REAL(ATTR_MARGIN_X, "MarginX", "0.05", "&Horizontal Margin:"),
    REAL(ATTR_INNER_RADIUS, "InnerRadius", "0", "&Inner Radius:"),
    REAL(ATTR_OUTER_RADIUS, "OuterRadius", "1", "&Outer Radius:"),
    REAL(ATTR_RADIUS_ANGLE, "Angle", "45", "&Angle:"),
    INT(ATTR_BAR_STYLE, "BarStyle", "1", "Bar &Style:"),
    INT(ATTR_BAR_COLOR, "BarColor", "0", "Bar &Color:"),
    INT(ATTR_BAR_WIDTH, "BarWidth", "10", "Bar &Width:"),
    REAL(ATTR_CAP_SIZE, "CapSize", "0.1", "Ca&p Size:"),
    COORD(ATTR_BAR_MINUS, "MinusError", "0.5, 0.5", "&Minus:"),
    COORD(ATTR_BAR_PLUS, "PlusError", "0.5, 0.5", "P&lus:"),
    REAL(ATTR_END_ANGLE, "EndAngle", "90", "&End Angle:"),
    {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
};

// Page records live in the module's static data; the framework holds them
// by pointer and never frees them.
class CStaticPageRecord : public CQvPageRecord {
 public:
  // The constant 1 means that no Release ever looks like the last one, so nothing tries to delete
  // a record that is a member of g_kinds.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
};

// Gives each class a plain function that fits QvFactory; the class needs a default constructor.
template <class T>
CQvObject* Make() {
  return new T;
}

// Registration hands out the addresses of list, sheet and page, and list points into parameters. A
// row must therefore stay where it is, and its parameters must not change once it is registered.
struct Kind {
  CQvTypeRecord* record;
  QvFactory factory;
  const char* command;
  const char* caption;
  std::vector<uint16_t> parameters;  // with the closing 0
  const char* typeName;
  CStaticPageRecord sheet, page;
  QV_ATTR_ID_LIST list{};
  // Rows that name no parent hang directly under the framework's base type.
  CQvTypeRecord* parent = &CQvGraphDocObject::typeInfo;
};

// A parent must stand before its child: CQvDateStamp comes before CQvCommentDate, so it is
// registered first and unregistered later. The type names are the keys that the creation functions
// below pass to QvCreateObjectByTypeName, so a name changed here must change there too.
Kind g_kinds[] = {
    {&CQvOverlay::typeInfo, Make<CQvOverlay>, "SetPictureSpecs", "Insert Picture",
     {1886, 1548, 1878, 1183, 1536, 1573, 1570, 1843, 1844, 0}, "Overlay", {}, {}},
    {&CQvSymbol::typeInfo, Make<CQvSymbol>, "SetSymbolSpecs", "Symbol Properties",
     {1652, 1625, 1536, 1183, 1759, 1760, 0}, "Symbol", {}, {}},
    {&CQvLine::typeInfo, Make<CQvLine>, "SetLineSpecs", "Line Properties",
     {1610, 1611, 1536, 1183, 1746, 1747, 0}, "Line", {}, {}},
    {&CQvArrow::typeInfo, Make<CQvArrow>, "SetArrowSpecs", "Arrow Properties",
     {1610, 1533, 1534, 1611, 1536, 1183, 1728, 1729, 1730, 0}, "Arrow", {}, {}},
    {&CQvArc::typeInfo, Make<CQvArc>, "SetArcSpecs", "Arc Properties",
     {1610, 1531, 1536, 1183, 1725, 1726, 0}, "Arc", {}, {}},
    {&CQvEllipse::typeInfo, Make<CQvEllipse>, "SetEllipseSpecs", "Ellipse Properties",
     {1573, 1570, 1565, 1536, 1183, 1740, 1741, 0}, "Ellipse", {}, {}},
    {&CQvRadius::typeInfo, Make<CQvRadius>, "SetRadiusSpecs", "Radius Properties",
     {1610, 1629, 1536, 1183, 1756, 1757, 0}, "Radius", {}, {}},
    {&CQvErrBar::typeInfo, Make<CQvErrBar>, "SetErrorBarSpecs", "Error Bar Properties",
     {1567, 1130, 1566, 1536, 1183, 1743, 1744, 0}, "ErrorBar", {}, {}},
    {&CQvDateStamp::typeInfo, Make<CQvDateStamp>, "SetDateStamp", "Date Stamp",
     {1562, 1096, 1625, 1404, 1183, 1536, 1157, 1162, 1156, 1578, 1573, 1570, 1653, 1831, 1739,
      1832, 1833, 1829, 0},
     "DateStamp", {}, {}},
    {&CQvComment::typeInfo, Make<CQvComment>, "SetCommentSpecs", "Comment Properties",
     {1573, 1570, 1548, 1404, 1536, 1653, 1183, 1845, 1846, 1847, 0}, "Comment", {}, {}},
    {&CQvCommentDate::typeInfo, Make<CQvCommentDate>, "SetComment", "Comment", {0},
     "CommentDate", {}, {}, {}, &CQvDateStamp::typeInfo},
    {&CQvBox::typeInfo, Make<CQvBox>, "SetBoxSpecs", "Box Properties",
     {1573, 1570, 1548, 1536, 1638, 1183, 1736, 1737, 1738, 0}, "Box", {}, {}},
};

// The constructor runs during static initialisation. Objects in one source file are initialised in
// order of definition, so g_kinds is complete by then, and it is destroyed only after this
// object's destructor has used it.
struct Registration {
  Registration() {
    QvRegisterAttributeTable(kDescriptors);
    for (Kind& k : g_kinds) {
      // Set here, before the type is registered with its address. The count includes the closing
      // 0, so the line's six parameters give 7.
      k.list = {static_cast<uint16_t>(k.parameters.size()), k.parameters.data()};
      QvRegisterType(k.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, k.factory, 0,
                     k.parent, &k.list, k.command, k.typeName);
      QvRegisterPropertySheet(k.record, &k.sheet);
      QvRegisterPropertyPage(1, k.record, k.caption, nullptr, &k.page);
      QvAttachRegistration(&k.page, nullptr);
    }
  }
  ~Registration() {
    // Undoes the constructor backwards, children before parents and the attribute table last. The
    // test comes before the decrement, so the unsigned index runs from 11 down to 0 without
    // wrapping.
    for (size_t i = std::size(g_kinds); i-- > 0;) QvUnregisterType(g_kinds[i].record);
    QvUnregisterAttributeTable(kDescriptors);
  }
} g_registration;

// The lookup caches of the box and symbol tools live as long as the module.
uint16_t g_boxCache[2] = {0, 0};
uint16_t g_symbolCache[2] = {0, 0};

// Presets go through the object's own setter, not as undoable changes: the
// object is new.
void Preset(CQvObject* object, uint16_t id, int32_t value) {
  // An object that is null or holds no attributes is left as it is.
  auto* o = dynamic_cast<CQvAttrObject*>(object);
  if (!o) return;
  CQvAttrValue v(id);
  v.SetLong(value);
  QvGetSetAttribute(o, &v, 0);
}

void PresetText(CQvObject* object, uint16_t id, const char* text) {
  auto* o = dynamic_cast<CQvAttrObject*>(object);
  if (!o) return;
  CQvAttrValue v(id);
  v.SetString(text);
  QvGetSetAttribute(o, &v, 0);
}

// Symbol style of each symbol tool, 41200 to 41215.
const int16_t kStyleOfTool[16] = {15, 13, 12, 11, 14, 3, 7, 9, 6, 2, 1, 0, 5, 8, 4, 10};

}  // namespace

CQvObject* CreateSymbolForCommand(uint16_t id) {
  CQvObject* symbol = QvCreateObjectByTypeName("Symbol", &g_symbolCache[0], &g_symbolCache[1]);
  // The tool's offset from 41200 picks the style: 41202 has offset 2 and gets 12. The range test
  // guards the 16 entries; another id still yields a symbol, with its default style.
  if (symbol && id >= 41200 && id <= 41215) Preset(symbol, 1402, kStyleOfTool[id - 41200]);
  return symbol;
}

CQvObject* CreateBoxForCommand(uint16_t id) {
  CQvObject* box = QvCreateObjectByTypeName("Box", &g_boxCache[0], &g_boxCache[1]);
  if (!box) return nullptr;
  // Attribute 1370 is 1 for the two tools whose pictures have rounded corners, and 1142 is -1 for
  // the two whose pictures are unfilled. QvDrawToolPicture tells the same four ids apart, so the
  // two places must agree.
  switch (id) {
    case 41257: Preset(box, 1370, 0); break;
    case 41258: Preset(box, 1370, 1); break;
    case 41263: Preset(box, 1370, 0), Preset(box, 1142, -1); break;
    case 41264: Preset(box, 1370, 1), Preset(box, 1142, -1); break;
    default:
      // Not a box tool: the box goes again.
      CQvRef<CQvObject> drop(box);
      return nullptr;
  }
  return box;
}

CQvObject* CreateDrawingForCommand(uint16_t id) {
  // Local, so each call starts its lookup afresh, unlike the box and symbol tools.
  uint16_t cache[2] = {0, 0};
  const char* type = nullptr;
  switch (id) {
    case 41251: type = "Line"; break;
    case 41252: type = "Arrow"; break;
    case 41254: type = "Arc"; break;
    case 41255: type = "Radius"; break;
    case 41256: type = "CommentDate"; break;
    // Both tools make an ellipse; the preset of 1142 below sets 41265 apart.
    case 41259:
    case 41265: type = "Ellipse"; break;
    case 41261: type = "ErrorBar"; break;
    case 41262: type = "DateStamp"; break;
    // Leaves before anything is created, so there is nothing to release.
    default: return nullptr;
  }
  CQvObject* made = QvCreateObjectByTypeName(type, &cache[0], &cache[1]);
  if (!made) return nullptr;
  if (id == 41252) Preset(made, 1179, 0);
  if (id == 41256) PresetText(made, 1096, "Your Text");
  if (id == 41265) Preset(made, 1142, -1);
  return made;
}

// Built on the first call and shared afterwards. The order within each group is set by hand and is
// not numeric. An id must be paired with the function that knows it: CreateBoxForCommand and
// CreateDrawingForCommand return null for a foreign id.
const std::vector<QvDrawTool>& QvDrawTools() {
  static const std::vector<QvDrawTool> tools = [] {
    std::vector<QvDrawTool> t;
    for (uint16_t id : {41263, 41257, 41264, 41258}) t.push_back({id, CreateBoxForCommand});
    for (uint16_t id : {41202, 41210, 41203, 41211, 41200, 41201, 41208, 41209, 41204, 41212,
                        41205, 41213, 41206, 41214, 41207, 41215})
      t.push_back({id, CreateSymbolForCommand});
    for (uint16_t id : {41256, 41262, 41252, 41265, 41259, 41251, 41261, 41254, 41255})
      t.push_back({id, CreateDrawingForCommand});
    return t;
  }();
  return tools;
}

// ---------------------------------------------------------------- geometry

extern "C" int16_t VectorAngleDegrees(float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  // A zero vector has no direction; leaving here also avoids dividing by zero.
  if (r <= 0.0f) return 0;
  // Slightly below the exact value of 6.283185; another constant could change results that lie
  // next to a rounding edge.
  const float twoPi = 6.283180236816406f;
  float a = std::acos(x / r);
  // acos only covers the half turn from 0 to 180 degrees, so the sign of y selects the other half.
  // For (0, -1) it gives 90 degrees, which becomes 270.
  if (y < 0) a = twoPi - a;
  if (a < 0) a += twoPi;
  // Rounds to whole degrees. A vector just below the positive x axis, at 359.9 degrees, comes out
  // as 360 and not as 0.
  return static_cast<int16_t>(std::trunc(a * 57.29582595825195f + 0.5f));
}

// c and s are the cosine and sine of the angle. With c = 0 and s = 1 the point (10, 0) becomes (0,
// 10). Either result pointer may be null if only one coordinate is wanted.
extern "C" void RotateDevicePoint(float c, float s, int16_t x, int16_t y, int16_t* rx, int16_t* ry) {
  if (rx) *rx = static_cast<int16_t>(std::trunc(x * c - y * s + 0.5f));
  if (ry) *ry = static_cast<int16_t>(std::trunc(x * s + y * c + 0.5f));
}

bool QvDrawToolPicture(QPainter& p, const QRectF& rect, int id) {
  bool bound = false;
  // This test also protects the default case below, which indexes kStyleOfTool by id: only the 16
  // symbol ids may get that far. A new tool in QvDrawTools therefore needs its own case here.
  for (const QvDrawTool& t : QvDrawTools()) bound = bound || t.id == id;
  if (!bound || rect.isEmpty()) return false;
  // Read before the pen is replaced, so the picture takes the colour the caller has set.
  const QColor ink = p.pen().color();
  const QColor fill = QvColorFromIndex(9);
  // The line grows with the picture: 28 high gives 2, and anything under 14 stays at 1.
  QPen pen(ink, std::max(1.0, rect.height() / 14.0));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Keeps 12 percent free on each side, so a 100 by 100 rectangle leaves 76 by 76 to draw in.
  const QRectF in = rect.adjusted(rect.width() * 0.12, rect.height() * 0.12, -rect.width() * 0.12,
                                  -rect.height() * 0.12);
  const double r = std::min(in.width(), in.height()) * 0.3;
  switch (id) {
    case 41257: case 41258: case 41263: case 41264: {
      // The other two box tools keep the empty brush and show only an outline.
      if (id == 41257 || id == 41258) p.setBrush(fill);
      const QRectF box = in.adjusted(0, in.height() * 0.15, 0, -in.height() * 0.15);
      if (id == 41258 || id == 41264) p.drawRoundedRect(box, box.height() * 0.3, box.height() * 0.3);
      else p.drawRect(box);
      break;
    }
    case 41259: case 41265:
      if (id == 41259) p.setBrush(fill);
      p.drawEllipse(in.adjusted(0, in.height() * 0.15, 0, -in.height() * 0.15));
      break;
    case 41251:
      p.drawLine(in.bottomLeft(), in.topRight());
      break;
    case 41252: {
      p.drawLine(in.bottomLeft(), in.topRight());
      const QPointF tip = in.topRight();
      const double h = in.width() * 0.4;
      // The two back corners mirror each other across the diagonal of a square picture. Device y
      // grows downwards, so both offsets lead left and down from the tip.
      QPainterPath head(tip);
      head.lineTo(tip + QPointF(-h, h * 0.25));
      head.lineTo(tip + QPointF(-h * 0.25, h));
      head.closeSubpath();
      p.fillPath(head, ink);
      break;
    }
    case 41254:
      // The ellipse's rectangle is twice as large as the picture, which puts its centre at the
      // bottom right corner. Qt counts angles in sixteenths of a degree, anticlockwise from three
      // o'clock, so 90 to 180 degrees is the upper left quarter, and that just fills the picture.
      p.drawArc(QRectF(in.left(), in.top(), in.width() * 2, in.height() * 2), 90 * 16, 90 * 16);
      break;
    case 41255: {
      const QPointF c(in.left() + in.width() * 0.2, in.bottom() - in.height() * 0.2);
      // The small cross marks the centre and is drawn before the pen turns dotted, so it stays
      // solid.
      p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
      p.drawLine(c + QPointF(0, -2), c + QPointF(0, 2));
      QPen dotted = pen;
      dotted.setStyle(Qt::DotLine);
      p.setPen(dotted);
      p.drawLine(c, in.topRight());
      break;
    }
    case 41261: {
      const QPointF c = in.center();
      // w and h are half the lengths of the bars and e is half a cap, as everything is measured
      // from the centre.
      const double w = in.width() * 0.45, h = in.height() * 0.45, e = in.width() * 0.15;
      p.drawLine(c + QPointF(-w, 0), c + QPointF(w, 0));
      p.drawLine(c + QPointF(0, -h), c + QPointF(0, h));
      p.drawLine(c + QPointF(-e, -h), c + QPointF(e, -h));
      p.drawLine(c + QPointF(-e, h), c + QPointF(e, h));
      p.drawLine(c + QPointF(-w, -e), c + QPointF(-w, e));
      p.drawLine(c + QPointF(w, -e), c + QPointF(w, e));
      break;
    }
    case 41256: {
      QFont f = p.font();
      f.setPixelSize(static_cast<int>(rect.height() * 0.8));
      f.setBold(true);
      p.setFont(f);
      p.drawText(rect, Qt::AlignCenter, QStringLiteral("A"));
      break;
    }
    case 41262: {
      // A rubber stamp: its handle over its foot.
      p.setBrush(fill);
      const double cx = in.center().x();
      p.drawEllipse(QPointF(cx, in.top() + r * 0.6), r * 0.6, r * 0.6);
      // The neck starts at 1.1 r while the round handle ends at 1.2 r, so the two overlap and
      // leave no gap.
      p.drawRect(QRectF(cx - r * 0.25, in.top() + r * 1.1, r * 0.5, in.height() * 0.35));
      p.drawRect(QRectF(in.left(), in.bottom() - in.height() * 0.3, in.width(), in.height() * 0.3));
      break;
    }
    default: {
      // The symbol tools.
      const int16_t shape = kStyleOfTool[id - 41200];
      const QPainterPath path = QvSymbolPath(shape, std::min(in.width(), in.height()));
      // The path is laid out around the origin, so the origin is moved to the middle; the restore
      // below takes that back.
      p.translate(in.center());
      // Stroke symbols have no area to fill and hollow ones must not be filled, so both are drawn
      // as outlines.
      if (QvSymbolIsStroke(shape)) p.drawPath(path);
      else if (QvSymbolIsFilled(shape)) p.fillPath(path, ink);
      else p.drawPath(path);
      break;
    }
  }
  p.restore();
  return true;
}
