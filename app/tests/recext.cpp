// An extension of the tests' own: it records every call of the extension
// protocol, with what it sees of the program at that moment, in the file
// the environment's VEXO_TEST_LOG names.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "modentry.h"
#include "modload.h"
#include "modules.h"
#include "qvinit.h"

namespace {
std::unique_ptr<CDynLinkLibrary> g_node;

void Record(const std::string& what) {
  const char* path = std::getenv("VEXO_TEST_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %s\n", REC_NAME, what.c_str());
    std::fclose(f);
  }
}
// Loading the module is the first thing it can tell.
struct LoadRecord {
  LoadRecord() { Record("load"); }
} g_loadRecord;

// Whether the options file is on disk yet, where the settings file says.
std::string OptionsFileState() {
  const char* path = std::getenv("VEXO_TEST_OPTIONS_FILE");
  if (!path) return "";
  FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f ? " options-file-written" : " options-file-missing";
}
}  // namespace

extern "C" {
void INITQVEXTENSION() {
  // Joins the chain of modules, as every extension does at its start.
  g_node = std::make_unique<CDynLinkLibrary>(
      REC_NAME, nullptr, QvGetModuleOf(reinterpret_cast<const void*>(&INITQVEXTENSION)));
  Record(std::string("INITQVEXTENSION utility=") + (QvGetStartupCount() > 0 ? "up" : "down"));
}

int16_t BINDEXTENSIONS(void* broadcast) {
  Record(std::string("BINDEXTENSIONS ") + (broadcast ? "broadcast" : "none"));
  return 1;
}

int16_t UNBINDEXTENSIONS(void*) {
  Record("UNBINDEXTENSIONS" + OptionsFileState());
  return 1;
}

void* BINDGEDEXTENSIONS(void* registry) {
  Record("BINDGEDEXTENSIONS");
  return registry;
}

void EXITQVEXTENSION() {
  Record(std::string("EXITQVEXTENSION utility=") + (QvGetStartupCount() > 0 ? "up" : "down"));
  g_node.reset();
}
}
