// Every allocation of the process, the libraries' and Qt's included, goes
// through the heap glue, so that objects crossing modules live in one heap:
// the program's library comes first in the list of every library it loads,
// so these operators replace the run time's everywhere. A failed allocation
// throws std::bad_alloc, which the library's handlers report as the
// out-of-memory message.
#include <atomic>
#include <new>

#include "heapglue.h"

namespace {
std::atomic<bool> g_poolMade{false};

void* Allocate(std::size_t size) {
  // The first allocation of the process makes the pool (which allocates
  // nothing through this operator).
  if (!g_poolMade.load(std::memory_order_acquire) && !g_poolMade.exchange(true)) QvHeapInit();
  for (;;) {
    if (void* p = QvHeapAlloc(size ? size : 1)) return p;
    if (std::new_handler handler = std::get_new_handler()) handler();
    else throw std::bad_alloc();
  }
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { QvHeapFree(p); }
void operator delete[](void* p) noexcept { QvHeapFree(p); }
void operator delete(void* p, std::size_t) noexcept { QvHeapFree(p); }
void operator delete[](void* p, std::size_t) noexcept { QvHeapFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { QvHeapFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { QvHeapFree(p); }
