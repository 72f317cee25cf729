// An output that keeps every text it is given, installed as the global
// output (with a fresh message reporter writing to it) for one test.
#pragma once

#include <string>
#include <vector>

#include "qvreport.h"

class CaptureOutput : public CQvBufferReporter {
 public:
  int EmitText(std::string& text) override {
    texts.push_back(text);
    text.clear();
    return 1;
  }
  std::vector<std::string> texts;
};

struct ScopedCapture {
  CaptureOutput* output = new CaptureOutput;
  CQvMessageReporter* reporter = new CQvMessageReporter(nullptr);
  ScopedCapture() {
    output->AddRef();
    reporter->AddRef();
    QvSetGlobalOutput(output);
    QvSetGlobalReporter(reporter);
  }
  ~ScopedCapture() {
    QvSetGlobalReporter(nullptr);
    QvSetGlobalOutput(nullptr);
    reporter->Release();
    output->Release();
  }
  const std::vector<std::string>& texts() const { return output->texts; }
};
