/*
 * Checks the file class against real files in fresh folders under /tmp: which cause a failed open
 * reports, through the exception argument and through a throw, and what seeking, short reads and
 * removal do.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "file.h"

namespace {

std::string TempDir() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/vexo-file-XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

TEST(File, FailedOpenReportsTheCause) {
  std::string dir = TempDir();
  struct Case {
    std::string path;
    unsigned mode;
    int cause;
  } cases[] = {
      {dir + "/missing.zyd", CFile::modeRead, CFileException::fileNotFound},
      {dir + "/nodir/missing.zyd", CFile::modeRead, CFileException::badPath},
      {dir, CFile::modeRead, CFileException::accessDenied},
  };
  for (const auto& c : cases) {
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(c.path, c.mode, &e)) << c.path;
    EXPECT_EQ(e.m_cause, c.cause) << c.path;
    EXPECT_EQ(e.m_strFileName, c.path);
  }
  try {
    CFile f(dir + "/missing.zyd", CFile::modeRead);
    FAIL();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
}

TEST(File, WriteSeekReadLength) {
  std::string path = TempDir() + "/f.bin";
  {
    CFile f(path, CFile::modeCreate | CFile::modeWrite);
    f.Write("hello world", 11);
    f.Close();
  }
  CFile f(path, CFile::modeRead);
  EXPECT_EQ(f.GetLength(), 11u);
  f.Seek(6, CFile::begin);
  char buf[16] = {};
  // Only 11 - 6 = 5 bytes are left although 16 are asked for; the zeroed buffer supplies the
  // terminator.
  EXPECT_EQ(f.Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "world");
  // A read at the end gives 0 and does not throw.
  EXPECT_EQ(f.Read(buf, 1), 0u);
  f.Close();
  CFile::Remove(path);
  EXPECT_THROW(CFile::Remove(path), CFileException);
}

}  // namespace
