// A project with the data system's types registered, a captured message
// reporter and the main context open; sheets are made through the exported
// functions as the interpreter makes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dscolmap.h"
#include "dscolumn.h"
#include "dscontext.h"
#include "dsexports.h"
#include "dssheet.h"
#include "qvexcept.h"
#include "qvmetadoc.h"
#include "qvreport.h"

// Keeps every text the reporter is handed.
class CaptureOutput : public CQvBufferReporter {
 public:
  std::vector<std::string> texts;
  int EmitText(std::string& text) override {
    texts.push_back(text);
    text.clear();
    return 1;
  }
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = new CaptureOutput;
    output_->AddRef();
    reporter_ = new CQvMessageReporter(output_);
    reporter_->AddRef();
    QvSetGlobalReporter(reporter_);
    ASSERT_EQ(OpenDsysContext(&context_, 1), 0);
  }
  void TearDown() override {
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context_);
    QvSetGlobalReporter(nullptr);
    reporter_->Release();
    output_->Release();
  }

  // A new sheet of the name; its id.
  int32_t NewSheet(const char* name) {
    int32_t id = -1;
    EXPECT_EQ(DSCreateSheet(context_, name, &id, 0), 0) << name;
    return id;
  }
  CQvDataSheet* Sheet(int32_t id) { return DSGetSheet(id); }

  // Names (or "-" for an empty position, "?" for a socket without column)
  // of columns 1..count.
  std::vector<std::string> Layout(CQvDataSheet* sheet) {
    std::vector<std::string> out;
    for (int16_t n = 1; n <= sheet->GetColumnCount(); ++n) {
      std::string name;
      sheet->GetColumnName(n, name);
      out.push_back(sheet->PeekColumn(n) ? name : "-");
    }
    return out;
  }

  int16_t context_ = 0;
  CaptureOutput* output_ = nullptr;
  CQvMessageReporter* reporter_ = nullptr;
};

// The message id a call raised, 0 when it raised nothing.
template <class F>
int RaisedId(F f, std::string* insert = nullptr) {
  try {
    f();
  } catch (const CQvException& e) {
    if (insert) *insert = e.GetArgCount() ? e.GetArg(0) : "";
    return e.GetMessageId();
  }
  return 0;
}
