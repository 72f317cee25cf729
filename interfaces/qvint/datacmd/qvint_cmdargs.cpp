// The arguments the data-sheet commands name by framework attribute number
// and that no table of the data system describes: the curve type of a
// regression, the interval bounds of a frequency table, the model of a
// nonlinear fit with its parameters, independent variable, weights and
// iteration limits, and the file an import reads. The statement and the
// command dialog name them by these descriptors.
#include "qvint_exec.h"
#include "qvvalue.h"

namespace qvint::exec {

namespace {

// The choices of the curve type are the data system's list of that name.
int16_t CurveTypes(CStringArray* items, const char*) {
  const QV_VALUE_RANGE* r = QvFindValueRange("curveTypeList");
  if (!r || r->nKind != 2 || !items) return 0;
  QvAppendListItems(items, static_cast<const QV_CHOICE_LIST*>(r->pData));
  return 1;
}

#define QV_TEXT(id, name, label, dflt)                                 \
  {                                                                    \
    id, name, QvDefaultSpec(dflt), 1403, 8, 0, 0, 0, {}, label, 4, "", \
        QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))                  \
  }
#define QV_AUTO_REAL(id, name, label)                                                              \
  {                                                                                                \
    id, name, QvDefaultSpec("Auto"), 120, 20, 0, 4, 0, QvValuesSpec(&QV_AUTO_LIST), label, 10, "", \
        QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))                                              \
  }

const QV_ATTR_DESCRIPTOR kArguments[] = {
    {1086, "CurveType", QvDefaultSpec("Linear"), 1403, 8, 0, 4, 0, QvValuesSpec(&CurveTypes),
     "C&urve Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    QV_AUTO_REAL(1238, "LowerBound", "&Lower Bound:"),
    QV_AUTO_REAL(1459, "UpperBound", "&Upper Bound:"),
    QV_AUTO_REAL(1196, "IntervalWidth", "Interval &Width:"),
    {1189,
     "Cumulative",
     QvDefaultSpec("0"),
     116,
     2,
     0,
     4096,
     0,
     {},
     "C&umulative",
     2,
     "",
     QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    QV_TEXT(1271, "Model", "&Model:", ""),
    QV_TEXT(1311, "Parameters", "&Parameters:", ""),
    QV_TEXT(1470, "IndependentVariable", "&Independ. Var.:", ""),
    QV_TEXT(1254, "Weights", "&Weights:", ""),
    {1557,
     "MaxIterations",
     QvDefaultSpec("1000"),
     116,
     2,
     0,
     32,
     0,
     {},
     "Max. &Iterations:",
     14,
     "",
     QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {1555,
     "Tolerance",
     QvDefaultSpec("1e-12"),
     118,
     4,
     0,
     0,
     0,
     {},
     "&Tolerance:",
     9,
     "",
     QvValueClassSpec(RUNTIME_CLASS(CQvFloatValue))},
    QV_TEXT(1133, "FileName", "&File Name:", ""),
    {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
};

#undef QV_TEXT
#undef QV_AUTO_REAL

// The ones this module registered (a module that described an id first
// keeps it).
std::vector<QV_ATTR_DESCRIPTOR> g_table;

}  // namespace

void register_arguments(bool on) {
  if (on) {
    g_table.clear();
    for (const QV_ATTR_DESCRIPTOR* d = kArguments; d->nId != QV_ATTR_TABLE_END; ++d)
      if (!QvFindAttributeDescriptor(d->nId)) g_table.push_back(*d);
    g_table.push_back(kArguments[sizeof kArguments / sizeof kArguments[0] - 1]);
    QvRegisterAttributeTable(g_table.data());
  } else if (!g_table.empty()) {
    QvUnregisterAttributeTable(g_table.data());
    g_table.clear();
  }
}

}  // namespace qvint::exec
