/*
 * Calls the flat DS functions on sheets made through the SheetTest fixture and checks both what
 * they answer and what they leave behind. Calls name a sheet by the integer id that NewSheet
 * returns, and cells by column and row counted from 1. Refusals come back as result codes, while
 * warnings land in output_->texts, which a test clears just before the call it watches.
 */
#include <bit>
#include <cstring>
#include <functional>

#include "dscoldefaults.h"
#include "sheet_fixture.h"

namespace {

class Exports : public SheetTest {};

// An id that the tests rely on no sheet having; it has to stay above the ids that the fixture's
// sheets get.
constexpr int32_t kNoSheet = 9999;

// One row per function: the call, and what it must answer.
TEST_F(Exports, ResultConventions) {
  // The cases share this sheet and run in table order. Its single value in column 1 is what makes
  // the later type change answer -225, so no earlier case may remove it or turn the column into
  // text.
  int32_t id = NewSheet("E1");
  DSSetFloatCell(id, 1, 1, 1.0f);
  char longDescription[90];
  // 76 letters are one more than a description may have; the Cells test shows that 75 are
  // accepted.
  std::memset(longDescription, 'd', 76);
  longDescription[76] = 0;
  struct Case {
    const char* what;
    std::function<long()> call;
    long want;
  } cases[] = {
      {"close -1", [] { return DSCloseSheet(-1); }, -5},
      {"close unknown", [] { return DSCloseSheet(kNoSheet); }, -9},
      {"name of -1", [] {
         char t[16];
         return DSGetSheetName(-1, t, sizeof t);
       }, -5},
      {"count unknown (N)", [] { return DSGetColumnCount(kNoSheet); }, -9},
      {"count", [&] { return DSGetColumnCount(id); }, 1},
      {"sheet unknown (P)", [] { return DSGetSheet(kNoSheet) ? 1L : 0L; }, 0},
      {"vector unknown", [] { return DSGetColumnVector(kNoSheet, 1) ? 1L : 0L; }, 0},
      {"attach unknown", [] { return DSAttachColumnVector(kNoSheet, 1, nullptr); }, -9},
      {"replace unknown", [] { return DSReplaceColumnVector(kNoSheet, 1, nullptr); }, -9},
      {"delete-or-close unknown", [] { return DSDeleteColumnOrSheet(kNoSheet, 1); }, -9},
      {"make id 40000", [] { return DSMakeSheetId(0, static_cast<int16_t>(40000)); }, 40000},
      {"column count 0", [&] { return DSSetColumnCount(id, 0); }, -165},
      {"append X", [&] { return DSAppendColumn(id, 'X'); }, -601},
      {"create X", [&] { return DSCreateColumn(id, 2, 'X'); }, 601},
      {"create over existing", [&] { return DSCreateColumn(id, 1, 'S'); }, 0},
      {"find unknown", [&] { return DSFindColumn(id, "nope"); }, -1},
      {"description too long", [&] { return DSSetColumnDescription(id, 1, longDescription); }, -287},
      {"precision below 0", [&] { return DSSetColumnFormat(id, 1, 0xFF, 0xFF, 0xFF, 0x80); }, -69},
      {"type change with values", [&] { return DSSetColumnFormat(id, 1, 0xFF, 0xFF, 'C', 0xFF); }, -225},
      {"has column unknown", [] { return DSHasColumn(kNoSheet, 1); }, 0},
      {"valid column 16000", [&] { return DSIsValidColumnNumber(id, 16000); }, 1},
      {"valid column 16001", [&] { return DSIsValidColumnNumber(id, 16001); }, 0},
      {"sheet exists", [&] { return DSSheetExists(id); }, 1},
      {"sheet exists unknown", [] { return DSSheetExists(kNoSheet); }, 0},
      {"no operation", [] { return DSNoOperation(); }, 0},
  };
  // The calls run here and not while the table is built, so each one sees the sheet as the cases
  // before it left it.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
  EXPECT_EQ(DSGetColumnCount(id), 1);  // the refused calls changed nothing
}

// Follows one sheet through checking, renaming and creating by name. The later steps need the
// earlier ones: the sheet must be called Gamma by the time its name is used to create again.
TEST_F(Exports, SheetNames) {
  int32_t id = NewSheet("Alpha");
  char small[4];
  ASSERT_EQ(DSGetSheetName(id, small, sizeof small), 0);
  EXPECT_STREQ(small, "Alp");  // cut to the caller's buffer
  // The check strips the backslashes in place, so it needs a writable buffer. What remains is the
  // name of the open sheet, hence -12 and not 0.
  char name[32] = "\\\\Alpha";
  EXPECT_EQ(DSCheckSheetName(name, context_), -12);
  EXPECT_STREQ(name, "Alpha");
  std::strcpy(name, "Beta");
  EXPECT_EQ(DSCheckSheetName(name, context_), 0);
  EXPECT_EQ(DSRenameSheet(id, "Gamma", 0), 0);
  EXPECT_GE(DSFindSheetId(0, "Gamma"), 0);
  EXPECT_EQ(DSRenameSheet(id, "bad name", 0), -30);
  // A name another sheet has is refused by the framework, and so answered.
  int32_t other = NewSheet("Delta");
  EXPECT_EQ(DSRenameSheet(id, "Delta", 0), -12);
  EXPECT_EQ(DSFindSheetId(0, "Gamma"), id);
  EXPECT_EQ(DSFindSheetId(0, "Delta"), other);
  // Creating with the name of an open sheet answers that sheet.
  int32_t again = -1;
  ASSERT_EQ(DSCreateSheet(context_, "Gamma", &again, 0), 0);
  EXPECT_EQ(again, id);
  // Both ids start at -1, so the comparison also fails if neither call stores an id.
  int32_t a = -1, b = -1;
  DSCreateSheet(context_, "", &a, 0);
  DSCreateSheet(context_, nullptr, &b, 0);
  EXPECT_NE(a, b);
}

TEST_F(Exports, Cells) {
  int32_t id = NewSheet("C1");
  // Writing row 10 of a column that does not exist yet creates the column and leaves rows 1 to 9
  // as empty cells.
  ASSERT_EQ(DSSetFloatCell(id, 3, 10, 4.5f), 0);
  float v;
  for (int32_t r = 1; r <= 9; ++r) {
    DSGetFloatCell(id, 3, r, &v);
    // Both missing-value patterns are NaNs, which compare unequal even to themselves, so the bits
    // are compared. 0xFFFFFFFF is an empty cell within the column's length; 0xFFFFFFFE answers a
    // row past the end or an unknown sheet.
    EXPECT_EQ(std::bit_cast<uint32_t>(v), 0xFFFFFFFFu) << r;
  }
  DSGetFloatCell(id, 3, 10, &v);
  EXPECT_EQ(v, 4.5f);
  DSGetFloatCell(id, 3, 11, &v);
  EXPECT_EQ(std::bit_cast<uint32_t>(v), 0xFFFFFFFEu);
  DSGetFloatCell(kNoSheet, 3, 10, &v);
  EXPECT_EQ(std::bit_cast<uint32_t>(v), 0xFFFFFFFEu);
  EXPECT_EQ(DSSetFloatCell(id, 3, 0, 1.0f), -7);
  std::string forty(40, 'x');
  ASSERT_EQ(DSSetStringCell(id, 4, 1, forty.c_str()), 0);
  // The call is given no size, so the caller must provide 32 bytes: 31 of the 40 letters and the
  // terminator.
  char text[32];
  DSGetStringCell(id, 4, 1, text);
  EXPECT_EQ(std::string(text), std::string(31, 'x'));
  EXPECT_EQ(DSSetFloatCell(id, 4, 1, 1.0f), 75);  // a character column takes no number
  // A name of 31 characters comes back whole into 32 bytes; the old 31-byte
  // buffer gets 30 of them and is never overrun.
  std::string name31 = "a" + std::string(30, 'b');
  ASSERT_EQ(DSRenameColumn(id, 3, name31.c_str()), 0);
  char got[32];
  DSGetColumnName(id, 3, got, sizeof got);
  EXPECT_EQ(std::string(got), name31);
  char old[31];
  DSGetColumnName(id, 3, old);
  EXPECT_EQ(std::string(old), name31.substr(0, 30));
  std::string d75(75, 'd');
  ASSERT_EQ(DSSetColumnDescription(id, 3, d75.c_str()), 0);
  char whole[76];
  DSGetColumnDescription(id, 3, whole, sizeof whole);
  EXPECT_EQ(std::string(whole), d75);
}

TEST_F(Exports, ColumnFormatAndType) {
  int32_t id = NewSheet("T1");
  CQvDataSheet* s = Sheet(id);
  s->CreateColumn(1, "N", 'F', nullptr);
  DSSetColumnDescription(id, 1, "d");
  // 0xFF leaves a setting as it is. This call sets width 7, justification C and precision 3 but
  // not the format letter, and those three must survive the change of type below.
  DSSetColumnFormat(id, 1, 7, 'C', 0xFF, 3);
  // Format C makes a numeric column a character column. That works here because the column is
  // empty; with values in it the same call answers -225.
  ASSERT_EQ(DSSetColumnFormat(id, 1, 0xFF, 0xFF, 'C', 0xFF), 0);
  char type = 0;
  DSGetColumnType(id, 1, &type);
  EXPECT_EQ(type, 'S');
  uint8_t w, p;
  char j, f;
  DSGetColumnFormat(id, 1, &w, &j, &f, &p);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(j, 'C');
  EXPECT_EQ(f, 'C');
  EXPECT_EQ(p, 3);
  std::string name;
  s->GetColumnName(1, name);
  EXPECT_EQ(name, "N");
  output_->texts.clear();
  // A precision of 9 is not refused: the call answers 0, stores 7 and reports the change.
  ASSERT_EQ(DSSetColumnFormat(id, 1, 0xFF, 0xFF, 0xFF, 9), 0);
  DSGetColumnFormat(id, 1, &w, &j, &f, &p);
  EXPECT_EQ(p, 7);
  EXPECT_FALSE(output_->texts.empty());  // 10590 was reported
}

TEST_F(Exports, VectorsKeepTheirHolders) {
  int32_t id = NewSheet("Vec1");
  DSSetFloatCell(id, 1, 3, 1.0f);
  DSVector* v = DSGetColumnVector(id, 1);
  ASSERT_TRUE(v);
  // Taken before the swap, so that a holder gained or lost shows up. Letting go of the old vector
  // before holding the new one could free it when both are the same.
  int16_t holders = v->refCount;
  // Replacing a column's vector by itself must keep it alive.
  EXPECT_EQ(DSReplaceColumnVector(id, 1, v), 0);
  EXPECT_EQ(DSGetColumnVector(id, 1), v);
  EXPECT_EQ(v->refCount, holders);
  // A long vector in a numeric column arrives as floats.
  DSVector* longs = NewDSVector(2, 'L');
  SetDSVectorLong(longs, 1, 7);
  SetDSVectorLong(longs, 2, -3);
  ASSERT_EQ(DSAttachColumnVector(id, 2, longs), 0);
  float f;
  DSGetFloatCell(id, 2, 2, &f);
  EXPECT_EQ(f, -3.0f);
  FreeDSVector(&longs);
  // A text vector turns an empty numeric column into a character column.
  DSVector* texts = NewDSVector(1, 'S');
  SetDSVectorString(texts, 1, "hi");
  ASSERT_EQ(DSAttachColumnVector(id, 3, texts), 0);
  char type = 0;
  DSGetColumnType(id, 3, &type);
  EXPECT_EQ(type, 'S');
}

TEST_F(Exports, WalksKeepTheirOwnCallback) {
  NewSheet("W1");
  NewSheet("W2");
  NewSheet("W3");
  // The callbacks are plain function pointers and cannot capture, so the counters and the context
  // are static and are set again at the start.
  static int outer, inner;
  static int16_t context;
  outer = inner = 0;
  context = context_;
  auto innerWalk = [](int32_t, int32_t) -> int16_t {
    ++inner;
    return 0;
  };
  auto outerWalk = [](int32_t, int32_t) -> int16_t {
    ++outer;
    // Each of the 3 outer steps walks all 3 sheets, which makes 9 inner calls. A walk that kept
    // its callback in one shared place would lose the outer one here.
    return DSForEachSheet(context, +[](int32_t, int32_t) -> int16_t {
      ++inner;
      return 0;
    }, 0);
  };
  (void)innerWalk;
  EXPECT_EQ(DSForEachSheet(context_, outerWalk, 0), 0);
  EXPECT_EQ(outer, 3);  // the inner walks did not end the outer one
  EXPECT_EQ(inner, 9);
  outer = 0;
  EXPECT_EQ(DSForEachSheet(context_, [](int32_t, int32_t) -> int16_t {
              ++outer;
              // A result other than 0 ends the walk and becomes its answer. 45504 does not fit
              // int16_t and turns into -20032, so the expected value is cast the same way.
              return 45504;
            }, 0),
            static_cast<int16_t>(45504));
  EXPECT_EQ(outer, 1);
  // An allocation that fails inside is the same answer, never an exception
  // out of the flat function.
  outer = 0;
  EXPECT_EQ(DSForEachSheet(context_, [](int32_t, int32_t) -> int16_t {
              ++outer;
              throw std::bad_alloc();
            }, 0),
            static_cast<int16_t>(45504));
  EXPECT_EQ(outer, 1);
  int16_t count = 0;
  ASSERT_EQ(DSGetSheetCount(context_, &count), 0);
  EXPECT_EQ(count, 3);
}

TEST_F(Exports, LayoutMatching) {
  int32_t a = NewSheet("L1"), b = NewSheet("L2"), c = NewSheet("L3");
  DSCreateColumn(a, 1, 'F');
  DSCreateColumn(a, 2, 'S');
  DSCreateColumn(b, 1, 'F');
  DSCreateColumn(b, 2, 'F');
  output_->texts.clear();
  // The sheets agree in column 1 but differ in column 2, S against F, so the answer is 0 and a
  // message is reported.
  EXPECT_EQ(DSMatchColumnLayout(a, b), 0);
  EXPECT_FALSE(output_->texts.empty());  // 174
  // The third sheet has no columns, so it gets both of the first one's, with their types but no
  // values.
  EXPECT_EQ(DSMatchColumnLayout(a, c), 2);
  char t1 = 0, t2 = 0;
  DSGetColumnType(c, 1, &t1);
  DSGetColumnType(c, 2, &t2);
  EXPECT_EQ(t1, 'F');
  EXPECT_EQ(t2, 'S');
  EXPECT_EQ(DSGetColumnLength(c, 1), 0);
  int32_t d = NewSheet("L4");
  EXPECT_EQ(DSCheckColumnTypes(d, "FSF", 0), 3);
  // Asking again must give the same answer, whatever the first call did to the sheet.
  EXPECT_EQ(DSCheckColumnTypes(d, "FSF", 0), 3);
  EXPECT_EQ(DSCheckColumnTypes(d, "F", 3), 0);
}

TEST_F(Exports, NewColumnDefaults) {
  DSSetNewColumnDefaults('S', 'L', 20, '$', 0, 5);
  char t, j, f;
  uint8_t w, p;
  int16_t n;
  DSGetNewColumnDefaults(&t, &j, &w, &f, &p, &n);
  EXPECT_EQ(t, 'S');
  EXPECT_EQ(j, 'L');
  EXPECT_EQ(w, 20);
  EXPECT_EQ(f, '$');
  EXPECT_EQ(p, 0);
  EXPECT_EQ(n, 5);
  // The value for "leave" differs by argument: 0 keeps the width at 20, but 0 is a real precision,
  // so there it takes 0xFF.
  DSSetNewColumnDefaults(0, static_cast<char>(0xFF), 0, 0, 0xFF, -1);  // all "leave"
  DSGetNewColumnDefaults(&t, &j, &w, &f, &p, &n);
  EXPECT_EQ(j, 'L');
  EXPECT_EQ(w, 20);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(n, 5);
  // A new column starts from them.
  int32_t id = NewSheet("ND1");
  DSCreateColumn(id, 1, 'F');
  uint8_t width, precision;
  char just, format;
  DSGetColumnFormat(id, 1, &width, &just, &format, &precision);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(just, 'L');
  // The defaults belong to no sheet and can outlive this test, so a numeric set is put back for
  // whatever runs next. Only EXPECT checks stand above, so a failed one does not skip this line.
  DSSetNewColumnDefaults('F', 'R', 12, 'D', 2, 10);
}

TEST_F(Exports, ShapeOfTheSheet) {
  int32_t id = NewSheet("Sh1");
  // Column n gets its one value in row n, so the columns are 1 to 5 rows long and the lengths
  // below can be told apart.
  for (int16_t n = 1; n <= 5; ++n) DSSetFloatCell(id, n, n, static_cast<float>(n));
  EXPECT_EQ(DSSetColumnCount(id, 8), 0);
  EXPECT_EQ(DSGetColumnCount(id), 5);  // no columns are added
  output_->texts.clear();
  EXPECT_EQ(DSSetColumnCount(id, 20000), 0);
  EXPECT_FALSE(output_->texts.empty());  // 10591, and 16000 is used
  // Lowering the count deletes columns 4 and 5; the remaining lengths are 1, 2 and 3.
  EXPECT_EQ(DSSetColumnCount(id, 3), 0);
  EXPECT_EQ(DSGetColumnCount(id), 3);
  EXPECT_EQ(DSGetLongestColumnLength(id), 3);
  EXPECT_EQ(DSGetShortestColumnLength(id), 1);
  int16_t last = 0;
  ASSERT_EQ(DSGetLastFilledColumn(id, &last), 0);
  EXPECT_EQ(last, 3);
  // Rows: 2 inserted before row 2 of column 3 (which has a value at 3).
  ASSERT_EQ(DSInsertRows(id, 2, 2), 0);
  float v;
  DSGetFloatCell(id, 3, 5, &v);
  EXPECT_EQ(v, 3.0f);
  DSGetFloatCell(id, 3, 2, &v);
  EXPECT_EQ(std::bit_cast<uint32_t>(v), 0xFFFFFFFFu);
  // A negative count deletes that many rows from the given one on, so the value moves back from
  // row 5 to row 3.
  ASSERT_EQ(DSInsertRows(id, 2, -2), 0);
  DSGetFloatCell(id, 3, 3, &v);
  EXPECT_EQ(v, 3.0f);
  // The most negative count deletes every row from the one given.
  ASSERT_EQ(DSInsertRows(id, 2, INT32_MIN), 0);
  EXPECT_EQ(DSGetLongestColumnLength(id), 1);
  ASSERT_EQ(DSClearSheetValues(id), 0);
  EXPECT_EQ(DSGetLongestColumnLength(id), 0);
  EXPECT_EQ(DSColumnHasValues(id, 1), 0);
  // A missing column's description creates the column.
  char text[76];
  ASSERT_EQ(DSGetColumnDescription(id, 9, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(DSHasColumn(id, 9), 1);
  // Deleting the only column of a sheet closes the sheet.
  int32_t one = NewSheet("Sh2");
  DSCreateColumn(one, 1, 'F');
  EXPECT_EQ(DSDeleteColumnOrSheet(one, 1), 0);
  EXPECT_EQ(DSSheetExists(one), 0);
}

}  // namespace
