// Column operations of a sheet: create, insert, rename, remove, delete,
// copy, move and transfer columns, and drop their values.
#include <string>

#include "dscolmap.h"
#include "dscolumn.h"
#include "dsnames.h"
#include "dssheet.h"
#include "qvexcept.h"
#include "qvlock.h"

namespace {

constexpr int kMsgDuplicateColumn = -15;
constexpr int kMsgNoSuchColumn = -13;

bool ValidColumn(int32_t n) { return n >= 1 && n <= kSheetMaxColumns; }

const char* NoneIfEmpty(const char* name) { return name && *name ? name : nullptr; }
// The map's form of "no name".
std::string Str(const char* name) { return name ? std::string(name) : std::string(); }

// Answers a borrowed pointer, or null for a missing map, a position out of range or an empty one.
// No reference is added, which the checks for a count of 1 rely on.
CQvDSColSocket* SocketAt(CQvDSColMap* map, int16_t n) {
  return map && ValidColumn(n) ? dynamic_cast<CQvDSColSocket*>(map->GetAt(n)) : nullptr;
}

CQvDSColSocket* SocketNamed(CQvDSColMap* map, const char* name) {
  return map && name ? dynamic_cast<CQvDSColSocket*>(map->Lookup(name)) : nullptr;
}

void CheckName(const char* name) {
  int status = 0;
  if (!ValidateColumnName(name, &status)) QvRaiseErrorArg(status, name, -1, -1);
}

// Keeps the selection's column text across a change of the columns.
class SelectionKeeper {
 public:
  // The text is taken before the columns change. Restore is an explicit call, not the destructor's
  // work, so an operation that throws leaves without setting the selection again.
  explicit SelectionKeeper(CQvDataSheet* sheet) : m_sheet(sheet) {
    sheet->GetSelectedColumnsText(m_text, 1);
  }
  void Restore() { m_sheet->SetSelectedColumnsText(m_text.c_str(), 0); }

 private:
  CQvDataSheet* m_sheet;
  std::string m_text;
};

}  // namespace

// Prepares a column for removal but does not remove it: the caller takes the socket out of the map
// afterwards. A count of 1 means that only the map holds the socket. The local reference keeps the
// column alive while its pending update runs.
void CQvDataSheet::LetColumnGo(CQvDSColSocket* socket, bool unlock) {
  if (!socket) return;
  if (socket->GetRefCount() != 1) QvThrowInternalError("a column to let go is still held elsewhere");
  CQvRef<CQvDSColumn> column(socket->GetSocketColumn());
  if (!column) return;
  if (unlock) QvUnlockObject(column.get());
  if (column->NeedsUpdate()) column->OnUpdate(0);
}

void CQvDataSheet::CreateColumn(int16_t n, const char* name, char kind,
                                CQvRef<CQvDSColumn>* holder) {
  if (!ValidColumn(n) || !m_pColumns) QvThrowInternalError("a column position outside the sheet, or a sheet without a column map");
  name = NoneIfEmpty(name);
  if (name) {
    int16_t at = -1;
    // The name may belong to the column at n itself, since that one is about to be replaced: with
    // "A" at 3, creating "A" at 3 works and creating it at 5 raises. The test comes before
    // RemoveColumns so that a refused name costs no column.
    if (IndexOfColumnNamed(name, &at) && at != n) QvRaiseErrorArg(kMsgDuplicateColumn, name, -1, -1);
  }
  RemoveColumns(n, 1);
  if (m_pColumns->HasItemAt(n)) QvThrowInternalError("a column position is still taken after its column was removed");
  // This reference ends with the method. One kept any longer would make a later removal fail,
  // because LetColumnGo demands a count of 1.
  CQvRef<CQvDSColSocket> socket(new CQvDSColSocket(this));
  if (!m_pColumns->SetAt(n, socket.get(), Str(name))) QvRaiseErrorArg(kMsgDuplicateColumn, name, -1, -1);
  CQvDSColumn* column = PutNewColumn(socket.get(), kind);
  if (holder) {
    *holder = column;
    if (!*holder) QvThrowInternalError("a new column was made but not handed out");
  }
  AnnounceColumns(n, n);
}

void CQvDataSheet::InsertColumn(int16_t n, const char* name, char kind,
                                CQvRef<CQvDSColumn>* holder) {
  SelectionKeeper keep(this);
  if (!ValidColumn(n) || !m_pColumns) QvThrowInternalError("a column position outside the sheet, or a sheet without a column map");
  name = NoneIfEmpty(name);
  // Unlike in CreateColumn, the column at n moves aside and keeps its name, so a column with this
  // name at any position is a duplicate.
  if (name && HasColumnNamed(name)) QvRaiseErrorArg(kMsgDuplicateColumn, name, -1, -1);
  // The last column must not be pushed past the limit.
  if (GetColumnCount() >= kSheetMaxColumns && n <= GetColumnCount()) QvThrowInternalError("a column inserted at the column limit would push the last column out");
  // A kind that is not above 0 as a signed number opens an empty position: no socket is made, name
  // is not used and holder is left alone.
  if (static_cast<int8_t>(kind) < 1) {
    if (!m_pColumns->InsertAt(n, nullptr)) QvThrowInternalError("the column map refused an empty column");
  } else {
    CQvRef<CQvDSColSocket> socket(new CQvDSColSocket(this));
    if (!m_pColumns->InsertAt(n, socket.get(), Str(name)))
      QvRaiseErrorArg(kMsgDuplicateColumn, name, -1, -1);
    CQvDSColumn* column = PutNewColumn(socket.get(), kind);
    if (holder) *holder = column;
  }
  if (holder && !*holder && static_cast<int8_t>(kind) >= 1) QvThrowInternalError("a new column was made but not handed out");
  // Every column from n on moved, and the DDE ranges over them with them.
  ShiftDDEColumns(n, kSheetMaxColumns - 1, 1);
  // Announced up to the last column, because everything from n on has changed its position.
  AnnounceColumns(n, kSheetMaxColumns);
  keep.Restore();
}

void CQvDataSheet::RenameColumn(int16_t n, const char* name, int16_t check) {
  // A null name stands for the empty one, which clears the name and skips the name check.
  if (!name) name = "";
  if (check && *name) CheckName(name);
  SelectionKeeper keep(this);
  CQvRef<CQvDSColSocket> socket;
  // An empty position gets a socket here so that it can carry a name; it may hold no column, hence
  // the test of column below.
  GetOrCreateSocket(socket, n);
  CQvRef<CQvDSColumn> column(socket->GetSocketColumn());
  if (!m_pColumns->SetNameAt(n, name)) QvRaiseErrorArg(kMsgDuplicateColumn, name, -1, -1);
  if (column && column->NeedsUpdate()) column->OnUpdate(0);
  TouchColumnSet();
  MarkChanged();
  keep.Restore();
}

// Answers 1 when a column was renamed and 0 when no column has the old name, which is not raised
// as an error. With check set an empty new name goes through the name check too, unlike in
// RenameColumn.
int16_t CQvDataSheet::RenameColumnNamed(const char* oldName, const char* newName, int16_t check) {
  if (!oldName || !newName) QvThrowInternalError("a column rename names no column");
  SelectionKeeper keep(this);
  if (check) CheckName(newName);
  CQvDSColSocket* socket = SocketNamed(m_pColumns, oldName);
  int16_t renamed = 0;
  if (socket) {
    CQvRef<CQvDSColumn> column(socket->GetSocketColumn());
    if (!m_pColumns->Rename(oldName, newName)) QvRaiseErrorArg(kMsgDuplicateColumn, newName, -1, -1);
    if (column && column->NeedsUpdate()) column->OnUpdate(0);
    renamed = 1;
    TouchColumnSet();
  }
  MarkChanged();
  keep.Restore();
  return renamed;
}

// Empties positions without closing the gap: removing 3 and 4 leaves column 5 at 5, while
// DeleteColumns would bring it to 3. A start outside the sheet or a k below 1 does nothing.
void CQvDataSheet::RemoveColumns(int16_t a, int16_t k) {
  if (!ValidColumn(a) || k < 1 || !m_pColumns) return;
  // Computed in 32 bits and cut to the limit: from 15999 with k 5 the sum 16003 becomes 16000, and
  // two positions are cleared.
  int32_t last = std::min<int32_t>(a + k - 1, kSheetMaxColumns);
  // A pass of its own, so that one column still held elsewhere stops the removal before any column
  // of the range has been touched.
  for (int32_t p = a; p <= last; ++p) {
    CQvDSColSocket* s = SocketAt(m_pColumns, static_cast<int16_t>(p));
    if (s && s->GetRefCount() != 1) QvThrowInternalError("a column to remove is still held elsewhere");
  }
  // Pending updates and links are dealt with while the sockets are still in the map; after
  // ClearAt, SocketAt would find nothing.
  for (int32_t p = a; p <= last; ++p) LetColumnGo(SocketAt(m_pColumns, static_cast<int16_t>(p)), false);
  for (int32_t p = a; p <= last; ++p) RemoveDDEClientLinksAt(static_cast<int16_t>(p), -2);
  m_pColumns->ClearAt(a, static_cast<int16_t>(last - a + 1));
  m_pColumns->FreeExtra();
  AnnounceColumns(a, static_cast<int16_t>(std::min<int32_t>(last + 1, kSheetMaxColumns)));
}

void CQvDataSheet::RemoveColumnNamed(const char* name) {
  if (!name) QvThrowInternalError("a column to remove is not named");
  CQvDSColSocket* socket = SocketNamed(m_pColumns, name);
  if (!socket) QvRaiseErrorArg(kMsgNoSuchColumn, name, -1, -1);
  LetColumnGo(socket, false);
  int16_t p = -1;
  // The position is looked up before ClearNamed, since afterwards the name no longer leads to it;
  // the link removal and the announcement both need it.
  IndexOfColumnNamed(name, &p);
  RemoveDDEClientLinksAt(p, -2);
  m_pColumns->ClearNamed(name);
  m_pColumns->FreeExtra();
  AnnounceColumns(p, p);
}

void CQvDataSheet::RemoveAllColumns() {
  if (!m_pColumns) return;
  for (int16_t p = 1; p <= GetColumnCount(); ++p) {
    CQvDSColSocket* s = SocketAt(m_pColumns, p);
    if (s && s->GetRefCount() != 1) QvThrowInternalError("a column to remove is still held elsewhere");
  }
  // Columns are unlocked here and in the delete methods, whereas RemoveColumns and
  // RemoveColumnNamed leave the lock alone.
  for (int16_t p = 1; p <= GetColumnCount(); ++p) LetColumnGo(SocketAt(m_pColumns, p), true);
  m_pColumns->RemoveAll();
  m_pColumns->FreeExtra();
  TouchColumnSet();
  Announce(nullptr);
}

void CQvDataSheet::DeleteColumns(int16_t a, int16_t k) {
  if (!ValidColumn(a) || k < 1 || !m_pColumns) return;
  SelectionKeeper keep(this);
  int32_t last = std::min<int32_t>(a + k - 1, kSheetMaxColumns);
  for (int32_t p = a; p <= last; ++p) {
    CQvDSColSocket* s = SocketAt(m_pColumns, static_cast<int16_t>(p));
    if (s && s->GetRefCount() != 1) QvThrowInternalError("a column to delete is still held elsewhere");
  }
  for (int32_t p = a; p <= last; ++p) LetColumnGo(SocketAt(m_pColumns, static_cast<int16_t>(p)), true);
  for (int32_t p = a; p <= last; ++p) RemoveDDEClientLinksAt(static_cast<int16_t>(p), -2);
  if (a <= GetColumnCount()) {
    // Only positions that exist are taken out: with 10 columns, deleting five from 8 gives last 12
    // and a count of min(12, 10) - 8 + 1 = 3.
    int32_t count = std::min<int32_t>(last, GetColumnCount()) - a + 1;
    m_pColumns->RemoveAt(a, static_cast<int16_t>(count));
    // The columns behind the gap moved up, and the DDE ranges over them.
    ShiftDDEColumns(static_cast<int16_t>(last + 1), kSheetMaxColumns, static_cast<int16_t>(-count));
  }
  m_pColumns->FreeExtra();
  // Everything from a on may have moved up, so the announcement runs to the last column and not
  // just over the deleted range.
  AnnounceColumns(a, kSheetMaxColumns);
  keep.Restore();
}

void CQvDataSheet::DeleteColumnNamed(const char* name) {
  if (!name) QvThrowInternalError("a column to delete is not named");
  SelectionKeeper keep(this);
  CQvDSColSocket* socket = SocketNamed(m_pColumns, name);
  if (!socket) QvRaiseErrorArg(kMsgNoSuchColumn, name, -1, -1);
  LetColumnGo(socket, true);
  int16_t p = -1;
  IndexOfColumnNamed(name, &p);
  RemoveDDEClientLinksAt(p, -2);
  m_pColumns->RemoveNamed(name);
  // Position and name vanish together in RemoveNamed, so the DDE ranges of the columns behind p
  // follow them down by one.
  if (p > 0) ShiftDDEColumns(static_cast<int16_t>(p + 1), kSheetMaxColumns, -1);
  m_pColumns->FreeExtra();
  AnnounceColumns(p, kSheetMaxColumns);
  keep.Restore();
}

// Column 16000 itself can be touched: the range is a..a+k-1.
void CQvDataSheet::TouchColumns(int16_t a, int16_t k) {
  // A range that runs over the edge is an error here and is not cut as in RemoveColumns: from
  // 16000, k 1 passes and k 2 throws.
  if (!ValidColumn(a) || k < 1 || a + k - 1 > kSheetMaxColumns) QvThrowInternalError("a column range to touch lies outside the sheet");
  for (int32_t p = a; p < a + k; ++p)
    if (CQvDSColumn* c = PeekColumn(static_cast<int16_t>(p))) QvLockObject(c, 3, 0);
  AnnounceColumns(a, static_cast<int16_t>(std::min<int32_t>(a + k, kSheetMaxColumns)));
}

void CQvDataSheet::ClearColumnValuesNamed(const char* name) {
  CQvDSColSocket* socket = SocketNamed(m_pColumns, name);
  CQvDSColumn* column = socket ? socket->GetSocketColumn() : nullptr;
  // Raised for a null or unknown name, and also for a named position whose socket holds no column.
  if (!column) QvRaiseErrorArg(kMsgNoSuchColumn, name ? name : "", -1, -1);
  // Only the values are dropped; the socket stays in the map, so the column keeps its position and
  // name.
  column->ClearValues();
  QvLockObject(column, 3, 0);
  int16_t p = socket->GetSocketPosition();
  AnnounceColumns(p, p);
}

void CQvDataSheet::ClearAllValues() {
  for (int16_t p = 1; p <= GetColumnCount(); ++p) {
    if (CQvDSColumn* c = PeekColumn(p)) {
      c->ClearValues();
      QvLockObject(c, 3, 0);
    }
  }
  Announce(nullptr);
}

void CQvDataSheet::CopyColumn(int16_t a, int16_t b, int16_t share) {
  if (!ValidColumn(a) || !ValidColumn(b)) QvThrowInternalError("a column copy names a position outside the sheet");
  if (a == b) return;
  if (m_pColumns->HasItemAt(a)) {
    CQvRef<CQvDSColSocket> source, target;
    GetOrCreateSocket(source, a);
    // The target's socket is reused when there is one, so position b keeps its own name and only
    // the column in it is replaced. A source socket without a column leaves b without one too.
    GetOrCreateSocket(target, b);
    if (!source || !target) QvThrowInternalError("a column copy found no column socket");
    CQvDSColumn* from = source->GetSocketColumn();
    CQvRef<CQvDSColumn> copy(from ? from->Clone(share, from) : nullptr);
    target->SetSocketColumn(copy.get());
  } else {
    // Copying an empty position empties the target.
    RemoveColumns(b, 1);
  }
  AnnounceColumns(b, b);
}

void CQvDataSheet::CopyColumnFrom(CQvDataSheet* source, int16_t a, int16_t b, int16_t share) {
  if (!source || !ValidColumn(a)) QvThrowInternalError("a column copy names no source sheet or a position outside the sheet");
  // A target position outside the sheet is passed over quietly, while a bad source position
  // throws.
  if (!ValidColumn(b)) return;
  if (source == this) {
    CopyColumn(a, b, 1);
    return;
  }
  CQvDSColMap* sourceMap = source->GetColumnMap();
  if (sourceMap && sourceMap->HasItemAt(a)) {
    CQvRef<CQvDSColSocket> from;
    source->GetOrCreateSocket(from, a);
    if (!from) QvThrowInternalError("a column copy found no source column socket");
    CQvRef<CQvDSColSocket> target(SocketAt(m_pColumns, b));
    if (!target) {
      std::string name = from->GetSocketName();
      // Only a newly made socket takes over the source's name, and only if this sheet does not use
      // it yet: a "Dose" copied into a sheet that has a "Dose" arrives without a name.
      const char* use = !name.empty() && !HasColumnNamed(name.c_str()) ? name.c_str() : nullptr;
      target = new CQvDSColSocket(this);
      if (!m_pColumns->SetAt(b, target.get(), Str(use))) QvThrowInternalError("the column map refused a copied column");
    }
    CQvDSColumn* column = from->GetSocketColumn();
    CQvRef<CQvDSColumn> copy(column ? column->Clone(share, column) : nullptr);
    target->SetSocketColumn(copy.get());
  } else {
    RemoveColumns(b, 1);
  }
  AnnounceColumns(b, b);
}

void CQvDataSheet::MoveColumn(int16_t a, int16_t b) {
  if (!ValidColumn(a) || !ValidColumn(b)) QvThrowInternalError("a column move names a position outside the sheet");
  if (a == b) return;
  // RemoveColumns does not unlock what it removes, so the column being replaced is unlocked first.
  if (CQvDSColumn* there = PeekColumn(b)) QvUnlockObject(there);
  RemoveColumns(b, 1);
  // This reference carries the socket across the moment when it is in neither place: ClearAt takes
  // it out of the map before SetAt puts it back. If a is empty, b has been emptied all the same.
  if (CQvRef<CQvDSColSocket> socket{SocketAt(m_pColumns, a)}) {
    std::string name = socket->GetSocketName();
    // The old position is cleared first because the map refuses a name that is already in use, and
    // the socket is put back under the name it had.
    m_pColumns->ClearAt(a, 1);
    if (!m_pColumns->SetAt(b, socket.get(), name))
      QvThrowInternalError("the column map refused a moved column");
    if (CQvDSColumn* c = socket->GetSocketColumn()) QvLockObject(c, 3, 0);
    m_pColumns->FreeExtra();
  }
  TouchColumnSet();
  UpdateViews(0, NewBlock(b, -1, b, -1).get());
  UpdateViews(0, NewBlock(a, -1, a, -1).get());
  MarkChanged();
}

void CQvDataSheet::MoveColumnFrom(CQvDataSheet* source, int16_t a, int16_t b) {
  if (!source || !ValidColumn(a) || !ValidColumn(b)) QvThrowInternalError("a column move names no source sheet or a position outside the sheet");
  if (source == this) {
    MoveColumn(a, b);
    return;
  }
  CQvDSColMap* sourceMap = source->GetColumnMap();
  CQvRef<CQvDSColSocket> socket(SocketAt(sourceMap, a));
  // The source column's lock is tried before anything changes: a column
  // another task holds fails the move with the target still whole.
  if (socket) {
    if (CQvDSColumn* c = socket->GetSocketColumn()) {
      QvLockObject(c, 3, 0);
      QvUnlockObject(c);
    }
  }
  // Done before the name is tested below, so a name that only the replaced column had is free for
  // the arriving one.
  RemoveColumns(b, 1);
  if (socket) {
    std::string name = socket->GetSocketName();
    sourceMap->ClearAt(a, 1);
    sourceMap->FreeExtra();
    // The socket itself changes sheets, and its column goes with it uncopied, so it has to be told
    // of its new sheet.
    socket->SetSocketSheet(this);
    const char* use = !name.empty() && !HasColumnNamed(name.c_str()) ? name.c_str() : nullptr;
    if (!m_pColumns->SetAt(b, socket.get(), Str(use))) QvThrowInternalError("the column map refused a moved column");
    if (CQvDSColumn* c = socket->GetSocketColumn()) QvLockObject(c, 3, 0);
  }
  AnnounceColumns(b, b);
  source->AnnounceColumns(a, a);
}

void CQvDataSheet::TransferColumn(int16_t a, int16_t b, int16_t move) {
  TransferColumnFrom(this, a, b, move);
}

// Has two ways of working. A column already at b stays, with its name, and takes the values of the
// source column; an empty b receives the column itself, moved or copied.
void CQvDataSheet::TransferColumnFrom(CQvDataSheet* source, int16_t a, int16_t b, int16_t move) {
  if (!source || !ValidColumn(a) || !ValidColumn(b)) QvThrowInternalError("a column transfer names no source sheet or a position outside the sheet");
  // A column given its own values would be doubled, and with move removed.
  if (source == this && a == b) return;
  CQvDSColumn* target = PeekColumn(b);
  if (target) {
    CQvDSColumn* from = source->PeekColumn(a);
    // An empty source position gives nothing to take.
    if (!from) return;
    // The types are compared before anything changes, so a mismatch leaves both columns as they
    // were.
    if (from->GetDataType() != target->GetDataType()) QvRaiseError(97, -1, -1);
    target->ShareValuesOf(from);
    QvLockObject(target, 3, 0);
    // The source goes only after the target has taken its values.
    if (move) source->RemoveColumns(a, 1);
    AnnounceColumns(b, b);
    if (move && source != this) source->AnnounceColumns(a, a);
    return;
  }
  if (move) MoveColumnFrom(source, a, b);
  else CopyColumnFrom(source, a, b, 1);
}
