// Surfaces over a grid in the 3D box: faces filled by level colour or grid
// lines in the colour of the side that shows, or bars, drawn far to near so
// that near faces cover far ones.
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "qvgc.h"
#include "qvgcimpl.h"

namespace {

// Upper limit for both level tables. Too many codes are refused and the former codes stay, while
// too many thresholds empty the threshold table.
constexpr int16_t kMaxLevels = 1024;

// A point in data coordinates, before projection. Banding works on z here, so clipping has to
// happen before Project or Flat drops the height.
struct P3 {
  double x, y, z;
};

// Nodes with a NaN or infinite value count as missing: cells and bars that need them are left out,
// and the outline breaks there.
bool Finite(const P3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The face normal of a polygon (Newell's method) in box proportions, turned
// into view coordinates; +Z of the data is "up".
void FaceNormal(const QvGcState& s, const P3* v, int n, double view[3]) {
  // The cross products of successive corners are summed, so a quad whose corners do not lie in one
  // plane still gets a single averaged normal. Reversing the order of the corners reverses the
  // sum.
  double box[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const P3& a = v[i];
    const P3& b = v[(i + 1) % n];
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    double da[3], db[3];
    const double origin[3] = {v[0].x, v[0].y, v[0].z};
    qvgc::BoxDelta(s, origin, pa, da);
    qvgc::BoxDelta(s, origin, pb, db);
    box[0] += da[1] * db[2] - da[2] * db[1];
    box[1] += da[2] * db[0] - da[0] * db[2];
    box[2] += da[0] * db[1] - da[1] * db[0];
  }
  qvgc::ViewDirection(s, box, view);
}

struct Facing {
  bool visible;  // the side that turns towards the eye is one that shows
  bool top;      // that side is the top
};

// Which side of a face the eye sees; the box normal's +Z side is the top
// unless the side switch swaps them.
Facing SideSeen(const QvGcState& s, const P3* v, int n) {
  double normal[3];
  FaceNormal(s, v, n, normal);
  // The mean of the corners is the point at which the face is tested against the eye.
  P3 c{0, 0, 0};
  for (int i = 0; i < n; ++i) {
    c.x += v[i].x / n;
    c.y += v[i].y / n;
    c.z += v[i].z / n;
  }
  double p[3];
  qvgc::ViewCoords(s, c.x, c.y, c.z, p);
  bool top = qvgc::FacesEye(s, p, normal);
  if (!s.sideSwitch) top = !top;
  // The sides value is a bit set written by QvSetSides: 1 for top, 2 for bottom, 3 for both.
  return {(s.sides & (top ? 1 : 2)) != 0, top};
}

// Larger values are farther away; Draw sorts on them in descending order.
double Depth(const QvGcState& s, const P3& p) {
  double v[3];
  qvgc::ViewCoords(s, p.x, p.y, p.z, v);
  return v[2];
}

QPolygonF Project(const std::vector<P3>& points) {
  QPolygonF out;
  out.reserve(static_cast<int>(points.size()));
  for (const P3& p : points) {
    double dx, dy;
    QvProject3DPointF(p.x, p.y, p.z, &dx, &dy);
    out.append(QPointF(dx, dy));
  }
  return out;
}

// The part of a polygon where z >= level (keepAbove) or z < level.
std::vector<P3> ClipZ(const std::vector<P3>& in, double level, bool keepAbove) {
  std::vector<P3> out;
  if (in.empty()) return out;
  // A point exactly on the level belongs to the upper part, which matches IndexOf, where a value
  // equal to a threshold opens the next band.
  auto inside = [&](const P3& p) { return keepAbove ? p.z >= level : p.z < level; };
  for (size_t i = 0; i < in.size(); ++i) {
    const P3& a = in[i];
    const P3& b = in[(i + 1) % in.size()];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    // An edge that changes sides adds its crossing point. For corner heights 0, 4, 4 and level 2,
    // keeping the upper part gives a polygon of four points: two crossings at t = 0.5 and the two
    // high corners. Storing the level itself as z, not an interpolated value, makes the comparison
    // of a following clip exact.
    if (ia != ib && b.z != a.z) {
      const double t = (level - a.z) / (b.z - a.z);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level});
    }
  }
  return out;
}

// Maps heights to colour bands. When there are as many thresholds as codes the thresholds bound
// the bands, otherwise the range from zMin to zMax is split evenly. It keeps a reference to the
// state, so the state must outlive it, and Color needs at least one code.
class Levels {
 public:
  explicit Levels(const QvGcState& s, double zMin, double zMax)
      : m_s(s), m_lo(std::min(zMin, zMax)), m_hi(std::max(zMin, zMax)) {
    m_exact = s.levelThresholds.size() == s.levelCodes.size();
  }
  int Count() const { return static_cast<int>(m_s.levelCodes.size()); }
  int IndexOf(double z) const {
    const int n = Count();
    if (n <= 1) return 0;
    if (m_exact) {
      const auto& t = m_s.levelThresholds;
      // The first threshold is skipped because the first band has no lower bound. With thresholds
      // 0, 10, 20 a value of -5 gives 0, 10 gives 1 and 25 gives 2. The search relies on the
      // sorting done in QvSetLevelThresholds.
      return static_cast<int>(std::upper_bound(t.begin() + 1, t.end(), z) - (t.begin() + 1));
    }
    if (m_hi <= m_lo) return 0;
    // Four bands over 0 to 8 put 5 into floor(2.5) = 2. The top value 8 would give 4, and the
    // clamp below brings it back to the last band, as it does for values outside the range.
    const int k = static_cast<int>(std::floor((z - m_lo) / (m_hi - m_lo) * n));
    return std::clamp(k, 0, n - 1);
  }
  // Band k spans [Start(k), Start(k + 1)); the first starts at -inf, the
  // last ends at +inf.
  double Start(int k) const {
    if (k <= 0) return -HUGE_VAL;
    if (k >= Count()) return HUGE_VAL;
    if (m_exact) return m_s.levelThresholds[static_cast<size_t>(k)];
    return m_lo + (m_hi - m_lo) * k / Count();
  }
  QColor Color(int k) const { return QvLevelCodeColor(m_s.levelCodes[static_cast<size_t>(k)]); }

 private:
  const QvGcState& m_s;
  double m_lo, m_hi;
  bool m_exact = false;
};

// Leaves its pen and brush set on the painter; the Draw methods save and restore the painter
// around all filling.
void FillPolygon(QPainter* p, const QPolygonF& poly, const QColor& color, double pixel) {
  // A hairline of the fill's own colour closes the seams antialiasing leaves
  // between neighbouring faces.
  QPen seam(color, pixel);
  seam.setJoinStyle(Qt::MiterJoin);
  p->setPen(seam);
  p->setBrush(color);
  p->drawPolygon(poly);
}

// Where grid lines are drawn without fills: on a raster device a layer of
// its own, in which each face, drawn far to near, first clears what lies
// behind it, so lines of hidden faces do not show through near ones; the
// layer then goes over the picture (and any fill drawn before). Vector
// devices get the lines directly.
class LineLayer {
 public:
  explicit LineLayer(QPainter* target) : m_target(target) {
    QPaintDevice* device = target->device();
    const int type = device ? device->devType() : 0;
    // Returning here leaves m_painter inactive, and that is what the other methods test to learn
    // whether there is a layer.
    if (type != QInternal::Image && type != QInternal::Pixmap && type != QInternal::Widget) return;
    const qreal ratio = device->devicePixelRatioF();
    // The layer is sized in physical pixels so lines stay sharp: a width of 400 at ratio 1.5 gives
    // 600.
    m_layer = QImage(qRound(device->width() * ratio), qRound(device->height() * ratio),
                     QImage::Format_ARGB32_Premultiplied);
    if (m_layer.isNull()) return;
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    m_painter.begin(&m_layer);
    // The target's device transform already includes the pixel ratio and the painter of the layer
    // applies it again, so it is divided out once here.
    m_painter.setTransform(target->deviceTransform() * QTransform::fromScale(1 / ratio, 1 / ratio));
    m_painter.setRenderHints(target->renderHints());
  }
  ~LineLayer() {
    if (!m_painter.isActive()) return;
    // Painting on the layer has to end before the image is drawn elsewhere.
    m_painter.end();
    // The clip of the target is kept in device space, so it still applies.
    m_target->save();
    // The layer already holds device positions, so the target's own transform must not move them a
    // second time.
    m_target->resetTransform();
    m_target->drawImage(QPointF(0, 0), m_layer);
    m_target->restore();
  }
  QPainter* Painter() { return m_painter.isActive() ? &m_painter : m_target; }
  // A face in front of everything drawn so far hides it.
  void Occlude(const QPolygonF& face) {
    if (!m_painter.isActive()) return;
    m_painter.save();
    // Clear mode wipes the covered pixels to transparent whatever the brush colour; the restore
    // brings back normal painting for the lines that follow.
    m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(Qt::black);
    m_painter.drawPolygon(face);
    m_painter.restore();
  }

 private:
  QPainter* m_target;
  QImage m_layer;
  QPainter m_painter;
};

// One face of the surface or one bar, with the depth it is sorted by.
struct Item {
  double depth;
  // The grid node of a bar, or the corner of a cell with the lowest indices.
  int i, j;
};

// Draws one surface in a single call to Draw: it collects the cells or bars that have values,
// sorts them by depth and paints them in that order. With level codes set, faces are filled;
// without them, lines go through a LineLayer. The grid values are borrowed and must stay valid
// until Draw returns.
class SurfaceDrawer {
 public:
  SurfaceDrawer(QvGcState& s, const float* z, int nx, int ny, int xSkip, int ySkip, float xMin,
                float xMax, float yMin, float yMax, float zMin, float zMax)
      : m_s(s), m_z(z), m_nx(nx), m_ny(ny), m_xMin(xMin), m_xMax(xMax), m_yMin(yMin),
        m_yMax(yMax), m_zMin(zMin), m_zMax(zMax), m_levels(s, zMin, zMax) {
    // A skip of 0 uses every node and a skip of 2 every third one; negative skips count as 0.
    m_sx = std::max(1, xSkip + 1);
    m_sy = std::max(1, ySkip + 1);
    m_fill = !s.levelCodes.empty();
    m_pixel = qvgc::DevicePixelInUnits(s);
  }

  void Draw() {
    QPainter* p = m_s.painter;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, m_s.antialias);
    qvgc::ApplyClip(m_s);
    std::vector<Item> items;
    if (m_s.bars) {
      for (int j = 0; j < m_ny; j += m_sy)
        for (int i = 0; i < m_nx; i += m_sx) {
          P3 top = Node(i, j);
          if (!Finite(top)) continue;
          // A bar is sorted by the point halfway up its height.
          items.push_back({Depth(m_s, {top.x, top.y, (top.z + BarBase()) / 2}), i, j});
        }
    } else {
      for (int j = 0; j + 1 < m_ny; j += m_sy)
        for (int i = 0; i + 1 < m_nx; i += m_sx) {
          // The last cell is cut short when the step does not divide the grid: 6 nodes with step 2
          // give cells 0-2, 2-4 and 4-5. DrawCell repeats this calculation and has to stay in step
          // with it.
          const int i2 = std::min(i + m_sx, m_nx - 1), j2 = std::min(j + m_sy, m_ny - 1);
          const P3 q[4] = {Node(i, j), Node(i2, j), Node(i2, j2), Node(i, j2)};
          if (!Finite(q[0]) || !Finite(q[1]) || !Finite(q[2]) || !Finite(q[3])) continue;
          // The cell is a rectangle in x and y, so two opposite corners give its centre, while the
          // height needs all four.
          const P3 c{(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2,
                     (q[0].z + q[1].z + q[2].z + q[3].z) / 4};
          items.push_back({Depth(m_s, c), i, j});
        }
    }
    // Far faces first.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
    {
      // The block makes the layer reach the picture before the outline is drawn, and before the
      // restore below takes away the clip.
      std::unique_ptr<LineLayer> layer;
      // Without fills there must be a LineLayer object, as DrawCell and DrawBar use m_lines
      // without testing it for null.
      if (!m_fill) layer = std::make_unique<LineLayer>(p);
      m_lines = layer.get();
      for (const Item& it : items) {
        if (m_s.bars)
          DrawBar(it.i, it.j);
        else
          DrawCell(it.i, it.j);
      }
      m_lines = nullptr;
    }
    // Comes last, so the outline is drawn over the faces, including those nearer to the eye.
    if (m_s.outline) DrawOutline();
    p->restore();
  }

 private:
  double X(int i) const {
    // A single column is allowed for bars, and the test avoids dividing by zero for it.
    return m_nx > 1 ? m_xMin + (m_xMax - m_xMin) * i / (m_nx - 1) : m_xMin;
  }
  double Y(int j) const {
    return m_ny > 1 ? m_yMin + (m_yMax - m_yMin) * j / (m_ny - 1) : m_yMin;
  }
  P3 Node(int i, int j) const {
    // Values are stored row by row with x running fastest: in a grid 5 wide, node (2, 3) is value
    // 17.
    return {X(i), Y(j), static_cast<double>(m_z[static_cast<size_t>(j) * m_nx + i])};
  }
  // Bars start from the lower end of the range, even when the caller passes the limits in reverse.
  double BarBase() const { return std::min(m_zMin, m_zMax); }

  QPen LinePen(int16_t color) const {
    return qvgc::MakePen(m_s, color, m_s.lineWidth, m_s.lineStyle);
  }

  void DrawCell(int i, int j) {
    const int i2 = std::min(i + m_sx, m_nx - 1), j2 = std::min(j + m_sy, m_ny - 1);
    const P3 a = Node(i, j), b = Node(i2, j), c = Node(i2, j2), d = Node(i, j2);
    QPainter* p = m_s.painter;
    if (!m_fill) {
      const P3 quad[4] = {a, b, c, d};
      const Facing f = SideSeen(m_s, quad, 4);
      // A cell whose visible side is switched off returns before Occlude, so it does not hide the
      // lines behind it.
      if (!f.visible) return;
      const QPolygonF face = Project({a, b, c, d});
      // Clearing must come before the lines of this face, or it would wipe them out too.
      m_lines->Occlude(face);
      QPainter* lp = m_lines->Painter();
      lp->setPen(LinePen(f.top ? m_s.topColor : m_s.bottomColor));
      lp->setBrush(Qt::NoBrush);
      lp->drawPolygon(face);
      return;
    }
    // A triangle is always flat, so its height varies linearly and each band boundary is a
    // straight cut. The four corners of a cell need not lie in one plane.
    const P3 tris[2][3] = {{a, b, c}, {a, c, d}};
    for (const auto& t : tris) {
      // The halves are tested separately, since in a folded cell one may show its top and the
      // other its bottom.
      if (!SideSeen(m_s, t, 3).visible) continue;
      std::vector<P3> tri(t, t + 3);
      // Here the whole cell takes one colour from the mean of its four corners: heights 1, 2, 3
      // and 6 give the band of 3, the same for both triangles.
      if (m_s.levelMode == 2 || m_levels.Count() == 1) {
        FillPolygon(p, Project(tri), m_levels.Color(m_levels.IndexOf((a.z + b.z + c.z + d.z) / 4)),
                    m_pixel);
        continue;
      }
      const double zlo = std::min({t[0].z, t[1].z, t[2].z}), zhi = std::max({t[0].z, t[1].z, t[2].z});
      // Walks just the bands between the lowest and highest corner. A band of no height, from two
      // equal thresholds, clips to nothing and fails the size test.
      for (int k = m_levels.IndexOf(zlo); k <= m_levels.IndexOf(zhi); ++k) {
        std::vector<P3> band = ClipZ(ClipZ(tri, m_levels.Start(k), true), m_levels.Start(k + 1), false);
        if (band.size() >= 3) FillPolygon(p, Project(band), m_levels.Color(k), m_pixel);
      }
    }
  }

  void DrawBar(int i, int j) {
    const P3 node = Node(i, j);
    // The node distance times the step is the room for one bar. A range of 40 over 5 nodes with
    // step 2 gives 20, and a size of 0.8 makes the bar 16 wide, 8 to either side of its node.
    const double dx = (m_nx > 1 ? (m_xMax - m_xMin) / (m_nx - 1) : 1.0) * m_sx;
    const double dy = (m_ny > 1 ? (m_yMax - m_yMin) / (m_ny - 1) : 1.0) * m_sy;
    // Sizes outside the range above 0 up to 1, NaN included, fall back to 0.8; QvSetBars stores
    // them unchecked.
    auto size = [](float f) { return f > 0 && f <= 1 ? f : 0.8f; };
    const double hx = dx * size(m_s.barSize[0]) / 2, hy = dy * size(m_s.barSize[1]) / 2;
    const double z0 = BarBase(), z1 = node.z;
    const double x0 = node.x - hx, x1 = node.x + hx, y0 = node.y - hy, y1 = node.y + hy;
    // The six faces, each wound so that its normal points out of the box.
    const std::vector<std::vector<P3>> faces = {
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // top
        {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},  // bottom
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // front (y0)
        {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}},  // back (y1)
        {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}},  // left (x0)
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // right (x1)
    };
    const QColor base = m_fill ? m_levels.Color(m_levels.IndexOf(z1)) : QColor();
    QPainter* p = m_s.painter;
    // The box is convex, so the faces that turn to the eye do not cover one another and need no
    // sorting among themselves.
    for (size_t f = 0; f < faces.size(); ++f) {
      double normal[3];
      FaceNormal(m_s, faces[f].data(), 4, normal);
      // Corners 0 and 2 are diagonally opposite, so their midpoint is the centre of the face.
      const P3& v = faces[f][0];
      double at[3];
      qvgc::ViewCoords(m_s, (v.x + faces[f][2].x) / 2, (v.y + faces[f][2].y) / 2,
                       (v.z + faces[f][2].z) / 2, at);
      // A bar below its base turns inside out; its faces are seen from the
      // other side.
      const bool out = qvgc::FacesEye(m_s, at, normal) == (z1 >= z0);
      if (!out) continue;
      // Faces 0 and 1 are top and bottom and keep the plain colour. The factor 125 divides the
      // brightness by 1.25, so 250 becomes 200 on the sides.
      if (m_fill) {
        // The sides a little darker than the top, so the bars read as boxes.
        FillPolygon(p, Project(faces[f]), f < 2 ? base : base.darker(125), m_pixel);
      } else {
        const QPolygonF face = Project(faces[f]);
        m_lines->Occlude(face);
        QPainter* lp = m_lines->Painter();
        lp->setPen(LinePen(m_s.topColor));
        lp->setBrush(Qt::NoBrush);
        lp->drawPolygon(face);
      }
    }
  }

  void DrawOutline() {
    std::vector<P3> edge;
    auto add = [&](int i, int j) { edge.push_back(Node(i, j)); };
    // The four loops walk once round the border and come back to node (0, 0), which closes the
    // line. They visit each border node whatever the skips; a 3 by 3 grid gives 9 points, the
    // first one twice.
    for (int i = 0; i < m_nx; ++i) add(i, 0);
    for (int j = 1; j < m_ny; ++j) add(m_nx - 1, j);
    for (int i = m_nx - 2; i >= 0; --i) add(i, m_ny - 1);
    for (int j = m_ny - 2; j >= 0; --j) add(0, j);
    QPainter* p = m_s.painter;
    p->setPen(qvgc::MakePen(m_s, m_s.outlineColor, m_s.outlineWidth, m_s.outlineStyle));
    p->setBrush(Qt::NoBrush);
    // Missing values break the outline.
    std::vector<P3> run;
    // Draws the points gathered so far and starts afresh; a lone point between two gaps has no
    // line and is dropped.
    auto flush = [&] {
      if (run.size() >= 2) p->drawPolyline(Project(run));
      run.clear();
    };
    for (const P3& v : edge) {
      if (!Finite(v)) {
        flush();
        continue;
      }
      run.push_back(v);
    }
    // The last run has no missing value after it to end it.
    flush();
  }

  QvGcState& m_s;
  const float* m_z;
  int m_nx, m_ny;
  double m_xMin, m_xMax, m_yMin, m_yMax, m_zMin, m_zMax;
  Levels m_levels;
  int m_sx = 1, m_sy = 1;
  bool m_fill = false;
  double m_pixel = 1.0;
  // Not owned; it points to the layer held in Draw and is reset to null before that layer is
  // destroyed.
  LineLayer* m_lines = nullptr;  // while grid lines are drawn
};

// Contours on a plane of constant Z: each grid cell as two triangles, so
// that a level crosses a triangle in at most one straight piece.
class ContourDrawer {
 public:
  ContourDrawer(QvGcState& s, const float* z, int nx, int ny, float xMin, float xMax, float yMin,
                float yMax, float zMin, float zMax, double planeZ)
      : m_s(s), m_z(z), m_nx(nx), m_ny(ny), m_xMin(xMin), m_xMax(xMax), m_yMin(yMin),
        m_yMax(yMax), m_planeZ(planeZ), m_levels(s, zMin, zMax) {
    m_pixel = qvgc::DevicePixelInUnits(s);
  }

  void Draw(bool fill, bool lines) {
    QPainter* p = m_s.painter;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, m_s.antialias);
    qvgc::ApplyClip(m_s);
    // All bands first, so that no fill covers a line.
    if (fill) ForEachTriangle([&](const std::vector<P3>& t) { FillBands(t); });
    // Lines mark the boundaries between bands, so a single level has none to draw.
    if (lines && m_levels.Count() > 1) {
      p->setPen(qvgc::MakePen(m_s, m_s.topColor, m_s.lineWidth, m_s.lineStyle));
      p->setBrush(Qt::NoBrush);
      ForEachTriangle([&](const std::vector<P3>& t) { DrawCrossings(t); });
    }
    p->restore();
  }

 private:
  // Unlike the surface, this divides without a test: QvDrawContourGrid turns away grids with fewer
  // than 2 nodes either way.
  double X(int i) const { return m_xMin + (m_xMax - m_xMin) * i / (m_nx - 1); }
  double Y(int j) const { return m_yMin + (m_yMax - m_yMin) * j / (m_ny - 1); }
  P3 Node(int i, int j) const {
    return {X(i), Y(j), static_cast<double>(m_z[static_cast<size_t>(j) * m_nx + i])};
  }
  // Keeps x and y but replaces the height with that of the plane.
  QPointF Flat(const P3& v) const {
    double dx, dy;
    QvProject3DPointF(v.x, v.y, m_planeZ, &dx, &dy);
    return {dx, dy};
  }

  // Passes the two triangles of each cell to the callback, split along the same diagonal as in
  // DrawCell. A cell with a missing corner is left out, and there is no skipping of nodes.
  template <class F>
  void ForEachTriangle(F f) const {
    for (int j = 0; j + 1 < m_ny; ++j)
      for (int i = 0; i + 1 < m_nx; ++i) {
        const P3 a = Node(i, j), b = Node(i + 1, j), c = Node(i + 1, j + 1), d = Node(i, j + 1);
        if (!Finite(a) || !Finite(b) || !Finite(c) || !Finite(d)) continue;
        f({a, b, c});
        f({a, c, d});
      }
  }

  void FillBands(const std::vector<P3>& tri) {
    const double zlo = std::min({tri[0].z, tri[1].z, tri[2].z});
    const double zhi = std::max({tri[0].z, tri[1].z, tri[2].z});
    for (int k = m_levels.IndexOf(zlo); k <= m_levels.IndexOf(zhi); ++k) {
      // Cutting happens at the true heights; the pieces are laid on the plane afterwards.
      const std::vector<P3> band =
          ClipZ(ClipZ(tri, m_levels.Start(k), true), m_levels.Start(k + 1), false);
      if (band.size() < 3) continue;
      QPolygonF flat;
      for (const P3& v : band) flat.append(Flat(v));
      FillPolygon(m_s.painter, flat, m_levels.Color(k), m_pixel);
    }
  }

  void DrawCrossings(const std::vector<P3>& tri) {
    // Band 0 starts at minus infinity, so the first line belongs to level 1.
    for (int k = 1; k < m_levels.Count(); ++k) {
      const double level = m_levels.Start(k);
      QPointF ends[2];
      int n = 0;
      for (int e = 0; e < 3 && n < 2; ++e) {
        const P3& a = tri[static_cast<size_t>(e)];
        const P3& b = tri[static_cast<size_t>((e + 1) % 3)];
        // A corner exactly on the level counts as above it, so a triangle has either no crossing
        // or two. Passing this test also means the two heights differ, so the division below
        // cannot be by zero.
        if ((a.z >= level) == (b.z >= level)) continue;
        // For corner heights 0, 10, 20 and level 5 the first edge crosses at t = 0.5, the second
        // not at all, and the third, from 20 to 0, at 0.75.
        const double t = (level - a.z) / (b.z - a.z);
        ends[n++] = Flat({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level});
      }
      if (n == 2) m_s.painter->drawLine(ends[0], ends[1]);
    }
  }

  QvGcState& m_s;
  const float* m_z;
  int m_nx, m_ny;
  double m_xMin, m_xMax, m_yMin, m_yMax, m_planeZ;
  Levels m_levels;
  double m_pixel = 1.0;
};

}  // namespace

// Declares s in the calling function and leaves it when no scope is active. It returns no value,
// so QvSetLevelColors makes the check itself to report 1.
#define QVGC_STATE_OR_RETURN   \
  QvGcState* s = QvGetDrawState(); \
  if (!s) return

void QvSetTopColor(int16_t color) {
  QVGC_STATE_OR_RETURN;
  s->topColor = color;
}

void QvSetBottomColor(int16_t color) {
  QVGC_STATE_OR_RETURN;
  s->bottomColor = color;
}

void QvSetSides(const char* sides) {
  QVGC_STATE_OR_RETURN;
  if (!sides) return;
  std::string t(sides);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Any other word leaves the present setting alone.
  if (t == "top") s->sides = 1;
  else if (t == "bottom") s->sides = 2;
  else if (t == "both") s->sides = 3;
}

void QvSetSideSwitch(int16_t on) {
  QVGC_STATE_OR_RETURN;
  s->sideSwitch = on ? 1 : 0;
}

void QvSetBars(int16_t on, float xSize, float ySize) {
  QVGC_STATE_OR_RETURN;
  s->bars = on;
  s->barSize[0] = xSize;
  s->barSize[1] = ySize;
}

// Switching the outline on is not enough: MakePen gives no line for a style of 0 or less or for
// the no-colour code.
void QvSetOutline(int16_t on, int16_t color, int16_t style, int16_t widthPoints) {
  QVGC_STATE_OR_RETURN;
  s->outline = on;
  s->outlineColor = color;
  s->outlineStyle = style;
  s->outlineWidth = widthPoints;
}

// Returns 0 on success and 1 on failure, and except when there is no state records the same result
// in levelTableWord. A null or empty list clears the thresholds as well and is a success.
int16_t QvSetLevelColors(const int16_t* codes, int16_t count, int16_t mode) {
  QvGcState* s = QvGetDrawState();
  if (!s) return 1;
  if (!codes || count <= 0) {
    s->levelCodes.clear();
    s->levelThresholds.clear();
    s->levelMode = 0;
    s->levelTableWord = 0;
    return 0;
  }
  if (count > kMaxLevels) {
    s->levelTableWord = 1;
    return 1;
  }
  // Thresholds are left as they are. Levels compares the two counts when drawing starts, so the
  // tables may be set in either order.
  s->levelCodes.assign(codes, codes + count);
  s->levelMode = mode;
  s->levelTableWord = 0;
  return 0;
}

void QvSetLevelThresholds(const double* levels, int16_t count) {
  QVGC_STATE_OR_RETURN;
  if (!levels || count <= 0 || count > kMaxLevels) {
    s->levelThresholds.clear();
    return;
  }
  s->levelThresholds.assign(levels, levels + count);
  // Levels searches this table by bisection and so needs it ascending; callers may pass the levels
  // in any order.
  std::sort(s->levelThresholds.begin(), s->levelThresholds.end());
}

QColor QvLevelCodeColor(int16_t code) {
  // Zero and negative codes name palette entries, -3 being entry 3, and wrap round at the palette
  // size. Widening to int first lets -32768 be negated without overflow.
  if (code <= 0) return QvColorFromIndex(static_cast<int16_t>((-static_cast<int>(code)) % QV_PALETTE_SIZE));
  if (code >= 50 && code <= 174) {
    // Hue from blue (240 degrees) down to red (0).
    const double t = (code - 50) / 124.0;
    // Code 50 gives 240 degrees, 112 gives t = 0.5 and so 120, green, and 174 gives 0.
    return QColor::fromHsvF(static_cast<float>((1.0 - t) * 240.0 / 360.0), 1.0f, 1.0f);
  }
  // Codes 1 to 49 and those above 174 have no colour of their own and become palette entry 0.
  return QvColorFromIndex(0);
}

void QvDrawSurfaceGrid(const float* z, int16_t nx, int16_t ny, int16_t xSkip, int16_t ySkip,
                       float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  QVGC_STATE_OR_RETURN;
  if (!s->painter || !s->enabled3D || !z || nx < 1 || ny < 1) return;
  // Faces need two nodes in both directions, but bars can stand on a single row or node.
  if (!s->bars && (nx < 2 || ny < 2)) return;
  // Paints the pending line work first, so that the surface comes over it in drawing order.
  qvgc::EndStroke(*s);
  SurfaceDrawer(*s, z, nx, ny, xSkip, ySkip, xMin, xMax, yMin, yMax, zMin, zMax).Draw();
}

void QvDrawContourGrid(const float* z, int16_t nx, int16_t ny, float xMin, float xMax, float yMin,
                       float yMax, float zMin, float zMax, int16_t plane, int16_t fill,
                       int16_t lines) {
  QVGC_STATE_OR_RETURN;
  // Level codes are required here even for lines alone, since they determine how many bands there
  // are.
  if (!s->painter || !s->enabled3D || !z || nx < 2 || ny < 2 || s->levelCodes.empty()) return;
  qvgc::EndStroke(*s);
  // Zero puts the contours on the floor of the box, anything else on its upper limit.
  const double planeZ = plane ? s->boxMax[2] : s->boxMin[2];
  ContourDrawer(*s, z, nx, ny, xMin, xMax, yMin, yMax, zMin, zMax, planeZ)
      .Draw(fill != 0, lines != 0);
}

// Gathers values that arrive in pieces into one block, because the drawers index the grid as a
// single array.
void QvDrawSurfaceSpans(const QvSpanSource& z, int16_t nx, int16_t ny, int16_t xSkip,
                        int16_t ySkip, float xMin, float xMax, float yMin, float yMax, float zMin,
                        float zMax) {
  if (nx < 1 || ny < 1) return;
  const int64_t n = static_cast<int64_t>(nx) * ny;
  if (z.Count() < n) return;
  std::vector<float> values(static_cast<size_t>(n));
  for (int64_t at = 0; at < n;) {
    const float* data = nullptr;
    int64_t k = z.Span(at, &data);
    // A source that fails midway ends the call with nothing drawn, not a partly filled surface.
    // Requiring a positive count also guarantees that the loop moves on.
    if (k <= 0 || !data) return;
    // A span may reach past the grid, so the copy is cut to what still fits into the block.
    k = std::min(k, n - at);
    std::memcpy(values.data() + at, data, static_cast<size_t>(k) * sizeof(float));
    at += k;
  }
  QvDrawSurfaceGrid(values.data(), nx, ny, xSkip, ySkip, xMin, xMax, yMin, yMax, zMin, zMax);
}
