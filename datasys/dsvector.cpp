/*
 * Stores a column of floats, longs or 32-byte strings as a table of blocks, so a long column needs
 * no single large allocation. Callers count rows from 1, and BlockOf and IndexOf turn a row into a
 * block and a place within it. Once a vector exists, its length changes through Resize, which
 * keeps the rows that remain. A vector with rows keeps its layout even if the block size changes
 * later, so copies between two vectors move runs bounded by both layouts. Functions taking a
 * holder may replace or null the caller's pointer, and refCount tells them whether the vector is
 * shared.
 */
#include "dsvector.h"

#include <algorithm>
#include <cstring>

#include "dsservices.h"
#include "heapglue.h"

namespace vexo::datasys {
namespace {

// Bytes per full block, used when a vector is laid out; a vector that has rows goes by its own
// perBlock instead.
uint16_t g_blockSize = 32768;
long g_failAfter = 0;

// Fails one allocation and then switches itself off: with g_failAfter at 3, two requests pass, the
// third fails and later ones pass again.
bool InjectedFailure() {
  if (g_failAfter <= 0) return false;
  return --g_failAfter == 0;
}

// How new elements begin: zero bytes, the missing pattern, or whatever the
// allocator gives, for a producer that writes every one of them itself.
enum class Init { zero, missing, unset };

// Every allocation of this module goes through here, so the heap glue's pool
// exists before the first one and failures can be injected in one place.
void* Allocate(size_t bytes, Init init = Init::zero) {
  // Set up once, at the first request. If the pool can't be made, this and later requests answer
  // null.
  static const bool ready = QvHeapInit() != 0;
  if (!ready || InjectedFailure()) return nullptr;
  // At least one byte is requested, so a null answer means failure and not an empty request.
  return init == Init::unset ? QvHeapAlloc(bytes ? bytes : 1) : QvHeapAllocArray(1, bytes ? bytes : 1);
}

void* Reallocate(void* block, size_t bytes) {
  if (!block) return Allocate(bytes);
  if (InjectedFailure()) return nullptr;
  return QvHeapRealloc(block, bytes ? bytes : 1);
}

void Release(void* block) { QvHeapFree(block); }

bool ValidType(char t) { return t == 'F' || t == 'L' || t == 'S'; }
// Types other than 'S' count as four bytes, so code that must refuse an unknown type asks
// ValidType first.
size_t ElementSize(char t) { return t == 'S' ? 32 : 4; }

// Derives the rows per block from the current block size. With 32768 bytes a float block holds
// 8192 rows and gets shift 13, a string block 1024 rows and shift 10. A size such as 65532 gives
// 16383 floats, no power of two, so the shift stays -1 and BlockOf and IndexOf divide instead.
void SetLayout(DSVector* v) {
  int32_t e = static_cast<int32_t>(g_blockSize / ElementSize(v->type));
  if (e < 1) e = 1;
  v->perBlock = e;
  v->perBlockShift = -1;
  if ((e & (e - 1)) == 0) {
    int8_t s = 0;
    while ((int32_t{1} << s) < e) ++s;
    v->perBlockShift = s;
  }
}

// Rounds up, in 64 bits so that adding perBlock to a count near the int32 limit can't overflow.
int32_t BlocksFor(const DSVector* v, int64_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>((count + v->perBlock - 1) / v->perBlock);
}

// Rows start at 1 and blocks at 0: with 8192 rows per block, row 8192 is in block 0 and row 8193
// opens block 1. The caller must pass n of at least 1, since 0 would wrap to a huge unsigned
// value.
int32_t BlockOf(const DSVector* v, int32_t n) {
  uint32_t i = static_cast<uint32_t>(n - 1);
  return v->perBlockShift >= 0 ? static_cast<int32_t>(i >> v->perBlockShift)
                               : static_cast<int32_t>(i / static_cast<uint32_t>(v->perBlock));
}

int32_t IndexOf(const DSVector* v, int32_t n) {
  uint32_t i = static_cast<uint32_t>(n - 1);
  return v->perBlockShift >= 0 ? static_cast<int32_t>(i & (static_cast<uint32_t>(v->perBlock) - 1))
                               : static_cast<int32_t>(i % static_cast<uint32_t>(v->perBlock));
}

// The last block holds the remainder: 20000 floats at 8192 per block give lengths 8192, 8192 and
// 3616. This is the number of rows in use, which can be less than lastCapacity.
int32_t LengthOfBlock(const DSVector* v, int32_t k) {
  int32_t g = BlocksFor(v, v->count);
  if (k < 0 || k >= g) return 0;
  if (k < g - 1) return v->perBlock;
  return v->count - (g - 1) * v->perBlock;
}

// Checks that the block exists but not that n lies within the count; callers compare n with the
// count where that matters.
char* ElementAt(const DSVector* v, int32_t n) {
  int32_t b = BlockOf(v, n);
  if (!v->blocks || b >= v->blockCount || !v->blocks[b]) return nullptr;
  return static_cast<char*>(v->blocks[b]) + static_cast<size_t>(IndexOf(v, n)) * ElementSize(v->type);
}

// Bytes of 0xFF make a float a NaN, and a zero first byte makes a string empty. Longs are not
// touched, so they keep the zero the allocation gave them.
void FillElements(DSVector* v, char* start, int32_t elements) {
  if (elements <= 0) return;
  if (v->type == 'F') {
    std::memset(start, 0xFF, static_cast<size_t>(elements) * 4);
  } else if (v->type == 'S') {
    for (int32_t i = 0; i < elements; ++i) start[static_cast<size_t>(i) * 32] = 0;
  }
}

void FreeBlocks(DSVector* v) {
  if (v->blocks) {
    for (int32_t i = 0; i < v->blockCount; ++i) Release(v->blocks[i]);
    Release(v->blocks);
  }
  v->blocks = nullptr;
  v->blockCount = 0;
  v->lastCapacity = 0;
}

// Lays out count elements in a vector that has none.
int LayOut(DSVector* v, int32_t count, Init init) {
  v->reserved = 0;
  if (count <= 0) {
    v->count = 0;
    v->blockCount = 0;
    v->blocks = nullptr;
    v->lastCapacity = 0;
    return kDSOk;
  }
  if (!ValidType(v->type)) return kDSBadType;
  SetLayout(v);
  const size_t es = ElementSize(v->type);
  const int32_t g = BlocksFor(v, count);
  const int32_t lastLen = count - (g - 1) * v->perBlock;
  void** table = static_cast<void**>(Allocate(sizeof(void*) * static_cast<size_t>(g)));
  if (!table) {
    v->count = 0;
    v->blockCount = 0;
    return kDSOutOfMemory;
  }
  for (int32_t i = 0; i < g; ++i) {
    int32_t len = i < g - 1 ? v->perBlock : lastLen;
    table[i] = Allocate(static_cast<size_t>(len) * es, init);
    if (!table[i]) {
      for (int32_t j = 0; j < i; ++j) Release(table[j]);
      Release(table);
      v->count = 0;
      v->blockCount = 0;
      v->blocks = nullptr;
      return kDSLayoutFailed;
    }
    if (init == Init::missing) FillElements(v, static_cast<char*>(table[i]), len);
  }
  v->blocks = table;
  v->blockCount = g;
  v->count = count;
  v->lastCapacity = lastLen;
  return kDSOk;
}

// The header comes zeroed, so a new vector starts with refCount 0, no blocks and no rows.
DSVector* NewHeader(char type) {
  auto* v = static_cast<DSVector*>(Allocate(sizeof(DSVector)));
  if (!v) return nullptr;
  v->type = type;
  if (ValidType(type)) SetLayout(v);
  return v;
}

DSVector* MakeVector(int32_t count, char type, Init init) {
  // An unknown type is accepted for an empty vector, because no element has to be sized yet.
  if (count > 0 && !ValidType(type)) return nullptr;
  DSVector* v = NewHeader(type);
  if (!v) return nullptr;
  if (LayOut(v, count, init) != kDSOk) {
    Release(v);
    return nullptr;
  }
  return v;
}

// Grows the last block's room to at least `needed` elements. Room grows
// geometrically so that filling a column row by row copies each block only
// a few times; the bytes past the count stay zero (for unset elements, the
// bytes past `needed`).
bool EnsureLastCapacity(DSVector* v, int32_t needed, Init init) {
  if (needed <= v->lastCapacity) return true;
  const size_t es = ElementSize(v->type);
  int32_t room = std::max<int32_t>(needed, std::min<int64_t>(v->perBlock, int64_t{v->lastCapacity} * 2));
  room = std::min(room, v->perBlock);
  room = std::max(room, needed);
  // A reference into the block table, so storing the grown block below updates the vector itself.
  // Until then a failed reallocation leaves the old block in place.
  void*& last = v->blocks[v->blockCount - 1];
  void* grown = Reallocate(last, static_cast<size_t>(room) * es);
  if (!grown) return false;
  const int32_t zeroFrom = init == Init::unset ? needed : v->lastCapacity;
  std::memset(static_cast<char*>(grown) + static_cast<size_t>(zeroFrom) * es, 0,
              static_cast<size_t>(room - zeroFrom) * es);
  last = grown;
  v->lastCapacity = room;
  return true;
}

// Brings the vector to m rows and keeps the first min(n, m). Rows past the count in the last block
// are kept zeroed, so growth with Init::zero inside existing room needs no clearing. Growth that
// fails leaves the count and the existing rows as they were.
int Resize(DSVector* v, int32_t m, Init init) {
  const bool fill = init == Init::missing;
  const int32_t n = v->count;
  if (m < 0) return kDSOutOfRange;
  // An empty vector is laid out afresh and so takes up the current block size; one with rows keeps
  // its own.
  if (n <= 0) {
    FreeBlocks(v);
    return LayOut(v, m, init);
  }
  if (m == n) return kDSOk;
  if (!ValidType(v->type)) return kDSBadType;
  if (m == 0) {
    FreeBlocks(v);
    v->count = 0;
    return kDSOk;
  }
  const size_t es = ElementSize(v->type);
  const int32_t gOld = v->blockCount;
  const int32_t gNew = BlocksFor(v, m);
  const int32_t e = v->perBlock;
  if (gNew == gOld) {
    // Rows held by the blocks before the last one, so m - base is the length wanted in the last
    // block.
    const int32_t base = (gOld - 1) * e;
    char* last;
    if (m > n) {
      if (!EnsureLastCapacity(v, m - base, init)) return kDSOutOfMemory;
      last = static_cast<char*>(v->blocks[gOld - 1]);
      if (fill) FillElements(v, last + static_cast<size_t>(n - base) * es, m - n);
    } else {
      // Clear what the shrink gives up, so a later growth never shows it.
      last = static_cast<char*>(v->blocks[gOld - 1]);
      std::memset(last + static_cast<size_t>(m - base) * es, 0, static_cast<size_t>(n - m) * es);
    }
    v->count = m;
    return kDSOk;
  }
  // From 8000 to 20000 floats at 8192 per block, two blocks of 8192 and 3616 rows are made, and
  // the old last block is widened to 8192 with its last 192 rows filled. Whatever can fail happens
  // before the new blocks are attached, so an error has just these to release.
  if (gNew > gOld) {
    const int32_t newBlocks = gNew - gOld;
    const int32_t lastLen = m - (gNew - 1) * e;
    void** fresh = static_cast<void**>(Allocate(sizeof(void*) * static_cast<size_t>(newBlocks)));
    if (!fresh) return kDSOutOfMemory;
    int32_t made = 0;
    bool ok = true;
    for (; made < newBlocks; ++made) {
      int32_t len = made < newBlocks - 1 ? e : lastLen;
      fresh[made] = Allocate(static_cast<size_t>(len) * es, init);
      if (!fresh[made]) {
        ok = false;
        break;
      }
      if (fill) FillElements(v, static_cast<char*>(fresh[made]), len);
    }
    void** table = nullptr;
    if (ok) {
      table = static_cast<void**>(Reallocate(v->blocks, sizeof(void*) * static_cast<size_t>(gNew)));
      ok = table != nullptr;
      // Stored at once because the old table may have moved. If a later step fails, the longer
      // table does no harm, as blockCount still has the old value.
      if (ok) v->blocks = table;
    }
    // The old last block becomes an inner one, and inner blocks must have room for perBlock rows.
    if (ok) ok = EnsureLastCapacity(v, e, init);
    if (!ok) {
      for (int32_t j = 0; j < made; ++j) Release(fresh[j]);
      Release(fresh);
      return kDSOutOfMemory;
    }
    const int32_t oldLastLen = n - (gOld - 1) * e;
    if (fill) FillElements(v, static_cast<char*>(v->blocks[gOld - 1]) + static_cast<size_t>(oldLastLen) * es,
                           e - oldLastLen);
    for (int32_t j = 0; j < newBlocks; ++j) v->blocks[gOld + j] = fresh[j];
    Release(fresh);
    v->blockCount = gNew;
    v->lastCapacity = lastLen;
    v->count = m;
    return kDSOk;
  }
  // Fewer blocks: the kept last block was full; clear its tail.
  for (int32_t j = gNew; j < gOld; ++j) Release(v->blocks[j]);
  const int32_t lastLen = m - (gNew - 1) * e;
  std::memset(static_cast<char*>(v->blocks[gNew - 1]) + static_cast<size_t>(lastLen) * es, 0,
              static_cast<size_t>(e - lastLen) * es);
  // A failure here is ignored: the old table stays valid and is merely longer than needed.
  if (void** table = static_cast<void**>(QvHeapRealloc(v->blocks, sizeof(void*) * static_cast<size_t>(gNew))))
    v->blocks = table;
  v->blockCount = gNew;
  // The kept block was allocated for perBlock rows, so growing back into it needs no reallocation.
  v->lastCapacity = e;
  v->count = m;
  return kDSOk;
}

// Decides what TrimDSVector may drop. A long counts as empty when it is 0x80000001, not when it is
// zero, so zeroed longs stay.
bool IsEmptyElement(char type, const char* p) {
  if (type == 'F') {
    uint32_t bits;
    std::memcpy(&bits, p, 4);
    return IsNonFiniteFloatBits(bits);
  }
  if (type == 'L') {
    int32_t l;
    std::memcpy(&l, p, 4);
    return l == static_cast<int32_t>(0x80000001u);
  }
  return p[0] == 0;
}

// Compares element sizes, not types, so floats and longs copy into each other bit for bit. The
// destination takes the source's length but keeps its own type and, if it had rows, its own
// layout.
int CopyAll(DSVector* dst, const DSVector* src) {
  if (!dst || !src) return kDSNoVector;
  if (ElementSize(dst->type) != ElementSize(src->type)) return kDSBadType;
  if (Resize(dst, src->count, Init::zero) != kDSOk) return kDSOutOfMemory;
  const size_t es = ElementSize(src->type);
  for (int32_t n = 1; n <= src->count;) {
    const char* s = ElementAt(src, n);
    char* d = ElementAt(dst, n);
    if (!s || !d) return kDSOutOfMemory;
    // A run ends where either vector's block ends. Copying 20000 rows from blocks of 8192 to
    // blocks of 16383 takes runs of 8192, 8191, 1 and 3616.
    int32_t run = std::min(src->perBlock - IndexOf(src, n), dst->perBlock - IndexOf(dst, n));
    run = std::min(run, src->count - n + 1);
    std::memcpy(d, s, static_cast<size_t>(run) * es);
    n += run;
  }
  return kDSOk;
}

}  // namespace

// Makes the n-th allocation from now fail; zero or less turns this off.
void FailDSAllocationAfter(long n) { g_failAfter = n; }

}  // namespace vexo::datasys

using namespace vexo::datasys;

extern "C" {

uint16_t GetDSVectorBlockSize() { return g_blockSize; }

// Zero selects the default of 32768. The upper limit is the largest multiple of four that fits 16
// bits, and the lower one holds exactly one string. Vectors that already have rows are not laid
// out again.
void SetDSVectorBlockSize(uint16_t size) {
  if (size == 0) size = 32768;
  if (size > 65532) size = 65532;
  if (size < 32) size = 32;
  g_blockSize = size;
}

DSVector* NewDSVector(int32_t count, char type) { return MakeVector(count, type, Init::missing); }
DSVector* NewDSVectorZero(int32_t count, char type) { return MakeVector(count, type, Init::zero); }
DSVector* NewDSVectorUnset(int32_t count, char type) { return MakeVector(count, type, Init::unset); }

// Frees without looking at refCount, so it is for a vector that no one else holds. ReleaseDSVector
// is the one that respects sharing.
void FreeDSVector(DSVector** holder) {
  if (!holder || !*holder) return;
  DSVector* v = *holder;
  *holder = nullptr;
  FreeBlocks(v);
  Release(v);
}

// Counts of 0 and 1 both mean a single holder, so either one frees the vector; from 2 up, just
// this holder's reference is given back.
void ReleaseDSVector(DSVector** holder) {
  if (!holder || !*holder) return;
  if ((*holder)->refCount > 1) {
    --(*holder)->refCount;
    *holder = nullptr;
    return;
  }
  FreeDSVector(holder);
}

// Frees a vector that was not yet counted by anyone. A counted one is left to its holders: the
// pointer is dropped and refCount stays unchanged.
void DiscardDSVector(DSVector** holder) {
  if (!holder || !*holder) return;
  if ((*holder)->refCount <= 0) {
    FreeDSVector(holder);
    return;
  }
  *holder = nullptr;
}

// The copy starts with refCount 0 and takes the current block size, so its blocks may be cut
// differently from the original's.
DSVector* CopyDSVector(const DSVector* vector) {
  if (!vector) return nullptr;
  DSVector* v = MakeVector(vector->count, vector->type, Init::zero);
  if (!v) return nullptr;
  if (vector->count > 0 && CopyAll(v, vector) != kDSOk) {
    FreeDSVector(&v);
    return nullptr;
  }
  return v;
}

int CopyDSVectorFloats(DSVector* destination, const DSVector* source) {
  return CopyAll(destination, source);
}
int CopyDSVectorLongs(DSVector* destination, const DSVector* source) {
  return CopyAll(destination, source);
}
int CopyDSVectorStrings(DSVector* destination, const DSVector* source) {
  return CopyAll(destination, source);
}

// Copy on write: call this before changing a vector that may be shared. A vector with one holder
// stays as it is and newRefCount is not used. The copy is made before the old count drops, so a
// failure leaves the holder with its reference.
int MakeDSVectorUnique(DSVector** holder, int16_t newRefCount) {
  if (!holder || !*holder) return kDSNoVector;
  if ((*holder)->refCount <= 1) return kDSOk;
  DSVector* copy = CopyDSVector(*holder);
  if (!copy) return kDSOutOfMemory;
  --(*holder)->refCount;
  copy->refCount = newRefCount;
  *holder = copy;
  return kDSOk;
}

int SetDSVectorLength(DSVector* vector, int32_t count, int fill) {
  if (!vector) return kDSNoVector;
  return Resize(vector, count, fill != 0 ? Init::missing : Init::zero);
}

// Refuses to shrink. The caller must write each row past the old count, since those rows may hold
// whatever the allocator gave.
int GrowDSVectorUnset(DSVector* vector, int32_t count) {
  if (!vector) return kDSNoVector;
  if (count < vector->count) return kDSOutOfRange;
  return Resize(vector, count, Init::unset);
}

int ExtendDSVector(DSVector* vector, int32_t k) {
  if (!vector) return kDSNoVector;
  // Added in 64 bits so that a large k is caught, not wrapped. A negative k shortens the vector,
  // and going below zero rows reports out of memory like other failures here.
  int64_t m = int64_t{vector->count < 0 ? 0 : vector->count} + k;
  if (m < 0 || m > INT32_MAX) return kDSOutOfMemory;
  return Resize(vector, static_cast<int32_t>(m), Init::missing) == kDSOk ? kDSOk : kDSOutOfMemory;
}

int ExtendDSVectorStrings(DSVector* vector, int32_t k) {
  if (!vector) return kDSNoVector;
  if (vector->type != 'S' && vector->count > 0) return kDSBadType;
  return ExtendDSVector(vector, k);
}

// Drops empty rows from the end and leaves inner gaps: 1, missing, 4, missing, missing becomes
// three rows. Answers 1 on success, also for a null or empty vector, and 0 on failure.
int TrimDSVector(DSVector* vector) {
  if (!vector || vector->count <= 0) return 1;
  const size_t es = ElementSize(vector->type);
  int32_t n = vector->count;
  while (n >= 1) {
    const char* block = static_cast<const char*>(GetDSVectorBlock(vector, BlockOf(vector, n)));
    if (!block) {
      ReportInvalidBlock();
      return 0;
    }
    int32_t i = IndexOf(vector, n);
    bool stop = false;
    // i and n go down together, so after a block of empty rows n is the last row of the block
    // before, or 0 when nothing is left.
    for (; i >= 0; --i, --n) {
      if (!IsEmptyElement(vector->type, block + static_cast<size_t>(i) * es)) {
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  if (n == vector->count) return 1;
  return Resize(vector, n, Init::missing) == kDSOk ? 1 : 0;
}

// NaNs and infinities are answered as the one missing pattern. Bits are moved with memcpy and
// compared as integers, so no float operation can alter them. A row out of range also sets out to
// missing, besides the error code.
int GetDSVectorFloat(const DSVector* vector, int32_t n, float* out) {
  if (!vector) return kDSNoVector;
  if (n < 1 || n > vector->count) {
    std::memcpy(out, &QvMissingFloatBits, 4);
    return kDSOutOfRange;
  }
  const char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfRange;
  uint32_t bits;
  std::memcpy(&bits, p, 4);
  if (IsNonFiniteFloatBits(bits)) bits = QvMissingFloatBits;
  std::memcpy(out, &bits, 4);
  return kDSOk;
}

// Stores the value as given; GetDSVectorFloat turns a non-finite one into missing when it is read.
int SetDSVectorFloat(DSVector* vector, int32_t n, float value) {
  if (!vector) return kDSNoVector;
  if (n < 1 || n > vector->count) return kDSOutOfRange;
  char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfRange;
  std::memcpy(p, &value, 4);
  return kDSOk;
}

int GetDSVectorLong(const DSVector* vector, int32_t n, int32_t* out) {
  if (!vector) return kDSNoVector;
  if (n < 1 || n > vector->count) {
    *out = 0;
    return kDSOutOfRange;
  }
  const char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfRange;
  std::memcpy(out, p, 4);
  return kDSOk;
}

int SetDSVectorLong(DSVector* vector, int32_t n, int32_t value) {
  if (!vector) return kDSNoVector;
  if (n < 1 || n > vector->count) return kDSOutOfRange;
  char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfRange;
  std::memcpy(p, &value, 4);
  return kDSOk;
}

// The buffer must hold 32 bytes: up to 31 of text, and zeros for the rest.
int GetDSVectorString(const DSVector* vector, int32_t n, char* buffer) {
  if (!vector) return kDSNoVector;
  if (vector->type != 'S') {
    if (buffer) buffer[0] = 0;
    return kDSBadType;
  }
  if (n < 1 || n > vector->count) {
    std::memset(buffer, 0, 32);
    return kDSOutOfRange;
  }
  const char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfMemory;
  size_t len = strnlen(p, 31);
  std::memcpy(buffer, p, len);
  std::memset(buffer + len, 0, 32 - len);
  return kDSOk;
}

int SetDSVectorString(DSVector* vector, int32_t n, const char* text) {
  if (!vector) return kDSNoVector;
  if (vector->type != 'S') return kDSBadType;
  if (n < 1 || n > vector->count) return kDSOutOfRange;
  char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfMemory;
  // Longer text is cut to 31 bytes so the element keeps its ending zero, and a null text stores an
  // empty string.
  size_t len = text ? strnlen(text, 31) : 0;
  if (len) std::memcpy(p, text, len);
  std::memset(p + len, 0, 32 - len);
  return kDSOk;
}

// The callback works on the stored element itself, so its change stays in the vector. The out
// value is the raw result, without the conversion to missing that GetDSVectorFloat makes. With no
// callback this is a plain read.
int ApplyToDSVectorFloat(DSVector* vector, int32_t n, void* datum, float* out,
                         DSFloatCallback callback) {
  if (!vector) return kDSNoVector;
  if (n < 1 || n > vector->count) return kDSOutOfRange;
  char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfRange;
  if (callback) callback(reinterpret_cast<float*>(p), datum);
  if (out) std::memcpy(out, p, 4);
  return kDSOk;
}

int ApplyToDSVectorString(DSVector* vector, int32_t n, const char* text, char* buffer,
                          DSStringCallback callback) {
  if (!vector) return kDSNoVector;
  if (vector->type != 'S') return kDSBadType;
  if (n < 1 || n > vector->count) return kDSOutOfRange;
  char* p = ElementAt(vector, n);
  if (!p) return kDSOutOfMemory;
  if (callback) callback(p, text ? text : "");
  p[31] = 0;  // the callback may not end the text inside the element
  if (buffer) std::memcpy(buffer, p, strlen(p) + 1);
  return kDSOk;
}

// Gives the block, the place in it and the rows left including this one: for row 20000 of 20000 at
// 8192 per block, that is 2, 3615 and 1. A row past the count still gets these values, but a null
// address.
void* LocateDSVectorElement(const DSVector* vector, int32_t n, int32_t* block, int32_t* index,
                            int32_t* left) {
  if (!vector || n < 1 || !ValidType(vector->type)) return nullptr;
  int32_t b = BlockOf(vector, n);
  int32_t i = IndexOf(vector, n);
  if (block) *block = b;
  if (index) *index = i;
  if (left) *left = LengthOfBlock(vector, b) - i;
  // Past the count the address could lie beyond the last block's memory.
  return n <= vector->count ? ElementAt(vector, n) : nullptr;
}

// Positive k inserts k rows of value before row p, negative k deletes rows from p on, and k of 0
// or p below 1 changes nothing. From 1, 2, 3, 4, inserting two 9s at row 2 gives 1, 9, 9, 2, 3, 4;
// deleting two there gives 1, 4.
int InsertDSVectorFloats(DSVector* vector, int32_t p, int32_t k, float value) {
  if (!vector) return kDSNoVector;
  if (k == 0 || p < 1) return kDSOk;
  const int32_t count = vector->count;
  if (k < 0) {
    int64_t d = -int64_t{k};
    if (p > count) return kDSOk;
    // The deletion reaches the last row, so cutting the vector at p - 1 is enough and nothing has
    // to move.
    if (p + d > count) return Resize(vector, p - 1, Init::missing);
    for (int64_t src = p + d, dst = p; src <= count; ++src, ++dst) {
      float f;
      GetDSVectorFloat(vector, static_cast<int32_t>(src), &f);
      SetDSVectorFloat(vector, static_cast<int32_t>(dst), f);
    }
    return Resize(vector, static_cast<int32_t>(count - d), Init::missing);
  }
  if (int64_t{count} + k > INT32_MAX) return kDSOutOfMemory;
  if (Resize(vector, count + k, Init::missing) != kDSOk) return kDSOutOfMemory;
  // Goes from the last row down, since going up would overwrite rows not yet moved.
  for (int32_t src = count; src >= p; --src) {
    float f;
    GetDSVectorFloat(vector, src, &f);
    SetDSVectorFloat(vector, src + k, f);
  }
  const int32_t end = std::min<int64_t>(int64_t{p} + k - 1, vector->count);
  for (int32_t r = std::min(p, vector->count + 1); r <= end; ++r) SetDSVectorFloat(vector, r, value);
  return kDSOk;
}

// Works like the float version, moving rows through a 32-byte buffer; the type is checked after
// the cases that change nothing.
int InsertDSVectorStrings(DSVector* vector, int32_t p, int32_t k, const char* text) {
  if (!vector) return kDSNoVector;
  if (k == 0 || p < 1) return kDSOk;
  if (vector->type != 'S') return kDSBadType;
  const int32_t count = vector->count;
  char buf[32];
  if (k < 0) {
    int64_t d = -int64_t{k};
    if (p > count) return kDSOk;
    if (p + d > count) return Resize(vector, p - 1, Init::missing);
    for (int64_t src = p + d, dst = p; src <= count; ++src, ++dst) {
      // The read pads the buffer with zeros, so no bytes of the previous row's text carry over.
      GetDSVectorString(vector, static_cast<int32_t>(src), buf);
      SetDSVectorString(vector, static_cast<int32_t>(dst), buf);
    }
    return Resize(vector, static_cast<int32_t>(count - d), Init::missing);
  }
  if (int64_t{count} + k > INT32_MAX) return kDSOutOfMemory;
  if (Resize(vector, count + k, Init::missing) != kDSOk) return kDSOutOfMemory;
  for (int32_t src = count; src >= p; --src) {
    GetDSVectorString(vector, src, buf);
    SetDSVectorString(vector, src + k, buf);
  }
  const int32_t end = std::min<int64_t>(int64_t{p} + k - 1, vector->count);
  for (int32_t r = p; r <= end; ++r) SetDSVectorString(vector, r, text);
  return kDSOk;
}

// Copies rows first to last of the source to the destination at *row, creating the destination if
// it is null. A first of -1 means the last row, a last below 1 means through the end, and a first
// above last copies in reverse: -1 and 1 on five rows give 5, 4, 3, 2, 1. On success *row moves to
// the row after the last one written.
int CopyDSVectorRange(DSVector** destination, int32_t* row, const DSVector* source, int32_t first,
                      int32_t last) {
  if (!destination) return kDSNoVector;
  if (!source || source->count <= 0) return kDSOk;
  const int32_t sc = source->count;
  bool replicate = false;
  int64_t rows;
  // A one-row source with first -1 is repeated, and last is then the number of copies;
  // SpliceDSVector fills its gap this way.
  if (sc == 1 && first == -1) {
    replicate = true;
    first = 1;
    if (last < 1) last = 1;
    rows = last;
  } else {
    if (first == 0) first = 1;
    if (first == -1) first = sc;
    if (first > sc && last > sc) return kDSOk;
    if (last < 1) last = sc;
    first = std::clamp(first, 1, sc);
    last = std::min(last, sc);
    rows = std::abs(int64_t{last} - first) + 1;
  }
  DSVector* dst = *destination;
  int64_t d = row ? *row : 0;
  // No row, or one below 1, means append after the destination's last row.
  if (d < 1) d = dst ? int64_t{std::max(dst->count, 0)} + 1 : 1;
  const int64_t lastWritten = d + rows - 1;
  if (lastWritten > INT32_MAX) return kDSOutOfMemory;

  if (!dst) {
    dst = NewDSVector(static_cast<int32_t>(lastWritten), source->type);
    if (!dst) return kDSOutOfMemory;
    *destination = dst;
  } else if (dst->refCount > 1) {
    // Other holders must not see the write, so a shared destination is replaced by a private copy
    // with refCount 0.
    int st = MakeDSVectorUnique(destination, 0);
    if (st != kDSOk) return st;
    dst = *destination;
  }
  if (dst->type != source->type) return kDSInternalError;

  DSVector* temp = nullptr;
  const DSVector* src = source;
  // Copying a vector onto itself reads from a snapshot, so rows already written can't be read
  // again as source. A destination just made private is a different vector from the source and
  // needs none.
  if (dst == source) {
    temp = CopyDSVector(source);
    if (!temp) return kDSOutOfMemory;
    src = temp;
  }
  int status = kDSOk;
  if (dst->count < lastWritten) {
    // Rows between the old end and the first row written become missing: two rows with a write at
    // row 5 leave 3 and 4 missing.
    status = Resize(dst, static_cast<int32_t>(lastWritten), Init::missing);
  }
  const size_t es = ElementSize(src->type);
  if (status == kDSOk) {
    if (replicate) {
      const char* s = ElementAt(src, 1);
      for (int64_t r = d; r <= lastWritten && status == kDSOk; ++r) {
        char* p = ElementAt(dst, static_cast<int32_t>(r));
        if (!s || !p) status = kDSInternalError;
        else std::memcpy(p, s, es);
      }
    } else if (first <= last) {
      int64_t sr = first, dr = d;
      while (sr <= last && status == kDSOk) {
        const char* s = ElementAt(src, static_cast<int32_t>(sr));
        char* p = ElementAt(dst, static_cast<int32_t>(dr));
        if (!s || !p) {
          status = kDSInternalError;
          break;
        }
        int64_t run = std::min<int64_t>(src->perBlock - IndexOf(src, static_cast<int32_t>(sr)),
                                        dst->perBlock - IndexOf(dst, static_cast<int32_t>(dr)));
        run = std::min<int64_t>(run, last - sr + 1);
        std::memmove(p, s, static_cast<size_t>(run) * es);
        sr += run;
        dr += run;
      }
    } else {
      // Copied row by row, because the source runs backwards while the destination runs forwards.
      for (int64_t sr = first, dr = d; sr >= last; --sr, ++dr) {
        const char* s = ElementAt(src, static_cast<int32_t>(sr));
        char* p = ElementAt(dst, static_cast<int32_t>(dr));
        if (!s || !p) {
          status = kDSInternalError;
          break;
        }
        std::memcpy(p, s, es);
      }
    }
  }
  if (row && status == kDSOk) *row = static_cast<int32_t>(std::min<int64_t>(lastWritten + 1, INT32_MAX));
  FreeDSVector(&temp);
  return status;
}

int AppendDSVector(DSVector** destination, const DSVector* source) {
  int32_t row = 0;
  // Row 0 asks for appending. First is 1 and not -1, so a one-row source is copied once and not
  // taken as a repeat.
  return CopyDSVectorRange(destination, &row, source, 1, -1);
}

// Inserts or deletes rows like the Insert functions but respects sharing: a shared vector is left
// unchanged and a private copy is returned, so the caller must go on with the returned pointer.
// Null means failure, with the reason in status. When k is 0 the vector comes back and status is
// not written.
DSVector* SpliceDSVector(int* status, const void* fill, int32_t k, int32_t p, DSVector* vector) {
  int scratch = 0;
  if (!status) status = &scratch;
  if (k == 0) return vector;
  if (!vector) {
    *status = kDSInternalError;
    return nullptr;
  }
  if (p < 1) {
    *status = kDSOutOfRange;
    return nullptr;
  }
  DSVector* h = vector;
  auto fail = [&](int st) -> DSVector* {
    *status = st;
    if (h != vector) {
      // The caller still holds the vector it passed in.
      FreeDSVector(&h);
      // Gives back the reference that MakeDSVectorUnique took when it made the copy.
      ++vector->refCount;
    }
    return nullptr;
  };
  const int32_t count = vector->count;
  if (k > 0) {
    // Inserting past the end makes the vector reach row p + k - 1: with 5 rows, p 8 and k 2 it
    // gets 9, of which 6 and 7 are missing and 8 and 9 take the fill.
    if (p > count) {
      int st = MakeDSVectorUnique(&h, 0);
      if (st != kDSOk) return fail(st);
      int64_t m = int64_t{p} + k - 1;
      if (m > INT32_MAX) return fail(kDSOutOfMemory);
      st = Resize(h, static_cast<int32_t>(m), Init::missing);
      if (st != kDSOk) return fail(st);
      if (fill) {
        const size_t es = ElementSize(h->type);
        for (int64_t r = p; r <= m; ++r) {
          char* e = ElementAt(h, static_cast<int32_t>(r));
          if (!e) return fail(kDSInternalError);
          if (h->type == 'S') SetDSVectorString(h, static_cast<int32_t>(r), static_cast<const char*>(fill));
          else std::memcpy(e, fill, es);
        }
      }
      *status = kDSOk;
    } else {
      if (int64_t{count} + k > INT32_MAX) return fail(kDSOutOfMemory);
      int32_t row = p + k;
      // Moves the tail first, then overwrites the gap. For 1, 2, 3 with p 2 and k 2 this gives 1,
      // 2, 3, 2, 3, and the fill then replaces rows 2 and 3.
      int st = CopyDSVectorRange(&h, &row, h, p, count);
      if (st != kDSOk) return fail(st);
      DSVector* one = NewDSVector(1, h->type);
      if (!one) return fail(kDSOutOfMemory);
      if (fill) {
        if (h->type == 'S') SetDSVectorString(one, 1, static_cast<const char*>(fill));
        else std::memcpy(ElementAt(one, 1), fill, 4);
      }
      // Set again because the copy above moved row on past the tail.
      row = p;
      st = CopyDSVectorRange(&h, &row, one, -1, k);
      FreeDSVector(&one);
      if (st != kDSOk) return fail(st);
      *status = kDSOk;
    }
  } else {
    int64_t d = -int64_t{k};
    // With 5 rows, p 2 and k -2, rows 4 and 5 move to 2 and 3 and the length is cut to 3.
    if (p + d <= count) {
      int32_t row = p;
      int st = CopyDSVectorRange(&h, &row, h, static_cast<int32_t>(p + d), count);
      if (st != kDSOk) return fail(st);
      st = Resize(h, static_cast<int32_t>(count - d), Init::zero);
      if (st != kDSOk) return fail(st);
      *status = kDSOk;
    } else if (p <= count) {
      int st = MakeDSVectorUnique(&h, 0);
      if (st != kDSOk) return fail(st);
      st = Resize(h, p - 1, Init::zero);
      if (st != kDSOk) return fail(st);
      *status = kDSOk;
    } else {
      *status = kDSOk;
    }
  }
  if (h != vector && vector->refCount <= 0) FreeDSVector(&vector);
  return h;
}

int GetDSElementSize(char type) { return static_cast<int>(ElementSize(type)); }

int32_t GetDSVectorBlockCount(const DSVector* vector) {
  if (!vector || !ValidType(vector->type)) return 0;
  return BlocksFor(vector, vector->count);
}

int32_t GetDSVectorBlockLength(const DSVector* vector, int32_t k) {
  if (!vector || !ValidType(vector->type)) return 0;
  return LengthOfBlock(vector, k);
}

// Zero is the answer for a bad vector or row as well as for the first block, so the caller has to
// check its arguments if the difference matters.
int32_t GetDSVectorBlockOfRow(const DSVector* vector, int32_t n) {
  if (!vector || n < 1 || !ValidType(vector->type)) return 0;
  return BlockOf(vector, n);
}

int32_t GetDSVectorIndexInBlock(const DSVector* vector, int32_t n) {
  if (!vector || n < 1 || !ValidType(vector->type)) return 0;
  return IndexOf(vector, n);
}

int32_t GetDSVectorRowsLeftInBlock(const DSVector* vector, int32_t n) {
  if (!vector || n < 1 || !ValidType(vector->type)) return 0;
  int32_t b = BlockOf(vector, n);
  // Counts row n itself: for row 20000 in the example of 8192 per block, 2 * 8192 + 3616 - 20000 +
  // 1 is 1.
  return static_cast<int32_t>(int64_t{b} * vector->perBlock + LengthOfBlock(vector, b) - n + 1);
}

// Gives a direct pointer into the vector. It may stop being valid once the length changes, since
// Resize can move or free blocks.
void* GetDSVectorBlock(const DSVector* vector, int32_t k) {
  if (!vector || !vector->blocks || k < 0 || k >= GetDSVectorBlockCount(vector) ||
      k >= vector->blockCount)
    return nullptr;
  return vector->blocks[k];
}

// Nothing to undo, because GetDSVectorBlock takes no lock.
void UnlockDSVectorBlock(const DSVector*, int32_t) {}

// Uses the current block size, not a particular vector's layout, so it matches just those vectors
// laid out with the same size. At 32768 bytes and 32-byte elements, row 1025 is block 1, index 0.
// An element size that is not positive or exceeds a block gives zeros.
void GetDSBlockPosition(int32_t n, int elementSize, int32_t* block, int32_t* index,
                        int32_t* perBlock) {
  int32_t e = elementSize > 0 ? g_blockSize / elementSize : 0;
  if (perBlock) *perBlock = e;
  if (e <= 0) {
    if (block) *block = 0;
    if (index) *index = 0;
    return;
  }
  if (block) *block = n >= 1 ? (n - 1) / e : 0;
  if (index) *index = n >= 1 ? (n - 1) % e : 0;
}

}  // extern "C"
