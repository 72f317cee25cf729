// CArchive: the class library's archive byte format over a CFile.
//
// Numbers are little-endian, floats IEEE. Integers are written at the width
// of their type, so 16-bit fields must be written as int16_t/uint16_t.
// Strings: a length byte (0..254), or 0xFF and a 16-bit length (up to
// 0xFFFE), or 0xFF, 0xFFFF and a 32-bit length; then the bytes, no NUL.
// Objects: 0x0000 for null; a new class as 0xFFFF, the schema word, a 16-bit
// name length and the name; a class seen before as 0x8000|index; an object
// seen before as its index. Classes and objects share one index space from 1.
// Indexes past 0x7FFE use 0x7FFF followed by the 32-bit index (with
// 0x80000000 set for a class). Counts are 16-bit, or 0xFFFF and 32-bit.
// Objects nest at most nMaxLoadDepth deep when loaded: deeper is damage, not
// a document, and must not run the stack out.
//
// An archive that stores must be Close()d to find out whether the last
// buffer reached the file; the destructor flushes but cannot report.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "exceptions.h"
#include "file.h"
#include "object.h"

class CArchive {
 public:
  enum Mode : unsigned { store = 0, load = 1, bNoFlushOnDelete = 2 };
  static constexpr uint16_t wNullTag = 0x0000;
  static constexpr uint16_t wNewClassTag = 0xFFFF;
  static constexpr uint16_t wClassTag = 0x8000;
  static constexpr uint16_t wBigObjectTag = 0x7FFF;
  static constexpr uint32_t dwBigClassTag = 0x80000000u;
  static constexpr uint32_t nMaxMapCount = 0x3FFFFFFEu;
  static constexpr int nMaxLoadDepth = 128;

  CArchive(CFile* file, unsigned mode, size_t bufSize = 65536);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_bLoading; }
  bool IsStoring() const { return !m_bLoading; }
  CFile* GetFile() const { return m_pFile; }

  // Raw bytes. Read answers how many bytes it got; fewer at the end of the
  // data, which is not an error here (the typed reads raise it).
  size_t Read(void* buf, size_t count);
  void Write(const void* buf, size_t count);
  void Flush();
  void Close();
  void Abort();

  // Bytes the loading archive can still deliver, counting its buffer; used
  // to refuse a length read from a file before allocating for it.
  uint64_t BytesLeft() const;
  // Raises the end-of-file archive exception unless count bytes remain.
  void RequireBytes(uint64_t count) const;

  CArchive& operator<<(uint8_t v) { return Put(v); }
  CArchive& operator<<(int8_t v) { return Put(v); }
  CArchive& operator<<(uint16_t v) { return Put(v); }
  CArchive& operator<<(int16_t v) { return Put(v); }
  CArchive& operator<<(uint32_t v) { return Put(v); }
  CArchive& operator<<(int32_t v) { return Put(v); }
  CArchive& operator<<(uint64_t v) { return Put(v); }
  CArchive& operator<<(int64_t v) { return Put(v); }
  CArchive& operator<<(float v) { return Put(v); }
  CArchive& operator<<(double v) { return Put(v); }
  CArchive& operator<<(const std::string& s);
  CArchive& operator<<(const char* s) { return *this << std::string(s ? s : ""); }
  CArchive& operator<<(const CObject* ob) {
    WriteObject(ob);
    return *this;
  }

  CArchive& operator>>(uint8_t& v) { return Get(v); }
  CArchive& operator>>(int8_t& v) { return Get(v); }
  CArchive& operator>>(uint16_t& v) { return Get(v); }
  CArchive& operator>>(int16_t& v) { return Get(v); }
  CArchive& operator>>(uint32_t& v) { return Get(v); }
  CArchive& operator>>(int32_t& v) { return Get(v); }
  CArchive& operator>>(uint64_t& v) { return Get(v); }
  CArchive& operator>>(int64_t& v) { return Get(v); }
  CArchive& operator>>(float& v) { return Get(v); }
  CArchive& operator>>(double& v) { return Get(v); }
  CArchive& operator>>(std::string& s);
  template <class T>
  CArchive& operator>>(T*& ob) requires std::is_base_of_v<CObject, T> {
    ob = static_cast<T*>(ReadObject(T::GetThisClass()));
    return *this;
  }

  void WriteObject(const CObject* ob);
  // Reads one object reference. A new object is created from its class and
  // loaded; a reference may name any object read before, an enclosing one
  // still loading included (a child's pointer to its parent). When a load
  // fails, the object goes through DeleteAfterFailedLoad and nothing made
  // inside it can be named by the rest of the stream, before the exception
  // passes on. requested, when given, is the class the object must be of;
  // created, when given, tells whether this read made the object (else it
  // named one read before, which belongs to whoever holds it).
  CObject* ReadObject(const CRuntimeClass* requested, bool* created = nullptr);
  // The same for a holder that takes a counted reference: an object whose
  // loading has not ended is refused as damage (badIndex), since a container
  // named inside itself would hold itself and could be freed by its own
  // failure while it holds itself.
  CObject* ReadFinishedObject(const CRuntimeClass* requested);

  // Whether the object is in this storing archive already, so that writing
  // it again gives a reference.
  bool IsStored(const CObject* ob) const { return m_storeMap.count(ob) != 0; }
  // Reads null or a reference to an object this archive has read already
  // (an object being loaded counts); a new object in its place is a damaged
  // stream (badIndex). For back pointers, which must not bring objects of
  // their own that nothing would own.
  CObject* ReadObjectReference(const CRuntimeClass* requested);

  // A collection's read hands over what it made: the archive keeps the list
  // while it lives, so that a failed read around the collection frees those
  // objects with it (an array in an array in an array), to the bottom.
  void NoteMadeBy(const CObject* holder, std::vector<CObject*> made);
  // Frees an object that a failed read made: first what its own read made
  // and handed over, then the object (DeleteAfterFailedLoad).
  void DeleteMadeObject(CObject* ob);

  void WriteClass(const CRuntimeClass* cls);
  // Reads a class reference (new or known) and answers the class.
  CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, unsigned* schema = nullptr);

  void WriteCount(uint32_t count);
  uint32_t ReadCount();

  void* m_pDocument = nullptr;  // the document being stored or loaded, for the objects' use

 private:
  template <class T>
  CArchive& Put(T v) {
    if (m_bLoading) AfxThrowArchiveException(CArchiveException::readOnly);
    if (static_cast<size_t>(m_max - m_cur) < sizeof(T)) Flush();
    if constexpr (std::endian::native != std::endian::little && sizeof(T) > 1) v = Swap(v);
    std::memcpy(m_cur, &v, sizeof(T));
    m_cur += sizeof(T);
    return *this;
  }
  template <class T>
  CArchive& Get(T& v) {
    if (!m_bLoading) AfxThrowArchiveException(CArchiveException::writeOnly);
    if (static_cast<size_t>(m_max - m_cur) < sizeof(T)) FillBuffer(sizeof(T));
    std::memcpy(&v, m_cur, sizeof(T));
    m_cur += sizeof(T);
    if constexpr (std::endian::native != std::endian::little && sizeof(T) > 1) v = Swap(v);
    return *this;
  }
  template <class T>
  static T Swap(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&v, b, sizeof(T));
    return v;
  }
  void FillBuffer(size_t need);  // raises endOfFile when the data ends first
  CRuntimeClass* ReadClassTag(const CRuntimeClass* requested, unsigned* schema, uint32_t* obTag);
  CObject* ReadObjectOf(const CRuntimeClass* requested, bool* created, bool finishedOnly);
  void CheckMapCount() const;

  struct LoadEntry {
    bool isClass;
    void* ptr;
    bool loading = false;  // an object whose Serialize has not returned
  };

  CFile* m_pFile;
  bool m_bLoading;
  bool m_bNoFlushOnDelete;
  std::vector<uint8_t> m_buf;
  uint8_t* m_cur;
  uint8_t* m_max;
  uint32_t m_nMapCount = 1;
  int m_nLoadDepth = 0;
  std::unordered_map<const void*, uint32_t> m_storeMap;
  std::vector<LoadEntry> m_loadArray;
  std::unordered_map<const CObject*, std::vector<CObject*>> m_madeBy;
};
