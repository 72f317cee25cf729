// Stands in for the command framework and the interpreter in start-up tests:
// it exports the entry points the utility library binds and records how it
// is called, so a test can check what reached it.
#include <cstdint>
#include <string>

namespace {
std::string g_calls;
}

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
