// Fonts and images need an application object: one for the whole test run,
// offscreen unless a platform is chosen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

namespace {

class QtApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QGuiApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "qvgraph-tests";
    static char* argv[] = {name, nullptr};
    m_app = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    delete m_app;
    m_app = nullptr;
  }

 private:
  QGuiApplication* m_app = nullptr;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace
