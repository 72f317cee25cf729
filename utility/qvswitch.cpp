/*
 * Turns a command line into switch values and a list of files, then hands the files to installed
 * functions. One static table holds the numbered switches, with a name map pointing at its
 * entries. QvProcessCommandLine resets the table, applies all switches, and only then handles the
 * files in order, so a switch placed after a file name still takes effect before that file is
 * handled. Documents go to the open function; other names go to the script runner, which receives
 * QvCommandLineScriptDone as its completion function.
 */
#include "qvswitch.h"

#include <cctype>
#include <cstring>

#include "collections.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvqueue.h"
#include "qvstring.h"
#include "qvtask.h"

namespace {

// The position is the switch number, so kPT, kQ and kBCHK must move with their names.
const char* const kNames[QV_SWITCH_COUNT] = {
    "",     "",     "A",    "AD",   "C",    "D1",   "D2",   "DP",   "DM",   "HD",
    "HC",   "HMA",  "CODE", "DATA", "M",    "MA",   "NPT",  "NMC",  "NR",   "PT",
    "Q",    "R",    "RS",   "T",    "TM",   "UMB",  "VID",  "VM",   "VB",   "M0",
    "M1",   "M2",   "M3",   "SA",   "SD",   "SN",   "M4",   "FB",   "SI",   "BC",
    "EMS",  "XMS",  "SHOW", "DB",   "CCF",  "3D",   "IBS",  "GBS",  "FPE",  "PRFL",
    "CLST", "PRSC", "TEST", "LN",   "HMAX", "DAS",  "ZYSE", "BCHK", "TUTOR"};

enum : int { kPending = 1, kPT = 19, kQ = 20, kBCHK = 57 };

struct SwitchEntry {
  const char* name;
  int32_t value;
};

struct SwitchTable {
  SwitchEntry entries[QV_SWITCH_COUNT] = {};
  CMapStringToPtr names{10};
  std::vector<std::string> files;

  void Fill() {
    names.RemoveAll();
    for (int i = 0; i < QV_SWITCH_COUNT; ++i) {
      entries[i].name = kNames[i];
      entries[i].value = (i == 1 || i == kPT || i == kBCHK) ? 1 : 0;
      if (!entries[i].name) QvThrowInternalError("a command-line switch has no name");
      // The map holds addresses inside entries, and QvProcessCommandLine turns them back into
      // numbers by subtraction, so the table must not be copied or moved.
      names.SetAt(entries[i].name, &entries[i]);
    }
  }
  SwitchTable() { Fill(); }
};

SwitchTable& Table() {
  static SwitchTable table;
  return table;
}

// Filled when the library is loaded, before anyone reads it.
const bool g_filledAtLoad = (Table(), true);

QvOpenDocumentFn g_openDocument = nullptr;
QvCloseMainWindowFn g_closeMainWindow = nullptr;

// An optional "-" is skipped; at least one digit; the digits form the value
// in wrapping 32-bit arithmetic.
bool ReadNumber(const std::string& token, int32_t& value) {
  // Characters after the digits are ignored: "12ab" reads as 12, and "-5" as 5. A negative value
  // arises only by wrapping: "3000000000" becomes -1294967296.
  size_t i = token.size() && token[0] == '-' ? 1 : 0;
  if (i >= token.size() || !std::isdigit(static_cast<unsigned char>(token[i]))) return false;
  uint32_t v = 0;
  for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i)
    v = v * 10u + static_cast<uint32_t>(token[i] - '0');
  value = static_cast<int32_t>(v);
  return true;
}

bool OneOf(const std::string& name, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (name == s) return true;
  return false;
}

// Only the last extension of the file name decides, so "RUN.ZYGX" is a
// script and a directory named "X.ZYD" makes nothing a document.
bool IsDocumentName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = QvUpper(base.substr(dot + 1));
  return ext == "ZYG" || ext == "GRF" || ext == "ZYD" || ext == "DSF";
}

// "-" marks a switch; "/" only when letters and digits follow, since on
// this system "/" also begins every absolute file name.
bool IsSwitchToken(const std::string& token) {
  if (token[0] == '-') return true;
  if (token[0] != '/') return false;
  // An absolute name needs a further character such as "/" or "." to count as a file: "/tmp/a.zyg"
  // is a file, "/A" a switch.
  for (size_t i = 1; i < token.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(token[i]))) return false;
  return true;
}

// Applies one switch; answers how many of the following tokens it used up.
int ApplySwitch(int n, int32_t& value, const std::string& name, const std::vector<std::string>& tokens,
                size_t next) {
  bool hasNext = next < tokens.size();
  int32_t number = 0;
  bool numeric = hasNext && ReadNumber(tokens[next], number);
  // Each name writes its own entry: M2 puts 2 in the entry of M2 and leaves that of M1 as it was.
  if (OneOf(name, {"A", "AD", "C", "D1", "D2", "DP", "DM", "HD", "HC", "MA", "NMC", "NR", "Q", "R",
                   "T", "TM", "M1", "SI", "SHOW", "PRFL", "CLST", "PRSC", "TEST", "LN", "DAS",
                   "TUTOR"})) {
    value = 1;
  } else if (OneOf(name, {"NPT", "M0"})) {
    value = 0;
  } else if (name == "M2") {
    value = 2;
  } else if (name == "M3") {
    value = 3;
  } else if (name == "M4") {
    value = 4;
  } else if (name == "SA") {
    value = 9;
  } else if (name == "SD") {
    value = 17;
  } else if (name == "SN") {
    value = 33;
  } else if (OneOf(name, {"FB", "DB", "IBS", "GBS", "HMAX", "ZYSE"})) {
    if (numeric) {
      value = number;
      return 1;
    }
  } else if (n == kPT) {
    if (numeric) {
      value = number < 0 ? 0 : number > 999 ? 999 : number;
      return 1;
    }
  } else if (n == kBCHK) {
    // Stores the number plus one: "-BCHK 50" gives 51 and uses the number up. Before a word that
    // is not a number the result is 1, and that word is left for the caller. As the last word it
    // adds one to the present value, which is 1 after a reset, giving 2.
    int used = 0;
    if (numeric) {
      value = number < 0 ? 1 : number > 32000 ? 32000 : number;
      used = 1;
    } else if (hasNext) {
      value = 0;
    }
    value += 1;
    return used;
  } else if (name == "3D") {
    if (hasNext && QvUpper(tokens[next]) == "FAST") {
      value = 1;
      return 1;
    }
  } else if (name == "FPE") {
    value = 1;
    // "ON" changes nothing, but it must be used up or it would be taken for a file.
    if (hasNext && QvUpper(tokens[next]) == "ON") return 1;
  }
  // The rest ("HMA", "CODE", ...) are accepted and keep their values.
  return 0;
}

}  // namespace

int32_t* QvGetSwitchValue(int n) {
  // Number 0 is refused here, though QvGetSwitchName accepts it. The pointer leads straight into
  // the static table, so it stays valid and shows later changes.
  if (n < 1 || n >= QV_SWITCH_COUNT) return nullptr;
  return &Table().entries[n].value;
}

const char* QvGetSwitchName(int n) {
  if (n < 0 || n >= QV_SWITCH_COUNT) return nullptr;
  return Table().entries[n].name;
}

// The caller sees the live list, which the next QvProcessCommandLine clears.
const std::vector<std::string>& QvGetCommandLineFiles() { return Table().files; }

QvOpenDocumentFn QvSetOpenDocumentFunction(QvOpenDocumentFn fn) {
  QvOpenDocumentFn old = g_openDocument;
  g_openDocument = fn;
  return old;
}

QvCloseMainWindowFn QvSetCloseMainWindowFunction(QvCloseMainWindowFn fn) {
  QvCloseMainWindowFn old = g_closeMainWindow;
  g_closeMainWindow = fn;
  return old;
}

std::vector<std::string> QvSplitCommandLine(const char* text) {
  std::vector<std::string> words;
  if (!text) return words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    // Quotes are dropped and may stand inside a word: a"b c"d gives the one word ab cd. An
    // unclosed quote runs to the end of the text.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void QvCommandLineScriptDone(uint32_t value) {
  int32_t* q = QvGetSwitchValue(kQ);
  if (q && *q == 1 && value == 2) {
    if (g_closeMainWindow) g_closeMainWindow();
    return;
  }
  QvSetStatusText(reinterpret_cast<const void*>(static_cast<uintptr_t>(value)),
                  "Completed processing script.", 0);
}

void QvProcessCommandLine(const char* commandLine) {
  SwitchTable& t = Table();
  // Resets every value, so nothing carries over from an earlier command line, and sets the
  // kPending entry to 1 until the end of this function.
  t.Fill();
  t.files.clear();
  std::vector<std::string> tokens = QvSplitCommandLine(commandLine);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    if (!IsSwitchToken(token)) {
      t.files.push_back(token);
      continue;
    }
    std::string name = QvUpper(token.substr(1));
    if (name.empty()) continue;
    void* found = nullptr;
    if (!t.names.Lookup(name, found)) continue;
    auto* entry = static_cast<SwitchEntry*>(found);
    int n = static_cast<int>(entry - t.entries);
    if (n < 2 || n >= QV_SWITCH_COUNT) QvThrowInternalError("a command-line switch name maps outside the switch table");
    i += static_cast<size_t>(ApplySwitch(n, entry->value, name, tokens, i + 1));
  }

  // Files are handled in the order the command line gives them: a script
  // that comes before a document is handed over before the document opens.
  size_t scriptsLeft = 0;
  for (const std::string& file : t.files) scriptsLeft += IsDocumentName(file) ? 0 : 1;
  CQvRef<CQvRequestQueue> queue;
  QvProcessHistoryFileFn run = QvGetCommandLineProcessHistoryFileFunction();
  // The installed functions must not call QvProcessCommandLine, which would clear the list this
  // loop is walking.
  for (const std::string& file : t.files) {
    if (IsDocumentName(file)) {
      if (g_openDocument) g_openDocument(file.c_str());
      continue;
    }
    const bool last = --scriptsLeft == 0;
    // With two scripts, the first gets a new queue and 0, and the second gets that same queue and
    // 1. For a single script no queue is made.
    if (!last) queue = new CQvRequestQueue(1, 1);
    if (run)
      run(file.c_str(), queue.get(), QvCommandLineScriptDone, last ? 1 : 0,
          "Processing script files specified on the command line... ");
  }
  t.entries[kPending].value = 0;
}
