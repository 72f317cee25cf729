// Polar and Smith charts as the user meets them: a graph sheet holding
// both saved as a file and opened again through the graph sheet template,
// the polar area and the frame moved and resized with the mouse in the
// sheet's window, saved again and read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "modload.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvgc.h"
#include "qvgedmodule.h"
#include "qvgraphview.h"
#include "qvsheetpaint.h"
#include "qvgrc.h"
#include "qvgrp.h"
#include "qvint.h"
#include "tests/ui_test_support.h"
#include "uiframe.h"

namespace {

// Radii 25 to 150 at angles -20 to 30.
struct Program : qvtest::TGraphProgram {
  Program() : TGraphProgram({{25, 50, 75, 100, 125, 150}, {-20, -10, 0, 10, 20, 30}}, 20) {}
};

using qvtest::GraphOf;

using qvtest::FormWith;
using qvtest::TypeInto;
using qvtest::ChooseIn;
using qvtest::Tick;
using qvtest::ViewOf;

// Works for polar and Smith plots alike, since both keep their column references in DataTexts. The
// columns are given as text, as they are read back after loading.
template <class P>
void Bind(P* plot, const char* d0, const char* d1) {
  plot->DataTexts().sheet = "Data1";
  plot->DataTexts().dims[0] = d0;
  plot->DataTexts().dims[1] = d1;
}

// A new graph sheet whose plot of columns 1 and 2, of the kind P, has a
// graph of its own kind G.
template <class P, class G>
void OpenSheetWithPlot(CGraphDoc*& doc, G*& graph) {
  // The ASSERT macros return only from this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. Only the plot is put on the sheet; the graph
  // around it is then looked up there.
  CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
  doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(doc, nullptr);
  CQvRef<P> plot(new P);
  Bind(plot.get(), "1", "2");
  ASSERT_TRUE(doc->GetRootObject()->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), ""));
  graph = GraphOf<G>(doc, 1);
  ASSERT_NE(graph, nullptr);
}

}  // namespace

// Sets values on two plots, a polar axes, a label block and a layout, and compares them after a
// save, a close and a load. The fractions used, such as 2.5 and 0.125, are exact in binary, so
// they can be compared with EXPECT_EQ.
TEST(PolarSheet, SavedAndReadBackWithEveryAttribute) {
  Program program;
  CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
  ASSERT_NE(tmpl, nullptr);
  auto* made = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(made, nullptr);
  CQvGraphSheet* sheet = made->GetRootObject()->GetSheetContainer();
  CQvRef<CQvPolarLinePlot> polar(new CQvPolarLinePlot);
  Bind(polar.get(), "1", "2");
  polar->Settings().lineStyle = 0;
  polar->Settings().symbolShape = QV_SYM_STAR;
  polar->Settings().symbolSize = 0.125f;
  polar->Settings().showSymbols = -2;
  ASSERT_TRUE(sheet->SetChildAt("Plot", 1, polar.get(), ""));
  CQvRef<CQvSmithPlot> smith(new CQvSmithPlot);
  Bind(smith.get(), "1", "2");
  smith->Settings().referenceImpedance = 75;
  smith->Settings().dataKind = 2;
  smith->Settings().angleUnit = 1;
  ASSERT_TRUE(sheet->SetChildAt("Plot", 2, smith.get(), ""));
  auto* graph = GraphOf<CQvGcGraphPolar>(made, 1);
  ASSERT_NE(graph, nullptr);
  CQvGcAxesPolar::Settings& p = graph->GetPolarAxes()->Polar();
  p.labelFormat = 4;
  p.labelDecimals = 2;
  // The first element is the number and the second its mode. Mode 0 means the number itself is the
  // end of the range, as the test of the radial ends below also relies on.
  p.radialMin[0] = 2.5f;
  p.radialMin[1] = 0;
  p.radialTickValue = 7;
  p.fontName = "Times New Roman";
  p.labelSource1 = "A";
  p.hidden = 1;
  auto* chart = GraphOf<CQvGcGraphSmith>(made, 2);
  ASSERT_NE(chart, nullptr);
  chart->Labels().fontSize = 14;
  chart->Labels().fontName = "Courier";
  chart->Layout().origin[0] = 0.5f;
  const std::string path = program.Path("charts.zyg");
  ASSERT_EQ(made->OnSaveDocument(path.c_str()), 1);
  // Closed before the file is opened again, so the values checked below belong to a newly loaded
  // document.
  made->OnCloseDocument();

  auto* doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(doc, nullptr);
  auto* g1 = GraphOf<CQvGcGraphPolar>(doc, 1);
  ASSERT_NE(g1, nullptr) << "the polar graph came back as one";
  int16_t count = 0;
  // The graph could build its own axes while loading and then also receive the saved one, so the
  // count is checked before the settings.
  ASSERT_TRUE(g1->GetChildCount("AxesPolar", count));
  EXPECT_EQ(count, 1) << "one axes, not a second one made on loading";
  const CQvGcAxesPolar::Settings& q = g1->GetPolarAxes()->Polar();
  EXPECT_EQ(q.labelFormat, 4);
  EXPECT_EQ(q.labelDecimals, 2);
  EXPECT_EQ(q.radialMin[0], 2.5f);
  EXPECT_EQ(q.radialMin[1], 0);
  EXPECT_EQ(q.radialTickValue, 7);
  EXPECT_EQ(q.fontName, "Times New Roman");
  EXPECT_EQ(q.labelSource1, "A");
  EXPECT_EQ(q.hidden, 1);
  ASSERT_EQ(g1->GetPlots().size(), 1u);
  auto* pl = dynamic_cast<CQvPolarLinePlot*>(g1->GetPlots().front());
  ASSERT_NE(pl, nullptr);
  EXPECT_EQ(pl->Settings().lineStyle, 0);
  // Nothing above sets this id, so the loaded plot has to supply it by itself.
  EXPECT_EQ(pl->GetCreationCommandId(), 28152);
  EXPECT_EQ(pl->Settings().symbolShape, QV_SYM_STAR);
  EXPECT_EQ(pl->Settings().symbolSize, 0.125f);
  EXPECT_EQ(pl->Settings().showSymbols, -2);
  EXPECT_EQ(pl->DataTexts().dims[1], "2");
  auto* g2 = GraphOf<CQvGcGraphSmith>(doc, 2);
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->Labels().fontSize, 14);
  EXPECT_EQ(g2->Labels().fontName, "Courier");
  EXPECT_EQ(g2->Layout().origin[0], 0.5f);
  ASSERT_EQ(g2->GetPlots().size(), 1u);
  auto* sp = dynamic_cast<CQvSmithPlot*>(g2->GetPlots().front());
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->Settings().referenceImpedance, 75);
  EXPECT_EQ(sp->Settings().dataKind, 2);
  EXPECT_EQ(sp->Settings().angleUnit, 1);
  doc->OnCloseDocument();
}

// Runs a chain of drags on one graph, each starting from where the last one left the area and the
// frame. The order of the steps therefore matters, and so does the undo in the middle, which takes
// back only the resize.
TEST(PolarSheet, ThePolarAreaAndTheFrameAreEditedWithTheMouse) {
  Program program;
  CGraphDoc* doc = nullptr;
  CQvGcGraphPolar* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvPolarLinePlot>(doc, graph)));
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  // The zoom has to be set before the pixels per inch are read, as the drags below are measured in
  // pixels at this zoom.
  view->SetZoom(50);
  const double ppi = view->Viewport().PixelsPerInch();
  // A live reference into the graph: it shows each edit at once, which is why the starting values
  // are copied into plain floats below.
  const CQvGcGraph::Data& L = graph->Layout();
  // Takes a page position in inches, the unit of the layout, and gives the pixel in the view.
  auto at = [&](double x, double y) {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  };
  // The move to the halfway point makes the drag arrive as more than one mouse move, as it would
  // from a hand.
  auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  };
  const float fx = L.origin[0], fy = L.origin[1], fw = L.size[0], fh = L.size[1];
  const float ax = L.areaOrigin[0], ay = L.areaOrigin[1];
  // A press inside the polar area takes the area: dragged by half an inch
  // right and a quarter down, within the frame.
  const QRectF sq = graph->PolarSquare();
  const QPoint inside = at(sq.center().x() + 0.7, sq.center().y() + 0.3);
  // The casts drop part of a pixel, which is why the results are compared within 0.03. At 50
  // pixels an inch, a quarter inch is 12.5 pixels, sent as 12, or 0.24 inch.
  drag(inside, inside + QPoint(static_cast<int>(ppi / 2), static_cast<int>(ppi / 4)));
  EXPECT_NEAR(L.areaOrigin[0], ax + 0.5, 0.03);
  EXPECT_NEAR(L.areaOrigin[1], ay + 0.25, 0.03);
  // What must not move at all is held to a much tighter tolerance than what was dragged.
  EXPECT_NEAR(L.origin[0], fx, 1e-4) << "the frame stays";
  EXPECT_NEAR(L.size[1], fh, 1e-4);
  EXPECT_TRUE(doc->IsModified());

  // The area's lower right corner dragged out by an inch and a half: the
  // square grows by the smaller of the two moves, and the frame grows to
  // hold it.
  const QRectF moved = graph->PolarSquare();
  const QPoint corner = at(moved.right(), moved.bottom());
  drag(corner, corner + QPoint(static_cast<int>(ppi), static_cast<int>(ppi / 2)));
  // The area started 6 wide and the corner moved 1 inch across and 0.5 down, so the smaller move
  // gives 6 + 0.5 on both sides.
  EXPECT_NEAR(L.areaSize[0], 6.5, 0.03);
  EXPECT_NEAR(L.areaSize[1], 6.5, 0.03);
  // The area's origin counts from the frame's, so its lower edge on the page is the sum of frame
  // origin, area origin and area size.
  const double bottom = L.origin[1] + L.areaOrigin[1] + L.areaSize[1];
  EXPECT_NEAR(L.origin[1] + L.size[1], bottom, 0.03) << "the frame takes the area in";
  // The frame grows downwards only; its top edge keeps its place.
  EXPECT_NEAR(L.origin[1], fy, 1e-3);
  // The sheet's picture shows the grown area's rim where the item put it.
  std::string png;
  ASSERT_TRUE(QvRenderSheetPicture(doc->GetRootObject(), "image/png", 0, 0, png));
  QImage shot;
  ASSERT_TRUE(shot.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                static_cast<int>(png.size()), "PNG"));
  QDir().mkpath(QVGRP_ARTEFACT_DIR);
  shot.save(QString(QVGRP_ARTEFACT_DIR) + "/editor-polar-area.png");
  const QRectF grown = graph->PolarSquare();
  // The page is 11 by 8.5 inches, so these are the picture's pixels per inch across and down,
  // whatever size it was rendered at.
  const double kx = shot.width() / 11.0, ky = shot.height() / 8.5;
  // The limit of 160 out of 255 also accepts a thin line that smoothing has turned grey.
  auto dark = [&](double x, double y) {
    const QColor c(shot.pixel(static_cast<int>(x * kx), static_cast<int>(y * ky)));
    return c.lightness() < 160;
  };
  // The rim is thin and its position is rounded to pixels, so five neighbouring columns are tried.
  // Dividing dx by kx turns pixels back into inches.
  bool rim = false;
  for (int dx = -2; dx <= 2; ++dx)
    rim = rim || dark(grown.left() + dx / kx, grown.center().y());
  EXPECT_TRUE(rim) << "the rim at the area's left edge";
  // Shows that the dark pixel found above is a line and not a dark background.
  EXPECT_FALSE(dark(grown.left() - 0.4, grown.center().y())) << "nothing outside it";
  // The area and the frame it pushed out went as one step, and come back
  // as one.
  ASSERT_TRUE(QvUndoLastCommand(1));
  // Undo puts back stored values and not dragged ones, so the tight tolerance applies again.
  EXPECT_NEAR(L.areaSize[0], 6, 1e-4);
  EXPECT_NEAR(L.size[1], fh, 1e-4);
  EXPECT_NEAR(L.areaOrigin[0], ax + 0.5, 0.03) << "the move before it stays";

  // A press on the frame outside the area takes the frame: moved by half
  // an inch, the area moves with it.
  const float ax2 = L.areaOrigin[0], ay2 = L.areaOrigin[1];
  // The point has to lie inside the frame but clear of the area, or the press would take the area
  // as in the first drag.
  const QPoint onFrame = at(L.origin[0] + 0.3, L.origin[1] + 0.3);
  drag(onFrame, onFrame + QPoint(static_cast<int>(ppi / 2), static_cast<int>(ppi / 2)));
  EXPECT_NEAR(L.origin[0], fx + 0.5, 0.03);
  EXPECT_NEAR(L.origin[1], fy + 0.5, 0.03);
  // The area's origin is relative to the frame, so an unchanged value here means that it travelled
  // along on the page.
  EXPECT_NEAR(L.areaOrigin[0], ax2, 1e-4);
  EXPECT_NEAR(L.areaOrigin[1], ay2, 1e-4);

  // The frame's right middle handle: a centred widening, the area scales.
  const float w0 = L.size[0], aw = L.areaSize[0];
  const QPoint right = at(L.origin[0] + L.size[0], L.origin[1] + L.size[1] / 2);
  drag(right, right + QPoint(static_cast<int>(ppi), 0));
  EXPECT_NEAR(L.size[0], w0 + 1.0, 0.03);
  // The area keeps its share of the frame's width. With a frame 9 wide and an area 6 wide, one
  // inch more gives 6 * 10 / 9, about 6.67.
  EXPECT_NEAR(L.areaSize[0], aw * (w0 + 1.0) / w0, 0.05);
  (void)fw;

  const std::string path = program.Path("edited.zyg");
  ASSERT_EQ(doc->OnSaveDocument(path.c_str()), 1);
  // Copied before the close, because L refers into the graph of the document that is about to go.
  const float sx = L.size[0], sy = L.size[1], ox = L.areaOrigin[0];
  doc->OnCloseDocument();
  auto* again = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(again, nullptr);
  auto* back = GraphOf<CQvGcGraphPolar>(again, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->Layout().size[0], sx, 1e-4);
  EXPECT_NEAR(back->Layout().size[1], sy, 1e-4);
  EXPECT_NEAR(back->Layout().areaOrigin[0], ox, 1e-4);
  again->OnCloseDocument();
}

// Runs the button's path from a data sheet selection to a finished graph, once for the polar
// button and once for the Smith button.
TEST(PolarPalette, ThePolarLineButtonPlotsTheSelectedColumnsInAPolarGraph) {
  // The bindings the extension made leave with the editor, before it goes.
  // The program's broadcast reaches the data system's export (it keeps the
  // registry) and the extension's.
  qvtest::TExtensionSession palette;
  {
    Program program;
    ASSERT_EQ(palette.Start("qvgrp", true), 5) << "one binding a button, the empty charts' among them";
    int32_t id = -1;
    ASSERT_EQ(DSCreateSheet(program.context, "Polar", &id, 0), 0);
    // The two columns end at different values, 8 and 5.6, so the range checked further down tells
    // which of them became the radii.
    for (int r = 1; r <= 8; ++r) {
      DSSetFloatCell(id, 1, r, static_cast<float>(r));
      DSSetFloatCell(id, 2, r, static_cast<float>(r * 0.7));
    }
    auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
    ASSERT_NE(sheet, nullptr);
    // The selection has to stand before CreateGraphFromSelection is called, which takes no columns
    // or rows of its own.
    sheet->SelectColumns(1, 2, 0);
    sheet->SelectRows(-2, -2, 0);
    CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
    // Each button gets a new document, so its graph is the first one there and can be looked up
    // under index 1 both times.
    for (uint16_t button : {uint16_t{28157}, uint16_t{28159}}) {
      auto* doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(nullptr, 1));
      ASSERT_NE(doc, nullptr);
      const std::string name = doc->GetRootObject()->GetName();
      int16_t kind = 0, flag = 0;
      // The target sheet is passed by name, and flag is expected to come back as 1.
      sheet->CreateGraphFromSelection(button, name.c_str(), &kind, &flag);
      EXPECT_EQ(flag, 1);
      if (button == 28157) {
        auto* graph = GraphOf<CQvGcGraphPolar>(doc, 1);
        ASSERT_NE(graph, nullptr) << "the polar button makes a polar graph";
        ASSERT_EQ(graph->GetPlots().size(), 1u);
        auto* plot = dynamic_cast<CQvPolarLinePlot*>(graph->GetPlots().front());
        ASSERT_NE(plot, nullptr);
        EXPECT_EQ(plot->DataTexts().sheet, "Polar");
        EXPECT_EQ(plot->GetDataCount(0), 8);
        EXPECT_EQ(plot->GetDataCount(1), 8);
        // The range is worked out on request, so ComputeRange comes before GetRangeLast is read.
        graph->GetPolarAxes()->ComputeRange(0);
        EXPECT_FLOAT_EQ(graph->GetPolarAxes()->GetRangeLast(0), 8) << "the radii are the first column";
      } else {
        auto* graph = GraphOf<CQvGcGraphSmith>(doc, 1);
        ASSERT_NE(graph, nullptr) << "the Smith button makes a Smith graph";
        ASSERT_EQ(graph->GetPlots().size(), 1u);
        EXPECT_NE(dynamic_cast<CQvSmithPlot*>(graph->GetPlots().front()), nullptr);
      }
      doc->OnCloseDocument();
    }
    palette.Exit();
  }
  // Reached only after the inner block has ended and destroyed program, while Exit ran when it was
  // still alive.
  palette.Free();
}

TEST(PolarSheet, ADoubleClickedPolarGraphShowsItsAxesPagesAndOkIsOneStep) {
  Program program;
  // Installed before the first double click, since the test depends on the command dialogs it
  // brings up.
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraphPolar* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvPolarLinePlot>(doc, graph)));
  CQvGcAxesPolar* axes = graph->GetPolarAxes();
  ASSERT_NE(axes, nullptr);
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  view->SetZoom(50);
  const CQvGcGraph::Data& L = graph->Layout();
  const QRectF sq = graph->PolarSquare();
  // This point serves both double clicks. That works because the first dialog is confirmed without
  // a change, so the area is still under it.
  const QPoint inside =
      view->Viewport().ToWindow(QPointF(sq.center().x() * 455, sq.center().y() * 455)).toPoint();
  const float size = L.areaSize[0], across = L.areaOrigin[0], down = L.areaOrigin[1];
  const int16_t ticks = axes->Polar().radialTicks;

  // Confirmed as shown: the radius field shows the radius of the area (half
  // its size), and nothing changes (the size is not doubled).
  std::vector<std::string> captions;
  std::string shownRadius = "?";
  // The handler has to be in place before the double click, as a modal dialog keeps control until
  // it is closed. It collects what it sees in outer variables, and the flag behind done tells when
  // it has run.
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    captions = dialog->GetPageCaptions();
    CQvBindingForm* form = FormWith(dialog, 3168);
    if (form) shownRadius = form->FieldText(3168);
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  int before = QvGetUndoCount();
  QTest::mouseDClick(view, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return *done; }));
  for (const char* want : {"Polar Axes", "Polar Labels", "Polar Ticks"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), want), captions.end()) << want;
  EXPECT_EQ(shownRadius, "3") << "the 6 wide area";
  // Reading the field as a diameter, or writing the shown radius back as a width, would show up
  // here as a changed size.
  EXPECT_FLOAT_EQ(L.areaSize[0], size);
  EXPECT_FLOAT_EQ(L.areaOrigin[0], across);
  EXPECT_EQ(QvGetUndoCount(), before) << "no step for a page confirmed unchanged";

  // A radius of 2 and two radial ticks: the graph's area is 4 wide and
  // centred in a frame 9 across, the axes take the ticks, in one step.
  done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    // The two fields belong to different objects, the radius to the graph's area and the ticks to
    // the axes, yet one confirmation must store both.
    TypeInto(FormWith(dialog, 3168), 3168, "2");
    ChooseIn(FormWith(dialog, 3026), 3026, "Inside");
    QTest::keyClick(FormWith(dialog, 3168)->GetField(3168), Qt::Key_Return);
  });
  QTest::mouseDClick(view, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return *done; }));
  // Radius 2 gives a width of 4, and centring it in the 9 wide frame puts the origin at (9 - 4) /
  // 2 = 2.5.
  EXPECT_FLOAT_EQ(L.areaSize[0], 4);
  EXPECT_FLOAT_EQ(L.areaSize[1], 4);
  EXPECT_FLOAT_EQ(L.areaOrigin[0], 2.5f);
  EXPECT_FLOAT_EQ(L.areaOrigin[1], down) << "the top field was left alone";
  // The choice \"Inside\" is stored as 2.
  EXPECT_EQ(axes->Polar().radialTicks, 2);
  EXPECT_EQ(QvGetUndoCount(), before + 1);

  // Saved and read back with the page's values.
  const std::string path = program.Path("paged.zyg");
  // Saved before the undo, so the file holds the page's values while the open document goes back
  // to the old ones. The reload at the end can then only get them from the file.
  ASSERT_EQ(doc->OnSaveDocument(path.c_str()), 1);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_FLOAT_EQ(L.areaSize[0], size) << "undone as one step";
  EXPECT_FLOAT_EQ(L.areaOrigin[0], across);
  EXPECT_EQ(axes->Polar().radialTicks, ticks);
  doc->OnCloseDocument();
  auto* again = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(again, nullptr);
  auto* back = GraphOf<CQvGcGraphPolar>(again, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->Layout().areaSize[0], 4);
  EXPECT_FLOAT_EQ(back->Layout().areaOrigin[0], 2.5f);
  EXPECT_EQ(back->GetPolarAxes()->Polar().radialTicks, 2);
  again->OnCloseDocument();
}

// Opens the dialog straight from the plot object, types a new reference impedance and checks that
// it is stored and undone as one step.
TEST(PolarSheet, ASmithPlotsPagesSetItsReferenceAndAngleUnit) {
  Program program;
  QvInstallCommandDialogs();
  CQvMultiDocTemplate* tmpl = QvGetGraphSheetTemplate();
  auto* doc = dynamic_cast<CGraphDoc*>(tmpl->OpenDocumentFile(nullptr, 1));
  ASSERT_NE(doc, nullptr);
  CQvRef<CQvSmithPlot> smith(new CQvSmithPlot);
  Bind(smith.get(), "1", "2");
  ASSERT_TRUE(doc->GetRootObject()->GetSheetContainer()->SetChildAt("Plot", 1, smith.get(), ""));
  std::vector<std::string> captions;
  std::string shown;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    captions = dialog->GetPageCaptions();
    CQvBindingForm* form = FormWith(dialog, 1273);
    if (form) shown = form->FieldText(1273);
    TypeInto(form, 1273, "75");
    QTest::keyClick(form->GetField(1273), Qt::Key_Return);
  });
  const int before = QvGetUndoCount();
  QvShowObjectProperties(smith.get());
  // QvShowObjectProperties is expected to return only after the dialog has closed, so the flag is
  // checked at once, without the waiting a double click needs.
  ASSERT_TRUE(*done);
  // The plot's own page holds both, and the two setting pages do not
  // show them again.
  EXPECT_EQ(captions, std::vector<std::string>{"Smith Plot"});
  // The field first shows 50, the value that the undo below has to bring back after 75 was stored.
  EXPECT_EQ(shown, "50");
  EXPECT_FLOAT_EQ(smith->Settings().referenceImpedance, 75);
  EXPECT_EQ(QvGetUndoCount(), before + 1);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_FLOAT_EQ(smith->Settings().referenceImpedance, 50);
  doc->OnCloseDocument();
}

// The axes and the graph share the same spot on the page, so the place of the click decides which
// of them is selected.
TEST(PolarSheet, ThePolarAxesArePickedOnTheirOwnAtTheRimAndShowTheirPages) {
  Program program;
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraphPolar* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvPolarLinePlot>(doc, graph)));
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  view->SetZoom(50);
  const QRectF sq = graph->PolarSquare();
  auto at = [&](double x, double y) {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  };
  // On the rim: the axes; a little inside it: the graph.
  QTest::mouseClick(view, Qt::LeftButton, {}, at(sq.right(), sq.center().y()));
  EXPECT_EQ(view->GetSelected(), graph->GetPolarAxes());
  // A point 0.3 inch in from the right edge is already far enough from the rim for the graph to be
  // taken instead.
  QTest::mouseClick(view, Qt::LeftButton, {}, at(sq.right() - 0.3, sq.center().y()));
  EXPECT_EQ(view->GetSelected(), graph);
  std::string command;
  std::vector<std::string> captions;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    command = dialog->GetCommand()->GetCommandName();
    captions = dialog->GetPageCaptions();
    // Cancelled, because only the command and the pages are of interest here.
    dialog->EndDialog(vexo::ui::ID_CANCEL);
  });
  QTest::mouseDClick(view, Qt::LeftButton, {}, at(sq.center().x(), sq.top()));
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return *done; }));
  // The command's name is what tells this dialog apart, since the polar graph's own dialog shows
  // the same three pages.
  EXPECT_EQ(command, "SetAxesPolarSpecs") << "the axes' own properties";
  for (const char* want : {"Polar Axes", "Polar Labels", "Polar Ticks"})
    EXPECT_NE(std::find(captions.begin(), captions.end(), want), captions.end()) << want;
  doc->OnCloseDocument();
}

namespace {

// Pixels of a picture near a colour.
int PixelsNear(const QImage& picture, QColor want, int tolerance = 40) {
  // Converted to one known format first, so that pictures of differing formats are counted alike.
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c(img.pixel(x, y));
      // Each channel has to be within the tolerance on its own. At 40, a difference of 39 still
      // counts and one of 40 does not, which lets softened edge pixels in.
      if (std::abs(c.red() - want.red()) < tolerance && std::abs(c.green() - want.green()) < tolerance &&
          std::abs(c.blue() - want.blue()) < tolerance)
        ++n;
    }
  return n;
}

// Dark pixels: the grid, its labels and the axes lines.
int DarkPixels(const QImage& picture) {
  // Lightness runs from 0 for black to 255 for white, so the limit of 90 leaves out the page and
  // pale smoothing.
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)).lightness() < 90) ++n;
  return n;
}

}  // namespace

// Checks a dialog change three ways: in the graph's values, in the pixels of the view and in the
// undo list. Then it does the same for hiding the axes.
TEST(PolarSheet, TheAxesColourRadiusAndShowAxesChosenInThePolarGraphsDialogShowOnThePageAndUndoAsOneNamedStep) {
  Program program;
  QvInstallCommandDialogs();
  // Steps left from earlier work would otherwise mix with the names and counts read below.
  QvClearUndo();
  CGraphDoc* doc = nullptr;
  CQvGcGraphPolar* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvPolarLinePlot>(doc, graph)));
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  view->SetZoom(50);
  const QRectF sq = graph->PolarSquare();
  const QPoint inside =
      view->Viewport().ToWindow(QPointF(sq.center().x() * 455, sq.center().y() * 455)).toPoint();
  const QColor ltRed = QvColorFromIndex(12);
  // Kept as the reference picture, taken before any click has selected something in the view.
  const QImage before = view->grab().toImage();
  ASSERT_LT(PixelsNear(before, ltRed), 20) << "no light red before";

  // The axes in light red, picked from the colour list; the radius typed.
  std::string title, shownColour, shownShow;
  bool colourIsAList = false, showIsABox = false;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    CQvBindingForm* form = FormWith(dialog, 3011);
    ASSERT_NE(form, nullptr);
    // The kinds of the fields and their first contents are only recorded here and are checked once
    // the dialog has closed.
    colourIsAList = qobject_cast<QComboBox*>(form->GetField(3011)) != nullptr;
    showIsABox = qobject_cast<QCheckBox*>(form->GetField(3030)) != nullptr;
    if (auto* c = qobject_cast<QComboBox*>(form->GetField(3011))) shownColour = c->currentText().toStdString();
    shownShow = form->FieldText(3030);
    ChooseIn(form, 3011, "Lt Red");
    TypeInto(form, 3168, "2.5");
    QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
  });
  QTest::mouseDClick(view, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return *done; }));
  // A search from the end that may only match at position 0 is a test for a prefix. The rest of
  // the title is left open.
  EXPECT_EQ(title.rfind("Polar Graph Properties - ", 0), 0u) << title;
  EXPECT_TRUE(colourIsAList);
  EXPECT_TRUE(showIsABox);
  EXPECT_EQ(shownColour, "Black") << "the axes as drawn";
  EXPECT_EQ(shownShow, "1") << "the axes show";
  EXPECT_FLOAT_EQ(graph->Layout().areaSize[0], 5.0f) << "twice the radius";
  // Gives the view time to repaint before it is grabbed.
  QTest::qWait(50);
  const QImage red = view->grab().toImage();
  EXPECT_GT(PixelsNear(red, ltRed), 100) << "the rim and the radial axis drawn in light red";
  // The front entry is the newest step, which is why the name is looked for there.
  const std::vector<std::string> names = QvGetUndoDescriptions();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front().rfind("Change Polar Graph", 0), 0u) << names.front();
  const int steps = QvGetUndoCount();

  // Undone in one step: the picture of before.
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(QvGetUndoCount(), steps - 1);
  // The double click left the graph selected, and selection marks in the view would spoil the
  // exact comparison of pictures that follows.
  view->Select(nullptr);
  QTest::qWait(50);
  EXPECT_FLOAT_EQ(graph->Layout().areaSize[0], 6.0f);
  EXPECT_EQ(view->grab().toImage(), before) << "the page as it was";

  // Show axes cleared: the grid and its labels go, the plot stays.
  done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    // The box says show while the setting says hidden, so clearing it must store 1.
    Tick(FormWith(dialog, 3030), 3030, false);
    QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
  });
  QTest::mouseDClick(view, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return *done; }));
  EXPECT_EQ(graph->GetPolarAxes()->Polar().hidden, 1);
  QTest::qWait(50);
  // The plot remains and has dark pixels of its own, so the count is compared with half of the
  // earlier one and not with zero.
  EXPECT_LT(DarkPixels(view->grab().toImage()), DarkPixels(before) / 2) << "no grid drawn";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(graph->GetPolarAxes()->Polar().hidden, 0);
  doc->OnCloseDocument();
}

// Each text is typed into a new dialog and confirmed with OK. The dialog has to refuse it, leaving
// both the value and the undo count as they were.
TEST(PolarSheet, ANumberTheTicksPageCannotTakeKeepsTheDialogOpenAndChangesNothing) {
  Program program;
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraphPolar* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvPolarLinePlot>(doc, graph)));
  CQvGcAxesPolar::Settings& p = graph->GetPolarAxes()->Polar();
  const float spokes = p.angularTickValue;
  // One number beyond a full turn, one that gives no interval at all, and one text that is no
  // number.
  for (const char* typed : {"400", "0", "many"}) {
    bool stillOpen = false;
    auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
      CQvBindingForm* form = FormWith(dialog, 3000);
      ASSERT_NE(form, nullptr);
      TypeInto(form, 3000, typed);
      QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
      // Read right after the click on OK. The dialog is then cancelled by hand, because
      // QvShowObjectProperties would not return while it stays open.
      stillOpen = dialog->isVisible();
      dialog->EndDialog(vexo::ui::ID_CANCEL);
    });
    const int before = QvGetUndoCount();
    QvShowObjectProperties(graph);
    ASSERT_TRUE(*done);
    EXPECT_TRUE(stillOpen) << typed;
    EXPECT_FLOAT_EQ(p.angularTickValue, spokes);
    EXPECT_EQ(QvGetUndoCount(), before);
  }
  doc->OnCloseDocument();
}

// The chart colour is kept in the layout's axes frame colour, so the test reads it there and also
// counts the pixels drawn with it.
TEST(PolarSheet, TheChartColourOfTheSmithGraphsDialogColoursItsRim) {
  Program program;
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraphSmith* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvSmithPlot>(doc, graph)));
  CQvGraphSheetView* view = ViewOf(doc);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
  view->SetZoom(50);
  const QColor green = QvColorFromIndex(10);
  ASSERT_LT(PixelsNear(view->grab().toImage(), green), 20);
  // Starts as true, so the check for a missing field fails too if the handler never gets to it.
  bool offered = true;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    CQvBindingForm* form = FormWith(dialog, 3011);
    ASSERT_NE(form, nullptr);
    offered = form->GetField(3030) != nullptr;
    ChooseIn(form, 3011, "Lt Green");
    QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
  });
  QvShowObjectProperties(graph);
  ASSERT_TRUE(*done);
  EXPECT_FALSE(offered) << "a Smith graph has no switch to hide its chart";
  // \"Lt Green\" is colour index 10, the same index the expected pixel colour was taken from.
  EXPECT_EQ(graph->Layout().axesFrameColor, 10);
  QTest::qWait(50);
  EXPECT_GT(PixelsNear(view->grab().toImage(), green), 200) << "the rim in light green";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(graph->Layout().axesFrameColor, 0);
  doc->OnCloseDocument();
}

// Each radial end is a pair of number and mode, and each tick interval has a mode beside its
// value. The test checks that typing a number or choosing an entry sets the right half of each.
TEST(PolarSheet, TheRadialEndsAndTickIntervalsTypedOrChosenOnThePagesTakeTheirModes) {
  Program program;
  QvInstallCommandDialogs();
  CGraphDoc* doc = nullptr;
  CQvGcGraphPolar* graph = nullptr;
  ASSERT_NO_FATAL_FAILURE((OpenSheetWithPlot<CQvPolarLinePlot>(doc, graph)));
  CQvGcAxesPolar::Settings& p = graph->GetPolarAxes()->Polar();
  std::string from, to, every;
  auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
    // The first texts are read before anything is typed, as they show how the stored modes appear
    // on the pages.
    from = FormWith(dialog, 3081)->FieldText(3081);
    to = FormWith(dialog, 3080)->FieldText(3080);
    every = FormWith(dialog, 3047)->FieldText(3047);
    ChooseIn(FormWith(dialog, 1343), 1343, "Minimum at the Centre");
    TypeInto(FormWith(dialog, 3081), 3081, "20");
    ChooseIn(FormWith(dialog, 3080), 3080, "Data Maximum");
    TypeInto(FormWith(dialog, 3047), 3047, "25");
    TypeInto(FormWith(dialog, 3000), 3000, "45");
    QTest::mouseClick(dialog->GetControl(vexo::ui::ID_OK), Qt::LeftButton);
  });
  // Set after the handler was registered but before the dialog opens. The handler runs only then,
  // so it finds the fixed end of 500.
  p.radialMax[1] = 0;
  p.radialMax[0] = 500;
  QvShowObjectProperties(graph);
  ASSERT_TRUE(*done);
  EXPECT_EQ(from, "Data Minimum");
  EXPECT_EQ(to, "500") << "a fixed end shows its number";
  EXPECT_EQ(every, "Auto") << "the rings are counted";
  EXPECT_NE(p.radialOrigin, 2);
  EXPECT_FLOAT_EQ(p.radialMin[0], 20);
  EXPECT_FLOAT_EQ(p.radialMin[1], 0) << "a value";
  // Choosing the entry changes the mode to 1. Only the mode is checked, since the data then
  // decides the end.
  EXPECT_FLOAT_EQ(p.radialMax[1], 1) << "the data's largest radius";
  EXPECT_FLOAT_EQ(p.radialTickValue, 25);
  EXPECT_EQ(p.radialTickMode, 1) << "an interval";
  EXPECT_FLOAT_EQ(p.angularTickValue, 45);
  EXPECT_EQ(p.angularTickMode, 1);
  // The tick count is read after ComputeRange has run for direction 1, the angular one. A full
  // turn of 360 degrees at 45 each gives 8.
  graph->GetPolarAxes()->ComputeRange(1);
  EXPECT_EQ(graph->GetPolarAxes()->GetTickCount(1), 8) << "a spoke every 45 degrees";
  doc->OnCloseDocument();
}
