/*
 * Implements a chained hash table from strings to untyped pointers, a reader for comma-separated
 * fields, and a registry from 16-bit ids to lists of bindings. Hashing folds ASCII letters to
 * upper case, so one bucket chain serves both exact and case-insensitive searches. The bucket
 * array is made on the first insertion and entries are separate nodes, so a value cell keeps its
 * address when the table is resized. The map deletes its nodes but not what their values point to.
 */
#include "qvstrmap.h"

#include <new>

#include "qvexcept.h"

IMPLEMENT_DYNAMIC(CQvMapStringToPtr, CObject)

namespace {
inline unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
}  // namespace

// For example, "ab" folds to 65 and 66, giving 65 * 33 + 66 = 2211, which is bucket 1 of the
// default 17.
uint16_t CQvMapStringToPtr::HashKey(const char* key) {
  uint16_t h = 0;
  if (key)
    while (*key) h = static_cast<uint16_t>(h * 33u + Upper(static_cast<unsigned char>(*key++)));
  return h;
}

// The same folding as the hash, so equal-ignoring-case keys share a bucket.
bool CQvMapStringToPtr::EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(static_cast<unsigned char>(a[i])) != Upper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

CQvMapStringToPtr::CQvMapStringToPtr(int blockSize) : m_nBlockSize(blockSize) {}

CQvMapStringToPtr::~CQvMapStringToPtr() { RemoveAll(); }

void CQvMapStringToPtr::InitHashTable(unsigned size) {
  // The size is kept in 16 bits: 65536 would be stored as 0, and the next modulo would divide by
  // zero.
  if (size == 0 || size > 0xFFFF) QvThrowInternalError("a string map hash table size outside 1 to 65535");
  auto** table = new CAssoc*[size]();
  if (m_pHashTable) {
    for (unsigned b = 0; b < m_nHashTableSize; ++b) {
      for (CAssoc* a = m_pHashTable[b]; a;) {
        CAssoc* next = a->pNext;
        // Entries are relinked, not copied, so nothing can throw once the new array exists. The
        // stored bucket is renewed too, because GetNextAssoc continues from it.
        unsigned nb = HashKey(a->key.c_str()) % size;
        a->nHashValue = static_cast<uint16_t>(nb);
        a->pNext = table[nb];
        table[nb] = a;
        a = next;
      }
    }
    delete[] m_pHashTable;
  }
  m_pHashTable = table;
  m_nHashTableSize = static_cast<uint16_t>(size);
}

void CQvMapStringToPtr::RemoveAll() {
  if (m_pHashTable) {
    for (unsigned b = 0; b < m_nHashTableSize; ++b)
      for (CAssoc* a = m_pHashTable[b]; a;) {
        CAssoc* next = a->pNext;
        delete a;
        a = next;
      }
    delete[] m_pHashTable;
  }
  m_pHashTable = nullptr;
  m_nCount = 0;
}

CQvMapStringToPtr::CAssoc* CQvMapStringToPtr::GetAssocAt(const std::string& key, unsigned& bucket,
                                                         bool exact) const {
  // The bucket is set even without a table or a match, because SetAtRef links its new entry there.
  bucket = HashKey(key.c_str()) % m_nHashTableSize;
  if (!m_pHashTable) return nullptr;
  for (CAssoc* a = m_pHashTable[bucket]; a; a = a->pNext)
    if (exact ? a->key == key : EqualNoCase(a->key, key)) return a;
  return nullptr;
}

int CQvMapStringToPtr::Lookup(const std::string& key, void*& value, bool exact) const {
  unsigned bucket;
  CAssoc* a = GetAssocAt(key, bucket, exact);
  if (!a) return 0;
  value = a->value;
  return 1;
}

void*& CQvMapStringToPtr::SetAtRef(const std::string& key, bool exact) {
  unsigned bucket;
  if (CAssoc* a = GetAssocAt(key, bucket, exact)) {
    // Only letter case can differ here, so the new spelling hashes to the same bucket and the
    // entry stays in its chain.
    if (a->key != key) a->key = key;
    return a->value;
  }
  if (!m_pHashTable) InitHashTable(m_nHashTableSize);
  CAssoc* a = NewAssoc();
  a->key = key;
  a->nHashValue = static_cast<uint16_t>(bucket);
  a->pNext = m_pHashTable[bucket];
  m_pHashTable[bucket] = a;
  return a->value;
}

void*& CQvMapStringToPtr::SetAtRefExact(const std::string& key) {
  unsigned bucket;
  // An exact match comes first: with "AB" and "Ab" both stored, asking for "Ab" must not rename
  // "AB", which the case-insensitive search could meet first.
  if (CAssoc* a = GetAssocAt(key, bucket, true)) return a->value;
  return SetAtRef(key, false);
}

void CQvMapStringToPtr::SetAt(const std::string& key, void* value, bool exact) {
  SetAtRef(key, exact) = value;
}

int CQvMapStringToPtr::RemoveKey(const std::string& key) {
  if (!m_pHashTable) return 0;
  unsigned bucket = HashKey(key.c_str()) % m_nHashTableSize;
  for (CAssoc** p = &m_pHashTable[bucket]; *p; p = &(*p)->pNext) {
    if ((*p)->key == key) {
      CAssoc* a = *p;
      *p = a->pNext;
      FreeAssoc(a);
      return 1;
    }
  }
  return 0;
}

void* CQvMapStringToPtr::GetNextAssoc(POSITION& pos, std::string& key, void*& value) const {
  auto first = [this](unsigned from) -> CAssoc* {
    for (unsigned b = from; m_pHashTable && b < m_nHashTableSize; ++b)
      if (m_pHashTable[b]) return m_pHashTable[b];
    return nullptr;
  };
  CAssoc* a = pos == BEFORE_START_POSITION ? first(0) : reinterpret_cast<CAssoc*>(pos);
  if (!a) {
    pos = nullptr;
    value = nullptr;
    return nullptr;
  }
  key = a->key;
  value = a->value;
  // The following position is fixed before returning, so the caller may remove the entry just
  // returned, but not the one pos now names.
  CAssoc* next = a->pNext ? a->pNext : first(a->nHashValue + 1u);
  pos = reinterpret_cast<POSITION>(next);
  return value;
}

CQvMapStringToPtr::CAssoc* CQvMapStringToPtr::NewAssoc() {
  auto* a = new CAssoc{nullptr, 0, std::string(), nullptr};
  ++m_nCount;
  return a;
}

void CQvMapStringToPtr::FreeAssoc(CAssoc* assoc) {
  delete assoc;
  --m_nCount;
}

// ---------------------------------------------------------------- list fields

int QvPopListField(std::string& dest, int append, int quotes, std::string& source) {
  // Dest and source stay untouched until the whole field has parsed, so a failure changes neither.
  // With quotes set, the source "a,b" , c yields a,b and leaves a blank and c. An empty source
  // answers 1 with an empty field, so callers must test for the end themselves.
  size_t i = 0;
  while (i < source.size() && (source[i] == ' ' || source[i] == '\t')) ++i;
  std::string field;
  size_t rest;
  if (quotes && i < source.size() && (source[i] == '"' || source[i] == '\'')) {
    char q = source[i];
    size_t close = source.find(q, i + 1);
    if (close == std::string::npos) return 0;
    field = source.substr(i + 1, close - i - 1);
    size_t j = close + 1;
    while (j < source.size() && (source[j] == ' ' || source[j] == '\t')) ++j;
    if (j < source.size()) {
      if (source[j] != ',') return 0;
      ++j;
    }
    rest = j;
  } else {
    size_t comma = source.find(',', i);
    size_t end = comma == std::string::npos ? source.size() : comma;
    field = source.substr(i, end - i);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    rest = comma == std::string::npos ? source.size() : comma + 1;
  }
  if (append) dest += field;
  else dest = field;
  source.erase(0, rest);
  return 1;
}

// ---------------------------------------------------------------- command bindings

void QvInitCommandBindings(CMapWordToPtr* storage) { new (storage) CMapWordToPtr(10); }

// Only the map's destructor runs; the storage stays with the caller and needs
// QvInitCommandBindings before it is used again.
void QvFreeCommandBindings(CMapWordToPtr* registry) {
  if (!registry) return;
  for (POSITION pos = registry->GetStartPosition(); pos;) {
    uint16_t id;
    void* list;
    registry->GetNextAssoc(pos, id, list);
    // The map holds plain pointers, so the lists are deleted here, before RemoveAll drops the
    // cells.
    delete static_cast<CQvObList*>(list);
  }
  registry->RemoveAll();
  registry->~CMapWordToPtr();
}

int AddCommandBinding(uint16_t id, CQvObject* binding, CMapWordToPtr* registry) {
  if (!binding || !registry) return 0;
  void*& cell = (*registry)[id];
  if (!cell) cell = new CQvObList(10);
  static_cast<CQvObList*>(cell)->AddTail(binding);
  return 1;
}

// The list stays owned by the registry. A null list argument just asks whether the id has
// bindings.
int FindCommandBindings(uint16_t id, CQvObList** list, CMapWordToPtr* registry) {
  if (list) *list = nullptr;
  if (!registry || registry->IsEmpty()) return 0;
  void* found = nullptr;
  if (!registry->Lookup(id, found) || !found) return 0;
  if (list) *list = static_cast<CQvObList*>(found);
  return 1;
}
