/*
 * Keeps growable lists of column references and of vectors, a cursor that walks several vectors
 * row by row in step, and a small typed array. Column lists hold only sheet and column numbers,
 * which are resolved through the functions set by DSBindColumnAccess, so that call has to come
 * first. GetDSColumnListVectors leads from columns to a vector list, which can then be equalized,
 * joined or given to a cursor. A new cursor stands on no row and must be sought before it reads,
 * writes or advances. Vector lists and cursors store plain pointers without raising refCount, so
 * the vectors must outlive them.
 */
#include "dslists.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsservices.h"

namespace {

// Shared by all column lists. While it is empty, the three wrappers below answer with type 0,
// length -9 and a null vector.
DSColumnAccess g_access{};

char ColumnType(uint32_t sheet, int16_t column) {
  return g_access.getType ? g_access.getType(sheet, column) : 0;
}
// The fallback is negative so that GetDSColumnListCommonLength reports it as an error instead of
// taking the column for an empty one.
int32_t ColumnLength(uint32_t sheet, int16_t column) {
  return g_access.getLength ? g_access.getLength(sheet, column) : -9;
}
DSVector* ColumnVector(uint32_t sheet, int16_t column) {
  return g_access.getVector ? g_access.getVector(sheet, column) : nullptr;
}

// A count of 0 still asks for one element, because realloc with size 0 may return null, which
// callers take for lack of memory. On failure the old block stays valid and still belongs to the
// caller.
template <class T>
T* Grow(T* array, size_t count) {
  return static_cast<T*>(std::realloc(array, sizeof(T) * (count ? count : 1)));
}

constexpr int kGrowBy = 10;

// Capacity is kept in 16 bits, hence the limit of 65535. Each pointer is stored as soon as its
// realloc succeeds, since the old block may be gone by then. If the second array fails to grow,
// the first is merely larger than capacity says.
bool GrowColumnList(DSColumnList* list, int capacity) {
  if (capacity > UINT16_MAX) return false;
  uint16_t* s = Grow(list->sheets, static_cast<size_t>(capacity));
  if (!s) return false;
  list->sheets = s;
  uint16_t* c = Grow(list->columns, static_cast<size_t>(capacity));
  if (!c) return false;
  list->columns = c;
  list->capacity = static_cast<uint16_t>(capacity);
  return true;
}

// Leaves the entry without a position: block and index of -1 are what the other cursor functions
// test for. The vector stays attached, so the entry can be positioned again, and a second call
// does nothing more.
void UnlockEntry(DSVectorCursorEntry& e) {
  if (e.block >= 0) UnlockDSVectorBlock(e.vector, e.block);
  e.block = -1;
  e.blockAddress = nullptr;
  e.blockLength = 0;
  e.index = -1;
  e.elementAddress = nullptr;
}

// Positions one entry on row; false when the vector has no such row.
bool PositionEntry(DSVectorCursorEntry& e, int32_t row) {
  if (!e.vector || row < 1 || row > e.vector->count) {
    UnlockEntry(e);
    return false;
  }
  int32_t b = GetDSVectorBlockOfRow(e.vector, row);
  // A row in the block already held needs no new lookup. Otherwise the old block is given up
  // first, so an entry holds at most one block, and a failed fetch leaves it without a position.
  if (b != e.block) {
    UnlockEntry(e);
    char* address = static_cast<char*>(GetDSVectorBlock(e.vector, b));
    if (!address) return false;
    e.block = b;
    e.blockAddress = address;
    e.blockLength = GetDSVectorBlockLength(e.vector, b);
    e.index = 0;
    e.elementAddress = address;
  }
  int32_t i = GetDSVectorIndexInBlock(e.vector, row);
  if (i >= e.blockLength) {
    UnlockEntry(e);
    return false;
  }
  e.index = i;
  e.elementAddress = e.blockAddress + static_cast<size_t>(i) * e.elementSize;
  return true;
}

// The quick path for moving one row on: newRow matters only when the step leaves the block, so it
// must be the row right after the current one. An entry without a position is refused, not sought.
bool StepEntry(DSVectorCursorEntry& e, int32_t newRow) {
  if (e.index < 0) return false;
  if (e.index + 1 < e.blockLength) {
    ++e.index;
    e.elementAddress += e.elementSize;
    return true;
  }
  return PositionEntry(e, newRow);
}

// Moves up to rows rows between the vectors and one buffer per vector, given in list order. The
// result tells whether the cursor still stands on a row, not whether data moved: that is in done.
// Reading through the last row therefore returns 0 with done above 0.
int MoveRows(DSVectorCursor* cursor, int32_t rows, int32_t* done, va_list args, bool read) {
  if (done) *done = 0;
  if (!cursor || !cursor->valid) return 0;
  // The argument list can't be checked against the cursor: the caller passes exactly one pointer
  // per vector, and a null to skip one must be a typed pointer, not a plain 0.
  std::vector<char*> buffers(static_cast<size_t>(cursor->vectors));
  for (auto& b : buffers) b = va_arg(args, char*);
  int64_t n = std::max<int32_t>(rows, 0);
  for (int i = 0; i < cursor->vectors; ++i) {
    const DSVector* v = cursor->entries[i].vector;
    // The shortest vector limits the move. At row 5 of a vector of 10 rows, 10 - 5 + 1 = 6 are
    // left, so a request for 8 moves 6. A null vector has none left and brings the move to 0.
    int64_t left = v ? int64_t{v->count} - cursor->row + 1 : 0;
    n = std::min(n, std::max<int64_t>(left, 0));
  }
  const int32_t start = cursor->row;
  const int32_t next = static_cast<int32_t>(start + n);
  bool valid = true;
  for (int i = 0; i < cursor->vectors; ++i) {
    DSVectorCursorEntry& e = cursor->entries[i];
    char* buffer = buffers[static_cast<size_t>(i)];
    // A vector without a buffer copies nothing but is still positioned on the next row, which
    // keeps all entries in step.
    if (buffer && n > 0) {
      int64_t copied = 0;
      int32_t row = start;
      while (copied < n) {
        if (e.index < 0 && !PositionEntry(e, row)) break;
        // Only rows that lie together in one block are copied at once. With a block of 100 rows,
        // index 97 and 10 rows to move, the first run is 3 and the next block supplies the other
        // 7, if it is that long.
        int64_t run = std::min<int64_t>(e.blockLength - e.index, n - copied);
        size_t bytes = static_cast<size_t>(run) * e.elementSize;
        if (read) std::memcpy(buffer, e.elementAddress, bytes);
        else std::memcpy(e.elementAddress, buffer, bytes);
        buffer += bytes;
        copied += run;
        row += static_cast<int32_t>(run);
        // A run that ends at the block's edge moves to the following block even when the copy is
        // complete, so the entry ends on the row after the last one copied. Past the end of the
        // vector this fails and clears the index, which is how the check after the loop notices.
        if (e.index + run < e.blockLength) {
          e.index += static_cast<int32_t>(run);
          e.elementAddress += bytes;
        } else if (!PositionEntry(e, row)) {
          break;
        }
      }
      if (e.index < 0) valid = false;
    } else if (!PositionEntry(e, next)) {
      valid = false;
    }
  }
  cursor->row = valid ? next : 0;
  cursor->valid = valid ? 1 : 0;
  if (done) *done = static_cast<int32_t>(n);
  return cursor->valid;
}

// An unknown type gives 0, which SetDSArrayCount turns into kDSBadType.
size_t ArrayElementSize(int type) {
  switch (type) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3:
    case 4: return sizeof(void*);
    default: return 0;
  }
}

// Rounds up to the next multiple of 20 above count, so there is always a spare element: 19 gives
// 20, but 20 gives 40.
int ArrayCapacityFor(int count) { return ((count + 20) / 20) * 20; }

}  // namespace

extern "C" {

// The table is copied, so the caller's need not outlive the call. Null brings back the fallback
// answers.
void DSBindColumnAccess(const DSColumnAccess* access) {
  g_access = access ? *access : DSColumnAccess{};
}

DSColumnList* NewDSColumnList(int capacity) {
  if (capacity <= 0) capacity = 2;
  auto* list = static_cast<DSColumnList*>(std::calloc(1, sizeof(DSColumnList)));
  if (!list || !GrowColumnList(list, capacity)) {
    // Works on a half-built list as well: calloc left its array pointers null, and free ignores
    // null.
    FreeDSColumnList(list);
    vexo::datasys::ReportListOutOfMemory();
    return nullptr;
  }
  return list;
}

void FreeDSColumnList(DSColumnList* list) {
  if (!list) return;
  std::free(list->sheets);
  std::free(list->columns);
  std::free(list);
}

// Can also shrink the list, in which case entries beyond the new capacity are dropped: 8 entries
// cut to a capacity of 5 leave the first 5.
int SetDSColumnListCapacity(DSColumnList* list, int capacity) {
  if (!list) return 0;
  if (capacity < 1) capacity = 1;
  if (!GrowColumnList(list, capacity)) {
    vexo::datasys::ReportListOutOfMemory();
    return 0;
  }
  if (list->count > list->capacity) list->count = list->capacity;
  return 1;
}

// Duplicates are kept. The sheet is stored in 16 bits, so only ids up to 65535 read back
// unchanged; a negative column survives because readers cast it back to int16_t.
int AddToDSColumnList(DSColumnList* list, uint32_t sheet, int16_t column) {
  if (!list) return 0;
  if (list->count >= list->capacity && !GrowColumnList(list, list->capacity + kGrowBy)) {
    vexo::datasys::ReportListOutOfMemory();
    return 0;
  }
  list->sheets[list->count] = static_cast<uint16_t>(sheet);
  list->columns[list->count] = static_cast<uint16_t>(column);
  ++list->count;
  return 1;
}

int32_t GetDSColumnListTotalLength(const DSColumnList* list) {
  if (!list) return 0;
  // Summed in 64 bits and then clamped, so a huge total stops at the 32-bit limit instead of
  // wrapping round.
  int64_t total = 0;
  for (int i = 0; i < list->count; ++i)
    total += ColumnLength(list->sheets[i], static_cast<int16_t>(list->columns[i]));
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

// The first column speaks for the whole list; the others are not compared with it. An empty list
// counts as 'F'.
char GetDSColumnListType(const DSColumnList* list) {
  if (!list || list->count == 0) return 'F';
  return ColumnType(list->sheets[0], static_cast<int16_t>(list->columns[0]));
}

void ForEachDSColumnRef(const DSColumnList* list, DSColumnRefCallback callback) {
  if (!list || !callback) return;
  for (int i = 0; i < list->count; ++i) callback(list->sheets[i], static_cast<int16_t>(list->columns[i]));
}

// Makes a new list, owned by the caller, with the same columns in the same order but all on the
// one sheet.
DSColumnList* RetargetDSColumnList(const DSColumnList* list, uint32_t sheet) {
  if (!list) return nullptr;
  DSColumnList* out = NewDSColumnList(list->count);
  if (!out) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    if (!AddToDSColumnList(out, sheet, static_cast<int16_t>(list->columns[i]))) {
      FreeDSColumnList(out);
      return nullptr;
    }
  }
  return out;
}

// The flag is 1 when all lengths agree, 0 when they differ, and the negative length itself when a
// column fails, with 0 returned. Lengths 10, 10 and 8 return 10 with flag 0; an empty list returns
// 0 with flag 1.
int32_t GetDSColumnListCommonLength(const DSColumnList* list, int* flag) {
  int f = 1;
  int32_t first = 0;
  if (list) {
    for (int i = 0; i < list->count; ++i) {
      int32_t len = ColumnLength(list->sheets[i], static_cast<int16_t>(list->columns[i]));
      if (len < 0) {
        if (flag) *flag = len;
        return 0;
      }
      if (i == 0) first = len;
      else if (len != first) f = 0;
    }
  }
  if (flag) *flag = f;
  return first;
}

// The mode decides what a column without a vector does: below 0 it ends the call with
// kDSColumnNeverInitialized, above 0 it is left out, so positions no longer match the column list,
// and at 0 it stays as a null entry. The status is written only in the first case.
DSVectorList* GetDSColumnListVectors(const DSColumnList* list, int mode, int* status) {
  if (!list) return nullptr;
  DSVectorList* out = NewDSVectorList(list->count);
  if (!out) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    DSVector* v = ColumnVector(list->sheets[i], static_cast<int16_t>(list->columns[i]));
    if (!v) {
      if (mode < 0) {
        if (status) *status = kDSColumnNeverInitialized;
        FreeDSVectorList(&out);
        return nullptr;
      }
      if (mode > 0) continue;
    }
    if (!AddToDSVectorList(out, v)) {
      FreeDSVectorList(&out);
      return nullptr;
    }
  }
  return out;
}

DSVector* ConcatDSColumnList(const DSColumnList* list, int* status) {
  DSVectorList* vectors = GetDSColumnListVectors(list, -1, status);
  if (!vectors) return nullptr;
  DSVector* v = ConcatDSVectorList(vectors, status);
  // Frees only the list; the vectors in it still belong to their columns, while the result is a
  // separate vector for the caller.
  FreeDSVectorList(&vectors);
  return v;
}

DSVectorList* NewDSVectorList(int capacity) {
  if (capacity < 1) capacity = 2;
  if (capacity > UINT16_MAX) capacity = UINT16_MAX;
  auto* list = static_cast<DSVectorList*>(std::calloc(1, sizeof(DSVectorList)));
  if (list) list->vectors = static_cast<DSVector**>(std::calloc(static_cast<size_t>(capacity), sizeof(DSVector*)));
  if (!list || !list->vectors) {
    std::free(list);
    vexo::datasys::ReportListOutOfMemory();
    return nullptr;
  }
  list->capacity = static_cast<uint16_t>(capacity);
  return list;
}

// Leaves the vectors alone and clears the caller's pointer, so a second call does nothing.
void FreeDSVectorList(DSVectorList** holder) {
  if (!holder || !*holder) return;
  std::free((*holder)->vectors);
  std::free(*holder);
  *holder = nullptr;
}

int NewDSVectorListOf(int n, int32_t length, char type, DSVectorList** out) {
  if (out) *out = nullptr;
  DSVectorList* list = NewDSVectorList(n);
  if (!list) return kDSListOutOfMemory;
  for (int i = 0; i < n; ++i) {
    DSVector* v = NewDSVector(length, type);
    // A vector that could not be added is in no list yet, so it has to be freed on its own before
    // the list and the vectors it already holds.
    if (!v || !AddToDSVectorList(list, v)) {
      FreeDSVector(&v);
      FreeDSVectorListAndVectors(&list);
      return kDSListOutOfMemory;
    }
  }
  if (out) *out = list;
  else FreeDSVectorListAndVectors(&list);
  return kDSOk;
}

void FreeDSVectorListAndVectors(DSVectorList** holder) {
  if (!holder || !*holder) return;
  for (int i = 0; i < (*holder)->count; ++i) FreeDSVector(&(*holder)->vectors[i]);
  FreeDSVectorList(holder);
}

// A null vector is accepted as an entry, so code that walks a list must check for it. If growing
// fails, the old array and its entries stay as they were.
int AddToDSVectorList(DSVectorList* list, DSVector* vector) {
  if (!list) return 0;
  if (list->count >= list->capacity) {
    int capacity = list->capacity + kGrowBy;
    DSVector** grown = capacity <= UINT16_MAX ? Grow(list->vectors, static_cast<size_t>(capacity)) : nullptr;
    if (!grown) {
      vexo::datasys::ReportListOutOfMemory();
      return 0;
    }
    list->vectors = grown;
    list->capacity = static_cast<uint16_t>(capacity);
  }
  list->vectors[list->count++] = vector;
  return 1;
}

int32_t GetDSVectorListLongest(const DSVectorList* list, int* flag) {
  int f = 1;
  int32_t best = 0;
  if (list) {
    for (int i = 0; i < list->count; ++i) {
      int32_t c = list->vectors[i] ? list->vectors[i]->count : 0;
      if (c < 0) {
        if (flag) *flag = c;
        return 0;
      }
      // Comparing with the longest so far is enough to spot a difference: for 3, 5, 5 the second
      // entry already clears the flag, and the result is 5.
      if (i > 0 && c != best) f = 0;
      best = std::max(best, c);
    }
  }
  if (flag) *flag = f;
  return best;
}

int32_t GetDSVectorListShortest(const DSVectorList* list, int* flag) {
  int f = 1;
  int32_t best = 0;
  if (list && list->count > 0) {
    // Starts from the first entry, as a start at 0 would always win. A null entry counts as 0 rows
    // and so makes the result 0.
    best = list->vectors[0] ? list->vectors[0]->count : 0;
    for (int i = 1; i < list->count; ++i) {
      int32_t c = list->vectors[i] ? list->vectors[i]->count : 0;
      if (c != best) f = 0;
      best = std::min(best, c);
    }
  }
  if (flag) *flag = f;
  return best;
}

// Cuts all vectors to the shortest length. A break or a failure part way leaves the earlier
// entries already cut.
int EqualizeDSVectorList(DSVectorList* list) {
  int all = 0;
  int32_t shortest = GetDSVectorListShortest(list, &all);
  if (all < 0) return all;
  if (all == 1 || !list) return kDSOk;
  for (int i = 0; i < list->count; ++i) {
    if (vexo::datasys::YieldToOtherTasks()) return kDSUserBreak;
    DSVector* v = list->vectors[i];
    if (!v || v->count == shortest) continue;
    // A vector held elsewhere must keep its rows for its other holders, so a copy is shortened and
    // takes its place in the list. Pointers taken from the list before the call may then differ
    // from its entries.
    if (v->refCount >= 1) {
      v = CopyDSVector(v);
      if (!v) return kDSOutOfMemory;
    }
    int st = SetDSVectorLength(v, shortest, 1);
    if (st != kDSOk) {
      // Only a copy made here is freed; the list's own vector stays in its slot.
      if (v != list->vectors[i]) FreeDSVector(&v);
      return st;
    }
    list->vectors[i] = v;
  }
  return kDSOk;
}

// The list and its count remain, so FreeDSVectorList is still needed afterwards.
void DiscardDSVectorListVectors(DSVectorList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) DiscardDSVector(&list->vectors[i]);
}

// Joins into a copy of the first vector, which fixes the type and leaves the inputs unchanged.
// Later null entries are skipped. The status is not written for an empty list or when nothing was
// appended to the copy, so the caller should set it beforehand.
DSVector* ConcatDSVectorList(const DSVectorList* list, int* status) {
  if (!list || list->count == 0) return nullptr;
  if (!list->vectors[0]) {
    if (status) *status = kDSColumnNeverInitialized;
    return nullptr;
  }
  DSVector* out = CopyDSVector(list->vectors[0]);
  if (!out) {
    if (status) *status = kDSOutOfMemory;
    return nullptr;
  }
  for (int i = 1; i < list->count; ++i) {
    const DSVector* v = list->vectors[i];
    if (!v) continue;
    if (v->type != out->type) {
      if (status) *status = kDSTypesDiffer;
      FreeDSVector(&out);
      return nullptr;
    }
    int st = AppendDSVector(&out, v);
    if (status) *status = st;
    if (st != kDSOk) {
      FreeDSVector(&out);
      return nullptr;
    }
  }
  return out;
}

DSVectorCursor* NewDSVectorCursor(const DSVectorList* list, int* status) {
  int n = list ? list->count : 0;
  // The struct already contains one entry, so 3 vectors need room for 2 more.
  size_t bytes = sizeof(DSVectorCursor) + sizeof(DSVectorCursorEntry) * static_cast<size_t>(n > 0 ? n - 1 : 0);
  auto* c = static_cast<DSVectorCursor*>(std::calloc(1, bytes));
  if (!c) {
    if (status) *status = kDSListOutOfMemory;
    return nullptr;
  }
  c->vectors = static_cast<int16_t>(n);
  for (int i = 0; i < n; ++i) {
    DSVectorCursorEntry& e = c->entries[i];
    e.vector = list->vectors[i];
    e.blocks = GetDSVectorBlockCount(e.vector);
    e.elementSize = static_cast<int16_t>(e.vector ? GetDSElementSize(e.vector->type) : 4);
    e.block = -1;
    e.index = -1;
  }
  return c;
}

void FreeDSVectorCursor(DSVectorCursor** holder) {
  if (!holder || !*holder) return;
  // Blocks still held by the entries must be unlocked before the memory that records them goes.
  ResetDSVectorCursor(*holder);
  std::free(*holder);
  *holder = nullptr;
}

// Rows count from 1. One entry that lacks the row makes the whole cursor invalid, but the others
// are still positioned and keep their blocks until the next seek, reset or free.
int SeekDSVectorCursor(DSVectorCursor* cursor, int32_t row) {
  if (!cursor) return 0;
  if (row <= 0) {
    cursor->valid = 0;
    cursor->row = 0;
    return 0;
  }
  bool valid = true;
  for (int i = 0; i < cursor->vectors; ++i)
    if (!PositionEntry(cursor->entries[i], row)) valid = false;
  cursor->valid = valid ? 1 : 0;
  cursor->row = valid ? row : 0;
  return cursor->valid;
}

// Running past the end of any vector invalidates the cursor, and only a new seek revives it.
int AdvanceDSVectorCursor(DSVectorCursor* cursor) {
  if (!cursor || !cursor->valid) return 0;
  int32_t row = cursor->row + 1;
  bool valid = true;
  for (int i = 0; i < cursor->vectors; ++i)
    if (!StepEntry(cursor->entries[i], row)) valid = false;
  cursor->valid = valid ? 1 : 0;
  cursor->row = valid ? row : 0;
  return cursor->valid;
}

int ResetDSVectorCursor(DSVectorCursor* cursor) {
  if (!cursor) return 0;
  for (int i = 0; i < cursor->vectors; ++i) UnlockEntry(cursor->entries[i]);
  cursor->valid = 0;
  cursor->row = 0;
  return 0;
}

int ReadDSVectorCursor(DSVectorCursor* cursor, int32_t rows, int32_t* done, ...) {
  va_list args;
  va_start(args, done);
  int r = MoveRows(cursor, rows, done, args, true);
  va_end(args);
  return r;
}

// Copies straight into the vectors' blocks, so it overwrites existing rows and never lengthens a
// vector.
int WriteDSVectorCursor(DSVectorCursor* cursor, int32_t rows, int32_t* done, ...) {
  va_list args;
  va_start(args, done);
  int r = MoveRows(cursor, rows, done, args, false);
  va_end(args);
  return r;
}

DSArray* NewDSArray(int count, int base, int type) {
  if (type < 0 || type > 4 || count < 0) return nullptr;
  auto* a = static_cast<DSArray*>(std::calloc(1, sizeof(DSArray)));
  if (!a) return nullptr;
  a->base = static_cast<uint16_t>(base);
  a->type = static_cast<uint16_t>(type);
  if (count > 0 && SetDSArrayCount(a, count) != kDSOk) {
    std::free(a);
    return nullptr;
  }
  return a;
}

void FreeDSArray(DSArray* array) {
  if (!array) return;
  std::free(array->data);
  std::free(array);
}

// The block is replaced only when the rounded capacity changes, in either direction. Going from 15
// to 18 elements stays within 20 and zeroes the 3 new ones; going to 20 needs a block of 40.
// Counts above 65519 are refused, because their capacity would not fit in 16 bits.
int SetDSArrayCount(DSArray* array, int count) {
  if (!array) return kDSNoVector;
  if (count < 0) return kDSIndexOutOfRange;
  if (count == 0) {
    std::free(array->data);
    array->data = nullptr;
    array->count = 0;
    array->capacity = 0;
    return kDSOk;
  }
  if (count == array->count && array->data) return kDSOk;
  const int capacity = ArrayCapacityFor(count);
  if (capacity > UINT16_MAX) return kDSOutOfMemory;
  if (array->capacity != 0 && array->capacity == capacity) {
    // Elements past the old count must read as zero.
    if (count > array->count) {
      size_t es = ArrayElementSize(array->type);
      std::memset(static_cast<char*>(array->data) + es * array->count, 0, es * static_cast<size_t>(count - array->count));
    }
    array->count = static_cast<uint16_t>(count);
    return kDSOk;
  }
  size_t es = ArrayElementSize(array->type);
  if (es == 0) return kDSBadType;
  // calloc zeroes the elements past those copied over, as the branch above does with memset.
  void* data = std::calloc(static_cast<size_t>(capacity), es);
  if (!data) return kDSOutOfMemory;
  if (array->data) std::memcpy(data, array->data, es * std::min<size_t>(array->count, static_cast<size_t>(count)));
  std::free(array->data);
  array->data = data;
  array->capacity = static_cast<uint16_t>(capacity);
  array->count = static_cast<uint16_t>(count);
  return kDSOk;
}

int GetDSArrayCount(const DSArray* array) { return array ? static_cast<int>(array->count) : static_cast<int>(kDSNoVector); }

// Indexes start at base: with base 1 and 5 elements, 1 to 5 are accepted. Types 0 to 2 copy the
// bytes value points to, while types 3 and 4 store the pointer value itself, whose target the
// array does not own.
int SetDSArrayElement(DSArray* array, int index, const void* value) {
  if (!array) return kDSNoVector;
  unsigned offset = static_cast<unsigned>(index - array->base);
  if (index < array->base || offset >= array->count) return kDSIndexOutOfRange;
  char* p = static_cast<char*>(array->data) + offset * ArrayElementSize(array->type);
  switch (array->type) {
    case 0: std::memcpy(p, value, 1); break;
    case 1: std::memcpy(p, value, 2); break;
    case 2: std::memcpy(p, value, 4); break;
    default: std::memcpy(p, &value, sizeof(void*)); break;
  }
  return kDSOk;
}

// For the pointer types out receives the stored pointer, so it must be the address of a pointer
// variable, unlike value in SetDSArrayElement.
int GetDSArrayElement(const DSArray* array, int index, void* out) {
  if (!array) return kDSNoVector;
  unsigned offset = static_cast<unsigned>(index - array->base);
  if (index < array->base || offset >= array->count) return kDSIndexOutOfRange;
  const char* p = static_cast<const char*>(array->data) + offset * ArrayElementSize(array->type);
  std::memcpy(out, p, ArrayElementSize(array->type));
  return kDSOk;
}

}  // extern "C"
