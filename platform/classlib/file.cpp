/*
 * Implements files twice behind one interface: over POSIX descriptors, and over a byte vector with
 * its own position. Open fills in the descriptor and path only once it has succeeded; reads and
 * writes then loop until the full count is done, and failures become CFileException carrying the
 * path. Close and Abort reset the descriptor to hFileNull, which the destructor tests before it
 * closes anything.
 */
#include "file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

namespace {
// A missing file and a missing folder are told apart, because the messages
// for them differ ("Cannot find file" against "The directory does not exist").
int CauseForOpen(int err, const std::string& path) {
  // ENOENT alone does not say which part of the path is missing, so the parent folder is looked
  // up. For "/data/x.txt" without a folder /data the cause becomes badPath; "x.txt" and "/x.txt"
  // have no parent to test and stay fileNotFound.
  int cause = CFileException::OsErrorToException(err);
  if (cause == CFileException::fileNotFound) {
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      std::string dir = path.substr(0, slash);
      if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return CFileException::badPath;
    }
  }
  return cause;
}
}  // namespace

CFile::CFile() = default;

// An adopted descriptor stays open when the object is destroyed; an explicit Close or Abort does
// close it.
CFile::CFile(int fd) : m_hFile(fd), m_bCloseOnDelete(false) {}

CFile::CFile(const std::string& path, unsigned flags) {
  CFileException e;
  // Open leaves the descriptor at hFileNull when it fails, so throwing here, where the destructor
  // will not run, leaks nothing.
  if (!Open(path, flags, &e)) throw e;
}

CFile::~CFile() {
  // Abort rather than Close, because a throw from a destructor would end the program.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error) {
  int oflags = 0;
  switch (flags & 3) {
    case modeRead: oflags = O_RDONLY; break;
    case modeWrite: oflags = O_WRONLY; break;
    default: oflags = O_RDWR; break;
  }
  if (flags & modeCreate) {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
  }
  oflags |= O_CLOEXEC;
  int fd = ::open(path.c_str(), oflags, 0666);
  if (fd < 0) {
    // Saved first, since the stat call in CauseForOpen can overwrite errno.
    int err = errno;
    if (error) {
      error->m_cause = CauseForOpen(err, path);
      error->m_lOsError = err;
      error->m_strFileName = path;
    }
    return false;
  }
  // Opening a folder read-only succeeds on POSIX, so it has to be refused here. It gets the same
  // cause, accessDenied, that EISDIR gives when a folder is opened for writing.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    if (error) {
      error->m_cause = CFileException::accessDenied;
      error->m_lOsError = EISDIR;
      error->m_strFileName = path;
    }
    return false;
  }
  m_hFile = fd;
  m_strFileName = path;
  m_bCloseOnDelete = true;
  return true;
}

void CFile::ThrowOsError(int err) const {
  AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

size_t CFile::Read(void* buf, size_t count) {
  size_t done = 0;
  auto* p = static_cast<char*>(buf);
  while (done < count) {
    ssize_t n = ::read(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno);
    }
    // Zero means end of file, so the answer may be less than count; a short read before that just
    // goes round again.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void CFile::Write(const void* buf, size_t count) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buf);
  while (done < count) {
    ssize_t n = ::write(m_hFile, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno);
    }
    // A zero answer would repeat forever without progress, so it is reported as a full disk.
    if (n == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
    done += static_cast<size_t>(n);
  }
}

void CFile::WriteGathered(iovec* parts, int count) {
  while (count > 0) {
    // writev refuses more than IOV_MAX parts in one call; the rest go in later rounds.
    ssize_t w = ::writev(m_hFile, parts, std::min(count, IOV_MAX));
    if (w < 0) {
      if (errno == EINTR) continue;
      ThrowOsError(errno);
    }
    if (w == 0) AfxThrowFileException(CFileException::diskFull, ENOSPC, m_strFileName);
    size_t done = static_cast<size_t>(w);
    // Skips the parts that are fully written, then trims the one cut in the middle. With parts of
    // 100 and 50 bytes and 120 written, the first is dropped and the second moves on by 20,
    // leaving 30. The test must be >=: after 150 bytes a plain > would keep an empty last part,
    // and the next zero answer would look like a full disk.
    while (count > 0 && done >= parts->iov_len) {
      done -= parts->iov_len;
      ++parts;
      --count;
    }
    if (count > 0) {
      parts->iov_base = static_cast<char*>(parts->iov_base) + done;
      parts->iov_len -= done;
    }
  }
}

uint64_t CFile::Seek(int64_t offset, int from) {
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (r < 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<uint64_t>(r);
}

uint64_t CFile::GetPosition() const {
  off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
  if (r < 0) ThrowOsError(errno);
  return static_cast<uint64_t>(r);
}

uint64_t CFile::GetLength() const {
  struct stat st;
  if (::fstat(m_hFile, &st) != 0) ThrowOsError(errno);
  return static_cast<uint64_t>(st.st_size);
}

void CFile::SetLength(uint64_t length) {
  if (::ftruncate(m_hFile, static_cast<off_t>(length)) != 0) ThrowOsError(errno);
}

void CFile::Flush() {
  // fsync answers EINVAL or EROFS for descriptors that cannot be synced, such as pipes; that does
  // not count as a failure.
  if (m_hFile != hFileNull && ::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
    ThrowOsError(errno);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int fd = m_hFile;
  // Marked closed before the call, so a throw below leaves the object closed and a second Close
  // does nothing. After EINTR close is not repeated, as the number may by then belong to another
  // file.
  m_hFile = hFileNull;
  m_bCloseOnDelete = false;
  if (::close(fd) != 0 && errno != EINTR) ThrowOsError(errno);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) ::close(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = false;
}

void CFile::Rename(const std::string& oldName, const std::string& newName) {
  if (::rename(oldName.c_str(), newName.c_str()) != 0) {
    int err = errno;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, oldName);
  }
}

void CFile::Remove(const std::string& name) {
  if (::unlink(name.c_str()) != 0) {
    int err = errno;
    AfxThrowFileException(CFileException::OsErrorToException(err), err, name);
  }
}

CMemFile::CMemFile(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

size_t CMemFile::Read(void* buf, size_t count) {
  // A seek may leave the position past the end; without this test the unsigned subtraction would
  // wrap to a huge count. With 10 bytes, position 8 and count 5, two bytes are copied.
  size_t left = m_nPosition < m_data.size() ? m_data.size() - m_nPosition : 0;
  size_t n = count < left ? count : left;
  if (n) std::memcpy(buf, m_data.data() + m_nPosition, n);
  m_nPosition += n;
  return n;
}

void CMemFile::WriteGathered(iovec* parts, int count) {
  for (int k = 0; k < count; ++k) Write(parts[k].iov_base, parts[k].iov_len);
}

void CMemFile::Write(const void* buf, size_t count) {
  // Writing past the end fills the gap with zeros: 10 bytes, a seek to 15 and a write of 2 give 17
  // bytes, of which 10 to 14 are zero.
  if (m_nPosition + count > m_data.size()) m_data.resize(m_nPosition + count);
  if (count) std::memcpy(m_data.data() + m_nPosition, buf, count);
  m_nPosition += count;
}

uint64_t CMemFile::Seek(int64_t offset, int from) {
  int64_t base = from == begin ? 0 : from == current ? static_cast<int64_t>(m_nPosition)
                                                      : static_cast<int64_t>(m_data.size());
  int64_t pos = base + offset;
  if (pos < 0) AfxThrowFileException(CFileException::badSeek, EINVAL);
  m_nPosition = static_cast<size_t>(pos);
  return m_nPosition;
}

std::vector<uint8_t> CMemFile::Detach() {
  m_nPosition = 0;
  // Moving the vector out leaves it empty, so the object can be written again from position 0.
  return std::move(m_data);
}
