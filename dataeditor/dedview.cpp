// The data sheet view: creation, initial update and updates from the sheet,
// activation, the control's reports (data requests, cell edits, selection,
// widths, the smart cursor), scrolling, headings and colours.
#include "dedview.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>

#include "deddoc.h"
#include "deddrag.h"
#include "dscellblock.h"
#include "dscontext.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "messages.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "optstore.h"
#include "spreadgrid.h"
#include "uiapp.h"
#include "uimsgbox.h"

using namespace vexo::spread;

IMPLEMENT_DYNCREATE(CQvDataEdView, CQvViewWnd)

namespace {

// Column numbers are cast to int16_t throughout this view, and the loops and checks against this
// bound keep the cast from changing their value.
constexpr int16_t kMaxColumns = 16000;
// The largest int32_t: adding 1 to this row would overflow, so the code that steps down a row
// tests for it first.
constexpr int32_t kMaxSheetRows = 2147483647;
constexpr int kOptionSmartCursor = 4157;

// Bulk changes to the control are not painted step by step: the redraw
// switch is off for the change and back to what it was afterwards.
class RedrawOff {
 public:
  // Remembering the old value lets these objects nest. SetColors uses one inside the one in
  // OnInitialUpdate; the inner puts back 0, and painting resumes when the outer ends.
  explicit RedrawOff(GridModel& g) : m_g(g), m_old(g.GetSwitch(kSwitchRedraw)) {
    g.SetSwitch(kSwitchRedraw, 0);
  }
  ~RedrawOff() { m_g.SetSwitch(kSwitchRedraw, m_old); }

 private:
  GridModel& m_g;
  int16_t m_old;
};

class WaitCursor {
 public:
  // Begin and end must balance, so the wait is tied to a scope and also ends when an exception
  // leaves it.
  WaitCursor() {
    if (auto* app = vexo::ui::CUiApp::Get()) app->BeginWaitCursor();
  }
  ~WaitCursor() {
    if (auto* app = vexo::ui::CUiApp::Get()) app->EndWaitCursor();
  }
};

// Packs a colour as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000.
GridRgb Rgb(const QColor& c) { return (GridRgb(c.red()) << 16) | (GridRgb(c.green()) << 8) | GridRgb(c.blue()); }

}  // namespace

// ---------------------------------------------------------------- construction

CQvDataEdView::CQvDataEdView() {
  // The grid is a Qt child of the view, which is why the destructor does not delete it. It fills
  // the whole view and takes the keyboard focus in its place, and through SetOwner its reports
  // arrive at the Grid methods below.
  m_metaView.SetView(this);
  m_pGrid = new SpreadGrid(this);
  m_pGrid->setObjectName(QStringLiteral("DataSheetGrid"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pGrid);
  setFocusProxy(m_pGrid);
  m_pGrid->SetOwner(this);
  m_pNameEdit = new CQvColumnNameEdit(this);
  MapCommands();
}

// The grid outlives this body, since Qt deletes children in the base destructor. Its owner is
// therefore cleared here, so that it cannot report to a view that is already partly gone. The
// adapter of an unfinished edit is let go before the meta view loses its sheet.
CQvDataEdView::~CQvDataEdView() {
  m_dropTarget.reset();
  m_pGrid->SetOwner(nullptr);
  m_metaView.SetView(nullptr);
  m_editAdapter = nullptr;
  m_metaView.SetDataSheet(nullptr);
}

CQvDataEdDoc* CQvDataEdView::GetDataDoc() const { return dynamic_cast<CQvDataEdDoc*>(GetDocument()); }

// Throws instead of giving null. Code that may run while there is no sheet, such as the control's
// reports, asks HasDataSheet first or catches the exception.
CQvDataSheet* CQvDataEdView::GetDataSheet() const {
  CQvDataEdDoc* doc = GetDataDoc();
  CQvDataSheet* sheet = doc ? doc->GetDataSheet() : nullptr;
  if (!sheet) QvThrowInternalError("a data sheet window without its data sheet");
  return sheet;
}

bool CQvDataEdView::HasDataSheet() const {
  CQvDataEdDoc* doc = GetDataDoc();
  return doc && doc->GetDataSheet();
}

GridModel& CQvDataEdView::Grid() const { return *m_pGrid; }

// ---------------------------------------------------------------- updates

namespace {
// The switches a new view gives its control, in this order. Of these the grid
// acts only on the second selection; the others mean nothing to it, and are
// kept so that a caller that reads a switch back finds what the view set.
const std::pair<int, int16_t> kInitialSwitches[] = {
    {kSwitchSecondSelection, 0}, {10, 0}, {11, 0}, {18, 1}, {28, 1}, {29, 1},
    {21, 1}, {7, 0}, {25, 0}, {22, 1}, {27, 0}};
// Set once the columns are shown; the grid gives it no meaning either.
constexpr int kSwitchAfterColumns = 30;
}  // namespace

void CQvDataEdView::OnInitialUpdate() {
  // Runs once. The flag is set before the work, and OnUpdate, resizeEvent and changeEvent do
  // nothing of their own until it is set.
  if (m_bInitialized) return;
  m_bInitialized = true;
  WaitCursor wait;
  GridModel& g = Grid();
  {
    RedrawOff off(g);
    g.SetColCount(std::min<int32_t>(kSheetMaxColumns, 2000000000));
    for (auto [n, v] : kInitialSwitches) g.SetSwitch(n, v);
    CQvRef<CQvDataSheet> sheet(GetDataSheet());
    // The meta view needs its sheet before any adapter is fetched, because DataEdAdapterOf looks
    // adapters up for this meta view.
    m_metaView.SetDataSheet(sheet.get());
    SetColors();
    g.SetDefaultColWidth(sheet->GetDefaultColumnWidth());
    // The default column is shown first, then the columns that exist. PeekColumn gives null for a
    // position without a column, and such positions are skipped rather than filled.
    CQvRef<CQvDSColumn> def;
    sheet->GetDefaultColumn(def);
    if (auto adapter = DataEdAdapterOf(def.get(), &m_metaView)) adapter->ShowColumn();
    for (int16_t n = 1; n <= sheet->GetColumnCount(); ++n) {
      CQvDSColumn* c = sheet->PeekColumn(n);
      if (!c) continue;
      if (auto adapter = DataEdAdapterOf(c, &m_metaView)) adapter->ShowColumn();
    }
    QvEndObjectWait(sheet.get());
  }
  m_dropTarget = std::make_unique<CQvDataEdDropTarget>(this);
  // These sizes are kept for ToggleHeading, which hides a heading by setting its size to 0 and
  // needs a size to bring it back.
  m_nRowNumberWidth = g.GetColPixels(kHeader);
  m_nHeaderRowHeight = g.GetRowPixels(kHeader);
  RedrawOff off(g);
  FitRowHeaderWidth(1);
  UpdateScrollRanges();
  g.SetSwitch(kSwitchAfterColumns, 0);
  g.SetSelection(1, 1, 1, 1);
  g.SetCellText(kHeader, kHeader, " ");
  g.SetCellText(kHeader, kNameRow, " ");
}

void CQvDataEdView::OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) {
  // Scroll ranges are renewed for every hint, since any change may have altered the sheet's
  // extent. Hint 0 then refreshes cells, and hint 1 renews the default width and the empty columns
  // in sight.
  if (!m_bInitialized || !HasDataSheet()) return;
  UpdateScrollRanges();
  GridModel& g = Grid();
  RedrawOff off(g);
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  if (hint == 0) {
    // Without a cell block the whole sheet is refreshed. A negative bound widens just its own
    // direction: columns 2 to 3 with a negative row refresh all rows of these two columns.
    int32_t c1 = kAll, r1 = kAll, c2 = kAll, r2 = kAll;
    if (auto* block = dynamic_cast<CQvDSCellBlock*>(object)) {
      c1 = block->GetFirstColumn();
      c2 = block->GetLastColumn();
      r1 = block->GetFirstRow();
      r2 = block->GetLastRow();
      if (c1 < 0 || c2 < 0) c1 = c2 = kAll;
      if (r1 < 0 || r2 < 0) r1 = r2 = kAll;
    }
    // The heading rows are refreshed apart from the data, because a block's row range does not
    // cover them.
    g.RefreshBlock(c1, kHeader, c2, kNameRow);
    g.RefreshBlock(c1, r1, c2, r2);
  } else if (hint == 1) {
    g.SetOptionE(2);
    g.SetOptionE(1);
    g.SetDefaultColWidth(sheet->GetDefaultColumnWidth());
    int32_t first = 1, last = 0;
    g.GetTopLeft(&first, nullptr);
    CQvRef<CQvDSColumn> def;
    sheet->GetDefaultColumn(def);
    auto adapter = DataEdAdapterOf(def.get(), &m_metaView);
    // The last visible column is asked for again on each turn, since showing an empty column can
    // change its width and with it how many columns fit. Positions that have a column are left
    // alone.
    for (int32_t n = first;; ++n) {
      g.GetBottomRight(&last, nullptr);
      if (n > last || n > kMaxColumns) break;
      if (!sheet->HasColumn(static_cast<int16_t>(n)) && adapter) adapter->ShowEmptyColumn(n);
    }
  }
}

void CQvDataEdView::OnActivateView(bool activate) {
  m_bActive = activate;
  ActivateSheet(activate ? 1 : 0);
}

// Makes this sheet the current one in both the context and the program, and takes over the
// control's active cell as current position. Flag 0 does nothing, so a deactivated view leaves its
// sheet current until another takes over.
void CQvDataEdView::ActivateSheet(int16_t flag) {
  if (!flag || !HasDataSheet()) return;
  CQvDataSheet* sheet = GetDataSheet();
  GetDsysContext()->SetCurrentDataSheet(sheet);
  QvSetCurrentDataSheet(sheet);
  int32_t c = 1, r = 1;
  Grid().GetActiveCell(c, r);
  // The sheet's position starts at 1, so an active cell in a heading is moved to the first column
  // or row.
  sheet->SetCurrentColumn(static_cast<int16_t>(std::clamp<int32_t>(c, 1, kMaxColumns)));
  sheet->SetCurrentRow(std::max<int32_t>(r, 1));
}

void CQvDataEdView::resizeEvent(QResizeEvent* event) {
  CQvViewWnd::resizeEvent(event);
  if (!m_bInitialized) return;
  {
    RedrawOff off(Grid());
    int32_t l = 1, t = 1;
    Grid().GetTopLeft(&l, &t);
    // A taller window can show row numbers with more digits, so the row heading is fitted to the
    // last row now visible.
    FitRowHeaderWidth(Grid().GetLastRowInRect(l, t, Grid().GetCellArea()));
  }
  if (isVisible())
    if (CQvDataEdDoc* doc = GetDataDoc()) doc->RefreshActiveCell();
}

void CQvDataEdView::changeEvent(QEvent* event) {
  CQvViewWnd::changeEvent(event);
  if (m_bInitialized && event->type() == QEvent::PaletteChange) SetColors();
}

// ---------------------------------------------------------------- data requests

bool CQvDataEdView::GridDataRequest(const DataRequestRecord& r) {
  // The control asks for cells as it needs them, and this fills them from the sheet. The answer is
  // false without a sheet or after an exception, and true otherwise, even for a kind not handled
  // here.
  if (!HasDataSheet()) return false;
  GridModel& g = Grid();
  RedrawOff off(g);
  WaitCursor wait;
  try {
    CQvRef<CQvDataSheet> sheet(GetDataSheet());
    // Both ends are inclusive: 4 columns from column 3 end at 3 + 4 - 1 = 6.
    const int32_t lastCol = r.firstCol + r.colCount - 1;
    const int32_t lastRow = r.firstRow + r.rowCount - 1;
    switch (r.kind) {
      case kRequestRows:
      case kRequestColumns:
      case kRequestWindow:
      case kRequestRefresh:
      case kRequestSettings:
      case kRequestPrint: {
        CQvRef<CQvDSColumn> def;
        sheet->GetDefaultColumn(def);
        auto defAdapter = DataEdAdapterOf(def.get(), &m_metaView);
        for (int32_t n = r.firstCol; n <= lastCol && n <= kMaxColumns; ++n) {
          CQvDSColumn* c = sheet->PeekColumn(static_cast<int16_t>(n));
          // An empty position is drawn through the default column's adapter; merely showing it
          // must not create a column in the sheet.
          if (!c) {
            if (defAdapter) defAdapter->ShowEmptyColumn(n);
            continue;
          }
          auto adapter = DataEdAdapterOf(c, &m_metaView);
          if (!adapter) continue;
          // Settings go to the control before the rows are loaded, so that the cells arrive in a
          // column already set up.
          if (r.kind == kRequestSettings) adapter->RefreshColumn();
          adapter->LoadRows(r.firstRow, lastRow);
        }
        break;
      }
      case kRequestHeaders: {
        // Names are served for exactly the heading rows. Any other range throws, which the handler
        // below reports and turns into false.
        if (r.firstRow != kHeader || lastRow != kNameRow)
          QvThrowInternalError("header names asked for rows other than the header rows");
        std::string name;
        for (int32_t n = r.firstCol; n <= lastCol && n <= kMaxColumns; ++n) {
          sheet->GetColumnName(static_cast<int16_t>(n), name);
          // An empty name clears the cell, or the name of a column since removed would remain.
          if (!name.empty())
            g.SetCellText(n, kNameRow, name);
          else
            g.ClearCell(n, kNameRow);
          if (CQvDSColumn* c = sheet->PeekColumn(static_cast<int16_t>(n)))
            if (auto adapter = DataEdAdapterOf(c, &m_metaView)) adapter->RefreshColumn();
        }
        break;
      }
      default:
        break;
    }
    return true;
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    return false;
  }
}

// ---------------------------------------------------------------- registered messages

intptr_t CQvDataEdView::OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                        bool& handled) {
  // Registered messages get their numbers at run time, so they cannot be case labels; each is
  // looked up once and kept.
  static const unsigned kGetMargin = vexo::win::RegisterWindowMessage("GETSMARTRIGHTCOLMARGINCHK");
  static const unsigned kSetMargin = vexo::win::RegisterWindowMessage("SETSMARTRIGHTCOLMARGINCHK");
  static const unsigned kCursorMode = vexo::win::RegisterWindowMessage("GETSMARTCURSORMODE");
  static const unsigned kHelpContext = vexo::win::RegisterWindowMessage("GETOBJECTHELPCONTEXT");
  // Assumed for the messages answered here; for all others the flag is passed on to the base
  // class.
  handled = true;
  auto activeCol = [this] {
    int32_t c = 1, r = 1;
    if (!Grid().GetActiveCell(c, r)) c = 1;
    return std::max<int32_t>(c, 1);
  };
  if (message == kGetMargin) return m_nRightMarginCol == activeCol() ? 1 : 0;
  // Sets the margin at the active column, or removes it if it is there already. Sent twice in
  // column 5, the message gives 5 and then -2, which matches no column.
  if (message == kSetMargin) {
    const int32_t c = activeCol();
    m_nRightMarginCol = m_nRightMarginCol == c ? -2 : c;
    return 0;
  }
  if (message == kCursorMode) {
    // Called for its side effect: it reads the option anew into the member that is returned.
    SmartCursorOn();
    return m_nSmartCursor;
  }
  if (message == kHelpContext) {
    // The point is the view's; the control hit-tests its own client area.
    QPoint at(static_cast<int>(wParam), static_cast<int>(lParam));
    if (m_pGrid && m_pGrid->Client()) at = m_pGrid->Client()->mapFrom(this, at);
    int32_t col = 0, row = 0;
    Grid().HitTest(at.x(), at.y(), col, row);
    return 0x20000 + (col == vexo::spread::kHeader ? 13393 : 59393);
  }
  return CQvViewWnd::OnWindowMessage(message, wParam, lParam, handled);
}

// ---------------------------------------------------------------- cell edits

bool CQvDataEdView::SmartCursorOn() {
  // The smart cursor counts as on when the option cannot be read. The option is read on every
  // call, so a changed setting holds from the next edit.
  int16_t v = 1;
  if (!GetOptionInt(kOptionSmartCursor, &v)) v = 1;
  m_nSmartCursor = v;
  return m_nSmartCursor != 0;
}

void CQvDataEdView::SmartCursorStep(int32_t col, int32_t row) {
  // Chooses where Enter goes from the cell about to be edited. The directions are numbered 1 up, 2
  // down, 3 left and 4 right, as the edge tests below show.
  GridModel& g = Grid();
  // The last edit was in the margin column, so GridEditEnds has moved the cursor itself and the
  // direction stays as it was. With the margin in column 1 the control must not move at all, as
  // the jump down is made in GridEditEnds.
  if (m_nRightMarginCol == m_nLastCol) {
    m_nLastCol = col;
    m_nLastRow = row;
    g.SetEnterAction(m_nRightMarginCol == 1 ? EnterAction::Stay : EnterAction(m_nEnterDir));
    return;
  }
  // At the sheet's edge the direction turns round, and the turned direction is remembered: moving
  // left and reaching column 1, Enter goes right from then on.
  if (col == 1 && m_nEnterDir == 3) m_nEnterDir = 4;
  if (row == 1 && m_nEnterDir == 1) m_nEnterDir = 2;
  if (col == kMaxColumns && m_nEnterDir == 4) m_nEnterDir = 3;
  if (row == kMaxSheetRows && m_nEnterDir == 2) m_nEnterDir = 1;
  m_nLastCol = col;
  m_nLastRow = row;
  g.SetEnterAction(EnterAction(m_nEnterDir));
  // In the margin column the control stays put, because GridEditEnds makes the jump to column 1 of
  // the next row. A move by the control as well would count twice.
  if (m_nRightMarginCol == col) g.SetEnterAction(EnterAction::Stay);
}

void CQvDataEdView::GridEditBegins(EditBeginRecord& r) {
  CQvRef<CQvDataSheet> sheet;
  try {
    sheet = GetDataSheet();
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    r.allowed = false;
    return;
  }
  if (SmartCursorOn())
    SmartCursorStep(r.col, r.row);
  else
    Grid().SetEnterAction(EnterAction::Down);
  m_editAdapter = nullptr;
  try {
    // Tested before the casts to int16_t, which could turn a larger number into a valid looking
    // column.
    if (r.col > kMaxColumns || r.col < 1) QvThrowInternalError("an edit beyond the last column");
    // Both facts must be noted before GetColumn, which makes a missing column. GridEditEnds needs
    // them to take the column away again and restore the modified flag if nothing was typed.
    const bool had = sheet->HasColumn(static_cast<int16_t>(r.col)) != 0;
    m_bEditMadeColumn = !had;
    m_bModifiedBeforeEdit = sheet->IsModified() != 0;
    CQvRef<CQvDSColumn> column;
    sheet->GetColumn(static_cast<int16_t>(r.col), column);
    m_editAdapter = DataEdAdapterOf(column.get(), &m_metaView);
    if (!m_editAdapter) QvThrowInternalError("a column without its adapter");
    if (!had) m_editAdapter->ShowColumn();
    // Every BeginChange needs its end: EndWithoutChange in the handler below or for an unchanged
    // cell, Changed after a commit. The adapter stays in the member until GridEditEnds.
    m_editAdapter->BeginChange();
    m_editAdapter->BeginCellEdit(r.row);
    // A row below 1 is a heading, where an edit leaves the sheet's current cell and selection
    // alone.
    if (r.row >= 1) {
      sheet->SetCurrentColumn(static_cast<int16_t>(r.col));
      sheet->SetCurrentRow(r.row);
      sheet->SelectColumns(static_cast<int16_t>(r.col), static_cast<int16_t>(r.col), 0);
      sheet->SelectRows(r.row, r.row, 0);
    }
  } catch (...) {
    QvPassTaskUnwind();
    if (m_editAdapter) m_editAdapter->EndWithoutChange();
    m_editAdapter = nullptr;
    QvReportException(std::current_exception(), -1, -1);
    r.allowed = false;
  }
}

void CQvDataEdView::GridEditEnds(const EditEndRecord& r) {
  GridModel& g = Grid();
  // The action set by GridEditBegins holds for one edit; the next one chooses again.
  g.SetEnterAction(EnterAction::Stay);
  CQvRef<CQvDataEdColumn> adapter = std::move(m_editAdapter);
  // Begin and end must come in pairs for the same column. A mismatch throws, since the adapter
  // would otherwise write into the wrong column.
  if (!adapter || !adapter->GetColumn() || adapter->GetColumn()->GetColumnNumber() != r.col)
    QvThrowInternalError("an edit ended that did not begin in this column");
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  CQvDSColumn* column = adapter->GetColumn();
  if (!r.changed) {
    adapter->CancelCellEdit(r.row);
    adapter->EndWithoutChange();
    // Looking at a cell changes nothing: a column made for the edit goes again.
    if (m_bEditMadeColumn && column->GetLength() == 0) {
      // The adapter is released before its column is removed. Afterwards the modified flag gets
      // its old value, so that making and removing the column does not leave the sheet marked as
      // changed.
      adapter = nullptr;
      sheet->RemoveColumns(static_cast<int16_t>(r.col), 1);
      sheet->SetModified(m_bModifiedBeforeEdit ? 1 : 0);
    }
  } else {
    // Taken before the commit, which can lengthen the column.
    const int32_t oldLength = column->GetLength();
    adapter->CommitCellEdit(r.row);
    const int16_t tag = column->GetTag();
    column->SetTag(0);
    adapter->Changed(0);
    CQvDataEdDoc* doc = GetDataDoc();
    // An entry beyond the end also adds the rows between. With 5 rows and an entry in row 9, 9 - 5
    // is more than 1, so rows 6 to 9 are refreshed in all views, this one included. An entry in
    // row 6 or above refreshes its own cell in the other views. The subtraction is done in 64 bits
    // so that it cannot overflow.
    if (int64_t(r.row) - oldLength > 1) {
      CQvRef<CQvDSCellBlock> block = CQvDataSheet::NewBlock(
          static_cast<int16_t>(r.col), oldLength + 1, static_cast<int16_t>(r.col), r.row);
      doc->UpdateAllViews(nullptr, 0, block.get());
    } else {
      CQvRef<CQvDSCellBlock> block =
          CQvDataSheet::NewBlock(static_cast<int16_t>(r.col), r.row, static_cast<int16_t>(r.col), r.row);
      doc->UpdateAllViews(this, 0, block.get());
    }
    column->SetTag(tag);
  }
  m_bEditMadeColumn = false;
  if (SmartCursorOn() && m_nRightMarginCol == r.col) {
    // This is the jump that SmartCursorStep left to this method: column 1 of the next row, or of
    // the same row when it is the last.
    g.SetActiveCell(1, r.row < kMaxSheetRows ? r.row + 1 : r.row);
    g.ShowActiveCell(kShowInView);
  }
}

void CQvDataEdView::GridEditRefused(int32_t, int32_t, const std::string& text, const CellType& type) {
  // A number too large for a cell gets the range; anything else is no number.
  std::string s = text;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The whole text must be a number: "12x" stops at the x and gets the plain message. "1e999" is
  // read completely but becomes infinite, so it gets the range.
  const bool numeric = end && end != s.c_str() && *end == '\0';
  std::string message = "Please enter a number.";
  if (numeric && (v < type.minimum || v > type.maximum || !std::isfinite(v))) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Please enter a number between %g and %g.", type.minimum,
                  type.maximum);
    message = buf;
  }
  vexo::ui::UiMessageBox(QvGetMainFrame(), message, "", vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
}

void CQvDataEdView::GridActiveCellMoved(const ActiveCellRecord& r) {
  // Headings are ignored here. A move to a data cell also selects that one cell in the sheet,
  // unlike GridActiveCellSet, which just updates the current position.
  if (r.col < 1 || r.col > kMaxColumns || r.row < 1 || !HasDataSheet()) return;
  try {
    CQvDataSheet* sheet = GetDataSheet();
    sheet->SetCurrentColumn(static_cast<int16_t>(r.col));
    sheet->SetCurrentRow(r.row);
    sheet->SelectColumns(static_cast<int16_t>(r.col), static_cast<int16_t>(r.col), 0);
    sheet->SelectRows(r.row, r.row, 0);
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void CQvDataEdView::GridActiveCellSet(const ActiveCellRecord& r) {
  if (!HasDataSheet()) return;
  try {
    CQvDataSheet* sheet = GetDataSheet();
    sheet->SetCurrentColumn(static_cast<int16_t>(std::clamp<int32_t>(r.col, 1, kMaxColumns)));
    sheet->SetCurrentRow(std::max<int32_t>(r.row, 1));
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

void CQvDataEdView::GridWidthsChanged(const WidthsRecord& r) {
  try {
    CQvRef<CQvDataSheet> sheet(GetDataSheet());
    // View updates are off while the widths are handed over, so that setting a column's width does
    // not come back to this view as an update. They are switched on again on every way out.
    sheet->EnableViewUpdates(0);
    QvOnExit restore([&] { sheet->EnableViewUpdates(1); });
    for (int32_t n = std::max(r.firstCol, 1); n <= r.lastCol && n <= kMaxColumns; ++n) {
      double w = Grid().GetColWidth(n);
      // Widths end at 31, and the limit is written back so that control and sheet agree: a column
      // dragged to 40 shows as 31.
      if (w > 31) {
        w = 31;
        Grid().SetColWidth(n, w);
      }
      // A width given to an empty position stays the window's: it makes no column.
      if (CQvDSColumn* c = sheet->PeekColumn(static_cast<int16_t>(n))) c->SetWidth(static_cast<float>(w));
    }
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

// ---------------------------------------------------------------- selection

void CQvDataEdView::SelectionSync(bool skipWhenExtending) {
  // While a selection is being extended, the reports on the way are skipped and the flag is left
  // set. The final report then passes the selection on as extended, and the flag is cleared at the
  // end.
  if ((skipWhenExtending && m_bExtendedSel) || !HasDataSheet()) return;
  try {
    CQvDataSheet* sheet = GetDataSheet();
    int32_t c1, r1, c2, r2;
    Grid().GetSelection(c1, r1, c2, r2);
    const bool ext = m_bExtendedSel;
    int32_t fc = c1, lc = c2;
    // If either end covers all columns, the sheet is given -2 for both; rows are treated the same
    // way below.
    if (c1 == kAll || c2 == kAll) fc = lc = -2;
    if (!(fc == m_lastCols.first && lc == m_lastCols.last && ext != m_lastCols.extended))
      sheet->SelectColumns(static_cast<int16_t>(fc), static_cast<int16_t>(lc), ext ? 1 : 0);
    m_lastCols = {fc, lc, ext};
    int32_t fr = r1, lr = r2;
    if (r1 == kAll || r2 == kAll) fr = lr = -2;
    if (!(fr == m_lastRows.first && lr == m_lastRows.last && ext != m_lastRows.extended))
      sheet->SelectRows(fr, lr, ext ? 1 : 0);
    m_lastRows = {fr, lr, ext};
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
  m_bExtendedSel = false;
}

void CQvDataEdView::GridNotify(int code) {
  if (!HasDataSheet()) return;
  switch (code) {
    case kNotifySelectionChanged:
      SelectionSync(false);
      break;
    case kNotifySelectionChanging:
      SelectionSync(true);
      break;
    case kNotifyTopRowChanged:
    case kNotifyTopLeftChanged: {
      int32_t last = 1;
      Grid().GetBottomRight(nullptr, &last);
      // New rows may need wider numbers, so the row heading is fitted before the scroll bars
      // follow the control.
      FitRowHeaderWidth(last);
      SyncScrollPos(kVertical);
      if (code == kNotifyTopLeftChanged) SyncScrollPos(kHorizontal);
      break;
    }
    case kNotifyLeftColChanged:
      SyncScrollPos(kHorizontal);
      break;
    default:
      break;
  }
}

void CQvDataEdView::GridScrollBar(int bar, int code, int position) {
  if (HasDataSheet()) OnScrollBar(bar, code, position);
}

// ---------------------------------------------------------------- scrolling

void CQvDataEdView::UpdateScrollRanges() {
  CQvDataSheet* sheet = GetDataSheet();
  // The bars cover at least 10 columns and rows, even for an empty sheet. The scale keeps
  // positions below 32767: 100000 rows give 100000 / 32767 + 1 = 4, so the bar runs from 1 to
  // 25000 and one step stands for 4 rows.
  const int32_t c = std::max<int32_t>(10, sheet->GetColumnCount());
  const int32_t r = std::max<int32_t>(10, sheet->GetLongestColumnLength());
  m_nHScale = c / 32767 + 1;
  m_nVScale = r / 32767 + 1;
  m_pGrid->SetScrollRange(kHorizontal, 1, c / m_nHScale, false);
  m_pGrid->SetScrollRange(kVertical, 1, r / m_nVScale, false);
}

void CQvDataEdView::SyncScrollPos(int bar) {
  if (bar != kHorizontal && bar != kVertical) QvThrowInternalError("a scroll bar other than the two");
  int lo = 0, hi = 0;
  m_pGrid->GetScrollRange(bar, lo, hi);
  if (lo != 1 || hi < 1) QvThrowInternalError("a scroll range that does not start at 1");
  CQvDataSheet* sheet = GetDataSheet();
  int32_t n, p = 1, s;
  if (bar == kHorizontal) {
    n = sheet->GetColumnCount();
    Grid().GetTopLeft(&p, nullptr);
    s = m_nHScale;
  } else {
    n = sheet->GetLongestColumnLength();
    Grid().GetTopLeft(nullptr, &p);
    s = m_nVScale;
  }
  n = std::max<int32_t>(n, 10);
  // Past the end of the data the bar rests at its end. At scale 4, top row 401 gives 100, while
  // row 1 gives 0 and is raised to 1 by the clamp.
  int pos = n < p ? hi : p / s;
  pos = std::clamp(pos, lo, hi);
  if (pos != m_pGrid->GetScrollPos(bar)) m_pGrid->SetScrollPos(bar, pos, true);
}

void CQvDataEdView::OnScrollBar(int bar, int code, int position) {
  // Dragging the thumb does not scroll; the sheet moves when the final position arrives.
  if (code == kScrollThumbTrack || code == kScrollEnd) return;
  if (bar != kHorizontal && bar != kVertical) QvThrowInternalError("a scroll bar other than the two");
  int lo = 0, hi = 0;
  m_pGrid->GetScrollRange(bar, lo, hi);
  if (lo != 1 || hi < 1) QvThrowInternalError("a scroll range that does not start at 1");
  GridModel& g = Grid();
  int32_t left, top, right, bottom, cols, rows;
  g.GetTopLeft(&left, &top);
  g.GetBottomRight(&right, &bottom);
  g.GetExtent(cols, rows);
  int64_t cur, page, extent;
  int scale;
  if (bar == kHorizontal) {
    cur = left;
    page = right - left;
    // The limit comes from the control's extent and not from the data, so the arrows can move into
    // empty cells beyond the bar's range, while the bar itself stops at its end.
    extent = std::min<int64_t>(cols, 32767);
    scale = m_nHScale;
  } else {
    cur = top;
    page = bottom - top;
    extent = std::min<int64_t>(rows, 2000000000);
    scale = m_nVScale;
  }
  if (page <= 0) page = 1;
  if (extent <= 0) extent = 1;
  // Turns the extent into the last first row or column that still leaves a full page: 100 rows at
  // 20 a page give 81.
  if (extent >= page) extent = extent - page + 1;
  const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
  int64_t pos = m_pGrid->GetScrollPos(bar);
  switch (code) {
    case kScrollLineUp:
      if (cur > 1) --cur;
      pos = std::min<int64_t>(cur / scale, hi);
      break;
    case kScrollLineDown:
      if (cur < extent) ++cur;
      pos = std::min<int64_t>(cur / scale, hi);
      break;
    case kScrollPageUp:
      // Stops at 1 when less than a page remains: with a page of 20, row 50 goes to 30 and row 15
      // to 1.
      cur = page + 1 < cur ? cur - page : 1;
      pos = std::min<int64_t>(cur / scale, hi);
      break;
    case kScrollPageDown:
      cur = extent - page > cur ? cur + page : extent;
      pos = std::min<int64_t>(cur / scale, hi);
      break;
    case kScrollThumbPosition:
      pos = position;
      // Without Shift the thumb covers the data, with Shift the control's whole extent. At
      // position 5000 of 25000 and scale 4 the target is row 20000; with Shift and an extent of
      // 1000000 it is row 200000.
      cur = shift ? static_cast<int64_t>(double(position) / hi * double(extent)) : int64_t(position) * scale;
      break;
    case kScrollTop:
      pos = lo;
      cur = 1;
      break;
    case kScrollBottom:
      pos = hi;
      cur = shift ? extent : int64_t(hi) * scale;
      break;
    default:
      break;
  }
  pos = std::clamp<int64_t>(pos, lo, hi);
  if (pos != m_pGrid->GetScrollPos(bar)) m_pGrid->SetScrollPos(bar, static_cast<int>(pos), true);
  cur = std::clamp<int64_t>(cur, 1, extent);
  if (cur == (bar == kHorizontal ? left : top)) return;
  RedrawOff off(g);
  const int32_t newLeft = bar == kHorizontal ? static_cast<int32_t>(cur) : left;
  const int32_t newTop = bar == kVertical ? static_cast<int32_t>(cur) : top;
  // The heading is fitted to the last row that will be visible after the move, while redrawing is
  // off, so that the new width and the new rows appear together.
  FitRowHeaderWidth(g.GetLastRowInRect(newLeft, newTop, g.GetCellArea()));
  g.ShowCell(newLeft, newTop, kShowTopLeft);
}

void CQvDataEdView::FitRowHeaderWidth(int32_t row) {
  // Counts the digits of the row, with 4 as the least, and measures the number with zeros in
  // front, one digit wider than needed. Row 7 is measured as 00007 and row 12345 as 012345.
  int d = 1;
  for (int32_t v = row; v > 9; v /= 10) ++d;
  const int digits = std::max(4, d);
  std::string sample(static_cast<size_t>(digits - d + 1), '0');
  sample += std::to_string(row);
  // The width depends on the number of digits, so scrolling among rows of equal length costs no
  // measuring.
  if (digits == m_nRowDigits) return;
  QFontMetrics fm(m_pGrid->GetCellFont(kHeader, kAll));
  const int width = fm.horizontalAdvance(QString::fromStdString(sample)) + 8;
  GridModel& g = Grid();
  // A hidden row heading has width 0 and stays hidden; the new width is still remembered for when
  // ToggleHeading shows it again.
  if (g.GetColPixels(kHeader) > 0) g.SetColPixels(kHeader, width);
  m_pGrid->Client()->update();
  m_nRowDigits = digits;
  m_nRowNumberWidth = width;
}

// ---------------------------------------------------------------- headings and colours

void CQvDataEdView::ToggleHeading(unsigned id) {
  GridModel& g = Grid();
  switch (id) {
    case 44030:
      g.SetGridStyle(g.GetGridStyle() == 0 ? 7 : 0);
      break;
    case 44031:
      g.SetColPixels(kHeader, g.GetColPixels(kHeader) > 0 ? 0 : m_nRowNumberWidth);
      break;
    case 44032:
    case 44077: {
      const int32_t row = id == 44032 ? kHeader : kNameRow;
      // Both heading rows come back with the one height remembered at the start.
      g.SetRowPixels(row, g.GetRowPixels(row) > 0 ? 0 : m_nHeaderRowHeight);
      break;
    }
  }
}

void CQvDataEdView::UpdateHeading(unsigned id, vexo::ui::CUiCmdUI& ui) {
  // The check marks are read from the control itself, so they agree with what is shown whichever
  // way it was changed.
  GridModel& g = Grid();
  bool on = false;
  switch (id) {
    case 44030: on = g.GetGridStyle() != 0; break;
    case 44031: on = g.GetColPixels(kHeader) > 0; break;
    case 44032: on = g.GetRowPixels(kHeader) > 0; break;
    case 44077: on = g.GetRowPixels(kNameRow) > 0; break;
  }
  ui.SetCheck(on ? 1 : 0);
  ui.Enable(true);
}

void CQvDataEdView::SetColors() {
  GridModel& g = Grid();
  RedrawOff off(g);
  const QPalette pal = palette();
  const GridRgb window = Rgb(pal.color(QPalette::Base));
  const GridRgb text = Rgb(pal.color(QPalette::Text));
  g.SetColors(kAll, kAll, window, text);
  g.SetBackColors(Rgb(pal.color(QPalette::Dark)), Rgb(pal.color(QPalette::Mid)));
  // Black text gets medium grey grid lines, so that the lines do not compete with it; with any
  // other text colour they take that colour.
  g.SetGridColor(text == 0 ? 0x7F7F7F : text);
  // Locked cells keep the normal background and differ by their text, drawn in the palette's
  // disabled colour.
  g.SetLockColors(window, Rgb(pal.color(QPalette::Disabled, QPalette::Text)));
  g.SetHeaderColors(Rgb(pal.color(QPalette::Button)), Rgb(pal.color(QPalette::ButtonText)),
                    Rgb(pal.color(QPalette::Dark)), Rgb(pal.color(QPalette::Light)));
}
