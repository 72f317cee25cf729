// The text a command writes of itself is the program's one language: a
// setting written by the framework must run through the interpreter and put
// the options back exactly as they were when it was written.
#include <gtest/gtest.h>

#include <string>

#include "optfixture.h"
#include "optobj.h"
#include "qvcommand.h"
#include "qvint.h"

namespace {

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const auto& t : texts) all += t + "\n";
  return all;
}

TEST_F(OptionsTest, ASettingWrittenAsTextRunsAgainThroughTheInterpreter) {
  QVINTINIT();
  ASSERT_EQ(QvExecuteScriptText("SetOption Type=OptionsUndo, NumberOfUndos=15\n"), 0)
      << Joined(reports.Texts());
  EXPECT_EQ(Option(4111), "15");

  uint16_t c1 = 0, c2 = 0;
  CQvRef<CQvObject> object(QvCreateObjectByTypeName("OptionsUndo", &c1, &c2));
  auto* undo = dynamic_cast<CQvAttrObject*>(object.get());
  ASSERT_NE(undo, nullptr);
  CQvRef<CQvCommand> command(QvCreateCommandForObject(undo, 2));
  ASSERT_TRUE(command);
  const std::string text = command->GetScriptText();
  EXPECT_NE(text.find("NumberOfUndos=15"), std::string::npos) << text;

  ASSERT_EQ(SetOptionString(4111, "3"), 1);
  ASSERT_EQ(QvExecuteScriptText((text + "\n").c_str()), 0) << text << "\n" << Joined(reports.Texts());
  EXPECT_EQ(Option(4111), "15");

  // A value the option refuses changes nothing and fails the run.
  EXPECT_EQ(QvExecuteScriptText("SetOption Type=OptionsUndo, NumberOfUndos=99\n"), -1);
  EXPECT_EQ(Option(4111), "15");
  QVINTEXIT();
}

}  // namespace
