// The eight handles of a rectangle item and what dragging them does: the
// corners move two edges, the middles of the sides one; dragging inside
// moves the whole rectangle. Device units throughout.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>

// Handle numbers, clockwise from the top left; QV_HANDLE_BODY is the inside,
// numbered past every item's handles (items may have more than eight: an
// arc's angle handles are 8 and 9).
enum QvHandle : int {
  QV_HANDLE_NONE = -1,
  QV_HANDLE_TOP_LEFT = 0,
  QV_HANDLE_TOP = 1,
  QV_HANDLE_TOP_RIGHT = 2,
  QV_HANDLE_RIGHT = 3,
  QV_HANDLE_BOTTOM_RIGHT = 4,
  QV_HANDLE_BOTTOM = 5,
  QV_HANDLE_BOTTOM_LEFT = 6,
  QV_HANDLE_LEFT = 7,
  QV_HANDLE_BODY = 1000,
};

// The centre of handle h of a rectangle.
QPointF QvHandlePoint(const QRectF& rect, int handle);
// The square a handle is drawn in, `size` device units wide.
QRectF QvHandleBox(const QRectF& rect, int handle, double size);
// The handle under a point (within `tolerance` of its centre), else
// QV_HANDLE_BODY inside the rectangle (widened by the tolerance), else
// QV_HANDLE_NONE. Handles win over the body.
int QvHandleHit(const QRectF& rect, QPointF point, double tolerance);
// The rectangle after handle h was dragged by `delta`: edges that pass each
// other swap, and no side gets shorter than `minimum`.
QRectF QvDragHandle(const QRectF& rect, int handle, QPointF delta, double minimum);
