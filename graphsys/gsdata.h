// Graph data objects (plots and axes) bind numbered data dimensions to
// data-sheet columns. The plot and axis types answer the hooks (which
// dimensions exist, of what kind, with which column specification from which
// data sheet); this class turns them into one data reference per dimension,
// notices when the columns change, filters rows through the object's row
// selection and hands out typed readers. IterateGraphData and
// ReadGraphDataArrays read several dimensions at once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dslists.h"
#include "gsobject.h"
#include "gsreader.h"
#include "qvtask.h"

class CQvDataRef;

// Dimension kinds.
enum : int16_t {
  QV_DIM_NONE = 0,
  QV_DIM_COLUMNS = 1,   // columns of a data sheet
  QV_DIM_COMPUTED = 2,  // computed into the computation sheet, then read as columns
  QV_DIM_DERIVED = 3,   // made from other dimensions by the data object itself
};

using QvDimensionCallback = int16_t (*)(int16_t dimension, void* data);

class CQvGraphDataObject : public CQvGraphObjectContainer {
  DECLARE_SERIAL(CQvGraphDataObject)
 public:
  CQvGraphDataObject();
  CQvGraphDataObject(const CQvGraphDataObject& other);
  ~CQvGraphDataObject() override;

  // The container's form only: the references are made again on demand.
  void Serialize(CArchive& ar) override;

  // ---- machinery
  virtual int16_t IsDataOutOfDate(int16_t dimension);
  // When any reference's data changed: the references go, and the document
  // is told that the data attribute changed. 1 then.
  virtual int16_t OnDataChanged();
  // The kept axis indices out, the current ones kept; 1 when the kept X
  // index was at least 1 and either index moved.
  virtual int16_t CheckAxisIndices(int16_t& oldX, int16_t& oldY);
  virtual int16_t ResetDimensionData(int16_t dimension);
  virtual int16_t MarkDimensionComputed(int16_t dimension);
  // Resolves the columns of dimensions 0 to 3 that still have to; 1 when
  // there was one.
  virtual int16_t RefreshDataRefs();
  virtual int16_t MarkDimensionUnresolved(int16_t dimension);
  // The row selection as a reader of 1/0 per row (none when every row is
  // selected: out stays empty and the answer is 1); 0 when it cannot be
  // evaluated.
  virtual int16_t CreateRowFilter(CQvRef<CQvDataReader>& out, int32_t rows);
  virtual int16_t GetReader(int16_t dimension, CQvRef<CQvDataReader>& out);
  virtual int16_t GetDimensionReader(int16_t dimension, CQvRef<CQvDataReader>& out);
  // The dimension read as floats ('F') or texts ('S'); a dimension without
  // a reader reads as row numbers of count 0.
  virtual int16_t GetTypedReader(int16_t dimension, char type, CQvRef<CQvDataReader>& out);
  virtual int32_t GetDataCount(int16_t dimension);
  virtual int32_t GetFirstColumnLength(int16_t dimension);
  virtual int16_t GetColumnCount(int16_t dimension);
  virtual int32_t GetColumnLength(int16_t dimension, int16_t column);
  // Smallest, largest, smallest positive step of the values (filtered: of
  // the selected rows only).
  virtual int16_t GetDimensionMinimum(int16_t dimension, float& out, int16_t filtered);
  virtual int16_t GetDimensionMaximum(int16_t dimension, float& out, int16_t filtered);
  virtual int16_t GetDimensionMinStep(int16_t dimension, float& out, int16_t filtered);
  // Values of one dimension from firstRow into dest, consecutive, at most
  // maxValues and what destSize bytes hold; rows not selected (useSelection)
  // or missing (skipMissing) are left out. Answers how many were copied.
  virtual int32_t ReadDimensionBlock(int16_t dimension, char type, void* dest, int32_t destSize,
                                     int32_t firstRow, int32_t maxValues, int16_t useSelection,
                                     int16_t skipMissing);

  // ---- hooks of the plot and axis types
  virtual void ForEachDimension(QvDimensionCallback callback, void* data) {}
  virtual int16_t GetDataState(int16_t) { return 0; }
  virtual CQvObject* GetDataHandle(int16_t) { return nullptr; }
  virtual int16_t GetDimensionKind(int16_t dimension) { return QV_DIM_NONE; }
  // Up to 10 dimensions the dimension is made from; count in: room, out:
  // how many.
  virtual int16_t GetSourceDimensions(int16_t dimension, int16_t* list, int16_t& count) {
    return 0;
  }
  virtual std::string GetDimensionSpec(int16_t dimension) { return std::string(); }
  // The data sheet that holds the dimension; for a computed dimension the
  // computation sheet (made on first request).
  virtual std::string GetDimensionSheetName(int16_t dimension);
  virtual std::string GetDataExpression() { return std::string(); }
  virtual int16_t GetDimensionLowerLimit(int16_t dimension, float& out) { return 0; }
  virtual int16_t GetDimensionUpperLimit(int16_t dimension, float& out) { return 0; }
  // The specification as a data-system column list (the caller frees it
  // with FreeDSColumnList); 0 when it does not resolve.
  virtual int16_t ResolveDimensionColumns(const std::string& sheetName, const std::string& spec,
                                          DSColumnList*& out, int16_t unresolved) {
    return 0;
  }
  // Computes the dimension into the named column of the computation sheet.
  virtual int16_t ComputeData(int16_t dimension, const std::string& sheetName,
                              const std::string& spec) {
    return 0;
  }

  // ---- references
  // The dimension's reference, made on first use by its kind; null for none.
  CQvDataRef* GetDataRef(int16_t dimension);
  void ResetData();
  void ReleaseDataRefs();
  CQvMetaDocument* GetComputationSheet() const { return m_computeSheet.get(); }

 protected:
  CQvRef<CQvObject> m_spare;
  CQvRef<CQvMetaDocument> m_computeSheet;
  std::map<int16_t, CQvRef<CQvDataRef>> m_refs;
  int16_t m_nLastX = -1;
  int16_t m_nLastY = -1;
};

// ---------------------------------------------------------------- bulk reading

// One dimension of a bulk read: its type ('F' 4 bytes, 'S' 32 bytes an
// element) and where its values go.
struct QvDimensionSlot {
  int16_t dimension;
  char type;
  void* dest;
};

// Called once a block: the block's rows, 1 when its first row repeats the
// previous block's last, then the state and the callback object given.
using QvGraphDataCallback = int16_t (*)(int32_t rows, int16_t continuation, void* state,
                                        void* object);

// Rows of several dimensions in blocks of rowsPerBlock handed to the
// callback; a block after a full one starts with that block's last row
// again (continuation 1). skipMissing leaves out rows with a missing value;
// breakAtMissing ends the block there as well. 1 when the walk was made, 0
// when it could not be set up.
int16_t IterateGraphData(CQvGraphDataObject* object, QvGraphDataCallback callback,
                         void* callbackObject, void* state, int32_t rowsPerBlock,
                         int16_t useSelection, int16_t skipMissing, int16_t breakAtMissing,
                         const std::vector<QvDimensionSlot>& slots);
// Rows from *rowCursor on into the destinations (capacity values each);
// *rowCursor ends after the last row examined, *lastRowStored at the last
// row stored. Answers the rows stored; 0, cursor untouched, when it cannot
// be set up. Resumable.
int32_t ReadGraphDataArrays(CQvGraphDataObject* object, int32_t* rowCursor,
                            int32_t* lastRowStored, int32_t capacity, int16_t useSelection,
                            int16_t skipMissing, const std::vector<QvDimensionSlot>& slots);

// The plug-ins' variadic forms: n triples of (int dimension, int type
// letter, void* destination) follow.
extern "C" int16_t IterateGraphData(CQvGraphDataObject* object, QvGraphDataCallback callback,
                                    void* callbackObject, void* state, int32_t rowsPerBlock,
                                    int16_t useSelection, int16_t skipMissing,
                                    int16_t breakAtMissing, int16_t n, ...);
extern "C" int32_t ReadGraphDataArrays(CQvGraphDataObject* object, int32_t* rowCursor,
                                       int32_t* lastRowStored, int32_t capacity,
                                       int16_t useSelection, int16_t skipMissing, int16_t n, ...);

// ---------------------------------------------------------------- references

// One dimension's binding: its specification and sheet name as the owner
// answered them, the columns they resolve to, a cached reader and the
// statistics. No run-time class.
class CQvDataRef : public CQvObject {
 public:
  CQvDataRef(CQvGraphDataObject* owner, int16_t dimension);
  virtual int16_t GetKind() const = 0;
  virtual void Init(CQvGraphDataObject* owner, int16_t dimension);
  virtual int16_t GetReader(CQvRef<CQvDataReader>& out) = 0;
  virtual int16_t GetColumnCount() const { return m_nColumns; }
  virtual int32_t GetColumnLength(int16_t column) = 0;
  virtual int32_t GetCount();
  virtual void Reset() = 0;
  virtual void DropReader();
  virtual int16_t IsOutOfDate() = 0;
  virtual int16_t NeedsResolve() const = 0;
  // The statistics' block callback.
  static int16_t AccumulateStatistics(int32_t rows, int16_t continuation, void* state,
                                      void* self);
  virtual void ComputeStatistics();
  void MarkComputed() { m_nComputed = 1; }
  void MarkUnresolved() { m_nUnresolved = 1; }
  int16_t GetMinimum(float& out, int16_t selected);
  int16_t GetMaximum(float& out, int16_t selected);
  int16_t GetSmallestStep(float& out, int16_t selected);
  void InvalidateStatistics() { m_nStatsValid = 0; }
  int16_t IsComputed() const { return m_nComputed; }
  int16_t IsUnresolved() const { return m_nUnresolved; }
  int16_t GetDimension() const { return m_nDimension; }

 protected:
  struct Stats {
    float minimum = 0.0f;
    float maximum = 11.0f;
    float step = 1.0f;
  };
  CQvGraphDataObject* m_pOwner;  // not counted: the owner holds this
  int16_t m_nDimension;
  int16_t m_nColumns = 0;
  int32_t m_busy = 0;       // 1 while a task computes the statistics
  QvTaskId m_busyTask = 0;  // that task
  int16_t m_nStatsValid = 0;
  int16_t m_nComputed = 0;
  int16_t m_nUnresolved = 0;
  Stats m_stats[2];  // all rows, selected rows
};

class CQvColumnDataRef : public CQvDataRef {
 public:
  CQvColumnDataRef(CQvGraphDataObject* owner, int16_t dimension);
  ~CQvColumnDataRef() override;
  int16_t GetKind() const override { return QV_DIM_COLUMNS; }
  int16_t GetReader(CQvRef<CQvDataReader>& out) override;
  int32_t GetColumnLength(int16_t column) override;
  void Reset() override;
  void DropReader() override;
  int16_t IsOutOfDate() override;
  int16_t NeedsResolve() const override;
  int32_t GetCount() override { return m_reader ? m_reader->GetCount() : 0; }
  const std::string& GetSpec() const { return m_strSpec; }
  const std::string& GetSheetName() const { return m_strSheet; }

 protected:
  void ReleaseColumns();
  // Resolves the specification into columns; false when it does not.
  bool Resolve();
  std::vector<CQvRef<CQvObject>> m_columnRefs;
  std::vector<uint16_t> m_changeCounts;
  CQvRef<CQvColumnListReader> m_reader;
  std::string m_strSpec;
  std::string m_strSheet;
};

class CQvComputedDataRef : public CQvColumnDataRef {
 public:
  CQvComputedDataRef(CQvGraphDataObject* owner, int16_t dimension);
  int16_t GetKind() const override { return QV_DIM_COMPUTED; }
  int16_t IsOutOfDate() override;

 private:
  int16_t m_sources[10] = {};
  int16_t m_nSources = 0;
};

class CQvDerivedDataRef : public CQvDataRef {
 public:
  CQvDerivedDataRef(CQvGraphDataObject* owner, int16_t dimension);
  int16_t GetKind() const override { return QV_DIM_DERIVED; }
  int16_t GetReader(CQvRef<CQvDataReader>& out) override;
  int32_t GetColumnLength(int16_t column) override;
  void Reset() override { DropReader(); }
  void DropReader() override;
  int16_t IsOutOfDate() override;
  int16_t NeedsResolve() const override { return 0; }
  int32_t GetCount() override;

 private:
  int16_t m_sources[10] = {};
  int16_t m_nSources = 0;
  bool m_bAsking = false;
};
