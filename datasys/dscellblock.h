// Cell blocks name a rectangle of one sheet's cells: the hint of a sheet's
// view updates and what the clipboard, DDE and editing code pass around. A
// pair of -1 bounds means all columns or all rows.
#pragma once

#include <cstdint>

#include "qvobject.h"

class CQvDSCellBlock : public CQvObject {
  DECLARE_DYNAMIC(CQvDSCellBlock)
 public:
  CQvDSCellBlock() = default;
  CQvDSCellBlock(int16_t firstColumn, int32_t firstRow, int16_t lastColumn, int32_t lastRow) {
    SetBounds(firstColumn, firstRow, lastColumn, lastRow);
  }
  ~CQvDSCellBlock() override;

  void SetBounds(int16_t firstColumn, int32_t firstRow, int16_t lastColumn, int32_t lastRow);
  void Assign(const CQvDSCellBlock& other);
  // Grows the block to take in the other bounds; a negative bound, or a block
  // that already covers all columns (rows), gives all columns (rows).
  // Answers the new last row.
  int32_t Widen(int16_t firstColumn, int32_t firstRow, int16_t lastColumn, int32_t lastRow);
  int32_t WidenBy(const CQvDSCellBlock& other);

  int16_t GetFirstColumn() const { return m_nFirstColumn; }
  int16_t GetLastColumn() const { return m_nLastColumn; }
  int32_t GetFirstRow() const { return m_nFirstRow; }
  int32_t GetLastRow() const { return m_nLastRow; }
  bool AllColumns() const { return m_nFirstColumn == -1 && m_nLastColumn == -1; }
  bool AllRows() const { return m_nFirstRow == -1 && m_nLastRow == -1; }

 private:
  int16_t m_nFirstColumn = 0;
  int16_t m_nLastColumn = 0;
  int32_t m_nFirstRow = 0;
  int32_t m_nLastRow = 0;
};
