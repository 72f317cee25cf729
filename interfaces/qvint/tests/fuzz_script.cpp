// Fuzz target of scripts: any text is checked and, when it compiles, run
// with a bound on its turns. Each error is one of the language's messages
// placed inside the text, and checking the text again gives the same answer.
#include <string>

#include "fuzztarget.h"
#include "test_host.h"

using namespace qvint;

namespace {

struct Checked {
  bool compiled = false;
  int id = 0, line = 0, col = 0;
  bool operator==(const Checked&) const = default;
};

Checked Check(const std::string& text) {
  RecordingHost host;
  host.commands = {"plot", "fill"};
  Checked c;
  try {
    parse_program(text, CheckOptions{"fuzz", ""}, host);
    c.compiled = true;
  } catch (const ScriptError& e) {
    c = Checked{false, e.id, e.pos.line, e.pos.col};
  }
  return c;
}

void ExpectSoundError(const std::string& text, const ScriptError& e) {
  int lines = 1;
  for (size_t i = 0; i < text.size(); ++i)
    lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  VEXO_FUZZ_CHECK(e.id != 0);
  VEXO_FUZZ_CHECK(error_format(e.id, e.args).rfind("unknown error", 0) == std::string::npos);
  VEXO_FUZZ_CHECK(e.pos.line >= 1 && e.pos.line <= lines + 1 && e.pos.col >= 1);
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {"x = 1\nfor i = 1 to 10 step 2\n  x = x * i\nend\nprint x\n",
          "s = \"a\" + ftos(3.5, 2)\nif s == \"a3.50\" then\n  print s\nelse\n  print 0\nend\n",
          "v = cumsum(replicate(1, 5))\nprint v[3], mean(v)\n",
          "n = 4\nPlot Count=(n * 2), Name=\"a, b\", Tag=x#y  # done\n",
          "while x < 3\n  x = x + 1\nend\n"};
}

VEXO_FUZZ_INPUT(data, size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Checked first = Check(text);
  VEXO_FUZZ_CHECK(Check(text) == first);
  RecordingHost host;
  host.commands = {"plot", "fill"};
  host.stopAfterPolls = 2000;  // the turn limit: a run that goes on is stopped
  try {
    auto prog = parse_program(text, CheckOptions{"fuzz", ""}, host);
    vm_run(*prog, host);
  } catch (const ScriptError& e) {
    ExpectSoundError(text, e);
  } catch (const ScriptStopped&) {
    VEXO_FUZZ_CHECK(host.polls >= host.stopAfterPolls);
  }
  for (const ScriptError& e : host.reports) ExpectSoundError(text, e);
}
