// The handles of an item asked one at a time through their parts: which
// handle a point is on, the bounds the counted handles make, and how each
// kind of handle looks.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <optional>

#include "qvedit.h"

namespace {

// An item whose handles stand at fixed device points; a missing point is
// a handle that has none at the moment.
class FixedItem : public CQvEditItem {
 public:
  // Leaving counted empty means that every handle counts in the bounds, not that none does.
  explicit FixedItem(std::vector<std::optional<QPoint>> points, std::vector<int> counted = {})
      : CQvEditItem(nullptr, 1), m_points(std::move(points)), m_counted(std::move(counted)) {}
  int GetHandleCount() const override { return static_cast<int>(m_points.size()); }
  const QPoint* GetHandlePoint(int i) const override {
    if (i < 0 || i >= GetHandleCount() || !m_points[static_cast<size_t>(i)]) return nullptr;
    // Points into the item's own vector, so it is good only while the item lives.
    return &*m_points[static_cast<size_t>(i)];
  }

 protected:
  bool CountsInBounds(int i) const override {
    return m_counted.empty() || std::find(m_counted.begin(), m_counted.end(), i) != m_counted.end();
  }

 private:
  std::vector<std::optional<QPoint>> m_points;
  std::vector<int> m_counted;
};

}  // namespace

TEST(ItemParts, TheLastHandleOnThePointAnswersWithItsNumberPlusOne) {
  CQvRef<FixedItem> item(new FixedItem({QPoint(0, 0), QPoint(100, 0), QPoint(102, 0)}));
  EXPECT_EQ(item->HitTest(CQvHitRequest{QPointF(0, 0), 2}), 1) << "handle 0 answers 1";
  // The point is 1 off on both axes from handle 1 and from handle 2; the later one wins and
  // answers 2 + 1. Adding one leaves 0 free to mean a miss.
  EXPECT_EQ(item->HitTest(CQvHitRequest{QPointF(101, 1), 2}), 3) << "two under the point: the last";
  EXPECT_EQ(item->HitTest(CQvHitRequest{QPointF(97, 0), 2}), 0);
  // HitHandle answers the plain number. The point is 1 and 2 off handle 1, about 2.24 in a
  // straight line, so the reach of 2 is measured on each axis and includes its limit.
  EXPECT_EQ(item->HitHandle(QPointF(99, -2), 2), 1);
  EXPECT_EQ(item->HitHandle(QPointF(50, 50), 2), QV_HANDLE_NONE) << "this item has no body";
  CQvItemPart part(1, item.get());
  // A part tests its own handle alone: handle 2 lies exactly here, yet part 1, 2 units away,
  // answers 1 + 1.
  EXPECT_EQ(part.HitTest(CQvHitRequest{QPointF(102, 0), 2}), 2);
  EXPECT_EQ(item->GetRefCount(), 2) << "the part holds the item";
  // Gives up the part's reference early; the part itself stays usable and answers 0 from then on.
  part.Release();
  EXPECT_EQ(item->GetRefCount(), 1);
  EXPECT_EQ(part.HitTest(CQvHitRequest{QPointF(100, 0), 2}), 0) << "a released part answers nothing";
}

TEST(ItemParts, AnItemNobodyHoldsYetOutlivesItsParts) {
  // Starts with a count of 0. A hit test that took a reference and dropped it in the ordinary way
  // would delete the item, and the lines after it would touch freed memory.
  auto* item = new FixedItem({QPoint(5, 5)});
  EXPECT_EQ(item->HitTest(CQvHitRequest{QPointF(5, 5), 1}), 1);
  EXPECT_EQ(item->GetRefCount(), 0);
  // From here the reference owns the item and frees it at the end of the test.
  CQvRef<FixedItem> hold(item);
  EXPECT_EQ(hold->GetHandleCount(), 1);
}

TEST(ItemParts, TheCountedHandlesMakeTheBounds) {
  // Marks are 6 pixels wide: 3 device units each side at one unit a pixel.
  struct Case {
    const char* what;
    std::vector<std::optional<QPoint>> points;
    std::vector<int> counted;
    int16_t result;
    QvRect16 bounds;
  };
  // Bounds read left, top, right, bottom. In the first case x runs from 10 to 40 and y from 5 to
  // 20, and 3 units on each side make 7, 2, 43, 23. A missing point is skipped later in the list,
  // but at the first counted handle it means no bounds at all.
  const Case cases[] = {
      {"all counted", {QPoint(10, 20), QPoint(40, 5)}, {}, 1, {7, 2, 43, 23}},
      {"one left out", {QPoint(10, 20), QPoint(400, 5), QPoint(40, 30)}, {0, 2}, 1, {7, 17, 43, 33}},
      {"a later one without a point is skipped", {QPoint(10, 20), std::nullopt, QPoint(12, 22)}, {}, 1,
       {7, 17, 15, 25}},
      {"the first counted has none", {QPoint(10, 20), std::nullopt, QPoint(40, 5)}, {1, 2}, 0, {}},
      {"no handles", {}, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQvRef<FixedItem> item(new FixedItem(c.points, c.counted));
    // Filled with -1, which no expected bounds contain, so a side left unwritten shows up.
    QvRect16 r{-1, -1, -1, -1};
    ASSERT_EQ(item->GetBounds(r), c.result);
    // Without bounds only the answer is checked, not what the rectangle then holds.
    if (!c.result) continue;
    EXPECT_EQ(r.x1, c.bounds.x1);
    EXPECT_EQ(r.y1, c.bounds.y1);
    EXPECT_EQ(r.x2, c.bounds.x2);
    EXPECT_EQ(r.y2, c.bounds.y2);
  }
}

TEST(ItemParts, ASizingHandleIsASquareATurningOneARingATiltingOneADiamond) {
  CQvRef<FixedItem> item(new FixedItem({QPoint(20, 20)}));
  auto draw = [&](auto&& make) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The part is a temporary that dies at the end of this statement, letting go of the item. The
    // identity transform makes one device unit a pixel.
    make().Draw(p, QTransform());
    p.end();
    return image;
  };
  // Only pure black counts, so a partly covered edge pixel reads as not drawn.
  auto at = [](const QImage& img, int x, int y) { return img.pixel(x, y) == qRgb(0, 0, 0); };
  const QImage square = draw([&] { return CQvItemPart(0, item.get()); });
  EXPECT_TRUE(at(square, 20, 20));
  EXPECT_TRUE(at(square, 18, 18)) << "filled to its corners";
  // The mark reaches 3 pixels from its centre at (20, 20); this point is 5 below.
  EXPECT_FALSE(at(square, 20, 25)) << "6 pixels wide";
  const QImage ring = draw([&] { return CQvItemElement(CQvItemElement::QV_ELEMENT_TURN, 0, item.get()); });
  EXPECT_FALSE(at(ring, 20, 20)) << "hollow";
  EXPECT_TRUE(at(ring, 16, 20));
  // Ink at 4 pixels straight left but none at 3 and 3 diagonally, about 4.2 away, tells a circle
  // from a square outline.
  EXPECT_FALSE(at(ring, 17, 17)) << "round";
  const QImage diamond =
      draw([&] { return CQvItemElement(CQvItemElement::QV_ELEMENT_TILT, 0, item.get()); });
  EXPECT_TRUE(at(diamond, 20, 20));
  EXPECT_TRUE(at(diamond, 20, 17));
  // The tip 3 pixels above the centre is inked while the square's corner is empty.
  EXPECT_FALSE(at(diamond, 17, 17)) << "its corners point up, down and aside";
  EXPECT_EQ(item->GetRefCount(), 1) << "each part let go of the item";
}
