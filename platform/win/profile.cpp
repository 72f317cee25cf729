#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace vexo::win {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// "[name]" -> name; false when the line is no section header.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                            (value.front() == '\'' && value.back() == '\'')))
    value = value.substr(1, value.size() - 2);
  return true;
}

std::string FilePath(const std::string& file) {
  if (file.find('/') != std::string::npos) return file;
  return WindowsDirectory() + "/" + file;
}

std::string JoinWithNuls(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    out += n;
    out += '\0';
  }
  return out;
}

}  // namespace

bool Profile::Load() {
  m_lines.clear();
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return errno == ENOENT || errno == ENOTDIR;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  SetText(ss.str());
  return true;
}

void Profile::SetText(const std::string& text) {
  m_lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

std::string Profile::Text() const {
  std::string out;
  for (const auto& l : m_lines) {
    out += l;
    out += '\n';
  }
  return out;
}

bool Profile::Save() const {
  std::string tmp = m_path + ".tmpXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  std::string text = Text();
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  struct stat st;
  mode_t mode = ::stat(m_path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(tmp.c_str(), m_path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

long Profile::FindSection(const std::string& section) const {
  std::string name;
  for (size_t i = 0; i < m_lines.size(); ++i)
    if (SectionName(m_lines[i], name) && SameName(name, section)) return static_cast<long>(i);
  return -1;
}

long Profile::SectionEnd(long header) const {
  std::string name;
  size_t i = static_cast<size_t>(header) + 1;
  while (i < m_lines.size() && !SectionName(m_lines[i], name)) ++i;
  return static_cast<long>(i);
}

long Profile::FindKey(long header, const std::string& key) const {
  std::string k, v;
  long end = SectionEnd(header);
  for (long i = header + 1; i < end; ++i)
    if (KeyValue(m_lines[static_cast<size_t>(i)], k, v) && SameName(k, key)) return i;
  return -1;
}

std::optional<std::string> Profile::Get(const std::string& section, const std::string& key) const {
  long h = FindSection(section);
  if (h < 0) return std::nullopt;
  long i = FindKey(h, key);
  if (i < 0) return std::nullopt;
  std::string k, v;
  KeyValue(m_lines[static_cast<size_t>(i)], k, v);
  return v;
}

std::string Profile::GetString(const std::string& section, const std::string& key,
                               const std::string& def) const {
  auto v = Get(section, key);
  return v ? *v : def;
}

int Profile::GetInt(const std::string& section, const std::string& key, int def) const {
  auto v = Get(section, key);
  if (!v) return def;
  const char* p = v->c_str();
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  long long n = 0;
  while (*p >= '0' && *p <= '9' && n < 0x7FFFFFFF) n = n * 10 + (*p++ - '0');
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  return static_cast<int>(neg ? -n : n);
}

std::vector<std::string> Profile::Sections() const {
  std::vector<std::string> out;
  std::string name;
  for (const auto& l : m_lines)
    if (SectionName(l, name)) out.push_back(name);
  return out;
}

std::vector<std::string> Profile::Keys(const std::string& section) const {
  std::vector<std::string> out;
  long h = FindSection(section);
  if (h < 0) return out;
  std::string k, v;
  long end = SectionEnd(h);
  for (long i = h + 1; i < end; ++i)
    if (KeyValue(m_lines[static_cast<size_t>(i)], k, v)) out.push_back(k);
  return out;
}

bool Profile::Set(const std::string& section, const std::string& key, const std::string& value) {
  auto breaks = [](const std::string& t) { return t.find_first_of("\r\n") != std::string::npos; };
  if (breaks(section) || breaks(key) || breaks(value) || key.find('=') != std::string::npos ||
      section.find(']') != std::string::npos || Trim(key).empty())
    return false;
  long h = FindSection(section);
  if (h < 0) {
    if (!m_lines.empty() && !Trim(m_lines.back()).empty()) m_lines.push_back("");
    m_lines.push_back("[" + section + "]");
    m_lines.push_back(key + "=" + value);
    return true;
  }
  long i = FindKey(h, key);
  if (i >= 0) {
    // Keep the key's own spelling as the file had it.
    std::string k, v;
    KeyValue(m_lines[static_cast<size_t>(i)], k, v);
    m_lines[static_cast<size_t>(i)] = k + "=" + value;
    return true;
  }
  // After the section's last non-blank line, so blank separators stay put.
  long end = SectionEnd(h);
  long at = end;
  while (at - 1 > h && Trim(m_lines[static_cast<size_t>(at - 1)]).empty()) --at;
  m_lines.insert(m_lines.begin() + at, key + "=" + value);
  return true;
}

void Profile::RemoveKey(const std::string& section, const std::string& key) {
  long h = FindSection(section);
  if (h < 0) return;
  long i = FindKey(h, key);
  if (i >= 0) m_lines.erase(m_lines.begin() + i);
}

void Profile::RemoveSection(const std::string& section) {
  long h = FindSection(section);
  if (h < 0) return;
  m_lines.erase(m_lines.begin() + h, m_lines.begin() + SectionEnd(h));
}

std::string WindowsDirectory() {
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    base = x;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  ::mkdir(base.c_str(), 0700);
  std::string dir = base + "/vexo";
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

std::string GetPrivateProfileString(const char* section, const char* key, const char* def,
                                    const std::string& file) {
  Profile p(FilePath(file));
  p.Load();
  if (!section) return JoinWithNuls(p.Sections());
  if (!key) return JoinWithNuls(p.Keys(section));
  return p.GetString(section, key, def ? def : "");
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const std::string& file) {
  if (!section || !key) return def;
  Profile p(FilePath(file));
  p.Load();
  return p.GetInt(section, key, def);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file) {
  if (!section) return false;
  Profile p(FilePath(file));
  if (!p.Load()) return false;
  if (!key) {
    p.RemoveSection(section);
  } else if (!value) {
    p.RemoveKey(section, key);
  } else {
    if (!p.Set(section, key, value)) return false;
  }
  return p.Save();
}

std::string GetProfileString(const char* section, const char* key, const char* def) {
  return GetPrivateProfileString(section, key, def, "win.ini");
}
int GetProfileInt(const char* section, const char* key, int def) {
  return GetPrivateProfileInt(section, key, def, "win.ini");
}
bool WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, "win.ini");
}

}  // namespace vexo::win
