/*
 * Keeps the layout, view and children of a 3D graph, and makes the objects of the 3D gallery.
 * PrepareProjection turns the frame, inner area, view and axis ranges into the shared drawing
 * state that 3D drawing projects through; OnAxesUsed runs it and adds the plane a plot lies on.
 * Axes and planes are numbered children, found by name and index and made on request. A new size
 * goes through SetFrameSize, which scales the children and remembers the size they now fit. The
 * callbacks at the end turn a command id into an object with that kind's attributes set.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "g3dclass.h"
#include "gsattr.h"
#include "gsvalues.h"
#include "qvexcept.h"
#include "qvgc.h"

using View3D = CQvGcGraph3D::View;
QV3D_IMPLEMENT_CLASS(CQvGcGraph3D, CQvGcGraph, m_v,
                     QV3D_FIELD(View3D, ATTR_VIEW_TILT, Float, tilt),
                     QV3D_FIELD(View3D, ATTR_VIEW_ROTATION, Float, rotation),
                     QV3D_FIELD(View3D, ATTR_VIEW_DISTANCE, Float, distance),
                     QV3D_FIELD(View3D, ATTR_WORKBOX_X, Float, box[0]),
                     QV3D_FIELD(View3D, ATTR_WORKBOX_Y, Float, box[1]),
                     QV3D_FIELD(View3D, ATTR_WORKBOX_Z, Float, box[2]),
                     QV3D_FIELD(View3D, ATTR_BOX_LINE_STYLE, Short, boxLineStyle),
                     QV3D_FIELD(View3D, ATTR_BOX_LINE_COLOR, Short, boxLineColor),
                     QV3D_FIELD(View3D, ATTR_BOX_LINE_WIDTH, Short, boxLineWidth),
                     QV3D_FIELD(View3D, ATTR_BOX_FILL_COLOR, Short, boxFillColor),
                     QV3D_FIELD(View3D, ATTR_BOX_FILL_PATTERN, Short, boxFillPattern),
                     QV3D_FIELD(View3D, ATTR_BOX_PATTERN_COLOR, Short, boxPatternColor))

CQvGcGraph3D::CQvGcGraph3D() {
  // The base's frame and colours as a 3D graph starts: no frame line, the
  // inner area a tenth in from the frame.
  Data& d = m_d;
  d.borderColor = QV_COLOR_NONE;
  d.borderStyle = 1;
  d.borderWidth = 0;
  d.fillColor = QV_COLOR_NONE;
  d.fillPattern = 0;
  d.patternColor = 0;
  d.axesFrameColor = 15;
  d.axesFillColor = QV_COLOR_NONE;
  d.size[0] = 9.0f;
  d.size[1] = 6.84f;
  d.origin[0] = 1.0f;
  d.origin[1] = 0.8f;
  // For the starting size the area begins 0.9 and 0.684 in from the frame's corner and measures
  // 7.2 by 5.472.
  for (int i = 0; i < 2; ++i) {
    d.areaOrigin[i] = 0.1f * d.size[i];
    d.areaSize[i] = 0.8f * d.size[i];
  }
  m_v.rotation = 30.0f;
  m_v.tilt = 30.0f;
  // If something throws here, the error is reported and the graph still exists; GetAxes3D can make
  // the axes later.
  try {
    SetContainerCoordSystem(new CQvCoordSystem2D);
    CQvRef<CQvGcAxes3D> axes(new CQvGcAxes3D);
    SetChildAt("Axes3D", 1, axes.get(), "Axes3D");
  } catch (CException& e) {
    QvReportException(&e, 0, 0);
  }
}

// The copy gets a coordinate system of its own. No axes are made here: PrepareProjection asks for
// them with create set, so a missing set is made then.
CQvGcGraph3D::CQvGcGraph3D(const CQvGcGraph3D& other) : CQvGcGraph(other), m_v(other.m_v) {
  m_lastSize[0] = other.m_lastSize[0];
  m_lastSize[1] = other.m_lastSize[1];
  try {
    SetContainerCoordSystem(new CQvCoordSystem2D);
  } catch (CException& e) {
    QvReportException(&e, 0, 0);
  }
}

// After the base's copy both structs go over whole, together with the size the children were last
// scaled to, so that a later resize starts from the right size. If either object is of another
// class, the base's copy is all that happens.
int16_t CQvGcGraph3D::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  const int16_t r = CQvGcGraph::CopyAttributes(source, destination);
  auto* s = dynamic_cast<CQvGcGraph3D*>(source);
  auto* d = dynamic_cast<CQvGcGraph3D*>(destination);
  if (s && d) {
    d->m_d = s->m_d;
    d->m_v = s->m_v;
    d->m_lastSize[0] = s->m_lastSize[0];
    d->m_lastSize[1] = s->m_lastSize[1];
  }
  return r;
}

// The local reference ends with the call, so the returned pointer lives by the graph's own hold on
// the child. A child of another class in this place gives null.
CQvGcAxes3D* CQvGcGraph3D::GetAxes3D(bool create) {
  CQvObject* child = nullptr;
  if (GetChildAt("Axes3D", 1, child) && child) return dynamic_cast<CQvGcAxes3D*>(child);
  if (!create) return nullptr;
  CQvRef<CQvGcAxes3D> axes(new CQvGcAxes3D);
  if (!SetChildAt("Axes3D", 1, axes.get(), "Axes3D")) return nullptr;
  return axes.get();
}

// An existing plane is found at any index from 1, but new ones are made only up to 8. Asking for
// plane 3 when only plane 1 exists makes 2 and 3. If one cannot be added, those made before it
// stay.
CQv3DGrid* CQvGcGraph3D::GetPlane(int16_t index, bool create) {
  if (index < 1) return nullptr;
  CQvObject* child = nullptr;
  if (GetChildAt("Grid3D", index, child) && child) return dynamic_cast<CQv3DGrid*>(child);
  if (!create || index > 8) return nullptr;
  // Planes are numbered from 1: the missing ones up to the index are made,
  // each drawn after what is there already.
  for (int16_t n = 1; n <= index; ++n) {
    CQvObject* there = nullptr;
    if (GetChildAt("Grid3D", n, there) && there) continue;
    CQvRef<CQv3DGrid> plane(new CQv3DGrid);
    char name[16];
    std::snprintf(name, sizeof name, "Grid3D%d", n);
    if (!SetChildAt("Grid3D", n, plane.get(), name)) return nullptr;
    MoveChildToTail(plane.get());
  }
  return GetChildAt("Grid3D", index, child) ? dynamic_cast<CQv3DGrid*>(child) : nullptr;
}

std::vector<CQvGcPlot*> CQvGcGraph3D::Get3DPlots() const { return GetPlots(); }

// The factor from the document's page unit to inches. Without a document, a readable unit or a
// finite positive result it is 1, so callers can multiply or divide by it.
float Qv3DPageInches(const CQvGraphDocObject* object) {
  QvPageUnit unit;
  CQvGraphDocument* doc = object ? object->GetDocument() : nullptr;
  if (!doc || !QvReadPageUnit(doc, unit)) return 1.0f;
  const float inches = PageUnitToInches(&unit, 1.0f);
  return inches > 0 && std::isfinite(inches) ? inches : 1.0f;
}

int16_t CQvGcGraph3D::PrepareProjection() {
  QvGcState* s = QvGetDrawState();
  if (!s) return 0;
  CQvGcAxes3D* axes = GetAxes3D(true);
  if (!axes) return 0;
  // The page is drawn in drawing units of 455 to the inch: the state's
  // device units follow the painter it was made for.
  const QTransform toDevice =
      PageToDrawing() * QTransform::fromScale(s->unitsPerInch / QV_DRAWING_UNITS_PER_INCH,
                                              s->unitsPerInch / QV_DRAWING_UNITS_PER_INCH);
  // The inner area's origin is relative to the frame, so the two are added: a new graph's area
  // starts at 1.0 + 0.9 = 1.9 and 0.8 + 0.684 = 1.484.
  const Data& L = m_d;
  const QRectF frame = toDevice.mapRect(QRectF(L.origin[0], L.origin[1], L.size[0], L.size[1]));
  const QRectF area = toDevice.mapRect(QRectF(L.origin[0] + L.areaOrigin[0],
                                              L.origin[1] + L.areaOrigin[1], L.areaSize[0],
                                              L.areaSize[1]));
  // 3D stays off while the box, view, extents and ranges are replaced, and goes on again once they
  // all belong to this graph.
  QvEnable3D(0);
  QvSet3DWorkBox(m_v.box[0], m_v.box[1], m_v.box[2]);
  QvSet3DView(m_v.rotation, m_v.tilt, m_v.distance);
  s->deviceRect = frame.toRect();
  s->scaleX = s->scaleY = 1.0f;
  // The rectangles are in device units but the state takes the plot's place in inches, hence the
  // division.
  QvSetPlotOrigin(static_cast<float>(area.left() / s->unitsPerInch),
                  static_cast<float>(area.top() / s->unitsPerInch));
  QvSetPlotExtent(static_cast<float>(area.width() / s->unitsPerInch),
                  static_cast<float>(area.height() / s->unitsPerInch));
  s->flags = 1;
  QvSetDrawFlagA(0);
  QvSetDrawFlagB(0);
  QvSetTextState(0);
  float r[9];
  // Each axis takes three slots in the order QvSet3DRanges wants them: minimum, step, maximum.
  // Axis 2 fills r[6] to r[8].
  for (int16_t a = 0; a < 3; ++a) {
    r[3 * a] = axes->GetAxisMin(a);
    r[3 * a + 1] = axes->GetAxisStepOf(a);
    r[3 * a + 2] = axes->GetAxisMax(a);
  }
  // An axis held to one value (Z as well as X and Y) would make the box
  // flat along it and every projected point infinite: it spans 0 to 10.
  for (int a = 0; a < 3; ++a)
    if (r[3 * a] == r[3 * a + 2]) {
      // Only the two ends are replaced; the step stays as the axis gave it.
      r[3 * a] = 0.0f;
      r[3 * a + 2] = 10.0f;
    }
  QvSet3DRanges(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
  QvEnable3D(1);
  const int16_t first = GetColorIndex(0), second = GetColorIndex(1);
  // The first colour index within 0 to 15 wins, and 15 stands in when neither is: -1 and 4 give 4.
  QvSetStateItem(98, first >= 0 && first <= 15 ? first : second >= 0 && second <= 15 ? second : 15);
  return 1;
}

// z is the number of the plane the plot uses. Below 1 the projection alone is set up. Otherwise
// the plane is made if missing, and its orientation and place go into the drawing state, where
// CQvLine3DPlotPainter::DrawOnPlane reads them.
void CQvGcGraph3D::OnAxesUsed(int16_t, int16_t, int16_t z) {
  if (!PrepareProjection() || z < 1) return;
  CQv3DGrid* plane = GetPlane(z, true);
  if (!plane) return;
  float at = 0.0f;
  CQv3DGrid::ResolvePlanePosition(plane->Get().position.mode, plane->Get().position.value,
                                  plane->Get().orientation, at);
  QvSet3DPlane(plane->Get().orientation, at, 0);
}

int16_t CQvGcGraph3D::CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                            CQvRef<CQvCoordSystem>& out) {
  // The graph has the one triple of axes (1, 1, 1); a product of 1 would
  // also let (-1, -1, 1) through.
  if (x != 1 || y != 1 || z != 1) return 0;
  out = new CQvCoordSystem3D;
  return 1;
}

void CQvGcGraph3D::SetupAxisCoordSystem(int16_t, int16_t, int16_t, CQvCoordTransform* transform) {
  // Coordinates on the graph's planes start at the corner of its inner area.
  if (auto* t = dynamic_cast<CQvTransform3D*>(transform))
    t->Translate(CQvCoord3D(m_d.areaOrigin[0], m_d.areaOrigin[1], 0.0f));
}

void CQvGcGraph3D::UpdateCoordSystem() { CQvGraph::UpdateCoordSystem(); }

// The shape is built without an editor context and dropped after this one drawing. It is
// recomputed before it draws, and nothing happens without a drawing state that has a painter.
void CQvGcGraph3D::Draw(const QTransform&) {
  QvGcState* s = QvGetDrawState();
  if (!s || !s->painter) return;
  CQvDrawContext dc(s->painter, s->unitsPerInch, 1);
  CQvRef<CQvGraph3DShape> shape(new CQvGraph3DShape(nullptr, this));
  shape->Recompute();
  shape->Draw(&dc);
}

CQvEditShape* CQvGcGraph3D::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return new CQvGraph3DShape(context, this);
}

void CQvGcGraph3D::OnAttributeChanged(uint16_t id) {
  // The frame's new size is in place already: the children follow it from
  // the size they were scaled to last.
  if (id == ATTR_GRAPH_SIZE) {
    // SetFrameSize works out its factors from the old size, so that is put back for the call. When
    // it refuses, because an old or new size is not positive, the new size is stored without
    // scaling the children.
    const float w = m_d.size[0], h = m_d.size[1];
    m_d.size[0] = m_lastSize[0];
    m_d.size[1] = m_lastSize[1];
    if (!SetFrameSize(w, h)) {
      m_d.size[0] = w;
      m_d.size[1] = h;
    }
  }
  CQvGcGraph::OnAttributeChanged(id);
}

// Children are scaled by kind 1 for the width and kind 2 for the height: going from 9 by 6.84 to
// 18 by 3.42 sends them 2 and then 0.5. The tests are negated so that NaN is refused as well.
int16_t CQvGcGraph3D::SetFrameSize(float width, float height) {
  if (!(width > 0) || !(height > 0) || !(m_d.size[0] > 0) || !(m_d.size[1] > 0)) return 0;
  // Remembered even when the size is unchanged, so that OnAttributeChanged has the right starting
  // size next time.
  m_lastSize[0] = width;
  m_lastSize[1] = height;
  if (width == m_d.size[0] && height == m_d.size[1]) return 1;
  const double fx = width / m_d.size[0], fy = height / m_d.size[1];
  const CQvObList& children = GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;) {
    auto* child = dynamic_cast<CQvAttrObject*>(children.GetNext(pos));
    if (!child) continue;
    child->ScaleBy(fx, 1);
    child->ScaleBy(fy, 2);
  }
  m_d.size[0] = width;
  m_d.size[1] = height;
  return 1;
}

// ---------------------------------------------------------------- gallery

namespace {

// One pair for each type name given to Create, handed by address to QvCreateObjectByTypeName; a
// further type needs a row of its own.
uint16_t g_cache[5][2];

void SetShort(CQvAttrObject* o, uint16_t id, int16_t v) {
  CQvAttrValue value(id);
  value.SetLong(v);
  QvGetSetAttribute(o, &value, 0);
}
void SetPair(CQvAttrObject* o, uint16_t id, double a, double b) {
  CQvAttrValue value(id);
  const double d[2] = {a, b};
  value.SetNumbers(d, 2);
  QvGetSetAttribute(o, &value, 0);
}

CQvAttrObject* Create(const char* type, int which) {
  return dynamic_cast<CQvAttrObject*>(
      QvCreateObjectByTypeName(type, &g_cache[which][0], &g_cache[which][1]));
}

// An object made for an id that is not the callback's goes again.
CQvObject* Discard(CQvAttrObject* o) {
  CQvRef<CQvAttrObject> drop(o);
  return nullptr;
}

}  // namespace

// The object is returned with no reference held here, so the caller takes it over. An id of
// another family gives null, which lets a caller try the callbacks one after another, as the
// gallery's drawing does.
CQvObject* QvLine3DGalleryCallback(uint16_t id) {
  CQvAttrObject* o = Create("Line3DPlot", 0);
  if (!o) return nullptr;
  switch (id) {
    case 28100: SetShort(o, ATTR_SHOW_SYMBOLS, 0); break;
    case 28101:
      SetShort(o, ATTR_SHOW_REGRESSION, 1);
      SetShort(o, ATTR_LINE_STYLE, 0);
      SetShort(o, ATTR_SHOW_SYMBOLS, 0);
      break;
    case 28105: SetShort(o, ATTR_LINE_STYLE, 0); break;
    case 28110:
      SetShort(o, ATTR_LINE_STYLE, 0);
      SetShort(o, ATTR_DROP_LINES, 4);
      break;
    case 28111: break;
    case 28112:
      SetShort(o, ATTR_SHOW_REGRESSION, 1);
      SetShort(o, ATTR_LINE_STYLE, 0);
      break;
    default: return Discard(o);
  }
  return o;
}

// Each filled kind has an unfilled partner with the same grid: 28107 and 28102, 28108 and 28103,
// 28114 and 28113.
CQvObject* QvSurfaceGalleryCallback(uint16_t id) {
  CQvAttrObject* o = Create("SurfacePlot", 1);
  if (!o) return nullptr;
  switch (id) {
    case 28102: break;
    case 28103:
      SetPair(o, ATTR_X_OUTPUT_GRID, 0, 4);
      SetPair(o, ATTR_Y_OUTPUT_GRID, 0, 4);
      break;
    case 28106: SetShort(o, ATTR_BAR_CHART, 1); break;
    case 28107: SetShort(o, ATTR_SURFACE_FILLED, 1); break;
    case 28108:
      SetPair(o, ATTR_X_OUTPUT_GRID, 0, 4);
      SetPair(o, ATTR_Y_OUTPUT_GRID, 0, 4);
      SetShort(o, ATTR_SURFACE_FILLED, 1);
      break;
    case 28113:
      SetPair(o, ATTR_X_OUTPUT_GRID, 0, 2);
      SetPair(o, ATTR_Y_OUTPUT_GRID, 0, 2);
      break;
    case 28114:
      SetPair(o, ATTR_X_OUTPUT_GRID, 0, 2);
      SetPair(o, ATTR_Y_OUTPUT_GRID, 0, 2);
      SetShort(o, ATTR_SURFACE_FILLED, 1);
      break;
    default: return Discard(o);
  }
  return o;
}

CQvObject* QvContourGalleryCallback(uint16_t id) {
  CQvAttrObject* o = Create("ContourPlot", 2);
  if (!o) return nullptr;
  if (id != 28104 && id != 28109) return Discard(o);
  // Both kinds lie on the floor of the box with their lines; the filled
  // kind fills the bands between them as well.
  SetShort(o, ATTR_CONTOUR_PLANE, 0);
  SetShort(o, ATTR_CONTOUR_LINES, 1);
  if (id == 28104)
    SetShort(o, ATTR_CONTOUR_PLANE, 0);
  else
    SetShort(o, ATTR_CONTOUR_FILLED, 1);
  return o;
}

CQvObject* QvGrid3DGalleryCallback(uint16_t id) {
  if (id < 28115 || id > 28120) return nullptr;
  CQvAttrObject* o = Create("Grid3D", 3);
  if (!o) return nullptr;
  // Two runs of three ids: the run gives the position's mode, the place within it the orientation.
  // 28119 is past 28117, so its mode is 2, and (28119 - 28115) % 3 + 1 = 2 is its orientation.
  SetPair(o, ATTR_PLANE_POSITION, 0.0, id <= 28117 ? 1 : 2);
  SetShort(o, ATTR_PLANE_ORIENTATION, static_cast<int16_t>((id - 28115) % 3 + 1));
  return o;
}

CQvObject* QvCreateGraph3DCommand(uint16_t id) {
  if (id != 41267) return nullptr;
  return Create("Graph3D", 4);
}
