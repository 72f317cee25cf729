// The interpreter's side of data sheets, shared by its own files: the bound
// data system, the evaluation context, whole columns as values, and the one
// way a sheet entry point reports.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "qvint_core.h"
#include "qvint_dsbind.h"
#include "qvint_sheet.h"

namespace qvint {

inline constexpr int kMaxColumns = 16000;
inline constexpr int32_t kMaxRows = 2147483647;
// Out of memory: the one message every failed allocation gives.
inline constexpr int kMsgNoMemory = 45504;
inline constexpr int kMsgInternal = 75;
inline constexpr int kMsgBadColumnList = 532;
inline constexpr int kMsgBadRowList = 533;
inline constexpr int kMsgSheetNotOpen = 534;
inline constexpr int kMsgCannotWrite = 535;
inline constexpr int kMsgCannotRead = 536;
inline constexpr int kMsgNumbersIntoText = 537;
inline constexpr int kMsgTextIntoNumbers = 538;
inline constexpr int kMsgFuncEvalNeeds = 539;

// The bound table; throws Fault (529) when none is bound.
const QvDataSystemBinding& ds_bound();
QvEvalContext& ds_context();

// A sheet id: sheet itself when open, else (for -1) the context's sheet or
// the framework's current one. Throws Fault naming ref when there is none.
int32_t ds_sheet(int32_t sheet, const std::string& ref);
int32_t ds_sheet_named(const std::string& name);
std::string ds_sheet_name(int32_t sheet);
int16_t ds_column_count(int32_t sheet);
bool ds_column_exists(int32_t sheet, int n);
std::string ds_column_name(int32_t sheet, int n);
// The column number of a reference: a number, END, CURRENT or a name;
// -1 for a name no column has.
int ds_column_ref(int32_t sheet, const std::string& ref);

// A whole column as a numeric or character column value (an absent column
// is an empty numeric one).
Value ds_read_column(int32_t sheet, int n);
// Replaces the column's values (making it when absent) through the data
// system, so the sheet is marked changed and its views update.
void ds_write_column(int32_t sheet, int n, const Value& v);

// The column a script names: reading needs it to exist; writing makes it.
Value ds_read_ref(int32_t sheet, const std::string& ref);
void ds_write_ref(int32_t sheet, const std::string& ref, Value v);

// Reports a fault, a script error or a failed allocation to the current
// task's reporter.
void ds_report(int id, const std::vector<std::string>& args);
void ds_report_error(const ScriptError& e);
// Runs body; a fault, a script error or a failed allocation is reported and
// answers fail.
template <class T, class F>
T ds_guard(T fail, F body) {
  try {
    return body();
  } catch (const Fault& f) {
    ds_report(f.id, f.args);
  } catch (const ScriptError& e) {
    ds_report_error(e);
  } catch (const ScriptStopped&) {
    ds_report(kMsgUserBreak, {});
  } catch (const std::bad_alloc&) {
    ds_report(kMsgNoMemory, {});
  }
  return fail;
}

bool ds_keyword(const std::string& text, const char* keyword);

// Function evaluation from a dialog's fields in dialog order (variable 1's
// name, length, start, end, increment; gridded; variable 2's five; data
// sheet; expression), run as the FuncEval command (qvint_cmd_fill.cpp).
int16_t func_eval_from_fields(const std::vector<std::string>& fields);

// The column and row list language on a sheet (qvint_list.cpp): column
// numbers as written (allowNew: names and numbers the sheet does not have
// name new columns after its last), and the rows a row text selects within
// first..last (-1: row 1, the longest column). Throw Fault.
std::vector<int> list_columns(int32_t sheet, const std::string& text, bool allowNew);
std::vector<QvRowRange> list_rows(int32_t sheet, const std::string& text, int32_t first,
                                  int32_t last);
std::string ds_trim(const std::string& s);

}  // namespace qvint
