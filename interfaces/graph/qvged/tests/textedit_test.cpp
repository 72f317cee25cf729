// The text layout measured and drawn on real pixels, the rounding of the
// turning of points, and the editor's hand-over and edit bracket without a
// window.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "qvtextedit.h"

namespace {

// A white image, one device unit a pixel, with a draw context on it.
struct Canvas {
  QImage image{400, 300, QImage::Format_ARGB32_Premultiplied};
  QPainter painter;
  CQvDrawContext* dc = nullptr;
  Canvas() {
    image.fill(Qt::white);
    painter.begin(&image);
    dc = new CQvDrawContext(&painter, 455.0f, 0);
  }
  ~Canvas() {
    delete dc;
    if (painter.isActive()) painter.end();
  }
  QImage& Done() {
    delete dc;
    dc = nullptr;
    painter.end();
    return image;
  }
};

// The width of a text in a layout's font on a context.
int WidthOf(CQvDrawContext* dc, const QvFontDescription& font, const QString& text) {
  CQvRef<CQvFontObject> f(QvCreateFontObject(font));
  dc->SelectFont(f.get());
  return dc->GetTextExtent(text).width();
}

// Rows of the image that hold ink (any pixel darker than light grey)
// between columns x0 and x1.
std::vector<int> InkRows(const QImage& img, int x0, int x1) {
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if (qGray(img.pixel(x, y)) < 160) {
        rows.push_back(y);
        break;
      }
  return rows;
}

}  // namespace

TEST(TextLayout, BreaksParagraphsAndWordsToTheWidth) {
  Canvas c;
  CQvTextEditor editor;
  CQvTextLayout layout(nullptr);
  const QvFontDescription font = layout.GetFont();
  const int two = WidthOf(c.dc, font, "alpha beta");
  const int word = WidthOf(c.dc, font, "alpha");
  struct Case {
    const char* text;
    int width;
    std::vector<QString> lines;
  };
  const Case cases[] = {
      {"alpha beta gamma", two, {"alpha beta", "gamma"}},
      {"alpha beta gamma", two - 1, {"alpha", "beta", "gamma"}},
      {"alpha  beta", two, {"alpha beta"}},  // runs of spaces are one break
      {"alpha\nbeta gamma", two * 3, {"alpha", "beta gamma"}},
      {"alpha\n\nbeta", two * 3, {"alpha", "", "beta"}},  // an empty paragraph keeps its line
      {"alphabetagammadelta x", word, {"alphabetagammadelta", "x"}},  // too wide: a line of its own
  };
  for (const Case& k : cases) {
    editor.SetText(k.text);
    editor.AttachLayout(&layout);
    const QSize needed = layout.Measure(c.dc, k.width, 1000);
    EXPECT_EQ(layout.Lines(), k.lines) << k.text << " at " << k.width;
    int widest = 0;
    for (const QString& l : k.lines) widest = std::max(widest, WidthOf(c.dc, font, l));
    EXPECT_EQ(needed.width(), widest) << k.text;
    EXPECT_EQ(needed.height(), layout.LineHeight() * static_cast<int>(k.lines.size())) << k.text;
  }
  EXPECT_GT(layout.LineHeight(), 50) << "ten points are about 63 units of 1/455 inch";
  EXPECT_LT(layout.LineHeight(), 90);

  editor.SetText("");
  editor.AttachLayout(&layout);
  EXPECT_EQ(layout.Measure(c.dc, two, 1000), QSize(0, 0));
  EXPECT_TRUE(layout.Lines().empty());
}

TEST(TextLayout, MeasuringLeavesTheContextsFontAsItWas) {
  Canvas c;
  QvFontDescription big = QvMakeFontDescription(200, true, false, false, 0, "Arial");
  CQvRef<CQvFontObject> f(QvCreateFontObject(big));
  c.dc->SelectFont(f.get());
  CQvTextLayout layout(nullptr);
  layout.SetText("some words to lay out");
  layout.Measure(c.dc, 300, 300);
  CQvRef<CQvFontObject> now(c.dc->GetFont());
  now->Release();
  EXPECT_EQ(now.get(), f.get());
}

TEST(TextLayout, DrawsItsLinesUnderEachOtherAndTurnsThem) {
  {
    Canvas c;
    CQvTextLayout layout(nullptr);
    layout.SetText("Words\nMore");
    layout.Measure(c.dc, 1000, 300);
    ASSERT_EQ(layout.Lines().size(), 2u);
    const int16_t black = 0;
    c.dc->SetLineColor(&black);
    const QRect box(QPoint(10, 20), QPoint(390, 290));
    const QRect area(QPoint(20, 30), QPoint(380, 280));
    layout.Draw(c.dc, area, box, 0);
    const QImage& img = c.Done();
    const std::vector<int> rows = InkRows(img, 0, img.width());
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), area.top()) << "nothing above the text area";
    EXPECT_LT(rows.back(), area.top() + 2 * layout.LineHeight()) << "two lines, no more";
    EXPECT_GT(rows.back(), area.top() + layout.LineHeight()) << "the second line under the first";
    EXPECT_TRUE(InkRows(img, 0, area.left()).empty()) << "nothing left of the text area";
  }
  {
    // A quarter turn clockwise about the box's top left: the line runs
    // down the image, left of the corner.
    Canvas c;
    CQvTextLayout layout(nullptr);
    layout.SetText("Turned text");
    layout.Measure(c.dc, 1000, 300);
    const int16_t black = 0;
    c.dc->SetLineColor(&black);
    const QRect box(QPoint(200, 10), QPoint(390, 290));
    layout.Draw(c.dc, box, box, 900);
    const QImage& img = c.Done();
    const std::vector<int> rows = InkRows(img, 0, 200);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(InkRows(img, 201, img.width()).empty()) << "turned away from the box's right";
    EXPECT_GT(rows.back() - rows.front(), 2 * layout.LineHeight()) << "the line runs downward";
  }
}

TEST(TextLayout, PointsTurnClockwiseRoundingHalfUpTowardZero) {
  struct Case {
    double degrees;
    QPoint point, expected;
  };
  const Case cases[] = {
      {0, {10, 0}, {10, 0}},
      {90, {10, 0}, {0, 10}},     // clockwise on the device: x axis onto y
      {180, {10, 0}, {-9, 0}},    // -10 + 0.5 cut toward zero
      {-90, {10, 0}, {0, -9}},
      {45, {10, 10}, {0, 14}},    // dy 14.14 + 0.5
  };
  for (const Case& k : cases)
    EXPECT_EQ(QvRotatePointAbout(k.degrees, QPoint(0, 0), k.point), k.expected) << k.degrees;
  EXPECT_EQ(QvRotatePointAbout(90, QPoint(100, 50), QPoint(110, 50)), QPoint(100, 60));
}

TEST(TextEditor, TakesTextOnlyBetweenEditsAndEditsNothingWithoutAWindow) {
  CQvRef<CQvTextEditor> editor(new CQvTextEditor);
  EXPECT_EQ(QvHandOverText(nullptr, nullptr, 0, "x"), 0) << "no editor";
  EXPECT_EQ(QvHandOverText(nullptr, editor.get(), 0, "handed over"), 1);
  EXPECT_EQ(editor->GetText(), "handed over");
  CQvTextLayout layout(nullptr);
  editor->AttachLayout(&layout);
  EXPECT_EQ(layout.GetText(), "handed over");
  int finished = 0;
  EXPECT_EQ(QvBeginTextEdit(editor.get(), QRect(0, 0, 100, 40), [&](CQvTextEditor&) { ++finished; }),
            0)
      << "an editor without a window has nowhere to type";
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(QvEndTextEdit(editor.get(), 1), 0) << "no edit is open";
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(QvBeginTextEdit(nullptr, QRect(0, 0, 100, 40), nullptr), 0);
}
