/*
 * Checks how attribute values convert between text and typed values, how descriptors, named ranges
 * and choice lists are found, and how a type's attribute list is walked. The QvcmdValues tests run
 * against one descriptor table that the fixture registers before and removes after each test, so
 * ids 500 to 508 have a meaning only in between. Text goes in through FromText or ParseText, is
 * held against the descriptor's range or list, and is read back through ToText. The range and
 * predefined list tests work without that table.
 */
#include <gtest/gtest.h>

#include <limits>

#include "fixtures.h"

namespace {

// kWide and kNarrow differ only in their minimum, so whether 3 is accepted tells which of them is
// in force.
const QV_RANGE_DATA kWide = {0, 31};
const QV_RANGE_DATA kNarrow = {4, 31};
// The upper end is the largest float, about 3.4028e38, so 3.4e38 still fits while 0.5 falls below
// the minimum of 1.
const QV_RANGE_DATA kOpen = {1, std::numeric_limits<float>::max()};
const char* const kTypeItems[] = {"Numeric", "Character"};
// Runs parallel to kTypeItems: the value at a position belongs to the text at the same position,
// so "Character" stands for 'S'.
const int16_t kTypeValues[] = {'F', 'S'};
const QV_CHOICE_LIST kTypeList = {2, 2, kTypeItems, kTypeValues};

int16_t ProvideDefault(std::string& text) {
  text = "DS7";
  return 1;
}
// The leading blank in " ALL" lets a test see that items are passed on unchanged. A null argument
// becomes an empty item, so the list always gains two entries.
int16_t ProvideList(CStringArray* items, const char* arg) {
  items->Add(" ALL");
  items->Add(arg ? arg : "");
  return 1;
}

// Shared by group 505 and page 508, which is why expanding both yields these ids twice.
const uint16_t kMembers[] = {500, 501};
const QV_MEMBER_LIST kGroupMembers = {2, kMembers};

// The default and the range columns accept either data or a function: 502 supplies both through
// functions, and 505 and 508 put a member list where others have a range. The row with
// QV_ATTR_TABLE_END closes the table and has to stay last.
const QV_ATTR_DESCRIPTOR kValueTable[] = {
    {500, "ColWidth", "12", QV_KIND_INTEGER, 2, 0, 48, 0, &kNarrow, "&Width:", 14, "",
     RUNTIME_CLASS(CQvIntValue)},
    {501, "DefaultColType", "Numeric", QV_KIND_CHOICE, 8, 0, 4, 0, &kTypeList,
     "&Default Col Type:", 5, "", RUNTIME_CLASS(CQvChoiceValue)},
    {502, "DataSheet", ProvideDefault, 0, 2304, 0, 24, 0, ProvideList, "&Data Sheet:", 8, "",
     RUNTIME_CLASS(CQvNameValue)},
    {503, "Preview", "", QV_KIND_INTEGER, 2, 0, 4096, 0, nullptr, "Pre&view Only", 2, "",
     RUNTIME_CLASS(CQvIntValue)},
    {504, "NumCols", "", 0, 2, 0, 32, 0, &kOpen, "&NumCols:", 0, "", RUNTIME_CLASS(CQvFloatValue)},
    {505, "", "", 0, 1, 0, 2, 0, &kGroupMembers, "From", 0, "", QvFindAttributeInfo},
    {506, "Triple", "", QV_KIND_REAL, 4, 0, 0, 0, nullptr, "T&riple:", 9, "",
     QV_NUMBER3_VALUE_TYPE},
    {507, "Pattern", "Empty", QV_KIND_FILL_PATTERN, 2, 0, 4, 0, nullptr, "&Pattern:", 17, "",
     QV_FILLPATTERN_VALUE_TYPE},
    {508, "Page", "", QV_KIND_PAGE, 1, 0, 2, 1, &kGroupMembers, "Options", 23, "",
     QV_PAGE_VALUE_TYPE},
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
};

class QvcmdValues : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QvRegisterAttributeTable(kValueTable), 1); }
  void TearDown() override { QvUnregisterAttributeTable(kValueTable); }
};

TEST_F(QvcmdValues, TextFormsOfTheValueClasses) {
  struct Case {
    uint16_t id;
    const char* in;
    bool ok;
    // Not compared when ok is false, so the failing cases leave it empty.
    const char* out;
  } cases[] = {
      {500, "12", true, "12"},       {500, "+7", true, "7"},       {500, "3", false, ""},
      {500, "32", false, ""},        {500, "12.5", false, ""},     {500, "Yes", false, ""},
      {503, "Yes", true, "1"},       {503, "off", true, "0"},      {503, "TRUE", true, "1"},
      {501, "character", true, "Character"}, {501, "Float", false, ""},
      {502, "  DS1  ", true, "DS1"}, {504, "3.4e38", true, "3.4e+38"},
      {504, "0.5", false, ""},       {506, "1, 2, 3", true, "1, 2, 3"},
      {506, "1, 2", false, ""},      {507, "\\\\", true, "\\\\"},  {507, "xxx", true, "xxx"},
      {508, "anything", false, ""},
  };
  // Text is normalised on the way through: "+7" comes back as "7", "Yes" as "1", and "character"
  // in the list's own spelling. Out of range counts as a failed parse, as with 3 and 32 against 4
  // to 31.
  for (const Case& c : cases) {
    CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(c.id));
    ASSERT_TRUE(info) << c.id;
    CQvAttrValue v;
    EXPECT_EQ(info->ParseText(c.in, v), c.ok) << c.id << " " << c.in;
    if (!c.ok) continue;
    // The value was built without an id, so this shows that parsing gave it the descriptor's.
    EXPECT_EQ(v.GetId(), c.id);
    std::string text;
    ASSERT_TRUE(v.ToText(text)) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST_F(QvcmdValues, ChoiceValuesCarryTheListValues) {
  CQvAttrValue v(501);
  ASSERT_TRUE(v.FromText("Character"));
  EXPECT_EQ(v.GetLong(), 'S');
  v.SetLong('F');
  std::string text;
  ASSERT_TRUE(v.ToText(text));
  EXPECT_EQ(text, "Numeric");
  // SetLong accepts a number the list does not contain; the mismatch appears only when text is
  // asked for.
  v.SetLong('X');  // no item has it
  EXPECT_FALSE(v.ToText(text));
}

TEST_F(QvcmdValues, RealsReadAsLongsStayInRange) {
  // Fractions are cut toward zero, so -2.9 gives -2 and not -3. Numbers beyond 32 bits stop at the
  // nearest limit, and NaN, which has no nearest limit, becomes 0. The lowest integer is written
  // as a subtraction because 2147483648 does not fit an int before the minus sign is applied.
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {3.08559e17, std::numeric_limits<int32_t>::max()},
      {-1e300, std::numeric_limits<int32_t>::min()},
      {2147483647.0, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    CQvAttrValue v(500);
    // Setting a number does not apply the attribute's 4 to 31 range; only the width of the integer
    // limits what GetLong returns.
    v.SetDouble(c.in);
    EXPECT_EQ(v.GetLong(), c.out) << c.in;
  }
}

TEST_F(QvcmdValues, FailedParseLeavesTheValue) {
  CQvIntValue v(500);
  ASSERT_TRUE(v.FromText("20"));
  EXPECT_FALSE(v.FromText("junk"));
  EXPECT_EQ(v.GetLong(), 20);
}

TEST_F(QvcmdValues, DefaultsLabelsAndChoices) {
  CQvAttrValue v(502);
  std::string text;
  ASSERT_TRUE(v.GetDefaultText(text));
  EXPECT_EQ(text, "DS7");  // from the provider
  CQvAttrValue w(500);
  ASSERT_TRUE(w.GetDefaultText(text));
  EXPECT_EQ(text, "12");
  CQvAttrValue none(4999);
  EXPECT_FALSE(none.GetDefaultText(text));
  // text still held "12" from the call before, so an empty result shows that a failed lookup
  // clears it.
  EXPECT_EQ(text, "");

  CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(500));
  // The clean label drops the ampersand and the closing colon of "&Width:".
  EXPECT_EQ(info->GetCleanLabel(), "Width");
  EXPECT_EQ(QvFindAttributeInfo(4999), nullptr);

  CStringArray items;
  EXPECT_FALSE(v.GetChoiceList(items, 0));  // a provider needs asking for
  EXPECT_TRUE(v.GetChoiceList(items, 1));
  ASSERT_EQ(items.GetSize(), 2);
  EXPECT_EQ(items[0], " ALL");
  CStringArray types;
  // This list is plain data, so it is available even with 0, the argument that kept the provider
  // from being called.
  EXPECT_TRUE(CQvAttrValue(501).GetChoiceList(types, 0));
  EXPECT_EQ(types.GetSize(), 2);
}

TEST_F(QvcmdValues, AutoValuesTakeNumbersAndListItems) {
  // fx::kCount is not in kValueTable; it comes from the tables the fixtures register.
  fx::RegisterAll();
  CQvAttrValue v(fx::kCount);
  ASSERT_TRUE(v.FromText("auto"));
  std::string text;
  ASSERT_TRUE(v.ToText(text));
  EXPECT_EQ(text, "Auto");
  ASSERT_TRUE(v.FromText("25"));
  EXPECT_EQ(v.GetLong(), 25);
  EXPECT_FALSE(v.FromText("some"));
  fx::UnregisterAll();
}

TEST_F(QvcmdValues, NewerTableReplacesADescriptorAndLeavingRestoresTheOlder) {
  static const QV_ATTR_DESCRIPTOR override_[] = {
      {500, "ColWidth", "20", QV_KIND_INTEGER, 2, 0, 48, 0, &kWide, "&Width:", 14, "",
       RUNTIME_CLASS(CQvIntValue)},
      {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", RUNTIME_CLASS(CQvIntValue)},
  };
  ASSERT_EQ(QvRegisterAttributeTable(override_), 1);
  CQvAttrValue v(500);
  EXPECT_TRUE(v.FromText("3"));
  QvUnregisterAttributeTable(override_);
  // The same value object that took 3 now refuses it, so the descriptor in force is not fixed when
  // a value is constructed.
  EXPECT_FALSE(v.FromText("3"));
  EXPECT_EQ(QvRegisterAttributeTable(nullptr), 0);
}

TEST_F(QvcmdValues, AttributeListExpandsGroupsAndPages) {
  static CQvTypeRecord kind;
  const uint16_t ids[] = {508, 503, 505, 0};  // page {500, 501}, Preview, group {500, 501}
  // The count of 4 includes the closing zero, where registration stops reading, so three ids are
  // stored.
  const QV_ATTR_ID_LIST list = {4, ids};
  ASSERT_EQ(QvRegisterType(&kind, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, &list, "",
                           "Kind"),
            1);
  CQvAttrList all(&kind);
  // Expansion keeps the order and the duplicates: 508 gives 500 and 501, 503 stays, and 505 gives
  // 500 and 501 again.
  EXPECT_EQ(all.GetIds(), (std::vector<uint16_t>{500, 501, 503, 500, 501}));
  CQvAttrList groupsOnly(&kind, CQvAttrList::expandGroups);
  EXPECT_EQ(groupsOnly.GetIds(), (std::vector<uint16_t>{508, 503, 500, 501}));

  CQvTextValue v;
  std::vector<std::string> texts;
  // Positions count from zero in the expanded list and both ends are included, so 1 to 2 visits
  // 501 and 503. Each value arrives with its default text, which is empty for 503.
  all.Reset(1, 2);
  while (all.NextAttribute(v)) texts.push_back(std::to_string(v.GetId()) + "=" + v.GetText());
  EXPECT_EQ(texts, (std::vector<std::string>{"501=Numeric", "503="}));
  // Rewind goes back to the start of the range set by Reset, not of the whole list, so the next id
  // is 501 and not 500.
  all.Rewind();
  EXPECT_EQ(all.NextAttribute(v), 1);
  EXPECT_EQ(v.GetId(), 501);
  // The registry keeps a plain pointer to the record, so the type is taken out again before other
  // tests look at the registry.
  QvUnregisterType(&kind);
}

TEST(QvcmdValueRanges, NamesRegisteredTwiceAnswerTheNewest) {
  static QV_VALUE_RANGE first = {QV_RANGE_KIND_RANGE, &kWide, "colWidthRange"};
  static QV_VALUE_RANGE second = {QV_RANGE_KIND_RANGE, &kNarrow, "colWidthRange"};
  static QV_VALUE_HOLDER h1, h2;
  ASSERT_EQ(QvRegisterValueRange(&first, &h1), 1);
  // Names are found without regard to case.
  EXPECT_EQ(QvFindValueRange("COLWIDTHRANGE"), &first);
  ASSERT_EQ(QvRegisterValueRange(&second, &h2), 1);
  EXPECT_EQ(QvFindValueRange("colWidthRange"), &second);
  EXPECT_EQ(h2.pEntry, &second);
  const auto* data = static_cast<const QV_RANGE_DATA*>(QvFindValueRange("colWidthRange")->pData);
  EXPECT_EQ(data->fMin, 4);
  EXPECT_EQ(data->fMax, 31);
  EXPECT_EQ(QvUnregisterValueRange(&second), 1);
  // Removing the newer entry uncovers the older one under the same name.
  EXPECT_EQ(QvFindValueRange("colWidthRange"), &first);
  // The last registration of a name takes the name with it.
  EXPECT_EQ(QvUnregisterValueRange(&first), 1);
  EXPECT_EQ(QvFindValueRange("colWidthRange"), nullptr);
  EXPECT_EQ(QvUnregisterValueRange(&first), 0);

  // 7 is none of the list, range and provider kinds used here, and registration refuses it.
  static QV_VALUE_RANGE bad = {7, &kWide, "bad"};
  EXPECT_EQ(QvRegisterValueRange(&bad, nullptr), 0);
  // Entries are registered by address and these two remain registered when the test ends, so they
  // need static storage.
  static QV_VALUE_RANGE list = {QV_RANGE_KIND_LIST, &kTypeList, "defaultColTypeList"};
  static QV_VALUE_RANGE provider = {QV_RANGE_KIND_PROVIDER,
                                    reinterpret_cast<const void*>(&ProvideList), "ListDS"};
  EXPECT_EQ(QvRegisterValueRange(&list, nullptr), 1);
  EXPECT_EQ(QvRegisterValueRange(&provider, nullptr), 1);
  EXPECT_EQ(QvFindValueRange("ListDS")->nKind, QV_RANGE_KIND_PROVIDER);
  EXPECT_EQ(QvFindValueRange("nothing"), nullptr);
}

TEST(QvcmdPredefinedLists, HoldTheOptionDefaults) {
  struct Case {
    const QV_CHOICE_LIST* list;
    std::vector<const char*> items;
  } cases[] = {
      {&QV_COLOR_LIST, {"Red", "Blue", "Magenta", "Cyan", "Dark Gray", "Green", "Brown",
                        "Lt Magenta", "Lt Blue", "Lt Red", "Bright White", "Black", "White",
                        "Yellow", "Lt Cyan"}},
      {&QV_LINESTYLE_LIST, {"Solid", "Dots", "Dot Dash", "Short Dash", "Long Dash",
                            "Dot Dot Dash", "Alt Dash", "Med Dash", "Tiny Dash"}},
      {&QV_FILLPATTERN_LIST, {"Empty", "xxx", ":::", "/ /", "\\\\", "X X", "///", "|||", "===",
                              "| |"}},
      {&QV_SYMBOL_LIST, {"Circle, Solid", "Triangle, Up, Solid", "Box, Solid", "Diamond, Solid",
                         "Triangle, Dn, Solid", "Circle, Empty", "Triangle, Up, Empty",
                         "Box, Empty", "Diamond, Empty", "Triangle, Dn, Empty"}},
      {&QV_AUTO_LIST, {"Auto"}},
  };
  // Position 0 is a valid hit, so anything not negative counts as found. This checks that the
  // texts are present, not their order or that the list has no others.
  for (const Case& c : cases)
    for (const char* item : c.items) EXPECT_GE(QvChoiceFromText(c.list, item), 0) << item;
  // The fonts' default "1" is a position of the font list.
  EXPECT_GT(QV_FONT_LIST.nItems, 1);
  CStringArray items;
  QvAppendListItems(&items, &QV_LINESTYLE_LIST);
  EXPECT_EQ(items.GetSize(), QV_LINESTYLE_LIST.nItems);
  // Position 2 also pins the order in which the items are appended.
  EXPECT_EQ(items[2], "Dot Dash");
}

}  // namespace
