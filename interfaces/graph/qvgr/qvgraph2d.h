// A 2D Cartesian graph as it is drawn: its frame on the page, the axes area
// inside it, the axes (each autoscaled over the plots it carries, or as the
// user fixed it, linear or logarithmic, with ticks, labels, grid lines and a
// title) and the plots, clipped to the axes area. The graph objects fill a
// GraphSpec from their attributes and data; everything here is in device
// units of the drawing state.
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

#include "qvplot2d.h"
#include "qvscale2d.h"

namespace qvgr {

enum : int16_t { QV_TICKS_NONE = 0, QV_TICKS_OUT = 1, QV_TICKS_IN = 2, QV_TICKS_CROSS = 3 };

struct AxisSpec {
  int16_t kind = 0;   // 0 X, 1 Y
  int16_t index = 1;  // axes of a kind count from 1; the first sits left or below
  bool hidden = false;
  bool log = false;
  bool autoscale = true;
  double from = 0.0, to = 1.0, step = 0.0;  // when not autoscaled (step 0: chosen round)
  int16_t color = 0, lineStyle = 1, lineWidth = 0;
  int16_t ticks = QV_TICKS_OUT;
  float tickLength = 0.06f;  // inches
  bool minorTicks = true;
  bool labels = true;
  bool majorGrid = false, minorGrid = false;
  int16_t gridColor = 7, gridStyle = 2;
  QString title;
  QString font = QStringLiteral("Arial");
  float labelSize = 10.0f, titleSize = 12.0f;  // points
  int16_t textColor = 0;
};

struct PlotSpec {
  int16_t kind = QV_PLOT_LINE;
  PlotData data;
  PlotStyle style;
  int16_t xAxis = 1, yAxis = 1;
  bool hidden = false;
};

struct GraphSpec {
  QRectF frame;  // the graph on the page
  QRectF area;   // the axes area
  int16_t frameColor = QV_COLOR_NONE, frameStyle = 1, frameWidth = 0;
  int16_t frameFill = QV_COLOR_NONE;
  int16_t areaColor = 0, areaStyle = 1, areaWidth = 0;  // the box round the axes area
  int16_t areaFill = QV_COLOR_NONE;
  QString title;
  QString titleFont = QStringLiteral("Arial");
  float titleSize = 14.0f;
  int16_t titleColor = 0;
  std::vector<AxisSpec> axes;
  std::vector<PlotSpec> plots;
};

// The scale of each axis of the spec, in the order of spec.axes: the
// autoscaled range over every shown plot on that axis, or the given one.
std::vector<AxisScale> ResolveScales(const GraphSpec& spec);

// The device mapping of one axis of the spec over its area.
QvAxisMap MapOf(const AxisSpec& axis, const AxisScale& scale, const QRectF& area);

// Draws plot `index` of the graph's description alone, as the whole graph draws it:
// clipped to the axes area.
void DrawGraphPlot(const GraphSpec& spec, const std::vector<AxisScale>& scales, size_t index);

// Where plot `index`, drawn as bars or slices, is marked when selected (device
// units, inside the axes area); none for the other kinds.
std::vector<QPointF> GraphPlotShapeMarks(const GraphSpec& spec, const std::vector<AxisScale>& scales, size_t index);

// Draws the whole graph with the scales given (those of ResolveScales).
void DrawGraph(const GraphSpec& spec, const std::vector<AxisScale>& scales);
inline void DrawGraph(const GraphSpec& spec) { DrawGraph(spec, ResolveScales(spec)); }

}  // namespace qvgr
