/*
 * Runs the page tests without a display and keeps every text the message reporters would show in a
 * box, so that no box halts a run and a test can compare what was reported.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qvreport.h"
#include "uiapp.h"
#include "uicmd.h"
#include "uimsgbox.h"

// What the reporters showed.
std::vector<std::string> g_reported;

namespace {
int Capture(const char* text, unsigned, unsigned) {
  g_reported.emplace_back(text ? text : "");
  return static_cast<int>(vexo::ui::ID_OK);
}
}  // namespace

int main(int argc, char** argv) {
  // The final 0 leaves a platform already set in the environment alone; Qt reads it when the
  // application object is made.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  vexo::ui::CUiApp app(argc, argv);
  QvSetMessageBoxFunction(&Capture);
  CQvRef<CQvMessageBoxReporter> output(new CQvMessageBoxReporter(0xFFFF));
  CQvRef<CQvMessageReporter> reporter(new CQvMessageReporter(output.get(), 0xFFFF));
  QvSetGlobalOutput(output.get());
  QvSetGlobalReporter(reporter.get());
  const int result = RUN_ALL_TESTS();
  QvSetGlobalReporter(nullptr);
  QvSetGlobalOutput(nullptr);
  return result;
}
