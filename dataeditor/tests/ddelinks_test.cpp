// DDE links made and kept in the data sheet editor, as a user makes them:
// Copy offers a link beside the text, Paste Link in another sheet (or in a
// second instance of the program) follows the source's cells, and a sheet
// saved with links asks, when it is opened again, whether to restore them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <cmath>
#include <deque>

#include "childprocess.h"
#include "ded_fixture.h"
#include "dsdde.h"
#include "modload.h"
#include "qvreport.h"
#include "uiclip.h"


using vexo::ui::testing::WaitUntil;


namespace {

// Stored links are kept in upper case.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string ClipboardLink() {
  return vexo::ui::UiGetClipboardData(vexo::ui::UiRegisterClipboardFormat("Link")).toStdString();
}

bool PasteLinkEnabled() {
  vexo::ui::CUiMainFrame* frame = DedProgram::Get().frame;
  frame->UpdateCommandUI();
  QAction* action = frame->GetAction(57638);
  return action && action->isEnabled();
}

// The questions the program asks, answered in turn (Yes 6, No 7).
struct Answers {
  static inline std::deque<int> queue;
  static inline std::vector<std::string> asked;
  static int Box(const char* text, unsigned, unsigned) {
    asked.emplace_back(text ? text : "");
    if (queue.empty()) return 7;
    int answer = queue.front();
    queue.pop_front();
    return answer;
  }
};

class DataEditorLinks : public DataEditor {
 protected:
  void SetUp() override {
    DataEditor::SetUp();
    Answers::queue.clear();
    Answers::asked.clear();
    previous_ = QvSetMessageBoxFunction(&Answers::Box);
  }
  void TearDown() override {
    QvSetMessageBoxFunction(previous_);
    DataEditor::TearDown();
  }
  // Types a number into a cell and ends the edit with Return.
  void Type(vexo::spread::SpreadGrid* g, int32_t col, int32_t row, const QString& text) {
    ClickCell(g, col, row);
    TypeInto(g, text);
    QTest::keyClick(g->Editor(), Qt::Key_Return);
  }
  // The source sheet with its block R2C1:R3C2 copied.
  CQvDocument* CopySourceBlock() {
    CQvDocument* src = Open(WriteSheetFile("source.zyd", {{1, 2, 3}, {10, 20, 30}}));
    auto* g = GridOf(src);
    ClickCell(g, 1, 2);
    ClickCell(g, 2, 3, Qt::ShiftModifier);
    EXPECT_TRUE(Command(vexo::ui::ID_EDIT_COPY));
    return src;
  }
  QvMessageBoxFn previous_ = nullptr;
};

}  // namespace

TEST_F(DataEditorLinks, CopyOffersALinkAndPasteLinkFollowsTheSource) {
  CQvDocument* src = CopySourceBlock();
  CQvDataSheet* s = SheetOf(src);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\t20\r\n3\t30\r\n");
  EXPECT_EQ(ClipboardLink(), std::string("VEXO\0", 5) + s->GetName() + std::string("\0R2C1:R3C2\0\0", 12));

  CQvDocument* dst = Open(WriteSheetFile("target.zyd", {{5}}));
  auto* g = GridOf(dst);
  CQvDataSheet* d = SheetOf(dst);
  ASSERT_NE(s->GetName(), d->GetName());
  ClickCell(g, 3, 4);
  EXPECT_TRUE(PasteLinkEnabled());
  dst->SetModifiedFlag(0);
  ASSERT_TRUE(Command(57638));
  EXPECT_TRUE(dst->IsModified());
  const float linked[2][2] = {{2, 20}, {3, 30}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(Float(d, 3 + c, 4 + r), linked[r][c]) << c << "," << r;
  EXPECT_EQ(Shown(g, 4, 5), "30.00");
  EXPECT_EQ(Float(d, 1, 1), 5.0f);

  // A cell typed in the source's window arrives in the linked cell.
  Type(GridOf(src), 2, 3, "77");
  ASSERT_TRUE(WaitUntil([&] { return Float(d, 4, 5) == 77.0f; }, 5000));
  EXPECT_EQ(Shown(g, 4, 5), "77.00");
  EXPECT_EQ(Float(d, 3, 4), 2.0f);

  // Text alone on the clipboard offers no link.
  QApplication::clipboard()->setText("1\t2");
  EXPECT_FALSE(PasteLinkEnabled());

  // While the program answers no other program, Copy offers no link.
  HQVMODULE dde = QvLoadModule("qvdde");
  ASSERT_NE(dde, nullptr);
  auto enable = reinterpret_cast<void (*)(int16_t)>(QvGetProcAddress(dde, "DDEENABLE"));
  ASSERT_NE(enable, nullptr);
  enable(0);
  ClickCell(GridOf(src), 1, 1);
  EXPECT_TRUE(Command(vexo::ui::ID_EDIT_COPY));
  enable(1);
  QvFreeModule(dde);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1\r\n");
  EXPECT_TRUE(ClipboardLink().empty());
  EXPECT_FALSE(PasteLinkEnabled());
}

TEST_F(DataEditorLinks, DeletingOneLinkedCellEndsTheLinkOverIt) {
  CQvDocument* src = CopySourceBlock();
  CQvDocument* dst = Open(WriteSheetFile("target.zyd", {{5}}));
  auto* g = GridOf(dst);
  CQvDataSheet* d = SheetOf(dst);
  ClickCell(g, 3, 4);
  ASSERT_TRUE(Command(57638));
  ASSERT_EQ(Float(d, 4, 5), 30.0f);
  std::string links;
  d->GetDDELinksText(links);
  ASSERT_FALSE(links.empty());
  ClickCell(g, 3, 4);
  QTest::keyClick(g->Table(), Qt::Key_Delete);
  EXPECT_FALSE(std::isfinite(Float(d, 3, 4))) << "the cell is cleared";
  d->GetDDELinksText(links);
  EXPECT_TRUE(links.empty()) << links;
  // The source's cells no longer reach the block.
  Type(GridOf(src), 2, 3, "77");
  QTest::qWait(300);
  EXPECT_EQ(Float(d, 4, 5), 30.0f);
  EXPECT_FALSE(std::isfinite(Float(d, 3, 4)));
}

TEST_F(DataEditorLinks, ASelectionInsideTheLinkedBlockTakesThatPartOnly) {
  struct Case {
    const char* file;
    int16_t c1;
    int32_t r1;
    int16_t c2;
    int32_t r2;          // the selection in the target
    const char* target;  // the range the link then keeps
  };
  // The source block is 2 x 2: a single cell, or a selection reaching past
  // the block, links the whole block; a selection inside it keeps its own
  // range. The data arrives whole in every case, from the first cell on.
  const Case cases[] = {
      {"single.zyd", 2, 2, 2, 2, "R2C2:R3C3"},
      {"larger.zyd", 2, 2, 5, 5, "R2C2:R3C3"},
      {"wider.zyd", 1, 1, 3, 2, "R1C1:R2C2"},
      {"inside.zyd", 2, 2, 2, 3, "R2C2:R3C2"},
  };
  const std::string source = SheetOf(CopySourceBlock())->GetName();
  const std::vector<float> blank(6, -1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    CQvDocument* dst = Open(WriteSheetFile(k.file, {blank, blank, blank, blank, blank}));
    auto* g = GridOf(dst);
    CQvDataSheet* d = SheetOf(dst);
    ClickCell(g, k.c1, k.r1);
    if (k.c2 != k.c1 || k.r2 != k.r1) ClickCell(g, k.c2, k.r2, Qt::ShiftModifier);
    ASSERT_TRUE(Command(57638));
    EXPECT_EQ(Float(d, k.c1, k.r1), 2.0f);
    EXPECT_EQ(Float(d, static_cast<int16_t>(k.c1 + 1), k.r1 + 1), 30.0f);
    EXPECT_EQ(Float(d, static_cast<int16_t>(k.c1 + 2), k.r1), -1.0f);
    std::string links;
    d->GetDDELinksText(links);
    EXPECT_EQ(links, Upper("__LINKDDE|VEXO|" + source + "!R2C1:R3C2__TO|VEXO|" + d->GetName() + "!" +
                           k.target));
  }
}

TEST_F(DataEditorLinks, PasteLinkWithoutAServerSaysWhoDidNotAnswer) {
  CQvDocument* dst = Open(WriteSheetFile("alone.zyd", {{5}}));
  auto* g = GridOf(dst);
  vexo::ui::UiSetClipboardData(
      {{vexo::ui::UiRegisterClipboardFormat("Link"), QByteArray("NOSUCH\0BOOK1\0R1C1\0\0", 20)}});
  ClickCell(g, 1, 1);
  ASSERT_TRUE(Command(57638));
  ASSERT_FALSE(Answers::asked.empty());
  EXPECT_NE(Answers::asked.back().find("Unable to initiate a DDE conversation with NOSUCH|BOOK1!R1C1."),
            std::string::npos)
      << Answers::asked.back();
  EXPECT_EQ(Float(SheetOf(dst), 1, 1), 5.0f);
}

TEST_F(DataEditorLinks, AReopenedSheetAsksAndNoKeepsTheStoredLinks) {
  CQvDocument* src = CopySourceBlock();
  CQvDataSheet* s = SheetOf(src);
  const std::string path = WriteSheetFile("linked.zyd", {{5}});
  CQvDocument* dst = Open(path);
  EXPECT_TRUE(Answers::asked.empty()) << "a sheet without links asks nothing";
  ClickCell(GridOf(dst), 1, 2);
  ASSERT_TRUE(Command(57638));
  const std::string name = SheetOf(dst)->GetName();
  const std::string spec =
      Upper("__LINKDDE|VEXO|" + s->GetName() + "!R2C1:R3C2__TO|VEXO|" + name + "!R2C1:R3C2");
  auto saveAndClose = [&](CQvDocument* doc) {
    doc->SetModifiedFlag(1);
    Open(path);  // the open file is shown again, not read, and asks nothing
    ASSERT_TRUE(Command(vexo::ui::ID_FILE_SAVE));
    ASSERT_TRUE(Command(vexo::ui::ID_FILE_CLOSE));
    ASSERT_TRUE(WaitUntil([&] { return QvGetOpenDocuments().size() == 1; }));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(QByteArray::fromStdString(spec))) << "the file keeps the link";
  };
  saveAndClose(dst);
  EXPECT_TRUE(Answers::asked.empty());

  const std::string question =
      "The document " + name + " contains links to external data. Do you want to restore them now?";
  // No: the saved cells, no live link, and the next save keeps the link.
  Answers::queue = {7};
  dst = Open(path);
  ASSERT_EQ(Answers::asked.size(), 1u);
  EXPECT_EQ(Answers::asked[0], question);
  CQvDataSheet* d = SheetOf(dst);
  EXPECT_EQ(Float(d, 2, 3), 30.0f);
  Type(GridOf(src), 1, 2, "8");
  QTest::qWait(300);
  EXPECT_EQ(Float(d, 1, 2), 2.0f) << "a declined link does not follow";
  saveAndClose(dst);

  // Yes: the link runs again, with the source's cells of now.
  Answers::queue = {6};
  Answers::asked.clear();
  dst = Open(path);
  ASSERT_EQ(Answers::asked.size(), 1u);
  EXPECT_EQ(Answers::asked[0], question);
  d = SheetOf(dst);
  EXPECT_EQ(Float(d, 1, 2), 8.0f);
  Type(GridOf(src), 2, 2, "21");
  ASSERT_TRUE(WaitUntil([&] { return Float(d, 2, 2) == 21.0f; }, 5000));
  EXPECT_EQ(Shown(GridOf(dst), 2, 2), "21.00");
}

// Another instance of the program, in its own process, links the copied
// block as Paste Link there would, and sees a cell typed here change.
TEST_F(DataEditorLinks, ASecondInstanceFollowsACopiedBlock) {
  CQvDocument* src = CopySourceBlock();
  const std::string link = ClipboardLink();
  const size_t a = link.find('\0'), b = link.find('\0', a + 1), e = link.find('\0', b + 1);
  ASSERT_NE(e, std::string::npos);
  std::string topic = link.substr(a + 1, b - a - 1), item = link.substr(b + 1, e - b - 1);
  std::string exe = QvGetModuleDirectory() + "/ddelink_peer";
  char* argv[] = {exe.data(), topic.data(), item.data(), nullptr};
  int out[2] = {-1, -1};
  pid_t pid = -1;
  ASSERT_TRUE(StartChild(exe, argv, &pid, &out[0]));
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  auto readOut = [&] {
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  };
  int status = -1;
  bool done = false;
  // This program serves on its event loop while the other links.
  WaitUntil([&] {
    readOut();
    done = waitpid(pid, &status, WNOHANG) == pid;
    return done || text.find('\n') != std::string::npos;
  }, 15000);
  if (!done) {
    Type(GridOf(src), 1, 2, "42");
    done = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 15000);
  }
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  readOut();
  close(out[0]);
  EXPECT_EQ(text, "linked 2 3\nupdated 42\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Paste Link of a block that another instance of the program copied: the
// link runs to that process, and a cell changed there arrives here.
TEST_F(DataEditorLinks, PasteLinkFromASecondInstanceFollowsItsCells) {
  std::string exe = QvGetModuleDirectory() + "/ddelink_peer";
  char serve[] = "serve", name[] = "REMOTE";
  char* argv[] = {exe.data(), serve, name, nullptr};
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  pid_t pid = -1;
  ASSERT_TRUE(StartChild(exe, argv, &pid, &out[0], &in[1]));
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string said;
  auto listen = [&] {
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<size_t>(n));
    return said.find("serving\n") != std::string::npos;
  };
  auto tell = [&](const std::string& line) {
    EXPECT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  };
  const bool serving = WaitUntil(listen, 15000);

  CQvDocument* dst = Open(WriteSheetFile("fromremote.zyd", {{5}}));
  auto* g = GridOf(dst);
  CQvDataSheet* d = SheetOf(dst);
  if (serving) {
    // What the other instance's Copy put on the desktop's clipboard.
    vexo::ui::UiSetClipboardData(
        {{vexo::ui::UiRegisterClipboardFormat("Link"), QByteArray("VEXO\0REMOTE\0R1C1:R2C1\0\0", 24)}});
    ClickCell(g, 2, 3);
    EXPECT_TRUE(PasteLinkEnabled());
    EXPECT_TRUE(Command(57638));
    EXPECT_EQ(Float(d, 2, 3), 1.0f);
    EXPECT_EQ(Float(d, 2, 4), 2.0f);
    tell("set 1 2 64\n");
    EXPECT_TRUE(WaitUntil([&] { return Float(d, 2, 4) == 64.0f; }, 5000));
    EXPECT_EQ(Shown(g, 2, 4), "64.00");
    std::string links;
    d->GetDDELinksText(links);
    EXPECT_EQ(links, Upper("__LINKDDE|VEXO|REMOTE!R1C1:R2C1__TO|VEXO|" + d->GetName() + "!R3C2:R4C2"));
  }
  tell("quit\n");
  close(in[1]);
  int status = -1;
  if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(out[0]);
  ASSERT_TRUE(serving) << said;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
