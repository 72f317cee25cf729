// The small containers exported beside the block vectors: column reference
// lists (what the interpreter answers for a column-list text), vector lists,
// parallel cursors that walk several vectors row by row, and typed arrays.
// None throws; each answers a status, a flag or null.
#pragma once

#include <cstdint>

#include "dsvector.h"

extern "C" {

struct DSColumnList {
  uint16_t capacity;
  uint16_t count;
  uint16_t* sheets;   // sheet ids, kept in 16 bits, widened without sign
  uint16_t* columns;  // 1-based column numbers
};

struct DSVectorList {
  uint16_t capacity;
  uint16_t count;
  DSVector** vectors;  // not counted as holders; an entry may be null
};

struct DSVectorCursorEntry {
  DSVector* vector;
  int32_t blocks;
  int32_t block;  // -1 for none
  char* blockAddress;
  int16_t elementSize;
  int32_t blockLength;
  int32_t index;  // -1 for none
  char* elementAddress;
};

struct DSVectorCursor {
  int16_t valid;
  int16_t vectors;
  int32_t row;  // 0 when not positioned
  DSVectorCursorEntry entries[1];
};

struct DSArray {
  uint16_t count;
  uint16_t capacity;
  uint16_t base;
  uint16_t type;  // 0 bytes, 1 int16, 2 int32, 3 and 4 pointers
  void* data;
};

enum : int {
  kDSIndexOutOfRange = -1,
  kDSListOutOfMemory = 20046,
  kDSTypesDiffer = 97,
  kDSColumnNeverInitialized = 158,
  kDSUserBreak = 20273,
};

// How the lists reach a sheet's columns. The sheet registry binds it; with
// nothing bound every column answers type 0, length -9 (no such sheet) and
// no vector.
struct DSColumnAccess {
  char (*getType)(uint32_t sheet, int16_t column);
  int32_t (*getLength)(uint32_t sheet, int16_t column);
  DSVector* (*getVector)(uint32_t sheet, int16_t column);
};
void DSBindColumnAccess(const DSColumnAccess* access);

typedef void (*DSColumnRefCallback)(uint32_t sheet, int16_t column);

DSColumnList* NewDSColumnList(int capacity);
void FreeDSColumnList(DSColumnList* list);
int SetDSColumnListCapacity(DSColumnList* list, int capacity);
int AddToDSColumnList(DSColumnList* list, uint32_t sheet, int16_t column);
int32_t GetDSColumnListTotalLength(const DSColumnList* list);
char GetDSColumnListType(const DSColumnList* list);
void ForEachDSColumnRef(const DSColumnList* list, DSColumnRefCallback callback);
DSColumnList* RetargetDSColumnList(const DSColumnList* list, uint32_t sheet);
int32_t GetDSColumnListCommonLength(const DSColumnList* list, int* flag);
DSVectorList* GetDSColumnListVectors(const DSColumnList* list, int mode, int* status);
// Always a new vector that the caller owns, also for a list of one column.
DSVector* ConcatDSColumnList(const DSColumnList* list, int* status);

DSVectorList* NewDSVectorList(int capacity);
void FreeDSVectorList(DSVectorList** holder);
int NewDSVectorListOf(int n, int32_t length, char type, DSVectorList** out);
void FreeDSVectorListAndVectors(DSVectorList** holder);
int AddToDSVectorList(DSVectorList* list, DSVector* vector);
int32_t GetDSVectorListLongest(const DSVectorList* list, int* flag);
int32_t GetDSVectorListShortest(const DSVectorList* list, int* flag);
int EqualizeDSVectorList(DSVectorList* list);
void DiscardDSVectorListVectors(DSVectorList* list);
// Always a new vector that the caller owns, also for a list of one vector.
DSVector* ConcatDSVectorList(const DSVectorList* list, int* status);

DSVectorCursor* NewDSVectorCursor(const DSVectorList* list, int* status);
void FreeDSVectorCursor(DSVectorCursor** holder);
int SeekDSVectorCursor(DSVectorCursor* cursor, int32_t row);
int AdvanceDSVectorCursor(DSVectorCursor* cursor);
int ResetDSVectorCursor(DSVectorCursor* cursor);
// After the three arguments come one buffer address per vector (null skips).
int ReadDSVectorCursor(DSVectorCursor* cursor, int32_t rows, int32_t* done, ...);
int WriteDSVectorCursor(DSVectorCursor* cursor, int32_t rows, int32_t* done, ...);

DSArray* NewDSArray(int count, int base, int type);
void FreeDSArray(DSArray* array);
int SetDSArrayCount(DSArray* array, int count);
int GetDSArrayCount(const DSArray* array);
int SetDSArrayElement(DSArray* array, int index, const void* value);
int GetDSArrayElement(const DSArray* array, int index, void* out);

}  // extern "C"
