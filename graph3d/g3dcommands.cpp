/*
 * Sixteen script commands and their property pages run from one table that binds command
 * parameters to attributes of a 3D graph, its axes, planes and plots. Static construction of the
 * registration object at the end builds the table, derives the records the framework reads and
 * registers them, so a command's index ties together its table row, handler and page callback.
 * When a command runs, an argument's text passes through the entry's converter, the target object
 * is found, and the text is parsed according to the attribute's field kind. The parsed values are
 * gathered per target and applied only once the whole command has parsed. The pages share the
 * bindings and the parser, while a second table of looks gives labels, ranges and the functions
 * that turn stored values back into the texts shown. Entry order matters, because a later entry
 * for the same target and attribute replaces the earlier value.
 */
#include "g3dcommands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "g3dobjects.h"
#include "gsdoc.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvgrc.h"
#include "qvstring.h"

// ---------------------------------------------------------------- converters

namespace {

// Trims spaces and tabs, then demands that the whole rest be a decimal number: " 12 " gives 12,
// "1.5" fails. Blank text leaves out untouched, but a failed parse has already written the leading
// digits (1 for "1.5"), which is why callers that care reset their variable on failure.
bool ReadInt(const std::string& text, long& out) {
  size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  out = std::strtol(t.c_str(), &end, 10);
  return end && *end == '\0';
}

}  // namespace

extern "C" {

// The converters share one contract: the text is rewritten in place for one entry, and a return of
// 0 makes Run skip that entry and leave its attribute alone. Here "Auto" becomes "XY" and other
// texts pass as they are.
int16_t QvConvAutoAsXY(uint16_t, uint16_t, std::string& text) {
  if (text == "Auto") text = "XY";
  return 1;
}
// A filter, not a translation. PositionAt writes the same attribute as Position and its entry
// comes later, so "Max" replaces a numeric position, while other words are skipped and let the
// number stand.
int16_t QvConvOnlyMinMax(uint16_t, uint16_t, std::string& text) {
  return text == "Min" || text == "Max" ? 1 : 0;
}
// Lets a yes/no parameter share an attribute with a colour parameter. "No" replaces the colour
// with "Transparent"; another text returns 0, so a colour set by an earlier entry survives. With
// BorderColor "Red" and Border "No" the border ends transparent.
int16_t QvConvNoAsTransparent(uint16_t, uint16_t, std::string& text) {
  if (text != "No") return 0;
  text = "Transparent";
  return 1;
}
// Numbers 0 to 15 become the colour's name from the framework's list. Other numbers, and texts
// that are not whole numbers, give "Transparent", so this entry is applied whatever the text was.
int16_t QvConvColorIndex(uint16_t, uint16_t, std::string& text) {
  long n = -1;
  // A failed read may have left leading digits in n, so it is put back out of range; otherwise
  // "3x" would count as colour 3.
  if (!ReadInt(text, n)) n = -1;
  std::string name;
  const int position = n >= 0 && n <= 15 ? QvChoiceFromValue(&QV_GRAPH_COLOR_LIST, static_cast<int32_t>(n)) : -1;
  text = position >= 0 && QvChoiceToText(&QV_GRAPH_COLOR_LIST, position, name) ? name : "Transparent";
  return 1;
}
// Index 1 to 16 picks a pattern text, and anything else falls to slot 0, "Empty". Several slots
// hold the same text, for example 3 and 5 both give "+++", so the index cannot be worked back from
// the pattern.
int16_t QvConvPatternIndex(uint16_t, uint16_t, std::string& text) {
  static const char* const kTexts[17] = {"Empty", "X X", "xxx", "+++", "===", "+++", "===", "| |", "/ /",
                                         ":::",   "|||", "\\\\ ", "| |", "___", "|||", ":::", ":::"};
  long n = 0;
  if (!ReadInt(text, n) || n < 1 || n > 16) n = 0;
  text = kTexts[n];
  return 1;
}
// Works with QvConvFillElseEmpty on FillType, whose entries follow those of FillIndex. With
// FillIndex "5", type "Solid" keeps colour 5 and empties the pattern; type "Fill" keeps the
// pattern "+++" and makes both colours transparent; "None" clears colour and pattern alike.
int16_t QvConvSolidElseTransparent(uint16_t, uint16_t, std::string& text) {
  if (text == "Solid") return 0;
  text = "Transparent";
  return 1;
}
int16_t QvConvFillElseEmpty(uint16_t, uint16_t, std::string& text) {
  if (text == "Fill") return 0;
  text = "Empty";
  return 1;
}
// Splits a grid choice of 0 to 3 into its low bit, as QvConvChoiceBit1 does for the high one. "2"
// gives "No" here and "Yes" there, "3" gives "Yes" in both. GridShown adds the two flags back into
// the same number.
int16_t QvConvChoiceBit0(uint16_t, uint16_t, std::string& text) {
  long n = 0;
  ReadInt(text, n);
  text = n == 1 || n == 3 ? "Yes" : "No";
  return 1;
}
int16_t QvConvChoiceBit1(uint16_t, uint16_t, std::string& text) {
  long n = 0;
  ReadInt(text, n);
  text = n == 2 || n == 3 ? "Yes" : "No";
  return 1;
}
// Turns the page's label kind into a label mode word that ValueFromText knows: "0" becomes
// "Decimal", "1" becomes "Column". Text outside 0 to 2 is passed on unchanged, so a script may
// also write the mode word itself.
int16_t QvConvDecimalColumnNone(uint16_t, uint16_t, std::string& text) {
  static const char* const kTexts[] = {"Decimal", "Column", "None"};
  long n = -1;
  if (ReadInt(text, n) && n >= 0 && n <= 2) text = kTexts[n];
  return 1;
}
// Writes the same label mode attribute as the label kind, from a later entry. Text that is not an
// index from 0 to 3 returns 0, so the mode chosen by the label kind is then kept.
int16_t QvConvNumberFormat(uint16_t, uint16_t, std::string& text) {
  static const char* const kTexts[] = {"Decimal", "Scientific", "Mixed", "Auto"};
  long n = -1;
  if (!ReadInt(text, n) || n < 0 || n > 3) return 0;
  text = kTexts[n];
  return 1;
}
// The parameter says whether the axes show, but the attribute says whether they are hidden, so the
// sense is turned over: "0" gives "Yes", hidden. Text that is not a whole number counts as 1 and
// gives "No". ShownWhenNotHidden makes the reverse turn for the page.
int16_t QvConvZeroAsYes(uint16_t, uint16_t, std::string& text) {
  long n = 1;
  if (!ReadInt(text, n)) n = 1;
  text = n == 0 ? "Yes" : "No";
  return 1;
}
int16_t QvConvSkipAtAuto(uint16_t, uint16_t, std::string& text) { return text == "@Auto" ? 0 : 1; }
// The mere presence of the parameter switches an attribute on, whatever its text. Giving BarSize,
// for instance, sets 1104 to "Yes" through this converter while separate entries carry the size
// itself to 1035 and 1036.
int16_t QvConvAlwaysYes(uint16_t, uint16_t, std::string& text) {
  text = "Yes";
  return 1;
}
// For the drop lines, where "No" has to overrule the line style that an earlier entry may have set
// on the same attribute. Another text returns 0 and leaves that style in place.
int16_t QvConvNoAsNone(uint16_t, uint16_t, std::string& text) {
  if (text != "No") return 0;
  text = "None";
  return 1;
}
// ValueFromText knows the keyword "Auto" without the sign, and for a count and flag field stores
// it as {0, 1}.
int16_t QvConvAtAutoAsAuto(uint16_t, uint16_t, std::string& text) {
  if (text == "@Auto") text = "Auto";
  return 1;
}
// The given text is ignored, so naming a grid count also returns the companion attribute to the
// data's own grid. The trailing space does no harm to keyword matching, since ValueFromText
// compares a trimmed copy.
int16_t QvConvAlwaysDataGrid(uint16_t, uint16_t, std::string& text) {
  text = "DataGrid ";
  return 1;
}
// ShortFromText turns the two words into numbers again, "Bands" into 1 and "Grids" into 0.
// Anything that does not read as 1 means grids.
int16_t QvConvBandsOrGrids(uint16_t, uint16_t, std::string& text) {
  long n = 0;
  ReadInt(text, n);
  text = n == 1 ? "Bands" : "Grids";
  return 1;
}
// One of three converters that fan SurfaceColoring out over four attributes. "Red" sets 1053 to
// Red, 1462 and 1145 to 0 and 1113 to 1. "Column" leaves the colour in 1053 alone, sets 1462 and
// 1145 to 1 and 1113 to 0.
int16_t QvConvColumnAsOne(uint16_t, uint16_t, std::string& text) {
  text = text == "Column" ? "1" : "0";
  return 1;
}
int16_t QvConvSkipColumn(uint16_t, uint16_t, std::string& text) { return text == "Column" ? 0 : 1; }
int16_t QvConvColumnAsZero(uint16_t, uint16_t, std::string& text) {
  text = text == "Column" ? "0" : "1";
  return 1;
}

}  // extern "C"

// ---------------------------------------------------------------- tables

namespace {

// One path from a parameter to an attribute. A parameter may have several entries, and several
// parameters may reach one attribute, in which case the last entry that is not skipped decides the
// value.
struct Entry {
  uint16_t parameter, attribute;
  // -1 stands for the whole value. 0 or 1 names one half of a two-part value: "7" for component 0
  // of {5, 4} gives {7, 4}.
  int16_t component;
  const char* type;  // null: the command's target
  Qv3DConverter converter;
};

// A row of the table plus the records registered from it. The framework is handed the addresses of
// these records, and they point into the vectors here, so after BuildCommands a Command must not
// move and its vectors must not grow.
struct Command {
  const char* name;
  const char* target;
  // The parameter whose text numbers the plane or plot to change; 0 where the target is the graph
  // or its axes, which need no number.
  uint16_t selector;
  // Ends with a 0, which is counted in the length handed to the framework. BuildCommands relies on
  // that last element when it inserts page fields.
  std::vector<uint16_t> parameters;
  std::vector<Entry> entries;
  // Filled at registration; the table below gives the fields above.
  CQvTypeRecord record{};
  CQvPageRecord page{};
  QV_ATTR_ID_LIST list{};
  // The same table as the page builder reads it, with the fields a page
  // shows besides the command's (read-only ones).
  std::vector<QvBindingEntry> bound{};
  QvBindingRecord binding{};
  std::vector<uint16_t> pageFields{};
  QV_ATTR_ID_LIST pageList{};
};

// ---------------------------------------------------------------- how the pages show

bool Number(const std::string& text, double& out);

// Six significant digits, which hides float noise such as 0.100000001 but also rounds large
// values: 1234567 is shown as 1.23457e+06.
std::string Printed(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// The 16-bit settings keep colours as palette numbers.
const char* const kColourNumbers[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
// The names, the texts and the swatches below run in parallel, and Looks passes their common
// length as 17. The last one, "Column", is not a colour and has -1 for its swatch.
const char* const kSurfaceColourItems[] = {"Black",  "Blue",    "Green",    "Cyan",   "Red",    "Magenta",
                                           "Brown",  "White",   "Dark Gray", "Lt Blue", "Lt Green", "Lt Cyan",
                                           "Lt Red", "Lt Magenta", "Yellow", "Bright White", "Column"};
const char* const kSurfaceColourTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                           "13", "14", "15", "Column"};
const int16_t kSurfaceSwatches[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1};

// The axes show while they are not hidden.
std::string ShownWhenNotHidden(CQvAttrObject*, const std::string& hidden) {
  return std::atof(hidden.c_str()) != 0 ? "0" : "1";
}
// A range end {value, mode}: a number, or automatic from the data.
const char* const kAutoItems[] = {"Auto"};
// A mode of 0 marks a fixed number, and another mode shows as "Auto": "2.5, 0" gives "2.5" and "0,
// 1" gives "Auto". Text that is not a pair is returned as it came. ValueFromText writes the same
// pair form.
std::string EndShown(CQvAttrObject*, const std::string& pair) {
  double v[2] = {0, 0};
  if (std::sscanf(pair.c_str(), " %lf , %lf", &v[0], &v[1]) != 2) return pair;
  return v[1] == 0 ? Printed(v[0]) : "Auto";
}
// A surface coloured from a column shows "Column".
std::string SurfaceColourShown(CQvAttrObject* plot, const std::string& colour) {
  // The colour handed in cannot tell whether it is in use, so the flag that QvConvColumnAsOne
  // writes is read from the plot itself.
  CQvAttrValue fromColumn(1462);
  return fromColumn.GetFrom(plot) && fromColumn.GetLong() != 0 ? "Column" : colour;
}
// The fitted plane's equation, fitted when it is on and not yet fitted.
std::string EquationShown(CQvAttrObject* plot, const std::string&) {
  std::string text;
  if (auto* line = dynamic_cast<CQvGraphDocObject*>(plot); line && line->GetInfoText(text)) return text;
  return "No regression plane is fitted";
}

// The bounds and the whole-number flag are stored in the look for the page. Run does not consult
// them, so a script's value is not held to this range here.
QvFieldLook Num(uint16_t field, const char* label, const char* group, double low, double high, bool whole = false) {
  QvFieldLook l{field, label, group, QvFieldKind::number};
  l.low = low;
  l.high = high;
  l.whole = whole;
  return l;
}
// A number box with one extra choice, "Auto". There is no separate text list, and ValueFromText
// accepts that word itself, as it does for a range end.
QvFieldLook End(uint16_t field, const char* label, const char* group) {
  QvFieldLook l{field, label, group, QvFieldKind::number, kAutoItems, nullptr, 1};
  l.shown = EndShown;
  return l;
}
// A colour as its palette number, whether the attribute reads as a number
// or, where it has a colour descriptor, as the colour's name.
std::string ColourShown(CQvAttrObject*, const std::string& colour) {
  // A number is only reprinted, and a name is looked up in the colour list and replaced by its
  // value, so both forms match the texts of kColourNumbers. A name not in the list is returned
  // unchanged.
  double n = 0;
  if (Number(colour, n)) return Printed(n);
  const int position = QvChoiceFromText(&QV_GRAPH_COLOR_LIST, QvTrim(colour).c_str());
  return position >= 0 ? std::to_string(QvChoiceValue(&QV_GRAPH_COLOR_LIST, position)) : colour;
}
// The names, number texts and swatches must each have at least the 16 elements stated here, as
// nothing checks their lengths.
QvFieldLook PaletteColour(uint16_t field, const char* label, const char* group) {
  QvFieldLook l{field, label, group, QvFieldKind::colour, QV_PALETTE_COLOUR_NAMES, kColourNumbers, 16,
                QV_PALETTE_COLOUR_NUMBERS};
  l.shown = ColourShown;
  return l;
}

// An axis's labels: numbers, the texts of a column or none; the numbers'
// form. Both set the axis's label mode (0 auto, 1 column, 2 none, 3
// decimal, 4 scientific, 5 mixed).
const char* const kLabelKindItems[] = {"Numbers", "Column Texts", "None"};
const char* const kLabelKindTexts[] = {"0", "1", "2"};
// The decimal, scientific and mixed modes are all numbers to this field, so mode 4 shows as "0"
// here and as "1" in FormatShown. The results are indexes that QvConvDecimalColumnNone reads back.
std::string LabelKindShown(CQvAttrObject*, const std::string& mode) {
  const int m = std::atoi(mode.c_str());
  return m == 1 ? "1" : m == 2 ? "2" : "0";
}
const char* const kFormatItems[] = {"Auto", "Decimal", "Scientific", "Mixed"};
// Not in counting order, because the page lists "Auto" first while QvConvNumberFormat has it at
// index 3. The order must follow kFormatItems, or a chosen format would be stored as another.
const char* const kFormatTexts[] = {"3", "0", "1", "2"};
// Modes 3 to 5 become format indexes 0 to 2. The rest, including column texts and no labels, show
// as "3", automatic.
std::string FormatShown(CQvAttrObject*, const std::string& mode) {
  const int m = std::atoi(mode.c_str());
  return m == 3 ? "0" : m == 4 ? "1" : m == 5 ? "2" : "3";
}
// The item count is taken from the array's type, but texts is a bare pointer: it must have at
// least N elements in the same order as items.
template <size_t N>
QvFieldLook Pick(uint16_t field, const char* label, const char* group, const char* const (&items)[N],
                 const char* const* texts, std::string (*shown)(CQvAttrObject*, const std::string&)) {
  QvFieldLook l{field, label, group, QvFieldKind::choice, items, texts, static_cast<uint16_t>(N)};
  l.shown = shown;
  return l;
}

// A list of the framework's (line styles, symbols) in its words, standing
// for the numbers the attributes keep.
QvFieldLook FromList(uint16_t field, const char* label, const char* group, const QV_CHOICE_LIST& list,
                     bool byNumber = true) {
  // An attribute with a descriptor of the list reads and takes the words.
  if (!byNumber) return {field, label, group, QvFieldKind::choice, list.ppItems, nullptr, list.nItems};
  // The look holds bare pointers, so the number texts need an owner that outlives it. One Store
  // serves a framework list: the strings, and the pointers into them.
  struct Store {
    std::vector<std::string> numbers;
    std::vector<const char*> texts;
  };
  // Static, so the texts last as long as the pages. A Store is held through unique_ptr so that it
  // stays where it is when the vector grows and looks made earlier keep valid pointers.
  static std::vector<std::pair<const QV_CHOICE_LIST*, std::unique_ptr<Store>>> stores;
  auto it = std::find_if(stores.begin(), stores.end(), [&](const auto& s) { return s.first == &list; });
  if (it == stores.end()) {
    auto store = std::make_unique<Store>();
    // Runs during registration, at static initialisation, so the framework's list has to be filled
    // by that time.
    for (int i = 0; i < list.nItems; ++i) store->numbers.push_back(std::to_string(QvChoiceValue(&list, i)));
    // A separate pass once the strings are complete. Taking c_str() while numbers still grows
    // would leave pointers to strings that have since moved.
    for (const std::string& n : store->numbers) store->texts.push_back(n.c_str());
    stores.emplace_back(&list, std::move(store));
    it = stores.end() - 1;
  }
  return {field, label, group, QvFieldKind::choice, list.ppItems, it->second->texts.data(), list.nItems};
}

// Yes/no fields whose keyword "No" clears a colour (a side, a border):
// ticked while the colour is not transparent.
std::string ShownWhenNotTransparent(CQvAttrObject* object, const std::string& colour) {
  // The colour may arrive as a number or as a word, so both forms of "no colour" are tested before
  // the box counts as ticked.
  return ColourShown(object, colour) == std::to_string(QV_COLOR_NONE) || strcasecmp(QvTrim(colour).c_str(), "Transparent") == 0
             ? "0"
             : "1";
}
// The reverse of a shown function: it turns the page's tick into the keyword the converters look
// for, because "0" would not be recognised as "No".
std::string YesOrNo(const std::string& tick) { return tick == "1" ? "Yes" : "No"; }
// Clearing the tick yields "No", which QvConvNoAsTransparent writes as a transparent colour.
// Ticking yields "Yes", which that converter skips, so ticking alone does not choose a colour.
QvFieldLook Switch(uint16_t field, const char* label, const char* group) {
  QvFieldLook l{field, label, group, QvFieldKind::check};
  l.shown = ShownWhenNotTransparent;
  l.taken = YesOrNo;
  return l;
}
std::string ShownWhenNonZero(CQvAttrObject*, const std::string& value) {
  return std::atof(value.c_str()) != 0 ? "1" : "0";
}
// A from other than 0 names the attribute to show where a field is bound to several. The ids used
// here are among that field's own bindings, for example 1495 for the grid lines, which also write
// 1517.
QvFieldLook Check(uint16_t field, const char* label, const char* group, uint16_t from = 0) {
  QvFieldLook l{field, label, group, QvFieldKind::check};
  l.shown = ShownWhenNonZero;
  l.from = from;
  return l;
}

// A plane lies in one of the box's three planes, at a value of the third
// axis or at its minimum or maximum.
const char* const kOrientationItems[] = {"XY", "XZ", "YZ"};
const char* const kOrientationTexts[] = {"1", "2", "3"};
const char* const kPositionItems[] = {"Minimum", "Maximum"};
const char* const kPositionTexts[] = {"Min", "Max"};
// Mode 0 is a number, 2 the maximum and the rest the minimum, matching what ValueFromText stores:
// "Max" becomes {0, 2} and is shown as "Max" again. Text that is not a pair comes back unchanged.
std::string PositionShown(CQvAttrObject*, const std::string& pair) {
  double v[2] = {0, 0};
  if (std::sscanf(pair.c_str(), " %lf , %lf", &v[0], &v[1]) != 2) return pair;
  return v[1] == 0 ? Printed(v[0]) : v[1] == 2 ? "Max" : "Min";
}
// A plane's fill: a solid colour, a pattern, or none (the keywords the
// fill type's bindings read).
const char* const kFillTypeItems[] = {"Solid", "Pattern", "None"};
const char* const kFillTypeTexts[] = {"Solid", "Fill", "None"};
// The type is not stored but worked out from the plane. The pattern is tested first, so a plane
// with a pattern shows "Fill" whatever its fill colour is. An object that is not a plane gives
// empty text.
std::string FillTypeShown(CQvAttrObject* object, const std::string&) {
  auto* plane = dynamic_cast<CQv3DGrid*>(object);
  if (!plane) return {};
  if (plane->Get().fillPattern != 0) return "Fill";
  return plane->Get().fillColor == QV_COLOR_NONE ? "None" : "Solid";
}
// The fill index is shown by the plane's fill colour, the palette number
// it last set.
std::string FillIndexShown(CQvAttrObject* object, const std::string&) {
  // The missing plane and the transparent colour both end outside 0 to 15 and show as empty text,
  // not as a misleading 0.
  auto* plane = dynamic_cast<CQv3DGrid*>(object);
  const int n = plane ? plane->Get().fillColor : -1;
  return n >= 0 && n <= 15 ? std::to_string(n) : std::string();
}

// An axis's grid lines: on the floor and on the back wall (the two bits of
// the axis's share of the grid mask), read as one choice.
const char* const kGridItems[] = {"None", "Floor", "Back Wall", "Floor and Back Wall"};
const char* const kGridTexts[] = {"0", "1", "2", "3"};
// Z's lines run up the two back walls.
const char* const kZGridItems[] = {"None", "XZ Wall", "YZ Wall", "Both Walls"};
// Adds 1 for the first grid flag and 2 for the second, so both set gives "3". This is the number
// the two choice-bit converters take apart again, and kGridTexts must keep that meaning.
template <int Axis>
std::string GridShown(CQvAttrObject* object, const std::string&) {
  auto* axes = dynamic_cast<CQvGcAxes3D*>(object);
  if (!axes) return {};
  return std::to_string((axes->Get().gridA[Axis] ? 1 : 0) + (axes->Get().gridB[Axis] ? 2 : 0));
}
// An axis's ticks are a given spacing, or spread over a number of intervals.
const char* const kStepModeItems[] = {"Number of Intervals", "Tick Spacing"};
const char* const kStepModeTexts[] = {"0", "1"};
std::string StepModeShown(CQvAttrObject*, const std::string& mode) { return mode == "1" ? "1" : "0"; }

// A count that may be automatic {count, automatic}.
std::string CountShown(CQvAttrObject*, const std::string& pair) {
  // The second number is a flag, so "20, 0" shows "20" and "20, 1" shows "Auto", hiding the count.
  double v[2] = {0, 0};
  if (std::sscanf(pair.c_str(), " %lf , %lf", &v[0], &v[1]) != 2) return pair;
  return v[1] != 0 ? "Auto" : Printed(v[0]);
}
// Like End, a number box with the single extra choice "Auto", but for whole counts within bounds.
// The from id matters where the field's first binding is not the count, as with the gridded
// surface's 1286 and 1287.
QvFieldLook Count(uint16_t field, const char* label, const char* group, double low, double high,
                  uint16_t from = 0) {
  QvFieldLook l{field, label, group, QvFieldKind::number, kAutoItems, nullptr, 1};
  l.low = low;
  l.high = high;
  l.whole = true;
  l.shown = CountShown;
  l.from = from;
  return l;
}
// An output grid {count, kind}: the data's own, a coarser or a finer one.
const char* const kOutputGridItems[] = {"Data Grid", "Coarse Grid", "Fine Grid"};
const char* const kOutputGridTexts[] = {"DataGrid", "Coarse", "Fine"};
// Kinds 1 and 2 show as coarse and those above 3 as fine; 0 and 3 fall to the data's grid.
// ValueFromText writes 2 for "Coarse" and 4 for "Fine", so a choice made on the page is shown
// again as itself.
std::string OutputGridShown(CQvAttrObject*, const std::string& pair) {
  double v[2] = {0, 0};
  if (std::sscanf(pair.c_str(), " %lf , %lf", &v[0], &v[1]) != 2) return pair;
  const int kind = static_cast<int>(v[1]);
  return kind == 1 || kind == 2 ? "Coarse" : kind > 3 ? "Fine" : "DataGrid";
}
// The irregular surface is always gridded on the data's grid: shown, not set.
std::string OutputGridWords(CQvAttrObject* plot, const std::string& pair) {
  // A read-only field has no list to translate its keyword, so the wording of kOutputGridItems is
  // produced here.
  const std::string kind = OutputGridShown(plot, pair);
  return kind == "Coarse" ? "Coarse Grid" : kind == "Fine" ? "Fine Grid" : "Data Grid";
}
// Scattered points go onto the grid by distance weighting or from the
// nearest point.
const char* const kMethodItems[] = {"Inverse Distance", "Nearest Point"};
const char* const kMethodTexts[] = {"0", "1"};
std::string MethodShown(CQvAttrObject*, const std::string& method) { return method == "1" ? "1" : "0"; }

// The field the regression page shows the plane's equation in.
constexpr uint16_t kEquationField = 3200;

// Keyed by command name, which must match the table in BuildCommands exactly or the looks are not
// found. Built once on first use and kept, because the page bindings point straight into these
// vectors.
const std::vector<std::pair<const char*, std::vector<QvFieldLook>>>& Looks() {
  static const std::vector<std::pair<const char*, std::vector<QvFieldLook>>> looks = [] {
    QvFieldLook show{3030, "&Show axes", nullptr, QvFieldKind::check};
    show.shown = ShownWhenNotHidden;
    QvFieldLook surface{3158, "&Surface Color", "Surface", QvFieldKind::colour, kSurfaceColourItems,
                        kSurfaceColourTexts, 17, kSurfaceSwatches};
    surface.shown = SurfaceColourShown;
    QvFieldLook bands{3037, "Color &bands", "Surface", QvFieldKind::check};
    // Its field is not a parameter of the command. BuildCommands notices that and adds it to the
    // page alone.
    QvFieldLook equation{kEquationField, "Regression &Equation", "Regression Plane", QvFieldKind::readOnly};
    equation.shown = EquationShown;
    // The items stand for the keywords "Min" and "Max", which the position attribute takes
    // directly, so the separate PositionAt field is left out of this page.
    QvFieldLook position{1171, "&Position", "Plane", QvFieldKind::number, kPositionItems, kPositionTexts, 2};
    position.shown = PositionShown;
    QvFieldLook fillIndex = Num(3095, "Fill &Index", "Border and Fill", 0, 16, true);
    fillIndex.shown = FillIndexShown;
    fillIndex.from = 1142;
    QvFieldLook barSize = Num(1037, "Bar &Size", "Bars", 0, 1e6);
    barSize.from = 1035;
    // Any drop-line setting of these pages fits the plane; "No" takes the
    // drop lines away.
    QvFieldLook dropToPlane = Check(1116, "Drop lines to the &regression plane", "Drop Lines", 1118);
    // The default tick text "0" would pass through QvConvNoAsNone unnoticed; the keyword "No" is
    // what removes the lines.
    dropToPlane.taken = YesOrNo;
    // The irregular surface shares these ids with the gridded one, where they are editable counts.
    // Here they are command parameters already, so BuildCommands adds no page field for them.
    QvFieldLook xGrid{1284, "X &Grid", "Gridding", QvFieldKind::readOnly};
    xGrid.shown = OutputGridWords;
    QvFieldLook yGrid{1285, "Y G&rid", "Gridding", QvFieldKind::readOnly};
    yGrid.shown = OutputGridWords;
    return std::vector<std::pair<const char*, std::vector<QvFieldLook>>>{
        {"Set3DAxesLabelsSpecs",
         {Pick(3108, "X &Labels", "X Axis", kLabelKindItems, kLabelKindTexts, LabelKindShown),
          Pick(3104, "X &Number Format", "X Axis", kFormatItems, kFormatTexts, FormatShown),
          {3103, "X Label &Column", "X Axis", QvFieldKind::text}, Num(3115, "X &Decimals", "X Axis", 0, 10, true),
          Pick(3128, "Y L&abels", "Y Axis", kLabelKindItems, kLabelKindTexts, LabelKindShown),
          Pick(3124, "Y N&umber Format", "Y Axis", kFormatItems, kFormatTexts, FormatShown),
          {3123, "Y Label C&olumn", "Y Axis", QvFieldKind::text}, Num(3135, "Y D&ecimals", "Y Axis", 0, 10, true),
          Pick(3144, "Z La&bels", "Z Axis", kLabelKindItems, kLabelKindTexts, LabelKindShown),
          Pick(3143, "Z Nu&mber Format", "Z Axis", kFormatItems, kFormatTexts, FormatShown),
          {3142, "Z Label Colu&mn", "Z Axis", QvFieldKind::text}, Num(3149, "Z Decima&ls", "Z Axis", 0, 10, true),
          Num(1181, "Label &Size", nullptr, 1, 144, true), PaletteColour(1692, "Label Colo&r", nullptr),
          Pick(3111, "X &Grid Lines", "X Axis", kGridItems, kGridTexts, GridShown<0>),
          Pick(3131, "Y &Grid Lines", "Y Axis", kGridItems, kGridTexts, GridShown<1>),
          Pick(3147, "Z &Grid Lines", "Z Axis", kZGridItems, kGridTexts, GridShown<2>)}},
        {"Set3DViewSphericalUnits",
         {Num(1002, "&Tilt (degrees)", "View", -90, 90), Num(1001, "&Rotation (degrees)", "View", -360, 360),
          Num(1101, "&Distance", "View", 0, 1e6)}},
        {"Set3DWorkBoxSpecs",
         {Num(1494, "Box &X", "Work Box", 0.001, 1e6), Num(1516, "Box &Y", "Work Box", 0.001, 1e6),
          Num(1525, "Box &Z", "Work Box", 0.001, 1e6)}},
        {"Set3DAxesSpecs",
         {show, End(3110, "X M&inimum", "Ranges"), End(3109, "X M&aximum", "Ranges"),
          End(3130, "Y Mi&nimum", "Ranges"), End(3129, "Y Ma&ximum", "Ranges"), End(3146, "Z Minim&um", "Ranges"),
          End(3145, "Z Maximu&m", "Ranges"), Num(1682, "Axis &Line Width", "Lines", 0, 99),
          Num(3098, "Mar&k Width", "Lines", 0, 99), Num(1426, "Mark Len&gth", "Lines", 0, 10),
          Num(3117, "X &Step", "Ticks", 0, 1e30), Pick(3118, "X Step M&ode", "Ticks", kStepModeItems, kStepModeTexts, StepModeShown),
          Num(3137, "Y S&tep", "Ticks", 0, 1e30), Pick(3138, "Y Step Mo&de", "Ticks", kStepModeItems, kStepModeTexts, StepModeShown),
          Num(3150, "Z St&ep", "Ticks", 0, 1e30), Pick(3151, "Z Step Mod&e", "Ticks", kStepModeItems, kStepModeTexts, StepModeShown)}},
        {"SetSurfacePlotAtt",
         {surface, bands, PaletteColour(1038, "&Other Side Color", "Surface"),
          Num(1699, "&Line Width", "Surface", 0, 99), Switch(1105, "Show o&ther side", "Surface"),
          Switch(1107, "Show &bottom", "Sides"), Switch(1114, "Show to&p", "Sides"),
          PaletteColour(3159, "To&p Color", "Sides"), Check(1182, "S&witch sides", "Sides"),
          {1072, "Color Le&vels", "Surface", QvFieldKind::text}}},
        {"Set3DScatterPlotAtt",
         {PaletteColour(1397, "Symbol &Color", "Symbols"), FromList(1714, "Symbol S&hape", "Symbols", QV_GRAPH_SYMBOL_LIST, false),
          Num(1399, "Symbol Si&ze", "Symbols", 0, 10), Num(1398, "Symbol S&tep", "Symbols", -32767, 32767, true),
          Num(1699, "&Line Width", "Line", 0, 99)}},
        {"Set3DRegressPlotAtt",
         {equation, PaletteColour(1397, "Symbol &Color", "Symbols"),
          FromList(1714, "Symbol S&hape", "Symbols", QV_GRAPH_SYMBOL_LIST, false), Num(1399, "Symbol Si&ze", "Symbols", 0, 10),
          Num(1398, "Symbol S&tep", "Symbols", -32767, 32767, true),
          PaletteColour(3078, "&Plane Color", "Regression Plane"),
          Count(3075, "&X Mesh Lines", "Regression Plane", 2, 1000), Count(3076, "&Y Mesh Lines", "Regression Plane", 2, 1000),
          Num(1699, "Plane &Line Width", "Regression Plane", 0, 99)}},
        {"Set3DAxesGridItemSpecs",
         {Pick(3077, "&Orientation", "Plane", kOrientationItems, kOrientationTexts, nullptr),
          {3079, nullptr, nullptr, QvFieldKind::omitted}, position, Check(3052, "&Axes on the plane", "Plane"),
          Check(1707, "&Grid lines", "Grid", 1495), FromList(3169, "First Grid &Style", "Grid", QV_GRAPH_LINESTYLE_LIST),
          FromList(3170, "Second Grid S&tyle", "Grid", QV_GRAPH_LINESTYLE_LIST),
          PaletteColour(3046, "Grid &Color", "Grid"), Num(1699, "Grid Line &Width", "Grid", 0, 99),
          Switch(1108, "&Border", "Border and Fill"), PaletteColour(3023, "Border Colo&r", "Border and Fill"),
          Pick(3038, "&Fill Type", "Border and Fill", kFillTypeItems, kFillTypeTexts, FillTypeShown), fillIndex}},
        {"Set3DBarPlotAtt",
         {PaletteColour(3018, "Bar &Color", "Bars"), barSize}},
        {"Set3DRegressDropLinePlotAtt",
         {dropToPlane, FromList(1685, "Drop Line &Style", "Drop Lines", QV_GRAPH_LINESTYLE_LIST),
          PaletteColour(1117, "Drop Line &Color", "Drop Lines"), Num(1686, "Drop Line &Width", "Drop Lines", 0, 99)}},
        {"Set3DScatterDropLinePlotAtt",
         {dropToPlane, FromList(1685, "Drop Line &Style", "Drop Lines", QV_GRAPH_LINESTYLE_LIST),
          PaletteColour(1117, "Drop Line &Color", "Drop Lines"), Num(1042, "Drop Line &Base", "Drop Lines", -1e30, 1e30)}},
        {"Set3DSplineOtherInfo",
         {Pick(1281, "&X Grid", "Spline Grid", kOutputGridItems, kOutputGridTexts, OutputGridShown),
          Pick(1282, "&Y Grid", "Spline Grid", kOutputGridItems, kOutputGridTexts, OutputGridShown)}},
        {"SetGriddedSurfaceOtherInfo",
         {Count(1284, "&X Grid Points", "Data Grid", 2, 1000, 1286), Count(1285, "&Y Grid Points", "Data Grid", 2, 1000, 1287)}},
        {"SetIrrSurfaceOtherInfo",
         {End(3110, "X M&inimum", "Grid Range"), End(3109, "X M&aximum", "Grid Range"),
          End(3130, "Y Mi&nimum", "Grid Range"), End(3129, "Y Ma&ximum", "Grid Range"), xGrid, yGrid,
          Pick(1471, "Gridding &Method", "Gridding", kMethodItems, kMethodTexts, MethodShown)}},
    };
  }();
  return looks;
}

// Filled by BuildCommands and indexed by the Handler and PageCallback templates, whose function
// pointers have no other way to know their command.
Command* g_commands[16];

#define E(p, a, c) Entry{p, a, -1, nullptr, c}
#define N nullptr

void BuildCommands() {
  // The table lives in a function static, so its address stays fixed for the records that point to
  // it. Within a command the entries are ordered so that overriding parameters come last, for
  // example PositionAt after Position. A seventeenth command needs the array sizes, the loops and
  // both callback lists extended too.
  static Command commands[16] = {
      {"Set3DAxesGridItemSpecs", "Grid3D", 1169,
       {1165, 1169, 3077, 3079, 1171, 1707, 3169, 3170, 3046, 1699, 1108, 3023, 3052, 3038, 3095, 0},
       {E(3077, 1355, QvConvAutoAsXY), E(1707, 1495, N), E(1707, 1517, N), E(3169, 1488, N),
        E(3170, 1510, N), E(3046, 1487, N), E(3046, 1509, N), E(1699, 1489, QvLineConverter),
        E(1699, 1511, QvLineConverter), E(3023, 1044, N), E(3095, 1325, QvConvColorIndex),
        E(3095, 1142, QvConvColorIndex), E(3095, 1144, QvConvPatternIndex),
        E(3038, 1325, QvConvSolidElseTransparent), E(3038, 1142, QvConvSolidElseTransparent),
        E(3038, 1144, QvConvFillElseEmpty), E(1171, 1171, N), E(3079, 1171, QvConvOnlyMinMax),
        E(1108, 1044, QvConvNoAsTransparent), E(3052, 1338, N)}},
      {"Set3DAxesLabelsSpecs", "Axes3D", 0,
       {1165, 1692, 1181, 3108, 3104, 3115, 3103, 3128, 3124, 3135, 3123, 3144, 3143, 3149, 3142, 3113,
        3133, 3148, 3111, 3131, 3147, 0},
       {E(1692, 1156, N), E(1181, 1162, QvTextConverter), E(3108, 1221, QvConvDecimalColumnNone),
        E(3104, 1221, QvConvNumberFormat), E(3115, 1216, N), E(3103, 1200, N),
        E(3128, 1222, QvConvDecimalColumnNone), E(3124, 1222, QvConvNumberFormat), E(3135, 1217, N),
        E(3123, 1201, N), E(3144, 1223, QvConvDecimalColumnNone), E(3143, 1223, QvConvNumberFormat),
        E(3149, 1218, N), E(3142, 1202, N), E(3113, 1212, N), E(3133, 1213, N), E(3148, 1214, N),
        E(3111, 1293, QvConvChoiceBit0), E(3111, 1296, QvConvChoiceBit1),
        E(3131, 1294, QvConvChoiceBit0), E(3131, 1297, QvConvChoiceBit1),
        E(3147, 1295, QvConvChoiceBit0), E(3147, 1298, QvConvChoiceBit1)}},
      {"Set3DAxesSpecs", "Axes3D", 0,
       {1165, 3012, 3013, 3114, 3134, 3057, 3030, 1424, 3110, 3130, 3146, 3109, 3129, 3145, 3117, 3137,
        3150, 3118, 3138, 3151, 1682, 1426, 3098, 0},
       {{3013, 1014, 0, "Graph3D", QvConvSkipAtAuto}, {3012, 1014, 1, "Graph3D", QvConvSkipAtAuto},
        {3114, 1341, 0, "Graph3D", QvConvSkipAtAuto}, {3134, 1341, 1, "Graph3D", QvConvSkipAtAuto},
        E(3057, 1017, N), E(3030, 1183, QvConvZeroAsYes), E(1424, 1424, N),
        E(1682, 1019, QvLineConverter), E(1426, 1426, N), E(3098, 1428, QvLineConverter),
        E(3110, 1025, N), E(3109, 1021, N), E(3117, 1412, N), E(3118, 1419, N), E(3130, 1026, N),
        E(3129, 1022, N), E(3137, 1413, N), E(3138, 1420, N), E(3146, 1027, N), E(3145, 1023, N),
        E(3150, 1414, N), E(3151, 1421, N)}},
      {"Set3DBarPlotAtt", "SurfacePlot", 1340, {1165, 1340, 3018, 1037, 0},
       {E(3018, 1457, N), E(3018, 1053, N), E(1037, 1104, QvConvAlwaysYes), E(1037, 1035, N),
        E(1037, 1036, N)}},
      {"Set3DRegressDropLinePlotAtt", "Line3DPlot", 1340, {1165, 1340, 1116, 1117, 1685, 1686, 0},
       {E(1116, 1361, QvConvAlwaysYes), E(1685, 1118, N), E(1116, 1118, QvConvNoAsNone),
        E(1117, 1117, N), E(1686, 1119, QvLineConverter)}},
      {"Set3DRegressPlotAtt", "Line3DPlot", 1340,
       {1165, 1340, 1397, 1714, 1399, 1398, 3078, 3075, 3076, 1699, 0},
       {E(1397, 1397, N), E(1714, 1402, N), E(1399, 1399, N), E(1398, 1398, N), E(3078, 1335, N),
        E(3075, 1284, N), E(3076, 1285, N), E(1699, 1337, QvLineConverter)}},
      {"Set3DScatterDropLinePlotAtt", "Line3DPlot", 1340, {1165, 1340, 1116, 1117, 1685, 1042, 0},
       {E(1685, 1118, N), E(1116, 1118, QvConvNoAsNone), E(1117, 1117, N), E(1042, 1042, N)}},
      {"Set3DScatterPlotAtt", "Line3DPlot", 1340, {1165, 1340, 1397, 1714, 1399, 1398, 1699, 1083, 0},
       {E(1397, 1397, N), E(1714, 1402, N), E(1399, 1399, N), E(1398, 1398, N),
        E(1699, 1237, QvLineConverter), E(1083, 1083, N)}},
      {"Set3DSplineOtherInfo", "SurfacePlot", 1340, {1165, 1340, 1281, 1282, 1464, 0},
       {E(1281, 1288, N), E(1282, 1289, N)}},
      {"Set3DViewAxesUnits", "Graph3D", 0, {1165, 1002, 1001, 1101, 0}, {}},
      {"Set3DViewSphericalUnits", "Graph3D", 0, {1165, 1002, 1001, 1101, 0},
       {E(1002, 1002, N), E(1001, 1001, N), E(1101, 1101, N)}},
      {"Set3DViewWorkBoxUnits", "Graph3D", 0, {1165, 3121, 3141, 3152, 0}, {}},
      {"Set3DWorkBoxSpecs", "Graph3D", 0, {1165, 1115, 1494, 1516, 1525, 0},
       {E(1115, 1115, N), E(1494, 1494, N), E(1516, 1516, N), E(1525, 1525, N)}},
      {"SetGriddedSurfaceOtherInfo", "SurfacePlot", 1340, {1165, 1340, 1284, 1285, 1464, 0},
       {E(1284, 1288, QvConvAlwaysDataGrid), E(1285, 1289, QvConvAlwaysDataGrid),
        E(1284, 1286, QvConvAtAutoAsAuto), E(1285, 1287, QvConvAtAutoAsAuto)}},
      {"SetIrrSurfaceOtherInfo", "SurfacePlot", 1340,
       {1165, 1340, 3110, 3109, 1284, 3130, 3129, 1285, 1485, 1506, 1471, 1464, 0},
       {E(3110, 1484, N), E(3109, 1483, N), E(1284, 1288, QvConvAlwaysDataGrid), E(3130, 1505, N),
        E(3129, 1504, N), E(1285, 1289, QvConvAlwaysDataGrid), E(1471, 1471, N)}},
      {"SetSurfacePlotAtt", "SurfacePlot", 1340,
       {1165, 1340, 1105, 1038, 1107, 3158, 1114, 3159, 1182, 1699, 1083, 1072, 3037, 0},
       {E(1038, 1039, N), E(1105, 1039, QvConvNoAsTransparent), E(3158, 1053, QvConvSkipColumn),
        E(3158, 1462, QvConvColumnAsOne), E(3158, 1145, QvConvColumnAsOne),
        E(3158, 1113, QvConvColumnAsZero), E(1107, 1053, QvConvNoAsTransparent),
        E(3159, 1457, QvConvSkipColumn), E(1114, 1457, QvConvNoAsTransparent), E(1182, 1182, N),
        E(1699, 1237, QvLineConverter), E(1083, 1083, N), E(1072, 1072, N),
        E(3037, 1136, QvConvBandsOrGrids)}},
  };
  for (int i = 0; i < 16; ++i) {
    Command& c = commands[i];
    g_commands[i] = &c;
    // Points into the parameters vector, which is not changed after this. The page fields below
    // start as a copy so that additions there do not reach the list scripts see.
    c.list = {static_cast<uint16_t>(c.parameters.size()), c.parameters.data()};
    for (const Entry& e : c.entries)
      c.bound.push_back({e.parameter, e.attribute, e.component, e.converter, e.type, nullptr});
    // Plots are filed as plots; the others under their own names.
    const std::string target = c.target;
    // This name and the list name derived from it both end up in the binding: null for the graph,
    // "Plot" for the two plot kinds, and the target's own name for axes and planes.
    const char* second = target == "Graph3D" ? nullptr
                         : target == "SurfacePlot" || target == "Line3DPlot" ? "Plot"
                                                                             : c.target;
    // The graph's properties show its axes', first plane's and first
    // plot's pages too: those objects are drawn, and picked, with it.
    const char* list = target == "Graph3D" ? nullptr : second;
    c.pageFields = c.parameters;
    // Adds the read-only page fields that are not parameters. For the regression plot the list
    // ending in 1699, 0 comes to end in 1699, 3200, 0, with the closing 0 still last. The addition
    // goes into bound and not entries, so Run never meets it.
    for (const auto& [name, looks] : Looks())
      if (std::string(name) == c.name)
        for (const QvFieldLook& l : looks)
          if (l.kind == QvFieldKind::readOnly &&
              std::find(c.parameters.begin(), c.parameters.end(), l.field) == c.parameters.end()) {
            // Shown on the page only: scripts neither give nor get it.
            c.pageFields.insert(c.pageFields.end() - 1, l.field);
            c.bound.push_back({l.field, 1361, -1, nullptr, nullptr, nullptr});
          }
    // The pointers and counts are taken only now, because the insertions above may have moved both
    // vectors to new storage.
    c.pageList = {static_cast<uint16_t>(c.pageFields.size()), c.pageFields.data()};
    c.binding = {c.selector, 0, c.bound.data(), static_cast<uint16_t>(c.bound.size()), c.target,
                 second, nullptr, nullptr, list, nullptr};
    // A second pass, since assigning the whole binding above would wipe looks set before it. A
    // command without an entry in Looks keeps the defaults.
    for (const auto& [name, looks] : Looks())
      if (std::string(name) == c.name) {
        c.binding.looks = looks.data();
        c.binding.lookCount = static_cast<uint16_t>(looks.size());
      }
  }
}
#undef E
#undef N

// ---------------------------------------------------------------- applying

bool Number(const std::string& text, double& out) {
  // The whole trimmed text must be a finite number: empty text, "5mm", "nan" and an overflowing
  // "1e400" are refused. out may be written even when the result is false.
  const std::string t = QvTrim(text);
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return !t.empty() && end && *end == '\0' && std::isfinite(out);
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A keyword or number as the value of a 16-bit setting.
bool ShortFromText(const std::string& text, double& out) {
  // Tries a number, then the fixed keywords, then the framework's lists. The first match wins, so
  // "None" is 0 here without the lists being asked, and a word found in two lists takes its value
  // from the earlier one, colours first.
  const std::string t = QvTrim(text);
  if (Number(t, out)) return true;
  static const std::pair<const char*, int> kWords[] = {
      {"Yes", 1}, {"No", 0}, {"On", 1}, {"Off", 0}, {"None", 0}, {"Transparent", -1},
      {"XY", 1},  {"XZ", 2}, {"YZ", 3}, {"Bands", 1}, {"Grids", 0}};
  for (auto [word, value] : kWords)
    if (Same(t, word)) {
      out = value;
      return true;
    }
  for (const QV_CHOICE_LIST* list : {&QV_GRAPH_COLOR_LIST, &QV_GRAPH_LINESTYLE_LIST, &QV_GRAPH_FILL_LIST,
                                     &QV_GRAPH_SYMBOL_LIST}) {
    const int position = QvChoiceFromText(list, t.c_str());
    if (position >= 0) {
      out = QvChoiceValue(list, position);
      return true;
    }
  }
  return false;
}

// Finds the static field table for the object's class. The null for another class makes
// ValueFromText fall back on the value's own text parsing.
const Qv3DFieldTable* TableOf(CQvAttrObject* o) {
  if (dynamic_cast<CQvGcGraph3D*>(o)) return &CQvGcGraph3D::kTable;
  if (dynamic_cast<CQvGcAxes3D*>(o)) return &CQvGcAxes3D::kTable;
  if (dynamic_cast<CQv3DGrid*>(o)) return &CQv3DGrid::kTable;
  if (dynamic_cast<CQvSurfacePlot*>(o)) return &CQvSurfacePlot::kTable;
  if (dynamic_cast<CQvLine3DPlot*>(o)) return &CQvLine3DPlot::kTable;
  return nullptr;
}

// The value of an attribute from a text, in the attribute's own form.
bool ValueFromText(CQvAttrObject* target, uint16_t id, int16_t component, const std::string& text,
                   CQvAttrValue& value) {
  const Qv3DFieldTable* table = TableOf(target);
  const Qv3DField* f = table ? table->Find(id) : nullptr;
  const std::string t = QvTrim(text);
  double d = 0;
  if (component >= 0) {
    // One part of a two-part value: the other part stays.
    double pair[2] = {0, 0};
    if (!value.GetFrom(target) || value.GetNumbers(pair, 2) != 2 || !Number(t, d)) return false;
    pair[component] = d;
    value.SetNumbers(pair, 2);
    return true;
  }
  // Without a field record the kind is unknown, so the attribute value parses the text by its own
  // rules.
  if (!f) return value.FromText(t.c_str());
  // The axes' label modes are written as the words the label converters
  // make of the page's choices.
  if (id == 1221 || id == 1222 || id == 1223) {
    // The index is the stored mode, the numbering that LabelKindShown and FormatShown read, so
    // this order must not change. "Scientific" stores 4. A text that matches none goes on to the
    // parsing by field kind.
    static const char* const kModes[] = {"Auto", "Column", "None", "Decimal", "Scientific", "Mixed"};
    for (int m = 0; m < 6; ++m)
      if (Same(t, kModes[m])) {
        value.SetLong(m);
        return true;
      }
  }
  switch (f->kind) {
    case Qv3DField::Short:
      if (!ShortFromText(t, d)) return false;
      // The fraction is dropped toward zero, so "2.9" is stored as 2.
      value.SetLong(static_cast<int32_t>(d));
      return true;
    case Qv3DField::Float:
      if (!Number(t, d)) return false;
      value.SetDouble(d);
      return true;
    case Qv3DField::Text:
      // Stores the text as given, not the trimmed copy, so blanks that belong to it are kept.
      value.SetString(text);
      return true;
    // The pair is a value and a mode: "2.5" gives {2.5, 0}, "Auto" or "Min" gives {0, 1} and "Max"
    // gives {0, 2}. EndShown and PositionShown rely on these modes.
    case Qv3DField::FloatMode: {
      double pair[2] = {0, 0};
      if (Same(t, "Min") || Same(t, "Auto")) pair[1] = 1;
      else if (Same(t, "Max")) pair[1] = 2;
      else if (!Number(t, pair[0])) return false;
      value.SetNumbers(pair, 2);
      return true;
    }
    case Qv3DField::CountFlag: {
      // {count, flag}: "Auto", the data's grid, a count, or a coarse or fine
      // grid of a count.
      // "Coarse" or "Fine" alone keeps the count the plot has.
      double pair[2] = {0, 0};
      // Reads what follows the grid word: " 20" puts 20 in the count and fails if it is not a
      // number. With nothing after the word the present count is fetched from the target, and it
      // stays 0 if that cannot be read.
      const auto countOr = [&](const std::string& rest) {
        if (!QvTrim(rest).empty()) return Number(rest, pair[0]);
        double now[2] = {0, 0};
        CQvAttrValue current(id);
        if (current.GetFrom(target) && current.GetNumbers(now, 2) == 2) pair[0] = now[0];
        return true;
      };
      // "Coarse 20" gives {20, 2}, "Fine 40" gives {40, 4} and a plain "30" gives {30, 0}. If the
      // rest after a grid word is not a number, the chain falls through to Number, which refuses
      // the whole text. "Auto" and "DataGrid" match in any case, the two prefixes only as written.
      if (Same(t, "Auto")) pair[1] = 1;
      else if (Same(t, "DataGrid")) pair[1] = 0;
      else if (t.rfind("Coarse", 0) == 0 && countOr(t.substr(6))) pair[1] = 2;
      else if (t.rfind("Fine", 0) == 0 && countOr(t.substr(4))) pair[1] = 4;
      else if (!Number(t, pair[0])) return false;
      value.SetNumbers(pair, 2);
      return true;
    }
  }
  return false;
}

// A missing or empty number means the first plane or plot. Text that is not a number gives 0,
// which TargetOf turns down, so a mistyped number does not quietly change the first one.
long Selector(CQvCommand* c, uint16_t id) {
  const char* t = c->GetArgumentText(id);
  long n = 1;
  if (t && *t && !ReadInt(t, n)) n = 0;
  return n;
}

// Finds the object an entry writes to, or null, which Run reports as a refusal. The graph and the
// axes return before the selector is read, since their commands have none.
CQvAttrObject* TargetOf(CQvGcGraph3D* graph, const char* type, CQvCommand* c, uint16_t selector) {
  const std::string t = type;
  if (t == "Graph3D") return graph;
  if (t == "Axes3D") return graph->GetAxes3D(true);
  const long n = Selector(c, selector);
  if (t == "Grid3D") return n >= 1 && n <= 8 ? graph->GetPlane(static_cast<int16_t>(n), true) : nullptr;
  // Plot n of the graph's plot list, of the command's kind.
  CQvObject* plot = nullptr;
  // The upper bound keeps the cast to 16 bits exact; without it 65537 would wrap round to plot 1.
  if (n < 1 || n > 32767 || !graph->GetChildAt("Plot", static_cast<int16_t>(n), plot) || !plot)
    return nullptr;
  // A plot of the other kind becomes null through the cast, so a surface command aimed at a line
  // plot is refused instead of setting attributes that plot does not use.
  if (t == "SurfacePlot") return dynamic_cast<CQvSurfacePlot*>(plot);
  return dynamic_cast<CQvLine3DPlot*>(plot);
}

void Refuse(const std::string& text) {
  QvReportError(QV_MSG_GENERIC, text.c_str(), -1, -1);
}

// Works in two passes. The first converts and parses every given argument and returns 0 at the
// first refusal, before anything has been applied; the second applies the gathered values target
// by target. Without a graph the command is refused at once.
int16_t Run(const Command& cmd, CQvCommand* c) {
  CQvGcGraph3D* graph = QvFindFirstGraph<CQvGcGraph3D>(c->GetArgumentText(1165));
  if (!graph) {
    Refuse("There is no 3D graph for " + std::string(cmd.name) + ".");
    return 0;
  }
  // The values for one object, held by reference until applied, so they are released on an early
  // return as well.
  struct Pending {
    CQvAttrObject* target;
    std::vector<CQvRef<CQvAttrValue>> values;
  };
  std::vector<Pending> pending;
  for (const Entry& e : cmd.entries) {
    // Null means the argument was not given, and its attributes are left as they are.
    const char* given = c->GetArgumentText(e.parameter);
    if (!given) continue;
    // A fresh copy for this entry, because converters rewrite the text in place and another entry
    // of the same parameter must start from what the script gave.
    std::string text = given;
    if (e.converter && !e.converter(e.parameter, e.attribute, text)) continue;
    // Looked up after the converter, so an entry that is skipped cannot cause a refusal over a
    // missing plane or plot. An entry's own type takes precedence over the command's: the axes
    // command sends its area parameters to the graph this way.
    CQvAttrObject* target = TargetOf(graph, e.type ? e.type : cmd.target, c, cmd.selector);
    if (!target) {
      Refuse(std::string(cmd.name) + ": the graph has no such " + (e.type ? e.type : cmd.target) + ".");
      return 0;
    }
    CQvRef<CQvAttrValue> value(new CQvAttrValue(e.attribute));
    if (!ValueFromText(target, e.attribute, e.component, text, *value)) {
      Refuse(std::string(cmd.name) + ": \"" + text + "\" is not a value of " +
             std::to_string(e.attribute) + ".");
      return 0;
    }
    // Groups by object, so a target gets one QvApplyValues call with its values together, not one
    // call per attribute.
    auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.target == target; });
    if (it == pending.end()) {
      pending.push_back({target, {}});
      it = pending.end() - 1;
    }
    // A later binding of the same attribute builds on the earlier one.
    bool merged = false;
    for (auto& v : it->values)
      if (v->GetId() == e.attribute) {
        v = value;
        merged = true;
      }
    if (!merged) it->values.push_back(value);
  }
  int16_t ok = 1;
  for (Pending& p : pending) {
    // The call takes plain pointers; p.values keeps the references that own the values while it
    // runs.
    std::vector<CQvAttrValue*> raw;
    for (auto& v : p.values) raw.push_back(v.get());
    // A failure is remembered but does not stop the loop, so the remaining targets are still tried
    // and the command then returns 0.
    if (!QvApplyValues(p.target, raw.data(), static_cast<int>(raw.size()))) ok = 0;
  }
  return ok;
}

// The registered handler is a bare function pointer that gets only the command's arguments, so the
// table index is compiled into it. Returns 0 for a null command or an empty slot.
template <int I>
int16_t Handler(CQvCommand* c) {
  return c && g_commands[I] ? Run(*g_commands[I], c) : 0;
}

// The page counterpart of Handler. It uses pageList and binding, which include the read-only
// fields that a script's parameter list does not have.
template <int I>
int16_t PageCallback(CQvObject*, CQvObject* target) {
  Command* c = g_commands[I];
  return c ? static_cast<int16_t>(
                 QvBuildPropertyPage(dynamic_cast<CQvAttrObject*>(target), &c->pageList, &c->binding))
           : 0;
}

// Position i must hold Handler<i>, and likewise in kCallbacks, because Registration pairs position
// i with g_commands[i]. Two entries swapped would run one command with another's table.
const QvCommandHandler kHandlers[16] = {Handler<0>,  Handler<1>,  Handler<2>,  Handler<3>,
                                        Handler<4>,  Handler<5>,  Handler<6>,  Handler<7>,
                                        Handler<8>,  Handler<9>,  Handler<10>, Handler<11>,
                                        Handler<12>, Handler<13>, Handler<14>, Handler<15>};
const QvPageCallback kCallbacks[16] = {
    PageCallback<0>,  PageCallback<1>,  PageCallback<2>,  PageCallback<3>,
    PageCallback<4>,  PageCallback<5>,  PageCallback<6>,  PageCallback<7>,
    PageCallback<8>,  PageCallback<9>,  PageCallback<10>, PageCallback<11>,
    PageCallback<12>, PageCallback<13>, PageCallback<14>, PageCallback<15>};

// The parameters' names as scripts write them; texts, which the bindings
// turn into the attributes' values.
const std::pair<uint16_t, const char*> kParameterNames[] = {
    {1165, "Target"},        {1340, "PlotNumber"},     {1169, "PlaneNumber"},   {3077, "Orientation"},
    {3079, "PositionAt"},    {1171, "Position"},       {1707, "GridLines"},     {3169, "GridStyle1"},
    {3170, "GridStyle2"},    {3046, "GridColor"},      {1699, "LineWidth"},     {1108, "Border"},
    {3023, "BorderColor"},   {3052, "PlaneAxes"},      {3038, "FillType"},      {3095, "FillIndex"},
    {1692, "LabelColor"},    {1181, "LabelSize"},      {3108, "XLabelKind"},    {3104, "XNumberFormat"},
    {3115, "XLabelOption"},  {3103, "XLabelColumn"},   {3128, "YLabelKind"},    {3124, "YNumberFormat"},
    {3135, "YLabelOption"},  {3123, "YLabelColumn"},   {3144, "ZLabelKind"},    {3143, "ZNumberFormat"},
    {3149, "ZLabelOption"},  {3142, "ZLabelColumn"},   {3113, "XGridKind"},     {3133, "YGridKind"},
    {3148, "ZGridKind"},     {3111, "XGrid"},          {3131, "YGrid"},         {3147, "ZGrid"},
    {3012, "AreaHeight"},    {3013, "AreaWidth"},      {3114, "AreaLeft"},      {3134, "AreaTop"},
    {3057, "AxesOption"},    {3030, "ShowAxes"},       {1424, "AxesTicks"},     {3110, "XMinimum"},
    {3130, "YMinimum"},      {3146, "ZMinimum"},       {3109, "XMaximum"},      {3129, "YMaximum"},
    {3145, "ZMaximum"},      {3117, "XStep"},          {3137, "YStep"},         {3150, "ZStep"},
    {3118, "XStepMode"},     {3138, "YStepMode"},      {3151, "ZStepMode"},     {1682, "AxisLineWidth"},
    {1426, "MarkLength"},    {3098, "MarkWidth"},      {3018, "BarColor"},      {1037, "BarSize"},
    {1116, "Regression"},    {1117, "DropLineColor"},  {1685, "DropLines"},     {1686, "DropLineWidth"},
    {1714, "SymbolShape"},   {3078, "PlaneColor"},     {3075, "PlaneXMesh"},    {3076, "PlaneYMesh"},
    {1042, "DropLineBase"},  {1083, "DrawOption"},     {1281, "XSplineGrid"},   {1282, "YSplineGrid"},
    {1464, "Smoothing"},     {1002, "Tilt"},           {1001, "Rotation"},      {1101, "Distance"},
    {3121, "BoxX"},          {3141, "BoxY"},           {3152, "BoxZ"},          {1115, "BoxShape"},
    {1494, "WorkBoxX"},      {1516, "WorkBoxY"},       {1525, "WorkBoxZ"},      {1284, "XGridCount"},
    {1285, "YGridCount"},    {1485, "XGridStart"},     {1506, "YGridStart"},    {1471, "GridMethod"},
    {1105, "SideColor"},     {1038, "AltColor"},       {1107, "ShowBottom"},    {3158, "SurfaceColoring"},
    {1114, "ShowTop"},       {3159, "TopColoring"},    {1182, "SideSwitch"},    {1072, "Levels"},
    {3037, "ColorBands"},
};

// Turns the parameter names into text attributes. The static vector is built once and then left
// alone, since registering and unregistering both pass its data pointer.
std::vector<QV_ATTR_DESCRIPTOR>& Descriptors() {
  static std::vector<QV_ATTR_DESCRIPTOR> table = [] {
    std::vector<QV_ATTR_DESCRIPTOR> t;
    for (auto [id, name] : kParameterNames)
      t.push_back({id, name, "", QV_KIND_TEXT, 8, 0, 0, 0, {}, name, 4, "",
                   QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))});
    // The table is handed over as a pointer without a length, so this closing entry marks where it
    // ends and must stay last.
    t.push_back({QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}});
    return t;
  }();
  return table;
}

// The single object of this type does its work during static initialisation and undoes it at exit.
// It stands after the tables it uses, in the order they are needed.
struct Registration {
  Registration() {
    // Has to come first, as the loop below dereferences g_commands, which is empty until then.
    BuildCommands();
    QvRegisterAttributeTable(Descriptors().data());
    for (int i = 0; i < 16; ++i) {
      Command& c = *g_commands[i];
      // Gives the page builder the same parser that Run uses, so a text means the same on a page
      // as in a script.
      c.binding.valueFromText = ValueFromText;
      QvRegisterType(&c.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &c.list, c.name,
                     c.name);
      // One page record: scripts run its handler, dialogs ask its callback.
      QvRegisterPropertyPage(20, &c.record, c.name, kHandlers[i], &c.page);
      QvRegisterPropertyPage(20, &c.record, c.name, kCallbacks[i], &c.page);
    }
  }
  // Types go in reverse order of registration and the parameter table last, mirroring the
  // constructor. The command array and the descriptor vector are function statics first built
  // inside that constructor, so they are destroyed after this object and can still be used here.
  ~Registration() {
    for (int i = 16; i-- > 0;) QvUnregisterType(&g_commands[i]->record);
    QvUnregisterAttributeTable(Descriptors().data());
  }
} g_registration;

}  // namespace
