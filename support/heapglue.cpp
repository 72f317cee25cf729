/*
 * Routes the program's allocations to one shared pool, g_pool, and reports when that pool is
 * absent. QvHeapInit has to come first: it creates the pool through DefaultPool, while the
 * allocation calls never create it and answer null with a message instead. Messages and the fatal
 * exit go through two replaceable function pointers, which are never null because setting null
 * restores the default.
 */
#include "heapglue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pool.h"

namespace {

constexpr unsigned kPoolFlags = 0x8000;
// The two optional pool settings are "off" at these values and stay off.
constexpr int kSettingA = 0;
constexpr int kSettingB = -1;

const char kNoPoolText[] =
    "Memory management system has failed.  Save your work if possible and exit Vexo "
    "immediately.  Please contact Ostrelon Technical Support.";
const char kOversizeText[] =
    "Attempt to allocate oversize block has failed.  Save your work if possible and exit Vexo "
    "immediately.  Please contact Ostrelon Technical Support.";
const char kCannotInitText[] =
    "Can't initialize memory management system.  Please contact Ostrelon Technical Support.";
const char kFatalTitle[] = "Fatal System Error";
const char kMemoryTitle[] = "Memory Management Error";

vexo::heap::Pool* g_pool = nullptr;

void DefaultMessage(const char* text, const char* title) {
  std::fprintf(stderr, "%s: %s\n", title, text);
}

void DefaultFatalExit(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  // Ends the process at once, without running atexit handlers or static destructors.
  std::_Exit(3);
}

QvHeapMessageFn g_message = DefaultMessage;
QvFatalExitFn g_fatal = DefaultFatalExit;

vexo::heap::Pool* DefaultPool() {
  // The test and the creation share one section, so two threads starting together cannot make two
  // pools. After a failed creation g_pool stays null and a later call tries again.
  if (!vexo::heap::EnterSection()) return nullptr;
  if (!g_pool) {
    g_pool = vexo::heap::CreatePool(kPoolFlags);
    if (g_pool) {
      if (kSettingA != 0) vexo::heap::ApplySetting(g_pool, 0, kSettingA);
      if (kSettingB != -1) vexo::heap::ApplySetting(g_pool, 1, kSettingB);
    }
  }
  vexo::heap::Pool* p = g_pool;
  vexo::heap::LeaveSection();
  return p;
}

}  // namespace

extern "C" int QvHeapInit() {
  if (!DefaultPool()) {
    g_message(kCannotInitText, kFatalTitle);
    g_fatal("ABNORMAL PROGRAM TERMINATION");
    return 0;  // only when the fatal exit was replaced and returned
  }
  return 1;
}

extern "C" void* QvHeapAlloc(size_t size) {
  if (!g_pool) {
    g_message(kNoPoolText, kFatalTitle);
    return nullptr;
  }
  return vexo::heap::Alloc(g_pool, size, false);
}

extern "C" void* QvHeapAllocArray(size_t count, size_t size) {
  // Dividing avoids the overflow it tests for, and a zero size must not reach the division.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  size_t bytes = count * size;
  if (!g_pool) {
    // The wording depends on the product: 10 * 10 = 100 bytes gets the missing-pool text, 256 *
    // 256 = 65536 the oversize one.
    g_message(bytes >= 65536 ? kOversizeText : kNoPoolText,
              bytes >= 65536 ? kMemoryTitle : kFatalTitle);
    return nullptr;
  }
  return vexo::heap::Alloc(g_pool, bytes, true);
}

extern "C" void QvHeapFree(void* block) {
  if (block) vexo::heap::Free(block);
}

extern "C" void* QvHeapRealloc(void* block, size_t size) {
  if (!block) return QvHeapAlloc(size);
  if (size == 0) {
    vexo::heap::Free(block);
    return nullptr;
  }
  return vexo::heap::Realloc(g_pool, block, size);
}

extern "C" QvHeapMessageFn QvSetHeapMessageOutput(QvHeapMessageFn fn) {
  QvHeapMessageFn old = g_message;
  // The previous function is answered so that a caller can put it back later.
  g_message = fn ? fn : DefaultMessage;
  return old;
}

extern "C" QvFatalExitFn QvSetFatalExit(QvFatalExitFn fn) {
  QvFatalExitFn old = g_fatal;
  g_fatal = fn ? fn : DefaultFatalExit;
  return old;
}
