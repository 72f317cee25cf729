// The interpreter's host when it runs for the program: reports and output go
// to the current task's reporter and output, and pause and stop are the
// task's own.
#include "qvint_task.h"

#include "qvreport.h"
#include "qvtask.h"

namespace qvint {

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
