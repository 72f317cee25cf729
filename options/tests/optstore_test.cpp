/*
 * Exercises the option store through its public calls: defaults from the descriptor table, checks
 * on set, listener calls, directory options and the start count of the module. Values go in
 * through SetOptionString and come back in two ways. Option falls back to the descriptor default
 * when nothing was set, while GetStoredOptionText answers only what was really stored, so tests of
 * a refusal pick the reader that can show the difference. The OptionsTest fixture starts the
 * module and supplies the directory and the captured reports. Several tests count on an empty
 * store and an empty report list when they begin.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "optdesc.h"
#include "optfixture.h"
#include "qvvalue.h"

namespace {

TEST_F(OptionsTest, AnEmptyStoreAnswersTheDescriptorDefaults) {
  const struct {
    uint16_t id;
    const char* text;
  } cases[] = {
      {4010, "1"}, {4011, "DEFAULT.ZYD"}, {4101, "DEFAULT.ZYG"}, {4151, "PROJECT.ZYP"},
      {4111, "10"}, {4112, "500"}, {4105, ".2"}, {4158, "12"}, {4154, "500"},
      {4125, "Prompt w/ Dialog"}, {4139, ","}, {4142, "80"}, {4132, "10"}, {4130, "R"},
      {4131, "Right"}, {4137, "Numeric"}, {4138, "Character"}, {4031, "Red"},
      {4040, "Cyan"}, {4045, "Long Dash"}, {4062, "Triangle, Up, Solid"}, {4075, "\\\\"},
      {4100, "Lt Magenta"}, {4006, ""}, {4027, "1"}, {4022, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Starting from "x" proves that the call overwrites the text even where the default is empty,
    // as for 4006.
    std::string text = "x";
    EXPECT_EQ(GetOptionString(c.id, text), 1);
    EXPECT_EQ(text, c.text);
  }
  // The literal in the table is two backslashes at run time. Counting the characters makes sure
  // that neither one was lost to escaping nor doubled.
  EXPECT_EQ(std::strlen(Option(4075).c_str()), 2u);
}

// The id 3999 is the last one below the table. A refused id must leave the caller's variable
// alone, unlike a known option whose text is no number, where GetOptionInt writes 0.
TEST_F(OptionsTest, IdsBelow4000AreRefusedEverywhere) {
  std::string text = "unchanged";
  EXPECT_EQ(GetOptionString(3999, text), 0);
  EXPECT_EQ(text, "unchanged");
  int16_t n = 42;
  EXPECT_EQ(GetOptionInt(3999, &n), 0);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(SetOptionString(3999, "1"), 0);
  EXPECT_FALSE(GetStoredOptionText(3999));
  // The refused set must not leave an entry behind under the unknown id either.
  EXPECT_TRUE(GetStoredOptions().empty());
}

TEST_F(OptionsTest, GetOptionIntAnswersZeroForTextsThatAreNoNumber) {
  int16_t n = -1;
  EXPECT_EQ(GetOptionInt(4010, &n), 1);
  EXPECT_EQ(n, 1);
  // Going back to -1 before a failing call shows that the 0 found afterwards was written by that
  // call.
  n = -1;
  EXPECT_EQ(GetOptionInt(4006, &n), 0);  // empty path
  EXPECT_EQ(n, 0);
  // Option 4129 takes free text, so it can bring a text that is no number into the store. Option
  // 4111 would already refuse such a text when it is set.
  ASSERT_EQ(SetOptionString(4129, "no number"), 1);
  n = -1;
  EXPECT_EQ(GetOptionInt(4129, &n), 0);
  EXPECT_EQ(n, 0);
  // The literal is in two parts because a hex escape takes in every hex digit that follows:
  // "\x015" would be the one character 0x15, not the control character 1 followed by the digit 5.
  ASSERT_EQ(SetOptionString(4129, "\x01" "5"), 1);
  EXPECT_EQ(GetOptionInt(4129, &n), 0);
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  EXPECT_EQ(GetOptionInt(4111, &n), 1);
  EXPECT_EQ(n, 15);
  // A number that does not fit 16 bits is no number for the option either.
  const struct {
    const char* text;
    int16_t ok;
    int16_t value;
  } cases[] = {{"65536", 0, 0}, {"99999", 0, 0}, {"-32769", 0, 0}, {"2147483648", 0, 0},
               {"32767", 1, 32767}, {"-32768", 1, -32768}};
  // Cut down to 16 bits, 65536 would read as 0 and -32769 as 32767, so both the answer and the
  // value are compared. The two bounds themselves, 32767 and -32768, must still pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(SetOptionString(4129, c.text), 1);
    n = -1;
    EXPECT_EQ(GetOptionInt(4129, &n), c.ok);
    EXPECT_EQ(n, c.value);
  }
}

// The cases sit on the edges of the ranges: 4111 takes 20 but not 21, 4142 takes 999 but not 1000,
// and 4132 takes 4 but not 3. Lists compare the whole text: 4130 knows "C" and refuses "Center",
// while 4131 knows "Center".
TEST_F(OptionsTest, ValuesAreCheckedAgainstTheOptionsOwnRangesAndLists) {
  const struct {
    uint16_t id;
    const char* text;
    int16_t ok;
  } cases[] = {
      {4111, "20", 1},     {4111, "21", 0},    {4111, "-1", 0},  {4111, "ten", 0},
      {4112, "1000", 1},   {4112, "20001", 0}, {4132, "4", 1},   {4132, "3", 0},
      {4133, "7", 1},      {4133, "8", 0},     {4105, "0.5", 1}, {4105, "1.5", 0},
      {4130, "C", 1},      {4130, "Center", 0}, {4131, "Center", 1}, {4131, "X", 0},
      {4125, "Prompt w/ Dialog", 1}, {4125, "No prompt-w/ error", 1}, {4125, "Ask", 0},
      {4142, "999", 1},    {4142, "1000", 0},  {4000, "0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    // Without emptying the store, the "20" accepted for 4111 would still be there when "21" is
    // refused, and the check for a missing entry would fail.
    FreeOptionStore();
    EXPECT_EQ(SetOptionString(c.id, c.text), c.ok);
    // Option would answer the default after a refusal and so hide whether anything was stored.
    auto stored = GetStoredOptionText(c.id);
    if (c.ok)
      EXPECT_EQ(stored.value_or("<none>"), c.text);
    else
      EXPECT_FALSE(stored);
  }
  // Refusals by range or list are silent. The snap size of 0 and bad directories, tested further
  // down, do give a report.
  EXPECT_TRUE(reports.Texts().empty());
}

// The value 15 differs from the default 10, so the last check tells a kept value from an option
// that fell back to its default.
TEST_F(OptionsTest, ARefusedValueKeepsThePreviousOne) {
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  EXPECT_EQ(SetOptionString(4111, "99"), 0);
  EXPECT_EQ(Option(4111), "15");
}

// Records listener calls as text, in the order they arrive. The listeners are plain function
// pointers with no object behind them, so the log has to be static. It is therefore shared between
// tests, and each test that binds these functions clears it first.
struct Calls {
  static inline std::vector<std::string> log;
  // Only the message number is logged; the two other arguments are not looked at.
  static int Send(unsigned message, uintptr_t, intptr_t) {
    log.push_back("send " + std::to_string(message));
    return 1;
  }
  static void Enable(int16_t on) { log.push_back("enable " + std::to_string(on)); }
  static void Delay(int16_t ms) { log.push_back("delay " + std::to_string(ms)); }
};

TEST_F(OptionsTest, SnapSizeMustBePositiveAndAFailureKeepsTheOldSize) {
  Calls::log.clear();
  QvOptionListeners listeners{&Calls::Send, &Calls::Enable, &Calls::Delay, nullptr};
  QvBindOptionListeners(&listeners);
  EXPECT_EQ(SetOptionString(4158, "8"), 1);
  ASSERT_EQ(Calls::log.size(), 1u);
  EXPECT_EQ(Calls::log[0], "send " + std::to_string(GetSnapToGridMessage()));
  // Two zeros would also have passed the comparison above, so the message number must be shown to
  // be a real one.
  EXPECT_NE(GetSnapToGridMessage(), 0u);

  EXPECT_EQ(SetOptionString(4158, "0"), 0);
  EXPECT_EQ(Option(4158), "8");
  // The log still holds the one entry from "8": a refused size must not reach the listener.
  EXPECT_EQ(Calls::log.size(), 1u);
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "The snap to grid size \"0\" you specified cannot be applied because it must be "
            "greater than 0.  Please enter another value for this option.");
  EXPECT_EQ(SetOptionString(4158, "abc"), 0);
  EXPECT_EQ(Option(4158), "8");
  // Only finite sizes: every real option takes finite numbers only.
  for (const char* text : {"inf", "infinity", "-inf", "nan", "1e999", "INF"}) {
    SCOPED_TRACE(text);
    // The C library's number parsing reads "inf" and "nan" in any letter case and turns "1e999"
    // into infinity, so a text that parses is not yet an acceptable size.
    EXPECT_EQ(SetOptionString(4158, text), 0);
    EXPECT_EQ(Option(4158), "8");
  }
  for (const char* text : {"inf", "nan", "1e999"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SetOptionString(4105, text), 0);
    // Nothing was stored for 4105 before, so here a refusal shows as a missing entry, not as a
    // kept value.
    EXPECT_FALSE(GetStoredOptionText(4105));
  }
  EXPECT_EQ(Calls::log.size(), 1u);
}

TEST_F(OptionsTest, ToolTipOptionsReachTheToolTipLayerOnlyWhenTheyAreNumbers) {
  Calls::log.clear();
  QvOptionListeners listeners{&Calls::Send, &Calls::Enable, &Calls::Delay, nullptr};
  QvBindOptionListeners(&listeners);
  EXPECT_EQ(SetOptionString(4154, "soon"), 0);
  // As an int16_t, 99999 would become 99999 - 131072 = -31073.
  EXPECT_EQ(SetOptionString(4154, "99999"), 0);  // would reach the layer wrapped
  EXPECT_TRUE(Calls::log.empty());
  EXPECT_TRUE(reports.Texts().empty());
  EXPECT_EQ(SetOptionString(4154, "700"), 1);
  EXPECT_EQ(SetOptionString(4153, "0"), 1);
  // Each accepted set makes exactly one call, in the order of the sets, and the two refused texts
  // before them left no trace.
  EXPECT_EQ(Calls::log, (std::vector<std::string>{"delay 700", "enable 0"}));
  EXPECT_EQ(Option(4154), "700");
}

TEST_F(OptionsTest, PathsMustBeWritableDirectoriesAndLoseOneTrailingSlash) {
  std::string docs = MakeDir("docs");
  // The slash added here must be gone from the stored text, which has to equal the plain directory
  // name.
  EXPECT_EQ(SetOptionString(4008, (docs + "/").c_str()), 1);
  EXPECT_EQ(Option(4008), docs);
  EXPECT_TRUE(reports.Texts().empty());

  std::string missing = dir + "/missing";
  EXPECT_EQ(SetOptionString(4006, missing.c_str()), 0);
  EXPECT_FALSE(GetStoredOptionText(4006));
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_EQ(reports.Texts()[0],
            "The directory \"" + missing +
                "\" you specified for the Utility path cannot be found or does not have read "
                "and write privilages.  Please enter another directory for this option.");

  // A file is no directory, and a refused path keeps the one before.
  WriteText(dir + "/plain", "x");
  EXPECT_EQ(SetOptionString(4008, (dir + "/plain").c_str()), 0);
  EXPECT_EQ(Option(4008), docs);
}

TEST_F(OptionsTest, FrameworkValuesLoadFromAndStoreToOptions) {
  // The value object is tied to its option by the id given here. Loading fills it with the
  // default, since nothing is stored yet, and storing writes its text back under the same id.
  CQvAttrValue undos(4111);
  EXPECT_EQ(LoadOptionValue(&undos), 1);
  std::string text;
  ASSERT_TRUE(undos.ToText(text));
  EXPECT_EQ(text, "10");
  ASSERT_TRUE(undos.FromText("12"));
  EXPECT_EQ(StoreOptionValue(&undos), 1);
  EXPECT_EQ(Option(4111), "12");
  // A value object that was never filled has nothing to store, so the call answers 0 and the 12
  // stays.
  CQvAttrValue empty(4111);
  EXPECT_EQ(StoreOptionValue(&empty), 0);
  EXPECT_EQ(Option(4111), "12");
}

TEST_F(OptionsTest, DescriptorTableCoversEveryOptionInIdOrder) {
  // The id of each entry is 4000 plus its index, without gaps or repeats. An option inserted in
  // the middle would shift all entries after it and fail here.
  for (int k = 0; k < QV_OPTION_COUNT; ++k)
    ASSERT_EQ(QvOptionDescriptors[k].nId, 4000 + k);
  // The table holds one entry more than QV_OPTION_COUNT. The closing entry has the largest 16-bit
  // id, which lies above every option id.
  const QV_ATTR_DESCRIPTOR& end = QvOptionDescriptors[QV_OPTION_COUNT];
  EXPECT_EQ(end.nId, 65535);
  EXPECT_EQ(end.wFlags1, 1);
  EXPECT_EQ(end.valueClass.m_pClass, &CQvIntValue::classCQvIntValue);

  struct Form {
    uint16_t id;
    uint16_t kind, f1, f2, f3, f4, control;
    const char* label;
  };
  const Form forms[] = {
      {4000, 116, 0, 2, 0, 0, 2, "&Status Bar"},
      {4111, 116, 2, 0, 32, 0, 12, "# of &Undos:"},
      {4132, 116, 2, 0, 32, 0, 14, "&Width:"},
      {4105, 118, 132, 0, 32, 0, 11, "Out&put Window Size:"},
      {4158, 118, 4, 0, 0, 0, 9, "&Grids per Inch:"},
      {4061, 121, 2, 0, 4, 0, 19, "Symbol Style &1:"},
      {4106, 121, 2, 0, 4, 0, 5, "Default F&ont:"},
      {4125, 121, 8, 0, 4, 0, 5, "Script &Sharing Violations:"},
      {4130, 121, 8, 0, 4, 32, 5, "&Justification:"},
      {4040, 1330, 2, 0, 4, 0, 15, "Line Color 1&0:"},
      {4081, 1061, 2, 0, 4, 0, 15, "Pattern Color &1:"},
      {4050, 1331, 2, 0, 4, 0, 16, "Line Style 1&0:"},
      {4079, 1062, 2, 0, 4, 0, 17, "Fill Pattern &9:"},
      {4006, 1403, 16384, 0, 0, 0, 4, "&Utility:"},
      {4011, 1403, 16384, 0, 1280, 0, 4, "Defau&lt Data Sheet:"},
      {4101, 1403, 0, 1, 0, 0, 4, "Default &Graph Sheet:"},
      {4128, 1403, 8, 0, 0, 32, 4, "&Name:"},
      {4136, 1403, 8, 0, 0, 64, 4, "&Format Type:"},
      {4139, 1403, 8, 0, 16384, 0, 4, "De&limiter:"},
      {4148, 1403, 8, 0, 32768, 0, 4, "&FASCII Format String:"},
      {4002, 0, 1, 0, 2, 0, 0, "&Toolbars"},
      {4144, 1724, 1, 0, 2, 1, 23, "Lines"},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.id);
    const QV_ATTR_DESCRIPTOR* d = FindOptionDescriptor(f.id);
    // The checks below read through the pointer, so a missing descriptor has to end the test here.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nKind, f.kind);
    EXPECT_EQ(d->wFlags1, f.f1);
    EXPECT_EQ(d->wFlags2, f.f2);
    EXPECT_EQ(d->wFlags3, f.f3);
    EXPECT_EQ(d->wFlags4, f.f4);
    EXPECT_EQ(d->nControl, f.control);
    EXPECT_STREQ(d->pszLabel, f.label);
    EXPECT_STREQ(d->pszNote, "");
  }
  // Names: groups, pages and the project and graph options have none.
  EXPECT_STREQ(FindOptionDescriptor(4000)->pszName, "StatusBar");
  EXPECT_STREQ(FindOptionDescriptor(4100)->pszName, "CycleFillColor10");
  EXPECT_STREQ(FindOptionDescriptor(4152)->pszName, "ProjectPath");
  EXPECT_STREQ(FindOptionDescriptor(4002)->pszName, "");
  EXPECT_STREQ(FindOptionDescriptor(4151)->pszName, "");
  EXPECT_STREQ(FindOptionDescriptor(4158)->pszName, "");

  // For a group such as 4144 the values member points to the ids it holds, while for a ranged
  // option such as 4132 it points to the range.
  const QV_MEMBER_LIST* lines = FindOptionDescriptor(4144)->values.m_pMembers;
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->nCount, 20);
  EXPECT_EQ(lines->pIds[0], 4041);
  // The eleventh id is lower than the first, so the list keeps an order of its own and must not be
  // sorted by id.
  EXPECT_EQ(lines->pIds[10], 4031);
  EXPECT_EQ(FindOptionDescriptor(4161)->values.m_pMembers->pIds[0], 4158);
  EXPECT_EQ(FindOptionDescriptor(4161)->valueClass.m_pClass, nullptr);
  EXPECT_EQ(FindOptionDescriptor(4132)->values.m_pRange, &vexo::options::colWidthRange);
}

TEST_F(OptionsTest, TheOptionsRangesAreTheOnesRegisteredByName) {
  const QV_VALUE_RANGE* width = QvFindValueRange("colWidthRange");
  ASSERT_NE(width, nullptr);
  // Comparing addresses, not limits, shows that the registered name and the descriptor of 4132
  // share one range object.
  EXPECT_EQ(width->pData, &vexo::options::colWidthRange);
  EXPECT_EQ(vexo::options::colWidthRange.fMin, 4.0f);
  const QV_VALUE_RANGE* history = QvFindValueRange("numHistoryEntries");
  ASSERT_NE(history, nullptr);
  // The data pointer carries no type. The cast has to suit the entry: QV_RANGE_DATA for a range,
  // QV_CHOICE_LIST for a list.
  EXPECT_EQ(static_cast<const QV_RANGE_DATA*>(history->pData)->fMax, 20000.0f);
  const QV_VALUE_RANGE* justif = QvFindValueRange("colJustifList");
  ASSERT_NE(justif, nullptr);
  EXPECT_STREQ(static_cast<const QV_CHOICE_LIST*>(justif->pData)->ppItems[0], "L");
  ASSERT_NE(QvFindValueRange("shareViolationList"), nullptr);
  ASSERT_NE(QvFindValueRange("convFnNameList"), nullptr);
  ASSERT_NE(QvFindValueRange("ConvFnNameListFn"), nullptr);
}

TEST_F(OptionsTest, StartUpIsCountedAndTheLastExitUndoesIt) {
  // The fixture has already started the module once, so the count begins at 1.
  EXPECT_EQ(GetOptionsModuleStartCount(), 1);
  EXPECT_EQ(QVPROJINIT(), 1);
  EXPECT_EQ(GetOptionsModuleStartCount(), 2);
  // This exit only brings the count from 2 to 1, so the descriptors stay registered. The next one
  // reaches 0 and removes them.
  QVPROJEXIT();
  EXPECT_NE(QvFindAttributeDescriptor(4111), nullptr);
  QVPROJEXIT();
  EXPECT_EQ(QvFindAttributeDescriptor(4111), nullptr);
  QVPROJEXIT();  // one too many changes nothing
  EXPECT_EQ(GetOptionsModuleStartCount(), 0);
  // A start after the last exit must register the descriptors again. It also leaves the module
  // started, as the test found it.
  EXPECT_EQ(QVPROJINIT(), 1);
  EXPECT_NE(QvFindAttributeDescriptor(4111), nullptr);
}

}  // namespace
