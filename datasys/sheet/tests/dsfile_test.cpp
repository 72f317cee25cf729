/*
 * Checks that data sheet images are written as exact bytes, read back with the right values,
 * refused when damaged, and saved to disk by replacing the old file whole. ByteWriter spells out
 * the expected bytes by hand, while WriteWith runs the real writers in memory. ReadBytes runs the
 * real reader, and ReadFailure turns what it raised into values a test can compare. Two layouts
 * are covered: the archive body (version byte 0xFD, or 0xFE for the older form) and the record
 * body (0xFF). A refused read must leave the caller's image as it was.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsfile.h"
#include "file.h"
#include "qvexcept.h"

using namespace vexo::datasys;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds the expected bytes field by field, independently of the archive.
struct ByteWriter {
  Bytes b;
  ByteWriter& u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); return *this; }
  // Low byte first: 401 is 0x0191 and becomes 0x91, 0x01. u32 builds on this, so its low half
  // comes first as well.
  ByteWriter& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  ByteWriter& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // Writes the bit pattern unchanged, so no rounding or text conversion can alter the expected
  // bytes.
  ByteWriter& f32(float f) { return u32(std::bit_cast<uint32_t>(f)); }
  ByteWriter& chars(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
  ByteWriter& str(const std::string& s) {  // the archive's short string form
    // A single length byte precedes the characters, which holds for texts shorter than 255 bytes.
    return u8(static_cast<unsigned>(s.size())).chars(s);
  }
  ByteWriter& text32(const std::string& s) {
    // Padded with NUL bytes to the fixed 32 bytes of a text element; a longer text would be cut
    // there.
    std::string t = s;
    t.resize(32, '\0');
    return chars(t);
  }
  ByteWriter& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
};

// Takes bit patterns instead of floats so that a missing value can be listed next to ordinary
// ones. Rows count from 1, and the vector's one reference is set by hand for the returned hold.
DSVectorHold FloatVector(std::initializer_list<uint32_t> bits) {
  DSVectorHold v(NewDSVector(static_cast<int32_t>(bits.size()), 'F'));
  v->refCount = 1;
  int32_t i = 1;
  for (uint32_t b : bits) SetDSVectorFloat(v.get(), i++, std::bit_cast<float>(b));
  return v;
}

DSVectorHold StringVector(std::initializer_list<const char*> texts) {
  DSVectorHold v(NewDSVector(static_cast<int32_t>(texts.size()), 'S'));
  v->refCount = 1;
  int32_t i = 1;
  for (const char* t : texts) SetDSVectorString(v.get(), i++, t);
  return v;
}

constexpr uint32_t k1_5 = 0x3FC00000u;  // 1.5f
// As a float this pattern is a NaN, which never equals itself, so the tests compare it as raw
// bits.
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// Columns 1 (numeric, named, described, with a missing value), 2 (none) and
// 3 (character, with an empty text).
DSSheetImage SampleImage() {
  DSSheetImage im;
  im.name = "Data1";
  im.currentColumn = 2;
  im.currentRow = 3;
  im.rowHeight = 13;
  im.description = "desc";
  // These four defaults are kept by the record body; the archive body has no place for them.
  im.defaultJustification = 'C';
  im.defaultWidth = 9;
  im.defaultFormat = 'S';
  im.defaultPrecision = 0;
  im.linkText = "__LINKDDE|A__TO|B";
  im.columns.resize(3);
  DSColumnImage& a = im.columns[0];
  a.present = true;
  a.name = "x";
  a.description = "abc";
  a.values = FloatVector({k1_5, kMissing});
  DSColumnImage& b = im.columns[1];  // absent; an empty numeric column on disk
  // Differs from the 12 of the other columns, so the archive test can tell that an absent column's
  // own width is written.
  b.width = 10;
  DSColumnImage& c = im.columns[2];
  c.present = true;
  c.type = 'S';
  c.format = 'C';
  c.name = "name";
  // The archive body writes the version word after a character column's type, and the record body
  // writes the record byte instead, so each layout's test sees one of the two.
  c.versionWord = 7;
  c.recordByte = 5;
  c.values = StringVector({"ab", ""});
  return im;
}

Bytes WriteWith(void (*write)(CArchive&, const DSSheetImage&), const DSSheetImage& im) {
  CMemFile f;
  {
    // The archive buffers what it is given, so it is closed, and its block left, before the bytes
    // are taken from the memory file.
    CArchive ar(&f, CArchive::store);
    write(ar, im);
    ar.Close();
  }
  return f.Data();
}

void ReadBytes(const Bytes& bytes, DSSheetImage* out) {
  CMemFile f(bytes.data(), bytes.size());
  CArchive ar(&f, CArchive::load);
  // The sheet name passed here is what message 247 must carry as its insert.
  ReadDataSheetImage(ar, "Sheet9", out);
}

// What a read raised: the message id and first insert, or the archive cause.
struct Failure {
  // Stays 0 when the archive raised the error and becomes -1 when nothing was raised; otherwise it
  // is the message id.
  int id = 0;
  std::string insert;
  int archiveCause = -1;
};

Failure ReadFailure(const Bytes& bytes, DSSheetImage* out) {
  Failure r;
  try {
    ReadBytes(bytes, out);
    r.id = -1;  // nothing raised
  } catch (const CQvException& e) {
    r.id = e.GetMessageId();
    if (e.GetArgCount() > 0) r.insert = e.GetArg(0);
  } catch (const CArchiveException& e) {
    r.archiveCause = e.m_cause;
  }
  return r;
}

TEST(DataSheetFile, ArchiveBodyIsByteExact) {
  ByteWriter w;
  w.chars("Vexo").u8(0xFD).u8(0);
  // After the format number 401 and the name, the current column and row take one byte each. The
  // row height 13 stands between 0xFF bytes.
  w.u32(401).str("Data1").u8(2).u8(3).u8('F').u8(0xFF).u8(13).u8(0xFF).u8(0xFF);
  // The last field is the number of columns that follow, the absent one included.
  w.str("desc").u8('F').u16(3);
  // column 1
  w.str("x").u8('F').u32(0);
  // Justification, format, width and precision come first, then the description's length and
  // characters. The byte 1 announces values: their count, their type letter and the elements.
  w.u32(0).u8('R').u8('D').u8(12).u8(2).u16(3).chars("abc").u8(1).u32(2).u8('F');
  w.u32(k1_5).u32(kMissing);
  // column 2: written though the sheet has none, without making one
  w.str("").u8('F').u32(0);
  // The closing 0 says that no values follow, so there is neither a count nor a type letter.
  w.u32(0).u8('R').u8('D').u8(10).u8(2).u16(0).u8(0);
  // column 3
  w.str("name").u8('S').u32(0).u16(7);
  w.u32(0).u8('R').u8('C').u8(12).u8(2).u16(0).u8(1).u32(2).u8('S');
  w.text32("ab").text32("");
  w.str("__LINKDDE|A__TO|B");
  EXPECT_EQ(WriteWith(WriteDataSheetImage, SampleImage()), w.b);
}

TEST(DataSheetFile, RecordBodyIsByteExact) {
  ByteWriter w;
  w.chars("Vexo").u8(0xFF).u8(0);
  // This header keeps the current column in two bytes and the row in four, where the archive body
  // has one byte for each. The sheet defaults C, 9, S and 0 follow the kind letter.
  w.u16(0).u16(3).u32(0).u32(0).u16(2).u32(3).u8('F').u8('C').u8(9).u8('S').u8(0).u8(0);
  // The record starts with the lengths of the name and the description, 1 and 3; their characters
  // come after the fixed part without any length of their own.
  w.u16(1).u16(3).u32(0).u32(0).u8(0).u8('F').u8('R').u8(12).u8('D').u8(2).u32(0).u32(0);
  w.chars("x").chars("abc").u8(1).u32(2).u8('F').zeros(7).u32(k1_5).u32(kMissing);
  // An absent column is 26 zero bytes, the same size as the fixed part of a present column's
  // record (2+2+4+4, six single bytes, 4+4).
  w.zeros(26);
  w.u16(4).u16(0).u32(0).u32(0).u8(5).u8('S').u8('R').u8(12).u8('C').u8(2).u32(0).u32(0);
  w.chars("name").u8(1).u32(2).u8('S').zeros(7).text32("ab").text32("");
  EXPECT_EQ(WriteWith(WriteDataSheetImageRecords, SampleImage()), w.b);
}

// Shared by both layouts; recordBody selects the one expectation in which they differ.
void ExpectSampleColumns(const DSSheetImage& im, bool recordBody) {
  ASSERT_EQ(im.columns.size(), 3u);
  const DSColumnImage& a = im.columns[0];
  EXPECT_TRUE(a.present);
  EXPECT_EQ(a.name, "x");
  EXPECT_EQ(a.description, "abc");
  EXPECT_EQ(a.justification, 'R');
  EXPECT_EQ(a.format, 'D');
  EXPECT_EQ(a.width, 12);
  EXPECT_EQ(a.precision, 2);
  ASSERT_TRUE(a.values);
  ASSERT_EQ(a.values->count, 2);
  float f;
  GetDSVectorFloat(a.values.get(), 1, &f);
  EXPECT_EQ(f, 1.5f);
  // Reads the first block directly because the missing value must survive bit for bit. The block
  // is indexed from 0, so raw[1] is row 2.
  auto* raw = static_cast<uint32_t*>(GetDSVectorBlock(a.values.get(), 0));
  EXPECT_EQ(raw[1], kMissing);
  // The archive body stores an absent column as an empty numeric one, so it comes back present.
  // The record body can keep the gap.
  EXPECT_EQ(im.columns[1].present, !recordBody);
  EXPECT_FALSE(im.columns[1].values);
  const DSColumnImage& c = im.columns[2];
  EXPECT_EQ(c.type, 'S');
  EXPECT_EQ(c.name, "name");
  ASSERT_TRUE(c.values);
  char text[32];
  GetDSVectorString(c.values.get(), 1, text);
  EXPECT_STREQ(text, "ab");
  GetDSVectorString(c.values.get(), 2, text);
  EXPECT_STREQ(text, "");
}

TEST(DataSheetFile, ArchiveBodyReadsBack) {
  DSSheetImage im;
  ReadBytes(WriteWith(WriteDataSheetImage, SampleImage()), &im);
  EXPECT_EQ(im.version, 0xFD);
  // The flags record which optional parts the version carries; the record body and the older
  // archive body give 0.
  EXPECT_EQ(im.fileFlags, kFileFlagFormatNumber | kFileFlagLinkText);
  EXPECT_EQ(im.formatNumber, 401);
  EXPECT_EQ(im.currentColumn, 2);
  EXPECT_EQ(im.currentRow, 3);
  EXPECT_EQ(im.rowHeight, 13);
  EXPECT_EQ(im.description, "desc");
  EXPECT_EQ(im.linkText, "__LINKDDE|A__TO|B");
  // The archive body has no room for the sheet defaults.
  EXPECT_EQ(im.defaultJustification, -1);
  // -1 means that the file gave no value, which keeps it apart from a real setting such as
  // precision 0.
  EXPECT_EQ(im.defaultWidth, -1);
  ExpectSampleColumns(im, false);
  EXPECT_EQ(im.columns[2].versionWord, 7);
}

TEST(DataSheetFile, RecordBodyReadsBack) {
  DSSheetImage im;
  ReadBytes(WriteWith(WriteDataSheetImageRecords, SampleImage()), &im);
  EXPECT_EQ(im.version, 0xFF);
  EXPECT_EQ(im.fileFlags, 0);
  EXPECT_EQ(im.defaultJustification, 'C');
  EXPECT_EQ(im.defaultWidth, 9);
  EXPECT_EQ(im.defaultFormat, 'S');
  EXPECT_EQ(im.defaultPrecision, 0);
  EXPECT_EQ(im.columns[2].recordByte, 5);
  ExpectSampleColumns(im, true);
}

TEST(DataSheetFile, OldArchiveBodyHasNeitherFormatNumberNorLinks) {
  ByteWriter w;
  w.chars("Vexo").u8(0xFE).u8(0);
  // The byte after the kind is 'L' here, where the newer form has 0xFF. The bytes 10, 'D' and 3
  // that follow must then not be taken as settings: the height comes back as 13 and the defaults
  // as -1.
  w.str("Old").u8(1).u8(1).u8('S').u8('L').u8(10).u8('D').u8(3);  // older marker: defaults
  w.str("").u8('S').u16(1);
  w.str("t").u8('S').u32(0).u16(1);
  w.u32(0).u8('L').u8('C').u8(8).u8(0).u16(0).u8(1).u32(1).u8('S').text32("hello");
  DSSheetImage im;
  ReadBytes(w.b, &im);
  EXPECT_EQ(im.version, 0xFE);
  EXPECT_EQ(im.fileFlags, 0);
  EXPECT_EQ(im.rowHeight, 13);
  EXPECT_EQ(im.defaultKind, 'S');
  EXPECT_EQ(im.defaultJustification, -1);
  EXPECT_EQ(im.defaultWidth, -1);
  EXPECT_EQ(im.defaultFormat, -1);
  EXPECT_EQ(im.defaultPrecision, -1);
  EXPECT_TRUE(im.linkText.empty());
  ASSERT_EQ(im.columns.size(), 1u);
  char text[32];
  GetDSVectorString(im.columns[0].values.get(), 1, text);
  EXPECT_STREQ(text, "hello");
}

TEST(DataSheetFile, HeaderLowBytesAreClampedOnReading) {
  // Column and row are stored as one byte: 300 is 256 + 44 and comes back as 44, while 256 leaves
  // 0, which is raised to 1. Heights are held to 2..72, so 200 gives 72 and 1 gives 2.
  struct Case {
    int16_t column;
    int32_t row;
    int16_t height;
    int16_t wantColumn;
    int32_t wantRow;
    int16_t wantHeight;
  } cases[] = {
      {300, 5, 13, 44, 5, 13},   // only the low byte is kept
      {256, 256, 72, 1, 1, 72},  // a low byte of 0 would break the 1.. rule
      {1, 1, 200, 1, 1, 72},     // a height above 127 must not come back negative
      {1, 1, 1, 1, 1, 2},
  };
  for (const Case& c : cases) {
    DSSheetImage im;
    im.currentColumn = c.column;
    im.currentRow = c.row;
    im.rowHeight = c.height;
    DSSheetImage back;
    ReadBytes(WriteWith(WriteDataSheetImage, im), &back);
    EXPECT_EQ(back.currentColumn, c.wantColumn) << c.column;
    EXPECT_EQ(back.currentRow, c.wantRow) << c.row;
    EXPECT_EQ(back.rowHeight, c.wantHeight) << c.height;
  }
}

// A record-body file with one column record of the given letters.
Bytes RecordFile(uint8_t headerKind, uint8_t columnLetter, uint8_t vectorLetter,
                 int32_t count = 1) {
  ByteWriter w;
  w.chars("Vexo").u8(0xFF).u8(0);
  // The current column and row are 0 here, which the reader must raise to 1. The last header byte
  // is 0 in written files; the 0x5A shows that its value does not hinder reading.
  w.u16(0).u16(2).u32(0).u32(0).u16(0).u32(0).u8(headerKind).u8(0xFF).u8(0xFF).u8(0xFF)
      .u8(0xFF).u8(0x5A);
  // Position 1 is left absent, so the column under test is number 2 and the errors must name "2".
  w.zeros(26);
  w.u16(0).u16(0).u32(0).u32(0).u8(0).u8(columnLetter).u8('R').u8(12).u8('D').u8(2)
      .u32(0).u32(0);
  w.u8(1).u32(static_cast<uint32_t>(count)).u8(vectorLetter).zeros(7);
  // A count of 100 or more gets no element bytes, which lets a test claim a huge column in a tiny
  // file.
  if (count > 0 && count < 100) {
    for (int i = 0; i < count; ++i) {
      // Text letters get 32-byte elements and the rest 4-byte floats, so the data fits its own
      // letter even when the column's letter disagrees.
      if (vectorLetter == 'a' || vectorLetter == 'S' || vectorLetter == 'A')
        w.text32("v");
      else
        w.f32(2.0f);
    }
  }
  return w.b;
}

TEST(DataSheetFile, RecordBodyLetters) {
  // The first three fields are the letters put in the file. In rows with an error the wanted kind
  // and type are not looked at, because the loop goes on after checking the message.
  struct Case {
    uint8_t kind, column, vector;
    char wantKind, wantType;
    int error;
  } cases[] = {
      {'F', 'N', 'n', 'F', 'F', 0},
      {'S', 'a', 'A', 'S', 'S', 0},
      {'Q', 'F', 'F', 'F', 'F', 0},      // an unknown header kind becomes numeric
      {'a', 'f', 'F', 'S', 0, 10464},     // lower-case f is no letter of the body
      {'F', 'F', 'S', 'F', 0, 10464},     // text values cannot land in a numeric column
      {'F', 'S', 'x', 'F', 0, 10464},
  };
  for (const Case& c : cases) {
    DSSheetImage im;
    Failure f = ReadFailure(RecordFile(c.kind, c.column, c.vector), &im);
    if (c.error) {
      EXPECT_EQ(f.id, c.error) << c.column << c.vector;
      EXPECT_EQ(f.insert, "2");
      continue;
    }
    ASSERT_EQ(f.id, -1) << c.column;
    EXPECT_EQ(im.defaultKind, c.wantKind);
    EXPECT_EQ(im.currentColumn, 1);  // 0 in the header
    EXPECT_EQ(im.currentRow, 1);
    ASSERT_EQ(im.columns.size(), 2u);
    EXPECT_FALSE(im.columns[0].present);
    EXPECT_EQ(im.columns[1].type, c.wantType);
  }
}

TEST(DataSheetFile, ColumnTypeCodes) {
  const std::pair<char, uint16_t> cases[] = {{'S', 0x1053}, {'A', 0x1053}, {'a', 0x1053},
                                             {'F', 0x1046}, {'N', 0x1046}, {'n', 0x1046},
                                             {'f', 0x1055}, {'L', 0x1055}, {0, 0x1055}};
  // The low byte is itself a letter: 0x53 is 'S', 0x46 is 'F' and 0x55 is 'U'. Lower-case 'f'
  // belongs to the last group although lower-case 'n' counts as numeric.
  for (auto [letter, code] : cases) EXPECT_EQ(ColumnTypeCode(letter), code) << letter;
}

TEST(DataSheetFile, HugeCountIsRefusedBeforeAnyAllocation) {
  DSSheetImage im;
  FailDSAllocationAfter(1);  // an allocation attempt would answer 20046
  // The file claims 2147483647 floats but holds none, so the count has to be checked against the
  // data before memory is requested.
  Failure f = ReadFailure(RecordFile('F', 'F', 'F', 0x7FFFFFFF), &im);
  // Switches the forced failure off again before the checks, so later allocations work.
  // ReadFailure catches the reader's exceptions, so this line is reached after a refusal too.
  FailDSAllocationAfter(0);
  EXPECT_EQ(f.id, 10464);
  EXPECT_EQ(f.insert, "2");
}

TEST(DataSheetFile, NoMemoryForValuesIs20046) {
  DSSheetImage im;
  im.name = "kept";
  FailDSAllocationAfter(1);
  // The three values are really in the file, so the forced allocation failure is what refuses it.
  Failure f = ReadFailure(RecordFile('F', 'F', 'F', 3), &im);
  FailDSAllocationAfter(0);
  EXPECT_EQ(f.id, 20046);
  EXPECT_EQ(im.name, "kept");
}

TEST(DataSheetFile, TextElementsAlwaysEndInsideTheirBytes) {
  ByteWriter w;
  w.chars("Vexo").u8(0xFE).u8(0);
  w.str("").u8(1).u8(1).u8('F').u8(0xFF).u8(13).u8(0xFF).u8(0xFF).str("").u8('F').u16(1);
  w.str("").u8('S').u32(0).u16(0);
  // All 32 bytes are 'z' with no NUL. The reader must put the end inside the element, which leaves
  // 31 characters and lets them fit the 32-byte buffer below.
  w.u32(0).u8('L').u8('C').u8(8).u8(0).u16(0).u8(1).u32(1).u8('S').chars(std::string(32, 'z'));
  DSSheetImage im;
  ReadBytes(w.b, &im);
  char text[32];
  GetDSVectorString(im.columns[0].values.get(), 1, text);
  EXPECT_EQ(std::string(text), std::string(31, 'z'));
}

TEST(DataSheetFile, SignatureErrors) {
  // A wrong version byte, a wrong letter, a signature cut short and an empty file. The short ones
  // must also answer 247, not the archive's end of file.
  const Bytes cases[] = {
      {'V', 'e', 'x', 'o', 0xFC, 0},
      {'V', 'e', 'x', 'x', 0xFD, 0},
      {'V', 'e', 'x'},
      {},
  };
  for (const Bytes& b : cases) {
    DSSheetImage im;
    Failure f = ReadFailure(b, &im);
    EXPECT_EQ(f.id, 247);
    EXPECT_EQ(f.insert, "Sheet9");
  }
}

// Every proper prefix of a valid file is refused and the caller's image is
// untouched.
void ExpectEveryTruncationRefused(const Bytes& full) {
  for (size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
    DSSheetImage im;
    im.name = "untouched";
    Failure f = ReadFailure(cut, &im);
    // Which refusal appears depends on where the cut falls, so three are accepted. A cut that
    // loaded would give id -1 and fail.
    bool clean = f.id == 247 || f.id == 10464 || f.archiveCause == CArchiveException::endOfFile;
    EXPECT_TRUE(clean) << "length " << n << " id " << f.id;
    EXPECT_EQ(im.name, "untouched") << n;
    EXPECT_TRUE(im.columns.empty()) << n;
  }
  DSSheetImage im;
  // The uncut file must load; otherwise the refusals above would prove nothing about the cuts.
  EXPECT_EQ(ReadFailure(full, &im).id, -1);
}

TEST(DataSheetFile, EveryTruncationOfAnArchiveFileIsRefused) {
  ExpectEveryTruncationRefused(WriteWith(WriteDataSheetImage, SampleImage()));
}

TEST(DataSheetFile, EveryTruncationOfARecordFileIsRefused) {
  ExpectEveryTruncationRefused(WriteWith(WriteDataSheetImageRecords, SampleImage()));
}

TEST(DataSheetFile, StorageSizeOfAColumnRecord) {
  DSColumnImage c;
  c.description = "abc";
  // 14 is 11 fixed bytes plus the 3 of the description. Values add 5 bytes and their elements, so
  // three floats give 14 + 5 + 12 = 31.
  EXPECT_EQ(ColumnRecordSize(c), 14);
  c.values = FloatVector({1, 2, 3});
  EXPECT_EQ(ColumnRecordSize(c), 31);
  // Beyond 2^31 bytes of texts: only the count is read, so a vector that
  // claims that many rows stands in for one that holds them.
  DSColumnImage big;
  big.values = StringVector({});
  big.values->count = 67108864;
  // 67108864 rows of 32 bytes are exactly 2^31, one more than a signed 32-bit number can hold, so
  // the sum has to be made in 64 bits.
  EXPECT_EQ(ColumnRecordSize(big), 67108864LL * 32 + 16);
  // Put back before the vector is released, since it never held the rows it claimed.
  big.values->count = 0;
}

// ------------------------------------------------------------ fixtures

// A fixture is a hex dump; its "# expect: ID INSERT" line names the error
// (ID "eof" for the archive's end of file).
struct Fixture {
  std::string name;
  Bytes bytes;
  std::string expectId;
  std::string expectInsert;
};

std::vector<Fixture> LoadFixtures() {
  std::vector<Fixture> out;
  DIR* d = opendir(DSSHEET_FIXTURES);
  // An unreadable folder gives an empty list, which the test refuses, so missing fixtures cannot
  // pass unnoticed.
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() < 5 || n.substr(n.size() - 4) != ".hex") continue;
    Fixture f;
    f.name = n;
    std::ifstream in(std::string(DSSHEET_FIXTURES) + "/" + n);
    std::string line;
    while (std::getline(in, line)) {
      // Must come before the test for '#', because this line starts with that character too and
      // would be skipped as a remark. The prefix is 9 characters long.
      if (line.rfind("# expect:", 0) == 0) {
        std::istringstream s(line.substr(9));
        s >> f.expectId;
        // Takes the rest of the line, not one word, because an insert may contain spaces.
        std::getline(s >> std::ws, f.expectInsert);
        continue;
      }
      if (line.empty() || line[0] == '#') continue;
      std::istringstream s(line);
      std::string h;
      while (s >> h) f.bytes.push_back(static_cast<uint8_t>(std::stoul(h, nullptr, 16)));
    }
    out.push_back(std::move(f));
  }
  closedir(d);
  return out;
}

TEST(DataSheetFile, DamagedFixturesGiveTheirMessage) {
  std::vector<Fixture> fixtures = LoadFixtures();
  ASSERT_FALSE(fixtures.empty());
  for (const Fixture& fx : fixtures) {
    DSSheetImage im;
    Failure f = ReadFailure(fx.bytes, &im);
    if (fx.expectId == "eof") {
      EXPECT_EQ(f.archiveCause, CArchiveException::endOfFile) << fx.name;
    } else {
      EXPECT_EQ(f.id, std::stoi(fx.expectId)) << fx.name;
      EXPECT_EQ(f.insert, fx.expectInsert) << fx.name;
    }
  }
}

// ------------------------------------------------------------ saving

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/dssheet_save_XXXXXX";
    ASSERT_TRUE(mkdtemp(t));
    dir_ = t;
    path_ = dir_ + "/sheet.zyd";
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so whatever a test left behind is unlinked first.
    for (const std::string& n : Entries()) ::unlink((dir_ + "/" + n).c_str());
    ::rmdir(dir_.c_str());
  }
  // Lists everything except "." and "..", so a leftover temporary file shows up next to the saved
  // one.
  std::vector<std::string> Entries() const {
    std::vector<std::string> out;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
    closedir(d);
    return out;
  }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_, path_;
};

TEST_F(SaveTest, ReplacesTheOldFileWhole) {
  { std::ofstream(path_) << "old contents"; }
  ::chmod(path_.c_str(), 0640);
  SaveFileReplacing(path_, [](CArchive& ar) { ar << std::string("new"); });
  // The first byte is the length 3 that the archive writes before a short string.
  EXPECT_EQ(Contents(), std::string("\x03new"));
  struct stat st {};
  ::stat(path_.c_str(), &st);
  // The replacement must take over the old file's permission bits instead of the defaults of a
  // newly created file.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.zyd"});
}

TEST_F(SaveTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  { std::ofstream(path_) << "old contents"; }
  EXPECT_THROW(SaveFileReplacing(path_,
                                 [](CArchive& ar) {
                                   // 100000 characters exceed the archive's buffer, so bytes have
                                   // already gone out to a file when the error is raised. The old
                                   // contents must survive even then.
                                   ar << std::string(100000, 'x');  // past the buffer
                                   QvRaiseError(155, -1, -1);
                                 }),
               CQvException);
  EXPECT_EQ(Contents(), "old contents");
  EXPECT_EQ(Entries(), std::vector<std::string>{"sheet.zyd"});
}

// Values of several blocks go to a disk file and come back through archives
// of every buffer size, so the archive's buffered bytes end anywhere in a
// block and the rest of the column is read past the archive; what follows
// the columns still reads in order.
TEST_F(SaveTest, ColumnsOfManyBlocksReadBackFromTheDiskWithAnyArchiveBuffer) {
  DSSheetImage im;
  im.name = "Big";
  im.linkText = "after the columns";
  // 24583 floats and 2051 texts: whole blocks plus a few more elements, so the last block is only
  // partly filled.
  constexpr int32_t kFloats = 3 * 8192 + 7, kTexts = 2 * 1024 + 3;
  im.columns.resize(3);
  for (int c : {0, 2}) {
    DSColumnImage& col = im.columns[static_cast<size_t>(c)];
    col.present = true;
    col.values.reset(NewDSVector(kFloats - c, 'F'));
    col.values->refCount = 1;
    // The patterns start at 1.0f and differ for every row and for both numeric columns, so a
    // shifted or swapped block is noticed. The largest addition, about 172000, keeps the values
    // below 2, far from any NaN.
    for (int32_t n = 1; n <= kFloats - c; ++n)
      SetDSVectorFloat(col.values.get(), n,
                       std::bit_cast<float>(0x3F800000u + static_cast<uint32_t>(n * 7 + c)));
  }
  DSColumnImage& texts = im.columns[1];
  texts.present = true;
  texts.type = 'S';
  texts.values.reset(NewDSVector(kTexts, 'S'));
  texts.values->refCount = 1;
  for (int32_t n = 1; n <= kTexts; ++n)
    SetDSVectorString(texts.values.get(), n, ("t" + std::to_string(n * 13)).c_str());
  SaveFileReplacing(path_, [&](CArchive& ar) { WriteDataSheetImage(ar, im); });

  // From 16 bytes, far less than a block, up to 1 MiB, which takes in the whole file of about
  // 262000 bytes.
  for (size_t buffer : {16u, 100u, 4096u, 65536u, 1u << 20}) {
    DSSheetImage back;
    {
      CFile f(path_, CFile::modeRead);
      CArchive ar(&f, CArchive::load, buffer);
      ReadDataSheetImage(ar, "Big", &back);
    }
    ASSERT_EQ(back.columns.size(), 3u) << buffer;
    // The link text is stored behind the last column, so it reads correctly only if the position
    // after the values is exact.
    EXPECT_EQ(back.linkText, "after the columns") << buffer;
    for (int c : {0, 2}) {
      const DSVector* v = back.columns[static_cast<size_t>(c)].values.get();
      ASSERT_EQ(v->count, kFloats - c) << buffer;
      for (int32_t n = 1; n <= kFloats - c; ++n) {
        float f = 0;
        GetDSVectorFloat(v, n, &f);
        // Compares bits, so even a change in the lowest bit counts.
        ASSERT_EQ(std::bit_cast<uint32_t>(f), 0x3F800000u + static_cast<uint32_t>(n * 7 + c))
            << "column " << c + 1 << " row " << n << ", buffer " << buffer;
      }
    }
    const DSVector* t = back.columns[1].values.get();
    ASSERT_EQ(t->count, kTexts);
    char text[32];
    for (int32_t n = 1; n <= kTexts; ++n) {
      GetDSVectorString(t, n, text);
      ASSERT_EQ(std::string(text), "t" + std::to_string(n * 13)) << n << ", buffer " << buffer;
    }
  }

  // Cut inside the values: refused, whichever check meets it first.
  const std::string whole = Contents();
  // A third of the file ends within the first column's values; five bytes short of the end falls
  // in the closing link text of 17 characters.
  for (size_t cut : {whole.size() / 3, whole.size() - 5}) {
    { std::ofstream(path_, std::ios::binary) << whole.substr(0, cut); }
    CFile f(path_, CFile::modeRead);
    CArchive ar(&f, CArchive::load, 4096);
    DSSheetImage back;
    bool refused = false;
    try {
      ReadDataSheetImage(ar, "Big", &back);
    } catch (const CQvException& e) {
      // Other message ids leave refused false, so an unrelated error does not pass as a proper
      // refusal.
      refused = e.GetMessageId() == 10464;
    } catch (const CArchiveException& e) {
      refused = e.m_cause == CArchiveException::endOfFile;
    }
    EXPECT_TRUE(refused) << cut;
  }
}

TEST_F(SaveTest, UnwritableFolderIsCannotOpen) {
  std::string missing = dir_ + "/no/such/folder/x.zyd";
  try {
    // The callback writes nothing, so the error can come only from opening the file; its insert
    // must be the path that was asked for, not that of a temporary.
    SaveFileReplacing(missing, [](CArchive&) {});
    // Reached only when saving raised nothing, which would otherwise let the test pass without a
    // check.
    FAIL() << "no error";
  } catch (const CQvException& e) {
    EXPECT_EQ(e.GetMessageId(), -24);
    EXPECT_STREQ(e.GetArg(0), missing.c_str());
  }
}

}  // namespace
