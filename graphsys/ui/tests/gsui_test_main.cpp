#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dsstartup.h"
#include "gsinit.h"
#include "qvint.h"
#include "qvreport.h"
#include "uiapp.h"
#include "uicmd.h"

// What the message boxes showed, for the tests to read.
std::vector<std::string> g_reported;

namespace {
int Capture(const char* text, unsigned, unsigned) {
  g_reported.emplace_back(text ? text : "");
  return static_cast<int>(vexo::ui::ID_OK);
}
}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  vexo::ui::CUiApp app(argc, argv);
  QvSetMessageBoxFunction(&Capture);
  // As the program does: reported messages end in message boxes.
  CQvRef<CQvMessageBoxReporter> output(new CQvMessageBoxReporter(0xFFFF));
  CQvRef<CQvMessageReporter> reporter(new CQvMessageReporter(output.get(), 0xFFFF));
  QvSetGlobalOutput(output.get());
  QvSetGlobalReporter(reporter.get());
  QVINTINIT();
  QVDATASYSINIT();
  QVGRAPHSYSINIT();
  int result = RUN_ALL_TESTS();
  QVGRAPHSYSEXIT();
  QVDATASYSEXIT();
  QVINTEXIT();
  QvSetGlobalReporter(nullptr);
  QvSetGlobalOutput(nullptr);
  return result;
}
