// Memory blocks that know their own size (a 32-bit size ahead of the usable
// bytes), the string helpers, and the C-style status, heap and missing-value
// routines that answer codes instead of throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t QV_BLOCK_MAX = 65531;

// n zero bytes, or null when n exceeds 65531 or memory is short.
void* QvBlockAlloc(uint32_t n);
void QvBlockFree(void* block);
// The usable size of a block.
uint32_t QvBlockSize(const void* block);
// Never shrinks; a failed growth answers null and leaves the block as it was.
void* QvBlockRealloc(void* block, uint32_t n);
// 1 (out of memory, the reference unchanged) or 0.
int QvBlockResize(void*& block, uint32_t n);

// Constructs the string in place and loads the resource text (id 0: empty).
void QvMakeResourceString(std::string* storage, unsigned resourceId);
void QvLoadStringOrEmpty(std::string& text, unsigned resourceId);
// Removes every character of set from text.
void QvStripChars(const std::string& set, std::string& text);

// ---------------------------------------------------------------- status and tables

enum : int { QV_STATUS_OK = 0, QV_STATUS_BAD = 75, QV_STATUS_NOMEM = 20046 };

int QvStatusFromBool(int flag);
int QvTableAlloc(uint32_t size, void** block);
int QvTableFree(void** block);
int QvTableRealloc(void** block, uint32_t newSize, uint32_t oldSize);

// ---------------------------------------------------------------- missing values

// The one spelling of the missing value for every layer above (the data
// system, the interpreter, the editors, the graph system): cells are made
// and compared by these bit patterns, never by arithmetic, since as numbers
// they are NaNs, unequal even to themselves.
inline constexpr uint32_t QvMissingFloatBits = 0xFFFFFFFFu;
inline constexpr uint32_t QvEmptyFloatBits = 0xFFFFFFFEu;
inline constexpr uint32_t QvFloatPattern3Bits = 0xFFFFFFFDu;
inline constexpr uint32_t QvFloatPattern4Bits = 0xFFFFFFFCu;
inline constexpr uint64_t QvMissingDoubleBits = 0xFFFFFFFFFFFFFFFFull;
// The text a missing cell is written as, and read back from, where cells
// travel as text (DDE data, delimited files, the interpreter's cell texts).
inline constexpr char QvMissingCellText[] = "M";
float QvGetMissingFloat();
float QvGetEmptyFloat();
float QvGetFloatPattern3();
float QvGetFloatPattern4();
double QvGetMissingDouble();
// Bit comparison with a pattern.
bool QvIsFloatPattern(float value, uint32_t bits);
// True for the missing double exactly (every bit set).
bool QvIsMissingDouble(double value);

// ---------------------------------------------------------------- heaps of 32-bit values

// 2: the first belongs after the second; 1: equal; else: not after.
using QvCompareFn = int (*)(uint32_t first, uint32_t second, uint16_t, uint16_t);

// Positions count from 1: the children of i are 2i and 2i + 1.
int QvHeapSiftDown(uint32_t* array, uint32_t count, uint32_t start, QvCompareFn compare, int order);
// Stores value after the last of count elements; refused (75) when the
// array of capacity elements is full.
int QvHeapSiftUp(uint32_t* array, uint32_t count, uint32_t capacity, QvCompareFn compare, int order,
                 uint32_t value);
int QvHeapRemove(uint32_t* array, uint32_t count, QvCompareFn compare, int order, uint32_t value);
int QvHeapSort(uint32_t* array, uint32_t count, QvCompareFn compare, int order, int sortFlag);
// A 32-bit hash of every string of a null-ended array, four characters at a
// time.
uint32_t QvHashStrings(const char* const* strings);
