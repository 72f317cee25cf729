// Fuzz target of command texts: the input is one statement. It parses, and
// then its values written again read back the same, or it is refused with
// one of the reader's reasons. A statement the framework builds a command of
// is written by that command to a text that builds the same command again.
#include <set>
#include <string>

#include "fixtures.h"
#include "fuzztarget.h"

namespace {

const uint16_t kBlockIds[] = {fx::kWidth, fx::kLabel, fx::kColor, fx::kPoint, 0};
const QV_ATTR_ID_LIST kBlockList = {5, kBlockIds};
CQvTypeRecord g_block;

// The kinds and a command type stay registered for the run; what the
// framework reports is kept here.
fx::Capture& Started() {
  static bool registered = [] {
    fx::RegisterAll();
    QVCMDINIT();
    QvRegisterType(&g_block, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &kBlockList,
                   "DrawBlock", "DrawBlock");
    return true;
  }();
  (void)registered;
  static fx::Capture capture;
  capture.Clear();
  return capture;
}

std::string Rewritten(const QvCommandStatement& st) {
  std::string line = st.name;
  for (size_t k = 0; k < st.args.size(); ++k)
    line += (k ? ", " : " ") + st.args[k].first + "=" + QvQuoteCommandValue(st.args[k].second);
  return line;
}

bool KnownReason(const std::string& why) {
  static const std::set<std::string> reasons = {
      "a statement begins with a command name",
      "a subcommand name is missing",
      "a quoted value does not end on its line",
      "an expression in parentheses needs a script to be evaluated",
      "a value is missing",
      "subcommands are separated by commas",
      "one statement per line",
  };
  return reasons.count(why) || why.rfind("'=' must follow the subcommand ", 0) == 0;
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {"DrawBlock Width=3, Label=\"A, B=\\\"C\\\"\", Color=Blue",
          "DrawBlock Label=\"back\\\\slash # not a comment\", Point=\"1, 2\"  # done",
          "SetSheetSpecs RowHeight=20, Show=Maximized, Top=Auto, Name=DS1, Type=DataSheet",
          "Undo", "DrawBlock 1004=\"1, 2\", 1003=x"};
}

VEXO_FUZZ_INPUT(data, size) {
  Started();
  const std::string line(reinterpret_cast<const char*>(data), size);
  QvCommandStatement st;
  std::string why;
  if (!QvParseCommandStatement(line, st, &why)) {
    if (!KnownReason(why)) std::fprintf(stderr, "reason: %s\n", why.c_str());
    VEXO_FUZZ_CHECK(KnownReason(why));
  } else {
    QvCommandStatement again;
    VEXO_FUZZ_CHECK(QvParseCommandStatement(Rewritten(st), again, &why));
    VEXO_FUZZ_CHECK(again.name == st.name && again.args == st.args);
  }
  std::string error;
  CQvRef<CQvCommand> command(QvCommandFromText(line, &error));
  if (!command) {
    VEXO_FUZZ_CHECK(!error.empty());
    return;
  }
  const std::string written = command->GetScriptText();
  CQvRef<CQvCommand> rebuilt(QvCommandFromText(written, &error));
  if (!rebuilt) std::fprintf(stderr, "%s does not read back: %s\n", written.c_str(), error.c_str());
  VEXO_FUZZ_CHECK(rebuilt);
  VEXO_FUZZ_CHECK(rebuilt->GetScriptText() == written);
}
