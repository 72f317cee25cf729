// The radius (a radial segment seen from a centre) and the error bar (a
// point with a horizontal and a vertical bar), their shapes and items.
#pragma once

#include "qvdraw.h"

enum : uint16_t {
  ATTR_INNER_RADIUS = 1496,  // float: distance of the segment's start
  ATTR_OUTER_RADIUS = 1482,  // float: distance of its end
  ATTR_RADIUS_ANGLE = 1000,  // float: degrees, counter-clockwise as seen
  ATTR_BAR_STYLE = 1127,
  ATTR_BAR_COLOR = 1125,
  ATTR_BAR_WIDTH = 1128,
  ATTR_CAP_SIZE = 1130,      // float: length of a cap on the page
  ATTR_BAR_MINUS = 1269,     // coordinate: extents towards smaller x and y
  ATTR_BAR_PLUS = 1256,      // coordinate: extents towards larger x and y
};

class CQvRadius : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvRadius)
 public:
  struct Data {
    int16_t style = 1, color = 0, width = 10;
    CQvCoord2D centre;
    float inner = 0.0f, outer = 1.0f, angle = 45.0f;
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x01000009; }
  uint16_t GetCreationCommandId() const override { return 41255; }
  std::string GetTypeName() const override { return "Radius"; }
  std::string GetParentKind() const override { return CQvGraphDocObject::GetParentKind(); }
  int16_t QueryDrawingFlag(int16_t) const override { return 0; }
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double factor, int16_t direction) override;
  CQvEditShape* NewShape(CQvEditorContext* context) override;

 private:
  Data m_d;
};

class CQvErrBar : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvErrBar)
 public:
  struct Data {
    int16_t style = 1, color = 0, width = 10;
    float capSize = 0.1f;
    CQvCoord2D position;
    CQvCoord2D minus{0.5f, 0.5f}, plus{0.5f, 0.5f};
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x0100000F; }
  uint16_t GetCreationCommandId() const override { return 41261; }
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double factor, int16_t direction) override;
  CQvEditShape* NewShape(CQvEditorContext* context) override;

 private:
  Data m_d;
};

class CQvRadiusShape : public CQvEditShape {
 public:
  CQvRadiusShape(CQvEditorContext* context, CQvRadius* r) : CQvEditShape(context, r) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;
  // The device centre and the device distances of the two ends.
  bool DeviceGeometry(QPointF& centre, float& d1, float& d2) const;
};

class CQvErrBarShape : public CQvAreaShape {
 public:
  CQvErrBarShape(CQvEditorContext* context, CQvErrBar* e) : CQvAreaShape(context, e) {}
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;

 protected:
  bool Corners(CQvCoord2D& a, CQvCoord2D& b) const override;
  int16_t BorderWidth() const override;
};

class CQvRadiusItem : public CQvPointItem {
 public:
  CQvRadiusItem(CQvEditShape* shape, int16_t flag);
  bool Update() override;
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;

 protected:
  void Recompute();
  std::vector<QPoint> OutlinePoints() const override;
  bool InBody(QPointF device, double tolerance) const override;

 public:
  // The centre's and the outer end's handles: none when either has none.
  int16_t GetBounds(QvRect16& bounds) const override;

 private:
  // A device length along x in the object's units.
  float LengthToObject(float device) const;
  CQvCoord2D m_centre;
  float m_inner = 0, m_outer = 0, m_angle = 0;
};

class CQvErrBarItem : public CQvPointItem {
 public:
  CQvErrBarItem(CQvEditShape* shape, int16_t flag);
  bool Update() override;
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;

 protected:
  void Recompute();
  std::vector<QPoint> OutlinePoints() const override;
  // The four bar ends make the bounds; the centre lies between them.
  bool CountsInBounds(int i) const override { return i >= 1; }

 private:
  CQvCoord2D m_anchor, m_minus, m_plus;
  std::vector<CQvCoord2D> m_coords;
};
