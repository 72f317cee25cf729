// The drawing tools used in the graph sheet window as a user uses them: a
// tool of the palette picked, the object dragged out on the page, moved by
// its body and reshaped by a handle; the sheet saved, opened again and
// saved once more to the same bytes; the page's picture against its
// reference.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>
#include <iterator>

#include "dsstartup.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "imagecompare.h"
#include "modload.h"
#include "qvarc.h"
#include "qvarrow.h"
#include "qvdraw.h"
#include "qvradius.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvint.h"
#include "qvsheetpaint.h"
#include "tests/ui_test_support.h"
#include "uiframe.h"

namespace {

HQVMODULE g_module = nullptr;

int16_t Broadcast(const char* entry, void* argument) {
  using Entry = void* (*)(void*);
  if (auto e = reinterpret_cast<Entry>(QvGetProcAddress(g_module, entry))) e(argument);
  return 1;
}

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(1000, 760);
    frame.show();
    QVINTINIT();
    ASSERT_EQ(QVDATASYSINIT(), 0);
    QvEnableUndo(20);
    g_module = QvLoadModule("qvgra");
    ASSERT_NE(g_module, nullptr) << QvModuleError();
    reinterpret_cast<int (*)()>(QvGetProcAddress(g_module, "INITQVEXTENSION"))();
    QvStartGraphEditor();
    ASSERT_EQ(QvBroadcastGraphBindings(Broadcast), 29);
    doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
    ASSERT_NE(doc, nullptr);
    ShowView();
  }
  void TearDown() override {
    QvEndGraphEditor();
    QvGetProjectObject()->CloseAll();
    reinterpret_cast<void (*)()>(QvGetProcAddress(g_module, "EXITQVEXTENSION"))();
    QvFreeModule(g_module);
    QVDATASYSEXIT();
    QVINTEXIT();
  }
  void ShowView() {
    view = nullptr;
    for (CQvView* v : doc->GetViews())
      if (auto* g = dynamic_cast<CQvGraphSheetView*>(v)) view = g;
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->isVisible(); }));
    view->SetZoom(50);
    ppi = view->Viewport().PixelsPerInch();
  }
  QPoint At(double x, double y) const {
    return view->Viewport().ToWindow(QPointF(x * 455, y * 455)).toPoint();
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
  }
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    const CQvObList& children = doc->GetRootObject()->GetSheetContainer()->GetOrderedChildren();
    for (POSITION pos = children.GetHeadPosition(); pos;)
      if (auto* t = dynamic_cast<T*>(children.GetNext(pos))) out.push_back(t);
    return out;
  }
  // The sheet's records up to its named lists: those are a hash map that
  // the class library's map writes in its own order, which each reading
  // may turn round.
  static std::string Records(const std::string& file) {
    return file.substr(0, file.find("CQvYamYam"));
  }
  CQvBox* BoxOfStyle(int16_t style) {
    for (CQvBox* b : All<CQvBox>())
      if (b->D().style == style) return b;
    return nullptr;
  }
  std::string Save(const std::string& path) {
    EXPECT_EQ(doc->OnSaveDocument(path.c_str()), 1);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Reopen(const std::string& path) {
    doc->OnCloseDocument();
    doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(path.c_str(), 1));
    ASSERT_NE(doc, nullptr);
    ShowView();
  }
  QImage Picture() {
    std::string png;
    EXPECT_TRUE(QvRenderSheetPicture(doc->GetRootObject(), "image/png", 5.5f, 4.25f, png));
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return img.convertToFormat(QImage::Format_RGB32);
  }

  vexo::ui::CUiMainFrame frame;
  QTemporaryDir dir;
  CGraphDoc* doc = nullptr;
  CQvGraphSheetView* view = nullptr;
  double ppi = 48;
};

}  // namespace

TEST_F(Tools, ALineIsDrawnOutMovedAndReshapedThenSavedAndOpenedAgain) {
  view->SetTool(41251);
  Drag(At(1, 1), At(3, 2));
  EXPECT_EQ(view->GetTool(), 0) << "the tool is put down after use";
  ASSERT_EQ(All<CQvLine>().size(), 1u);
  CQvLine* line = All<CQvLine>().front();
  EXPECT_EQ(view->GetSelected(), line);
  EXPECT_NEAR(line->D().start.x, 1, 0.03);
  EXPECT_NEAR(line->D().start.y, 1, 0.03);
  EXPECT_NEAR(line->D().end.x, 3, 0.03);
  EXPECT_NEAR(line->D().end.y, 2, 0.03);
  // Moved by its body an inch to the right.
  Drag(At(2, 1.5), At(3, 1.5));
  EXPECT_NEAR(line->D().start.x, 2, 0.03);
  EXPECT_NEAR(line->D().end.x, 4, 0.03);
  EXPECT_NEAR(line->D().end.y, 2, 0.03);
  // Its end pulled down to (4, 4).
  Drag(At(4, 2), At(4, 4));
  EXPECT_NEAR(line->D().end.y, 4, 0.03);
  EXPECT_NEAR(line->D().start.y, 1, 0.03) << "the other end stays";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_NEAR(line->D().end.y, 2, 0.03) << "a handle drag is one undo step";

  // A symbol tool clicked on the page: a symbol of its style round the click.
  view->SetTool(41208);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(6, 5));
  ASSERT_EQ(All<CQvSymbol>().size(), 1u);
  CQvSymbol* symbol = All<CQvSymbol>().front();
  EXPECT_EQ(symbol->D().style, 6);
  EXPECT_NEAR(symbol->D().anchor.x, 6, 0.03);
  EXPECT_NEAR(symbol->D().anchor.y, 5, 0.03);
  // A corner pulled out makes it bigger, the centre staying.
  const float size0 = symbol->D().size;
  const QPoint corner = At(6 + size0 / 2, 5 + size0 / 2);
  Drag(corner, corner + QPoint(static_cast<int>(ppi / 4), static_cast<int>(ppi / 4)));
  EXPECT_NEAR(symbol->D().size, size0 + 0.5, 0.05);
  EXPECT_NEAR(symbol->D().anchor.x, 6, 0.03);
  // Dragged by its body half an inch up.
  Drag(At(6, 5), At(6, 4.5));
  EXPECT_NEAR(symbol->D().anchor.y, 4.5, 0.03);
  const float size1 = symbol->D().size;
  const CQvCoord2D start = line->D().start, end = line->D().end;

  QDir().mkpath(QVGRA_ARTEFACT_DIR);
  view->grab().save(QString(QVGRA_ARTEFACT_DIR) + "/editor-line-symbol.png");
  const QImage before = Picture();
  const std::string failure = QvCheckAgainstReference(before, QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "line-symbol", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;

  const std::string path = QDir(dir.path()).filePath("drawing.zyg").toStdString();
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvLine>().size(), 1u);
  ASSERT_EQ(All<CQvSymbol>().size(), 1u);
  CQvLine* l = All<CQvLine>().front();
  CQvSymbol* s = All<CQvSymbol>().front();
  EXPECT_EQ(l->D().start.x, start.x);
  EXPECT_EQ(l->D().end.y, end.y);
  EXPECT_EQ(l->D().width, 25);
  EXPECT_EQ(s->D().style, 6);
  EXPECT_EQ(s->D().size, size1);
  EXPECT_EQ(s->D().anchor.y, symbol->D().anchor.y);
  const QvImageDiff diff = QvCompareImages(Picture(), before, 0);
  EXPECT_EQ(diff.differing, 0) << "the opened sheet draws as it was";
  // The file a saved sheet was opened from comes out of the next save the
  // same, byte for byte.
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Records(Save(path)), Records(again));
}

TEST_F(Tools, AClickWithTheLineToolAndEscapeDropTheTool) {
  view->SetTool(41251);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_EQ(view->GetTool(), 0);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(2, 2));
  EXPECT_TRUE(All<CQvLine>().empty()) << "without a tool a click places nothing";
  view->SetTool(41251);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(2, 2));
  ASSERT_EQ(All<CQvLine>().size(), 1u);
  CQvLine* line = All<CQvLine>().front();
  EXPECT_NEAR(line->D().end.x - line->D().start.x, 1, 1e-4) << "a page unit across";
  EXPECT_NEAR((line->D().start.x + line->D().end.x) / 2, 2, 0.03);
  // A hidden line stays on the sheet and is not drawn.
  const QImage shown = Picture();
  line->D().hidden = 1;
  const QvImageDiff diff = QvCompareImages(Picture(), shown, 16);
  EXPECT_GT(diff.differing, 20);
}

TEST_F(Tools, EllipsesAndBoxesAreDrawnOutAndReshapedByTheirHandles) {
  view->SetTool(41259);
  Drag(At(1, 1), At(3, 2));
  ASSERT_EQ(All<CQvEllipse>().size(), 1u);
  CQvEllipse* e = All<CQvEllipse>().front();
  EXPECT_NEAR(e->D().centre.x, 2, 0.03);
  EXPECT_NEAR(e->D().centre.y, 1.5, 0.03);
  EXPECT_NEAR(e->D().xRadius, 1, 0.03);
  EXPECT_NEAR(e->D().yRadius, 0.5, 0.03);
  // The corner at (3, 2) pulled to (4, 3): the opposite corner stays.
  Drag(At(3, 2), At(4, 3));
  EXPECT_NEAR(e->D().xRadius, 1.5, 0.03);
  EXPECT_NEAR(e->D().yRadius, 1, 0.03);
  EXPECT_NEAR(e->D().centre.x - e->D().xRadius, 1, 0.03);
  EXPECT_NEAR(e->D().centre.y - e->D().yRadius, 1, 0.03);
  // The right edge's midpoint pulled in by half an inch.
  Drag(At(4, 2), At(3.5, 2));
  EXPECT_NEAR(e->D().xRadius, 1.25, 0.03);
  EXPECT_NEAR(e->D().yRadius, 1, 0.03);
  // Moved by its body.
  Drag(At(2, 2), At(2, 3));
  EXPECT_NEAR(e->D().centre.y, 3, 0.03);

  view->SetTool(41263);
  Drag(At(6, 1), At(8, 2));
  ASSERT_EQ(All<CQvBox>().size(), 1u);
  CQvBox* box = All<CQvBox>().front();
  EXPECT_EQ(box->D().look.fillColor, -1);
  EXPECT_NEAR(box->D().corner.x, 6, 0.03);
  EXPECT_NEAR(box->D().size.x, 2, 0.03);
  EXPECT_NEAR(box->D().size.y, 1, 0.03);
  Drag(At(8, 2), At(9, 3));
  EXPECT_NEAR(box->D().size.x, 3, 0.03);
  EXPECT_NEAR(box->D().corner.y, 1, 0.03);
  view->SetTool(41258);
  Drag(At(6, 4), At(8, 6));
  ASSERT_EQ(All<CQvBox>().size(), 2u);
  ASSERT_NE(BoxOfStyle(1), nullptr) << "the rounded box tool";
  EXPECT_EQ(BoxOfStyle(0), box);

  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "ellipse-box", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;
  const std::string path = QDir(dir.path()).filePath("areas.zyg").toStdString();
  const float a = e->D().xRadius, cy = e->D().centre.y, w = box->D().size.x;
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvEllipse>().size(), 1u);
  ASSERT_EQ(All<CQvBox>().size(), 2u);
  EXPECT_EQ(All<CQvEllipse>().front()->D().xRadius, a);
  EXPECT_EQ(All<CQvEllipse>().front()->D().centre.y, cy);
  EXPECT_EQ(BoxOfStyle(0)->D().size.x, w);
  EXPECT_EQ(BoxOfStyle(0)->D().look.fillColor, -1);
  EXPECT_NE(BoxOfStyle(1), nullptr);
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Records(Save(path)), Records(again));
}

TEST_F(Tools, ArrowsAndArcsAreDrawnOutAndReshapedByTheirHandles) {
  view->SetTool(41252);
  Drag(At(1, 1), At(4, 1));
  ASSERT_EQ(All<CQvArrow>().size(), 1u);
  CQvArrow* arrow = All<CQvArrow>().front();
  EXPECT_EQ(arrow->D().headStyle, 0);
  EXPECT_NEAR(arrow->D().start.x, 1, 0.03);
  EXPECT_NEAR(arrow->D().end.x, 4, 0.03);
  // Its end pulled down an inch, then the whole arrow moved by its shaft.
  Drag(At(4, 1), At(4, 2));
  EXPECT_NEAR(arrow->D().end.y, 2, 0.03);
  EXPECT_NEAR(arrow->D().start.y, 1, 0.03);
  Drag(At(2.5, 1.5), At(2.5, 2.5));
  EXPECT_NEAR(arrow->D().start.y, 2, 0.03);
  EXPECT_NEAR(arrow->D().end.y, 3, 0.03);
  // A head corner pulled away from the shaft widens the head.
  arrow->D().start = CQvCoord2D(1, 2), arrow->D().end = CQvCoord2D(4, 2);
  view->Select(nullptr);
  view->Select(arrow);
  const float length = arrow->D().headLength;
  const QPoint corner = At(4 - length, 2 - arrow->D().headWidth / 2);
  Drag(corner, At(4 - length, 1.75));
  EXPECT_NEAR(arrow->D().headWidth, 0.5, 0.03);
  EXPECT_NEAR(arrow->D().headLength, length, 0.03);

  view->SetTool(41254);
  Drag(At(6, 4), At(8, 6));
  ASSERT_EQ(All<CQvArc>().size(), 1u);
  CQvArc* arc = All<CQvArc>().front();
  EXPECT_NEAR(arc->D().centre.x, 7, 0.03);
  EXPECT_NEAR(arc->D().centre.y, 5, 0.03);
  EXPECT_NEAR(arc->D().xRadius, 1, 0.03);
  // The end of the arc (at 90 degrees, (7, 6)) turned to the left of the
  // centre: 180 degrees.
  Drag(At(7, 6), At(6, 5));
  EXPECT_NEAR(arc->D().endAngle, 180, 0.5);
  EXPECT_NEAR(arc->D().xRadius, 1, 0.03) << "an angle handle keeps the ellipse";
  // A corner of its ellipse pulled out.
  Drag(At(8, 6), At(8.5, 6.5));
  EXPECT_NEAR(arc->D().xRadius, 1.25, 0.03);
  EXPECT_NEAR(arc->D().centre.x - arc->D().xRadius, 6, 0.03);

  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "arrow-arc", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;
  const std::string path = QDir(dir.path()).filePath("shafts.zyg").toStdString();
  const float width = arrow->D().headWidth, angle = arc->D().endAngle;
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvArrow>().size(), 1u);
  ASSERT_EQ(All<CQvArc>().size(), 1u);
  EXPECT_EQ(All<CQvArrow>().front()->D().headWidth, width);
  EXPECT_EQ(All<CQvArc>().front()->D().endAngle, angle);
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Records(Save(path)), Records(again));
}

TEST_F(Tools, RadiiAndErrorBarsAreDrawnOutAndReshapedByTheirHandles) {
  // A radius dragged out from its centre to its far end.
  view->SetTool(41255);
  Drag(At(2, 3), At(4, 3));
  ASSERT_EQ(All<CQvRadius>().size(), 1u);
  CQvRadius* r = All<CQvRadius>().front();
  EXPECT_NEAR(r->D().centre.x, 2, 0.03);
  EXPECT_NEAR(r->D().outer, 2, 0.03);
  EXPECT_NEAR(std::fmod(r->D().angle + 1, 360.0) - 1, 0, 0.5);
  // Its far end pulled straight up: the angle turns to 90 as seen.
  Drag(At(4, 3), At(2, 1));
  EXPECT_NEAR(r->D().angle, 90, 0.5);
  EXPECT_NEAR(r->D().outer, 2, 0.03);
  EXPECT_NEAR(r->D().centre.x, 2, 0.03) << "the centre stays";

  view->SetTool(41261);
  Drag(At(6, 2), At(8, 4));
  ASSERT_EQ(All<CQvErrBar>().size(), 1u);
  CQvErrBar* e = All<CQvErrBar>().front();
  EXPECT_NEAR(e->D().position.x, 7, 0.03);
  EXPECT_NEAR(e->D().position.y, 3, 0.03);
  EXPECT_NEAR(e->D().plus.x, 1, 0.03);
  // The right end pulled out by half an inch; the centre cannot leave the
  // bar when it is dragged past an end.
  Drag(At(8, 3), At(8.5, 3));
  EXPECT_NEAR(e->D().plus.x, 1.5, 0.03);
  EXPECT_NEAR(e->D().minus.x, 1, 0.03);
  Drag(At(7, 3), At(9.5, 3));
  EXPECT_NEAR(e->D().position.x, 8.5, 0.03);
  EXPECT_NEAR(e->D().plus.x, 0, 0.03);
  EXPECT_NEAR(e->D().minus.x, 2.5, 0.03);

  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "radius-errorbar", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;
  const std::string path = QDir(dir.path()).filePath("bars.zyg").toStdString();
  const float angle = r->D().angle, minus = e->D().minus.x;
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvRadius>().size(), 1u);
  ASSERT_EQ(All<CQvErrBar>().size(), 1u);
  EXPECT_EQ(All<CQvRadius>().front()->D().angle, angle);
  EXPECT_EQ(All<CQvErrBar>().front()->D().minus.x, minus);
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Records(Save(path)), Records(again));
}
