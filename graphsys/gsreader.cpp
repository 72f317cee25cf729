/*
 * Answers data elements by 0-based index, either from the stored blocks of a value vector, from
 * several columns joined end to end, or computed on request. The column list reads through one
 * vector reader at a time and replaces it when the index leaves that column. The adapters wrap
 * other readers and turn their elements into row numbers, texts, repeated rows or 1.0 and 0.0
 * flags. Block copies and the default missing test are built on GetElement, so a reader gets both
 * by supplying its elements, count and type. A pointer handed out leads into a held block or a
 * reader's own buffer, so it must be used before the next call on that reader.
 */
#include "gsreader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "dscolumn.h"
#include "gsdata.h"
#include "qvcmd.h"

// An element that cannot be had and one of an unknown type both count as missing, so callers need
// no separate null test.
bool QvIsMissingElement(const void* element, char type) {
  if (!element) return true;
  const auto* b = static_cast<const uint8_t*>(element);
  switch (type) {
    // Tests the exponent bits bytewise, low byte first in memory: seven of them in b[3], the last
    // at the top of b[2]. The sign is masked off, so both infinities are missing. 1.0 has 0x3F in
    // b[3] and passes as a value.
    case 'F': return (b[3] & 0x7F) == 0x7F && (b[2] & 0x80) == 0x80;
    case 'L': {
      int32_t v;
      std::memcpy(&v, element, 4);
      return v == -2147483647;
    }
    case 'S': return b[0] == 0;
    default: return true;
  }
}

// ---------------------------------------------------------------- CQvDataReader

int16_t CQvDataReader::GetElementSize() {
  const char t = GetType();
  return t == 'F' || t == 'L' ? 4 : t == 'S' ? 32 : 0;
}

int16_t CQvDataReader::IsMissing(int32_t i) {
  return QvIsMissingElement(GetElement(i), GetType()) ? 1 : 0;
}

int32_t CQvDataReader::ReadBlock(void* buffer, int32_t size, int32_t first, int32_t n) {
  if (!buffer || size <= 0 || first < 0) return 0;
  const int32_t c = GetCount();
  const int32_t e = GetElementSize();
  if (e <= 0) return 0;
  // Whole elements only: a buffer of 10 bytes takes two floats.
  n = std::min(n, size / e);
  if (first >= c) return 0;
  // Compared by subtraction, so that a large n cannot overflow first + n.
  if (n > c - first) n = c - first;
  auto* out = static_cast<char*>(buffer);
  // The output moves on even when an element cannot be had, so slot i always belongs to element
  // first + i.
  for (int32_t i = 0; i < n; ++i, out += e)
    if (const void* p = GetElement(first + i)) std::memcpy(out, p, static_cast<size_t>(e));
  return n > 0 ? n : 0;
}

// ---------------------------------------------------------------- CQvVectorReader

CQvVectorReader::CQvVectorReader(DSVector* vector) { Attach(vector); }

CQvVectorReader::~CQvVectorReader() { Reset(); }

void CQvVectorReader::Attach(DSVector* vector) {
  // Raised before Reset lets the old vector go; attaching the vector already held would otherwise
  // free it if this reader were its last holder.
  if (vector) ++vector->refCount;
  Reset();
  m_pVector = vector;
  m_nBlocks = vector ? GetDSVectorBlockCount(vector) : 0;
  m_nElementSize = vector ? static_cast<int16_t>(GetDSElementSize(vector->type)) : 0;
}

void CQvVectorReader::DropBlock() {
  // The block number is 0 or more only while a block is held, so each unlock answers one
  // successful fetch and a second call does nothing.
  if (m_pVector && m_nBlock >= 0) UnlockDSVectorBlock(m_pVector, m_nBlock);
  m_nBlock = -1;
  m_pBlock = nullptr;
  m_pElement = nullptr;
  m_nBlockLength = 0;
}

void CQvVectorReader::Reset() {
  // The block has to be unlocked while the vector is still held, so this comes before the release.
  DropBlock();
  m_nLast = -1;
  m_nIndexInBlock = 0;
  ReleaseDSVector(&m_pVector);
  m_nBlocks = 0;
  m_nElementSize = 0;
}

const void* CQvVectorReader::GetElement(int32_t i) {
  if (!m_pVector || i < 0 || i >= m_pVector->count) return nullptr;
  if (i == m_nLast && m_pElement) return m_pElement;
  int32_t block, pos;
  // Next element in sequence. Before the first read m_nLast is -1, so index 0 would match too; the
  // null element pointer sends it to the lookup below.
  if (i == m_nLast + 1 && m_pElement) {
    if (m_nIndexInBlock + 1 < m_nBlockLength) {
      m_pElement += m_nElementSize;
      ++m_nIndexInBlock;
      m_nLast = i;
      return m_pElement;
    }
    block = m_nBlock + 1;
    pos = 0;
  } else {
    // The vector's functions count rows from 1, hence i + 1.
    block = GetDSVectorBlockOfRow(m_pVector, i + 1);
    pos = GetDSVectorIndexInBlock(m_pVector, i + 1);
  }
  // A jump within the block already held needs no new lock, only a new position.
  if (block != m_nBlock) {
    DropBlock();
    // The vector may have grown in place since it was attached.
    m_nBlocks = GetDSVectorBlockCount(m_pVector);
    if (block < m_nBlocks) {
      m_pBlock = static_cast<const char*>(GetDSVectorBlock(m_pVector, block));
      if (m_pBlock) {
        // Set only when a pointer came, so that DropBlock does not unlock a block that was never
        // obtained.
        m_nBlock = block;
        m_nBlockLength = GetDSVectorBlockLength(m_pVector, block);
      }
    }
  }
  // Forgets the position on failure, so the next call looks its row up afresh instead of stepping
  // on from a stale pointer.
  if (!m_pBlock || pos >= m_nBlockLength) {
    m_nLast = -1;
    m_nIndexInBlock = 0;
    m_pElement = nullptr;
    return nullptr;
  }
  m_nLast = i;
  m_nIndexInBlock = pos;
  m_pElement = m_pBlock + static_cast<ptrdiff_t>(pos) * m_nElementSize;
  return m_pElement;
}

int32_t CQvVectorReader::GetSpan(int32_t first, const void** data) {
  // GetElement brings in the block and sets the position that the length below is counted from. At
  // position 90 of a block of 100, ten elements remain, or fewer if the vector ends sooner.
  if (!data || !GetElement(first)) return 0;
  *data = m_pElement;
  return std::min(m_nBlockLength - m_nIndexInBlock, m_pVector->count - first);
}

CQvObject* CQvVectorReader::CreateCopy() {
  auto* copy = new CQvVectorReader(m_pVector);
  // The copy takes its own hold on the current block, so its position and pointers do not depend
  // on this reader's.
  if (m_nLast >= 0) copy->GetElement(m_nLast);
  return copy;
}

// ---------------------------------------------------------------- CQvColumnListReader

namespace {
// Null when the reference is no column reference or does not resolve to a data-sheet column;
// callers treat that as a column without rows.
DSVector* VectorOf(CQvObject* owner, CQvObject* ref) {
  if (!QvIsColumnRef(ref)) return nullptr;
  auto* column = dynamic_cast<CQvDSColumn*>(QvResolveColumnRef(owner, ref));
  return column ? column->GetVector() : nullptr;
}
}  // namespace

CQvColumnListReader::CQvColumnListReader(CQvObject* owner, CQvObject* const* refs, int16_t n) {
  Attach(owner, refs, n);
}

CQvColumnListReader::~CQvColumnListReader() { Reset(); }

void CQvColumnListReader::Reset() {
  m_sub = nullptr;
  m_refs.clear();
  m_start.clear();
  m_count.clear();
  m_nCurrentStart = m_nCurrentCount = m_nTotal = 0;
}

void CQvColumnListReader::Attach(CQvObject* owner, CQvObject* const* refs, int16_t n) {
  Reset();
  m_pOwner = owner;
  try {
    // Columns of 3, 0 and 5 rows get the starts 0, 3, 3 and a total of 8. An empty or unresolved
    // column keeps its table entry, so the three tables stay in step.
    for (int16_t i = 0; refs && i < n; ++i) {
      m_refs.emplace_back(refs[i]);
      m_start.push_back(m_nTotal);
      DSVector* v = VectorOf(owner, refs[i]);
      const int32_t count = v && v->count > 0 ? v->count : 0;
      m_count.push_back(count);
      m_nTotal += count;
    }
  } catch (CMemoryException&) {
    // Without room for the tables the reader reads as empty.
    Reset();
  }
}

// The column in use is tried first, which spares sequential reading the search. The reference is
// resolved again on each change of column, but the ranges are those recorded by Attach.
bool CQvColumnListReader::Position(int32_t i) {
  if (m_sub && i >= m_nCurrentStart && i < m_nCurrentStart + m_nCurrentCount) return true;
  for (size_t k = 0; k < m_refs.size(); ++k) {
    if (i < m_start[k] || i >= m_start[k] + m_count[k]) continue;
    DSVector* v = VectorOf(m_pOwner, m_refs[k].get());
    if (!v) continue;
    m_sub = new CQvVectorReader(v);
    m_nCurrentStart = m_start[k];
    m_nCurrentCount = m_count[k];
    return true;
  }
  return false;
}

const void* CQvColumnListReader::GetElement(int32_t i) {
  if (!Position(i)) return nullptr;
  return m_sub->GetElement(i - m_nCurrentStart);
}

int16_t CQvColumnListReader::GetElementSize() {
  // Nothing is positioned yet: index 0 opens the first column that has rows. If there is none, the
  // base class derives the size from GetType, which looks at the columns themselves.
  if (!m_sub) Position(0);
  return m_sub ? m_sub->GetElementSize() : CQvDataReader::GetElementSize();
}

char CQvColumnListReader::GetType() {
  if (!m_sub) Position(0);
  if (m_sub) return m_sub->GetType();
  // No column has rows: the columns still have their type, and an empty
  // column of numbers reads as an empty column of numbers, not as no data.
  for (auto& ref : m_refs)
    if (QvIsColumnRef(ref.get()))
      if (auto* column = dynamic_cast<CQvDSColumn*>(QvResolveColumnRef(m_pOwner, ref.get())))
        return column->GetDataType();
  return 0;
}

int16_t CQvColumnListReader::IsMissing(int32_t i) {
  if (!Position(i)) return 1;
  return m_sub->IsMissing(i - m_nCurrentStart);
}

int32_t CQvColumnListReader::GetSpan(int32_t first, const void** data) {
  if (!Position(first)) return 0;
  const int32_t n = m_sub->GetSpan(first - m_nCurrentStart, data);
  // Cut at the row count taken by Attach, because a column that has grown since could offer rows
  // that belong to the next column's indexes.
  return std::min(n, m_nCurrentStart + m_nCurrentCount - first);
}

CQvObject* CQvColumnListReader::CreateCopy() {
  // The copy goes through Attach, so its row counts are taken anew and may differ from this
  // reader's.
  std::vector<CQvObject*> refs;
  for (auto& r : m_refs) refs.push_back(r.get());
  return new CQvColumnListReader(m_pOwner, refs.data(), static_cast<int16_t>(refs.size()));
}

// ---------------------------------------------------------------- CQvGeneratorReader

CQvGeneratorReader::CQvGeneratorReader(Callback callback, void* data, int32_t count, char type)
    : m_pfn(callback), m_pData(data), m_cType(type), m_nCount(count) {}

CQvGeneratorReader::~CQvGeneratorReader() = default;

void CQvGeneratorReader::Attach(Callback callback, void* data, int32_t count, char type) {
  m_pfn = callback;
  m_pData = data;
  m_nCount = count;
  m_cType = type;
  // An empty buffer marks that nothing is computed; the next read also sizes it anew, as the new
  // type may have another element size.
  m_buffer.clear();
  m_nLast = -1;
}

void CQvGeneratorReader::Reset() {
  m_pfn = nullptr;
  m_pData = nullptr;
  m_nLast = -1;
  m_buffer.clear();
}

const void* CQvGeneratorReader::GetElement(int32_t i) {
  if (i != m_nLast || m_buffer.empty()) {
    const int16_t size = GetElementSize();
    // At least one byte even for a type of size 0, so the buffer does not look empty again and the
    // pointer answered is not null.
    if (m_buffer.empty()) m_buffer.assign(static_cast<size_t>(std::max<int16_t>(size, 1)), 0);
    m_nLast = i;
    // The index is passed on without a check against the count, and the buffer still holds the
    // previous element, so the callback has to write the whole element.
    if (m_pfn) m_pfn(m_buffer.data(), size, m_cType, i, m_pData);
  }
  return m_buffer.data();
}

CQvObject* CQvGeneratorReader::CreateCopy() {
  return new CQvGeneratorReader(m_pfn, m_pData, m_nCount, m_cType);
}

// ---------------------------------------------------------------- text and number adapters

CQvStringIndexReader::CQvStringIndexReader(CQvDataReader* source) {
  // A source of another type is not kept. If nobody holds it, it is released here, since the
  // caller handed it over fresh; one that others hold is left alone.
  if (source && source->GetType() == 'S') m_source = source;
  else if (source && source->GetRefCount() == 0) source->Release();
}

const void* CQvStringIndexReader::GetElement(int32_t i) {
  if (!m_bValid || i != m_nLast) {
    const void* p = m_source ? m_source->GetElement(i) : nullptr;
    // A failed read leaves the cache invalid, so the same index is asked of the source again next
    // time.
    m_bValid = p != nullptr;
    if (p) {
      if (*static_cast<const char*>(p)) {
        // The text at index 4 reads as 5.0, its row number.
        m_fValue = static_cast<float>(i) + 1.0f;
      } else {
        const uint32_t missing = QvMissingFloatBits;
        // Copied as bits, so that the missing pattern arrives unchanged.
        std::memcpy(&m_fValue, &missing, 4);
      }
      m_nLast = i;
    }
  }
  return m_bValid ? &m_fValue : nullptr;
}

CQvFloatTextReader::CQvFloatTextReader(CQvDataReader* source) {
  if (source && source->GetType() == 'F') m_source = source;
  else if (source && source->GetRefCount() == 0) source->Release();
}

const void* CQvFloatTextReader::GetElement(int32_t i) {
  if (!m_bValid || i != m_nLast) {
    const void* p = m_source ? m_source->GetElement(i) : nullptr;
    m_bValid = p != nullptr;
    if (p) {
      // Clearing all 32 bytes leaves a missing value as empty text and ends the others, as
      // to_chars writes no terminator. 1234567 becomes "1.23457e+06".
      std::memset(m_text, 0, sizeof m_text);
      if (!m_source->IsMissing(i)) {
        float f;
        std::memcpy(&f, p, 4);
        // "%g" of the float widened to double, in the C locale.
        std::to_chars(m_text, m_text + sizeof m_text - 1, static_cast<double>(f),
                      std::chars_format::general, 6);
      }
      m_nLast = i;
    }
  }
  return m_bValid ? m_text : nullptr;
}

// ---------------------------------------------------------------- CQvRangeMaskReader

CQvRangeMaskReader::CQvRangeMaskReader(CQvGraphDataObject* object) : m_pObject(object) {
  if (!object) return;
  try {
    struct Walk {
      CQvGraphDataObject* object;
      std::vector<Entry>* entries;
    } walk{object, &m_entries};
    // The callback captures nothing, so the object and the entry list travel through the data
    // pointer. Dimensions without a float reader or without a limit add no entry and do not affect
    // the mask.
    object->ForEachDimension(
        [](int16_t dimension, void* data) -> int16_t {
          auto* w = static_cast<Walk*>(data);
          CQvRef<CQvDataReader> reader;
          if (!w->object->GetTypedReader(dimension, 'F', reader) || !reader) return 1;
          Entry e;
          e.hasLow = w->object->GetDimensionLowerLimit(dimension, e.low) != 0;
          e.hasHigh = w->object->GetDimensionUpperLimit(dimension, e.high) != 0;
          if (!e.hasLow && !e.hasHigh) return 1;
          e.reader = reader;
          w->entries->push_back(std::move(e));
          return 1;
        },
        &walk);
  } catch (CException&) {
    // A partly built list would test only some of the limits, so it is dropped whole and the count
    // becomes 0.
    m_entries.clear();
  }
}

int32_t CQvRangeMaskReader::GetCount() {
  // The first limited dimension sets the length; a row past the end of a shorter one is missing
  // there and so gets 0.0.
  return m_entries.empty() ? 0 : m_entries.front().reader->GetCount();
}

const void* CQvRangeMaskReader::GetElement(int32_t i) {
  if (!m_bComputed || i != m_nLast) {
    m_fValue = 1.0f;
    for (Entry& e : m_entries) {
      if (e.reader->IsMissing(i)) {
        m_fValue = 0.0f;
        break;
      }
      const void* p = e.reader->GetElement(i);
      if (!p) continue;
      float x;
      std::memcpy(&x, p, 4);
      // Both limits are inclusive: with 0 and 10, the value 10 is inside and 10.5 is not. The
      // first limit that fails settles the row.
      if ((e.hasLow && x < e.low) || (e.hasHigh && !(x <= e.high))) {
        m_fValue = 0.0f;
        break;
      }
    }
    m_nLast = i;
    m_bComputed = true;
  }
  return &m_fValue;
}

// Walks the object's dimensions again, so the copy takes the limits as they are now. The object is
// not held by the reader and must outlive it.
CQvObject* CQvRangeMaskReader::CreateCopy() { return new CQvRangeMaskReader(m_pObject); }

// ---------------------------------------------------------------- repeat, row numbers, linear

CQvRepeatReader::CQvRepeatReader(CQvDataReader* source, int32_t divisor, int32_t count,
                                 int16_t cyclic)
    : m_source(source),
      m_nCount(count),
      m_nDivisor(divisor),
      m_nSourceCount(source ? source->GetCount() : 0),
      m_nCyclic(cyclic) {}

// With three source elements, index 4 reads element 1 when cyclic; otherwise, with divisor 2,
// index 5 reads element 2.
int32_t CQvRepeatReader::SourceIndex(int32_t i) const {
  if (!m_source || i < 0 || i >= m_nCount) return -1;
  if (m_nCyclic) return m_nSourceCount > 0 ? i % m_nSourceCount : -1;
  return m_nDivisor > 0 ? i / m_nDivisor : -1;
}

const void* CQvRepeatReader::GetElement(int32_t i) {
  const int32_t j = SourceIndex(i);
  return j < 0 ? nullptr : m_source->GetElement(j);
}

int16_t CQvRepeatReader::IsMissing(int32_t i) {
  const int32_t j = SourceIndex(i);
  return j < 0 ? 1 : m_source->IsMissing(j);
}

CQvObject* CQvRepeatReader::CreateCopy() {
  return new CQvRepeatReader(m_source.get(), m_nDivisor, m_nCount, m_nCyclic);
}

const void* CQvRowNumberReader::GetElement(int32_t i) {
  // A float holds consecutive whole numbers only up to 16777216; row numbers beyond that are
  // rounded.
  m_fValue = static_cast<float>(i) + 1.0f;
  return &m_fValue;
}

// Worked out from the index rather than by adding steps, so reads may come in any order and
// rounding does not build up. Start 1.5 and step 0.5 give 3.5 at index 4.
const void* CQvLinearReader::GetElement(int32_t i) {
  // The index as unsigned, the product and sum in extended precision; only
  // the sum is rounded to float.
  const long double v = static_cast<long double>(m_fStep) *
                            static_cast<long double>(static_cast<uint32_t>(i)) +
                        static_cast<long double>(m_fStart);
  m_fCurrent = static_cast<float>(v);
  return &m_fCurrent;
}
