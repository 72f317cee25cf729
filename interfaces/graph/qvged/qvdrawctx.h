// The draw context the graph editor hands to a shape's drawing: line and
// fill settings, fonts, and the figures the drawing objects are made of, in
// device units over the drawing state of qvgc.h. The numbers (colours,
// styles, patterns) are the drawing state's; the setters take the value by
// address, as the shapes pass them, and SetPatternColor writes back the
// colour it will use.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

#include "qvobject.h"

class QPainter;

// A font as the editor makes them from a description: height in device
// units, weight, slant, underline, angle in tenths of a degree
// (counter-clockwise) and face.
struct QvFontDescription {
  int16_t height = 0;
  bool bold = false, italic = false, underline = false;
  int16_t angle = 0;
  QString face;
};
QvFontDescription QvMakeFontDescription(int16_t height, bool bold, bool italic, bool underline,
                                        int16_t angle, const QString& face);

class CQvFontObject : public CQvObject {
 public:
  explicit CQvFontObject(const QvFontDescription& d) : m_desc(d) {}
  const QvFontDescription& Description() const { return m_desc; }

 private:
  QvFontDescription m_desc;
};
// A new uncounted font object, or null for a description without a height.
CQvFontObject* QvCreateFontObject(const QvFontDescription& description);

// What an embedded item draws itself with (a picture placed on the sheet).
class CQvDrawableItem {
 public:
  virtual ~CQvDrawableItem() = default;
  virtual void DrawInto(QPainter& painter, const QRectF& rect, int16_t aspect) = 0;
};

class CQvDrawContext {
 public:
  // output: nonzero when the drawing goes to a printer or a picture rather
  // than a window (what QueryOutputFlag answers).
  CQvDrawContext(QPainter* painter, float unitsPerInch, int16_t output);
  ~CQvDrawContext();
  CQvDrawContext(const CQvDrawContext&) = delete;
  CQvDrawContext& operator=(const CQvDrawContext&) = delete;

  // ---- state
  void SetLineStyle(const int16_t* style);
  void SetLineColor(const int16_t* color);
  void SetLineWidth(const int16_t* width);
  void SetBorderStyle(const int16_t* style) { SetLineStyle(style); }
  void SetBorderColor(const int16_t* color) { SetLineColor(color); }
  void SetBorderWidth(const int16_t* width) { SetLineWidth(width); }
  void SetFillColor(const int16_t* color);
  void SetFillPattern(const int16_t* pattern);
  // Colours outside the palette come back as the palette colour used.
  void SetPatternColor(int16_t* color);
  void SetFillBackground(int16_t* color) { SetPatternColor(color); }

  // ---- figures (device units); each fills and frames as the state says
  void FillRect(const QRect& rect);
  void DrawRectangle(const QRect& rect) { FillRect(rect); }
  void DrawRoundRect(const QRect& rect, QSize rounding);
  void DrawEllipse(const QRect& rect);
  void DrawPolygon(const QPoint* points, int n);
  void DrawPolyline(const QPoint* points, int n);
  // An elliptic arc of the ellipse in rect, counter-clockwise from the ray
  // towards start to the ray towards end (the sense of the GDI arc).
  void DrawArc(const QRect& rect, QPoint start, QPoint end);
  void DrawItem(CQvDrawableItem* item, const QRect& rect, int16_t aspect);
  // Text in the line colour and the selected font at a device point (its
  // top left before turning).
  void DrawText(QPoint at, const QString& text);

  // ---- fonts
  // The size of a text in the selected font, device units.
  QSize GetTextExtent(const QString& text);
  // The font selected now (a counted reference handed to the caller), or null.
  CQvFontObject* GetFont();
  // Selects a font (a reference is kept); nonzero when selected.
  int16_t SelectFont(CQvFontObject* font);
  int16_t QueryOutputFlag() const { return m_output; }

  QPainter* Painter() const { return m_painter; }
  float UnitsPerInch() const { return m_unitsPerInch; }

 private:
  QFont MakeQFont() const;
  QPainter* m_painter;
  float m_unitsPerInch;
  int16_t m_output;
  int16_t m_lineStyle = 1, m_lineColor = 0, m_lineWidth = 0;
  int16_t m_fillColor = -1, m_fillPattern = 0, m_patternColor = 0;
  CQvRef<CQvFontObject> m_font;
};

// The application-wide current draw context (a date stamp measures with it
// outside any drawing); null when there is none.
CQvDrawContext* QvGetCurrentDrawContext();
CQvDrawContext* QvSetCurrentDrawContext(CQvDrawContext* context);
