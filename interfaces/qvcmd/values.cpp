/*
 * Turns attribute values into text, numbers and archive data and back, guided by descriptors
 * looked up by attribute id. Descriptors and named ranges are registered by address, and the
 * newest registration of an id or name is the one found. A CQvAttrValue holds an id and a payload;
 * for text and archive work it turns to a CQvTypedValue, itself if it is one, otherwise a shared
 * prototype of the class its descriptor names. ApplyTo writes a value to an object, records the
 * old one for undo and notifies.
 */
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "qvattrobj.h"
#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvexcept.h"

// As in MFC, only classes under DYNCREATE can be created from their runtime class, which Prototype
// and NewValue depend on. A value class under plain DYNAMIC gets no prototype, so it cannot give
// plain values their text form.
IMPLEMENT_DYNAMIC(CQvAttrInfo, CQvObject)
IMPLEMENT_DYNCREATE(CQvAttrValue, CQvObject)
IMPLEMENT_DYNAMIC(CQvTypedValue, CQvAttrValue)
IMPLEMENT_DYNCREATE(CQvIntValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvFloatValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvSizeValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvChoiceValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvTextValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvNameValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvAutoValue, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvColorValue, CQvChoiceValue)
IMPLEMENT_DYNCREATE(CQvLineStyleValue, CQvChoiceValue)
IMPLEMENT_DYNCREATE(CQvFillPatternValue, CQvChoiceValue)
IMPLEMENT_DYNCREATE(CQvNumber2Value, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvNumber3Value, CQvTypedValue)
IMPLEMENT_DYNCREATE(CQvPageValue, CQvTypedValue)

namespace qvcmd {

// Common path of Report and Warn. For a warning, a count other than 1 is taken as two, so args
// must then hold two entries; errors pass the array with its count.
static void ReportArgs(int id, const char* const* args, int count, bool warn) {
  try {
    if (warn) {
      if (count == 1) QvWarnMessageFormatted(id, 1, args[0]);
      else QvWarnMessageFormatted(id, 2, args[0], args[1]);
    } else {
      QvReportErrorArgs(id, 0, 0, args, count);
    }
  } catch (CException&) {
    // A program without a reporter learns of the failure from the answer.
  }
}

void Report(int id, const std::string& text) {
  // Borrows the caller's characters, so the array is good for the length of this call only.
  const char* args[1] = {text.c_str()};
  ReportArgs(id, args, 1, false);
}

void Report(int id, const std::string& a, const std::string& b) {
  const char* args[2] = {a.c_str(), b.c_str()};
  ReportArgs(id, args, 2, false);
}

// Holds a reference for a scope, so that code called meanwhile cannot end the object by giving up
// its own. A null object is allowed.
Pin::Pin(CQvObject* object) : m_p(object) {
  if (m_p) m_p->AddRef();
}
Pin::~Pin() {
  if (m_p) m_p->DecRef();
}

void Warn(int id, const std::string& text) {
  const char* args[1] = {text.c_str()};
  ReportArgs(id, args, 1, true);
}

}  // namespace qvcmd

// ---------------------------------------------------------------- predefined lists

namespace {
const char* const kAutoItems[] = {"Auto"};
const char* const kDataItems[] = {"Data"};
const char* const kExportItems[] = {"BMP", "PNG", "JPEG", "TIFF", "PDF", "SVG"};
// The order is part of the data: these lists have no value table, so an item's position is its
// value, Red being 4 and Bright White 15. Moving or inserting items would change what stored
// numbers mean.
const char* const kColorItems[] = {"Black",   "Blue",      "Green",     "Cyan",
                                   "Red",     "Magenta",   "Brown",     "White",
                                   "Dark Gray", "Lt Blue", "Lt Green",  "Lt Cyan",
                                   "Lt Red",  "Lt Magenta", "Yellow",   "Bright White"};
const char* const kLineStyleItems[] = {"Solid",     "Dots",      "Dot Dash",
                                       "Short Dash", "Long Dash", "Dot Dot Dash",
                                       "Alt Dash",  "Med Dash",  "Tiny Dash"};
// The sixth item is two backslashes, each escaped.
const char* const kFillItems[] = {"Empty", "Solid", "xxx", ":::", "/ /", "\\\\",
                                  "X X",   "///",   "|||", "===", "| |"};
const char* const kSymbolItems[] = {
    "Circle, Solid",  "Triangle, Up, Solid", "Box, Solid",         "Diamond, Solid",
    "Triangle, Dn, Solid", "Circle, Empty",  "Triangle, Up, Empty", "Box, Empty",
    "Diamond, Empty", "Triangle, Dn, Empty"};
const char* const kFontItems[] = {"Arial", "Times New Roman", "Courier New", "Symbol"};

template <size_t N>
constexpr QV_CHOICE_LIST List(const char* const (&items)[N]) {
  // N comes from the array itself, so the counts cannot drift from the items. The null value table
  // makes QvChoiceValue answer the position.
  return {static_cast<uint16_t>(N), static_cast<uint16_t>(N), items, nullptr};
}
}  // namespace

const QV_CHOICE_LIST QV_AUTO_LIST = List(kAutoItems);
const QV_CHOICE_LIST QV_DATA_LIST = List(kDataItems);
const QV_CHOICE_LIST QV_EXPORT_TYPE_LIST = List(kExportItems);
const QV_CHOICE_LIST QV_COLOR_LIST = List(kColorItems);
const QV_CHOICE_LIST QV_LINESTYLE_LIST = List(kLineStyleItems);
const QV_CHOICE_LIST QV_FILLPATTERN_LIST = List(kFillItems);
const QV_CHOICE_LIST QV_SYMBOL_LIST = List(kSymbolItems);
const QV_CHOICE_LIST QV_FONT_LIST = List(kFontItems);

// Appends to what items already holds. A null item goes in as an empty text, so that the items
// after it keep their positions.
void QvAppendListItems(CStringArray* items, const QV_CHOICE_LIST* list) {
  if (!items || !list || !list->ppItems) return;
  for (uint16_t i = 0; i < list->nItems; ++i) items->Add(list->ppItems[i] ? list->ppItems[i] : "");
}

// Answers the position of the first item that matches without regard to case or surrounding
// blanks, or -1. Null items are passed over.
int QvChoiceFromText(const QV_CHOICE_LIST* list, const char* text) {
  if (!list || !list->ppItems || !text) return -1;
  std::string t = QvTrimSpace(text);
  for (uint16_t i = 0; i < list->nItems; ++i)
    if (list->ppItems[i] && QvSameNoCase(QvTrimSpace(list->ppItems[i]), t)) return i;
  return -1;
}

// On a position outside the list the answer is false and text stays as it was, which lets
// FormatChoice hand on a -1 without a test of its own.
bool QvChoiceToText(const QV_CHOICE_LIST* list, int position, std::string& text) {
  if (!list || !list->ppItems || position < 0 || position >= list->nItems) return false;
  text = list->ppItems[position] ? list->ppItems[position] : "";
  return true;
}

// Falls back to the position itself when the list has no values or too few. With values {10, 20},
// position 1 gives 20 and position 2 gives 2.
int32_t QvChoiceValue(const QV_CHOICE_LIST* list, int position) {
  if (list && list->pValues && position >= 0 && position < list->nValues)
    return list->pValues[position];
  return position;
}

// The reverse of QvChoiceValue: with values {10, 20}, 20 gives 1 and 30 gives -1. When a value
// occurs twice, the first position wins.
int QvChoiceFromValue(const QV_CHOICE_LIST* list, int32_t value) {
  if (!list) return -1;
  if (!list->pValues) return value >= 0 && value < list->nItems ? static_cast<int>(value) : -1;
  // Bounded by both counts, so that the answer is a position that has an item.
  for (uint16_t i = 0; i < list->nValues && i < list->nItems; ++i)
    if (list->pValues[i] == value) return i;
  return -1;
}

// ---------------------------------------------------------------- named ranges

namespace {
// Keeps all registrations of a name, so that when the newest is taken out the one before it is
// found again. The records are the callers' and must stay in place while registered.
struct RangeRegistry {
  // newest registration last
  std::map<std::string, std::vector<QV_VALUE_RANGE*>, QvNoCaseLess> byName;
};
RangeRegistry& Ranges() {
  // Made at first use, so that registrations from other files' static initializers find it ready.
  static RangeRegistry r;
  return r;
}
}  // namespace

int16_t QvRegisterValueRange(QV_VALUE_RANGE* record, QV_VALUE_HOLDER* holder) {
  // A record without name or data, or with a kind outside the known span, is turned away before
  // the registry is touched.
  if (!record || !record->pszName || !*record->pszName || !record->pData ||
      record->nKind < QV_RANGE_KIND_RANGE || record->nKind > QV_RANGE_KIND_PROVIDER)
    return 0;
  auto& list = Ranges().byName[record->pszName];
  // A record registered again moves to the newest place and is not listed twice.
  list.erase(std::remove(list.begin(), list.end(), record), list.end());
  list.push_back(record);
  if (holder) holder->pEntry = record;
  return 1;
}

int16_t QvUnregisterValueRange(QV_VALUE_RANGE* record) {
  if (!record || !record->pszName) return 0;
  // Found by the name the record has now, so the name must not change while it is registered.
  auto it = Ranges().byName.find(record->pszName);
  if (it == Ranges().byName.end()) return 0;
  auto& list = it->second;
  size_t before = list.size();
  list.erase(std::remove(list.begin(), list.end(), record), list.end());
  // Worked out here because the next line may destroy the vector that list refers to.
  const bool removed = before != list.size();
  if (list.empty()) Ranges().byName.erase(it);  // list dies with the entry
  return removed ? 1 : 0;
}

// Answers the newest registration of the name, or null; names are compared without regard to case.
const QV_VALUE_RANGE* QvFindValueRange(const char* name) {
  if (!name) return nullptr;
  auto it = Ranges().byName.find(name);
  return it == Ranges().byName.end() || it->second.empty() ? nullptr : it->second.back();
}

// ---------------------------------------------------------------- descriptors

namespace {
struct DescriptorRegistry {
  // Points into the registered tables, so a table must stay in memory until it is unregistered.
  // Later registrations of an id hide earlier ones without removing them.
  std::map<uint16_t, std::vector<const QV_ATTR_DESCRIPTOR*>> byId;  // newest last
};
DescriptorRegistry& Descriptors() {
  static DescriptorRegistry r;
  return r;
}
// Bounds the search for the end record, so that a table without one is reported.
constexpr size_t kMaxTable = 65535;
}  // namespace

std::string QvDefaultSpec::GetText() const {
  // A provider, when there is one, decides alone; the fixed text is used only without it.
  if (m_pfnProvider) {
    std::string text;
    if (m_pfnProvider(text)) return text;
    return text;
  }
  return m_pszText ? m_pszText : "";
}

int16_t QvRegisterAttributeTable(const QV_ATTR_DESCRIPTOR* table) {
  if (!table) {
    qvcmd::Report(9010, "no attribute table");
    return 0;
  }
  // The end is looked for before anything is entered, so a table that has none leaves the registry
  // unchanged.
  size_t n = 0;
  while (n < kMaxTable && table[n].nId != QV_ATTR_TABLE_END) ++n;
  if (n == kMaxTable) {
    qvcmd::Report(9010, "attribute table without end record");
    return 0;
  }
  for (size_t i = 0; i < n; ++i) {
    auto& list = Descriptors().byId[table[i].nId];
    // Entries are told apart by address: registering a table again moves its entries to the newest
    // place, while another table's entry for the same id stays beneath.
    list.erase(std::remove(list.begin(), list.end(), &table[i]), list.end());
    list.push_back(&table[i]);
  }
  return 1;
}

int16_t QvUnregisterAttributeTable(const QV_ATTR_DESCRIPTOR* table) {
  if (!table) return 0;
  // Takes out this table's entries only, which brings back an older descriptor of the same id. Ids
  // that are not registered are passed over, and the answer is 1 all the same.
  for (size_t i = 0; i < kMaxTable && table[i].nId != QV_ATTR_TABLE_END; ++i) {
    auto it = Descriptors().byId.find(table[i].nId);
    if (it == Descriptors().byId.end()) continue;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &table[i]), list.end());
    if (list.empty()) Descriptors().byId.erase(it);
  }
  return 1;
}

// Answers the newest descriptor of the id, or null. The pointer goes into the registered table and
// lasts no longer than that.
const QV_ATTR_DESCRIPTOR* QvFindAttributeDescriptor(uint16_t id) {
  auto it = Descriptors().byId.find(id);
  return it == Descriptors().byId.end() || it->second.empty() ? nullptr : it->second.back();
}

// ---------------------------------------------------------------- value classes

namespace {
// One prototype per value class gives the text form of plain values.
// Value classes of extension modules are among them, and the modules are
// unloaded before the program's statics go: the prototypes live as long as
// the process and are never destroyed, since their destructors may be gone.
const CQvTypedValue* Prototype(CRuntimeClass* cls) {
  static auto& protos = *new std::map<CRuntimeClass*, std::unique_ptr<CQvTypedValue>>;
  // Plain CQvAttrValue classes are refused here, since they lack the ParseText and FormatText that
  // a prototype is wanted for.
  if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CQvTypedValue)) || !cls->m_pfnCreateObject)
    return nullptr;
  auto it = protos.find(cls);
  if (it != protos.end()) return it->second.get();
  // A creation that yields no typed value is remembered as null, so it is not tried again.
  auto* obj = dynamic_cast<CQvTypedValue*>(cls->CreateObject());
  return protos.emplace(cls, std::unique_ptr<CQvTypedValue>(obj)).first->second.get();
}

const QV_CHOICE_LIST* DescList(const QV_ATTR_DESCRIPTOR* desc) {
  if (!desc) return nullptr;
  // Null also when the choices come from a provider: parsing and formatting look at fixed lists
  // only.
  return desc->values.m_kind == QvValuesSpec::list ? desc->values.m_pList : nullptr;
}

bool InRange(const QV_ATTR_DESCRIPTOR* desc, double v) {
  // Without a range in the descriptor any value passes; with one, both ends belong to it.
  if (!desc || desc->values.m_kind != QvValuesSpec::range || !desc->values.m_pRange) return true;
  return v >= desc->values.m_pRange->fMin && v <= desc->values.m_pRange->fMax;
}

bool ParseLong(const std::string& t, int32_t& out) {
  if (t.empty()) return false;
  const char* b = t.c_str();
  // std::from_chars accepts a minus sign but no plus, so a leading plus is stepped over.
  if (*b == '+') ++b;
  long long v = 0;
  auto [p, ec] = std::from_chars(b, t.c_str() + t.size(), v);
  // The whole text must be used up: "12a" and "12.5" are refused, and out keeps its old value.
  if (ec != std::errc() || p != t.c_str() + t.size()) return false;
  // Parsed in 64 bits first, so that 2147483648 is seen as too large and not cut down.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(const std::string& t, double& out) {
  if (t.empty()) return false;
  const char* b = t.c_str();
  if (*b == '+') ++b;
  double v = 0;
  auto [p, ec] = std::from_chars(b, t.c_str() + t.size(), v);
  // std::from_chars also reads "inf" and "nan"; the last test turns them away. As in ParseLong,
  // anything left over after the number is an error.
  if (ec != std::errc() || p != t.c_str() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string FormatDouble(double v) {
  char buf[64];
  // Values travel as 4-byte floats; the shortest text of the float reads
  // back to the same float.
  float f = static_cast<float>(v);
  // A value that fits a float exactly is written as a float. The float nearest 0.1, widened to
  // double, thus gives "0.1" and not the long string of digits its double form would need.
  auto [p, ec] = (static_cast<double>(f) == v) ? std::to_chars(buf, buf + sizeof buf, f)
                                               : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, p);
}

std::string FormatLong(int32_t v) { return std::to_string(v); }

// Compares without regard to case but does not trim; CQvIntValue passes a text already trimmed.
bool ParseYesNo(const std::string& t, int32_t& out) {
  static const char* const yes[] = {"yes", "true", "on"};
  static const char* const no[] = {"no", "false", "off"};
  for (const char* y : yes)
    if (strcasecmp(t.c_str(), y) == 0) return out = 1, true;
  for (const char* n : no)
    if (strcasecmp(t.c_str(), n) == 0) return out = 0, true;
  return false;
}

// Number lists: values separated by commas (blanks allowed around them).
bool ParseNumbers(const std::string& text, int count, QvValueData& data) {
  // Room for three numbers, so count must not be more than 3.
  double v[3];
  int n = 0;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    // The last part has no comma after it and runs to the end of the text.
    std::string part = QvTrimSpace(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                           : comma - start));
    // The count is tested before v[n] is written, so "1, 2, 3" stops at the third part when two
    // are wanted. An empty part, as in "1,,2" or after a closing comma, fails as a number.
    if (n >= count || !ParseDouble(part, v[n])) return false;
    ++n;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Too few numbers fail as well; data is first touched below, once the whole text has passed.
  if (n != count) return false;
  data = QvValueData{};
  data.kind = QvValueData::numbers;
  data.nNumbers = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) data.dValues[i] = v[i];
  return true;
}

bool FormatNumbers(const QvValueData& data, std::string& text) {
  if (data.kind != QvValueData::numbers) return false;
  text.clear();
  for (int i = 0; i < data.nNumbers && i < 3; ++i) {
    // The comma and blank are what ParseNumbers takes, so 1 and 2.5 become "1, 2.5" and read back
    // as the same pair.
    if (i) text += ", ";
    text += FormatDouble(data.dValues[i]);
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- CQvAttrInfo

CQvAttrInfo::CQvAttrInfo(const QV_ATTR_DESCRIPTOR* descriptor) : m_pDesc(descriptor) {}
CQvAttrInfo::~CQvAttrInfo() = default;

// The descriptor is used without a test here and in the other methods, so it must not be null and
// must outlive this object.
const char* CQvAttrInfo::GetName() const { return m_pDesc->pszName ? m_pDesc->pszName : ""; }

// Drops each '&' and stops at the first colon, so "&Width:" becomes "Width".
std::string CQvAttrInfo::GetCleanLabel() const {
  std::string out;
  for (const char* p = m_pDesc->pszLabel ? m_pDesc->pszLabel : ""; *p && *p != ':'; ++p)
    if (*p != '&') out += *p;
  return out;
}

std::string CQvAttrInfo::GetDefaultText() const { return m_pDesc->defaultValue.GetText(); }

// Parses with the prototype of the descriptor's class, so value may be a plain CQvAttrValue. It
// receives id and data together, and only once the text has been accepted.
bool CQvAttrInfo::ParseText(const char* text, CQvAttrValue& value) const {
  const CQvTypedValue* cls = Prototype(m_pDesc->valueClass.m_pClass);
  if (!cls) return false;
  QvValueData data;
  if (!cls->ParseText(text ? text : "", m_pDesc, data)) return false;
  value.SetId(m_pDesc->nId);
  value.SetData(data);
  return true;
}

// Makes an empty value of the descriptor's class with its id set. Where that class cannot be
// created, a plain CQvAttrValue takes its place, so the answer is not null. The object is new at
// each call and passes to the caller.
CQvAttrValue* CQvAttrInfo::NewValue() const {
  CRuntimeClass* cls = m_pDesc->valueClass.m_pClass;
  CQvAttrValue* v = nullptr;
  if (cls && cls->IsDerivedFrom(RUNTIME_CLASS(CQvAttrValue)) && cls->m_pfnCreateObject)
    v = dynamic_cast<CQvAttrValue*>(cls->CreateObject());
  if (!v) v = new CQvAttrValue;
  v->SetId(m_pDesc->nId);
  return v;
}

// Adds the choices to items; false means the attribute has neither a list nor a provider, or that
// the provider answered 0. The argument goes to a provider only.
bool CQvAttrInfo::GetChoices(CStringArray& items, const char* argument) const {
  const QvValuesSpec& v = m_pDesc->values;
  if (v.m_kind == QvValuesSpec::list) {
    QvAppendListItems(&items, v.m_pList);
    return true;
  }
  if (v.m_kind == QvValuesSpec::provider) return v.m_pfnProvider(&items, argument) != 0;
  return false;
}

CQvAttrInfo* QvFindAttributeInfo(uint16_t id) {
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
  // Makes a new object for each call, which is the caller's to give up.
  return d ? new CQvAttrInfo(d) : nullptr;
}

// ---------------------------------------------------------------- CQvAttrValue

CQvAttrValue::CQvAttrValue(uint16_t id) : m_nId(id) {}
// The base is built fresh, so that the copy takes over the id and payload but none of the source's
// own object state.
CQvAttrValue::CQvAttrValue(const CQvAttrValue& other)
    : CQvObject(), m_nId(other.m_nId), m_data(other.m_data) {}
// Copies the id as well as the payload, so the target then stands for the source's attribute.
CQvAttrValue& CQvAttrValue::operator=(const CQvAttrValue& other) {
  m_nId = other.m_nId;
  m_data = other.m_data;
  return *this;
}
CQvAttrValue::~CQvAttrValue() = default;

CQvAttrInfo* CQvAttrValue::LookupAttribute() const { return QvFindAttributeInfo(m_nId); }

// An unknown attribute clears text and answers false, which tells it apart from one whose default
// is empty.
bool CQvAttrValue::GetDefaultText(std::string& text) const {
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(m_nId);
  if (!d) {
    text.clear();
    return false;
  }
  text = d->defaultValue.GetText();
  return true;
}

// A typed value speaks for itself even without a descriptor; a plain one borrows the prototype its
// descriptor names. Null means there is neither.
const CQvTypedValue* CQvAttrValue::GetTextClass() const {
  if (auto* typed = dynamic_cast<const CQvTypedValue*>(this)) return typed;
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(m_nId);
  return d ? Prototype(d->valueClass.m_pClass) : nullptr;
}

bool CQvAttrValue::ToText(std::string& text) const {
  if (!HasValue()) return false;
  if (const CQvTypedValue* cls = GetTextClass())
    return cls->FormatText(m_data, QvFindAttributeDescriptor(m_nId), text);
  // Reached when no class is known for the attribute: the payload's own kind then decides the
  // form.
  switch (m_data.kind) {
    case QvValueData::integer: text = FormatLong(m_data.nValue); return true;
    case QvValueData::real: text = FormatDouble(m_data.dValues[0]); return true;
    case QvValueData::text: text = m_data.strText; return true;
    case QvValueData::numbers: return FormatNumbers(m_data, text);
    default: return false;
  }
}

bool CQvAttrValue::FromText(const char* text) {
  if (const CQvTypedValue* cls = GetTextClass()) {
    // Parsed into a separate payload, so a refused text leaves the present value alone.
    QvValueData data;
    if (!cls->ParseText(text ? text : "", QvFindAttributeDescriptor(m_nId), data)) return false;
    m_data = data;
    return true;
  }
  // An attribute without descriptor keeps the text as it came.
  SetString(text ? text : "");
  return true;
}

int16_t CQvAttrValue::GetComponentText(std::string& text, int component) const {
  // The value has one component, so a number above 0 is refused and anything else means the whole
  // value.
  if (component > 0) return 0;
  return ToText(text) ? 1 : 0;
}

int16_t CQvAttrValue::SetComponentText(const char* text, int component) {
  if (component > 0) return 0;
  return FromText(text) ? 1 : 0;
}

void CQvAttrValue::ForEachComponent(ComponentFn fn, void* context) const {
  if (!fn) return;
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(m_nId);
  // Calls fn once, for the value itself, with kind 0 when the attribute has no descriptor.
  fn(d ? d->nKind : 0, m_nId, context);
}

namespace {
// A real as a 32-bit integer: toward zero, held at the ends of the range (a
// stored real may be any number, and a conversion out of range has no
// result); not a number is 0.
int32_t RealToLong(double v) {
  // Tested first, because comparisons with a NaN are false and it would fall through to the cast.
  // Further down, -2.9 becomes -2 and 1e12 becomes 2147483647.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}
}  // namespace

// Number lists and pages answer with their first number. A real 12.5 gives 12, but the text "12.5"
// gives 0, because a text has to be a whole number to count.
int32_t CQvAttrValue::GetLong() const {
  switch (m_data.kind) {
    case QvValueData::integer: return m_data.nValue;
    case QvValueData::real:
    case QvValueData::numbers:
    case QvValueData::page: return RealToLong(m_data.dValues[0]);
    case QvValueData::text: {
      int32_t v = 0;
      return ParseLong(QvTrimSpace(m_data.strText), v) ? v : 0;
    }
    default: return 0;
  }
}

void CQvAttrValue::SetLong(int32_t value) {
  // Starts from an empty payload, so that nothing of an earlier kind is left beside the new
  // number. No range or list of the attribute is consulted here or in the other setters.
  m_data = QvValueData{};
  m_data.kind = QvValueData::integer;
  m_data.nValue = value;
}

// Unlike GetLong it takes fractions from a text as well: "12.5" gives 12.5. A text that is no
// number, or an empty value, gives 0.
double CQvAttrValue::GetDouble() const {
  switch (m_data.kind) {
    case QvValueData::integer: return m_data.nValue;
    case QvValueData::real:
    case QvValueData::numbers:
    case QvValueData::page: return m_data.dValues[0];
    case QvValueData::text: {
      double v = 0;
      return ParseDouble(QvTrimSpace(m_data.strText), v) ? v : 0;
    }
    default: return 0;
  }
}

void CQvAttrValue::SetDouble(double value) {
  m_data = QvValueData{};
  m_data.kind = QvValueData::real;
  m_data.dValues[0] = value;
}

std::string CQvAttrValue::GetString() const {
  // A text is handed out as stored; other kinds go through ToText, and one without a text form
  // gives an empty string.
  if (m_data.kind == QvValueData::text) return m_data.strText;
  std::string t;
  return ToText(t) ? t : std::string();
}

void CQvAttrValue::SetString(const std::string& text) {
  m_data = QvValueData{};
  m_data.kind = QvValueData::text;
  m_data.strText = text;
}

void CQvAttrValue::SetNumbers(const double* values, int count) {
  m_data = QvValueData{};
  m_data.kind = QvValueData::numbers;
  // The payload has room for three: a larger count keeps the first three values, a negative one
  // keeps none.
  m_data.nNumbers = static_cast<uint8_t>(std::clamp(count, 0, 3));
  for (int i = 0; i < m_data.nNumbers; ++i) m_data.dValues[i] = values[i];
}

int CQvAttrValue::GetNumbers(double* values, int room) const {
  if (m_data.kind != QvValueData::numbers) return 0;
  // Copies no more than the caller has room for and answers how many were copied; other kinds
  // answer 0.
  int n = std::min<int>(room, m_data.nNumbers);
  for (int i = 0; i < n; ++i) values[i] = m_data.dValues[i];
  return n;
}

int16_t CQvAttrValue::GetFrom(CQvAttrObject* object, int16_t) {
  if (!object || !m_nId) return 0;
  // The 1 asks for a read, which fills this value from the object. An id of 0 is refused
  // beforehand.
  return QvGetSetAttribute(object, this, 1);
}

int16_t CQvAttrValue::ApplyTo(CQvEditContext* context, CQvAttrObject* object, int16_t) {
  // A change object stands for its object and collects the change.
  if (auto* change = dynamic_cast<CQvChangeObject*>(object)) {
    object = change->GetTarget();
    // A context given by the caller goes before the change object's own collection.
    if (!context && change->IsOpen()) context = change;
  }
  if (!object || !m_nId || !HasValue()) return 0;
  // Keeps the object alive through the write and the notification, either of which may run other
  // code.
  qvcmd::Pin pin(object);
  CQvAttrValue before(m_nId);
  // The old value has to be read before the write replaces it. If it cannot be read, the write
  // still goes ahead, but there is nothing to record.
  bool known = before.GetFrom(object) != 0 && before.HasValue();
  if (!QvGetSetAttribute(object, this, 0)) return 0;
  // Writing the value the object already had changes nothing to undo.
  if (known && !(before.GetData() == m_data)) {
    // Made after the write has succeeded, so a refused write leaves no undo step.
    auto* record = new CQvAttrChangeRecord(object, before, *this);
    if (context) context->Add(record);
    else QvPushUndoRecord(record);
  }
  // Sent after a write of an equal value too; only the undo record is left out in that case.
  QvNotifyObjectChanged(object, object, QV_NOTIFY_CHANGED);
  return 1;
}

bool CQvAttrValue::GetChoiceList(CStringArray& items, int16_t withProviders) const {
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(m_nId);
  if (!d) return false;
  // Lets a caller ask for fixed lists only, without running a provider.
  if (d->values.m_kind == QvValuesSpec::provider && !withProviders) return false;
  return CQvAttrInfo(d).GetChoices(items, nullptr);
}

void CQvAttrValue::SerializeValue(CArchive& ar) {
  const CQvTypedValue* cls = GetTextClass();
  // Without a class there is no telling how the data is laid out, so this throws both when storing
  // and when loading.
  if (!cls) AfxThrowArchiveException(CArchiveException::badClass);
  // The id is not written, so the value must carry the right id before it is loaded: for a plain
  // value the id picks the class, and so the layout.
  if (ar.IsStoring()) cls->StoreData(ar, m_data);
  else cls->LoadData(ar, m_data);
}

// ---------------------------------------------------------------- typed values

bool CQvTypedValue::ToText(std::string& text) const {
  if (!HasValue()) return false;
  // Formats with this object's own class, even if the descriptor names another; the descriptor
  // only supplies lists and the like.
  return FormatText(m_data, QvFindAttributeDescriptor(m_nId), text);
}

bool CQvTypedValue::FromText(const char* text) {
  QvValueData data;
  // A refused text leaves the old payload in place.
  if (!ParseText(text ? text : "", QvFindAttributeDescriptor(m_nId), data)) return false;
  m_data = data;
  return true;
}

void CQvTypedValue::StoreData(CArchive& ar, const QvValueData& data) const {
  // LoadData reads these same forms back, so a change to the width or order of what is written
  // here must be made there as well.
  switch (GetArchiveForm()) {
    case formLong:
      ar << static_cast<int32_t>(data.kind == QvValueData::integer
                                     ? data.nValue
                                     : static_cast<int32_t>(data.dValues[0]));
      break;
    case formFloat:
      // Reals are stored in single precision. 0.1 comes back as the nearest float, which
      // FormatDouble again shows as "0.1".
      ar << static_cast<float>(data.kind == QvValueData::integer ? data.nValue
                                                                 : data.dValues[0]);
      break;
    case formText: {
      std::string t;
      // A text goes out as it is; other kinds go through the class's FormatText, and an empty
      // string stands in if that fails, so that loading still finds a string.
      if (data.kind == QvValueData::text) t = data.strText;
      else if (!FormatText(data, QvFindAttributeDescriptor(m_nId), t)) t.clear();
      ar << t;
      break;
    }
    case formFloats:
      // A 16-bit count goes ahead of the numbers, so that loading knows how many follow.
      ar << static_cast<uint16_t>(data.nNumbers);
      for (int i = 0; i < data.nNumbers; ++i) ar << static_cast<float>(data.dValues[i]);
      break;
    case formNone: break;
  }
}

void CQvTypedValue::LoadData(CArchive& ar, QvValueData& data) const {
  // Cleared first, so that formNone, which reads nothing, leaves an empty payload.
  data = QvValueData{};
  switch (GetArchiveForm()) {
    case formLong: {
      int32_t v;
      ar >> v;
      data.kind = QvValueData::integer;
      data.nValue = v;
      break;
    }
    case formFloat: {
      float f;
      ar >> f;
      data.kind = QvValueData::real;
      data.dValues[0] = f;
      break;
    }
    case formText: {
      std::string t;
      ar >> t;
      // Texts are stored as their text form; a stored text that no longer
      // parses (a list that changed) is kept as text.
      if (!ParseText(t.c_str(), QvFindAttributeDescriptor(m_nId), data)) {
        data = QvValueData{};
        data.kind = QvValueData::text;
        data.strText = t;
      }
      break;
    }
    case formFloats: {
      uint16_t n;
      ar >> n;
      // The count comes from the archive and is checked before the loop writes into dValues, which
      // has room for three.
      if (n > 3) AfxThrowArchiveException(CArchiveException::badSchema);
      data.kind = QvValueData::numbers;
      data.nNumbers = static_cast<uint8_t>(n);
      for (int i = 0; i < n; ++i) {
        float f;
        ar >> f;
        data.dValues[i] = f;
      }
      break;
    }
    case formNone: break;
  }
}

// Whole numbers.
bool CQvIntValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                            QvValueData& data) const {
  std::string t = QvTrimSpace(text);
  int32_t v;
  // A number is tried first, then yes/no words, so "On" becomes 1. The range test below holds for
  // both: a range from 1 to 10 refuses "off".
  if (!ParseLong(t, v) && !ParseYesNo(t, v)) return false;
  if (!InRange(desc, v)) return false;
  data = QvValueData{};
  data.kind = QvValueData::integer;
  data.nValue = v;
  return true;
}
bool CQvIntValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                             std::string& text) const {
  if (data.kind == QvValueData::none) return false;
  // A payload holding text is shown unchanged instead of being forced into a number.
  if (data.kind == QvValueData::text) return text = data.strText, true;
  text = FormatLong(data.kind == QvValueData::integer ? data.nValue
                                                      : static_cast<int32_t>(data.dValues[0]));
  return true;
}
CQvTypedValue::ArchiveForm CQvIntValue::GetArchiveForm() const { return formLong; }

// Reals.
static bool ParseReal(const char* text, const QV_ATTR_DESCRIPTOR* desc, QvValueData& data) {
  double v;
  // data is written only once the number has been read and lies in the attribute's range.
  if (!ParseDouble(QvTrimSpace(text), v) || !InRange(desc, v)) return false;
  data = QvValueData{};
  data.kind = QvValueData::real;
  data.dValues[0] = v;
  return true;
}
// Shared by the real, size, text, name and automatic classes, hence the cases for whole numbers
// and texts. Number lists, pages and empty values have no form here.
static bool FormatReal(const QvValueData& data, std::string& text) {
  switch (data.kind) {
    case QvValueData::integer: text = FormatLong(data.nValue); return true;
    case QvValueData::real: text = FormatDouble(data.dValues[0]); return true;
    case QvValueData::text: text = data.strText; return true;
    default: return false;
  }
}
bool CQvFloatValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                              QvValueData& data) const {
  return ParseReal(text, desc, data);
}
bool CQvFloatValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                               std::string& text) const {
  return FormatReal(data, text);
}
CQvTypedValue::ArchiveForm CQvFloatValue::GetArchiveForm() const { return formFloat; }
bool CQvSizeValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                             QvValueData& data) const {
  return ParseReal(text, desc, data);
}
bool CQvSizeValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                              std::string& text) const {
  return FormatReal(data, text);
}
CQvTypedValue::ArchiveForm CQvSizeValue::GetArchiveForm() const { return formFloat; }

// Choices: the payload is the item's value (its position when the list has
// none); an item's text or a valid position parses.
static bool ParseChoice(const char* text, const QV_CHOICE_LIST* list, QvValueData& data) {
  if (!list) return false;
  // Item texts are tried before positions, so an item that is itself a number wins over the
  // position of that number.
  int pos = QvChoiceFromText(list, text);
  if (pos < 0) {
    int32_t n;
    // With items A and B and values {10, 20}, the text "1" is no item, passes as position 1 and is
    // stored as 20; "2" is refused.
    if (!ParseLong(QvTrimSpace(text), n) || n < 0 || n >= list->nItems) return false;
    pos = n;
  }
  data = QvValueData{};
  data.kind = QvValueData::integer;
  data.nValue = QvChoiceValue(list, pos);
  return true;
}
static bool FormatChoice(const QvValueData& data, const QV_CHOICE_LIST* list,
                         std::string& text) {
  if (data.kind == QvValueData::text) return text = data.strText, true;
  if (data.kind != QvValueData::integer || !list) return false;
  // A number that no longer belongs to an item gives position -1, and QvChoiceToText then answers
  // false.
  return QvChoiceToText(list, QvChoiceFromValue(list, data.nValue), text);
}
bool CQvChoiceValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                               QvValueData& data) const {
  // No fallback here: without a fixed list in the descriptor ParseChoice refuses every text.
  return ParseChoice(text, DescList(desc), data);
}
bool CQvChoiceValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                                std::string& text) const {
  return FormatChoice(data, DescList(desc), text);
}
CQvTypedValue::ArchiveForm CQvChoiceValue::GetArchiveForm() const { return formLong; }

// Defines the text and archive methods of a choice class that has a predefined list. The
// descriptor's own list goes first, so the fallback also serves values whose attribute has no
// descriptor.
#define QV_LIST_CHOICE(cls, fallback)                                                      \
  bool cls::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,                    \
                      QvValueData& data) const {                                           \
    const QV_CHOICE_LIST* l = DescList(desc);                                              \
    return ParseChoice(text, l ? l : &fallback, data);                                     \
  }                                                                                        \
  bool cls::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,            \
                       std::string& text) const {                                          \
    const QV_CHOICE_LIST* l = DescList(desc);                                              \
    return FormatChoice(data, l ? l : &fallback, text);                                    \
  }                                                                                        \
  CQvTypedValue::ArchiveForm cls::GetArchiveForm() const { return formLong; }
// With the fallback list, "lt blue" and "9" both give 9, stored as a whole number.
QV_LIST_CHOICE(CQvColorValue, QV_COLOR_LIST)
QV_LIST_CHOICE(CQvLineStyleValue, QV_LINESTYLE_LIST)
QV_LIST_CHOICE(CQvFillPatternValue, QV_FILLPATTERN_LIST)
#undef QV_LIST_CHOICE

// Texts.
bool CQvTextValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                             QvValueData& data) const {
  data = QvValueData{};
  data.kind = QvValueData::text;
  // Blanks are kept, unlike in CQvNameValue, which trims its text.
  data.strText = text ? text : "";
  return true;
}
bool CQvTextValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                              std::string& text) const {
  return FormatReal(data, text);
}

bool CQvNameValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                             QvValueData& data) const {
  data = QvValueData{};
  data.kind = QvValueData::text;
  data.strText = QvTrimSpace(text ? text : "");
  return true;
}
bool CQvNameValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                              std::string& text) const {
  return FormatReal(data, text);
}
CQvTypedValue::ArchiveForm CQvNameValue::GetArchiveForm() const { return formText; }

// A number, or an item of the attribute's list ("Auto", "Data"), kept as
// the item's text.
bool CQvAutoValue::ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                             QvValueData& data) const {
  const QV_CHOICE_LIST* l = DescList(desc);
  // Items go before numbers. An attribute that has a range instead of a list still knows "Auto",
  // because QV_AUTO_LIST steps in, and its numbers are held to that range below.
  int pos = QvChoiceFromText(l ? l : &QV_AUTO_LIST, text);
  if (pos >= 0) {
    data = QvValueData{};
    data.kind = QvValueData::text;
    // Takes the list's spelling, so "auto" is kept as "Auto". The text is stored and not the
    // position, which leaves numbers free to mean themselves.
    QvChoiceToText(l ? l : &QV_AUTO_LIST, pos, data.strText);
    return true;
  }
  return ParseReal(text, desc, data);
}
bool CQvAutoValue::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                              std::string& text) const {
  return FormatReal(data, text);
}
// Stored as text, since the payload may be a word or a number; loading parses it again and so
// finds out which.
CQvTypedValue::ArchiveForm CQvAutoValue::GetArchiveForm() const { return formText; }

bool CQvNumber2Value::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                                QvValueData& data) const {
  // Exactly two numbers are wanted, and the descriptor's range is not applied to them.
  return ParseNumbers(text ? text : "", 2, data);
}
bool CQvNumber2Value::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                                 std::string& text) const {
  return FormatNumbers(data, text);
}
CQvTypedValue::ArchiveForm CQvNumber2Value::GetArchiveForm() const { return formFloats; }
bool CQvNumber3Value::ParseText(const char* text, const QV_ATTR_DESCRIPTOR*,
                                QvValueData& data) const {
  // As for two numbers, but "1, 2" is refused here for want of a third.
  return ParseNumbers(text ? text : "", 3, data);
}
bool CQvNumber3Value::FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR*,
                                 std::string& text) const {
  return FormatNumbers(data, text);
}
CQvTypedValue::ArchiveForm CQvNumber3Value::GetArchiveForm() const { return formFloats; }

// Pages cannot be read from or shown as text, so FromText and ToText answer false for them.
bool CQvPageValue::ParseText(const char*, const QV_ATTR_DESCRIPTOR*, QvValueData&) const {
  return false;
}
bool CQvPageValue::FormatText(const QvValueData&, const QV_ATTR_DESCRIPTOR*,
                              std::string&) const {
  return false;
}
// Nothing is written or read, so a page value that is loaded comes back empty.
CQvTypedValue::ArchiveForm CQvPageValue::GetArchiveForm() const { return formNone; }

const QV_ATTR_DESCRIPTOR* QvFindAttributeDescriptorByName(const char* name) {
  if (!name || !*name) return nullptr;
  // Goes through the ids in rising order, so the lowest id wins when two share a name. Only the
  // newest descriptor of each id is looked at; the name of one hidden beneath is not found.
  for (const auto& [id, list] : Descriptors().byId)
    if (!list.empty() && list.back()->pszName && strcasecmp(list.back()->pszName, name) == 0)
      return list.back();
  return nullptr;
}
