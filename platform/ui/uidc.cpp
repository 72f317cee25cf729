/*
 * Maps logical coordinates to device pixels and draws through a QPainter that is given the mapped
 * values. Pen, brush, font, colours and alignment are held as members, and a drawing call hands
 * the painter what it needs, so the attribute setters leave the painter alone. Pen widths and font
 * sizes are scaled when they are set, so the mapping has to be in place before SetPen and SetFont.
 * The clip is tracked both here and in the painter, and SaveDC and RestoreDC move both sides
 * together.
 */
#include "uidc.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace vexo::ui {

// Red sits in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor UiColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Alpha is dropped, so a translucent colour comes back opaque from a round trip.
COLORREF UiColorRef(const QColor& c) { return UiRGB(c.red(), c.green(), c.blue()); }

namespace {
// Logical units per inch of the fixed mapping modes.
double UnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC:
      return 254.0;
    case MM_HIMETRIC:
      return 2540.0;
    case MM_LOENGLISH:
      return 100.0;
    case MM_HIENGLISH:
      return 1000.0;
    case MM_TWIPS:
      return 1440.0;
    default:
      // Zero tells SetMapMode that the mode has no fixed scale, as for MM_TEXT and the two modes
      // with free extents.
      return 0.0;
  }
}

Qt::PenStyle PenStyle(int style) {
  switch (style) {
    case PS_DASH:
      return Qt::DashLine;
    case PS_DOT:
      return Qt::DotLine;
    case PS_DASHDOT:
      return Qt::DashDotLine;
    case PS_DASHDOTDOT:
      return Qt::DashDotDotLine;
    case PS_NULL:
      return Qt::NoPen;
    // PS_SOLID and unknown styles both end up solid.
    default:
      return Qt::SolidLine;
  }
}
}  // namespace

CUiDC::CUiDC(QPainter* painter, QPaintDevice* device) : m_pPainter(painter), m_pDevice(device) {
  // A cosmetic pen of width 0 stays one device pixel wide whatever the painter's transform.
  m_pen = QPen(Qt::black, 0);
  m_pen.setCosmetic(true);
  m_brush = QBrush(Qt::white);
  m_font = painter ? painter->font() : QFont();
  // Twelve points in whole pixels: 96 dpi gives 96 * 12 / 72 = 16. The floor of 1 is needed
  // because Qt rejects a pixel size of 0.
  if (device) m_font.setPixelSize(std::max(1, device->logicalDpiY() * 12 / 72));
}

// Unwinds the levels still open, so that every painter save made by SaveDC gets its restore before
// the caller goes on with the painter.
CUiDC::~CUiDC() {
  while (!m_saved.empty()) RestoreDC(-1);
}

int CUiDC::GetDeviceCaps(int index) const {
  if (!m_pDevice) return 0;
  switch (index) {
    case HORZSIZE:
      return m_pDevice->widthMM();
    case VERTSIZE:
      return m_pDevice->heightMM();
    case HORZRES:
    case PHYSICALWIDTH:
      return m_pDevice->width();
    case VERTRES:
    case PHYSICALHEIGHT:
      return m_pDevice->height();
    case LOGPIXELSX:
      return m_pDevice->logicalDpiX();
    case LOGPIXELSY:
      return m_pDevice->logicalDpiY();
    // The physical offsets have no case above and answer 0.
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- mapping

int CUiDC::SetMapMode(int mode) {
  int old = m_nMapMode;
  m_nMapMode = mode;
  // The fixed modes map one inch of logical units to one inch of device dots, with 96 dpi assumed
  // when there is no device. MM_ISOTROPIC and MM_ANISOTROPIC match neither branch and start from
  // the extents already in force.
  if (double u = UnitsPerInch(mode); u > 0) {
    int dpiX = m_pDevice ? m_pDevice->logicalDpiX() : 96;
    int dpiY = m_pDevice ? m_pDevice->logicalDpiY() : 96;
    m_winExt = QPointF(u, u);
    // The negative y extent turns the axis upwards: in MM_LOMETRIC at 96 dpi, 254 units up are 96
    // pixels towards the top.
    m_vpExt = QPointF(dpiX, -dpiY);
  } else if (mode == MM_TEXT) {
    m_winExt = QPointF(1, 1);
    m_vpExt = QPointF(1, 1);
  }
  return old;
}

void CUiDC::SetWindowOrg(int x, int y) { m_winOrg = QPointF(x, y); }

void CUiDC::SetWindowExt(int cx, int cy) {
  // Extents can be changed only in the two free modes; elsewhere SetMapMode has fixed them.
  if (m_nMapMode != MM_ISOTROPIC && m_nMapMode != MM_ANISOTROPIC) return;
  // A zero extent is ignored, since LPtoDP and the scales divide by the window extent.
  if (cx == 0 || cy == 0) return;
  m_winExt = QPointF(cx, cy);
}

void CUiDC::SetViewportOrg(int x, int y) { m_vpOrg = QPointF(x, y); }

void CUiDC::SetViewportExt(int cx, int cy) {
  if (m_nMapMode != MM_ISOTROPIC && m_nMapMode != MM_ANISOTROPIC) return;
  // DPtoLP divides by the viewport extent, so zero is ignored here too.
  if (cx == 0 || cy == 0) return;
  m_vpExt = QPointF(cx, cy);
  // The fit uses the window extent in force now, so in MM_ISOTROPIC SetWindowExt has to come
  // before this call.
  if (m_nMapMode == MM_ISOTROPIC) {
    // Equal units on both axes: the smaller scale wins, signs are kept.
    double sx = std::fabs(m_vpExt.x() / m_winExt.x());
    double sy = std::fabs(m_vpExt.y() / m_winExt.y());
    // A window of 100 by 100 with a viewport of 200 by -50 has scales 2 and 0.5; 0.5 wins and the
    // viewport becomes 50 by -50.
    double s = std::min(sx, sy);
    m_vpExt = QPointF(std::copysign(s * std::fabs(m_winExt.x()), m_vpExt.x() * m_winExt.x()),
                      std::copysign(s * std::fabs(m_winExt.y()), m_vpExt.y() * m_winExt.y()));
  }
}

// Pixels per logical unit without the axis direction, for lengths rather than positions.
// Measurements taken in pixels are divided by it to get back to logical units.
double CUiDC::ScaleX() const { return std::fabs(m_vpExt.x() / m_winExt.x()); }
double CUiDC::ScaleY() const { return std::fabs(m_vpExt.y() / m_winExt.y()); }

// Window origin out, scale, viewport origin in. In MM_LOMETRIC at 96 dpi with the viewport origin
// at (0, 960), the point (508, 254) lands on (192, 864).
QPointF CUiDC::LPtoDP(QPointF p) const {
  return QPointF((p.x() - m_winOrg.x()) * m_vpExt.x() / m_winExt.x() + m_vpOrg.x(),
                 (p.y() - m_winOrg.y()) * m_vpExt.y() / m_winExt.y() + m_vpOrg.y());
}

// The exact inverse of LPtoDP; the order of the steps is reversed along with the fraction.
QPointF CUiDC::DPtoLP(QPointF p) const {
  return QPointF((p.x() - m_vpOrg.x()) * m_winExt.x() / m_vpExt.x() + m_winOrg.x(),
                 (p.y() - m_vpOrg.y()) * m_winExt.y() / m_vpExt.y() + m_winOrg.y());
}

QRectF CUiDC::LPtoDP(const QRect& r) const {
  QPointF a = LPtoDP(QPointF(r.left(), r.top()));
  // QRect::right() is one less than left + width, so the far edge is computed from the size: a
  // rectangle at 10 with width 20 ends at 30, not 29.
  QPointF b = LPtoDP(QPointF(r.left() + r.width(), r.top() + r.height()));
  // With y pointing up the mapped top lies below the mapped bottom; normalizing restores a
  // positive height.
  return QRectF(a, b).normalized();
}

// ---------------------------------------------------------------- attributes

void CUiDC::SetPen(int style, int width, COLORREF color) {
  m_pen = QPen(UiColor(color));
  m_pen.setStyle(PenStyle(style));
  // Zero or negative width means a hairline that the mapping does not thicken.
  if (width <= 0) {
    m_pen.setWidth(0);
    m_pen.setCosmetic(true);
  } else {
    // The painter gets mapped coordinates, so the width is mapped here as well: 10 units at a
    // scale of 0.5 make 5 pixels. A later mapping change does not resize the pen.
    m_pen.setWidthF(width * ScaleX());
  }
}

void CUiDC::SetBrush(COLORREF color) { m_brush = QBrush(UiColor(color)); }
void CUiDC::SetNullBrush() { m_brush = QBrush(Qt::NoBrush); }

void CUiDC::SetFont(const UiLogFont& lf) {
  QFont f;
  if (!lf.face.empty()) f.setFamily(QString::fromStdString(lf.face));
  // The sign only selects between character and cell height, so the size is taken from the
  // absolute value.
  double pixels = std::fabs(static_cast<double>(lf.height)) * ScaleY();
  if (pixels < 1) pixels = 1;
  f.setPixelSize(static_cast<int>(std::lround(pixels)));
  if (lf.height > 0) {
    // A positive height is the cell: character height plus internal leading.
    QFontMetricsF fm(f, m_pDevice);
    // Shrinks the font in proportion until its full height matches the cell: 20 pixels asked and
    // 25 measured give 20 * 20 / 25 = 16. The test avoids a division by zero.
    if (fm.height() > 0)
      f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * pixels / fm.height()))));
  }
  // Weight 0 counts as normal, 400; other values are forced into the range 100 to 900.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight ? lf.weight : 400, 100, 900)));
  f.setItalic(lf.italic);
  f.setUnderline(lf.underline);
  f.setStrikeOut(lf.strikeOut);
  m_font = f;
  m_nEscapement = lf.escapement;
}

// Like the other setters that return a value, it answers the previous one, so a caller can put it
// back without a saved state.
COLORREF CUiDC::SetTextColor(COLORREF color) {
  COLORREF old = m_crText;
  m_crText = color;
  return old;
}

COLORREF CUiDC::SetBkColor(COLORREF color) {
  COLORREF old = m_crBk;
  m_crBk = color;
  return old;
}

int CUiDC::SetBkMode(int mode) {
  int old = m_nBkMode;
  m_nBkMode = mode;
  return old;
}

// These flags steer TextOut only; DrawText takes its alignment from its own flags.
unsigned CUiDC::SetTextAlign(unsigned flags) {
  unsigned old = m_nAlign;
  m_nAlign = flags;
  return old;
}

// ---------------------------------------------------------------- drawing

void CUiDC::MoveTo(int x, int y) { m_current = QPointF(x, y); }

void CUiDC::LineTo(int x, int y) {
  m_pPainter->setPen(m_pen);
  // The current position is kept in logical units and mapped only now, so a mapping change after
  // MoveTo moves the start of the line too.
  m_pPainter->drawLine(LPtoDP(m_current), LPtoDP(QPointF(x, y)));
  // The end becomes the next start, which lets calls be chained into a path.
  m_current = QPointF(x, y);
}

// Neither reads nor moves the current position, unlike LineTo.
void CUiDC::Polyline(const std::vector<QPoint>& points) {
  if (points.size() < 2) return;
  QPolygonF poly;
  for (const QPoint& p : points) poly << LPtoDP(QPointF(p));
  m_pPainter->setPen(m_pen);
  m_pPainter->drawPolyline(poly);
}

void CUiDC::Polygon(const std::vector<QPoint>& points) {
  if (points.size() < 2) return;
  QPolygonF poly;
  for (const QPoint& p : points) poly << LPtoDP(QPointF(p));
  m_pPainter->setPen(m_pen);
  m_pPainter->setBrush(m_brush);
  // Qt closes the outline from the last point to the first, so the caller need not repeat it.
  m_pPainter->drawPolygon(poly);
}

void CUiDC::Rectangle(int left, int top, int right, int bottom) {
  m_pPainter->setPen(m_pen);
  m_pPainter->setBrush(m_brush);
  QRectF r = QRectF(LPtoDP(QPointF(left, top)), LPtoDP(QPointF(right, bottom))).normalized();
  // A one-pixel outline in Qt covers one pixel more than the rectangle's size. Taking one off
  // keeps right and bottom exclusive: 0 to 10 draws pixels 0 to 9.
  m_pPainter->drawRect(r.adjusted(0, 0, -1, -1));
}

void CUiDC::Ellipse(int left, int top, int right, int bottom) {
  m_pPainter->setPen(m_pen);
  m_pPainter->setBrush(m_brush);
  m_pPainter->drawEllipse(
      QRectF(LPtoDP(QPointF(left, top)), LPtoDP(QPointF(right, bottom))).normalized());
}

void CUiDC::FillRect(const QRect& rect, COLORREF color) {
  // A fill has no outline, so the mapped rectangle is used at full size, without the pixel
  // FrameRect takes off.
  m_pPainter->fillRect(LPtoDP(rect), UiColor(color));
}

void CUiDC::FrameRect(const QRect& rect, COLORREF color) {
  // A local pen, so the selected one stays in m_pen for the next drawing call.
  QPen pen(UiColor(color), 0);
  pen.setCosmetic(true);
  m_pPainter->setPen(pen);
  m_pPainter->setBrush(Qt::NoBrush);
  m_pPainter->drawRect(LPtoDP(rect).adjusted(0, 0, -1, -1));
}

// Measures in device pixels, because m_font is sized for the device.
QFontMetricsF CUiDC::Metrics() const { return QFontMetricsF(m_font, m_pDevice); }

void CUiDC::DrawDeviceText(QPointF at, const QString& text) {
  QFontMetricsF fm = Metrics();
  double width = fm.horizontalAdvance(text);
  double dx = 0;
  // TA_CENTER (6) contains the TA_RIGHT bit (2), so all its bits are compared, and before
  // TA_RIGHT; otherwise centred text would count as right-aligned.
  if ((m_nAlign & TA_CENTER) == TA_CENTER) dx = -width / 2;
  else if (m_nAlign & TA_RIGHT) dx = -width;
  double dy;
  // TA_BASELINE (24) contains TA_BOTTOM (8) in the same way. dy is the baseline's distance from
  // the reference point: with ascent 12 and descent 4 it is 12 for top, -4 for bottom and 0 for
  // baseline.
  if ((m_nAlign & TA_BASELINE) == TA_BASELINE) dy = 0;
  else if (m_nAlign & TA_BOTTOM) dy = -fm.descent();
  else dy = fm.ascent();
  m_pPainter->save();
  // Moving the origin first makes the rotation turn about the reference point, and dx and dy then
  // follow the rotated text.
  m_pPainter->translate(at);
  // Escapement counts tenths of a degree counter-clockwise while Qt turns clockwise, so 900
  // becomes -90.
  if (m_nEscapement) m_pPainter->rotate(-m_nEscapement / 10.0);
  if (m_nBkMode == OPAQUE)
    m_pPainter->fillRect(QRectF(dx, dy - fm.ascent(), width, fm.height()), UiColor(m_crBk));
  m_pPainter->setFont(m_font);
  m_pPainter->setPen(UiColor(m_crText));
  m_pPainter->drawText(QPointF(dx, dy), text);
  m_pPainter->restore();
}

void CUiDC::TextOut(int x, int y, const std::string& text) {
  // Only the reference point is mapped; the glyphs are drawn straight in device space. The bytes
  // are read as UTF-8.
  DrawDeviceText(LPtoDP(QPointF(x, y)), QString::fromStdString(text));
}

int CUiDC::DrawText(const std::string& text, QRect& rect, unsigned flags) {
  int qt = 0;
  if (flags & DT_CENTER) qt |= Qt::AlignHCenter;
  else if (flags & DT_RIGHT) qt |= Qt::AlignRight;
  else qt |= Qt::AlignLeft;
  // Vertical alignment counts only for a single line; text of several lines starts at the top.
  if (flags & DT_SINGLELINE) {
    qt |= Qt::TextSingleLine;
    if (flags & DT_VCENTER) qt |= Qt::AlignVCenter;
    else if (flags & DT_BOTTOM) qt |= Qt::AlignBottom;
    else qt |= Qt::AlignTop;
  } else {
    qt |= Qt::AlignTop;
  }
  if (flags & DT_WORDBREAK) qt |= Qt::TextWordWrap;
  if (flags & DT_EXPANDTABS) qt |= Qt::TextExpandTabs;
  if (flags & DT_NOCLIP) qt |= Qt::TextDontClip;
  QString s = QString::fromStdString(text);
  // Unless switched off, an ampersand underlines the character after it, and a doubled one prints
  // as one.
  if (!(flags & DT_NOPREFIX)) qt |= Qt::TextShowMnemonic;
  QRectF device = LPtoDP(rect);
  QFontMetricsF fm = Metrics();
  QRectF bound = fm.boundingRect(device, qt, s);
  double height = bound.height() / ScaleY();
  if (flags & DT_CALCRECT) {
    // Left and top stay put while the size is rounded up, so the text fits: 101 pixels at a scale
    // of 2 become 51 units.
    rect.setWidth(static_cast<int>(std::ceil(bound.width() / ScaleX())));
    rect.setHeight(static_cast<int>(std::ceil(height)));
    return static_cast<int>(std::ceil(height));
  }
  m_pPainter->save();
  // Narrows the clip already set instead of replacing it; the restore below takes it back.
  if (!(flags & DT_NOCLIP)) m_pPainter->setClipRect(device, Qt::IntersectClip);
  if (m_nBkMode == OPAQUE) m_pPainter->fillRect(bound, UiColor(m_crBk));
  m_pPainter->setFont(m_font);
  m_pPainter->setPen(UiColor(m_crText));
  m_pPainter->drawText(device, qt, s);
  m_pPainter->restore();
  return static_cast<int>(std::ceil(height));
}

QSize CUiDC::GetTextExtent(const std::string& text) const {
  QFontMetricsF fm = Metrics();
  double w = fm.horizontalAdvance(QString::fromStdString(text)) / ScaleX();
  double h = fm.height() / ScaleY();
  // Rounded up so that a box of this size holds the whole text. Line breaks and escapement are not
  // considered.
  return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

UiTextMetrics CUiDC::GetTextMetrics() const {
  QFontMetricsF fm = Metrics();
  double sy = ScaleY(), sx = ScaleX();
  UiTextMetrics tm;
  tm.ascent = static_cast<int>(std::lround(fm.ascent() / sy));
  tm.descent = static_cast<int>(std::lround(fm.descent() / sy));
  // Summed from the rounded parts, so height equals ascent plus descent exactly.
  tm.height = tm.ascent + tm.descent;
  tm.externalLeading = static_cast<int>(std::lround(fm.leading() / sy));
  tm.aveCharWidth = static_cast<int>(std::lround(fm.averageCharWidth() / sx));
  tm.maxCharWidth = static_cast<int>(std::lround(fm.maxWidth() / sx));
  return tm;
}

// ---------------------------------------------------------------- clipping

void CUiDC::IntersectClipRect(int left, int top, int right, int bottom) {
  QRectF r = QRectF(LPtoDP(QPointF(left, top)), LPtoDP(QPointF(right, bottom))).normalized();
  // The first call sets the clip and later ones can only shrink it; RestoreDC is the way back to a
  // larger one. Being in device pixels, it stays put when the mapping changes.
  m_clip = m_bClipped ? m_clip.intersected(r) : r;
  m_bClipped = true;
  m_pPainter->setClipRect(r, Qt::IntersectClip);
}

QRect CUiDC::GetClipBox() const {
  QRectF device = m_bClipped ? m_clip
                             : QRectF(0, 0, m_pDevice ? m_pDevice->width() : 0,
                                      m_pDevice ? m_pDevice->height() : 0);
  QPointF a = DPtoLP(device.topLeft());
  QPointF b = DPtoLP(device.bottomRight());
  // Rounded outwards, so the box covers every partly clipped logical unit.
  return QRectF(a, b).normalized().toAlignedRect();
}

bool CUiDC::IsRectVisible(const QRect& rect) const {
  QRectF device = LPtoDP(rect);
  QRectF area = m_bClipped ? m_clip
                           : QRectF(0, 0, m_pDevice ? m_pDevice->width() : 0,
                                    m_pDevice ? m_pDevice->height() : 0);
  // Rectangles that merely touch the area, or are empty, count as not visible.
  return device.intersects(area);
}

// ---------------------------------------------------------------- saved states

CUiDC::State CUiDC::Capture() const {
  // The values must follow the member order of State. A new attribute has to be added to State,
  // here and in Apply, or RestoreDC will not bring it back.
  return State{m_nMapMode, m_winOrg, m_winExt, m_vpOrg, m_vpExt, m_pen,  m_brush, m_font,
               m_nEscapement, m_crText, m_crBk, m_nBkMode, m_nAlign, m_current, m_bClipped,
               m_clip};
}

void CUiDC::Apply(const State& s) {
  m_nMapMode = s.mapMode;
  m_winOrg = s.winOrg;
  m_winExt = s.winExt;
  m_vpOrg = s.vpOrg;
  m_vpExt = s.vpExt;
  m_pen = s.pen;
  m_brush = s.brush;
  m_font = s.font;
  m_nEscapement = s.escapement;
  m_crText = s.text;
  m_crBk = s.bk;
  m_nBkMode = s.bkMode;
  m_nAlign = s.align;
  m_current = s.current;
  m_bClipped = s.clipped;
  m_clip = s.clip;
}

int CUiDC::SaveDC() {
  // The level is the depth after the push, so the first save answers 1.
  m_saved.push_back(Capture());
  m_pPainter->save();
  return static_cast<int>(m_saved.size());
}

bool CUiDC::RestoreDC(int level) {
  if (m_saved.empty()) return false;
  // Negative levels count from the top: with three saved, -1 is level 3 and -3 is level 1.
  int target = level < 0 ? static_cast<int>(m_saved.size()) + level + 1 : level;
  if (target < 1 || target > static_cast<int>(m_saved.size())) return false;
  // The target level is popped too: with three saved, level 2 undoes 3 and 2 and leaves one. Each
  // pop is paired with one painter restore, and the last state applied is the target's.
  while (static_cast<int>(m_saved.size()) >= target) {
    Apply(m_saved.back());
    m_saved.pop_back();
    m_pPainter->restore();
  }
  return true;
}

}  // namespace vexo::ui
