// The pictures of the 3D palette's tools: each plot kind made as its
// palette button makes it (so with that kind's settings), drawn by the
// plots' own drawing from a small fixture in a box turned as a new 3D graph
// turns it; each plane drawn in its place in the box; an empty 3D graph as
// its box and axes.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "g3dclass.h"
#include "qvgallery.h"
#include "qvgc.h"

namespace {

// The fixture's box: X 0 to 4, Y 0 to 3, Z 0 to 4.
constexpr float kX = 4.0f, kY = 3.0f, kZ = 4.0f;

// A hill over the box's floor, sampled on an nx x ny grid.
Qv3DGridRecord Hill(int16_t nx, int16_t ny, int16_t skip) {
  Qv3DGridRecord r;
  r.nx = nx;
  r.ny = ny;
  r.xSkip = r.ySkip = skip;
  r.xMax = kX;
  r.yMax = kY;
  r.zMin = 3.4e38f;
  r.zMax = -3.4e38f;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double x = kX * i / (nx - 1), y = kY * j / (ny - 1);
      const float z = static_cast<float>(0.4 + 1.6 * (1 + std::sin(x * 1.3)) * (0.5 + 0.5 * std::cos(y * 1.1)));
      r.z.push_back(z);
      r.zMin = std::min(r.zMin, z);
      r.zMax = std::max(r.zMax, z);
    }
  return r;
}

// The box turned as a new 3D graph turns it, filling the rectangle.
void Project(const QRectF& rect, float unitsPerInch) {
  QvGcState* s = QvGetDrawState();
  const CQvGcGraph3D graph;
  const CQvGcGraph3D::View& v = graph.Settings();
  QvEnable3D(0);
  QvSet3DWorkBox(v.box[0], v.box[1], v.box[2]);
  QvSet3DView(v.rotation, v.tilt, v.distance);
  s->deviceRect = rect.toRect();
  s->scaleX = s->scaleY = 1.0f;
  const QRectF area = rect.adjusted(1, 1, -1, -1);
  QvSetPlotOrigin(static_cast<float>(area.left() / unitsPerInch), static_cast<float>(area.top() / unitsPerInch));
  QvSetPlotExtent(static_cast<float>(area.width() / unitsPerInch), static_cast<float>(area.height() / unitsPerInch));
  s->flags = 1;
  QvSetDrawFlagA(0);
  QvSetDrawFlagB(0);
  QvSetTextState(0);
  QvSet3DRanges(0, 1, kX, 0, 1, kY, 0, 1, kZ);
  QvEnable3D(1);
}

// Where the box's corners fall.
QRectF BoxExtent() {
  QRectF extent;
  for (float x : {0.0f, kX})
    for (float y : {0.0f, kY})
      for (float z : {0.0f, kZ}) {
        double dx = 0, dy = 0;
        QvProject3DPointF(x, y, z, &dx, &dy);
        extent |= QRectF(dx, dy, 0.01, 0.01);
      }
  return extent;
}

// The box's floor and back walls, faint, so each picture stands in its box.
void DrawBox(QPainter& painter) {
  auto at = [](float x, float y, float z) {
    double dx = 0, dy = 0;
    QvProject3DPointF(x, y, z, &dx, &dy);
    return QPointF(dx, dy);
  };
  painter.save();
  painter.setPen(QPen(QColor(160, 160, 160), 0));
  painter.setBrush(Qt::NoBrush);
  const QPointF floor[4] = {at(0, 0, 0), at(kX, 0, 0), at(kX, kY, 0), at(0, kY, 0)};
  painter.drawPolygon(floor, 4);
  painter.drawLine(at(0, kY, 0), at(0, kY, kZ));
  painter.drawLine(at(kX, kY, 0), at(kX, kY, kZ));
  painter.drawLine(at(0, kY, kZ), at(kX, kY, kZ));
  painter.restore();
}

// Twelve points of a rising spiral, and the plane the regression kinds fit
// to them.
struct Spiral {
  std::vector<float> x, y, z;
  Spiral() {
    for (int k = 0; k < 12; ++k) {
      const double t = k * 0.55;
      x.push_back(static_cast<float>(2 + 1.7 * std::cos(t)));
      y.push_back(static_cast<float>(1.5 + 1.3 * std::sin(t)));
      z.push_back(static_cast<float>(0.3 + k * 0.3));
    }
  }
};

// An empty 3D graph: the rest of its box, and its three axes in front with
// a tick at each unit.
void DrawEmptyGraph(QPainter& painter) {
  auto at = [](float x, float y, float z) {
    double dx = 0, dy = 0;
    QvProject3DPointF(x, y, z, &dx, &dy);
    return QPointF(dx, dy);
  };
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(160, 160, 160), 0));
  painter.drawLine(at(0, 0, kZ), at(kX, 0, kZ));
  painter.drawLine(at(0, 0, kZ), at(0, kY, kZ));
  painter.drawLine(at(kX, 0, 0), at(kX, 0, kZ));
  painter.drawLine(at(kX, 0, kZ), at(kX, kY, kZ));
  painter.setPen(QPen(QColor(0, 0, 0), 0));
  const float t = 0.3f;
  painter.drawLine(at(0, 0, 0), at(kX, 0, 0));
  for (int i = 0; i <= kX; ++i) painter.drawLine(at(i, 0, 0), at(i, -t, 0));
  painter.drawLine(at(kX, 0, 0), at(kX, kY, 0));
  for (int j = 0; j <= kY; ++j) painter.drawLine(at(kX, j, 0), at(kX + t, j, 0));
  painter.drawLine(at(0, 0, 0), at(0, 0, kZ));
  for (int k = 0; k <= kZ; ++k) painter.drawLine(at(0, 0, k), at(0, -t, k));
  painter.restore();
}

template <class T>
CQvRef<T> Made(CQvObject* made) {
  CQvRef<CQvObject> keep(made);
  return CQvRef<T>(dynamic_cast<T*>(made));
}

bool DrawKind(QPainter& painter, int id, float unitsPerInch) {
  if (id == QV_GALLERY_EMPTY_3D) {
    DrawEmptyGraph(painter);
    return true;
  }
  if (CQvRef<CQvContourPlot> contour = Made<CQvContourPlot>(QvContourGalleryCallback(static_cast<uint16_t>(id)))) {
    const Qv3DGridRecord r = Hill(9, 7, 0);
    QvDrawSurfaceRecord(contour->Get(), r, {}, &contour->GetContour());
    return true;
  }
  if (CQvRef<CQvSurfacePlot> surface = Made<CQvSurfacePlot>(QvSurfaceGalleryCallback(static_cast<uint16_t>(id)))) {
    // The spline kinds draw a finer grid than the data's, the coarse ones
    // every other line of it.
    const bool fine = id == 28103 || id == 28108, coarse = id == 28113 || id == 28114;
    const Qv3DGridRecord r = fine ? Hill(13, 10, 0) : Hill(coarse ? 9 : 7, coarse ? 7 : 5, coarse ? 1 : 0);
    CQvSurfacePlot::Settings s = surface->Get();
    if (s.bars) {
      s.barX = 0.6f;
      s.barY = 0.6f;
    }
    QvDrawSurfaceRecord(s, r, {}, nullptr);
    return true;
  }
  if (CQvRef<CQvLine3DPlot> line = Made<CQvLine3DPlot>(QvLine3DGalleryCallback(static_cast<uint16_t>(id)))) {
    CQvLine3DPlot::Settings s = line->Get();
    // Symbols at a size a button shows.
    s.symbolSize = static_cast<float>(2.6 / unitsPerInch);
    s.symbolShape = QV_SYM_CIRCLE;
    const Spiral p;
    const float plane[3] = {0.4f, 0.35f, 0.25f};
    QvDrawLine3DPoints(s, p.x.data(), p.y.data(), p.z.data(), static_cast<int32_t>(p.x.size()),
                       s.regression ? plane : nullptr);
    return true;
  }
  if (CQvRef<CQv3DGrid> grid = Made<CQv3DGrid>(QvGrid3DGalleryCallback(static_cast<uint16_t>(id)))) {
    CQv3DGrid::Settings& s = grid->Get();
    float at = 0.0f;
    CQv3DGrid::ResolvePlanePosition(s.position.mode, s.position.value, s.orientation, at);
    Qv3DPoint corners[4];
    if (grid->GetPlaneCorners(corners, s.orientation, at)) {
      QPointF q[4];
      for (int i = 0; i < 4; ++i) q[i] = QPointF(corners[i].x, corners[i].y);
      painter.save();
      painter.setPen(QPen(QvColorFromIndex(s.borderColor), 0));
      painter.setBrush(QColor(200, 220, 255));
      painter.drawPolygon(q, 4);
      painter.restore();
    }
    grid->SetCornersValid(0);
    grid->DrawPlane(nullptr);
    return true;
  }
  return false;
}

}  // namespace

bool QvDraw3DGalleryPicture(QPainter& painter, const QRectF& rect, int galleryId) {
  if ((galleryId < 28100 || galleryId > 28120) && galleryId != QV_GALLERY_EMPTY_3D) return false;
  if (rect.isEmpty()) return false;
  constexpr float kUnitsPerInch = 96.0f;
  bool drawn = false;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  // The projection leaves room round the box for the axes' labels, which a
  // picture has not: the box is fitted to the rectangle.
  QRectF extent;
  {
    CQvGcScope scope(&painter, kUnitsPerInch);
    Project(rect, kUnitsPerInch);
    extent = BoxExtent();
    QvEnable3D(0);
  }
  const QRectF target = rect.adjusted(1, 1, -1, -1);
  if (extent.width() > 1 && extent.height() > 1) {
    const double k = std::min(target.width() / extent.width(), target.height() / extent.height());
    painter.translate(target.center());
    painter.scale(k, k);
    painter.translate(-extent.center());
  }
  {
    CQvGcScope scope(&painter, kUnitsPerInch);
    Project(rect, kUnitsPerInch);
    DrawBox(painter);
    drawn = DrawKind(painter, galleryId, kUnitsPerInch);
    QvEnable3D(0);
  }
  painter.restore();
  return drawn;
}
