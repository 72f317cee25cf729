/*
 * Writes sheets to memory archives and to disk, reads them back, and checks that a refused read or
 * a failed save changes nothing. Write and Read carry a sheet to bytes and back; Fill and
 * ExpectFilled are a pair that must be changed together, since one checks what the other put in.
 * The bytes from Write also serve as the expected contents of files saved by DSSaveSheetFile. The
 * disk tests work in temporary folders and compare both file contents and folder entries, so a
 * leftover temporary file shows as well as a damaged old one.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dsfile.h"
#include "dssheetfile.h"
#include "file.h"
#include "safesave.h"
#include "sheet_fixture.h"

using namespace vexo::datasys;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes the writer as a parameter so that both body forms, archive and records, share it. The
// inner block closes the archive before the bytes are taken, because an archive buffers and an
// earlier look could miss the tail.
Bytes Write(void (*write)(CArchive&, CQvDataSheet*), CQvDataSheet* sheet) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    write(ar, sheet);
    ar.Close();
  }
  return f.Data();
}

// The same reader serves both body forms, which differ in the byte at index 4: 0xFD for the
// archive body, 0xFF for the record body. Exceptions pass through to the caller.
void Read(const Bytes& bytes, CQvDataSheet* sheet) {
  CMemFile f(bytes.data(), bytes.size());
  CArchive ar(&f, CArchive::load);
  ReadDataSheetFile(ar, sheet);
}

// Numeric and character columns, a missing value, descriptions, formats
// and a link text.
void Fill(int32_t id) {
  CQvDataSheet* s = DSGetSheet(id);
  s->CreateColumn(1, "Time", 'F', nullptr);
  // 0.5 and 2.25 are exact in binary, so ExpectFilled can compare them with plain equality.
  DSSetFloatCell(id, 1, 1, 0.5f);
  DSSetFloatCell(id, 1, 3, 2.25f);  // row 2 stays missing
  DSSetColumnDescription(id, 1, "seconds since start");
  DSSetColumnFormat(id, 1, 9, 'L', 'S', 4);
  // Skipping to column 4 leaves positions 2 and 3 empty, which tests that a file keeps such gaps.
  s->CreateColumn(4, "City", 'S', nullptr);
  DSSetStringCell(id, 4, 1, "New York");
  DSSetStringCell(id, 4, 2, "");
  DSSetColumnDescription(id, 4, "where");
  s->SetCurrentColumn(4);
  s->SetCurrentRow(2);
  s->SetDescription("test sheet");
  s->SetDDELinkText("__LINKDDE|A__TO|B");
}

void ExpectFilled(CQvDataSheet* s) {
  int32_t id = s->GetSheetId();
  // A failed ASSERT leaves only this function; the calling test goes on with its next line.
  ASSERT_EQ(s->GetColumnCount(), 4);
  EXPECT_EQ(s->GetCurrentColumn(), 4);
  EXPECT_EQ(s->GetCurrentRow(), 2);
  EXPECT_EQ(s->GetDescription(), "test sheet");
  EXPECT_EQ(s->GetDDELinkText(), "__LINKDDE|A__TO|B");
  std::string name;
  s->GetColumnName(1, name);
  EXPECT_EQ(name, "Time");
  float v;
  DSGetFloatCell(id, 1, 1, &v);
  EXPECT_EQ(v, 0.5f);
  DSGetFloatCell(id, 1, 2, &v);
  EXPECT_EQ(std::bit_cast<uint32_t>(v), 0xFFFFFFFFu);
  DSGetFloatCell(id, 1, 3, &v);
  EXPECT_EQ(v, 2.25f);
  uint8_t width, precision;
  char just, format;
  ASSERT_EQ(DSGetColumnFormat(id, 1, &width, &just, &format, &precision), 0);
  EXPECT_EQ(width, 9);
  EXPECT_EQ(just, 'L');
  EXPECT_EQ(format, 'S');
  EXPECT_EQ(precision, 4);
  char text[76];
  DSGetColumnDescription(id, 1, text, sizeof text);
  EXPECT_STREQ(text, "seconds since start");
  char cell[32];
  DSGetStringCell(id, 4, 1, cell);
  EXPECT_STREQ(cell, "New York");
  EXPECT_EQ(s->GetColumnType(4), 'S');
}

class SheetFile : public SheetTest {};

TEST_F(SheetFile, ArchiveBodyRoundTripAndSavingCreatesNothing) {
  int32_t id = NewSheet("F1");
  Fill(id);
  CQvDataSheet* s = Sheet(id);
  Bytes bytes = Write(WriteDataSheetFile, s);
  EXPECT_EQ(s->HasColumn(2), 0);  // positions 2 and 3 are written, not made
  EXPECT_EQ(s->HasColumn(3), 0);
  EXPECT_EQ(s->IsModified(), 0);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[4], 0xFD);
  CQvDataSheet* back = Sheet(NewSheet("F2"));
  Read(bytes, back);
  ExpectFilled(back);
  EXPECT_EQ(back->IsModified(), 0);
  // The same sheet written again gives the same bytes but for its name.
  ASSERT_EQ(DSCloseSheet(id), 0);
  ASSERT_EQ(DSRenameSheet(back->GetSheetId(), "F1", 0), 0);
  EXPECT_EQ(Write(WriteDataSheetFile, back), bytes);
}

TEST_F(SheetFile, RecordBodyRoundTrip) {
  int32_t id = NewSheet("F3");
  Fill(id);
  Bytes bytes = Write(WriteDataSheetRecords, Sheet(id));
  EXPECT_EQ(bytes[4], 0xFF);
  CQvDataSheet* back = Sheet(NewSheet("F4"));
  Read(bytes, back);
  EXPECT_EQ(back->GetColumnCount(), 4);
  // The gap must come back as a gap: the count is 4, but position 2 has no column.
  EXPECT_EQ(back->HasColumn(2), 0);
  std::string name;
  back->GetColumnName(4, name);
  EXPECT_EQ(name, "City");
}

TEST_F(SheetFile, EveryTruncationIsRefusedAndChangesNothing) {
  int32_t id = NewSheet("F5");
  Fill(id);
  Bytes bytes = Write(WriteDataSheetFile, Sheet(id));
  CQvDataSheet* target = Sheet(NewSheet("F6"));
  int16_t sheets = 0;
  DSGetSheetCount(context_, &sheets);
  // Cuts the body at every length from 0 to one byte short of the whole, so each field is broken
  // off at its start and within it.
  for (size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
    bool refused = false;
    try {
      Read(cut, target);
    } catch (const CException&) {
      refused = true;
    }
    EXPECT_TRUE(refused) << n;
    // The same target is used for all lengths. Stopping at the first leftover column keeps one
    // fault from repeating in every later round.
    ASSERT_EQ(target->GetColumnCount(), 0) << n;
    EXPECT_TRUE(target->GetDDELinkText().empty()) << n;
    int16_t now = 0;
    DSGetSheetCount(context_, &now);
    // A refused read must not leave a helper sheet open in the context either.
    EXPECT_EQ(now, sheets) << n;
  }
}

TEST_F(SheetFile, DuplicateNamesInAFileAreRefusedWhole) {
  // The file is made from a bare image with no sheet behind it, which lets it hold a pair of names
  // that the reader has to refuse.
  DSSheetImage im;
  im.columns.resize(2);
  for (DSColumnImage& c : im.columns) {
    c.present = true;
    c.name = "Same";
  }
  // Differs from "Same" only in case, which still counts as a duplicate because column names are
  // matched without regard to case.
  im.columns[1].name = "same";
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    WriteDataSheetImage(ar, im);
    ar.Close();
  }
  CQvDataSheet* target = Sheet(NewSheet("F7"));
  EXPECT_EQ(RaisedId([&] { Read(f.Data(), target); }), -15);
  EXPECT_EQ(target->GetColumnCount(), 0);
}

TEST_F(SheetFile, SaveKeepsTheOldFileWhenWritingFails) {
  char dir[] = "/tmp/dssheet_sheetfile_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/s.zyd";
  int32_t id = NewSheet("F8");
  Fill(id);
  ASSERT_EQ(DSSaveSheetFile(id, path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), {});
  // The file on disk is exactly the archive body, with nothing added before or after it.
  EXPECT_EQ(Bytes(saved.begin(), saved.end()), Write(WriteDataSheetFile, Sheet(id)));
  // A column that cannot be written stops the save half-way: the old file
  // stays whole and no temporary file is left beside it.
  Sheet(id)->PeekColumn(4)->SetDescription(std::string(70000, 'x'));
  EXPECT_EQ(DSSaveSheetFile(id, path.c_str()), QV_MSG_INTERNAL_ERROR);
  int entries = 0;
  // Counts all entries but "." and "..", which are left out by their length; a hidden name of
  // three or more characters still counts, so a hidden temporary file would be noticed.
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' || std::strlen(e->d_name) > 2;
    closedir(d);
  }
  EXPECT_EQ(entries, 1);
  std::ifstream again(path, std::ios::binary);
  std::string now((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(now, saved);
  // An id without a sheet gives -9 and not the error of a failed write.
  EXPECT_EQ(DSSaveSheetFile(9999, path.c_str()), -9);
  ::unlink(path.c_str());
  ::rmdir(dir);
}

// A folder of the test's own, gone at its end.
struct TempFolder {
  std::string path;
  // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a string
  // literal.
  TempFolder() {
    char pattern[] = "/tmp/dssheet_save_XXXXXX";
    path = mkdtemp(pattern);
  }
  // Gives the owner's rights back first, since a test takes them from a file and removal could
  // fail without them. Links are not followed, so no right is changed on what a link points to.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    for (auto& e : std::filesystem::directory_iterator(path, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add |
                                       std::filesystem::perm_options::nofollow,
                                   ec);
    std::filesystem::remove_all(path, ec);
  }
  // Sorted because a directory is listed in no fixed order; the expected lists must be in sorted
  // order too.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string Slurp(const std::string& path) {
  // Links are followed here. A folder or a missing file gives the marker text, so "nothing there"
  // can be compared before and after like any contents.
  if (!std::filesystem::is_regular_file(path)) return "<no file>";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SheetFile, SavingThroughLinksOntoProtectedFilesAndFolders) {
  int32_t id = NewSheet("F9");
  Fill(id);
  const Bytes bytes = Write(WriteDataSheetFile, Sheet(id));
  const std::string fresh(bytes.begin(), bytes.end());
  struct Case {
    const char* what;
    std::function<void(const std::string& dir)> make;  // makes dir + "/s.zyd" and what it names
    int16_t answer;
    std::vector<std::string> after;  // the folder's entries after the save
    const char* savedAt;             // where the new bytes are, or null
  } cases[] = {
      {"a new file", [](const std::string&) {}, 0, {"s.zyd"}, "s.zyd"},
      {"a symbolic link: its target is saved, the link stays",
       [](const std::string& d) {
         // The link's target is a relative name, resolved from the folder the link lies in and not
         // from the working directory.
         std::ofstream(d + "/target.zyd") << "old";
         std::filesystem::create_symlink("target.zyd", d + "/s.zyd");
       },
       0, {"s.zyd", "target.zyd"}, "target.zyd"},
      {"a file of two names: both see the new contents",
       [](const std::string& d) {
         std::ofstream(d + "/other.zyd") << "old";
         // Both names belong to one file. A save that put a new file in place of s.zyd would leave
         // "old" under other.zyd, which the check at savedAt would catch.
         std::filesystem::create_hard_link(d + "/other.zyd", d + "/s.zyd");
       },
       0, {"other.zyd", "s.zyd"}, "other.zyd"},
      // As opening it for writing would: refused, unless the user may
      // write anything (the superuser).
      {"a write-protected file", [](const std::string& d) {
         std::ofstream(d + "/s.zyd") << "old";
         std::filesystem::permissions(d + "/s.zyd", std::filesystem::perms::owner_read);
       },
       -24, {"s.zyd"}, nullptr},
      {"a folder", [](const std::string& d) { std::filesystem::create_directory(d + "/s.zyd"); },
       -24, {"s.zyd"}, nullptr},
      {"a folder that is not there", [](const std::string& d) {}, -24, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    c.make(dir.path);
    // An empty list of entries marks the case of the missing folder, and the path then leads into
    // "gone", which nobody makes.
    const std::string path = c.after.empty() ? dir.path + "/gone/s.zyd" : dir.path + "/s.zyd";
    const std::string before = Slurp(dir.path + "/s.zyd");
    // Asked before the save, while the file is as the case made it. The test for a regular file
    // matters because a folder can be writable too, and saving onto one is refused for every user.
    const bool mayWriteAnything =
        std::filesystem::is_regular_file(path) && ::access(path.c_str(), W_OK) == 0;
    const bool saves = c.answer == 0 || mayWriteAnything;
    EXPECT_EQ(DSSaveSheetFile(id, path.c_str()), saves ? 0 : c.answer);
    EXPECT_EQ(dir.Entries(), c.after);
    if (saves) {
      EXPECT_EQ(Slurp(path), fresh);
      if (c.savedAt) {
        EXPECT_EQ(Slurp(dir.path + "/" + c.savedAt), fresh);
      }
    } else if (!c.after.empty()) {
      EXPECT_EQ(Slurp(dir.path + "/s.zyd"), before);
    }
  }
}

// Saved over an old file and failed at its n-th write, then at its n-th
// allocation, for every n the save takes: the old file stays whole and
// nothing is left beside it.
TEST_F(SheetFile, ASaveFailedAtEveryStepLeavesTheOldFile) {
  int32_t id = NewSheet("F10");
  Fill(id);
  for (bool twoNames : {false, true}) {
    SCOPED_TRACE(twoNames ? "a file of two names" : "a file of one name");
    TempFolder dir;
    const std::string path = dir.path + "/s.zyd";
    const std::string old = "the old file's bytes";
    std::ofstream(path) << old;
    if (twoNames) std::filesystem::create_hard_link(path, dir.path + "/t.zyd");
    const std::vector<std::string> entries = dir.Entries();
    // Counted on a save like the failing ones, then the old file back.
    ASSERT_EQ(DSSaveSheetFile(id, path.c_str()), 0);
    // The counts are those of the save just made, so they are read before another save can replace
    // them.
    const SaveCounts counts = GetSaveCounts();
    // With at least two writes, one of the failures falls after some bytes are already out, which
    // is the case that could damage the old file.
    ASSERT_GE(counts.writes, 2);
    ASSERT_GT(counts.allocations, 0) << "the allocation counter is linked";
    // Truncates and rewrites the same file, so a second name still belongs to it.
    std::ofstream(path, std::ios::trunc) << old;
    for (int kind = 0; kind < 2; ++kind) {
      const long total = kind == 0 ? counts.writes : counts.allocations;
      // The old file is not restored between rounds: each failed save must leave it whole, and the
      // next round starts from it.
      for (long n = 1; n <= total; ++n) {
        SaveFaults faults;
        (kind == 0 ? faults.failWriteAt : faults.failAllocationAt) = n;
        SetSaveFaults(faults);
        const int16_t answer = DSSaveSheetFile(id, path.c_str());
        // The faults end before the checks, which allocate strings and lists of their own.
        SetSaveFaults({});
        EXPECT_NE(answer, 0) << kind << " " << n;
        if (kind == 1) {
          // 45504 does not fit 16 signed bits; the cast makes it 45504 - 65536 = -20032, the value
          // the function returns.
          EXPECT_EQ(answer, static_cast<int16_t>(45504)) << n;
        }
        EXPECT_EQ(Slurp(path), old) << kind << " " << n;
        EXPECT_EQ(dir.Entries(), entries) << kind << " " << n;
      }
    }
  }
}

}  // namespace
