/*
 * Exercises the providers that supply default texts and name lists for sheets and columns, using
 * real sheets in an open data system context. SheetProviders opens that context on top of the
 * options fixture and NewSheet fills it, while Call and Items turn the providers' output arguments
 * into values that can be compared. For the column defaults and ListCols an empty argument stands
 * for the current sheet, so the tests set that sheet first; ListPlotCols wants a name.
 */
#include <gtest/gtest.h>

#include "dscontext.h"
#include "dsexports.h"
#include "dsoptions.h"
#include "dssheet.h"
#include "optfixture.h"
#include "provlists.h"
#include "qvexcept.h"
#include "qvmetadoc.h"

namespace {

class SheetProviders : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(OpenDsysContext(&context, 1), 0);
  }
  void TearDown() override {
    // Things are closed in the reverse order of their opening: the sheets, then the context, then
    // the options beneath them.
    QvGetProjectObject()->CloseAll();
    CloseDsysContext(&context);
    OptionsTest::TearDown();
  }
  CQvDataSheet* NewSheet(const char* name) {
    int32_t id = -1;
    // ASSERT macros work only in functions that return nothing, so a failure is recorded here and
    // the call goes on.
    EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
    return DSGetSheet(id);
  }
  static std::vector<std::string> Items(int16_t (*provider)(CStringArray*, const char*),
                                        const char* argument) {
    CStringArray items;
    EXPECT_EQ(provider(&items, argument), 1);
    std::vector<std::string> out;
    for (int k = 0; k < items.GetSize(); ++k) out.push_back(items[k]);
    return out;
  }
  // One string carries the sheet name in and the answer out. The pair keeps the return value
  // beside the text, because an empty text can come with either 1 or 0.
  template <class F>
  static std::pair<int16_t, std::string> Call(F provider, const char* incoming = "") {
    std::string text = incoming;
    int16_t answer = provider(text);
    return {answer, text};
  }
  int16_t context = 0;
};

using Answer = std::pair<int16_t, std::string>;

TEST_F(SheetProviders, WithoutASheetTheDefaultsAreTheFixedTexts) {
  QvSetCurrentDataSheet(nullptr);
  EXPECT_EQ(Call(GetDefaultDataSheetName), Answer(1, ""));
  EXPECT_EQ(Call(GetDefaultPrecisionText), Answer(1, "2"));
  EXPECT_EQ(Call(GetDefaultFormatTypeText), Answer(1, "Decimal"));
  EXPECT_EQ(Call(GetDefaultJustificationText), Answer(1, "Right"));
  EXPECT_EQ(Call(GetDefaultWidthText), Answer(1, "12"));
  EXPECT_EQ(Call(GetDefaultSelectedRows), Answer(1, "ALL"));
  EXPECT_EQ(Call(GetDefaultColumnsOrAll), Answer(1, "ALL"));
  EXPECT_EQ(Call(GetDefaultRowsOrAll), Answer(1, "ALL"));
  // These two have no fixed text to fall back on, so they answer 0. The data type below answers 1
  // although its text is empty too.
  EXPECT_EQ(Call(GetDefaultSelectedColumns), Answer(0, ""));
  EXPECT_EQ(Call(GetDefaultCurrentColumn), Answer(0, ""));
  EXPECT_EQ(Call(GetDefaultDataTypeText), Answer(1, ""));
  EXPECT_TRUE(Items(ListCols, nullptr).empty());
  EXPECT_TRUE(Items(ListColsAllEnd, "").empty());
}

TEST_F(SheetProviders, ASingleSelectedCellGivesAllAndARangeItsText) {
  CQvDataSheet* s = NewSheet("Cells");
  s->CreateColumn(1, "A", 'F', nullptr);
  s->CreateColumn(2, "B", 'F', nullptr);
  s->CreateColumn(3, "C", 'F', nullptr);
  QvSetCurrentDataSheet(s);
  EXPECT_EQ(Call(GetDefaultDataSheetName), Answer(1, "Cells"));
  // One column and one row together select a single cell, which counts as no real choice and gives
  // ALL.
  s->SelectColumns(2, 2, 0);
  s->SelectRows(5, 5, 0);
  EXPECT_EQ(Call(GetDefaultColumnsOrAll), Answer(1, "ALL"));
  EXPECT_EQ(Call(GetDefaultRowsOrAll), Answer(1, "ALL"));
  // Three columns are a range now, so the text describes the selection. The test looks only for a
  // dot in it and does not fix the exact form.
  s->SelectColumns(1, 3, 0);
  auto columns = Call(GetDefaultColumnsOrAll);
  EXPECT_EQ(columns.first, 1);
  EXPECT_NE(columns.second.find('.'), std::string::npos);
  EXPECT_EQ(Call(GetDefaultSelectedColumns), Answer(1, columns.second));
  // The current column is separate from the selection: columns 1 to 3 stay selected while B is
  // answered.
  s->SetCurrentColumn(2);
  EXPECT_EQ(Call(GetDefaultCurrentColumn), Answer(1, "B"));
}

TEST_F(SheetProviders, AMistypedSheetNameNeverAnswersAnotherSheetsColumns) {
  CQvDataSheet* s = NewSheet("Main");
  s->CreateColumn(1, "A", 'F', nullptr);
  QvSetCurrentDataSheet(s);
  s->SelectColumns(1, 1, 0);
  // Falling back to the current sheet would answer column A of "Main" for a name that does not
  // exist. The rows may still answer ALL, since that text belongs to no sheet.
  EXPECT_EQ(Call(GetDefaultSelectedColumns, "Mian"), Answer(0, ""));
  EXPECT_EQ(Call(GetDefaultCurrentColumn, "Mian"), Answer(0, ""));
  EXPECT_EQ(Call(GetDefaultSelectedRows, "Mian"), Answer(1, "ALL"));
  EXPECT_EQ(Call(GetDefaultSelectedColumns, "Main").first, 1);
}

TEST_F(SheetProviders, ListsNameSheetsAndColumns) {
  CQvDataSheet* first = NewSheet("First");
  first->CreateColumn(1, "A", 'F', nullptr);
  first->CreateColumn(2, "B", 'S', nullptr);
  CQvDataSheet* second = NewSheet("Second");
  second->CreateColumn(1, "X", 'F', nullptr);
  // "Second" is current, so an empty name must list X, while "First" has to be asked for by name.
  QvSetCurrentDataSheet(second);
  EXPECT_EQ(Items(ListDS, nullptr), (std::vector<std::string>{"First", "Second"}));
  // The two fixed entries start with a space, which keeps them distinct from columns named ALL or
  // END.
  EXPECT_EQ(Items(ListColsAllEnd, "First"),
            (std::vector<std::string>{" ALL", " END", "A", "B"}));
  EXPECT_EQ(Items(ListCols, ""), (std::vector<std::string>{"X"}));
  EXPECT_TRUE(Items(ListPlotCols, "").empty());
  EXPECT_EQ(Items(ListPlotCols, "First"), (std::vector<std::string>{"A", "B"}));
  // An unknown sheet gives an empty list, but the provider still answers 1, as Items expects.
  EXPECT_TRUE(Items(ListCols, "Third").empty());
}

TEST_F(SheetProviders, TheDataSystemReachesTheProvidersThroughItsBinding) {
  CQvDataSheet* s = NewSheet("Bound");
  s->CreateColumn(1, "A", 'F', nullptr);
  QvSetCurrentDataSheet(s);
  std::string text;
  EXPECT_EQ(vexo::datasys::DefaultDataSheetName(text), 1);
  EXPECT_EQ(text, "Bound");
  // The default of 4010 is "1", so reading back 0 proves that the stored option was reached and
  // not the descriptor.
  ASSERT_EQ(SetOptionString(4010, "0"), 1);
  int16_t autoload = -1;
  EXPECT_EQ(vexo::datasys::GetOptionInt(4010, &autoload), 1);
  EXPECT_EQ(autoload, 0);
  CStringArray items;
  vexo::datasys::ListConversionFunctions(&items, nullptr);
  EXPECT_EQ(items.GetSize(), 39);
}

}  // namespace
