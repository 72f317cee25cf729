/*
 * Moves bytes between a file and a memory buffer, and on top of that stores strings, counts and
 * whole networks of objects. Between m_cur and m_max lie the unread bytes when loading and the
 * free room when storing. Classes and objects share one running number: the first appearance is
 * written in full and later ones as that number, so loading must hand out numbers in exactly the
 * order storing did. Damaged or short input ends in a CArchiveException. A storing archive should
 * be finished with Close(), which lets write errors through, while the destructor swallows them.
 */
#include "archive.h"

#include <algorithm>

CArchive::CArchive(CFile* file, unsigned mode, size_t bufSize)
    : m_pFile(file),
      m_bLoading(mode & load),
      m_bNoFlushOnDelete(mode & bNoFlushOnDelete),
      m_buf(std::max<size_t>(bufSize, 128)) {
  m_cur = m_buf.data();
  // A loading archive starts with an empty buffer, so the first read goes to the file; a storing
  // one starts with the whole buffer as room.
  m_max = m_bLoading ? m_buf.data() : m_buf.data() + m_buf.size();
  if (m_bLoading) m_loadArray.push_back({false, nullptr});  // index 0: null
}

CArchive::~CArchive() {
  // Close() and Abort() clear m_pFile, so nothing is written again here after either of them.
  if (m_pFile && !m_bLoading && !m_bNoFlushOnDelete) {
    try {
      Flush();
    } catch (...) {
      // Close() is where a failed write is reported; a destructor cannot.
    }
  }
}

void CArchive::Flush() {
  if (m_bLoading) {
    // Give back what was read ahead, so that the file position is where
    // the archive's reader stands.
    if (m_pFile && m_cur != m_max) {
      // With 4096 bytes read ahead and 100 of them used, the file goes back by 3996.
      m_pFile->Seek(-(m_max - m_cur), CFile::current);
      m_cur = m_max = m_buf.data();
    }
    return;
  }
  if (m_cur != m_buf.data()) {
    size_t n = static_cast<size_t>(m_cur - m_buf.data());
    // The buffer is marked empty before the write, so bytes whose write threw are not sent a
    // second time by the destructor.
    m_cur = m_buf.data();
    m_pFile->Write(m_buf.data(), n);
  }
}

void CArchive::Close() {
  if (!m_pFile) return;
  // Loading skips Flush(), so the file stays where the read-ahead left it. If a storing Flush()
  // throws, m_pFile is still set.
  if (!m_bLoading) Flush();
  m_pFile = nullptr;
}

// Drops what is buffered; with no file left, the destructor writes nothing.
void CArchive::Abort() {
  m_cur = m_buf.data();
  m_max = m_bLoading ? m_buf.data() : m_buf.data() + m_buf.size();
  m_pFile = nullptr;
}

void CArchive::Write(const void* buf, size_t count) {
  if (m_bLoading) AfxThrowArchiveException(CArchiveException::readOnly);
  auto* p = static_cast<const uint8_t*>(buf);
  size_t room = static_cast<size_t>(m_max - m_cur);
  if (count <= room) {
    if (count) std::memcpy(m_cur, p, count);
    m_cur += count;
    return;
  }
  // What is buffered goes out first to keep the order of bytes. With 4096 bytes of buffer and 4000
  // used, 50 more are just copied, 200 are buffered after a flush, and 5000 are written straight
  // to the file.
  Flush();
  if (count >= m_buf.size()) {
    m_pFile->Write(p, count);
  } else {
    std::memcpy(m_cur, p, count);
    m_cur += count;
  }
}

// Gives the number of bytes read, which is below count at the end of the file, so callers compare
// the two.
size_t CArchive::Read(void* buf, size_t count) {
  if (!m_bLoading) AfxThrowArchiveException(CArchiveException::writeOnly);
  auto* p = static_cast<uint8_t*>(buf);
  size_t have = static_cast<size_t>(m_max - m_cur);
  size_t n = std::min(have, count);
  if (n) std::memcpy(p, m_cur, n);
  m_cur += n;
  if (n == count || !m_pFile) return n;
  size_t rest = count - n;
  // The buffer is empty here, so a large rest can bypass it without upsetting the order. With 10
  // bytes buffered and 50 asked for, the other 40 come from a refill instead.
  if (rest >= m_buf.size()) return n + m_pFile->Read(p + n, rest);
  m_cur = m_max = m_buf.data();
  m_max += m_pFile->Read(m_buf.data(), m_buf.size());
  size_t m = std::min(rest, static_cast<size_t>(m_max - m_cur));
  std::memcpy(p + n, m_cur, m);
  m_cur += m;
  return n + m;
}

void CArchive::FillBuffer(size_t need) {
  size_t have = static_cast<size_t>(m_max - m_cur);
  // Unread bytes move to the front to make room behind them; memmove, because the two ranges may
  // overlap.
  if (have) std::memmove(m_buf.data(), m_cur, have);
  m_cur = m_buf.data();
  m_max = m_buf.data() + have;
  while (m_pFile && static_cast<size_t>(m_max - m_cur) < need) {
    size_t got = m_pFile->Read(m_max, m_buf.size() - have);
    if (got == 0) break;
    m_max += got;
    have += got;
  }
  if (static_cast<size_t>(m_max - m_cur) < need)
    AfxThrowArchiveException(CArchiveException::endOfFile);
}

uint64_t CArchive::BytesLeft() const {
  uint64_t buffered = static_cast<uint64_t>(m_max - m_cur);
  if (!m_bLoading || !m_pFile) return buffered;
  // The file's position is already past the read-ahead, so nothing counts twice: of 1000 bytes,
  // with 512 buffered and 100 of those used, 412 + 488 = 900 are left.
  uint64_t len = m_pFile->GetLength(), pos = m_pFile->GetPosition();
  return buffered + (len > pos ? len - pos : 0);
}

void CArchive::RequireBytes(uint64_t count) const {
  if (static_cast<uint64_t>(m_max - m_cur) >= count) return;
  if (BytesLeft() < count) AfxThrowArchiveException(CArchiveException::endOfFile);
}

CArchive& CArchive::operator<<(const std::string& s) {
  size_t len = s.size();
  // A length of 254 takes one byte, 255 takes three and 65535 takes seven, as 0xFF and 0xFFFF
  // announce a wider length.
  if (len < 255) {
    *this << static_cast<uint8_t>(len);
  } else if (len < 0xFFFF) {
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(len);
  } else {
    if (len > 0xFFFFFFFFu) AfxThrowArchiveException(CArchiveException::generic);
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF)
          << static_cast<uint32_t>(len);
  }
  Write(s.data(), len);
  return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
  uint8_t b = 0;
  *this >> b;
  uint32_t len = b;
  if (b == 0xFF) {
    uint16_t w = 0;
    *this >> w;
    len = w;
    if (w == 0xFFFF) *this >> len;
  }
  // The length comes from the file and can be close to 4 GB, so it is checked against the bytes
  // left before memory is taken for it.
  RequireBytes(len);
  std::string t(len, '\0');
  if (Read(t.data(), len) != len) AfxThrowArchiveException(CArchiveException::endOfFile);
  // The caller's string changes only after a complete read.
  s = std::move(t);
  return *this;
}

void CArchive::WriteCount(uint32_t count) {
  // 65534 takes two bytes and 65535 takes six, because 0xFFFF is the mark for a wider count.
  if (count < 0xFFFF) {
    *this << static_cast<uint16_t>(count);
  } else {
    *this << static_cast<uint16_t>(0xFFFF) << count;
  }
}

uint32_t CArchive::ReadCount() {
  uint16_t w = 0;
  *this >> w;
  if (w != 0xFFFF) return w;
  uint32_t d = 0;
  *this >> d;
  return d;
}

void CArchive::CheckMapCount() const {
  if (m_nMapCount >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex);
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly);
  // The schema 0xFFFF marks a class that cannot be stored; loading refuses it as well.
  if (cls->m_wSchema == 0xFFFF) AfxThrowArchiveException(CArchiveException::badClass);
  auto it = m_storeMap.find(cls);
  if (it != m_storeMap.end()) {
    uint32_t index = it->second;
    if (index < wBigObjectTag) {
      *this << static_cast<uint16_t>(wClassTag | index);
    } else {
      *this << wBigObjectTag << (dwBigClassTag | index);
    }
    return;
  }
  CheckMapCount();
  *this << wNewClassTag;
  cls->Store(*this);
  m_storeMap[cls] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* ob) {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly);
  if (!ob) {
    *this << wNullTag;
    return;
  }
  // Objects are known by address, so they must stay alive until storing is done, or a new object
  // at the same address would be taken for the old one.
  auto it = m_storeMap.find(ob);
  if (it != m_storeMap.end()) {
    uint32_t index = it->second;
    if (index < wBigObjectTag) {
      *this << static_cast<uint16_t>(index);
    } else {
      *this << wBigObjectTag << index;
    }
    return;
  }
  WriteClass(ob->GetRuntimeClass());
  CheckMapCount();
  // Numbered before it is serialized, so an object that refers back to itself or its container
  // writes a number instead of recursing without end.
  m_storeMap[ob] = m_nMapCount++;
  const_cast<CObject*>(ob)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClassTag(const CRuntimeClass* requested, unsigned* schema,
                                      uint32_t* obTag) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly);
  uint16_t wTag = 0;
  *this >> wTag;
  uint32_t tag;
  if (wTag == wBigObjectTag) {
    *this >> tag;
  } else {
    // Moves the class bit up sixteen places, giving short tags the form of the wide ones:
    // wClassTag | 5 becomes dwBigClassTag | 5.
    tag = (static_cast<uint32_t>(wTag & wClassTag) << 16) | (wTag & ~wClassTag & 0xFFFFu);
  }
  *obTag = tag;
  CRuntimeClass* cls = nullptr;
  if (wTag == wNewClassTag) {
    unsigned s = 0;
    cls = CRuntimeClass::Load(*this, &s);
    if (schema) *schema = s;
    if (!cls || cls->m_wSchema == 0xFFFF) AfxThrowArchiveException(CArchiveException::badClass);
    if (cls->m_wSchema != s) AfxThrowArchiveException(CArchiveException::badSchema);
    CheckMapCount();
    m_loadArray.push_back({true, cls});
    ++m_nMapCount;
  } else if (!(tag & dwBigClassTag)) {
    return nullptr;  // an object reference, not a class
  } else {
    uint32_t index = tag & ~dwBigClassTag;
    // The number must name a class entry, since the stored pointer has no type of its own and is
    // cast next.
    if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].isClass)
      AfxThrowArchiveException(CArchiveException::badIndex);
    cls = static_cast<CRuntimeClass*>(m_loadArray[index].ptr);
    if (schema) *schema = cls->m_wSchema;
  }
  if (requested && !cls->IsDerivedFrom(requested))
    AfxThrowArchiveException(CArchiveException::badClass);
  return cls;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, unsigned* schema) {
  uint32_t tag = 0;
  CRuntimeClass* cls = ReadClassTag(requested, schema, &tag);
  if (!cls) AfxThrowArchiveException(CArchiveException::badClass);
  return cls;
}

CObject* CArchive::ReadObjectReference(const CRuntimeClass* requested) {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly);
  uint16_t wTag = 0;
  *this >> wTag;
  uint32_t tag = wTag;
  if (wTag == wBigObjectTag) *this >> tag;
  if (tag == wNullTag) return nullptr;
  // Accepts nothing but the number of an object met before; one that is still being read is
  // allowed, which back references need.
  if (wTag == wNewClassTag || (wTag != wBigObjectTag && (wTag & wClassTag)) ||
      (wTag == wBigObjectTag && (tag & dwBigClassTag)) || tag >= m_loadArray.size() ||
      m_loadArray[tag].isClass || !m_loadArray[tag].ptr)
    AfxThrowArchiveException(CArchiveException::badIndex);
  auto* ob = static_cast<CObject*>(m_loadArray[tag].ptr);
  if (requested && !ob->IsKindOf(requested))
    AfxThrowArchiveException(CArchiveException::badClass);
  return ob;
}

void CArchive::NoteMadeBy(const CObject* holder, std::vector<CObject*> made) {
  if (made.empty()) return;
  try {
    m_madeBy[holder] = std::move(made);
  } catch (const std::bad_alloc&) {
    // Without room to keep the list a later failure cannot free them.
  }
}

void CArchive::DeleteMadeObject(CObject* ob) {
  if (!ob) return;
  auto it = m_madeBy.find(ob);
  if (it != m_madeBy.end()) {
    // The list leaves the map before the recursion, which changes the map itself. What the object
    // made is freed before the object.
    std::vector<CObject*> made = std::move(it->second);
    m_madeBy.erase(it);
    for (CObject* m : made) DeleteMadeObject(m);
  }
  ob->DeleteAfterFailedLoad();
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested, bool* created) {
  return ReadObjectOf(requested, created, false);
}

CObject* CArchive::ReadFinishedObject(const CRuntimeClass* requested) {
  return ReadObjectOf(requested, nullptr, true);
}

CObject* CArchive::ReadObjectOf(const CRuntimeClass* requested, bool* created, bool finishedOnly) {
  if (created) *created = false;
  uint32_t tag = 0;
  CRuntimeClass* cls = ReadClassTag(requested, nullptr, &tag);
  if (!cls) {
    if (tag == 0) return nullptr;
    if (tag >= m_loadArray.size() || m_loadArray[tag].isClass || !m_loadArray[tag].ptr ||
        (finishedOnly && m_loadArray[tag].loading))
      AfxThrowArchiveException(CArchiveException::badIndex);
    auto* ob = static_cast<CObject*>(m_loadArray[tag].ptr);
    if (requested && !ob->IsKindOf(requested))
      AfxThrowArchiveException(CArchiveException::badClass);
    return ob;
  }
  // Nested objects are read by recursion, so the depth is limited to keep damaged input from
  // exhausting the stack.
  if (m_nLoadDepth >= nMaxLoadDepth) AfxThrowArchiveException(CArchiveException::badIndex);
  CheckMapCount();
  // Room is reserved before the object exists, so adding its entry cannot fail and leak it.
  m_loadArray.reserve(m_loadArray.size() + 1);
  CObject* ob = cls->CreateObject();
  if (!ob) AfxThrowArchiveException(CArchiveException::badClass);
  // An index is kept rather than a reference, because nested reads may move the array.
  const size_t slot = m_loadArray.size();
  m_loadArray.push_back({false, ob, true});
  ++m_nMapCount;
  ++m_nLoadDepth;
  // Held for the whole of its read: an element holding its container (a
  // back reference) may let go of it as the failed read unwinds.
  ob->HoldWhileLoading(true);
  try {
    ob->Serialize(*this);
  } catch (...) {
    // m_nMapCount is not turned back and the entries are cleared rather than removed, so later
    // numbers still match their places.
    --m_nLoadDepth;
    // Nothing made inside a failed load may be named by what follows; what
    // it made is its own to free.
    for (size_t i = slot; i < m_loadArray.size(); ++i)
      if (!m_loadArray[i].isClass) m_loadArray[i] = {false, nullptr, false};
    ob->HoldWhileLoading(false);
    DeleteMadeObject(ob);
    throw;
  }
  ob->HoldWhileLoading(false);
  --m_nLoadDepth;
  // From here on ReadFinishedObject() accepts references to this object too.
  m_loadArray[slot].loading = false;
  if (created) *created = true;
  return ob;
}
