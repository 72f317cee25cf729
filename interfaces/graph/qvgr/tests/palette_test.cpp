// The 2D palette's line button pressed while two columns of a data sheet
// are selected: the plot lands in a new graph sheet's window as a line plot
// of those columns, its axes scaled over them.
#include <gtest/gtest.h>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "modload.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvint.h"
#include "uiframe.h"

namespace {

HQVMODULE g_palette = nullptr;

// The program's broadcast, as far as the test needs it: the data system's
// export and the 2D palette extension's.
int16_t Broadcast(const char* entry, void* argument) {
  using Entry = void* (*)(void*);
  BINDGEDEXTENSIONS(argument);
  if (auto e = reinterpret_cast<Entry>(QvGetProcAddress(g_palette, entry))) e(argument);
  return 1;
}

}  // namespace

TEST(Palette2D, TheLineButtonPlotsTheSelectedColumnsInANewGraphSheet) {
  vexo::ui::CUiMainFrame frame;
  frame.show();
  QVINTINIT();
  ASSERT_EQ(QVDATASYSINIT(), 0);
  int16_t context = 0;
  ASSERT_EQ(OpenDsysContext(&context, 1), 0);
  g_palette = QvLoadModule("qvgr2");
  ASSERT_NE(g_palette, nullptr) << QvModuleError();
  reinterpret_cast<int (*)()>(QvGetProcAddress(g_palette, "INITQVEXTENSION"))();
  QvStartGraphEditor();
  ASSERT_EQ(QvBroadcastGraphBindings(Broadcast), 36) << "one binding a button";
  int32_t id = -1;
  ASSERT_EQ(DSCreateSheet(context, "Data1", &id, 0), 0);
  for (int r = 1; r <= 5; ++r) {
    DSSetFloatCell(id, 1, r, static_cast<float>(r));
    DSSetFloatCell(id, 2, r, static_cast<float>(r * r));
  }
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
  ASSERT_NE(sheet, nullptr);
  sheet->SelectColumns(1, 2, 0);
  sheet->SelectRows(-2, -2, 0);
  // A new graph sheet in its window takes the plot.
  auto* doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(doc, nullptr);
  const std::string name = doc->GetRootObject()->GetName();
  int16_t kind = 0, flag = 0;
  sheet->CreateGraphFromSelection(qvgr::QV_PLOT_LINE, name.c_str(), &kind, &flag);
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
  QvEndGraphEditor();
  QvGetProjectObject()->CloseAll();
  reinterpret_cast<void (*)()>(QvGetProcAddress(g_palette, "EXITQVEXTENSION"))();
  QvFreeModule(g_palette);
  CloseDsysContext(&context);
  QVDATASYSEXIT();
  QVINTEXIT();
}
