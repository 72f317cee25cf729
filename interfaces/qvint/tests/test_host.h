// A host that keeps what a run sends out, for tests of the language on its
// own: output lines, reports, and the command statements that reached it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "qvint_core.h"

struct RecordingHost : qvint::Host {
  std::vector<std::string> lines;
  std::vector<qvint::ScriptError> reports;
  std::vector<qvint::CommandCall> calls;
  std::set<std::string> commands;  // lower-case names that are commands
  int failCommand = -1;            // index of the call that fails
  long polls = 0;
  long stopAfterPolls = -1;
  bool echoCommands = false;  // each command also becomes an output line "> text"

  void Report(const qvint::ScriptError& e) override { reports.push_back(e); }
  void WriteLine(std::string_view text) override { lines.emplace_back(text); }
  void Poll(bool) override {
    ++polls;
    if (stopAfterPolls >= 0 && polls >= stopAfterPolls) throw qvint::ScriptStopped{};
  }
  bool IsCommand(std::string_view name) override {
    return commands.count(qvint::vars_key(name)) != 0;
  }
  int RunCommand(const qvint::CommandCall& call, std::string* error) override {
    calls.push_back(call);
    if (echoCommands) lines.push_back("> " + call.Text());
    if (static_cast<int>(calls.size()) - 1 == failCommand) {
      *error = "the command failed";
      return 1;
    }
    return 0;
  }
};
