/*
 * Makes commands by name, from text, for an object or through a factory, runs them, and compares
 * the text they write with what that text does when run again. A command type registered by the
 * fixture has a page whose handler notes the arguments it receives in a shared list, which lets a
 * test compare the first run with the second. History, undo steps and captured messages show what
 * a success leaves behind and that a refused command leaves no record. The last tests cover the
 * statement syntax, reading back what was written, and texts that count as absent.
 */
#include <gtest/gtest.h>

#include <map>

#include "qvtask.h"

#include "fixtures.h"

namespace {

// A catalogue command as the options module registers one: no factory, an
// argument list, a page in class 20 with a handler.
const uint16_t kBlockIds[] = {fx::kWidth, fx::kLabel, fx::kColor, 0};
// Three ids and the closing 0 make 4; the command itself reports three arguments.
const QV_ATTR_ID_LIST kBlockList = {4, kBlockIds};
CQvTypeRecord g_block;
CQvPageRecord g_blockPage;
// What the handler received, in order. SetUp empties it, and a test that runs a command twice
// empties it in between.
std::vector<std::string> g_seen;

// Notes the label first and then the width, if one was given. A missing label is noted as
// <absent>, which keeps it apart from an empty one. Label=x with Width=3 gives "x", "3".
int16_t BlockHandler(CQvCommand* c) {
  const char* label = c->GetArgumentText(fx::kLabel);
  g_seen.push_back(label ? label : "<absent>");
  CQvSizeValue width(fx::kWidth);
  if (c->GetArgumentValue(fx::kWidth, width)) g_seen.push_back(std::to_string(width.GetLong()));
  return 1;
}

class QvcmdCommands : public ::testing::Test {
 protected:
  // The page is attached to the type record, so the type is registered first. TearDown removes the
  // type while the module is still running and the framework's types go last.
  void SetUp() override {
    fx::RegisterAll();
    QVCMDINIT();
    ASSERT_EQ(QvRegisterType(&g_block, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr,
                             &kBlockList, "FillBlock", "FillBlock"),
              1);
    ASSERT_EQ(QvRegisterPropertyPage(20, &g_block, "Fill Block", BlockHandler, &g_blockPage), 1);
    g_seen.clear();
  }
  void TearDown() override {
    QvUnregisterType(&g_block);
    QVCMDEXIT();
    fx::UnregisterAll();
  }
};

TEST_F(QvcmdCommands, CreatedByNameExecutedAndWrittenAsText) {
  // Found although the type is registered as FillBlock: the case of a command name does not
  // matter.
  CQvRef<CQvCommand> c(QvCreateCommandByName("fillblock"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDisplayName(), "Fill Block");
  EXPECT_EQ(c->GetArgumentCount(), 3);
  // Set before the width but written after it, since the text follows the order of the id list.
  // Quotes inside the value get a backslash in the text, and the handler still receives the plain
  // value.
  c->SetSubCommand(fx::kLabel, "A, B=\"C\"");
  c->SetSubCommand(fx::kWidth, "3");
  c->SetSubCommand(fx::kColor, QV_NO_CHANGE);  // leaves it absent
  std::string text;
  ASSERT_EQ(c->Execute(&text, 1), 1);
  EXPECT_EQ(text, "FillBlock Width=3, Label=\"A, B=\\\"C\\\"\"");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"A, B=\"C\"", "3"}));
  ASSERT_EQ(QvGetHistoryCount(), 1);
  EXPECT_EQ(QvGetHistoryEntry(0), text);

  // The text runs again to the same effect.
  g_seen.clear();
  // Parsing removes the quoting again, so the handler notes the same two entries, and the run adds
  // a second, equal line to the history.
  ASSERT_EQ(QvRunCommandText(text), 1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"A, B=\"C\"", "3"}));
  EXPECT_EQ(QvGetHistoryEntry(1), text);
}

TEST_F(QvcmdCommands, SettingCommandOfADocumentRunsAgainFromItsText) {
  // Made without a name, the sheet is given DS1, which the text below uses to find it again.
  auto* sheet = static_cast<fx::TestSheet*>(QvCreateDataSheet("", nullptr, 0, nullptr));
  CQvRef<CQvCommand> c(QvCreateCommandForObject(sheet, 3));
  ASSERT_TRUE(c);
  c->SetSubCommand(fx::kRowHeight, "20");
  c->SetSubCommand(fx::kShow, "Maximized");
  std::string text;
  ASSERT_EQ(c->Execute(&text, 1), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 20);
  EXPECT_EQ(sheet->GetDocumentInfo()->m_nShow, 1);
  // Top was not set here; it is written with the value the sheet has. Name and Type come last and
  // lead a later run to the same sheet.
  EXPECT_EQ(text, "SetSheetSpecs RowHeight=20, Show=Maximized, Top=Auto, Name=DS1, Type=DataSheet");
  EXPECT_EQ(QvGetUndoCount(), 1);  // one step for both changes

  ASSERT_EQ(QvUndoLastCommand(1), 1);
  // The single undo step takes both settings back to the values of a new sheet, 13 and 0, so the
  // second run of the text has something to change.
  EXPECT_EQ(sheet->m_nRowHeight, 13);
  EXPECT_EQ(sheet->GetDocumentInfo()->m_nShow, 0);
  ASSERT_EQ(QvRunCommandText(text), 1);
  EXPECT_EQ(sheet->m_nRowHeight, 20);
  EXPECT_EQ(sheet->GetDocumentInfo()->m_nShow, 1);
}

TEST_F(QvcmdCommands, BadSettingChangesNothing) {
  auto* sheet = static_cast<fx::TestSheet*>(QvCreateDataSheet("", nullptr, 0, nullptr));
  fx::Capture capture;
  // Show=Maximized is valid and stands before the bad RowHeight, so the test fails if settings are
  // applied one by one as they are read.
  EXPECT_EQ(QvRunCommandText("SetSheetSpecs Name=DS1, Show=Maximized, RowHeight=99"), 0);
  EXPECT_EQ(sheet->m_nRowHeight, 13);
  EXPECT_EQ(sheet->GetDocumentInfo()->m_nShow, 0);
  EXPECT_NE(capture.Text().find("The value \"99\" is not valid for RowHeight."), std::string::npos);
  // A refused command leaves neither an undo step nor a history line.
  EXPECT_EQ(QvGetUndoCount(), 0);
  EXPECT_EQ(QvGetHistoryCount(), 0);
  capture.Clear();
  EXPECT_EQ(QvRunCommandText("SetSheetSpecs Name=Nowhere, RowHeight=20"), 0);
  EXPECT_NE(capture.Text().find("The object Nowhere does not exist."), std::string::npos);
}

// An option kind: an object the setting command makes afresh and that keeps
// what it is given when it is updated.
std::map<uint16_t, std::string> g_store;
// Both the object that holds the option and the command that sets it. A value arrives through Set,
// stays in m_n, and reaches g_store when the object is updated.
class Options : public CQvCommand {
 public:
  static CQvTypeRecord record;
  Options() : CQvCommand(&record, nullptr) {}
  const QV_IDMAP* GetAttributeMap() const override {
    // Reading and writing are separate entries of the map: 10035 leads to Get and 20035 to Set.
    static const QV_IDMAP_ENTRY entries[] = {
        {10035, QV_ATTR_HANDLER(Options, Get)}, {20035, QV_ATTR_HANDLER(Options, Set)}, {0, nullptr}};
    static const QV_IDMAP map = {&QvEmptyIdMap, entries};
    return &map;
  }
  CQvTypeRecord* GetTypeRecord() const override { return &record; }
  virtual int16_t Get(CQvAttrValue* v) { v->SetLong(m_n); return 1; }
  virtual int16_t Set(CQvAttrValue* v) { m_n = static_cast<int16_t>(v->GetLong()); return 1; }
  int16_t OnUpdate(uint32_t) override {
    g_store[35] = std::to_string(m_n);
    return 1;
  }
  int16_t m_n = 0;
};
CQvTypeRecord Options::record;

TEST_F(QvcmdCommands, SettingCommandOfAKindWithoutObjectsMakesOneAndUpdatesIt) {
  const uint16_t ids[] = {fx::kRowHeight, 0};
  const QV_ATTR_ID_LIST list = {2, ids};
  // The factory lets the setting command make an object by itself, as no existing one is named.
  // The text therefore gives only the type.
  ASSERT_EQ(QvRegisterType(&Options::record, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                           [] { return static_cast<CQvObject*>(new Options); }, 0, nullptr, &list,
                           "SetOption", "OptionsRows"),
            1);
  EXPECT_TRUE(QvIsCommandName("setoption"));
  ASSERT_EQ(QvRunCommandText("SetOption Type=OptionsRows, RowHeight=30"), 1);
  EXPECT_EQ(g_store[35], "30");
  // Type stands first, as in the line that was run; the text an option object writes of itself
  // below puts RowHeight first.
  EXPECT_EQ(QvGetHistoryEntry(0), "SetOption Type=OptionsRows, RowHeight=30");

  // An option object run itself takes its values and writes the command
  // that sets them again.
  CQvRef<CQvObject> made(QvNewObjectOfType(&Options::record, 1));
  auto* o = static_cast<Options*>(made.get());
  o->m_n = 44;
  std::string text;
  ASSERT_EQ(o->Execute(&text, 1), 1);
  EXPECT_EQ(g_store[35], "44");
  EXPECT_EQ(text, "SetOption RowHeight=44, Type=OptionsRows");
  // Emptied so that the 44 checked next can only come from running the text.
  g_store.clear();
  ASSERT_EQ(QvRunCommandText(text), 1);
  EXPECT_EQ(g_store[35], "44");
  QvUnregisterType(&Options::record);
}

TEST_F(QvcmdCommands, CommandsWithoutHandlerGoToTheExecutor) {
  // Registered without a page, so no handler belongs to it and the command has to go to the
  // executor.
  static CQvTypeRecord sheetCommand;
  ASSERT_EQ(QvRegisterType(&sheetCommand, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr,
                           &kBlockList, "DeleteBlock", "DeleteBlock"),
            1);
  fx::Capture capture;
  CQvRef<CQvCommand> c(QvCreateCommandByName("DeleteBlock"));
  ASSERT_TRUE(c);
  // With neither a handler nor an executor the command answers 0 and says that nobody carries it
  // out.
  EXPECT_EQ(QvExecuteCommand(c.get(), 1, 0), 0);
  EXPECT_NE(capture.Text().find("No module carries out the command DeleteBlock."),
            std::string::npos);
  // Static, so that the lambda can use it without a capture; a lambda with captures would not
  // convert to a plain function pointer.
  static std::string ran;
  QvCommandExecutor old = QvSetCommandExecutor([](CQvCommand* cmd) -> int16_t {
    ran = cmd->GetScriptText();
    return 1;
  });
  c->SetSubCommand(fx::kLabel, "x");
  EXPECT_EQ(QvExecuteCommand(c.get(), 1, 0), 1);
  EXPECT_EQ(ran, "DeleteBlock Label=x");
  // The executor is a setting shared by all commands, so the previous one is put back for later
  // tests.
  QvSetCommandExecutor(old);
  QvUnregisterType(&sheetCommand);
}

TEST_F(QvcmdCommands, HandlerExceptionIsReportedAndAnswersZero) {
  static CQvTypeRecord failing;
  static CQvPageRecord page;
  QvRegisterType(&failing, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, nullptr, "Fail",
                 "Fail");
  QvRegisterPropertyPage(20, &failing, "Fail", [](CQvCommand*) -> int16_t {
    // The exception ends inside the framework: the caller gets 0, the message is built with the
    // exception's text X, and no history line is written.
    throw CQvException(-15, 0, 0, 1, "X");
  }, &page);
  fx::Capture capture;
  EXPECT_EQ(QvRunCommandText("Fail"), 0);
  EXPECT_NE(capture.Text().find("Duplicate column name X."), std::string::npos);
  EXPECT_EQ(QvGetHistoryCount(), 0);
  QvUnregisterType(&failing);
}

// A command running in a task that is killed while its handler waits: the
// kill unwinds through the command's catch-all, nothing is reported, and the
// command is given back.
TEST_F(QvcmdCommands, AKilledTaskUnwindsThroughARunningCommand) {
  static CQvPageRecord record;
  // Static like the command below, since the handler and the task body are lambdas without
  // captures.
  static std::vector<std::string> steps;
  steps.clear();
  ASSERT_EQ(QvRegisterCommandHandler(5, "Copy", [](CQvCommand*) -> int16_t {
              steps.push_back("handler");
              // The handler stops here in the middle of the running command. A kill unwinds from
              // this point, so "resumed" must never be noted.
              QvTaskYieldNow();
              steps.push_back("resumed");
              return 1;
            }, &record),
            1);
  static CQvCommand* command;
  CQvRef<CQvCommand> c(QvCommandFromText("Copy", nullptr));
  ASSERT_TRUE(c);
  command = c.get();
  fx::Capture capture;
  // Every reading of this clock ends the slice, so one pass runs the task to
  // its first yield.
  struct Clock : CQvTaskHost {
    uint32_t now = 0;
    uint32_t GetTickCount() override { return now += 5000; }
  } clock;
  QvSetTaskHost(&clock);
  // Runs the command inside the task. The step after it would appear if the kill were taken for an
  // ordinary failure and the command returned normally.
  auto body = [](QvTaskId, QV_TASK_CREATE*) -> int16_t {
    QvExecuteCommand(command, 1, 0);
    steps.push_back("after the command");
    return 1;
  };
  // Here 0 means success, unlike the registering calls, which answer 1. 77 is the id by which the
  // task is killed and looked up below.
  ASSERT_EQ(QvCreateTask(body, nullptr, nullptr, 77, 0, nullptr, 0, 1, 2), 0);
  QvRunTasks();
  // One pass brings the task into the handler and no further than its yield.
  ASSERT_EQ(steps, std::vector<std::string>{"handler"});
  QvKillTask(77, 0);
  EXPECT_EQ(steps, std::vector<std::string>{"handler"});
  EXPECT_EQ(QvTaskExists(77), 0);
  // Only c still holds the command; a hold lost in the unwinding would leave the count at 2.
  EXPECT_EQ(c->GetRefCount(), 1) << "the running command's hold was given back";
  EXPECT_EQ(capture.Text(), "") << "a kill is no failure";
  // The clock is a local object, so the task system has to let go of it before the test returns.
  QvSetTaskHost(nullptr);
  QvUnregisterCommandHandler(5);
}

TEST_F(QvcmdCommands, GeneralCommandsRunTheirHandlers) {
  static CQvPageRecord record;
  static std::string name;
  ASSERT_EQ(QvRegisterCommandHandler(5, "Copy", [](CQvCommand* c) -> int16_t {
              name = c->GetObjectName();
              // Subcommand 24 is used by its number, in the text as in the lookup. Without it the
              // handler answers 0, so the second run below fails.
              return c->GetArgumentText(24) ? 1 : 0;
            }, &record),
            1);
  EXPECT_EQ(QvRunCommandText("Copy Name=DS1, 24=DS2"), 1);
  EXPECT_EQ(name, "DS1");
  EXPECT_EQ(QvGetHistoryEntry(0), "Copy Name=DS1, 24=DS2");
  EXPECT_EQ(QvRunCommandText("Copy Name=DS1"), 0);
  QvUnregisterCommandHandler(5);
}

// A command class of its own, made by its type's factory.
class CountCommand : public CQvCommand {
 public:
  using CQvCommand::CQvCommand;
  // Answers 0 when no label was given, so a result of 1 also shows that the argument arrived.
  int16_t OnExecute() override {
    ++runs;
    return GetArgumentText(fx::kLabel) ? 1 : 0;
  }
  // Counted for the class and not for an object, because running the text makes a new command each
  // time.
  static inline int runs = 0;
};
CQvTypeRecord g_count;

TEST_F(QvcmdCommands, CommandClassesMadeByTheirFactory) {
  // Has a factory but no page: the work is done by the class's own OnExecute and needs no handler.
  ASSERT_EQ(QvRegisterType(&g_count, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                           [] { return static_cast<CQvObject*>(new CountCommand(&g_count, nullptr)); },
                           0, nullptr, &kBlockList, "CountRows", "CountRows"),
            1);
  // Known as a command before any was made: its objects are commands.
  EXPECT_TRUE(g_count.IsCommandType());
  CQvRef<CQvCommand> c(QvCreateCommandByName("CountRows"));
  ASSERT_TRUE(dynamic_cast<CountCommand*>(c.get()));
  c->SetSubCommandByName("Label", "x y");
  std::string text;
  ASSERT_EQ(c->Execute(&text, 0), 1);
  EXPECT_EQ(text, "CountRows Label=\"x y\"");
  EXPECT_EQ(QvGetHistoryCount(), 0);  // flag 0: not recorded
  EXPECT_EQ(CountCommand::runs, 1);
  ASSERT_EQ(QvRunCommandText(text), 1);
  EXPECT_EQ(CountCommand::runs, 2);
  QvUnregisterType(&g_count);
}

TEST(QvcmdCommandText, QuotedValuesReadBackAsWritten) {
  // Among them are texts with a meaning in the syntax, such as blanks, commas, quotes, = and #,
  // and the empty text, which has to come back as a value and not as a missing one.
  const char* values[] = {"plain", "", "two words", "a,b", "say \"hi\"", "x=y", "back\\slash",
                          "(1+2)", "#tag", "1..3", "-0.5", "tab\there"};
  for (const char* v : values) {
    // Each value is written twice, once before a comma and once at the end of the line, the two
    // places where a value can end.
    std::string line = "Cmd A=" + QvQuoteCommandValue(v) + ", B=" + QvQuoteCommandValue(v);
    QvCommandStatement st;
    std::string error;
    ASSERT_TRUE(QvParseCommandStatement(line, st, &error)) << line << ": " << error;
    ASSERT_EQ(st.args.size(), 2u) << line;
    EXPECT_EQ(st.args[0].second, v) << line;
    EXPECT_EQ(st.args[1].second, v) << line;
  }
  EXPECT_EQ(QvQuoteCommandValue("plain"), "plain");
  EXPECT_EQ(QvQuoteCommandValue("a b"), "\"a b\"");
}

TEST(QvcmdCommandText, MalformedStatementsAreRefusedWithAReason) {
  // A # right after the = starts a comment, so A=#note has no value, whereas x#y further down
  // keeps its #. In A=x"y the value ends at the quote, and what follows is not a comma. An
  // unquoted value also ends at a blank, which is why A=1 B=2 lacks a comma.
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"Cmd A", "'=' must follow the subcommand A"},
      {"Cmd A=\"open", "a quoted value does not end on its line"},
      {"Cmd A=1 B=2", "subcommands are separated by commas"},
      {"Cmd A=(1+2)", "an expression in parentheses needs a script to be evaluated"},
      {"Cmd A=1\nOther B=2", "one statement per line"},
      {"Cmd A=", "a value is missing"},
      {"Cmd A=#note", "a value is missing"},
      {"9Cmd", "a statement begins with a command name"},
      {"Cmd A=x\"y", "subcommands are separated by commas"},
  };
  for (const Case& c : cases) {
    QvCommandStatement st;
    std::string error;
    EXPECT_FALSE(QvParseCommandStatement(c.line, st, &error)) << c.line;
    EXPECT_EQ(error, c.reason) << c.line;
  }
  QvCommandStatement st;
  // The reason may be left out by passing null.
  ASSERT_TRUE(QvParseCommandStatement("  Undo   # the last one", st, nullptr));
  EXPECT_EQ(st.name, "Undo");
  EXPECT_TRUE(st.args.empty());
  ASSERT_TRUE(QvParseCommandStatement("Cmd A=x#y, B=2 # done", st, nullptr));
  ASSERT_EQ(st.args.size(), 2u);
  EXPECT_EQ(st.args[0].second, "x#y");
  EXPECT_EQ(st.args[1].second, "2");
}

// A dialog form's heading: its members are arguments of their own.
const uint16_t kHeadingMembers[] = {fx::kLabel, fx::kPoint};
// Counts just its two members; unlike the id lists it has no closing 0.
const QV_MEMBER_LIST kHeading = {2, kHeadingMembers};
// The heading 1010 points to its member list and has no value of its own in the statements below.
// The last row marks the end of the table.
const QV_ATTR_DESCRIPTOR kHeadingTable[] = {
    {1010, "", "", 0, 1, 0, 2, 0, QvValuesSpec(&kHeading), "Heading", 0, "",
     RUNTIME_CLASS(CQvNameValue)},
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};
const uint16_t kHeadedIds[] = {fx::kWidth, 1010, 0};
// Lists the width and the heading, so a Headed command accepts Width, Label and Point by name.
const QV_ATTR_ID_LIST kHeadedList = {3, kHeadedIds};
CQvTypeRecord g_headed;

TEST_F(QvcmdCommands, EveryWrittenStatementReadsBackToTheSameCommand) {
  QvRegisterAttributeTable(kHeadingTable);
  ASSERT_EQ(QvRegisterType(&g_headed, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr,
                           &kHeadedList, "Headed", "Headed"),
            1);
  // 1003 is the number of Label, so in the second row both arguments are the same one and the
  // later value b wins. Headed does not list 1002, so it is written with its number and after the
  // listed arguments.
  const struct {
    const char* line;
    const char* written;
  } cases[] = {
      // An attribute the command does not list keeps its number.
      {"FillBlock 1004=\"1, 2\"", "FillBlock 1004=\"1, 2\""},
      {"FillBlock Label=a, 1003=b", "FillBlock Label=b"},
      {"FillBlock Color=Blue, Width=3", "FillBlock Width=3, Color=Blue"},
      // Members of a heading are named, and written in the list's order.
      {"Headed Point=\"1, 2\", Width=2", "Headed Width=2, Point=\"1, 2\""},
      {"Headed 1003=x", "Headed Label=x"},
      {"Headed 1002=Blue, Label=y", "Headed Label=y, 1002=Blue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    CQvRef<CQvCommand> command(QvCommandFromText(c.line, &error));
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->GetScriptText(), c.written);
    // Written text has to be stable: reading it and writing it again gives the same line.
    CQvRef<CQvCommand> again(QvCommandFromText(command->GetScriptText(), &error));
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->GetScriptText(), c.written);
  }
  // The type goes before the table that describes its heading, the reverse of the order in which
  // they were registered.
  QvUnregisterType(&g_headed);
  QvUnregisterAttributeTable(kHeadingTable);
}

TEST_F(QvcmdCommands, UnknownNamesAreReported) {
  fx::Capture capture;
  EXPECT_EQ(QvCreateCommandByName("NoSuch"), nullptr);
  EXPECT_NE(capture.Text().find("Unknown command NoSuch."), std::string::npos);
  capture.Clear();
  // The command exists but the subcommand does not. The statement is refused before anything runs,
  // so the handler notes nothing.
  EXPECT_EQ(QvRunCommandText("FillBlock Bogus=1"), 0);
  EXPECT_NE(capture.Text().find("The command FillBlock has no subcommand Bogus."),
            std::string::npos);
  EXPECT_TRUE(g_seen.empty());
}

TEST(QvcmdAbsent, TextsThatCountAsAbsent) {
  EXPECT_TRUE(QvIsAbsentText(nullptr));
  EXPECT_TRUE(QvIsAbsentText(""));
  // A text of the single character 1 counts as absent. With anything after it, as in the next
  // line, it is an ordinary value, and so is a lone blank.
  EXPECT_TRUE(QvIsAbsentText("\x01"));
  EXPECT_FALSE(QvIsAbsentText("\x01x"));
  EXPECT_FALSE(QvIsAbsentText(" "));
}

}  // namespace
