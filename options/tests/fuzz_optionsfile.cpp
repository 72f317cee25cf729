// Fuzz target of the options file: the input is the whole file. Reading it
// takes only values the option store takes by hand, and a file read without
// a refusal writes back to a file that reads to the same options with no
// message.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fuzztarget.h"
#include "optdesc.h"
#include "optfile.h"
#include "optstore.h"
#include "paths.h"
#include "qvproj.h"
#include "reportcapture.h"

namespace {

// One folder for the run: the projects path and the settings file naming it.
const std::string& Folder() {
  // Never destroyed: the exit handler below still names it.
  static const std::string& dir = *new std::string([] {
    char pattern[] = "/tmp/vexo-fuzz-options-XXXXXX";
    std::string d = mkdtemp(pattern);
    std::ofstream(d + "/VEXO.INI") << "[Paths]\nProjects=" << d << "\n";
    SetPathsSettingsFile(d + "/VEXO.INI");
    QVPROJINIT();
    std::atexit([] {
      QVPROJEXIT();
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return d;
  }());
  return dir;
}

std::string FilePath() { return Folder() + "/zyopt.dft"; }

// An empty store but for the projects path, which names the folder.
void Reset() {
  FreeOptionStore();
  SetOptionString(OPT_PROJECTPATH, Folder().c_str());
}

void WriteFile(const std::string& bytes) {
  std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile() {
  std::ifstream in(FilePath(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Seed(const std::vector<std::pair<uint16_t, const char*>>& options) {
  Reset();
  for (const auto& [id, text] : options) SetOptionString(id, text);
  WriteOptionsFile();
  Reset();
  return ReadFile();
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {Seed({}), Seed({{4111, "15"}, {4125, "No prompt-w/o error"}, {4158, "8.5"}, {4075, "|||"}}),
          Seed({{4148, "a text of many letters for the options file"}, {4000, "1"}, {4031, "Blue"}})};
}

VEXO_FUZZ_INPUT(data, size) {
  ReportCapture reports;
  Reset();
  WriteFile(std::string(reinterpret_cast<const char*>(data), size));
  ReadOptionsFile();
  const auto stored = GetStoredOptions();
  // Each value is one the store takes as it stands.
  for (const auto& [id, text] : stored) {
    VEXO_FUZZ_CHECK(id >= 4000);
    VEXO_FUZZ_CHECK(ValidateAndStoreOption(id, text) == 1);
  }
  const bool refused = !reports.Texts().empty() &&
                       (reports.Texts().back().find(" is bad or has been damaged") != std::string::npos ||
                        reports.Texts().back().find(" is the wrong version") != std::string::npos ||
                        reports.Texts().back() == "A document serialization error occurred.");
  const std::string projects = GetPath(QV_PATH_PROJECTS);
  if (refused || projects != Folder()) return;
  reports.Clear();
  WriteOptionsFile();
  VEXO_FUZZ_CHECK(reports.Texts().empty());
  Reset();
  ReadOptionsFile();
  VEXO_FUZZ_CHECK(reports.Texts().empty());
  VEXO_FUZZ_CHECK(GetStoredOptions() == stored);
}
