// A 1,000,000-point line plot and a 1,000,000-marker scatter rendered into a
// 1600 x 1200 picture and encoded as PNG, beside a bare QPainter drawPolyline
// and drawPoint of the same points into the same picture, also encoded, in
// the same run. Both sides read the floats from the same column blocks and
// map them to pixels; the drawing module walks the blocks in place. Goals:
// the line within 0.4 s and the markers within 1.0 s on this machine class,
// and each no slower than its bare call (ratio <= 1.0, printed after the
// table). The markers are also timed without the encoding, to show its
// share.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

#include "dsvector.h"
#include "qvgc.h"
#include "ratio.h"

namespace {

constexpr int32_t kPoints = 1'000'000;
constexpr int kWidth = 1600, kHeight = 1200;

// A column's floats where the data system keeps them: block by block.
class VectorSpans : public QvSpanSource {
 public:
  explicit VectorSpans(const DSVector* v) : m_v(v) {}
  int64_t Count() const override { return m_v->count; }
  int64_t Span(int64_t first, const float** data) const override {
    if (first >= m_v->count) return 0;
    const int32_t row = static_cast<int32_t>(first + 1);
    const int32_t block = GetDSVectorBlockOfRow(m_v, row);
    const int32_t index = GetDSVectorIndexInBlock(m_v, row);
    *data = static_cast<const float*>(GetDSVectorBlock(m_v, block)) + index;
    return GetDSVectorBlockLength(m_v, block) - index;
  }

 private:
  const DSVector* m_v;
};

struct Data {
  DSVector* x = nullptr;
  DSVector* y = nullptr;
  QvAxisMap mx, my;
  Data(bool walk) {
    x = NewDSVectorZero(kPoints, 'F');
    y = NewDSVectorZero(kPoints, 'F');
    std::mt19937 gen(5);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float v = 0, lo = 1e30f, hi = -1e30f;
    for (int32_t i = 1; i <= kPoints; ++i) {
      SetDSVectorFloat(x, i, walk ? static_cast<float>(i) : u(gen));
      v = walk ? v + step(gen) : u(gen);
      SetDSVectorFloat(y, i, v);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const double xlo = walk ? 1 : 0, xhi = walk ? kPoints : 1;
    mx.b = (kWidth - 40) / (xhi - xlo);
    mx.a = 20 - mx.b * xlo;
    my.b = -(kHeight - 40) / (hi - lo);
    my.a = kHeight - 20 - my.b * lo;
  }
  ~Data() {
    FreeDSVector(&x);
    FreeDSVector(&y);
  }
};

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "graph_render_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  return *app;
}

QImage Page() {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

size_t EncodePng(const QImage& image) {
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return static_cast<size_t>(png.size());
}

// The points as the bare calls take them: every float mapped to a pixel.
std::vector<QPointF> MappedPoints(const Data& d) {
  std::vector<QPointF> pts;
  pts.reserve(kPoints);
  VectorSpans xs(d.x), ys(d.y);
  for (int64_t i = 0; i < kPoints;) {
    const float *xp, *yp;
    int64_t n = std::min(xs.Span(i, &xp), ys.Span(i, &yp));
    for (int64_t k = 0; k < n; ++k) pts.emplace_back(d.mx.Map(xp[k]), d.my.Map(yp[k]));
    i += n;
  }
  return pts;
}

void BM_LinePlot(benchmark::State& state) {
  App();
  Data d(true);
  for (auto _ : state) {
    QImage image = Page();
    {
      QPainter p(&image);
      CQvGcScope scope(&p, 96.0f);
      QvSetColor(1);
      QvSetLineWidth(0);
      VectorSpans xs(d.x), ys(d.y);
      benchmark::DoNotOptimize(QvDrawLinePlot(&xs, ys, d.mx, d.my));
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_BareDrawPolyline(benchmark::State& state) {
  App();
  Data d(true);
  for (auto _ : state) {
    QImage image = Page();
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.setPen(QPen(QColor(0, 0, 128), 1.0));
      std::vector<QPointF> pts = MappedPoints(d);
      p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_MarkerPlot(benchmark::State& state) {
  App();
  Data d(false);
  for (auto _ : state) {
    QImage image = Page();
    {
      QPainter p(&image);
      CQvGcScope scope(&p, 96.0f);
      QvSetColor(12);
      QvSetSymbolSize(0.05f);
      QvSetSymbolShape(QV_SYM_CIRCLE);
      VectorSpans xs(d.x), ys(d.y);
      benchmark::DoNotOptimize(QvDrawMarkerPlot(&xs, ys, d.mx, d.my));
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_BareDrawPoint(benchmark::State& state) {
  App();
  Data d(false);
  for (auto _ : state) {
    QImage image = Page();
    {
      QPainter p(&image);
      p.setPen(QPen(QColor(255, 0, 0), 1.0));
      std::vector<QPointF> pts = MappedPoints(d);
      for (const QPointF& pt : pts) p.drawPoint(pt);
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_MarkerPlotNoEncode(benchmark::State& state) {
  App();
  Data d(false);
  for (auto _ : state) {
    QImage image = Page();
    QPainter p(&image);
    CQvGcScope scope(&p, 96.0f);
    QvSetColor(12);
    QvSetSymbolSize(0.05f);
    QvSetSymbolShape(QV_SYM_CIRCLE);
    VectorSpans xs(d.x), ys(d.y);
    benchmark::DoNotOptimize(QvDrawMarkerPlot(&xs, ys, d.mx, d.my));
  }
}
BENCHMARK(BM_MarkerPlotNoEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK(BM_LinePlot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDrawPolyline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_MarkerPlot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDrawPoint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The plots decimate the line and stamp the markers, so each must be no
// slower than the bare call drawing every point of the same data.
int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_LinePlot", "BM_BareDrawPolyline", 1.0},
                                    {"BM_MarkerPlot", "BM_BareDrawPoint", 1.0}});
}
