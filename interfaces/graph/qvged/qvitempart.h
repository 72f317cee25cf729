// The handles of a graph item, one at a time: a part (or an element, a
// handle of a special look) is made on the stack for handle i of an item,
// asked to hit-test, give its bounds or draw, and destroyed again. The
// handle's place is the item's (CQvEditItem::GetHandlePoint); the part
// only knows how a handle looks and how near a point must come to it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QTransform>
#include <cstdint>

#include "gsoutline.h"

class CQvEditItem;
class QPainter;

// What the editor asks a hit test with: a device point and how near (in
// device units) counts as on a handle.
struct CQvHitRequest {
  QPointF device;
  double tolerance = 0;
};

// A handle is drawn this many pixels wide whatever the zoom.
constexpr double QV_HANDLE_PIXELS = 6.0;

class CQvItemPart {
 public:
  // Holds a reference to the item until Release or destruction.
  CQvItemPart(int index, CQvEditItem* item);
  virtual ~CQvItemPart();
  CQvItemPart(const CQvItemPart&) = delete;
  CQvItemPart& operator=(const CQvItemPart&) = delete;
  void Release();

  int GetIndex() const { return m_index; }
  // The handle's number plus one when the point is on it, else 0 (so that
  // handle 0 answers non-zero too).
  int32_t HitTest(const CQvHitRequest& request) const;
  // The device rectangle the handle covers on the screen; 0 when the item
  // has no such handle.
  int16_t GetBounds(QvRect16& bounds) const;
  // Draws the handle, in window pixels (toWindow maps device units).
  void Draw(QPainter& painter, const QTransform& toWindow) const;

 protected:
  // The mark in a square of window pixels.
  virtual void DrawMark(QPainter& painter, const QRectF& box) const;
  bool Where(QPoint& device) const;

 private:
  int m_index;
  CQvEditItem* m_item;  // counted while held
  bool m_fresh;
};

// A handle that does something else than move or size: kind 1 turns the
// object (the rotating handle, a round mark), kind 2 tilts it (a diamond).
class CQvItemElement : public CQvItemPart {
 public:
  enum : int16_t { QV_ELEMENT_TURN = 1, QV_ELEMENT_TILT = 2 };
  CQvItemElement(int16_t kind, int index, CQvEditItem* item)
      : CQvItemPart(index, item), m_kind(kind) {}
  int16_t GetKind() const { return m_kind; }

 protected:
  void DrawMark(QPainter& painter, const QRectF& box) const override;

 private:
  int16_t m_kind;
};
