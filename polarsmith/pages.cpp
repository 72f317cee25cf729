// The pages of the six setting commands that address several objects at
// once (the polar axes and their graph, a Smith graph, a Smith plot): each
// built by the graph platform's page builder from the command's field list
// and binding table, and shown in the object's properties.
#include <array>
#include <cstdlib>
#include <string>

#include "gsdoc.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvgrc.h"
#include "qvgrpimpl.h"

namespace {

const QvFieldConverter YesNo = QvPolarYesNoInverted;
const QvFieldConverter Size = QvPolarSizeFromRadius;
const QvFieldConverter Across = QvPolarHorizontalOffset;
const QvFieldConverter Down = QvPolarVerticalOffset;
const QvFieldConverter Numeric = QvPolarNumericUnlessAuto;
const QvFieldConverter Mode = QvPolarIntervalOrNumbers;

#define GRAPH(t) t, nullptr
#define AXES "AxesPolar", "AxesPolar"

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
const QvBindingEntry kLabelsEntries[] = {
    {3053, ATTR_LABEL_FORMAT, -1, QvPolarLabelSource},
    {1203, ATTR_LABEL_FORMAT, -1, QvPolarNumberFormat},
    {3050, ATTR_LABEL_DECIMALS, -1, nullptr},
    {3057, ATTR_TEXT_COLOR, -1, nullptr},
    {3027, ATTR_LABEL_SOURCE_2, -1, nullptr},
    {1181, ATTR_FONT_SIZE, -1, QvTextConverter},
};
const QvBindingEntry kTicksEntries[] = {
    {3047, ATTR_RADIAL_TICK_VALUE, -1, Numeric}, {3047, ATTR_RADIAL_TICK_MODE, -1, Mode},
    {3073, ATTR_RADIAL_TICK_VALUE, -1, Numeric}, {3000, ATTR_ANGULAR_TICK_VALUE, -1, Numeric},
    {3000, ATTR_ANGULAR_TICK_MODE, -1, Mode},    {3074, ATTR_ANGULAR_TICK_VALUE, -1, Numeric},
    {3026, ATTR_RADIAL_TICKS, -1, nullptr},      {3094, ATTR_ANGULAR_TICKS, -1, nullptr},
};
const QvBindingEntry kSmithAxesEntries[] = {
    {3030, 1183, -1, YesNo},   {3168, 1014, 0, Size},  {3168, 1014, 1, Size},
    {3168, 1341, 0, Across},   {3167, 1341, 1, Down},  {3011, 1045, -1, nullptr},
    {3011, ATTR_TEXT_COLOR, -1, nullptr},
};
const QvBindingEntry kAngleEntries[] = {{1003, ATTR_ANGLE_UNIT, -1, nullptr}};
const QvBindingEntry kResistanceEntries[] = {{1273, ATTR_REFERENCE_IMPEDANCE, -1, nullptr}};

#undef GRAPH
#undef AXES

const uint16_t kPolarAxesFields[] = {1165, 3030, 3168, 3166, 3167, 3011, 1343, 3081, 3080, 0};
const uint16_t kPolarLabelsFields[] = {1165, 3053, 1203, 3050, 3027, 3057, 1181, 0};
const uint16_t kPolarTicksFields[] = {1165, 3073, 3047, 3026, 3074, 3000, 3094, 0};
const uint16_t kSmithAxesFields[] = {1165, 3030, 3168, 1479, 1501, 3011, 0};
const uint16_t kSmithAngleFields[] = {1165, 1340, 1003, 0};
const uint16_t kSmithResistanceFields[] = {1165, 1340, 1273, 0};

template <size_t N>
constexpr QV_ATTR_ID_LIST Fields(const uint16_t (&ids)[N]) {
  return {static_cast<uint16_t>(N), ids};
}
template <size_t N>
constexpr QvBindingRecord Binding(uint16_t selector, const QvBindingEntry (&e)[N], const char* type,
                                  const char* list) {
  return {selector, 0, e, static_cast<uint16_t>(N), type, nullptr, nullptr, nullptr, list, nullptr};
}

struct Page {
  const char* command;
  QV_ATTR_ID_LIST fields;
  QvBindingRecord binding;
};

// In the order the commands are registered.
constexpr Page kPages[] = {
    {"SetPolarAxesSpecs", Fields(kPolarAxesFields), Binding(0, kAxesEntries, "AxesPolar", "AxesPolar")},
    {"SetPolarLabelsSpecs", Fields(kPolarLabelsFields),
     Binding(0, kLabelsEntries, "AxesPolar", "AxesPolar")},
    {"SetPolarTicksSpecs", Fields(kPolarTicksFields),
     Binding(0, kTicksEntries, "AxesPolar", "AxesPolar")},
    {"SetSmithAngleOtherInfo", Fields(kSmithAngleFields), Binding(1340, kAngleEntries, "SmithPlot", "Plot")},
    {"SetSmithAxesSpecs", Fields(kSmithAxesFields), Binding(0, kSmithAxesEntries, "GraphSmith", nullptr)},
    {"SetSmithResistanceOtherInfo", Fields(kSmithResistanceFields),
     Binding(1340, kResistanceEntries, "SmithPlot", "Plot")},
};

template <size_t I>
int16_t PageCallback(CQvObject*, CQvObject* target) {
  const Page& p = kPages[I];
  return static_cast<int16_t>(
      QvBuildPropertyPage(dynamic_cast<CQvAttrObject*>(target), &p.fields, &p.binding));
}

template <size_t... I>
constexpr std::array<QvPageCallback, sizeof...(I)> Callbacks(std::index_sequence<I...>) {
  return {PageCallback<I>...};
}
const auto kCallbacks = Callbacks(std::make_index_sequence<std::size(kPages)>());

// ---- the commands as scripts run them

// The object a command sets: the polar axes, the Smith graph, or the Smith
// plot its selector numbers (1 when not given).
CQvAttrObject* CommandTarget(const Page& p, CQvCommand* c) {
  const char* sheet = c->GetArgumentText(1165);
  const std::string type = p.binding.typeName;
  if (type == "AxesPolar") {
    CQvGcGraphPolar* graph = QvFindFirstGraph<CQvGcGraphPolar>(sheet);
    return graph ? graph->GetPolarAxes() : nullptr;
  }
  CQvGcGraphSmith* graph = QvFindFirstGraph<CQvGcGraphSmith>(sheet);
  if (!graph || type == "GraphSmith") return graph;
  long n = 1;
  if (const char* t = p.binding.kindField ? c->GetArgumentText(p.binding.kindField) : nullptr; t && *t) {
    char* end = nullptr;
    n = std::strtol(t, &end, 10);
    if (!end || *end) n = 0;
  }
  CQvObject* plot = nullptr;
  if (n < 1 || n > 32767 || !graph->GetChildAt("Plot", static_cast<int16_t>(n), plot)) return nullptr;
  return dynamic_cast<CQvSmithPlot*>(plot);
}

template <size_t I>
int16_t CommandHandler(CQvCommand* c) {
  const Page& p = kPages[I];
  if (!c) return 0;
  CQvAttrObject* target = CommandTarget(p, c);
  if (!target) {
    const std::string text = std::string("There is no ") + p.binding.typeName + " for " + p.command + ".";
    QvReportError(QV_MSG_GENERIC, text.c_str(), -1, -1);
    return 0;
  }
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

void qvgrp::RegisterCommandPageFields() { QvRegisterAttributeTable(FieldDescriptors()); }
void qvgrp::UnregisterCommandPageFields() { QvUnregisterAttributeTable(FieldDescriptors()); }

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

const QV_ATTR_ID_LIST* qvgrp::CommandPageFields(const char* command, const QvBindingRecord** binding) {
  for (const Page& p : kPages)
    if (std::string(p.command) == command) {
      if (binding) *binding = &p.binding;
      return &p.fields;
    }
  return nullptr;
}
