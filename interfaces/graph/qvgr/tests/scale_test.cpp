// Axis scales: round steps, autoscaled ranges, ticks and their labels.
#include <gtest/gtest.h>

#include <cmath>

#include "qvscale2d.h"

using namespace qvgr;

TEST(AxisScales, NiceStepsAreOneTwoOrFiveTimesAPowerOfTen) {
  // n is the number of intervals aimed at, not a limit: 100 / 4 = 25 becomes 20, and 3 / 1 becomes
  // 5, the nearer round step in ratio. Reversed ends count by their distance, an empty or infinite
  // range gives 1, and n = 0 works like 1.
  struct Case {
    int n;
    double lo, hi, step;
  } cases[] = {
      {5, 0, 10, 2},      {5, 0, 1, 0.2},   {10, 0, 1, 0.1},  {5, 0, 7, 1},
      {4, -3, 97, 20},    {5, 0.001, 0.0042, 0.0005}, {1, 0, 3, 5}, {5, 10, 0, 2},
      {5, 4, 4, 1},       {5, 0, INFINITY, 1}, {0, 0, 10, 10},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(NiceStep(c.n, c.lo, c.hi), c.step, c.step * 1e-9) << c.n << " " << c.lo << ".." << c.hi;
}

TEST(AxisScales, AutoscaleRoundsOutToWholeSteps) {
  // Linear ends go out to whole steps: 0..9 with a step of 2 ends at 10. A single value gets room
  // on both sides (5 gives 4..6). Logarithmic ends go out to whole decades, ignoring values that
  // are not positive, and their step counts decades: 15 decades take a step of 2 without moving
  // the ends.
  struct Case {
    std::vector<double> values;
    bool zero, log;
    double from, to, step;
  } cases[] = {
      {{3, 9}, false, false, 3, 9, 1},
      {{0.13, 0.87}, false, false, 0.1, 0.9, 0.1},
      {{3, 9}, true, false, 0, 10, 2},
      {{-4, -1}, true, false, -4, 0, 1},
      {{5}, false, false, 4, 6, 0.5},
      {{0}, false, false, -1, 1, 0.5},
      {{}, false, false, 0, 1, 0.2},
      {{2, 3000}, false, true, 1, 10000, 1},
      {{-5, 0.05, 40}, false, true, 0.01, 100, 1},
      {{}, false, true, 1, 10, 1},
      {{1e-3, 1e12}, false, true, 1e-3, 1e12, 2},
  };
  for (const Case& c : cases) {
    DataExtent e;
    for (double v : c.values) e.Add(v);
    e.includeZero = c.zero;
    AxisScale s = AutoScale(e, c.log);
    // The small absolute term lets an expected 0 pass despite rounding, as the relative tolerance
    // alone would be 0 there.
    EXPECT_NEAR(s.from, c.from, std::fabs(c.from) * 1e-9 + 1e-12) << c.values.size();
    EXPECT_NEAR(s.to, c.to, std::fabs(c.to) * 1e-9);
    EXPECT_NEAR(s.step, c.step, 1e-12);
    EXPECT_EQ(s.log, c.log);
  }
}

TEST(AxisScales, FixedScalesKeepTheirEnds) {
  AxisScale s;
  // The ends stay in the order given, so a reversed axis keeps from above to.
  ASSERT_TRUE(FixedScale(10, 0, 2.5, false, &s));
  EXPECT_EQ(s.from, 10);
  EXPECT_EQ(s.to, 0);
  EXPECT_EQ(s.step, 2.5);
  ASSERT_TRUE(FixedScale(0, 7, 0, false, &s));
  EXPECT_EQ(s.step, 1) << "a round step when none is given";
  ASSERT_TRUE(FixedScale(0, 1, 1e-9, false, &s));
  EXPECT_EQ(s.step, 0.2) << "a step of too many ticks is replaced";
  EXPECT_FALSE(FixedScale(0, 10, 1, true, &s)) << "a log axis cannot reach 0";
  EXPECT_FALSE(FixedScale(3, 3, 1, false, &s));
  EXPECT_FALSE(FixedScale(NAN, 3, 1, false, &s));
}

TEST(AxisScales, TicksAndLabels) {
  AxisScale lin;
  ASSERT_TRUE(FixedScale(-1, 1, 0.5, false, &lin));
  EXPECT_EQ(MajorTicks(lin), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
  // Four steps of 0.5, each with four ticks inside it at every 0.1, make 16.
  EXPECT_EQ(MinorTicks(lin).size(), 16u) << "five intervals a step, the majors left out";
  EXPECT_EQ(TickLabel(0.5, lin), "0.5");
  EXPECT_EQ(TickLabel(-1, lin), "-1");
  AxisScale tenth;
  ASSERT_TRUE(FixedScale(0, 1, 0.1, false, &tenth));
  std::vector<double> t = MajorTicks(tenth);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(TickLabel(t[3], tenth), "0.3") << "not 0.30000000000000004";
  EXPECT_EQ(TickLabel(t[0], tenth), "0");
  AxisScale big;
  ASSERT_TRUE(FixedScale(1000000, 1000010, 2, false, &big));
  EXPECT_EQ(TickLabel(1000004, big), "1000004") << "digits enough to tell ticks apart";
  AxisScale pct;
  ASSERT_TRUE(FixedScale(0, 100, 20, false, &pct));
  EXPECT_EQ(TickLabel(100, pct), "100") << "not 1e+02";
  AxisScale lg;
  ASSERT_TRUE(FixedScale(1, 1000, 1, true, &lg));
  EXPECT_EQ(MajorTicks(lg), (std::vector<double>{1, 10, 100, 1000}));
  // Three decades with ticks at 2 to 9 times the power of ten: 3 * 8 = 24.
  EXPECT_EQ(MinorTicks(lg).size(), 24u);
  EXPECT_EQ(TickLabel(100, lg), "100");
  AxisScale lg2;
  ASSERT_TRUE(FixedScale(1e-4, 1e4, 2, true, &lg2));
  // Eight decades in steps of two give 5 majors. A step longer than one decade gets no minors.
  EXPECT_EQ(MajorTicks(lg2).size(), 5u);
  EXPECT_TRUE(MinorTicks(lg2).empty());
}

TEST(AxisScales, MappingsPutTheEndsOnTheAreaEdges) {
  AxisScale lin;
  ASSERT_TRUE(FixedScale(0, 10, 2, false, &lin));
  QvAxisMap m = AxisMapping(lin, 100, 300);
  EXPECT_NEAR(m.Map(0), 100, 1e-12);
  EXPECT_NEAR(m.Map(10), 300, 1e-12);
  EXPECT_NEAR(m.Map(2.5), 150, 1e-12);
  AxisScale lg;
  ASSERT_TRUE(FixedScale(1, 100, 1, true, &lg));
  // The first position belongs to the scale's from, so passing the larger one first turns the axis
  // upwards. 10 is halfway through the two decades and lands on 300; 0 has no logarithm and maps
  // to NaN.
  QvAxisMap l = AxisMapping(lg, 500, 100);  // a Y axis: up the page
  EXPECT_NEAR(l.Map(1), 500, 1e-12);
  EXPECT_NEAR(l.Map(10), 300, 1e-12);
  EXPECT_NEAR(l.Map(100), 100, 1e-12);
  EXPECT_TRUE(std::isnan(l.Map(0)));
  AxisScale rev;
  ASSERT_TRUE(FixedScale(10, 0, 0, false, &rev));
  EXPECT_NEAR(AxisMapping(rev, 0, 100).Map(10), 0, 1e-12) << "a reversed axis";
}
