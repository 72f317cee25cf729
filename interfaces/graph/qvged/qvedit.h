// The graph editor's shapes and items. A document object of a graph sheet
// that can be seen makes a shape for each editor that shows it (the object
// implements CQvShapeSource); the shape knows where the object lies in
// device units (1/455 inch of the page), hit-tests and draws it. A selected
// shape makes an item: the handles the user drags to move or resize the
// object, whose change goes back to the object's attributes as one
// undoable step.
#pragma once

#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <vector>

#include "gscoordsys.h"
#include "gsdoc.h"
#include "gsobject.h"
#include "gsoutline.h"
#include "qvdrawctx.h"
#include "qvhandles.h"
#include "qvitempart.h"
#include "qvverb.h"

class CQvEditItem;
class CQvEditShape;
class CQvTransferData;
class QPainter;

// A place that data dragged over the view may be dropped on, outlined while
// the mouse is over it: its outline in device units and what it stands for
// (the index of a 3D graph's plane; 0 the object itself).
class CQvDropTarget : public CQvObject {
 public:
  CQvDropTarget(QPolygonF outline, int16_t index) : m_outline(std::move(outline)), m_index(index) {}
  const QPolygonF& GetOutline() const { return m_outline; }
  int16_t GetIndex() const { return m_index; }
  bool Contains(QPointF device) const { return m_outline.containsPoint(device, Qt::OddEvenFill); }

 private:
  QPolygonF m_outline;
  int16_t m_index;
};

// What an editor gives its shapes.
class CQvEditorContext {
 public:
  virtual ~CQvEditorContext() = default;
  // Nonzero when no shapes are to be made (the object draws without one).
  virtual int16_t QueryNoShapes() const { return 0; }
  // One pixel of the screen in device units: the hit tolerance grows with it.
  virtual double DevicePixel() const { return 1.0; }
  virtual CQvGraphDocument* GetGraphDocument() const = 0;
  // The shape's picture changed: shown again.
  virtual void InvalidateShape(CQvEditShape* shape) {}
  // The item that is being edited, or null.
  virtual CQvEditItem* GetCurrentItem() const { return nullptr; }
  // Where the items of objects open (qvverb.h); null when they cannot.
  virtual CQvItemSite* GetItemSite() { return nullptr; }
  // The editor in which text objects lay out and edit their text, or null.
  virtual class CQvTextEditor* GetTextEditor() const { return nullptr; }
};

// Objects that editors can show.
class CQvShapeSource {
 public:
  virtual ~CQvShapeSource() = default;
  // A new shape for the editor, count 0; null when the object shows none.
  virtual CQvEditShape* CreateShape(CQvEditorContext* context) = 0;
};

// Objects that a drawing tool places: the editor makes one through the
// tool's binding, sizes it to the dragged rectangle and moves it there.
// With an edit context the change is applied to target as an undoable
// change; without one the object takes it directly. 1 when done.
class CQvPlacement {
 public:
  virtual ~CQvPlacement() = default;
  // Moves the object so that its reference corner lands on corner.
  virtual int16_t MoveTo(const CQvCoord2D& corner, CQvEditContext* context,
                         CQvAttrObject* target) = 0;
  // The corner of a dragged rectangle from a to b that MoveTo takes; for a
  // click (a equals b) the kind may rewrite a and b as its own box. 0 when
  // there is none.
  virtual int16_t NormaliseDragRect(CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) = 0;
  // Changes the extent to a width and height (signed: the kinds that keep
  // no direction make them non-negative in place).
  virtual int16_t ResizeObject(float& first, float& second, CQvEditContext* context,
                               CQvAttrObject* target) = 0;
};

class CQvEditShape : public CQvObject {
 public:
  CQvEditShape(CQvEditorContext* context, CQvGraphDocObject* object);
  ~CQvEditShape() override;
  CQvEditShape(const CQvEditShape&) = delete;
  CQvEditShape& operator=(const CQvEditShape&) = delete;

  CQvEditorContext* GetView() const { return m_context; }
  CQvGraphDocObject* GetObject() const { return m_object.get(); }
  CQvGraphDocObject* GetDocObject() const { return m_object.get(); }
  // Drops the object (the object is going away).
  void ReleaseObject() { m_object = nullptr; }

  // ---- coordinates: the object's to device units and back
  bool CoordToDevice(const CQvCoord& c, CQvCoordPoint& out) const;
  bool MapToView(const CQvCoord& c, CQvCoordPoint& out) const { return CoordToDevice(c, out); }
  QPointF CoordToDeviceF(const CQvCoord& c) const;
  bool DeviceToCoord(QPointF device, CQvCoord2D& out) const;
  // Keeps an outline made in the object's coordinates, brought into device
  // units.
  void TakeOutline(CQvOutline* outline);
  void OnOutlineChanged(CQvOutline* outline) { TakeOutline(outline); }
  CQvOutline* GetOutline() const { return m_outline.get(); }

  // ---- what shapes answer
  // The shape under a device point (itself), or null.
  virtual CQvEditShape* HitTest(QPointF device);
  // The device rectangle the shape covers; 0 when it has none.
  virtual int16_t GetBounds(QRect& bounds) const;
  // Whether the objects under the shape show through it (a frame without
  // a fill): a click that hits only the shape as a whole may then go to a
  // part of one below (the line of a plot seen through it).
  virtual bool ShowsWhatIsBelow() const { return false; }
  // Device points a selection of the shape is marked at when it has no
  // handles (a plot's points); none: its bounds are outlined.
  virtual std::vector<QPointF> GetSelectionMarks() const { return {}; }
  // The handles that edit the object; null when it cannot be edited.
  virtual CQvEditItem* CreateItem() { return nullptr; }
  // The object opened: the object's own activation.
  virtual int16_t Activate(int16_t argument);
  // What a double click asks of the shape (code 0; 2: the object is new;
  // QV_EDIT_PROPERTIES: the user asked for the selected object's settings):
  // text objects edit their text in place; others are activated.
  virtual int16_t EditAction(int16_t code);
  static constexpr int16_t QV_EDIT_PROPERTIES = 3;
  // The parts of the object that can be selected alone (a graph's axes and
  // plots) and their shapes; none by default.
  virtual std::vector<CQvGraphDocObject*> GetParts() const { return {}; }
  virtual CQvEditShape* GetPartShape(CQvGraphDocObject* part) { return nullptr; }
  virtual void Draw(CQvDrawContext* dc) {}
  // The object changed: the shape works out its place again.
  virtual void Recompute() {}
  // While data is dragged over the shape: the places on it the data may be
  // dropped on, added to the list; non-zero when one was added.
  virtual int16_t DropFeedback(CQvTransferData* data, std::vector<CQvRef<CQvDropTarget>>& targets) {
    return 0;
  }
  // The data dropped on one of those places; 0 leaves the drop to the view.
  virtual int16_t DropOnTarget(CQvTransferData* data, CQvDropTarget* target) { return 0; }

 protected:
  CQvEditorContext* m_context;
  CQvRef<CQvGraphDocObject> m_object;
  CQvRef<CQvOutline> m_outline;  // device units
};

// An item: the handles of a selected shape and the edit they make.
class CQvEditItem : public CQvObject {
 public:
  CQvEditItem(CQvEditShape* shape, int16_t flag);
  ~CQvEditItem() override;
  CQvEditItem(const CQvEditItem&) = delete;
  CQvEditItem& operator=(const CQvEditItem&) = delete;

  CQvEditShape* GetShape() const { return m_shape.get(); }
  CQvEditorContext* GetView() const { return m_shape ? m_shape->GetView() : nullptr; }

  // ---- the handles, each asked through its part (qvitempart.h)
  virtual int GetHandleCount() const { return 0; }
  // The device point of handle i; null when the item has no such handle.
  virtual const QPoint* GetHandlePoint(int i) const { return nullptr; }
  // The answer of the first handle part, from the last handle down, that
  // the point is on (the handle's number plus one); 0 when none.
  virtual int32_t HitTest(const CQvHitRequest& request) const;
  // The device rectangle the handles cover on the screen: those that count
  // (CountsInBounds) united; 0 when the first that counts has none.
  virtual int16_t GetBounds(QvRect16& bounds) const;
  // The handle under a device point: a handle number, QV_HANDLE_BODY
  // inside, QV_HANDLE_NONE elsewhere.
  virtual int HitHandle(QPointF device, double tolerance) const;
  // Marks the handles, drawn in window pixels (toWindow maps device units).
  virtual void DrawHandles(QPainter& painter, const QTransform& toWindow) const;
  // A drag of handle h from a device point: feedback while it moves, the
  // change when it ends (1 when the object changed), or nothing.
  virtual void BeginDrag(int handle, QPointF device);
  virtual void DragTo(QPointF device) { m_last = device; }
  virtual void DrawFeedback(QPainter& painter, const QTransform& toWindow) const {}
  virtual int16_t EndDrag(QPointF device) { return 0; }
  virtual void CancelDrag() { m_handle = QV_HANDLE_NONE; }
  bool IsDragging() const { return m_handle != QV_HANDLE_NONE; }
  // The handle being dragged (QV_HANDLE_NONE when none).
  int GetDragHandle() const { return m_handle; }
  // Which of an item's two rectangles is edited first.
  virtual void SetEditMode(int16_t primary, int16_t secondary) {}

 protected:
  // Whether a point off the handles is on the item's body.
  virtual bool HitBody(QPointF device, double tolerance) const { return false; }
  // Whether handle i is among those whose bounds make the item's.
  virtual bool CountsInBounds(int i) const { return true; }
  CQvRef<CQvEditShape> m_shape;
  int16_t m_flag;
  int m_handle = QV_HANDLE_NONE;
  QPointF m_start, m_last;
};

// The eight handles of a rectangle given by a corner and a size attribute
// (coordinate values in the object's units); with a second pair, the other
// rectangle is edited with the handles when the edit mode says so.
class CQvRectItem : public CQvEditItem {
 public:
  CQvRectItem(CQvEditShape* shape, int16_t flag, uint16_t cornerId, uint16_t sizeId,
              uint16_t secondCornerId = 0, uint16_t secondSizeId = 0, int16_t firstIsOuter = 1);
  // The rectangle edited now, device units (the second one relative to the
  // first's corner when it is the inner one).
  QRectF DeviceRect() const;
  int GetHandleCount() const override;
  const QPoint* GetHandlePoint(int i) const override;
  void DrawFeedback(QPainter& painter, const QTransform& toWindow) const override;
  int16_t EndDrag(QPointF device) override;
  void SetEditMode(int16_t primary, int16_t secondary) override { m_second = secondary != 0; }

 protected:
  // The first rectangle is about to change from (corner, size) to the new
  // ones: values that go with it (in the same undo step) are added here.
  virtual void AddValuesFor(const CQvCoord2D& oldCorner, const CQvCoord2D& oldSize,
                            const CQvCoord2D& newCorner, const CQvCoord2D& newSize,
                            std::vector<CQvRef<CQvAttrValue>>& extra) {}
  bool HitBody(QPointF device, double tolerance) const override;

 private:
  bool ReadPair(uint16_t corner, uint16_t size, CQvCoord2D& c, CQvCoord2D& s) const;
  QRectF RectOf(uint16_t corner, uint16_t size, const CQvCoord2D& base) const;
  uint16_t m_corner, m_size, m_corner2, m_size2;
  int16_t m_firstIsOuter;
  bool m_second = false;
  mutable QPoint m_handlePoint;
};

// Two end handles of a segment given by a start and an end attribute.
class CQvLineItem : public CQvEditItem {
 public:
  CQvLineItem(CQvEditShape* shape, int16_t flag, uint16_t startId = 1395, uint16_t endId = 1124);
  int GetHandleCount() const override { return 2; }
  const QPoint* GetHandlePoint(int i) const override;
  void DrawFeedback(QPainter& painter, const QTransform& toWindow) const override;
  int16_t EndDrag(QPointF device) override;

 protected:
  bool HitBody(QPointF device, double tolerance) const override;

 private:
  bool Ends(QPointF& a, QPointF& b) const;
  uint16_t m_startId, m_endId;
  mutable QPoint m_handlePoint;
};

// Applies values to an object as one undoable step through its document's
// change object (directly when the object has no document); 1 when every
// value was taken.
int16_t QvApplyValues(CQvAttrObject* object, CQvAttrValue* const* values, int count);

// Lengths in the object's units (float) to device units and back.
int16_t QvLogicalToDeviceSize(CQvEditorContext* view, float length);
float QvDeviceToLogicalSize(CQvEditorContext* view, int16_t length);
// Document lengths (page units) to drawing units of 1/455 inch and back.
int16_t QvDocLengthToDrawing(CQvGraphDocument* doc, float length);
float QvDrawingLengthToDoc(CQvGraphDocument* doc, int16_t length);
