// Each 2D plot type drawn from a small fixture of columns, against its
// reference picture; and the data extents the axes autoscale over.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>

#include "imagecompare.h"
#include "qvgraph2d.h"
#include "qvgrgallery.h"
#include "qvplot2d.h"

using namespace qvgr;

namespace {

using Column = std::vector<float>;

// Neighbouring x values are 1 apart, and kY1 runs from 2 (at x = 3) to 9 (at x = 6). The expected
// extents and ranges in the tests below follow from these numbers, so changing a value here means
// working them out again.
const Column kX = {1, 2, 3, 4, 5, 6, 7, 8};
const Column kY1 = {3, 5, 2, 8, 6, 9, 4, 7};
const Column kY2 = {2, 3, 4, 2, 5, 3, 6, 4};
// Small enough to move the extremes only a little: with kY1 the lowest reach is 2 - 0.3 = 1.7 and
// the highest 9 + 0.9 = 9.9.
const Column kE = {0.5f, 0.8f, 0.3f, 1.0f, 0.6f, 0.9f, 0.4f, 0.7f};
const Column kY3 = {1, 2, 1, 3, 2, 1, 2, 3};

Column Add(const Column& a, float d) {
  Column out = a;
  for (float& v : out) v += d;
  return out;
}

// 40 values for the distributions: a deterministic spread with a long tail.
Column Spread(int seed) {
  // The sine part stays within 4 and 16; six of the 40 values (i = 0, 7, ... 35) are lifted by 9,
  // which makes the tail at the high end. The seed only shifts the phase, so the columns differ
  // from one another yet come out the same on each run, as the reference pictures require.
  Column out;
  for (int i = 0; i < 40; ++i) out.push_back(static_cast<float>(10 + 6 * std::sin(i * 1.7 + seed) + (i % 7 == 0 ? 9 : 0)));
  return out;
}

// The dimensions of each type's fixture.
std::map<int16_t, std::vector<std::vector<Column>>> Fixtures() {
  const Column spread1 = Spread(0), spread2 = Spread(2), spread3 = Spread(4);
  // Keyed by plot type id. The outer vector is the plot's dimensions in order, the inner one the
  // columns sharing that dimension: {{kX}, {kY1, kY2, kY3}} is one x column with three y series. A
  // type without an entry here stops the drawing test.
  std::map<int16_t, std::vector<std::vector<Column>>> f;
  for (int16_t k : {QV_PLOT_SCATTER, QV_PLOT_LINE, QV_PLOT_LINE_SYMBOL, QV_PLOT_SPLINE, QV_PLOT_STEP_H,
                    QV_PLOT_STEP_V, QV_PLOT_VBAR, QV_PLOT_HBAR, QV_PLOT_AREA, QV_PLOT_DROP_LINE,
                    QV_PLOT_REGRESSION})
    f[k] = {{kX}, {kY1}};
  for (int16_t k : {QV_PLOT_VSTACK, QV_PLOT_HSTACK, QV_PLOT_VGROUP, QV_PLOT_HGROUP, QV_PLOT_STACK_AREA,
                    QV_PLOT_MULTI_Y, QV_PLOT_PERCENT_BAR})
    f[k] = {{kX}, {kY1, kY2, kY3}};
  f[QV_PLOT_YERROR] = {{kX}, {kY1}, {kE}};
  f[QV_PLOT_XERROR] = {{kX}, {kY1}, {kE}};
  f[QV_PLOT_XYERROR] = {{kX}, {kY1}, {kE}, {Add(kE, 0.3f)}};
  f[QV_PLOT_YERROR_ASYM] = {{kX}, {kY1}, {kE}, {Add(kE, 0.5f)}};
  // Shifting kY1 by 2 both ways keeps the closing value between the low and the high at each
  // point.
  f[QV_PLOT_HLC] = {{kX}, {Add(kY1, 2)}, {Add(kY1, -2)}, {kY1}};
  // Open, high, low and close fill all four dimensions, so there is no x column. The open lies 1
  // below the close and still above the low.
  f[QV_PLOT_OHLC] = {{Add(kY1, -1)}, {Add(kY1, 2)}, {Add(kY1, -2)}, {kY1}};
  f[QV_PLOT_HISTOGRAM] = {{spread1}};
  f[QV_PLOT_VBOX] = {{spread1, spread2, spread3}};
  f[QV_PLOT_HBOX] = {{spread1, spread2, spread3}};
  f[QV_PLOT_MEAN_SD] = {{spread1, spread2, spread3}};
  f[QV_PLOT_PIE] = {{Column{3, 5, 2, 8, 6}}};
  f[QV_PLOT_PIE_EXPLODED] = {{Column{3, 5, 2, 8, 6}}};
  f[QV_PLOT_BUBBLE] = {{kX}, {kY1}, {kY3}};
  f[QV_PLOT_VECTOR] = {{kX}, {kY1}, {Column{0, 45, 90, 135, 180, 225, 270, 315}}, {kX}};
  f[QV_PLOT_FLOAT_BAR] = {{kX}, {kY2}, {Add(kY2, 3)}};
  f[QV_PLOT_PROBABILITY] = {{spread1}};
  f[QV_PLOT_CDF] = {{spread1}};
  f[QV_PLOT_ERROR_BAND] = {{kX}, {kY1}, {kE}};
  return f;
}

// Holds the fixture columns and hands them out as plot data.
struct Data {
  // PlotData keeps raw pointers to the spans, and each span is built over a column's buffer.
  // Holding both through unique_ptr keeps their addresses fixed while the vectors grow. A Data
  // object must therefore outlive each GraphSpec that its plot data was copied into.
  std::vector<std::unique_ptr<Column>> columns;
  std::vector<std::unique_ptr<QvArraySpans>> spans;
  PlotData data;
  explicit Data(const std::vector<std::vector<Column>>& dims) {
    // Dimensions past the fourth are dropped. An empty dimension adds no column and leaves its
    // slot in data.dims empty, which is how a plot without x values is expressed.
    for (size_t d = 0; d < dims.size() && d < 4; ++d)
      for (const Column& c : dims[d]) {
        columns.push_back(std::make_unique<Column>(c));
        spans.push_back(std::make_unique<QvArraySpans>(columns.back()->data(),
                                                       static_cast<int64_t>(c.size())));
        data.dims[d].push_back({spans.back().get(), 0, static_cast<int64_t>(c.size())});
      }
  }
};

// Takes the line, symbol and fill switches from the type's own table entry, so a scatter gets
// symbols without a line and an unfilled type gets QV_COLOR_NONE. The colours and the size are
// fixed, as the reference pictures depend on them.
PlotStyle StyleFor(const PlotTypeInfo& t) {
  PlotStyle s;
  s.lineColor = 1;
  s.lineStyle = t.line ? 1 : 0;
  s.showSymbols = t.symbols ? 1 : 0;
  s.symbolColor = 4;
  s.symbolShape = QV_SYM_CIRCLE;
  s.symbolSize = 0.05f;
  s.fillColor = t.fill ? 9 : QV_COLOR_NONE;
  return s;
}

GraphSpec Spec(int16_t kind, const PlotData& data) {
  GraphSpec g;
  g.frame = QRectF(0, 0, 200, 150);
  // Leaves margins inside the 200 x 150 frame for the axis labels: 35 on the left, 10 on the right
  // (35 + 155 = 190), 12 above and 32 below (12 + 106 = 118).
  g.area = QRectF(35, 12, 155, 106);
  AxisSpec x, y;
  x.kind = 0;
  y.kind = 1;
  for (AxisSpec* a : {&x, &y}) {
    // A fixed font and size, since the labels are part of the picture that is compared.
    a->font = "DejaVu Sans";
    a->labelSize = 6.0f;
  }
  g.axes = {x, y};
  PlotSpec p;
  p.kind = kind;
  p.data = data;
  // FindPlotType gives nullptr for an unknown id, so kind must be one of the palette's types.
  p.style = StyleFor(*FindPlotType(kind));
  g.plots.push_back(p);
  return g;
}

QImage Render(const GraphSpec& g) {
  QImage img(200, 150, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  // 3780 dots a metre is 96 dots an inch (96 / 0.0254 = 3779.5), the same resolution as the scope
  // below is given.
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  QPainter p(&img);
  // DrawGraph takes no painter, so the scope has to be in place before the call. Declared after
  // the painter, it is also ended before it.
  CQvGcScope scope(&p, 96.0f);
  DrawGraph(g);
  return img;
}

}  // namespace

TEST(PlotTypes, ThePaletteHasEveryTypeOnce) {
  const auto& types = PlotTypes();
  EXPECT_EQ(types.size(), 36u);
  std::map<int16_t, int> seen;
  for (const auto& t : types) {
    ++seen[t.id];
    // The allowed ids number 30 + 2 + 4 = 36. Together with the size of 36 and the check that no
    // id comes twice, this proves that none of them is left out.
    EXPECT_TRUE((t.id >= 28050 && t.id <= 28079) || t.id == 28150 || t.id == 28151 ||
                (t.id >= 28153 && t.id <= 28156))
        << t.id;
    EXPECT_NE(std::string(t.text).find("2D "), std::string::npos);
  }
  for (const auto& [id, n] : seen) EXPECT_EQ(n, 1) << id;
  EXPECT_EQ(FindPlotType(28152), nullptr) << "a polar chart's id";
  EXPECT_EQ(FindPlotType(28051)->layout[1], 4) << "two columns: x and y";
}

TEST(PlotTypes, EachTypeDrawsItsFixtureLikeItsReference) {
  const auto fixtures = Fixtures();
  for (const auto& t : PlotTypes()) {
    auto it = fixtures.find(t.id);
    ASSERT_NE(it, fixtures.end()) << "no fixture for " << t.id;
    // Named rather than a temporary, because the spec passed to Render points into its columns.
    Data d(it->second);
    QImage img = Render(Spec(t.id, d.data));
    const std::string failure =
        QvCheckAgainstReference(img, QVGR_REFERENCE_DIR, QVGR_ARTEFACT_DIR,
                                QString("plot-%1").arg(t.id), 48, 0.01);
    // An empty text means the picture matched. A mismatch is only recorded, so one run reports
    // each type that differs.
    EXPECT_TRUE(failure.empty()) << t.id << " " << t.text << ": " << failure;
  }
}

TEST(PlotTypes, ExtentsAreWhatTheAxesMustShow) {
  // Bars and boxes reach half a step past the end positions: x of 1..8 gives 0.5..8.5, two boxes
  // give 0.5..2.5. The stack's top is the largest sum of a row, 9 + 3 = 12 at x = 6. The
  // histogram's bins of 2 run from 0 to 10, and the one from 2 to 4 holds five of the seven
  // values.
  struct Case {
    int16_t kind;
    std::vector<std::vector<Column>> dims;
    double xlo, xhi, ylo, yhi;
    bool zero;
  } cases[] = {
      {QV_PLOT_LINE, {{kX}, {kY1}}, 1, 8, 2, 9, false},
      {QV_PLOT_LINE, {{}, {kY1}}, 1, 8, 2, 9, false},  // row numbers for x
      {QV_PLOT_VBAR, {{kX}, {kY1}}, 0.5, 8.5, 2, 9, true},
      {QV_PLOT_HBAR, {{kX}, {kY1}}, 2, 9, 0.5, 8.5, true},
      {QV_PLOT_VSTACK, {{kX}, {kY1, kY2}}, 0.5, 8.5, 0, 12, true},
      {QV_PLOT_PERCENT_BAR, {{kX}, {kY1, kY2}}, 0.5, 8.5, 0, 100, true},
      {QV_PLOT_YERROR, {{kX}, {kY1}, {kE}}, 1, 8, 1.7, 9.9, false},
      {QV_PLOT_HISTOGRAM, {{Column{1, 2, 2, 3, 3, 3, 9}}}, 0, 10, 0, 5, true},  // bins of 2
      {QV_PLOT_VBOX, {{kY1, kY2}}, 0.5, 2.5, 2, 9, false},
      {QV_PLOT_CDF, {{kY1}}, 2, 9, 0, 1, false},
  };
  for (const Case& c : cases) {
    Data d(c.dims);
    DataExtent x, y;
    PlotExtent(c.kind, d.data, &x, &y);
    ASSERT_TRUE(x.any && y.any) << c.kind;
    EXPECT_NEAR(x.lo, c.xlo, 1e-6) << c.kind;
    EXPECT_NEAR(x.hi, c.xhi, 1e-6) << c.kind;
    EXPECT_NEAR(y.lo, c.ylo, 1e-6) << c.kind;
    EXPECT_NEAR(y.hi, c.yhi, 1e-6) << c.kind;
    // Either axis may carry the flag, as horizontal bars have their values along x.
    EXPECT_EQ(x.includeZero || y.includeZero, c.zero) << c.kind;
  }
  Data pie({{Column{1, 2}}});
  DataExtent x, y;
  PlotExtent(QV_PLOT_PIE, pie.data, &x, &y);
  EXPECT_FALSE(x.any || y.any) << "pies have no axes";
}

// An automatic range leaves room for the plot's own marks at its ends:
// symbols, error-bar caps and bubbles at the first and last points lie
// whole inside the axes area; a plot without marks keeps its rounded range.
TEST(Graph2D, AutoscaledAxesGiveThePlotsMarksRoomInsideTheArea) {
  // Both coordinates run from 3 to 9, the two values mapped below. The third column serves as the
  // error or as the bubble size, depending on the plot type.
  Data a({{Column{3, 5, 9}}, {Column{3, 6, 9}}, {Column{1, 1, 1}}});
  struct Case {
    int16_t kind;
    int16_t symbols;
    double reach;  // inches the marks reach out from a point
  };
  const Case cases[] = {{QV_PLOT_LINE, 0, 0},          {QV_PLOT_SCATTER, 1, 0.05},
                        {QV_PLOT_YERROR, 0, 0.05},     {QV_PLOT_BUBBLE, 0, 0.2},
                        {QV_PLOT_LINE_SYMBOL, 1, 0.05}};
  for (const Case& c : cases) {
    GraphSpec g;
    g.area = QRectF(0, 0, 4 * QV_DRAWING_UNITS_PER_INCH, 3 * QV_DRAWING_UNITS_PER_INCH);
    AxisSpec x, y;
    x.kind = 0;
    y.kind = 1;
    g.axes = {x, y};
    PlotSpec p;
    p.kind = c.kind;
    p.data = a.data;
    p.style.showSymbols = c.symbols;
    p.style.symbolSize = 0.1f;
    p.style.symbolShape = QV_SYM_CIRCLE_EMPTY;
    g.plots = {p};
    const std::vector<AxisScale> s = ResolveScales(g);
    ASSERT_EQ(s.size(), 2u);
    // The room is in inches and counts from the point's centre: a symbol of size 0.1 reaches out
    // 0.05. Error bars need 0.05 for their caps even without symbols.
    EXPECT_NEAR(PlotMarkRoom(c.kind, p.style), c.reach, 1e-6) << c.kind;
    const QvAxisMap mx = MapOf(g.axes[0], s[0], g.area), my = MapOf(g.axes[1], s[1], g.area);
    const double r = c.reach * QV_DRAWING_UNITS_PER_INCH;
    // Each end point's mark must lie inside the area's edge. Page y grows downwards, so the lowest
    // value is checked against the bottom and the highest against the top.
    EXPECT_GE(mx.Map(3) - r, g.area.left() - 1e-6) << c.kind;
    EXPECT_LE(mx.Map(9) + r, g.area.right() + 1e-6) << c.kind;
    EXPECT_LE(my.Map(3) + r, g.area.bottom() + 1e-6) << c.kind;
    EXPECT_GE(my.Map(9) - r, g.area.top() - 1e-6) << c.kind;
    if (c.reach == 0) {
      EXPECT_EQ(s[0].from, 3) << "no marks: the range ends at the data";
      EXPECT_EQ(s[0].to, 9);
    }
  }
}

TEST(Graph2D, AxesAutoscaleOverThePlotsTheyCarry) {
  // The second plot is moved well away from the first: its x runs from 11 to 18 and its y from -8
  // to -4. A shared axis must therefore stretch over both, 1..18 in x and -8..9 in y.
  Data a({{kX}, {kY1}}), b({{Add(kX, 10)}, {Add(kY2, -10)}});
  GraphSpec g;
  g.area = QRectF(0, 0, 100, 100);
  AxisSpec x1, y1, y2;
  x1.kind = 0;
  y1.kind = 1;
  y2.kind = 1;
  y2.index = 2;
  y2.log = true;
  g.axes = {x1, y1, y2};
  PlotSpec p1, p2;
  p1.data = a.data;
  p2.data = b.data;
  g.plots = {p1, p2};
  std::vector<AxisScale> s = ResolveScales(g);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].from, 0);
  EXPECT_EQ(s[0].to, 20) << "both plots share the X axis";
  EXPECT_EQ(s[1].from, -10) << "-8 .. 9 in steps of 5";
  EXPECT_EQ(s[1].to, 10);
  // The second plot now hangs on the second Y axis with the first plot's data. The first Y axis
  // shrinks back to 2..9, while the logarithmic one rounds the same values out to the decade
  // 1..10. Later steps keep building on this changed spec.
  g.plots[1].yAxis = 2;
  g.plots[1].data = a.data;
  s = ResolveScales(g);
  EXPECT_EQ(s[1].from, 2);
  EXPECT_EQ(s[1].to, 9);
  EXPECT_TRUE(s[2].log);
  EXPECT_EQ(s[2].from, 1);
  EXPECT_EQ(s[2].to, 10);
  g.axes[0].autoscale = false;
  g.axes[0].from = -5;
  g.axes[0].to = 5;
  s = ResolveScales(g);
  EXPECT_EQ(s[0].from, -5) << "a fixed axis keeps its range";
  g.plots[0].hidden = true;
  g.plots[1].hidden = true;
  // With no data left, the Y axis falls back to the empty range 0..1.
  s = ResolveScales(g);
  EXPECT_EQ(s[1].from, 0) << "hidden plots do not count";
  EXPECT_EQ(s[1].to, 1);
}

TEST(PlotTypes, EachTypesPalettePictureIsThatPlotDrawnAndNoOtherTypesPicture) {
  std::map<QByteArray, int16_t> seen;
  for (const PlotTypeInfo& t : PlotTypes()) {
    QImage img(24, 22, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter p(&img);
      ASSERT_TRUE(QvDraw2DGalleryPicture(p, QRectF(0, 0, 24, 22), t.id)) << t.id;
    }
    // The canvas starts out transparent, so a pixel with any alpha was drawn on.
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(inked, 15) << t.text;
    // The raw pixels are the map's key, so two types with identical pictures collide; emplace then
    // leaves the first entry in place and the message can name it.
    const QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
    auto [at, fresh] = seen.emplace(bytes, t.id);
    EXPECT_TRUE(fresh) << t.text << " looks like " << FindPlotType(at->second)->text;
  }
  QImage img(24, 22, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  EXPECT_FALSE(QvDraw2DGalleryPicture(p, QRectF(0, 0, 24, 22), 28100)) << "a 3D id is not drawn here";
}
