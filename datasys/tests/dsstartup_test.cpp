// Start-up: counting, what the first start registers with the framework
// (checked by content), the named ranges known from load on, and the DDE
// module bound all or nothing from the module directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>

#include "../platform/win/modload.h"
#include "dscolumn.h"
#include "dsoptions.h"
#include "dsstartup.h"
#include "dsvector.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvswitch.h"
#include "dsmodule.h"
#include "dsmetaview.h"
#include "qvtype.h"
#include "qvvalue.h"

namespace {

using vexo::datasys::GetKeywords;
using vexo::datasys::GetStartupCount;

// The count of 0 shows that no start is in force, so the ranges found below do not depend on one.
// The other tests keep this true by stopping as often as they start.
TEST(NamedRanges, KnownFromLoadOn) {
  EXPECT_EQ(GetStartupCount(), 0);
  struct {
    const char* name;
    float min, max;
  } ranges[] = {{"decimalPlacesRange", 0, 7}, {"colWidthRange", 0, 31}, {"dsNumColsRange", 1, FLT_MAX},
                {"rowLengthRange", 1, FLT_MAX}, {"regressionOrderRange", 1, 81},
                {"numHistoryEntries", 0, 500}, {"rowHeightRange", 2, 72}, {"bitmapResRange", 32, 512},
                {"regressPolyOrderRange", 1, 88}};
  for (const auto& r : ranges) {
    const QV_VALUE_RANGE* rec = QvFindValueRange(r.name);
    ASSERT_NE(rec, nullptr) << r.name;
    EXPECT_STREQ(rec->pszName, r.name);
    // The kind decides what pData points to, so a wrong kind must end the test before the cast
    // below.
    ASSERT_EQ(rec->nKind, QV_RANGE_KIND_RANGE);
    auto* data = static_cast<const QV_RANGE_DATA*>(rec->pData);
    EXPECT_EQ(data->fMin, r.min) << r.name;
    EXPECT_EQ(data->fMax, r.max) << r.name;
  }
  const char* lists[] = {"colObjJustifList", "defaultColTypeList", "colFloatFormatTypeList",
                         "colWidthFormatTypeList", "colJustifList", "colFormatTypeList",
                         "exportDelimiterList", "freqOutputTypeList", "curveTypeList",
                         "importFileTypeList", "fillFnNameList", "defaultAutoList",
                         "shareViolationList", "exportDestinationList", "fillLengthList",
                         "colorBitsList", "showWindowList", "regPredValList",
                         "dsExportLineLengthRange", "confidenceBoundsRange", "confIntRangeDflt",
                         "numUndoRange", "unitIntervalRange", "fontSizeRange"};
  // For these names only their presence is checked; the contents of four of them follow.
  for (const char* name : lists) EXPECT_NE(QvFindValueRange(name), nullptr) << name;

  // The lookup result is used without a null check, so the name must be that of a registered
  // choice list. The names passed below are all among those looked up above.
  auto list = [](const char* name) {
    return static_cast<const QV_CHOICE_LIST*>(QvFindValueRange(name)->pData);
  };
  const QV_CHOICE_LIST* types = list("defaultColTypeList");
  // The text is turned into an index and the index into the stored value. "Character" thus ends as
  // 'S', the letter that FindColumnType takes in a later test.
  EXPECT_EQ(QvChoiceValue(types, QvChoiceFromText(types, "Character")), 'S');
  EXPECT_EQ(QvChoiceValue(types, QvChoiceFromText(types, "Numeric")), 'F');
  // The item is a slash and a letter t, two characters, not a tab.
  EXPECT_STREQ(list("exportDelimiterList")->ppItems[2], "/t");
  EXPECT_EQ(QvChoiceValue(list("fillLengthList"), 0), -1);
  const QV_CHOICE_LIST* formats = list("colFloatFormatTypeList");
  // Five items are needed before index 4 may be read, so a shorter list ends the test here.
  ASSERT_EQ(formats->nItems, 5);
  EXPECT_STREQ(formats->ppItems[0], "Mixed");
  EXPECT_STREQ(formats->ppItems[4], "Financial");
}

std::string DefaultOf(uint16_t id) {
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
  return d ? d->defaultValue.GetText() : "<none>";
}

TEST(StartUp, RegistersTheDescriptorTables) {
  // Asked before the start, so that the descriptor found after it is known to come from that
  // start.
  EXPECT_EQ(QvFindAttributeDescriptor(35), nullptr);
  QVDATASYSINIT();
  const QV_ATTR_DESCRIPTOR* rowHeight = QvFindAttributeDescriptor(35);
  ASSERT_NE(rowHeight, nullptr);
  EXPECT_STREQ(rowHeight->pszName, "RowHeight");
  EXPECT_STREQ(rowHeight->pszLabel, "Row &Height:");
  EXPECT_EQ(DefaultOf(35), "13");
  // m_kind tells which pointer of the values is in use: m_pRange here, m_pMembers for a group and
  // m_pList for a choice. It is checked before the range is followed.
  ASSERT_EQ(rowHeight->values.m_kind, QvValuesSpec::range);
  EXPECT_EQ(rowHeight->values.m_pRange->fMin, 2);
  EXPECT_EQ(rowHeight->values.m_pRange->fMax, 72);
  EXPECT_EQ(rowHeight->nKind, 116);
  EXPECT_EQ(rowHeight->nControl, 14);
  EXPECT_EQ(rowHeight->valueClass.m_pClass, RUNTIME_CLASS(CQvIntValue));

  // Every id of both tables, and nothing between them.
  for (uint16_t id = 10; id <= 153; ++id) EXPECT_NE(QvFindAttributeDescriptor(id), nullptr) << id;
  for (uint16_t id = 7000; id <= 7084; ++id) EXPECT_NE(QvFindAttributeDescriptor(id), nullptr) << id;

  const QV_ATTR_DESCRIPTOR* end = QvFindAttributeDescriptor(7064);
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(end->pszLabel, "  &End:");
  EXPECT_EQ(end->valueClass.m_pClass, RUNTIME_CLASS(CQvSizeValue));

  const QV_ATTR_DESCRIPTOR* group = QvFindAttributeDescriptor(7029);
  ASSERT_EQ(group->values.m_kind, QvValuesSpec::members);
  ASSERT_EQ(group->values.m_pMembers->nCount, 5);
  // Index 3 is the fourth of the five members. It leads back to the "End" descriptor checked just
  // above.
  EXPECT_EQ(group->values.m_pMembers->pIds[3], 7064);

  const QV_ATTR_DESCRIPTOR* keyword = QvFindAttributeDescriptor(31);
  EXPECT_STREQ(keyword->pszName, "on");
  EXPECT_EQ(keyword->wFlags3, 2048);

  const QV_ATTR_DESCRIPTOR* page = QvFindAttributeDescriptor(7045);
  EXPECT_EQ(page->nKind, 1724);
  EXPECT_EQ(page->nControl, 23);
  EXPECT_EQ(page->valueClass.m_pClass, QV_PAGE_VALUE_TYPE);

  const QV_ATTR_DESCRIPTOR* colType = QvFindAttributeDescriptor(149);
  EXPECT_STREQ(colType->pszName, "DefaultColType");
  // The addresses are compared, not the contents: the descriptor must use the very list that the
  // name lookup gives, not an equal copy.
  EXPECT_EQ(colType->values.m_pList, static_cast<const QV_CHOICE_LIST*>(
                                          QvFindValueRange("defaultColTypeList")->pData));
  EXPECT_EQ(QvFindAttributeDescriptor(7047)->values.m_pRange->fMax, 88);
  EXPECT_EQ(DefaultOf(98), ", \t");
  EXPECT_STREQ(QvFindAttributeDescriptor(54)->pszName, "{");
  EXPECT_EQ(QvFindAttributeDescriptor(7049)->values.m_pList, &QV_DATA_LIST);

  // Defaults computed when asked: without the options module, those of a
  // program without an open sheet.
  EXPECT_EQ(DefaultOf(14), "");
  EXPECT_EQ(DefaultOf(42), "2");
  EXPECT_EQ(DefaultOf(39), "Right");
  EXPECT_EQ(DefaultOf(68), "ALL");
  // This default follows the current history count, so the expected text is asked for at the same
  // moment instead of being written as a constant.
  EXPECT_EQ(DefaultOf(7059), std::to_string(QvGetHistoryCount()));
  DSOptionBinding options{};
  options.getDefaultDataSheetName = [](std::string& t) -> int16_t {
    t = "Sales";
    return 1;
  };
  // The service is bound after the start, yet the next question for id 14 gives "Sales", so the
  // default is worked out at each question. The binding is a local variable and is taken back
  // before it goes out of scope.
  DSBindOptionService(&options);
  EXPECT_EQ(DefaultOf(14), "Sales");
  DSBindOptionService(nullptr);
  QVDATASYSEXIT();
}

// Starts and stops are counted: three starts need three stops, and the keywords stay filled until
// the last one. The start-up also brings the default vector block size and the column types, found
// by their letters.
TEST(StartUp, IsCounted) {
  EXPECT_EQ(GetKeywords().current, "");
  QVDATASYSINIT();
  QVDATASYSINIT();
  QVDATASYSINIT();
  EXPECT_EQ(GetStartupCount(), 3);
  EXPECT_EQ(GetKeywords().current, "CURRENT");
  EXPECT_EQ(GetKeywords().all, "ALL");
  EXPECT_EQ(GetKeywords().end, "END");
  EXPECT_EQ(GetKeywords().autoWord, "AUTO");
  EXPECT_EQ(GetDSVectorBlockSize(), 32768);
  ASSERT_NE(vexo::datasys::GetDefaultColumnType(), nullptr);
  EXPECT_EQ(vexo::datasys::GetDefaultColumnType()->GetTypeName(), "FLOATCOL");
  EXPECT_EQ(vexo::datasys::FindColumnType('S')->GetTypeName(), "STRINGCOL");
  QVDATASYSEXIT();
  QVDATASYSEXIT();
  // Two of the three starts are stopped, so one is still in force and the keywords must remain.
  EXPECT_EQ(GetKeywords().all, "ALL");
  QVDATASYSEXIT();
  EXPECT_EQ(GetStartupCount(), 0);
  EXPECT_EQ(GetKeywords().all, "");
  // A stop without a start changes nothing; the next start does the work.
  QVDATASYSEXIT();
  EXPECT_EQ(GetStartupCount(), 0);
  QVDATASYSINIT();
  EXPECT_EQ(GetStartupCount(), 1);
  EXPECT_EQ(GetKeywords().end, "END");
  QVDATASYSEXIT();
}

// The float column type is taken out of the registry to make the start fail, then put back so that
// the starts of later tests can succeed.
TEST(StartUp, AFailedStartLeavesTheCountAlone) {
  // Without a column type for 'F' the start fails with the internal error.
  ASSERT_EQ(QvUnregisterType(&CQvDSFloatColumnObject::typeInfo), 1);
  try {
    QVDATASYSINIT();
    FAIL();
  } catch (const CQvException& e) {
    EXPECT_EQ(e.GetMessageId(), 75);
  }
  EXPECT_EQ(GetStartupCount(), 0);
  EXPECT_EQ(GetKeywords().current, "");
  // The count of the library beneath must be 0 too: a failed start may not leave a start of its
  // own behind there.
  EXPECT_EQ(QvGetStartupCount(), 0);
  // Both objects are static, so the address passed to QvRegisterType stays valid after the test
  // returns. The count of 4 includes the closing 0.
  static const uint16_t ids[] = {44, 46, 42, 0};
  static const QV_ATTR_ID_LIST attributes = {4, ids};
  // Every later start in this process needs this registration, since without it QVDATASYSINIT
  // throws as above. ASSERT stops the test if it fails.
  ASSERT_EQ(QvRegisterType(&CQvDSFloatColumnObject::typeInfo, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                           [] { return static_cast<CQvObject*>(new CQvDSFloatColumnObject); }, 0,
                           &CQvDSColumnObject::typeInfo, &attributes, nullptr, "FLOATCOL"),
            1);
  // The failed attempt must not block a new one: this start does the full work and counts as the
  // first.
  QVDATASYSINIT();
  EXPECT_EQ(GetStartupCount(), 1);
  EXPECT_EQ(GetKeywords().current, "CURRENT");
  QVDATASYSEXIT();
}

// Only the low 16 bits of the cell count: 0x12340800 gives 0x0800, which is 2048. 65533 comes down
// to 65532, a multiple of 4, and 0 selects the default of 32768.
TEST(StartUp, TheBlockSizeComesFromSwitchVB) {
  struct {
    int32_t cell;
    uint16_t size;
  } cases[] = {{65533, 65532}, {0x12340800, 2048}, {0, 32768}};
  for (const auto& c : cases) {
    // The pointer leads to the live cell. It is set before the start, which reads it, and cleared
    // after the stop so that later starts get the default size.
    int32_t* vb = QvGetSwitchValue(28);
    ASSERT_NE(vb, nullptr);
    *vb = c.cell;
    QVDATASYSINIT();
    EXPECT_EQ(GetDSVectorBlockSize(), c.size) << c.cell;
    QVDATASYSEXIT();
    *vb = 0;
  }
}

TEST(OptionBinding, UnboundAnswersTheDefaultsAndBoundHandsOn) {
  EXPECT_EQ(GetAutoloadDataSheets(), 1);
  // Static, because a lambda used as a plain function pointer cannot capture a local variable.
  static int16_t stored = 0;
  DSOptionBinding options{};
  options.getOptionInt = [](int16_t id, int16_t* value) -> int {
    // Returning 0 reports that there is no usable value, here for another id or a negative stored
    // number, and leaves *value untouched.
    if (id != 4010 || stored < 0) return 0;
    *value = stored;
    return 1;
  };
  DSBindOptionService(&options);
  // The unbound answer was 1, so this 0 can only come from the service.
  EXPECT_EQ(GetAutoloadDataSheets(), 0);
  stored = -1;  // a value the service cannot convert keeps the last good one
  EXPECT_EQ(GetAutoloadDataSheets(), 0);
  DSBindOptionService(nullptr);
  int16_t v = 0;
  // Without a service, option 4010 has a built-in default of 1, while 4157 has none and returns 0.
  // The last good value of the bound service is not carried over.
  EXPECT_EQ(vexo::datasys::GetOptionInt(4010, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(vexo::datasys::GetOptionInt(4157, &v), 0);
  // Nothing can be stored without a service, so both setters return 0.
  EXPECT_EQ(vexo::datasys::SetOptionString(4010, "0"), 0);
  EXPECT_EQ(SetAutoloadDataSheets(1), 0);
}

TEST(MetaView, ObservesTheSheetItShows) {
  // The documents are declared outside the inner block, so they outlive the view and their
  // observer lists can still be read after it is destroyed.
  CQvRef<CQvMetaDocument> a(new CQvMetaDocument), b(new CQvMetaDocument);
  {
    CQvDSMetaView view;
    EXPECT_EQ(view.SetDataSheet(a.get()), 1);
    EXPECT_EQ(view.GetDataSheet(), a.get());
    ASSERT_EQ(a->GetObservers().size(), 1u);
    // Showing another sheet must take the view off the first one's observer list as well as enter
    // it on the second's. The end of the block then removes it from b.
    view.SetDataSheet(b.get());
    EXPECT_TRUE(a->GetObservers().empty());
    EXPECT_EQ(b->GetObservers().size(), 1u);
  }
  EXPECT_TRUE(b->GetObservers().empty());
}

// Gives each test an empty module directory of its own, named after the process id, so that the
// start finds just the DDE module the test has planted there.
class DdeBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the directory is switched, because Plant and the last test still copy modules
    // from the real one.
    binDir_ = QvGetModuleDirectory();
    dir_ = std::filesystem::temp_directory_path() / ("vexo-dde-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // The utility library finds its own modules in the real directory first.
    QVUTLINIT();
    QvSetModuleDirectory(dir_.string());
  }
  // Undoes SetUp in reverse order. The directory goes last, after the test body has stopped its
  // starts and any bound module has been let go.
  void TearDown() override {
    QvSetModuleDirectory("");
    QVUTLEXIT();
    std::filesystem::remove_all(dir_);
  }
  // Any module is planted under the one name the start looks for. copy_file throws if the target
  // exists, so a test can plant only once.
  void Plant(const char* module) {
    std::filesystem::copy_file(std::filesystem::path(binDir_) / (std::string(module) + ".so"),
                               dir_ / "qvdde.so");
  }
  // Counts the entries that are not null. Together with the expected 0 or 30 it shows a partly
  // bound module, which asking for one entry would miss.
  static int BoundEntries() {
    int n = 0;
    for (int i = 0; i < vexo::datasys::kDdeEntryCount; ++i)
      if (vexo::datasys::GetDdeEntry(static_cast<vexo::datasys::DdeEntry>(i))) ++n;
    return n;
  }
  std::string binDir_;
  std::filesystem::path dir_;
};

TEST_F(DdeBinding, NoModuleMeansNoDde) {
  QVDATASYSINIT();
  EXPECT_EQ(QvIsDdeLoaded(), 0);
  EXPECT_EQ(BoundEntries(), 0);
  QVDATASYSEXIT();
}

// Two starts share one bound module. The first stop must leave all 30 entries usable, and only the
// second unbinds them and lets the module go.
TEST_F(DdeBinding, ACompleteModuleIsBoundAndFreedAtTheLastStop) {
  Plant("dsdde_full");
  QVDATASYSINIT();
  QVDATASYSINIT();
  EXPECT_EQ(QvIsDdeLoaded(), 1);
  EXPECT_EQ(BoundEntries(), 30);
  QVDATASYSEXIT();
  EXPECT_EQ(BoundEntries(), 30);
  QVDATASYSEXIT();
  EXPECT_EQ(QvIsDdeLoaded(), 0);
  EXPECT_EQ(BoundEntries(), 0);
}

// One missing entry must leave all entries unbound. The user added by hand keeps QvIsDdeLoaded at
// 1, which shows that the start gives back only its own use of the module.
TEST_F(DdeBinding, AnIncompleteModuleBindsNothingAndLeavesOtherUsers) {
  Plant("dsdde_partial");
  QvAddDdeUser(1);  // another module bound the DDE module before
  QVDATASYSINIT();
  EXPECT_EQ(BoundEntries(), 0);
  EXPECT_EQ(QvIsDdeLoaded(), 1);
  QVDATASYSEXIT();
  EXPECT_EQ(QvIsDdeLoaded(), 1);
  // Takes back the user added above, since the user count outlives this test and others expect it
  // to reach 0.
  QvRemoveDdeUser();
}

TEST_F(DdeBinding, AModuleInTheCurrentDirectoryIsNotPickedUp) {
  const auto cwd = std::filesystem::current_path();
  // The module goes into a subdirectory and the module directory itself stays without one, so a
  // bound entry could only come from the current directory.
  std::filesystem::create_directories(dir_ / "cwd");
  std::filesystem::copy_file(std::filesystem::path(binDir_) / "dsdde_full.so", dir_ / "cwd" / "qvdde.so");
  std::filesystem::current_path(dir_ / "cwd");
  QVDATASYSINIT();
  EXPECT_EQ(BoundEntries(), 0);
  QVDATASYSEXIT();
  // Must come before TearDown, which removes the directory the process is standing in. The current
  // directory is also shared by the whole process.
  std::filesystem::current_path(cwd);
}

}  // namespace
