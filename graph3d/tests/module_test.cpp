// The extension loaded by name as the program loads it: the counted start,
// every 3D gallery button bound to the object it makes and presets; the
// coordinate system and the plane geometry the shapes stand on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "graphfixture.h"
#include "dsstartup.h"
#include "g3dobjects.h"
#include "modload.h"
#include "qvint.h"
#include "qvstrmap.h"

namespace {

// Each test gets the base module, then the data system, then the extension, and gives them back in
// reverse order. The three function pointers are taken from the loaded extension and must not be
// called once TearDown has let it go. If an ASSERT_ in SetUp fails, the test body is skipped but
// TearDown still runs.
class Module : public ::testing::Test {
 protected:
  void SetUp() override {
    QVINTINIT();
    ASSERT_EQ(QVDATASYSINIT(), 0);
    qvgr3 = std::make_unique<qvtest::TLoadedExtension>("qvgr3");
    ASSERT_TRUE(qvgr3->Loaded());
    init = qvgr3->init;
    exit = qvgr3->exit;
    bind = qvgr3->bind;
  }
  void TearDown() override {
    qvgr3.reset();
    QVDATASYSEXIT();
    QVINTEXIT();
  }
  std::unique_ptr<qvtest::TLoadedExtension> qvgr3;
  QvExtensionStartFn* init = nullptr;
  QvExtensionStopFn* exit = nullptr;
  QvGraphBindFn* bind = nullptr;
};

int16_t Short(CQvAttrObject* o, uint16_t id) {
  CQvAttrValue v(id);
  // EXPECT_ is used because ASSERT_ cannot stand in a function that returns a value; the id in the
  // message tells which attribute could not be read.
  EXPECT_TRUE(v.GetFrom(o)) << id;
  return static_cast<int16_t>(v.GetLong());
}
std::pair<double, double> Pair(CQvAttrObject* o, uint16_t id) {
  CQvAttrValue v(id);
  double d[2] = {0, 0};
  EXPECT_TRUE(v.GetFrom(o)) << id;
  // The attribute must hold exactly two numbers, so a single value is not taken for a pair with a
  // zero.
  EXPECT_EQ(v.GetNumbers(d, 2), 2) << id;
  return {d[0], d[1]};
}

}  // namespace

TEST_F(Module, TheStartIsCountedAndTheLastExitStopsTheGraphModule) {
  // Two starts and one exit leave a count of one, so the module still runs. QVGRINIT answers the
  // count before its own start: above 0 here, and 0 after the last exit. Each of these probing
  // starts is matched by a QVGREXIT, or the probe itself would keep the module running.
  init();
  init();
  exit();
  // Still running: a start of the graph module now answers a count above 0.
  EXPECT_GT(QVGRINIT(), 0);
  QVGREXIT();
  exit();
  EXPECT_EQ(QVGRINIT(), 0) << "the last exit stopped the graph module";
  QVGREXIT();
}

TEST_F(Module, EveryGalleryButtonMakesItsObject) {
  init();
  EXPECT_EQ(bind(nullptr), nullptr) << "no registry, nothing bound";
  qvtest::TBindingRegistry bindings;
  CMapWordToPtr* registry = bindings.Map();
  EXPECT_EQ(bind(registry), registry);
  // The palette's 3D buttons, the kind each makes (by the command id the
  // object answers) and its class.
  struct Case {
    uint16_t id;
    const char* type;
  };
  const Case cases[] = {
      {28105, "Line3DPlot"},  {28100, "Line3DPlot"},  {28111, "Line3DPlot"},
      {28110, "Line3DPlot"},  {28101, "Line3DPlot"},  {28112, "Line3DPlot"},
      {28113, "SurfacePlot"}, {28102, "SurfacePlot"}, {28103, "SurfacePlot"},
      {28114, "SurfacePlot"}, {28107, "SurfacePlot"}, {28108, "SurfacePlot"},
      {28106, "SurfacePlot"}, {28115, "Grid3D"},      {28116, "Grid3D"},
      {28117, "Grid3D"},      {28118, "Grid3D"},      {28119, "Grid3D"},
      {28120, "Grid3D"},
  };
  for (const Case& c : cases) {
    CQvRef<CQvObject> made = bindings.Make(c.id);
    auto* object = dynamic_cast<CQvAttrObject*>(made.get());
    ASSERT_NE(object, nullptr) << c.id;
    // A plane is known by the object's own type name, the plots by the name in their type record.
    EXPECT_EQ(object->GetTypeName() == "Grid3D" ? std::string("Grid3D") : object->GetTypeRecord()->GetTypeName(),
              c.type) << c.id;
    EXPECT_EQ(object->GetCreationCommandId(), c.id) << "the object names the button that made it";
  }
  // The contour buttons make contour plots on the floor of the box, with
  // lines; only the filled one fills the bands.
  for (uint16_t id : {28104, 28109}) {
    CQvRef<CQvObject> made = bindings.Make(id);
    auto* contour = dynamic_cast<CQvContourPlot*>(made.get());
    ASSERT_NE(contour, nullptr) << id;
    EXPECT_EQ(contour->GetTypeRecord()->GetTypeName(), "ContourPlot");
    EXPECT_EQ(Short(contour, ATTR_CONTOUR_PLANE), 0) << id;
    EXPECT_EQ(Short(contour, ATTR_CONTOUR_LINES), 1) << id;
    EXPECT_EQ(Short(contour, ATTR_CONTOUR_FILLED), id == 28109 ? 1 : 0) << id;
    EXPECT_EQ(contour->GetCreationCommandId(), id) << "the object names the button that made it";
  }
  // 28102 is a surface button; each callback must turn down ids that belong to another.
  EXPECT_EQ(QvContourGalleryCallback(28102), nullptr) << "not a contour button";
  // Presets, read back through the attributes.
  {
    // This button stands for the bare regression: neither the connecting line nor the symbols are
    // shown with it.
    CQvRef<CQvObject> o(QvLine3DGalleryCallback(28101));
    auto* plot = dynamic_cast<CQvLine3DPlot*>(o.get());
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(Short(plot, ATTR_SHOW_REGRESSION), 1);
    EXPECT_EQ(Short(plot, ATTR_LINE_STYLE), 0);
    EXPECT_EQ(Short(plot, ATTR_SHOW_SYMBOLS), 0);
    CQvRef<CQvObject> s(QvSurfaceGalleryCallback(28108));
    EXPECT_EQ(Pair(dynamic_cast<CQvAttrObject*>(s.get()), ATTR_X_OUTPUT_GRID), std::make_pair(0.0, 4.0));
    EXPECT_EQ(Short(dynamic_cast<CQvAttrObject*>(s.get()), ATTR_SURFACE_FILLED), 1);
    CQvRef<CQvObject> g(QvGrid3DGalleryCallback(28119));
    EXPECT_EQ(Pair(dynamic_cast<CQvAttrObject*>(g.get()), ATTR_PLANE_POSITION), std::make_pair(0.0, 2.0));
    EXPECT_EQ(Short(dynamic_cast<CQvAttrObject*>(g.get()), ATTR_PLANE_ORIENTATION), 2);
  }
  // A callback asked for another callback's id makes nothing.
  EXPECT_EQ(QvGrid3DGalleryCallback(28100), nullptr);
  EXPECT_EQ(QvLine3DGalleryCallback(28102), nullptr);
  EXPECT_EQ(QvCreateGraph3DCommand(28100), nullptr);
  CQvRef<CQvObject> graph(QvCreateGraph3DCommand(41267));
  auto* g3 = dynamic_cast<CQvGcGraph3D*>(graph.get());
  ASSERT_NE(g3, nullptr);
  // 16777216 is 0x01000000, so the whole id is 0x01000003.
  EXPECT_EQ(g3->GetInternalTypeId(), 16777216u + 3);
  EXPECT_EQ(g3->GetImageId(0), 28400);
  EXPECT_NE(g3->GetAxes3D(false), nullptr) << "a new graph has its axes";
  CQvObList* none = nullptr;
  EXPECT_FALSE(FindCommandBindings(28050, &none, registry)) << "the 2D buttons are not ours";
  // The bindings are released while the extension is still started; the exit after it matches the
  // init at the top.
  bindings.Free();
  exit();
}

TEST(CoordSystem3D, DimensionsScaleEachComponent) {
  CQvRef<CQvCoordSystem3D> cs(new CQvCoordSystem3D);
  CQvCoord3D out;
  // With no dimension set, each component passes through unchanged, so exact comparison is right.
  cs->MapForward(CQvCoord3D(1, 2, 3), out);
  EXPECT_EQ(out.x, 1);
  EXPECT_EQ(out.y, 2);
  EXPECT_EQ(out.z, 3);
  CQvRef<CQvLinearScale> half(new CQvLinearScale("z", 2.0f));
  // The dimensions are 0 to 2 for x, y and z. Index 3 is refused and must not take a reference to
  // the scale, which the count at the end would show.
  EXPECT_FALSE(cs->SetDimension(3, half.get()));
  EXPECT_EQ(cs->GetDimension(3), nullptr);
  EXPECT_TRUE(cs->SetDimension(2, half.get()));
  // Setting the same scale again must not leave a second reference behind. After the dimension is
  // cleared, the count of 1 is the test's own reference alone.
  EXPECT_TRUE(cs->SetDimension(2, half.get()));
  cs->MapForward(CQvCoord3D(1, 2, 3), out);
  EXPECT_FLOAT_EQ(out.x, 1);
  // A scale of 2 divides on the way forward, 3 / 2 = 1.5, and the inverse mapping multiplies 1.5
  // back to 3.
  EXPECT_FLOAT_EQ(out.z, 1.5f) << "z alone is scaled";
  CQvCoord3D back;
  cs->MapInverse(out, back);
  EXPECT_FLOAT_EQ(back.z, 3);
  EXPECT_TRUE(cs->SetDimension(2, nullptr));
  EXPECT_EQ(half->GetRefCount(), 1) << "the system let its reference go";
}

TEST(Geometry3D, AnglesPolygonsAndTheHullOfABox) {
  EXPECT_EQ(QvPolarAngle(0, 0), 0.0f);
  // Angles are in radians and run from 0 upwards without negative values: straight down the y axis
  // is 3/2 pi, not -1/2 pi. The origin has no direction and answers 0.
  EXPECT_NEAR(QvPolarAngle(0, -1), 4.712389, 1e-5);
  EXPECT_NEAR(QvPolarAngle(-1, 0), 3.141593, 1e-5);
  // A polygon repeats its first point at the end, so four corners make five points.
  const Qv3DPoint square[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_TRUE(QvPointInConvexPolygon(square, 5, {5, 5}));
  EXPECT_TRUE(QvPointInConvexPolygon(square, 5, {10, 5})) << "on an edge is inside";
  EXPECT_FALSE(QvPointInConvexPolygon(square, 5, {11, 5}));
  EXPECT_FALSE(QvPointInConvexPolygon(nullptr, 5, {5, 5}));
  // Room for all eight corners and the closing point, the most a hull of the box can need.
  Qv3DPoint hull[9];
  int n = 0;
  const Qv3DPoint two[2] = {{0, 0}, {5, 5}};
  EXPECT_FALSE(QvConvexHull(two, 2, hull, &n));
  // A box seen from the side and above: eight corners, six on the hull.
  const Qv3DPoint corners[8] = {{100, 300}, {100, 100}, {160, 260}, {160, 60},
                                {300, 320}, {300, 120}, {360, 280}, {360, 80}};
  ASSERT_TRUE(QvConvexHull(corners, 8, hull, &n));
  // The size is checked before hull[n - 1] is read, as a larger n would reach past the array.
  ASSERT_LE(n, 9);
  EXPECT_EQ(hull[0], hull[n - 1]) << "the hull closes on its start";
  // Six corners and the repeated start make 7. The corners (160, 260) and (300, 120) fall inside
  // the outline.
  EXPECT_EQ(n, 7);
  for (const Qv3DPoint& c : corners) EXPECT_TRUE(QvPointInConvexPolygon(hull, n, c));
  // (230, 190) is the mean of the eight corners, while x = 90 lies left of the smallest x, 100.
  EXPECT_TRUE(QvPointInConvexPolygon(hull, n, {230, 190}));
  EXPECT_FALSE(QvPointInConvexPolygon(hull, n, {90, 200}));
}

TEST(Types3D, EachTypeHasItsPropertyPage) {
  const std::pair<CQvTypeRecord*, const char*> cases[] = {
      {&CQvGcGraph3D::typeInfo, "Graph3D Properties"}, {&CQvGcAxes3D::typeInfo, "3D Axes"},
      {&CQv3DGrid::typeInfo, "3D Plane"},              {&CQvSurfacePlot::typeInfo, "Surface/3D Bar Plot"},
      {&CQvLine3DPlot::typeInfo, "3D Line/Scatter Plot"}};
  for (auto [record, caption] : cases) {
    // A fatal check, because front() on an empty list would be undefined.
    ASSERT_EQ(record->GetPages().size(), 1u) << caption;
    EXPECT_EQ(record->GetPages().front()->GetCaption(), caption);
    EXPECT_NE(record->GetPropertySheet(), nullptr) << caption;
  }
  // The addresses are compared: the name must lead to the class's own type record, not to an equal
  // copy.
  EXPECT_EQ(QvGetType("Graph3D"), &CQvGcGraph3D::typeInfo);
  EXPECT_EQ(QvGetType("Line3DPlot"), &CQvLine3DPlot::typeInfo);
}
