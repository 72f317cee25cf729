// Stands in for the command framework and the interpreter in start-up tests:
// it exports the entry points the utility library binds and records how it
// is called, so a test can check what reached it.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string g_calls;

// Each copy of this module appends its file name to the file named by
// QVUTL_TESTMOD_UNLOADS when it is unloaded, so a test sees the order in
// which the copies were freed.
__attribute__((destructor)) void RecordUnload() {
  const char* log = std::getenv("QVUTL_TESTMOD_UNLOADS");
  Dl_info info{};
  if (!log || !dladdr(reinterpret_cast<void*>(&RecordUnload), &info) || !info.dli_fname) return;
  if (std::FILE* f = std::fopen(log, "a")) {
    std::string name = info.dli_fname;
    name = name.substr(name.rfind('/') + 1);
    std::fprintf(f, "%s;", name.c_str());
    std::fclose(f);
  }
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) int QvCloseObject(void* object, int16_t discard,
                                                         int16_t mode, int16_t, int16_t kind,
                                                         int16_t notify, void*, int32_t) {
  g_calls += "close(" + std::to_string(object != nullptr) + "," + std::to_string(discard) + "," +
             std::to_string(mode) + "," + std::to_string(kind) + "," + std::to_string(notify) + ");";
  return 1;
}

__attribute__((visibility("default"))) int PROCESSHISTORYFILE(const char* file, void*, void (*)(uint32_t),
                                                              int, const char*) {
  g_calls += std::string("history(") + file + ");";
  return 0;
}

__attribute__((visibility("default"))) int COMMANDLINEPROCESSHISTORYFILE(
    const char* file, void* queue, void (*done)(uint32_t), int last, const char* status) {
  g_calls += std::string("script(") + file + "," + (queue ? "queue" : "none") + "," +
             std::to_string(last) + "," + status + ");";
  if (done && last) done(2);
  return 0;
}

__attribute__((visibility("default"))) const char* QvTestCalls() { return g_calls.c_str(); }
__attribute__((visibility("default"))) void QvTestReset() { g_calls.clear(); }
}
