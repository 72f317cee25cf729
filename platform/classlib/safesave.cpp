#include "safesave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

SaveFaults g_faults;
SaveCounts g_counts;
int g_savesUnderWay = 0;  // a writer may itself save another file

void CountWrite(const std::string& path) {
  if (g_savesUnderWay == 0) return;
  ++g_counts.writes;
  if (g_faults.failWriteAt && g_counts.writes == g_faults.failWriteAt)
    AfxThrowFileException(CFileException::diskFull, ENOSPC, path);
}

[[noreturn]] void Fail(int err, const std::string& path) {
  AfxThrowFileException(CFileException::OsErrorToException(err), err, path);
}

// The file a saver writes into: its writes are counted for the failure
// injection, and its failures name the path the caller gave.
class CSaveFile : public CFile {
 public:
  CSaveFile(int fd, const std::string& path) : CFile(fd) { m_strFileName = path; }
  void Write(const void* buf, size_t count) override {
    CountWrite(m_strFileName);
    CFile::Write(buf, count);
  }
  void WriteGathered(iovec* parts, int count) override {
    CountWrite(m_strFileName);
    CFile::WriteGathered(parts, count);
  }
};

// A temporary file that is closed and removed on every way out unless kept.
struct TempFile {
  std::string path;
  int fd = -1;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
  // 0, or the errno of a failed creation.
  int Make(const std::string& folder, const std::string& base) {
    path = folder + "." + base + ".XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0) return 0;
    int err = errno;
    path.clear();
    return err;
  }
  void Close(const std::string& shownPath) {
    int f = fd;
    fd = -1;
    if (::close(f) != 0) Fail(errno, shownPath);
  }
};

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The final target of a chain of symbolic links; the path itself when it is
// no link or does not exist (a dangling link names the file it would make).
std::string ResolveLinks(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buffer(PATH_MAX);
    ssize_t n = ::readlink(p.c_str(), buffer.data(), buffer.size());
    if (n < 0) Fail(errno, path);
    if (static_cast<size_t>(n) >= buffer.size()) Fail(ENAMETOOLONG, path);
    std::string link(buffer.data(), static_cast<size_t>(n));
    p = link[0] == '/' ? link : FolderOf(p) + link;
  }
  Fail(ELOOP, path);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename is the save; a folder that cannot sync still holds it
  ::close(fd);
}

// Copies all of from (read from its start) over to, from its start, through
// counted writes; answers the bytes copied.
uint64_t CopyOver(int from, int to, const std::string& shownPath) {
  std::vector<char> buffer(64 * 1024);
  uint64_t offset = 0;
  CSaveFile out(to, shownPath);
  out.Seek(0, CFile::begin);
  for (;;) {
    ssize_t n = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, shownPath);
    if (n == 0) break;
    out.Write(buffer.data(), static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  out.SetLength(offset);
  out.Flush();
  return offset;
}

// The new contents first go to a file of their own and the old ones to a
// second, both complete on disk before the target is touched; a failure while
// writing over the target puts the old contents back.
void SaveInPlace(const std::string& path, const std::string& target,
                 const std::function<void(CFile&)>& write) {
  std::string folder = FolderOf(target);
  TempFile fresh;
  if (fresh.Make(folder, BaseOf(target)) != 0) {
    // A folder this program may not write into: the temporaries go to the
    // temporary folder; the target itself is still written in place.
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/";
    if (int err = fresh.Make(folder, BaseOf(target))) Fail(err, path);
  }
  {
    CSaveFile out(fresh.fd, path);
    write(out);
    out.Flush();
  }
  TempFile backup;
  if (int err = backup.Make(folder, BaseOf(target))) Fail(err, path);
  int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (old < 0) Fail(errno, path);
  try {
    CopyOver(old, backup.fd, path);
  } catch (...) {
    ::close(old);
    throw;
  }
  ::close(old);

  int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno, path);
  try {
    CopyOver(fresh.fd, fd, path);
  } catch (...) {
    try {
      CopyOver(backup.fd, fd, path);
    } catch (...) {
      // The old contents could not be put back: their copy stays where it
      // is, the only whole one left.
      backup.path.clear();
    }
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) Fail(errno, path);
}

}  // namespace

void SaveFileAtomically(const std::string& path, const std::function<void(CFile&)>& write) {
  SaveFaultScope scope;
  if (path.empty() || path.back() == '/') Fail(EISDIR, path);
  const std::string target = ResolveLinks(path);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    // What is no regular file (a device, a pipe) is never replaced by one;
    // a pipe must not even be opened, that would wait for a reader.
    if (!S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) Fail(EACCES, path);
    // The same answer as opening the path for writing (a folder, a
    // write-protected file), before anything is made.
    CFile probe;
    CFileException refused;
    if (!probe.Open(target, CFile::modeWrite, &refused)) {
      refused.m_strFileName = path;
      throw refused;
    }
    probe.Abort();
    if (old.st_nlink > 1) return SaveInPlace(path, target, write);
  }

  // Everything that allocates happens before the rename: once the new file
  // has its name the save has happened, and nothing may report otherwise.
  const std::string folder = FolderOf(target);
  TempFile temp;
  if (int err = temp.Make(folder, BaseOf(target))) {
    if (exists && (err == EACCES || err == EPERM)) return SaveInPlace(path, target, write);
    // A missing folder reads as a bad path, as it does when opening.
    Fail(err == ENOENT ? ENOTDIR : err, path);
  }
  if (exists) {
    ::fchmod(temp.fd, old.st_mode & 07777);
    // Only a privileged user can give a file away; for anyone else the file
    // is theirs already.
    if (::fchown(temp.fd, old.st_uid, old.st_gid) != 0) {
      // Not privileged: the file is the saver's own, as a new one would be.
    }
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temp.fd, 0666 & ~mask);
  }
  {
    CSaveFile out(temp.fd, path);
    write(out);
    out.Flush();
  }
  temp.Close(path);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) Fail(errno, path);
  temp.path.clear();
  SyncFolder(folder);
}

SaveFaultScope::SaveFaultScope() {
  if (g_savesUnderWay++ == 0) g_counts = {};
}

SaveFaultScope::~SaveFaultScope() { --g_savesUnderWay; }

void SetSaveFaults(const SaveFaults& faults) { g_faults = faults; }

SaveCounts GetSaveCounts() { return g_counts; }

bool SaveAllocationFails() {
  if (g_savesUnderWay == 0) return false;
  ++g_counts.allocations;
  return g_faults.failAllocationAt && g_counts.allocations == g_faults.failAllocationAt;
}
