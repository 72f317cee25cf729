/*
 * Places, hit-tests and drags the handles of a rectangle, holding no state between calls.
 * QvHandlePoint is the base: QvHandleBox and QvHandleHit both take a handle's centre from it, so
 * the drawn square and the sensitive area share one centre. QvDragHandle works on the edges
 * instead and returns a new rectangle. Rectangles are normalized on the way in, so handle names
 * refer to the edges as seen even when the width or height is negative.
 */
#include "qvhandles.h"

#include <cmath>

QPointF QvHandlePoint(const QRectF& r0, int handle) {
  const QRectF r = r0.normalized();
  const double cx = r.center().x(), cy = r.center().y();
  switch (handle) {
    case QV_HANDLE_TOP_LEFT: return r.topLeft();
    case QV_HANDLE_TOP: return {cx, r.top()};
    case QV_HANDLE_TOP_RIGHT: return r.topRight();
    case QV_HANDLE_RIGHT: return {r.right(), cy};
    case QV_HANDLE_BOTTOM_RIGHT: return r.bottomRight();
    case QV_HANDLE_BOTTOM: return {cx, r.bottom()};
    case QV_HANDLE_BOTTOM_LEFT: return r.bottomLeft();
    case QV_HANDLE_LEFT: return {r.left(), cy};
    default: return r.center();
  }
}

QRectF QvHandleBox(const QRectF& rect, int handle, double size) {
  const QPointF c = QvHandlePoint(rect, handle);
  return QRectF(c.x() - size / 2, c.y() - size / 2, size, size);
}

int QvHandleHit(const QRectF& rect, QPointF p, double tolerance) {
  // Relies on the handle numbers running without gaps from 0 to 7. Where tolerance squares overlap
  // the lowest number wins: in a 4 by 4 rectangle with tolerance 3, the centre answers top left.
  for (int h = QV_HANDLE_TOP_LEFT; h <= QV_HANDLE_LEFT; ++h) {
    const QPointF c = QvHandlePoint(rect, h);
    if (std::fabs(p.x() - c.x()) <= tolerance && std::fabs(p.y() - c.y()) <= tolerance) return h;
  }
  if (rect.normalized().adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p))
    return QV_HANDLE_BODY;
  return QV_HANDLE_NONE;
}

QRectF QvDragHandle(const QRectF& r0, int handle, QPointF d, double minimum) {
  QRectF r = r0.normalized();
  double left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
  switch (handle) {
    case QV_HANDLE_BODY:
      return r.translated(d);
    case QV_HANDLE_TOP_LEFT: left += d.x(); top += d.y(); break;
    case QV_HANDLE_TOP: top += d.y(); break;
    case QV_HANDLE_TOP_RIGHT: right += d.x(); top += d.y(); break;
    case QV_HANDLE_RIGHT: right += d.x(); break;
    case QV_HANDLE_BOTTOM_RIGHT: right += d.x(); bottom += d.y(); break;
    case QV_HANDLE_BOTTOM: bottom += d.y(); break;
    case QV_HANDLE_BOTTOM_LEFT: left += d.x(); bottom += d.y(); break;
    case QV_HANDLE_LEFT: left += d.x(); break;
    default: return r;
  }
  // Edges that crossed are swapped here: with edges 0 and 10, the left one dragged by 15 gives 15
  // and 10, which become 10 and 15.
  QRectF out = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
  // Keep the side that was not dragged where it was.
  if (out.width() < minimum) {
    const bool movedLeft = handle == QV_HANDLE_TOP_LEFT || handle == QV_HANDLE_LEFT ||
                           handle == QV_HANDLE_BOTTOM_LEFT;
    // The test uses the edges before normalizing, to tell which side of the result was dragged.
    // With edges 0 and 10, minimum 5 and the left edge dragged by 12, the result spans 10 to 12;
    // the dragged edge is now the right one, so it goes to 15 and 10 stays.
    if (movedLeft == (left <= right)) out.setLeft(out.right() - minimum);
    else out.setRight(out.left() + minimum);
  }
  if (out.height() < minimum) {
    const bool movedTop = handle == QV_HANDLE_TOP_LEFT || handle == QV_HANDLE_TOP ||
                          handle == QV_HANDLE_TOP_RIGHT;
    if (movedTop == (top <= bottom)) out.setTop(out.bottom() - minimum);
    else out.setBottom(out.top() + minimum);
  }
  return out;
}
