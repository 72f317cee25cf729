// Every error the language reports: its message id, where it is reported and
// the message text the user reads.
#include <gtest/gtest.h>

#include "test_host.h"

using namespace qvint;

namespace {

// Scripts that must fail are run, most of them as rows of one table, and the error is compared in
// full. One try block covers both parse and run, so a row passes whichever of the two steps
// throws, as long as id, position and text agree. The separate tests hold what a row cannot:
// scripts built in a loop, errors inside included files, and output printed before the error. Each
// test makes its own host, so no records carry over.
struct ErrorCase {
  const char* text;
  int id;
  int line;
  int col;
  const char* message;  // the message as it reads after the position
};

// Found by GoogleTest through the type's namespace; a failing row then shows as 310 at 1:11
// instead of raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.id << " at " << c.line << ":" << c.col;
}

// Deep(2) gives x = ((1)), a valid script at any depth the parser accepts.
std::string Deep(int n) { return "x = " + std::string(n, '(') + "1" + std::string(n, ')'); }

class ErrorTable : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTable, ReportsIdPositionAndText) {
  const ErrorCase& c = GetParam();
  RecordingHost host;
  try {
    auto prog = parse_program(c.text, CheckOptions{"t.qvs", ""}, host);
    vm_run(*prog, host);
    // Reached only when the script runs to its end without an error. FAIL returns from the test
    // and throws nothing here, so the handler below does not see it.
    FAIL() << "no error for: " << c.text;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, c.id) << e.what();
    EXPECT_EQ(e.pos.line, c.line) << e.what();
    EXPECT_EQ(e.pos.col, c.col) << e.what();
    // The name comes from the options given to the parser. The first row must read in full:
    // t.qvs:1:11: ')' expected near the end of the script.
    std::string prefix = "t.qvs:" + std::to_string(c.line) + ":" + std::to_string(c.col) + ": ";
    EXPECT_EQ(std::string(e.what()), prefix + c.message);
  }
}

// An operator's error points at the operator, so "a" * 2 after x = gives column 9, while a bad
// argument is reported at the function's name and only the message tells which argument. A unary
// minus names its single operand twice. Some rows fix rules of the language as well: function
// names ignore case, so f and F clash, and a function does not see the script's variables, so v
// has no value in f although it was set before the call.
const ErrorCase kCases[] = {
    // checking
    {"x = (1 + 2", 310, 1, 11, "')' expected near the end of the script."},
    {"x = (1 + 2\n", 310, 1, 11, "')' expected near the end of the line."},
    {"print 1 +", 302, 1, 10, "Syntax error near the end of the script."},
    {"x = 1 +\n", 302, 1, 8, "Syntax error near the end of the line."},
    {"if 1\nprint 2\n", 311, 3, 1, "END expected to close IF opened at line 1."},
    {"while 1\n  for i = 1 to 2\n  end\n", 311, 4, 1,
     "END expected to close WHILE opened at line 1."},
    {"function f()\n  if 1\n  end\n", 311, 4, 1,
     "END expected to close FUNCTION opened at line 1."},
    {"x = \"abc", 306, 1, 5, "A text has no closing quotation mark: \"abc"},
    {"x = 12abc", 312, 1, 5, "The number 12abc is not a legal value."},
    {"x = 1e999", 312, 1, 5, "The number 1e999 is not a legal value."},
    {"x = 1 $ 2", 309, 1, 7, "The character '$' is not allowed here."},
    {"x = 1 \x01", 309, 1, 7, "The character '\\x01' is not allowed here."},
    {"print 1 2", 308, 1, 9, "Unexpected '2' at the end of the statement."},
    {"frobnicate now", 303, 1, 1, "frobnicate is not a command, a function or a statement."},
    {"y = nosuch(1)", 512, 1, 5, "The function nosuch is not defined."},
    {"y = sin(1, 2)", 513, 1, 5, "The function sin takes 1 argument(s), not 2."},
    {"function f(a)\nend\ny = f()", 513, 3, 5, "The function f takes 1 argument(s), not 0."},
    {"function f()\nend\nfunction F()\nend", 514, 3, 10,
     "The function F is defined more than once."},
    {"function sin(x)\nend", 514, 1, 10, "The function sin is defined more than once."},
    {"if 1\nfunction f()\nend\nend", 515, 2, 1,
     "A function can be defined only at the top level of a script: 'function'"},
    {"return 1", 517, 1, 1, "RETURN can only be used inside a function."},
    {"break", 517, 1, 1, "BREAK can only be used inside a loop."},
    {"function f()\n  continue\nend", 517, 2, 3, "CONTINUE can only be used inside a loop."},
    {"include \"/nonexistent/nope.qvs\"", 518, 1, 9,
     "Cannot open the include file /nonexistent/nope.qvs."},
    {"include nope", 520, 1, 9, "The include statement needs a file name in double quotes."},
    {"function while()\nend", -29, 1, 10,
     "The name while is a keyword and therefore not a valid name."},
    {"x = if", 302, 1, 5, "Syntax error near 'if'."},
    {"end", 302, 1, 1, "Syntax error near 'end'."},
    {"else\n", 302, 1, 1, "Syntax error near 'else'."},
    {"for i = 1 2\nend", 310, 1, 11, "TO expected near '2'."},
    // running
    {"print nosuch", 516, 1, 7, "The variable nosuch has no value."},
    {"function f()\n  return v\nend\nv = 1\nx = f()", 516, 2, 10, "The variable v has no value."},
    {"x = \"a\" * 2", 522, 1, 9, "The operator * cannot work on a text and a number."},
    {"x = replicate(1, 2) + \"a\"", 522, 1, 21,
     "The operator + cannot work on a numeric column and a text."},
    {"x = -\"a\"", 522, 1, 5, "The operator - cannot work on a text and a text."},
    {"for i = 1 to 5 step 0\nend", 525, 1, 21, "The step of a FOR loop cannot be 0."},
    {"for i = 1 to \"z\"\nend", 526, 1, 5,
     "The value a text cannot be used here: the end of a FOR loop"},
    {"if \"a\"\nend", 527, 1, 4, "A condition must be a number, not a text."},
    {"while replicate(1, 2)\nend", 527, 1, 7,
     "A condition must be a number, not a numeric column."},
    {"x = replicate(1, 3)\nprint x[0]", 171, 2, 8, "The row number 0 is not a legal value."},
    {"x = replicate(1, 3)\nprint x[1.5]", 171, 2, 8, "The row number 1.5 is not a legal value."},
    {"x = 3\nprint x[1]", 522, 2, 8, "The operator [] cannot work on a number and a number."},
    {"x = sin(\"a\")", 523, 1, 5, "Argument 1 of SIN is a text, which it cannot use."},
    {"x = stof(1)", 523, 1, 5, "Argument 1 of STOF is a number, which it cannot use."},
    {"x = add(1, \"a\")", 523, 1, 5, "Argument 2 of ADD is a text, which it cannot use."},
    {"function f(n)\n  return f(n + 1)\nend\nx = f(1)", 524, 2, 10,
     "Function calls are nested too deeply in f."},
    {"x = ftos(1, 20)", 526, 1, 5, "The value 20 cannot be used here: argument 2 of FTOS"},
    {"x = replicate(1, -1)", 526, 1, 5,
     "The value -1 cannot be used here: argument 2 of REPLICATE"},
    {"x = diff(replicate(1, 3), 0.5)", 526, 1, 5,
     "The value 0.5 cannot be used here: argument 2 of DIFF"},
    // column references (this host has no data sheet)
    {"@ = 3", 310, 1, 3, "a column expected near '='."},
    {"print @2.5", 310, 1, 8, "a column expected near '2.5'."},
    {"@A + 1", 310, 1, 4, "'=' expected near '+'."},
    {"print @\"\"", 310, 1, 8, "a column expected near '\"\"'."},
    {"x = 1\nprint x + @Temp", 529, 2, 11, "No data sheet is open for the column Temp."},
    {"@\"Col 2\" = 1", 529, 1, 1, "No data sheet is open for the column Col 2."},
};

// Each row becomes a test numbered from 0 in table order, so a row put in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Language, ErrorTable, ::testing::ValuesIn(kCases));

// Nesting can grow in three ways, by brackets, by blocks and by signs, and each must meet a limit
// before the parser runs out of stack. The limit for brackets lies somewhere between 20, which
// must pass, and 5000.
TEST(Errors, NestingBeyondTheLimitIsAnErrorNotACrash) {
  RecordingHost host;
  EXPECT_NO_THROW(parse_program(Deep(20), CheckOptions{}, host));
  try {
    parse_program(Deep(5000), CheckOptions{}, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgTooDeep);
  }
  // None of these blocks is closed, so the depth has to be noticed on the way in; a parser that
  // read to the end would report a missing END instead.
  std::string blocks;
  for (int i = 0; i < 5000; ++i) blocks += "if 1\n";
  try {
    parse_program(blocks, CheckOptions{}, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgTooDeep);
  }
  // Each sign nests one operand deeper without any bracket. Any script error will do here, as the
  // id is not compared.
  std::string unary = "x = " + std::string(5000, '-') + "1";
  EXPECT_THROW(parse_program(unary, CheckOptions{}, host), ScriptError);
}

TEST(Errors, AnIncludedFilesErrorIsReportedAtTheInclude) {
  RecordingHost host;
  // QVINT_TEST_DIR must be defined by the build as a string literal, since it is joined to its
  // neighbours. The two blanks before include put the statement at column 3, which the test relies
  // on.
  std::string text = "a = 1\n  include \"" QVINT_TEST_DIR "/include/bad.qvs\"\n";
  try {
    parse_program(text, CheckOptions{"main.qvs", ""}, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgSyntax);
    // The position has two parts: line and col give the include statement in the main script,
    // incLine and incCol the place inside the included file. The message starts with the inner
    // one, bad.qvs:2:9. A file that cannot be opened is reported differently, at the file name, as
    // the table shows.
    EXPECT_EQ(e.pos.line, 2);
    EXPECT_EQ(e.pos.col, 3);
    EXPECT_EQ(e.pos.incLine, 2);
    EXPECT_EQ(e.pos.incCol, 9);
    EXPECT_NE(e.incFile.find("bad.qvs"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("bad.qvs:2:9: Syntax error near the end of the line."),
              std::string::npos);
  }
}

TEST(Errors, IncludingAProgramOnlyReadsItsBytes) {
  RecordingHost host;
  try {
    // Needs a system that has this file. Its bytes are no valid script, so the parse has to fail.
    parse_program("include \"/bin/sh\"\n", CheckOptions{}, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_GE(e.pos.incFile, 0);  // an error in the text of the file, found by reading it
    EXPECT_EQ(e.pos.line, 1);
  }
  EXPECT_TRUE(host.calls.empty());
}

TEST(Errors, AFileThatIncludesItselfIsRefused) {
  RecordingHost host;
  try {
    // The name is relative and is looked up in the directory given as the second option. The error
    // expected is the one for includes nested too deeply, so the chain ends at a limit.
    parse_program("include \"self.qvs\"", CheckOptions{"m", QVINT_TEST_DIR "/include"}, host);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.id, kMsgIncludeDeep);
    EXPECT_EQ(e.pos.line, 1);
  }
}

TEST(Errors, OutputBeforeARunTimeErrorStays) {
  RecordingHost host;
  // A variable without a value is no error for the parser, so this parse succeeds. The run prints
  // 1, throws on the second line and does not get to print 3; what the host already has is not
  // taken back.
  auto prog = parse_program("print 1\nprint nosuch\nprint 3", CheckOptions{}, host);
  EXPECT_THROW(vm_run(*prog, host), ScriptError);
  EXPECT_EQ(host.lines, std::vector<std::string>{"1"});
}

}  // namespace
