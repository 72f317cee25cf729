// Delimited text both ways: the reader under QvReadDelimitedText and
// QvImportFileIntoSheet, the block writer under QvWriteBlockText
// (qvint_text.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvint_sheet.h"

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

struct DelimitedWrite {
  std::string delimiters = "\t";  // the first goes between cells; a text holding any is quoted
  bool names = false;             // a first line of column names
  bool crlf = true;               // lines end in CR LF, else LF
  size_t bufferSize = 1024;       // bytes gathered before each write
};

// Writes the cells of the columns in the rows, one row a line: numbers as
// the shortest C text that reads back to the same cell, missing cells as M,
// empty ones as nothing. The file is replaced only once the whole of it is
// written; a failed write or a stop of the task leaves the old file. Throws
// Fault (or ScriptStopped).
void delim_write_file(const char* file, int32_t sheet, const std::vector<int>& columns,
                      const std::vector<QvRowRange>& rows, const DelimitedWrite& how);

}  // namespace qvint
