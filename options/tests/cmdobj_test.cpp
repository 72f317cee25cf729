/*
 * Checks how a dialog's values become the arguments of a script command. The first tests call the
 * translation functions directly and compare their two kinds of output: appended texts in
 * positional order, and sets of id and text. Later ones send a whole dialog command through a
 * command object, with a recording function in place of the executor or the evaluator, to see what
 * would have run. Translation failures show as ok 0 with one captured report, while missing input
 * or a missing evaluator throws.
 */
#include <gtest/gtest.h>

#include "cmdobj.h"
#include "dsdescriptors.h"
#include "optfixture.h"
#include "provlists.h"
#include "qvexcept.h"

namespace {

using Texts = std::vector<std::string>;
// The marker for an argument that is not given. Translations may put it in their sets, but it must
// not turn up in the text of a statement.
const std::string kAbsent = QV_NO_CHANGE;

// The dialog gives column, sheet, length, function and three values. The script form has the
// function's own name after "using" and one joined text after "with", length first. Longest
// becomes -1, so Longest, Sequence, 1, 2, 10 gives addseq with "-1, 1, 2, 10". The words match in
// either case.
TEST_F(OptionsTest, FillNumColTurnsTheDialogIntoAFillFunctionCall) {
  const struct {
    Texts dialog;
    Texts script;
  } cases[] = {
      {{"A", "DS1", "Longest", "Sequence", "1", "2", "10"},
       {"A", "DS1", "using", "addseq", "with", "-1, 1, 2, 10"}},
      {{"A", "DS1", "longest", "sequence", "1", "2", "10"},
       {"A", "DS1", "using", "addseq", "with", "-1, 1, 2, 10"}},
      // The list's item as the dialog shows it.
      {{"A", "DS1", "Longest Column", "Sequence", "1", "2", "0"},
       {"A", "DS1", "using", "addseq", "with", "-1, 1, 2, 0"}},
      {{"B:C", "DS2", "20", "Missings", "", "", ""},
       {"B:C", "DS2", "using", "missings", "with", "20"}},
      {{"B", "DS2", "5", "Randuniform", "", "", ""},
       {"B", "DS2", "using", "randuniform", "with", "5"}},
      {{"B", "DS2", "5", "Randnormal", "", "", ""},
       {"B", "DS2", "using", "randnormal", "with", "5"}},
      // Values left out: the last ones are not written, one between others
      // is left empty, a length left out is the longest column's; no
      // no-change marker reaches the statement.
      {{"A", "DS1", "10", "Sequence", kAbsent, "2", kAbsent},
       {"A", "DS1", "using", "addseq", "with", "10, , 2"}},
      {{"A", "DS1", kAbsent, "Sequence", "1", "2", kAbsent},
       {"A", "DS1", "using", "addseq", "with", "-1, 1, 2"}},
      // Only the list's own word stands for the longest column.
      {{"B", "DS2", "NotLongest", "Missings", "", "", ""},
       {"B", "DS2", "using", "missings", "with", "NotLongest"}},
  };
  for (const auto& c : cases) {
    QvScriptArguments out = TranslateFillNumCol(c.dialog);
    EXPECT_EQ(out.ok, 1);
    EXPECT_EQ(out.appended, c.script);
    EXPECT_TRUE(out.sets.empty());
  }
  EXPECT_TRUE(reports.Texts().empty());
  // An unknown function appends nothing, so the caller is not left with half a statement, and it
  // gives exactly one report.
  QvScriptArguments bad = TranslateFillNumCol({"A", "DS1", "10", "Zeros", "", "", ""});
  EXPECT_EQ(bad.ok, 0);
  EXPECT_TRUE(bad.appended.empty());
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "The function specified for filling a column (\"Zeros\") is unrecognized. Please "
            "choose a function from the list provided.");
}

// The function name is the fourth item and its values are the last two; the third and fifth are
// fixed words that may be empty. The argument count decides how many values pass: sqrt takes none,
// so both 9s and the "with" are dropped, add takes the 3 and leaves the 4, and replace takes both.
TEST_F(OptionsTest, ConvertPassesAsManyArgumentsAsTheFunctionTakes) {
  const struct {
    Texts dialog;
    Texts script;
  } cases[] = {
      {{"A", "DS1", "using", "sqrt", "with", "9", "9"}, {"A", "DS1", "using", "sqrt"}},
      {{"A", "DS1", "", "add", "", "3", "4"}, {"A", "DS1", "using", "add", "with", "3"}},
      {{"A", "DS1", "", "replace", "", "1", "2"},
       {"A", "DS1", "using", "replace", "with", "1, 2"}},
      {{"A", "DS1", "", "shiftcells", "", "1", "-2"},
       {"A", "DS1", "using", "shiftcells", "with", "1, -2"}},
  };
  for (const auto& c : cases) {
    QvScriptArguments out = TranslateConvert(c.dialog);
    EXPECT_EQ(out.ok, 1);
    EXPECT_EQ(out.appended, c.script);
  }
  QvScriptArguments bad = TranslateConvert({"A", "DS1", "", "cube", "", "", ""});
  EXPECT_EQ(bad.ok, 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "The function specified for converting a column (\"cube\" is unrecognized. Please "
            "choose a function from the list provided.");
}

// Names and counts are parallel tables of 39 entries. An entry added to just one of them would
// shift the counts after it, so the totals are checked together with single entries, among them
// trunc, the last name.
TEST_F(OptionsTest, TheConversionTablesAgree) {
  const int16_t* counts = nullptr;
  GetConvFnArgCounts(&counts);
  ASSERT_NE(counts, nullptr);
  int ones = 0, twos = 0;
  for (int k = 0; k < 39; ++k) {
    ones += counts[k] == 1;
    twos += counts[k] == 2;
  }
  EXPECT_EQ(ones, 12);
  EXPECT_EQ(twos, 2);
  EXPECT_EQ(counts[FindConvFnName("atan2")], 1);
  EXPECT_EQ(counts[FindConvFnName("replace")], 2);
  EXPECT_EQ(counts[FindConvFnName("trunc")], 0);
  CStringArray items;
  EXPECT_EQ(ConvFnNameListFn(&items, nullptr), 1);
  ASSERT_EQ(items.GetSize(), 39);
  EXPECT_EQ(items[0], "abs");
  EXPECT_EQ(items[38], "trunc");
}

// A complete regression dialog in which just the choice of predicted values varies. The four
// numbers after 7077 are the parts of the prediction range, in the order in which they are joined:
// "10, 0, 9, 1".
QvDialogItems RegressDialog(const char* predicted) {
  return {{69, "B"}, {14, "DS1"}, {70, "A"}, {7047, "2"}, {7077, predicted},
          {7049, "10"}, {7052, "0"}, {7051, "9"}, {7050, "1"}, {19, "DS2"}};
}

using Sets = std::vector<std::pair<uint16_t, std::string>>;

// The choice in 7077 ends up in two script arguments. Sequence fills the range 7066, data sets the
// flag 7054 to 1, and None leaves both at the marker. Both ids appear in the sets in each case, so
// the layout does not depend on the choice.
TEST_F(OptionsTest, RegressJoinsThePredictionRangeOnlyForASequence) {
  const struct {
    const char* predicted;
    std::string range;
    std::string flag;
  } cases[] = {{"Sequence", "10, 0, 9, 1", kAbsent},
               {"None", kAbsent, kAbsent},
               {"data", kAbsent, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.predicted);
    QvScriptArguments out = TranslateRegress(RegressDialog(c.predicted));
    EXPECT_EQ(out.ok, 1);
    EXPECT_TRUE(out.appended.empty());
    EXPECT_EQ(out.sets, (Sets{{69, "B"}, {14, "DS1"}, {70, "A"}, {7047, "2"}, {7066, c.range},
                              {19, "DS2"}, {7054, c.flag}}));
  }
  EXPECT_TRUE(reports.Texts().empty());
  EXPECT_EQ(TranslateRegress(RegressDialog("Some")).ok, 0);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "The option specified for regression predicted values (\"Some\") is unrecognized. "
            "Please choose an option  from the list provided.");
  // The three values after the range item must be there.
  QvDialogItems cut = {{7077, "None"}, {7049, "10"}, {7052, "0"}};
  EXPECT_THROW(TranslateRegress(cut), CQvException);
}

// Text that is not a number, and null, do not count as below one, so such an order is not taken as
// a request for the default.
TEST_F(OptionsTest, AnOrderBelowOneAsksForTheDefault) {
  EXPECT_TRUE(IsOrderBelowOne("0"));
  EXPECT_TRUE(IsOrderBelowOne("-3"));
  EXPECT_FALSE(IsOrderBelowOne("1"));
  EXPECT_FALSE(IsOrderBelowOne("x"));
  EXPECT_FALSE(IsOrderBelowOne(nullptr));
}

// The dialog has 7072 before the sheet 14 and the script wants the sheet first, so these two
// change places. The flag 7054 is passed on as it is and also decides whether the four numbers are
// joined into 7066.
TEST_F(OptionsTest, NonlinLSPutsTheSheetFirstAndJoinsTheRangeWhenPredicting) {
  QvDialogItems dialog = {{7072, "Y"},  {14, "DS1"},  {7054, "1"}, {7049, "5"},
                          {7052, "0"},  {7051, "4"},  {7050, "1"}, {19, "DS3"}};
  QvScriptArguments out = TranslateNonlinLS(dialog);
  EXPECT_EQ(out.ok, 1);
  EXPECT_EQ(out.sets, (Sets{{14, "DS1"}, {7072, "Y"}, {7054, "1"}, {7066, "5, 0, 4, 1"},
                            {19, "DS3"}}));
  // Element 2 is the flag 7054. With "0" the range becomes the marker, although its four numbers
  // are still in the dialog.
  dialog[2].second = "0";
  out = TranslateNonlinLS(dialog);
  EXPECT_EQ(out.sets, (Sets{{14, "DS1"}, {7072, "Y"}, {7054, "0"}, {7066, kAbsent}, {19, "DS3"}}));
}

TEST_F(OptionsTest, ACommandObjectFillsItsScriptCommandInArgumentOrder) {
  CQvRef<CQvCommandObjectConvert> convert(new CQvCommandObjectConvert);
  ASSERT_EQ(convert->GetArgumentCount(), 6);  // the catalogue's Convert arguments
  CQvRef<CQvCommand> dialog(new CQvCommand(QvGetType("Convert"), nullptr));
  const char* texts[] = {"A", "DS1", "using", "replace", "with", "1"};
  // Setting the texts by the id at each position keeps the test independent of the id numbers.
  for (int k = 0; k < 6; ++k) dialog->SetSubCommand(dialog->GetArgument(k).id, texts[k]);
  convert->ApplyDialogCommand(dialog.get(), nullptr);
  EXPECT_STREQ(convert->GetArgumentText(54), "A");
  EXPECT_STREQ(convert->GetArgumentText(14), "DS1");
  EXPECT_STREQ(convert->GetArgumentText(112), "replace");
  // The dialog here has six arguments, so the second value of replace is missing. Since replace
  // takes two, the joined text keeps the place of the empty one: "1" and "" give "1, ".
  EXPECT_STREQ(convert->GetArgumentText(115), "1, ");
}

std::string g_ran;
// Serves as the executor: it keeps the statement's text instead of running it, and reports
// success.
int16_t Record(CQvCommand* command) {
  g_ran = command->GetScriptText();
  return 1;
}

// The data system's argument descriptors, as its start registers them: the
// dialog's headings and their members.
struct SheetCommandDescriptors {
  SheetCommandDescriptors() {
    QvRegisterAttributeTable(vexo::datasys::kSheetCommandDescriptors);
    QvRegisterAttributeTable(vexo::datasys::kMoreDescriptors);
  }
  // Tables are taken out in the reverse of the order in which they went in.
  ~SheetCommandDescriptors() {
    QvUnregisterAttributeTable(vexo::datasys::kMoreDescriptors);
    QvUnregisterAttributeTable(vexo::datasys::kSheetCommandDescriptors);
  }
};

// Follows a regression from dialog to statement text. Arguments appear under a descriptor's name,
// such as DataSheet, or under their number, as 69 and 70 do here. Absent ones are left out, so
// order 0 yields no Order at all. The range is quoted because its commas would otherwise separate
// arguments.
TEST_F(OptionsTest, RegressionFromItsDialogRunsWithTheOrderItWasGiven) {
  SheetCommandDescriptors descriptors;
  QvCommandExecutor old = QvSetCommandExecutor(&Record);
  const struct {
    const char* order;
    const char* predicted;
    std::string ran;
  } cases[] = {
      {"2", "Data", "Regress 69=B, DataSheet=DS1, 70=A, Order=2, OutputDS=DS2, Predicted=1"},
      {"3", "Sequence",
       "Regress 69=B, DataSheet=DS1, 70=A, Order=3, PredictionRange=\"10, 0, 9, 1\", "
       "OutputDS=DS2"},
      // An order below 1 asks for the default.
      {"0", "None", "Regress 69=B, DataSheet=DS1, 70=A, OutputDS=DS2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    CQvRef<CQvCommand> dialog(new CQvCommand(QvGetType("RegressDialog"), nullptr));
    for (auto [id, text] : RegressDialog(c.predicted)) dialog->SetSubCommand(id, text.c_str());
    // Replaces the order "2" that RegressDialog has just set.
    dialog->SetSubCommand(7047, c.order);
    CQvRef<CQvCommandObjectRegress> regress(new CQvCommandObjectRegress);
    // Cleared so that the text of the case before cannot pass for this one's.
    g_ran.clear();
    EXPECT_EQ(regress->ApplyDialogCommand(dialog.get(), nullptr), 1);
    EXPECT_EQ(g_ran, c.ran);
    // What ran is the statement that runs it again.
    std::string error;
    // Parsing the text and writing it out again must give the same text, which would expose a lost
    // quote or a renamed argument.
    CQvRef<CQvCommand> again(QvCommandFromText(g_ran, &error));
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->GetScriptText(), g_ran);
  }
  EXPECT_TRUE(reports.Texts().empty());
  QvSetCommandExecutor(old);
}

std::vector<std::string> g_evaluated;
// The 7 is a result that differs from plain success or failure, so the test can see that it is
// handed back unchanged.
int16_t Evaluate(std::string*, const std::vector<std::string>& arguments) {
  g_evaluated = arguments;
  return 7;
}

TEST_F(OptionsTest, FuncEvalHandsTheDialogToTheInterpreter) {
  CQvRef<CQvCommandObjectFuncEval> eval(new CQvCommandObjectFuncEval);
  CQvRef<CQvCommand> dialog(new CQvCommand(QvGetType("FuncEvalDialog"), nullptr));
  dialog->SetSubCommand(7031, "x*2");
  // The module's start binds the interpreter's own; without one the
  // evaluation is the internal error.
  QvBindConvertCommandResult(nullptr);
  EXPECT_THROW(eval->ApplyDialogCommand(dialog.get(), nullptr), CQvException);
  QvBindConvertCommandResult(&Evaluate);
  EXPECT_EQ(eval->ApplyDialogCommand(dialog.get(), nullptr), 7);
  // All five arguments are handed over although just 7031 was set; the expression is the last of
  // them.
  ASSERT_EQ(g_evaluated.size(), 5u);
  EXPECT_EQ(g_evaluated[4], "x*2");
  // Leaves no pointer to Evaluate behind for later tests.
  QvBindConvertCommandResult(nullptr);
}

}  // namespace
