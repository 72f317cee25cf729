// Data readers: one sequence of elements by 0-based index (element i is row
// i + 1 of a data sheet), their type and size, missing values, and block
// copies into caller buffers. Plots and axes read data only through them.
//
// A reader caches the last element it answered: the pointer from GetElement
// stays valid until the next call on the same reader, so two users of one
// sequence use two readers (CreateCopy).
#pragma once

#include <cstdint>
#include <vector>

#include "dsvector.h"
#include "qvobject.h"

class CQvGraphDataObject;

// Missing values: a float whose exponent bits are all ones (a NaN or an
// infinity), a long equal to -2147483647, an empty text.
bool QvIsMissingElement(const void* element, char type);

class CQvDataReader : public CQvObject {
 public:
  virtual void Reset() {}
  virtual int32_t GetCount() = 0;
  virtual const void* GetElement(int32_t i) = 0;
  // 4 for F and L, 32 for S, 0 for any other type.
  virtual int16_t GetElementSize();
  // Element i is missing, or cannot be had.
  virtual int16_t IsMissing(int32_t i);
  virtual char GetType() = 0;
  // Copies up to n elements from first into buffer (whole elements only,
  // as many as size bytes hold); a slot whose element cannot be had is left
  // as it was. Answers the number of slots advanced; 0 when the element
  // size is 0.
  int32_t ReadBlock(void* buffer, int32_t size, int32_t first, int32_t n);
  // How many elements from first on lie one after the other in storage,
  // from *data on (no copy); 0 for a reader that computes its elements.
  // The span stays valid until the next call on the reader.
  virtual int32_t GetSpan(int32_t first, const void** data) { return 0; }
};

// One value vector; sequential reading advances a pointer and touches the
// data system only at block boundaries.
class CQvVectorReader : public CQvDataReader {
 public:
  explicit CQvVectorReader(DSVector* vector = nullptr);
  ~CQvVectorReader() override;
  // Holds the vector (its reference count raised) in place of the old one.
  void Attach(DSVector* vector);
  // Gives back the block and the vector (freed at its last holder).
  void Reset() override;
  int32_t GetCount() override { return m_pVector ? m_pVector->count : 0; }
  const void* GetElement(int32_t i) override;
  int16_t GetElementSize() override { return m_nElementSize; }
  char GetType() override { return m_pVector ? m_pVector->type : 0; }
  CQvObject* CreateCopy() override;
  // The rest of the block that holds first.
  int32_t GetSpan(int32_t first, const void** data) override;

 private:
  void DropBlock();
  DSVector* m_pVector = nullptr;
  const char* m_pBlock = nullptr;
  const char* m_pElement = nullptr;
  int32_t m_nBlock = -1;
  int32_t m_nBlocks = 0;
  int32_t m_nIndexInBlock = 0;
  int32_t m_nBlockLength = 0;
  int32_t m_nLast = -1;
  int16_t m_nElementSize = 0;
};

// Columns of a data sheet read one after the other.
class CQvColumnListReader : public CQvDataReader {
 public:
  // refs: column references (the framework's); owner: the object they
  // serve.
  CQvColumnListReader(CQvObject* owner, CQvObject* const* refs, int16_t n);
  ~CQvColumnListReader() override;
  void Attach(CQvObject* owner, CQvObject* const* refs, int16_t n);
  void Reset() override;
  int32_t GetCount() override { return m_nTotal; }
  const void* GetElement(int32_t i) override;
  int16_t GetElementSize() override;
  int16_t IsMissing(int32_t i) override;
  char GetType() override;
  CQvObject* CreateCopy() override;
  // Within the column that holds first.
  int32_t GetSpan(int32_t first, const void** data) override;

 private:
  // Positions the sub-reader on the column that holds i; false when none.
  bool Position(int32_t i);
  CQvObject* m_pOwner = nullptr;
  std::vector<CQvRef<CQvObject>> m_refs;
  std::vector<int32_t> m_start;
  std::vector<int32_t> m_count;
  CQvRef<CQvVectorReader> m_sub;
  int32_t m_nCurrentStart = 0;
  int32_t m_nCurrentCount = 0;
  int32_t m_nTotal = 0;
};

// Elements computed by a callback into an element buffer.
class CQvGeneratorReader : public CQvDataReader {
 public:
  using Callback = void (*)(void* buffer, int16_t size, char type, int32_t i, void* data);
  CQvGeneratorReader(Callback callback, void* data, int32_t count, char type);
  ~CQvGeneratorReader() override;
  void Attach(Callback callback, void* data, int32_t count, char type);
  void Reset() override;
  int32_t GetCount() override { return m_nCount; }
  const void* GetElement(int32_t i) override;
  char GetType() override { return m_cType; }
  CQvObject* CreateCopy() override;

 private:
  std::vector<char> m_buffer;
  int32_t m_nLast = -1;
  Callback m_pfn;
  void* m_pData;
  char m_cType;
  int32_t m_nCount;
};

// A text sequence as numbers: the row number for a text, missing for an
// empty one. A source of another type counts as none.
class CQvStringIndexReader : public CQvDataReader {
 public:
  explicit CQvStringIndexReader(CQvDataReader* source);
  int32_t GetCount() override { return m_source ? m_source->GetCount() : 0; }
  const void* GetElement(int32_t i) override;
  int16_t IsMissing(int32_t i) override { return m_source ? m_source->IsMissing(i) : 1; }
  char GetType() override { return 'F'; }

 private:
  CQvRef<CQvDataReader> m_source;
  int32_t m_nLast = -1;
  float m_fValue = 0;
  bool m_bValid = false;
};

// A float sequence as "%g" texts, missing values as empty texts.
class CQvFloatTextReader : public CQvDataReader {
 public:
  explicit CQvFloatTextReader(CQvDataReader* source);
  int32_t GetCount() override { return m_source ? m_source->GetCount() : 0; }
  const void* GetElement(int32_t i) override;
  int16_t IsMissing(int32_t i) override { return m_source ? m_source->IsMissing(i) : 1; }
  char GetType() override { return 'S'; }

 private:
  CQvRef<CQvDataReader> m_source;
  int32_t m_nLast = -1;
  char m_text[32] = {};
  bool m_bValid = false;
};

// 1.0 for the rows inside every limit of the data object's dimensions, 0.0
// for the others (a missing value is outside).
class CQvRangeMaskReader : public CQvDataReader {
 public:
  explicit CQvRangeMaskReader(CQvGraphDataObject* object);
  int32_t GetCount() override;
  const void* GetElement(int32_t i) override;
  int16_t IsMissing(int32_t) override { return 0; }
  char GetType() override { return 'F'; }
  CQvObject* CreateCopy() override;

 private:
  struct Entry {
    CQvRef<CQvDataReader> reader;
    float low = 0, high = 0;
    bool hasLow = false, hasHigh = false;
  };
  CQvGraphDataObject* m_pObject;
  std::vector<Entry> m_entries;
  float m_fValue = 0;
  int32_t m_nLast = -1;
  bool m_bComputed = false;
};

// A source repeated: cyclic (a, b, c, a, b, c) or each element divisor
// times (a, a, b, b, c, c), up to count.
class CQvRepeatReader : public CQvDataReader {
 public:
  CQvRepeatReader(CQvDataReader* source, int32_t divisor, int32_t count, int16_t cyclic);
  int32_t GetCount() override { return m_nCount; }
  const void* GetElement(int32_t i) override;
  int16_t IsMissing(int32_t i) override;
  char GetType() override { return 'F'; }
  int16_t GetElementSize() override { return 4; }
  CQvObject* CreateCopy() override;

 private:
  // The source index of i; -1 when there is none (no source, past the
  // count, a divisor or source count of 0).
  int32_t SourceIndex(int32_t i) const;
  CQvRef<CQvDataReader> m_source;
  int32_t m_nCount;
  int32_t m_nDivisor;
  int32_t m_nSourceCount;
  int16_t m_nCyclic;
};

// Row numbers: element i is i + 1, for any i.
class CQvRowNumberReader : public CQvDataReader {
 public:
  explicit CQvRowNumberReader(int32_t count) : m_nCount(count) {}
  int32_t GetCount() override { return m_nCount; }
  const void* GetElement(int32_t i) override;
  int16_t IsMissing(int32_t) override { return 0; }
  char GetType() override { return 'F'; }
  CQvObject* CreateCopy() override { return new CQvRowNumberReader(m_nCount); }

 private:
  float m_fValue = 0;
  int32_t m_nCount;
};

// Evenly spaced floats without storage: element i is start + step * i (for
// any i; the count is not compared).
class CQvLinearReader : public CQvDataReader {
 public:
  CQvLinearReader(float start, float step, uint32_t count)
      : m_fStart(start), m_fStep(step), m_nCount(count) {}
  CQvObject* CreateCopy() override { return new CQvLinearReader(m_fStart, m_fStep, m_nCount); }
  int32_t GetCount() override { return static_cast<int32_t>(m_nCount); }
  const void* GetElement(int32_t i) override;
  int16_t GetElementSize() override { return 4; }
  int16_t IsMissing(int32_t) override { return 0; }
  char GetType() override { return 'F'; }

 private:
  float m_fCurrent = 0;
  float m_fStart;
  float m_fStep;
  uint32_t m_nCount;
};
