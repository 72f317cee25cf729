/*
 * Turns errno values into file causes and causes into readable text. A failed call's errno goes
 * through OsErrorToException, the cause travels in a CFileException beside the raw errno and the
 * path, and what() looks up the text later. The AfxThrow functions build the exception objects and
 * throw them by value.
 */
#include "exceptions.h"

#include <cerrno>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

const char* CFileException::what() const noexcept {
  static const char* const names[] = {
      "no error",         "generic file error", "file not found",   "bad path",
      "too many open files", "access denied",   "invalid file",     "cannot remove current directory",
      "directory full",   "bad seek",           "hardware I/O error", "sharing violation",
      "lock violation",   "disk full",          "end of file"};
  // The table is indexed by cause, so its order must follow the enum: diskFull is 13 and picks
  // "disk full". m_cause is a public int, so a value outside the table, such as 15 or -1, gets the
  // general text.
  if (m_cause >= 0 && m_cause < static_cast<int>(sizeof names / sizeof names[0]))
    return names[m_cause];
  return "file error";
}

// Several errno values share one cause (ENOSPC, EDQUOT and EFBIG all give diskFull), so the errno
// can't be recovered from the answer and is passed along separately as osError.
int CFileException::OsErrorToException(long err) {
  switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case EMLINK: return directoryFull;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ETXTBSY: return sharingViolation;
    case EDEADLK:
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return generic;
  }
}

const char* CArchiveException::what() const noexcept {
  switch (m_cause) {
    case none: return "no archive error";
    case readOnly: return "archive is read-only";
    case endOfFile: return "unexpected end of archive";
    case writeOnly: return "archive is write-only";
    case badIndex: return "bad object index in archive";
    case badClass: return "unknown or unstorable class in archive";
    case badSchema: return "class schema in archive does not match";
    default: return "archive error";
  }
}

void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowNotSupportedException() { throw CNotSupportedException(); }
void AfxThrowUserException() { throw CUserException(); }
void AfxThrowFileException(int cause, long osError, const std::string& fileName) {
  throw CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause) { throw CArchiveException(cause); }
