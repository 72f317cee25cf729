// Nonlinear least squares: GSL's trust-region Levenberg-Marquardt with
// More's scaling, a QR solver and central-difference Jacobians (the model is
// a script expression, so it has no derivatives of its own).
#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_statistics_double.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "qvint_num.h"

namespace qvint::num {

namespace {

struct Problem {
  const ModelFn* model;
  const std::vector<double>* y;
  std::vector<double> values;
};

// A point where the model cannot be evaluated gets residuals so large that
// the step to it is refused and the trust region shrinks.
constexpr double kRefused = 1e100;

int Residuals(const gsl_vector* b, void* data, gsl_vector* f) {
  auto* pr = static_cast<Problem*>(data);
  const size_t n = pr->y->size();
  bool ok = (*pr->model)(b->data, pr->values.data());
  for (size_t i = 0; i < n && ok; ++i) ok = std::isfinite(pr->values[i]);
  for (size_t i = 0; i < n; ++i) gsl_vector_set(f, i, ok ? pr->values[i] - (*pr->y)[i] : kRefused);
  return GSL_SUCCESS;
}

// Where the iteration stopped, the parameter whose effect on the model has
// vanished next to the others' (its Jacobian column, scaled by its size, at
// rounding level), said as "the model no longer depends on b2 (= 114.8) where
// the iteration stopped"; empty when every parameter still counts.
std::string FlatParameter(gsl_multifit_nlinear_workspace* w, size_t p,
                          const std::vector<std::string>& names) {
  const gsl_matrix* J = gsl_multifit_nlinear_jac(w);
  const gsl_vector* b = gsl_multifit_nlinear_position(w);
  std::vector<double> effect(p);
  double largest = 0;
  for (size_t j = 0; j < p; ++j) {
    gsl_vector_const_view col = gsl_matrix_const_column(J, j);
    const double size = std::max(std::fabs(gsl_vector_get(b, j)), 1e-300);
    effect[j] = gsl_blas_dnrm2(&col.vector) * size;
    largest = std::max(largest, effect[j]);
  }
  if (!(largest > 0)) return "the model does not depend on its parameters where the iteration stopped";
  for (size_t j = 0; j < p; ++j)
    if (!(effect[j] > std::sqrt(GSL_DBL_EPSILON) * largest)) {
      char value[32];
      std::snprintf(value, sizeof value, "%.6g", gsl_vector_get(b, j));
      const std::string name = j < names.size() ? names[j] : "parameter " + std::to_string(j + 1);
      return "the model no longer depends on " + name + " (= " + value +
             ") where the iteration stopped";
    }
  return {};
}

}  // namespace

NonlinFit nonlin_fit(const ModelFn& model, const std::vector<double>& y,
                     const std::vector<double>& start, const NonlinOptions& options) {
  const size_t n = y.size(), p = start.size();
  if (p == 0) throw NumError{kMsgSingular, {"NonlinLS"}};
  if (n <= p)
    throw NumError{kMsgTooFewValues,
                   {"NonlinLS", std::to_string(p + 1), "the data", std::to_string(n)}};
  Problem pr{&model, &y, std::vector<double>(n)};
  if (!model(start.data(), pr.values.data()))
    throw NumError{kMsgNoConvergence,
                   {"NonlinLS", "the model cannot be evaluated at the starting values"}};

  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = Residuals;
  fdf.df = nullptr;
  fdf.fvv = nullptr;
  fdf.n = n;
  fdf.p = p;
  fdf.params = &pr;
  auto freeW = [](gsl_multifit_nlinear_workspace* w) { gsl_multifit_nlinear_free(w); };
  using Workspace = std::unique_ptr<gsl_multifit_nlinear_workspace, decltype(freeW)>;
  const double tol = options.tolerance > 0 ? options.tolerance : 1e-12;
  std::vector<double> weights = options.weights;
  int info = 0;
  // One run of the iteration from the start with the given trust-region
  // method: its status, and the workspace holding where it stopped.
  auto solve = [&](const gsl_multifit_nlinear_trs* trs, int& status) {
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    params.trs = trs;
    params.scale = gsl_multifit_nlinear_scale_more;
    params.solver = gsl_multifit_nlinear_solver_qr;
    params.fdtype = GSL_MULTIFIT_NLINEAR_CTRDIFF;
    // The step that balances truncation and rounding for central differences.
    params.h_df = std::cbrt(GSL_DBL_EPSILON);
    Workspace w(gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p), freeW);
    if (!w) throw std::bad_alloc();
    gsl_vector_const_view b0 = gsl_vector_const_view_array(start.data(), p);
    if (!weights.empty()) {
      gsl_vector_view wv = gsl_vector_view_array(weights.data(), n);
      status = gsl_multifit_nlinear_winit(&b0.vector, &wv.vector, &fdf, w.get());
    } else {
      status = gsl_multifit_nlinear_init(&b0.vector, &fdf, w.get());
    }
    if (status != GSL_SUCCESS) throw NumError{kMsgNoConvergence, {"NonlinLS", gsl_strerror(status)}};
    // GSL scales its gradient test by the cost, so a large residual passes it
    // far from any minimum: only the step decides.
    status = gsl_multifit_nlinear_driver(options.maxIterations, tol, 0.0, tol, nullptr, nullptr,
                                         &info, w.get());
    const gsl_vector* f = gsl_multifit_nlinear_residual(w.get());
    double chisq = 0;
    gsl_blas_ddot(f, f, &chisq);
    // No further progress at a point the model holds is where rounding stops
    // the iteration: the fit is as good as the data allow.
    if (status == GSL_ENOPROG && gsl_multifit_nlinear_niter(w.get()) > 0 && chisq < kRefused)
      status = GSL_SUCCESS;
    return w;
  };
  int status = GSL_SUCCESS;
  Workspace w = solve(gsl_multifit_nlinear_trs_lm, status);
  // A small step is no convergence where the model has stopped depending
  // on a parameter (an exponential's rate run off to where the term is
  // gone): the steps shrink on a plateau, not at a minimum. The steps with
  // geodesic acceleration follow the valley's curve and mostly keep out of
  // such plateaus; if they too end on one, the fit says so.
  std::string flat = status == GSL_SUCCESS ? FlatParameter(w.get(), p, options.names) : std::string();
  if (!flat.empty()) {
    int again = GSL_SUCCESS;
    Workspace accelerated = solve(gsl_multifit_nlinear_trs_lmaccel, again);
    if (again == GSL_SUCCESS) {
      std::string flatAgain = FlatParameter(accelerated.get(), p, options.names);
      if (flatAgain.empty()) {
        w = std::move(accelerated);
        flat.clear();
      }
    }
  }
  if (!flat.empty()) throw NumError{kMsgNoConvergence, {"NonlinLS", flat}};

  NonlinFit fit;
  fit.n = n;
  fit.p = p;
  fit.iterations = gsl_multifit_nlinear_niter(w.get());
  const gsl_vector* b = gsl_multifit_nlinear_position(w.get());
  const gsl_vector* f = gsl_multifit_nlinear_residual(w.get());
  double chisq = 0;
  gsl_blas_ddot(f, f, &chisq);
  if (status != GSL_SUCCESS) {
    const std::string why =
        status == GSL_EMAXITER
            ? "no convergence after " + std::to_string(fit.iterations) +
                  " iterations (MaxIterations)"
            : gsl_strerror(status);
    throw NumError{kMsgNoConvergence, {"NonlinLS", why}};
  }
  fit.stopReason = info == 1 ? "small step" : "no progress";
  fit.coef.assign(b->data, b->data + p);
  fit.sse = chisq;
  fit.dfError = static_cast<double>(n - p);
  const double s2 = chisq / fit.dfError;
  fit.residualSD = std::sqrt(s2);
  const gsl_matrix* J = gsl_multifit_nlinear_jac(w.get());
  auto freeM = [](gsl_matrix* m) { gsl_matrix_free(m); };
  std::unique_ptr<gsl_matrix, decltype(freeM)> cov(gsl_matrix_alloc(p, p), freeM);
  if (!cov) throw std::bad_alloc();
  if (gsl_multifit_nlinear_covar(J, 0.0, cov.get()) != GSL_SUCCESS)
    throw NumError{kMsgSingular, {"NonlinLS"}};
  fit.cov.resize(p * p);
  fit.stderror.resize(p);
  for (size_t a = 0; a < p; ++a)
    for (size_t c = 0; c < p; ++c) fit.cov[a * p + c] = gsl_matrix_get(cov.get(), a, c) * s2;
  for (size_t a = 0; a < p; ++a) fit.stderror[a] = std::sqrt(std::max(0.0, fit.cov[a * p + a]));
  // The Jacobian of the residuals is the model's: weights scaled it by
  // their square roots.
  fit.jacobian.resize(n * p);
  for (size_t i = 0; i < n; ++i) {
    const double s = weights.empty() ? 1.0 : std::sqrt(weights[i]);
    for (size_t a = 0; a < p; ++a)
      fit.jacobian[i * p + a] = s > 0 ? gsl_matrix_get(J, i, a) / s : 0.0;
  }
  const double sst = gsl_stats_tss(y.data(), 1, n);
  fit.r2 = sst > 0 ? 1 - chisq / sst : std::numeric_limits<double>::quiet_NaN();
  return fit;
}

}  // namespace qvint::num
