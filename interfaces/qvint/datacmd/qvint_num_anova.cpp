// Analysis of variance: one factor from the group means, several factors as
// main effects through least squares on the dummy-coded design.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_statistics_double.h>

#include <cmath>
#include <limits>
#include <memory>

#include "qvint_num.h"

namespace qvint::num {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The mean with one correction pass (see summarize).
double Mean(const double* x, size_t n) {
  // n must be at least 1. The first quotient carries a rounding error; the mean of the deviations
  // from it, zero in exact arithmetic, estimates that error and is added back.
  const double m = sum(x, n) / static_cast<double>(n);
  Accumulator d;
  for (size_t i = 0; i < n; ++i) d.add(x[i] - m);
  return m + d.value() / static_cast<double>(n);
}

// Builds a row with its mean square. Without degrees of freedom the mean square is NaN, which
// makes the comparisons in Finish fail; F and p stay NaN unless Finish sets them.
AnovaTerm Term(std::string source, double df, double ss) {
  AnovaTerm t;
  t.source = std::move(source);
  t.df = df;
  t.ss = ss;
  t.ms = df > 0 ? ss / df : kNaN;
  t.f = t.p = kNaN;
  return t;
}

// Expects a.terms to hold just the factor rows, and tests each against the error mean square
// before appending the error and total rows, which therefore keep NaN for F and p.
void Finish(Anova& a, double dfError, double sse, double sst, double dfTotal) {
  AnovaTerm error = Term("Error", dfError, sse);
  for (AnovaTerm& t : a.terms) {
    if (error.ms > 0 && t.df > 0) {
      t.f = t.ms / error.ms;
      // The upper tail of the F distribution: the probability of a ratio at least this large if
      // the factor has no effect.
      t.p = gsl_cdf_fdist_Q(t.f, t.df, dfError);
    } else if (t.df > 0 && error.ms == 0 && t.ss > 0) {
      // With no variation left in the error, a factor that explains something has an unbounded F
      // and p 0. If its sum of squares is zero too, the ratio is 0/0 and both stay NaN.
      t.f = std::numeric_limits<double>::infinity();
      t.p = 0;
    }
  }
  a.terms.push_back(error);
  a.terms.push_back(Term("Total", dfTotal, sst));
  a.r2 = sst > 0 ? 1 - sse / sst : kNaN;
  // The comparison is false for NaN, so an error row without degrees of freedom gives NaN here as
  // well.
  a.residualSD = error.ms >= 0 ? std::sqrt(error.ms) : kNaN;
}

// Deleters that let unique_ptr release the GSL objects when anova_main_effects throws halfway
// through a factor.
struct MatrixFree {
  void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct VectorFree {
  void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
struct WorkFree {
  void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
};

}  // namespace

// For the groups {1, 3} and {4, 6} the means are 2 and 5 and the grand mean 3.5. Between is 2 *
// 2.25 + 2 * 2.25 = 9 with 1 degree of freedom, within 2 + 2 = 4 with 2, total 13 with 3, so F is
// 9 / 2 = 4.5.
Anova anova_oneway(const std::vector<std::vector<double>>& groups) {
  size_t n = 0, k = 0;
  for (const auto& g : groups)
    if (!g.empty()) {
      // Empty groups count neither towards k nor towards the degrees of freedom, and the loop
      // below skips them too, so between and within end up with exactly k entries.
      n += g.size();
      ++k;
    }
  if (k < 2) throw NumError{kMsgTooFewValues, {"ANOVA", "2", "the factor", std::to_string(k)}};
  // The error has n - k degrees of freedom, so at least one value more than there are groups is
  // needed.
  if (n <= k)
    throw NumError{kMsgTooFewValues,
                   {"ANOVA", std::to_string(k + 1), "the data", std::to_string(n)}};
  std::vector<double> all;
  all.reserve(n);
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  const double grand = Mean(all.data(), n);
  std::vector<double> between, within;
  for (const auto& g : groups) {
    if (g.empty()) continue;
    const double m = Mean(g.data(), g.size());
    const double d = m - grand;
    between.push_back(static_cast<double>(g.size()) * d * d);
    within.push_back(gsl_stats_tss_m(g.data(), 1, g.size(), m));
  }
  Anova a;
  a.terms.push_back(Term("Between", static_cast<double>(k - 1), sum(between.data(), k)));
  const double sse = sum(within.data(), k);
  Finish(a, static_cast<double>(n - k), sse, gsl_stats_tss_m(all.data(), 1, n, grand),
         static_cast<double>(n - 1));
  return a;
}

// Fits the model again with each factor added; a factor's sum of squares is the drop in the
// residual sum, so its place in the order matters. Each vector in levels needs one entry per value
// of y, and names one per factor.
Anova anova_main_effects(const std::vector<double>& y, const std::vector<std::vector<int>>& levels,
                         const std::vector<std::string>& names) {
  const size_t n = y.size();
  // Columns of the design: the constant, then levels - 1 indicators per
  // factor (the first level is the reference).
  std::vector<size_t> firstCol, width;
  size_t p = 1;
  for (const auto& f : levels) {
    int top = 0;
    // The highest level number sets the width, even if some levels below it do not occur. Factors
    // with levels 0..2 and 0..1 get firstCol 1 and 3, widths 2 and 1, and p = 4.
    for (int l : f) top = std::max(top, l);
    firstCol.push_back(p);
    width.push_back(static_cast<size_t>(top));
    p += static_cast<size_t>(top);
  }
  if (n <= p)
    throw NumError{kMsgTooFewValues,
                   {"ANOVA", std::to_string(p + 1), "the data", std::to_string(n)}};
  const double mean = Mean(y.data(), n);
  const double sst = gsl_stats_tss_m(y.data(), 1, n, mean);
  Anova a;
  // The starting point is the model with the constant alone: its residual sum is the total sum of
  // squares and its rank is 1.
  double prevSSE = sst;
  size_t prevRank = 1, cols = 1;
  gsl_vector_const_view yv = gsl_vector_const_view_array(y.data(), n);
  for (size_t f = 0; f < levels.size(); ++f) {
    cols += width[f];
    // The matrix starts as zeros, so a row at a factor's reference level needs no entry for that
    // factor.
    std::unique_ptr<gsl_matrix, MatrixFree> X(gsl_matrix_calloc(n, cols));
    std::unique_ptr<gsl_vector, VectorFree> c(gsl_vector_alloc(cols));
    std::unique_ptr<gsl_matrix, MatrixFree> cov(gsl_matrix_alloc(cols, cols));
    std::unique_ptr<gsl_multifit_linear_workspace, WorkFree> w(gsl_multifit_linear_alloc(n, cols));
    if (!X || !c || !cov || !w) throw std::bad_alloc();
    for (size_t i = 0; i < n; ++i) {
      gsl_matrix_set(X.get(), i, 0, 1.0);
      for (size_t g = 0; g <= f; ++g) {
        const int l = levels[g][i];
        // In the example above, level 2 of the first factor sets column 1 + 2 - 1 = 2, and level 1
        // of the second sets column 3.
        if (l > 0) gsl_matrix_set(X.get(), i, firstCol[g] + static_cast<size_t>(l) - 1, 1.0);
      }
    }
    double chisq = 0;
    size_t rank = 0;
    // Singular values below 1e-12 of the largest are dropped, so dependent columns lower the rank
    // instead of failing the fit.
    if (gsl_multifit_linear_tsvd(X.get(), &yv.vector, 1e-12, c.get(), cov.get(), &chisq, &rank,
                                 w.get()) != 0)
      throw NumError{kMsgSingular, {"ANOVA"}};
    // Degrees of freedom come from the gain in rank, not from the column count: a factor that
    // repeats an earlier one gains 0 and gets NaN for F and p. Rounding can leave chisq slightly
    // above prevSSE, hence the floor at zero.
    a.terms.push_back(
        Term(names[f], static_cast<double>(rank - prevRank), std::max(0.0, prevSSE - chisq)));
    prevSSE = chisq;
    prevRank = rank;
  }
  // The last fit holds all the factors, so its residual sum and rank give the error row against
  // which every factor is tested.
  Finish(a, static_cast<double>(n - prevRank), prevSSE, sst, static_cast<double>(n - 1));
  return a;
}

}  // namespace qvint::num
