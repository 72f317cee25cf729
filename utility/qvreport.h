// Outputs and message reporters. An output (CQvReporter) formats text with
// inserts and delivers it somewhere; a message reporter counts numbered
// messages, looks up their text and writes it to its target output. The
// library keeps one global output and one global reporter, each with a
// built-in default; a running task may carry its own (qvtask.h).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "qvobject.h"

class CQvReporter : public CQvObject {
 public:
  // Style word in the high half, help id in the low half.
  explicit CQvReporter(uint32_t value = 0);
  ~CQvReporter() override;

  virtual void Hook();
  virtual int Write(const char* text, const char* const* args, int count);
  virtual int SetBuffering(int flag);
  virtual int GetBuffering();
  virtual int IsEmpty();
  virtual int GetLength();
  virtual void Clear();
  virtual int Flush();
  // The insert walk through WriteChars and WriteChar; 0 at the first failed
  // write, else 1.
  virtual int Format(const char* text, const char* const* args, int count);
  virtual int WriteChars(const char* chars, int count);
  virtual int WriteChar(char c);
  virtual int EmitText(std::string& text);

  uint16_t GetStyle() const { return m_wStyle; }
  uint16_t SetStyle(uint16_t style) { return m_wStyle = style; }
  uint16_t GetHelpId() const { return m_wHelpId; }
  uint16_t SetHelpId(uint16_t help) { return m_wHelpId = help; }

 protected:
  uint16_t m_wStyle;
  uint16_t m_wHelpId;
};

// Collects what is written and hands it to EmitText: a whole Write at once.
class CQvBufferReporter : public CQvReporter {
 public:
  explicit CQvBufferReporter(uint32_t value = 0);

  int Write(const char* text, const char* const* args, int count) override;
  int SetBuffering(int flag) override;
  int GetBuffering() override;
  int IsEmpty() override;
  int GetLength() override;
  void Clear() override;
  int Flush() override;
  int WriteChars(const char* chars, int count) override;
  int WriteChar(char c) override;

  const std::string& GetBuffer() const { return m_strBuffer; }

 protected:
  int16_t m_bBuffering = 0;
  std::string m_strBuffer;
};

// Where a message box's text goes: the program installs a real dialog; until
// then (and in tests) a capturing function. Answers the box's answer.
using QvMessageBoxFn = int (*)(const char* text, unsigned style, unsigned helpId);
QvMessageBoxFn QvSetMessageBoxFunction(QvMessageBoxFn fn);
QvMessageBoxFn QvGetMessageBoxFunction();

class CQvMessageBoxReporter : public CQvBufferReporter {
 public:
  explicit CQvMessageBoxReporter(uint32_t value = 0);
  int EmitText(std::string& text) override;
};

// Where debugger output goes: standard error unless replaced (tests capture).
using QvDebugOutputFn = void (*)(const char* text);
QvDebugOutputFn QvSetDebugOutputFunction(QvDebugOutputFn fn);
void QvOutputDebugString(const char* text);

class CQvLineBufferReporter : public CQvBufferReporter {
 public:
  explicit CQvLineBufferReporter(uint32_t value = 0) : CQvBufferReporter(value) {}
};

class CQvDebugReporter : public CQvLineBufferReporter {
 public:
  explicit CQvDebugReporter(uint32_t value = 0);
  int Write(const char* text, const char* const* args, int count) override;
  int EmitText(std::string& text) override;
};

class CQvReporterFilter : public CQvReporter {
 public:
  explicit CQvReporterFilter(uint32_t value = 0);
};

// Sends everything to the second target and then to the first; a null target
// stands for the current global output.
class CQvTeeReporter : public CQvReporterFilter {
 public:
  CQvTeeReporter(CQvReporter* first, CQvReporter* second, uint32_t value = 0);
  ~CQvTeeReporter() override;

  int Write(const char* text, const char* const* args, int count) override;
  int SetBuffering(int flag) override;
  int GetBuffering() override;
  int IsEmpty() override;
  int GetLength() override;
  void Clear() override;
  int Flush() override;
  int Format(const char* text, const char* const* args, int count) override;
  int WriteChars(const char* chars, int count) override;
  int WriteChar(char c) override;

 protected:
  CQvReporter* Resolve(CQvReporter* target);
  CQvReporter* m_pFirst;   // counted
  CQvReporter* m_pSecond;  // counted
};

class CQvMessageReporter : public CQvReporterFilter {
 public:
  explicit CQvMessageReporter(CQvReporter* target = nullptr, uint32_t value = 0);
  ~CQvMessageReporter() override;

  int Write(const char* text, const char* const* args, int count) override;
  int SetBuffering(int flag) override;
  int GetBuffering() override;
  int IsEmpty() override;
  int GetLength() override;
  void Clear() override;
  int Flush() override;
  int Format(const char* text, const char* const* args, int count) override;
  int WriteChars(const char* chars, int count) override;
  int WriteChar(char c) override;

  virtual int HasMessages();
  virtual int HasErrors();
  virtual int IsSevere();
  virtual int ResetCounts();
  virtual int SetSevere(int flag);
  virtual int Report(int id, int value1, int value2, const char* const* args, int count);
  virtual int WriteMessage(int id, int value1, int value2, const char* const* args, int count);
  virtual int GetPrefix(char* buffer, int room, int id, int value1, int value2,
                        const char* const* args, int count);
  virtual int GetMessageText(char* buffer, int room, int id, int value1, int value2,
                             const char* const* args, int count);
  virtual int GetSuffix(char* buffer, int room, int id, int value1, int value2,
                        const char* const* args, int count);

  CQvReporter* GetTarget() const { return m_pTarget; }
  int GetMessageCount() const { return m_nMessages; }
  int GetErrorCount() const { return m_nErrors; }

 protected:
  CQvReporter* Target();
  CQvReporter* m_pTarget;  // counted; null: the current global output
  // Counted as far as they go: 65536 messages must not read as none.
  int32_t m_nMessages = 0;
  int32_t m_nErrors = 0;
  int16_t m_bSevere = 0;
};

// ---------------------------------------------------------------- global cells

CQvReporter* QvGetGlobalOutput();
void QvSetGlobalOutput(CQvReporter* output);
CQvMessageReporter* QvGetGlobalReporter();
void QvSetGlobalReporter(CQvMessageReporter* reporter);
// The built-in defaults, which releasing never destroys.
CQvReporter* QvGetDefaultOutput();
CQvMessageReporter* QvGetDefaultReporter();

// The current output and reporter: the running task's own when it has one,
// else the global ones.
CQvReporter* QvGetOutput();
CQvMessageReporter* QvGetReporter();

// ---------------------------------------------------------------- writing

// Variable-argument forms take the count and then count const char* strings.
int QvWriteOutput(const char* text, int count, ...);
int QvOutputText(const char* text, int count, ...);
int QvWriteTo(CQvReporter* reporter, const char* text, int count, ...);
int QvWriteToArgs(const char* text, const char* const* args, int count, CQvReporter* reporter);
int QvWriteResourceText(CQvReporter* reporter, unsigned resourceId, int count, ...);
int QvWriteResourceTextArgs(unsigned resourceId, const char* const* args, int count,
                            CQvReporter* reporter);
int QvFormatTo(CQvReporter* reporter, const char* text, int count, ...);
int QvFormatToArgs(const char* text, const char* const* args, int count, CQvReporter* reporter);
int QvWriteChecked(CQvReporter* reporter, const char* text, const char* const* args, int count);
int QvFormatChecked(CQvReporter* reporter, const char* text, const char* const* args, int count);

int QvReportTo(CQvMessageReporter* reporter, int id, int value1, int value2, int count, ...);
int QvReportToArgs(int id, int value1, int value2, const char* const* args, int count,
                   CQvMessageReporter* reporter);

int QvHasMessages();
int QvHasErrors();
int QvIsSevere();
int QvSetSevere(int flag);
int QvResetReporterCounts();

// ---------------------------------------------------------------- inserts

// "%s" and "%1".."%9" insert arguments, "%x" writes x, a final "%" is
// dropped. Writes at most size - 1 characters and a NUL (nothing for a null
// buffer or size 0); answers the untruncated length.
int QvFormatInserts(char* buffer, int size, const char* text, const char* const* args, int count);
int QvFormatMessageText(char* buffer, int size, const char* text, int count, ...);
int QvFormatInsertsToString(std::string& out, const char* text, int count, ...);
std::string QvFormatInsertsString(const char* text, const char* const* args, int count);

// The text of a message id (then of -id); "unknown error (%1)" with the id
// when neither has one. Answers the length in the buffer.
int QvLoadMessageText(char* buffer, int size, int id, int value1, int value2,
                      const char* const* args, int count);

// ---------------------------------------------------------------- dump

// Raises the internal error before the library's start-up made it.
CDumpContext* QvGetDumpContext();
// Raises the internal error for a text of 2048 characters or more.
int QvDumpVPrintf(const char* format, va_list args);
// The two initialisers: a dump context writing to the given file, and one on
// no file, whose output goes to the debugging stream.
void QvInitDumpContext(CDumpContext* context, CFile* file);
void QvInitDebugDumpContext(CDumpContext* context);
