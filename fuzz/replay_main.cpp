// The test side of a fuzz target: its seeds and every input under its folder
// of found cases (VEXO_FUZZ_FOUND), read as the fuzzer would read them, so
// that a fixed fault stays fixed. One test per input, named after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzztarget.h"

namespace {

struct Input {
  std::string name;
  std::string bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  int n = 0;
  for (std::string& seed : VexoFuzzSeeds()) inputs.push_back({"seed_" + std::to_string(n++), std::move(seed)});
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(VEXO_FUZZ_FOUND, ec))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string name = p.filename().string();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    inputs.push_back({"found_" + name, ss.str()});
  }
  return inputs;
}

class Replay : public ::testing::TestWithParam<Input> {};

TEST_P(Replay, ReadsAsTheFuzzerWould) {
  const std::string& bytes = GetParam().bytes;
  VexoFuzzInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Inputs, Replay, ::testing::ValuesIn(Inputs()),
                         [](const ::testing::TestParamInfo<Input>& info) { return info.param.name; });

}  // namespace
