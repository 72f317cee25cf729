/*
 * Draws a text label on a graph that can end in the current date and time, and lets the user move,
 * turn and resize it. The document object holds the attributes, the shape turns them into device
 * geometry and paints, and the item handles dragging. Recompute is the hub: it formats and
 * measures the text, builds the box, and hands extent and height back to the object, where MoveTo
 * and NormaliseDragRect use them. The item reads the shape's placement right after a Recompute,
 * and its drags write attributes through QvApplyValues instead of changing geometry directly.
 */
#include "qvstamp.h"

#include <QImage>
#include <QPainter>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gsattr.h"
#include "qvexcept.h"
#include "qvgc.h"
#include "qvgr.h"
#include "qvgrattr.h"
#include "qvreport.h"

// Ties each attribute id to a member of Data and its storage type. The type named here has to
// match the member's declaration, since attribute access goes through this table by way of
// attributeMap.
const QvDrawField CQvDateStamp::kFields[] = {
    QVDRAW_FIELD(Data, ATTR_SHOW_DATE, Short, showDate),
    QVDRAW_FIELD(Data, ATTR_SHOW_TIME, Short, showTime),
    QVDRAW_FIELD(Data, ATTR_STAMP_TEXT, Text, text),
    QVDRAW_FIELD(Data, ATTR_ANCHOR, Coord, position),
    QVDRAW_FIELD(Data, ATTR_TEXT_ANGLE, Short, angle),
    QVDRAW_FIELD(Data, ATTR_HIDDEN, Short, hidden),
    QVDRAW_FIELD(Data, ATTR_IN_GRAPH_UNITS, Short, inGraphUnits),
    QVDRAW_FIELD(Data, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVDRAW_FIELD(Data, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVDRAW_FIELD(Data, ATTR_FONT_NAME, Text, face),
    QVDRAW_FIELD(Data, ATTR_FONT_SIZE, Short, size),
    QVDRAW_FIELD(Data, ATTR_TEXT_COLOR, Short, color),
    QVDRAW_FIELD(Data, ATTR_FONT_BOLD, Short, bold),
    QVDRAW_FIELD(Data, ATTR_FONT_ITALIC, Short, italic),
    QVDRAW_FIELD(Data, ATTR_FONT_UNDERLINE, Short, underline),
    QVDRAW_FIELD(Data, ATTR_FILL_COLOR, Short, look.fillColor),
    QVDRAW_FIELD(Data, ATTR_FILL_PATTERN, Short, look.fillPattern),
    QVDRAW_FIELD(Data, ATTR_PATTERN_COLOR, Short, look.patternColor),
    QVDRAW_FIELD(Data, ATTR_BORDER_STYLE, Short, look.borderStyle),
    QVDRAW_FIELD(Data, ATTR_BORDER_COLOR, Short, look.borderColor),
    QVDRAW_FIELD(Data, ATTR_BORDER_WIDTH, Short, look.borderWidth),
    QVDRAW_FIELD(Data, ATTR_MARGIN_Y, Float, marginY),
    QVDRAW_FIELD(Data, ATTR_MARGIN_X, Float, marginX),
};
const size_t CQvDateStamp::kFieldCount = std::size(CQvDateStamp::kFields);
IMPLEMENT_SERIAL(CQvDateStamp, CQvDrawObject, 0)
CQvTypeRecord CQvDateStamp::typeInfo;
// Chains to the base class map, so attributes common to graph objects need no entries in kFields.
const QV_IDMAP CQvDateStamp::attributeMap = {&CQvGraphDocObject::attributeMap,
                                             QvDrawMapEntries(kFields, kFieldCount)};

namespace {

// Radians per degree, cut to nine decimals. Angles are stored in whole degrees and multiplied by
// this before any sine or cosine.
constexpr double kDegree = 0.017453279;

}  // namespace

namespace {

// Looks at no more than the first n points, and no further than the vector's end. An empty vector
// or n of 0 gives a null rectangle.
QRect BoundsOfPoints(const std::vector<QPoint>& points, size_t n) {
  if (points.empty() || n == 0) return {};
  int l = points[0].x(), t = points[0].y(), r = l, b = t;
  for (size_t i = 1; i < n && i < points.size(); ++i) {
    l = std::min(l, points[i].x()), r = std::max(r, points[i].x());
    t = std::min(t, points[i].y()), b = std::max(b, points[i].y());
  }
  // Built from two corners, so right() is exactly the largest x. QRect's width() would be one more
  // than right() - left(), which is why extents here are taken by subtracting edges.
  return QRect(QPoint(l, t), QPoint(r, b));
}

// Turns the four corners about the anchor, not about the middle of the box, in the order top left,
// top right, bottom right, bottom left.
std::vector<QPoint> RotateRectCorners(QPoint anchor, const QRect& box, int16_t angle) {
  std::vector<QPoint> p = {QvRotatePointAbout(angle, anchor, box.topLeft()),
                           QvRotatePointAbout(angle, anchor, QPoint(box.right(), box.top())),
                           QvRotatePointAbout(angle, anchor, box.bottomRight()),
                           QvRotatePointAbout(angle, anchor, QPoint(box.left(), box.bottom()))};
  // Repeats the first corner so the outline is closed when drawn as a five-point polygon.
  p.push_back(p.front());
  return p;
}

// Boxes from corner to corner: right and bottom are the far edges
// themselves.
QRect Box(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); }

}  // namespace


// ---------------------------------------------------------------- object

bool CQvDateStamp::IsFramed() const {
  // A colour of -1 means none, so a border or pattern counts only if it has both a style and a
  // colour. The answer decides whether the margins apply, in Recompute and in MoveTo alike; the
  // two must agree or a moved stamp would land off by a margin.
  const QvFillBorder& l = m_d.look;
  return (l.borderStyle != 0 && l.borderColor != -1) || l.fillColor != -1 ||
         (l.fillPattern != 0 && l.patternColor != -1);
}

// Null marks the extent as unknown but leaves the old rectangle in m_extent, so readers have to
// test m_hasExtent first.
int16_t CQvDateStamp::SetLastExtent(const QRect* extent) {
  m_hasExtent = extent != nullptr;
  if (extent) m_extent = *extent;
  return 1;
}

// Builds the label from a given time, which keeps it independent of the clock. With both switches
// on, 13:05:09 on 3 March 2024 adds "  Mar. 3, 2024  1:05:09 PM" to the text.
int16_t CQvDateStamp::FormatAt(const std::string& text, const std::tm& when,
                               std::string& out) const {
  static const char* const kMonths[] = {"Jan.", "Feb.", "Mar.",  "Apr.", "May",  "June",
                                        "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};
  std::string t = text;
  // The keyword matches in any letter case and only as the whole text. It stands for the
  // document's name, or for nothing when there is no document.
  if (strcasecmp(t.c_str(), "@Auto") == 0) {
    CQvGraphDocument* doc = GetDocument();
    t = doc ? doc->GetName() : std::string();
  }
  // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM is chosen from the 24-hour value
  // further down.
  const int hour = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
  char date[64], time[64];
  // The clamp keeps a month outside 0 to 11 from indexing past the table. tm_year counts from
  // 1900.
  std::snprintf(date, sizeof date, "%s %d, %d", kMonths[std::clamp(when.tm_mon, 0, 11)],
                when.tm_mday, when.tm_year + 1900);
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour, when.tm_min, when.tm_sec,
                when.tm_hour < 12 ? "AM" : "PM");
  out = t;
  if (m_d.showDate) out += std::string("  ") + date;
  if (m_d.showTime) out += std::string("  ") + time;
  return 1;
}

int16_t CQvDateStamp::FormatDateStamp(const std::string& text, std::string& out) const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct instead of the shared buffer that localtime uses.
  localtime_r(&now, &local);
  return FormatAt(text, local, out);
}

int16_t CQvDateStamp::GetObjectSize(float& width, float& height) const {
  // Nominal size from the font size alone, the same for width and height; the text is not
  // measured. The integer division floors: size 12 gives 5460 / 72 = 75 drawing units.
  width = height = QvDrawingLengthToDoc(GetDocument(), static_cast<int16_t>((m_d.size * 455) / 72));
  return 1;
}

// Only the first length counts, and the caller gets it back as an absolute value. It becomes a
// font size, the reverse of GetObjectSize: 75 drawing units * 0.15824176 = 11.87, which rounds to
// 12.
int16_t CQvDateStamp::ResizeObject(float& first, float&, CQvEditContext* context,
                                   CQvAttrObject* target) {
  first = std::fabs(first);
  const int16_t drawing = QvDocLengthToDrawing(GetDocument(), first);
  CQvAttrValue v(ATTR_FONT_SIZE);
  // Points to the nearest: the size's own height (which drawing units
  // floor) gives the size back.
  v.SetLong(static_cast<int32_t>(std::lround(drawing * 0.15824176)));
  Apply(ATTR_FONT_SIZE, v, context, target);
  return 1;
}

// Takes the corner where the stamp should appear and works out the anchor to store, which is the
// text's own starting point. An unturned stamp needs just the margins added; a turned one is first
// shifted in drawing space, because its anchor no longer lies at the corner of its bounds.
int16_t CQvDateStamp::MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                             CQvAttrObject* target) {
  CQvCoord2D p = corner;
  const bool framed = IsFramed();
  CQvCoordSystem* cs = GetCoordSystem();
  if (m_d.angle != 0 && cs) {
    CQvCoord3D d;
    cs->MapForward(p, d);
    int h = (m_d.size * 455) / 72;
    if (framed) h = static_cast<int>(std::trunc(m_d.marginY * 910 + h));
    int bw = 1, bh = 1;
    if (m_hasExtent) bw = std::abs(m_extent.right() - m_extent.left()),
                     bh = std::abs(m_extent.bottom() - m_extent.top());
    // A height measured by Recompute replaces the estimate from the font size. It already includes
    // the margins of a framed box.
    if (m_lastHeight > 0) h = m_lastHeight;
    (void)bw;
    // The cosine of 90 degrees minus t is the sine of t, so h * s is how far the turned text's
    // height reaches sideways. With h 75 at 30 degrees that is 37 after truncation.
    const double t = m_d.angle * kDegree, s = std::cos(1.570795 - t);
    // Small positive angles shift the anchor right, and angles past 270 degrees shift it down by
    // the extent's height plus the same reach, s being negative there. Angles between 90 and 270
    // degrees are not shifted.
    if (t > 0 && t <= 1.570795) d.x += static_cast<float>(std::trunc(h * s));
    else if (t <= 0 || t > 4.712385) d.y += static_cast<float>(bh - std::trunc(h * s));
    CQvCoord2D back;
    cs->MapInverse(CQvCoord2D(d.x, d.y), back);
    p = back;
  }
  // The anchor sits inside the frame, so the margins go on last, after the point is back in
  // document coordinates.
  if (framed) p = CQvCoord2D(p.x + m_d.marginX, p.y + m_d.marginY);
  ApplyCoord(ATTR_ANCHOR, p, context, target);
  return 1;
}

int16_t CQvDateStamp::NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  // Four zeros ask for the stamp's own rectangle. It is returned in a and b, left bottom and right
  // top, and origin is left untouched; any other input leaves a and b alone and sets origin to
  // their smallest x and y.
  if (a.x == 0 && a.y == 0 && b.x == 0 && b.y == 0) {
    if (m_hasExtent) {
      a = CQvCoord2D(static_cast<float>(m_extent.left()), static_cast<float>(m_extent.bottom()));
      b = CQvCoord2D(static_cast<float>(m_extent.right()), static_cast<float>(m_extent.top()));
      return 1;
    }
    CQvCoordSystem* cs = GetCoordSystem();
    if (!cs) return 0;
    CQvCoord3D d;
    cs->MapForward(m_d.position, d);
    // With no measured extent the rectangle is an estimate: height from the font size, and width
    // as twice the measured width of at most 256 bytes of text. Angle, margins and font style are
    // not considered.
    const unsigned h = static_cast<unsigned>(m_d.size * 455) / 72;
    std::string text;
    FormatDateStamp(m_d.text, text);
    CQvDrawContext* dc = QvMeasuringDrawContext();
    CQvRef<CQvFontObject> font(QvCreateFontObject(QvMakeFontDescription(
        static_cast<int16_t>(h), false, false, false, 0, QString::fromStdString(m_d.face))));
    dc->SelectFont(font.get());
    const int w = text.empty() ? 0 : 2 * dc->GetTextExtent(QString::fromStdString(text.substr(0, 256))).width();
    a = CQvCoord2D(d.x, d.y + h);
    b = CQvCoord2D(d.x + w, d.y);
    return 1;
  }
  origin = CQvCoord2D(std::min(a.x, b.x), std::min(a.y, b.y));
  return 1;
}

// Direction 0 scales both axes, 1 only x and 2 only y. Margins follow in every case, but a
// position held in graph units stays, since it is tied to the axes and not to the page.
int16_t CQvDateStamp::ScaleBy(double factor, int16_t direction) {
  const auto f = static_cast<float>(factor);
  if (direction == 0 || direction == 1) {
    m_d.marginX *= f;
    if (!m_d.inGraphUnits) m_d.position.x *= f;
  }
  if (direction == 0 || direction == 2) {
    m_d.marginY *= f;
    if (!m_d.inGraphUnits) m_d.position.y *= f;
  }
  // Font size follows vertical scaling alone, and only if the option is on. It is rounded to the
  // nearest: 12 * 1.3 = 15.6 becomes 16.
  if (direction == 2 && QvGetScaleTextOption())
    m_d.size = static_cast<int16_t>(std::trunc(f * m_d.size + 0.5));
  return 1;
}

CQvEditShape* CQvDateStamp::NewShape(CQvEditorContext* context) {
  return new CQvDateStampShape(context, this);
}

// ---------------------------------------------------------------- shape

int16_t CQvDateStampShape::SelectTextFont(CQvDrawContext* dc, int16_t size, int16_t bold,
                                          int16_t italic, int16_t underline, int16_t angle,
                                          const std::string& face,
                                          CQvRef<CQvFontObject>& previous) {
  // The same 455 / 72 ratio as in GetObjectSize, but rounded instead of floored: size 12 gives 76
  // here. The angle is passed on in tenths of a degree with its sign reversed.
  const auto height = static_cast<int16_t>(std::trunc(size * 6.3194447 + 0.5));
  CQvRef<CQvFontObject> font(QvCreateFontObject(QvMakeFontDescription(
      height, bold != 0, italic != 0, underline != 0, static_cast<int16_t>(-10 * angle),
      QString::fromStdString(face))));
  if (!font) return 0;
  if (!dc) return 0;
  // The old font is stored in previous before Release is called, so the caller can still select it
  // again after drawing or measuring.
  CQvFontObject* held = dc->GetFont();
  previous = held;
  if (held) held->Release();
  return dc->SelectFont(font.get());
}

// Formats the text into m_text and measures it with that font, so box and text belong to the same
// moment. On failure it returns 0 and leaves size as it was.
int16_t CQvDateStampShape::MeasureText(CQvDrawContext* dc, QSize& size) {
  auto* s = dynamic_cast<CQvDateStamp*>(GetObject());
  if (!s || !dc) return 0;
  CQvDrawContext* before = QvSetCurrentDrawContext(dc);
  const CQvDateStamp::Data& d = s->D();
  s->FormatDateStamp(d.text, m_text);
  CQvRef<CQvFontObject> previous;
  // Measured at angle 0 even for a turned stamp: Recompute needs the upright box and turns its
  // corners itself.
  int16_t done = SelectTextFont(dc, d.size, d.bold, d.italic, d.underline, 0, d.face, previous);
  if (done) {
    size = dc->GetTextExtent(QString::fromStdString(m_text));
    if (previous) dc->SelectFont(previous.get());
  }
  // Reached whether or not the font could be selected, so the caller's current context comes back
  // either way.
  QvSetCurrentDrawContext(before);
  return done;
}

// Gives the upright box and its pivot as the last Recompute left them, without checking m_valid.
int16_t CQvDateStampShape::GetTextPlacement(QPoint& anchor, QRect& box) const {
  anchor = m_anchor;
  box = m_box;
  return 1;
}

void CQvDateStampShape::Recompute() {
  // Validity, extent and height are cleared before anything can fail, so an early return leaves no
  // stale geometry for HitTest, GetBounds or MoveTo to use.
  m_valid = 0;
  auto* s = dynamic_cast<CQvDateStamp*>(GetObject());
  if (!s) return;
  s->SetLastExtent(nullptr);
  s->SetLastHeight(0);
  const CQvDateStamp::Data& d = s->D();
  CQvCoordPoint p;
  if (!CoordToDevice(d.position, p)) return;
  m_anchor = QPoint(p.x, p.y);
  const int mx = QvLogicalToDeviceSize(GetView(), d.marginX);
  const int my = QvLogicalToDeviceSize(GetView(), d.marginY);
  CQvDrawContext* dc = QvGetCurrentDrawContext();
  QSize text;
  if (!MeasureText(dc ? dc : QvMeasuringDrawContext(), text)) return;
  // The anchor is the text's top left, and margins grow the box outwards from there. Anchor (100,
  // 50), text 80 by 20 and margins 5 and 3 give a framed box from (95, 47) to (185, 73), with
  // height 26.
  m_box = Box(m_anchor.x(), m_anchor.y(), m_anchor.x() + text.width(), m_anchor.y() + text.height());
  if (s->IsFramed())
    m_box = Box(m_box.left() - mx, m_box.top() - my, m_box.right() + mx, m_box.bottom() + my);
  s->SetLastExtent(&m_box);
  // Taken from the upright box, as MoveTo applies the angle to it by itself.
  s->SetLastHeight(static_cast<int16_t>(m_box.bottom() - m_box.top()));
  m_outline5 = RotateRectCorners(m_anchor, m_box, d.angle);
  // Four points are enough, the fifth being a copy of the first.
  m_bounds = BoundsOfPoints(m_outline5, 4);
  m_valid = 1;
  // A turned stamp reports the rectangle around its turned corners, replacing the upright box
  // stored above.
  if (d.angle != 0) s->SetLastExtent(&m_bounds);
}

CQvEditShape* CQvDateStampShape::HitTest(QPointF device) {
  auto* s = dynamic_cast<CQvDateStamp*>(GetObject());
  if (!s || !m_valid) return nullptr;
  // Turning the pointer back about the anchor lets a tilted box be tested as an upright one. The
  // edges count as hits.
  const QPoint q = QvRotatePointAbout(-s->D().angle, m_anchor, device.toPoint());
  return q.x() >= m_box.left() && q.x() <= m_box.right() && q.y() >= m_box.top() &&
                 q.y() <= m_box.bottom()
             ? this
             : nullptr;
}

int16_t CQvDateStampShape::GetBounds(QRect& bounds) const {
  if (!m_valid) return 0;
  bounds = m_bounds;
  return 1;
}

CQvEditItem* CQvDateStampShape::CreateItem() {
  return new CQvDateStampItem(this, 1, ATTR_ANCHOR, ATTR_TEXT_ANGLE, ATTR_FONT_SIZE);
}

void CQvDateStampShape::Draw(CQvDrawContext* dc) {
  const CQvGcUnitWidths widths;
  auto* s = dynamic_cast<CQvDateStamp*>(GetObject());
  if (!s || !dc) return;
  CQvDrawContext* before = QvSetCurrentDrawContext(dc);
  // Runs with dc as the current context because Recompute measures there; the layout then fits the
  // device being painted.
  Recompute();
  QvSetCurrentDrawContext(before);
  try {
    const CQvDateStamp::Data& d = s->D();
    if (d.hidden || !m_valid) return;
    std::string text = m_text;
    if (dc->QueryOutputFlag()) s->FormatDateStamp(d.text, text);
    const QvFillBorder& l = d.look;
    const int16_t none = -1;
    int16_t patternColor = l.patternColor;
    dc->SetLineStyle(&l.borderStyle);
    dc->SetLineColor(l.borderStyle == 0 ? &none : &l.borderColor);
    dc->SetLineWidth(&l.borderWidth);
    dc->SetFillColor(&l.fillColor);
    dc->SetFillPattern(&l.fillPattern);
    dc->SetPatternColor(&patternColor);
    // The box is painted before the text so that its fill lies underneath.
    dc->DrawPolygon(m_outline5.data(), static_cast<int>(m_outline5.size()));
    CQvRef<CQvFontObject> previous;
    SelectTextFont(dc, d.size, d.bold, d.italic, d.underline, d.angle, d.face, previous);
    // Text takes its colour from the line colour, so this has to come after the polygon, whose
    // border uses the same setting.
    dc->SetLineColor(&d.color);
    // The text starts inside the margins of a framed box.
    QPoint at = m_anchor;
    dc->DrawText(at, QString::fromStdString(text));
    // The context keeps the font it had for whatever it draws next.
    if (previous) dc->SelectFont(previous.get());
  } catch (CException& e) {
    // Drops the cached text, reports the exception, then passes it on to the caller.
    m_text.clear();
    QvReportException(&e, -1, -1);
    throw;
  }
}

// ---------------------------------------------------------------- item

CQvDateStampItem::CQvDateStampItem(CQvEditShape* shape, int16_t flag, uint16_t positionId,
                                   uint16_t angleId, uint16_t sizeId)
    : CQvPointItem(shape, flag), m_positionId(positionId), m_angleId(angleId), m_sizeId(sizeId) {
  // Needs the three attribute ids already set. If the read fails, m_base stays empty and Turned
  // returns (0, 0).
  Update();
}

// Scales the upright box about the anchor by size / m_baseSize and moves it to origin. Handles 0
// to 3 are the middles of the bottom, right, left and top edges; 4 to 7 are the top left, bottom
// left, bottom right and top right corners. Other methods rely on these indices.
void CQvDateStampItem::Handles(std::vector<QPoint>& out, int16_t size, QPoint origin) const {
  const double k = m_baseSize != 0 ? static_cast<double>(size) / m_baseSize : 1.0;
  const int xa = static_cast<int>(std::trunc(k * (m_box.left() - m_anchor.x()) + origin.x()));
  const int ya = static_cast<int>(std::trunc(k * (m_box.top() - m_anchor.y()) + origin.y()));
  const int xb = static_cast<int>(std::trunc(k * (m_box.right() - m_anchor.x()) + origin.x()));
  const int yb = static_cast<int>(std::trunc(k * (m_box.bottom() - m_anchor.y()) + origin.y()));
  const int mx = (xa + xb) / 2, my = (ya + yb) / 2;
  out = {QPoint(mx, yb), QPoint(xb, my), QPoint(xa, my), QPoint(mx, ya),
         QPoint(xa, ya), QPoint(xa, yb), QPoint(xb, yb), QPoint(xb, ya)};
}

bool CQvDateStampItem::Update() {
  CQvGraphDocObject* object = m_shape ? m_shape->GetObject() : nullptr;
  auto* shape = dynamic_cast<CQvDateStampShape*>(m_shape.get());
  if (!object || !shape) return false;
  CQvAttrValue p(m_positionId), a(m_angleId), s(m_sizeId);
  double xy[2];
  // All three attributes must be readable before any member changes, so a failure here keeps the
  // previous handles.
  if (!p.GetFrom(object) || p.GetNumbers(xy, 2) != 2 || !a.GetFrom(object) || !s.GetFrom(object))
    return false;
  const CQvCoord2D position(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
  m_angle = static_cast<int16_t>(a.GetLong());
  m_baseSize = static_cast<int16_t>(s.GetLong());
  // Has to precede GetTextPlacement, which only hands out what was last computed.
  shape->Recompute();
  CQvCoordPoint c;
  shape->CoordToDevice(position, c);
  m_centre = QPoint(c.x, c.y);
  shape->GetTextPlacement(m_anchor, m_box);
  const double t = m_angle * kDegree;
  m_sin = static_cast<float>(std::sin(t));
  m_cos = static_cast<float>(std::cos(t));
  // m_base holds the upright handles. It and the sine and cosine must be ready before Turned fills
  // m_points.
  Handles(m_base, m_baseSize, m_anchor);
  m_points.clear();
  for (int i = 0; i < 8; ++i) m_points.push_back(Turned(i));
  return true;
}

// Works on the offset from the pivot, which keeps the values passed as 16-bit integers small.
QPoint CQvDateStampItem::Turned(int handle) const {
  if (handle < 0 || handle >= static_cast<int>(m_base.size())) return {};
  const QPoint d = m_base[handle] - m_centre;
  int16_t x = 0, y = 0;
  RotateDevicePoint(m_cos, m_sin, static_cast<int16_t>(d.x()), static_cast<int16_t>(d.y()), &x, &y);
  return m_centre + QPoint(x, y);
}

void CQvDateStampItem::DrawHandles(QPainter& painter, const QTransform& toWindow) const {
  auto* self = const_cast<CQvDateStampItem*>(this);
  for (int i = 0; i < GetHandleCount(); ++i) {
    // The middle of the top edge turns the stamp; TrackRotatedRect singles out the same index.
    if (i == 3) {
      CQvItemElement turn(CQvItemElement::QV_ELEMENT_TURN, i, self);
      turn.Draw(painter, toWindow);
    } else {
      CQvItemPart part(i, self);
      part.Draw(painter, toWindow);
    }
  }
}

const QPoint* CQvDateStampItem::GetHandlePoint(int handle) const {
  if (handle < 0 || handle >= static_cast<int>(m_points.size())) return nullptr;
  // The pointer refers to a single member, so the next call overwrites the point an earlier caller
  // received.
  m_handlePoint = Turned(handle);
  return &m_handlePoint;
}

std::vector<QPoint> CQvDateStampItem::OutlinePoints() const {
  std::vector<QPoint> out;
  // Corner indices in walking order: top left, top right, bottom right, bottom left and back to
  // the start.
  for (int i : {4, 7, 6, 5, 4}) out.push_back(Turned(i));
  return out;
}

bool CQvDateStampItem::InBody(QPointF device, double tolerance) const {
  // Inside the turned box: turned back, inside the box.
  const QPoint q = QvRotatePointAbout(-m_angle, m_anchor, device.toPoint());
  // The tolerance widens the box in its own upright frame, so the grab zone turns with the text.
  return QRectF(m_box).adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(q);
}

// Converts the shifted pivot from device to document coordinates and writes it as the position.
// The item's own points are not touched here; Update rebuilds them.
int16_t CQvDateStampItem::MoveBy(QPoint offset) {
  CQvCoord2D c;
  if (!m_shape || !m_shape->GetObject() || !m_shape->DeviceToCoord(QPointF(m_centre + offset), c))
    return 0;
  CQvAttrValue v(m_positionId);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  CQvAttrValue* values[] = {&v};
  return QvApplyValues(m_shape->GetObject(), values, 1);
}

int16_t CQvDateStampItem::DragHandle(int handle, QPoint offset) {
  return TrackRotatedRect(handle, offset);
}

// Turning changes just the angle. Resizing is worked out in the upright frame, keeps the box's
// proportions, and ends as a new font size and anchor.
int16_t CQvDateStampItem::TrackRotatedRect(int handle, QPoint offset) {
  if (!m_shape || !m_shape->GetObject() || m_base.size() < 8) return 0;
  const int rx = m_centre.x(), ry = m_centre.y();
  const int x1 = m_base[4].x(), y1 = m_base[4].y(), x2 = m_base[6].x(), y2 = m_base[6].y();
  const int w = x2 - x1, h = y2 - y1;
  // Where the anchor lies within the box, as a fraction of its width and height. A framed box from
  // 95 to 185 with its anchor at 100 gives 5 / 90.
  const double fx = w != 0 ? static_cast<double>(rx - x1) / w : 0.0;
  const double fy = h != 0 ? static_cast<double>(ry - y1) / h : 0.0;
  const QPoint H = Turned(handle);
  const QPoint q = H - m_centre + offset;
  if (handle == 3) {
    const int a0 = VectorAngleDegrees(static_cast<float>(m_base[3].x() - rx),
                                      static_cast<float>(m_base[3].y() - ry));
    const int a1 = VectorAngleDegrees(static_cast<float>(q.x()), static_cast<float>(q.y()));
    CQvAttrValue v(m_angleId);
    // The difference between the pointer's direction and the upright handle's direction. Adding
    // 720 keeps the remainder from going negative: 10 - 270 + 720 = 460, which gives 100.
    v.SetLong((a1 - a0 + 720) % 360);
    CQvAttrValue* values[] = {&v};
    return QvApplyValues(m_shape->GetObject(), values, 1);
  }
  const double ratio = h != 0 && w != 0 ? static_cast<double>(h) / w : 1.0;
  int16_t ux = 0, uy = 0;
  // The negated sine undoes the rotation, so the pointer can be compared with upright edges.
  RotateDevicePoint(m_cos, -m_sin, static_cast<int16_t>(q.x()), static_cast<int16_t>(q.y()), &ux, &uy);
  const int px = ux + rx, py = uy + ry;
  int e1 = x1, f1 = y1, e2 = x2, f2 = y2;
  switch (handle) {
    case 0: f2 = py; break;
    case 1: e2 = px; break;
    case 2: e1 = px; break;
    case 4: e1 = px, f1 = py; break;
    case 5: e1 = px, f2 = py; break;
    case 6: e2 = px, f2 = py; break;
    case 7: e2 = px, f1 = py; break;
    default: break;
  }
  int dw = std::abs(e2 - e1), dh = std::abs(f2 - f1);
  // One side leads and the other follows by the old ratio. A 200 by 20 box dragged by a corner to
  // width 300 gets height 30.
  if (h < w && dw != w) dh = static_cast<int>(std::trunc(0.5 + dw * ratio));
  else if (dh != h) dw = static_cast<int>(std::trunc(0.5 + dh / ratio));
  // Font size grows with height: 12 * 30 / 20 = 18 for that box.
  const int size = h != 0 ? static_cast<int>(std::trunc(0.5 + m_baseSize * static_cast<double>(dh) / h)) : dh;
  // Bits for the edges each handle moves: 1 bottom, 2 top, 4 left, 8 right. The top left corner is
  // therefore 4 + 2 = 6.
  static const int kFlags[8] = {1, 8, 4, 2, 6, 5, 9, 10};
  const int flags = handle >= 0 && handle < 8 ? kFlags[handle] : 0;
  // When the left edge is dragged the right one stays put, so the left is set again from the
  // corrected width. The top edge is treated likewise against the bottom.
  if (e1 <= e2 && (flags & 4)) e1 = e2 - dw;
  else if (e1 > e2 && (flags & 8)) e1 = e2;
  if (f2 >= f1 && (flags & 2)) f1 = f2 - dh;
  else if (f2 < f1 && (flags & 1)) f1 = f2;
  // Puts the anchor at its old fraction of the new box; it is then turned about the old pivot to
  // get its device position.
  const int nx = static_cast<int>(std::trunc(0.5 + dw * fx + e1));
  const int ny = static_cast<int>(std::trunc(0.5 + dh * fy + f1));
  int16_t ox = 0, oy = 0;
  RotateDevicePoint(m_cos, m_sin, static_cast<int16_t>(nx - rx), static_cast<int16_t>(ny - ry), &ox, &oy);
  CQvCoord2D anchor;
  if (!m_shape->DeviceToCoord(QPointF(ox + rx, oy + ry), anchor)) return 0;
  CQvAttrValue va(m_positionId), vs(m_sizeId);
  const double xy[2] = {anchor.x, anchor.y};
  va.SetNumbers(xy, 2);
  vs.SetLong(size);
  // Position and size go in one call, so the stamp is not resized without its matching anchor.
  CQvAttrValue* values[] = {&va, &vs};
  return QvApplyValues(m_shape->GetObject(), values, 2);
}
