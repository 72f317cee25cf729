/*
 * Holds the bounds of a cell rectangle and can grow them to take in another block. Bounds are
 * stored just as given, with no ordering or range check. Columns and rows are widened
 * independently, so a block can cover all columns and still keep a definite row range.
 */
#include "dscellblock.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CQvDSCellBlock, CQvObject)

CQvDSCellBlock::~CQvDSCellBlock() = default;

void CQvDSCellBlock::SetBounds(int16_t firstColumn, int32_t firstRow, int16_t lastColumn,
                               int32_t lastRow) {
  m_nFirstColumn = firstColumn;
  m_nFirstRow = firstRow;
  m_nLastColumn = lastColumn;
  m_nLastRow = lastRow;
}

void CQvDSCellBlock::Assign(const CQvDSCellBlock& other) {
  SetBounds(other.m_nFirstColumn, other.m_nFirstRow, other.m_nLastColumn, other.m_nLastRow);
}

int32_t CQvDSCellBlock::Widen(int16_t firstColumn, int32_t firstRow, int16_t lastColumn,
                              int32_t lastRow) {
  // A held "all cells" update must stay "all" whatever block joins it.
  if (firstColumn < 0 || lastColumn < 0 || m_nFirstColumn < 0 || m_nLastColumn < 0) {
    m_nFirstColumn = m_nLastColumn = -1;
  } else {
    // Columns 2..4 joined with 3..7 give 2..7. A default block holds 0..0, so joining 5..6 to it
    // gives 0..6.
    m_nFirstColumn = std::min(m_nFirstColumn, firstColumn);
    m_nLastColumn = std::max(m_nLastColumn, lastColumn);
  }
  if (firstRow < 0 || lastRow < 0 || m_nFirstRow < 0 || m_nLastRow < 0) {
    m_nFirstRow = m_nLastRow = -1;
  } else {
    m_nFirstRow = std::min(m_nFirstRow, firstRow);
    m_nLastRow = std::max(m_nLastRow, lastRow);
  }
  return m_nLastRow;
}

int32_t CQvDSCellBlock::WidenBy(const CQvDSCellBlock& other) {
  return Widen(other.m_nFirstColumn, other.m_nFirstRow, other.m_nLastColumn, other.m_nLastRow);
}
