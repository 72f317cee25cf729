// Graphs as a user makes them in the running program: columns typed into a
// data sheet, then plotted by Insert > Graph, by a palette button, by a
// palette tool dragged onto a page, in 3D, polar and Smith, and a comment
// typed onto a page. Each journey checks what the user gets on screen and
// leaves a screenshot in the build's artefact folder.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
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
