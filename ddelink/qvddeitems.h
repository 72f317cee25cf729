// The range items of DDE links ("R1C1", "R1C1:R2C2", "R3", "C2") and how far
// past a sheet's cells a peer may reach with them. Plain text work, apart
// from the rest of the module so that it can be read on its own.
#pragma once

#include <cstdint>
#include <string>

namespace vexo::ddelink {

// Margins past the sheet's cells that a range may reach: a request or advise
// is cut there, a poke whose first cell lies beyond is refused.
inline constexpr int32_t kRangeRowMargin = 1024;
inline constexpr int32_t kRangeColumnMargin = 64;

// The sheet name of a topic ("[DATASHEET]" and any folder and extension
// dropped); empty when the topic names none.
std::string SheetNameOfTopic(const std::string& topic);
// The range item of a topic: sheet name and bounds. False when the topic
// names no sheet or the item is no range: only "R" row "C" column, two of
// those joined by ":", "R" row or "C" column are, case-insensitive, with
// rows from 1 to 2147483647 and columns from 1 to 32767.
bool ParseRangeItem(const std::string& topic, const std::string& item, int16_t* firstColumn,
                    int16_t* lastColumn, int32_t* firstRow, int32_t* lastRow,
                    std::string* sheet);
// A link moniker "service|topic!item" (the service may be left out, the
// topic may carry "[DATASHEET]"): the sheet and range of its item. False
// without "!", or when the topic names no sheet or the item is no range.
bool ParseItemMoniker(const std::string& moniker, std::string* sheet, int16_t* firstColumn,
                      int32_t* firstRow, int16_t* lastColumn, int32_t* lastRow);
// Orders the bounds and cuts the last row and column to what the sheet
// holds plus the margins (never below the first cell) and to maxColumns.
void CutRangeToSheet(int16_t* firstColumn, int16_t* lastColumn, int32_t* firstRow,
                     int32_t* lastRow, int32_t sheetRows, int32_t sheetColumns,
                     int32_t maxColumns);
// Whether a poke may start at the cell: within the sheet's cells plus the
// margins.
bool PokeStartFits(int16_t column, int32_t row, int32_t sheetRows, int32_t sheetColumns);

}  // namespace vexo::ddelink
