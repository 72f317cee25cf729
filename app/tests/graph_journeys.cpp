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
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>

#include "gsattr.h"
#include "journey.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvgraphtype.h"
#include "qvgraphview.h"
#include "qvmetadoc.h"
#include "qvpalette.h"
#include "qvvalue.h"
#include "spreadgrid.h"
#include "uidrag.h"
#include "uiframe.h"

using namespace vexo::journey;

namespace {

// Asked afresh for each key sent, so a key goes to the widget that has the focus at that moment,
// even when the key before it moved the focus.
QWidget* Focused() { return QApplication::focusWidget(); }

// front() on an empty vector is undefined, so the journeys take it only after waiting for the list
// to fill or after NewGraphSheet has succeeded.
std::vector<CQvMetaDocument*> GraphSheets() { return QvGetProjectObject()->GetDocuments("GraphSheet"); }

// Type name -> count of an object's children, as a script sees them.
std::map<std::string, int> Children(CQvAttrObject* parent) {
  // An entry is made only when a child is counted, so a type without children is missing from the
  // map rather than present with 0. That lets the journeys compare whole maps: one extra or one
  // lacking part fails the comparison. A null parent gives an empty map, so a graph that was not
  // found shows up as a mismatch and not as a crash.
  std::map<std::string, int> out;
  if (!parent) return out;
  for (const std::string& type : parent->GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    // A type the parent names but gives no cursor for is passed over. Children are counted under
    // their own type name, not under the type that was asked for.
    if (!parent->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next())
      if (auto* child = dynamic_cast<CQvAttrObject*>(cursor->Current())) ++out[child->GetTypeName()];
  }
  return out;
}

// Null when the parent is null, when there is no cursor for the type, or when there is no such
// child. Calls can therefore be nested, as in Children(FirstChild(sheet, "Graph")), without a
// check in between. The caller gets a plain pointer and holds no reference on the child.
CQvAttrObject* FirstChild(CQvAttrObject* parent, const char* type) {
  CQvRef<CQvChildCursor> cursor;
  if (!parent || !parent->NewChildCursor(type, cursor) || !cursor) return nullptr;
  cursor->Reset();
  return cursor->More() ? dynamic_cast<CQvAttrObject*>(cursor->Current()) : nullptr;
}

// Pixels of the active window's picture in a plot's colours: clearly
// coloured (not the black, grey and white of the page, axes and labels).
int PlotInk() {
  // Looks at whichever window is active, so a journey has to bring the graph sheet to the front
  // before it counts.
  QWidget* view = ChildWidget(ActiveChild());
  if (!view) return 0;
  const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c(img.pixel(x, y));
      // The spread between the strongest and weakest channel tells colour from grey: any grey has
      // a spread of 0, pure red has 255, and a pale red edge pixel of (255, 200, 200) has 55 and
      // is not counted.
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++ink;
    }
  return ink;
}

// The data sheet's window on the left half of the windows' area, the graph
// sheet's on the right, the data sheet active.
void SideBySide(QMdiSubWindow* data, QMdiSubWindow* page) {
  QMdiArea* mdi = data->mdiArea();
  const QRect area = mdi->viewport()->rect();
  // Both windows leave the maximised state first, since NewGraphSheet maximises its window and the
  // geometry set below is meant for normal windows.
  data->showNormal();
  page->showNormal();
  data->setGeometry(0, 0, area.width() / 2, area.height());
  // The page takes what the first half left over, so no column is lost to the integer division: an
  // area 801 wide is split into 400 and 401.
  page->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
  // Activated last, because showing the page's window may have made that one active.
  mdi->setActiveSubWindow(data);
  Settle(300);
}

// A new graph sheet from File > New, its window filling the area.
bool NewGraphSheet() {
  if (!NewDocument("GraphSheet")) return false;
  ActiveChild()->showMaximized();
  Settle(200);
  return true;
}

// The centre of the active window's page area on the screen.
QPoint PageCentre() {
  // In screen coordinates, as MouseDrag takes them. Journeys that send events straight to the view
  // turn the point back with mapFromGlobal. Without a view the result is the point (0, 0).
  QWidget* view = ChildWidget(ActiveChild());
  return view ? view->mapToGlobal(view->rect().center()) : QPoint();
}

}  // namespace

// The values are gathered inside Run and checked after it. A failed ASSERT in the lambda leaves
// only the lambda, so the checks below still run on the starting values, but the failure is
// already recorded and the test cannot pass by it.
TEST(GraphJourney, TwoTypedColumnsInsertGraphLineOkThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  int ink = -1, inkAfterUndo = -1;
  std::map<std::string, int> made, afterUndo;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    // The answer to the dialog is set up before the menu choice that opens it, so it is in place
    // by the time the dialog appears.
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
    // Undo is expected to remove the graph and keep its sheet: the sheet is read again through
    // front() right afterwards.
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(300);
    // The sheet's own children are counted here, not those of its first graph. A graph left behind
    // without any parts would then still show up as an entry.
    afterUndo = Children(GraphSheets().front());
    inkAfterUndo = PlotInk();
    Screenshot("journey-insert-graph-line-undone");
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 1}}));
  EXPECT_GT(ink, 300) << "the line drawn in its colour";
  EXPECT_TRUE(afterUndo.empty()) << "undo takes the graph away";
  // A blank page should have next to no coloured pixels; fewer than 20 are tolerated, against the
  // more than 300 the drawn line has to reach.
  EXPECT_LT(inkAfterUndo, 20);
  EXPECT_TRUE(MessageBoxesSeen().isEmpty()) << MessageBoxesSeen().join("\n").toStdString();
}

// The same columns and the same expected parts as by way of the menu, but the palette button has
// to plot at once: no answer to a dialog is set up.
TEST(GraphJourney, TwoTypedColumnsPlottedByAPaletteClickThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  int ink = -1;
  std::map<std::string, int> made, afterUndo;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    ClickTool(ShowPalette(41007), 28051);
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
    ASSERT_TRUE(NewDocument("Data Sheet"));
    // Nothing after this selects any cells, so what gets plotted is the selection that typing the
    // columns leaves behind.
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    WhenDialog("New", [](QDialog* d) {
      auto* list = d->findChild<QListWidget*>("choiceList");
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == "Script File") list->setCurrentRow(i);
      ClickButton(d, "OK");
    });
    // Remembered before File > New, because the wait below recognises the script window only by
    // its being an active window other than this one. Clicking the tool sooner could still find
    // the data sheet active and test nothing new.
    QMdiSubWindow* sheetWindow = ActiveChild();
    ASSERT_TRUE(Choose({"File", "New"}));
    ASSERT_TRUE(WaitUntil([sheetWindow] { return ActiveChild() && ActiveChild() != sheetWindow; }));
    ClickTool(ShowPalette(41007), 28051);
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
    CQvToolPalette* palette = ShowPalette(41007);
    ASSERT_NE(palette, nullptr);
    // CommandRect is in the palette's own coordinates, while MouseDrag works on screen points,
    // hence the mapping.
    const QPoint from = palette->mapToGlobal(palette->CommandRect(28051).center());
    MouseDrag(from, PageCentre());
    // The sheet exists before the drag, so the journey waits for the sheet to get a child and not
    // for a sheet to appear.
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

TEST(GraphJourney, AnEmptyGraphWithTwoYAxesDraggedFromTheGraphTypesPaletteLandsWhereDroppedThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made, afterUndo;
  // Starts at -1 so that an attribute that could not be read fails the check against 0.5 instead
  // of passing by chance.
  double corner[2] = {-1, -1};
  int darkBefore = -1, darkAfter = -1;
  // Counts pixels with a grey value below 60. PlotInk would not do here: the graph has no plot,
  // and black axes have no colour spread for it to find.
  auto dark = [] {
    QWidget* view = ChildWidget(ActiveChild());
    if (!view) return 0;
    const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 60;
    return n;
  };
  program.Run([&] {
    ASSERT_TRUE(NewGraphSheet());
    CQvToolPalette* palette = ShowPalette(41009);
    ASSERT_NE(palette, nullptr);
    // Taken before the drop, so that whatever dark pixels the empty page already shows are
    // cancelled out when the two counts are compared.
    darkBefore = dark();
    // Five inches in and four down the page: the graph (nine by seven
    // inches) centred there has its corner half an inch in from the
    // page's, where a click puts it an inch and three quarters in.
    auto* view = dynamic_cast<CQvGraphSheetView*>(ChildWidget(ActiveChild()));
    ASSERT_NE(view, nullptr);
    // The drop point is worked out in page units and then put through the view's own viewport, so
    // the test holds for any zoom or scroll position the window opens with.
    const QPointF drop = view->Viewport().ToWindow(QPointF(5.0, 4.0) * QV_DRAWING_UNITS_PER_INCH);
    const QPoint from = palette->mapToGlobal(palette->CommandRect(28202).center());
    MouseDrag(from, view->mapToGlobal(drop.toPoint()));
    ASSERT_TRUE(WaitUntil([] { return !Children(GraphSheets().front()).empty(); }, 10000));
    Settle(300);
    CQvAttrObject* graph = FirstChild(GraphSheets().front(), "Graph");
    made = Children(graph);
    CQvAttrValue at(1166);
    if (graph && at.GetFrom(graph)) at.GetNumbers(corner, 2);
    darkAfter = dark();
    Screenshot("journey-graph-types-drag-two-y");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    afterUndo = Children(GraphSheets().front());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 2}})) << "its axes and no plot";
  // Half the graph's size taken from the drop point gives 5 - 9 / 2 = 0.5 across and 4 - 7 / 2 =
  // 0.5 down. The tolerance of 0.05 leaves room for the rounding of the drop point to whole
  // pixels.
  EXPECT_NEAR(corner[0], 0.5, 0.05) << "centred where dropped";
  EXPECT_NEAR(corner[1], 0.5, 0.05);
  EXPECT_GT(darkAfter, darkBefore + 200) << "its axes drawn on the page";
  EXPECT_TRUE(afterUndo.empty());
}

TEST(GraphJourney, TheSurfaceOfThreeColumnsRotatedWithTheMouseThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made, afterUndo;
  bool turned = false;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    // Nine rows that cover a 3 by 3 grid, with x running fastest; the fifth row, for example, is
    // the point (1, 1) with the height 5.
    TypeColumns({{"0", "1", "2", "0", "1", "2", "0", "1", "2"},
                 {"0", "0", "0", "1", "1", "1", "2", "2", "2"},
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
    ClickTool(ShowPalette(41008), 28102);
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
    // Eight moves of 12 pixels each end 96 pixels to the right, exactly where the button is
    // released below, so the view gets a gradual drag and no last jump on release.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(view, view->mapFromGlobal(centre + QPoint(12 * i, 0)));
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(centre + QPoint(96, 0)));
    Settle(300);
    turned = view->grab().toImage() != before;
    Screenshot("journey-3d-surface-rotated");
    while (QvGetUndoCount() > 0) QvUndoLastCommand(1);
    // The loop above empties the undo stack instead of counting steps, so both the turn and the
    // making of the graph are taken back however many commands the mouse work recorded.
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
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    // Kept because plotting the polar chart brings the graph sheet to the front, and the second
    // chart needs the data sheet active again.
    QMdiSubWindow* data = ActiveChild();
    ClickTool(ShowPalette(41007), 28157);
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    inkPolar = PlotInk();
    Screenshot("journey-polar");
    // Back to the data: the Smith chart goes into the sheet worked in last.
    program.Frame()->GetMdiArea()->setActiveSubWindow(data);
    Settle(200);
    ClickTool(ShowPalette(41007), 28159);
    // There is no new sheet to wait for: the second chart is expected in the sheet that already
    // exists, so the journey only lets the program settle before counting.
    Settle(300);
    sheets = Children(GraphSheets().front());
    Screenshot("journey-polar-and-smith");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    // Indexing the returned map gives 0 when no graph is left, so an undo that took both charts
    // away would read as 0 and fail against the expected 1.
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
    CQvToolPalette* palette = ShowPalette(41314);
    // The click on the tool only picks it; the comment is made by the click on the page that
    // follows.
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
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    // Each window is remembered while it is the active one, since ActiveChild changes as soon as
    // the next document opens.
    QMdiSubWindow* data = ActiveChild();
    ASSERT_TRUE(NewGraphSheet());
    QMdiSubWindow* page = ActiveChild();
    // The two windows side by side, the data sheet's block on the left.
    SideBySide(data, page);
    auto* grid = ChildWidget(data)->findChild<vexo::spread::SpreadGrid*>();
    ASSERT_NE(grid, nullptr);
    // Pressed on the block's left edge, carried to the middle of the page.
    const vexo::spread::GridRect cell = grid->GetCellRect(1, 3);
    // The point lies on the cell's left border, halfway down it: a cell from 40 to 60 is pressed
    // at 50. The rectangle is mapped through the grid's Client(), not through the sheet's window.
    const QPoint from = grid->Client()->mapToGlobal(QPoint(cell.left, (cell.top + cell.bottom) / 2));
    QWidget* view = ChildWidget(page);
    MouseDrag(from, view->mapToGlobal(view->rect().center()));
    ASSERT_TRUE(WaitUntil([] { return !Children(GraphSheets().front()).empty(); }, 10000));
    Settle(300);
    // The drag began with the data sheet active. The page has to be in front before PlotInk and
    // the screenshot look at the active window.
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

namespace {

// A 3 x 3 grid of x, y and z = x + 3 y + 1 typed into three columns.
void TypeGridColumns() {
  TypeColumns({{"0", "1", "2", "0", "1", "2", "0", "1", "2"},
               {"0", "0", "0", "1", "1", "1", "2", "2", "2"},
               {"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
}

// Gives "?" when there is no object or the attribute cannot be read, which keeps that case apart
// from an attribute that is present but holds empty text.
std::string TextOf(CQvAttrObject* object, uint16_t id) {
  CQvAttrValue v(id);
  return object && v.GetFrom(object) ? v.GetString() : std::string("?");
}

// The graph window's view with the graph clicked and then Tab pressed until
// the part is selected alone; false when Tab never reached it.
bool SelectWithTab(CQvGraphSheetView* view, CQvAttrObject* part) {
  // The click goes to the centre of the active window, so the view passed in must belong to that
  // window and the graph must lie under its centre.
  QTest::mouseClick(view, Qt::LeftButton, {}, view->mapFromGlobal(PageCentre()));
  Settle(100);
  // The selection is tested before each Tab, so no key is sent if the click already selected the
  // part. The limit of 12 ends the loop when the part is not in the Tab cycle at all, and the
  // comparison after the loop tells the two endings apart.
  for (int tabs = 0; tabs < 12 && view->GetSelected() != part; ++tabs) {
    QTest::keyClick(view, Qt::Key_Tab);
    Settle(50);
  }
  return view->GetSelected() == part;
}

// The active window's picture.
QImage WindowPicture() {
  QWidget* view = ChildWidget(ActiveChild());
  return view ? view->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

int DifferingPixels(const QImage& a, const QImage& b) {
  // Pictures of different sizes count as one more than all the pixels of the first, for example
  // 101 for a 10 by 10 picture, a number that no comparison of equal sizes can reach.
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

// The plot object is fetched once and asked for its creation command id at every stage. The id
// going from 28102 to 28107 to 28108 on the same object shows that the buttons change the plot in
// place and do not replace it.
TEST(GraphJourney, ASurfaceSelectedWithTabTakesTheKindOfThePaletteButtonClickedThenUndo) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  uint16_t made = 0, filled = 0, spline = 0, undone = 0;
  std::string zBefore, zAfter;
  std::map<std::string, int> parts;
  bool redrawn = false;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeGridColumns();
    CQvToolPalette* palette = ShowPalette(41008);
    ClickTool(palette, 28102);
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    auto* view = dynamic_cast<CQvGraphSheetView*>(ChildWidget(ActiveChild()));
    ASSERT_NE(view, nullptr);
    CQvAttrObject* graph = FirstChild(GraphSheets().front(), "Graph");
    CQvAttrObject* plot = FirstChild(graph, "Plot");
    ASSERT_NE(plot, nullptr);
    made = plot->GetCreationCommandId();
    zBefore = TextOf(plot, ATTR_DIMENSION_3);
    ASSERT_TRUE(SelectWithTab(view, plot));
    // Taken after the selection, so the selection marks are in both pictures and the difference
    // has to come from the change of kind.
    const QImage before = view->grab().toImage();
    Screenshot("journey-3d-surface-selected");
    // The filled surface's button with the plot selected: the plot is
    // filled, no new plot is made.
    ClickTool(palette, 28107);
    filled = plot->GetCreationCommandId();
    redrawn = view->grab().toImage() != before;
    parts = Children(graph);
    zAfter = TextOf(plot, ATTR_DIMENSION_3);
    Screenshot("journey-3d-surface-filled");
    ClickTool(palette, 28108);
    spline = plot->GetCreationCommandId();
    Screenshot("journey-3d-surface-filled-spline");
    // Two undos for two changes of kind: the plot is back to its first kind and still there, which
    // is why its pointer can be asked again below.
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    undone = plot->GetCreationCommandId();
  });
  EXPECT_EQ(made, 28102);
  EXPECT_EQ(filled, 28107);
  EXPECT_EQ(spline, 28108);
  EXPECT_EQ(undone, 28102);
  EXPECT_TRUE(redrawn) << "the window shows the filled surface";
  EXPECT_EQ(parts, (std::map<std::string, int>{{"Axes3D", 1}, {"Plot", 1}}));
  // Without this check, two empty texts would be equal and the comparison below would prove
  // nothing about the data.
  EXPECT_FALSE(zBefore.empty());
  EXPECT_EQ(zAfter, zBefore) << "the plot keeps its data";
}

// What a palette button does depends on the selection. A selected plot takes the button's kind, a
// selected plane takes another plane's kind, and a selected plane with a plot button gets a new
// plot lying on it. The same scatter is then made by dropping the tool on the plane.
TEST(GraphJourney, APlaneDraggedIntoA3DGraphThenAScatterClickedAndDraggedOntoItLiesOnThePlane) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  uint16_t lineKind = 0, planeKind = 0, turnedPlane = 0, scatterKind = 0;
  int16_t lying = -1, clickedLying = -1;
  std::string clickedData;
  std::map<std::string, int> parts, clicked;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeGridColumns();
    CQvToolPalette* palette = ShowPalette(41008);
    ClickTool(palette, 28105);  // a scatter plot of the three columns
    ASSERT_TRUE(WaitUntil([] { return !GraphSheets().empty(); }));
    Settle(300);
    auto* view = dynamic_cast<CQvGraphSheetView*>(ChildWidget(ActiveChild()));
    ASSERT_NE(view, nullptr);
    CQvAttrObject* graph = FirstChild(GraphSheets().front(), "Graph");
    CQvAttrObject* scatter = FirstChild(graph, "Plot");
    ASSERT_NE(scatter, nullptr);
    // The scatter made a line plot by the line plot's button.
    ASSERT_TRUE(SelectWithTab(view, scatter));
    // The scatter is selected, so the button changes it and adds no plot; its id must now be the
    // line plot's.
    ClickTool(palette, 28100);
    lineKind = scatter->GetCreationCommandId();
    // The XZ plane's tool dragged into the graph with the mouse.
    MouseDrag(palette->mapToGlobal(palette->CommandRect(28116).center()), PageCentre());
    // Waits for the plane inside the existing graph, so a drop that made a separate graph would
    // run into the time limit.
    ASSERT_TRUE(WaitUntil([&] { return FirstChild(graph, "Grid3D") != nullptr; }, 10000));
    Settle(300);
    CQvAttrObject* plane = FirstChild(graph, "Grid3D");
    planeKind = plane->GetCreationCommandId();
    // Selected with Tab, it takes the XY-at-the-top button's kind.
    ASSERT_TRUE(SelectWithTab(view, plane));
    ClickTool(palette, 28119);
    turnedPlane = plane->GetCreationCommandId();
    Screenshot("journey-3d-plane-selected");
    // With the plane still selected, the scatter button: a scatter of the
    // columns selected in the data sheet, lying on the plane.
    ASSERT_EQ(view->GetSelected(), plane);
    ClickTool(palette, 28105);
    clicked = Children(graph);
    // The new plot is recognised as the one that is not the first scatter, which is why that
    // pointer is kept from the beginning.
    CQvAttrObject* made = nullptr;
    CQvRef<CQvChildCursor> plots;
    ASSERT_TRUE(graph->NewChildCursor("Plot", plots));
    for (plots->Reset(); plots->More(); plots->Next())
      if (auto* p = dynamic_cast<CQvAttrObject*>(plots->Current()); p && p != scatter) made = p;
    ASSERT_NE(made, nullptr);
    // The result stays at its starting value of -1 if the attribute cannot be read, so only a
    // value of 1 really read from the plot passes.
    CQvAttrValue lies(ATTR_Z_AXIS_INDEX);
    if (lies.GetFrom(made)) clickedLying = static_cast<int16_t>(lies.GetLong());
    clickedData = TextOf(made, ATTR_DIMENSION_2);
    Screenshot("journey-3d-scatter-clicked-onto-plane");
    // Takes the clicked scatter away again. The wait for two plots further down depends on it:
    // with that plot still there, the wait would end before the dropped one had arrived.
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(200);
    // The scatter plot's tool dragged onto the middle of the plane.
    ASSERT_TRUE(SelectWithTab(view, plane));
    QRect bounds;
    ASSERT_TRUE(view->GetSelectedShape()->GetBounds(bounds));
    // From the middle of the bounds in page units to window coordinates, then to a whole pixel,
    // then to the screen. Going through QRectF keeps the centre of a rectangle with an odd size
    // exact.
    const QPoint onPlane = view->mapToGlobal(view->Viewport().ToWindow(QRectF(bounds).center()).toPoint());
    // The selection is cleared so that the drop has to find the plane under the mouse and cannot
    // simply use the selected object.
    view->Select(nullptr);
    MouseDrag(palette->mapToGlobal(palette->CommandRect(28105).center()), onPlane);
    ASSERT_TRUE(WaitUntil([&] { return Children(graph)["Plot"] == 2; }, 10000));
    Settle(300);
    parts = Children(graph);
    CQvRef<CQvChildCursor> cursor;
    ASSERT_TRUE(graph->NewChildCursor("Plot", cursor));
    for (cursor->Reset(); cursor->More(); cursor->Next())
      if (auto* p = dynamic_cast<CQvAttrObject*>(cursor->Current()); p && p != scatter) {
        scatterKind = p->GetCreationCommandId();
        CQvAttrValue v(ATTR_Z_AXIS_INDEX);
        if (v.GetFrom(p)) lying = static_cast<int16_t>(v.GetLong());
      }
    Screenshot("journey-3d-scatter-on-plane");
  });
  EXPECT_EQ(lineKind, 28100);
  EXPECT_EQ(planeKind, 28116);
  EXPECT_EQ(turnedPlane, 28119);
  EXPECT_EQ(scatterKind, 28105);
  EXPECT_EQ(clicked, (std::map<std::string, int>{{"Axes3D", 1}, {"Grid3D", 1}, {"Plot", 2}}));
  EXPECT_EQ(clickedLying, 1) << "the scatter the button made lies on the plane";
  EXPECT_FALSE(clickedData.empty() || clickedData == "?") << "and plots the selected columns";
  EXPECT_EQ(lying, 1) << "the dropped scatter lies on the plane";
  EXPECT_EQ(parts, (std::map<std::string, int>{{"Axes3D", 1}, {"Grid3D", 1}, {"Plot", 2}}));
}

// A block of cells dragged with the mouse onto a graph's axes area becomes
// a plot of it there; a later edit of one of its cells redraws the plot
// with the new value, an edit of a cell outside the block changes nothing.
TEST(GraphJourney, CellsDraggedOntoAGraphWithTheMouseArePlottedAndThePlotFollowsTheirEdits) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::map<std::string, int> made;
  int changedByBlockEdit = -1, changedByOtherEdit = -1;
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "4", "5"}, {"1", "4", "9", "16", "25"}});
    QMdiSubWindow* data = ActiveChild();
    ASSERT_TRUE(NewGraphSheet());
    QMdiSubWindow* page = ActiveChild();
    SideBySide(data, page);
    auto* grid = ChildWidget(data)->findChild<vexo::spread::SpreadGrid*>();
    ASSERT_NE(grid, nullptr);
    // Used twice with the same start and end. The cell's rectangle is asked for anew each time, so
    // a sheet that has scrolled in between does not spoil the second drag.
    auto drag = [&] {
      const vexo::spread::GridRect cell = grid->GetCellRect(1, 3);
      const QPoint from = grid->Client()->mapToGlobal(QPoint(cell.left, (cell.top + cell.bottom) / 2));
      QWidget* view = ChildWidget(page);
      MouseDrag(from, view->mapToGlobal(view->rect().center()));
    };
    // The first drag makes the graph; the second lands on its axes area.
    drag();
    ASSERT_TRUE(WaitUntil([] { return !Children(GraphSheets().front()).empty(); }, 10000));
    Settle(300);
    // Puts the data sheet back in front, so the second drag starts from the same state as the
    // first.
    program.Frame()->GetMdiArea()->setActiveSubWindow(data);
    Settle(200);
    drag();
    // If no graph is found, the map is empty and the index gives 0, so the wait goes on without
    // touching a null pointer.
    ASSERT_TRUE(WaitUntil([] { return Children(FirstChild(GraphSheets().front(), "Graph"))["Plot"] == 2; }, 10000));
    Settle(300);
    made = Children(FirstChild(GraphSheets().front(), "Graph"));
    program.Frame()->GetMdiArea()->setActiveSubWindow(page);
    Settle(300);
    // The starting picture is taken with the page active and settled. Each later picture is taken
    // in the same state, so a difference between them comes from the plot and not from the
    // window's frame or focus.
    const QImage before = WindowPicture();
    Screenshot("journey-cells-on-graph");

    // B3 (9) becomes 30, typed into the data sheet.
    auto typeAt = [&](int right, int down, const char* value) {
      program.Frame()->GetMdiArea()->setActiveSubWindow(data);
      Settle(200);
      ChildWidget(data)->setFocus();
      QTest::keyClick(Focused(), Qt::Key_Home, Qt::ControlModifier);
      for (int i = 0; i < right; ++i) QTest::keyClick(Focused(), Qt::Key_Right);
      for (int i = 0; i < down; ++i) QTest::keyClick(Focused(), Qt::Key_Down);
      QTest::keyClicks(Focused(), value);
      QTest::keyClick(Focused(), Qt::Key_Down);
      Settle(200);
      program.Frame()->GetMdiArea()->setActiveSubWindow(page);
      Settle(400);
    };
    typeAt(1, 2, "30");
    const QImage edited = WindowPicture();
    changedByBlockEdit = DifferingPixels(before, edited);
    Screenshot("journey-cells-on-graph-edited");
    // Row 8, below the block.
    typeAt(1, 7, "99");
    // Compared with the picture after the first edit, not with the starting one, so only the
    // effect of the second edit is measured.
    changedByOtherEdit = DifferingPixels(edited, WindowPicture());
  });
  EXPECT_EQ(made, (std::map<std::string, int>{{"AxisX", 1}, {"AxisY", 1}, {"Plot", 2}}));
  EXPECT_GT(changedByBlockEdit, 50) << "the plots redraw with the new value";
  // Not one pixel may differ: a plot that redrew with another scale or another range of cells
  // would show here.
  EXPECT_EQ(changedByOtherEdit, 0);
}

namespace {

// What Tab reaches in the active graph window from a click on its graph:
// the kinds of the parts selected alone in turn, until the cycle repeats.
std::vector<std::string> PartsByTab() {
  std::vector<std::string> kinds;
  auto* view = dynamic_cast<CQvGraphSheetView*>(ChildWidget(ActiveChild()));
  if (!view) return kinds;
  QTest::mouseClick(view, Qt::LeftButton, {}, view->mapFromGlobal(PageCentre()));
  Settle(100);
  // Remembers the objects themselves and not their names, so two plots of the same kind are both
  // listed, while coming back to the first part ends the walk.
  std::vector<CQvGraphDocObject*> seen;
  for (int tabs = 0; tabs < 12; ++tabs) {
    CQvGraphDocObject* selected = view->GetSelected();
    // Ends when nothing is selected or when the cycle comes round; the limit of 12 covers a cycle
    // that never returns to a part already seen.
    if (!selected || std::find(seen.begin(), seen.end(), selected) != seen.end()) break;
    seen.push_back(selected);
    // An entry joins type name and command id, as in "Plot 28102", so a part of the right type but
    // the wrong kind still makes the lists differ.
    kinds.push_back(selected->GetTypeName() + " " + std::to_string(selected->GetCreationCommandId()));
    QTest::keyClick(view, Qt::Key_Tab);
    Settle(50);
  }
  return kinds;
}

// The typed grid plotted by the 3D palette's button of the type, then by
// Insert > Graph with the type picked on the dialog's 3D tab: the parts Tab
// reaches in each graph window, sorted.
void BothWays(uint16_t id, const char* text, std::vector<std::string>& clicked,
              std::vector<std::string>& inserted) {
  // The results go out through the two reference parameters because ASSERT needs a function that
  // returns void. After a failed ASSERT the lists may be empty or half filled.
  TProgram program;
  ASSERT_TRUE(program.Started());
  program.Run([&] {
    ASSERT_TRUE(NewDocument("Data Sheet"));
    TypeColumns({{"1", "2", "3", "1", "2", "3", "1", "2", "3"},
                 {"1", "1", "1", "2", "2", "2", "3", "3", "3"},
                 {"1", "2", "3", "2", "4", "6", "3", "6", "9"}});
    QMdiSubWindow* data = ActiveChild();
    // The palette's button first, into a new sheet.
    ClickTool(ShowPalette(41008), id);
    ASSERT_TRUE(WaitUntil([] { return GraphSheets().size() == 1; }));
    // The window is made to fill the area so that PartsByTab, which clicks the centre, hits the
    // graph.
    ActiveChild()->showMaximized();
    Settle(300);
    clicked = PartsByTab();
    Screenshot("journey-palette-" + std::to_string(id));
    // Then Insert > Graph from the data sheet, its window in front again.
    program.Frame()->GetMdiArea()->setActiveSubWindow(data);
    Settle(200);
    WhenDialog("Insert Graph", [text](QDialog* d) {
      auto* dialog = dynamic_cast<CQvGraphTypeDialog*>(d);
      ASSERT_NE(dialog, nullptr);
      QTabBar* tabs = dialog->Groups()->tabBar();
      for (int g = 0; g < tabs->count(); ++g)
        if (tabs->tabText(g) == "3D") QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(g).center());
      // Asked for only after the click on the tab, because the current widget is the list of
      // whichever tab is showing.
      auto* list = qobject_cast<QListWidget*>(dialog->Groups()->currentWidget());
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) {
          // An item below the visible part of the list has a rectangle outside the viewport, where
          // a click would miss it, so the list is scrolled first.
          list->scrollToItem(list->item(i));
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
        }
      ClickButton(d, "OK");
    });
    ASSERT_TRUE(Choose({"Insert", "Graph..."}));
    // Insert > Graph has to open a second sheet of its own; if the graph went into the first one,
    // the count would stay at 1 and the wait would fail.
    ASSERT_TRUE(WaitUntil([] { return GraphSheets().size() == 2; }));
    ActiveChild()->showMaximized();
    Settle(300);
    inserted = PartsByTab();
    Screenshot("journey-insert-graph-" + std::to_string(id));
  });
  // Sorted because only the set of parts is compared, not the order in which Tab reaches them.
  std::sort(inserted.begin(), inserted.end());
  std::sort(clicked.begin(), clicked.end());
  EXPECT_TRUE(MessageBoxesSeen().isEmpty()) << MessageBoxesSeen().join("\n").toStdString();
}

}  // namespace

TEST(GraphJourney, TheSurfaceOfTypedGridColumnsFromInsertGraphIsTheOnePlotThePaletteMakes) {
  std::vector<std::string> clicked, inserted;
  BothWays(28102, "3D Surface Plot (Data Grid)", clicked, inserted);
  // Written in sorted order, as BothWays returns it. Pinning the palette's list first means the
  // comparison below cannot pass on two lists that are wrong in the same way.
  EXPECT_EQ(clicked, (std::vector<std::string>{"Axes3D 28401", "Graph 41267", "Plot 28102"}));
  EXPECT_EQ(inserted, clicked);
}

TEST(GraphJourney, APlaneFromInsertGraphAndFromThePaletteIsA3DGraphHoldingThePlane) {
  std::vector<std::string> clicked, inserted;
  BothWays(28116, "XZ Plane at the Y Minimum", clicked, inserted);
  // The data sheet's columns are typed here as well, yet no Plot may be listed: a plane brings the
  // graph and its axes but plots no data.
  EXPECT_EQ(clicked, (std::vector<std::string>{"Axes3D 28401", "Graph 41267", "Grid3D 28116"}));
  EXPECT_EQ(inserted, clicked);
}
