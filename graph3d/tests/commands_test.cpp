// The 3D setting commands run from scripts: each carries its parameters to
// the attributes of the graph, its axes, a plane or a plot of the graph
// sheet it names, through its converters, as one undoable change.
#include <gtest/gtest.h>

#include "dscontext.h"
#include "dsstartup.h"
#include "g3dcommands.h"
#include "g3dobjects.h"
#include "graphfixture.h"
#include "gsdoc.h"
#include "qvint.h"
#include "qvreport.h"

namespace {

// Each test gets a sheet with one 3D graph, whose surface is plot 1 and whose line plot is plot 2.
// The scripts rely on those numbers.
class Commands3D : public qvtest::TGraphSheetFixture {
 protected:
  Commands3D() : TGraphSheetFixture(20) {}
  void SetUp() override {
    TGraphSheetFixture::SetUp();
    // A failed ASSERT in the base only returns from the base, so without this check the set-up
    // would go on without its document.
    if (HasFatalFailure()) return;
    CQvRef<CQvGcGraph3D> g(new CQvGcGraph3D);
    ASSERT_TRUE(doc->GetSheetContainer()->AddChild(g.get()));
    graph = g.get();
    CQvRef<CQvObject> surface(QvSurfaceGalleryCallback(28102));
    CQvRef<CQvObject> line(QvLine3DGalleryCallback(28105));
    // The order of adding gives the plot numbers: swap these two lines and PlotNumber=1 names the
    // line plot.
    ASSERT_TRUE(graph->AddChild(surface.get()));
    ASSERT_TRUE(graph->AddChild(line.get()));
    ASSERT_NE(Surface(), nullptr);
    ASSERT_NE(Line(), nullptr);
  }
  void TearDown() override {
    // The graph is still null if the set-up stopped early. It leaves the sheet before the base
    // ends the document.
    if (graph) doc->GetSheetContainer()->RemoveChild(graph, 1);
    TGraphSheetFixture::TearDown();
  }
  // Returns the script's result code: 0 when the command ran, another value when it was refused.
  int Run(const std::string& script) { return QvExecuteScriptText((script + "\n").c_str()); }
  CQvObject* PlotNumber(int16_t n) {
    CQvObject* plot = nullptr;
    graph->GetChildAt("Plot", n, plot);
    return plot;
  }
  // The cast gives null both for a missing plot and for one of another kind, which is what the
  // checks in SetUp catch.
  CQvSurfacePlot* Surface() { return dynamic_cast<CQvSurfacePlot*>(PlotNumber(1)); }
  CQvLine3DPlot* Line() { return dynamic_cast<CQvLine3DPlot*>(PlotNumber(2)); }

  CQvGcGraph3D* graph = nullptr;
};

}  // namespace

// The converters are called directly, with no graph. A result of 1 means the text, perhaps
// rewritten, is applied; 0 skips the binding and leaves the text as it was.
TEST(Converters3D, TextsAreRewrittenOrTheBindingSkipped) {
  struct Case {
    Qv3DConverter converter;
    const char* in;
    int16_t applied;
    const char* out;
  };
  // The rows sit at the edges of each rule: "No" converts but "no" does not, and pattern 16 has a
  // name while 17 falls back to Empty. The bit converters test one bit: 3 is binary 11, so bit 0
  // gives Yes, while 2 is binary 10 and gives No.
  const Case cases[] = {
      {QvConvAutoAsXY, "Auto", 1, "XY"},          {QvConvAutoAsXY, "YZ", 1, "YZ"},
      {QvConvOnlyMinMax, "Max", 1, "Max"},        {QvConvOnlyMinMax, "Median", 0, "Median"},
      {QvConvNoAsTransparent, "No", 1, "Transparent"}, {QvConvNoAsTransparent, "no", 0, "no"},
      {QvConvColorIndex, "4", 1, "Red"},          {QvConvColorIndex, "16", 1, "Transparent"},
      {QvConvPatternIndex, "0", 1, "Empty"},      {QvConvPatternIndex, "17", 1, "Empty"},
      {QvConvPatternIndex, "16", 1, ":::"},       {QvConvPatternIndex, "11", 1, "\\\\ "},
      {QvConvSolidElseTransparent, "Solid", 0, "Solid"},
      {QvConvSolidElseTransparent, "Hatch", 1, "Transparent"},
      {QvConvFillElseEmpty, "Fill", 0, "Fill"},   {QvConvFillElseEmpty, "x", 1, "Empty"},
      {QvConvChoiceBit0, "3", 1, "Yes"},          {QvConvChoiceBit0, "2", 1, "No"},
      {QvConvChoiceBit1, "2", 1, "Yes"},          {QvConvChoiceBit1, "1", 1, "No"},
      {QvConvDecimalColumnNone, "1", 1, "Column"}, {QvConvDecimalColumnNone, "4", 1, "4"},
      {QvConvNumberFormat, "2", 1, "Mixed"},      {QvConvNumberFormat, "4", 0, "4"},
      {QvConvZeroAsYes, "0", 1, "Yes"},           {QvConvZeroAsYes, "7", 1, "No"},
      {QvConvSkipAtAuto, "@Auto", 0, "@Auto"},    {QvConvSkipAtAuto, "2.5", 1, "2.5"},
      {QvConvAlwaysYes, "No", 1, "Yes"},          {QvConvNoAsNone, "No", 1, "None"},
      {QvConvNoAsNone, "Solid", 0, "Solid"},      {QvConvAtAutoAsAuto, "@Auto", 1, "Auto"},
      {QvConvAlwaysDataGrid, "7", 1, "DataGrid "}, {QvConvBandsOrGrids, "1", 1, "Bands"},
      {QvConvBandsOrGrids, "0", 1, "Grids"},      {QvConvColumnAsOne, "Column", 1, "1"},
      {QvConvColumnAsOne, "column", 1, "0"},      {QvConvSkipColumn, "Column", 0, "Column"},
      {QvConvColumnAsZero, "Column", 1, "0"},     {QvConvColumnAsZero, "Red", 1, "1"},
  };
  for (const Case& c : cases) {
    // A copy, because the converter rewrites the text in place.
    std::string text = c.in;
    EXPECT_EQ(c.converter(1, 1, text), c.applied) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST_F(Commands3D, TheViewAndTheWorkBoxAreSetAndUndone) {
  ASSERT_EQ(Run("Set3DViewSphericalUnits Target=\"G1\", Tilt=35, Rotation=120, Distance=10"), 0);
  EXPECT_FLOAT_EQ(graph->Settings().tilt, 35.0f);
  EXPECT_FLOAT_EQ(graph->Settings().rotation, 120.0f);
  EXPECT_FLOAT_EQ(graph->Settings().distance, 10.0f);
  ASSERT_EQ(Run("Set3DWorkBoxSpecs WorkBoxX=2, WorkBoxZ=0.5"), 0) << "the first 3D graph without a target";
  EXPECT_FLOAT_EQ(graph->Settings().box[0], 2.0f);
  // WorkBoxY was not named, so it keeps its 1.
  EXPECT_FLOAT_EQ(graph->Settings().box[1], 1.0f);
  EXPECT_FLOAT_EQ(graph->Settings().box[2], 0.5f);
  // One undo must bring back both X and Z, yet leave the tilt that the earlier command set.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_FLOAT_EQ(graph->Settings().box[0], 1.0f) << "one undo step for the command";
  EXPECT_FLOAT_EQ(graph->Settings().box[2], 1.0f);
  EXPECT_FLOAT_EQ(graph->Settings().tilt, 35.0f);
}

TEST_F(Commands3D, PlanesAxesAndPlotsTakeTheirBindings) {
  ASSERT_EQ(Run("Set3DAxesGridItemSpecs PlaneNumber=2, Orientation=Auto, PositionAt=Max, FillIndex=4"), 0);
  // With false no plane is made here, so finding one shows that the command made it. The pointer
  // is kept, and the later commands must change this same object.
  CQv3DGrid* plane = graph->GetPlane(2, false);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Get().orientation, 1) << "Auto means XY";
  EXPECT_EQ(plane->Get().position.mode, 2);
  // The single FillIndex=4 shows in three attributes: both colours take 4 as it is, the pattern is
  // translated to 9.
  EXPECT_EQ(plane->Get().fillColor, 4);
  EXPECT_EQ(plane->Get().patternColor, 4);
  EXPECT_EQ(plane->Get().fillPattern, 9) << "pattern 4 of the command is the list's \"===\"";
  // A refused word is no error: the command still returns 0, and the mode stays at the 2 that Max
  // gave it.
  ASSERT_EQ(Run("Set3DAxesGridItemSpecs PlaneNumber=2, PositionAt=Median"), 0);
  EXPECT_EQ(plane->Get().position.mode, 2) << "only Min and Max are positions";
  ASSERT_EQ(Run("Set3DAxesGridItemSpecs PlaneNumber=2, Position=4.5"), 0);
  EXPECT_EQ(plane->Get().position.mode, 0);
  EXPECT_FLOAT_EQ(plane->Get().position.value, 4.5f);

  // Read before the command runs, to compare with afterwards.
  const float width = graph->Layout().areaSize[0];
  ASSERT_EQ(Run("Set3DAxesSpecs AreaWidth=\"@Auto\", AreaHeight=4, ZMaximum=25, ZStep=5, ZStepMode=1"), 0);
  EXPECT_FLOAT_EQ(graph->Layout().areaSize[0], width) << "@Auto leaves the width";
  EXPECT_FLOAT_EQ(graph->Layout().areaSize[1], 4.0f);
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  // The bounds lie in pairs by axis, minimum then maximum, so the Z maximum is 2 * 2 + 1 = 5. Mode
  // 0 means the given value is used.
  EXPECT_EQ(axes->Get().bounds[5].mode, 0);
  EXPECT_FLOAT_EQ(axes->Get().bounds[5].value, 25.0f);
  EXPECT_FLOAT_EQ(axes->Get().step[2], 5.0f);

  ASSERT_EQ(Run("SetSurfacePlotAtt PlotNumber=1, SurfaceColoring=Column, ColorBands=0"), 0)
      << (out->texts.empty() ? "" : out->texts.back());
  EXPECT_EQ(Surface()->Get().useLevels, 1);
  EXPECT_EQ(Surface()->Get().filled, 1);
  EXPECT_EQ(Surface()->Get().meshLines, 0);
  EXPECT_EQ(Surface()->Get().bands, 0);
  // Bars are a setting of the surface plot, so this command works on the same plot 1.
  ASSERT_EQ(Run("Set3DBarPlotAtt PlotNumber=1, BarSize=0.5"), 0);
  EXPECT_EQ(Surface()->Get().bars, 1) << "any bar size turns the bars on";
  EXPECT_FLOAT_EQ(Surface()->Get().barX, 0.5f);
  ASSERT_EQ(Run("Set3DRegressDropLinePlotAtt PlotNumber=2, Regression=No"), 0);
  // Regression=No still ends as 1, the way the always-yes converter turns "No" into "Yes".
  EXPECT_EQ(Line()->Get().regression, 1);
  EXPECT_EQ(Line()->Get().dropLines, 0);
  ASSERT_EQ(Run("SetGriddedSurfaceOtherInfo PlotNumber=1, XGridCount=6"), 0);
  EXPECT_EQ(Surface()->Get().xOut.flag, 0) << "the data's own grid";
  // The count goes to the data grid, not to the output grid, which stays off.
  EXPECT_EQ(Surface()->Get().xData.count, 6);
  EXPECT_EQ(Surface()->Get().xData.flag, 0);
  // A plot number of the wrong kind changes nothing and says so.
  out->texts.clear();
  // Plot 2 is the line plot. The texts were cleared first, so the report found below can only come
  // from this command.
  EXPECT_NE(Run("SetSurfacePlotAtt PlotNumber=2, ShowTop=No"), 0);
  EXPECT_FALSE(out->texts.empty());
}
