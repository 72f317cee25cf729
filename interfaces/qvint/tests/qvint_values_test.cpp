// Cells keep the data system's exact bit patterns: whatever a computation
// cannot give a number for is the missing pattern 0xFFFFFFFF, an empty cell
// reads as missing, and values that survive are bit for bit what they were.
#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
