// A peer's script in the real program, under a real X server: it runs while
// the windows go on, shows in the status line, and Esc, pressed in the main
// window, ends it.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "childprocess.h"
#include "journey.h"
#include "mainframe.h"
#include "modload.h"
#include "qvqthost.h"
#include "qvtask.h"

using namespace vexo::journey;

namespace {

// What the program's loop does when it has looked at its queue and found it
// empty: it gives the other tasks their turn.
void IdlePass() {
  if (CQvQtTaskHost* host = QvGetQtHost()) host->NotePumped();
  QvTaskYieldNow();
}

// Runs vexo-dde while the program works; its exit status, -1 when it did
// not end within 10 s.
int Client(std::vector<std::string> args, std::string* out = nullptr) {
  std::string exe = QvGetModuleDirectory() + "/vexo-dde";
  std::vector<char*> argv{exe.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int fd = -1, status = 0;
  if (!StartChild(exe, argv.data(), &pid, &fd)) return -2;
  bool ended = WaitUntil([&] {
    IdlePass();
    return waitpid(pid, &status, WNOHANG) == pid;
  }, 10000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string text;
  char buf[1024];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  if (out) *out = text;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DdeJourney, APeersEndlessScriptShowsInTheStatusLineAndEscEndsIt) {
  // The program's DDE folder is its own, not that of other programs running.
  std::string runtime = std::filesystem::temp_directory_path() /
                        ("vexo-dde-journey-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QString during, after;
  int endless = -3, meanwhile = -3, busy = -3, next = -3;
  std::string status;
  bool stopped = false;
  {
    TProgram program;
    ASSERT_TRUE(program.Started());
    program.Run([&] {
      endless = Client({"-t", "1500", "execute", "VEXO", "[EXECUTE]", "while 1\nend"});
      Settle(400);
      during = program.Frame()->GetMessageText();
      // The windows and the server go on meanwhile.
      meanwhile = Client({"-t", "3000", "request", "VEXO", "System", "Topics"}, &status);
      busy = Client({"-t", "3000", "execute", "VEXO", "[EXECUTE]", "x = 1"});
      Screenshot("dde-journey-running");
      program.Frame()->activateWindow();
      QTest::keyClick(program.Frame(), Qt::Key_Escape);
      stopped = WaitUntil([] {
        IdlePass();
        return QvGetEscapeTask() == 0;
      }, 5000);
      Settle(100);
      after = program.Frame()->GetMessageText();
      Screenshot("dde-journey-stopped");
      next = Client({"-t", "3000", "execute", "VEXO", "[EXECUTE]", "x = 1"});
      // Whatever failed above, no script is left to keep the program from
      // ending.
      if (QvTaskId left = QvGetEscapeTask()) QvTaskRequestAbortById(left);
    });
  }
  std::filesystem::remove_all(runtime);
  EXPECT_EQ(endless, 1) << "its peer waited 1.5 s and went";
  EXPECT_TRUE(during.startsWith("Processing while command")) << during.toStdString();
  EXPECT_EQ(meanwhile, 0);
  EXPECT_EQ(status, "[SYSTEM], [DATASHEET], [EXECUTE]\n");
  EXPECT_EQ(busy, 1) << "a second peer hears that the program is busy";
  EXPECT_TRUE(stopped);
  EXPECT_EQ(after, "DDE Execute Complete");
  EXPECT_EQ(next, 0);
}
