// The interpreter's host when it runs for the program: reports and output go
// to the current task's reporter and output, and pause and stop are the
// task's own.
#include "qvint_task.h"

#include <unordered_map>

#include "qvint_sheet.h"
#include "qvreport.h"
#include "qvtask.h"

namespace qvint {

namespace {

struct RunState {
  QvEvalContext context;
  int runs = 0;
  int hosts = 0;  // the task's TaskHosts alive
};

// The program's own (outside tasks, and on tasks between runs), and each
// task's while a run lives on it.
RunState& ProgramState() {
  static RunState s;
  return s;
}
std::unordered_map<const CQvTask*, RunState>& TaskStates() {
  static std::unordered_map<const CQvTask*, RunState> states;
  return states;
}

RunState& CurrentState() {
  if (const CQvTask* t = QvGetRunningTask()) {
    auto it = TaskStates().find(t);
    if (it != TaskStates().end()) return it->second;
  }
  return ProgramState();
}

}  // namespace

TaskHost::TaskHost() {
  if (const CQvTask* t = QvGetRunningTask()) {
    auto [it, made] = TaskStates().try_emplace(t);
    if (made) it->second.context = ProgramState().context;
    ++it->second.hosts;
  }
}

TaskHost::~TaskHost() {
  if (const CQvTask* t = QvGetRunningTask()) {
    auto it = TaskStates().find(t);
    if (it != TaskStates().end() && --it->second.hosts <= 0) TaskStates().erase(it);
  }
}

int& TaskHost::Runs() { return CurrentState().runs; }

QvEvalContext& task_context() { return CurrentState().context; }

void TaskHost::Report(const ScriptError& e) {
  if (e.id == kMsgAlreadyReported) return;
  CQvMessageReporter* reporter = QvGetReporter();
  if (!reporter) return;
  int id = e.id;
  std::vector<std::string> args = e.args;
  if (e.pos.incFile >= 0) {
    // The caller shows the text it checked; the included file's own place
    // goes into the message.
    id = kMsgInIncluded;
    args = {e.incFile + ":" + std::to_string(e.pos.incLine) + ":" + std::to_string(e.pos.incCol),
            error_format(e.id, e.args)};
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  reporter->Report(id, e.pos.line, e.pos.col, argv.data(), static_cast<int>(argv.size()));
}

void TaskHost::WriteLine(std::string_view text) {
  CQvReporter* out = QvGetOutput();
  if (!out) return;
  std::string line(text);
  const char* argv[] = {line.c_str()};
  // Through an insert, so that a '%' in the text is written as it stands.
  out->Write("%s", argv, 1);
}

void TaskHost::Poll(bool statement) {
  if (!QvIsInTask()) return;
  int r;
  // A paused (stepped) task gives up the processor at once, so that it runs
  // one statement per step.
  if (statement && QvTaskGetMode(QvGetCurrentTaskId()) == QV_TASK_STEPPED)
    r = QvTaskYieldNow();
  else
    r = QvTaskYield();
  if (r == -1) throw ScriptStopped{};
}

bool TaskHost::IsCommand(std::string_view name) { return command_known(name); }

int TaskHost::RunCommand(const CommandCall& call, std::string* error) {
  if (traceCommands) WriteLine(call.Text());
  return command_run(call, error);
}

}  // namespace qvint
