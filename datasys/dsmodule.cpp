/*
 * Answers a default argument text and a cached option.
 */
#include "dsmodule.h"

#include "dsoptions.h"
#include "qvcommand.h"

namespace {
int16_t g_autoload = 1;
constexpr int16_t kAutoloadDS = 4010;
}  // namespace

int16_t GetEndEntryDefault(std::string& text) {
  text = std::to_string(QvGetHistoryCount());
  return 1;
}

int16_t GetAutoloadDataSheets() {
  int16_t value = 0;
  // A successful read overwrites whatever SetAutoloadDataSheets stored; a failed one keeps it.
  if (vexo::datasys::GetOptionInt(kAutoloadDS, &value) == 1) g_autoload = value;
  return g_autoload;
}

int16_t SetAutoloadDataSheets(int16_t value) {
  int16_t old = g_autoload;
  g_autoload = value;
  return old;
}
