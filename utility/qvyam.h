// Named collections: an ordered, indexable collection of counted objects in
// which an item may also carry one unique name (compared without regard to
// case), and sets of such collections by name. Indexes run from 1; a
// subclass may choose another scheme through the index operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collections.h"
#include "qvobject.h"
#include "qvstrmap.h"

class CQvYam;
class CQvYamYam;

class CQvYamCursor : public CQvObject {
 public:
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prev() = 0;
  virtual int IsValid() = 0;
  virtual void* GetCurrent() = 0;
};

class CQvYam : public CQvObject {
  DECLARE_SERIAL(CQvYam)
 public:
  CQvYam();
  ~CQvYam() override;
  CQvYam(const CQvYam&) = delete;
  CQvYam& operator=(const CQvYam&) = delete;

  CQvObject* Duplicate() override;
  // The items as an object array, then {item, name} pairs, then a null
  // object reference.
  void Serialize(CArchive& ar) override;

  virtual int GetSize() const;
  virtual int GetNameCount() const;
  virtual int GetMaximumSize() const;
  virtual int GetFirstIndex() const;
  virtual int GetLastIndex() const;
  virtual int GetMaximumIndex() const;
  virtual int GetIndexBase() const;
  virtual int IsEmpty() const;
  virtual int FindFreeIndex() const;
  virtual int HasItemAt(int index) const;
  virtual int HasItemNamed(const std::string& name) const;
  virtual int GetNameAt(int index, std::string& name) const;
  virtual int GetNameOf(const CQvObject* item, std::string& name) const;
  virtual int Rename(const std::string& oldName, const std::string& newName);
  virtual int SetNameAt(int index, const std::string& name);
  virtual int IndexOfName(const std::string& name, int& index) const;
  virtual int IndexOfItem(const CQvObject* item, int& index) const;
  // 1, or 0 and nothing changed when the name is taken.
  virtual int SetAt(int index, CQvObject* item, const std::string& name = std::string());
  virtual int InsertAt(int index, CQvObject* item, const std::string& name = std::string());
  virtual CQvObject* Lookup(const std::string& name) const;
  virtual CQvObject* GetAt(int index) const;
  virtual void RemoveAll();
  virtual void RemoveNamed(const std::string& name);
  virtual void RemoveAt(int index, int count = 1);
  virtual void EmptyAll();
  virtual void ClearNamed(const std::string& name);
  virtual void ClearAt(int index, int count = 1);
  virtual void FreeExtra();
  virtual CQvObject* GetNamed(const std::string& name);
  virtual CQvObject* GetItem(int index);
  virtual int NewItemCursor(CQvYamCursor** cell);
  virtual int NewNameCursor(CQvYamCursor** cell);
  virtual int NewIndexCursor(CQvYamCursor** cell);
  virtual void ReleaseItem(CQvObject* item);

  const CQvMapStringToPtr& Names() const { return m_names; }

 protected:
  // Drops the name entry of item, if it has one.
  void Unname(const CQvObject* item);
  int Position(int index) const { return index - GetIndexBase(); }

  CQvMapStringToPtr m_names{10};
  int Count() const { return static_cast<int>(m_items.size()); }
  std::vector<CQvObject*> m_items;
};

class CQvYamIndexCursor : public CQvYamCursor {
 public:
  explicit CQvYamIndexCursor(CQvYam* yam);
  ~CQvYamIndexCursor() override;
  void First() override;
  void Last() override;
  void Next() override;
  void Prev() override;
  int IsValid() override;
  void* GetCurrent() override { return &m_nCurrent; }
  virtual void SkipForward();
  virtual void SkipBackward();

 protected:
  int m_nFirst;
  int m_nLast;
  int m_nCurrent;
  CQvYam* m_pYam;  // counted
};

class CQvYamItemCursor : public CQvYamIndexCursor {
 public:
  using CQvYamIndexCursor::CQvYamIndexCursor;
  void* GetCurrent() override;
};

class CQvYamNameCursor : public CQvYamCursor {
 public:
  explicit CQvYamNameCursor(CQvYam* yam);
  ~CQvYamNameCursor() override;
  void First() override;
  void Last() override {}
  void Next() override;
  void Prev() override {}
  int IsValid() override { return m_pos != nullptr; }
  void* GetCurrent() override;

 protected:
  POSITION m_pos = nullptr;
  std::string m_strCurrent;
  CQvYam* m_pYam;  // counted
};

// Named collections by name (case-sensitive), each held with one reference.
class CQvYamYam : public CQvObject {
  DECLARE_SERIAL(CQvYamYam)
 public:
  CQvYamYam();
  ~CQvYamYam() override;
  CQvYamYam(const CQvYamYam&) = delete;
  CQvYamYam& operator=(const CQvYamYam&) = delete;

  CQvObject* Duplicate() override;
  void Serialize(CArchive& ar) override;

  virtual int GetSize(const std::string& yam, int& out);
  virtual int GetNameCount(const std::string& yam, int& out);
  virtual int GetFirstIndex(const std::string& yam, int& out);
  virtual int GetLastIndex(const std::string& yam, int& out);
  virtual int FindFreeIndex(const std::string& yam, int& out);
  virtual int Lookup(const std::string& yam, const std::string& name, CQvObject*& out);
  virtual int GetAt(const std::string& yam, int index, CQvObject*& out);
  virtual int SetAt(const std::string& yam, int index, CQvObject* item, const std::string& name);
  virtual int InsertAt(const std::string& yam, int index, CQvObject* item, const std::string& name);
  virtual int IndexOfItem(const std::string& yam, const CQvObject* item, int& index);
  virtual int IndexOfName(const std::string& yam, const std::string& name, int& index);
  virtual int GetNameOf(const std::string& yam, const CQvObject* item, std::string& name);
  virtual int GetNameAt(const std::string& yam, int index, std::string& name);
  virtual int Rename(const std::string& yam, const std::string& oldName, const std::string& newName);
  virtual int SetNameAt(const std::string& yam, int index, const std::string& name);
  virtual void RemoveAll();
  virtual void RemoveYam(const std::string& yam);
  // Answer the collection's remaining size; an emptied collection leaves.
  virtual int RemoveNamed(const std::string& yam, const std::string& name);
  virtual int RemoveAt(const std::string& yam, int index);
  virtual void EmptyAll();
  virtual int EmptyAll(const std::string& yam);
  virtual int ClearNamed(const std::string& yam, const std::string& name);
  virtual int ClearAt(const std::string& yam, int index);
  virtual int NewYamCursor(CQvYamCursor** cell);
  virtual int NewItemCursor(const std::string& yam, CQvYamCursor** cell);
  virtual int NewNameCursor(const std::string& yam, CQvYamCursor** cell);
  virtual int NewIndexCursor(const std::string& yam, CQvYamCursor** cell);

  // The named collection, made when absent and create is set; null for an
  // empty name, when absent and not asked for, or when it cannot be made.
  CQvYam* GetYam(const std::string& yam, int create);
  const CMapStringToOb& Map() const { return m_map; }

 protected:
  int AfterRemoval(const std::string& yam, CQvYam* y);
  CMapStringToOb m_map{10};
  // The names in the order they were made or read: stored in this order, so
  // that saving what was read changes no byte (the map's own order is its
  // hashing's).
  std::vector<std::string> m_order;
};

class CQvYamYamCursor : public CQvYamCursor {
 public:
  explicit CQvYamYamCursor(CQvYamYam* set);
  ~CQvYamYamCursor() override;
  void First() override;
  void Last() override { m_pos = nullptr; }
  void Next() override;
  void Prev() override { m_pos = nullptr; }
  int IsValid() override { return m_pos != nullptr; }
  void* GetCurrent() override;

 protected:
  std::string m_strCurrent;
  CQvYamYam* m_pSet;  // counted
  POSITION m_pos = nullptr;
};
