// Graphs as a user makes them in the running program: columns typed into a
// data sheet, then plotted by Insert > Graph, by a palette button, by a
// palette tool dragged onto a page, in 3D, polar and Smith, and a comment
// with the date placed on a page. Each journey checks what the user gets on screen and
// leaves a screenshot in the build's artefact folder.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <map>

#include "journey.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvgraphtype.h"
#include "qvmetadoc.h"
#include "qvpalette.h"
#include "spreadgrid.h"
#include "uidrag.h"
#include "uiframe.h"

using namespace vexo::journey;

namespace {

// Opens a new data sheet from File > New.
bool NewDataSheet() {
  WhenDialog("New", [](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("choiceList");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == "Data Sheet") list->setCurrentRow(i);
    ClickButton(d, "OK");
  });
  if (!Choose({"File", "New"})) return false;
  return WaitUntil([] { return ActiveChild() != nullptr; });
}

QWidget* Focused() { return QApplication::focusWidget(); }

// Types the columns into the active data sheet from its first cell, each
// value followed by Down, then selects the block of them with the keys.
void TypeColumns(const std::vector<std::vector<const char*>>& columns) {
  QMdiSubWindow* child = ActiveChild();
  ASSERT_NE(child, nullptr);
  child->showMaximized();
  Settle(100);
  QWidget* view = ChildWidget(child);
  ASSERT_NE(view, nullptr);
  view->activateWindow();
  view->setFocus();
  Settle(50);
  for (size_t c = 0; c < columns.size(); ++c) {
    QTest::keyClick(Focused(), Qt::Key_Home, Qt::ControlModifier);
    for (size_t k = 0; k < c; ++k) QTest::keyClick(Focused(), Qt::Key_Right);
    for (const char* v : columns[c]) {
      QTest::keyClicks(Focused(), v);
      QTest::keyClick(Focused(), Qt::Key_Down);
    }
  }
  QTest::keyClick(Focused(), Qt::Key_Home, Qt::ControlModifier);
  for (size_t r = 1; r < columns[0].size(); ++r) QTest::keyClick(Focused(), Qt::Key_Down, Qt::ShiftModifier);
  for (size_t c = 1; c < columns.size(); ++c) QTest::keyClick(Focused(), Qt::Key_Right, Qt::ShiftModifier);
  Settle(100);
}

std::vector<CQvMetaDocument*> GraphSheets() { return QvGetProjectObject()->GetDocuments("GraphSheet"); }

// Type name -> count of an object's children, as a script sees them.
std::map<std::string, int> Children(CQvAttrObject* parent) {
  std::map<std::string, int> out;
  if (!parent) return out;
  for (const std::string& type : parent->GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    if (!parent->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next())
      if (auto* child = dynamic_cast<CQvAttrObject*>(cursor->Current())) ++out[child->GetTypeName()];
  }
  return out;
}

CQvAttrObject* FirstChild(CQvAttrObject* parent, const char* type) {
  CQvRef<CQvChildCursor> cursor;
  if (!parent || !parent->NewChildCursor(type, cursor) || !cursor) return nullptr;
  cursor->Reset();
  return cursor->More() ? dynamic_cast<CQvAttrObject*>(cursor->Current()) : nullptr;
}

// Pixels of the active window's picture in a plot's colours: clearly
// coloured (not the black, grey and white of the page, axes and labels).
int PlotInk() {
  QWidget* view = ChildWidget(ActiveChild());
  if (!view) return 0;
  const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c(img.pixel(x, y));
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++ink;
    }
  return ink;
}

// The palette shown through its command (the data sheet's Window menu
// does not list the palettes).
CQvToolPalette* ShowPalette(unsigned command, CMainFrame* frame) {
  if (!frame->GetPalette(command) || !frame->GetPalette(command)->IsShown()) frame->ExecuteCommand(command);
  Settle(100);
  return frame->GetPalette(command);
}

// A palette button clicked with the mouse, as a user does.
void ClickTool(CQvToolPalette* palette, uint16_t tool) {
  ASSERT_NE(palette, nullptr);
  const QRect button = palette->CommandRect(tool);
  ASSERT_FALSE(button.isEmpty()) << tool;
  QTest::mouseClick(palette, Qt::LeftButton, {}, button.center());
  Settle(200);
}


// Real pointer moves of the X server's own (the window system's drag
// follows the pointer, not the program's events): pressed at `from`, moved
// through `via` to `to` and let go, all in screen coordinates; run while the
// program goes on.
void MouseDrag(QPoint from, QPoint to) {
  QStringList a{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                "mousedown", "1", "sleep", "0.3"};
  const int steps = 6;
  for (int i = 1; i <= steps; ++i) {
    const QPoint p = from + (to - from) * i / steps;
    a << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.15";
  }
  a << "sleep" << "0.3" << "mouseup" << "1";
  QProcess::startDetached("xdotool", a);
}

// A new graph sheet from File > New, its window filling the area.
bool NewGraphSheet() {
  WhenDialog("New", [](QDialog* d) {
    auto* list = d->findChild<QListWidget*>("choiceList");
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == "GraphSheet") list->setCurrentRow(i);
    ClickButton(d, "OK");
  });
  if (!Choose({"File", "New"})) return false;
  if (!WaitUntil([] { return !GraphSheets().empty() && ActiveChild(); })) return false;
  ActiveChild()->showMaximized();
  Settle(200);
  return true;
}

// The centre of the active window's page area on the screen.
QPoint PageCentre() {
  QWidget* view = ChildWidget(ActiveChild());
  return view ? view->mapToGlobal(view->rect().center()) : QPoint();
}

}  // namespace

TEST(GraphJourney, TwoTypedColumnsInsertGraphLineOkThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  int ink = -1, inkAfterUndo = -1;
  std::map<std::string, int> made, afterUndo;
  program.Run([&] {
    ASSERT_TRUE(NewDataSheet());
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    WhenDialog("Insert Graph", [](QDialog* d) {
      auto* dialog = dynamic_cast<CQvGraphTypeDialog*>(d);
      ASSERT_NE(dialog, nullptr);
      QListWidget* list = dialog->GroupList(0);
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == "2D Line Plot")
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
      ClickButton(d, "OK");
    });
    ASSERT_TRUE(Choose({"Insert", "Graph..."}));
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    ink = PlotInk();
    Screenshot("journey-insert-graph-line");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(300);
    afterUndo = Children(GraphSheets().front());
    inkAfterUndo = PlotInk();
    Screenshot("journey-insert-graph-line-undone");
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}));
  EXPECT_GT(ink, 300) << "the line drawn in its colour";
  EXPECT_TRUE(afterUndo.empty()) << "undo takes the graph away";
  EXPECT_LT(inkAfterUndo, 20);
  EXPECT_TRUE(MessageBoxesSeen().isEmpty()) << MessageBoxesSeen().join("\n").toStdString();
}

TEST(GraphJourney, TwoTypedColumnsPlottedByAPaletteClickThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  int ink = -1;
  std::map<std::string, int> made, afterUndo;
  program.Run([&] {
    ASSERT_TRUE(NewDataSheet());
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    ClickTool(ShowPalette(41007, program.Frame()), 28051);
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    ink = PlotInk();
    Screenshot("journey-palette-click-line");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    afterUndo = Children(GraphSheets().front());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}));
  EXPECT_GT(ink, 300);
  EXPECT_TRUE(afterUndo.empty());
}

TEST(GraphJourney, APlotButtonClickedWithTheScriptWindowActivePlotsTheDataSheetsSelection) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made;
  program.Run([&] {
    ASSERT_TRUE(NewDataSheet());
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    WhenDialog("New", [](QDialog* d) {
      auto* list = d->findChild<QListWidget*>("choiceList");
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == "Script File") list->setCurrentRow(i);
      ClickButton(d, "OK");
    });
    QMdiSubWindow* sheetWindow = ActiveChild();
    ASSERT_TRUE(Choose({"File", "New"}));
    ASSERT_TRUE(WaitUntil([sheetWindow] { return ActiveChild() && ActiveChild() != sheetWindow; }));
    ClickTool(ShowPalette(41007, program.Frame()), 28051);
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    Screenshot("journey-palette-click-from-script");
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}));
}

TEST(GraphJourney, APaletteToolDraggedOntoAPageWithTheMouseMakesItsGraphThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made, afterUndo;
  program.Run([&] {
    ASSERT_TRUE(NewGraphSheet());
    CQvToolPalette* palette = ShowPalette(41007, program.Frame());
    ASSERT_NE(palette, nullptr);
    const QPoint from = palette->mapToGlobal(palette->CommandRect(28051).center());
    MouseDrag(from, PageCentre());
    ASSERT_TRUE(WaitUntil([] { return !Children(GraphSheets().front()).empty(); }, 10000));
    Settle(300);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    Screenshot("journey-palette-drag-line");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    afterUndo = Children(GraphSheets().front());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}));
  EXPECT_TRUE(afterUndo.empty());
}

TEST(GraphJourney, TheSurfaceOfThreeColumnsRotatedWithTheMouseThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made, afterUndo;
  bool turned = false;
  program.Run([&] {
    ASSERT_TRUE(NewDataSheet());
    TypeColumns({{"0", "1", "2", "0", "1", "2", "0", "1", "2"},
                 {"0", "0", "0", "1", "1", "1", "2", "2", "2"},
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
    ClickTool(ShowPalette(41008, program.Frame()), 28102);
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    QWidget* view = ChildWidget(ActiveChild());
    ASSERT_NE(view, nullptr);
    const QImage before = view->grab().toImage();
    Screenshot("journey-3d-surface");
    // The graph selected with a click, then turned by dragging from its
    // middle sideways.
    const QPoint centre = PageCentre();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->mapFromGlobal(centre));
    Settle(200);
    QTest::mousePress(view, Qt::LeftButton, {}, view->mapFromGlobal(centre));
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(view, view->mapFromGlobal(centre + QPoint(12 * i, 0)));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(centre + QPoint(96, 0)));
    Settle(300);
    turned = view->grab().toImage() != before;
    Screenshot("journey-3d-surface-rotated");
    while (QvGetUndoCount() > 0) QvUndoLastCommand(1);
    Settle(200);
    afterUndo = Children(GraphSheets().front());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"Axes3D", 1}, {"Plot", 1}}));
  EXPECT_TRUE(turned) << "the picture changed with the drag";
  EXPECT_TRUE(afterUndo.empty());
}

TEST(GraphJourney, PolarAndSmithFromThePaletteThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> sheets;
  int inkPolar = -1, graphsAfterUndo = -1;
  program.Run([&] {
    ASSERT_TRUE(NewDataSheet());
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    QMdiSubWindow* data = ActiveChild();
    ClickTool(ShowPalette(41007, program.Frame()), 28157);
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    inkPolar = PlotInk();
    Screenshot("journey-polar");
    // Back to the data: the Smith chart goes into the sheet worked in last.
    program.Frame()->GetMdiArea()->setActiveSubWindow(data);
    Settle(200);
    ClickTool(ShowPalette(41007, program.Frame()), 28159);
    Settle(300);
    sheets = Children(GraphSheets().front());
    Screenshot("journey-polar-and-smith");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    graphsAfterUndo = Children(GraphSheets().front())["Graph"];
  });
  EXPECT_EQ(sheets, (std::map<std::string, int>{{"Graph", 2}}));
  EXPECT_GT(inkPolar, 100);
  EXPECT_EQ(graphsAfterUndo, 1) << "undo takes the Smith chart away";
}

TEST(GraphJourney, ACommentWithDatePlacedFromTheDrawingPaletteThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made, afterUndo;
  program.Run([&] {
    ASSERT_TRUE(NewGraphSheet());
    CQvToolPalette* palette = ShowPalette(41314, program.Frame());
    ClickTool(palette, 41256);
    QWidget* view = ChildWidget(ActiveChild());
    ASSERT_NE(view, nullptr);
    const QPoint at = view->mapFromGlobal(PageCentre());
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    Settle(300);
    made = Children(GraphSheets().front());
    Screenshot("journey-comment-placed");
    while (QvGetUndoCount() > 0) QvUndoLastCommand(1);
    Settle(200);
    afterUndo = Children(GraphSheets().front());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"CommentDate", 1}}));
  EXPECT_TRUE(afterUndo.empty());
}

TEST(GraphJourney, CellsDraggedOntoAGraphPageWithTheMouseMakeTheirPlotThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made, afterUndo;
  int ink = -1;
  program.Run([&] {
    ASSERT_TRUE(NewDataSheet());
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    QMdiSubWindow* data = ActiveChild();
    ASSERT_TRUE(NewGraphSheet());
    QMdiSubWindow* page = ActiveChild();
    // The two windows side by side, the data sheet's block on the left.
    const QRect area = program.Frame()->GetMdiArea()->viewport()->rect();
    data->showNormal();
    page->showNormal();
    data->setGeometry(0, 0, area.width() / 2, area.height());
    page->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
    program.Frame()->GetMdiArea()->setActiveSubWindow(data);
    Settle(300);
    auto* grid = ChildWidget(data)->findChild<vexo::spread::SpreadGrid*>();
    ASSERT_NE(grid, nullptr);
    // Pressed on the block's left edge, carried to the middle of the page.
    const vexo::spread::GridRect cell = grid->GetCellRect(1, 3);
    const QPoint from = grid->Client()->mapToGlobal(QPoint(cell.left, (cell.top + cell.bottom) / 2));
    QWidget* view = ChildWidget(page);
    MouseDrag(from, view->mapToGlobal(view->rect().center()));
    ASSERT_TRUE(WaitUntil([] { return !Children(GraphSheets().front()).empty(); }, 10000));
    Settle(300);
    program.Frame()->GetMdiArea()->setActiveSubWindow(page);
    Settle(200);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    ink = PlotInk();
    Screenshot("journey-cells-dragged");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    afterUndo = Children(GraphSheets().front());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}));
  EXPECT_GT(ink, 100);
  EXPECT_TRUE(afterUndo.empty());
}
