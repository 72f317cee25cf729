// Attribute values: the named ranges and choice lists that bound them, the
// descriptor tables that describe every numbered attribute (its script name,
// default, label, value kind, control and allowed values), and the value
// records that carry one attribute's value between objects, text, archives
// and undo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collections.h"
#include "qvobject.h"

class CQvAttrObject;
class CQvAttrValue;
class CQvEditContext;
class CQvTypedValue;

// ---------------------------------------------------------------- ranges and lists

enum : uint16_t { QV_RANGE_KIND_RANGE = 1, QV_RANGE_KIND_LIST = 2, QV_RANGE_KIND_PROVIDER = 3 };

// Minimum then maximum; the largest float stands for an open upper end.
struct QV_RANGE_DATA {
  float fMin;
  float fMax;
};

// Items in display order; values one per item, or null when an item's
// position stands for its value.
struct QV_CHOICE_LIST {
  uint16_t nItems;
  uint16_t nValues;
  const char* const* ppItems;
  const int16_t* pValues;
};

// Appends the allowed texts for the argument text to the array; 1 on success.
using QvListProvider = int16_t (*)(CStringArray* items, const char* argument);
// Writes a default as text; 1 when there is one.
using QvDefaultProvider = int16_t (*)(std::string& text);

// A registration record: kind 1 with QV_RANGE_DATA, 2 with QV_CHOICE_LIST, 3
// with a QvListProvider; the name as written (lookups ignore case).
struct QV_VALUE_RANGE {
  uint16_t nKind;
  const void* pData;
  const char* pszName;
};
// Filled and kept by the framework.
struct QV_VALUE_HOLDER {
  void* pEntry;
};
static_assert(sizeof(QV_VALUE_HOLDER) == 8);

// Keeps both pointers for the library's life. A name registered again (the
// data system and the options module share some) answers the newest
// registration from then on; the older record stays reachable by pointer.
// Answers 1, or 0 for a record without name, data or a known kind.
int16_t QvRegisterValueRange(QV_VALUE_RANGE* record, QV_VALUE_HOLDER* holder);
// Forgets the registrations of a record whose module unloads.
int16_t QvUnregisterValueRange(QV_VALUE_RANGE* record);
const QV_VALUE_RANGE* QvFindValueRange(const char* name);

// The framework's predefined lists; every default of the options is an item.
extern const QV_CHOICE_LIST QV_AUTO_LIST;
extern const QV_CHOICE_LIST QV_DATA_LIST;
extern const QV_CHOICE_LIST QV_EXPORT_TYPE_LIST;
extern const QV_CHOICE_LIST QV_COLOR_LIST;
extern const QV_CHOICE_LIST QV_LINESTYLE_LIST;
extern const QV_CHOICE_LIST QV_FILLPATTERN_LIST;
extern const QV_CHOICE_LIST QV_SYMBOL_LIST;
extern const QV_CHOICE_LIST QV_FONT_LIST;

// Appends a list's items in order.
void QvAppendListItems(CStringArray* items, const QV_CHOICE_LIST* list);
// Position of text in the list (case ignored, blanks at either end ignored),
// -1 when absent.
int QvChoiceFromText(const QV_CHOICE_LIST* list, const char* text);
// The item at position; false when out of range.
bool QvChoiceToText(const QV_CHOICE_LIST* list, int position, std::string& text);
// The value of the item at position (the position when the list has none).
int32_t QvChoiceValue(const QV_CHOICE_LIST* list, int position);
// The position whose value is value, -1 when none.
int QvChoiceFromValue(const QV_CHOICE_LIST* list, int32_t value);

// ---------------------------------------------------------------- descriptors

// A group's or page's members: descriptor ids in display order.
struct QV_MEMBER_LIST {
  uint16_t nCount;
  const uint16_t* pIds;
};

class CQvAttrInfo;
using QvAttrInfoLookup = CQvAttrInfo* (*)(uint16_t id);

// A descriptor's default: a text or a provider that writes it.
class QvDefaultSpec {
 public:
  constexpr QvDefaultSpec() = default;
  constexpr QvDefaultSpec(const char* text) : m_pszText(text) {}  // NOLINT
  constexpr QvDefaultSpec(QvDefaultProvider provider) : m_pfnProvider(provider) {}  // NOLINT
  // The default text; the empty text when there is none.
  std::string GetText() const;
  const char* m_pszText = nullptr;
  QvDefaultProvider m_pfnProvider = nullptr;
};

// A descriptor's allowed values: range data, a choice list, a list provider,
// a member list, or nothing.
class QvValuesSpec {
 public:
  enum Kind : uint8_t { none, range, list, provider, members };
  constexpr QvValuesSpec() = default;
  constexpr QvValuesSpec(std::nullptr_t) {}  // NOLINT
  constexpr QvValuesSpec(const QV_RANGE_DATA* r) : m_kind(r ? range : none), m_pRange(r) {}  // NOLINT
  constexpr QvValuesSpec(const QV_CHOICE_LIST* l) : m_kind(l ? list : none), m_pList(l) {}  // NOLINT
  constexpr QvValuesSpec(QvListProvider p) : m_kind(p ? provider : none), m_pfnProvider(p) {}  // NOLINT
  constexpr QvValuesSpec(const QV_MEMBER_LIST* m) : m_kind(m ? members : none), m_pMembers(m) {}  // NOLINT
  Kind m_kind = none;
  const QV_RANGE_DATA* m_pRange = nullptr;
  const QV_CHOICE_LIST* m_pList = nullptr;
  QvListProvider m_pfnProvider = nullptr;
  const QV_MEMBER_LIST* m_pMembers = nullptr;
};

// A descriptor's value class: a typed value class, or the attribute lookup
// routine, which groups may carry in its place (they have no value).
class QvValueClassSpec {
 public:
  constexpr QvValueClassSpec() = default;
  constexpr QvValueClassSpec(CRuntimeClass* cls) : m_pClass(cls) {}  // NOLINT
  constexpr QvValueClassSpec(QvAttrInfoLookup) {}  // NOLINT
  CRuntimeClass* m_pClass = nullptr;
};

// One attribute descriptor; tables end with a record whose id is 65535.
struct QV_ATTR_DESCRIPTOR {
  uint16_t nId;
  const char* pszName;
  QvDefaultSpec defaultValue;
  uint16_t nKind;
  uint16_t wFlags1;
  uint16_t wFlags2;
  uint16_t wFlags3;
  uint16_t wFlags4;
  QvValuesSpec values;
  const char* pszLabel;
  uint16_t nControl;
  const char* pszNote;
  QvValueClassSpec valueClass;
};
inline constexpr uint16_t QV_ATTR_TABLE_END = 65535;

// Value kind codes the framework interprets.
enum : uint16_t {
  QV_KIND_NAME = 0,
  QV_KIND_INTEGER = 116,
  QV_KIND_REAL = 118,
  QV_KIND_AUTO_NUMBER = 119,
  QV_KIND_REAL2 = 120,
  QV_KIND_CHOICE = 121,
  QV_KIND_PATTERN_COLOR = 1061,
  QV_KIND_FILL_PATTERN = 1062,
  QV_KIND_LINE_COLOR = 1330,
  QV_KIND_LINE_STYLE = 1331,
  QV_KIND_TEXT = 1403,
  QV_KIND_PAGE = 1724,
};

// Registers every record up to the end record. A table whose records repeat
// an id registered before replaces those descriptors. Answers 1, or 0 (with
// a report, nothing registered) for a null table or one without end record
// within 65535 records.
int16_t QvRegisterAttributeTable(const QV_ATTR_DESCRIPTOR* table);
int16_t QvUnregisterAttributeTable(const QV_ATTR_DESCRIPTOR* table);
// The descriptor of an attribute id; null when unknown.
const QV_ATTR_DESCRIPTOR* QvFindAttributeDescriptor(uint16_t id);

// What the framework knows of one attribute: its descriptor and its typed
// value class, to read a value as text and apply one.
class CQvAttrInfo : public CQvObject {
  DECLARE_DYNAMIC(CQvAttrInfo)
 public:
  explicit CQvAttrInfo(const QV_ATTR_DESCRIPTOR* descriptor);
  ~CQvAttrInfo() override;

  uint16_t GetId() const { return m_pDesc->nId; }
  const QV_ATTR_DESCRIPTOR* GetDescriptor() const { return m_pDesc; }
  const char* GetName() const;
  // The label without "&" and without everything from the first ':' on.
  std::string GetCleanLabel() const;
  std::string GetDefaultText() const;
  // Parses text into value (whose id becomes this attribute's); false when
  // the text is no value of the attribute (range, list).
  bool ParseText(const char* text, CQvAttrValue& value) const;
  // A new value of the attribute's class, count 0.
  CQvAttrValue* NewValue() const;
  // Allowed texts: list items or a provider's answer for argument.
  bool GetChoices(CStringArray& items, const char* argument = nullptr) const;

 private:
  const QV_ATTR_DESCRIPTOR* m_pDesc;
};

// The record of an attribute id, count 0 (callers keep it in a counted
// holder); null when the id is unknown.
CQvAttrInfo* QvFindAttributeInfo(uint16_t id);

// ---------------------------------------------------------------- values

// The payload every value record can carry; the typed classes decide how it
// reads and writes as text.
struct QvValueData {
  enum Kind : uint8_t { none = 0, integer = 1, real = 2, text = 3, numbers = 4, page = 5 };
  Kind kind = none;
  int32_t nValue = 0;
  double dValues[3] = {0, 0, 0};
  uint8_t nNumbers = 0;  // how many of dValues count (numbers)
  std::string strText;
  friend bool operator==(const QvValueData&, const QvValueData&) = default;
};

// One attribute's value, tagged with its attribute id. Built in caller
// storage or on the heap; a plain CQvAttrValue takes its text form from the
// class of its attribute's descriptor.
class CQvAttrValue : public CQvObject {
  DECLARE_DYNCREATE(CQvAttrValue)
 public:
  explicit CQvAttrValue(uint16_t id = 0);
  CQvAttrValue(const CQvAttrValue& other);
  CQvAttrValue& operator=(const CQvAttrValue& other);
  ~CQvAttrValue() override;

  uint16_t GetId() const { return m_nId; }
  void SetId(uint16_t id) { m_nId = id; }
  // Attribute ids match when equal; 0 matches nothing.
  bool MatchesId(uint16_t id) const { return id != 0 && id == m_nId; }
  bool HasValue() const { return m_data.kind != QvValueData::none; }
  void ClearValue() { m_data = QvValueData{}; }
  // The descriptor's record; null for an unknown id.
  CQvAttrInfo* LookupAttribute() const;
  // The descriptor's default text; false (text emptied) when there is none.
  bool GetDefaultText(std::string& text) const;

  // Get-as-text; false when the value is empty.
  virtual bool ToText(std::string& text) const;
  // Set-from-text, checked against the attribute's range or list; false
  // leaves the value as it was.
  virtual bool FromText(const char* text);
  // One component of a value of several (a coordinate's x 0 and y 1) as
  // text, for the fields of property pages; -1 is the whole value. The
  // base has one component. Answers 0 when there is no such text.
  virtual int16_t GetComponentText(std::string& text, int component) const;
  virtual int16_t SetComponentText(const char* text, int component);
  // Calls fn(kind, attribute id, context) once for every component the
  // value edits as a field of its own; the base has one, of its
  // descriptor's kind.
  using ComponentFn = void (*)(uint16_t kind, uint16_t id, void* context);
  virtual void ForEachComponent(ComponentFn fn, void* context) const;

  // The typed payload, for accessors.
  int32_t GetLong() const;
  void SetLong(int32_t value);
  double GetDouble() const;
  void SetDouble(double value);
  std::string GetString() const;
  void SetString(const std::string& text);
  void SetNumbers(const double* values, int count);
  int GetNumbers(double* values, int room) const;
  const QvValueData& GetData() const { return m_data; }
  void SetData(const QvValueData& data) { m_data = data; }

  // Reads the attribute from the object; nonzero when it was read.
  int16_t GetFrom(CQvAttrObject* object, int16_t flag = 0);
  // Writes the value into the object as one undoable change, collected by
  // the context when one is given; nonzero when the object took it.
  int16_t ApplyTo(CQvEditContext* context, CQvAttrObject* object, int16_t flag = 0);
  // The choices of the attribute; with withProviders, list providers too.
  bool GetChoiceList(CStringArray& items, int16_t withProviders) const;

  // The value in its class's archive form (CQvTypedValue::GetArchiveForm);
  // a value without a known class raises the archive exception badClass.
  void SerializeValue(CArchive& ar);

  // The typed class that gives the text form: the value's own class for a
  // typed value, the descriptor's for a plain one; null for an unknown id.
  const CQvTypedValue* GetTextClass() const;

 protected:
  uint16_t m_nId;
  QvValueData m_data;
};

// A typed value: the text form of one kind of value.
class CQvTypedValue : public CQvAttrValue {
  DECLARE_DYNAMIC(CQvTypedValue)
 public:
  explicit CQvTypedValue(uint16_t id = 0) : CQvAttrValue(id) {}
  bool ToText(std::string& text) const override;
  bool FromText(const char* text) override;
  // Parses text into data under the descriptor (may be null); false when it
  // is no value of this kind or outside the descriptor's range or list.
  virtual bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                         QvValueData& data) const = 0;
  virtual bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                          std::string& text) const = 0;

  // How values of the class stand in tagged archives: whole numbers as 4
  // bytes, reals as 4-byte floats, texts as archive strings, number lists as
  // a 16-bit count and 4-byte floats; none for classes without a value.
  enum ArchiveForm { formNone, formLong, formFloat, formText, formFloats };
  virtual ArchiveForm GetArchiveForm() const = 0;
  // A class whose values have a form of their own overrides both.
  virtual void StoreData(CArchive& ar, const QvValueData& data) const;
  virtual void LoadData(CArchive& ar, QvValueData& data) const;
};

#define QV_DECLARE_VALUE_CLASS(cls, base)                                          \
  class cls : public base {                                                        \
    DECLARE_DYNCREATE(cls)                                                         \
   public:                                                                         \
    explicit cls(uint16_t id = 0) : base(id) {}                                    \
    bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,               \
                   QvValueData& data) const override;                              \
    bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,       \
                    std::string& text) const override;                             \
    ArchiveForm GetArchiveForm() const override;                                   \
  };

// Whole numbers; "Yes"/"No", "True"/"False" and "On"/"Off" count as 1 and 0.
QV_DECLARE_VALUE_CLASS(CQvIntValue, CQvTypedValue)
// Real numbers (C locale).
QV_DECLARE_VALUE_CLASS(CQvFloatValue, CQvTypedValue)
// Sizes: real numbers, the graph sheets' lengths.
QV_DECLARE_VALUE_CLASS(CQvSizeValue, CQvTypedValue)
// A position in the attribute's choice list, written as its item.
QV_DECLARE_VALUE_CLASS(CQvChoiceValue, CQvTypedValue)
// Free text.
class CQvTextValue : public CQvTypedValue {
  DECLARE_DYNCREATE(CQvTextValue)
 public:
  explicit CQvTextValue(uint16_t id = 0) : CQvTypedValue(id) {}
  bool ParseText(const char* text, const QV_ATTR_DESCRIPTOR* desc,
                 QvValueData& data) const override;
  bool FormatText(const QvValueData& data, const QV_ATTR_DESCRIPTOR* desc,
                  std::string& text) const override;
  ArchiveForm GetArchiveForm() const override { return formText; }
  // The text unchecked, as option stores and dialogs move it.
  std::string GetText() const { return m_data.strText; }
  void SetText(const std::string& text) { SetString(text); }
};
// A name: text without blanks at either end.
QV_DECLARE_VALUE_CLASS(CQvNameValue, CQvTypedValue)
// A number, or the word "Auto" (kept as text).
QV_DECLARE_VALUE_CLASS(CQvAutoValue, CQvTypedValue)
// Colours, line styles and fill patterns: choices from the predefined lists.
QV_DECLARE_VALUE_CLASS(CQvColorValue, CQvChoiceValue)
QV_DECLARE_VALUE_CLASS(CQvLineStyleValue, CQvChoiceValue)
QV_DECLARE_VALUE_CLASS(CQvFillPatternValue, CQvChoiceValue)
// Two and three numbers, written separated by commas.
QV_DECLARE_VALUE_CLASS(CQvNumber2Value, CQvTypedValue)
QV_DECLARE_VALUE_CLASS(CQvNumber3Value, CQvTypedValue)
// A property-sheet tab page: no value of its own.
QV_DECLARE_VALUE_CLASS(CQvPageValue, CQvTypedValue)

#undef QV_DECLARE_VALUE_CLASS

#define QV_COLOR_VALUE_TYPE (&CQvColorValue::classCQvColorValue)
#define QV_LINESTYLE_VALUE_TYPE (&CQvLineStyleValue::classCQvLineStyleValue)
#define QV_FILLPATTERN_VALUE_TYPE (&CQvFillPatternValue::classCQvFillPatternValue)
#define QV_NUMBER2_VALUE_TYPE (&CQvNumber2Value::classCQvNumber2Value)
#define QV_NUMBER3_VALUE_TYPE (&CQvNumber3Value::classCQvNumber3Value)
#define QV_PAGE_VALUE_TYPE (&CQvPageValue::classCQvPageValue)
