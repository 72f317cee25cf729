// No text crashes the interpreter: every prefix of every test script, the
// inputs that once failed (regression/), and random and mutated bytes are
// checked and, when they compile, run with a bound on their turns. Under the
// sanitizers any overflow, leak or undefined step fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "test_host.h"

namespace fs = std::filesystem;
using namespace qvint;

namespace {

std::vector<std::string> Corpus() {
  std::vector<std::string> texts;
  for (const char* dir : {QVINT_TEST_DIR "/scripts", QVINT_TEST_DIR "/regression"}) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      texts.push_back(s.str());
    }
  }
  return texts;
}

// Checks and runs one text; only the language's own outcomes may come out.
void Feed(const std::string& text, long& compiled) {
  RecordingHost host;
  host.commands = {"plot", "fill"};
  host.stopAfterPolls = 2000;
  try {
    auto prog = parse_program(text, CheckOptions{"fuzz", QVINT_TEST_DIR "/include"}, host);
    ++compiled;
    vm_run(*prog, host);
  } catch (const ScriptError&) {
  } catch (const ScriptStopped&) {
  }
}

TEST(Fuzz, EveryPrefixOfEveryScript) {
  long compiled = 0;
  for (const std::string& text : Corpus())
    for (size_t n = 0; n <= text.size(); ++n) Feed(text.substr(0, n), compiled);
  EXPECT_GT(compiled, 0);
}

TEST(Fuzz, RandomBytesAndMutations) {
  std::mt19937 rng(20261221);
  const std::string alphabet = "abcxyz_019.eE+-*/^=<>!()[],\"\\# \t\n\rifwhilendforstepto";
  long compiled = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    size_t len = rng() % 120;
    for (size_t k = 0; k < len; ++k) {
      text += (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    }
    Feed(text, compiled);
  }
  std::vector<std::string> corpus = Corpus();
  for (int i = 0; i < 3000; ++i) {
    std::string text = corpus[rng() % corpus.size()];
    if (text.empty()) continue;
    for (int m = 0; m < 3; ++m) {
      size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0:
          text[at] = static_cast<char>(rng() % 256);
          break;
        case 1:
          text.erase(at, 1 + rng() % 8);
          break;
        default:
          text.insert(at, 1, alphabet[rng() % alphabet.size()]);
          break;
      }
      if (text.empty()) break;
    }
    Feed(text, compiled);
  }
  EXPECT_GT(compiled, 0);
}

}  // namespace
