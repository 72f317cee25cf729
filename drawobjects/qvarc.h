// The arc: the piece of an axis-parallel ellipse between two angles, its
// shape (the ellipse's rectangle) and its item (the ellipse's eight handles
// and one at each end of the arc).
#pragma once

#include "qvdraw.h"

enum : uint16_t {
  ATTR_START_ANGLE = 1392,  // float, degrees
  ATTR_END_ANGLE = 1121,    // float, degrees
};

// Degrees to radians as the arc and radius code turn them everywhere.
constexpr double kQvDegreeToRadian = 0.01745;

class CQvArc : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvArc)
 public:
  struct Data {
    int16_t style = 1, color = 0, width = 10;
    CQvCoord2D centre;
    float xRadius = 0.5f, yRadius = 0.5f;
    float startAngle = 0.0f, endAngle = 90.0f;
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x01000012; }
  uint16_t GetCreationCommandId() const override { return 41254; }
  std::string GetTypeName() const override { return "Arc"; }
  std::string GetParentKind() const override { return CQvGraphDocObject::GetParentKind(); }
  int16_t QueryDrawingFlag(int16_t) const override { return 0; }
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double factor, int16_t direction) override;
  CQvEditShape* NewShape(CQvEditorContext* context) override;
  // The arc's start and end in the object's units.
  CQvCoord2D PointAt(float degrees) const;

 private:
  Data m_d;
};

class CQvArcShape : public CQvEditShape {
 public:
  CQvArcShape(CQvEditorContext* context, CQvArc* arc) : CQvEditShape(context, arc) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;
};

class CQvArcItem : public CQvEllipseItem {
 public:
  CQvArcItem(CQvEditShape* shape, int16_t flag);
  bool Update() override;
  int16_t DragHandle(int handle, QPoint offset) override;

 protected:
  void Recompute() override;
  std::vector<QPoint> OutlinePoints() const override;
  float YSense() const;

 private:
  float m_start = 0, m_end = 0;
};
