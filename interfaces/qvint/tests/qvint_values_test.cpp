// Cells keep the data system's exact bit patterns: whatever a computation
// cannot give a number for is the missing pattern 0xFFFFFFFF, an empty cell
// reads as missing, and values that survive are bit for bit what they were.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>

#include "test_host.h"

using namespace qvint;

namespace {

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

NumColumn Compute(const char* text, NumColumn input) {
  vars_at(vars_slot("inp")) = std::make_shared<NumColumn>(std::move(input));
  RecordingHost host;
  auto prog = parse_program(text, CheckOptions{}, host);
  vm_run(*prog, host);
  return *std::get<NumColPtr>(vars_at(vars_slot("out")));
}

TEST(Cells, MissingResultsHoldTheMissingPattern) {
  NumColumn in = {4.0f, -1.0f, QvGetEmptyFloat(), QvGetMissingFloat(), 0.0f};
  NumColumn out = Compute("out = sqrt(inp) / inp\n", in);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], 0.5f);
  for (size_t i : {1u, 2u, 3u, 4u}) EXPECT_EQ(Bits(out[i]), QvMissingFloatBits) << i;
}

TEST(Cells, EmptyCellsReadAsMissingAndMisstorealFillsThem) {
  NumColumn in = {1.5f, QvGetEmptyFloat(), QvGetMissingFloat()};
  NumColumn out = Compute("out = misstoreal(inp, -2)\n", in);
  EXPECT_EQ(out, (NumColumn{1.5f, -2.0f, -2.0f}));
  // A column passed through unchanged keeps its empty cells as they were.
  NumColumn same = Compute("out = inp\n", in);
  EXPECT_EQ(Bits(same[1]), QvEmptyFloatBits);
  EXPECT_EQ(Bits(same[2]), QvMissingFloatBits);
}

TEST(Cells, ResultsBeyondAFloatAreMissing) {
  NumColumn out = Compute("out = inp * 1e30\n", NumColumn{1.0f, 1e10f, -1e10f});
  EXPECT_EQ(out[0], 1e30f);
  EXPECT_EQ(Bits(out[1]), QvMissingFloatBits);
  EXPECT_EQ(Bits(out[2]), QvMissingFloatBits);
}

TEST(Cells, LongColumnsGiveTheTaskItsTurns) {
  RecordingHost host;
  vars_at(vars_slot("big")) = std::make_shared<NumColumn>(1u << 20, 1.0f);
  auto prog = parse_program("out = big * 2 + sin(big)\n", CheckOptions{}, host);
  vm_run(*prog, host);
  // One turn at the statement and more inside each pass over the column.
  EXPECT_GT(host.polls, 16);
  host.stopAfterPolls = host.polls / 2;
  host.polls = 0;
  EXPECT_THROW(vm_run(*prog, host), ScriptStopped);
}

// An expression over columns and numbers gives, row for row and bit for
// bit, what its operators give one at a time (each result a variable of its
// own), whatever the lengths, the missing and empty cells, the infinities,
// the results that do not fit a cell, and rows past several thousand.
TEST(Cells, AnExpressionGivesWhatItsOperatorsGiveOneAtATime) {
  const float inf = std::numeric_limits<float>::infinity();
  NumColumn a = {1.5f, -0.0f, 0.0f, 3e38f, -2.25f, QvGetEmptyFloat(), QvGetMissingFloat(), inf, 1e-30f, 7.0f};
  NumColumn b = {2.0f, 0.5f, -inf, 1e20f, QvGetMissingFloat(), 0.0f, 4.0f};
  // Long columns of uneven lengths with the same kinds of cells among them.
  NumColumn la(5001), lb(4099);
  for (size_t i = 0; i < la.size(); ++i) la[i] = a[(i * 7) % a.size()] * float(i % 13) - float(i % 5);
  for (size_t i = 0; i < lb.size(); ++i) lb[i] = i % 11 == 0 ? b[(i / 11) % b.size()] : float(i) / 97;
  struct Case {
    const char* together;
    const char* apart;
  } cases[] = {
      {"out = x * 2 + sin(y)\n", "t1 = x * 2\nt2 = sin(y)\nout = t1 + t2\n"},
      {"out = (x - y) / (y + 0.001)\n", "t1 = x - y\nt2 = y + 0.001\nout = t1 / t2\n"},
      {"out = (-x) * (y ^ 2)\n", "t1 = -x\nt2 = y ^ 2\nout = t1 * t2\n"},
      {"out = sqrt(abs(x)) > y and not x\n",
       "t1 = abs(x)\nt2 = sqrt(t1)\nt3 = t2 > y\nt4 = not x\nout = t3 and t4\n"},
      {"out = x * (2 + 3) - m\n", "t1 = x * 5\nout = t1 - m\n"},
      {"out = exp(x) * 1e300 + y\n", "t1 = exp(x)\nt2 = t1 * 1e300\nout = t2 + y\n"},
      {"out = y / x + x / 0\n", "t1 = y / x\nt2 = x / 0\nout = t1 + t2\n"},
      {"out = x * x * x * x\n", "t1 = x * x\nt2 = t1 * x\nout = t2 * x\n"},
      {"out = 1 / x - 3 * y\n", "t1 = 1 / x\nt2 = 3 * y\nout = t1 - t2\n"},
      {"out = (x == y) or (x <= 0) + ln(y)\n",
       "t1 = x == y\nt2 = x <= 0\nt3 = ln(y)\nt4 = t2 + t3\nout = t1 or t4\n"},
  };
  RecordingHost host;
  vars_at(vars_slot("m")) = QvGetMissingDouble();
  for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}, std::pair{&la, &lb}}) {
    for (const Case& c : cases) {
      vars_at(vars_slot("x")) = std::make_shared<NumColumn>(*x);
      vars_at(vars_slot("y")) = std::make_shared<NumColumn>(*y);
      vm_run(*parse_program(c.together, CheckOptions{}, host), host);
      const NumColumn together = *std::get<NumColPtr>(vars_at(vars_slot("out")));
      vm_run(*parse_program(c.apart, CheckOptions{}, host), host);
      const NumColumn apart = *std::get<NumColPtr>(vars_at(vars_slot("out")));
      ASSERT_EQ(together.size(), apart.size()) << c.together;
      for (size_t i = 0; i < apart.size(); ++i)
        ASSERT_EQ(Bits(together[i]), Bits(apart[i])) << c.together << " row " << i + 1;
      // The operands are as they were.
      const NumColumn& kept = *std::get<NumColPtr>(vars_at(vars_slot("x")));
      ASSERT_EQ(kept.size(), x->size());
      EXPECT_EQ(std::memcmp(kept.data(), x->data(), x->size() * 4), 0) << c.together;
    }
  }
}

// A run that meets an operand it cannot take element by element says so at
// that operand, as the operators do; a stop inside it ends the run.
TEST(Cells, AnExpressionsWrongOperandAndAStopEndTheRunWhereTheyAre) {
  RecordingHost host;
  vars_at(vars_slot("col")) = std::make_shared<NumColumn>(1u << 18, 2.0f);
  vars_at(vars_slot("word")) = std::string("x");
  vars_clear("nothing");
  for (const char* text : {"out = col * 2 + word\n", "out = col * 2 + nothing * 3\n"}) {
    try {
      vm_run(*parse_program(text, CheckOptions{}, host), host);
      ADD_FAILURE() << text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.id, std::string(text).find("word") != std::string::npos ? kMsgOperands : kMsgNoValue)
          << text;
      EXPECT_EQ(e.pos.line, 1) << text;
    }
  }
  vars_at(vars_slot("out")) = 1.0;
  host.stopAfterPolls = 3;
  EXPECT_THROW(vm_run(*parse_program("out = col * 2 + sin(col)\n", CheckOptions{}, host), host),
               ScriptStopped);
  // The statement did not finish: the variable keeps its value.
  EXPECT_EQ(std::get<double>(vars_at(vars_slot("out"))), 1.0);
}

}  // namespace
