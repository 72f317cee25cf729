// A private world for one run of the program: a configuration folder (the
// Windows directory), a folder to start in, and the application object with
// a record of its start-up and shut-down steps.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QTimer>

#include "mainframe.h"
#include "qvwnddoc.h"
#include "vexoapp.h"

namespace apptest {

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

// The folders of one run, made fresh, with HOME, XDG_CONFIG_HOME and the
// current directory pointed into them.
struct World {
  std::string root, config, start, projects, log;
  World() {
    char tmpl[] = "/tmp/vexo-app-XXXXXX";
    root = mkdtemp(tmpl);
    config = root + "/config";
    start = root + "/start";
    projects = root + "/projects";
    for (const std::string& d : {config, start, projects}) std::filesystem::create_directories(d);
    log = root + "/calls.log";
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("VEXO_TEST_LOG", log.c_str(), 1);
    std::filesystem::current_path(start);
  }
  ~World() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(root, ec);
  }
  // A settings file naming the seven required modules (none of which is
  // built in the tests) and then the given extensions.
  std::string Settings(const std::vector<std::string>& extensions, const std::string& more = "") const {
    std::string text = "[Extensions]\n";
    const char* required[] = {"QVGED.DLL", "QVDED.DLL", "QVSCRIPT.DLL", "QVGR.DLL",
                              "QVGRA.DLL", "QVGR2.DLL", "QVTED.DLL"};
    int n = 1;
    for (const char* r : required) text += "Extension" + std::to_string(n++) + "=" + r + "\n";
    for (const std::string& e : extensions) text += "Extension" + std::to_string(n++) + "=" + e + "\n";
    text += "[Paths]\nProjects=" + projects + "/\nDataSheets=" + projects + "/\nScripts=" +
            projects + "/\nGraphSheets=" + projects + "/\n";
    return text + more;
  }
};

// The application object, recording its steps and what the status line
// showed while the window was being shown.
class TestApp : public CVexoApp {
 public:
  TestApp(int& argc, char** argv) : CVexoApp(argc, argv) {}
  std::vector<std::string> steps;
  std::string statusWhileShowing;

 protected:
  void OnStep(const char* step) override;
};

// Arguments that live as long as the application object needs them.
struct Args {
  std::vector<std::string> words;
  std::vector<char*> argv;
  int argc = 0;
  explicit Args(std::vector<std::string> w) : words(std::move(w)) {
    words.insert(words.begin(), "vexo");
    for (std::string& s : words) argv.push_back(s.data());
    argv.push_back(nullptr);
    argc = static_cast<int>(words.size());
  }
};

// Where the tests' own extensions were built (the program's module folder).
inline std::string BinDir() { return VEXO_BIN_DIR; }

// The program with the data sheet editor, run for one test: the body runs
// inside the message loop and the program ends after it, whatever failed.
class RunningProgram {
 public:
  explicit RunningProgram(const World& w, const std::string& more = "") {
    WriteFile(w.start + "/VEXO.INI", w.Settings({}, more));
    static Args args({});
    app = std::make_unique<TestApp>(args.argc, args.argv.data());
    started = app->InitInstance();
  }
  void Run(const std::function<void(CMainFrame*)>& body) {
    ASSERT_TRUE(started);
    CMainFrame* frame = app->GetMainWindow();
    frame->setGeometry(0, 0, 1100, 800);
    QTimer::singleShot(0, frame, [this, frame, body] {
      body(frame);
      for (CQvDocument* d : QvGetOpenDocuments()) d->SetModifiedFlag(0);
      frame->close();
    });
    app->Run();
  }
  std::unique_ptr<TestApp> app;
  bool started = false;
};

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the real program (or the given copy of its starter) in the world's
// start folder.
inline Outcome RunVexo(const World& w, const QStringList& args, const std::string& program = BinDir() + "/vexo",
                       const QStringList& extraEnv = {}, int timeoutMs = 120000) {
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(w.start));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HOME"), QString::fromStdString(w.root));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(w.config));
  std::string runtime = w.root + "/run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
  for (const QString& pair : extraEnv) {
    const qsizetype eq = pair.indexOf('=');
    if (eq > 0) env.insert(pair.left(eq), pair.mid(eq + 1));
  }
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(program), args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {-1, p.readAllStandardOutput().toStdString(), "timed out"};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
          p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}
// The same with the environment's additions as (name, value) pairs.
inline Outcome RunVexo(const World& w, const QStringList& args, const std::string& program,
                       const std::vector<std::pair<QString, QString>>& more, int timeoutMs = 120000) {
  QStringList env;
  for (const auto& [key, value] : more) env << key + QLatin1Char('=') + value;
  return RunVexo(w, args, program, env, timeoutMs);
}

}  // namespace apptest
