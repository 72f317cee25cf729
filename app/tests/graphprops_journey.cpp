// The properties dialogs of polar and 3D graphs as a user meets them in the
// real program under an X server of the test's own: the graph made from the
// palette out of typed columns, opened by a double click, a field changed
// through its widget, OK, the change on the page, and Edit > Undo bringing
// the page back.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include "gssheetobj.h"
#include "journey.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvgc.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvmetadoc.h"
#include "qvpalette.h"

using namespace vexo::journey;

namespace {

// Returns the first child in the sheet's order that is a graph, skipping drawings and other
// objects. A null view, document or sheet gives null rather than a crash, so the tests can poll
// this with whatever ActiveWidget returns before the graph window is in front.
CQvGcGraph* FirstGraph(CQvGraphSheetView* view) {
  CQvGraphDocument* doc = view ? view->GetGraphDocument() : nullptr;
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  if (!sheet) return nullptr;
  const CQvObList& children = sheet->GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* graph = dynamic_cast<CQvGcGraph*>(children.GetNext(pos))) return graph;
  return nullptr;
}

// A point inside the graph's frame near its top right corner, off the
// chart and its plots, in the window.
QPoint FrameCorner(CQvGraphSheetView* view, CQvGcGraph* graph) {
  // The point lies 93% across and 7% down the frame. With origin (1, 1) and size (4, 3), x is (1 +
  // 3.72) * 455 = 2147.6 and y is (1 + 0.21) * 455 = 550.55, which the viewport then maps to
  // window pixels. The result holds only for the current zoom and scroll, so take it after
  // FitInWindow.
  const CQvGcGraph::Data& L = graph->Layout();
  return view->Viewport()
      .ToWindow(QPointF((L.origin[0] + L.size[0] * 0.93) * 455, (L.origin[1] + L.size[1] * 0.07) * 455))
      .toPoint();
}

}  // namespace

TEST(GraphPropertiesJourney, APolarGraphsAxesColourPickedInItsDialogShowsOnThePageAndUndoTakesItBack) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const QColor ltRed = QvColorFromIndex(12);
  int redBefore = -1, redAfter = -1, redUndone = -1;
  std::string title;
  // A failed ASSERT in this lambda leaves only the lambda. The expectations below still run, and
  // redAfter, still at -1, then fails its own check too.
  program.Run([&] {
    // Starts from an empty undo list, so the Undo below can only take back steps made in this
    // test.
    QvClearUndo();
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "4", "5"}, {"10", "40", "90", "160", "250"}});
    ClickTool(ShowPalette(41007), 28157);
    Settle(100);
    ASSERT_TRUE(WaitUntil([] { return FirstGraph(ActiveWidget<CQvGraphSheetView>()) != nullptr; }));
    ActiveChild()->showMaximized();
    Settle(200);
    CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
    // The fit comes before the first grab and is not repeated: the pixel counts and the
    // double-click point both depend on the zoom.
    view->FitInWindow();
    Settle(200);
    CQvGcGraph* graph = FirstGraph(view);
    redBefore = PixelsNear(view->grab().toImage(), ltRed);
    // The handler is set up before the double click that opens the dialog. Filling title also
    // records that it ran.
    WhenDialog("Polar Graph Properties", [&](QDialog* d) {
      title = d->windowTitle().toStdString();
      PickFromList(qobject_cast<QComboBox*>(DialogField(d, 3011)), QStringLiteral("Lt Red"));
      Screenshot("journey-polar-properties-dialog");
      ClickButton(d, "OK");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, FrameCorner(view, graph));
    // Both halves are needed: the dialog is absent before it opens as well as after it closes, and
    // only a filled title tells the two apart.
    ASSERT_TRUE(WaitUntil([&] { return !title.empty() && !FindDialog("Polar Graph Properties"); }));
    // Selection handles would otherwise be part of the grabbed picture.
    view->Select(nullptr);
    Settle(200);
    redAfter = PixelsNear(view->grab().toImage(), ltRed);
    Screenshot("journey-polar-axes-light-red");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    redUndone = PixelsNear(view->grab().toImage(), ltRed);
    Screenshot("journey-polar-axes-undone");
  });
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(title.rfind("Polar Graph Properties - ", 0), 0u) << title;
  // The limits leave a wide gap: under 20 tolerates a few stray pixels of a similar colour, while
  // over 300 takes whole lines drawn in it.
  EXPECT_LT(redBefore, 20);
  EXPECT_GT(redAfter, 300) << "the rim and the radial axis in light red";
  EXPECT_LT(redUndone, 20) << "undone";
  for (const QString& box : MessageBoxesSeen()) ADD_FAILURE() << box.toStdString();
}

TEST(GraphPropertiesJourney, A3DGraphTurnedInItsDialogIsDrawnTurnedAndUndoTakesItBack) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  bool turned = false, back = false;
  std::string title;
  program.Run([&] {
    QvClearUndo();
    ASSERT_TRUE(NewDocument("Data Sheet"));
    // A 3 by 3 grid with z = 1 + x + 3y; the sixth row, x = 2 and y = 1, has z = 6.
    TypeColumns({{"0", "1", "2", "0", "1", "2", "0", "1", "2"},
                 {"0", "0", "0", "1", "1", "1", "2", "2", "2"},
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
    ClickTool(ShowPalette(41008), 28102);
    Settle(100);
    ASSERT_TRUE(WaitUntil([] { return FirstGraph(ActiveWidget<CQvGraphSheetView>()) != nullptr; }));
    ActiveChild()->showMaximized();
    Settle(200);
    CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
    view->FitInWindow();
    Settle(200);
    CQvGcGraph* graph = FirstGraph(view);
    const QImage before = view->grab().toImage();
    WhenDialog("Properties", [&](QDialog* d) {
      title = d->windowTitle().toStdString();
      auto* rotation = qobject_cast<QLineEdit*>(DialogField(d, 1001));
      ASSERT_NE(rotation, nullptr);
      rotation->setFocus();
      // Typing replaces the selected text; without this, 75 would be added to the rotation already
      // shown.
      rotation->selectAll();
      QTest::keyClicks(rotation, "75");
      Screenshot("journey-3d-properties-dialog");
      ClickButton(d, "OK");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, FrameCorner(view, graph));
    ASSERT_TRUE(WaitUntil([&] { return !title.empty() && !FindDialog("Properties"); }));
    // Cleared before each comparison, since handles alone would make the picture differ from the
    // first and pass for a turn.
    view->Select(nullptr);
    Settle(200);
    turned = view->grab().toImage() != before;
    Screenshot("journey-3d-turned-by-its-dialog");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    view->Select(nullptr);
    Settle(200);
    // The match is exact, pixel for pixel, so window size, zoom and selection must be as they were
    // at the first grab.
    back = view->grab().toImage() == before;
    Screenshot("journey-3d-turn-undone");
  });
  EXPECT_NE(title.find("Properties - "), std::string::npos) << title;
  EXPECT_TRUE(turned) << "drawn at the new rotation";
  EXPECT_TRUE(back) << "undone, the page as it was";
  for (const QString& box : MessageBoxesSeen()) ADD_FAILURE() << box.toStdString();
}
