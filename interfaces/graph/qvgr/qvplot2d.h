// The 2D plot types (docs/graph-plot-types.md): what each takes from its
// four data dimensions, the extent of its data on the two axes, and its
// drawing through the drawing state. The plot objects hand their columns
// here as span sources, so lines and markers are drawn from where the
// column's values are kept; the types that sort, count or fit read the
// values into arrays of their own.
#pragma once

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <memory>
#include <vector>

#include "qvgc.h"
#include "qvscale2d.h"

namespace qvgr {

// Plot kinds are the gallery ids of their buttons.
enum : int16_t {
  QV_PLOT_SCATTER = 28050,
  QV_PLOT_LINE = 28051,
  QV_PLOT_LINE_SYMBOL = 28052,
  QV_PLOT_SPLINE = 28053,
  QV_PLOT_STEP_H = 28054,
  QV_PLOT_STEP_V = 28055,
  QV_PLOT_VBAR = 28056,
  QV_PLOT_HBAR = 28057,
  QV_PLOT_VSTACK = 28058,
  QV_PLOT_HSTACK = 28059,
  QV_PLOT_VGROUP = 28060,
  QV_PLOT_HGROUP = 28061,
  QV_PLOT_AREA = 28062,
  QV_PLOT_STACK_AREA = 28063,
  QV_PLOT_YERROR = 28064,
  QV_PLOT_XERROR = 28065,
  QV_PLOT_XYERROR = 28066,
  QV_PLOT_YERROR_ASYM = 28067,
  QV_PLOT_HLC = 28068,
  QV_PLOT_OHLC = 28153,
  QV_PLOT_HISTOGRAM = 28069,
  QV_PLOT_VBOX = 28070,
  QV_PLOT_PIE = 28071,
  QV_PLOT_PIE_EXPLODED = 28072,
  QV_PLOT_BUBBLE = 28151,
  QV_PLOT_VECTOR = 28156,
  QV_PLOT_FLOAT_BAR = 28154,
  QV_PLOT_DROP_LINE = 28155,
  QV_PLOT_MULTI_Y = 28150,
  QV_PLOT_PERCENT_BAR = 28073,
  QV_PLOT_REGRESSION = 28074,
  QV_PLOT_PROBABILITY = 28075,
  QV_PLOT_CDF = 28076,
  QV_PLOT_MEAN_SD = 28077,
  QV_PLOT_ERROR_BAND = 28078,
  QV_PLOT_HBOX = 28079,
};

struct PlotTypeInfo {
  int16_t id;
  const char* text;
  // How dropped columns go to the dimensions (the five layout numbers for
  // one, two, three, four and five or more columns).
  int16_t layout[5];
  bool axes;          // false: drawn without axes (pies)
  bool line, symbols, fill;  // what a new plot of the type shows
};
// Every 2D type, in palette order.
const std::vector<PlotTypeInfo>& PlotTypes();
// The type of a gallery id, or null.
const PlotTypeInfo* FindPlotType(int16_t id);

// One column's values: `count` values of a source from `first` on.
struct Series {
  const QvSpanSource* source = nullptr;
  int64_t first = 0;
  int64_t count = 0;
};
// What the four data dimensions hold: each dimension the columns bound to
// it, in order. A type that takes one column of a dimension takes the first.
struct PlotData {
  std::vector<Series> dims[4];
  bool Has(int d) const { return d >= 0 && d < 4 && !dims[d].empty() && dims[d][0].count > 0; }
};

struct PlotStyle {
  int16_t lineColor = 1, lineStyle = 1, lineWidth = 0;
  int16_t showSymbols = 0;  // symbols are drawn when above 0
  int16_t symbolShape = QV_SYM_CIRCLE, symbolColor = 1, symbolLineWidth = 0;
  float symbolSize = 0.08f;  // inches
  int16_t fillColor = 9, fillPattern = 0, patternColor = 0;
};

// Where a plot draws: its axes' mappings and the plot area, device units.
struct PlotFrame {
  QvAxisMap mx, my;
  QRectF area;
};

// The extent of the plot's data on the X axis and the Y axis.
void PlotExtent(int16_t kind, const PlotData& data, DataExtent* x, DataExtent* y);
// How far, in inches, the plot's own marks reach out from its data points:
// half a symbol, an error bar's cap, the largest bubble, the longest vector.
double PlotMarkRoom(int16_t kind, const PlotStyle& style);
// Where a plot drawn as bars or slices is marked when it is selected: each
// bar's corners, each slice's centre; none for the other kinds.
std::vector<QPointF> ShapeMarks(int16_t kind, const PlotData& data, const PlotStyle& style, const PlotFrame& frame);
// Draws the plot in the current drawing state.
void DrawPlot(int16_t kind, const PlotData& data, const PlotStyle& style, const PlotFrame& frame);

// The colour of the k-th of several series in one plot: the plot's own
// colour first, then the fill colours users cycle through.
int16_t SeriesColor(int16_t own, size_t k);

}  // namespace qvgr
