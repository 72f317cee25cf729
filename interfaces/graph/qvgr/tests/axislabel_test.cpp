// Tick labels of the 3D and polar axes: the columns a label column list
// names, the texts read from a label column, and the number forms.
#include <gtest/gtest.h>

#include <cmath>

#include "dscontext.h"
#include "dsexports.h"
#include "dslists.h"
#include "dsstartup.h"
#include "qvgr.h"
#include "qvgraxis.h"
#include "qvint.h"

namespace {

// Gives each test a fresh sheet with three texts in column 1 and four numbers in column 2; the
// unequal lengths let a test see where a column ends.
class AxisLabels : public ::testing::Test {
 protected:
  // The sheet needs the context, and the context the data system, so the calls build on one
  // another; TearDown undoes them in reverse.
  void SetUp() override {
    QVINTINIT();
    ASSERT_EQ(QVDATASYSINIT(), 0);
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
    QVGRINIT();
    ASSERT_EQ(DSCreateSheet(context, "Labels", &sheet, 0), 0);
    const char* names[] = {"North", "East", "South"};
    for (int r = 0; r < 3; ++r) ASSERT_EQ(DSSetStringCell(sheet, 1, r + 1, names[r]), 0);
    // These values are exact in a float, so their texts show no rounding noise.
    const float values[] = {1.5f, 2.0f, -0.25f, 1e6f};
    for (int r = 0; r < 4; ++r) ASSERT_EQ(DSSetFloatCell(sheet, 2, r + 1, values[r]), 0);
  }
  void TearDown() override {
    QVGREXIT();
    CloseDsysContext(&context);
    QVDATASYSEXIT();
    QVINTEXIT();
  }
  int16_t context = 0;
  int32_t sheet = -1;
};

}  // namespace

// A resolved list belongs to the caller, who frees it with FreeDSColumnList. For the range "1..2"
// only its first column is checked.
TEST_F(AxisLabels, AColumnSpecificationResolvesToTheSheetsColumnsOrFails) {
  struct Case {
    const char* spec;
    const char* sheetName;
    bool found;
    uint16_t column;
  };
  const Case cases[] = {
      {"2", "Labels", true, 2},  {"1..2", "Labels", true, 1}, {"9", "Labels", false, 0},
      {"", "Labels", false, 0},  {"1", "Nowhere", false, 0},  {"1", "", false, 0},
  };
  for (const Case& c : cases) {
    // A non-null start value that is no real list: the failing cases pass only if the call itself
    // sets the pointer to null.
    DSColumnList* list = reinterpret_cast<DSColumnList*>(1);
    const int16_t r = QvResolveColumnSpec(c.spec, c.sheetName, &list);
    EXPECT_EQ(r == 0, c.found) << c.spec << " in " << c.sheetName;
    if (c.found) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->columns[0], c.column);
      EXPECT_EQ(static_cast<int32_t>(list->sheets[0]), sheet);
      FreeDSColumnList(list);
    } else {
      EXPECT_EQ(list, nullptr) << "nothing to free on failure";
    }
  }
}

TEST_F(AxisLabels, LabelTextsComeFromTheColumnFromTheFirstRowOn) {
  struct Case {
    const char* spec;
    int16_t count;
    int32_t first;
    int16_t answer;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"1", 5, 1, 1, {"North", "East", "South"}},  // the column ends first
      {"1", 2, 2, 1, {"East", "South"}},
      {"2", 4, 1, 1, {"1.5", "2", "-0.25", "1e+06"}},  // numbers as their texts
      {"1", 0, 1, 0, {}},
      {"1", 3, 9, 0, {}},  // past the column's end
      {"7", 3, 1, 0, {}},  // no such column
  };
  for (const Case& c : cases) {
    // The old entry must vanish in every case, including those that answer 0.
    std::vector<std::string> texts{"stale"};
    // The count goes in as the number wanted and comes back as the number read: 5 wanted from a
    // column of three texts comes back as 3.
    int16_t count = c.count;
    EXPECT_EQ(QvReadAxisLabelTexts(texts, count, "Labels", c.spec, c.first), c.answer)
        << c.spec << " " << c.count << " from " << c.first;
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(count, static_cast<int16_t>(c.texts.size()));
  }
}

// Rounding is part of what is pinned down: 2.5 lies halfway and becomes "2" without decimals, and
// a negative option acts like 0 decimals, so 0.5 gives "0".
TEST(AxisLabelRecord, EachModeWritesTheValuesInItsForm) {
  struct Case {
    int16_t mode, option;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {QV_LABELS_AUTO, 4, 2.5, "2.5"},          {QV_LABELS_AUTO, 0, 1234567.0, "1.23457e+06"},
      {QV_LABELS_DECIMAL, 2, 2.5, "2.50"},      {QV_LABELS_DECIMAL, 0, 2.5, "2"},
      {QV_LABELS_SCIENTIFIC, 1, 1234.5, "1.2E+03"}, {QV_LABELS_MIXED, 3, 0.000123, "0.000123"},
      {QV_LABELS_MIXED, 3, 123456.0, "1.23e+05"},   {QV_LABELS_COLUMN, 2, 2.5, ""},
      {QV_LABELS_NONE, 2, 2.5, ""},              {9, 2, 2.5, "2.5"},  // unknown: automatic
      {QV_LABELS_DECIMAL, 40, 0.5, "0.500000000000000000000000000000"},  // at most 30 decimals
      {QV_LABELS_DECIMAL, -3, 0.5, "0"},
  };
  for (const Case& c : cases) {
    QvAxisLabelRecord record;
    // Filling answers 1 even for the unknown mode 9; the fallback to the automatic form shows in
    // the text.
    EXPECT_EQ(QvFillAxisLabelRecord(record, c.mode, c.option, 1.0f, 0.5f, 0), 1);
    EXPECT_EQ(QvAxisLabelText(record, c.value), c.text) << c.mode << " " << c.option << " " << c.value;
    EXPECT_FLOAT_EQ(record.minimum, 1.0f);
    EXPECT_FLOAT_EQ(record.step, 0.5f);
  }
}
