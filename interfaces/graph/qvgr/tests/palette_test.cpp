// The 2D palette's line plot made through the data sheet's operation while
// two columns are selected: the plot lands in a new graph sheet's window as
// a line plot of those columns, its axes scaled over them. (The button
// clicked in the running program: app/tests/graphs_test.cpp.)
#include <gtest/gtest.h>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "modload.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvint.h"
#include "uiframe.h"

TEST(Palette2D, TheLinePlotOfTheSelectedColumnsInANewGraphSheetThroughCreateGraphFromSelection) {
  qvtest::TPaletteProgram program;
  ASSERT_EQ(program.extension.Start("qvgr2", true), 39) << "one binding a button, the three empty graphs' among them";
  CQvDataSheet* sheet = program.SelectedSheet({{1, 2, 3, 4, 5}, {1, 4, 9, 16, 25}});
  ASSERT_NE(sheet, nullptr);
  int16_t flag = 0;
  CGraphDoc* doc = program.Press(sheet, qvgr::QV_PLOT_LINE, 0, &flag);
  ASSERT_NE(doc, nullptr) << "a new graph sheet in its window takes the plot";
  EXPECT_EQ(flag, 1);
  CQvObject* g = nullptr;
  ASSERT_TRUE(doc->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", 1, g));
  auto* graph = dynamic_cast<CQvGcGraph*>(g);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->GetPlots().size(), 1u);
  auto* plot = dynamic_cast<CQvGcPlot2D*>(graph->GetPlots().front());
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->Settings().kind, qvgr::QV_PLOT_LINE);
  EXPECT_EQ(plot->DataTexts().sheet, "Data1");
  graph->UpdateScales();
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisFrom(1), 1);
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisTo(1), 5);
  EXPECT_FLOAT_EQ(graph->GetAxis2D(1, 1)->GetAxisTo(1), 25);
}
