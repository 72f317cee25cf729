/*
 * Describes the attributes of graphs, axes and plots to the framework: name, default text, dialog
 * label, control and value class for each number. The choice lists pair the texts with numbers,
 * either through a value array or, where there is none, by position. Row macros build the
 * descriptor table, whose rows point at those lists, and a static object registers the table when
 * the module loads and takes it out again on unload.
 */
#include "qvgrattr.h"

#include "gsattr.h"
#include "gsvalues.h"
#include "qvgc.h"

#include <iterator>

namespace {

const char* const kColorItems[] = {"Transparent", "Black",   "Blue",       "Green",    "Cyan",
                                   "Red",         "Magenta", "Brown",      "White",    "Dark Gray",
                                   "Lt Blue",     "Lt Green", "Lt Cyan",   "Lt Red",   "Lt Magenta",
                                   "Yellow",      "Bright White"};
// Runs parallel to kColorItems, each value being the position less one: "Red" is item 5 and stands
// for colour 4. A colour added to one array needs its partner at the same place in the other.
const int16_t kColorValues[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// These texts have no value array, so the position is the number: "Dots" is style 2. Inserting an
// item in the middle would change the meaning of every number after it.
const char* const kStyleItems[] = {"None",      "Solid",        "Dots",     "Dot Dash",
                                   "Short Dash", "Long Dash",   "Dot Dot Dash", "Alt Dash",
                                   "Med Dash",  "Tiny Dash"};
const char* const kFillItems[] = {"Empty", "Solid", "xxx", ":::", "/ /", "\\\\",
                                  "X X",   "///",   "|||", "===", "| |"};
const char* const kSymbolItems[] = {
    "Circle, Solid",   "Triangle, Up, Solid",  "Box, Solid",          "Diamond, Solid",
    "Triangle, Dn, Solid", "Circle, Empty",   "Triangle, Up, Empty", "Box, Empty",
    "Diamond, Empty",  "Triangle, Dn, Empty", "Plus",                "Cross",
    "Star",            "Dot",                  "Dash",                "Bar",
    "Barred Bar",      "Barred Plus"};
// The symbol numbers the objects keep, in the order of the items.
const int16_t kSymbolValues[] = {
    QV_SYM_CIRCLE,       QV_SYM_TRIANGLE_UP,       QV_SYM_BOX,   QV_SYM_DIAMOND,
    QV_SYM_TRIANGLE_DOWN, QV_SYM_CIRCLE_EMPTY,     QV_SYM_TRIANGLE_UP_EMPTY, QV_SYM_BOX_EMPTY,
    QV_SYM_DIAMOND_EMPTY, QV_SYM_TRIANGLE_DOWN_EMPTY, QV_SYM_PLUS, QV_SYM_CROSS,
    QV_SYM_STAR,         QV_SYM_DOT,               QV_SYM_DASH,  QV_SYM_BAR,
    QV_SYM_BARRED_STROKE, QV_SYM_BARRED_CROSS};
// List takes its count from the items and receives the values as a bare pointer, so a shorter
// value array would be read past its end; this stops the build instead.
static_assert(std::size(kSymbolItems) == std::size(kSymbolValues));
const char* const kScaleItems[] = {"Linear", "Log"};
// The order must follow QV_TICKS_NONE, OUT, IN and CROSS, 0 to 3, which DrawAxis tests.
const char* const kTickItems[] = {"None", "Outside", "Inside", "Cross"};
const char* const kAutoItems[] = {"Auto"};

// Taking the array by reference lets the compiler work out N, so the count follows the items by
// itself. Only pointers are stored, so the arrays must live as long as the list; here they are
// static.
template <size_t N>
constexpr QV_CHOICE_LIST List(const char* const (&items)[N], const int16_t* values = nullptr) {
  return {static_cast<uint16_t>(N), static_cast<uint16_t>(N), items, values};
}

const QV_CHOICE_LIST kAutoList = List(kAutoItems);

#define QVGR_CLASS(cls) QvValueClassSpec(RUNTIME_CLASS(cls))

// Kind codes and controls as the framework's dialogs read them: an edit (4)
// or a list (8).
#define TEXT(id, name, def, label) \
  {id, name, def, QV_KIND_TEXT, 8, 0, 0, 0, {}, label, 4, "", QVGR_CLASS(CQvTextValue)}
#define INT(id, name, def, label) \
  {id, name, def, QV_KIND_INTEGER, 2, 0, 0, 0, {}, label, 4, "", QVGR_CLASS(CQvIntValue)}
#define REAL(id, name, def, label) \
  {id, name, def, QV_KIND_REAL, 2, 0, 0, 0, {}, label, 4, "", QVGR_CLASS(CQvSizeValue)}
// Takes the address of `list`, so the argument must be a named list object that outlives the
// table, not a call to List.
#define CHOICE(id, name, def, kind, list, label) \
  {id, name, def, kind, 2, 0, 4, 0, QvValuesSpec(&list), label, 8, "", QVGR_CLASS(CQvChoiceValue)}
#define COLOR(id, name, def, label) CHOICE(id, name, def, QV_KIND_LINE_COLOR, QV_GRAPH_COLOR_LIST, label)
#define STYLE(id, name, def, label) CHOICE(id, name, def, QV_KIND_LINE_STYLE, QV_GRAPH_LINESTYLE_LIST, label)
#define COORD(id, name, def, label) \
  {id, name, def, QV_KIND_REAL2, 2, 0, 0, 0, {}, label, 4, "", QVGR_CLASS(CQvCoordinate)}

// Defaults are texts as a user would write them, so a choice's default must match an item of its
// list. Several repeat the defaults of AxisSpec in numbers: "White" is grid colour 7, "Dots" grid
// style 2; change both together. The default axes area fits its frame: 1 + 7.2 of 9 one way and
// 0.6 + 5.6 of 7 the other, leaving 0.8 each time. Range and Step are written out because they
// join an edit control with a list. The last row marks the end, as registration is given no count.
const QV_ATTR_DESCRIPTOR kDescriptors[] = {
    COORD(ATTR_AXES_AREA_SIZE, "AxesSize", "7.2, 5.6", "Axes &Size:"),
    INT(ATTR_AXES_OPTION, "AxesOption", "0", "Axes &Option:"),
    COLOR(ATTR_BORDER_COLOR, "BorderColor", "Transparent", "&Border Color:"),
    STYLE(ATTR_BORDER_STYLE, "BorderStyle", "Solid", "Border &Style:"),
    INT(ATTR_BORDER_WIDTH, "BorderWidth", "0", "Border &Width:"),
    COLOR(ATTR_FILL_COLOR, "FillColor", "Transparent", "&Fill Color:"),
    CHOICE(ATTR_FILL_PATTERN, "FillPattern", "Empty", QV_KIND_FILL_PATTERN, QV_GRAPH_FILL_LIST,
           "Fill &Pattern:"),
    COLOR(ATTR_TEXT_COLOR, "TextColor", "Black", "&Text Color:"),
    CHOICE(ATTR_FONT_NAME, "Font", "Arial", QV_KIND_TEXT, QV_FONT_LIST, "F&ont:"),
    COORD(ATTR_GRAPH_ORIGIN, "GraphOrigin", "1, 0.75", "Graph &Origin:"),
    COORD(ATTR_GRAPH_SIZE, "GraphSize", "9, 7", "Graph Si&ze:"),
    INT(ATTR_HIDDEN, "Hidden", "0", "&Hidden:"),
    COLOR(ATTR_LINE_COLOR, "LineColor", "Blue", "&Line Color:"),
    STYLE(ATTR_LINE_STYLE, "LineStyle", "Solid", "Line &Style:"),
    INT(ATTR_LINE_WIDTH, "LineWidth", "0", "Line &Width:"),
    COLOR(ATTR_PATTERN_COLOR, "PatternColor", "Black", "Pattern &Color:"),
    COORD(ATTR_AXES_AREA_ORIGIN, "AxesOrigin", "1, 0.6", "Axes O&rigin:"),
    COLOR(ATTR_SYMBOL_COLOR, "SymbolColor", "Red", "Symbol &Color:"),
    INT(ATTR_SHOW_SYMBOLS, "ShowSymbols", "0", "Show S&ymbols:"),
    REAL(ATTR_SYMBOL_SIZE, "SymbolSize", "0.08", "Symbol Si&ze:"),
    INT(ATTR_SYMBOL_LINE_WIDTH, "SymbolLineWidth", "0", "Symbol Line &Width:"),
    CHOICE(ATTR_SYMBOL_SHAPE, "SymbolStyle", "Circle, Solid", QV_KIND_CHOICE, QV_GRAPH_SYMBOL_LIST,
           "Symbol &Style:"),
    TEXT(ATTR_GRAPH_TITLE, "Title", "", "&Title:"),
    COLOR(ATTR_AXES_FRAME_COLOR, "AxesFrameColor", "Black", "Axes &Frame Color:"),
    COLOR(ATTR_AXES_FILL_COLOR, "AxesFillColor", "Transparent", "Axes F&ill Color:"),
    CHOICE(ATTR_AXIS_SCALE, "Scale", "Linear", QV_KIND_CHOICE, QV_AXIS_SCALE_LIST, "S&cale:"),
    {ATTR_AXIS_RANGE, "Range", "Auto", QV_KIND_AUTO_NUMBER, 2, 0, 0, 0, QvValuesSpec(&kAutoList),
     "&Range:", 4, "", QVGR_CLASS(CQvAutoRange)},
    {ATTR_AXIS_STEP, "Step", "Auto", QV_KIND_AUTO_NUMBER, 2, 0, 0, 0, QvValuesSpec(&kAutoList),
     "S&tep:", 4, "", QVGR_CLASS(CQvAutoValue)},
    CHOICE(ATTR_TICK_STYLE, "Ticks", "Outside", QV_KIND_CHOICE, QV_TICK_STYLE_LIST, "Tic&ks:"),
    REAL(ATTR_TICK_LENGTH, "TickLength", "0.06", "Tick &Length:"),
    INT(ATTR_MINOR_TICKS, "MinorTicks", "1", "&Minor Ticks:"),
    INT(ATTR_TICK_LABELS, "Labels", "1", "L&abels:"),
    INT(ATTR_MAJOR_GRID, "MajorGrid", "0", "Major &Grid:"),
    INT(ATTR_MINOR_GRID, "MinorGrid", "0", "Mi&nor Grid:"),
    COLOR(ATTR_GRID_COLOR, "GridColor", "White", "Gr&id Color:"),
    STYLE(ATTR_GRID_STYLE, "GridStyle", "Dots", "Grid St&yle:"),
    TEXT(ATTR_AXIS_TITLE, "AxisTitle", "", "Axis &Title:"),
    REAL(ATTR_LABEL_SIZE, "LabelSize", "10", "Label Si&ze:"),
    REAL(ATTR_TITLE_SIZE, "TitleSize", "12", "Title Si&ze:"),
    INT(ATTR_PLOT_KIND, "PlotType", "28051", "Plot &Type:"),
    TEXT(ATTR_ROWS, "Rows", "ALL", "&Rows:"),
    INT(ATTR_X_AXIS_INDEX, "XAxis", "1", "&X Axis:"),
    INT(ATTR_Y_AXIS_INDEX, "YAxis", "1", "&Y Axis:"),
    INT(ATTR_Z_AXIS_INDEX, "Plane", "0", "&Plane:"),
    INT(ATTR_IN_GRAPH_UNITS, "InGraphUnits", "0", "In &Graph Units:"),
    {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
};

// Must stay below kDescriptors: statics of one file are built in order and destroyed in reverse,
// so the table is complete before it is registered and still exists when it is unregistered.
struct Registration {
  Registration() { QvRegisterAttributeTable(kDescriptors); }
  ~Registration() { QvUnregisterAttributeTable(kDescriptors); }
} g_registration;

}  // namespace

// The extern declarations in the header make these const objects visible to other files; const
// alone would keep them private to this one. List being constexpr lets them be filled in before
// g_registration's constructor runs, although they stand below it.
const QV_CHOICE_LIST QV_GRAPH_COLOR_LIST = List(kColorItems, kColorValues);
const QV_CHOICE_LIST QV_GRAPH_LINESTYLE_LIST = List(kStyleItems);
const QV_CHOICE_LIST QV_GRAPH_FILL_LIST = List(kFillItems);
const QV_CHOICE_LIST QV_GRAPH_SYMBOL_LIST = List(kSymbolItems, kSymbolValues);
const QV_CHOICE_LIST QV_AXIS_SCALE_LIST = List(kScaleItems);
const QV_CHOICE_LIST QV_TICK_STYLE_LIST = List(kTickItems);
