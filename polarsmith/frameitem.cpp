// The graph frame and chart area item of polar and Smith graphs, and the
// graphs' shapes that make it.
#include <QPainter>
#include <cmath>

#include "qvgrpimpl.h"

namespace {

// Lets a polar or Smith graph be picked, moved and resized through two nested rectangles: the
// frame, and the chart area whose origin is stored relative to the frame's. CreateShape hands out
// the shape, whose HitTest chooses between plot, rim and graph and whose CreateItem builds the
// item that is dragged. That item keeps one rectangle as primary, which carries the handles, and
// the other as secondary, and a press can exchange them. Recompute derives both from the graph's
// attributes, so it must run again whenever the ids or the attributes change. DrawFeedback
// previews a drag, and EndDrag writes the result back.
constexpr double kHandlePixels = 6.0;

// Succeeds only if the attribute can be read and holds exactly two numbers; on failure, which
// includes a null object or an id of 0, out keeps its old value.
bool ReadCoord(CQvGraphDocObject* object, uint16_t id, QPointF& out) {
  if (!object || !id) return false;
  CQvAttrValue v(id);
  double a[2];
  if (!v.GetFrom(object) || v.GetNumbers(a, 2) != 2) return false;
  out = QPointF(a[0], a[1]);
  return true;
}

CQvRef<CQvAttrValue> CoordValue(uint16_t id, QPointF p) {
  CQvRef<CQvAttrValue> v(new CQvAttrValue(id));
  const double a[2] = {p.x(), p.y()};
  v->SetNumbers(a, 2);
  return v;
}

// The rim of a polar graph's area in device units.
bool Rim(CQvGcGraphPolar* graph, QPointF& centre, double& radius) {
  CQvGraphDocument* doc = graph ? graph->GetDocument() : nullptr;
  if (!doc) return false;
  const QRectF sq = graph->PolarSquare();
  centre = QPointF(QvDocLengthToDrawing(doc, static_cast<float>(sq.center().x())),
                   QvDocLengthToDrawing(doc, static_cast<float>(sq.center().y())));
  radius = QvDocLengthToDrawing(doc, static_cast<float>(sq.width() / 2));
  // An area without extent has no rim to hit or mark, so it counts as a failure although centre
  // and radius have been written.
  return radius > 0;
}

// Marks the four compass points of the rim of the selected axes; they are
// not dragged (the graph's item sizes the area).
class CQvRimItem : public CQvEditItem {
 public:
  CQvRimItem(CQvEditShape* shape, QPointF centre, double radius)
      : CQvEditItem(shape, 1), m_centre(centre), m_radius(radius) {}
  void DrawHandles(QPainter& painter, const QTransform& toWindow) const override {
    painter.save();
    // The points are mapped to the window by hand and the painter's own transform is dropped, so
    // the marks stay 6 pixels wide at every zoom.
    painter.resetTransform();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::black);
    for (QPointF d : {QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)}) {
      const QPointF w = toWindow.map(m_centre + d * m_radius);
      painter.drawRect(QRectF(w.x() - kHandlePixels / 2, w.y() - kHandlePixels / 2, kHandlePixels,
                              kHandlePixels));
    }
    painter.restore();
  }

 private:
  QPointF m_centre;
  double m_radius;
};

class CQvPolarAxesShape : public CQvEditShape {
 public:
  CQvPolarAxesShape(CQvEditorContext* context, CQvGcAxesPolar* axes) : CQvEditShape(context, axes) {}
  void Recompute() override {
    // The rim belongs to the parent graph, not to the axes object; without a polar parent m_valid
    // turns false, and hit test, bounds and item all decline. It has to run before those three,
    // since m_valid starts out false.
    m_valid = Rim(dynamic_cast<CQvGcGraphPolar*>(GetObject() ? GetObject()->GetParent() : nullptr),
                  m_centre, m_radius);
  }
  CQvEditShape* HitTest(QPointF device) override {
    if (!m_valid) return nullptr;
    const double tolerance = 4.0 * (m_context ? m_context->DevicePixel() : 1.0);
    const double d = std::hypot(device.x() - m_centre.x(), device.y() - m_centre.y());
    // Only the ring itself is hit, not the disc inside it: with a radius of 100 and a device pixel
    // of 1, distances from 96 to 104 count.
    return std::fabs(d - m_radius) <= tolerance ? this : nullptr;
  }
  int16_t GetBounds(QRect& bounds) const override {
    if (!m_valid) return 0;
    // Aligned outwards to whole units, so that no part of the circle is cut off by rounding.
    bounds = QRectF(m_centre.x() - m_radius, m_centre.y() - m_radius, 2 * m_radius, 2 * m_radius)
                 .toAlignedRect();
    return 1;
  }
  CQvEditItem* CreateItem() override { return m_valid ? new CQvRimItem(this, m_centre, m_radius) : nullptr; }

 private:
  bool m_valid = false;
  QPointF m_centre;
  double m_radius = 0;
};

// A graph shape whose item is the circular frame item.
class CQvCircularGraphShape : public CQvGcGraphShape {
 public:
  using CQvGcGraphShape::CQvGcGraphShape;
  // A press on a plot's line or marks picks the plot; on the rim of a
  // polar graph's area, its axes.
  CQvEditShape* HitTest(QPointF device) override {
    // Plots are tried before the rim and the graph because they lie inside the graph's own area;
    // the alternate selection passes them over.
    if (!AlternateSelection())
      if (CQvGcPlot* plot = PlotAt(device)) return PartShape(plot);
    auto* graph = dynamic_cast<CQvGcGraphPolar*>(GetObject());
    if (CQvGcAxesPolar* axes = graph ? graph->GetPolarAxes() : nullptr) {
      // The axes' shape is kept between presses and made anew only when the graph has another axes
      // object. CreateShape may answer null, hence the check that follows.
      if (!m_axes || m_axes->GetObject() != axes) m_axes = axes->CreateShape(m_context);
      if (m_axes) {
        // The graph may have been moved or resized since the last press, so the rim is worked out
        // again before it is tested.
        m_axes->Recompute();
        if (CQvEditShape* hit = m_axes->HitTest(device)) return hit;
      }
    }
    return CQvGcGraphShape::HitTest(device);
  }
  CQvEditItem* CreateItem() override {
    auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
    if (!graph) return nullptr;
    const bool area = AlternateSelection();
    // Has to come before the item is made, because the item's constructor already reads the
    // attributes through Recompute; the target goes back to 0, 0 once the item exists.
    graph->SetEditTarget(area ? 1 : 0, area ? 0 : 1);
    CQvEditItem* item =
        area ? new CQvCircularFrameItem(this, ATTR_AXES_AREA_ORIGIN, ATTR_AXES_AREA_SIZE,
                                        ATTR_GRAPH_ORIGIN, ATTR_GRAPH_SIZE, 0)
             : new CQvCircularFrameItem(this, ATTR_GRAPH_ORIGIN, ATTR_GRAPH_SIZE,
                                        ATTR_AXES_AREA_ORIGIN, ATTR_AXES_AREA_SIZE, 1);
    graph->SetEditTarget(0, 0);
    return item;
  }

 private:
  // The plot drawn within a few pixels of the point, the last drawn first:
  // each plot drawn alone into those pixels, as the screen shows it.
  CQvGcPlot* PlotAt(QPointF device) {
    auto* graph = dynamic_cast<CQvGcGraph*>(GetObject());
    auto* polar = dynamic_cast<CQvGcGraphPolar*>(graph);
    auto* smith = dynamic_cast<CQvGcGraphSmith*>(graph);
    if (!polar && !smith) return nullptr;
    const double pixel = m_context ? m_context->DevicePixel() : 1.0;
    // The scale below divides by this value; the negated test also turns away a NaN.
    if (!(pixel > 0)) return nullptr;
    const int r = 3;
    const int side = 2 * r + 1;
    const std::vector<CQvGcPlot*> plots = graph->GetPlots();
    // Counts down from the end with an unsigned index: the test comes before the decrement, so an
    // empty list ends at once.
    for (size_t i = plots.size(); i-- > 0;) {
      QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        // The inner block ends the graphics scope and then the painter before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Together with the scale and the second translate this puts the pressed point at (3.5,
        // 3.5), the middle of the 7 by 7 image's centre pixel (3, 3), with one image pixel for
        // each device pixel.
        painter.translate(r + 0.5, r + 0.5);
        painter.scale(1.0 / pixel, 1.0 / pixel);
        painter.translate(-device);
        CQvGcScope scope(&painter, QV_DRAWING_UNITS_PER_INCH);
        if (polar) polar->DrawPlot(plots[i], graph->PageToDrawing());
        else smith->DrawPlot(plots[i], graph->PageToDrawing());
      }
      // Only pixels within 3 of the centre count: (0, 3) has a squared distance of 9 and is in,
      // the corner (0, 0) has 18 and is out. The alpha limit of 24 passes over the faintest
      // antialiased edges.
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          if ((x - r) * (x - r) + (y - r) * (y - r) <= r * r && qAlpha(image.pixel(x, y)) > 24) return plots[i];
    }
    return nullptr;
  }

  // Owns the axes' shape that HitTest may return, so the pointer outlives that call.
  CQvRef<CQvEditShape> m_axes;
};

}  // namespace

CQvEditShape* CQvGcGraphPolar::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return new CQvCircularGraphShape(context, this);
}

CQvEditShape* CQvGcAxesPolar::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return new CQvPolarAxesShape(context, this);
}

CQvEditShape* CQvGcGraphSmith::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return new CQvCircularGraphShape(context, this);
}

// ---------------------------------------------------------------- the item

CQvCircularFrameItem::CQvCircularFrameItem(CQvEditShape* shape, uint16_t originId,
                                           uint16_t sizeId, uint16_t secondOriginId,
                                           uint16_t secondSizeId, int16_t primaryIsFrame)
    : CQvEditItem(shape, 1),
      m_ids{originId, sizeId, secondOriginId, secondSizeId},
      m_isFrame(primaryIsFrame),
      m_hasSecond(secondOriginId && secondSizeId ? 1 : 0) {
  // Needs m_ids, m_isFrame and m_hasSecond, so it runs in the body, after the initialisers.
  Recompute();
}

CQvGcGraph* CQvCircularFrameItem::Graph() const {
  return m_shape ? dynamic_cast<CQvGcGraph*>(m_shape->GetObject()) : nullptr;
}

void CQvCircularFrameItem::SetEditMode(int16_t primary, int16_t secondary) {
  // primary 1: the frame first; otherwise the area.
  if ((primary != 0) != (m_isFrame != 0) && m_hasSecond) Swap();
  (void)secondary;
}

void CQvCircularFrameItem::Recompute() {
  CQvGraphDocObject* g = m_shape ? m_shape->GetObject() : nullptr;
  QPointF o, s;
  // If either value cannot be read, the rectangles and handles of the last successful run stay in
  // place. A missing shape or object also ends here, so m_shape can be used freely below.
  if (!ReadCoord(g, m_ids[0], o) || !ReadCoord(g, m_ids[1], s)) return;
  // The area is shown as the largest centred square of its stored rectangle: origin (1, 1) with
  // size 4 by 3 becomes origin (1.5, 1) with side 3.
  if (!m_isFrame) {
    const double side = std::min(s.x(), s.y());
    o += QPointF(0.5 * (s.x() - side), 0.5 * (s.y() - side));
    s = QPointF(side, side);
  }
  m_primary = QRectF(o, QSizeF(s.x(), s.y()));
  QPointF o2, s2;
  if (m_hasSecond && ReadCoord(g, m_ids[2], o2) && ReadCoord(g, m_ids[3], s2)) {
    m_secondary = QRectF(o2, QSizeF(s2.x(), s2.y()));
    // The area's origin counts from the frame's.
    if (!m_isFrame) m_primary.translate(o2);
    else m_secondary.translate(o);
  }
  const double x0 = m_primary.left(), y0 = m_primary.top(), x1 = m_primary.right(),
               y1 = m_primary.bottom(), xm = m_primary.center().x(), ym = m_primary.center().y();
  // Handles 0 to 3 are the middles of the bottom, right, top and left edges, 4 to 7 the corners
  // top left, bottom left, bottom right and top right. DragRect's cases rely on this order.
  const QPointF page[8] = {{xm, y1}, {x1, ym}, {xm, y0}, {x0, ym},
                           {x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  for (int i = 0; i < 8; ++i)
    m_handles[i] = m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(page[i].x()),
                                                      static_cast<float>(page[i].y())));
}

QRectF CQvCircularFrameItem::Primary() const { return m_primary; }
QRectF CQvCircularFrameItem::Secondary() const { return m_secondary; }

// Origin and size ids change places in pairs together with m_isFrame, and the rectangles and
// handles are then derived anew. Although const, it changes which rectangle later drags act on.
void CQvCircularFrameItem::Swap() const {
  std::swap(m_ids[0], m_ids[2]);
  std::swap(m_ids[1], m_ids[3]);
  m_isFrame = m_isFrame ? 0 : 1;
  const_cast<CQvCircularFrameItem*>(this)->Recompute();
  if (CQvEditorContext* view = GetView()) view->InvalidateShape(m_shape.get());
}

int CQvCircularFrameItem::HitHandle(QPointF device, double tolerance) const {
  const_cast<CQvCircularFrameItem*>(this)->Recompute();
  // Searched from 7 down, so that a corner wins over an edge middle where the handles of a small
  // rectangle overlap.
  for (int i = 7; i >= 0; --i)
    if (std::fabs(device.x() - m_handles[i].x()) <= tolerance &&
        std::fabs(device.y() - m_handles[i].y()) <= tolerance)
      return i;
  auto deviceRect = [&](const QRectF& page) {
    return QRectF(m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(page.left()),
                                                     static_cast<float>(page.top()))),
                  m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(page.right()),
                                                     static_cast<float>(page.bottom()))))
        .normalized();
  };
  const QRectF primary = deviceRect(m_primary);
  if (m_hasSecond) {
    // The secondary rectangle is the square it shows when it is the area.
    QRectF second = m_secondary;
    // m_secondary holds the area's full stored size, which EndDrag scales with the frame, so the
    // square is worked out here for the test alone.
    if (m_isFrame) {
      const double side = std::min(second.width(), second.height());
      second = QRectF(second.left() + 0.5 * (second.width() - side),
                      second.top() + 0.5 * (second.height() - side), side, side);
    }
    const QRectF secondary = deviceRect(second);
    // The area lies within the frame, so a press inside it takes the area even though the frame
    // contains the point too; the frame is taken from the area only by a press outside the area.
    if (secondary.contains(device) && (m_isFrame || !primary.contains(device))) {
      Swap();
      // A press on a handle of the rectangle taken drags that handle.
      for (int i = 7; i >= 0; --i)
        if (std::fabs(device.x() - m_handles[i].x()) <= tolerance &&
            std::fabs(device.y() - m_handles[i].y()) <= tolerance)
          return i;
      return QV_HANDLE_BODY;
    }
  }
  // The tolerance lets a press just outside the border still take hold of the body.
  return primary.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(device)
             ? QV_HANDLE_BODY
             : QV_HANDLE_NONE;
}

void CQvCircularFrameItem::DrawHandles(QPainter& painter, const QTransform& toWindow) const {
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::black);
  for (const QPointF& p : m_handles) {
    const QPointF w = toWindow.map(p);
    painter.drawRect(QRectF(w.x() - kHandlePixels / 2, w.y() - kHandlePixels / 2, kHandlePixels,
                            kHandlePixels));
  }
  painter.restore();
}

// Width and height change by the same amount, so a square stays square. Dragging past the opposite
// side gives a negative width or height, which the callers have to deal with.
QRectF CQvCircularFrameItem::DragRect(const QRectF& r, int k, QPointF p) {
  double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
  const double px = p.x(), py = p.y();
  double c = 0;
  switch (k) {
    // The bottom edge follows the pointer and the width grows evenly about the middle: (0, 0) to
    // (4, 4) dragged to y = 6 gives c = 2 and the corners (-1, 0) and (5, 6).
    case 0: c = py - y1; y1 = py; x0 -= 0.5 * c; x1 += 0.5 * c; break;
    case 1: c = px - x1; x1 = px; y1 += 0.5 * c; y0 -= 0.5 * c; break;
    case 2: c = py - y0; y0 = py; x0 += 0.5 * c; x1 -= 0.5 * c; break;
    case 3: c = px - x0; x0 = px; y0 += 0.5 * c; y1 -= 0.5 * c; break;
    case 4: c = std::min(py - y0, px - x0); x0 += c; y0 += c; break;
    case 5: c = std::min(py - y1, x0 - px); x0 -= c; y1 += c; break;
    // The top left corner stays put and the smaller of the two moves counts: a 4 by 4 square at
    // the origin dragged to (5, 6) gives c = 1, so 5 by 5.
    case 6: c = std::min(py - y1, px - x1); x1 += c; y1 += c; break;
    case 7: c = std::min(y0 - py, px - x1); x1 += c; y0 -= c; break;
    default: break;
  }
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void CQvCircularFrameItem::DrawFeedback(QPainter& painter, const QTransform& toWindow) const {
  if (!IsDragging() || !m_shape) return;
  QRectF r = m_primary;
  CQvCoord2D page;
  if (m_handle == QV_HANDLE_BODY) {
    CQvCoord2D a, b;
    if (!m_shape->DeviceToCoord(m_start, a) || !m_shape->DeviceToCoord(m_last, b)) return;
    // Both points are converted to page units first, since the rectangle is in page units and the
    // mouse positions are not.
    r.translate(b.x - a.x, b.y - a.y);
  } else if (m_handle >= 0 && m_handle < 8 && m_shape->DeviceToCoord(m_last, page)) {
    r = DragRect(m_primary, m_handle, QPointF(page.x, page.y));
  }
  const QPointF a = m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(r.left()),
                                                       static_cast<float>(r.top())));
  const QPointF b = m_shape->CoordToDeviceF(CQvCoord2D(static_cast<float>(r.right()),
                                                       static_cast<float>(r.bottom())));
  painter.save();
  painter.resetTransform();
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  // Normalised because a handle dragged past the opposite side turns the rectangle inside out; the
  // outline is still drawn, while EndDrag refuses such a rectangle.
  const QRectF w = toWindow.mapRect(QRectF(a, b).normalized());
  if (m_isFrame) painter.drawRect(w);
  else painter.drawEllipse(w);
  painter.restore();
}

int16_t CQvCircularFrameItem::EndDrag(QPointF device) {
  if (!IsDragging() || !m_shape || !m_shape->GetObject()) return 0;
  const int handle = m_handle;
  // Cleared before any of the later returns, so a refused drag also leaves no handle held.
  m_handle = QV_HANDLE_NONE;
  // A press without movement writes nothing.
  if (device == m_start) return 0;
  Recompute();
  QRectF r = m_primary;
  if (handle == QV_HANDLE_BODY) {
    CQvCoord2D a, b;
    if (!m_shape->DeviceToCoord(m_start, a) || !m_shape->DeviceToCoord(device, b)) return 0;
    r.translate(b.x - a.x, b.y - a.y);
  } else if (handle >= 0 && handle < 8) {
    CQvCoord2D p;
    if (!m_shape->DeviceToCoord(device, p)) return 0;
    r = DragRect(m_primary, handle, QPointF(p.x, p.y));
  } else {
    return 0;
  }
  // Refuses an empty or inverted rectangle, and through the negated tests a NaN: a 4 by 4 square
  // whose bottom is dragged 5 up would have the height -1.
  if (!(r.width() > 0) || !(r.height() > 0)) return 0;
  std::vector<CQvRef<CQvAttrValue>> values;
  if (m_isFrame) {
    // A moved frame needs no new area values, since the area's origin counts from the frame's and
    // goes along with it. The size checks guard the divisions below.
    if (m_hasSecond && handle != QV_HANDLE_BODY && m_primary.width() > 0 &&
        m_primary.height() > 0) {
      // The area follows the frame: its offset and size scale with it.
      const double fx = r.width() / m_primary.width(), fy = r.height() / m_primary.height();
      // m_secondary is in page coordinates, so the frame's corner is taken off before scaling. A
      // frame going from 4 by 4 to 6 by 6 turns an area at offset (1, 1) of size 2 by 2 into
      // offset (1.5, 1.5) and size 3 by 3.
      const QPointF offset = m_secondary.topLeft() - m_primary.topLeft();
      values.push_back(CoordValue(m_ids[2], QPointF(offset.x() * fx, offset.y() * fy)));
      values.push_back(CoordValue(
          m_ids[3], QPointF(m_secondary.width() * fx, m_secondary.height() * fy)));
    }
    values.push_back(CoordValue(m_ids[0], r.topLeft()));
    values.push_back(CoordValue(m_ids[1], QPointF(r.width(), r.height())));
  } else {
    // The area inside the frame: the frame grows to hold it.
    QRectF frame = m_hasSecond ? m_secondary : QRectF();
    if (m_hasSecond) {
      // A frame from (0, 0) to (6, 6) with the area dragged to (-1, 1), 4 by 4, becomes (-1, 0) to
      // (6, 6).
      frame = frame.united(r);
      values.push_back(CoordValue(m_ids[2], frame.topLeft()));
      values.push_back(CoordValue(m_ids[3], QPointF(frame.width(), frame.height())));
    }
    // Counted from the new frame corner, not the old one: in that example the area's origin is
    // stored as (0, 1). Without a second rectangle frame is empty at (0, 0), and the origin is
    // stored as it is.
    values.push_back(CoordValue(m_ids[0], r.topLeft() - frame.topLeft()));
    values.push_back(CoordValue(m_ids[1], QPointF(r.width(), r.height())));
  }
  // These pointers are borrowed from values, which must stay alive until QvApplyValues has
  // returned.
  std::vector<CQvAttrValue*> raw;
  for (auto& v : values) raw.push_back(v.get());
  const int16_t done =
      QvApplyValues(m_shape->GetObject(), raw.data(), static_cast<int>(raw.size()));
  // Reads back what the graph now holds, so the handles match it whether or not the values were
  // taken.
  Recompute();
  return done;
}
