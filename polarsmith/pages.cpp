// The pages of the six setting commands that address several objects at
// once (the polar axes and their graph, a Smith graph, a Smith plot): each
// built by the graph platform's page builder from the command's field list
// and binding table, and shown in the object's properties.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gsdoc.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvgrattr.h"
#include "qvgrc.h"
#include "qvgrpimpl.h"

namespace {

// Short names that keep the tables below readable. Several have a counterpart that turns the kept
// value back for display: YesNo has ShownWhenNotHidden, Size has RadiusOfSize, Down has
// TopOfOffset. Change both together, or a page would write back something other than it showed.
const QvFieldConverter YesNo = QvPolarYesNoInverted;
const QvFieldConverter Size = QvPolarSizeFromRadius;
const QvFieldConverter Across = QvPolarHorizontalOffset;
const QvFieldConverter Down = QvPolarVerticalOffset;
const QvFieldConverter Numeric = QvPolarNumericUnlessAuto;
const QvFieldConverter Mode = QvPolarIntervalOrNumbers;

// These fill the last two members of a row. The polar axes page sets two objects: GRAPH rows go to
// the graph that holds the axes, AXES rows to the axes themselves.
#define GRAPH(t) t, nullptr
#define AXES "AxesPolar", "AxesPolar"

// A row gives the field, the attribute it sets, the component of a two-part attribute (-1 for the
// whole) and the converter. One field may have several rows: the radius 3168 sets both parts of
// 1014 and the first part of 1341, and the colour 3011 sets three attributes.
const QvBindingEntry kAxesEntries[] = {
    {3030, 1183, -1, YesNo, GRAPH("GraphPolar")},
    {3168, 1014, 0, Size, GRAPH("GraphPolar")},
    {3168, 1014, 1, Size, GRAPH("GraphPolar")},
    {3168, 1341, 0, Across, GRAPH("GraphPolar")},
    {3167, 1341, 1, Down, GRAPH("GraphPolar")},
    {3011, 1017, -1, nullptr, AXES},
    {3011, ATTR_RADIAL_AXIS, -1, nullptr, AXES},
    {3011, ATTR_ANGULAR_AXIS, -1, nullptr, AXES},
    {1343, ATTR_RADIAL_ORIGIN, -1, nullptr, AXES},
    {3081, ATTR_RADIAL_MIN, -1, nullptr, AXES},
    {3080, ATTR_RADIAL_MAX, -1, nullptr, AXES},
};
// Fields 3053 and 1203 both write ATTR_LABEL_FORMAT, each through its own converter, because the
// attribute holds either a label kind or a number format.
const QvBindingEntry kLabelsEntries[] = {
    {3053, ATTR_LABEL_FORMAT, -1, QvPolarLabelSource},
    {1203, ATTR_LABEL_FORMAT, -1, QvPolarNumberFormat},
    {3050, ATTR_LABEL_DECIMALS, -1, nullptr},
    {3057, ATTR_TEXT_COLOR, -1, nullptr},
    {3027, ATTR_LABEL_SOURCE_2, -1, nullptr},
    {1181, ATTR_FONT_SIZE, -1, QvTextConverter},
};
// The value attribute of each direction is fed by two fields, the count (3073, 3074) and the
// interval (3047, 3000); only the interval field also sets the mode. CountShown and EveryShown
// keep the unused one of the two blank or at Auto.
const QvBindingEntry kTicksEntries[] = {
    {3047, ATTR_RADIAL_TICK_VALUE, -1, Numeric}, {3047, ATTR_RADIAL_TICK_MODE, -1, Mode},
    {3073, ATTR_RADIAL_TICK_VALUE, -1, Numeric}, {3000, ATTR_ANGULAR_TICK_VALUE, -1, Numeric},
    {3000, ATTR_ANGULAR_TICK_MODE, -1, Mode},    {3074, ATTR_ANGULAR_TICK_VALUE, -1, Numeric},
    {3026, ATTR_RADIAL_TICKS, -1, nullptr},      {3094, ATTR_ANGULAR_TICKS, -1, nullptr},
};
// The command's target is the graph itself, so these rows name no type. The one colour 3011 sets
// both 1045 and the text colour.
const QvBindingEntry kSmithAxesEntries[] = {
    {3030, 1183, -1, YesNo},   {3168, 1014, 0, Size},  {3168, 1014, 1, Size},
    {3168, 1341, 0, Across},   {3167, 1341, 1, Down},  {3011, 1045, -1, nullptr},
    {3011, ATTR_TEXT_COLOR, -1, nullptr},
};
const QvBindingEntry kAngleEntries[] = {{1003, ATTR_ANGLE_UNIT, -1, nullptr}};
const QvBindingEntry kResistanceEntries[] = {{1273, ATTR_REFERENCE_IMPEDANCE, -1, nullptr}};

#undef GRAPH
#undef AXES

// Same ids in the same order as the commands' parameter lists in module.cpp; keep the two in step.
// The closing 0 is counted by Fields.
const uint16_t kPolarAxesFields[] = {1165, 3030, 3168, 3166, 3167, 3011, 1343, 3081, 3080, 0};
const uint16_t kPolarLabelsFields[] = {1165, 3053, 1203, 3050, 3027, 3057, 1181, 0};
const uint16_t kPolarTicksFields[] = {1165, 3073, 3047, 3026, 3074, 3000, 3094, 0};
const uint16_t kSmithAxesFields[] = {1165, 3030, 3168, 1479, 1501, 3011, 0};
const uint16_t kSmithAngleFields[] = {1165, 1340, 1003, 0};
const uint16_t kSmithResistanceFields[] = {1165, 1340, 1273, 0};

// ---- how the pages show their fields

std::string Printed(double v) {
  // Six significant digits without trailing zeros: 2.50 prints as 2.5 and 1e30 as 1e+30, well
  // within the buffer.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// True only when both numbers are found. White space around the comma is optional, so "0,1" and
// "0, 1" read alike, while a lone "5" fails. After a failure the first element may already be
// overwritten.
bool Numbers(const std::string& text, double (&out)[2]) {
  return std::sscanf(text.c_str(), " %lf , %lf", &out[0], &out[1]) == 2;
}

// A null object or a failed read gives 0, which the tick fields below treat as count mode. The
// field builder of the same name further down is told apart by its parameters.
double Number(CQvAttrObject* object, uint16_t id) {
  CQvAttrValue v(id);
  return object && v.GetFrom(object) ? v.GetDouble() : 0;
}

// The chart shows while it is not hidden.
std::string ShownWhenNotHidden(CQvAttrObject*, const std::string& hidden) {
  // Text that is not a number reads as 0 and so counts as shown.
  return std::atof(hidden.c_str()) != 0 ? "0" : "1";
}
// The area's size is twice the radius asked for.
std::string RadiusOfSize(CQvAttrObject*, const std::string& size) { return Printed(std::atof(size.c_str()) / 2); }
// The offset kept is the top asked for less 3.422.
std::string TopOfOffset(CQvAttrObject*, const std::string& offset) {
  // An offset of -1.422 shows as a top of 2.
  return Printed(std::atof(offset.c_str()) + 3.422);
}
const char* const kOriginItems[] = {"Zero at the Centre", "Minimum at the Centre"};
const char* const kOriginTexts[] = {"2", "0"};
// Anything but 2 shows as the minimum at the centre, so the result is one of the two texts in
// kOriginTexts.
std::string OriginShown(CQvAttrObject*, const std::string& origin) { return std::atoi(origin.c_str()) == 2 ? "2" : "0"; }

// A radial end {value, mode}: a number, or the data's smallest or largest
// radius.
const char* const kFromItems[] = {"Data Minimum", "Data Maximum"};
// The same two words as kFromItems in the other order: each list starts with the end's usual
// choice, the one stored as mode 1.
const char* const kToItems[] = {"Data Maximum", "Data Minimum"};
// Mode 0 shows the number, 3 the maximum, and the rest the minimum: "2.5, 0" shows as 2.5 and "0,
// 1" as Data Minimum. Text that is not a pair is shown unchanged.
std::string FromShown(CQvAttrObject*, const std::string& pair) {
  double v[2] = {0, 0};
  if (!Numbers(pair, v)) return pair;
  return v[1] == 0 ? Printed(v[0]) : v[1] == 3 ? "Data Maximum" : "Data Minimum";
}
// As FromShown, but the odd one out is mode 2, the minimum; mode 1 here means the maximum.
std::string ToShown(CQvAttrObject*, const std::string& pair) {
  double v[2] = {0, 0};
  if (!Numbers(pair, v)) return pair;
  return v[1] == 0 ? Printed(v[0]) : v[1] == 2 ? "Data Minimum" : "Data Maximum";
}
// Reverses FromShown. The words must match kFromItems letter for letter, since other text is taken
// as a number and given mode 0: "2.5" becomes "2.5, 0".
std::string FromTaken(const std::string& text) {
  return text == "Data Minimum" ? "0, 1" : text == "Data Maximum" ? "0, 3" : text + ", 0";
}
// Reverses ToShown; the opposite end is mode 2 here and mode 3 in FromTaken.
std::string ToTaken(const std::string& text) {
  return text == "Data Maximum" ? "0, 1" : text == "Data Minimum" ? "0, 2" : text + ", 0";
}

// The label kind and number format share the attribute 1220.
const char* const kLabelItems[] = {"Numbers", "Column Texts", "None"};
const char* const kLabelTexts[] = {"0", "1", "2"};
// A number format such as "Decimal" means that numbers are shown, so it gives "0".
std::string LabelShown(CQvAttrObject*, const std::string& format) {
  return format == "Column" ? "1" : format == "None" ? "2" : "0";
}
const char* const kFormatItems[] = {"Auto", "Decimal", "Scientific", "Mixed"};
// Auto comes first in the list but its code is 3, so these texts are not the items' positions.
const char* const kFormatTexts[] = {"3", "0", "1", "2"};
// "Column" and "None" are not number formats and show as Auto, code 3.
std::string FormatShown(CQvAttrObject*, const std::string& format) {
  return format == "Decimal" ? "0" : format == "Scientific" ? "1" : format == "Mixed" ? "2" : "3";
}

// Ticks: every so many units (an interval), or a count of them.
const char* const kAutoItems[] = {"Auto"};
template <uint16_t Mode>
std::string EveryShown(CQvAttrObject* axes, const std::string& value) {
  // In mode 1, an interval, a value of 30 shows as 30 here and leaves the count blank; in other
  // modes this field says Auto and CountShown has the value. The template parameter hides the
  // converter named Mode above.
  return Number(axes, Mode) == 1 ? value : "Auto";
}
template <uint16_t Mode>
std::string CountShown(CQvAttrObject* axes, const std::string& value) {
  return Number(axes, Mode) == 1 ? std::string() : value;
}
const char* const kTickItems[] = {"None", "Outside", "Inside", "Cross"};
const char* const kTickTexts[] = {"0", "1", "2", "3"};

// The polar axes' colour: 0 draws no axis lines, n the lines in palette
// colour n - 1.
const char* const kAxisColourItems[] = {"None",    "Black",      "Blue",    "Green",    "Cyan",   "Red",
                                        "Magenta", "Brown",      "White",   "Dark Gray", "Lt Blue", "Lt Green",
                                        "Lt Cyan", "Lt Red",     "Lt Magenta", "Yellow", "Bright White"};
// Items, texts and swatches run in parallel and need 17 entries each. Text "5" is Red with swatch
// 4; None has the swatch -1.
const char* const kAxisColourTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                        "9", "10", "11", "12", "13", "14", "15", "16"};
const int16_t kAxisColourSwatches[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
std::string AxisColourShown(CQvAttrObject*, const std::string& value) {
  const int v = std::atoi(value.c_str());
  // A number outside 0 to 16 would match no entry of the list, so it shows as 1, Black.
  return std::to_string(v >= 0 && v <= 16 ? v : 1);
}

// The count comes from the items alone, so texts, unless null, must hold at least as many entries
// in the same order.
template <size_t N>
constexpr QvFieldLook Choice(uint16_t field, const char* label, const char* group, const char* const (&items)[N],
                             const char* const* texts, std::string (*shown)(CQvAttrObject*, const std::string&)) {
  QvFieldLook l{field, label, group, QvFieldKind::choice, items, texts, static_cast<uint16_t>(N)};
  l.shown = shown;
  return l;
}
constexpr QvFieldLook Number(uint16_t field, const char* label, const char* group, double low, double high,
                             bool whole = false, std::string (*shown)(CQvAttrObject*, const std::string&) = nullptr) {
  QvFieldLook l{field, label, group, QvFieldKind::number};
  l.low = low;
  l.high = high;
  l.whole = whole;
  l.shown = shown;
  return l;
}
// A number field that also offers words. The radial ends give a taken function to turn a word back
// into a stored pair; the tick intervals give none, because their rows in kTicksEntries convert
// Auto themselves.
template <size_t N>
constexpr QvFieldLook NumberOr(uint16_t field, const char* label, const char* group,
                               const char* const (&words)[N], double low, double high,
                               std::string (*shown)(CQvAttrObject*, const std::string&),
                               std::string (*taken)(const std::string&) = nullptr) {
  QvFieldLook l{field, label, group, QvFieldKind::number, words, nullptr, static_cast<uint16_t>(N)};
  l.low = low;
  l.high = high;
  l.shown = shown;
  l.taken = taken;
  return l;
}
// Covers the 16 palette colours only. The polar axes' colour has None as well and builds its own
// look.
constexpr QvFieldLook Colour(uint16_t field, const char* label, const char* group) {
  return {field, label, group, QvFieldKind::colour, QV_PALETTE_COLOUR_NAMES, nullptr, 16, QV_PALETTE_COLOUR_NUMBERS};
}
constexpr QvFieldLook Shows(uint16_t field, const char* label, const char* group) {
  QvFieldLook l{field, label, group, QvFieldKind::check};
  l.shown = ShownWhenNotHidden;
  return l;
}

const QvFieldLook kAxesLooks[] = {
    Shows(3030, "&Show axes", nullptr),
    Number(3168, "&Radius", "Polar Area", 0.05, 50, false, RadiusOfSize),
    Number(3167, "&Top", "Polar Area", 0, 50, false, TopOfOffset),
    [] {
      // Built in a lambda because the members set afterwards have no place in the helpers'
      // parameters. The 17 must equal the length of the three axis colour arrays.
      QvFieldLook l{3011, "Axes &Color", "Axes", QvFieldKind::colour, kAxisColourItems, kAxisColourTexts, 17,
                    kAxisColourSwatches};
      l.shown = AxisColourShown;
      // The field sets three attributes, so the one to read back must be named; the radial axis
      // holds the 0 to 16 number that AxisColourShown expects.
      l.from = ATTR_RADIAL_AXIS;
      return l;
    }(),
    Choice(1343, "Radial &Origin", "Radial Range", kOriginItems, kOriginTexts, OriginShown),
    NumberOr(3081, "Radial &From", "Radial Range", kFromItems, -1e30, 1e30, FromShown, FromTaken),
    NumberOr(3080, "Radial T&o", "Radial Range", kToItems, -1e30, 1e30, ToShown, ToTaken),
};
const QvFieldLook kLabelsLooks[] = {
    Choice(3053, "&Labels", "Ring Labels", kLabelItems, kLabelTexts, LabelShown),
    Choice(1203, "&Number Format", "Ring Labels", kFormatItems, kFormatTexts, FormatShown),
    Number(3050, "&Decimals", "Ring Labels", 0, 10, true),
    {3027, "Label &Sheet", "Ring Labels", QvFieldKind::text},
    Colour(3057, "Label Co&lor", "Text"),
    Number(1181, "Label Si&ze", "Text", 1, 144, true),
};
// The lower limits keep zero and negative intervals out, and counts start at 1.
const QvFieldLook kTicksLooks[] = {
    Number(3073, "Number of &Rings", "Radial", 1, 100, true, CountShown<ATTR_RADIAL_TICK_MODE>),
    NumberOr(3047, "Ring &Every", "Radial", kAutoItems, 1e-30, 1e30, EveryShown<ATTR_RADIAL_TICK_MODE>),
    Choice(3026, "Radial &Ticks", "Radial", kTickItems, kTickTexts, nullptr),
    Number(3074, "Number of &Spokes", "Angular", 1, 360, true, CountShown<ATTR_ANGULAR_TICK_MODE>),
    NumberOr(3000, "Spoke E&very (degrees)", "Angular", kAutoItems, 0.1, 360, EveryShown<ATTR_ANGULAR_TICK_MODE>),
    Choice(3094, "Angular T&icks", "Angular", kTickItems, kTickTexts, nullptr),
};
// A Smith graph keeps no switch of its own to hide its chart: the page
// does not offer one.
const QvFieldLook kSmithAxesLooks[] = {
    {3030, "", nullptr, QvFieldKind::omitted},
    Number(3168, "&Radius", "Chart Area", 0.05, 50, false, RadiusOfSize),
    [] {
      QvFieldLook l = Colour(3011, "Chart &Color", "Chart Area");
      // The colour is written to two attributes; this one is read back.
      l.from = 1045;
      return l;
    }(),
};
// The low limit keeps out zero, since impedances on a Smith chart are divided by the reference.
const QvFieldLook kResistanceLooks[] = {
    Number(1273, "&Reference Impedance (ohms)", nullptr, 1e-9, 1e12),
};

// ---- the plots' own pages: their line, their symbols and, for a Smith
// plot, what its data are; each field is the attribute it shows.

const char* const kLineStyleItems[] = {"None",       "Solid",     "Dots",         "Dot Dash", "Short Dash",
                                       "Long Dash",  "Dot Dot Dash", "Alt Dash",   "Med Dash", "Tiny Dash"};
const char* const kSmithDataItems[] = {"Circles", "Impedances", "Reflection Coefficients"};
// The stored texts are those of kSmithKindItems in module.cpp, while the list shows plural
// wording; a change of spelling there must be repeated here.
const char* const kSmithDataTexts[] = {"Circles", "Impedance", "Reflection"};
const char* const kAngleUnitItems[] = {"Radians", "Degrees"};

// A vector built at run time, since the number of looks depends on the plot kind and the symbol
// names come from the platform's list.
std::vector<QvFieldLook> PlotLooks(bool smith) {
  const QV_CHOICE_LIST& symbols = QV_GRAPH_SYMBOL_LIST;
  // Filled by hand because Choice needs an array whose size is known at compile time, and this
  // list has only a pointer and a count.
  QvFieldLook symbol{ATTR_SYMBOL_SHAPE, "S&ymbol", "Symbols", QvFieldKind::choice, symbols.ppItems, nullptr,
                     symbols.nItems};
  std::vector<QvFieldLook> looks = {
      {ATTR_HIDDEN, "&Hide the plot", nullptr, QvFieldKind::check},
      Choice(ATTR_LINE_STYLE, "Line &Style", "Line", kLineStyleItems, nullptr, nullptr),
      Colour(ATTR_LINE_COLOR, "Line &Color", "Line"),
      Number(ATTR_LINE_WIDTH, "Line &Width", "Line", 0, 99, true),
      {ATTR_LINE_FIRST, "Draw the line &before the symbols", "Line", QvFieldKind::check},
      {ATTR_SHOW_SYMBOLS, "Show sy&mbols", "Symbols", QvFieldKind::check},
      symbol,
      Colour(ATTR_SYMBOL_COLOR, "Symbol C&olor", "Symbols"),
      Number(ATTR_SYMBOL_SIZE, "Symbol Si&ze", "Symbols", 0, 10),
      Number(ATTR_SYMBOL_LINE_WIDTH, "Symbol &Line Width", "Symbols", 0, 99, true),
  };
  if (smith) {
    looks.push_back(Choice(ATTR_SMITH_DATA_KIND, "&Data", "Data", kSmithDataItems, kSmithDataTexts, nullptr));
    looks.push_back(Choice(ATTR_ANGLE_UNIT, "&Angles in", "Data", kAngleUnitItems, nullptr, nullptr));
    looks.push_back(Number(ATTR_REFERENCE_IMPEDANCE, "&Reference Impedance (ohms)", "Data", 1e-9, 1e12));
  }
  return looks;
}

// The members fields and binding point into the three vectors, so a built page must not be copied,
// nor its vectors grown.
struct PlotPage {
  std::vector<uint16_t> ids;
  std::vector<QvBindingEntry> entries;
  std::vector<QvFieldLook> looks;
  QV_ATTR_ID_LIST fields{};
  QvBindingRecord binding{};
};

// Builds each of the two pages on first use and keeps it for good; empty ids mean not built yet.
// The looks are complete before the loop, and the pointers are taken only after the last
// push_back, which could move the storage.
const PlotPage& PlotPageOf(bool smith) {
  static PlotPage built[2];
  PlotPage& p = built[smith ? 1 : 0];
  if (p.ids.empty()) {
    p.looks = PlotLooks(smith);
    for (const QvFieldLook& l : p.looks) {
      p.ids.push_back(l.field);
      // A plot page's field is the attribute itself: the same id on both sides, taken whole and
      // without a converter.
      p.entries.push_back({l.field, l.field, -1, nullptr});
    }
    p.ids.push_back(0);
    // The count includes the closing 0: 10 looks give 11 ids for a polar plot, 13 give 14 for a
    // Smith plot. The entries and looks below are counted without one.
    p.fields = {static_cast<uint16_t>(p.ids.size()), p.ids.data()};
    p.binding = {0, 0, p.entries.data(), static_cast<uint16_t>(p.entries.size()),
                 smith ? "SmithPlot" : "PolarLinePlot", nullptr, nullptr, nullptr, nullptr, nullptr,
                 p.looks.data(), static_cast<uint16_t>(p.looks.size())};
  }
  return p;
}

// The callback is given no page argument, so the plot kind is fixed by the template parameter.
template <bool Smith>
int16_t PlotPageCallback(CQvObject*, CQvObject* target) {
  const PlotPage& p = PlotPageOf(Smith);
  return static_cast<int16_t>(QvBuildPropertyPage(dynamic_cast<CQvAttrObject*>(target), &p.fields, &p.binding));
}

template <size_t N>
constexpr QV_ATTR_ID_LIST Fields(const uint16_t (&ids)[N]) {
  return {static_cast<uint16_t>(N), ids};
}
// The selector is the id of the field that numbers the plot: 1340 for the two Smith plot commands,
// 0 where the target needs no number.
template <size_t N>
constexpr QvBindingRecord Binding(uint16_t selector, const QvBindingEntry (&e)[N], const char* type,
                                  const char* list, const QvFieldLook* looks = nullptr, uint16_t lookCount = 0) {
  return {selector, 0, e, static_cast<uint16_t>(N), type, nullptr, nullptr, nullptr, list, nullptr, looks, lookCount};
}
#define LOOKS(l) l, static_cast<uint16_t>(std::size(l))

struct Page {
  const char* command;
  QV_ATTR_ID_LIST fields;
  QvBindingRecord binding;
};

// In the order the commands are registered.
constexpr Page kPages[] = {
    {"SetPolarAxesSpecs", Fields(kPolarAxesFields),
     Binding(0, kAxesEntries, "AxesPolar", "AxesPolar", LOOKS(kAxesLooks))},
    {"SetPolarLabelsSpecs", Fields(kPolarLabelsFields),
     Binding(0, kLabelsEntries, "AxesPolar", "AxesPolar", LOOKS(kLabelsLooks))},
    {"SetPolarTicksSpecs", Fields(kPolarTicksFields),
     Binding(0, kTicksEntries, "AxesPolar", "AxesPolar", LOOKS(kTicksLooks))},
    {"SetSmithAngleOtherInfo", Fields(kSmithAngleFields), Binding(1340, kAngleEntries, "SmithPlot", "Plot")},
    {"SetSmithAxesSpecs", Fields(kSmithAxesFields),
     Binding(0, kSmithAxesEntries, "GraphSmith", nullptr, LOOKS(kSmithAxesLooks))},
    {"SetSmithResistanceOtherInfo", Fields(kSmithResistanceFields),
     Binding(1340, kResistanceEntries, "SmithPlot", "Plot", LOOKS(kResistanceLooks))},
};

template <size_t I>
int16_t PageCallback(CQvObject*, CQvObject* target) {
  // One instance of this function exists for each row of kPages, since the framework's call does
  // not say which page is meant.
  const Page& p = kPages[I];
  // A Smith plot's own page shows its angle unit and impedance already.
  if (CQvPageHost::Current() && dynamic_cast<CQvSmithPlot*>(target) && std::string(p.binding.typeName) == "SmithPlot")
    return 0;
  return static_cast<int16_t>(
      QvBuildPropertyPage(dynamic_cast<CQvAttrObject*>(target), &p.fields, &p.binding));
}

template <size_t... I>
constexpr std::array<QvPageCallback, sizeof...(I)> Callbacks(std::index_sequence<I...>) {
  return {PageCallback<I>...};
}
// Entry i belongs to kPages[i]. The constexpr functions let the table be initialised at compile
// time, so it is ready when another unit's static initialiser registers the pages.
const auto kCallbacks = Callbacks(std::make_index_sequence<std::size(kPages)>());

// ---- the commands as scripts run them

// The object a command sets: the polar axes, the Smith graph, or the Smith
// plot its selector numbers (1 when not given).
CQvAttrObject* CommandTarget(const Page& p, CQvCommand* c) {
  // Null means there is no such object, and CommandHandler reports it. Smith commands find the
  // graph first; the plot commands then go on to one of its children.
  const char* sheet = c->GetArgumentText(1165);
  const std::string type = p.binding.typeName;
  if (type == "AxesPolar") {
    CQvGcGraphPolar* graph = QvFindFirstGraph<CQvGcGraphPolar>(sheet);
    return graph ? graph->GetPolarAxes() : nullptr;
  }
  CQvGcGraphSmith* graph = QvFindFirstGraph<CQvGcGraphSmith>(sheet);
  if (!graph || type == "GraphSmith") return graph;
  long n = 1;
  // A missing or blank number leaves the first plot chosen. Trailing characters make the number
  // invalid: "2" picks the second plot, "2x" becomes 0 and is refused below.
  if (const char* t = p.binding.kindField ? c->GetArgumentText(p.binding.kindField) : nullptr; t && *t) {
    char* end = nullptr;
    n = std::strtol(t, &end, 10);
    if (!end || *end) n = 0;
  }
  CQvObject* plot = nullptr;
  // The range is checked before the cast, which would otherwise turn a large number into some
  // other plot's index.
  if (n < 1 || n > 32767 || !graph->GetChildAt("Plot", static_cast<int16_t>(n), plot)) return nullptr;
  // Null when the numbered plot is of another type, so a command cannot set Smith attributes on
  // it.
  return dynamic_cast<CQvSmithPlot*>(plot);
}

template <size_t I>
int16_t CommandHandler(CQvCommand* c) {
  const Page& p = kPages[I];
  if (!c) return 0;
  CQvAttrObject* target = CommandTarget(p, c);
  if (!target) {
    // Reads, for example, "There is no SmithPlot for SetSmithAngleOtherInfo."
    const std::string text = std::string("There is no ") + p.binding.typeName + " for " + p.command + ".";
    QvReportError(QV_MSG_GENERIC, text.c_str(), -1, -1);
    return 0;
  }
  // The command's arguments, looked up by field id, go through the same binding table as the page,
  // so scripts and dialogs set the same attributes with the same converters.
  return QvApplyBindingTexts(target, &p.binding, [c](uint16_t id) { return c->GetArgumentText(id); });
}

template <size_t... I>
constexpr std::array<QvCommandHandler, sizeof...(I)> Handlers(std::index_sequence<I...>) {
  return {CommandHandler<I>...};
}
const auto kHandlers = Handlers(std::make_index_sequence<std::size(kPages)>());

// The fields' names and labels; their values are texts the converters and
// the attributes read. Made on first use: the registration that asks for
// them runs from another unit's static initialiser.
#define FIELD(id, name, label) \
  {id, name, "", QV_KIND_TEXT, 8, 0, 0, 0, {}, label, 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))}
// Returns the same address each time, which lets UnregisterCommandPageFields name the very table
// that was registered. The end row must stay last, as no count is passed.
const QV_ATTR_DESCRIPTOR* FieldDescriptors() {
  static const QV_ATTR_DESCRIPTOR table[] = {
      FIELD(1165, "Target", "Ta&rget:"),
      FIELD(1340, "PlotNumber", "&Plot:"),
      FIELD(3030, "ShowAxes", "&Show (0 hides):"),
      FIELD(3168, "Radius", "&Radius:"),
      FIELD(3167, "Top", "&Top:"),
      FIELD(3011, "AxesColor", "Axes &Color:"),
      FIELD(3081, "RadialFrom", "Radial &From:"),
      FIELD(3080, "RadialTo", "Radial T&o:"),
      FIELD(3053, "LabelSource", "Label &Source:"),
      FIELD(1203, "NumberFormat", "&Number Format:"),
      FIELD(3050, "Decimals", "&Decimals:"),
      FIELD(3027, "LabelSheet", "Label S&heet:"),
      FIELD(3057, "LabelColor", "Label Co&lor:"),
      FIELD(3073, "RadialTickValue", "Radial &Tick Value:"),
      FIELD(3047, "RadialTicksEvery", "Radial Ticks &Every:"),
      FIELD(3026, "RadialTicks", "Radial T&icks:"),
      FIELD(3074, "AngularTickValue", "Angular Tic&k Value:"),
      FIELD(3000, "AngularTicksEvery", "Angular Ticks E&very:"),
      FIELD(3094, "AngularTicks", "Angular Tick&s:"),
      {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
  };
  return table;
}
#undef FIELD

}  // namespace

// Must run before the commands are registered, and its counterpart below only after they are gone.
void qvgrp::RegisterCommandPageFields() { QvRegisterAttributeTable(FieldDescriptors()); }
void qvgrp::UnregisterCommandPageFields() { QvUnregisterAttributeTable(FieldDescriptors()); }

// Finds the command's row by name and gives 0 when there is none or when a step fails. The record
// is attached only after both handler and callback are registered.
int16_t qvgrp::RegisterCommandPage(const char* command, CQvTypeRecord* record, CQvPageRecord* page) {
  for (size_t i = 0; i < std::size(kPages); ++i)
    if (std::string(kPages[i].command) == command) {
      // One page record: scripts run its handler, dialogs ask its callback.
      if (!QvRegisterPropertyPage(20, record, nullptr, kHandlers[i], page)) return 0;
      if (!QvRegisterPropertyPage(20, record, nullptr, kCallbacks[i], page)) return 0;
      return QvAttachRegistration(page, nullptr);
    }
  return 0;
}

// Called for every object type, but only the two plots have a page of their own. For the others it
// returns 0 before the page record is touched.
int16_t qvgrp::RegisterPlotPage(const char* typeName, CQvTypeRecord* record, CQvPageRecord* page) {
  const std::string type = typeName;
  QvPageCallback callback = type == "SmithPlot"       ? PlotPageCallback<true>
                            : type == "PolarLinePlot" ? PlotPageCallback<false>
                                                      : nullptr;
  if (!callback || !QvRegisterPropertyPage(20, record, nullptr, callback, page)) return 0;
  return QvAttachRegistration(page, nullptr);
}

// The results point into the static page table, so the caller must not free them. The binding
// argument may be null; for an unknown command the result is null and the binding is left unset.
const QV_ATTR_ID_LIST* qvgrp::CommandPageFields(const char* command, const QvBindingRecord** binding) {
  for (const Page& p : kPages)
    if (std::string(p.command) == command) {
      if (binding) *binding = &p.binding;
      return &p.fields;
    }
  return nullptr;
}
