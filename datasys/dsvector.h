// Block vectors: the value store of every column. A vector is a small header,
// a block table and blocks of the module's block size, so a column of any
// length never needs one large allocation and readers can walk it block by
// block. Every function answers a status and never throws.
//
// The first three header fields are read (and the reference count changed)
// directly by the graph modules; their widths are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qvblock.h"  // the missing and empty cell patterns

extern "C" {

struct DSVector {
  int32_t count;       // elements 1..count
  char type;           // 'F', 'L' or 'S'
  int16_t refCount;    // holders; 0 after creation
  void** blocks;       // one pointer a block; null without elements
  int32_t blockCount;  // blocks in the table
  int16_t reserved;    // 0 while the vector lives
  // Layout of this vector, fixed when it was laid out, so that a later change
  // of the module's block size cannot misaddress it.
  int32_t perBlock;      // elements in a full block
  int32_t lastCapacity;  // elements the last block has room for
  int8_t perBlockShift;  // log2(perBlock) when it is a power of two, else -1
};

enum : int {
  kDSOk = 0,
  kDSBadType = -3,
  kDSNoVector = -4,
  kDSOutOfRange = -7,
  kDSInternalError = 75,
  kDSOutOfMemory = 45504,
  kDSLayoutFailed = 65186,
};

typedef void (*DSFloatCallback)(float* element, void* datum);
typedef void (*DSStringCallback)(char* element, const char* text);

// Block size in bytes. 0 selects 32768; above 65532 is cut to 65532; below 32
// is raised to 32 so that every element type has room in a block. Vectors
// already laid out keep their own layout.
uint16_t GetDSVectorBlockSize();
void SetDSVectorBlockSize(uint16_t size);

DSVector* NewDSVector(int32_t count, char type);
DSVector* NewDSVectorZero(int32_t count, char type);
// For a producer that writes every new element before anything reads the
// vector (a file read, an import): the new elements are left as the
// allocator gives them, so no memory is written twice. The bytes past the
// count stay zero as in every vector. Grow answers kDSOutOfRange for a count
// below the vector's and leaves the vector as it was when memory runs out.
DSVector* NewDSVectorUnset(int32_t count, char type);
int GrowDSVectorUnset(DSVector* vector, int32_t count);
void FreeDSVector(DSVector** holder);
void ReleaseDSVector(DSVector** holder);
void DiscardDSVector(DSVector** holder);
DSVector* CopyDSVector(const DSVector* vector);
int CopyDSVectorFloats(DSVector* destination, const DSVector* source);
int CopyDSVectorLongs(DSVector* destination, const DSVector* source);
int CopyDSVectorStrings(DSVector* destination, const DSVector* source);
int MakeDSVectorUnique(DSVector** holder, int16_t newRefCount);
int SetDSVectorLength(DSVector* vector, int32_t count, int fill);
int ExtendDSVector(DSVector* vector, int32_t k);
int ExtendDSVectorStrings(DSVector* vector, int32_t k);
int TrimDSVector(DSVector* vector);

int GetDSVectorFloat(const DSVector* vector, int32_t n, float* out);
int SetDSVectorFloat(DSVector* vector, int32_t n, float value);
int GetDSVectorLong(const DSVector* vector, int32_t n, int32_t* out);
int SetDSVectorLong(DSVector* vector, int32_t n, int32_t value);
// buffer holds 32 bytes.
int GetDSVectorString(const DSVector* vector, int32_t n, char* buffer);
int SetDSVectorString(DSVector* vector, int32_t n, const char* text);
int ApplyToDSVectorFloat(DSVector* vector, int32_t n, void* datum, float* out,
                         DSFloatCallback callback);
int ApplyToDSVectorString(DSVector* vector, int32_t n, const char* text, char* buffer,
                          DSStringCallback callback);
void* LocateDSVectorElement(const DSVector* vector, int32_t n, int32_t* block,
                            int32_t* index, int32_t* left);

int InsertDSVectorFloats(DSVector* vector, int32_t p, int32_t k, float value);
int InsertDSVectorStrings(DSVector* vector, int32_t p, int32_t k, const char* text);
DSVector* SpliceDSVector(int* status, const void* fill, int32_t k, int32_t p,
                         DSVector* vector);
int CopyDSVectorRange(DSVector** destination, int32_t* row, const DSVector* source,
                      int32_t first, int32_t last);
int AppendDSVector(DSVector** destination, const DSVector* source);

int GetDSElementSize(char type);
int32_t GetDSVectorBlockCount(const DSVector* vector);
int32_t GetDSVectorBlockLength(const DSVector* vector, int32_t k);
int32_t GetDSVectorBlockOfRow(const DSVector* vector, int32_t n);
int32_t GetDSVectorIndexInBlock(const DSVector* vector, int32_t n);
int32_t GetDSVectorRowsLeftInBlock(const DSVector* vector, int32_t n);
void* GetDSVectorBlock(const DSVector* vector, int32_t k);
void UnlockDSVectorBlock(const DSVector* vector, int32_t k);
void GetDSBlockPosition(int32_t n, int elementSize, int32_t* block, int32_t* index,
                        int32_t* perBlock);

}  // extern "C"

namespace vexo::datasys {

// True when the 4 bytes have all exponent bits set (a NaN or an infinity).
inline bool IsNonFiniteFloatBits(uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u; }

// Allocation failure for tests of the failure paths: the n-th allocation from
// now fails (1 = the next one); 0 switches the injection off.
void FailDSAllocationAfter(long n);

}  // namespace vexo::datasys
