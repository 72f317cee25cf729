#include "optfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive.h"
#include "file.h"
#include "optstore.h"
#include "paths.h"
#include "qvexcept.h"
#include "qvreport.h"
#include "safesave.h"

namespace {

constexpr const char kOptionsFileName[] = "zyopt.dft";
// Magic padded with zeros to 8 bytes, then 4.0 as a float.
constexpr uint8_t kHeader[12] = {'Z', 'Y', 'O', 'P', 'T', 0, 0, 0, 0x00, 0x00, 0x80, 0x40};
constexpr int kIdOk = 1;
constexpr unsigned kOkCancel = 0x0001;
constexpr unsigned kQuestionIcon = 0x0020;

// The file this run refused to read (damaged or newer): replacing it would
// destroy what the user may still restore or what a newer program wrote.
std::string& RefusedFile() {
  static std::string path;
  return path;
}

// Read-only as the user sees it: no write permission for this process, or
// no write bit at all (the file's read-only attribute, which binds even a
// user whom permissions do not stop).
bool IsReadOnly(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return false;
  return access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool MakeWritable(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return false;
  return chmod(path.c_str(), st.st_mode | S_IWUSR) == 0 && !IsReadOnly(path);
}

// Asks whether a read-only options file may be made writable; false when
// nothing is to be written.
bool ConfirmWritable(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0 || !IsReadOnly(path)) return true;
  std::string question =
      "The file \"" + path +
      "\" is read-only, and cannot be written to. This means that changes that have been "
      "made to Vexo's options cannot be saved. Should we attempt to make this file writable?";
  QvMessageBoxFn box = QvGetMessageBoxFunction();
  if (!box || box(question.c_str(), kOkCancel | kQuestionIcon, 0) != kIdOk) return false;
  if (!MakeWritable(path)) {
    QvReportFormatted(
        "Access to the file \"%s\" has been denied, so that it cannot be made writable. In "
        "order to save changes to options in the future, you will have to make this file "
        "writable.",
        path.c_str());
    return false;
  }
  return true;
}

}  // namespace

void GetOptionsFileName(std::string& name) { name = kOptionsFileName; }

std::string OptionsFilePath(const std::string& directory) {
  std::string path;
  BuildFileName(path, kOptionsFileName, directory.c_str(), ".DFT");
  return path;
}

void WriteOptionRecords(CArchive& ar) {
  for (const auto& [id, text] : GetStoredOptions()) {
    ar << id;
    ar << text;
  }
  ar << static_cast<uint16_t>(0);
}

void ReadOptionRecords(CArchive& ar) {
  uint16_t id = 0;
  ar >> id;
  while (id != 0) {
    std::string text;
    ar >> text;
    // A record is a value like one typed by hand: ids that are no option
    // and texts the option refuses stay out of the store.
    SetOptionString(id, text.c_str());
    ar >> id;
  }
}

void WriteOptionsFile() {
  std::string path;
  if (!BuildFileName(path, kOptionsFileName, GetPath(QV_PATH_PROJECTS).c_str(), ".DFT")) return;
  if (!RefusedFile().empty() && RefusedFile() == path) return;
  SaveFaultScope scope;  // the options and the paths: one save for the failure tests
  try {
    if (!ConfirmWritable(path)) return;
    SaveFileAtomically(path, [](CFile& out) {
      CArchive ar(&out, CArchive::store | CArchive::bNoFlushOnDelete, 1024);
      ar.Write(kHeader, sizeof kHeader);
      WriteOptionRecords(ar);
      ar.Close();
    });
    WriteProfilePaths();
  } catch (const CFileException& e) {
    // A path that cannot be opened for writing (its folder gone, a folder
    // in its place) is said as such; other failures with their own message.
    if (e.m_cause == CFileException::accessDenied || e.m_cause == CFileException::badPath ||
        e.m_cause == CFileException::fileNotFound)
      QvReportError(-24, path.c_str(), -1, -1);
    else
      QvReportException(&e, -1, -1);
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void ReadOptionsFile() {
  RefusedFile().clear();
  try {
    std::string path;
    BuildFileName(path, kOptionsFileName, GetPath(QV_PATH_PROJECTS).c_str(), ".DFT");
    if (access(path.c_str(), R_OK) != 0)
      BuildFileName(path, kOptionsFileName, GetPath(QV_PATH_UTILITY).c_str(), ".DFT");
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &error)) {
      ApplyProfilePaths();
      return;
    }
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete, 1024);
    uint8_t header[12] = {};
    size_t got = ar.Read(header, sizeof header);
    if (got < 6 || std::memcmp(header, "ZYOPT", 6) != 0) {
      RefusedFile() = path;
      QvReportFormatted(
          "The options file %s is bad or has been damaged. Use the backup options file to "
          "restore the original options.\n",
          path.c_str());
      QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
    }
    float version = 0;
    std::memcpy(&version, header + 8, 4);
    if (got < sizeof header || !(version <= QV_OPTIONS_FILE_VERSION)) {
      // Kept as it is: a newer program's options are not this one's to drop.
      RefusedFile() = path;
      QvReportFormatted(
          "The option file %s is the wrong version. Use the backup option file to restore "
          "the original options.\n",
          path.c_str());
      QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
    }
    try {
      ReadOptionRecords(ar);
    } catch (const CArchiveException&) {
      // The records before the damage stay in the store; the ones after it
      // are only in the file, which must not be overwritten with fewer.
      RefusedFile() = path;
      throw;
    }
    ApplyProfilePaths();
    ar.Close();
    file.Close();
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}
