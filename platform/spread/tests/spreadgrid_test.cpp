// The control in its window, driven with QTest key and mouse events offscreen:
// typing into cells, the editor, the scroll bars and wheel going to the owner,
// what is painted, drag notifications by screen position, printing to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "spreadgrid.h"

using namespace vexo::spread;

// Sits in the global namespace, where QString itself lives, so that gtest finds it by
// argument-dependent lookup and a failed comparison prints the text in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Registered as a gtest environment, so the application exists before the first test builds a
// widget and goes after the last one.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv for its whole life, so both are static and
    // outlive SetUp.
    static int argc = 1;
    static char name[] = "spread_tests";
    static char* argv[] = {name, nullptr};
    // If something else has already made the application, app_ stays null and TearDown deletes
    // nothing.
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};
// Runs during static initialisation, before main. gtest takes ownership of the environment, so
// nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Up to ten significant digits without trailing zeros: 2002.0 gives "2002", and 12345678.5, which
// has nine digits, comes out whole.
void Show(double v, int, int, char, bool, std::string& out) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  out = buf;
}
// The whole text has to be a number: "12.5" leaves end on the terminator, "x" leaves it on the x
// and is refused. Empty text needs its own test, since there end is on the terminator too. The
// copy gives strtod the closing zero a string_view need not have.
bool Parse(std::string_view t, double& out) {
  std::string s(t);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == 0;
}

// Columns 1 to 3 hold numbers col * 1000 + row up to `length` rows; the
// owner keeps every report and scrolls as the scroll bars ask.
struct Owner : GridOwner {
  // Set by the fixture before SetOwner, because a data request writes its answer straight into
  // this grid.
  SpreadGrid* g = nullptr;
  int32_t length = 50;
  std::vector<DataRequestRecord> requests;
  std::vector<EditEndRecord> ends;
  std::vector<std::pair<int, int>> scrolls;  // bar, code
  std::vector<std::string> refusals;
  // While false, scroll reports are recorded and nothing moves, which lets a test tell the
  // control's own doing from the owner's.
  bool follow = false;

  // Answers at once, inside the call: cell types and values are in the grid before it returns
  // true.
  bool GridDataRequest(const DataRequestRecord& r) override {
    requests.push_back(r);
    if (r.kind == kRequestHeaders) return true;
    // Cut off at column 3, so a request for columns 2 to 6 fills 2 and 3 and the others stay
    // empty.
    for (int32_t c = r.firstCol; c < r.firstCol + r.colCount && c <= 3; ++c) {
      // The type covers all the rows asked for, even those past length, while the values below
      // stop at length.
      g->SetBlockCellType(c, r.firstRow, c, r.firstRow + r.rowCount - 1,
                          MakeFloatCellType(kAlignRight, 32, 2, -1e6, 1e6, Show, Parse, 'F'));
      for (int32_t row = r.firstRow; row < r.firstRow + r.rowCount && row <= length; ++row)
        g->SetCellFloat(c, row, c * 1000.0 + row);
    }
    return true;
  }
  void GridEditEnds(const EditEndRecord& r) override { ends.push_back(r); }
  void GridEditRefused(int32_t, int32_t, const std::string& text, const CellType&) override {
    refusals.push_back(text);
  }
  // The report is kept before anything moves. When following, a line down moves the bar and the
  // first row in view by one each, because the owner has to keep the two in step.
  void GridScrollBar(int bar, int code, int position) override {
    scrolls.emplace_back(bar, code);
    if (follow && code == kScrollLineDown) {
      g->SetScrollPos(bar, g->GetScrollPos(bar) + 1, true);
      int32_t l, t;
      g->GetTopLeft(&l, &t);
      g->ShowCell(l, t + 1, kShowTopLeft);
    }
  }
};

class Widget : public ::testing::Test {
 protected:
  // The owner is attached before the window shows, so that the requests for the first cells in
  // view reach it. Each test then starts with those cells loaded.
  void SetUp() override {
    owner.g = &grid;
    grid.SetOwner(&owner);
    grid.SetColCount(100);
    grid.resize(500, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_TRUE(Loaded());
  }
  // The cells in view arrive from the owner once the event loop runs.
  bool Loaded() {
    // Having no pending requests is not enough by itself, as that may also hold before the first
    // one is made. A test that clears owner.requests can therefore call this again to wait for a
    // new load.
    return QTest::qWaitFor([&] { return !owner.requests.empty() && !grid.HasPendingRequests(); }, 10000);
  }
  // In the coordinates of grid.Client(), which is where the mouse events are sent.
  QPoint Center(int32_t c, int32_t r) {
    GridRect rc = grid.GetCellRect(c, r);
    return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  }
  double Value(int32_t c, int32_t r) {
    // No cell filled by the owner holds -1, so it stands out if the read leaves v alone.
    double v = -1;
    grid.GetCellFloat(c, r, v);
    return v;
  }
  SpreadGrid grid;
  Owner owner;
};

// Counts the page objects in the raw file, or gives -1 if it cannot be opened or is no PDF.
int PdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray pdf = f.readAll();
  if (!pdf.startsWith("%PDF-")) return -1;
  // Latin-1 turns each byte into one character, so binary parts do no harm. The [^s] keeps out
  // "/Type /Pages", the node that groups the pages.
  return static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

}  // namespace

TEST_F(Widget, TypingANumberIntoACellStoresIt) {
  QTest::mouseClick(grid.Client(), Qt::LeftButton, {}, Center(2, 3));
  // The key goes to the table, which opens the editor with "1" as its text; the remaining keys go
  // to the editor and make "12.5".
  QTest::keyClick(grid.Table(), Qt::Key_1);
  ASSERT_TRUE(grid.Editor()->isVisible());
  QTest::keyClicks(grid.Editor(), "2.5");
  EXPECT_EQ(grid.Editor()->text(), "12.5");
  QTest::keyClick(grid.Editor(), Qt::Key_Return);
  EXPECT_FALSE(grid.Editor()->isVisible());
  EXPECT_EQ(Value(2, 3), 12.5);
  ASSERT_EQ(owner.ends.size(), 1u);
  EXPECT_TRUE(owner.ends[0].changed);
  // Return also moves the active cell one row down, from row 3 to row 4, and hands the focus back
  // to the table.
  int32_t c, r;
  grid.GetActiveCell(c, r);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 4);
  EXPECT_TRUE(grid.Table()->hasFocus());
}

TEST_F(Widget, EscapeLeavesTheCellAsItWas) {
  // A double click opens the editor on the cell's present value, 3 * 1000 + 2, where a typed key
  // starts a new text.
  QTest::mouseDClick(grid.Client(), Qt::LeftButton, {}, Center(3, 2));
  ASSERT_TRUE(grid.Editor()->isVisible());
  EXPECT_EQ(grid.Editor()->text(), "3002");
  QTest::keyClicks(grid.Editor(), "99");
  QTest::keyClick(grid.Editor(), Qt::Key_Escape);
  EXPECT_FALSE(grid.Editor()->isVisible());
  EXPECT_EQ(Value(3, 2), 3002);
  // A cancelled edit is still reported as ended, with changed false.
  ASSERT_EQ(owner.ends.size(), 1u);
  EXPECT_FALSE(owner.ends[0].changed);
}

// Parse refuses "x", so the owner hears of the refusal with the text as typed and the cell keeps 1
// * 1000 + 1.
TEST_F(Widget, ABadNumberKeepsTheEditorOpen) {
  QTest::mouseClick(grid.Client(), Qt::LeftButton, {}, Center(1, 1));
  QTest::keyClicks(grid.Table(), "x");
  QTest::keyClick(grid.Editor(), Qt::Key_Return);
  EXPECT_TRUE(grid.Editor()->isVisible());
  EXPECT_EQ(owner.refusals, (std::vector<std::string>{"x"}));
  EXPECT_EQ(Value(1, 1), 1001);
}

// Tab by default moves the focus to the next widget in Qt; here it has to stay in the table and go
// one column right.
TEST_F(Widget, TabMovesTheActiveCellNotTheFocus) {
  QTest::mouseClick(grid.Client(), Qt::LeftButton, {}, Center(1, 1));
  QTest::keyClick(grid.Table(), Qt::Key_Tab);
  int32_t c, r;
  grid.GetActiveCell(c, r);
  EXPECT_EQ(c, 2);
  EXPECT_TRUE(grid.Table()->hasFocus());
}

TEST_F(Widget, PaintsValuesSelectionAndEmptyCells) {
  QTest::mousePress(grid.Client(), Qt::LeftButton, {}, Center(1, 2));
  // The event names the left button as held, which makes the move a drag from (1,2) to (2,3).
  QMouseEvent move(QEvent::MouseMove, Center(2, 3), grid.Client()->mapToGlobal(Center(2, 3)),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(grid.Client(), &move);
  QTest::mouseRelease(grid.Client(), Qt::LeftButton, {}, Center(2, 3));
  const QImage img = grid.Client()->grab().toImage();
  // Counts the dark pixels of a cell, leaving out three pixels at each edge so that grid lines are
  // not taken for text.
  auto dark = [&](int32_t c, int32_t r) {
    GridRect rc = grid.GetCellRect(c, r);
    int n = 0;
    for (int y = rc.top + 3; y < rc.bottom - 3; ++y)
      for (int x = rc.left + 3; x < rc.right - 3; ++x)
        if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
  };
  // The background, read two pixels in from the top left corner, away from right-aligned digits.
  auto back = [&](int32_t c, int32_t r) {
    GridRect rc = grid.GetCellRect(c, r);
    return QColor(img.pixel(rc.left + 2, rc.top + 2));
  };
  EXPECT_GT(dark(2, 5), 10);  // "2005" is drawn
  EXPECT_EQ(dark(5, 5), 0);   // nothing in column 5
  EXPECT_EQ(back(5, 5), QColor(Qt::white));
  EXPECT_NE(back(2, 3), QColor(Qt::white));  // selected
  // Neither the pressed nor the released cell, but within their rectangle; (3,3) below lies just
  // outside it.
  EXPECT_NE(back(1, 3), QColor(Qt::white));
  EXPECT_EQ(back(3, 3), QColor(Qt::white));
}

TEST_F(Widget, WhatDoesNotFitShowsAsHashesOrIsCutOnTheRightWithAnEllipsis) {
  // The owner supplies nothing for column 5, so the test gives it a type and texts of its own.
  grid.SetCellType(5, kAll, MakeTextCellType(kAlignRight, 31));
  grid.SetCellText(5, 1, "delta epsilon");
  grid.SetCellText(5, 2, "delta");
  grid.SetCellFloat(2, 1, 12345678.5);
  const QFontMetrics fm(grid.Table()->font());
  // The width left for text: the cell less three pixels on either side.
  const auto room = [&](int32_t c) {
    const GridRect rc = grid.GetCellRect(c, 1);
    return rc.right - rc.left - 6;
  };
  struct Case {
    int32_t col, row;
    double chars;  // the column's width
    QString shown;
  } cases[] = {
      {2, 2, 10, "2002"},        // fits as it is
      {2, 1, 20, "12345678.5"},  // fits in a wider column
      {5, 2, 10, "delta"},
  };
  for (const Case& c : cases) {
    grid.SetColWidth(c.col, c.chars);
    EXPECT_EQ(grid.PaintedText(c.col, c.row), c.shown) << c.col << "," << c.row;
  }
  grid.SetColWidth(2, 4);
  const QString hashes = grid.PaintedText(2, 1);
  EXPECT_FALSE(hashes.isEmpty());
  // Compared with a run of # of the same length, so a single digit left in it would fail.
  EXPECT_EQ(hashes, QString(hashes.size(), QLatin1Char('#'))) << "a number is never shown cut";
  EXPECT_LE(fm.horizontalAdvance(hashes), room(2));
  // One more # would be too wide, so the run is the longest that fits.
  EXPECT_GT(fm.horizontalAdvance(hashes + QLatin1Char('#')), room(2)) << "the row fills the cell";
  grid.SetColWidth(5, 8);
  const QString cut = grid.PaintedText(5, 1);
  // 0x2026 is the one-character ellipsis; chopped(1) takes it off, and what is left has to be the
  // start of the full text.
  EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
  EXPECT_TRUE(QString("delta epsilon").startsWith(cut.chopped(1))) << "cut on the right, not the left";
  EXPECT_LE(fm.horizontalAdvance(cut), room(5));
  EXPECT_EQ(grid.PaintedText(5, kHeader), "5");
  // The window paints those texts: the cells look as the fitted texts drawn
  // in their room.
  const QImage shot = grid.Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // One cell with hashes and one with an ellipsis. The expected picture is the screenshot itself
  // with the text area wiped and drawn again, so any difference comes from the text.
  for (auto [c, r] : {std::pair{2, 1}, std::pair{5, 1}}) {
    const GridRect rc = grid.GetCellRect(c, r);
    const QRect room(rc.left + 3, rc.top + 1, rc.right - rc.left - 6, rc.bottom - rc.top - 2);
    QImage want = shot.copy();
    {
      QPainter p(&want);
      p.fillRect(room, Qt::white);
      p.setFont(grid.Table()->font());
      p.setPen(Qt::black);
      // The full cell height, not the smaller room, so that vertical centring matches the cell.
      p.drawText(QRect(rc.left + 3, rc.top, rc.right - rc.left - 6, rc.bottom - rc.top),
                 Qt::AlignRight | Qt::AlignVCenter, grid.PaintedText(c, r));
    }
    EXPECT_EQ(shot.copy(room), want.copy(room)) << c << "," << r;
  }
}

TEST_F(Widget, ScrollBarsAndWheelReportToTheOwner) {
  grid.SetScrollRange(kVertical, 1, 100, true);
  grid.SetScrollPos(kVertical, 1, true);
  QScrollBar* bar = grid.ScrollBarWidget(kVertical);
  // Three pixels above the bottom edge, on the button that scrolls one line down.
  const QPoint downArrow(bar->width() / 2, bar->height() - 3);
  QTest::mouseClick(bar, Qt::LeftButton, {}, downArrow);
  ASSERT_FALSE(owner.scrolls.empty());
  EXPECT_EQ(owner.scrolls[0], std::make_pair(int(kVertical), int(kScrollLineDown)));
  EXPECT_EQ(bar->value(), 1);  // the owner did not move it

  owner.follow = true;
  owner.scrolls.clear();
  QTest::mouseClick(bar, Qt::LeftButton, {}, downArrow);
  EXPECT_EQ(bar->value(), 2);
  int32_t l, t;
  grid.GetTopLeft(&l, &t);
  EXPECT_EQ(t, 2);

  owner.scrolls.clear();
  // An angle of -120 is one wheel notch towards the user, and it reaches the owner as three
  // separate line-down reports.
  QWheelEvent wheel(QPointF(50, 50), grid.Client()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid.Client(), &wheel);
  EXPECT_EQ(std::count(owner.scrolls.begin(), owner.scrolls.end(),
                       std::make_pair(int(kVertical), int(kScrollLineDown))),
            3);
}

TEST_F(Widget, FarRowsAreAskedForOnlyAsTheyShow) {
  owner.length = 10000000;
  // Forgets the requests of the first load, so the count below covers the jump alone.
  owner.requests.clear();
  grid.ShowCell(1, 9999990, kShowTopLeft);
  ASSERT_TRUE(Loaded());
  size_t rows = 0;
  for (const auto& r : owner.requests)
    if (r.kind != kRequestHeaders) rows += size_t(r.rowCount);
  // Equal, not merely close: none of the ten million rows in between is asked for on the way.
  EXPECT_EQ(rows, size_t(grid.GetVisibleRowCount()));
  EXPECT_LE(grid.HeldCellCount(), size_t(grid.GetVisibleRowCount() + 2) * grid.WindowCols().size());
  // 1 * 1000 + 9999990, the value of the row brought to the top.
  EXPECT_EQ(grid.Table()->model()->index(2, 1).data().toString(), QString("10000990"));
}

// The source is two columns by one row, so with the pointer over (3,4) the target keeps that size
// and covers columns 3 to 4 of row 4.
TEST_F(Widget, DragNotificationsUseTheScreenPosition) {
  DragRecord d;
  d.srcFirstCol = 1;
  d.srcLastCol = 2;
  d.srcFirstRow = 1;
  d.srcLastRow = 1;
  d.state = kDragOver;
  QPoint screen = grid.Client()->mapToGlobal(Center(3, 4));
  d.cursorX = int16_t(screen.x());
  d.cursorY = int16_t(screen.y());
  grid.DragNotify(d);
  EXPECT_EQ(d.dstFirstCol, 3);
  EXPECT_EQ(d.dstFirstRow, 4);
  EXPECT_EQ(d.dstLastCol, 4);
  EXPECT_EQ(d.dstLastRow, 4);
  // Fifty pixels left of the cells, where the first target column comes out as 0.
  screen = grid.Client()->mapToGlobal(QPoint(-50, 10));
  d.cursorX = int16_t(screen.x());
  d.cursorY = int16_t(screen.y());
  grid.DragNotify(d);
  EXPECT_EQ(d.dstFirstCol, 0);
}

TEST_F(Widget, PrintsTheBlockToAPdfPageByPage) {
  owner.length = 200;
  const QString path = QDir::temp().filePath("spread_print_test.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::A4));

  PrintRecord rec;
  rec.kind = kPrintBlock;
  rec.firstCol = 1;
  rec.lastCol = 3;
  rec.firstRow = 1;
  rec.lastRow = 200;
  rec.columnHeadings = rec.rowHeadings = rec.gridLines = 1;
  rec.leftMargin = rec.rightMargin = rec.topMargin = rec.bottomMargin = 1.0f;
  // The pages the plan gives for an A4 page less one inch all round.
  const double dpi = printer.resolution();
  GridModel::PrintLayout layout;
  // Turns screen pixels into printer dots: 1200 dots an inch against a 96 dpi screen would give
  // 12.5.
  layout.scale = dpi / grid.Table()->logicalDpiX();
  const QRectF paper = printer.pageLayout().fullRectPixels(int(dpi));
  layout.pageWidth = int(paper.width() - 2 * dpi);
  layout.pageHeight = int(paper.height() - 2 * dpi);
  layout.columnHeadings = layout.rowHeadings = true;
  // The same plan is asked for by hand first, so the printed file can be checked against it. With
  // a single page, nothing would be shown about page breaks.
  const size_t expected = grid.PlanPages(GridBlock{1, 1, 3, 200}, layout).size();
  ASSERT_GT(expected, 1u);

  std::vector<int> started;
  owner.requests.clear();
  // The callback hears of each page as it starts; the empty last argument means that nobody is
  // asked whether to stop.
  ASSERT_TRUE(grid.Print(printer, "job", rec, [&](int code, int page) {
    EXPECT_EQ(code, 2);
    started.push_back(page);
  }, {}));
  EXPECT_EQ(PdfPages(path), int(expected));
  ASSERT_EQ(started.size(), expected);
  EXPECT_EQ(started.front(), 1);
  EXPECT_EQ(started.back(), int(expected));
  size_t printRows = 0;
  for (const auto& r : owner.requests)
    if (r.kind == kRequestPrint) printRows += size_t(r.rowCount);
  // The rows asked for in print requests add up to the whole block, although the first ones were
  // already loaded for the window.
  EXPECT_EQ(printRows, 200u);

  // A page range, and a job stopped after its first page.
  rec.kind = kPrintPages;
  // The callback gets the page numbers of the full plan, 2 and 3, while the file, written again to
  // the same path, holds just two pages.
  rec.firstPage = 2;
  rec.lastPage = 3;
  started.clear();
  ASSERT_TRUE(grid.Print(printer, "job", rec, [&](int, int page) { started.push_back(page); }, {}));
  EXPECT_EQ(PdfPages(path), 2);
  EXPECT_EQ(started, (std::vector<int>{2, 3}));
  int asked = 0;
  rec.kind = kPrintBlock;
  started.clear();
  // The first question is answered yes and the second no, so page 1 starts, page 2 does not, and
  // Print returns false.
  EXPECT_FALSE(grid.Print(printer, "job", rec, [&](int, int page) { started.push_back(page); },
                          [&] { return ++asked < 2; }));
  EXPECT_EQ(started, (std::vector<int>{1}));
  QFile::remove(path);
}
