// The allocation counter of the failure-path tests: every operator new of the
// test program asks the save failure injection (safesave.h) whether this
// allocation is the one to fail, then takes its memory from the allocator
// that would have served it (the sanitizer's in the sanitized build).
#include <dlfcn.h>

#include <cstddef>
#include <new>

#include "safesave.h"

namespace {
using Plain = void* (*)(std::size_t);
using Aligned = void* (*)(std::size_t, std::align_val_t);

Plain g_new, g_newArray;
Aligned g_newAligned, g_newArrayAligned;

template <class Fn, class... Args>
void* Forward(Fn& next, const char* name, Args... args) {
  if (SaveAllocationFails()) throw std::bad_alloc();
  if (!next) next = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
  return next(args...);
}

template <class Fn>
void* ForwardNoThrow(Fn& next, const char* name, std::size_t size) noexcept {
  try {
    return Forward(next, name, size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

void* operator new(std::size_t size) { return Forward(g_new, "_Znwm", size); }
void* operator new[](std::size_t size) { return Forward(g_newArray, "_Znam", size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return ForwardNoThrow(g_new, "_Znwm", size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ForwardNoThrow(g_newArray, "_Znam", size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return Forward(g_newAligned, "_ZnwmSt11align_val_t", size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return Forward(g_newArrayAligned, "_ZnamSt11align_val_t", size, align);
}
