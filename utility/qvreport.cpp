/*
 * Expands percent inserts in texts and sends the result through a family of reporters to stderr, a
 * debug output or a message box. One walker splits a text into runs, and both the buffer and
 * string formatters and the base reporter's Format are built on it. Buffering reporters collect
 * the runs and hand them to EmitText, while the tee and message reporters own no text and pass
 * calls on to targets. Message reporters also count what they report and classify it by message
 * id. Process-wide cells hold the global output and reporter, with built-in defaults standing in
 * while a cell is empty.
 */
#include "qvreport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "errmsg.h"
#include "modules.h"
#include "qvexcept.h"

// ---------------------------------------------------------------- seams

namespace {
void StderrDebugOutput(const char* text) { std::fputs(text ? text : "", stderr); }

// Ignores style and help id and does not wait for a user; it answers as if OK had been chosen.
int StderrMessageBox(const char* text, unsigned, unsigned) {
  std::fprintf(stderr, "%s\n", text ? text : "");
  return 1;  // IDOK
}

// Neither pointer is ever null, because the setters below put the stderr version in place of a
// null; the callers therefore call through them unchecked.
QvDebugOutputFn g_debugOutput = StderrDebugOutput;
QvMessageBoxFn g_messageBox = StderrMessageBox;
}  // namespace

// Answers the function in force until now, so a caller can put it back later; null selects the
// stderr default.
QvDebugOutputFn QvSetDebugOutputFunction(QvDebugOutputFn fn) {
  QvDebugOutputFn old = g_debugOutput;
  g_debugOutput = fn ? fn : StderrDebugOutput;
  return old;
}

void QvOutputDebugString(const char* text) { g_debugOutput(text); }

QvMessageBoxFn QvSetMessageBoxFunction(QvMessageBoxFn fn) {
  QvMessageBoxFn old = g_messageBox;
  g_messageBox = fn ? fn : StderrMessageBox;
  return old;
}

QvMessageBoxFn QvGetMessageBoxFunction() { return g_messageBox; }

// ---------------------------------------------------------------- inserts

namespace {
// Walks text, calling run(chars, n) for every literal run (possibly empty)
// and every insert, esc(c) for every escaped character; stops at the first
// call that answers false.
template <class Run, class Esc>
bool WalkInserts(const char* text, const char* const* args, int count, Run run, Esc esc) {
  // A null text acts as an empty one, which still produces one empty run.
  if (!text) text = "";
  const char* p = text;
  for (;;) {
    const char* q = std::strchr(p, '%');
    size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
    // The literal part goes out before the insert that follows it: "a%1b" with the argument "X"
    // gives the runs "a", "X" and "b".
    if (!run(p, n)) return false;
    if (!q) return true;
    char c = q[1];
    if (c == '\0') return true;  // a final percent sign is dropped
    // "%s" means the same as "%1". Zero stands for "not an insert", so "%0" falls through to esc
    // and yields the character 0, just as "%%" yields one percent sign.
    int index = c == 's' ? 1 : (c >= '1' && c <= '9') ? c - '0' : 0;
    if (index) {
      // An insert without a matching argument vanishes: "%3" with a count of 2 writes nothing, and
      // the walk goes on.
      if (index <= count && args) {
        // A null argument counts as an empty string.
        const char* a = args[index - 1] ? args[index - 1] : "";
        if (!run(a, std::strlen(a))) return false;
      }
    } else if (!esc(c)) {
      return false;
    }
    // Steps over the percent sign and one character, so only a single digit is read: "%12" is
    // insert 1 followed by a literal 2. Inserted text is not scanned for further inserts.
    p = q + 2;
  }
}
}  // namespace

// Answers the full length the text needs, not the length stored, so an answer of size or more
// means the text was cut. A null buffer or a size of 0 or less only measures.
int QvFormatInserts(char* buffer, int size, const char* text, const char* const* args,
                    int count) {
  size_t total = 0;
  size_t room = (buffer && size > 0) ? static_cast<size_t>(size) - 1 : 0;
  auto put = [&](const char* s, size_t n) {
    // Copies what still fits but goes on counting. With size 5, "ab%1" and "cdef", room is 4;
    // after "ab" only two more characters fit, so the buffer holds "abcd" and the answer is 6.
    if (total < room) {
      size_t k = std::min(n, room - total);
      std::memcpy(buffer + total, s, k);
    }
    total += n;
    return true;
  };
  WalkInserts(text, args, count, put, [&](char c) { return put(&c, 1); });
  // The terminator lands after the last stored character, at most at index size - 1, which room
  // kept free.
  if (buffer && size > 0) buffer[std::min(total, room)] = '\0';
  return static_cast<int>(total);
}

std::string QvFormatInsertsString(const char* text, const char* const* args, int count) {
  std::string out;
  auto put = [&](const char* s, size_t n) {
    out.append(s, n);
    return true;
  };
  WalkInserts(text, args, count, put, [&](char c) { return put(&c, 1); });
  return out;
}

namespace {
// Each variable argument must really be a const char*, so a null has to be passed as a typed
// pointer. The caller's va_list may not be read again after this call, only ended. A negative
// count gives no strings.
std::vector<const char*> Strings(int count, va_list ap) {
  std::vector<const char*> v(count > 0 ? static_cast<size_t>(count) : 0);
  for (auto& s : v) s = va_arg(ap, const char*);
  return v;
}
}  // namespace

int QvFormatMessageText(char* buffer, int size, const char* text, int count, ...) {
  va_list ap;
  va_start(ap, count);
  std::vector<const char*> v = Strings(count, ap);
  va_end(ap);
  return QvFormatInserts(buffer, size, text, v.data(), count);
}

int QvFormatInsertsToString(std::string& out, const char* text, int count, ...) {
  va_list ap;
  va_start(ap, count);
  std::vector<const char*> v = Strings(count, ap);
  va_end(ap);
  // The result is complete before it is assigned, so text and arguments may point into out itself.
  out = QvFormatInsertsString(text, v.data(), count);
  return static_cast<int>(out.size());
}

// Answers the number of characters stored, unlike QvFormatInserts, which answers the number
// needed. The arguments are not used: inserts in a found text stay as they are, for the later
// Write to expand.
int QvLoadMessageText(char* buffer, int size, int id, int, int, const char* const*, int) {
  const char* text = QvFindMessageString(static_cast<uint16_t>(id));
  // The table may hold the text under the opposite sign, so the negated id is tried before giving
  // up.
  if (!text) text = QvFindMessageString(static_cast<uint16_t>(-id));
  if (text) {
    if (!buffer || size <= 0) return 0;
    size_t n = std::min(std::strlen(text), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  // An id without a text still yields something readable: 77 gives "unknown error (77)", 18
  // characters.
  std::string number = std::to_string(id);
  const char* args[1] = {number.c_str()};
  int full = QvFormatInserts(buffer, size, "unknown error (%1)", args, 1);
  if (!buffer || size <= 0) return 0;
  // The formatter's answer can exceed the buffer, so it is cut to what was stored; with size 10
  // the 18 characters above become 9.
  return std::min(full, size - 1);
}

// ---------------------------------------------------------------- CQvReporter

CQvReporter::CQvReporter(uint32_t value)
    : m_wStyle(static_cast<uint16_t>(value >> 16)), m_wHelpId(static_cast<uint16_t>(value)) {}
CQvReporter::~CQvReporter() = default;

void CQvReporter::Hook() {}
// The outcome of Format is dropped, so this answers 1 even when the text was not taken.
int CQvReporter::Write(const char* text, const char* const* args, int count) {
  Format(text, args, count);
  return 1;
}
int CQvReporter::SetBuffering(int) { return 0; }
int CQvReporter::GetBuffering() { return 0; }
int CQvReporter::IsEmpty() { return 1; }
int CQvReporter::GetLength() { return 0; }
void CQvReporter::Clear() {}
int CQvReporter::Flush() { return 1; }

// Stops at the first WriteChars or WriteChar that answers 0; what was written before that is not
// taken back.
int CQvReporter::Format(const char* text, const char* const* args, int count) {
  bool ok = WalkInserts(
      text, args, count,
      [&](const char* s, size_t n) { return WriteChars(s, static_cast<int>(n)) != 0; },
      [&](char c) { return WriteChar(c) != 0; });
  return ok ? 1 : 0;
}

// The base takes no characters. Since the walker begins with a literal run, even an empty one,
// Format on a class that does not override this answers 0.
int CQvReporter::WriteChars(const char*, int) { return 0; }
int CQvReporter::WriteChar(char) { return 0; }
int CQvReporter::EmitText(std::string& text) {
  text.clear();
  return 1;
}

// ---------------------------------------------------------------- CQvBufferReporter

CQvBufferReporter::CQvBufferReporter(uint32_t value) : CQvReporter(value) {}

// Buffering is switched on so that the whole message reaches EmitText in one piece instead of run
// by run. Clear first drops any text still held from earlier calls, and the caller's buffering
// flag is put back at the end. The answer is that of EmitText.
int CQvBufferReporter::Write(const char* text, const char* const* args, int count) {
  int old = SetBuffering(1);
  Clear();
  Format(text, args, count);
  int result = Flush();
  SetBuffering(old);
  return result;
}

// Only exchanges the flag: turning buffering off does not send text already held.
int CQvBufferReporter::SetBuffering(int flag) {
  int old = m_bBuffering;
  m_bBuffering = static_cast<int16_t>(flag);
  return old;
}
int CQvBufferReporter::GetBuffering() { return m_bBuffering; }
int CQvBufferReporter::IsEmpty() { return m_strBuffer.empty() ? 1 : 0; }
int CQvBufferReporter::GetLength() { return static_cast<int>(m_strBuffer.size()); }
void CQvBufferReporter::Clear() { m_strBuffer.clear(); }
// The buffer is passed by reference, and it is EmitText that has to empty it; otherwise the same
// text would go out again with the next flush.
int CQvBufferReporter::Flush() { return EmitText(m_strBuffer); }

int CQvBufferReporter::WriteChars(const char* chars, int count) {
  if (chars && count > 0) m_strBuffer.append(chars, static_cast<size_t>(count));
  // Without buffering each run is emitted at once, even an empty one, and the answer of EmitText
  // is ignored.
  if (!m_bBuffering) EmitText(m_strBuffer);
  return 1;
}

int CQvBufferReporter::WriteChar(char c) {
  m_strBuffer.push_back(c);
  if (!m_bBuffering) EmitText(m_strBuffer);
  return 1;
}

CQvMessageBoxReporter::CQvMessageBoxReporter(uint32_t value) : CQvBufferReporter(value) {}

int CQvMessageBoxReporter::EmitText(std::string& text) {
  // The box may run a modal loop; it gets its own copy of the text.
  std::string shown;
  // The swap also empties the reporter's buffer before the box opens, so text written meanwhile
  // starts afresh and is not cleared afterwards.
  shown.swap(text);
  // Style and help id are the high and low halves of the constructor value: 0x00100020 gives style
  // 0x10 and help id 0x20.
  return g_messageBox(shown.c_str(), m_wStyle, m_wHelpId);
}

CQvDebugReporter::CQvDebugReporter(uint32_t value) : CQvLineBufferReporter(value) {}

int CQvDebugReporter::Write(const char* text, const char* const* args, int count) {
  int result = CQvBufferReporter::Write(text, args, count);
  // The line end is added after the base Write has flushed and restored the buffering flag, so it
  // is not part of that flush and does not affect the answer.
  WriteChar('\n');
  return result;
}

int CQvDebugReporter::EmitText(std::string& text) {
  QvOutputDebugString(text.c_str());
  text.clear();
  return 1;
}

CQvReporterFilter::CQvReporterFilter(uint32_t value) : CQvReporter(value) {}

// ---------------------------------------------------------------- defaults

namespace {
// The library's own defaults: releasing them only decrements, so holders may
// treat them like any other reporter.
class CQvStaticDebugReporter final : public CQvDebugReporter {
 public:
  // The object is a member of GlobalCells, so a count of zero must not delete it.
  int32_t Release() override { return DecRef(); }
  int32_t ReleaseRef(int16_t) override { return DecRef(); }
};

class CQvStaticMessageReporter final : public CQvMessageReporter {
 public:
  int32_t Release() override { return DecRef(); }
  int32_t ReleaseRef(int16_t) override { return DecRef(); }
};

struct GlobalCells {
  CQvStaticDebugReporter defaultOutput;
  CQvStaticMessageReporter defaultReporter;
  CQvReporter* output = nullptr;           // counted
  CQvMessageReporter* reporter = nullptr;  // counted
  // Members are destroyed after this body has run, so both defaults still exist while the cells
  // are released, even if a cell holds one of them.
  ~GlobalCells() {
    if (reporter) reporter->Release();
    if (output) output->Release();
    reporter = nullptr;
    output = nullptr;
  }
};

// Built at first use, so it also works for callers that run during static initialisation.
GlobalCells& Cells() {
  static GlobalCells cells;
  return cells;
}

// The new value is referenced before the old one is released, so storing the same object again
// cannot drop its last reference. The cell is updated before the release, so code run by a
// destructor already finds the new value.
template <class T>
void Store(T*& cell, T* value) {
  if (value) value->AddRef();
  T* old = cell;
  cell = value;
  if (old) old->Release();
}
}  // namespace

CQvReporter* QvGetDefaultOutput() { return &Cells().defaultOutput; }
CQvMessageReporter* QvGetDefaultReporter() { return &Cells().defaultReporter; }

// Never null. No reference is added for the caller, who must take one to keep the reporter beyond
// the next QvSetGlobalOutput.
CQvReporter* QvGetGlobalOutput() {
  GlobalCells& c = Cells();
  return c.output ? c.output : &c.defaultOutput;
}
// Null empties the cell, which brings the default output back.
void QvSetGlobalOutput(CQvReporter* output) { Store(Cells().output, output); }

CQvMessageReporter* QvGetGlobalReporter() {
  GlobalCells& c = Cells();
  return c.reporter ? c.reporter : &c.defaultReporter;
}
void QvSetGlobalReporter(CQvMessageReporter* reporter) { Store(Cells().reporter, reporter); }

namespace {
// A null target means the global output; when that is the forwarding
// reporter itself, writing would recurse without end, so the debug output
// takes its place.
CQvReporter* ResolveTarget(CQvReporter* target, CQvReporter* self) {
  if (target) return target;
  CQvReporter* global = QvGetGlobalOutput();
  return global == self ? QvGetDefaultOutput() : global;
}
}  // namespace

// ---------------------------------------------------------------- CQvTeeReporter

CQvTeeReporter::CQvTeeReporter(CQvReporter* first, CQvReporter* second, uint32_t value)
    : CQvReporterFilter(value), m_pFirst(first), m_pSecond(second) {
  // A null target is stored as null and resolved at each call, so it follows later changes of the
  // global output.
  if (m_pFirst) m_pFirst->AddRef();
  if (m_pSecond) m_pSecond->AddRef();
}

CQvTeeReporter::~CQvTeeReporter() {
  if (m_pFirst) m_pFirst->Release();
  if (m_pSecond) m_pSecond->Release();
}

CQvReporter* CQvTeeReporter::Resolve(CQvReporter* target) { return ResolveTarget(target, this); }

// The second target is served before the first, and only the first one's answer is returned. The
// other forwarding methods of the tee keep to the same order.
int CQvTeeReporter::Write(const char* text, const char* const* args, int count) {
  Resolve(m_pSecond)->Write(text, args, count);
  return Resolve(m_pFirst)->Write(text, args, count);
}
int CQvTeeReporter::SetBuffering(int flag) {
  Resolve(m_pSecond)->SetBuffering(flag);
  return Resolve(m_pFirst)->SetBuffering(flag);
}
// State is asked of the first target alone; the second may differ.
int CQvTeeReporter::GetBuffering() { return Resolve(m_pFirst)->GetBuffering(); }
int CQvTeeReporter::IsEmpty() { return Resolve(m_pFirst)->IsEmpty(); }
int CQvTeeReporter::GetLength() { return Resolve(m_pFirst)->GetLength(); }
void CQvTeeReporter::Clear() {
  Resolve(m_pSecond)->Clear();
  Resolve(m_pFirst)->Clear();
}
int CQvTeeReporter::Flush() {
  Resolve(m_pSecond)->Flush();
  return Resolve(m_pFirst)->Flush();
}
// Passes the whole call on instead of walking the text here, so each target does its own walk and
// a stop in one does not cut the other short.
int CQvTeeReporter::Format(const char* text, const char* const* args, int count) {
  Resolve(m_pSecond)->Format(text, args, count);
  return Resolve(m_pFirst)->Format(text, args, count);
}
int CQvTeeReporter::WriteChars(const char* chars, int count) {
  Resolve(m_pSecond)->WriteChars(chars, count);
  return Resolve(m_pFirst)->WriteChars(chars, count);
}
int CQvTeeReporter::WriteChar(char c) {
  Resolve(m_pSecond)->WriteChar(c);
  return Resolve(m_pFirst)->WriteChar(c);
}

// ---------------------------------------------------------------- CQvMessageReporter

CQvMessageReporter::CQvMessageReporter(CQvReporter* target, uint32_t value)
    : CQvReporterFilter(value), m_pTarget(target) {
  if (m_pTarget) m_pTarget->AddRef();
}

CQvMessageReporter::~CQvMessageReporter() {
  if (m_pTarget) m_pTarget->Release();
}

// Looked up anew for every forwarded call, so a reporter without a target of its own follows the
// global output.
CQvReporter* CQvMessageReporter::Target() { return ResolveTarget(m_pTarget, this); }

int CQvMessageReporter::Write(const char* text, const char* const* args, int count) {
  return Target()->Write(text, args, count);
}
int CQvMessageReporter::SetBuffering(int flag) { return Target()->SetBuffering(flag); }
int CQvMessageReporter::GetBuffering() { return Target()->GetBuffering(); }
int CQvMessageReporter::IsEmpty() { return Target()->IsEmpty(); }
int CQvMessageReporter::GetLength() { return Target()->GetLength(); }
void CQvMessageReporter::Clear() { Target()->Clear(); }
int CQvMessageReporter::Flush() { return Target()->Flush(); }
int CQvMessageReporter::Format(const char* text, const char* const* args, int count) {
  return Target()->Format(text, args, count);
}
int CQvMessageReporter::WriteChars(const char* chars, int count) {
  return Target()->WriteChars(chars, count);
}
int CQvMessageReporter::WriteChar(char c) { return Target()->WriteChar(c); }

int CQvMessageReporter::HasMessages() { return m_nMessages != 0 ? 1 : 0; }
int CQvMessageReporter::HasErrors() { return m_nErrors != 0 ? 1 : 0; }
int CQvMessageReporter::IsSevere() { return m_bSevere; }
// Clears the severe flag along with both counters.
int CQvMessageReporter::ResetCounts() {
  m_nMessages = m_nErrors = m_bSevere = 0;
  return 0;
}
// Answers the flag just passed in, not the previous one as SetBuffering does.
int CQvMessageReporter::SetSevere(int flag) {
  m_bSevere = static_cast<int16_t>(flag);
  return flag;
}

int CQvMessageReporter::Report(int id, int value1, int value2, const char* const* args,
                               int count) {
  // Nothing to report, or reported before: answers success without counting or writing.
  if (QvSameMessageId(id, 0) || QvSameMessageId(id, QV_MSG_ALREADY_REPORTED)) return 1;
  // Stops at the maximum instead of overflowing, so HasMessages cannot fall back to 0. Counting
  // comes before writing, so the count stands even if the output fails.
  if (m_nMessages < INT32_MAX) ++m_nMessages;
  // Only the low 16 bits and their magnitude matter: -20005 is treated as 20005. The negation is
  // done in int, so -32768 becomes 32768 without overflow.
  int a = static_cast<int16_t>(id);
  if (a < 0) a = -a;
  // Ids from 10000 to 20000 inclusive are plain messages; those outside are errors. 9999 and 20001
  // count as errors, 10000 and 20000 do not.
  if ((a > 20000 || a < 10000) && m_nErrors < INT32_MAX) ++m_nErrors;
  // Stays set over later, milder messages until ResetCounts or SetSevere changes it.
  if (a > 20000) m_bSevere = 1;
  return WriteMessage(id, value1, value2, args, count);
}

int CQvMessageReporter::WriteMessage(int id, int value1, int value2, const char* const* args,
                                     int count) {
  // One buffer per message rather than one for the library: an output that
  // runs a modal loop lets other tasks report before this write completes.
  constexpr int kRoom = 512;
  char buffer[kRoom];
  int used = 0;
  // Keeps used at 511 or less, so the next part always has room for at least a terminator. With
  // 500 used, an answer of 40 gives 511; an answer of 0 or less adds nothing.
  auto add = [&](int n) {
    if (n > 0) used = std::min(used + n, kRoom - 1);
  };
  // The three parts must be added in this order, as each one starts where the previous one
  // advanced used to.
  add(GetPrefix(buffer, kRoom, id, value1, value2, args, count));
  add(GetMessageText(buffer + used, kRoom - used, id, value1, value2, args, count));
  add(GetSuffix(buffer + used, kRoom - used, id, value1, value2, args, count));
  // Needed when the parts answer 0 and leave the buffer untouched, as the default prefix and
  // suffix do.
  buffer[used] = '\0';
  // Inserts are expanded only here, across prefix, text and suffix alike, so a literal percent
  // sign in any part must be doubled. The arguments themselves are not bound by the 512 byte
  // limit.
  return Write(buffer, args, count);
}

int CQvMessageReporter::GetPrefix(char*, int, int, int, int, const char* const*, int) {
  return 0;
}
// An override must answer the number of characters it stored, since WriteMessage advances by that
// amount.
int CQvMessageReporter::GetMessageText(char* buffer, int room, int id, int value1, int value2,
                                       const char* const* args, int count) {
  return QvLoadMessageText(buffer, room, id, value1, value2, args, count);
}
int CQvMessageReporter::GetSuffix(char*, int, int, int, int, const char* const*, int) {
  return 0;
}

// ---------------------------------------------------------------- writing

namespace {
// The flag picks the call: on a buffering reporter Write replaces held text and flushes, while
// Format adds to what is there.
int WriteVia(CQvReporter* r, const char* text, const std::vector<const char*>& v, int count,
             bool format) {
  if (!r) QvThrowInternalError("text was written to no reporter");
  return format ? r->Format(text, v.data(), count) : r->Write(text, v.data(), count);
}
}  // namespace

// Declares ap and v in the function that uses it, so it can appear once per function, with count
// as the last named parameter. Only the pointers are collected; the strings must live until the
// call returns.
#define QV_COLLECT(count)                       \
  va_list ap;                                   \
  va_start(ap, count);                          \
  std::vector<const char*> v = Strings(count, ap); \
  va_end(ap)

int QvWriteOutput(const char* text, int count, ...) {
  QV_COLLECT(count);
  return WriteVia(QvGetOutput(), text, v, count, false);
}
int QvOutputText(const char* text, int count, ...) {
  QV_COLLECT(count);
  return WriteVia(QvGetOutput(), text, v, count, true);
}
int QvWriteTo(CQvReporter* reporter, const char* text, int count, ...) {
  QV_COLLECT(count);
  return WriteVia(reporter, text, v, count, false);
}
int QvWriteToArgs(const char* text, const char* const* args, int count, CQvReporter* reporter) {
  if (!reporter) QvThrowInternalError("text was written to no reporter");
  return reporter->Write(text, args, count);
}
int QvWriteResourceTextArgs(unsigned resourceId, const char* const* args, int count,
                            CQvReporter* reporter) {
  if (!reporter) QvThrowInternalError("a resource text was written to no reporter");
  std::string text;
  // Id 0 means no resource: the load is skipped and an empty text is still written.
  if (resourceId != 0) CDynLinkLibrary::LoadString(resourceId, text);
  return reporter->Write(text.c_str(), args, count);
}
int QvWriteResourceText(CQvReporter* reporter, unsigned resourceId, int count, ...) {
  QV_COLLECT(count);
  return QvWriteResourceTextArgs(resourceId, v.data(), count, reporter);
}
int QvFormatTo(CQvReporter* reporter, const char* text, int count, ...) {
  QV_COLLECT(count);
  return WriteVia(reporter, text, v, count, true);
}
int QvFormatToArgs(const char* text, const char* const* args, int count, CQvReporter* reporter) {
  if (!reporter) QvThrowInternalError("text was formatted for no reporter");
  return reporter->Format(text, args, count);
}
int QvWriteChecked(CQvReporter* reporter, const char* text, const char* const* args, int count) {
  if (!reporter) QvThrowInternalError("text was written to no reporter");
  return reporter->Write(text, args, count);
}
int QvFormatChecked(CQvReporter* reporter, const char* text, const char* const* args,
                    int count) {
  if (!reporter) QvThrowInternalError("text was formatted for no reporter");
  return reporter->Format(text, args, count);
}

int QvReportTo(CQvMessageReporter* reporter, int id, int value1, int value2, int count, ...) {
  // The arguments are collected and the va_list ended before the null check, so an exception from
  // it cannot leave the list open.
  QV_COLLECT(count);
  if (!reporter) QvThrowInternalError("a message was reported to no message reporter");
  return reporter->Report(id, value1, value2, v.data(), count);
}
int QvReportToArgs(int id, int value1, int value2, const char* const* args, int count,
                   CQvMessageReporter* reporter) {
  if (!reporter) QvThrowInternalError("a message was reported to no message reporter");
  return reporter->Report(id, value1, value2, args, count);
}
#undef QV_COLLECT

// The counts belong to the reporter object, so these answers change when QvGetReporter hands out
// another one.
int QvHasMessages() { return QvGetReporter()->HasMessages(); }
int QvHasErrors() { return QvGetReporter()->HasErrors(); }
int QvIsSevere() { return QvGetReporter()->IsSevere(); }
int QvSetSevere(int flag) { return QvGetReporter()->SetSevere(flag); }
int QvResetReporterCounts() { return QvGetReporter()->ResetCounts(); }
