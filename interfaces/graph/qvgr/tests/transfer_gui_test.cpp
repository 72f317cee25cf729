// Graphs between windows and programs, driven as a user drives them: a
// block of data-sheet columns dragged onto a graph sheet's window becomes a
// line plot (on the page: a new graph; on a graph: a further plot of it);
// Edit > Copy puts the graph and the page's pictures on the clipboard and
// Edit > Paste in another sheet gives the same picture; a graph carried
// out of the program's window leaves as a drag with the same data; a 2D
// palette tool dragged onto the sheet places its plot.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "graphprogram.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "gridtypes.h"
#include "gslinkitem.h"
#include "messages.h"
#include "qvlock.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "imagecompare.h"
#include "modload.h"
#include "qvclip.h"
#include "qvgc.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvint.h"
#include "qvstrmap.h"
#include "qvtransfer.h"
#include "tests/ui_test_support.h"
#include "uiapp.h"
#include "uiclip.h"
#include "uicmd.h"
#include "uidrag.h"
#include "uiframe.h"

using qvtest::GraphOf;
using qvtest::ViewOf;
using vexo::ui::testing::WaitUntil;

namespace {

// A widget of another program as far as a drop goes: it keeps what it was
// offered.
class Recorder : public QWidget {
 public:
  Recorder() { setAcceptDrops(true); }
  std::map<QString, QByteArray> got;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    for (const QString& f : e->mimeData()->formats()) got[f] = e->mimeData()->data(f);
    e->acceptProposedAction();
  }
};

class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    QVGRINIT();
    ASSERT_EQ(palette.Start("qvgr2", false), 39);
    // Inside the offscreen screen (800 x 600), with room beside it for the
    // window of another program.
    frame.resize(600, 560);
    frame.move(0, 0);
    frame.show();
    vexo::ui::CUiApp::Get()->SetMainFrame(&frame);
    ASSERT_EQ(DSCreateSheet(context, "Data1", &id, 0), 0);
    // The data of the model's line plot reference.
    const float x[] = {1, 2, 3, 4, 5, 6, 7, 8}, y[] = {3, 5, 2, 8, 6, 9, 4, 7};
    for (int i = 0; i < 8; ++i) {
      DSSetFloatCell(id, 1, i + 1, x[i]);
      DSSetFloatCell(id, 2, i + 1, y[i]);
      DSSetFloatCell(id, 3, i + 1, y[i] / 2);
    }
    Sheet()->RenameColumn(1, "Time", 1);
    Sheet()->RenameColumn(2, "Signal", 1);
    Sheet()->RenameColumn(3, "Half", 1);
  }
  void TearDown() override {
    vexo::ui::CUiApp::Get()->SetMainFrame(nullptr);
    QGuiApplication::clipboard()->clear();
    palette.Stop();
    QVGREXIT();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    QVINTEXIT();
  }
  CQvDataSheet* Sheet() { return dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id)); }

  // A new graph sheet in its window, the window placed at x in the frame.
  CGraphDoc* NewSheet(int x) {
    auto* doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
    EXPECT_NE(doc, nullptr);
    CQvGraphSheetView* v = ViewOf(doc);
    EXPECT_NE(v, nullptr);
    if (!v) return doc;
    for (QWidget* w = v; w; w = w->parentWidget())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) sub->setGeometry(x, 0, 290, 420);
    EXPECT_TRUE(WaitUntil([v] { return v->isVisible(); }));
    v->SetZoom(25);
    return doc;
  }

  static int GraphCount(CGraphDoc* doc) {
    int n = 0;
    while (GraphOf(doc, n + 1)) ++n;
    return n;
  }
  // A page point (inches) in the view's pixels.
  static QPoint At(CQvGraphSheetView* view, double x, double y) {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  }
  // The page's graphs as a PNG of 11 x 8.5 inches at 30 pixels an inch.
  static QImage Render(CGraphDoc* doc) {
    const double ppi = 30;
    CQvPictureWriter writer(CQvPictureWriter::PNG, 11, 8.5, ppi, static_cast<float>(ppi));
    QPainter* p = writer.Begin();
    if (!p) return {};
    p->resetTransform();
    {
      CQvGcScope scope(p, static_cast<float>(ppi));
      const QTransform pageToDevice = QTransform::fromScale(ppi, ppi);
      for (int i = 1; GraphOf(doc, i); ++i) GraphOf(doc, i)->Draw(pageToDevice);
    }
    QImage img;
    img.loadFromData(writer.Finish(), "PNG");
    return img;
  }

  // Runs a drag the way a running drag of the program does, with the
  // mouse pressed on source at start: once the drag runs the mouse goes on
  // to the target's point and lets go there.
  static void MouseTo(QWidget* target, QPoint end) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, target, end] {
      if (!vexo::ui::UiIsDragRunning()) return;
      poll->stop();
      poll->deleteLater();
      QWindow* window = target->window()->windowHandle();
      const QPoint b = target->mapTo(target->window(), end);
      QTest::mouseMove(window, b - QPoint(6, 0));
      QTest::mouseMove(window, b);
      QTest::mouseRelease(window, Qt::LeftButton, {}, b);
    });
    poll->start();
  }
  // The data sheet editor's drag of whole columns first..last of the sheet,
  // dropped at a point of the view: its grid's record under the cell-block
  // type, which only this process's running drag resolves.
  void DragColumns(int32_t first, int32_t last, CQvGraphSheetView* view, QPoint end) {
    vexo::spread::DragRecord record;
    record.srcFirstCol = first;
    record.srcFirstRow = -1;
    record.srcLastCol = last;
    record.srcLastRow = -1;
    record.sourceSheet = Sheet();
    QMimeData* data = vexo::ui::UiNewDragData(
        vexo::ui::UiRegisterClipboardFormat("QVTSYS_16777226"), &record);
    MouseTo(view, end);
    vexo::ui::UiDoDragDrop(&frame, data, Qt::CopyAction | Qt::MoveAction);
  }

  // A 2D palette tool dragged out of its palette, as the main frame's
  // palette drag runs it: the tool's binding makes a new object, which
  // travels under the clipboard format of the data type it tells.
  static int DragTool(uint16_t id) {
    CQvObList* list = nullptr;
    if (!FindCommandBindings(id, &list, QvGetGraphBindings()) || !list || list->IsEmpty()) return 0;
    CQvRef<CQvObject> object(list->GetHead()->CreateCopy());
    const uint32_t type = QvGetObjectDataType(object.get());
    EXPECT_EQ(type, QV_TYPE_GRAPH_OBJECTS) << "a graph object tells its data type";
    const uint16_t format = QvTypeToClipboardFormat(type);
    if (!format) return 0;
    QMimeData* data = vexo::ui::UiNewDragData(format, object.get());
    return vexo::ui::UiDoDragDrop(nullptr, data, Qt::CopyAction) == Qt::CopyAction ? 1 : 0;
  }

  vexo::ui::CUiMainFrame frame;
  qvtest::TExtensionSession palette;
  int16_t context = 0;
  int32_t id = -1;
};

}  // namespace

TEST_F(Transfer, ColumnsDraggedOntoTheSheetGiveALinePlotAndOntoItsGraphAnotherPlot) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  QvSetCurrentDataSheet(nullptr);
  DragColumns(1, 2, view, At(view, 5.5, 4.25));
  ASSERT_EQ(GraphCount(doc), 1) << "the page took the columns as a new graph";
  CQvGcGraph* graph = GraphOf(doc);
  ASSERT_EQ(graph->GetPlots().size(), 1u);
  auto* plot = dynamic_cast<CQvGcPlot2D*>(graph->GetPlots().front());
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->Settings().kind, qvgr::QV_PLOT_LINE);
  EXPECT_EQ(plot->DataTexts().sheet, "Data1");
  EXPECT_EQ(plot->DataTexts().dims[0], "Time");
  EXPECT_EQ(plot->DataTexts().dims[1], "Signal");
  graph->UpdateScales();
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisFrom(1), 1);
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisTo(1), 8);
  // The picture the model draws for the same two columns: 1% of the pixels
  // may differ by more than 48 in a channel (anti-aliasing of the fonts).
  const QImage img = Render(doc);
  ASSERT_EQ(img.size(), QSize(330, 255));
  const std::string failure =
      QvCheckAgainstReference(img, QVGR_REFERENCE_DIR, QVGR_ARTEFACT_DIR, "sheet-line", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;

  // Dropped inside the graph: the same graph plots the other block too.
  const CQvGcGraph::Data& L = graph->Layout();
  DragColumns(1, 3, view, At(view, L.origin[0] + L.size[0] / 2, L.origin[1] + L.size[1] / 2));
  EXPECT_EQ(GraphCount(doc), 1);
  ASSERT_EQ(graph->GetPlots().size(), 3u) << "one plot a Y column of the block";
  int halves = 0;
  for (CQvGcPlot* p : graph->GetPlots())
    if (auto* p2 = dynamic_cast<CQvGcPlot2D*>(p); p2 && p2->DataTexts().dims[1] == "Half") ++halves;
  EXPECT_EQ(halves, 1);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(Transfer, DataOfNoRunningDragIsRefused) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  // The cell-block type with bytes from elsewhere: no drag of this process
  // made them, so the view takes nothing.
  QMimeData forged;
  forged.setData(vexo::ui::UiMimeTypeOfFormat(vexo::ui::UiRegisterClipboardFormat("QVTSYS_16777226")),
                 QByteArray(16, 'x'));
  QDragEnterEvent enter(At(view, 5, 4), Qt::CopyAction, &forged, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QDropEvent drop(QPointF(At(view, 5, 4)), Qt::CopyAction, &forged, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &drop);
  EXPECT_FALSE(drop.isAccepted());
  EXPECT_EQ(GraphCount(doc), 0);
}

TEST_F(Transfer, AStreamOfGraphObjectsThatHoldsNoneIsNothingToPaste) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  // Graph objects' bytes on the clipboard whose count says 0: the paste is
  // disabled and pastes nothing.
  const uint16_t objects = QvTypeToClipboardFormat(QV_TYPE_GRAPH_OBJECTS);
  vexo::ui::UiSetClipboardData({{objects, QByteArray("\0\0\0\0", 4)}});
  vexo::ui::CUiCmdUI pasteState(vexo::ui::ID_EDIT_PASTE);
  ASSERT_TRUE(view->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, &pasteState));
  EXPECT_FALSE(pasteState.IsEnabled());
  view->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, nullptr);
  EXPECT_EQ(GraphCount(doc), 0);
}

TEST_F(Transfer, CopyGivesTheGraphAndThePicturesAndPasteMakesTheSamePicture) {
  CGraphDoc* first = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(first);
  QvSetCurrentDataSheet(nullptr);
  DragColumns(1, 2, view, At(view, 5.5, 4.25));
  ASSERT_EQ(GraphCount(first), 1);
  const CQvGcGraph::Data& L = GraphOf(first)->Layout();
  QTest::mouseClick(view, Qt::LeftButton, {}, At(view, L.origin[0] + 0.5, L.origin[1] + 0.3));
  ASSERT_EQ(view->GetSelected(), GraphOf(first));
  vexo::ui::CUiCmdUI copyState(vexo::ui::ID_EDIT_COPY);
  ASSERT_TRUE(view->OnCmdMsg(vexo::ui::ID_EDIT_COPY, &copyState));
  EXPECT_TRUE(copyState.IsEnabled());
  ASSERT_TRUE(view->OnCmdMsg(vexo::ui::ID_EDIT_COPY, nullptr));

  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(clip, nullptr);
  // Other programs: the page as PNG, SVG and PDF.
  QImage png;
  ASSERT_TRUE(png.loadFromData(clip->data("image/png"), "PNG"));
  EXPECT_EQ(png.size(), QSize(1056, 816)) << "11 x 8.5 inches at 96 pixels an inch";
  EXPECT_TRUE(clip->data("image/svg+xml").contains("<svg"));
  EXPECT_TRUE(clip->data("application/pdf").startsWith("%PDF-"));
  // The program: the graph in the transfer format.
  const uint16_t objects = QvTypeToClipboardFormat(QV_TYPE_GRAPH_OBJECTS);
  ASSERT_TRUE(vexo::ui::UiMimeHasFormat(clip, objects));
  const QByteArray bytes = vexo::ui::UiMimeData(clip, objects);
  const std::string held(bytes.constData(), static_cast<size_t>(bytes.size()));
  ASSERT_EQ(QvReadTransferObjectCount(held), 1);
  std::string type;
  ASSERT_TRUE(QvReadTransferObjectType(held, 0, type));
  EXPECT_EQ(type, "Graph");

  // Pasted into a second sheet: the same graph, the same picture.
  CGraphDoc* second = NewSheet(295);
  CQvGraphSheetView* other = ViewOf(second);
  vexo::ui::CUiCmdUI pasteState(vexo::ui::ID_EDIT_PASTE);
  ASSERT_TRUE(other->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, &pasteState));
  EXPECT_TRUE(pasteState.IsEnabled());
  ASSERT_TRUE(other->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, nullptr));
  ASSERT_EQ(GraphCount(second), 1);
  ASSERT_EQ(GraphOf(second)->GetPlots().size(), 1u);
  const QvImageDiff diff = QvCompareImages(Render(first), Render(second), 0);
  EXPECT_TRUE(diff.sizeMatches);
  EXPECT_EQ(diff.differing, 0) << "the pasted graph draws as its original";
  EXPECT_TRUE(second->IsModified());

  // Text on the clipboard is nothing to paste.
  QGuiApplication::clipboard()->setText("1 2 3");
  vexo::ui::CUiCmdUI none(vexo::ui::ID_EDIT_PASTE);
  other->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, &none);
  EXPECT_FALSE(none.IsEnabled());
  other->OnCmdMsg(vexo::ui::ID_EDIT_PASTE, nullptr);
  EXPECT_EQ(GraphCount(second), 1);
}

TEST_F(Transfer, AGraphCarriedOutOfItsWindowLeavesAsADragOfItAndItsPicture) {
  CGraphDoc* first = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(first);
  QvSetCurrentDataSheet(nullptr);
  DragColumns(1, 2, view, At(view, 5.5, 4.25));
  ASSERT_EQ(GraphCount(first), 1);
  CQvGcGraph* graph = GraphOf(first);
  const CQvGcGraph::Data& L = graph->Layout();
  const float x0 = L.origin[0], y0 = L.origin[1];
  Recorder other;
  other.setGeometry(610, 20, 180, 180);
  other.show();
  ASSERT_TRUE(WaitUntil([&] { return other.isVisible(); }));

  // Pressed on the graph's body and carried past the edge of its sheet's
  // window into the next: still a move, which the release ends.
  const QPoint inside = At(view, L.origin[0] + 0.5, L.origin[1] + 0.3);
  QTest::mousePress(view, Qt::LeftButton, {}, inside);
  QTest::mouseMove(view, inside + QPoint(view->width() / 2, 0));
  QTest::mouseMove(view, QPoint(view->width() + 20, inside.y()));
  EXPECT_FALSE(vexo::ui::UiIsDragRunning());
  QTest::mouseMove(view, inside);
  QTest::mouseRelease(view, Qt::LeftButton, {}, inside);
  EXPECT_NEAR(L.origin[0], x0, 0.03);
  // Carried out of the program's window, on to the other program's window.
  const QPoint outside = view->mapFromGlobal(QPoint(frame.frameGeometry().right() + 4, 100));
  QTest::mousePress(view, Qt::LeftButton, {}, inside);
  MouseTo(&other, QPoint(100, 100));
  QTest::mouseMove(view, outside);
  ASSERT_TRUE(WaitUntil([] { return !vexo::ui::UiIsDragRunning(); }));
  ASSERT_TRUE(other.got.count("image/png")) << "the picture went with the drag";
  QImage png;
  ASSERT_TRUE(png.loadFromData(other.got["image/png"], "PNG"));
  EXPECT_EQ(png.size(), QSize(1056, 816));
  EXPECT_TRUE(other.got["image/svg+xml"].contains("<svg"));
  EXPECT_TRUE(other.got["application/pdf"].startsWith("%PDF-"));
  EXPECT_NEAR(L.origin[0], x0, 1e-4) << "the move was left when the graph left the window";
  EXPECT_NEAR(L.origin[1], y0, 1e-4);

  // Carried onto a second sheet's window, it lands there as a copy.
  CGraphDoc* second = NewSheet(295);
  CQvGraphSheetView* target = ViewOf(second);
  QTest::mouseClick(view, Qt::LeftButton, {}, inside);
  ASSERT_EQ(view->GetSelected(), graph);
  QTest::mousePress(view, Qt::LeftButton, {}, inside);
  MouseTo(target, At(target, 5, 4));
  QTest::mouseMove(view, outside);
  ASSERT_TRUE(WaitUntil([] { return !vexo::ui::UiIsDragRunning(); }));
  ASSERT_EQ(GraphCount(second), 1);
  EXPECT_EQ(GraphCount(first), 1) << "a drag out copies";
  EXPECT_EQ(QvCompareImages(Render(first), Render(second), 0).differing, 0);
}

TEST_F(Transfer, APaletteToolDraggedOntoTheSheetPlacesItsPlot) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  // The line tool dragged out of the palette onto the page: a new graph
  // with a line plot, which the user binds later.
  MouseTo(view, At(view, 5.5, 4.25));
  EXPECT_EQ(DragTool(qvgr::QV_PLOT_LINE), 1);
  ASSERT_EQ(GraphCount(doc), 1);
  CQvGcGraph* graph = GraphOf(doc);
  ASSERT_EQ(graph->GetPlots().size(), 1u);
  auto* line = dynamic_cast<CQvGcPlot2D*>(graph->GetPlots().front());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings().kind, qvgr::QV_PLOT_LINE);
  EXPECT_TRUE(doc->IsModified());
  // The scatter tool onto that graph: a further plot of the same graph.
  const CQvGcGraph::Data& L = graph->Layout();
  MouseTo(view, At(view, L.origin[0] + L.size[0] / 2, L.origin[1] + L.size[1] / 2));
  EXPECT_EQ(DragTool(qvgr::QV_PLOT_SCATTER), 1);
  EXPECT_EQ(GraphCount(doc), 1);
  ASSERT_EQ(graph->GetPlots().size(), 2u);
  int scatters = 0;
  for (CQvGcPlot* p : graph->GetPlots())
    if (auto* p2 = dynamic_cast<CQvGcPlot2D*>(p); p2 && p2->Settings().kind == qvgr::QV_PLOT_SCATTER)
      ++scatters;
  EXPECT_EQ(scatters, 1);
  // Let go outside any sheet: nothing is placed.
  Recorder none;
  none.setAcceptDrops(false);
  none.setGeometry(610, 300, 100, 100);
  none.show();
  MouseTo(&none, QPoint(50, 50));
  EXPECT_EQ(DragTool(qvgr::QV_PLOT_LINE), 0);
  EXPECT_EQ(GraphCount(doc), 1);
  EXPECT_EQ(graph->GetPlots().size(), 2u);
}

TEST_F(Transfer, ANewGraphLandsWhereItWasDroppedAndAPalettePlotTakesTheSelectedColumns) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  // The columns the user selected in the data sheet.
  QvSetCurrentDataSheet(Sheet());
  Sheet()->SelectColumns(1, 2, 0);
  Sheet()->SelectRows(-2, -2, 0);
  // The line tool let go at (6, 4.5) inches: the 9 x 7 inch graph is
  // centred there, at (1.5, 1).
  MouseTo(view, At(view, 6, 4.5));
  ASSERT_EQ(DragTool(qvgr::QV_PLOT_LINE), 1);
  ASSERT_EQ(GraphCount(doc), 1);
  CQvGcGraph* graph = GraphOf(doc);
  const CQvGcGraph::Data& L = graph->Layout();
  EXPECT_NEAR(L.origin[0], 1.5, 0.05);
  EXPECT_NEAR(L.origin[1], 1.0, 0.05);
  EXPECT_NEAR(L.size[0], 9.0, 1e-4) << "placing keeps the size";
  ASSERT_EQ(graph->GetPlots().size(), 1u);
  auto* line = dynamic_cast<CQvGcPlot2D*>(graph->GetPlots().front());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->DataTexts().sheet, "Data1") << "the plot took the selected columns";
  EXPECT_EQ(line->DataTexts().dims[0], "Time");
  EXPECT_EQ(line->DataTexts().dims[1], "Signal");
  graph->UpdateScales();
  EXPECT_FLOAT_EQ(graph->GetAxis2D(0, 1)->GetAxisTo(1), 8);

  // Without a selection of data the tool's plot comes unbound; let go near
  // the page's corner, the graph is kept on the page.
  Sheet()->SelectColumns(2, 2, 0);
  Sheet()->SelectRows(3, 3, 0);
  CGraphDoc* other = NewSheet(295);
  CQvGraphSheetView* second = ViewOf(other);
  MouseTo(second, At(second, 0.5, 0.5));
  ASSERT_EQ(DragTool(qvgr::QV_PLOT_SCATTER), 1);
  ASSERT_EQ(GraphCount(other), 1);
  const CQvGcGraph::Data& M = GraphOf(other)->Layout();
  EXPECT_NEAR(M.origin[0], 0, 1e-3);
  EXPECT_NEAR(M.origin[1], 0, 1e-3);
  auto* scatter = dynamic_cast<CQvGcPlot2D*>(GraphOf(other)->GetPlots().front());
  ASSERT_NE(scatter, nullptr);
  EXPECT_TRUE(scatter->DataTexts().dims[1].empty()) << "one cell is no data to plot";

  // Columns dragged onto the page beside that graph: their new graph is
  // centred on the drop, as far as the page lets it.
  QvSetCurrentDataSheet(nullptr);
  DragColumns(1, 2, second, At(second, 10, 8));
  ASSERT_EQ(GraphCount(other), 2);
  const CQvGcGraph::Data& N = GraphOf(other, 2)->Layout();
  EXPECT_NEAR(N.origin[0], 2.0, 0.05);
  EXPECT_NEAR(N.origin[1], 1.5, 0.05);
}

// Cells copied with their link, as a data sheet's Copy offers them, and
// Edit > Paste Link with the plot's graph selected: the plot draws the linked cells,
// and a later edit of those cells in their sheet reaches the plot.
TEST_F(Transfer, PasteLinkOntoTheSelectedPlotDrawsTheCellsAndFollowsTheirEdits) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  QvSetCurrentDataSheet(nullptr);
  DragColumns(1, 2, view, At(view, 5.5, 4.25));
  ASSERT_EQ(GraphCount(doc), 1);
  auto* plot = dynamic_cast<CQvGcPlot2D*>(GraphOf(doc)->GetPlots().front());
  ASSERT_NE(plot, nullptr);

  const char link[] = "VEXO\0Data1\0R2C1:R4C2\0";
  vexo::ui::UiSetClipboardData(
      {{vexo::win::CF_TEXT, QByteArray("2\t5\r\n3\t2\r\n4\t8\r\n")},
       {vexo::ui::UiRegisterClipboardFormat("Link"), QByteArray(link, sizeof link)}});
  auto pasteLink = [this]() -> QAction* {
    frame.UpdateCommandUI();
    return frame.GetAction(57638);
  };
  view->Select(nullptr);
  ASSERT_NE(pasteLink(), nullptr) << "the graph window's Edit menu offers Paste Link";
  EXPECT_FALSE(pasteLink()->isEnabled()) << "no plot selected, nothing takes the link";
  // The graph selected: its plot takes the link.
  view->Select(GraphOf(doc));
  ASSERT_TRUE(pasteLink()->isEnabled());
  doc->SetModifiedFlag(0);
  pasteLink()->trigger();

  EXPECT_EQ(plot->DataTexts().sheet, "{VEXO|Data1!R2C1:R4C2}");
  EXPECT_TRUE(doc->IsModified());
  auto values = [plot](int16_t dimension) {
    float v[8] = {};
    const int32_t n = plot->ReadDimensionBlock(dimension, 'F', v, sizeof v, 0, 8, 0, 0);
    return std::vector<float>(v, v + std::max<int32_t>(n, 0));
  };
  EXPECT_EQ(values(0), (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(values(1), (std::vector<float>{5, 2, 8}));
  ASSERT_EQ(doc->GetItems().size(), 1u);
  EXPECT_EQ(doc->GetItems().front()->GetLinkName(), "VEXO|Data1!R2C1:R4C2");

  // A linked cell edited in its sheet: the plot draws the new value.
  ASSERT_EQ(DSSetFloatCell(id, 2, 3, 42), 0);
  QvUpdateLockedObjects();
  EXPECT_EQ(values(1), (std::vector<float>{5, 42, 8}));
  // A cell outside the linked block changes nothing the plot draws.
  ASSERT_EQ(DSSetFloatCell(id, 2, 7, -1), 0);
  QvUpdateLockedObjects();
  EXPECT_EQ(values(1), (std::vector<float>{5, 42, 8}));

  // Without a link on the clipboard there is nothing to paste as one.
  QGuiApplication::clipboard()->setText("1\t2");
  EXPECT_FALSE(pasteLink()->isEnabled());
}

// Linked data dragged onto a plot, as another program's drag carries them
// (the cells' text and a "Link Source" naming the range): the plot links
// them and draws the range; a source this program reaches (its own sheet)
// gives its cells as they are and the plot follows their later edits; a
// source that does not answer keeps the text the drag brought. A second
// link replaces the first; text alone, or linked data dropped beside the
// plot, link nothing.
TEST_F(Transfer, LinkedDataDraggedOntoAPlotLinkItAndThePlotFollowsTheSourcesEdits) {
  CGraphDoc* doc = NewSheet(0);
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  QvSetCurrentDataSheet(nullptr);
  DragColumns(1, 2, view, At(view, 5.5, 4.25));
  ASSERT_EQ(GraphCount(doc), 1);
  auto* plot = dynamic_cast<CQvGcPlot2D*>(GraphOf(doc)->GetPlots().front());
  ASSERT_NE(plot, nullptr);
  // Into the plot's axes area, where the graph shows its plots.
  const QPoint onPlot = At(view, 5.5, 4.25);
  CQvEditShape* under = view->ShapeAt(view->Viewport().ToDevice(QPointF(onPlot)));
  ASSERT_NE(under, nullptr);
  ASSERT_EQ(under->GetObject(), GraphOf(doc));
  auto linked = [](const std::string& link, const char* text) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromLatin1(text));
    mime->setData(vexo::ui::UiMimeTypeOfFormat(QvTypeToClipboardFormat(QV_TYPE_LINK_SOURCE)),
                  QByteArray(link.data(), static_cast<qsizetype>(link.size())));
    return mime;
  };
  auto drag = [&](QMimeData* mime, QPoint at) {
    MouseTo(view, at);
    return vexo::ui::UiDoDragDrop(&frame, mime, Qt::CopyAction | Qt::LinkAction);
  };
  auto values = [plot](int16_t dimension) {
    float v[8] = {};
    const int32_t n = plot->ReadDimensionBlock(dimension, 'F', v, sizeof v, 0, 8, 0, 0);
    return std::vector<float>(v, v + std::max<int32_t>(n, 0));
  };
  using namespace std::string_literals;

  // This program's own sheet as the source: its cells, not the text carried.
  doc->SetModifiedFlag(0);
  EXPECT_NE(drag(linked("VEXO\0Data1\0R2C1:R4C2\0"s, "0\t0\n0\t0\n0\t0\n"), onPlot), Qt::IgnoreAction);
  EXPECT_EQ(plot->DataTexts().sheet, "{VEXO|Data1!R2C1:R4C2}");
  EXPECT_EQ(values(0), (std::vector<float>{2, 3, 4}));
  EXPECT_EQ(values(1), (std::vector<float>{5, 2, 8}));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(doc->GetItems().size(), 1u);
  ASSERT_EQ(DSSetFloatCell(id, 2, 3, 42), 0);
  QvUpdateLockedObjects();
  EXPECT_EQ(values(1), (std::vector<float>{5, 42, 8}));

  // Another program that does not answer: the text the drag brought. The
  // first link goes with its last user.
  EXPECT_NE(drag(linked("CALC\0Book1\0R1C1:R2C2\0"s, "7\t1\n8\t6\n"), onPlot), Qt::IgnoreAction);
  EXPECT_EQ(plot->DataTexts().sheet, "{CALC|Book1!R1C1:R2C2}");
  EXPECT_EQ(values(0), (std::vector<float>{7, 8}));
  EXPECT_EQ(values(1), (std::vector<float>{1, 6}));
  ASSERT_EQ(doc->GetItems().size(), 1u);
  EXPECT_EQ(doc->GetItems().front()->GetLinkName(), "CALC|Book1!R1C1:R2C2");

  // Text without its source, a link that names no range, and linked data
  // beside the plot: nothing is linked.
  auto* plain = new QMimeData;
  plain->setText(QStringLiteral("1\t2\n"));
  EXPECT_EQ(drag(plain, onPlot), Qt::IgnoreAction);
  EXPECT_EQ(drag(linked("CALC\0\0R1C1\0"s, "1\n"), onPlot), Qt::IgnoreAction);
  EXPECT_EQ(drag(linked("VEXO\0Data1\0R2C1:R4C2\0"s, "1\t2\n"), At(view, 0.3, 0.3)), Qt::IgnoreAction);
  EXPECT_EQ(plot->DataTexts().sheet, "{CALC|Book1!R1C1:R2C2}");
  EXPECT_EQ(doc->GetItems().size(), 1u);
  EXPECT_EQ(GraphCount(doc), 1);
}
