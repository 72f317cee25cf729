// The numerical routines of the data-sheet commands, on plain double arrays,
// one family a file: qvint_num_stats (summaries, frequencies, correlations),
// qvint_num_anova, qvint_num_regress (linear least squares),
// qvint_num_nonlin (nonlinear least squares). They know nothing of sheets;
// the commands read the columns, drop the missing values and call these.
//
// Sums are compensated, variances centred in two passes, least squares go
// through SVD or QR of the design (never the normal equations), so the error
// does not grow with the row count or the conditioning more than it must.
// A routine that cannot compute its result throws NumError with the message
// id and inserts the command reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvint::num {

struct NumError {
  int id;
  std::vector<std::string> args;
};

// Message ids the routines raise.
inline constexpr int kMsgTooFewValues = 540;  // %1 needs at least %2 valid values; %3 has %4.
inline constexpr int kMsgSingular = 541;      // the design is singular
inline constexpr int kMsgNoConvergence = 542;
inline constexpr int kMsgConfidence = 468;  // a confidence level outside 0..1
inline constexpr int kMsgConfidence100 = 10557;

// ---------------------------------------------------------------- sums

// Neumaier's compensated sum: its error does not grow with the count.
struct Accumulator {
  double s = 0, c = 0;
  void add(double x) {
    const double t = s + x;
    c += (s >= 0 ? s : -s) >= (x >= 0 ? x : -x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  double value() const { return s + c; }
};
double sum(const double* x, size_t n);

// ---------------------------------------------------------------- summaries

struct Summary {
  size_t n = 0;
  double min = 0, max = 0, sum = 0, mean = 0;
  double variance = 0, stddev = 0, stderror = 0;  // NaN for n < 2
  double median = 0;
};
// x holds n >= 1 values; it is reordered when the median is asked for.
Summary summarize(double* x, size_t n, bool median);

// The two-sided confidence interval of the mean at the level (0 < level < 1).
struct Interval {
  double lower, upper;
};
Interval mean_interval(const Summary& s, double level);

// Student's t quantile for the two-sided level (e.g. 0.95 gives the 0.975
// quantile) with df degrees of freedom.
double t_two_sided(double level, double df);
// The two-sided probability of a |T| of at least |t|.
double t_probability(double t, double df);

// ---------------------------------------------------------------- frequencies

struct Histogram {
  std::vector<double> lower, upper;  // interval edges
  std::vector<double> counts;
  size_t outside = 0;  // values below the first or above the last edge
};
// Intervals of equal width from lower to upper (both included; the last
// interval is closed). count 0: Sturges' rule, ceil(log2 n) + 1.
Histogram histogram(const double* x, size_t n, double lower, double upper, size_t count);

// ---------------------------------------------------------------- correlations

// The Pearson correlation matrix (row-major k x k) of k columns of n rows.
std::vector<double> correlations(const std::vector<std::vector<double>>& columns);

// ---------------------------------------------------------------- ANOVA

struct AnovaTerm {
  std::string source;
  double df = 0, ss = 0, ms = 0, f = 0, p = 0;  // f and p NaN for the error and total rows
};
struct Anova {
  std::vector<AnovaTerm> terms;  // one per factor, then "Error", then "Total"
  double r2 = 0, residualSD = 0;
};
// One factor: the groups' values. Sums of squares between and within from
// the group means, each centred in two passes.
Anova anova_oneway(const std::vector<std::vector<double>>& groups);
// Several factors: y and, per factor, each row's level (0-based), main
// effects only, sums of squares in the order of the factors (sequential),
// through QR of the dummy-coded design.
Anova anova_main_effects(const std::vector<double>& y, const std::vector<std::vector<int>>& levels,
                         const std::vector<std::string>& names);

// ---------------------------------------------------------------- linear least squares

struct LinearFit {
  size_t n = 0, p = 0;  // rows, coefficients
  std::vector<double> coef, stderror;
  std::vector<double> cov;           // p x p, row-major
  double sse = 0, sst = 0, ssr = 0;  // sst centred with a constant, else uncentred
  double r2 = 0, adjr2 = 0, residualSD = 0;
  double dfModel = 0, dfError = 0;
  double f = 0, pF = 0;
  bool constant = true;
};
// A design whose columns are powers of variables: per row, after the
// constant's 1, each of the m variables' values x to the powers 1..order.
// Given with the design, an ill-conditioned fit forms its entries again from
// the variables in quadruple precision (a power rounded to double would
// already cost the digits that the conditioning leaves).
struct PowerDesign {
  const std::vector<double>* variables;  // n rows of m values, row-major
  size_t m = 0;
  size_t order = 1;
};
// design: n rows of p values (row-major); with constant its first column is
// the constant's column of ones. Throws NumError for too few rows or a
// design of lower rank than its columns. A design whose condition number
// would leave fewer than about nine digits in double is solved again by
// Householder QR in quadruple precision.
LinearFit linear_fit(const std::vector<double>& design, size_t p, const std::vector<double>& y,
                     bool constant, const PowerDesign* powers = nullptr);
// The fitted value at one row of the design (p values, the constant's 1
// included) and the half-width of its confidence band at the level (0 when
// level is 0).
double linear_predict(const LinearFit& fit, const double* row, double level, double* halfWidth);

// ---------------------------------------------------------------- nonlinear least squares

// Fills f[0..n) with the model's values at the parameters b; false when the
// model cannot be evaluated there (the step is then refused).
using ModelFn = std::function<bool(const double* b, double* f)>;

struct NonlinOptions {
  // Enough for every NIST reference problem from either of its starts
  // (the slowest, MGH17 from the first, takes about 560).
  size_t maxIterations = 1000;
  double tolerance = 1e-12;     // relative step and scaled gradient
  std::vector<double> weights;  // empty: all 1
  std::vector<std::string> names;  // the parameters', for the messages
};
struct NonlinFit {
  size_t n = 0, p = 0;
  std::vector<double> coef, stderror, cov;  // cov p x p
  std::vector<double> jacobian;             // n x p at the solution, row-major
  double sse = 0, residualSD = 0, r2 = 0, dfError = 0;
  size_t iterations = 0;
  std::string stopReason;  // why the iteration stopped
};
// y: the observed values (weights apply to their squared residuals).
// Throws NumError when the iteration does not converge.
NonlinFit nonlin_fit(const ModelFn& model, const std::vector<double>& y,
                     const std::vector<double>& start, const NonlinOptions& options);

}  // namespace qvint::num
