// Hands the interpreter the data system's exported functions it works with.
// The interpreter is below the data system and never links it; the utility
// library's start-up has loaded it by the time the data system starts.
#include "dsintbind.h"

#include <type_traits>

#include "../interfaces/qvint/qvint_dsbind.h"
#include "dscelltext.h"
#include "dscontext.h"
#include "dslayout.h"
#include "dsexports.h"
#include "dslists.h"
#include "dsnames.h"
#include "dsplatform.h"
#include "dsvector.h"

namespace vexo::datasys {

namespace {

using BindFn = void (*)(const QvDataSystemBinding*);

// Each export must have the type the interpreter declared for it: the
// interpreter calls through that type without seeing this library.
#define QV_BIND(field, function)                                                        \
  static_assert(std::is_same_v<decltype(QvDataSystemBinding::field), decltype(&function)>, \
                #function " does not have the type the interpreter's table declares");    \
  b.field = &function

// Value-initialising the table leaves any field not set here null. QV_BIND takes exports whose
// type matches the field exactly; the remaining fields get lambdas without captures, which convert
// to plain function pointers and so carry no state.
QvDataSystemBinding MakeBinding() {
  QvDataSystemBinding b{};
  b.mainContext = [] { return GetDsysContext()->GetHandle(); };
  QV_BIND(findSheetId, DSFindSheetId);
  QV_BIND(sheetExists, DSSheetExists);
  QV_BIND(getCurrentSheet, DSGetCurrentSheet);
  QV_BIND(createSheet, DSCreateSheet);
  QV_BIND(clearSheetValues, DSClearSheetValues);
  QV_BIND(getSheetName, DSGetSheetName);
  QV_BIND(getColumnCount, DSGetColumnCount);
  QV_BIND(getLongestColumnLength, DSGetLongestColumnLength);
  QV_BIND(getCurrentColumn, DSGetCurrentColumn);
  QV_BIND(getCurrentRow, DSGetCurrentRow);
  QV_BIND(findColumn, DSFindColumn);
  QV_BIND(hasColumn, DSHasColumn);
  QV_BIND(getColumnType, DSGetColumnType);
  QV_BIND(getColumnLength, DSGetColumnLength);
  QV_BIND(getColumnName, DSGetColumnName);
  QV_BIND(appendColumn, DSAppendColumn);
  QV_BIND(createColumn, DSCreateColumn);
  QV_BIND(renameColumn, DSRenameColumn);
  QV_BIND(getColumnVector, DSGetColumnVector);
  QV_BIND(attachColumnVector, DSAttachColumnVector);
  QV_BIND(newVector, NewDSVector);
  QV_BIND(freeVector, FreeDSVector);
  QV_BIND(growVectorUnset, GrowDSVectorUnset);
  QV_BIND(setVectorLength, SetDSVectorLength);
  // The interpreter gets at a vector's fields through small functions like this one, and a null
  // vector reads as 0.
  b.vectorBlockRoom = [](const DSVector* v) { return v ? v->perBlock : 0; };
  b.vectorLength = [](const DSVector* v) { return v ? v->count : 0; };
  QV_BIND(getVectorFloat, GetDSVectorFloat);
  QV_BIND(setVectorFloat, SetDSVectorFloat);
  QV_BIND(getVectorString, GetDSVectorString);
  QV_BIND(setVectorString, SetDSVectorString);
  QV_BIND(getVectorBlockCount, GetDSVectorBlockCount);
  QV_BIND(getVectorBlockLength, GetDSVectorBlockLength);
  QV_BIND(getVectorBlock, GetDSVectorBlock);
  QV_BIND(newColumnList, NewDSColumnList);
  QV_BIND(addToColumnList, AddToDSColumnList);
  QV_BIND(freeColumnList, FreeDSColumnList);
  b.columnListSize = [](const DSColumnList* list) { return list ? int{list->count} : 0; };
  // Neither k nor the list is checked: the caller keeps k between 0 and columnListSize minus 1.
  // Columns are stored as unsigned 16-bit values, so the cast restores the sign: a stored 65535
  // comes back as -1.
  b.columnListEntry = [](const DSColumnList* list, int k, uint32_t* sheet, int16_t* column) {
    *sheet = list->sheets[k];
    *column = static_cast<int16_t>(list->columns[k]);
  };
  QV_BIND(readLayout, DSReadSheetLayout);
  QV_BIND(writeLayout, DSWriteSheetLayout);
  b.vectorType = [](const DSVector* v) { return v ? v->type : '\0'; };
  // Adds a holder to the vector. EqualizeDSVectorList looks at this count and shortens a copy, not
  // the vector itself, once it is 1 or more.
  b.shareVector = [](DSVector* v) {
    if (v) ++v->refCount;
  };
  QV_BIND(releaseVector, ReleaseDSVector);
  QV_BIND(closeSheet, DSCloseSheet);
  QV_BIND(renameSheet, DSRenameSheet);
  QV_BIND(openSheetFile, DSOpenSheetFile);
  QV_BIND(openSheetFileIfAny, DSOpenSheetFileIfAny);
  QV_BIND(validateColumnName, ValidateColumnName);
  QV_BIND(formatCellNumber, FormatCellNumber);
  return b;
}

#undef QV_BIND

// Looked up afresh on every call, so binding and unbinding each go by what is loaded at that
// moment. The cast is unchecked: BindFn must match the signature of the export.
BindFn InterpreterBinder() {
  return reinterpret_cast<BindFn>(FindLoadedModuleExport("qvint", "QvBindDataSystem"));
}

}  // namespace

// The table is a local static, built on the first call and kept until the program ends, so the
// address handed over stays valid. The name test is passed on even when its lookup gives null,
// which is the state unbinding leaves too.
void BindInterpreterDataSystem() {
  static const QvDataSystemBinding binding = MakeBinding();
  if (BindFn bind = InterpreterBinder()) bind(&binding);
  // Column names may not be names the script language claims.
  BindInterpreterNameTest(
      reinterpret_cast<InterpreterNameTest>(FindLoadedModuleExport("qvint", "QvIsScriptName")));
}

// Withdraws the name test before the interpreter is given a null table, the reverse of the order
// in which they were bound.
void UnbindInterpreterDataSystem() {
  BindInterpreterNameTest(nullptr);
  if (BindFn bind = InterpreterBinder()) bind(nullptr);
}

}  // namespace vexo::datasys
