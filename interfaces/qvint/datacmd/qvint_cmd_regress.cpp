// Regress and NonlinLS, and their dialog forms: fits of sheet columns, with
// their tables, predicted values and prediction ranges written to the
// output sheet.
#include <cmath>
#include <limits>

#include "qvcommand.h"
#include "qvint_exec.h"
#include "qvint_num.h"
#include "qvint_lex.h"
#include "qvint_task.h"

namespace qvint::exec {

namespace {

// Marks a missing cell in the result columns and a value outside a curve's domain.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Limit for the rows of a prediction range, checked before any of them is made.
constexpr size_t kMaxPredicted = 33554432;

// The numbers under which the arguments are looked up. Both fits share the sheet, output, bounds,
// range and residual fields, but each has its own numbers for the dependent and independent
// variables.
enum : uint16_t {
  kDataSheet = 14,
  kOutput = 19,
  kDependent = 69,
  kIndependent = 70,
  kResiduals = 137,
  kCorrelations = 138,
  kCovariance = 139,
  kCurveType = 1086,
  kOrder = 7047,
  kNoConstant = 7048,
  kBounds = 7053,
  kPredicted = 7054,
  kRange = 7066,
  kPartials = 7069,
  kNlDependent = 7072,
  kModel = 1271,
  kParameters = 1311,
  kNlIndependent = 1470,
  kWeights = 1254,
  kMaxIterations = 1557,
  kTolerance = 1555,
};

// A numeric column's cells; a character column is refused.
std::vector<float> CellsOf(const Image& im, int n) {
  // Regress keeps the cells as stored floats and widens them only for the rows it uses.
  const Column& c = im.get(n);
  if (c.text()) throw Fault{kMsgWrongType, {column_label(im, n)}};
  return read_floats(c);
}

// The same for NonlinLS, widened to double at once, the type in which its model takes values.
std::vector<double> Floats(const Image& im, int n) {
  const Column& c = im.get(n);
  if (c.text()) throw Fault{kMsgWrongType, {column_label(im, n)}};
  std::vector<float> f = read_floats(c);
  return {f.begin(), f.end()};
}

// A row past the end of a shorter column counts as missing, so columns of unequal length can be
// fitted together.
bool Valid(const std::vector<double>& c, size_t r) { return r < c.size() && std::isfinite(c[r]); }

// The table of estimates: their names, values, standard errors, t values,
// two-sided probabilities, and the bounds at each confidence level.
void EstimateTable(std::vector<Result>& out, const char* nameColumn,
                   const std::vector<std::string>& names, const char* valueColumn,
                   const std::vector<double>& value, const std::vector<double>& se, double df,
                   const std::vector<double>& levels) {
  const size_t p = value.size();
  out.push_back(text_result(nameColumn, names));
  out.push_back(number_result(valueColumn, value));
  out.push_back(number_result("StdError", se));
  std::vector<double> t(p), prob(p);
  for (size_t j = 0; j < p; ++j) {
    // An estimate without a positive standard error gets no t value, and hence no probability,
    // instead of an infinite one. Estimate 2 with error 0.5 gives t = 4.
    t[j] = se[j] > 0 ? value[j] / se[j] : kNaN;
    prob[j] = std::isfinite(t[j]) ? num::t_probability(t[j], df) : kNaN;
  }
  out.push_back(number_result("TValue", t));
  out.push_back(number_result("Prob", prob));
  for (double level : levels) {
    // The two-sided critical t value for the level: with q = 2, estimate 2 and error 0.5 have the
    // bounds 1 and 3.
    const double q = num::t_two_sided(level, df);
    std::vector<double> lo(p), hi(p);
    for (size_t j = 0; j < p; ++j) {
      lo[j] = value[j] - q * se[j];
      hi[j] = value[j] + q * se[j];
    }
    out.push_back(number_result("Lower" + level_tag(level), lo));
    out.push_back(number_result("Upper" + level_tag(level), hi));
  }
}

// The prediction range "Number, Minimum, Maximum, Increment": Minimum and
// Maximum "Data" are the data's own; an Increment steps from the Minimum to
// the Maximum, else Number values spread evenly over them.
std::vector<double> PredictionRange(const Args& a, double dataMin, double dataMax) {
  std::vector<std::string> p = split_list(a.text(kRange));
  // Pads a short list with empty texts, which take their fallbacks below, so all four entries can
  // be indexed.
  p.resize(4);
  auto value = [&](const std::string& t, double fallback, const char* what) {
    if (t.empty() || ds_keyword(t, "Data") || ds_keyword(t, "Auto") || t == QV_NO_CHANGE)
      return fallback;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (*end || !std::isfinite(v)) a.bad(kRange, std::string("the ") + what + " is not a number");
    return v;
  };
  const double lo = value(p[1], dataMin, "minimum"), hi = value(p[2], dataMax, "maximum");
  const double inc = value(p[3], 0, "increment");
  if (hi < lo) a.bad(kRange, "the maximum lies below the minimum");
  std::vector<double> x;
  // A given increment wins and the number is not even read: "3, 0, 1, 0.25" gives the five values
  // 0, 0.25, 0.5, 0.75 and 1.
  if (inc != 0) {
    if (inc < 0) a.bad(kRange, "the increment must be positive");
    // The 1e-9 keeps the maximum in the range when the quotient rounds to just below a whole
    // number, as it does from 0 to 0.3 by 0.1.
    const double count = std::floor((hi - lo) / inc + 1e-9) + 1;
    if (count > static_cast<double>(kMaxPredicted)) a.bad(kRange, "it has too many values");
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
      x.push_back(lo + inc * static_cast<double>(i));
    return x;
  }
  const double n = value(p[0], 100, "number");
  if (n < 1 || n != std::floor(n) || n > static_cast<double>(kMaxPredicted))
    a.bad(kRange, "the number of values must be a whole number from 1");
  // Both ends are included: "5, 0, 10" gives 0, 2.5, 5, 7.5, 10. A single value is the minimum,
  // which avoids a division by 0.
  for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    x.push_back(n == 1 ? lo : lo + (hi - lo) * static_cast<double>(i) / (n - 1));
  return x;
}

// ---------------------------------------------------------------- Regress

enum class Curve { Linear, Polynomial, Log10, Ln, Exponential, Power };

// No curve type means Linear. The function relies on a.bad not returning, since no value follows
// it.
Curve CurveOf(const Args& a) {
  const std::string t = a.text(kCurveType);
  struct {
    const char* name;
    Curve curve;
  } const names[] = {{"Linear", Curve::Linear},           {"Polynomial", Curve::Polynomial},
                     {"Log base 10", Curve::Log10},       {"Log base e", Curve::Ln},
                     {"Exponential", Curve::Exponential}, {"Power", Curve::Power}};
  if (t.empty()) return Curve::Linear;
  for (const auto& n : names)
    if (ds_keyword(t, n.name)) return n.curve;
  a.bad(kCurveType, "it is none of the curve types");
}

// The transformed value of an independent variable, NaN outside its domain.
double TransformX(Curve c, double x) {
  switch (c) {
    case Curve::Log10:
      return x > 0 ? std::log10(x) : kNaN;
    case Curve::Ln:
    case Curve::Power:
      return x > 0 ? std::log(x) : kNaN;
    default:
      return x;
  }
}
// Curves fitted to the natural logarithm of y. Regress has to undo it with exp for whatever it
// reports on the data's scale.
bool LogY(Curve c) { return c == Curve::Exponential || c == Curve::Power; }

// Turns every curve type into a linear least-squares problem: it transforms the variables, builds
// one design row per usable data row, fits, and collects the result columns for write_results.
void Regress(const Args& a) {
  const int32_t sheet = sheet_arg(a, kDataSheet);
  SheetEdit edit("Regression");
  const Image& im = edit.sheet(sheet);
  const std::string sheetName = ds_sheet_name(sheet);
  const std::vector<int> ycols{column_arg(a, kDependent, sheet, false)};
  const std::string xtext = a.text(kIndependent, sheetName);
  if (xtext.empty()) a.bad(kIndependent, "no independent variable is named");
  std::vector<int> xcols = columns_arg(xtext, sheet, false);

  const Curve curve = CurveOf(a);
  // From here on Linear and Polynomial behave alike, and the order alone decides how many powers
  // are fitted. Without an order it is 1, a straight line.
  long order = a.has(kOrder) ? a.integer(kOrder, 1, 88) : 1;
  if (curve != Curve::Linear && curve != Curve::Polynomial && order > 1)
    a.bad(kOrder, "a polynomial order needs the curve type Polynomial or Linear");
  const bool constant = !a.flag(kNoConstant);
  const std::vector<double> levels = confidence_levels(a, kBounds);

  // The cells as stored, read once; the design is built in one pass over
  // the rows used: every variable present (and in the curve's domain).
  const std::vector<float> ycol = CellsOf(im, ycols[0]);
  std::vector<std::vector<float>> xs;
  std::vector<std::string> xnames;
  for (int n : xcols) {
    xs.push_back(CellsOf(im, n));
    xnames.push_back(column_label(im, n));
  }
  const size_t terms = xs.size() * static_cast<size_t>(order);
  // Number of coefficients and width of a design row: two variables of order 3 with a constant
  // make 7.
  const size_t p = terms + (constant ? 1 : 0);
  // Appends one design row: the constant, then the powers variable by variable. For x = 2 and
  // order 3 that is 1, 2, 4, 8. The prediction range uses it too, and termNames has to follow the
  // same order.
  auto row = [&](const std::vector<double>& xv, std::vector<double>& out) {
    if (constant) out.push_back(1);
    for (double x : xv) {
      double power = 1;
      for (long k = 0; k < order; ++k) out.push_back(power *= x);
    }
  };
  // used, y, design and variables grow together: entry i of used is the sheet row whose design row
  // starts at i * p. All tests on a row come before the first push to keep them aligned.
  std::vector<uint32_t> used;
  std::vector<double> y, design, variables, xv(xs.size());
  y.reserve(ycol.size());
  design.reserve(ycol.size() * p);
  double xlo = kNaN, xhi = kNaN;  // the first variable's range over the rows used
  for (size_t r = 0; r < ycol.size(); ++r) {
    double v = ycol[r];
    if (!std::isfinite(v)) continue;
    bool ok = true;
    for (size_t k = 0; k < xs.size() && ok; ++k) {
      // The cell is transformed before it is tested, so a value the curve cannot take, such as 0
      // with a logarithm, drops the row just as a missing cell does.
      xv[k] = r < xs[k].size() ? TransformX(curve, xs[k][r]) : kNaN;
      ok = std::isfinite(xv[k]);
    }
    if (!ok) continue;
    if (LogY(curve)) {
      // A dependent value of 0 or less has no logarithm, so its row is left out of the fit.
      if (v <= 0) continue;
      v = std::log(v);
    }
    used.push_back(static_cast<uint32_t>(r));
    y.push_back(v);
    row(xv, design);
    variables.insert(variables.end(), xv.begin(), xv.end());
    if (!xs.empty()) {
      // The untransformed cell, because PredictionRange works on the data's own scale. Reading row
      // r is in range here, since ok required it of every variable.
      const double x0 = xs[0][r];
      xlo = std::isnan(xlo) ? x0 : std::min(xlo, x0);
      xhi = std::isnan(xhi) ? x0 : std::max(xhi, x0);
    }
  }
  // Holds a pointer to variables, so that vector must stay alive and unchanged during the fit. Its
  // values are the transformed ones the design was built from.
  const num::PowerDesign powers{&variables, xs.size(), static_cast<size_t>(order)};
  num::LinearFit fit = num::linear_fit(design, p, y, constant, &powers);

  std::vector<std::string> termNames;
  // Same order as the design row: the constant, then x, x^2, x^3 for each variable in turn.
  if (constant) termNames.push_back("Constant");
  for (const std::string& n : xnames)
    for (long k = 1; k <= order; ++k) termNames.push_back(k == 1 ? n : n + "^" + std::to_string(k));

  std::vector<Result> out;
  EstimateTable(out, "Term", termNames, "Coefficient", fit.coef, fit.stderror, fit.dfError, levels);
  out.push_back(text_result("Statistic", {"Observations", "R Squared", "Adjusted R Squared",
                                          "Residual SD", "Residual DF"}));
  out.push_back(number_result(
      "Value", {static_cast<double>(fit.n), fit.r2, fit.adjr2, fit.residualSD, fit.dfError}));
  out.push_back(text_result("Source", {"Regression", "Residual", "Total"}));
  out.push_back(number_result("DF", {fit.dfModel, fit.dfError, fit.dfModel + fit.dfError}));
  out.push_back(number_result("SS", {fit.ssr, fit.sse, fit.sst}));
  // The regression's mean square needs at least one model degree of freedom, otherwise it is
  // missing; the total has none.
  out.push_back(number_result(
      "MS", {fit.dfModel > 0 ? fit.ssr / fit.dfModel : kNaN, fit.sse / fit.dfError, kNaN}));
  out.push_back(number_result("FValue", {fit.f, kNaN, kNaN}));
  out.push_back(number_result("ProbF", {fit.pF, kNaN, kNaN}));
  if (a.flag(kCorrelations)) {
    for (size_t j = 0; j < p; ++j) {
      std::vector<double> c(p);
      for (size_t i = 0; i < p; ++i) {
        // Scales the covariance by both standard deviations: variances 4 and 9 with covariance 3
        // give 3 / 6 = 0.5. Column CorrJ belongs to the J-th term of the table, and a zero
        // variance leaves the cell missing.
        const double d = std::sqrt(fit.cov[i * p + i] * fit.cov[j * p + j]);
        c[i] = d > 0 ? fit.cov[i * p + j] / d : kNaN;
      }
      out.push_back(number_result("Corr" + std::to_string(j + 1), std::move(c)));
    }
  }
  // Values back on the data's own scale.
  auto back = [&](double v) { return LogY(curve) ? std::exp(v) : v; };
  const bool predicted = a.flag(kPredicted), residuals = a.flag(kResiduals);
  if (predicted || residuals) {
    // As long as the dependent column, so each prediction stands beside its data row, and rows
    // left out of the fit stay missing.
    std::vector<double> yhat(ycol.size(), kNaN), res(ycol.size(), kNaN);
    // The bounds start as copies of yhat, which works because it still holds nothing but missing
    // values here.
    std::vector<std::vector<double>> lo(levels.size(), yhat), hi(levels.size(), yhat);
    for (size_t i = 0; i < used.size(); ++i) {
      const size_t r = used[i];
      const double f = num::linear_predict(fit, design.data() + i * p, 0, nullptr);
      yhat[r] = back(f);
      // Taken on the data's scale, the cell less the converted prediction, and not on the
      // logarithmic scale of the fit.
      res[r] = ycol[r] - yhat[r];
      for (size_t k = 0; k < levels.size(); ++k) {
        double half = 0;
        // The half width belongs to the fitted scale and has to be applied before back.
        num::linear_predict(fit, design.data() + i * p, levels[k], &half);
        lo[k][r] = back(f - half);
        hi[k][r] = back(f + half);
      }
    }
    if (predicted) {
      out.push_back(number_result("Predicted", yhat));
      for (size_t k = 0; k < levels.size(); ++k) {
        out.push_back(number_result("PredLower" + level_tag(levels[k]), lo[k]));
        out.push_back(number_result("PredUpper" + level_tag(levels[k]), hi[k]));
      }
    }
    if (residuals) out.push_back(number_result("Residual", res));
  }
  if (a.has(kRange)) {
    if (xs.size() != 1) a.bad(kRange, "a prediction range needs one independent variable");
    std::vector<double> px = PredictionRange(a, xlo, xhi), py(px.size(), kNaN);
    std::vector<std::vector<double>> plo(levels.size(), py), phi(levels.size(), py);
    for (size_t i = 0; i < px.size(); ++i) {
      // The range is on the data's scale and needs the same transform as the data. A point outside
      // the curve's domain keeps its PredX, while PredY and its bounds stay missing.
      const double tx = TransformX(curve, px[i]);
      if (!std::isfinite(tx)) continue;
      std::vector<double> d;
      row({tx}, d);
      const double f = num::linear_predict(fit, d.data(), 0, nullptr);
      py[i] = back(f);
      for (size_t k = 0; k < levels.size(); ++k) {
        double half = 0;
        num::linear_predict(fit, d.data(), levels[k], &half);
        plo[k][i] = back(f - half);
        phi[k][i] = back(f + half);
      }
    }
    out.push_back(number_result("PredX", px));
    out.push_back(number_result("PredY", py));
    for (size_t k = 0; k < levels.size(); ++k) {
      out.push_back(number_result("PredYLower" + level_tag(levels[k]), plo[k]));
      out.push_back(number_result("PredYUpper" + level_tag(levels[k]), phi[k]));
    }
  }
  // Nothing is written until the fit and all result columns are complete, so an argument refused
  // on the way leaves no partial table.
  write_results(a, edit, a.text(kOutput), sheet, std::move(out));
  edit.commit();
}

// ---------------------------------------------------------------- NonlinLS

bool IsName(const std::string& n) {
  if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return !lex_is_keyword(vars_key(n)) && fn_find(vars_key(n)) < 0;
}

// The model as an expression of the script language: the parameters and
// the independent variables are interpreter variables while it is
// evaluated, their old values put back afterwards.
class Model {
 public:
  // Parses the text and saves the variables' present values without changing any of them yet. That
  // matters because the destructor does not run when a constructor throws, so a model that fails
  // to parse has nothing to restore.
  Model(const std::string& text, std::vector<std::string> params, std::vector<std::string> vars)
      : m_text(text) {
    CheckOptions opt;
    opt.sourceName = "the model";
    try {
      m_code = parse_expression(text, opt, m_host);
    } catch (const ScriptError& e) {
      throw Fault{kMsgModel, {text, e.what()}};
    }
    for (auto* names : {&params, &vars})
      for (const std::string& n : *names) {
        const int slot = vars_slot(n);
        m_saved.emplace_back(slot, vars_at(slot));
        (names == &params ? m_params : m_vars).push_back(slot);
      }
  }
  // Puts the script's variables back however NonlinLS ends, by return or by fault.
  ~Model() {
    for (auto& [slot, value] : m_saved) vars_at(slot) = std::move(value);
  }
  // A copy would restore the same variables a second time, perhaps over newer values.
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // The model's value; NaN where it cannot be evaluated. With strict, an
  // error of the expression itself is the model's fault and is raised.
  double At(const double* b, const double* x, bool strict) {
    for (size_t j = 0; j < m_params.size(); ++j) vars_at(m_params[j]) = b[j];
    for (size_t j = 0; j < m_vars.size(); ++j) vars_at(m_vars[j]) = x[j];
    Value v;
    try {
      v = vm_eval(*m_code, m_host);
    } catch (const ScriptError& e) {
      if (strict) throw Fault{kMsgModel, {m_text, e.what()}};
      return kNaN;
    } catch (const Fault& f) {
      if (strict) throw Fault{kMsgModel, {m_text, error_format(f.id, f.args)}};
      return kNaN;
    }
    // The model is evaluated one row at a time and must give a single number; a text or a column
    // is an error.
    if (v.index() != kNumber) {
      if (strict)
        throw Fault{kMsgModel, {m_text, std::string("it gives ") + KindName(v) + ", not a number"}};
      return kNaN;
    }
    return std::get<double>(v);
  }

 private:
  std::string m_text;
  TaskHost m_host;
  std::unique_ptr<Compiled> m_code;
  std::vector<int> m_params, m_vars;
  std::vector<std::pair<int, Value>> m_saved;
};

// Reads starting values and variables, gathers the usable rows, and lets nonlin_fit call the model
// through fn as often as it needs. The results then go out by the same route as in Regress.
void NonlinLS(const Args& a) {
  const int32_t sheet = sheet_arg(a, kDataSheet);
  SheetEdit edit("Nonlinear Least Squares");
  const Image& im = edit.sheet(sheet);
  const std::string sheetName = ds_sheet_name(sheet);
  const std::vector<int> ycols{column_arg(a, kNlDependent, sheet, false)};
  const std::string modelText = a.text(kModel);
  if (modelText.empty()) a.bad(kModel, "no model is given");

  // Parameters: name = starting value, ...
  std::vector<std::string> params;
  std::vector<double> start;
  for (const std::string& p : split_list(a.text(kParameters))) {
    const size_t eq = p.find('=');
    // Without an equals sign the whole entry becomes the name and the value stays empty, which the
    // test below refuses.
    const std::string name = ds_trim(p.substr(0, eq));
    char* end = nullptr;
    const std::string value = eq == std::string::npos ? "" : ds_trim(p.substr(eq + 1));
    const double v = std::strtod(value.c_str(), &end);
    if (!IsName(name) || value.empty() || *end || !std::isfinite(v))
      a.bad(kParameters, "parameters are written name = starting value, ...: " + p);
    for (const std::string& q : params)
      if (vars_key(q) == vars_key(name))
        a.bad(kParameters, "the parameter " + name + " is named twice");
    params.push_back(name);
    start.push_back(v);
  }
  // Independent variables: a column by its name, or name = column.
  std::vector<std::string> vars;
  std::vector<int> xcols;
  if (a.has(kNlIndependent))
    for (const std::string& item : split_list(a.text(kNlIndependent))) {
      const size_t eq = item.find('=');
      std::string name = ds_trim(item.substr(0, eq));
      const std::string ref = eq == std::string::npos ? name : ds_trim(item.substr(eq + 1));
      std::vector<int> c = columns_arg(ref, sheet, false);
      if (c.size() != 1) a.bad(kNlIndependent, "one column for each variable: " + item);
      // Without "name =" the variable takes the column's own name, even if the column was referred
      // to in another way. A column whose name does not pass IsName therefore needs the form name
      // = column.
      if (eq == std::string::npos) name = im.get(c[0]).name;
      if (!IsName(name))
        a.bad(kNlIndependent, "the variable of " + item + " needs a name: name = column");
      for (const std::string& q : params)
        if (vars_key(q) == vars_key(name)) a.bad(kNlIndependent, name + " is also a parameter");
      vars.push_back(name);
      xcols.push_back(c[0]);
    }

  const std::vector<double> ycol = Floats(im, ycols[0]);
  std::vector<std::vector<double>> xs;
  for (int n : xcols) xs.push_back(Floats(im, n));
  std::vector<double> wcol;
  if (a.has(kWeights)) {
    std::vector<int> w = columns_arg(a.text(kWeights), sheet, false);
    if (w.size() != 1) a.bad(kWeights, "one column of weights is needed");
    wcol = Floats(im, w[0]);
  }
  // used holds the sheet rows of the fit; y and, if there are weights, weights run parallel to it.
  std::vector<size_t> used;
  std::vector<double> y, weights;
  for (size_t r = 0; r < ycol.size(); ++r) {
    if (!Valid(ycol, r)) continue;
    bool ok = true;
    for (const auto& x : xs) ok = ok && Valid(x, r);
    if (!wcol.empty()) {
      if (!Valid(wcol, r)) continue;
      // Tested before ok, so a negative weight is refused even in a row that a missing variable
      // would drop.
      if (wcol[r] < 0) a.bad(kWeights, "weights cannot be negative");
      // A row of weight 0 is left out altogether, so it does not count as an observation and gets
      // no prediction or residual.
      if (wcol[r] == 0) continue;
    }
    if (!ok) continue;
    used.push_back(r);
    y.push_back(ycol[r]);
    if (!wcol.empty()) weights.push_back(wcol[r]);
  }

  Model model(modelText, params, vars);
  const size_t nv = vars.size();
  // One flat array, row after row: with two variables, row 3 starts at 6. Without any, each row's
  // offset is 0 and the model gets a pointer it does not read.
  std::vector<double> xrows(used.size() * std::max<size_t>(nv, 1));
  for (size_t i = 0; i < used.size(); ++i)
    for (size_t j = 0; j < nv; ++j) xrows[i * nv + j] = xs[j][used[i]];
  // The model must be evaluable where the fit starts: its errors are the
  // user's to see.
  if (!used.empty()) model.At(start.data(), xrows.data(), true);
  // Fills f with the model's value for each used row. It stops at the first value that is not
  // finite and returns false, so the fit learns that these parameters cannot be used.
  num::ModelFn fn = [&](const double* b, double* f) {
    for (size_t i = 0; i < used.size(); ++i) {
      f[i] = model.At(b, xrows.data() + i * nv, false);
      if (!std::isfinite(f[i])) return false;
    }
    return true;
  };
  num::NonlinOptions options;
  options.maxIterations = static_cast<size_t>(a.integer(kMaxIterations, 1, 100000));
  options.tolerance = a.real(kTolerance);
  // The negated test refuses NaN as well as values outside the open interval.
  if (!(options.tolerance > 0 && options.tolerance < 1))
    a.bad(kTolerance, "it must lie between 0 and 1");
  // Empty when no weights were given.
  options.weights = weights;
  options.names = params;
  const std::vector<double> levels = confidence_levels(a, kBounds);
  num::NonlinFit fit = num::nonlin_fit(fn, y, start, options);
  const size_t p = params.size();

  std::vector<Result> out;
  EstimateTable(out, "Parameter", params, "Estimate", fit.coef, fit.stderror, fit.dfError, levels);
  out.push_back(
      text_result("Statistic", {"Observations", "Parameters", "Residual DF", "Residual SS",
                                "Residual SD", "R Squared", "Iterations"}));
  out.push_back(number_result(
      "Value", {static_cast<double>(fit.n), static_cast<double>(p), fit.dfError, fit.sse,
                fit.residualSD, fit.r2, static_cast<double>(fit.iterations)}));
  out.push_back(text_result(
      "Convergence", {fit.stopReason + ", " + std::to_string(fit.iterations) + " iterations"}));

  const bool predicted = a.flag(kPredicted), residuals = a.flag(kResiduals);
  if (predicted || residuals) {
    std::vector<double> yhat(ycol.size(), kNaN), res(ycol.size(), kNaN);
    std::vector<double> f(used.size());
    // Evaluates the model once more at the final estimates. f is in the order of used and is
    // spread back to the sheet rows below.
    fn(fit.coef.data(), f.data());
    for (size_t i = 0; i < used.size(); ++i) {
      yhat[used[i]] = f[i];
      res[used[i]] = ycol[used[i]] - f[i];
    }
    if (predicted) out.push_back(number_result("Predicted", yhat));
    if (residuals) out.push_back(number_result("Residual", res));
  }
  // One column for each parameter with the model's derivative at the estimates, placed on the data
  // rows. Cutting the name to 28 characters keeps the heading within 30, prefix included; the
  // covariance headings come to the same length with 26.
  if (a.flag(kPartials))
    for (size_t j = 0; j < p; ++j) {
      std::vector<double> d(ycol.size(), kNaN);
      for (size_t i = 0; i < used.size(); ++i) d[used[i]] = fit.jacobian[i * p + j];
      out.push_back(number_result("d_" + params[j].substr(0, 28), std::move(d)));
    }
  if (a.flag(kCovariance))
    for (size_t j = 0; j < p; ++j) {
      std::vector<double> c(p);
      // Rows follow the order of the Parameter column, so row i of the column for parameter j is
      // the covariance of the two.
      for (size_t i = 0; i < p; ++i) c[i] = fit.cov[i * p + j];
      out.push_back(number_result("Cov_" + params[j].substr(0, 26), std::move(c)));
    }
  if (a.has(kRange)) {
    if (nv != 1) a.bad(kRange, "a prediction range needs one independent variable");
    double lo = kNaN, hi = kNaN;
    // xrows can be indexed by row alone because exactly one variable is present here.
    for (size_t i = 0; i < used.size(); ++i) {
      lo = std::isnan(lo) ? xrows[i] : std::min(lo, xrows[i]);
      hi = std::isnan(hi) ? xrows[i] : std::max(hi, xrows[i]);
    }
    std::vector<double> px = PredictionRange(a, lo, hi), py(px.size(), kNaN);
    std::vector<std::vector<double>> plo(levels.size(), py), phi(levels.size(), py);
    // Working copy for the differences: one parameter at a time is moved and then set back, so the
    // others stay at their estimates.
    std::vector<double> b = fit.coef;
    for (size_t i = 0; i < px.size(); ++i) {
      py[i] = model.At(fit.coef.data(), &px[i], false);
      // A point where the model has no value stays without bounds. If no levels are asked for, the
      // gradient's extra evaluations, two per parameter, are saved.
      if (!std::isfinite(py[i]) || levels.empty()) continue;
      // The band by the delta method: the model's gradient in the
      // parameters, by central differences.
      std::vector<double> g(p);
      for (size_t j = 0; j < p; ++j) {
        // The step is about 6e-6 of the estimate, near 1.2e-5 for an estimate of 2, a balance
        // between truncation and rounding error. The 1e-8 keeps it above zero when the estimate is
        // 0.
        const double h = std::cbrt(2.2e-16) * std::max(std::fabs(fit.coef[j]), 1e-8);
        b[j] = fit.coef[j] + h;
        const double up = model.At(b.data(), &px[i], false);
        b[j] = fit.coef[j] - h;
        const double down = model.At(b.data(), &px[i], false);
        b[j] = fit.coef[j];
        g[j] = (up - down) / (2 * h);
      }
      // The variance of the fitted curve at this point: gradient times covariance times gradient.
      // With one parameter, gradient 3 and variance 0.04 give 0.36, a standard error of 0.6. The
      // scatter of single observations is not added.
      double v = 0;
      for (size_t j = 0; j < p; ++j)
        for (size_t k = 0; k < p; ++k) v += g[j] * fit.cov[j * p + k] * g[k];
      for (size_t k = 0; k < levels.size(); ++k) {
        // Rounding can push a variance near zero slightly below it, and the square root would then
        // be NaN.
        const double half = num::t_two_sided(levels[k], fit.dfError) * std::sqrt(std::max(0.0, v));
        plo[k][i] = py[i] - half;
        phi[k][i] = py[i] + half;
      }
    }
    out.push_back(number_result("PredX", px));
    out.push_back(number_result("PredY", py));
    for (size_t k = 0; k < levels.size(); ++k) {
      out.push_back(number_result("PredYLower" + level_tag(levels[k]), plo[k]));
      out.push_back(number_result("PredYUpper" + level_tag(levels[k]), phi[k]));
    }
  }
  write_results(a, edit, a.text(kOutput), sheet, std::move(out));
  edit.commit();
}

void RegressDialog(const Args& a) { run_dialog_form(a, "Regress"); }
void NonlinLSDialog(const Args& a) { run_dialog_form(a, "NonlinLS"); }

}  // namespace

// With windows the dialog form shows the command dialog, which runs the
// script form on OK; without, the script form runs with the values the
// dialog form has.
void run_dialog_form(const Args& a, const char* scriptName) {
  // The dialog command itself, whose flags are changed here and whose fields the script command
  // takes over.
  CQvCommand* source = a.get();
  // The history keeps the script form, which the script command writes.
  source->SetFlags(source->GetFlags() | CQvCommand::flagNoHistory);
  if (QvHasCommandDialog()) {
    // A dialog that does not succeed ends the command with a fault whose message counts as already
    // given, so the user does not see a second one.
    if (!source->RunDialog(0)) throw Fault{kMsgAlreadyReported, {}};
    return;
  }
  CQvRef<CQvCommand> script(QvCreateCommandByName(scriptName));
  if (!script) throw Fault{kMsgAlreadyReported, {}};
  // Of the source's flags only flagFromScript is passed on. In particular flagNoHistory is not, as
  // the script form is the one to be recorded.
  script->SetFlags(script->GetFlags() | (source->GetFlags() & CQvCommand::flagFromScript));
  // The script command reports its own failures; the dialog form only says
  // that it did not run.
  if (script->ApplyDialogCommand(source, nullptr) != 1) throw Fault{kMsgAlreadyReported, {}};
}

const std::vector<CommandEntry>& regress_commands() {
  // The names have to match those the dialog forms pass to run_dialog_form. The table is built at
  // the first call and kept for later ones.
  static const std::vector<CommandEntry> commands = {
      {"Regress", &Regress},
      {"RegressDialog", &RegressDialog},
      {"NonlinLS", &NonlinLS},
      {"NonlinLSDialog", &NonlinLSDialog},
  };
  return commands;
}

}  // namespace qvint::exec
