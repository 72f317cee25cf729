// The type registry: every kind of framework object (sheets, columns, graph
// objects, option kinds, script commands) is registered by its module at load
// time from a static registration record, and is found and created by its
// type name from then on. A module's types leave the registry when the
// module unloads, so a name is never bound to code that is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvobject.h"

class CQvAttrObject;
class CQvCommand;
class CQvTypeRecord;

// Makes a new object of a type, count 0; null when it cannot.
using QvFactory = CQvObject* (*)();

// The attributes a type shows, in display order: nCount counts the ids and
// the closing 0.
struct QV_ATTR_ID_LIST {
  uint16_t nCount;
  const uint16_t* pIds;
};

// The class of the command objects that act on a type's objects (property
// edits, scripts' setting commands). Modules pass QV_DEFAULT_COMMAND_CLASS.
struct CQvCommandClass {
  const char* pszName;
};
extern const CQvCommandClass QV_DEFAULT_COMMAND_CLASS;

// A general command's handler: 1 when the command was carried out.
using QvCommandHandler = int16_t (*)(CQvCommand* command);
// A page built by a callback (page kind 20).
using QvPageCallback = int16_t (*)(CQvObject* page, CQvObject* target);

// A property page of a type or the handler of a command: a framework object
// so that module holders can own it. Modules derive static instances whose
// Release does nothing; the framework never frees a page record.
class CQvPageRecord : public CQvObject {
  DECLARE_DYNAMIC(CQvPageRecord)
 public:
  CQvPageRecord() = default;
  ~CQvPageRecord() override;

  virtual void* GetPagePointer() const { return m_pPage; }
  virtual void SetPagePointer(void* page) { m_pPage = page; }

  int16_t GetKind() const { return m_nKind; }
  const std::string& GetCaption() const { return m_strCaption; }
  QvCommandHandler GetHandler() const { return m_pfnHandler; }
  QvPageCallback GetCallback() const { return m_pfnCallback; }
  CQvTypeRecord* GetType() const { return m_pType; }
  CQvObject* GetHolder() const { return m_pHolder; }

  // Filled by QvRegisterPropertyPage / QvRegisterCommandHandler.
  int16_t m_nKind = 0;
  std::string m_strCaption;
  QvCommandHandler m_pfnHandler = nullptr;
  QvPageCallback m_pfnCallback = nullptr;
  CQvTypeRecord* m_pType = nullptr;
  CQvObject* m_pHolder = nullptr;  // not counted: the module owns it
  int16_t m_nCommand = 0;          // general command number, else 0

 private:
  void* m_pPage = nullptr;
};

// A type's registration record: static storage of the registering module,
// filled by QvRegisterType and emptied by QvUnregisterType.
class CQvTypeRecord {
 public:
  constexpr CQvTypeRecord() = default;
  CQvTypeRecord(const CQvTypeRecord&) = delete;
  CQvTypeRecord& operator=(const CQvTypeRecord&) = delete;

  bool IsRegistered() const { return m_bRegistered; }
  // The class version word every Serialize of the type writes and checks.
  uint16_t GetVersion() const { return m_wVersion; }
  const std::string& GetTypeName() const { return m_strTypeName; }
  const std::string& GetCommandName() const { return m_strCommandName; }
  CQvTypeRecord* GetParent() const { return m_pParent; }
  QvFactory GetFactory() const { return m_pfnFactory; }
  const CQvCommandClass* GetCommandClass() const { return m_pCommandClass; }
  int16_t GetFlags() const { return m_nFlags; }
  // Ids without the closing 0.
  const std::vector<uint16_t>& GetAttributeIds() const { return m_attributeIds; }
  CQvPageRecord* GetPropertySheet() const { return m_pSheet; }
  const std::vector<CQvPageRecord*>& GetPages() const { return m_pages; }
  // The page that carries a command's handler, display name and class.
  CQvPageRecord* GetCommandPage() const;
  // Display name of a command type: the caption of its first page, else the
  // command name.
  std::string GetDisplayName() const;

  // Is this type, or one of its parents, the given one?
  bool IsDerivedFrom(const CQvTypeRecord* base) const;
  // A command type: a descendant of the command root, registered with a
  // command name equal to its type name, or one whose objects are commands
  // (learned from an object made for the purpose when none was made yet).
  bool IsCommandType() const;

  // The class of the type's objects, known once one has been made.
  CRuntimeClass* GetObjectClass() const { return m_pClass; }

  // Framework use.
  bool m_bRegistered = false;
  uint16_t m_wVersion = 0;
  int16_t m_nFlags = 0;
  const CQvCommandClass* m_pCommandClass = nullptr;
  QvFactory m_pfnFactory = nullptr;
  CQvTypeRecord* m_pParent = nullptr;
  std::vector<uint16_t> m_attributeIds;
  std::string m_strCommandName;
  std::string m_strTypeName;
  CQvPageRecord* m_pSheet = nullptr;
  std::vector<CQvPageRecord*> m_pages;
  CRuntimeClass* m_pClass = nullptr;
  uint32_t m_nSerial = 0;  // registration order, for the lookup caches
};

// ---------------------------------------------------------------- registration

// Registers a type. The version word is kept in the record; flags are kept
// as given. A type name (compared without regard to case) may be held by one
// record only; an empty one registers the type without a name. Answers 1, or
// 0 with a report when the record is null or already registered, the parent
// is not registered, or the name is taken: nothing is left registered then.
int16_t QvRegisterType(CQvTypeRecord* record, uint16_t version,
                       const CQvCommandClass* commandClass, int16_t flags, QvFactory factory,
                       int16_t reserved, CQvTypeRecord* parent,
                       const QV_ATTR_ID_LIST* attributes, const char* commandName,
                       const char* typeName);
// Takes the type out of the registry and detaches its pages. 0 when it was
// not registered.
int16_t QvUnregisterType(CQvTypeRecord* record);

int16_t QvRegisterPropertySheet(CQvTypeRecord* record, CQvPageRecord* sheet);
// kind 1: a framework page with a caption; 20: a page a callback builds; 24:
// an option kind's page; 1..38 and 20 for commands: the command class, with
// the display name as caption and the handler that runs the command.
int16_t QvRegisterPropertyPage(int16_t kind, CQvTypeRecord* record, const char* caption,
                               QvCommandHandler handler, CQvPageRecord* page);
int16_t QvRegisterPropertyPage(int16_t kind, CQvTypeRecord* record, const char* caption,
                               QvPageCallback callback, CQvPageRecord* page);
// A page without handler or callback.
inline int16_t QvRegisterPropertyPage(int16_t kind, CQvTypeRecord* record, const char* caption,
                                      std::nullptr_t, CQvPageRecord* page) {
  return QvRegisterPropertyPage(kind, record, caption, static_cast<QvCommandHandler>(nullptr),
                                page);
}
// Links a page or handler record to the module object that owns it.
int16_t QvAttachRegistration(CQvPageRecord* page, CQvObject* holder);

// General commands (1..38): a handler under the script name
// QvGetGeneralCommandName(n). Answers 0 when n has no name or is taken. A
// command registered without handler is known and reports that nothing
// carries it out.
int16_t QvRegisterCommandHandler(int16_t number, const char* name, QvCommandHandler handler,
                                 CQvPageRecord* record);
int16_t QvUnregisterCommandHandler(int16_t number);
// The script name of general command n; the empty text for numbers without.
const char* QvGetGeneralCommandName(int16_t number);
// 0 when the name is no general command.
int16_t QvGetGeneralCommandNumber(const char* name);
QvCommandHandler QvGetGeneralCommandHandler(int16_t number);

// ---------------------------------------------------------------- lookup

// The registered type of that name, null when none (no report).
CQvTypeRecord* QvGetType(const char* typeName);
// As QvGetType, reporting an unknown type.
CQvTypeRecord* QvLookupType(const char* typeName);
// The first registered type with that command name; null when none.
CQvTypeRecord* QvLookupCommandType(const char* commandName);
// Every registered type with that command name, in registration order.
std::vector<CQvTypeRecord*> QvGetTypesOfCommand(const char* commandName);
// kind "Command" or "Object": 1 and *type when a type of that kind has the
// name. Commands are command types, general commands (no type) and the
// command names of types that take setting commands (the first such type).
// With report set, an unknown name is reported.
int16_t QvIsClassRegistered(const char* kind, const char* name, CQvTypeRecord** type,
                            int16_t report);
// Every registered type derived from base (base included), registration order.
std::vector<CQvTypeRecord*> QvGetDerivedTypes(const CQvTypeRecord* base);
bool QvIsTypeDerivedFrom(const CQvTypeRecord* type, const CQvTypeRecord* base);
// Every registered type whose objects are of the class or derive from it,
// registration order. A type's class is learned from the first object it
// makes (one is made and released here for a type that made none yet).
std::vector<CQvTypeRecord*> QvGetTypesOfClass(const CRuntimeClass* base);
bool QvIsTypeOfClass(CQvTypeRecord* type, const CRuntimeClass* base);

// ---------------------------------------------------------------- creation

// A new object of the type, count 0. Types without a factory make no objects
// (command types make framework commands, see QvCreateCommandByName). With
// report set a failure is reported; the answer is null then.
CQvObject* QvNewObjectOfType(CQvTypeRecord* type, int16_t report);
// As QvNewObjectOfType by name; the two cache words (0 at first) remember
// where the name was found, so repeated creations skip the lookup.
CQvObject* QvCreateObjectByTypeName(const char* typeName, uint16_t* cache1, uint16_t* cache2);
