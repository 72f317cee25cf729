/*
 * Drives the edit view through its public interface and checks it by stored bytes, cursor
 * positions, tab distances, drawn pixels and PDF pages. The helpers carry text in and out through
 * an archive over a memory file, place selections, and ask whether a command is enabled.
 * CountingView stands in where a test must know how often a search failed or which pages were
 * really drawn. The last search, the find dialog and the clipboard belong to the whole program and
 * not to a view, so tests that read them first put them into a known state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "archive.h"
#include "exceptions.h"
#include "file.h"
#include "qveditview.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"
#include "uidc.h"
#include "uiprint.h"

using vexo::ui::CUiCmdUI;
using vexo::ui::CUiDC;
using vexo::ui::CUiPrintInfo;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::PdfPageCount;
using vexo::ui::testing::WaitUntil;

namespace {

// Counts the searches that found nothing, and where each printed page
// started.
class CountingView : public CQvEditView {
 public:
  CountingView() = default;
  explicit CountingView(uint32_t style) : CQvEditView(style) {}
  // Counts first and then runs the base handler, so the normal reaction to a failed search still
  // takes place.
  void OnTextNotFound(const QString& text) override {
    ++notFound;
    CQvEditView::OnTextNotFound(text);
  }
  void OnPrint(CUiDC& dc, CUiPrintInfo& info) override {
    // An empty clip box means the view is only measuring, so such a pass is not recorded as a
    // printed page. Pages count from 1 and the vector from 0, hence the minus one: page 2 reads
    // entry 1.
    if (!dc.GetClipBox().isEmpty()) printed.push_back(GetPageStarts()[info.currentPage - 1]);
    CQvEditView::OnPrint(dc, info);
  }
  int notFound = 0;
  std::vector<int> printed;
};

// Closes the archive before taking the file's length, so that everything written has reached the
// file. Writing leaves the file position at the end, so it must go back to the beginning before
// the bytes are read.
std::string Stored(CQvEditView& view) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    view.Serialize(ar);
    ar.Close();
  }
  std::vector<char> bytes(file.GetLength());
  file.Seek(0, CFile::begin);
  file.Read(bytes.data(), bytes.size());
  return std::string(bytes.begin(), bytes.end());
}

// Takes the length apart from the body so that a test can build a prefix that disagrees with what
// follows, such as 10 in front of 5 bytes. The four bytes are in the machine's own order.
std::string WithLength(uint32_t length, const std::string& body) {
  std::string out(4, '\0');
  std::memcpy(out.data(), &length, 4);
  return out + body;
}

// Archive errors are not caught here: they reach the calling test, which checks their type and
// cause.
void Load(CQvEditView& view, const std::string& bytes, bool raw) {
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  if (raw) view.SerializeRaw(ar);
  else view.Serialize(ar);
}

// Qt gives a line break inside a selection as U+2029 and not as a newline, so compare only
// selections within one line.
std::string SelectedOf(const CQvEditView& view) {
  return view.GetEditCtrl()->textCursor().selectedText().toStdString();
}

// The positions count characters of the control's document, not stored bytes; the two agree only
// for ASCII text without CR LF. textCursor() hands out a copy, so the change has no effect until
// setTextCursor().
void Select(CQvEditView& view, int from, int to) {
  QTextCursor c = view.GetEditCtrl()->textCursor();
  c.setPosition(from);
  c.setPosition(to, QTextCursor::KeepAnchor);
  view.GetEditCtrl()->setTextCursor(c);
}

// Passing a CUiCmdUI asks for the command's state, while the tests pass null to carry the command
// out. A command the view doesn't handle fails the expectation, so it can't be mistaken for a
// disabled one.
bool Enabled(CQvEditView& view, unsigned id) {
  CUiCmdUI ui(id);
  EXPECT_TRUE(view.OnCmdMsg(id, &ui)) << id;
  return ui.IsEnabled();
}

// A fixed-width font lets the print tests count in columns, and a size in pixels doesn't change
// with the resolution of the device.
QFont Mono(int pixels) {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

// The default 0x50800000 gains both scroll bars (0x00300000) and the edit bits 0x1C4, giving
// 0x50B001C4. The second style has neither ES_AUTOHSCROLL nor WS_HSCROLL, so it must stay as
// passed, wrap at the widget's width and show no horizontal bar.
TEST(EditView, TheDefaultViewStyleBecomesTheEditStyleAndAnotherIsKept) {
  CQvEditView plain;
  EXPECT_EQ(plain.GetStyle(), 0x50B001C4u);
  EXPECT_EQ(plain.GetEditCtrl()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(plain.GetEditCtrl()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(plain.GetEditCtrl()->lineWrapMode(), QPlainTextEdit::NoWrap);
  const uint32_t wrapping = 0x50000000u | CQvEditView::WS_VSCROLL | CQvEditView::ES_MULTILINE;
  CQvEditView own(wrapping);
  EXPECT_EQ(own.GetStyle(), wrapping);
  EXPECT_EQ(own.GetEditCtrl()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(own.GetEditCtrl()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// The length counts stored bytes, not characters: the third text is 10 characters in the control
// but 13 bytes, with two for the accented letter and two for each line end. In the last text 0xE9
// is not valid UTF-8, so it has to go back as single bytes. Its 0xA0 must also survive, although
// Qt's plain-text getter turns a non-breaking space into an ordinary one.
TEST(EditView, StoredTextHasItsLengthInFrontAndReadsBackTheSameBytes) {
  struct Case {
    std::string bytes;
  } cases[] = {{""}, {"x = 1\nprint x\n"}, {"caf\xc3\xa9\r\nline\r\n"}, {"caf\xe9\r\n\xa0nbsp"}};
  for (const Case& c : cases) {
    CQvEditView view;
    view.SetText(c.bytes);
    EXPECT_EQ(view.GetText(), c.bytes);
    std::string stored = Stored(view);
    EXPECT_EQ(stored, WithLength(static_cast<uint32_t>(c.bytes.size()), c.bytes));
    // A fresh view has nothing left over from the first, so encoding and line ends must be
    // recognised from the bytes alone.
    CQvEditView again;
    Load(again, stored, false);
    EXPECT_EQ(again.GetText(), c.bytes);
  }
}

// The limit is inclusive: 65534 is accepted and 65535 refused, even with the whole body present.
// The length 0xFFFFFFFF with only 8 bytes behind it must give badIndex and not endOfFile, which
// shows that the length is checked before the body is read. With 10 announced and 5 present the
// read fails midway, and the old text must still be there, so the control may be changed only
// after a complete read.
TEST(EditView, TheLengthLimitAndShortReadsRaiseArchiveErrorsAndKeepTheText) {
  struct Case {
    uint32_t length;
    size_t bodySize;
    int cause;  // 0: accepted
  } cases[] = {
      {65534, 65534, 0},
      {65535, 65535, CArchiveException::badIndex},
      {0xFFFFFFFFu, 8, CArchiveException::badIndex},
      {10, 5, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    CQvEditView view;
    view.SetText("old text");
    std::string body(c.bodySize, 'a');
    int cause = 0;
    try {
      Load(view, WithLength(c.length, body), false);
    } catch (CArchiveException& e) {
      cause = e.m_cause;
    }
    EXPECT_EQ(cause, c.cause) << c.length;
    EXPECT_EQ(view.GetText(), c.cause ? "old text" : body) << c.length;
  }
}

TEST(EditView, APlainFileOf65535BytesIsRefusedWithAMessage) {
  CQvEditView view;
  view.SetText("kept");
  std::string said;
  // The answer is arranged before the load because the message box holds up the call that opens
  // it. The text shown is put into said, which must therefore live until the box has been
  // answered.
  auto answered = AnswerMessageBox(QStringLiteral("OK"), &said);
  bool refused = false;
  try {
    Load(view, std::string(65535, 'b'), true);
  } catch (CUserException&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(*answered);
  EXPECT_NE(said.find("too large"), std::string::npos) << said;
  EXPECT_EQ(view.GetText(), "kept");
  // One byte less fits, and is written back without a length.
  std::string fits(65534, 'c');
  Load(view, fits, true);
  EXPECT_EQ(view.GetTextLength(), 65534u);
  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    view.SerializeRaw(ar);
    ar.Close();
  }
  // Exactly the text's size: a length in front would have made it 65538.
  EXPECT_EQ(out.GetLength(), 65534u);
}

// Starting from 65532 bytes, x and y fill the view to 65534 and z is refused. Selecting the y then
// gives its one byte back to the paste, so P goes in and QR is dropped. A paste is thus cut to
// fit, not refused as a whole, and the selection it replaces counts as free room.
TEST(EditView, TypingAndPastingStopAtTheLimit) {
  CQvEditView view;
  view.resize(400, 300);
  view.show();
  view.SetText(std::string(65532, 'a'));
  view.GetEditCtrl()->moveCursor(QTextCursor::End);
  view.GetEditCtrl()->setFocus();
  QTest::keyClicks(view.GetEditCtrl(), QStringLiteral("xyz"));
  EXPECT_EQ(view.GetTextLength(), 65534u);
  EXPECT_EQ(view.GetText().substr(65532), "xy");
  // With room for one more byte a paste puts in what fits.
  Select(view, 65533, 65534);
  QGuiApplication::clipboard()->setText(QStringLiteral("PQR"));
  view.GetEditCtrl()->paste();
  EXPECT_EQ(view.GetText().substr(65532), "xP");
}

TEST(EditView, TypingMarksTheDocumentModifiedAndLoadingDoesNot) {
  CQvRef<CQvWndDocument> doc(new CQvWndDocument);
  CQvEditView view;
  // The document is attached before the text is set; otherwise the check that loading leaves it
  // unmodified would prove nothing.
  view.SetDocument(doc.get());
  view.show();
  view.SetText("loaded");
  EXPECT_EQ(doc->IsModified(), 0);
  view.GetEditCtrl()->setFocus();
  QTest::keyClicks(view.GetEditCtrl(), QStringLiteral("!"));
  EXPECT_EQ(doc->IsModified(), 1);
  // Detaches the view while both objects are alive; the view, declared later, is destroyed before
  // the document reference.
  view.SetDocument(nullptr);
}

// In the searched text the matches start at 0, 8 and 16, the last in capitals. Going backward, a
// match has only to start before the selection: from 9 the one at 8 is found although it ends at
// 11. From 18 with case, the capitals at 16 are passed over and 8 is the answer.
TEST(EditView, FindSelectsTheNextOccurrenceInEitherDirection) {
  struct Case {
    const char* search;
    int selFrom, selTo;
    bool forward, matchCase;
    int expectFrom;  // -1: not found, the selection stays
  } cases[] = {
      {"cat", 0, 0, true, false, 0},
      {"cat", 0, 3, true, false, 8},    // already selected: the following one
      {"cat", 8, 11, true, false, 16},  // "CAT" without case
      {"cat", 8, 11, true, true, -1},   // with case there is no further one
      {"cat", 16, 16, false, false, 8},
      {"cat", 9, 9, false, false, 8},   // one before the selection's start
      {"cat", 0, 0, false, false, -1},  // nothing before the start
      {"cat", 18, 18, false, true, 8},
      {"dog", 0, 0, true, false, -1},
  };
  for (const Case& c : cases) {
    // A new view for each case starts the count of failed searches at zero.
    CountingView view;
    view.SetText("cat and cat and CAT");
    Select(view, c.selFrom, c.selTo);
    view.OnFindNext(QString::fromLatin1(c.search), c.forward, c.matchCase);
    QTextCursor cur = view.GetEditCtrl()->textCursor();
    if (c.expectFrom < 0) {
      EXPECT_EQ(view.notFound, 1) << c.search << " " << c.selFrom;
      EXPECT_EQ(cur.selectionStart(), c.selFrom);
      EXPECT_EQ(cur.selectionEnd(), c.selTo);
    } else {
      EXPECT_EQ(view.notFound, 0) << c.search << " " << c.selFrom;
      EXPECT_EQ(cur.selectionStart(), c.expectFrom) << c.search << " " << c.selFrom;
      EXPECT_EQ(cur.selectionEnd(), c.expectFrom + 3);
    }
  }
  // The last case found nothing, yet its text is remembered: a search is stored whether or not it
  // succeeds.
  EXPECT_EQ(CQvEditView::GetLastFindText(), QStringLiteral("dog"));
}

// The search has to go on behind the inserted text. In the first case each "a" becomes "aa";
// searching the replacement again would find an "a" every time and never end. Not-found is
// reported only when nothing at all was replaced, so running out of matches after a replacement
// stays silent.
TEST(EditView, ReplaceAllEndsWhenTheReplacementHoldsTheText) {
  struct Case {
    const char* text;
    const char* find;
    const char* with;
    bool matchCase;
    const char* result;
    int beeps;
  } cases[] = {
      {"a b a b a", "a", "aa", true, "aa b aa b aa", 0},
      {"Ab ab AB", "ab", "x", false, "x x x", 0},
      {"Ab ab AB", "ab", "x", true, "Ab x AB", 0},
      {"nothing here", "zz", "y", false, "nothing here", 1},
  };
  for (const Case& c : cases) {
    CountingView view;
    view.SetText(c.text);
    view.OnReplaceAll(QString::fromLatin1(c.find), QString::fromLatin1(c.with), c.matchCase);
    EXPECT_EQ(view.GetText(), c.result) << c.text;
    EXPECT_EQ(view.notFound, c.beeps) << c.text;
  }
}

TEST(EditView, ReplaceReplacesTheSelectedOccurrenceAndSelectsTheNext) {
  CountingView view;
  view.SetText("one two one two");
  // Nothing selected: the first press only finds.
  view.OnReplaceSel(QStringLiteral("two"), true, true, QStringLiteral("2"));
  EXPECT_EQ(view.GetText(), "one two one two");
  EXPECT_EQ(SelectedOf(view), "two");
  view.OnReplaceSel(QStringLiteral("two"), true, true, QStringLiteral("2"));
  EXPECT_EQ(view.GetText(), "one 2 one two");
  // The second "two" began at 12; replacing the first by one character moves it back by two, to
  // 10.
  EXPECT_EQ(view.GetEditCtrl()->textCursor().selectionStart(), 10);
  view.OnReplaceSel(QStringLiteral("two"), true, true, QStringLiteral("2"));
  EXPECT_EQ(view.GetText(), "one 2 one 2");
  // No further one, and no beep after a replacement.
  EXPECT_EQ(view.notFound, 0);
}

TEST(EditView, TheDialogsShareOneSearchThatOutlivesTheViews) {
  {
    CountingView view;
    view.resize(500, 300);
    view.show();
    view.SetText("red green red blue");
    Select(view, 4, 9);
    ASSERT_TRUE(view.OnCmdMsg(vexo::ui::ID_EDIT_REPLACE, nullptr));
    CQvFindReplaceDialog* dialog = CQvEditView::GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsFindOnly());
    // The selection is what the dialog looks for.
    auto* find = dialog->Control<QLineEdit>(CQvFindReplaceDialog::IDC_FIND_TEXT);
    EXPECT_EQ(find->text(), QStringLiteral("green"));
    // The box was filled from the selection, so it is emptied before typing or the new text would
    // be added to "green".
    find->clear();
    QTest::keyClicks(find, QStringLiteral("red"));
    auto* with = dialog->Control<QLineEdit>(CQvFindReplaceDialog::IDC_REPLACE_TEXT);
    with->clear();
    QTest::keyClicks(with, QStringLiteral("pink"));
    // Replace All goes from the cursor to the end.
    Select(view, 0, 0);
    QTest::mouseClick(dialog->Control<QPushButton>(CQvFindReplaceDialog::IDC_REPLACE_ALL),
                      Qt::LeftButton);
    EXPECT_EQ(view.GetText(), "pink green pink blue");
    // Asking again for the same kind brings the same dialog forward; the
    // other kind replaces it.
    view.OnEditFindReplace(false);
    EXPECT_EQ(CQvEditView::GetFindReplaceDialog(), dialog);
    // The guarded pointer becomes null when the dialog is deleted. The new dialog is in place at
    // once, but the old one may go only later from the event loop, hence the wait.
    QPointer<CQvFindReplaceDialog> old(dialog);
    view.OnEditFindReplace(true);
    EXPECT_NE(CQvEditView::GetFindReplaceDialog(), dialog);
    EXPECT_TRUE(WaitUntil([&] { return old.isNull(); }));
    ASSERT_TRUE(CQvEditView::GetFindReplaceDialog()->IsFindOnly());
    QTest::mouseClick(CQvEditView::GetFindReplaceDialog()->Control<QPushButton>(vexo::ui::ID_CANCEL),
                      Qt::LeftButton);
    // Cancel must clear the shared dialog pointer immediately, without waiting for the deletion.
    EXPECT_EQ(CQvEditView::GetFindReplaceDialog(), nullptr);
  }
  // A new view repeats the last search.
  CountingView other;
  // The first view is gone by now, so "red" can only come from the search state the views share.
  other.SetText("a red fox");
  EXPECT_TRUE(Enabled(other, vexo::ui::ID_EDIT_REPEAT));
  ASSERT_TRUE(other.OnCmdMsg(vexo::ui::ID_EDIT_REPEAT, nullptr));
  EXPECT_EQ(SelectedOf(other), "red");
}

// The steps build on one another: the cut fills the clipboard and gives undo something to take
// back, and only then are paste and undo expected to be enabled. Changing the order changes the
// expected states.
TEST(EditView, EditCommandsAreEnabledByWhatTheViewHolds) {
  CQvEditView view;
  view.show();
  EXPECT_FALSE(Enabled(view, vexo::ui::ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(Enabled(view, vexo::ui::ID_EDIT_FIND));
  EXPECT_FALSE(Enabled(view, vexo::ui::ID_EDIT_UNDO));
  view.SetText("some text");
  EXPECT_TRUE(Enabled(view, vexo::ui::ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(Enabled(view, vexo::ui::ID_EDIT_COPY));
  ASSERT_TRUE(view.OnCmdMsg(vexo::ui::ID_EDIT_SELECT_ALL, nullptr));
  EXPECT_TRUE(Enabled(view, vexo::ui::ID_EDIT_COPY));
  EXPECT_TRUE(Enabled(view, vexo::ui::ID_EDIT_CUT));
  ASSERT_TRUE(view.OnCmdMsg(vexo::ui::ID_EDIT_CUT, nullptr));
  EXPECT_EQ(view.GetText(), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("some text"));
  EXPECT_TRUE(Enabled(view, vexo::ui::ID_EDIT_PASTE));
  EXPECT_TRUE(Enabled(view, vexo::ui::ID_EDIT_UNDO));
  ASSERT_TRUE(view.OnCmdMsg(vexo::ui::ID_EDIT_UNDO, nullptr));
  EXPECT_EQ(view.GetText(), "some text");
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(Enabled(view, vexo::ui::ID_EDIT_PASTE));
}

// Tab stops are in dialog units, four to a character: the initial 32 is 8 average characters and
// 12 is 3. The control keeps its distance in pixels, so it has to be worked out again whenever the
// font changes.
TEST(EditView, TabStopsAreSetInQuartersOfACharacter) {
  CQvEditView view;
  view.GetEditCtrl()->setFont(Mono(14));
  const double average = QFontMetricsF(Mono(14)).averageCharWidth();
  EXPECT_DOUBLE_EQ(view.GetEditCtrl()->tabStopDistance(), 8 * average);
  view.SetTabStops(12);
  EXPECT_EQ(view.GetTabStops(), 12);
  EXPECT_DOUBLE_EQ(view.GetEditCtrl()->tabStopDistance(), 3 * average);
  // A new font keeps the stops in characters.
  view.GetEditCtrl()->setFont(Mono(20));
  EXPECT_DOUBLE_EQ(view.GetEditCtrl()->tabStopDistance(),
                   3 * QFontMetricsF(Mono(20)).averageCharWidth());
}

// Each case gives the paper as columns and rows, and expects the position where printing would go
// on and the rows used. With 10 columns "hello world again" breaks into "hello", "world" and
// "again"; with one row the answer is 6, because the space at 5 is consumed by the break. In the
// unwrapped case 18 lies just past the newline at 17. In the last case the tab fills 8 columns and
// "ab" the other two, so the line is cut at 3.
TEST(EditView, PrintInsideRectWrapsAtSpacesCutsLongLinesAndStopsAtTheBottom) {
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CUiDC dc(&painter, &image);
  dc.SelectFont(Mono(16));
  QFontMetricsF fm(Mono(16), &image);
  const double cw = fm.horizontalAdvance(QLatin1Char('x'));
  const int lh = static_cast<int>(std::ceil(fm.height()));
  struct Case {
    const char* text;
    bool wrap;
    int chars, rows;
    int end, rowsUsed;
  } cases[] = {
      {"hello world again", true, 10, 3, 17, 3},
      {"hello world again", true, 10, 1, 6, 1},      // the space after the piece is skipped
      {"hello world again", true, 12, 2, 17, 2},     // "hello world" then "again"
      {"abcdefghijklmnop", true, 10, 1, 10, 1},      // no space: cut at the edge
      {"hello world again\nnext", false, 10, 1, 18, 1},  // a row per line
      {"one\n\nthree", false, 10, 5, 10, 3},         // an empty line is a row
      {"\tab\tc", true, 10, 1, 4, 1},  // to column 8; the tab after the piece is skipped
      {"\tab", true, 10, 1, 3, 1},
      {"\tabc", true, 10, 1, 3, 1},  // a tab is a space to break at, but not at the start
  };
  for (const Case& c : cases) {
    // The first style lacks ES_AUTOHSCROLL and therefore wraps; the second has it and gives one
    // row to a line, however long.
    CQvEditView view(c.wrap ? 0x50000004u : 0x50B001C4u);
    view.SetText(c.text);
    QRect rect(10, 20, static_cast<int>(std::ceil(c.chars * cw)), c.rows * lh);
    int end = view.PrintInsideRect(dc, rect, 0, static_cast<int>(std::strlen(c.text)));
    EXPECT_EQ(end, c.end) << c.text << " rows " << c.rows;
    // QRect's bottom is the last row of pixels inside, hence the minus one. The rectangle shrinks
    // to the rows used: 3 of the 5 offered for the text with the empty line.
    EXPECT_EQ(rect.bottom(), 20 + c.rowsUsed * lh - 1) << c.text;
  }
}

TEST(EditView, MeasuringDrawsNothingAndDrawingStaysInsideTheRows) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CUiDC dc(&painter, &image);
  dc.SelectFont(Mono(16));
  const int lh = static_cast<int>(std::ceil(QFontMetricsF(Mono(16), &image).height()));
  CQvEditView view;
  view.SetText("WWWW\nWWWW\nWWWW\nWWWW");
  dc.SaveDC();
  // The empty clip box is what turns PrintInsideRect into a measuring pass. The save before it and
  // the restore after it keep the clip from affecting later drawing.
  dc.IntersectClipRect(0, 0, 0, 0);
  QRect measured(0, 0, 400, 2 * lh);
  // Each line is four letters and a newline, so two rows end at 10. Measuring and drawing must
  // give the same position, or pages would start at the wrong place.
  EXPECT_EQ(view.PrintInsideRect(dc, measured, 0, 19), 10);
  dc.RestoreDC(-1);
  painter.end();
  QImage blank(400, 200, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(image, blank);
  painter.begin(&image);
  QRect rect(0, 0, 400, 2 * lh);
  EXPECT_EQ(view.PrintInsideRect(dc, rect, 0, 19), 10);
  painter.end();
  // Looks for a dark pixel from y0 up to but not including y1.
  auto inked = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 400; ++x)
        if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
  };
  EXPECT_TRUE(inked(0, lh));
  EXPECT_TRUE(inked(lh, 2 * lh));
  EXPECT_FALSE(inked(2 * lh, 200));
}

TEST(EditView, ThePrinterFontIsTheScreenFontScaledUnlessItIsTheSystemFont) {
  QImage image(100, 100, QImage::Format_RGB32);
  // Twice the screen's resolution.
  CQvEditView view;
  const int screenDpi = view.GetEditCtrl()->logicalDpiY();
  // Qt keeps an image's resolution in whole dots per metre, 0.0254 metres to the inch. The
  // rounding can shift it slightly, so the expected size below uses the image's own dpi and not
  // exactly twice the screen's.
  image.setDotsPerMeterX(static_cast<int>(std::lround(2 * screenDpi / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(2 * screenDpi / 0.0254)));
  QPainter painter(&image);
  CUiDC dc(&painter, &image);
  CUiPrintInfo info;
  view.GetEditCtrl()->setFont(Mono(12));
  view.OnBeginPrinting(dc, info);
  ASSERT_NE(view.GetPrinterFont(), nullptr);
  EXPECT_EQ(view.GetPrinterFont()->family(), QStringLiteral("DejaVu Sans Mono"));
  // With a 96 dpi screen and a 192 dpi image, 12 pixels become 12 * 192 / 96 = 24. Multiplying
  // before dividing keeps the integer arithmetic from losing the ratio.
  EXPECT_EQ(view.GetPrinterFont()->pixelSize(), 12 * image.logicalDpiY() / screenDpi);
  EXPECT_EQ(view.GetPageStarts(), std::vector<int>{0});
  view.OnEndPrinting(dc, info);
  // The scaled font and the page starts last for one print job only; the next begins afresh.
  EXPECT_EQ(view.GetPrinterFont(), nullptr);
  EXPECT_TRUE(view.GetPageStarts().empty());
  QFont system(QStringLiteral("System"));
  system.setPixelSize(12);
  view.GetEditCtrl()->setFont(system);
  view.OnBeginPrinting(dc, info);
  EXPECT_EQ(view.GetPrinterFont(), nullptr);
  view.OnEndPrinting(dc, info);
  // A font the caller set is used as it is.
  QFont mine = Mono(30);
  view.SetPrinterFont(&mine);
  view.OnBeginPrinting(dc, info);
  // The very same pointer comes back, so the view keeps the address and makes no copy: the
  // caller's font must stay alive while the view uses it.
  EXPECT_EQ(view.GetPrinterFont(), &mine);
  view.OnEndPrinting(dc, info);
}

TEST(EditView, PrintsAsManyPagesAsTheLinesFillAndStartsLatePagesWhereTheyBegin) {
  QTemporaryDir dir;
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "line " + std::to_string(i) + "\n";
  CountingView view;
  view.GetEditCtrl()->setFont(Mono(12));
  view.SetText(text);
  auto print = [&](const std::string& name, int from, int to) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    std::string path = dir.path().toStdString() + "/" + name;
    printer.setOutputFileName(QString::fromStdString(path));
    CUiPrintInfo info;
    info.fromPage = from;
    info.toPage = to;
    // The view serves several print runs, so the record is emptied before each.
    view.printed.clear();
    EXPECT_EQ(vexo::ui::UiPrintView(&view, info, printer, {}), vexo::ui::UiPrinted);
    return path;
  };
  std::string all = print("all.pdf", 1, 0xFFFF);
  // The rows a page holds, from the printer's page and the printer font.
  QPrinter probe(QPrinter::HighResolution);
  probe.setOutputFormat(QPrinter::PdfFormat);
  probe.setOutputFileName(QString::fromStdString(dir.path().toStdString() + "/probe.pdf"));
  QFont pf = Mono(12);
  // The same scaling the view applies to its screen font, so that the expected rows don't depend
  // on the printer's resolution.
  pf.setPixelSize(12 * probe.logicalDpiY() / view.GetEditCtrl()->logicalDpiY());
  const int lh = static_cast<int>(std::ceil(QFontMetricsF(pf, &probe).height()));
  const int rowsPerPage = probe.height() / lh;
  // Rounds up: with 60 rows to a page, (150 + 59) / 60 gives 3 pages. The newline after the last
  // line adds no row of its own.
  const int pages = (150 + rowsPerPage - 1) / rowsPerPage;
  // Has to stop the test here, because page 2's start is read below.
  ASSERT_GT(pages, 1);
  EXPECT_EQ(PdfPageCount(all), pages);
  std::vector<int> starts = view.printed;
  ASSERT_EQ(starts.size(), static_cast<size_t>(pages));
  // Page 2 starts at the line after the last one page 1 holds.
  const std::string next = "line " + std::to_string(rowsPerPage + 1) + "\n";
  // The page start is a character position and is used here as a byte offset, which holds because
  // the text is ASCII with single newlines.
  EXPECT_EQ(view.GetText().substr(starts[1], next.size()), next);
  // Page 2 alone: measured through page 1, one page out.
  std::string second = print("second.pdf", 2, 2);
  EXPECT_EQ(PdfPageCount(second), 1);
  EXPECT_EQ(view.printed, std::vector<int>{starts[1]});
  // A page past the text prints nothing.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir.path().toStdString() + "/none.pdf"));
  CUiPrintInfo info;
  // The first page asked for lies beyond the end, so measuring runs out of text before anything is
  // drawn.
  info.fromPage = pages + 1;
  vexo::ui::UiPrintView(&view, info, printer, {});
  EXPECT_EQ(info.pagesPrinted, 0);
}
