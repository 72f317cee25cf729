/*
 * Presents the stored options as framework command objects of eight kinds. One table gives each
 * kind its names, ids, member fields and attribute list, and the id maps, type records, factories
 * and menu lookup all index it by the same kind number, 0 to 7. A new object loads its typed
 * members from the option store, and OnUpdate checks and stores those whose text has changed
 * since. Attribute requests for ids from 4000 up work on the store itself, and an accepted write
 * is then passed through the id map into the member.
 */
#include "optobj.h"

#include "qvmetadoc.h"

#include <cstdio>
#include <memory>

#include "archive.h"
#include "optstore.h"

namespace {

std::vector<QvOptionField> Words(std::initializer_list<uint16_t> ids) {
  std::vector<QvOptionField> out;
  for (uint16_t id : ids) out.push_back({id, 'w'});
  return out;
}
// Both ends are included: 4013 to 4017 appends five ids. The 16-bit counter would wrap and never
// end if last were 65535.
void AddRange(std::vector<uint16_t>& v, uint16_t first, uint16_t last) {
  for (uint16_t id = first; id <= last; ++id) v.push_back(id);
}

// The position in this table is the kind number, so a reordering must be matched in
// NewOptionObject, the factories and kRegistrationOrder. Fields are the options an object holds as
// members; attributes are the ids ForEachAttribute reports, closed by a 0. The two lists need not
// agree.
std::vector<QvOptionKind> MakeKinds() {
  std::vector<QvOptionKind> kinds(8);
  // 4003 and 4004 have members but are not enumerated; 4002 is enumerated from the store but has
  // no member.
  kinds[0] = {"CQvOptionsGeneral", "OptionsGeneral", "General", 40000, 42336,
              Words({4003, 4004, 4005, 4001, 4000}), {4002, 4005, 4001, 4000, 0}};
  kinds[1] = {"CQvOptionsPaths", "OptionsPaths", "Paths", 42337, 42337,
              {{4006, 's'}, {4007, 's'}, {4008, 's'}, {4009, 's'}, {4152, 's'}},
              {4006, 4007, 4008, 4009, 4152, 0}};
  // 4126 and 4127 have no member here, so a write to them ends at the store.
  kinds[2] = {"CQvOptionsDocumentSettings", "OptionsDocumentSettings", "Project Settings",
              42338, 42338,
              {{4010, 'w'}, {4149, 'w'}, {4150, 'w'}, {4151, 's'}, {4159, 'w'}, {4157, 'w'},
               {4153, 'w'}, {4154, 'w'}},
              {4010, 4149, 4150, 4151, 4159, 4157, 4153, 4154, 4126, 4127, 0}};
  kinds[3] = {"CQvOptionsFonts", "OptionsFonts", "Fonts", 40000, 42339,
              {{4106, 's'}, {4107, 's'}, {4108, 's'}, {4109, 's'}, {4110, 's'}},
              {4106, 4107, 4108, 4109, 4110, 0}};
  kinds[4] = {"CQvOptionsUndo", "OptionsUndo", "Undo and History", 42340, 42340,
              Words({4111, 4112}), {4111, 4112, 0}};
  kinds[5] = {"CQvOptionsError", "OptionsError", "Error", 40000, 42341, Words({4125}),
              {4125, 0}};
  {
    QvOptionKind& k = kinds[6];
    k = {"CQvOptionsCycle", "OptionsCycle", "Cycling Options", 42342, 42342,
         Words({4018, 4019, 4020, 4021, 4025, 4026, 4027, 4022, 4023, 4024, 4028, 4029, 4030}),
         {}};
    // Seven ranges of ten ids follow the 13 above, giving 83 fields. The position in this list
    // also selects the slot in m_members.
    for (auto [a, b] : {std::pair<uint16_t, uint16_t>{4041, 4050}, {4031, 4040}, {4061, 4070},
                        {4051, 4060}, {4071, 4080}, {4081, 4090}, {4091, 4100}}) {
      for (uint16_t id = a; id <= b; ++id) k.fields.push_back({id, 'w'});
    }
    AddRange(k.attributes, 4013, 4017);
    for (auto [a, b] : {std::pair<uint16_t, uint16_t>{4041, 4050}, {4031, 4040}, {4061, 4070},
                        {4051, 4060}, {4071, 4080}, {4081, 4090}, {4091, 4100}})
      AddRange(k.attributes, a, b);
    for (uint16_t id : {4143, 4144, 4145, 4146, 4147}) k.attributes.push_back(id);
    k.attributes.push_back(0);
  }
  // 4158 is the one fractional field in the table; its member is kept as a float.
  kinds[7] = {"CQvOptionsResizeGraph", "OptionsResizeGraph", "Graphs", 40000, 42354,
              {{4160, 'w'}, {4158, 'f'}, {4155, 'w'}, {4156, 'w'}}, {4160, 4161, 4162, 4163, 0}};
  return kinds;
}

// Reached through the id map. A target that is not an option object gives 0, the same answer
// ReadMember gives for an id its kind lacks.
int16_t ReadHandler(CQvObject* target, CQvIdRequest* request) {
  auto* object = dynamic_cast<CQvOptionObject*>(target);
  return object ? object->ReadMember(static_cast<CQvAttrRequest*>(request)->GetValue()) : 0;
}
int16_t WriteHandler(CQvObject* target, CQvIdRequest* request) {
  auto* object = dynamic_cast<CQvOptionObject*>(target);
  return object ? object->WriteMember(static_cast<CQvAttrRequest*>(request)->GetValue()) : 0;
}

// Per kind: the id map (get entry, then set entry, per field) and the
// framework's registration storage.
struct KindData {
  // The map below points into this vector, so nothing may be appended once that pointer is taken.
  std::vector<QV_IDMAP_ENTRY> entries;
  QV_IDMAP map{&QvEmptyIdMap, nullptr};
  CQvTypeRecord record;
  QV_ATTR_ID_LIST attributes{0, nullptr};
};

// Pages and holders are static objects, so Release reports the count and never deletes.
class CQvOptionPage : public CQvPageRecord {
 public:
  int32_t Release() override { return m_nRefCount; }
};
class CQvOptionHolder : public CQvObject {
 public:
  int32_t Release() override { return m_nRefCount; }
};

// Built on the first call and shared by all objects of a kind. The record addresses stay fixed,
// which registration and GetTypeRecord both rely on.
KindData* Data() {
  static KindData data[8];
  static bool built = false;
  if (!built) {
    built = true;
    const auto& kinds = QvOptionKinds();
    for (int k = 0; k < 8; ++k) {
      for (const QvOptionField& f : kinds[k].fields) {
        data[k].entries.push_back({QV_IDMAP_READ_BASE + f.id, &ReadHandler});
        data[k].entries.push_back({QV_IDMAP_WRITE_BASE + f.id, &WriteHandler});
      }
      // The zero entry ends the map. It is appended before data() is taken, since appending may
      // move the entries.
      data[k].entries.push_back({0, nullptr});
      data[k].map.pEntries = data[k].entries.data();
      // The size counts the closing 0 too: the list 4111, 4112, 0 is given as three ids.
      data[k].attributes = {static_cast<uint16_t>(kinds[k].attributes.size()),
                            kinds[k].attributes.data()};
    }
  }
  return data;
}

CQvOptionPage g_pages[8];
CQvOptionHolder g_holders[8];
const QV_ATTR_ID_LIST kNoAttributes = {0, nullptr};

// The framework calls a factory without arguments, so each kind needs a function of its own.
CQvObject* Factory0() { return NewOptionObject(0); }
CQvObject* Factory1() { return NewOptionObject(1); }
CQvObject* Factory2() { return NewOptionObject(2); }
CQvObject* Factory3() { return NewOptionObject(3); }
CQvObject* Factory4() { return NewOptionObject(4); }
CQvObject* Factory5() { return NewOptionObject(5); }
CQvObject* Factory6() { return NewOptionObject(6); }
CQvObject* Factory7() { return NewOptionObject(7); }
const QvFactory kFactories[8] = {Factory0, Factory1, Factory2, Factory3,
                                 Factory4, Factory5, Factory6, Factory7};
// Each kind number must appear exactly once; UnregisterOptionKinds walks the same list backwards.
const int kRegistrationOrder[8] = {6, 2, 7, 5, 3, 0, 1, 4};

}  // namespace

IMPLEMENT_DYNAMIC(CQvOptionObject, CQvCommand)
IMPLEMENT_DYNCREATE(CQvOptionsGeneral, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsPaths, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsDocumentSettings, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsFonts, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsUndo, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsError, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsCycle, CQvOptionObject)
IMPLEMENT_DYNCREATE(CQvOptionsResizeGraph, CQvOptionObject)

CQvTypeRecord CQvOptionObject::typeInfo;

const std::vector<QvOptionKind>& QvOptionKinds() {
  static const std::vector<QvOptionKind> kinds = MakeKinds();
  return kinds;
}

CQvOptionObject::CQvOptionObject() = default;

// The members get their slots before loading, because WriteMember indexes m_members by field
// position.
CQvOptionObject::CQvOptionObject(int kind)
    : CQvCommand(&Data()[kind].record, &g_pages[kind], 0, 0), m_nKind(kind) {
  m_members.resize(QvOptionKinds()[kind].fields.size());
  LoadMembersFromStore();
}

CQvOptionObject::~CQvOptionObject() = default;

// The result points into the kind's constant field table. Callers subtract the table's start from
// it to find the member slot, so it must not point to a copy.
const QvOptionField* CQvOptionObject::FindField(uint16_t id) const {
  if (m_nKind < 0) return nullptr;
  for (const QvOptionField& f : QvOptionKinds()[m_nKind].fields)
    if (f.id == id) return &f;
  return nullptr;
}

// Members start as the store holds the options, so that a copy or an
// update of a fresh object hands on the current values, not zeros.
void CQvOptionObject::LoadMembersFromStore() {
  for (const QvOptionField& f : QvOptionKinds()[m_nKind].fields) {
    std::string text;
    // An option with no text, or one whose text does not convert, leaves its member at the initial
    // value.
    if (!GetOptionString(f.id, text)) continue;
    CQvAttrValue value(f.id);
    if (value.FromText(text.c_str())) WriteMember(&value);
  }
  // The baseline is taken from the members, not from the store's texts, because OnUpdate compares
  // it with GetMemberText.
  m_loaded.clear();
  for (const QvOptionField& f : QvOptionKinds()[m_nKind].fields)
    m_loaded.push_back(GetMemberText(f.id));
}

int16_t CQvOptionObject::ReadMember(CQvAttrValue* value) {
  const QvOptionField* f = value ? FindField(value->GetId()) : nullptr;
  if (!f) return 0;
  // The slot is the field's position: in kind 4, id 4112 is the second field and so uses
  // m_members[1].
  const Member& m = m_members[static_cast<size_t>(f - QvOptionKinds()[m_nKind].fields.data())];
  if (f->type == 'w') value->SetLong(m.w);
  else if (f->type == 'f') value->SetDouble(m.f);
  else value->SetString(m.s);
  return 1;
}

int16_t CQvOptionObject::WriteMember(CQvAttrValue* value) {
  const QvOptionField* f = value ? FindField(value->GetId()) : nullptr;
  if (!f) return 0;
  Member& m = m_members[static_cast<size_t>(f - QvOptionKinds()[m_nKind].fields.data())];
  // Only 16 bits are kept, so 70000 would become 4464. GetSetAttribute has the option's own check
  // run before a value gets here.
  if (f->type == 'w') m.w = static_cast<int16_t>(value->GetLong());
  else if (f->type == 'f') m.f = static_cast<float>(value->GetDouble());
  else m.s = value->GetString();
  return 1;
}

std::string CQvOptionObject::GetMemberText(uint16_t id) const {
  const QvOptionField* f = FindField(id);
  if (!f) return {};
  const Member& m = m_members[static_cast<size_t>(f - QvOptionKinds()[m_nKind].fields.data())];
  if (f->type == 's') return m.s;
  char buffer[32];
  if (f->type == 'w') std::snprintf(buffer, sizeof buffer, "%d", m.w);
  else std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(m.f));
  return buffer;
}

// The version word comes before the base data in both directions. If OnVersionMismatch returns,
// reading goes on with the base data.
void CQvOptionObject::Serialize(CArchive& ar) {
  CQvTypeRecord* type = GetTypeRecord();
  uint16_t version = type ? type->GetVersion() : 0;
  if (ar.IsStoring()) {
    ar << version;
  } else {
    uint16_t word = 0;
    ar >> word;
    if (word != version) OnVersionMismatch(16);
  }
  CQvAttrObject::Serialize(ar);
}

int16_t CQvOptionObject::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                         int16_t read) {
  if (!request || !request->IsAttribute() || !request->GetValue())
    return CQvCommand::GetSetAttribute(request, passthrough, read);
  CQvAttrValue* value = request->GetValue();
  uint16_t id = request->GetAttributeId();
  // Ids below 4000 belong to the framework: reads go to the base class, writes are turned down
  // with 0.
  if (id < 4000) return read ? CQvCommand::GetSetAttribute(request, passthrough, read) : 0;
  // Reads are answered from the store, so a member changed but not yet passed through OnUpdate
  // still shows its old value here.
  if (request->IsRead()) {
    std::string text;
    if (!GetOptionString(id, text)) return 0;
    return value->FromText(text.c_str()) ? 1 : 0;
  }
  std::string text;
  if (!value->ToText(text)) return 0;
  // A refused value must reach neither the store nor the member, so that the
  // two never disagree and the caller learns of the refusal.
  if (!ValidateAndStoreOption(id, text)) return 0;
  if (!FindField(id)) return 1;
  CQvAttrValue stored(*value);
  // The store may keep a text other than the one handed in; the member takes the kept form.
  // Without a kept text the given value is used.
  if (auto kept = GetStoredOptionText(id)) stored.FromText(kept->c_str());
  CQvAttrRequest write = CQvAttrRequest::Write(&stored);
  // The write entry for the id leads to WriteHandler and from there to WriteMember.
  QvDispatchByIdMap(&write, nullptr, 0, this);
  return 1;
}

// One refused member makes the result 0, but the remaining fields are still tried, so part of the
// changes may be stored.
int16_t CQvOptionObject::OnUpdate(uint32_t) {
  if (m_nKind < 0) return 1;
  int16_t result = 1;
  const auto& fields = QvOptionKinds()[m_nKind].fields;
  for (size_t k = 0; k < fields.size(); ++k) {
    // A member as it was loaded is no change: a stored text the member
    // shows in another form (a font given by position) must stay as it is.
    std::string member = GetMemberText(fields[k].id);
    if (k < m_loaded.size() && member == m_loaded[k]) continue;
    CQvAttrValue value(fields[k].id);
    if (!ReadMember(&value)) continue;
    std::string text;
    if (!value.ToText(text) || !ValidateAndStoreOption(fields[k].id, text)) {
      result = 0;
      continue;
    }
    // The baseline moves only after a successful store. A refused member therefore still counts as
    // changed and is tried again at the next update.
    if (k < m_loaded.size()) m_loaded[k] = member;
  }
  return result;
}

// Reports store texts rather than members, in list order. The value lives for one callback, so a
// receiver must copy what it wants to keep.
void CQvOptionObject::ForEachAttribute(AttributeCallback callback, void* arg1, void* arg2,
                                       int16_t) {
  if (!callback || m_nKind < 0) return;
  for (uint16_t id : QvOptionKinds()[m_nKind].attributes) {
    if (id == 0) break;
    CQvTextValue value(id);
    std::string text;
    GetOptionString(id, text);
    value.SetText(text);
    callback(value, arg1, arg2);
  }
}

const QV_IDMAP* CQvOptionObject::GetAttributeMap() const {
  return m_nKind < 0 ? &QvEmptyIdMap : &Data()[m_nKind].map;
}

CQvTypeRecord* CQvOptionObject::GetTypeRecord() const {
  return m_nKind < 0 ? &typeInfo : &Data()[m_nKind].record;
}

uint16_t CQvOptionObject::GetCommandId(int16_t flag) const {
  if (flag || m_nKind < 0) return 0;
  return QvOptionKinds()[m_nKind].nCommandId;
}

// The copy starts with the store's values and then takes over this object's attributes. An object
// without a kind yields null.
CQvObject* CQvOptionObject::CreateCopy() {
  CQvOptionObject* copy = NewOptionObject(m_nKind);
  if (copy) CopyAttributes(this, copy);
  return copy;
}

// The case numbers must match the positions in MakeKinds; any other number gives null.
CQvOptionObject* NewOptionObject(int kind) {
  switch (kind) {
    case 0: return new CQvOptionsGeneral;
    case 1: return new CQvOptionsPaths;
    case 2: return new CQvOptionsDocumentSettings;
    case 3: return new CQvOptionsFonts;
    case 4: return new CQvOptionsUndo;
    case 5: return new CQvOptionsError;
    case 6: return new CQvOptionsCycle;
    case 7: return new CQvOptionsResizeGraph;
    default: return nullptr;
  }
}

namespace {
constexpr uint16_t kSaveAsDefaultMenuId = 42344;

// Every selected object, in selection order, or the current object when
// nothing is selected; nothing when selection is not possible.
void SaveSelectionAsDefault() {
  int count = QvGetSelectionCount();
  if (count < 0) return;
  if (count == 0) {
    if (CQvAttrObject* current = QvGetCurrentObject()) current->SaveAsDefault();
    return;
  }
  for (int i = 0; i < count; ++i)
    if (CQvAttrObject* object = QvGetSelectedObject(i)) object->SaveAsDefault();
}
}  // namespace

// Finds the kind by menu id, for example 42340 for kind 4. An unknown id returns 0, as does the
// save-as-default command, which creates no object.
int16_t CreateOptionsObject(uint16_t menuId) {
  if (menuId == kSaveAsDefaultMenuId) {
    SaveSelectionAsDefault();
    return 0;
  }
  const auto& kinds = QvOptionKinds();
  for (int k = 0; k < 8; ++k) {
    if (kinds[k].nMenuId != menuId) continue;
    // Held for the run: a page shown modeless takes its own reference.
    CQvRef<CQvOptionObject> object(NewOptionObject(k));
    if (!object) return 0;
    // With windows the options of the kind are shown to be edited; the
    // changes are stored when the user confirms them.
    if (QvHasCommandDialog()) return QvShowObjectProperties(object.get());
    // Without a command dialog the object is executed directly.
    return object->Execute(nullptr, 0);
  }
  return 0;
}

// Registered with a null factory and an empty attribute list, since the base type stands for no
// kind.
void RegisterOptionBaseType() {
  QvRegisterType(&CQvOptionObject::typeInfo, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0,
                 nullptr, &kNoAttributes, "", "");
}

void UnregisterOptionBaseType() { QvUnregisterType(&CQvOptionObject::typeInfo); }

// Each kind registers its type first, as the page registration refers to that type record, and
// then ties the page to its holder.
void RegisterOptionKinds() {
  KindData* data = Data();
  const auto& kinds = QvOptionKinds();
  for (int k : kRegistrationOrder) {
    QvRegisterType(&data[k].record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, kFactories[k], 0, nullptr,
                   &data[k].attributes, "SetOption", kinds[k].pszTypeName);
    QvRegisterPropertyPage(24, &data[k].record, kinds[k].pszCaption,
                           static_cast<QvCommandHandler>(nullptr), &g_pages[k]);
    QvAttachRegistration(&g_pages[k], &g_holders[k]);
  }
}

void UnregisterOptionKinds() {
  KindData* data = Data();
  for (int i = 7; i >= 0; --i) QvUnregisterType(&data[kRegistrationOrder[i]].record);
}
