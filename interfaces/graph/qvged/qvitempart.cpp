/*
 * Presents one handle of an item as a short-lived object that can be hit, measured and drawn. The
 * place is asked of the item through Where on each call, so a part keeps no position of its own,
 * and a missing handle makes the callers answer 0 or draw nothing. Draw prepares the painter and
 * leaves the shape to the virtual DrawMark, which CQvItemElement replaces for turning and tilting
 * handles.
 */
#include "qvitempart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "qvedit.h"

// m_fresh must be read before AddRef, while a count of 0 still shows that nobody holds the item;
// Release chooses its way of letting go by it.
CQvItemPart::CQvItemPart(int index, CQvEditItem* item)
    : m_index(index), m_item(item), m_fresh(item && item->GetRefCount() == 0) {
  if (m_item) m_item->AddRef();
}

CQvItemPart::~CQvItemPart() { Release(); }

void CQvItemPart::Release() {
  // An item nobody holds yet (one being made) is not destroyed by its part.
  if (m_item && m_fresh) m_item->DecRef();
  else if (m_item) m_item->Release();
  // Cleared so that the destructor's call after an explicit Release does not drop the count twice;
  // Where then answers false.
  m_item = nullptr;
}

bool CQvItemPart::Where(QPoint& device) const {
  const QPoint* p = m_item ? m_item->GetHandlePoint(m_index) : nullptr;
  if (!p) return false;
  device = *p;
  return true;
}

int32_t CQvItemPart::HitTest(const CQvHitRequest& request) const {
  QPoint p;
  if (!Where(p)) return 0;
  const bool on = std::fabs(request.device.x() - p.x()) <= request.tolerance &&
                  std::fabs(request.device.y() - p.y()) <= request.tolerance;
  return on ? m_index + 1 : 0;
}

int16_t CQvItemPart::GetBounds(QvRect16& bounds) const {
  QPoint p;
  if (!Where(p)) return 0;
  // The mark's half width in device units, at least one unit.
  const CQvEditorContext* view = m_item->GetView();
  const double pixel = view ? view->DevicePixel() : 1.0;
  // The size is turned from pixels into device units and rounded up: at 2.5 units a pixel, 3 * 2.5
  // = 7.5 gives 8.
  const int half = std::max(1, static_cast<int>(std::ceil(QV_HANDLE_PIXELS / 2 * pixel)));
  // Clamped before narrowing, since a plain cast to 16 bits could wrap a far coordinate round to
  // the other sign.
  auto clamp16 = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  bounds = {clamp16(p.x() - half), clamp16(p.y() - half), clamp16(p.x() + half),
            clamp16(p.y() + half)};
  return 1;
}

void CQvItemPart::Draw(QPainter& painter, const QTransform& toWindow) const {
  QPoint p;
  if (!Where(p)) return;
  // Only the centre goes through the transform; the square is built in pixels around it and drawn
  // with the transform reset, so zoom does not change its size.
  const QPointF w = toWindow.map(QPointF(p));
  const QRectF box(w.x() - QV_HANDLE_PIXELS / 2, w.y() - QV_HANDLE_PIXELS / 2, QV_HANDLE_PIXELS,
                   QV_HANDLE_PIXELS);
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::black);
  DrawMark(painter, box);
  painter.restore();
}

void CQvItemPart::DrawMark(QPainter& painter, const QRectF& box) const { painter.drawRect(box); }

void CQvItemElement::DrawMark(QPainter& painter, const QRectF& box) const {
  if (m_kind == QV_ELEMENT_TURN) {
    // Round, hollow: it turns rather than drags.
    painter.setBrush(Qt::white);
    painter.drawEllipse(box.adjusted(-1, -1, 1, 1));
    return;
  }
  if (m_kind == QV_ELEMENT_TILT) {
    const QPointF c = box.center();
    // Half the box plus one pixel: a box 6 wide gives 4, a diamond 8 pixels from tip to tip.
    const double r = box.width() / 2 + 1;
    const QPointF diamond[] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r},
                               {c.x() - r, c.y()}};
    painter.drawPolygon(diamond, 4);
    return;
  }
  CQvItemPart::DrawMark(painter, box);
}
