// Range, coordinate and unit values: their texts, archive bytes, and the
// page-unit conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gsvalues.h"

namespace {

// A range attribute with the automatic choice, as the axes carry them.
constexpr uint16_t kRangeId = 60001;
// The entry ties the id to the automatic choice list, which a range value needs to have a text.
// The last row ends the table, as the table is passed without a length.
const QV_ATTR_DESCRIPTOR kDescriptors[] = {
    {kRangeId, "TestRange", {}, QV_KIND_TEXT, 0, 0, 0, 0, QvValuesSpec(&QV_AUTO_LIST), "&Range:",
     4, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoRange))},
    {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
};

class Values : public ::testing::Test {
 protected:
  // Registered afresh for each test and taken out again in TearDown, so the id is known only while
  // a test of this fixture runs.
  void SetUp() override { ASSERT_EQ(QvRegisterAttributeTable(kDescriptors), 1); }
  void TearDown() override { QvUnregisterAttributeTable(kDescriptors); }
};

// The archive is closed and gone before the bytes are taken, because it buffers what it writes.
std::vector<uint8_t> Store(CObject& o) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    o.Serialize(ar);
    ar.Close();
  }
  return f.Detach();
}

}  // namespace

TEST_F(Values, RangeTexts) {
  struct Case {
    const char* in;
    bool taken;
    // The range expected after sorting: "10:-10" gives -10 to 10. Refused texts do not use these.
    float low, high;
    const char* shown;
  } cases[] = {
      {"3", true, 3, 3, "3"},
      {"1:2.5", true, 1, 2.5f, "1:2.5"},
      {"10:-10", true, -10, 10, "-10:10"},
      {"7..2", true, 2, 7, "2:7"},
      {"1.5...3", true, 1.5f, 3, "1.5:3"},
      {" 5 ", true, 5, 5, "5"},  // blanks at either end are no second number
      {"5 7", true, 5, 7, "5:7"},
      {"abc", false, 0, 0, nullptr},  // refused, not 0 to 0
      {"2::7", false, 0, 0, nullptr},
      {"5x", false, 0, 0, nullptr},
      {"1e3:1e4", true, 1000, 10000, "1000:10000"},
  };
  for (const Case& c : cases) {
    CQvAutoRange r(kRangeId);
    // A start value that no case sets, so a refused text can be seen to leave it alone. Equal ends
    // show as one number, hence "-1".
    r.SetRange({-1, -1});
    EXPECT_EQ(r.SetComponentText(c.in, 0), c.taken ? 1 : 0) << c.in;
    std::string text;
    ASSERT_EQ(r.GetComponentText(text, 0), 1);
    if (!c.taken) {
      EXPECT_EQ(text, "-1") << c.in;  // unchanged
      continue;
    }
    EXPECT_EQ(r.GetRange().low, c.low) << c.in;
    EXPECT_EQ(r.GetRange().high, c.high) << c.in;
    EXPECT_EQ(text, c.shown) << c.in;
  }
}

TEST_F(Values, ChoiceKeepsTheRangeForLater) {
  CQvAutoRange r(kRangeId);
  ASSERT_EQ(r.SetComponentText("2:4", 0), 1);
  // The choice is recognised in lower case but shown as the list spells it, "Auto".
  ASSERT_EQ(r.SetComponentText("auto", 0), 1);
  EXPECT_EQ(r.GetChoice(), 1);
  std::string text;
  r.GetComponentText(text, 0);
  EXPECT_EQ(text, "Auto");
  // Choice 0 brings the range's own text back, which shows that "auto" did not clear the numbers.
  r.SetChoice(0);
  r.GetComponentText(text, 0);
  EXPECT_EQ(text, "2:4");
  // A value of an attribute without a choice list has no text.
  CQvAutoRange plain(1);
  EXPECT_EQ(plain.GetComponentText(text, 0), 0);
}

TEST_F(Values, RangeArchiveKeepsTheLoadingValuesId) {
  CQvAutoRange r(kRangeId);
  r.SetRange({1.5f, 2});
  r.SetChoice(1);
  const std::vector<uint8_t> bytes = Store(r);
  // Low byte first: the id 60001 (0xEA61) in two bytes, the choice 1 in two, then the floats 1.5
  // and 2 in four each.
  const std::vector<uint8_t> want = {0x61, 0xEA, 0x01, 0x00, 0x00, 0x00, 0xC0, 0x3F,
                                     0x00, 0x00, 0x00, 0x40};
  EXPECT_EQ(bytes, want);
  CMemFile f(bytes.data(), bytes.size());
  CArchive ar(&f, CArchive::load);
  // The archive holds the id 60001, but the value keeps the 7 it was made with and takes over only
  // the choice and the range.
  CQvAutoRange back(7);
  back.Serialize(ar);
  EXPECT_EQ(back.GetId(), 7);
  EXPECT_EQ(back.GetChoice(), 1);
  EXPECT_EQ(back.GetRange().low, 1.5f);
  EXPECT_EQ(back.GetRange().high, 2.0f);
}

TEST(FloatRange, Operations) {
  CQvFloatRange r;
  // Ends given the wrong way round are swapped.
  r.Set(5, 1);
  EXPECT_EQ(r.low, 1);
  EXPECT_EQ(r.high, 5);
  // A low end above the high one pushes the high end up with it: 1 to 5 becomes 7 to 7. SetHigh(0)
  // then pulls the low end down in the same way.
  r.SetLow(7);
  EXPECT_EQ(r.high, 7);
  r.SetHigh(0);
  EXPECT_EQ(r.low, 0);
  r.Set(0, 10);
  // The end itself belongs to the range.
  EXPECT_TRUE(r.Contains(10.0f));
  EXPECT_FALSE(r.Contains(10.5f));
  EXPECT_TRUE(r.Contains(CQvFloatRange{2, 3}));
  EXPECT_TRUE(r.Overlaps(CQvFloatRange{9, 20}));
  EXPECT_FALSE(r.Overlaps(CQvFloatRange{11, 20}));
}

TEST(Coordinate, ComponentsAndArchive) {
  CQvCoordinate c(1346);
  EXPECT_EQ(c.SetComponentText("2", 0), 1);
  EXPECT_EQ(c.SetComponentText("x", 1), 0);
  EXPECT_EQ(c.SetComponentText("-0.25", 1), 1);
  // Component 0 is x and 1 is y; there is no component 2, so even a good number is refused.
  EXPECT_EQ(c.SetComponentText("1", 2), 0);
  EXPECT_EQ(c.GetCoord().x, 2.0f);
  EXPECT_EQ(c.GetCoord().y, -0.25f);
  std::string text;
  EXPECT_EQ(c.GetComponentText(text, 1), 1);
  EXPECT_EQ(text, "-0.25");
  EXPECT_EQ(c.GetComponentText(text, 2), 0);
  int calls = 0;
  // The callback has no captures and gets its counter through the untyped pointer. It runs once
  // for x and once for y, with the same id both times.
  c.ForEachComponent(
      [](uint16_t kind, uint16_t id, void* n) {
        EXPECT_EQ(kind, 4);
        EXPECT_EQ(id, 1346);
        ++*static_cast<int*>(n);
      },
      &calls);
  EXPECT_EQ(calls, 2);
  const std::vector<uint8_t> bytes = Store(c);
  // The id 1346 (0x0542) in two bytes, low byte first, then 2 and -0.25 as four-byte floats.
  const std::vector<uint8_t> want = {0x42, 0x05, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBE};
  EXPECT_EQ(bytes, want);
}

TEST(PageUnits, FactorsAndConversions) {
  struct Case {
    // With index 0 the number itself is the units per inch if it is above zero, so 3.5 gives 3.5
    // but 0 and -2 give 1. With index 1 the number is ignored: 9 still gives 1. Indexes 7 and 9
    // fall back to 1.
    QvPageUnit unit;
    float perInch;
  } cases[] = {
      {{3.5f, 0}, 3.5f},  {{0.0f, 0}, 1.0f},   {{-2.0f, 0}, 1.0f},  {{9.0f, 1}, 1.0f},
      {{0.0f, 2}, 2.54f}, {{0.0f, 3}, 25.4f},  {{0.0f, 4}, 72.0f},  {{0.0f, 5}, 455.0f},
      {{0.0f, 6}, 1440.0f}, {{0.0f, 7}, 1.0f}, {{0.0f, 9}, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPageUnitFactor(c.unit), c.perInch) << c.unit.nIndex;
    // Two inches in centimetres, for example, are 2 * 2.54 = 5.08.
    EXPECT_FLOAT_EQ(InchesToPageUnit(&c.unit, 2.0f), 2.0f * c.perInch);
  }
  const QvPageUnit cm{0.0f, 2};
  EXPECT_FLOAT_EQ(PageUnitToInches(&cm, 2.54f), 1.0f);
  EXPECT_EQ(2.54f, static_cast<float>(2.5399999618530273));
  // A new sheet's {0, 0} counts as inches rather than as no unit at all.
  const QvPageUnit none{};
  EXPECT_EQ(PageUnitToInches(&none, 5.0f), 5.0f);
  EXPECT_EQ(InchesToPageUnit(&none, 5.0f), 5.0f);
}

TEST(PageUnits, PrinterSizeIsAskedOnceAndFallsBackToLetter) {
  // Static, because the function set below is a lambda without captures and could not reach a
  // local counter.
  static int asked = 0;
  QvSetPrinterSizeFunction(nullptr);
  float w = 0, h = 0;
  GetPrinterPageSize(w, h);
  EXPECT_EQ(w, 8.5f);
  EXPECT_EQ(h, 11.0f);
  // The size is reported in millimetres: 254 / 25.4 = 10 inches wide and 127 / 25.4 = 5 high.
  QvSetPrinterSizeFunction([](float* wm, float* hm) {
    ++asked;
    *wm = 254.0f;
    *hm = 127.0f;
    return true;
  });
  GetPrinterPageSize(w, h);
  EXPECT_FLOAT_EQ(w, 10.0f);
  EXPECT_FLOAT_EQ(h, 5.0f);
  GetPrinterPageSize(w, h);
  EXPECT_EQ(asked, 1);
  // A negative width passed in makes the call ask the printer again; with the 10 left by the call
  // before, the remembered size was used.
  w = -1.0f;
  GetPrinterPageSize(w, h);
  EXPECT_EQ(asked, 2);
  // The function is shared by the whole program, so it is taken out again for the tests that
  // expect the letter size.
  QvSetPrinterSizeFunction(nullptr);
}

TEST(UnitValue, TextAndArchive) {
  CQvUnitValue v(1859);
  ASSERT_TRUE(v.FromText("2.54, 2"));
  EXPECT_FLOAT_EQ(v.GetFloat(), 2.54f);
  EXPECT_EQ(v.GetWord(), 2);
  // 70000 does not fit the 16-bit word, whose largest value is 65535. Neither refused text changes
  // the value, as ToText shows below.
  EXPECT_FALSE(v.FromText("1, 70000"));
  EXPECT_FALSE(v.FromText("1, x"));
  std::string text;
  ASSERT_TRUE(v.ToText(text));
  EXPECT_EQ(text, "2.54, 2");
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    v.SerializeValue(ar);
    ar.Close();
  }
  // The word 2 comes first in two bytes, then 2.54 as a float. SerializeValue writes no id in
  // front, unlike the Serialize calls above.
  const std::vector<uint8_t> want = {0x02, 0x00, 0x5C, 0x8F, 0x22, 0x40};
  EXPECT_EQ(f.Data(), want);
}

TEST(FourTexts, LinesAndArchive) {
  CQvFourTextValue v(1164);
  // The third text has a line break inside it, which the value turns into a blank so that each
  // text stays on one line.
  std::string texts[4] = {"a", "", "c\nd", "e"};
  v.SetTexts(texts);
  EXPECT_EQ(v.GetText(0), "a");
  EXPECT_EQ(v.GetText(1), "");
  EXPECT_EQ(v.GetText(2), "c d");
  EXPECT_EQ(v.GetText(3), "e");
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    v.SerializeValue(ar);
    ar.Close();
  }
  // Each text is a length byte followed by its characters, so the empty second text is a single 0.
  const std::vector<uint8_t> want = {1, 'a', 0, 3, 'c', ' ', 'd', 1, 'e'};
  EXPECT_EQ(f.Data(), want);
}
