/*
 * Pins down the hash values, iteration order, list positions and stored form of the collection
 * classes. Each test builds its own collections, so the tests share no state. The expected
 * iteration order follows from the hash and the bucket count, so a change to either shows up here.
 * The last test sends a map and an array through one archive over a memory file and compares what
 * comes back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections.h"

namespace {

TEST(Hash, StringHashIsTimes33In16Bits) {
  EXPECT_EQ(HashKey(""), 0u);
  EXPECT_EQ(HashKey("A"), 65u);
  // 'A' is 65 and 'B' is 66, so the sum is 2211, still below the 16-bit limit.
  EXPECT_EQ(HashKey("AB"), 65u * 33 + 66);
  // long keys wrap at 16 bits
  unsigned h = 0;
  for (char c : std::string("DataSheetColumnName")) h = (h * 33 + c) & 0xFFFF;
  EXPECT_EQ(HashKey("DataSheetColumnName"), h);
  // The cast selects the word overload, which drops the low four bits: 0x1234 gives 0x123.
  EXPECT_EQ(HashKey(static_cast<uint16_t>(0x1234)), 0x123u);
}

TEST(Map, IterationGoesByBucketNewestFirst) {
  CMapWordToPtr m;
  // 17 buckets, hash = key >> 4: keys 0x10 and 0x120 share bucket 1
  // (0x12 % 17 == 1), 0x20 is in bucket 2, 0x00 in bucket 0
  m.SetAt(0x20, nullptr);
  m.SetAt(0x10, nullptr);
  m.SetAt(0x120, nullptr);
  m.SetAt(0x00, nullptr);
  std::vector<uint16_t> keys;
  POSITION pos = m.GetStartPosition();
  while (pos) {
    uint16_t k;
    void* v;
    m.GetNextAssoc(pos, k, v);
    keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x00, 0x120, 0x10, 0x20}));
}

TEST(Map, StringMapLookupRemoveAndHashSize) {
  CMapStringToPtr m;
  EXPECT_EQ(m.GetHashTableSize(), 17u);
  int a = 1, b = 2;
  m.SetAt("alpha", &a);
  m["beta"] = &b;
  void* v = nullptr;
  EXPECT_TRUE(m.Lookup("alpha", v));
  EXPECT_EQ(v, &a);
  EXPECT_FALSE(m.Lookup("ALPHA", v));  // the class library's string maps are case-sensitive
  EXPECT_TRUE(m.RemoveKey("alpha"));
  EXPECT_FALSE(m.RemoveKey("alpha"));
  EXPECT_EQ(m.GetCount(), 1);
  m.RemoveAll();
  m.InitHashTable(100);
  EXPECT_EQ(m.GetHashTableSize(), 100u);
  m.SetAt("x", &a);
  EXPECT_TRUE(m.Lookup("x", v));
}

TEST(List, PositionsInsertFindAndRemove) {
  CStringList l;
  POSITION b = l.AddTail("b");
  l.AddHead("a");
  l.InsertAfter(b, "d");
  // "d" already follows "b" here, so inserting before it puts "c" between the two.
  l.InsertBefore(l.Find("d"), "c");
  std::vector<std::string> seen;
  for (POSITION p = l.GetHeadPosition(); p;) seen.push_back(l.GetNext(p));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(l.GetAt(l.FindIndex(2)), "c");
  // Indexes start at 0, so in a list of four, 4 is the first without a position.
  EXPECT_EQ(l.FindIndex(4), nullptr);
  l.RemoveAt(l.Find("b"));
  EXPECT_EQ(l.RemoveTail(), "d");
  EXPECT_EQ(l.RemoveHead(), "a");
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_EQ(l.GetHead(), "c");
}

TEST(Collections, StringMapAndArraysRoundTripInOrder) {
  CMapStringToString m;
  for (const char* k : {"one", "two", "three", "four", "five"}) m.SetAt(k, std::string(k) + "!");
  CStringArray arr;
  arr.Add("x");
  // The array grows from one element to four; the skipped indexes 1 and 2 read as empty strings.
  arr.SetAtGrow(3, "y");
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    m.Serialize(ar);
    arr.Serialize(ar);
    ar.Close();
  }
  f.SeekToBegin();
  CMapStringToString m2;
  CStringArray arr2;
  {
    CArchive ar(&f, CArchive::load);
    // The stream carries no names, so loading must follow the order of storing: the map, then the
    // array.
    m2.Serialize(ar);
    arr2.Serialize(ar);
  }
  std::vector<std::string> o1, o2;
  for (POSITION p = m.GetStartPosition(); p;) {
    std::string k, v;
    m.GetNextAssoc(p, k, v);
    o1.push_back(k + v);
  }
  for (POSITION p = m2.GetStartPosition(); p;) {
    std::string k, v;
    m2.GetNextAssoc(p, k, v);
    o2.push_back(k + v);
  }
  // Compares the order of iteration as well as the pairs.
  EXPECT_EQ(o1, o2);
  ASSERT_EQ(arr2.GetSize(), 4);
  EXPECT_EQ(arr2[0], "x");
  EXPECT_EQ(arr2[1], "");
  EXPECT_EQ(arr2[3], "y");
}

}  // namespace
