// Loads the options module the way the program's loader would: its
// commands and option kinds are known as soon as it is loaded, before any
// entry point is called.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "qvtype.h"
#include "qvvalue.h"

namespace {

std::string ModulePath() {
  char self[4096] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/')) + "/libqvproj.so";
}

TEST(OptionsModuleLoad, LoadingRegistersTheCatalogueAndTheOptionKinds) {
  ASSERT_EQ(QvGetType("ANOVA"), nullptr);
  void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(QvGetType("ANOVA"), nullptr);
  EXPECT_NE(QvGetType("FuncEval"), nullptr);
  EXPECT_NE(QvGetType("OptionsGeneral"), nullptr);
  EXPECT_NE(QvGetType("PrintGraph"), nullptr);
  EXPECT_NE(dlsym(module, "QVPROJINIT"), nullptr);
  EXPECT_NE(dlsym(module, "BINDEXTENSIONS"), nullptr);
  EXPECT_NE(dlsym(module, "UNBINDEXTENSIONS"), nullptr);
  EXPECT_NE(QvFindValueRange("shareViolationList"), nullptr);
}

}  // namespace
