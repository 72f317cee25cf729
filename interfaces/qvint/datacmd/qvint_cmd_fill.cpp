// FillNumCol, Convert, Sort and FuncEval (and the dialog forms of the
// first two and the last).
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>

#include "qvcommand.h"
#include "qvint_exec.h"
#include "qvint_lex.h"
#include "qvint_task.h"

namespace qvint::exec {

namespace {

// Subcommand numbers under which the commands look up their arguments. func_eval_from_fields
// repeats 15, 7031 and 7032 as literals, so a number changed here has to change there too.
enum : uint16_t {
  kSheet = 14,
  kSheet2 = 15,
  kColumnList = 54,
  kSortColumns = 66,
  kStartColumn = 87,
  kAscending = 109,
  kDescending = 110,
  kConvFunction = 112,
  kFillContent = 114,
  kFunctionArgs = 115,
  kExpression = 7031,
  kGridded = 7032,
};

// Upper limit for a made column and for the points of a grid. It is tested before the vectors are
// sized, so an oversized request ends in a message and not in a huge allocation.
constexpr size_t kMaxMade = 33554432;

// The name a message uses for column n: its own name, or the number where the column does not
// exist or has no name, so an unnamed column 3 appears as "3".
std::string Label(const Image& im, int n) {
  return im.has(n) && !im.get(n).name.empty() ? im.get(n).name : std::to_string(n);
}

// ---------------------------------------------------------------- FillNumCol

// One generator for every fill of the session: fills differ from one run to
// the next unless a seed is given.
gsl_rng* Generator() {
  // Created at the first random fill and kept until the program ends, when gsl_rng_free releases
  // it. Successive fills therefore go on along one stream.
  static std::unique_ptr<gsl_rng, void (*)(gsl_rng*)> rng(gsl_rng_alloc(gsl_rng_mt19937),
                                                          gsl_rng_free);
  if (!rng) throw Fault{kMsgNoMemory, {}};
  return rng.get();
}

// Checks the arguments first, then builds a whole vector for each target and puts it in place of
// the column's old values. A column longer than the fill is thus cut to the new length, not partly
// overwritten.
void FillNumCol(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  const std::string cols = a.text(kColumnList, ds_sheet_name(sheet));
  if (cols.empty()) a.bad(kColumnList, "no columns are named");
  // Targets may include columns that do not exist yet; newNames runs parallel to targets and
  // supplies the names for those.
  std::vector<int> targets = columns_arg(cols, sheet, true);
  const std::vector<std::string> newNames = new_column_names(cols, sheet, targets.size());
  const std::string fn = vars_key(a.text(kFillContent));
  int kind = -1;
  // The row index becomes kind, which also indexes most[] and selects the switch case, and kinds
  // from 2 up are the random ones. A new fill has to keep all of these in step.
  const char* const names[][2] = {{"addseq", "sequence"},
                                  {"missings", "missings"},
                                  {"randuniform", "randuniform"},
                                  {"randnormal", "randnormal"}};
  for (int k = 0; k < 4; ++k)
    if (fn == names[k][0] || fn == names[k][1]) kind = k;
  if (kind < 0) throw Fault{kMsgUnknownFunction, {a.text(kFillContent), a.command()}};
  // The arguments in order; one a dialog left unset takes its default.
  std::vector<double> v;
  for (const std::string& t :
       a.has(kFunctionArgs) ? split_list(a.text(kFunctionArgs)) : std::vector<std::string>{}) {
    char* end = nullptr;
    double x = std::strtod(t.c_str(), &end);
    // The markers and keywords are tested before the number check, because strtod cannot read
    // them. NaN stands for "left out"; a typed nan or inf is refused below, so the two cannot be
    // confused.
    if (t == QV_NO_CHANGE || t.empty())  // left out: the function's default
      x = std::numeric_limits<double>::quiet_NaN();
    else if (ds_keyword(t, "Longest") || ds_keyword(t, "Longest Column"))
      x = -1;
    else if (*end || !std::isfinite(x))
      a.bad(kFunctionArgs, "the arguments are numbers: " + t);
    v.push_back(x);
  }
  // Most arguments by kind: the missings fill takes a length alone, the other three a length and
  // three more.
  const size_t most[] = {4, 1, 4, 4};
  if (v.size() > most[kind]) a.bad(kFunctionArgs, "too many arguments");
  SheetEdit edit("Fill Numeric Column(s)");
  Image& im = edit.sheet(sheet);
  double length = v.empty() || std::isnan(v[0]) ? -1 : v[0];
  // -1, whether typed, given by keyword or taken as the default, becomes the length of the sheet's
  // longest column. If that is 0, the check below still refuses the fill.
  if (length == -1) length = im.longest();
  if (length < 1 || length != std::floor(length) || length > static_cast<double>(kMaxMade))
    a.bad(kFunctionArgs, "the length must be a whole number from 1 (or -1 for the longest column)");
  const size_t n = static_cast<size_t>(length);
  // Argument k, or the default when the list ends before k or the entry was left out. Position 0
  // is the length, so the function's own arguments start at 1.
  auto arg = [&](size_t k, double dflt) { return k < v.size() && !std::isnan(v[k]) ? v[k] : dflt; };
  // The seed is set once, ahead of the loop over the targets: several columns filled together get
  // different numbers, yet the same command with the same seed gives the same set again.
  if (kind >= 2 && v.size() == 4 && !std::isnan(v[3]))
    gsl_rng_set(Generator(), static_cast<unsigned long>(v[3]));
  for (size_t k = 0; k < targets.size(); ++k) {
    const int t = targets[k];
    // Text that holds cells is not overwritten with numbers. A text column without cells passes
    // and is replaced by a numeric one further down.
    if (im.has(t) && im.get(t).text() && im.get(t).length() > 0)
      throw Fault{kMsgNumbersIntoText, {Label(im, t)}};
    std::vector<float> out(n);
    switch (kind) {
      case 0: {
        // start, increment, and each value written `replications` times.
        const double start = arg(1, 1), step = arg(2, 1);
        // Replications below 1 count as 1, which also keeps the division below away from zero.
        const double reps = std::max(1.0, arg(3, 1));
        if (reps != std::floor(reps)) a.bad(kFunctionArgs, "replications are a whole number");
        // Each value comes from its row index and not from the value before it, so rounding does
        // not add up over a long column. Start 10, increment 5, 2 replications and length 5 give
        // 10, 10, 15, 15, 20.
        for (size_t i = 0; i < n; ++i)
          out[i] = cell(start + step * std::floor(static_cast<double>(i) / reps));
        break;
      }
      case 1:
        std::fill(out.begin(), out.end(), QvGetMissingFloat());
        break;
      case 2: {
        const double lo = arg(1, 0), hi = arg(2, 1);
        // Equal ends are refused as well. gsl_ran_flat draws from lo up to but not including hi.
        if (!(hi > lo)) a.bad(kFunctionArgs, "the upper end must lie above the lower end");
        for (float& x : out) x = cell(gsl_ran_flat(Generator(), lo, hi));
        break;
      }
      case 3: {
        const double mean = arg(1, 0), sd = arg(2, 1);
        // A deviation of 0 is allowed and fills the column with the mean.
        if (!(sd >= 0)) a.bad(kFunctionArgs, "the standard deviation cannot be negative");
        for (float& x : out) x = cell(mean + gsl_ran_gaussian_ziggurat(Generator(), sd));
        break;
      }
    }
    // An existing numeric column is copied, so its other settings survive the fill; a missing or
    // text column starts from a fresh numeric one. Name and description are carried over from
    // whatever column was there.
    Column c = im.has(t) && !im.get(t).text() ? im.get(t) : im.make('F');
    if (im.has(t)) {
      c.name = im.get(t).name;
      c.description = im.get(t).description;
    } else {
      c.name = newNames[k];
    }
    c.values = make_floats(out);
    im.at(t) = std::move(c);
  }
  // Reached only when every target has been filled; a fault in the loop leaves the function before
  // the commit.
  edit.commit();
}

// ---------------------------------------------------------------- Convert

Value ColumnValue(const Column& c) {
  if (c.text()) return std::make_shared<TextColumn>(read_texts(c));
  return std::make_shared<NumColumn>(read_floats(c));
}

// Runs one function over each named column separately and writes the result back to the same
// column. The function may change the column's kind from numbers to text or the reverse.
void Convert(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  const std::string cols = a.text(kColumnList, ds_sheet_name(sheet));
  if (cols.empty()) a.bad(kColumnList, "no columns are named");
  std::vector<int> targets = columns_arg(cols, sheet, false);
  const std::string name = a.text(kConvFunction);
  const int fn = fn_find(vars_key(name));
  if (fn < 0) throw Fault{kMsgUnknownFunction, {name, a.command()}};
  // The function's own arguments: numbers, or texts (quoted or not).
  std::vector<Value> extra;
  // An argument that strtod reads to its end is a number; anything else is a text. Quotes force a
  // text: 5 is passed as a number, "5" as the text 5. Unquoted inf and nan count as numbers too.
  if (a.has(kFunctionArgs))
    for (std::string t : split_list(a.text(kFunctionArgs))) {
      char* end = nullptr;
      const double x = std::strtod(t.c_str(), &end);
      if (!t.empty() && !*end) {
        extra.emplace_back(x);
        continue;
      }
      if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
      extra.emplace_back(t);
    }
  // The count has to match exactly. The column itself is not counted, as it is put in front of
  // these arguments for each call.
  if (static_cast<int>(extra.size()) != fn_info(fn).extra)
    a.bad(kFunctionArgs, name + " takes " + std::to_string(fn_info(fn).extra) + " argument(s)");
  SheetEdit edit("Convert Column(s)");
  Image& im = edit.sheet(sheet);
  TaskHost host;
  host.sheet = sheet;
  for (int t : targets) {
    // Named columns that do not exist are skipped without a message.
    if (!im.has(t)) continue;
    std::vector<Value> args{ColumnValue(im.get(t))};
    args.insert(args.end(), extra.begin(), extra.end());
    Value r;
    try {
      r = fn_call(fn, args, host);
    } catch (const Fault& f) {
      throw Fault{f.id, f.args};
    }
    const bool text = r.index() == kTextColumn;
    // Only a column can be written back. A single number is refused here, whereas FuncEval spreads
    // one over its rows.
    if (r.index() != kNumColumn && !text) throw Fault{kMsgColumnValue, {Label(im, t), KindName(r)}};
    Column c = im.get(t);
    // A change of kind needs a fresh column of the new kind. Just the four settings copied here
    // are kept; the rest are those make gives. Without a change of kind the copy keeps everything
    // but its values.
    if (c.text() != text) {
      Column fresh = im.make(text ? 'S' : 'F');
      fresh.name = c.name;
      fresh.description = c.description;
      fresh.width = c.width;
      fresh.justification = c.justification;
      c = fresh;
    }
    c.values = text ? make_texts(*std::get<TextColPtr>(r)) : make_floats(*std::get<NumColPtr>(r));
    im.at(t) = std::move(c);
  }
  edit.commit();
}

// ---------------------------------------------------------------- Sort

// A key as 32-bit ranks: numbers by their order (missing last), texts by
// their bytes (empty last); descending keys turn the order but keep the
// missing ones last.
std::vector<uint32_t> KeyRanks(const Column& c, size_t rows, bool descending) {
  // Rows start at the highest rank, which stands for missing: cells past the end of a short key
  // column, non-finite numbers, empty texts and whole absent columns all sort last.
  std::vector<uint32_t> k(rows, 0xFFFFFFFFu);
  if (!c.present) return k;
  if (!c.text()) {
    std::vector<float> f = read_floats(c);
    for (size_t i = 0; i < f.size() && i < rows; ++i) {
      float x = f[i];
      if (!std::isfinite(x)) continue;
      if (x == 0) x = 0;  // -0 sorts with 0
      // Turns float bits into integers of the same order: positives get the top bit set, negatives
      // are inverted. So -1 gives 0x407FFFFF, 0 gives 0x80000000 and 1 gives 0xBF800000.
      const uint32_t b = std::bit_cast<uint32_t>(x);
      const uint32_t e = (b & 0x80000000u) ? ~b : (b | 0x80000000u);
      // Subtracting from 0xFFFFFFFE reverses the order without ever reaching the missing mark,
      // since finite values give e between 0x00800000 and 0xFF7FFFFF.
      k[i] = descending ? 0xFFFFFFFEu - e : e;
    }
    return k;
  }
  std::vector<std::string> s = read_texts(c);
  // Row numbers are sorted in place of the strings, then equal neighbours share a rank. The texts
  // b, a, empty, b get the ranks 1, 0, missing, 1; equal ranks are what lets the next key decide.
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < s.size() && i < rows; ++i)
    if (!s[i].empty()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return s[x] < s[y]; });
  uint32_t rank = 0;
  for (size_t j = 0; j < order.size(); ++j) {
    if (j > 0 && s[order[j]] != s[order[j - 1]]) ++rank;
    k[order[j]] = rank;
  }
  // rank is now the highest one given out, so the subtraction mirrors the ranks: 1, 0, missing, 1
  // becomes 0, 1, missing, 0.
  if (descending)
    for (uint32_t& x : k)
      if (x != 0xFFFFFFFFu) x = rank - x;
  return k;
}

// The stable order of the rows by the keys, first key first.
std::vector<uint32_t> SortOrder(const std::vector<std::vector<uint32_t>>& keys, size_t rows) {
  // perm[i] is the old row that goes to new row i. With no keys the rows keep their order.
  std::vector<uint32_t> perm(rows);
  std::iota(perm.begin(), perm.end(), 0u);
  if (keys.empty()) return perm;
  if (keys.size() <= 2) {
    // Two ranks fit one 64-bit word; the row breaks ties, which makes the
    // plain sort stable.
    struct Item {
      uint64_t key;
      uint32_t row;
    };
    std::vector<Item> items(rows);
    // The first key fills the upper 32 bits, so the second counts only where the first is equal.
    // With a single key the lower half is 0 and the row number settles ties.
    for (size_t i = 0; i < rows; ++i)
      items[i] = {(static_cast<uint64_t>(keys[0][i]) << 32) | (keys.size() > 1 ? keys[1][i] : 0u),
                  static_cast<uint32_t>(i)};
    std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
      return x.key != y.key ? x.key < y.key : x.row < y.row;
    });
    for (size_t i = 0; i < rows; ++i) perm[i] = items[i].row;
    return perm;
  }
  // From three keys on, rows are compared key by key; stable_sort keeps rows equal in every key in
  // their old order.
  std::stable_sort(perm.begin(), perm.end(), [&](uint32_t x, uint32_t y) {
    for (const auto& k : keys)
      if (k[x] != k[y]) return k[x] < k[y];
    return false;
  });
  return perm;
}

// Ranks the key columns, derives one row order from them and applies it to every sorted column, so
// that rows stay together. The keys need not be among the sorted columns.
void Sort(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  const std::string sheetName = ds_sheet_name(sheet);
  const std::string cols = a.text(kSortColumns, sheetName);
  if (cols.empty()) a.bad(kSortColumns, "no columns to sort are named");
  std::vector<int> sorted = columns_arg(cols, sheet, false);
  // Without descending keys the ascending ones default to the selection;
  // with them, only ascending keys named count.
  std::vector<std::pair<int, bool>> keyCols;
  const bool desc = a.has(kDescending);
  const std::string asc =
      desc && !a.has(kAscending) ? std::string() : a.text(kAscending, sheetName);
  // Ascending keys go in first and so outrank the descending ones, in whatever order the command
  // names the two lists.
  if (!asc.empty())
    for (int n : columns_arg(asc, sheet, false)) keyCols.emplace_back(n, false);
  if (desc)
    for (int n : columns_arg(a.text(kDescending), sheet, false)) keyCols.emplace_back(n, true);
  if (keyCols.empty()) a.bad(kAscending, "no column to sort by is named");
  const int32_t to = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : sheet;

  SheetEdit edit("Sort Column(s)");
  Image& src = edit.sheet(sheet);
  // The longest sorted or key column sets the row count. Shorter columns are padded with missing
  // cells, and those can move up between values when the row order calls for it.
  size_t rows = 0;
  for (int n : sorted) rows = std::max(rows, static_cast<size_t>(src.get(n).length()));
  for (auto& [n, d] : keyCols) rows = std::max(rows, static_cast<size_t>(src.get(n).length()));
  // Row numbers are held in 32 bits, and the largest 32-bit value is the missing mark of the
  // ranks.
  if (rows > 0xFFFFFFFEu) throw Fault{kMsgNoMemory, {}};
  std::vector<std::vector<uint32_t>> keys;
  for (auto& [n, d] : keyCols) keys.push_back(KeyRanks(src.get(n), rows, d));
  const std::vector<uint32_t> perm = SortOrder(keys, rows);
  keys.clear();

  // All results are collected before the first one is written. Targets may overlap the sorted
  // columns, and writing at once would then destroy cells still to be read.
  std::vector<Column> out;
  for (int n : sorted) {
    const Column& c = src.get(n);
    Column r = c;
    if (c.present && c.length() > 0) {
      if (c.text()) {
        std::vector<std::string> s = read_texts(c), t(rows);
        // perm names each old row once, so a string can be moved out. Old rows past the column's
        // end leave the empty text or, for numbers, the missing value.
        for (size_t i = 0; i < rows; ++i)
          if (perm[i] < s.size()) t[i] = std::move(s[perm[i]]);
        r.values = make_texts(t);
      } else {
        std::vector<float> f = read_floats(c), g(rows, QvGetMissingFloat());
        for (size_t i = 0; i < rows; ++i)
          if (perm[i] < f.size()) g[i] = f[perm[i]];
        r.values = make_floats(g);
      }
    }
    out.push_back(std::move(r));
  }
  Image& dst = edit.sheet(to);
  // -1 means no start column: the results then go to the column numbers they came from, on
  // whichever sheet is the target.
  const int start = a.has(kStartColumn) ? [&] {
    std::vector<int> s = columns_arg(a.text(kStartColumn), to, true);
    if (s.size() != 1) a.bad(kStartColumn, "one start column is needed");
    return s[0];
  }()
                                        : -1;
  for (size_t k = 0; k < out.size(); ++k) {
    // With start column 5, sorted columns 1 and 3 go to 5 and 6. An absent column writes nothing
    // but still uses up its place.
    const int n = start < 0 ? sorted[k] : start + static_cast<int>(k);
    if (n > kMaxColumns) throw Fault{kMsgTooManyColumns, {a.command()}};
    if (!out[k].present) continue;
    if (start >= 0 || to != sheet) {
      // Into other columns: the sorted values in columns of their own kind;
      // a target's name stays.
      const std::string name = dst.has(n) ? dst.get(n).name : std::string();
      // A new target takes over the sorted column's name only if no column of the target sheet has
      // it; otherwise it stays unnamed, so that the name does not occur twice.
      if (!dst.has(n) && !out[k].name.empty() && dst.find(out[k].name)) out[k].name.clear();
      if (dst.has(n)) out[k].name = name;
    }
    dst.at(n) = out[k];
  }
  edit.commit();
}

// ---------------------------------------------------------------- FuncEval

// Variable k (0 or 1): its name, length, start, end and increment fields.
struct EvalVariable {
  std::string name;
  std::vector<double> values;
};

// Builds the values from start, length, end and increment. An empty name returns at once with no
// values, which is how FuncEval learns that there is no second variable.
EvalVariable ReadVariable(const Args& a, int k) {
  const uint16_t name = k ? 7034 : 7033, length = k ? 7038 : 7035, start = k ? 7039 : 7036,
                 end = k ? 7065 : 7064, step = k ? 7040 : 7037;
  EvalVariable v;
  v.name = a.text(name);
  if (v.name.empty()) return v;
  const bool hasLen = a.has(length), hasEnd = a.has(end), hasStep = a.has(step);
  const double s = a.has(start) ? a.real(start) : 0;
  double n = 0, d = 0;
  if (hasStep) {
    d = a.real(step);
    if (d == 0) throw Fault{kMsgZeroStep, {}};
    // A length takes precedence over an end. The 1e-9 makes up for rounding: from 0 to 0.3 by 0.1
    // the quotient falls just below 3, and without it the last of the four values would be lost.
    n = hasLen   ? static_cast<double>(a.integer(length, 1, kMaxMade))
        : hasEnd ? std::floor((a.real(end) - s) / d + 1e-9) + 1
                 : 0;
  } else if (hasLen && hasEnd) {
    n = static_cast<double>(a.integer(length, 1, kMaxMade));
    // The values include both ends: length 5 from 0 to 10 gives an increment of 2.5. A length of 1
    // gives just the start and avoids dividing by 0.
    d = n > 1 ? (a.real(end) - s) / (n - 1) : 0;
  }
  // Catches too few fields, where n is still 0, and an increment that leads away from the end:
  // from 0 to 1 by -1 gives n = 0. Written with a negation so that NaN is refused too.
  if (!(n >= 1) || n > static_cast<double>(kMaxMade))
    throw Fault{kMsgFuncEvalNeeds,
                {"for " + v.name + " a length or an end, with an increment or both"}};
  for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    v.values.push_back(s + d * static_cast<double>(i));
  return v;
}

// Makes the variables' values, binds them as whole columns to interpreter variables, evaluates the
// expression once over them and writes variables and result side by side from column 1 of the
// sheet.
void FuncEval(const Args& a) {
  EvalVariable v1 = ReadVariable(a, 0), v2 = ReadVariable(a, 1);
  if (v1.name.empty()) throw Fault{kMsgFuncEvalNeeds, {"a first variable"}};
  const bool two = !v2.name.empty();
  for (const std::string* n : {&v1.name, &v2.name})
    if (!n->empty() && (lex_is_keyword(vars_key(*n)) || fn_find(vars_key(*n)) >= 0))
      throw Fault{kMsgKeyword, {*n}};
  if (two && vars_key(v1.name) == vars_key(v2.name))
    throw Fault{kMsgFuncEvalNeeds, {"two variables of different names"}};
  std::string expr = a.text(kExpression), resultName;
  if (expr.empty()) throw Fault{kMsgFuncEvalNeeds, {"an expression"}};
  // Splits "y = x^2" into the result's name and the expression. Only the first equals sign is
  // looked at, and it does not count when it belongs to ==, <=, >= or !=, so "x <= 3" stays whole.
  if (size_t eq = expr.find('='); eq != std::string::npos && eq + 1 < expr.size() &&
                                  expr[eq + 1] != '=' &&
                                  (eq == 0 || std::strchr("<>!=", expr[eq - 1]) == nullptr)) {
    resultName = ds_trim(expr.substr(0, eq));
    expr = expr.substr(eq + 1);
  }
  std::vector<double> x = v1.values, y;
  if (two) {
    // On a grid the first variable runs fastest: 1, 2 with 10, 20 gives the pairs 1 10, 2 10, 1
    // 20, 2 20. Without one the values are paired row by row and the longer list is cut.
    if (a.flag(kGridded)) {
      if (v1.values.size() * v2.values.size() > kMaxMade)
        throw Fault{kMsgFuncEvalNeeds, {"fewer gridded points"}};
      x.clear();
      for (double b : v2.values)
        for (double c : v1.values) {
          x.push_back(c);
          y.push_back(b);
        }
    } else {
      const size_t n = std::min(v1.values.size(), v2.values.size());
      x.resize(n);
      y.assign(v2.values.begin(), v2.values.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  auto column = [](const std::vector<double>& v) {
    auto c = std::make_shared<NumColumn>(v.size());
    for (size_t i = 0; i < v.size(); ++i) (*c)[i] = ToCell(v[i]);
    return c;
  };
  const std::string target = a.text(kSheet2);
  SheetEdit edit("Function Evaluation");
  const int32_t id = target.empty() ? ds_sheet(-1, a.command()) : edit.sheet_named(target);
  TaskHost host;
  host.sheet = id;
  // The expression sees the variables by name; the script's own values of
  // those names come back afterwards.
  std::vector<std::pair<int, Value>> saved;
  // Puts the old values back in its destructor, so it also happens when parsing or evaluation
  // throws. It is declared after saved, and so destroyed before it.
  struct Restore {
    std::vector<std::pair<int, Value>>& saved;
    ~Restore() {
      for (auto& [slot, value] : saved) vars_at(slot) = std::move(value);
    }
  } restore{saved};
  auto bind = [&](const std::string& name, const std::vector<double>& values) {
    const int slot = vars_slot(name);
    // The old value has to be saved before the next line overwrites the slot.
    saved.emplace_back(slot, vars_at(slot));
    vars_at(slot) = column(values);
  };
  bind(v1.name, x);
  if (two) bind(v2.name, y);
  CheckOptions opt;
  opt.sourceName = expr;
  Value result = vm_eval(*parse_expression(expr, opt, host), host);
  // An expression that yields a single number, such as a constant, fills one cell per row.
  if (result.index() == kNumber)
    result = std::make_shared<NumColumn>(x.size(), ToCell(std::get<double>(result)));
  if (result.index() != kNumColumn)
    throw Fault{kMsgBadValue, {KindName(result), "the result of a function"}};
  Image& im = edit.sheet(id);
  int n = 1;
  // Writes the next column, counting n up from 1, over whatever stands there. A numeric column
  // keeps its other settings, a text column gives way to a fresh one, and an empty name leaves the
  // existing name.
  auto put = [&](const NumColumn& v, const std::string& name) {
    Column c = im.make('F');
    c.name = name;
    if (im.has(n)) {
      c = im.get(n);
      if (c.text()) c = im.make('F');
      c.name = name.empty() ? im.get(n).name : name;
    }
    const int other = im.find(c.name);
    // A name already held by a different column stops the command, even if that column is one a
    // later put would overwrite.
    if (other && other != n) throw Fault{kMsgDuplicateColumn, {c.name}};
    c.values = make_floats(v);
    im.at(n++) = std::move(c);
  };
  put(*column(x), v1.name);
  if (two) put(*column(y), v2.name);
  put(*std::get<NumColPtr>(result), resultName);
  edit.commit();
}

// The name passed on must be a script command's entry in fill_commands, since run_dialog_form
// creates the command by that name.
void FillNumColDialog(const Args& a) { run_dialog_form(a, "FillNumCol"); }
void FuncEvalDialog(const Args& a) { run_dialog_form(a, "FuncEval"); }
void ConvertDialog(const Args& a) { run_dialog_form(a, "Convert"); }

}  // namespace

const std::vector<CommandEntry>& fill_commands() {
  // Built at the first call and kept, so the returned reference stays valid.
  static const std::vector<CommandEntry> commands = {
      {"FillNumCol", &FillNumCol},
      {"FillNumColDialog", &FillNumColDialog},
      {"Convert", &Convert},
      {"ConvertDialog", &ConvertDialog},
      {"Sort", &Sort},
      {"FuncEval", &FuncEval},
      {"FuncEvalDialog", &FuncEvalDialog},
  };
  return commands;
}

}  // namespace qvint::exec

namespace qvint {

// Runs FuncEval from a plain list of texts, matched to subcommands by position. It returns 0 if
// the command cannot be created, otherwise what the execution returns.
int16_t func_eval_from_fields(const std::vector<std::string>& fields) {
  // The order is the contract with the caller: name, length, start, end and increment of the first
  // variable, the grid flag, the same five for the second, then sheet and expression.
  static const uint16_t ids[] = {7033, 7035, 7036, 7064, 7037, 7032, 7034,
                                 7038, 7039, 7065, 7040, 15,   7031};
  CQvRef<CQvCommand> c(QvCreateCommandByName("FuncEval"));
  if (!c) return 0;
  // Absent or missing trailing fields are not set at all, so that ReadVariable's has() tests see
  // them as left out.
  for (size_t k = 0; k < std::size(ids) && k < fields.size(); ++k)
    if (!QvIsAbsentText(fields[k].c_str())) c->SetSubCommand(ids[k], fields[k].c_str());
  return QvExecuteCommand(c.get(), 1, 0);
}

}  // namespace qvint
