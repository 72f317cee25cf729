// The numerical routines against NIST's certified values, each dataset read
// in double: at least 9 correct digits for the summaries, ANOVA and linear
// regression, 6 for the nonlinear fits from both of NIST's starting points.
// The routines' refusals (too few values, a singular design, no
// convergence) and the small cases whose answers are known exactly.
#include "qvint_num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "nist.h"

using namespace qvint::num;

namespace {

std::string Path(const std::string& name) {
  return std::string(QVINT_TEST_DIR) + "/strd/" + name + ".dat";
}

// Each comparison prints its LRE: the figures of docs/data-commands.md.
#define EXPECT_LRE(value, certified, digits)                                              \
  do {                                                                                    \
    const double l_ = nist::LRE(value, certified);                                        \
    std::printf("LRE %-22s %5.1f\n", #value, l_);                                         \
    EXPECT_GE(l_, digits) << #value << " = " << (value) << ", certified " << (certified); \
  } while (0)

// ---------------------------------------------------------------- summaries

TEST(NumericalNist, UnivariateSummaries) {
  for (const char* name : {"NumAcc1", "Lottery", "Michelso"}) {
    SCOPED_TRACE(name);
    nist::File f(Path(name));
    std::vector<double> x = f.Column(0);
    ASSERT_FALSE(x.empty());
    Summary s = summarize(x.data(), x.size(), true);
    EXPECT_LRE(s.mean, f.Line("Sample Mean").at(0), 9);
    EXPECT_LRE(s.stddev, f.Line("Sample Standard Deviation").at(0), 9);
    EXPECT_EQ(s.n, f.Line("Number of Observations").at(0));
  }
}

TEST(Numerical, SummaryOfKnownValues) {
  std::vector<double> x{4, 1, 3, 2};
  Summary s = summarize(x.data(), x.size(), true);
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.max, 4);
  EXPECT_EQ(s.sum, 10);
  EXPECT_EQ(s.mean, 2.5);
  EXPECT_DOUBLE_EQ(s.variance, 5.0 / 3.0);
  EXPECT_DOUBLE_EQ(s.stderror, std::sqrt(5.0 / 3.0) / 2);
  EXPECT_EQ(s.median, 2.5);
  Interval ci = mean_interval(s, 0.95);
  // t(0.975, 3) = 3.182446305284263
  EXPECT_NEAR(ci.upper - s.mean, 3.182446305284263 * s.stderror, 1e-12);
  std::vector<double> one{7};
  Summary t = summarize(one.data(), 1, true);
  EXPECT_EQ(t.mean, 7);
  EXPECT_TRUE(std::isnan(t.variance));
}

TEST(Numerical, CompensatedSumKeepsWhatNaiveSummingLoses) {
  std::vector<double> x{1e16, 1.0, -1e16, 1.0};
  EXPECT_EQ(sum(x.data(), x.size()), 2.0);
}

// ---------------------------------------------------------------- frequencies and correlations

TEST(Numerical, HistogramEdgesAndCounts) {
  struct Case {
    std::vector<double> x;
    double lo, hi;
    size_t count;
    std::vector<double> counts;
    size_t outside;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4}, 0, 4, 2, {2, 3}, 0},                 // 2 lies on the edge: upper interval
      {{0, 1, 2, 3, 4}, 0, 4, 4, {1, 1, 1, 2}, 0},           // the last interval is closed
      {{-1, 0.5, 9}, 0, 1, 1, {1}, 2},                       // outside values are counted apart
      {{1, 2, 3, 4, 5, 6, 7, 8}, 1, 8, 0, {2, 2, 2, 2}, 0},  // Sturges: 8 values, 4 intervals
  };
  for (const Case& c : cases) {
    Histogram h = histogram(c.x.data(), c.x.size(), c.lo, c.hi, c.count);
    EXPECT_EQ(h.counts, c.counts);
    EXPECT_EQ(h.outside, c.outside);
    EXPECT_EQ(h.lower.front(), c.lo);
    EXPECT_EQ(h.upper.back(), c.hi);
  }
}

TEST(Numerical, CorrelationMatrix) {
  std::vector<std::vector<double>> cols{{1, 2, 3, 4}, {2, 4, 6, 8}, {4, 3, 2, 1}, {5, 5, 5, 5}};
  std::vector<double> r = correlations(cols);
  EXPECT_DOUBLE_EQ(r[0 * 4 + 1], 1.0);
  EXPECT_DOUBLE_EQ(r[0 * 4 + 2], -1.0);
  EXPECT_DOUBLE_EQ(r[2 * 4 + 0], -1.0);
  EXPECT_EQ(r[0 * 4 + 0], 1.0);
  EXPECT_TRUE(std::isnan(r[3 * 4 + 3]));  // a constant column
  EXPECT_TRUE(std::isnan(r[0 * 4 + 3]));
}

// ---------------------------------------------------------------- ANOVA

TEST(NumericalNist, OneWayAnova) {
  for (const char* name : {"SiRstv", "SmLs01"}) {
    SCOPED_TRACE(name);
    nist::File f(Path(name));
    std::map<int, std::vector<double>> byLevel;
    for (const auto& row : f.data) byLevel[static_cast<int>(row.at(0))].push_back(row.at(1));
    std::vector<std::vector<double>> groups;
    for (auto& [level, values] : byLevel) groups.push_back(values);
    Anova a = anova_oneway(groups);
    ASSERT_EQ(a.terms.size(), 3u);
    std::vector<double> between = f.Line("Between"), within = f.Line("Within");
    EXPECT_EQ(a.terms[0].df, between.at(0));
    EXPECT_LRE(a.terms[0].ss, between.at(1), 9);
    EXPECT_LRE(a.terms[0].ms, between.at(2), 9);
    EXPECT_LRE(a.terms[0].f, between.at(3), 9);
    EXPECT_EQ(a.terms[1].df, within.at(0));
    EXPECT_LRE(a.terms[1].ss, within.at(1), 9);
    EXPECT_LRE(a.terms[1].ms, within.at(2), 9);
    EXPECT_LRE(a.r2, f.Line("Certified R-Squared").at(0), 9);
    EXPECT_LRE(a.residualSD, f.Line("Standard Deviation").at(0), 9);
    // The main-effects route gives the one-way table too.
    std::vector<double> y;
    std::vector<int> level;
    int k = 0;
    for (auto& [l, values] : byLevel) {
      for (double v : values) {
        y.push_back(v);
        level.push_back(k);
      }
      ++k;
    }
    Anova m = anova_main_effects(y, {level}, {"Factor"});
    EXPECT_LRE(m.terms[0].ss, between.at(1), 9);
    EXPECT_LRE(m.terms[1].ss, within.at(1), 9);
  }
}

TEST(Numerical, TwoFactorMainEffectsOfABalancedDesign) {
  // y = row effect + column effect exactly, plus a known disturbance in one
  // cell: the sequential sums of squares of a balanced design are the
  // classical ones.
  std::vector<double> y{1, 2, 3, 2, 3, 4};
  std::vector<int> a{0, 0, 0, 1, 1, 1}, b{0, 1, 2, 0, 1, 2};
  Anova m = anova_main_effects(y, {a, b}, {"A", "B"});
  ASSERT_EQ(m.terms.size(), 4u);
  EXPECT_EQ(m.terms[0].source, "A");
  EXPECT_EQ(m.terms[0].df, 1);
  EXPECT_NEAR(m.terms[0].ss, 1.5, 1e-12);
  EXPECT_EQ(m.terms[1].df, 2);
  EXPECT_NEAR(m.terms[1].ss, 4.0, 1e-12);
  EXPECT_EQ(m.terms[2].source, "Error");
  EXPECT_NEAR(m.terms[2].ss, 0.0, 1e-12);
  EXPECT_EQ(m.terms[3].df, 5);
}

TEST(Numerical, AnovaRefusesOneGroup) {
  try {
    anova_oneway({{1, 2, 3}});
    FAIL();
  } catch (const NumError& e) {
    EXPECT_EQ(e.id, kMsgTooFewValues);
  }
}

// ---------------------------------------------------------------- linear regression

struct LinearCase {
  const char* name;
  int order;  // polynomial order in the one predictor, or 0: every column a predictor
  bool constant;
};

TEST(NumericalNist, LinearRegression) {
  // Filip and the Wampler sets are polynomials whose designs are so
  // ill-conditioned (to 1e15) that a plain double solution keeps a few
  // digits at best.
  const LinearCase cases[] = {{"Norris", 1, true},    {"Pontius", 2, true},   {"NoInt1", 1, false},
                              {"Longley", 0, true},   {"Filip", 10, true},    {"Wampler1", 5, true},
                              {"Wampler2", 5, true},  {"Wampler3", 5, true},  {"Wampler4", 5, true},
                              {"Wampler5", 5, true}};
  for (const LinearCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::printf("%s\n", c.name);
    nist::File f(Path(c.name));
    std::vector<double> y = f.Column(0);
    const size_t n = y.size();
    const size_t predictors = c.order ? static_cast<size_t>(c.order) : f.data[0].size() - 1;
    const size_t p = predictors + (c.constant ? 1 : 0);
    std::vector<double> design;
    for (size_t i = 0; i < n; ++i) {
      if (c.constant) design.push_back(1);
      for (size_t k = 1; k <= predictors; ++k)
        design.push_back(c.order ? std::pow(f.data[i][1], static_cast<double>(k)) : f.data[i][k]);
    }
    std::vector<double> x = f.Column(1);
    const PowerDesign powers{&x, 1, static_cast<size_t>(c.order)};
    LinearFit fit = linear_fit(design, p, y, c.constant, c.order ? &powers : nullptr);
    ASSERT_EQ(fit.coef.size(), p);
    for (size_t j = 0; j < p; ++j) {
      std::vector<double> b = f.Line("B" + std::to_string(j + (c.constant ? 0 : 1)));
      ASSERT_EQ(b.size(), 2u);
      SCOPED_TRACE("B" + std::to_string(j));
      EXPECT_LRE(fit.coef[j], b[0], 9);
      EXPECT_LRE(fit.stderror[j], b[1], 9);
    }
    EXPECT_LRE(fit.residualSD, f.Line("Standard Deviation").at(0), 9);
    EXPECT_LRE(fit.r2, f.Line("R-Squared").at(0), 9);
    std::vector<double> reg = f.Line("Regression"), res = f.Line("Residual");
    EXPECT_EQ(fit.dfModel, reg.at(0));
    EXPECT_LRE(fit.ssr, reg.at(1), 9);
    // An exact fit (Wampler1) has no F statistic: NIST writes Infinity.
    if (reg.size() > 3) EXPECT_LRE(fit.f, reg.at(3), 9);
    else EXPECT_FALSE(std::isfinite(fit.f) && fit.f < 1e30) << fit.f;
    EXPECT_EQ(fit.dfError, res.at(0));
    EXPECT_LRE(fit.sse, res.at(1), 9);
  }
}

TEST(Numerical, SingularDesignAndTooFewRows) {
  // Two equal predictor columns determine no coefficients.
  std::vector<double> design{1, 1, 1, 1, 2, 2, 1, 3, 3, 1, 4, 4};
  std::vector<double> y{1, 2, 3, 5};
  try {
    linear_fit(design, 3, y, true);
    FAIL();
  } catch (const NumError& e) {
    EXPECT_EQ(e.id, kMsgSingular);
  }
  try {
    linear_fit({1, 1, 1, 2}, 2, {1, 2}, true);
    FAIL();
  } catch (const NumError& e) {
    EXPECT_EQ(e.id, kMsgTooFewValues);
  }
}

TEST(Numerical, PredictionBandOfAnExactLine) {
  std::vector<double> design{1, 0, 1, 1, 1, 2, 1, 3};
  std::vector<double> y{1, 3, 5.5, 7};
  LinearFit fit = linear_fit(design, 2, y, true);
  const double row[2] = {1, 1.5};
  double half = 0;
  const double yhat = linear_predict(fit, row, 0.95, &half);
  EXPECT_NEAR(yhat, fit.coef[0] + 1.5 * fit.coef[1], 1e-12);
  // At the mean of x the band is t * s / sqrt(n).
  EXPECT_NEAR(half, t_two_sided(0.95, 2) * fit.residualSD / 2, 1e-12);
}

// ---------------------------------------------------------------- nonlinear regression

struct NonlinCase {
  const char* name;
  std::function<double(const double* b, double x)> f;
};

TEST(NumericalNist, NonlinearFitsFromBothStarts) {
  const NonlinCase cases[] = {
      {"Misra1a", [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }},
      {"Chwirut2",
       [](const double* b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); }},
      {"DanWood", [](const double* b, double x) { return b[0] * std::pow(x, b[1]); }},
      {"Thurber",
       [](const double* b, double x) {
         return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) /
                (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
       }},
      // From its first start the plain iteration runs b2 off until the
      // exponential has vanished and stalls there.
      {"BoxBOD", [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }},
      // The slow ones: hundreds of iterations from the first start.
      {"Bennett5", [](const double* b, double x) { return b[0] * std::pow(b[1] + x, -1 / b[2]); }},
      {"MGH17",
       [](const double* b, double x) {
         return b[0] + b[1] * std::exp(-x * b[3]) + b[2] * std::exp(-x * b[4]);
       }},
  };
  for (const NonlinCase& c : cases) {
    std::printf("%s\n", c.name);
    nist::File f(Path(c.name));
    std::vector<double> y = f.Column(0), x = f.Column(1);
    std::vector<std::vector<double>> params;
    for (int j = 1; !f.Line("b" + std::to_string(j) + " =").empty(); ++j)
      params.push_back(f.Line("b" + std::to_string(j) + " ="));
    ASSERT_FALSE(params.empty());
    ModelFn model = [&](const double* b, double* out) {
      for (size_t i = 0; i < x.size(); ++i) out[i] = c.f(b, x[i]);
      return true;
    };
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(std::string(c.name) + " start " + std::to_string(start + 1));
      std::vector<double> b0;
      for (const auto& p : params) b0.push_back(p.at(static_cast<size_t>(start)));
      NonlinFit fit = nonlin_fit(model, y, b0, {});
      for (size_t j = 0; j < params.size(); ++j) {
        SCOPED_TRACE("b" + std::to_string(j + 1));
        EXPECT_LRE(fit.coef[j], params[j].at(2), 6);
        EXPECT_LRE(fit.stderror[j], params[j].at(3), 6);
      }
      EXPECT_LRE(fit.sse, f.Line("Residual Sum of Squares:").at(0), 6);
      EXPECT_LRE(fit.residualSD, f.Line("Residual Standard Deviation:").at(0), 6);
      EXPECT_GT(fit.iterations, 0u);
    }
  }
}

TEST(Numerical, AStallWhereTheModelNoLongerDependsOnAParameterIsNoConvergence) {
  // b2's term is gone at every x once b2 is large: the iteration ends on
  // that plateau from this start whichever steps it takes.
  const std::vector<double> x{1, 2, 3, 5, 7, 10}, y{109, 149, 149, 191, 213, 224};
  ModelFn model = [&](const double* b, double* out) {
    for (size_t i = 0; i < x.size(); ++i) out[i] = b[0] + 0 * b[1] + std::exp(-b[1] * 50 * x[i]);
    return true;
  };
  NonlinOptions o;
  o.names = {"b1", "b2"};
  try {
    NonlinFit fit = nonlin_fit(model, y, {1, 1}, o);
    FAIL() << fit.coef[0] << ", " << fit.coef[1] << ": " << fit.stopReason;
  } catch (const NumError& e) {
    EXPECT_EQ(e.id, kMsgNoConvergence);
    EXPECT_NE(e.args.at(1).find("no longer depends on b2"), std::string::npos) << e.args.at(1);
  }
}

TEST(Numerical, NonlinearRefusals) {
  std::vector<double> y{1, 2, 3, 4};
  ModelFn never = [](const double*, double*) { return false; };
  try {
    nonlin_fit(never, y, {1}, {});
    FAIL();
  } catch (const NumError& e) {
    EXPECT_EQ(e.id, kMsgNoConvergence);
  }
  // exp(b x) cannot reach these values in 2 iterations.
  ModelFn slow = [](const double* b, double* out) {
    for (int i = 0; i < 4; ++i) out[i] = std::exp(b[0] * (i + 1));
    return true;
  };
  NonlinOptions o;
  o.maxIterations = 2;
  try {
    NonlinFit fit = nonlin_fit(slow, {1e3, 1e6, 1e9, 1e12}, {0.01}, o);
    FAIL() << fit.coef[0] << " after " << fit.iterations << ": " << fit.stopReason;
  } catch (const NumError& e) {
    EXPECT_EQ(e.id, kMsgNoConvergence);
    EXPECT_NE(e.args.at(1).find("2 iterations"), std::string::npos) << e.args.at(1);
  }
}

}  // namespace
