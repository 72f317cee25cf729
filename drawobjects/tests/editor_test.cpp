// The drawing tools used in the graph sheet window as a user uses them: a
// tool of the palette picked, the object dragged out on the page, moved by
// its body and reshaped by a handle; the sheet saved, opened again and
// saved once more to the same bytes; the page's picture against its
// reference.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <unistd.h>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>
#include <iterator>

#include "dsstartup.h"
#include "graphprogram.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "imagecompare.h"
#include "modload.h"
#include "qvarc.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvarrow.h"
#include "qvdraw.h"
#include "qvoverlay.h"
#include "qvradius.h"
#include "qvcomment.h"
#include "qvstamp.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "qvint.h"
#include "qvsheetpaint.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"
#include "uiframe.h"

// The picture of the overlay tests (overlay_test.cpp).
QByteArray TestPicture();

namespace {

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(1000, 760);
    frame.show();
    QVINTINIT();
    ASSERT_EQ(QVDATASYSINIT(), 0);
    QvEnableUndo(20);
    ASSERT_EQ(extension.Start("qvgra", false), 29);
    doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
    ASSERT_NE(doc, nullptr);
    ShowView();
  }
  void TearDown() override {
    extension.Stop();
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
  // A comment made by its type name and put on the sheet; null when either
  // fails.
  CQvComment* NewComment(const CQvCoord2D& corner, const CQvCoord2D& size, const char* text) {
    uint16_t c1 = 0, c2 = 0;
    CQvRef<CQvObject> made(QvCreateObjectByTypeName("Comment", &c1, &c2));
    auto* c = dynamic_cast<CQvComment*>(made.get());
    if (!c) return nullptr;
    c->D().corner = corner;
    c->D().size = size;
    c->SetCommentText(text);
    return QvInsertObject(c, doc->GetRootObject()->GetSheetContainer(), "", -1) ? c : nullptr;
  }
  // The width of a comment's box whose text breaks into exactly these
  // lines: halfway between the widest of them and the narrowest with the
  // next line's first word added, measured as the comment measures its
  // text. The text then wraps at the same words in every build, whatever
  // the few units by which measured widths differ between builds.
  static float BoxWidthForLines(const CQvComment& c, const std::vector<QString>& lines) {
    CQvTextLayout layout(nullptr);
    auto width = [&](const QString& text) {
      layout.SetText(text);
      return layout.Measure(nullptr, 1 << 14, 0).width();
    };
    int widest = 0, narrowestOver = 1 << 14;
    for (size_t i = 0; i < lines.size(); ++i) {
      widest = std::max(widest, width(lines[i]));
      if (i + 1 < lines.size())
        narrowestOver = std::min(narrowestOver, width(lines[i] + ' ' + lines[i + 1].section(' ', 0, 0)));
    }
    EXPECT_GT(narrowestOver - widest, 16) << "room on both sides of every break";
    auto& d = const_cast<CQvComment&>(c).D();
    return static_cast<float>((widest + narrowestOver) / 2.0 / 455.0 + 2 * d.marginX);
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
  // An overlay with the test picture, 2 x 1.5 inches at (1, 1) on the page,
  // with a border of that style and width; the sheet holds it.
  CQvOverlay* PlaceOverlay(int16_t borderStyle, int16_t borderWidth) {
    uint16_t c1 = 0, c2 = 0;
    CQvRef<CQvObject> made(QvCreateObjectByTypeName("Overlay", &c1, &c2));
    auto* o = dynamic_cast<CQvOverlay*>(made.get());
    if (!o) return nullptr;
    o->D().position = CQvCoord2D(1, 1);
    o->D().size = CQvCoord2D(2, 1.5f);
    o->D().look.borderStyle = borderStyle;
    o->D().look.borderWidth = borderWidth;
    o->SetItem(CQvOverlayPicture::FromBytes(TestPicture()));
    return QvInsertObject(o, doc->GetRootObject()->GetSheetContainer(), "", -1) ? o : nullptr;
  }
  QImage Picture() {
    std::string png;
    EXPECT_TRUE(QvRenderSheetPicture(doc->GetRootObject(), "image/png", 5.5f, 4.25f, png));
    QImage img;
    img.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return img.convertToFormat(QImage::Format_RGB32);
  }

  vexo::ui::CUiMainFrame frame;
  qvtest::TExtensionSession extension;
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
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
}

// A line's width is a length of the page in the units its bounds and hit
// test use: a new line (width 25, 25/455 inch) is drawn that thick, inside
// the bounds the view repaints and hit-tests.
TEST_F(Tools, ANewLineIsDrawnAsThickAsItsWidthInsideItsBounds) {
  view->SetTool(41251);
  Drag(At(1, 1), At(3, 1));
  ASSERT_EQ(All<CQvLine>().size(), 1u);
  CQvLine* line = All<CQvLine>().front();
  ASSERT_EQ(line->D().width, 25);
  line->D().start.y = line->D().end.y = 1;
  CQvEditShape* shape = view->GetCurrentItem() ? view->GetCurrentItem()->GetShape() : nullptr;
  ASSERT_NE(shape, nullptr);
  shape->Recompute();
  QRect bounds;
  ASSERT_TRUE(shape->GetBounds(bounds));
  // The whole page at 96 pixels an inch.
  std::string png;
  ASSERT_TRUE(QvRenderSheetPicture(doc->GetRootObject(), "image/png", 11.0f, 8.5f, png));
  QImage img;
  img.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
  img = img.convertToFormat(QImage::Format_RGB32);
  img.copy(0, 0, 400, 200).save(QString(QVGRA_ARTEFACT_DIR) + "/line-width-25.png");
  const double px = img.width() / 11.0;
  int top = img.height(), bottom = -1;
  for (int x = static_cast<int>(1.2 * px); x < static_cast<int>(2.8 * px); ++x)
    for (int y = 0; y < static_cast<int>(2 * px); ++y)
      if (qGray(img.pixel(x, y)) < 200) top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GE(bottom, top) << "the line is drawn";
  const double thick = (bottom - top + 1) / px;
  EXPECT_NEAR(thick, 25 / 455.0, 2.5 / px) << "drawn as thick as its width";
  EXPECT_GE(top, std::floor(bounds.top() / 455.0 * px) - 1) << "inside the bounds above";
  EXPECT_LE(bottom, std::ceil((bounds.bottom() + 1) / 455.0 * px) + 1) << "inside the bounds below";
  // A click on the stroke's edge, a width's half from the middle, hits it.
  EXPECT_EQ(shape->HitTest(QPointF(2 * 455, 455 + 12)), shape);
  EXPECT_EQ(shape->HitTest(QPointF(2 * 455, 455 + 60)), nullptr);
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
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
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
  // The end of the arc (at 90 degrees, above the centre as seen: (7, 4))
  // turned to the left of the centre: 180 degrees.
  Drag(At(7, 4), At(6, 5));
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
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
}

// Angles turn counter-clockwise as seen, as the arc is swept: from 0 to 90
// degrees is the upper right quarter, and each angle handle turns its own
// end of the arc and nothing else.
TEST_F(Tools, AnArcFromNoughtToNinetyIsAQuarterAndItsAngleHandlesTurnTheirEnds) {
  view->SetTool(41254);
  Drag(At(6, 4), At(8, 6));
  ASSERT_EQ(All<CQvArc>().size(), 1u);
  CQvArc* arc = All<CQvArc>().front();
  arc->D().width = 10;
  ASSERT_EQ(arc->D().startAngle, 0);
  ASSERT_EQ(arc->D().endAngle, 90);
  const QImage img = Picture();
  img.save(QString(QVGRA_ARTEFACT_DIR) + "/arc-quarter.png");
  // The picture is 5.5 x 4.25 inches of the page at its own resolution.
  const double px = img.width() / 5.5;
  auto ink = [&](double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * px); y < static_cast<int>(y1 * px) && y < img.height(); ++y)
      for (int x = static_cast<int>(x0 * px); x < static_cast<int>(x1 * px) && x < img.width(); ++x)
        n += qGray(img.pixel(x, y)) < 160;
    return n;
  };
  // The page picture is scaled from the 11-inch page: halve the inches.
  EXPECT_GT(ink(3.5, 2.0, 4.1, 2.5), 10) << "the upper right quarter is drawn";
  EXPECT_EQ(ink(2.9, 2.0, 3.45, 2.5), 0) << "upper left";
  EXPECT_EQ(ink(2.9, 2.55, 3.45, 3.1), 0) << "lower left";
  EXPECT_EQ(ink(3.55, 2.55, 4.1, 3.1), 0) << "lower right";

  // The start handle (at 0 degrees, (8, 5)) turned to straight up.
  view->Select(nullptr);
  view->Select(arc);
  const int undo0 = QvGetUndoCount();
  Drag(At(8, 5), At(7, 3.5));
  EXPECT_NEAR(arc->D().startAngle, 90, 0.5);
  EXPECT_NEAR(arc->D().endAngle, 90, 1e-4);
  EXPECT_NEAR(arc->D().centre.x, 7, 0.03) << "the arc stays where it is";
  EXPECT_NEAR(arc->D().centre.y, 5, 0.03);
  EXPECT_NEAR(arc->D().xRadius, 1, 0.03);
  EXPECT_EQ(QvGetUndoCount(), undo0 + 1);
  // The end handle dropped on the centre: no direction, no change, no step.
  Drag(At(7, 4), At(7, 5));
  EXPECT_NEAR(arc->D().endAngle, 90, 1e-4);
  EXPECT_EQ(QvGetUndoCount(), undo0 + 1);
}

// Handles and sizes that come back as the user left them: an arrow's head
// handles where its head is, an ellipse turned over by a handle with
// lengths for radii, a date stamp resized to its own size keeping it, and
// a date stamp drawn leaving the context's font as it found it.
TEST_F(Tools, HeadHandlesSizesAndFontsStayWhereTheUserLeftThem) {
  view->SetTool(41252);
  Drag(At(1, 1), At(4, 1));
  ASSERT_EQ(All<CQvArrow>().size(), 1u);
  CQvArrow* arrow = All<CQvArrow>().front();
  arrow->D().headPosition = 3;
  view->Select(nullptr);
  view->Select(arrow);
  const QPoint* corner = view->GetCurrentItem()->GetHandlePoint(2);
  ASSERT_NE(corner, nullptr);
  EXPECT_NEAR(corner->x() / 455.0, 1 + arrow->D().headLength, 0.02) << "at the head, at the start";
  const QPoint* other = view->GetCurrentItem()->GetHandlePoint(3);
  ASSERT_NE(other, nullptr);
  EXPECT_NEAR((corner->y() + other->y()) / 2.0 / 455.0, 1, 0.02);

  view->SetTool(41259);
  Drag(At(1, 3), At(3, 4));
  ASSERT_EQ(All<CQvEllipse>().size(), 1u);
  CQvEllipse* e = All<CQvEllipse>().front();
  // The right edge's handle pulled over the left edge, an inch past it.
  Drag(At(3, 3.5), At(0, 3.5));
  EXPECT_NEAR(e->D().xRadius, 0.5, 0.03) << "a length";
  EXPECT_NEAR(e->D().centre.x, 0.5, 0.03);
  EXPECT_NEAR(e->D().yRadius, 0.5, 0.03);

  view->SetTool(41262);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(2, 6));
  ASSERT_EQ(All<CQvDateStamp>().size(), 1u);
  CQvDateStamp* stamp = All<CQvDateStamp>().front();
  for (int16_t size : {8, 11, 12, 13, 24, 37}) {
    stamp->D().size = size;
    float w = 0, h = 0;
    ASSERT_TRUE(stamp->GetObjectSize(w, h));
    stamp->ResizeObject(w, h, nullptr, stamp);
    EXPECT_EQ(stamp->D().size, size) << "resized to its own size";
  }
  view->Select(nullptr);
  view->Select(stamp);
  CQvEditShape* shape = view->GetCurrentItem()->GetShape();
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setTransform(QvPageTransform(48));
  CQvDrawContext dc(&painter, 455.0f, 0);
  CQvRef<CQvFontObject> font(QvCreateFontObject(QvMakeFontDescription(50, false, false, false, 0, "")));
  ASSERT_TRUE(dc.SelectFont(font.get()));
  const int32_t count = font->GetRefCount();
  shape->Draw(&dc);
  CQvRef<CQvFontObject> after;
  after = dc.GetFont();
  if (after) after->Release();
  EXPECT_EQ(after.get(), font.get()) << "the context's own font is selected again";
  after = nullptr;
  EXPECT_EQ(font->GetRefCount(), count);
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
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
}

TEST_F(Tools, ADateStampIsPlacedTurnedByItsTopHandleAndResizedByACorner) {
  view->SetTool(41262);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(2, 2));
  ASSERT_EQ(All<CQvDateStamp>().size(), 1u);
  CQvDateStamp* s = All<CQvDateStamp>().front();
  s->D().text = "Run 7";
  s->D().showTime = 0;
  view->Select(nullptr);
  view->Select(s);
  auto* item = dynamic_cast<CQvDateStampItem*>(view->GetCurrentItem());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->DevicePoints().size(), 8u);
  // The top middle handle dragged round to below the anchor: a quarter turn.
  const QPoint top = *item->GetHandlePoint(3);
  const QPointF anchor = QPointF(s->D().position.x * 455, s->D().position.y * 455);
  const double r = std::hypot(top.x() - anchor.x(), top.y() - anchor.y());
  const QPoint from = view->Viewport().ToWindow(QPointF(top)).toPoint();
  const QPoint to = view->Viewport().ToWindow(anchor + QPointF(r * std::cos(1.0), r * std::sin(1.0))).toPoint();
  Drag(from, to);
  EXPECT_GT(s->D().angle, 0);
  EXPECT_LT(s->D().angle, 180);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(s->D().angle, 0);
  view->Select(nullptr);
  view->Select(s);
  item = dynamic_cast<CQvDateStampItem*>(view->GetCurrentItem());
  ASSERT_NE(item, nullptr);
  // The bottom right corner pulled down: the font grows with the height.
  const QPoint corner = *item->GetHandlePoint(6);
  const int size0 = s->D().size;
  const float x0 = s->D().position.x, y0 = s->D().position.y;
  const QPoint c = view->Viewport().ToWindow(QPointF(corner)).toPoint();
  Drag(c, c + QPoint(0, static_cast<int>(ppi / 4)));
  EXPECT_GT(s->D().size, size0);
  EXPECT_NEAR(s->D().position.x, x0, 0.01) << "the anchor keeps its place";
  EXPECT_NEAR(s->D().position.y, y0, 0.01);

  // Turned by 30 degrees in a framed box, without the date that would
  // change the picture from day to day.
  s->D().showDate = 0;
  s->D().angle = 30;
  s->D().look.borderStyle = 1;
  s->D().look.borderWidth = 4;
  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "date-stamp", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;
  const std::string path = QDir(dir.path()).filePath("stamp.zyg").toStdString();
  const int16_t size = s->D().size;
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvDateStamp>().size(), 1u);
  EXPECT_EQ(All<CQvDateStamp>().front()->D().text, "Run 7");
  EXPECT_EQ(All<CQvDateStamp>().front()->D().size, size);
  EXPECT_EQ(All<CQvDateStamp>().front()->D().showTime, 0);
  EXPECT_EQ(All<CQvDateStamp>().front()->D().angle, 30);
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
}

TEST_F(Tools, ACommentGrowsToItsTextAndIsResizedAndTurnedByItsHandles) {
  CQvComment* c = NewComment(CQvCoord2D(1, 1), CQvCoord2D(2, 0.3f),
                             "A comment long enough to need a second and a third line in its box");
  ASSERT_NE(c, nullptr);
  // Pictured for export or print: the wrapped text needs more height and
  // the box is drawn grown to it, but drawing changes nothing of the sheet.
  doc->SetModifiedFlag(0);
  const int undo0 = QvGetUndoCount();
  for (int i = 0; i < 2; ++i) {
    const QImage drawn = Picture();
    EXPECT_EQ(c->D().size.y, 0.3f);
    EXPECT_EQ(c->D().size.x, 2.0f);
    EXPECT_EQ(QvGetUndoCount(), undo0) << "no undo step";
    EXPECT_FALSE(doc->IsModified());
    // The third line, below the stored box (the picture is the page halved).
    const double px = drawn.width() / 5.5;
    int ink = 0;
    for (int y = static_cast<int>(0.68 * px); y < static_cast<int>(0.95 * px); ++y)
      for (int x = static_cast<int>(0.52 * px); x < static_cast<int>(1.48 * px); ++x)
        ink += qGray(drawn.pixel(x, y)) < 128;
    EXPECT_GT(ink, 10) << "the whole text shows";
  }

  // Selected by a click in its box; its bottom right corner pulled out.
  QTest::mouseClick(view, Qt::LeftButton, {}, At(2, 1.1));
  ASSERT_EQ(view->GetSelected(), c);
  auto* shape = dynamic_cast<CQvCommentShape*>(view->GetCurrentItem()->GetShape());
  ASSERT_NE(shape, nullptr);
  EXPECT_TRUE(shape->HitTest(QPointF(2 * 455, 1.1 * 455)));
  EXPECT_TRUE(shape->HitInText());
  EXPECT_TRUE(shape->HitTest(QPointF(1.01 * 455, 1.5 * 455)));
  EXPECT_FALSE(shape->HitInText()) << "the margin is in the box but not in the text";
  auto* item = dynamic_cast<CQvCommentItem*>(view->GetCurrentItem());
  ASSERT_NE(item, nullptr);
  const QPoint corner = view->Viewport().ToWindow(QPointF(*item->GetHandlePoint(6))).toPoint();
  Drag(corner, corner + QPoint(static_cast<int>(ppi), static_cast<int>(ppi / 2)));
  EXPECT_NEAR(c->D().size.x, 3, 0.03);
  EXPECT_NEAR(c->D().corner.x, 1, 0.01) << "the top left corner stays";
  // The top middle handle turned to point below the corner's right.
  view->Select(nullptr);
  view->Select(c);
  item = dynamic_cast<CQvCommentItem*>(view->GetCurrentItem());
  const QPoint top = view->Viewport().ToWindow(QPointF(*item->GetHandlePoint(3))).toPoint();
  Drag(top, At(2, 2));
  EXPECT_GT(c->D().angle, 0);
  EXPECT_LT(c->D().angle, 90);

  // Its text broken at words the measured widths leave no doubt about.
  c->D().size.x = BoxWidthForLines(*c, {"A comment long enough to need a second", "and a third line in its box"});
  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "comment", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;
  const std::string path = QDir(dir.path()).filePath("comment.zyg").toStdString();
  const int16_t angle = c->D().angle;
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvComment>().size(), 1u);
  std::string text;
  All<CQvComment>().front()->GetCommentText(text);
  EXPECT_EQ(text, "A comment long enough to need a second and a third line in its box");
  EXPECT_EQ(All<CQvComment>().front()->D().angle, angle);
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
}

// The comment's text typed over it in place: a double click opens the
// view's text editor over the text area with the text in it; Enter keeps
// what was typed as one undo step, Escape and closing keep the old text,
// a click elsewhere (on the page or taking the keys away) keeps the typing;
// a text that needs more room takes the grown box into the same undo step.
TEST_F(Tools, ACommentsTextIsTypedInPlaceAndUndoneInOneStep) {
  CQvComment* c = NewComment(CQvCoord2D(1, 1), CQvCoord2D(2.5f, 0.6f), "First words");
  ASSERT_NE(c, nullptr);
  // About 2.5 inches, at which the long text typed below breaks at words
  // the measured widths leave no doubt about.
  const float boxWidth = BoxWidthForLines(
      *c, {"A comment typed in place that is", "long enough to need several lines",
           "in its box, and then a few more", "words to be sure that it does"});
  c->D().size.x = boxWidth;
  view->resize(900, 650);
  doc->SetModifiedFlag(0);
  auto* editor = dynamic_cast<CQvWindowTextEditor*>(view->GetTextEditor());
  ASSERT_NE(editor, nullptr);
  auto text = [&] {
    std::string t;
    c->GetCommentText(t);
    return t;
  };
  auto open = [&] {
    QTest::mouseDClick(view, Qt::LeftButton, {}, At(1.5, 1.2));
    return editor->IsEditing() && editor->Widget() && editor->Widget()->isVisible();
  };

  ASSERT_TRUE(open());
  QPlainTextEdit* box = editor->Widget();
  EXPECT_EQ(box->toPlainText(), "First words");
  EXPECT_EQ(view->GetSelected(), c);
  auto* shape = dynamic_cast<CQvCommentShape*>(view->GetCurrentItem()->GetShape());
  ASSERT_NE(shape, nullptr);
  const QRect over = view->Viewport().DeviceToWindow().mapRect(QRectF(shape->TextArea())).toRect();
  EXPECT_NEAR(box->geometry().left(), over.left(), 2) << "laid over the text area at the zoom";
  EXPECT_NEAR(box->geometry().top(), over.top(), 2);
  EXPECT_NEAR(box->geometry().width(), over.width(), 2);
  EXPECT_NEAR(box->geometry().height(), over.height(), 2);
  // Zoomed in while typing: the box follows the comment and its text grows.
  const int pixels = box->font().pixelSize();
  view->SetZoom(100);
  view->grab();
  const QRect zoomed =
      view->Viewport().DeviceToWindow().mapRect(QRectF(shape->TextArea())).toRect();
  EXPECT_NEAR(box->geometry().left(), zoomed.left(), 2);
  EXPECT_NEAR(box->geometry().width(), zoomed.width(), 2);
  EXPECT_NEAR(box->font().pixelSize(), 2 * pixels, 1);
  view->SetZoom(50);
  view->grab();
  EXPECT_NEAR(box->geometry().width(), over.width(), 2);
  const int undo0 = QvGetUndoCount();
  box->selectAll();
  QTest::keyClicks(box, "Second words");
  QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(box, "on two lines");
  EXPECT_EQ(text(), "First words") << "nothing changes while typing";
  QDir().mkpath(QVGRA_ARTEFACT_DIR);
  // What the user sees: the typing box over the comment, with the typed
  // text in it.
  const QImage shot = view->grab().toImage();
  shot.save(QString(QVGRA_ARTEFACT_DIR) + "/editor-typing.png");
  // The comment itself shows one line; only the box shows a second.
  const int line = static_cast<int>(shape->Layout().LineHeight() * ppi / 455);
  const QRect second = box->geometry().adjusted(2, line + 2, -2, -2);
  int ink = 0;
  for (int y = second.top(); y <= second.bottom(); ++y)
    for (int x = second.left(); x <= second.right(); ++x) ink += qGray(shot.pixel(x, y)) < 128;
  EXPECT_GT(ink, 15) << "the typed second line shows in the box";
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(text(), "Second words\non two lines");
  EXPECT_EQ(QvGetUndoCount(), undo0 + 1) << "one undo step";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_NEAR(c->D().size.y, 0.6f, 1e-4) << "two lines fit the box";
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(text(), "First words");
  ASSERT_TRUE(QvRedoLastCommand(1));
  EXPECT_EQ(text(), "Second words\non two lines");

  // Escape loses nothing and leaves no undo step.
  ASSERT_TRUE(open());
  QTest::keyClicks(editor->Widget(), " and more");
  QTest::keyClick(editor->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(text(), "Second words\non two lines");
  EXPECT_EQ(QvGetUndoCount(), undo0 + 1);
  // A click elsewhere on the page keeps what was typed.
  ASSERT_TRUE(open());
  editor->Widget()->selectAll();
  QTest::keyClicks(editor->Widget(), "Kept by a click");
  QTest::mouseClick(view, Qt::LeftButton, {}, At(7, 6));
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(text(), "Kept by a click");
  EXPECT_EQ(view->GetSelected(), nullptr) << "the click went on to the page";
  // So does a click that takes the keys to another window; a menu taking
  // them for a while does not end the edit.
  ASSERT_TRUE(open());
  QTest::keyClicks(editor->Widget(), " again");
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(editor->Widget(), &popup);
  EXPECT_TRUE(editor->IsEditing());
  QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(editor->Widget(), &away);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(text(), "Kept by a click again");

  // A text that needs more lines than the box holds: the box grows
  // downward with the text, undone and redone with it.
  const std::string longer =
      "A comment typed in place that is long enough to need several lines in its box, "
      "and then a few more words to be sure that it does";
  ASSERT_TRUE(open());
  editor->Widget()->selectAll();
  QTest::keyClicks(editor->Widget(), QString::fromStdString(longer));
  const int undo1 = QvGetUndoCount();
  QTest::keyClick(editor->Widget(), Qt::Key_Return);
  EXPECT_EQ(text(), longer);
  EXPECT_EQ(QvGetUndoCount(), undo1 + 1);
  EXPECT_EQ(c->D().size.x, boxWidth) << "the width holds";
  EXPECT_GT(c->D().size.y, 0.7f);
  const float grown = c->D().size.y;
  const QImage edited = Picture();
  EXPECT_EQ(QvGetUndoCount(), undo1 + 1) << "the grown box fits: drawing grows nothing more";
  EXPECT_NEAR(c->D().size.y, grown, 1e-4);
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_EQ(text(), "Kept by a click again");
  EXPECT_NEAR(c->D().size.y, 0.6f, 1e-4);
  Picture();
  EXPECT_NEAR(c->D().size.y, 0.6f, 1e-4) << "the old text fits the old box";
  ASSERT_TRUE(QvRedoLastCommand(1));
  EXPECT_EQ(text(), longer);
  EXPECT_NEAR(c->D().size.y, grown, 1e-4);

  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "comment-typed", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;
  const std::string path = QDir(dir.path()).filePath("typed.zyg").toStdString();
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvComment>().size(), 1u);
  std::string back;
  All<CQvComment>().front()->GetCommentText(back);
  EXPECT_EQ(back, longer);
  EXPECT_EQ(All<CQvComment>().front()->D().size.y, grown);
  const QvImageDiff diff = QvCompareImages(Picture(), edited, 0);
  EXPECT_EQ(diff.differing, 0) << "the opened sheet draws the typed text as it was";
  // An edit open when the sheet closes keeps the text the comment had.
  c = All<CQvComment>().front();
  editor = dynamic_cast<CQvWindowTextEditor*>(view->GetTextEditor());
  ASSERT_TRUE(open());
  QTest::keyClicks(editor->Widget(), " lost");
  doc->OnCloseDocument();
  doc = nullptr;
}

// A turned comment is typed in a box of its text area's size about the
// centre of the turned box; a double click on an object without text opens
// nothing.
TEST_F(Tools, ATurnedCommentIsTypedAboutItsCentreAndOnlyTextIsTypedIn) {
  view->SetTool(41263);
  Drag(At(6, 4), At(8, 5));
  ASSERT_EQ(All<CQvBox>().size(), 1u);
  QTest::mouseDClick(view, Qt::LeftButton, {}, At(7, 4.5));
  EXPECT_EQ(view->GetSelected(), All<CQvBox>().front());
  EXPECT_FALSE(view->GetTextEditor()->IsEditing()) << "a box has no text to type";

  CQvComment* c = NewComment(CQvCoord2D(1, 1), CQvCoord2D(2, 1), "Turned");
  ASSERT_NE(c, nullptr);
  c->D().angle = 30;
  view->update();
  // The box's centre: (2, 1.5) before turning, turned 30 degrees about (1, 1).
  const double t = 30 * M_PI / 180;
  const QPointF centre(1 + std::cos(t) * 1 - std::sin(t) * 0.5, 1 + std::sin(t) * 1 + std::cos(t) * 0.5);
  QTest::mouseDClick(view, Qt::LeftButton, {}, At(centre.x(), centre.y()));
  CQvTextEditor* editor = view->GetTextEditor();
  ASSERT_TRUE(editor->IsEditing());
  EXPECT_EQ(editor->GetTextOwner(), c);
  auto* shape = dynamic_cast<CQvCommentShape*>(view->GetCurrentItem()->GetShape());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(editor->GetLayout(), &shape->Layout()) << "typed in the comment's layout";
  const QRect area = shape->TextArea(), edit = editor->GetEditRect();
  EXPECT_NEAR(edit.width(), area.width(), 1) << "the text area's size";
  EXPECT_NEAR(edit.height(), area.height(), 1);
  EXPECT_NEAR(edit.center().x(), centre.x() * 455, 3) << "about the turned box's centre";
  EXPECT_NEAR(edit.center().y(), centre.y() * 455, 3);
  QTest::keyClick(dynamic_cast<CQvWindowTextEditor*>(editor)->Widget(), Qt::Key_Escape);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(editor->GetTextOwner(), nullptr) << "the edit let its comment go";
  EXPECT_EQ(editor->GetLayout(), nullptr) << "and the comment's layout";
}

TEST_F(Tools, ACommentWithDateComesFromItsTool) {
  view->SetTool(41256);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(3, 3));
  ASSERT_EQ(All<CQvCommentDate>().size(), 1u);
  CQvCommentDate* c = All<CQvCommentDate>().front();
  EXPECT_EQ(c->D().text, "Your Text");
  EXPECT_NE(dynamic_cast<CQvDateStampItem*>(view->GetCurrentItem()), nullptr);
  const std::string path = QDir(dir.path()).filePath("dated.zyg").toStdString();
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvCommentDate>().size(), 1u) << "read back as a comment with date";
  EXPECT_EQ(All<CQvCommentDate>().front()->GetCreationCommandId(), 41256);
}

TEST_F(Tools, APictureOverlayIsDrawnMovedAndResizedAndKeepsItsPicture) {
  CQvOverlay* o = PlaceOverlay(1, 6);
  ASSERT_NE(o, nullptr);
  const QByteArray png = TestPicture();
  view->update();
  // Selected by a click on the picture, moved by its body, resized by its
  // bottom right corner.
  QTest::mouseClick(view, Qt::LeftButton, {}, At(2, 1.75));
  ASSERT_EQ(view->GetSelected(), o);
  Drag(At(2, 1.75), At(3, 2.75));
  EXPECT_NEAR(o->D().position.x, 2, 0.03);
  EXPECT_NEAR(o->D().position.y, 2, 0.03);
  Drag(At(4, 3.5), At(5, 4));
  EXPECT_NEAR(o->D().size.x, 3, 0.03);
  EXPECT_NEAR(o->D().size.y, 2, 0.03);
  const std::string failure = QvCheckAgainstReference(Picture(), QVGRA_REFERENCE_DIR,
                                                      QVGRA_ARTEFACT_DIR, "overlay", 48, 0.005);
  EXPECT_TRUE(failure.empty()) << failure;

  const std::string path = QDir(dir.path()).filePath("picture.zyg").toStdString();
  Save(path);
  Reopen(path);
  ASSERT_EQ(All<CQvOverlay>().size(), 1u);
  CQvOverlay* back = All<CQvOverlay>().front();
  ASSERT_NE(back->GetItem(), nullptr);
  EXPECT_EQ(back->GetItem()->Bytes(), png) << "the picture's bytes come back whole";
  EXPECT_NEAR(back->D().size.x, 3, 0.03);
  const std::string again = Save(path);
  Reopen(path);
  EXPECT_EQ(Save(path), again) << "saved again byte for byte";
}

TEST_F(Tools, ThePalettesButtonsPickTheToolsTheirBindingsMake) {
  vexo::ui::CUiCmdUI ellipse(41259);
  EXPECT_TRUE(view->OnCmdMsg(41259, &ellipse));
  EXPECT_TRUE(ellipse.IsEnabled());
  EXPECT_EQ(ellipse.GetCheck(), 0);
  vexo::ui::CUiCmdUI unbound(41260);
  view->OnCmdMsg(41260, &unbound);
  EXPECT_FALSE(unbound.IsEnabled()) << "a button without a binding";
  ASSERT_TRUE(view->OnCmdMsg(41259, nullptr));
  EXPECT_EQ(view->GetTool(), 41259);
  vexo::ui::CUiCmdUI picked(41259);
  view->OnCmdMsg(41259, &picked);
  EXPECT_EQ(picked.GetCheck(), 1);
  Drag(At(2, 2), At(4, 3));
  ASSERT_EQ(All<CQvEllipse>().size(), 1u);
  EXPECT_NEAR(All<CQvEllipse>().front()->D().xRadius, 1, 0.03);
  view->OnCmdMsg(41260, nullptr);
  EXPECT_EQ(view->GetTool(), 0) << "an unbound button picks nothing";
}

TEST_F(Tools, EachItemHitTestsAndBoundsThroughItsHandles) {
  // Each kind drawn out with its tool; the item's handles are its points.
  struct Case {
    uint16_t tool;
    double x0, y0, x1, y1;
    int handles;
  };
  const Case cases[] = {
      {41200, 2, 2, 2, 2, 4},      // symbol (a click)
      {41259, 1, 1, 3, 2.5, 8},    // ellipse: corners and edge middles
      {41254, 4, 1, 6, 2.5, 10},   // arc: and its two ends
      {41261, 1, 4, 3, 5.5, 5},    // error bar: centre and four ends
      {41255, 4, 4, 6, 5, 3},      // radius: centre, inner and outer end
      {41252, 7, 1, 9, 3, 4},      // arrow: ends and head corners
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    CQvGraphDocObject* object =
        view->PlaceFromTool(c.tool, QPointF(c.x0 * 455, c.y0 * 455), QPointF(c.x1 * 455, c.y1 * 455));
    ASSERT_NE(object, nullptr);
    CQvEditItem* item = view->GetCurrentItem();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetHandleCount(), c.handles);
    EXPECT_EQ(item->GetHandlePoint(c.handles), nullptr);
    // Every handle answers at its own point (the topmost where two meet).
    int minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
    for (int i = 0; i < c.handles; ++i) {
      const QPoint p = *item->GetHandlePoint(i);
      minX = std::min(minX, p.x()), minY = std::min(minY, p.y());
      maxX = std::max(maxX, p.x()), maxY = std::max(maxY, p.y());
      const int32_t hit = item->HitTest(CQvHitRequest{QPointF(p), 2.0});
      ASSERT_GE(hit, i + 1) << "handle " << i;
      EXPECT_EQ(*item->GetHandlePoint(hit - 1), p);
      EXPECT_EQ(view->GetCurrentItem()->HitHandle(QPointF(p), 2.0), hit - 1);
    }
    EXPECT_EQ(item->HitTest(CQvHitRequest{QPointF(maxX + 300, maxY + 300), 2.0}), 0);
    // The bounds take in every handle's mark, three pixels of the screen
    // each side.
    QvRect16 bounds{};
    ASSERT_EQ(item->GetBounds(bounds), 1);
    const int half = static_cast<int>(std::ceil(3 * view->DevicePixel()));
    EXPECT_EQ(bounds.x1, minX - half);
    EXPECT_EQ(bounds.y1, minY - half);
    EXPECT_EQ(bounds.x2, maxX + half);
    EXPECT_EQ(bounds.y2, maxY + half);
  }
}

TEST_F(Tools, TheDateStampsTurningHandleIsDrawnRoundAndHollow) {
  view->SetTool(41262);
  QTest::mouseClick(view, Qt::LeftButton, {}, At(1.5, 1));
  ASSERT_EQ(All<CQvDateStamp>().size(), 1u);
  CQvEditItem* item = view->GetCurrentItem();
  ASSERT_NE(item, nullptr);
  // The window given a size to show it in.
  for (QWidget* w = view; w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) sub->setGeometry(0, 0, 600, 500);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return view->width() > 300; }));
  QImage shot(view->size(), QImage::Format_RGB32);
  view->render(&shot);
  QDir().mkpath(QString(QVGRA_ARTEFACT_DIR));
  shot.save(QString(QVGRA_ARTEFACT_DIR) + "/stamp-handles.png");
  auto centre = [&](int i) {
    const QPoint w = view->Viewport().ToWindow(QPointF(*item->GetHandlePoint(i))).toPoint();
    EXPECT_TRUE(shot.rect().contains(w)) << w.x() << "," << w.y() << " in " << shot.width();
    return shot.pixelColor(w).rgb();
  };
  EXPECT_EQ(centre(0), qRgb(0, 0, 0)) << "a sizing handle is a filled square";
  EXPECT_EQ(centre(3), qRgb(255, 255, 255)) << "the turning handle is hollow";
}

TEST_F(Tools, DelTakesADrawingOffAndUndoBringsItBackWithItsAttributes) {
  view->SetTool(41257);
  Drag(At(1, 1), At(3, 2));
  ASSERT_EQ(All<CQvBox>().size(), 1u);
  CQvBox* box = All<CQvBox>().front();
  const std::string path = QDir(dir.path()).filePath("box.zyg").toStdString();
  const std::string saved = Save(path);
  const QImage before = Picture();
  ASSERT_EQ(view->GetSelected(), box);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_TRUE(All<CQvBox>().empty());
  EXPECT_GT(QvCompareImages(before, Picture(), 0).differing, 0);
  ASSERT_TRUE(QvUndoLastCommand(1));
  ASSERT_EQ(All<CQvBox>().size(), 1u);
  EXPECT_EQ(All<CQvBox>().front(), box);
  EXPECT_EQ(QvCompareImages(before, Picture(), 0).differing, 0);
  EXPECT_EQ(Save(path), saved) << "the file holds the same records";
  ASSERT_TRUE(QvRedoLastCommand(1));
  EXPECT_TRUE(All<CQvBox>().empty());
  Reopen(path);
  EXPECT_EQ(All<CQvBox>().size(), 1u) << "the file was saved with the box";
}

TEST_F(Tools, AnOverlaysPictureOpensInAWindowOfItsOwn) {
  CQvOverlay* o = PlaceOverlay(0, 0);
  ASSERT_NE(o, nullptr);
  CQvOverlayPicture* picture = o->GetItem();
  ASSERT_NE(picture, nullptr);
  CQvEditShape* shape = view->ShapeAt(QPointF(2 * 455, 1.75 * 455));
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->GetObject(), o);
  EXPECT_EQ(view->GetItemSite(), static_cast<CQvItemSite*>(view));

  // A double click on the overlay opens its picture.
  QTest::mouseDClick(view, Qt::LeftButton, {}, At(2, 1.75));
  EXPECT_EQ(view->GetSelected(), o);
  QWidget* window = picture->GetWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return window->isVisible(); }));
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->parentWidget(), view->window()) << "it opens over the program's window";
  // It shows the picture at its own size.
  QImage shown(window->size(), QImage::Format_RGB32);
  window->render(&shown);
  QImage expected;
  ASSERT_TRUE(expected.loadFromData(TestPicture()));
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_EQ(QvCompareImages(shown, expected.convertToFormat(QImage::Format_RGB32), 0).differing, 0);
  // Opened again: the same window.
  ASSERT_EQ(QvDoItemVerb(QV_VERB_OPEN, view, 0, picture), 1);
  EXPECT_EQ(picture->GetWindow(), window);
  EXPECT_EQ(QvDoItemVerb(QV_VERB_HIDE, view, 0, picture), 1);
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(shape->Activate(0), 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QvDoItemVerb(QV_VERB_HIDE, view, 0, picture), 1);
  EXPECT_EQ(QvDoItemVerb(7, view, 0, picture), 0) << "a verb the picture does not know";
  EXPECT_EQ(QvDoItemVerb(QV_VERB_PRIMARY, view, 0, nullptr), 0);

  // The picture going closes its window.
  ASSERT_EQ(QvDoItemVerb(QV_VERB_PRIMARY, view, 0, picture), 1);
  QPointer<QWidget> open(picture->GetWindow());
  o->SetItem(nullptr);
  EXPECT_TRUE(open.isNull());
  // Without a picture the overlay's own activation answers, and nothing opens.
  EXPECT_EQ(shape->Activate(0), o->ActivateObject(0));
}

// Format > Selected Object... on an overlay of a picture file: the overlay
// hands its file's name to the window's text editor, which opens over the
// picture with it; another picture file's name typed there (and Enter) puts
// that picture in the same rectangle; a file that holds no picture is said
// and changes nothing, and so does Escape. A double click still opens the
// picture.
TEST_F(Tools, SelectedObjectOnAPictureEditsItsFileNameAndAnotherFileReplacesThePicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString first = dir.filePath(QStringLiteral("first.png")), second = dir.filePath(QStringLiteral("second.png")),
                text = dir.filePath(QStringLiteral("notes.txt"));
  const QByteArray firstBytes = TestPicture();
  QImage other(12, 20, QImage::Format_RGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(second, "PNG"));
  QByteArray secondBytes;
  for (auto [path, bytes] : {std::pair{first, firstBytes}, std::pair{text, QByteArray("no picture")}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  {
    QFile f(second);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    secondBytes = f.readAll();
  }
  auto* o = dynamic_cast<CQvOverlay*>(view->InsertPicture(first.toStdString()));
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(view->GetSelected(), o);
  const CQvCoord2D corner = o->D().position, size = o->D().size;
  auto* editor = dynamic_cast<CQvWindowTextEditor*>(view->GetTextEditor());
  ASSERT_NE(editor, nullptr);
  auto properties = [this] {
    frame.UpdateCommandUI();
    QAction* action = frame.GetAction(46166);
    EXPECT_NE(action, nullptr);
    EXPECT_TRUE(action && action->isEnabled());
    if (action) action->trigger();
    QApplication::processEvents();
  };
  auto typeName = [editor](const QString& name, Qt::Key end) {
    QPlainTextEdit* box = editor->Widget();
    box->selectAll();
    QTest::keyClicks(box, name);
    QTest::keyClick(box, end);
    QApplication::processEvents();
  };

  properties();
  ASSERT_TRUE(editor->IsEditing());
  ASSERT_NE(editor->Widget(), nullptr);
  EXPECT_TRUE(editor->Widget()->isVisible());
  EXPECT_EQ(editor->Widget()->toPlainText(), first);
  typeName(second, Qt::Key_Return);
  EXPECT_FALSE(editor->IsEditing());
  ASSERT_NE(o->GetItem(), nullptr);
  EXPECT_EQ(o->GetItem()->Bytes(), secondBytes);
  EXPECT_EQ(o->GetItem()->PixelSize(), QSize(12, 20));
  EXPECT_EQ(o->D().sourceText, second.toStdString());
  EXPECT_EQ(o->GetExtraValue(), static_cast<uint32_t>(secondBytes.size()));
  EXPECT_EQ(o->D().position.x, corner.x);
  EXPECT_EQ(o->D().size.y, size.y) << "the picture keeps the rectangle the user gave it";

  // A file of no picture: said, and the picture stays.
  std::string said;
  auto answered = vexo::ui::testing::AnswerMessageBox(QStringLiteral("OK"), &said);
  properties();
  typeName(text, Qt::Key_Return);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return *answered; }));
  EXPECT_EQ(said, "The file " + text.toStdString() + " holds no picture that can be shown.");
  EXPECT_EQ(o->GetItem()->Bytes(), secondBytes);
  EXPECT_EQ(o->D().sourceText, second.toStdString());
  // Escape keeps the picture too.
  properties();
  typeName(first, Qt::Key_Escape);
  EXPECT_EQ(o->GetItem()->Bytes(), secondBytes);

  // A double click opens the picture, as before.
  CQvEditShape* shape = view->ShapeAt(QPointF(o->D().position.x * 455 + 10, o->D().position.y * 455 + 10));
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->EditAction(0), 1);
  EXPECT_FALSE(editor->IsEditing());
  ASSERT_NE(o->GetItem()->GetWindow(), nullptr);
  EXPECT_TRUE(o->GetItem()->GetWindow()->isVisible());
}

// Clicks the dialog's button of that text.
void PressButton(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text().remove(QLatin1Char('&')) == text && b->isVisible()) {
      QTest::mouseClick(b, Qt::LeftButton);
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString();
}

// A double click with Shift held on a picture shows its properties with the
// image page: its size field shows the picture's width through the
// overlay's factor (1.3072); a size typed there and OK make the width that
// size scaled by 0.76489 and the height the size itself, the picture
// transparent, unpatterned and without border, in one undo step. Cancel
// changes nothing, and a plain double click still opens the picture.
TEST_F(Tools, ShiftDoubleClickOnAPictureShowsItsWidthOnTheImagePageAndAppliesATypedSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("picture.png"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(TestPicture());
  }
  auto* o = dynamic_cast<CQvOverlay*>(view->InsertPicture(path.toStdString()));
  ASSERT_NE(o, nullptr);
  o->D().position = CQvCoord2D{1.0f, 1.0f};
  o->D().size = CQvCoord2D{1.5f, 1.0f};
  o->D().look.fillColor = 3;
  o->D().look.fillPattern = 2;
  o->D().look.borderStyle = 1;
  o->OnUpdate(0);
  view->update();
  QApplication::processEvents();
  const QPoint at = At(1.5, 1.5);
  ASSERT_NE(view->ShapeAt(QPointF(1.5 * 455, 1.5 * 455)), nullptr);
  // The program shows objects' properties through the command dialogs.
  QvInstallCommandDialogs();
  QvClearUndo();

  struct Shown {
    bool seen = false;
    QString size, title;
    QStringList labels;
    std::vector<std::string> tabs;
  };
  // The properties shown for the picture: the size field read, then typed
  // (or Cancel when typed is null).
  auto showWith = [&](const char* typed) {
    auto shown = std::make_shared<Shown>();
    auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([shown, typed](CQvCommandDialog* d) {
      shown->seen = true;
      shown->title = d->windowTitle();
      shown->tabs = d->GetPageCaptions();
      for (QLabel* l : d->findChildren<QLabel*>()) shown->labels << l->text().remove(QLatin1Char('&'));
      for (QCheckBox* b : d->findChildren<QCheckBox*>()) shown->labels << b->text().remove(QLatin1Char('&'));
      auto* field = d->findChild<QLineEdit*>(QStringLiteral("field1181"));
      if (!field) {
        ADD_FAILURE() << "the image page has no size field";
        PressButton(d, QStringLiteral("Cancel"));
        return;
      }
      shown->size = field->text();
      if (!typed) {
        PressButton(d, QStringLiteral("Cancel"));
        return;
      }
      field->selectAll();
      QTest::keyClicks(field, QString::fromLatin1(typed));
      PressButton(d, QStringLiteral("OK"));
    });
    QTest::mouseDClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::processEvents();
    EXPECT_TRUE(*done);
    return shown;
  };

  auto first = showWith(nullptr);
  ASSERT_TRUE(first->seen);
  EXPECT_NE(std::find(first->tabs.begin(), first->tabs.end(), "Overlay Image"), first->tabs.end())
      << first->title.toStdString();
  // 1.5 times the float 1.3072.
  EXPECT_NEAR(first->size.toDouble(), 1.5 * 1.3072, 1e-4) << first->size.toStdString();
  // Titled by its kind and name, its fields in the user's words.
  EXPECT_EQ(first->title.toStdString().rfind("Picture Properties", 0), 0u) << first->title.toStdString();
  for (const char* label : {"Picture File:", "Place in graph units", "Left:", "Top:", "Size:", "Hide the picture"})
    EXPECT_TRUE(first->labels.contains(QString::fromUtf8(label)))
        << label << " in " << first->labels.join(QLatin1Char('|')).toStdString();
  EXPECT_FLOAT_EQ(o->D().size.x, 1.5f) << "Cancel changes nothing";
  EXPECT_TRUE(QvGetUndoDescriptions().empty());
  EXPECT_EQ(o->GetItem()->GetWindow(), nullptr) << "the picture is not opened";

  auto second = showWith("2");
  ASSERT_TRUE(second->seen);
  EXPECT_NEAR(o->D().size.x, 2 * 0.76489, 1e-4);
  EXPECT_FLOAT_EQ(o->D().size.y, 2.0f);
  EXPECT_EQ(o->D().look.fillColor, -1) << "Transparent";
  EXPECT_EQ(o->D().look.fillPattern, 0) << "Empty";
  EXPECT_EQ(o->D().look.borderStyle, 0) << "None";
  EXPECT_FLOAT_EQ(o->D().position.x, 1.0f) << "the picture stays where it was";
  // The rectangle on the page follows: 2 x 0.76489 by 2 inches.
  CQvEditShape* shape = view->ShapeAt(QPointF(1.5 * 455, 1.5 * 455));
  ASSERT_NE(shape, nullptr);
  QRect bounds;
  ASSERT_TRUE(shape->GetBounds(bounds));
  bounds = bounds.normalized();
  EXPECT_NEAR(bounds.width(), 2 * 0.76489 * 455, 3);
  EXPECT_NEAR(bounds.height(), 2 * 455, 3);
  // The page shows the new width through the factor the next time.
  auto third = showWith(nullptr);
  EXPECT_NEAR(third->size.toDouble(), 2 * 0.76489 * 1.3072, 1e-3) << third->size.toStdString();

  // A size that is no number is refused (the platform's message said), the
  // page stays open and nothing changes.
  {
    bool stillOpen = false;
    auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([&](CQvCommandDialog* d) {
      auto* field = d->findChild<QLineEdit*>(QStringLiteral("field1181"));
      ASSERT_NE(field, nullptr);
      field->selectAll();
      QTest::keyClicks(field, QStringLiteral("wide"));
      PressButton(d, QStringLiteral("OK"));
      stillOpen = d->isVisible();
      PressButton(d, QStringLiteral("Cancel"));
    });
    QTest::mouseDClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::processEvents();
    EXPECT_TRUE(*done);
    EXPECT_TRUE(stillOpen);
    EXPECT_NEAR(o->D().size.x, 2 * 0.76489, 1e-4);
  }

  EXPECT_EQ(QvGetUndoDescriptions().size(), 1u) << "one undo step";
  EXPECT_EQ(QvGetUndoDescriptions().front().rfind("Change Picture", 0), 0u) << QvGetUndoDescriptions().front();
  ASSERT_TRUE(QvUndoLastCommand(1));
  EXPECT_FLOAT_EQ(o->D().size.x, 1.5f);
  EXPECT_FLOAT_EQ(o->D().size.y, 1.0f);
  EXPECT_EQ(o->D().look.fillColor, 3);
  EXPECT_EQ(o->D().look.fillPattern, 2);
  EXPECT_EQ(o->D().look.borderStyle, 1);

  // Without Shift the double click opens the picture.
  QTest::mouseDClick(view, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  ASSERT_NE(o->GetItem()->GetWindow(), nullptr);
  EXPECT_TRUE(o->GetItem()->GetWindow()->isVisible());
}

// The picture's properties show the file it came from; another file typed
// there puts that picture in, one undo step that brings the first back even
// once its file is gone; a file of no picture is said and refused with the
// page left open, and Cancel changes nothing.
TEST_F(Tools, ThePicturePropertiesShowItsFileAndAnotherFileTypedThereReplacesThePicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString first = dir.filePath(QStringLiteral("first.png")), second = dir.filePath(QStringLiteral("second.png")),
                text = dir.filePath(QStringLiteral("notes.txt"));
  const QByteArray firstBytes = TestPicture();
  QImage other(12, 20, QImage::Format_RGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(second, "PNG"));
  for (auto [path, bytes] : {std::pair{first, firstBytes}, std::pair{text, QByteArray("no picture")}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray secondBytes;
  {
    QFile f(second);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    secondBytes = f.readAll();
  }
  auto* o = dynamic_cast<CQvOverlay*>(view->InsertPicture(first.toStdString()));
  ASSERT_NE(o, nullptr);
  o->D().position = CQvCoord2D{1.0f, 1.0f};
  o->D().size = CQvCoord2D{1.5f, 1.0f};
  o->OnUpdate(0);
  view->update();
  QApplication::processEvents();
  const QPoint at = At(1.5, 1.5);
  QvInstallCommandDialogs();
  QvClearUndo();

  struct Seen {
    bool shown = false, stillOpen = false;
    QString file;
  };
  // The dialog opened by Shift+double-click; its file field read, then
  // `typed` put in and OK pressed (Cancel when `ok` is false, and after an
  // OK that left the page open).
  auto edit = [&](const QString& typed, bool ok) {
    auto seen = std::make_shared<Seen>();
    auto done = vexo::ui::testing::WhenModal<CQvCommandDialog>([seen, typed, ok](CQvCommandDialog* d) {
      seen->shown = true;
      auto* field = d->findChild<QLineEdit*>(QStringLiteral("field1133"));
      if (!field) {
        ADD_FAILURE() << "the image page has no file field";
        PressButton(d, QStringLiteral("Cancel"));
        return;
      }
      seen->file = field->text();
      if (!typed.isNull()) {
        field->selectAll();
        QTest::keyClicks(field, typed);
      }
      if (ok) {
        PressButton(d, QStringLiteral("OK"));
        seen->stillOpen = d->isVisible();
      }
      if (!ok || seen->stillOpen) PressButton(d, QStringLiteral("Cancel"));
    });
    QTest::mouseDClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::processEvents();
    EXPECT_TRUE(*done);
    return seen;
  };

  auto shown = edit(QString(), false);
  ASSERT_TRUE(shown->shown);
  EXPECT_EQ(shown->file, first) << "the field names the picture's file";

  // A file of no picture: said, the page stays open, nothing changes.
  std::string said;
  auto answered = vexo::ui::testing::AnswerMessageBox(QStringLiteral("OK"), &said);
  auto refused = edit(text, true);
  EXPECT_TRUE(*answered);
  EXPECT_EQ(said, "The file " + text.toStdString() + " holds no picture that can be shown.");
  EXPECT_TRUE(refused->stillOpen);
  EXPECT_EQ(o->GetItem()->Bytes(), firstBytes);
  EXPECT_EQ(o->D().sourceText, first.toStdString());
  EXPECT_TRUE(QvGetUndoDescriptions().empty());

  // Cancel keeps the picture.
  edit(second, false);
  EXPECT_EQ(o->GetItem()->Bytes(), firstBytes);
  EXPECT_TRUE(QvGetUndoDescriptions().empty());

  auto replaced = edit(second, true);
  EXPECT_FALSE(replaced->stillOpen);
  ASSERT_NE(o->GetItem(), nullptr);
  EXPECT_EQ(o->GetItem()->Bytes(), secondBytes);
  EXPECT_EQ(o->GetItem()->PixelSize(), QSize(12, 20));
  EXPECT_EQ(o->D().sourceText, second.toStdString());
  EXPECT_EQ(o->GetExtraValue(), static_cast<uint32_t>(secondBytes.size()));
  EXPECT_FLOAT_EQ(o->D().position.x, 1.0f);
  EXPECT_FLOAT_EQ(o->D().size.x, 1.5f) << "the picture keeps the rectangle the user gave it";
  ASSERT_EQ(QvGetUndoDescriptions().size(), 1u) << "one undo step";
  EXPECT_EQ(QvGetUndoDescriptions().front().rfind("Change Picture", 0), 0u) << QvGetUndoDescriptions().front();
  EXPECT_EQ(edit(QString(), false)->file, second);

  // Undo brings the first picture back, though its file is gone now; redo
  // the second.
  ASSERT_TRUE(QFile::remove(first));
  ASSERT_TRUE(QvUndoLastCommand(1));
  ASSERT_NE(o->GetItem(), nullptr);
  EXPECT_EQ(o->GetItem()->Bytes(), firstBytes);
  EXPECT_EQ(o->D().sourceText, first.toStdString());
  ASSERT_TRUE(QvRedoLastCommand(1));
  EXPECT_EQ(o->GetItem()->Bytes(), secondBytes);
  EXPECT_EQ(o->D().sourceText, second.toStdString());
}

// Insert > Picture... of the graph window, the file chosen in its dialog:
// an overlay of that picture lands in the middle of the page, knowing the
// file it came from and the file's size, and the editor can take its
// source text.
TEST_F(Tools, InsertPictureFromTheMenuPlacesAnOverlayOfTheChosenFile) {
  const QString path = QDir::temp().filePath(QStringLiteral("vexo-insert-%1.png").arg(getpid()));
  const QByteArray bytes = TestPicture();
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  frame.UpdateCommandUI();
  QAction* insert = frame.GetAction(QV_ID_INSERT_PICTURE);
  ASSERT_NE(insert, nullptr);
  ASSERT_TRUE(insert->isEnabled());
  bool chosen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Insert Picture"));
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
        chosen = true;
        poll.stop();
      }
  });
  poll.start();
  insert->trigger();
  QFile::remove(path);
  ASSERT_TRUE(chosen);

  const std::vector<CQvOverlay*> overlays = All<CQvOverlay>();
  ASSERT_EQ(overlays.size(), 1u);
  CQvOverlay* o = overlays.front();
  EXPECT_EQ(view->GetSelected(), o);
  ASSERT_NE(o->GetItem(), nullptr);
  EXPECT_EQ(o->GetItem()->Bytes(), bytes);
  EXPECT_EQ(o->D().sourceText, path.toStdString());
  EXPECT_EQ(o->GetExtraValue(), static_cast<uint32_t>(bytes.size()));
  // 40 x 30 pixels at 96 to the inch, centred on the 11 x 8.5 inch page.
  EXPECT_NEAR(o->D().size.x, 40 / 96.0, 1e-4);
  EXPECT_NEAR(o->D().position.x, (11 - 40 / 96.0) / 2, 1e-3);
  float factor = 0;
  EXPECT_EQ(CQvOverlay::GetOverlayFactor(&factor), &factor);
  EXPECT_EQ(factor, 1.3072f);
  // The source text handed to the window's editor.
  CQvTextEditor* editor = view->GetTextEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(o->TakeText(editor), 1);
  EXPECT_EQ(editor->GetText(), path.toStdString());
  // A copy has no extra value of its own.
  CQvRef<CQvObject> copy(o->CreateCopy());
  EXPECT_EQ(static_cast<CQvOverlay*>(copy.get())->GetExtraValue(), 0u);
}

// Each symbol tool of the palette, clicked onto the page, draws the symbol
// its name says: the page's pixels at points of the symbol's square (in
// halves of its side from the centre) are inked or left white as that
// shape has them.
TEST_F(Tools, EachSymbolToolPlacesTheSymbolItsNameSays) {
  struct Probe {
    double u, v;
    bool inked;
  };
  struct Case {
    uint16_t tool;
    const char* name;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {41200, "Filled Triangle", {{0, 0, true}, {0, -0.6, true}, {-0.7, 0.6, true}, {0.7, 0.6, true}, {-0.7, -0.6, false}, {0.7, -0.6, false}}},
      {41201, "Filled Inverted Triangle", {{0, 0, true}, {0, 0.6, true}, {-0.7, -0.6, true}, {0.7, -0.6, true}, {-0.7, 0.6, false}, {0.7, 0.6, false}}},
      {41202, "Filled Circle", {{0, 0, true}, {0.5, 0.5, true}, {0, -0.85, true}, {0.9, 0.9, false}, {-0.9, -0.9, false}}},
      {41203, "Filled Square", {{0, 0, true}, {0.75, 0.75, true}, {-0.75, -0.75, true}, {-0.75, 0.75, true}}},
      {41204, "Filled Diamond", {{0, 0, true}, {0, -0.8, true}, {0.8, 0, true}, {0.7, 0.7, false}, {-0.7, -0.7, false}}},
      {41205, "Plus", {{0, 0, true}, {0, -0.9, true}, {0.9, 0, true}, {0.5, 0.5, false}, {-0.5, -0.5, false}}},
      {41206, "Bar Cross", {{0, -0.9, true}, {0, 0.9, true}, {0.35, 0, true}, {-0.35, -0.7, true}, {0.8, 0, false}, {0.35, 0.35, false}}},
      {41207, "Dash", {{0, 0, true}, {0.8, 0, true}, {-0.8, 0, true}, {0, 0.5, false}, {0, -0.5, false}}},
      {41208, "Open Triangle", {{0, 0.73, true}, {0, 0.2, false}, {-0.7, -0.6, false}, {0.7, -0.6, false}}},
      {41209, "Open Inverted Triangle", {{0, -0.73, true}, {0, -0.2, false}, {-0.7, 0.6, false}, {0.7, 0.6, false}}},
      {41210, "Open Circle", {{0, -1, true}, {1, 0, true}, {0, 0, false}, {0.9, 0.9, false}}},
      {41211, "Open Square", {{0.85, 0, true}, {0.85, 0.85, true}, {-0.85, -0.85, true}, {0, 0, false}}},
      {41212, "Open Diamond", {{0.5, 0.5, true}, {0, -1, true}, {0, 0, false}, {0.7, 0.7, false}}},
      {41213, "Barred Cross", {{0, 0, true}, {-1, 0.3, true}, {1, -0.3, true}, {0.3, -1, true}, {0.5, 0.5, false}}},
      {41214, "Cross", {{0, 0, true}, {0.5, 0.5, true}, {-0.5, 0.5, true}, {0, -0.7, false}, {0.7, 0, false}}},
      {41215, "Vertical Bar", {{0, 0, true}, {0, 0.8, true}, {0, -0.8, true}, {0.5, 0, false}, {-0.5, 0, false}}},
  };
  view->SetZoom(400);
  const double pixelsPerInch = view->Viewport().PixelsPerInch();
  QDir().mkpath(QVGRA_ARTEFACT_DIR);
  for (const Case& c : cases) {
    for (CQvSymbol* old : All<CQvSymbol>()) {
      view->Select(old);
      view->DeleteSelected();
    }
    // The button's command picks the tool; a click on the page places it.
    ASSERT_TRUE(view->OnCmdMsg(c.tool, nullptr)) << c.name;
    ASSERT_EQ(view->GetTool(), c.tool) << c.name;
    const QPoint at = view->rect().center();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    ASSERT_EQ(All<CQvSymbol>().size(), 1u) << c.name;
    CQvSymbol* symbol = All<CQvSymbol>().front();
    // Its handles would ink the corners.
    QTest::keyClick(view, Qt::Key_Escape);
    const QImage img = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    img.save(QString(QVGRA_ARTEFACT_DIR) + "/symbol-tool-" + QString::number(c.tool) + ".png");
    const double r = symbol->D().size * pixelsPerInch / 2;
    ASSERT_GT(r, 12) << "the symbol large enough to look at";
    for (const Probe& p : c.probes) {
      // The darkest pixel of the three by three round the point.
      const QPoint q(static_cast<int>(std::lround(at.x() + p.u * r)), static_cast<int>(std::lround(at.y() + p.v * r)));
      int darkest = 255;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) darkest = std::min(darkest, QColor(img.pixel(q + QPoint(dx, dy))).lightness());
      if (p.inked) EXPECT_LT(darkest, 160) << c.name << " inked at (" << p.u << ", " << p.v << ")";
      else EXPECT_GT(darkest, 200) << c.name << " white at (" << p.u << ", " << p.v << ")";
    }
  }
}
