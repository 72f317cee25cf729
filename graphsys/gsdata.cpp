/*
 * Gives a graph access to its data by dimension number. Each dimension gets a data reference,
 * created on first use and kept in m_refs; readers, counts and statistics are obtained through it.
 * When a reference reports stale data, OnDataChanged drops all of them and notifies the document,
 * and the next access builds new ones. On top of the readers sit type conversion, row selection
 * and block copying into a caller's buffer. A temporary data sheet for computed dimensions is made
 * on demand and disposed of with the object.
 */
#include "gsdata.h"

#include <strings.h>

#include "gsattr.h"
#include "gsdoc.h"
#include "qvexcept.h"
#include "qvint_sheet.h"
#include "qvreport.h"

IMPLEMENT_SERIAL(CQvGraphDataObject, CQvGraphObjectContainer, 0)

CQvGraphDataObject::CQvGraphDataObject() { ResetData(); }

CQvGraphDataObject::CQvGraphDataObject(const CQvGraphDataObject& other)
    : CQvGraphObjectContainer(other) {
  // References are created with a pointer to their object, so a copy starts without any and builds
  // its own.
  ResetData();
}

CQvGraphDataObject::~CQvGraphDataObject() {
  ReleaseDataRefs();
  // The references are released before this. The local holder keeps the sheet alive through the
  // disposal call.
  if (CQvRef<CQvMetaDocument> sheet = std::move(m_computeSheet)) QvDisposeDataSheet(sheet.get());
  m_spare = nullptr;
}

void CQvGraphDataObject::Serialize(CArchive& ar) { CQvGraphObjectContainer::Serialize(ar); }

// ---------------------------------------------------------------- references

CQvDataRef* CQvGraphDataObject::GetDataRef(int16_t dimension) {
  // Returns a borrowed pointer; m_refs holds the counted reference, so the pointer should not be
  // kept across ResetData. A dimension of another kind gives null, and nothing is stored for it.
  auto it = m_refs.find(dimension);
  if (it != m_refs.end()) return it->second.get();
  CQvRef<CQvDataRef> ref;
  switch (GetDimensionKind(dimension)) {
    case QV_DIM_COLUMNS: ref = new CQvColumnDataRef(this, dimension); break;
    case QV_DIM_COMPUTED: ref = new CQvComputedDataRef(this, dimension); break;
    case QV_DIM_DERIVED: ref = new CQvDerivedDataRef(this, dimension); break;
    default: return nullptr;
  }
  return m_refs.emplace(dimension, ref).first->second.get();
}

void CQvGraphDataObject::ReleaseDataRefs() {
  // The map is emptied by the swap before the references are destroyed at the end of the scope, so
  // code run by their destruction finds an empty map and not one in the middle of being cleared.
  std::map<int16_t, CQvRef<CQvDataRef>> refs;
  refs.swap(m_refs);
}

void CQvGraphDataObject::ResetData() {
  ReleaseDataRefs();
  m_spare = nullptr;
  m_nLastX = m_nLastY = -1;
}

int16_t CQvGraphDataObject::IsDataOutOfDate(int16_t dimension) {
  // Looks the reference up without creating it: a dimension that has not been used yet is not out
  // of date.
  auto it = m_refs.find(dimension);
  return it != m_refs.end() && it->second->IsOutOfDate() ? 1 : 0;
}

int16_t CQvGraphDataObject::OnDataChanged() {
  bool changed = false;
  // One stale reference is enough to stop the search, because all of them are dropped together.
  for (auto& [dimension, ref] : m_refs)
    if (ref->IsOutOfDate()) {
      changed = true;
      break;
    }
  if (!changed) return 0;
  // Reset comes before the notification, so whoever reads data in response gets new references.
  ResetData();
  if (CQvGraphDocument* doc = GetDocument()) doc->NotifyChange(ATTR_PLOT_DATA, this);
  return 1;
}

int16_t CQvGraphDataObject::CheckAxisIndices(int16_t& oldX, int16_t& oldY) {
  int16_t x = 0, y = 0;
  GetXAxisIndex(x);
  GetYAxisIndex(y);
  oldX = m_nLastX;
  oldY = m_nLastY;
  m_nLastX = x;
  m_nLastY = y;
  // After a reset the remembered indices are -1, so the first call just records the current ones
  // and gives 0. With 1 and 1 remembered and x now 2, it gives 1 and oldX is 1.
  return oldX >= 1 && (oldX != x || oldY != y) ? 1 : 0;
}

// The result is 1 even for a dimension that can have no reference. The same holds for the two
// marking methods below.
int16_t CQvGraphDataObject::ResetDimensionData(int16_t dimension) {
  if (CQvDataRef* ref = GetDataRef(dimension)) ref->Reset();
  return 1;
}

int16_t CQvGraphDataObject::MarkDimensionComputed(int16_t dimension) {
  if (CQvDataRef* ref = GetDataRef(dimension)) ref->MarkComputed();
  return 1;
}

int16_t CQvGraphDataObject::MarkDimensionUnresolved(int16_t dimension) {
  if (CQvDataRef* ref = GetDataRef(dimension)) ref->MarkUnresolved();
  return 1;
}

int16_t CQvGraphDataObject::RefreshDataRefs() {
  bool found = false;
  // The references are copied into a counted list first, so m_refs may change while they are
  // resolved without upsetting the loop or freeing the one in use.
  std::vector<CQvRef<CQvDataRef>> refs;
  for (auto& [dimension, ref] : m_refs)
    if (dimension < 4) refs.push_back(ref);
  for (CQvRef<CQvDataRef>& ref : refs) {
    if (!ref->NeedsResolve()) continue;
    found = true;
    CQvRef<CQvDataReader> reader;
    const int16_t got = ref->GetReader(reader);
    // Statistics are dropped even when no reader was obtained; the first such failure ends the
    // pass. The result tells whether anything needed resolving, not whether it succeeded.
    ref->InvalidateStatistics();
    if (!got) break;
  }
  return found ? 1 : 0;
}

// ---------------------------------------------------------------- readers

int16_t CQvGraphDataObject::GetReader(int16_t dimension, CQvRef<CQvDataReader>& out) {
  CQvDataRef* ref = GetDataRef(dimension);
  return ref ? ref->GetReader(out) : 0;
}

int16_t CQvGraphDataObject::GetDimensionReader(int16_t dimension, CQvRef<CQvDataReader>& out) {
  return GetReader(dimension, out);
}

int16_t CQvGraphDataObject::GetTypedReader(int16_t dimension, char type,
                                           CQvRef<CQvDataReader>& out) {
  try {
    CQvRef<CQvDataReader> reader;
    // A dimension without a reader is not a failure: a row number reader takes its place, whatever
    // type was asked for.
    if (!GetDimensionReader(dimension, reader) || !reader) {
      out = new CQvRowNumberReader(0);
      return 1;
    }
    const char have = reader->GetType();
    if (have == type) {
      out = reader;
      return 1;
    }
    // The two conversions wrap the original reader rather than copying its data. Any other pair of
    // differing types gives 0.
    if (type == 'F' && have == 'S') {
      out = new CQvStringIndexReader(reader.get());
      return 1;
    }
    if (type == 'S' && have == 'F') {
      out = new CQvFloatTextReader(reader.get());
      return 1;
    }
    return 0;
  } catch (CException&) {
    return 0;
  }
}

int16_t CQvGraphDataObject::CreateRowFilter(CQvRef<CQvDataReader>& out, int32_t rows) {
  const std::string expression = GetDataExpression();
  // A result of 1 with out left untouched means that no filter is needed, so callers must test out
  // as well as the result.
  if (expression.empty() || strcasecmp(expression.c_str(), "ALL") == 0 || rows == 0) return 1;
  int32_t sheet = -1;
  const std::string name = GetDimensionSheetName(0);
  if (!name.empty()) sheet = QvGetProjectObject()->FindObjectNumber("DataSheet", name.c_str());
  DSVector* selection = QvEvaluateRowRange(expression.c_str(), sheet, rows);
  // The evaluation's own messages are not errors of the plot.
  QvResetReporterCounts();
  if (!selection) return 0;
  out = new CQvVectorReader(selection);
  return 1;
}

int32_t CQvGraphDataObject::GetDataCount(int16_t dimension) {
  // Stale data is reset first, so the count belongs to the current data.
  if (IsDataOutOfDate(dimension)) ResetDimensionData(dimension);
  CQvRef<CQvDataReader> reader;
  return GetReader(dimension, reader) && reader ? reader->GetCount() : 0;
}

int32_t CQvGraphDataObject::GetFirstColumnLength(int16_t dimension) {
  return GetColumnLength(dimension, 0);
}

int16_t CQvGraphDataObject::GetColumnCount(int16_t dimension) {
  CQvDataRef* ref = GetDataRef(dimension);
  if (!ref) return 0;
  CQvRef<CQvDataReader> reader;
  // The reader itself is not used; it is fetched so that the reference is resolved before its
  // columns are counted.
  ref->GetReader(reader);
  return ref->GetColumnCount();
}

int32_t CQvGraphDataObject::GetColumnLength(int16_t dimension, int16_t column) {
  CQvDataRef* ref = GetDataRef(dimension);
  return ref ? ref->GetColumnLength(column) : 0;
}

namespace {
// Statistics are of the data the reference reads: it is resolved first.
CQvDataRef* Resolved(CQvGraphDataObject* object, int16_t dimension) {
  CQvDataRef* ref = object->GetDataRef(dimension);
  if (ref) {
    CQvRef<CQvDataReader> reader;
    ref->GetReader(reader);
  }
  return ref;
}
}  // namespace

int16_t CQvGraphDataObject::GetDimensionMinimum(int16_t dimension, float& out,
                                                int16_t filtered) {
  CQvDataRef* ref = Resolved(this, dimension);
  return ref ? ref->GetMinimum(out, filtered) : 0;
}

int16_t CQvGraphDataObject::GetDimensionMaximum(int16_t dimension, float& out,
                                                int16_t filtered) {
  CQvDataRef* ref = Resolved(this, dimension);
  return ref ? ref->GetMaximum(out, filtered) : 0;
}

int16_t CQvGraphDataObject::GetDimensionMinStep(int16_t dimension, float& out,
                                                int16_t filtered) {
  CQvDataRef* ref = Resolved(this, dimension);
  return ref ? ref->GetSmallestStep(out, filtered) : 0;
}

std::string CQvGraphDataObject::GetDimensionSheetName(int16_t dimension) {
  if (GetDimensionKind(dimension) != QV_DIM_COMPUTED) return std::string();
  // Made once and then reused. After a failure the member stays empty, so the next call tries
  // again.
  if (!m_computeSheet) {
    try {
      m_computeSheet = QvNewTempDataSheet("");
    } catch (CException&) {
      // Reported below as the missing sheet.
    }
  }
  if (m_computeSheet) return m_computeSheet->GetName();
  QvReportError(QV_MSG_GENERIC, "Unable to create data sheet for computations.", -1, -1);
  return std::string();
}

int32_t CQvGraphDataObject::ReadDimensionBlock(int16_t dimension, char type, void* dest,
                                               int32_t destSize, int32_t firstRow,
                                               int32_t maxValues, int16_t useSelection,
                                               int16_t skipMissing) {
  CQvRef<CQvDataReader> reader;
  if (!dest || firstRow < 0 || !GetTypedReader(dimension, type, reader) || !reader) return 0;
  const int32_t total = reader->GetCount();
  const int32_t size = reader->GetElementSize();
  if (size <= 0) return 0;
  // Limits the request to the rows left: with 10 rows, firstRow 2 and a request for 100, at most 8
  // are copied. A firstRow past the end makes this negative and the loop does not run.
  maxValues = std::min(maxValues, total - firstRow);
  CQvRef<CQvDataReader> filter;
  // The filter covers all rows from 0, not from firstRow, so both readers are indexed by the same
  // row number. If it stays empty, no row is filtered out.
  if (useSelection) CreateRowFilter(filter, total);
  auto* out = static_cast<char*>(dest);
  int32_t copied = 0;
  // Room for one more whole value is checked before each copy, in 64 bits so the product cannot
  // overflow. With 4-byte values and a destSize of 10, two are copied, since a third would need 12
  // bytes.
  for (int32_t row = firstRow; row < total && copied < maxValues &&
                               static_cast<int64_t>(copied + 1) * size <= destSize;
       ++row) {
    if (filter) {
      const void* f = filter->GetElement(row);
      float selected = 0.0f;
      // The element is read as a 4-byte float by memcpy, which needs no alignment. Zero or no
      // element leaves the row out.
      if (f) std::memcpy(&selected, f, 4);
      if (!f || selected == 0.0f) continue;
    }
    if (skipMissing && reader->IsMissing(row)) continue;
    if (const void* p = reader->GetElement(row)) {
      // Values are packed by the number copied, not by row, so skipped rows leave no gaps and do
      // not count toward maxValues.
      std::memcpy(out + static_cast<ptrdiff_t>(copied) * size, p, static_cast<size_t>(size));
      ++copied;
    }
  }
  return copied;
}
