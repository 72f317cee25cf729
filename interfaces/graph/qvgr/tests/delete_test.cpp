// Graphs taken off a graph sheet as a user does it: selected with the
// mouse, then the Del key or Edit > Cut; each one undo step that brings the
// graph back with its plot still bound to its data sheet, and redo takes it
// off again; the sheet saved in both states and read back; a cut graph
// pasted again draws as it did.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include "dsexports.h"
#include "dssheet.h"
#include "gsattr.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "imagecompare.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvint.h"
#include "qvmetadoc.h"
#include "qvstrmap.h"
#include "qvsheetpaint.h"
#include "qvtransfer.h"
#include "tests/ui_test_support.h"
#include "uiclip.h"
#include "uicmd.h"
#include "uiframe.h"

namespace {

// Each test starts with two graphs that do not overlap, so a click inside one can select no other.
// Graph numbers count from 1, and first and second keep the objects' addresses to tell later
// whether the same objects are still there.
class Removal : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
    ASSERT_NE(doc, nullptr);
    // Two graphs side by side: a line plot of column 2 left, a scatter of
    // column 3 right.
    AddGraph(qvgr::QV_PLOT_LINE, "2", 0.5f, 0.5f, 5.0f, 4.0f);
    AddGraph(qvgr::QV_PLOT_SCATTER, "3", 6.0f, 4.0f, 4.5f, 4.0f);
    // A failed ASSERT inside AddGraph only leaves that helper, so the count is checked here before
    // the graphs are used.
    ASSERT_EQ(GraphCount(), 2);
    first = qvtest::GraphOf(doc, 1);
    second = qvtest::GraphOf(doc, 2);
    view = qvtest::ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // The clicks and keys of the tests go to this view, so it has to be on screen first.
    ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
    view->SetZoom(50);
  }
  void TearDown() override {
    // The clipboard and the undo list outlive a single test; both are emptied so that the next one
    // does not find this one's graph or steps.
    QGuiApplication::clipboard()->clear();
    QvClearUndo();
  }

  // Attaches a plot to the sheet and then places the graph that has become its parent. Origin and
  // size are x, y and width, height in the units that At takes.
  void AddGraph(uint16_t kind, const char* y, float x0, float y0, float w, float h) {
    CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(kind));
    plot->DataTexts().sheet = "Data1";
    plot->DataTexts().dims[0] = "1";
    plot->DataTexts().dims[1] = y;
    CQvGraphSheet* sheet = doc->GetRootObject()->GetSheetContainer();
    ASSERT_TRUE(sheet->SetChildAt("Plot", 1, plot.get(), ""));
    // The plot was set directly on the sheet, yet its parent must now be a graph; that graph is
    // the one to be moved and sized.
    auto* graph = dynamic_cast<CQvGcGraph*>(plot->GetParent());
    ASSERT_NE(graph, nullptr);
    CQvAttrValue origin(ATTR_GRAPH_ORIGIN), size(ATTR_GRAPH_SIZE);
    const double o[2] = {x0, y0}, s[2] = {w, h};
    origin.SetNumbers(o, 2);
    size.SetNumbers(s, 2);
    ASSERT_TRUE(QvGetSetAttribute(graph, &origin, 0));
    ASSERT_TRUE(QvGetSetAttribute(graph, &size, 0));
  }
  CQvGcGraph* GraphAt(int index) const { return qvtest::GraphOf(doc, index); }
  // Asks for graph 1, 2 and so on until none is found, which relies on the numbers having no gaps.
  int GraphCount() const {
    int n = 0;
    while (GraphAt(n + 1)) ++n;
    return n;
  }
  // The order of the sheet's children is compared separately from the graph numbers, since undo
  // has to restore both.
  std::vector<CQvObject*> DrawingOrder() const {
    std::vector<CQvObject*> out;
    const CQvObList& children = doc->GetRootObject()->GetSheetContainer()->GetOrderedChildren();
    for (POSITION pos = children.GetHeadPosition(); pos;) out.push_back(children.GetNext(pos));
    return out;
  }
  // Scales page coordinates and lets the viewport turn them into window pixels at the current
  // zoom, so (1.0, 1.0) becomes (455, 455) before the conversion.
  QPoint At(double x, double y) const {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  }
  // Renders through PNG and decodes to one fixed pixel format, so two pictures can be compared
  // pixel by pixel.
  QImage Picture() const {
    std::string png;
    EXPECT_TRUE(QvRenderSheetPicture(doc->GetRootObject(), "image/png", 0, 0, png));
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return img.convertToFormat(QImage::Format_RGB32);
  }
  // Null unless the graph holds exactly one plot and that is a 2D plot, so a test also notices a
  // lost or doubled plot.
  static CQvGcPlot2D* PlotOf(CQvGcGraph* graph) {
    return graph && graph->GetPlots().size() == 1
               ? dynamic_cast<CQvGcPlot2D*>(graph->GetPlots().front())
               : nullptr;
  }
  // True only when the view handles the command and also leaves it enabled.
  bool Enabled(unsigned command) {
    vexo::ui::CUiCmdUI state(command);
    return view->OnCmdMsg(command, &state) && state.IsEnabled();
  }
  CQvDataSheet* Sheet() const { return dynamic_cast<CQvDataSheet*>(QvFindDataSheet("Data1")); }
  std::string Path(const char* name) const { return program.Path(name); }

  // The lists are the columns of the data sheet: column 1 serves both plots, column 2 the line and
  // column 3 the scatter. As a member it exists before SetUp runs and is destroyed after TearDown.
  qvtest::TGraphProgram program{{{1, 2, 3, 4, 5, 6}, {4, 1, 5, 2, 6, 3}, {2, 0.5f, 2.5f, 1, 3, 1.5f}},
                                20};
  CGraphDoc* doc = nullptr;
  CQvGraphSheetView* view = nullptr;
  CQvGcGraph* first = nullptr;
  CQvGcGraph* second = nullptr;
};

}  // namespace

TEST_F(Removal, DelTakesTheGraphOffAndUndoBringsItBackBoundToItsData) {
  const QImage before = Picture();
  const std::vector<CQvObject*> order = DrawingOrder();
  const std::string name = first->GetName();
  EXPECT_FALSE(Enabled(vexo::ui::ID_EDIT_CLEAR)) << "nothing selected, nothing to delete";
  // The point (1.0, 1.0) lies in the first graph, which covers 0.5 to 5.5 across and 0.5 to 4.5
  // down.
  QTest::mouseClick(view, Qt::LeftButton, {}, At(1.0, 1.0));
  ASSERT_EQ(view->GetSelected(), first);
  EXPECT_TRUE(Enabled(vexo::ui::ID_EDIT_CLEAR));
  // Building the graphs may have marked the document, so the flag is cleared to make the later
  // IsModified tell of the deletion alone.
  doc->SetModifiedFlag(0);
  // Steps are counted relative to this number because the setup may have left some of its own.
  const int steps = QvGetUndoCount();

  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(GraphCount(), 1);
  EXPECT_EQ(GraphAt(1), second) << "the later graph moved up in its list";
  EXPECT_EQ(view->GetSelected(), nullptr);
  EXPECT_EQ(view->GetCurrentItem(), nullptr) << "no handles of a graph that is gone";
  EXPECT_EQ(QvGetUndoCount(), steps + 1) << "one undo step";
  EXPECT_EQ(QvGetUndoDescriptions().front(), "Delete");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_GT(QvCompareImages(before, Picture(), 0).differing, 0);
  // Saved while the graph is off, and read back only at the end, after undo and redo have run.
  const std::string without = Path("without.zyg");
  ASSERT_EQ(doc->OnSaveDocument(without.c_str()), 1);

  ASSERT_TRUE(QvUndoLastCommand(1));
  ASSERT_EQ(GraphCount(), 2);
  // The addresses are compared: undo must put the very same object back, not an equal copy, so it
  // has to stay alive while it is off the sheet.
  EXPECT_EQ(GraphAt(1), first) << "back in its place in the list";
  EXPECT_EQ(GraphAt(2), second);
  EXPECT_EQ(first->GetName(), name);
  EXPECT_EQ(DrawingOrder(), order) << "and in the drawing order";
  CQvGcPlot2D* plot = PlotOf(first);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->Settings().kind, qvgr::QV_PLOT_LINE);
  EXPECT_EQ(plot->DataTexts().sheet, "Data1");
  EXPECT_EQ(plot->DataTexts().dims[1], "2");
  EXPECT_EQ(QvCompareImages(before, Picture(), 0).differing, 0) << "it draws as before";
  // Still bound: a new value in its column reaches the plot.
  DSSetFloatCell(QvFindDataSheetIdByName("Data1"), 2, 3, 40);
  // The sheet passes the change on to its plots before the scales are worked out again. Column 2
  // held 6 at most, so an axis end of 40 or more can only come from the new cell. This follows the
  // picture comparison, which the new value would upset.
  Sheet()->RefreshDependentPlots();
  first->UpdateScales();
  EXPECT_GE(first->GetAxis2D(1, 1)->GetAxisTo(1), 40);
  const std::string with = Path("with.zyg");
  ASSERT_EQ(doc->OnSaveDocument(with.c_str()), 1);

  // Redo works on the restored graph after its data has changed and the document has been saved,
  // and must still leave only the second one.
  ASSERT_TRUE(QvRedoLastCommand(1));
  EXPECT_EQ(GraphCount(), 1);
  EXPECT_EQ(GraphAt(1), second);

  // The files as they were saved.
  auto* gone = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(without.c_str(), 1));
  ASSERT_NE(gone, nullptr);
  CQvObject* g = nullptr;
  // In this file the scatter graph must be number 1, as it moved up when the line graph went.
  ASSERT_TRUE(gone->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", 1, g));
  auto* left = dynamic_cast<CQvGcGraph*>(g);
  ASSERT_NE(PlotOf(left), nullptr);
  EXPECT_EQ(PlotOf(left)->Settings().kind, qvgr::QV_PLOT_SCATTER);
  // Either a false answer or a null object counts as no second graph.
  EXPECT_FALSE(gone->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", 2, g) && g);
  auto* back = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(with.c_str(), 1));
  ASSERT_NE(back, nullptr);
  g = nullptr;
  ASSERT_TRUE(back->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", 1, g));
  CQvGcPlot2D* read = PlotOf(dynamic_cast<CQvGcGraph*>(g));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Settings().kind, qvgr::QV_PLOT_LINE);
  EXPECT_EQ(read->DataTexts().sheet, "Data1");
  EXPECT_EQ(read->DataTexts().dims[0], "1");
  EXPECT_EQ(read->DataTexts().dims[1], "2");
  // The origin is compared with a small tolerance, as it has been through the file.
  EXPECT_NEAR(dynamic_cast<CQvGcGraph*>(g)->Layout().origin[0], 0.5, 1e-4);
  g = nullptr;
  EXPECT_TRUE(back->GetRootObject()->GetSheetContainer()->GetChildAt("Graph", 2, g) && g);
}

TEST_F(Removal, CutPutsTheGraphOnTheClipboardAndPasteBringsItBack) {
  const QImage before = Picture();
  EXPECT_FALSE(Enabled(vexo::ui::ID_EDIT_CUT));
  // Del with nothing selected changes nothing.
  const int steps = QvGetUndoCount();
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(GraphCount(), 2);
  EXPECT_EQ(QvGetUndoCount(), steps);

  // The point (9.0, 7.0) lies in the second graph, which covers 6 to 10.5 across and 4 to 8 down,
  // and outside the first.
  QTest::mouseClick(view, Qt::LeftButton, {}, At(9.0, 7.0));
  ASSERT_EQ(view->GetSelected(), second);
  EXPECT_TRUE(Enabled(vexo::ui::ID_EDIT_CUT));
  // With a null state the command is carried out; Enabled passes a state object to ask about it
  // only.
  ASSERT_TRUE(view->OnCmdMsg(vexo::ui::ID_EDIT_CUT, nullptr));
  EXPECT_EQ(GraphCount(), 1);
  EXPECT_EQ(GraphAt(1), first);
  EXPECT_EQ(QvGetUndoCount(), steps + 1);
  EXPECT_EQ(QvGetUndoDescriptions().front(), "Cut");
  // On the clipboard as Copy puts it: the graph, and the page's pictures.
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(clip, nullptr);
  const uint16_t objects = QvTypeToClipboardFormat(QV_TYPE_GRAPH_OBJECTS);
  ASSERT_TRUE(vexo::ui::UiMimeHasFormat(clip, objects));
  const QByteArray bytes = vexo::ui::UiMimeData(clip, objects);
  // Built with its length because the transfer data is binary and may contain zero bytes.
  const std::string held(bytes.constData(), static_cast<size_t>(bytes.size()));
  ASSERT_EQ(QvReadTransferObjectCount(held), 1);
  std::string type;
  ASSERT_TRUE(QvReadTransferObjectType(held, 0, type));
  EXPECT_EQ(type, "Graph");
  EXPECT_TRUE(clip->data("image/png").startsWith("\x89PNG"));
  // The cut is undone and redone like a deletion.
  ASSERT_TRUE(QvUndoLastCommand(1));
  ASSERT_EQ(GraphCount(), 2);
  EXPECT_EQ(GraphAt(2), second);
  // The cut is redone before pasting, so the count of 2 that follows can only come from the paste.
  ASSERT_TRUE(QvRedoLastCommand(1));
  ASSERT_EQ(GraphCount(), 1);

  ASSERT_TRUE(view->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, nullptr));
  ASSERT_EQ(GraphCount(), 2);
  CQvGcPlot2D* plot = PlotOf(GraphAt(2));
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->Settings().kind, qvgr::QV_PLOT_SCATTER);
  EXPECT_EQ(plot->DataTexts().dims[1], "3");
  // No differing pixel means the pasted graph also has its old place and size, not merely the same
  // plot.
  EXPECT_EQ(QvCompareImages(before, Picture(), 0).differing, 0) << "the pasted graph draws as the cut one";
}

// A step for a removed graph refers to its sheet, so closing the document must take that step off
// the undo list and leave those recorded earlier.
TEST_F(Removal, ClosingTheSheetForgetsItsDeletions) {
  const int steps = QvGetUndoCount();
  QTest::mouseClick(view, Qt::LeftButton, {}, At(1.0, 1.0));
  ASSERT_EQ(view->GetSelected(), first);
  QTest::keyClick(view, Qt::Key_Delete);
  ASSERT_EQ(QvGetUndoCount(), steps + 1);
  doc->SetModifiedFlag(0);
  doc->OnCloseDocument();
  // The document is closed, so the pointer must not be used again.
  doc = nullptr;
  EXPECT_EQ(QvGetUndoCount(), steps) << "nothing to undo in a sheet that is gone";
  // Undo may still succeed on steps from before the deletion; it has to fail only when there were
  // none.
  EXPECT_FALSE(QvUndoLastCommand(1) && steps == 0);
}
