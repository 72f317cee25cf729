// A graph sheet as the user meets it: saved as a file, opened through the
// graph sheet template into a window, its graph moved and resized with the
// mouse, saved again and read back, printed to a PDF file.
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvint.h"
#include "tests/ui_test_support.h"
#include "uiframe.h"

namespace {

// Two columns to plot: x 1 to 6 and a zigzag.
struct Program : qvtest::TGraphProgram {
  Program() : TGraphProgram({{1, 2, 3, 4, 5, 6}, {4, 1, 5, 2, 6, 3}}) {}
};

CQvGcGraph* FirstGraph(CGraphDoc* doc) { return qvtest::GraphOf<CQvGcGraph>(doc); }

using qvtest::ViewOf;

}  // namespace

TEST(FileOpen, ASheetOpenedFromItsFileIsEditedWithTheMouseAndPrinted) {
  Program program;
  CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
  ASSERT_NE(tmpl, nullptr);
  // A sheet with a line plot of two columns, saved.
  auto* made = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(made, nullptr);
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE));
  plot->DataTexts().sheet = "Data1";
  plot->DataTexts().dims[0] = "1";
  plot->DataTexts().dims[1] = "2";
  ASSERT_TRUE(made->GetRootObject()->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), ""));
  const std::string path = program.Path("trend.zyg");
  ASSERT_EQ(made->OnSaveDocument(path.c_str()), 1);
  made->OnCloseDocument();

  // Opened again: its window shows the graph the file holds.
  auto* doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(doc, nullptr);
  CQvGcGraph* graph = FirstGraph(doc);
  ASSERT_NE(graph, nullptr) << "the graph came back as a graph of the graph module";
  ASSERT_EQ(graph->GetPlots().size(), 1u);
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  view->SetZoom(50);
  const double ppi = view->Viewport().PixelsPerInch();
  const CQvGcGraph::Data& L = graph->Layout();
  const float x0 = L.origin[0], y0 = L.origin[1], w0 = L.size[0], h0 = L.size[1];
  auto at = [&](double x, double y) {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  };
  auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  };
  // Moved by half an inch each way, then made an inch wider.
  const QPoint inside = at(x0 + w0 / 2, y0 + h0 / 2);
  drag(inside, inside + QPoint(static_cast<int>(ppi / 2), static_cast<int>(ppi / 2)));
  const QPoint right = at(L.origin[0] + L.size[0], L.origin[1] + L.size[1] / 2);
  drag(right, right + QPoint(static_cast<int>(ppi), 0));
  EXPECT_NEAR(L.origin[0], x0 + 0.5, 0.03);
  EXPECT_NEAR(L.origin[1], y0 + 0.5, 0.03);
  EXPECT_NEAR(L.size[0], w0 + 1.0, 0.03);
  EXPECT_NEAR(L.size[1], h0, 1e-4);
  EXPECT_TRUE(doc->IsModified());

  // Printed to a PDF file: one page.
  const std::string pdf = program.Path("trend.pdf");
  QV_PRINT_REQUEST request;
  request.pszOutputFile = pdf.c_str();
  ASSERT_TRUE(doc->Print(request));
  EXPECT_EQ(vexo::ui::testing::PdfPageCount(pdf), 1);

  // Saved and read back where it was put.
  ASSERT_EQ(doc->OnSaveDocument(path.c_str()), 1);
  doc->OnCloseDocument();
  auto* again = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(again, nullptr);
  CQvGcGraph* back = FirstGraph(again);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->Layout().origin[0], x0 + 0.5, 0.03);
  EXPECT_NEAR(back->Layout().size[0], w0 + 1.0, 0.03);
  auto* backPlot = dynamic_cast<CQvGcPlot2D*>(back->GetPlots().front());
  ASSERT_NE(backPlot, nullptr);
  EXPECT_EQ(backPlot->Settings().kind, qvgr::QV_PLOT_LINE);
  EXPECT_EQ(backPlot->DataTexts().dims[1], "2");
  again->OnCloseDocument();
}
