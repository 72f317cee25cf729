// The module as a whole: its types, their attributes' descriptors and
// property pages registered while it loads, the fixed forms of its archive
// records, and the gallery's plots.
#include <cmath>

#include "gsvalues.h"
#include "qvgrpimpl.h"

// ---------------------------------------------------------------- archive records

namespace qvgrp {

// Resolves the member's address from the table entry and writes the entry's id along with the
// value, so that a reader can tell the fields apart. A Coord is two consecutive floats, handed on
// by pointer. A kind not listed here writes nothing, not even its id.
void StoreField(CArchive& ar, const QvGcField& f, void* fields) {
  void* p = f.at(fields);
  switch (f.kind) {
    case QvGcField::Short: PutShort(ar, f.id, *static_cast<int16_t*>(p)); break;
    case QvGcField::Float: PutFloat(ar, f.id, *static_cast<float*>(p)); break;
    case QvGcField::Coord: PutValueMode(ar, f.id, static_cast<float*>(p)); break;
    case QvGcField::Text: PutText(ar, f.id, *static_cast<std::string*>(p)); break;
    default: break;
  }
}

// Reads the value alone: the id that StoreField wrote ahead of it must already have been taken
// from the archive, as LoadFieldOf expects. The kinds must mirror StoreField case by case, or the
// values after this one would be read from the wrong place.
void LoadField(CArchive& ar, const QvGcField& f, void* fields) {
  void* p = f.at(fields);
  switch (f.kind) {
    case QvGcField::Short: GetShort(ar, *static_cast<int16_t*>(p)); break;
    case QvGcField::Float: GetFloat(ar, *static_cast<float*>(p)); break;
    case QvGcField::Coord: GetValueMode(ar, static_cast<float*>(p)); break;
    case QvGcField::Text: GetText(ar, *static_cast<std::string*>(p)); break;
    default: break;
  }
}

// Records come out in table order, but since each carries its id, LoadFieldOf finds the member
// whatever the order.
void StoreFields(CArchive& ar, const QvGcField* table, size_t count, void* fields) {
  for (size_t i = 0; i < count; ++i) StoreField(ar, table[i], fields);
}

// Looks the id up and reads its value into the matching member. On false nothing has been read, so
// the archive still stands at the value and the caller can try another table. If an id occurs
// twice, the first entry wins.
bool LoadFieldOf(CArchive& ar, uint16_t id, const QvGcField* table, size_t count, void* fields) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].id == id) {
      LoadField(ar, table[i], fields);
      return true;
    }
  return false;
}

}  // namespace qvgrp

// ---------------------------------------------------------------- descriptors

namespace {

// LabelShown and FormatShown in pages.cpp compare the attribute's text with these spellings; a
// renamed item would make the labels page fall back to Numbers or Auto.
const char* const kLabelFormatItems[] = {"Auto", "Column", "None", "Decimal", "Scientific", "Mixed"};
// EveryShown and CountShown in pages.cpp test the mode against 1, the index of Interval, so the
// order matters.
const char* const kTickModeItems[] = {"Numbers", "Interval"};
const char* const kSmithKindItems[] = {"Circles", "Impedance", "Reflection"};
const char* const kAngleUnitItems[] = {"Radians", "Degrees"};

// Only the pointer to the items is kept, so the array must have static lifetime. Both counts come
// from the array's size.
template <size_t N>
constexpr QV_CHOICE_LIST List(const char* const (&items)[N]) {
  return {static_cast<uint16_t>(N), static_cast<uint16_t>(N), items, nullptr};
}
const QV_CHOICE_LIST kLabelFormatList = List(kLabelFormatItems);
const QV_CHOICE_LIST kTickModeList = List(kTickModeItems);
const QV_CHOICE_LIST kSmithKindList = List(kSmithKindItems);
const QV_CHOICE_LIST kAngleUnitList = List(kAngleUnitItems);

// Each macro below pairs an attribute kind with the value class that holds it; the two must agree.
#define QVGRP_VALUE(cls) QvValueClassSpec(RUNTIME_CLASS(cls))
#define INT(id, name, def, label) \
  {id, name, def, QV_KIND_INTEGER, 2, 0, 0, 0, {}, label, 4, "", QVGRP_VALUE(CQvIntValue)}
#define REAL(id, name, def, label) \
  {id, name, def, QV_KIND_REAL, 2, 0, 0, 0, {}, label, 4, "", QVGRP_VALUE(CQvSizeValue)}
#define TEXT(id, name, def, label) \
  {id, name, def, QV_KIND_TEXT, 8, 0, 0, 0, {}, label, 4, "", QVGRP_VALUE(CQvTextValue)}
#define PAIR(id, name, def, label) \
  {id, name, def, QV_KIND_REAL2, 2, 0, 0, 0, {}, label, 4, "", QVGRP_VALUE(CQvCoordinate)}
// Takes the list by address, so it needs a named list object that lives as long as the descriptor
// table.
#define CHOICE(id, name, def, list, label) \
  {id, name, def, QV_KIND_CHOICE, 2, 0, 4, 0, QvValuesSpec(&list), label, 8, "", QVGRP_VALUE(CQvChoiceValue)}

// The table is registered without a count, so its last row must stay the QV_ATTR_TABLE_END one.
// The two radial ends default to "0, 1", a number and a mode: mode 1 makes the number irrelevant,
// and the axes page shows Data Minimum and Data Maximum.
const QV_ATTR_DESCRIPTOR kDescriptors[] = {
    {ATTR_CHART_COLOR, "ChartColor", "Black", QV_KIND_LINE_COLOR, 2, 0, 4, 0, QvValuesSpec(&QV_GRAPH_COLOR_LIST),
     "Chart &Color:", 8, "", QVGRP_VALUE(CQvChoiceValue)},
    CHOICE(ATTR_ANGLE_UNIT, "AngleUnit", "Radians", kAngleUnitList, "&Angle Unit:"),
    PAIR(ATTR_RADIAL_MAX, "RadialMax", "0, 1", "Radial Ma&ximum:"),
    PAIR(ATTR_RADIAL_MIN, "RadialMin", "0, 1", "Radial Mi&nimum:"),
    INT(ATTR_LINE_FIRST, "LineFirst", "1", "Line &First:"),
    INT(ATTR_DATA_OPTION, "DataOption", "0", "&Data Option:"),
    INT(ATTR_DRAW_OPTION, "DrawOption", "0", "Dra&w Option:"),
    INT(ATTR_FONT_BOLD, "Bold", "0", "&Bold:"),
    INT(ATTR_FONT_ITALIC, "Italic", "0", "&Italic:"),
    INT(ATTR_FONT_UNDERLINE, "Underline", "0", "&Underline:"),
    INT(ATTR_FONT_SIZE, "FontSize", "10", "Font Si&ze:"),
    TEXT(ATTR_LABEL_SOURCE_2, "LabelColumn2", "", "Label Column &2:"),
    TEXT(ATTR_LABEL_SOURCE_1, "LabelColumn1", "", "Label Column &1:"),
    INT(ATTR_LABEL_DECIMALS, "LabelDecimals", "0", "&Decimals:"),
    CHOICE(ATTR_LABEL_FORMAT, "LabelFormat", "Auto", kLabelFormatList, "Label &Format:"),
    INT(ATTR_RADIAL_AXIS, "RadialAxis", "1", "Radial &Axis:"),
    INT(ATTR_RADIAL_TICKS, "RadialTicks", "1", "Radial &Ticks:"),
    INT(ATTR_RADIAL_GRID, "RadialGrid", "1", "Radial &Grid:"),
    INT(ATTR_ANGULAR_AXIS, "AngularAxis", "1", "Angular A&xis:"),
    INT(ATTR_ANGULAR_TICKS, "AngularTicks", "1", "Angular T&icks:"),
    INT(ATTR_ANGULAR_GRID, "AngularGrid", "1", "Angular G&rid:"),
    REAL(ATTR_REFERENCE_IMPEDANCE, "ReferenceImpedance", "50", "&Reference Impedance:"),
    INT(ATTR_RADIAL_ORIGIN, "RadialOrigin", "2", "Radial &Origin:"),
    CHOICE(ATTR_SMITH_DATA_KIND, "SmithData", "Impedance", kSmithKindList, "&Data:"),
    REAL(ATTR_RADIAL_TICK_VALUE, "RadialTickValue", "5", "Radial Tick &Value:"),
    REAL(ATTR_ANGULAR_TICK_VALUE, "AngularTickValue", "30", "Angular Tick V&alue:"),
    CHOICE(ATTR_RADIAL_TICK_MODE, "RadialTickMode", "Numbers", kTickModeList, "Radial Tick &Mode:"),
    CHOICE(ATTR_ANGULAR_TICK_MODE, "AngularTickMode", "Interval", kTickModeList,
           "Angular Tick M&ode:"),
    {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
};

// ---------------------------------------------------------------- types

template <class T>
CQvObject* Make() {
  return new T;
}

// The lists end with 0, and IdList counts that 0 too: this one has three ids and a count of 4.
const uint16_t kGraphPolarParams[] = {1783, 1780, 1781, 0};
const uint16_t kAxesPolarParams[] = {1183, 1583, 1586, 1656, 1657, 1539, 1343, 1607, 1157,
                                     1162, 1156, 1578, 1813, 1814, 1815, 1816, 0};
const uint16_t kPolarPlotParams[] = {1183, 1083, 1610, 1551, 1652, 1398, 1753, 1749, 0};
const uint16_t kGraphSmithParams[] = {1157, 1162, 1156, 1578, 1783, 1780, 1781, 1816, 0};
const uint16_t kSmithPlotParams[] = {1183, 1083, 1610, 1551, 1652, 1398, 1642, 1753, 1749, 1853, 0};

// These six lists repeat the field lists of the same commands in pages.cpp. The ones here become
// the commands' registered parameters, the others are what the page builder gets, so a field added
// to one must be added to the other.
const uint16_t kPolarAxesSpecs[] = {1165, 3030, 3168, 3166, 3167, 3011, 1343, 3081, 3080, 0};
const uint16_t kPolarLabelsSpecs[] = {1165, 3053, 1203, 3050, 3027, 3057, 1181, 0};
const uint16_t kPolarTicksSpecs[] = {1165, 3073, 3047, 3026, 3074, 3000, 3094, 0};
const uint16_t kSmithAxesSpecs[] = {1165, 3030, 3168, 1479, 1501, 3011, 0};
const uint16_t kSmithAngleInfo[] = {1165, 1340, 1003, 0};
const uint16_t kSmithResistanceInfo[] = {1165, 1340, 1273, 0};

template <size_t N>
QV_ATTR_ID_LIST IdList(const uint16_t (&ids)[N]) {
  return {static_cast<uint16_t>(N), ids};
}

// Page records are the module's own: the framework never frees them.
class CPageRecord : public CQvPageRecord {
 public:
  // The records are members of the static arrays below, not heap objects, so the answer is a
  // constant 1 and no count is kept.
  int32_t Release() override { return 1; }
};

// One row for each object type. The framework is given the addresses of params, sheet and page, so
// rows must stay in place while the types are registered. The record own is used for the two plot
// types only; elsewhere RegisterPlotPage leaves it alone.
struct ObjectType {
  CQvTypeRecord* record;
  QvFactory factory;
  CQvTypeRecord* parent;
  const char* command;
  const char* name;
  const char* caption;
  QV_ATTR_ID_LIST params;
  CPageRecord sheet, page;
  CPageRecord own{};
};

// The names are also keys: RegisterPlotPage picks the plots' pages by "PolarLinePlot" and
// "SmithPlot", and QvPolarGalleryCallback creates the plots by them.
ObjectType g_objects[] = {
    {&CQvGcGraphPolar::typeInfo, Make<CQvGcGraphPolar>, &CQvGcGraph::typeInfo,
     "SetGraphPolarSpecs", "GraphPolar", "Polar Graph", IdList(kGraphPolarParams), {}, {}},
    {&CQvGcAxesPolar::typeInfo, Make<CQvGcAxesPolar>, &CQvGcAxes::typeInfo, "SetAxesPolarSpecs",
     "AxesPolar", "Polar Axes", IdList(kAxesPolarParams), {}, {}},
    {&CQvPolarLinePlot::typeInfo, Make<CQvPolarLinePlot>, &CQvGcPlot::typeInfo,
     "SetPolarLinePlot", "PolarLinePlot", "Polar Line/Scatter Plot", IdList(kPolarPlotParams),
     {}, {}},
    {&CQvGcGraphSmith::typeInfo, Make<CQvGcGraphSmith>, &CQvGcGraph::typeInfo,
     "SetGraphSmithSpecs", "GraphSmith", "Smith Graph", IdList(kGraphSmithParams), {}, {}},
    {&CQvSmithPlot::typeInfo, Make<CQvSmithPlot>, &CQvGcPlot::typeInfo, "SetSmithPlot",
     "SmithPlot", "Smith Plot", IdList(kSmithPlotParams), {}, {}},
};

// Unlike the object types, a command has no class to carry its type record, so the row holds it.
struct CommandType {
  CQvTypeRecord record;
  const char* name;
  QV_ATTR_ID_LIST params;
  CPageRecord page;
};

// RegisterCommandPage finds the handler and page by this name, so each spelling must equal the one
// in kPages.
CommandType g_commands[] = {
    {{}, "SetPolarAxesSpecs", IdList(kPolarAxesSpecs), {}},
    {{}, "SetPolarLabelsSpecs", IdList(kPolarLabelsSpecs), {}},
    {{}, "SetPolarTicksSpecs", IdList(kPolarTicksSpecs), {}},
    {{}, "SetSmithAngleOtherInfo", IdList(kSmithAngleInfo), {}},
    {{}, "SetSmithAxesSpecs", IdList(kSmithAxesSpecs), {}},
    {{}, "SetSmithResistanceOtherInfo", IdList(kSmithResistanceInfo), {}},
};

struct Registration {
  // Runs as a static initialiser while the module loads. The attribute table goes first, because
  // the parameter lists of the types registered next name its ids.
  Registration() {
    QvRegisterAttributeTable(kDescriptors);
    for (ObjectType& t : g_objects) {
      QvRegisterType(t.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, t.factory, 0, t.parent, &t.params,
                     t.command, t.name);
      QvRegisterPropertySheet(t.record, &t.sheet);
      QvRegisterPropertyPage(1, t.record, t.caption, nullptr, &t.page);
      qvgrp::RegisterPlotPage(t.name, t.record, &t.own);
    }
    // The commands' own fields, such as 3030 and 3168, must be known before the commands whose
    // parameter lists name them.
    qvgrp::RegisterCommandPageFields();
    for (CommandType& c : g_commands) {
      // There is neither factory nor parent: a command type makes no object.
      QvRegisterType(&c.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &c.params,
                     c.name, c.name);
      qvgrp::RegisterCommandPage(c.name, &c.record, &c.page);
    }
  }
  // Undoes the constructor in reverse, so that a type goes before the attributes it names. The
  // loops test before they decrement, which lets an unsigned index run from the last row down to 0
  // without wrapping.
  ~Registration() {
    for (size_t i = std::size(g_commands); i-- > 0;) QvUnregisterType(&g_commands[i].record);
    qvgrp::UnregisterCommandPageFields();
    for (size_t i = std::size(g_objects); i-- > 0;) QvUnregisterType(g_objects[i].record);
    QvUnregisterAttributeTable(kDescriptors);
  }
} g_registration;

// One pair for each type name, kept between calls; a pair must not be shared by two names.
uint16_t g_polarCache[2] = {0, 0};
uint16_t g_smithCache[2] = {0, 0};

}  // namespace

// Both polar ids create the same plot type. Other ids, those of the empty charts among them, give
// null, which is why DrawPolar asks for the line plot when it draws an empty chart.
CQvObject* QvPolarGalleryCallback(uint16_t id) {
  CQvObject* made = nullptr;
  if (id == QV_GALLERY_POLAR_SCATTER || id == QV_GALLERY_POLAR_LINE)
    made = QvCreateObjectByTypeName("PolarLinePlot", &g_polarCache[0], &g_polarCache[1]);
  else if (id == QV_GALLERY_SMITH)
    made = QvCreateObjectByTypeName("SmithPlot", &g_smithCache[0], &g_smithCache[1]);
  else
    return nullptr;
  if (made && id == QV_GALLERY_POLAR_SCATTER) {
    // A scatter plot is a line plot without its line, set as any setter would.
    CQvAttrValue style(ATTR_LINE_STYLE);
    // Style 0 is None, the first entry of the plot page's line styles.
    style.SetLong(0);
    QvGetSetAttribute(static_cast<CQvAttrObject*>(made), &style, 0);
  }
  return made;
}
