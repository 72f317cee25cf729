/*
 * Hands out process-wide numbers for names, counting up from 0xC000, with one mutex guarding both
 * directions of the lookup.
 */
#include "messages.h"

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace vexo::win {

namespace {
struct Registry {
  // Held by each public function for its whole lookup; names are only appended, so a number stays
  // valid.
  std::mutex lock;
  std::map<std::string, unsigned> byName;  // upper-cased names
  std::vector<std::string> names;          // index = id - 0xC000
};
Registry& Get() {
  static Registry r;
  return r;
}
std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}
constexpr unsigned kFirst = 0xC000, kLast = 0xFFFF;
}  // namespace

unsigned RegisterWindowMessage(const std::string& name) {
  if (name.empty()) return 0;
  Registry& r = Get();
  std::lock_guard<std::mutex> g(r.lock);
  std::string key = Upper(name);
  auto it = r.byName.find(key);
  if (it != r.byName.end()) return it->second;
  // The range holds 0x4000 names; after that a new name gets 0, while known ones are still found
  // above.
  if (kFirst + r.names.size() > kLast) return 0;
  unsigned id = kFirst + static_cast<unsigned>(r.names.size());
  r.names.push_back(name);
  r.byName.emplace(key, id);
  return id;
}

unsigned FindRegisteredMessage(const std::string& name) {
  Registry& r = Get();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.byName.find(Upper(name));
  return it == r.byName.end() ? 0 : it->second;
}

std::string RegisteredMessageName(unsigned id) {
  Registry& r = Get();
  std::lock_guard<std::mutex> g(r.lock);
  // The lower bound is tested first because the unsigned subtraction would wrap for smaller ids.
  if (id < kFirst || id - kFirst >= r.names.size()) return {};
  return r.names[id - kFirst];
}

}  // namespace vexo::win
