/*
 * Keeps one table of data-system contexts for the whole program and answers their sheet requests
 * through the framework's own sheet functions. The constructor enters a context in the shared
 * registry and the destructor takes it out, so the table goes with the last context. C-style
 * callers open a context, keep its handle, have it looked up in the table and close it, which
 * drops one reference. The main context is built on first request and carries one extra reference
 * that a static object gives back at exit. Sheets belong to the framework; a context only mirrors
 * the current one.
 */
#include "dscontext.h"

#include <vector>

#include "dssheet.h"
#include "qvexcept.h"
#include "qvlock.h"
#include "qvmetadoc.h"

IMPLEMENT_DYNAMIC(CQvDsysContext, CQvObject)

namespace {

// The context table: a slot per handle, null for a free slot. It exists
// while at least one context lives.
struct Registry {
  std::vector<CQvDsysContext*>* table = nullptr;
  int16_t live = 0;
  CQvDsysContext* main = nullptr;
  bool mainHeld = false;
};

// A function-local static is ready even for a context built during static initialisation. Its
// members need no destruction, so the release at exit can still read it.
Registry& R() {
  static Registry r;
  return r;
}

// Null passes through as "no sheet", while a document of another class throws, so callers never
// mistake one for the other.
CQvDataSheet* AsSheet(CQvMetaDocument* document) {
  if (!document) return nullptr;
  auto* sheet = dynamic_cast<CQvDataSheet*>(document);
  if (!sheet) QvThrowInternalError("a data-system context holds a document that is not a data sheet");
  return sheet;
}

}  // namespace

// Takes the first free slot, so closed handles are reused: with slots {A, null, C} the new context
// gets slot 1 and handle 2.
CQvDsysContext::CQvDsysContext(int16_t registerAsMain) {
  Registry& r = R();
  bool becameMain = false;
  bool madeTable = false;
  if (registerAsMain) {
    if (r.main) QvThrowInternalError("a second main data-system context");
    r.main = this;
    becameMain = true;
  }
  // The destructor does not run for a constructor that throws, so the catch block must itself undo
  // the main registration and a table made here.
  try {
    if (!r.table) {
      r.table = new std::vector<CQvDsysContext*>();
      madeTable = true;
    }
    // Slots are set to null but never removed, so the table can't be shorter than the live count.
    if (static_cast<int>(r.table->size()) < r.live) QvThrowInternalError("the data-system context table lost track of its contexts");
    size_t slot = 0;
    while (slot < r.table->size() && (*r.table)[slot]) ++slot;
    if (slot == r.table->size()) r.table->push_back(this);
    else (*r.table)[slot] = this;
    ++r.live;
    m_nSlot = static_cast<int16_t>(slot);
  } catch (...) {
    if (madeTable) {
      delete r.table;
      r.table = nullptr;
    }
    if (becameMain) r.main = nullptr;
    throw;
  }
}

CQvDsysContext::~CQvDsysContext() {
  Registry& r = R();
  if (r.table && m_nSlot >= 0 && static_cast<size_t>(m_nSlot) < r.table->size() &&
      (*r.table)[m_nSlot] == this)
    (*r.table)[m_nSlot] = nullptr;
  // Clearing mainHeld with the pointer keeps a later ReleaseDsysMainContext from releasing a
  // context that is gone.
  if (r.main == this) {
    r.main = nullptr;
    r.mainHeld = false;
  }
  if (--r.live <= 0) {
    r.live = 0;
    delete r.table;
    r.table = nullptr;
  }
}

int16_t CQvDsysContext::IsMainContext() const { return R().main == this ? 1 : 0; }

CQvDataSheet* CQvDsysContext::CreateDataSheet(const char* name, int32_t failIfPresent,
                                              int32_t option) {
  if (!name) QvThrowInternalError("a data sheet was created without a name");
  return CQvDataSheet::FindOrCreate(name, static_cast<int16_t>(failIfPresent),
                                    static_cast<int16_t>(option), this);
}

CQvDataSheet* CQvDsysContext::NewDataSheet() {
  return CQvDataSheet::FindOrCreate("", 0, 0, this);
}

int16_t CQvDsysContext::GetDataSheetCount() const {
  CQvTypeRecord* type = QvGetDataSheetType();
  if (!type) return 0;
  return static_cast<int16_t>(
      QvGetProjectObject()->GetDocuments(type->GetTypeName().c_str()).size());
}

CQvDataSheet* CQvDsysContext::FindDataSheet(const char* name) const {
  return AsSheet(QvFindDataSheet(name));
}

CQvDataSheet* CQvDsysContext::GetDataSheetByNumber(int16_t number) const {
  return FindDataSheetByNumber(number);
}

void CQvDsysContext::NotSupported() { QvThrowInternalError("the data-system context was asked for something it does not do"); }

CQvDataSheet* CQvDsysContext::GetCurrentDataSheet(int16_t create) {
  CQvRef<CQvMetaDocument> current;
  if (CQvMetaDocument* d = QvGetCurrentDataSheet()) {
    current = d;
    d->Release();  // the framework added one for us; the holder keeps its own
  }
  if (current) {
    m_pCurrent = AsSheet(current.get());
    return m_pCurrent;
  }
  if (!create) return nullptr;
  CQvDataSheet* sheet = AsSheet(QvCreateDataSheet("", nullptr, 0, nullptr));
  if (sheet) {
    QvLockObject(sheet, 1, 9);
    sheet->SetChanged(0);
  }
  m_pCurrent = sheet;
  return sheet;
}

// Null is ignored, so this can't clear the current sheet; CloseDataSheet does that by calling the
// framework directly.
void CQvDsysContext::SetCurrentDataSheet(CQvDataSheet* sheet) {
  if (!sheet) return;
  QvSetCurrentDataSheet(sheet);
  m_pCurrent = sheet;
}

void CQvDsysContext::ForEachDataSheet(const DsysSheetCallback& callback, int32_t data) {
  if (!callback) QvThrowInternalError("the sheets were walked without a callback");
  CQvTypeRecord* type = QvGetDataSheetType();
  if (!type) return;
  // The walk is a snapshot: a sheet the callback opens is not visited.
  std::vector<CQvRef<CQvMetaDocument>> walk;
  for (CQvMetaDocument* d : QvGetProjectRoot()->GetDocuments(type->GetTypeName().c_str()))
    walk.emplace_back(d);
  for (const CQvRef<CQvMetaDocument>& d : walk) {
    CQvDataSheet* sheet = AsSheet(d.get());
    int16_t result = callback(sheet, data);
    if (result != 0) QvRaiseErrorV(result, -1, -1, 0);
  }
}

void CQvDsysContext::CloseDataSheet(int16_t flag, CQvDataSheet* sheet) {
  if (!sheet) QvThrowInternalError("a null data sheet was closed");
  // Holds the sheet through the steps below, which drop the current-sheet pointers and the owner
  // before the close.
  CQvRef<CQvDataSheet> keep(sheet);
  if (CQvMetaDocument* current = QvGetCurrentDataSheet()) {
    bool same = current == sheet;
    current->Release();
    if (same) {
      m_pCurrent = nullptr;
      QvSetCurrentDataSheet(nullptr);
    }
  }
  // The mirror isn't counted, so it must not outlive the sheet even when the framework's current
  // sheet is another one.
  if (m_pCurrent == sheet) m_pCurrent = nullptr;
  sheet->SetOwner(nullptr, -1);
  QvCloseObject(sheet, flag, 2, 0, 2, 0, nullptr, 0);
}

// ---------------------------------------------------------------- module functions

CQvDsysContext* GetDsysContext() {
  Registry& r = R();
  if (!r.main) {
    // The constructor stores itself in r.main; the reference added next is the registry's own.
    CQvDsysContext* c = new CQvDsysContext(1);
    c->AddRef();
    r.mainHeld = true;
  }
  if (!r.main) QvThrowInternalError("there is no main data-system context");
  return r.main;
}

void ReleaseDsysMainContext() {
  Registry& r = R();
  if (r.main && r.mainHeld) {
    // Cleared before the release, which may run the destructor, so that a second call does
    // nothing.
    r.mainHeld = false;
    r.main->Release();
  }
}

int OpenDsysContext(int16_t* handle, int16_t main) {
  if (!handle) QvThrowInternalError("a data-system context was opened without a place for its handle");
  *handle = 0;
  CQvDsysContext* made = nullptr;
  try {
    // Only a context made here is remembered in made; the shared main context is never deleted on
    // failure.
    CQvDsysContext* c = main ? GetDsysContext() : (made = new CQvDsysContext(0));
    c->AddRef();
    *handle = c->GetHandle();
    return 0;
  } catch (...) {
    if (made && made->GetRefCount() == 0) delete made;
    QvPassTaskUnwind();
    return QvExceptionToMessageId(std::current_exception());
  }
}

int CloseDsysContext(int16_t* handle) {
  if (!handle) QvThrowInternalError("a data-system context was closed without its handle");
  // A bad handle becomes a message id, but a null pointer has already thrown to the caller above.
  try {
    CQvDsysContext* c = DsysContextFromHandle(*handle);
    *handle = 0;
    c->Release();
    return 0;
  } catch (...) {
    QvPassTaskUnwind();
    return QvExceptionToMessageId(std::current_exception());
  }
}

CQvDsysContext* DsysContextFromHandle(int16_t handle) {
  Registry& r = R();
  // Handles count from 1, so handle 3 reads slot 2, and the 0 left by a close is refused.
  if (!r.table || handle < 1 || static_cast<size_t>(handle) > r.table->size())
    QvThrowInternalError("a data-system context handle names no context");
  CQvDsysContext* c = (*r.table)[handle - 1];
  if (!c) QvThrowInternalError("a data-system context handle names a closed context");
  return c;
}

int16_t GetDsysContextCount() { return R().live; }

CQvDataSheet* FindDataSheetByNumber(int16_t number) {
  // The cast brings back ids above 32767 that arrive as negative numbers: -1 looks up 65535.
  return AsSheet(QvFindDataSheetById(static_cast<uint16_t>(number)));
}

int16_t QvStoreNumberResult(int16_t, int16_t value, int32_t, int16_t* out) {
  if (out) *out = value;
  return value;
}

namespace {
// The registry's own reference to the main context goes with the library.
struct MainContextRelease {
  ~MainContextRelease() { ReleaseDsysMainContext(); }
} g_mainContextRelease;
}  // namespace
