// Script windows in the real program: the script typed into the program
// pane, run with F10 and its prints read from the output pane, a syntax
// error's place taken by the caret, a loop paused, continued and stopped
// with Esc, the file saved and read back byte for byte, and a block of data
// sheet cells dropped on the pane as the command that copies it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>

#include "app_fixture.h"
#include "archive.h"
#include "file.h"
#include "qvvalue.h"
#include "dssheet.h"
#include "gridtypes.h"
#include "mainframe.h"
#include "modload.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvint.h"
#include "qvtask.h"
#include "qvwnddoc.h"
#include "scrdoc.h"
#include "scrtemplate.h"
#include "scrwnd.h"
#include "tests/ui_test_support.h"
#include "uiapp.h"
#include "uidrag.h"

using namespace apptest;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WaitUntil;

namespace {

struct Program {
  World w;
  std::unique_ptr<Args> args;
  std::unique_ptr<TestApp> app;
  Program() {
    WriteFile(w.start + "/VEXO.INI", w.Settings({}));
    args = std::make_unique<Args>(std::vector<std::string>{});
    app = std::make_unique<TestApp>(args->argc, args->argv.data());
  }
  void Run(std::function<void(CMainFrame*)> body) {
    ASSERT_TRUE(app->InitInstance());
    CMainFrame* frame = app->GetMainWindow();
    QTimer::singleShot(0, frame, [frame, body] {
      body(frame);
      frame->close();
    });
    app->Run();
  }
};

CQvDocTemplate* ScriptTemplate() { return QvFindTemplateByExtension("zys"); }

// A script window as File > Open or a new script makes it, in front.
CQvScriptDoc* OpenScript(const std::string& path = "") {
  CQvDocTemplate* t = ScriptTemplate();
  EXPECT_NE(t, nullptr) << "qvscript.so was not loaded";
  if (!t) return nullptr;
  auto* doc = dynamic_cast<CQvScriptDoc*>(t->OpenDocumentFile(path.empty() ? nullptr : path.c_str(), 1));
  EXPECT_NE(doc, nullptr);
  if (!doc) return nullptr;
  auto* frame = dynamic_cast<CQvScriptFrame*>(doc->GetFrames().front());
  frame->ActivateFrame();
  frame->GetProgramView()->GetEditCtrl()->setFocus();
  QApplication::processEvents();
  return doc;
}

CQvScriptFrame* FrameOf(CQvScriptDoc* doc) { return dynamic_cast<CQvScriptFrame*>(doc->GetFrames().front()); }
QPlainTextEdit* ProgramEdit(CQvScriptDoc* doc) { return FrameOf(doc)->GetProgramView()->GetEditCtrl(); }
QPlainTextEdit* OutputEdit(CQvScriptDoc* doc) { return FrameOf(doc)->GetOutputView()->GetEditCtrl(); }
std::string OutputText(CQvScriptDoc* doc) { return OutputEdit(doc)->toPlainText().toStdString(); }
std::string Title(CQvScriptDoc* doc) { return FrameOf(doc)->windowTitle().toStdString(); }

// Types the script into the program pane as a user does, line by line.
void Type(CQvScriptDoc* doc, const std::vector<std::string>& lines) {
  QPlainTextEdit* edit = ProgramEdit(doc);
  for (const std::string& l : lines) {
    QTest::keyClicks(edit, QString::fromStdString(l));
    QTest::keyClick(edit, Qt::Key_Return);
  }
}

int Variable(const char* name) {
  int32_t v = -1;
  QvGetIntVariable(name, &v);
  return v;
}

// The action is made before the update: a new one starts enabled.
bool Enabled(CMainFrame* frame, unsigned id) {
  QAction* action = frame->GetAction(id);
  frame->UpdateCommandUI();
  return action->isEnabled();
}

}  // namespace

TEST(ScriptEditor, TypedScriptRunsWithF10AndItsPrintsShowInTheOutputPane) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Title(doc), doc->GetTitle() + " - program");
    Type(doc, {"x = 2", "print \"sum\", x + 3", "print \"done\""});
    EXPECT_TRUE(doc->IsModified());
    // The status bar follows the caret: line 4, column 1 after the last
    // line end.
    EXPECT_EQ(FrameOf(doc)->GetStatusBar()->LineText(), QStringLiteral("4"));
    EXPECT_EQ(FrameOf(doc)->GetStatusBar()->ColumnText(), QStringLiteral("1"));
    EXPECT_TRUE(Enabled(frame, 41504));
    EXPECT_FALSE(Enabled(frame, 41510));
    QTest::keyClick(ProgramEdit(doc), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([&] { return doc->GetRunState() == CQvScriptDoc::kIdle && !doc->IsRunInProgress(); }));
    EXPECT_EQ(OutputText(doc), "sum 5\ndone\n");
    EXPECT_FALSE(ProgramEdit(doc)->isReadOnly());
    EXPECT_EQ(Title(doc), doc->GetTitle() + " - program");
    // Run again: the output pane starts afresh.
    QTest::keyClick(ProgramEdit(doc), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsRunInProgress(); }));
    EXPECT_EQ(OutputText(doc), "sum 5\ndone\n");
    // Typing in the output pane is refused; the program's text is kept.
    QTest::keyClicks(OutputEdit(doc), "zz");
    EXPECT_EQ(OutputText(doc), "sum 5\ndone\n");
    doc->SetModifiedFlag(0);
  });
}

TEST(ScriptEditor, ASyntaxErrorPutsTheCaretAtItsLineAndColumn) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"a = 1", "b = (a + 2", "print b"});
    // The caret is elsewhere before the check.
    ProgramEdit(doc)->moveCursor(QTextCursor::Start);
    frame->GetAction(41503)->trigger();
    const std::string out = OutputText(doc);
    ASSERT_EQ(out.rfind("[Line ", 0), 0u) << out;
    int line = 0, col = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "[Line %d, Col %d] ", &line, &col), 2) << out;
    // The place the interpreter names: the end of the unclosed line.
    EXPECT_EQ(line, 2) << out;
    EXPECT_EQ(col, 11) << out;
    QTextCursor c = ProgramEdit(doc)->textCursor();
    EXPECT_EQ(c.blockNumber() + 1, line);
    EXPECT_EQ(c.positionInBlock() + 1, col);
    EXPECT_EQ(FrameOf(doc)->GetStatusBar()->LineText(), QString::number(line));
    EXPECT_EQ(FrameOf(doc)->GetStatusBar()->ColumnText(), QString::number(col));
    EXPECT_EQ(doc->GetProgram()->m_dwCompiled, 0u);
    // A run of the failing text runs nothing and ends idle and editable.
    frame->GetAction(41504)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsRunInProgress(); }));
    EXPECT_EQ(OutputText(doc).rfind("[Line ", 0), 0u);
    EXPECT_FALSE(ProgramEdit(doc)->isReadOnly());
    // Checking a selection checks only it: the good first line passes, with
    // tabs taken as blanks.
    ProgramEdit(doc)->selectAll();
    QTest::keyClicks(ProgramEdit(doc), "q\t= 7");
    ProgramEdit(doc)->selectAll();
    frame->GetAction(41503)->trigger();
    EXPECT_EQ(OutputText(doc), "");
    EXPECT_NE(doc->GetProgram()->m_dwCompiled, 0u);
    doc->SetModifiedFlag(0);
  });
}

TEST(ScriptEditor, ALoopIsPausedContinuedAndStoppedWithEsc) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"TICKS = 0", "while 1", "  TICKS = TICKS + 1", "end"});
    QTest::keyClick(ProgramEdit(doc), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([] { return Variable("TICKS") > 10; }));
    EXPECT_EQ(doc->GetRunState(), CQvScriptDoc::kRunning);
    EXPECT_EQ(Title(doc), doc->GetTitle() + " - running");
    EXPECT_TRUE(ProgramEdit(doc)->isReadOnly());
    EXPECT_TRUE(OutputEdit(doc)->isReadOnly());
    EXPECT_FALSE(Enabled(frame, 41504));
    EXPECT_FALSE(Enabled(frame, 57602));
    EXPECT_TRUE(Enabled(frame, 46149));
    // Pause: the loop stands still.
    frame->GetAction(46149)->trigger();
    EXPECT_EQ(doc->GetRunState(), CQvScriptDoc::kPaused);
    QTest::qWait(50);
    int paused = Variable("TICKS");
    QTest::qWait(150);
    EXPECT_LE(Variable("TICKS"), paused + 1);
    // Stop while paused does nothing; Continue goes on.
    EXPECT_FALSE(Enabled(frame, 41510));
    EXPECT_TRUE(Enabled(frame, 46151));
    QTest::keyClick(ProgramEdit(doc), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(doc->IsRunInProgress());
    frame->GetAction(46151)->trigger();
    EXPECT_EQ(doc->GetRunState(), CQvScriptDoc::kRunning);
    ASSERT_TRUE(WaitUntil([&] { return Variable("TICKS") > paused + 100; }));
    // Esc stops it.
    QTest::keyClick(ProgramEdit(doc), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsRunInProgress(); }));
    EXPECT_EQ(doc->GetRunState(), CQvScriptDoc::kIdle);
    EXPECT_FALSE(ProgramEdit(doc)->isReadOnly());
    EXPECT_EQ(Title(doc), doc->GetTitle() + " - program");
    int stopped = Variable("TICKS");
    QTest::qWait(100);
    EXPECT_EQ(Variable("TICKS"), stopped);
    EXPECT_TRUE(Enabled(frame, 41504));
    doc->SetModifiedFlag(0);
  });
}

TEST(ScriptEditor, ClosingTheWindowOfARunningScriptStopsTheRun) {
  Program p;
  p.Run([&](CMainFrame*) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"SPINS = 0", "while 1", "  SPINS = SPINS + 1", "end"});
    QTest::keyClick(ProgramEdit(doc), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([] { return Variable("SPINS") > 10; }));
    // The user's close is refused while it runs.
    FrameOf(doc)->close();
    QApplication::processEvents();
    ASSERT_EQ(ScriptTemplate()->GetDocuments().size(), 1u);
    // The program closing it stops the run first; nothing is left running.
    doc->SetModifiedFlag(0);
    doc->OnCloseDocument();
    ASSERT_TRUE(WaitUntil([] { return ScriptTemplate()->GetDocuments().empty() && QvTaskExists(0) <= 1; }));
    int stopped = Variable("SPINS");
    QTest::qWait(100);
    EXPECT_EQ(Variable("SPINS"), stopped);
  });
}

TEST(ScriptEditor, SavedScriptIsItsTextByteForByteAndReopensTheSame) {
  Program p;
  p.Run([&](CMainFrame*) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"# totals", "t = 1 + 2", "print \"t\", t"});
    const std::string path = p.w.projects + "/totals.zys";
    ASSERT_TRUE(doc->DoSave(path.c_str()));
    EXPECT_EQ(Slurp(path), "# totals\nt = 1 + 2\nprint \"t\", t\n");
    EXPECT_FALSE(doc->IsModified());
    doc->OnCloseDocument();
    ASSERT_TRUE(WaitUntil([] { return ScriptTemplate()->GetDocuments().empty(); }));
    // A file with CR LF line ends and a tab keeps them.
    const std::string crlf = p.w.projects + "/crlf.hst";
    WriteFile(crlf, "a\t= 4\r\nprint a\r\n");
    CQvScriptDoc* again = OpenScript(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ProgramEdit(again)->toPlainText().toStdString(), "# totals\nt = 1 + 2\nprint \"t\", t\n");
    EXPECT_FALSE(again->IsModified());
    EXPECT_EQ(again->GetMetaDoc()->GetName(), "totals");
    QTest::keyClick(ProgramEdit(again), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([&] { return !again->IsRunInProgress(); }));
    EXPECT_EQ(OutputText(again), "t 3\n");
    EXPECT_FALSE(again->IsModified());
    CQvScriptDoc* history = OpenScript(crlf);
    ASSERT_NE(history, nullptr);
    ProgramEdit(history)->moveCursor(QTextCursor::End);
    QTest::keyClicks(ProgramEdit(history), "print a + 1");
    ASSERT_TRUE(history->DoSave(crlf.c_str()));
    EXPECT_EQ(Slurp(crlf), "a\t= 4\r\nprint a\r\nprint a + 1");
    // A file over the limit is refused with its message; no window opens.
    const std::string big = p.w.projects + "/big.zys";
    WriteFile(big, std::string(65535, 'x'));
    std::string shown;
    auto answered = AnswerMessageBox("OK", &shown);
    EXPECT_EQ(ScriptTemplate()->OpenDocumentFile(big.c_str(), 1), nullptr);
    EXPECT_TRUE(*answered);
    EXPECT_EQ(shown, "This file is too large to open in a text window.");
    EXPECT_EQ(ScriptTemplate()->GetDocuments().size(), 2u);
  });
}

TEST(ScriptEditor, ACellBlockDroppedOnTheProgramPaneBecomesTheCommandThatCopiesIt) {
  Program p;
  p.Run([&](CMainFrame*) {
    int32_t number = 0;
    auto* sheet = dynamic_cast<CQvDataSheet*>(QvCreateDataSheet("Levels", &number, 0, nullptr));
    ASSERT_NE(sheet, nullptr);
    QvSetCurrentDataSheet(sheet);
    ASSERT_EQ(QvExecuteScriptText("@A = replicate(1, 4)\n@B = replicate(2, 4)\n@C = replicate(3, 4)\n"), 0);
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"print 1", "print 2"});
    // The block the data sheet window drags: columns 2 to 3, rows 1 to 4.
    vexo::spread::DragRecord block;
    block.srcFirstCol = 2;
    block.srcLastCol = 3;
    block.srcFirstRow = 1;
    block.srcLastRow = 4;
    block.sourceSheet = sheet;
    QMimeData* data = vexo::ui::UiNewDragData(QvTypeToClipboardFormat(0x0100000A), &block);
    QWidget* target = ProgramEdit(doc)->viewport();
    // Over the second line.
    QPoint at = ProgramEdit(doc)->cursorRect(QTextCursor(ProgramEdit(doc)->document()->findBlockByNumber(1))).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    const std::string text = ProgramEdit(doc)->toPlainText().toStdString();
    // Before the line under the cursor, with an empty line after it.
    EXPECT_EQ(text, "print 1\nCopyBlock Columns=2..3, Rows=1..4, DataSheet=Levels\n\nprint 2\n");
    // The text is a statement the interpreter takes.
    uint32_t code = 0;
    EXPECT_NE(QvCheckProgram(doc->GetProgram(), "CopyBlock Columns=2..3, Rows=1..4, DataSheet=Levels\n", &code), 0);
    QvFreeCompiled(doc->GetProgram(), &code);
    // With Ctrl the block is moved: the move command.
    QMimeData* again = vexo::ui::UiNewDragData(QvTypeToClipboardFormat(0x0100000A), &block);
    EXPECT_EQ(CQvScriptView::DropText(again, false), "MoveBlock Columns=2..3, Rows=1..4, DataSheet=Levels\n\n");
    vexo::ui::UiEndDrag(again);
    delete again;
    // Whole columns become the column command.
    block.srcFirstRow = vexo::spread::kAll;
    QMimeData* cols = vexo::ui::UiNewDragData(QvTypeToClipboardFormat(0x0100000A), &block);
    EXPECT_EQ(CQvScriptView::DropText(cols, true).rfind("CopyCol ", 0), 0u) << CQvScriptView::DropText(cols, true);
    vexo::ui::UiEndDrag(cols);
    delete cols;
    // Data from no drag of this program is left to the edit control.
    vexo::ui::UiEndDrag(data);
    EXPECT_FALSE(CQvScriptView::CanTakeDrop(data));
    delete data;
    doc->SetModifiedFlag(0);
  });
}

// Text dragged or pasted onto the program pane goes in when the script
// object takes it (plain text it can read); a picture alone is refused, by
// the drag and by Edit > Paste.
TEST(ScriptEditor, TextDroppedOrPastedOnTheProgramPaneGoesInAndAPictureIsRefused) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"print 1"});
    QPlainTextEdit* edit = ProgramEdit(doc);
    QWidget* target = edit->viewport();
    const QPoint at = edit->cursorRect(QTextCursor(edit->document()->findBlockByNumber(1))).center();
    auto drag = [&](QMimeData* data) {
      QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &enter);
      if (!enter.isAccepted()) return false;
      QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
      QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
      return drop.isAccepted();
    };
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);

    QMimeData text;
    text.setText(QStringLiteral("print 2"));
    EXPECT_TRUE(drag(&text));
    EXPECT_EQ(edit->toPlainText().toStdString(), "print 1\nprint 2");
    QMimeData image;
    image.setImageData(picture);
    EXPECT_FALSE(drag(&image));
    EXPECT_EQ(edit->toPlainText().toStdString(), "print 1\nprint 2");

    // Edit > Paste, as the menu item gives it.
    QAction* paste = nullptr;
    for (QAction* menu : frame->menuBar()->actions())
      if (menu->text() == QStringLiteral("&Edit") && menu->menu())
        for (QAction* a : menu->menu()->actions())
          if (a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
    ASSERT_NE(paste, nullptr);
    edit->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(QStringLiteral(" + 3"));
    frame->UpdateCommandUI();
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(edit->toPlainText().toStdString(), "print 1\nprint 2 + 3");
    QGuiApplication::clipboard()->setImage(picture);
    frame->UpdateCommandUI();
    paste->trigger();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText().toStdString(), "print 1\nprint 2 + 3");
    QGuiApplication::clipboard()->setText(QStringLiteral("!"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText().toStdString(), "print 1\nprint 2 + 3!");

    // What the script object answers the framework.
    CQvMetaDocument* meta = doc->GetMetaDoc();
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->CanAcceptData(&text), 1);
    EXPECT_EQ(meta->CanAcceptData(&image), 0);
    EXPECT_EQ(meta->CanAcceptData(nullptr), 0);
    EXPECT_EQ(meta->ActivateObject(0), 1);
    EXPECT_EQ(meta->ScaleBy(2.0, 1), 0);
    EXPECT_EQ(meta->GetDropEffect(0), 0);
    EXPECT_EQ(meta->AcceptDroppedData(nullptr), 0);
    EXPECT_EQ(meta->GetCreationCommandId(), 13395);
    doc->SetModifiedFlag(0);
  });
}

TEST(ScriptEditor, TheHistoryShowsInTheScriptHistoryAndASecondDisplayReplacesItsText) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    QvClearHistory(-1);
    // With an empty log the History commands are off.
    EXPECT_FALSE(Enabled(frame, 42352));
    QvAppendHistory("a = 1");
    QvAppendHistory("b = 2");
    EXPECT_TRUE(Enabled(frame, 42352));
    auto* t = dynamic_cast<CQvScriptDocTemplate*>(ScriptTemplate());
    ASSERT_NE(t, nullptr);
    CQvScriptDoc* doc = t->ShowHistory("History", true, 1, -1);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetMetaDoc()->GetName(), "History");
    EXPECT_EQ(ProgramEdit(doc)->toPlainText().toStdString(), "a = 1\nb = 2\n");
    // Again, reversed and from the second entry: the same window, its text
    // replaced.
    QvAppendHistory("c = 3");
    CQvScriptDoc* again = t->ShowHistory("History", false, 2, -1);
    EXPECT_EQ(again, doc);
    EXPECT_EQ(ScriptTemplate()->GetDocuments().size(), 1u);
    EXPECT_EQ(ProgramEdit(doc)->toPlainText().toStdString(), "c = 3\nb = 2\n");
    // The history runs as any script.
    FrameOf(doc)->ActivateFrame();
    ProgramEdit(doc)->setFocus();
    QApplication::processEvents();
    frame->GetAction(41504)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsRunInProgress(); }));
    EXPECT_EQ(Variable("c"), 3);
    // Clear empties the log.
    frame->GetAction(42352)->trigger();
    EXPECT_EQ(QvGetHistoryCount(), 0);
    doc->SetModifiedFlag(0);
  });
}

TEST(ScriptEditor, DroppedObjectsBecomeTheirSettingCommandsInTheirOrder) {
  Program p;
  p.Run([&](CMainFrame*) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    Type(doc, {"print 1"});
    uint16_t c1 = 0, c2 = 0;
    CQvRef<CQvObject> undo(QvCreateObjectByTypeName("OptionsUndo", &c1, &c2));
    uint16_t c3 = 0, c4 = 0;
    CQvRef<CQvObject> paths(QvCreateObjectByTypeName("OptionsPaths", &c3, &c4));
    ASSERT_TRUE(undo && paths);
    CQvRef<CQvObList> list(new CQvObList);
    list->AddTail(undo.get());
    list->AddTail(paths.get());
    uint16_t format = QvTypeToClipboardFormat(0x01000004);
    ASSERT_NE(format, 0);
    QMimeData* data = vexo::ui::UiNewDragData(format, list.get());
    QWidget* target = ProgramEdit(doc)->viewport();
    QPoint at = ProgramEdit(doc)->cursorRect(QTextCursor(ProgramEdit(doc)->document()->findBlockByNumber(0))).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    const std::string text = ProgramEdit(doc)->toPlainText().toStdString();
    // Both, each with an empty line after it, before the first line.
    size_t first = text.find("SetOption ");
    size_t second = text.find("SetOption ", first + 1);
    ASSERT_EQ(first, 0u) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.substr(0, second).find("OptionsUndo"), std::string::npos) << text;
    EXPECT_NE(text.substr(second).find("OptionsPaths"), std::string::npos) << text;
    EXPECT_EQ(text.substr(second - 2, 2), "\n\n") << text;
    EXPECT_EQ(text.substr(text.size() - 10), "\n\nprint 1\n") << text;
    vexo::ui::UiEndDrag(data);
    delete data;
    doc->SetModifiedFlag(0);
  });
}

TEST(ScriptEditor, ReplaceWorksInTheProgramPaneOnlyAndPrintingGivesTheScriptsPages) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i) lines.push_back("total = total + " + std::to_string(i));
    Type(doc, {"total = 0"});
    // Pasted rather than typed: 150 lines.
    std::string body;
    for (const std::string& l : lines) body += l + "\n";
    FrameOf(doc)->GetProgramView()->SetText("total = 0\n" + body);
    EXPECT_TRUE(Enabled(frame, 57641));
    // Replace All through the shared dialog.
    ProgramEdit(doc)->moveCursor(QTextCursor::Start);
    FrameOf(doc)->GetProgramView()->OnReplaceAll("total", "sum", true);
    EXPECT_EQ(ProgramEdit(doc)->toPlainText().count(QStringLiteral("sum")), 301);
    EXPECT_EQ(ProgramEdit(doc)->toPlainText().count(QStringLiteral("total")), 0);
    // The output pane takes no Replace or Paste.
    OutputEdit(doc)->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Enabled(frame, 57641));
    EXPECT_FALSE(Enabled(frame, 57637));
    EXPECT_EQ(Title(doc), doc->GetTitle() + " - output");
    ProgramEdit(doc)->setFocus();
    QApplication::processEvents();
    // Printed to a file: the program pane's text, over more than one page.
    const std::string pdf = p.w.projects + "/script.pdf";
    QV_PRINT_REQUEST request;
    request.pszOutputFile = pdf.c_str();
    EXPECT_TRUE(doc->Print(request));
    EXPECT_GE(vexo::ui::testing::PdfPageCount(pdf), 2);
    // Print with defaults asks first; No prints nothing.
    std::string question;
    auto answered = AnswerMessageBox("No", &question);
    frame->GetAction(46165)->trigger();
    EXPECT_TRUE(*answered);
    EXPECT_EQ(question, "Print the Script " + doc->GetTitle() + " ?");
    doc->SetModifiedFlag(0);
  });
}

namespace {

// The pane text with the edit's own line ends.
std::string PaneText(QPlainTextEdit* edit) { return edit->toPlainText().toStdString(); }

void SelectLastWord(QPlainTextEdit* edit) {
  QTextCursor c = edit->textCursor();
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
}

std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

using EditVerb = int16_t (*)();

// The script objects' edit verbs as another module finds them by name.
EditVerb ModuleVerb(const char* name) {
  HQVMODULE m = QvLoadModule("qvscript");
  EXPECT_NE(m, nullptr) << QvModuleError();
  auto verb = reinterpret_cast<EditVerb>(QvGetOwnProcAddress(m, name));
  QvFreeModule(m);
  EXPECT_NE(verb, nullptr) << name;
  return verb;
}

}  // namespace

// Cut, Copy, Paste and Clear addressed to a script act on the script window
// the user works in, whichever script they name; with another window in
// front they do nothing.
TEST(ScriptEditor, TheScriptObjectsEditVerbsActOnTheActiveScriptWindow) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* other = OpenScript();
    CQvScriptDoc* doc = OpenScript();
    ASSERT_TRUE(other && doc);
    frame->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == frame; }));
    ASSERT_EQ(frame->GetActiveChild(), FrameOf(doc));
    CQvMetaDocument* named = other->GetMetaDoc();
    ASSERT_NE(named, nullptr);
    struct Case {
      const char* exported;
      int16_t (CQvMetaDocument::*verb)();
      std::string pane;
      std::string clipboard;
    };
    const Case cases[] = {
        // The clipboard holds "gamma" before each.
        {"QVSCRIPTCOPY", &CQvMetaDocument::Copy, "alpha beta", "beta"},
        {"QVSCRIPTCUT", &CQvMetaDocument::Cut, "alpha ", "beta"},
        {"QVSCRIPTPASTE", &CQvMetaDocument::Paste, "alpha gamma", "gamma"},
        {"QVSCRIPTCLEAR", &CQvMetaDocument::Clear, "alpha ", "gamma"},
    };
    for (const Case& c : cases) {
      for (bool throughModule : {false, true}) {
        ProgramEdit(doc)->setPlainText(QStringLiteral("alpha beta"));
        SelectLastWord(ProgramEdit(doc));
        QGuiApplication::clipboard()->setText(QStringLiteral("gamma"));
        int16_t took = throughModule ? ModuleVerb(c.exported)() : (named->*c.verb)();
        EXPECT_EQ(took, 1) << c.exported;
        EXPECT_EQ(PaneText(ProgramEdit(doc)), c.pane) << c.exported << " module " << throughModule;
        EXPECT_EQ(Clipboard(), c.clipboard) << c.exported << " module " << throughModule;
        // The script the verb was addressed to is not the one that changed.
        EXPECT_EQ(PaneText(ProgramEdit(other)), "") << c.exported;
      }
    }
    EXPECT_EQ(vexo::ui::CUiApp::Get()->GetWaitCursorCount(), 0);

    // In the output pane the verbs work on its text as well.
    OutputEdit(doc)->setPlainText(QStringLiteral("out put"));
    OutputEdit(doc)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(FrameOf(doc)->GetActiveView(), FrameOf(doc)->GetOutputView());
    SelectLastWord(OutputEdit(doc));
    EXPECT_EQ(ModuleVerb("QVSCRIPTCLEAR")(), 1);
    EXPECT_EQ(PaneText(OutputEdit(doc)), "out ");

    // While a run holds the panes read-only, only Copy does something.
    ProgramEdit(doc)->setFocus();
    ProgramEdit(doc)->setPlainText(QStringLiteral("SPINS = 0\nwhile 1\n  SPINS = SPINS + 1\nend"));
    QTest::keyClick(ProgramEdit(doc), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([] { return Variable("SPINS") > 10; }));
    SelectLastWord(ProgramEdit(doc));
    QGuiApplication::clipboard()->setText(QStringLiteral("gamma"));
    for (const char* verb : {"QVSCRIPTCUT", "QVSCRIPTPASTE", "QVSCRIPTCLEAR"}) {
      ModuleVerb(verb)();
      EXPECT_EQ(PaneText(ProgramEdit(doc)), "SPINS = 0\nwhile 1\n  SPINS = SPINS + 1\nend") << verb;
    }
    EXPECT_EQ(Clipboard(), "gamma");
    ModuleVerb("QVSCRIPTCOPY")();
    EXPECT_EQ(Clipboard(), "end");
    QTest::keyClick(ProgramEdit(doc), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsRunInProgress(); }));

    // A data sheet window in front: nothing happens to any script.
    CQvDocTemplate* sheets = QvFindTemplateByExtension("zyd");
    ASSERT_NE(sheets, nullptr);
    CQvDocument* sheet = sheets->OpenDocumentFile(nullptr, 1);
    ASSERT_NE(sheet, nullptr);
    sheet->GetFrames().front()->ActivateFrame();
    QApplication::processEvents();
    ASSERT_NE(frame->GetActiveChild(), FrameOf(doc));
    ProgramEdit(doc)->setPlainText(QStringLiteral("alpha beta"));
    SelectLastWord(ProgramEdit(doc));
    QGuiApplication::clipboard()->setText(QStringLiteral("gamma"));
    for (const char* verb : {"QVSCRIPTCOPY", "QVSCRIPTCUT", "QVSCRIPTPASTE", "QVSCRIPTCLEAR"}) {
      EXPECT_EQ(ModuleVerb(verb)(), 0) << verb;
      EXPECT_EQ(PaneText(ProgramEdit(doc)), "alpha beta") << verb;
      EXPECT_EQ(Clipboard(), "gamma") << verb;
    }
    EXPECT_EQ(named->Copy(), 0);
    sheet->SetModifiedFlag(0);
    doc->SetModifiedFlag(0);
    other->SetModifiedFlag(0);
  });
}

namespace {
bool Checked(CMainFrame* frame, unsigned id) {
  QAction* action = frame->GetAction(id);
  frame->UpdateCommandUI();
  return action->isChecked();
}
}  // namespace

// The diagnostic commands have no menu item; they reach the window through
// its command routing like any other: five flip a bit of the program's run
// flags, the others follow and set the run's task.
TEST(ScriptEditor, TheDiagnosticCommandsFlipRunFlagsAndSetTheRunsTask) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    QvProgram* program = doc->GetProgram();
    ASSERT_NE(program, nullptr);
    const uint32_t before = QvGetRunFlags(program);
    const struct {
      unsigned id;
      uint32_t bit;
    } bits[] = {{46144, 0x01}, {46145, 0x02}, {46146, 0x04}, {46147, 0x08}, {46148, 0x10}};
    for (const auto& b : bits) {
      EXPECT_TRUE(Enabled(frame, b.id)) << b.id;
      EXPECT_EQ(Checked(frame, b.id), (before & b.bit) != 0) << b.id;
      frame->GetAction(b.id)->trigger();
      EXPECT_EQ(QvGetRunFlags(program), before ^ b.bit) << b.id;
      EXPECT_EQ(Checked(frame, b.id), (before & b.bit) == 0) << b.id;
      frame->GetAction(b.id)->trigger();
      EXPECT_EQ(QvGetRunFlags(program), before) << b.id;
    }
    // Without a run: 46150 is on, 46152 toggles the document's own kind
    // (2 at first), 46153 is off.
    EXPECT_TRUE(Enabled(frame, 46150));
    EXPECT_TRUE(Enabled(frame, 46152));
    EXPECT_FALSE(Checked(frame, 46152));
    frame->GetAction(46152)->trigger();
    EXPECT_TRUE(Checked(frame, 46152));
    frame->GetAction(46152)->trigger();
    EXPECT_FALSE(Checked(frame, 46152));
    EXPECT_FALSE(Enabled(frame, 46153));
    EXPECT_FALSE(Checked(frame, 46153));

    Type(doc, {"LAPS = 0", "while 1", "  LAPS = LAPS + 1", "end"});
    QTest::keyClick(ProgramEdit(doc), Qt::Key_F10);
    ASSERT_TRUE(WaitUntil([] { return Variable("LAPS") > 10; }));
    const QvTaskId task = doc->GetRunQueue()->GetTaskId();
    // Running: 46150 waits for a pause.
    EXPECT_FALSE(Enabled(frame, 46150));
    frame->GetAction(46149)->trigger();
    EXPECT_TRUE(Enabled(frame, 46150));
    frame->GetAction(46151)->trigger();
    EXPECT_FALSE(Enabled(frame, 46150));
    // The kind is the run's task's now.
    const int kind = QvTaskGetKind(task);
    EXPECT_EQ(Checked(frame, 46152), kind == 1);
    frame->GetAction(46152)->trigger();
    EXPECT_EQ(QvTaskGetKind(task), kind == 1 ? 2 : 1);
    EXPECT_EQ(Checked(frame, 46152), kind != 1);
    frame->GetAction(46152)->trigger();
    EXPECT_EQ(QvTaskGetKind(task), kind);
    // Exclusive for this task, and back; the loop runs on meanwhile.
    EXPECT_TRUE(Enabled(frame, 46153));
    EXPECT_FALSE(Checked(frame, 46153));
    frame->GetAction(46153)->trigger();
    EXPECT_EQ(QvTaskGetExclusive(task), 1);
    EXPECT_TRUE(Checked(frame, 46153));
    int laps = Variable("LAPS");
    ASSERT_TRUE(WaitUntil([&] { return Variable("LAPS") > laps + 10; }));
    frame->GetAction(46153)->trigger();
    EXPECT_EQ(QvTaskGetExclusive(task), 2);
    EXPECT_FALSE(Checked(frame, 46153));
    QTest::keyClick(ProgramEdit(doc), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !doc->IsRunInProgress(); }));
    EXPECT_EQ(frame->GetActiveChild(), FrameOf(doc));
    EXPECT_FALSE(Enabled(frame, 46153));
    doc->SetModifiedFlag(0);
  });
}

// While a menu item of the script window is highlighted the status line says
// what its command does; the diagnostic commands say they are to go.
TEST(ScriptEditor, TheStatusLineShowsTheScriptCommandsPrompts) {
  Program p;
  p.Run([&](CMainFrame* frame) {
    CQvScriptDoc* doc = OpenScript();
    ASSERT_NE(doc, nullptr);
    frame->RefreshMenu();
    QMenu* script = nullptr;
    for (QAction* a : frame->menuBar()->actions())
      if (a->text() == QStringLiteral("&Script")) script = a->menu();
    ASSERT_NE(script, nullptr);
    const struct {
      unsigned id;
      const char* prompt;
    } cases[] = {
        {41504, "Runs Vexo program"},
        {41510, "Stops running Vexo program"},
        {41503, "Checks syntax for Vexo program"},
        {46149, "Pauses the currently running Vexo program"},
        {46151, "Continues running the paused Vexo program"},
        {46144, "(REMOVE BEFORE SHIPPING)"},
        {46153, "(REMOVE BEFORE SHIPPING)"},
    };
    for (const auto& c : cases) {
      QAction* action = frame->GetAction(c.id);
      if (c.id < 46144) {
        EXPECT_TRUE(script->actions().contains(action)) << c.id;
      }
      action->showStatusText(frame);
      EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), c.prompt) << c.id;
    }
  });
}

// The script object as the framework makes it by its kind's name: its six
// window settings as the record holds them (no range, no "Auto" form), a
// copy that shares the record against a clone with its own, and its archive
// led by the kind's version word 2.
TEST(ScriptObject, TheFrameworksScriptKeepsItsSettingsSharesThemWithACopyAndNotWithAClone) {
  // The program started: the settings' descriptors are registered, so the
  // archive carries them.
  Program p;
  p.Run([](CMainFrame*) {
    CQvRef<CQvObject> made(QvCreateObjectByTypeName("Script", nullptr, nullptr));
    auto* script = dynamic_cast<CQvScriptMetaDoc*>(made.get());
    ASSERT_NE(script, nullptr);
    auto set = [](CQvAttrObject* o, uint16_t id, int32_t v) {
      CQvAttrValue value(id);
      value.SetLong(v);
      return QvGetSetAttribute(o, &value, 0);
    };
    auto get = [](CQvAttrObject* o, uint16_t id) {
      CQvAttrValue value(id);
      EXPECT_EQ(QvGetSetAttribute(o, &value, 1), 1) << id;
      return value.GetLong();
    };
    // A new script has its record from the start.
    for (uint16_t id : {7075, 7002}) EXPECT_EQ(get(script, id), 0) << id;
    const struct {
      uint16_t id;
      int32_t value;
    } settings[] = {{7075, 5}, {7002, 7}, {7003, INT32_MIN}, {7004, -40}, {7005, 640}, {7006, 480}};
    for (const auto& s : settings) EXPECT_EQ(set(script, s.id, s.value), 1) << s.id;
    for (const auto& s : settings) EXPECT_EQ(get(script, s.id), s.value) << s.id;
    CQvAttrValue top(7003);
    QvGetSetAttribute(script, &top, 1);
    EXPECT_NE(top.GetData().kind, QvValueData::text);

    CQvRef<CQvObject> copyHeld(script->CreateCopy());
    auto* copy = dynamic_cast<CQvScriptMetaDoc*>(copyHeld.get());
    ASSERT_NE(copy, nullptr);
    CQvRef<CQvScriptMetaDoc> clone(script->CloneObject());
    ASSERT_NE(clone.get(), nullptr);
    for (const auto& s : settings) {
      EXPECT_EQ(get(copy, s.id), s.value) << s.id;
      EXPECT_EQ(get(clone.get(), s.id), s.value) << s.id;
    }
    set(script, 7005, 800);
    EXPECT_EQ(get(copy, 7005), 800);
    EXPECT_EQ(get(clone.get(), 7005), 640);
    set(clone.get(), 7006, 10);
    EXPECT_EQ(get(script, 7006), 480);

    // The archive: the version word 2 first; read back into a new script, the
    // settings come back.
    CMemFile file;
    {
      CArchive ar(&file, CArchive::store);
      script->Serialize(ar);
      ar.Close();
    }
    const std::vector<uint8_t> bytes = file.Data();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    CQvRef<CQvObject> backHeld(QvCreateObjectByTypeName("Script", nullptr, nullptr));
    auto* back = dynamic_cast<CQvScriptMetaDoc*>(backHeld.get());
    ASSERT_NE(back, nullptr);
    {
      CMemFile in(bytes.data(), bytes.size());
      CArchive ar(&in, CArchive::load);
      back->Serialize(ar);
    }
    for (const auto& s : settings) {
      const int32_t want = s.id == 7005 ? 800 : s.value;
      EXPECT_EQ(get(back, s.id), want) << s.id;
    }
  });
}
