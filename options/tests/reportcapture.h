// Collects every reported message text, so tests can assert the exact words
// a user would see.
#pragma once

#include <string>
#include <vector>

#include "qvreport.h"

class CaptureReporter : public CQvMessageReporter {
 public:
  int Write(const char* text, const char* const* args, int count) override {
    texts.push_back(QvFormatInsertsString(text ? text : "", args, count));
    return 1;
  }
  std::vector<std::string> texts;
};

// Installs a capturing reporter for the life of the object.
class ReportCapture {
 public:
  ReportCapture() : m_reporter(new CaptureReporter) {
    m_reporter->AddRef();
    m_old = QvGetGlobalReporter();
    if (m_old) m_old->AddRef();
    QvSetGlobalReporter(m_reporter);
  }
  ~ReportCapture() {
    QvSetGlobalReporter(m_old);
    if (m_old) m_old->Release();
    m_reporter->Release();
  }
  const std::vector<std::string>& Texts() const { return m_reporter->texts; }
  void Clear() { m_reporter->texts.clear(); }

 private:
  CaptureReporter* m_reporter;
  CQvMessageReporter* m_old = nullptr;
};
