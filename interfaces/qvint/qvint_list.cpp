// The column and row list language: "ALL", "END", "CURRENT", names,
// numbers, ranges a..b, parts joined by ','; for rows also "if (condition)",
// a script expression evaluated against the sheet.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "qvint_ds.h"
#include "qvint_task.h"

namespace qvint {

namespace {

// The parts of a list, split at the commas outside parentheses and quotes.
std::vector<std::string> Parts(const std::string& text) {
  // Text such as 1..3, if (a, b), "x,y" gives three parts. Quotes stay in the parts, since Range
  // and Unquoted look for them. Empty text or a trailing comma gives an empty part, which the
  // callers refuse.
  std::vector<std::string> parts;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    // A stray ')' must not take depth below zero, or the commas after it would no longer split.
    if (!quoted && c == ')' && depth > 0) --depth;
    if (!quoted && depth == 0 && c == ',') {
      parts.push_back(ds_trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  parts.push_back(ds_trim(cur));
  return parts;
}

std::string Unquoted(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// "a..b" as its two ends; one end for a single reference.
std::pair<std::string, std::string> Range(const std::string& part) {
  size_t at = part.find("..");
  // A part that opens with a quote is one reference even when ".." occurs inside it.
  if (at == std::string::npos || part.front() == '"') return {part, part};
  return {ds_trim(part.substr(0, at)), ds_trim(part.substr(at + 2))};
}

struct ColumnListOptions {
  // What END and ALL reach to; negative means the sheet's column count.
  int32_t end = -1;
  bool allowNew = false;
  // True gives the columns as written, with repeats and falling ranges; false gives them
  // ascending, each once.
  bool keepOrder = true;
};

std::vector<int> ColumnNumbers(int32_t sheet, const std::string& text, const ColumnListOptions& o) {
  const int count = ds_column_count(sheet);
  const int last = o.end >= 0 ? o.end : count;
  // Unknown names are numbered on from the last column: with 5 columns, two new names in a list
  // become 6 and 7.
  int nextNew = count;
  auto bad = [&](const std::string& near) -> Fault {
    return Fault{kMsgBadColumnList, {text, near.empty() ? "the end" : near}};
  };
  auto resolve = [&](const std::string& ref) {
    std::string r = Unquoted(ref);
    if (r.empty()) throw bad(ref);
    // END of a sheet without columns is no column.
    if (ds_keyword(r, "END")) {
      // ALL on such a sheet adds nothing and is no error, but END must name a column and is
      // refused.
      if (last < 1) throw bad(ref);
      return last;
    }
    int n = ds_column_ref(sheet, r);
    // A name holding list punctuation or a blank is not made into a new column; it falls to the
    // range check below and is refused.
    if (n < 0 && o.allowNew && r.find_first_of(".,()\" \t") == std::string::npos) n = ++nextNew;
    if (n < 1 || n > kMaxColumns) throw bad(ref);
    // An empty position within the sheet's column count is accepted here. A number beyond the
    // count must exist unless new columns are allowed.
    if (!o.allowNew && !ds_column_exists(sheet, n) && n > count) throw bad(ref);
    return n;
  };
  // The list may name at most the 65,535 columns of a sheet: a written order
  // is checked before each range is expanded, a sorted one kept as ranges
  // until they are merged, so no text makes more entries than that.
  std::vector<int> out;
  std::vector<std::pair<int, int>> spans;
  auto add = [&](const std::string& part, int from, int to) {
    if (!o.keepOrder) {
      spans.emplace_back(std::min(from, to), std::max(from, to));
      return;
    }
    if (out.size() + static_cast<size_t>(std::abs(to - from)) + 1 > 0xFFFF) throw bad(part);
    const int step = from <= to ? 1 : -1;
    // The test comes after the push, so a single column is added once and 5..3 gives 5, 4, 3.
    for (int n = from;; n += step) {
      out.push_back(n);
      if (n == to) break;
    }
  };
  for (const std::string& part : Parts(text)) {
    if (part.empty()) throw bad(part);
    if (ds_keyword(part, "ALL")) {
      if (last >= 1) add(part, 1, std::min(last, kMaxColumns));
      continue;
    }
    auto [a, b] = Range(part);
    // One reference is resolved once: a new name names one new column.
    const int first = resolve(a);
    add(part, first, b == a ? first : resolve(b));
  }
  // Sorting by start lets one pass merge the spans: 1..5 and 3..8 give 1 to 5, then 6 to 8.
  std::sort(spans.begin(), spans.end());
  int next = 1;  // the lowest column not yet given
  for (auto [from, to] : spans) {
    for (int n = std::max(from, next); n <= to; ++n) out.push_back(n);
    // The maximum keeps next from moving back when a span lies inside an earlier one, as 2..3 in
    // 1..9.
    next = std::max(next, to + 1);
  }
  return out;
}

int64_t RowNumber(int32_t sheet, const std::string& text, const std::string& ref, int32_t end) {
  // This is 0 for a sheet without rows; RowRanges drops the part then.
  if (ds_keyword(ref, "END")) return end;
  if (ds_keyword(ref, "CURRENT")) {
    int32_t r = 0;
    ds_bound().getCurrentRow(sheet, &r);
    return r;
  }
  // Ten digits at most keep the value far inside 64 bits, so strtoll cannot overflow and the row
  // limit is tested on the true number.
  if (ref.empty() || ref.size() > 10 || ref.find_first_not_of("0123456789") != std::string::npos)
    throw Fault{kMsgBadRowList, {text, ref.empty() ? "the end" : ref}};
  int64_t n = std::strtoll(ref.c_str(), nullptr, 10);
  if (n < 1 || n > kMaxRows) throw Fault{kMsgBadRow, {ref}};
  return n;
}

// The rows a condition holds for, as runs.
void ConditionRows(int32_t sheet, const std::string& condition, int32_t first, int32_t last,
                   std::vector<QvRowRange>& out) {
  // The condition is compiled and evaluated once for the whole sheet, not once per row. A number
  // selects the whole span or nothing; a numeric column decides row by row.
  TaskHost host;
  host.sheet = sheet;
  CheckOptions opt;
  opt.sourceName = condition;
  std::unique_ptr<Compiled> code = parse_expression(condition, opt, host);
  Value v = vm_eval(*code, host);
  // NaN and infinite values do not select a row.
  auto truth = [](double x) { return std::isfinite(x) && x != 0; };
  if (v.index() == kNumber) {
    if (truth(std::get<double>(v)) && first <= last) out.push_back({first, last});
    return;
  }
  if (v.index() != kNumColumn) throw Fault{kMsgCondition, {KindName(v)}};
  const NumColumn& c = *std::get<NumColPtr>(v);
  // Rows count from 1, so 0 can mean that no run is open.
  int32_t runStart = 0;
  for (int64_t r = first; r <= last; ++r) {
    bool on = r <= static_cast<int64_t>(c.size()) && truth(c[static_cast<size_t>(r - 1)]);
    if (on && !runStart) runStart = static_cast<int32_t>(r);
    if (!on && runStart) {
      out.push_back({runStart, static_cast<int32_t>(r - 1)});
      runStart = 0;
    }
    // Rows past the end of the column are not selected, so the scan stops at its last value.
    if (r >= static_cast<int64_t>(c.size())) break;
  }
  // Closes a run still open at the end: for the values 0, 1, 1 and last = 10 it opens at row 2 and
  // ends at 3, not 10.
  if (runStart) out.push_back({runStart, static_cast<int32_t>(std::min<int64_t>(last, c.size()))});
}

// first and last bound what ALL, END and conditions mean; explicit numbers
// are taken as written (within them when they were given).
std::vector<QvRowRange> RowRanges(int32_t sheet, const std::string& text, int32_t first,
                                  int32_t last) {
  // Explicit numbers are clipped only when both bounds are given. One bound alone still moves what
  // ALL, END and conditions cover.
  const bool bounded = first >= 1 && last >= 1;
  const int32_t lo = first >= 1 ? first : 1;
  const int32_t hi = last >= 1 ? last : ds_bound().getLongestColumnLength(sheet);
  std::vector<QvRowRange> out;
  for (const std::string& part : Parts(text)) {
    if (part.empty()) throw Fault{kMsgBadRowList, {text, "the end"}};
    if (ds_keyword(part, "ALL")) {
      if (lo <= hi) out.push_back({lo, hi});
      continue;
    }
    // A blank or '(' must follow "if", so a longer word starting with these letters is read as a
    // row reference instead.
    if (part.size() > 2 && vars_key(part.substr(0, 2)) == "if" &&
        (part[2] == '(' || part[2] == ' ' || part[2] == '\t')) {
      std::string cond = ds_trim(part.substr(2));
      // The parentheses stay on, as the expression grammar reads them as a group.
      if (cond.empty() || cond.front() != '(' || cond.back() != ')')
        throw Fault{kMsgBadRowList, {text, part}};
      ConditionRows(sheet, cond, lo, hi, out);
      continue;
    }
    auto [a, b] = Range(part);
    int64_t x = RowNumber(sheet, text, a, hi), y = RowNumber(sheet, text, b, hi);
    // A range may be written backwards: 9..4 means 4..9.
    if (x > y) std::swap(x, y);
    if (x < 1) continue;  // END of an empty sheet
    if (bounded) {
      // With bounds 10 and 20, 5..12 becomes 10..12, while 1..5 becomes 10..5 and is dropped
      // below.
      x = std::max<int64_t>(x, lo);
      y = std::min<int64_t>(y, hi);
      if (x > y) continue;
    }
    // Ranges stay in the order written and may overlap: "3..5,4" gives two entries that both hold
    // row 4.
    out.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
  }
  return out;
}

}  // namespace

std::vector<int> list_columns(int32_t sheet, const std::string& text, bool allowNew) {
  ColumnListOptions o;
  o.allowNew = allowNew;
  return ColumnNumbers(sheet, text, o);
}

std::vector<QvRowRange> list_rows(int32_t sheet, const std::string& text, int32_t first,
                                  int32_t last) {
  return RowRanges(sheet, text, first, last);
}

}  // namespace qvint

using namespace qvint;

struct QvRowSelection {
  int32_t sheet;
  std::vector<QvRowRange> ranges;
};

// The caller owns the result and returns it through QvFreeColumnNumbers. With quiet set, a fault
// or lack of memory shows only as null, without going through ds_guard.
extern "C" QvColumnNumbers* QvParseColumnList(const char* text, int32_t sheet, int32_t end,
                                              int16_t allowNew, int16_t keepOrder, int16_t quiet,
                                              QvEvalContext* context) {
  auto body = [&]() -> QvColumnNumbers* {
    if (!text) throw Fault{kMsgBadColumnList, {"", "the end"}};
    // A negative sheet number falls back to the context's sheet, then to -1, which ds_sheet gets
    // to settle.
    int32_t id = sheet >= 0 ? sheet : context ? context->sheet : -1;
    id = ds_sheet(id, text);
    ColumnListOptions o;
    o.end = end;
    o.allowNew = allowNew != 0;
    o.keepOrder = keepOrder != 0;
    std::vector<int> cols = ColumnNumbers(id, text, o);
    if (cols.size() > 0xFFFF) throw Fault{kMsgBadColumnList, {text, "the end"}};
    auto list = std::make_unique<QvColumnNumbers>();
    auto numbers = std::make_unique<uint16_t[]>(std::max<size_t>(1, cols.size()));
    for (size_t i = 0; i < cols.size(); ++i) numbers[i] = static_cast<uint16_t>(cols[i]);
    list->count = static_cast<uint16_t>(cols.size());
    // Ownership is given up only after the last step that can throw, so a failure on the way leaks
    // nothing.
    list->columns = numbers.release();
    return list.release();
  };
  if (quiet) {
    try {
      return body();
    } catch (const Fault&) {
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
  }
  return ds_guard<QvColumnNumbers*>(nullptr, body);
}

extern "C" void QvFreeColumnNumbers(QvColumnNumbers* list) {
  if (!list) return;
  delete[] list->columns;
  delete list;
}

// Selects rows, whatever its name says: text is a row list, bounded by first and last as in
// RowRanges. The caller frees the result with QvFreeColumnSelection.
extern "C" QvRowSelection* QvSelectColumns(const char* text, int32_t first, int32_t last,
                                           int16_t* error, int32_t sheet) {
  if (error) *error = 0;
  QvRowSelection* sel = ds_guard<QvRowSelection*>(nullptr, [&] {
    int32_t id = ds_sheet(sheet, text ? text : "");
    auto s = std::make_unique<QvRowSelection>();
    s->sheet = id;
    s->ranges = RowRanges(id, text ? text : "", first, last);
    return s.release();
  });
  if (!sel && error) *error = 1;
  return sel;
}

extern "C" void QvFreeColumnSelection(QvRowSelection* selection) { delete selection; }

// The block gets its own copies of the ranges and column numbers, so it does not depend on the
// selection or the list afterwards. It is freed with QvFreeBlock.
extern "C" QvBlock* QvReadBlock(const QvRowSelection* selection, const DSColumnList* columns) {
  return ds_guard<QvBlock*>(nullptr, [&] {
    if (!selection) throw Fault{kMsgInternal, {}};
    const QvDataSystemBinding& d = ds_bound();
    const int nc = d.columnListSize(columns);
    auto cols = std::make_unique<uint16_t[]>(std::max<size_t>(1, static_cast<size_t>(nc)));
    for (int i = 0; i < nc; ++i) {
      uint32_t sheet = 0;
      int16_t column = 0;
      d.columnListEntry(columns, i, &sheet, &column);
      // A block carries one sheet number for all its columns, so a column of another sheet is
      // refused.
      if (sheet != static_cast<uint16_t>(selection->sheet)) throw Fault{kMsgInternal, {}};
      cols[static_cast<size_t>(i)] = static_cast<uint16_t>(column);
    }
    const size_t nr = selection->ranges.size();
    auto b = std::make_unique<QvBlock>();
    auto ranges = std::make_unique<QvRowRange[]>(std::max<size_t>(1, nr));
    std::copy(selection->ranges.begin(), selection->ranges.end(), ranges.get());
    b->sheet = selection->sheet;
    b->count = static_cast<uint32_t>(nr);
    b->ranges = ranges.release();
    b->columnCount = static_cast<uint16_t>(nc);
    b->columns = cols.release();
    return b.release();
  });
}

extern "C" void QvFreeBlock(QvBlock* block) {
  if (!block) return;
  delete[] block->ranges;
  delete[] block->columns;
  delete block;
}

// Does not use ds_guard: a fault is reported by its message id in status, with null as the result.
extern "C" DSColumnList* QvParseSheetColumns(const char* sheetName, const char* text, int16_t flags,
                                             int16_t* status) {
  if (status) *status = 0;
  try {
    const QvDataSystemBinding& d = ds_bound();
    int32_t id = ds_sheet_named(sheetName ? sheetName : "");
    ColumnListOptions o;
    // Bit 0 forbids new columns; with flags 0 they are allowed.
    o.allowNew = (flags & 1) == 0;
    std::vector<int> cols = ColumnNumbers(id, text ? text : "", o);
    DSColumnList* list = d.newColumnList(static_cast<int>(std::max<size_t>(1, cols.size())));
    if (!list) throw Fault{kMsgNoMemory, {}};
    for (int n : cols) {
      if (d.addToColumnList(list, static_cast<uint32_t>(id), static_cast<int16_t>(n)) != 1) {
        // The list is a plain pointer that no destructor frees, so it must be released before the
        // throw.
        d.freeColumnList(list);
        throw Fault{kMsgNoMemory, {}};
      }
    }
    return list;
  } catch (const Fault& f) {
    if (status) *status = static_cast<int16_t>(f.id);
  } catch (const std::bad_alloc&) {
    if (status) *status = kMsgNoMemory;
  }
  return nullptr;
}

// Builds a vector of the given number of rows holding 1 where the row list selects the row and 0
// elsewhere. Empty text selects every row.
extern "C" DSVector* QvEvaluateRowRange(const char* expression, int32_t sheet, int32_t rows) {
  return ds_guard<DSVector*>(nullptr, [&]() -> DSVector* {
    const QvDataSystemBinding& d = ds_bound();
    std::string text = ds_trim(expression ? expression : "");
    if (text.empty()) text = "ALL";
    int32_t id = ds_sheet(sheet, text);
    if (rows < 0) rows = 0;
    // RowRanges takes a last row of 0 as not given and would use the longest column, so it is not
    // called for 0 rows.
    std::vector<QvRowRange> ranges =
        rows > 0 ? RowRanges(id, text, 1, rows) : std::vector<QvRowRange>{};
    DSVector* v = d.newVector(rows, 'F');
    if (!v) throw Fault{kMsgNoMemory, {}};
    // Every row gets a value first, since the ranges below touch only the selected ones.
    for (int32_t r = 1; r <= rows; ++r) d.setVectorFloat(v, r, 0.0f);
    for (const QvRowRange& range : ranges)
      for (int32_t r = range.first; r <= range.last && r <= rows; ++r) d.setVectorFloat(v, r, 1.0f);
    return v;
  });
}
