/*
 * Keeps a sheet's columns in a counted map of sockets, one socket to a position, and turns changes
 * into view updates, DDE advises and change marks. Reading goes through PeekColumn, which leaves
 * empty positions empty; GetColumn makes the socket and then the column on first use. New columns
 * take their format from the sheet's own defaults or from a default column held outside the map.
 * Announced cell changes pass through UpdateViews, which merges view updates while they are held.
 * After Detach the map is gone, and lookups answer empty or raise an error.
 */
#include "dssheet.h"

#include "dsdde.h"

#include <cstdio>
#include <cstring>

#include "dscolmap.h"
#include "dscolumn.h"
#include "dscontext.h"
#include "dsstartup.h"
#include "dssheetref.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvlock.h"
#include "qvreport.h"

IMPLEMENT_SERIAL(CQvDataSheet, CQvMetaDocument, 0)

namespace {

constexpr char kLimitReport[] = "Attempting to create a column with an index greater than %d.";

// Positions count from 1: 1 and 16000 pass, 0 and 16001 do not. The -1 that marks "no column" in
// lookups and blocks fails here too.
bool ValidColumn(int32_t n) { return n >= 1 && n <= kSheetMaxColumns; }

// Positions the framework's lookups hand back in sign-less form.
CQvDSColumn* SocketColumn(CQvDSColSocket* socket) {
  // A socket can exist without a column, so callers must expect null both for a missing socket and
  // for an empty one.
  return socket ? socket->GetSocketColumn() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- creation

void CQvDataSheet::InitFields() {
  // Meant for an object under construction: the name pointer is set to null without freeing what
  // it held. The column map, default socket and DDE state are not reset here; they rely on the
  // null initialisers in the class, which MakeColumnMapAndDefault tests.
  m_nFormatNumber = 401;
  m_wFileFlags = 0;
  m_nCurrentColumn = 1;
  m_nCurrentRow = 1;
  m_nSelFirstColumn = m_nSelLastColumn = 1;
  m_nSelFirstRow = m_nSelLastRow = 1;
  m_strSelColumnsByName = m_strSelColumnsByNumber = m_strSelRows = "1";
  m_bPendingLayout = m_bPendingCells = 0;
  m_chDefaultKind = 'F';
  m_nDefaultJustification = m_nDefaultWidth = m_nDefaultFormat = m_nDefaultPrecision = -1;
  m_pszName = nullptr;
  m_pOwner = nullptr;
  m_nObjectNumberCache = -1;
  m_nRowHeight = 13;
}

// Makes whichever of the two is missing, so it can be called again at no cost. The sheet holds one
// counted reference to the map and one to the default socket; Detach gives both back.
void CQvDataSheet::MakeColumnMapAndDefault() {
  if (!m_pColumns) {
    m_pColumns = new CQvDSColMap(this);
    m_pColumns->AddRef();
  }
  if (!m_pDefaultSocket) {
    auto* socket = new CQvDSColSocket(this);
    socket->AddRef();
    // Stored before the column is made, so that the sheet already owns the socket if PutNewColumn
    // throws.
    m_pDefaultSocket = socket;
    // The default column starts from the module's new-column defaults, not
    // from the fallbacks the getters answer without it.
    m_bMakingDefaultColumn = true;
    // While the flag is set the default getters answer -1 or 0. Without it they would answer 12,
    // 'L', 'D' and 2, as the default socket is still empty. The flag must be cleared on the
    // throwing path too, or the getters would go on answering "no default" for later columns.
    try {
      PutNewColumn(socket, m_chDefaultKind);
    } catch (...) {
      m_bMakingDefaultColumn = false;
      throw;
    }
    m_bMakingDefaultColumn = false;
    // The default column stands outside the positions 1 to 16000, so it is not taken for a column
    // of the table.
    socket->SetSocketPosition(-1);
  }
}

CQvDataSheet::CQvDataSheet() {
  InitFields();
  MakeColumnMapAndDefault();
  GetDocumentInfo(true);
}

// Copies settings, selection and name, but no columns: the new sheet starts with an empty map and
// a fresh default column of the source's default kind. The defaults and the kind must be set
// before MakeColumnMapAndDefault, which reads the kind.
CQvDataSheet::CQvDataSheet(const CQvDataSheet& source) : CQvMetaDocument(source) {
  InitFields();
  m_nCurrentColumn = source.m_nCurrentColumn;
  m_nSelFirstColumn = source.m_nSelFirstColumn;
  m_nSelLastColumn = source.m_nSelLastColumn;
  m_nCurrentRow = source.m_nCurrentRow;
  m_nSelFirstRow = source.m_nSelFirstRow;
  m_nSelLastRow = source.m_nSelLastRow;
  m_bPendingLayout = source.m_bPendingLayout;
  m_bPendingCells = source.m_bPendingCells;
  m_nDefaultJustification = source.m_nDefaultJustification;
  m_nDefaultWidth = source.m_nDefaultWidth;
  m_nDefaultFormat = source.m_nDefaultFormat;
  m_nDefaultPrecision = source.m_nDefaultPrecision;
  // The copy is a new document: it gets its own object number from the
  // framework, never the source's.
  m_nObjectNumberCache = -1;
  StoreName(source.m_pszName);
  m_chDefaultKind = source.m_chDefaultKind;
  m_nRowHeight = source.m_nRowHeight;
  // The three selection texts are kept non-empty; an empty one in the source becomes "1", the same
  // start value InitFields gives.
  m_strSelColumnsByName = source.m_strSelColumnsByName.empty() ? "1" : source.m_strSelColumnsByName;
  m_strSelColumnsByNumber =
      source.m_strSelColumnsByNumber.empty() ? "1" : source.m_strSelColumnsByNumber;
  m_strSelRows = source.m_strSelRows.empty() ? "1" : source.m_strSelRows;
  SetDocumentInfo(const_cast<CQvDataSheet&>(source).GetDocumentInfo(true));
  MakeColumnMapAndDefault();
  m_pOwner = GetDsysContext();
}

CQvObject* CQvDataSheet::CreateCopy() { return new CQvDataSheet(*this); }

CQvDataSheet::~CQvDataSheet() {
  // The last reference is gone, so the framework no longer lists the sheet:
  // there is nothing to close, only the columns to let go.
  m_pOwner = nullptr;
  // With the owner cleared above, Detach skips CloseDataSheet and just releases what the sheet
  // holds.
  m_nObjectNumberCache = -1;
  try {
    // Advise ranges and client links are ended while the DDE state still exists; the state is
    // deleted after them. OnClose does the same earlier, so this serves sheets that were not
    // closed first.
    ClearDDEAdviseItems();
    RemoveAllDDEClientLinks();
  } catch (...) {
  }
  vexo::datasys::DeleteDdeState(m_pDde);
  m_pDde = nullptr;
  try {
    Detach();
  } catch (...) {
    // A destructor cannot report.
  }
  // Detach has normally freed the name already, and deleting null does nothing. This covers a
  // Detach that threw before it got that far.
  delete[] m_pszName;
  m_pszName = nullptr;
}

// Null leaves the stored name as it is; an empty text replaces it. The copy is made before the old
// text is freed, so the sheet's own stored name may be passed in, and a failed allocation leaves
// the old name in place.
void CQvDataSheet::StoreName(const char* name) {
  if (!name) return;
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  delete[] m_pszName;
  m_pszName = copy;
}

int16_t CQvDataSheet::EnsureColumnMap() {
  MakeColumnMapAndDefault();
  return 1;
}

// In the main context an open sheet of that name is returned as it stands, its owner untouched, or
// error -12 is raised when failIfPresent is set. An empty or null name skips that search. In other
// contexts the framework call both finds and creates, and failIfPresent and option are not used.
CQvDataSheet* CQvDataSheet::FindOrCreate(const char* name, int16_t failIfPresent, int16_t option,
                                         CQvDsysContext* context) {
  if (!context) QvThrowInternalError("a sheet was looked up without a context");
  CQvMetaDocument* document = nullptr;
  int32_t number = -1;
  if (context->IsMainContext()) {
    if (name && *name) {
      if (CQvMetaDocument* open = QvFindDataSheet(name)) {
        if (failIfPresent) QvRaiseErrorArg(-12, name, -1, -1);
        auto* sheet = dynamic_cast<CQvDataSheet*>(open);
        if (!sheet) QvThrowInternalError("a document of a sheet's name is not a data sheet");
        return sheet;
      }
    }
    document = QvCreateDataSheet(name ? name : "", &number, option, nullptr);
  } else {
    document = QvFindOrCreateDataSheet(name ? name : "", &number);
  }
  auto* sheet = dynamic_cast<CQvDataSheet*>(document);
  if (!sheet) {
    // The text is reported first and the raised message then says so, so that a handler need not
    // show a second one.
    QvReportFormatted("%s", "Failed to create empty document.");
    QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
  }
  context->SetText("DataSheet");
  sheet->SetOwner(context, number);
  return sheet;
}

// Context and number go together: a context with a number, or null with -1. One without the other
// is an internal error.
void CQvDataSheet::SetOwner(CQvDsysContext* context, int32_t objectNumber) {
  if ((context == nullptr) != (objectNumber == -1)) QvThrowInternalError("a sheet's owner was set without both its context and number");
  m_pOwner = context;
  m_nObjectNumberCache = objectNumber;
}

void CQvDataSheet::OnClose() {
  // A failure in ending the links is swallowed so that the framework's close still runs.
  try {
    ClearDDEAdviseItems();
    RemoveAllDDEClientLinks();
  } catch (...) {
  }
  CQvMetaDocument::OnClose();
}

// Leaves the sheet without columns, default column, attached object or name. Methods that test the
// map then answer 0 or null, while GetOrCreateSocket and the cursors throw until EnsureColumnMap
// makes a new map.
int16_t CQvDataSheet::Detach() {
  if (m_pOwner) m_pOwner->CloseDataSheet(0, this);
  if (m_pColumns) {
    // The member is cleared before the release, so code that runs during the release and asks the
    // sheet finds no map instead of one being destroyed. The default socket is let go the same
    // way.
    CQvDSColMap* map = m_pColumns;
    m_pColumns = nullptr;
    map->Release();
  }
  if (m_pDefaultSocket) {
    CQvDSColSocket* socket = m_pDefaultSocket;
    m_pDefaultSocket = nullptr;
    socket->Release();
  }
  SetAttachedObject(nullptr);
  delete[] m_pszName;
  m_pszName = nullptr;
  return 0;
}

// ---------------------------------------------------------------- names and numbers

std::string CQvDataSheet::GetNameText() const {
  // The stored name wins; the framework's name is asked only for a sheet that has a parent, and a
  // sheet with neither answers the empty text.
  if (m_pszName && *m_pszName) return m_pszName;
  if (GetParent()) return CQvMetaDocument::GetNameText();
  return std::string();
}

int16_t CQvDataSheet::Rename(const std::string& name, int16_t flag, int16_t report) {
  const int16_t renamed = CQvMetaDocument::Rename(name, flag, report);
  // Linked data finds the sheet by its name: the links learn the new one.
  if (renamed) RenameInDDELinks(GetName().c_str());
  return renamed;
}

int32_t CQvDataSheet::GetObjectNumberCached() {
  // A negative number counts as not known yet, so the framework is asked again on the next call
  // until it gives a real one.
  if (m_nObjectNumberCache < 0) m_nObjectNumberCache = GetObjectNumber();
  return m_nObjectNumberCache;
}

int32_t CQvDataSheet::GetSheetId() {
  // Keeps the low 16 bits: 65537 becomes 1, and an unknown number of -1 becomes 65535, so the
  // result is not negative.
  return static_cast<int32_t>(static_cast<uint16_t>(GetObjectNumberCached()));
}

// ---------------------------------------------------------------- columns

CQvDSColMap* CQvDataSheet::GetColumnMap() const { return m_pColumns; }

CQvRef<CQvDSCellBlock> CQvDataSheet::NewBlock(int16_t firstColumn, int32_t firstRow,
                                              int16_t lastColumn, int32_t lastRow) {
  return CQvRef<CQvDSCellBlock>(new CQvDSCellBlock(firstColumn, firstRow, lastColumn, lastRow));
}

// Gets the column at n, making it with the sheet's default kind when the position is empty, so
// even a read through here can add a column. Use PeekColumn to look without that. A position
// outside 1 to 16000 is reported and raised. The holder keeps its own reference.
void CQvDataSheet::GetColumn(int16_t n, CQvRef<CQvDSColumn>& holder) {
  if (!ValidColumn(n)) {
    QvReportFormatted(kLimitReport, static_cast<int>(kSheetMaxColumns));
    QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
  }
  CQvRef<CQvDSColSocket> socket;
  GetOrCreateSocket(socket, n);
  if (!socket) QvThrowInternalError("a column socket could not be made");
  CQvDSColumn* column = SocketColumn(socket.get());
  if (!column) column = PutNewColumn(socket.get(), 0);
  if (!column) QvThrowInternalError("a column could not be made in its socket");
  holder = column;
  if (!holder) QvThrowInternalError("a column was made but not handed out");
}

// Makes a column and puts it in the socket in place of what was there. Kind 0 means the sheet's
// default kind; 'S' gives a character column and any other letter a numeric one. The pointer
// returned carries no reference of its own. A framework exception is reported and answered with
// null, which callers must check; the program's own exceptions pass through.
CQvDSColumn* CQvDataSheet::PutNewColumn(CQvDSColSocket* socket, char kind) {
  static CQvTypeRecord* floatType = nullptr;
  static CQvTypeRecord* stringType = nullptr;
  // The type records are looked up once and kept for all sheets.
  if (!floatType) floatType = QvGetType("FLOATCOL");
  if (!stringType) stringType = QvGetType("STRINGCOL");
  char k = kind ? kind : m_chDefaultKind;
  CQvTypeRecord* type = k == 'S' ? stringType : floatType;
  CQvDSColumn* column = nullptr;
  try {
    CQvRef<CQvObject> made(QvNewObjectOfType(type, 1));
    if (!made) QvThrowInternalError("a column object of the sheet's type could not be made");
    // The socket gets a copy of the object the framework made, and both local references end with
    // this block.
    CQvRef<CQvObject> copy(made->CreateCopy());
    auto* c = dynamic_cast<CQvDSColumn*>(copy.get());
    if (!c) QvThrowInternalError("a copy of a column object is not a column");
    c->ApplyFlag(1);
    socket->SetSocketColumn(c);
    // A column made on first use (a script writing into a new column) is
    // announced only as cells.
    TouchColumnSet();
    // The column is read back from the socket, and the defaults are applied after it is in place.
    // The default getters may then consult the default column for whatever the sheet does not set
    // itself.
    column = dynamic_cast<CQvDSColumn*>(socket->GetSocketColumn());
    if (!column) QvThrowInternalError("a column socket does not hold the column just put in");
    CQvDSColumn::ApplySheetDefaults(this, column);
  } catch (const CQvException&) {
    throw;
  } catch (const CException&) {
    QvReportException(std::current_exception(), -1, -1);
    return nullptr;
  }
  return column;
}

// Makes a socket without a column; filling it is the caller's step, as in GetColumn. A position
// outside the sheet is an internal error here, since callers check it first.
void CQvDataSheet::GetOrCreateSocket(CQvRef<CQvDSColSocket>& holder, int16_t n) {
  if (!m_pColumns || !ValidColumn(n)) QvThrowInternalError("a column socket was asked outside the sheet, or of a sheet without a column map");
  auto* socket = dynamic_cast<CQvDSColSocket*>(m_pColumns->GetAt(n));
  if (!socket) {
    CQvRef<CQvDSColSocket> made(new CQvDSColSocket(this));
    if (!m_pColumns->SetAt(n, made.get())) QvThrowInternalError("the column map refused a new column socket");
    // The local reference ends at the closing brace below, so the socket lives on by the map's
    // reference until the holder takes its own.
    socket = made.get();
  }
  holder = socket;
}

CQvDSColumn* CQvDataSheet::PeekColumn(int16_t n) const {
  if (!m_pColumns || !ValidColumn(n)) return nullptr;
  return SocketColumn(dynamic_cast<CQvDSColSocket*>(m_pColumns->GetAt(n)));
}

// This is the size of the map, not the number of filled positions: there may be gaps, so loops
// from 1 to the count must allow for a null from PeekColumn.
int16_t CQvDataSheet::GetColumnCount() const {
  return m_pColumns ? static_cast<int16_t>(m_pColumns->GetSize()) : 0;
}

// Keeps the first n columns. With 5 columns and n = 3 it calls DeleteColumns(4, 2); with n at or
// above the count nothing is deleted, but the sheet is still marked changed.
void CQvDataSheet::TruncateColumns(int16_t n) {
  if (n < 0 || n > kSheetMaxColumns) QvThrowInternalError("a column count to keep outside 0 to 16000");
  int16_t count = GetColumnCount();
  if (n < count) DeleteColumns(static_cast<int16_t>(n + 1), static_cast<int16_t>(count - n));
  MarkChanged();
}

int16_t CQvDataSheet::HasColumn(int16_t n) const {
  return m_pColumns && ValidColumn(n) && m_pColumns->HasItemAt(n) ? 1 : 0;
}

int16_t CQvDataSheet::HasColumnNamed(const char* name) const {
  return m_pColumns && name && m_pColumns->HasItemNamed(name) ? 1 : 0;
}

// A name whose socket holds no column is treated like an unknown name: both raise -13 with the
// name.
void CQvDataSheet::GetColumnNamed(const char* name, CQvRef<CQvDSColumn>& holder) {
  if (!name) QvThrowInternalError("a column was looked up by no name");
  auto* socket = m_pColumns ? dynamic_cast<CQvDSColSocket*>(m_pColumns->Lookup(name)) : nullptr;
  CQvDSColumn* column = SocketColumn(socket);
  if (!column) QvRaiseErrorArg(-13, name, -1, -1);
  holder = column;
}

// Unlike GetColumnNamed, an unknown name is not an error: the answer is 0 and the position -1. An
// empty name counts as not found, and position may be null.
int16_t CQvDataSheet::IndexOfColumnNamed(const char* name, int16_t* position) const {
  if (!name) QvThrowInternalError("a column position was looked up by no name");
  int p = -1;
  bool found = m_pColumns && *name && m_pColumns->IndexOfName(name, p) && p >= 1;
  if (position) *position = found ? static_cast<int16_t>(p) : static_cast<int16_t>(-1);
  return found ? 1 : 0;
}

void CQvDataSheet::GetColumnName(int16_t n, std::string& text) const {
  text.clear();
  if (m_pColumns && ValidColumn(n)) m_pColumns->GetNameAt(n, text);
}

char CQvDataSheet::GetColumnType(int16_t n) const {
  CQvDSColumn* column = PeekColumn(n);
  // An empty position answers the default kind, which is the kind GetColumn would make there.
  return column ? column->GetDataType() : m_chDefaultKind;
}

char CQvDataSheet::GetColumnTypeNamed(const char* name) const {
  if (!name) QvThrowInternalError("a column type was looked up by no name");
  auto* socket = m_pColumns ? dynamic_cast<CQvDSColSocket*>(m_pColumns->Lookup(name)) : nullptr;
  CQvDSColumn* column = SocketColumn(socket);
  if (!column) QvRaiseErrorArg(-13, name, -1, -1);
  return column->GetDataType();
}

// The holder becomes null when the default socket is missing or empty.
void CQvDataSheet::GetDefaultColumn(CQvRef<CQvDSColumn>& holder) const {
  holder = SocketColumn(m_pDefaultSocket);
}

CQvTypeRecord* CQvDataSheet::GetDefaultKindRecord() const {
  // The data sheet module's own type table is asked first; the framework's lookup by type name is
  // the fallback.
  if (CQvTypeRecord* t = vexo::datasys::FindColumnType(m_chDefaultKind)) return t;
  return QvGetType(m_chDefaultKind == 'S' ? "STRINGCOL" : "FLOATCOL");
}

CQvTypeRecord* CQvDataSheet::GetColumnKindRecord(int16_t n) const {
  CQvDSColumn* c = PeekColumn(n);
  return c ? c->GetTypeRecord() : GetDefaultKindRecord();
}

CQvTypeRecord* CQvDataSheet::GetColumnKindRecordNamed(const char* name) const {
  if (!name) QvThrowInternalError("a column kind was looked up by no name");
  auto* socket = m_pColumns ? dynamic_cast<CQvDSColSocket*>(m_pColumns->Lookup(name)) : nullptr;
  CQvDSColumn* column = SocketColumn(socket);
  if (!column) QvRaiseErrorArg(-13, name, -1, -1);
  return column->GetTypeRecord();
}

// Unlike the plain lookups, a sheet without a column map is an error here, as there is no empty
// cursor to hand back.
void CQvDataSheet::NewColumnCursor(CQvYamCursor** cell) const {
  if (!m_pColumns || !m_pColumns->NewItemCursor(cell)) QvThrowInternalError("a column cursor could not be made");
}

void CQvDataSheet::GetColumnNameIterator(CQvYamCursor** cell) const {
  if (!m_pColumns || !m_pColumns->NewNameCursor(cell)) QvThrowInternalError("a column name cursor could not be made");
}

int32_t CQvDataSheet::GetLongestColumnLength() const {
  int32_t longest = 0;
  for (int16_t n = 1; n <= GetColumnCount(); ++n)
    if (CQvDSColumn* c = PeekColumn(n)) longest = std::max(longest, c->GetLength());
  return longest;
}

// Empty columns and gaps do not count: lengths 5, 0 and 3 give 3. The answer 0 means that no
// column holds any values.
int32_t CQvDataSheet::GetShortestColumnLength() const {
  int32_t shortest = 0;
  for (int16_t n = 1; n <= GetColumnCount(); ++n) {
    CQvDSColumn* c = PeekColumn(n);
    int32_t length = c ? c->GetLength() : 0;
    if (length != 0 && (shortest == 0 || length < shortest)) shortest = length;
  }
  return shortest;
}

void CQvDataSheet::InsertRows(int32_t row, int32_t count) {
  for (int16_t n = 1; n <= GetColumnCount(); ++n) {
    // The reference keeps the column alive while its rows are moved and it is locked.
    CQvRef<CQvDSColumn> c(PeekColumn(n));
    if (!c) continue;
    c->InsertRows(row, count);
    QvLockObject(c.get(), 3, 0);
  }
  // Cells below the inserted rows move too, so the block runs from the first inserted row to the
  // last possible one, over all columns. Inserting 2 rows at row 5 announces rows 5 and down.
  Announce(NewBlock(-1, row, -1, kSheetMaxRows).get());
}

void CQvDataSheet::DeleteRows(int32_t row, int32_t count) {
  for (int16_t n = 1; n <= GetColumnCount(); ++n) {
    CQvRef<CQvDSColumn> c(PeekColumn(n));
    if (!c) continue;
    c->DeleteRows(row, count);
    QvLockObject(c.get(), 3, 0);
  }
  // As with inserting, the rows below close up, so everything from the first deleted row on has
  // changed.
  Announce(NewBlock(-1, row, -1, kSheetMaxRows).get());
}

// ---------------------------------------------------------------- current cell, defaults

void CQvDataSheet::SetCurrentColumn(int16_t n) {
  // Just the range is checked; the position may be empty, so the current cell can stand beyond the
  // last column.
  if (!ValidColumn(n)) QvThrowInternalError("a current column outside the sheet");
  m_nCurrentColumn = n;
}

void CQvDataSheet::SetCurrentRow(int32_t r) {
  if (r < 1) QvThrowInternalError("a current row below 1");
  m_nCurrentRow = r;
}

// A sheet default of 0 is a real default (width 0, precision 0); only a
// negative byte means "take the default column's".
int16_t CQvDataSheet::GetDefaultColumnWidth() const {
  // Three steps: no answer while the default column is being made, then the sheet's own width,
  // then the default column's, with 12 if there is none. An own width of 0 is returned as 0; -1
  // goes on to the default column.
  if (m_bMakingDefaultColumn) return -1;
  if (m_nDefaultWidth >= 0) return m_nDefaultWidth;
  CQvDSColumn* c = SocketColumn(m_pDefaultSocket);
  return c ? static_cast<int16_t>(c->GetWidth()) : 12;
}

char CQvDataSheet::GetDefaultJustification() const {
  if (m_bMakingDefaultColumn) return 0;
  // The letter defaults, here and in GetDefaultFormatType, are taken when above 0. A byte of 0 is
  // no letter, so it falls through to the default column just as -1 does.
  if (m_nDefaultJustification > 0) return static_cast<char>(m_nDefaultJustification);
  CQvDSColumn* c = SocketColumn(m_pDefaultSocket);
  return c ? c->GetJustification() : 'L';
}

char CQvDataSheet::GetDefaultFormatType() const {
  if (m_bMakingDefaultColumn) return 0;
  if (m_nDefaultFormat > 0) return static_cast<char>(m_nDefaultFormat);
  CQvDSColumn* c = SocketColumn(m_pDefaultSocket);
  return c ? c->GetFormatType() : 'D';
}

int16_t CQvDataSheet::GetDefaultPrecision() const {
  if (m_bMakingDefaultColumn) return -1;
  if (m_nDefaultPrecision >= 0) return m_nDefaultPrecision;
  CQvDSColumn* c = SocketColumn(m_pDefaultSocket);
  return c ? c->GetPrecision() : 2;
}

// Sets the four bytes and nothing else: no change mark, no view update, and existing columns keep
// their formats. A value of -1 hands that setting back to the default column.
void CQvDataSheet::SetOwnDefaults(int8_t justification, int8_t width, int8_t format,
                                  int8_t precision) {
  m_nDefaultJustification = justification;
  m_nDefaultWidth = width;
  m_nDefaultFormat = format;
  m_nDefaultPrecision = precision;
}

void CQvDataSheet::SetDefaultKind(char kind) {
  // Zero and bytes of 128 and above, which are negative as signed bytes, become 'F', and so does
  // any letter other than 'F' and 'S'.
  char k = static_cast<int8_t>(kind) < 1 ? 'F' : kind;
  if (k != 'F' && k != 'S') k = 'F';
  m_chDefaultKind = k;
  // The default column is replaced by one of the new kind, so formatting set on the old one is
  // lost. Columns already in the sheet keep their kind.
  if (m_pColumns && m_pDefaultSocket) PutNewColumn(m_pDefaultSocket, k);
  MarkChanged();
  UpdateViews(1, nullptr);
}

void CQvDataSheet::SetRowHeight(int16_t height) {
  m_nRowHeight = height;
  MarkChanged();
  UpdateViews(1, nullptr);
}

// ---------------------------------------------------------------- column owner

CQvMetaDocument* CQvDataSheet::GetSheetDocument() { return this; }

int16_t CQvDataSheet::RenameColumnTo(CQvDSColumn* column, const std::string& name) {
  if (!column) return 0;
  // A column without a position of 1 or more cannot be renamed through the sheet, and the answer
  // is 0. Otherwise RenameColumn runs with its check on and raises its own errors.
  int16_t n = column->GetColumnNumber();
  if (n < 1) return 0;
  RenameColumn(n, name.c_str(), 1);
  return 1;
}

// Marks the sheet changed and advises DDE partners, but does not update the views; RefreshColumn
// does that. A null column marks the sheet without an advise.
void CQvDataSheet::NotifyColumnChanged(CQvDSColumn* column, int16_t flag) {
  if (!flag) return;
  MarkChanged();
  // Edits and script writes end here: the programs advising on the column
  // hear of it now.
  if (int16_t n = column ? column->GetColumnNumber() : 0) {
    AdviseDDEBlock(NewBlock(n, -1, n, -1).get());
  }
}

void CQvDataSheet::RefreshColumn(int16_t number) {
  // A block with both rows -1 stands for the whole column. Going through UpdateViews, it also
  // reaches the DDE partners and respects a hold.
  UpdateViews(0, NewBlock(number, -1, number, -1).get());
}

// ---------------------------------------------------------------- views

void CQvDataSheet::MarkChanged() {
  SetChanged(1);
  SetModified(1);
  // Sends a column notice that no view update has carried yet, so that the project hears of it
  // even when the views were not told.
  if (m_bColumnsTouched) NoticeColumnChanges();
}

void CQvDataSheet::Announce(CQvDSCellBlock* block) {
  UpdateViews(0, block);
  MarkChanged();
}

void CQvDataSheet::AnnounceColumns(int16_t first, int16_t last) {
  // The mark comes first, so the UpdateViews inside Announce sends the project its notice before
  // the views hear of the cells.
  TouchColumnSet();
  Announce(NewBlock(first, -1, last, -1).get());
}

void CQvDataSheet::NoticeColumnChanges() {
  // Cleared before the notice goes out, so that a listener that leads back into UpdateViews or
  // MarkChanged does not set off the same notice again.
  m_bColumnsTouched = false;
  if (auto* project = dynamic_cast<CQvMetaDocument*>(GetParent()))
    project->Notify(this, QV_NOTIFY_CHILDREN_CHANGED, this);
}

// Kind 0 is a change of cells, with a block or null for the whole sheet; kind 1 is a change of
// layout.
void CQvDataSheet::UpdateViews(int16_t kind, CQvObject* hint) {
  if (m_bColumnsTouched) NoticeColumnChanges();
  auto* block = dynamic_cast<CQvDSCellBlock*>(hint);
  // Every change of cells reaches the views through here: the programs
  // that advise on them are told at once, held view updates or not.
  if (kind == 0 && (!hint || block)) AdviseDDEBlock(block);
  // A hint that is not a cell block cannot be merged with others, so it goes through even while
  // updates are held.
  if (!AreViewUpdatesHeld() || (hint && !block)) {
    CQvMetaDocument::UpdateViews(kind, hint);
    return;
  }
  if (kind == 0) {
    if (!block) {
      // A change without a block is remembered as one with all bounds -1, the whole sheet.
      m_pendingCells.SetBounds(-1, -1, -1, -1);
    } else if (!m_bPendingCells) {
      m_pendingCells.Assign(*block);
    } else {
      // Several held changes become one block wide enough for them all, so the views may redraw
      // more than changed but get a single update.
      m_pendingCells.WidenBy(*block);
    }
    m_bPendingCells = 1;
  } else if (kind == 1) {
    m_bPendingLayout = 1;
  }
}

void CQvDataSheet::EnableViewUpdates(int enable) {
  // The pending flags are taken and cleared before the framework changes its hold state, then
  // settled by whether the hold has really ended.
  bool cells = m_bPendingCells, layout = m_bPendingLayout;
  m_bPendingCells = m_bPendingLayout = 0;
  CQvMetaDocument::EnableViewUpdates(enable);
  if (enable && !AreViewUpdatesHeld()) {
    if (cells) {
      // The hint is a counted copy, because a view may keep it while the member block is reused
      // for the next hold. The framework's UpdateViews is called directly, as the DDE partners
      // were already told when the cells changed.
      CQvRef<CQvDSCellBlock> block(new CQvDSCellBlock);
      block->Assign(m_pendingCells);
      CQvMetaDocument::UpdateViews(0, block.get());
    }
    if (layout) CQvMetaDocument::UpdateViews(1, nullptr);
  } else if (enable) {
    // Updates are still held after this call, so the pending changes wait for the call that ends
    // the hold.
    m_bPendingCells = cells;
    m_bPendingLayout = layout;
  }
}

int16_t CQvDataSheet::HasContent() const {
  return (m_pColumns && !m_pColumns->IsEmpty()) ? 1 : 0;
}

// A null name keeps the stored one. The map and default column are made only if missing, so an
// existing sheet keeps its columns.
int16_t INITIALIZEDATASHEET(CQvDataSheet* sheet, const char* name) {
  if (!sheet) QvThrowInternalError("a null sheet was initialised");
  if (name) sheet->StoreName(name);
  sheet->EnsureColumnMap();
  return 1;
}

std::string& GetCurrentDataSheetNameText(std::string& text) {
  CQvMetaDocument* sheet = QvGetDocumentObject(QvGetCurrentDataSheetDocument());
  // Raises an error when no sheet is current, leaving the caller's text as it was; otherwise the
  // same string is filled and returned.
  if (!sheet) QvRaiseErrorArg(QV_MSG_INTERNAL_ERROR, "can't create datasheet.\n", -1, -1);
  text = sheet->GetName();
  return text;
}
