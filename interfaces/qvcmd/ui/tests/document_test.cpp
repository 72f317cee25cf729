/*
 * Runs the document framework with a small note kind, a real main window and real files in a
 * temporary folder. A Notes fixture shows the window and registers the kind; the tests then open
 * documents through its template, or add an object to the project directly, and save, print, hide
 * or close them. Results are read from the written files, the frames and the lists kept by
 * template and project. Frames may be deleted only when events run, so the tests wait for that.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "notedoc.h"
#include "qvcmd.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"

extern std::vector<std::string> g_reported;

using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::PdfPageCount;
using vexo::ui::testing::WaitUntil;

namespace {

// Reads in binary, so line ends are compared exactly as written. A file that cannot be opened
// gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The destructor body runs before the members go, so the kind is unregistered while the main
// window still exists; the folder with its files is removed next and the window last.
struct Notes {
  vexo::ui::CUiMainFrame frame;
  // Comes from RegisterNoteKind and is not deleted here.
  CQvMultiDocTemplate* tmpl;
  QTemporaryDir dir;
  Notes() {
    frame.CreateStatusBar({0});
    frame.resize(900, 700);
    frame.show();
    tmpl = RegisterNoteKind();
    // Messages left by an earlier test must not count in this one.
    g_reported.clear();
  }
  ~Notes() { UnregisterNoteKind(); }
  std::string Path(const std::string& name) const {
    return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  std::string Write(const std::string& name, const std::string& body) const {
    std::string p = Path(name);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << body;
    return p;
  }
  // Counts the Note objects of the project. These can exist without a document, so the tests check
  // the template's own list separately.
  int Notes_() const { return static_cast<int>(QvGetProjectObject()->GetDocuments("Note").size()); }
};

// Gives the first frame only, and null for a document without frames.
CQvChildFrame* FrameOf(CQvDocument* doc) {
  std::vector<CQvFrame*> frames = doc->GetFrames();
  return frames.empty() ? nullptr : dynamic_cast<CQvChildFrame*>(frames.front());
}

}  // namespace

TEST(Documents, AFileOpensIntoAFrameAndIsNeverReadTwice) {
  Notes n;
  std::string path = n.Write("alpha.zyn", "VEXONOTE\none\ntwo\nthree\n");
  CQvDocument* doc = n.tmpl->OpenDocumentFile(path.c_str(), 1);
  ASSERT_NE(doc, nullptr);
  auto* note = static_cast<CQvNoteDoc*>(doc)->GetNote();
  ASSERT_NE(note, nullptr);
  // The heading VEXONOTE marks the file and is not one of the note's lines.
  EXPECT_EQ(note->m_lines, (std::vector<std::string>{"one", "two", "three"}));
  // The object is named without the extension, while the document's title keeps it.
  EXPECT_EQ(note->GetName(), "alpha");
  EXPECT_EQ(doc->GetTitle(), "alpha.zyn");
  CQvChildFrame* frame = FrameOf(doc);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("alpha.zyn"));
  EXPECT_EQ(n.frame.GetActiveChild(), frame);
  // The same file by another spelling of its path: the same document.
  std::string again = n.dir.path().toStdString() + "/./alpha.zyn";
  EXPECT_EQ(n.tmpl->OpenDocumentFile(again.c_str(), 1), doc);
  // Still one object and one document, so the second open found the first by its file and not by
  // the text of the path.
  EXPECT_EQ(n.Notes_(), 1);
  EXPECT_EQ(n.tmpl->GetDocuments().size(), 1u);
  EXPECT_EQ(QvFindDocumentByPath(path.c_str()), doc);
  // The lookup takes the extension with or without its dot and in either case.
  EXPECT_EQ(QvFindTemplateByExtension(".ZYN"), n.tmpl);
  EXPECT_EQ(QvFindTemplateByExtension("zyn"), n.tmpl);
  EXPECT_EQ(QvFindTemplateByExtension("zyd"), nullptr);
  EXPECT_EQ(QvFindTemplateForObject(note), n.tmpl);
}

// Covers a file without the expected heading and a file that does not exist. Both opens return
// null and leave no object in the project.
TEST(Documents, ADamagedFileIsReportedAndLeavesNothingBehind) {
  Notes n;
  std::string path = n.Write("bad.zyn", "NOT A NOTE");
  EXPECT_EQ(n.tmpl->OpenDocumentFile(path.c_str(), 1), nullptr);
  EXPECT_EQ(n.Notes_(), 0);
  EXPECT_TRUE(n.tmpl->GetDocuments().empty());
  // The frame made for the failed open may still be waiting for its deletion, so an empty list is
  // accepted at once or after events have run.
  EXPECT_TRUE(n.frame.GetChildren().isEmpty() ||
              WaitUntil([&] { return n.frame.GetChildren().isEmpty(); }));
  EXPECT_FALSE(g_reported.empty());
  EXPECT_EQ(n.tmpl->OpenDocumentFile(n.Path("missing.zyn").c_str(), 1), nullptr);
  EXPECT_EQ(n.Notes_(), 0);
}

TEST(Documents, SaveObjectWritesTheFileAndPrintDocumentPrintsItsPages) {
  Notes n;
  // With a null path the template opens a new document that has no file.
  CQvDocument* doc = n.tmpl->OpenDocumentFile(nullptr, 1);
  ASSERT_NE(doc, nullptr);
  CQvNote* note = static_cast<CQvNoteDoc*>(doc)->GetNote();
  std::string expect = "VEXONOTE\n";
  for (int i = 1; i <= 65; ++i) {
    note->m_lines.push_back("line " + std::to_string(i));
    expect += "line " + std::to_string(i) + "\n";
  }
  // Set by hand, as the lines were changed directly; the check after the save then shows that
  // saving clears it.
  doc->SetModifiedFlag(1);
  // The kind's extension is added to a name without one.
  ASSERT_EQ(QvSaveObject(note, n.Path("beta").c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(Slurp(n.Path("beta.zyn")), expect);
  EXPECT_EQ(doc->GetPathName(), n.Path("beta.zyn"));
  EXPECT_EQ(doc->IsModified(), 0);
  QV_PRINT_REQUEST request;
  std::string pdf = n.Path("beta.pdf");
  request.pszOutputFile = pdf.c_str();
  request.nCopies = 3;  // a file gets one copy
  ASSERT_EQ(QvPrintObject(note, request), 1);
  // The 65 lines fill three pages, so a count of 3 means one copy; three copies in the file would
  // have made nine.
  EXPECT_EQ(PdfPageCount(pdf), 3);
  // Printing where nothing can be written is refused with its message.
  request.pszOutputFile = "/nonexistent-folder/x.pdf";
  g_reported.clear();
  EXPECT_EQ(QvPrintObject(note, request), 0);
  ASSERT_FALSE(g_reported.empty());
  EXPECT_NE(g_reported.back().find("Could not start print job."), std::string::npos);
  // Print disables the main window during the job and must give it back after a failure too.
  EXPECT_TRUE(n.frame.isEnabled());
}

TEST(Documents, ClosingAModifiedDocumentAsksFirst) {
  Notes n;
  CQvDocument* doc = n.tmpl->OpenDocumentFile(nullptr, 1);
  ASSERT_NE(doc, nullptr);
  std::string title = doc->GetTitle();
  doc->SetModifiedFlag(1);
  // A QPointer turns null when Qt deletes the frame, so the test can see it go without touching a
  // dead object.
  QPointer<CQvChildFrame> frame = FrameOf(doc);
  std::string asked;
  // The answer is arranged before close(), which does not return until the message box has been
  // answered.
  auto answered = AnswerMessageBox(QStringLiteral("Cancel"), &asked);
  frame->close();
  EXPECT_TRUE(*answered);
  EXPECT_EQ(asked, "Save changes to " + title + "?");
  // Cancel keeps frame and object; the No further down drops both without saving.
  EXPECT_TRUE(frame && frame->isVisible());
  EXPECT_EQ(n.Notes_(), 1);
  answered = AnswerMessageBox(QStringLiteral("No"));
  frame->close();
  EXPECT_TRUE(*answered);
  EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
  EXPECT_EQ(n.Notes_(), 0);
  EXPECT_TRUE(n.tmpl->GetDocuments().empty());
}

// Here the close starts from the object instead of the frame, and the frame and document must
// follow.
TEST(Documents, ClosingTheObjectClosesItsWindows) {
  Notes n;
  CQvDocument* doc = n.tmpl->OpenDocumentFile(nullptr, 1);
  QPointer<CQvChildFrame> frame = FrameOf(doc);
  ASSERT_TRUE(frame);
  CQvNote* note = static_cast<CQvNoteDoc*>(doc)->GetNote();
  EXPECT_EQ(QvCloseObject(note, 1, 2, 0, 0, 1, nullptr, 0), 1);
  EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
  EXPECT_TRUE(n.tmpl->GetDocuments().empty());
}

TEST(Documents, ObjectsWithoutWindowsCountAsHiddenAndShowByName) {
  Notes n;
  CQvRef<CQvNote> note(new CQvNote);
  // The object joins the project with no document or frame, which is what makes it count as
  // hidden.
  ASSERT_EQ(QvGetProjectObject()->AddDocument(note.get(), "Quiet", 1), 1);
  EXPECT_EQ(n.tmpl->CountHiddenDocuments(), 1);
  struct Seen {
    std::vector<std::pair<std::string, int>> docs;
  } seen;
  // The callback is a plain function without captures, so it reaches the list through the user
  // pointer.
  n.tmpl->EnumDocuments(
      [](CQvDocTemplate*, const char* title, int16_t hidden, void* user) -> int16_t {
        static_cast<Seen*>(user)->docs.emplace_back(title, hidden);
        return 1;
      },
      &seen);
  EXPECT_EQ(seen.docs, (std::vector<std::pair<std::string, int>>{{"Quiet", 1}}));
  EXPECT_EQ(n.tmpl->ShowDocumentNamed("Nobody", 1, 1), 0);
  ASSERT_EQ(n.tmpl->ShowDocumentNamed("Quiet", 1, 1), 1);
  // Showing the object by name has given it the document and frame it lacked.
  ASSERT_NE(note->GetDocument(), nullptr);
  CQvChildFrame* frame = FrameOf(note->GetDocument());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(n.tmpl->CountHiddenDocuments(), 0);
  // Hiding the frame makes it count again.
  EXPECT_EQ(QvShowObjectFrame(note.get(), nullptr, 1), 1);
  EXPECT_EQ(n.tmpl->CountHiddenDocuments(), 1);
}

TEST(Documents, MenuCommandsReachTheDocumentThroughTheView) {
  Notes n;
  std::string path = n.Write("gamma.zyn", "VEXONOTE\nold\n");
  CQvDocument* doc = n.tmpl->OpenDocumentFile(path.c_str(), 1);
  ASSERT_NE(doc, nullptr);
  // Changed only in memory, so the new text can reach the file only through the save below.
  static_cast<CQvNoteDoc*>(doc)->GetNote()->m_lines = {"new"};
  doc->SetModifiedFlag(1);
  n.frame.UpdateCommandUI();
  QAction* save = n.frame.GetAction(vexo::ui::ID_FILE_SAVE);
  n.frame.UpdateCommandUI();
  EXPECT_TRUE(save->isEnabled());
  // The command goes from the main window to the active view, which routes it to the document and
  // its save handler. The document already has a path, so no file dialog comes up.
  save->trigger();
  EXPECT_EQ(Slurp(path), "VEXONOTE\nnew\n");
  EXPECT_EQ(doc->IsModified(), 0);
}

TEST(Documents, TheProjectTextOpensEveryDocumentWithAFileAgain) {
  Notes n;
  std::string a = n.Write("one.zyn", "VEXONOTE\n1\n");
  // The space in this name is the reason its path is expected in quotes below, unlike that of the
  // first file.
  std::string b = n.Write("two words.zyn", "VEXONOTE\n2\n");
  CQvDocument* da = n.tmpl->OpenDocumentFile(a.c_str(), 1);
  ASSERT_NE(n.tmpl->OpenDocumentFile(b.c_str(), 1), nullptr);
  CQvDocument* untitled = n.tmpl->OpenDocumentFile(nullptr, 1);
  ASSERT_NE(untitled, nullptr);
  // Left 10, top 20, width 300 and height 200; the project text names Top before Left.
  FrameOf(da)->setGeometry(10, 20, 300, 200);
  std::vector<std::string> left;
  std::string text = QvBuildProjectText(&left);
  EXPECT_NE(text.find("Open FileName=" + a + ", Type=Note, Show=Normal, Top=20, Left=10, Width=300, "
                      "Height=200\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Open FileName=\"" + b + "\", Type=Note"), std::string::npos) << text;
  // A document without a file cannot be opened again from the text, so its name is returned in
  // this list instead.
  EXPECT_EQ(left, (std::vector<std::string>{untitled->GetMetaDoc()->GetName()}));
  std::string project = n.Path("PROJECT.ZYP");
  g_reported.clear();
  ASSERT_EQ(QvSaveProject(project.c_str(), 0), 1);
  EXPECT_EQ(Slurp(project), QvBuildProjectText());
  // The document that cannot come back is named.
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_NE(g_reported[0].find(untitled->GetMetaDoc()->GetName()), std::string::npos);
  g_reported.clear();
  // The quiet flag saves the same project without naming the document left out.
  ASSERT_EQ(QvSaveProject(project.c_str(), QV_PROJECT_QUIET), 1);
  EXPECT_TRUE(g_reported.empty());
}
