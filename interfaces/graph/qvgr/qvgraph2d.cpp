/*
 * Turns a graph description into scales, then into drawing calls. ResolveScales gathers the
 * extents and mark sizes of the shown plots and gives one scale per entry of spec.axes; the
 * drawing functions index that list by axis position, so it must stay in the same order. DrawGraph
 * paints from back to front: frame, area fill, plots, box, axes, title. Plots and selection marks
 * both get their mapping from FrameOf, so marks land where the plot is drawn.
 */
#include "qvgraph2d.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qvgr {

namespace {

// The first match wins, so a later duplicate is ignored. On a miss the result is null and *at
// keeps its old value.
const AxisSpec* FindAxis(const GraphSpec& spec, int16_t kind, int16_t index, size_t* at) {
  for (size_t i = 0; i < spec.axes.size(); ++i)
    if (spec.axes[i].kind == kind && spec.axes[i].index == index) {
      if (at) *at = i;
      return &spec.axes[i];
    }
  return nullptr;
}

// A plot's axes: the ones it names, else the first of each kind.
bool PlotAxes(const GraphSpec& spec, const PlotSpec& plot, size_t* xa, size_t* ya) {
  // The fallback is the axis numbered 1, wherever it stands in the list. A plot naming X axis 3 on
  // a graph with X axes 1 and 2 uses axis 1; if that is absent too, the plot has no axes.
  if (!FindAxis(spec, 0, plot.xAxis, xa) && !FindAxis(spec, 0, 1, xa)) return false;
  if (!FindAxis(spec, 1, plot.yAxis, ya) && !FindAxis(spec, 1, 1, ya)) return false;
  return true;
}

}  // namespace

namespace {

// The automatic scale of an extent whose end points carry marks reaching
// `room` inches out, on an axis `length` inches long: widened until the
// marks lie inside (rounding out widens the range and so shrinks a pad
// measured in data units; a few rounds settle it).
AxisScale AutoScaleWithRoom(const DataExtent& data, double room, double length, bool log) {
  AxisScale s = AutoScale(data, log);
  // Both ends need room, so on an axis no longer than four times the room the padding would take
  // half the length or more; such an axis keeps the plain scale.
  if (!data.any || room <= 0 || !(length > 4 * room)) return s;
  const double lo = log ? data.positiveLo : data.lo, hi = data.hi;
  if (!(hi > lo) || (log && !(lo > 0))) return s;
  auto at = [&](double v) { return log ? std::log10(v) : v; };
  for (int round = 0; round < 8; ++round) {
    const double from = at(std::min(s.from, s.to)), to = at(std::max(s.from, s.to));
    const double span = to - from;
    if (!(span > 0)) break;
    // Converts inches to axis units through the current span. With 0.04 inch of room on a 4 inch
    // axis running 0 to 10, need is 0.04 / 4 * 10 = 0.1. The factor 0.999 below forgives rounding
    // error.
    const double need = room / length * span;
    if (at(lo) - from >= need * 0.999 && to - at(hi) >= need * 0.999) break;
    // Each round starts again from the original data, so the pads of earlier rounds do not add up.
    DataExtent wider = data;
    if (log) {
      // On a log axis the pad is in decades: data from 10 to 1000 with need 0.05 widens to about
      // 8.9 and 1122.
      wider.Add(std::pow(10.0, at(lo) - need));
      wider.Add(std::pow(10.0, at(hi) + need));
    } else {
      wider.Add(lo - need);
      wider.Add(hi + need);
    }
    s = AutoScale(wider, log);
  }
  return s;
}

}  // namespace

std::vector<AxisScale> ResolveScales(const GraphSpec& spec) {
  std::vector<DataExtent> extents(spec.axes.size());
  std::vector<double> room(spec.axes.size(), 0.0);
  for (const PlotSpec& plot : spec.plots) {
    if (plot.hidden) continue;
    size_t xa, ya;
    if (!PlotAxes(spec, plot, &xa, &ya)) continue;
    DataExtent x, y;
    PlotExtent(plot.kind, plot.data, &x, &y);
    extents[xa].Add(x);
    extents[ya].Add(y);
    const double marks = PlotMarkRoom(plot.kind, plot.style);
    room[xa] = std::max(room[xa], marks);
    room[ya] = std::max(room[ya], marks);
  }
  std::vector<AxisScale> scales;
  for (size_t i = 0; i < spec.axes.size(); ++i) {
    const AxisSpec& a = spec.axes[i];
    AxisScale s;
    // A fixed range that FixedScale refuses falls back to the automatic one. An accepted range
    // gets no extra room for marks.
    if (a.autoscale || !FixedScale(a.from, a.to, a.step, a.log, &s)) {
      // An automatic range gives the plots' marks at its ends room inside
      // the axes area, so that none is cut by the frame.
      const double length = (a.kind == 0 ? spec.area.width() : spec.area.height()) /
                            QV_DRAWING_UNITS_PER_INCH;
      s = AutoScaleWithRoom(extents[i], room[i], std::fabs(length), a.log);
    }
    scales.push_back(s);
  }
  return scales;
}

// Device y grows downwards, so a Y axis maps from bottom to top to put low values at the bottom.
QvAxisMap MapOf(const AxisSpec& axis, const AxisScale& scale, const QRectF& area) {
  return axis.kind == 0 ? AxisMapping(scale, area.left(), area.right())
                        : AxisMapping(scale, area.bottom(), area.top());
}

namespace {

void DrawAxis(const GraphSpec& spec, const AxisSpec& a, const AxisScale& s) {
  QvGcState* st = QvGetDrawState();
  const QRectF& area = spec.area;
  const QvAxisMap m = MapOf(a, s, area);
  const double upi = st->unitsPerInch;
  // First axes of a kind lie left and below, the others right and above.
  const bool far = a.index > 1;
  const bool isX = a.kind == 0;
  const double line = isX ? (far ? area.top() : area.bottom()) : (far ? area.right() : area.left());
  const double outward = isX ? (far ? -1 : 1) : (far ? 1 : -1);  // away from the area
  const std::vector<double> majors = MajorTicks(s);
  const std::vector<double> minors = a.minorTicks ? MinorTicks(s) : std::vector<double>();
  // The offset runs across the axis in device units; callers multiply by `outward` so that
  // positive distances point away from the area on all four sides.
  auto at = [&](double v, double offset) {
    const double p = m.Map(v);
    return isX ? QPointF(p, line + offset) : QPointF(line + offset, p);
  };
  auto across = [&](double v) {
    const double p = m.Map(v);
    return isX ? std::pair{QPointF(p, area.top()), QPointF(p, area.bottom())}
               : std::pair{QPointF(area.left(), p), QPointF(area.right(), p)};
  };
  // Grid lines first, under the axis line and ticks.
  auto grid = [&](const std::vector<double>& values) {
    QvSetColor(a.gridColor);
    QvSetLineStyle(a.gridStyle);
    QvSetLineWidth(0);
    for (double v : values) {
      auto [p, q] = across(v);
      QvDrawLine(p, q, 3);
      QvResetStroke(0);
    }
  };
  if (a.minorGrid) grid(minors);
  if (a.majorGrid) grid(majors);
  QvSetColor(a.color);
  QvSetLineStyle(a.lineStyle);
  QvSetLineWidth(a.lineWidth);
  if (isX) QvDrawLine({area.left(), line}, {area.right(), line}, 3);
  else QvDrawLine({line, area.bottom()}, {line, area.top()}, 3);
  QvResetStroke(0);
  const double len = a.tickLength * upi;
  auto ticks = [&](const std::vector<double>& values, double length) {
    if (a.ticks == QV_TICKS_NONE) return;
    // On a bottom axis at y = 500 with ticks 6 units long, Outside draws 500 to 506, Inside 494 to
    // 500 and Cross 494 to 506.
    const double outer = a.ticks == QV_TICKS_IN ? 0 : length;
    const double inner = a.ticks == QV_TICKS_OUT ? 0 : length;
    for (double v : values) {
      QvDrawLine(at(v, -inner * outward), at(v, outer * outward), 3);
      QvResetStroke(0);
    }
  };
  // Ticks keep the axis colour and width but are solid, whatever style the axis line has.
  QvSetLineStyle(1);
  ticks(majors, len);
  ticks(minors, len / 2);
  // Labels beyond the ticks, then the title beyond the labels.
  double reach = (a.ticks == QV_TICKS_OUT || a.ticks == QV_TICKS_CROSS ? len : 0) + 0.04 * upi;
  double widest = 0;
  if (a.labels) {
    QvSetTextFont(a.font, a.labelSize);
    QvSetTextColor(a.textColor);
    for (double v : majors) {
      const QString text = QString::fromStdString(TickLabel(v, s));
      const QPointF p = at(v, reach * outward);
      if (isX) QvDrawText(p.x(), p.y(), text, 0, far ? 2 : -1);
      else QvDrawText(p.x(), p.y(), text, far ? -1 : 1, 0);
      const QSizeF e = QvTextExtent(text);
      widest = std::max(widest, isX ? e.height() : e.width());
    }
  }
  if (!a.title.isEmpty()) {
    QvSetTextFont(a.font, a.titleSize);
    QvSetTextColor(a.textColor);
    // At 100 units per inch, outside ticks of 6 units make reach 10; labels 14 units deep then put
    // the title 10 + 14 + 6 = 30 units from the line.
    const double gap = reach + widest + 0.06 * upi;
    if (isX) {
      QvDrawText(area.center().x(), line + gap * outward, a.title, 0, far ? 2 : -1);
    } else {
      // Read from the bottom up on the left, from the top down on the right.
      QvDrawText(line + gap * outward, area.center().y(), a.title, 0, far ? -1 : 2,
                 far ? -90.0f : 90.0f);
    }
  }
}

// Fills *frame with the area and the two axis mappings of a plot. Returns false and leaves *frame
// untouched for an index past the end, too few scales, a hidden plot or one without axes.
bool FrameOf(const GraphSpec& spec, const std::vector<AxisScale>& scales, size_t index, PlotFrame* frame) {
  if (index >= spec.plots.size() || scales.size() < spec.axes.size()) return false;
  const PlotSpec& plot = spec.plots[index];
  size_t xa, ya;
  if (plot.hidden || !PlotAxes(spec, plot, &xa, &ya)) return false;
  frame->area = spec.area;
  frame->mx = MapOf(spec.axes[xa], scales[xa], spec.area);
  frame->my = MapOf(spec.axes[ya], scales[ya], spec.area);
  return true;
}

}  // namespace

std::vector<QPointF> GraphPlotShapeMarks(const GraphSpec& spec, const std::vector<AxisScale>& scales, size_t index) {
  PlotFrame frame;
  if (!FrameOf(spec, scales, index, &frame)) return {};
  const PlotSpec& plot = spec.plots[index];
  std::vector<QPointF> marks = ShapeMarks(plot.kind, plot.data, plot.style, frame);
  // A bar running out of the axes area is marked where it is cut.
  const QRectF area = spec.area;
  for (QPointF& at : marks)
    at = QPointF(std::clamp(at.x(), area.left(), area.right()), std::clamp(at.y(), area.top(), area.bottom()));
  // The clamp moves an infinite coordinate to an edge, but NaN passes through it and is dropped
  // here, so the list can be shorter than the one ShapeMarks gave.
  std::erase_if(marks, [](const QPointF& at) { return !std::isfinite(at.x()) || !std::isfinite(at.y()); });
  return marks;
}

void DrawGraphPlot(const GraphSpec& spec, const std::vector<AxisScale>& scales, size_t index) {
  QvGcState* st = QvGetDrawState();
  if (!st || !st->painter) return;
  PlotFrame frame;
  if (!FrameOf(spec, scales, index, &frame)) return;
  const PlotSpec& plot = spec.plots[index];
  QvSetDrawSwitch(1);
  st->plotDrawing = true;
  // The matching restore() lifts the clip again; tick labels and titles outside the area would be
  // cut off if it stayed. IntersectClip narrows a clip already set instead of replacing it.
  st->painter->save();
  st->painter->setClipRect(spec.area, Qt::IntersectClip);
  DrawPlot(plot.kind, plot.data, plot.style, frame);
  st->painter->restore();
  st->plotDrawing = false;
}

void DrawGraph(const GraphSpec& spec, const std::vector<AxisScale>& scales) {
  QvGcState* st = QvGetDrawState();
  if (!st || !st->painter) return;
  // The frame, then the axes area.
  QvSetFill(spec.frameFill, 0, 0);
  QvSetColor(spec.frameColor);
  QvSetLineStyle(spec.frameColor == QV_COLOR_NONE ? 0 : spec.frameStyle);
  QvSetLineWidth(spec.frameWidth);
  if (spec.frameFill != QV_COLOR_NONE || spec.frameColor != QV_COLOR_NONE) QvFillRect(spec.frame);
  QvSetFill(spec.areaFill, 0, 0);
  if (spec.areaFill != QV_COLOR_NONE) {
    // Fill only: the outline of the box waits until the plots are drawn, so that it lies over
    // them.
    QvSetLineStyle(0);
    QvFillRect(spec.area);
  }
  // Plots, clipped to the axes area.
  const QPointF origin = spec.area.topLeft() / st->unitsPerInch;
  const QSizeF extent = spec.area.size() / st->unitsPerInch;
  QvSetPlotOrigin(static_cast<float>(origin.x()), static_cast<float>(origin.y()));
  QvSetPlotExtent(static_cast<float>(extent.width()), static_cast<float>(extent.height()));
  bool axesWanted = false;
  for (const PlotSpec& plot : spec.plots) {
    const PlotTypeInfo* type = FindPlotType(plot.kind);
    // One plot whose type has axes, or whose kind is unknown, is enough to show the box and axes.
    // Hidden plots count here too.
    if (!type || type->axes) axesWanted = true;
  }
  if (spec.plots.empty()) axesWanted = true;
  for (size_t i = 0; i < spec.plots.size(); ++i) DrawGraphPlot(spec, scales, i);
  if (axesWanted) {
    if (spec.areaColor != QV_COLOR_NONE && spec.areaStyle > 0) {
      QvSetFill(QV_COLOR_NONE, 0, 0);
      QvSetColor(spec.areaColor);
      QvSetLineStyle(spec.areaStyle);
      QvSetLineWidth(spec.areaWidth);
      QvFillRect(spec.area);
    }
    for (size_t i = 0; i < spec.axes.size(); ++i)
      if (!spec.axes[i].hidden) DrawAxis(spec, spec.axes[i], scales[i]);
  }
  if (!spec.title.isEmpty()) {
    QvSetTextFont(spec.titleFont, spec.titleSize);
    QvSetTextColor(spec.titleColor);
    const double top = std::min(spec.frame.top(), spec.area.top());
    // Centred over the axes area, not the frame. With the frame's top at 0 and the area's at 100,
    // the title's y is 0 + 100 * 0.35 = 35.
    QvDrawText(static_cast<float>(spec.area.center().x()),
               static_cast<float>(top + (spec.area.top() - top) * 0.35), spec.title, 0, 0);
  }
  QvSetPlotExtent(0, 0);
  QvSetLineStyle(1);
  QvSetLineWidth(0);
}

}  // namespace qvgr
