#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include "safesave.h"

namespace vexo::win {

namespace {

// A settings file holds a few kilobytes; one far larger is not one, and is
// neither read nor written, so a damaged or planted file costs no memory or
// time and is never cut down by a save. A line longer than a line can be is
// kept as it is but read as no section and no key.
constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr size_t kMaxLineBytes = 64 * 1024;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Letter case aside, every byte counts: a name with a NUL in it is not the
// name that stops there.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// "[name]" -> name; false when the line is no section header.
bool SectionName(const std::string& line, std::string& name) {
  if (line.size() > kMaxLineBytes) return false;
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  if (line.size() > kMaxLineBytes) return false;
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

std::string& ProgramProfile() {
  static std::string path;
  return path;
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string FilePath(const std::string& file) {
  if (file.find('/') != std::string::npos) return file;
  // The program's settings file is wherever the program chose it.
  const std::string& program = ProgramProfile();
  if (!program.empty()) {
    size_t slash = program.rfind('/');
    if (SameNameNoCase(program.substr(slash == std::string::npos ? 0 : slash + 1), file))
      return program;
  }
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

// What tells one state of a file from the next: a save renames a new file
// over it, an edit changes its time or size.
struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long sec = 0, nsec = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Each settings file is read and parsed once and kept; it is read again only
// when it has changed on disk since.
struct CachedProfile {
  FileStamp stamp;
  bool current = false;  // false: read while it changed, so read again next time
  // Written in an open batch and not saved yet: the kept copy is the file's
  // content, whatever is on disk.
  bool pending = false;
  Profile profile;
};
std::mutex g_cacheMutex;
std::map<std::string, CachedProfile> g_cache;
int g_batchDepth = 0;  // with the mutex held

// The parsed file, or null when it cannot be read (too large, not a file, a
// read error). Call with the mutex held.
CachedProfile* ParsedFile(const std::string& path) {
  const FileStamp before = StampOf(path);
  auto it = g_cache.find(path);
  if (it != g_cache.end() && it->second.pending) return &it->second;
  if (it != g_cache.end() && it->second.current && it->second.stamp == before) return &it->second;
  Profile p(path);
  if (!p.Load()) {
    if (it != g_cache.end()) g_cache.erase(it);
    return nullptr;
  }
  CachedProfile& cached = g_cache[path];
  cached.profile = std::move(p);
  cached.stamp = before;
  cached.current = StampOf(path) == before;
  return &cached;
}

}  // namespace

bool Profile::Load() {
  m_lines.clear();
  int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > kMaxFileBytes)
    return false;
  // Read up to one byte past the limit: a file that grew meanwhile is
  // refused as well.
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > kMaxFileBytes) return false;
  text.resize(got);
  SetText(text);
  return true;
}

void Profile::SetText(const std::string& text) {
  m_lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    // Every carriage return before the line break goes: none belongs to a
    // name or a value, and a line saved without them reads back the same.
    size_t last = end;
    while (last > start && text[last - 1] == '\r') --last;
    m_lines.emplace_back(text, start, last - start);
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
  const std::string text = Text();
  if (text.size() > kMaxFileBytes) return false;
  try {
    SaveFileAtomically(m_path, [&](CFile& out) { out.Write(text.data(), text.size()); });
  } catch (const CFileException&) {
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
  // A line that would be too long to read back as a key is not written.
  if (key.size() + 1 + value.size() > kMaxLineBytes || section.size() + 2 > kMaxLineBytes)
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

void SetProgramProfile(const std::string& path) { ProgramProfile() = path; }
const std::string& GetProgramProfile() { return ProgramProfile(); }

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
  std::lock_guard lock(g_cacheMutex);
  const CachedProfile* cached = ParsedFile(FilePath(file));
  const Profile* p = cached ? &cached->profile : nullptr;
  if (!section) return p ? JoinWithNuls(p->Sections()) : std::string();
  if (!key) return p ? JoinWithNuls(p->Keys(section)) : std::string();
  return p ? p->GetString(section, key, def ? def : "") : std::string(def ? def : "");
}

int GetPrivateProfileInt(const char* section, const char* key, int def, const std::string& file) {
  if (!section || !key) return def;
  std::lock_guard lock(g_cacheMutex);
  const CachedProfile* cached = ParsedFile(FilePath(file));
  return cached ? cached->profile.GetInt(section, key, def) : def;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file) {
  if (!section) return false;
  SaveFaultScope save;
  const std::string path = FilePath(file);
  std::lock_guard lock(g_cacheMutex);
  CachedProfile* cached = ParsedFile(path);
  if (!cached) return false;
  Profile p = cached->profile;
  if (!key) {
    p.RemoveSection(section);
  } else if (!value) {
    p.RemoveKey(section, key);
  } else {
    if (!p.Set(section, key, value)) return false;
  }
  if (g_batchDepth > 0) {
    cached->profile = std::move(p);
    cached->pending = true;
    return true;
  }
  if (!p.Save()) return false;
  // Nothing here allocates: once saved, the write has happened.
  cached->profile = std::move(p);
  cached->stamp = StampOf(path);
  cached->current = true;
  return true;
}

ProfileWriteBatch::ProfileWriteBatch() {
  std::lock_guard lock(g_cacheMutex);
  ++g_batchDepth;
}

ProfileWriteBatch::~ProfileWriteBatch() {
  std::lock_guard lock(g_cacheMutex);
  if (--g_batchDepth > 0) return;
  SaveFaultScope save;
  for (auto it = g_cache.begin(); it != g_cache.end();) {
    CachedProfile& cached = it->second;
    if (!cached.pending) {
      ++it;
      continue;
    }
    cached.pending = false;
    bool saved = false;
    try {
      saved = cached.profile.Save();
    } catch (const std::bad_alloc&) {
    }
    if (saved) {
      cached.stamp = StampOf(it->first);
      cached.current = true;
      ++it;
    } else {
      // The file keeps what it had; the next read takes it from there.
      it = g_cache.erase(it);
    }
  }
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
