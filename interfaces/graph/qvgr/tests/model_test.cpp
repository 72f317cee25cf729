// Graphs, axes and plots as objects: bound to data-sheet columns, laid out
// from a dropped cell block, autoscaled, drawn, saved in their attributes,
// redrawn after a cell edit.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "gsattr.h"
#include "gsdoc.h"
#include "gsinit.h"
#include "graphfixture.h"
#include "imagecompare.h"
#include "qvgr.h"
#include "qvint.h"
#include "qvreport.h"

namespace {

// Tests here write columns into a data sheet, bind a plot to them and then look at the graph that
// holds the plot. Axis ranges and coordinate mappings are derived from the cells, so a test reads
// them only after UpdateScales, UpdateCoordSystem or a RenderGraphs call has worked them out.
class Model : public qvtest::TGraphSheetFixture {
 protected:
  // The plot dropped on the graph sheet as a block of whole columns.
  CQvGcPlot2D* Drop(int16_t kind, int32_t id, int32_t first, int32_t last) {
    // The local reference ends with this method, so the bare pointer returned relies on the
    // sheet's tree to keep the plot alive. It must not be used after the plot or its graph has
    // been taken off the sheet.
    CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(kind));
    // The plot goes on the sheet before it hears of the cells, so it already sits in a graph when
    // the block arrives.
    EXPECT_TRUE(doc->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), ""));
    QvCellBlockRecord block{};
    block.firstColumn = static_cast<int32_t>(first);
    // A row of -1 at both ends marks whole columns, while the column numbers count from 1 as in
    // the data sheet calls.
    block.firstRow = -1;
    block.lastColumn = static_cast<int32_t>(last);
    block.lastRow = -1;
    block.sheet = Sheet(id);
    // With no current data sheet to fall back on, the binding has to come from the sheet named in
    // the block.
    QvSetCurrentDataSheet(nullptr);
    EXPECT_EQ(plot->OnLinkNotify(QV_TYPE_CELL_BLOCK, &block), 1);
    return plot.get();
  }
};

// Coordinates are cut down to whole numbers, which picks the pixel holding the point: 12.9 reads
// pixel 12. The point must lie inside the image.
QColor At(const QImage& img, double x, double y) {
  return QColor(img.pixel(static_cast<int>(x), static_cast<int>(y)));
}

}  // namespace

TEST_F(Model, TwoColumnsDroppedGiveAnAutoscaledLinePlot) {
  const int32_t id = NewSheet("Data1");
  Column(id, 1, {1, 2, 3, 4, 5, 6, 7, 8}, "Time");
  Column(id, 2, {3, 5, 2, 8, 6, 9, 4, 7}, "Signal");
  CQvGcPlot2D* plot = Drop(qvgr::QV_PLOT_LINE, id, 1, 2);
  CQvGcGraph* graph = Graph();
  ASSERT_NE(graph, nullptr) << "a plot put on the sheet gets a graph of its own";
  EXPECT_EQ(plot->GetParent(), graph);
  EXPECT_EQ(plot->DataTexts().sheet, "Data1");
  // The binding is kept as column titles, not as the numbers 1 and 2 that the block carried.
  EXPECT_EQ(plot->DataTexts().dims[0], "Time");
  EXPECT_EQ(plot->DataTexts().dims[1], "Signal");
  ASSERT_NE(graph->GetAxis2D(0, 1), nullptr);
  ASSERT_NE(graph->GetAxis2D(1, 1), nullptr);
  // The ranges are worked out here; for a line plot they are the data's own extremes, 1 to 8
  // across and 2 to 9 up.
  graph->UpdateScales();
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisFrom(1), 1);
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisTo(1), 8);
  EXPECT_FLOAT_EQ(graph->GetAxis2D(1, 1)->GetAxisFrom(1), 2);
  EXPECT_FLOAT_EQ(graph->GetAxis2D(1, 1)->GetAxisTo(1), 9);
  float tick = 2;
  // GetNextTick advances its argument in place: given 2, it leaves the following tick, 3.
  ASSERT_TRUE(graph->GetAxis2D(1, 1)->GetNextTick(tick, 1));
  EXPECT_FLOAT_EQ(tick, 3);

  const QImage img = RenderGraphs(11, 8.5, 30);
  ASSERT_EQ(img.size(), QSize(330, 255));
  // An empty answer means the picture matches its reference; otherwise the text says what went
  // wrong and is printed with the failure.
  const std::string failure =
      QvCheckAgainstReference(img, QVGR_REFERENCE_DIR, QVGR_ARTEFACT_DIR, "sheet-line", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST_F(Model, PlotPointsLandWhereTheAxisSystemMapsThem) {
  const int32_t id = NewSheet("Data1");
  // Both columns start at 0 and end at a round number, so the autoscaled ranges are exactly 0 to
  // 10 and 0 to 100, and the end points fall on corners of the axes area.
  Column(id, 1, {0, 10}, "X");
  Column(id, 2, {0, 100}, "Y");
  Drop(qvgr::QV_PLOT_LINE, id, 1, 2);
  CQvGcGraph* graph = Graph();
  ASSERT_NE(graph, nullptr);
  graph->UpdateScales();
  // Data to page units through the plot's coordinate system, then drawing
  // units of 1/455 inch: (0, 0) is the axes area's lower left corner.
  CQvCoordSystem* cs = graph->GetAxisCoordSystem(1, 1, 0);
  ASSERT_NE(cs, nullptr);
  graph->UpdateCoordSystem();
  CQvCoord2D in(0, 0), out;
  cs->MapForward(in, out);
  const CQvGcGraph::Data& L = graph->Layout();
  EXPECT_NEAR(out.x, (L.origin[0] + L.areaOrigin[0]) * 455, 0.05);
  // Page y grows downwards, so data y = 0 lies at the area's origin plus its full height, and y =
  // 100 further on at the origin itself.
  EXPECT_NEAR(out.y, (L.origin[1] + L.areaOrigin[1] + L.areaSize[1]) * 455, 0.05);
  CQvCoord2D top(10, 100), outTop, back;
  cs->MapForward(top, outTop);
  EXPECT_NEAR(outTop.x, (L.origin[0] + L.areaOrigin[0] + L.areaSize[0]) * 455, 0.05);
  EXPECT_NEAR(outTop.y, (L.origin[1] + L.areaOrigin[1]) * 455, 0.05);
  cs->MapInverse(outTop, back);
  EXPECT_NEAR(back.x, 10, 1e-3);
  // The allowance is ten times that of x because the y axis spans ten times as many data units
  // over its length.
  EXPECT_NEAR(back.y, 100, 1e-2);
  // A log axis maps decades evenly.
  graph->GetAxis2D(1, 1)->Settings().scale = 1;
  Column(id, 2, {1, 1000}, "Y");
  // The same coordinate system object is used again, so it has to be brought up to date with the
  // log scale and the new range of 1 to 1000 before it maps anything.
  graph->UpdateCoordSystem();
  CQvCoord2D ten(0, 10), mid;
  cs->MapForward(ten, mid);
  // 10 is one decade up out of three, a third of the height from the bottom and so two thirds of
  // it down from the top.
  EXPECT_NEAR(mid.y, (L.origin[1] + L.areaOrigin[1] + L.areaSize[1] * 2 / 3) * 455, 0.1);
}

TEST_F(Model, EditingABoundCellRedrawsTheNewValue) {
  const int32_t id = NewSheet("Data1");
  Column(id, 1, {1, 2, 3, 4, 5, 6, 7, 8}, "Time");
  Column(id, 2, {3, 5, 2, 8, 6, 9, 4, 7}, "Signal");
  Drop(qvgr::QV_PLOT_SCATTER, id, 1, 2);
  CQvGcGraph* graph = Graph();
  ASSERT_NE(graph, nullptr);
  const QImage before = RenderGraphs(11, 8.5, 60);
  // Row 3 held 2 at x = 3; it becomes 20, well above the old maximum of 9.
  ASSERT_EQ(DSSetFloatCell(id, 2, 3, 20.0f), 0);
  Sheet(id)->RefreshDependentPlots();
  const QImage after = RenderGraphs(11, 8.5, 60);
  CQvGcAxis2D* yAxis = graph->GetAxis2D(1, 1);
  CQvGcAxis2D* xAxis = graph->GetAxis2D(0, 1);
  // Read after the second render, so these are the ranges the later picture was drawn with, and
  // the pixel worked out below fits that picture.
  const float yFrom = yAxis->GetAxisFrom(1), yTo = yAxis->GetAxisTo(1);
  const float xFrom = xAxis->GetAxisFrom(1), xTo = xAxis->GetAxisTo(1);
  EXPECT_GT(yTo, 20) << "the axis grows past the new value, with room for its symbol";
  // The new point is a red symbol inside the top of the axes area, x = 3.
  const CQvGcGraph::Data& L = graph->Layout();
  // Inches times 60 give pixels, as both pictures are drawn at 60 pixels an inch.
  const double left = (L.origin[0] + L.areaOrigin[0]) * 60, width = L.areaSize[0] * 60;
  const double top = (L.origin[1] + L.areaOrigin[1]) * 60, height = L.areaSize[1] * 60;
  const double x = left + width * (3.0 - xFrom) / (xTo - xFrom);
  // Measured down from the top of the range, since image rows grow downwards while values grow
  // upwards.
  const double y = top + height * (yTo - 20.0) / (yTo - yFrom);
  auto red = [](QColor c) { return c.red() > 100 && c.green() < 60 && c.blue() < 60; };
  EXPECT_TRUE(red(At(after, x, y))) << "palette 4, red";
  EXPECT_FALSE(red(At(before, x, y)));
  EXPECT_GT(QvCompareImages(before, after, 48).differing, 100);
}

TEST_F(Model, AttributesReadWriteAndCopy) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_VBAR));
  struct Case {
    uint16_t id;
    const char* text;
    const char* back;
  } cases[] = {
      {ATTR_LINE_COLOR, "Lt Red", "Lt Red"},   {ATTR_FILL_COLOR, "Transparent", "Transparent"},
      {ATTR_LINE_STYLE, "Dot Dash", "Dot Dash"}, {ATTR_SYMBOL_SHAPE, "Star", "Star"},
      {ATTR_SYMBOL_SIZE, "0.25", "0.25"},       {ATTR_PLOT_KIND, "28057", "28057"},
      {ATTR_ROWS, "1..5", "1..5"},
  };
  // Each text goes into the plot through one value and comes back through a fresh one, so the text
  // compared can only have come from the plot.
  for (const Case& c : cases) {
    CQvAttrValue v(c.id);
    ASSERT_TRUE(v.FromText(c.text)) << c.id;
    ASSERT_TRUE(v.ApplyTo(nullptr, plot.get())) << c.id;
    CQvAttrValue r(c.id);
    ASSERT_TRUE(r.GetFrom(plot.get())) << c.id;
    std::string text;
    ASSERT_TRUE(r.ToText(text)) << c.id;
    EXPECT_EQ(text, c.back) << c.id;
  }
  // The texts are stored as numbers: "Lt Red" as 12, "Transparent" as -1, "Dot Dash" as 3. The
  // kind 28057 turns the vertical bar plot into a horizontal one.
  EXPECT_EQ(plot->Settings().lineColor, 12);
  EXPECT_EQ(plot->Settings().fillColor, -1);
  EXPECT_EQ(plot->Settings().lineStyle, 3);
  EXPECT_EQ(plot->Settings().kind, qvgr::QV_PLOT_HBAR);
  // The copy is taken after the attributes were set and must carry them; p2 only borrows it from
  // this reference.
  CQvRef<CQvObject> copy(plot->Duplicate());
  auto* p2 = dynamic_cast<CQvGcPlot2D*>(copy.get());
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->Settings().symbolShape, QV_SYM_STAR);
  EXPECT_EQ(p2->DataTexts().rows, "1..5");

  CQvRef<CQvGcAxisY> axis(new CQvGcAxisY);
  CQvAttrValue range(ATTR_AXIS_RANGE);
  // The ends are given in reverse order and are stored sorted, low -5 and high 10.
  ASSERT_TRUE(range.FromText("10:-5"));
  ASSERT_TRUE(range.ApplyTo(nullptr, axis.get()));
  EXPECT_FALSE(axis->Settings().range.automatic);
  EXPECT_EQ(axis->Settings().range.low, -5);
  EXPECT_EQ(axis->Settings().range.high, 10);
  ASSERT_TRUE(range.FromText("Auto"));
  ASSERT_TRUE(range.ApplyTo(nullptr, axis.get()));
  EXPECT_TRUE(axis->Settings().range.automatic);
  CQvAttrValue step(ATTR_AXIS_STEP);
  ASSERT_TRUE(step.FromText("2.5"));
  ASSERT_TRUE(step.ApplyTo(nullptr, axis.get()));
  EXPECT_FALSE(axis->Settings().step.automatic);
  EXPECT_EQ(axis->Settings().step.value, 2.5);
  CQvAttrValue bad(ATTR_LINE_COLOR);
  EXPECT_FALSE(bad.FromText("Purple")) << "an unknown colour is refused";
}

TEST_F(Model, TheConvertersRewriteFieldTexts) {
  struct Case {
    // A converter edits the text in place and answers 1, or answers 0 and leaves it as it was. For
    // a line width, " 2.6 " is rounded to 3 and 500 is held to 99, but -1 is refused rather than
    // raised to a limit.
    int16_t (*fn)(uint16_t, uint16_t, std::string&);
    const char* in;
    int16_t answer;
    const char* out;
  } cases[] = {
      {QvCoordUnitsConverter, "Graph", 1, "1"}, {QvCoordUnitsConverter, "page", 1, "0"},
      {QvCoordUnitsConverter, "maybe", 0, "maybe"}, {QvLineConverter, " 2.6 ", 1, "3"},
      {QvLineConverter, "500", 1, "99"},        {QvLineConverter, "-1", 0, "-1"},
      {QvLineConverter, "wide", 0, "wide"},     {QvTextConverter, "a\\nb", 1, "a\nb"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, because the converter writes into it.
    std::string t = c.in;
    EXPECT_EQ(c.fn(1237, 0, t), c.answer) << c.in;
    EXPECT_EQ(t, c.out) << c.in;
  }
  EXPECT_FLOAT_EQ(QvNiceStep(5, 10, 0), 2);
}

namespace {

// The vector is taken by value, so the caller's column stays as it is: Offset(y1, 2) turns a
// leading 3 into 5 and leaves y1 alone.
std::vector<float> Offset(std::vector<float> v, float d) {
  for (float& e : v) e += d;
  return v;
}
// Forty repeatable values, so the reference pictures stay valid. The sine keeps them between 4 and
// 16, and every seventh one, from the first, is raised by 9 to stand out. The seed only shifts the
// phase; with seed 0 the first value is 10 + 0 + 9 = 19.
std::vector<float> Spread(int seed) {
  std::vector<float> out;
  for (int i = 0; i < 40; ++i)
    out.push_back(static_cast<float>(10 + 6 * std::sin(i * 1.7 + seed) + (i % 7 == 0 ? 9 : 0)));
  return out;
}

}  // namespace

TEST_F(Model, EachPaletteTypeDrawsFromAFixtureSheet) {
  // The same columns as the plot types' own pictures, kept in a data sheet
  // and bound to the plots by column name: the graph objects must draw
  // exactly those pictures.
  const std::vector<float> x = {1, 2, 3, 4, 5, 6, 7, 8}, y1 = {3, 5, 2, 8, 6, 9, 4, 7},
                           y2 = {2, 3, 4, 2, 5, 3, 6, 4}, y3 = {1, 2, 1, 3, 2, 1, 2, 3},
                           e = {0.5f, 0.8f, 0.3f, 1.0f, 0.6f, 0.9f, 0.4f, 0.7f};
  const int32_t id = NewSheet("Fixture");
  const struct {
    const char* name;
    std::vector<float> values;
  } columns[] = {
      {"X", x},
      {"Y1", y1},
      {"Y2", y2},
      {"Y3", y3},
      {"E", e},
      {"E3", Offset(e, 0.3f)},
      {"E5", Offset(e, 0.5f)},
      {"High", Offset(y1, 2)},
      {"Low", Offset(y1, -2)},
      {"Open", Offset(y1, -1)},
      {"S1", Spread(0)},
      {"S2", Spread(2)},
      {"S3", Spread(4)},
      {"Pie", {3, 5, 2, 8, 6}},
      {"Angle", {0, 45, 90, 135, 180, 225, 270, 315}},
      {"Top", Offset(y2, 3)},
  };
  // Columns are numbered from 1 in table order, but the plots find them by title, so the order of
  // the table can change freely.
  for (int16_t c = 0; c < static_cast<int16_t>(std::size(columns)); ++c)
    Column(id, static_cast<int16_t>(c + 1), columns[c].values, columns[c].name);
  // For each plot kind, the column texts in the order of the plot's dims. A comma inside one text
  // names several columns for that one place, as in "Y1,Y2,Y3".
  std::map<int16_t, std::vector<std::string>> dims;
  for (int16_t k : {qvgr::QV_PLOT_SCATTER, qvgr::QV_PLOT_LINE, qvgr::QV_PLOT_LINE_SYMBOL,
                    qvgr::QV_PLOT_SPLINE, qvgr::QV_PLOT_STEP_H, qvgr::QV_PLOT_STEP_V,
                    qvgr::QV_PLOT_VBAR, qvgr::QV_PLOT_HBAR, qvgr::QV_PLOT_AREA,
                    qvgr::QV_PLOT_DROP_LINE, qvgr::QV_PLOT_REGRESSION})
    dims[k] = {"X", "Y1"};
  for (int16_t k : {qvgr::QV_PLOT_VSTACK, qvgr::QV_PLOT_HSTACK, qvgr::QV_PLOT_VGROUP,
                    qvgr::QV_PLOT_HGROUP, qvgr::QV_PLOT_STACK_AREA, qvgr::QV_PLOT_MULTI_Y,
                    qvgr::QV_PLOT_PERCENT_BAR})
    dims[k] = {"X", "Y1,Y2,Y3"};
  dims[qvgr::QV_PLOT_YERROR] = dims[qvgr::QV_PLOT_XERROR] = dims[qvgr::QV_PLOT_ERROR_BAND] = {"X", "Y1", "E"};
  dims[qvgr::QV_PLOT_XYERROR] = {"X", "Y1", "E", "E3"};
  dims[qvgr::QV_PLOT_YERROR_ASYM] = {"X", "Y1", "E", "E5"};
  dims[qvgr::QV_PLOT_HLC] = {"X", "High", "Low", "Y1"};
  // This kind has no X column: its first place holds the opening values.
  dims[qvgr::QV_PLOT_OHLC] = {"Open", "High", "Low", "Y1"};
  dims[qvgr::QV_PLOT_HISTOGRAM] = dims[qvgr::QV_PLOT_PROBABILITY] = dims[qvgr::QV_PLOT_CDF] = {"S1"};
  dims[qvgr::QV_PLOT_VBOX] = dims[qvgr::QV_PLOT_HBOX] = dims[qvgr::QV_PLOT_MEAN_SD] = {"S1,S2,S3"};
  dims[qvgr::QV_PLOT_PIE] = dims[qvgr::QV_PLOT_PIE_EXPLODED] = {"Pie"};
  dims[qvgr::QV_PLOT_BUBBLE] = {"X", "Y1", "Y3"};
  dims[qvgr::QV_PLOT_VECTOR] = {"X", "Y1", "Angle", "X"};
  dims[qvgr::QV_PLOT_FLOAT_BAR] = {"X", "Y2", "Top"};

  for (const qvgr::PlotTypeInfo& t : qvgr::PlotTypes()) {
    // A type added to the palette without an entry above stops the test here; otherwise dims[t.id]
    // would quietly create an empty list and the plot would be drawn unbound.
    ASSERT_TRUE(dims.count(t.id)) << t.id;
    CQvRef<CQvGcGraph> graph(QvNewGraph2D());
    ASSERT_TRUE(doc->GetSheetContainer()->AddChild(graph.get()));
    CQvGcGraph::Data& L = graph->Layout();
    L.origin[0] = L.origin[1] = 0;
    // Sizes are in inches, so pixels are divided by the 96 an inch used for rendering, and the
    // graph fills the 200 by 150 picture exactly.
    L.size[0] = 200 / 96.0f;
    L.size[1] = 150 / 96.0f;
    L.areaOrigin[0] = 35 / 96.0f;
    L.areaOrigin[1] = 12 / 96.0f;
    // In pixels the area runs from 35 to 190 across and from 12 to 118 down, leaving 35 at the
    // left and 32 below for the axes' labels.
    L.areaSize[0] = 155 / 96.0f;
    L.areaSize[1] = 106 / 96.0f;
    for (int16_t kind = 0; kind < 2; ++kind) {
      // A fixed font and label size, since the labels are part of the compared picture.
      graph->GetAxis2D(kind, 1)->Settings().font = "DejaVu Sans";
      graph->GetAxis2D(kind, 1)->Settings().labelSize = 6;
    }
    CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(t.id));
    plot->Settings().symbolSize = 0.05f;
    CQvGcPlot::Data& texts = plot->DataTexts();
    texts.sheet = "Fixture";
    for (size_t d = 0; d < dims[t.id].size(); ++d) texts.dims[d] = dims[t.id][d];
    // Added straight to the prepared graph; put on the sheet instead, the plot would get a new
    // graph with a layout of its own.
    ASSERT_TRUE(graph->AddChild(plot.get()));
    const QImage img = RenderGraphs(200 / 96.0, 150 / 96.0, 96);
    const std::string failure = QvCheckAgainstReference(
        img, QVGR_REFERENCE_DIR, QVGR_ARTEFACT_DIR, QString("plot-%1").arg(t.id), 48, 0.01);
    EXPECT_TRUE(failure.empty()) << t.id << " " << t.text << ": " << failure;
    // Every graph sits at the page's origin, so one left behind would show up in the next type's
    // picture.
    doc->GetSheetContainer()->RemoveChild(graph.get(), 1);
  }
}
