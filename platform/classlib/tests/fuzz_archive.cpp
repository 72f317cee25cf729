// Fuzz target of the archive reader: object graphs and every serializable
// collection of the class library. The first byte picks the reader, the rest
// is the stream. Each read is whole or refused as a damaged stream; a refused
// collection keeps what it held and leaves no object unowned; what is read
// writes back to a stream that reads the same again.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "collections.h"
#include "fnode.h"
#include "fuzztarget.h"

namespace {

// Runs a writer over a storing archive and returns the bytes it made. The archive is closed before
// Detach takes the buffer out of the file.
std::string Store(const std::function<void(CArchive&)>& write) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    write(ar);
    ar.Close();
  }
  std::vector<uint8_t> bytes = f.Detach();
  return std::string(bytes.begin(), bytes.end());
}

// The causes a damaged stream may be refused with. A refusal with another cause fails the check in
// the input function.
bool DamageCause(int cause) {
  return cause == CArchiveException::endOfFile || cause == CArchiveException::badIndex ||
         cause == CArchiveException::badClass || cause == CArchiveException::badSchema;
}

// A node graph as text, to compare what was read with what it writes.
void Describe(const FNode* n, std::string& out, std::set<const FNode*>& seen) {
  if (!n) {
    out += "-";
    return;
  }
  // A node met before is written as its value only. This ends the recursion on cycles, which Graph
  // makes on purpose: a kid's peer is its own root.
  if (!seen.insert(n).second) {
    out += "@" + std::to_string(n->value);
    return;
  }
  out += "(" + std::to_string(n->value) + " " + n->label + " ";
  for (const FNode* k : n->kids) Describe(k, out, seen);
  out += " peer ";
  Describe(n->peer, out, seen);
  out += ")";
}

// Declared without a body, so a collection type needs a specialization below before ReadValues can
// use it.
template <class C>
std::string Text(const C& c);

template <>
std::string Text(const CStringArray& a) {
  std::string t;
  for (int i = 0; i < a.GetSize(); ++i) t += a.GetAt(i) + "|";
  return t;
}
template <>
std::string Text(const CStringList& l) {
  std::string t;
  for (POSITION p = l.GetHeadPosition(); p;) t += l.GetNext(p) + "|";
  return t;
}
template <>
std::string Text(const CDWordArray& a) {
  std::string t;
  for (int i = 0; i < a.GetSize(); ++i) t += std::to_string(a.GetAt(i)) + "|";
  return t;
}
template <>
std::string Text(const CMapStringToString& m) {
  // The sorted set removes the bucket order from the text, so two maps with the same pairs compare
  // equal however they are laid out.
  std::set<std::string> items;
  for (POSITION p = m.GetStartPosition(); p;) {
    std::string k, v;
    m.GetNextAssoc(p, k, v);
    items.insert(k + "=" + v);
  }
  std::string t;
  for (const auto& i : items) t += i + "|";
  return t;
}

// A value collection: a refused read keeps the old contents; an accepted one
// writes back to what reads the same.
template <class C>
void ReadValues(CArchive& ar, const std::function<void(C&)>& fillOld) {
  C c;
  fillOld(c);
  // Taken before the read, as it is what a refused read must leave in place.
  const std::string old = Text(c);
  try {
    c.Serialize(ar);
  } catch (const CArchiveException&) {
    VEXO_FUZZ_CHECK(Text(c) == old);
    // Passed on so that the input function can check the cause.
    throw;
  }
  const std::string bytes = Store([&](CArchive& out) { c.Serialize(out); });
  CMemFile f(bytes.data(), bytes.size());
  CArchive again(&f, CArchive::load);
  C back;
  back.Serialize(again);
  VEXO_FUZZ_CHECK(Text(back) == Text(c));
}

// An object collection: a refused read adds nothing and frees what it made;
// an accepted one holds what its owner then frees.
template <class C>
void ReadObjects(CArchive& ar, const std::function<std::vector<CObject*>(C&)>& held) {
  C c;
  try {
    c.Serialize(ar);
  } catch (const CArchiveException&) {
    // The collection started empty, so after a refusal it must still be empty, and with no other
    // node alive the live count must be back at 0.
    VEXO_FUZZ_CHECK(held(c).empty());
    VEXO_FUZZ_CHECK(FNode::live == 0);
    throw;
  }
  // The collection may hold one object several times, and kids beside their owners; DeleteRoots
  // sorts that out.
  DeleteRoots(held(c));
}

void ReadGraph(CArchive& ar) {
  std::vector<CObject*> got = ReadTwoNodes(ar);
  std::string before;
  // One set serves both roots, so a reference from the second graph into the first shows as a
  // back-reference.
  std::set<const FNode*> seen;
  for (CObject* o : got) Describe(static_cast<FNode*>(o), before, seen);
  const std::string bytes = Store([&](CArchive& out) { out << got[0] << got[1]; });
  // The first graph is freed before the second read, so the two are compared as text and not node
  // by node.
  DeleteRoots(got);
  CMemFile f(bytes.data(), bytes.size());
  CArchive again(&f, CArchive::load);
  std::vector<CObject*> back = ReadTwoNodes(again);
  std::string after;
  // New nodes may get the addresses of the freed ones and would then pass for nodes already seen.
  seen.clear();
  for (CObject* o : back) Describe(static_cast<FNode*>(o), after, seen);
  DeleteRoots(back);
  VEXO_FUZZ_CHECK(after == before);
}

std::vector<CObject*> ListHeld(CObList& l) {
  std::vector<CObject*> held;
  for (POSITION p = l.GetHeadPosition(); p;) held.push_back(l.GetNext(p));
  return held;
}
std::vector<CObject*> ArrayHeld(CObArray& a) {
  std::vector<CObject*> held;
  for (int i = 0; i < a.GetSize(); ++i) held.push_back(a.GetAt(i));
  return held;
}
template <class Map, class Key>
std::vector<CObject*> MapHeld(Map& m) {
  std::vector<CObject*> held;
  for (POSITION p = m.GetStartPosition(); p;) {
    Key k;
    CObject* o;
    m.GetNextAssoc(p, k, o);
    held.push_back(o);
  }
  return held;
}

// The values are the first byte of an input, so reordering them changes what existing inputs mean.
// The last entry is the number of readers: with 9 of them, a first byte of 10 picks 10 % 9 = 1,
// the list.
enum Reader : uint8_t { graph, list, array, stringMap, wordMap, strings, stringList, words, texts, readers };

void Read(Reader reader, CArchive& ar) {
  switch (reader) {
    case graph: return ReadGraph(ar);
    case list: return ReadObjects<CObList>(ar, ListHeld);
    case array: return ReadObjects<CObArray>(ar, ArrayHeld);
    case stringMap: return ReadObjects<CMapStringToOb>(ar, MapHeld<CMapStringToOb, std::string>);
    case wordMap: return ReadObjects<CMapWordToOb>(ar, MapHeld<CMapWordToOb, uint16_t>);
    // The value collections start with one entry, so that a refused read has something to lose.
    case strings: return ReadValues<CStringArray>(ar, [](CStringArray& a) { a.Add("old"); });
    case stringList: return ReadValues<CStringList>(ar, [](CStringList& l) { l.AddTail("old"); });
    case words: return ReadValues<CDWordArray>(ar, [](CDWordArray& a) { a.Add(99); });
    case texts:
      return ReadValues<CMapStringToString>(ar, [](CMapStringToString& m) { m.SetAt("old", "kept"); });
    default: return;
  }
}

std::string Seed(Reader reader, const std::function<void(CArchive&)>& write) {
  return std::string(1, static_cast<char>(reader)) + Store(write);
}

}  // namespace

// Builds one valid stream for each reader. The object seeds share the graphs a (1 + 2 + 4 = 7
// nodes) and b (3 nodes), which are deleted once the last of those seeds is written. A peer of b
// lies inside a, so the seeds write a first.
VEXO_FUZZ_SEEDS {
  std::vector<std::string> seeds;
  FNode* a = Graph(4, 2);
  FNode* b = Graph(5, 1);
  b->peer = a->kids[1];
  seeds.push_back(Seed(graph, [&](CArchive& ar) { ar << a << b; }));
  seeds.push_back(Seed(list, [&](CArchive& ar) {
    CObList l;
    l.AddTail(a);
    l.AddTail(b);
    // A null entry and a repeated object, which the reader must take as well.
    l.AddTail(nullptr);
    l.AddTail(a);
    l.Serialize(ar);
  }));
  seeds.push_back(Seed(array, [&](CArchive& ar) {
    CObArray v;
    v.Add(a);
    v.Add(b);
    v.Serialize(ar);
  }));
  seeds.push_back(Seed(stringMap, [&](CArchive& ar) {
    CMapStringToOb m;
    m.SetAt("a", a);
    m.SetAt("b", b);
    m.Serialize(ar);
  }));
  seeds.push_back(Seed(wordMap, [&](CArchive& ar) {
    CMapWordToOb m;
    m.SetAt(1, a);
    m.SetAt(0xFFFF, b);
    m.Serialize(ar);
  }));
  delete a;
  delete b;
  seeds.push_back(Seed(strings, [](CArchive& ar) {
    CStringArray s;
    for (const char* t : {"alpha", "", "gamma gamma"}) s.Add(t);
    s.Add(std::string(300, 'x'));
    s.Serialize(ar);
  }));
  seeds.push_back(Seed(stringList, [](CArchive& ar) {
    CStringList s;
    s.AddTail("one");
    s.AddTail(std::string(254, 'y'));
    s.Serialize(ar);
  }));
  seeds.push_back(Seed(words, [](CArchive& ar) {
    CDWordArray d;
    for (uint32_t v : {1u, 0xFFFFFFFFu, 7u}) d.Add(v);
    d.Serialize(ar);
  }));
  seeds.push_back(Seed(texts, [](CArchive& ar) {
    CMapStringToString m;
    m.SetAt("Paths", "/usr/share");
    m.SetAt("", "empty key");
    m.Serialize(ar);
  }));
  return seeds;
}

VEXO_FUZZ_INPUT(data, size) {
  // Without a first byte there is no reader to pick.
  if (size == 0) return;
  const auto reader = static_cast<Reader>(data[0] % readers);
  CMemFile f(data + 1, size - 1);
  CArchive ar(&f, CArchive::load);
  try {
    Read(reader, ar);
  } catch (const CArchiveException& e) {
    VEXO_FUZZ_CHECK(DamageCause(e.m_cause));
  }
  // Holds after accepted and refused reads alike: whatever was made has been freed by now.
  VEXO_FUZZ_CHECK(FNode::live == 0);
}
