// A graph sheet with a 3D graph as the user meets it: saved to its file and
// opened again with every setting of the graph, its axes, planes and plots;
// the view turned and tilted by dragging the rotation handles in the graph
// sheet's window, each drag one undoable change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QMimeData>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "g3dobjects.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "qvcmddlg.h"
#include "qvgedmodule.h"
#include "qvgrc.h"
#include "qvgraphview.h"
#include "qvtransfer.h"
#include "qvint.h"
#include "tests/ui_test_support.h"
#include "uiframe.h"

namespace {

// A 3 x 3 grid as triplets: x, y and z = x y.
struct Program : qvtest::TGraphProgram {
  // Row n holds x = n % 3 and y = n / 3, so the sixth row is x 2, y 1, z 2. The z column runs from
  // 0 to 4, which the axis range check in the file test relies on.
  Program()
      : TGraphProgram({{0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 0, 1, 2, 0, 2, 4}},
                      20) {}
};

CQvGcGraph3D* FirstGraph(CGraphDoc* doc) { return qvtest::GraphOf<CQvGcGraph3D>(doc); }

using qvtest::FormWith;
using qvtest::TypeInto;
using qvtest::ChooseIn;
using qvtest::Tick;
using qvtest::ViewOf;

// A 3D graph with a surface plot of the sheet's three columns and a plane.
CQvGcGraph3D* MakeGraph(CGraphDoc* doc) {
  // The graph goes into the sheet's container first and gets its plot and plane afterwards. The
  // container keeps the graph alive once this local reference is gone, which is why a raw pointer
  // can be returned.
  CQvRef<CQvGcGraph3D> graph(new CQvGcGraph3D);
  if (!doc->GetRootObject()->GetSheetContainer()->AddChild(graph.get())) return nullptr;
  CQvRef<CQvSurfacePlot> plot(new CQvSurfacePlot);
  // Columns are named by texts that count from 1, while the dimension index counts from 0:
  // dims[2], the z values, is column "3".
  plot->DataTexts().sheet = "Data1";
  plot->DataTexts().dims[0] = "1";
  plot->DataTexts().dims[1] = "2";
  plot->DataTexts().dims[2] = "3";
  plot->Get().filled = 1;
  plot->Get().levels = "4";
  // The pair is a count and a flag; the file test reads them back as count 7 and flag 4.
  plot->Get().xOut = {7, 4};
  graph->AddChild(plot.get());
  // With true the plane is made if the graph does not have it; the tests look it up with false.
  // The index 2 is also the index of the plane's drop target in the drag test.
  CQv3DGrid* plane = graph->GetPlane(2, true);
  if (!plane) return nullptr;
  plane->Get().orientation = 2;
  // A position is a value with a mode, here 1.5 and mode 0, and both must survive the file.
  plane->Get().position = {1.5f, 0};
  return graph.get();
}

// A new graph sheet holding MakeGraph's graph.
void NewGraph(CGraphDoc*& doc, CQvGcGraph3D*& graph) {
  // A null path asks the template for a new, empty document. The results go out by reference
  // because the ASSERT_ macros work only in functions returning void, and callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE because a failed ASSERT_ leaves only this function.
  doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(doc, nullptr);
  graph = MakeGraph(doc);
  ASSERT_NE(graph, nullptr);
}

// The sheet's window, shown at `zoom` per cent.
void ShowView(CGraphDoc* doc, int zoom, CQvGraphSheetView*& view) {
  view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  // The zoom is set only once the window is up. Window points worked out from the viewport hold
  // for the zoom of that moment, so tests call this before they compute any.
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  view->SetZoom(zoom);
}

// The window point in the middle of the graph.
QPoint GraphMiddle(CQvGraphSheetView* view, CQvGcGraph* graph) {
  // The layout's origin and size times 455 give device coordinates, which the viewport then maps
  // to window pixels. With the height of 6.84 that the file test reads, the half is 3.42, or
  // 1556.1 device units below the origin. The result is rounded to a whole pixel and is stale once
  // the zoom changes.
  const CQvGcGraph::Data& L = graph->Layout();
  return view->Viewport()
      .ToWindow(QPointF((L.origin[0] + L.size[0] / 2) * 455, (L.origin[1] + L.size[1] / 2) * 455))
      .toPoint();
}

}  // namespace

// Settings are changed at every level of the graph, written, and compared with what a second
// document reads from the same file.
TEST(Graph3DFile, TheGraphItsAxesPlanesAndPlotsComeBackFromTheFile) {
  Program program;
  CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
  ASSERT_NE(tmpl, nullptr);
  CGraphDoc* made = nullptr;
  CQvGcGraph3D* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewGraph(made, graph));
  graph->Settings().rotation = 47.5f;
  graph->Settings().tilt = -12.25f;
  graph->Settings().box[2] = 0.6f;
  graph->Settings().boxLineColor = 4;
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  ASSERT_NE(axes, nullptr);
  axes->Get().titles[2].text = "Height";
  // The bounds hold a minimum and a maximum for each axis in turn, so axis a has its maximum at 2a
  // + 1: index 5 is the Z maximum, index 0 the X minimum.
  axes->Get().bounds[5] = {12.5f, 0};
  axes->Get().stepMode[2] = 1;
  axes->Get().step[2] = 2.5f;
  const std::string path = program.Path("surface.zyg");
  ASSERT_EQ(made->OnSaveDocument(path.c_str()), 1);
  // From here on only the reopened document is used, so no check below can be met by the objects
  // set up above.
  made->OnCloseDocument();

  auto* doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(doc, nullptr);
  CQvGcGraph3D* back = FirstGraph(doc);
  ASSERT_NE(back, nullptr) << "the graph came back as a 3D graph";
  EXPECT_FLOAT_EQ(back->Settings().rotation, 47.5f);
  EXPECT_FLOAT_EQ(back->Settings().tilt, -12.25f);
  EXPECT_FLOAT_EQ(back->Settings().box[2], 0.6f);
  EXPECT_EQ(back->Settings().boxLineColor, 4);
  // Nothing above sets this size; it is the height the graph has of its own accord, and the file
  // must bring it back too.
  EXPECT_FLOAT_EQ(back->Layout().size[1], 6.84f);
  CQvGcAxes3D* axesBack = back->GetAxes3D(false);
  ASSERT_NE(axesBack, nullptr);
  EXPECT_EQ(axesBack->Get().titles[2].text, "Height");
  EXPECT_FLOAT_EQ(axesBack->Get().bounds[5].value, 12.5f);
  EXPECT_EQ(axesBack->Get().bounds[5].mode, 0);
  EXPECT_FLOAT_EQ(axesBack->Get().step[2], 2.5f);
  // Asking with false matters: with true a plane lost from the file would be made here and the
  // lookup would still succeed.
  CQv3DGrid* plane = back->GetPlane(2, false);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Get().orientation, 2);
  EXPECT_FLOAT_EQ(plane->Get().position.value, 1.5f);
  EXPECT_EQ(plane->Get().position.mode, 0);
  // The plane is a child of the graph but does not count as a plot, so the surface is the only
  // entry.
  ASSERT_EQ(back->GetPlots().size(), 1u);
  auto* plot = dynamic_cast<CQvSurfacePlot*>(back->GetPlots().front());
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->Get().filled, 1);
  EXPECT_EQ(plot->Get().levels, "4");
  EXPECT_EQ(plot->Get().xOut.count, 7);
  EXPECT_EQ(plot->Get().xOut.flag, 4);
  EXPECT_EQ(plot->DataTexts().dims[2], "3");
  // The ranges come from the plot's data again.
  axesBack->UpdateAxisRange(2);
  // No Z minimum was set, so it follows the data, whose lowest z is 0. The maximum is the fixed
  // bound 12.5 and not the data's 4.
  EXPECT_FLOAT_EQ(axesBack->GetAxisMin(2), 0.0f);
  EXPECT_FLOAT_EQ(axesBack->GetAxisMax(2), 12.5f);
  EXPECT_FLOAT_EQ(axesBack->GetAxisStepOf(2), 2.5f);
  doc->OnCloseDocument();
}

TEST(Graph3DEditor, DraggingTheHandlesTurnsAndTiltsTheView) {
  Program program;
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewGraph(doc, graph));
  graph->Settings().rotation = 30.0f;
  graph->Settings().tilt = 20.0f;
  CQvGraphSheetView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowView(doc, 100, view));
  // Handles and layout are in device units, mouse events in window pixels. Rounding to a pixel is
  // what makes the tolerances below necessary.
  auto toWindow = [&](QPointF device) { return view->Viewport().ToWindow(device).toPoint(); };
  const CQvGcGraph::Data& L = graph->Layout();
  // A click in the middle of the inner area lands inside the projected box.
  const QPointF centre((L.origin[0] + L.areaOrigin[0] + L.areaSize[0] / 2) * 455,
                       (L.origin[1] + L.areaOrigin[1] + L.areaSize[1] / 2) * 455);
  // The click must come before any drag: it makes the graph the current item, whose handles the
  // drags then take hold of, and its place inside the box puts that item into rotation mode.
  QTest::mouseClick(view, Qt::LeftButton, {}, toWindow(centre));
  auto* item = dynamic_cast<CQvGraph3DItem*>(view->GetCurrentItem());
  ASSERT_NE(item, nullptr) << "the graph is selected";
  ASSERT_TRUE(item->RotationMode()) << "inside the box the handles turn the view";
  EXPECT_EQ(graph->Settings().rotation, 30.0f) << "a click changes nothing";

  // The pointer stops halfway before it reaches the end, so the result must not depend on the
  // whole way being covered in a single move. The release is at the same pixel as the last move
  // and must add nothing.
  auto drag = [&](QPointF from, QPointF to) {
    QTest::mousePress(view, Qt::LeftButton, {}, toWindow(from));
    QTest::mouseMove(view, toWindow((from + to) / 2));
    QTest::mouseMove(view, toWindow(to));
    QTest::mouseRelease(view, Qt::LeftButton, {}, toWindow(to));
  };
  // The tilt handle 50 device units further down the page: 5 degrees more
  // (within a window pixel, about 4.7 device units at this zoom).
  const QPointF tilt = item->HandlePoint(4);
  drag(tilt, tilt + QPointF(0, 50));
  // Ten device units make one degree, so 50 units take the tilt from 20 to 25. A pixel of about
  // 4.7 units is 0.47 degrees, just within the tolerance of 0.5.
  EXPECT_NEAR(graph->Settings().tilt, 25.0f, 0.5f);
  // The tight tolerance shows that the tilt handle leaves the rotation alone, even though the
  // pointer moves across the box.
  EXPECT_NEAR(graph->Settings().rotation, 30.0f, 1e-4);
  // A rotation handle carried a quarter turn round the box centre.
  item = dynamic_cast<CQvGraph3DItem*>(view->GetCurrentItem());
  // The item is asked for again after the first drag, so the test does not rest on the old one
  // outliving the finished command.
  ASSERT_NE(item, nullptr);
  const QPointF h = item->HandlePoint(0);
  // Handles 0 and 3 lie opposite each other, so the middle between them is the point the turn goes
  // round.
  const QPointF c = (item->HandlePoint(0) + item->HandlePoint(3)) / 2;
  const QPointF r = h - c;
  // (x, y) becomes (-y, x), a quarter turn. As y grows down the page it runs clockwise: a handle
  // at (100, 0) from the centre ends at (0, 100), straight below it.
  const QPointF turned = c + QPointF(-r.y(), r.x());
  drag(h, turned);
  float rotation = graph->Settings().rotation;
  EXPECT_GE(rotation, 0.0f);
  EXPECT_LT(rotation, 360.0f);
  // Adding 360 keeps the operand positive, because fmod takes the sign of its first argument. The
  // expected 120 gives 450, which leaves 90; a turn the other way would end at 300, give 630 and
  // leave 270, and so fail.
  EXPECT_NEAR(std::fmod(rotation - 30.0f + 360.0f, 360.0f), 90.0f, 6.0f);
  // One undo step each: undoing the turn brings 30 degrees back.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_NEAR(graph->Settings().rotation, 30.0f, 1e-4);
  // The tilt stays at 25 after the undo, so the two drags were not merged into one step.
  EXPECT_NEAR(graph->Settings().tilt, 25.0f, 0.5f);
  doc->OnCloseDocument();
}

TEST(Graph3DPages, TheGraphsPropertiesCarryItsAxesAndPlotPagesAndOkIsOneStep) {
  Program program;
  // The command dialogs have to be installed before properties are shown, since the callbacks
  // below wait for a CQvCommandDialog.
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewGraph(doc, graph));
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  ASSERT_NE(axes, nullptr);
  graph->Settings().rotation = 47.5f;
  // The tilt is kept to show that confirming the page with a new rotation does not disturb its
  // neighbour.
  const float tilt = graph->Settings().tilt;
  CQvObject* first = nullptr;
  // Children are counted from 1 here: the graph has a single plot and it answers to index 1.
  ASSERT_TRUE(graph->GetChildAt("Plot", 1, first));
  auto* plot = dynamic_cast<CQvSurfacePlot*>(first);
  ASSERT_NE(plot, nullptr);
  // A known start of 0 makes ticking the box a real change, and gives the undo a value to return
  // to.
  plot->Get().bands = 0;

  // Confirmed as shown, nothing changes and no step is made.
  std::vector<std::string> captions;
  std::string shownRotation;
  // The callback must be set up before the dialog opens, because showing the properties does not
  // return until the modal dialog is closed. The flag behind done tells afterwards whether the
  // callback ran at all; without that check a dialog that never came would look like one that
  // changed nothing.
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    captions = dialog->GetPageCaptions();
    if (CQvBindingForm* form = FormWith(dialog, 1001)) shownRotation = form->FieldText(1001);
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  // Counted after all the set-up, so only steps made by the dialogs show. It serves both halves:
  // equal after the first dialog, one more after the second.
  int before = QvGetUndoCount();
  QvShowObjectProperties(graph);
  ASSERT_TRUE(*done);
  // Each caption is only searched for, so neither the order of the pages nor further pages matter
  // here.
  for (const char* want : {"3D View Spherical Units", "3D Work Box", "3D Axes", "3D Axes Labels",
                           "Surface Plot", "3D Bar Plot"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), want), captions.end()) << want;
  EXPECT_EQ(shownRotation, "47.5");
  EXPECT_FLOAT_EQ(graph->Settings().rotation, 47.5f);
  EXPECT_EQ(QvGetUndoCount(), before);

  // The graph's rotation, the axes' X minimum and the plot's colour bands
  // changed on three pages: one step.
  done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    // Field 1001 is the rotation, 3110 the X minimum and 3037 the bands. They sit on different
    // pages, so the form is looked up anew for each field.
    TypeInto(FormWith(dialog, 1001), 1001, "30");
    TypeInto(FormWith(dialog, 3110), 3110, "2");
    Tick(FormWith(dialog, 3037), 3037, true);
    // Return in one field confirms the whole dialog, so the edits on the other two pages must be
    // carried out with it.
    QTest::keyClick(FormWith(dialog, 1001)->GetField(1001), Qt::Key_Return);
  });
  QvShowObjectProperties(graph);
  ASSERT_TRUE(*done);
  EXPECT_FLOAT_EQ(graph->Settings().rotation, 30);
  EXPECT_FLOAT_EQ(graph->Settings().tilt, tilt);
  EXPECT_FLOAT_EQ(axes->Get().bounds[0].value, 2);
  EXPECT_EQ(axes->Get().bounds[0].mode, 0);
  EXPECT_EQ(plot->Get().bands, 1) << "\"Bands\"";
  EXPECT_EQ(QvGetUndoCount(), before + 1);

  const std::string path = program.Path("paged3d.zyg");
  // The order of save, undo and close is deliberate: the file holds rotation 30 while the open
  // document goes back to 47.5. What the reopened graph shows can then come only from the file.
  ASSERT_EQ(doc->OnSaveDocument(path.c_str()), 1);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_FLOAT_EQ(graph->Settings().rotation, 47.5f);
  EXPECT_FLOAT_EQ(axes->Get().bounds[0].value, 0);
  EXPECT_EQ(plot->Get().bands, 0);
  doc->OnCloseDocument();
  auto* again = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(again, nullptr);
  CQvGcGraph3D* back = FirstGraph(again);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->Settings().rotation, 30);
  EXPECT_FLOAT_EQ(back->GetAxes3D(false)->Get().bounds[0].value, 2);
  again->OnCloseDocument();
}

TEST(Graph3DPages, TheAxesOwnPropertiesShowOnlyTheirPagesAndRefuseBadTexts) {
  Program program;
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewGraph(doc, graph));
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  std::vector<std::string> captions;
  bool stillOpen = false;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    captions = dialog->GetPageCaptions();
    TypeInto(FormWith(dialog, 3110), 3110, "low");
    QTest::keyClick(FormWith(dialog, 3110)->GetField(3110), Qt::Key_Return);
    // The key click is delivered before it returns, so the dialog's visibility right here tells
    // whether Return was refused.
    stillOpen = dialog->isVisible();
    // The dialog refused to close by itself, so it has to be ended here or showing the properties
    // would never return.
    dialog->EndDialog(vexo::ui::ID_CANCEL);
  });
  const int before = QvGetUndoCount();
  QvShowObjectProperties(axes);
  ASSERT_TRUE(*done);
  // The whole list is compared, order included, so a page of the graph or of a plot turning up
  // here fails the test.
  EXPECT_EQ(captions, (std::vector<std::string>{"3D Axes Labels", "3D Axes"}));
  EXPECT_TRUE(stillOpen) << "a text that is no value keeps the dialog open";
  EXPECT_FLOAT_EQ(axes->Get().bounds[0].value, 0);
  EXPECT_EQ(QvGetUndoCount(), before);
  doc->OnCloseDocument();
}

TEST(Graph3DEditor, APlotDraggedOverAPlaneIsOutlinedThereAndDroppedIntoTheGraph) {
  Program program;
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewGraph(doc, graph));
  CQvGraphSheetView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowView(doc, 50, view));
  // This plot belongs to no graph; the test's own reference keeps it, so any line plot later found
  // in the graph must come from the drop.
  CQvRef<CQvLine3DPlot> dragged(new CQvLine3DPlot);
  dragged->DataTexts().sheet = "Data1";
  for (int d = 0; d < 3; ++d) dragged->DataTexts().dims[d] = std::to_string(d + 1);
  QMimeData mime;
  ASSERT_TRUE(QvFillGraphMimeData(&mime, doc->GetRootObject(), {dragged.get()}));
  // The events a drag brings the view, handed to it as the window system's
  // drag would.
  QObject* target = view;
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, {});
  // event() is public in QObject but protected in QWidget, hence the base pointer; the call is
  // virtual and still reaches the view's own handling.
  target->event(&enter);
  EXPECT_TRUE(enter.isAccepted()) << "graph objects are taken";
  auto move = [&](QPoint at) {
    QDragMoveEvent e(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    target->event(&e);
  };
  const QPoint middle = GraphMiddle(view, graph);
  move(middle);
  // Each plane and the graph as a whole are offered.
  const CQvDropTarget* plane = nullptr;
  const CQvDropTarget* whole = nullptr;
  size_t planes = 0;
  // Looking up with false counts only planes that exist, whatever others the graph has besides
  // plane 2. With true the count itself would add planes.
  for (int16_t i = 1; i <= 8; ++i) planes += graph->GetPlane(i, false) ? 1 : 0;
  for (const auto& t : view->GetDropTargets()) {
    // A plane's target carries the plane's index, and 0 stands for the graph as a whole.
    if (t->GetIndex() == 2) plane = t.get();
    if (t->GetIndex() == 0) whole = t.get();
  }
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(whole, nullptr);
  // One target for each plane and one for the graph; the surface plot is not offered as a place of
  // its own.
  EXPECT_EQ(view->GetDropTargets().size(), planes + 1);
  EXPECT_TRUE(whole->Contains(view->Viewport().ToDevice(middle)));
  // Over the plane, the plane is the place the data would go.
  const QPointF inPlane = plane->GetOutline().boundingRect().center();
  const QPoint over = view->Viewport().ToWindow(inPlane).toPoint();
  // The saved target pointers are not used after this move; the point was taken beforehand and the
  // checks below ask the view again.
  move(over);
  ASSERT_NE(view->GetDropTargetAt(), nullptr);
  EXPECT_EQ(view->GetDropTargetAt()->GetIndex(), 2);
  const size_t plots = graph->Get3DPlots().size();
  QDropEvent drop(QPointF(over), Qt::CopyAction, &mime, Qt::LeftButton, {});
  target->event(&drop);
  EXPECT_TRUE(drop.isAccepted());
  ASSERT_EQ(graph->Get3DPlots().size(), plots + 1) << "the copy went into the graph";
  CQvLine3DPlot* copy = nullptr;
  // The surface plot is in the list too and is passed over by the cast, which leaves the dropped
  // line plot.
  for (CQvGcPlot* p : graph->Get3DPlots())
    if (auto* line = dynamic_cast<CQvLine3DPlot*>(p)) copy = line;
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dragged.get());
  // The column names travelled with the data, so the copy plots the same columns as the plot that
  // was dragged.
  EXPECT_EQ(copy->DataTexts().dims[2], "3");
  EXPECT_EQ(view->GetDropTargetAt(), nullptr) << "the outline goes with the drop";
  // Outside every graph nothing is offered.
  move(QPoint(2, 2));
  EXPECT_TRUE(view->GetDropTargets().empty());
  doc->OnCloseDocument();
}

TEST(Graph3DPages, AGraphWhoseTypeTakesNoSettingCommandShowsItsOwnAttributesAndNoErrorBox) {
  Program program;
  QvInstallCommandDialogs();
  // The dialog that opens is closed again, so the test tells rather than
  // waits.
  std::string title;
  auto shown = vexo::ui::testing::WhenModal<QWidget>([&](QWidget* modal) {
    // Waiting for any QWidget also catches a message box; the title then tells the properties
    // dialog from an error.
    title = modal->windowTitle().toStdString();
    modal->close();
  }, 2000);
  // The graph is in no sheet or document, so its attributes must be shown without one.
  CQvRef<CQvGcGraph> flat(QvNewGraph2D());
  EXPECT_EQ(flat->ActivateObject(0), 1);
  EXPECT_TRUE(*shown) << "a 2D graph shows the fields of its own attributes";
  EXPECT_NE(title.find("Properties"), std::string::npos) << title;
}

TEST(Graph3DPages, TheRegressionPageShowsTheFittedEquationReadOnlyAndThePlotTellsItAsToolTip) {
  Program program;
  QvInstallCommandDialogs();
  CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
  auto* doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(doc, nullptr);
  CQvRef<CQvGcGraph3D> graph(new CQvGcGraph3D);
  ASSERT_TRUE(doc->GetRootObject()->GetSheetContainer()->AddChild(graph.get()));
  // The regression button's plot of the grid.
  CQvRef<CQvObject> made(QvLine3DGalleryCallback(28112));
  auto* plot = dynamic_cast<CQvLine3DPlot*>(made.get());
  ASSERT_NE(plot, nullptr);
  plot->DataTexts().sheet = "Data1";
  for (int d = 0; d < 3; ++d) plot->DataTexts().dims[d] = std::to_string(d + 1);
  ASSERT_TRUE(graph->AddChild(plot));
  // The button's preset has to switch the regression on; without it there would be no equation for
  // the dialog or the tool tip.
  ASSERT_NE(plot->Get().regression, 0);
  CQvGraphSheetView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowView(doc, 50, view));
  QTest::qWait(50);

  // The dialog's regression page: the equation, not to be edited.
  std::string shown;
  bool readOnly = false;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    CQvBindingForm* form = FormWith(dialog, 3200);
    // A failed ASSERT_ in here leaves only the lambda, so what the dialog shows is carried out in
    // variables and compared after it has closed.
    ASSERT_NE(form, nullptr) << "the regression page has the equation";
    auto* edit = qobject_cast<QLineEdit*>(form->GetField(3200));
    ASSERT_NE(edit, nullptr);
    readOnly = edit->isReadOnly();
    shown = edit->text().toStdString();
    QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
  });
  QvShowObjectProperties(plot);
  ASSERT_TRUE(*done);
  const std::string equation = plot->GetEquationText();
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix "z = ".
  ASSERT_EQ(equation.rfind("z = ", 0), 0u) << equation;
  EXPECT_EQ(shown, equation);
  EXPECT_TRUE(readOnly);

  // The pointer resting on the plot in the middle of the graph: its
  // equation as the tool tip; off the graph, none.
  const QPoint middle = GraphMiddle(view, graph.get());
  // The help event is what Qt sends when the pointer rests; it needs the same point in both window
  // and screen coordinates.
  QHelpEvent help(QEvent::ToolTip, middle, view->mapToGlobal(middle));
  QApplication::sendEvent(view, &help);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([] { return QToolTip::isVisible(); }, 3000));
  EXPECT_EQ(QToolTip::text().toStdString(), equation);
  QToolTip::hideText();
  // Hiding a tool tip need not take effect at once. The old one must be gone first, or it would be
  // mistaken for an answer to the next event.
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([] { return !QToolTip::isVisible(); }, 3000));
  QHelpEvent off(QEvent::ToolTip, QPoint(2, 2), view->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(view, &off);
  // There is no condition to wait for when nothing should appear, so a fixed time is given
  // instead.
  QTest::qWait(100);
  EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
  // Without the regression the plot tells nothing.
  plot->Get().regression = 0;
  std::string text;
  EXPECT_EQ(plot->GetInfoText(text), 0);
  doc->OnCloseDocument();
}

TEST(Graph3DPages, AnAxissLabelsChosenOffOnTheLabelsPageLeaveThePictureAndComeBackWithUndo) {
  Program program;
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewGraph(doc, graph));
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  ASSERT_NE(axes, nullptr);
  CQvGraphSheetView* view = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowView(doc, 50, view));
  QTest::qWait(50);
  const int16_t mode = axes->Get().labels[0].mode;
  // The picture is taken with nothing selected, which is why the selection is cleared before each
  // later comparison: selection marks would otherwise count as a difference.
  const QImage before = view->grab().toImage();
  std::string shownKind, shownFormat;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    CQvBindingForm* form = FormWith(dialog, 3108);
    ASSERT_NE(form, nullptr);
    // Both texts are read before the choice is changed, so they show what the dialog made of the
    // untouched axis.
    if (auto* c = qobject_cast<QComboBox*>(form->GetField(3108))) shownKind = c->currentText().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(form->GetField(3104))) shownFormat = c->currentText().toStdString();
    ChooseIn(form, 3108, "None");
    QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
  });
  QvShowObjectProperties(axes);
  ASSERT_TRUE(*done);
  EXPECT_EQ(shownKind, "Numbers");
  EXPECT_EQ(shownFormat, "Auto");
  EXPECT_EQ(axes->Get().labels[0].mode, 2) << "no labels";
  view->Select(nullptr);
  QTest::qWait(50);
  EXPECT_NE(view->grab().toImage(), before) << "the X labels are gone from the picture";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(axes->Get().labels[0].mode, mode);
  view->Select(nullptr);
  QTest::qWait(50);
  // The comparison is pixel for pixel, so undo has to restore the drawing as well as the stored
  // mode. It holds only because window size and zoom stay as they were.
  EXPECT_EQ(view->grab().toImage(), before);
  doc->OnCloseDocument();
}
