/*
 * Keeps one set of record pointers in up to three structures at once: an array with stable
 * positions, a binary heap with the least record at its root, and hash chains threaded through the
 * records. An add reserves room in each structure the flags ask for before it links the record
 * anywhere, and a removal takes it out of each. The public calls first run the table check, which
 * compares the creation tag and the fill counts of the kinds in use. The records stay the
 * caller's: freeing the table releases its own storage and none of them.
 */
#include "qvtable.h"

#include <algorithm>
#include <new>
#include <vector>

#include "qvblock.h"

struct QV_TABLE {
  const void* tag;  // the creating routine: tells a table from other memory
  uint8_t flags;
  QvTableCompareFn compare;
  uint32_t extra;
  // Not just the starting size: the array and the bucket list both grow by this step, so it must
  // not be zero.
  uint32_t initial;
  std::vector<void*> array;  // empty positions hold null
  // Counts the occupied positions, not the array's length, which includes the gaps.
  uint32_t arrayUsed = 0;
  std::vector<void*> heap;
  // True while the heap array is fully sorted, so repeated range searches skip the sort; adding or
  // removing a heap record clears it.
  bool heapSorted = false;
  std::vector<void*> buckets;
  uint32_t hashUsed = 0;
};

namespace {
const void* Tag() { return reinterpret_cast<const void*>(&QvTableCreate); }

// Only the answer 2 means "after"; equal and before both give false, which makes this a strict
// ordering fit for the standard sort and heap routines.
bool After(const QV_TABLE* t, void* a, void* b) {
  return t->compare(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b), 0, 0) == 2;
}

// Moves a new last element towards the root while its parent belongs after it. Adding 3 below a
// root of 5 swaps them; equal records stay put.
void HeapUp(QV_TABLE* t, size_t i) {
  while (i > 0 && After(t, t->heap[(i - 1) / 2], t->heap[i])) {
    std::swap(t->heap[(i - 1) / 2], t->heap[i]);
    i = (i - 1) / 2;
  }
}

// Puts the record at the head of its chain. The first record's ppLink points into the bucket array
// itself, so that array may be reallocated only by Rehash, which links everything anew.
void Link(QV_TABLE* t, QV_TABLE_HASHED* rec) {
  void** head = &t->buckets[rec->nKey % t->buckets.size()];
  rec->pNext = *head;
  rec->ppLink = head;
  if (*head) static_cast<QV_TABLE_HASHED*>(*head)->ppLink = &rec->pNext;
  *head = rec;
}

// Needs no bucket lookup, because ppLink names whichever pointer leads here, a bucket or the
// previous record. The nulls left behind mark the record as unlinked, which QvTableRemove tests.
void Unlink(QV_TABLE_HASHED* rec) {
  *rec->ppLink = rec->pNext;
  if (rec->pNext) static_cast<QV_TABLE_HASHED*>(rec->pNext)->ppLink = rec->ppLink;
  rec->pNext = nullptr;
  rec->ppLink = nullptr;
}

// Collects the records before the buckets are replaced, since the chains can be reached only
// through the old heads. Each record may land in another chain because the modulus changes.
void Rehash(QV_TABLE* t, size_t size) {
  std::vector<QV_TABLE_HASHED*> all;
  for (void* head : t->buckets)
    for (auto* r = static_cast<QV_TABLE_HASHED*>(head); r; r = static_cast<QV_TABLE_HASHED*>(r->pNext))
      all.push_back(r);
  t->buckets.assign(size, nullptr);
  for (QV_TABLE_HASHED* r : all) Link(t, r);
}

// Turns running out of memory into a status code; other exceptions pass through.
template <class F>
int Status(F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return QV_STATUS_NOMEM;
  }
}
}  // namespace

int QvTableCreate(QV_TABLE** table, uint32_t initialSize, QvTableCompareFn compare, uint32_t extra,
                  uint8_t flags) {
  if (!table || !(flags & (QV_TABLE_ARRAY | QV_TABLE_HEAP | QV_TABLE_HASH))) return QV_STATUS_BAD;
  // An array alone never compares records, so only the heap and the hash need the callback.
  if ((flags & (QV_TABLE_HEAP | QV_TABLE_HASH)) && !compare) return QV_STATUS_BAD;
  return Status([&] {
    auto* t = new QV_TABLE;
    t->tag = Tag();
    t->flags = flags;
    t->compare = compare;
    t->extra = extra;
    t->initial = initialSize ? initialSize : 32;
    try {
      if (flags & QV_TABLE_ARRAY) t->array.reserve(t->initial);
      if (flags & QV_TABLE_HEAP) t->heap.reserve(t->initial);
      if (flags & QV_TABLE_HASH) t->buckets.assign(t->initial, nullptr);
    } catch (...) {
      // The half-built table is freed here, then the exception goes on to Status; the caller's
      // pointer is written only on success.
      delete t;
      throw;
    }
    *table = t;
    return static_cast<int>(QV_STATUS_OK);
  });
}

int QvTableCheck(const QV_TABLE* t) {
  if (!t || t->tag != Tag()) return QV_STATUS_BAD;
  uint32_t counts[3];
  int kinds = 0;
  if (t->flags & QV_TABLE_ARRAY) counts[kinds++] = t->arrayUsed;
  if (t->flags & QV_TABLE_HEAP) counts[kinds++] = static_cast<uint32_t>(t->heap.size());
  if (t->flags & QV_TABLE_HASH) counts[kinds++] = t->hashUsed;
  // Every kind holds the same records, so differing counts mean the structures have drifted apart
  // and the table is refused.
  for (int i = 1; i < kinds; ++i)
    if (counts[i] != counts[0]) return QV_STATUS_BAD;
  return QV_STATUS_OK;
}

// Empties the table but keeps its header, so it can be filled again: the next add regrows the
// array and, finding no buckets, rehashes to the initial size.
int QvTableFreeBlocks(QV_TABLE* t) {
  if (QvTableCheck(t)) return QV_STATUS_BAD;
  uint32_t count = 0;
  QvTableCount(t, &count);
  if ((t->flags & QV_TABLE_KEEP_FULL) && count) return QV_STATUS_BAD;
  std::vector<void*>().swap(t->array);
  std::vector<void*>().swap(t->heap);
  std::vector<void*>().swap(t->buckets);
  t->arrayUsed = t->hashUsed = 0;
  return QV_STATUS_OK;
}

int QvTableFreeHeader(QV_TABLE** table) {
  if (!table || QvTableCheck(*table)) return QV_STATUS_BAD;
  (*table)->tag = nullptr;
  delete *table;
  *table = nullptr;
  return QV_STATUS_OK;
}

// The blocks go first because that step can refuse a table that must not be destroyed while full;
// the header then survives and *table stays valid.
int QvTableDestroy(QV_TABLE** table) {
  if (!table) return QV_STATUS_BAD;
  if (int s = QvTableFreeBlocks(*table)) return s;
  return QvTableFreeHeader(table);
}

int QvTableAdd(QV_TABLE* t, void* record, int32_t* used, int32_t index) {
  if (QvTableCheck(t) || !record) return QV_STATUS_BAD;
  return Status([&] {
    // Room in every kind first, so a failure leaves the table as it was.
    int32_t at = -1;
    if (t->flags & QV_TABLE_ARRAY) {
      if (index >= 0) {
        if (static_cast<size_t>(index) < t->array.size() && t->array[static_cast<size_t>(index)])
          return static_cast<int>(QV_STATUS_BAD);
        at = index;
      } else {
        // When no gap is found, the position equals the array's length, which makes the growth
        // below run.
        auto it = std::find(t->array.begin(), t->array.end(), nullptr);
        at = static_cast<int32_t>(it - t->array.begin());
      }
      if (static_cast<size_t>(at) >= t->array.size()) {
        size_t step = t->initial;
        // Rounds up to a whole number of steps: with a step of 32, index 70 gives (70 / 32 + 1) *
        // 32 = 96 positions.
        size_t size = (static_cast<size_t>(at) / step + 1) * step;
        t->array.resize(size, nullptr);
      }
    }
    if (t->flags & QV_TABLE_HEAP) t->heap.reserve(t->heap.size() + 1);
    // Chains are kept below two records per bucket on average: with 32 buckets, the 64th record
    // triggers growth. After QvTableFreeBlocks there are none, so the first add comes here too.
    if ((t->flags & QV_TABLE_HASH) && t->hashUsed + 1 >= 2 * t->buckets.size())
      Rehash(t, t->buckets.size() + t->initial);
    if (t->flags & QV_TABLE_ARRAY) {
      t->array[static_cast<size_t>(at)] = record;
      ++t->arrayUsed;
      if (used) *used = at;
    }
    if (t->flags & QV_TABLE_HEAP) {
      t->heap.push_back(record);
      t->heapSorted = false;
      HeapUp(t, t->heap.size() - 1);
    }
    if (t->flags & QV_TABLE_HASH) {
      Link(t, static_cast<QV_TABLE_HASHED*>(record));
      ++t->hashUsed;
    }
    return static_cast<int>(QV_STATUS_OK);
  });
}

int QvTableRemove(QV_TABLE* t, void* record) {
  if (QvTableCheck(t) || !record) return QV_STATUS_BAD;
  bool found = false;
  // The position is only nulled, so the other records keep their indexes and a later add can reuse
  // the gap.
  if (t->flags & QV_TABLE_ARRAY) {
    auto it = std::find(t->array.begin(), t->array.end(), record);
    if (it != t->array.end()) {
      *it = nullptr;
      --t->arrayUsed;
      found = true;
    }
  }
  if (t->flags & QV_TABLE_HEAP) {
    auto it = std::find(t->heap.begin(), t->heap.end(), record);
    if (it != t->heap.end()) {
      size_t i = static_cast<size_t>(it - t->heap.begin());
      // The last element fills the hole; if the removed record was itself the last, nothing needs
      // reordering.
      t->heap[i] = t->heap.back();
      t->heap.pop_back();
      if (i < t->heap.size()) {
        // A sorted array is a heap too; either way the order is restored.
        std::make_heap(t->heap.begin(), t->heap.end(),
                       [t](void* a, void* b) { return After(t, a, b); });
      }
      t->heapSorted = false;
      found = true;
    }
  }
  if (t->flags & QV_TABLE_HASH) {
    auto* rec = static_cast<QV_TABLE_HASHED*>(record);
    // A null ppLink means the record is in no chain, so callers must clear it before a record's
    // first use.
    if (rec->ppLink) {
      Unlink(rec);
      --t->hashUsed;
      found = true;
    }
  }
  return found ? QV_STATUS_OK : QV_STATUS_BAD;
}

int QvTableFindHashed(QV_TABLE* t, uint32_t key, void** record) {
  if (QvTableCheck(t) || !(t->flags & QV_TABLE_HASH) || !record || t->buckets.empty()) return QV_STATUS_BAD;
  for (auto* r = static_cast<QV_TABLE_HASHED*>(t->buckets[key % t->buckets.size()]); r;
       r = static_cast<QV_TABLE_HASHED*>(r->pNext)) {
    // Different keys can share a chain, so the callback decides the match. It gets the record
    // first and the bare key second.
    if (t->compare(reinterpret_cast<uintptr_t>(r), key, 0, 0) == 1) {
      *record = r;
      return QV_STATUS_OK;
    }
  }
  *record = nullptr;
  return QV_STATUS_BAD;
}

// Finding nothing is still success: the count is 0 and *first is where the key would stand. For
// keys 2, 5, 5, 9 and key 5, the bisection ends at 1 and the run gives a count of 2.
int QvTableFindRange(QV_TABLE* t, uintptr_t key, uint32_t, uint32_t* first, uint32_t* count, int* order) {
  if (QvTableCheck(t) || !(t->flags & QV_TABLE_HEAP) || !first || !count) return QV_STATUS_BAD;
  if (!t->heapSorted) {
    // Ascending order also satisfies the heap rule, so later adds can go on from the sorted array.
    std::sort(t->heap.begin(), t->heap.end(), [t](void* a, void* b) { return After(t, b, a); });
    t->heapSorted = true;
  }
  auto cmp = [t, key](void* r) { return t->compare(reinterpret_cast<uintptr_t>(r), key, 0, 0); };
  size_t lo = 0, hi = t->heap.size();
  while (lo < hi) {  // first record not before the key
    size_t mid = (lo + hi) / 2;
    int c = cmp(t->heap[mid]);
    if (c == 2 || c == 1) hi = mid;
    else lo = mid + 1;
  }
  size_t end = lo;
  while (end < t->heap.size() && cmp(t->heap[end]) == 1) ++end;
  *first = static_cast<uint32_t>(lo);
  *count = static_cast<uint32_t>(end - lo);
  if (order) *order = 0;
  return QV_STATUS_OK;
}

int QvTableGetAt(QV_TABLE* t, int32_t index, void** record) {
  if (QvTableCheck(t) || !(t->flags & QV_TABLE_ARRAY) || !record) return QV_STATUS_BAD;
  if (index < 0 || static_cast<size_t>(index) >= t->array.size() || !t->array[static_cast<size_t>(index)])
    return QV_STATUS_BAD;
  *record = t->array[static_cast<size_t>(index)];
  return QV_STATUS_OK;
}

// Hands out the table's own storage, gaps included as nulls. An add that grows the array or a
// freeing of the blocks makes the pointer stale.
int QvTableGetArray(QV_TABLE* t, void*** array, uint32_t* size) {
  if (QvTableCheck(t) || !(t->flags & QV_TABLE_ARRAY) || !array || !size) return QV_STATUS_BAD;
  *array = t->array.data();
  *size = static_cast<uint32_t>(t->array.size());
  return QV_STATUS_OK;
}

int QvTableFirstIndex(QV_TABLE* t, int32_t* index) {
  if (QvTableCheck(t) || !(t->flags & QV_TABLE_ARRAY) || !index) return QV_STATUS_BAD;
  for (size_t i = 0; i < t->array.size(); ++i)
    if (t->array[i]) {
      *index = static_cast<int32_t>(i);
      return QV_STATUS_OK;
    }
  return QV_STATUS_BAD;
}

int QvTableCount(QV_TABLE* t, uint32_t* count) {
  if (QvTableCheck(t) || !count) return QV_STATUS_BAD;
  // Any kind in use would do, as the check has just found their counts equal.
  if (t->flags & QV_TABLE_ARRAY) *count = t->arrayUsed;
  else if (t->flags & QV_TABLE_HEAP) *count = static_cast<uint32_t>(t->heap.size());
  else if (t->flags & QV_TABLE_HASH) *count = t->hashUsed;
  else return QV_STATUS_BAD;
  return QV_STATUS_OK;
}

// Visits occupied positions in index order and stops at the first nonzero answer, which it
// returns. Length and slot are read afresh each round, so the callback may add or remove records;
// one added further on is visited too.
int QvTableForEach(QV_TABLE* t, int (*fn)(QV_TABLE*, void*, int32_t, uintptr_t), uintptr_t value) {
  if (QvTableCheck(t) || !(t->flags & QV_TABLE_ARRAY) || !fn) return QV_STATUS_BAD;
  for (size_t i = 0; i < t->array.size(); ++i)
    if (void* r = t->array[i])
      if (int answer = fn(t, r, static_cast<int32_t>(i), value)) return answer;
  return QV_STATUS_OK;
}
