/*
 * Checks the archive's byte format and its behaviour on damaged input, all in memory. Most tests
 * build values or small object graphs, turn them into bytes through Store, compare those with
 * bytes written out by hand, and read them back through a loading archive. A live-object counter
 * on the node class shows whether a read that fails has freed what it had built. That counter is
 * shared by the tests, so each test that makes nodes has to delete them before it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive.h"
#include "collections.h"

namespace {

std::vector<uint8_t> Store(const std::function<void(CArchive&)>& fn) {
  CMemFile f;
  {
    // The inner scope closes and destroys the archive before the file gives up its bytes, so
    // nothing can still be pending in it when Detach runs.
    CArchive ar(&f, CArchive::store);
    fn(ar);
    ar.Close();
  }
  return f.Detach();
}

// A node of a small object graph; it owns its children but not its peer.
class TNode : public CObject {
  DECLARE_SERIAL(TNode)
 public:
  // Constructed minus destroyed nodes; zero means that nothing leaked.
  static int live;
  TNode() { ++live; }
  ~TNode() override {
    --live;
    // Only kids are followed. A peer may point back up the graph, as b's does to the root below,
    // so deleting it as well would free a node twice.
    for (TNode* c : kids) delete c;
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << value;
      ar.WriteCount(static_cast<uint32_t>(kids.size()));
      for (TNode* c : kids) ar << c;
      ar << peer;
    } else {
      ar >> value;
      uint32_t n = ar.ReadCount();
      // A child joins kids only once its read has returned, so if that read throws, kids holds
      // just the finished ones for the destructor to free. Nothing is reserved from n: a damaged,
      // far too large count only loops until the stream runs out and a read throws.
      for (uint32_t i = 0; i < n; ++i) {
        TNode* c = nullptr;
        ar >> c;
        kids.push_back(c);
      }
      ar >> peer;
    }
  }
  int32_t value = 0;
  std::vector<TNode*> kids;
  TNode* peer = nullptr;
};
int TNode::live = 0;
// The schema number 3 is part of the stream: it is the 0x03, 0x00 that follows the new-class tag
// in the expected bytes below.
IMPLEMENT_SERIAL(TNode, CObject, 3)

class TOther : public CObject {
  DECLARE_SERIAL(TOther)
};
IMPLEMENT_SERIAL(TOther, CObject, 1)

TEST(Archive, NumbersAreLittleEndianAtTheirWidth) {
  auto bytes = Store([](CArchive& ar) {
    ar << static_cast<uint8_t>(0xAB) << static_cast<int16_t>(-2) << static_cast<uint32_t>(0x01020304u)
       << 1.0f << -2.5;
  });
  // The int16 -2 is 0xFFFE, stored FE FF; 1.0f is 0x3F800000, stored 00 00 80 3F; the double -2.5
  // ends in 04 C0 after six zero bytes.
  std::vector<uint8_t> want = {0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F,
                               0, 0, 0, 0, 0, 0, 0x04, 0xC0};
  EXPECT_EQ(bytes, want);
}

struct StringCase {
  size_t length;
  std::vector<uint8_t> prefix;
};

TEST(Archive, StringLengthForms) {
  // Lengths up to 254 take one byte. From 255 on, an 0xFF comes first and 16 bits follow; from
  // 65535 on, those 16 bits are 0xFFFF and 32 bits follow. So 70000, which is 0x11170, ends in 70
  // 11 01 00. The cases sit on both sides of each switch.
  const StringCase cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {65534, {0xFF, 0xFE, 0xFF}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    std::string s(c.length, 'x');
    // A running alphabet instead of one repeated letter, so that a shifted or swapped piece of the
    // text would show.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
    auto bytes = Store([&](CArchive& ar) { ar << s; });
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.length;
    EXPECT_EQ(0, std::memcmp(bytes.data() + c.prefix.size(), s.data(), s.size()));

    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    std::string back;
    ar >> back;
    EXPECT_EQ(back, s) << c.length;
  }
}

TEST(Archive, CountForms) {
  auto bytes = Store([](CArchive& ar) {
    ar.WriteCount(3);
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0xFFFF);
  });
  // 0xFFFE is the last count that fits in 16 bits; 0xFFFF is the escape, so the count 0xFFFF
  // itself needs the escape and then 32 bits.
  std::vector<uint8_t> want = {3, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  EXPECT_EQ(bytes, want);
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  EXPECT_EQ(ar.ReadCount(), 3u);
  EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
  EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
}

TEST(Archive, ObjectGraphBytesAndBackReferences) {
  auto* root = new TNode;
  root->value = 7;
  auto* a = new TNode;
  a->value = 8;
  auto* b = new TNode;
  b->value = 9;
  root->kids = {a, b};
  a->peer = b;     // a second write of b: a back-reference
  b->peer = root;  // and of the root
  auto bytes = Store([&](CArchive& ar) { ar << root; });
  delete root;

  // Classes and objects share one numbering, and the high bit marks a class: 0x8001 is "an object
  // of class 1", while 0x0002 is object 2 itself. The root must have its index before its contents
  // are read, since b refers to it from inside them.
  std::vector<uint8_t> want = {
      0xFF, 0xFF, 0x03, 0x00, 0x05, 0x00, 'T', 'N', 'o', 'd', 'e',  // new class, index 1
      7, 0, 0, 0, 2, 0,                                             // root = index 2
      0x01, 0x80, 8, 0, 0, 0, 0, 0,                                  // a (index 3), known class
      0x01, 0x80, 9, 0, 0, 0, 0, 0,                                  // b (index 4), inside a.peer
      0x02, 0x00,                                                    // b.peer -> root
      0x04, 0x00,                                                    // root.kids[1] -> b
      0x00, 0x00,                                                    // root.peer null
  };
  EXPECT_EQ(bytes, want);

  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  TNode* back = nullptr;
  ar >> back;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value, 7);
  ASSERT_EQ(back->kids.size(), 2u);
  TNode* a2 = back->kids[0];
  TNode* b2 = a2->peer;
  EXPECT_EQ(a2->value, 8);
  EXPECT_EQ(b2->value, 9);
  EXPECT_EQ(b2->peer, back);
  EXPECT_EQ(back->peer, nullptr);
  // a stored b inside its peer field, so the root's second kid is the same b
  EXPECT_EQ(back->kids[1], b2);
  delete back;
  EXPECT_EQ(TNode::live, 0);
}

TEST(Archive, BigIndexForm) {
  // Fill the index space past 0x7FFE with objects, then refer back to one.
  std::vector<TOther*> many(0x8000);
  for (auto& p : many) p = new TOther;
  auto bytes = Store([&](CArchive& ar) {
    for (auto* p : many) ar << p;
    ar << many.back();
  });
  // last object has index 0x8001 (class took index 1): 0x7FFF then 32-bit
  ASSERT_GE(bytes.size(), 6u);
  // Written in 16 bits, index 0x8001 would read as the tag for a new object of class 1, hence the
  // escape 0x7FFF and the 32-bit form.
  std::vector<uint8_t> tail(bytes.end() - 6, bytes.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  std::vector<CObject*> back;
  for (size_t i = 0; i < many.size(); ++i) back.push_back(ar.ReadObject(nullptr));
  // The back-reference yields the pointer already held, so it is not added to back, which would
  // delete it twice.
  EXPECT_EQ(ar.ReadObject(nullptr), back.back());
  for (auto* p : back) delete p;
  for (auto* p : many) delete p;
}

TEST(Archive, DamagedStreamsRaiseAndLeaveNothingBuilt) {
  auto* root = new TNode;
  root->value = 1;
  root->kids = {new TNode, new TNode};
  auto good = Store([&](CArchive& ar) { ar << root; });
  delete root;
  ASSERT_EQ(TNode::live, 0);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int cause;
  };
  std::vector<uint8_t> unknown = {0xFF, 0xFF, 0x03, 0x00, 0x05, 0x00, 'N', 'o', 'N', 'a', 'm'};
  std::vector<uint8_t> badSchema = good;
  // Bytes 0 and 1 are the new-class tag; byte 2 is the low byte of the schema, turned from 3 into
  // 4.
  badSchema[2] = 0x04;
  std::vector<uint8_t> badIndex = {0x09, 0x00};
  std::vector<uint8_t> badClassIndex = {0x05, 0x80};
  std::vector<Case> cases = {
      {"unknown class name", unknown, CArchiveException::badClass},
      {"schema differs", badSchema, CArchiveException::badSchema},
      {"object index never seen", badIndex, CArchiveException::badIndex},
      {"class index never seen", badClassIndex, CArchiveException::badIndex},
  };
  for (size_t cut = 1; cut < good.size(); ++cut)
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut),
                     CArchiveException::endOfFile});

  for (const auto& c : cases) {
    CMemFile in(c.bytes.data(), c.bytes.size());
    CArchive ar(&in, CArchive::load);
    TNode* back = nullptr;
    try {
      ar >> back;
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause) << c.what << " at " << c.bytes.size();
    }
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(TNode::live, 0) << c.what << " at " << c.bytes.size();
  }
}

TEST(Archive, WrongClassRequestedIsRefused) {
  auto* o = new TOther;
  auto bytes = Store([&](CArchive& ar) { ar << o; });
  delete o;
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  TNode* n = nullptr;
  try {
    ar >> n;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badClass);
  }
}

TEST(Archive, HugeStringLengthInDamagedFileIsRefusedBeforeAllocating) {
  // After the two escapes the length reads 0x7FFFFFFF, yet only two bytes of text follow.
  std::vector<uint8_t> bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  std::string s = "kept";
  EXPECT_THROW(ar >> s, CArchiveException);
  EXPECT_EQ(s, "kept");
}

TEST(Archive, DirectionIsChecked) {
  CMemFile f;
  CArchive ar(&f, CArchive::load);
  try {
    ar << static_cast<uint16_t>(1);
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
  }
}

TEST(Archive, ListOfObjectsRoundTrip) {
  CObList list;
  TOther a, b;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&a);
  auto bytes = Store([&](CArchive& ar) { ar << &list; });
  CMemFile in(bytes.data(), bytes.size());
  CArchive ar(&in, CArchive::load);
  CObList* back = nullptr;
  ar >> back;
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetCount(), 3);
  POSITION p = back->GetHeadPosition();
  CObject* x = back->GetNext(p);
  CObject* y = back->GetNext(p);
  CObject* z = back->GetNext(p);
  EXPECT_EQ(x, z);
  EXPECT_NE(x, y);
  EXPECT_TRUE(x->IsKindOf(RUNTIME_CLASS(TOther)));
  // The list does not own its elements, so they are freed here; z is x again and must not be
  // deleted a second time.
  delete x;
  delete y;
  delete back;
}

}  // namespace

// Back pointers: only null or an object already read may stand there.
TEST(Archive, ObjectReferenceAcceptsOnlyObjectsAlreadyRead) {
  auto* node = new TNode;
  auto bytes = Store([&](CArchive& ar) {
    EXPECT_FALSE(ar.IsStored(node));
    ar << node;
    EXPECT_TRUE(ar.IsStored(node));
    ar << node << static_cast<CObject*>(nullptr);
  });
  delete node;
  {
    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    TNode* first = nullptr;
    ar >> first;
    EXPECT_EQ(ar.ReadObjectReference(RUNTIME_CLASS(TNode)), first);
    EXPECT_EQ(ar.ReadObjectReference(nullptr), nullptr);
    delete first;
  }
  {
    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    // The first object is new: refused, and nothing is made.
    EXPECT_THROW(ar.ReadObjectReference(nullptr), CArchiveException);
    EXPECT_EQ(TNode::live, 0);
  }
  {
    CMemFile in(bytes.data(), bytes.size());
    CArchive ar(&in, CArchive::load);
    TNode* first = nullptr;
    ar >> first;
    // The reference does name an object already read, but a TNode is no TOther, so it is refused.
    // The first node was handed over before that and stays the caller's to delete.
    EXPECT_THROW(ar.ReadObjectReference(RUNTIME_CLASS(TOther)), CArchiveException);
    delete first;
  }
}
