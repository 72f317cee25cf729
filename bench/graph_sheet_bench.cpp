// A line plot of two 10,000,000-row data-sheet columns rendered end to end
// into a 1600 x 1200 PNG: the plot bound to the columns, its axes scaled
// over the data, the line drawn and the picture encoded; beside the same
// plot written by hand (bare_plot.h) in the same run: the range of both
// columns read through the data system's blocks, every point mapped to its
// pixel, the line reduced to the same four points a pixel column, stroked
// with the same pen into the same picture and encoded. Goals: 2.5 s for the
// graph's side on this machine class, and within 1.1x of the bare side
// (printed after the table, from the medians of five repetitions run in
// random order).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

#include "bare_plot.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "gsdoc.h"
#include "qvgr.h"
#include "qvint.h"
#include "ratio.h"

namespace {

constexpr int32_t kRows = 10'000'000;
constexpr int kWidth = 1600, kHeight = 1200;

class TGraphSheetDoc : public CQvGraphDocument {
 public:
  std::string GetTypeName() const override { return "GraphSheet"; }
};

struct World {
  int16_t context = 0;
  int32_t sheet = -1;
  CQvRef<TGraphSheetDoc> doc;
  CQvGcGraph* graph = nullptr;
  World() {
    static int argc = 1;
    static char name[] = "graph_sheet_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    QVINTINIT();
    QVDATASYSINIT();
    OpenDsysContext(&context, 1);
    QVGRINIT();
    DSCreateSheet(context, "Big", &sheet, 0);
    // A random walk, written through the cells as an import would.
    std::mt19937 gen(9);
    std::normal_distribution<float> step(0.0f, 1.0f);
    float y = 0;
    for (int32_t r = 1; r <= kRows; ++r) {
      DSSetFloatCell(sheet, 1, r, static_cast<float>(r));
      DSSetFloatCell(sheet, 2, r, y += step(gen));
    }
    doc = new TGraphSheetDoc;
    doc->AttachDocument(nullptr);
    QvGetProjectObject()->AddDocument(doc.get(), "G1");
    CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(qvgr::QV_PLOT_LINE));
    plot->DataTexts().sheet = "Big";
    plot->DataTexts().dims[0] = "1";
    plot->DataTexts().dims[1] = "2";
    doc->GetSheetContainer()->SetChildAt("Plot", 1, plot.get(), "");
    CQvObject* g = nullptr;
    doc->GetSheetContainer()->GetChildAt("Graph", 1, g);
    graph = dynamic_cast<CQvGcGraph*>(g);
    // The graph fills the picture: 1600 x 1200 pixels at 100 an inch.
    CQvGcGraph::Data& L = graph->Layout();
    L.origin[0] = L.origin[1] = 0;
    L.size[0] = 16;
    L.size[1] = 12;
    L.areaOrigin[0] = 1;
    L.areaOrigin[1] = 0.5f;
    L.areaSize[0] = 14.5f;
    L.areaSize[1] = 10.5f;
  }
};

World& TheWorld() {
  static World* w = new World;
  return *w;
}

size_t Encode(const QImage& image) {
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return static_cast<size_t>(png.size());
}

QImage Page() {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

void BM_GraphFromSheet(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    QImage image = Page();
    {
      QPainter p(&image);
      CQvGcScope scope(&p, 100.0f);
      w.graph->Draw(QTransform::fromScale(100, 100));
    }
    benchmark::DoNotOptimize(Encode(image));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BarePolylineFromSheet(benchmark::State& state) {
  World& w = TheWorld();
  CQvDataSheet* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(w.sheet));
  CQvRef<CQvDSColumn> cx, cy;
  sheet->GetColumn(1, cx);
  sheet->GetColumn(2, cy);
  const QColor color = QvColorFromIndex(1);
  for (auto _ : state) {
    const DSVector* vx = cx->GetVector();
    const DSVector* vy = cy->GetVector();
    // The same work as the graph's: the range of both axes, then every
    // point mapped and reduced per pixel column.
    float xlo = INFINITY, xhi = -INFINITY, lo = INFINITY, hi = -INFINITY;
    for (int32_t k = 0; k < GetDSVectorBlockCount(vy); ++k) {
      const float* bx = static_cast<const float*>(GetDSVectorBlock(vx, k));
      const float* by = static_cast<const float*>(GetDSVectorBlock(vy, k));
      for (int32_t i = 0; i < GetDSVectorBlockLength(vy, k); ++i) {
        xlo = std::min(xlo, bx[i]);
        xhi = std::max(xhi, bx[i]);
        lo = std::min(lo, by[i]);
        hi = std::max(hi, by[i]);
      }
    }
    const double ax = 1450.0 / (xhi - xlo), bx0 = 100 - ax * xlo;
    const double ay = -1050.0 / (hi - lo), by0 = 1100 - ay * lo;
    vexo_bench::BareColumnLine line;
    for (int32_t k = 0; k < GetDSVectorBlockCount(vy); ++k) {
      const float* bx = static_cast<const float*>(GetDSVectorBlock(vx, k));
      const float* by = static_cast<const float*>(GetDSVectorBlock(vy, k));
      for (int32_t i = 0; i < GetDSVectorBlockLength(vy, k); ++i)
        line.Add(bx0 + ax * bx[i], by0 + ay * by[i]);
    }
    QImage image = Page();
    {
      QPainter p(&image);
      vexo_bench::StrokeBareLine(p, line.Finish(), color);
    }
    benchmark::DoNotOptimize(Encode(image));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

static void Repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5);
}
BENCHMARK(BM_GraphFromSheet)->Apply(Repeated);
BENCHMARK(BM_BarePolylineFromSheet)->Apply(Repeated);

int main(int argc, char** argv) {
  return vexo_bench::RunWithRatios(argc, argv,
                                   {{"BM_GraphFromSheet", "BM_BarePolylineFromSheet", 1.1}},
                                   true);
}
