// Linear least squares through the balanced SVD of the design (GSL), with
// the residual and regression sums of squares summed again from the
// residuals so that a fit close to exact keeps its digits.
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
// Singular values below this share of the largest (of the balanced design)
// count as zero: the design does not determine its coefficients.
constexpr double kRankTolerance = 1e-13;
}  // namespace

LinearFit linear_fit(const std::vector<double>& design, size_t p, const std::vector<double>& y,
                     bool constant) {
  const size_t n = y.size();
  if (p == 0 || design.size() != n * p) throw NumError{kMsgSingular, {"Regress"}};
  if (n <= p)
    throw NumError{kMsgTooFewValues,
                   {"Regress", std::to_string(p + 1), "the data", std::to_string(n)}};
  auto freeM = [](gsl_matrix* m) { gsl_matrix_free(m); };
  auto freeV = [](gsl_vector* v) { gsl_vector_free(v); };
  auto freeW = [](gsl_multifit_linear_workspace* w) { gsl_multifit_linear_free(w); };
  std::unique_ptr<gsl_matrix, decltype(freeM)> cov(gsl_matrix_alloc(p, p), freeM);
  std::unique_ptr<gsl_vector, decltype(freeV)> c(gsl_vector_alloc(p), freeV);
  std::unique_ptr<gsl_multifit_linear_workspace, decltype(freeW)> w(gsl_multifit_linear_alloc(n, p),
                                                                    freeW);
  if (!cov || !c || !w) throw std::bad_alloc();
  gsl_matrix_const_view X = gsl_matrix_const_view_array(design.data(), n, p);
  gsl_vector_const_view yv = gsl_vector_const_view_array(y.data(), n);
  double chisq = 0;
  size_t rank = 0;
  if (gsl_multifit_linear_tsvd(&X.matrix, &yv.vector, kRankTolerance, c.get(), cov.get(), &chisq,
                               &rank, w.get()) != 0 ||
      rank < p)
    throw NumError{kMsgSingular, {"Regress"}};
  w.reset();

  LinearFit fit;
  fit.n = n;
  fit.p = p;
  fit.constant = constant;
  fit.coef.resize(p);
  fit.stderror.resize(p);
  fit.cov.resize(p * p);
  for (size_t j = 0; j < p; ++j) fit.coef[j] = gsl_vector_get(c.get(), j);

  // The mean of y with its correction pass, as the total sum centres on.
  double ymean = 0;
  if (constant) {
    const double m = sum(y.data(), n) / static_cast<double>(n);
    Accumulator d;
    for (size_t i = 0; i < n; ++i) d.add(y[i] - m);
    ymean = m + d.value() / static_cast<double>(n);
  }
  // Residuals and fitted values in extended precision.
  Accumulator sse, ssr, sst;
  for (size_t i = 0; i < n; ++i) {
    const double* row = design.data() + i * p;
    long double f = 0;
    for (size_t k = 0; k < p; ++k) f += static_cast<long double>(fit.coef[k]) * row[k];
    const long double r = static_cast<long double>(y[i]) - f;
    sse.add(static_cast<double>(r * r));
    const double fd = static_cast<double>(f) - ymean;
    ssr.add(fd * fd);
    if (!constant) sst.add(y[i] * y[i]);
  }
  fit.sse = sse.value();
  fit.ssr = ssr.value();
  fit.sst = constant ? gsl_stats_tss_m(y.data(), 1, n, ymean) : sst.value();
  fit.dfModel = static_cast<double>(constant ? p - 1 : p);
  fit.dfError = static_cast<double>(n - p);
  const double s2 = fit.sse / fit.dfError;
  fit.residualSD = std::sqrt(s2);
  fit.r2 = fit.sst > 0 ? 1 - fit.sse / fit.sst : kNaN;
  const double dfTotal = static_cast<double>(constant ? n - 1 : n);
  fit.adjr2 = fit.sst > 0 ? 1 - s2 / (fit.sst / dfTotal) : kNaN;
  if (fit.dfModel > 0 && s2 > 0) {
    fit.f = (fit.ssr / fit.dfModel) / s2;
    fit.pF = gsl_cdf_fdist_Q(fit.f, fit.dfModel, fit.dfError);
  } else {
    fit.f = fit.pF = kNaN;
  }
  // GSL scales its covariance by its own residual sum; ours is the one the
  // table reports.
  const double scale = chisq > 0 ? fit.sse / chisq : 0.0;
  for (size_t a = 0; a < p; ++a)
    for (size_t b = 0; b < p; ++b) fit.cov[a * p + b] = gsl_matrix_get(cov.get(), a, b) * scale;
  for (size_t j = 0; j < p; ++j) fit.stderror[j] = std::sqrt(std::max(0.0, fit.cov[j * p + j]));
  return fit;
}

double linear_predict(const LinearFit& fit, const double* row, double level, double* halfWidth) {
  const size_t p = fit.p;
  long double y = 0, v = 0;
  for (size_t a = 0; a < p; ++a) {
    y += static_cast<long double>(fit.coef[a]) * row[a];
    for (size_t b = 0; b < p; ++b)
      v += static_cast<long double>(row[a]) * fit.cov[a * p + b] * row[b];
  }
  if (halfWidth)
    *halfWidth = level > 0 ? t_two_sided(level, fit.dfError) *
                                 std::sqrt(std::max(0.0, static_cast<double>(v)))
                           : 0.0;
  return static_cast<double>(y);
}

}  // namespace qvint::num
