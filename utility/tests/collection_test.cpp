/*
 * Checks the string map, list-field parsing, command bindings, named collections and sets of them,
 * including storing and loading. Item is a small counted object whose value identifies it after a
 * load. The fixture holds one reference to each of three items, so a count of 2 means that one
 * cell holds the item as well. Steps within a test build on the state the earlier ones leave.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file.h"
#include "qvexcept.h"
#include "qvstrmap.h"
#include "qvyam.h"

namespace {

class Item : public CQvObject {
  DECLARE_SERIAL(Item)
 public:
  // The default value lets the archive construct an Item without arguments before Serialize fills
  // it.
  explicit Item(int v = 0) : value(v) {}
  void Serialize(CArchive& ar) override {
    // Stored as a fixed 32-bit number, and read back as the same type, so both directions move the
    // same bytes.
    if (ar.IsStoring()) ar << static_cast<int32_t>(value);
    else {
      int32_t v;
      ar >> v;
      value = v;
    }
  }
  int value;
};
IMPLEMENT_SERIAL(Item, CQvObject, 0)

std::string NameOf(const CQvYam& y, CQvObject* item) {
  // Folds the answer and the name into one string, so that having no name can be compared like any
  // other result.
  std::string n;
  return y.GetNameOf(item, n) ? n : "<none>";
}

// ---------------------------------------------------------------- string map

TEST(StringMap, HashesWithoutCaseAndComparesAsAsked) {
  EXPECT_EQ(CQvMapStringToPtr::HashKey("Col"), CQvMapStringToPtr::HashKey("COL"));
  EXPECT_EQ(CQvMapStringToPtr::HashKey(nullptr), 0);
  // Each step multiplies by 33 and adds the letter: 65 * 33 + 66 = 2211, which fits 16 bits.
  EXPECT_EQ(CQvMapStringToPtr::HashKey("AB"), static_cast<uint16_t>('A' * 33 + 'B'));
  CQvMapStringToPtr map;
  int a = 1, b = 2;
  map.SetAt("Col", &a, true);
  map.SetAt("COL", &b, true);
  EXPECT_EQ(map.GetCount(), 2) << "exact: two keys in one bucket";
  unsigned b1, b2;
  map.GetAssocAt("Col", b1, true);
  map.GetAssocAt("COL", b2, true);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(map.RemoveKey("col"), 0) << "removal is exact";
  EXPECT_EQ(map.RemoveKey("COL"), 1);
  // Only "Col" is left here, so a search without regard to case must reuse its entry and the count
  // must stay 1.
  map.SetAtRef("COL", false) = &b;  // finds "Col" and takes the new letters
  EXPECT_EQ(map.GetCount(), 1);
  std::string key;
  void* value;
  POSITION pos = map.GetStartPosition();
  map.GetNextAssoc(pos, key, value);
  EXPECT_EQ(key, "COL");
  EXPECT_EQ(value, &b);
  // The position turns null as the last entry is handed out, which is what ends the walking loops.
  EXPECT_EQ(pos, nullptr);
  void* found = nullptr;
  EXPECT_EQ(map.Lookup("cOl", found, false), 1);
  EXPECT_EQ(map.Lookup("cOl", found, true), 0);
  EXPECT_EQ(&map.SetAtRefExact("col"), &map.SetAtRef("COL", false));
}

TEST(StringMap, RehashingKeepsEveryEntryAndOrdersByBucket) {
  CQvMapStringToPtr map;
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back("k" + std::to_string(i));
  // The values point at the strings inside keys, so that vector must not grow from here on.
  for (auto& k : keys) map.SetAt(k, &k, false);
  // Called on a filled map: 40 keys in 7 buckets have to share chains, and none may be lost in the
  // move.
  map.InitHashTable(7);
  EXPECT_EQ(map.GetHashTableSize(), 7u);
  unsigned lastBucket = 0;
  int seen = 0;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    std::string key;
    void* value;
    map.GetNextAssoc(pos, key, value);
    unsigned bucket = CQvMapStringToPtr::HashKey(key.c_str()) % 7;
    // The bucket is worked out afresh from the hash; a walk that goes bucket by bucket can never
    // step back to a lower one.
    EXPECT_GE(bucket, lastBucket) << key;
    lastBucket = bucket;
    EXPECT_EQ(*static_cast<std::string*>(value), key);
    ++seen;
  }
  EXPECT_EQ(seen, 40);
  for (auto& k : keys) {
    void* v;
    EXPECT_EQ(map.Lookup(k, v, true), 1) << k;
  }
}

TEST(StringMap, CountsPastSixteenBits) {
  // One below, at and one above 65536. A 16-bit count would wrap to 0 at 65536 and make a full map
  // look empty.
  for (int names : {65535, 65536, 65537}) {
    CQvMapStringToPtr map;
    // About one bucket per name keeps the chains short, so that filling the map stays quick.
    map.InitHashTable(65521);
    static int value;
    for (int i = 0; i < names; ++i) map.SetAt("n" + std::to_string(i), &value, true);
    EXPECT_EQ(map.GetCount(), names);
    EXPECT_FALSE(map.IsEmpty()) << names;
    EXPECT_NE(map.GetStartPosition(), nullptr) << names;
    ASSERT_EQ(map.RemoveKey("n17"), 1);
    void* found = nullptr;
    EXPECT_EQ(map.Lookup("n17", found, true), 0) << names << ": a removed name is gone";
    EXPECT_EQ(map.GetCount(), names - 1);
    // Counts by walking, so that GetCount is checked against the entries really there.
    int walked = 0;
    std::string key;
    void* v;
    for (POSITION pos = map.GetStartPosition(); pos;) {
      map.GetNextAssoc(pos, key, v);
      ++walked;
    }
    EXPECT_EQ(walked, names - 1);
  }
}

TEST(ListFields, PopTheFirstField) {
  struct Case {
    const char* source;
    int quotes;
    int answer;
    const char* field;
    const char* rest;
  } cases[] = {
      {"  a , b", 0, 1, "a", " b"},
      {"'x, y' , z", 1, 1, "x, y", " z"},
      {"\"q\"", 1, 1, "q", ""},
      {"'open, ended", 1, 0, "", "'open, ended"},
      {"'x' y, z", 1, 0, "", "'x' y, z"},
      {"'x' y, z", 0, 1, "'x' y", " z"},
      {"", 0, 1, "", ""},
      {"\tlast\t", 0, 1, "last", ""},
  };
  for (const Case& c : cases) {
    // Starts with a known text, so that a refused field can be seen to leave dest alone. The
    // source must stay whole then too.
    std::string dest = "keep", source = c.source;
    EXPECT_EQ(QvPopListField(dest, 0, c.quotes, source), c.answer) << c.source;
    EXPECT_EQ(dest, c.answer ? c.field : "keep") << c.source;
    EXPECT_EQ(source, c.rest) << c.source;
  }
  std::string dest = "a", source = "b,c";
  // With the second argument set, the field is added to dest instead of replacing it: "a" and "b"
  // give "ab".
  QvPopListField(dest, 1, 0, source);
  EXPECT_EQ(dest, "ab");
}

TEST(CommandBindings, AreFoundInTheOrderOfAdding) {
  // Raw storage, as QvInitCommandBindings sets the map up in place and QvFreeCommandBindings ends
  // its use.
  alignas(CMapWordToPtr) unsigned char storage[sizeof(CMapWordToPtr)];
  auto* registry = reinterpret_cast<CMapWordToPtr*>(storage);
  QvInitCommandBindings(registry);
  // A pointer that is not null and is never followed, so that the next check proves a failed
  // search writes null.
  CQvObList* list = reinterpret_cast<CQvObList*>(1);
  EXPECT_EQ(FindCommandBindings(28100, &list, registry), 0);
  EXPECT_EQ(list, nullptr);
  // Puts the id into the Item, which lets the test see that the binding passes its own id on.
  auto make = [](uint16_t id) -> CQvObject* { return new Item(id); };
  CQvRef<CQvCommandBinding> first(new CQvCommandBinding(28100, make));
  CQvRef<CQvCommandBinding> second(new CQvCommandBinding(28100, make));
  EXPECT_EQ(AddCommandBinding(28100, nullptr, registry), 0);
  EXPECT_NE(AddCommandBinding(28100, first.get(), registry), 0);
  EXPECT_NE(AddCommandBinding(28100, second.get(), registry), 0);
  ASSERT_EQ(FindCommandBindings(28100, &list, registry), 1);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetHead(), first.get());
  CQvRef<CQvObject> made(list->GetHead()->CreateCopy());
  EXPECT_EQ(static_cast<Item*>(made.get())->value, 28100);
  // One reference is held by the test and one by the list.
  EXPECT_EQ(first->GetRefCount(), 2);
  QvFreeCommandBindings(registry);
  EXPECT_EQ(first->GetRefCount(), 1) << "the lists released their bindings";
}

// ---------------------------------------------------------------- named collections

class YamTest : public ::testing::Test {
 protected:
  // Each item starts with a count of 1, held here, so it outlives the collections of the test.
  CQvRef<Item> a{new Item(1)}, b{new Item(2)}, c{new Item(3)};
};

TEST_F(YamTest, IndexesRunFromOne) {
  CQvYam y;
  EXPECT_EQ(y.FindFreeIndex(), 1);
  EXPECT_EQ(y.IsEmpty(), 1);
  // Setting index 3 of an empty collection makes three cells, with holes at 1 and 2; that is why
  // the first free index is still 1.
  EXPECT_EQ(y.SetAt(3, a.get(), "A"), 1);
  EXPECT_EQ(y.GetSize(), 3);
  EXPECT_EQ(y.GetFirstIndex(), 1);
  EXPECT_EQ(y.GetLastIndex(), 3);
  EXPECT_EQ(y.FindFreeIndex(), 1);
  EXPECT_EQ(y.GetAt(3), a.get());
  EXPECT_EQ(y.GetAt(0), nullptr);
  EXPECT_EQ(y.GetAt(4), nullptr);
  EXPECT_EQ(y.IsEmpty(), 0);
  EXPECT_EQ(a->GetRefCount(), 2);
  int index = 0;
  EXPECT_EQ(y.IndexOfName("a", index), 1);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(y.GetMaximumSize(), 16000);
  // Changes nothing yet, because the last cell is filled and holes before it are kept.
  y.FreeExtra();
  EXPECT_EQ(y.GetSize(), 3);
  y.ClearAt(3);
  y.FreeExtra();
  EXPECT_EQ(y.GetSize(), 0) << "empty positions at the end go";
}

TEST_F(YamTest, SetAtKeepsOneNamePerItem) {
  CQvYam y;
  ASSERT_EQ(y.SetAt(1, a.get(), "A"), 1);
  EXPECT_EQ(y.SetAt(1, a.get(), "A"), 1) << "itself, at its index, under its name";
  EXPECT_EQ(NameOf(y, a.get()), "A");
  // Setting an item over itself must not count it again: one reference from the fixture, one from
  // the cell.
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(y.SetAt(1, a.get(), "Alpha"), 1) << "renamed in place";
  EXPECT_EQ(NameOf(y, a.get()), "Alpha");
  EXPECT_EQ(y.GetNameCount(), 1);
  EXPECT_EQ(y.SetAt(2, b.get(), "ALPHA"), 0) << "another item's name, in any case";
  // The refusal came before any growth, so index 2 does not exist.
  EXPECT_EQ(y.GetAt(2), nullptr);
  EXPECT_EQ(y.SetAt(2, a.get(), "Second"), 1) << "held twice, still one name";
  EXPECT_EQ(NameOf(y, a.get()), "Second");
  EXPECT_EQ(y.GetNameCount(), 1);
  EXPECT_EQ(y.SetAt(2, b.get(), "Second"), 1) << "the replaced occupant gives its name up";
  EXPECT_EQ(NameOf(y, b.get()), "Second");
  // The item is still held at index 1, but its only name went when index 2 was cleared.
  EXPECT_EQ(NameOf(y, a.get()), "<none>");
  EXPECT_EQ(y.Lookup("SECOND"), b.get());
}

TEST_F(YamTest, RemoveShiftsClearLeavesInPlace) {
  CQvYam y;
  y.SetAt(1, a.get(), "A");
  y.SetAt(2, b.get(), "B");
  y.SetAt(3, c.get(), "C");
  y.ClearAt(2);
  EXPECT_EQ(y.GetSize(), 3);
  EXPECT_EQ(y.GetAt(3), c.get());
  EXPECT_EQ(y.HasItemNamed("b"), 0);
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(y.InsertAt(2, b.get(), "C"), 0) << "a known name fails whatever it names";
  // The cells are now a, b, null, c: the insert shifts the hole to 3 and c to 4.
  EXPECT_EQ(y.InsertAt(2, b.get(), "B"), 1);
  EXPECT_EQ(y.GetAt(3), nullptr);
  EXPECT_EQ(y.GetAt(4), c.get());
  // Takes out b and the hole after it, so c moves from 4 to 2.
  y.RemoveAt(2, 2);
  EXPECT_EQ(y.GetSize(), 2);
  EXPECT_EQ(y.GetAt(2), c.get());
  y.RemoveAt(2, 99);  // cut to what exists
  EXPECT_EQ(y.GetSize(), 1);
  // Indexes past the end and below the first are ignored without an error.
  y.RemoveAt(5);
  y.RemoveAt(0);
  EXPECT_EQ(y.GetSize(), 1);
  y.RemoveNamed("a");
  EXPECT_EQ(y.GetSize(), 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_THROW(y.ReleaseItem(nullptr), CQvVerifyException);
}

TEST_F(YamTest, RenameAndSetNameAt) {
  CQvYam y;
  y.SetAt(1, a.get(), "A");
  y.SetAt(2, b.get(), "");
  EXPECT_EQ(y.Rename("x", "y"), 0);
  EXPECT_EQ(y.Rename("a", "A"), 1) << "byte for byte the old: no change";
  EXPECT_EQ(y.Rename("A", "a"), 0) << "differs only in case: known";
  // Item b has no name yet, so there is nothing to take away; once it is named, the same call
  // answers 1.
  EXPECT_EQ(y.SetNameAt(2, ""), 0);
  EXPECT_EQ(y.SetNameAt(2, "A"), 0);
  EXPECT_EQ(y.SetNameAt(2, "B"), 1);
  EXPECT_EQ(y.SetNameAt(2, ""), 1) << "a named item loses its name";
  EXPECT_EQ(NameOf(y, b.get()), "<none>");
  EXPECT_EQ(y.SetNameAt(3, "C"), 0);
}

TEST_F(YamTest, CursorsWalkItemsAndNames) {
  // Cursors hold their collection, so collections live on the heap.
  CQvRef<CQvYam> y(new CQvYam);
  // Leaves holes at 1 and 3 that the item cursor has to step over.
  y->SetAt(2, a.get(), "A");
  y->SetAt(4, b.get(), "B");
  CQvYamCursor* items = nullptr;
  ASSERT_EQ(y->NewItemCursor(&items), 1);
  std::vector<CQvObject*> seen;
  for (items->First(); items->IsValid(); items->Next()) seen.push_back(static_cast<CQvObject*>(items->GetCurrent()));
  EXPECT_EQ(seen, (std::vector<CQvObject*>{a.get(), b.get()}));
  items->Last();
  EXPECT_EQ(items->GetCurrent(), b.get());
  items->Release();
  CQvYamCursor* names = nullptr;
  y->NewNameCursor(&names);
  int count = 0;
  for (names->First(); names->IsValid(); names->Next()) {
    auto* n = static_cast<std::string*>(names->GetCurrent());
    // Names come in the map's order, so the test checks membership and number and not sequence.
    EXPECT_TRUE(*n == "A" || *n == "B");
    ++count;
  }
  EXPECT_EQ(count, 2);
  CQvRef<CQvYam> empty(new CQvYam);
  empty->NewNameCursor(&names);  // replaces (and releases) the old cursor
  names->First();
  EXPECT_EQ(names->IsValid(), 0);
  names->Release();
}

TEST_F(YamTest, CursorsWalkPastSixteenBitsOfItems) {
  CQvRef<CQvYam> y(new CQvYam);
  // More than 32767, the largest index a signed 16-bit cursor could reach.
  const int n = 40000;
  // The new items have no reference of their own; the one SetAt takes is the only one, and the
  // collection frees them.
  for (int i = 1; i <= n; ++i) ASSERT_EQ(y->SetAt(i, new Item(i)), 1);
  CQvYamCursor* items = nullptr;
  ASSERT_EQ(y->NewItemCursor(&items), 1);
  int walked = 0, last = 0;
  for (items->First(); items->IsValid(); items->Next()) {
    ++walked;
    last = static_cast<Item*>(items->GetCurrent())->value;
  }
  EXPECT_EQ(walked, n);
  EXPECT_EQ(last, n);
  items->Release();
}

TEST_F(YamTest, StoredAndLoadedWithNames) {
  CMemFile file;
  {
    CQvYam y;
    y.SetAt(1, a.get(), "First");
    y.SetAt(3, b.get(), "");
    CArchive ar(&file, CArchive::store);
    y.Serialize(ar);
    // Closing writes out what the archive still buffers, so it must come before the file is read.
    ar.Close();
  }
  // Writing left the position at the end, and loading starts from the current one.
  file.SeekToBegin();
  CQvYam loaded;
  // Old contents, put there to show that loading replaces them and releases c.
  loaded.SetAt(1, c.get(), "Old");
  {
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  }
  EXPECT_EQ(c->GetRefCount(), 1) << "loading empties the collection first";
  ASSERT_EQ(loaded.GetSize(), 3);
  auto* first = static_cast<Item*>(loaded.GetAt(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 1);
  // Only the cell holds the item, so reading left no reference behind.
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(loaded.GetAt(2), nullptr);
  EXPECT_EQ(static_cast<Item*>(loaded.GetAt(3))->value, 2);
  EXPECT_EQ(loaded.Lookup("first"), first);
  EXPECT_EQ(loaded.GetNameCount(), 1);
  CQvRef<CQvYam> dup(static_cast<CQvYam*>(loaded.Duplicate()));
  EXPECT_EQ(dup->Lookup("FIRST"), first);
  // The duplicate shares the item and adds one reference instead of copying it.
  EXPECT_EQ(first->GetRefCount(), 2);
}

TEST_F(YamTest, SetsOfCollectionsDropEmptiedOnes) {
  CQvYamYam set;
  EXPECT_EQ(set.GetYam("", 1), nullptr);
  EXPECT_EQ(set.GetYam("plots", 0), nullptr);
  // The collection is made by this first SetAt; the query before it did not make one.
  EXPECT_EQ(set.SetAt("plots", 1, a.get(), "A"), 1);
  EXPECT_EQ(set.SetAt("plots", 2, b.get(), "B"), 1);
  int size = 0;
  EXPECT_EQ(set.GetSize("plots", size), 1);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(set.GetSize("Plots", size), 0) << "set names are case-sensitive";
  CQvObject* found = nullptr;
  EXPECT_EQ(set.Lookup("plots", "b", found), 1);
  EXPECT_EQ(found, b.get());
  CQvRef<CQvYamYam> dup(static_cast<CQvYamYam*>(set.Duplicate()));
  EXPECT_NE(dup->GetYam("plots", 0), set.GetYam("plots", 0));
  // Held by the fixture, by the set's collection and by the duplicate's, as a copied set shares
  // its items.
  EXPECT_EQ(b->GetRefCount(), 3);
  // The answer is the size left: 1 here, then 0 on the next line, which also drops the collection.
  EXPECT_EQ(set.RemoveNamed("plots", "B"), 1);
  EXPECT_EQ(set.RemoveAt("plots", 1), 0);
  EXPECT_EQ(set.GetYam("plots", 0), nullptr) << "the emptied collection left the set";
  // The fixture and the duplicate still hold the item; what happens to the first set does not
  // reach its copy.
  EXPECT_EQ(a->GetRefCount(), 2);
}

// The collections of a set are stored in the order they were made, and a
// set read back stores them in the order it read them: saving what was
// opened gives the same bytes, whatever order the names hash to.
TEST_F(YamTest, SetsStoreTheirCollectionsInTheOrderMadeOrRead) {
  const std::vector<std::string> names = {"Plot", "Axes", "Text", "Legend", "Grid3D", "AxesPolar",
                                          "DrawObj", "Zeta", "alpha", "Frame", "Title", "Curve"};
  auto store = [](CQvYamYam& set) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    // The archive has to be closed before Detach, or buffered bytes would be absent from the
    // result.
    ar.Close();
    return file.Detach();
  };
  CQvYamYam made;
  // Each item name is its collection's name with a 1 added, which gives a text to search for that
  // the collection names alone do not contain.
  for (const std::string& n : names) ASSERT_EQ(made.SetAt(n, 1, a.get(), n + "1"), 1);
  const std::vector<uint8_t> first = store(made);
  // The names appear in the bytes in the order they were made.
  const std::string text(first.begin(), first.end());
  size_t at = 0;
  for (const std::string& n : names) {
    // Searches only behind the previous hit, so a name stored too early is not found.
    const size_t found = text.find(n + "1", at);
    ASSERT_NE(found, std::string::npos) << n;
    EXPECT_GE(found, at) << n << " comes after the one made before it";
    at = found + n.size() + 1;
  }
  // The constructor takes a pointer to changeable bytes, but the file is only read from here.
  CMemFile in(const_cast<uint8_t*>(first.data()), first.size());
  CArchive load(&in, CArchive::load);
  CQvYamYam read;
  read.Serialize(load);
  EXPECT_EQ(store(read), first) << "stored again byte for byte";
  CQvRef<CQvYamYam> copy(static_cast<CQvYamYam*>(read.Duplicate()));
  EXPECT_EQ(store(*copy), first) << "a copy keeps the order";
  // A collection dropped and made again goes last.
  ASSERT_EQ(read.RemoveAt("Axes", 1), 0);
  ASSERT_EQ(read.SetAt("Axes", 1, b.get(), "Axes1"), 1);
  const std::vector<uint8_t> again = store(read);
  const std::string t2(again.begin(), again.end());
  // "Curve" was the last collection made at first, so standing behind it means standing at the
  // end.
  EXPECT_GT(t2.find("Axes1"), t2.find("Curve1"));
}

}  // namespace
