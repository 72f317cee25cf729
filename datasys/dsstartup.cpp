/*
 * Brings the data system up on the first start and takes it down on the last matching stop, with
 * one State object holding what the getters answer. A start brings up the utility library,
 * collects the column types, loads the keywords, sets the vector block size, registers the
 * attribute tables, binds the DDE module and hooks into the interpreter, in that order. The stop
 * undoes the interpreter, the DDE module and the utility library in reverse. Column types,
 * attribute tables and the string module stay for a later start.
 */
#include "dsstartup.h"

#include <memory>

#include "../platform/classlib/modules.h"
#include "dscolumn.h"
#include "dsdescriptors.h"
#include "dsintbind.h"
#include "dsplatform.h"
#include "dsservices.h"
#include "dsvector.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvtype.h"

namespace vexo::datasys {

// Bind puts the address found for name i into entries[i], so the names must stand in the order of
// the DdeEntry enum: index 18 is both DDEENABLE and kDdeEnable. A swap would hand callers the
// wrong function without an error.
const char* const kDdeEntryNames[kDdeEntryCount] = {
    "ISDDESERVERSUPPORTON",         "ISDDECLIENTSUPPORTON",
    "ISDDESERVEROPTIONON",          "GETCURRENTDDESERVERPOINTER",
    "GETCURRENTDDECLIENTPOINTER",   "C_DDESERVERCREATESTRINGHANDLE",
    "C_DDESERVERPOSTADVISE",        "C_DDESERVERGETCONVTOPIC",
    "C_DDESERVERCREATEDATAHANDLE",  "C_DDESERVERFROMHANDLE",
    "C_DDESERVERADDDATA",           "C_DDESERVERFREESTRINGHANDLE",
    "C_DDECLIENTCREATESTRINGHANDLE", "C_DDECLIENTCREATEDATAHANDLE",
    "C_DDECLIENTADDDATA",           "C_DDECLIENTFREESTRINGHANDLE",
    "C_DDECLIENTFROMHANDLE",        "PARSEVEXOITEMMONIKER",
    "DDEENABLE",                    "DDEINITIATE",
    "DDETERMINATE",                 "DDEADVISE",
    "DDEWARM",                      "DDEEXECUTE",
    "DDEPOKE",                      "DDEPOKEVEXOFLOATARRAYASASCII",
    "DDEREQUEST",                   "DDEREQUESTVEXOFLOATARRAY",
    "DDECHANGECLIENTDSNAMEFORCONV", "C_DDESERVERDDEINITIALIZE",
};

namespace {

// The library's own strings; no other module may use these ids.
bool LibraryStrings(unsigned id, std::string& text) {
  switch (id) {
    case 13393: text = "Data Sheet"; return true;
    case 45000: text = "Float"; return true;
    case 45001: text = "String"; return true;
    case 45002: text = "CURRENT"; return true;
    case 45003: text = "END"; return true;
    case 45004: text = "ALL"; return true;
    case 45005: text = "AUTO"; return true;
    case 45006: text = "DATA"; return true;
    default: return false;
  }
}

struct State {
  int16_t count = 0;
  std::unique_ptr<CDynLinkLibrary> module;
  bool descriptorsRegistered = false;
  std::vector<CQvTypeRecord*> columnTypes;
  CQvTypeRecord* defaultColumnType = nullptr;
  DSKeywords keywords;
  void* ddeModule = nullptr;
  DdeEntryTable dde;
  void* graphRegistry = nullptr;
};

// The local static is built at first use, so a call made while other files still initialise their
// statics finds a complete State.
State& S() {
  static State s;
  return s;
}

std::string LoadText(unsigned id) {
  std::string text;
  CDynLinkLibrary::LoadString(id, text);
  return text;
}

// Whether a type's objects are columns: known from its class once one was
// made, else from a sample (a column has no effect beyond itself).
bool MakesColumns(CQvTypeRecord* type) {
  if (CRuntimeClass* cls = type->GetObjectClass()) return cls->IsDerivedFrom(RUNTIME_CLASS(CQvDSColumn));
  CQvObject* sample = type->GetFactory() ? QvNewObjectOfType(type, 0) : nullptr;
  if (!sample) return false;
  const bool column = sample->IsKindOf(RUNTIME_CLASS(CQvDSColumn));
  // The sample is given up through its reference count, not with delete.
  sample->AddRef();
  sample->Release();
  return column;
}

// Works in locals and stores the results last, so a throw leaves the earlier list and default as
// they were. The first column type whose name begins with 'F' becomes the default.
void FindColumnTypes(State& s) {
  std::vector<CQvTypeRecord*> types;
  CQvTypeRecord* numeric = nullptr;
  for (CQvTypeRecord* type : QvGetDerivedTypes(&CQvDSColumnObject::typeInfo)) {
    if (!MakesColumns(type)) continue;
    if (!QvIsTypeDerivedFrom(type, &CQvDSColumnObject::typeInfo)) QvThrowInternalError("a column-making type is not derived from the column type");
    types.push_back(type);
    if (!numeric && !type->GetTypeName().empty() && type->GetTypeName()[0] == 'F') numeric = type;
  }
  if (!numeric) QvThrowInternalError("no numeric column type is registered");
  s.columnTypes = std::move(types);
  s.defaultColumnType = numeric;
}

// All or nothing, and only from the program's own module directory. A
// failure leaves the DDE users that other modules counted as they were.
void BindDdeModule(State& s) {
  void* module = LoadProgramModule("qvdde");
  if (!module) return;
  DdeEntryTable entries;
  if (!entries.Bind([&](const char* name) { return GetProgramModuleExport(module, name); })) {
    FreeProgramModule(module);
    return;
  }
  s.dde = entries;
  s.ddeModule = module;
  // Counted last, when the table and the handle are in place; UnbindDdeModule takes this user
  // back.
  QvAddDdeUser(1);
}

void UnbindDdeModule(State& s) {
  // Cleared before the module is freed, so no entry is left pointing into unloaded code.
  s.dde.Clear();
  if (!s.ddeModule) return;
  FreeProgramModule(s.ddeModule);
  s.ddeModule = nullptr;
  if (QvIsDdeLoaded()) QvRemoveDdeUser();
}

}  // namespace

int GetStartupCount() { return S().count; }
const DSKeywords& GetKeywords() { return S().keywords; }
const std::vector<CQvTypeRecord*>& GetColumnTypes() { return S().columnTypes; }
CQvTypeRecord* GetDefaultColumnType() { return S().defaultColumnType; }

CQvTypeRecord* FindColumnType(char letter) {
  for (CQvTypeRecord* type : S().columnTypes)
    if (!type->GetTypeName().empty() && type->GetTypeName()[0] == letter) return type;
  return nullptr;
}

void* GetGraphCommandRegistry() { return S().graphRegistry; }

void* GetDdeEntry(DdeEntry entry) {
  if (entry < 0 || entry >= kDdeEntryCount || !QvIsDdeLoaded()) return nullptr;
  return S().dde[entry];
}

}  // namespace vexo::datasys

using namespace vexo::datasys;

// The first start answers 0 and a nested one the new count, so three calls in a row give 0, 2 and
// 3.
extern "C" int QVDATASYSINIT() {
  State& s = S();
  if (s.count > 0) return ++s.count;
  bool utilityStarted = false;
  try {
    if (!s.module) s.module = std::make_unique<CDynLinkLibrary>("QVDSYS", LibraryStrings, OwnModuleHandle());
    QVUTLINIT();
    utilityStarted = true;
    FindColumnTypes(s);
    // The ids follow the field order of DSKeywords (current, all, end, autoWord), which is why
    // 45004 stands before 45003.
    s.keywords = {LoadText(45002), LoadText(45004), LoadText(45003), LoadText(45005)};
    SetDSVectorBlockSize(ReadBlockSizeSwitch());
    if (!s.descriptorsRegistered) {
      if (!QvRegisterAttributeTable(kSheetCommandDescriptors) ||
          !QvRegisterAttributeTable(kMoreDescriptors))
        QvThrowInternalError("the data-sheet attribute tables could not be registered");
      s.descriptorsRegistered = true;
    }
    // A start that threw after binding still holds the DDE module; dropping it first keeps one
    // binding and one counted user.
    UnbindDdeModule(s);
    BindDdeModule(s);
    BindInterpreterDataSystem();
  } catch (...) {
    s.keywords = {};
    if (utilityStarted) QVUTLEXIT();
    throw;
  }
  // Set after the last step that can throw, so a failed start leaves the count at 0.
  s.count = 1;
  return 0;
}

extern "C" void QVDATASYSEXIT() {
  State& s = S();
  if (s.count <= 0) return;
  if (--s.count > 0) return;
  s.keywords = {};
  UnbindInterpreterDataSystem();
  UnbindDdeModule(s);
  QVUTLEXIT();
}

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  S().graphRegistry = registry;
  return registry;
}
