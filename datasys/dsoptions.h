// The data system's calls into the options module. The options module links
// against the data system, so the data system cannot link against it: the
// options module binds its service here when it starts. Until then (and
// after it unbinds) every call answers the option store's defaults and
// nothing fails.
#pragma once

#include <cstdint>
#include <string>

#include "collections.h"

struct DSOptionBinding {
  // The option service.
  int (*getOptionString)(int16_t id, std::string& text);
  int (*getOptionInt)(int16_t id, int16_t* value);
  int (*setOptionString)(int16_t id, const char* text);
  // Default providers of the argument descriptors.
  int16_t (*getDefaultDataSheetName)(std::string& text);
  int16_t (*getDefaultPrecisionText)(std::string& text);
  int16_t (*getDefaultFormatTypeText)(std::string& text);
  int16_t (*getDefaultJustificationText)(std::string& text);
  int16_t (*getDefaultWidthText)(std::string& text);
  int16_t (*getDefaultSelectedColumns)(std::string& text);
  int16_t (*getDefaultCurrentColumn)(std::string& text);
  int16_t (*getDefaultSelectedRows)(std::string& text);
  int16_t (*getDefaultColumnsOrAll)(std::string& text);
  int16_t (*getDefaultRowsOrAll)(std::string& text);
  // List providers of the argument descriptors.
  int16_t (*listDS)(CStringArray* items, const char* argument);
  int16_t (*listCols)(CStringArray* items, const char* argument);
  int16_t (*listColsAllEnd)(CStringArray* items, const char* argument);
  int16_t (*convFnNameListFn)(CStringArray* items, const char* argument);
};

// Binds the options module (null unbinds). Entries left null keep their
// defaults.
void DSBindOptionService(const DSOptionBinding* binding);

namespace vexo::datasys {

int GetOptionString(int16_t id, std::string& text);
int GetOptionInt(int16_t id, int16_t* value);
int SetOptionString(int16_t id, const char* text);

// What the descriptor tables name as defaults and value lists; each hands
// on to the bound options module.
int16_t DefaultDataSheetName(std::string& text);
int16_t DefaultPrecisionText(std::string& text);
int16_t DefaultFormatTypeText(std::string& text);
int16_t DefaultJustificationText(std::string& text);
int16_t DefaultWidthText(std::string& text);
int16_t DefaultSelectedColumns(std::string& text);
int16_t DefaultCurrentColumn(std::string& text);
int16_t DefaultSelectedRows(std::string& text);
int16_t DefaultColumnsOrAll(std::string& text);
int16_t DefaultRowsOrAll(std::string& text);
int16_t ListDataSheets(CStringArray* items, const char* argument);
int16_t ListColumns(CStringArray* items, const char* argument);
int16_t ListColumnsAllEnd(CStringArray* items, const char* argument);
int16_t ListConversionFunctions(CStringArray* items, const char* argument);

}  // namespace vexo::datasys
