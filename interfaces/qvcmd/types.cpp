/*
 * Keeps the registry of object types, the property pages tied to them and the numbered table of
 * general commands, and creates objects from type records. The registry stores plain pointers to
 * records owned elsewhere, so a record has to be unregistered before it goes away. A parent must
 * be registered before its children, and a type before its pages. Creation runs from a name to a
 * record, then to its factory or to a plain CQvCommand, and ends by applying the type's saved
 * defaults. A type's runtime class is learned from the first object made, which is why some
 * queries create one.
 */
#include <strings.h>

#include <algorithm>
#include <map>

#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvundogroup.h"
#include "qvexcept.h"

IMPLEMENT_DYNAMIC(CQvPageRecord, CQvObject)

const CQvCommandClass QV_DEFAULT_COMMAND_CLASS = {"Command"};

CQvPageRecord::~CQvPageRecord() = default;

namespace {

// A type without a name is found only in the vector. Types are appended at the end, so a position
// stays valid until some type is removed.
struct Registry {
  std::vector<CQvTypeRecord*> types;  // registration order
  std::map<std::string, CQvTypeRecord*, QvNoCaseLess> byName;
  uint32_t nextSerial = 1;
  uint16_t generation = 1;  // changes whenever a type leaves
};

// Built on first use, so registrations that run during static initialisation find it ready
// whatever their order.
Registry& R() {
  static Registry r;
  return r;
}

struct GeneralCommand {
  const char* name;
  QvCommandHandler handler = nullptr;
  CQvPageRecord* record = nullptr;
  bool registered = false;
};

// The general commands' script names by number; numbers without a name are
// free.
GeneralCommand* GeneralTable() {
  // The position is the command's number, so Undo is 12 and DebugCmd is 38. Inserting a name would
  // renumber those after it, and the range checks below rely on 38 being the last.
  static GeneralCommand table[39] = {
      {""},           {"Set"},          {"Activate"},  {"Refresh"},       {"Nop"},
      {"Copy"},       {"Move"},         {"ConvertObjectType"},            {"RemoveObject"},
      {"NewObject"},  {"SaveObject"},   {"OpenView"},  {"Undo"},          {"Redo"},
      {"Open"},       {"PrintDocument"}, {"UpdateViews"}, {""},           {""},
      {""},           {""},             {""},          {""},              {""},
      {""},           {"DisplayHistory"}, {"Transform"}, {"DisplayGraphCommands"}, {""},
      {"SaveGraph"},  {"PrintGraph"},   {""},          {""},              {""},
      {"ExportGraph"}, {""},            {""},          {"ViewGraph"},     {"DebugCmd"},
  };
  return table;
}

// A null name matches nothing, but two empty names are equal, so callers rule out empty names
// first.
bool SameName(const std::string& a, const char* b) {
  return b && strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

// ---------------------------------------------------------------- records

CQvPageRecord* CQvTypeRecord::GetCommandPage() const {
  // The first page with a handler, a command number or kind 20 wins, even if plain pages were
  // added before it. Otherwise the first page serves, and a type without pages gives null.
  for (CQvPageRecord* p : m_pages)
    if (p->m_pfnHandler || p->m_nCommand || p->m_nKind == 20) return p;
  return m_pages.empty() ? nullptr : m_pages.front();
}

std::string CQvTypeRecord::GetDisplayName() const {
  for (CQvPageRecord* p : m_pages)
    if (!p->m_strCaption.empty()) return p->m_strCaption;
  return m_strCommandName.empty() ? m_strTypeName : m_strCommandName;
}

bool CQvTypeRecord::IsDerivedFrom(const CQvTypeRecord* base) const {
  // The walk starts at the type itself, so a type counts as derived from itself. A null base gives
  // false.
  for (const CQvTypeRecord* t = this; t; t = t->m_pParent)
    if (t == base) return true;
  return false;
}

// Declared early because IsCommandType needs it, while its body depends on object creation further
// down.
static CRuntimeClass* LearnClass(CQvTypeRecord* type);

bool CQvTypeRecord::IsCommandType() const {
  // The checks that need only the record come first, since learning the class may create an
  // object. An unregistered type is judged by the class it already has, because creation would
  // refuse it. This cannot recurse without end: LearnClass creates only through a factory, and
  // creation asks IsCommandType only when there is none.
  if (IsDerivedFrom(&CQvCommand::typeInfo)) return true;
  if (!m_strCommandName.empty() && SameName(m_strCommandName, m_strTypeName.c_str())) return true;
  CRuntimeClass* cls = m_bRegistered ? LearnClass(const_cast<CQvTypeRecord*>(this)) : m_pClass;
  return cls && cls->IsDerivedFrom(RUNTIME_CLASS(CQvCommand));
}

// ---------------------------------------------------------------- registration

int16_t QvRegisterType(CQvTypeRecord* record, uint16_t version,
                       const CQvCommandClass* commandClass, int16_t flags, QvFactory factory,
                       int16_t, CQvTypeRecord* parent, const QV_ATTR_ID_LIST* attributes,
                       const char* commandName, const char* typeName) {
  const char* name = typeName ? typeName : "";
  // All checks come before the first write to the record, so a refused record keeps its contents.
  if (!record || record->m_bRegistered) {
    qvcmd::Report(9010, name);
    return 0;
  }
  if (parent && !parent->m_bRegistered) {
    qvcmd::Report(9010, name);
    return 0;
  }
  Registry& r = R();
  if (*name && r.byName.count(name)) {
    qvcmd::Report(9003, name);
    return 0;
  }
  // The ids are copied, so the caller's array need not outlive the call. Reading stops at nCount
  // or at the first zero: {508, 503, 505, 0} with a count of 4 stores three ids.
  std::vector<uint16_t> ids;
  if (attributes && attributes->pIds)
    for (uint16_t i = 0; i < attributes->nCount && attributes->pIds[i] != 0; ++i)
      ids.push_back(attributes->pIds[i]);

  record->m_wVersion = version;
  record->m_nFlags = flags;
  record->m_pCommandClass = commandClass;
  record->m_pfnFactory = factory;
  record->m_pParent = parent;
  record->m_attributeIds = std::move(ids);
  record->m_strCommandName = commandName ? commandName : "";
  record->m_strTypeName = name;
  record->m_nSerial = r.nextSerial++;
  r.types.push_back(record);
  // An unnamed type takes no place in the map, so several can be registered, but QvGetType cannot
  // find them.
  if (*name) r.byName[name] = record;
  record->m_bRegistered = true;
  return 1;
}

int16_t QvUnregisterType(CQvTypeRecord* record) {
  if (!record || !record->m_bRegistered) return 0;
  Registry& r = R();
  r.types.erase(std::remove(r.types.begin(), r.types.end(), record), r.types.end());
  auto it = r.byName.find(record->m_strTypeName);
  if (it != r.byName.end() && it->second == record) r.byName.erase(it);
  // Pages and sheet are not deleted here; they only lose their pointer back to a type that is
  // leaving.
  for (CQvPageRecord* p : record->m_pages) p->m_pType = nullptr;
  if (record->m_pSheet) record->m_pSheet->m_pType = nullptr;
  record->m_pages.clear();
  record->m_pSheet = nullptr;
  record->m_bRegistered = false;
  record->m_pClass = nullptr;
  QvClearTypeDefaults(record);
  // Children registered under this type keep their records; a parent that
  // is gone no longer counts for them.
  for (CQvTypeRecord* t : r.types)
    if (t->m_pParent == record) t->m_pParent = nullptr;
  // Erasing shifts the later positions, so those remembered by callers of QvCreateObjectByTypeName
  // must stop being believed.
  ++r.generation;
  return 1;
}

int16_t QvRegisterPropertySheet(CQvTypeRecord* record, CQvPageRecord* sheet) {
  if (!record || !record->m_bRegistered || !sheet) return 0;
  record->m_pSheet = sheet;
  sheet->m_pType = record;
  return 1;
}

static int16_t AddPage(int16_t kind, CQvTypeRecord* record, const char* caption,
                       CQvPageRecord* page) {
  // A page may come without a type, but a type that is given must already be registered.
  if (!page || (record && !record->m_bRegistered)) return 0;
  page->m_nKind = kind;
  page->m_strCaption = caption ? caption : "";
  page->m_pType = record;
  if (record) {
    // For a command type, kinds 7 to 38 also serve as the command number, which makes
    // GetCommandPage prefer this page. For other types the kind says nothing about commands.
    if (kind >= 7 && kind <= 38 && record->IsCommandType()) page->m_nCommand = kind;
    if (std::find(record->m_pages.begin(), record->m_pages.end(), page) == record->m_pages.end())
      record->m_pages.push_back(page);
  }
  return 1;
}

int16_t QvRegisterPropertyPage(int16_t kind, CQvTypeRecord* record, const char* caption,
                               QvCommandHandler handler, CQvPageRecord* page) {
  if (!AddPage(kind, record, caption, page)) return 0;
  page->m_pfnHandler = handler;
  return 1;
}

int16_t QvRegisterPropertyPage(int16_t kind, CQvTypeRecord* record, const char* caption,
                               QvPageCallback callback, CQvPageRecord* page) {
  if (!AddPage(kind, record, caption, page)) return 0;
  // Unlike a handler, a callback does not by itself make this the type's command page.
  page->m_pfnCallback = callback;
  return 1;
}

int16_t QvAttachRegistration(CQvPageRecord* page, CQvObject* holder) {
  if (!page) return 0;
  page->m_pHolder = holder;
  return 1;
}

int16_t QvRegisterCommandHandler(int16_t number, const char* name, QvCommandHandler handler,
                                 CQvPageRecord* record) {
  if (number < 1 || number > 38) return 0;
  GeneralCommand& g = GeneralTable()[number];
  if (!*g.name || g.registered) return 0;
  // The name is a cross-check on the number: 12 with "undo" is accepted, 12 with "Redo" is
  // refused, and a null or empty name skips the test. Free numbers and numbers already taken were
  // turned away above.
  if (name && *name && strcasecmp(name, g.name) != 0) return 0;
  g.handler = handler;
  g.record = record;
  g.registered = true;
  if (record) {
    record->m_nKind = number;
    record->m_nCommand = number;
    record->m_pfnHandler = handler;
    record->m_strCaption = g.name;
  }
  return 1;
}

int16_t QvUnregisterCommandHandler(int16_t number) {
  if (number < 1 || number > 38) return 0;
  GeneralCommand& g = GeneralTable()[number];
  if (!g.registered) return 0;
  // Clears handler, record and flag but keeps the name, so the number can be registered again.
  g = GeneralCommand{g.name};
  return 1;
}

const char* QvGetGeneralCommandName(int16_t number) {
  if (number < 1 || number > 38) return "";
  return GeneralTable()[number].name;
}

int16_t QvGetGeneralCommandNumber(const char* name) {
  if (!name || !*name) return 0;
  // Free numbers have an empty name, which the non-empty text cannot match, so 0 is left to mean
  // not found.
  for (int16_t n = 1; n <= 38; ++n)
    if (strcasecmp(GeneralTable()[n].name, name) == 0) return n;
  return 0;
}

QvCommandHandler QvGetGeneralCommandHandler(int16_t number) {
  if (number < 1 || number > 38) return nullptr;
  return GeneralTable()[number].handler;
}

// ---------------------------------------------------------------- lookup

CQvTypeRecord* QvGetType(const char* typeName) {
  if (!typeName || !*typeName) return nullptr;
  auto it = R().byName.find(typeName);
  return it == R().byName.end() ? nullptr : it->second;
}

// Same search as QvGetType, but a miss is reported, so it suits callers for whom the type has to
// exist.
CQvTypeRecord* QvLookupType(const char* typeName) {
  CQvTypeRecord* t = QvGetType(typeName);
  if (!t) qvcmd::Report(9001, typeName ? typeName : "");
  return t;
}

// Several types may share a command name; this gives the one registered first, and
// QvGetTypesOfCommand gives them all.
CQvTypeRecord* QvLookupCommandType(const char* commandName) {
  if (!commandName || !*commandName) return nullptr;
  for (CQvTypeRecord* t : R().types)
    if (SameName(t->m_strCommandName, commandName)) return t;
  return nullptr;
}

std::vector<CQvTypeRecord*> QvGetTypesOfCommand(const char* commandName) {
  std::vector<CQvTypeRecord*> out;
  if (!commandName || !*commandName) return out;
  for (CQvTypeRecord* t : R().types)
    if (SameName(t->m_strCommandName, commandName)) out.push_back(t);
  return out;
}

int16_t QvIsClassRegistered(const char* kind, const char* name, CQvTypeRecord** type,
                            int16_t report) {
  // Cleared before anything is looked up. It stays null for a general command although the result
  // is 1, so a caller must test the pointer as well as the result.
  if (type) *type = nullptr;
  bool wantCommand = kind && strcasecmp(kind, "Command") == 0;
  CQvTypeRecord* t = QvGetType(name);
  // A name that exists but is of the other sort is no match: asking for a type by a command's name
  // fails, and so does the reverse at this step.
  bool ok = t && (wantCommand ? t->IsCommandType() : !t->IsCommandType());
  if (!ok && wantCommand) {
    // A setting command is known by the command name of the types it sets.
    if (CQvTypeRecord* c = QvLookupCommandType(name)) {
      t = c;
      ok = true;
    }
  }
  if (ok) {
    if (type) *type = t;
    return 1;
  }
  // A general command is a command without a type record.
  if (wantCommand && QvGetGeneralCommandNumber(name)) return 1;
  if (report) qvcmd::Report(wantCommand ? 9002 : 9001, name ? name : "");
  return 0;
}

std::vector<CQvTypeRecord*> QvGetRegisteredTypes() { return R().types; }

std::vector<CQvTypeRecord*> QvGetDerivedTypes(const CQvTypeRecord* base) {
  std::vector<CQvTypeRecord*> out;
  for (CQvTypeRecord* t : R().types)
    if (t->IsDerivedFrom(base)) out.push_back(t);
  return out;
}

bool QvIsTypeDerivedFrom(const CQvTypeRecord* type, const CQvTypeRecord* base) {
  return type && type->IsDerivedFrom(base);
}

// ---------------------------------------------------------------- creation

CQvObject* QvNewObjectOfType(CQvTypeRecord* type, int16_t report) {
  if (!type || !type->m_bRegistered) {
    if (report) qvcmd::Report(9001, type ? type->m_strTypeName.c_str() : "");
    return nullptr;
  }
  CQvObject* object = nullptr;
  // A factory takes precedence even for command types; without one, only a command type can be
  // created.
  if (type->m_pfnFactory) {
    object = type->m_pfnFactory();
  } else if (type->IsCommandType()) {
    object = new CQvCommand(type, type->GetCommandPage());
  }
  if (!object) {
    if (report) qvcmd::Report(9009, type->m_strTypeName.c_str());
    return nullptr;
  }
  // The first object made settles the type's class, so later class queries need not create
  // another.
  if (!type->m_pClass) type->m_pClass = object->GetRuntimeClass();
  if (auto* a = dynamic_cast<CQvAttrObject*>(object)) {
    a->SetTypeRecord(type);
    // A new object starts with the values saved as its type's defaults.
    for (const auto& [id, text] : QvGetTypeDefaults(type)) {
      CQvAttrValue v(id);
      // A saved text that the attribute no longer accepts is skipped, and the object keeps its own
      // value there.
      if (v.FromText(text.c_str())) QvGetSetAttribute(a, &v, 0);
    }
    // Applying defaults is not an edit, so a new object starts without pending changes.
    a->ForgetChanges();
  }
  return object;
}

CQvObject* QvCreateObjectByTypeName(const char* typeName, uint16_t* cache1, uint16_t* cache2) {
  Registry& r = R();
  CQvTypeRecord* type = nullptr;
  // cache1 holds the position plus one, so zero means nothing is cached; 3 stands for types[2].
  // cache2 holds the generation at that time, and a difference means a type has left and positions
  // may have moved.
  if (cache1 && cache2 && *cache1 && *cache2 == r.generation && *cache1 <= r.types.size()) {
    CQvTypeRecord* t = r.types[*cache1 - 1u];
    // The name is compared again because the same cache may be handed in with another type name.
    if (SameName(t->m_strTypeName, typeName)) type = t;
  }
  if (!type) {
    type = QvGetType(typeName);
    if (!type) return nullptr;
    if (cache1 && cache2) {
      auto pos = std::find(r.types.begin(), r.types.end(), type) - r.types.begin();
      // The stored number is one higher than the position, and this bound keeps it within 16 bits.
      if (pos < 0xFFFF) {
        *cache1 = static_cast<uint16_t>(pos + 1);
        *cache2 = r.generation;
      }
    }
  }
  return QvNewObjectOfType(type, 0);
}

static CRuntimeClass* LearnClass(CQvTypeRecord* type) {
  if (!type->m_pClass && type->m_pfnFactory) {
    // The object is made only for its side effect of filling in m_pClass, and the reference
    // releases it at once. If the factory returns null, the class stays unknown and the next query
    // tries again.
    CQvRef<CQvObject> probe(QvNewObjectOfType(type, 0));
  }
  return type->m_pClass;
}

bool QvIsTypeOfClass(CQvTypeRecord* type, const CRuntimeClass* base) {
  if (!type || !type->m_bRegistered || !base) return false;
  CRuntimeClass* cls = LearnClass(type);
  // A type without a factory has no known class until an object of it has been created, and until
  // then it belongs to no class here.
  return cls && cls->IsDerivedFrom(base);
}

std::vector<CQvTypeRecord*> QvGetTypesOfClass(const CRuntimeClass* base) {
  std::vector<CQvTypeRecord*> out;
  std::vector<CQvTypeRecord*> all = R().types;  // probing may not change the list we walk
  for (CQvTypeRecord* t : all)
    if (QvIsTypeOfClass(t, base)) out.push_back(t);
  return out;
}
