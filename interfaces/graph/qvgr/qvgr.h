// The graph module: the graph, axes and plot classes the graph plug-ins and
// the 2D graphs stand on, over the graph system's CQvGraph, CQvAxis and
// CQvPlot. A CQvGcGraph is a 2D Cartesian graph of its own: a frame on the
// page, an axes area inside it, X and Y axes ("AxisX", "AxisY") that scale
// themselves over the plots they carry, and its plots ("Plot"). The 3D,
// polar and Smith graphs of the plug-ins derive from these classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gsaxis.h"
#include "gsdoc.h"
#include "gsgraph.h"
#include "gsplot.h"
#include "modules.h"
#include "qvedit.h"
#include "qvgraph2d.h"
#include "qvgrattr.h"

class CQvGcAxis2D;
class CQvGcPlot;

// ---------------------------------------------------------------- fields

// The attributes a class keeps itself: a table of {id, kind, where} over a
// plain struct of the class, read and written through one handler.
struct QvGcField {
  enum Kind : uint8_t { Short, Float, Coord, Text, Range, AutoNumber };
  uint16_t id;
  Kind kind;
  void* (*at)(void* fields);
};

// A value that may be "Auto" instead of a number.
struct QvGcAutoNumber {
  bool automatic = true;
  double value = 0.0;
};
// A range that may be "Auto" instead of two numbers.
struct QvGcAutoRange {
  bool automatic = true;
  float low = 0.0f, high = 1.0f;
};

// 1 when the id is one of the table's fields and the value was read into
// the value or taken from it.
int16_t QvAccessField(const QvGcField* table, size_t count, void* fields, uint16_t id,
                      CQvAttrValue* value, bool read);

// What a class with a field table declares; its id map lists the fields.
#define QVGC_DECLARE_FIELDS()                  \
 public:                                       \
  static const QvGcField kFields[];            \
  static const size_t kFieldCount;             \
  void* OwnFields() { return &m_d; }

// ---------------------------------------------------------------- graph

// The properties dialog of an object whose type takes a setting command.
// A type without one shows the fields of its own attributes.
int16_t QvActivateGraphObject(CQvAttrObject* object);

class CQvGcGraph : public CQvGraph, public CQvShapeSource {
  QV_DECLARE_GRAPH_CLASS(CQvGcGraph)
  QVGC_DECLARE_FIELDS()
 public:
  struct Data {
    float origin[2] = {1.0f, 0.75f};    // page units
    float size[2] = {9.0f, 7.0f};
    float areaOrigin[2] = {1.0f, 0.6f};  // from the frame's corner
    float areaSize[2] = {7.2f, 5.6f};
    int16_t borderColor = QV_COLOR_NONE, borderStyle = 1, borderWidth = 0;
    int16_t fillColor = QV_COLOR_NONE, fillPattern = 0, patternColor = 0;
    int16_t axesFrameColor = 0, axesFillColor = QV_COLOR_NONE;
    std::string title;
  };

  CQvGcGraph();
  // The copying constructor the plug-ins' graphs start from.
  CQvGcGraph(const CQvGcGraph& other);
  static void CopyConstruct(CQvGcGraph* target, const CQvGcGraph& source);
  // The place over a graph where a dragged object may be dropped into it:
  // the rectangle of two device corners (the graph's bounds), count 0.
  static CQvDropTarget* CreatePlane(QPoint a, QPoint b);
  // A double click on the object in a graph sheet shows its properties.
  int16_t ActivateObject(int16_t) override { return QvActivateGraphObject(this); }

  // The graph's frame on the page and its axes area, page units.
  Data& Layout() { return m_d; }
  const Data& Layout() const { return m_d; }
  int16_t GetObjectSize(float& width, float& height) const override;

  // A graph of the 2D palette: its X and Y axes, made when missing.
  void EnsureAxes();
  CQvGcAxis2D* GetAxis2D(int16_t kind, int16_t index);
  std::vector<CQvGcPlot*> GetPlots() const;

  // The drawing's description in device units (the page mapped by
  // pageToDevice), and the scales its axes have now.
  qvgr::GraphSpec BuildSpec(const QTransform& pageToDevice, float unitsPerInch);
  // Draws the graph in the current drawing state; page units map through
  // pageToDevice to the state's device units.
  virtual void Draw(const QTransform& pageToDevice);
  // The axes' scales from the last drawing or layout (one per axis of the
  // spec order); the coordinate systems follow them.
  const std::vector<qvgr::AxisScale>& Scales() const { return m_scales; }

  // Its shape in an editor: the frame, moved and resized with the mouse.
  CQvEditShape* CreateShape(CQvEditorContext* context) override;
  // The page mapped to drawing units as the graph's parent maps it.
  QTransform PageToDrawing() const;
  // The topmost shown plot whose drawn lines, marks or fills come within
  // `radius` of a drawing-unit point, looked at in pixels of `pixel`
  // drawing units (the screen's); null when none does.
  CQvGcPlot* PlotAt(QPointF device, double radius, double pixel);
  // Where a plot of points (scatter, line, spline, step, area and the like)
  // has its points in drawing units, at most `most` of them spread over the
  // data; for bars and pies, each bar's corners and each slice's centre.
  std::vector<QPointF> PlotPoints(CQvGcPlot* plot, size_t most);

  // The two colour indices a plug-in falls back on (frame, axes area).
  int16_t GetColorIndex(int which) const {
    return which == 0 ? m_d.borderColor : m_d.axesFrameColor;
  }
  // Which of the graph's two rectangles the editor edits first (frame or
  // axes area), told around the creation of the editing item.
  void SetEditTarget(int16_t frameFirst, int16_t areaFirst) {
    m_frameFirst = frameFirst;
    m_areaFirst = areaFirst;
  }
  int16_t EditsFrameFirst() const { return m_frameFirst; }

  // ---- coordinate systems of the axes: data values to page units
  int16_t CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                CQvRef<CQvCoordSystem>& out) override;
  void SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                            CQvCoordTransform* transform) override;
  // The scales over the data as it is now; nonzero when they changed.
  int16_t UpdateScales();
  // The scales first, then the graph system's coordinate update.
  void UpdateCoordSystem() override;

 protected:
  Data m_d;
  std::vector<qvgr::AxisScale> m_scales;
  std::vector<std::pair<int16_t, int16_t>> m_scaleAxes;  // kind, index of each scale
  int16_t m_frameFirst = 1, m_areaFirst = 0;
};

// ---------------------------------------------------------------- axes

// The axes base: line colour, style and width, and the option 1017.
class CQvGcAxes : public CQvAxis {
  QV_DECLARE_GRAPH_CLASS(CQvGcAxes)
  QVGC_DECLARE_FIELDS()
 public:
  struct Data {
    int16_t lineColor = 0, lineStyle = 1, lineWidth = 0;
    int16_t option = 0;
  };
  CQvGcAxes() = default;
  CQvGcAxes(const CQvGcAxes& other) : CQvAxis(other), m_d(other.m_d) {}
  // A double click on the object in a graph sheet shows its properties.
  int16_t ActivateObject(int16_t) override { return QvActivateGraphObject(this); }
  Data& AxesBase() { return m_d; }
  const Data& AxesBase() const { return m_d; }

 protected:
  Data m_d;
};

// An X or a Y axis of a 2D graph.
class CQvGcAxis2D : public CQvGcAxes {
  DECLARE_DYNAMIC(CQvGcAxis2D)
 public:
  static const QvGcField kFields2D[];
  static const size_t kFieldCount2D;
  static const QV_IDMAP attributeMap2D;
  void* OwnFields2D() { return &m_s; }
  struct Settings2D {
    int16_t hidden = 0;
    int16_t scale = 0;  // 0 linear, 1 log
    QvGcAutoRange range;
    QvGcAutoNumber step;
    int16_t ticks = 1;
    float tickLength = 0.06f;
    int16_t minorTicks = 1, labels = 1, majorGrid = 0, minorGrid = 0;
    int16_t gridColor = 7, gridStyle = 2;
    std::string title;
    std::string font = "Arial";
    float labelSize = 10.0f, titleSize = 12.0f;
    int16_t textColor = 0;
  };
  CQvGcAxis2D() = default;
  CQvGcAxis2D(const CQvGcAxis2D& other) : CQvGcAxes(other), m_s(other.m_s) {}
  virtual int16_t Kind() const = 0;
  Settings2D& Settings() { return m_s; }
  const Settings2D& Settings() const { return m_s; }
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  qvgr::AxisSpec Spec(const QTransform& pageToDevice, float unitsPerInch) const;

  // The axis range the graph worked out last (index 1 is the axis itself).
  float GetAxisFrom(int16_t index) override;
  float GetAxisTo(int16_t index) override;
  float GetAxisStep(int16_t index) override;
  int16_t GetNextTick(float& value, int16_t index) override;
  const qvgr::AxisScale* CurrentScale() const;

 protected:
  Settings2D m_s;
};

class CQvGcAxisX : public CQvGcAxis2D {
  QV_DECLARE_GRAPH_CLASS(CQvGcAxisX)
 public:
  CQvGcAxisX() = default;
  CQvGcAxisX(const CQvGcAxisX& other) : CQvGcAxis2D(other) {}
  int16_t Kind() const override { return 0; }
  std::string GetTypeName() const override { return "AxisX"; }
  std::string GetParentKind() const override { return "Graph"; }
};

class CQvGcAxisY : public CQvGcAxis2D {
  QV_DECLARE_GRAPH_CLASS(CQvGcAxisY)
 public:
  CQvGcAxisY() = default;
  CQvGcAxisY(const CQvGcAxisY& other) : CQvGcAxis2D(other) {}
  int16_t Kind() const override { return 1; }
  std::string GetTypeName() const override { return "AxisY"; }
  std::string GetParentKind() const override { return "Graph"; }
};

// ---------------------------------------------------------------- plots

// The plot base: the five texts of its data (the data sheet and the
// columns of four dimensions) and its row selection, bound to the data
// sheet's columns.
class CQvGcPlot : public CQvPlot {
  QV_DECLARE_GRAPH_CLASS(CQvGcPlot)
  QVGC_DECLARE_FIELDS()
 public:
  struct Data {
    std::string sheet, dims[4], rows = "ALL";
    int16_t xAxis = 1, yAxis = 1;
    int16_t plane = 0;  // the plane of a 3D graph the plot lies on; 0 none
  };
  CQvGcPlot() = default;
  CQvGcPlot(const CQvGcPlot& other) : CQvPlot(other), m_d(other.m_d) {}
  // A double click on the object in a graph sheet shows its properties.
  int16_t ActivateObject(int16_t) override { return QvActivateGraphObject(this); }
  Data& DataTexts() { return m_d; }
  const Data& DataTexts() const { return m_d; }

  int16_t GetInGraphUnits(int16_t& flag) const override;
  // The registered type of the graph a plot put on the sheet itself goes
  // into; null for a 2D graph.
  virtual const char* GetGraphTypeName() const { return nullptr; }
  // Takes on another plot's kind (a polar line plot: whether it draws its
  // connecting line; a 3D plot: what its palette tool makes); the plot that
  // took it (the base takes nothing and answers this plot).
  virtual CQvGcPlot* TakeLineStateFrom(CQvGcPlot* source) { return this; }
  int16_t GetXAxisIndex(int16_t& index) const override;
  int16_t GetYAxisIndex(int16_t& index) const override;
  // The plane the plot lies on (its 1364).
  int16_t GetAltAxisIndex(int16_t& index) const override;

  // ---- the data binding of dimensions 0 to 3
  void ForEachDimension(QvDimensionCallback callback, void* data) override;
  int16_t GetDimensionKind(int16_t dimension) override;
  std::string GetDimensionSpec(int16_t dimension) override;
  std::string GetDimensionSheetName(int16_t dimension) override;
  std::string GetDataExpression() override;
  int16_t ResolveDimensionColumns(const std::string& sheetName, const std::string& spec,
                                  DSColumnList*& out, int16_t unresolved) override;

  // The plot's data in spans, dimension by dimension and column by column;
  // the sources live as long as this object.
  class DataSpans;

 protected:
  Data m_d;
};

// A plot of the 2D palette: one of the types of qvplot2d.h and its look.
class CQvGcPlot2D : public CQvGcPlot {
  QV_DECLARE_GRAPH_CLASS(CQvGcPlot2D)
 public:
  static const QvGcField kFields2D[];
  static const size_t kFieldCount2D;
  void* OwnFields2D() { return &m_s; }
  struct Look {
    int16_t kind = qvgr::QV_PLOT_LINE;
    int16_t hidden = 0;
    int16_t lineColor = 1, lineStyle = 1, lineWidth = 0;
    int16_t showSymbols = 0, symbolShape = QV_SYM_CIRCLE, symbolColor = 4, symbolLineWidth = 0;
    float symbolSize = 0.08f;  // page units
    int16_t fillColor = 9, fillPattern = 0, patternColor = 0;
  };
  CQvGcPlot2D() = default;
  CQvGcPlot2D(const CQvGcPlot2D& other) : CQvGcPlot(other), m_s(other.m_s) {}
  // A plot of a palette type with that type's look.
  static CQvGcPlot2D* MakeOfKind(int16_t kind);
  Look& Settings() { return m_s; }
  const Look& Settings() const { return m_s; }
  const int16_t* GetDataLayout() const override;
  uint16_t GetCreationCommandId() const override { return static_cast<uint16_t>(m_s.kind); }

  // The plot's columns as span sources and its look, for the drawing.
  qvgr::PlotSpec Spec(DataSpans& spans, float pageUnitsToInches);

 protected:
  Look m_s;
};

class CQvGcPlot::DataSpans {
 public:
  explicit DataSpans(CQvGcPlot* plot);
  ~DataSpans();
  DataSpans(const DataSpans&) = delete;
  DataSpans& operator=(const DataSpans&) = delete;
  // The columns of dimension d (0 to 3), each a series.
  const qvgr::PlotData& Data() const { return m_data; }

 private:
  struct Holder;
  std::vector<Holder*> m_holders;
  qvgr::PlotData m_data;
};

// ---------------------------------------------------------------- the sheet

// The sheet-level container of the graph modules: page units map to
// drawing units of 1/455 inch, and a plot given to the sheet goes into a
// new 2D graph.
class CQvGcGraphSheet : public CQvGraphSheet {
  QV_DECLARE_GRAPH_CLASS(CQvGcGraphSheet)
 public:
  CQvGcGraphSheet();
  CQvGcGraphSheet(const CQvGcGraphSheet& other) : CQvGraphSheet(other) {}
  void UpdateCoordSystem() override;
  int16_t SetChildAt(const char* list, int16_t index, CQvObject* child,
                     const char* name) override;
  // Page units of the sheet's document in inches (1 when it has none).
  float PageUnitInches() const;
  // Moves a new graph, before it joins the sheet, to where it covers none
  // of the sheet's graphs: its own place when that is free, else the first
  // free place on the page, else a half inch down and right of the graphs
  // that cover its place.
  void PlaceApart(CQvAttrObject* graph) override;
};

// ---------------------------------------------------------------- shapes

// A graph's shape: hit and bounded by its frame; its item edits the frame
// (1166, 1167) or, with the alternate selection, the axes area (1341, 1014).
class CQvGcGraphShape : public CQvEditShape {
 public:
  CQvGcGraphShape(CQvEditorContext* context, CQvGcGraph* graph);
  void Recompute() override;
  void Draw(CQvDrawContext* dc) override;
  CQvEditItem* CreateItem() override;
  void SetAlternateSelection(bool on) { m_alternate = on; }
  bool AlternateSelection() const { return m_alternate; }
  // A point on an axis (its line, ticks and labels beside the axes area)
  // hits that axis alone; elsewhere in the frame, the graph.
  CQvEditShape* HitTest(QPointF device) override;
  // Without a fill of its frame or its axes area.
  bool ShowsWhatIsBelow() const override;
  // The shape of one of the graph's axes or plots, selected alone: no
  // handles, its band or the axes area as its bounds; made on first use.
  CQvEditShape* PartShape(CQvGraphDocObject* part);
  // The graph's axes and then its plots, in order.
  std::vector<CQvGraphDocObject*> Parts() const;
  std::vector<CQvGraphDocObject*> GetParts() const override { return Parts(); }
  CQvEditShape* GetPartShape(CQvGraphDocObject* part) override { return PartShape(part); }
  // An axis's band beside the axes area (device units); empty for others.
  QRectF AxisBand(const CQvGcAxis2D* axis) const;
  QRectF AxesAreaRect() const;

 private:
  bool m_alternate = false;
  std::vector<CQvRef<CQvEditShape>> m_parts;
};

// The base of the plug-ins' plot shapes: made with the graph's shape and
// the plot; hit and bounded by the graph's shape.
class CQvGcPlotShape : public CQvEditShape {
 public:
  CQvGcPlotShape(CQvEditShape* parent, CQvGcPlot* plot);
  CQvEditShape* HitTest(QPointF device) override;
  int16_t GetBounds(QRect& bounds) const override;
  CQvEditShape* GetParentShape() const { return m_parent.get(); }

 private:
  CQvRef<CQvEditShape> m_parent;
};

// A new 2D graph with its two axes, count 0.
CQvGcGraph* QvNewGraph2D();

// ---------------------------------------------------------------- module

// Start and stop of the graph module (counted): the sheet factory is the
// graph modules' from the first start on.
extern "C" int QVGRINIT();
extern "C" void QVGREXIT();

// A graph plug-in's use count (0 when loaded) and its node in the chain of
// modules, through which the program's broadcasts reach its entry points.
struct QvGraphPlugin {
  explicit QvGraphPlugin(const char* moduleName) : name(moduleName) {}
  const char* name;
  int16_t useCount = 0;
  std::unique_ptr<CDynLinkLibrary> node;
};
// The counted start and stop of a graph plug-in: the first start joins the
// chain as the module holding ownCode (one of its functions), brings the
// graph module up and answers its result, a later one answers the count
// before it; the stop that brings the count back to 0 leaves the chain and
// stops the graph module, one more does nothing.
int QvStartGraphPlugin(QvGraphPlugin& plugin, const void* ownCode);
void QvStopGraphPlugin(QvGraphPlugin& plugin);

// The top-level objects of the graph sheet named (none named: of every open
// graph sheet in turn), in drawing order: where a setting command that names
// only a sheet looks for the graph it sets.
std::vector<CQvObject*> QvGraphSheetObjects(const char* sheetName);

// The first graph of type G among them, or null.
template <class G>
G* QvFindFirstGraph(const char* sheetName) {
  for (CQvObject* o : QvGraphSheetObjects(sheetName))
    if (auto* g = dynamic_cast<G*>(o)) return g;
  return nullptr;
}

// Options the drawing objects read on every resize.
extern "C" int16_t QvGetScaleSymbolsOption();
extern "C" int16_t QvGetScaleTextOption();

// Field converters of property-page binding tables: (attribute, unused,
// text) -> nonzero when the text is to be applied.
extern "C" int16_t QvCoordUnitsConverter(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvLineConverter(uint16_t attribute, uint16_t unused, std::string& text);
extern "C" int16_t QvTextConverter(uint16_t attribute, uint16_t unused, std::string& text);

// A round step for about n intervals over [lo, hi].
extern "C" float QvNiceStep(int16_t n, float lo, float hi);
