// Editing a graph sheet in the running program, under an X server of the
// test's own: every object chosen with Edit > Select All, deleted and
// brought back, the item showing its Ctrl+A while a data sheet keeps its own; a drawing tool dragged from its palette landing where it was
// let go; a second graph from a palette click placed apart from the first; a
// plot chosen alone by a click on its line and its properties opened by a
// double click; the window opening with the whole page in view and its zoom
// in the status bar.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include "gsgraph.h"
#include "journey.h"
#include "mainframe.h"
#include "qvgr.h"
#include "qvgraph2d.h"
#include "qvgraphview.h"
#include "qvmetadoc.h"
#include "qvpalette.h"

using namespace vexo::journey;

namespace {

constexpr unsigned kPalette2D = 41007, kDrawingPalette = 41314;

std::vector<CQvGraphDocObject*> SheetObjects(CQvGraphSheetView* view) {
  std::vector<CQvGraphDocObject*> out;
  CQvGraphDocument* doc = view ? view->GetGraphDocument() : nullptr;
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  if (!sheet) return out;
  const CQvObList& children = sheet->GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* o = dynamic_cast<CQvGraphDocObject*>(children.GetNext(pos))) out.push_back(o);
  return out;
}

// Two typed columns, x = 1..5 and y = x * x, selected in a new data sheet.
void TypedColumns() {
  ASSERT_TRUE(NewDocument("Data Sheet"));
  QMdiSubWindow* child = ActiveChild();
  child->showMaximized();
  Settle(100);
  ChildWidget(child)->setFocus();
  Settle(50);
  const char* columns[2][5] = {{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}};
  for (int c = 0; c < 2; ++c) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    if (c) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    for (const char* v : columns[c]) {
      QTest::keyClicks(QApplication::focusWidget(), v);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
  for (int r = 1; r < 5; ++r) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ShiftModifier);
  Settle(100);
}

// A drawing tool picked on its palette and clicked onto the view.
void PlaceDrawing(CMainFrame* frame, uint16_t tool, QPoint at) {
  ClickTool(ShowPalette(kDrawingPalette), tool);
  QTest::mouseClick(ActiveWidget<CQvGraphSheetView>(), Qt::LeftButton, {}, at);
  Settle(100);
}

// A new graph sheet, maximised, with two drawing tools placed on it a third
// and two thirds of the way across; its view (null when none opened).
CQvGraphSheetView* GraphSheetWithTwoDrawings(CMainFrame* frame) {
  if (!NewDocument("GraphSheet")) return nullptr;
  ActiveChild()->showMaximized();
  Settle(200);
  CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
  if (!view) return nullptr;
  PlaceDrawing(frame, 41263, QPoint(view->width() / 3, view->height() / 3));
  PlaceDrawing(frame, 41265, QPoint(view->width() * 2 / 3, view->height() * 2 / 3));
  return view;
}

}  // namespace

TEST(GraphEditJourney, SelectAllFromTheEditMenuTakesEveryObjectForDeleteAndUndoBringsThemBack) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  size_t selected = 0, afterDelete = 99, afterUndo = 0;
  program.Run([&] {
    CQvGraphSheetView* view = GraphSheetWithTwoDrawings(program.Frame());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(SheetObjects(view).size(), 2u);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(Choose({"Edit", "Select All"}));
    Settle(100);
    selected = view->GetSelection().size();
    Screenshot("graph-edit-select-all");
    ASSERT_TRUE(Choose({"Edit", "Delete"}));
    Settle(100);
    afterDelete = SheetObjects(view).size();
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(100);
    afterUndo = SheetObjects(view).size();
  });
  EXPECT_EQ(selected, 2u) << "both drawings selected, each with its handles";
  EXPECT_EQ(afterDelete, 0u);
  EXPECT_EQ(afterUndo, 2u) << "one undo step brings both back";
}

// The graph window's Edit > Select All shows its Ctrl+A and takes every
// object; in a data sheet's window the same keys still select the cells,
// which Edit > Copy then puts on the clipboard whole.
TEST(GraphEditJourney, SelectAllShowsCtrlAInTheGraphMenuAndCtrlAStillSelectsADataSheetsCells) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  QString shown;
  size_t selected = 0;
  QString copiedBefore, copiedAfter;
  program.Run([&] {
    CQvGraphSheetView* view = GraphSheetWithTwoDrawings(program.Frame());
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    QAction* item = MenuItem({"Edit", "Select All"});
    ASSERT_NE(item, nullptr);
    shown = item->shortcut().toString(QKeySequence::NativeText);
    item->trigger();
    Settle(100);
    selected = view->GetSelection().size();
    Screenshot("graph-edit-select-all-ctrl-a");

    ASSERT_TRUE(NewDocument("Data Sheet"));
    ActiveChild()->showMaximized();
    Settle(100);
    ChildWidget(ActiveChild())->setFocus();
    TypeColumns({{"1", "2", "3"}, {"4", "5", "6"}});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    Settle(50);
    ASSERT_TRUE(Choose({"Edit", "Copy"}));
    Settle(50);
    copiedBefore = QApplication::clipboard()->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    Settle(100);
    Screenshot("graph-edit-sheet-ctrl-a");
    ASSERT_TRUE(Choose({"Edit", "Copy"}));
    Settle(50);
    copiedAfter = QApplication::clipboard()->text();
  });
  EXPECT_EQ(shown.toStdString(), "Ctrl+A") << "the menu item shows its keys";
  EXPECT_EQ(selected, 2u);
  EXPECT_EQ(copiedBefore.trimmed().toStdString(), "1") << "one cell before Ctrl+A";
  const QStringList rows = copiedAfter.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_GE(rows.size(), 3) << copiedAfter.toStdString();
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("1\t4"))) << copiedAfter.toStdString();
  EXPECT_TRUE(rows[2].startsWith(QStringLiteral("3\t6"))) << copiedAfter.toStdString();
}

TEST(GraphEditJourney, ADrawingToolDraggedFromItsPaletteLandsWhereItIsLetGo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  QPoint dropped, centre;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("GraphSheet"));
    ActiveChild()->showMaximized();
    Settle(200);
    CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
    ASSERT_NE(view, nullptr);
    CQvToolPalette* palette = ShowPalette(kDrawingPalette);
    ASSERT_NE(palette, nullptr);
    const QRect tool = palette->CommandRect(41263);
    ASSERT_FALSE(tool.isEmpty());
    // Well away from the page's top left corner.
    dropped = view->mapToGlobal(QPoint(view->width() * 7 / 10, view->height() * 6 / 10));
    MouseDrag(palette->mapToGlobal(tool.center()), dropped);
    ASSERT_TRUE(WaitUntil([&] { return SheetObjects(view).size() == 1; }, 10000));
    Settle(300);
    Screenshot("graph-edit-drawing-dropped");
    view->Select(SheetObjects(view).front());
    QRect bounds;
    ASSERT_TRUE(view->GetSelectedShape() && view->GetSelectedShape()->GetBounds(bounds));
    centre = view->mapToGlobal(view->Viewport().ToWindow(QRectF(bounds).center()).toPoint());
  });
  EXPECT_LE((centre - dropped).manhattanLength(), 6) << "centred on (" << dropped.x() << ", " << dropped.y()
                                                     << "), not (" << centre.x() << ", " << centre.y() << ")";
}

TEST(GraphEditJourney, ASecondGraphFromAPaletteClickGoesApartFromTheFirstAndAPlotIsChosenByItsLine) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::vector<QRectF> frames;
  CQvGraphDocObject* clicked = nullptr;
  CQvGraphDocObject* plot = nullptr;
  bool propertiesShown = false;
  program.Run([&] {
    TypedColumns();
    CQvToolPalette* palette = ShowPalette(kPalette2D);
    ClickTool(palette, 28051);
    ASSERT_TRUE(WaitUntil([] { return ActiveWidget<CQvGraphSheetView>() && SheetObjects(ActiveWidget<CQvGraphSheetView>()).size() == 1; }));
    CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
    auto* first = dynamic_cast<CQvGcGraph*>(SheetObjects(view).front());
    ASSERT_NE(first, nullptr);
    QTest::keyClick(view, Qt::Key_Escape);
    Settle(50);
    // With the graph sheet in front and nothing selected: a new graph.
    ClickTool(palette, 28051);
    ASSERT_TRUE(WaitUntil([&] { return SheetObjects(view).size() == 2; }));
    view->FitInWindow();
    Settle(200);
    Screenshot("graph-edit-second-graph");
    CQvGcGraph* second = nullptr;
    for (CQvGraphDocObject* o : SheetObjects(view))
      if (o != first) second = dynamic_cast<CQvGcGraph*>(o);
    ASSERT_NE(second, nullptr);
    for (CQvGcGraph* g : {first, second})
      frames.emplace_back(g->Layout().origin[0], g->Layout().origin[1], g->Layout().size[0], g->Layout().size[1]);
    // A click on the line of the first graph's plot, between its third and
    // fourth points, chooses that plot.
    plot = first->GetPlots().front();
    const qvgr::GraphSpec spec = first->BuildSpec(first->PageToDrawing(), QV_DRAWING_UNITS_PER_INCH);
    const std::vector<qvgr::AxisScale>& scales = first->Scales();
    ASSERT_EQ(scales.size(), spec.axes.size());
    const QvAxisMap mx = qvgr::MapOf(spec.axes[0], scales[0], spec.area);
    const QvAxisMap my = qvgr::MapOf(spec.axes[1], scales[1], spec.area);
    const QPointF mid((mx.Map(3) + mx.Map(4)) / 2, (my.Map(9) + my.Map(16)) / 2);
    const QPoint at = view->Viewport().ToWindow(mid).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    Settle(100);
    clicked = view->GetSelected();
    Screenshot("graph-edit-plot-chosen");
    WhenDialog("Properties", [&](QDialog* d) {
      propertiesShown = true;
      d->reject();
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    WaitUntil([&] { return propertiesShown; });
  });
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(frames[1].topLeft() == frames[0].topLeft()) << "not over the first";
  EXPECT_GE(frames[1].left() - frames[0].left(), 0.5 - 1e-4);
  EXPECT_GE(frames[1].top() - frames[0].top(), 0.5 - 1e-4);
  EXPECT_EQ(clicked, plot) << "the plot alone";
  EXPECT_TRUE(propertiesShown) << "a double click on the plot opens its properties";
}

TEST(GraphEditJourney, TheGraphWindowOpensWithTheWholePageAndItsZoomInTheStatusBar) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  bool whole = false, kept = false;
  QString pane, expected;
  int zoomAfter = 0;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("GraphSheet"));
    Settle(300);
    CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
    ASSERT_NE(view, nullptr);
    whole = QRectF(view->rect()).contains(view->Viewport().PageInWindow());
    expected = view->ZoomText();
    program.Frame()->UpdateCommandUI();
    Settle(100);
    for (int i = 0; i < 6; ++i)
      if (program.Frame()->GetPaneText(i).startsWith(QStringLiteral("Zoom"))) pane = program.Frame()->GetPaneText(i);
    Screenshot("graph-edit-opened-whole-page");
    // The user's zoom stays when the window is resized.
    ASSERT_TRUE(Choose({"View", "Zoom", "200%"}));
    Settle(100);
    ActiveChild()->resize(ActiveChild()->size() + QSize(120, 80));
    Settle(200);
    zoomAfter = view->Viewport().Zoom();
    kept = !view->IsFitting();
  });
  EXPECT_TRUE(whole) << "the whole page in the window";
  EXPECT_EQ(pane, expected) << "the zoom in the status bar";
  EXPECT_NE(expected, QStringLiteral("Zoom 100%"));
  EXPECT_EQ(zoomAfter, 200);
  EXPECT_TRUE(kept);
}
