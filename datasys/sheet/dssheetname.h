// Sheet names: the rule a name must follow, the name a file gives its sheet,
// and the sheet's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kMsgDuplicateSheetName = -12;
inline constexpr int kMsgInvalidSheetName = -30;
inline constexpr int kMsgSheetNameTooLong = -62;

// 1 when the name (two leading backslashes aside) has 1 to 8 characters
// taken from letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~, and is no
// device name; else 0. Changes nothing.
int16_t IsValidSheetName(const char* name);

// The checks of DSCheckSheetName that need no registry: removes two leading
// backslashes from the text in place, then answers 0, -62 (too long) or -30
// (invalid).
int16_t CheckSheetNameText(std::string& name);

// The file name part of a path, without folder and extension (a leading
// pair of backslashes is skipped first). An empty or null path is the
// internal error.
std::string DataSheetNameFromPath(const char* path);
// The same into a caller's buffer of size bytes (256 unless said), cut to
// fit and always terminated; answers buffer.
char* DataSheetNameFromPathInto(const char* path, char* buffer, size_t size = 256);

int16_t GetMaxColumns();
int32_t GetMaxRows();
