// The default directories of the document kinds, of utility files and of
// projects, numbered as path slots: each slot with a key of the settings
// file's [Paths] section and an option. Directories are Linux paths with
// '/' separators; names keep their case, extensions compare without regard
// to case.
#pragma once

#include <cstdint>
#include <string>

enum : uint16_t {
  QV_PATH_DATASHEETS = 0,
  QV_PATH_SCRIPTS = 1,
  QV_PATH_GRAPHSHEETS = 2,
  QV_PATH_PROJECTS = 4,
  QV_PATH_UTILITY = 5,
  QV_PATH_SLOTS = 12,
  QV_NO_PATH_SLOT = 12,
};

// Longest name BuildFileName makes, terminator not counted (the system's
// path limit).
inline constexpr size_t QV_MAX_FILE_NAME = 4095;

// The application's settings file whose [Paths] section the slots use. The
// application shell sets it at start-up; the slots' settings operations
// raise the internal error while none is set.
void SetPathsSettingsFile(const std::string& path);
const std::string& GetPathsSettingsFile();

// The slot of an option, QV_NO_PATH_SLOT for options without one.
uint16_t GetPathSlotOfOption(uint16_t id);
// The option of a slot, 0 for none.
uint16_t GetPathSlotOption(uint16_t slot);
// The key of a slot in [Paths], null for none.
const char* GetPathSlotKey(uint16_t slot);

// The slot's directory; empty when the slot has no option or no directory
// is known. Falls back once to the settings file when nothing is stored.
std::string GetPath(uint16_t slot);
// 75 for a slot above 11 or a null text, 0 for a slot without option, else
// what SetOptionString answers.
int16_t SetPath(uint16_t slot, const char* text);
int16_t SetPathByName(const char* key, const char* text);
int16_t FindPathSlot(const char* key, uint16_t* slot);
// Reads the slot's [Paths] entry into text and, when there is one, stores it
// as the slot's option (after the option's check).
int16_t ReadPathFromProfile(uint16_t slot, std::string& text);
int16_t ReadPathOption(uint16_t id, std::string& text);
int16_t WritePathToProfile(uint16_t id);
// Every [Paths] entry that is set overrides its option (read at bind).
void ApplyProfilePaths();
// The five path options go to [Paths] (at unbind); empty ones are skipped.
void WriteProfilePaths();
// Lets GetPath consult the settings file again (after the store emptied).
void ResetPathFallback();

// The directory of the slot a document extension belongs to: graph sheets
// for .ZYG and .GRF, data sheets for .ZYD and .DSF, scripts otherwise.
int16_t GetDirectoryForExtension(const char* extension, std::string& directory);

// Joins a directory and a name and adds the default extension when the name
// has none. A name with a directory part ignores the directory; an empty
// directory adds nothing. 0 after reporting 10347 when the result would be
// too long; out then holds what was built before the failing step.
int16_t BuildFileName(std::string& out, const char* name, const char* directory,
                      const char* defaultExtension);
