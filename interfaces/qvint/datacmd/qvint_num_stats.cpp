// Summaries, frequencies and correlations of plain double arrays.
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_statistics_double.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "qvint_num.h"

namespace qvint::num {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// GSL's default handler aborts the process; every routine here checks the
// status it answers instead.
[[maybe_unused]] const gsl_error_handler_t* g_handler = gsl_set_error_handler_off();
}  // namespace

double sum(const double* x, size_t n) {
  Accumulator a;
  for (size_t i = 0; i < n; ++i) a.add(x[i]);
  return a.value();
}

Summary summarize(double* x, size_t n, bool median) {
  Summary s;
  s.n = n;
  if (n == 0) return s;
  gsl_stats_minmax(&s.min, &s.max, x, 1, n);
  s.sum = sum(x, n);
  // The compensated mean, then one correction pass: the residual sum of the
  // deviations is what rounding left in the first mean.
  const double mean = s.sum / static_cast<double>(n);
  Accumulator d;
  for (size_t i = 0; i < n; ++i) d.add(x[i] - mean);
  s.mean = mean + d.value() / static_cast<double>(n);
  if (n >= 2) {
    s.variance = gsl_stats_variance_m(x, 1, n, s.mean);
    s.stddev = std::sqrt(s.variance);
    s.stderror = s.stddev / std::sqrt(static_cast<double>(n));
  } else {
    s.variance = s.stddev = s.stderror = kNaN;
  }
  s.median = median ? gsl_stats_median(x, 1, n) : kNaN;
  return s;
}

double t_two_sided(double level, double df) { return gsl_cdf_tdist_Pinv(0.5 + level / 2, df); }

double t_probability(double t, double df) { return 2 * gsl_cdf_tdist_Q(std::fabs(t), df); }

Interval mean_interval(const Summary& s, double level) {
  if (s.n < 2) return {kNaN, kNaN};
  const double h = t_two_sided(level, static_cast<double>(s.n - 1)) * s.stderror;
  return {s.mean - h, s.mean + h};
}

Histogram histogram(const double* x, size_t n, double lower, double upper, size_t count) {
  Histogram h;
  if (count == 0)
    count = n > 1 ? static_cast<size_t>(std::ceil(std::log2(static_cast<double>(n)))) + 1 : 1;
  h.lower.resize(count);
  h.upper.resize(count);
  h.counts.assign(count, 0);
  const double width = (upper - lower) / static_cast<double>(count);
  for (size_t k = 0; k < count; ++k) {
    // Edges from the bounds, not by adding widths, so the last edge is the
    // upper bound exactly.
    h.lower[k] = lower + width * static_cast<double>(k);
    h.upper[k] = k + 1 == count ? upper : lower + width * static_cast<double>(k + 1);
  }
  for (size_t i = 0; i < n; ++i) {
    const double v = x[i];
    if (v < lower || v > upper) {
      ++h.outside;
      continue;
    }
    size_t k = width > 0 ? static_cast<size_t>((v - lower) / width) : 0;
    if (k >= count) k = count - 1;
    // The computed interval is one off where v lies on an edge.
    while (k > 0 && v < h.lower[k]) --k;
    while (k + 1 < count && v >= h.upper[k]) ++k;
    h.counts[k] += 1;
  }
  return h;
}

std::vector<double> correlations(const std::vector<std::vector<double>>& columns) {
  const size_t k = columns.size();
  std::vector<double> r(k * k, kNaN);
  for (size_t i = 0; i < k; ++i)
    for (size_t j = i; j < k; ++j) {
      const size_t n = columns[i].size();
      double v =
          i == j ? 1.0 : gsl_stats_correlation(columns[i].data(), 1, columns[j].data(), 1, n);
      // A constant column has no correlation.
      if (i == j && n > 1 && gsl_stats_variance(columns[i].data(), 1, n) == 0) v = kNaN;
      r[i * k + j] = r[j * k + i] = v;
    }
  return r;
}

}  // namespace qvint::num
