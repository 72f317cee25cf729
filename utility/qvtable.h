// The generic table: one set of records kept at once as an indexed array, a
// heap and hash chains, as its flags ask. Status codes as the other C-style
// routines: 0, 75 (bad argument or broken rule), 20046 (out of memory).
#pragma once

#include <cstdint>

enum : uint8_t {
  QV_TABLE_ARRAY = 0x01,
  QV_TABLE_HEAP = 0x02,
  QV_TABLE_HASH = 0x04,
  QV_TABLE_OPTION8 = 0x08,
  QV_TABLE_KEEP_FULL = 0x10,  // a table that still holds records is not destroyed
};

// Records of a table with hash chains begin with this header; the caller
// sets nKey, which chooses the chain.
struct QV_TABLE_HASHED {
  void* pNext;
  void** ppLink;  // the link that points at this record
  uint32_t nKey;
};

// Compares a record with a record or a key: 2 when the first belongs after
// the second, 1 when equal, anything else when not after.
using QvTableCompareFn = int (*)(uintptr_t first, uintptr_t second, uint16_t, uint16_t);

struct QV_TABLE;

int QvTableCreate(QV_TABLE** table, uint32_t initialSize, QvTableCompareFn compare, uint32_t extra,
                  uint8_t flags);
int QvTableDestroy(QV_TABLE** table);
int QvTableFreeBlocks(QV_TABLE* table);
int QvTableFreeHeader(QV_TABLE** table);
int QvTableCheck(const QV_TABLE* table);
// A negative index takes the first free one; the index used goes to *used.
int QvTableAdd(QV_TABLE* table, void* record, int32_t* used, int32_t index);
int QvTableRemove(QV_TABLE* table, void* record);
int QvTableFindHashed(QV_TABLE* table, uint32_t key, void** record);
// The run of heap records the callback calls equal to key, found by
// bisection in the sorted heap array.
int QvTableFindRange(QV_TABLE* table, uintptr_t key, uint32_t extra, uint32_t* first, uint32_t* count,
                     int* order);
int QvTableGetAt(QV_TABLE* table, int32_t index, void** record);
int QvTableGetArray(QV_TABLE* table, void*** array, uint32_t* size);
int QvTableFirstIndex(QV_TABLE* table, int32_t* index);
int QvTableCount(QV_TABLE* table, uint32_t* count);
int QvTableForEach(QV_TABLE* table, int (*fn)(QV_TABLE*, void* record, int32_t index, uintptr_t value),
                   uintptr_t value);
