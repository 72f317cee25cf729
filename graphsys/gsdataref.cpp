/*
 * Binds a dimension of a graph data object to its values and copies rows of several dimensions
 * into buffers the caller supplies. A column reference takes its specification and sheet name from
 * the owner, resolves them to columns when a reader is first wanted and keeps that reader until a
 * check finds the binding out of date. A computed reference has its column filled before it
 * resolves, and a derived one passes the request back to the owner. The bulk functions take one
 * typed reader per slot and test each row against the selection and for missing values. The
 * statistics use that same walk and are kept until the reader is dropped or they are invalidated.
 */
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "dscolumn.h"
#include "dscontext.h"
#include "dssheet.h"
#include "gsdata.h"
#include "gslinks.h"
#include "qvexcept.h"
#include "qvtask.h"

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Changes the letters a to z only, so the result does not depend on the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Has to stay in capitals: it is searched for in a sheet name that Upper has converted.
constexpr char kPartnerPattern[] = "**__SUMVELATEMPDS";
constexpr float kLargest = 3.4028235e38f;

}  // namespace

// ---------------------------------------------------------------- CQvDataRef

CQvDataRef::CQvDataRef(CQvGraphDataObject* owner, int16_t dimension) { Init(owner, dimension); }

// Called from the constructor, where it runs this version and not an override. It gives m_pOwner
// and m_nDimension their first values.
void CQvDataRef::Init(CQvGraphDataObject* owner, int16_t dimension) {
  m_pOwner = owner;
  m_nDimension = dimension;
  m_nColumns = 0;
  m_busy = 0;
  m_nStatsValid = 0;
  m_nComputed = 0;
}

int32_t CQvDataRef::GetCount() { return 0; }

// Statistics and the computed mark describe the data behind the reader, so they lapse with it. The
// overrides call this version too.
void CQvDataRef::DropReader() {
  m_nStatsValid = 0;
  m_nComputed = 0;
}

namespace {
struct Accumulator {
  float buffer[50];
  float minimum, maximum, step;
  // Starts at the opposite extremes, so the first value read replaces both minimum and maximum.
  void Start() {
    minimum = kLargest;
    maximum = -kLargest;
    step = kLargest;
  }
};
}  // namespace

// Takes one block from the accumulator's buffer. Steps are measured between neighbours in row
// order, and equal neighbours are ignored: 3, 1, 1, 4 gives minimum 1, maximum 4 and step 2. The
// first row repeated from the previous block leaves the extremes as they were and lets the step
// across the block border be measured. A NaN fails each comparison and so changes nothing.
int16_t CQvDataRef::AccumulateStatistics(int32_t rows, int16_t, void* state, void*) {
  auto* acc = static_cast<Accumulator*>(state);
  if (!acc) return 0;
  for (int32_t i = 0; i < rows; ++i) {
    const float v = acc->buffer[i];
    acc->minimum = std::min(acc->minimum, v);
    acc->maximum = std::max(acc->maximum, v);
    if (i > 0) {
      const float d = std::fabs(v - acc->buffer[i - 1]);
      if (d > 0.0f) acc->step = std::min(acc->step, d);
    }
  }
  return 1;
}

// Fills both sets of statistics at once unless they are still valid. m_busy admits one task at a
// time; a task that had to wait returns without computing and uses what the other one stored.
void CQvDataRef::ComputeStatistics() {
  if (m_nStatsValid || !m_pOwner) return;
  if (!QvCompareAndSet(&m_busy, 0, 1)) {
    // Asked again from inside its own computation (a row selection that
    // plots): the computation under way answers; another task waits for it.
    if (m_busyTask == QvGetCurrentTaskId()) return;
    QvTaskWaitForValue(&m_busy, 0, 1);
    return;
  }
  m_busyTask = QvGetCurrentTaskId();
  // The cell is cleared on every way out, or every later task would wait.
  struct Clear {
    CQvDataRef* ref;
    ~Clear() {
      ref->m_busy = 0;
      ref->m_busyTask = 0;
    }
  } clear{this};
  const int32_t count = GetCount();
  Accumulator acc;
  // The walk writes straight into acc.buffer, so the block size passed below must not exceed its
  // 50 elements.
  const std::vector<QvDimensionSlot> slots = {{m_nDimension, 'F', acc.buffer}};
  // All rows come first. The row selection is evaluated only in the second pass, so a nested
  // request made from there already finds the finished values for all rows.
  for (int16_t selected = 0; selected < 2; ++selected) {
    acc.Start();
    if (count != 0)
      IterateGraphData(m_pOwner, &CQvDataRef::AccumulateStatistics, this, &acc, 50, selected, 1,
                       0, slots);
    m_stats[selected] = {acc.minimum, acc.maximum, acc.step};
  }
  // With a count of 0 the start values are stored, minimum above maximum, but not marked valid, so
  // the next request tries again.
  if (count != 0) m_nStatsValid = 1;
}

// The answer is 1 in every case. When the walk met no value, out is the accumulator's start value;
// the same goes for the maximum and the step.
int16_t CQvDataRef::GetMinimum(float& out, int16_t selected) {
  ComputeStatistics();
  out = m_stats[selected ? 1 : 0].minimum;
  return 1;
}

int16_t CQvDataRef::GetMaximum(float& out, int16_t selected) {
  ComputeStatistics();
  out = m_stats[selected ? 1 : 0].maximum;
  return 1;
}

int16_t CQvDataRef::GetSmallestStep(float& out, int16_t selected) {
  ComputeStatistics();
  out = m_stats[selected ? 1 : 0].step;
  return 1;
}

// ---------------------------------------------------------------- column references

CQvColumnDataRef::CQvColumnDataRef(CQvGraphDataObject* owner, int16_t dimension)
    : CQvDataRef(owner, dimension) {
  if (owner) {
    m_strSpec = owner->GetDimensionSpec(dimension);
    m_strSheet = owner->GetDimensionSheetName(dimension);
  }
}

CQvColumnDataRef::~CQvColumnDataRef() { Reset(); }

// The resolved columns stay, so the next GetReader can build a new reader without resolving the
// specification again.
void CQvColumnDataRef::DropReader() {
  m_reader = nullptr;
  CQvDataRef::DropReader();
}

void CQvColumnDataRef::ReleaseColumns() {
  m_columnRefs.clear();
  m_changeCounts.clear();
  m_nColumns = 0;
}

// Besides dropping reader and columns, takes the specification and sheet name from the owner
// again. IsOutOfDate compares against these copies, and the next GetReader resolves them.
void CQvColumnDataRef::Reset() {
  DropReader();
  ReleaseColumns();
  if (m_pOwner) {
    m_strSpec = m_pOwner->GetDimensionSpec(m_nDimension);
    m_strSheet = m_pOwner->GetDimensionSheetName(m_nDimension);
  }
}

int16_t CQvColumnDataRef::NeedsResolve() const { return !m_strSpec.empty() && m_nColumns == 0; }

// GetReader is called for its effect on the columns: it resets a stale binding and resolves it
// again, which may change m_nColumns. The index is therefore tested only afterwards. A column that
// can no longer be found has length 0.
int32_t CQvColumnDataRef::GetColumnLength(int16_t column) {
  CQvRef<CQvDataReader> reader;
  GetReader(reader);
  if (column < 0 || column >= m_nColumns) return 0;
  CQvObject* ref = m_columnRefs[static_cast<size_t>(column)].get();
  if (!QvIsColumnRef(ref)) return 0;
  auto* c = dynamic_cast<CQvDSColumn*>(QvResolveColumnRef(m_pOwner, ref));
  DSVector* v = c ? c->GetVector() : nullptr;
  return v ? v->count : 0;
}

bool CQvColumnDataRef::Resolve() {
  // A computed column has to be in the computation sheet before its specification is looked up
  // there. The mark keeps it from being computed again while it still holds.
  if (GetKind() == QV_DIM_COMPUTED && !m_nComputed &&
      m_pOwner->ComputeData(m_nDimension, m_strSheet, m_strSpec) == 1)
    m_nComputed = 1;
  DSColumnList* list = nullptr;
  if (!m_pOwner->ResolveDimensionColumns(m_strSheet, m_strSpec, list, m_nUnresolved) || !list ||
      list->count == 0) {
    FreeDSColumnList(list);
    m_nUnresolved = 1;
    return false;
  }
  try {
    // Both lists are built aside and moved in when complete, so an exception on the way leaves no
    // half-filled binding.
    std::vector<CQvRef<CQvObject>> refs;
    std::vector<uint16_t> counts;
    for (uint16_t i = 0; i < list->count; ++i) {
      auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(list->sheets[i]));
      CQvRef<CQvDSColumn> column;
      if (sheet) sheet->GetColumn(static_cast<int16_t>(list->columns[i]), column);
      // A column that is not found keeps its place as a null entry, so references and change
      // counts stay in step by index. IsOutOfDate reports such an entry as stale, and the next
      // GetReader resolves anew.
      refs.emplace_back(column ? QvMakeColumnRef(column.get(), m_pOwner) : nullptr);
      counts.push_back(column ? column->GetChangeCounter() : 0);
    }
    FreeDSColumnList(list);
    m_columnRefs = std::move(refs);
    m_changeCounts = std::move(counts);
    m_nColumns = static_cast<int16_t>(m_columnRefs.size());
    return true;
  } catch (CException&) {
    FreeDSColumnList(list);
    ReleaseColumns();
    return false;
  }
}

// The staleness check comes before the cached reader is handed out, since that reader was built on
// the old columns. Answers 0 for an empty specification or one that does not resolve.
int16_t CQvColumnDataRef::GetReader(CQvRef<CQvDataReader>& out) {
  if (IsOutOfDate()) Reset();
  if (m_reader) {
    out = m_reader.get();
    return 1;
  }
  if (m_strSpec.empty() || !m_pOwner) return 0;
  if (m_nColumns == 0 && !Resolve()) return 0;
  std::vector<CQvObject*> refs;
  for (auto& r : m_columnRefs) refs.push_back(r.get());
  m_reader = new CQvColumnListReader(m_pOwner, refs.data(), m_nColumns);
  out = m_reader.get();
  return 1;
}

// Compares the binding with what the owner answers now, then each column's change counter with the
// one noted in Resolve. The check is not a pure query: a changed sheet name also gives up the old
// data link.
int16_t CQvColumnDataRef::IsOutOfDate() {
  if (!m_pOwner) return 0;
  if (m_pOwner->GetDimensionSpec(m_nDimension) != m_strSpec) return 1;
  const std::string current = m_pOwner->GetDimensionSheetName(m_nDimension);
  // Partner sheets come and go under their pattern name; their names are
  // not compared. Names are compared as the sheets compare them: without
  // regard to case.
  if (Upper(current).find(kPartnerPattern) == std::string::npos &&
      !SameNoCase(current, m_strSheet)) {
    // The data link the old text named has one user less; other plots that
    // use it keep it.
    QvForgetDataLink(m_pOwner, m_strSheet);
    return 1;
  }
  for (size_t i = 0; i < m_columnRefs.size(); ++i) {
    CQvObject* ref = m_columnRefs[i].get();
    if (!ref || !QvIsColumnRef(ref)) return 1;
    auto* column = QvResolveColumnRef(m_pOwner, ref);
    if (!column || column->GetChangeCounter() != m_changeCounts[i]) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- computed references

CQvComputedDataRef::CQvComputedDataRef(CQvGraphDataObject* owner, int16_t dimension)
    : CQvColumnDataRef(owner, dimension) {
  m_nUnresolved = 1;
  // Passed in as the room in m_sources and read back as the number filled in. The clamp keeps the
  // later loops inside the array.
  int16_t n = 10;
  if (owner && owner->GetSourceDimensions(dimension, m_sources, n))
    m_nSources = std::clamp<int16_t>(n, 0, 10);
}

// Staleness is judged by the source dimensions alone; the column's own change counter is not
// compared, and without sources the answer is 0. When a source is stale, this resets the reference
// itself and removes the computed column before answering 1.
int16_t CQvComputedDataRef::IsOutOfDate() {
  if (m_nSources == 0 || !m_pOwner) return 0;
  bool stale = false;
  for (int16_t i = 0; i < m_nSources && !stale; ++i)
    stale = m_pOwner->IsDataOutOfDate(m_sources[i]) != 0;
  if (!stale) return 0;
  // Specification and sheet are secured before Reset, which overwrites both member strings with
  // the owner's current answers. The column to remove is the one named by the old text.
  const std::string spec = m_strSpec;
  CQvDsysContext* context = GetDsysContext();
  CQvRef<CQvDataSheet> sheet(context ? context->FindDataSheet(m_strSheet.c_str()) : nullptr);
  Reset();
  // The computed column goes, so that it is computed again.
  if (sheet && !spec.empty() && sheet->HasColumnNamed(spec.c_str()))
    sheet->RemoveColumnNamed(spec.c_str());
  return 1;
}

// ---------------------------------------------------------------- derived references

CQvDerivedDataRef::CQvDerivedDataRef(CQvGraphDataObject* owner, int16_t dimension)
    : CQvDataRef(owner, dimension) {
  int16_t n = 10;
  if (owner && owner->GetSourceDimensions(dimension, m_sources, n))
    m_nSources = std::clamp<int16_t>(n, 0, 10);
}

void CQvDerivedDataRef::DropReader() {
  CQvDataRef::DropReader();
  m_nUnresolved = 0;
}

int16_t CQvDerivedDataRef::GetReader(CQvRef<CQvDataReader>& out) {
  if (IsOutOfDate()) Reset();
  // The data object answers its derived dimension itself; a request that
  // comes back here finds none instead of asking for ever.
  if (m_bAsking || !m_pOwner) return 0;
  m_bAsking = true;
  // Clears the flag on each way out, an exception included; left set, it would make later requests
  // answer 0.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_bAsking};
  return m_pOwner->GetReader(m_nDimension, out);
}

// Asks for a reader each time, so the count follows the sources. Inside a request already under
// way it is 0.
int32_t CQvDerivedDataRef::GetCount() {
  CQvRef<CQvDataReader> reader;
  return GetReader(reader) && reader ? reader->GetCount() : 0;
}

// Takes the length from the first source dimension.
int32_t CQvDerivedDataRef::GetColumnLength(int16_t column) {
  return m_pOwner && m_nSources > 0 ? m_pOwner->GetColumnLength(m_sources[0], column) : 0;
}

// Out of date as soon as one of its sources is.
int16_t CQvDerivedDataRef::IsOutOfDate() {
  for (int16_t i = 0; i < m_nSources && m_pOwner; ++i)
    if (m_pOwner->IsDataOutOfDate(m_sources[i])) return 1;
  return 0;
}

// ---------------------------------------------------------------- bulk reading

namespace {

struct Typed {
  CQvRef<CQvDataReader> reader;
  int32_t size;
  char* dest;
  char type;
};

// Typed readers of every slot; false when one cannot be had.
bool SetUp(CQvGraphDataObject* object, const std::vector<QvDimensionSlot>& slots,
           std::vector<Typed>& typed, int32_t& rows) {
  rows = 0;
  for (const QvDimensionSlot& s : slots) {
    Typed t;
    if (!s.dest || !object->GetTypedReader(s.dimension, s.type, t.reader) || !t.reader)
      return false;
    // The element size comes from the reader and sets the spacing of values in the destination.
    t.size = t.reader->GetElementSize();
    t.dest = static_cast<char*>(s.dest);
    t.type = s.type;
    const int32_t n = t.reader->GetCount();
    // The shortest reader limits the walk, but a count of 0 sets no limit: counts of 0, 100 and 80
    // give 80 rows. If all counts are 0, there are no rows to walk.
    if (n != 0 && (rows == 0 || n < rows)) rows = n;
    typed.push_back(std::move(t));
  }
  return true;
}

// A row counts as selected when its filter value is not zero. A row for which the filter has no
// element is left out.
bool Selected(CQvDataReader* filter, int32_t r) {
  if (!filter) return true;
  const void* f = filter->GetElement(r);
  float v = 0.0f;
  if (f) std::memcpy(&v, f, 4);
  return f && v != 0.0f;
}

// The value of row r for a slot: the reader's element, or the row number
// when it has none for the row.
void Put(Typed& t, int32_t r, int32_t position) {
  char* at = t.dest + static_cast<ptrdiff_t>(position) * t.size;
  if (const void* p = t.reader->GetElement(r)) {
    std::memcpy(at, p, static_cast<size_t>(t.size));
    return;
  }
  if (t.size == 4) {
    // Row numbers count from 1, so row 0 reads as 1. The sum is made in 64 bits so that the
    // largest row index does not overflow.
    const float v = static_cast<float>(static_cast<int64_t>(r) + 1);
    std::memcpy(at, &v, 4);
  } else if (t.size > 0) {
    std::memset(at, 0, static_cast<size_t>(t.size));
    std::snprintf(at, static_cast<size_t>(t.size), "%ld", static_cast<long>(r) + 1);
  }
}

}  // namespace

// Rows gather in the destinations, each of which needs room for rowsPerBlock elements, and k
// counts those complete. With 120 rows and blocks of 50 the callback gets 50, 50 and 22 rows: 0 to
// 49, 49 to 98 and 98 to 119. Its return value is not used, so it cannot end the walk early.
int16_t IterateGraphData(CQvGraphDataObject* object, QvGraphDataCallback callback,
                         void* callbackObject, void* state, int32_t rowsPerBlock,
                         int16_t useSelection, int16_t skipMissing, int16_t breakAtMissing,
                         const std::vector<QvDimensionSlot>& slots) {
  if (!object || !callback || slots.empty() || rowsPerBlock < 1) return 0;
  try {
    std::vector<Typed> typed;
    int32_t rows = 0;
    if (!SetUp(object, slots, typed, rows)) return 0;
    CQvRef<CQvDataReader> filter;
    if (useSelection) object->CreateRowFilter(filter, rows);
    const bool checkMissing = skipMissing || breakAtMissing;
    int32_t k = 0;
    int16_t continuation = 0;
    for (int32_t r = 0; r < rows; ++r) {
      if (!Selected(filter.get(), r)) continue;
      bool skip = false;
      for (Typed& t : typed) {
        if (checkMissing && t.reader->IsMissing(r)) {
          // The rows gathered so far are handed over, and the next block starts without a repeated
          // row, so no step or line is carried across the gap.
          if (breakAtMissing) {
            if (k > 0) callback(k, continuation, state, callbackObject);
            k = 0;
            continuation = 0;
          }
          // Earlier slots may already have written this row at position k. As k does not advance,
          // the next row overwrites it.
          skip = true;
          break;
        }
        Put(t, r, k);
      }
      if (skip) continue;
      if (++k < rowsPerBlock) continue;
      callback(k, continuation, state, callbackObject);
      // The last row moves to the front to open the next block. Blocks of one row cannot do this,
      // as the next value would land beyond the destination; after the final row there is nothing
      // left to join.
      if (rowsPerBlock > 1 && r != rows - 1) {
        for (Typed& t : typed)
          std::memmove(t.dest, t.dest + static_cast<ptrdiff_t>(k - 1) * t.size,
                       static_cast<size_t>(t.size));
        k = 1;
        continuation = 1;
      } else {
        k = 0;
        continuation = 0;
      }
    }
    if (k > 0) callback(k, continuation, state, callbackObject);
    return 1;
  } catch (CException&) {
    return 0;
  }
}

// With 10 rows, capacity 4 and row 2 missing and skipped, the first call stores rows 0, 1, 3 and
// 4, leaves the cursor at 5 and *lastRowStored at 4. The next call goes on at row 5. The cursor is
// written only after the loop, so an exception leaves it as it was.
int32_t ReadGraphDataArrays(CQvGraphDataObject* object, int32_t* rowCursor,
                            int32_t* lastRowStored, int32_t capacity, int16_t useSelection,
                            int16_t skipMissing, const std::vector<QvDimensionSlot>& slots) {
  if (!object || !rowCursor || slots.empty()) return 0;
  try {
    std::vector<Typed> typed;
    int32_t rows = 0;
    if (!SetUp(object, slots, typed, rows)) return 0;
    CQvRef<CQvDataReader> filter;
    if (useSelection) object->CreateRowFilter(filter, rows);
    int32_t stored = 0;
    int32_t r = std::max(*rowCursor, 0);
    for (; r < rows && stored < capacity; ++r) {
      if (!Selected(filter.get(), r)) continue;
      bool skip = false;
      if (skipMissing)
        for (Typed& t : typed)
          if (t.reader->IsMissing(r)) {
            skip = true;
            break;
          }
      if (skip) continue;
      for (Typed& t : typed) Put(t, r, stored);
      ++stored;
      if (lastRowStored) *lastRowStored = r;
    }
    *rowCursor = r;
    return stored;
  } catch (CException&) {
    return 0;
  }
}

namespace {
// Reads the triples in the order dimension, type, destination. The first two are fetched as int
// because smaller integers are widened to int in a variadic call.
std::vector<QvDimensionSlot> Slots(int16_t n, va_list ap) {
  std::vector<QvDimensionSlot> slots;
  for (int16_t i = 0; i < n; ++i) {
    QvDimensionSlot s;
    s.dimension = static_cast<int16_t>(va_arg(ap, int));
    s.type = static_cast<char>(va_arg(ap, int) & 0xFF);
    s.dest = va_arg(ap, void*);
    slots.push_back(s);
  }
  return slots;
}
}  // namespace

extern "C" int16_t IterateGraphData(CQvGraphDataObject* object, QvGraphDataCallback callback,
                                    void* callbackObject, void* state, int32_t rowsPerBlock,
                                    int16_t useSelection, int16_t skipMissing,
                                    int16_t breakAtMissing, int16_t n, ...) {
  if (n <= 0) return 0;
  va_list ap;
  va_start(ap, n);
  std::vector<QvDimensionSlot> slots = Slots(n, ap);
  va_end(ap);
  // The vector as last argument selects the C++ overload, so this does not call itself.
  return IterateGraphData(object, callback, callbackObject, state, rowsPerBlock, useSelection,
                          skipMissing, breakAtMissing, slots);
}

extern "C" int32_t ReadGraphDataArrays(CQvGraphDataObject* object, int32_t* rowCursor,
                                       int32_t* lastRowStored, int32_t capacity,
                                       int16_t useSelection, int16_t skipMissing, int16_t n,
                                       ...) {
  if (n <= 0) return 0;
  va_list ap;
  va_start(ap, n);
  std::vector<QvDimensionSlot> slots = Slots(n, ap);
  va_end(ap);
  return ReadGraphDataArrays(object, rowCursor, lastRowStored, capacity, useSelection,
                             skipMissing, slots);
}
