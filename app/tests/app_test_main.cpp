/*
 * Runs the tests and defines the hook that records the application's steps.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app_fixture.h"
#include "mainframe.h"

void apptest::TestApp::OnStep(const char* step) {
  steps.emplace_back(step);
  if (std::string(step) == "dde")
    if (CMainFrame* frame = GetMainWindow()) statusWhileShowing = frame->GetMessageText().toStdString();
}

// A QT_QPA_PLATFORM already set in the environment is kept, as setenv's last argument is 0.
int main(int argc, char** argv) {
  // The program's windows are drawn offscreen in the tests.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
