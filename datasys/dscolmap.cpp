/*
 * Keeps a sheet's columns by number and name on top of a general indexed container, and mirrors
 * each change into the sockets. A change goes to the base container first, and the socket's sheet,
 * name and position are updated only once that has succeeded. Finding an index works the other way
 * round: the position stored in the socket is the answer, checked against what the map holds
 * there. The cursor at the end walks the same positions but stops only where a socket holds a
 * column.
 */
#include "dscolmap.h"

#include <algorithm>

#include "qvexcept.h"

IMPLEMENT_DYNAMIC(CQvDSColMap, CQvYam)

CQvDSColMap::~CQvDSColMap() = default;

void CQvDSColMap::CheckIndex(int index) const {
  // The upper limit is the greatest possible position, not the present size, so a position past
  // the last column passes this check.
  if (index < GetIndexBase() || index > GetMaximumIndex()) QvThrowInternalError("a column position outside the column map");
}

CQvDSColSocket* CQvDSColMap::AsSocket(const CQvObject* item) {
  // Null stands for an empty position and passes through; an object of another class is an
  // internal error.
  if (!item) return nullptr;
  auto* socket = dynamic_cast<CQvDSColSocket*>(const_cast<CQvObject*>(item));
  if (!socket) QvThrowInternalError("the column map holds an item that is no column socket");
  return socket;
}

CQvDSColSocket* CQvDSColMap::GetSocketAt(int index) const {
  // A position outside the present size answers null instead of throwing, so callers can probe
  // freely.
  return index >= 1 && index <= GetSize() ? AsSocket(GetAt(index)) : nullptr;
}

CQvDSColumn* CQvDSColMap::GetColumnAt(int index) const {
  CQvDSColSocket* socket = GetSocketAt(index);
  return socket ? socket->GetSocketColumn() : nullptr;
}

// Rewrites the stored positions from the place of a change to the end. After an insertion at 3,
// the socket that was at 3 still says 3 until this sets it to 4.
void CQvDSColMap::Renumber(int from) {
  for (int i = std::max(from, 1); i <= GetLastIndex(); ++i)
    if (CQvDSColSocket* socket = GetSocketAt(i)) socket->SetSocketPosition(static_cast<int16_t>(i));
}

int CQvDSColMap::HasItemNamed(const std::string& name) const {
  try {
    const std::string copy = name;
    return CQvYam::HasItemNamed(copy);
  } catch (...) {
    // Other failures count as "no such name", but only after this call has had its turn with the
    // exception.
    QvPassTaskUnwind();
    return 0;
  }
}

int CQvDSColMap::GetNameAt(int index, std::string& name) const {
  CheckIndex(index);
  CQvDSColSocket* socket = GetSocketAt(index);
  name = socket ? socket->GetSocketName() : std::string();
  return name.empty() ? 0 : 1;
}

int CQvDSColMap::GetNameOf(const CQvObject* item, std::string& name) const {
  CQvDSColSocket* socket = AsSocket(item);
  name = socket ? socket->GetSocketName() : std::string();
  return name.empty() ? 0 : 1;
}

int CQvDSColMap::Rename(const std::string& oldName, const std::string& newName) {
  // An empty new name takes the name away (a sheet's rename to none).
  if (oldName.empty() || !CQvYam::HasItemNamed(oldName)) QvThrowInternalError("a column rename names no column");
  try {
    // The socket is fetched before the base renames, while the old name still finds it.
    CQvDSColSocket* socket = AsSocket(Lookup(oldName));
    if (!CQvYam::Rename(oldName, newName)) return 0;
    socket->SetSocketName(newName.c_str());
    return 1;
  } catch (const CException&) {
    return 0;
  }
}

int CQvDSColMap::SetNameAt(int index, const std::string& name) {
  CheckIndex(index);
  CQvDSColSocket* socket = GetSocketAt(index);
  if (!socket) QvThrowInternalError("a column name was set at a position without a socket");
  if (!CQvYam::SetNameAt(index, name)) return 0;
  socket->SetSocketName(name.c_str());
  return 1;
}

int CQvDSColMap::IndexOfName(const std::string& name, int& index) const {
  if (name.empty()) QvThrowInternalError("an empty column name was looked up");
  CQvDSColSocket* socket = AsSocket(Lookup(name));
  // Positions start at 1, so 0 marks a socket that is in no map. The caller's index is left
  // untouched then.
  if (!socket || socket->GetSocketPosition() == 0) return 0;
  index = socket->GetSocketPosition();
  if (GetAt(index) != socket) QvThrowInternalError("a column socket's position does not match the column map");
  return 1;
}

int CQvDSColMap::IndexOfItem(const CQvObject* item, int& index) const {
  CQvDSColSocket* socket = AsSocket(item);
  if (!socket || socket->GetSocketPosition() == 0) return 0;
  index = socket->GetSocketPosition();
  if (GetAt(index) != socket) QvThrowInternalError("a column socket's position does not match the column map");
  return 1;
}

int CQvDSColMap::SetAt(int index, CQvObject* item, const std::string& name) {
  CheckIndex(index);
  // Converted before the base is called, so an item of the wrong class throws while the map is
  // still unchanged.
  CQvDSColSocket* socket = AsSocket(item);
  if (!CQvYam::SetAt(index, item, name)) return 0;
  if (socket) {
    socket->SetSocketSheet(m_pSheet);
    socket->SetSocketPosition(static_cast<int16_t>(index));
    socket->SetSocketName(name.c_str());
  }
  return 1;
}

// The size after an insertion is the larger of the present size and index - 1, plus one: with 10
// columns, inserting at 5 gives 11 and inserting at 20 gives 20.
int CQvDSColMap::InsertAt(int index, CQvObject* item, const std::string& name) {
  CheckIndex(index);
  CQvDSColSocket* socket = AsSocket(item);
  // Positions are 16-bit and columns end at 16000: an insertion that pushes
  // a column past it is refused here too, not only by the sheet.
  if (std::max(GetSize(), index - 1) + 1 > kMaxColumns) return 0;
  if (!CQvYam::InsertAt(index, item, name)) return 0;
  if (socket) {
    socket->SetSocketSheet(m_pSheet);
    socket->SetSocketName(name.c_str());
  }
  // Gives the new socket its position too, which is why only its sheet and name are set above.
  Renumber(index);
  return 1;
}

void CQvDSColMap::RemoveAt(int index, int count) {
  CheckIndex(index);
  CQvYam::RemoveAt(index, count);
  Renumber(index);
}

void CQvDSColMap::ClearAt(int index, int count) {
  CheckIndex(index);
  // Unlike RemoveAt this does not renumber, so it relies on the other positions staying where they
  // are.
  CQvYam::ClearAt(index, count);
}

void CQvDSColMap::RemoveNamed(const std::string& name) {
  try {
    // The caller may pass the reference that GetSocketName returns, and that string changes when
    // the socket is released; the copy keeps the name steady.
    const std::string copy = name;
    CQvYam::RemoveNamed(copy);
  } catch (const CException&) {
  }
}

void CQvDSColMap::ClearNamed(const std::string& name) {
  try {
    const std::string copy = name;
    CQvYam::ClearNamed(copy);
  } catch (const CException&) {
  }
}

void CQvDSColMap::ReleaseItem(CQvObject* item) {
  CQvDSColSocket* socket = AsSocket(item);
  if (!socket) QvThrowInternalError("the column map released an item that is no column socket");
  // The links are cut before Release, after which the socket may no longer exist. With position 0,
  // IndexOfItem reports it as not found.
  socket->SetSocketSheet(nullptr);
  socket->SetSocketName(nullptr);
  socket->SetSocketPosition(0);
  socket->Release();
}

int CQvDSColMap::NewItemCursor(CQvYamCursor** cell) {
  if (!cell) return 0;
  // The new cursor is complete before the old one is released, so a failed creation leaves the
  // caller's cell as it was. The cell owns one reference.
  CQvYamCursor* cursor = new CQvDSColumnCursor(this);
  cursor->AddRef();
  if (*cell) (*cell)->Release();
  *cell = cursor;
  return 1;
}

// ---------------------------------------------------------------- column cursor

CQvDSColumnCursor::CQvDSColumnCursor(CQvDSColMap* map) : CQvYamItemCursor(map) {
  // The base placed itself with its own skipping, before this class was.
  First();
}

bool CQvDSColumnCursor::HoldsColumn(int index) const {
  auto* map = static_cast<CQvDSColMap*>(m_pYam);
  return map && map->GetColumnAt(index) != nullptr;
}

// A cursor can lose its validity without moving, when the column under it is taken out of its
// socket.
int CQvDSColumnCursor::IsValid() {
  return m_nCurrent >= m_nFirst && m_nCurrent <= m_nLast && HoldsColumn(m_nCurrent) ? 1 : 0;
}

void* CQvDSColumnCursor::GetCurrent() {
  auto* map = static_cast<CQvDSColMap*>(m_pYam);
  CQvDSColumn* column = map ? map->GetColumnAt(m_nCurrent) : nullptr;
  // Standing on no column is an internal error here, not a null answer, so callers ask IsValid
  // first.
  if (!column) QvThrowInternalError("a column cursor stands on no column");
  return column;
}

// With no column left this stops at m_nLast + 1, and SkipBackward at m_nFirst - 1; IsValid answers
// 0 for both.
void CQvDSColumnCursor::SkipForward() {
  while (m_nCurrent <= m_nLast && !HoldsColumn(m_nCurrent)) ++m_nCurrent;
}

void CQvDSColumnCursor::SkipBackward() {
  while (m_nCurrent >= m_nFirst && !HoldsColumn(m_nCurrent)) --m_nCurrent;
}
