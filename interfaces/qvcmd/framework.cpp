/*
 * Registers the framework's root types when the library loads and keeps its process-wide state:
 * history, event log, options and start count, all reached through P(). A change report goes from
 * an object to the document that contains it, which is marked as changed and then tells its
 * observers. QVCMDINIT and QVCMDEXIT are counted in pairs, and the last exit closes the whole
 * project.
 */
#include <deque>

#include "qvcmdimpl.h"
#include "qvcommand.h"
#include "qvexcept.h"

namespace {

// The framework's own descriptors.
const QV_ATTR_DESCRIPTOR kFrameworkTable[] = {
    {QV_ATTR_NAME, "Name", "", QV_KIND_TEXT, 8, 0, 0, 0, nullptr, "&Name:", 4, "",
     RUNTIME_CLASS(CQvNameValue)},
    {QV_ATTR_TYPE, "Type", "", QV_KIND_TEXT, 8, 0, 0, 0, nullptr, "&Type:", 4, "",
     RUNTIME_CLASS(CQvNameValue)},
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};

// The root types exist from load to unload, so modules can name them as
// parents in their own static registrations.
struct FrameworkTypes {
  FrameworkTypes() {
    // Each type is registered after the one it names as parent: CQvAttrObject first, then
    // CQvMetaDocument and CQvCommand, and CQvProject last, under CQvMetaDocument. Keep this order
    // when adding a type.
    QvRegisterType(&CQvAttrObject::typeInfo, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0,
                   nullptr, nullptr, "", "");
    QvRegisterType(&CQvMetaDocument::typeInfo, 1, &CQvMetaDocument::commandClass, 0, nullptr, 0,
                   &CQvAttrObject::typeInfo, nullptr, "", "");
    QvRegisterType(&CQvCommand::typeInfo, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0,
                   &CQvAttrObject::typeInfo, nullptr, "", "");
    QvRegisterType(&CQvProject::typeInfo, 1, &CQvMetaDocument::commandClass, 0, nullptr, 0,
                   &CQvMetaDocument::typeInfo, nullptr, "", "Project");
    QvRegisterAttributeTable(kFrameworkTable);
  }
  // At unload the modules above are gone: their records may not be read, so
  // the registry is not walked, only the framework's own records emptied.
  ~FrameworkTypes() {
    for (CQvTypeRecord* r : {&CQvProject::typeInfo, &CQvCommand::typeInfo,
                             &CQvMetaDocument::typeInfo, &CQvAttrObject::typeInfo})
      r->m_bRegistered = false;
  }
};
FrameworkTypes g_frameworkTypes;

struct ProgramState {
  std::deque<std::string> history;
  int historyLimit = 500;
  int16_t eventLog = 0;
  std::vector<std::string> events;
  int16_t tutor = 0;
  int16_t shuttingDown = 0;
  int16_t toolTips = 1;
  int16_t toolTipDelay = 500;
  int starts = 0;
};
ProgramState& P() {
  static ProgramState s;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- notifications

void QvNotifyObjectChanged(CQvObject* object, CQvObject* sender, int16_t code) {
  // An object inside a document leads to that document, and a null object to the project. If no
  // document is found, the change is dropped.
  CQvMetaDocument* doc = nullptr;
  if (auto* a = dynamic_cast<CQvAttrObject*>(object)) doc = a->GetMetaDocument();
  else if (auto* cell = dynamic_cast<CQvCellEditRecord*>(object)) {
    // A cell edit names its sheet in its first text.
    if (cell->GetTextCount() > 0) doc = QvFindDataSheet(cell->GetText(0).c_str());
  }
  if (!object) doc = QvGetProjectObject();
  if (!doc) return;
  // Marked before the observers are called, so a handler that asks already sees the document as
  // changed.
  doc->SetChanged(1);
  doc->Notify(sender, code, object);
}

void QvNotifyChanged(CQvObject* object, CQvAttrValue* value) {
  auto* a = dynamic_cast<CQvAttrObject*>(object);
  CQvMetaDocument* doc = a ? a->GetMetaDocument() : nullptr;
  if (!doc || !value) return;
  qvcmd::Pin pin(value);
  doc->SetChanged(1);
  doc->Notify(object, QV_NOTIFY_ATTRIBUTE, value);
}

// Bits are only added here, not cleared. Objects that are neither cell edits nor documents are
// ignored.
void QvSetObjectFlags(CQvObject* object, uint16_t flags) {
  if (auto* cell = dynamic_cast<CQvCellEditRecord*>(object)) cell->m_wObjectFlags |= flags;
  else if (auto* doc = dynamic_cast<CQvMetaDocument*>(object))
    doc->SetFlagWord(doc->GetFlagWord() | flags);
}

// ---------------------------------------------------------------- history

int QvGetHistoryCount() { return static_cast<int>(P().history.size()); }

// A bad index gives a shared empty string. A reference to a real entry survives later appends,
// since a deque does not move its elements, but ends when that entry itself is dropped.
const std::string& QvGetHistoryEntry(int index) {
  static const std::string empty;
  if (index < 0 || index >= QvGetHistoryCount()) return empty;
  return P().history[static_cast<size_t>(index)];
}

// Both ends are inclusive, and a negative or too large n2 means the last entry: of three entries,
// 1 and -1 give entries 1 and 2. With an empty history the loop does not run.
std::string QvGetHistoryText(int n1, int n2) {
  int count = QvGetHistoryCount();
  if (n2 < 0 || n2 >= count) n2 = count - 1;
  if (n1 < 0) n1 = 0;
  std::string out;
  for (int i = n1; i <= n2; ++i) {
    out += P().history[static_cast<size_t>(i)];
    out += '\n';
  }
  return out;
}

// A limit of 0 switches the history off. At the default limit of 500, the 501st entry pushes out
// the first.
void QvAppendHistory(const std::string& text) {
  if (P().historyLimit <= 0) return;
  P().history.push_back(text);
  while (static_cast<int>(P().history.size()) > P().historyLimit) P().history.pop_front();
}

// The newest entries stay: with five entries and keep 2, the first three go.
void QvClearHistory(int keep) {
  if (keep < 0) keep = 0;
  while (static_cast<int>(P().history.size()) > keep) P().history.pop_front();
}

void QvSetHistoryLimit(int limit) {
  P().historyLimit = std::max(limit, 0);
  QvClearHistory(P().historyLimit);
}

// ---------------------------------------------------------------- event log

int16_t QvIsEventLogOn() { return P().eventLog; }
// Switching the log off stops new entries but keeps those already collected.
void QvSetEventLog(int16_t on) { P().eventLog = on ? 1 : 0; }
void QvLogEventText(const char* text) {
  if (P().eventLog && text) P().events.emplace_back(text);
}
const std::vector<std::string>& QvGetEventLog() { return P().events; }

// ---------------------------------------------------------------- program state

int16_t QvGetTutorMode() { return P().tutor; }
void QvSetTutorMode(int16_t on) { P().tutor = on ? 1 : 0; }
void QvSetShuttingDown(int16_t on) { P().shuttingDown = on ? 1 : 0; }
int16_t QvIsShuttingDown() { return P().shuttingDown; }
// Tool tips never show in tutor mode.
int16_t QvGetToolTipsOption() { return P().tutor ? 0 : P().toolTips; }
int16_t QvGetToolTipDelayOption() { return P().toolTipDelay; }
void QvSetToolTipOptions(int16_t enabled, int16_t delay) {
  P().toolTips = enabled ? 1 : 0;
  P().toolTipDelay = delay;
}

// ---------------------------------------------------------------- object status

static CQvMetaDocument* DocOf(CQvObject* object) {
  auto* a = dynamic_cast<CQvAttrObject*>(object);
  return a ? a->GetMetaDocument() : nullptr;
}

int16_t QvGetObjectStatus(CQvObject* object, uint16_t* status) {
  CQvMetaDocument* d = DocOf(object);
  if (!d || !status) return 0;
  *status = d->GetStatusWord();
  return 1;
}

int16_t QvSetObjectStatusBits(CQvObject* object, uint16_t bits) {
  CQvMetaDocument* d = DocOf(object);
  if (!d) return 0;
  d->SetStatusBits(bits);
  return 1;
}

int16_t QvClearObjectStatusBits(CQvObject* object, uint16_t bits) {
  CQvMetaDocument* d = DocOf(object);
  if (!d) return 0;
  d->ClearStatusBits(bits);
  return 1;
}

void QvEndObjectWait(CQvObject* object) {
  QvClearObjectStatusBits(object, CQvMetaDocument::statusWait);
}

// ---------------------------------------------------------------- start and stop

int16_t QVCMDINIT() {
  QvGetProjectObject();
  return static_cast<int16_t>(++P().starts);
}

void QVCMDEXIT() {
  // Only the exit that matches the first start goes on: after two starts, the first exit brings
  // the count to 1 and returns. An exit without a start is ignored.
  if (P().starts == 0 || --P().starts > 0) return;
  // The current sheet, current object, selection and undo data are let go first, so that they do
  // not keep documents alive through CloseAll.
  QvSetCurrentDataSheet(nullptr);
  QvSetCurrentObject(nullptr);
  QvSetSelection({});
  QvClearUndo();
  QvGetProjectObject()->CloseAll();
}

// Named in the interpreter's table of known library functions, so that a
// script can check that a call into the framework arrives with both of its
// arguments: the answer is their sum in 16 bits.
extern "C" int16_t CallTest(int16_t value, int32_t extra) {
  // Only the low 16 bits of extra count, so 1 and 65538 give 1 + 2 = 3. The result wraps: 32767
  // and 1 give -32768.
  return static_cast<int16_t>(static_cast<uint16_t>(value) + static_cast<uint16_t>(extra));
}
