// The value providers other modules' argument descriptors name: the list of
// conversion functions and the default texts and lists taken from the open
// data sheets.
#pragma once

#include <cstdint>
#include <string>

#include "collections.h"
#include "qvvalue.h"

namespace vexo::options {
extern const QV_CHOICE_LIST convFnNameList;
}

// Extra arguments of the conversion functions, parallel to convFnNameList.
void GetConvFnArgCounts(const int16_t** counts);
// Position of a conversion function name (case ignored), -1 when unknown.
int FindConvFnName(const char* name);

int16_t ConvFnNameListFn(CStringArray* items, const char* argument);

// Defaults of command arguments, from the current data sheet (or the sheet
// the incoming text names, where stated); each answers the value its
// comment shows for a sheet with its own defaults, and the no-sheet text
// without a sheet.
int16_t GetDefaultDataSheetName(std::string& text);     // "" without a sheet
int16_t GetDefaultPrecisionText(std::string& text);     // "2"
int16_t GetDefaultFormatTypeText(std::string& text);    // "Decimal"
int16_t GetDefaultJustificationText(std::string& text); // "Right"
int16_t GetDefaultWidthText(std::string& text);         // "12"
// The sheet named by the text (empty: the current one); a name that no open
// sheet has gives the no-sheet answer, never another sheet's columns.
int16_t GetDefaultSelectedColumns(std::string& text);   // "" and 0
int16_t GetDefaultCurrentColumn(std::string& text);     // "" and 0
int16_t GetDefaultSelectedRows(std::string& text);      // "ALL"
int16_t GetDefaultColumnsOrAll(std::string& text);
int16_t GetDefaultRowsOrAll(std::string& text);
// The default kind of new columns as its list text: "Numeric" or
// "Character"; "" without a sheet.
int16_t GetDefaultDataTypeText(std::string& text);

// Lists of allowed texts: open sheets, and the column names of a sheet.
int16_t ListDS(CStringArray* items, const char* argument);
int16_t ListCols(CStringArray* items, const char* argument);
int16_t ListPlotCols(CStringArray* items, const char* argument);
int16_t ListColsAllEnd(CStringArray* items, const char* argument);

// Registers ListDS, ListCols, ListPlotCols, ListColsAllEnd, convFnNameList
// and ConvFnNameListFn by name.
void RegisterListProviders();
void UnregisterListProviders();
