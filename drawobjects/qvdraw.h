// The drawing objects of a graph sheet: symbols, lines and the other kinds
// a user places on a sheet or in a graph. Every kind keeps its attributes in
// plain fields described by a field table; the table gives the id map (a
// read and a write for each attribute), the tagged attribute stream of the
// graph sheet file and the copy, so a kind states only its fields, its
// geometry and its drawing.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <string>
#include <vector>

#include "gsattr.h"
#include "gscoord.h"
#include "gsobject.h"
#include "qvcmd.h"
#include "qvedit.h"
#include "qvgc.h"

// Attribute numbers of the drawing kinds (shared ones are the graph
// platform's, qvgrattr.h).
enum : uint16_t {
  ATTR_ANCHOR = 1346,        // coordinate: a symbol's centre
  ATTR_ARROW_START = 1395,   // coordinate: first end of a line or arrow
  ATTR_ARROW_END = 1124,     // coordinate: second end
  ATTR_SYMBOL_STYLE = 1402,  // the drawing state's symbol number
  ATTR_CENTRE = 1067,        // coordinate: an ellipse's centre
  ATTR_X_RADIUS = 1192,      // float: half the width
  ATTR_Y_RADIUS = 1467,      // float: half the height
  ATTR_CORNER = 1302,        // coordinate: a box's reference corner
  ATTR_SIZE = 1381,          // coordinate: a box's width and height
  ATTR_BOX_STYLE = 1370,     // 0 plain, else rounded corners
};

// Fill and border of the kinds that enclose an area, in their map order.
struct QvFillBorder {
  int16_t fillColor = 7, fillPattern = 0, patternColor = 0;
  int16_t borderStyle = 1, borderColor = 0, borderWidth = 10;
};

// One field of a kind: an attribute number, how it is kept and where.
struct QvDrawField {
  enum Kind : uint8_t { Short, Float, Coord, Text };
  uint16_t id;
  Kind kind;
  void* (*at)(void* fields);
};
#define QVDRAW_FIELD(data, id, kind, member) \
  {id, QvDrawField::kind, [](void* d) -> void* { return &static_cast<data*>(d)->member; }}

class CQvDrawObject : public CQvGraphDocObject, public CQvShapeSource, public CQvPlacement {
  DECLARE_DYNAMIC(CQvDrawObject)
 public:
  CQvDrawObject() = default;
  CQvDrawObject(const CQvDrawObject& other) : CQvGraphDocObject(other) {}

  // ---- the kind's table (map and stream order) and its fields
  virtual const QvDrawField* Fields(size_t& count) const = 0;
  virtual void* FieldData() = 0;
  const void* FieldData() const { return const_cast<CQvDrawObject*>(this)->FieldData(); }
  // The stream order when it differs from the table's (null: the table's).
  virtual const uint16_t* StreamOrder(size_t& count) const { return nullptr; }
  const QvDrawField* FindField(uint16_t id) const;

  // The accessor every map entry of a kind reaches (a derived kind may
  // override it for an attribute): 1 when the id is the kind's.
  virtual int16_t AccessAttribute(uint16_t id, CQvAttrValue* value, bool read);
  // Direct reads of the kind's fields, 0 for an id it does not keep.
  int16_t GetShort(uint16_t id, int16_t dflt = 0) const;
  float GetFloat(uint16_t id) const;
  CQvCoord2D GetCoord(uint16_t id) const;

  // ---- the framework's operations, common to the kinds
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  // Storing with id 0: the framework's part, then each own attribute as its
  // 16-bit id and the value (16-bit values as 4 bytes sign-extended, floats
  // as 4 bytes, coordinates x then y, texts as archive strings); storing
  // with another id writes nothing. Loading reads an own record in the
  // same form; others are the framework's.
  void SerializeAttribute(CArchive& ar, uint16_t id) override;
  // The version word of the kind's registration, then the base.
  void Serialize(CArchive& ar) override;
  CQvObject* CreateCopy() override;
  int16_t GetInGraphUnits(int16_t& flag) const override;
  int16_t GetXAxisIndex(int16_t& index) const override;
  int16_t GetYAxisIndex(int16_t& index) const override;
  int16_t QueryDrawingFlag(int16_t) const override { return 1; }
  std::string GetParentKind() const override { return "GRGS"; }
  std::string GetTypeName() const override { return GetRegisteredName(); }
  std::string GetRegisteredName() const override;

  // ---- kind answers
  virtual CQvDrawObject* NewOfKind() const = 0;
  // High word 0x0100, low word the kind's number.
  virtual uint32_t GetKindCode() const = 0;
  // The shape the editor asks for; null when the editor makes none.
  CQvEditShape* CreateShape(CQvEditorContext* context) override;
  virtual CQvEditShape* NewShape(CQvEditorContext* context) = 0;
  // +1 when the object's y grows upwards as seen (axis units), -1 when
  // downwards (page units): angles turn counter-clockwise as seen in both.
  float YSense() const;

 protected:
  // Sets an attribute: as an undoable change of target in the context, or
  // straight into the field without one.
  int16_t Apply(uint16_t id, CQvAttrValue& value, CQvEditContext* context, CQvAttrObject* target);
  int16_t ApplyCoord(uint16_t id, const CQvCoord2D& c, CQvEditContext* context,
                     CQvAttrObject* target);
  int16_t ApplyFloat(uint16_t id, float f, CQvEditContext* context, CQvAttrObject* target);
  // Kinds drawn between two ends (line, arrow) keep them in the start and end
  // attributes: moving puts the start at the corner and keeps the extent; an
  // empty drag rectangle becomes the ends' own box.
  int16_t MoveEnds(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target);
  int16_t NormaliseEnds(const CQvCoord2D& start, const CQvCoord2D& end, CQvCoord2D& a,
                        CQvCoord2D& b, CQvCoord2D& origin);
};

// The map entries of a kind's table: a read and a write per attribute, each
// reaching the object's own AccessAttribute.
const QV_IDMAP_ENTRY* QvDrawMapEntries(const QvDrawField* fields, size_t count);

// ---------------------------------------------------------------- the kinds

#define QVDRAW_DECLARE_KIND(cls)                                                \
  DECLARE_SERIAL(cls)                                                           \
 public:                                                                        \
  static CQvTypeRecord typeInfo;                                                \
  static const QV_IDMAP attributeMap;                                           \
  static const QvDrawField kFields[];                                           \
  static const size_t kFieldCount;                                              \
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }    \
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }           \
  const QvDrawField* Fields(size_t& count) const override {                     \
    count = kFieldCount;                                                        \
    return kFields;                                                             \
  }                                                                             \
  void* FieldData() override { return &m_d; }                                   \
  CQvDrawObject* NewOfKind() const override { return new cls; }

class CQvSymbol : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvSymbol)
 public:
  struct Data {
    int16_t style = 0;
    int16_t color = 0;
    float size = 0.1f;
    int16_t lineWidth = 1;
    CQvCoord2D anchor;
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x01000007; }
  uint16_t GetCreationCommandId() const override;
  int16_t GetObjectSize(float& width, float& height) const override;
  int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                       CQvAttrObject* target) override;
  int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context, CQvAttrObject* target) override;
  int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) override;
  int16_t ScaleBy(double factor, int16_t direction) override;
  CQvEditShape* NewShape(CQvEditorContext* context) override;
  // Tells the parent graph which axes the symbol uses.
  void NotifyParentAxesUse();

 private:
  Data m_d;
};

class CQvLine : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvLine)
 public:
  struct Data {
    int16_t style = 1;
    int16_t color = 5;
    int16_t width = 25;
    CQvCoord2D start, end;
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x01000014; }
  uint16_t GetCreationCommandId() const override { return 41251; }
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

class CQvEllipse : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvEllipse)
 public:
  struct Data {
    QvFillBorder look;
    CQvCoord2D centre;
    float xRadius = 0.5f, yRadius = 0.5f;
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1, hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x01000013; }
  uint16_t GetCreationCommandId() const override { return m_d.look.fillColor == -1 ? 41265 : 41259; }
  std::string GetParentKind() const override { return CQvGraphDocObject::GetParentKind(); }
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

class CQvBox : public CQvDrawObject {
  QVDRAW_DECLARE_KIND(CQvBox)
 public:
  struct Data {
    QvFillBorder look;
    CQvCoord2D corner;
    CQvCoord2D size{1.0f, 0.5f};
    int16_t inGraphUnits = 0, xAxis = 1, yAxis = 1;
    int16_t style = 0;
    float xRadius = 0.1f, yRadius = 0.1f;
    int16_t hidden = 0;
  };
  Data& D() { return m_d; }
  uint32_t GetKindCode() const override { return 0x0100000E; }
  uint16_t GetCreationCommandId() const override;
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

// ---------------------------------------------------------------- shapes

// The shapes whose outline is the rectangle round the figure: hit inside
// it, bounds widened by the border.
class CQvAreaShape : public CQvEditShape {
 public:
  using CQvEditShape::CQvEditShape;
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;

 protected:
  // The figure's two corners in the object's units; false without them.
  virtual bool Corners(CQvCoord2D& a, CQvCoord2D& b) const = 0;
  virtual int16_t BorderWidth() const = 0;
  // The figure's device rectangle through a fresh outline; empty without one.
  QRect DeviceRect();
  // Sets the draw context from a fill and border as the kinds draw them.
  static void SetLook(CQvDrawContext* dc, const QvFillBorder& look);
};

class CQvEllipseShape : public CQvAreaShape {
 public:
  CQvEllipseShape(CQvEditorContext* context, CQvEllipse* e) : CQvAreaShape(context, e) {}
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;

 protected:
  bool Corners(CQvCoord2D& a, CQvCoord2D& b) const override;
  int16_t BorderWidth() const override;
};

class CQvBoxShape : public CQvAreaShape {
 public:
  CQvBoxShape(CQvEditorContext* context, CQvBox* b) : CQvAreaShape(context, b) {}
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;

 protected:
  bool Corners(CQvCoord2D& a, CQvCoord2D& b) const override;
  int16_t BorderWidth() const override;
};

class CQvSymbolShape : public CQvEditShape {
 public:
  CQvSymbolShape(CQvEditorContext* context, CQvSymbol* symbol) : CQvEditShape(context, symbol) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;

 private:
  int16_t m_valid = 0;
  QRect m_rect;
};

class CQvLineShape : public CQvEditShape {
 public:
  CQvLineShape(CQvEditorContext* context, CQvLine* line) : CQvEditShape(context, line) {}
  void Recompute() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Draw(CQvDrawContext* dc) override;

 private:
  // The segment in device units; null without object or coordinate system.
  CQvRef<CQvOutline> MakeSegment() const;
};

// ---------------------------------------------------------------- items

// An item whose handles are points computed from the object's attributes:
// a drag of the body moves the object, a drag of a handle reshapes it; each
// drag one undoable change.
class CQvPointItem : public CQvEditItem {
 public:
  CQvPointItem(CQvEditShape* shape, int16_t flag) : CQvEditItem(shape, flag) {}
  // Reads the attributes; false (nothing changed) when one cannot be read.
  virtual bool Update() = 0;
  const std::vector<QPoint>& DevicePoints() const { return m_points; }
  // Each point is a handle.
  int GetHandleCount() const override { return static_cast<int>(m_points.size()); }
  const QPoint* GetHandlePoint(int i) const override;
  void DrawFeedback(QPainter& painter, const QTransform& toWindow) const override;
  int16_t EndDrag(QPointF device) override;
  // The changes of a move and of a handle drag by a device offset; 1 when
  // applied.
  virtual int16_t MoveBy(QPoint offset) = 0;
  virtual int16_t DragHandle(int handle, QPoint offset) = 0;

 protected:
  // The outline drawn while dragging (device units), closed or not.
  virtual std::vector<QPoint> OutlinePoints() const { return m_points; }
  // Whether a point inside the handles is the body.
  virtual bool InBody(QPointF device, double tolerance) const;
  bool HitBody(QPointF device, double tolerance) const override { return InBody(device, tolerance); }
  std::vector<QPoint> m_points;
};

class CQvSymbolItem : public CQvPointItem {
 public:
  CQvSymbolItem(CQvEditShape* shape, int16_t flag);
  bool Update() override;
  void Recompute();
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;
  int16_t DeviceSize() const { return m_deviceSize; }
  QPoint DeviceCentre() const { return m_centre; }

 protected:
  std::vector<QPoint> OutlinePoints() const override;

 private:
  int16_t m_deviceSize = 0;
  QPoint m_centre;
  CQvCoord2D m_anchor;
  float m_size = 0;
};

class CQvEllipseItem : public CQvPointItem {
 public:
  CQvEllipseItem(CQvEditShape* shape, int16_t flag);
  bool Update() override;
  int16_t MoveBy(QPoint offset) override;
  int16_t DragHandle(int handle, QPoint offset) override;
  const std::vector<CQvCoord2D>& Points() const { return m_coords; }

 protected:
  // The points from the fields, reading nothing.
  virtual void Recompute();
  std::vector<QPoint> OutlinePoints() const override;
  // The corners make the bounds; the edge middles (and an arc's ends) lie
  // within them.
  bool CountsInBounds(int i) const override { return i < 4; }

  CQvCoord2D m_centre;
  float m_a = 0, m_b = 0;
  std::vector<CQvCoord2D> m_coords;
};

// ---------------------------------------------------------------- module

// The creation callbacks of the drawing tools.
CQvObject* CreateSymbolForCommand(uint16_t id);
CQvObject* CreateBoxForCommand(uint16_t id);
CQvObject* CreateDrawingForCommand(uint16_t id);
// The tool ids in the order they are bound, and the callback of each.
struct QvDrawTool {
  uint16_t id;
  CQvObject* (*create)(uint16_t id);
};
const std::vector<QvDrawTool>& QvDrawTools();
// The picture of a drawing tool for the palette: the symbol of a symbol
// tool as the drawing state draws it, the kind's figure for the others;
// false for an id that is no tool of this module.
bool QvDrawToolPicture(class QPainter& painter, const QRectF& rect, int id);
// A picture overlay showing an image file, at the picture's size on the
// screen (fitted into `largest` inches) and centred on a page of `page`
// inches; null when the file holds no image this program reads.
CQvGraphDocObject* QvMakePictureOverlay(const class QString& path, QSizeF largest, QSizeF page);

// The converters of the item pages' binding tables: (attribute, unused,
// field text) -> nonzero when the rewritten text is applied.
extern "C" int16_t QvConvTransparentLabel(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvConvNoneLabel(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvConvEmptyLabel(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvConvScaledSize(uint16_t attribute, uint16_t unused, std::string& text);
// The picture's stored width as its page shows it: the width times the
// overlay's factor, the inverse of the scaling the page applies.
std::string QvShowOverlayWidth(CQvAttrObject* object, const std::string& sizeText);
extern "C" int16_t QvConvYesNo(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvConvZeroAsTenth(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvConvSolidNone(uint16_t attribute, uint16_t unused, std::string& text);
// The binding record and field list of an item page type by its name; null
// for a name that is none of the twelve.
struct QvBindingRecord;
const QvBindingRecord* QvFindItemSpecsPage(const char* name, const QV_ATTR_ID_LIST** fields);

// Geometry of the turned text kinds.
extern "C" int16_t VectorAngleDegrees(float x, float y);
extern "C" void RotateDevicePoint(float c, float s, int16_t x, int16_t y, int16_t* rx, int16_t* ry);
