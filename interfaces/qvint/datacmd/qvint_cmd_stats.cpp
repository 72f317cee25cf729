// ANOVA, Stats, Frequencies and Correlations: columns of a sheet in, tables
// of results into the output sheet.
#include <cmath>
#include <limits>
#include <map>

#include "qvint_exec.h"
#include "qvint_num.h"

namespace qvint::exec {

namespace {

// Stands in the result columns for a value that has no definition, such as a share of zero counted
// values.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Argument ids (the data system's descriptors and the commands' own).
enum : uint16_t {
  kColumns = 54,
  kDataSheet = 14,
  kDependent = 69,
  kFactors = 70,
  kOutput = 19,
  // The ids from here to kTotalObs count up from 122 without a gap and end at 131, right below
  // kByResult. A new entry inserted among them would shift the later ids and run into 132.
  kMin = 122,
  kMax,
  kSum,
  kMean,
  kVariance,
  kStdDev,
  kStdErr,
  kMedian,
  kValidObs,
  kTotalObs,
  kByResult = 132,
  kByVariable = 133,
  kConfidence = 134,
  kIntervals = 135,
  kOutputType = 136,
  kLowerBound = 1238,
  kUpperBound = 1459,
  kIntervalWidth = 1196,
  kCumulative = 1189,
};

// One numeric column as the statistics use it. The total less the size of values is the number of
// skipped cells, and a value's index is no longer its row once a cell has been skipped.
struct Variable {
  std::string name;
  std::vector<double> values;  // the valid values, in row order
  size_t total = 0;            // rows of the column
};

// A numeric column's valid values; missing and empty cells are skipped and
// counted.
Variable Numeric(const Image& im, int n) {
  const Column& c = im.get(n);
  Variable v;
  v.name = column_label(im, n);
  // Tested before the cells are read as floats. A single text column among those named ends the
  // whole command with the column's label in the message.
  if (c.text()) throw Fault{kMsgWrongType, {v.name}};
  std::vector<float> f = read_floats(c);
  v.total = f.size();
  v.values.reserve(f.size());
  for (float x : f)
    if (!IsMissing(x)) v.values.push_back(x);
  return v;
}

// Column numbers have a meaning only together with their sheet, so both travel as a pair.
struct Source {
  int32_t sheet;
  std::vector<int> columns;
};

// "From": a column list (54) and its sheet (14), the list's default the
// sheet's selected columns.
Source From(const Args& a) {
  Source s;
  // The sheet has to be known first, since its name is handed over when the column text is read
  // and the list is then resolved against it.
  s.sheet = sheet_arg(a, kDataSheet);
  std::string list = a.text(kColumns, ds_sheet_name(s.sheet));
  if (list.empty()) a.bad(kColumns, "no columns are named");
  s.columns = columns_arg(list, s.sheet, false);
  return s;
}

std::string OutputName(const Args& a) { return a.text(kOutput); }

// ---------------------------------------------------------------- Stats

struct StatInfo {
  uint16_t id;
  const char* column;  // its column in the by-result table
  const char* label;   // its row in the by-variable table
};
// The order here fixes the order of the statistics in both output tables, whatever order the
// arguments came in. A new statistic needs an id, an entry here and a case in the switch of Stats;
// without the case each row would be one value short and the later values would sit under wrong
// headings.
const StatInfo kStats[] = {
    {kMin, "Min", "Minimum"},
    {kMax, "Max", "Maximum"},
    {kSum, "Sum", "Sum"},
    {kMean, "Mean", "Mean"},
    {kVariance, "Variance", "Variance"},
    {kStdDev, "StdDev", "Standard Deviation"},
    {kStdErr, "StdErr", "Standard Error"},
    {kMedian, "Median", "Median"},
    {kValidObs, "ValidObs", "Valid Observations"},
    {kTotalObs, "TotalObs", "Total Observations"},
};

// Builds a matrix with one row per variable and one entry per chosen statistic, then writes it by
// columns, by rows or both. A fault thrown on the way leaves before commit() is reached.
void Stats(const Args& a) {
  Source src = From(a);
  SheetEdit edit("Descriptive Statistics");
  const Image& im = edit.sheet(src.sheet);
  std::vector<uint16_t> chosen;
  for (const StatInfo& s : kStats)
    if (a.flag(s.id)) chosen.push_back(s.id);
  const std::vector<double> levels = confidence_levels(a, kConfidence);
  // Just the first confidence level is used, and 0 stands for no interval. The tests of level > 0
  // below must agree, because one adds the values and the other their headings.
  const double level = levels.empty() ? 0 : levels[0];
  const bool byResult = a.flag(kByResult), byVariable = a.flag(kByVariable);
  if (!byResult && !byVariable) a.bad(kByResult, "ByResult or ByVariable must be 1");

  // One row of values per variable: the chosen statistics, then the
  // interval's ends.
  std::vector<std::string> names;
  std::vector<std::vector<double>> rows;
  for (int n : src.columns) {
    Variable v = Numeric(im, n);
    // One column without valid values stops the command for all columns. The message takes the
    // command, the number of values needed, the column and the number found.
    if (v.values.empty()) throw Fault{kMsgTooFewValues, {"Stats", "1", v.name, "0"}};
    // The median is requested from summarize only if it was chosen; the other statistics are read
    // from the same summary.
    const bool median = std::find(chosen.begin(), chosen.end(), kMedian) != chosen.end();
    num::Summary s = num::summarize(v.values.data(), v.values.size(), median);
    std::vector<double> row;
    // Values are pushed in the order of chosen, which is also the order of the headings built
    // later, so row[j] belongs to columns[j].
    for (uint16_t id : chosen) {
      switch (id) {
        case kMin:
          row.push_back(s.min);
          break;
        case kMax:
          row.push_back(s.max);
          break;
        case kSum:
          row.push_back(s.sum);
          break;
        case kMean:
          row.push_back(s.mean);
          break;
        case kVariance:
          row.push_back(s.variance);
          break;
        case kStdDev:
          row.push_back(s.stddev);
          break;
        case kStdErr:
          row.push_back(s.stderror);
          break;
        case kMedian:
          row.push_back(s.median);
          break;
        case kValidObs:
          row.push_back(static_cast<double>(s.n));
          break;
        case kTotalObs:
          // Counts the skipped cells too: a column of 10 cells with 3 missing has a total of 10
          // but 7 valid values.
          row.push_back(static_cast<double>(v.total));
          break;
      }
    }
    // The two ends follow the chosen statistics, matching the place of the two headings appended
    // below.
    if (level > 0) {
      num::Interval ci = num::mean_interval(s, level);
      row.push_back(ci.lower);
      row.push_back(ci.upper);
    }
    names.push_back(v.name);
    rows.push_back(std::move(row));
  }
  std::vector<std::string> columns, labels;
  for (uint16_t id : chosen)
    for (const StatInfo& s : kStats)
      if (s.id == id) {
        columns.push_back(s.column);
        labels.push_back(s.label);
      }
  if (level > 0) {
    columns.push_back("LowerCL" + level_tag(level));
    columns.push_back("UpperCL" + level_tag(level));
    // The column names keep the tag as it is, while the labels show a decimal point: a tag of 99_5
    // gives LowerCL99_5 and "Lower 99.5% Confidence Limit".
    std::string pct = level_tag(level) + "%";
    for (char& c : pct)
      if (c == '_') c = '.';
    labels.push_back("Lower " + pct + " Confidence Limit");
    labels.push_back("Upper " + pct + " Confidence Limit");
  }
  std::vector<Result> out;
  if (byResult) {
    out.push_back(text_result("Variable", names));
    // Turns the matrix around: entry j of every row becomes one column. Three variables with Min
    // and Max chosen give two columns of three values.
    for (size_t j = 0; j < columns.size(); ++j) {
      std::vector<double> c;
      for (const auto& row : rows) c.push_back(row[j]);
      out.push_back(number_result(columns[j], std::move(c)));
    }
  }
  // Here a variable's row already is the output column. With both flags set, this table's columns
  // follow those of the by-result table.
  if (byVariable) {
    out.push_back(text_result("Statistic", labels));
    for (size_t i = 0; i < names.size(); ++i) out.push_back(number_result(names[i], rows[i]));
  }
  write_results(a, edit, OutputName(a), src.sheet, std::move(out));
  edit.commit();
}

// ---------------------------------------------------------------- ANOVA

// A factor column's level of each row: numbers and texts alike, by value;
// -1 where the cell is missing or empty.
std::vector<int> Levels(const Image& im, int n, std::vector<std::string>* names) {
  const Column& c = im.get(n);
  std::vector<int> out;
  std::map<std::string, int> index;
  auto level = [&](const std::string& key) {
    // The size is taken before the insertion, so a new key gets the next free number. For a known
    // key emplace changes nothing and yields the number it already has.
    auto [it, fresh] = index.emplace(key, static_cast<int>(index.size()));
    if (fresh && names) names->push_back(key);
    return it->second;
  };
  if (c.text()) {
    for (const std::string& t : read_texts(c)) out.push_back(t.empty() ? -1 : level(t));
  } else {
    for (float f : read_floats(c)) out.push_back(IsMissing(f) ? -1 : level(CellText(f)));
  }
  return out;
}

// Reduces the sheet to the complete rows, codes the factors as whole numbers and fits a one-way
// table for one factor or a main-effects table for several. The term table and the two summary
// figures go out as columns of one result list.
void Anova(const Args& a) {
  const int32_t sheet = sheet_arg(a, kDataSheet);
  SheetEdit edit("ANOVA");
  const Image& im = edit.sheet(sheet);
  const std::vector<int> ycol{column_arg(a, kDependent, sheet, false)};
  const std::string ftext = a.text(kFactors, ds_sheet_name(sheet));
  if (ftext.empty()) a.bad(kFactors, "no factor is named");
  std::vector<int> fcols = columns_arg(ftext, sheet, false);

  const Column& yc = im.get(ycol[0]);
  if (yc.text()) throw Fault{kMsgWrongType, {column_label(im, ycol[0])}};
  std::vector<float> yf = read_floats(yc);
  std::vector<std::vector<int>> levels;
  std::vector<std::string> names;
  for (int n : fcols) {
    levels.push_back(Levels(im, n, nullptr));
    names.push_back(column_label(im, n));
  }
  // Rows where the response and every factor are present.
  std::vector<double> y;
  std::vector<std::vector<int>> used(fcols.size());
  for (size_t r = 0; r < yf.size(); ++r) {
    if (IsMissing(yf[r])) continue;
    bool ok = true;
    // Columns may differ in length; a row past the end of a factor column counts as missing there.
    for (const auto& l : levels) ok = ok && r < l.size() && l[r] >= 0;
    if (!ok) continue;
    y.push_back(yf[r]);
    // Grows in step with y, so used[f][i] stays the level of factor f for the response y[i].
    for (size_t f = 0; f < levels.size(); ++f) used[f].push_back(levels[f][r]);
  }
  // Levels renumbered over the rows used, in order of appearance.
  for (auto& l : used) {
    // Dropped rows can leave gaps in the numbering. If level 1 occurred only in dropped rows, 0,
    // 2, 2, 0 becomes 0, 1, 1, 0; without this the one-way branch would create an empty group.
    std::map<int, int> renumber;
    for (int& v : l) v = renumber.emplace(v, static_cast<int>(renumber.size())).first->second;
  }
  num::Anova table;
  if (fcols.size() == 1) {
    std::vector<std::vector<double>> groups;
    for (size_t i = 0; i < y.size(); ++i) {
      const size_t g = static_cast<size_t>(used[0][i]);
      // The levels are dense and ordered by appearance, so a new one is at most one past the end
      // and the group is filled at once.
      if (g >= groups.size()) groups.resize(g + 1);
      groups[g].push_back(y[i]);
    }
    table = num::anova_oneway(groups);
    // The one-way call receives bare groups without a factor name, so the label is set afterwards.
    // The main-effects call is given the names.
    table.terms[0].source = names[0];
  } else {
    table = num::anova_main_effects(y, used, names);
  }
  std::vector<std::string> source;
  std::vector<double> df, ss, ms, f, p;
  for (const num::AnovaTerm& t : table.terms) {
    source.push_back(t.source);
    df.push_back(t.df);
    ss.push_back(t.ss);
    ms.push_back(t.ms);
    f.push_back(t.f);
    p.push_back(t.p);
  }
  std::vector<Result> out;
  out.push_back(text_result("Source", source));
  out.push_back(number_result("DF", df));
  out.push_back(number_result("SS", ss));
  out.push_back(number_result("MS", ms));
  out.push_back(number_result("FValue", f));
  out.push_back(number_result("ProbF", p));
  // A separate two-row table next to the longer term table; its two columns must keep the same
  // order of entries.
  out.push_back(text_result("Statistic", {"R Squared", "Residual SD"}));
  out.push_back(number_result("Value", {table.r2, table.residualSD}));
  write_results(a, edit, OutputName(a), sheet, std::move(out));
  edit.commit();
}

// ---------------------------------------------------------------- Frequencies

const char* const kOutputTypes[] = {"Frequencies", "Counts", "Densities", "Percents"};

// Writes three columns per variable: the lower ends, the upper ends and the scaled counts of its
// intervals. Bounds and interval count are worked out anew for each variable, so automatic bounds
// follow that variable's own data.
void Frequencies(const Args& a) {
  Source src = From(a);
  SheetEdit edit("Frequencies");
  const Image& im = edit.sheet(src.sheet);
  std::string type = a.text(kOutputType);
  int kind = -1;
  for (int k = 0; k < 4; ++k)
    if (ds_keyword(type, kOutputTypes[k])) kind = k;
  // The code below relies on bad() not returning, since kind is used as an index into
  // kOutputTypes.
  if (kind < 0) a.bad(kOutputType, "it is none of Frequencies, Counts, Densities, Percents");
  const bool cumulative = a.flag(kCumulative);
  std::vector<Result> out;
  for (int n : src.columns) {
    Variable v = Numeric(im, n);
    if (v.values.empty()) throw Fault{kMsgTooFewValues, {"Frequencies", "1", v.name, "0"}};
    double lo = v.values[0], hi = v.values[0];
    for (double x : v.values) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    lo = a.real_or_auto(kLowerBound, lo);
    hi = a.real_or_auto(kUpperBound, hi);
    // Written as a negation so that a NaN bound is refused as well; equal bounds pass.
    if (!(hi >= lo)) a.bad(kUpperBound, "the upper bound lies below the lower bound");
    // Stays 0 if neither a width nor a number of intervals is given, and goes to num::histogram
    // like that. A positive width takes precedence over the number of intervals.
    size_t count = 0;
    const double width = a.real_or_auto(kIntervalWidth, 0);
    if (width < 0) a.bad(kIntervalWidth, "the width must be positive");
    if (width > 0) {
      // The small deduction keeps rounding noise from adding an interval: a quotient of
      // 5.0000000000001 still gives 5, not 6. The limit is tested on the double, before the
      // conversion to an integer.
      const double k = std::ceil((hi - lo) / width - 1e-9);
      if (k > 1e6) a.bad(kIntervalWidth, "it makes more than 1000000 intervals");
      // Equal bounds give a quotient of 0, hence the minimum of one interval.
      count = std::max<size_t>(1, static_cast<size_t>(k));
      // Moves the upper bound out to a whole number of widths: bounds 0 and 10 with width 3 make 4
      // intervals and an upper bound of 12.
      hi = lo + width * static_cast<double>(count);
    } else if (std::string t = a.text(kIntervals); !t.empty() && !ds_keyword(t, "Auto")) {
      count = static_cast<size_t>(a.integer(kIntervals, 1, 1000000));
    }
    num::Histogram h = num::histogram(v.values.data(), v.values.size(), lo, hi, count);
    // Shares are taken of the values the histogram counted, not of all valid values. With 8
    // counted, an interval holding 2 gets 0.25 as a frequency and 25 as a percentage.
    double inside = 0;
    for (double c : h.counts) inside += c;
    std::vector<double> values = h.counts;
    double run = 0;
    for (size_t k = 0; k < values.size(); ++k) {
      double c = values[k];
      // The running sum is formed from raw counts before scaling: counts 2, 3, 5 become 2, 5, 10
      // and, as frequencies, 0.2, 0.5, 1.
      if (cumulative) c = run += c;
      const double w = h.upper[k] - h.lower[k];
      switch (kind) {
        case 0:
          values[k] = inside > 0 ? c / inside : kNaN;
          break;
        case 2:
          values[k] = inside > 0 && w > 0 ? c / (inside * w) : kNaN;
          break;
        case 3:
          values[k] = inside > 0 ? 100 * c / inside : kNaN;
          break;
        default:
          values[k] = c;
      }
    }
    // At most the first 20 bytes of the label; a shorter label is taken whole.
    const std::string base = v.name.substr(0, 20);
    out.push_back(number_result(base + "_Lower", h.lower));
    out.push_back(number_result(base + "_Upper", h.upper));
    out.push_back(number_result(base + "_" + kOutputTypes[kind], values));
  }
  write_results(a, edit, OutputName(a), src.sheet, std::move(out));
  edit.commit();
}

// ---------------------------------------------------------------- Correlations

void Correlations(const Args& a) {
  Source src = From(a);
  SheetEdit edit("Correlations");
  const Image& im = edit.sheet(src.sheet);
  std::vector<std::vector<float>> cols;
  std::vector<std::string> names;
  size_t rows = 0;
  for (int n : src.columns) {
    const Column& c = im.get(n);
    names.push_back(column_label(im, n));
    if (c.text()) throw Fault{kMsgWrongType, {names.back()}};
    cols.push_back(read_floats(c));
    // The longest column sets the number of rows to visit; shorter ones count as missing beyond
    // their end.
    rows = std::max(rows, cols.back().size());
  }
  // Rows where every column has a value, so the matrix is one of the same
  // observations.
  std::vector<std::vector<double>> data(cols.size());
  for (size_t r = 0; r < rows; ++r) {
    bool ok = true;
    for (const auto& c : cols) ok = ok && r < c.size() && !IsMissing(c[r]);
    if (!ok) continue;
    for (size_t j = 0; j < cols.size(); ++j) data[j].push_back(cols[j][r]);
  }
  // The emptiness test guards data[0]. After the filter the lists have equal length, so the first
  // one speaks for all.
  if (!data.empty() && data[0].size() < 2)
    throw Fault{kMsgTooFewValues,
                {"Correlations", "2", "the rows with all columns", std::to_string(data[0].size())}};
  std::vector<double> r = num::correlations(data);
  std::vector<Result> out;
  out.push_back(text_result("Variable", names));
  for (size_t j = 0; j < names.size(); ++j) {
    std::vector<double> c(names.size());
    // The matrix comes as one flat array, row after row: with three variables, row 2 and column 1
    // is element 7. Names and data were filled in the same column order, so the names fit both
    // directions.
    for (size_t i = 0; i < names.size(); ++i) c[i] = r[i * names.size() + j];
    out.push_back(number_result(names[j], std::move(c)));
  }
  write_results(a, edit, OutputName(a), src.sheet, std::move(out));
  edit.commit();
}

}  // namespace

// The handlers are local to this file and are reached from outside through this table, so a new
// command needs an entry here. The list is built on the first call and lives until the program
// ends, which keeps the returned reference valid.
const std::vector<CommandEntry>& stats_commands() {
  static const std::vector<CommandEntry> commands = {
      {"ANOVA", &Anova},
      {"Stats", &Stats},
      {"Frequencies", &Frequencies},
      {"Correlations", &Correlations},
  };
  return commands;
}

}  // namespace qvint::exec
