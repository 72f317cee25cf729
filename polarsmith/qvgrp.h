// Polar and Smith charts: the polar graph with its polar axes and polar
// line and scatter plots, the Smith graph with its Smith plots, the polar
// coordinate system, the editing item of their frames and chart areas, and
// the text conversions of their setting commands. The graphs, axes and
// plots stand on the graph module's CQvGcGraph, CQvGcAxes and CQvGcPlot.
#pragma once

#include <QTransform>
#include <cstdint>
#include <string>
#include <vector>

#include "gscoordsys.h"
#include "qvgr.h"

class QPainter;
class QRectF;

// Attributes of these charts besides the graph module's.
enum : uint16_t {
  ATTR_ANGLE_UNIT = 1003,           // 1: degrees, else radians
  ATTR_CHART_COLOR = 1045,          // a Smith graph's rim: its axes frame colour
  ATTR_RADIAL_MAX = 1020,           // {value, mode}
  ATTR_RADIAL_MIN = 1024,           // {value, mode}
  ATTR_LINE_FIRST = 1059,
  ATTR_DATA_OPTION = 1060,
  ATTR_DRAW_OPTION = 1083,
  ATTR_FONT_BOLD = 1150,
  ATTR_FONT_ITALIC = 1151,
  ATTR_FONT_UNDERLINE = 1152,
  ATTR_FONT_SIZE = 1162,
  ATTR_LABEL_SOURCE_2 = 1198,
  ATTR_LABEL_SOURCE_1 = 1199,
  ATTR_LABEL_DECIMALS = 1215,
  ATTR_LABEL_FORMAT = 1220,
  ATTR_RADIAL_AXIS = 1246,
  ATTR_RADIAL_TICKS = 1247,
  ATTR_RADIAL_GRID = 1248,
  ATTR_ANGULAR_AXIS = 1266,
  ATTR_ANGULAR_TICKS = 1267,
  ATTR_ANGULAR_GRID = 1268,
  ATTR_REFERENCE_IMPEDANCE = 1273,
  ATTR_RADIAL_ORIGIN = 1343,
  ATTR_SMITH_DATA_KIND = 1385,
  ATTR_RADIAL_TICK_VALUE = 1410,
  ATTR_ANGULAR_TICK_VALUE = 1411,
  ATTR_RADIAL_TICK_MODE = 1417,
  ATTR_ANGULAR_TICK_MODE = 1418,
};

// The members of a class whose own attributes are the record `own`: its
// field table (the id map entries and archive records), the accessor of
// those fields before the base's, and the copy of the base's attributes and
// the record.
#define QVGRP_DECLARE_OWN_FIELDS(own)                                                 \
  static const QvGcField kFields[];                                                   \
  static const size_t kFieldCount;                                                    \
  int16_t GetSetOwn(CQvAttrRequest* request, int32_t passthrough, int16_t read);      \
  void* OwnFields() { return &own; }                                                  \
  int16_t CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) override;

// Gallery ids of the palette's polar buttons.
enum : uint16_t { QV_GALLERY_POLAR_SCATTER = 28152, QV_GALLERY_POLAR_LINE = 28157,
                  QV_GALLERY_SMITH = 28159 };

// ---------------------------------------------------------------- coordinates

// (radius, angle in radians counter-clockwise) to the plane and back; the
// attached transform places the plane.
class CQvCoordSystemPolar : public CQvCoordSystem {
  DECLARE_SERIAL(CQvCoordSystemPolar)
 public:
  CQvCoordSystemPolar() = default;
  void MapForward(const CQvCoord& in, CQvCoord& out) override;
  void MapInverse(const CQvCoord& in, CQvCoord& out) override;
  CQvCoord* CreateCoord() const override;
  CQvCoordArray* CreateCoordArray(uint16_t count) const override;
};

// ---------------------------------------------------------------- the polar axes

class CQvGcAxesPolar : public CQvGcAxes, public CQvShapeSource {
  QV_DECLARE_GRAPH_CLASS(CQvGcAxesPolar)
 public:
  // The axes picked on their own at the rim of the polar area; their graph
  // draws them.
  CQvEditShape* CreateShape(CQvEditorContext* context) override;
  struct Settings {
    int16_t hidden = 0;
    int16_t radialTicks = 1, radialAxis = 1, radialGrid = 1;
    int16_t angularTicks = 1, angularAxis = 1, angularGrid = 1;
    float radialTickValue = 5.0f;
    int16_t radialTickMode = 0;  // 1 interval, else a number of ticks
    float angularTickValue = 30.0f;
    int16_t angularTickMode = 1;
    float radialMin[2] = {0.0f, 1.0f};  // value, mode (0 value, 1 or 2 data min, 3 data max)
    float radialMax[2] = {0.0f, 1.0f};  // value, mode (0 value, 1 or 3 data max, 2 data min)
    int16_t radialOrigin = 2;
    int16_t labelFormat = 0;  // 0 auto, 1 columns, 2 none, 3 decimal, 4 scientific, 5 mixed
    int16_t labelDecimals = 0;
    std::string labelSource2, labelSource1, fontName;
    int16_t fontSize = 10, textColor = 0, bold = 0, italic = 0, underline = 0;
  };
  struct Range {
    float first = 1.0f, last = 10.0f, step = 1.0f;
    int16_t count = 4;
    std::string text1, text2;
    bool hasTexts = false;
  };

  CQvGcAxesPolar() = default;
  // The ranges come along; the label texts stay with the source.
  CQvGcAxesPolar(const CQvGcAxesPolar& other);
  Settings& Polar() { return m_p; }
  const Settings& Polar() const { return m_p; }
  int16_t ScaleBy(double factor, int16_t direction) override;
  std::string GetParentKind() const override { return "Graph"; }
  uint16_t GetCreationCommandId() const override { return 46178; }

  // ---- ranges of dimension 0 (radial) and 1 (angular)
  void ComputeRange(int16_t dimension);
  float GetRangeFirst(int16_t d) const;
  float GetRangeLast(int16_t d) const;
  float GetRangeStep(int16_t d) const;
  int16_t GetTickCount(int16_t d) const;
  bool GetLabelText1(int16_t d, std::string& out) const;
  bool GetLabelText2(int16_t d, std::string& out) const;
  bool NextTick(int16_t d, float& value) const;
  static void ComputeRadialTicks(int16_t mode, float value, int16_t origin, float last,
                                 float first, int16_t& count, float& step);
  static void ComputeAngularTicks(int16_t mode, float value, int16_t& count, float& step);

  // ---- data dimension 100: the ring labels' text column, named by label
  // source 1 in the sheet label source 2 names (the first plot's sheet
  // when it names none)
  void ForEachDimension(QvDimensionCallback callback, void* data) override;
  int16_t GetDimensionKind(int16_t dimension) override;
  std::string GetDimensionSpec(int16_t dimension) override;
  std::string GetDimensionSheetName(int16_t dimension) override;
  int16_t ResolveDimensionColumns(const std::string& sheetName, const std::string& spec,
                                  DSColumnList*& out, int16_t unresolved) override;

  QVGRP_DECLARE_OWN_FIELDS(m_p)

 protected:
  Settings m_p;
  Range m_range[2];
  int32_t m_busy = 0;
  QvTaskId m_busyTask = 0;
};

// Label texts of the polar grid.
namespace qvgrp {
// The printf format of a label kind (4 scientific, 5 mixed, else decimal).
std::string MakeLabelFormat(int16_t kind, int16_t decimals);
// The automatic kind and decimals for labels a step apart.
void MakeAutoLabelFormat(double step, int16_t& kind, int16_t& decimals);
// The labels the axes put on their rings, as the grid gets them.
std::vector<std::string> RadialLabels(CQvGcAxesPolar& axes);
// Texts of rows floor(first) on of the axes' label column (with skipOwn,
// or without one, of the first plot whose dimension 2 holds texts): at
// most 100, a missing text empty. False when there is no such column.
bool ReadLabelTexts(CQvGcAxesPolar& axes, float first, float last, bool skipOwn,
                    std::vector<std::string>& texts);
}  // namespace qvgrp

// ---------------------------------------------------------------- the polar graph

class CQvGcGraphPolar : public CQvGcGraph {
  QV_DECLARE_GRAPH_CLASS(CQvGcGraphPolar)
 public:
  CQvGcGraphPolar();
  CQvGcGraphPolar(const CQvGcGraphPolar& other) : CQvGcGraph(other) {}
  CQvGcAxesPolar* GetPolarAxes();
  uint16_t GetCreationCommandId() const override { return 59393; }
  std::string GetRegisteredName() const override { return "GraphPolar"; }

  int16_t CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                CQvRef<CQvCoordSystem>& out) override;
  void SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                            CQvCoordTransform* transform) override;
  void UpdateCoordSystem() override;
  void OnAxesUsed(int16_t x, int16_t y, int16_t z) override { PreparePolarGrid(); }
  // The polar area (the axes area's centred square) into the drawing state.
  void PreparePolarGrid();
  // The square of the polar area, page units on the page.
  QRectF PolarSquare() const;
  // New frame size: the children scale with it.
  void ResizeGraph(float width, float height);

  void Draw(const QTransform& pageToDevice) override;
  // One of its plots alone, set up as Draw sets it up.
  void DrawPlot(CQvGcPlot* plot, const QTransform& pageToDevice);
  CQvEditShape* CreateShape(CQvEditorContext* context) override;

 protected:
  QTransform m_pageToDevice;
};

// ---------------------------------------------------------------- polar plots

// The line and symbols of a polar or Smith plot.
struct QvChartLineLook {
  int16_t hidden = 0, drawOption = 0;
  int16_t lineStyle = 1, lineColor = 1, lineWidth = 0;
  int16_t dataOption = 0, lineFirst = 1;
  int16_t symbolShape = QV_SYM_CIRCLE, symbolColor = 4;
  float symbolSize = 0.08f;
  int16_t symbolLineWidth = 0, showSymbols = 1;
};

class CQvPolarLinePlot : public CQvGcPlot {
  QV_DECLARE_GRAPH_CLASS(CQvPolarLinePlot)
 public:
  using Look = QvChartLineLook;
  CQvPolarLinePlot() = default;
  CQvPolarLinePlot(const CQvPolarLinePlot& other) : CQvGcPlot(other), m_s(other.m_s) {}
  Look& Settings() { return m_s; }
  const Look& Settings() const { return m_s; }
  const int16_t* GetDataLayout() const override;
  uint16_t GetCreationCommandId() const override {
    return m_s.lineStyle == 0 ? QV_GALLERY_POLAR_SCATTER : QV_GALLERY_POLAR_LINE;
  }
  int16_t GetZAxisIndex(int16_t& index) const override {
    index = 1;
    return 1;
  }
  int16_t ScaleBy(double factor, int16_t direction) override;
  const char* GetGraphTypeName() const override { return "GraphPolar"; }
  // A polar line plot switches its line on or off as the source does, as
  // one undoable change; a line style the two share, or a source of another
  // kind, changes nothing here.
  CQvGcPlot* TakeLineStateFrom(CQvGcPlot* source) override;
  // Legend: symbol kind (-1 without symbols), colour, width, size.
  int16_t GetLegendSymbol(int16_t flag, int16_t& kind, int16_t& color, int16_t& width,
                          float& size) const;
  int16_t GetLegendLine(int16_t flag, int16_t& style, int16_t& color, int16_t& width,
                        int16_t& order) const;
  // Draws into the polar area its graph prepares; the blocks read.
  int32_t Draw(float pageUnitsToInches);

  QVGRP_DECLARE_OWN_FIELDS(m_s)

 protected:
  Look m_s;
};

// ---------------------------------------------------------------- Smith

class CQvGcGraphSmith : public CQvGcGraph {
  QV_DECLARE_GRAPH_CLASS(CQvGcGraphSmith)
 public:
  struct Text {
    std::string fontName;
    int16_t fontSize = 10, textColor = 0, bold = 0, italic = 0, underline = 0;
  };
  CQvGcGraphSmith();
  CQvGcGraphSmith(const CQvGcGraphSmith& other) : CQvGcGraph(other), m_t(other.m_t) {}
  Text& Labels() { return m_t; }
  const Text& Labels() const { return m_t; }
  std::string GetRegisteredName() const override { return "GraphSmith"; }
  void OnAxesUsed(int16_t x, int16_t y, int16_t z) override { PrepareChart(); }
  int16_t CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                CQvRef<CQvCoordSystem>& out) override;
  void SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                            CQvCoordTransform* transform) override;
  void UpdateCoordSystem() override;
  // The chart (the unit disc in the centred square) into the drawing state.
  void PrepareChart();
  QRectF ChartSquare() const;
  void ResizeGraph(float width, float height);
  void Draw(const QTransform& pageToDevice) override;
  // One of its plots alone, set up as Draw sets it up.
  void DrawPlot(CQvGcPlot* plot, const QTransform& pageToDevice);
  CQvEditShape* CreateShape(CQvEditorContext* context) override;

  QVGRP_DECLARE_OWN_FIELDS(m_t)

 protected:
  Text m_t;
  QTransform m_pageToDevice;
};

class CQvSmithPlot : public CQvGcPlot {
  QV_DECLARE_GRAPH_CLASS(CQvSmithPlot)
 public:
  struct Look : QvChartLineLook {
    int16_t dataKind = 1;  // 0 circles, 1 impedances, else reflection coefficients
    int16_t angleUnit = 0;  // 1 degrees
    float referenceImpedance = 50.0f;
  };
  CQvSmithPlot() = default;
  CQvSmithPlot(const CQvSmithPlot& other) : CQvGcPlot(other), m_s(other.m_s) {}
  Look& Settings() { return m_s; }
  const Look& Settings() const { return m_s; }
  const int16_t* GetDataLayout() const override;
  uint16_t GetCreationCommandId() const override { return QV_GALLERY_SMITH; }
  int16_t GetZAxisIndex(int16_t& index) const override {
    index = 1;
    return 1;
  }
  int16_t ScaleBy(double factor, int16_t direction) override;
  const char* GetGraphTypeName() const override { return "GraphSmith"; }
  int32_t Draw(float pageUnitsToInches);

  // An impedance (already divided by the reference) as a reflection
  // coefficient in polar form; false when it has none (a pole, a missing
  // value).
  static bool MapImpedance(double r, double x, float& magnitude, float& angle);
  bool MapNormalised(double r, double x, float& magnitude, float& angle) const;
  // The part of a circle inside the unit disc: 0 none, 1 the whole circle,
  // 2 the arc from a0 to a1 (counter-clockwise, at the circle's centre).
  static int ClipCircle(double m, double a, double rho, float& a0, float& a1);

  QVGRP_DECLARE_OWN_FIELDS(m_s)

 protected:
  Look m_s;
};

// ---------------------------------------------------------------- editing

// The eight handles of a graph's frame (1166, 1167) or of its chart area
// inside the frame (1341 relative to the frame, 1014), the area kept a
// centred square; a click in the other rectangle switches to it.
class CQvCircularFrameItem : public CQvEditItem {
 public:
  CQvCircularFrameItem(CQvEditShape* shape, uint16_t originId, uint16_t sizeId,
                       uint16_t secondOriginId, uint16_t secondSizeId, int16_t primaryIsFrame);
  void Recompute();
  bool PrimaryIsFrame() const { return m_isFrame != 0; }
  // Page units, both absolute.
  QRectF Primary() const;
  QRectF Secondary() const;
  QPointF HandlePoint(int i) const { return m_handles[i]; }  // device units

  int HitHandle(QPointF device, double tolerance) const override;
  void DrawHandles(QPainter& painter, const QTransform& toWindow) const override;
  void DrawFeedback(QPainter& painter, const QTransform& toWindow) const override;
  int16_t EndDrag(QPointF device) override;
  void SetEditMode(int16_t primary, int16_t secondary) override;

  // The new primary rectangle of a drag of handle k to a page point.
  static QRectF DragRect(const QRectF& r, int k, QPointF page);

 private:
  void Swap() const;
  CQvGcGraph* Graph() const;
  mutable uint16_t m_ids[4];
  mutable int16_t m_isFrame;
  int16_t m_hasSecond;
  mutable QRectF m_primary, m_secondary;
  mutable QPointF m_handles[8];
};

// ---------------------------------------------------------------- setting texts

// Converters of the setting commands' fields: (attribute, unused, text) ->
// 1 when the (rewritten) text is to be applied, 0 when it is not.
extern "C" {
int16_t QvPolarYesNoInverted(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarSizeFromRadius(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarHorizontalOffset(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarVerticalOffset(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarLabelSource(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarNumberFormat(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarNumericUnlessAuto(uint16_t attribute, uint16_t unused, std::string& text);
int16_t QvPolarIntervalOrNumbers(uint16_t attribute, uint16_t unused, std::string& text);
}

// The gallery's polar and Smith plots: 28152 (scatter), 28157 (line),
// 28159 (Smith); null for any other id.
CQvObject* QvPolarGalleryCallback(uint16_t id);
// The picture of the polar line, polar scatter or Smith tool, or of an
// empty polar or Smith chart, drawn into the rectangle; false for another id.
bool QvDrawPolarGalleryPicture(QPainter& painter, const QRectF& rect, int galleryId);
