#include "collections.h"

#include <set>
#include <utility>
#include <vector>

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)

// Every stored element takes at least two bytes, so a count larger than
// half of what is left cannot be honest; refusing it early keeps a damaged
// count from driving a huge loop.
static uint32_t ReadCheckedCount(CArchive& ar, unsigned minBytesEach) {
  uint32_t n = ar.ReadCount();
  ar.RequireBytes(static_cast<uint64_t>(n) * minBytesEach);
  return n;
}

namespace {
// The objects one read of a collection made. The collections do not own
// their objects, but what a read made and could not hand over (the stream
// turned out damaged) has no other owner: it is freed again. Objects the
// stream only named belong to whoever held them. The earliest go first: an
// object can hold only objects made before it, so a counted one that a later
// one holds is left to that one's release.
class MadeObjects {
 public:
  MadeObjects(CArchive& ar, uint32_t count) : m_ar(ar) { m_made.reserve(count); }
  ~MadeObjects() {
    for (CObject* ob : m_made) m_ar.DeleteMadeObject(ob);
  }
  MadeObjects(const MadeObjects&) = delete;
  MadeObjects& operator=(const MadeObjects&) = delete;

  CObject* Read(CArchive& ar) {
    bool created = false;
    CObject* ob = ar.ReadObject(nullptr, &created);
    if (created) m_made.push_back(ob);  // reserved: cannot throw
    return ob;
  }
  // Everything read is in the holder now; the archive keeps the list, for
  // a failed read around the holder.
  void HandedOver(const CObject* holder) {
    m_ar.NoteMadeBy(holder, std::move(m_made));
    m_made.clear();
  }

 private:
  CArchive& m_ar;
  std::vector<CObject*> m_made;
};

// Applies what a map read to the map, or, when that fails halfway, takes the
// map back to how it was.
template <class Map, class Key>
void ApplyToMap(Map& map, const std::vector<std::pair<Key, CObject*>>& read) {
  std::vector<std::pair<Key, std::pair<bool, CObject*>>> undo;
  undo.reserve(read.size());
  try {
    for (const auto& [k, ob] : read) {
      CObject* old = nullptr;
      bool had = map.Lookup(k, old);
      undo.push_back({k, {had, old}});
      map.SetAt(k, ob);
    }
  } catch (...) {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      if (it->second.first) map.SetAt(it->first, it->second.second);
      else map.RemoveKey(it->first);
    }
    throw;
  }
}
}  // namespace

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetCount()));
    for (Node* n = m_pNodeHead; n; n = n->next) ar << n->data;
  } else {
    uint32_t n = ReadCheckedCount(ar, 2);
    MadeObjects made(ar, n);
    std::vector<CObject*> read;
    read.reserve(n);
    for (; n; --n) read.push_back(made.Read(ar));
    const int before = GetCount();
    try {
      for (CObject* ob : read) AddTail(ob);
    } catch (...) {
      while (GetCount() > before) RemoveTail();
      throw;
    }
    made.HandedOver(this);
  }
}

void CStringList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetCount()));
    for (Node* n = m_pNodeHead; n; n = n->next) ar << n->data;
  } else {
    // Read whole before anything is added: a damaged stream adds nothing.
    std::vector<std::string> read(ReadCheckedCount(ar, 1));
    for (std::string& s : read) ar >> s;
    for (std::string& s : read) AddTail(std::move(s));
  }
}

void CObArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetSize()));
    for (CObject* o : m_data) ar << o;
  } else {
    uint32_t n = ReadCheckedCount(ar, 2);
    MadeObjects made(ar, n);
    std::vector<CObject*> read;
    read.reserve(n);
    for (uint32_t i = 0; i < n; ++i) read.push_back(made.Read(ar));
    m_data.swap(read);
    made.HandedOver(this);
  }
}

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetSize()));
    for (const std::string& s : m_data) ar << s;
  } else {
    std::vector<std::string> read(ReadCheckedCount(ar, 1));
    for (auto& s : read) ar >> s;
    m_data.swap(read);
  }
}

template <class A, class T>
static void SerializeNumbers(CArchive& ar, std::vector<T>& data) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(data.size()));
    for (T v : data) ar << v;
  } else {
    std::vector<T> read(ReadCheckedCount(ar, sizeof(T)));
    for (T& v : read) ar >> v;
    data.swap(read);
  }
}

void CWordArray::Serialize(CArchive& ar) { SerializeNumbers<CWordArray>(ar, m_data); }
void CDWordArray::Serialize(CArchive& ar) { SerializeNumbers<CDWordArray>(ar, m_data); }
void CByteArray::Serialize(CArchive& ar) { SerializeNumbers<CByteArray>(ar, m_data); }

void CMapStringToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetCount()));
    POSITION pos = GetStartPosition();
    while (pos) {
      std::string k;
      CObject* v;
      GetNextAssoc(pos, k, v);
      ar << k << v;
    }
  } else {
    // A key the stream gives twice would orphan the first object read for
    // it; it is refused before the second object is read.
    std::set<std::string> seen;
    uint32_t n = ReadCheckedCount(ar, 3);
    MadeObjects made(ar, n);
    std::vector<std::pair<std::string, CObject*>> read;
    read.reserve(n);
    for (; n; --n) {
      std::string k;
      ar >> k;
      if (!seen.insert(k).second) AfxThrowArchiveException(CArchiveException::badIndex);
      CObject* ob = made.Read(ar);
      read.emplace_back(std::move(k), ob);
    }
    ApplyToMap(*this, read);
    made.HandedOver(this);
  }
}

void CMapStringToString::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetCount()));
    POSITION pos = GetStartPosition();
    while (pos) {
      std::string k, v;
      GetNextAssoc(pos, k, v);
      ar << k << v;
    }
  } else {
    std::vector<std::pair<std::string, std::string>> read(ReadCheckedCount(ar, 2));
    for (auto& [k, v] : read) ar >> k >> v;
    for (auto& [k, v] : read) SetAt(k, v);
  }
}

void CMapWordToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetCount()));
    POSITION pos = GetStartPosition();
    while (pos) {
      uint16_t k;
      CObject* v;
      GetNextAssoc(pos, k, v);
      ar << k << v;
    }
  } else {
    std::set<uint16_t> seen;
    uint32_t n = ReadCheckedCount(ar, 4);
    MadeObjects made(ar, n);
    std::vector<std::pair<uint16_t, CObject*>> read;
    read.reserve(n);
    for (; n; --n) {
      uint16_t k;
      ar >> k;
      if (!seen.insert(k).second) AfxThrowArchiveException(CArchiveException::badIndex);
      read.emplace_back(k, made.Read(ar));
    }
    ApplyToMap(*this, read);
    made.HandedOver(this);
  }
}
