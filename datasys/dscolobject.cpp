// The column objects: the framework types "Column", FLOATCOL and STRINGCOL
// with their numbered attributes, their registration at load, and the data
// sheet editor's column adapters bound by name.
#include <cstring>

#include "archive.h"
#include "dscolmap.h"
#include "dscolumn.h"
#include "dsplatform.h"
#include "qvexcept.h"

// The float and string object classes reach CQvDSColumnObject through their data classes. The
// attribute switches below count on this order: each handles its own numbers and passes the rest
// to its base.
IMPLEMENT_SERIAL(CQvDSColumnObject, CQvDSColumn, 0)
IMPLEMENT_SERIAL(CQvDSFloatColumn, CQvDSColumnObject, 0)
IMPLEMENT_SERIAL(CQvDSStringColumn, CQvDSColumnObject, 0)
IMPLEMENT_SERIAL(CQvDSFloatColumnObject, CQvDSFloatColumn, 0)
IMPLEMENT_SERIAL(CQvDSStringColumnObject, CQvDSStringColumn, 0)

CQvTypeRecord CQvDSColumnObject::typeInfo;
CQvTypeRecord CQvDSFloatColumnObject::typeInfo;
CQvTypeRecord CQvDSStringColumnObject::typeInfo;

namespace {

// These numbers tie together the handler tables, the GetSetAttribute switches and the attribute
// groups. They must stay distinct along one column's chain of classes, because a derived switch is
// tried before its base and would hide an equal number there.
enum : uint16_t {
  kAttrName = 37,
  kAttrDescription = 25,
  kAttrWidth = 41,
  kAttrJustification = 39,
  kAttrFloatFormat = 44,
  kAttrFloatDataType = 46,
  kAttrPrecision = 42,
  kAttrStringFormat = 45,
  kAttrStringDataType = 47,
};

// Reading and writing an attribute get separate ids, each a base plus the attribute number, so one
// table can hold both handlers.
constexpr int32_t R(uint16_t n) { return QV_IDMAP_READ_BASE + n; }
constexpr int32_t W(uint16_t n) { return QV_IDMAP_WRITE_BASE + n; }

// Handlers shared by both kinds of column. The zero entry ends the table and has to stay last.
const QV_IDMAP_ENTRY kColumnEntries[] = {
    {R(kAttrName), QV_ATTR_HANDLER(CQvDSColumnObject, GetNameAttribute)},
    {W(kAttrName), QV_ATTR_HANDLER(CQvDSColumnObject, SetNameAttribute)},
    {R(kAttrDescription), QV_ATTR_HANDLER(CQvDSColumnObject, GetDescriptionAttribute)},
    {W(kAttrDescription), QV_ATTR_HANDLER(CQvDSColumnObject, SetDescriptionAttribute)},
    {R(kAttrWidth), QV_ATTR_HANDLER(CQvDSColumnObject, GetWidthAttribute)},
    {W(kAttrWidth), QV_ATTR_HANDLER(CQvDSColumnObject, SetWidthAttribute)},
    {R(kAttrJustification), QV_ATTR_HANDLER(CQvDSColumnObject, GetJustificationAttribute)},
    {W(kAttrJustification), QV_ATTR_HANDLER(CQvDSColumnObject, SetJustificationAttribute)},
    {0, nullptr},
};

const QV_IDMAP_ENTRY kFloatEntries[] = {
    {R(kAttrFloatFormat), QV_ATTR_HANDLER(CQvDSFloatColumnObject, GetFormatTypeAttribute)},
    {W(kAttrFloatFormat), QV_ATTR_HANDLER(CQvDSFloatColumnObject, SetFormatTypeAttribute)},
    {R(kAttrFloatDataType), QV_ATTR_HANDLER(CQvDSFloatColumnObject, GetDataTypeAttribute)},
    {W(kAttrFloatDataType), QV_ATTR_HANDLER(CQvDSFloatColumnObject, SetDataTypeAttribute)},
    {R(kAttrPrecision), QV_ATTR_HANDLER(CQvDSFloatColumnObject, GetPrecisionAttribute)},
    {W(kAttrPrecision), QV_ATTR_HANDLER(CQvDSFloatColumnObject, SetPrecisionAttribute)},
    {0, nullptr},
};

const QV_IDMAP_ENTRY kStringEntries[] = {
    {R(kAttrStringFormat), QV_ATTR_HANDLER(CQvDSStringColumnObject, GetFormatTypeAttribute)},
    {W(kAttrStringFormat), QV_ATTR_HANDLER(CQvDSStringColumnObject, SetFormatTypeAttribute)},
    {R(kAttrStringDataType), QV_ATTR_HANDLER(CQvDSStringColumnObject, GetDataTypeAttribute)},
    {W(kAttrStringDataType), QV_ATTR_HANDLER(CQvDSStringColumnObject, SetDataTypeAttribute)},
    {0, nullptr},
};

// Index order of the numeric format-type choice ("colFloatFormatTypeList").
constexpr char kFloatFormats[] = {'M', 'D', 'S', '$', 'F'};

// The quotation marks are part of this name, unlike the plain FLOATCOL registered with the
// framework further down.
const DSColumnDataType kFloatDataType = {45000, "\"FLOATCOL\"",
                                         RUNTIME_CLASS(CQvDSFloatColumnObject)};
const DSColumnDataType kStringDataType = {45001, "\"STRINGCOL\"",
                                          RUNTIME_CLASS(CQvDSStringColumnObject)};

// The attribute groups the framework shows, in this order.
const uint16_t kColumnGroup[] = {kAttrName, kAttrDescription, kAttrWidth, kAttrJustification, 0};
const uint16_t kFloatGroup[] = {kAttrFloatFormat, kAttrFloatDataType, kAttrPrecision, 0};
const uint16_t kStringGroup[] = {kAttrStringFormat, kAttrStringDataType, 0};
// The count includes the closing 0: four attributes make 5 here, three make 4 and two make 3
// below. Adding an attribute means changing both the group and its count.
const QV_ATTR_ID_LIST kColumnAttributes = {5, kColumnGroup};
const QV_ATTR_ID_LIST kFloatAttributes = {4, kFloatGroup};
const QV_ATTR_ID_LIST kStringAttributes = {3, kStringGroup};

// Page records live in the library's static data; the framework holds them
// by pointer and never frees them.
class CStaticPageRecord : public CQvPageRecord {
 public:
  // Nothing is counted, and the constant 1 never tells a caller that the last reference has gone.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
};

// Defined ahead of g_registration because statics of one source file are constructed in order of
// definition and destroyed in reverse. The records therefore exist before Registration hands out
// their addresses, and outlive its destructor.
CStaticPageRecord g_columnSheet, g_floatSheet, g_stringSheet, g_floatPage, g_stringPage;

CQvObject* NewColumnObject() { return new CQvDSColumnObject; }
CQvObject* NewFloatColumnObject() { return new CQvDSFloatColumnObject; }
CQvObject* NewStringColumnObject() { return new CQvDSStringColumnObject; }

// Registered at load (before any start-up), undone when the library unloads.
struct Registration {
  Registration() {
    // "Column" has to be registered first, since the two typed columns name its record as their
    // base.
    QvRegisterType(&CQvDSColumnObject::typeInfo, 1, &QV_DEFAULT_COMMAND_CLASS, 8, NewColumnObject, 0,
                   &CQvAttrObject::typeInfo, &kColumnAttributes, nullptr, "Column");
    QvRegisterPropertySheet(&CQvDSColumnObject::typeInfo, &g_columnSheet);
    Typed(&CQvDSFloatColumnObject::typeInfo, NewFloatColumnObject, &kFloatAttributes, "FLOATCOL",
          &g_floatSheet, &g_floatPage, "Numeric Column");
    Typed(&CQvDSStringColumnObject::typeInfo, NewStringColumnObject, &kStringAttributes, "STRINGCOL",
          &g_stringSheet, &g_stringPage, "Character Column");
  }
  ~Registration() {
    // Undone in the reverse order, so neither derived type is left registered without its base.
    QvUnregisterType(&CQvDSStringColumnObject::typeInfo);
    QvUnregisterType(&CQvDSFloatColumnObject::typeInfo);
    QvUnregisterType(&CQvDSColumnObject::typeInfo);
  }
  // Registers one concrete column type under "Column", then its property sheet and the single page
  // with the given title. The type comes first because the sheet and page calls refer to its
  // record.
  static void Typed(CQvTypeRecord* record, QvFactory factory, const QV_ATTR_ID_LIST* attributes,
                    const char* name, CQvPageRecord* sheet, CQvPageRecord* page, const char* title) {
    QvRegisterType(record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, factory, 0, &CQvDSColumnObject::typeInfo,
                   attributes, nullptr, name);
    QvRegisterPropertySheet(record, sheet);
    QvRegisterPropertyPage(1, record, title, static_cast<QvCommandHandler>(nullptr), page);
    QvAttachRegistration(page, nullptr);
  }
} g_registration;

using AdapterFactory = CQvObject* (*)(CObject* asker, CQvDSColumn* column);

// Looked up on every query, never cached: the editor may come and go.
CQvObject* MakeAdapter(const char* factory, CObject* asker, CQvDSColumn* column) {
  // The export is found by name alone and cast, so its real signature must match AdapterFactory
  // exactly; the compiler cannot check it. Without the module or the export the answer is null,
  // which callers of GetEditorAdapter must expect.
  auto make = reinterpret_cast<AdapterFactory>(vexo::datasys::FindLoadedModuleExport("qvded", factory));
  return make ? make(asker, column) : nullptr;
}

}  // namespace

const DSColumnDataType& DSGetFloatColumnDataType() { return kFloatDataType; }
const DSColumnDataType& DSGetStringColumnDataType() { return kStringDataType; }

// Each map holds only its own class's handlers and points to its base's map for the rest, so a
// float column's name is found through the second map in this chain.
const QV_IDMAP CQvDSColumnObject::attributeMap = {&CQvAttrObject::attributeMap, kColumnEntries};
const QV_IDMAP CQvDSFloatColumnObject::attributeMap = {&CQvDSColumnObject::attributeMap, kFloatEntries};
const QV_IDMAP CQvDSStringColumnObject::attributeMap = {&CQvDSColumnObject::attributeMap, kStringEntries};

// ---------------------------------------------------------------- "Column"

void CQvDSColumnObject::CopyColumnObjectAttributes(CQvDSColumnObject* copy) {
  // One value object is reused for each attribute in turn. Copying through the getters and setters
  // means their conversions apply to the copy as well, such as the whole-number width.
  CQvAttrValue value;
  if (GetNameAttribute(&value) == 1) copy->SetNameAttribute(&value);
  if (GetDescriptionAttribute(&value) == 1) copy->SetDescriptionAttribute(&value);
  if (GetWidthAttribute(&value) == 1) copy->SetWidthAttribute(&value);
  if (GetJustificationAttribute(&value) == 1) copy->SetJustificationAttribute(&value);
}

CQvObject* CQvDSColumnObject::CreateCopy() {
  auto* copy = new CQvDSColumnObject;
  // The general attributes are copied first and the numbered ones after them, so where both set
  // the same thing the numbered attribute decides.
  CopyAttributes(this, copy);
  CopyColumnObjectAttributes(copy);
  return copy;
}

int16_t CQvDSColumnObject::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  CQvAttrValue* v = request ? request->GetValue() : nullptr;
  // A missing request is treated as attribute 0, which no case uses, so it ends up in the base
  // class along with unknown numbers.
  switch (request ? request->GetAttributeId() : 0) {
    case kAttrName: return read ? GetNameAttribute(v) : SetNameAttribute(v);
    case kAttrDescription: return read ? GetDescriptionAttribute(v) : SetDescriptionAttribute(v);
    case kAttrWidth: return read ? GetWidthAttribute(v) : SetWidthAttribute(v);
    case kAttrJustification: return read ? GetJustificationAttribute(v) : SetJustificationAttribute(v);
    default: return CQvDSColumn::GetSetAttribute(request, passthrough, read);
  }
}

void CQvDSColumnObject::SerializeAttribute(CArchive& ar, uint16_t id) {
  // When storing, only id 0 is passed on and a call for a single attribute writes nothing. When
  // loading, each id still goes to the base, so data holding single attributes can be read.
  if (ar.IsLoading() || id == 0) CQvDSColumn::SerializeAttribute(ar, id);
}

int16_t CQvDSColumnObject::GetNameAttribute(CQvAttrValue* value) {
  GetNameAttr(value);
  return 1;
}
int16_t CQvDSColumnObject::SetNameAttribute(CQvAttrValue* value) {
  SetNameAttr(value);
  return 1;
}
int16_t CQvDSColumnObject::GetDescriptionAttribute(CQvAttrValue* value) {
  // A null value is no failure: nothing is transferred and the answer is still 1. The width,
  // justification, format and precision handlers below do the same.
  if (value) value->SetString(m_strDescription);
  return 1;
}
int16_t CQvDSColumnObject::SetDescriptionAttribute(CQvAttrValue* value) {
  if (value) SetDescription(value->GetString());
  return 1;
}
int16_t CQvDSColumnObject::GetWidthAttribute(CQvAttrValue* value) {
  // The attribute is a whole 16-bit number, so a width of 72.5 would read as 72.
  if (value) value->SetLong(static_cast<int16_t>(GetWidth()));
  return 1;
}
int16_t CQvDSColumnObject::SetWidthAttribute(CQvAttrValue* value) {
  // Only the low 16 bits count, taken as a signed number: 70000 would set a width of 4464.
  if (value) SetWidth(static_cast<float>(static_cast<int16_t>(value->GetLong())));
  return 1;
}
int16_t CQvDSColumnObject::GetJustificationAttribute(CQvAttrValue* value) {
  // The choice runs 0 left, 1 'C', 2 'R'. A letter other than 'C' or 'R' reads as 0.
  if (value) value->SetLong(m_cJustification == 'C' ? 1 : m_cJustification == 'R' ? 2 : 0);
  return 1;
}
int16_t CQvDSColumnObject::SetJustificationAttribute(CQvAttrValue* value) {
  if (!value) return 1;
  const int32_t index = value->GetLong();
  // An index outside the choice sets 'L', whereas the numeric format type below ignores such an
  // index.
  SetJustification(index == 1 ? 'C' : index == 2 ? 'R' : 'L');
  return 1;
}

// ---------------------------------------------------------------- FLOATCOL

CQvObject* CQvDSFloatColumnObject::CreateCopy() {
  auto* copy = new CQvDSFloatColumnObject;
  CopyAttributes(this, copy);
  CopyColumnObjectAttributes(copy);
  CQvAttrValue value;
  // The format passes through its choice index, so a 'C' column reads as 1 and its copy becomes
  // 'D', which is shown the same way.
  if (GetFormatTypeAttribute(&value) == 1) copy->SetFormatTypeAttribute(&value);
  if (GetDataTypeAttribute(&value) == 1) copy->SetDataTypeAttribute(&value);
  if (GetPrecisionAttribute(&value) == 1) copy->SetPrecisionAttribute(&value);
  return copy;
}

CQvDSColumn* CQvDSFloatColumnObject::Clone(int16_t share, CQvDSColumn* source) {
  auto* copy = new CQvDSFloatColumnObject;
  // Without a source the copy takes after this column. With one it takes the source's attributes
  // but is still a float column, whatever class the source has.
  CopyColumnAttributes(copy, share, source ? source : this);
  return copy;
}

int16_t CQvDSFloatColumnObject::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                                int16_t read) {
  CQvAttrValue* v = request ? request->GetValue() : nullptr;
  // Only the three numeric attributes are handled here; name, description, width and justification
  // go on to the column object.
  switch (request ? request->GetAttributeId() : 0) {
    case kAttrFloatFormat: return read ? GetFormatTypeAttribute(v) : SetFormatTypeAttribute(v);
    case kAttrFloatDataType: return read ? GetDataTypeAttribute(v) : SetDataTypeAttribute(v);
    case kAttrPrecision: return read ? GetPrecisionAttribute(v) : SetPrecisionAttribute(v);
    default: return CQvDSColumnObject::GetSetAttribute(request, passthrough, read);
  }
}

CQvObject* CQvDSFloatColumnObject::GetEditorAdapter(CObject* asker) {
  return MakeAdapter("NEWDATAEDFLOATCOL", asker, this);
}

int16_t CQvDSFloatColumnObject::GetFormatTypeAttribute(CQvAttrValue* value) {
  if (!value) return 1;
  // 'C' formats like 'D', so it reads as "Decimal".
  int16_t index = 1;
  // The place in the table is the choice index: '$' reads as 3, and a letter that is not in the
  // table keeps the preset 1.
  for (int16_t i = 0; i < 5; ++i)
    if (kFloatFormats[i] == m_cFormatType) index = i;
  value->SetLong(index);
  return 1;
}

int16_t CQvDSFloatColumnObject::SetFormatTypeAttribute(CQvAttrValue* value) {
  if (!value) return 1;
  const int32_t index = value->GetLong();
  // Keeps the index within the five-entry table. A bad index leaves the format alone, sends no
  // notice and still answers 1.
  if (index < 0 || index > 4) return 1;
  m_cFormatType = kFloatFormats[index];
  // Sent after the new letter is stored, so that whoever reacts to the notice already reads the
  // new format.
  NotifySheetChanged(1);
  return 1;
}

int16_t CQvDSFloatColumnObject::GetPrecisionAttribute(CQvAttrValue* value) {
  if (value) value->SetLong(m_nPrecision);
  return 1;
}

int16_t CQvDSFloatColumnObject::SetPrecisionAttribute(CQvAttrValue* value) {
  if (!value) return 1;
  // Keeps the low byte as a signed number: 3 stays 3, 260 becomes 4 and 200 becomes -56. The range
  // is left to FormatCellText, which uses 2 for a precision outside 0..10.
  m_nPrecision = static_cast<int8_t>(value->GetLong() & 0xFF);
  NotifySheetChanged(1);
  return 1;
}

// ---------------------------------------------------------------- STRINGCOL

CQvObject* CQvDSStringColumnObject::CreateCopy() {
  auto* copy = new CQvDSStringColumnObject;
  CopyAttributes(this, copy);
  CopyColumnObjectAttributes(copy);
  CQvAttrValue value;
  // Same steps as the numeric copy, without a precision, which character columns do not have.
  if (GetFormatTypeAttribute(&value) == 1) copy->SetFormatTypeAttribute(&value);
  if (GetDataTypeAttribute(&value) == 1) copy->SetDataTypeAttribute(&value);
  return copy;
}

CQvDSColumn* CQvDSStringColumnObject::Clone(int16_t share, CQvDSColumn* source) {
  auto* copy = new CQvDSStringColumnObject;
  // As with the float column, the result is a string column even when the source is of another
  // class.
  CopyColumnAttributes(copy, share, source ? source : this);
  return copy;
}

int16_t CQvDSStringColumnObject::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                                 int16_t read) {
  CQvAttrValue* v = request ? request->GetValue() : nullptr;
  switch (request ? request->GetAttributeId() : 0) {
    case kAttrStringFormat: return read ? GetFormatTypeAttribute(v) : SetFormatTypeAttribute(v);
    case kAttrStringDataType: return read ? GetDataTypeAttribute(v) : SetDataTypeAttribute(v);
    default: return CQvDSColumnObject::GetSetAttribute(request, passthrough, read);
  }
}

CQvObject* CQvDSStringColumnObject::GetEditorAdapter(CObject* asker) {
  // The adapter is requested anew on each call, and is null while the editor module is not loaded.
  return MakeAdapter("NEWDATAEDSTRINGCOL", asker, this);
}

void CQvDSStringColumnObject::Serialize(CArchive& ar) {
  // The version goes into the archive ahead of the column's data, so a mismatch is noticed before
  // any of that data is read. Storing and loading must keep this same order.
  const uint16_t version = typeInfo.GetVersion();
  if (ar.IsStoring()) {
    ar << version;
  } else {
    uint16_t read;
    ar >> read;
    // If OnVersionMismatch returns, loading carries on with the base class's data.
    if (read != version) OnVersionMismatch(16);
  }
  CQvDSStringColumn::Serialize(ar);
}
