/*
 * Keeps two process-wide lists of undoable changes and moves records between them as they are
 * undone and redone. New records arrive through QvPushUndoRecord, which lets an open CQvUndoGroup
 * collect them; a record that goes on the undo list itself empties the redo list. Edit contexts,
 * and the change objects built on them, gather records in a compound and push it as one step.
 * While a step or a Cancel runs, the running task is marked busy, so that the changes it makes
 * leave no new records.
 */
#include <deque>
#include <unordered_map>

#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvtask.h"
#include "qvundogroup.h"

IMPLEMENT_DYNAMIC(CQvUndoRecord, CQvObject)
IMPLEMENT_DYNAMIC(CQvAttrChangeRecord, CQvUndoRecord)
IMPLEMENT_DYNAMIC(CQvCompoundRecord, CQvUndoRecord)
IMPLEMENT_DYNAMIC(CQvCellEditRecord, CQvUndoRecord)

namespace {

struct UndoState {
  std::deque<CQvRef<CQvUndoRecord>> undo;  // newest at the back
  // Ordered like undo: the record undone last is at the back and is redone first.
  std::deque<CQvRef<CQvUndoRecord>> redo;
  int undoLimit = 10;
  int redoLimit = 10;
  // Tasks undoing or redoing, and how deep: the changes such a task makes
  // are not recorded again, while another task's, made while it is out, are.
  std::unordered_map<const CQvTask*, int> busy;
  CQvCellEditRecord::Handler cellHandler = nullptr;
  // The open undo groups' collection and how deep they are nested.
  CQvRef<CQvCompoundRecord> group;
  // Counts open CQvUndoGroup objects; group is made at the step from 0 to 1 and pushed at the step
  // back to 0.
  int groupDepth = 0;
};
// Never destroyed: at exit the records' objects belong to modules whose
// own state is gone already.
UndoState& U() {
  static UndoState* s = new UndoState;
  return *s;
}

// Marks the running task busy for the scope, whichever way it is left.
class BusyScope {
 public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  // The task that was running at construction; the destructor lowers the same entry even if
  // another task is running by then.
  const CQvTask* m_task;
};

bool IsBusy() { return U().busy.count(QvGetRunningTask()) != 0; }

// Drops the oldest records first; a limit of 0 or less empties the list.
void Trim(std::deque<CQvRef<CQvUndoRecord>>& list, int limit) {
  while (static_cast<int>(list.size()) > std::max(limit, 0)) list.pop_front();
}

BusyScope::BusyScope() : m_task(QvGetRunningTask()) { ++U().busy[m_task]; }
BusyScope::~BusyScope() {
  auto it = U().busy.find(m_task);
  // The entry must go at zero, since IsBusy only asks whether one exists.
  if (it != U().busy.end() && --it->second <= 0) U().busy.erase(it);
}

// Moves the newest record of one list to the other as it is undone or
// redone; one whose step throws stays where it was, for another try.
int16_t Move(std::deque<CQvRef<CQvUndoRecord>>& from, std::deque<CQvRef<CQvUndoRecord>>& to,
             int toLimit, int16_t (CQvUndoRecord::*step)()) {
  CQvRef<CQvUndoRecord> r = from.back();
  // The record is off the list while its step runs, and r keeps it alive meanwhile.
  from.pop_back();
  int16_t done = 0;
  try {
    BusyScope busy;
    done = (r.get()->*step)();
  } catch (...) {
    from.push_back(r);
    throw;
  }
  // Reached also when the step answers 0: only a throw puts the record back where it was.
  to.push_back(r);
  Trim(to, toLimit);
  return done;
}

}  // namespace

// ---------------------------------------------------------------- records

CQvUndoRecord::CQvUndoRecord(std::string description) : m_strDescription(std::move(description)) {}

CQvAttrChangeRecord::CQvAttrChangeRecord(CQvAttrObject* object, const CQvAttrValue& before,
                                         const CQvAttrValue& after)
    : m_object(object), m_before(before), m_after(after) {
  // The attribute's name, where a descriptor has one, serves as the description.
  if (const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(before.GetId()))
    if (d->pszName) m_strDescription = d->pszName;
}

int16_t CQvAttrChangeRecord::Put(CQvAttrValue& value) {
  if (!m_object) return 0;
  // Works on a copy, because the call takes a changeable value and the record must be able to run
  // again. The 0 asks for a write; CQvAttrValue::GetFrom passes 1 to read.
  CQvAttrValue v(value);
  int16_t r = QvGetSetAttribute(m_object.get(), &v, 0);
  if (r) QvNotifyObjectChanged(m_object.get(), m_object.get(), QV_NOTIFY_CHANGED);
  return r;
}

int16_t CQvAttrChangeRecord::Undo() { return Put(m_before); }

bool CQvAttrChangeRecord::RefersTo(const CQvMetaDocument* document) const {
  return m_object && m_object->GetMetaDocument() == document;
}

bool CQvCompoundRecord::RefersTo(const CQvMetaDocument* document) const {
  for (CQvUndoRecord* r : m_records)
    if (r->RefersTo(document)) return true;
  return false;
}

bool CQvCellEditRecord::RefersTo(const CQvMetaDocument* document) const {
  // The first text must be the document's name for this record to be found; case does not matter.
  return document && !m_texts.empty() && QvSameNoCase(m_texts[0], document->GetName());
}
int16_t CQvAttrChangeRecord::Redo() { return Put(m_after); }

CQvCompoundRecord::CQvCompoundRecord(std::string description)
    : CQvUndoRecord(std::move(description)) {}

CQvCompoundRecord::~CQvCompoundRecord() {
  for (CQvUndoRecord* r : m_records) r->Release();
}

void CQvCompoundRecord::Add(CQvUndoRecord* record) {
  if (!record) return;
  // The list holds plain pointers, so each one carries a reference that the destructor releases.
  record->AddRef();
  m_records.push_back(record);
}

int16_t CQvCompoundRecord::Undo() {
  int16_t ok = 1;
  // Newest first, so that each record finds the state its change had left. A record that answers 0
  // does not stop the others; it only turns the result to 0.
  for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
    if (!(*it)->Undo()) ok = 0;
  return ok;
}

int16_t CQvCompoundRecord::Redo() {
  int16_t ok = 1;
  for (CQvUndoRecord* r : m_records)
    if (!r->Redo()) ok = 0;
  return ok;
}

CQvCellEditRecord::CQvCellEditRecord() : CQvUndoRecord("Cell Edit") {}

// A null text is kept as an empty one, so that later texts hold their positions.
void CQvCellEditRecord::AppendText(const char* text) { m_texts.emplace_back(text ? text : ""); }

bool CQvCellEditRecord::NextText(std::string& text) {
  // With no texts left, the caller's text stays untouched.
  if (m_nNext >= m_texts.size()) return false;
  text = m_texts[m_nNext++];
  return true;
}

int16_t CQvCellEditRecord::Undo() {
  // The record's own handler goes before the common one; with neither, nothing is done and the
  // answer is 0. The handler is told 1 for undo and 0 for redo.
  Handler h = m_pfnHandler ? m_pfnHandler : U().cellHandler;
  if (!h) return 0;
  h(1, this);
  return 1;
}

int16_t CQvCellEditRecord::Redo() {
  Handler h = m_pfnHandler ? m_pfnHandler : U().cellHandler;
  if (!h) return 0;
  h(0, this);
  return 1;
}

// Answers the previous handler, so that a caller can put it back.
CQvCellEditRecord::Handler QvSetCellEditHandler(CQvCellEditRecord::Handler handler) {
  auto old = U().cellHandler;
  U().cellHandler = handler;
  return old;
}

CQvCellEditRecord* QvNewUndoRecord() { return new CQvCellEditRecord; }

void QvSetUndoTexts(CQvCellEditRecord* record, const char* t1, const char* t2, const char* t3,
                    const char* t4, const char* t5, const char* t6) {
  if (!record) return;
  // Six texts are appended each time, nulls included, so a second call adds six more instead of
  // replacing the first.
  for (const char* t : {t1, t2, t3, t4, t5, t6}) record->AppendText(t);
}

// ---------------------------------------------------------------- edit context

CQvEditContext::CQvEditContext(std::string description)
    : m_record(new CQvCompoundRecord(std::move(description))) {}

// Leaving the scope keeps the changes; to drop them, Cancel must be called first.
CQvEditContext::~CQvEditContext() { Commit(); }

void CQvEditContext::Begin(std::string description) {
  // A collection already open goes on under its old description.
  if (!m_record) m_record = new CQvCompoundRecord(std::move(description));
}

void CQvEditContext::Add(CQvUndoRecord* record) {
  CQvRef<CQvUndoRecord> hold(record);
  if (m_record && record) m_record->Add(record);
}

int CQvEditContext::GetCount() const { return m_record ? m_record->GetCount() : 0; }

void CQvEditContext::Commit() {
  if (!m_record) return;
  // The collection is moved out of m_record before it is pushed. An empty one is dropped, so it
  // makes no blank step in the list.
  CQvRef<CQvCompoundRecord> r = std::move(m_record);
  if (r->GetCount() > 0) QvPushUndoRecord(r.get());
}

void CQvEditContext::Cancel() {
  if (!m_record) return;
  CQvRef<CQvCompoundRecord> r = std::move(m_record);
  // Without the mark, taking the changes back would itself be recorded.
  BusyScope busy;
  r->Undo();
}

// ---------------------------------------------------------------- the lists

void QvPushUndoRecord(CQvUndoRecord* record) {
  CQvRef<CQvUndoRecord> hold(record);
  // Changes made by an undo, a redo or a Cancel of this task end here.
  if (!record || IsBusy()) return;
  if (U().groupDepth > 0 && U().group) {
    U().group->Add(record);
    return;
  }
  U().undo.push_back(hold);
  // What was undone earlier no longer fits the state after a new change.
  U().redo.clear();
  Trim(U().undo, U().undoLimit);
}

CQvUndoGroup::CQvUndoGroup(std::string description) {
  // Only the outermost group makes a collection, so the descriptions of nested groups are not
  // used.
  if (U().groupDepth++ == 0) U().group = new CQvCompoundRecord(std::move(description));
}

CQvUndoGroup::~CQvUndoGroup() {
  // The depth is already 0 when the compound is pushed below, so it reaches the undo list instead
  // of being added to a group again.
  if (--U().groupDepth > 0) return;
  CQvRef<CQvCompoundRecord> r = std::move(U().group);
  if (r && r->GetCount() > 0) QvPushUndoRecord(r.get());
}

int16_t QvUndoLastCommand(int16_t count) {
  UndoState& s = U();
  int16_t ok = 1;
  // A count below 1 is taken as 1. With two records and a count of 3, both are undone and the
  // answer is still 0.
  for (int i = 0; i < std::max<int>(count, 1); ++i) {
    if (s.undo.empty()) return 0;
    if (!Move(s.undo, s.redo, s.redoLimit, &CQvUndoRecord::Undo)) ok = 0;
  }
  return ok;
}

int16_t QvRedoLastCommand(int16_t count) {
  UndoState& s = U();
  int16_t ok = 1;
  for (int i = 0; i < std::max<int>(count, 1); ++i) {
    if (s.redo.empty()) return 0;
    if (!Move(s.redo, s.undo, s.undoLimit, &CQvUndoRecord::Redo)) ok = 0;
  }
  return ok;
}

int QvGetUndoCount() { return static_cast<int>(U().undo.size()); }
int QvGetRedoCount() { return static_cast<int>(U().redo.size()); }

void QvEnableUndo(int count) {
  // A negative count is taken as 0, which keeps nothing; a lower limit takes effect on the present
  // list at once.
  U().undoLimit = std::max(count, 0);
  Trim(U().undo, U().undoLimit);
}

void QvEnableRedo(int count) {
  U().redoLimit = std::max(count, 0);
  Trim(U().redo, U().redoLimit);
}

std::vector<std::string> QvGetUndoDescriptions() {
  std::vector<std::string> out;
  // Newest first, the order in which the steps would be undone.
  for (auto it = U().undo.rbegin(); it != U().undo.rend(); ++it)
    out.push_back((*it)->GetDescription());
  return out;
}

std::vector<std::string> QvGetRedoDescriptions() {
  std::vector<std::string> out;
  for (auto it = U().redo.rbegin(); it != U().redo.rend(); ++it)
    out.push_back((*it)->GetDescription());
  return out;
}

void QvClearUndo() {
  U().undo.clear();
  U().redo.clear();
}

void QvForgetUndoOf(const CQvMetaDocument* document) {
  // The records go only once both lists are whole again: a record may hold
  // the last reference to its document, whose end forgets its records too.
  std::vector<CQvRef<CQvUndoRecord>> gone;
  for (auto* list : {&U().undo, &U().redo}) {
    std::deque<CQvRef<CQvUndoRecord>> kept;
    for (CQvRef<CQvUndoRecord>& r : *list) {
      if (r && r->RefersTo(document)) gone.push_back(std::move(r));
      else if (r) kept.push_back(std::move(r));
    }
    list->swap(kept);
  }
}

// ---------------------------------------------------------------- change objects

IMPLEMENT_DYNAMIC(CQvChangeObject, CQvAttrObject)

CQvChangeObject::CQvChangeObject(CQvAttrObject* target) : m_target(target) {}

CQvChangeObject::~CQvChangeObject() = default;

CQvMetaDocument* CQvChangeObject::GetMetaDocument() const {
  return m_target ? m_target->GetMetaDocument() : nullptr;
}

int16_t CQvChangeObject::BeginChange(uint32_t hint) {
  if (!m_target) return 0;
  m_dwHint = hint;
  // Opens the collection that CQvAttrValue::ApplyTo uses when it is handed this object without a
  // context of its own.
  Begin();
  return 1;
}

int16_t CQvChangeObject::OnUpdate(uint32_t hint) {
  // The collected changes are pushed before the target hears of the update.
  Commit();
  return m_target ? m_target->OnUpdate(hint) : 0;
}

void CQvChangeObject::CancelChange() { Cancel(); }

namespace {
QvAddedObjectsRecorder g_added{};
}

void QvSetAddedObjectsRecorder(const QvAddedObjectsRecorder* recorder) {
  // Copied, so the caller's structure need not outlive the call; null takes the recorder out.
  g_added = recorder ? *recorder : QvAddedObjectsRecorder{};
}

void* QvBeginAddingObjects(CQvMetaDocument* document) {
  return g_added.begin && document ? g_added.begin(document) : nullptr;
}

void QvEndAddingObjects(void* token, const char* description) {
  // The token from QvBeginAddingObjects is null when nothing was begun, and then there is nothing
  // to end.
  if (token && g_added.end) g_added.end(token, description);
}
