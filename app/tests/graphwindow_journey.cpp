// The graph window as a user works in it, in the real program under an X
// server of the test's own: a graph made from two typed-in columns by the 2D
// palette's line button, its axis range changed in the axis's properties,
// undone and redone; the sheet saved, closed, opened again from the recent
// files, exported as PNG and SVG and printed to a PDF from the menus.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "dsexports.h"
#include "dssheet.h"
#include "gsgraphwnd.h"
#include "gsgraph.h"
#include "gsplot.h"
#include "gssheetobj.h"
#include "journey.h"
#include "mainframe.h"
#include "qvcmd.h"
#include "qvcommand.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvclip.h"
#include "qvpalette.h"
#include "tests/ui_test_support.h"

using namespace vexo::journey;

namespace {

CQvGcGraph* FirstGraph(CQvGraphSheetView* view) {
  CQvGraphDocument* doc = view ? view->GetGraphDocument() : nullptr;
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  if (!sheet) return nullptr;
  const CQvObList& children = sheet->GetOrderedChildren();
  for (POSITION pos = children.GetHeadPosition(); pos;)
    if (auto* graph = dynamic_cast<CQvGcGraph*>(children.GetNext(pos))) return graph;
  return nullptr;
}

// A new data sheet holding x = 1..5 and y = x * x, and a new graph sheet
// with a 2D graph whose line plot draws them (made as a drop of the two
// columns makes it): the graph sheet's view.
CQvGraphSheetView* LineGraphOfSquares(CMainFrame*) {
  if (!NewDocument("Data Sheet")) return nullptr;
  CQvMetaDocument* current = QvGetCurrentDataSheet();
  CQvRef<CQvMetaDocument> hold(current);
  if (current) current->Release();
  auto* sheet = dynamic_cast<CQvDataSheet*>(current);
  if (!sheet) return nullptr;
  for (int32_t r = 1; r <= 5; ++r) {
    DSSetFloatCell(sheet->GetSheetId(), 1, r, static_cast<float>(r));
    DSSetFloatCell(sheet->GetSheetId(), 2, r, static_cast<float>(r * r));
  }
  if (!NewDocument("GraphSheet")) return nullptr;
  CQvGraphSheetView* view = ActiveWidget<CQvGraphSheetView>();
  CQvGraphDocument* doc = view ? view->GetGraphDocument() : nullptr;
  if (!doc || !doc->GetSheetContainer()) return nullptr;
  CQvRef<CQvGcGraph> graph(QvNewGraph2D());
  if (!doc->GetSheetContainer()->AddChild(graph.get())) return nullptr;
  CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(28051));
  if (!graph->AddChild(plot.get())) return nullptr;
  QvCellBlockRecord block{};
  block.firstColumn = 1;
  block.firstRow = -1;
  block.lastColumn = 2;
  block.lastRow = -1;
  block.sheet = sheet;
  if (plot->OnLinkNotify(QV_TYPE_CELL_BLOCK, &block) != 1) return nullptr;
  doc->OnUpdate(0);
  Settle(100);
  return view;
}

// Types the path into a file dialog's name field and confirms it.
void AnswerFileDialog(const QString& title, const std::string& path) {
  WhenDialog(title, [path](QDialog* d) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) QTest::mouseClick(b, Qt::LeftButton);
  });
}

// Share of the picture's pixels that are not white.
double Inked(const QImage& img) {
  if (img.isNull()) return 0;
  qint64 n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)).lightness() < 200) ++n;
  return double(n) / (double(img.width()) * img.height());
}

}  // namespace

TEST(GraphWindowJourney, AnAxisRangeChangedInItsPropertiesDialogRedrawsAndUndoesByName) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  std::string undoName;
  program.Run([&] {
    QvClearUndo();
    CQvGraphSheetView* view = LineGraphOfSquares(program.Frame());
    ASSERT_NE(view, nullptr);
    CQvGcGraph* graph = FirstGraph(view);
    ASSERT_NE(graph, nullptr);
    CQvGcAxis2D* y = graph->GetAxis2D(1, 1);
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(y->Settings().range.automatic);
    const QImage before = view->grab().toImage();
    // A click on the Y axis (beside the axes area, over its labels) selects
    // it alone; a double click there opens its properties.
    view->Select(graph);
    auto* graphShape = dynamic_cast<CQvGcGraphShape*>(view->GetSelectedShape());
    ASSERT_NE(graphShape, nullptr);
    view->Select(nullptr);
    const QRectF band = graphShape->AxisBand(y);
    ASSERT_FALSE(band.isEmpty());
    const QPoint at = view->Viewport().ToWindow(QPointF(band.left() + band.width() * 0.7, band.center().y())).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    EXPECT_EQ(view->GetSelected(), y) << "the axis is selected alone";
    bool shown = false;
    WhenDialog("Properties", [&](QDialog* d) {
      shown = true;
      QWidget* field = d->findChild<QWidget*>(QStringLiteral("field%1").arg(ATTR_AXIS_RANGE));
      QLineEdit* range = qobject_cast<QLineEdit*>(field);
      if (auto* combo = qobject_cast<QComboBox*>(field)) range = combo->lineEdit();
      if (!range) {
        ADD_FAILURE() << "the range field takes no typed range: "
                      << (field ? field->metaObject()->className() : "none");
        d->reject();
        return;
      }
      range->setFocus();
      range->selectAll();
      QTest::keyClicks(range, "0:50");
      ClickButton(d, "OK");
    });
    QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    ASSERT_TRUE(WaitUntil([&] { return shown && !FindDialog("Properties"); }));
    Settle(100);
    EXPECT_FALSE(y->Settings().range.automatic);
    EXPECT_FLOAT_EQ(y->Settings().range.low, 0.0f);
    EXPECT_FLOAT_EQ(y->Settings().range.high, 50.0f);
    const QImage after = view->grab().toImage();
    EXPECT_NE(before, after) << "the graph is drawn again on its new range";
    const std::vector<std::string> names = QvGetUndoDescriptions();
    ASSERT_FALSE(names.empty());
    undoName = names.front();
    Screenshot("graph-window-axis-range");
    // Ctrl+Z in the window brings the automatic range back, Ctrl+Y the new one.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    Settle(50);
    EXPECT_TRUE(y->Settings().range.automatic);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    Settle(50);
    EXPECT_FALSE(y->Settings().range.automatic);
    EXPECT_FLOAT_EQ(y->Settings().range.high, 50.0f);
  });
  EXPECT_FALSE(undoName.empty());
  EXPECT_NE(undoName.find("Axis"), std::string::npos) << undoName;
}

TEST(GraphWindowJourney, SaveCloseReopenFromTheRecentFilesExportAndPrintFromTheMenus) {
  TProgram program;
  ASSERT_TRUE(program.Started());
  const std::string saved = program.Path("squares.zyg"), png = program.Path("squares.png"),
                    svg = program.Path("squares.svg"), pdf = program.Path("squares.pdf");
  int pages = -1;
  QSizeF paper;
  program.Run([&] {
    CQvGraphSheetView* view = LineGraphOfSquares(program.Frame());
    ASSERT_NE(view, nullptr);
    // Save As, then Close.
    AnswerFileDialog("Save", saved);
    ASSERT_TRUE(Choose({"File", "Save As"}));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }));
    EXPECT_GT(std::filesystem::file_size(saved), 100u);
    QMdiSubWindow* window = ActiveChild();
    ASSERT_TRUE(Choose({"File", "Close"}));
    ASSERT_TRUE(WaitUntil([&] { return !program.Frame()->GetMdiArea()->subWindowList().contains(window); }));
    // The recent files' first entry opens it again.
    QAction* recent = nullptr;
    for (QAction* a : MenuItem({"File"})->menu()->actions())
      if (a->text().contains(QStringLiteral("squares.zyg"))) recent = a;
    ASSERT_NE(recent, nullptr) << "the saved sheet among the recent files";
    recent->trigger();
    ASSERT_TRUE(WaitUntil([] { return FirstGraph(ActiveWidget<CQvGraphSheetView>()) != nullptr; }));
    view = ActiveWidget<CQvGraphSheetView>();
    ASSERT_NE(FirstGraph(view)->GetPlots().size(), 0u);
    // Export Graph as PNG and as SVG.
    AnswerFileDialog("Export Graph", png);
    ASSERT_TRUE(Choose({"File", "Export Graph"}));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(png); }));
    const QImage picture(QString::fromStdString(png));
    ASSERT_FALSE(picture.isNull());
    // The page's shape (11 x 8.5 inches) and the graph's ink on it.
    EXPECT_NEAR(double(picture.width()) / picture.height(), 11.0 / 8.5, 0.02);
    EXPECT_GT(Inked(picture), 0.002);
    AnswerFileDialog("Export Graph", svg);
    ASSERT_TRUE(Choose({"File", "Export Graph"}));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(svg); }));
    QFile svgFile(QString::fromStdString(svg));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<svg")) << "an SVG document";
    EXPECT_TRUE(svgText.contains("<path") || svgText.contains("<polyline")) << "with the drawing in it";
    // Print to a PDF file through the print dialog.
    WhenDialog("Print", [&](QDialog* d) {
      auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
      ASSERT_NE(name, nullptr);
      name->setText(QString::fromStdString(pdf));
      if (!ClickButton(d, "Print")) ClickButton(d, "OK");
    });
    ASSERT_TRUE(Choose({"File", "Print Graph Sheet"}));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 500; }));
    Settle(200);
    pages = vexo::ui::testing::PdfPageCount(pdf);
    QFile pdfFile(QString::fromStdString(pdf));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdfFile.readAll();
    // The page's box: its width against its height.
    const qsizetype box = bytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    const QList<QByteArray> numbers =
        bytes.mid(box, bytes.indexOf(']', box) - box).replace('[', ' ').split(' ');
    QList<double> values;
    for (const QByteArray& n : numbers) {
      bool ok = false;
      const double v = n.toDouble(&ok);
      if (ok) values << v;
    }
    ASSERT_EQ(values.size(), 4);
    paper = QSizeF(values[2] - values[0], values[3] - values[1]);
    Screenshot("graph-window-reopened-exported-printed");
  });
  EXPECT_EQ(pages, 1);
  EXPECT_GT(paper.width(), paper.height()) << "a landscape sheet prints on landscape paper";
}
