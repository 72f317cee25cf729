// The data sheet: a named table of up to 16000 numeric and character
// columns, with its current cell, selection, default column format, held
// view updates and the texts its DDE links keep. It is a meta-document of
// the framework; the framework creates it (through the data sheet object)
// for every open sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dscellblock.h"
#include "dscolumn.h"
#include "qvmetadoc.h"

class CArchive;
class CQvDSColMap;
class CQvDSColSocket;
class CQvDsysContext;
class CQvYamCursor;

namespace vexo::datasys {
struct DSSheetImage;
struct DSDdeState;
}

inline constexpr int16_t kSheetMaxColumns = 16000;
inline constexpr int32_t kSheetMaxRows = 2147483647;

class CQvDataSheet : public CQvMetaDocument, public CQvDSColumnOwner {
  DECLARE_SERIAL(CQvDataSheet)
 public:
  // View-update hints are counted objects: whoever delivers them may hold
  // them, so they never live on the stack.
  static CQvRef<CQvDSCellBlock> NewBlock(int16_t firstColumn, int32_t firstRow,
                                         int16_t lastColumn, int32_t lastRow);

  CQvDataSheet();
  CQvDataSheet(const CQvDataSheet& source);
  ~CQvDataSheet() override;
  CQvDataSheet& operator=(const CQvDataSheet&) = delete;

  CQvObject* CreateCopy() override;
  void OnCopy(CQvObject*) override {}

  // The archive body of the data sheet file, by the archive's direction.
  void Serialize(CArchive& ar) override;

  // ---- creation and ownership
  static CQvDataSheet* FindOrCreate(const char* name, int16_t failIfPresent, int16_t option,
                                    CQvDsysContext* context);
  void SetOwner(CQvDsysContext* context, int32_t objectNumber);
  // The owning context (the framework's GetOwner answers the parent).
  CQvDsysContext* GetOwnerContext() const { return m_pOwner; }
  int16_t Detach();
  const char* GetStoredName() const { return m_pszName; }
  void StoreName(const char* name);
  int16_t EnsureColumnMap();

  // ---- names and numbers
  std::string GetNameText() const override;
  int16_t Rename(const std::string& name, int16_t flag, int16_t report) override;
  int32_t GetObjectNumberCached();
  // The object number as unsigned 16 bits, widened.
  int32_t GetSheetId();

  // ---- columns
  void GetColumn(int16_t n, CQvRef<CQvDSColumn>& holder);
  CQvDSColumn* PutNewColumn(CQvDSColSocket* socket, char kind);
  void GetOrCreateSocket(CQvRef<CQvDSColSocket>& holder, int16_t n);
  int16_t GetColumnCount() const;
  void TruncateColumns(int16_t n);
  int16_t HasColumn(int16_t n) const;
  int16_t HasColumnNamed(const char* name) const;
  void GetColumnNamed(const char* name, CQvRef<CQvDSColumn>& holder);
  int16_t IndexOfColumnNamed(const char* name, int16_t* position) const;
  void GetColumnName(int16_t n, std::string& text) const;
  char GetColumnType(int16_t n) const;
  char GetColumnTypeNamed(const char* name) const;
  void GetDefaultColumn(CQvRef<CQvDSColumn>& holder) const;
  // The framework type of a column ("FLOATCOL", "STRINGCOL"); by position the
  // default kind's when there is no column there.
  CQvTypeRecord* GetColumnKindRecord(int16_t n) const;
  CQvTypeRecord* GetColumnKindRecordNamed(const char* name) const;
  CQvTypeRecord* GetDefaultKindRecord() const;
  // Cursors of the column map (over its columns, over its names).
  void NewColumnCursor(CQvYamCursor** cell) const;
  void GetColumnNameIterator(CQvYamCursor** cell) const;
  int32_t GetLongestColumnLength() const;
  int32_t GetShortestColumnLength() const;
  void InsertRows(int32_t row, int32_t count);
  void DeleteRows(int32_t row, int32_t count);
  CQvDSColMap* GetColumnMap() const;
  // The column at n without creating one; null when the position is empty.
  CQvDSColumn* PeekColumn(int16_t n) const;

  // ---- column operations
  void CreateColumn(int16_t n, const char* name, char kind, CQvRef<CQvDSColumn>* holder);
  void InsertColumn(int16_t n, const char* name, char kind, CQvRef<CQvDSColumn>* holder);
  void RenameColumn(int16_t n, const char* name, int16_t check);
  // 1 when a column of the old name was renamed, 0 when none has it.
  int16_t RenameColumnNamed(const char* oldName, const char* newName, int16_t check);
  void RemoveColumns(int16_t a, int16_t k);
  void RemoveColumnNamed(const char* name);
  void RemoveAllColumns();
  void DeleteColumns(int16_t a, int16_t k);
  void DeleteColumnNamed(const char* name);
  void TouchColumns(int16_t a, int16_t k);
  void ClearColumnValuesNamed(const char* name);
  void ClearAllValues();
  void CopyColumn(int16_t a, int16_t b, int16_t share);
  void CopyColumnFrom(CQvDataSheet* source, int16_t a, int16_t b, int16_t share);
  void MoveColumn(int16_t a, int16_t b);
  void MoveColumnFrom(CQvDataSheet* source, int16_t a, int16_t b);
  void TransferColumn(int16_t a, int16_t b, int16_t move);
  void TransferColumnFrom(CQvDataSheet* source, int16_t a, int16_t b, int16_t move);

  // ---- current cell and defaults
  int16_t GetCurrentColumn() const { return m_nCurrentColumn; }
  void SetCurrentColumn(int16_t n);
  int32_t GetCurrentRow() const { return m_nCurrentRow; }
  void SetCurrentRow(int32_t r);
  // What a new column and the options module take: the sheet's own default
  // when it has one, else the default column's.
  int16_t GetDefaultColumnWidth() const override;
  char GetDefaultJustification() const override;
  char GetDefaultFormatType() const override;
  int16_t GetDefaultPrecision() const override;
  char GetDefaultKind() const { return m_chDefaultKind; }
  // The sheet's own default bytes (-1: take the default column's).
  int8_t GetOwnDefaultJustification() const { return m_nDefaultJustification; }
  int8_t GetOwnDefaultWidth() const { return m_nDefaultWidth; }
  int8_t GetOwnDefaultFormat() const { return m_nDefaultFormat; }
  int8_t GetOwnDefaultPrecision() const { return m_nDefaultPrecision; }
  void SetOwnDefaults(int8_t justification, int8_t width, int8_t format, int8_t precision);
  // Attribute 149: the default kind, its column type and the default column.
  void SetDefaultKind(char kind);
  int16_t GetRowHeight() const { return m_nRowHeight; }
  void SetRowHeight(int16_t height);

  // ---- references and selections
  int16_t ParseColumnRef(const char* text) const;
  int32_t ParseRowRef(const char* text) const;
  void GetSelectedColumnRange(int16_t* first, int16_t* last) const;
  void GetSelectedRowRange(int32_t* first, int32_t* last) const;
  void GetSelectedColumnsText(std::string& text, int16_t byNumber) const;
  void GetSelectedRowsText(std::string& text) const;
  void SetSelectedColumnsText(const char* text, int16_t append);
  void SetSelectedRowsText(const char* text, int16_t append);
  void SelectColumns(int16_t first, int16_t last, int16_t extend);
  void SelectRows(int32_t first, int32_t last, int16_t extend);
  // True when the selection is one cell: neither text lists or spans ("."
  // or ",") nor is "ALL".
  bool IsOneCellSelected() const;

  // ---- views
  void UpdateViews(int16_t kind, CQvObject* hint) override;
  void EnableViewUpdates(int enable) override;
  void MarkChanged();
  int16_t HasContent() const;

  // ---- what the columns ask of their sheet
  CQvMetaDocument* GetSheetDocument() override;
  int16_t RenameColumnTo(CQvDSColumn* column, const std::string& name) override;
  void NotifyColumnChanged(CQvDSColumn* column, int16_t flag) override;
  void RefreshColumn(int16_t number) override;

  // ---- editing commands
  // Clears the selection: one cell with its undo, a block by the command
  // "DeleteBlock".
  int16_t Clear() override;
  // The one way a cell is cleared (Clear, the editor's Delete and Cut): a
  // character cell becomes the empty text, a numeric one the missing value,
  // with a cell-edit undo record holding the old text. The record carries
  // the deletion flag for character cells, and for every cell when
  // `deletion` (the editor's Delete). Telling the views is the caller's.
  void ClearCellWithUndo(int16_t c, int32_t r, bool deletion);
  // A closed sheet may live on in undo records: its links end with the
  // close, so that no data arrives for it in a sheet that takes its name.
  void OnClose() override;
  // The current data sheet's selection onto the clipboard as tab-separated
  // text; failures are reported.
  static void CopyToClipboard();
  // The clipboard's text into the current data sheet at its current cell:
  // extent 1 overwrites the cells it covers, 0 inserts them, moving the
  // cells below down. Failures are reported.
  static void PasteFromClipboard(int16_t extent);

  // ---- the framework's protocols
  CQvTypeRecord* GetTypeRecord() const override;
  std::string GetTypeName() const override { return "DataSheet"; }
  std::string GetTypePrefix() const override { return "DS"; }
  int16_t GetFirstChildIndex(const char* type, int16_t* position) override;
  int16_t GetLastChildIndex(const char* type, int16_t* position) override;
  int16_t GetFreeChildIndex(const char* type, int16_t* position) override;
  int16_t GetChildByName(const char* type, const char* name, CQvObject** child) override;
  int16_t GetChildByIndex(const char* type, int16_t position, CQvObject** child) override;
  int16_t SetChildAt(const char* type, int16_t position, CQvObject* child,
                     const char* name) override;
  int16_t InsertChildAt(const char* type, int16_t position, CQvObject* child,
                        const char* name) override;
  int16_t IndexOfChild(const char* type, CQvObject* child, int16_t* position) override;
  int16_t IndexOfChildNamed(const char* type, const char* name, int16_t* position) override;
  int16_t RemoveChildAt(const char* type, int16_t position, int16_t release = 1,
                        int16_t notify = 1) override;
  int16_t RenameChildAt(const char* type, int16_t position, const char* name) override;
  int16_t GetChildName(const char* type, CQvObject* child, std::string& name) override;
  int16_t GetChildNameAt(const char* type, int16_t position, std::string& name) override;
  std::vector<std::string> GetChildTypes() const override { return {"Column"}; }

  // Attribute accessors: 35 RowHeight, 149 DefaultColType, 153 DataLinks,
  // 7002..7006 and 7075 in the window settings record.
  virtual int16_t GetRowHeightAttr(CQvAttrValue* value);
  virtual int16_t SetRowHeightAttr(CQvAttrValue* value);
  virtual int16_t GetDefaultKindAttr(CQvAttrValue* value);
  virtual int16_t SetDefaultKindAttr(CQvAttrValue* value);
  virtual int16_t GetDDELinkTextAttr(CQvAttrValue* value);
  virtual int16_t SetDDELinkTextAttr(CQvAttrValue* value);
  virtual int16_t GetWindowAttr(uint16_t id, CQvAttrValue* value);
  virtual int16_t SetWindowAttr(uint16_t id, CQvAttrValue* value);

  uint16_t GetBaseFlags() const { return GetFlagWord(); }
  void SetBaseFlags(uint16_t flags) { SetFlagWord(flags); }
  uint16_t AddBaseFlags(uint16_t bits) {
    SetFlagWord(GetFlagWord() | bits);
    return bits;
  }
  uint16_t RemoveBaseFlags(uint16_t bits) {
    SetFlagWord(GetFlagWord() & static_cast<uint16_t>(~bits));
    return static_cast<uint16_t>(~bits);
  }
  uint16_t AddFileFlags(uint16_t bits) {
    m_wFileFlags |= bits;
    return bits;
  }
  uint16_t RemoveFileFlags(uint16_t bits) {
    m_wFileFlags &= static_cast<uint16_t>(~bits);
    return static_cast<uint16_t>(~bits);
  }

  // ---- DDE (dsdde.cpp). Conversations and data are the DDE module's
  // handles; every operation does nothing and answers 0 while DDE is off.
  // The sheet as a server: one advise range per conversation; all four
  // bounds 0 removes it.
  int16_t SetDDEAdviseItem(uint32_t conv, int16_t firstColumn, int32_t firstRow,
                           int16_t lastColumn, int32_t lastRow);
  void ClearDDEAdviseItems();
  // The range's cells as text: row by row, a tab after each cell, CR LF
  // after the last of a row, "M" for an empty cell, two NULs at the end.
  uint32_t CreateDDEItemData(uint32_t conv);
  int16_t PostDDEAdvise(uint32_t conv);
  // Posts an advise for each range holding the cell (-1 or -2: any).
  void NotifyDDEAdvise(int16_t column, int32_t row);
  uint32_t CreateDDEPokeData(int16_t firstColumn, int16_t lastColumn, int32_t firstRow,
                             int32_t lastRow);
  // Received text into the sheet from the first cell on, as one undo step;
  // 1 when there was text.
  int16_t ReceiveDDEData(uint32_t data, int16_t firstColumn, int16_t lastColumn,
                         int32_t firstRow, int32_t lastRow, int16_t flag);
  void NotifyDDEDataReceived();
  // Received text read as tab-delimited cells into a sheet of its own and
  // copied from there to (firstColumn, firstRow); when the kinds do not fit
  // the user may keep that sheet. 1 when the data went somewhere.
  int16_t ImportDDEData(uint32_t data, int16_t firstColumn, int16_t lastColumn, int32_t firstRow,
                        int32_t lastRow);
  // Adds the "Link" data of the selection to the clipboard, while this
  // program serves other programs.
  void PutDDELinkOnClipboard();
  // The sheet as a client: links of other programs' items into ranges.
  int16_t AddDDEClientLink(uint32_t conv, const char* source, const char* target);
  void RemoveDDEClientLinksAt(int16_t column, int32_t row);
  // Where the link of a client conversation now lies (its columns follow
  // inserted and deleted columns); 0 when the sheet has no link of it.
  int16_t GetDDEClientLinkRange(uint32_t conv, int16_t* firstColumn, int16_t* lastColumn,
                                int32_t* firstRow, int32_t* lastRow) const;
  void RemoveAllDDEClientLinks();
  void GetDDELinksText(std::string& text);
  // The stored link text from the live links and the stored ones not
  // brought back (declined or failed), when this sheet has had any while
  // DDE is on; the text read from the file stays otherwise.
  void RefreshDDELinkText();
  int16_t RenameInDDELinks(const char* name);
  // The target moniker (flag 0) or the "Link" clipboard data (flag 1, NULs
  // for the separators); its length with the two closing NULs, 0 when it
  // would not fit in 128 bytes or the buffer.
  int16_t FormatDDERangeMoniker(int16_t firstColumn, int16_t lastColumn, int32_t firstRow,
                                int32_t lastRow, char* buffer, size_t size, int16_t flag);
  static int16_t ReplaceMonikerTopic(const char* moniker, std::string& out, const char* topic);
  // After the sheet was opened: offers to restore the stored links (Yes/No),
  // then sets each one up; 1 when all of them run.
  int16_t RestoreDDELinks();
  // One stored link: the conversation (after offering to have the other
  // program load the document), then the hot link. 1 when it runs.
  int16_t EstablishDDELink(const char* source, const char* target);
  // The columns from..to moved by shift positions: the ranges follow them.
  void ShiftDDEColumns(int16_t from, int16_t to, int16_t shift);
  // Cells changed: advise the ranges that hold them.
  void AdviseDDEBlock(const CQvDSCellBlock* block);

  // ---- graphs
  int16_t RefreshDependents() override;
  // Asks every plot of every graph sheet of the project to refresh.
  int16_t RefreshDependentPlots();
  // Cells changed: the graph system is told (its links to this sheet).
  void NoticeCellsChanged();
  // Makes the plot of a graph command and places it (graph kind 1: a new 3D
  // graph, 2: the first selected graph, else the graph sheet). A selection
  // of more than one cell goes to the plot; its answer is the result.
  int16_t CreateGraphFromSelection(uint16_t commandId, const char* graphSheetName,
                                   int16_t* graphKind, int16_t* selectionFlag);

  // ---- file
  uint16_t GetFileFlags() const { return m_wFileFlags; }
  void SetFileFlags(uint16_t flags) { m_wFileFlags = flags; }
  int32_t GetFormatNumber() const { return m_nFormatNumber; }
  const std::string& GetDDELinkText() const { return m_strDDELinks; }
  void SetDDELinkText(const std::string& text) { m_strDDELinks = text; }
  // The sheet as the file keeps it, without creating columns.
  void MakeImage(vexo::datasys::DSSheetImage* image);
  // Applies a whole image read from a file. Every check that can fail runs
  // before the sheet changes.
  void ApplyImage(vexo::datasys::DSSheetImage& image);

 private:
  void InitFields();
  void MakeColumnMapAndDefault();
  void Announce(CQvDSCellBlock* block);
  void AnnounceColumns(int16_t first, int16_t last);
  void LetColumnGo(CQvDSColSocket* socket, bool unlock);
  // Whoever shows the project's tree hears when columns joined, left, moved
  // or were renamed, window or not: a sheet without one holds its view
  // updates while a script works in it. Column operations mark the columns
  // touched; the notice goes with the next view update or change mark.
  void TouchColumnSet() { m_bColumnsTouched = true; }
  void NoticeColumnChanges();

  char m_chDefaultKind = 'F';
  int8_t m_nDefaultJustification = -1;
  int8_t m_nDefaultWidth = -1;
  int8_t m_nDefaultFormat = -1;
  int8_t m_nDefaultPrecision = -1;
  uint16_t m_wFileFlags = 0;
  int32_t m_nFormatNumber = 401;
  CQvDsysContext* m_pOwner = nullptr;
  int32_t m_nObjectNumberCache = -1;
  CQvDSColMap* m_pColumns = nullptr;          // counted
  CQvDSColSocket* m_pDefaultSocket = nullptr;  // counted
  char* m_pszName = nullptr;
  int16_t m_nCurrentColumn = 1;
  int32_t m_nCurrentRow = 1;
  int16_t m_nSelFirstColumn = 1;
  int16_t m_nSelLastColumn = 1;
  int32_t m_nSelFirstRow = 1;
  int32_t m_nSelLastRow = 1;
  std::string m_strSelColumnsByName = "1";
  std::string m_strSelColumnsByNumber = "1";
  std::string m_strSelRows = "1";
  int16_t m_nRowHeight = 13;
  std::string m_strDDELinks;
  int16_t m_bPendingLayout = 0;
  int16_t m_bPendingCells = 0;
  CQvDSCellBlock m_pendingCells;
  bool m_bMakingDefaultColumn = false;
  vexo::datasys::DSDdeState* m_pDde = nullptr;  // owned; made on first use
  bool m_bColumnsTouched = false;  // columns changed since the last notice
};

// The framework's object for every open data sheet: type "DataSheet".
class CQvDataSheetObject : public CQvDataSheet {
  DECLARE_SERIAL(CQvDataSheetObject)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;

  CQvDataSheetObject() = default;
  CQvDataSheetObject(const CQvDataSheetObject& source);

  CQvObject* CreateCopy() override;
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  void SerializeAttribute(CArchive& ar, uint16_t id) override;
  virtual int16_t GetHideAttr(CQvAttrValue* value);
  virtual int16_t SetHideAttr(CQvAttrValue* value);

  // The nine attributes, each read from the source and written only when
  // the read answered 1.
  static void CopySheetAttributes(CQvDataSheetObject* source, CQvDataSheetObject* target);
};

const char* GetDataSheetTypeName();

// Stores the name in a sheet that may lack its column map; nonzero.
int16_t INITIALIZEDATASHEET(CQvDataSheet* sheet, const char* name);
// The framework's current data sheet's name; 75 with "can't create
// datasheet.\n" when there is none.
std::string& GetCurrentDataSheetNameText(std::string& text);
