#pragma once

#include "qvint_core.h"

struct QvEvalContext;

namespace qvint {

// A run on behalf of the program. While one lives on a task, that task has
// an evaluation context and a count of runs of its own, so runs on tasks
// that interleave at their yields see neither each other's context nor each
// other's nesting; a task's first run starts in the program's context.
class TaskHost : public Host {
 public:
  TaskHost();
  ~TaskHost() override;
  TaskHost(const TaskHost&) = delete;
  TaskHost& operator=(const TaskHost&) = delete;
  void Report(const ScriptError& e) override;
  void WriteLine(std::string_view text) override;
  void Poll(bool statement) override;
  bool IsCommand(std::string_view name) override;
  int RunCommand(const CommandCall& call, std::string* error) override;
  Value ReadColumn(const std::string& ref) override;
  bool ReadColumnInPlace(const std::string& ref, ColumnBlocks* out) override;
  void WriteColumn(const std::string& ref, Value v) override;
  int DllArgCount(const std::string& name) override;
  Value CallDll(const std::string& name, std::vector<Value>& args) override;
  int& Runs() override;

  bool traceCommands = false;
  // The sheet column references name; -1: the evaluation context's.
  int32_t sheet = -1;
};

// The evaluation context of the running task's runs, or the program's.
QvEvalContext& task_context();

// The command framework's side of command statements (qvint_command.cpp).
bool command_known(std::string_view name);
// 0 when the command ran; otherwise *error says why, or is empty when the
// framework has reported it.
int command_run(const CommandCall& call, std::string* error);

}  // namespace qvint

// The data-sheet commands' executor (qvint_exec.cpp), started and stopped
// with the interpreter.
void QvStartCommandExecutor();
void QvStopCommandExecutor();
