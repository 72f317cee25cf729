// CFile over POSIX file descriptors, and CMemFile over a memory buffer.
// Failures throw CFileException with the class library's causes, except the
// Open form that reports into a caller's exception object and answers false.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exceptions.h"
#include "object.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile();
  explicit CFile(int fd);  // adopts an open descriptor; Close closes it
  CFile(const std::string& path, unsigned flags);  // throws CFileException
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr);
  virtual size_t Read(void* buf, size_t count);  // answers bytes read; 0 at end
  virtual void Write(const void* buf, size_t count);
  // Writes the parts in order, all of them, as few calls as the system
  // allows: many blocks of a column in one go. The parts may be changed.
  virtual void WriteGathered(iovec* parts, int count);
  virtual uint64_t Seek(int64_t offset, int from);
  virtual uint64_t GetPosition() const;
  virtual uint64_t GetLength() const;
  virtual void SetLength(uint64_t length);
  virtual void Flush();
  virtual void Close();
  virtual void Abort();  // closes without throwing
  uint64_t SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }

  const std::string& GetFilePath() const { return m_strFileName; }
  bool IsOpen() const { return m_hFile != hFileNull; }

  static void Rename(const std::string& oldName, const std::string& newName);
  static void Remove(const std::string& name);

  int m_hFile = hFileNull;

 protected:
  [[noreturn]] void ThrowOsError(int err) const;
  std::string m_strFileName;
  bool m_bCloseOnDelete = false;
};

// A growable file in memory, or a read-only view of a caller's bytes.
class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  CMemFile() = default;
  CMemFile(const void* data, size_t size);  // reads from a copy of the bytes
  ~CMemFile() override = default;

  bool Open(const std::string&, unsigned, CFileException* = nullptr) override { return false; }
  size_t Read(void* buf, size_t count) override;
  void Write(const void* buf, size_t count) override;
  void WriteGathered(iovec* parts, int count) override;
  uint64_t Seek(int64_t offset, int from) override;
  uint64_t GetPosition() const override { return m_nPosition; }
  uint64_t GetLength() const override { return m_data.size(); }
  void SetLength(uint64_t length) override { m_data.resize(length); }
  void Flush() override {}
  void Close() override {}
  void Abort() override {}

  const std::vector<uint8_t>& Data() const { return m_data; }
  std::vector<uint8_t> Detach();

 private:
  std::vector<uint8_t> m_data;
  size_t m_nPosition = 0;
};
