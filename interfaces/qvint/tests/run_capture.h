// What a run writes and reports through the utility library's real output and
// message reporter, kept for the tests to read; and the clock the runs use.
#pragma once

#include <string>
#include <vector>

#include "qvreport.h"
#include "qvtask.h"

class CaptureOutput : public CQvBufferReporter {
 public:
  std::vector<std::string> texts;
  int EmitText(std::string& text) override {
    texts.push_back(text);
    text.clear();
    return 1;
  }
};

struct Reported {
  int id, line, col;
  std::vector<std::string> args;
};

// Records each report (id, the two report values, the inserts) before the
// base reporter formats it into its target.
class RecordingReporter : public CQvMessageReporter {
 public:
  explicit RecordingReporter(CQvReporter* target) : CQvMessageReporter(target, 0xFFFF) {}
  std::vector<Reported> reports;
  int Report(int id, int v1, int v2, const char* const* args, int count) override {
    Reported r{id, v1, v2, {}};
    for (int i = 0; i < count; ++i) r.args.emplace_back(args[i]);
    reports.push_back(r);
    return CQvMessageReporter::Report(id, v1, v2, args, count);
  }
};

// A clock that moves on at every reading, so that slices end quickly.
class SteppingClock : public CQvTaskHost {
 public:
  uint32_t tick = 1000;
  uint32_t GetTickCount() override { return tick += 40; }
};
