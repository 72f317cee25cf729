/*
 * Draws small sample pictures of empty graphs and of 2D plot types. An id is first tried as an
 * empty graph, then looked up as a plot type, whose fixture columns are wrapped as spans and put
 * into a plot on bare axes. Both paths build a GraphSpec and call DrawGraph inside a CQvGcScope on
 * the painter, between save and restore.
 */
#include "qvgrgallery.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "qvgallery.h"
#include "qvgraph2d.h"
#include "qvplot2d.h"

using namespace qvgr;

namespace {

using Column = std::vector<float>;

Column Plus(const Column& a, float d) {
  Column out = a;
  for (float& v : out) v += d;
  return out;
}

// Values for the distributions: a spread with a tail, the same every time.
Column Spread(int seed) {
  // The seed shifts the phase of the sine, so the samples differ. Every seventh value from the
  // first is raised by 7 to make the tail: seed 0 starts with 10 + 0 + 7 = 17.
  Column out;
  for (int i = 0; i < 24; ++i)
    out.push_back(static_cast<float>(10 + 5 * std::sin(i * 1.7 + seed) + (i % 7 == 0 ? 7 : 0)));
  return out;
}

// The columns of each dimension of a type's picture.
std::vector<std::vector<Column>> FixtureOf(int16_t kind) {
  const Column x = {1, 2, 3, 4, 5, 6}, y1 = {2, 5, 3, 7, 5, 8}, y2 = {2, 3, 4, 2, 4, 3},
               y3 = {1, 2, 1, 3, 2, 2}, e = {0.6f, 0.9f, 0.5f, 1.1f, 0.7f, 1.0f};
  switch (kind) {
    case QV_PLOT_VSTACK: case QV_PLOT_HSTACK: case QV_PLOT_VGROUP: case QV_PLOT_HGROUP:
    case QV_PLOT_STACK_AREA: case QV_PLOT_MULTI_Y: case QV_PLOT_PERCENT_BAR:
      // The second dimension holds three columns, so there are several series to stack or group.
      return {{x}, {y1, y2, y3}};
    case QV_PLOT_YERROR: case QV_PLOT_XERROR: case QV_PLOT_ERROR_BAND:
      return {{x}, {y1}, {e}};
    case QV_PLOT_XYERROR: return {{x}, {y1}, {e}, {Plus(e, -0.2f)}};
    case QV_PLOT_YERROR_ASYM: return {{x}, {y1}, {e}, {Plus(e, 0.6f)}};
    // The first y1 value, 2, gives the three dimensions after x the values 4, 0 and 2.
    case QV_PLOT_HLC: return {{x}, {Plus(y1, 2)}, {Plus(y1, -2)}, {y1}};
    // There is no x here: the first dimension is y1 - 1, so the first point is 1, 4, 0, 2.
    case QV_PLOT_OHLC: return {{Plus(y1, -1)}, {Plus(y1, 2)}, {Plus(y1, -2)}, {y1}};
    case QV_PLOT_HISTOGRAM: case QV_PLOT_PROBABILITY: case QV_PLOT_CDF: return {{Spread(0)}};
    case QV_PLOT_VBOX: case QV_PLOT_HBOX: case QV_PLOT_MEAN_SD: return {{Spread(0), Spread(2), Spread(4)}};
    case QV_PLOT_PIE: case QV_PLOT_PIE_EXPLODED: return {{Column{3, 5, 2, 6}}};
    case QV_PLOT_BUBBLE: return {{x}, {y1}, {y3}};
    case QV_PLOT_VECTOR: return {{x}, {y1}, {Column{0, 60, 120, 180, 240, 300}}, {Column{1, 1, 1, 1, 1, 1}}};
    case QV_PLOT_FLOAT_BAR: return {{x}, {y2}, {Plus(y2, 3)}};
    default: return {{x}, {y1}};
  }
}

// An empty graph of the graph types palette: its frame and its axes, with
// their ticks and no labels, the second Y axis on the right and the second
// X axis above where the graph has them.
bool DrawEmptyGraph(QPainter& painter, const QRectF& rect, int galleryId) {
  const bool twoY = galleryId == QV_GALLERY_EMPTY_TWO_Y, twoX = galleryId == QV_GALLERY_EMPTY_TWO_X;
  if (galleryId != QV_GALLERY_EMPTY_2D && !twoY && !twoX) return false;
  constexpr float kUnitsPerInch = 96.0f;
  GraphSpec g;
  g.frame = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  g.frameColor = 8;
  const double mx = rect.width() * 0.2, my = rect.height() * 0.2;
  // A side with an axis gets a fifth of the rectangle as margin, the others 0.6 of that: a width
  // of 100 leaves 20 on the left and 12 on the right, or 20 on both with a second Y axis.
  g.area = rect.adjusted(mx, twoX ? my : my * 0.6, twoY ? -mx : -mx * 0.6, -my);
  g.areaColor = QV_COLOR_NONE;
  auto axis = [&](int16_t kind, int16_t index) {
    AxisSpec a;
    a.kind = kind;
    a.index = index;
    a.labels = false;
    a.minorTicks = false;
    // A twelfth of the height but at least 2 units, turned into inches: a height of 48 gives 4
    // units, or 4 / 96 inch.
    a.tickLength = static_cast<float>(std::max(2.0, rect.height() / 12.0) / kUnitsPerInch);
    // The range is fixed because there is no data to scale from.
    a.from = 0;
    a.to = 4;
    a.step = 1;
    a.autoscale = false;
    g.axes.push_back(a);
  };
  axis(0, 1);
  axis(1, 1);
  if (twoX) axis(0, 2);
  if (twoY) axis(1, 2);
  painter.save();
  {
    // The inner braces end the scope before the painter's state is restored.
    CQvGcScope scope(&painter, kUnitsPerInch);
    DrawGraph(g);
  }
  painter.restore();
  return true;
}

}  // namespace

bool QvDraw2DGalleryPicture(QPainter& painter, const QRectF& rect, int galleryId) {
  if (rect.isEmpty()) return false;
  if (DrawEmptyGraph(painter, rect, galleryId)) return true;
  const PlotTypeInfo* type = FindPlotType(static_cast<int16_t>(galleryId));
  if (!type || rect.isEmpty()) return false;
  const std::vector<std::vector<Column>> dims = FixtureOf(type->id);
  // The plot data keeps bare pointers to these objects, so they must live until DrawGraph returns.
  // Holding them by unique_ptr keeps their addresses stable while the vector grows. The spans are
  // made over the storage of dims, which stays alive as long.
  std::vector<std::unique_ptr<QvArraySpans>> spans;
  PlotData data;
  for (size_t d = 0; d < dims.size() && d < 4; ++d)
    for (const Column& c : dims[d]) {
      spans.push_back(std::make_unique<QvArraySpans>(c.data(), static_cast<int64_t>(c.size())));
      data.dims[d].push_back({spans.back().get(), 0, static_cast<int64_t>(c.size())});
    }
  GraphSpec g;
  g.frame = rect;
  g.area = rect.adjusted(1, 1, -1, -1);
  g.areaColor = QV_COLOR_NONE;
  for (int16_t kind : {int16_t{0}, int16_t{1}}) {
    AxisSpec a;
    a.kind = kind;
    a.labels = false;
    a.minorTicks = false;
    a.ticks = QV_TICKS_NONE;
    // Types without axes still get both axis specs, marked hidden.
    a.hidden = !type->axes;
    g.axes.push_back(a);
  }
  PlotSpec p;
  p.kind = type->id;
  p.data = data;
  p.style.lineColor = 1;
  p.style.lineStyle = type->line ? 1 : 0;
  p.style.showSymbols = type->symbols ? 1 : 0;
  p.style.symbolColor = 4;
  p.style.symbolShape = QV_SYM_CIRCLE;
  // A sixth of the picture's height, in inches at 96 units each: a height of 48 gives about 0.083.
  p.style.symbolSize = static_cast<float>(rect.height() / 96.0 / 6.0);
  p.style.fillColor = type->fill ? 9 : QV_COLOR_NONE;
  g.plots.push_back(p);
  painter.save();
  {
    CQvGcScope scope(&painter, 96.0f);
    DrawGraph(g);
  }
  painter.restore();
  return true;
}
