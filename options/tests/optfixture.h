// A started options module over a private temporary folder, with every
// report captured. Each test runs in its own process.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "optstore.h"
#include "paths.h"
#include "qvproj.h"
#include "reportcapture.h"

class OptionsTest : public ::testing::Test {
 protected:
  // The order matters. The working directory moves into the new folder so that relative names
  // resolve there, and the settings file is named before the module starts. Emptying the store
  // after the start lets each test begin from the defaults.
  void SetUp() override {
    // An array and not a literal, because mkdtemp overwrites the X characters in place with the
    // name it made.
    char pattern[] = "/tmp/vexo-options-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    m_oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    settings = dir + "/VEXO.INI";
    SetPathsSettingsFile(settings);
    ASSERT_EQ(QVPROJINIT(), 1);
    FreeOptionStore();
    QvBindOptionListeners(nullptr);
  }
  // The old working directory is restored before the folder is deleted, so the process is not left
  // standing in a removed directory.
  void TearDown() override {
    FreeOptionStore();
    QvBindOptionListeners(nullptr);
    QVPROJEXIT();
    SetPathsSettingsFile("");
    std::filesystem::current_path(m_oldCwd);
    std::filesystem::remove_all(dir);
  }

  std::string MakeDir(const std::string& name) {
    std::string path = dir + "/" + name;
    std::filesystem::create_directories(path);
    return path;
  }
  void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // A missing file gives an empty vector, the same as an empty file; check existence separately
  // where the difference matters.
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Gives the option's current text, which is the default when nothing is stored, as the tests
  // rely on. The marker remains if the call leaves the text untouched.
  static std::string Option(uint16_t id) {
    std::string text = "<none>";
    GetOptionString(id, text);
    return text;
  }

  std::string dir;
  std::string settings;
  ReportCapture reports;

 private:
  std::filesystem::path m_oldCwd;
};
