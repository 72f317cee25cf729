// The graph sheet editor driven as a user drives it: a graph selected with
// the mouse, moved by its body and resized by a handle, each drag undone
// again; the page printed to a PDF file and given as pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "graphfixture.h"
#include "gsattr.h"
#include "imagecompare.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvint.h"
#include "qvreport.h"
#include "qvsheetpaint.h"
#include "tests/ui_test_support.h"
#include "uiapp.h"

namespace {

using qvtest::TGraphSheetDoc;

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    QVGRINIT();
    QvEnableUndo(20);
    graphs = new TGraphSheetDoc;
    graphs->AttachDocument(nullptr);
    ASSERT_EQ(QvGetProjectObject()->AddDocument(graphs.get(), "G1"), 1);
    int32_t id = -1;
    ASSERT_EQ(DSCreateSheet(context, "Data1", &id, 0), 0);
    const float x[] = {1, 2, 3, 4, 5}, y[] = {2, 4, 3, 5, 1};
    for (int i = 0; i < 5; ++i) {
      DSSetFloatCell(id, 1, i + 1, x[i]);
      DSSetFloatCell(id, 2, i + 1, y[i]);
    }
    CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE_SYMBOL));
    plot->DataTexts().sheet = "Data1";
    plot->DataTexts().dims[0] = "1";
    plot->DataTexts().dims[1] = "2";
    ASSERT_TRUE(graphs->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), ""));
    CQvObject* g = nullptr;
    graphs->GetSheetContainer()->GetChildAt("Graph", 1, g);
    graph = dynamic_cast<CQvGcGraph*>(g);
    ASSERT_NE(graph, nullptr);
    window = new CQvWndDocument;
    window->SetMetaDoc(graphs.get());
    view = new CQvGraphSheetView;
    view->SetDocument(window.get());
    view->resize(700, 520);
    view->show();
    view->OnInitialUpdate();
    view->SetZoom(50);
    ppi = view->Viewport().PixelsPerInch();
  }
  void TearDown() override {
    delete view;
    window = nullptr;
    graph = nullptr;
    graphs = nullptr;
    QvGetProjectObject()->CloseAll();
    QVGREXIT();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    QVINTEXIT();
  }
  // A point of the page (inches) in the view's pixels.
  QPoint At(double x, double y) const {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  }

  int16_t context = 0;
  CQvRef<TGraphSheetDoc> graphs;
  CQvGcGraph* graph = nullptr;
  CQvRef<CQvWndDocument> window;
  CQvGraphSheetView* view = nullptr;
  double ppi = 48;
};

}  // namespace

TEST_F(Editor, AGraphIsMovedByItsBodyAndResizedByAHandle) {
  const CQvGcGraph::Data& L = graph->Layout();
  const float x0 = L.origin[0], y0 = L.origin[1], w0 = L.size[0], h0 = L.size[1];
  // A click inside the frame selects the graph and shows its handles.
  const QPoint inside = At(x0 + w0 / 2, y0 + h0 / 2);
  QTest::mouseClick(view, Qt::LeftButton, {}, inside);
  EXPECT_EQ(view->GetSelected(), graph);
  // Dragged by its body one inch right and half an inch down.
  Drag(inside, inside + QPoint(static_cast<int>(ppi), static_cast<int>(ppi / 2)));
  EXPECT_NEAR(L.origin[0], x0 + 1.0, 0.03);
  EXPECT_NEAR(L.origin[1], y0 + 0.5, 0.03);
  EXPECT_NEAR(L.size[0], w0, 1e-4) << "a move keeps the size";
  // The bottom right handle pulled in by an inch each way.
  const QPoint corner = At(L.origin[0] + L.size[0], L.origin[1] + L.size[1]);
  Drag(corner, corner - QPoint(static_cast<int>(ppi), static_cast<int>(ppi)));
  EXPECT_NEAR(L.size[0], w0 - 1.0, 0.03);
  EXPECT_NEAR(L.size[1], h0 - 1.0, 0.03);
  EXPECT_NEAR(L.origin[0], x0 + 1.0, 0.03) << "the top left corner stays";
  EXPECT_NEAR(L.areaSize[0], 7.2 * (w0 - 1.0) / w0, 0.03) << "the axes area keeps its share";
  EXPECT_NEAR(L.areaOrigin[1], 0.6 * (h0 - 1.0) / h0, 0.03);
  QImage shot = view->grab().toImage();
  QDir().mkpath(QVGR_ARTEFACT_DIR);
  shot.save(QString(QVGR_ARTEFACT_DIR) + "/editor-after-drags.png");
  // Each drag is one undo step.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_NEAR(L.size[0], w0, 1e-4);
  EXPECT_NEAR(L.areaSize[0], 7.2, 1e-4);
  EXPECT_NEAR(L.origin[0], x0 + 1.0, 0.03);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_NEAR(L.origin[0], x0, 1e-4);
  EXPECT_NEAR(L.origin[1], y0, 1e-4);
}

TEST_F(Editor, AClickBesideTheGraphSelectsNothingAndEscapeLetsGo) {
  const CQvGcGraph::Data& L = graph->Layout();
  QTest::mouseClick(view, Qt::LeftButton, {}, At(L.origin[0] + 1, L.origin[1] + 1));
  ASSERT_EQ(view->GetSelected(), graph);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(view->GetSelected(), nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(L.origin[0] - 0.5, L.origin[1] - 0.5));
  EXPECT_EQ(view->GetSelected(), nullptr);
  const float before = L.origin[0];
  Drag(At(L.origin[0] - 0.5, L.origin[1] - 0.5), At(L.origin[0], L.origin[1]));
  EXPECT_EQ(L.origin[0], before) << "a drag that starts on the empty page moves nothing";
}

TEST_F(Editor, ThePagePrintsToAPdfFileAndGivesItsPictures) {
  QTemporaryDir dir;
  const std::string pdf = QDir(dir.path()).filePath("sheet.pdf").toStdString();
  QV_PRINT_REQUEST request;
  request.pszOutputFile = pdf.c_str();
  ASSERT_TRUE(window->Print(request));
  EXPECT_EQ(vexo::ui::testing::PdfPageCount(pdf), 1);
  for (const char* mime : {"image/png", "image/svg+xml", "application/pdf"}) {
    std::string bytes;
    ASSERT_TRUE(QvRenderSheetPicture(graphs.get(), mime, 0, 0, bytes)) << mime;
    EXPECT_GT(bytes.size(), 200u) << mime;
  }
  std::string png;
  ASSERT_TRUE(QvRenderSheetPicture(graphs.get(), "image/png", 0, 0, png));
  QImage img;
  ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(img.size(), QSize(1056, 816)) << "11 x 8.5 inches at 96 pixels an inch";
  std::string none;
  EXPECT_FALSE(QvRenderSheetPicture(graphs.get(), "image/gif", 0, 0, none));
}
