// The two small classes between a data sheet window and the data system:
// the meta view, the window's registration with its sheet, and the column
// adapters, which know how one column is shown, loaded, edited and committed
// in the window's spreadsheet control. Adapters are made by the column (it
// finds this module's factories by name) for one job and released after it;
// only the adapter of the cell being edited lives longer, until the edit ends.
#pragma once

#include <cstdint>
#include <string>

#include "dscolumn.h"
#include "dsmetaview.h"
#include "gridtypes.h"

class CQvDataEdView;
class CQvDataSheet;
namespace vexo::spread {
class GridModel;
}

class CQvDataEdMetaView : public CQvDSMetaView {
  DECLARE_DYNAMIC(CQvDataEdMetaView)
 public:
  CQvDataEdMetaView() = default;
  ~CQvDataEdMetaView() override;
  void SetView(CQvDataEdView* view) { m_pView = view; }
  CQvDataEdView* GetView() const { return m_pView; }

 protected:
  // The window keeps its sheet alive while it shows it: the sheet may leave
  // the project before the window has closed.
  int16_t AttachDocument(CQvMetaDocument* sheet) override;

 private:
  CQvDataEdView* m_pView = nullptr;  // the view owns its meta view
  CQvRef<CQvMetaDocument> m_sheet;
};

class CQvDataEdColumn : public CQvAttrObject {
  DECLARE_DYNAMIC(CQvDataEdColumn)
 public:
  CQvDataEdColumn(CQvDataEdMetaView* metaView, CQvDSColumn* column);
  ~CQvDataEdColumn() override;

  // The column's settings in the control: width, cell type, number header.
  virtual void ShowColumn();
  // Header and width of an empty position n, as this (default) column would
  // show it.
  virtual void ShowEmptyColumn(int32_t n) {}
  virtual void RefreshColumn() { ShowColumn(); }
  virtual void BeginCellEdit(int32_t row);
  // Stores the control's cell into the column and records the undo step.
  virtual void CommitCellEdit(int32_t row);
  virtual void CancelCellEdit(int32_t row);
  // Rows first..last into the control, no further than the column's length;
  // the number of rows handled.
  virtual int32_t LoadRows(int32_t first, int32_t last);

  // A change of the column in three steps: begun, made (the column's change
  // notice, which marks the sheet modified), or given up.
  void BeginChange();
  void Changed(uint32_t hint);
  void EndWithoutChange();

  CQvDataEdMetaView* GetMetaView() const { return m_pMetaView; }
  CQvDSColumn* GetColumn() const { return m_column.get(); }

 protected:
  // The control and the column; the internal error without them.
  vexo::spread::GridModel& Grid() const;
  CQvDSColumn& Column() const;
  int32_t Number() const;
  std::string SheetName() const;

  CQvDataEdMetaView* m_pMetaView;  // not counted: the view outlives its adapters
  CQvRef<CQvDSColumn> m_column;
};

class CQvDataEdFloatCol : public CQvDataEdColumn {
  DECLARE_DYNAMIC(CQvDataEdFloatCol)
 public:
  using CQvDataEdColumn::CQvDataEdColumn;
  void ShowColumn() override;
  void ShowEmptyColumn(int32_t n) override;
  void BeginCellEdit(int32_t row) override {}
  void CommitCellEdit(int32_t row) override;
  void CancelCellEdit(int32_t row) override {}
  int32_t LoadRows(int32_t first, int32_t last) override;

 private:
  vexo::spread::CellType Type() const;
};

class CQvDataEdStringCol : public CQvDataEdColumn {
  DECLARE_DYNAMIC(CQvDataEdStringCol)
 public:
  using CQvDataEdColumn::CQvDataEdColumn;
  void ShowColumn() override;
  void ShowEmptyColumn(int32_t n) override;
  void BeginCellEdit(int32_t row) override;
  void CommitCellEdit(int32_t row) override;
  void CancelCellEdit(int32_t row) override;
  int32_t LoadRows(int32_t first, int32_t last) override;
};

// The data system finds these by name: a new adapter (count 0) for a column,
// or null when the asker is not this module's meta view.
extern "C" __attribute__((visibility("default"))) CQvObject* NEWDATAEDFLOATCOL(CObject* metaView,
                                                                               CQvDSColumn* column);
extern "C" __attribute__((visibility("default"))) CQvObject* NEWDATAEDSTRINGCOL(CObject* metaView,
                                                                                CQvDSColumn* column);

// The adapter of a sheet's column n (or of its default column), counted;
// null when the column has none.
CQvRef<CQvDataEdColumn> DataEdAdapterOf(CQvDSColumn* column, CQvDataEdMetaView* metaView);

// Cell texts of numeric cells. Display: the column's format (the data
// system's text for missing values); for the editor, the shortest text that
// reads back to the same float, and nothing for a missing value.
void DataEdDisplayCell(double value, int fieldLength, int decimals, char format, bool edit,
                       std::string& out);
// A typed text: a number, or empty, ".", "-", "+" or the missing text for
// the missing value. Anything else (a number no float holds included) is
// refused.
bool DataEdParseCell(std::string_view text, double& out);
