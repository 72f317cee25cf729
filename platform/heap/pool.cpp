#include "pool.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#ifndef VEXO_SANITIZED
#include <mimalloc.h>
#endif

namespace vexo::heap {

namespace {
std::recursive_mutex& Section() {
  static std::recursive_mutex m;
  return m;
}
std::atomic<bool> g_failNextCreate{false};
}  // namespace

struct Pool {
#ifndef VEXO_SANITIZED
  mi_heap_t* heap;
  // A mimalloc heap belongs to the thread that made it: the toolkit's own
  // threads allocate from their thread's heap instead, which any thread may
  // free into all the same.
  std::thread::id owner;
  bool Owned() const { return std::this_thread::get_id() == owner; }
#endif
};

bool EnterSection() {
  Section().lock();
  return true;
}

void LeaveSection() { Section().unlock(); }

Pool* CreatePool(unsigned /*flags*/) {
  if (g_failNextCreate.exchange(false)) return nullptr;
  // Not through operator new: the program routes that through this pool.
  void* memory = std::malloc(sizeof(Pool));
  if (!memory) return nullptr;
  auto* p = new (memory) Pool;
#ifndef VEXO_SANITIZED
  p->heap = mi_heap_new();
  p->owner = std::this_thread::get_id();
  if (!p->heap) {
    p->~Pool();
    std::free(p);
    return nullptr;
  }
#endif
  return p;
}

void ApplySetting(Pool*, int, int) {}

void DestroyPool(Pool* pool) {
  if (!pool) return;
#ifndef VEXO_SANITIZED
  mi_heap_delete(pool->heap);  // live blocks move to the default heap
#endif
  pool->~Pool();
  std::free(pool);
}

void* Alloc(Pool* pool, size_t size, bool zeroed) {
#ifndef VEXO_SANITIZED
  if (!pool->Owned()) return zeroed ? mi_zalloc(size) : mi_malloc(size);
  return zeroed ? mi_heap_zalloc(pool->heap, size) : mi_heap_malloc(pool->heap, size);
#else
  (void)pool;
  return zeroed ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
#endif
}

void Free(void* block) {
#ifndef VEXO_SANITIZED
  mi_free(block);
#else
  std::free(block);
#endif
}

void* Realloc(Pool* pool, void* block, size_t size) {
#ifndef VEXO_SANITIZED
  if (!pool->Owned()) return mi_realloc(block, size);
  return mi_heap_realloc(pool->heap, block, size);
#else
  (void)pool;
  return std::realloc(block, size);
#endif
}

void FailNextCreate() { g_failNextCreate = true; }

}  // namespace vexo::heap
