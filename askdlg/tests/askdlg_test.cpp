// The dialogs answered as a user answers them: keys typed into their edit
// boxes, their buttons clicked; then what the caller got back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "qvask.h"
#include "qvint.h"
#include "qvproj.h"
#include "qvreport.h"
#include "tests/ui_test_support.h"
#include "uidialog.h"

using vexo::ui::CUiDialog;
using vexo::ui::testing::WhenModal;

namespace {

// Drives the dialog functions the way a user would and checks what the caller receives. Each modal
// call blocks until its dialog ends, so a handler is passed to WhenModal first; it types and
// clicks while the call waits, and what it saw is checked afterwards. Button, text and entry count
// live in state that the library's dialogs share, so they are read before another dialog opens.
// The modeless tests work through the returned handle instead and flush the pending deletion
// themselves. The last fixture calls the same functions from script text.
QPushButton* ButtonOf(CUiDialog* d, int id) { return d->Control<QPushButton>(id); }
QLineEdit* EditOf(CUiDialog* d) { return d->Control<QLineEdit>(200); }
QListWidget* ListOf(CUiDialog* d) { return d->Control<QListWidget>(1005); }

// Types into the list prompt's edit box and clicks Add.
void AddEntry(CUiDialog* d, const QString& text) {
  // Typing must replace what the box holds: after a row "alpha" is selected, typing "gamma"
  // without this would add "alphagamma".
  EditOf(d)->selectAll();
  QTest::keyClicks(EditOf(d), text);
  // On a full list this click opens a modal warning, so a test that overfills the list must
  // register a handler for the message box beforehand.
  QTest::mouseClick(ButtonOf(d, 400), Qt::LeftButton);
}

// One row of the table: typed goes into the edit box, button is the id of the control clicked, and
// got is expected from both GETUSERSTRING's buffer and GETDIALOGSTRING.
struct StringCase {
  const char* name;
  int16_t maximum;
  const char* typed;
  int button;  // 1 OK, 2 Cancel
  // Expected both as GETUSERSTRING's return value and from GETDIALOGBUTTON afterwards.
  int16_t answer;
  const char* got;
  // GETDIALOGSTRING's return value: 0 exactly in the rows where got is empty.
  int16_t dialogString;
};

class StringPrompt : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringPrompt, AnswersTheButtonAndTheTextTyped) {
  const StringCase& c = GetParam();
  // Proves that the handler ran; without it, expectations placed inside a handler could be skipped
  // unnoticed.
  bool shown = false;
  std::string caption, prompt;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    shown = true;
    caption = d->windowTitle().toStdString();
    prompt = d->Control<QLabel>(300)->text().toStdString();
    QTest::keyClicks(EditOf(d), QString::fromUtf8(c.typed));
    QTest::mouseClick(ButtonOf(d, c.button), Qt::LeftButton);
  });
  char buffer[300];
  // The filler makes a write past the permitted length visible, since an untouched byte still
  // reads 'x'.
  std::memset(buffer, 'x', sizeof buffer);
  // The vertical position comes first: 40 is y and 30 is x.
  EXPECT_EQ(GETUSERSTRING(40, 30, c.maximum, "Sample", "Which sample?", buffer), c.answer);
  EXPECT_TRUE(shown);
  EXPECT_EQ(caption, "Sample");
  EXPECT_EQ(prompt, "Which sample?");
  EXPECT_STREQ(buffer, c.got);
  // The caller's buffer holds the maximum length: nothing beyond it.
  EXPECT_EQ(buffer[std::min<int>(c.maximum, 256)], 'x');
  // GETDIALOGSTRING is not told a size and can write 255 characters and a NUL, so 256 bytes is the
  // least that fits.
  char again[256];
  EXPECT_EQ(GETDIALOGSTRING(again), c.dialogString);
  EXPECT_STREQ(again, c.got);
  EXPECT_EQ(GETDIALOGBUTTON(), c.answer);
}

// With maximum 4 the edit box takes 3 characters: "abcdef" becomes "abc", the NUL lands in
// buffer[3] and buffer[4] keeps its 'x'. With maximum 1 nothing can be typed and only buffer[0] is
// written. Cancel still delivers "Bob", because the dialog reads its text on either button.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringPrompt,
    ::testing::Values(StringCase{"OkGivesTheText", 40, "Ada", 1, 1, "Ada", 1},
                      StringCase{"CancelAnswersTwo", 40, "Bob", 2, 2, "Bob", 1},
                      StringCase{"MaximumOneAcceptsNothing", 1, "abc", 1, 1, "", 0},
                      StringCase{"TheLimitCountsTheNul", 4, "abcdef", 1, 1, "abc", 1},
                      StringCase{"NoTextTypedGivesAnEmptyText", 10, "", 1, 1, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// No handler is registered, because both functions return before opening a dialog; one that did
// open would have nobody to answer it.
TEST(StringPromptLimits, MaximumZeroOrLessOpensNothing) {
  for (int16_t m : {int16_t(0), int16_t(-5)}) {
    char buffer[8] = "keep";
    char list[64] = "keep";
    EXPECT_EQ(GETUSERSTRING(0, 0, m, "T", "P", buffer), -1);
    EXPECT_EQ(GETUSERSTRINGCOL(0, 0, m, "T", "P", list), -1);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_STREQ(list, "keep");
    // Counts every top-level widget of the program, so it also needs earlier tests to have left
    // none behind.
    EXPECT_EQ(QApplication::topLevelWidgets().count(), 0);
  }
}

TEST(StringPromptLimits, AMaximumBeyondTheTextBufferIsHeldAt255Characters) {
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    EXPECT_EQ(EditOf(d)->maxLength(), 255);
    // setText is subject to maxLength too, so 300 characters are cut to 255 in the box itself.
    EditOf(d)->setText(QString(300, QLatin1Char('z')));
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  std::vector<char> buffer(1000, 'x');
  // The maximum of 1000 is lowered to 256 including the NUL, which leaves 255 characters however
  // large the buffer is.
  EXPECT_EQ(GETUSERSTRING(-1, -1, 1000, "T", "P", buffer.data()), 1);
  EXPECT_EQ(std::strlen(buffer.data()), 255u);
  char dialogString[256];
  EXPECT_EQ(GETDIALOGSTRING(dialogString), 1);
  EXPECT_EQ(std::strlen(dialogString), 255u);
}

// The limit is kept between dialogs and OPENDIALOG does not reset it. A string prompt with a
// smaller maximum, run earlier in the same process, would change the 255 expected here; the test
// above leaves it at 256 with the NUL.
TEST(OpenDialog, ATypeOutsideTheFourIsTheTextPromptAndTheMaximumDefaultsToTheWholeText) {
  bool hadEdit = false;
  int limit = -1;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    hadEdit = EditOf(d) != nullptr;
    if (hadEdit) limit = EditOf(d)->maxLength();
    QTest::mouseClick(ButtonOf(d, 2), Qt::LeftButton);
  });
  // OPENDIALOG answers 0 for Cancel, while GETDIALOGBUTTON reports the same click as 2.
  EXPECT_EQ(OPENDIALOG(0, 0, 5, -1, -1, -1, -1, "Five", "Type five"), 0);
  EXPECT_TRUE(hadEdit);
  // Never set by a string prompt: the whole 255 characters, never -1.
  EXPECT_EQ(limit, 255);
  EXPECT_EQ(GETDIALOGBUTTON(), 2);
}

TEST(OpenDialog, ANegativeXCentresTheDialogWhateverY) {
  QPoint where, centre;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    where = d->frameGeometry().topLeft();
    // Computed inside the handler because the frame size can only be read while the dialog exists.
    QRect s = QGuiApplication::primaryScreen()->geometry();
    centre = {(s.width() - d->frameGeometry().width()) / 2,
              (s.height() - d->frameGeometry().height()) / 2};
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  // One negative coordinate is enough to centre both, so the 17 given for y is ignored.
  EXPECT_EQ(OPENDIALOG(0, 0, 2, -1, 17, -1, -1, "Alert", "Centred"), 1);
  EXPECT_EQ(where, centre);
}

TEST(OpenDialog, APlacedDialogTakesThePositionAndTheSizeGiven) {
  QPoint where;
  QSize size;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    where = d->pos();
    size = d->size();
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  // The size is in pixels, not dialog units, and applies only when both cx and cy are zero or
  // more.
  EXPECT_EQ(OPENDIALOG(0, 0, 2, 33, 44, 300, 200, "Alert", "Here"), 1);
  EXPECT_EQ(where, QPoint(33, 44));
  EXPECT_EQ(size, QSize(300, 200));
}

TEST(OpenDialog, TheMessageWindowStaysOpenWithoutACaptionUntilClosed) {
  int16_t window = OPENDIALOG(0, 1, 1, 10, 10, -1, -1, "Busy", "Working on it...");
  ASSERT_GT(window, 0);
  // Takes the first top-level widget, which is the dialog only as long as no other window exists.
  auto* dialog = dynamic_cast<CUiDialog*>(QApplication::topLevelWidgets().value(0));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog->Control<QLabel>(300)->text(), QStringLiteral("Working on it..."));
  // "Busy" was passed as the title, but a dialog without a caption does not set it, so
  // FINDWINDOWBYTITLE could not find this window by that name.
  EXPECT_TRUE(dialog->windowTitle().isEmpty());
  // Escape does not remove it.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  // Opening set the button to -1, and the message window's empty OK and Cancel handlers leave it
  // so.
  EXPECT_EQ(GETDIALOGBUTTON(), -1);
  EXPECT_EQ(CLOSEDIALOG(window), 1);
  // CLOSEDIALOG only schedules the deletion. No event loop runs here, so the deferred delete has
  // to be delivered by hand before the widget is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  // The handle's slot was emptied by the first close, so the number no longer names a window.
  EXPECT_EQ(CLOSEDIALOG(window), 0);
}

TEST(OpenDialog, AModelessTextPromptIsReadWhileItIsOpen) {
  int16_t window = OPENDIALOG(0, 1, 0, 10, 10, -1, -1, "Ask", "Name?");
  ASSERT_GT(window, 0);
  auto* dialog = dynamic_cast<CUiDialog*>(QApplication::topLevelWidgets().value(0));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GETDIALOGBUTTON(), -1);
  // Each key changes the text, and each change copies it to the shared state and sets the button
  // to 1, with no button clicked.
  QTest::keyClicks(EditOf(dialog), "Eve");
  // An edit is a command of the dialog.
  EXPECT_EQ(GETDIALOGBUTTON(), 1);
  char text[256];
  EXPECT_EQ(GETDIALOGSTRING(text), 1);
  EXPECT_STREQ(text, "Eve");
  // A window already in the handle table gets its existing number back, so the two handles can be
  // compared.
  EXPECT_EQ(FINDWINDOWBYTITLE("Ask"), window);
  EXPECT_EQ(FINDWINDOWBYTITLE("ask"), 0);
  EXPECT_EQ(FINDWINDOWBYTITLE(nullptr), 0);
  EXPECT_EQ(CLOSEDIALOG(window), 1);
  // Closed, it waits to be deleted: no script finds it or gets a new
  // handle to it meanwhile.
  ASSERT_FALSE(QApplication::topLevelWidgets().isEmpty());
  // The widget still exists at this point with its title; it is skipped because CLOSEDIALOG marked
  // it as closed.
  EXPECT_EQ(FINDWINDOWBYTITLE("Ask"), 0);
  EXPECT_EQ(CLOSEDIALOG(window), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FINDWINDOWBYTITLE("Ask"), 0);
}

// The cut counts bytes, which equals the character count here only because the texts are plain
// ASCII.
TEST(OpenDialog, TitlesAndPromptsAreCutAt254Characters) {
  std::string title(400, 't'), prompt(400, 'p');
  size_t titleLength = 0, promptLength = 0;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    titleLength = static_cast<size_t>(d->windowTitle().size());
    promptLength = static_cast<size_t>(d->Control<QLabel>(300)->text().size());
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(SHOWALERT(0, 0, title.c_str(), prompt.c_str()), 1);
  EXPECT_EQ(titleLength, 254u);
  EXPECT_EQ(promptLength, 254u);
}

TEST(Alert, EscapeDoesNotEndItOnlyOkDoes) {
  bool stillOpen = false;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    QTest::keyClick(d, Qt::Key_Escape);
    // Must be read between Escape and the click, since OK is what ends the alert.
    stillOpen = d->isVisible();
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(SHOWALERT(5, 5, "Alert", "Done."), 1);
  EXPECT_TRUE(stillOpen);
}

// ---------------------------------------------------------------- the list prompt

TEST(ListPrompt, OkWritesTheEntriesIntoPaddedSlotsAndGivesTheirCount) {
  // One slot more than the maximum of 3 used below, so that a write past the permitted entries
  // would show in the filler.
  std::vector<char> array(4 * 32, '#');
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    AddEntry(d, "alpha");
    AddEntry(d, "beta");
    // Selecting an entry puts it into the edit box.
    ListOf(d)->setCurrentRow(0);
    EXPECT_EQ(EditOf(d)->text(), QStringLiteral("alpha"));
    // The list is now alpha, beta, gamma and full at 3; deleting row 1 leaves alpha and gamma,
    // which fill slots 0 and 1.
    AddEntry(d, "gamma");
    ListOf(d)->setCurrentRow(1);
    QTest::mouseClick(ButtonOf(d, 401), Qt::LeftButton);  // Delete "beta"
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(GETUSERSTRINGCOL(10, 10, 3, "List", "Names:", array.data()), 1);
  EXPECT_EQ(GETDIALOGENTRYCOUNT(), 2);
  // Each slot is cleared before the copy: 5 characters and 27 NULs make up the 32 bytes, with no
  // '#' left.
  EXPECT_EQ(std::string(array.data(), 32), std::string("alpha") + std::string(27, '\0'));
  EXPECT_EQ(std::string(array.data() + 32, 32), std::string("gamma") + std::string(27, '\0'));
  // Beyond the count the array is as it was.
  EXPECT_EQ(std::string(array.data() + 64, 64), std::string(64, '#'));
}

TEST(ListPrompt, EntriesAreCutTo31CharactersAndKeepTheirNul) {
  std::vector<char> array(32, '#');
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    // The box accepts 32 characters, one more than a slot can hold with its NUL; Add keeps only
    // the first 31.
    EXPECT_EQ(EditOf(d)->maxLength(), 32);
    AddEntry(d, QString(32, QLatin1Char('w')));
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(GETUSERSTRINGCOL(10, 10, 1, "List", "One:", array.data()), 1);
  // Reading up to the NUL is sound only because byte 31 of the slot is one; the array ends right
  // after it.
  EXPECT_EQ(std::string(array.data()), std::string(31, 'w'));
}

TEST(ListPrompt, AFullListWarnsOnAddButStillReplaces) {
  std::vector<char> array(2 * 32, '\0');
  std::string warning, caption;
  int entriesAfterThirdAdd = -1;
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    AddEntry(d, "one");
    AddEntry(d, "two");
    // Registered before the third Add, because the warning blocks inside that click until the box
    // is accepted.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      warning = box->text().toStdString();
      caption = box->windowTitle().toStdString();
      box->accept();
    });
    AddEntry(d, "three");
    entriesAfterThirdAdd = ListOf(d)->count();
    // Replacing does not grow the list.
    ListOf(d)->setCurrentRow(1);
    // Set after the row is selected, as selecting a row copies its entry into the box and would
    // overwrite "deux".
    EditOf(d)->setText(QStringLiteral("deux"));
    QTest::mouseClick(ButtonOf(d, 403), Qt::LeftButton);
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(GETUSERSTRINGCOL(10, 10, 2, "List", "Two:", array.data()), 1);
  EXPECT_EQ(warning, "You cannot enter more than 2 entries in this column.");
  EXPECT_EQ(caption, "Input Warning");
  EXPECT_EQ(entriesAfterThirdAdd, 2);
  EXPECT_STREQ(array.data(), "one");
  EXPECT_STREQ(array.data() + 32, "deux");
}

// Cancel skips the writing step altogether and sets the count to 0, so even the entry already
// added goes nowhere.
TEST(ListPrompt, CancelLeavesTheArrayAlone) {
  std::vector<char> array(2 * 32, '#');
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    AddEntry(d, "lost");
    QTest::mouseClick(ButtonOf(d, 2), Qt::LeftButton);
  });
  EXPECT_EQ(GETUSERSTRINGCOL(10, 10, 2, "List", "Two:", array.data()), 2);
  EXPECT_EQ(std::string(array.begin(), array.end()), std::string(64, '#'));
  EXPECT_EQ(GETDIALOGENTRYCOUNT(), 0);
}

TEST(ListPrompt, OpenedDirectlyAfterAListPromptItWritesIntoNoArray) {
  std::vector<char> array(2 * 32, '#');
  WhenModal<CUiDialog>([&](CUiDialog* d) { QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton); });
  EXPECT_EQ(GETUSERSTRINGCOL(10, 10, 2, "List", "Two:", array.data()), 1);
  // The first prompt ended with an empty list and wrote no slot; refilling gives the second one a
  // known pattern to be compared with.
  std::fill(array.begin(), array.end(), '#');
  // The array of the earlier prompt is gone with it.
  WhenModal<CUiDialog>([&](CUiDialog* d) {
    AddEntry(d, "stray");
    QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
  });
  // Opened this way the dialog has no array, since GETUSERSTRINGCOL drops the pointer when it
  // returns. The maximum of 2 remains from that call, so "stray" can still be added.
  EXPECT_EQ(OPENDIALOG(0, 0, 3, 10, 10, -1, -1, "List", "Direct"), 1);
  EXPECT_EQ(std::string(array.begin(), array.end()), std::string(64, '#'));
}

TEST(Windows, CentringNeedsBothOutPointers) {
  int16_t x = 111, y = 222;
  // The pointers are checked before anything is written, so the one valid pointer must keep its
  // value as well.
  EXPECT_EQ(CENTERWNDINSCREEN(0, nullptr, &y), 0);
  EXPECT_EQ(CENTERWNDINSCREEN(0, &x, nullptr), 0);
  EXPECT_EQ(x, 111);
  EXPECT_EQ(y, 222);
  QWidget w;
  w.setWindowTitle(QStringLiteral("Centre me"));
  w.resize(200, 100);
  w.show();
  // Any top-level window can get a handle, not just dialogs this library opened; the lookup
  // assigns one when needed.
  int16_t handle = FINDWINDOWBYTITLE("Centre me");
  ASSERT_GT(handle, 0);
  EXPECT_EQ(CENTERWNDINSCREEN(handle, &x, &y), 1);
  QRect s = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(x, (s.width() - w.frameGeometry().width()) / 2);
  EXPECT_EQ(y, (s.height() - w.frameGeometry().height()) / 2);
}

TEST(Windows, TheCurrentParentIsTheActiveWindowsOwner) {
  QWidget main;
  main.setWindowTitle(QStringLiteral("Main"));
  main.show();
  // Qt::Window makes it a window of its own that still has main as its parent widget. Declared
  // after main, it is also destroyed first, so main does not try to delete an object on the stack.
  QWidget child(&main, Qt::Window);
  child.setWindowTitle(QStringLiteral("Child"));
  child.show();
  QApplication::setActiveWindow(&child);
  // Activation can arrive later through the event loop, so the test waits for it before asking for
  // the parent.
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return QApplication::activeWindow() == &child; }));
  EXPECT_EQ(FINDCURRENTPARENTWND(), FINDWINDOWBYTITLE("Main"));
  QApplication::setActiveWindow(&main);
  ASSERT_TRUE(vexo::ui::testing::WaitUntil([&] { return QApplication::activeWindow() == &main; }));
  // main has no parent widget, so the answer is the active window itself.
  EXPECT_EQ(FINDCURRENTPARENTWND(), FINDWINDOWBYTITLE("Main"));
}

// ---------------------------------------------------------------- from a script

class ScriptDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QVPROJINIT(), 1);
    QVINTINIT();
    QvSetGlobalReporter(m_reporter.get());
  }
  // Undoes SetUp in reverse order: the reporter is withdrawn first, then the interpreter and the
  // project are shut down.
  void TearDown() override {
    QvSetGlobalReporter(nullptr);
    QVINTEXIT();
    QVPROJEXIT();
  }
  static std::string Text(const char* name) {
    std::string t = "<none>";
    QvGetStringVariable(name, &t);
    return t;
  }
  // -999 stands for a failed read; no test here expects it as a real value.
  static int Number(const char* name) {
    int32_t v = -999;
    return QvGetIntVariable(name, &v) ? v : -999;
  }
  // Collects the reported messages with their inserts filled in, so that tests can compare the
  // final wording.
  class Capture : public CQvMessageReporter {
   public:
    int Write(const char* text, const char* const* args, int count) override {
      texts.push_back(QvFormatInsertsString(text ? text : "", args, count));
      return 1;
    }
    std::vector<std::string> texts;
  };
  CQvRef<Capture> m_reporter{new Capture};
};

TEST_F(ScriptDialogs, AScriptAsksForATextAListAndShowsAnAlert) {
  int step = 0;
  std::string alert;
  // The three dialogs, one after another, as the script opens them.
  std::function<void()> answerNext;
  // Each handler registers the next one before it returns to the dialog's loop, so it is in place
  // when the script opens the following dialog. It stops after the third, leaving no handler for a
  // later test. The captured locals must outlive the script run.
  answerNext = [&] {
    WhenModal<CUiDialog>([&](CUiDialog* d) {
      ++step;
      if (step == 1) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Sample"));
        QTest::keyClicks(EditOf(d), "Ada");
        QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
      } else if (step == 2) {
        AddEntry(d, "north");
        AddEntry(d, "south");
        QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
      } else {
        alert = d->Control<QLabel>(300)->text().toStdString();
        QTest::mouseClick(ButtonOf(d, 1), Qt::LeftButton);
      }
      if (step < 3) answerNext();
    });
  };
  answerNext();
  // The variables passed as buffers receive the text, so the alert can already show who. The
  // script's index starts at 1: sites[2] is the second entry, "south".
  const char* script =
      "who = \"\"\n"
      "r1 = GetUserString(20, 10, 40, \"Sample\", \"Who took it?\", who)\n"
      "sites = \"\"\n"
      "r2 = GetUserStringCol(20, 10, 4, \"Sites\", \"Where?\", sites)\n"
      "n = GetDialogEntryCount()\n"
      "second = sites[2]\n"
      "r3 = ShowAlert(20, 10, \"Thanks\", \"Taken by \" + who)\n"
      "x = 0\n"
      "y = 0\n"
      "c = CenterWndInScreen(0, x, y)\n"
      "function lastText()\n"
      "  t = \"\"\n"
      "  GetDialogString(t)\n"
      "  return t\n"
      "end\n"
      "again = lastText()\n";
  ASSERT_EQ(QvExecuteScriptText(script), 0) << (m_reporter->texts.empty() ? "" : m_reporter->texts[0]);
  EXPECT_EQ(step, 3);
  EXPECT_EQ(Number("r1"), 1);
  EXPECT_EQ(Text("who"), "Ada");
  EXPECT_EQ(Number("r2"), 1);
  EXPECT_EQ(Number("n"), 2);
  EXPECT_EQ(Text("second"), "south");
  EXPECT_EQ(Number("r3"), 1);
  EXPECT_EQ(alert, "Taken by Ada");
  EXPECT_EQ(Number("c"), 1);
  // A variable of a function gets the text back as well.
  EXPECT_EQ(Text("again"), "Ada");
  QRect s = QGuiApplication::primaryScreen()->geometry();
  // Handle 0 names no window, so the size counts as 0 by 0 and the position is the middle of the
  // screen.
  EXPECT_EQ(Number("x"), s.width() / 2);
  EXPECT_EQ(Number("y"), s.height() / 2);
}

TEST_F(ScriptDialogs, AValueAFunctionCannotTakeStopsTheScriptWithItsReason) {
  struct Case {
    const char* script;
    const char* message;
  };
  // 70000 does not fit a 16-bit integer, whose largest value is 32767; 1.5 is not whole; 5 is a
  // number where a text belongs; the last case passes one argument too many.
  const Case cases[] = {
      {"r = ShowAlert(70000, 0, \"T\", \"X\")\n", "Argument 1 of ShowAlert is 70000, which it cannot use."},
      {"r = ShowAlert(1.5, 0, \"T\", \"X\")\n", "Argument 1 of ShowAlert is 1.5, which it cannot use."},
      {"r = ShowAlert(0, 0, 5, \"X\")\n", "Argument 3 of ShowAlert is 5, which it cannot use."},
      {"r = GetDialogButton(1)\n", "The function GetDialogButton takes 0 argument(s), not 1."},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that back() cannot return a message from the one before.
    m_reporter->texts.clear();
    EXPECT_EQ(QvExecuteScriptText(c.script), -1) << c.script;
    ASSERT_FALSE(m_reporter->texts.empty()) << c.script;
    EXPECT_NE(m_reporter->texts.back().find(c.message), std::string::npos) << m_reporter->texts.back();
    // The script must stop before the alert opens; no handler is registered here to answer it.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
  }
}

}  // namespace
