/*
 * Supplies default texts and choice lists for command attributes, drawn from the current data
 * sheet, a named one or the fixed function table. Functions that take a sheet name find the sheet
 * through small helpers that hold a counted reference for the length of the call. The defaults
 * write into a string that some of them first read as the sheet's name; the list functions append
 * to an array. RegisterListProviders makes the lists known to the framework by name, and
 * UnregisterListProviders takes them back.
 */
#include "provlists.h"

#include <strings.h>

#include <cstdio>

#include "dscontext.h"
#include "dssheet.h"
#include "qvexcept.h"
#include "qvmetadoc.h"

namespace {

// The position of a name is its index in kConvFnArgCounts and the answer of FindConvFnName, so a
// name added or moved here needs the same change there and in the list size.
const char* const kConvFnNames[39] = {
    "abs",        "acos",     "add",     "asin",      "atan",       "atan2",   "ceil",
    "cos",        "cosh",     "cumsum",  "degtorad",  "diff",       "divide",  "exp",
    "find",       "floor",    "ftos",    "ln",        "log",        "misstoreal", "mod",
    "multiply",   "negate",   "power",   "radtodeg",  "realtomiss", "replace", "replicate",
    "reverse",    "round",    "shiftcells", "sin",    "sinh",       "sqrt",    "stof",
    "subtract",   "tan",      "tanh",    "trunc",
};

// Entry k belongs to name k: "add" at 2 has 1, "replace" at 26 has 2.
const int16_t kConvFnArgCounts[39] = {
    0, 0, 1, 0, 0, 1, 0,  // abs .. ceil
    0, 0, 0, 0, 1, 1, 0,  // cos .. exp
    0, 0, 1, 0, 0, 1, 1,  // find .. mod
    1, 0, 1, 0, 1, 2, 1,  // multiply .. replicate
    0, 0, 2, 0, 0, 0, 0,  // reverse .. stof
    1, 0, 0, 0,           // subtract .. trunc
};

// Registration is given the addresses of these records and holders, and unregistration names the
// same records, so they are static rather than local to RegisterListProviders.
QV_VALUE_RANGE g_listRecord;
QV_VALUE_HOLDER g_listHolder;
QV_VALUE_RANGE g_providerRecord;
QV_VALUE_HOLDER g_providerHolder;
QV_VALUE_RANGE g_sheetListRecords[4];
QV_VALUE_HOLDER g_sheetListHolders[4];

// A counted hold on a data sheet for the length of one provider call.
CQvRef<CQvDataSheet> CurrentSheet() {
  CQvMetaDocument* current = QvGetCurrentDataSheet();  // one reference for us
  CQvRef<CQvDataSheet> sheet(dynamic_cast<CQvDataSheet*>(current));
  // Released only after the reference above has taken its own hold, and also when the document
  // turned out not to be a data sheet.
  if (current) current->Release();
  return sheet;
}

CQvRef<CQvDataSheet> NamedSheet(const char* name) {
  return CQvRef<CQvDataSheet>(dynamic_cast<CQvDataSheet*>(QvFindDataSheet(name)));
}

// The named sheet, the current one for an empty name.
CQvRef<CQvDataSheet> SheetFor(const std::string& name) {
  return name.empty() ? CurrentSheet() : NamedSheet(name.c_str());
}

void AppendColumnNames(CQvDataSheet* sheet, CStringArray* items) {
  for (int16_t n = 1; n <= sheet->GetColumnCount(); ++n) {
    // Column numbers start at 1 and may have gaps: if column 2 is absent, the second name added is
    // that of column 3.
    if (!sheet->PeekColumn(n)) continue;
    std::string name;
    sheet->GetColumnName(n, name);
    items->Add(name);
  }
}

// True for text with neither a dot nor a comma, so "ALL" counts as single as well; callers that
// mean one row compare with "ALL" separately.
bool IsSingle(const std::string& text) {
  return text.find('.') == std::string::npos && text.find(',') == std::string::npos;
}

}  // namespace

namespace vexo::options {
const QV_CHOICE_LIST convFnNameList = {39, 39, kConvFnNames, nullptr};
}

// Hands out the table itself, not a copy; an index from FindConvFnName selects the entry, once -1
// has been ruled out.
void GetConvFnArgCounts(const int16_t** counts) {
  if (counts) *counts = kConvFnArgCounts;
}

int FindConvFnName(const char* name) {
  return name ? QvChoiceFromText(&vexo::options::convFnNameList, name) : -1;
}

int16_t ConvFnNameListFn(CStringArray* items, const char*) {
  if (items) QvAppendListItems(items, &vexo::options::convFnNameList);
  return 1;
}

int16_t GetDefaultDataSheetName(std::string& text) {
  text.clear();
  if (CQvMetaDocument* sheet = QvGetDocumentObject(QvGetCurrentDataSheetDocument()))
    text = sheet->GetNameText();
  return 1;
}

int16_t GetDefaultPrecisionText(std::string& text) {
  CQvRef<CQvDataSheet> sheet = CurrentSheet();
  text = sheet ? std::to_string(sheet->GetDefaultPrecision()) : "2";
  return 1;
}

int16_t GetDefaultFormatTypeText(std::string& text) {
  CQvRef<CQvDataSheet> sheet = CurrentSheet();
  if (!sheet) {
    text = "Decimal";
    return 1;
  }
  switch (sheet->GetDefaultFormatType()) {
    case 'D': text = "Decimal"; break;
    case 'S': text = "Scientific"; break;
    case '$': text = "Currency"; break;
    case 'F': text = "Financial"; break;
    case 'M': text = "Mixed"; break;
    case 'C': text = "Character"; break;
    // A code not listed leaves the caller's text as it came in, and the answer is still 1.
    default: break;
  }
  return 1;
}

int16_t GetDefaultJustificationText(std::string& text) {
  CQvRef<CQvDataSheet> sheet = CurrentSheet();
  if (!sheet) {
    text = "Right";
    return 1;
  }
  switch (sheet->GetDefaultJustification()) {
    case 'L': text = "Left"; break;
    case 'C': text = "Center"; break;
    case 'R': text = "Right"; break;
    default: break;
  }
  return 1;
}

int16_t GetDefaultWidthText(std::string& text) {
  CQvRef<CQvDataSheet> sheet = CurrentSheet();
  text = sheet ? std::to_string(sheet->GetDefaultColumnWidth()) : "12";
  return 1;
}

// The text carries the sheet's name in and the selection out, so the sheet has to be looked up
// before the text is cleared. Without a sheet the answer is 0 and the text is empty.
int16_t GetDefaultSelectedColumns(std::string& text) {
  CQvRef<CQvDataSheet> sheet = SheetFor(text);
  text.clear();
  if (!sheet) return 0;
  sheet->GetSelectedColumnsText(text, 0);
  return 1;
}

int16_t GetDefaultCurrentColumn(std::string& text) {
  CQvRef<CQvDataSheet> sheet = SheetFor(text);
  text.clear();
  if (!sheet) return 0;
  int16_t n = sheet->GetCurrentColumn();
  sheet->GetColumnName(n, text);
  // A column without a name is given by its number, such as "3".
  if (text.empty()) text = std::to_string(n);
  return 1;
}

int16_t GetDefaultSelectedRows(std::string& text) {
  CQvRef<CQvDataSheet> sheet;
  if (text.empty()) {
    sheet = CurrentSheet();
  } else if (CQvDsysContext* context = GetDsysContext()) {
    sheet = context->FindDataSheet(text.c_str());
  }
  text.clear();
  // A missing sheet counts as all rows and answers 1, unlike GetDefaultSelectedColumns, which
  // answers 0.
  if (!sheet) {
    text = "ALL";
    return 1;
  }
  sheet->GetSelectedRowsText(text);
  return 1;
}

int16_t GetDefaultColumnsOrAll(std::string& text) {
  // The first call overwrites the sheet's name in text; the copy keeps it for the row lookup.
  std::string copy = text;
  int16_t a = GetDefaultSelectedColumns(text);
  if (a == 1 && IsSingle(text)) {
    // Rows matter only when one column is selected. Column "x" with row "4" becomes "ALL", column
    // "x" with rows "ALL" stays "x", and columns "x,y" stay without a look at the rows.
    a = GetDefaultSelectedRows(copy);
    // One column and one row: a single cell is no range to act on.
    if (a == 1 && IsSingle(copy) && strcasecmp(copy.c_str(), "ALL") != 0) a = 0;
  }
  if (a == 0) text = "ALL";
  return 1;
}

// The mirror of GetDefaultColumnsOrAll: row "4" with column "x" becomes "ALL", while row "4" with
// columns "x,y" stays "4". A column lookup that answers 0 gives "ALL" as well.
int16_t GetDefaultRowsOrAll(std::string& text) {
  std::string copy = text;
  int16_t a = GetDefaultSelectedRows(text);
  if (a == 1 && IsSingle(text) && strcasecmp(text.c_str(), "ALL") != 0) {
    a = GetDefaultSelectedColumns(copy);
    if (a == 1 && IsSingle(copy) && strcasecmp(copy.c_str(), "ALL") != 0) a = 0;
  }
  if (a == 0) text = "ALL";
  return 1;
}

int16_t GetDefaultDataTypeText(std::string& text) {
  CQvRef<CQvDataSheet> sheet = CurrentSheet();
  text.clear();
  // Only kind 'S' is text; other kinds read as numeric, and without a sheet the string stays
  // empty.
  if (sheet) text = sheet->GetDefaultKind() == 'S' ? "Character" : "Numeric";
  return 1;
}

int16_t ListDS(CStringArray* items, const char*) {
  CQvRef<CQvDsysContext> context(GetDsysContext());
  // A missing context is raised as an error here, whereas the column lists treat a missing sheet
  // as an empty list.
  if (!context) QvRaiseErrorArg(QV_MSG_INTERNAL_ERROR, "can't get global dsys context\n", -1, -1);
  context->ForEachDataSheet(
      [items](CQvDataSheet* sheet, int32_t) -> int16_t {
        std::string name = sheet->GetNameText();
        if (!name.empty() && items) items->Add(name);
        return 0;
      },
      0);
  return 1;
}

int16_t ListCols(CStringArray* items, const char* argument) {
  CQvRef<CQvDataSheet> sheet = SheetFor(argument ? argument : "");
  if (sheet && items) AppendColumnNames(sheet.get(), items);
  return 1;
}

int16_t ListPlotCols(CStringArray* items, const char* argument) {
  // An empty argument gives an empty list; unlike ListCols there is no fallback to the current
  // sheet.
  if (!argument || !*argument) return 1;
  CQvRef<CQvDataSheet> sheet = NamedSheet(argument);
  if (sheet && items) AppendColumnNames(sheet.get(), items);
  return 1;
}

int16_t ListColsAllEnd(CStringArray* items, const char* argument) {
  CQvRef<CQvDataSheet> sheet = SheetFor(argument ? argument : "");
  if (!sheet || !items) return 1;
  // Added only when a sheet was found, and ahead of its columns. The leading space is part of both
  // entries, so they differ from the bare "ALL" the default functions write.
  items->Add(" ALL");
  items->Add(" END");
  AppendColumnNames(sheet.get(), items);
  return 1;
}

void RegisterListProviders() {
  const std::pair<QvListProvider, const char*> lists[4] = {
      {&ListDS, "ListDS"}, {&ListCols, "ListCols"}, {&ListPlotCols, "ListPlotCols"},
      {&ListColsAllEnd, "ListColsAllEnd"}};
  for (int k = 0; k < 4; ++k) {
    // The function pointer is stored untyped, so the kind is what says how it must be read; a
    // provider registered as a list would be taken for a QV_CHOICE_LIST.
    g_sheetListRecords[k] = {QV_RANGE_KIND_PROVIDER, reinterpret_cast<const void*>(lists[k].first),
                             lists[k].second};
    QvRegisterValueRange(&g_sheetListRecords[k], &g_sheetListHolders[k]);
  }
  g_listRecord = {QV_RANGE_KIND_LIST, &vexo::options::convFnNameList, "convFnNameList"};
  QvRegisterValueRange(&g_listRecord, &g_listHolder);
  g_providerRecord = {QV_RANGE_KIND_PROVIDER, reinterpret_cast<const void*>(&ConvFnNameListFn),
                      "ConvFnNameListFn"};
  QvRegisterValueRange(&g_providerRecord, &g_providerHolder);
}

// Undoes RegisterListProviders in reverse order, the last record registered going first.
void UnregisterListProviders() {
  QvUnregisterValueRange(&g_providerRecord);
  QvUnregisterValueRange(&g_listRecord);
  for (int k = 3; k >= 0; --k) QvUnregisterValueRange(&g_sheetListRecords[k]);
}
