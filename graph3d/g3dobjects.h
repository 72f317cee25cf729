// The 3D graph and what it holds: the graph (its view, work box and box
// outline), one axes object for X, Y and Z, up to eight planes, and the
// surface and 3D line plots. The graph sets up the drawing state's 3D
// projection before its children draw; every child draws through the
// drawing state into the projected box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "g3dfields.h"
#include "g3dgeom.h"
#include "qvgr.h"

class QPainter;
class QRectF;

class CQvGcAxes3D;
class CQv3DGrid;

// Attribute numbers of the 3D classes.
enum : uint16_t {
  ATTR_VIEW_ROTATION = 1001,
  ATTR_VIEW_TILT = 1002,
  ATTR_VIEW_DISTANCE = 1101,
  ATTR_WORKBOX_X = 1494,
  ATTR_WORKBOX_Y = 1516,
  ATTR_WORKBOX_Z = 1525,
  ATTR_BOX_LINE_STYLE = 1474,
  ATTR_BOX_LINE_COLOR = 1473,
  ATTR_BOX_LINE_WIDTH = 1475,
  ATTR_BOX_FILL_COLOR = 1146,
  ATTR_BOX_FILL_PATTERN = 1147,
  ATTR_BOX_PATTERN_COLOR = 1328,

  ATTR_FONT_SIZE = 1162,
  ATTR_TEXT_STATE = 1427,
  ATTR_MARK_LENGTH = 1426,
  ATTR_MARK_KIND = 1428,
  ATTR_FONT_BOLD = 1150,
  ATTR_FONT_ITALIC = 1151,
  ATTR_FONT_UNDERLINE = 1152,
  ATTR_X_MIN = 1025, ATTR_Y_MIN = 1026, ATTR_Z_MIN = 1027,
  ATTR_X_MAX = 1021, ATTR_Y_MAX = 1022, ATTR_Z_MAX = 1023,
  ATTR_X_STEP = 1412, ATTR_Y_STEP = 1413, ATTR_Z_STEP = 1414,
  ATTR_X_STEP_MODE = 1419, ATTR_Y_STEP_MODE = 1420, ATTR_Z_STEP_MODE = 1421,
  ATTR_X_TITLE = 1430, ATTR_Y_TITLE = 1431, ATTR_Z_TITLE = 1432,

  ATTR_PLANE_ORIENTATION = 1355,
  ATTR_PLANE_POSITION = 1171,
  ATTR_PLANE_AXES = 1338,

  ATTR_DRAW_OPTION = 1083,
  ATTR_MESH_LINES = 1113,
  ATTR_SURFACE_FILLED = 1145,
  ATTR_TOP_COLOR = 1457,
  ATTR_BOTTOM_COLOR = 1053,
  ATTR_SHOW_TOP = 1114,
  ATTR_SHOW_BOTTOM = 1107,
  ATTR_SIDE_SWITCH = 1182,
  ATTR_USE_COLOR_LEVELS = 1462,
  ATTR_LEVELS_TEXT = 1072,
  ATTR_LEVEL_COLORS_TEXT = 1529,
  ATTR_COLOR_BANDS = 1136,
  ATTR_OUTLINE_STYLE = 1040,
  ATTR_ALT_COLOR = 1039,
  ATTR_OUTLINE_OPTION = 1041,
  ATTR_X_DATA_GRID = 1286, ATTR_Y_DATA_GRID = 1287,
  ATTR_X_OUTPUT_GRID = 1288, ATTR_Y_OUTPUT_GRID = 1289,
  ATTR_X_GRID_MIN = 1484, ATTR_X_GRID_MAX = 1483,
  ATTR_Y_GRID_MIN = 1505, ATTR_Y_GRID_MAX = 1504,
  ATTR_Z_CROP_MIN = 1524, ATTR_Z_CROP_MAX = 1523,
  ATTR_SURFACE_DATA_KIND = 1168,
  ATTR_IRREGULAR_METHOD = 1471,
  ATTR_BAR_CHART = 1104,
  ATTR_BAR_X_SIZE = 1035, ATTR_BAR_Y_SIZE = 1036,
  // The contour plot's three settings.
  ATTR_CONTOUR_PLANE = 1950,
  ATTR_CONTOUR_LINES = 1951,
  ATTR_CONTOUR_FILLED = 1952,

  ATTR_DATA_OPTION = 1060,
  ATTR_LINE_FIRST = 1059,
  ATTR_DROP_LINES = 1118,
  ATTR_DROP_LINE_COLOR = 1117,
  ATTR_DROP_LINE_WIDTH = 1119,
  ATTR_DROP_LINE_BASE = 1042,
  ATTR_SHOW_REGRESSION = 1361,
  ATTR_PLANE_X_MESH = 1284, ATTR_PLANE_Y_MESH = 1285,
  ATTR_PLANE_LINE_STYLE = 1336,
  ATTR_PLANE_COLOR = 1335,
  ATTR_PLANE_LINE_WIDTH = 1337,
};

// Internal type ids of the 3D objects (the "QVTSYS_%lu" clipboard formats).
inline constexpr uint32_t QV_TYPE_3D_PLOT = 16777216u + 1;
inline constexpr uint32_t QV_TYPE_3D_AXES = 16777216u + 2;
inline constexpr uint32_t QV_TYPE_3D_GRAPH = 16777216u + 3;

// What the 3D graph's registered classes have in common.
#define QV3D_DECLARE_CLASS(cls)                                                       \
  QV_DECLARE_GRAPH_CLASS(cls)                                                         \
 public:                                                                              \
  static const Qv3DFieldTable kTable;                                                 \
  static int16_t Handle(CQvObject* target, CQvIdRequest* request);

// ---------------------------------------------------------------- the graph

class CQvGcGraph3D : public CQvGcGraph {
  QV3D_DECLARE_CLASS(CQvGcGraph3D)
 public:
  struct View {
    float tilt = 0.0f, rotation = 0.0f, distance = 0.0f;
    float box[3] = {1.0f, 1.0f, 1.0f};
    int16_t boxLineStyle = 1, boxLineColor = 0, boxLineWidth = 0;
    int16_t boxFillColor = QV_COLOR_NONE, boxFillPattern = 0, boxPatternColor = 0;
  };

  CQvGcGraph3D();
  CQvGcGraph3D(const CQvGcGraph3D& other);
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;

  View& Settings() { return m_v; }
  const View& Settings() const { return m_v; }
  CQvGcAxes3D* GetAxes3D(bool create = true);
  // The plane of that index; the missing planes up to it are made when
  // create is set and the index is at most 8.
  CQv3DGrid* GetPlane(int16_t index, bool create);
  std::vector<CQvGcPlot*> Get3DPlots() const;

  // The drawing state's projection for this graph: page sizes in inches,
  // work box, view, plot area and the axes' ranges. 0 without axes.
  int16_t PrepareProjection();
  // The projection, then the plane z (1 to 8) selected for drawing on it.
  void OnAxesUsed(int16_t x, int16_t y, int16_t z) override;
  void OnChildAxesUsed(CQvGraphDocObject* child) override { PrepareProjection(); }
  int16_t CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                CQvRef<CQvCoordSystem>& out) override;
  void SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                            CQvCoordTransform* transform) override;
  void UpdateCoordSystem() override;

  CQvEditShape* CreateShape(CQvEditorContext* context) override;
  void Draw(const QTransform& pageToDevice) override;
  uint16_t GetCreationCommandId() const override { return 41267; }
  // The object image of the graph (the editor's kind query): 28400 for
  // flag 0, else 0.
  uint16_t GetImageId(int16_t flag) const { return flag == 0 ? 28400 : 0; }
  uint32_t GetInternalTypeId() const { return QV_TYPE_3D_GRAPH; }
  // Every child scaled with the frame when its size changes.
  int16_t SetFrameSize(float width, float height);
  void OnAttributeChanged(uint16_t id) override;

 private:
  View m_v;
  float m_lastSize[2] = {9.0f, 6.84f};  // the frame size the children were scaled to
};

// ---------------------------------------------------------------- the axes

class CQvGcAxes3D : public CQvGcAxes {
  QV3D_DECLARE_CLASS(CQvGcAxes3D)
 public:
  struct Title {
    std::string text, font = "Arial";
    int16_t size = 12, color = 0, hidden = 0, bold = 0, italic = 0, underline = 0;
  };
  struct Labels {
    int16_t mode = 0, option = 0;
    std::string spec, sheet;
  };
  struct Settings {
    std::string font = "Arial";
    int16_t fontSize = 10, textColor = 0, hidden = 0, textState = 0;
    float markLength = 0.08f;
    int16_t markKind = 1;
    int16_t bold = 0, italic = 0, underline = 0;
    Qv3DFloatMode bounds[6] = {{0, 1}, {10, 1}, {0, 1}, {10, 1}, {0, 1}, {10, 1}};  // X min, X max, ...
    float step[3] = {5, 5, 5};
    int16_t stepMode[3] = {0, 0, 0};
    Labels labels[3];
    int16_t gridKind[3] = {0, 0, 0};
    int16_t gridA[3] = {1, 1, 1}, gridB[3] = {0, 0, 0};
    Title titles[3];
  };
  struct Range {
    float minimum = 0.0f, maximum = 10.0f, step = 1.0f;
    std::string labelSheet, labelSpec, sheetName, columnSpec;
    bool hasLabelSource = false, hasDataSource = false;
  };

  CQvGcAxes3D() = default;
  CQvGcAxes3D(const CQvGcAxes3D& other);
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;
  std::string GetTypeName() const override { return "Axes3D"; }
  std::string GetParentKind() const override { return "Graph"; }
  uint16_t GetCreationCommandId() const override { return 28401; }
  int16_t ScaleBy(double factor, int16_t kind) override;

  Settings& Get() { return m_s; }
  const Settings& Get() const { return m_s; }
  const Range& GetRange(int16_t axis) const { return m_ranges[axis < 0 || axis > 2 ? 0 : axis]; }

  // The range in use of axis 0, 1, 2 from the settings, the plots and the
  // planes; any other index does nothing.
  void UpdateAxisRange(int16_t axis) override;
  float GetAxisMin(int16_t axis) const;
  float GetAxisMax(int16_t axis) const;
  float GetAxisStepOf(int16_t axis) const;
  float GetAxisFrom(int16_t index) override { return GetAxisMin(index); }
  float GetAxisTo(int16_t index) override { return GetAxisMax(index); }
  float GetAxisStep(int16_t index) override { return GetAxisStepOf(index); }
  // The next tick after value; 0 past the maximum or for another axis.
  int16_t NextTick(float& value, int16_t axis) const;
  int16_t GetNextTick(float& value, int16_t index) override { return NextTick(value, index); }
  int16_t CombineGridFlags() const;
  // The title to draw for a title text (keywords resolved from the axis's
  // plotted column); 0 when there is none.
  int16_t GetAxisTitleText(const std::string& title, std::string& out, int16_t axis) const;
  // The ticks, labels, grid lines and titles in the current projection.
  void DrawAxes3D();
  // The texts of the axis's label column (label mode 1).
  bool ReadLabelTexts(int16_t axis, std::vector<QString>& out);
  // String labels of an axis from the texts of its label column, else of
  // the first plot whose data of that dimension are texts: one a whole
  // number from low to high (at most 100). 1 when a text source was found.
  int16_t ReadAxisStringLabels(float low, float high, std::vector<std::string>& out, int16_t& count,
                               int16_t axis);

  // The tick-label dimensions 100 to 102 (X, Y, Z) read the label columns.
  void ForEachDimension(QvDimensionCallback callback, void* data) override;
  int16_t GetDimensionKind(int16_t d) override;
  std::string GetDimensionSpec(int16_t d) override;
  std::string GetDimensionSheetName(int16_t d) override;
  int16_t ResolveDimensionColumns(const std::string& sheetName, const std::string& spec,
                                  DSColumnList*& out, int16_t unresolved) override;

 private:
  Settings m_s;
  int32_t m_busy = 0;
  QvTaskId m_busyTask = 0;
  Range m_ranges[3];
};

// ---------------------------------------------------------------- planes

class CQv3DGrid : public CQvGraphDocObject {
  QV3D_DECLARE_CLASS(CQv3DGrid)
 public:
  struct Settings {
    int16_t orientation = 1;
    Qv3DFloatMode position{0.0f, 1};
    int16_t axes = 0;
    int16_t grid1 = 1, grid1Color = 8, grid1Style = 1, grid1Width = 0;
    int16_t grid2 = 1, grid2Color = 8, grid2Style = 1, grid2Width = 0;
    int16_t fillColor = QV_COLOR_NONE, fillPattern = 0, patternColor = 0;
    int16_t borderStyle = 1, borderColor = 0, borderWidth = 0;
    int16_t hidden = 0;
  };
  CQv3DGrid() = default;
  CQv3DGrid(const CQv3DGrid& other) : CQvGraphDocObject(other), m_s(other.m_s) {}
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;
  std::string GetTypeName() const override { return "Grid3D"; }
  std::string GetParentKind() const override { return "Graph"; }
  int16_t GetInGraphUnits(int16_t& flag) const override {
    flag = 1;
    return 1;
  }
  uint16_t GetCreationCommandId() const override;
  Settings& Get() { return m_s; }
  const Settings& Get() const { return m_s; }
  // Another plane's orientation and place (at its box minimum or maximum),
  // as one undoable change; this plane.
  CQvAttrObject* ApplySettingsFrom(CQvAttrObject* source) override;

  // The plane's coordinate on its normal axis in the current 3D box.
  static int16_t ResolvePlanePosition(int16_t mode, float value, int16_t orientation, float& out);
  // The four projected corners; 0 in a box with an empty axis.
  int16_t ComputePlaneCorners(int16_t orientation, float position);
  int16_t GetPlaneCorners(Qv3DPoint out[4], int16_t orientation, float position);
  void SetCornersValid(int16_t valid) { m_cornersValid = valid; }
  const Qv3DPoint& GetCorner(int i) const { return m_corners[i & 3]; }
  // Draws the plane in the current projection (its fill, border and grid).
  void DrawPlane(CQvDrawContext* dc);

 private:
  Settings m_s;
  int16_t m_cornersValid = 0;
  Qv3DPoint m_corners[4];
};

// ---------------------------------------------------------------- plots

// What the axes ask a 3D plot for their ranges.
class Qv3DPlotRanges {
 public:
  virtual ~Qv3DPlotRanges() = default;
  virtual int16_t GetAxisDataMin(int16_t axis, float& out) = 0;
  virtual int16_t GetAxisDataMax(int16_t axis, float& out) = 0;
};

class CQvSurfacePlot : public CQvGcPlot, public Qv3DPlotRanges {
  QV3D_DECLARE_CLASS(CQvSurfacePlot)
 public:
  // Put on a sheet alone, it gets a 3D graph of its own.
  const char* GetGraphTypeName() const override { return "Graph3D"; }
  struct Settings {
    int16_t hidden = 0, drawOption = 0, meshLines = 1, filled = 0, lineStyle = 1;
    int16_t topColor = 1, bottomColor = 4, lineWidth = 0, showTop = 1, showBottom = 1;
    int16_t sideSwitch = 0, fillColor = 9, useLevels = 0;
    std::string levels, levelColors;
    int16_t bands = 1, outlineStyle = 0, altColor = 0, outlineOption = 0;
    Qv3DCountFlag xData{0, 1};
    Qv3DCountFlag xOut{0, 0};
    Qv3DFloatMode xMin{0, 1}, xMax{0, 1};
    Qv3DCountFlag yData{0, 1};
    Qv3DCountFlag yOut{0, 0};
    Qv3DFloatMode yMin{0, 1}, yMax{0, 1}, zCropMin{0, 1}, zCropMax{0, 1};
    int16_t dataKind = 0, method = 0, bars = 0;
    float barX = 0.8f, barY = 0.8f;
  };
  CQvSurfacePlot() = default;
  CQvSurfacePlot(const CQvSurfacePlot& other) : CQvGcPlot(other), m_s(other.m_s) {}
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;
  Settings& Get() { return m_s; }
  const Settings& Get() const { return m_s; }
  uint16_t GetCreationCommandId() const override;
  const int16_t* GetDataLayout() const override;
  CQvEditShape* CreatePainter(CQvEditShape* parent);
  // Another surface plot's kind (bars, filled, the output grids' kinds) as
  // one undoable change, the data kept; this plot, null when it failed.
  CQvGcPlot* TakeLineStateFrom(CQvGcPlot* source) override;
  // A surface plot (a palette tool's) applied to this one gives its kind.
  CQvAttrObject* ApplySettingsFrom(CQvAttrObject* source) override;

  int16_t GetDimensionKind(int16_t d) override;
  int16_t GetSourceDimensions(int16_t d, int16_t* list, int16_t& count) override;
  std::string GetDimensionSpec(int16_t d) override;
  int16_t ComputeData(int16_t d, const std::string& sheet, const std::string& spec) override;

  // Which work columns are stale after the settings changed; the change
  // mark (nonzero when the plot's picture changes).
  int16_t DetectChanges(int16_t report);
  // The work dimension the axis draws from (15, 16, 17), after the change
  // detection.
  int16_t GetDrawDimension(int16_t axis);
  int16_t GetAxisDataMin(int16_t axis, float& out) override;
  int16_t GetAxisDataMax(int16_t axis, float& out) override;
  // Whether the grid is to be cut to the user's X and Y range.
  bool UsesUserRange() const;
  void SetCropSource(int16_t d) { m_cropSource = d; }
  int16_t GetCropSource() const { return m_cropSource; }

 private:
  int16_t GridDimensions(bool irregularOnly);
  int16_t GridIrregular();
  int16_t CropZ();
  struct Cache {
    Qv3DCountFlag xData, yData, xOut, yOut;
    int16_t dataKind = 0;
    Qv3DFloatMode xMin, xMax, yMin, yMax, zMax, zMin;
    int16_t method = 0, bars = 0;
  } m_cache;
  int16_t m_cropSource = 17;
  int16_t m_irregular = 0;
  Settings m_s;
};

// A contour map of a surface plot's grid: the same data, work columns,
// ranges and line settings, drawn flat on the floor or ceiling of the box as
// coloured bands between levels and the lines where they meet. Ten levels
// cut the drawn Z range into equal bands.
class CQvContourPlot : public CQvSurfacePlot {
  QV3D_DECLARE_CLASS(CQvContourPlot)
 public:
  struct Contour {
    int16_t plane = 0;   // 0: on the floor of the box (its Z minimum), else on its ceiling
    int16_t lines = 1;   // nonzero: a line at each level
    int16_t filled = 0;  // nonzero: the bands between the levels filled
  };
  static constexpr int kBands = 10;
  CQvContourPlot() = default;
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;
  Contour& GetContour() { return m_c; }
  const Contour& GetContour() const { return m_c; }
  uint16_t GetCreationCommandId() const override;
  // A contour map is no kind of surface: it neither gives nor takes one.
  CQvGcPlot* TakeLineStateFrom(CQvGcPlot* source) override { return CQvGcPlot::TakeLineStateFrom(source); }
  CQvAttrObject* ApplySettingsFrom(CQvAttrObject* source) override {
    return CQvGcPlot::ApplySettingsFrom(source);
  }

 private:
  Contour m_c;
};

// The mesh count of a regression plane drawn over a graph of that extent:
// the count asked for, at most what the page can show.
int QvBoundPlaneMesh(int count, double extentInches);

class CQvLine3DPlot : public CQvGcPlot, public Qv3DPlotRanges {
  QV3D_DECLARE_CLASS(CQvLine3DPlot)
 public:
  // Put on a sheet alone, it gets a 3D graph of its own.
  const char* GetGraphTypeName() const override { return "Graph3D"; }
  struct Settings {
    int16_t hidden = 0, drawOption = 0, lineStyle = 1, lineColor = 1, lineWidth = 0;
    int16_t dataOption = 0, lineFirst = 0, symbolShape = QV_SYM_CIRCLE, symbolColor = 4;
    float symbolSize = 0.08f;
    int16_t symbolLineWidth = 0, showSymbols = 1, dropLines = 0, dropColor = 0, dropWidth = 0;
    float dropBase = 0.0f;
    int16_t regression = 0;
    Qv3DCountFlag xMesh{0, 1}, yMesh{0, 1};
    int16_t planeStyle = 1, planeColor = 10, planeWidth = 0;
  };
  CQvLine3DPlot() = default;
  CQvLine3DPlot(const CQvLine3DPlot& other) : CQvGcPlot(other), m_s(other.m_s) {}
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;
  Settings& Get() { return m_s; }
  const Settings& Get() const { return m_s; }
  uint16_t GetCreationCommandId() const override;
  const int16_t* GetDataLayout() const override;
  int16_t ScaleBy(double factor, int16_t kind) override;
  CQvEditShape* CreatePainter(CQvEditShape* parent);
  const std::string& GetEquationText() const { return m_equation; }
  // Another 3D line plot's kind (line, symbols, drop lines, regression) as
  // one undoable change, the data kept; this plot, null when it failed.
  CQvGcPlot* TakeLineStateFrom(CQvGcPlot* source) override;
  CQvAttrObject* ApplySettingsFrom(CQvAttrObject* source) override;
  // The plane of its graph the plot lies on (drawn flat there, its X and Y
  // on the plane's two axes); null when it lies on none.
  CQv3DGrid* GetLyingPlane() const;
  // The regression plane's equation, fitted first when the regression is
  // on and not fitted yet; 0 without one.
  int16_t GetInfoText(std::string& text) override;

  int16_t GetDimensionKind(int16_t d) override;
  int16_t GetSourceDimensions(int16_t d, int16_t* list, int16_t& count) override;
  std::string GetDimensionSpec(int16_t d) override;
  int16_t ComputeData(int16_t d, const std::string& sheet, const std::string& spec) override;
  // The regression switch changed: the coefficients are fitted again.
  int16_t CheckRegressionChange();
  // a, b, c of z = a + b x + c y; false without a fit.
  bool GetCoefficients(float abc[3]);
  int16_t GetAxisDataMin(int16_t axis, float& out) override;
  int16_t GetAxisDataMax(int16_t axis, float& out) override;

 private:
  int16_t FitRegressionPlane();
  int16_t m_cachedRegression = 0;
  std::string m_equation;
  Settings m_s;
};

// ---------------------------------------------------------------- shapes

// The graph's shape: hit inside the projected box it selects the graph for
// rotation; it draws the box, then the axes, planes and plots.
class CQvGraph3DShape : public CQvEditShape {
 public:
  CQvGraph3DShape(CQvEditorContext* context, CQvGcGraph3D* graph);
  ~CQvGraph3DShape() override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditItem* CreateItem() override;
  void Recompute() override;
  void Draw(CQvDrawContext* dc) override;
  // Plots and planes dragged over the graph may go onto one of its planes
  // (outlined a little wider than drawn) or into the graph as a whole.
  int16_t DropFeedback(CQvTransferData* data, std::vector<CQvRef<CQvDropTarget>>& targets) override;
  // Dropped onto a plane: the copies lie on it, in graph units; a plane
  // (a palette tool's) gives the plane its orientation and place.
  int16_t DropOnTarget(CQvTransferData* data, CQvDropTarget* target) override;
  // The axes, the planes and the plots, each selected alone (the Tab key):
  // outlined, no handles.
  std::vector<CQvGraphDocObject*> GetParts() const override;
  CQvEditShape* GetPartShape(CQvGraphDocObject* part) override;
  QRectF InnerRect() const { return m_inner; }
  int16_t HitMode() const { return m_hitMode; }
  int16_t GetDropCount() const { return m_drops; }
  bool HullValid() const { return m_hullValid; }

 private:
  CQvGcGraph3D* Graph() const;
  void DrawBox(CQvDrawContext* dc);
  QRectF m_outer, m_inner;  // device units
  bool m_haveOutlines = false;
  Qv3DPoint m_corners[8];
  Qv3DPoint m_hull[9];
  int m_hullCount = 0;
  bool m_hullValid = false;
  int16_t m_hitMode = 0;
  int16_t m_drops = 0;  // drop-feedback requests
  std::vector<CQvRef<CQvEditShape>> m_parts;
};

// The graph's item in rotation mode: four handles at the corners of the
// box's middle section turn the view, a fifth above the centre tilts it.
class CQvGraph3DItem : public CQvRectItem {
 public:
  CQvGraph3DItem(CQvEditShape* shape, uint16_t corner, uint16_t size, uint16_t corner2,
                 uint16_t size2, int16_t firstIsOuter, bool rotation);
  // In rotation mode the five handles of the view, asked through their
  // elements: the last (the tilt) first.
  int GetHandleCount() const override;
  const QPoint* GetHandlePoint(int i) const override;
  void DrawHandles(QPainter& painter, const QTransform& toWindow) const override;
  void BeginDrag(int handle, QPointF device) override;
  void DragTo(QPointF device) override;
  void DrawFeedback(QPainter& painter, const QTransform& toWindow) const override;
  int16_t EndDrag(QPointF device) override;
  bool RotationMode() const { return m_rotation; }
  QPointF HandlePoint(int index) const;
  float Rotation() const { return m_view[0]; }
  float Tilt() const { return m_view[1]; }

 private:
  void ReadView();
  void SetupProjection() const;
  void ComputeHandles();
  // The view a drag of handle h by (dx, dy) asks for: rotation or tilt.
  bool DragValue(int handle, QPointF offset, uint16_t& id, float& value) const;
  bool m_rotation;
  float m_view[6] = {0, 0, 0, 1, 1, 1};  // rotation, tilt, distance, box X, Y, Z
  float m_saved[2] = {0, 0};
  Qv3DPoint m_centre;
  Qv3DPoint m_handles[5];
  float m_startAngle[5] = {0, 0, 0, 0, 0};
  Qv3DPoint m_hull[9];
  int m_hullCount = 0;
  QRectF m_outer, m_inner;  // device units
  mutable QPoint m_handlePoint;

 protected:
  // Inside the projected box.
  bool HitBody(QPointF device, double tolerance) const override;
};

// The axes' and planes' shapes and the plot painters draw inside the graph's.
class CQvAxes3DShape : public CQvEditShape {
 public:
  CQvAxes3DShape(CQvEditorContext* context, CQvGcAxes3D* axes) : CQvEditShape(context, axes) {}
  void Recompute() override;
  void Draw(CQvDrawContext* dc) override;
  int16_t GetBounds(QRect& bounds) const override;

 private:
  QRect m_bounds;
  bool m_valid = false;
  Qv3DPoint m_outline[9];
  int m_count = 0;
};

class CQvPlaneShape : public CQvEditShape {
 public:
  CQvPlaneShape(CQvEditorContext* context, CQv3DGrid* plane) : CQvEditShape(context, plane) {}
  void Recompute() override;
  void Draw(CQvDrawContext* dc) override;
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;

 private:
  QRect m_bounds;
  bool m_valid = false;
};

class CQvSurfacePlotPainter : public CQvGcPlotShape {
 public:
  CQvSurfacePlotPainter(CQvEditShape* parent, CQvSurfacePlot* plot) : CQvGcPlotShape(parent, plot) {}
  void Draw(CQvDrawContext* dc) override;
};

class CQvLine3DPlotPainter : public CQvGcPlotShape {
 public:
  CQvLine3DPlotPainter(CQvEditShape* parent, CQvLine3DPlot* plot) : CQvGcPlotShape(parent, plot) {}
  void Draw(CQvDrawContext* dc) override;

 private:
  // Its X and Y drawn flat on the plane it lies on: line and symbols.
  void DrawOnPlane(CQvLine3DPlot* plot);
};

// One page unit of the object's document in inches (1 without one).
float Qv3DPageInches(const CQvGraphDocObject* object);

// Level values to the drawing state's level codes.
int16_t QvLevelColorCode(float level);

// A surface's grid of Z values over its X and Y extents, as the plot's
// painter draws it.
struct Qv3DGridRecord {
  std::vector<float> z;
  int16_t nx = 0, ny = 0, xSkip = 0, ySkip = 0;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
};
// Draws the grid as a surface plot with the settings draws it (the level
// values give its fill colours; none: the one fill colour), or as a contour
// map when `contour` is given, under the drawing state's 3D projection.
void QvDrawSurfaceRecord(const CQvSurfacePlot::Settings& settings, const Qv3DGridRecord& record,
                         const std::vector<float>& levels, const CQvContourPlot::Contour* contour);
// Draws points as a 3D line plot with the settings draws them (line,
// symbols, drop lines; `plane`, when given, the regression plane z = a + b x
// + c y), the symbols at the settings' size in inches.
void QvDrawLine3DPoints(const CQvLine3DPlot::Settings& settings, const float* x, const float* y,
                        const float* z, int32_t count, const float* plane);

// The picture of a 3D gallery id (a plot drawn from a small fixture in a
// turned box, a plane in its place in the box) drawn into the rectangle;
// false for an id that is not the 3D palette's.
bool QvDraw3DGalleryPicture(QPainter& painter, const QRectF& rect, int galleryId);

// The module's registrations (types and setting commands) are made when the
// library loads; the gallery creates its objects through these.
CQvObject* QvLine3DGalleryCallback(uint16_t id);
CQvObject* QvSurfaceGalleryCallback(uint16_t id);
CQvObject* QvContourGalleryCallback(uint16_t id);
CQvObject* QvGrid3DGalleryCallback(uint16_t id);
CQvObject* QvCreateGraph3DCommand(uint16_t id);

// The axes' string labels for callers outside the module (the exported
// form, the axes object last): 1 when a text source was found.
extern "C" int16_t ReadAxisStringLabels(float low, float high, std::vector<std::string>* out,
                                        int16_t* count, int16_t axis, CQvGcAxes3D* axes);
