// The graph sheet's window document through the window layer's template:
// a new sheet joins the project, is saved as a graph sheet file and opens
// again into a window with the same objects; a damaged file opens nothing
// and changes nothing; a modified sheet asks before its window closes.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "gsattr.h"
#include "gsaxis.h"
#include "gsgraph.h"
#include "gsgraphwnd.h"
#include "gssheetobj.h"
#include "qvcmd.h"
#include "tests/ui_test_support.h"
#include "uicmd.h"

// Drives real documents through a template and checks the results in the project object, the files
// on disk and the captured messages. Each test starts with a Sheets fixture, whose template opens
// documents from a path, or from null for a new one. The project object and g_reported outlive a
// single test, so the fixture empties the message list on entry and closes the sheets on exit.
extern std::vector<std::string> g_reported;

using vexo::ui::testing::AnswerMessageBox;
using vexo::ui::testing::WaitUntil;

namespace {

std::string Slurp(const std::string& path) {
  // Binary mode keeps the bytes exactly as saved, which the header comparison relies on.
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int32_t Long(CQvAttrObject* o, uint16_t id) {
  CQvAttrValue v(id);
  v.GetFrom(o);
  return v.GetLong();
}

bool SetLong(CQvAttrObject* o, uint16_t id, int32_t value) {
  CQvAttrValue v(id);
  v.SetLong(value);
  return QvGetSetAttribute(o, &v, 0) != 0;
}

// A main window and the graph sheet template, as the graph modules set
// them up; every sheet is closed afterwards.
struct Sheets {
  // Members are destroyed after the destructor body has run, so the main frame still exists while
  // the documents close.
  vexo::ui::CUiMainFrame frame;
  CQvMultiDocTemplate* tmpl;
  QTemporaryDir dir;
  Sheets() {
    frame.resize(900, 700);
    frame.show();
    tmpl = new CQvMultiDocTemplate(9300, RUNTIME_CLASS(CGraphDoc), nullptr, nullptr);
    tmpl->SetDocString(
        "\nGraph\nGraphSheet\nGraph Sheets (*.zyg)\n.zyg\nVexoGraphSheetFileType\nVexo Graph Sheet");
    tmpl->SetDocumentType(QvGetGraphSheetType());
    QvAddDocTemplate(tmpl);
    g_reported.clear();
  }
  ~Sheets() {
    // Walks a copy of the list, so a document that leaves the template while closing cannot
    // invalidate the loop.
    for (CQvDocument* d : std::vector<CQvDocument*>(tmpl->GetDocuments())) d->OnCloseDocument();
    // Sheets still in the project would be added to the next test's Count().
    for (CQvMetaDocument* m : QvGetProjectObject()->GetDocuments("GraphSheet"))
      QvCloseObject(m, 1, 2, 0, 0, 0, nullptr, 0);
    QvRemoveDocTemplate(tmpl);
  }
  std::string Path(const std::string& name) const {
    return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  // Counts the sheets in the project, not the template's documents, so it shows whether a sheet
  // really joined or left the project.
  int Count() const {
    return static_cast<int>(QvGetProjectObject()->GetDocuments("GraphSheet").size());
  }
};

// Answers null when opening fails or yields another class, so callers assert on the result before
// using it.
CGraphDoc* NewSheet(Sheets& s) {
  return dynamic_cast<CGraphDoc*>(s.tmpl->OpenDocumentFile(nullptr, 1));
}

}  // namespace

TEST(GraphWindow, ASheetSavedOpensAgainWithTheSameObjects) {
  Sheets s;
  CGraphDoc* doc = NewSheet(s);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CQvWndDocument)));
  EXPECT_EQ(doc->GetTypeName(), "GraphSheet");
  CQvGraphSheetObject* root = doc->GetRootObject();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetParent(), QvGetProjectObject());
  EXPECT_EQ(root->GetDocument(), doc);
  EXPECT_EQ(s.Count(), 1);
  ASSERT_TRUE(SetLong(root, 1882, 7));
  auto* graph = new CQvGraph;
  graph->SetName("Graph1");
  root->GetSheetContainer()->AddChild(graph);
  graph->AddChild(new CQvAxisX);
  graph->AddChild(new CQvAxisY);
  EXPECT_NE(doc->GetFileFilter().find("Graph Sheets (*.zyg)"), std::string::npos);

  const std::string path = s.Path("results.zyg");
  ASSERT_EQ(doc->OnSaveDocument(path.c_str()), 1);
  const std::string bytes = Slurp(path);
  ASSERT_GE(bytes.size(), 8u);
  // The length 8 is needed because the header contains zero bytes; without it the expected string
  // would end after "ZYG".
  EXPECT_EQ(bytes.substr(0, 8), std::string("ZYG\0\0\0\x80\x40", 8));
  // Closing first frees the name "results"; with the sheet still open, the reloaded one would have
  // to take another name.
  doc->OnCloseDocument();
  EXPECT_EQ(s.Count(), 0);

  auto* back = dynamic_cast<CGraphDoc*>(s.tmpl->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTitle(), "results.zyg");
  EXPECT_FALSE(back->GetFrames().empty());
  CQvGraphSheetObject* again = back->GetRootObject();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetName(), "results");
  EXPECT_EQ(again->GetParent(), QvGetProjectObject());
  EXPECT_EQ(Long(again, 1882), 7);
  CQvObject* g = nullptr;
  ASSERT_EQ(again->GetChildByName("Graph", "Graph1", &g), 1);
  auto* read = dynamic_cast<CQvGraph*>(g);
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read->GetAxis(0, 1), nullptr);
  EXPECT_NE(read->GetAxis(1, 1), nullptr);
  EXPECT_EQ(back->IsModified(), 0);
}

TEST(GraphWindow, ADamagedFileOpensNothingAndChangesNothing) {
  Sheets s;
  // With one sheet already open, a final count of 1 shows both that nothing was added and that the
  // existing sheet survived.
  ASSERT_NE(NewSheet(s), nullptr);
  const std::string path = s.Path("broken.zyg");
  // The third byte is X where a saved sheet has G. The temporary stream closes at the end of the
  // statement, so the file is complete before it is opened.
  std::ofstream(path, std::ios::binary) << std::string("ZYX\0\0\0\x80\x40\0\0\0\0", 12);
  g_reported.clear();
  EXPECT_EQ(s.tmpl->OpenDocumentFile(path.c_str(), 1), nullptr);
  ASSERT_FALSE(g_reported.empty());
  EXPECT_NE(g_reported.front().find("The file is not an Vexo GraphSheet file or has been damaged."),
            std::string::npos);
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.tmpl->GetDocuments().size(), 1u);
}

TEST(GraphWindow, AFileNamedLikeAnOpenSheetTakesTheNextName) {
  Sheets s;
  CGraphDoc* first = NewSheet(s);
  ASSERT_NE(first, nullptr);
  const std::string name = first->GetRootObject()->GetName();
  ASSERT_FALSE(name.empty());
  // The first sheet stays open and the file carries its name, so loading must resolve a clash.
  const std::string path = s.Path(name + ".zyg");
  ASSERT_EQ(first->OnSaveDocument(path.c_str()), 1);
  auto* second = dynamic_cast<CGraphDoc*>(s.tmpl->OpenDocumentFile(path.c_str(), 1));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(s.Count(), 2);
  EXPECT_NE(second->GetRootObject()->GetName(), name);
  EXPECT_EQ(first->GetRootObject()->GetName(), name);
}

TEST(GraphWindow, AModifiedSheetAsksBeforeItsWindowCloses) {
  Sheets s;
  CGraphDoc* doc = NewSheet(s);
  ASSERT_NE(doc, nullptr);
  const std::string title = doc->GetTitle();
  ASSERT_TRUE(SetLong(doc->GetRootObject(), 1882, 9));
  doc->SetModifiedFlag(1);
  ASSERT_FALSE(doc->GetFrames().empty());
  // QPointer turns null when the widget is destroyed, which lets the test observe the window's end
  // without touching a dangling pointer.
  QPointer<QWidget> frame = dynamic_cast<QWidget*>(doc->GetFrames().front());
  ASSERT_TRUE(frame);
  std::string asked;
  // The answer is arranged before close(), because the question comes up during that call.
  auto answered = AnswerMessageBox(QStringLiteral("No"), &asked);
  frame->close();
  EXPECT_TRUE(*answered);
  EXPECT_EQ(asked, "Save changes to " + title + "?");
  // Destruction may follow only after close() has returned, hence the wait instead of an immediate
  // check.
  EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
  EXPECT_EQ(s.Count(), 0);
}
