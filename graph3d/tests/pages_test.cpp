// The pages of a 3D graph's properties as the user meets them: the graph
// double-clicked in its sheet's window, the fields of its plane, axes and
// plot pages shown in words (lists, boxes, checked counts), a choice stored
// as the attribute's code and drawn, a count out of its range refused with
// the platform's message, and what OK changed one undo step.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "g3dobjects.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "qvcmddlg.h"
#include "qvgedmodule.h"
#include "qvgraphview.h"
#include "qvgrc.h"
#include "tests/ui_test_support.h"

namespace {

// Checks the properties dialog of a 3D graph against two tables, one of choices that OK must store
// and one of entries it must refuse. Each row opens a fresh Sheet, double-clicks the graph, works
// one field found by its number, and then reads the graph's own data through the row's stored
// function. An accepted choice must add one undo step and a refused entry none. Program has to be
// made before any Sheet and outlive it, and the command dialogs are installed before the first
// double-click.
struct Program : qvtest::TGraphProgram {
  // The third column is the product of the first two: x = 2, y = 2 gives 4.
  Program()
      : TGraphProgram({{0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 0, 1, 2, 0, 2, 4}},
                      20) {}
};

enum class PlotKind { surface, line };

// A 3D graph of the sheet's three columns with an XY plane at the Z minimum
// and a surface plot, or a 3D line plot with its regression plane.
CQvGcGraph3D* MakeGraph(CGraphDoc* doc, PlotKind kind) {
  // The caller gets a borrowed pointer: the local reference ends with this function, and the graph
  // lives on through the container it is added to.
  CQvRef<CQvGcGraph3D> graph(new CQvGcGraph3D);
  if (!doc->GetRootObject()->GetSheetContainer()->AddChild(graph.get())) return nullptr;
  CQv3DGrid* plane = graph->GetPlane(1, true);
  if (!plane) return nullptr;
  // The rows for fill type and fill index both expect to find this 7.
  plane->Get().fillColor = 7;
  if (kind == PlotKind::surface) {
    CQvRef<CQvSurfacePlot> plot(new CQvSurfacePlot);
    plot->DataTexts().sheet = "Data1";
    for (int d = 0; d < 3; ++d) plot->DataTexts().dims[d] = std::to_string(d + 1);
    plot->Get().filled = 1;
    graph->AddChild(plot.get());
  } else {
    CQvRef<CQvLine3DPlot> plot(new CQvLine3DPlot);
    plot->DataTexts().sheet = "Data1";
    for (int d = 0; d < 3; ++d) plot->DataTexts().dims[d] = std::to_string(d + 1);
    plot->Get().regression = 1;
    // Count 0 with flag 1 is what the dialog shows as "Auto"; the Y mesh gets the same.
    plot->Get().xMesh = {0, 1};
    plot->Get().yMesh = {0, 1};
    graph->AddChild(plot.get());
  }
  return graph.get();
}

CQvGcPlot* FirstPlot(CQvGcGraph3D* graph) {
  CQvObject* plot = nullptr;
  return graph->GetChildAt("Plot", 1, plot) ? dynamic_cast<CQvGcPlot*>(plot) : nullptr;
}

// The text a user reads beside a field: its label, or a box's own text.
std::string LabelOf(CQvBindingForm* form, QWidget* field) {
  // A check box carries its own text, while other fields are matched to the label whose buddy they
  // are. The & of the shortcut key stays in, as in "&Orientation:", and a field without a label
  // gives an empty string.
  if (auto* box = qobject_cast<QCheckBox*>(field)) return box->text().toStdString();
  for (QLabel* label : form->findChildren<QLabel*>())
    if (label->buddy() == field) return label->text().toStdString();
  return {};
}

std::vector<std::string> ItemsOf(QWidget* field) {
  std::vector<std::string> items;
  // Any other kind of widget gives an empty list, which is what the rows for check boxes and plain
  // edits expect.
  if (auto* combo = qobject_cast<QComboBox*>(field))
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// An open graph sheet with the graph, its window shown, and the point in the
// middle of the graph's box where a double-click opens its properties.
struct Sheet {
  CGraphDoc* doc = nullptr;
  CQvGcGraph3D* graph = nullptr;
  CQvGraphSheetView* view = nullptr;
  QPoint inside;
  // If no document opens, view stays null, and the tests check that before they use the sheet.
  explicit Sheet(PlotKind kind) {
    doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
    if (!doc) return;
    graph = MakeGraph(doc, kind);
    view = qvtest::ViewOf(doc);
    if (!graph || !view || !vexo::ui::testing::WaitUntil([&] { return view->isVisible(); })) return;
    view->SetZoom(50);
    QTest::qWait(50);
    const CQvGcGraph::Data& L = graph->Layout();
    // The inner area's origin counts from the graph's own, so both are added before half the size.
    // With origin 2, area origin 1 and area size 4 the centre is 5, scaled to 2275.
    const QPointF centre((L.origin[0] + L.areaOrigin[0] + L.areaSize[0] / 2) * 455,
                         (L.origin[1] + L.areaOrigin[1] + L.areaSize[1] / 2) * 455);
    // Worked out after the zoom is set, since a window point taken at another zoom would miss the
    // graph.
    inside = view->Viewport().ToWindow(centre).toPoint();
  }
  ~Sheet() {
    // Each row's document is closed before the next row opens its own.
    if (doc) doc->OnCloseDocument();
  }
  QImage Picture() {
    // Selection marks would differ between two pictures of the same graph, and the tests compare
    // the images exactly.
    view->Select(nullptr);
    QTest::qWait(50);
    return view->grab().toImage();
  }
  // Double-clicks the graph and runs act on its properties dialog.
  bool Open(const std::function<void(CQvCommandDialog*)>& act) {
    // The handler is in place before the double-click, and done turns true once it has run; if no
    // dialog comes, Open answers false.
    auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>(act);
    QTest::mouseDClick(view, Qt::LeftButton, {}, inside);
    return vexo::ui::testing::WaitUntil([&] { return *done; });
  }
};

struct ChoiceCase {
  const char* name;
  PlotKind kind;
  uint16_t field;
  const char* label;
  std::vector<std::string> items;  // empty: a check box
  const char* shown;               // the item shown, or "1"/"0" for a box
  const char* chosen;              // the item picked, or "1"/"0" for a box
  std::function<int(CQvGcGraph3D*)> stored;
  int before, after;
  bool drawn;  // the picture changes
};

// The position is the stored code: "None" is 0, "Solid" 1 and "Dots" 2.
const std::vector<std::string> kStyles = {"None",      "Solid",        "Dots",     "Dot Dash", "Short Dash",
                                          "Long Dash", "Dot Dot Dash", "Alt Dash", "Med Dash", "Tiny Dash"};

CQv3DGrid* Plane(CQvGcGraph3D* g) { return g->GetPlane(1, false); }
// Null when the first plot is of the other kind. The stored functions use the result unchecked, so
// a row's kind must fit the accessor it calls.
CQvSurfacePlot* Surface(CQvGcGraph3D* g) { return dynamic_cast<CQvSurfacePlot*>(FirstPlot(g)); }
CQvLine3DPlot* Line(CQvGcGraph3D* g) { return dynamic_cast<CQvLine3DPlot*>(FirstPlot(g)); }

// The stored code need not be the position in the list: "Fine Grid" is the third item but stores
// 4, and "Floor and Back Wall" is the fourth but stores 1. Some choices write a colour instead of
// a code of their own, as fill type "None" turns fillColor from 7 into QV_COLOR_NONE.
const ChoiceCase kChoices[] = {
    {"plane orientation", PlotKind::surface, 3077, "&Orientation:", {"XY", "XZ", "YZ"}, "XY", "XZ",
     [](CQvGcGraph3D* g) { return int{Plane(g)->Get().orientation}; }, 1, 2, true},
    {"plane position", PlotKind::surface, 1171, "&Position:", {"Minimum", "Maximum"}, "Minimum", "Maximum",
     [](CQvGcGraph3D* g) { return int{Plane(g)->Get().position.mode}; }, 1, 2, true},
    {"plane grid style", PlotKind::surface, 3169, "First Grid &Style:", kStyles, "Solid", "Dots",
     [](CQvGcGraph3D* g) { return int{Plane(g)->Get().grid1Style}; }, 1, 2, true},
    {"plane fill type", PlotKind::surface, 3038, "&Fill Type:", {"Solid", "Pattern", "None"}, "Solid", "None",
     [](CQvGcGraph3D* g) { return int{Plane(g)->Get().fillColor}; }, 7, QV_COLOR_NONE, true},
    {"plane grid lines", PlotKind::surface, 1707, "&Grid lines", {}, "1", "0",
     [](CQvGcGraph3D* g) { return int{Plane(g)->Get().grid1}; }, 1, 0, true},
    {"X grid lines", PlotKind::surface, 3111, "X &Grid Lines:", {"None", "Floor", "Back Wall", "Floor and Back Wall"},
     "Floor", "Floor and Back Wall", [](CQvGcGraph3D* g) { return int{g->GetAxes3D(false)->Get().gridB[0]}; }, 0, 1,
     true},
    {"Y step mode", PlotKind::surface, 3138, "Y Step Mo&de:", {"Number of Intervals", "Tick Spacing"},
     "Number of Intervals", "Tick Spacing", [](CQvGcGraph3D* g) { return int{g->GetAxes3D(false)->Get().stepMode[1]}; },
     0, 1, true},
    {"spline grid", PlotKind::surface, 1281, "&X Grid:", {"Data Grid", "Coarse Grid", "Fine Grid"}, "Data Grid",
     "Fine Grid", [](CQvGcGraph3D* g) { return int{Surface(g)->Get().xOut.flag}; }, 0, 4, true},
    {"gridding method", PlotKind::surface, 1471, "Gridding &Method:", {"Inverse Distance", "Nearest Point"},
     "Inverse Distance", "Nearest Point", [](CQvGcGraph3D* g) { return int{Surface(g)->Get().method}; }, 0, 1, false},
    {"top side", PlotKind::surface, 1114, "Show to&p", {}, "1", "0",
     [](CQvGcGraph3D* g) { return int{Surface(g)->Get().topColor}; }, 1, QV_COLOR_NONE, true},
    {"symbol shape", PlotKind::line, 1714, "Symbol S&hape:", {}, "Circle, Solid", "Box, Empty",
     [](CQvGcGraph3D* g) { return int{Line(g)->Get().symbolShape}; }, QV_SYM_CIRCLE, QV_SYM_BOX_EMPTY, true},
    {"drop line style", PlotKind::line, 1685, "Drop Line &Style:", kStyles, "None", "Solid",
     [](CQvGcGraph3D* g) { return int{Line(g)->Get().dropLines}; }, 0, 1, true},
};

TEST(Graph3DPages, DoubleClickedGraphShowsItsCodesInWordsAndStoresTheChosenCodeInOneStepUndoneThroughQvUndoLastCommand) {
  Program program;
  QvInstallCommandDialogs();
  for (const ChoiceCase& c : kChoices) {
    SCOPED_TRACE(c.name);
    Sheet sheet(c.kind);
    ASSERT_NE(sheet.view, nullptr);
    ASSERT_EQ(c.stored(sheet.graph), c.before);
    const QImage before = sheet.Picture();
    // Taken once the sheet is complete, so that only the dialog's step is counted.
    const int steps = QvGetUndoCount();
    std::string label, shown;
    std::vector<std::string> items;
    ASSERT_TRUE(sheet.Open([&](CQvCommandDialog* dialog) {
      CQvBindingForm* form = qvtest::FormWith(dialog, c.field);
      // Without the field the dialog is still closed, so that Open can return; label and shown
      // stay empty and fail the checks below.
      if (!form) return dialog->EndDialog(vexo::ui::ID_CANCEL);
      QWidget* field = form->GetField(c.field);
      label = LabelOf(form, field);
      items = ItemsOf(field);
      if (auto* box = qobject_cast<QCheckBox*>(field)) {
        shown = box->isChecked() ? "1" : "0";
        // The std::string makes this compare the characters; two const char pointers would compare
        // addresses.
        qvtest::Tick(form, c.field, std::string(c.chosen) == "1");
      } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        shown = combo->currentText().toStdString();
        qvtest::ChooseIn(form, c.field, c.chosen);
      }
      QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
    }));
    EXPECT_EQ(label, c.label);
    // An empty list skips the comparison. The symbol shape row uses this too, although its field
    // is a combo box.
    if (!c.items.empty()) {
      EXPECT_EQ(items, c.items);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(c.stored(sheet.graph), c.after);
    EXPECT_EQ(QvGetUndoCount(), steps + 1) << "one step";
    if (c.drawn) {
      EXPECT_NE(sheet.Picture(), before) << "the sheet is drawn anew";
    }
    // The step undone as the program's Edit > Undo undoes it.
    ASSERT_TRUE(QvUndoLastCommand(1));
    EXPECT_EQ(c.stored(sheet.graph), c.before);
    if (c.drawn) {
      // Undo must bring back the drawing pixel for pixel, not just the stored code.
      EXPECT_EQ(sheet.Picture(), before);
    }
  }
}

struct CountCase {
  const char* name;
  PlotKind kind;
  uint16_t field;
  std::vector<std::string> items;  // the words besides numbers
  const char* shown;
  const char* typed;
  const char* message;
  // Gives the attributes as text, so that several values can be compared before and after in one
  // go.
  std::function<std::string(CQvGcGraph3D*)> stored;
};

// An automatic mesh of count 0 and flag 1 reads "0,1".
std::string Pair(const Qv3DCountFlag& c) { return std::to_string(c.count) + "," + std::to_string(c.flag); }

// The numbers lie just past a limit: 1001 over 1000, 1 under 2, 17 over 16. "4.5" and "x" are no
// integers and get the other message.
const CountCase kCounts[] = {
    {"regression X mesh", PlotKind::line, 3075, {"Auto"}, "Auto", "1001",
     "Please enter a number between 2 and 1000.", [](CQvGcGraph3D* g) { return Pair(Line(g)->Get().xMesh); }},
    {"regression Y mesh", PlotKind::line, 3076, {"Auto"}, "Auto", "4.5", "Please enter an integer.",
     [](CQvGcGraph3D* g) { return Pair(Line(g)->Get().yMesh); }},
    {"data grid points", PlotKind::surface, 1284, {"Auto"}, "Auto", "1", "Please enter a number between 2 and 1000.",
     [](CQvGcGraph3D* g) { return Pair(Surface(g)->Get().xData) + Pair(Surface(g)->Get().xOut); }},
    {"fill index", PlotKind::surface, 3095, {}, "7", "17", "Please enter a number between 0 and 16.",
     [](CQvGcGraph3D* g) {
       // Colour and pattern are read together, so a change to either one shows.
       return std::to_string(Plane(g)->Get().fillColor) + "," + std::to_string(Plane(g)->Get().fillPattern);
     }},
    {"symbol step", PlotKind::line, 1398, {}, "1", "x", "Please enter an integer.",
     [](CQvGcGraph3D* g) { return std::to_string(Line(g)->Get().showSymbols); }},
};

TEST(Graph3DPages, ACountOutOfItsRangeIsRefusedWithThePlatformsMessageAndChangesNothing) {
  Program program;
  QvInstallCommandDialogs();
  for (const CountCase& c : kCounts) {
    SCOPED_TRACE(c.name);
    Sheet sheet(c.kind);
    ASSERT_NE(sheet.view, nullptr);
    const std::string was = c.stored(sheet.graph);
    const int steps = QvGetUndoCount();
    std::string shown, message;
    std::vector<std::string> items;
    bool stillOpen = false, focused = false;
    ASSERT_TRUE(sheet.Open([&](CQvCommandDialog* dialog) {
      CQvBindingForm* form = qvtest::FormWith(dialog, c.field);
      if (!form) return dialog->EndDialog(vexo::ui::ID_CANCEL);
      QWidget* field = form->GetField(c.field);
      items = ItemsOf(field);
      shown = form->FieldText(c.field);
      // For a plain edit the text on screen replaces what the form reports.
      if (auto* edit = qobject_cast<QLineEdit*>(field)) shown = edit->text().toStdString();
      // Something else changed on another page too: nothing of it is applied.
      qvtest::TypeInto(qvtest::FormWith(dialog, 1001), 1001, "33");
      qvtest::TypeInto(form, c.field, c.typed);
      // The test program's reporter writes the message the program shows.
      testing::internal::CaptureStderr();
      // Only this click runs under the capture, so the text collected is what the refusal wrote.
      QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
      message = testing::internal::GetCapturedStderr();
      stillOpen = dialog->isVisible();
      QWidget* focus = dialog->focusWidget();
      focused = focus && (focus == field || field->isAncestorOf(focus));
      // A refused OK does not close the dialog, so it is cancelled here; visibility and focus had
      // to be read first.
      dialog->EndDialog(vexo::ui::ID_CANCEL);
    }));
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(shown, c.shown);
    // Searched for, not compared whole, because the reporter may write more around the message.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused) << "the refused field has the focus";
    EXPECT_EQ(c.stored(sheet.graph), was);
    // The 33 typed into field 1001 was valid in itself, so this shows that one refused field holds
    // back the whole dialog.
    EXPECT_NE(sheet.graph->Settings().rotation, 33.0f);
    EXPECT_EQ(QvGetUndoCount(), steps);
  }
}

}  // namespace
