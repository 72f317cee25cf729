// Counted collections read from damaged archives: a container named inside
// itself, objects held by others when their load fails, values of the wrong
// class, chains deeper than any document. Each stream is refused as damage or
// read whole, and every object made is freed exactly once: the live counts
// say so in any build, with or without a leak checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "file.h"
#include "live_objects.h"
#include "qvobject.h"
#include "qvyam.h"

namespace {

// An item that, while it loads, hands itself to a holder outside the stream,
// and then finds its data damaged.
CQvRef<CQvObject> g_holder;
class HandsItselfOver : public CQvObject {
  DECLARE_SERIAL(HandsItselfOver)
 public:
  HandsItselfOver() { ++g_live; }
  ~HandsItselfOver() override { --g_live; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << int32_t{1};
      return;
    }
    g_holder = this;
    int32_t v;
    ar >> v;
    AfxThrowArchiveException(CArchiveException::generic);
  }
};
IMPLEMENT_SERIAL(HandsItselfOver, CQvObject, 0)

std::vector<uint8_t> Store(const std::function<void(CArchive&)>& write) {
  CMemFile f;
  CArchive ar(&f, CArchive::store);
  write(ar);
  ar.Close();
  return f.Detach();
}

// Reads one object from the bytes: the cause of a refusal, or -1 and the
// object (held) when read whole.
int Load(const std::vector<uint8_t>& bytes, CQvRef<CQvObject>* out = nullptr) {
  CMemFile f(bytes.data(), bytes.size());
  CArchive ar(&f, CArchive::load);
  try {
    CQvObject* ob = nullptr;
    ar >> ob;
    CQvRef<CQvObject> held(ob);
    if (out) *out = held;
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return -1;
}

class CountedArchive : public ::testing::Test {
 protected:
  void SetUp() override { g_live = 0; }
  void TearDown() override { g_holder = nullptr; }
};

TEST_F(CountedArchive, AContainerNamedInsideItselfIsRefused) {
  struct Row {
    const char* what;
    std::function<CQvObject*()> make;  // a cycle; broken again by unmake
    std::function<void(CQvObject*)> unmake;
  } rows[] = {
      {"a list that holds itself",
       [] {
         auto* l = new LiveList;
         l->AddTail(l);
         return static_cast<CQvObject*>(l);
       },
       [](CQvObject* o) { static_cast<LiveList*>(o)->RemoveAll(); }},
      {"a list whose item's list holds the list",
       [] {
         auto* l = new LiveList;
         auto* item = new LiveItem;
         l->AddTail(item);
         item->list.AddTail(l);
         return static_cast<CQvObject*>(l);
       },
       [](CQvObject* o) {
         auto* item = static_cast<LiveItem*>(static_cast<LiveList*>(o)->GetHead());
         item->list.RemoveAll();
         static_cast<LiveList*>(o)->RemoveAll();
       }},
      {"a named collection that holds itself",
       [] {
         auto* y = new LiveYam;
         y->SetAt(1, y, "self");
         return static_cast<CQvObject*>(y);
       },
       [](CQvObject* o) { static_cast<LiveYam*>(o)->RemoveAll(); }},
  };
  for (const Row& row : rows) {
    CQvObject* cycle = row.make();
    cycle->AddRef();
    const std::vector<uint8_t> bytes = Store([&](CArchive& ar) { ar << cycle; });
    row.unmake(cycle);
    cycle->Release();
    ASSERT_EQ(g_live, 0) << row.what;
    EXPECT_EQ(Load(bytes), CArchiveException::badIndex) << row.what;
    EXPECT_EQ(g_live, 0) << row.what << ": everything made was freed once";
  }
}

TEST_F(CountedArchive, AnObjectHeldWhenItsLoadFailsIsReleasedNotDeleted) {
  const std::vector<uint8_t> bytes = Store([](CArchive& ar) {
    CQvRef<LiveList> list(new LiveList);
    list->AddTail(new LiveItem);
    list->AddTail(new HandsItselfOver);
    ar << list.get();
  });
  ASSERT_EQ(g_live, 0);
  EXPECT_EQ(Load(bytes), CArchiveException::generic);
  ASSERT_TRUE(g_holder) << "the holder's object is still there";
  EXPECT_EQ(g_holder->GetRefCount(), 1);
  EXPECT_EQ(g_live, 1) << "the list and its first item are gone; the held one is not";
  g_holder = nullptr;
  EXPECT_EQ(g_live, 0);
}

TEST_F(CountedArchive, ASetOfCollectionsTakesOnlyCollections) {
  // A list holding an item and a set whose value names that item: a value of
  // the wrong class, held by someone else.
  CQvRef<LiveList> list(new LiveList);
  CQvRef<LiveItem> item(new LiveItem);
  list->AddTail(item.get());
  const std::vector<uint8_t> good = Store([&](CArchive& ar) {
    CQvRef<CQvYamYam> set(new CQvYamYam);
    set->SetAt("k", 1, new LiveItem, "one");
    list->AddTail(set.get());
    ar << list.get();
    list->RemoveTail();
  });
  // Where the set's value is written (a new class "CQvYam": tag, schema, name
  // length, name), name the list's first item instead, and end the stream
  // there. Indexes: LiveList 1, the list 2, LiveItem 3, the item 4.
  std::vector<uint8_t> bad = good;
  const std::vector<uint8_t> yamClass = {0x06, 0x00, 'C', 'Q', 'v', 'Y', 'a', 'm'};
  auto at = std::search(bad.begin(), bad.end(), yamClass.begin(), yamClass.end());
  ASSERT_NE(at, bad.end());
  const size_t tag = static_cast<size_t>(at - bad.begin()) - 4;
  ASSERT_EQ(bad[tag], 0xFF);
  bad.resize(tag);
  bad.insert(bad.end(), {0x04, 0x00});
  item = nullptr;
  list = nullptr;
  ASSERT_EQ(g_live, 0);

  CQvRef<CQvObject> loaded;
  EXPECT_EQ(Load(good, &loaded), -1);
  EXPECT_EQ(g_live, 3);
  loaded = nullptr;
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(Load(bad), CArchiveException::badClass);
  EXPECT_EQ(g_live, 0) << "the item is freed once, by the list that held it";
}

TEST_F(CountedArchive, ChainsOfAnyLengthAreFreedWithoutStack) {
  // Made at run time: 200000 lists, each in the one before.
  {
    CQvRef<LiveList> head(new LiveList);
    LiveList* at = head.get();
    for (int i = 0; i < 200000; ++i) {
      auto* next = new LiveList;
      at->AddTail(next);
      at = next;
    }
    EXPECT_EQ(g_live, 200001);
  }
  EXPECT_EQ(g_live, 0);
  // Read from a stream: nesting past what a document has is refused before
  // it runs the stack out.
  for (int depth : {CArchive::nMaxLoadDepth, CArchive::nMaxLoadDepth + 1, 100000}) {
    // The outermost list as a new class, each further one as the known class
    // in a count of 1, the innermost with a count of 0.
    std::vector<uint8_t> bytes = {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00, 'L', 'i', 'v', 'e', 'L', 'i', 's', 't'};
    for (int i = 1; i < depth; ++i) bytes.insert(bytes.end(), {0x01, 0x00, 0x01, 0x80});
    bytes.insert(bytes.end(), {0x00, 0x00});
    CQvRef<CQvObject> loaded;
    const int cause = Load(bytes, &loaded);
    if (depth <= CArchive::nMaxLoadDepth) {
      EXPECT_EQ(cause, -1) << depth;
      EXPECT_EQ(g_live, depth) << depth;
      loaded = nullptr;
    } else {
      EXPECT_EQ(cause, CArchiveException::badIndex) << depth;
    }
    EXPECT_EQ(g_live, 0) << depth;
  }
}

}  // namespace

namespace {
// A counted item that holds the object it names as its owner, as a child
// keeps its container; the hold ends when the item goes.
class HoldsItsOwner : public CQvObject {
  DECLARE_SERIAL(HoldsItsOwner)
 public:
  HoldsItsOwner() { ++g_live; }
  ~HoldsItsOwner() override {
    if (owner) owner->Release();
    --g_live;
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << static_cast<const CObject*>(owner);
      return;
    }
    owner = static_cast<CQvObject*>(ar.ReadObjectReference(RUNTIME_CLASS(CQvObject)));
    if (owner) owner->AddRef();
  }
  CQvObject* owner = nullptr;
};
IMPLEMENT_SERIAL(HoldsItsOwner, CQvObject, 0)
}  // namespace

// A container whose element holds it, refused after that element: releasing
// the element as the read unwinds lets go of the container's last reference,
// and the container must still be there for the rest of its failed read.
TEST_F(CountedArchive, AContainerThatItsElementHoldsOutlivesItsOwnFailedRead) {
  struct Row {
    const char* what;
    std::function<CQvObject*()> make;  // a cycle through the owner, then one more item
    std::function<void(CQvObject*)> unmake;
  } rows[] = {
      {"a list whose first item holds the list",
       [] {
         auto* l = new LiveList;
         auto* child = new HoldsItsOwner;
         child->owner = l;
         l->AddRef();
         l->AddTail(child);
         l->AddTail(new LiveItem);
         return static_cast<CQvObject*>(l);
       },
       [](CQvObject* o) { static_cast<LiveList*>(o)->RemoveAll(); }},
      {"a set whose first collection holds an item that holds the set",
       [] {
         auto* set = new CQvYamYam;
         auto* child = new HoldsItsOwner;
         child->owner = set;
         set->AddRef();
         set->SetAt("A", 1, child, "child");
         set->SetAt("B", 1, new LiveItem, "item");
         return static_cast<CQvObject*>(set);
       },
       [](CQvObject* o) { static_cast<CQvYamYam*>(o)->RemoveAll(); }},
  };
  for (const Row& row : rows) {
    CQvObject* cycle = row.make();
    cycle->AddRef();
    std::vector<uint8_t> bytes = Store([&](CArchive& ar) { ar << cycle; });
    row.unmake(cycle);
    cycle->Release();
    ASSERT_EQ(g_live, 0) << row.what;
    // Cut inside the last item: the read fails after the holding one.
    bytes.resize(bytes.size() - 3);
    EXPECT_EQ(Load(bytes), CArchiveException::endOfFile) << row.what;
    EXPECT_EQ(g_live, 0) << row.what << ": everything made was freed once";
  }
}
