/*
 * Reads and writes the attributes of test objects by id, as text and through an archive, and
 * follows them into copies, saved defaults and reference lookups. The fixture registers the types,
 * makes one item through its type record and keeps it alive with a counted hold while the tests
 * use a plain pointer to it. The archive tests spell out the stream byte by byte, so they fix the
 * stored format as well as the round trip.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"

namespace {

class QvcmdAttributes : public ::testing::Test {
 protected:
  // The types have to be registered before the item can be made from its type record.
  void SetUp() override {
    fx::RegisterAll();
    item = static_cast<fx::TestItem*>(QvNewObjectOfType(&fx::TestItem::record, 1));
    hold = item;
  }
  // The hold is released while the type is still registered, so the item does not outlive its
  // type. The plain pointer is not usable after this.
  void TearDown() override {
    hold = nullptr;
    fx::UnregisterAll();
  }
  // Borrowed: valid only as long as hold keeps the object.
  fx::TestItem* item = nullptr;
  CQvRef<CQvObject> hold;
};

TEST_F(QvcmdAttributes, ReadAndWrittenThroughTheIdMap) {
  CQvAttrValue width(fx::kWidth);
  ASSERT_EQ(width.GetFrom(item), 1);
  EXPECT_DOUBLE_EQ(width.GetDouble(), 1.5);
  width.SetDouble(2.25);
  ASSERT_EQ(QvGetSetAttribute(item, &width, 0), 1);
  EXPECT_FLOAT_EQ(item->m_fWidth, 2.25f);
  // One write is one change; the read before it did not count.
  EXPECT_EQ(item->GetChangeCount(), 1);
  // An id no map knows is answered by nobody.
  CQvAttrValue unknown(1999);
  EXPECT_EQ(unknown.GetFrom(item), 0);
  EXPECT_FALSE(unknown.HasValue());
  // Ids past the attribute range are no attributes.
  CQvAttrValue bad(12000);
  EXPECT_EQ(bad.GetFrom(item), 0);
}

// A plain item answers 1.5 for this id. The 3.0 shows that the derived class's accessor ran, even
// though the object is passed as its base class.
TEST_F(QvcmdAttributes, DerivedAccessorWinsThroughTheBaseMap) {
  CQvRef<CQvObject> wide(new fx::WideItem);
  CQvAttrValue width(fx::kWidth);
  ASSERT_EQ(width.GetFrom(static_cast<CQvAttrObject*>(wide.get())), 1);
  EXPECT_DOUBLE_EQ(width.GetDouble(), 3.0);
}

TEST_F(QvcmdAttributes, FrameworkAttributesReachEveryObject) {
  // A name loses its outer blanks, unlike the label in the text test below, which keeps them.
  ASSERT_TRUE(QvSetAttributeText(item, QV_ATTR_NAME, "  Plot1 "));
  EXPECT_EQ(item->GetName(), "Plot1");
  std::string text;
  ASSERT_TRUE(QvGetAttributeText(item, QV_ATTR_TYPE, text));
  EXPECT_EQ(text, "Item");
}

TEST_F(QvcmdAttributes, ReadAndWrittenThroughText) {
  // In a refused row, out is the untouched default: "1,5" leaves the width at 1.5 and "Purple"
  // leaves the colour at Red. Colour names match in either case and read back in the list's
  // spelling, as "lt blue" does.
  struct Case {
    uint16_t id;
    const char* in;
    bool ok;
    const char* out;
  } cases[] = {
      {fx::kWidth, " 0.25 ", true, "0.25"},
      {fx::kWidth, "1e-3", true, "0.001"},
      {fx::kWidth, "1,5", false, "1.5"},      // C locale only
      {fx::kWidth, "inf", false, "1.5"},
      {fx::kColor, "lt blue", true, "Lt Blue"},
      {fx::kColor, "Purple", false, "Red"},
      {fx::kColor, "1", true, "Blue"},          // a position in the list
      {fx::kLabel, " two words ", true, " two words "},
      {fx::kPoint, "1.5, -2", true, "1.5, -2"},
      {fx::kPoint, "1.5", false, "0, 0"},
  };
  for (const Case& c : cases) {
    // Undo records hold the objects they change: counted objects only.
    CQvRef<CQvObject> made(QvNewObjectOfType(&fx::TestItem::record, 1));
    // A new object for each row; otherwise a refused row would read back the value of the row
    // before it.
    auto& fresh = *static_cast<fx::TestItem*>(made.get());
    fx::Capture capture;
    EXPECT_EQ(QvSetAttributeText(&fresh, c.id, c.in), c.ok) << c.in;
    if (!c.ok) {
      EXPECT_NE(capture.Text().find("is not valid for"), std::string::npos) << c.in;
    }
    std::string text;
    ASSERT_TRUE(QvGetAttributeText(&fresh, c.id, text)) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
    // Drops the undo records' holds, so the object goes away with its row and the next row starts
    // with no steps.
    QvClearUndo();
  }
}

TEST_F(QvcmdAttributes, TaggedArchiveBytesAndRoundTrip) {
  item->m_fWidth = 1.5f;
  item->m_nColor = 4;
  item->m_strLabel = "plot";
  item->m_point[0] = 2;
  item->m_point[1] = -1;
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    item->Serialize(ar);
    ar.Close();
  }
  // Takes the float's bytes in memory order; on a little-endian machine 1.5f gives 00 00 C0 3F.
  auto f32 = [](float f) {
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    return std::vector<uint8_t>(b, b + 4);
  };
  // Records are expected from the highest id to the lowest: 7100, 1004, 1003, 1002, 1001. An id is
  // two bytes, low byte first, so BC 1B is 0x1BBC = 7100. A text has a length byte before it and a
  // point has a count word, while width and colour are four bare bytes.
  std::vector<uint8_t> expected = {0x01, 0x00,                      // stream version
                                   0xBC, 0x1B, 0x00,                // 7100 Name ""
                                   0xEC, 0x03, 0x02, 0x00};         // 1004 two floats
  for (float f : {2.0f, -1.0f})
    for (uint8_t b : f32(f)) expected.push_back(b);
  for (uint8_t b : std::initializer_list<uint8_t>{0xEB, 0x03, 0x04, 'p', 'l', 'o', 't'})
    expected.push_back(b);  // 1003
  for (uint8_t b : std::initializer_list<uint8_t>{0xEA, 0x03, 0x04, 0x00, 0x00, 0x00})
    expected.push_back(b);  // 1002
  expected.push_back(0xE9);
  expected.push_back(0x03);
  for (uint8_t b : f32(1.5f)) expected.push_back(b);  // 1001
  // An id of 0 ends the records.
  expected.push_back(0x00);
  expected.push_back(0x00);
  EXPECT_EQ(file.Data(), expected);

  fx::TestItem loaded;
  CMemFile in(file.Data().data(), file.Data().size());
  CArchive ar(&in, CArchive::load);
  loaded.Serialize(ar);
  EXPECT_FLOAT_EQ(loaded.m_fWidth, 1.5f);
  EXPECT_EQ(loaded.m_nColor, 4);
  EXPECT_EQ(loaded.m_strLabel, "plot");
  EXPECT_EQ(loaded.m_point[0], 2);
  EXPECT_EQ(loaded.m_point[1], -1);
}

// A record carries no overall length, so without a descriptor nothing tells how many bytes to
// skip, and loading cannot go on behind it.
TEST_F(QvcmdAttributes, ArchiveWithUnknownRecordIsRefused) {
  // version, a record of an attribute without descriptor, no end.
  const uint8_t bytes[] = {0x01, 0x00, 0xCF, 0x07, 0x01, 0x00, 0x00, 0x00};
  CMemFile in(bytes, sizeof bytes);
  CArchive ar(&in, CArchive::load);
  fx::TestItem loaded;
  try {
    loaded.Serialize(ar);
    // Reached only if the load returns normally; the expected exception jumps over it.
    FAIL() << "no exception";
  } catch (CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
  }
  EXPECT_FLOAT_EQ(loaded.m_fWidth, 1.5f);
}

TEST_F(QvcmdAttributes, VersionMismatchWarnsAndLoadingGoesOn) {
  // Version 7 where the framework writes 1, then 1001 with the float 2.5 and the end mark. Only
  // the version differs, so the record still has to be applied.
  const uint8_t bytes[] = {0x07, 0x00, 0xE9, 0x03, 0x00, 0x00, 0x20, 0x40, 0x00, 0x00};
  CMemFile in(bytes, sizeof bytes);
  CArchive ar(&in, CArchive::load);
  fx::TestItem loaded;
  fx::Capture capture;
  loaded.Serialize(ar);
  EXPECT_FLOAT_EQ(loaded.m_fWidth, 2.5f);
  EXPECT_NE(capture.Text().find("written by another version"), std::string::npos);
}

TEST_F(QvcmdAttributes, CopyAttributesAndDuplicate) {
  item->m_fWidth = 4;
  item->m_strLabel = "copied";
  item->SetName("Original");
  CQvRef<CQvObject> copy(item->Duplicate());
  auto* c = dynamic_cast<fx::TestItem*>(copy.get());
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(c->m_fWidth, 4);
  EXPECT_EQ(c->m_strLabel, "copied");
  EXPECT_EQ(c->GetName(), "");  // a copy is named where it is inserted
  EXPECT_EQ(c->GetTypeRecord(), &fx::TestItem::record);
  // The copy is an object in its own right and must not answer to the original's reference.
  EXPECT_NE(c->GetReference(), item->GetReference());
}

TEST_F(QvcmdAttributes, SavedDefaultsGoToNewObjectsOfTheType) {
  item->m_fWidth = 3;
  item->m_nColor = 1;
  item->m_strLabel = "kept";
  ASSERT_EQ(item->SaveAsDefault(), 1);
  CQvRef<CQvObject> fresh(QvNewObjectOfType(&fx::TestItem::record, 1));
  auto* f = static_cast<fx::TestItem*>(fresh.get());
  EXPECT_FLOAT_EQ(f->m_fWidth, 3);
  EXPECT_EQ(f->m_nColor, 1);
  EXPECT_EQ(f->m_strLabel, "kept");
  // Applying the saved defaults is part of making the object: it counts as no change and asks for
  // no update.
  EXPECT_EQ(f->GetChangeCount(), 0);
  EXPECT_EQ(f->NeedsUpdate(), 0);
  QvUnregisterType(&fx::TestItem::record);  // a type that leaves forgets them
  EXPECT_TRUE(QvGetTypeDefaults(&fx::TestItem::record).empty());
}

TEST_F(QvcmdAttributes, ReferencesFindLiveObjectsOnly) {
  // The reference is a plain number and holds nothing. When the block ends the object is
  // destroyed, and looking up its number then gives null instead of a stale pointer.
  uint32_t ref;
  {
    CQvRef<CQvObject> temp(new fx::TestItem);
    ref = static_cast<CQvAttrObject*>(temp.get())->GetReference();
    EXPECT_EQ(QvObjectFromReference(ref), temp.get());
  }
  EXPECT_EQ(QvObjectFromReference(ref), nullptr);
}

TEST_F(QvcmdAttributes, NonAttributeRequestsGoThroughTheIdMapInDispatch) {
  static int calls = 0;
  // A map of its own with the single id 42, chained to the item's map. 43 is in neither, so the
  // request is answered 0 and the handler's count stays at 1.
  struct Special : fx::TestItem {
    const QV_IDMAP* GetAttributeMap() const override {
      // Static, because the function returns the map's address and the map points to the entries;
      // both have to outlast the call.
      static const QV_IDMAP_ENTRY entries[] = {
          {42, [](CQvObject*, CQvIdRequest*) -> int16_t { return static_cast<int16_t>(++calls); }},
          {0, nullptr}};
      static const QV_IDMAP map = {&fx::TestItem::map, entries};
      return &map;
    }
  } special;
  CQvAttrRequest request(42, nullptr);
  EXPECT_EQ(special.DispatchRequest(&request, nullptr, 0), 1);
  CQvAttrRequest other(43, nullptr);
  EXPECT_EQ(special.DispatchRequest(&other, nullptr, 0), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
