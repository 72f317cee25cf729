// Cells as delimited text and between sheets: the entry points of the block
// writer and the delimited text reader (their work is in qvint_delim.cpp),
// the block copier, and the function evaluation that fills a sheet from an
// expression.
#include <cmath>
#include <cstring>
#include <memory>

#include "qvcommand.h"
#include "qvint.h"
#include "qvint_delim.h"
#include "qvint_ds.h"
#include "qvint_lex.h"
#include "qvint_task.h"

namespace qvint {

namespace {

// Checks and clamps what callers pass in, then hands the work on. The writer and the two readers
// turn their arguments into a DelimitedWrite or DelimitedRead for the delimited text code, while
// the block copier does its own work on whole columns, reading and checking all of them before it
// writes one. Function evaluation parses variable texts into the 13 fields that
// func_eval_from_fields takes. Failures inside the guarded bodies are thrown as Faults, with 0
// given to ds_guard as the answer for them.
constexpr size_t kMaxDelimiters = 25;

// Null counts as empty, and delimiters past the limit are dropped rather than refused.
std::string Delimiters(const char* given) {
  std::string d = given ? std::string(given).substr(0, kMaxDelimiters) : std::string();
  return d.empty() ? std::string("\t") : d;
}

// The block's row ranges cut at the sheet's data: rows past its longest
// column hold nothing to write or copy, and a range may reach the largest
// row number of all.
std::vector<QvRowRange> BlockRanges(const QvBlock& b) {
  // With a longest column of 100, the range 90 to 2147483647 becomes 90 to 100, and 150 to 200 is
  // left out. The order of the ranges is kept, and so is a row that two of them share.
  const int32_t rows = ds_bound().getLongestColumnLength(b.sheet);
  std::vector<QvRowRange> out;
  for (uint32_t i = 0; i < b.count; ++i) {
    const int32_t first = std::max<int32_t>(1, b.ranges[i].first);
    const int32_t last = std::min(rows, b.ranges[i].last);
    if (first <= last) out.push_back({first, last});
  }
  return out;
}

int64_t RowCount(const std::vector<QvRowRange>& ranges) {
  // Summed in 64 bits, so that many long ranges cannot overflow before the caller compares the
  // total with kMaxRows. Ranges 3 to 5 and 9 to 9 give 4.
  int64_t n = 0;
  for (const QvRowRange& r : ranges) n += int64_t{r.last} - r.first + 1;
  return n;
}

std::vector<int> BlockColumns(const DSColumnList* list, const QvBlock& b) {
  std::vector<int> cols;
  const QvDataSystemBinding& d = ds_bound();
  // A list given by the caller wins over the block's own columns. Only the column numbers are
  // kept, so its entries must lie on the block's sheet.
  if (list) {
    for (int i = 0; i < d.columnListSize(list); ++i) {
      uint32_t sheet = 0;
      int16_t column = 0;
      d.columnListEntry(list, i, &sheet, &column);
      cols.push_back(column);
    }
  } else
    for (uint16_t i = 0; i < b.columnCount; ++i) cols.push_back(b.columns[i]);
  return cols;
}

}  // namespace

}  // namespace qvint

using namespace qvint;

extern "C" int16_t QvWriteBlockText(const DSColumnList* columns, const QvBlock* block,
                                    const char* file, int32_t bufferSize, int16_t names,
                                    const char* delimiters, int16_t crlf, int16_t numberForm) {
  return ds_guard<int16_t>(0, [&]() -> int16_t {
    if (!block || !file || !*file || numberForm != 'C') throw Fault{kMsgInternal, {}};
    DelimitedWrite how;
    how.delimiters = Delimiters(delimiters);
    how.names = names == 1;
    how.crlf = crlf == 1;
    // A size of zero or less becomes 1, because a negative one would turn into a huge size_t.
    how.bufferSize = static_cast<size_t>(std::max(1, bufferSize));
    delim_write_file(file, block->sheet, BlockColumns(columns, *block), BlockRanges(*block), how);
    return 1;
  });
}

extern "C" int16_t QvCopyBlockToSheet(const QvRowSelection* rows, const QvBlock* block,
                                      int32_t target, int16_t firstColumn, int32_t firstRow,
                                      int16_t mode) {
  return ds_guard<int16_t>(0, [&]() -> int16_t {
    if (!rows || !block) throw Fault{kMsgInternal, {}};
    const int32_t id = ds_sheet(target, std::to_string(target));
    const int c0 = std::max<int>(1, firstColumn);
    const int32_t r0 = std::max<int32_t>(1, firstRow);
    std::vector<int> cols = BlockColumns(nullptr, *block);
    const std::vector<QvRowRange> srcRanges = BlockRanges(*block);
    const int64_t rowCount = RowCount(srcRanges);
    // Tests the last column and row to be written: 2 columns from column 3 end at 2 + 2 = 4, and 5
    // rows from row 11 end at 10 + 5 = 15.
    if (c0 - 1 + static_cast<int64_t>(cols.size()) > kMaxColumns ||
        r0 - 1 + rowCount > kMaxRows)
      throw Fault{kMsgInternal, {}};
    std::vector<Value> src;
    // All sources are read before the first write, so a block may overlap its own target: copying
    // columns 1 and 2 to 2 and 3 puts the old column 2 into column 3.
    for (int n : cols) src.push_back(ds_read_column(block->sheet, n));
    // Every column is checked before any changes.
    for (size_t j = 0; j < cols.size(); ++j) {
      const int n = c0 + static_cast<int>(j);
      // A column that does not exist yet fits either kind; ds_write_column makes it in the kind of
      // its source.
      if (!ds_column_exists(id, n)) continue;
      char type = 'F';
      ds_bound().getColumnType(id, static_cast<int16_t>(n), &type);
      const bool srcText = src[j].index() == kTextColumn;
      if (!srcText && type == 'S') {
        ds_report(kMsgNumbersIntoText, {std::to_string(n)});
        return 0;
      }
      if (srcText && type != 'S') {
        ds_report(kMsgTextIntoNumbers, {std::to_string(n)});
        return 0;
      }
    }
    // keep counts the rows above the block and len the rows down to its end: 3 rows from row 4 on
    // give keep 3 and len 6.
    const size_t keep = static_cast<size_t>(r0 - 1);
    const size_t len = keep + static_cast<size_t>(rowCount);
    // Each source row in block order, as the target's row keep + i.
    auto eachRow = [&](auto&& copy) {
      // i runs on across the ranges while the source row jumps: rows 2 to 3 and 7 give the pairs
      // (0, 1), (1, 2) and (2, 6), both counted from 0.
      size_t i = 0;
      for (const QvRowRange& range : srcRanges)
        for (int32_t r = range.first; r <= range.last; ++r) copy(i++, static_cast<size_t>(r - 1));
    };
    for (size_t j = 0; j < cols.size(); ++j) {
      const int n = c0 + static_cast<int>(j);
      Value old = ds_read_column(id, n);
      if (src[j].index() == kTextColumn) {
        const TextColumn& s = *std::get<TextColPtr>(src[j]);
        auto col = std::make_shared<TextColumn>();
        // A missing target reads as an empty numeric column, so the test of its kind also starts a
        // new text column from nothing.
        if (old.index() == kTextColumn) *col = *std::get<TextColPtr>(old);
        if (mode == 2) {
          // The column must reach row keep before the insert, or the insert position would lie
          // past its end. With keep 1 and 2 rows, a, b, c becomes a, two open cells, b, c.
          if (col->size() < keep) col->resize(keep);
          col->insert(col->begin() + static_cast<std::ptrdiff_t>(keep), static_cast<size_t>(rowCount),
                      std::string());
        } else if (mode != 1 || col->size() < len) {
          // Mode 1 only gets here to lengthen a short column; mode 0 also cuts a long one. For 10
          // old cells and len 6, mode 1 keeps all 10 and mode 0 leaves 6.
          col->resize(len);
        }
        eachRow([&](size_t i, size_t from) {
          (*col)[keep + i] = from < s.size() ? s[from] : std::string();
        });
        ds_write_column(id, n, col);
      } else {
        const NumColumn& s = *std::get<NumColPtr>(src[j]);
        auto col = std::make_shared<NumColumn>();
        if (old.index() == kNumColumn) *col = *std::get<NumColPtr>(old);
        if (mode == 2) {
          // Gaps in a numeric column are filled with the empty value, not with zero or the missing
          // value, so they stay apart from real data.
          if (col->size() < keep) col->resize(keep, QvGetEmptyFloat());
          col->insert(col->begin() + static_cast<std::ptrdiff_t>(keep), static_cast<size_t>(rowCount),
                      QvGetEmptyFloat());
        } else if (mode == 1) {
          if (col->size() < len) col->resize(len, QvGetEmptyFloat());
        } else {
          col->resize(len, QvGetEmptyFloat());
        }
        eachRow([&](size_t i, size_t from) {
          (*col)[keep + i] = from < s.size() ? s[from] : QvGetEmptyFloat();
        });
        ds_write_column(id, n, col);
      }
    }
    return 1;
  });
}

extern "C" int16_t QvReadDelimitedText(const char* file, const char* sheetName,
                                       const char* delimiters, char*, size_t size,
                                       int32_t names, int16_t firstColumn, int32_t firstRow) {
  return ds_guard<int16_t>(0, [&]() -> int16_t {
    if (!file || !sheetName) throw Fault{kMsgInternal, {}};
    // The sheet is looked up before the file is read, so an unknown name fails without touching
    // the file.
    int32_t id = ds_sheet_named(sheetName);
    DelimitedRead how;
    how.delimiters = Delimiters(delimiters);
    how.names = names > 0;
    how.firstColumn = std::max<int>(1, firstColumn);
    how.firstRow = std::max<int32_t>(1, firstRow);
    how.readSize = size ? size : 4096;
    delim_read_file(file, id, how);
    return 1;
  });
}

extern "C" int16_t QvImportFileIntoSheet(int16_t mode, const char* file, const char* sheetName,
                                         int16_t clear, int32_t firstColumn, int32_t firstRow,
                                         int32_t firstLine, int32_t lastLine, int32_t names,
                                         int32_t skip, const char* delimiters, int16_t,
                                         int32_t bufferSize, int32_t) {
  return ds_guard<int16_t>(0, [&]() -> int16_t {
    if (mode != 0 || !file || !sheetName) throw Fault{kMsgInternal, {}};
    int32_t id = ds_sheet_named(sheetName);
    DelimitedRead how;
    how.delimiters = Delimiters(delimiters);
    how.names = names > 0;
    // A column outside the sheet's limits falls back to column 1 instead of failing, and a row or
    // line below 1 likewise becomes 1.
    how.firstColumn = firstColumn >= 1 && firstColumn <= kMaxColumns ? firstColumn : 1;
    how.firstRow = firstRow >= 1 ? firstRow : 1;
    how.firstLine = firstLine >= 1 ? firstLine : 1;
    how.lastLine = lastLine;
    how.skip = skip;
    how.clear = clear == 1;
    how.readSize = static_cast<size_t>(bufferSize > 0 ? bufferSize : 4096);
    delim_read_file(file, id, how);
    return 1;
  });
}

// ---------------------------------------------------------------- function evaluation

namespace qvint {

namespace {

constexpr size_t kMaxEvalRows = 33554432;

// The expression has to give one number; a text, a column or a missing value is a Fault that names
// what was being read.
double EvalNumber(const std::string& text, Host& host, const char* what) {
  CheckOptions opt;
  opt.sourceName = text;
  Value v = vm_eval(*parse_expression(text, opt, host), host);
  if (v.index() != kNumber || IsMissing(std::get<double>(v)))
    throw Fault{kMsgBadValue, {KindName(v), what}};
  return std::get<double>(v);
}

struct Variable {
  std::string name;
  double first = 0, size = 1;
  size_t count = 0;
};

// "name = first TO last [STEP size]", the bounds being expressions.
Variable ReadVariable(const std::string& text, Host& host) {
  const std::string need = "a variable written as name = first TO last [STEP size]: " + text;
  Variable var;
  // Only the first equals sign divides name and range, so later ones stay part of the bounds.
  size_t eq = text.find('=');
  if (eq == std::string::npos) throw Fault{kMsgFuncEvalNeeds, {need}};
  var.name = ds_trim(text.substr(0, eq));
  if (var.name.empty() || lex_is_keyword(vars_key(var.name)) ||
      var.name.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos ||
      (var.name[0] >= '0' && var.name[0] <= '9'))
    throw Fault{kMsgFuncEvalNeeds, {need}};
  const std::string rest = text.substr(eq + 1);
  const std::string lower = vars_key(rest);
  // Finds a keyword only where it stands as a word, between blanks, parentheses or the ends of the
  // text. In "total to 5" the "to" that opens total is passed over and the one at position 6 is
  // taken.
  auto word = [&](const char* w, size_t from) {
    for (size_t at = lower.find(w, from); at != std::string::npos; at = lower.find(w, at + 1)) {
      size_t len = std::strlen(w);
      bool before =
          at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '\t' || lower[at - 1] == ')';
      bool after = at + len >= lower.size() || lower[at + len] == ' ' || lower[at + len] == '\t' ||
                   lower[at + len] == '(';
      if (before && after) return at;
    }
    return std::string::npos;
  };
  // Positions found in lower are used to cut rest, which relies on vars_key keeping the text's
  // length. In "0 to 10 step 2", to is 2 and step is 8, so the last value is cut from position 4
  // with length 4.
  size_t to = word("to", 0);
  if (to == std::string::npos) throw Fault{kMsgFuncEvalNeeds, {need}};
  size_t step = word("step", to + 2);
  double first = EvalNumber(rest.substr(0, to), host, "the first value of a variable");
  double last =
      EvalNumber(rest.substr(to + 2, step == std::string::npos ? std::string::npos : step - to - 2),
                 host, "the last value of a variable");
  double size = step == std::string::npos
                    ? 1.0
                    : EvalNumber(rest.substr(step + 4), host, "the step of a variable");
  if (size == 0) throw Fault{kMsgZeroStep, {}};
  // The small addition makes up for rounding: 0 TO 0.3 STEP 0.1 divides to just under 3, and would
  // lose its last value without it; with it the count is 4.
  double count = std::floor((last - first) / size + 1e-9) + 1;
  // Written as a negation so that NaN is refused too. 5 TO 1 with step 1 gives -3 and fails, while
  // step -2 gives 3 values.
  if (!(count >= 1) || count > static_cast<double>(kMaxEvalRows))
    throw Fault{kMsgFuncEvalNeeds, {need}};
  var.first = first;
  var.size = size;
  var.count = static_cast<size_t>(count);
  return var;
}

}  // namespace

}  // namespace qvint

int16_t QvConvertCommandResult(std::string*, const std::vector<std::string>& arguments) {
  // A dialog's fields, each of its own (the command's groups expanded).
  if (arguments.size() >= 13) return func_eval_from_fields(arguments);
  // Variable 1, gridded, variable 2, data sheet, expression; a variable
  // written as name = first TO last [STEP size], its bounds expressions.
  std::vector<std::string> fields(13, QV_NO_CHANGE);
  const int16_t read = ds_guard<int16_t>(0, [&]() -> int16_t {
    auto arg = [&](size_t i) {
      return i < arguments.size() ? ds_trim(arguments[i]) : std::string();
    };
    TaskHost host;
    for (size_t k : {0u, 2u}) {
      // The second variable may be left out; the first is always parsed, so an empty one fails in
      // ReadVariable.
      if (k == 2 && (arg(2).empty() || arg(2) == QV_NO_CHANGE)) continue;
      const Variable v = ReadVariable(arg(k), host);
      // Each variable has its own run of fields, from 0 or from 6. "x = 0 TO 10 STEP 2" puts x, 6,
      // 0 and 2 into fields 0, 1, 2 and 4; field 3 keeps QV_NO_CHANGE.
      const size_t at = k == 0 ? 0 : 6;
      fields[at] = v.name;
      fields[at + 1] = std::to_string(v.count);
      fields[at + 2] = NumberText(v.first);
      fields[at + 4] = NumberText(v.size);
    }
    fields[5] = arg(1).empty() ? std::string(QV_NO_CHANGE) : arg(1);
    for (size_t k : {3u, 4u})
      if (!arg(k).empty()) fields[k == 3 ? 11 : 12] = arg(k);
    return 1;
  });
  // The evaluation starts only after the variables were read without error, and after the TaskHost
  // above is gone.
  return read ? func_eval_from_fields(fields) : 0;
}

// ---------------------------------------------------------------- partner requests

extern "C" int16_t QvTempSheetCallback(void* data, int16_t) {
  const auto* record = static_cast<const QvTempSheetRecord*>(data);
  if (!record || record->partnerId <= 0) return 0;
  // The id is handed on through an interpreter variable, whose double holds any int32_t exactly.
  vars_at(vars_slot("__SUMVELATEMPGSID")) = static_cast<double>(record->partnerId);
  return 1;
}
