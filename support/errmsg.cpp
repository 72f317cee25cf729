/*
 * Serves numbered message texts from a table embedded in the binary at build time. The first
 * lookup parses the embedded bytes into rows sorted by string id, and later lookups binary-search
 * those same rows, which do not change again. The buffer copy and the callback given to the module
 * chain both go through QvFindMessageString, so they fold negative ids alike. Lookups work without
 * QVERRMSGINIT, which adds the texts to the chain.
 */
#include "errmsg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "modules.h"

// The table is the text file messages.txt, linked in as it stands.
asm(".section .rodata\n"
    ".global vexo_messages_begin\n.hidden vexo_messages_begin\n"
    ".global vexo_messages_end\n.hidden vexo_messages_end\n"
    "vexo_messages_begin:\n"
    ".incbin \"" VEXO_MESSAGES_FILE "\"\n"
    "vexo_messages_end:\n"
    ".byte 0\n"
    ".previous\n");
extern "C" const char vexo_messages_begin[] __attribute__((visibility("hidden")));
extern "C" const char vexo_messages_end[] __attribute__((visibility("hidden")));

namespace {

struct Entry {
  unsigned id;
  std::string text;
};

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      switch (n) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += n; break;  // \\ and \"
      }
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<Entry> Parse() {
  std::vector<Entry> table;
  std::string_view all(vexo_messages_begin,
                       static_cast<size_t>(vexo_messages_end - vexo_messages_begin));
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    long id = std::strtol(std::string(line.substr(0, tab)).c_str(), nullptr, 10);
    if (id < -65535 || id > 65535) continue;
    // Folds -27 to 65536 - 27 = 65509; the range check above keeps the result within 0..65535.
    unsigned sid = id < 0 ? static_cast<unsigned>(65536 + id) : static_cast<unsigned>(id);
    table.push_back({sid, Unescape(line.substr(tab + 1))});
  }
  // The binary search needs ascending ids. A stable sort keeps file order among equal ids, so the
  // first row of a duplicated id is the one found.
  std::stable_sort(table.begin(), table.end(),
                   [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return table;
}

const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = Parse();
  return table;
}

bool ModuleStrings(unsigned id, std::string& text) {
  const char* t = QvFindMessageString(static_cast<int>(id));
  if (!t) return false;
  text = t;
  return true;
}

CDynLinkLibrary* g_module = nullptr;

}  // namespace

const char* QvFindMessageString(int stringId) {
  // -1 becomes 65535, while -70000 becomes -4464 and is refused by the next check.
  if (stringId < 0) stringId += 65536;
  if (stringId < 0 || stringId > 65535) return nullptr;
  const auto& t = Table();
  auto it = std::lower_bound(t.begin(), t.end(), static_cast<unsigned>(stringId),
                             [](const Entry& e, unsigned id) { return e.id < id; });
  if (it == t.end() || it->id != static_cast<unsigned>(stringId)) return nullptr;
  return it->text.c_str();
}

extern "C" void* QVERRMSGINIT() {
  if (!g_module) g_module = new (std::nothrow) CDynLinkLibrary("QVERRMSG", ModuleStrings);
  return g_module;
}

extern "C" void QVERRMSGEXIT() {}

extern "C" int QvLoadMessageString(int stringId, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const char* t = QvFindMessageString(stringId);
  if (!t) {
    buffer[0] = '\0';
    return 0;
  }
  // One byte is held back for the NUL, so size 6 copies at most 5 characters.
  size_t n = std::min(std::strlen(t), static_cast<size_t>(size - 1));
  std::memcpy(buffer, t, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
