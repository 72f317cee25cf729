// The texts of cells: how a number is shown under a column's format letter
// and precision, and the four texts shown for missing, empty and NaN cells.
#pragma once

#include <cstdint>
#include <string>

// Format letters: 'C' character (shown like 'D'), 'D' decimal, 'S'
// scientific, '$' currency, 'F' financial, 'M' mixed.
//
// Writes the cell text of value into buffer (length bytes, NUL-filled, the
// last byte always NUL). Never throws; a failure is reported and leaves an
// empty text.
void FormatCellNumber(float value, int precision, char format, char* buffer, int length);
// The full-precision text: seven digits, exponent form for 'S'.
void FormatCellNumberFull(float value, char format, char* buffer, int length);

// The display texts, read once from the "Data Sheets" section of the
// settings file, the program's own strings giving the defaults.
const std::string& GetFloatMissingText();
const std::string& GetFloatEmptyText();
const std::string& GetFloatNaNText();
const std::string& GetStringMissingText();

namespace vexo::datasys {

// The cell text as a string; the same rules as FormatCellNumber.
std::string FormatCellText(float value, int precision, char format);
// ',' after every third digit of the integer part, counted from the right.
std::string InsertThousandsSeparators(const std::string& number);

}  // namespace vexo::datasys
