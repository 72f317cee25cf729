/*
 * Checks the options file byte for byte and through reading, writing and refusal. A file is a
 * twelve-byte header, then records of a two-byte id (low byte first), a length and the text, then
 * a zero id as end mark. Most tests fill the option store or lay down handmade bytes, call
 * ReadOptionsFile or WriteOptionsFile, and compare the store, the file and the captured reports.
 * After a refused read the next write must leave the file alone, so tests that reuse the process
 * for several cases empty the store and the reports first. The last tests make the write itself
 * fail and look for the old file whole.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "optfile.h"
#include "optfixture.h"
#include "qvcommand.h"
#include "safesave.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The magic letters and three zero bytes, then the version as a little-endian float: 00 00 80 40
// is 0x40800000, which is 4.0.
const Bytes kHeader = {'Z', 'Y', 'O', 'P', 'T', 0, 0, 0, 0x00, 0x00, 0x80, 0x40};

// Concatenates the parts in order, so an expected file can be spelled out record by record.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class OptionsFile : public OptionsTest {
 protected:
  // The options file lives in the project directory, named in [Paths].
  void UseProjectDir(const std::string& path) {
    // This replaces the whole settings file, so a test that needs a second path, such as Utility,
    // must write both lines itself.
    WriteText(settings, "[Paths]\nProjects=" + path + "\n");
  }
};

// Even with nothing stored a file is written: twelve header bytes and two zeros, fourteen in all.
TEST_F(OptionsFile, AnEmptyStoreWritesTheHeaderAndTheEndMark) {
  WriteOptionsFile();
  EXPECT_EQ(ReadBytes(dir + "/zyopt.dft"), Join({kHeader, {0, 0}}));
  EXPECT_TRUE(reports.Texts().empty());
}

// Ids are set in the order 4152, 4000 but must be written ascending. Bytes A0 0F are 0x0FA0, or
// 4000, and 38 10 are 0x1038, or 4152. Option 4152 is also the project directory, so setting it
// moves the file itself into the new folder.
TEST_F(OptionsFile, RecordsAreIdAndArchivedTextInIdOrder) {
  MakeDir("abcdefg");
  ASSERT_EQ(SetOptionString(4152, "abcdefg"), 1);
  ASSERT_EQ(SetOptionString(4000, "1"), 1);
  WriteOptionsFile();
  EXPECT_EQ(ReadBytes(dir + "/abcdefg/zyopt.dft"),
            Join({kHeader, {0xA0, 0x0F, 0x01, '1'}, {0x38, 0x10, 0x07}, Text("abcdefg"),
                  {0x00, 0x00}}));
}

// A length of 300 does not fit one byte, so the byte FF announces a two-byte length, low byte
// first: 2C 01 is 0x012C, or 300.
TEST_F(OptionsFile, ALongTextTakesTheLongLengthForm) {
  std::string format(300, 'f');
  ASSERT_EQ(SetOptionString(4148, format.c_str()), 1);
  WriteOptionsFile();
  EXPECT_EQ(ReadBytes(dir + "/zyopt.dft"),
            Join({kHeader, {0x34, 0x10, 0xFF, 0x2C, 0x01}, Text(format), {0, 0}}));
}

// Goes through the module's entry points: unbinding writes the file and empties the store, binding
// reads the file back. The check between the two calls matters, since without it values left in
// the store would pass for values read.
TEST_F(OptionsFile, OptionsRoundTripThroughTheFile) {
  std::string project = MakeDir("project");
  UseProjectDir(project);
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  ASSERT_EQ(SetOptionString(4125, "No prompt-w/o error"), 1);
  ASSERT_EQ(SetOptionString(4158, "8.5"), 1);
  ASSERT_EQ(SetOptionString(4075, "|||"), 1);
  EXPECT_EQ(SetOptionString(4111, "99"), 0);  // refused: neither store nor file take it
  EXPECT_EQ(UNBINDEXTENSIONS(nullptr), 1);
  EXPECT_EQ(Option(4111), "10");  // the store is empty after unbinding
  EXPECT_EQ(BINDEXTENSIONS(nullptr), 1);
  EXPECT_EQ(Option(4111), "15");
  EXPECT_EQ(Option(4125), "No prompt-w/o error");
  EXPECT_EQ(Option(4158), "8.5");
  EXPECT_EQ(Option(4075), "|||");
  EXPECT_EQ(Option(4152), project);
  EXPECT_TRUE(reports.Texts().empty());
}

// The mode is switched off again before the checks. Option 4111 falls back to its default of 10,
// which shows that the store was emptied although no file was made.
TEST_F(OptionsFile, TutorModeWritesNothingButStillEmptiesTheStore) {
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  QvSetTutorMode(1);
  UNBINDEXTENSIONS(nullptr);
  QvSetTutorMode(0);
  EXPECT_FALSE(std::filesystem::exists(dir + "/zyopt.dft"));
  EXPECT_EQ(Option(4111), "10");
}

// A bad record is skipped and reading goes on to the next, so 4112 still arrives. Only the missing
// directory gives a message; the unknown id and the out-of-range 99 are dropped silently.
TEST_F(OptionsFile, RecordsReadAreCheckedLikeValuesSetByHand) {
  // 3000 is no option, 4111 out of range, 4006 no directory; 4112 is good.
  Bytes file = Join({kHeader, {0xB8, 0x0B, 0x01, 'x'}, {0x0F, 0x10, 0x02, '9', '9'},
                     {0xA6, 0x0F, 0x05}, Text("/gone"), {0x10, 0x10, 0x04}, Text("1000"),
                     {0, 0}});
  WriteBytes(dir + "/zyopt.dft", file);
  ReadOptionsFile();
  EXPECT_EQ(GetStoredOptions(),
            (std::vector<std::pair<uint16_t, std::string>>{{4112, "1000"}}));
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_NE(reports.Texts()[0].find("\"/gone\""), std::string::npos);
}

// The record and end mark are the same in each case, so the version alone decides: up to 4.0 is
// read, while 4.5 and a value that is not a number are refused. After a refusal 4111 keeps its
// default of 10.
TEST_F(OptionsFile, OlderVersionsAreReadAndNewerOnesKeptUnread) {
  const struct {
    Bytes version;
    bool read;
  } cases[] = {{{0, 0, 0x80, 0x40}, true},   // 4.0
               {{0, 0, 0x40, 0x40}, true},   // 3.0
               {{0, 0, 0x90, 0x40}, false},  // 4.5
               {{0, 0, 0xC0, 0x7F}, false}}; // not a number
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    FreeOptionStore();
    reports.Clear();
    Bytes file = Join({{'Z', 'Y', 'O', 'P', 'T', 0, 0, 0}, c.version,
                       {0x0F, 0x10, 0x02, '1', '5'}, {0, 0}});
    WriteBytes(dir + "/zyopt.dft", file);
    ReadOptionsFile();
    EXPECT_EQ(Option(4111), c.read ? "15" : "10");
    if (!c.read) {
      ASSERT_EQ(reports.Texts().size(), 1u);
      EXPECT_EQ(reports.Texts()[0],
                "The option file zyopt.dft is the wrong version. Use the backup option file to restore "
                    "the original options.\n");
      // Kept, and not replaced when the extensions are unbound.
      ASSERT_EQ(SetOptionString(4111, "12"), 1);
      WriteOptionsFile();
      EXPECT_EQ(ReadBytes(dir + "/zyopt.dft"), file);
    } else {
      EXPECT_TRUE(reports.Texts().empty());
    }
  }
}

// One wrong magic letter in an otherwise complete file, a file cut inside the magic and an empty
// file all give the same single message.
TEST_F(OptionsFile, ADamagedFileIsReportedAndKept) {
  const Bytes cases[] = {
      Join({Text("ZYOPS"), {0, 0, 0, 0, 0, 0x80, 0x40, 0, 0}}),
      Text("ZY"),
      Bytes{},
  };
  for (const Bytes& file : cases) {
    FreeOptionStore();
    reports.Clear();
    WriteBytes(dir + "/zyopt.dft", file);
    ReadOptionsFile();
    ASSERT_EQ(reports.Texts().size(), 1u);
    EXPECT_EQ(reports.Texts()[0],
              "The options file zyopt.dft is bad or has been damaged. Use the backup options file to "
                  "restore the original options.\n");
    WriteOptionsFile();
    EXPECT_EQ(ReadBytes(dir + "/zyopt.dft"), file);
  }
}

// Bytes six and seven, here x and y, may hold anything; the zero at index five stays as in the
// normal header.
TEST_F(OptionsFile, TheTwoBytesAfterTheMagicAreNotCompared) {
  WriteBytes(dir + "/zyopt.dft",
             Join({{'Z', 'Y', 'O', 'P', 'T', 0, 'x', 'y', 0, 0, 0x80, 0x40},
                   {0x0F, 0x10, 0x02, '1', '5'}, {0, 0}}));
  ReadOptionsFile();
  EXPECT_EQ(Option(4111), "15");
  EXPECT_TRUE(reports.Texts().empty());
}

// The second record, id 4112, announces four characters but only two follow. It is dropped whole
// rather than stored as 10, so 4112 stays at its default of 500, and the cut is reported once.
TEST_F(OptionsFile, ATruncatedFileKeepsTheRecordsBeforeTheCut) {
  WriteBytes(dir + "/zyopt.dft", Join({kHeader, {0x0F, 0x10, 0x02, '1', '5'},
                                       {0x10, 0x10, 0x04, '1', '0'}}));
  ReadOptionsFile();
  EXPECT_EQ(Option(4111), "15");
  EXPECT_EQ(Option(4112), "500");
  EXPECT_EQ(reports.Texts().size(), 1u);
}

// Only the utility folder holds a file, so 15 can only have come from there. The write must then
// create a file in the project folder.
TEST_F(OptionsFile, TheUtilityDirectoryServesWhenTheProjectHasNoFile) {
  std::string project = MakeDir("project"), utility = MakeDir("utility");
  WriteText(settings, "[Paths]\nProjects=" + project + "\nUtility=" + utility + "\n");
  WriteBytes(utility + "/zyopt.dft", Join({kHeader, {0x0F, 0x10, 0x02, '1', '5'}, {0, 0}}));
  ReadOptionsFile();
  EXPECT_EQ(Option(4111), "15");
  // Written back to the project directory only.
  WriteOptionsFile();
  EXPECT_TRUE(std::filesystem::exists(project + "/zyopt.dft"));
}

int g_answer = 2;
std::string g_question;
// Stands in for the message box: it keeps the question for the test to compare and gives back the
// answer set beforehand. In the test below 2 declines and 1 agrees.
int AnswerBox(const char* text, unsigned, unsigned) {
  g_question = text;
  return g_answer;
}

// The same pending change is written twice, first declined and then agreed to, so the answer is
// the only difference between the old bytes and the new.
TEST_F(OptionsFile, AReadOnlyFileIsReplacedOnlyWhenTheUserAgrees) {
  std::string path = dir + "/zyopt.dft";
  Bytes old = Join({kHeader, {0, 0}});
  WriteBytes(path, old);
  chmod(path.c_str(), 0444);
  QvMessageBoxFn previous = QvSetMessageBoxFunction(&AnswerBox);
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  g_answer = 2;
  WriteOptionsFile();
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(g_question,
            "The file \"zyopt.dft\" is read-only, and cannot be written to. This means that changes that have "
                "been made to Vexo's options cannot be saved. Should we attempt to make this "
                "file writable?");
  g_answer = 1;
  WriteOptionsFile();
  EXPECT_EQ(ReadBytes(path), Join({kHeader, {0x0F, 0x10, 0x02, '1', '5'}, {0, 0}}));
  // The box function is global to the process, so the previous one is put back.
  QvSetMessageBoxFunction(previous);
}

// The old file holds a record while the store is empty, so a write that got through would show.
// The file is looked for under the folder's new name, and the message must begin with the path the
// program still believes in.
TEST_F(OptionsFile, AFailedWriteLeavesTheOldFileWhole) {
  std::string project = MakeDir("project");
  UseProjectDir(project);
  std::string path = project + "/zyopt.dft";
  Bytes old = Join({kHeader, {0x0F, 0x10, 0x02, '1', '5'}, {0, 0}});
  WriteBytes(path, old);
  ASSERT_EQ(GetPath(QV_PATH_PROJECTS), project);
  // The folder vanishes under the program: no temporary file can be made.
  std::filesystem::rename(project, dir + "/moved");
  WriteOptionsFile();
  EXPECT_EQ(ReadBytes(dir + "/moved/zyopt.dft"), old);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0].rfind("Cannot open file " + path + ".", 0), 0u);
}

// Failed at its n-th write, then at its n-th allocation, for every n: the
// options file is the old one whole, or (a failure while the paths are
// saved after it) the new one whole; nothing is left beside it, the failure
// is told, and the store keeps what it holds.
TEST_F(OptionsFile, AWriteFailedAtEveryStepLeavesTheOldFile) {
  // One clean save supplies both the expected new bytes and the number of writes and allocations
  // to fail. Each round then starts from the old file and fails exactly one step, so every point
  // of the save is visited once for each kind.
  std::string project = MakeDir("project");
  UseProjectDir(project);
  std::string path = project + "/zyopt.dft";
  Bytes old = Join({kHeader, {0x0F, 0x10, 0x02, '1', '5'}, {0, 0}});
  WriteBytes(path, old);
  ASSERT_EQ(SetOptionString(4111, "12"), 1);
  WriteOptionsFile();
  const Bytes fresh = ReadBytes(path);
  // If both contents were equal, the comparisons in the loop could not tell a kept file from a
  // replaced one.
  ASSERT_NE(fresh, old);
  const SaveCounts counts = GetSaveCounts();
  ASSERT_GE(counts.writes, 1);
  ASSERT_GT(counts.allocations, 0) << "the allocation counter is linked";
  WriteBytes(path, old);
  for (int kind = 0; kind < 2; ++kind) {
    const long total = kind == 0 ? counts.writes : counts.allocations;
    for (long n = 1; n <= total; ++n) {
      SaveFaults faults;
      (kind == 0 ? faults.failWriteAt : faults.failAllocationAt) = n;
      reports.Clear();
      SetSaveFaults(faults);
      WriteOptionsFile();
      // Faults are cleared before the test does its own reading and writing, so that they strike
      // only the save.
      SetSaveFaults({});
      const Bytes now = ReadBytes(path);
      EXPECT_TRUE(now == old || now == fresh) << kind << " " << n;
      // The options file comes first: its own failures keep the old one.
      if (n == 1) {
        EXPECT_EQ(now, old) << kind;
      }
      WriteBytes(path, old);
      // Counts the entries of the project folder: exactly one, the options file, means no
      // temporary file stayed behind.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(project),
                              std::filesystem::directory_iterator()),
                1)
          << kind << " " << n;
      EXPECT_EQ(reports.Texts().size(), 1u) << kind << " " << n << ": the failure is told";
      EXPECT_EQ(Option(4111), "12");
    }
  }
}

}  // namespace
