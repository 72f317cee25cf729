// The utility library's start-up and exit, and the small global cells that
// one module sets and others read.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Counted: the first call does the work and answers 0, later calls answer
// the earlier count. Loads the command framework and the interpreter from
// the module directory; a module or entry point that is missing raises the
// internal error and leaves the library not started.
int QVUTLINIT();
// Only the call that brings the count to 0 undoes the start-up.
void QVUTLEXIT();
}

int QvGetStartupCount();

// The interpreter's entry points bound at start-up (null before).
using QvHistoryCompletionFn = void (*)(uint32_t value);
using QvProcessHistoryFileFn = int (*)(const char* fileName, void* requestQueue,
                                       QvHistoryCompletionFn done, int lastFile,
                                       const char* statusText);
QvProcessHistoryFileFn QvGetProcessHistoryFileFunction();
QvProcessHistoryFileFn QvGetCommandLineProcessHistoryFileFunction();

// The application's router: shows the document named name of the templates
// that claim the object key (with the two flags); nonzero when one did.
using QvCommandRouterFn = int (*)(void* key, const char* name, int16_t a, int16_t b);
QvCommandRouterFn QvSetCommandRouter(QvCommandRouterFn router);
QvCommandRouterFn QvGetCommandRouter();

// With flag 1 one more user; any other flag resets the count.
int QvAddDdeUser(int flag);
int QvRemoveDdeUser();
int QvIsDdeLoaded();

// At most 259 characters are kept; null or empty empties the cell.
void QvSetSavedString(const char* text);
// Null when the cell is empty.
const char* QvGetSavedString();

int QvSetIdleUpdatePending(int flag);
int QvIsIdleUpdatePending();
int QvSetAuxValue(int value);
int QvGetAuxValue();
int QvSetAppStarted(int flag);
int QvIsAppStarted();

using QvCallHookFn = int16_t (*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint32_t);
QvCallHookFn QvSetCallHook(QvCallHookFn hook);
int16_t QvCallHook(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                   uint32_t g);

// Writes "CQvDocumentObject<number>" when the buffer is given, the number is
// not negative and the kind is 128 or more; answers the buffer, else null.
// The text is cut to size including its NUL.
char* QvFormatDocumentObjectName(char* buffer, size_t size, int kind, long number);
const char* QvGetDocumentObjectCountName();
