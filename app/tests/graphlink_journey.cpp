// A plot linked to a sheet of a second running copy of the program, under a
// real X server: the second copy is the real program started as a process
// of its own (its own home and configuration, the same DDE folder), and the
// link's numbers come from it over DDE, never from this copy's own server,
// which serves under the same name.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ddeml.h"
#include "dscontext.h"
#include "dsexports.h"
#include "gsgraph.h"
#include "gslinksource.h"
#include "gsplot.h"
#include "gssheetobj.h"
#include "journey.h"
#include "mainframe.h"
#include "modload.h"
#include "qvmetadoc.h"
#include "qvgr.h"
#include "qvgraphview.h"
#include "uiclip.h"

extern char** environ;

using namespace vexo::journey;
namespace fs = std::filesystem;

namespace {

// A sheet file of numeric columns, written through the data system.
void WriteSheet(const std::string& path, const std::vector<std::vector<float>>& columns) {
  int16_t context = 0;
  ASSERT_EQ(OpenDsysContext(&context, 1), 0);
  int32_t id = -1;
  ASSERT_EQ(DSCreateSheet(context, "MAKER", &id, 0), 0);
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r)
      DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), columns[c][r]);
  EXPECT_EQ(DSSaveSheetFile(id, path.c_str()), 0);
  DSCloseSheet(id);
  CloseDsysContext(&context);
}

// The program itself, started in folders of its own under `root` with the
// command line `args`; its process id, or -1.
pid_t StartSecondProgram(const fs::path& root, const std::vector<std::string>& args) {
  for (const char* sub : {"home", "config", "start"}) fs::create_directories(root / sub);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + (root / "home").string());
  env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string exe = QvGetModuleDirectory() + "/vexo";
  std::vector<std::string> words{exe};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string start = (root / "start").string();
  posix_spawn_file_actions_addchdir_np(&fa, start.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&fa);
  return started ? pid : -1;
}

void StopSecondProgram(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// The numbers of one of the plot's dimensions.
std::vector<float> Values(CQvGcPlot2D* plot, int16_t dimension) {
  float v[8] = {};
  const int32_t n = plot->ReadDimensionBlock(dimension, 'F', v, sizeof v, 0, 8, 0, 0);
  return std::vector<float>(v, v + std::max<int32_t>(n, 0));
}

// What another copy's Copy of a block puts on the desktop's clipboard: the
// link (application, topic, item, each ended by a NUL).
void PutLinkOnClipboard(const std::string& topic, const std::string& item) {
  std::string link = "VEXO";
  link += '\0';
  link += topic;
  link += '\0';
  link += item;
  link += '\0';
  link += '\0';
  vexo::ui::UiSetClipboardData(
      {{vexo::ui::UiRegisterClipboardFormat("Link"), QByteArray(link.data(), static_cast<qsizetype>(link.size()))}});
}

// Writes text into a cell of the second copy's sheet over DDE, as any other
// program would; whether the copy took it.
bool PokeSecondProgram(const std::string& topic, const std::string& item, const std::string& text) {
  uint32_t inst = 0;
  if (DdeInitialize(&inst, [](unsigned, unsigned, HCONV, HSZ, HSZ, HDDEDATA, uint32_t,
                              uint32_t) -> HDDEDATA { return 0; },
                    0, 0) != DMLERR_NO_ERROR)
    return false;
  HSZ service = DdeCreateStringHandle(inst, "VEXO", CP_WINANSI);
  HSZ t = DdeCreateStringHandle(inst, topic.c_str(), CP_WINANSI);
  HSZ i = DdeCreateStringHandle(inst, item.c_str(), CP_WINANSI);
  HCONV conv = 0;
  {
    vexo::dde::ForeignServersOnly foreign;
    conv = DdeConnect(inst, service, t, nullptr);
  }
  bool ok = false;
  if (conv) {
    const std::string data = text + '\0';
    ok = DdeClientTransaction(data.data(), static_cast<uint32_t>(data.size()), conv, i, CF_TEXT,
                              XTYP_POKE, 10000, nullptr) != 0;
    DdeDisconnect(conv);
  }
  for (HSZ h : {service, t, i}) DdeFreeStringHandle(inst, h);
  DdeUninitialize(inst);
  return ok;
}

// Answers "No" to the question whether to save a sheet that closes.
class TDontSave : public QObject {
 public:
  TDontSave() { qApp->installEventFilter(this); }
  ~TDontSave() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* box = e->type() == QEvent::Show ? qobject_cast<QMessageBox*>(o) : nullptr;
    if (!box) return false;
    QPointer<QMessageBox> guard(box);
    QTimer::singleShot(30, box, [guard] {
      if (!guard) return;
      for (QAbstractButton* b : guard->buttons())
        if (b->text().remove('&') == "No") return b->click();
      guard->reject();
    });
    return false;
  }
};

}  // namespace

// Edit > Paste Link in a graph window, with a link that a second running
// copy of the program copied: the plot shows that copy's cells. A link to a
// sheet by its name and one to a sheet file by its path (which the serving
// copy opens) both come from the second copy: this copy, whose own server is
// the older one under the same service name, neither answers nor opens the
// file itself. The plot follows the second copy's edits of the linked cells
// while the link lasts, and hears of them no more once the link is replaced
// or its graph sheet closed.
TEST(GraphLinkJourney, PasteLinkOfASecondRunningProgramsCellsPlotsThemFromThatProgram) {
  const fs::path base = fs::temp_directory_path() / ("vexo-graphlink-" + std::to_string(getpid()));
  fs::remove_all(base);
  const fs::path runtime = base / "runtime", second = base / "second";
  fs::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  // The DDE folder is the two copies' own, not that of other programs running.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string sheetFile = (second / "start" / "Sheet.zyd").string();
  const std::string otherFile = (second / "start" / "Other.zyd").string();
  pid_t peer = -1;
  bool answering = false;
  std::vector<float> x1, y1, x2, y2;
  std::string link1, link2;
  bool openedHere = true, ownSheetHere = true;
  bool followedEdit = false, followedFile = false, closed = false;
  std::vector<float> yEdited, yAfterOldEdit, yFile;
  std::vector<std::string> followed1, followed2, followed3{"unset"};
  fs::create_directories(second / "start");
  WriteSheet(sheetFile, {{1, 2, 3}, {10, 20, 30}});
  WriteSheet(otherFile, {{4, 5, 6}, {40, 50, 60}});
  {
    TProgram program;
    ASSERT_TRUE(program.Started());
    program.Run([&] {
      // The second copy opens Sheet.zyd from its command line; it starts
      // after this one, so this one's server is the older.
      peer = StartSecondProgram(second, {sheetFile});
      ASSERT_GT(peer, 0);
      EXPECT_EQ(QvFindDataSheet("Sheet"), nullptr) << "this copy has no sheet of that name";
      std::string text;
      answering = WaitUntil([&] { return QvResolveLinkSource("VEXO|Sheet!R1C1:R3C2", text); }, 60000);
      ASSERT_TRUE(answering) << "the second copy never served its sheet";

      ASSERT_TRUE(NewDocument("GraphSheet"));
      QWidget* window = ChildWidget(ActiveChild());
      auto* view = dynamic_cast<CQvGraphSheetView*>(window);
      for (QWidget* c : window && !view ? window->findChildren<QWidget*>() : QList<QWidget*>())
        if (!view) view = dynamic_cast<CQvGraphSheetView*>(c);
      ASSERT_NE(view, nullptr);
      CQvGraphDocument* doc = view->GetGraphDocument();
      ASSERT_NE(doc, nullptr);
      CQvRef<CQvGcGraph> graph(QvNewGraph2D());
      ASSERT_TRUE(doc->GetSheetContainer()->AddChild(graph.get()));
      CQvRef<CQvGcPlot2D> plot(CQvGcPlot2D::MakeOfKind(28051));
      ASSERT_TRUE(graph->AddChild(plot.get()));
      doc->OnUpdate(0);
      Settle(100);
      // Paste Link takes the selected graph's first plot.
      view->Select(graph.get());

      PutLinkOnClipboard("Sheet", "R1C1:R3C2");
      ASSERT_TRUE(Choose({"Edit", "Paste Link"}));
      Settle(200);
      link1 = plot->DataTexts().sheet;
      x1 = Values(plot.get(), 0);
      y1 = Values(plot.get(), 1);
      Screenshot("graph-link-second-program");
      followed1 = QvFollowedLinkSources();

      // The other copy's cell changes: the plot follows within seconds.
      EXPECT_TRUE(PokeSecondProgram("Sheet", "R2C2", "25"));
      followedEdit = WaitUntil(
          [&] { return Values(plot.get(), 1) == std::vector<float>{10, 25, 30}; }, 10000);
      yEdited = Values(plot.get(), 1);
      Screenshot("graph-link-second-program-edited");

      PutLinkOnClipboard(otherFile, "R1C1:R3C2");
      ASSERT_TRUE(Choose({"Edit", "Paste Link"}));
      Settle(200);
      link2 = plot->DataTexts().sheet;
      x2 = Values(plot.get(), 0);
      y2 = Values(plot.get(), 1);
      openedHere = QvFindDataSheet("Other") != nullptr;
      ownSheetHere = QvFindDataSheet("Sheet") != nullptr;
      Screenshot("graph-link-second-program-file");
      followed2 = QvFollowedLinkSources();

      // The first link went with its last user: a further change of its
      // cells reaches nothing here; the file's range is followed instead.
      EXPECT_TRUE(PokeSecondProgram("Sheet", "R1C2", "99"));
      Settle(1500);
      yAfterOldEdit = Values(plot.get(), 1);
      EXPECT_TRUE(PokeSecondProgram(otherFile, "R3C2", "66"));
      followedFile = WaitUntil(
          [&] { return Values(plot.get(), 1) == std::vector<float>{40, 50, 66}; }, 10000);
      yFile = Values(plot.get(), 1);

      // The graph sheet closes: its link's loop ends with it.
      {
        TDontSave dontSave;
        QMdiSubWindow* window = ActiveChild();
        ASSERT_TRUE(Choose({"File", "Close"}));
        closed = WaitUntil([&] {
          return !program.Frame()->GetMdiArea()->subWindowList().contains(window);
        });
      }
      plot = nullptr;
      graph = nullptr;
      Settle(200);
      followed3 = QvFollowedLinkSources();
      EXPECT_TRUE(PokeSecondProgram(otherFile, "R3C2", "67"));
      Settle(500);
      StopSecondProgram(peer);
      peer = -1;
    });
  }
  StopSecondProgram(peer);
  fs::remove_all(base);
  EXPECT_EQ(link1, "{VEXO|Sheet!R1C1:R3C2}");
  EXPECT_EQ(x1, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(y1, (std::vector<float>{10, 20, 30}));
  EXPECT_FALSE(ownSheetHere) << "the sheet is the other copy's";
  EXPECT_EQ(link2, "{VEXO|" + otherFile + "!R1C1:R3C2}");
  EXPECT_EQ(x2, (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(y2, (std::vector<float>{40, 50, 60}));
  EXPECT_FALSE(openedHere) << "this copy opened the other copy's file and answered its own link";
  EXPECT_EQ(followed1, (std::vector<std::string>{"VEXO|Sheet!R1C1:R3C2"}));
  EXPECT_TRUE(followedEdit) << "the plot kept the other copy's old cells";
  EXPECT_EQ(yEdited, (std::vector<float>{10, 25, 30}));
  EXPECT_EQ(followed2, (std::vector<std::string>{"VEXO|" + otherFile + "!R1C1:R3C2"}))
      << "the replaced link's loop outlived it";
  EXPECT_EQ(yAfterOldEdit, (std::vector<float>{40, 50, 60}));
  EXPECT_TRUE(followedFile);
  EXPECT_EQ(yFile, (std::vector<float>{40, 50, 66}));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(followed3.empty()) << "the closed graph sheet's link still followed its source";
}
