/*
 * Starts and stops the utility library by counting calls, binds entry points of two modules it
 * loads, and keeps small process-wide cells that other modules set and read. QVUTLINIT fills the
 * single LibraryState, the getters hand out what it holds, and the QVUTLEXIT that brings the count
 * to 0 clears the bound pointers again. The dump functions need a started library; the cells work
 * without one, though a start empties the saved string.
 */
#include "qvinit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "errmsg.h"
#include "modload.h"
#include "modules.h"
#include "qvexcept.h"
#include "qvlock.h"
#include "qvreport.h"

namespace {
struct LibraryState {
  int16_t count = 0;
  HQVMODULE cmd = nullptr;
  HQVMODULE interp = nullptr;
  QvCloseObjectFn closeObject = nullptr;
  QvProcessHistoryFileFn processHistory = nullptr;
  QvProcessHistoryFileFn commandLineHistory = nullptr;
  bool messagesJoined = false;
  std::unique_ptr<CDynLinkLibrary> module;
  std::unique_ptr<CDumpContext> dump;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

// Also serves a start-up that failed halfway, when some members are still null. The module object
// and messagesJoined are left alone, since both are set up once per process.
void Unbind(LibraryState& s) {
  s.closeObject = nullptr;
  s.processHistory = nullptr;
  s.commandLineHistory = nullptr;
  // The framework goes first: its objects may still call into the
  // interpreter while they are torn down, never the other way round.
  QvFreeModule(s.cmd);
  s.cmd = nullptr;
  QvFreeModule(s.interp);
  s.interp = nullptr;
  s.dump.reset();
}

HQVMODULE LoadOrRaise(const char* name) {
  HQVMODULE m = QvLoadModule(name);
  if (!m) {
    const std::string reason = "the module " + std::string(name) + " cannot be loaded: " +
                               QvModuleError();
    // The exception keeps its own copy of the text, so the local string may go while the stack
    // unwinds.
    QvThrowInternalError(reason.c_str());
  }
  return m;
}

void* BindOrRaise(HQVMODULE m, const char* module, const char* name) {
  void* p = QvGetProcAddress(m, name);
  if (!p) {
    const std::string reason =
        "the module " + std::string(module) + " cannot be bound: " + QvModuleError();
    QvThrowInternalError(reason.c_str());
  }
  return p;
}

QvCommandRouterFn g_router = nullptr;
int16_t g_ddeUsers = 0;
char g_savedString[260] = {};
int16_t g_idlePending = 0;
int16_t g_auxValue = 0;
int16_t g_appStarted = 0;
QvCallHookFn g_callHook = nullptr;
}  // namespace

extern "C" int QVUTLINIT() {
  LibraryState& s = State();
  // The first call answers 0, the second 1, the third 2. The count becomes 1 before any loading,
  // so a call made from within the start-up returns here instead of starting again.
  if (s.count > 0) return s.count++;
  s.count = 1;
  try {
    // The message texts and this library's module object join the chains
    // once per process; a start after a full exit finds them there.
    if (!s.messagesJoined) {
      QVERRMSGINIT();
      s.messagesJoined = true;
    }
    if (!s.module) s.module = std::make_unique<CDynLinkLibrary>(
          "QVUTL", nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&QVUTLINIT)));
    if (!s.dump) s.dump = std::make_unique<CDumpContext>();
    s.cmd = LoadOrRaise("qvcmd");
    s.closeObject = reinterpret_cast<QvCloseObjectFn>(BindOrRaise(s.cmd, "qvcmd", "QvCloseObject"));
    s.interp = LoadOrRaise("qvint");
    s.processHistory =
        reinterpret_cast<QvProcessHistoryFileFn>(BindOrRaise(s.interp, "qvint", "PROCESSHISTORYFILE"));
    s.commandLineHistory = reinterpret_cast<QvProcessHistoryFileFn>(
        BindOrRaise(s.interp, "qvint", "COMMANDLINEPROCESSHISTORYFILE"));
  } catch (...) {
    // A failed start-up leaves nothing bound and the library not started, so
    // that a later call tries again and no caller runs through a null entry.
    Unbind(s);
    s.count = 0;
    throw;
  }
  g_savedString[0] = '\0';
  return 0;
}

extern "C" void QVUTLEXIT() {
  LibraryState& s = State();
  // Extra calls are ignored, so the count never falls below 0. After two starts the first exit
  // takes 2 to 1 and returns; the second reaches 0 and unbinds.
  if (s.count <= 0) return;
  if (--s.count > 0) return;
  Unbind(s);
  QVERRMSGEXIT();
}

int QvGetStartupCount() { return State().count; }

QvCloseObjectFn QvGetCloseObjectFunction() { return State().closeObject; }
QvProcessHistoryFileFn QvGetProcessHistoryFileFunction() { return State().processHistory; }
QvProcessHistoryFileFn QvGetCommandLineProcessHistoryFileFunction() {
  return State().commandLineHistory;
}

CDumpContext* QvGetDumpContext() {
  CDumpContext* dc = State().dump.get();
  if (!dc) QvThrowInternalError("the dump context was used before the utility library started");
  return dc;
}

int QvDumpVPrintf(const char* format, va_list args) {
  CDumpContext* dc = QvGetDumpContext();
  char buffer[2048];
  int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  // vsnprintf answers the length without the NUL: 2047 characters just fit, 2048 raise. The check
  // comes before the output, so a cut line is never written.
  if (n < 0 || n >= static_cast<int>(sizeof buffer))
    QvThrowInternalError("a dump line is 2048 characters or longer");
  *dc << buffer;
  return n;
}

void QvInitDumpContext(CDumpContext* context, CFile* file) {
  if (context) context->SetFile(file);
}

void QvInitDebugDumpContext(CDumpContext* context) {
  if (context) context->SetFile(nullptr);
}

// Answers the router just set, not the one before; a caller that wants to put the old one back
// must fetch it first.
QvCommandRouterFn QvSetCommandRouter(QvCommandRouterFn router) { return g_router = router; }
QvCommandRouterFn QvGetCommandRouter() { return g_router; }

int QvAddDdeUser(int flag) {
  if (flag == 1) ++g_ddeUsers;
  else g_ddeUsers = 0;
  return g_ddeUsers;
}
int QvRemoveDdeUser() {
  if (g_ddeUsers > 0) --g_ddeUsers;
  return g_ddeUsers;
}
int QvIsDdeLoaded() { return g_ddeUsers > 0 ? 1 : 0; }

void QvSetSavedString(const char* text) {
  if (!text) {
    g_savedString[0] = '\0';
    return;
  }
  // 260 bytes less the NUL leave 259, so a text of 300 bytes keeps its first 259.
  size_t n = std::min(std::strlen(text), sizeof g_savedString - 1);
  std::memcpy(g_savedString, text, n);
  g_savedString[n] = '\0';
}
// Hands out the cell itself, not a copy: the next QvSetSavedString changes the text behind the
// pointer.
const char* QvGetSavedString() { return g_savedString[0] ? g_savedString : nullptr; }

// The cell is 16 bits wide and the answer is what was stored, so 65536 comes back as 0.
int QvSetIdleUpdatePending(int flag) { return g_idlePending = static_cast<int16_t>(flag); }
int QvIsIdleUpdatePending() { return g_idlePending; }
int QvSetAuxValue(int value) { return g_auxValue = static_cast<int16_t>(value); }
int QvGetAuxValue() { return g_auxValue; }
int QvSetAppStarted(int flag) { return g_appStarted = static_cast<int16_t>(flag); }
int QvIsAppStarted() { return g_appStarted; }

QvCallHookFn QvSetCallHook(QvCallHookFn hook) { return g_callHook = hook; }
int16_t QvCallHook(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                   uint32_t g) {
  return g_callHook ? g_callHook(a, b, c, d, e, f, g) : 0;
}

char* QvFormatDocumentObjectName(char* buffer, size_t size, int kind, long number) {
  if (!buffer || size == 0 || number < 0 || kind < 128) return nullptr;
  // Kind 128 with number 7 gives CQvDocumentObject7. The prefix takes 17 characters, so a size of
  // 18 or less loses the digits, and the buffer is still answered.
  std::snprintf(buffer, size, "CQvDocumentObject%ld", number);
  return buffer;
}

const char* QvGetDocumentObjectCountName() { return "CQvDocumentObjectCount"; }
