// The main of the test programs that drive the program's windows: they need
// the window layer's application object, offscreen unless a platform is
// chosen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "uiapp.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  vexo::ui::CUiApp app(argc, argv);
  return RUN_ALL_TESTS();
}
