/*
 * Tests the registry of object types and that of numbered general commands. Types are registered
 * with a record, then found by name, by command, by parent or by the class of their objects, and
 * created through their factory; refused and withdrawn registrations must leave no trace. The
 * fixture registers the test kinds without starting the module. Records added by a test are static
 * and are unregistered at its end, so that the next test starts from the same registry.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

class QvcmdTypes : public ::testing::Test {
 protected:
  void SetUp() override { fx::RegisterAll(); }
  void TearDown() override { fx::UnregisterAll(); }
};

TEST_F(QvcmdTypes, RegisteredTypeIsFoundAndCreatedByName) {
  CQvTypeRecord* t = QvGetType("item");  // names ignore case
  ASSERT_EQ(t, &fx::TestItem::record);
  EXPECT_EQ(t->GetVersion(), 1);
  EXPECT_EQ(t->GetTypeName(), "Item");
  EXPECT_EQ(t->GetCommandName(), "SetItemSpecs");
  EXPECT_EQ(t->GetParent(), &CQvAttrObject::typeInfo);
  // The point attribute is absent because the item's id list omits it, although its map can read
  // and write it.
  EXPECT_EQ(t->GetAttributeIds(), (std::vector<uint16_t>{fx::kWidth, fx::kColor, fx::kLabel}));
  EXPECT_EQ(QvLookupCommandType("setitemspecs"), t);

  // The two words are a cache kept by the caller: zero at first, filled by the first creation, and
  // unchanged when the second one finds the same type through them.
  uint16_t c1 = 0, c2 = 0;
  CQvRef<CQvObject> a(QvCreateObjectByTypeName("Item", &c1, &c2));
  ASSERT_TRUE(dynamic_cast<fx::TestItem*>(a.get()));
  EXPECT_NE(c1, 0);
  // A second creation with the cache words finds the same type.
  uint16_t k1 = c1, k2 = c2;
  CQvRef<CQvObject> b(QvCreateObjectByTypeName("Item", &c1, &c2));
  EXPECT_EQ(c1, k1);
  EXPECT_EQ(c2, k2);
  EXPECT_EQ(static_cast<CQvAttrObject*>(b.get())->GetTypeRecord(), t);
  EXPECT_EQ(static_cast<CQvAttrObject*>(b.get())->GetTypeName(), "Item");
  EXPECT_EQ(t->GetObjectClass(), &fx::TestItem::classTestItem);
}

TEST_F(QvcmdTypes, StaleCacheWordsAreNotTrusted) {
  uint16_t c1 = 0, c2 = 0;
  CQvRef<CQvObject> a(QvCreateObjectByTypeName("DataSheet", &c1, &c2));
  ASSERT_TRUE(a);
  // The type the cache pointed at leaves; a new one takes its name.
  QvUnregisterType(&fx::TestSheet::record);
  // The cache words still hold what the first creation left, yet the name no longer leads to a
  // type, so nothing is created.
  EXPECT_EQ(QvCreateObjectByTypeName("DataSheet", &c1, &c2), nullptr);
  static CQvTypeRecord other;
  ASSERT_EQ(QvRegisterType(&other, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                           [] { return static_cast<CQvObject*>(new fx::TestItem); }, 0, nullptr,
                           nullptr, "", "DataSheet"),
            1);
  // The same old words must now lead to the new holder of the name, whose factory makes a TestItem
  // and not a sheet.
  CQvRef<CQvObject> b(QvCreateObjectByTypeName("DataSheet", &c1, &c2));
  EXPECT_TRUE(dynamic_cast<fx::TestItem*>(b.get()));
  // The sheet type stays unregistered here. TearDown withdraws it once more, which does no more
  // than answer 0.
  QvUnregisterType(&other);
}

TEST_F(QvcmdTypes, RefusedRegistrationLeavesNothingBehind) {
  fx::Capture capture;
  static CQvTypeRecord twin, orphan, unregisteredParent;
  // The name is taken.
  EXPECT_EQ(QvRegisterType(&twin, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0, nullptr, nullptr,
                           "", "ITEM"),
            0);
  // A refusal leaves the record unmarked, and the name goes on leading to the type that had it
  // first, "ITEM" and "Item" being the same name.
  EXPECT_FALSE(twin.IsRegistered());
  EXPECT_EQ(QvGetType("Item"), &fx::TestItem::record);
  EXPECT_NE(capture.Text().find("The type name ITEM is already registered."), std::string::npos);
  // The parent is not registered.
  EXPECT_EQ(QvRegisterType(&orphan, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0,
                           &unregisteredParent, nullptr, "", "Orphan"),
            0);
  EXPECT_EQ(QvGetType("Orphan"), nullptr);
  // The same record twice.
  EXPECT_EQ(QvRegisterType(&fx::TestItem::record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, nullptr, 0,
                           nullptr, nullptr, "", "Item2"),
            0);
  EXPECT_EQ(QvGetType("Item2"), nullptr);
}

TEST_F(QvcmdTypes, UnregisteredTypeIsGoneAndLookupReports) {
  fx::Capture capture;
  ASSERT_EQ(QvUnregisterType(&fx::TestItem::record), 1);
  EXPECT_EQ(QvUnregisterType(&fx::TestItem::record), 0);
  EXPECT_FALSE(fx::TestItem::record.IsRegistered());
  EXPECT_EQ(QvGetType("Item"), nullptr);
  // QvGetType fails silently, while QvLookupType below also reports the unknown name.
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(QvLookupType("Item"), nullptr);
  EXPECT_NE(capture.Text().find("Unknown object type Item."), std::string::npos);
  // A record that is no longer registered cannot create objects, even when it is passed directly.
  EXPECT_EQ(QvNewObjectOfType(&fx::TestItem::record, 0), nullptr);
  uint16_t c1 = 0, c2 = 0;
  EXPECT_EQ(QvCreateObjectByTypeName("Item", &c1, &c2), nullptr);
}

TEST_F(QvcmdTypes, DerivationAndClassQueries) {
  static CQvTypeRecord wide;
  ASSERT_EQ(QvRegisterType(&wide, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                           [] { return static_cast<CQvObject*>(new fx::WideItem); }, 0,
                           &fx::TestItem::record, nullptr, "SetItemSpecs", "WideItem"),
            1);
  EXPECT_TRUE(QvIsTypeDerivedFrom(&wide, &fx::TestItem::record));
  EXPECT_TRUE(QvIsTypeDerivedFrom(&wide, &CQvAttrObject::typeInfo));
  EXPECT_FALSE(QvIsTypeDerivedFrom(&fx::TestItem::record, &wide));
  // A type counts among its own derived types, so the list holds the item type as well as the wide
  // one.
  EXPECT_EQ(QvGetDerivedTypes(&fx::TestItem::record),
            (std::vector<CQvTypeRecord*>{&fx::TestItem::record, &wide}));
  EXPECT_EQ(QvGetTypesOfCommand("SetItemSpecs").size(), 2u);

  CQvTypeRecord* out = nullptr;
  EXPECT_EQ(QvIsClassRegistered("Object", "WideItem", &out, 0), 1);
  EXPECT_EQ(out, &wide);
  // The category matters: "WideItem" names a type and not a command, and "SetItemSpecs" further
  // down is a command and not a type.
  EXPECT_EQ(QvIsClassRegistered("Command", "WideItem", &out, 0), 0);
  EXPECT_EQ(QvIsClassRegistered("Command", "Copy", &out, 0), 1);
  EXPECT_EQ(QvIsClassRegistered("Command", "SetItemSpecs", &out, 0), 1);
  // Two types share this command; the one registered first is handed back.
  EXPECT_EQ(out, &fx::TestItem::record);
  EXPECT_EQ(QvIsClassRegistered("Object", "SetItemSpecs", &out, 0), 0);
  // The derived type is withdrawn before TearDown removes its parent.
  QvUnregisterType(&wide);
}

// Here the wide type is registered without a parent, so the item type can find it only through the
// C++ class of the objects it makes. Asking for WideItem's class gives the wide type alone, since
// a TestItem is not a WideItem.
TEST_F(QvcmdTypes, TypesFoundByTheClassOfTheirObjects) {
  static CQvTypeRecord wide;
  ASSERT_EQ(QvRegisterType(&wide, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                           [] { return static_cast<CQvObject*>(new fx::WideItem); }, 0, nullptr,
                           nullptr, "", "WideItem"),
            1);
  // Neither type has made an object yet; the registry learns their classes.
  EXPECT_EQ(QvGetTypesOfClass(&fx::TestItem::classTestItem),
            (std::vector<CQvTypeRecord*>{&fx::TestItem::record, &wide}));
  EXPECT_EQ(QvGetTypesOfClass(&fx::WideItem::classWideItem), (std::vector<CQvTypeRecord*>{&wide}));
  EXPECT_TRUE(QvIsTypeOfClass(&fx::TestSheet::record, RUNTIME_CLASS(CQvMetaDocument)));
  EXPECT_FALSE(QvIsTypeOfClass(&fx::TestItem::record, RUNTIME_CLASS(CQvMetaDocument)));
  QvUnregisterType(&wide);
}

// Numbers without a command, such as 0, 17 and 39, give an empty string and not null, and the
// lookup back from name to number is made just for those with a name.
TEST(QvcmdGeneralCommands, NamesByNumber) {
  struct Case {
    int16_t n;
    const char* name;
  } cases[] = {{5, "Copy"}, {6, "Move"}, {7, "ConvertObjectType"}, {14, "Open"},
               {29, "SaveGraph"}, {34, "ExportGraph"}, {25, "DisplayHistory"},
               {26, "Transform"}, {0, ""}, {17, ""}, {39, ""}};
  for (const Case& c : cases) {
    EXPECT_STREQ(QvGetGeneralCommandName(c.n), c.name) << c.n;
    if (*c.name) {
      EXPECT_EQ(QvGetGeneralCommandNumber(c.name), c.n);
    }
  }
}

TEST(QvcmdGeneralCommands, HandlerRegistrationIsRefusedForUnnamedOrTakenNumbers) {
  static CQvPageRecord record;
  auto handler = [](CQvCommand*) -> int16_t { return 1; };
  EXPECT_EQ(QvRegisterCommandHandler(17, "", handler, &record), 0);
  // Number 5 belongs to "Copy", so a handler offered under another command's name is refused.
  EXPECT_EQ(QvRegisterCommandHandler(5, "Move", handler, &record), 0);
  EXPECT_EQ(QvRegisterCommandHandler(5, QvGetGeneralCommandName(5), handler, &record), 1);
  // The number already has a handler, and a second registration does not replace it.
  EXPECT_EQ(QvRegisterCommandHandler(5, "Copy", handler, &record), 0);
  EXPECT_EQ(record.GetHandler(), handler);
  EXPECT_EQ(QvAttachRegistration(&record, nullptr), 1);
  // Frees the number again, so that the static record does not stay behind as the handler of Copy
  // for later tests.
  EXPECT_EQ(QvUnregisterCommandHandler(5), 1);
  EXPECT_EQ(QvGetGeneralCommandHandler(5), nullptr);
}

TEST_F(QvcmdTypes, PropertyPagesBelongToTheirType) {
  static CQvPageRecord sheet, page;
  static CQvObject holder;
  EXPECT_EQ(QvRegisterPropertySheet(&fx::TestItem::record, &sheet), 1);
  EXPECT_EQ(QvRegisterPropertyPage(1, &fx::TestItem::record, "Item Properties", nullptr, &page),
            1);
  EXPECT_EQ(QvAttachRegistration(&page, &holder), 1);
  EXPECT_EQ(page.GetHolder(), &holder);
  EXPECT_EQ(page.GetType(), &fx::TestItem::record);
  // The type's display name is taken from the title of its property page.
  EXPECT_EQ(fx::TestItem::record.GetDisplayName(), "Item Properties");
  // Withdrawing the type must also clear the links from its sheet and page, since both records are
  // static and outlive the registration.
  QvUnregisterType(&fx::TestItem::record);
  // The page no longer points at a type that is gone.
  EXPECT_EQ(page.GetType(), nullptr);
  EXPECT_EQ(sheet.GetType(), nullptr);
}

}  // namespace
