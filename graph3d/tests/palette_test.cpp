// The 3D palette's surface button pressed while three columns of a data
// sheet are selected: a new graph sheet's window shows a 3D graph with a
// surface plot of those columns.
#include <gtest/gtest.h>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "g3dobjects.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "modload.h"
#include "qvgedmodule.h"
#include "qvint.h"
#include "uiframe.h"

namespace {

HQVMODULE g_palette = nullptr;

// The program's broadcast, as far as the test needs it: the data system's
// export and the 3D extension's.
int16_t Broadcast(const char* entry, void* argument) {
  using Entry = void* (*)(void*);
  BINDGEDEXTENSIONS(argument);
  if (auto e = reinterpret_cast<Entry>(QvGetProcAddress(g_palette, entry))) e(argument);
  return 1;
}

}  // namespace

TEST(Palette3D, TheSurfaceButtonPlotsTheSelectedColumnsInANew3DGraph) {
  vexo::ui::CUiMainFrame frame;
  frame.show();
  QVINTINIT();
  ASSERT_EQ(QVDATASYSINIT(), 0);
  int16_t context = 0;
  ASSERT_EQ(OpenDsysContext(&context, 1), 0);
  g_palette = QvLoadModule("qvgr3");
  ASSERT_NE(g_palette, nullptr) << QvModuleError();
  reinterpret_cast<int (*)()>(QvGetProcAddress(g_palette, "INITQVEXTENSION"))();
  QvStartGraphEditor();
  ASSERT_EQ(QvBroadcastGraphBindings(Broadcast), 21) << "one binding a button";
  int32_t id = -1;
  ASSERT_EQ(DSCreateSheet(context, "Data1", &id, 0), 0);
  for (int r = 1; r <= 9; ++r) {
    DSSetFloatCell(id, 1, r, static_cast<float>((r - 1) % 3));
    DSSetFloatCell(id, 2, r, static_cast<float>((r - 1) / 3));
    DSSetFloatCell(id, 3, r, static_cast<float>(r));
  }
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
  ASSERT_NE(sheet, nullptr);
  sheet->SelectColumns(1, 3, 0);
  sheet->SelectRows(-2, -2, 0);
  auto* doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(doc, nullptr);
  const std::string name = doc->GetRootObject()->GetName();
  int16_t kind = 1, flag = 0;  // a 3D graph takes the plot
  sheet->CreateGraphFromSelection(28102, name.c_str(), &kind, &flag);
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
  QvEndGraphEditor();
  QvGetProjectObject()->CloseAll();
  reinterpret_cast<void (*)()>(QvGetProcAddress(g_palette, "EXITQVEXTENSION"))();
  QvFreeModule(g_palette);
  CloseDsysContext(&context);
  QVDATASYSEXIT();
  QVINTEXIT();
}
