// The pictures of the polar and Smith tools: a new chart of the kind drawn
// by its own drawing, its plot made as the palette button makes it and
// drawn from a small fixture by the plots' own block drawing; an empty
// chart of the graph types palette as its grid.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "qvgallery.h"
#include "qvgc.h"
#include "qvgrp.h"
#include "qvgrpimpl.h"

namespace {

template <class T>
CQvRef<T> Made(CQvObject* made) {
  CQvRef<CQvObject> keep(made);
  return CQvRef<T>(dynamic_cast<T*>(made));
}

// The chart's square filling the rectangle.
QTransform SquareOnto(const QRectF& square, const QRectF& rect) {
  const QRectF target = rect.adjusted(1, 1, -1, -1);
  const double k = std::min(target.width(), target.height()) / square.height();
  QTransform t;
  t.translate(target.center().x(), target.center().y());
  t.scale(k, k);
  t.translate(-square.center().x(), -square.center().y());
  return t;
}

qvgrp::PolarDrawing DrawingOf(const QvChartLineLook& s, float symbolInches) {
  return {s.drawOption, s.lineStyle, s.lineColor, s.lineWidth, s.lineFirst, s.symbolShape,
          s.symbolColor, s.symbolLineWidth, s.showSymbols, symbolInches, nullptr, nullptr};
}

// An empty chart (the graph types palette's) is its grid alone.
void DrawPolar(int id, const QRectF& rect, float symbolInches, bool empty) {
  CQvRef<CQvPolarLinePlot> plot = Made<CQvPolarLinePlot>(
      QvPolarGalleryCallback(static_cast<uint16_t>(empty ? QV_GALLERY_POLAR_LINE : id)));
  if (!plot) return;
  CQvRef<CQvGcGraphPolar> graph(new CQvGcGraphPolar);
  CQvGcAxesPolar* axes = graph->GetPolarAxes();
  if (!axes) return;
  // The chart with its grid and without its labels, which do not read at
  // a button's size: the axes' own grid drawing, given no labels.
  axes->Polar().hidden = 1;
  const QTransform toDevice = SquareOnto(graph->PolarSquare(), rect);
  graph->Draw(toDevice);
  graph->PreparePolarGrid();
  const CQvGcAxesPolar::Settings& p = axes->Polar();
  const CQvGcAxes::Data& base = axes->AxesBase();
  const bool zero = p.radialOrigin == 2;
  const float last = axes->GetRangeLast(0), first = zero ? 0.0f : axes->GetRangeFirst(0);
  QvSetColor(8);
  QvDrawPolarGrid(last, first, zero, nullptr, static_cast<int16_t>(std::max(0, axes->GetTickCount(0) - 1)),
                  axes->GetTickCount(1), 0, 0, p.radialAxis, p.radialGrid, 0, p.angularAxis, p.angularGrid, 8,
                  base.lineStyle, base.lineWidth);
  if (empty) return;
  // A rose of three petals, the angles in radians as the block drawing
  // takes them.
  std::vector<float> r, a;
  for (int k = 0; k <= 24; ++k) {
    const double t = k * M_PI / 12;
    r.push_back(static_cast<float>(last * (0.25 + 0.65 * std::fabs(std::cos(1.5 * t)))));
    a.push_back(static_cast<float>(t));
  }
  qvgrp::PolarDrawing d = DrawingOf(plot->Settings(), symbolInches);
  if (d.showSymbols) {
    // Every other point: symbols a button can tell apart.
    d.showSymbols = 2;
  }
  qvgrp::DrawBlock(d, r.data(), a.data(), static_cast<int32_t>(r.size()));
}

void DrawSmith(const QRectF& rect, float symbolInches, bool empty) {
  CQvRef<CQvSmithPlot> plot = Made<CQvSmithPlot>(QvPolarGalleryCallback(QV_GALLERY_SMITH));
  if (!plot) return;
  CQvRef<CQvGcGraphSmith> graph(new CQvGcGraphSmith);
  const QTransform toDevice = SquareOnto(graph->ChartSquare(), rect);
  graph->Draw(toDevice);
  graph->PrepareChart();
  // The chart's own circles: constant resistance 0.3, 1 and 3 and constant
  // reactance +-1, then the fixture's impedances: a load swept in
  // frequency, resistance 0.5 with reactance from -2 to 2.
  qvgrp::PolarDrawing grid = DrawingOf(plot->Settings(), symbolInches);
  grid.lineColor = 8;
  grid.showSymbols = 0;
  std::vector<float> m, a;
  auto curve = [&](auto impedance, int steps) {
    m.clear();
    a.clear();
    for (int k = 0; k <= steps; ++k) {
      float mk = 0, ak = 0;
      const auto [re, im] = impedance(static_cast<double>(k) / steps);
      if (CQvSmithPlot::MapImpedance(re, im, mk, ak)) {
        m.push_back(mk);
        a.push_back(ak);
      }
    }
  };
  for (double r : {0.3, 1.0, 3.0}) {
    curve([r](double t) { return std::pair<double, double>(r, std::tan((t - 0.5) * 3.1)); }, 40);
    qvgrp::DrawBlock(grid, m.data(), a.data(), static_cast<int32_t>(m.size()));
  }
  for (double x : {-1.0, 1.0}) {
    curve([x](double t) { return std::pair<double, double>(std::tan(t * 1.55), x); }, 40);
    qvgrp::DrawBlock(grid, m.data(), a.data(), static_cast<int32_t>(m.size()));
  }
  if (empty) return;
  curve([](double t) { return std::pair<double, double>(0.5, -2 + 4 * t); }, 12);
  qvgrp::PolarDrawing look = DrawingOf(plot->Settings(), symbolInches);
  if (look.showSymbols) look.showSymbols = 3;
  qvgrp::DrawBlock(look, m.data(), a.data(), static_cast<int32_t>(m.size()));
}

}  // namespace

bool QvDrawPolarGalleryPicture(QPainter& painter, const QRectF& rect, int galleryId) {
  const bool empty = galleryId == QV_GALLERY_EMPTY_POLAR || galleryId == QV_GALLERY_EMPTY_SMITH;
  if ((galleryId != QV_GALLERY_POLAR_LINE && galleryId != QV_GALLERY_POLAR_SCATTER &&
       galleryId != QV_GALLERY_SMITH && !empty) ||
      rect.isEmpty())
    return false;
  constexpr float kUnitsPerInch = 96.0f;
  const float symbolInches = 1.6f / kUnitsPerInch;
  painter.save();
  {
    CQvGcScope scope(&painter, kUnitsPerInch);
    if (galleryId == QV_GALLERY_SMITH || galleryId == QV_GALLERY_EMPTY_SMITH) DrawSmith(rect, symbolInches, empty);
    else DrawPolar(galleryId, rect, symbolInches, empty);
  }
  painter.restore();
  return true;
}
