// The DDE module as the program runs it: loaded by name, started, its server
// answering over the real socket (from this process and from the
// command-line client in another), its client linking sheet ranges.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "childprocess.h"
#include "ddeml.h"
#include "dscontext.h"
#include "dsdde.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "modload.h"
#include "optstore.h"
#include "qvcommand.h"
#include "qvint.h"
#include "qvlock.h"
#include "qvmetadoc.h"
#include "qvproj.h"
#include "qvreport.h"


namespace {

using namespace vexo::datasys;

// A literal with its NULs.
template <size_t N>
std::string Z(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// A client instance of the test's own, speaking to the module's server.
uint32_t g_peer = 0;
std::vector<std::string> g_advised;
HDDEDATA PeerCallback(unsigned type, unsigned, HCONV, HSZ, HSZ, HDDEDATA data, uint32_t,
                      uint32_t) {
  if (type == XTYP_ADVDATA) {
    uint32_t n = 0;
    const uint8_t* p = DdeAccessData(data, &n);
    g_advised.push_back(p ? std::string(reinterpret_cast<const char*>(p), n) : "<warm>");
    return DDE_FACK;
  }
  return 0;
}

int g_boxAnswer = 7;  // No
std::vector<std::string> g_boxes;
int Box(const char* text, unsigned, unsigned) {
  g_boxes.push_back(text);
  return g_boxAnswer;
}

class DdeLink : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ddelinkXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    runtime_ = tmpl;
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    ASSERT_EQ(QVPROJINIT(), 1);
    module_ = QvLoadModule("qvdde");
    ASSERT_NE(module_, nullptr) << QvModuleError();
    auto init = reinterpret_cast<int (*)()>(QvGetProcAddress(module_, "QVDDEINIT"));
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init());
    ASSERT_EQ(QVDATASYSINIT(), 0);
    QVINTINIT();
    ASSERT_EQ(OpenDsysContext(&context_, 1), 0);
    QvEnableUndo(20);
    QvClearUndo();
    ASSERT_NE(GetDdeEntry(kDdeInitiate), nullptr) << "the data system did not bind the module";
    ds1_ = NewSheet("DS1", {{1, 2}, {3, 4}});
    ds2_ = NewSheet("DS2", {{10}, {20}});
    g_advised.clear();
    g_boxes.clear();
    g_boxAnswer = 7;
    oldBox_ = QvSetMessageBoxFunction(Box);
    DdeInitialize(&g_peer, PeerCallback, 0, 0);
  }
  void TearDown() override {
    Entry<DdeEnableFn>("DDEENABLE")(1);
    QvSetMessageBoxFunction(oldBox_);
    DdeUninitialize(g_peer);
    g_peer = 0;
    QvClearUndo();
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context_);
    QVINTEXIT();
    QVDATASYSEXIT();
    reinterpret_cast<void (*)()>(QvGetProcAddress(module_, "QVDDEEXIT"))();
    QvFreeModule(module_);
    QVPROJEXIT();
    std::filesystem::remove_all(runtime_);
  }
  int32_t NewSheet(const char* name, std::vector<std::vector<float>> rows) {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context_, name, &id, 0), 0);
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), rows[r][c]);
    return id;
  }
  // A cell changed the way edits and scripts change them: written, then the
  // locked column brought up to date.
  static void Edit(int32_t id, int16_t c, int32_t r, float v) {
    DSSetFloatCell(id, c, r, v);
    QvUpdateLockedObjects();
    QvUnlockAllObjects();
  }
  static float Cell(int32_t id, int16_t c, int32_t r) {
    float v = 0;
    DSGetFloatCell(id, c, r, &v);
    return v;
  }
  HCONV Connect(const char* topic) {
    HSZ s = DdeCreateStringHandle(g_peer, "VEXO", CP_WINANSI);
    HSZ t = DdeCreateStringHandle(g_peer, topic, CP_WINANSI);
    HCONV c = DdeConnect(g_peer, s, t, nullptr);
    DdeFreeStringHandle(g_peer, s);
    DdeFreeStringHandle(g_peer, t);
    return c;
  }
  // The reply's text up to its first NUL; "<refused>" without one.
  std::string Request(HCONV c, const char* item) {
    HSZ h = DdeCreateStringHandle(g_peer, item, CP_WINANSI);
    HDDEDATA d = DdeClientTransaction(nullptr, 0, c, h, CF_TEXT, XTYP_REQUEST, 5000, nullptr);
    DdeFreeStringHandle(g_peer, h);
    if (!d) return "<refused>";
    uint32_t n = 0;
    const uint8_t* p = DdeAccessData(d, &n);
    std::string s(reinterpret_cast<const char*>(p), n);
    DdeFreeDataHandle(d);
    return s;
  }
  bool Send(HCONV c, const char* item, unsigned type, const std::string& text) {
    HSZ h = item ? DdeCreateStringHandle(g_peer, item, CP_WINANSI) : 0;
    HDDEDATA r = DdeClientTransaction(text.c_str(), static_cast<uint32_t>(text.size() + 1), c, h,
                                      CF_TEXT, type, 5000, nullptr);
    if (h) DdeFreeStringHandle(g_peer, h);
    return r != 0;
  }
  // This process's own server answers nobody: the peer is the program.
  void QuietHere() { Entry<DdeEnableFn>("DDEENABLE")(0); }
  template <typename Fn>
  Fn Entry(const char* name) {
    return reinterpret_cast<Fn>(QvGetProcAddress(module_, name));
  }
  // Runs the command-line client while this process serves; its output.
  std::string RunClient(std::vector<std::string> args, int* status, const std::string& input = "") {
    std::string exe = QvGetModuleDirectory() + "/vexo-dde";
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    pid_t pid = -1;
    EXPECT_TRUE(StartChild(exe, argv.data(), &pid, &out[0], &in[1]));
    if (!input.empty()) {
      EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
    }
    close(in[1]);
    struct W {
      pid_t pid;
      int* status;
      bool done = false;
    } w{pid, status};
    vexo::dde::PumpUntil(
        [](void* p) {
          auto* w = static_cast<W*>(p);
          if (!w->done && waitpid(w->pid, w->status, WNOHANG) == w->pid) w->done = true;
          return w->done;
        },
        &w, 20000);
    if (!w.done) {
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
    }
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    return text;
  }

  HQVMODULE module_ = nullptr;
  int16_t context_ = 0;
  int32_t ds1_ = -1, ds2_ = -1;
  std::string runtime_;
  QvMessageBoxFn oldBox_ = nullptr;
};

TEST_F(DdeLink, MonikersAndRangeItemsParse) {
  auto parse = Entry<DdeParseItemMonikerFn>("PARSEVEXOITEMMONIKER");
  ASSERT_NE(parse, nullptr);
  struct Case {
    const char* moniker;
    int ok;
    const char* sheet;
    int16_t c1;
    int32_t r1;
    int16_t c2;
    int32_t r2;
  } cases[] = {
      {"VEXO|[DATASHEET]/data/run1.zyd!r2c3", 1, "run1", 3, 2, 3, 2},
      {"Data1!R1C1:R10C3", 1, "Data1", 1, 1, 3, 10},
      {"DS1!R7", 1, "DS1", 1, 7, 1, 7},
      {"DS1!C4", 1, "DS1", 4, 1, 4, 1},
      {"ds1!c2:r3c4", 0, "", 0, 0, 0, 0},
      {"DS1!R1C32767:R2147483647C1", 1, "DS1", 32767, 1, 1, 2147483647},
      // A text that is no cell reference names no cell, rather than R1C1.
      {"DS1!A1", 0, "", 0, 0, 0, 0},
      {"DS1!R1C1:X", 0, "", 0, 0, 0, 0},
      {"DS1!nonsense", 0, "", 0, 0, 0, 0},
      {"DS1!", 0, "", 0, 0, 0, 0},
      {"DS1!R2X3", 0, "", 0, 0, 0, 0},
      {"DS1!R2C3x", 0, "", 0, 0, 0, 0},
      {"DS1!R-2C3", 0, "", 0, 0, 0, 0},
      {"DS1!R0C1", 0, "", 0, 0, 0, 0},
      {"DS1!R 2C3", 0, "", 0, 0, 0, 0},
      // Past 16-bit columns and 32-bit rows nothing wraps round to the start.
      {"DS1!R1C65537", 0, "", 0, 0, 0, 0},
      {"DS1!R1C32768", 0, "", 0, 0, 0, 0},
      {"DS1!R4294967297C1", 0, "", 0, 0, 0, 0},
      {"DS1!R2147483648C1", 0, "", 0, 0, 0, 0},
      {"DS1!C65537", 0, "", 0, 0, 0, 0},
      {"DS1!R4294967297", 0, "", 0, 0, 0, 0},
      {"R1C1:R2C2", 0, "", 0, 0, 0, 0},
      {"VEXO|[DATASHEET]!R1C1", 0, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string sheet;
    int16_t c1 = 0, c2 = 0;
    int32_t r1 = 0, r2 = 0;
    EXPECT_EQ(parse(c.moniker, &sheet, &c1, &r1, &c2, &r2), c.ok) << c.moniker;
    if (!c.ok) continue;
    EXPECT_EQ(sheet, c.sheet) << c.moniker;
    EXPECT_EQ((std::vector<int>{c1, int(r1), c2, int(r2)}),
              (std::vector<int>{c.c1, int(c.r1), c.c2, int(c.r2)}))
        << c.moniker;
  }
}

TEST_F(DdeLink, RequestReadsTheCellsAndPokeWritesThemUndoably) {
  HCONV c = Connect("DS1");
  ASSERT_NE(c, 0u);
  EXPECT_EQ(Request(c, "R1C1:R2C2"), Z("1.00\t2.00\r\n3.00\t4.00\r\n\0\0"));
  EXPECT_EQ(Request(c, "r2c1"), Z("3.00\r\n\0\0"));
  // Missing cells read as M; a prefixed topic names the same sheet.
  HCONV p = Connect("[DATASHEET]ds1");
  ASSERT_NE(p, 0u);
  EXPECT_EQ(Request(p, "R2C2:R3C3"), Z("4.00\tM\r\nM\tM\r\n\0\0"));
  // A range far beyond the sheet is cut to it (with a margin) instead of
  // building billions of cells.
  std::string huge = Request(p, "R1C1:R2147483647C16000");
  EXPECT_LT(huge.size(), 1100u * 70u * 8u);

  EXPECT_TRUE(Send(c, "R1C1:R2C2", XTYP_POKE, "5\t6\r\n7\t8\r\n"));
  EXPECT_EQ(Cell(ds1_, 1, 1), 5);
  EXPECT_EQ(Cell(ds1_, 2, 2), 8);
  EXPECT_EQ(QvUndoLastCommand(1), 1);
  EXPECT_EQ(Cell(ds1_, 1, 1), 1);
  EXPECT_EQ(Cell(ds1_, 2, 2), 4);
  EXPECT_EQ(QvRedoLastCommand(1), 1);
  EXPECT_EQ(Cell(ds1_, 1, 1), 5);
  // Separators as the data system reads them: blanks and commas too, "M"
  // and "#" for missing.
  EXPECT_TRUE(Send(c, "R3C1", XTYP_POKE, "9 M,#"));
  EXPECT_EQ(Cell(ds1_, 1, 3), 9);
  EXPECT_EQ(std::bit_cast<uint32_t>(Cell(ds1_, 2, 3)), QvMissingFloatBits);
  EXPECT_EQ(std::bit_cast<uint32_t>(Cell(ds1_, 3, 3)), QvMissingFloatBits);
  // Unknown sheets, empty pokes and a bare prefix are refused.
  EXPECT_EQ(Connect("NOSUCH"), 0u);
  EXPECT_EQ(Connect("[DATASHEET]"), 0u);
  EXPECT_FALSE(Send(c, "R1C1", XTYP_POKE, ""));
}

TEST_F(DdeLink, AdviseDeliversAChangedCellAtOnce) {
  HCONV c = Connect("DS1");
  ASSERT_NE(c, 0u);
  HSZ item = DdeCreateStringHandle(g_peer, "R1C1:R2C2", CP_WINANSI);
  ASSERT_NE(DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_ADVSTART, 5000, nullptr), 0u);
  auto start = std::chrono::steady_clock::now();
  Edit(ds1_, 2, 1, 42);
  ASSERT_TRUE(vexo::dde::PumpUntil([](void*) { return !g_advised.empty(); }, nullptr, 2000));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  EXPECT_LT(ms, 100);
  EXPECT_EQ(g_advised.front(), Z("1.00\t42.00\r\n3.00\t4.00\r\n\0\0"));
  // A cell outside the range says nothing.
  g_advised.clear();
  Edit(ds1_, 5, 9, 1);
  vexo::dde::Pump(50);
  EXPECT_TRUE(g_advised.empty());
  // Stopped, the loop is quiet.
  DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_ADVSTOP, 5000, nullptr);
  Edit(ds1_, 1, 1, 0);
  vexo::dde::Pump(50);
  EXPECT_TRUE(g_advised.empty());
  DdeFreeStringHandle(g_peer, item);
}

// A poke of many rows into an advised range tells the advising peer of it
// once a column, not once a cell: a peer must not be flooded with one
// message of the whole range for every cell written.
TEST_F(DdeLink, APokeOfManyRowsIsAdvisedOnceNotOnceACell) {
  HCONV c = Connect("DS1");
  ASSERT_NE(c, 0u);
  HSZ item = DdeCreateStringHandle(g_peer, "R1C1:R300C1", CP_WINANSI);
  ASSERT_NE(DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_ADVSTART, 5000, nullptr), 0u);
  std::string text, expected;
  for (int r = 1; r <= 300; ++r) {
    text += std::to_string(r) + "\r\n";
    expected += std::to_string(r) + ".00\r\n";
  }
  expected += std::string(2, '\0');
  g_advised.clear();
  EXPECT_TRUE(Send(c, "R1C1:R300C1", XTYP_POKE, text));
  vexo::dde::Pump(100);
  ASSERT_FALSE(g_advised.empty());
  EXPECT_LE(g_advised.size(), 3u);
  EXPECT_EQ(g_advised.back(), expected);
  EXPECT_EQ(Cell(ds1_, 1, 300), 300);
  DdeClientTransaction(nullptr, 0, c, item, CF_TEXT, XTYP_ADVSTOP, 5000, nullptr);
  DdeFreeStringHandle(g_peer, item);
}

TEST_F(DdeLink, ExecuteRunsTheScriptAndQuotedValuesStayValues) {
  HCONV x = Connect("[EXECUTE]");
  ASSERT_NE(x, 0u);
  QvSetCurrentDataSheet(QvFindDataSheet("DS1"));
  EXPECT_EQ(Request(x, "anything"), Z("[EXECUTE] Ready.\0"));
  EXPECT_TRUE(Send(x, nullptr, XTYP_EXECUTE, "@3 = 7"));
  EXPECT_EQ(Cell(ds1_, 3, 1), 7);
  // Whatever a quoted value holds (quotes, separators, comments, line
  // ends), it adds no command and changes no argument.
  struct Case {
    const char* script;
    bool accepted;
  } cases[] = {
      {"t = \"a\\\"; @3 = 99 # \"\n@4 = 5", true},
      {"t = \"x\n@3 = 99\"", false},
      {"t = \"x\r@3 = 99\"", false},
      {"@3 = 99 + \"1\"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(x, nullptr, XTYP_EXECUTE, c.script), c.accepted) << c.script;
    EXPECT_EQ(Cell(ds1_, 3, 1), 7) << c.script;
  }
  EXPECT_EQ(Cell(ds1_, 4, 2), 5);
  // Only the execute topic runs scripts.
  HCONV s = Connect("System");
  ASSERT_NE(s, 0u);
  EXPECT_FALSE(Send(s, nullptr, XTYP_EXECUTE, "@3 = 1"));
  EXPECT_EQ(Cell(ds1_, 3, 1), 7);
}

TEST_F(DdeLink, SwitchedOffTheServerAnswersNobody) {
  auto enable = Entry<DdeEnableFn>("DDEENABLE");
  auto on = Entry<DdeIsServerOptionOnFn>("ISDDESERVEROPTIONON");
  enable(0);
  EXPECT_FALSE(on());
  EXPECT_EQ(Connect("[EXECUTE]"), 0u);
  EXPECT_EQ(Connect("DS1"), 0u);
  enable(1);
  EXPECT_TRUE(on());
  EXPECT_NE(Connect("DS1"), 0u);
}

TEST_F(DdeLink, SystemTopicItems) {
  HCONV s = Connect("System");
  ASSERT_NE(s, 0u);
  auto text = [&](const char* item) {
    std::string r = Request(s, item);
    return r == "<refused>" ? r : std::string(r.c_str());
  };
  EXPECT_EQ(text("Topics"), "[SYSTEM], [DATASHEET], [EXECUTE]");
  EXPECT_EQ(text("Formats"), "1");
  EXPECT_EQ(text("Status"), "VEXO is READY");
  EXPECT_EQ(text("OpenDataDocumentList"), "DS1, DS2");
  EXPECT_EQ(text("TopicItemList"), "DS1, DS2");
  EXPECT_EQ(text("GetNextSumvelaDSName"), "_SUMV0");
  EXPECT_EQ(text("CREATEVEXODATASHEET[_SUMV3]"), "<refused>");
  EXPECT_EQ(text("CREATEVEXODATASHEET[_SUMV3,HIDE]"), "Completed");
  EXPECT_NE(QvFindDataSheet("_SUMV3"), nullptr);
  EXPECT_EQ(text("GetNextSumvelaDSName"), "_SUMV1");
  EXPECT_EQ(text("REMOVEVEXODATASHEET[_SUMV3]"), "Completed");
  EXPECT_EQ(QvFindDataSheet("_SUMV3"), nullptr);
  EXPECT_EQ(text("REMOVEVEXODATASHEET[_SUMV3]"), "<refused>");
  EXPECT_EQ(text("COUNTOPENEDSUMVELAGRAPHS"), "0");
  EXPECT_EQ(text("NoSuchItem"), "<refused>");
}

TEST_F(DdeLink, HotAndWarmClientLinksRefreshTheSheet) {
  auto initiate = Entry<DdeInitiateFn>("DDEINITIATE");
  auto advise = Entry<DdeLinkFn>("DDEADVISE");
  auto warm = Entry<DdeLinkFn>("DDEWARM");
  auto terminate = Entry<DdeTerminateFn>("DDETERMINATE");
  QvSetCurrentDataSheet(QvFindDataSheet("DS1"));
  // DS2's first column, linked hot into column 3 of the current sheet.
  DdeConv hot = initiate("VEXO", "DS2");
  ASSERT_NE(hot, 0u);
  ASSERT_TRUE(advise(hot, "R1C1:R2C1", "R1C3:R2C3"));
  EXPECT_EQ(Cell(ds1_, 3, 1), 10);
  EXPECT_EQ(Cell(ds1_, 3, 2), 20);
  CQvDataSheet* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("DS1"));
  std::string links;
  sheet->GetDDELinksText(links);
  EXPECT_EQ(links, "__LINKDDE|VEXO|DS2!R1C1:R2C1__TO|VEXO|DS1!R1C3:R2C3");
  Edit(ds2_, 1, 2, 25);
  EXPECT_TRUE(vexo::dde::PumpUntil([](void* id) { return Cell(*static_cast<int32_t*>(id), 3, 2) == 25; },
                                   &ds1_, 2000));
  // Inserting a column before the link moves the link with its cells.
  sheet->InsertColumn(1, nullptr, 'F', nullptr);
  sheet->GetDDELinksText(links);
  EXPECT_EQ(links, "__LINKDDE|VEXO|DS2!R1C1:R2C1__TO|VEXO|DS1!R1C4:R2C4");
  Edit(ds2_, 1, 1, 11);
  EXPECT_TRUE(vexo::dde::PumpUntil([](void* id) { return Cell(*static_cast<int32_t*>(id), 4, 1) == 11; },
                                   &ds1_, 2000));
  terminate(hot);
  sheet->GetDDELinksText(links);
  EXPECT_EQ(links, "__LINKDDE|VEXO|DS2!R1C1:R2C1__TO|VEXO|DS1!R1C4:R2C4");

  // Warm: the user is asked; No leaves the cells, Yes refreshes them.
  DdeConv w = initiate("VEXO", "DS2");
  ASSERT_TRUE(warm(w, "R1C1", "R5C1"));
  EXPECT_EQ(Cell(ds1_, 1, 5), 11);
  Edit(ds2_, 1, 1, 12);
  ASSERT_TRUE(vexo::dde::PumpUntil([](void*) { return !g_boxes.empty(); }, nullptr, 2000));
  EXPECT_EQ(g_boxes.back(),
            "Data from VEXO in document DS2 in the range R1C1 has changed.\n\nDo you want to "
            "refresh this link?");
  EXPECT_EQ(Cell(ds1_, 1, 5), 11);
  g_boxAnswer = 6;  // Yes
  Edit(ds2_, 1, 1, 13);
  EXPECT_TRUE(vexo::dde::PumpUntil([](void* id) { return Cell(*static_cast<int32_t*>(id), 1, 5) == 13; },
                                   &ds1_, 2000));
  EXPECT_EQ(g_boxes.size(), 2u);
}

// The links of a sheet go with its name and with the sheet: a renamed sheet
// keeps receiving, and a closed one (which undo may keep alive) no longer
// writes into the sheet that takes its name.
TEST_F(DdeLink, LinksFollowARenameAndEndWithTheSheet) {
  CQvDataSheet* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("DS1"));
  CQvRef<CQvDataSheet> keep(sheet);
  ASSERT_EQ(sheet->EstablishDDELink("VEXO|DS2!R1C1", "VEXO|DS1!R1C4"), 1);
  EXPECT_EQ(Cell(ds1_, 4, 1), 10);
  ASSERT_EQ(sheet->Rename("LINKED", 0, 0), 1);
  std::string links;
  sheet->GetDDELinksText(links);
  EXPECT_EQ(links, "__LINKDDE|VEXO|DS2!R1C1__TO|VEXO|LINKED!R1C4");
  Edit(ds2_, 1, 1, 55);
  EXPECT_TRUE(vexo::dde::PumpUntil(
      [](void* id) { return Cell(*static_cast<int32_t*>(id), 4, 1) == 55; }, &ds1_, 2000));

  QvCloseObject(sheet, 1, 2, 0, 0, 0, nullptr, 0);
  const int32_t again = NewSheet("LINKED", {{1}});
  Edit(ds2_, 1, 1, 66);
  vexo::dde::PumpUntil([](void*) { return false; }, nullptr, 300);
  auto* fresh = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("LINKED"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetSheetId(), again);
  EXPECT_EQ(fresh->PeekColumn(4), nullptr) << "nothing arrives in the new sheet";
  EXPECT_EQ(g_boxes.size(), 0u);
}

TEST_F(DdeLink, FloatArraysGoAsText) {
  auto initiate = Entry<DdeInitiateFn>("DDEINITIATE");
  auto pokeFloats = Entry<DdePokeFloatsFn>("DDEPOKEVEXOFLOATARRAYASASCII");
  auto requestFloats = Entry<DdeRequestFloatsFn>("DDEREQUESTVEXOFLOATARRAY");
  DdeConv c = initiate("VEXO", "DS2");
  ASSERT_NE(c, 0u);
  const float values[] = {1, 2.5f, -0.25f};
  ASSERT_TRUE(pokeFloats(c, values, 3, "R1C2"));
  EXPECT_EQ(Cell(ds2_, 2, 1), 1);
  EXPECT_EQ(Cell(ds2_, 3, 1), 2.5f);
  EXPECT_EQ(Cell(ds2_, 4, 1), -0.25f);
  // One element a line, the last value of each line; never past the room
  // the caller gave.
  float out[2] = {0, 0};
  int32_t n = -1;
  ASSERT_TRUE(requestFloats(c, "R1C1:R2C1", out, 2, &n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(out[0], Cell(ds2_, 1, 1));
  EXPECT_EQ(out[1], Cell(ds2_, 1, 2));
  float one[1] = {0};
  ASSERT_TRUE(requestFloats(c, "R1C1:R1C4", one, 1, &n));
  EXPECT_EQ(n, 1);
  // The reply carries the cells as shown (two decimals here).
  EXPECT_EQ(one[0], -0.25f);
  float none[1];
  EXPECT_TRUE(requestFloats(c, "R1C1:R2C1", none, 0, &n));
  EXPECT_EQ(n, 0);
}

TEST_F(DdeLink, CommandLineClientAutomatesTheProgram) {
  int status = -1;
  EXPECT_EQ(RunClient({"request", "VEXO", "DS1", "R1C1:R2C2"}, &status), "1.00\t2.00\r\n3.00\t4.00\r\n");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  RunClient({"poke", "VEXO", "DS1", "R1C1"}, &status, "31\t32\n");
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Cell(ds1_, 1, 1), 31);
  EXPECT_EQ(Cell(ds1_, 2, 1), 32);
  QvSetCurrentDataSheet(QvFindDataSheet("DS1"));
  RunClient({"execute", "VEXO", "[EXECUTE]", "@5 = 33"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Cell(ds1_, 5, 2), 33);
  RunClient({"execute", "VEXO", "[EXECUTE]", "this is not a script ("}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  RunClient({"request", "VEXO", "NOSUCH", "R1C1"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  RunClient({"request", "VEXO"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(DdeLink, CommandLineAdvisePrintsEachChange) {
  std::string exe = QvGetModuleDirectory() + "/vexo-dde";
  std::string a[] = {"advise", "-n", "1", "VEXO", "DS1", "R1C1"};
  char* argv[] = {exe.data(), a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(),
                  a[5].data(), nullptr};
  int out[2] = {-1, -1};
  pid_t pid = -1;
  ASSERT_TRUE(StartChild(exe, argv, &pid, &out[0]));
  // The client's loop starts when it starts: the cell changes every 200 ms
  // until the client has printed one change and ended.
  int status = -1;
  bool done = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; !done && std::chrono::steady_clock::now() < until; ++i) {
    vexo::dde::Pump(200);
    Edit(ds1_, 1, 1, static_cast<float>(100 + i));
    done = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  ASSERT_TRUE(done);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(text.size(), 8u) << text;
  EXPECT_EQ(text.substr(0, 1), "1");
  EXPECT_EQ(text.substr(3), ".00\r\n");
}

TEST_F(DdeLink, StoredLinksAreRestoredWhenTheUserAgrees) {
  CQvDataSheet* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("DS1"));
  const std::string stored =
      "__LINKDDE|VEXO|DS2!R1C1__TO|VEXO|DS1!R1C4"
      "__LINKDDE|VEXO|DS2!R2C1__TO|VEXO|DS1!R2C4";
  sheet->SetDDELinkText(stored);
  // No: nothing is linked and the stored text stays.
  EXPECT_EQ(sheet->RestoreDDELinks(), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0],
            "The document DS1 contains links to external data. Do you want to restore them now?");
  EXPECT_NE(Cell(ds1_, 4, 1), 10);
  EXPECT_EQ(sheet->GetDDELinkText(), stored);
  // Yes: both links run, in stored order, and stay live.
  g_boxAnswer = 6;
  EXPECT_EQ(sheet->RestoreDDELinks(), 1);
  EXPECT_EQ(Cell(ds1_, 4, 1), 10);
  EXPECT_EQ(Cell(ds1_, 4, 2), 20);
  std::string links;
  sheet->GetDDELinksText(links);
  EXPECT_EQ(links, stored);
  Edit(ds2_, 1, 2, 21);
  EXPECT_TRUE(vexo::dde::PumpUntil(
      [](void* id) { return Cell(*static_cast<int32_t*>(id), 4, 2) == 21; }, &ds1_, 2000));
  // A document no server has: the offer to load it, declined, fails that link.
  g_boxes.clear();
  g_boxAnswer = 6;
  sheet->SetDDELinkText("__LINKDDE|VEXO|NOSUCH!R1C1__TO|VEXO|DS1!R9C9");
  int calls = 0;
  static int* s_calls = &calls;
  QvSetMessageBoxFunction([](const char* text, unsigned, unsigned) {
    g_boxes.push_back(text);
    return ++*s_calls == 1 ? 6 : 7;
  });
  EXPECT_EQ(sheet->RestoreDDELinks(), 0);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1],
            "Could not set up a DDE conversation with the document NOSUCH.\n\nThis may be caused "
            "by the document not being loaded.  Would you like Vexo to attempt to load NOSUCH in "
            "VEXO ?");
}

// Links the user did not bring back stay stored: the text written at the
// next save keeps them, moved with their columns; a text this program cannot
// read is kept as it was.
TEST_F(DdeLink, DeclinedLinksStayStoredAndFollowTheirColumns) {
  CQvDataSheet* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheet("DS1"));
  const std::string unreadable = "__LINKDDE|VEXO|DS2!R1C1__TO|VEXO|!R1C1";
  sheet->SetDDELinkText("__LINKDDE|VEXO|DS2!R1C1__TO|VEXO|DS1!R2C3" + unreadable);
  g_boxAnswer = 7;
  EXPECT_EQ(sheet->RestoreDDELinks(), 0);
  sheet->RefreshDDELinkText();
  EXPECT_EQ(sheet->GetDDELinkText(), "__LINKDDE|VEXO|DS2!R1C1__TO|VEXO|DS1!R2C3" + unreadable);
  sheet->InsertColumn(1, nullptr, 'F', nullptr);
  sheet->RefreshDDELinkText();
  EXPECT_EQ(sheet->GetDDELinkText(), "__LINKDDE|VEXO|DS2!R1C1__TO|VEXO|DS1!R2C4" + unreadable);
  // A new link over a stored one's first cell takes its place.
  ASSERT_EQ(sheet->EstablishDDELink("VEXO|DS2!R2C1", "VEXO|DS1!R2C4"), 1);
  sheet->RefreshDDELinkText();
  EXPECT_EQ(sheet->GetDDELinkText(), "__LINKDDE|VEXO|DS2!R2C1__TO|VEXO|DS1!R2C4" + unreadable);
  // Deleting the column of a stored link removes the link; the live one
  // beyond it moves in.
  sheet->SetDDELinkText("__LINKDDE|VEXO|NOSUCH!R1C1__TO|VEXO|DS1!R1C3");
  EXPECT_EQ(sheet->RestoreDDELinks(), 0);
  sheet->DeleteColumns(3, 1);
  sheet->RefreshDDELinkText();
  EXPECT_EQ(sheet->GetDDELinkText(), "__LINKDDE|VEXO|DS2!R2C1__TO|VEXO|DS1!R2C3" + unreadable);
}

TEST_F(DdeLink, HotLinkFromASecondInstanceUpdatesItsSheet) {
  std::string exe = QvGetModuleDirectory() + "/ddelink_peer";
  char* argv[] = {exe.data(), nullptr};
  int out[2] = {-1, -1};
  pid_t pid = -1;
  ASSERT_TRUE(StartChild(exe, argv, &pid, &out[0]));
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  // This instance serves while the other links, edits once it has, and
  // serves on until the other has seen the change.
  std::string text;
  int status = -1;
  bool edited = false, done = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done && std::chrono::steady_clock::now() < until) {
    vexo::dde::Pump(20);
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    if (!edited && text.find('\n') != std::string::npos) {
      Edit(ds1_, 1, 1, 42);
      edited = true;
    }
    done = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  char buf[256];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_EQ(text, "linked 1 3\nupdated 42\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}


// ---------------------------------------------------------------- peers that misbehave

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// What a run of the command-line client gave.
struct ClientRun {
  std::string out, err;
  int status = -1;
  long long ms = 0;
};

// Reads what a pipe holds until it ends.
std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs vexo-dde while this process serves; ended after 20 s at the latest.
ClientRun Client(std::vector<std::string> args) {
  ClientRun run;
  std::string exe = QvGetModuleDirectory() + "/vexo-dde";
  std::vector<char*> argv{exe.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out = -1, err = -1;
  pid_t pid = -1;
  auto start = Clock::now();
  EXPECT_TRUE(StartChild(exe, argv.data(), &pid, &out, nullptr, &err));
  struct W {
    pid_t pid;
    int* status;
    bool done = false;
  } w{pid, &run.status};
  vexo::dde::PumpUntil(
      [](void* p) {
        auto* w = static_cast<W*>(p);
        if (!w->done && waitpid(w->pid, w->status, WNOHANG) == w->pid) w->done = true;
        return w->done;
      },
      &w, 20000);
  if (!w.done) {
    kill(pid, SIGKILL);
    waitpid(pid, &run.status, 0);
  }
  run.ms = MsSince(start);
  run.out = Drain(out);
  run.err = Drain(err);
  if (WIFEXITED(run.status)) run.status = WEXITSTATUS(run.status);
  else run.status = -1;
  return run;
}

// The model of a second program, serving a sheet DS5 (ddepeer.cpp "serve").
class Peer {
 public:
  explicit Peer(const char* mode = nullptr) {
    std::string exe = QvGetModuleDirectory() + "/ddelink_peer";
    std::string a[] = {"serve", "DS5", mode ? mode : ""};
    char* argv[] = {exe.data(), a[0].data(), a[1].data(), mode ? a[2].data() : nullptr, nullptr};
    started_ = StartChild(exe, argv, &pid_, &out_, &in_);
    if (started_) fcntl(out_, F_SETFL, O_NONBLOCK);
    started_ = started_ && Line(15000) == "serving";
  }
  ~Peer() {
    if (pid_ <= 0) return;
    Send("quit");
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) != pid_; ++i) usleep(50000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    close(in_);
    close(out_);
  }
  bool Started() const { return started_; }
  pid_t Pid() const { return pid_; }
  void Send(const std::string& line) {
    std::string l = line + "\n";
    EXPECT_EQ(write(in_, l.data(), l.size()), ssize_t(l.size()));
  }
  // The next line it prints, serving meanwhile; "<none>" after ms.
  std::string Line(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      if (Clock::now() > until) return "<none>";
      vexo::dde::Pump(10);
      char b[4096];
      ssize_t n;
      while ((n = read(out_, b, sizeof b)) > 0) buf_.append(b, static_cast<size_t>(n));
    }
  }
  std::string Ask(const std::string& line) {
    Send(line);
    return Line(10000);
  }
  std::vector<std::string> Log() {
    Send("log");
    std::vector<std::string> lines;
    for (std::string l = Line(10000); l != "end" && l != "<none>"; l = Line(10000)) lines.push_back(l);
    return lines;
  }
  // The path of its service's socket.
  std::string SocketPath(const std::string& runtime) const {
    std::string prefix = "VEXO." + std::to_string(pid_) + ".";
    for (auto& e : std::filesystem::directory_iterator(runtime + "/vexo-dde"))
      if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
    return {};
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  std::string buf_;
  bool started_ = false;
};

bool LogHas(const std::vector<std::string>& log, const std::string& part) {
  for (const std::string& l : log)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// A connection to a socket file that never blocks; -1 when it cannot be made.
int ConnectTo(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path - 1));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Frames as the transport writes them: a 32-bit length, a kind, the fields.
void PutU32(std::string& out, uint32_t v) {
  char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.append(b, 4);
}
std::string Frame(uint8_t kind, const std::string& body) {
  std::string f;
  PutU32(f, static_cast<uint32_t>(body.size() + 1));
  f.push_back(static_cast<char>(kind));
  return f + body;
}
std::string ConnectFrame(const std::string& service, const std::string& topic) {
  std::string b;
  PutU32(b, 1);
  PutU32(b, 1);
  PutU32(b, static_cast<uint32_t>(service.size()));
  b += service;
  PutU32(b, static_cast<uint32_t>(topic.size()));
  b += topic;
  return Frame(1, b);
}
std::string RequestFrame(uint32_t id, const std::string& item) {
  std::string b;
  PutU32(b, id);
  PutU32(b, XTYP_REQUEST);
  PutU32(b, CF_TEXT);
  PutU32(b, static_cast<uint32_t>(item.size()));
  b += item;
  b.push_back(0);
  return Frame(3, b);
}

long ProcessKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + strlen(field), nullptr, 10);
  return -1;
}

// User and system time the process has had, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

int OpenDescriptors(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

TEST_F(DdeLink, APeersEndlessExecuteRunsAsATaskThatStopsWhileTheProgramGoesOn) {
  QuietHere();
  Peer peer;
  ASSERT_TRUE(peer.Started());
  ClientRun endless = Client({"-t", "1500", "execute", "VEXO", "[EXECUTE]", "while 1\nend"});
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.err.find("got no answer within 1500 ms"), std::string::npos) << endless.err;
  // The program goes on serving while the script runs.
  ClientRun request = Client({"-t", "3000", "request", "VEXO", "DS5", "R1C1:R2C1"});
  EXPECT_EQ(request.status, 0) << request.err;
  EXPECT_EQ(request.out, "1.00\r\n2.00\r\n");
  peer.Send("set 1 1 9");
  // Another peer's execute is answered busy at once, not run inside it.
  ClientRun second = Client({"-t", "9000", "execute", "VEXO", "[EXECUTE]", "@1 = 5"});
  EXPECT_EQ(second.status, 1);
  EXPECT_LT(second.ms, 6000) << "answered, not timed out";
  EXPECT_NE(second.err.find("busy"), std::string::npos) << second.err;
  EXPECT_EQ(peer.Ask("cell 1 1"), "9");
  // Esc ends it; the next execute runs.
  EXPECT_EQ(peer.Ask("stop"), "stopped");
  std::vector<std::string> log;
  for (int i = 0; i < 50 && !LogHas(log, "execute:"); ++i) log = peer.Log();
  EXPECT_TRUE(LogHas(log, "execute:")) << "the user break is logged";
  ClientRun after = Client({"-t", "5000", "execute", "VEXO", "[EXECUTE]", "@3 = 7"});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(peer.Ask("cell 3 1"), "7");
  EXPECT_EQ(peer.Ask("stop"), "nothing");
}

TEST_F(DdeLink, AFailingOrPrintingExecuteIsAnsweredAtOnceAndGoesToTheEventLog) {
  QuietHere();
  // The peer's boxes wait for a user who never comes, as modal boxes do.
  Peer peer("box");
  ASSERT_TRUE(peer.Started());
  ClientRun wrong = Client({"-t", "5000", "execute", "VEXO", "[EXECUTE]", "x = = 1"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_LT(wrong.ms, 2500);
  ClientRun failing = Client({"-t", "5000", "execute", "VEXO", "[EXECUTE]", "x = nosuchfunction(3)"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_LT(failing.ms, 2500);
  ClientRun printing = Client({"-t", "5000", "execute", "VEXO", "[EXECUTE]", "print 4242"});
  EXPECT_EQ(printing.status, 0) << printing.err;
  EXPECT_LT(printing.ms, 2500);
  std::vector<std::string> log = peer.Log();
  EXPECT_TRUE(LogHas(log, "4242"));
  int messages = 0;
  for (const std::string& l : log) messages += l.rfind("DDE: execute:", 0) == 0 ? 1 : 0;
  EXPECT_GE(messages, 3) << "the syntax error, the failed call and the print";
  for (const std::string& l : log) EXPECT_EQ(l.rfind("box ", 0), std::string::npos) << l;
}

TEST_F(DdeLink, ConnectionsThatNeverAskAreCappedAndEndedAndTheFilesStillOpen) {
  QuietHere();
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  // The peer gets 256 descriptors, which 400 idle connections would use up
  // without the cap; this process room for them. Lowering a limit needs no
  // rights, raising the soft one up to the hard one neither.
  ASSERT_GE(was.rlim_max, 700u) << "the test needs 700 descriptors";
  rlimit peerLimit{256, was.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &peerLimit), 0);
  Peer peer;
  rlimit mine{700, was.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
  ASSERT_TRUE(peer.Started());
  std::string path = peer.SocketPath(runtime_);
  ASSERT_FALSE(path.empty());
  std::vector<int> idle;
  for (int i = 0; i < 400; ++i) {
    int fd = ConnectTo(path);
    if (fd >= 0) idle.push_back(fd);
    if (i % 50 == 0) peer.Line(20);  // the peer gets its turns
  }
  EXPECT_GT(idle.size(), 100u);
  peer.Line(200);
  EXPECT_LT(OpenDescriptors(peer.Pid()), 200);
  EXPECT_EQ(peer.Ask("open " + runtime_ + "/saved.zyd"), "opened");
  ClientRun request = Client({"-t", "3000", "request", "VEXO", "DS5", "R1C1"});
  EXPECT_EQ(request.status, 0) << request.err;
  EXPECT_EQ(request.out, "1.00\r\n");
  EXPECT_LT(request.ms, 3000);
  // Left idle, every one of them is ended within a few seconds.
  peer.Line(4500);
  size_t ended = 0;
  for (int fd : idle) {
    char b;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 1 && recv(fd, &b, 1, MSG_DONTWAIT) == 0) ++ended;
    close(fd);
  }
  EXPECT_EQ(ended, idle.size());
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
}

TEST_F(DdeLink, AServerOutOfDescriptorsRestsInsteadOfSpinning) {
  QuietHere();
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  ASSERT_GE(was.rlim_max, 300u) << "the test needs 300 descriptors";
  // So few that the peer's accepts fail before it reaches its own caps.
  rlimit peerLimit{40, was.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &peerLimit), 0);
  Peer peer;
  rlimit mine{300, was.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
  ASSERT_TRUE(peer.Started());
  std::string path = peer.SocketPath(runtime_);
  ASSERT_FALSE(path.empty());
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    int fd = ConnectTo(path);
    if (fd >= 0) idle.push_back(fd);
  }
  peer.Line(300);
  long long before = CpuTicks(peer.Pid());
  peer.Line(1500);
  long long spent = CpuTicks(peer.Pid()) - before;
  EXPECT_LT(spent, sysconf(_SC_CLK_TCK) / 2) << "CPU ticks in 1.5 s with its accepts failing";
  for (int fd : idle) close(fd);
  // Once the idle ones are gone it serves again.
  peer.Line(4000);
  ClientRun request = Client({"-t", "3000", "request", "VEXO", "DS5", "R2C1"});
  EXPECT_EQ(request.status, 0) << request.err;
  EXPECT_EQ(request.out, "2.00\r\n");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
}

TEST_F(DdeLink, ServersThatNeverAcceptOrAnswerArePassedOverWithinTheTimeOut) {
  QuietHere();
  // A hung instance: its queue full, nothing accepted. And one whose queue
  // takes the connection but who never answers it. Both are older than
  // the peer, so they are asked first.
  std::string dir = runtime_ + "/vexo-dde";
  auto listener = [&](const std::string& name, int backlog) {
    std::string path = dir + "/" + name;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(fd, backlog), 0);
    timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
    return fd;
  };
  int full = listener("VEXO.1.1", 0);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i)
    if (int fd = ConnectTo(dir + "/VEXO.1.1"); fd >= 0) queued.push_back(fd);
  int silent = listener("VEXO.2.1", 16);
  Peer peer;
  ASSERT_TRUE(peer.Started());
  ClientRun request = Client({"-t", "2000", "request", "VEXO", "DS5", "R1C1"});
  EXPECT_EQ(request.status, 0) << request.err;
  EXPECT_EQ(request.out, "1.00\r\n");
  EXPECT_LT(request.ms, 3000);
  // The program's own connect (a pasted link, a restored one) too.
  Entry<DdeEnableFn>("DDEENABLE")(1);
  auto initiate = Entry<DdeInitiateFn>("DDEINITIATE");
  auto start = Clock::now();
  DdeConv conv = initiate("VEXO", "DS1");
  EXPECT_NE(conv, 0u);
  EXPECT_LT(MsSince(start), 11000);
  Entry<DdeTerminateFn>("DDETERMINATE")(conv);
  // Both stay: a server that is only slow is not taken for gone.
  EXPECT_TRUE(std::filesystem::exists(dir + "/VEXO.1.1"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/VEXO.2.1"));
  for (int fd : queued) close(fd);
  close(full);
  close(silent);
}

TEST_F(DdeLink, APeerThatNeverReadsItsRepliesIsCutOff) {
  QuietHere();
  // Memory the sanitizer would hold back after its release is not counted.
  const char* asan = getenv("ASAN_OPTIONS");
  std::string was = asan ? asan : "";
  setenv("ASAN_OPTIONS", (was + (was.empty() ? "" : ":") + "quarantine_size_mb=1").c_str(), 1);
  Peer peer;
  if (asan) setenv("ASAN_OPTIONS", was.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(peer.Started());
  std::string path = peer.SocketPath(runtime_);
  ASSERT_FALSE(path.empty());
  long before = ProcessKb(peer.Pid(), "VmRSS:");
  int fd = ConnectTo(path);
  ASSERT_GE(fd, 0);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::string hello = ConnectFrame("VEXO", "DS5");
  ASSERT_EQ(send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
  // Each request asks for about 130 kB that are never read.
  std::string requests;
  for (uint32_t id = 1; id <= 3000; ++id) requests += RequestFrame(id, "R1C1:R1000000C64");
  size_t sent = 0;
  bool cut = false;
  // Making 32 MiB of replies takes a while in a sanitized build.
  auto until = Clock::now() + std::chrono::seconds(90);
  while (!cut && Clock::now() < until) {
    if (sent < requests.size()) {
      ssize_t n = send(fd, requests.data() + sent, requests.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN) cut = true;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) == 1 && (p.revents & (POLLHUP | POLLERR))) cut = true;
    peer.Line(1);
  }
  close(fd);
  EXPECT_TRUE(cut) << "the peer that reads nothing is cut off";
  long after = ProcessKb(peer.Pid(), "VmRSS:");
  EXPECT_LT(after - before, 150 * 1024) << "kB grown";
  // Everybody else is still served.
  ClientRun request = Client({"-t", "3000", "request", "VEXO", "DS5", "R1C1"});
  EXPECT_EQ(request.out, "1.00\r\n");
}

TEST_F(DdeLink, PokesAndRangesFarPastTheSheetAreRefusedAndNothingGrows) {
  struct Case {
    const char* verb;
    const char* item;
    int status;
  } cases[] = {
      {"poke", "R5000C1", 1},      {"poke", "R2000000000C1", 1}, {"poke", "R1C200", 1},
      {"poke", "R1C65537", 1},     {"request", "R1C65537", 1},   {"request", "R4294967297C1", 1},
      {"poke", "R4294967297C1", 1}, {"request", "nonsense", 1},  {"request", "R2X3", 1},
      {"poke", "R1000C2", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-t", "5000", c.verb, "VEXO", "DS1", c.item};
    if (std::string(c.verb) == "poke") args.push_back("77");
    ClientRun run = Client(args);
    EXPECT_EQ(run.status, c.status) << c.verb << " " << c.item << ": " << run.err;
  }
  // Only the poke within reach went in; no column grew towards the others.
  EXPECT_EQ(DSGetLongestColumnLength(ds1_), 1000);
  EXPECT_EQ(Cell(ds1_, 2, 1000), 77);
  EXPECT_EQ(Cell(ds1_, 1, 1), 1) << "a wrapped item wrote nothing into R1C1";
}

TEST_F(DdeLink, ARefusedDdeFolderIsToldOnceInTheEventLogAndByTheClient) {
  std::string planted = runtime_ + "/planted";
  ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((planted + "/vexo-dde").c_str(), 0755), 0);
  chmod((planted + "/vexo-dde").c_str(), 0755);
  setenv("XDG_RUNTIME_DIR", planted.c_str(), 1);
  ClientRun run = Client({"-t", "2000", "request", "VEXO", "System", "Status"});
  {
    Peer peer;
    ASSERT_TRUE(peer.Started());
    std::vector<std::string> log = peer.Log();
    int told = 0;
    for (const std::string& l : log) told += l.find("DDE is off") != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(LogHas(log, "may be entered by other users (mode 0755)"));
  }
  setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vexo-dde: DDE is off: the DDE folder " + planted +
                         "/vexo-dde may be entered by other users (mode 0755)"),
            std::string::npos)
      << run.err;
}

}  // namespace
