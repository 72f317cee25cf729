// One memory pool for the whole program, as the heap glue needs it: plain and
// zero-filled blocks of any size, free and resize. Over a mimalloc heap in
// normal builds; over the C allocator in the sanitized build, so that
// AddressSanitizer sees every block.
#pragma once

#include <cstddef>

namespace vexo::heap {

struct Pool;

// Serialises pool creation; answers false when the section cannot be entered.
bool EnterSection();
void LeaveSection();

// A new pool, or null when it cannot be made. The flag word and the two
// settings are accepted for the callers' sake; this allocator needs none.
Pool* CreatePool(unsigned flags);
void ApplySetting(Pool* pool, int which, int value);
// Frees the pool itself; its blocks are the owners' to free first.
void DestroyPool(Pool* pool);

void* Alloc(Pool* pool, size_t size, bool zeroed);
void Free(void* block);
void* Realloc(Pool* pool, void* block, size_t size);

// Makes the next CreatePool fail, so the callers' failure paths can be run.
void FailNextCreate();

}  // namespace vexo::heap
