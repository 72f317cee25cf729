// The system's exceptions: a message id with two 16-bit context values and
// copies of the strings to insert, thrown by value and caught by reference.
// Catch blocks at command level hand what they caught to QvReportException,
// which reports a CQvException through its own Report and maps the class
// library's exceptions to message ids.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "exceptions.h"
#include "qvobject.h"

class CQvMessageReporter;

// Message ids the library raises or reports. Ids are 16-bit: -n and 65536 - n
// name the same message.
enum : int {
  QV_MSG_INTERNAL_ERROR = 75,        // "INTERNAL ERROR: %s"
  QV_MSG_DISK_FULL = 155,            // "The disk is full."
  QV_MSG_GENERIC = 346,              // "%s"
  QV_MSG_FILE_SYSTEM = 614,          // "A file system error occurred."
  QV_MSG_SERIALIZATION = 615,        // "A document serialization error occurred."
  QV_MSG_REPORT_FAILED = 616,        // not enough memory to report an error
  QV_MSG_FILE_NOT_FOUND = -27,       // "Cannot find file %s. ..."
  QV_MSG_BAD_PATH = -44,             // "WARNING: The directory %s does not exist."
  QV_MSG_SHARING_READ = -618,
  QV_MSG_SHARING_WRITE = -619,
  QV_MSG_SHARING_UPGRADE = -620,
  QV_MSG_WARN_GENERIC = 10148,       // "%s" as a warning
  QV_MSG_OUT_OF_MEMORY = 45504,      // the memory exception's message (-20032)
  QV_MSG_ALREADY_REPORTED = 65186,   // reported before; ignored by reporters
  QV_MSG_MATH_DOMAIN = 10257,
  QV_MSG_MATH_SINGULARITY = 10258,
  QV_MSG_MATH_OVERFLOW = 10259,
  QV_MSG_MATH_UNDERFLOW = 10260,
  QV_MSG_MATH_PARTIAL_LOSS = 10261,
  QV_MSG_MATH_TOTAL_LOSS = 10262,
  QV_MSG_FP_INVALID = 10263,
  QV_MSG_FP_DENORMAL = 10264,
  QV_MSG_FP_ZERODIVIDE = 10265,
  QV_MSG_FP_OVERFLOW = 10266,
  QV_MSG_FP_UNDERFLOW = 10267,
  QV_MSG_FP_INEXACT = 10268,
  QV_MSG_FP_UNEMULATED = 10269,
  QV_MSG_FP_SQRTNEG = 10270,
  QV_MSG_FP_STACKOVERFLOW = 10271,
  QV_MSG_FP_STACKUNDERFLOW = 10272,
};

// Two message ids are the same message when their 16-bit patterns agree.
inline bool QvSameMessageId(int a, int b) {
  return static_cast<uint16_t>(a) == static_cast<uint16_t>(b);
}

// The insert strings of an exception: private copies, a null string kept as
// an empty one.
class CQvErrorArgs : public CQvObject {
 public:
  CQvErrorArgs() = default;
  ~CQvErrorArgs() override;

  int16_t GetCount() const { return static_cast<int16_t>(m_ptrs.size()); }
  const char* const* GetArgs() const { return m_ptrs.empty() ? nullptr : m_ptrs.data(); }
  // Null when i is negative or not below the count.
  const char* GetArg(int i) const;

  // Reserves count empty slots; may throw on exhaustion.
  void Allocate(int count);
  // Copies s into slot i (a null s as an empty string); may throw.
  void SetArg(int i, const char* s);

 private:
  std::vector<std::string> m_strings;
  std::vector<const char*> m_ptrs;
};

// Hooks that supply the context values of a report that gives none.
using QvPositionHook = int16_t (*)();

class CQvException : public CException {
  DECLARE_DYNAMIC(CQvException)
 public:
  // count strings follow as const char* variable arguments.
  CQvException(int id, int value1, int value2, int count, ...);
  CQvException(int id, int value1, int value2, const char* const* strings, int count);
  CQvException(const CQvException& other);
  CQvException& operator=(const CQvException& other);
  ~CQvException() override;

  const char* what() const noexcept override { return "CQvException"; }

  int IsPending() const { return m_bPending; }
  int SetPending(int flag);
  int GetMessageId() const { return m_nMessageId; }
  int GetValue1() const { return m_nValue1; }
  int GetValue2() const { return m_nValue2; }
  CQvErrorArgs* GetArgs() const { return m_pArgs; }
  int GetArgCount() const { return m_pArgs ? m_pArgs->GetCount() : 0; }
  const char* GetArg(int i) const { return m_pArgs ? m_pArgs->GetArg(i) : nullptr; }

  // Hands the message to the current message reporter once; a value given as
  // -1 keeps the stored one. Answers 1 when passed on, 0 when already
  // reported or when there was no reporter.
  virtual int Report(int value1, int value2);
  // The same with a reporter of the caller's choosing (a task's own, when
  // its failure is reported after the task has gone).
  virtual int ReportTo(CQvMessageReporter* reporter, int value1, int value2);

 protected:
  void BuildArgs(const char* const* strings, int count);

  int16_t m_bPending = 1;
  int m_nMessageId;  // as given: 45504 and -20032 are kept as they came
  int16_t m_nValue1;
  int16_t m_nValue2;
  CQvErrorArgs* m_pArgs = nullptr;  // counted
};

// Where in the source a broken rule was found. The defaults take the place
// of the call that names Here() as a default argument (GCC and clang alike;
// the clang of the fuzz build has no std::source_location over libstdc++).
struct QvSourcePlace {
  const char* file;
  unsigned line;
  const char* function;
  static constexpr QvSourcePlace Here(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) {
    return {file, line, function};
  }
};

// A broken internal rule: message 75, both values -1, the reason as its one
// insert ("INTERNAL ERROR: <reason>"). The place that found it goes to the
// debug output when it is reported, for the developer who reads the report.
class CQvVerifyException : public CQvException {
  DECLARE_DYNAMIC(CQvVerifyException)
 public:
  explicit CQvVerifyException(const char* reason, QvSourcePlace where = QvSourcePlace::Here());
  const char* what() const noexcept override { return "CQvVerifyException"; }

  const char* GetReason() const { return GetArg(0); }
  const QvSourcePlace& GetPlace() const { return m_place; }

  int ReportTo(CQvMessageReporter* reporter, int value1, int value2) override;

 private:
  QvSourcePlace m_place;
};

// ---------------------------------------------------------------- raising

[[noreturn]] void QvRaiseError(int id, int value1, int value2);
[[noreturn]] void QvRaiseErrorArg(int id, const char* text, int value1, int value2);
// count strings follow as const char* variable arguments.
[[noreturn]] void QvRaiseErrorV(int id, int value1, int value2, int count, ...);
[[noreturn]] void QvRaiseErrorArgs(int id, int value1, int value2, const char* const* strings,
                                   int count);
// Raises the internal error for a broken rule; the reason says which rule,
// in words a user can pass on ("a task switched in that is not ready").
[[noreturn]] void QvThrowInternalError(const char* reason,
                                       QvSourcePlace where = QvSourcePlace::Here());

// ---------------------------------------------------------------- unwinding and guards

// Thrown inside the body of a task that is removed while under way, so that
// the body's frames are unwound before its stack is freed (qvtask.h). It
// derives from nothing: `catch (const CException&)` lets it pass, and every
// `catch (...)` that does not end in `throw;` calls QvPassTaskUnwind() first,
// so a removed task never runs on past the block that caught its unwind.
struct QvTaskUnwind {};

// Inside a catch block: rethrows the exception being handled when it is a
// task's unwind; returns otherwise.
void QvPassTaskUnwind();

// Runs its function when the scope is left by any way, exceptions and the
// task unwind included: for busy and held flags and for completions that
// must be released whatever happens. The function must not throw.
template <class F>
class [[nodiscard]] QvOnExit {
 public:
  explicit QvOnExit(F f) : m_f(static_cast<F&&>(f)) {}
  ~QvOnExit() { m_f(); }
  QvOnExit(const QvOnExit&) = delete;
  QvOnExit& operator=(const QvOnExit&) = delete;

 private:
  F m_f;
};

// ---------------------------------------------------------------- reporting

// Reports what a catch block caught (null: nothing). Pass -1, -1 to keep a
// CQvException's own values. Use from `catch (...)` with
// std::current_exception(), or with the caught CException directly.
void QvReportException(const CException* exception, int value1, int value2);
void QvReportException(const std::exception_ptr& exception, int value1, int value2);
// The same through the given reporter; a task's unwind is rethrown.
void QvReportExceptionTo(CQvMessageReporter* reporter, const std::exception_ptr& exception,
                         int value1, int value2);
int QvExceptionToMessageId(const CException* exception);
int QvExceptionToMessageId(const std::exception_ptr& exception);

int QvReportErrorNoArg(int id, int value1, int value2);
int QvReportError(int id, const char* text, int value1, int value2);
int QvReportErrorV(int id, int value1, int value2, int count, ...);
// Raises the internal error when there is no current message reporter.
int QvReportErrorArgs(int id, int value1, int value2, const char* const* strings, int count);
// A value given as 0 comes from its hook (-1 without one); the trailing
// arguments are accepted and not read.
int QvReportErrorDefaults(int id, const char* text, int value1, int value2, int32_t unused1 = 0,
                          int16_t unused2 = 0);
QvPositionHook QvSetPositionHook(QvPositionHook hook);
QvPositionHook QvSetPositionHook2(QvPositionHook hook);
QvPositionHook QvGetPositionHook();
QvPositionHook QvGetPositionHook2();

// printf-style reports. Each answers QV_MSG_ALREADY_REPORTED. A format of
// 1024 characters or more, a result of 2048 or more, or a message id without
// a text raises the internal error.
int QvReportFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
int QvReportFormattedAt(int value1, int value2, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int QvWarnFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
int QvWarnFormattedAt(int value1, int value2, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Message texts carry %1-style inserts, not printf conversions: the
// arguments are count strings, filled in by the insert engine.
int QvReportMessageFormatted(int id, int count, ...);
int QvReportMessageFormattedAt(int value1, int value2, int id, int count, ...);
int QvWarnMessageFormatted(int id, int count, ...);
int QvWarnMessageFormattedAt(int value1, int value2, int id, int count, ...);
// Answers 0 and reports nothing when the text is empty or missing.
int QvReportResourceText(unsigned resourceId);
int QvDebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- numeric errors

// The floating-point error codes of the signal handler (129 invalid operand
// .. 139 stack underflow).
void QvFloatErrorHandler(int signalNumber, int fpeCode);
// The floating-point warning for a code; 75 for codes without one.
int QvFloatErrorMessageId(int fpeCode);

// The C run time's math-error record.
struct QV_EXCEPTION_RECORD {
  int type;  // 1 domain .. 6 partial loss of significance
  const char* name;
  double arg1;
  double arg2;
  double retval;
};
enum { QV_MATH_DOMAIN = 1, QV_MATH_SING, QV_MATH_OVERFLOW, QV_MATH_UNDERFLOW, QV_MATH_TLOSS,
       QV_MATH_PLOSS };
// Answers 1 (handled).
int QvReportMathError(QV_EXCEPTION_RECORD* record);
