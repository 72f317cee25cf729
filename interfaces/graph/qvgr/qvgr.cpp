/*
 * Holds the settings of 2D graphs, axes, plots and graph sheets, turns them into drawing
 * descriptions, and registers these classes with the program. Settings sit in plain structs, and
 * field tables map attribute ids to members, so QvAccessField can read and write them for the
 * graph, axis and plot classes. To draw, hit-test or resolve scales, a graph has MakeDrawing
 * gather its axes and plots into a spec, which the qvgr functions then scale and paint. The
 * resolved scales are kept in the graph, where its axes and coordinate systems read them, so they
 * must be refreshed before either is used. A start count pairs QVGRINIT with QVGREXIT, which
 * install and remove the sheet factory.
 */
#include "qvgr.h"

#include "qvgrc.h"

#include <QTransform>
#include <QPainter>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "gsattr.h"
#include "gscoordsys.h"
#include "gsinit.h"
#include "gsreader.h"
#include "gstransform.h"
#include "modload.h"
#include "gsvalues.h"
#include "optstore.h"
#include "qvexcept.h"
#include "qvint_sheet.h"
#include "qvsheetpaint.h"
#include "qvstring.h"

// ---------------------------------------------------------------- fields

int16_t QvAccessField(const QvGcField* table, size_t count, void* fields, uint16_t id,
                      CQvAttrValue* value, bool read) {
  // Answers 1 when the table knows the id and 0 when it doesn't, so that callers can pass an
  // unknown id on to their base class. If an id stood twice in a table, the later row would win.
  const QvGcField* f = nullptr;
  for (size_t i = 0; i < count; ++i)
    if (table[i].id == id) f = &table[i];
  if (!f || !fields) return 0;
  // A null value still gets 1 for a known id: the call then just asks whether the attribute is
  // supported.
  if (!value) return 1;
  void* p = f->at(fields);
  switch (f->kind) {
    case QvGcField::Short: {
      auto* v = static_cast<int16_t*>(p);
      // On a write, an empty value leaves the field as it was, yet the call still counts as
      // handled.
      if (read) value->SetLong(*v);
      else if (value->HasValue()) *v = static_cast<int16_t>(value->GetLong());
      return 1;
    }
    case QvGcField::Float: {
      auto* v = static_cast<float*>(p);
      if (read) value->SetDouble(*v);
      else if (value->HasValue()) {
        const double d = value->GetDouble();
        // Infinity and NaN are dropped here, because one such number in a size or length would
        // spread through the layout arithmetic.
        if (std::isfinite(d)) *v = static_cast<float>(d);
      }
      return 1;
    }
    case QvGcField::Coord: {
      auto* v = static_cast<float*>(p);
      if (read) {
        const double xy[2] = {v[0], v[1]};
        value->SetNumbers(xy, 2);
      } else {
        double xy[2];
        // Both numbers must be present and finite before either is stored, so a point is not left
        // half changed.
        if (value->GetNumbers(xy, 2) == 2 && std::isfinite(xy[0]) && std::isfinite(xy[1])) {
          v[0] = static_cast<float>(xy[0]);
          v[1] = static_cast<float>(xy[1]);
        }
      }
      return 1;
    }
    case QvGcField::Text: {
      auto* v = static_cast<std::string*>(p);
      // Unlike the number kinds, text is stored without asking HasValue: whatever GetString gives
      // replaces the old text.
      if (read) value->SetString(*v);
      else *v = value->GetString();
      return 1;
    }
    case QvGcField::Range: {
      // {low, high, choice}: choice 1 is the list's first item, "Auto".
      auto* v = static_cast<QvGcAutoRange*>(p);
      if (read) {
        // The limits are reported even while the range is automatic, so a caller sees what would
        // apply if the choice were switched off.
        const double d[3] = {v->low, v->high, v->automatic ? 1.0 : 0.0};
        value->SetNumbers(d, 3);
      } else {
        double d[3] = {0, 0, 0};
        const int n = value->GetNumbers(d, 3);
        // A nonzero third number wins over the limits and leaves the stored ones alone: {2, 8, 1}
        // sets automatic and keeps the old low and high. {2, 8} or {2, 8, 0} fixes the range to
        // 2..8. {5, 5} changes nothing, since a range without length can't be mapped. A high below
        // the low is accepted, which gives a reversed range.
        if (n >= 3 && d[2] != 0) {
          v->automatic = true;
        } else if (n >= 2 && std::isfinite(d[0]) && std::isfinite(d[1]) && d[0] != d[1]) {
          v->automatic = false;
          v->low = static_cast<float>(d[0]);
          v->high = static_cast<float>(d[1]);
        }
      }
      return 1;
    }
    case QvGcField::AutoNumber: {
      auto* v = static_cast<QvGcAutoNumber*>(p);
      if (read) {
        if (v->automatic) value->SetString("Auto");
        else value->SetDouble(v->value);
      } else if (value->GetData().kind == QvValueData::text) {
        // The wording isn't examined: a value of text kind switches to automatic, and the last
        // number stays stored behind it.
        v->automatic = true;
      } else if (value->HasValue() && std::isfinite(value->GetDouble())) {
        v->automatic = false;
        v->value = value->GetDouble();
      }
      return 1;
    }
  }
  return 0;
}

namespace {

// The table and its count are template arguments, so each class gets its own plain function that
// fits the id map's handler column. The count is passed by address and read when the handler runs.
template <class C, void* (C::*Own)(), const QvGcField* Table, const size_t* Count>
int16_t FieldHandler(CQvObject* target, CQvIdRequest* request) {
  auto* o = dynamic_cast<C*>(target);
  auto* r = static_cast<CQvAttrRequest*>(request);
  if (!o || !r) return 0;
  return QvAccessField(Table, *Count, (o->*Own)(), r->GetAttributeId(), r->GetValue(),
                       r->IsRead());
}

// The id map entries of a field table: a read and a write for each field.
template <class C, void* (C::*Own)(), const QvGcField* Table, const size_t* Count>
const QV_IDMAP_ENTRY* Entries() {
  // Built once, at the first call for a given class. The id map keeps the bare pointer from
  // data(), so this vector must not grow or change afterwards. The 13 fields of the graph table
  // give 26 entries and the closing {0, nullptr}.
  static const std::vector<QV_IDMAP_ENTRY> entries = [] {
    std::vector<QV_IDMAP_ENTRY> e;
    for (size_t i = 0; i < *Count; ++i) {
      e.push_back({QV_IDMAP_READ_BASE + Table[i].id, FieldHandler<C, Own, Table, Count>});
      e.push_back({QV_IDMAP_WRITE_BASE + Table[i].id, FieldHandler<C, Own, Table, Count>});
    }
    e.push_back({0, nullptr});
    return e;
  }();
  return entries.data();
}

// The lambda captures nothing, so it converts to the plain function pointer a table row needs. The
// pointer handed in must be that of exactly this struct, as a cast from void* can't check or
// adjust it. The member may be an expression such as dims[0].
#define QVGC_FIELD(cls, id, kind, member) \
  {id, QvGcField::kind, [](void* d) -> void* { return &static_cast<cls*>(d)->member; }}

// Gives the type table a factory with one common signature for classes whose default constructor
// is enough.
template <class T>
CQvObject* Make() {
  return new T;
}

}  // namespace

// Every registered class here: its run-time class, type record, the copy,
// the version word, the hand-over of unknown attributes to its base.
#define QVGC_GRAPH_CLASS(cls, base, parentMap, entries)                                   \
  IMPLEMENT_SERIAL(cls, base, 0)                                                          \
  CQvTypeRecord cls::typeInfo;                                                            \
  const QV_IDMAP cls::attributeMap = {parentMap, entries};                                \
  CQvObject* cls::CreateCopy() {                                                          \
    auto* copy = new cls(*this);                                                          \
    copy->CopyAttributes(this, copy);                                                     \
    return copy;                                                                          \
  }                                                                                       \
  void cls::Serialize(CArchive& ar) {                                                     \
    SerializeVersionWord(ar);                                                             \
    base::Serialize(ar);                                                                  \
  }                                                                                       \
  void cls::SerializeAttribute(CArchive& ar, uint16_t id) {                               \
    if (ar.IsLoading() || id == 0) CQvAttrObject::SerializeAttribute(ar, id);             \
  }

// ---------------------------------------------------------------- CQvGcGraph

const QvGcField CQvGcGraph::kFields[] = {
    QVGC_FIELD(Data, ATTR_GRAPH_ORIGIN, Coord, origin),
    QVGC_FIELD(Data, ATTR_GRAPH_SIZE, Coord, size),
    QVGC_FIELD(Data, ATTR_AXES_AREA_ORIGIN, Coord, areaOrigin),
    QVGC_FIELD(Data, ATTR_AXES_AREA_SIZE, Coord, areaSize),
    QVGC_FIELD(Data, ATTR_BORDER_COLOR, Short, borderColor),
    QVGC_FIELD(Data, ATTR_BORDER_STYLE, Short, borderStyle),
    QVGC_FIELD(Data, ATTR_BORDER_WIDTH, Short, borderWidth),
    QVGC_FIELD(Data, ATTR_FILL_COLOR, Short, fillColor),
    QVGC_FIELD(Data, ATTR_FILL_PATTERN, Short, fillPattern),
    QVGC_FIELD(Data, ATTR_PATTERN_COLOR, Short, patternColor),
    QVGC_FIELD(Data, ATTR_AXES_FRAME_COLOR, Short, axesFrameColor),
    QVGC_FIELD(Data, ATTR_AXES_FILL_COLOR, Short, axesFillColor),
    QVGC_FIELD(Data, ATTR_GRAPH_TITLE, Text, title),
};
const size_t CQvGcGraph::kFieldCount = std::size(CQvGcGraph::kFields);

// The extra parentheses round the Entries call are needed: without them the preprocessor would
// split its template arguments at the commas into separate macro arguments.
QVGC_GRAPH_CLASS(CQvGcGraph, CQvGraph, &CQvGraph::attributeMap,
                 (Entries<CQvGcGraph, &CQvGcGraph::OwnFields, CQvGcGraph::kFields,
                          &CQvGcGraph::kFieldCount>()))

CQvGcGraph::CQvGcGraph() = default;

// Besides the base part, just the settings are taken over. The resolved scales are left out, so a
// copy gets its own at its first UpdateScales or Draw.
CQvGcGraph::CQvGcGraph(const CQvGcGraph& other) : CQvGraph(other), m_d(other.m_d) {}

// The two corners may come in either order, as normalized() swaps edges that would give a negative
// width or height. The target is made with new and handed to the caller.
CQvDropTarget* CQvGcGraph::CreatePlane(QPoint a, QPoint b) {
  return new CQvDropTarget(QPolygonF(QRectF(QPointF(a), QPointF(b)).normalized()), 0);
}

// Copies the look and placement alone. The target's axes and plots stay as they are.
void CQvGcGraph::CopyConstruct(CQvGcGraph* target, const CQvGcGraph& source) {
  if (target) target->m_d = source.m_d;
}

// The graph's own table is asked first, then the base class, so an id known to both is answered
// from m_d. The axis and plot classes further down follow the same scheme, starting from the most
// derived table.
int16_t CQvGcGraph::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  if (request && QvAccessField(kFields, kFieldCount, &m_d, request->GetAttributeId(),
                               request->GetValue(), read != 0))
    return 1;
  return CQvGraph::GetSetAttribute(request, passthrough, read);
}

// The size is given in page units, as it is stored.
int16_t CQvGcGraph::GetObjectSize(float& width, float& height) const {
  width = m_d.size[0];
  height = m_d.size[1];
  return 1;
}

// Gives null both when there is no such axis and when the axis found isn't a 2D one. Loops over
// the axes use that null as their end.
CQvGcAxis2D* CQvGcGraph::GetAxis2D(int16_t kind, int16_t index) {
  return dynamic_cast<CQvGcAxis2D*>(GetAxis(kind, index));
}

// Kind 0 is X and kind 1 is Y, and indexes count from 1. An axis that is already there is left
// alone, so calling this again adds nothing.
void CQvGcGraph::EnsureAxes() {
  if (!GetAxis2D(0, 1)) AddChild(new CQvGcAxisX);
  if (!GetAxis2D(1, 1)) AddChild(new CQvGcAxisY);
}

// The plots keep their child order. MakeDrawing, PlotAt and PlotPoints all walk this list, and
// their plot indexes agree because of that.
std::vector<CQvGcPlot*> CQvGcGraph::GetPlots() const {
  std::vector<CQvGcPlot*> plots;
  const CQvObList& children = GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* p = dynamic_cast<CQvGcPlot*>(children.GetNext(pos))) plots.push_back(p);
  return plots;
}

namespace {

// The graph as it is drawn, with the spans its plots read from.
struct Drawing {
  // The plot entries in the spec point into the spans below, so the spec's plots may be used just
  // as long as this object lives.
  qvgr::GraphSpec spec;
  std::vector<std::pair<int16_t, int16_t>> axisIds;  // kind, index
  std::vector<std::unique_ptr<CQvGcPlot::DataSpans>> spans;
};

// The result is positive and finite in every case, falling back to 1, so callers may divide by it
// without a test.
float PageUnitInchesOf(const CQvGraphDocObject* object) {
  QvPageUnit unit;
  CQvGraphDocument* doc = object ? object->GetDocument() : nullptr;
  if (!doc || !QvReadPageUnit(doc, unit)) return 1.0f;
  const float inches = PageUnitToInches(&unit, 1.0f);
  return inches > 0 && std::isfinite(inches) ? inches : 1.0f;
}

// Page sizes are single floats: their edges are brought to 1/64 device
// unit, so a frame lands on the same pixels whatever unit it was given in.
QRectF Snapped(const QRectF& r) {
  // For example, 10.0077 becomes 640.49 sixty-fourths, is rounded to 640 and comes back as 10.0.
  auto s = [](double v) { return std::round(v * 64.0) / 64.0; };
  return QRectF(QPointF(s(r.left()), s(r.top())), QPointF(s(r.right()), s(r.bottom())));
}

// Axes go in with the X axes first, then the Y axes, each from index 1 up to the first gap, and
// axisIds runs parallel to them. CQvGcAxis2D::CurrentScale counts in the same order to find its
// scale, so a change here has to be made there too.
std::unique_ptr<Drawing> MakeDrawing(CQvGcGraph* graph, const QTransform& pageToDevice,
                                     float unitsPerInch) {
  auto d = std::make_unique<Drawing>();
  const CQvGcGraph::Data& L = graph->Layout();
  d->spec.frame = Snapped(pageToDevice.mapRect(QRectF(L.origin[0], L.origin[1], L.size[0], L.size[1])));
  // The axes area is stored relative to the graph's corner: with the graph at 1 and the area at
  // 0.5, its left edge lies at 1.5 page units.
  d->spec.area = Snapped(pageToDevice.mapRect(QRectF(L.origin[0] + L.areaOrigin[0],
                                                     L.origin[1] + L.areaOrigin[1], L.areaSize[0],
                                                     L.areaSize[1])));
  d->spec.frameColor = L.borderColor;
  d->spec.frameStyle = L.borderStyle;
  d->spec.frameWidth = L.borderWidth;
  d->spec.frameFill = L.fillColor;
  d->spec.areaColor = L.axesFrameColor;
  d->spec.areaFill = L.axesFillColor;
  d->spec.title = QString::fromStdString(L.title);
  const float inches = PageUnitInchesOf(graph);
  for (int16_t kind = 0; kind < 2; ++kind)
    for (int16_t index = 1; index < 100; ++index) {
      CQvGcAxis2D* axis = graph->GetAxis2D(kind, index);
      if (!axis) break;
      qvgr::AxisSpec a = axis->Spec(pageToDevice, unitsPerInch);
      a.index = index;
      // Replaces the page-unit length that Spec filled in by one in inches. With a page unit of a
      // centimetre, 0.2 becomes about 0.079.
      a.tickLength = axis->Settings().tickLength * inches;
      d->spec.axes.push_back(a);
      d->axisIds.emplace_back(kind, index);
    }
  for (CQvGcPlot* plot : graph->GetPlots()) {
    auto* p2 = dynamic_cast<CQvGcPlot2D*>(plot);
    // A plot that is not a CQvGcPlot2D gets no entry at all, so an index into spec.plots counts
    // the 2D plots alone, not the graph's plots as a whole.
    if (!p2) continue;
    // The spans have to be stored first, because the spec made on the next line keeps pointers to
    // the sources they own.
    d->spans.push_back(std::make_unique<CQvGcPlot::DataSpans>(plot));
    d->spec.plots.push_back(p2->Spec(*d->spans.back(), inches));
  }
  return d;
}

// Compares exactly, without a tolerance: the same settings and data run through the same
// arithmetic and give the same numbers. A NaN in a scale would compare as different and cause a
// refresh on each call.
bool SameScales(const std::vector<qvgr::AxisScale>& a, const std::vector<qvgr::AxisScale>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].from != b[i].from || a[i].to != b[i].to || a[i].log != b[i].log ||
        a[i].step != b[i].step)
      return false;
  return true;
}

}  // namespace

qvgr::GraphSpec CQvGcGraph::BuildSpec(const QTransform& pageToDevice, float unitsPerInch) {
  // Without the spans the plots' data is not kept: the axes and frame only.
  std::unique_ptr<Drawing> d = MakeDrawing(this, pageToDevice, unitsPerInch);
  d->spec.plots.clear();
  return d->spec;
}

int16_t CQvGcGraph::UpdateScales() {
  // No device is at hand here, so the frame stays in page units. From this drawing just the scales
  // and the axis ids are used.
  std::unique_ptr<Drawing> d = MakeDrawing(this, QTransform(), QV_DRAWING_UNITS_PER_INCH);
  std::vector<qvgr::AxisScale> scales = qvgr::ResolveScales(d->spec);
  const bool changed = !SameScales(scales, m_scales) || d->axisIds != m_scaleAxes;
  // Both members are stored before the refresh, since SetupAxisCoordSystem reads them. They belong
  // together: entry i of one describes entry i of the other, so they must be replaced as a pair.
  m_scales = std::move(scales);
  m_scaleAxes = d->axisIds;
  if (changed) RefreshAxisCoordSystems();
  return changed ? 1 : 0;
}

// Needs an open draw state, which tells the units per inch, and does nothing without one. Scales
// are resolved anew because the plots' data may have changed since the last UpdateScales, and the
// coordinate systems are refreshed if they differ.
void CQvGcGraph::Draw(const QTransform& pageToDevice) {
  QvGcState* s = QvGetDrawState();
  if (!s) return;
  std::unique_ptr<Drawing> d = MakeDrawing(this, pageToDevice, s->unitsPerInch);
  std::vector<qvgr::AxisScale> scales = qvgr::ResolveScales(d->spec);
  if (!SameScales(scales, m_scales) || d->axisIds != m_scaleAxes) {
    m_scales = scales;
    m_scaleAxes = d->axisIds;
    RefreshAxisCoordSystems();
  }
  qvgr::DrawGraph(d->spec, scales);
}

CQvGcPlot* CQvGcGraph::PlotAt(QPointF device, double radius, double pixel) {
  // Written as negated comparisons so that NaN is turned away as well. The pixel size is a divisor
  // below and must be above zero.
  if (!(pixel > 0) || !(radius >= 0)) return nullptr;
  std::unique_ptr<Drawing> d = MakeDrawing(this, PageToDrawing(), QV_DRAWING_UNITS_PER_INCH);
  // A cheap way out before anything is rendered. The area is widened by the radius, so a near miss
  // just outside the axes frame still has a chance.
  if (!d->spec.area.adjusted(-radius, -radius, radius, radius).contains(device)) return nullptr;
  std::vector<CQvGcPlot*> plots;
  // The same filter as in MakeDrawing, so that index i means the same plot in both lists. The size
  // test that follows guards this pairing.
  for (CQvGcPlot* plot : GetPlots())
    if (dynamic_cast<CQvGcPlot2D*>(plot)) plots.push_back(plot);
  if (plots.size() != d->spec.plots.size()) return nullptr;
  const std::vector<qvgr::AxisScale> scales = qvgr::ResolveScales(d->spec);
  // Each plot drawn alone into a few pixels round the point, as the
  // screen shows it: what it drew there is what the user pointed at.
  const int r = std::max(1, static_cast<int>(std::ceil(radius / pixel)));
  // The odd side leaves one middle pixel with r pixels on either side. A radius of 10 with a pixel
  // of 4 gives r = 3 and a 7 by 7 image.
  const int side = 2 * r + 1;
  // Searched from the last plot back, so where two plots overlap the later one is found.
  for (size_t i = plots.size(); i-- > 0;) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner block matters: the scope ends first, then the painter, and only after that are
      // the image's pixels read.
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      // Painter steps act on a point in reverse order: the point asked for moves to the origin, is
      // scaled to pixels, then lands in the centre of the middle pixel. With r = 3 that is (3.5,
      // 3.5).
      painter.translate(r + 0.5, r + 0.5);
      painter.scale(1.0 / pixel, 1.0 / pixel);
      painter.translate(-device);
      CQvGcScope scope(&painter, QV_DRAWING_UNITS_PER_INCH);
      qvgr::DrawGraphPlot(d->spec, scales, i);
    }
    // Tests a disc rather than the whole square, so the corners don't reach farther than the
    // radius. An alpha of 24 out of 255 or less is taken as a faint antialiasing fringe and
    // doesn't count as a hit.
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if ((x - r) * (x - r) + (y - r) * (y - r) <= r * r && qAlpha(image.pixel(x, y)) > 24)
          return plots[i];
  }
  return nullptr;
}

// Gives positions in drawing units, the same space PlotAt takes its point in. A plot that isn't
// one of this graph's 2D plots gives an empty list.
std::vector<QPointF> CQvGcGraph::PlotPoints(CQvGcPlot* plot, size_t most) {
  std::vector<QPointF> points;
  std::unique_ptr<Drawing> d = MakeDrawing(this, PageToDrawing(), QV_DRAWING_UNITS_PER_INCH);
  size_t index = 0;
  bool found = false;
  for (CQvGcPlot* p : GetPlots()) {
    if (!dynamic_cast<CQvGcPlot2D*>(p)) continue;
    if (p == plot) {
      found = true;
      break;
    }
    ++index;
  }
  // A limit of zero has to leave here, since it is the divisor when the step is worked out.
  if (!found || index >= d->spec.plots.size() || most == 0) return points;
  const qvgr::PlotSpec& spec = d->spec.plots[index];
  switch (spec.kind) {
    case qvgr::QV_PLOT_SCATTER: case qvgr::QV_PLOT_LINE: case qvgr::QV_PLOT_LINE_SYMBOL:
    case qvgr::QV_PLOT_SPLINE: case qvgr::QV_PLOT_STEP_H: case qvgr::QV_PLOT_STEP_V:
    case qvgr::QV_PLOT_REGRESSION: case qvgr::QV_PLOT_MULTI_Y: case qvgr::QV_PLOT_DROP_LINE:
    case qvgr::QV_PLOT_AREA:
      break;
    default:
      // Bars and slices are marked on their own corners and centres, each
      // one, as the user points at a bar rather than at a data point.
      return qvgr::GraphPlotShapeMarks(d->spec, qvgr::ResolveScales(d->spec), index);
  }
  if (spec.hidden || !spec.data.Has(1) || d->spec.axes.size() < 2) return points;
  const std::vector<qvgr::AxisScale> scales = qvgr::ResolveScales(d->spec);
  // The plot's own axes, else the first of each kind.
  auto axisOf = [&](int16_t kind, int16_t wanted) -> size_t {
    // The number of axes stands for "none found" and is caught by the size test after the two
    // calls. If a plot asks for Y axis 3 and there are just 1 and 2, it gets Y axis 1.
    size_t first = d->spec.axes.size();
    for (size_t i = 0; i < d->spec.axes.size(); ++i)
      if (d->spec.axes[i].kind == kind) {
        if (d->spec.axes[i].index == wanted) return i;
        if (first == d->spec.axes.size()) first = i;
      }
    return first;
  };
  const size_t xa = axisOf(0, spec.xAxis), ya = axisOf(1, spec.yAxis);
  if (xa >= scales.size() || ya >= scales.size()) return points;
  const QvAxisMap mx = qvgr::MapOf(d->spec.axes[xa], scales[xa], d->spec.area);
  const QvAxisMap my = qvgr::MapOf(d->spec.axes[ya], scales[ya], d->spec.area);
  // Fetches one value and copies it out at once, because the pointer from Span may be overwritten
  // by the next Span call on the same source. Fails past the end of the column, when nothing could
  // be read, and for values that aren't finite, such as gaps.
  auto valueAt = [](const qvgr::Series& s, int64_t k, double& v) {
    const float* data = nullptr;
    if (!s.source || k >= s.count || s.source->Span(s.first + k, &data) < 1 || !data) return false;
    v = data[0];
    return std::isfinite(v);
  };
  const qvgr::Series& ys = spec.data.dims[1][0];
  const bool hasX = spec.data.Has(0);
  // With an X column the shorter of the two decides. Without one, the row number counted from 1
  // serves as X.
  const int64_t n = hasX ? std::min(ys.count, spec.data.dims[0][0].count) : ys.count;
  // Division rounded up, which keeps the count within the limit: 1000 rows with a limit of 300
  // give a step of 4 and at most 250 points. Rounding down would give a step of 3 and 334 points.
  const int64_t step = std::max<int64_t>(1, (n + static_cast<int64_t>(most) - 1) / static_cast<int64_t>(most));
  // One drawing unit of slack, so that a point lying right on the frame isn't lost to rounding.
  const QRectF area = d->spec.area.adjusted(-1, -1, 1, 1);
  for (int64_t k = 0; k < n; k += step) {
    double x = static_cast<double>(k + 1), y = 0;
    // A row that lacks either value is skipped and not replaced by a neighbour, so fewer points
    // than the step suggests may come back.
    if ((hasX && !valueAt(spec.data.dims[0][0], k, x)) || !valueAt(ys, k, y)) continue;
    const QPointF at(mx.Map(x), my.Map(y));
    if (std::isfinite(at.x()) && std::isfinite(at.y()) && area.contains(at)) points.push_back(at);
  }
  return points;
}

int16_t CQvGcGraph::CreateAxisCoordSystem(int16_t, int16_t, int16_t,
                                          CQvRef<CQvCoordSystem>& out) {
  // The axis indexes make no difference: the plain 2D system is filled in later by
  // SetupAxisCoordSystem.
  out = new CQvCoordSystem2D;
  return 1;
}

void CQvGcGraph::SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                      CQvCoordTransform* transform) {
  auto* system = dynamic_cast<CQvCoordSystem2D*>(GetAxisCoordSystem(x, y, z));
  if (!system) return;
  auto scaleOf = [&](int16_t kind, int16_t index) -> const qvgr::AxisScale* {
    // An index below 1 means the first axis of that kind.
    if (index < 1) index = 1;
    for (size_t i = 0; i < m_scaleAxes.size() && i < m_scales.size(); ++i)
      if (m_scaleAxes[i] == std::make_pair(kind, index)) return &m_scales[i];
    return nullptr;
  };
  const qvgr::AxisScale* sx = scaleOf(0, x);
  const qvgr::AxisScale* sy = scaleOf(1, y);
  // Until both scales are resolved there is nothing to map with, so the system keeps the transform
  // it has.
  if (!sx || !sy) return;
  system->SetLogAxis(0, sx->log ? 1 : 0);
  system->SetLogAxis(1, sy->log ? 1 : 0);
  // Data (after the logarithm of a log axis) to page units over the axes
  // area, y growing down the page; then the graph's own page mapping.
  auto ends = [](const qvgr::AxisScale& s, double* a, double* b) {
    *a = s.log ? std::log10(s.from) : s.from;
    *b = s.log ? std::log10(s.to) : s.to;
  };
  double x0, x1, y0, y1;
  ends(*sx, &x0, &x1);
  ends(*sy, &y0, &y1);
  // A scale whose ends coincide would lead to a division by zero in the factors below.
  if (x1 == x0 || y1 == y0) return;
  const double left = m_d.origin[0] + m_d.areaOrigin[0], top = m_d.origin[1] + m_d.areaOrigin[1];
  // The Y factor is negative because page coordinates grow downward. With X from 0 to 10 over an
  // area at left 2 and 5 wide, kx is 0.5 and x = 4 lands at 4. With Y from 0 to 10, top 1 and
  // height 4, ky is -0.4 and the offset 5, so y = 0 lands at 5 and y = 10 at 1.
  const double kx = m_d.areaSize[0] / (x1 - x0), ky = -m_d.areaSize[1] / (y1 - y0);
  CQvRef<CQvTransform3D> data(new CQvTransform3D);
  // The offset is already in page units, so it must act after the scaling and not be scaled
  // itself.
  data->Translate(CQvCoord3D(static_cast<float>(left - kx * x0),
                             static_cast<float>(top + m_d.areaSize[1] - ky * y0), 0.0f));
  data->Scale(CQvCoord3D(static_cast<float>(kx), static_cast<float>(ky), 1.0f));
  // A transform handed in by the caller takes in the data mapping. Without one of the 3D kind, the
  // mapping is set on the coordinate system directly.
  if (auto* t3 = dynamic_cast<CQvTransform3D*>(transform)) {
    t3->Compose(*data);
  } else {
    system->SetTransform(data.get());
  }
}

void CQvGcGraph::UpdateCoordSystem() {
  // Has to come before the base call, so that coordinate systems set up from there find current
  // scales.
  UpdateScales();
  CQvGraph::UpdateCoordSystem();
}

// ---------------------------------------------------------------- axes

const QvGcField CQvGcAxes::kFields[] = {
    QVGC_FIELD(Data, ATTR_LINE_COLOR, Short, lineColor),
    QVGC_FIELD(Data, ATTR_LINE_STYLE, Short, lineStyle),
    QVGC_FIELD(Data, ATTR_LINE_WIDTH, Short, lineWidth),
    QVGC_FIELD(Data, ATTR_AXES_OPTION, Short, option),
};
const size_t CQvGcAxes::kFieldCount = std::size(CQvGcAxes::kFields);

QVGC_GRAPH_CLASS(CQvGcAxes, CQvAxis, &CQvAxis::attributeMap,
                 (Entries<CQvGcAxes, &CQvGcAxes::OwnFields, CQvGcAxes::kFields,
                          &CQvGcAxes::kFieldCount>()))

int16_t CQvGcAxes::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  if (request && QvAccessField(kFields, kFieldCount, &m_d, request->GetAttributeId(),
                               request->GetValue(), read != 0))
    return 1;
  return CQvAxis::GetSetAttribute(request, passthrough, read);
}

// Has run-time class information but no type record of its own. In the type table the X and Y axes
// therefore hang directly under CQvGcAxes.
IMPLEMENT_DYNAMIC(CQvGcAxis2D, CQvGcAxes)

using Axis2D = CQvGcAxis2D::Settings2D;
const QvGcField CQvGcAxis2D::kFields2D[] = {
    QVGC_FIELD(Axis2D, ATTR_HIDDEN, Short, hidden),
    QVGC_FIELD(Axis2D, ATTR_AXIS_SCALE, Short, scale),
    QVGC_FIELD(Axis2D, ATTR_AXIS_RANGE, Range, range),
    QVGC_FIELD(Axis2D, ATTR_AXIS_STEP, AutoNumber, step),
    QVGC_FIELD(Axis2D, ATTR_TICK_STYLE, Short, ticks),
    QVGC_FIELD(Axis2D, ATTR_TICK_LENGTH, Float, tickLength),
    QVGC_FIELD(Axis2D, ATTR_MINOR_TICKS, Short, minorTicks),
    QVGC_FIELD(Axis2D, ATTR_TICK_LABELS, Short, labels),
    QVGC_FIELD(Axis2D, ATTR_MAJOR_GRID, Short, majorGrid),
    QVGC_FIELD(Axis2D, ATTR_MINOR_GRID, Short, minorGrid),
    QVGC_FIELD(Axis2D, ATTR_GRID_COLOR, Short, gridColor),
    QVGC_FIELD(Axis2D, ATTR_GRID_STYLE, Short, gridStyle),
    QVGC_FIELD(Axis2D, ATTR_AXIS_TITLE, Text, title),
    QVGC_FIELD(Axis2D, ATTR_FONT_NAME, Text, font),
    QVGC_FIELD(Axis2D, ATTR_LABEL_SIZE, Float, labelSize),
    QVGC_FIELD(Axis2D, ATTR_TITLE_SIZE, Float, titleSize),
    QVGC_FIELD(Axis2D, ATTR_TEXT_COLOR, Short, textColor),
};
const size_t CQvGcAxis2D::kFieldCount2D = std::size(CQvGcAxis2D::kFields2D);
// Chained to the map of CQvGcAxes and shared by the X and Y axis classes, which add no entries of
// their own.
const QV_IDMAP CQvGcAxis2D::attributeMap2D = {
    &CQvGcAxes::attributeMap,
    Entries<CQvGcAxis2D, &CQvGcAxis2D::OwnFields2D, CQvGcAxis2D::kFields2D,
            &CQvGcAxis2D::kFieldCount2D>()};

int16_t CQvGcAxis2D::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  if (request && QvAccessField(kFields2D, kFieldCount2D, &m_s, request->GetAttributeId(),
                               request->GetValue(), read != 0))
    return 1;
  return CQvGcAxes::GetSetAttribute(request, passthrough, read);
}

// Neither argument is used. The index is left for MakeDrawing to fill in, and the tick length is
// still in page units here.
qvgr::AxisSpec CQvGcAxis2D::Spec(const QTransform&, float) const {
  qvgr::AxisSpec a;
  a.kind = Kind();
  a.hidden = m_s.hidden != 0;
  a.log = m_s.scale == 1;
  a.autoscale = m_s.range.automatic;
  a.from = m_s.range.low;
  a.to = m_s.range.high;
  // A step of 0 tells the scale code to choose one itself.
  a.step = m_s.step.automatic ? 0.0 : m_s.step.value;
  a.color = m_d.lineColor;
  a.lineStyle = m_d.lineStyle;
  a.lineWidth = m_d.lineWidth;
  a.ticks = m_s.ticks;
  a.tickLength = m_s.tickLength;
  a.minorTicks = m_s.minorTicks != 0;
  a.labels = m_s.labels != 0;
  a.majorGrid = m_s.majorGrid != 0;
  a.minorGrid = m_s.minorGrid != 0;
  a.gridColor = m_s.gridColor;
  a.gridStyle = m_s.gridStyle;
  a.title = QString::fromStdString(m_s.title);
  a.font = QString::fromStdString(m_s.font);
  a.labelSize = m_s.labelSize;
  a.titleSize = m_s.titleSize;
  a.textColor = m_s.textColor;
  return a;
}

// Finds this axis's place among the graph's resolved scales. Gives null when the axis isn't in a
// CQvGcGraph or the scales haven't been resolved yet, and the getters below then fall back to the
// base class.
const qvgr::AxisScale* CQvGcAxis2D::CurrentScale() const {
  auto* graph = dynamic_cast<CQvGcGraph*>(GetParent());
  if (!graph) return nullptr;
  int16_t index = 0;
  std::string list = GetTypeName();
  if (!graph->IndexOfChild(list.c_str(), const_cast<CQvGcAxis2D*>(this), index)) return nullptr;
  // The graph's scales follow its axes, X axes first.
  size_t at = 0;
  // Counts as MakeDrawing does. In a graph with two X axes, the first Y axis arrives here with at
  // = 2, the third scale. The size test covers an axis added since the last resolve.
  for (int16_t kind = 0; kind < 2; ++kind)
    for (int16_t i = 1; graph->GetAxis2D(kind, i); ++i, ++at)
      if (kind == Kind() && i == index)
        return at < graph->Scales().size() ? &graph->Scales()[at] : nullptr;
  return nullptr;
}

float CQvGcAxis2D::GetAxisFrom(int16_t) {
  const qvgr::AxisScale* s = CurrentScale();
  return s ? static_cast<float>(s->from) : CQvGcAxes::GetAxisFrom(0);
}
float CQvGcAxis2D::GetAxisTo(int16_t) {
  const qvgr::AxisScale* s = CurrentScale();
  return s ? static_cast<float>(s->to) : CQvGcAxes::GetAxisTo(0);
}
float CQvGcAxis2D::GetAxisStep(int16_t) {
  const qvgr::AxisScale* s = CurrentScale();
  return s ? static_cast<float>(s->step) : CQvGcAxes::GetAxisStep(0);
}

// Answers 0 and leaves value untouched when there is no scale or no tick above it.
int16_t CQvGcAxis2D::GetNextTick(float& value, int16_t) {
  const qvgr::AxisScale* s = CurrentScale();
  if (!s) return 0;
  for (double t : qvgr::MajorTicks(*s))
    if (t > value + std::fabs(s->step) * 1e-9) {
      value = static_cast<float>(t);
      return 1;
    }
  return 0;
}

QVGC_GRAPH_CLASS(CQvGcAxisX, CQvGcAxis2D, &CQvGcAxis2D::attributeMap2D, nullptr)
QVGC_GRAPH_CLASS(CQvGcAxisY, CQvGcAxis2D, &CQvGcAxis2D::attributeMap2D, nullptr)

int16_t CQvGcAxisX::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  return CQvGcAxis2D::GetSetAttribute(request, passthrough, read);
}
int16_t CQvGcAxisY::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  return CQvGcAxis2D::GetSetAttribute(request, passthrough, read);
}

// ---------------------------------------------------------------- plots

using PlotTexts = CQvGcPlot::Data;
// One sheet name serves the four dimensions, and the Z axis index is kept in the member plane,
// which GetAltAxisIndex gives back.
const QvGcField CQvGcPlot::kFields[] = {
    QVGC_FIELD(PlotTexts, ATTR_PLOT_DATA, Text, sheet),
    QVGC_FIELD(PlotTexts, ATTR_DIMENSION_1, Text, dims[0]),
    QVGC_FIELD(PlotTexts, ATTR_DIMENSION_2, Text, dims[1]),
    QVGC_FIELD(PlotTexts, ATTR_DIMENSION_3, Text, dims[2]),
    QVGC_FIELD(PlotTexts, ATTR_DIMENSION_4, Text, dims[3]),
    QVGC_FIELD(PlotTexts, ATTR_ROWS, Text, rows),
    QVGC_FIELD(PlotTexts, ATTR_X_AXIS_INDEX, Short, xAxis),
    QVGC_FIELD(PlotTexts, ATTR_Y_AXIS_INDEX, Short, yAxis),
    QVGC_FIELD(PlotTexts, ATTR_Z_AXIS_INDEX, Short, plane),
};
const size_t CQvGcPlot::kFieldCount = std::size(CQvGcPlot::kFields);

QVGC_GRAPH_CLASS(CQvGcPlot, CQvPlot, &CQvPlot::attributeMap,
                 (Entries<CQvGcPlot, &CQvGcPlot::OwnFields, CQvGcPlot::kFields,
                          &CQvGcPlot::kFieldCount>()))

int16_t CQvGcPlot::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  if (request && QvAccessField(kFields, kFieldCount, &m_d, request->GetAttributeId(),
                               request->GetValue(), read != 0))
    return 1;
  return CQvPlot::GetSetAttribute(request, passthrough, read);
}

int16_t CQvGcPlot::GetInGraphUnits(int16_t& flag) const {
  flag = 1;
  return 1;
}
int16_t CQvGcPlot::GetXAxisIndex(int16_t& index) const {
  index = m_d.xAxis;
  return 1;
}
int16_t CQvGcPlot::GetYAxisIndex(int16_t& index) const {
  index = m_d.yAxis;
  return 1;
}
int16_t CQvGcPlot::GetAltAxisIndex(int16_t& index) const {
  index = m_d.plane;
  return 1;
}

// Calls back for the dimensions that name columns, in ascending order. Empty ones are passed over,
// so the numbers may have gaps.
void CQvGcPlot::ForEachDimension(QvDimensionCallback callback, void* data) {
  if (!callback) return;
  for (int16_t d = 0; d < 4; ++d)
    if (GetDimensionKind(d) == QV_DIM_COLUMNS) callback(d, data);
}

// The stored text decides: an empty spec means the dimension is unused. Numbers outside 0 to 3 go
// to the base class.
int16_t CQvGcPlot::GetDimensionKind(int16_t d) {
  if (d < 0 || d > 3) return CQvPlot::GetDimensionKind(d);
  return m_d.dims[d].empty() ? QV_DIM_NONE : QV_DIM_COLUMNS;
}

std::string CQvGcPlot::GetDimensionSpec(int16_t d) {
  return d >= 0 && d < 4 ? m_d.dims[d] : CQvPlot::GetDimensionSpec(d);
}

// The computed kind can come just from the base class here, as dimensions 0 to 3 are either
// columns or none.
std::string CQvGcPlot::GetDimensionSheetName(int16_t d) {
  if (GetDimensionKind(d) == QV_DIM_COMPUTED) return CQvPlot::GetDimensionSheetName(d);
  return m_d.sheet;
}

// The row selection doubles as the data expression, and DataSpans takes it from here.
std::string CQvGcPlot::GetDataExpression() { return m_d.rows; }

// Success is judged by the list alone. The parser's status is not passed on, and out is null when
// this returns 0.
int16_t CQvGcPlot::ResolveDimensionColumns(const std::string& sheetName, const std::string& spec,
                                           DSColumnList*& out, int16_t) {
  int16_t status = 0;
  out = QvParseSheetColumns(sheetName.c_str(), spec.c_str(), 1, &status);
  return out ? 1 : 0;
}

// The columns of a plot as span sources: a reader's own storage where it has
// one, else its values copied block by block; a row selection is read
// through its filter into an array.
struct CQvGcPlot::DataSpans::Holder : public QvSpanSource {
  CQvRef<CQvDataReader> reader;
  std::vector<float> selected;  // the selected rows, when the plot has a selection
  bool filtered = false;
  // Filled anew by each Span call that has to copy, so a pointer from an earlier call is then
  // stale. The columns of one dimension share a holder, so reading one column also overwrites the
  // block taken from another.
  mutable std::vector<float> chunk;

  int64_t Count() const override {
    if (filtered) return static_cast<int64_t>(selected.size());
    return reader ? reader->GetCount() : 0;
  }
  int64_t Span(int64_t first, const float** data) const override {
    if (first < 0 || first >= Count()) return 0;
    if (filtered) {
      *data = selected.data() + first;
      // Selected rows lie in one array, so the whole rest can be given at once.
      return Count() - first;
    }
    const void* p = nullptr;
    const int32_t n = reader->GetSpan(static_cast<int32_t>(first), &p);
    // Storage of type F is read as floats in place. Other types go through ReadBlock, which
    // converts them into the chunk.
    if (n > 0 && p && reader->GetType() == 'F') {
      *data = static_cast<const float*>(p);
      return n;
    }
    // 4096 values of 4 bytes each, or 16384 bytes. The caller gets the number really read and asks
    // again from there for more.
    chunk.resize(4096);
    const int32_t got = reader->ReadBlock(chunk.data(), static_cast<int32_t>(chunk.size() * 4),
                                          static_cast<int32_t>(first), 4096);
    if (got <= 0) return 0;
    *data = chunk.data();
    return got;
  }
};

// Builds one holder for each dimension in use and describes its columns as series, in the shape
// the drawing code takes. Dimensions without data end up with no series, which is how the spec's
// readers tell they are missing.
CQvGcPlot::DataSpans::DataSpans(CQvGcPlot* plot) {
  if (!plot) return;
  const std::string rows = plot->GetDataExpression();
  const bool selection = !rows.empty() && rows != "ALL" && rows != "all" && rows != "All";
  for (int16_t d = 0; d < 4; ++d) {
    if (plot->GetDimensionKind(d) == QV_DIM_NONE) continue;
    auto* h = new Holder;
    // Stored before the reader is asked for, so that the destructor also frees a holder whose
    // dimension is skipped below.
    m_holders.push_back(h);
    if (!plot->GetTypedReader(d, 'F', h->reader) || !h->reader) continue;
    const int64_t total = h->reader->GetCount();
    if (total <= 0) continue;
    if (selection) {
      h->filtered = true;
      // Sized for the case that the filter lets every row through, then cut to the number that
      // really passed. A negative result counts as zero rows. With a selection the dimension
      // becomes a single series, whatever its number of columns.
      h->selected.resize(static_cast<size_t>(total));
      const int32_t n = plot->ReadDimensionBlock(d, 'F', h->selected.data(),
                                                 static_cast<int32_t>(total * 4), 0,
                                                 static_cast<int32_t>(total), 1, 0);
      h->selected.resize(static_cast<size_t>(std::max<int32_t>(n, 0)));
      m_data.dims[d].push_back({h, 0, static_cast<int64_t>(h->selected.size())});
      continue;
    }
    // One series a column of the dimension, in the order they are read.
    const int16_t columns = plot->GetColumnCount(d);
    // The reader runs through the columns one after another. Lengths of 3 and 2 give the series
    // {0, 3} and {3, 2}.
    int64_t start = 0;
    for (int16_t c = 0; c < columns && start < total; ++c) {
      // Cut to what the reader still holds, so a series can't run past its end if a column claims
      // more rows.
      const int64_t len = std::min<int64_t>(plot->GetColumnLength(d, c), total - start);
      if (len > 0) m_data.dims[d].push_back({h, start, len});
      start += std::max<int64_t>(len, 0);
    }
    // When no column count is known, the whole reader is treated as one column.
    if (columns <= 0) m_data.dims[d].push_back({h, 0, total});
  }
}

// Specs and series made from these spans hold bare pointers to the holders and must not be read
// after this.
CQvGcPlot::DataSpans::~DataSpans() {
  for (Holder* h : m_holders) delete h;
}

using PlotLook = CQvGcPlot2D::Look;
const QvGcField CQvGcPlot2D::kFields2D[] = {
    QVGC_FIELD(PlotLook, ATTR_PLOT_KIND, Short, kind),
    QVGC_FIELD(PlotLook, ATTR_HIDDEN, Short, hidden),
    QVGC_FIELD(PlotLook, ATTR_LINE_COLOR, Short, lineColor),
    QVGC_FIELD(PlotLook, ATTR_LINE_STYLE, Short, lineStyle),
    QVGC_FIELD(PlotLook, ATTR_LINE_WIDTH, Short, lineWidth),
    QVGC_FIELD(PlotLook, ATTR_SHOW_SYMBOLS, Short, showSymbols),
    QVGC_FIELD(PlotLook, ATTR_SYMBOL_SHAPE, Short, symbolShape),
    QVGC_FIELD(PlotLook, ATTR_SYMBOL_COLOR, Short, symbolColor),
    QVGC_FIELD(PlotLook, ATTR_SYMBOL_LINE_WIDTH, Short, symbolLineWidth),
    QVGC_FIELD(PlotLook, ATTR_SYMBOL_SIZE, Float, symbolSize),
    QVGC_FIELD(PlotLook, ATTR_FILL_COLOR, Short, fillColor),
    QVGC_FIELD(PlotLook, ATTR_FILL_PATTERN, Short, fillPattern),
    QVGC_FIELD(PlotLook, ATTR_PATTERN_COLOR, Short, patternColor),
};
const size_t CQvGcPlot2D::kFieldCount2D = std::size(CQvGcPlot2D::kFields2D);

QVGC_GRAPH_CLASS(CQvGcPlot2D, CQvGcPlot, &CQvGcPlot::attributeMap,
                 (Entries<CQvGcPlot2D, &CQvGcPlot2D::OwnFields2D, CQvGcPlot2D::kFields2D,
                          &CQvGcPlot2D::kFieldCount2D>()))

int16_t CQvGcPlot2D::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  if (request && QvAccessField(kFields2D, kFieldCount2D, &m_s, request->GetAttributeId(),
                               request->GetValue(), read != 0))
    return 1;
  return CQvGcPlot::GetSetAttribute(request, passthrough, read);
}

// Gives null for an unknown kind, otherwise a new plot with the lines, symbols and fill that its
// kind shows by default. The sheet name and columns are still empty.
CQvGcPlot2D* CQvGcPlot2D::MakeOfKind(int16_t kind) {
  const qvgr::PlotTypeInfo* type = qvgr::FindPlotType(kind);
  if (!type) return nullptr;
  auto* plot = new CQvGcPlot2D;
  Look& s = plot->m_s;
  s.kind = kind;
  s.lineStyle = type->line ? 1 : 0;
  s.showSymbols = type->symbols ? 1 : 0;
  s.fillColor = type->fill ? 9 : QV_COLOR_NONE;
  return plot;
}

// The layout follows the kind set at the moment, so it changes when the kind attribute is written.
const int16_t* CQvGcPlot2D::GetDataLayout() const {
  const qvgr::PlotTypeInfo* type = qvgr::FindPlotType(m_s.kind);
  return type ? type->layout : CQvGcPlot::GetDataLayout();
}

// The result borrows its data from spans, which must outlive it. Line widths are passed on as
// stored, while the symbol size is turned from page units into inches.
qvgr::PlotSpec CQvGcPlot2D::Spec(DataSpans& spans, float pageUnitsToInches) {
  qvgr::PlotSpec p;
  p.kind = m_s.kind;
  p.data = spans.Data();
  p.hidden = m_s.hidden != 0;
  p.xAxis = m_d.xAxis;
  p.yAxis = m_d.yAxis;
  qvgr::PlotStyle& st = p.style;
  st.lineColor = m_s.lineColor;
  st.lineStyle = m_s.lineStyle;
  st.lineWidth = m_s.lineWidth;
  st.showSymbols = m_s.showSymbols;
  st.symbolShape = m_s.symbolShape;
  st.symbolColor = m_s.symbolColor;
  st.symbolLineWidth = m_s.symbolLineWidth;
  st.symbolSize = m_s.symbolSize * pageUnitsToInches;
  st.fillColor = m_s.fillColor;
  st.fillPattern = m_s.fillPattern;
  st.patternColor = m_s.patternColor;
  return p;
}

// ---------------------------------------------------------------- the sheet

QVGC_GRAPH_CLASS(CQvGcGraphSheet, CQvGraphSheet, &CQvGraphSheet::attributeMap, nullptr)

CQvGcGraphSheet::CQvGcGraphSheet() {
  // Inches until the sheet's document tells its page unit.
  CQvRef<CQvTransform3D> t(new CQvTransform3D);
  t->Scale(CQvCoord3D(QV_DRAWING_UNITS_PER_INCH, QV_DRAWING_UNITS_PER_INCH, 1.0f));
  GetContainerCoordSystem()->SetTransform(t.get());
}

int16_t CQvGcGraphSheet::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                         int16_t read) {
  return CQvGraphSheet::GetSetAttribute(request, passthrough, read);
}

float CQvGcGraphSheet::PageUnitInches() const { return PageUnitInchesOf(this); }

void CQvGcGraphSheet::UpdateCoordSystem() {
  // Page units to drawing units of 1/455 inch.
  const float k = PageUnitInches() * QV_DRAWING_UNITS_PER_INCH;
  // With a page unit of a centimetre, k is 455 / 2.54, about 179. The new scale is set before the
  // base call so that the base's update already works with it.
  CQvRef<CQvTransform3D> t(new CQvTransform3D);
  t->Scale(CQvCoord3D(k, k, 1.0f));
  GetContainerCoordSystem()->SetTransform(t.get());
  CQvGraphSheet::UpdateCoordSystem();
}

namespace {

// A graph's frame on the sheet (page units), from its corner and size.
bool FrameOf(CQvAttrObject* graph, QRectF& frame) {
  // Asks through attributes instead of a cast to CQvGcGraph, so other objects with a corner and a
  // size count as well. A size that is zero, negative or NaN is refused, and frame is then left
  // alone.
  CQvAttrValue corner(ATTR_GRAPH_ORIGIN), size(ATTR_GRAPH_SIZE);
  double c[2], z[2];
  if (!graph || !corner.GetFrom(graph) || !size.GetFrom(graph) || corner.GetNumbers(c, 2) != 2 ||
      size.GetNumbers(z, 2) != 2 || !(z[0] > 0) || !(z[1] > 0))
    return false;
  frame = QRectF(c[0], c[1], z[0], z[1]);
  return true;
}

}  // namespace

// Moves the graph when it overlaps another one and leaves it where it is otherwise. It may be on
// the sheet already, as it is left out of the comparison.
void CQvGcGraphSheet::PlaceApart(CQvAttrObject* graph) {
  QRectF frame;
  if (!FrameOf(graph, frame)) return;
  std::vector<QRectF> taken;
  const CQvObList& children = GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;) {
    QRectF other;
    if (auto* o = dynamic_cast<CQvAttrObject*>(children.GetNext(pos)); o && o != graph && FrameOf(o, other))
      taken.push_back(other);
  }
  auto free = [&](const QRectF& r) {
    // Rectangles that merely touch along an edge don't intersect, so graphs may be placed flush
    // against each other.
    for (const QRectF& t : taken)
      if (t.intersects(r)) return false;
    return true;
  };
  if (free(frame)) return;
  const float unit = PageUnitInches();
  // Inches divided by the inches in a unit give page units: 8.5 inches with centimetres are 21.59.
  const QSizeF page = CQvSheetPainter::PageInches(GetDocument()) / unit;
  QPointF to;
  bool found = false;
  // The first free place on the page, row by row from the top left, in
  // steps of a quarter inch.
  const double step = 0.25 / unit;
  // The small allowance lets a graph exactly as large as the page pass despite rounding.
  for (double y = 0; !found && y + frame.height() <= page.height() + 1e-6; y += step)
    for (double x = 0; !found && x + frame.width() <= page.width() + 1e-6; x += step)
      if (free(QRectF(QPointF(x, y), frame.size()))) {
        to = QPointF(x, y);
        found = true;
      }
  if (!found) {
    // No room for it whole: down and to the right of the graphs there, a
    // half inch for each, so that every graph's title and corner stay in
    // view and can be clicked; round to the start when the page ends.
    const double offset = 0.5 / unit;
    // The number of half-inch steps before the graph would leave the page on its tighter side. On
    // a page of 8.5 by 11 inches, a 6 by 4 inch graph at the corner gives the smaller of 5 and 14.
    // At least one step is kept, even for a graph larger than the page.
    const int most = std::max(1, static_cast<int>(std::min((page.width() - frame.width()) / offset,
                                                           (page.height() - frame.height()) / offset)));
    int k = 1;
    for (; k <= most; ++k) {
      const QPointF at = frame.topLeft() + QPointF(k * offset, k * offset);
      const bool used = std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) {
        // A corner within half a step of the spot counts as sitting on it, so small shifts made by
        // hand don't matter.
        return std::fabs(t.left() - at.x()) < offset / 2 && std::fabs(t.top() - at.y()) < offset / 2;
      });
      if (!used) break;
    }
    // With every step in use, the count of graphs picks one: 7 graphs and 5 steps give 7 % 5 + 1 =
    // 3.
    if (k > most) k = static_cast<int>(taken.size() % static_cast<size_t>(most)) + 1;
    to = frame.topLeft() + QPointF(k * offset, k * offset);
  }
  CQvAttrValue corner(ATTR_GRAPH_ORIGIN);
  const double moved[2] = {to.x(), to.y()};
  corner.SetNumbers(moved, 2);
  QvGetSetAttribute(graph, &corner, 0);
}

int16_t CQvGcGraphSheet::SetChildAt(const char* list, int16_t index, CQvObject* child,
                                    const char* name) {
  // A plot put on the sheet itself gets a graph of its own; so does a plane,
  // which only a 3D graph holds.
  auto* plot = dynamic_cast<CQvPlot*>(child);
  const bool plane = list && std::string(list) == "Grid3D" && dynamic_cast<CQvGraphDocObject*>(child);
  if ((plot && list && std::string(list) == "Plot") || plane) {
    // Holds a reference to the child while the new graph is being made and put in place.
    CQvRef<CQvObject> keep(child);
    auto* own = dynamic_cast<CQvGcPlot*>(plot);
    // A plane needs a 3D graph, and a plot of this module names the graph type it wants. Other
    // plots, and those that name none, get a 2D graph with its axes.
    const char* type = plane ? "Graph3D" : own ? own->GetGraphTypeName() : nullptr;
    uint16_t cache[2] = {0, 0};
    CQvRef<CQvGraphObjectContainer> graph(
        type ? dynamic_cast<CQvGraphObjectContainer*>(QvCreateObjectByTypeName(type, &cache[0],
                                                                               &cache[1]))
             : QvNewGraph2D());
    if (!graph) return 0;
    // The new graph goes where it covers none of the sheet's graphs.
    PlaceApart(graph.get());
    // The graph goes on the sheet before the child goes into it, so the child joins a graph that
    // already has its place and parent.
    if (!AddChild(graph.get())) return 0;
    return graph->AddChild(child);
  }
  return CQvGraphSheet::SetChildAt(list, index, child, name);
}

// The constructor alone makes no axes, so new 2D graphs should come from here. The registered
// factory does too.
CQvGcGraph* QvNewGraph2D() {
  auto* graph = new CQvGcGraph;
  graph->EnsureAxes();
  return graph;
}

// ---------------------------------------------------------------- registration

namespace {

// A selection from the field table: the fill pattern and its colour can be set on a graph but
// aren't listed here. The lists end with a zero.
const uint16_t kGraphAttrs[] = {ATTR_GRAPH_TITLE,  ATTR_GRAPH_ORIGIN, ATTR_GRAPH_SIZE,
                                ATTR_AXES_AREA_ORIGIN, ATTR_AXES_AREA_SIZE, ATTR_BORDER_COLOR,
                                ATTR_BORDER_STYLE, ATTR_BORDER_WIDTH, ATTR_FILL_COLOR,
                                ATTR_AXES_FRAME_COLOR, ATTR_AXES_FILL_COLOR, 0};
const uint16_t kAxisAttrs[] = {ATTR_AXIS_TITLE,  ATTR_AXIS_SCALE,  ATTR_AXIS_RANGE, ATTR_AXIS_STEP,
                               ATTR_TICK_STYLE,  ATTR_MINOR_TICKS, ATTR_TICK_LABELS, ATTR_MAJOR_GRID,
                               ATTR_MINOR_GRID,  ATTR_LINE_COLOR,  ATTR_LINE_STYLE,  ATTR_LINE_WIDTH,
                               ATTR_FONT_NAME,   ATTR_LABEL_SIZE,  ATTR_TITLE_SIZE,  ATTR_HIDDEN, 0};
const uint16_t kPlotAttrs[] = {ATTR_PLOT_DATA,   ATTR_DIMENSION_1, ATTR_DIMENSION_2,
                               ATTR_DIMENSION_3, ATTR_DIMENSION_4, ATTR_ROWS,
                               ATTR_LINE_COLOR,  ATTR_LINE_STYLE,  ATTR_LINE_WIDTH,
                               ATTR_SHOW_SYMBOLS, ATTR_SYMBOL_SHAPE, ATTR_SYMBOL_COLOR,
                               ATTR_SYMBOL_SIZE, ATTR_FILL_COLOR,  ATTR_FILL_PATTERN,
                               ATTR_HIDDEN,      0};

template <size_t N>
QV_ATTR_ID_LIST IdList(const uint16_t (&ids)[N]) {
  // The count includes the closing zero, so the 11 graph attributes are passed as 12.
  return {static_cast<uint16_t>(N), ids};
}

// One row for each registered class. A null factory and an empty name mark classes that aren't
// created by name.
struct Type {
  CQvTypeRecord* record;
  QvFactory factory;
  CQvTypeRecord* parent;
  const char* name;
  QV_ATTR_ID_LIST attrs;
};

CQvObject* MakeGraph() { return QvNewGraph2D(); }

// Base classes stand before the classes derived from them, so a parent record is registered ahead
// of its children. Sheets have no factory here because MakeSheet creates them.
Type g_types[] = {
    {&CQvGcGraph::typeInfo, MakeGraph, &CQvGraph::typeInfo, "Graph2D", IdList(kGraphAttrs)},
    {&CQvGcAxes::typeInfo, nullptr, &CQvAxis::typeInfo, "", {}},
    {&CQvGcAxisX::typeInfo, Make<CQvGcAxisX>, &CQvGcAxes::typeInfo, "Axis2DX", IdList(kAxisAttrs)},
    {&CQvGcAxisY::typeInfo, Make<CQvGcAxisY>, &CQvGcAxes::typeInfo, "Axis2DY", IdList(kAxisAttrs)},
    {&CQvGcPlot::typeInfo, nullptr, &CQvPlot::typeInfo, "", {}},
    {&CQvGcPlot2D::typeInfo, Make<CQvGcPlot2D>, &CQvGcPlot::typeInfo, "Plot2D", IdList(kPlotAttrs)},
    {&CQvGcGraphSheet::typeInfo, nullptr, &CQvGraphSheet::typeInfo, "", {}},
};

// Registers during static initialisation and so must stay below g_types, which has to be built
// first. Unregistering runs backwards, taking derived types out before their bases.
struct Registration {
  Registration() {
    for (Type& t : g_types)
      QvRegisterType(t.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, t.factory, 0, t.parent,
                     t.attrs.pIds ? &t.attrs : nullptr, "", t.name);
  }
  ~Registration() {
    for (size_t i = std::size(g_types); i-- > 0;) QvUnregisterType(g_types[i].record);
  }
} g_registration;

int g_initCount = 0;

int16_t MakeSheet(CQvGraphSheet** out) {
  if (!out) return 0;
  auto* sheet = new CQvGcGraphSheet;
  // The caller receives the sheet with one reference already counted for it and has to release it.
  sheet->AddRef();
  *out = sheet;
  return 1;
}

}  // namespace

// Returns how often the module had been started before, so 0 means this call did the work. The
// graph system comes up before the sheet factory is set.
extern "C" int QVGRINIT() {
  const int before = g_initCount++;
  if (before == 0) {
    QVGRAPHSYSINIT();
    SetGraphSheetFactory(MakeSheet);
  }
  return before;
}

// A name picks one sheet, and null or an empty name takes the open graph sheets together. The
// pointers carry no reference, so they hold just as long as the objects stay on their sheets.
std::vector<CQvObject*> QvGraphSheetObjects(const char* sheetName) {
  CQvProject* project = QvGetProjectObject();
  std::vector<CQvMetaDocument*> sheets;
  if (sheetName && *sheetName) {
    if (CQvMetaDocument* d = project->FindDocument("GraphSheet", sheetName)) sheets.push_back(d);
  } else {
    sheets = project->GetDocuments("GraphSheet");
  }
  std::vector<CQvObject*> objects;
  for (CQvMetaDocument* d : sheets) {
    auto* doc = dynamic_cast<CQvGraphDocument*>(d);
    CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
    if (!sheet) continue;
    const CQvObList& children = sheet->GetOrderedChildren();
    for (POSITION pos = children.GetHeadPosition(); pos;) objects.push_back(children.GetNext(pos));
  }
  return objects;
}

// ownCode is an address inside the calling module, from which its module handle is found. The
// library node is in the chain before QVGRINIT runs. A repeated start merely counts and returns
// the earlier count.
int QvStartGraphPlugin(QvGraphPlugin& plugin, const void* ownCode) {
  const int16_t before = plugin.useCount++;
  if (before != 0) return before;
  plugin.node = std::make_unique<CDynLinkLibrary>(plugin.name, nullptr, QvGetModuleOf(ownCode));
  return QVGRINIT();
}

void QvStopGraphPlugin(QvGraphPlugin& plugin) {
  // A stop without a matching start is ignored, and just the last of several users takes the
  // module down.
  if (plugin.useCount <= 0 || --plugin.useCount != 0) return;
  // Out of the chain before the module can go: a broadcast must never
  // reach a freed module.
  plugin.node.reset();
  QVGREXIT();
}

extern "C" void QVGREXIT() {
  // Surplus calls are ignored so that the count can't go negative. The factory is removed before
  // the graph system shuts down, in the reverse order of QVGRINIT.
  if (g_initCount <= 0) return;
  if (--g_initCount == 0) {
    SetGraphSheetFactory(nullptr);
    QVGRAPHSYSEXIT();
  }
}

// ---------------------------------------------------------------- options and converters

extern "C" int16_t QvGetScaleSymbolsOption() {
  int16_t v = 0;
  // An option that isn't stored counts as 0, that is, off.
  return GetOptionInt(4156, &v) ? v : 0;  // ResizeSymbols
}

extern "C" int16_t QvGetScaleTextOption() {
  int16_t v = 0;
  return GetOptionInt(4155, &v) ? v : 0;  // ResizeFonts
}

extern "C" int16_t QvCoordUnitsConverter(uint16_t, uint16_t, std::string& text) {
  // The units field names where the object's coordinates are given: on the
  // page or in the graph's axis units; 1013 takes it as a flag.
  const std::string t = QvTrim(text);
  // Case and outer blanks don't matter, so " yes " becomes "1". An unknown word returns 0 and
  // leaves the text as typed.
  if (QvSameNoCase(t, "Graph") || QvSameNoCase(t, "Yes") || t == "1") text = "1";
  else if (QvSameNoCase(t, "Page") || QvSameNoCase(t, "No") || t == "0") text = "0";
  else return 0;
  return 1;
}

extern "C" int16_t QvLineConverter(uint16_t, uint16_t, std::string& text) {
  // A width field holds points; the widths are whole points from 0 to 99.
  const std::string t = QvTrim(text);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The whole text has to be a number: "2pt" is refused. The test for an empty text is needed
  // because strtod stops at the terminator there too, which would look like a complete number. A
  // width of "2.5" becomes 3 and "120" becomes 99.
  if (t.empty() || !end || *end != '\0' || !std::isfinite(v) || v < 0) return 0;
  text = std::to_string(std::min(99, static_cast<int>(std::lround(v))));
  return 1;
}

extern "C" int16_t QvTextConverter(uint16_t, uint16_t, std::string& text) {
  // A text field may write a line break as \n.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The look-ahead is bounded, so a backslash at the very end is copied as it stands, as is one
    // before another character.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  text = out;
  return 1;
}

extern "C" float QvNiceStep(int16_t n, float lo, float hi) {
  // The limits may come in either order, as they do on a reversed axis.
  return static_cast<float>(qvgr::NiceStep(n, std::min(lo, hi), std::max(lo, hi)));
}

// Opens the properties for an object on the sheet. Null, or an object without a type record, is
// answered with 1 and nothing is shown.
int16_t QvActivateGraphObject(CQvAttrObject* object) {
  CQvTypeRecord* type = object ? object->GetTypeRecord() : nullptr;
  if (!type) return 1;
  // A type without a command name has no command dialog to open, so its own attributes are shown
  // instead.
  if (type->GetCommandName().empty()) {
    QvShowOwnAttributes(object);
    return 1;
  }
  // Without the window layer (scripts, tests without windows) the
  // framework answers as it would.
  if (!QvHasCommandDialog()) return QvShowObjectProperties(object);
  return QvShowGraphObjectProperties(object);
}
