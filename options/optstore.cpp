/*
 * Keeps option texts in one map from id to text and lets a write reach it only after a check
 * chosen by the option's id. Writes meet in ValidateAndStoreOption: paths, tool-tip options and
 * the grid size have checks of their own, the rest go through the attribute's parser, and Put is
 * the storing step for all. Reads look in the map first and then fall back to a default. Bound
 * listeners are told of tool-tip and grid changes as they are accepted.
 */
#include "optstore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

#include "messages.h"
#include "optdesc.h"
#include "qvexcept.h"
#include "qvvalue.h"

namespace {

std::map<uint16_t, std::string>& Store() {
  static std::map<uint16_t, std::string> store;
  return store;
}

QvOptionListeners g_listeners{};

const unsigned g_snapToGridMessage = vexo::win::RegisterWindowMessage("SETSNAPTOGRIDSIZE");

// Checks nothing itself, so a caller must have accepted the text first.
void Put(uint16_t id, std::string text) { Store()[id] = std::move(text); }

bool ParsesAsAttribute(uint16_t id, const std::string& text, CQvRef<CQvAttrInfo>& info) {
  info = QvFindAttributeInfo(id);
  if (!info) return false;
  CQvAttrValue value(id);
  return info->ParseText(text.c_str(), value);
}

// Option numbers are 16-bit wherever they are used; a wider one would wrap.
bool ParseWhole(const std::string& text, int16_t& number) {
  CQvIntValue parser;
  QvValueData data;
  if (!parser.ParseText(text.c_str(), nullptr, data)) return false;
  // Tested before the cast: 40000 is refused here instead of becoming -25536.
  if (data.nValue < INT16_MIN || data.nValue > INT16_MAX) return false;
  number = static_cast<int16_t>(data.nValue);
  return true;
}

bool ParseReal(const std::string& text, double& number) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno only on failure, so an old ERANGE has to be cleared first. "1e999" then
  // fails on range, "inf" on isfinite, "0.5in" on the leftover letters, while "0.5 " passes.
  errno = 0;
  double d = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE || !std::isfinite(d)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  number = d;
  return true;
}

bool IsReadWriteDirectory(const std::string& path) {
  struct stat st{};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return access(path.c_str(), R_OK | W_OK) == 0;
}

// The attribute's parser runs first because it also yields the info whose label the message needs.
// The directory test sees the trimmed text, which is what gets stored: "/data/" becomes "/data".
int16_t StorePath(uint16_t id, std::string text) {
  CQvRef<CQvAttrInfo> info;
  if (!ParsesAsAttribute(id, text, info)) return 0;
  // One trailing separator goes; a root directory keeps its only one.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  if (IsReadWriteDirectory(text)) {
    Put(id, std::move(text));
    return 1;
  }
  std::string label = info->GetCleanLabel();
  QvReportFormatted(
      "The directory \"%s\" you specified for the %s path cannot be found or does not have "
      "read and write privilages.  Please enter another directory for this option.",
      text.c_str(), label.c_str());
  return 0;
}

int16_t StoreSnapSize(uint16_t id, std::string text) {
  double size = 0;
  if (!ParseReal(text, size) || !(size > 0.0)) {
    // The value held before stays: a refused text must not cost the user it.
    QvReportFormatted(
        "The snap to grid size \"%s\" you specified cannot be applied because it must be "
        "greater than 0.  Please enter another value for this option.",
        text.c_str());
    return 0;
  }
  // Stored before the message goes out: the message carries only zeros, so a receiver that reads
  // the option must already find the new size.
  Put(id, std::move(text));
  if (g_listeners.sendToActiveView) g_listeners.sendToActiveView(g_snapToGridMessage, 0, 0);
  return 1;
}

}  // namespace

bool IsPathOption(uint16_t id) {
  return id == OPT_UTILITYPATH || id == OPT_GRAPHSHEETPATH || id == OPT_DATASHEETPATH ||
         id == OPT_SCRIPTPATH || id == OPT_PROJECTPATH;
}

void QvBindOptionListeners(const QvOptionListeners* listeners) {
  g_listeners = listeners ? *listeners : QvOptionListeners{};
}

// The pointer itself is never null; while nothing is bound it is the entries that are null, so
// callers test the entry they use.
const QvOptionListeners* QvGetOptionListeners() { return &g_listeners; }

unsigned GetSnapToGridMessage() { return g_snapToGridMessage; }

// Tries the stored text, then the descriptor's default, then the default of a value made for the
// id, so an id from QV_OPTION_FIRST up gets an answer of 1 even without a descriptor.
int16_t GetOptionString(uint16_t id, std::string& text) {
  if (id < QV_OPTION_FIRST) return 0;
  auto& store = Store();
  auto it = store.find(id);
  if (it != store.end()) {
    text = it->second;
    return 1;
  }
  if (const QV_ATTR_DESCRIPTOR* desc = FindOptionDescriptor(id)) {
    text = desc->defaultValue.m_pszText ? desc->defaultValue.m_pszText : "";
    return 1;
  }
  CQvAttrValue value(id);
  value.GetDefaultText(text);
  return 1;
}

int16_t GetOptionInt(uint16_t id, int16_t* value) {
  std::string text;
  if (!GetOptionString(id, text)) return 0;
  int16_t number = 0;
  bool ok = !text.empty() && text[0] != '\x01' && ParseWhole(text, number);
  if (value) *value = ok ? number : 0;
  return ok ? 1 : 0;
}

int16_t SetOptionString(uint16_t id, const char* text) {
  if (id < QV_OPTION_FIRST || !text) return 0;
  return ValidateAndStoreOption(id, std::string(text));
}

int16_t ValidateAndStoreOption(uint16_t id, std::string text) {
  if (id < QV_OPTION_FIRST) return 0;
  if (IsPathOption(id)) return StorePath(id, std::move(text));
  if (id == OPT_ENABLETOOLTIPS || id == OPT_TOOLTIPSDELAY) {
    int16_t n = 0;
    if (!ParseWhole(text, n)) return 0;
    // The listener gets the number before the text is stored, so one that read the option here
    // would still see the old value.
    if (id == OPT_ENABLETOOLTIPS && g_listeners.enableToolTips) g_listeners.enableToolTips(n);
    if (id == OPT_TOOLTIPSDELAY && g_listeners.setToolTipDelay) g_listeners.setToolTipDelay(n);
    Put(id, std::move(text));
    return 1;
  }
  if (id == OPT_GRIDSPERINCH) return StoreSnapSize(id, std::move(text));
  CQvRef<CQvAttrInfo> info;
  if (!ParsesAsAttribute(id, text, info)) return 0;
  Put(id, std::move(text));
  return 1;
}

// Has no fallback to a default, which lets GetPath tell an option never stored from one that was.
std::optional<std::string> GetStoredOptionText(uint16_t id) {
  if (id < QV_OPTION_FIRST) return std::nullopt;
  auto& store = Store();
  auto it = store.find(id);
  if (it == store.end()) return std::nullopt;
  return it->second;
}

int16_t LoadOptionValue(CQvAttrValue* value) {
  if (!value) return 0;
  std::string text;
  if (!GetOptionString(value->GetId(), text)) return 0;
  return value->FromText(text.c_str()) ? 1 : 0;
}

int16_t StoreOptionValue(CQvAttrValue* value) {
  if (!value) return 0;
  std::string text;
  if (!value->ToText(text)) return 0;
  return SetOptionString(value->GetId(), text.c_str());
}

void FreeOptionStore() { Store().clear(); }

std::vector<std::pair<uint16_t, std::string>> GetStoredOptions() {
  const auto& store = Store();
  return {store.begin(), store.end()};
}
