// Damaged archives: objects, strings, counts and every serializable
// collection, read from mutated copies of what the archive itself wrote.
// Each read either succeeds or raises an archive exception of a damaged
// stream; nothing leaks, and a collection that refuses keeps what it held.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "archive.h"
#include "bytemutator.h"
#include "collections.h"
#include "fnode.h"

namespace {

using vexo::testing::ByteMutator;
using vexo::testing::Bytes;

Bytes Store(const std::function<void(CArchive&)>& fn) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    fn(ar);
    ar.Close();
  }
  return f.Detach();
}

bool DamagedStreamCause(int cause) {
  return cause == CArchiveException::endOfFile || cause == CArchiveException::badIndex ||
         cause == CArchiveException::badClass || cause == CArchiveException::badSchema;
}

// Reads every mutant of every seed; read answers a text of what it built,
// compared with the text of the same collection before a refused read.
struct Outcome {
  size_t accepted = 0, refused = 0;
};
Outcome ReadMutants(const std::vector<Bytes>& seeds, size_t perSeed, uint32_t seed,
                    const std::function<bool(CArchive&)>& read) {
  ByteMutator mutator(seed);
  Outcome out;
  for (size_t s = 0; s < seeds.size(); ++s) {
    for (auto& m : mutator.Mutate(seeds[s], perSeed)) {
      SCOPED_TRACE("seed " + std::to_string(s) + ": " + m.how);
      CMemFile f(m.bytes.data(), m.bytes.size());
      CArchive ar(&f, CArchive::load);
      bool ok = false;
      try {
        ok = read(ar);
        ++out.accepted;
      } catch (const CArchiveException& e) {
        EXPECT_TRUE(DamagedStreamCause(e.m_cause)) << e.m_cause;
        ++out.refused;
        ok = true;
      }
      EXPECT_TRUE(ok);
      EXPECT_EQ(FNode::live, 0);
      if (FNode::live != 0 || ::testing::Test::HasFailure()) return out;
    }
  }
  return out;
}

TEST(ArchiveDamaged, ObjectGraphs) {
  std::vector<Bytes> seeds;
  for (int depth : {0, 1, 3}) {
    FNode* g = Graph(depth + 1, depth);
    seeds.push_back(Store([&](CArchive& ar) { ar << g << g->peer; }));
    delete g;
  }
  // Two graphs in one stream: the second refers to the class and a node of
  // the first.
  FNode* a = Graph(4, 1);
  FNode* b = Graph(5, 1);
  b->peer = a->kids[1];
  seeds.push_back(Store([&](CArchive& ar) { ar << a << b; }));
  delete a;
  delete b;

  Outcome o = ReadMutants(seeds, 900, 0x5EED0001u, [](CArchive& ar) {
    DeleteRoots(ReadTwoNodes(ar));
    return true;
  });
  EXPECT_GT(o.accepted, 0u);
  EXPECT_GT(o.refused, o.accepted);
}

TEST(ArchiveDamaged, StringsAndCounts) {
  std::vector<Bytes> seeds;
  seeds.push_back(Store([](CArchive& ar) {
    ar << std::string() << std::string(254, 'a') << std::string(255, 'b');
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0x10000);
  }));
  seeds.push_back(Store([](CArchive& ar) { ar << std::string("short") << std::string(300, 'c'); }));
  ReadMutants(seeds, 1500, 0x5EED0002u, [](CArchive& ar) {
    std::string s;
    for (int k = 0; k < 3 && ar.BytesLeft() > 0; ++k) {
      ar >> s;
      EXPECT_LE(s.size(), 0xFFFFu);
    }
    if (ar.BytesLeft() > 0) ar.ReadCount();
    return true;
  });
}

// A refused read leaves the collection as it was; an accepted one gives
// what the stream held. Old contents: one entry the stream never has.
template <class C>
void ExpectValueCollectionKept(const std::vector<Bytes>& seeds, uint32_t seed,
                               const std::function<void(C&)>& fillOld,
                               const std::function<std::string(const C&)>& text) {
  C before;
  fillOld(before);
  const std::string old = text(before);
  ReadMutants(seeds, 1000, seed, [&](CArchive& ar) {
    C c;
    fillOld(c);
    try {
      c.Serialize(ar);
    } catch (const CArchiveException&) {
      EXPECT_EQ(text(c), old);
      throw;
    }
    return true;
  });
}

TEST(ArchiveDamaged, ValueCollectionsKeepTheirContentsWhenRefused) {
  std::vector<Bytes> strings;
  {
    CStringArray a;
    for (const char* s : {"alpha", "", "gamma gamma", "δ"}) a.Add(s);
    a.Add(std::string(260, 'x'));
    strings.push_back(Store([&](CArchive& ar) { a.Serialize(ar); }));
  }
  ExpectValueCollectionKept<CStringArray>(
      strings, 0x5EED0003u, [](CStringArray& a) { a.Add("old"); },
      [](const CStringArray& a) {
        std::string t;
        for (int i = 0; i < a.GetSize(); ++i) t += a.GetAt(i) + "|";
        return t;
      });
  ExpectValueCollectionKept<CStringList>(
      strings, 0x5EED0004u, [](CStringList& l) { l.AddTail("old"); },
      [](const CStringList& l) {
        std::string t;
        for (POSITION p = l.GetHeadPosition(); p;) t += l.GetNext(p) + "|";
        return t;
      });

  std::vector<Bytes> words;
  {
    CDWordArray d;
    for (uint32_t v : {1u, 0xFFFFFFFFu, 7u, 0x12345678u}) d.Add(v);
    words.push_back(Store([&](CArchive& ar) { d.Serialize(ar); }));
  }
  auto numbers = [](const auto& a) {
    std::string t;
    for (int i = 0; i < a.GetSize(); ++i) t += std::to_string(a.GetAt(i)) + "|";
    return t;
  };
  ExpectValueCollectionKept<CDWordArray>(words, 0x5EED0005u, [](CDWordArray& a) { a.Add(99); },
                                         numbers);
  ExpectValueCollectionKept<CWordArray>(words, 0x5EED0006u, [](CWordArray& a) { a.Add(99); },
                                        numbers);
  ExpectValueCollectionKept<CByteArray>(words, 0x5EED0007u, [](CByteArray& a) { a.Add(99); },
                                        numbers);

  std::vector<Bytes> maps;
  {
    CMapStringToString m;
    m.SetAt("Paths", "/usr/share");
    m.SetAt("", "empty key");
    m.SetAt("k", std::string(280, 'v'));
    maps.push_back(Store([&](CArchive& ar) { m.Serialize(ar); }));
  }
  ExpectValueCollectionKept<CMapStringToString>(
      maps, 0x5EED0008u, [](CMapStringToString& m) { m.SetAt("old", "kept"); },
      [](const CMapStringToString& m) {
        std::string t;
        std::set<std::string> items;
        for (POSITION p = m.GetStartPosition(); p;) {
          std::string k, v;
          m.GetNextAssoc(p, k, v);
          items.insert(k + "=" + v);
        }
        for (const auto& i : items) t += i + "|";
        return t;
      });
}

// Collections of objects do not own them, but what a refused read made has
// no owner: the read frees it and leaves the collection as it was, so that
// after a refusal nothing is live and the collection holds its old contents.
TEST(ArchiveDamaged, ObjectCollectionsLeaveNothingUnowned) {
  FNode* a = Graph(2, 1);
  FNode* b = Graph(3, 0);
  b->peer = a;
  Bytes list = Store([&](CArchive& ar) {
    CObList l;
    l.AddTail(a);
    l.AddTail(b);
    l.AddTail(nullptr);
    l.AddTail(a);  // the same object again: a back-reference
    l.Serialize(ar);
  });
  Bytes strMap = Store([&](CArchive& ar) {
    CMapStringToOb m;
    m.SetAt("a", a);
    m.SetAt("b", b);
    m.Serialize(ar);
  });
  Bytes wordMap = Store([&](CArchive& ar) {
    CMapWordToOb m;
    m.SetAt(1, a);
    m.SetAt(0xFFFF, b);
    m.Serialize(ar);
  });
  delete a;
  delete b;

  // each answers what the collection holds and frees it; a refused read
  // must have left it empty and every node freed already.
  auto listHeld = [](CArchive& ar, auto& c, auto&& each) {
    try {
      c.Serialize(ar);
    } catch (const CArchiveException&) {
      EXPECT_EQ(FNode::live, 0) << "a refused read leaves nothing unowned";
      EXPECT_EQ(each(), 0u) << "a refused read adds nothing";
      throw;
    }
    each();
    return true;
  };
  ReadMutants({list}, 1200, 0x5EED0009u, [&](CArchive& ar) {
    CObList l;
    return listHeld(ar, l, [&] {
      std::vector<CObject*> held;
      for (POSITION p = l.GetHeadPosition(); p;) held.push_back(l.GetNext(p));
      DeleteRoots(held);
      return held.size();
    });
  });
  ReadMutants({list}, 1200, 0x5EED000Au, [&](CArchive& ar) {
    CObArray v;
    return listHeld(ar, v, [&] {
      std::vector<CObject*> held;
      for (int i = 0; i < v.GetSize(); ++i) held.push_back(v.GetAt(i));
      DeleteRoots(held);
      return held.size();
    });
  });
  ReadMutants({strMap}, 1200, 0x5EED000Bu, [&](CArchive& ar) {
    CMapStringToOb m;
    return listHeld(ar, m, [&] {
      std::vector<CObject*> held;
      for (POSITION p = m.GetStartPosition(); p;) {
        std::string k;
        CObject* o;
        m.GetNextAssoc(p, k, o);
        held.push_back(o);
      }
      DeleteRoots(held);
      return held.size();
    });
  });
  ReadMutants({wordMap}, 1200, 0x5EED000Cu, [&](CArchive& ar) {
    CMapWordToOb m;
    return listHeld(ar, m, [&] {
      std::vector<CObject*> held;
      for (POSITION p = m.GetStartPosition(); p;) {
        uint16_t k;
        CObject* o;
        m.GetNextAssoc(p, k, o);
        held.push_back(o);
      }
      DeleteRoots(held);
      return held.size();
    });
  });
}

}  // namespace

// Collections of collections, refused in their last element: what the inner
// reads made and handed over to the inner collections is freed with them,
// down to the innermost node.
TEST(ArchiveDamaged, AnArrayInAnArrayInAnArrayRefusedHalfWayFreesWhatItMade) {
  auto nested = [] {
    auto* inner = new CObArray;
    inner->Add(Graph(1, 0));
    auto* middle = new CObArray;
    middle->Add(inner);
    return middle;
  };
  auto freeNested = [](CObject* o) {
    auto* middle = static_cast<CObArray*>(o);
    auto* inner = static_cast<CObArray*>(middle->GetAt(0));
    delete inner->GetAt(0);
    delete inner;
    delete middle;
  };
  struct Row {
    const char* what;
    std::function<Bytes()> store;
    std::function<size_t(CArchive&)> read;  // answers how many it holds after a refusal
  } rows[] = {
      {"array",
       [&] {
         CObArray outer;
         outer.Add(nested());
         outer.Add(Graph(2, 0));
         Bytes b = Store([&](CArchive& ar) { outer.Serialize(ar); });
         freeNested(outer.GetAt(0));
         delete outer.GetAt(1);
         return b;
       },
       [](CArchive& ar) {
         CObArray outer;
         try {
           outer.Serialize(ar);
         } catch (const CArchiveException&) {
           return static_cast<size_t>(outer.GetSize());
         }
         ADD_FAILURE() << "the cut stream was read";
         return size_t{99};
       }},
      {"list",
       [&] {
         CObList outer;
         outer.AddTail(nested());
         outer.AddTail(Graph(2, 0));
         Bytes b = Store([&](CArchive& ar) { outer.Serialize(ar); });
         freeNested(outer.GetHead());
         delete outer.GetTail();
         return b;
       },
       [](CArchive& ar) {
         CObList outer;
         try {
           outer.Serialize(ar);
         } catch (const CArchiveException&) {
           return static_cast<size_t>(outer.GetCount());
         }
         ADD_FAILURE() << "the cut stream was read";
         return size_t{99};
       }},
  };
  for (const Row& row : rows) {
    Bytes bytes = row.store();
    ASSERT_EQ(FNode::live, 0) << row.what;
    // Cut inside the last node: the nested arrays were read whole before.
    bytes.resize(bytes.size() - 3);
    CMemFile f(bytes.data(), bytes.size());
    CArchive ar(&f, CArchive::load);
    EXPECT_EQ(row.read(ar), 0u) << row.what;
    EXPECT_EQ(FNode::live, 0) << row.what << ": the innermost node was freed";
  }
}

namespace {

// Streams the mutation runs found mishandled, with what reading them gives.
TEST(ArchiveDamaged, FoundCasesGiveTheirCause) {
  const Bytes fnodeClass = {0xFF, 0xFF, 0x02, 0x00, 0x05, 0x00, 'F', 'N', 'o', 'd', 'e'};
  auto node = [](int32_t v) {
    return Bytes{static_cast<uint8_t>(v), 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00};
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    int cause;
  } cases[] = {
      // The same key twice: the first object would be lost to its owner.
      {"string key twice",
       join({{0x02, 0x00, 0x01, 'a'}, fnodeClass, node(1), {0x01, 'a', 0x01, 0x80}, node(2)}),
       CArchiveException::badIndex},
      {"word key twice",
       join({{0x02, 0x00, 0x07, 0x00}, fnodeClass, node(1), {0x07, 0x00, 0x01, 0x80}, node(2)}),
       CArchiveException::badIndex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMemFile f(c.bytes.data(), c.bytes.size());
    CArchive ar(&f, CArchive::load);
    std::vector<CObject*> held;
    int cause = -1;
    if (c.bytes[2] == 0x01) {
      CMapStringToOb m;
      m.SetAt("kept", nullptr);
      try {
        m.Serialize(ar);
      } catch (const CArchiveException& e) {
        cause = e.m_cause;
      }
      CObject* o = nullptr;
      EXPECT_TRUE(m.Lookup("kept", o));
      EXPECT_FALSE(m.Lookup("a", o)) << "the refused read adds nothing";
      EXPECT_EQ(m.GetCount(), 1);
    } else {
      CMapWordToOb m;
      try {
        m.Serialize(ar);
      } catch (const CArchiveException& e) {
        cause = e.m_cause;
      }
      EXPECT_EQ(m.GetCount(), 0) << "the refused read adds nothing";
    }
    EXPECT_EQ(cause, c.cause);
    EXPECT_EQ(FNode::live, 0) << "the object read before the damage was freed by the read";
  }
}

}  // namespace
