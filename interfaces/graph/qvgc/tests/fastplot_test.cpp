// The line and marker plots of many points against drawing every segment and
// every symbol with plain calls.
#include <gtest/gtest.h>

#include <QDir>
#include <QSvgGenerator>
#include <QBuffer>
#include <cmath>
#include <random>

#include "canvas.h"
#include "imagecompare.h"
#include "qvgc.h"

namespace {

// Floats kept in blocks of a few values, as the data system keeps a column.
class BlockSpans : public QvSpanSource {
 public:
  BlockSpans(const std::vector<float>& v, int64_t block) : m_v(v), m_block(block) {}
  int64_t Count() const override { return static_cast<int64_t>(m_v.size()); }
  int64_t Span(int64_t first, const float** data) const override {
    if (first >= Count()) return 0;
    ++spans;
    *data = m_v.data() + first;
    return std::min(m_block - first % m_block, Count() - first);
  }
  mutable int64_t spans = 0;

 private:
  const std::vector<float>& m_v;
  int64_t m_block;
};

std::vector<float> RandomWalk(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> step(0.0f, 1.0f);
  std::vector<float> v(n);
  float y = 0;
  for (auto& e : v) e = (y += step(gen));
  return v;
}

// Maps 1..n across 380 pixels and the walk's range down 280.
void Maps(const std::vector<float>& y, size_t n, QvAxisMap* mx, QvAxisMap* my) {
  float lo = *std::min_element(y.begin(), y.end()), hi = *std::max_element(y.begin(), y.end());
  mx->b = 380.0 / n;
  mx->a = 10;
  my->b = -280.0 / (hi - lo);
  my->a = 290 - my->b * lo;
}

// The same line as one polyline of every point: what the aggregation must
// look like.
QImage PlainLine(const std::vector<float>& y, const QvAxisMap& mx, const QvAxisMap& my,
                 bool antialias) {
  QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, antialias);
  p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  std::vector<QPointF> pts;
  for (size_t i = 0; i < y.size(); ++i) pts.emplace_back(mx.Map(i + 1), my.Map(y[i]));
  p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  return img;
}

}  // namespace

TEST(GcFastLine, FourPointsAColumnPaintTheFullLine) {
  // Without antialiasing the four points a column paint the pixels of the
  // whole line but for a few single pixels where the rasteriser steps
  // differently along a segment (under 0.3 % of the picture); with it, the
  // dense parts of the whole line come out a little darker (under 2 %).
  const size_t n = 200000;
  std::vector<float> y = RandomWalk(n, 7);
  QvAxisMap mx, my;
  Maps(y, n, &mx, &my);
  struct Case {
    bool antialias;
    double share;
    const char* name;
  } cases[] = {{false, 0.003, "fastline-draft"}, {true, 0.02, "fastline"}};
  for (const Case& k : cases) {
    BlockSpans spans(y, 8192);
    TestCanvas c(400, 300);
    QvGetDrawState()->antialias = k.antialias;
    QvSetColor(0);
    QvSetLineWidth(0);
    QvFastStats stats = QvDrawLinePlot(nullptr, spans, mx, my);
    QImage& fast = c.Done();
    EXPECT_TRUE(stats.aggregated);
    EXPECT_EQ(stats.pointsRead, static_cast<int64_t>(n));
    EXPECT_LE(stats.pointsDrawn, 4 * 400 + 8);
    EXPECT_EQ(spans.spans, static_cast<int64_t>((n + 8191) / 8192)) << "one span a block";
    QImage plain = PlainLine(y, mx, my, k.antialias);
    QDir().mkpath(QVGC_ARTEFACT_DIR);
    fast.save(QString(QVGC_ARTEFACT_DIR) + "/" + k.name + ".png");
    plain.save(QString(QVGC_ARTEFACT_DIR) + "/" + k.name + "-plain.png");
    QvImageDiff d = QvCompareImages(fast, plain, 64);
    ASSERT_TRUE(d.sizeMatches);
    QvDiffImage(fast, plain, 64).save(QString(QVGC_ARTEFACT_DIR) + "/" + k.name + "-diff.png");
    EXPECT_LT(d.Share(), k.share) << k.name << ": " << d.differing << " pixels differ";
  }
}

TEST(GcFastLine, BlockBoundariesDoNotChangeThePicture) {
  std::vector<float> y = RandomWalk(5000, 3);
  QvAxisMap mx, my;
  Maps(y, y.size(), &mx, &my);
  auto draw = [&](int64_t block) {
    BlockSpans spans(y, block);
    TestCanvas c(400, 300);
    QvSetColor(4);
    QvSetLineWidth(1);
    QvDrawLinePlot(nullptr, spans, mx, my);
    return c.Done().copy();
  };
  QImage whole = draw(1 << 30), small = draw(7);
  EXPECT_EQ(QvCompareImages(whole, small, 0).differing, 0);
}

TEST(GcFastLine, XThatGoesBackDrawsEverySegment) {
  // A closed curve: x returns, so columns cannot stand for the line.
  std::vector<float> x, y;
  for (int i = 0; i <= 360; ++i) {
    x.push_back(static_cast<float>(std::cos(i * M_PI / 180)));
    y.push_back(static_cast<float>(std::sin(i * M_PI / 180)));
  }
  QvAxisMap mx{200, 100, false}, my{150, -100, false};
  QvArraySpans xs(x.data(), static_cast<int64_t>(x.size())), ys(y.data(), static_cast<int64_t>(y.size()));
  TestCanvas c(400, 300);
  QvSetColor(0);
  QvSetLineWidth(1);
  QvFastStats stats = QvDrawLinePlot(&xs, ys, mx, my);
  QImage& img = c.Done();
  EXPECT_FALSE(stats.aggregated);
  EXPECT_EQ(stats.pointsDrawn, 361);
  // The circle's left and right sides are both there.
  EXPECT_GT(CountInk(img, QRect(98, 140, 5, 20)), 10);
  EXPECT_GT(CountInk(img, QRect(298, 140, 5, 20)), 10);
  EXPECT_EQ(CountInk(img, QRect(180, 130, 40, 40)), 0) << "the inside stays clear";
}

TEST(GcFastLine, MissingValuesAndLogAxesBreakTheLine) {
  struct Case {
    bool log;
    float gapValue;
  } cases[] = {{false, std::nanf("")}, {false, INFINITY}, {true, 0.0f}, {true, -3.0f}};
  for (const Case& k : cases) {
    std::vector<float> y(400, 10.0f);
    for (int i = 180; i < 220; ++i) y[i] = k.gapValue;
    QvAxisMap mx{0, 1, false};
    QvAxisMap my = k.log ? QvAxisMap{300, -150, true} : QvAxisMap{0, 15, false};  // y = 150
    QvArraySpans ys(y.data(), 400);
    TestCanvas c(400, 300);
    QvSetColor(0);
    QvSetLineWidth(1);
    QvDrawLinePlot(nullptr, ys, mx, my);
    QImage& img = c.Done();
    EXPECT_GT(CountInk(img, QRect(20, 145, 150, 10)), 140) << k.gapValue;
    EXPECT_EQ(CountInk(img, QRect(184, 0, 34, 300)), 0) << k.gapValue;
    EXPECT_GT(CountInk(img, QRect(230, 145, 150, 10)), 140) << k.gapValue;
  }
}

TEST(GcFastLine, TheDrawSwitchClipsToThePlotArea) {
  std::vector<float> y(1000);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<float>(std::sin(i * 0.05) * 200);
  QvAxisMap mx{0, 0.4, false}, my{150, -1, false};
  QvArraySpans ys(y.data(), 1000);
  for (int16_t on : {1, 0}) {
    TestCanvas c(400, 300);
    QvSetPlotOrigin(1.0f, 1.0f);    // 96 .. 288 across, 96 .. 192 down
    QvSetPlotExtent(2.0f, 1.0f);
    QvSetDrawSwitch(on);
    QvSetColor(0);
    QvDrawLinePlot(nullptr, ys, mx, my);
    QImage& img = c.Done();
    long outside = CountInk(img) - CountInk(img, QRect(96, 96, 192, 96));
    if (on) EXPECT_EQ(outside, 0);
    else EXPECT_GT(outside, 100);
  }
}

TEST(GcFastMarkers, StampsLookLikeEverySymbolDrawn) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> x(3000), y(3000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = u(gen);
    y[i] = u(gen);
  }
  QvAxisMap mx{5, 390, false}, my{295, -290, false};
  for (int16_t shape : {QV_SYM_CIRCLE, QV_SYM_BOX_EMPTY, QV_SYM_CROSS}) {
    QvArraySpans xs(x.data(), 3000), ys(y.data(), 3000);
    TestCanvas fast(400, 300);
    QvSetColor(4);
    QvSetSymbolSize(0.06f);
    QvSetSymbolShape(shape);
    QvFastStats stats = QvDrawMarkerPlot(&xs, ys, mx, my);
    EXPECT_TRUE(stats.stamped);
    EXPECT_EQ(stats.pointsDrawn, 3000);
    TestCanvas plain(400, 300);
    QvSetColor(4);
    QvSetSymbolSize(0.06f);
    for (size_t i = 0; i < x.size(); ++i)
      QvDrawSymbol(static_cast<float>(std::floor(mx.Map(x[i])) + 0.5),
                   static_cast<float>(std::floor(my.Map(y[i])) + 0.5), shape);
    QvImageDiff d = QvCompareImages(fast.Done(), plain.Done(), 64);
    EXPECT_LT(d.Share(), 0.01) << "shape " << shape << ": " << d.differing;
  }
}

TEST(GcFastMarkers, EdgesOverlapsAndTheClipMatchPlainSymbols) {
  // Points on and past the image's edges, 300 points on one spot, and a
  // plot area that cuts symbols in half.
  std::vector<float> x, y;
  for (int i = -20; i <= 420; i += 7) {
    x.push_back(static_cast<float>(i));
    y.push_back(static_cast<float>(i * 0.7));
  }
  for (int i = 0; i < 300; ++i) {
    x.push_back(200.3f);
    y.push_back(150.6f);
  }
  QvAxisMap mx{0, 1, false}, my{0, 1, false};
  for (bool clip : {false, true}) {
    auto setUp = [&] {
      QvSetColor(12);
      QvSetSymbolSize(0.1f);
      QvSetSymbolShape(QV_SYM_CIRCLE);
      if (clip) {
        QvSetPlotOrigin(0.52f, 0.52f);
        QvSetPlotExtent(2.6f, 1.6f);
      }
    };
    QvArraySpans xs(x.data(), static_cast<int64_t>(x.size())),
        ys(y.data(), static_cast<int64_t>(y.size()));
    TestCanvas fast(400, 300);
    setUp();
    EXPECT_TRUE(QvDrawMarkerPlot(&xs, ys, mx, my).stamped);
    TestCanvas plain(400, 300);
    setUp();
    if (clip) plain.painter.setClipRect(QvGetDrawState()->PlotRect());
    for (size_t i = 0; i < x.size(); ++i)
      QvDrawSymbol(std::floor(x[i]) + 0.5f, std::floor(y[i]) + 0.5f, QV_SYM_CIRCLE);
    QImage& a = fast.Done();
    QImage& b = plain.Done();
    QvImageDiff d = QvCompareImages(a, b, 64);
    EXPECT_LT(d.Share(), 0.003) << (clip ? "clipped: " : "whole: ") << d.differing;
    if (clip) {
      EXPECT_EQ(CountInk(a) - CountInk(a, QRect(50, 50, 250, 154)), 0);
    }
  }
}

TEST(GcFastMarkers, VectorDevicesGetRealSymbols) {
  std::vector<float> y = {1, 2, 3};
  QvArraySpans ys(y.data(), 3);
  QByteArray svg;
  QBuffer buffer(&svg);
  QSvgGenerator gen;
  gen.setOutputDevice(&buffer);
  gen.setSize(QSize(100, 100));
  {
    QPainter p(&gen);
    CQvGcScope scope(&p, 96.0f);
    QvSetColor(1);
    QvSetSymbolSize(0.1f);
    QvFastStats stats = QvDrawMarkerPlot(nullptr, ys, QvAxisMap{0, 20, false}, QvAxisMap{0, 20, false});
    EXPECT_FALSE(stats.stamped);
    EXPECT_EQ(stats.pointsDrawn, 3);
  }
  EXPECT_GE(svg.count("<path"), 3);
}
