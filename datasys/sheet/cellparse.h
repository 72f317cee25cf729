// Typed cell text into numbers, and the six texts that let the framework undo
// and redo one cell edit.
#pragma once

#include <cstdint>
#include <string>

#include "qvblock.h"  // the missing value ParseCellNumber answers

namespace vexo::datasys {

// The old value of a numeric cell as undo keeps it: enough digits that the
// text reads back as the very same 32-bit float.
std::string FormatUndoCellNumber(float value);
// What a cell-edit record keeps for a missing number; read back it is no
// number, so undo makes the cell missing again.
inline constexpr char kMissingUndoText[] = "MISSING";
// The undo text of a numeric cell's value: its exact digits, or the missing
// text for a value that is not finite.
std::string FormatUndoCellValue(float value);

// The arguments of a cell-edit undo record, in the order the record keeps.
struct CellEditTexts {
  std::string sheetName;
  int16_t column = 0;
  int32_t row = 0;
  std::string newText;
  std::string oldText;
  int32_t oldLength = 0;
};

// The six texts as the record stores them ("%ld" for the three numbers).
void FormatCellEditTexts(const CellEditTexts& edit, std::string out[6]);
// Reads them back; false when a number is not a whole decimal in range.
bool ParseCellEditTexts(const std::string in[6], CellEditTexts* edit);

// Puts one cell edit on the framework's undo list, the one way every cell
// edit is recorded: the six texts above in a cell-edit record, marked with
// the framework flag 0x4000 when `flagged` (edits of character cells and
// deletions), and the framework told of it (code 17).
void PushCellEditRecord(const CellEditTexts& edit, bool flagged);

}  // namespace vexo::datasys

// The number a user or a peer typed into a numeric cell. Only the plain
// decimal form counts (leading blanks, sign, digits, one point, exponent),
// read in the C locale whatever the user's locale is, so "1,5", "inf", "nan"
// and hex floats are not numbers. Anything else, a null or empty text, one
// longer than 80 characters, or a number beyond the range of a float, is the
// missing value.
double ParseCellNumber(const char* text);
