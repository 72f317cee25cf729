/*
 * Checks the counted base object, the holder and list built on it, its archive form, the
 * interface-style counter and dispatch through id maps. Tracked, Deleting and the map handlers
 * write to g_events, so a test can tell when an object was destroyed or which handler ran, and in
 * what order. The fixture empties that log before each test; tests that make and drop objects
 * during setup empty it again themselves. A new object starts at count 0, so one that is never put
 * in a holder or list has to be destroyed by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file.h"
#include "qvobject.h"

namespace {

std::vector<std::string> g_events;

// A stored class whose copy and destruction leave a trace.
class Tracked : public CQvObject {
  DECLARE_SERIAL(Tracked)
 public:
  // The default argument also gives the class the constructor without arguments that
  // DECLARE_SERIAL needs to create an object while loading.
  explicit Tracked(int v = 0) : value(v) {}
  ~Tracked() override { g_events.push_back("~" + std::to_string(value)); }
  // The copy starts with -1 and gets the real value in OnCopy, so a Duplicate that skipped OnCopy
  // would show as -1 instead of 7.
  CQvObject* CreateCopy() override { return new Tracked(-1); }
  void OnCopy(CQvObject* source) override {
    // Logs the count of the object being filled, the copy, as it stands during the call.
    g_events.push_back("copy at count " + std::to_string(GetRefCount()));
    value = static_cast<Tracked*>(source)->value;
  }
  void Serialize(CArchive& ar) override {
    // Stored as 16 bits, so just values from -32768 to 32767 survive a round trip.
    if (ar.IsStoring()) ar << static_cast<int16_t>(value);
    else {
      int16_t v;
      ar >> v;
      value = v;
    }
  }
  int value;
};
IMPLEMENT_SERIAL(Tracked, CQvObject, 0)

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { g_events.clear(); }
};

// The count goes 0, 1, 2, 1, 0 with the object still alive, because the last step down is a
// DecRef. The ReleaseRef that follows finds 0 already and destroys it.
TEST_F(ObjectTest, CountingFollowsTheRules) {
  auto* a = new Tracked(1);
  EXPECT_EQ(a->GetRefCount(), 0);
  EXPECT_EQ(a->DecRef(), 0) << "never below 0";
  EXPECT_EQ(a->AddRef(), 1);
  EXPECT_EQ(a->AddRef(), 2);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->DecRef(), 0);
  EXPECT_TRUE(g_events.empty()) << "DecRef never destroys";
  EXPECT_EQ(a->ReleaseRef(99), 0) << "Release on count 0 destroys";
  EXPECT_EQ(g_events, std::vector<std::string>{"~1"});
}

TEST_F(ObjectTest, DuplicateCopiesUnderATemporaryReference) {
  // Both the copy and its source are at count 0 here, and the source lives on the stack. The copy
  // is held at 1 while it is filled and must come back to 0 without being destroyed, so that the
  // caller receives it unowned.
  Tracked a(7);
  CQvObject* copy = a.Duplicate();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<Tracked*>(copy)->value, 7);
  EXPECT_EQ(copy->GetRefCount(), 0);
  EXPECT_EQ(g_events, std::vector<std::string>{"copy at count 1"});
  // Deleted directly, as no holder ever took a reference.
  delete copy;
  CQvObject plain;
  EXPECT_EQ(plain.Duplicate(), nullptr);
  // Starts out non-null, so the check below proves that a failed query clears the pointer.
  void* out = &plain;
  EXPECT_EQ(plain.QueryInterface(IID{}, &out), QV_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ObjectTest, CountedHolderTakesTheNewBeforeReleasingTheOld) {
  auto* a = new Tracked(1);
  {
    CQvRef<Tracked> h(a);
    // The count goes 1, 2, 1. Releasing first would take it to 0 and destroy the object that is
    // about to be stored.
    h = a;  // the same object: harmless
    EXPECT_EQ(a->GetRefCount(), 1);
    h = new Tracked(2);
    EXPECT_EQ(g_events, std::vector<std::string>{"~1"});
  }
  EXPECT_EQ(g_events, (std::vector<std::string>{"~1", "~2"}));
}

// The list reads C A B null, and after the second SetAt C A A null. Appended to itself it has 8
// cells, four of them A, which with the test's own holder makes 5 references.
TEST_F(ObjectTest, ListHoldsOneReferencePerCell) {
  CQvRef<Tracked> a(new Tracked(1)), b(new Tracked(2)), c(new Tracked(3));
  {
    CQvObList list;
    list.AddTail(a.get());
    POSITION pb = list.AddTail(b.get());
    list.AddHead(c.get());
    list.AddTail(nullptr);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(a->GetRefCount(), 2);
    list.SetAt(pb, b.get());
    EXPECT_EQ(b->GetRefCount(), 2) << "storing the same pointer changes nothing";
    list.SetAt(pb, a.get());
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 3);
    EXPECT_EQ(list.Find(a.get()), list.FindIndex(1));
    EXPECT_EQ(list.Find(a.get(), list.FindIndex(1)), pb);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    // The walk has to stop at the cells that were there at the start; following the growing tail
    // would not end.
    list.AddTailList(&list);  // into itself: ends, each element once more
    EXPECT_EQ(list.GetCount(), 8);
    EXPECT_EQ(a->GetRefCount(), 5);
    EXPECT_EQ(list.RemoveHead(), c.get());
    // The cell's reference is gone but the pointer stays valid: the test's holder and C's second
    // cell remain.
    EXPECT_EQ(c->GetRefCount(), 2);
    list.RemoveAt(list.GetHeadPosition());
    EXPECT_EQ(a->GetRefCount(), 4);
  }
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(c->GetRefCount(), 1);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(ObjectTest, ListStoredAndLoadedHoldsEachElementOnce) {
  CMemFile file;
  {
    CQvRef<Tracked> a(new Tracked(5));
    CQvObList list;
    list.AddTail(a.get());
    list.AddTail(a.get());
    list.AddTail(new Tracked(6));
    CArchive ar(&file, CArchive::store);
    list.Serialize(ar);
    ar.Close();
  }
  // The class library's list form: a 16-bit count, then object references
  // (the first a new class "Tracked", the second a back reference).
  const std::vector<uint8_t>& bytes = file.Data();
  // 15 bytes cover the count (2), the new-class tag FFFF (2), the schema (2), the name length (2)
  // and the 7 letters of the name, which therefore start at offset 8.
  ASSERT_GE(bytes.size(), 15u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6),
            (std::vector<uint8_t>{0x03, 0x00, 0xFF, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 15), "Tracked");
  // Drops the traces the stored originals left when the block above ended, so that the final check
  // sees the loaded objects alone.
  g_events.clear();
  file.SeekToBegin();
  {
    CQvObList loaded;
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    ASSERT_EQ(loaded.GetCount(), 3);
    auto* first = static_cast<Tracked*>(loaded.GetHead());
    EXPECT_EQ(first->value, 5);
    EXPECT_EQ(first, loaded.GetAt(loaded.FindIndex(1))) << "one object, referenced twice";
    // Two cells, two references: the archive keeps none of its own on what it loaded.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(static_cast<Tracked*>(loaded.GetTail())->GetRefCount(), 1);
  }
  EXPECT_EQ(g_events, (std::vector<std::string>{"~5", "~6"})) << "destroying the list destroys them";
}

TEST_F(ObjectTest, ADamagedListCountIsRefusedBeforeReading) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    // A count of 5000 with no bytes behind it cannot be true; the load must throw and leave the
    // list empty.
    ar.WriteCount(5000);  // and nothing after it
    ar.Close();
  }
  file.SeekToBegin();
  CQvObList loaded;
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(loaded.Serialize(ar), CArchiveException);
  EXPECT_EQ(loaded.GetCount(), 0);
}

class Deleting : public CQvUnknown {
 public:
  ~Deleting() override { g_events.push_back("gone"); }
};

TEST_F(ObjectTest, UnknownDestroysOnlyAtExactlyZero) {
  auto* u = new Deleting;
  EXPECT_EQ(QvInterfaceAddRef(u), 1);
  EXPECT_EQ(QvInterfaceAddRef(u), 2);
  EXPECT_EQ(QvInterfaceRelease(u), 1);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(QvInterfaceRelease(u), 0);
  EXPECT_EQ(g_events, std::vector<std::string>{"gone"});
}

// ---------------------------------------------------------------- id maps

int16_t ReadBase(CQvObject*, CQvIdRequest*) { g_events.push_back("base read"); return 1; }
int16_t ReadDerived(CQvObject*, CQvIdRequest*) { g_events.push_back("derived read"); return 2; }
int16_t WriteBase(CQvObject*, CQvIdRequest*) { g_events.push_back("base write"); return 0; }

// The entry with id 0 ends a table. A null handler under a real id, as in the derived table, does
// not end it.
const QV_IDMAP_ENTRY kBaseEntries[] = {{QV_IDMAP_READ_BASE + 1, ReadBase},
                                       {QV_IDMAP_READ_BASE + 2, ReadBase},
                                       {QV_IDMAP_WRITE_BASE + 1, WriteBase},
                                       {0, nullptr}};
// The first member points to the base class's map; a chain ends at QvEmptyIdMap.
const QV_IDMAP kBaseMap = {&QvEmptyIdMap, kBaseEntries};
const QV_IDMAP_ENTRY kDerivedEntries[] = {{QV_IDMAP_READ_BASE + 1, ReadDerived},
                                          {QV_IDMAP_READ_BASE + 2, nullptr},  // skipped
                                          {0, nullptr}};
const QV_IDMAP kDerivedMap = {&kBaseMap, kDerivedEntries};

class Mapped : public CQvObject, public CQvIdMapped {
 public:
  const QV_IDMAP* GetIdMap() const override { return &kDerivedMap; }
};

class Request : public CQvIdRequest {
 public:
  explicit Request(int32_t id) : m_id(id) {}
  int32_t GetRequestId() const override { return m_id; }
  // The request calls the handler itself, passing itself along, and its return value is what the
  // dispatch answers.
  int16_t Apply(QvIdHandler handler, CQvObject* target) override { return handler(target, this); }
  int32_t m_id;
};

class Listener : public CQvIdListener {
 public:
  int16_t Apply(CQvIdRequest* request, CQvObject*, int16_t flag) override {
    g_events.push_back("told " + std::to_string(request->GetRequestId()) + "/" + std::to_string(flag));
    return 0;
  }
};

// For 10002 the derived entry has a null handler, so the walk moves on to kBaseMap, ReadBase
// returns 1 and the listener is told. 10003 is in neither table, so the walk runs out and answers
// 0 without an event.
TEST_F(ObjectTest, DispatchWalksFromTheDerivedMapToItsBases) {
  Mapped target;
  Listener listener;
  struct Case {
    int32_t id;
    int16_t result;
    std::vector<std::string> events;
  } cases[] = {
      {10001, 2, {"derived read", "told 10001/0"}},
      {10002, 1, {"base read", "told 10002/0"}},  // a null handler does not stop the walk
      {20001, 0, {"base write"}},                 // a zero result tells no one
      {10003, 0, {}},
  };
  for (const Case& c : cases) {
    g_events.clear();
    Request request(c.id);
    EXPECT_EQ(QvDispatchByIdMap(&request, &listener, 0, &target), c.result) << c.id;
    EXPECT_EQ(g_events, c.events) << c.id;
  }
  CQvObject plain;
  Request request(10001);
  EXPECT_EQ(QvDispatchByIdMap(&request, nullptr, 0, &plain), 0) << "no map at all";
  EXPECT_EQ(QvNoIdMap(&plain), nullptr);
}

}  // namespace

namespace {

// Counts a user can drive past 16 bits: holders of one object, cells of one
// list. Nothing may wrap into a negative count or an empty answer.
TEST_F(ObjectTest, CountsGoPastSixteenBits) {
  size_t destroyed = 0;
  // The sizes sit around the 16-bit limits: 32768 is one past the signed maximum, 65536 would wrap
  // to 0 and 70000 to 4464.
  for (int holders : {32768, 32769, 65536, 70000}) {
    CQvRef<Tracked> object(new Tracked(7));
    CQvObList list;
    for (int i = 0; i < holders; ++i) list.AddTail(object.get());
    // One reference per cell and one for the holder.
    EXPECT_EQ(object->GetRefCount(), holders + 1) << holders;
    EXPECT_EQ(list.GetCount(), holders) << holders;
    EXPECT_EQ(list.GetAt(list.FindIndex(holders - 1)), object.get()) << holders;
    object->AddRef();
    EXPECT_EQ(object->Release(), holders + 1) << holders << ": one release destroys nothing";
    EXPECT_EQ(g_events.size(), destroyed) << holders;
    list.RemoveAll();
    EXPECT_EQ(object->GetRefCount(), 1) << holders;
    // Counted just ahead of the destruction, which happens when the holder goes out of scope at
    // the end of this pass; the check above compares with it in the next pass.
    ++destroyed;
  }
  EXPECT_EQ(g_events.size(), 4u) << "each object destroyed once, by its last holder";
}

}  // namespace
