// The drawing state and its primitives: every graph object and editor shape
// draws through these calls, so one piece of drawing code paints a window, an
// image, a PDF or SVG page or a printer alike. The calls act on the current
// state, which a CQvGcScope installs over a QPainter for the length of one
// drawing; without a current state they do nothing.
//
// Units. Primitives take device units: the coordinates the caller computes,
// `unitsPerInch` of them to the inch (455 in the graph editor's page space).
// The painter's own transform maps device units to the paint device, so the
// same numbers give the same picture on every device. Symbol sizes and head
// lengths are handed over in inches, line widths in points (0 = the thinnest
// line the device draws).
//
// Numbers whose meaning belongs to this module:
// - colours 0..15: Black, Blue, Green, Cyan, Red, Magenta, Brown, White, Dark
//   Gray, Lt Blue, Lt Green, Lt Cyan, Lt Red, Lt Magenta, Yellow, Bright White
//   (the order of the framework's colour list); -1 = none. Other values draw
//   black.
// - line styles: 0 = no line, 1 Solid, 2 Dots, 3 Dot Dash, 4 Short Dash,
//   5 Long Dash, 6 Dot Dot Dash, 7 Alt Dash, 8 Med Dash, 9 Tiny Dash (style n
//   is item n - 1 of the framework's line-style list); others draw solid.
// - fill patterns: item n of the framework's fill list: 0 Empty (the fill
//   colour alone), 1 Solid (the pattern colour), 2 "xxx", 3 ":::", 4 "/ /",
//   5 "\\", 6 "X X", 7 "///", 8 "|||", 9 "===", 10 "| |" (hatches in the
//   pattern colour over the fill colour; fill colour -1 leaves the ground
//   clear).
// - symbol shapes: see QvSymbolShape.
// - arrow heads: the pattern text holds the head style digit, then the head
//   position digit (1 at the end point, 3 at the start point, 2 at both).
#pragma once

#include <QByteArray>
#include <string>
#include <vector>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <vector>
#include <cstdint>
#include <vector>

class QImage;
class QPainter;

// ---------------------------------------------------------------- numbers

// The symbol numbers stored with every object that draws symbols (plots,
// symbols placed on a page) and taken by the drawing tools: 0 to 15 as the
// symbol tools give them, then two of this module's own.
enum QvSymbolShape : int16_t {
  QV_SYM_BOX_EMPTY = 0,
  QV_SYM_CIRCLE_EMPTY = 1,
  QV_SYM_TRIANGLE_DOWN_EMPTY = 2,
  QV_SYM_PLUS = 3,
  QV_SYM_CROSS = 4,               // diagonal
  QV_SYM_DIAMOND_EMPTY = 5,
  QV_SYM_TRIANGLE_UP_EMPTY = 6,
  QV_SYM_BARRED_STROKE = 7,       // a vertical stroke with three short cross strokes
  QV_SYM_BARRED_CROSS = 8,        // a plus with a bar across each of its four ends
  QV_SYM_DASH = 9,                // horizontal
  QV_SYM_BAR = 10,                // vertical
  QV_SYM_BOX = 11,
  QV_SYM_CIRCLE = 12,
  QV_SYM_TRIANGLE_DOWN = 13,
  QV_SYM_DIAMOND = 14,
  QV_SYM_TRIANGLE_UP = 15,
  QV_SYM_STAR = 16,
  QV_SYM_DOT = 17,
  QV_SYM_COUNT = 18,
};

enum QvArrowHeadStyle : int16_t {
  QV_HEAD_OPEN = 0,      // two strokes
  QV_HEAD_FILLED = 1,    // a triangle filled with the head colour
  QV_HEAD_HOLLOW = 2,    // a triangle outlined in the line colour
  QV_HEAD_BARBED = 3,    // a notched triangle filled with the head colour
  QV_HEAD_BAR = 4,       // a stroke across the shaft
};

inline constexpr int16_t QV_COLOR_NONE = -1;
inline constexpr int16_t QV_PALETTE_SIZE = 16;
inline constexpr float QV_DRAWING_UNITS_PER_INCH = 455.0f;

// The palette colour of an index; transparent for -1.
QColor QvColorFromIndex(int16_t color);
// The palette index nearest to a colour (exact for palette colours).
int16_t QvNearestColorIndex(const QColor& color);
// The dash pattern of a style in multiples of the pen width; empty = solid.
std::vector<double> QvDashPattern(int16_t style);

// What the 3D axes hand the drawing state before their ticks, labels and
// grid lines are drawn: per axis the tick step, which side the tick labels
// go (1 or -1; 0 for none) and the grid kind; the grid mask (bits 0 and 1:
// X grid lines on the floor and on the back wall, 2 and 3 the same for Y, 4
// and 5 for Z on the two back walls); the tick marks' length in inches and
// kind (0 none, 1 outside, 2 inside, 3 across).
struct Qv3DAxesLook {
  float step[3] = {1, 1, 1};
  int16_t labelSide[3] = {1, 1, 1};
  int16_t gridKind[3] = {0, 0, 0};
  int16_t textColor = 0, lineColor = 0, lineStyle = 1, lineWidth = 0;
  int16_t gridMask = 0, gridColor = 8, gridStyle = 2;
  int16_t markKind = 1;
  float markLength = 0.08f;
  // Label texts read from data: the tick at value v shows text round(v) - 1
  // (rows from 1); empty: the tick values as numbers, when they are shown,
  // in the printf form given (empty: the shortest form).
  std::vector<QString> texts[3];
  bool showNumbers[3] = {true, true, true};
  std::string labelFormat[3];
};

// ---------------------------------------------------------------- the state

struct QvGcState {
  QPainter* painter = nullptr;
  float unitsPerInch = QV_DRAWING_UNITS_PER_INCH;  // device units per inch
  bool antialias = true;      // false: draft drawing, every edge on whole pixels

  // Pens and symbols.
  int16_t color = 0;          // current colour
  int16_t lineColor = 0;      // colour of lines; -1 marks a line without colour
  int16_t lineWidth = 0;      // points; 0 = thinnest
  int16_t lineStyle = 1;
  int16_t penWidth = 0;       // pen of symbol outlines (kept beside the line width)
  float symbolSize = 0.1f;    // inches, full width of a symbol
  int16_t symbolShape = QV_SYM_CIRCLE;
  int16_t drawSwitch = 1;     // 1: drawing is clipped to the plot area
  QPainterPath stroke;        // the stroke QvDrawLine builds until it ends
  bool strokeOpen = false;

  // Fills.
  int16_t fillColor = QV_COLOR_NONE;
  int16_t fillPattern = 0;
  int16_t patternColor = 0;

  // Text.
  QString fontFace = QStringLiteral("Arial");
  float fontSize = 10.0f;     // points
  bool fontBold = false, fontItalic = false, fontUnderline = false;
  int16_t textColor = 0;
  int16_t textState = 0;
  float textScale = 1.0f;
  float textScaleThreshold = 0.0f;

  // Layout values the graph objects keep in the state while they draw.
  QRect deviceRect;           // the graph's rectangle, device units
  float scaleX = 1.0f, scaleY = 1.0f;
  int16_t layout[4] = {50, 50, 20, 40};
  uint8_t mode = 0;
  uint8_t flags = 0;
  int16_t currentHandle = -1;
  int16_t levelTableWord = 0;  // 0 after a level table was installed, 1 when one was refused
  bool plotDrawing = false;
  int16_t defaultColor = 15;  // state item 98
  float polarScale = 1.0f;
  // The radial range of the polar area (the plot area's centred square):
  // radius polarFirst at the centre, polarLast on the rim.
  float polarFirst = 0.0f, polarLast = 1.0f;
  int16_t tickLength = 5;
  int16_t lineSpacing = 0;
  uint8_t drawFlagA = 0, drawFlagB = 0;

  // Plot area, inches from the page origin.
  QPointF plotOrigin;
  QSizeF plotExtent;

  // 3D projection.
  bool enabled3D = false;
  float workBox[3] = {1.0f, 1.0f, 1.0f};
  float rotation = 0.0f, tilt = 0.0f, distance = 0.0f;  // degrees
  float range3D[9] = {0, 1, 1, 0, 1, 1, 0, 1, 1};     // min, step, max of X, Y, Z
  float boxMin[3] = {0, 0, 0};
  float boxMax[3] = {1, 1, 1};
  // Computed when 3D is switched on: screen = (centre + scale * projected).
  double proj[3][3] = {};
  double projScale = 1.0, projCentreX = 0.0, projCentreY = 0.0, projOffsetX = 0.0,
         projOffsetY = 0.0, perspective = 0.0;
  int16_t planeOrientation = 0;
  float planeCoordinate = 0.0f;
  QString titles[3];
  Qv3DAxesLook axes3D;

  // Surfaces over a grid: the colours of their two sides, which sides show,
  // bars instead of a surface, the outline of the grid's edge, and the fill
  // colours by level.
  int16_t topColor = 9, bottomColor = 12;
  uint8_t sides = 3;          // 1: the top side shows, 2: the bottom side
  int16_t sideSwitch = 1;     // 0: the side facing +Z counts as the bottom
  int16_t bars = 0;
  float barSize[2] = {0.8f, 0.8f};  // fractions of a grid cell
  int16_t outline = 0, outlineColor = 0, outlineStyle = 1, outlineWidth = 0;
  std::vector<int16_t> levelCodes;
  int16_t levelMode = 0;             // 2: one colour a grid cell; else exact bands
  std::vector<double> levelThresholds;  // empty: equal bands of the drawn Z range

  // Helpers for the primitives.
  double UnitsPerPoint() const { return unitsPerInch / 72.0; }
  QRectF PlotRect() const;  // the plot area in device units
};

// The current state, or null outside any drawing.
QvGcState* QvGetDrawState();

// Installs a fresh state over a painter for the length of one drawing and
// restores the state that was current before. The painter's transform (and
// what the caller set up before) stays the caller's.
class CQvGcScope {
 public:
  explicit CQvGcScope(QPainter* painter, float unitsPerInch = QV_DRAWING_UNITS_PER_INCH);
  ~CQvGcScope();
  CQvGcScope(const CQvGcScope&) = delete;
  CQvGcScope& operator=(const CQvGcScope&) = delete;
  QvGcState& State() { return m_state; }

 private:
  QvGcState m_state;
  QvGcState* m_previous;
};

// While one lives, line widths are lengths in device units (1/455 inch on
// the page) rather than points: the drawing objects' widths are, and so are
// the margins they are bounded and hit-tested with.
class CQvGcUnitWidths {
 public:
  CQvGcUnitWidths();
  ~CQvGcUnitWidths();
  CQvGcUnitWidths(const CQvGcUnitWidths&) = delete;
  CQvGcUnitWidths& operator=(const CQvGcUnitWidths&) = delete;
  static bool Active();

 private:
  bool m_previous;
};

// The transform that maps device units to a paint device with the given
// resolution: pixels per inch over units per inch, plus an offset in pixels.
QTransform QvPageTransform(double pixelsPerInch, double unitsPerInch = QV_DRAWING_UNITS_PER_INCH,
                           QPointF originPixels = {});

// ---------------------------------------------------------------- setters

void QvSetColor(int16_t color);
void QvSetLineWidth(int16_t width);
void QvSetLineStyle(int16_t style);
void QvSetPenWidth(int16_t width);
void QvSetSymbolSize(float inches);
void QvSetSymbolShape(int16_t shape);
void QvSetDrawSwitch(int16_t on);
void QvSetFill(int16_t fillColor, int16_t pattern, int16_t patternColor);
void QvSetTextFont(const QString& face, float points, bool bold = false, bool italic = false,
                   bool underline = false);
void QvSetTextColor(int16_t color);
void QvSetTextState(int16_t state);
// Named state items: 98 = the default colour.
void QvSetStateItem(int16_t item, int16_t value);
void QvSetDrawFlagA(int16_t flag);
void QvSetDrawFlagB(int16_t flag);
void QvSetPlotOrigin(float xInches, float yInches);
void QvSetPlotExtent(float wInches, float hInches);

// The pen and brush the state stands for (also for callers that draw with
// QPainter themselves); width in device units.
QPen QvCurrentPen();
QFont QvCurrentFont();

// ---------------------------------------------------------------- primitives

// One symbol centred on a device point, in the current colour, size and
// line width.
void QvDrawSymbol(float x, float y, int16_t shape);
// The outline of a symbol of a given full width centred at the origin; open
// shapes (plus, cross, star, dash, bar) answer their strokes.
QPainterPath QvSymbolPath(int16_t shape, double size);
bool QvSymbolIsFilled(int16_t shape);
bool QvSymbolIsStroke(int16_t shape);

// A line between two device points. Mode 3 starts a stroke at a and draws to
// b; mode 2 goes on from the end of the current stroke to b (a is ignored),
// so the dash pattern runs on; QvResetStroke ends the stroke.
void QvDrawLine(QPointF a, QPointF b, int16_t mode = 3);
void QvResetStroke(int16_t unused = 0);
// A line along a direction from a centre: from distance d1 to d2 (device
// units), angle in radians counter-clockwise from the positive x axis.
void QvDrawRadialLine(QPointF centre, float d1, float d2, float angle);
// A polyline through device points, in the current colour, width and style.
void QvDrawPolylinePoints(const QPointF* points, int n);
// A line with arrow heads. ratio = head length over half the head width;
// headLength in inches; pattern = head style digit then position digit;
// headColor fills the heads (-1 = none).
void QvDrawArrowLine(float x1, float y1, float x2, float y2, float ratio, float headLength,
                     const char* pattern, int16_t headColor);

// Fills and frames in the state's fill and line settings.
void QvFillRect(const QRectF& rect);
void QvFillPolygon(const QPointF* points, int n);
void QvFillEllipse(const QRectF& rect);
void QvFillPath(const QPainterPath& path);

// Text in the state's font and text colour, anchored at a device point:
// hAlign -1 left, 0 centre, 1 right; vAlign -1 top, 0 centre, 1 baseline,
// 2 bottom; angle in degrees counter-clockwise.
void QvDrawText(float x, float y, const QString& text, int hAlign = -1, int vAlign = 1,
                float angle = 0.0f);
// Width and height of a text in device units in the state's font (the first
// 256 characters; a text of size/72 inch when points > 0 is given).
QSizeF QvTextExtent(const QString& text, float points = 0.0f);

// ---------------------------------------------------------------- 3D

void QvEnable3D(int16_t on);
void QvSet3DWorkBox(float x, float y, float z);
void QvSet3DView(float rotation, float tilt, float distance);
void QvSet3DRanges(float xmin, float xstep, float xmax, float ymin, float ystep, float ymax,
                   float zmin, float zstep, float zmax);
void QvSet3DPlane(int16_t orientation, float coordinate, int16_t unused);
void QvSetXTitle(const QString& title);
void QvSetYTitle(const QString& title);
void QvSetZTitle(const QString& title);
// The 3D axes: their look, the three axes with ticks and tick labels on the
// box's front edges, the grid lines on its back faces and floor, and an
// axis title beside its axis (axis 0, 1, 2; the unused argument -1).
void QvSet3DAxes(const Qv3DAxesLook& look);
void QvDraw3DAxes();
void QvDrawAxisTitle(int16_t axis, const QString& text, int16_t unused);
// Grid lines across the current plane (QvSet3DPlane) at the ticks of its two
// axes: the first axis's lines when grid1 is nonzero, in grid1's colour,
// style and width, the second's when grid2 is; labels is the planes' share
// of the axes (unused here).
void QvDrawPlaneGrid(int16_t grid1, int16_t color1, int16_t style1, int16_t width1, int16_t grid2,
                     int16_t color2, int16_t style2, int16_t width2, int16_t labels);
// Projects a point of the current box; answers false (and 0, 0) while 3D is off.
bool QvProject3DPoint(float x, float y, float z, int16_t* dx, int16_t* dy);
bool QvProject3DPointF(double x, double y, double z, double* dx, double* dy);
// A polyline through 3D points; missing values (not finite) break it.
void QvDrawPolyline3D(const float* x, const float* y, const float* z, int32_t n);
// Symbols at every |step|-th 3D point in the current symbol settings.
void QvDrawSymbols3D(const float* x, const float* y, const float* z, int32_t n, int32_t step,
                     int16_t lineFirst);

// ---------------------------------------------------------------- surfaces

// The set-up of a surface drawn over a grid in the current 3D box.
void QvSetTopColor(int16_t color);
void QvSetBottomColor(int16_t color);
// Which sides of a surface are drawn: "top", "bottom" or "both" (case does
// not matter); anything else leaves the setting as it was.
void QvSetSides(const char* sides);
// 1: the side of a face that looks towards +Z is its top; 0: its bottom.
void QvSetSideSwitch(int16_t on);
// Bars instead of a surface: one box a grid point from the bottom of the Z
// range up to its value, xSize and ySize wide as fractions of a grid cell
// (values outside 0 to 1 give 0.8).
void QvSetBars(int16_t on, float xSize, float ySize);
// The line round the edge of the grid, drawn with the surface while on.
void QvSetOutline(int16_t on, int16_t color, int16_t style, int16_t widthPoints);
// The fill colours of a surface by level, as level codes: a code of 0 or
// below is the palette colour -code (colours past the palette wrap round),
// a code from 50 to 174 a colour of the spectrum from blue (50) to red
// (174). Mode 2 gives each grid cell the colour of its mean Z; any other
// mode cuts the faces into exact bands. null or a count of 0 removes the
// table (the surface then draws its grid lines); more than 1024 codes are
// refused. Answers the level-table word: 0 when the table was installed or
// removed, 1 when it was refused.
int16_t QvSetLevelColors(const int16_t* codes, int16_t count, int16_t mode);
// The Z values where the level colours start, one a colour in increasing
// order: colour k from level k up to level k + 1, the first below level 1,
// the last from the last level on. Without thresholds (null, or a count
// that is not the colour count) the drawn Z range is cut into equal bands.
void QvSetLevelThresholds(const double* levels, int16_t count);
QColor QvLevelCodeColor(int16_t code);
// A surface of z over the grid of nx x ny points spread evenly over
// [xMin, xMax] x [yMin, yMax], z[j * nx + i] at point (i, j); every
// (xSkip + 1)-th and (ySkip + 1)-th grid line is drawn. With a level table
// the faces are filled in their level colours; without one the grid lines
// are drawn in the colour of the side that shows. Missing values (not
// finite) leave their faces out. Faces far from the eye are drawn first.
void QvDrawSurfaceGrid(const float* z, int16_t nx, int16_t ny, int16_t xSkip, int16_t ySkip,
                       float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
// The contours of z over the grid (laid out as QvDrawSurfaceGrid lays it
// out, without skips) drawn flat on the floor of the box (plane 0: its Z
// minimum) or on its ceiling (plane 1): with fill, the bands of the level
// table filled in their colours (cut at the thresholds, or into equal bands
// of zMin to zMax); with lines, a line wherever z passes from one band into
// the next, in the top side's colour and the line width and style. Without
// a level table nothing is drawn. Missing values leave their cells out.
void QvDrawContourGrid(const float* z, int16_t nx, int16_t ny, float xMin, float xMax, float yMin,
                       float yMax, float zMin, float zMax, int16_t plane, int16_t fill,
                       int16_t lines);
class QvSpanSource;
void QvDrawSurfaceSpans(const QvSpanSource& z, int16_t nx, int16_t ny, int16_t xSkip,
                        int16_t ySkip, float xMin, float xMax, float yMin, float yMax, float zMin,
                        float zMax);

// ---------------------------------------------------------------- fast plots

// Data value to device unit along one axis: a + b * v, or a + b * log10(v)
// on a logarithmic axis (values <= 0 are off the axis).
struct QvAxisMap {
  double a = 0.0, b = 1.0;
  bool log = false;
  // Inline: the plots map every point through it.
  double Map(double v) const { return log ? MapLog(v) : a + b * v; }
  double MapLog(double v) const;
};

// A sequence of floats read in spans straight from where they are stored:
// Span answers how many consecutive values from index `first` lie at *data
// (at least 1 while first is below the count, 0 past it).
class QvSpanSource {
 public:
  virtual ~QvSpanSource() = default;
  virtual int64_t Count() const = 0;
  virtual int64_t Span(int64_t first, const float** data) const = 0;
};

// Floats in one array.
class QvArraySpans : public QvSpanSource {
 public:
  QvArraySpans(const float* data, int64_t n) : m_data(data), m_n(n) {}
  int64_t Count() const override { return m_n; }
  int64_t Span(int64_t first, const float** data) const override;

 private:
  const float* m_data;
  int64_t m_n;
};

struct QvFastStats {
  int64_t pointsRead = 0;     // values walked
  int64_t pointsDrawn = 0;    // vertices or markers handed to the device
  bool aggregated = false;    // the line went through the per-column aggregation
  bool stamped = false;       // the markers were stamped into the image directly
};

// A line through (x[i], y[i]) (x = null: the row numbers 1, 2, ...), in the
// current line settings; a missing value (not finite, or <= 0 on a log axis)
// breaks the line. When x never decreases on the device and the painter maps
// device units by scale and offset, each device pixel column is drawn from
// its first, last, smallest and largest point, which gives the picture of the
// full line from four points a column; otherwise every segment is drawn.
QvFastStats QvDrawLinePlot(const QvSpanSource* x, const QvSpanSource& y, const QvAxisMap& mx,
                           const QvAxisMap& my);
// A symbol at every point in the current symbol settings. On an image the
// symbol is drawn once and stamped at each point's pixel.
QvFastStats QvDrawMarkerPlot(const QvSpanSource* x, const QvSpanSource& y, const QvAxisMap& mx,
                             const QvAxisMap& my);

// ---------------------------------------------------------------- polar
// The polar area is the disc inscribed in the plot area's centred square;
// angles are radians counter-clockwise from the positive x direction.
//
// The grid: radii from `first` (centre; 0 when zero is set) to `last` (rim)
// cut into the divisions of the labels (rings), `angularCount` spokes. Each
// triple is (ticks: 0 none, 1 outside, 2 inside, 3 cross; axis: nonzero
// draws the axis line - the radius along angle 0, the rim - with its ticks,
// 1 to 16 in palette colour axis - 1; grid: nonzero draws the rings or
// spokes, dotted). The other lines take the colour, style and width of the
// last triple; a style below 1 draws no line at all, so
// the call then only sets the radial range that the polar plots map
// through. `labels` (may be null) are put along the radial axis, one at
// each ring from the centre out (from the first ring with zero set);
// angular labels in degrees go round the rim when the angular axis shows.
void QvDrawPolarGrid(float last, float first, int16_t zero, const QString* labels,
                     int16_t labelCount, int16_t angularCount, int16_t textColor,
                     int16_t radialTicks, int16_t radialAxis, int16_t radialGrid,
                     int16_t angularTicks, int16_t angularAxis, int16_t angularGrid,
                     int16_t lineColor, int16_t lineStyle, int16_t lineWidth);
// The device point of a data radius and angle in the current polar range.
QPointF QvPolarToDevice(double radius, double angle);
// Device units of one data unit of radius.
double QvPolarUnit();
// Points (radius, angle) of the polar range: step 0 draws the polyline
// (missing values break it); a negative step draws the current symbol at
// every |step|-th point instead. Clipped to the disc while the draw switch
// is on.
void QvDrawPolyline(const float* radii, const float* angles, int32_t n, int32_t step);
// A circle arc in the polar area's own plane (x right, y up, the units of
// the radial range, origin at the centre): centre (cx, cy), radius r, from
// angle a0 counter-clockwise to a1 (radians, at the arc's centre).
void QvDrawPolarArc(float cx, float cy, float r, float a0, float a1);

// ---------------------------------------------------------------- pictures

// Paints one picture into PNG, SVG or PDF bytes: Begin gives a painter whose
// transform maps device units (unitsPerInch to the inch) to the page; the
// page is width x height inches; PNG uses pixelsPerInch.
class CQvPictureWriter {
 public:
  enum Format { PNG, SVG, PDF };
  static bool FormatFromMime(const char* mime, Format* format);

  CQvPictureWriter(Format format, double widthInches, double heightInches,
                   double pixelsPerInch = 96.0, float unitsPerInch = QV_DRAWING_UNITS_PER_INCH);
  ~CQvPictureWriter();
  CQvPictureWriter(const CQvPictureWriter&) = delete;
  CQvPictureWriter& operator=(const CQvPictureWriter&) = delete;

  // Null when the device could not be opened.
  QPainter* Begin();
  // Ends the painting and answers the bytes (empty on failure).
  QByteArray Finish();
  // PNG only: the image painted so far.
  const QImage* Image() const;

 private:
  struct Impl;
  Impl* m;
};
