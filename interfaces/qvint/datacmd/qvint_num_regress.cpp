// Linear least squares through the balanced SVD of the design (GSL), with
// the residual and regression sums of squares summed again from the
// residuals so that a fit close to exact keeps its digits. A design so
// ill-conditioned that double leaves too few digits (high polynomial orders)
// is solved again by Householder QR in quadruple precision: with 113 bits a
// condition number of 1e15 still leaves the whole double result.
#include <gsl/gsl_blas.h>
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
// The relative error a double solution may have past which the fit is
// solved again in quadruple precision: about twelve digits kept. The bound
// is normwise; a coefficient of a small column can do worse (an exact
// polynomial fit keeps nine digits in double), so a design small enough
// that its quadruple solution costs little (n p^2 below the budget: about
// 50 ms, quadruple arithmetic being done in software) always takes it.
constexpr double kQuadAbove = 1e-12;
constexpr double kQuadBudget = 1e5;

using Quad = __float128;

Quad QuadSqrt(Quad a) {
  if (!(a > 0)) return 0;
  // Newton's iteration from the double root doubles its digits each step.
  Quad r = std::sqrt(static_cast<double>(a));
  for (int i = 0; i < 3; ++i) r = (r + a / r) / 2;
  return r;
}

// The least-squares solution of A b = y (A n x p, column-major here so a
// column's reflection walks memory in order) by Householder QR; answers
// false when R has a zero on its diagonal. Also gives R's inverse (upper,
// p x p) for the covariance and the fitted values.
bool QuadLeastSquares(std::vector<Quad>& A, size_t n, size_t p, std::vector<Quad> y,
                      std::vector<Quad>& b, std::vector<Quad>& rinv) {
  auto at = [&](size_t i, size_t k) -> Quad& { return A[k * n + i]; };
  std::vector<Quad> v(n);
  for (size_t k = 0; k < p; ++k) {
    Quad norm = 0;
    for (size_t i = k; i < n; ++i) norm += at(i, k) * at(i, k);
    norm = QuadSqrt(norm);
    if (norm == 0) return false;
    const Quad alpha = at(k, k) > 0 ? -norm : norm;
    for (size_t i = k; i < n; ++i) v[i] = at(i, k);
    v[k] -= alpha;
    Quad vv = 0;
    for (size_t i = k; i < n; ++i) vv += v[i] * v[i];
    auto reflect = [&](Quad* col) {
      Quad d = 0;
      for (size_t i = k; i < n; ++i) d += v[i] * col[i];
      d = 2 * d / vv;
      for (size_t i = k; i < n; ++i) col[i] -= d * v[i];
    };
    for (size_t j = k; j < p; ++j) reflect(&A[j * n]);
    reflect(y.data());
  }
  b.assign(p, 0);
  for (size_t k = p; k-- > 0;) {
    Quad t = y[k];
    for (size_t j = k + 1; j < p; ++j) t -= at(k, j) * b[j];
    b[k] = t / at(k, k);
  }
  rinv.assign(p * p, 0);
  for (size_t c = 0; c < p; ++c) {
    rinv[c * p + c] = 1 / at(c, c);
    for (size_t r = c; r-- > 0;) {
      Quad t = 0;
      for (size_t j = r + 1; j <= c; ++j) t += at(r, j) * rinv[j * p + c];
      rinv[r * p + c] = -t / at(r, r);
    }
  }
  return true;
}

// Solves the fit again in quadruple precision: coefficients, the unscaled
// covariance (R'R)^-1 and the fitted values. False when the design is
// singular even there.
bool QuadFit(const std::vector<double>& design, size_t n, size_t p, const std::vector<double>& y,
             bool constant, const PowerDesign* powers, std::vector<double>& coef,
             std::vector<double>& unscaledCov, std::vector<Quad>& fitted) {
  std::vector<Quad> A(n * p), yq(y.begin(), y.end());
  const bool rebuild = powers && powers->variables &&
                       powers->variables->size() == n * powers->m &&
                       p == powers->m * powers->order + (constant ? 1 : 0);
  for (size_t i = 0; i < n; ++i) {
    if (!rebuild) {
      for (size_t k = 0; k < p; ++k) A[k * n + i] = design[i * p + k];
      continue;
    }
    size_t k = 0;
    if (constant) A[k++ * n + i] = 1;
    for (size_t j = 0; j < powers->m; ++j) {
      const Quad x = (*powers->variables)[i * powers->m + j];
      Quad power = 1;
      for (size_t e = 0; e < powers->order; ++e) A[k++ * n + i] = power *= x;
    }
  }
  const std::vector<Quad> original = A;
  std::vector<Quad> b, rinv;
  if (!QuadLeastSquares(A, n, p, yq, b, rinv)) return false;
  coef.resize(p);
  for (size_t k = 0; k < p; ++k) coef[k] = static_cast<double>(b[k]);
  unscaledCov.assign(p * p, 0);
  for (size_t a = 0; a < p; ++a)
    for (size_t c = 0; c < p; ++c) {
      Quad t = 0;
      for (size_t j = std::max(a, c); j < p; ++j) t += rinv[a * p + j] * rinv[c * p + j];
      unscaledCov[a * p + c] = static_cast<double>(t);
    }
  fitted.assign(n, 0);
  for (size_t k = 0; k < p; ++k)
    for (size_t i = 0; i < n; ++i) fitted[i] += original[k * n + i] * b[k];
  return true;
}
}  // namespace

LinearFit linear_fit(const std::vector<double>& design, size_t p, const std::vector<double>& y,
                     bool constant, const PowerDesign* powers) {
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
  // A least-squares solution's relative error grows with the condition
  // number k as eps * (k + k^2 * |r| / |y|): a noisy fit (the residual as
  // large as the data) loses twice the digits of an exact one.
  const double rcond = gsl_multifit_linear_rcond(w.get());
  const double ynorm = gsl_blas_dnrm2(&yv.vector);
  const double kappa = rcond > 0 ? 1 / rcond : std::numeric_limits<double>::infinity();
  const double rho = ynorm > 0 ? std::sqrt(std::max(chisq, 0.0)) / ynorm : 0.0;
  const bool quad = static_cast<double>(n) * static_cast<double>(p * p) <= kQuadBudget ||
                    GSL_DBL_EPSILON * (kappa + kappa * kappa * rho) > kQuadAbove;
  w.reset();

  LinearFit fit;
  fit.n = n;
  fit.p = p;
  fit.constant = constant;
  fit.coef.resize(p);
  fit.stderror.resize(p);
  fit.cov.resize(p * p);
  for (size_t j = 0; j < p; ++j) fit.coef[j] = gsl_vector_get(c.get(), j);
  std::vector<double> unscaledCov;
  std::vector<Quad> fitted;
  if (quad && !QuadFit(design, n, p, y, constant, powers, fit.coef, unscaledCov, fitted))
    throw NumError{kMsgSingular, {"Regress"}};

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
    long double f = 0;
    if (quad) {
      f = static_cast<long double>(fitted[i]);
    } else {
      const double* row = design.data() + i * p;
      for (size_t k = 0; k < p; ++k) f += static_cast<long double>(fit.coef[k]) * row[k];
    }
    const long double r = quad ? static_cast<long double>(y[i] - fitted[i])
                               : static_cast<long double>(y[i]) - f;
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
  const double scale = quad ? s2 : chisq > 0 ? fit.sse / chisq : 0.0;
  for (size_t a = 0; a < p; ++a)
    for (size_t b = 0; b < p; ++b)
      fit.cov[a * p + b] = (quad ? unscaledCov[a * p + b] : gsl_matrix_get(cov.get(), a, b)) * scale;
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
