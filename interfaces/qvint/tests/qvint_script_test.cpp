// Every script in scripts/ runs and its output is compared with the
// "# expect: " lines written beside the statements; "# expect error: ID at
// LINE:COL" names the error that ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "test_host.h"

namespace fs = std::filesystem;
using namespace qvint;

namespace {

// Binary mode hands the script to the parser with its line ends unchanged; carriage returns are
// dealt with in ReadExpectations.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(QVINT_TEST_DIR "/scripts"))
    if (e.path().extension() == ".qvs") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Expectation {
  std::vector<std::string> lines;
  int errorId = 0, errorLine = 0, errorCol = 0;
};

// Collects the expected output in file order. The error form is tried first and skips the rest of
// the loop. An errorId of 0 stands for "no error expected".
Expectation ReadExpectations(const std::string& text) {
  Expectation ex;
  std::istringstream in(text);
  std::string line;
  static const std::regex kError(R"(# expect error: (-?\d+) at (\d+):(\d+))");
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_search(line, m, kError)) {
      ex.errorId = std::stoi(m[1]);
      ex.errorLine = std::stoi(m[2]);
      ex.errorCol = std::stoi(m[3]);
      continue;
    }
    size_t at = line.find("# expect:");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + 9);
    // Only one space after the colon belongs to the marker, so "# expect:   5" expects "  5" with
    // two leading spaces. Trailing blanks and carriage returns are dropped.
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r')) rest.pop_back();
    ex.lines.push_back(rest);
  }
  return ex;
}

class ScriptFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptFile, OutputMatchesExpectations) {
  fs::path path = fs::path(QVINT_TEST_DIR "/scripts") / (GetParam() + ".qvs");
  std::string text = ReadFile(path);
  Expectation ex = ReadExpectations(text);
  RecordingHost host;
  host.commands = {"plot", "fill"};
  // Echoed command statements join the printed lines, so plot and fill statements can be checked
  // by expectations as well.
  host.echoCommands = true;
  CheckOptions opt{path.string(), path.parent_path().string()};
  int gotId = 0, gotLine = 0, gotCol = 0;
  try {
    auto prog = parse_program(text, opt, host);
    vm_run(*prog, host);
  } catch (const ScriptError& e) {
    gotId = e.id;
    gotLine = e.pos.line;
    gotCol = e.pos.col;
    // An unexpected error shows its message here; the comparisons below still run, including the
    // output gathered before it.
    if (ex.errorId == 0) ADD_FAILURE() << e.what();
  }
  EXPECT_EQ(host.lines, ex.lines);
  EXPECT_EQ(gotId, ex.errorId);
  EXPECT_EQ(gotLine, ex.errorLine);
  EXPECT_EQ(gotCol, ex.errorCol);
}

// The file stems become test names, so they have to be valid GoogleTest names. Sorting them gives
// a stable order, which a directory listing does not promise.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFile, ::testing::ValuesIn(ScriptNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
