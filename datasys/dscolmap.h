// The column map of a sheet and its sockets. The map's positions are the
// column numbers 1..16000 and its names the column names; each position
// holds a socket, which carries the column's name, number and sheet and
// holds the column. A column learns who it is only from its socket, so the
// map keeps every socket's copy of its name and position equal to its own.
#pragma once

#include <cstdint>
#include <string>

#include "dscolumn.h"
#include "qvobject.h"

class CQvDSColSocket : public CQvObject {
  DECLARE_DYNAMIC(CQvDSColSocket)
 public:
  explicit CQvDSColSocket(CQvDSColumnOwner* sheet = nullptr) : m_pSheet(sheet) {}
  ~CQvDSColSocket() override;
  CQvDSColSocket(const CQvDSColSocket&) = delete;
  CQvDSColSocket& operator=(const CQvDSColSocket&) = delete;

  void SetSocketSheet(CQvDSColumnOwner* sheet) { m_pSheet = sheet; }
  void SetSocketName(const char* name);
  void SetSocketPosition(int16_t position) { m_nPosition = position; }
  CQvDSColumnOwner* GetSocketSheet() const { return m_pSheet; }
  const std::string& GetSocketName() const { return m_strName; }
  int16_t GetSocketPosition() const { return m_nPosition; }
  CQvDSColumn* GetSocketColumn() const { return m_pColumn; }
  // Holds the new column (or none) in place of the old one; the running
  // task's lock moves with it.
  void SetSocketColumn(CQvDSColumn* column);

  int32_t Release() override;
  // Asked by a column's Release; the socket must hold a column.
  int16_t ColumnReleaseAllowed();

 private:
  CQvDSColumnOwner* m_pSheet = nullptr;  // not counted
  std::string m_strName;
  int16_t m_nPosition = 0;
  CQvDSColumn* m_pColumn = nullptr;  // counted
};

#include "qvyam.h"

// The columns of one sheet by number (1..16000) and by name.
class CQvDSColMap : public CQvYam {
  DECLARE_DYNAMIC(CQvDSColMap)
 public:
  static constexpr int kMaxColumns = 16000;

  explicit CQvDSColMap(CQvDSColumnOwner* sheet = nullptr) : m_pSheet(sheet) {}
  ~CQvDSColMap() override;

  CQvDSColumnOwner* GetSheet() const { return m_pSheet; }
  // The socket at a column number; null for an empty position.
  CQvDSColSocket* GetSocketAt(int index) const;
  // The column at a column number; null when there is none.
  CQvDSColumn* GetColumnAt(int index) const;

  int GetFirstIndex() const override { return 1; }
  int GetIndexBase() const override { return 1; }
  int GetLastIndex() const override { return GetSize(); }
  int GetMaximumIndex() const override { return GetMaximumSize(); }
  int HasItemNamed(const std::string& name) const override;
  int GetNameAt(int index, std::string& name) const override;
  int GetNameOf(const CQvObject* item, std::string& name) const override;
  int Rename(const std::string& oldName, const std::string& newName) override;
  int SetNameAt(int index, const std::string& name) override;
  int IndexOfName(const std::string& name, int& index) const override;
  int IndexOfItem(const CQvObject* item, int& index) const override;
  int SetAt(int index, CQvObject* item, const std::string& name = std::string()) override;
  // Refuses (0) an insertion that would push a column past 16000.
  int InsertAt(int index, CQvObject* item, const std::string& name = std::string()) override;
  void RemoveAt(int index, int count = 1) override;
  void ClearAt(int index, int count = 1) override;
  void RemoveNamed(const std::string& name) override;
  void ClearNamed(const std::string& name) override;
  void ReleaseItem(CQvObject* item) override;
  // A cursor over the columns (not the sockets).
  int NewItemCursor(CQvYamCursor** cell) override;

 private:
  void CheckIndex(int index) const;
  static CQvDSColSocket* AsSocket(const CQvObject* item);
  void Renumber(int from);

  CQvDSColumnOwner* m_pSheet;  // not counted
};

// Visits the positions that hold a socket with a column; answers columns.
class CQvDSColumnCursor : public CQvYamItemCursor {
 public:
  explicit CQvDSColumnCursor(CQvDSColMap* map);
  int IsValid() override;
  void* GetCurrent() override;
  void SkipForward() override;
  void SkipBackward() override;

 private:
  bool HoldsColumn(int index) const;
};
