// Columns: the numbered, named columns of a data sheet. A column carries its
// display attributes and holds its values in one block vector; it learns its
// number, name and sheet only through the socket of the sheet's column map
// that holds it. Numeric columns (element type 'F') and character columns
// ('S') share CQvDSColumn; the column objects of dscolobject.h make them
// framework objects.
#pragma once

#include <cstdint>
#include <string>

#include "dsvector.h"
#include "qvattrobj.h"

class CArchive;
class CQvDSColSocket;
class CQvDSColumn;
class CQvMetaDocument;

// What a column and its socket ask of the sheet that holds them. The data
// sheet implements it; a column outside any sheet asks nothing.
class CQvDSColumnOwner {
 public:
  // The sheet as a framework document (views, owner queries).
  virtual CQvMetaDocument* GetSheetDocument() = 0;
  // Renames the column in the sheet's map; 0 when the sheet refuses.
  virtual int16_t RenameColumnTo(CQvDSColumn* column, const std::string& name) = 0;
  // A column's values or attributes changed.
  virtual void NotifyColumnChanged(CQvDSColumn* column, int16_t flag) = 0;
  // Redraws the cells of column number (1-based).
  virtual void RefreshColumn(int16_t number) = 0;
  // Whether the map may let go of a socket; the sheet always lets it.
  virtual int16_t AllowSocketRelease(CQvDSColSocket* socket) { return 1; }
  // The sheet's defaults for the columns it adopts; a negative value (or 0
  // for the letters) means the sheet has none.
  virtual char GetDefaultJustification() const = 0;
  virtual int16_t GetDefaultColumnWidth() const = 0;
  virtual int16_t GetDefaultPrecision() const = 0;
  virtual char GetDefaultFormatType() const = 0;

 protected:
  ~CQvDSColumnOwner() = default;
};

// The new-column defaults of the module (justification, width, precision).
struct DSNewColumnDefaults {
  char justification = 'R';
  uint8_t width = 12;
  int8_t precision = 2;
};
DSNewColumnDefaults& DSGetNewColumnDefaults();

class CQvDSMember : public CQvAttrObject {
  DECLARE_SERIAL(CQvDSMember)
 public:
  explicit CQvDSMember(int16_t flag = 1) : CQvAttrObject(flag) {}
};

class CQvDSSlot : public CQvDSMember {
  DECLARE_SERIAL(CQvDSSlot)
 public:
  CQvDSSlot() = default;
};

class CQvDSColumn : public CQvDSSlot {
  DECLARE_DYNAMIC(CQvDSColumn)
 public:
  CQvDSColumn(const CQvDSColumn&) = delete;
  CQvDSColumn& operator=(const CQvDSColumn&) = delete;
  ~CQvDSColumn() override;

  // ---- the column interface
  virtual int16_t GetTag() const { return m_nTag; }
  virtual int16_t SetTag(int16_t value) { return m_nTag = value; }
  virtual int32_t GetLength() const { return m_pVector ? m_pVector->count : 0; }
  // A new column of the same kind with this one's attributes; with share
  // set it also holds the source's vector. Only the column objects can.
  virtual CQvDSColumn* Clone(int16_t share, CQvDSColumn* source);
  // Takes the source's values: its vector when this column has none, else
  // they are appended after this column's own.
  virtual void ShareValuesOf(CQvDSColumn* source);
  virtual void ClearValues();
  virtual void InsertRows(int32_t row, int32_t count);
  virtual void DeleteRows(int32_t row, int32_t count);
  // The exact size of the column record Serialize writes.
  virtual int32_t GetStorageSize() const;
  virtual void GetCellText(int32_t row, std::string& text);
  virtual int16_t IsCellMissing(int32_t row);
  virtual void GetName(std::string& name) const;
  using CQvAttrObject::GetName;
  int16_t SetName(const std::string& name) override;
  virtual void GetDescription(std::string& text) const { text = m_strDescription; }
  virtual void SetDescription(const std::string& text);
  virtual float GetWidth() const { return m_nWidth; }
  virtual void SetWidth(float width);
  virtual char GetJustification() const { return m_cJustification; }
  virtual void SetJustification(char letter);
  virtual int16_t GetPrecision() const { return m_nPrecision; }
  virtual char GetFormatType() const { return m_cFormatType; }
  virtual char GetDataType() const;
  // The column data type record of the column object's kind.
  virtual const struct DSColumnDataType* GetObjectType() const;
  virtual DSVector* GetVector() const { return m_pVector; }
  virtual void SetVector(DSVector* vector);
  virtual int16_t IsColumn() const { return 1; }

  // ---- framework operations
  int32_t Release() override;
  void Serialize(CArchive& ar) override;
  int16_t OnUpdate(uint32_t hint) override;
  std::string GetNameText() const override;
  CQvAttrObject* GetParent() const override;
  int16_t GetNameAttr(CQvAttrValue* value) override;
  int16_t SetNameAttr(CQvAttrValue* value) override;
  // The data sheet editor's column adapter for this column, made by the
  // editor's factory bound by name; null without the editor.
  virtual CQvObject* GetEditorAdapter(CObject* asker);

  // ---- plain functions
  int16_t GetColumnNumber() const;
  CQvDSColSocket* GetSocket() const { return m_pSocket; }
  void SetSocket(CQvDSColSocket* socket) { m_pSocket = socket; }
  CQvDSColumnOwner* GetSheet() const;
  void NotifySheetChanged(int16_t flag);
  void SetFormatType(char letter) { m_cFormatType = letter; }
  void SetPrecision(int16_t precision) { m_nPrecision = static_cast<int8_t>(precision); }
  uint8_t GetRecordByte() const { return m_bRecord; }
  void SetRecordByte(uint8_t value) { m_bRecord = value; }
  // Keeps the framework's name equal to the socket's.
  void SyncName(const std::string& name) { m_strName = name; }

  static void CopyColumnAttributes(CQvDSColumn* target, int16_t share, CQvDSColumn* source);
  static void ApplySheetDefaults(CQvDSColumnOwner* sheet, CQvDSColumn* column);

 protected:
  explicit CQvDSColumn(char type);
  // Makes the vector this column's own (copy on write); throws on failure.
  void MakeUnique();
  // A vector of at least row elements that only this column holds.
  void EnsureRow(int32_t row);
  // The redraw after a change of width or justification.
  void Redraw();

  CQvDSColSocket* m_pSocket = nullptr;  // not counted
  std::string m_strDescription;
  uint8_t m_bRecord = 0;
  char m_cType;
  char m_cJustification;
  uint8_t m_nWidth;
  char m_cFormatType;
  int8_t m_nPrecision;
  DSVector* m_pVector = nullptr;  // one of its holders
  int16_t m_nTag = 1;
};

// A column data type: what the framework shows for a kind of column (the
// display string "Float" or "String") and the class its objects are made of.
struct DSColumnDataType {
  uint16_t displayStringId;
  const char* quotedTypeName;  // the type name in double quotes
  CRuntimeClass* objectClass;
};
const DSColumnDataType& DSGetFloatColumnDataType();
const DSColumnDataType& DSGetStringColumnDataType();

// The framework type "Column": its attribute map and accessor pairs.
class CQvDSColumnObject : public CQvDSColumn {
  DECLARE_SERIAL(CQvDSColumnObject)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;

  CQvDSColumnObject() : CQvDSColumn('F') {}

  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  std::string GetTypeName() const override { return "Column"; }
  std::string GetParentKind() const override { return "DataSheet"; }
  CQvObject* CreateCopy() override;
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  void SerializeAttribute(CArchive& ar, uint16_t id) override;

  virtual int16_t GetNameAttribute(CQvAttrValue* value);
  virtual int16_t SetNameAttribute(CQvAttrValue* value);
  virtual int16_t GetDescriptionAttribute(CQvAttrValue* value);
  virtual int16_t SetDescriptionAttribute(CQvAttrValue* value);
  virtual int16_t GetWidthAttribute(CQvAttrValue* value);
  virtual int16_t SetWidthAttribute(CQvAttrValue* value);
  virtual int16_t GetJustificationAttribute(CQvAttrValue* value);
  virtual int16_t SetJustificationAttribute(CQvAttrValue* value);

 protected:
  explicit CQvDSColumnObject(char type) : CQvDSColumn(type) {}
  // The "Column" attributes through their accessor pairs, each set only when
  // its get answers 1.
  void CopyColumnObjectAttributes(CQvDSColumnObject* copy);
};

class CQvDSFloatColumn : public CQvDSColumnObject {
  DECLARE_SERIAL(CQvDSFloatColumn)
 public:
  CQvDSFloatColumn() : CQvDSColumnObject('F') { m_cFormatType = 'D'; }

  void ShareValuesOf(CQvDSColumn* source) override;
  void InsertRows(int32_t row, int32_t count) override;
  void DeleteRows(int32_t row, int32_t count) override;
  void GetCellText(int32_t row, std::string& text) override;
  int16_t IsCellMissing(int32_t row) override;
  // Does nothing: texts go into character columns.
  virtual void SetString(int32_t row, const char* text) {}
  // Nonzero (and the missing value) when the row cannot be read.
  virtual int16_t GetFloat(int32_t row, float* out);
  virtual void SetFloat(int32_t row, float value);
  // Rows firstRow.. set from values in one change: the sheet and the programs
  // advising on the column hear of it once, not once a cell.
  void SetFloats(int32_t firstRow, const float* values, size_t count);
};

class CQvDSStringColumn : public CQvDSColumnObject {
  DECLARE_SERIAL(CQvDSStringColumn)
 public:
  CQvDSStringColumn() : CQvDSColumnObject('S') { m_cFormatType = 'C'; }

  void ShareValuesOf(CQvDSColumn* source) override;
  void InsertRows(int32_t row, int32_t count) override;
  void DeleteRows(int32_t row, int32_t count) override;
  void GetCellText(int32_t row, std::string& text) override;
  int16_t IsCellMissing(int32_t row) override;
  // The text the cell holds: "" for an empty cell or a row past the end,
  // where GetCellText gives the missing text shown there.
  std::string GetString(int32_t row);
  virtual void SetString(int32_t row, const char* text);
  // Rows firstRow.. set from texts in one change, as SetFloats.
  void SetStrings(int32_t firstRow, const std::string* texts, size_t count);
};

// FLOATCOL, "Numeric Column".
class CQvDSFloatColumnObject : public CQvDSFloatColumn {
  DECLARE_SERIAL(CQvDSFloatColumnObject)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;

  CQvDSFloatColumnObject() = default;

  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  std::string GetTypeName() const override { return "FLOATCOL"; }
  CQvObject* CreateCopy() override;
  CQvDSColumn* Clone(int16_t share, CQvDSColumn* source) override;
  const DSColumnDataType* GetObjectType() const override { return &DSGetFloatColumnDataType(); }
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  CQvObject* GetEditorAdapter(CObject* asker) override;

  // Format type as an index of "colFloatFormatTypeList": M D S $ F.
  virtual int16_t GetFormatTypeAttribute(CQvAttrValue* value);
  virtual int16_t SetFormatTypeAttribute(CQvAttrValue* value);
  virtual int16_t GetDataTypeAttribute(CQvAttrValue* value) { return 1; }
  virtual int16_t SetDataTypeAttribute(CQvAttrValue* value) { return 1; }
  virtual int16_t GetPrecisionAttribute(CQvAttrValue* value);
  virtual int16_t SetPrecisionAttribute(CQvAttrValue* value);
};

// STRINGCOL, "Character Column".
class CQvDSStringColumnObject : public CQvDSStringColumn {
  DECLARE_SERIAL(CQvDSStringColumnObject)
 public:
  static CQvTypeRecord typeInfo;
  static const QV_IDMAP attributeMap;

  CQvDSStringColumnObject() = default;

  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  std::string GetTypeName() const override { return "STRINGCOL"; }
  CQvObject* CreateCopy() override;
  CQvDSColumn* Clone(int16_t share, CQvDSColumn* source) override;
  const DSColumnDataType* GetObjectType() const override { return &DSGetStringColumnDataType(); }
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  CQvObject* GetEditorAdapter(CObject* asker) override;
  // The type's version word, then the column record.
  void Serialize(CArchive& ar) override;

  virtual int16_t GetFormatTypeAttribute(CQvAttrValue* value) { return 1; }
  virtual int16_t SetFormatTypeAttribute(CQvAttrValue* value) { return 1; }
  virtual int16_t GetDataTypeAttribute(CQvAttrValue* value) { return 1; }
  virtual int16_t SetDataTypeAttribute(CQvAttrValue* value) { return 1; }
};

// The column's tag as plain exported functions (C++ linkage, so the short
// names cannot meet another library's). A null column answers 0.
int16_t GetTag(const CQvDSColumn* column);
int16_t SetTag(int16_t value, CQvDSColumn* column);
