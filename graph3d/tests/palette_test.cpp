// The 3D palette's surface button pressed while three columns of a data
// sheet are selected: a new graph sheet's window shows a 3D graph with a
// surface plot of those columns.
#include <gtest/gtest.h>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "g3dobjects.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "modload.h"
#include "qvgedmodule.h"
#include "qvint.h"
#include "uiframe.h"

TEST(Palette3D, TheSurfaceButtonPlotsTheSelectedColumnsInANew3DGraph) {
  qvtest::TPaletteProgram program;
  ASSERT_EQ(program.extension.Start("qvgr3", true), 22) << "one binding a button, the empty graph's among them";
  CQvDataSheet* sheet = program.SelectedSheet(
      {{0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  ASSERT_NE(sheet, nullptr);
  int16_t flag = 0;
  CGraphDoc* doc = program.Press(sheet, 28102, 1, &flag);  // a 3D graph takes the plot
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(flag, 1);
  CQvObject* g = nullptr;
  ASSERT_TRUE(doc->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", 1, g));
  auto* graph = dynamic_cast<CQvGcGraph3D*>(g);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->Get3DPlots().size(), 1u);
  auto* plot = dynamic_cast<CQvSurfacePlot*>(graph->Get3DPlots().front());
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->DataTexts().sheet, "Data1");
  EXPECT_FALSE(plot->DataTexts().dims[2].empty()) << "the third column is Z";
  EXPECT_EQ(plot->GetDataCount(17), 9) << "the data grid of the three columns";
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  ASSERT_NE(axes, nullptr);
  axes->UpdateAxisRange(2);
  EXPECT_FLOAT_EQ(axes->GetAxisMin(2), 1.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 9.0f);
}
