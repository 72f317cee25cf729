/*
 * Provides length-prefixed memory blocks, status-code wrappers for tables built on them, string
 * helpers, missing-value bit patterns, binary heaps and a string hash. A block pointer addresses
 * the bytes after a 4-byte length, so blocks must be released through the functions here and not
 * with free. The heap functions work in place on the caller's array of 32-bit values; the caller
 * keeps the count and must pass the same compare function and order each time.
 */
#include "qvblock.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "modules.h"

namespace {
constexpr size_t kHeader = 4;

unsigned char* Base(void* block) { return static_cast<unsigned char*>(block) - kHeader; }
}  // namespace

// Because of calloc the contents start as zeros. A size of 0 still gives a non-null block, with
// just the header behind it.
void* QvBlockAlloc(uint32_t n) {
  if (n > QV_BLOCK_MAX) return nullptr;
  auto* base = static_cast<unsigned char*>(std::calloc(1, n + kHeader));
  if (!base) return nullptr;
  std::memcpy(base, &n, sizeof n);
  return base + kHeader;
}

void QvBlockFree(void* block) {
  if (block) std::free(Base(block));
}

uint32_t QvBlockSize(const void* block) {
  if (!block) return 0;
  uint32_t n;
  std::memcpy(&n, static_cast<const unsigned char*>(block) - kHeader, sizeof n);
  return n;
}

void* QvBlockRealloc(void* block, uint32_t n) {
  if (n > QV_BLOCK_MAX) return nullptr;
  if (!block) return QvBlockAlloc(n);
  uint32_t old = QvBlockSize(block);
  // Shrinking keeps the block and its recorded length: a 100-byte block resized to 40 still
  // reports 100, and growing it to 80 later moves nothing.
  if (old >= n) return block;
  void* grown = QvBlockAlloc(n);
  // The old block stays valid and owned by the caller when growing fails.
  if (!grown) return nullptr;
  std::memcpy(grown, block, old);
  QvBlockFree(block);
  return grown;
}

int QvBlockResize(void*& block, uint32_t n) {
  void* result = QvBlockRealloc(block, n);
  if (!result) return 1;
  block = result;
  return 0;
}

void QvMakeResourceString(std::string* storage, unsigned resourceId) {
  // Constructs the string in raw memory, so storage must not already hold a live string, and the
  // caller has to destroy it in the end.
  new (storage) std::string();
  if (resourceId) CDynLinkLibrary::LoadString(resourceId, *storage);
}

void QvLoadStringOrEmpty(std::string& text, unsigned resourceId) {
  text.clear();
  // Clearing again drops whatever a failed load may have left in text.
  if (resourceId && !CDynLinkLibrary::LoadString(resourceId, text)) text.clear();
}

// The set is a list of single characters, not a substring: stripping " -" from "1 - 2" leaves
// "12".
void QvStripChars(const std::string& set, std::string& text) {
  if (set.empty() || text.empty()) return;
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (set.find(c) == std::string::npos) kept.push_back(c);
  text.swap(kept);
}

// ---------------------------------------------------------------- status and tables

int QvStatusFromBool(int flag) { return flag ? QV_STATUS_OK : QV_STATUS_BAD; }

int QvTableAlloc(uint32_t size, void** block) {
  if (!block) return QV_STATUS_BAD;
  void* made = QvBlockAlloc(size);
  if (!made) return QV_STATUS_NOMEM;
  *block = made;
  return QV_STATUS_OK;
}

int QvTableFree(void** block) {
  if (!block || !*block) return QV_STATUS_BAD;
  QvBlockFree(*block);
  *block = nullptr;
  return QV_STATUS_OK;
}

// oldSize is the caller's own count, which may be below the block's recorded length. Going from 40
// to 80 in a block recorded as 100 reuses it and clears bytes 40 to 79.
int QvTableRealloc(void** block, uint32_t newSize, uint32_t oldSize) {
  if (!block || !*block || !newSize || !oldSize) return QV_STATUS_BAD;
  void* made = QvBlockRealloc(*block, newSize);
  if (!made) return QV_STATUS_NOMEM;
  // A reused block may hold old bytes past oldSize; the grown part starts zero.
  if (newSize > oldSize) std::memset(static_cast<unsigned char*>(made) + oldSize, 0, newSize - oldSize);
  *block = made;
  return QV_STATUS_OK;
}

// ---------------------------------------------------------------- missing values

namespace {
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
}  // namespace

float QvGetMissingFloat() { return FromBits(QvMissingFloatBits); }
float QvGetEmptyFloat() { return FromBits(QvEmptyFloatBits); }
float QvGetFloatPattern3() { return FromBits(QvFloatPattern3Bits); }
float QvGetFloatPattern4() { return FromBits(QvFloatPattern4Bits); }
double QvGetMissingDouble() {
  double d;
  std::memcpy(&d, &QvMissingDoubleBits, sizeof d);
  return d;
}

// Bits are compared instead of values, so a NaN pattern can match itself, and 0.0 does not match
// the bits of -0.0.
bool QvIsFloatPattern(float value, uint32_t bits) {
  uint32_t v;
  std::memcpy(&v, &value, sizeof v);
  return v == bits;
}

bool QvIsMissingDouble(double value) {
  uint64_t v;
  std::memcpy(&v, &value, sizeof v);
  return v == QvMissingDoubleBits;
}

// ---------------------------------------------------------------- heaps

namespace {
// Whether a belongs after b in the heap's order.
bool After(QvCompareFn compare, int order, uint32_t a, uint32_t b) {
  // An answer of 2 from compare means its first argument belongs after its second; a nonzero low
  // byte in order swaps the arguments and so reverses the heap.
  return (order & 0xFF) ? compare(b, a, 0, 0) == 2 : compare(a, b, 0, 0) == 2;
}

// Positions count from 1, so the children of i are 2i and 2i + 1 and each array access subtracts
// 1. Both subtrees below start must already be heaps; the element sinks until neither child
// belongs before it.
void SiftDown(uint32_t* a, uint32_t count, uint32_t start, QvCompareFn compare, int order) {
  uint32_t i = start;
  for (;;) {
    uint32_t left = 2 * i, right = left + 1, first = i;
    if (left <= count && After(compare, order, a[first - 1], a[left - 1])) first = left;
    if (right <= count && After(compare, order, a[first - 1], a[right - 1])) first = right;
    if (first == i) return;
    std::swap(a[i - 1], a[first - 1]);
    i = first;
  }
}
}  // namespace

int QvHeapSiftDown(uint32_t* array, uint32_t count, uint32_t start, QvCompareFn compare, int order) {
  if (!array || start == 0 || !compare) return QV_STATUS_BAD;
  if (count <= 1 || start > count) return QV_STATUS_OK;
  SiftDown(array, count, start, compare, order);
  return QV_STATUS_OK;
}

int QvHeapSiftUp(uint32_t* array, uint32_t count, uint32_t capacity, QvCompareFn compare, int order,
                 uint32_t value) {
  if (!array || capacity == 0 || !compare) return QV_STATUS_BAD;
  if (count >= capacity) return QV_STATUS_BAD;
  // The new value goes in just past the count elements and climbs by halving its position: 5, 2,
  // 1. The caller must then raise its own count by one.
  uint32_t i = count + 1;
  array[i - 1] = value;
  while (i > 1 && After(compare, order, array[i / 2 - 1], array[i - 1])) {
    std::swap(array[i / 2 - 1], array[i - 1]);
    i /= 2;
  }
  return QV_STATUS_OK;
}

int QvHeapRemove(uint32_t* array, uint32_t count, QvCompareFn compare, int order, uint32_t value) {
  if (!array || !compare) return QV_STATUS_BAD;
  for (uint32_t i = 1; i <= count; ++i) {
    if (array[i - 1] != value) continue;
    // The last element fills the gap left by the first match. The caller must lower its own count
    // after success.
    array[i - 1] = array[count - 1];
    uint32_t n = count - 1;
    if (i <= n) {
      SiftDown(array, n, i, compare, order);
      // The moved element may also belong above its new place.
      while (i > 1 && After(compare, order, array[i / 2 - 1], array[i - 1])) {
        std::swap(array[i / 2 - 1], array[i - 1]);
        i /= 2;
      }
    }
    return QV_STATUS_OK;
  }
  return QV_STATUS_BAD;
}

// The array must already be a heap, as none is built here. Each pass moves the root behind the
// shrinking heap, so the result runs opposite to heap order: with 2 meaning "greater" and order 0,
// the heap 1, 2, 3 becomes 3, 2, 1.
int QvHeapSort(uint32_t* array, uint32_t count, QvCompareFn compare, int order, int sortFlag) {
  if ((sortFlag & 0xFF) == 0) return QV_STATUS_BAD;
  if (!array || !compare) return QV_STATUS_BAD;
  for (uint32_t n = count; n > 1; --n) {
    std::swap(array[0], array[n - 1]);
    SiftDown(array, n - 1, 1, compare, order);
  }
  return QV_STATUS_OK;
}

uint32_t QvHashStrings(const char* const* strings) {
  uint32_t h = 0;
  if (!strings) return 0;
  for (; *strings; ++strings) {
    const auto* p = reinterpret_cast<const unsigned char*>(*strings);
    size_t n = std::strlen(*strings);
    for (size_t i = 0; i < n; i += 4) {
      uint32_t group = 0;
      // Packs up to four bytes, lowest first, whatever the machine's byte order; "abcd" gives
      // 0x64636261. Each string starts a new group, so "ab", "c" hashes differently from "abc",
      // while an empty string leaves the hash as it was.
      for (size_t k = 0; k < 4 && i + k < n; ++k) group |= static_cast<uint32_t>(p[i + k]) << (8 * k);
      // Rotates left by 5 bits before mixing, which makes the result depend on the order of the
      // groups.
      h = (h << 5 | h >> 27) ^ group;
    }
  }
  return h;
}
