// Program objects and the interpreter's entry points.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <unordered_map>

#include "exceptions.h"
#include "qvexcept.h"
#include "qvint.h"
#include "qvint_lex.h"
#include "qvint_task.h"
#include "qvqueue.h"
#include "qvreport.h"
#include "qvtask.h"

using namespace qvint;

namespace {

constexpr int kMsgInternal = 75;
constexpr int kMsgNoMemory = 45504;
constexpr int kMsgCannotOpen = -24;
constexpr int kMsgNotFound = -27;
constexpr uint32_t kTraceCommands = 0x01;

struct Program : QvProgram {
  const void* owner = nullptr;
  uint32_t flags = 0;
  std::shared_ptr<const Compiled> prepared;
  bool running = false;
};

// Compiled code is handed out as 32-bit handles: callers keep it in a 32-bit
// slot. A run holds its own reference, so freeing the handle meanwhile is
// harmless.
struct CodeTable {
  std::unordered_map<uint32_t, std::shared_ptr<const Compiled>> code;
  uint32_t next = 1;
};

CodeTable& Codes() {
  static CodeTable t;
  return t;
}

uint32_t AddCode(std::unique_ptr<Compiled> c) {
  CodeTable& t = Codes();
  while (t.next == 0 || t.code.count(t.next)) ++t.next;
  uint32_t h = t.next++;
  t.code.emplace(h, std::shared_ptr<const Compiled>(std::move(c)));
  return h;
}

int g_initCount = 0;

void ReportPlain(int id, int line, int col, const std::vector<std::string>& args) {
  CQvMessageReporter* reporter = QvGetReporter();
  if (!reporter) return;
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  reporter->Report(id, line, col, argv.data(), static_cast<int>(argv.size()));
}

// Runs compiled code and reports how it ended; answers 0 or the message id.
int RunCompiled(const Compiled& code, uint32_t flags) {
  TaskHost host;
  host.traceCommands = (flags & kTraceCommands) != 0;
  try {
    vm_run(code, host);
    return 0;
  } catch (const ScriptError& e) {
    host.Report(e);
    return e.id;
  } catch (const ScriptStopped& s) {
    ReportPlain(kMsgUserBreak, s.pos.line, s.pos.col, {});
    return kMsgUserBreak;
  } catch (const std::bad_alloc&) {
    ReportPlain(kMsgNoMemory, 0, 0, {});
    return kMsgNoMemory;
  } catch (const CMemoryException&) {
    ReportPlain(kMsgNoMemory, 0, 0, {});
    return kMsgNoMemory;
  }
}

// Compiles; reports the error and answers null when the text has one.
std::unique_ptr<Compiled> Compile(std::string_view text, const CheckOptions& opt) {
  TaskHost host;
  try {
    return parse_program(text, opt, host);
  } catch (const ScriptError& e) {
    host.Report(e);
  } catch (const std::bad_alloc&) {
    ReportPlain(kMsgNoMemory, 0, 0, {});
  }
  return nullptr;
}

// The file each task is running, for those who report where a message came
// from.
std::map<const CQvTask*, std::string>& RunningFiles() {
  static std::map<const CQvTask*, std::string> files;
  return files;
}

struct RunningFile {
  explicit RunningFile(const std::string& path) : task(QvGetRunningTask()) {
    auto [it, made] = RunningFiles().try_emplace(task, path);
    owner = made;
  }
  ~RunningFile() {
    if (owner) RunningFiles().erase(task);
  }
  const CQvTask* task;
  bool owner;
};

// Reads, checks and runs a script file on the current task; true on success.
bool RunFileNow(const std::string& path) {
  namespace fs = std::filesystem;
  RunningFile running(path);
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    ReportPlain(kMsgNotFound, 0, 0, {path});
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    ReportPlain(kMsgCannotOpen, 0, 0, {path});
    return false;
  }
  CheckOptions opt;
  opt.sourceName = path;
  opt.baseDir = fs::path(path).parent_path().string();
  std::string content = text.str();
  std::unique_ptr<Compiled> code = Compile(content, opt);
  return code && RunCompiled(*code, 0) == 0;
}

// ---------------------------------------------------------------- file runs on tasks

// A file run's record, counted: whoever runs it (a task, or a queue's
// request) holds it, and the waiter hears of the run exactly once, when it
// ends or when its record goes without its run having ended (a queue task
// removed before or while it ran).
struct FileRun : CQvObject {
  std::string path;
  uintptr_t statusKey = 0;
  bool dropStatus = false;
  bool success = false;
  bool ended = false;
  QvHistoryCompletion historyDone = nullptr;
  uint32_t historyValue = 0;
  QvScriptFileDone fileDone = nullptr;
  void* fileArg = nullptr;

  void End(bool completed) {
    if (ended) return;
    ended = true;
    if (dropStatus) QvSetStatusText(reinterpret_cast<const void*>(statusKey), "", 0);
    if (historyDone) historyDone(historyValue);
    if (fileDone) fileDone(fileArg, completed && success ? 1 : 0);
  }
  ~FileRun() override { End(false); }
};

int16_t FileRunBody(QvTaskId id, QV_TASK_CREATE*) {
  auto* run = reinterpret_cast<FileRun*>(id);
  run->success = RunFileNow(run->path);
  return QV_TASK_BODY_DONE;
}

// A run on a task of its own: the task holds the record until it ends.
void FileRunEnd(uintptr_t data, int16_t completed) {
  auto* run = reinterpret_cast<FileRun*>(data);
  run->End(completed == 1);
  run->Release();
}

// A run posted to a request queue: the queue's task runs it, after the
// requests posted before it; the request holds the record.
void QueuedFileRun(CQvObject* object) {
  auto* run = static_cast<FileRun*>(object);
  run->success = RunFileNow(run->path);
  run->End(true);
}

bool StartFileRun(FileRun* made, const char* statusText, CQvRequestQueue* queue = nullptr) {
  CQvRef<FileRun> run(made);
  auto clearStatus = [&] {
    if (statusText && run->statusKey)
      QvSetStatusText(reinterpret_cast<const void*>(run->statusKey), "", 0);
  };
  if (statusText && run->statusKey)
    QvSetStatusText(reinterpret_cast<const void*>(run->statusKey), statusText, 1);
  if (queue) {
    if (!queue->PostObjectCall(&QueuedFileRun, run.get(), nullptr, 0, QvGetOutput(),
                               QvGetReporter(), nullptr)) {
      // Refused: the caller hears it from the answer, not from the waiter.
      run->ended = true;
      clearStatus();
      return false;
    }
    return true;
  }
  run->AddRef();  // the task's
  int r = QvCreateTask(&FileRunBody, nullptr, nullptr, reinterpret_cast<QvTaskId>(run.get()), 0,
                       &FileRunEnd, reinterpret_cast<uintptr_t>(run.get()), QV_TASK_CONTINUOUS,
                       QV_TASK_CONCURRENT);
  if (r != 0) {
    run->ended = true;
    run->Release();
    clearStatus();
    ReportPlain(r, 0, 0, {});
    return false;
  }
  return true;
}

// Keys of the status texts of history runs: 2 is the last command-line file
// (its completion may close the program), others count up from 3.
uint32_t g_nextHistoryKey = 3;

int StartHistoryRun(const char* fileName, void* queue, QvHistoryCompletion done, int lastFile,
                    const char* statusText) {
  if (!fileName) return 0;
  auto* run = new FileRun;
  run->path = fileName;
  uint32_t key = lastFile ? 2u : g_nextHistoryKey++;
  if (g_nextHistoryKey < 3) g_nextHistoryKey = 3;
  run->statusKey = key;
  run->historyDone = done;
  run->historyValue = key;
  // The completion routine drops the status text of its key.
  run->dropStatus = done == nullptr;
  return StartFileRun(run, statusText, static_cast<CQvRequestQueue*>(queue)) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- start-up

extern "C" int QVINTINIT() {
  // The data-sheet commands run here from the first start on.
  if (g_initCount == 0) QvStartCommandExecutor();
  return ++g_initCount;
}

const char* QvGetRunningScriptFile() {
  auto it = RunningFiles().find(QvGetRunningTask());
  return it == RunningFiles().end() ? nullptr : it->second.c_str();
}

extern "C" void QVINTEXIT() {
  if (g_initCount > 0 && --g_initCount == 0) QvStopCommandExecutor();
}

extern "C" int PROCESSHISTORYFILE(const char* fileName, void* requestQueue,
                                  QvHistoryCompletion done, int lastFile, const char* statusText) {
  return StartHistoryRun(fileName, requestQueue, done, lastFile, statusText);
}

extern "C" int COMMANDLINEPROCESSHISTORYFILE(const char* fileName, void* requestQueue,
                                             QvHistoryCompletion done, int lastFile,
                                             const char* statusText) {
  return StartHistoryRun(fileName, requestQueue, done, lastFile, statusText);
}

extern "C" int QvIsScriptName(const char* name) {
  if (!name) return 0;
  std::string key = vars_key(name);
  return (lex_is_keyword(key) || fn_find(key) >= 0) ? 1 : 0;
}

// ---------------------------------------------------------------- program objects

int QvNewProgram(QvProgram** slot, int, const void* owner, int) {
  if (!slot) return kMsgInternal;
  auto* p = new (std::nothrow) Program;
  if (!p) return kMsgNoMemory;
  p->owner = owner;
  *slot = p;
  return 0;
}

int QvDeleteProgram(QvProgram** slot, int, const void* owner) {
  if (!slot || !*slot) return 0;
  auto* p = static_cast<Program*>(*slot);
  if (p->owner != owner || p->running) return kMsgInternal;
  if (p->m_dwCompiled) Codes().code.erase(p->m_dwCompiled);
  delete p;
  *slot = nullptr;
  return 0;
}

int QvCheckProgram(QvProgram* program, const char* text, uint32_t* code) {
  if (code) *code = 0;
  if (!program || !text) return 0;
  std::unique_ptr<Compiled> compiled = Compile(text, CheckOptions{});
  if (!compiled) return 0;
  uint32_t h = AddCode(std::move(compiled));
  if (code) *code = h;
  return 1;
}

int QvFreeCompiled(QvProgram* program, uint32_t* slot) {
  if (!slot || !*slot) return 0;
  Codes().code.erase(*slot);
  if (program && program->m_dwCompiled == *slot) program->m_dwCompiled = 0;
  *slot = 0;
  return 0;
}

int QvResetProgram(QvProgram* program) {
  if (!program) return kMsgInternal;
  auto* p = static_cast<Program*>(program);
  if (p->running) return kMsgInternal;
  p->prepared.reset();
  p->m_nRun = 0;
  return 0;
}

int QvPrepareProgram(QvProgram* program, uint32_t code) {
  if (!program) return kMsgInternal;
  auto* p = static_cast<Program*>(program);
  auto it = Codes().code.find(code);
  if (it == Codes().code.end() || p->running) return kMsgInternal;
  p->prepared = it->second;
  return 0;
}

int QvRunProgram(QvProgram* program, int32_t* result) {
  if (result) *result = kMsgInternal;
  if (!program) return kMsgInternal;
  auto* p = static_cast<Program*>(program);
  if (!p->prepared || p->running) return kMsgInternal;
  std::shared_ptr<const Compiled> code = p->prepared;
  p->running = true;
  int r = RunCompiled(*code, p->flags);
  p->running = false;
  p->m_nRun = r;
  if (result) *result = r;
  return r;
}

uint32_t QvGetRunFlags(QvProgram* program) {
  return program ? static_cast<Program*>(program)->flags : 0;
}

uint32_t QvSetRunFlags(QvProgram* program, uint32_t flags) {
  if (!program) return 0;
  auto* p = static_cast<Program*>(program);
  uint32_t old = p->flags;
  p->flags = flags;
  return old;
}

int QvExecuteScriptText(const char* text) {
  if (!text) return -1;
  std::unique_ptr<Compiled> code = Compile(text, CheckOptions{});
  if (!code) return -1;
  return RunCompiled(*code, 0) == 0 ? 0 : -1;
}

namespace {

// A run of script text on a task of its own; the task holds the record.
struct TextRun : CQvObject {
  std::unique_ptr<Compiled> code;
  QvScriptFileDone done = nullptr;
  void* arg = nullptr;
  bool success = false;
  bool ended = false;
  void End(bool completed) {
    if (ended) return;
    ended = true;
    if (done) done(arg, completed && success ? 1 : 0);
  }
  ~TextRun() override { End(false); }
};

int16_t TextRunBody(QvTaskId id, QV_TASK_CREATE*) {
  auto* run = reinterpret_cast<TextRun*>(id);
  run->success = RunCompiled(*run->code, 0) == 0;
  return QV_TASK_BODY_DONE;
}

void TextRunEnd(uintptr_t data, int16_t completed) {
  auto* run = reinterpret_cast<TextRun*>(data);
  run->End(completed == 1);
  run->Release();
}

}  // namespace

uintptr_t QvStartScriptText(const char* text, CQvReporter* output, CQvMessageReporter* reporter,
                            QvScriptFileDone done, void* arg) {
  if (!text) return 0;
  CQvRef<TextRun> run(new TextRun);
  {
    // The check reports where the run will.
    CQvRef<CQvReporter> oldOutput(QvGetOutput());
    CQvRef<CQvMessageReporter> oldReporter(QvGetReporter());
    if (output) QvSetOutput(output);
    if (reporter) QvSetReporter(reporter);
    QvOnExit restore([&] {
      if (reporter) QvSetReporter(oldReporter.get());
      if (output) QvSetOutput(oldOutput.get());
    });
    run->code = Compile(text, CheckOptions{});
  }
  if (!run->code) return 0;
  run->done = done;
  run->arg = arg;
  run->AddRef();  // the task's
  const QvTaskId id = reinterpret_cast<QvTaskId>(run.get());
  int r = QvCreateTaskEx(&TextRunBody, nullptr, nullptr, id, 0, &TextRunEnd,
                         reinterpret_cast<uintptr_t>(run.get()), QV_TASK_CONTINUOUS,
                         QV_TASK_CONCURRENT, output ? output : QvGetOutput(),
                         reporter ? reporter : QvGetReporter(), nullptr);
  if (r != 0) {
    run->ended = true;
    run->Release();
    ReportPlain(r, 0, 0, {});
    return 0;
  }
  return id;
}

int QvRunScriptFile(const char* path, const char* statusText, QvScriptFileDone done, void* arg) {
  if (!path) return 0;
  auto* run = new FileRun;
  run->path = path;
  run->statusKey = reinterpret_cast<uintptr_t>(run);
  run->dropStatus = statusText != nullptr;
  run->fileDone = done;
  run->fileArg = arg;
  return StartFileRun(run, statusText) ? 1 : 0;
}

// ---------------------------------------------------------------- variables

int QvGetIntVariable(const char* name, int32_t* value) {
  if (!name) return 0;
  const Value* v = vars_find(name);
  if (!v || v->index() != kNumber) return 0;
  double d = std::get<double>(*v);
  if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0) return 0;
  if (value) *value = static_cast<int32_t>(d);
  return 1;
}

int QvGetStringVariable(const char* name, std::string* text) {
  if (!name) return 0;
  const Value* v = vars_find(name);
  if (!v || v->index() != kText) return 0;
  if (text) *text = std::get<std::string>(*v);
  return 1;
}

int QvClearVariable(const char* name) {
  if (!name || !vars_find(name)) return 0;
  vars_clear(name);
  return 1;
}

// ---------------------------------------------------------------- value blocks

QvFloatBlock* QvAllocFloatBlock(size_t n, int mustSucceed) {
  void* mem = nullptr;
  if (n <= (SIZE_MAX - sizeof(QvFloatBlock)) / sizeof(float) && n <= UINT32_MAX)
    mem = std::calloc(1, sizeof(QvFloatBlock) + n * sizeof(float));
  if (!mem) {
    if (mustSucceed) throw CMemoryException();
    return nullptr;
  }
  auto* b = static_cast<QvFloatBlock*>(mem);
  b->count = static_cast<uint32_t>(n);
  return b;
}

void QvFreeFloatBlock(QvFloatBlock* block) { std::free(block); }
