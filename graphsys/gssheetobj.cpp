/*
 * Keeps the sheet-wide values of one graph sheet, answers them as numbered attributes and moves
 * them to and from the archive. Attribute calls come in through kEntries and reach get and set
 * methods that carry the value in a CQvAttrValue. Storing and loading go another way:
 * SerializeAttribute follows kRecords and touches the members directly, without those methods. A
 * new stored value therefore needs an id, an accessor pair, a row in both tables, a slot in
 * SerializeAttribute and a line in CopyValues.
 */
#include "gssheetobj.h"

#include "gsattr.h"
#include "qvexcept.h"

IMPLEMENT_SERIAL(CQvGraphSheetObject, CQvGraphDocument, 0)


namespace {

// Shared by the sheets of the module; it is neither stored with a sheet nor copied by CopyValues.
int32_t g_layoutValue = 0;

// These numbers serve as attribute ids and are also written in front of the stored records, so
// changing one makes FindRecord miss that record in existing files.
enum : uint16_t {
  kA = 1310, kB = 1099, kC1 = 1353, kC2 = 1350, kC3 = 1351, kC4 = 1352, kD = 1882, kE = 1883,
  kF1 = 1252, kF2 = 1249, kF3 = 1250, kF4 = 1251, kF5 = 1388, kF6 = 1389, kG = 1007, kH = 1010,
  kJ1 = 1863, kJ2 = 1862, kJ3 = 1070,
};

// One attribute number yields two map ids, one for reading and one for writing: kA becomes
// QV_IDMAP_READ_BASE + 1310 and QV_IDMAP_WRITE_BASE + 1310.
constexpr int32_t R(uint16_t n) { return QV_IDMAP_READ_BASE + n; }
constexpr int32_t W(uint16_t n) { return QV_IDMAP_WRITE_BASE + n; }

// Expands to two table rows, the get under the read id and the set under the write id, so a pair
// cannot get out of step.
#define QV_SHEET_ENTRY(id, name)                                     \
  {R(id), QV_ATTR_HANDLER(CQvGraphSheetObject, Get##name)},          \
      {W(id), QV_ATTR_HANDLER(CQvGraphSheetObject, Set##name)}
#define QV_WINDOW_ENTRY(id, name)                                    \
  {R(id), QV_ATTR_HANDLER(CQvMetaDocument, Get##name##Attr)},        \
      {W(id), QV_ATTR_HANDLER(CQvMetaDocument, Set##name##Attr)}

// The map receives a bare pointer to this table and no count, so the closing zero row has to stay
// last.
const QV_IDMAP_ENTRY kEntries[] = {
    QV_SHEET_ENTRY(kA, A),
    QV_SHEET_ENTRY(ATTR_PAGE_UNIT, PageUnitAttr),
    QV_SHEET_ENTRY(ATTR_PAGE_WIDTH, PageWidthAttr),
    QV_SHEET_ENTRY(ATTR_PAGE_HEIGHT, PageHeightAttr),
    QV_SHEET_ENTRY(kB, B),
    QV_SHEET_ENTRY(kC1, C1),
    QV_SHEET_ENTRY(kC2, C2),
    QV_SHEET_ENTRY(kC3, C3),
    QV_SHEET_ENTRY(kC4, C4),
    QV_SHEET_ENTRY(kD, D),
    QV_SHEET_ENTRY(kE, E),
    QV_SHEET_ENTRY(kF1, F1),
    QV_SHEET_ENTRY(kF2, F2),
    QV_SHEET_ENTRY(kF3, F3),
    QV_SHEET_ENTRY(kF4, F4),
    QV_SHEET_ENTRY(kF5, F5),
    QV_SHEET_ENTRY(kF6, F6),
    QV_SHEET_ENTRY(kG, G),
    QV_WINDOW_ENTRY(7075, Hide),
    QV_SHEET_ENTRY(kH, H),
    QV_SHEET_ENTRY(kJ1, J1),
    QV_SHEET_ENTRY(kJ2, J2),
    QV_SHEET_ENTRY(kJ3, J3),
    QV_SHEET_ENTRY(ATTR_SHEET_TEXTS, Texts),
    QV_SHEET_ENTRY(ATTR_SHEET_RECORD, RecordK),
    QV_WINDOW_ENTRY(7002, Show),
    QV_WINDOW_ENTRY(7003, Top),
    QV_WINDOW_ENTRY(7004, Left),
    QV_WINDOW_ENTRY(7005, Width),
    QV_WINDOW_ENTRY(7006, Height),
    {0, nullptr},
};
#undef QV_SHEET_ENTRY
#undef QV_WINDOW_ENTRY

// ---- the fixed forms of the sheet's records

enum class Form { word, unit, dword, texts, record };
// Ties a stored id to the form that picks the branch in SerializeAttribute. An id listed as word,
// unit or dword must also be in the lookup table of that form there, because the pointer found is
// used without a null test.
struct Record {
  uint16_t id;
  Form form;
};
// The order in which they are stored.
constexpr Record kRecords[] = {
    {kA, Form::word},    {ATTR_PAGE_UNIT, Form::unit}, {ATTR_PAGE_WIDTH, Form::unit},
    {ATTR_PAGE_HEIGHT, Form::unit}, {kB, Form::word},   {kC1, Form::unit},
    {kC2, Form::unit},   {kC3, Form::unit},             {kC4, Form::unit},
    {kD, Form::word},    {kE, Form::word},              {kF1, Form::dword},
    {kF2, Form::dword},  {kF3, Form::dword},            {kF4, Form::dword},
    {kF5, Form::dword},  {kF6, Form::dword},            {kG, Form::word},
    {kH, Form::word},    {kJ1, Form::dword},            {kJ2, Form::dword},
    {kJ3, Form::dword},  {ATTR_SHEET_TEXTS, Form::texts}, {ATTR_SHEET_RECORD, Form::record},
};

// Null means that the id is not one of the sheet's own records; loading then passes it to the base
// class.
const Record* FindRecord(uint16_t id) {
  for (const Record& r : kRecords)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

// Chained to the map of CQvMetaDocument, the same map whose attributes SerializeAttribute stores
// ahead of the sheet's records.
const QV_IDMAP CQvGraphSheetObject::attributeMap = {&CQvMetaDocument::attributeMap, kEntries};

void SetLayoutValue(int32_t value) { g_layoutValue = value; }
int32_t CQvGraphSheetObject::GetLayoutValue() { return g_layoutValue; }

// ---------------------------------------------------------------- life

CQvGraphSheetObject::CQvGraphSheetObject() {
  // A CException while the window record is made is reported and goes no further, so construction
  // still completes, with m_nD at 0 instead of 15. This is why later code tests m_info before it
  // uses the window settings.
  try {
    m_info = new CQvDocumentInfo;
    m_nD = 15;
  } catch (CException& e) {
    QvReportException(&e, -1, -1);
    m_nD = 0;
  }
}

CQvGraphSheetObject::CQvGraphSheetObject(const CQvGraphSheetObject& source)
    : CQvGraphDocument(source) {
  // A record of its own: one document's window settings are not another's.
  if (source.m_info) {
    // The record has to be in place before CopyValues runs, since CopyValues leaves out the window
    // settings when the target has none. A duplicate of another class makes the cast give null.
    CQvRef<CQvObject> copy(source.m_info->Duplicate());
    m_info = dynamic_cast<CQvDocumentInfo*>(copy.get());
  }
  source.CopyValues(*this);
}

CQvGraphSheetObject::~CQvGraphSheetObject() = default;

// Starts from a default-constructed sheet, whose constructor makes its window record, and then
// fills it in two steps: the attributes by CopyAttributes, the sheet's own fields by CopyValues.
CQvObject* CQvGraphSheetObject::CreateCopy() {
  auto* copy = new CQvGraphSheetObject;
  copy->CopyAttributes(this, copy);
  CopyValues(*copy);
  return copy;
}

// Unlike CreateCopy this goes through the copy constructor. A copy without a sheet container is
// given up by the local reference on the early return, and the caller gets null.
CQvGraphDocument* CQvGraphSheetObject::CreateInstance() const {
  CQvRef<CQvGraphSheetObject> copy(new CQvGraphSheetObject(*this));
  if (!copy->GetSheetContainer()) return nullptr;
  copy->GetSheetContainer()->UpdateCoordSystem();
  // Handed over uncounted, as every new object.
  CQvGraphSheetObject* out = copy.Detach();
  out->DecRef();
  return out;
}

// Both the copy constructor and CreateCopy rely on this list, so a field left out here is lost in
// either kind of copy.
void CQvGraphSheetObject::CopyValues(CQvGraphSheetObject& t) const {
  t.m_nA = m_nA;
  t.m_pageUnit = m_pageUnit;
  t.m_pageWidth = m_pageWidth;
  t.m_pageHeight = m_pageHeight;
  t.m_nB = m_nB;
  for (int i = 0; i < 4; ++i) t.m_c[i] = m_c[i];
  t.m_nD = m_nD;
  t.m_nE = m_nE;
  for (int i = 0; i < 6; ++i) t.m_f[i] = m_f[i];
  t.m_nG = m_nG;
  t.m_nH = m_nH;
  for (int i = 0; i < 3; ++i) t.m_j[i] = m_j[i];
  for (int i = 0; i < 4; ++i) t.m_texts[i] = m_texts[i];
  t.m_strK = m_strK;
  // The window settings through their accessors, each set only when its get
  // answered.
  auto* self = const_cast<CQvGraphSheetObject*>(this);
  using Get = int16_t (CQvMetaDocument::*)(CQvAttrValue*);
  // The gets are not const members, hence the cast above. Calls through pointers to virtual
  // members still dispatch on the object, so the sheet's own overrides run although the base class
  // is named.
  const std::pair<Get, Get> settings[] = {
      {&CQvMetaDocument::GetHideAttr, &CQvMetaDocument::SetHideAttr},
      {&CQvMetaDocument::GetShowAttr, &CQvMetaDocument::SetShowAttr},
      {&CQvMetaDocument::GetTopAttr, &CQvMetaDocument::SetTopAttr},
      {&CQvMetaDocument::GetLeftAttr, &CQvMetaDocument::SetLeftAttr},
      {&CQvMetaDocument::GetWidthAttr, &CQvMetaDocument::SetWidthAttr},
      {&CQvMetaDocument::GetHeightAttr, &CQvMetaDocument::SetHeightAttr},
  };
  // By now the plain fields are copied; a missing record on either side drops just the window
  // settings.
  if (!m_info || !t.m_info) return;
  for (auto [get, set] : settings) {
    // A fresh value for each setting keeps HasValue from answering for the setting before it.
    CQvAttrValue v(1);
    if ((self->*get)(&v) && v.HasValue()) (t.*set)(&v);
  }
}

// ---------------------------------------------------------------- accessors

namespace {
// The helpers answer 1 for a handled call, which the accessors return as their own result.
int16_t GetWord(CQvAttrValue* v, int16_t x) {
  v->SetLong(x);
  return 1;
}
// The cast keeps the low 16 bits without a range check: 70000 arrives as 4464.
int16_t SetWord(CQvAttrValue* v, int16_t& x) {
  x = static_cast<int16_t>(v->GetLong());
  return 1;
}
int16_t GetDword(CQvAttrValue* v, int32_t x) {
  v->SetLong(x);
  return 1;
}
int16_t SetDword(CQvAttrValue* v, int32_t& x) {
  x = v->GetLong();
  return 1;
}
// A unit value travels as two numbers, the float first and the word second: 8.5 with word 1
// becomes {8.5, 1}. TakeUnit expects the same order.
int16_t GetUnit(CQvAttrValue* v, float f, uint16_t w) {
  const double n[2] = {f, static_cast<double>(w)};
  v->SetNumbers(n, 2);
  return 1;
}
// Reads the pair that GetUnit writes, or a single number when the value holds no list. The word
// starts at 0, so setting a plain 8.5 over {11, 2} leaves {8.5, 0} and does not keep the old word.
void TakeUnit(const CQvAttrValue* v, float& f, uint16_t& w) {
  double n[2] = {0, 0};
  if (v->GetNumbers(n, 2) < 1) n[0] = v->GetDouble();
  f = static_cast<float>(n[0]);
  // The step through int32_t gives a negative number a defined result, -1 becoming 65535; a direct
  // conversion from double to uint16_t would be undefined for it.
  w = static_cast<uint16_t>(static_cast<int32_t>(n[1]));
}
}  // namespace

int16_t CQvGraphSheetObject::GetA(CQvAttrValue* v) { return GetWord(v, m_nA); }
int16_t CQvGraphSheetObject::SetA(CQvAttrValue* v) { return SetWord(v, m_nA); }
int16_t CQvGraphSheetObject::GetPageUnitAttr(CQvAttrValue* v) {
  return GetUnit(v, m_pageUnit.fFactor, m_pageUnit.nIndex);
}
// Factor and index change together, so a plain number also resets the index to 0. GetUnitScale
// treats index 1 as inches.
int16_t CQvGraphSheetObject::SetPageUnitAttr(CQvAttrValue* v) {
  TakeUnit(v, m_pageUnit.fFactor, m_pageUnit.nIndex);
  return 1;
}
int16_t CQvGraphSheetObject::GetPageWidthAttr(CQvAttrValue* v) {
  return GetUnit(v, m_pageWidth.value, m_pageWidth.word);
}
int16_t CQvGraphSheetObject::SetPageWidthAttr(CQvAttrValue* v) {
  TakeUnit(v, m_pageWidth.value, m_pageWidth.word);
  return 1;
}
int16_t CQvGraphSheetObject::GetPageHeightAttr(CQvAttrValue* v) {
  return GetUnit(v, m_pageHeight.value, m_pageHeight.word);
}
int16_t CQvGraphSheetObject::SetPageHeightAttr(CQvAttrValue* v) {
  TakeUnit(v, m_pageHeight.value, m_pageHeight.word);
  return 1;
}
int16_t CQvGraphSheetObject::GetB(CQvAttrValue* v) { return GetWord(v, m_nB); }
int16_t CQvGraphSheetObject::SetB(CQvAttrValue* v) { return SetWord(v, m_nB); }
// Defines the pairs that the class declares by macro. C1 to C4 use m_c[0] to m_c[3], and the units
// table in SerializeAttribute must keep the same pairing.
#define QV_UNIT_ACCESSORS(n, i)                                                      \
  int16_t CQvGraphSheetObject::Get##n(CQvAttrValue* v) {                             \
    return GetUnit(v, m_c[i].value, m_c[i].word);                              \
  }                                                                                  \
  int16_t CQvGraphSheetObject::Set##n(CQvAttrValue* v) {                             \
    TakeUnit(v, m_c[i].value, m_c[i].word);                                          \
    return 1;                                                                        \
  }
QV_UNIT_ACCESSORS(C1, 0)
QV_UNIT_ACCESSORS(C2, 1)
QV_UNIT_ACCESSORS(C3, 2)
QV_UNIT_ACCESSORS(C4, 3)
#undef QV_UNIT_ACCESSORS
int16_t CQvGraphSheetObject::GetD(CQvAttrValue* v) { return GetWord(v, m_nD); }
int16_t CQvGraphSheetObject::SetD(CQvAttrValue* v) { return SetWord(v, m_nD); }
int16_t CQvGraphSheetObject::GetE(CQvAttrValue* v) { return GetWord(v, m_nE); }
int16_t CQvGraphSheetObject::SetE(CQvAttrValue* v) { return SetWord(v, m_nE); }
// The field is pasted in as text, so one macro serves both arrays: F1 to F6 use m_f[0] to m_f[5],
// J1 to J3 use m_j[0] to m_j[2].
#define QV_DWORD_ACCESSORS(n, field)                                                       \
  int16_t CQvGraphSheetObject::Get##n(CQvAttrValue* v) { return GetDword(v, field); }      \
  int16_t CQvGraphSheetObject::Set##n(CQvAttrValue* v) { return SetDword(v, field); }
QV_DWORD_ACCESSORS(F1, m_f[0])
QV_DWORD_ACCESSORS(F2, m_f[1])
QV_DWORD_ACCESSORS(F3, m_f[2])
QV_DWORD_ACCESSORS(F4, m_f[3])
QV_DWORD_ACCESSORS(F5, m_f[4])
QV_DWORD_ACCESSORS(F6, m_f[5])
QV_DWORD_ACCESSORS(J1, m_j[0])
QV_DWORD_ACCESSORS(J2, m_j[1])
QV_DWORD_ACCESSORS(J3, m_j[2])
#undef QV_DWORD_ACCESSORS
int16_t CQvGraphSheetObject::GetG(CQvAttrValue* v) { return GetWord(v, m_nG); }
int16_t CQvGraphSheetObject::SetG(CQvAttrValue* v) { return SetWord(v, m_nG); }
int16_t CQvGraphSheetObject::GetH(CQvAttrValue* v) { return GetWord(v, m_nH); }
int16_t CQvGraphSheetObject::SetH(CQvAttrValue* v) { return SetWord(v, m_nH); }
// A local CQvFourTextValue packs the four strings into one data value. SetTexts unpacks with the
// same class, and so does the stored form.
int16_t CQvGraphSheetObject::GetTexts(CQvAttrValue* v) {
  CQvFourTextValue t(ATTR_SHEET_TEXTS);
  t.SetTexts(m_texts);
  v->SetData(t.GetData());
  return 1;
}
// All four texts are replaced at once; a caller who wants to change one must get the set, alter it
// and set it back.
int16_t CQvGraphSheetObject::SetTexts(CQvAttrValue* v) {
  CQvFourTextValue t(ATTR_SHEET_TEXTS);
  t.SetData(v->GetData());
  for (int i = 0; i < 4; ++i) m_texts[i] = t.GetText(i);
  return 1;
}
int16_t CQvGraphSheetObject::GetRecordK(CQvAttrValue* v) {
  v->SetString(m_strK);
  return 1;
}
int16_t CQvGraphSheetObject::SetRecordK(CQvAttrValue* v) {
  m_strK = v->GetString();
  return 1;
}

// The qualified base call keeps the override from calling itself. The answer is 1 even without a
// record, so a caller has to look at HasValue to learn whether a get delivered anything.
#define QV_WINDOW_ACCESSORS(n)                                                        \
  int16_t CQvGraphSheetObject::Get##n##Attr(CQvAttrValue* v) {                        \
    return m_info ? CQvGraphDocument::Get##n##Attr(v) : 1;                            \
  }                                                                                   \
  int16_t CQvGraphSheetObject::Set##n##Attr(CQvAttrValue* v) {                        \
    return m_info ? CQvGraphDocument::Set##n##Attr(v) : 1;                            \
  }
QV_WINDOW_ACCESSORS(Hide)
QV_WINDOW_ACCESSORS(Show)
QV_WINDOW_ACCESSORS(Top)
QV_WINDOW_ACCESSORS(Left)
QV_WINDOW_ACCESSORS(Width)
QV_WINDOW_ACCESSORS(Height)
#undef QV_WINDOW_ACCESSORS

int16_t CQvGraphSheetObject::GetUnitScale(float& factor, int16_t toInches) const {
  // Set before the test, so that a caller may multiply by the factor whatever the answer. The
  // answer 0 means that no conversion is needed, not a failure. With a page unit of half an inch
  // the factor is 0.5 towards inches and 2 the other way.
  factor = 1.0f;
  if (m_pageUnit.nIndex == 1) return 0;
  factor = toInches ? PageUnitToInches(&m_pageUnit, 1.0f) : InchesToPageUnit(&m_pageUnit, 1.0f);
  return 1;
}

// ---------------------------------------------------------------- stored form

void CQvGraphSheetObject::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kVersion;
  } else {
    uint16_t version;
    ar >> version;
    // Version 5 is reported and raised as an error, 3 goes through OnVersionMismatch first, and 4
    // loads directly. The message goes out before the raise, which carries just the
    // already-reported code.
    if (version > kVersion) {
      QvReportFormatted(
          "The GraphSheet file is a later version than the current version of Vexo can read.\n");
      QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
    }
    if (version != kVersion) OnVersionMismatch(16);
  }
  CQvGraphDocument::Serialize(ar);
}

void CQvGraphSheetObject::SerializeAttribute(CArchive& ar, uint16_t id) {
  // Entry i here belongs to entry i of wordIds, so an insertion must be made at the same place in
  // both; dwords and dwordIds are paired likewise.
  int16_t* words[] = {&m_nA, &m_nB, &m_nD, &m_nE, &m_nG, &m_nH};
  const uint16_t wordIds[] = {kA, kB, kD, kE, kG, kH};
  // Holds two pointers because the page unit and the other unit values are different structs with
  // differently named members.
  struct UnitField {
    uint16_t id;
    float* f;
    uint16_t* w;
  } units[] = {{ATTR_PAGE_UNIT, &m_pageUnit.fFactor, &m_pageUnit.nIndex},
               {ATTR_PAGE_WIDTH, &m_pageWidth.value, &m_pageWidth.word},
               {ATTR_PAGE_HEIGHT, &m_pageHeight.value, &m_pageHeight.word},
               {kC1, &m_c[0].value, &m_c[0].word},
               {kC2, &m_c[1].value, &m_c[1].word},
               {kC3, &m_c[2].value, &m_c[2].word},
               {kC4, &m_c[3].value, &m_c[3].word}};
  int32_t* dwords[] = {&m_f[0], &m_f[1], &m_f[2], &m_f[3], &m_f[4],
                       &m_f[5], &m_j[0], &m_j[1], &m_j[2]};
  const uint16_t dwordIds[] = {kF1, kF2, kF3, kF4, kF5, kF6, kJ1, kJ2, kJ3};
  auto wordOf = [&](uint16_t n) -> int16_t* {
    for (size_t i = 0; i < std::size(wordIds); ++i)
      if (wordIds[i] == n) return words[i];
    return nullptr;
  };
  auto dwordOf = [&](uint16_t n) -> int32_t* {
    for (size_t i = 0; i < std::size(dwordIds); ++i)
      if (dwordIds[i] == n) return dwords[i];
    return nullptr;
  };
  auto unitOf = [&](uint16_t n) -> UnitField* {
    for (UnitField& u : units)
      if (u.id == n) return &u;
    return nullptr;
  };
  // Handles the body of one record in both directions, which keeps the written and the read layout
  // side by side. The id is not part of the body.
  auto transfer = [&](const Record& r) {
    switch (r.form) {
      case Form::word: {
        int16_t* w = wordOf(r.id);
        if (ar.IsStoring()) {
          // A 16-bit member takes 32 bits in the archive and is narrowed again on loading. Storing
          // it shorter would shift everything that follows for existing files.
          ar << static_cast<int32_t>(*w);
        } else {
          int32_t v;
          ar >> v;
          *w = static_cast<int16_t>(v);
        }
        break;
      }
      case Form::unit: {
        UnitField* u = unitOf(r.id);
        // The word comes before the float here, the reverse of the order in an attribute value.
        if (ar.IsStoring()) ar << *u->w << *u->f;
        else ar >> *u->w >> *u->f;
        break;
      }
      case Form::dword: {
        int32_t* d = dwordOf(r.id);
        if (ar.IsStoring()) ar << *d;
        else ar >> *d;
        break;
      }
      case Form::texts: {
        CQvFourTextValue t(ATTR_SHEET_TEXTS);
        QvValueData data;
        if (ar.IsStoring()) {
          t.SetTexts(m_texts);
          t.StoreData(ar, t.GetData());
        } else {
          // The archive fills the raw data first; the texts can be taken out once SetData has
          // handed it to t.
          t.LoadData(ar, data);
          t.SetData(data);
          for (int i = 0; i < 4; ++i) m_texts[i] = t.GetText(i);
        }
        break;
      }
      case Form::record:
        if (ar.IsStoring()) ar << m_strK;
        else ar >> m_strK;
        break;
    }
  };
  if (ar.IsStoring()) {
    // Storing writes the whole set in the one call with id 0; a call with another id adds nothing.
    if (id != 0) return;
    StoreAttributesOf(ar, &CQvMetaDocument::attributeMap);
    for (const Record& r : kRecords) {
      ar << r.id;
      transfer(r);
    }
    return;
  }
  // The caller has already read the id, so transfer begins at the body. Window settings are not in
  // kRecords and go to the base class.
  if (const Record* r = FindRecord(id)) transfer(*r);
  else CQvGraphDocument::SerializeAttribute(ar, id);
}
