/*
 * Tests documents and their child items as they live in a project: naming, finding, closing,
 * copying, moving and converting them, plus view updates, locks and the wait status. The fixture
 * registers the test types and starts the module before each of its tests and undoes both
 * afterwards, so default names begin at DS1 again. Objects are reference counted, and a test that
 * looks at one after closing it takes its own reference first. One test uses no fixture and looks
 * up the exported close function in the loaded library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "fixtures.h"

namespace {

class QvcmdProject : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::RegisterAll();
    QVCMDINIT();
  }
  // Reverse of SetUp: the module shuts down while the types are still registered, and the types
  // leave last.
  void TearDown() override {
    QVCMDEXIT();
    fx::UnregisterAll();
  }
};

// Both an empty and a null name ask for a default one, built from the type prefix "DS" and a free
// number. The name and the id run separately: after DS1 is closed the fourth sheet is called DS1
// again, yet its id is above the third's.
TEST_F(QvcmdProject, NewSheetsGetDefaultNamesAndNumbers) {
  int32_t n1 = 0, n2 = 0, n3 = 0;
  CQvMetaDocument* a = QvCreateDataSheet("", &n1, 0, nullptr);
  CQvMetaDocument* b = QvCreateDataSheet(nullptr, &n2, 0, nullptr);
  CQvMetaDocument* c = QvCreateDataSheet("Results", &n3, 0, nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetName(), "DS1");
  EXPECT_EQ(b->GetName(), "DS2");
  EXPECT_EQ(n2, n1 + 1);
  EXPECT_EQ(n3, n2 + 1);
  EXPECT_EQ(a->GetParent(), QvGetProjectObject());
  EXPECT_EQ(a->GetRefCount(), 1);  // the project's
  // A freed default name is taken again; numbers are not reused.
  ASSERT_EQ(QvCloseObject(a, 0, 2, 0, 2, 0, nullptr, 0), 1);
  int32_t n4 = 0;
  CQvMetaDocument* d = QvCreateDataSheet("", &n4, 0, nullptr);
  EXPECT_EQ(d->GetName(), "DS1");
  EXPECT_GT(n4, n3);
}

TEST_F(QvcmdProject, DuplicateNameIsRefusedWithTheSheetMessage) {
  fx::Capture capture;
  ASSERT_TRUE(QvCreateDataSheet("Data", nullptr, 0, nullptr));
  // Names are compared without regard to case, so "DATA" collides with "Data". The message quotes
  // the name as it was asked for, and the count below shows that the refused sheet was not left in
  // the project.
  EXPECT_EQ(QvCreateDataSheet("DATA", nullptr, 0, nullptr), nullptr);
  EXPECT_NE(capture.Text().find("Duplicate data sheet name DATA."), std::string::npos);
  EXPECT_EQ(QvGetProjectObject()->GetDocuments("DataSheet").size(), 1u);
}

TEST_F(QvcmdProject, FindersByNameAndId) {
  int32_t n = 0;
  CQvMetaDocument* s = QvCreateDataSheet("Alpha", &n, 0, nullptr);
  EXPECT_EQ(QvFindDataSheet("alpha"), s);
  EXPECT_EQ(QvFindDataSheet("Beta"), nullptr);
  EXPECT_EQ(QvFindDataSheetIdByName("Alpha"), n);
  EXPECT_EQ(QvFindDataSheetIdByName("Beta"), -1);
  EXPECT_EQ(QvFindDataSheetById(n), s);
  EXPECT_EQ(QvFindDataSheetById(n | 0x7FFF0000), s);  // only the low 16 bits count
  EXPECT_EQ(QvFindDataSheetById(n + 1), nullptr);
  // Blanks around the name are ignored here, and the type is given as a record instead of being
  // implied by the function.
  EXPECT_EQ(QvFindObject(QvGetDataSheetType(), " Alpha "), s);
  int32_t again = 0;
  // An existing sheet is returned with its own id; a name not found, like Gamma below, leads to a
  // new sheet.
  EXPECT_EQ(QvFindOrCreateDataSheet("Alpha", &again), s);
  EXPECT_EQ(again, n);
  CQvMetaDocument* made = QvFindOrCreateDataSheet("Gamma", &again);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetName(), "Gamma");
}

TEST_F(QvcmdProject, CurrentSheetIsCountedAndClearedOnClose) {
  CQvMetaDocument* s = QvCreateDataSheet("", nullptr, 0, nullptr);
  EXPECT_EQ(QvGetCurrentDataSheet(), nullptr);
  EXPECT_EQ(QvGetDocumentObject(QvGetCurrentDataSheetDocument()), nullptr);
  QvSetCurrentDataSheet(s);
  CQvMetaDocument* current = QvGetCurrentDataSheet();
  ASSERT_EQ(current, s);
  EXPECT_EQ(s->GetRefCount(), 3);  // project, current cell, this caller
  // The getter hands out a counted reference, so the caller must give it back; otherwise the count
  // of 1 expected at the end could not be reached.
  current->Release();
  EXPECT_EQ(QvGetDocumentObject(QvGetCurrentDataSheetDocument()), s);

  fx::Recorder views;
  s->AddObserver(&views);
  // Closing drops the references of the project and the current cell. This one keeps the sheet
  // alive for the checks that follow.
  CQvRef<CQvMetaDocument> keep(s);
  ASSERT_EQ(QvCloseObject(s, 0, 3, 0, 2, 0, nullptr, 0), 1);
  EXPECT_EQ(QvGetCurrentDataSheet(), nullptr);
  // The recorder was attached after the sheet had been created, so the first code does not stem
  // from the creation.
  EXPECT_EQ(views.codes, (std::vector<int16_t>{QV_NOTIFY_ADDED, QV_NOTIFY_CLOSING}));
  EXPECT_EQ(s->GetParent(), nullptr);
  EXPECT_EQ(s->GetRefCount(), 1);  // only ours is left
  // Closing what is not open answers 0.
  EXPECT_EQ(QvCloseObject(s, 0, 3, 0, 2, 0, nullptr, 0), 0);
  EXPECT_EQ(QvCloseObject(nullptr, 0, 3, 0, 2, 0, nullptr, 0), 0);
}

TEST_F(QvcmdProject, ViewUpdatesAreHeldAndDeliveredOnce) {
  auto* s = static_cast<fx::TestSheet*>(QvCreateDataSheet("", nullptr, 0, nullptr));
  fx::Recorder views;
  s->AddObserver(&views);
  s->UpdateViews(0, nullptr);
  EXPECT_EQ(views.kinds, (std::vector<int16_t>{0}));
  // Holds nest: two calls with 0 need two calls with 1 before anything is delivered.
  s->EnableViewUpdates(0);
  s->EnableViewUpdates(0);
  // While held, repeated updates of one kind merge: three of kind 0 and one of kind 1 arrive as
  // one 0 and one 1, which brings the list from {0} to {0, 0, 1}.
  for (int i = 0; i < 3; ++i) s->UpdateViews(0, nullptr);
  s->UpdateViews(1, nullptr);
  s->EnableViewUpdates(1);
  EXPECT_EQ(views.kinds.size(), 1u);  // still held once more
  s->EnableViewUpdates(1);
  EXPECT_EQ(views.kinds, (std::vector<int16_t>{0, 0, 1}));
  // A second switch, outside the sheet, holds delivery in the same way; the update waits and
  // arrives when it is turned on again.
  QvSetUpdatesDelivered(0);
  s->UpdateViews(1, nullptr);
  EXPECT_EQ(views.kinds.size(), 3u);
  QvSetUpdatesDelivered(1);
  EXPECT_EQ(views.kinds, (std::vector<int16_t>{0, 0, 1, 1}));
  // The recorder is a local variable while the sheet stays in the project until TearDown, so it is
  // detached before it goes out of scope.
  s->RemoveObserver(&views);
}

TEST_F(QvcmdProject, WindowSettingsAsAttributes) {
  CQvMetaDocument* s = QvCreateDataSheet("", nullptr, 0, nullptr);
  std::string text;
  ASSERT_TRUE(QvGetAttributeText(s, fx::kTop, text));
  EXPECT_EQ(text, "Auto");
  ASSERT_TRUE(QvSetAttributeText(s, fx::kTop, "120"));
  EXPECT_EQ(s->GetDocumentInfo()->m_nTop, 120);
  // The text is turned into its position in the choice list: "Minimized" is the third entry, so 2
  // is stored, and reading turns 2 back into the text.
  ASSERT_TRUE(QvSetAttributeText(s, fx::kShow, "Minimized"));
  EXPECT_EQ(s->GetDocumentInfo()->m_nShow, 2);
  ASSERT_TRUE(QvGetAttributeText(s, fx::kShow, text));
  EXPECT_EQ(text, "Minimized");
  EXPECT_EQ(s->IsModified(), 1);
  CQvAttrValue height(fx::kRowHeight);
  // Reads the number itself, not its text: the value carries the attribute id and is filled by the
  // sheet's GetRowHeight, which gives the initial 13.
  ASSERT_TRUE(height.GetFrom(s));
  EXPECT_EQ(height.GetLong(), 13);
}

TEST_F(QvcmdProject, LocksBetweenKeys) {
  CQvMetaDocument* s = QvCreateDataSheet("", nullptr, 0, nullptr);
  CQvLockable* lockable = QvGetLockable(s);
  ASSERT_TRUE(lockable);
  EXPECT_EQ(lockable->GetLockDocument(), static_cast<CQvLockDocument*>(s));
  EXPECT_EQ(lockable->IsOwnDocument(), 1);
  EXPECT_EQ(lockable->GetLockDocument()->IsDataSheetDocument(), 1);
  CQvLockKey a, b;
  lockable->ReadLock(&a);
  lockable->ReadLock(&b);  // readers share
  // Key b still reads, so a may not write yet. The refusal is an exception, and a's read lock
  // survives it, as the later upgrade relies on.
  EXPECT_THROW(lockable->WriteLock(&a), CQvException);
  lockable->Unlock(&b);
  lockable->WriteLock(&a);  // the only reader may write
  try {
    lockable->ReadLock(&b);
    // Reached if the lock was granted although a is writing; the test then fails instead of
    // passing silently.
    FAIL();
  } catch (CQvException& e) {
    EXPECT_EQ(e.GetMessageId(), 9004);
    EXPECT_STREQ(e.GetArg(0), "DS1");
  }
  // Key a holds a read lock and a write lock, and each needs its own unlock before the document
  // stops being busy.
  lockable->Unlock(&a);
  lockable->Unlock(&a);
  EXPECT_EQ(s->IsBusy(), 0);
  lockable->WriteLock(&b);
  lockable->Unlock(&b);
}

TEST_F(QvcmdProject, ChildProtocolKeepsPositionsAndNames) {
  CQvMetaDocument* s = QvCreateDataSheet("", nullptr, 0, nullptr);
  std::vector<CQvAttrObject*> items;
  for (int i = 0; i < 3; ++i) {
    CQvAttrObject* c = QvCreateChildObject(&fx::TestItem::record, s, nullptr);
    ASSERT_TRUE(c);
    items.push_back(c);
  }
  EXPECT_EQ(items[0]->GetName(), "I1");
  EXPECT_EQ(items[2]->GetName(), "I3");
  EXPECT_EQ(items[1]->GetParent(), s);
  CQvRef<CQvObject> extra(new fx::TestItem);
  // An object made with plain new did not come from the type's factory, so its record is set by
  // hand before insertion; the container looks children up by type name.
  static_cast<fx::TestItem*>(extra.get())->SetTypeRecord(&fx::TestItem::record);
  // Positions count from 1. Inserting at 2 gives I1, Mid, I2, I3, so the former second item moves
  // to 3.
  ASSERT_EQ(QvInsertObject(static_cast<CQvAttrObject*>(extra.get()), s, "Mid", 2), 1);
  int16_t pos = 0;
  ASSERT_EQ(s->IndexOfChild("Item", items[1], &pos), 1);
  EXPECT_EQ(pos, 3);
  ASSERT_EQ(s->IndexOfChildNamed("item", "mid", &pos), 1);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(s->CountChildren("Item"), 4);
  EXPECT_EQ(s->GetChildTypes(), (std::vector<std::string>{"Item"}));
  CQvObject* child = nullptr;
  EXPECT_EQ(s->GetChildByIndex("Column", 1, &child), 0);  // other type names answer 0

  CQvRef<CQvChildCursor> cursor;
  ASSERT_EQ(s->NewChildCursor("Item", cursor), 1);
  std::vector<std::string> names;
  // The cursor walks in container order, not in order of creation: Mid was made last but comes
  // second.
  for (cursor->Reset(); cursor->More(); cursor->Next())
    names.push_back(static_cast<CQvAttrObject*>(cursor->Current())->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"I1", "Mid", "I2", "I3"}));

  ASSERT_EQ(QvCloseObject(items[0], 0, 2, 0, 2, 0, nullptr, 0), 1);
  EXPECT_EQ(s->CountChildren("Item"), 3);
}

// The document is never put into a project, so it goes away when the inner block ends, while the
// child lives on through its own reference. Its links to parent and document must then be null, or
// they would point at freed memory.
TEST_F(QvcmdProject, ChildrenOutlivingTheirDocumentForgetIt) {
  CQvRef<CQvAttrObject> child;
  {
    CQvRef<CQvObject> doc(new fx::TestSheet);
    auto* d = static_cast<CQvMetaDocument*>(doc.get());
    child = QvCreateChildObject(&fx::TestItem::record, d, "Kept");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetParent(), d);
    EXPECT_EQ(child->GetMetaDocument(), d);
  }
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_EQ(child->GetMetaDocument(), nullptr);
}

TEST(QvcmdExports, CloseObjectIsFoundByNameAsTheUtilityLibraryBindsIt) {
  // RTLD_NOLOAD gives a handle only if the library is already loaded, so the address compared
  // below belongs to the copy in use.
  void* self = dlopen("libqvcmd.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(self);
  auto fn = reinterpret_cast<QvCloseObjectFn>(dlsym(self, "QvCloseObject"));
  EXPECT_EQ(fn, &QvCloseObject);
  // An object that is no framework object is not closed.
  CQvObject plain;
  EXPECT_EQ(fn(&plain, 0, 3, 0, 2, 0, nullptr, 0), 0);
  dlclose(self);
}

TEST_F(QvcmdProject, CopyMoveAndConvert) {
  CQvMetaDocument* a = QvCreateDataSheet("A", nullptr, 0, nullptr);
  CQvMetaDocument* b = QvCreateDataSheet("B", nullptr, 0, nullptr);
  auto* item = static_cast<fx::TestItem*>(QvCreateChildObject(&fx::TestItem::record, a, "P"));
  item->m_fWidth = 7;

  CQvMetaDocument* dest = nullptr;
  std::string doc, name;
  int16_t index = 0;
  // "B : Q" is split at the colon into the document B and the name Q, with the blanks dropped. No
  // position is given, which is reported as -1.
  ASSERT_EQ(QvResolveNewName(&fx::TestItem::record, "B : Q", &dest, &doc, &name, &index), 1);
  EXPECT_EQ(dest, b);
  EXPECT_EQ(name, "Q");
  EXPECT_EQ(index, -1);
  // The first argument selects the operation: 1 copies and leaves the item in A, 0 moves.
  ASSERT_EQ(QvCopyOrMoveObject(1, item, dest, name.c_str(), index, nullptr), 1);
  CQvObject* copy = nullptr;
  ASSERT_EQ(b->GetChildByName("Item", "Q", &copy), 1);
  EXPECT_FLOAT_EQ(static_cast<fx::TestItem*>(copy)->m_fWidth, 7);
  EXPECT_EQ(a->CountChildren("Item"), 1);

  // A move within its container renames; into another moves.
  ASSERT_EQ(QvCopyOrMoveObject(0, item, nullptr, "R", -1, nullptr), 1);
  EXPECT_EQ(item->GetName(), "R");
  // An empty name keeps the present one: the item is still called R when it is converted further
  // down.
  ASSERT_EQ(QvCopyOrMoveObject(0, item, b, "", -1, nullptr), 1);
  EXPECT_EQ(a->CountChildren("Item"), 0);
  EXPECT_EQ(item->GetParent(), b);
  fx::Capture capture;
  EXPECT_EQ(QvCopyOrMoveObject(1, item, b, "Q", -1, nullptr), 0);  // b has a Q
  EXPECT_NE(capture.Text().find("An object named Q already exists."), std::string::npos);
  EXPECT_EQ(QvResolveNewName(&fx::TestItem::record, "Nowhere:X", &dest, &doc, &name, &index), 0);

  // A document copied into the project.
  ASSERT_EQ(QvResolveNewName(&fx::TestSheet::record, "C", &dest, &doc, &name, &index), 1);
  EXPECT_EQ(dest, QvGetProjectObject());
  // Set away from the initial 13, so that 30 in the copy proves the data came along.
  static_cast<fx::TestSheet*>(a)->m_nRowHeight = 30;
  ASSERT_EQ(QvCopyOrMoveObject(1, a, dest, "C", -1, nullptr), 1);
  auto* c = static_cast<fx::TestSheet*>(QvFindDataSheet("C"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->m_nRowHeight, 30);

  CQvRef<CQvObject> wide(new fx::WideItem);
  CQvRef<CQvAttrObject> old(item);  // the container lets go of it
  // The new object takes over the name, the attributes and the place in B, and the old one is left
  // without a parent.
  ASSERT_EQ(QvConvertObject(item, static_cast<CQvAttrObject*>(wide.get()), nullptr), 1);
  EXPECT_EQ(static_cast<fx::WideItem*>(wide.get())->GetName(), "R");
  // The field is compared directly, because WideItem's getter would answer 14.
  EXPECT_FLOAT_EQ(static_cast<fx::WideItem*>(wide.get())->m_fWidth, 7);
  EXPECT_EQ(item->GetParent(), nullptr);
  EXPECT_EQ(static_cast<fx::WideItem*>(wide.get())->GetParent(), b);
}

TEST_F(QvcmdProject, WaitBitOfTheDocument) {
  CQvMetaDocument* s = QvCreateDataSheet("", nullptr, 0, nullptr);
  CQvAttrObject* c = QvCreateChildObject(&fx::TestItem::record, s, nullptr);
  // The bit is set through the child but lands in the document's status word, where it has the
  // value 2. Ending the wait through the child clears it there.
  ASSERT_EQ(QvSetObjectStatusBits(c, CQvMetaDocument::statusWait), 1);
  uint16_t status = 0;
  ASSERT_EQ(QvGetObjectStatus(s, &status), 1);
  EXPECT_EQ(status & 2, 2);
  QvEndObjectWait(c);
  EXPECT_EQ(s->GetStatusWord() & 2, 0);
  // An item outside any document has no status to report, so the call answers 0.
  fx::TestItem loose;
  EXPECT_EQ(QvGetObjectStatus(&loose, &status), 0);
}

}  // namespace
