// The date stamp: a line of text that can carry the date and time of its
// drawing, turned about its anchor, optionally in a framed box; its shape
// (the laid-out, turned box) and its item (eight handles on the turned box:
// the top middle one turns it, the others resize it keeping its shape).
#pragma once

#include <ctime>

#include "qvdraw.h"
#include "qvtextedit.h"

enum : uint16_t {
  ATTR_SHOW_DATE = 1460,
  ATTR_SHOW_TIME = 1461,
  ATTR_STAMP_TEXT = 1096,    // "@Auto": the graph document's name
  ATTR_TEXT_ANGLE = 1404,    // whole degrees, clockwise on the device
  ATTR_FONT_SIZE = 1162,     // points
  ATTR_FONT_BOLD = 1150,
  ATTR_FONT_ITALIC = 1151,
  ATTR_FONT_UNDERLINE = 1152,
  ATTR_MARGIN_Y = 1466,      // float, page units
  ATTR_MARGIN_X = 1191,
};

class CQvDateStamp : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvDateStamp)
 public:
  struct Data {
    int16_t showDate = 1, showTime = 1;
    std::string text;
    CQvCoord2D position;
    int16_t angle = 0, hidden = 0, inGraphUnits = 0, xAxis = 1, yAxis = 1;
    std::string face = "Arial";
    int16_t size = 12, color = 0, bold = 0, italic = 0, underline = 0;
    QvFillBorder look{-1, 0, 0, 0, 0, 0};
    float marginY = 0.05f, marginX = 0.05f;
  };
  Data& D() { return m_d; }
  const Data& D() const { return m_d; }
  uint32_t GetKindCode() const override { return 0x0100000E; }
  uint16_t GetCreationCommandId() const override { return 41262; }
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double factor, int16_t direction) override;
  CQvEditShape* NewShape(CQvEditorContext* context) override;

  // The stamp's text at a moment: the user text (or the document's name
  // for "@Auto"), then the date and the time as the switches say.
  virtual int16_t FormatDateStamp(const std::string& text, std::string& out) const;
  int16_t FormatAt(const std::string& text, const std::tm& when, std::string& out) const;
  // Whether the box is framed (and so takes the margins).
  bool IsFramed() const;
  // The layout caches the shape writes back.
  int16_t SetLastExtent(const QRect* extent);
  int16_t SetLastHeight(int16_t height) {
    m_lastHeight = height;
    return 1;
  }
  bool HasLastExtent() const { return m_hasExtent; }
  QRect LastExtent() const { return m_extent; }

 private:
  Data m_d;
  bool m_hasExtent = false;
  QRect m_extent;
  int16_t m_lastHeight = 0;
};

class CQvDateStampShape : public CQvEditShape {
 public:
  CQvDateStampShape(CQvEditorContext* context, CQvDateStamp* stamp) : CQvEditShape(context, stamp) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;
  // Selects the stamp's font into the context; the font held before goes to
  // previous (the caller's to release). The context's answer, 0 without a font.
  int16_t SelectTextFont(CQvDrawContext* dc, int16_t size, int16_t bold, int16_t italic,
                         int16_t underline, int16_t angle, const std::string& face,
                         CQvRef<CQvFontObject>& previous);
  int16_t MeasureText(CQvDrawContext* dc, QSize& size);
  int16_t GetTextPlacement(QPoint& anchor, QRect& box) const;
  const std::vector<QPoint>& Outline() const { return m_outline5; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  QPoint m_anchor;
  QRect m_box, m_bounds;
  int16_t m_valid = 0;
  std::vector<QPoint> m_outline5;
};

// The rotatable rectangle item of the date stamp and the comment with date.
class CQvDateStampItem : public CQvPointItem {
 public:
  CQvDateStampItem(CQvEditShape* shape, int16_t flag, uint16_t positionId, uint16_t angleId,
                   uint16_t sizeId);
  bool Update() override;
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;
  // The current device position of a handle, turned about the anchor.
  const QPoint* GetHandlePoint(int handle) const override;
  // Handle 3 turns the stamp: it is drawn as the rotating handle.
  void DrawHandles(QPainter& painter, const QTransform& toWindow) const override;
  // Applies a finished drag of a handle: 1 when changes were applied.
  int16_t TrackRotatedRect(int handle, QPoint offset);

 protected:
  std::vector<QPoint> OutlinePoints() const override;
  bool InBody(QPointF device, double tolerance) const override;

 private:
  QPoint Turned(int handle) const;
  mutable QPoint m_handlePoint;
  void Handles(std::vector<QPoint>& out, int16_t size, QPoint origin) const;
  QPoint m_anchor;
  QRect m_box;
  int16_t m_baseSize = 0, m_angle = 0;
  QPoint m_centre;
  std::vector<QPoint> m_base;
  uint16_t m_positionId, m_angleId, m_sizeId;
  float m_cos = 1, m_sin = 0;
};

