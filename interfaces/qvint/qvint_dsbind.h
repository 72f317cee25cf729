// What the interpreter calls of the data system. The data system sits above
// the interpreter, so the interpreter never links it: the data system hands
// over this table of its own exported functions when it starts
// (QvBindDataSystem), and takes it back when it stops. Each entry has the
// exported function's own type, so a changed export no longer compiles here.
#pragma once

#include "dsexports.h"
#include "dslists.h"
#include "dsvector.h"

struct QvDataSystemBinding {
  // The handle of the registry context sheets are created in and looked up
  // through.
  int16_t (*mainContext)();

  // sheets
  decltype(&DSFindSheetId) findSheetId;
  decltype(&DSSheetExists) sheetExists;
  decltype(&DSGetCurrentSheet) getCurrentSheet;
  decltype(&DSCreateSheet) createSheet;
  decltype(&DSClearSheetValues) clearSheetValues;
  decltype(&DSGetSheetName) getSheetName;
  decltype(&DSGetColumnCount) getColumnCount;
  decltype(&DSGetLongestColumnLength) getLongestColumnLength;
  decltype(&DSGetCurrentColumn) getCurrentColumn;
  decltype(&DSGetCurrentRow) getCurrentRow;

  // columns
  decltype(&DSFindColumn) findColumn;
  decltype(&DSHasColumn) hasColumn;
  decltype(&DSGetColumnType) getColumnType;
  decltype(&DSGetColumnLength) getColumnLength;
  decltype(&DSGetColumnName) getColumnName;
  decltype(&DSAppendColumn) appendColumn;
  decltype(&DSCreateColumn) createColumn;
  decltype(&DSRenameColumn) renameColumn;
  decltype(&DSGetColumnVector) getColumnVector;
  // Gives the column the vector, changes its kind to suit, marks the sheet
  // changed and updates its views.
  decltype(&DSAttachColumnVector) attachColumnVector;

  // vectors and column lists
  decltype(&NewDSVector) newVector;
  decltype(&FreeDSVector) freeVector;
  decltype(&GrowDSVectorUnset) growVectorUnset;
  decltype(&SetDSVectorLength) setVectorLength;
  decltype(&GetDSVectorFloat) getVectorFloat;
  decltype(&SetDSVectorFloat) setVectorFloat;
  decltype(&GetDSVectorString) getVectorString;
  decltype(&SetDSVectorString) setVectorString;
  decltype(&GetDSVectorBlockCount) getVectorBlockCount;
  decltype(&GetDSVectorBlockLength) getVectorBlockLength;
  decltype(&GetDSVectorBlock) getVectorBlock;
  decltype(&NewDSColumnList) newColumnList;
  decltype(&AddToDSColumnList) addToColumnList;
  decltype(&FreeDSColumnList) freeColumnList;
};

extern "C" {
// Keeps the table (not a copy: the data system's table lives as long as it
// is bound); null unbinds. Until a table is bound every sheet operation of
// the interpreter fails with its message.
void QvBindDataSystem(const QvDataSystemBinding* binding);
}
