// The arrow: a shaft from a start to an end point with heads, its shape
// and its item of four handles (both ends and the head's rear corners).
#pragma once

#include "qvdraw.h"

enum : uint16_t {
  ATTR_HEAD_STYLE = 1179,     // the drawing state's head style digit
  ATTR_HEAD_COLOR = 1176,     // fill of the heads; -1 none
  ATTR_HEAD_POSITION = 1178,  // 1 at the end, 3 at the start, 2 at both
  ATTR_HEAD_LENGTH = 1177,    // float, along the shaft
  ATTR_HEAD_WIDTH = 1180,     // float, across the shaft
};

class CQvArrow : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvArrow)
 public:
  struct Data {
    int16_t style = 1, color = 0, width = 10;
    int16_t headStyle = 1, headColor = 0, headPosition = 1;
    float headLength = 0.15f, headWidth = 0.1f;
    CQvCoord2D start, end;
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x01000008; }
  uint16_t GetCreationCommandId() const override { return 41252; }
  std::string GetTypeName() const override { return "Arrow"; }
  std::string GetParentKind() const override { return CQvGraphDocObject::GetParentKind(); }
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double factor, int16_t direction) override;
  CQvEditShape* NewShape(CQvEditorContext* context) override;
  // The two ends of the outline: each end with a head pushed out by half a
  // head length along the shaft.
  void OutlineEnds(CQvCoord2D& s, CQvCoord2D& e) const;
  // The head pattern the drawing state reads (style digit, position digit)
  // and the ratio of head length to half its width; style 0 and ratio 1
  // when the head has no length or width.
  std::string HeadPattern(float& ratio) const;

 private:
  Data m_d;
};

class CQvArrowShape : public CQvEditShape {
 public:
  CQvArrowShape(CQvEditorContext* context, CQvArrow* arrow) : CQvEditShape(context, arrow) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;
};

class CQvArrowItem : public CQvPointItem {
 public:
  CQvArrowItem(CQvEditShape* shape, int16_t flag);
  bool Update() override;
  void Recompute();
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;
  const std::vector<CQvCoord2D>& Points() const { return m_coords; }
  // The head's corners first, then the ends, so the ends' marks lie on top.
  void DrawHandles(QPainter& painter, const QTransform& toWindow) const override;

 protected:
  std::vector<QPoint> OutlinePoints() const override;
  bool InBody(QPointF device, double tolerance) const override;

 private:
  CQvCoord2D m_start, m_end;
  float m_headWidth = 0, m_headLength = 0;
  int16_t m_headPosition = 1;  // 3: the head's tip is the start
  std::vector<CQvCoord2D> m_coords;
};
