/*
 * Maps path slots to option ids and settings keys, and moves directories between the settings file
 * and the option store. Two tables indexed by slot hold the mapping. Text read from the file goes
 * through SetOptionString, so a directory the store refuses is not used. GetPath prefers the store
 * and tries the file at most once per slot until the marks are reset. SetPathsSettingsFile has to
 * come before the reads and writes of the file, which raise an error without it.
 */
#include "paths.h"


#include <bitset>
#include <cstring>

#include "optdesc.h"
#include "optstore.h"
#include "profile.h"
#include "qvexcept.h"
#include "qvstring.h"

namespace {

const char* const kSlotKeys[QV_PATH_SLOTS] = {
    "DataSheets", "Scripts", "GraphSheets", nullptr, "Projects", "Utility",
    nullptr,      nullptr,   nullptr,       nullptr, nullptr,    nullptr,
};
// Must stay in step with kSlotKeys: WritePathToProfile finds the slot in this table and then takes
// the key at the same index. A 0 marks a slot without an option.
const uint16_t kSlotOptions[QV_PATH_SLOTS] = {
    OPT_DATASHEETPATH, OPT_SCRIPTPATH, OPT_GRAPHSHEETPATH, 0, OPT_PROJECTPATH, OPT_UTILITYPATH,
    0, 0, 0, 0, 0, 0,
};

std::string& SettingsFile() {
  static std::string file;
  return file;
}

// Slots whose settings entry GetPath has already tried: a bad entry is
// reported once, not on every document opened.
std::bitset<QV_PATH_SLOTS> g_fallbackTried;

void RequireSettings() {
  if (SettingsFile().empty()) QvThrowInternalError("the settings file is not known");
}

bool EqualsNoCase(const char* a, const char* b) { return a && b && QvSameNoCase(a, b); }

}  // namespace

void SetPathsSettingsFile(const std::string& path) {
  SettingsFile() = path;
  // The marks belong to the previous file; the new one may hold usable entries.
  g_fallbackTried.reset();
}

const std::string& GetPathsSettingsFile() { return SettingsFile(); }

uint16_t GetPathSlotOfOption(uint16_t id) {
  // Without this test id 0 would match the first empty table entry, slot 3.
  if (id == 0) return QV_NO_PATH_SLOT;
  for (uint16_t slot = 0; slot < QV_PATH_SLOTS; ++slot)
    if (kSlotOptions[slot] == id) return slot;
  return QV_NO_PATH_SLOT;
}

uint16_t GetPathSlotOption(uint16_t slot) { return slot < QV_PATH_SLOTS ? kSlotOptions[slot] : 0; }

const char* GetPathSlotKey(uint16_t slot) { return slot < QV_PATH_SLOTS ? kSlotKeys[slot] : nullptr; }

// Answers 1 only when an entry was found and the store took it. On a refusal text still holds the
// entry as read, so a filled text alone does not mean success.
int16_t ReadPathFromProfile(uint16_t slot, std::string& text) {
  RequireSettings();
  if (slot >= QV_PATH_SLOTS || !kSlotKeys[slot]) return 0;
  text = vexo::win::GetPrivateProfileString("Paths", kSlotKeys[slot], "", SettingsFile());
  if (!text.empty() && kSlotOptions[slot]) return SetOptionString(kSlotOptions[slot], text.c_str());
  return 0;
}

int16_t ReadPathOption(uint16_t id, std::string& text) {
  return ReadPathFromProfile(GetPathSlotOfOption(id), text);
}

int16_t WritePathToProfile(uint16_t id) {
  RequireSettings();
  if (id == 0) return 0;
  uint16_t slot = GetPathSlotOfOption(id);
  std::string text;
  // The slot is tested before it indexes the key table, since QV_NO_PATH_SLOT lies one past its
  // end. GetOptionString may answer a default, so a path never stored can be written too.
  if (slot == QV_NO_PATH_SLOT || !kSlotKeys[slot] || !GetOptionString(id, text) || text.empty())
    return 0;
  return vexo::win::WritePrivateProfileString("Paths", kSlotKeys[slot], text.c_str(),
                                              SettingsFile())
             ? 1
             : 0;
}

void ApplyProfilePaths() {
  try {
    for (uint16_t slot = 0; slot < QV_PATH_SLOTS; ++slot) {
      std::string text;
      ReadPathFromProfile(slot, text);
      // Marked even when the entry was empty or refused, so that GetPath does not read it and
      // report it again.
      g_fallbackTried.set(slot);
    }
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void WriteProfilePaths() {
  try {
    for (uint16_t id : {OPT_UTILITYPATH, OPT_GRAPHSHEETPATH, OPT_DATASHEETPATH, OPT_SCRIPTPATH,
                        OPT_PROJECTPATH}) {
      // A path there is to write that did not reach the settings file is
      // said once; the rest would fail the same way.
      std::string text;
      // WritePathToProfile answers 0 both for an empty option and for a failed write; reading the
      // option again separates the two, and only the failure is reported.
      if (!WritePathToProfile(id) && GetOptionString(id, text) && !text.empty()) {
        QvReportError(-24, SettingsFile().c_str(), -1, -1);
        return;
      }
    }
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void ResetPathFallback() { g_fallbackTried.reset(); }

std::string GetPath(uint16_t slot) {
  uint16_t id = GetPathSlotOption(slot);
  if (!id) return {};
  if (auto stored = GetStoredOptionText(id)) return *stored;
  if (g_fallbackTried.test(slot)) return {};
  // Set before the read, so a read that throws also counts as the one try.
  g_fallbackTried.set(slot);
  std::string text;
  if (!ReadPathFromProfile(slot, text)) return {};
  // Taken from the store rather than from text, because the store may have trimmed it: an entry
  // "/data/" is answered as "/data".
  return GetStoredOptionText(id).value_or(std::string());
}

// Success is exactly 1: the internal error code is not zero either, so a plain test for nonzero
// would take it for success.
int16_t SetPath(uint16_t slot, const char* text) {
  if (slot >= QV_PATH_SLOTS || !text) return QV_MSG_INTERNAL_ERROR;
  uint16_t id = kSlotOptions[slot];
  if (!id) return 0;
  return SetOptionString(id, text);
}

int16_t FindPathSlot(const char* key, uint16_t* slot) {
  for (uint16_t k = 0; k < QV_PATH_SLOTS; ++k) {
    if (EqualsNoCase(kSlotKeys[k], key)) {
      if (slot) *slot = k;
      return 1;
    }
  }
  if (slot) *slot = QV_NO_PATH_SLOT;
  return 0;
}

int16_t SetPathByName(const char* key, const char* text) {
  uint16_t slot = QV_NO_PATH_SLOT;
  if (!FindPathSlot(key, &slot)) return 0;
  return SetPath(slot, text);
}

int16_t GetDirectoryForExtension(const char* extension, std::string& directory) {
  if (!extension) return 0;
  uint16_t slot = QV_PATH_SCRIPTS;
  if (EqualsNoCase(extension, ".ZYG") || EqualsNoCase(extension, ".GRF"))
    slot = QV_PATH_GRAPHSHEETS;
  else if (EqualsNoCase(extension, ".ZYD") || EqualsNoCase(extension, ".DSF"))
    slot = QV_PATH_DATASHEETS;
  directory = GetPath(slot);
  // The answer is 1 even when no directory is known; the caller has to look for an empty string.
  return 1;
}

// Joins "plot", "/data" and ".GRF" to "/data/plot.GRF"; "sub/plot" leaves the directory out and
// gives "sub/plot.GRF". Neither name nor directory may point into out, which is cleared before
// they are read.
int16_t BuildFileName(std::string& out, const char* name, const char* directory,
                      const char* defaultExtension) {
  out.clear();
  std::string n = name ? name : "";
  size_t slash = n.rfind('/');
  std::string file = slash == std::string::npos ? n : n.substr(slash + 1);
  size_t dot = file.rfind('.');
  // Only the last path part is searched, so "v1.2/plot" has no extension. A leading dot does not
  // count either: ".setup" still gets the default one.
  bool hasExtension = dot != std::string::npos && dot > 0;
  bool tooLong = false;
  if (slash == std::string::npos && directory && *directory) {
    out = directory;
    if (out.back() != '/') out += '/';
  }
  // The name goes in whole or not at all, and a failure here also skips the extension.
  if (out.size() + n.size() <= QV_MAX_FILE_NAME)
    out += n;
  else
    tooLong = true;
  if (!hasExtension && !tooLong && defaultExtension) {
    if (out.size() + std::strlen(defaultExtension) <= QV_MAX_FILE_NAME)
      out += defaultExtension;
    else
      tooLong = true;
  }
  if (tooLong) {
    QvReportError(10347, out.c_str(), 0, 0);
    return 0;
  }
  return 1;
}
