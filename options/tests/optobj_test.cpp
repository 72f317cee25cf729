/*
 * Checks the option objects, which present groups of options as attributes over the shared option
 * store. Attribute reads follow the store, while each object also holds member values that can be
 * changed apart from it. A write through an attribute goes to both at once; WriteMember changes
 * the member alone until OnUpdate carries the members to the store. The remaining tests cover
 * copying, archiving, creation by kind number, type name and menu command, and the command that
 * saves defaults. NewOptionObject takes a kind from 0 to 7, the index into the table of kinds.
 */
#include <gtest/gtest.h>

#include "optfixture.h"
#include "archive.h"
#include "file.h"
#include "optobj.h"
#include "qvattrobj.h"
#include "qvmetadoc.h"

namespace {

// The last argument 1 asks for a read. A refusal gives a marker text, so it cannot be mistaken for
// an option that is empty.
std::string Read(CQvAttrObject* object, uint16_t id) {
  CQvAttrValue value(id);
  if (!QvGetSetAttribute(object, &value, 1)) return "<refused>";
  std::string text;
  value.ToText(text);
  return text;
}

// Answers -1 when the text cannot be turned into a value for this id, before the object is
// touched. Otherwise it passes on the object's answer: 1 for taken, 0 for refused.
int16_t Write(CQvAttrObject* object, uint16_t id, const char* text) {
  CQvAttrValue value(id);
  if (!value.FromText(text)) return -1;
  return QvGetSetAttribute(object, &value, 0);
}

// The object is made before the store changes, yet the second read gives 15, so reads do not come
// from a copy taken at creation.
TEST_F(OptionsTest, OptionObjectsReadTheStore) {
  CQvRef<CQvOptionObject> undo(NewOptionObject(4));
  EXPECT_EQ(Read(undo.get(), 4111), "10");
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  EXPECT_EQ(Read(undo.get(), 4111), "15");
  EXPECT_EQ(Read(undo.get(), 4112), "500");
}

// Snap size 4158 starts at 12 and is set to 8; the refused 0 then leaves both the store and the
// member at 8 and gives one message naming the value.
TEST_F(OptionsTest, AWriteThroughAnOptionObjectReachesStoreAndMemberOnlyWhenValid) {
  CQvRef<CQvOptionObject> undo(NewOptionObject(4));
  EXPECT_EQ(Write(undo.get(), 4111, "15"), 1);
  EXPECT_EQ(Option(4111), "15");
  EXPECT_EQ(undo->GetMemberText(4111), "15");

  CQvRef<CQvOptionObject> graphs(NewOptionObject(7));
  EXPECT_EQ(graphs->GetMemberText(4158), "12");
  EXPECT_EQ(Write(graphs.get(), 4158, "8"), 1);
  EXPECT_EQ(Write(graphs.get(), 4158, "0"), 0);
  EXPECT_EQ(Option(4158), "8");
  EXPECT_EQ(graphs->GetMemberText(4158), "8");
  ASSERT_EQ(reports.Texts().size(), 1u);
  EXPECT_NE(reports.Texts()[0].find("snap to grid size \"0\""), std::string::npos);
}

// The path is given with a trailing slash and stored without it, and the member takes the stored
// form rather than the typed one. A folder that does not exist is refused and the earlier path
// stays.
TEST_F(OptionsTest, APathObjectStoresTheNormalisedPath) {
  std::string data = MakeDir("data");
  CQvRef<CQvOptionObject> paths(NewOptionObject(1));
  EXPECT_EQ(Write(paths.get(), 4008, (data + "/").c_str()), 1);
  EXPECT_EQ(Option(4008), data);
  EXPECT_EQ(paths->GetMemberText(4008), data);
  EXPECT_EQ(Write(paths.get(), 4008, (dir + "/gone").c_str()), 0);
  EXPECT_EQ(paths->GetMemberText(4008), data);
}

// Two of the five paths are set to different folders, so a copy that mixed up its members would
// show.
TEST_F(OptionsTest, ACopyOfAPathsObjectHoldsTheSameStrings) {
  std::string a = MakeDir("a"), b = MakeDir("b");
  ASSERT_EQ(SetOptionString(4006, a.c_str()), 1);
  ASSERT_EQ(SetOptionString(4152, b.c_str()), 1);
  CQvRef<CQvOptionObject> paths(NewOptionObject(1));
  CQvRef<CQvObject> copy(paths->CreateCopy());
  auto* c = dynamic_cast<CQvOptionsPaths*>(copy.get());
  ASSERT_NE(c, nullptr);
  for (uint16_t id : {4006, 4007, 4008, 4009, 4152})
    EXPECT_EQ(c->GetMemberText(id), paths->GetMemberText(id)) << id;
  EXPECT_EQ(c->GetMemberText(4152), b);
}

// WriteMember accepts even a missing folder, since checking waits for OnUpdate. There the bad 4009
// makes the answer 0 but does not stop the rest: 4008 is still stored, and nothing is stored for
// 4009.
TEST_F(OptionsTest, UpdatingStoresEveryMemberAndAnswersZeroForARefusal) {
  CQvRef<CQvOptionObject> settings(NewOptionObject(2));
  CQvAttrValue delay(4154);
  ASSERT_TRUE(delay.FromText("900"));
  ASSERT_EQ(settings->WriteMember(&delay), 1);
  EXPECT_EQ(settings->OnUpdate(0), 1);
  EXPECT_EQ(Option(4154), "900");

  CQvRef<CQvOptionObject> paths(NewOptionObject(1));
  CQvAttrValue bad(4009);
  bad.SetString(dir + "/gone");
  ASSERT_EQ(paths->WriteMember(&bad), 1);
  CQvAttrValue good(4008);
  good.SetString(MakeDir("sheets"));
  ASSERT_EQ(paths->WriteMember(&good), 1);
  EXPECT_EQ(paths->OnUpdate(0), 0);
  EXPECT_EQ(Option(4008), dir + "/sheets");
  EXPECT_FALSE(GetStoredOptionText(4009));
}

// Members equal to the current options are not written, so applying a page does not turn defaults
// into stored values. The store therefore stays empty through all eight kinds.
TEST_F(OptionsTest, APageAppliedUnchangedChangesNothing) {
  for (int kind = 0; kind < 8; ++kind) {
    SCOPED_TRACE(kind);
    CQvRef<CQvOptionObject> page(NewOptionObject(kind));
    EXPECT_EQ(page->OnUpdate(0), 1);
    EXPECT_TRUE(GetStoredOptions().empty());
  }
  // The fonts keep their stored texts; only the one changed is written.
  CQvRef<CQvOptionObject> fonts(NewOptionObject(3));
  CQvAttrValue font(4107);
  ASSERT_TRUE(font.FromText("Courier New"));
  ASSERT_EQ(fonts->WriteMember(&font), 1);
  EXPECT_EQ(fonts->OnUpdate(0), 1);
  EXPECT_EQ(GetStoredOptions(),
            (std::vector<std::pair<uint16_t, std::string>>{{4107, "Courier New"}}));
  EXPECT_EQ(Option(4106), "1");
  EXPECT_TRUE(reports.Texts().empty());
}

// Several kinds share the command id 40000, so the id alone does not identify a kind. The table's
// position must match the kind number, because the type name is looked up with it.
TEST_F(OptionsTest, KindsAnswerTheirCommandIdsAndClassNames) {
  const struct {
    int kind;
    const char* cls;
    uint16_t command;
  } cases[] = {{0, "CQvOptionsGeneral", 40000},        {1, "CQvOptionsPaths", 42337},
               {2, "CQvOptionsDocumentSettings", 42338}, {3, "CQvOptionsFonts", 40000},
               {4, "CQvOptionsUndo", 42340},           {5, "CQvOptionsError", 40000},
               {6, "CQvOptionsCycle", 42342},          {7, "CQvOptionsResizeGraph", 40000}};
  for (const auto& c : cases) {
    CQvRef<CQvOptionObject> object(NewOptionObject(c.kind));
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, c.cls);
    EXPECT_EQ(object->GetCommandId(0), c.command);
    EXPECT_EQ(object->GetCommandId(1), 0);
    EXPECT_EQ(object->GetTypeRecord()->GetTypeName(), QvOptionKinds()[c.kind].pszTypeName);
  }
  EXPECT_EQ(QvOptionKinds()[6].fields.size(), 83u);
  // Kinds end at 7, so 8 is the first number past the end and gives null rather than an object.
  EXPECT_EQ(NewOptionObject(8), nullptr);
}

// Callback for ForEachAttribute. The first pointer passed there comes back as out and must be the
// vector of id and text pairs; the second is not used.
void Collect(CQvTextValue& value, void* out, void*) {
  static_cast<std::vector<std::pair<uint16_t, std::string>>*>(out)->emplace_back(
      value.GetId(), value.GetText());
}

// Option 4112 was never set and is handed on with its default of 500. The general kind begins with
// 4002 and ends with 4000, so callers must not expect ascending ids.
TEST_F(OptionsTest, AttributesAreHandedOnWithTheStoredTexts) {
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  CQvRef<CQvOptionObject> undo(NewOptionObject(4));
  std::vector<std::pair<uint16_t, std::string>> seen;
  undo->ForEachAttribute(&Collect, &seen, nullptr, 0);
  EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, std::string>>{{4111, "15"}, {4112, "500"}}));
  seen.clear();
  CQvRef<CQvOptionObject> general(NewOptionObject(0));
  general->ForEachAttribute(&Collect, &seen, nullptr, 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::pair<uint16_t, std::string>{4002, ""}));
  EXPECT_EQ(seen[3], (std::pair<uint16_t, std::string>{4000, "1"}));
}

// The store is emptied between saving and loading, and the fresh object is seen to hold 10, so the
// 15 found afterwards in both member and store can only come from the archive.
TEST_F(OptionsTest, AnArchivedOptionObjectAppliesItsOptionsWhenLoaded) {
  ASSERT_EQ(SetOptionString(4111, "15"), 1);
  ASSERT_EQ(SetOptionString(4125, "No prompt-w/ error"), 1);
  CQvRef<CQvOptionObject> source(NewOptionObject(4));
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    source->Serialize(ar);
    // Closing the archive flushes what it has buffered into the memory file before the file is
    // rewound and read.
    ar.Close();
  }
  FreeOptionStore();
  file.SeekToBegin();
  CQvRef<CQvOptionObject> loaded(NewOptionObject(4));
  EXPECT_EQ(loaded->GetMemberText(4111), "10");
  {
    CArchive ar(&file, CArchive::load);
    loaded->Serialize(ar);
  }
  EXPECT_EQ(loaded->GetMemberText(4111), "15");
  EXPECT_EQ(loaded->GetMemberText(4112), "500");
  EXPECT_EQ(Option(4111), "15");
  // The kind's version word comes first.
  const std::vector<uint8_t>& bytes = file.Data();
  ASSERT_GE(bytes.size(), 2u);
  // The word is stored low byte first, so bytes 02 01 would make 0x0102, or 258.
  EXPECT_EQ(bytes[0] | bytes[1] << 8, QvGetType("OptionsUndo")->GetVersion());
}

// 42343 directly follows the cycle kind's 42342 but belongs to no kind, so being near the known
// commands is not enough.
TEST_F(OptionsTest, MenuIdsWithoutAKindCreateNothing) {
  EXPECT_EQ(CreateOptionsObject(42343), 0);
  EXPECT_EQ(CreateOptionsObject(1), 0);
}

// Records the order in which objects were asked to keep their defaults.
class DefaultsProbe : public CQvAttrObject {
 public:
  // The log is borrowed and shared by the probes, so it must outlive them; the test declares it
  // first for that reason.
  DefaultsProbe(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  int16_t SaveAsDefault() override {
    log_->push_back(name_);
    return 1;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Command 42344 creates no object and answers 0 even when it has done its work. The selection
// lists b before a with a null between them: the null is skipped, the order is kept, and the
// current object is asked only once the selection is empty.
TEST_F(OptionsTest, SaveAsDefaultAsksTheSelectionInOrderElseTheCurrentObject) {
  std::vector<std::string> log;
  CQvRef<DefaultsProbe> a(new DefaultsProbe("a", &log));
  CQvRef<DefaultsProbe> b(new DefaultsProbe("b", &log));
  CQvRef<DefaultsProbe> current(new DefaultsProbe("current", &log));
  QvSetCurrentObject(current.get());
  QvSetSelection({b.get(), nullptr, a.get()});
  EXPECT_EQ(CreateOptionsObject(42344), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
  log.clear();
  QvSetSelection({});
  EXPECT_EQ(CreateOptionsObject(42344), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"current"}));
  // The current object is global, so it is cleared before the probe and its log go out of scope.
  QvSetCurrentObject(nullptr);
}

// The cast checks for the concrete class behind the name. Storing 1000 after creation and reading
// it back shows that an object made this way is tied to the store like one made by kind number.
TEST_F(OptionsTest, ObjectsMadeByTypeNameAreOptionObjects) {
  uint16_t c1 = 0, c2 = 0;
  CQvRef<CQvObject> object(QvCreateObjectByTypeName("OptionsUndo", &c1, &c2));
  ASSERT_TRUE(object);
  auto* undo = dynamic_cast<CQvOptionsUndo*>(object.get());
  ASSERT_NE(undo, nullptr);
  ASSERT_EQ(SetOptionString(4112, "1000"), 1);
  EXPECT_EQ(Read(undo, 4112), "1000");
}

}  // namespace
