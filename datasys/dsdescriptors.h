// The argument descriptors of the data system's commands and of the data
// sheet object's attributes: two tables handed to the command framework at
// the first start-up.
#pragma once

#include <cstdint>

#include "qvvalue.h"

namespace vexo::datasys {

// Each ends with a record of id 65535.
extern const QV_ATTR_DESCRIPTOR kSheetCommandDescriptors[];  // ids 10 to 153
extern const QV_ATTR_DESCRIPTOR kMoreDescriptors[];          // ids 7000 to 7084

// The ids of the arguments the editors fill in the commands they make (a
// drag's copy or move, a key's insert, an import or export), named by what
// each stands for; the descriptors keep the names the command texts use.
enum QvCommandArg : uint16_t {
  kArgSourceSheet = 14,    // DataSheet: the sheet a command reads
  kArgTargetSheet = 15,    // DataSheet: the sheet it writes
  kArgSourceColumns = 54,  // the columns a command reads
  kArgTargetColumns = 60,  // the columns it writes
  kArgBlockColumns = 67,   // Columns: a block's columns
  kArgSourceRows = 73,     // the rows a command reads
  kArgBlockRows = 77,      // Rows: a block's rows
  kArgTargetRows = 80,     // Row: the rows it writes
  kArgStartRow = 84,       // StartRow: where a block goes
  kArgStartColumn = 88,    // StartColumn: where a block goes
  kArgFileType = 93,       // FileType of an import
  kArgDelimiters = 98,     // Delimiters of an import
  kArgOverwrite = 100,     // Overwrite: 1 replaces the target's cells
  kArgExportFile = 106,    // To: the file an export writes
  kArgFileName = 1133,     // FileName: the file an import reads
  kArgShiftLeft = 7000,    // ShiftLeft: a move closes up what it left
};

}  // namespace vexo::datasys
