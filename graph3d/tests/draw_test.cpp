// The 3D plots as objects: bound to the columns of a fixture data sheet,
// their work columns computed, the axes ranged over them, and each kind of
// the 3D palette drawn on a graph sheet against its reference picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <map>

#include "archive.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "file.h"
#include "g3dobjects.h"
#include "graphfixture.h"
#include "gsdoc.h"
#include "gstransfer.h"
#include "imagecompare.h"
#include "qvint.h"
#include "qvreport.h"
#include "qvgc.h"
#include "qvsheetpaint.h"
#include "qvtask.h"

namespace {

class Plots3D : public qvtest::TGraphSheetFixture {
 protected:
  void SetUp() override {
    TGraphSheetFixture::SetUp();
    if (HasFatalFailure()) return;
    sheet = NewSheet("Data1");
    // A 6 x 5 grid as triplets in columns 1 to 3, z = x y / 4 - x.
    int row = 1;
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 6; ++i, ++row) {
        Set(1, row, static_cast<float>(i));
        Set(2, row, static_cast<float>(j));
        Set(3, row, static_cast<float>(i * j) / 4.0f - i);
      }
    // Twelve points of a rising spiral in columns 4 to 6.
    for (int k = 0; k < 12; ++k) {
      const double t = k * 0.6;
      Set(4, k + 1, static_cast<float>(5 + 4 * std::cos(t)));
      Set(5, k + 1, static_cast<float>(5 + 4 * std::sin(t)));
      Set(6, k + 1, static_cast<float>(k));
    }
  }
  void Set(int16_t column, int32_t row, float v) { ASSERT_EQ(DSSetFloatCell(sheet, column, row, v), 0); }
  CQvGcGraph3D* NewGraph() {
    CQvRef<CQvGcGraph3D> graph(new CQvGcGraph3D);
    EXPECT_TRUE(doc->GetSheetContainer()->AddChild(graph.get()));
    return graph.get();
  }
  template <class P>
  P* Bind(CQvGcGraph3D* graph, CQvObject* made, const char* x, const char* y, const char* z) {
    CQvRef<CQvObject> keep(made);
    auto* plot = dynamic_cast<P*>(made);
    EXPECT_NE(plot, nullptr);
    if (!plot) return nullptr;
    plot->DataTexts().sheet = "Data1";
    plot->DataTexts().dims[0] = x;
    plot->DataTexts().dims[1] = y;
    plot->DataTexts().dims[2] = z;
    EXPECT_TRUE(graph->AddChild(plot));
    return plot;
  }
  // The page drawn through the objects' shapes, 11 x 8.5 inches at 30 pixels
  // an inch.
  QImage Render() { return RenderPage(11, 8.5, 30); }

  int32_t sheet = -1;
};

}  // namespace

TEST_F(Plots3D, EachPaletteKindDrawsFromTheFixtureSheet) {
  struct Case {
    uint16_t id;
    bool surface;
    bool contour = false;
  };
  // Channel tolerance 48 and at most 1% of the pixels: the text rendering of
  // the tick labels may move by a pixel between font versions.
  const Case cases[] = {{28102, true},  {28107, true},  {28103, true},  {28106, true},
                        {28113, true},  {28100, false}, {28105, false}, {28110, false},
                        {28111, false}, {28112, false}, {28104, true, true}, {28109, true, true}};
  for (const Case& c : cases) {
    CQvGcGraph3D* graph = NewGraph();
    if (c.contour) {
      ASSERT_NE(Bind<CQvContourPlot>(graph, QvContourGalleryCallback(c.id), "1", "2", "3"), nullptr);
    } else if (c.surface) {
      CQvSurfacePlot* plot =
          Bind<CQvSurfacePlot>(graph, QvSurfaceGalleryCallback(c.id), "1", "2", "3");
      ASSERT_NE(plot, nullptr);
      if (c.id == 28107) {
        plot->Get().useLevels = 1;
        plot->Get().levels = "4";
      }
    } else {
      ASSERT_NE(Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(c.id), "4", "5", "6"), nullptr);
    }
    if (c.id == 28102) {
      // A floor plane under the data grid.
      CQvRef<CQvObject> plane(QvGrid3DGalleryCallback(28115));
      ASSERT_TRUE(graph->SetChildAt("Grid3D", 1, plane.get(), "Grid3D1"));
    }
    const QImage img = Render();
    ASSERT_EQ(img.size(), QSize(330, 255));
    const std::string failure = QvCheckAgainstReference(
        img, G3D_REFERENCE_DIR, G3D_ARTEFACT_DIR, QString("plot3d-%1").arg(c.id), 48, 0.01);
    EXPECT_TRUE(failure.empty()) << c.id << ": " << failure;
    ASSERT_TRUE(doc->GetSheetContainer()->RemoveChild(graph, 1));
  }
  EXPECT_FALSE(out->Has("not appropriate")) << "the fixture's data suits every kind";
}

TEST_F(Plots3D, TheRegressionPlaneIsFittedAndItsEquationWritten) {
  // z = 1 + 2x - y through four points.
  const float x[] = {0, 1, 0, 1}, y[] = {0, 0, 1, 1}, z[] = {1, 3, 0, 2};
  for (int i = 0; i < 4; ++i) {
    Set(7, i + 1, x[i]);
    Set(8, i + 1, y[i]);
    Set(9, i + 1, z[i]);
  }
  CQvGcGraph3D* graph = NewGraph();
  CQvLine3DPlot* plot = Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(28112), "7", "8", "9");
  ASSERT_NE(plot, nullptr);
  float abc[3];
  ASSERT_TRUE(plot->GetCoefficients(abc));
  EXPECT_NEAR(abc[0], 1.0f, 1e-5);
  EXPECT_NEAR(abc[1], 2.0f, 1e-5);
  EXPECT_NEAR(abc[2], -1.0f, 1e-5);
  EXPECT_EQ(plot->GetEquationText(), "z = 1.000000 + 2.000000*x  -1.000000*y");
  // Off and on again: fitted anew.
  plot->Get().regression = 0;
  plot->CheckRegressionChange();
  EXPECT_TRUE(plot->GetEquationText().empty());
  plot->Get().regression = 1;
  plot->CheckRegressionChange();
  ASSERT_TRUE(plot->GetCoefficients(abc));
  EXPECT_FALSE(plot->GetEquationText().empty());
  // All x the same: no plane, one warning.
  for (int i = 0; i < 4; ++i) Set(7, i + 1, 2.0f);
  plot->OnDataChanged();
  EXPECT_FALSE(plot->GetCoefficients(abc));
  EXPECT_TRUE(out->Has("Singular regression")) << "the warning was reported";
}

// The plane's conditioning is judged at the data's own scale: points a
// hundredth apart fit as well as points thousands apart.
TEST_F(Plots3D, TheRegressionPlaneFitsPointsOfAnyScale) {
  struct Case {
    double offset, span;
  };
  const Case cases[] = {{0, 0.01}, {0, 1}, {5000, 0.5}, {0, 2000}};
  // z = 0.5 + 3x - 2y at five points of a cross.
  const double u[] = {0, 1, -1, 0, 0}, v[] = {0, 0, 0, 1, -1.5};
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) {
      const double x = c.offset + c.span * u[i], y = c.offset + c.span * v[i];
      Set(7, i + 1, static_cast<float>(x));
      Set(8, i + 1, static_cast<float>(y));
      Set(9, i + 1, static_cast<float>(0.5 + 3 * x - 2 * y));
    }
    CQvGcGraph3D* graph = NewGraph();
    CQvLine3DPlot* plot = Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(28112), "7", "8", "9");
    ASSERT_NE(plot, nullptr);
    float abc[3];
    ASSERT_TRUE(plot->GetCoefficients(abc)) << "span " << c.span;
    EXPECT_NEAR(abc[1], 3.0f, 1e-2) << "span " << c.span;
    EXPECT_NEAR(abc[2], -2.0f, 1e-2) << "span " << c.span;
    ASSERT_TRUE(doc->GetSheetContainer()->RemoveChild(graph, 1));
  }
  EXPECT_FALSE(out->Has("Singular regression"));
}

// Mesh counts from scripts and files are bounded by what the page can show:
// a plane asked for 12000 lines each way draws as one of the most the
// graph's extent takes.
TEST_F(Plots3D, ARegressionPlaneOfAnyMeshIsDrawnAsFineAsThePageShows) {
  EXPECT_EQ(QvBoundPlaneMesh(15, 5.0), 15);
  EXPECT_EQ(QvBoundPlaneMesh(12000, 5.0), 250);
  EXPECT_EQ(QvBoundPlaneMesh(12000, 0.2), 50) << "a tiny graph still gets a fine plane";
  EXPECT_EQ(QvBoundPlaneMesh(12000, 400.0), 1000);
  CQvGcGraph3D* graph = NewGraph();
  CQvLine3DPlot* plot = Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(28112), "1", "2", "3");
  ASSERT_NE(plot, nullptr);
  plot->Get().xMesh = {1000, 0};
  plot->Get().yMesh = {1000, 0};
  const QImage most = Render();
  plot->Get().xMesh = {12000, 0};
  plot->Get().yMesh = {12000, 0};
  const QImage asked = Render();
  EXPECT_EQ(QvCompareImages(asked, most, 0).differing, 0);
}

TEST_F(Plots3D, OnlyTheTripleOfFirstAxesHasACoordinateSystem) {
  CQvGcGraph3D* graph = NewGraph();
  const int16_t triples[][4] = {{1, 1, 1, 1}, {-1, -1, 1, 0}, {1, -1, -1, 0}, {2, 1, 1, 0}};
  for (const auto& t : triples) {
    CQvRef<CQvCoordSystem> system;
    EXPECT_EQ(graph->CreateAxisCoordSystem(t[0], t[1], t[2], system), t[3]) << t[0] << t[1] << t[2];
    EXPECT_EQ(static_cast<bool>(system), t[3] == 1);
  }
}

// Tick labels are placed by the size they are drawn at on the device at
// hand: printed (a PDF at its printer resolution) or pictured at any
// resolution, they stand at the same place beside the axes.
TEST_F(Plots3D, TickLabelsStandBesideTheAxesAtEveryResolution) {
  CQvGcGraph3D* graph = NewGraph();
  ASSERT_NE(Bind<CQvSurfacePlot>(graph, QvSurfaceGalleryCallback(28102), "1", "2", "3"), nullptr);
  CQvGcAxes3D* axes = graph->GetAxes3D();
  ASSERT_NE(axes, nullptr);
  axes->Get().textColor = 4;
  // The labels' ink, in inches of the page, in a picture of that resolution.
  auto labels = [&](double ppi) -> QRectF {
    const QImage img = RenderPage(11, 8.5, ppi);
    // The labels' colour is a red; nothing else on the page is reddish.
    EXPECT_GT(QvColorFromIndex(4).red(), 100);
    QRectF box;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (const QRgb c = img.pixel(x, y); qRed(c) - std::max(qGreen(c), qBlue(c)) > 40) {
          box |= QRectF(x / ppi, y / ppi, 1 / ppi, 1 / ppi);
          ++n;
        }
    EXPECT_GT(n, 20) << ppi << " pixels an inch: the labels show";
    return box;
  };
  const QRectF coarse = labels(40), fine = labels(160);
  EXPECT_NEAR(fine.left(), coarse.left(), 0.08);
  EXPECT_NEAR(fine.right(), coarse.right(), 0.08);
  EXPECT_NEAR(fine.top(), coarse.top(), 0.08);
  EXPECT_NEAR(fine.bottom(), coarse.bottom(), 0.08);

  // The page printed: kept to look at beside the pictures.
  std::string bytes;
  ASSERT_TRUE(QvRenderSheetPicture(doc.get(), "application/pdf", 11, 8.5, bytes));
  const QByteArray pdf = QByteArray::fromStdString(bytes);
  EXPECT_GT(pdf.size(), 1000);
  QDir().mkpath(G3D_ARTEFACT_DIR);
  QFile file(QString(G3D_ARTEFACT_DIR) + "/printed-3d.pdf");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
}

TEST_F(Plots3D, TheSurfaceWorkColumnsFollowTheirSettings) {
  CQvGcGraph3D* graph = NewGraph();
  CQvSurfacePlot* plot = Bind<CQvSurfacePlot>(graph, QvSurfaceGalleryCallback(28102), "1", "2", "3");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(Read(plot, 15), (std::vector<float>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Read(plot, 16), (std::vector<float>{0, 1, 2, 3, 4}));
  ASSERT_EQ(Read(plot, 17).size(), 30u);
  // Z cut to [-3, -1]: given as lower -1 and upper -3, the limits swap.
  plot->Get().zCropMin = {-1, 0};
  plot->Get().zCropMax = {-3, 0};
  plot->DetectChanges(0);
  const std::vector<float> cropped = Read(plot, 24);
  ASSERT_EQ(cropped.size(), 30u);
  for (float v : cropped) {
    EXPECT_GE(v, -3.0f);
    EXPECT_LE(v, -1.0f);
  }
  // Only the crop limits changed: the grid stays computed.
  plot->Get().zCropMax = {-2, 0};
  plot->DetectChanges(0);
  EXPECT_TRUE(plot->GetDataRef(17)->IsComputed());
  EXPECT_FALSE(plot->GetDataRef(24)->IsComputed());
  // An output grid changes all ten.
  Read(plot, 24);
  plot->Get().xOut = {12, 4};
  plot->DetectChanges(0);
  EXPECT_FALSE(plot->GetDataRef(17)->IsComputed());
  EXPECT_FALSE(plot->GetDataRef(24)->IsComputed());
  // The spline on the finer grid.
  plot->Get().yOut = {9, 4};
  EXPECT_EQ(Read(plot, 18).size(), 12u);
  EXPECT_EQ(Read(plot, 19).size(), 9u);
  EXPECT_EQ(Read(plot, 20).size(), 108u);
  EXPECT_EQ(plot->GetCreationCommandId(), 28103);
  // Bars stand on their grid points: half a cell more each side of X.
  plot->Get().bars = 1;
  plot->Get().xOut = {0, 0};
  plot->Get().yOut = {0, 0};
  float lo = 0, hi = 0;
  ASSERT_TRUE(plot->GetAxisDataMin(0, lo));
  ASSERT_TRUE(plot->GetAxisDataMax(0, hi));
  EXPECT_FLOAT_EQ(lo, -0.5f);
  EXPECT_FLOAT_EQ(hi, 5.5f);
  // Too few points for a scattered grid.
  plot->Get().dataKind = 1;
  for (int r = 1; r <= 3; ++r) Set(10, r, static_cast<float>(r));
  plot->DataTexts().dims[0] = "10";
  plot->ResetData();
  plot->DetectChanges(0);
  EXPECT_EQ(plot->GetDataCount(0), 3);
  EXPECT_EQ(plot->GetDataCount(2), 30);
  EXPECT_EQ(plot->GetDataCount(15), 0);
  EXPECT_TRUE(out->Has("not enough data for irregular Surfaces"));
}

TEST_F(Plots3D, TheAxesRangeOverPlotsAndPlanes) {
  CQvGcGraph3D* graph = NewGraph();
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  ASSERT_NE(axes, nullptr);
  for (int16_t a = 0; a < 3; ++a) axes->UpdateAxisRange(a);
  EXPECT_FLOAT_EQ(axes->GetAxisMin(0), 1.0f) << "no data: 1 to 10";
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 10.0f);
  Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(28105), "4", "5", "6");
  axes->UpdateAxisRange(2);
  EXPECT_FLOAT_EQ(axes->GetAxisMin(2), 0.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 11.0f);
  // A plane at a given place widens the axis across it; one at the
  // minimum does not.
  CQv3DGrid* plane = graph->GetPlane(3, true);
  ASSERT_NE(plane, nullptr);
  EXPECT_NE(graph->GetPlane(1, false), nullptr) << "the planes before it are made too";
  EXPECT_EQ(graph->GetPlane(9, true), nullptr);
  plane->Get().orientation = 1;
  plane->Get().position = {25.0f, 0};
  axes->UpdateAxisRange(2);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 25.0f);
  plane->Get().position = {25.0f, 1};
  axes->UpdateAxisRange(2);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 11.0f);
  // Minimum mode 3 takes the data maximum.
  axes->Get().bounds[4] = {0, 3};
  axes->UpdateAxisRange(2);
  EXPECT_FLOAT_EQ(axes->GetAxisMin(2), 11.0f);
  EXPECT_FLOAT_EQ(axes->GetAxisMax(2), 11.0f);
  // A given step, and the ticks along it.
  axes->Get().bounds[4] = {0, 0};
  axes->Get().stepMode[2] = 1;
  axes->Get().step[2] = 2.0f;
  axes->UpdateAxisRange(2);
  float v = -5.0f;
  ASSERT_TRUE(axes->NextTick(v, 2));
  EXPECT_FLOAT_EQ(v, 2.0f) << "below the minimum: the first tick above it";
  v = 10.5f;
  EXPECT_FALSE(axes->NextTick(v, 2));
  EXPECT_FALSE(axes->NextTick(v, 3));
  // Titles from the plotted column.
  std::string title;
  EXPECT_TRUE(axes->GetAxisTitleText("@COLUMN of z", title, 2));
  EXPECT_EQ(title, "Data1\\\\6");
  EXPECT_TRUE(axes->GetAxisTitleText("Depth", title, 2));
  EXPECT_EQ(title, "Depth");
  EXPECT_FALSE(axes->GetAxisTitleText("", title, 2));
  axes->Get().gridA[0] = 1;
  axes->Get().gridB[0] = 0;
  axes->Get().gridA[1] = 0;
  axes->Get().gridB[1] = 1;
  axes->Get().gridA[2] = 1;
  axes->Get().gridB[2] = 1;
  EXPECT_EQ(axes->CombineGridFlags(), 1 + 8 + 16 + 32);
}

TEST_F(Plots3D, AGraphStoresItsOwnRecordsAfterTheBase) {
  CQvGcGraph3D* graph = NewGraph();
  graph->Settings().rotation = 12.5f;
  graph->Settings().boxFillColor = -1;
  auto store = [&](uint16_t id) {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      graph->SerializeAttribute(ar, id);
      ar.Flush();
    }
    return file.Data();
  };
  EXPECT_TRUE(store(1474).empty()) << "a store for one id writes nothing";
  const std::vector<uint8_t> bytes = store(0);
  ASSERT_GE(bytes.size(), 72u);
  // The last twelve records are the graph's own, six bytes each.
  const uint16_t order[12] = {1002, 1001, 1101, 1494, 1516, 1525, 1474, 1473, 1475, 1146, 1147, 1328};
  const size_t start = bytes.size() - 72;
  for (int i = 0; i < 12; ++i) {
    const uint16_t id = static_cast<uint16_t>(bytes[start + 6 * i] | bytes[start + 6 * i + 1] << 8);
    EXPECT_EQ(id, order[i]) << i;
  }
  float rotation;
  std::memcpy(&rotation, &bytes[start + 6 + 2], 4);
  EXPECT_FLOAT_EQ(rotation, 12.5f);
  int32_t fill;
  std::memcpy(&fill, &bytes[start + 6 * 9 + 2], 4);
  EXPECT_EQ(fill, -1) << "16-bit values are sign-extended";
}

TEST_F(Plots3D, AContourPlotKeepsItsKindThroughACopyAndStoresItsRecordsLast) {
  CQvGcGraph3D* first = NewGraph();
  CQvContourPlot* plot = Bind<CQvContourPlot>(first, QvContourGalleryCallback(28109), "1", "2", "3");
  ASSERT_NE(plot, nullptr);
  plot->GetContour().plane = 1;
  plot->Get().topColor = 12;
  auto store = [&] {
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      plot->SerializeAttribute(ar, 0);
      ar.Flush();
    }
    return file.Data();
  };
  const std::vector<uint8_t> bytes = store();
  ASSERT_GE(bytes.size(), 18u);
  // The three contour records, six bytes each, after all the surface's.
  const std::pair<uint16_t, int32_t> own[3] = {{ATTR_CONTOUR_PLANE, 1}, {ATTR_CONTOUR_LINES, 1},
                                               {ATTR_CONTOUR_FILLED, 1}};
  const size_t start = bytes.size() - 18;
  for (int i = 0; i < 3; ++i) {
    const uint16_t id = static_cast<uint16_t>(bytes[start + 6 * i] | bytes[start + 6 * i + 1] << 8);
    int32_t value;
    std::memcpy(&value, &bytes[start + 6 * i + 2], 4);
    EXPECT_EQ(id, own[i].first) << i;
    EXPECT_EQ(value, own[i].second) << i;
  }
  // A surface plot of the same settings writes the same records before them.
  CQvRef<CQvSurfacePlot> surface(new CQvSurfacePlot);
  surface->CopyAttributes(plot, surface.get());
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    surface->SerializeAttribute(ar, 0);
    ar.Flush();
  }
  const std::vector<uint8_t> base = file.Data();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(start)), base);
  // Copied and pasted into another graph, it is still the filled contour
  // on the ceiling, over the same columns.
  CQvRef<CQvTransferData> data(new CQvTransferData);
  data->SetData(QV_TYPE_GRAPH_OBJECTS, QvWriteTransferObjects({plot}));
  CQvGcGraph3D* second = NewGraph();
  ASSERT_TRUE(second->Paste(data.get()));
  ASSERT_EQ(second->Get3DPlots().size(), 1u);
  auto* copy = dynamic_cast<CQvContourPlot*>(second->Get3DPlots().front());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetContour().plane, 1);
  EXPECT_EQ(copy->GetContour().filled, 1);
  EXPECT_EQ(copy->Get().topColor, 12);
  EXPECT_EQ(copy->GetCreationCommandId(), 28109);
  EXPECT_EQ(Read(copy, 17).size(), 30u);
}

TEST(LevelCodes, LevelValuesBecomeTheStatesColourCodes) {
  const std::pair<float, int16_t> cases[] = {{20, -20}, {-3, 52}, {100, 149}, {1500, -500},
                                             {500, 0},  {0, 0},   {-126, 0},  {31.9f, -31}};
  for (auto [level, code] : cases) EXPECT_EQ(QvLevelColorCode(level), code) << level;
}

TEST_F(Plots3D, ResizingTheFrameScalesWhatTheGraphHolds) {
  CQvGcGraph3D* graph = NewGraph();
  CQvLine3DPlot* plot = Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(28105), "4", "5", "6");
  ASSERT_NE(plot, nullptr);
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  const float mark = axes->Get().markLength, symbol = plot->Get().symbolSize;
  auto resize = [&](double w, double h) {
    CQvAttrValue size(ATTR_GRAPH_SIZE);
    const double wh[2] = {w, h};
    size.SetNumbers(wh, 2);
    ASSERT_TRUE(QvGetSetAttribute(graph, &size, 0));
  };
  resize(9.0, 6.84);
  EXPECT_FLOAT_EQ(axes->Get().markLength, mark) << "the same size scales nothing";
  resize(18.0, 6.84);
  EXPECT_FLOAT_EQ(graph->Layout().size[0], 18.0f);
  EXPECT_FLOAT_EQ(axes->Get().markLength, 2 * mark) << "along the width";
  EXPECT_FLOAT_EQ(plot->Get().symbolSize, symbol) << "symbols follow only when the option says";
  resize(9.0, 6.84);
  EXPECT_FLOAT_EQ(axes->Get().markLength, mark);
}

TEST_F(Plots3D, APlotCopiedFromOneGraphIsPastedIntoAnother) {
  CQvGcGraph3D* first = NewGraph();
  CQvSurfacePlot* plot = Bind<CQvSurfacePlot>(first, QvSurfaceGalleryCallback(28107), "1", "2", "3");
  ASSERT_NE(plot, nullptr);
  plot->Get().levels = "5";
  CQvRef<CQvTransferData> data(new CQvTransferData);
  data->SetData(QV_TYPE_GRAPH_OBJECTS, QvWriteTransferObjects({plot}));
  CQvGcGraph3D* second = NewGraph();
  ASSERT_TRUE(second->CanPaste(data.get()));
  ASSERT_TRUE(second->Paste(data.get()));
  ASSERT_EQ(second->Get3DPlots().size(), 1u);
  auto* copy = dynamic_cast<CQvSurfacePlot*>(second->Get3DPlots().front());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, plot);
  EXPECT_EQ(copy->Get().levels, "5");
  EXPECT_EQ(copy->Get().filled, 1);
  EXPECT_EQ(copy->GetCreationCommandId(), 28107);
  EXPECT_EQ(Read(copy, 17).size(), 30u) << "the copy reads the same columns";
}

TEST_F(Plots3D, TickLabelsComeFromALabelColumn) {
  const char* names[] = {"North", "East", "South", "West", "Up"};
  for (int r = 0; r < 5; ++r) ASSERT_EQ(DSSetStringCell(sheet, 12, r + 1, names[r]), 0);
  CQvGcGraph3D* graph = NewGraph();
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  axes->Get().labels[0] = {1, 0, "12", "Data1"};
  std::vector<QString> texts;
  ASSERT_TRUE(axes->ReadLabelTexts(0, texts));
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[2], "South");
  EXPECT_FALSE(axes->ReadLabelTexts(1, texts)) << "Y has no label column";
  // Drawn: the tick at 3 shows the third text.
  Bind<CQvLine3DPlot>(graph, QvLine3DGalleryCallback(28105), "1", "2", "3");
  axes->Get().bounds[0] = {0, 0};
  axes->Get().bounds[1] = {5, 0};
  axes->Get().stepMode[0] = 1;
  axes->Get().step[0] = 1;
  const QImage img = Render();
  const std::string failure =
      QvCheckAgainstReference(img, G3D_REFERENCE_DIR, G3D_ARTEFACT_DIR, "labels-from-column", 48, 0.01);
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST_F(Plots3D, StringLabelsOfAnAxisComeFromItsLabelColumnOrATextPlot) {
  const char* names[] = {"North", "East", "South", "West", "Up"};
  for (int r = 0; r < 5; ++r) ASSERT_EQ(DSSetStringCell(sheet, 12, r + 1, names[r]), 0);
  CQvGcGraph3D* graph = NewGraph();
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  std::vector<std::string> out;
  int16_t count = -1;
  EXPECT_EQ(ReadAxisStringLabels(1, 4, &out, &count, 0, axes), 0) << "no text source yet";
  EXPECT_EQ(count, 0);
  axes->Get().labels[0] = {1, 0, "12", "Data1"};
  struct Case {
    float low, high;
    std::vector<std::string> texts;
  };
  // One text a whole number from low to high; the first row read is
  // 1 - ceil(low) while that is below the count.
  const Case cases[] = {
      {1, 4, {"North", "East", "South", "West"}},
      {0.2f, 2, {"North", "East"}},
      {0, 2, {"East", "South", "West"}},
      {-1, 0, {"South", "West"}},  // 1 - ceil(low) not below the count: the count is the first
      {3, 3, {""}},                 // a first row before the column's: no text
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ReadAxisStringLabels(c.low, c.high, &out, &count, 0, axes), 1) << c.low;
    EXPECT_EQ(out, c.texts) << c.low << ".." << c.high;
    EXPECT_EQ(count, static_cast<int16_t>(c.texts.size()));
  }
  ASSERT_EQ(ReadAxisStringLabels(0, 1000, &out, &count, 0, axes), 1);
  EXPECT_EQ(count, 100) << "at most a hundred";
  EXPECT_EQ(ReadAxisStringLabels(0, 1, &out, &count, 3, axes), 0) << "no fourth axis";
}

TEST_F(Plots3D, DataThatDoesNotSuitTheSurfaceIsReportedAndNothingDrawn) {
  CQvGcGraph3D* graph = NewGraph();
  CQvSurfacePlot* plot = Bind<CQvSurfacePlot>(graph, QvSurfaceGalleryCallback(28102), "1", "2", "");
  ASSERT_NE(plot, nullptr);
  const QImage empty = Render();
  EXPECT_TRUE(out->Has("Z column(s) must be specified for surface plots"));
  // Z alone as one column, no grid size given.
  plot->DataTexts().dims[0].clear();
  plot->DataTexts().dims[1].clear();
  plot->DataTexts().dims[2] = "3";
  plot->ResetData();
  Render();
  EXPECT_TRUE(out->Has("The dimensions of the data grid need to be specified"));
  // With an X count of 6 the column is a 6 x 5 grid.
  plot->Get().xData = {6, 0};
  plot->ResetData();
  out->texts.clear();
  const QImage drawn = Render();
  EXPECT_TRUE(out->texts.empty()) << out->texts.front();
  EXPECT_EQ(Read(plot, 15).size(), 6u);
  EXPECT_EQ(Read(plot, 16).size(), 5u);
  EXPECT_GT(QvCompareImages(empty, drawn, 48).differing, 100) << "the surface was drawn";
}

TEST_F(Plots3D, AGraphMakesTheSystemOfItsAxisTripleOnly) {
  CQvGcGraph3D* graph = NewGraph();
  CQvRef<CQvCoordSystem> cs;
  EXPECT_TRUE(graph->CreateAxisCoordSystem(1, 1, 1, cs));
  EXPECT_NE(dynamic_cast<CQvCoordSystem3D*>(cs.get()), nullptr);
  CQvRef<CQvCoordSystem> none;
  EXPECT_FALSE(graph->CreateAxisCoordSystem(1, 1, 2, none));
  EXPECT_FALSE(graph->CreateAxisCoordSystem(0, 1, 1, none));
  EXPECT_EQ(none.get(), nullptr);
  CQvRef<CQvObject> plane(QvGrid3DGalleryCallback(28118));
  EXPECT_EQ(dynamic_cast<CQv3DGrid*>(plane.get())->GetCreationCommandId(), 28118);
  dynamic_cast<CQv3DGrid*>(plane.get())->Get().orientation = 4;
  EXPECT_EQ(dynamic_cast<CQv3DGrid*>(plane.get())->GetCreationCommandId(), 0);
}

// Axes held to a single value on one axis (minimum = maximum) are projected
// over 0 to 10 there, so every point of the box lands at a finite place.
TEST_F(Plots3D, AnEmptyAxisRangeIsProjectedOverItsDefault) {
  struct Case {
    int16_t axis;
    float value;
  } cases[] = {{0, 3.0f}, {1, -2.0f}, {2, 5.0f}};
  for (const Case& c : cases) {
    CQvGcGraph3D* graph = NewGraph();
    CQvGcAxes3D* axes = graph->GetAxes3D(true);
    ASSERT_NE(axes, nullptr);
    axes->Get().bounds[2 * c.axis] = {c.value, 0};
    axes->Get().bounds[2 * c.axis + 1] = {c.value, 0};
    for (int16_t a = 0; a < 3; ++a) axes->UpdateAxisRange(a);
    ASSERT_EQ(axes->GetAxisMin(c.axis), axes->GetAxisMax(c.axis));
    QImage image(200, 150, QImage::Format_RGB32);
    QPainter painter(&image);
    CQvGcScope scope(&painter, 30.0f);
    ASSERT_EQ(graph->PrepareProjection(), 1);
    const QvGcState* s = QvGetDrawState();
    EXPECT_FLOAT_EQ(s->range3D[3 * c.axis], 0.0f) << "axis " << c.axis;
    EXPECT_FLOAT_EQ(s->range3D[3 * c.axis + 2], 10.0f) << "axis " << c.axis;
    double x = 0, y = 0;
    QvProject3DPointF(c.value, c.value, c.value, &x, &y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << "axis " << c.axis;
  }
}

namespace {

// Reports the way the program's message box does: its own loop repaints
// the graph, which asks the axes for their ranges again, before the box is
// answered.
class TRepaintingReports : public qvtest::TReports {
 public:
  CQvGcAxes3D* axes = nullptr;
  int EmitText(std::string& text) override {
    if (axes && !m_inside) {
      m_inside = true;
      axes->UpdateAxisRange(0);
      m_inside = false;
    }
    return TReports::EmitText(text);
  }

 private:
  bool m_inside = false;
};

}  // namespace

TEST_F(Plots3D, AReportAboutTheDataWhoseBoxRepaintsTheGraphDoesNotStallTheRanges) {
  // Three points: too few for an irregular surface, which the
  // range computation reports.
  for (int32_t r = 1; r <= 3; ++r)
    for (int16_t c = 7; c <= 9; ++c) Set(c, r, static_cast<float>(r * (c - 6) + r % 2));
  CQvGcGraph3D* graph = NewGraph();
  ASSERT_NE(Bind<CQvSurfacePlot>(graph, QvSurfaceGalleryCallback(28113), "7", "8", "9"), nullptr);
  CQvGcAxes3D* axes = graph->GetAxes3D(false);
  ASSERT_NE(axes, nullptr);
  auto* reports = new TRepaintingReports;
  reports->AddRef();
  reports->axes = axes;
  QvSetGlobalOutput(reports);
  // As the program computes them: in a task, where a wait gives the turn
  // to the others.
  static CQvGcAxes3D* asked;
  asked = axes;
  constexpr QvTaskId kTask = 61;
  ASSERT_EQ(QvCreateTask([](QvTaskId, QV_TASK_CREATE*) -> int16_t {
              asked->UpdateAxisRange(0);
              return 1;
            }, nullptr, nullptr, kTask, 0, nullptr, 0, 1, 2), 0);
  for (int round = 0; round < 50 && QvTaskExists(kTask); ++round) QvRunTasks();
  const bool stalled = QvTaskExists(kTask) != 0;
  if (stalled) QvKillTask(kTask, 0);
  QvSetGlobalOutput(out);
  const bool reported = reports->Has("not appropriate");
  std::string all;
  for (const std::string& t : reports->texts) all += t + "\n";
  reports->Release();
  EXPECT_FALSE(stalled) << "the range computation waits for itself";
  EXPECT_TRUE(reported) << all;
  // The ranges are computed again once the box is answered.
  axes->UpdateAxisRange(0);
  EXPECT_LE(axes->GetAxisMin(0), axes->GetAxisMax(0));
}

TEST(Palette3DPictures, EachToolsPictureIsItsKindDrawnAndNoOtherToolsPicture) {
  // The 3D palette's tools at the palette's button size, on white as a
  // button shows them.
  const int ids[] = {28105, 28100, 28111, 28110, 28101, 28112, 28113, 28102, 28103, 28114, 28107,
                     28108, 28106, 28104, 28109, 28115, 28116, 28117, 28118, 28119, 28120};
  std::map<QByteArray, int> seen;
  for (int id : ids) {
    QImage img(24, 22, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      ASSERT_TRUE(QvDraw3DGalleryPicture(p, QRectF(0, 0, 24, 22), id)) << id;
    }
    img.save(QString(G3D_ARTEFACT_DIR "/palette3d-%1.png").arg(id));
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) inked += qGray(img.pixel(x, y)) < 200;
    EXPECT_GT(inked, 20) << id << " is nearly blank";
    const QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
    auto [at, fresh] = seen.emplace(bytes, id);
    EXPECT_TRUE(fresh) << id << " looks like " << at->second;
  }
  QImage img(24, 22, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  EXPECT_FALSE(QvDraw3DGalleryPicture(p, QRectF(0, 0, 24, 22), 28050)) << "a 2D id is not drawn here";
}

TEST(Palette3DPictures, TheFilledSurfacesPictureMatchesItsReference) {
  QImage img(48, 44, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    ASSERT_TRUE(QvDraw3DGalleryPicture(p, QRectF(0, 0, 48, 44), 28107));
  }
  const std::string failure =
      QvCheckAgainstReference(img, G3D_REFERENCE_DIR, G3D_ARTEFACT_DIR, "palette3d-28107", 48, 0.02);
  EXPECT_TRUE(failure.empty()) << failure;
}
