/*
 * Holds a plane's settings and turns them into something drawn inside the box of a 3D graph. A
 * stored position becomes a coordinate, the coordinate becomes four projected corners, and
 * DrawPlane fills them and lays the grid over them. Both steps read the box limits from the shared
 * draw state, so that state must be set up first. The corners are cached in m_corners under
 * m_cornersValid, and the cache does not notice a new position or projection: whoever changes
 * either clears the flag.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "g3dclass.h"
#include "gsattr.h"
#include "qvedit.h"
#include "qvgc.h"

using Plane3D = CQv3DGrid::Settings;
// The position is the one field kept as FloatMode, a value together with its mode, so a change to
// it carries two numbers, as in ApplySettingsFrom.
QV3D_IMPLEMENT_CLASS(CQv3DGrid, CQvGraphDocObject, m_s,
                     QV3D_FIELD(Plane3D, ATTR_PLANE_ORIENTATION, Short, orientation),
                     QV3D_FIELD(Plane3D, ATTR_PLANE_POSITION, FloatMode, position),
                     QV3D_FIELD(Plane3D, ATTR_PLANE_AXES, Short, axes),
                     QV3D_FIELD(Plane3D, 1495, Short, grid1),
                     QV3D_FIELD(Plane3D, 1487, Short, grid1Color),
                     QV3D_FIELD(Plane3D, 1488, Short, grid1Style),
                     QV3D_FIELD(Plane3D, 1489, Short, grid1Width),
                     QV3D_FIELD(Plane3D, 1517, Short, grid2),
                     QV3D_FIELD(Plane3D, 1509, Short, grid2Color),
                     QV3D_FIELD(Plane3D, 1510, Short, grid2Style),
                     QV3D_FIELD(Plane3D, 1511, Short, grid2Width),
                     QV3D_FIELD(Plane3D, ATTR_FILL_COLOR, Short, fillColor),
                     QV3D_FIELD(Plane3D, ATTR_FILL_PATTERN, Short, fillPattern),
                     QV3D_FIELD(Plane3D, ATTR_PATTERN_COLOR, Short, patternColor),
                     QV3D_FIELD(Plane3D, ATTR_BORDER_STYLE, Short, borderStyle),
                     QV3D_FIELD(Plane3D, ATTR_BORDER_COLOR, Short, borderColor),
                     QV3D_FIELD(Plane3D, ATTR_BORDER_WIDTH, Short, borderWidth),
                     QV3D_FIELD(Plane3D, ATTR_HIDDEN, Short, hidden))

int16_t CQv3DGrid::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {
  return Qv3DCopyAttributes<CQvGraphDocObject>(this, source, destination, &CQv3DGrid::m_s);
}

// Orientations 1 to 3 map to consecutive ids, from 28118 for mode 2 and from 28115 otherwise:
// orientation 2 in mode 2 gives 28119. Any other orientation gives 0.
uint16_t CQv3DGrid::GetCreationCommandId() const {
  if (m_s.orientation < 1 || m_s.orientation > 3) return 0;
  return static_cast<uint16_t>((m_s.position.mode == 2 ? 28118 : 28115) + m_s.orientation - 1);
}

// Mode 0 takes the value as given and needs no draw state. Mode 2 takes the box's maximum and
// other modes its minimum; without a draw state these return 0 and leave out at 0.
int16_t CQv3DGrid::ResolvePlanePosition(int16_t mode, float value, int16_t orientation,
                                        float& out) {
  out = 0.0f;
  QvGcState* s = QvGetDrawState();
  if (orientation < 1 || orientation > 3) return 1;
  if (mode == 0) {
    out = value;
    return 1;
  }
  // The axis the plane stands across: orientation 1 fixes z (index 2), 2 fixes y and 3 fixes x.
  // ComputePlaneCorners must put p on the same axis.
  const int axis = orientation == 1 ? 2 : orientation == 2 ? 1 : 0;
  if (!s) return 0;
  out = mode == 2 ? s->boxMax[axis] : s->boxMin[axis];
  return 1;
}

int16_t CQv3DGrid::ComputePlaneCorners(int16_t o, float p) {
  QvGcState* s = QvGetDrawState();
  if (!s) return 0;
  const float* lo = s->boxMin;
  const float* hi = s->boxMax;
  // A box with no extent on some axis is refused before the old corners are touched.
  for (int i = 0; i < 3; ++i)
    if (lo[i] == hi[i]) return 0;
  for (Qv3DPoint& c : m_corners) c = Qv3DPoint{};
  // The four corners round the plane, each as (u, v) on its two axes.
  const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Consecutive corners share an edge, which the polygon and the plane shape's hit test rely on.
  // For orientation 1, k = 2 is (1, 1), the point (hi x, hi y, p).
  for (int k = 0; k < 4; ++k) {
    const int iu = order[k][0], iv = order[k][1];
    if (o == 1) QvProject3DPoint(iu ? hi[0] : lo[0], iv ? hi[1] : lo[1], p, &m_corners[k].x, &m_corners[k].y);
    else if (o == 2) QvProject3DPoint(iu ? hi[0] : lo[0], p, iv ? hi[2] : lo[2], &m_corners[k].x, &m_corners[k].y);
    else if (o == 3) QvProject3DPoint(p, iu ? hi[1] : lo[1], iv ? hi[2] : lo[2], &m_corners[k].x, &m_corners[k].y);
  }
  m_cornersValid = 1;
  return 1;
}

// While the cached corners are valid, o and p are ignored and the earlier corners are returned.
int16_t CQv3DGrid::GetPlaneCorners(Qv3DPoint out[4], int16_t o, float p) {
  if (!out) return 0;
  if (!m_cornersValid && !ComputePlaneCorners(o, p)) return 0;
  for (int i = 0; i < 4; ++i) out[i] = m_corners[i];
  return 1;
}

void CQv3DGrid::DrawPlane(CQvDrawContext* dc) {
  if (m_s.hidden) return;
  auto* graph = dynamic_cast<CQvGcGraph3D*>(GetParent());
  if (m_s.axes && graph)
    if (CQvGcAxes3D* axes = graph->GetAxes3D(false)) axes->DrawAxes3D();
  float at = 0.0f;
  ResolvePlanePosition(m_s.position.mode, m_s.position.value, m_s.orientation, at);
  // The box or the projection may differ from the last time, so the corners are worked out again.
  m_cornersValid = 0;
  Qv3DPoint corners[4];
  if (!GetPlaneCorners(corners, m_s.orientation, at)) return;
  // Without a drawing context the filled polygon is left out, but the grid below is still drawn
  // through the draw state.
  if (dc) {
    QPoint q[4];
    for (int i = 0; i < 4; ++i) q[i] = QPoint(corners[i].x, corners[i].y);
    dc->SetBorderStyle(&m_s.borderStyle);
    dc->SetBorderColor(&m_s.borderColor);
    dc->SetBorderWidth(&m_s.borderWidth);
    dc->SetFillColor(&m_s.fillColor);
    dc->SetFillPattern(&m_s.fillPattern);
    int16_t pattern = m_s.patternColor;
    dc->SetPatternColor(&pattern);
    dc->DrawPolygon(q, 4);
  }
  QvSetColor(m_s.grid1Color);
  QvSetLineWidth(m_s.grid1Width);
  QvSet3DPlane(static_cast<int16_t>(m_s.orientation & 0xff), at, 0);
  QvDrawPlaneGrid(m_s.grid1, m_s.grid1Color, m_s.grid1Style, m_s.grid1Width, m_s.grid2,
                  m_s.grid2Color, m_s.grid2Style, m_s.grid2Width,
                  static_cast<int16_t>(m_s.axes & 0xff));
  // Puts the plane back to 0 so that the one set for the grid does not outlast this call.
  QvSet3DPlane(0, 0.0f, 0);
}

CQvAttrObject* CQv3DGrid::ApplySettingsFrom(CQvAttrObject* source) {
  auto* other = dynamic_cast<CQv3DGrid*>(source);
  if (!other) return CQvGraphDocObject::ApplySettingsFrom(source);
  if (!GetDocument()) return this;
  const int16_t orientation = other->Get().orientation, mode = other->Get().position.mode;
  // The orientation and whether the plane sits at the box's minimum or
  // maximum are what a palette tool makes; a given position is the plane's
  // own and goes with a new mode.
  CQvAttrValue turn(ATTR_PLANE_ORIENTATION), place(ATTR_PLANE_POSITION);
  std::vector<CQvAttrValue*> values;
  // Only what differs is sent, so applying a plane with the same orientation and mode changes
  // nothing.
  if (orientation != m_s.orientation) {
    turn.SetLong(orientation);
    values.push_back(&turn);
  }
  if (mode != m_s.position.mode) {
    // Value first, then mode: a source in mode 2 sends {0.0, 2.0}, which also replaces this
    // plane's own value with 0.
    const double at[2] = {0.0, static_cast<double>(mode)};
    place.SetNumbers(at, 2);
    values.push_back(&place);
  }
  if (!values.empty()) {
    QvApplyValues(this, values.data(), static_cast<int>(values.size()));
    m_cornersValid = 0;
  }
  return this;
}
