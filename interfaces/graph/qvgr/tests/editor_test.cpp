// The graph sheet editor driven as a user drives it: a graph selected with
// the mouse, moved by its body and resized by a handle, each drag undone
// again; the page printed to a PDF file and given as pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "graphfixture.h"
#include "gsattr.h"
#include "imagecompare.h"
#include "qvgr.h"
#include "qvgraph2d.h"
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
  QTest::mouseClick(view, Qt::LeftButton, {}, At(L.origin[0] + 0.5, L.origin[1] + 0.3));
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

namespace {

// Where a data point of the graph's first plot lies in the view's pixels.
QPoint DataPointAt(CQvGcGraph* graph, CQvGraphSheetView* view, double x, double y) {
  const qvgr::GraphSpec spec = graph->BuildSpec(graph->PageToDrawing(), QV_DRAWING_UNITS_PER_INCH);
  const std::vector<qvgr::AxisScale> scales = graph->Scales();
  EXPECT_EQ(scales.size(), spec.axes.size());
  const QvAxisMap mx = qvgr::MapOf(spec.axes[0], scales[0], spec.area);
  const QvAxisMap my = qvgr::MapOf(spec.axes[1], scales[1], spec.area);
  return view->Viewport().ToWindow(QPointF(mx.Map(x), my.Map(y))).toPoint();
}

}  // namespace

// A click on a plot's line or on one of its marks selects that plot alone;
// on an axis's line or labels, that axis; elsewhere in the graph, the graph.
TEST_F(Editor, AClickOnAPlotOrAnAxisSelectsItAloneAndElsewhereTheGraph) {
  view->SetZoom(100);
  view->grab();  // drawn once: the scales are known
  CQvGcPlot* plot = graph->GetPlots().front();
  CQvGcAxis2D* x = graph->GetAxis2D(0, 1);
  CQvGcAxis2D* y = graph->GetAxis2D(1, 1);
  const qvgr::GraphSpec spec = graph->BuildSpec(graph->PageToDrawing(), QV_DRAWING_UNITS_PER_INCH);
  const QRectF area = view->Viewport().DeviceToWindow().mapRect(spec.area);
  struct Case {
    const char* where;
    QPoint at;
    CQvGraphDocObject* selected;
  };
  const Case cases[] = {
      {"a mark of the plot", DataPointAt(graph, view, 4, 5), plot},
      {"the plot's line between two marks", (DataPointAt(graph, view, 2, 4) + DataPointAt(graph, view, 3, 3)) / 2, plot},
      {"two pixels off the line", DataPointAt(graph, view, 4.5, 3) + QPoint(0, 2), plot},
      {"the axes area away from the line", DataPointAt(graph, view, 1.5, 4.8), graph},
      {"the X axis's line", QPoint(static_cast<int>(area.center().x()), static_cast<int>(area.bottom()) + 1), x},
      {"the X axis's labels", QPoint(static_cast<int>(area.center().x()), static_cast<int>(area.bottom() + 0.15 * ppi * 2)), x},
      {"the Y axis's line", QPoint(static_cast<int>(area.left()) - 1, static_cast<int>(area.center().y())), y},
      {"the graph's title margin", QPoint(static_cast<int>(area.center().x()), static_cast<int>(area.top()) - 10), graph},
  };
  for (const Case& c : cases) {
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::mouseClick(view, Qt::LeftButton, {}, c.at);
    EXPECT_EQ(view->GetSelected(), c.selected) << c.where;
  }
  // A hidden plot is not drawn, so not hit.
  dynamic_cast<CQvGcPlot2D*>(plot)->Settings().hidden = 1;
  QTest::keyClick(view, Qt::Key_Escape);
  QTest::mouseClick(view, Qt::LeftButton, {}, DataPointAt(graph, view, 4, 5));
  EXPECT_EQ(view->GetSelected(), graph);
}

// A new window shows the whole page, its zoom the fitting one, and keeps it
// fitted as it is resized, until the user picks a zoom of their own.
TEST_F(Editor, TheWindowOpensWithTheWholePageAndKeepsTheUsersZoom) {
  auto* fresh = new CQvGraphSheetView;
  fresh->SetDocument(window.get());
  fresh->resize(640, 400);
  fresh->show();
  fresh->OnInitialUpdate();
  auto whole = [&] {
    const QRectF page = fresh->Viewport().PageInWindow();
    return QRectF(fresh->rect()).contains(page) && !fresh->HorizontalBar()->isVisible() &&
           !fresh->VerticalBar()->isVisible();
  };
  EXPECT_TRUE(whole()) << fresh->Viewport().Zoom();
  EXPECT_EQ(fresh->Viewport().Zoom(), fresh->Viewport().FitZoom(fresh->size()));
  EXPECT_LT(fresh->Viewport().Zoom(), 100);
  EXPECT_EQ(fresh->ZoomText(), QStringLiteral("Zoom %1%").arg(fresh->Viewport().Zoom()));
  fresh->resize(1000, 760);
  QApplication::processEvents();
  EXPECT_TRUE(whole());
  EXPECT_EQ(fresh->Viewport().Zoom(), fresh->Viewport().FitZoom(fresh->size())) << "refitted";
  // The View menu's 200%: kept through a resize, with scroll bars.
  ASSERT_TRUE(fresh->OnCmdMsg(42111, nullptr));
  EXPECT_EQ(fresh->Viewport().Zoom(), 200);
  fresh->resize(700, 500);
  QApplication::processEvents();
  EXPECT_EQ(fresh->Viewport().Zoom(), 200);
  EXPECT_TRUE(fresh->HorizontalBar()->isVisible());
  // Fit in Window again.
  ASSERT_TRUE(fresh->OnCmdMsg(42148, nullptr));
  EXPECT_TRUE(whole());
  delete fresh;
}

// A second graph made from a plot given to the sheet goes where it does not
// lie over the first: a free place when the page has one, else down and to
// the right of it.
TEST_F(Editor, ASecondGraphIsPlacedApartFromTheFirst) {
  const CQvGcGraph::Data first = graph->Layout();
  auto addGraph = [&] {
    CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE));
    EXPECT_TRUE(graphs->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), ""));
    return dynamic_cast<CQvGcGraph*>(plot->GetParent());
  };
  CQvGcGraph* second = addGraph();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, graph);
  const CQvGcGraph::Data& L = second->Layout();
  EXPECT_NEAR(L.origin[0], first.origin[0] + 0.5, 1e-4);
  EXPECT_NEAR(L.origin[1], first.origin[1] + 0.5, 1e-4);
  CQvGcGraph* third = addGraph();
  ASSERT_NE(third, nullptr);
  EXPECT_NEAR(third->Layout().origin[0], first.origin[0] + 1.0, 1e-4) << "past the second";
  // Small graphs side by side: the next free place of the page.
  for (CQvGcGraph* g : {second, third}) {
    CQvRef<CQvGcGraph> keep(g);
    graphs->GetSheetContainer()->RemoveChild(g, 0);
  }
  CQvAttrValue size(ATTR_GRAPH_SIZE), corner(ATTR_GRAPH_ORIGIN);
  const double small[2] = {4, 3}, at[2] = {1, 0.75};
  size.SetNumbers(small, 2);
  corner.SetNumbers(at, 2);
  QvGetSetAttribute(graph, &size, 0);
  QvGetSetAttribute(graph, &corner, 0);
  // A new graph of that size beside it (the page is 11 by 8.5 inches).
  CQvRef<CQvGcGraph> probe(QvNewGraph2D());
  QvGetSetAttribute(probe.get(), &size, 0);
  QvGetSetAttribute(probe.get(), &corner, 0);
  auto* sheet = dynamic_cast<CQvGcGraphSheet*>(graphs->GetSheetContainer());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->GetOrderedChildren().GetCount(), 1);
  sheet->PlaceApart(probe.get());
  const QRectF placed(probe->Layout().origin[0], probe->Layout().origin[1], 4, 3);
  EXPECT_FALSE(placed.intersects(QRectF(1, 0.75, 4, 3))) << placed.x() << ", " << placed.y();
  EXPECT_LE(placed.right(), 11.0 + 1e-4);
  EXPECT_LE(placed.bottom(), 8.5 + 1e-4);
  EXPECT_NEAR(placed.top(), 0.0, 1e-4) << "the first free place, from the top";
}

// Two graphs one over the other: the line of a plot seen through the upper
// graph's unfilled frame takes a click on it; behind a filled frame it is
// hidden, and the click goes to the upper graph.
TEST_F(Editor, APlotSeenThroughAGraphWithoutAFillIsChosenByAClickOnItsLine) {
  view->SetZoom(100);
  CQvRef<CQvGcPlot2D> lowerPlot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE_SYMBOL));
  lowerPlot->DataTexts().sheet = "Data1";
  lowerPlot->DataTexts().dims[0] = "1";
  lowerPlot->DataTexts().dims[1] = "2";
  ASSERT_TRUE(graphs->GetSheetContainer()->SetChildAt("Plot", 1, lowerPlot.get(), ""));
  auto* lower = dynamic_cast<CQvGcGraph*>(lowerPlot->GetParent());
  ASSERT_NE(lower, nullptr);
  // The first graph drawn over the new one.
  graphs->GetSheetContainer()->MoveChildToTail(graph);
  view->grab();
  const QPoint at = DataPointAt(lower, view, 4, 5);
  const CQvGcGraph::Data& L = graph->Layout();
  ASSERT_TRUE(QRectF(At(L.origin[0], L.origin[1]), At(L.origin[0] + L.size[0], L.origin[1] + L.size[1])).contains(at))
      << "the point lies inside the upper graph";
  QTest::mouseClick(view, Qt::LeftButton, {}, at);
  EXPECT_EQ(view->GetSelected(), lowerPlot.get());
  // A fill hides what is below.
  CQvAttrValue fill(ATTR_FILL_COLOR);
  const double white = 15;
  fill.SetNumbers(&white, 1);
  QvGetSetAttribute(graph, &fill, 0);
  ASSERT_EQ(graph->Layout().fillColor, 15);
  QTest::keyClick(view, Qt::Key_Escape);
  QTest::mouseClick(view, Qt::LeftButton, {}, at);
  EXPECT_EQ(view->GetSelected(), graph);
}

// A plot chosen alone shows small squares on its points, where the user
// sees them.
TEST_F(Editor, APlotChosenAloneIsMarkedOnItsPoints) {
  view->grab();
  QTest::mouseClick(view, Qt::LeftButton, {}, DataPointAt(graph, view, 4, 5));
  ASSERT_EQ(view->GetSelected(), graph->GetPlots().front());
  const std::vector<QPointF> marks = view->GetSelectedShape()->GetSelectionMarks();
  ASSERT_EQ(marks.size(), 5u);
  const float x[] = {1, 2, 3, 4, 5}, y[] = {2, 4, 3, 5, 1};
  const QImage shot = view->grab().toImage();
  QDir().mkpath(QVGR_ARTEFACT_DIR);
  shot.save(QString(QVGR_ARTEFACT_DIR) + "/editor-plot-marked.png");
  for (size_t i = 0; i < marks.size(); ++i) {
    const QPoint at = DataPointAt(graph, view, x[i], y[i]);
    EXPECT_LE((view->Viewport().ToWindow(marks[i]).toPoint() - at).manhattanLength(), 1) << i;
    // The square's blue edge four pixels left of the point (a pixel either
    // way for the rounding).
    bool blue = false;
    for (int dx = -5; dx <= -3; ++dx) {
      const QColor edge = shot.pixelColor(at + QPoint(dx, 0));
      blue = blue || (edge.blue() > 150 && edge.red() < 100);
    }
    EXPECT_TRUE(blue) << i;
  }
}

// A bar or pie plot chosen by a click on a bar or a slice is marked on the
// bars' corners or the slices' centres; the axes area's outline stays as it
// was drawn before the click.
TEST_F(Editor, ABarOrPiePlotChosenAloneIsMarkedOnItsBarsOrSlicesNotOnTheAxesOutline) {
  struct Case {
    int16_t kind;
    size_t marks;  // four corners a bar, one centre a slice
  };
  for (const Case c : {Case{qvgr::QV_PLOT_VBAR, 20}, Case{qvgr::QV_PLOT_PIE, 5}}) {
    SCOPED_TRACE(c.kind);
    // The plot made over into one of the kind, as its palette button makes it.
    auto* plot = static_cast<CQvGcPlot2D*>(graph->GetPlots().front());
    CQvRef<CQvGcPlot2D> model(CQvGcPlot2D::MakeOfKind(c.kind));
    plot->Settings() = model->Settings();
    QTest::keyClick(view, Qt::Key_Escape);
    view->update();
    const QImage before = view->grab().toImage();
    const CQvGcGraph::Data& L = graph->Layout();
    const QPointF areaCorner(L.origin[0] + L.areaOrigin[0], L.origin[1] + L.areaOrigin[1]);
    const QRect area = QRectF(At(areaCorner.x(), areaCorner.y()),
                              At(areaCorner.x() + L.areaSize[0], areaCorner.y() + L.areaSize[1])).toRect();
    // Inside the bar at x = 2 (its height is 4), or inside the pie.
    const QPoint click = c.kind == qvgr::QV_PLOT_VBAR ? DataPointAt(graph, view, 2, 2) : area.center() - QPoint(0, 20);
    QTest::mouseClick(view, Qt::LeftButton, {}, click);
    ASSERT_EQ(view->GetSelected(), plot);
    const QImage after = view->grab().toImage();
    QDir().mkpath(QVGR_ARTEFACT_DIR);
    after.save(QString(QVGR_ARTEFACT_DIR) + QString("/editor-plot-marked-%1.png").arg(c.kind));
    std::vector<QPoint> marks;
    for (const QPointF& m : view->GetSelectedShape()->GetSelectionMarks())
      marks.push_back(view->Viewport().ToWindow(m).toPoint());
    ASSERT_EQ(marks.size(), c.marks);
    for (const QPoint& m : marks) {
      EXPECT_TRUE(area.adjusted(-1, -1, 1, 1).contains(m)) << m.x() << "," << m.y();
      // The square's blue edge four pixels left of the mark.
      bool blue = false;
      for (int dx = -5; dx <= -3; ++dx) {
        const QColor edge = after.pixelColor(m + QPoint(dx, 0));
        blue = blue || (edge.blue() > 150 && edge.red() < 100 && before.pixel(m + QPoint(dx, 0)) != after.pixel(m + QPoint(dx, 0)));
      }
      EXPECT_TRUE(blue) << m.x() << "," << m.y();
    }
    // Every pixel the selection changed lies on a mark: the axes area's
    // outline is not drawn over.
    int changed = 0, away = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        if (before.pixel(x, y) == after.pixel(x, y)) continue;
        ++changed;
        const bool near = std::any_of(marks.begin(), marks.end(), [&](const QPoint& m) {
          return std::abs(m.x() - x) <= 6 && std::abs(m.y() - y) <= 6;
        });
        if (!near) ++away;
      }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(away, 0) << "of " << changed << " changed pixels";
  }
}

// Ctrl+A in the window selects every object of the sheet; Del then takes
// them all off as one step, which one undo brings back.
TEST_F(Editor, CtrlASelectsEveryObjectAndDelTakesThemOffInOneUndoStep) {
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE));
  ASSERT_TRUE(graphs->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), ""));
  CQvGraphSheet* sheet = graphs->GetSheetContainer();
  ASSERT_EQ(sheet->GetOrderedChildren().GetCount(), 2);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view->GetSelection().size(), 2u);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(sheet->GetOrderedChildren().GetCount(), 0);
  EXPECT_TRUE(view->GetSelection().empty());
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(sheet->GetOrderedChildren().GetCount(), 2);
}
