/*
 * Carries data-sheet columns into a spreadsheet control and takes edited cells back out. An
 * adapter reaches the control through the meta view's window and the data through its counted
 * column, so it needs both before it can load or commit. Loading copies a range of rows from
 * column to grid; committing reads one grid cell, stores it in the column and pushes an undo
 * record. Numeric cells share two callbacks, one turning a value into text and one turning typed
 * text into a value, while character columns move their rows in joined batches.
 */
#include "dedcolumn.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cellparse.h"
#include "dedview.h"
#include "dscelltext.h"
#include "dssheet.h"
#include "gridmodel.h"
#include "qvcommand.h"
#include "qvexcept.h"

using vexo::spread::CellType;
using vexo::spread::GridModel;
using vexo::spread::kHeader;

IMPLEMENT_DYNAMIC(CQvDataEdMetaView, CQvDSMetaView)
IMPLEMENT_DYNAMIC(CQvDataEdColumn, CQvObject)
IMPLEMENT_DYNAMIC(CQvDataEdFloatCol, CQvDataEdColumn)
IMPLEMENT_DYNAMIC(CQvDataEdStringCol, CQvDataEdColumn)

namespace {

// Batches of character cells go to the control through a buffer this size.
constexpr size_t kBatchBytes = 1024;
// The longest text a character cell takes.
constexpr int kTextCellLength = 31;

std::string Fmt(const char* form, long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, form, n);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- cell texts

void DataEdDisplayCell(double value, int fieldLength, int decimals, char format, bool edit,
                       std::string& out) {
  // The value arrives as a double but is narrowed to float before formatting. A stored 0.1f, which
  // is 0.10000000149 as a double, therefore opens in the editor as "0.1".
  if (edit) {
    // What the user edits reads back to the same float: the shortest text.
    out.clear();
    // Leaves the editor empty, which DataEdParseCell turns back into the missing value.
    if (!std::isfinite(value)) return;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    out.assign(buf, r.ptr);
    return;
  }
  char buf[128] = {};
  // The upper bound keeps the length inside buf. With fieldLength 32 and 4 decimals the length is
  // 37; with 100 decimals the sum of 133 is cut to 128.
  const int length = std::clamp(decimals + fieldLength + 1, 2, static_cast<int>(sizeof buf));
  FormatCellNumber(static_cast<float>(value), decimals, format, buf, length);
  out = buf;
}

// On refusal out is left untouched. Only the first 80 characters are looked at, and blanks and
// tabs at both ends are dropped before the text is compared or parsed.
bool DataEdParseCell(std::string_view text, double& out) {
  std::string s(text.substr(0, 80));
  const size_t a = s.find_first_not_of(" \t");
  const size_t b = s.find_last_not_of(" \t");
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  if (s.empty() || s == "." || s == "-" || s == "+" || s == GetFloatMissingText()) {
    out = QvGetMissingDouble();
    return true;
  }
  const double v = ParseCellNumber(s.c_str());
  // Texts that stand for the missing value were accepted above, so a missing result here means the
  // text was not a usable number.
  if (QvIsMissingDouble(v)) return false;
  out = v;
  return true;
}


// ---------------------------------------------------------------- meta view

CQvDataEdMetaView::~CQvDataEdMetaView() {
  // Cleared before detaching, so that GetView answers null while the sheet is let go. The call
  // below runs this class's own AttachDocument, because virtual calls in a destructor go no
  // further down.
  m_pView = nullptr;
  AttachDocument(nullptr);
}

int16_t CQvDataEdMetaView::AttachDocument(CQvMetaDocument* sheet) {
  // The new sheet is held before the base class switches to it, and m_sheet holds the old one
  // until the switch is done. Neither can vanish during the call.
  CQvRef<CQvMetaDocument> keep(sheet);
  const int16_t r = CQvDSMetaView::AttachDocument(sheet);
  m_sheet = keep;
  return r;
}

// ---------------------------------------------------------------- adapters

CQvDataEdColumn::CQvDataEdColumn(CQvDataEdMetaView* metaView, CQvDSColumn* column)
    : CQvAttrObject(1), m_pMetaView(metaView), m_column(column) {}

CQvDataEdColumn::~CQvDataEdColumn() = default;

GridModel& CQvDataEdColumn::Grid() const {
  // Also fails once the view pointer has been cleared, so no adapter reaches a grid through a
  // closed window.
  if (!m_pMetaView || !m_pMetaView->GetView())
    QvThrowInternalError("a column adapter without its data sheet window");
  return m_pMetaView->GetView()->Grid();
}

CQvDSColumn& CQvDataEdColumn::Column() const {
  if (!m_column) QvThrowInternalError("a column adapter without its column");
  return *m_column;
}

int32_t CQvDataEdColumn::Number() const { return Column().GetColumnNumber(); }

std::string CQvDataEdColumn::SheetName() const {
  CQvDSColumnOwner* owner = Column().GetSheet();
  // A column that belongs to no sheet gives an empty name instead of an error.
  CQvMetaDocument* doc = owner ? owner->GetSheetDocument() : nullptr;
  return doc ? doc->GetNameText() : std::string();
}

void CQvDataEdColumn::ShowColumn() { Grid().SetColWidth(Number(), Column().GetWidth()); }

// Both derived adapters override this and the next three methods. A further kind of column must do
// the same, or its first edit or load ends in the internal error.
void CQvDataEdColumn::BeginCellEdit(int32_t) {
  QvThrowInternalError("a cell edit on a column of no kind");
}
void CQvDataEdColumn::CommitCellEdit(int32_t) {
  QvThrowInternalError("a cell edit on a column of no kind");
}
void CQvDataEdColumn::CancelCellEdit(int32_t) {
  QvThrowInternalError("a cell edit on a column of no kind");
}
int32_t CQvDataEdColumn::LoadRows(int32_t, int32_t) {
  QvThrowInternalError("rows asked of a column of no kind");
}

void CQvDataEdColumn::BeginChange() {
  if (m_column) m_column->m_wState = 1;
}

// The state stays 1 until the update notice has returned. Each BeginChange must be followed by
// this or by EndWithoutChange, or the column is left in state 1.
void CQvDataEdColumn::Changed(uint32_t hint) {
  if (!m_column) return;
  m_column->MarkChanged();
  m_column->OnUpdate(hint);
  m_column->m_wState = 0;
}

void CQvDataEdColumn::EndWithoutChange() {
  if (m_column) m_column->m_wState = 0;
}

// ---- numeric

CellType CQvDataEdFloatCol::Type() const {
  const char j = Column().GetJustification();
  // Any letter but C and L gets 2. With the fixed bits, L gives 0x2280 and C gives 0x2081; the
  // character adapter uses 0 for L instead of 0x200.
  const uint32_t align = j == 'C' ? 1 : j == 'L' ? 0x200 : 2;
  return vexo::spread::MakeFloatCellType(align | 0x2080, 32, Column().GetPrecision(), -FLT_MAX,
                                         FLT_MAX, &DataEdDisplayCell, &DataEdParseCell,
                                         Column().GetFormatType());
}

void CQvDataEdFloatCol::ShowColumn() {
  CQvDataEdColumn::ShowColumn();
  GridModel& g = Grid();
  int32_t top = 1;
  g.GetTopLeft(nullptr, &top);
  // Only the rows in view get the cell type here; LoadRows sets it for other rows as they are
  // loaded. With top 101 and 30 visible rows the block is 101 to 131, and with no visible rows it
  // covers the whole column.
  const int visible = g.GetVisibleRowCount();
  const int32_t last = visible > 0 ? top + visible : vexo::spread::kAll;
  g.SetBlockCellType(Number(), top, Number(), last, Type());
  g.SetCellText(Number(), kHeader, Fmt("%d", Number()));
}

// Number() would give the adapter's own column, so the position comes in as n and only the width
// is taken from the column.
void CQvDataEdFloatCol::ShowEmptyColumn(int32_t n) {
  if (!m_pMetaView || !m_pMetaView->GetView()) return;
  Grid().SetCellText(n, kHeader, Fmt("%d", n));
  Grid().SetColWidth(n, Column().GetWidth());
}

int32_t CQvDataEdFloatCol::LoadRows(int32_t first, int32_t last) {
  if (last < first) QvThrowInternalError("rows asked with the last before the first");
  GridModel& g = Grid();
  const int32_t n = Number();
  // The type goes on all requested rows, even those past the data. For rows 1 to 50 of a column of
  // length 20, 50 cells become numeric, 20 values are written and 20 is returned.
  g.SetBlockCellType(n, first, n, last, Type());
  auto* column = dynamic_cast<CQvDSFloatColumn*>(&Column());
  if (!column) QvThrowInternalError("a numeric adapter on a character column");
  const int32_t end = std::min(last, column->GetLength());
  int32_t count = 0;
  for (int32_t r = first; r <= end; ++r, ++count) {
    float f = 0;
    column->GetFloat(r, &f);
    g.SetCellFloat(n, r, f);
  }
  return count;
}

void CQvDataEdFloatCol::CommitCellEdit(int32_t row) {
  auto* column = dynamic_cast<CQvDSFloatColumn*>(&Column());
  if (!column) QvThrowInternalError("a numeric adapter on a character column");
  // Read before SetFloat, so the undo record carries the length from before the edit.
  const int32_t length = column->GetLength();
  // The old value as exact text, so that undo brings it back bit for bit.
  std::string oldText;
  // A row past the end has no old value, and its undo text stays empty.
  if (row <= length) {
    float old = 0;
    column->GetFloat(row, &old);
    oldText = vexo::datasys::FormatUndoCellValue(old);
  }
  double v = 0;
  if (!Grid().GetCellFloat(Number(), row, v)) v = QvGetMissingDouble();
  // The undo record is made from this float, not from the double in the grid, so it matches what
  // the column was given.
  const float f = static_cast<float>(v);
  column->SetFloat(row, f);
  vexo::datasys::PushCellEditRecord(
      {SheetName(), static_cast<int16_t>(Number()), row, vexo::datasys::FormatUndoCellValue(f), oldText, length},
      false);
}

// ---- character

void CQvDataEdStringCol::ShowColumn() {
  CQvDataEdColumn::ShowColumn();
  const char j = Column().GetJustification();
  const uint32_t align = j == 'C' ? 1 : j == 'L' ? 0 : 2;
  Grid().SetCellType(Number(), vexo::spread::kAll,
                     vexo::spread::MakeTextCellType(align | 0x80, kTextCellLength));
  Grid().SetCellText(Number(), kHeader, Fmt("%d*", Number()));
}

void CQvDataEdStringCol::ShowEmptyColumn(int32_t n) {
  if (!m_pMetaView || !m_pMetaView->GetView()) return;
  Grid().SetCellText(n, kHeader, Fmt("%d*", n));
  Grid().SetColWidth(n, Column().GetWidth());
}

int32_t CQvDataEdStringCol::LoadRows(int32_t first, int32_t last) {
  if (last < first) QvThrowInternalError("rows asked with the last before the first");
  GridModel& g = Grid();
  const int32_t n = Number();
  const int32_t end = std::min(last, Column().GetLength());
  std::string batch, text;
  // The batch holds the texts of rows batchFirst to r - 1, each ended by the separator. An empty
  // text still adds its separator, so its row keeps its place.
  int32_t batchFirst = first, count = 0;
  auto flush = [&](int32_t lastRow) {
    if (!batch.empty()) g.SetBlockText(n, batchFirst, n, lastRow, batch);
    batch.clear();
  };
  for (int32_t r = first; r <= end; ++r, ++count) {
    Column().GetCellText(r, text);
    // A text holding the separator itself goes alone, so it cannot shift the
    // rows after it.
    if (text.find("\r\n") != std::string::npos || text.size() + 2 > kBatchBytes) {
      flush(r - 1);
      g.SetCellText(n, r, text);
      batchFirst = r + 1;
      continue;
    }
    // With 1000 bytes waiting, a text of 30 makes 1032, over 1024, so the waiting rows are written
    // first and a new batch starts at r.
    if (batch.size() + text.size() + 2 > kBatchBytes) {
      flush(r - 1);
      batchFirst = r;
    }
    batch += text;
    batch += "\r\n";
  }
  flush(end);
  return count;
}

void CQvDataEdStringCol::BeginCellEdit(int32_t row) {
  // A missing cell shows a placeholder text; it is blanked so that the user does not edit the
  // placeholder. CancelCellEdit puts it back.
  if (Column().IsCellMissing(row)) Grid().SetCellText(Number(), row, "");
}

void CQvDataEdStringCol::CancelCellEdit(int32_t row) {
  try {
    if (Column().IsCellMissing(row)) {
      std::string text;
      Column().GetCellText(row, text);
      Grid().SetCellText(Number(), row, text);
    }
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void CQvDataEdStringCol::CommitCellEdit(int32_t row) {
  auto* column = dynamic_cast<CQvDSStringColumn*>(&Column());
  if (!column) QvThrowInternalError("a character adapter on a numeric column");
  const int32_t length = column->GetLength();
  // What the cell holds, not the missing text an empty cell shows, so that
  // undo leaves an empty cell empty.
  const std::string oldText = column->GetString(row);
  std::string text;
  Grid().GetCellText(Number(), row, text);
  // The cut comes before both the store and the undo record, so the two hold the same text.
  if (text.size() > 256) text.resize(256);
  column->SetString(row, text.c_str());
  vexo::datasys::PushCellEditRecord({SheetName(), static_cast<int16_t>(Number()), row, text, oldText, length},
                                    true);
}

// ---------------------------------------------------------------- factories

CQvObject* NEWDATAEDFLOATCOL(CObject* metaView, CQvDSColumn* column) {
  auto* mv = dynamic_cast<CQvDataEdMetaView*>(metaView);
  if (!mv) return nullptr;
  try {
    return new CQvDataEdFloatCol(mv, column);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CQvObject* NEWDATAEDSTRINGCOL(CObject* metaView, CQvDSColumn* column) {
  auto* mv = dynamic_cast<CQvDataEdMetaView*>(metaView);
  if (!mv) return nullptr;
  try {
    return new CQvDataEdStringCol(mv, column);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CQvRef<CQvDataEdColumn> DataEdAdapterOf(CQvDSColumn* column, CQvDataEdMetaView* metaView) {
  if (!column) return {};
  CQvObject* made = column->GetEditorAdapter(metaView);
  auto* adapter = dynamic_cast<CQvDataEdColumn*>(made);
  if (made && !adapter) {
    // The adapter arrives with count 0; this reference takes it over so that the throw below
    // destroys it.
    CQvRef<CQvObject> drop(made);
    QvThrowInternalError("a column adapter of another kind");
  }
  return CQvRef<CQvDataEdColumn>(adapter);
}
