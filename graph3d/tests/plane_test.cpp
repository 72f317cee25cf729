// Planes of a 3D graph in the graph sheet's window: a scatter or line plot
// dragged onto a plane lies on it and is drawn flat there; a plane dragged
// onto a plane makes it what the dragged one is; a plane or plot given
// another of its kind takes that kind as one undoable change.
#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "g3dobjects.h"
#include "graphfixture.h"
#include "graphprogram.h"
#include "gsattr.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "qvgedmodule.h"
#include "qvgraphview.h"
#include "qvtransfer.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"

namespace {

// Three columns: x and y on a 3 x 3 grid and z = x y.
struct Program : qvtest::TGraphProgram {
  Program()
      : TGraphProgram({{0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 0, 1, 2, 0, 2, 4}},
                      20) {}
};

struct Sheet {
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  CQvGraphSheetView* view = nullptr;
};

// A graph sheet in its window with a 3D graph whose axes run from 0 to 4
// on every axis (so that only what is dropped changes the picture) and
// plane 2 standing upright (XZ) at the front of the box.
void OpenSheet(Sheet& s) {
  s.doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(s.doc, nullptr);
  CQvRef<CQvGcGraph3D> graph(new CQvGcGraph3D);
  ASSERT_TRUE(s.doc->GetRootObject()->GetSheetContainer()->AddChild(graph.get()));
  s.graph = graph.get();
  s.graph->Settings().rotation = 30.0f;
  s.graph->Settings().tilt = 20.0f;
  CQvGcAxes3D* axes = s.graph->GetAxes3D(true);
  ASSERT_NE(axes, nullptr);
  for (int i = 0; i < 6; ++i) axes->Get().bounds[i] = {i % 2 ? 4.0f : 0.0f, 0};
  ASSERT_NE(s.graph->GetPlane(1, true), nullptr);
  CQv3DGrid* plane = s.graph->GetPlane(2, true);
  ASSERT_NE(plane, nullptr);
  plane->Get().orientation = 2;
  plane->Get().position = {0.0f, 1};
  plane->Get().grid1 = plane->Get().grid2 = 0;  // an outline alone
  s.view = qvtest::ViewOf(s.doc);
  ASSERT_NE(s.view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return s.view->isVisible(); }));
  s.view->SetZoom(50);
  s.view->update();
  QApplication::processEvents();
}

// The events a drag of the objects brings the view, as the window system
// hands them over: in, over the point, and let go there. Answers whether
// the drop was taken; `over` is the place shown under the point.
bool DragOnto(CQvGraphSheetView* view, CGraphDoc* doc, const std::vector<CQvAttrObject*>& objects,
              QPoint at, QPolygonF* outline = nullptr, int16_t* index = nullptr) {
  QMimeData mime;
  if (!QvFillGraphMimeData(&mime, doc->GetRootObject(), objects)) return false;
  QObject* target = view;
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  target->event(&enter);
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
  target->event(&move);
  if (const CQvDropTarget* t = view->GetDropTargetAt()) {
    if (outline) *outline = view->Viewport().DeviceToWindow().map(t->GetOutline());
    if (index) *index = t->GetIndex();
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
  target->event(&drop);
  return drop.isAccepted();
}

// The window point inside plane i's outline, as the drag shows it.
QPoint OnPlane(Sheet& s, int16_t i) {
  QMimeData mime;
  CQvRef<CQvLine3DPlot> probe(new CQvLine3DPlot);
  if (!QvFillGraphMimeData(&mime, s.doc->GetRootObject(), {probe.get()})) return {};
  const CQvGcGraph::Data& L = s.graph->Layout();
  const QPoint middle = s.view->Viewport()
                            .ToWindow(QPointF((L.origin[0] + L.size[0] / 2) * 455,
                                              (L.origin[1] + L.size[1] / 2) * 455))
                            .toPoint();
  QObject* target = s.view;
  QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, {});
  target->event(&enter);
  QDragMoveEvent move(middle, Qt::CopyAction, &mime, Qt::LeftButton, {});
  target->event(&move);
  QPoint at;
  for (const auto& t : s.view->GetDropTargets())
    if (t->GetIndex() == i) {
      // The middle of the plane's own corners (the outline's four points
      // are pushed outwards alike).
      QPointF sum;
      for (const QPointF& p : t->GetOutline()) sum += p;
      at = s.view->Viewport().ToWindow(sum / t->GetOutline().size()).toPoint();
    }
  QEvent leave(QEvent::DragLeave);
  target->event(&leave);
  return at;
}

QImage Picture(CQvGraphSheetView* view) {
  view->update();
  QApplication::processEvents();
  return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

CQvLine3DPlot* LinePlotIn(CQvGcGraph3D* graph) {
  for (CQvGcPlot* p : graph->Get3DPlots())
    if (auto* line = dynamic_cast<CQvLine3DPlot*>(p)) return line;
  return nullptr;
}

// The plot of the sheet's three columns.
template <class Plot>
void OfTheThreeColumns(Plot* plot) {
  plot->DataTexts().sheet = "Data1";
  for (int d = 0; d < 3; ++d) plot->DataTexts().dims[d] = std::to_string(d + 1);
}

// The window point in the middle of the graph's inner area, inside the
// projected box.
QPoint InnerCentre(const Sheet& s) {
  const CQvGcGraph::Data& L = s.graph->Layout();
  const QPointF centre((L.origin[0] + L.areaOrigin[0] + L.areaSize[0] / 2) * 455,
                       (L.origin[1] + L.areaOrigin[1] + L.areaSize[1] / 2) * 455);
  return s.view->Viewport().ToWindow(centre).toPoint();
}

}  // namespace

TEST(Graph3DPlanes, ALinePlotDroppedOntoAPlaneLiesOnItAndIsDrawnFlatThere) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  const QImage before = Picture(s.view);
  // A line plot of the first two columns: on the upright plane its X runs
  // along X and its Y up the Z axis.
  CQvRef<CQvLine3DPlot> dragged(new CQvLine3DPlot);
  dragged->DataTexts().sheet = "Data1";
  dragged->DataTexts().dims[0] = "1";
  dragged->DataTexts().dims[1] = "2";
  dragged->Get().lineColor = 4;
  dragged->Get().showSymbols = 0;
  const QPoint at = OnPlane(s, 2);
  ASSERT_FALSE(at.isNull());
  QPolygonF outline;
  int16_t index = 0;
  ASSERT_TRUE(DragOnto(s.view, s.doc, {dragged.get()}, at, &outline, &index));
  EXPECT_EQ(index, 2) << "the plane was the place shown";
  CQvLine3DPlot* copy = LinePlotIn(s.graph);
  ASSERT_NE(copy, nullptr) << "the copy went into the graph";
  int16_t plane = 0;
  ASSERT_TRUE(copy->GetAltAxisIndex(plane));
  EXPECT_EQ(plane, 2) << "the copy lies on the plane";
  CQvAttrValue lying(ATTR_Z_AXIS_INDEX);
  ASSERT_TRUE(lying.GetFrom(copy));
  EXPECT_EQ(lying.GetLong(), 2) << "as its attribute says";
  EXPECT_EQ(copy->GetLyingPlane(), s.graph->GetPlane(2, false));

  // What was drawn is the plot's line, and all of it inside the plane's
  // outline: the points of a plane standing in front of the box.
  const QImage after = Picture(s.view);
  ASSERT_EQ(after.size(), before.size());
  int changed = 0, outside = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) {
        ++changed;
        if (!outline.containsPoint(QPointF(x, y), Qt::OddEvenFill)) ++outside;
      }
  EXPECT_GT(changed, 40) << "the line is drawn";
  EXPECT_EQ(outside, 0) << "nothing of it off the plane";

  // Saved and opened again, it still lies there.
  const std::string path = program.Path("onplane.zyg");
  ASSERT_EQ(s.doc->OnSaveDocument(path.c_str()), 1);
  s.doc->OnCloseDocument();
  auto* doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(doc, nullptr);
  auto* back = qvtest::GraphOf<CQvGcGraph3D>(doc);
  ASSERT_NE(back, nullptr);
  CQvLine3DPlot* again = LinePlotIn(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->DataTexts().plane, 2);
  EXPECT_EQ(again->GetLyingPlane(), back->GetPlane(2, false));
  doc->OnCloseDocument();
}

TEST(Graph3DPlanes, ALinePlotOnAPlaneNeedsNoZAndWidensOnlyThePlanesAxes) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  CQvGcAxes3D* axes = s.graph->GetAxes3D(false);
  for (int i = 0; i < 6; ++i) axes->Get().bounds[i].mode = 1;  // automatic
  CQvRef<CQvLine3DPlot> plot(new CQvLine3DPlot);
  plot->DataTexts().sheet = "Data1";
  plot->DataTexts().dims[0] = "3";  // 0 to 4
  plot->DataTexts().dims[1] = "1";  // 0 to 2
  CQvAttrValue onPlane(ATTR_Z_AXIS_INDEX);
  onPlane.SetLong(2);
  ASSERT_TRUE(QvGetSetAttribute(plot.get(), &onPlane, 0));
  ASSERT_TRUE(s.graph->AddChild(plot.get()));
  for (int16_t a = 0; a < 3; ++a) axes->UpdateAxisRange(a);
  // On the XZ plane the plot's X is X and its Y is Z; Y is not its.
  EXPECT_FLOAT_EQ(axes->GetAxisMin(0), 0.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(0), 4.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMin(2), 0.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 2.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMin(1), 1.0f) << "an axis without data";
  EXPECT_FLOAT_EQ(axes->GetAxisMax(1), 10.0f);
  // Drawn without a Z column and without the message that asks for one.
  CQvRef<qvtest::TReports> reports(new qvtest::TReports);
  CQvReporter* was = QvGetGlobalOutput();
  QvSetGlobalOutput(reports.get());
  Picture(s.view);
  QvSetGlobalOutput(was);
  EXPECT_TRUE(reports->texts.empty()) << reports->texts.front();
  s.doc->OnCloseDocument();
}

TEST(Graph3DPlanes, APlaneDroppedOntoAPlaneTakesItsOrientationAndPlaceAsOneUndoStep) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  const QImage before = Picture(s.view);
  const size_t planes = s.graph->GetOrderedChildren().GetCount();
  // The palette's "XY plane at the top of the box".
  CQvRef<CQvAttrObject> tool(dynamic_cast<CQvAttrObject*>(QvGrid3DGalleryCallback(28118)));
  ASSERT_NE(tool.get(), nullptr);
  const QPoint at = OnPlane(s, 2);
  ASSERT_FALSE(at.isNull());
  const int undo = QvGetUndoCount();
  int16_t index = 0;
  ASSERT_TRUE(DragOnto(s.view, s.doc, {tool.get()}, at, nullptr, &index));
  EXPECT_EQ(index, 2);
  CQv3DGrid* plane = s.graph->GetPlane(2, false);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Get().orientation, 1);
  EXPECT_EQ(plane->Get().position.mode, 2);
  EXPECT_EQ(plane->GetCreationCommandId(), 28118) << "the plane is what the tool makes";
  EXPECT_EQ(s.graph->GetOrderedChildren().GetCount(), planes) << "no plane was added";
  EXPECT_EQ(QvGetUndoCount(), undo + 1);
  const QImage turned = Picture(s.view);
  EXPECT_NE(turned, before) << "the plane is drawn where it now is";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(plane->Get().orientation, 2);
  EXPECT_EQ(plane->Get().position.mode, 1);
  EXPECT_EQ(Picture(s.view), before);
  s.doc->OnCloseDocument();
}

TEST(Graph3DPlanes, ApplySettingsFromTakesOnlyWhatDiffersAndOnlyFromItsKind) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  CQv3DGrid* plane = s.graph->GetPlane(2, false);
  plane->Get().position = {1.5f, 0};
  plane->Get().fillColor = 7;
  const int undo = QvGetUndoCount();
  struct Case {
    int16_t orientation, mode;
    float position;  // what the plane then has
    int steps;
  };
  // The same orientation at the box minimum: the given place goes.
  const Case cases[] = {{2, 1, 0.0f, 1}, {2, 1, 0.0f, 0}, {3, 1, 0.0f, 1}, {3, 2, 0.0f, 1}};
  int steps = 0;
  for (const Case& c : cases) {
    CQvRef<CQv3DGrid> other(new CQv3DGrid);
    other->Get().orientation = c.orientation;
    other->Get().position = {9.0f, c.mode};
    other->Get().fillColor = 3;
    EXPECT_EQ(plane->ApplySettingsFrom(other.get()), plane);
    steps += c.steps;
    EXPECT_EQ(plane->Get().orientation, c.orientation);
    EXPECT_EQ(plane->Get().position.mode, c.mode);
    EXPECT_FLOAT_EQ(plane->Get().position.value, c.position);
    EXPECT_EQ(plane->Get().fillColor, 7) << "its look stays its own";
    EXPECT_EQ(QvGetUndoCount(), undo + steps);
  }
  // Another kind of object gives nothing.
  CQvRef<CQvLine3DPlot> plot(new CQvLine3DPlot);
  EXPECT_EQ(plane->ApplySettingsFrom(plot.get()), nullptr);
  EXPECT_EQ(QvGetUndoCount(), undo + steps);
  s.doc->OnCloseDocument();
}

TEST(Graph3DPlots, APlotGivenAnotherOfItsKindTakesTheKindKeepsItsDataThroughApplySettingsFrom) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  CQvRef<CQvSurfacePlot> surface(new CQvSurfacePlot);
  OfTheThreeColumns(surface.get());
  surface->Get().topColor = 5;
  ASSERT_TRUE(s.graph->AddChild(surface.get()));
  ASSERT_EQ(surface->GetCreationCommandId(), 28102);
  const int undo = QvGetUndoCount();
  // Each palette tool's surface, given to the plot: its kind is the tool's.
  for (uint16_t tool : {28107, 28103, 28108, 28113, 28114, 28106, 28102}) {
    CQvRef<CQvAttrObject> made(dynamic_cast<CQvAttrObject*>(QvSurfaceGalleryCallback(tool)));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(surface->ApplySettingsFrom(made.get()), surface.get());
    EXPECT_EQ(surface->GetCreationCommandId(), tool);
    EXPECT_EQ(surface->DataTexts().dims[2], "3") << "the data stay";
    EXPECT_EQ(surface->Get().topColor, 5) << "the look stays";
  }
  EXPECT_EQ(QvGetUndoCount(), undo + 7) << "one step each";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(surface->GetCreationCommandId(), 28106);
  // Nothing to take: no step.
  CQvRef<CQvAttrObject> bars(dynamic_cast<CQvAttrObject*>(QvSurfaceGalleryCallback(28106)));
  EXPECT_EQ(surface->ApplySettingsFrom(bars.get()), surface.get());
  EXPECT_EQ(QvGetUndoCount(), undo + 6);
  // A contour map or a line plot is no surface kind.
  CQvRef<CQvAttrObject> contour(dynamic_cast<CQvAttrObject*>(QvContourGalleryCallback(28109)));
  CQvRef<CQvAttrObject> line(dynamic_cast<CQvAttrObject*>(QvLine3DGalleryCallback(28100)));
  EXPECT_EQ(surface->ApplySettingsFrom(contour.get()), nullptr);
  EXPECT_EQ(surface->ApplySettingsFrom(line.get()), nullptr);
  EXPECT_EQ(surface->GetCreationCommandId(), 28106);

  CQvRef<CQvLine3DPlot> scatter(dynamic_cast<CQvLine3DPlot*>(QvLine3DGalleryCallback(28105)));
  ASSERT_NE(scatter.get(), nullptr);
  OfTheThreeColumns(scatter.get());
  scatter->Get().symbolColor = 6;
  ASSERT_TRUE(s.graph->AddChild(scatter.get()));
  for (uint16_t tool : {28100, 28101, 28110, 28111, 28112, 28105}) {
    CQvRef<CQvAttrObject> made(dynamic_cast<CQvAttrObject*>(QvLine3DGalleryCallback(tool)));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(scatter->ApplySettingsFrom(made.get()), scatter.get());
    EXPECT_EQ(scatter->GetCreationCommandId(), tool);
    EXPECT_EQ(scatter->DataTexts().dims[1], "2");
    EXPECT_EQ(scatter->Get().symbolColor, 6);
  }
  EXPECT_EQ(scatter->ApplySettingsFrom(surface.get()), nullptr);
  s.doc->OnCloseDocument();
}

TEST(Graph3DEditor, TheTabKeySelectsTheAxesPlanesAndPlotsOfA3DGraphOneByOne) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  CQvRef<CQvSurfacePlot> surface(new CQvSurfacePlot);
  OfTheThreeColumns(surface.get());
  ASSERT_TRUE(s.graph->AddChild(surface.get()));
  QTest::mouseClick(s.view, Qt::LeftButton, {}, InnerCentre(s));
  ASSERT_EQ(s.view->GetSelected(), s.graph);
  std::vector<CQvGraphDocObject*> seen;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(s.view, Qt::Key_Tab);
    seen.push_back(s.view->GetSelected());
  }
  const std::vector<CQvGraphDocObject*> expected = {
      s.graph->GetAxes3D(false), s.graph->GetPlane(1, false), s.graph->GetPlane(2, false),
      surface.get(), s.graph};
  EXPECT_EQ(seen, expected);
  // A plane selected alone is outlined round its corners, inside the graph.
  QTest::keyClick(s.view, Qt::Key_Tab);
  QTest::keyClick(s.view, Qt::Key_Tab);
  ASSERT_EQ(s.view->GetSelected(), s.graph->GetPlane(1, false));
  QRect bounds, graphBounds;
  ASSERT_TRUE(s.view->GetSelectedShape()->GetBounds(bounds));
  EXPECT_FALSE(bounds.isEmpty());
  const CQvGcGraph::Data& L = s.graph->Layout();
  const QTransform t = s.graph->PageToDrawing();
  graphBounds = t.mapRect(QRectF(L.origin[0], L.origin[1], L.size[0], L.size[1])).toAlignedRect();
  EXPECT_TRUE(graphBounds.contains(bounds));
  s.doc->OnCloseDocument();
}

TEST(Graph3DPlanes, APlotCopiedThenPastedWithAPlaneSelectedLiesOnItThroughTheEditCommands) {
  Program program;
  Sheet s;
  ASSERT_NO_FATAL_FAILURE(OpenSheet(s));
  CQvRef<CQvLine3DPlot> plot(new CQvLine3DPlot);
  OfTheThreeColumns(plot.get());
  ASSERT_TRUE(s.graph->AddChild(plot.get()));
  auto selectWithTab = [&](CQvGraphDocObject* part) {
    QTest::mouseClick(s.view, Qt::LeftButton, {}, InnerCentre(s));
    for (int i = 0; i < 8 && s.view->GetSelected() != part; ++i) QTest::keyClick(s.view, Qt::Key_Tab);
    return s.view->GetSelected() == part;
  };
  ASSERT_TRUE(selectWithTab(plot.get()));
  s.view->OnCmdMsg(vexo::ui::ID_EDIT_COPY, nullptr);
  ASSERT_TRUE(selectWithTab(s.graph->GetPlane(2, false)));
  vexo::ui::CUiCmdUI pasteState(vexo::ui::ID_EDIT_PASTE);
  ASSERT_TRUE(s.view->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, &pasteState));
  EXPECT_TRUE(pasteState.IsEnabled());
  const int undo = QvGetUndoCount();
  s.view->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, nullptr);
  ASSERT_EQ(s.graph->Get3DPlots().size(), 2u) << "the copy went into the graph";
  CQvLine3DPlot* copy = nullptr;
  for (CQvGcPlot* p : s.graph->Get3DPlots())
    if (p != plot.get()) copy = dynamic_cast<CQvLine3DPlot*>(p);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLyingPlane(), s.graph->GetPlane(2, false)) << "onto the selected plane";
  EXPECT_EQ(copy->DataTexts().dims[1], "2") << "with the copied plot's data";
  EXPECT_EQ(plot->GetLyingPlane(), nullptr) << "the original stays where it was";
  EXPECT_EQ(QvGetUndoCount(), undo + 1);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(s.graph->Get3DPlots().size(), 1u);
  s.doc->OnCloseDocument();
}
