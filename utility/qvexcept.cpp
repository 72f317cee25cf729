/*
 * Raises, maps and reports errors. The raising functions throw an exception that carries a message
 * id, two position values and its own copies of the insert strings; QvReportException later
 * unwraps what was caught, maps foreign exceptions to a message id and hands the result to a
 * CQvMessageReporter. A pending flag keeps one exception object from being reported twice. The
 * direct report functions skip the throw and meet in QvReportErrorArgs, the printf-style ones
 * after formatting into bounded buffers. Two position hooks, shared by the whole program, supply
 * positions for numeric errors and defaulted arguments.
 */
#include "qvexcept.h"

#include <cfenv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "errmsg.h"
#include "modules.h"
#include "qvblock.h"
#include "qvreport.h"

IMPLEMENT_DYNAMIC(CQvException, CException)
IMPLEMENT_DYNAMIC(CQvVerifyException, CQvException)

// ---------------------------------------------------------------- CQvErrorArgs

CQvErrorArgs::~CQvErrorArgs() = default;

const char* CQvErrorArgs::GetArg(int i) const {
  if (i < 0 || i >= static_cast<int>(m_ptrs.size())) return nullptr;
  return m_ptrs[static_cast<size_t>(i)];
}

// Every string gets its final place before a pointer to it is taken. Growing m_strings afterwards
// could move the strings and leave m_ptrs pointing at freed or stale text.
void CQvErrorArgs::Allocate(int count) {
  m_strings.assign(static_cast<size_t>(count), std::string());
  m_ptrs.assign(static_cast<size_t>(count), nullptr);
  for (size_t i = 0; i < m_ptrs.size(); ++i) m_ptrs[i] = m_strings[i].c_str();
}

// The index must be below the allocated count; it is not checked here. The pointer is fetched
// again because the assignment may move the text. Null is stored as an empty string.
void CQvErrorArgs::SetArg(int i, const char* s) {
  auto k = static_cast<size_t>(i);
  m_strings[k] = s ? s : "";
  m_ptrs[k] = m_strings[k].c_str();
}

// ---------------------------------------------------------------- CQvException

CQvException::CQvException(int id, int value1, int value2, int count, ...)
    : m_nMessageId(id), m_nValue1(static_cast<int16_t>(value1)),
      m_nValue2(static_cast<int16_t>(value2)) {
  if (count <= 0) return;
  std::vector<const char*> strings;
  try {
    strings.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    // Without room for the pointer list the exception is still built, but under the report-failed
    // message and without strings, so the throw that needs it can go on.
    m_nMessageId = QV_MSG_REPORT_FAILED;
    return;
  }
  va_list ap;
  va_start(ap, count);
  // Each extra argument must really be a const char*: va_arg trusts the type, and a plain 0 may be
  // narrower than a pointer.
  for (auto& s : strings) s = va_arg(ap, const char*);
  va_end(ap);
  BuildArgs(strings.data(), count);
}

CQvException::CQvException(int id, int value1, int value2, const char* const* strings, int count)
    : m_nMessageId(id), m_nValue1(static_cast<int16_t>(value1)),
      m_nValue2(static_cast<int16_t>(value2)) {
  if (count > 0) BuildArgs(strings, count);
}

CQvException::CQvException(const CQvException& other)
    : CException(other), m_bPending(other.m_bPending), m_nMessageId(other.m_nMessageId),
      m_nValue1(other.m_nValue1), m_nValue2(other.m_nValue2), m_pArgs(other.m_pArgs) {
  // The strings are shared by reference count, not copied. The pending flag is copied by value, so
  // a copy made before reporting stays pending after the other object has been reported.
  if (m_pArgs) m_pArgs->AddRef();
}

CQvException& CQvException::operator=(const CQvException& other) {
  if (this == &other) return *this;
  // The new reference is taken before the old one is dropped, so args that both sides share keep a
  // nonzero count throughout.
  if (other.m_pArgs) other.m_pArgs->AddRef();
  if (m_pArgs) m_pArgs->Release();
  m_pArgs = other.m_pArgs;
  m_bPending = other.m_bPending;
  m_nMessageId = other.m_nMessageId;
  m_nValue1 = other.m_nValue1;
  m_nValue2 = other.m_nValue2;
  return *this;
}

CQvException::~CQvException() {
  if (m_pArgs) m_pArgs->Release();
}

void CQvException::BuildArgs(const char* const* strings, int count) {
  // On exhaustion the message becomes 616 and the copies made so far stay.
  try {
    auto* args = new CQvErrorArgs;
    args->AddRef();
    if (m_pArgs) m_pArgs->Release();
    // Linked in before it is filled, so the destructor releases it even if a later allocation
    // fails. A null strings array gives count empty texts.
    m_pArgs = args;
    args->Allocate(count);
    for (int i = 0; i < count; ++i) args->SetArg(i, strings ? strings[i] : nullptr);
  } catch (const std::bad_alloc&) {
    m_nMessageId = QV_MSG_REPORT_FAILED;
  } catch (const CMemoryException&) {
    m_nMessageId = QV_MSG_REPORT_FAILED;
  }
}

// Answers the previous flag. A nonzero flag lets an exception that was already reported be
// reported again; 0 silences it.
int CQvException::SetPending(int flag) {
  int old = m_bPending;
  m_bPending = static_cast<int16_t>(flag);
  return old;
}

int CQvException::Report(int value1, int value2) { return ReportTo(QvGetReporter(), value1, value2); }

// Answers 1 when the message went to the reporter, 0 when nothing was sent. A position value of -1
// means "use the one stored at the throw": with 12 and 7 stored, a call with -1 and 3 reports 12
// and 3.
int CQvException::ReportTo(CQvMessageReporter* reporter, int value1, int value2) {
  if (!m_bPending) return 0;
  if (value1 == -1) value1 = m_nValue1;
  if (value2 == -1) value2 = m_nValue2;
  // Never happens (a default reporter always exists), but an unreported
  // message must not read as reported.
  if (!reporter) return 0;
  reporter->Report(m_nMessageId, value1, value2, m_pArgs ? m_pArgs->GetArgs() : nullptr,
                   GetArgCount());
  // Cleared only after the reporter returns; if it throws, the exception is still pending.
  m_bPending = 0;
  return 1;
}

CQvVerifyException::CQvVerifyException(const char* reason, QvSourcePlace where)
    : CQvException(QV_MSG_INTERNAL_ERROR, -1, -1, 1, reason), m_place(where) {}

int CQvVerifyException::ReportTo(CQvMessageReporter* reporter, int value1, int value2) {
  // Tested before the base call, which clears the flag. The debug line thus appears only along
  // with a first report, and snprintf cuts it at 511 characters.
  if (IsPending()) {
    char place[512];
    std::snprintf(place, sizeof place, "INTERNAL ERROR at %s:%u in %s: %s\n",
                  m_place.file ? m_place.file : "?", m_place.line,
                  m_place.function ? m_place.function : "?", GetReason() ? GetReason() : "");
    QvOutputDebugString(place);
  }
  return CQvException::ReportTo(reporter, value1, value2);
}

// ---------------------------------------------------------------- raising

void QvRaiseError(int id, int value1, int value2) {
  throw CQvException(id, value1, value2, nullptr, 0);
}

void QvRaiseErrorArg(int id, const char* text, int value1, int value2) {
  // This array is gone once the throw leaves the function; the exception keeps copies of the
  // texts, so neither it nor the caller's text has to outlive the throw.
  const char* strings[1] = {text};
  throw CQvException(id, value1, value2, strings, 1);
}

void QvRaiseErrorV(int id, int value1, int value2, int count, ...) {
  std::vector<const char*> strings(count > 0 ? static_cast<size_t>(count) : 0);
  va_list ap;
  va_start(ap, count);
  for (auto& s : strings) s = va_arg(ap, const char*);
  va_end(ap);
  throw CQvException(id, value1, value2, strings.data(), count);
}

void QvRaiseErrorArgs(int id, int value1, int value2, const char* const* strings, int count) {
  throw CQvException(id, value1, value2, strings, count);
}

void QvThrowInternalError(const char* reason, QvSourcePlace where) {
  throw CQvVerifyException(reason, where);
}

// ---------------------------------------------------------------- mapping

int QvExceptionToMessageId(const CException* e) {
  if (!e) return QV_MSG_INTERNAL_ERROR;
  // An exception of our own carries its id, so it is asked before the class-based mapping below.
  if (auto* q = dynamic_cast<const CQvException*>(e)) return q->GetMessageId();
  if (dynamic_cast<const CMemoryException*>(e)) return QV_MSG_OUT_OF_MEMORY;
  if (auto* f = dynamic_cast<const CFileException*>(e)) {
    // Only disk full, file not found and bad path have messages of their own; the remaining causes
    // share the file-system message.
    if (f->m_cause == CFileException::diskFull) return QV_MSG_DISK_FULL;
    if (f->m_cause > CFileException::diskFull) return QV_MSG_FILE_SYSTEM;
    if (f->m_cause == CFileException::fileNotFound) return QV_MSG_FILE_NOT_FOUND;
    if (f->m_cause == CFileException::badPath) return QV_MSG_BAD_PATH;
    return QV_MSG_FILE_SYSTEM;
  }
  if (dynamic_cast<const CArchiveException*>(e)) return QV_MSG_SERIALIZATION;
  return QV_MSG_INTERNAL_ERROR;
}

namespace {
// Runs f on the class-library exception inside p, or on null for anything
// else (a standard exception, a foreign throw).
template <class F>
auto WithCaught(const std::exception_ptr& p, F f) {
  // Rethrowing is the way to reach the object behind an exception_ptr. f runs inside the handler,
  // while the caught object is certain to be alive, and its result is passed back.
  try {
    std::rethrow_exception(p);
  } catch (CException& e) {
    return f(&e);
  } catch (const std::bad_alloc&) {
    // Gives a standard allocation failure the same face as the class library's, so both map to the
    // out-of-memory message.
    CMemoryException m;
    return f(static_cast<CException*>(&m));
  } catch (...) {
    // A task unwind leaves here by being thrown on, so f never sees it as an unknown exception.
    QvPassTaskUnwind();
    return f(static_cast<CException*>(nullptr));
  }
}
}  // namespace

// Call it only from inside a catch handler: the bare throw rethrows the exception being handled,
// and without one the program terminates. A QvTaskUnwind goes on to the caller; anything else is
// swallowed here and the function returns.
void QvPassTaskUnwind() {
  try {
    throw;
  } catch (const QvTaskUnwind&) {
    throw;
  } catch (...) {
  }
}

int QvExceptionToMessageId(const std::exception_ptr& p) {
  if (!p) return QV_MSG_INTERNAL_ERROR;
  return WithCaught(p, [](CException* e) { return QvExceptionToMessageId(e); });
}

namespace {
// Three ways out: a CUserException is dropped silently, a CQvException reports itself under its
// pending rule, and the rest are mapped to an id and sent with one insert string. Only the second
// way replaces a position of -1 by a stored value.
void ReportCaught(CQvMessageReporter* reporter, const CException* e, int value1, int value2) {
  // The user has been told already.
  if (dynamic_cast<const CUserException*>(e)) return;
  if (auto* q = dynamic_cast<const CQvException*>(e)) {
    // Reporting changes only the pending flag of the caught object.
    const_cast<CQvException*>(q)->ReportTo(reporter, value1, value2);
    return;
  }
  if (!reporter) return;
  const int id = QvExceptionToMessageId(e);
  // An exception without a message of its own is an internal error; its
  // class says what went wrong.
  const char* text = id == QV_MSG_INTERNAL_ERROR ? e->what() : "";
  // The file messages name the file.
  if (auto* f = dynamic_cast<const CFileException*>(e)) text = f->m_strFileName.c_str();
  reporter->Report(id, value1, value2, &text, 1);
}
}  // namespace

void QvReportException(const CException* e, int value1, int value2) {
  if (!e) return;
  ReportCaught(QvGetReporter(), e, value1, value2);
}

void QvReportException(const std::exception_ptr& p, int value1, int value2) {
  QvReportExceptionTo(QvGetReporter(), p, value1, value2);
}

// Does nothing for an empty pointer. A QvTaskUnwind that reaches the catch-all in WithCaught is
// not reported but thrown on to the caller, so this function can throw.
void QvReportExceptionTo(CQvMessageReporter* reporter, const std::exception_ptr& p, int value1,
                         int value2) {
  if (!p) return;
  WithCaught(p, [&](CException* e) {
    if (e) {
      ReportCaught(reporter, e, value1, value2);
      return 0;
    }
    std::string reason = "an exception of an unknown kind";
    try {
      // WithCaught passes null for foreign exceptions, so p is rethrown once more to ask a
      // standard exception for its text. The text is copied because it is used after the handler
      // ends; a throw of another type keeps the default wording.
      std::rethrow_exception(p);
    } catch (const std::exception& x) {
      reason = x.what();
    } catch (...) {
    }
    const char* text = reason.c_str();
    if (reporter) reporter->Report(QV_MSG_INTERNAL_ERROR, value1, value2, &text, 1);
    return 0;
  });
}

// ---------------------------------------------------------------- reporting

namespace {
// Asked for a position when a caller gives none: the first hook supplies value1, the second
// value2. With no hook set the value is -1.
QvPositionHook g_hook1 = nullptr;
QvPositionHook g_hook2 = nullptr;

// Reads count string pointers and advances ap, so the caller may only end the list afterwards. A
// count of zero or less reads nothing. The pointers are borrowed, not copied.
std::vector<const char*> CollectStrings(int count, va_list ap) {
  std::vector<const char*> strings(count > 0 ? static_cast<size_t>(count) : 0);
  for (auto& s : strings) s = va_arg(ap, const char*);
  return strings;
}
}  // namespace

QvPositionHook QvSetPositionHook(QvPositionHook hook) {
  QvPositionHook old = g_hook1;
  g_hook1 = hook;
  return old;
}
QvPositionHook QvSetPositionHook2(QvPositionHook hook) {
  QvPositionHook old = g_hook2;
  g_hook2 = hook;
  return old;
}
QvPositionHook QvGetPositionHook() { return g_hook1; }
QvPositionHook QvGetPositionHook2() { return g_hook2; }

// The direct report functions all end here. A negative count becomes 0, and having no reporter
// raises an internal error instead of losing the message.
int QvReportErrorArgs(int id, int value1, int value2, const char* const* strings, int count) {
  CQvMessageReporter* reporter = QvGetReporter();
  if (!reporter) QvThrowInternalError("a message was reported with no message reporter installed");
  return reporter->Report(id, value1, value2, strings, count < 0 ? 0 : count);
}

int QvReportErrorNoArg(int id, int value1, int value2) {
  return QvReportErrorArgs(id, value1, value2, nullptr, 0);
}

// A null text is reported as no insert at all, not as an empty one.
int QvReportError(int id, const char* text, int value1, int value2) {
  const char* strings[1] = {text};
  return QvReportErrorArgs(id, value1, value2, text ? strings : nullptr, text ? 1 : 0);
}

int QvReportErrorV(int id, int value1, int value2, int count, ...) {
  va_list ap;
  va_start(ap, count);
  std::vector<const char*> strings = CollectStrings(count, ap);
  va_end(ap);
  return QvReportErrorArgs(id, value1, value2, strings.data(), count);
}

// Here 0, not -1, marks a missing position: value1 of 0 becomes the first hook's answer, or -1
// without a hook, while 25 passes unchanged. A real position of 0 therefore cannot be given. The
// last two arguments are ignored.
int QvReportErrorDefaults(int id, const char* text, int value1, int value2, int32_t, int16_t) {
  if (value1 == 0) value1 = g_hook1 ? g_hook1() : -1;
  if (value2 == 0) value2 = g_hook2 ? g_hook2() : -1;
  return QvReportError(id, text, value1, value2);
}

// ---------------------------------------------------------------- printf-style

namespace {
constexpr size_t kFormatLimit = 1024;
constexpr size_t kResultLimit = 2048;

// Formats into a 2048-character buffer; a format or a result at a limit is a
// broken rule of the caller's, never a write past the buffer.
std::string FormatBounded(const char* format, va_list ap) {
  if (!format || std::strlen(format) >= kFormatLimit) QvThrowInternalError("a report format is missing or 1024 characters or longer");
  char buffer[kResultLimit];
  // vsnprintf answers the length the full text would need, so 2048 or more means it was cut; 2047
  // characters is the longest result that passes.
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  if (n < 0 || static_cast<size_t>(n) >= kResultLimit) QvThrowInternalError("a formatted report is 2048 characters or longer");
  return std::string(buffer, static_cast<size_t>(n));
}

// The text of a message id, with its inserts filled from the strings.
std::string FormatMessageBounded(int id, int count, va_list ap) {
  // Message ids are looked up as unsigned 16-bit numbers: a negative id such as -100, the signed
  // reading of 65436, is turned back into 65436.
  const char* text = QvFindMessageString(id < 0 ? 65536 + id : id);
  if (!text) QvThrowInternalError("a message id has no message text");
  if (std::strlen(text) >= kFormatLimit) QvThrowInternalError("a message text is 1024 characters or longer");
  std::vector<const char*> strings = CollectStrings(count, ap);
  char buffer[kResultLimit];
  int n = QvFormatInserts(buffer, sizeof buffer, text, strings.data(), count);
  if (n < 0 || static_cast<size_t>(n) >= kResultLimit) QvThrowInternalError("a formatted message is 2048 characters or longer");
  return std::string(buffer, static_cast<size_t>(n));
}

// Ends an argument list on every way out of its function, the formatters'
// exceptions included.
class VaEnd {
 public:
  // Holds a reference to the caller's list, so it must be declared after va_start and in the same
  // function.
  explicit VaEnd(va_list& ap) : m_ap(ap) {}
  ~VaEnd() { va_end(m_ap); }
  VaEnd(const VaEnd&) = delete;
  VaEnd& operator=(const VaEnd&) = delete;

 private:
  va_list& m_ap;
};

// Drops the reporter's answer and returns the already-reported code instead, which is what the
// formatted report and warning functions hand to their callers.
int ReportGeneric(int id, const std::string& text, int value1, int value2) {
  QvReportError(id, text.c_str(), value1, value2);
  return QV_MSG_ALREADY_REPORTED;
}
}  // namespace

int QvReportFormatted(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VaEnd end(ap);
  const std::string text = FormatBounded(format, ap);
  return ReportGeneric(QV_MSG_GENERIC, text, -1, -1);
}

int QvReportFormattedAt(int value1, int value2, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VaEnd end(ap);
  const std::string text = FormatBounded(format, ap);
  return ReportGeneric(QV_MSG_GENERIC, text, value1, value2);
}

// Differs from QvReportFormatted only in the generic id it reports under; the limits and the
// answer are the same.
int QvWarnFormatted(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VaEnd end(ap);
  const std::string text = FormatBounded(format, ap);
  return ReportGeneric(QV_MSG_WARN_GENERIC, text, -1, -1);
}

int QvWarnFormattedAt(int value1, int value2, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VaEnd end(ap);
  const std::string text = FormatBounded(format, ap);
  return ReportGeneric(QV_MSG_WARN_GENERIC, text, value1, value2);
}

// Stands for a whole function body, with its own locals and return. It uses the names id and count
// of the enclosing function, and count must be the last named parameter because va_start depends
// on it.
#define QV_MESSAGE_FORMATTED(generic, v1, v2)          \
  va_list ap;                                          \
  va_start(ap, count);                                 \
  VaEnd end(ap);                                       \
  const std::string text = FormatMessageBounded(id, count, ap); \
  return ReportGeneric(generic, text, v1, v2)

int QvReportMessageFormatted(int id, int count, ...) {
  QV_MESSAGE_FORMATTED(QV_MSG_GENERIC, -1, -1);
}
int QvReportMessageFormattedAt(int value1, int value2, int id, int count, ...) {
  QV_MESSAGE_FORMATTED(QV_MSG_GENERIC, value1, value2);
}
int QvWarnMessageFormatted(int id, int count, ...) {
  QV_MESSAGE_FORMATTED(QV_MSG_WARN_GENERIC, -1, -1);
}
int QvWarnMessageFormattedAt(int value1, int value2, int id, int count, ...) {
  QV_MESSAGE_FORMATTED(QV_MSG_WARN_GENERIC, value1, value2);
}
#undef QV_MESSAGE_FORMATTED

// Answers 0 with nothing reported when the resource is missing or empty, otherwise the
// already-reported code.
int QvReportResourceText(unsigned resourceId) {
  std::string text;
  if (!CDynLinkLibrary::LoadString(resourceId, text) || text.empty()) return 0;
  // Resource texts carry inserts, not printf conversions; formatting without
  // arguments through the insert engine resolves "%%" and drops the rest.
  if (text.size() >= kFormatLimit) QvThrowInternalError("a resource text is 1024 characters or longer");
  std::string formatted = QvFormatInsertsString(text.c_str(), nullptr, 0);
  if (formatted.size() >= kResultLimit) QvThrowInternalError("a formatted resource text is 2048 characters or longer");
  return ReportGeneric(QV_MSG_GENERIC, formatted, -1, -1);
}

// Writes to the debug output, not to the reporter. The limits of FormatBounded hold here too, so
// an overlong debug text raises an internal error.
int QvDebugPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  VaEnd end(ap);
  const std::string text = FormatBounded(format, ap);
  QvOutputDebugString(text.c_str());
  return 1;
}

// ---------------------------------------------------------------- numeric errors

namespace {
int HookValue1() { return g_hook1 ? g_hook1() : -1; }
}  // namespace

// 137 has no case and, like any other unlisted code, gives the internal-error message.
int QvFloatErrorMessageId(int code) {
  switch (code) {
    case 129: return QV_MSG_FP_INVALID;
    case 130: return QV_MSG_FP_DENORMAL;
    case 131: return QV_MSG_FP_ZERODIVIDE;
    case 132: return QV_MSG_FP_OVERFLOW;
    case 133: return QV_MSG_FP_UNDERFLOW;
    case 134: return QV_MSG_FP_INEXACT;
    case 135: return QV_MSG_FP_UNEMULATED;
    case 136: return QV_MSG_FP_SQRTNEG;
    case 138: return QV_MSG_FP_STACKOVERFLOW;
    case 139: return QV_MSG_FP_STACKUNDERFLOW;
    default: return QV_MSG_INTERNAL_ERROR;
  }
}

void QvFloatErrorHandler(int, int code) {
  QvReportErrorNoArg(QvFloatErrorMessageId(code), HookValue1(), -1);
  // The floating-point exception flags stay set until cleared, so without this a later check would
  // find the error already reported here.
  std::feclearexcept(FE_ALL_EXCEPT);
}

int QvReportMathError(QV_EXCEPTION_RECORD* record) {
  // Answers 1 on every path. For a null record or an unlisted type nothing is reported and retval
  // stays as it was.
  if (!record) return 1;
  int id = 0;
  switch (record->type) {
    case QV_MATH_DOMAIN: id = QV_MSG_MATH_DOMAIN; break;
    case QV_MATH_SING: id = QV_MSG_MATH_SINGULARITY; break;
    case QV_MATH_OVERFLOW: id = QV_MSG_MATH_OVERFLOW; break;
    case QV_MATH_UNDERFLOW: id = QV_MSG_MATH_UNDERFLOW; break;
    case QV_MATH_TLOSS: id = QV_MSG_MATH_TOTAL_LOSS; break;
    case QV_MATH_PLOSS: id = QV_MSG_MATH_PARTIAL_LOSS; break;
    default: return 1;
  }
  // Only these two replace the result; overflow, underflow and loss of precision keep the value
  // already in the record. Widened to double, the all-ones float pattern becomes
  // 0xFFFFFFFFE0000000, which QvIsMissingDouble does not match; it is recognised once narrowed to
  // float again.
  if (record->type == QV_MATH_DOMAIN || record->type == QV_MATH_SING) {
    // The missing float is a NaN; widened, it stays the pattern a reader
    // turns back into the missing value.
    record->retval = static_cast<double>(QvGetMissingFloat());
  }
  QvReportErrorNoArg(id, HookValue1(), -1);
  return 1;
}
