// Other programs' files read in a process of their own: a reader that
// crashes, hangs or answers nonsense ends the reading with message 549 and
// the calling program goes on; the real reading program reads what the
// libraries read, and refuses the damaged files that once took the program
// down or kept it busy for minutes.
#include <gtest/gtest.h>
#include <readstat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qvint_foreign.h"

namespace fs = std::filesystem;
using namespace qvint::foreign;

namespace {

std::string Temp(const std::string& name, const std::string& bytes) {
  const fs::path p = fs::temp_directory_path() / name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

Error ErrorOf(Format f, const std::string& path, const Limits& limits = {},
              const std::string& program = {}) {
  try {
    ReadIsolated(f, path, limits, program);
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << "the reading of " << path << " succeeded";
  return {0, {}};
}

}  // namespace

TEST(ForeignReading, AMisbehavingReaderEndsTheReadingWithItsMessageThroughReadIsolated) {
  const std::string file = Temp("some.xls", "whatever");
  const struct {
    const char* mode;
    const char* why;
  } cases[] = {
      {"crash", "its reader stopped with a fault"},
      {"hang", "reading it took longer than 1 seconds"},
      {"garble", "its reader ended without an answer"},
      {"error", "it says so itself"},
  };
  Limits limits;
  limits.seconds = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    setenv("MISBEHAVE", c.mode, 1);
    const auto start = std::chrono::steady_clock::now();
    Error e = ErrorOf(Format::Excel, file, limits, MISBEHAVING_READER);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(e.id, 549);
    ASSERT_EQ(e.args.size(), 3u);
    EXPECT_EQ(e.args[0], file);
    EXPECT_EQ(e.args[1], "Excel");
    EXPECT_EQ(e.args[2].rfind(c.why, 0), 0u) << e.args[2];
  }
  unsetenv("MISBEHAVE");
  // A reading program that is not there says so.
  Error missing = ErrorOf(Format::Excel, file, limits, "/nonexistent/vexo-import");
  EXPECT_EQ(missing.id, 549);
  EXPECT_NE(missing.args.at(2).find("cannot be started"), std::string::npos) << missing.args[2];
}

TEST(ForeignReading, ADbaseHeaderClaimingMoreRecordsThanTheFileHoldsIsRefusedAtOnce) {
  // 32-byte header claiming 2^31-1 records of 11 bytes, one field of 10
  // characters, the terminator, then a single record: 67 bytes.
  std::string b(32, '\0');
  b[0] = 3;
  b[4] = '\xFF', b[5] = '\xFF', b[6] = '\xFF', b[7] = '\x7F';
  b[8] = 65, b[9] = 0;   // header length
  b[10] = 11, b[11] = 0;  // record length
  std::string field(32, '\0');
  std::memcpy(field.data(), "NAME", 4);
  field[11] = 'C';
  field[16] = 10;
  b += field;
  b += '\x0D';
  b += " abcdefghij";
  ASSERT_EQ(b.size(), 76u);
  b.resize(67);
  const std::string file = Temp("huge.dbf", b);
  const auto start = std::chrono::steady_clock::now();
  Error e = ErrorOf(Format::Dbase, file);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(e.id, 549);
  EXPECT_NE(e.args.at(2).find("2147483647 records"), std::string::npos) << e.args[2];
}

TEST(ForeignReading, AStataVariableWithoutANameGivesAColumnWithoutOne) {
  // A .dta written by ReadStat, its one variable's name then blanked in the
  // file's bytes, as a damaged file has it.
  const fs::path path = fs::temp_directory_path() / "noname.dta";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    readstat_writer_t* w = readstat_writer_init();
    readstat_set_data_writer(w, [](const void* bytes, size_t n, void* ctx) -> ssize_t {
      return static_cast<ssize_t>(std::fwrite(bytes, 1, n, static_cast<FILE*>(ctx)));
    });
    readstat_writer_set_file_format_version(w, 118);
    readstat_variable_t* v = readstat_add_variable(w, "zqxname", READSTAT_TYPE_DOUBLE, 0);
    ASSERT_EQ(readstat_begin_writing_dta(w, f, 2), READSTAT_OK);
    for (double x : {1.5, 2.5}) {
      readstat_begin_row(w);
      readstat_insert_double_value(w, v, x);
      readstat_end_row(w);
    }
    ASSERT_EQ(readstat_end_writing(w), READSTAT_OK);
    readstat_writer_free(w);
    std::fclose(f);
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t at = bytes.find("zqxname");
  ASSERT_NE(at, std::string::npos);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(at + 7), '\0');
  std::ofstream(path, std::ios::binary) << bytes;
  Table t;
  try {
    t = ReadIsolated(Format::Dta, path.string());
  } catch (const Error& e) {
    // Refusing the file is as good as reading it; dying is not.
    EXPECT_EQ(e.id, 549);
    EXPECT_EQ(e.args.at(2).find("its reader stopped"), std::string::npos) << e.args[2];
    return;
  }
  ASSERT_EQ(t.columns.size(), 1u);
  EXPECT_EQ(t.columns[0].name, "");
  EXPECT_EQ(t.columns[0].numbers, (std::vector<double>{1.5, 2.5}));
}

TEST(ForeignReading, FramesRoundTripAndDamagedFramesAreRefused) {
  Table t;
  t.namesInFile = true;
  Column a;
  a.name = "x";
  a.kind = {1, 0, 1};
  a.numbers = {1.5, -2};
  Column b;
  b.name = "label";
  b.anyText = true;
  b.kind = {2, 2, 0};
  b.texts = {"north", ""};
  t.columns = {a, b};
  const std::string frame = EncodeTable(t);
  Table back;
  Error e{0, {}};
  bool isError = true;
  ASSERT_TRUE(DecodeFrame(frame, back, e, isError));
  EXPECT_FALSE(isError);
  ASSERT_EQ(back.columns.size(), 2u);
  EXPECT_TRUE(back.namesInFile);
  EXPECT_EQ(back.columns[0].numbers, a.numbers);
  EXPECT_EQ(back.columns[1].texts, b.texts);
  EXPECT_EQ(back.columns[1].kind, b.kind);
  // Every cut of the frame, and a frame with a byte more, is no frame.
  for (size_t n = 0; n < frame.size(); ++n)
    EXPECT_FALSE(DecodeFrame(frame.substr(0, n), back, e, isError)) << n;
  EXPECT_FALSE(DecodeFrame(frame + "x", back, e, isError));
  // A kind byte other than 0, 1, 2 is refused.
  std::string odd = frame;
  odd[odd.find("x") + 1 + 1 + 8] = 7;
  EXPECT_FALSE(DecodeFrame(odd, back, e, isError));
  // A row count larger than the frame is refused before anything is made.
  std::string huge = frame;
  const uint64_t many = uint64_t{1} << 60;
  std::memcpy(huge.data() + huge.find("x") + 2, &many, 8);
  EXPECT_FALSE(DecodeFrame(huge, back, e, isError));
}
