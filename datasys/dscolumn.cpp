/*
 * Keeps a column's display attributes and its cell values, which sit in a reference-counted block
 * vector that several columns may hold at once. Cell and row writers first make the vector unique
 * through MakeUnique or EnsureRow, then change it and finally call NotifySheetChanged, which
 * advances the change counter and tells the sheet. Name, number and sheet are fetched through the
 * socket, so a column outside a sheet answers with an empty name, number 0 and no sheet. The float
 * and string classes add typed access, and Serialize stores or loads the attributes together with
 * the raw vector blocks.
 */
#include "dscolumn.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "archive.h"
#include "dscellblock.h"
#include "dscelltext.h"
#include "dscolmap.h"
#include "qvexcept.h"
#include "qvmetadoc.h"

namespace {

DSNewColumnDefaults g_newColumnDefaults;

// Turns a vector status into an exception and never returns; callers must test for kDSOk first,
// since any status passed here is raised.
[[noreturn]] void ThrowStatus(int status) {
  if (status == kDSOutOfMemory) AfxThrowMemoryException();
  QvRaiseError(status, -1, -1);
}

}  // namespace

// Hands out the live defaults: a change reaches columns constructed afterwards, while existing
// columns keep the values they copied.
DSNewColumnDefaults& DSGetNewColumnDefaults() { return g_newColumnDefaults; }

IMPLEMENT_SERIAL(CQvDSMember, CQvAttrObject, 0)
IMPLEMENT_SERIAL(CQvDSSlot, CQvDSMember, 0)
IMPLEMENT_DYNAMIC(CQvDSColumn, CQvDSSlot)

// ---------------------------------------------------------------- CQvDSColumn

CQvDSColumn::CQvDSColumn(char type)
    : m_cType(type),
      m_cJustification(g_newColumnDefaults.justification),
      m_nWidth(g_newColumnDefaults.width),
      m_cFormatType(type == 'S' ? 'C' : 'D'),
      m_nPrecision(g_newColumnDefaults.precision) {}

CQvDSColumn::~CQvDSColumn() {
  // Only this column's hold on the vector is given up; other columns sharing it keep their values.
  m_strDescription.clear();
  ReleaseDSVector(&m_pVector);
}

// These operations depend on the element type, so the base class refuses them and a derived class
// has to override each one it supports.
CQvDSColumn* CQvDSColumn::Clone(int16_t, CQvDSColumn*) { QvThrowInternalError("a column without a data type was cloned"); }
void CQvDSColumn::InsertRows(int32_t, int32_t) { QvThrowInternalError("rows were inserted into a column without a data type"); }
void CQvDSColumn::DeleteRows(int32_t, int32_t) { QvThrowInternalError("rows were deleted from a column without a data type"); }
void CQvDSColumn::GetCellText(int32_t, std::string&) { QvThrowInternalError("a cell text was asked of a column without a data type"); }
int16_t CQvDSColumn::IsCellMissing(int32_t) { QvThrowInternalError("a missing cell was asked of a column without a data type"); }
const DSColumnDataType* CQvDSColumn::GetObjectType() const { QvThrowInternalError("the object type was asked of a column without a data type"); }

void CQvDSColumn::ShareValuesOf(CQvDSColumn* source) {
  if (!source || !source->m_pVector) return;
  if (!m_pVector) {
    // Adopting the vector costs no copy; the two columns part when one of them next writes and
    // MakeUnique copies it.
    m_pVector = source->m_pVector;
    ++m_pVector->refCount;
  } else {
    // Other holders of this column's vector must not see the appended rows, so it is made unique
    // first. With 3 own values and 2 from the source, the source's become rows 4 and 5.
    if (MakeDSVectorUnique(&m_pVector, 1) != kDSOk) AfxThrowMemoryException();
    int st = AppendDSVector(&m_pVector, source->m_pVector);
    if (st == kDSOutOfMemory) AfxThrowMemoryException();
    if (st != kDSOk) QvRaiseError(st, -1, -1);
  }
  NotifySheetChanged(1);
}

void CQvDSColumn::ClearValues() {
  ReleaseDSVector(&m_pVector);
  NotifySheetChanged(1);
}

int32_t CQvDSColumn::GetStorageSize() const {
  // The 11 fixed bytes are the reserved word (4), justification, format, width and precision (1
  // each), the description length (2) and the values flag (1). A vector adds its count (4) and
  // type (1): a 4-character description with ten 4-byte floats gives 4 + 11 + 40 + 5 = 60. Keep
  // this in step with Serialize.
  int64_t size = static_cast<int64_t>(std::min<size_t>(m_strDescription.size(), 0xFFFF)) + 11;
  if (m_pVector)
    size += int64_t{std::max(m_pVector->count, 0)} * GetDSElementSize(m_pVector->type) + 5;
  return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}

void CQvDSColumn::GetName(std::string& name) const {
  name = m_pSocket ? m_pSocket->GetSocketName() : std::string();
}

int16_t CQvDSColumn::SetName(const std::string& name) {
  CQvDSColumnOwner* sheet = GetSheet();
  // The column does not store the new name itself; the sheet decides, and a column without a sheet
  // answers 0.
  return sheet ? sheet->RenameColumnTo(this, name) : 0;
}

void CQvDSColumn::SetDescription(const std::string& text) {
  m_strDescription = text;
  NotifySheetChanged(1);
}

// The range is tested before the cast because converting NaN or an out-of-range float to an
// integer is undefined in C++. A width of 12.9 is stored as 12.
void CQvDSColumn::SetWidth(float width) {
  // Truncation toward zero; a value no width can be stores 0.
  m_nWidth = std::isfinite(width) && width > -2147483648.0f && width < 2147483648.0f
                 ? static_cast<uint8_t>(static_cast<int32_t>(width))
                 : 0;
  Redraw();
  NotifySheetChanged(1);
}

void CQvDSColumn::SetJustification(char letter) {
  if (letter != 'L' && letter != 'C' && letter != 'R') QvThrowInternalError("a column justification other than L, C or R");
  m_cJustification = letter;
  Redraw();
  NotifySheetChanged(1);
}

// The letter and the runtime class must agree, so a plain CQvDSColumnObject, which carries 'F'
// without being a float column, throws here.
char CQvDSColumn::GetDataType() const {
  if (m_cType == 'F' && IsKindOf(RUNTIME_CLASS(CQvDSFloatColumn))) return 'F';
  if (m_cType == 'S' && IsKindOf(RUNTIME_CLASS(CQvDSStringColumn))) return 'S';
  QvThrowInternalError("a column's type letter does not match its class");
}

void CQvDSColumn::SetVector(DSVector* vector) {
  if (vector && vector->type != m_cType) QvThrowInternalError("a column was given a vector of another type");
  // The new vector is counted before the old one is released, so passing the vector already held
  // does not free it. The caller keeps its own reference.
  if (vector) ++vector->refCount;
  ReleaseDSVector(&m_pVector);
  m_pVector = vector;
  NotifySheetChanged(1);
}

int32_t CQvDSColumn::Release() {
  if (m_nRefCount > 0) --m_nRefCount;
  // The count is tested after the decrement, so a column whose count is still 0 is also deleted by
  // its first Release. No member may be touched after the delete.
  if (m_nRefCount <= 0) {
    delete this;
    return 0;
  }
  return m_nRefCount;
}

void CQvDSColumn::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The length field has 16 bits, so a longer description is cut to 65535 bytes here and in
    // GetStorageSize alike.
    const size_t n = std::min<size_t>(m_strDescription.size(), 0xFFFF);
    ar << uint32_t{0} << static_cast<uint8_t>(m_cJustification) << static_cast<uint8_t>(m_cFormatType)
       << m_nWidth << m_nPrecision << static_cast<uint16_t>(n);
    ar.Write(m_strDescription.data(), n);
    ar << static_cast<uint8_t>(m_pVector ? 1 : 0);
    if (!m_pVector) return;
    const int32_t count = std::max(m_pVector->count, 0);
    ar << count << static_cast<uint8_t>(m_pVector->type);
    const size_t es = static_cast<size_t>(GetDSElementSize(m_pVector->type));
    // The values go out as raw element bytes, block after block; each block obtained is handed
    // back with UnlockDSVectorBlock before the next is taken.
    for (int32_t k = 0; k < GetDSVectorBlockCount(m_pVector); ++k) {
      const void* block = GetDSVectorBlock(m_pVector, k);
      if (!block) QvThrowInternalError("a column's vector has a missing block");
      ar.Write(block, static_cast<size_t>(GetDSVectorBlockLength(m_pVector, k)) * es);
      UnlockDSVectorBlock(m_pVector, k);
    }
    return;
  }
  // The whole record is read before any of it is applied: a refused record
  // leaves the column as it was.
  uint32_t reserved;
  uint8_t justification, format, width;
  int8_t precision;
  uint16_t n;
  ar >> reserved >> justification >> format >> width >> precision >> n;
  ar.RequireBytes(n);
  std::string description(n, '\0');
  if (ar.Read(description.data(), n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
  uint8_t hasValues;
  ar >> hasValues;
  // Owns the half-read vector, so an exception thrown while its blocks are read still releases it.
  struct Release {
    void operator()(DSVector* v) const { ReleaseDSVector(&v); }
  };
  std::unique_ptr<DSVector, Release> values;
  if (hasValues == 1) {
    int32_t count;
    uint8_t type;
    ar >> count >> type;
    // A record from a damaged or foreign file must neither put texts into a
    // numeric column nor make the reader allocate more than the file holds.
    const bool foreign = (type != 'F' && type != 'S') || static_cast<char>(type) != m_cType;
    if (count < 0 || (count > 0 && foreign)) {
      const std::string position = std::to_string(GetColumnNumber());
      QvRaiseErrorArg(10464, position.c_str(), -1, -1);
    }
    const size_t es = static_cast<size_t>(GetDSElementSize(static_cast<char>(type)));
    ar.RequireBytes(static_cast<uint64_t>(count) * es);
    // An empty vector takes this column's own type, because a count of 0 is accepted above with
    // any type letter.
    values.reset(NewDSVectorZero(count, count > 0 ? static_cast<char>(type) : m_cType));
    if (!values) QvRaiseError(20046, -1, -1);
    // The new vector's count is set here to stand for one holder, which the column takes over at
    // the end.
    values->refCount = 1;
    for (int32_t k = 0; k < GetDSVectorBlockCount(values.get()); ++k) {
      void* block = GetDSVectorBlock(values.get(), k);
      if (!block) QvThrowInternalError("a block of a new column vector cannot be reached");
      const size_t bytes = static_cast<size_t>(GetDSVectorBlockLength(values.get(), k)) * es;
      if (ar.Read(block, bytes) != bytes) AfxThrowArchiveException(CArchiveException::endOfFile);
      UnlockDSVectorBlock(values.get(), k);
    }
  }
  m_cJustification = static_cast<char>(justification);
  m_cFormatType = static_cast<char>(format);
  m_nWidth = width;
  m_nPrecision = precision;
  m_strDescription = std::move(description);
  // A record without values leaves the vector already held in place; otherwise release() passes
  // the single reference on without raising the count.
  if (values) {
    ReleaseDSVector(&m_pVector);
    m_pVector = values.release();
  }
}

int16_t CQvDSColumn::OnUpdate(uint32_t hint) {
  int16_t changed = CQvDSSlot::OnUpdate(hint);
  // The sheet is told directly and not through NotifySheetChanged, so this step does not call
  // CountChange itself.
  if (changed && GetSheet()) {
    Redraw();
    GetSheet()->NotifyColumnChanged(this, 1);
  }
  return changed;
}

std::string CQvDSColumn::GetNameText() const {
  std::string name;
  GetName(name);
  return name;
}

CQvAttrObject* CQvDSColumn::GetParent() const {
  if (CQvDSColumnOwner* sheet = GetSheet()) return sheet->GetSheetDocument();
  return CQvDSSlot::GetParent();
}

int16_t CQvDSColumn::GetNameAttr(CQvAttrValue* value) {
  if (!value) return 0;
  value->SetString(GetNameText());
  return 1;
}

int16_t CQvDSColumn::SetNameAttr(CQvAttrValue* value) {
  if (!value) return 0;
  const std::string name = value->GetString();
  // The name is checked before the sheet is asked, so an invalid name and a refusal by the sheet
  // both come back as 0.
  if (!IsValidName(name)) return 0;
  return SetName(name);
}

CQvObject* CQvDSColumn::GetEditorAdapter(CObject*) { return nullptr; }

int16_t CQvDSColumn::GetColumnNumber() const {
  return m_pSocket ? m_pSocket->GetSocketPosition() : 0;
}

CQvDSColumnOwner* CQvDSColumn::GetSheet() const {
  return m_pSocket ? m_pSocket->GetSocketSheet() : nullptr;
}

void CQvDSColumn::NotifySheetChanged(int16_t flag) {
  // Graph data references compare the counter to notice changed cells.
  if (flag) CountChange();
  if (CQvDSColumnOwner* sheet = GetSheet()) sheet->NotifyColumnChanged(this, flag);
}

void CQvDSColumn::Redraw() {
  CQvDSColumnOwner* sheet = GetSheet();
  // A tag of 0 suppresses the redraw; columns start with tag 1.
  if (!sheet || !m_nTag) return;
  const int16_t number = GetColumnNumber();
  if (CQvMetaDocument* doc = sheet->GetSheetDocument()) {
    CQvRef<CQvDSCellBlock> block(new CQvDSCellBlock(number, -1, number, -1));
    doc->UpdateViews(0, block.get());
  }
  sheet->RefreshColumn(number);
}

// The fields are written directly, so nothing is redrawn or notified unless a vector is shared
// through SetVector, which throws if the target has another type. The name is not copied, since it
// belongs to the socket.
void CQvDSColumn::CopyColumnAttributes(CQvDSColumn* target, int16_t share, CQvDSColumn* source) {
  if (!target || !source) return;
  target->m_strDescription = source->m_strDescription;
  target->m_cJustification = source->m_cJustification;
  target->m_nWidth = source->m_nWidth;
  target->m_cFormatType = source->m_cFormatType;
  target->m_nPrecision = source->m_nPrecision;
  if (share && source->m_pVector) target->SetVector(source->m_pVector);
}

void CQvDSColumn::ApplySheetDefaults(CQvDSColumnOwner* sheet, CQvDSColumn* column) {
  if (!sheet || !column) return;
  const char justification = sheet->GetDefaultJustification();
  if (justification == 'L' || justification == 'C' || justification == 'R')
    column->m_cJustification = justification;
  if (sheet->GetDefaultColumnWidth() >= 0)
    column->m_nWidth = static_cast<uint8_t>(sheet->GetDefaultColumnWidth());
  if (sheet->GetDefaultPrecision() >= 0)
    column->m_nPrecision = static_cast<int8_t>(sheet->GetDefaultPrecision());
  // A character column takes format 'C' whatever the sheet says, and a sheet default of 'C'
  // becomes 'D' for a numeric column.
  if (column->m_cType == 'S') {
    column->m_cFormatType = 'C';
  } else if (char format = sheet->GetDefaultFormatType(); format > 0) {
    column->m_cFormatType = format == 'C' ? 'D' : format;
  }
}

void CQvDSColumn::MakeUnique() {
  // The address is passed because a copy may replace m_pVector; pointers into the vector taken
  // before this call must not be used after it.
  int st = MakeDSVectorUnique(&m_pVector, 1);
  if (st != kDSOk) ThrowStatus(st);
}

void CQvDSColumn::EnsureRow(int32_t row) {
  if (!m_pVector) {
    DSVector* v = NewDSVector(row, m_cType);
    if (!v) QvRaiseError(kDSOutOfMemory, -1, -1);
    v->refCount = 1;
    m_pVector = v;
  }
  // Sharing is ended before the length changes, so other holders do not grow too. With 3 elements,
  // row 5 lengthens the vector to 5, while row 2 leaves the length alone.
  MakeUnique();
  if (row > m_pVector->count) {
    int st = SetDSVectorLength(m_pVector, row, 1);
    if (st != kDSOk) ThrowStatus(st);
  }
}

// ---------------------------------------------------------------- typed columns

void CQvDSFloatColumn::ShareValuesOf(CQvDSColumn* source) {
  // The base method adopts a vector without comparing types, so the kind has to be checked here. A
  // null source passes and is ignored there.
  if (source && !source->IsKindOf(RUNTIME_CLASS(CQvDSFloatColumn))) QvRaiseError(97, -1, -1);
  CQvDSColumn::ShareValuesOf(source);
}

void CQvDSFloatColumn::InsertRows(int32_t row, int32_t count) {
  if (m_pVector) {
    MakeUnique();
    // Inserted rows hold the missing value. Without a vector there is nothing to shift, but the
    // sheet is notified all the same.
    int st = InsertDSVectorFloats(m_pVector, row, count, QvGetMissingFloat());
    if (st != kDSOk) ThrowStatus(st);
  }
  NotifySheetChanged(1);
}

void CQvDSFloatColumn::DeleteRows(int32_t row, int32_t count) {
  if (m_pVector) {
    MakeUnique();
    // Deletion is an insertion with a negative count.
    int st = InsertDSVectorFloats(m_pVector, row, -count, 0.0f);
    if (st != kDSOk) ThrowStatus(st);
    // A column emptied of rows drops its vector, and the next write makes a new one in EnsureRow.
    if (m_pVector->count == 0) SetVector(nullptr);
  }
  NotifySheetChanged(1);
}

void CQvDSFloatColumn::GetCellText(int32_t row, std::string& text) {
  float value;
  if (GetDSVectorFloat(m_pVector, row, &value) != kDSOk) {
    text.clear();
    return;
  }
  // The reading above turns every NaN pattern into the missing value; the
  // empty pattern has a text of its own.
  uint32_t bits;
  // The element's address needs no null check, because the read just above succeeded for the same
  // row. Copying the bits with memcpy keeps the NaN pattern exact.
  std::memcpy(&bits, LocateDSVectorElement(m_pVector, row, nullptr, nullptr, nullptr), 4);
  if (bits == QvEmptyFloatBits) std::memcpy(&value, &bits, 4);
  text = vexo::datasys::FormatCellText(value, m_nPrecision, m_cFormatType);
}

int16_t CQvDSFloatColumn::IsCellMissing(int32_t row) {
  float value;
  // A row that cannot be read, such as one past the end, counts as missing.
  if (GetDSVectorFloat(m_pVector, row, &value) != kDSOk) return 1;
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return vexo::datasys::IsNonFiniteFloatBits(bits) ? 1 : 0;
}

int16_t CQvDSFloatColumn::GetFloat(int32_t row, float* out) {
  int st = GetDSVectorFloat(m_pVector, row, out);
  if (st != kDSOk) {
    // The missing pattern is stored even on failure, so a caller that ignores the status does not
    // work with an unset value.
    std::memcpy(out, &QvMissingFloatBits, 4);
    return static_cast<int16_t>(st);
  }
  return 0;
}

void CQvDSFloatColumn::SetFloat(int32_t row, float value) {
  // Rows start at 1; the check comes before EnsureRow so that a bad row cannot create or copy a
  // vector.
  if (row < 1) ThrowStatus(kDSOutOfRange);
  EnsureRow(row);
  int st = SetDSVectorFloat(m_pVector, row, value);
  if (st != kDSOk) ThrowStatus(st);
  NotifySheetChanged(1);
}

void CQvDSFloatColumn::SetFloats(int32_t firstRow, const float* values, size_t count) {
  if (firstRow < 1) ThrowStatus(kDSOutOfRange);
  // Returning here keeps an empty call from creating a vector or announcing a change.
  if (count == 0) return;
  // The vector is sized once for the last row: firstRow 4 with 3 values needs row 6.
  EnsureRow(firstRow + static_cast<int32_t>(count) - 1);
  for (size_t i = 0; i < count; ++i) {
    int st = SetDSVectorFloat(m_pVector, firstRow + static_cast<int32_t>(i), values[i]);
    if (st != kDSOk) ThrowStatus(st);
  }
  NotifySheetChanged(1);
}

void CQvDSStringColumn::ShareValuesOf(CQvDSColumn* source) {
  // As in the float column, the kind is checked before the base method can adopt the vector.
  if (source && !source->IsKindOf(RUNTIME_CLASS(CQvDSStringColumn))) QvRaiseError(97, -1, -1);
  CQvDSColumn::ShareValuesOf(source);
}

void CQvDSStringColumn::InsertRows(int32_t row, int32_t count) {
  if (m_pVector) {
    MakeUnique();
    int st = InsertDSVectorStrings(m_pVector, row, count, "");
    if (st != kDSOk) ThrowStatus(st);
  }
  NotifySheetChanged(1);
}

void CQvDSStringColumn::DeleteRows(int32_t row, int32_t count) {
  if (m_pVector) {
    MakeUnique();
    int st = InsertDSVectorStrings(m_pVector, row, -count, nullptr);
    if (st != kDSOk) ThrowStatus(st);
    if (m_pVector->count == 0) SetVector(nullptr);
  }
  NotifySheetChanged(1);
}

void CQvDSStringColumn::GetCellText(int32_t row, std::string& text) {
  text = GetString(row);
  if (text.empty()) text = GetStringMissingText();
}

std::string CQvDSStringColumn::GetString(int32_t row) {
  // The reader is given no buffer size, so these 32 bytes must hold a whole element with its
  // terminating zero; the same holds for the buffer in IsCellMissing.
  char buf[32];
  if (GetDSVectorString(m_pVector, row, buf) != kDSOk) return {};
  return buf;
}

int16_t CQvDSStringColumn::IsCellMissing(int32_t row) {
  char buf[32];
  return GetDSVectorString(m_pVector, row, buf) != kDSOk || buf[0] == 0 ? 1 : 0;
}

void CQvDSStringColumn::SetString(int32_t row, const char* text) {
  if (row < 1) ThrowStatus(kDSOutOfRange);
  EnsureRow(row);
  int st = SetDSVectorString(m_pVector, row, text);
  if (st != kDSOk) ThrowStatus(st);
  NotifySheetChanged(1);
}

void CQvDSStringColumn::SetStrings(int32_t firstRow, const std::string* texts, size_t count) {
  if (firstRow < 1) ThrowStatus(kDSOutOfRange);
  if (count == 0) return;
  EnsureRow(firstRow + static_cast<int32_t>(count) - 1);
  for (size_t i = 0; i < count; ++i) {
    // The text is passed as a C string, so anything after an embedded zero is not stored.
    int st = SetDSVectorString(m_pVector, firstRow + static_cast<int32_t>(i), texts[i].c_str());
    if (st != kDSOk) ThrowStatus(st);
  }
  NotifySheetChanged(1);
}

int16_t GetTag(const CQvDSColumn* column) { return column ? column->GetTag() : 0; }

int16_t SetTag(int16_t value, CQvDSColumn* column) { return column ? column->SetTag(value) : 0; }
