#include "collections.h"

#include <set>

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

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<uint32_t>(GetCount()));
    for (Node* n = m_pNodeHead; n; n = n->next) ar << n->data;
  } else {
    for (uint32_t n = ReadCheckedCount(ar, 2); n; --n) AddTail(ar.ReadObject(nullptr));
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
    m_data.clear();
    m_data.reserve(n);
    for (uint32_t i = 0; i < n; ++i) m_data.push_back(ar.ReadObject(nullptr));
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
    for (uint32_t n = ReadCheckedCount(ar, 3); n; --n) {
      std::string k;
      ar >> k;
      if (!seen.insert(k).second) AfxThrowArchiveException(CArchiveException::badIndex);
      SetAt(k, ar.ReadObject(nullptr));
    }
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
    for (uint32_t n = ReadCheckedCount(ar, 4); n; --n) {
      uint16_t k;
      ar >> k;
      if (!seen.insert(k).second) AfxThrowArchiveException(CArchiveException::badIndex);
      SetAt(k, ar.ReadObject(nullptr));
    }
  }
}
