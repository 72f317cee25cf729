// The interpreter's host when it runs for the program: reports and output go
// to the current task's reporter and output, and pause and stop are the
// task's own.
#include "qvint_task.h"

#include <unordered_map>

#include "qvint.h"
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

const QvDllBinding* g_dll = nullptr;

QvDllValue ToDll(const Value& v, size_t index, const std::string& name) {
  QvDllValue out;
  if (const double* d = std::get_if<double>(&v)) {
    out.number = *d;
  } else if (const std::string* t = std::get_if<std::string>(&v)) {
    out.kind = QvDllValue::kText;
    out.text = *t;
  } else if (const TextColPtr* c = std::get_if<TextColPtr>(&v)) {
    out.kind = QvDllValue::kTexts;
    out.texts = **c;
  } else {
    throw Fault{kMsgArgType, {std::to_string(index + 1), name, KindName(v)}};
  }
  return out;
}

Value FromDll(QvDllValue& v) {
  if (v.kind == QvDllValue::kText) return std::move(v.text);
  if (v.kind == QvDllValue::kTexts) return std::make_shared<TextColumn>(std::move(v.texts));
  return FromResult(v.number);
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

int TaskHost::DllArgCount(const std::string& name) {
  return g_dll && g_dll->argCount ? g_dll->argCount(name.c_str()) : -1;
}

Value TaskHost::CallDll(const std::string& name, std::vector<Value>& args) {
  if (!g_dll || !g_dll->call) throw Fault{kMsgNoFunction, {name}};
  std::vector<QvDllValue> values;
  for (size_t i = 0; i < args.size(); ++i) values.push_back(ToDll(args[i], i, name));
  double result = 0;
  std::string error;
  if (!g_dll->call(name.c_str(), values, &result, &error)) {
    // Without a reason the facility has reported it already.
    if (error.empty()) throw Fault{kMsgAlreadyReported, {}};
    throw Fault{kMsgGeneric, {error}};
  }
  for (size_t i = 0; i < args.size() && i < values.size(); ++i) args[i] = FromDll(values[i]);
  return FromResult(result);
}

int TaskHost::RunCommand(const CommandCall& call, std::string* error) {
  if (traceCommands) WriteLine(call.Text());
  return command_run(call, error);
}

}  // namespace qvint

void QvBindDllCalls(const QvDllBinding* binding) { qvint::g_dll = binding; }
