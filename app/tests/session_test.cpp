/*
 * Runs the whole application in a temporary world of folders and checks what a session leaves
 * behind: variables, open documents, written files and tasks. A test writes the settings file
 * first, because InitInstance reads it, and then creates the application. What needs the running
 * event loop is queued with a timer before Run, and ends by closing the main window so that Run
 * returns. Files handed to dialogs are chosen by a handler set up before the menu action that
 * opens the dialog.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app_fixture.h"
#include "mainframe.h"
#include "optstore.h"
#include "qvcmd.h"
#include "qvcmddlg.h"
#include "qvinit.h"
#include "qvint.h"
#include "qvpalette.h"
#include "qvreport.h"
#include "qvtask.h"
#include "qvwnddoc.h"
#include "tests/ui_test_support.h"

using namespace apptest;
using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::PdfPageCount;
using vexo::ui::testing::WaitUntil;
using vexo::ui::testing::WhenModal;

namespace {

// A variable that does not exist reads as -1, so the tests here use values from 0 up.
int Variable(const char* name) {
  int32_t v = -1;
  return QvGetIntVariable(name, &v) ? v : -1;
}

std::string NoteFile(int lines) {
  std::string text = "VEXONOTE\n";
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Puts the path into a file dialog and confirms it, as a user would.
void ChooseFile(const std::string& path) {
  // Callers set this up before they trigger the action, since the dialog holds the caller until it
  // is closed.
  WhenModal<QFileDialog>([path](QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // Pasted rather than typed: typing opens the completion list, which
    // takes the next click for itself.
    edit->setFocus();
    edit->setText(QString::fromStdString(path));
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    // The button is found by its role, so its label does not matter.
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) QTest::mouseClick(b, Qt::LeftButton);
  });
}

// Closes the main window once the main task has started and the tasks it
// started are done.
void CloseWhenIdle(CVexoApp& app) {
  // As a child of the main window the timer is deleted with it, so it cannot fire on a window that
  // is gone.
  auto* timer = new QTimer(app.GetMainWindow());
  QObject::connect(timer, &QTimer::timeout, [&app, timer] {
    // Asked with 0, QvTaskExists gives a number of tasks: above 1 while a script runs, 1 when only
    // the main task is left, and 0 after Run.
    if (QvIsAppStarted() && QvTaskExists(0) == 1) {
      // Stopped first, so that no later tick asks the window to close a second time.
      timer->stop();
      app.GetMainWindow()->close();
    }
  });
  timer->start(20);
}

std::vector<CQvDocument*> Notes() {
  std::vector<CQvDocument*> out;
  for (CQvDocument* d : QvGetOpenDocuments())
    if (d->GetMetaDoc() && d->GetMetaDoc()->GetTypeName() == "Note") out.push_back(d);
  return out;
}

}  // namespace

TEST(Session, TheCurrentDirectoryNeverDecidesWhichCodeRuns) {
  World w;
  // A module planted beside the settings file, named by the list both
  // bare and by its path; a project there that would set a variable.
  std::filesystem::copy_file(BinDir() + "/qvtestrec1.so", w.start + "/qvplanted.so");
  WriteFile(w.start + "/VEXO.INI",
            w.Settings({"QVPLANTED.DLL", w.start + "/qvplanted.so", "./qvplanted.so"}));
  WriteFile(w.start + "/PROJECT.ZYP", "PLANTED = 1\n");
  // QApplication keeps referring to argc and argv for as long as it lives, so they are static and
  // outlast the application object.
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.GetProfileName(), w.start + "/VEXO.INI");
  ASSERT_EQ(SetOptionString(4149, "1"), 1);
  ASSERT_EQ(SetOptionString(4151, "PROJECT.ZYP"), 1);
  CloseWhenIdle(app);
  app.Run();
  // The recording extension writes a line from a static constructor, as soon as it is loaded. An
  // empty log therefore means that none of the three entries got as far as loading it.
  EXPECT_TRUE(Lines(w.log).empty()) << Slurp(w.log);
  EXPECT_EQ(Variable("PLANTED"), -1);
}

TEST(Session, TheAutomaticMergeRunsTheProjectOfTheProjectsFolder) {
  World w;
  // The user's own settings file, in the configuration folder: no question.
  std::filesystem::create_directories(w.config + "/vexo");
  WriteFile(w.config + "/vexo/VEXO.INI", w.Settings({}));
  WriteFile(w.projects + "/PROJECT.ZYP", "MERGED = 7\n");
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  ASSERT_EQ(SetOptionString(4149, "1"), 1);
  // The name is given without its extension, yet PROJECT.ZYP in the projects folder must be the
  // file that runs.
  ASSERT_EQ(SetOptionString(4151, "PROJECT"), 1);
  CloseWhenIdle(app);
  app.Run();
  EXPECT_EQ(Variable("MERGED"), 7);
}

TEST(Session, AScriptFromTheMenuRunsOnWhileADialogIsOpenAndStopsWithTheProgram) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({}));
  std::string project = w.projects + "/busy.zyp";
  // The loop has no end of its own, so TICKS keeps growing until something outside stops the
  // script.
  WriteFile(project, "TICKS = 0\nwhile 1\n  TICKS = TICKS + 1\nend\n");
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.GetMainWindow();
  int duringDialog = 0;
  // Checks inside a handler that is never called cannot fail, so this flag shows after Run that
  // the dialog did open.
  bool dialogSeen = false;
  QTimer::singleShot(0, frame, [&] {
    // Merge Project from the menu starts the project as a script.
    ChooseFile(project);
    frame->GetAction(42346)->trigger();
    ASSERT_TRUE(WaitUntil([] { return Variable("TICKS") > 0; }));
    // A modal dialog (Options, Project Settings); the script goes on.
    WhenModal<CQvCommandDialog>([&](CQvCommandDialog* dialog) {
      dialogSeen = true;
      int before = Variable("TICKS");
      EXPECT_TRUE(WaitUntil([&] { return Variable("TICKS") > before + 100; }));
      duringDialog = Variable("TICKS") - before;
      // Cancelling lets the trigger call below return, and only then are the tasks counted.
      QTest::mouseClick(dialog->Control<QPushButton>(vexo::ui::ID_CANCEL), Qt::LeftButton);
    });
    frame->GetAction(42338)->trigger();
    EXPECT_GT(QvTaskExists(0), 1);
    // Closing the program while the script runs stops the script.
    frame->close();
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(dialogSeen);
  EXPECT_GT(duringDialog, 100);
  EXPECT_EQ(QvTaskExists(0), 0);
  int stopped = Variable("TICKS");
  EXPECT_GT(stopped, 0);
}

TEST(Session, SaveProjectThenMergeProjectOpensTheSameDocuments) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVTESTNOTE.DLL"}));
  std::string a = w.projects + "/alpha.zyn", b = w.projects + "/beta notes.zyn";
  WriteFile(a, NoteFile(3));
  WriteFile(b, NoteFile(4));
  std::string project = w.projects + "/both.zyp";
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.GetMainWindow();
  struct Seen {
    std::string path;
    QRect geometry;
  };
  // Sorted by path, because the documents need not be listed in the same order after they are
  // opened again.
  std::vector<Seen> before, after;
  auto snapshot = [] {
    std::vector<Seen> out;
    for (CQvDocument* d : Notes()) {
      auto* f = dynamic_cast<CQvChildFrame*>(d->GetFrames().front());
      out.push_back({d->GetPathName(), f->geometry()});
    }
    std::sort(out.begin(), out.end(), [](const Seen& x, const Seen& y) { return x.path < y.path; });
    return out;
  };
  QTimer::singleShot(0, frame, [&] {
    ASSERT_NE(app.OpenDocumentFile(a), nullptr);
    ASSERT_NE(app.OpenDocumentFile(b), nullptr);
    // The two windows get different places and sizes, so a default geometry or a mix-up of the two
    // would show.
    dynamic_cast<CQvChildFrame*>(Notes()[0]->GetFrames().front())->setGeometry(10, 10, 320, 200);
    dynamic_cast<CQvChildFrame*>(Notes()[1]->GetFrames().front())->setGeometry(60, 90, 280, 240);
    before = snapshot();
    ChooseFile(project);
    frame->GetAction(40004)->trigger();
    EXPECT_NE(Slurp(project).find("Open FileName=" + a + ", Type=Note"), std::string::npos) << Slurp(project);
    // With everything closed, the documents found later can only come from the merged project.
    ASSERT_TRUE(app.CloseAll());
    EXPECT_TRUE(Notes().empty());
    ChooseFile(project);
    frame->GetAction(42346)->trigger();
    // Both documents can be open while the script still has lines to run, so the wait is also for
    // its task to end.
    EXPECT_TRUE(WaitUntil([] { return Notes().size() == 2 && QvTaskExists(0) == 1; }));
    after = snapshot();
    frame->close();
  });
  app.Run();
  // The sizes are checked here with ASSERT because the loop indexes both lists, and a failed
  // ASSERT inside the lambda leaves only the lambda.
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i].path, before[i].path);
    EXPECT_EQ(after[i].geometry, before[i].geometry) << after[i].path;
  }
}

TEST(Session, OpenSaveObjectAndPrintDocumentRunFromAScript) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVTESTNOTE.DLL"}));
  std::string in = w.projects + "/gamma.zyn";
  WriteFile(in, NoteFile(45));
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  // The path is quoted in each command, and 1133 carries the target file both for saving and for
  // printing.
  std::string script = "Open FileName=\"" + in + "\", Type=Note\n" +
                       "SaveObject Name=gamma, Type=Note, 1133=\"" + w.projects + "/copy.zyn\"\n" +
                       "PrintDocument Name=gamma, Type=Note, 1133=\"" + w.projects + "/gamma.pdf\"\n";
  // The files are read right after this call, before Run, so the script must be finished when it
  // returns.
  EXPECT_NE(QvExecuteScriptText(script.c_str()), -1);
  EXPECT_EQ(Slurp(w.projects + "/copy.zyn"), NoteFile(45));
  // 45 lines, thirty a page.
  EXPECT_EQ(PdfPageCount(w.projects + "/gamma.pdf"), 2);
  // Saving a copy and printing must not open a further document.
  EXPECT_EQ(Notes().size(), 1u);
  // Queued before Run, so the window closes once the event loop turns.
  QTimer::singleShot(0, app.GetMainWindow(), [&] { app.GetMainWindow()->close(); });
  app.Run();
}

TEST(Session, AScreenshotOfTheMainWindowWithItsPalettes) {
  World w;
  WriteFile(w.start + "/VEXO.INI", w.Settings({"QVTESTNOTE.DLL"}));
  WriteFile(w.projects + "/delta.zyn", NoteFile(12));
  static Args args({});
  TestApp app(args.argc, args.argv.data());
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.GetMainWindow();
  frame->setGeometry(0, 0, 1000, 700);
  app.OpenDocumentFile(w.projects + "/delta.zyn");
  for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_DRAWING}) frame->GetAction(id)->trigger();
  frame->UpdateCommandUI();
  // Lets the event loop handle pending layout and paint events before the widgets are grabbed.
  QTest::qWait(50);
  // Larger than the 1000 by 700 window, which leaves room for palettes that lie partly outside it.
  QImage shot(1400, 800, QImage::Format_RGB32);
  shot.fill(Qt::darkGray);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&shot);
    // Each widget is rendered by itself and drawn at its own position, so other windows on the
    // screen do not get into the picture.
    p.drawPixmap(frame->geometry().topLeft(), frame->grab());
    for (unsigned id : {ID_PALETTE_2D, ID_PALETTE_DRAWING}) {
      CQvToolPalette* palette = frame->GetPalette(id);
      ASSERT_NE(palette, nullptr);
      ASSERT_TRUE(palette->isVisible());
      p.drawPixmap(palette->geometry().topLeft(), palette->grab());
    }
  }
  std::filesystem::create_directories(ARTEFACT_DIR);
  std::string file = std::string(ARTEFACT_DIR) + "/main-window-with-palettes.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(file)));
  // Only the size of the file is checked, not what the picture shows.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  QTimer::singleShot(0, frame, [frame] { frame->close(); });
  app.Run();
}
