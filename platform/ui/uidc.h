// A device context over QPainter: the drawing calls the program was written
// against (pens, brushes, fonts, text, mapping modes, clipping, saved
// states) on a window, an image, a PDF file or a printer alike. Logical
// coordinates are mapped by the context itself, so that text stays upright
// in the mapping modes whose y axis points up.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QPaintDevice;

namespace vexo::ui {

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF UiRGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
QColor UiColor(COLORREF color);
COLORREF UiColorRef(const QColor& color);

enum : int {
  MM_TEXT = 1,
  MM_LOMETRIC = 2,
  MM_HIMETRIC = 3,
  MM_LOENGLISH = 4,
  MM_HIENGLISH = 5,
  MM_TWIPS = 6,
  MM_ISOTROPIC = 7,
  MM_ANISOTROPIC = 8,
};
enum : int {
  HORZSIZE = 4,  // millimetres
  VERTSIZE = 6,
  HORZRES = 8,  // pixels
  VERTRES = 10,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
  PHYSICALWIDTH = 110,
  PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112,
  PHYSICALOFFSETY = 113,
};
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : unsigned {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20,
  DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
};
enum : unsigned { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24 };

// A font as the program describes it: height in logical units (negative:
// the character height; positive: the cell height), weight 100..900.
struct UiLogFont {
  int height = -12;
  int width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::string face;
};

struct UiTextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

class CUiDC {
 public:
  // Draws with the painter on the device; the painter stays the caller's.
  CUiDC(QPainter* painter, QPaintDevice* device);
  ~CUiDC();
  CUiDC(const CUiDC&) = delete;
  CUiDC& operator=(const CUiDC&) = delete;

  QPainter* GetPainter() const { return m_pPainter; }
  QPaintDevice* GetDevice() const { return m_pDevice; }
  bool IsPrinting() const { return m_bPrinting; }
  void SetPrinting(bool printing) { m_bPrinting = printing; }
  int GetDeviceCaps(int index) const;

  // ---- mapping
  int SetMapMode(int mode);
  int GetMapMode() const { return m_nMapMode; }
  void SetWindowOrg(int x, int y);
  void SetWindowExt(int cx, int cy);
  void SetViewportOrg(int x, int y);
  void SetViewportExt(int cx, int cy);
  QPointF LPtoDP(QPointF p) const;
  QPointF DPtoLP(QPointF p) const;
  QRectF LPtoDP(const QRect& r) const;
  // Lengths along x and y, in device pixels.
  double ScaleX() const;
  double ScaleY() const;

  // ---- attributes
  void SetPen(int style, int width, COLORREF color);
  void SetBrush(COLORREF color);
  void SetNullBrush();
  void SetFont(const UiLogFont& font);
  // The font as Qt has it (sized for the device).
  void SelectFont(const QFont& font) { m_font = font; }
  const QFont& GetFont() const { return m_font; }
  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);
  unsigned SetTextAlign(unsigned flags);

  // ---- drawing (logical coordinates)
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<QPoint>& points);
  void Polygon(const std::vector<QPoint>& points);
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  void FillRect(const QRect& rect, COLORREF color);
  void FrameRect(const QRect& rect, COLORREF color);
  void TextOut(int x, int y, const std::string& text);
  // Text in a rectangle (right and bottom exclusive); answers the text's
  // height. With DT_CALCRECT only measures, and widens or heightens rect.
  int DrawText(const std::string& text, QRect& rect, unsigned flags);
  // In logical units.
  QSize GetTextExtent(const std::string& text) const;
  UiTextMetrics GetTextMetrics() const;

  // ---- clipping
  void IntersectClipRect(int left, int top, int right, int bottom);
  QRect GetClipBox() const;
  bool IsRectVisible(const QRect& rect) const;

  // ---- saved states: SaveDC answers a level, RestoreDC(-1) the last.
  int SaveDC();
  bool RestoreDC(int level);

 private:
  struct State {
    int mapMode;
    QPointF winOrg, winExt, vpOrg, vpExt;
    QPen pen;
    QBrush brush;
    QFont font;
    int escapement;
    COLORREF text, bk;
    int bkMode;
    unsigned align;
    QPointF current;
    bool clipped;
    QRectF clip;
  };
  State Capture() const;
  void Apply(const State& s);
  QFontMetricsF Metrics() const;
  void DrawDeviceText(QPointF device, const QString& text);

  QPainter* m_pPainter;
  QPaintDevice* m_pDevice;
  bool m_bPrinting = false;
  int m_nMapMode = MM_TEXT;
  QPointF m_winOrg{0, 0}, m_winExt{1, 1}, m_vpOrg{0, 0}, m_vpExt{1, 1};
  QPen m_pen;
  QBrush m_brush;
  QFont m_font;
  int m_nEscapement = 0;
  COLORREF m_crText = 0;
  COLORREF m_crBk = 0xFFFFFF;
  int m_nBkMode = OPAQUE;
  unsigned m_nAlign = TA_LEFT | TA_TOP;
  QPointF m_current{0, 0};
  bool m_bClipped = false;
  QRectF m_clip;  // device coordinates
  std::vector<State> m_saved;
};

}  // namespace vexo::ui
