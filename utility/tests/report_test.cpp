/*
 * Checks how message texts are built, written out and counted, and how exceptions turn into
 * reports. Texts with %1-style inserts are first formatted into buffers, then sent through
 * reporters to outputs that collect them, and last raised as exceptions and reported from the
 * catch blocks. Most tests read the result from a ScopedCapture or from a small reporter subclass
 * that logs its arguments. The global reporter, the global output, the debug and message box
 * functions and the position hook are shared by the whole process, so a test that replaces one
 * must put it back before its local objects end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture.h"
#include "qvblock.h"
#include "qvexcept.h"
#include "qvreport.h"

namespace {

// ---------------------------------------------------------------- inserts

TEST(Inserts, FollowTheInsertRules) {
  // Both strings are there in every row; the row's count alone decides which may be used. "[%2]"
  // with a count of 1 therefore gives "[]" although args[1] exists.
  const char* args[] = {"one", "two"};
  struct Case {
    const char* text;
    int count;
    const char* result;
  } cases[] = {
      {"%s and %1", 1, "one and one"},
      {"[%2]", 1, "[]"},          // beyond the count: nothing
      {"[%2|%1]", 2, "[two|one]"},
      {"100%%", 0, "100%"},
      {"%0 %x", 0, "0 x"},        // any other character is written
      {"end%", 0, "end"},         // a final percent sign is dropped
      {"%d %ld", 2, "d ld"},      // printf conversions mean nothing here
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The buffer is larger than every expected result, so the returned length and the text in the
    // buffer must agree here. Truncation has its own test.
    int n = QvFormatInserts(buffer, sizeof buffer, c.text, args, c.count);
    EXPECT_STREQ(buffer, c.result) << c.text;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.result))) << c.text;
    EXPECT_EQ(QvFormatInsertsString(c.text, args, c.count), c.result) << c.text;
  }
}

TEST(Inserts, TruncateButAnswerTheFullLength) {
  char buffer[5];
  // Filling with '#' makes a terminator that was not written show up in the comparison below.
  std::memset(buffer, '#', sizeof buffer);
  // "ab" and the eight inserted characters make 10, while the five bytes hold "abcd" and the
  // terminator. A caller detects truncation by an answer that is not below the buffer size.
  EXPECT_EQ(QvFormatMessageText(buffer, sizeof buffer, "ab%1", 1, "cdefghij"), 10);
  EXPECT_EQ(std::string(buffer, 5), std::string("abcd\0", 5));
  // With no buffer and size 0 the call only measures, so a caller can ask for the length first.
  EXPECT_EQ(QvFormatInserts(nullptr, 0, "abc", nullptr, 0), 3);
  char one[1] = {'#'};
  // A buffer of one byte has room for the terminator alone, yet the answer is still the full 3.
  EXPECT_EQ(QvFormatInserts(one, 1, "abc", nullptr, 0), 3);
  EXPECT_EQ(one[0], '\0');
  std::string out;
  // The string variant grows its target, so its length and its contents match without a size
  // limit.
  EXPECT_EQ(QvFormatInsertsToString(out, "%1-%2", 2, "a", "b"), 3);
  EXPECT_EQ(out, "a-b");
}

// ---------------------------------------------------------------- reporters

// Records each call an output receives, to show how Format walks a text.
class CallLog : public CQvReporter {
 public:
  // The text is logged before the result is chosen, so a write that fails is in the log too. The
  // characters are delimited by count, not by a terminator.
  int WriteChars(const char* chars, int count) override {
    calls.push_back("chars:" + std::string(chars, static_cast<size_t>(count)));
    return failAt == static_cast<int>(calls.size()) ? 0 : 1;
  }
  int WriteChar(char c) override {
    calls.push_back(std::string("char:") + c);
    return failAt == static_cast<int>(calls.size()) ? 0 : 1;
  }
  std::vector<std::string> calls;
  // The number of the call that answers 0, counted from 1. With -1 no call fails, because the size
  // is at least 1 once a call is logged.
  int failAt = -1;
};

TEST(Reporters, FormatWalksRunsInsertsAndEscapes) {
  const char* args[] = {"X"};
  CallLog log;
  EXPECT_EQ(log.Format("a%1b%%", args, 1), 1);
  // The literal run "a" comes first, then the insert, then the run "b"; "%%" arrives as a single
  // character, and the walk ends with an empty run for what follows it.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"chars:a", "chars:X", "chars:b", "char:%", "chars:"}));
  CallLog failing;
  // The second write is the insert "X", so the run "b" must not reach the output and Format
  // answers 0.
  failing.failAt = 2;
  EXPECT_EQ(failing.Format("a%1b", args, 1), 0);
  EXPECT_EQ(failing.calls.size(), 2u) << "the walk stops at the first failed write";
}

TEST(Reporters, MessageReporterClassifiesAndCounts) {
  ScopedCapture capture;
  CQvMessageReporter* r = capture.reporter;
  // The counts expected after one report of the id, starting from zero.
  struct Case {
    int id;
    int messages, errors, severe;
  } cases[] = {
      {-20032, 1, 1, 1},
      {10500, 1, 0, 0},
      {-44, 1, 1, 0},
      {65186, 0, 0, 0},  // already reported
      {0, 0, 0, 0},
      {45504, 1, 1, 1},  // the same message as -20032
  };
  for (const Case& c : cases) {
    // Counts are reset for each row, but the captured texts pile up over the loop; hence the size
    // taken before the report and the difference checked after it.
    r->ResetCounts();
    size_t before = capture.texts().size();
    // The answer is 1 even for 65186 and 0, which write nothing: having nothing to report is not a
    // failure.
    EXPECT_EQ(QvReportErrorNoArg(c.id, -1, -1), 1) << c.id;
    EXPECT_EQ(r->GetMessageCount(), c.messages) << c.id;
    EXPECT_EQ(r->GetErrorCount(), c.errors) << c.id;
    EXPECT_EQ(r->IsSevere(), c.severe) << c.id;
    EXPECT_EQ(capture.texts().size() - before, static_cast<size_t>(c.messages)) << c.id;
  }
  // The last row left one message and one error in the reporter, and these global queries see
  // them.
  EXPECT_EQ(QvHasMessages(), 1);
  EXPECT_EQ(QvHasErrors(), 1);
  EXPECT_EQ(QvResetReporterCounts(), 0);
  EXPECT_EQ(QvHasMessages(), 0);
}

TEST(Reporters, SixtyFiveThousandMessagesStillCount) {
  // A reporter without an output: only its counts matter here.
  CQvRef<CQvMessageReporter> r(new CQvMessageReporter(new CQvReporter(0xFFFF)));
  // 65536 is 0x10000, so a count kept in 16 bits would be back at 0 after this loop.
  for (int i = 0; i < 65536; ++i) r->Report(-44, -1, -1, nullptr, 0);
  EXPECT_EQ(r->HasMessages(), 1) << "65536 errors must not read as none";
  EXPECT_EQ(r->HasErrors(), 1);
  EXPECT_EQ(r->GetMessageCount(), 65536);
  EXPECT_EQ(r->GetErrorCount(), 65536);
}

TEST(Reporters, IdsWithoutTextAreUnknownErrors) {
  ScopedCapture capture;
  // The id is shown with its sign, so 700 and -700 stay distinguishable in the text.
  QvReportErrorNoArg(700, -1, -1);
  QvReportErrorNoArg(-700, -1, -1);
  QvReportError(-44, "/tmp/x", -1, -1);
  QvReportError(44, "/tmp/y", -1, -1);  // no text under 44: the text of -44
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                 "unknown error (700)", "unknown error (-700)",
                                 "WARNING: The directory /tmp/x does not exist.",
                                 "WARNING: The directory /tmp/y does not exist."}));
  char small[12];
  // Twelve bytes hold 11 characters and the terminator. The answer is the number of characters
  // stored, not the full length of 19 that QvFormatInserts would give.
  EXPECT_EQ(QvLoadMessageText(small, sizeof small, 700, -1, -1, nullptr, 0), 11);
  EXPECT_STREQ(small, "unknown err");
}

// Frames every message, the way subclasses in other modules do.
class Framing : public CQvMessageReporter {
 public:
  using CQvMessageReporter::CQvMessageReporter;
  // The first value of the report reaches the prefix: with id -44 and value 3 it becomes "[-44@3]
  // ".
  int GetPrefix(char* b, int room, int id, int v1, int, const char* const*, int) override {
    return std::snprintf(b, static_cast<size_t>(room), "[%d@%d] ", id, v1);
  }
  int GetSuffix(char* b, int room, int, int, int, const char* const*, int) override {
    // snprintf turns "%%1" into "%1", which is then expanded with the message's own arguments.
    // With "/data" the suffix ends up as " </data>".
    return std::snprintf(b, static_cast<size_t>(room), " <%%1>");
  }
};

TEST(Reporters, PrefixTextAndSuffixMakeOneWrite) {
  auto* out = new CaptureOutput;
  CQvRef<Framing> r(new Framing(out));
  QvReportTo(r.get(), -44, 3, -1, 1, "/data");
  // A single entry shows that prefix, text and suffix were joined before the output was called;
  // three writes would give three entries.
  EXPECT_EQ(out->texts, std::vector<std::string>{"[-44@3] WARNING: The directory /data does not exist. </data>"});
}

TEST(Reporters, TeeWritesToBothTargetsSecondFirst) {
  auto* first = new CaptureOutput;
  auto* second = new CaptureOutput;
  CQvRef<CQvTeeReporter> tee(new CQvTeeReporter(first, second));
  EXPECT_EQ(QvWriteTo(tee.get(), "%1!", 1, "hi"), 1);
  EXPECT_EQ(first->texts, std::vector<std::string>{"hi!"});
  EXPECT_EQ(second->texts, std::vector<std::string>{"hi!"});
  {
    ScopedCapture capture;
    // Null targets stand for the output installed at the time, here the capture's, so one write
    // arrives there twice.
    CQvRef<CQvTeeReporter> both(new CQvTeeReporter(nullptr, nullptr));
    QvWriteTo(both.get(), "twice", 0);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"twice", "twice"}));
  }
}

// Filled by CaptureDebug and shared by two tests, each of which clears it before installing the
// function.
std::vector<std::string> g_debug;
void CaptureDebug(const char* text) { g_debug.push_back(text); }

TEST(Reporters, AForwarderInstalledAsTheGlobalOutputDoesNotLoop) {
  g_debug.clear();
  QvDebugOutputFn old = QvSetDebugOutputFunction(CaptureDebug);
  CQvRef<CQvTeeReporter> tee(new CQvTeeReporter(nullptr, nullptr));
  // The tee's null targets mean the global output, which is now the tee itself. Followed
  // literally, a write would come back to it without end.
  QvSetGlobalOutput(tee.get());
  QvWriteOutput("loop?", 0);
  CQvRef<CQvMessageReporter> self(new CQvMessageReporter(nullptr));
  // The same circle with one link: a message reporter without an output of its own is made the
  // global output.
  QvSetGlobalOutput(self.get());
  QvWriteOutput("again?", 0);
  QvSetGlobalOutput(nullptr);
  QvSetDebugOutputFunction(old);
  // Each text reaches the debug function as two calls, the text and a line end. The tee's two
  // halves both fall through to it, giving "loop?" twice, while the single reporter gives "again?"
  // once.
  EXPECT_EQ(g_debug, (std::vector<std::string>{"loop?", "\n", "loop?", "\n", "again?", "\n"}));
}

struct Box {
  std::string text;
  unsigned style, help;
};
std::vector<Box> g_boxes;

TEST(Reporters, MessageBoxOutputShowsOneBoxPerMessage) {
  g_boxes.clear();
  // The replacement records its arguments and returns at once, so the test does not wait for a
  // user.
  QvMessageBoxFn old = QvSetMessageBoxFunction([](const char* t, unsigned s, unsigned h) {
    g_boxes.push_back({t, s, h});
    return 1;
  });
  CQvRef<CQvMessageBoxReporter> box(new CQvMessageBoxReporter(0x0000FFFF));
  CQvRef<CQvMessageReporter> reporter(new CQvMessageReporter(box.get()));
  QvReportToArgs(-27, -1, -1, nullptr, 0, reporter.get());
  // Put back before the checks, because a failing ASSERT leaves the function and would skip a
  // later restore.
  QvSetMessageBoxFunction(old);
  ASSERT_EQ(g_boxes.size(), 1u);
  // No arguments were given, so the insert for the file name is empty and the blank before the
  // full stop remains.
  EXPECT_EQ(g_boxes[0].text,
            "Cannot find file .  Perhaps FILES has been set too low in CONFIG.SYS (set FILES=30).");
  EXPECT_EQ(g_boxes[0].style, 0u);
  EXPECT_EQ(g_boxes[0].help, 0xFFFFu);
}

TEST(Reporters, DefaultsSurviveAnyNumberOfReleases) {
  CQvReporter* output = QvGetGlobalOutput();
  EXPECT_EQ(output, QvGetDefaultOutput());
  // Surplus releases must not destroy the default output, since other code still reaches it
  // through the global pointer.
  for (int i = 0; i < 5; ++i) output->Release();
  QvGetDefaultReporter()->Release();
  EXPECT_EQ(QvGetGlobalOutput()->Flush(), 1) << "still usable";
  auto* mine = new CaptureOutput;
  QvSetGlobalOutput(mine);
  QvSetGlobalOutput(mine);  // the new reference comes first: it stays
  EXPECT_EQ(QvGetGlobalOutput(), mine);
  // The second set takes a reference, making 2, and then drops the old one, leaving 1. In the
  // opposite order the count would touch 0 and the object would be gone while being installed.
  EXPECT_EQ(mine->GetRefCount(), 1);
  QvSetGlobalOutput(nullptr);
  EXPECT_EQ(QvGetGlobalOutput(), QvGetDefaultOutput());
  EXPECT_THROW(QvWriteChecked(nullptr, "x", nullptr, 0), CQvVerifyException);
  EXPECT_THROW(QvFormatChecked(nullptr, "x", nullptr, 0), CQvVerifyException);
}

// ---------------------------------------------------------------- exceptions

TEST(Exceptions, MapToMessageIdsByClassAndCause) {
  // Each raise throws one kind of exception, and id is the message it must be mapped to. Causes
  // without a message of their own share one: endOfFile and accessDenied both give 614, and even a
  // thrown int gets 75.
  struct Case {
    std::function<void()> raise;
    int id;
  } cases[] = {
      {[] { QvRaiseError(10621, 1, 2); }, 10621},
      {[] { QvThrowInternalError("a broken rule of the test"); }, 75},
      {[] { AfxThrowMemoryException(); }, 45504},
      {[] { throw std::bad_alloc(); }, 45504},
      {[] { AfxThrowFileException(CFileException::diskFull); }, 155},
      {[] { AfxThrowFileException(CFileException::endOfFile); }, 614},
      {[] { AfxThrowFileException(CFileException::fileNotFound); }, -27},
      {[] { AfxThrowFileException(CFileException::badPath); }, -44},
      {[] { AfxThrowFileException(CFileException::accessDenied); }, 614},
      {[] { AfxThrowArchiveException(CArchiveException::badClass); }, 615},
      {[] { AfxThrowNotSupportedException(); }, 75},
      {[] { throw 42; }, 75},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (...) {
      // Going through std::current_exception lets one call handle classes without a common base,
      // such as CFileException, std::bad_alloc and int.
      EXPECT_EQ(QvExceptionToMessageId(std::current_exception()), c.id);
    }
  }
}

TEST(Exceptions, AreReportedOnceWithTheirOwnValuesUnlessGivenOthers) {
  ScopedCapture capture;
  struct Seen : CQvMessageReporter {
    // Logs id, both values and the first argument; "-" marks a report without arguments, so an
    // empty argument can be told from none.
    int Report(int id, int v1, int v2, const char* const* args, int count) override {
      log.push_back(std::to_string(id) + ":" + std::to_string(v1) + ":" + std::to_string(v2) + ":" +
                    (count ? args[0] : "-"));
      return 1;
    }
    std::vector<std::string> log;
  };
  CQvRef<Seen> seen(new Seen);
  QvSetGlobalReporter(seen.get());
  try {
    QvRaiseErrorArg(-44, "dir", 4, 5);
  } catch (CQvException& e) {
    // A value of -1 means that the exception's own value is used, so 4 and 5 are logged.
    QvReportException(&e, -1, -1);
    QvReportException(&e, -1, -1);  // already reported
    EXPECT_EQ(e.IsPending(), 0);
    // Setting the pending mark again allows one more report. Only the first value is given there,
    // so the log shows 7 next to the exception's own 5.
    e.SetPending(1);
    QvReportException(&e, 7, -1);
  }
  try {
    AfxThrowFileException(CFileException::fileNotFound);
  } catch (CException& e) {
    // A library exception carries no such values, so 1 and 2 are logged as given. Its entry ends
    // in an empty string rather than "-": one argument was passed, and it was empty.
    QvReportException(&e, 1, 2);
  }
  QvReportException(static_cast<const CException*>(nullptr), 1, 2);
  // A user exception follows a message the user has seen: nothing more.
  try {
    AfxThrowUserException();
  } catch (...) {
    QvReportException(std::current_exception(), 1, 2);
  }
  EXPECT_EQ(seen->log, (std::vector<std::string>{"-44:4:5:dir", "-44:7:5:dir", "-27:1:2:"}));
  // The capture's reporter goes back in before seen, a local object, is released.
  QvSetGlobalReporter(capture.reporter);
}

TEST(Exceptions, CarryPrivateCopiesOfTheirStrings) {
  std::string text = "first";
  CQvException e(5, -1, -1, 3, text.c_str(), static_cast<const char*>(nullptr), "third");
  // Changing the source after construction shows that the exception holds its own characters and
  // not the caller's pointer.
  text = "changed";
  ASSERT_EQ(e.GetArgCount(), 3);
  EXPECT_STREQ(e.GetArg(0), "first");
  EXPECT_STREQ(e.GetArg(1), "");
  EXPECT_STREQ(e.GetArg(2), "third");
  // Indexes outside 0 to 2 answer null, whereas a null string given at construction reads as ""
  // above.
  EXPECT_EQ(e.GetArg(3), nullptr);
  EXPECT_EQ(e.GetArg(-1), nullptr);
  CQvException copy = e;  // a thrown copy shares the strings
  EXPECT_EQ(copy.GetArgs(), e.GetArgs());
  EXPECT_EQ(e.GetArgs()->GetRefCount(), 2);
  CQvVerifyException v("why");
  EXPECT_EQ(v.GetMessageId(), 75);
  EXPECT_EQ(v.GetValue1(), -1);
  EXPECT_EQ(v.GetValue2(), -1);
  ASSERT_EQ(v.GetArgCount(), 1);
  EXPECT_STREQ(v.GetArg(0), "why");
  EXPECT_TRUE(v.IsKindOf(RUNTIME_CLASS(CQvException)));
  // 0xFFFF is the schema number MFC gives to classes that cannot be serialized.
  EXPECT_EQ(RUNTIME_CLASS(CQvException)->m_wSchema, 0xFFFFu);
}

TEST(Exceptions, InternalErrorsSayWhy) {
  struct Case {
    std::function<void()> raise;
    const char* shown;
  } cases[] = {
      {[] { QvThrowInternalError("a task was switched in that is not ready"); },
       "INTERNAL ERROR: a task was switched in that is not ready"},
      {[] { throw std::runtime_error("a foreign failure"); }, "INTERNAL ERROR: a foreign failure"},
      {[] { AfxThrowNotSupportedException(); }, "INTERNAL ERROR: not supported"},
      {[] { throw 42; }, "INTERNAL ERROR: an exception of an unknown kind"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so that exactly one text is expected every time.
    ScopedCapture capture;
    try {
      c.raise();
    } catch (...) {
      QvReportException(std::current_exception(), -1, -1);
    }
    ASSERT_EQ(capture.texts().size(), 1u) << c.shown;
    EXPECT_NE(capture.texts()[0].find(c.shown), std::string::npos) << capture.texts()[0];
  }
}

TEST(Exceptions, AnInternalErrorTellsTheDebugOutputWhereItWasFound) {
  ScopedCapture capture;
  g_debug.clear();
  QvDebugOutputFn old = QvSetDebugOutputFunction(CaptureDebug);
  // The throw must stay exactly two lines below this one, because the exception records the line
  // on which it was raised.
  const unsigned line = __LINE__ + 2;
  try {
    QvThrowInternalError("found here");
  } catch (CQvVerifyException& e) {
    EXPECT_EQ(e.GetPlace().line, line);
    EXPECT_NE(std::string(e.GetPlace().file).find("report_test.cpp"), std::string::npos);
    QvReportException(&e, -1, -1);
    QvReportException(&e, -1, -1);  // reported once, traced once
  }
  QvSetDebugOutputFunction(old);
  // One entry for two reports: the trace follows the same pending mark as the message. Place and
  // reason come in a single string.
  ASSERT_EQ(g_debug.size(), 1u);
  EXPECT_NE(g_debug[0].find("report_test.cpp:" + std::to_string(line)), std::string::npos)
      << g_debug[0];
  EXPECT_NE(g_debug[0].find("found here"), std::string::npos) << g_debug[0];
}

int16_t Hook() { return 42; }

TEST(Exceptions, DefaultsComeFromTheHooks) {
  struct Seen : CQvMessageReporter {
    int Report(int, int v1, int v2, const char* const*, int) override {
      log.push_back(std::to_string(v1) + "/" + std::to_string(v2));
      return 1;
    }
    std::vector<std::string> log;
  };
  CQvRef<Seen> seen(new Seen);
  QvSetGlobalReporter(seen.get());
  // No hook is set, so a 0 in either value becomes -1.
  QvReportErrorDefaults(10148, "x", 0, 0);
  QvSetPositionHook(Hook);
  // Now the 0 in the first value is replaced by the hook's 42. The next call shows that -1 and 3
  // are passed on as they are, without asking the hook.
  QvReportErrorDefaults(10148, "x", 0, -1);
  QvReportErrorDefaults(10148, "x", -1, 3);
  QvSetPositionHook(nullptr);
  QvSetGlobalReporter(nullptr);
  EXPECT_EQ(seen->log, (std::vector<std::string>{"-1/-1", "42/-1", "-1/3"}));
}

TEST(Exceptions, PrintfReportsAreBounded) {
  ScopedCapture capture;
  // The answer is the id that counts as already reported, so a caller may hand it on as an error
  // id without a second message.
  EXPECT_EQ(QvReportFormatted("%d items in %s", 3, "A"), 65186);
  EXPECT_EQ(QvWarnFormattedAt(1, 2, "%05.1f", 2.25), 65186);
  // The format must be shorter than 1024 characters: 1024 throws and 1023 passes.
  std::string longFormat(1024, 'f');
  EXPECT_THROW(QvReportFormatted(longFormat.c_str()), CQvVerifyException) << "a format of 1024";
  std::string okFormat(1023, 'f');
  EXPECT_EQ(QvReportFormatted(okFormat.c_str()), 65186);
  // The finished text has a limit of its own: 2047 characters pass and 2048 throw, although the
  // format "%s" is short.
  std::string big(2047, 'b');
  EXPECT_EQ(QvReportFormatted("%s", big.c_str()), 65186);
  std::string tooBig(2048, 'b');
  EXPECT_THROW(QvReportFormatted("%s", tooBig.c_str()), CQvVerifyException);
  // Four calls succeeded; the two that threw left no text behind. In the second, 2.25 is an exact
  // tie that rounds to 2.2 and is padded with zeros to five characters.
  ASSERT_EQ(capture.texts().size(), 4u);
  EXPECT_EQ(capture.texts()[0], "3 items in A");
  EXPECT_EQ(capture.texts()[1], "002.2");
  EXPECT_EQ(capture.texts()[3].size(), 2047u);
}

TEST(Exceptions, MessageTextsAreFormattedByTheInsertEngine) {
  ScopedCapture capture;
  // "%1" in a message text is an insert, never a printf conversion.
  EXPECT_EQ(QvReportMessageFormatted(-44, 1, "/data"), 65186);
  // The two values come first, then the id and the argument count. With no arguments the insert is
  // empty.
  EXPECT_EQ(QvWarnMessageFormattedAt(3, 4, -27, 0), 65186);
  EXPECT_THROW(QvReportMessageFormatted(777, 0), CQvVerifyException) << "an id without text";
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                 "WARNING: The directory /data does not exist.",
                                 "Cannot find file .  Perhaps FILES has been set too low in "
                                 "CONFIG.SYS (set FILES=30)."}));
  EXPECT_EQ(QvReportResourceText(60000), 0) << "no text, no report";
}

TEST(Exceptions, NumericErrorsReportTheirWarnings) {
  struct Seen : CQvMessageReporter {
    int Report(int id, int v1, int, const char* const*, int) override {
      ids.push_back(id);
      values.push_back(v1);
      return 1;
    }
    std::vector<int> ids, values;
  };
  CQvRef<Seen> seen(new Seen);
  QvSetGlobalReporter(seen.get());
  for (int code : {129, 131, 136, 137, 139}) QvFloatErrorHandler(8, code);
  // The last field is the result handed back to the caller. It starts at 7.0 in all three records,
  // so a handler that replaces it can be told from one that leaves it.
  QV_EXCEPTION_RECORD domain{QV_MATH_DOMAIN, "log", -1.0, 0, 7.0};
  EXPECT_EQ(QvReportMathError(&domain), 1);
  QV_EXCEPTION_RECORD overflow{QV_MATH_OVERFLOW, "exp", 1e6, 0, 7.0};
  EXPECT_EQ(QvReportMathError(&overflow), 1);
  // A type without a warning is still answered with 1 but reports nothing: the seven ids are five
  // float codes and two math errors.
  QV_EXCEPTION_RECORD other{9, "x", 0, 0, 7.0};
  EXPECT_EQ(QvReportMathError(&other), 1);
  QvSetGlobalReporter(nullptr);
  EXPECT_EQ(seen->ids, (std::vector<int>{10263, 10265, 10270, 75, 10272, 10257, 10259}));
  // Narrowed to float because the missing value is compared as a float bit pattern; the overflow
  // record keeps its 7.0.
  float f = static_cast<float>(domain.retval);
  EXPECT_TRUE(QvIsFloatPattern(f, QvMissingFloatBits)) << "the missing value, bit for bit";
  EXPECT_EQ(overflow.retval, 7.0);
}

}  // namespace
