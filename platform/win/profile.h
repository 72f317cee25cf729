// Settings files with the Windows profile semantics that the program's
// settings (VEXO.INI, WIN.INI) were written for: sections and keys match
// without regard to letter case, the first match wins, values lose the
// blanks around them and one pair of enclosing quotes, and writing a value
// keeps the file's order, comments and other lines as they were.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexo::win {

class Profile {
 public:
  Profile() = default;
  explicit Profile(std::string path) : m_path(std::move(path)) {}

  // Reads the file; a missing file is an empty profile. False on a read error.
  bool Load();
  // Writes through a temporary file in the same folder renamed over the old
  // one, so a failed write leaves the old file whole.
  bool Save() const;
  const std::string& Path() const { return m_path; }

  std::optional<std::string> Get(const std::string& section, const std::string& key) const;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& def) const;
  // The leading whole number of the value; 0 when the value has none; def
  // when the key is absent.
  int GetInt(const std::string& section, const std::string& key, int def) const;
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(const std::string& section) const;

  // False, and nothing changed, when a name or the value holds a line break
  // (it would become lines, sections or keys of its own), a key holds '='
  // or a section name ']'.
  bool Set(const std::string& section, const std::string& key, const std::string& value);
  void RemoveKey(const std::string& section, const std::string& key);
  void RemoveSection(const std::string& section);

  // The whole text as it would be saved.
  std::string Text() const;
  void SetText(const std::string& text);

 private:
  struct Line {
    std::string raw;
  };
  // Index of the section header line, or -1.
  long FindSection(const std::string& section) const;
  // Index of the key line inside the section that starts at header, or -1.
  long FindKey(long header, const std::string& key) const;
  long SectionEnd(long header) const;

  std::string m_path;
  std::vector<std::string> m_lines;
};

// The "Windows directory" of this program: $XDG_CONFIG_HOME/vexo, or
// ~/.config/vexo; created when missing.
std::string WindowsDirectory();

// The settings file the program chose: a bare name that is its file name
// (letter case ignored: "VEXO.INI") means that file. Empty: none chosen.
void SetProgramProfile(const std::string& path);
const std::string& GetProgramProfile();

// The profile calls by their platform names. A null section or key in the
// readers lists the section or key names, each followed by a NUL, as the
// platform does; in the writer a null key removes the section and a null
// value removes the key. file is a path; a bare name lives in the Windows
// directory.
std::string GetPrivateProfileString(const char* section, const char* key, const char* def,
                                    const std::string& file);
int GetPrivateProfileInt(const char* section, const char* key, int def, const std::string& file);
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file);
// While a batch is open, writes change the kept copy of their file, which
// every read sees, and the file itself is saved once, when the outermost
// batch closes: a shut-down that stores a dozen settings writes and syncs
// the file once instead of a dozen times. A write in a batch answers false
// only for what it refuses at once (a line break in a name); a save that
// fails at the close leaves the file as it was. Batches nest.
class ProfileWriteBatch {
 public:
  ProfileWriteBatch();
  ~ProfileWriteBatch();
  ProfileWriteBatch(const ProfileWriteBatch&) = delete;
  ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;
};
// WIN.INI in the Windows directory.
std::string GetProfileString(const char* section, const char* key, const char* def);
int GetProfileInt(const char* section, const char* key, int def);
bool WriteProfileString(const char* section, const char* key, const char* value);

}  // namespace vexo::win
