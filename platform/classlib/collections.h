// The class library's collections: lists with node positions, growable
// arrays, and hash maps with the library's hash functions, bucket counts and
// iteration order (bucket by bucket from 0, newest entry first within a
// bucket). Stored files and listings depend on that order, so it is kept.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive.h"
#include "object.h"

// Provides three container templates, a doubly linked list, an array over std::vector and a
// chained hash map, and joins instantiations of them to CObject as named classes. A POSITION is
// the address of a list node or map entry cast to an opaque pointer, and null ends a walk. Loops
// start from a head, tail or start position and pass it to a GetNext-style call, which hands back
// the current element and moves the position on. Removing an element frees its node or entry, but
// whatever a pointer element points to is left to its owner. The Serialize overrides work directly
// on the protected nodes and vectors.
struct __POSITION {};
using POSITION = __POSITION*;
// An all-ones address, distinct from null so that a while (pos) loop is entered. It must not be
// dereferenced; GetNextAssoc swaps it for the first real entry.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1L))

// ---------------------------------------------------------------- lists

template <class T>
class CListT {
 public:
  explicit CListT(int blockSize = 10) : m_nBlockSize(blockSize) {}
  ~CListT() { RemoveAll(); }
  // A memberwise copy would share the nodes, and both destructors would delete them.
  CListT(const CListT&) = delete;
  CListT& operator=(const CListT&) = delete;

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  // The list must not be empty: the end pointers are null then, and these four accessors do not
  // check.
  T& GetHead() { return m_pNodeHead->data; }
  const T& GetHead() const { return m_pNodeHead->data; }
  T& GetTail() { return m_pNodeTail->data; }
  const T& GetTail() const { return m_pNodeTail->data; }

  T RemoveHead() {
    Node* n = m_pNodeHead;
    // The value is moved out first because Unlink deletes the node.
    T v = std::move(n->data);
    Unlink(n);
    return v;
  }
  T RemoveTail() {
    Node* n = m_pNodeTail;
    T v = std::move(n->data);
    Unlink(n);
    return v;
  }

  POSITION AddHead(T v) {
    Node* n = new Node{std::move(v), m_pNodeHead, nullptr};
    // In an empty list the new node is both ends, so the tail is set as well.
    if (m_pNodeHead) m_pNodeHead->prev = n; else m_pNodeTail = n;
    m_pNodeHead = n;
    ++m_nCount;
    return Pos(n);
  }
  POSITION AddTail(T v) {
    Node* n = new Node{std::move(v), nullptr, m_pNodeTail};
    if (m_pNodeTail) m_pNodeTail->next = n; else m_pNodeHead = n;
    m_pNodeTail = n;
    ++m_nCount;
    return Pos(n);
  }
  void AddHead(const CListT& other) {
    // Walking the other list backwards keeps its order: putting {1, 2} ahead of {3} gives 1, 2, 3.
    for (Node* n = other.m_pNodeTail; n; n = n->prev) AddHead(n->data);
  }
  void AddTail(const CListT& other) {
    for (Node* n = other.m_pNodeHead; n; n = n->next) AddTail(n->data);
  }
  void RemoveAll() {
    for (Node* n = m_pNodeHead; n;) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
  POSITION GetTailPosition() const { return Pos(m_pNodeTail); }
  // Answers the element at pos and steps pos past it, to null after the last one. Because pos has
  // already moved on, the element just returned may be removed without breaking the loop. pos must
  // not be null on entry.
  T& GetNext(POSITION& pos) {
    Node* n = At(pos);
    pos = Pos(n->next);
    return n->data;
  }
  const T& GetNext(POSITION& pos) const {
    Node* n = At(pos);
    pos = Pos(n->next);
    return n->data;
  }
  T& GetPrev(POSITION& pos) {
    Node* n = At(pos);
    pos = Pos(n->prev);
    return n->data;
  }
  const T& GetPrev(POSITION& pos) const {
    Node* n = At(pos);
    pos = Pos(n->prev);
    return n->data;
  }
  T& GetAt(POSITION pos) { return At(pos)->data; }
  const T& GetAt(POSITION pos) const { return At(pos)->data; }
  void SetAt(POSITION pos, T v) { At(pos)->data = std::move(v); }
  // The position is dead afterwards, while positions of other nodes stay good.
  void RemoveAt(POSITION pos) { Unlink(At(pos)); }

  POSITION InsertBefore(POSITION pos, T v) {
    if (!pos) return AddHead(std::move(v));
    Node* old = At(pos);
    Node* n = new Node{std::move(v), old, old->prev};
    // The old neighbour must be relinked while old->prev still names it; the next line overwrites
    // that pointer.
    if (old->prev) old->prev->next = n; else m_pNodeHead = n;
    old->prev = n;
    ++m_nCount;
    return Pos(n);
  }
  POSITION InsertAfter(POSITION pos, T v) {
    if (!pos) return AddTail(std::move(v));
    Node* old = At(pos);
    Node* n = new Node{std::move(v), old->next, old};
    if (old->next) old->next->prev = n; else m_pNodeTail = n;
    old->next = n;
    ++m_nCount;
    return Pos(n);
  }

  // The search begins after startAfter, so passing back the last hit finds the next equal element.
  // Null searches from the head.
  POSITION Find(const T& v, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? At(startAfter)->next : m_pNodeHead;
    for (; n; n = n->next)
      if (n->data == v) return Pos(n);
    return nullptr;
  }
  // Walks from the head, so the cost grows with the index: index 2 takes two steps.
  POSITION FindIndex(int index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    Node* n = m_pNodeHead;
    while (index--) n = n->next;
    return Pos(n);
  }

 protected:
  struct Node {
    T data;
    Node* next;
    Node* prev;
  };
  static POSITION Pos(Node* n) { return reinterpret_cast<POSITION>(n); }
  static Node* At(POSITION p) { return reinterpret_cast<Node*>(p); }
  // Closes the gap around n, moving the head or tail pointer when n is at an end, then frees it. n
  // must belong to this list, or the count and end pointers go wrong.
  void Unlink(Node* n) {
    if (n->prev) n->prev->next = n->next; else m_pNodeHead = n->next;
    if (n->next) n->next->prev = n->prev; else m_pNodeTail = n->prev;
    delete n;
    --m_nCount;
  }

  Node* m_pNodeHead = nullptr;
  Node* m_pNodeTail = nullptr;
  int m_nCount = 0;
  int m_nBlockSize;
};

// Holds pointers; never deletes its elements.
class CObList : public CObject, public CListT<CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  explicit CObList(int blockSize = 10) : CListT<CObject*>(blockSize) {}
  // Loading appends to the elements already here. If adding fails partway, the tail is cut back to
  // the former count.
  void Serialize(CArchive& ar) override;
};

class CPtrList : public CObject, public CListT<void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(int blockSize = 10) : CListT<void*>(blockSize) {}
};

class CStringList : public CObject, public CListT<std::string> {
  DECLARE_SERIAL(CStringList)
 public:
  explicit CStringList(int blockSize = 10) : CListT<std::string>(blockSize) {}
  void Serialize(CArchive& ar) override;
};

// ---------------------------------------------------------------- arrays

template <class T>
class CArrayT {
 public:
  int GetSize() const { return static_cast<int>(m_data.size()); }
  // Answers -1 for an empty array, so a loop up to and including it does not run.
  int GetUpperBound() const { return GetSize() - 1; }
  // A negative size counts as 0. Added elements are value-initialised: zero, null or an empty
  // string. Growing may move the data, which invalidates pointers from GetData.
  void SetSize(int newSize, int growBy = -1) {
    if (growBy >= 0) m_nGrowBy = growBy;
    m_data.resize(newSize < 0 ? 0 : static_cast<size_t>(newSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  // Indexes are not checked here or in the accessors below; they must lie in 0..GetSize()-1.
  const T& GetAt(int i) const { return m_data[static_cast<size_t>(i)]; }
  void SetAt(int i, T v) { m_data[static_cast<size_t>(i)] = std::move(v); }
  T& ElementAt(int i) { return m_data[static_cast<size_t>(i)]; }
  T& operator[](int i) { return m_data[static_cast<size_t>(i)]; }
  const T& operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
  T* GetData() { return m_data.data(); }
  const T* GetData() const { return m_data.data(); }

  // With two elements, SetAtGrow(5, v) makes the size 6 and leaves value-initialised elements at 2
  // to 4.
  void SetAtGrow(int i, T v) {
    if (i >= GetSize()) SetSize(i + 1);
    m_data[static_cast<size_t>(i)] = std::move(v);
  }
  int Add(T v) {
    m_data.push_back(std::move(v));
    return GetUpperBound();
  }
  // Answers the index of the first appended element, which is the old size.
  int Append(const CArrayT& other) {
    int old = GetSize();
    m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    return old;
  }
  void Copy(const CArrayT& other) { m_data = other.m_data; }
  void InsertAt(int i, T v, int count = 1) {
    // An index past the end pads the gap first: with two elements, InsertAt(5, v, 2) resizes to 5,
    // then puts v at 5 and 6, for a size of 7.
    if (i >= GetSize()) SetSize(i);
    m_data.insert(m_data.begin() + i, static_cast<size_t>(count), v);
  }
  // The whole range i..i+count-1 must exist; later elements move down by count.
  void RemoveAt(int i, int count = 1) {
    m_data.erase(m_data.begin() + i, m_data.begin() + i + count);
  }

 protected:
  std::vector<T> m_data;
  int m_nGrowBy = 0;
};

class CObArray : public CObject, public CArrayT<CObject*> {
  DECLARE_SERIAL(CObArray)
 public:
  // Loading replaces the contents, unlike the lists, and swaps them in after the whole array has
  // been read.
  void Serialize(CArchive& ar) override;
};
class CPtrArray : public CObject, public CArrayT<void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
class CStringArray : public CObject, public CArrayT<std::string> {
  DECLARE_SERIAL(CStringArray)
 public:
  void Serialize(CArchive& ar) override;
};
class CWordArray : public CObject, public CArrayT<uint16_t> {
  DECLARE_SERIAL(CWordArray)
 public:
  void Serialize(CArchive& ar) override;
};
class CDWordArray : public CObject, public CArrayT<uint32_t> {
  DECLARE_SERIAL(CDWordArray)
 public:
  void Serialize(CArchive& ar) override;
};
class CByteArray : public CObject, public CArrayT<uint8_t> {
  DECLARE_SERIAL(CByteArray)
 public:
  void Serialize(CArchive& ar) override;
};

// ---------------------------------------------------------------- maps

// The library's hash functions, in its 16-bit unsigned arithmetic.
inline unsigned HashKey(const char* key) {
  uint16_t h = 0;
  // Null hashes to 0 like an empty string. Bytes are added as signed values, so 0xFF adds -1
  // whatever the platform's char is. The sum is cut to 16 bits at each step: "ab" gives 97 * 33 +
  // 98 = 3299, bucket 1 of 17.
  if (key)
    while (*key) h = static_cast<uint16_t>(h * 33u + static_cast<unsigned>(static_cast<signed char>(*key++)));
  return h;
}
// Hashing stops at an embedded NUL; keys differing only after it share a bucket and are told apart
// by comparison.
inline unsigned HashKey(const std::string& key) { return HashKey(key.c_str()); }
// Sixteen neighbouring keys share a hash: 0x20 to 0x2F all give 2.
inline unsigned HashKey(uint16_t key) { return static_cast<unsigned>(key) >> 4; }
// The hash comes from the address, so iteration order can differ between runs.
inline unsigned HashKey(const void* key) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(key) >> 4);
}

// The table is either empty or has exactly m_nHashTableSize buckets, and it is made on the first
// insertion. Each bucket heads a singly linked chain of entries.
template <class K, class V>
class CMapT {
 public:
  explicit CMapT(int blockSize = 10) : m_nBlockSize(blockSize) {}
  ~CMapT() { RemoveAll(); }
  CMapT(const CMapT&) = delete;
  CMapT& operator=(const CMapT&) = delete;

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  unsigned GetHashTableSize() const { return m_nHashTableSize; }

  // Sets the bucket count for a map that is still empty (the size takes
  // effect when the table is first made).
  void InitHashTable(unsigned size) {
    // Entries were placed by the current size, so changing it under them would make lookups search
    // the wrong buckets.
    if (m_nCount) return;
    FreeTable();
    // Zero would make the modulo in the bucket calculation divide by zero.
    m_nHashTableSize = size ? size : 17;
  }

  // On a miss value is left untouched; ApplyToMap presets it to null for that reason.
  bool Lookup(const K& key, V& value) const {
    const Assoc* a = Find(key);
    if (!a) return false;
    value = a->value;
    return true;
  }
  // An absent key is inserted with a default value, so use Lookup to test for presence. The
  // reference stays good until that entry is removed, since entries do not move.
  V& operator[](const K& key) {
    if (Assoc* a = Find(key)) return a->value;
    if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
    unsigned b = HashKey(key) % m_nHashTableSize;
    // The new entry goes in front of its chain, which gives the newest-first order within a
    // bucket.
    auto* a = new Assoc{m_table[b], b, key, V()};
    m_table[b] = a;
    ++m_nCount;
    return a->value;
  }
  // Setting an existing key overwrites its value in place, so its place in the iteration order is
  // kept.
  void SetAt(const K& key, V value) { (*this)[key] = std::move(value); }
  bool RemoveKey(const K& key) {
    if (m_table.empty()) return false;
    unsigned b = HashKey(key) % m_nHashTableSize;
    // p points at the link that leads to the entry, so the bucket head and a link inside the chain
    // are changed the same way.
    for (Assoc** p = &m_table[b]; *p; p = &(*p)->next) {
      if ((*p)->key == key) {
        Assoc* a = *p;
        *p = a->next;
        delete a;
        --m_nCount;
        return true;
      }
    }
    return false;
  }
  void RemoveAll() {
    FreeTable();
    m_nCount = 0;
  }

  POSITION GetStartPosition() const { return m_nCount ? BEFORE_START_POSITION : nullptr; }
  // Copies out the current entry and finds the following one before returning. The key just
  // returned may therefore be removed, but removing the entry pos now names would leave it
  // dangling. pos must not be null.
  void GetNextAssoc(POSITION& pos, K& key, V& value) const {
    const Assoc* a = reinterpret_cast<const Assoc*>(pos);
    if (pos == BEFORE_START_POSITION) a = FirstFrom(0);
    key = a->key;
    value = a->value;
    // At the end of the chain in bucket 3 the search resumes at bucket 4; when no later bucket is
    // filled, pos becomes null.
    const Assoc* next = a->next ? a->next : FirstFrom(a->bucket + 1);
    pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
  }

 protected:
  struct Assoc {
    Assoc* next;
    unsigned bucket;
    K key;
    V value;
  };
  const Assoc* FirstFrom(unsigned bucket) const {
    for (unsigned b = bucket; b < m_table.size(); ++b)
      if (m_table[b]) return m_table[b];
    return nullptr;
  }
  Assoc* Find(const K& key) const {
    if (m_table.empty()) return nullptr;
    for (Assoc* a = m_table[HashKey(key) % m_nHashTableSize]; a; a = a->next)
      if (a->key == key) return a;
    return nullptr;
  }
  // Leaves m_nCount alone: RemoveAll resets it, and InitHashTable calls this when it is already 0.
  void FreeTable() {
    for (Assoc* head : m_table)
      for (Assoc* a = head; a;) {
        Assoc* next = a->next;
        delete a;
        a = next;
      }
    m_table.clear();
  }

  std::vector<Assoc*> m_table;
  unsigned m_nHashTableSize = 17;
  int m_nCount = 0;
  int m_nBlockSize;
};

class CMapStringToPtr : public CObject, public CMapT<std::string, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
 public:
  explicit CMapStringToPtr(int blockSize = 10) : CMapT(blockSize) {}
};
class CMapStringToOb : public CObject, public CMapT<std::string, CObject*> {
  DECLARE_SERIAL(CMapStringToOb)
 public:
  explicit CMapStringToOb(int blockSize = 10) : CMapT(blockSize) {}
  // Loading merges into the map: a key already here takes the stream's value and other keys stay.
  // A key repeated within the stream is refused, and a failure while applying restores the former
  // values.
  void Serialize(CArchive& ar) override;
};
class CMapStringToString : public CObject, public CMapT<std::string, std::string> {
  DECLARE_SERIAL(CMapStringToString)
 public:
  explicit CMapStringToString(int blockSize = 10) : CMapT(blockSize) {}
  // Loading merges too, but a key repeated in the stream is accepted and its last value wins.
  void Serialize(CArchive& ar) override;
};
class CMapWordToPtr : public CObject, public CMapT<uint16_t, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
 public:
  explicit CMapWordToPtr(int blockSize = 10) : CMapT(blockSize) {}
};
class CMapWordToOb : public CObject, public CMapT<uint16_t, CObject*> {
  DECLARE_SERIAL(CMapWordToOb)
 public:
  explicit CMapWordToOb(int blockSize = 10) : CMapT(blockSize) {}
  void Serialize(CArchive& ar) override;
};
class CMapPtrToPtr : public CObject, public CMapT<void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
 public:
  explicit CMapPtrToPtr(int blockSize = 10) : CMapT(blockSize) {}
};
class CMapPtrToWord : public CObject, public CMapT<void*, uint16_t> {
  DECLARE_DYNAMIC(CMapPtrToWord)
 public:
  explicit CMapPtrToWord(int blockSize = 10) : CMapT(blockSize) {}
};
