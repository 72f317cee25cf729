// The transport through real sockets: in one process (a client and a server
// instance), across processes (a forked peer), on the Qt loop, and the
// checks that keep other users out.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ddeml.h"
#include "ddeqt.h"

namespace {

// What the test server saw and what it answers.
struct ServerLog {
  // Events in order of arrival, as "kind text" for most kinds and a bare "confirm" or "disconnect"
  // for the others; tests compare the whole list or look at its ends.
  std::vector<std::string> events;
  std::string poked, executed;
  // Two rows of two cells, a tab between cells and CR LF after each row: 10 characters, so 11
  // bytes once the terminator goes along.
  std::string value = "1\t2\r\n3\t4\r\n";
  std::string refusedTopic = "NOPE";
} g_server;
// Zero means there is no instance; TearDown relies on that, so whoever ends an instance early must
// also zero its variable.
uint32_t g_serverInst = 0;

// Texts longer than 127 characters come back cut, since the query terminates within the buffer.
std::string Text(uint32_t inst, HSZ h) {
  char buf[128];
  DdeQueryString(inst, h, buf, sizeof buf, CP_WINANSI);
  return buf;
}
// Takes the size from the handle and does not stop at a NUL, so the terminator a sender included
// is part of the result. That is why expectations append '\0'. The handle stays the caller's to
// free.
std::string DataText(HDDEDATA d) {
  uint32_t n = 0;
  const uint8_t* p = DdeAccessData(d, &n);
  return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

// The meaning of the answer depends on the type: yes or no for connect and advise start, a data
// handle for requests, flags for poke and execute. The topic comes in a, the item in b.
HDDEDATA ServerCallback(unsigned type, unsigned format, HCONV conv, HSZ a, HSZ b, HDDEDATA data,
                        uint32_t, uint32_t) {
  switch (type) {
    case XTYP_CONNECT:
      g_server.events.push_back("connect " + Text(g_serverInst, a));
      // Zero refuses the conversation and the client's DdeConnect then answers 0. Unlike handles,
      // this comparison of texts minds the case.
      return Text(g_serverInst, a) == g_server.refusedTopic ? 0 : 1;
    case XTYP_CONNECT_CONFIRM:
      g_server.events.push_back("confirm");
      return 0;
    case XTYP_REQUEST:
    case XTYP_ADVREQ: {
      // Requests and advise loops get the same data but different event names, so a test can count
      // how often a posted advise asked for it.
      g_server.events.push_back((type == XTYP_REQUEST ? "request " : "advreq ") +
                                Text(g_serverInst, b));
      // No data handle means the request is refused: the client sees 0 and DMLERR_NOTPROCESSED.
      if (Text(g_serverInst, b) == "NONE") return 0;
      // One byte more than size() sends the string's terminator too. The handle is the answer
      // itself, so it must not be freed here.
      return DdeCreateDataHandle(g_serverInst, g_server.value.data(),
                                 static_cast<uint32_t>(g_server.value.size() + 1), 0, b, CF_TEXT, 0);
    }
    case XTYP_POKE:
      // Keeps a copy of the bytes, because the handle is only looked at during the callback.
      g_server.poked = DataText(data);
      return DDE_FACK;
    case XTYP_EXECUTE:
      g_server.executed = DataText(data);
      // rfind from position 0 is a prefix test: "fail" with its terminator still matches, while a
      // script with "fail" further on is acknowledged.
      return g_server.executed.rfind("fail", 0) == 0 ? DDE_FNOTPROCESSED : DDE_FACK;
    case XTYP_ADVSTART:
      g_server.events.push_back("advstart " + Text(g_serverInst, b));
      return 1;
    case XTYP_ADVSTOP:
      g_server.events.push_back("advstop " + Text(g_serverInst, b));
      return 0;
    case XTYP_DISCONNECT:
      g_server.events.push_back("disconnect");
      return 0;
    default:
      return 0;
  }
}

struct ClientLog {
  // One entry per advise message, "item=data" for a hot loop and "item=<warm>" for a warm one.
  std::vector<std::string> advised;
  int disconnects = 0;
} g_client;
uint32_t g_clientInst = 0;

HDDEDATA ClientCallback(unsigned type, unsigned, HCONV, HSZ a, HSZ b, HDDEDATA data, uint32_t,
                        uint32_t) {
  if (type == XTYP_ADVDATA) {
    // A warm loop's message carries no handle; the marker keeps it apart from a hot message whose
    // data is empty.
    g_client.advised.push_back(Text(g_clientInst, b) + "=" +
                               (data ? DataText(data) : std::string("<warm>")));
    return DDE_FACK;
  }
  if (type == XTYP_DISCONNECT) ++g_client.disconnects;
  return 0;
}

// Gives each test a DDE folder of its own and fresh logs, so services left by other tests or
// programs cannot answer. The helpers work on the two global instances, which the callbacks need
// to read their string handles.
class DdeTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/ddetestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    runtime_ = tmpl;
    // Must come before a test registers or connects, since the DDE folder is found through this
    // variable.
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    g_server = ServerLog{};
    g_client = ClientLog{};
  }
  void TearDown() override {
    // Instances end before the folder is removed, so their sockets are still in place when they
    // withdraw.
    if (g_clientInst) DdeUninitialize(g_clientInst);
    if (g_serverInst) DdeUninitialize(g_serverInst);
    g_clientInst = g_serverInst = 0;
    std::filesystem::remove_all(runtime_);
  }
  // An ASSERT that fails in here leaves this helper only; the calling test runs on and fails at
  // its Connect.
  void StartServer(const char* service = "TESTSVC") {
    ASSERT_EQ(DdeInitialize(&g_serverInst, ServerCallback, 0, 0), DMLERR_NO_ERROR);
    HSZ s = DdeCreateStringHandle(g_serverInst, service, CP_WINANSI);
    ASSERT_NE(DdeNameService(g_serverInst, s, 0, DNS_REGISTER), 0u);
    DdeFreeStringHandle(g_serverInst, s);
  }
  // The client instance is made on first use and then shared, so several conversations report to
  // the same log. Answers 0 on refusal, with the reason in the instance's last error.
  HCONV Connect(const char* service, const char* topic) {
    if (!g_clientInst) DdeInitialize(&g_clientInst, ClientCallback, 0, 0);
    HSZ s = DdeCreateStringHandle(g_clientInst, service, CP_WINANSI);
    HSZ t = DdeCreateStringHandle(g_clientInst, topic, CP_WINANSI);
    HCONV c = DdeConnect(g_clientInst, s, t, nullptr);
    DdeFreeStringHandle(g_clientInst, s);
    DdeFreeStringHandle(g_clientInst, t);
    return c;
  }
  // Runs one transaction with a temporary item handle. Without an item the handle is 0, as for
  // execute; without data a null pointer and size 0 go out. Given data is sent with its
  // terminator, so "fail" travels as 5 bytes.
  HDDEDATA Xact(HCONV c, const char* item, unsigned type, const std::string* data = nullptr,
                uint32_t timeout = 5000, uint32_t* result = nullptr) {
    HSZ h = item ? DdeCreateStringHandle(g_clientInst, item, CP_WINANSI) : 0;
    HDDEDATA r = DdeClientTransaction(data ? data->data() : nullptr,
                                      data ? static_cast<uint32_t>(data->size() + 1) : 0, c, h,
                                      CF_TEXT, type, timeout, result);
    if (h) DdeFreeStringHandle(g_clientInst, h);
    return r;
  }
  std::string runtime_;
};

TEST_F(DdeTransport, StringHandlesAreCaseInsensitiveCountedAndCut) {
  uint32_t inst = 0;
  ASSERT_EQ(DdeInitialize(&inst, ClientCallback, 0, 0), DMLERR_NO_ERROR);
  HSZ a = DdeCreateStringHandle(inst, "Sheet1", CP_WINANSI);
  HSZ b = DdeCreateStringHandle(inst, "SHEET1", CP_WINANSI);
  HSZ c = DdeCreateStringHandle(inst, "Sheet2", CP_WINANSI);
  EXPECT_EQ(a, b);
  EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
  EXPECT_EQ(DdeCmpStringHandles(a, c), -1);
  EXPECT_EQ(DdeCmpStringHandles(c, a), 1);
  // Room for three characters and the terminator: the query is expected to answer 3 here, against
  // 6 when no buffer is given.
  char small[4];
  EXPECT_EQ(DdeQueryString(inst, a, small, sizeof small, CP_WINANSI), 3u);
  EXPECT_STREQ(small, "She");
  EXPECT_EQ(DdeQueryString(inst, a, nullptr, 0, CP_WINANSI), 6u);
  // Two creations, two frees: the handle lives until the last.
  EXPECT_TRUE(DdeFreeStringHandle(inst, a));
  EXPECT_EQ(DdeQueryString(inst, b, nullptr, 0, CP_WINANSI), 6u);
  EXPECT_TRUE(DdeFreeStringHandle(inst, b));
  EXPECT_EQ(DdeQueryString(inst, b, nullptr, 0, CP_WINANSI), 0u);
  // The count has reached zero, so a further free must fail instead of touching some other text.
  EXPECT_FALSE(DdeFreeStringHandle(inst, b));
  DdeFreeStringHandle(inst, c);
  DdeUninitialize(inst);
}

TEST_F(DdeTransport, DataHandlesGrowAndCopy) {
  uint32_t inst = 0;
  DdeInitialize(&inst, ClientCallback, 0, 0);
  HDDEDATA d = DdeCreateDataHandle(inst, "abc", 3, 0, 0, CF_TEXT, 0);
  ASSERT_NE(d, 0u);
  // Handles and callback flags share one type, so a handle equal to DDE_FACK could be mistaken for
  // an acknowledgement.
  EXPECT_NE(d, DDE_FACK);
  // Writing 3 bytes at offset 5 into 3 bytes of data leaves a gap: the size becomes 5 + 3 = 8 and
  // bytes 3 and 4 are zero. The handle stays the same although the data grew.
  EXPECT_EQ(DdeAddData(d, "XYZ", 3, 5), d);
  EXPECT_EQ(DdeGetData(d, nullptr, 0, 0), 8u);
  char buf[8];
  EXPECT_EQ(DdeGetData(d, buf, 8, 0), 8u);
  // Both strings need an explicit length, or the zeros in the gap would end them after "abc".
  EXPECT_EQ(std::string(buf, 8), std::string("abc\0\0XYZ", 8));
  EXPECT_EQ(DdeGetData(d, buf, 2, 6), 2u);
  EXPECT_EQ(std::string(buf, 2), "YZ");
  EXPECT_TRUE(DdeFreeDataHandle(d));
  EXPECT_FALSE(DdeFreeDataHandle(d));
  EXPECT_EQ(DdeAddData(d, "x", 1, 0), 0u);
  DdeUninitialize(inst);
}

TEST_F(DdeTransport, RequestPokeExecuteInOneProcess) {
  StartServer();
  // The lower-case name must find the service registered as "TESTSVC". Client and server share
  // this thread, so the server's callback runs while the client's call waits.
  HCONV c = Connect("testsvc", "Data1");
  ASSERT_NE(c, 0u);
  EXPECT_EQ(g_server.events, (std::vector<std::string>{"connect Data1", "confirm"}));

  HDDEDATA d = Xact(c, "R1C1:R2C2", XTYP_REQUEST);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(DataText(d), std::string("1\t2\r\n3\t4\r\n") + '\0');
  DdeFreeDataHandle(d);
  EXPECT_EQ(Xact(c, "NONE", XTYP_REQUEST), 0u);
  EXPECT_EQ(DdeGetLastError(g_clientInst), DMLERR_NOTPROCESSED);
  // Reading the error cleared it, so the second read finds none.
  EXPECT_EQ(DdeGetLastError(g_clientInst), DMLERR_NO_ERROR);

  std::string poke = "5\t6\r\n";
  uint32_t result = 0;
  EXPECT_EQ(Xact(c, "R1C1:R1C2", XTYP_POKE, &poke, 5000, &result), 1u);
  // The return value is a plain 1, while the server's own flags come through result.
  EXPECT_EQ(result, DDE_FACK);
  EXPECT_EQ(g_server.poked, poke + '\0');

  std::string script = "print \"x\"";
  EXPECT_EQ(Xact(c, nullptr, XTYP_EXECUTE, &script), 1u);
  EXPECT_EQ(g_server.executed, script + '\0');
  std::string failing = "fail";
  EXPECT_EQ(Xact(c, nullptr, XTYP_EXECUTE, &failing, 5000, &result), 0u);
  // result still held DDE_FACK from the poke, so 0 shows that the refusal was written to it.
  EXPECT_EQ(result, 0u);

  EXPECT_TRUE(DdeDisconnect(c));
  // The server learns of the disconnect only when its socket is served, hence the pumping. The
  // condition is a plain function pointer, so its lambda cannot capture and reads the global log.
  EXPECT_TRUE(vexo::dde::PumpUntil(
      [](void*) { return g_server.events.back() == "disconnect"; }, nullptr, 2000));
  EXPECT_EQ(Xact(c, "R1C1", XTYP_REQUEST), 0u);
}

TEST_F(DdeTransport, RefusedTopicsAndUnknownServicesGiveNoConversation) {
  StartServer();
  EXPECT_EQ(Connect("TESTSVC", "NOPE"), 0u);
  EXPECT_EQ(DdeGetLastError(g_clientInst), DMLERR_NO_CONV_ESTABLISHED);
  EXPECT_EQ(Connect("OTHER", "Data1"), 0u);
  // A service name cannot name a path.
  EXPECT_EQ(Connect("../TESTSVC", "Data1"), 0u);
  HSZ bad = DdeCreateStringHandle(g_serverInst, "A/B", CP_WINANSI);
  EXPECT_EQ(DdeNameService(g_serverInst, bad, 0, DNS_REGISTER), 0u);
  DdeFreeStringHandle(g_serverInst, bad);
  // Withdrawn, the service is gone.
  HSZ s = DdeCreateStringHandle(g_serverInst, "TESTSVC", CP_WINANSI);
  DdeNameService(g_serverInst, s, 0, DNS_UNREGISTER);
  DdeFreeStringHandle(g_serverInst, s);
  EXPECT_EQ(Connect("TESTSVC", "Data1"), 0u);
}

// A program that asks another program passes over its own servers, and
// only while it asks.
TEST_F(DdeTransport, ForeignServersOnlyPassesOverTheServersOfThisProcess) {
  StartServer();
  {
    // Lives until the closing brace; the same Connect after it must succeed.
    vexo::dde::ForeignServersOnly foreign;
    EXPECT_EQ(Connect("TESTSVC", "Data1"), 0u);
    EXPECT_EQ(DdeGetLastError(g_clientInst), DMLERR_NO_CONV_ESTABLISHED);
  }
  HCONV c = Connect("TESTSVC", "Data1");
  EXPECT_NE(c, 0u) << "the server is still there for everyone else";
  if (c) DdeDisconnect(c);
}

TEST_F(DdeTransport, HotAndWarmAdviseLoops) {
  StartServer();
  HCONV hot = Connect("TESTSVC", "Data1");
  HCONV warm = Connect("TESTSVC", "Data1");
  ASSERT_NE(hot, 0u);
  ASSERT_NE(warm, 0u);
  EXPECT_EQ(Xact(hot, "R1C1", XTYP_ADVSTART), 1u);
  // XTYPF_NODATA makes the loop warm. The lower-case item must still match the "R1C1" posted
  // below.
  EXPECT_EQ(Xact(warm, "r1c1", XTYP_ADVSTART | XTYPF_NODATA), 1u);

  // Changed after both loops began, so the data received shows that it is fetched when the advise
  // is posted.
  g_server.value = "42\r\n";
  HSZ topic = DdeCreateStringHandle(g_serverInst, "DATA1", CP_WINANSI);
  HSZ item = DdeCreateStringHandle(g_serverInst, "R1C1", CP_WINANSI);
  HSZ other = DdeCreateStringHandle(g_serverInst, "R9C9", CP_WINANSI);
  // No loop watches R9C9: posting still succeeds but must send nothing, which the exact list below
  // checks.
  EXPECT_TRUE(DdePostAdvise(g_serverInst, topic, other));
  EXPECT_TRUE(DdePostAdvise(g_serverInst, topic, item));
  EXPECT_TRUE(vexo::dde::PumpUntil([](void*) { return g_client.advised.size() >= 2; }, nullptr,
                                   2000));
  // Gives a surplus message time to arrive; without it the comparison could pass too early.
  vexo::dde::Pump(50);
  // Items are atoms of the process: the loop started second reads "R1C1" too.
  std::vector<std::string> got = g_client.advised;
  // The order in which two conversations deliver is not fixed. Sorted, "R1C1=42" comes first, as
  // '4' is below '<'.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"R1C1=42\r\n" + std::string(1, '\0'),
                                           "R1C1=<warm>"}));
  // The server asked for the data once: only the hot loop carries it.
  EXPECT_EQ(std::count(g_server.events.begin(), g_server.events.end(), "advreq R1C1"), 1);

  EXPECT_EQ(Xact(hot, "R1C1", XTYP_ADVSTOP), 1u);
  // The loop was ended by the line before, so a second stop finds nothing and is refused.
  EXPECT_EQ(Xact(hot, "R1C1", XTYP_ADVSTOP), 0u);
  g_client.advised.clear();
  DdePostAdvise(g_serverInst, topic, item);
  EXPECT_TRUE(vexo::dde::PumpUntil([](void*) { return !g_client.advised.empty(); }, nullptr,
                                   2000));
  vexo::dde::Pump(50);
  EXPECT_EQ(g_client.advised, (std::vector<std::string>{"R1C1=<warm>"}));
  for (HSZ h : {topic, item, other}) DdeFreeStringHandle(g_serverInst, h);
}

TEST_F(DdeTransport, ServerGoingAwayDisconnectsItsClients) {
  StartServer();
  HCONV c = Connect("TESTSVC", "Data1");
  ASSERT_NE(c, 0u);
  DdeUninitialize(g_serverInst);
  // Zeroed so that TearDown does not end the same instance again.
  g_serverInst = 0;
  EXPECT_TRUE(vexo::dde::PumpUntil([](void*) { return g_client.disconnects == 1; }, nullptr,
                                   2000));
  EXPECT_EQ(Xact(c, "R1C1", XTYP_REQUEST), 0u);
}

// A server in another process: it serves until its parent closes the pipe.
pid_t ForkServer(int* readyFd, bool answer) {
  // The child writes one byte once its service is registered and the parent blocks until then, so
  // a connect cannot come too early.
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    g_serverInst = 0;
    DdeInitialize(&g_serverInst, ServerCallback, 0, 0);
    HSZ s = DdeCreateStringHandle(g_serverInst, "FARSVC", CP_WINANSI);
    DdeNameService(g_serverInst, s, 0, DNS_REGISTER);
    if (write(p[1], "r", 1) != 1) _exit(2);
    // At most 100 rounds of up to 50 ms, about 5 s, so a forgotten child ends by itself. Rounds
    // that serve something may return sooner, which shortens its life.
    for (int i = 0; i < 100; ++i) {
      vexo::dde::Pump(50);
      if (!answer && !g_server.events.empty()) {
        // Connected: now fall silent, as a hung program would.
        sleep(3);
        _exit(0);
      }
    }
    // _exit and not exit: the child is a copy of the test program and must not run its exit
    // handlers or flush its inherited buffers.
    _exit(0);
  }
  // With the parent's copy of the writing end closed, a child that dies before reporting makes the
  // read end at once instead of hanging.
  close(p[1]);
  char ch;
  if (read(p[0], &ch, 1) != 1) return -1;
  *readyFd = p[0];
  return pid;
}

TEST_F(DdeTransport, RequestAndPokeAcrossProcesses) {
  int ready = -1;
  pid_t pid = ForkServer(&ready, true);
  ASSERT_GT(pid, 0);
  HCONV c = Connect("FARSVC", "Data1");
  ASSERT_NE(c, 0u);
  HDDEDATA d = Xact(c, "R1C1:R2C2", XTYP_REQUEST);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(DataText(d), std::string("1\t2\r\n3\t4\r\n") + '\0');
  DdeFreeDataHandle(d);
  // 3 << 20 is 3,145,728 bytes, so the message has to cross in many pieces.
  std::string big(3 << 20, 'x');  // larger than any socket buffer
  EXPECT_EQ(Xact(c, "R1C1", XTYP_POKE, &big), 1u);
  DdeDisconnect(c);
  // Ends the child without waiting out its rounds; waitpid then reaps it.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready);
}

TEST_F(DdeTransport, SilentServerTimesOut) {
  int ready = -1;
  pid_t pid = ForkServer(&ready, false);
  ASSERT_GT(pid, 0);
  HCONV c = Connect("FARSVC", "Data1");
  ASSERT_NE(c, 0u);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(Xact(c, "R1C1", XTYP_REQUEST, nullptr, 300), 0u);
  // The 10 ms below the time-out of 300 allow for clock rounding. The upper bound lies under the
  // child's 3 s of sleep, so the time-out, and not the child's exit, must have ended the wait.
  EXPECT_GE(t.elapsed(), 290);
  EXPECT_LT(t.elapsed(), 2500);
  EXPECT_EQ(DdeGetLastError(g_clientInst), DMLERR_DATAACKTIMEOUT);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready);
}

TEST_F(DdeTransport, ServesOnTheQtLoop) {
  // The client is another process, forked before anything of this one's
  // DDE or Qt exists; this one only runs the Qt loop.
  int go[2];
  // Holds the child back until the service is registered: it reads one byte from this pipe before
  // it connects.
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // Without this the child would hold a writing end itself and never see the end of the pipe if
    // the parent gave up.
    close(go[1]);
    char ch;
    if (read(go[0], &ch, 1) != 1) _exit(3);
    g_clientInst = 0;
    DdeInitialize(&g_clientInst, ClientCallback, 0, 0);
    HSZ s = DdeCreateStringHandle(g_clientInst, "QTSVC", CP_WINANSI);
    HSZ t = DdeCreateStringHandle(g_clientInst, "Data1", CP_WINANSI);
    HSZ i = DdeCreateStringHandle(g_clientInst, "R1C1", CP_WINANSI);
    HCONV c = DdeConnect(g_clientInst, s, t, nullptr);
    HDDEDATA d = c ? DdeClientTransaction(nullptr, 0, c, i, CF_TEXT, XTYP_REQUEST, 3000, nullptr)
                   : 0;
    // The exit code carries the verdict, as a failed expectation in the child would not reach the
    // parent's test run. The value compared is the child's own copy of the default.
    _exit(d && DataText(d) == g_server.value + '\0' ? 0 : 1);
  }
  ASSERT_GT(pid, 0);
  close(go[0]);
  int argc = 1;
  char name[] = "t";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(vexo::dde::AttachToQtLoop());
  StartServer("QTSVC");
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  QEventLoop loop;
  int status = -1;
  QTimer poll;
  // Polls without blocking, so the Qt loop stays free to serve the child.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (waitpid(pid, &status, WNOHANG) == pid) loop.quit();
  });
  poll.start(10);
  // Longer than the child's 3 s request time-out. If it fires, status is still -1, which WIFEXITED
  // rejects.
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(g_server.events.empty());
  EXPECT_EQ(g_server.events.front(), "connect Data1");
  // Done here and not left to TearDown, which runs after the local app has been destroyed.
  DdeUninitialize(g_serverInst);
  g_serverInst = 0;
  vexo::dde::DetachFromQtLoop();
}

// A program shuts its DDE down after its event loop has ended: the socket
// watchers of its service and conversations go then, not with a loop that
// never runs again.
TEST_F(DdeTransport, TheQtLoopsWatchersGoWhenTheLastDetachComesAfterTheLoop) {
  int argc = 1;
  char name[] = "t";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(vexo::dde::AttachToQtLoop());
  // The count is now two, so two detaches are needed. The Qt loop never runs in this test, so
  // dropped notifiers stay undeleted until the last detach.
  ASSERT_TRUE(vexo::dde::AttachToQtLoop());
  StartServer("GONESVC");
  EXPECT_GE(vexo::dde::CountQtWatchers(), 1);
  HCONV c = Connect("GONESVC", "Data1");
  ASSERT_NE(c, 0u);
  DdeUninitialize(g_clientInst);
  DdeUninitialize(g_serverInst);
  g_clientInst = g_serverInst = 0;
  // Counted: the first detach keeps watching.
  vexo::dde::DetachFromQtLoop();
  // A service opened after the first detach is watched only if the watcher is still set.
  StartServer("GONESVC2");
  EXPECT_GE(vexo::dde::CountQtWatchers(), 1);
  DdeUninitialize(g_serverInst);
  g_serverInst = 0;
  vexo::dde::DetachFromQtLoop();
  // The count includes dropped notifiers awaiting deletion, so 0 means they were really deleted.
  EXPECT_EQ(vexo::dde::CountQtWatchers(), 0);
  // A detach too many does nothing.
  vexo::dde::DetachFromQtLoop();
  EXPECT_EQ(vexo::dde::CountQtWatchers(), 0);
}

TEST(DdePeers, OnlyTheSameUserIsAllowed) {
  struct Case {
    // Root gets no exception in either direction: 0 with 1000 is refused both ways, 0 with 0
    // allowed.
    uid_t peer, self;
    bool allowed;
  } cases[] = {{1000, 1000, true}, {1001, 1000, false}, {0, 1000, false}, {1000, 0, false},
               {0, 0, true}};
  for (const Case& c : cases)
    EXPECT_EQ(vexo::dde::PeerUidAllowed(c.peer, c.self), c.allowed) << c.peer << " " << c.self;
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  // The credentials come from the kernel: this process's own user.
  EXPECT_TRUE(vexo::dde::CheckPeer(sv[0], geteuid()));
  // Same socket, but a different expected user, so the refusal comes from comparing the ids.
  EXPECT_FALSE(vexo::dde::CheckPeer(sv[0], geteuid() + 1));
  close(sv[0]);
  close(sv[1]);
  // Not a socket: no credentials, no entry.
  int fd = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(vexo::dde::CheckPeer(fd, geteuid()));
  close(fd);
}

// Uses no fixture, so it sets up and removes its own runtime folder.
TEST(DdeFolder, OnlyAFolderOfTheUsersOwnIsUsed) {
  char tmpl[] = "/tmp/ddedirXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  setenv("XDG_RUNTIME_DIR", tmpl, 1);
  std::string dir = vexo::dde::SocketDirectory();
  EXPECT_EQ(dir, std::string(tmpl) + "/vexo-dde");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask leaves the permission bits alone, without those for the file type.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opened up to others, it is refused, and so is a link in its place.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(vexo::dde::SocketDirectory(), "");
  // Frees the name for the link; rmdir works because no service has put a socket there.
  rmdir(dir.c_str());
  std::string elsewhere = std::string(tmpl) + "/elsewhere";
  // The target is the user's own and mode 0700, so only its being reached through a link can be
  // the reason for refusal.
  mkdir(elsewhere.c_str(), 0700);
  ASSERT_EQ(symlink(elsewhere.c_str(), dir.c_str()), 0);
  EXPECT_EQ(vexo::dde::SocketDirectory(), "");
  uint32_t inst = 0;
  DdeInitialize(&inst, ServerCallback, 0, 0);
  HSZ s = DdeCreateStringHandle(inst, "TESTSVC", CP_WINANSI);
  // An unusable folder does not stop an instance from starting; it shows when a service is
  // registered, with DMLERR_SYS_ERROR.
  EXPECT_EQ(DdeNameService(inst, s, 0, DNS_REGISTER), 0u);
  EXPECT_EQ(DdeGetLastError(inst), DMLERR_SYS_ERROR);
  DdeFreeStringHandle(inst, s);
  DdeUninitialize(inst);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
