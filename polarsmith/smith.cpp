// The Smith chart: the graph whose chart is the unit disc of the
// reflection coefficient in its centred square, and the plot of
// impedances, reflection coefficients and circles drawn into it.
#include <cmath>

#include "gstransform.h"
#include "qvexcept.h"
#include "qvgrpimpl.h"

// ---------------------------------------------------------------- the graph

using SmithText = CQvGcGraphSmith::Text;
const QvGcField CQvGcGraphSmith::kFields[] = {
    QVGRP_FIELD(SmithText, ATTR_FONT_NAME, Text, fontName),
    QVGRP_FIELD(SmithText, ATTR_FONT_SIZE, Short, fontSize),
    QVGRP_FIELD(SmithText, ATTR_TEXT_COLOR, Short, textColor),
    QVGRP_FIELD(SmithText, ATTR_FONT_BOLD, Short, bold),
    QVGRP_FIELD(SmithText, ATTR_FONT_ITALIC, Short, italic),
    QVGRP_FIELD(SmithText, ATTR_FONT_UNDERLINE, Short, underline),
};
const size_t CQvGcGraphSmith::kFieldCount = std::size(CQvGcGraphSmith::kFields);

QVGRP_CLASS_STORED(CQvGcGraphSmith, CQvGcGraph, m_t)

int16_t CQvGcGraphSmith::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                         int16_t read) {
  // The chart's colour is the colour of its rim, kept as the axes frame's.
  if (request && request->GetAttributeId() == ATTR_CHART_COLOR) {
    // A request without a value still counts as handled, and a write whose value is empty leaves
    // the colour as it was.
    CQvAttrValue* v = request->GetValue();
    if (!v) return 1;
    if (read) v->SetLong(m_d.axesFrameColor);
    else if (v->HasValue()) m_d.axesFrameColor = static_cast<int16_t>(v->GetLong());
    return 1;
  }
  return qvgrp::WithResize(this, request, read,
                           [&] { return GetSetOwn(request, passthrough, read); });
}

CQvGcGraphSmith::CQvGcGraphSmith() {
  m_d.areaOrigin[0] = 1.5f;
  m_d.areaOrigin[1] = 0.5f;
  m_d.areaSize[0] = m_d.areaSize[1] = 6.0f;
  try {
    CQvRef<CQvCoordSystem2D> own(new CQvCoordSystem2D);
    SetContainerCoordSystem(own.get());
  } catch (CException& e) {
    // A failure is reported and goes no further, so the constructor still completes.
    QvReportException(&e, -1, -1);
  }
}

QRectF CQvGcGraphSmith::ChartSquare() const { return qvgrp::CentredSquare(m_d); }

int16_t CQvGcGraphSmith::CreateAxisCoordSystem(int16_t, int16_t, int16_t,
                                               CQvRef<CQvCoordSystem>& out) {
  // The chart's plane is the reflection coefficient's, in polar form.
  out = new CQvCoordSystemPolar;
  return 1;
}

void CQvGcGraphSmith::SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                           CQvCoordTransform* transform) {
  auto* system = GetAxisCoordSystem(x, y, z);
  if (!system) return;
  const QRectF sq = ChartSquare();
  // Half the square's width is the page length of radius 1, so a square 6 wide gives 3. The y
  // scale is negated because page y grows downwards while the chart's imaginary axis points up.
  const double k = 0.5 * sq.width();
  CQvRef<CQvTransform3D> data(new CQvTransform3D);
  data->Translate(CQvCoord3D(static_cast<float>(sq.center().x()),
                             static_cast<float>(sq.center().y()), 0.0f));
  data->Scale(CQvCoord3D(static_cast<float>(k), static_cast<float>(-k), 1.0f));
  // A caller's CQvTransform3D takes the mapping by composition and the system itself is left
  // alone. With a null transform or one of another type, the mapping is set on the axis system.
  if (auto* t3 = dynamic_cast<CQvTransform3D*>(transform)) t3->Compose(*data);
  else system->SetTransform(data.get());
}

void CQvGcGraphSmith::UpdateCoordSystem() { CQvGraph::UpdateCoordSystem(); }

// Works from m_pageToDevice, so Draw and DrawPlot must store their transform there before calling
// it.
void CQvGcGraphSmith::PrepareChart() {
  if (!QvGetDrawState()) return;
  qvgrp::SetStateLayout(*this, m_pageToDevice);
  qvgrp::SetPlotArea(ChartSquare(), m_pageToDevice);
  QvDrawPolarGrid(1.0f, 0.0f, 1, nullptr, 0, 0, 0, 0, -1, 1, 0, -1, 1, 0, -1, 1);
}

void CQvGcGraphSmith::ResizeGraph(float width, float height) {
  // The factors need the old size, so the new one is stored only at the end. A graph that has no
  // size yet just takes the new one, which also avoids a division by zero.
  if (m_d.size[0] > 0 && m_d.size[1] > 0) {
    const double fx = width / m_d.size[0], fy = height / m_d.size[1];
    // The font follows the height alone and is rounded to the nearest whole size: 9 at a factor of
    // 1.5 gives 13.5 and becomes 14.
    if (QvGetScaleTextOption())
      m_t.fontSize = static_cast<int16_t>(std::trunc(m_t.fontSize * fy + 0.5));
    qvgrp::ScaleChildren(*this, fx, fy);
  }
  m_d.size[0] = width;
  m_d.size[1] = height;
}

void CQvGcGraphSmith::Draw(const QTransform& pageToDevice) {
  QvGcState* st = QvGetDrawState();
  if (!st || !st->painter) return;
  m_pageToDevice = pageToDevice;
  qvgrp::DrawFrame(m_d, pageToDevice);
  PrepareChart();
  // The rim of the chart, in the axes frame's colour over the area's fill.
  const QRectF disc = pageToDevice.mapRect(ChartSquare());
  QvSetFill(m_d.axesFillColor, 0, 0);
  QvSetColor(m_d.axesFrameColor);
  QvSetLineStyle(m_d.axesFrameColor == QV_COLOR_NONE ? 0 : 1);
  QvSetLineWidth(0);
  QvFillEllipse(disc);
  QvSetTextFont(QString::fromStdString(m_t.fontName.empty() ? std::string("Arial") : m_t.fontName),
                m_t.fontSize, m_t.bold != 0, m_t.italic != 0, m_t.underline != 0);
  QvSetTextColor(static_cast<int16_t>(m_t.textColor & 0xFF));
  qvgrp::DrawPlotsOf<CQvSmithPlot>(*this);
}

void CQvGcGraphSmith::DrawPlot(CQvGcPlot* plot, const QTransform& pageToDevice) {
  auto* p = dynamic_cast<CQvSmithPlot*>(plot);
  if (!p || !QvGetDrawState()) return;
  // The transform is borrowed for this one plot. The one kept by the last full Draw is put back at
  // the end.
  const QTransform drawn = m_pageToDevice;
  m_pageToDevice = pageToDevice;
  PrepareChart();
  p->Draw(qvgrp::PageUnitInches(this));
  QvSetPlotExtent(0, 0);
  m_pageToDevice = drawn;
}

// ---------------------------------------------------------------- the plot

using SmithLook = CQvSmithPlot::Look;
const QvGcField CQvSmithPlot::kFields[] = {
    QVGRP_LINE_LOOK_FIELDS(SmithLook),
    QVGRP_FIELD(SmithLook, ATTR_SMITH_DATA_KIND, Short, dataKind),
    QVGRP_FIELD(SmithLook, ATTR_ANGLE_UNIT, Short, angleUnit),
    QVGRP_FIELD(SmithLook, ATTR_REFERENCE_IMPEDANCE, Float, referenceImpedance),
};
const size_t CQvSmithPlot::kFieldCount = std::size(CQvSmithPlot::kFields);

QVGRP_CLASS(CQvSmithPlot, CQvGcPlot, m_s)

const int16_t* CQvSmithPlot::GetDataLayout() const {
  static const int16_t layout[5] = {2, 4, 4, 6, 6};
  return layout;
}

int16_t CQvSmithPlot::ScaleBy(double factor, int16_t direction) {
  // Other directions leave the symbols alone and still return 1.
  if (direction == 0 || direction == 2) m_s.symbolSize = static_cast<float>(m_s.symbolSize * factor);
  return 1;
}

// Computes (z - 1) / (z + 1) for z = r + jx as a magnitude and an angle in radians. For r = 0 and
// x = 1, d is 2, the real part 0 and the imaginary part 1, giving magnitude 1 at a quarter turn.
// On false the outputs are left untouched.
bool CQvSmithPlot::MapImpedance(double r, double x, float& magnitude, float& angle) {
  const double d = (r + 1) * (r + 1) + x * x;
  // d is zero only at z = -1, the pole of the mapping. Written as a negated comparison, the test
  // also turns away NaN.
  if (!(d > 0) || !std::isfinite(d)) return false;
  const double re = (r * r + x * x - 1) / d, im = 2 * x / d;
  const double m = std::sqrt(re * re + im * im);
  // Rounding can push the ratio just past 1, where asin would give NaN, hence the clamp. A zero
  // magnitude has no direction and takes angle 0.
  double a = m != 0 ? std::asin(std::clamp(im / m, -1.0, 1.0)) : 0.0;
  // asin only covers the right half plane, so points with a negative real part are mirrored into
  // the left one.
  if (re < 0) a = 3.1415901f - a;
  if (!std::isfinite(m) || !std::isfinite(a)) return false;
  magnitude = static_cast<float>(m);
  angle = static_cast<float>(a);
  return true;
}

bool CQvSmithPlot::MapNormalised(double r, double x, float& magnitude, float& angle) const {
  const double z = m_s.referenceImpedance;
  // The reference is a divisor. With 50, the impedance 50 + j50 becomes 1 + j1 and maps to 0.2 +
  // j0.4.
  if (z == 0 || !std::isfinite(z)) return false;
  return MapImpedance(r / z, x / z, magnitude, angle);
}

// Finds the part of a circle that lies in the unit disc; its centre is at magnitude m and angle a,
// its radius is rho. Returns 0 for nothing to draw, 1 for the whole circle and 2 for an arc
// running from a0 counterclockwise to a1.
int CQvSmithPlot::ClipCircle(double m, double a, double rho, float& a0, float& a1) {
  if (!std::isfinite(m) || !std::isfinite(a) || !std::isfinite(rho)) return 0;
  // Either the circle lies wholly outside the disc, or it is so large that the disc lies inside
  // it. Past this test and the next, m and rho are both above zero, so the division below is
  // sound.
  if (std::fabs(m - rho) >= 1.0) return 0;
  if (m + rho <= 1.0) {
    a0 = 0.0f;
    a1 = 6.28319f;
    return 1;
  }
  // Dividing all three lengths by their sum keeps the squares from overflowing for very large
  // circles and does not change the cosine.
  const double s = m + rho + 1;
  const double mm = m / s, rr = rho / s, one = 1 / s;
  // Law of cosines for the points at distance 1 from the origin. With m = 1, rho = 1 and a = 0, c
  // is -0.5 and phi a third of a turn, so the arc runs from 120 degrees through 180, the disc's
  // centre, to -120.
  const double c = (one * one - rr * rr - mm * mm) / (2 * mm * rr);
  if (!(std::fabs(c) < 1.0)) return 0;
  const double phi = std::acos(c);
  a0 = static_cast<float>(std::fmod(a + phi, 6.28319));
  a1 = static_cast<float>(std::fmod(a - phi, 6.28319));
  return 2;
}

namespace {

// The state Draw hands to SmithBlock. The pointers in a refer to buffers owned by Draw and are
// valid only while it runs.
struct SmithDrawing {
  qvgrp::PolarDrawing look;
  const CQvSmithPlot* plot;
  float* a[3];
  int32_t blocks = 0;
};

void DrawCircles(const SmithDrawing& d, int32_t n) {
  if (!qvgrp::SetPlotLine(d.look)) return;
  const bool degrees = d.plot->Settings().angleUnit == 1;
  for (int32_t i = 0; i < n; ++i) {
    // The centre's angle keeps its sign (below the axis is capacitive); a
    // negative magnitude points the other way.
    double m = d.a[0][i];
    double a = d.a[1][i];
    if (degrees) a *= 0.0174533;
    if (m < 0) m = -m, a += 3.14159265358979;
    // fmod keeps the sign of its argument, so a negative angle needs a full turn added to land in
    // the range from zero to one turn.
    a = std::fmod(a, 6.28319);
    if (a < 0) a += 6.28319;
    const double rho = std::fabs(d.a[2][i]);
    float a0 = 0, a1 = 0;
    const int kind = CQvSmithPlot::ClipCircle(m, a, rho, a0, a1);
    if (kind == 0) continue;
    QvDrawPolarArc(static_cast<float>(m * std::cos(a)), static_cast<float>(m * std::sin(a)),
                   static_cast<float>(rho), a0, a1);
  }
}

int16_t SmithBlock(int32_t rows, int16_t, void* state, void*) {
  auto* d = static_cast<SmithDrawing*>(state);
  ++d->blocks;
  const CQvSmithPlot::Look& s = d->plot->Settings();
  if (s.dataKind == 0) {
    DrawCircles(*d, rows);
    return 1;
  }
  // Declared out here because m and a may point into them until DrawBlock has run. Mapped
  // impedances already have their angle in radians, so the angle unit matters only for the other
  // kinds.
  std::vector<float> mag, ang;
  const float* m = d->a[0];
  const float* a = d->a[1];
  if (s.dataKind == 1) {
    mag.resize(static_cast<size_t>(rows));
    ang.resize(static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; ++i)
      if (!d->plot->MapNormalised(d->a[0][i], d->a[1][i], mag[i], ang[i]))
        mag[i] = ang[i] = std::numeric_limits<float>::quiet_NaN();
    m = mag.data();
    a = ang.data();
  } else if (s.angleUnit == 1) {
    ang.resize(static_cast<size_t>(rows));
    for (int32_t i = 0; i < rows; ++i) ang[i] = static_cast<float>(d->a[1][i] * 0.0174533);
    a = ang.data();
  }
  qvgrp::DrawBlock(d->look, m, a, rows);
  return 1;
}

}  // namespace

int32_t CQvSmithPlot::Draw(float pageUnitsToInches) {
  const int32_t n0 = GetDataCount(0), n1 = GetDataCount(1);
  if ((n0 <= 0 && n1 <= 0) || m_s.hidden == 1) return 0;
  NotifyAxesUse();
  SmithDrawing d{{m_s.drawOption, m_s.lineStyle, m_s.lineColor, m_s.lineWidth, m_s.lineFirst,
                  m_s.symbolShape, m_s.symbolColor, m_s.symbolLineWidth, m_s.showSymbols,
                  m_s.symbolSize >= 0.000001f ? m_s.symbolSize * pageUnitsToInches : -1.0f,
                  nullptr, nullptr},
                 this,
                 {nullptr, nullptr, nullptr}};
  // With both columns filled the shorter one sets the row count, so 20 and 15 give 15. If one is
  // empty, the other's length is used.
  const int32_t rows = n0 > 0 && n1 > 0 ? std::min(n0, n1) : std::max(n0, n1);
  // Longer data passes through the same buffers in pieces, so memory stays bounded: 40000 rows
  // still need buffers of only 16000.
  const int32_t block = std::min<int32_t>(rows, 16000);
  const int count = m_s.dataKind == 0 ? 3 : 2;
  std::vector<std::vector<float>> arrays(count, std::vector<float>(static_cast<size_t>(block)));
  std::vector<QvDimensionSlot> slots;
  for (int i = 0; i < count; ++i) {
    d.a[i] = arrays[i].data();
    slots.push_back({static_cast<int16_t>(i), 'F', arrays[i].data()});
  }
  try {
    IterateGraphData(this, SmithBlock, this, &d, block, 1, 1, m_s.dataOption, slots);
  } catch (CException&) {
    // A class-library failure ends the drawing quietly.
  }
  // After a failure this still counts the blocks that were begun.
  return d.blocks;
}
