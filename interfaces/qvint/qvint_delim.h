// The delimited text reader under QvReadDelimitedText and
// QvImportFileIntoSheet (qvint_text.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvint {

struct DelimitedRead {
  std::string delimiters = "\t";  // any of them ends a cell
  bool names = false;             // the first line read may hold the column names
  int firstColumn = 1;
  int32_t firstRow = 1;
  int32_t firstLine = 1;  // 1-based
  int32_t lastLine = -1;  // -1: to the end of the file
  int32_t skip = 0;       // lines left out after the names line
  bool clear = false;     // the sheet's values go first
  size_t readSize = 4096; // bytes a read asks of the file
};

// Reads the file into the sheet. The sheet changes only once the whole file
// has been read: a bad file, a stop of the task or a failed allocation
// leaves it as it was. Throws Fault (or ScriptStopped when the task is told
// to stop); names the sheet refuses are reported and skipped.
void delim_read_file(const char* file, int32_t sheet, const DelimitedRead& how);

}  // namespace qvint
