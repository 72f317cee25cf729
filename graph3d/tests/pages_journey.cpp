// A 3D graph's properties in the running program: a surface plotted from
// typed columns by its palette button, a plane dragged into the graph, the
// graph double-clicked, every page of its dialog looked at, the plane's
// orientation picked from its list, OK, and Edit > Undo taking it back.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "g3dobjects.h"
#include "journey.h"
#include "qvcommand.h"
#include "qvgraphview.h"
#include "qvmetadoc.h"
#include "qvpalette.h"

using namespace vexo::journey;

namespace {

// Drives the running program with mouse and keys and checks what a 3D graph's Properties dialog
// does to the graph behind it. Each test starts a TProgram and hands Run a lambda that works the
// palette, view and dialog and notes what it saw in the test's locals; the expectations compare
// those notes once Run has returned. The dialog's handler is registered before the double-click
// that opens it. The helpers answer null or -1 for a missing object, so a failed step shows up as
// a failed check.
CQvAttrObject* FirstChild(CQvAttrObject* parent, const char* type) {
  CQvRef<CQvChildCursor> cursor;
  if (!parent || !parent->NewChildCursor(type, cursor) || !cursor) return nullptr;
  cursor->Reset();
  return cursor->More() ? dynamic_cast<CQvAttrObject*>(cursor->Current()) : nullptr;
}

// Each page of the dialog brought forward and the screen taken.
std::vector<std::string> LookAtPages(QDialog* dialog, QTabWidget* pages) {
  // The last page is left in front, so a caller must bring its own page forward again afterwards.
  std::vector<std::string> tabs;
  for (int i = 0; i < pages->count(); ++i) {
    tabs.push_back(pages->tabText(i).toStdString());
    pages->setCurrentIndex(i);
    Settle(150);
    std::string name = "g3dpages-" + pages->tabText(i).toStdString();
    // "3D Regress Plot" becomes "g3dpages-3D-Regress-Plot"; the title kept in tabs stays as shown.
    for (char& c : name)
      if (c == ' ' || c == '/') c = '-';
    Screenshot(name);
  }
  return tabs;
}

// A 3 x 3 grid of heights typed into a new data sheet and plotted by the 3D
// palette's `tool`; the new graph sheet's graph (null when none came).
CQvAttrObject* GraphOfAGridFromThe3DPalette(CQvToolPalette* palette, uint16_t tool) {
  if (!NewDocument("Data Sheet")) return nullptr;
  // The third column is 1 + x + 3y: at x = 2, y = 1 it holds 6.
  TypeColumns({{"0", "1", "2", "0", "1", "2", "0", "1", "2"},
               {"0", "0", "0", "1", "1", "1", "2", "2", "2"},
               {"1", "2", "3", "4", "5", "6", "7", "8", "9"}});
  ClickTool(palette, tool);
  // Any graph sheet satisfies this wait, so it announces the new one only while none was open
  // before; front() also needs the list to be non-empty.
  if (!WaitUntil([] { return !QvGetProjectObject()->GetDocuments("GraphSheet").empty(); })) return nullptr;
  Settle(300);
  return FirstChild(QvGetProjectObject()->GetDocuments("GraphSheet").front(), "Graph");
}

// The codes are 1 for XY, 2 for XZ and 3 for YZ; -1 stands for null or an object of another type.
int16_t Orientation(CQvAttrObject* plane) {
  auto* grid = dynamic_cast<CQv3DGrid*>(plane);
  return grid ? grid->Get().orientation : -1;
}

}  // namespace

TEST(Graph3DPagesJourney, TheDoubleClickedGraphsPlaneTurnedFromItsOrientationListAndEditUndoTakesItBack) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  // An ASSERT inside the lambda leaves only the lambda, and the expectations below still run.
  // Starting at -1 makes them fail then, since no orientation has that code.
  int16_t before = -1, after = -1, undone = -1;
  std::vector<std::string> tabs, orientations;
  program.Run([&] {
    CQvToolPalette* palette = ShowPalette(41008);
    CQvAttrObject* graph = GraphOfAGridFromThe3DPalette(palette, 28102);
    auto* view = ActiveWidget<CQvGraphSheetView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(graph, nullptr);
    const QPoint centre = view->mapToGlobal(view->rect().center());
    MouseDrag(palette->mapToGlobal(palette->CommandRect(28116).center()), centre);
    ASSERT_TRUE(WaitUntil([&] { return FirstChild(graph, "Grid3D") != nullptr; }, 10000));
    Settle(300);
    CQvAttrObject* plane = FirstChild(graph, "Grid3D");
    before = Orientation(plane);
    view->Select(nullptr);
    Settle(100);

    WhenDialog("Properties", [&](QDialog* dialog) {
      Settle(200);
      auto* pages = dialog->findChild<QTabWidget*>();
      ASSERT_NE(pages, nullptr);
      tabs = LookAtPages(dialog, pages);
      auto* orientation = dialog->findChild<QComboBox*>(QStringLiteral("field3077"));
      ASSERT_NE(orientation, nullptr);
      for (int i = 0; i < orientation->count(); ++i) orientations.push_back(orientation->itemText(i).toStdString());
      // LookAtPages ended on the last page. The list can be opened only while its page is the
      // visible one, so the page that contains the field is looked up and shown.
      for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(orientation)) pages->setCurrentIndex(i);
      Settle(100);
      // Picked from the opened list with the keys.
      orientation->setFocus();
      orientation->showPopup();
      Settle(100);
      QAbstractItemView* list = orientation->view();
      // This only moves the highlight, here to row 2; the combo box takes the row when Return is
      // pressed in the list.
      list->setCurrentIndex(list->model()->index(orientation->findText("YZ"), 0));
      QTest::keyClick(list, Qt::Key_Return);
      Settle(100);
      ClickButton(dialog, "OK");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center() + QPoint(0, view->height() / 6));
    // No dialog is open before the double-click is handled either, so the filled tabs prove that
    // it has come and gone.
    ASSERT_TRUE(WaitUntil([&] { return !tabs.empty() && !FindDialog("Properties"); }, 15000));
    Settle(300);
    // The pointer dates from before the dialog, so OK and Undo have to change this same plane in
    // place, not replace it.
    after = Orientation(plane);
    Screenshot("g3dpages-plane-turned");
    ASSERT_TRUE(Choose({"Edit", "Undo"}));
    Settle(300);
    undone = Orientation(plane);
  });
  EXPECT_FALSE(tabs.empty());
  EXPECT_EQ(orientations, (std::vector<std::string>{"XY", "XZ", "YZ"}));
  EXPECT_EQ(before, 2) << "the XZ plane's tool";
  EXPECT_EQ(after, 3) << "YZ";
  EXPECT_EQ(undone, before);
}

TEST(Graph3DPagesJourney, ARegressionPlanesMeshCountOutOfRangeIsRefusedWithAMessageBoxAndTheFieldKeepsTheFocus) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::vector<std::string> tabs;
  std::string boxText, focusedField;
  bool stillOpen = false;
  int16_t meshBefore = -1, meshAfter = -1;
  int stepsBefore = -1, stepsAfter = -1;
  program.Run([&] {
    CQvAttrObject* graph = GraphOfAGridFromThe3DPalette(ShowPalette(41008), 28101);
    auto* view = ActiveWidget<CQvGraphSheetView>();
    ASSERT_NE(view, nullptr);
    auto* plot = dynamic_cast<CQvLine3DPlot*>(FirstChild(graph, "Plot"));
    ASSERT_NE(plot, nullptr);
    meshBefore = plot->Get().xMesh.count;
    // Counted after the plot is made, so that its own steps stay out of the comparison.
    stepsBefore = QvGetUndoCount();
    WhenDialog("Properties", [&](QDialog* dialog) {
      Settle(200);
      auto* pages = dialog->findChild<QTabWidget*>();
      ASSERT_NE(pages, nullptr);
      tabs = LookAtPages(dialog, pages);
      pages->setCurrentIndex(0);
      auto* mesh = dialog->findChild<QComboBox*>(QStringLiteral("field3075"));
      ASSERT_NE(mesh, nullptr);
      ASSERT_NE(mesh->lineEdit(), nullptr);
      mesh->lineEdit()->setFocus();
      // The typed digits replace the selected text; otherwise they would be added to it.
      mesh->lineEdit()->selectAll();
      QTest::keyClicks(mesh->lineEdit(), "1001");
      // The box the refusal shows, looked at and closed with its button.
      QTimer::singleShot(500, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxText = box->text().toStdString();
        Screenshot("g3dpages-mesh-refused");
        if (QAbstractButton* b = box->defaultButton()) b->click();
        else box->accept();
      });
      ClickButton(dialog, "OK");
      Settle(300);
      stillOpen = dialog->isVisible();
      // Focus on the combo box or on a child such as its line edit counts as the field's.
      if (QWidget* f = QApplication::focusWidget())
        focusedField = (f == mesh || mesh->isAncestorOf(f)) ? "field3075" : f->objectName().toStdString();
      Screenshot("g3dpages-mesh-refused-focus");
      // The refused OK left the dialog open, and the wait below needs it closed.
      ClickButton(dialog, "Cancel");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, view->rect().center() + QPoint(0, view->height() / 6));
    ASSERT_TRUE(WaitUntil([&] { return !tabs.empty() && !FindDialog("Properties"); }, 15000));
    Settle(200);
    meshAfter = plot->Get().xMesh.count;
    stepsAfter = QvGetUndoCount();
  });
  EXPECT_NE(std::find(tabs.begin(), tabs.end(), "3D Regress Plot"), tabs.end());
  EXPECT_EQ(boxText, "Please enter a number between 2 and 1000.");
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(focusedField, "field3075");
  EXPECT_EQ(meshAfter, meshBefore);
  EXPECT_EQ(stepsAfter, stepsBefore);
}
