// The class library's exception classes, thrown and caught as C++ exceptions
// (by value, caught by reference). Code that maps failures to message ids
// tests these classes and their causes.
#pragma once

#include <exception>
#include <string>

#include "object.h"

class CException : public CObject, public std::exception {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  const char* what() const noexcept override { return "CException"; }
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  const char* what() const noexcept override { return "out of memory"; }
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  const char* what() const noexcept override { return "not supported"; }
};

// Thrown after the user has already been told; carries nothing.
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  const char* what() const noexcept override { return "user exception"; }
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  enum {
    none = 0,
    generic = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, long osError = -1, std::string fileName = {})
      : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}
  const char* what() const noexcept override;

  // The cause that matches an errno value of a failed file operation.
  static int OsErrorToException(long err);

  int m_cause;
  long m_lOsError;
  std::string m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none = 0,
    generic = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };
  explicit CArchiveException(int cause = none) : m_cause(cause) {}
  const char* what() const noexcept override;

  int m_cause;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, long osError = -1,
                                        const std::string& fileName = {});
[[noreturn]] void AfxThrowArchiveException(int cause);
