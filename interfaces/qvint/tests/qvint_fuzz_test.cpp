// No text crashes the interpreter: every prefix of every test script, the
// inputs that once failed (regression/), and random and mutated bytes are
// checked and, when they compile, run with a bound on their turns. Each
// error is one of the language's messages, placed inside its text, and
// checking a text twice gives the same answer; under the sanitizers any
// overflow, leak or undefined step fails the test as well.
#include <gtest/gtest.h>

#include <algorithm>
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

// How checking a text ended: the error's message and place, or none.
struct Checked {
  bool compiled = false;
  int id = 0;
  int line = 0, col = 0;
  std::string text;
  bool operator==(const Checked&) const = default;
};

Checked Check(const std::string& text, RecordingHost& host) {
  Checked c;
  try {
    parse_program(text, CheckOptions{"fuzz", QVINT_TEST_DIR "/include"}, host);
    c.compiled = true;
  } catch (const ScriptError& e) {
    c.id = e.id;
    c.line = e.pos.line;
    c.col = e.pos.col;
    c.text = e.what();
  }
  return c;
}

// An error of any text is one of the language's own messages, placed inside
// the text it was found in.
void ExpectSoundError(const std::string& text, const ScriptError& e) {
  int lines = 1;  // line ends are LF, CR or CR LF
  for (size_t i = 0; i < text.size(); ++i)
    lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  EXPECT_NE(e.id, 0) << text;
  EXPECT_EQ(error_format(e.id, e.args).rfind("unknown error", 0), std::string::npos)
      << e.id << " for " << text;
  EXPECT_GE(e.pos.line, 1) << text;
  EXPECT_LE(e.pos.line, lines + 1) << text;
  EXPECT_GE(e.pos.col, 1) << text;
  // Named by the text, or by the included file the error lies in.
  const std::string where = e.pos.incFile >= 0 ? e.incFile + ":" : std::string("fuzz:");
  EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
}

// Checks and runs one text; only the language's own outcomes may come out,
// and (with twice) checking it again gives the same answer.
void Feed(const std::string& text, long& compiled, bool twice = true) {
  RecordingHost host;
  host.commands = {"plot", "fill"};
  host.stopAfterPolls = 2000;
  if (twice) {
    const Checked first = Check(text, host);
    RecordingHost again;
    again.commands = host.commands;
    EXPECT_EQ(Check(text, again), first) << text;
  }
  try {
    auto prog = parse_program(text, CheckOptions{"fuzz", QVINT_TEST_DIR "/include"}, host);
    ++compiled;
    vm_run(*prog, host);
  } catch (const ScriptError& e) {
    ExpectSoundError(text, e);
  } catch (const ScriptStopped&) {
    EXPECT_GE(host.polls, host.stopAfterPolls) << "stopped only by its host: " << text;
  }
  for (const ScriptError& e : host.reports) ExpectSoundError(text, e);
}

TEST(Fuzz, EveryPrefixOfEveryScript) {
  long compiled = 0;
  for (const std::string& text : Corpus())
    for (size_t n = 0; n <= text.size(); ++n) Feed(text.substr(0, n), compiled, n % 8 == 0);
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
