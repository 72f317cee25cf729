// Hands the interpreter the data system's exported functions it works with.
// The interpreter is below the data system and never links it; the utility
// library's start-up has loaded it by the time the data system starts.
#include "dsintbind.h"

#include "../interfaces/qvint/qvint_dsbind.h"
#include "dscontext.h"
#include "dsnames.h"
#include "dsplatform.h"

namespace vexo::datasys {

namespace {

using BindFn = void (*)(const QvDataSystemBinding*);

QvDataSystemBinding MakeBinding() {
  QvDataSystemBinding b{};
  b.mainContext = [] { return GetDsysContext()->GetHandle(); };
  b.findSheetId = &DSFindSheetId;
  b.sheetExists = &DSSheetExists;
  b.getCurrentSheet = &DSGetCurrentSheet;
  b.createSheet = &DSCreateSheet;
  b.clearSheetValues = &DSClearSheetValues;
  b.getSheetName = &DSGetSheetName;
  b.getColumnCount = &DSGetColumnCount;
  b.getLongestColumnLength = &DSGetLongestColumnLength;
  b.getCurrentColumn = &DSGetCurrentColumn;
  b.getCurrentRow = &DSGetCurrentRow;
  b.findColumn = &DSFindColumn;
  b.hasColumn = &DSHasColumn;
  b.getColumnType = &DSGetColumnType;
  b.getColumnLength = &DSGetColumnLength;
  b.getColumnName = &DSGetColumnName;
  b.appendColumn = &DSAppendColumn;
  b.createColumn = &DSCreateColumn;
  b.renameColumn = &DSRenameColumn;
  b.getColumnVector = &DSGetColumnVector;
  b.attachColumnVector = &DSAttachColumnVector;
  b.newVector = &NewDSVector;
  b.freeVector = &FreeDSVector;
  b.growVectorUnset = &GrowDSVectorUnset;
  b.setVectorLength = &SetDSVectorLength;
  b.getVectorFloat = &GetDSVectorFloat;
  b.setVectorFloat = &SetDSVectorFloat;
  b.getVectorString = &GetDSVectorString;
  b.setVectorString = &SetDSVectorString;
  b.getVectorBlockCount = &GetDSVectorBlockCount;
  b.getVectorBlockLength = &GetDSVectorBlockLength;
  b.getVectorBlock = &GetDSVectorBlock;
  b.newColumnList = &NewDSColumnList;
  b.addToColumnList = &AddToDSColumnList;
  b.freeColumnList = &FreeDSColumnList;
  return b;
}

BindFn InterpreterBinder() {
  return reinterpret_cast<BindFn>(FindLoadedModuleExport("qvint", "QvBindDataSystem"));
}

}  // namespace

void BindInterpreterDataSystem() {
  static const QvDataSystemBinding binding = MakeBinding();
  if (BindFn bind = InterpreterBinder()) bind(&binding);
  // Column names may not be names the script language claims.
  BindInterpreterNameTest(
      reinterpret_cast<InterpreterNameTest>(FindLoadedModuleExport("qvint", "QvIsScriptName")));
}

void UnbindInterpreterDataSystem() {
  BindInterpreterNameTest(nullptr);
  if (BindFn bind = InterpreterBinder()) bind(nullptr);
}

}  // namespace vexo::datasys
