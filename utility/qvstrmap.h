// The string-keyed hash map under the named collections: its hash ignores
// letter case, so keys that differ only in case share a bucket, and each
// lookup chooses exact or case-insensitive comparison. Also the list-field
// reader and the command binding registry of the graph plug-ins.
#pragma once

#include <cstdint>
#include <string>

#include "collections.h"
#include "object.h"
#include "qvobject.h"

class CQvMapStringToPtr : public CObject {
  DECLARE_DYNAMIC(CQvMapStringToPtr)
 public:
  struct CAssoc {
    CAssoc* pNext;
    uint16_t nHashValue;  // the bucket
    std::string key;
    void* value;
  };

  explicit CQvMapStringToPtr(int blockSize = 10);
  ~CQvMapStringToPtr() override;
  CQvMapStringToPtr(const CQvMapStringToPtr&) = delete;
  CQvMapStringToPtr& operator=(const CQvMapStringToPtr&) = delete;

  // h = h * 33 + upper(c) in 16-bit arithmetic; null hashes to 0.
  static uint16_t HashKey(const char* key);
  static bool EqualNoCase(const std::string& a, const std::string& b);

  // Rehashes every entry into a fresh table of that many buckets; when the
  // table cannot be made the old one stays and the exception passes on.
  void InitHashTable(unsigned size);
  void RemoveAll();
  CAssoc* GetAssocAt(const std::string& key, unsigned& bucket, bool exact) const;
  int Lookup(const std::string& key, void*& value, bool exact) const;
  // The value cell of the key, made when no entry matches; a match that
  // differs in letter case takes the given letters.
  void*& SetAtRef(const std::string& key, bool exact);
  void*& SetAtRefExact(const std::string& key);
  void SetAt(const std::string& key, void* value, bool exact);
  // Exact, case-sensitive removal.
  int RemoveKey(const std::string& key);

  int GetCount() const { return static_cast<int>(m_nCount); }
  int IsEmpty() const { return m_nCount == 0; }
  unsigned GetHashTableSize() const { return m_nHashTableSize; }
  POSITION GetStartPosition() const { return m_nCount ? BEFORE_START_POSITION : nullptr; }
  void* GetNextAssoc(POSITION& pos, std::string& key, void*& value) const;

  CAssoc* NewAssoc();
  void FreeAssoc(CAssoc* assoc);

 private:
  CAssoc** m_pHashTable = nullptr;
  uint16_t m_nHashTableSize = 17;
  uint32_t m_nCount = 0;  // a map of 65536 names is not empty
  int m_nBlockSize;
};

// Takes the first comma-separated field off source into dest (appended with
// append set). With quotes set a field may be quoted with " or '. Answers 1,
// or 0 and changes nothing when a quoted field is malformed.
int QvPopListField(std::string& dest, int append, int quotes, std::string& source);

// ---------------------------------------------------------------- command bindings

// Creates the object for a command or gallery id; built into the plug-ins
// that register bindings.
class CQvCommandBinding : public CQvObject {
 public:
  using CreateFn = CQvObject* (*)(uint16_t id);
  CQvCommandBinding(uint16_t id, CreateFn create) : m_nId(id), m_pfnCreate(create) {}
  CQvObject* CreateCopy() override { return m_pfnCreate ? m_pfnCreate(m_nId) : nullptr; }
  uint16_t GetId() const { return m_nId; }

 protected:
  uint16_t m_nId;
  CreateFn m_pfnCreate;
};

// The registry lives in its caller's storage: QvInitCommandBindings builds
// the map there and QvFreeCommandBindings destroys it again.
void QvInitCommandBindings(CMapWordToPtr* storage);
void QvFreeCommandBindings(CMapWordToPtr* registry);
// Appends the binding to the id's list (the list takes a reference); 0 for a
// null binding.
int AddCommandBinding(uint16_t id, CQvObject* binding, CMapWordToPtr* registry);
// 1 and the id's list, else 0 and null.
int FindCommandBindings(uint16_t id, CQvObList** list, CMapWordToPtr* registry);
