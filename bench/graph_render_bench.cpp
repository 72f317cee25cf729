// A line plot and a scatter of 1,000,000 and 10,000,000 points rendered into
// a 1600 x 1200 picture and encoded as PNG, beside the same plot written by
// hand (bare_plot.h) in the same run: the line reduced to the same four
// points a pixel column and stroked with the same pen, the markers the same
// circle drawn once, the points counted per pixel and the circle blended at
// each pixel as often as points fell there, into the same picture, also
// encoded. Both sides read the floats from the same column
// blocks. Goal: each within 1.1x of its bare side (printed after the table).
// The markers are also timed without the encoding, to show its share. The
// ratios take the medians of five repetitions run in random order.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

#include "dsvector.h"
#include "bare_plot.h"
#include "qvgc.h"
#include "ratio.h"

namespace {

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
  int32_t n = 0;
  QvAxisMap mx, my;
  Data(bool walk, int32_t points) : n(points) {
    x = NewDSVectorZero(n, 'F');
    y = NewDSVectorZero(n, 'F');
    std::mt19937 gen(5);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    float v = 0, lo = 1e30f, hi = -1e30f;
    for (int32_t i = 1; i <= n; ++i) {
      SetDSVectorFloat(x, i, walk ? static_cast<float>(i) : u(gen));
      v = walk ? v + step(gen) : u(gen);
      SetDSVectorFloat(y, i, v);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const double xlo = walk ? 1 : 0, xhi = walk ? n : 1;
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

// Calls visit(x, y) with each point's pixel, block by block, as a hand-written
// plot reads the columns.
template <class Visit>
void BarePixels(const Data& d, Visit&& visit) {
  for (int32_t k = 0; k < GetDSVectorBlockCount(d.y); ++k) {
    const float* bx = static_cast<const float*>(GetDSVectorBlock(d.x, k));
    const float* by = static_cast<const float*>(GetDSVectorBlock(d.y, k));
    const int32_t len = GetDSVectorBlockLength(d.y, k);
    for (int32_t i = 0; i < len; ++i) visit(d.mx.a + d.mx.b * bx[i], d.my.a + d.my.b * by[i]);
  }
}

void BM_LinePlot(benchmark::State& state) {
  App();
  Data d(true, static_cast<int32_t>(state.range(0)));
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
  state.SetItemsProcessed(state.iterations() * d.n);
}

void BM_BareLine(benchmark::State& state) {
  App();
  Data d(true, static_cast<int32_t>(state.range(0)));
  const QColor color = QvColorFromIndex(1);
  for (auto _ : state) {
    QImage image = Page();
    {
      vexo_bench::BareColumnLine line;
      BarePixels(d, [&](double px, double py) { line.Add(px, py); });
      QPainter p(&image);
      vexo_bench::StrokeBareLine(p, line.Finish(), color);
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * d.n);
}

constexpr float kSymbolInches = 0.05f;

void BM_MarkerPlot(benchmark::State& state) {
  App();
  Data d(false, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    QImage image = Page();
    {
      QPainter p(&image);
      CQvGcScope scope(&p, 96.0f);
      QvSetColor(12);
      QvSetSymbolSize(kSymbolInches);
      QvSetSymbolShape(QV_SYM_CIRCLE);
      VectorSpans xs(d.x), ys(d.y);
      benchmark::DoNotOptimize(QvDrawMarkerPlot(&xs, ys, d.mx, d.my));
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * d.n);
}

void BM_BareMarkers(benchmark::State& state) {
  App();
  Data d(false, static_cast<int32_t>(state.range(0)));
  const QColor color = QvColorFromIndex(12);
  const double size = kSymbolInches * 96.0;
  for (auto _ : state) {
    QImage image = Page();
    {
      vexo_bench::BareMarkers markers(
          QvSymbolPath(QV_SYM_CIRCLE, size), QPen(color, 1.0, Qt::SolidLine, Qt::FlatCap),
          QvSymbolIsFilled(QV_SYM_CIRCLE) ? QBrush(color) : QBrush(Qt::NoBrush), size, image);
      BarePixels(d, [&](double px, double py) { markers.Add(px, py); });
      markers.Stamp(image);
    }
    benchmark::DoNotOptimize(EncodePng(image));
  }
  state.SetItemsProcessed(state.iterations() * d.n);
}

void BM_MarkerPlotNoEncode(benchmark::State& state) {
  App();
  Data d(false, static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    QImage image = Page();
    QPainter p(&image);
    CQvGcScope scope(&p, 96.0f);
    QvSetColor(12);
    QvSetSymbolSize(kSymbolInches);
    QvSetSymbolShape(QV_SYM_CIRCLE);
    VectorSpans xs(d.x), ys(d.y);
    benchmark::DoNotOptimize(QvDrawMarkerPlot(&xs, ys, d.mx, d.my));
  }
}

}  // namespace

// Five repetitions of each, in random order; the ratios take the medians.
static void Repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);
}
BENCHMARK(BM_LinePlot)->Apply(Repeated)->Arg(1'000'000);
BENCHMARK(BM_BareLine)->Apply(Repeated)->Arg(1'000'000);
BENCHMARK(BM_LinePlot)->Apply(Repeated)->Arg(10'000'000);
BENCHMARK(BM_BareLine)->Apply(Repeated)->Arg(10'000'000);
BENCHMARK(BM_MarkerPlot)->Apply(Repeated)->Arg(1'000'000);
BENCHMARK(BM_BareMarkers)->Apply(Repeated)->Arg(1'000'000);
BENCHMARK(BM_MarkerPlotNoEncode)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(
      argc, argv,
      {{"BM_LinePlot/1000000", "BM_BareLine/1000000", 1.1},
       {"BM_LinePlot/10000000", "BM_BareLine/10000000", 1.1},
       {"BM_MarkerPlot/1000000", "BM_BareMarkers/1000000", 1.1}},
      true);
}
