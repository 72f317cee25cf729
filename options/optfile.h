// The options file zyopt.dft: every stored option as its id and text, read
// once when the extensions are bound and written once when they are
// unbound. Layout (little-endian): "ZYOPT" and three zero bytes, the version
// as a 4-byte float (4.0), then records {16-bit id, archived string} and a
// 16-bit 0.
#pragma once

#include <string>

class CArchive;

inline constexpr float QV_OPTIONS_FILE_VERSION = 4.0f;

// Writes the file whole or not at all (SaveFileAtomically), then the path
// options to the settings file; a failure of either is reported. A file
// that could not be read because it was damaged or of a newer version is
// never replaced.
void WriteOptionsFile();
// Reads the file into the store, each record checked like a value set by
// hand, then lets the settings file's [Paths] entries override the paths.
void ReadOptionsFile();
void WriteOptionRecords(CArchive& ar);
void ReadOptionRecords(CArchive& ar);
void GetOptionsFileName(std::string& name);
// The options file of the directory (the name BuildFileName makes).
std::string OptionsFilePath(const std::string& directory);
