// Clicks on the headers before the control sees them: the corner selects
// everything, header clicks select whole columns and rows (Ctrl extends,
// Shift continues), double-clicks open properties or the column-name editor,
// a right click makes a sheet, column or cell the program's current object;
// and the in-place editor of a column's name.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "deddoc.h"
#include "dedview.h"
#include "dscellblock.h"
#include "dssheet.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "spreadgrid.h"
#include "uiframe.h"

using namespace vexo::spread;

namespace {

// Double-clicks and right clicks past this column are dropped, which also keeps the later casts of
// a column to int16_t in range.
constexpr int16_t kMaxColumns = 16000;

// Judges a selection by its text alone: "5" is single, "2,4" is not, nor is anything with a dot or
// ALL in it. An empty text counts as single.
bool SingleText(const std::string& t) {
  return t.find("ALL") == std::string::npos && t.find_first_of(",.") == std::string::npos;
}
bool HasListOrAll(const std::string& t) { return !SingleText(t); }

}  // namespace

// True means the event is dealt with, false leaves it to the control. Handlers that return true
// call DefaultMouse themselves when the control should act as well, which lets them choose what
// happens before and after it.
bool CQvDataEdView::GridMouseEvent(const GridMouse& m) {
  if (!HasDataSheet()) return true;
  switch (m.type) {
    case GridMouse::Press:
      if (m.button == Qt::LeftButton) return OnLeftDown(m);
      if (m.button == Qt::RightButton) return OnRightDown(m);
      return false;
    case GridMouse::Release:
      if (m.button != Qt::LeftButton) return false;
      Grid().DefaultMouse(m);
      // Ends what a Ctrl click on a header began. The control must see the release first, while
      // the switch is still on.
      Grid().SetSwitch(kSwitchSecondSelection, 0);
      return true;
    case GridMouse::DoubleClick:
      return OnDoubleClick(m);
    case GridMouse::Move:
      Grid().DefaultMouse(m);
      OnMouseMove(m);
      return true;
  }
  return false;
}

bool CQvDataEdView::OnLeftDown(const GridMouse& m) {
  if (m.modifiers & Qt::AltModifier) return true;
  GridModel& g = Grid();
  const bool shift = m.modifiers & Qt::ShiftModifier;
  const bool ctrl = m.modifiers & Qt::ControlModifier;
  int32_t c = 0, r = 0;
  g.HitTest(m.x, m.y, c, r);
  // Read before the flags are overwritten below: Ctrl extends only when the previous left click
  // was on a header too.
  const bool prevHeader = m_bColHeaderClick || m_bRowHeaderClick;
  bool inHeader = false;
  if (r == kHeader && c != kHeader) {
    inHeader = true;
    // The anchor is set only by a Ctrl click on a header and is used up by one Shift click. The
    // repaint covers its neighbours: anchor 5 refreshes columns 4 to 6, anchor 1 columns 1 and 2,
    // both in rows 1 and 2.
    if (shift && m_nColAnchor > 0) {
      g.SetSelection(c, kHeader, c, kAll);
      g.RefreshBlock(std::max(m_nColAnchor - 1, 1), 1, std::min(m_nColAnchor + 1, 2000000000), 2);
      m_nColAnchor = 0;
    } else if (ctrl && prevHeader) {
      g.SetSwitch(kSwitchSecondSelection, 1);
      m_bExtendedSel = true;
      m_nColAnchor = c;
    }
  } else if (c == kHeader && r != kHeader) {
    inHeader = true;
    if (shift && m_nRowAnchor > 0) {
      g.SetSelection(kHeader, r, kAll, r);
      g.RefreshBlock(1, std::max(m_nRowAnchor - 1, 1), 2, std::min(m_nRowAnchor + 1, 2000000000));
      m_nRowAnchor = 0;
    } else if (ctrl && prevHeader) {
      g.SetSwitch(kSwitchSecondSelection, 1);
      m_bExtendedSel = true;
      m_nRowAnchor = r;
    }
  }
  // Both flags get the same value, so a Ctrl click on a row header may follow a click on a column
  // header. A click on the corner or on a cell clears them.
  m_bColHeaderClick = m_bRowHeaderClick = inHeader;
  if (c == kHeader && r == kHeader) {
    try {
      CQvDataSheet* sheet = GetDataSheet();
      std::string cols, rows;
      sheet->GetSelectedColumnsText(cols, 0);
      sheet->GetSelectedRowsText(rows);
      // When a list, a range or everything is already selected, the corner click ends here and the
      // control never sees it.
      if (HasListOrAll(cols) || HasListOrAll(rows)) return true;
      sheet->SetSelectedColumnsText("ALL", 0);
      sheet->SetSelectedRowsText("ALL", 0);
    } catch (...) {
      QvPassTaskUnwind();
      QvReportException(std::current_exception(), -1, -1);
      return true;
    }
    m_bColHeaderClick = m_bRowHeaderClick = m_bExtendedSel = false;
  }
  // The control gets the click last, after the switch and the selection it builds on have been
  // set.
  g.DefaultMouse(m);
  return true;
}

bool CQvDataEdView::OnDoubleClick(const GridMouse& m) {
  GridModel& g = Grid();
  int32_t c = 0, r = 0;
  g.HitTest(m.x, m.y, c, r);
  if (c > kMaxColumns) return true;  // past the last column: nothing there
  // The header has two parts: down to this height a double-click is for properties, below it for
  // the column's name.
  const int split = g.GetRowPixels(kHeader);
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  if (c == kHeader && r == kHeader && m.y <= split) {
    ShowSheetProperties();
    return true;
  }
  // The corner gets here only with its lower part, since the upper part returned above. So this
  // takes the upper part of a column header and the lower part of the corner.
  if (r == kHeader && (c == kHeader || m.y <= split)) {
    std::string cols;
    sheet->GetSelectedColumnsText(cols, 0);
    if (SingleText(cols)) {
      int16_t first = 1, last = 1;
      sheet->GetSelectedColumnRange(&first, &last);
      CQvRef<CQvDSColumn> column;
      // The corner names no column, so the first selected one is used, at least 1. On a column
      // header it is the clicked column, whatever is selected.
      sheet->GetColumn(c == kHeader ? std::max<int16_t>(first, 1) : static_cast<int16_t>(c), column);
      QvShowPropertiesDialog(column.get(), QvGetMainFrame());
    } else {
      CQvRef<CQvCommand> command(QvCreateCommandByName("FormatCol"));
      if (command) command->RunDialog(46166);
    }
    return true;
  }
  // Only column headers are left here, as both parts of the corner have returned.
  if (r == kHeader && m.y > split) {
    if (m_pNameEdit->IsActive()) {
      QvReportError(75, "got double-click while already editing colName", -1, -1);
      return true;
    }
    try {
      StartNameEdit(c);
    } catch (...) {
      QvPassTaskUnwind();
    }
    return true;
  }
  // Double-clicks on row headers, and those with Alt, are swallowed.
  if (c != kHeader && !(m.modifiers & Qt::AltModifier)) g.DefaultMouse(m);
  return true;
}

bool CQvDataEdView::OnRightDown(const GridMouse& m) {
  GridModel& g = Grid();
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  int32_t c = 0, r = 0;
  g.HitTest(m.x, m.y, c, r);
  if (c > kMaxColumns) return true;
  std::string cols, rows;
  sheet->GetSelectedColumnsText(cols, 0);
  sheet->GetSelectedRowsText(rows);
  if (c == kHeader && r == kHeader) {
    // A larger column selection survives a right click on the corner; only a single one is widened
    // to the whole sheet.
    if (SingleText(cols)) {
      g.SetSelection(kHeader, kHeader, kAll, kAll);
      sheet->SetCurrentColumn(1);
      sheet->SetCurrentRow(1);
      sheet->SelectColumns(-2, -2, 0);
      sheet->SelectRows(-2, -2, 0);
    }
    QvSetCurrentObject(sheet.get());
  } else if (r == kHeader) {
    g.SetSelection(c, kHeader, c, kAll);
    sheet->SetCurrentColumn(static_cast<int16_t>(c));
    sheet->SetCurrentRow(1);
    sheet->SelectColumns(static_cast<int16_t>(c), static_cast<int16_t>(c), 0);
    sheet->SelectRows(-2, -2, 0);
    CQvRef<CQvDSColumn> column;
    sheet->GetColumn(static_cast<int16_t>(c), column);
    QvSetCurrentObject(column.get());
  } else if (c == kHeader) {
    g.SetSelection(kHeader, r, kAll, r);
    sheet->SetCurrentColumn(1);
    sheet->SetCurrentRow(r);
    sheet->SelectColumns(-2, -2, 0);
    sheet->SelectRows(r, r, 0);
  } else {
    int16_t fc = 1;
    int32_t fr = 1;
    // A single selection moves to the clicked cell. A larger one stays, wherever the click falls,
    // and its first corner becomes current: with columns 3 to 6 and rows 2 to 9 selected that is
    // column 3, row 2, and column 3 becomes the current object.
    if (SingleText(cols) && SingleText(rows)) {
      g.SetActiveCell(c, r);
      sheet->SetCurrentColumn(static_cast<int16_t>(c));
      sheet->SetCurrentRow(r);
      sheet->SelectColumns(static_cast<int16_t>(c), static_cast<int16_t>(c), 0);
      sheet->SelectRows(r, r, 0);
      fc = static_cast<int16_t>(c);
    } else {
      int16_t lc = 1;
      int32_t lr = 1;
      sheet->GetSelectedColumnRange(&fc, &lc);
      sheet->GetSelectedRowRange(&fr, &lr);
      fc = std::max<int16_t>(fc, 1);
      fr = std::max<int32_t>(fr, 1);
      sheet->SetCurrentColumn(fc);
      sheet->SetCurrentRow(fr);
    }
    CQvRef<CQvDSColumn> column;
    sheet->GetColumn(fc, column);
    QvSetCurrentObject(column.get());
  }
  if (!(m.modifiers & Qt::AltModifier)) g.DefaultMouse(m);
  return true;
}

void CQvDataEdView::OnMouseMove(const GridMouse& m) {
  GridModel& g = Grid();
  int32_t c = 0, r = 0;
  g.HitTest(m.x, m.y, c, r);
  auto* main = QvGetMainFrame();
  if (!main) return;
  if (c == kHeader && r == kHeader) {
    const bool upper = m.y <= g.GetRowPixels(kHeader);
    // The prompt flags remember which text is showing, so the message is set when the pointer
    // changes zone and not at each move.
    if (upper && !m_bPromptTop) {
      main->SetMessageText("Double-click here to change data sheet properties");
      m_bPromptTop = true;
      m_bPromptBottom = m_bPromptIdle = false;
    } else if (!upper && !m_bPromptBottom) {
      main->SetMessageText("Double-click here to change column(s) properties");
      m_bPromptBottom = true;
      m_bPromptTop = m_bPromptIdle = false;
    }
  } else if ((m_bPromptTop || m_bPromptBottom) && !m_bPromptIdle) {
    main->SetMessageText(main->GetIdlePrompt());
    m_bPromptIdle = true;
    m_bPromptTop = m_bPromptBottom = false;
  }
}

void CQvDataEdView::ShowSheetProperties() {
  CQvDataEdDoc* doc = GetDataDoc();
  if (!doc || !doc->GetDataSheet()) return;
  CQvRef<CQvDataSheet> sheet(doc->GetDataSheet());
  QvShowPropertiesDialog(sheet.get(), QvGetMainFrame());
}

void CQvDataEdView::StartNameEdit(int32_t col) {
  GridRect rc = Grid().GetCellRect(col, kNameRow);
  // One pixel is left free on each side so the cell's border stays visible: a cell from 100 to 180
  // across gives an editor at 101, 78 wide.
  QRect rect(rc.left + 1, rc.top + 1, rc.right - rc.left - 2, rc.bottom - rc.top - 2);
  int32_t ac = 1, ar = 1;
  Grid().GetActiveCell(ac, ar);
  m_pNameEdit->Start(col, ar, rect);
}

// ---------------------------------------------------------------- the column-name editor

CQvColumnNameEdit::CQvColumnNameEdit(CQvDataEdView* view)
    : QLineEdit(view->GetGridWidget()->Client()), m_pView(view) {
  setObjectName(QStringLiteral("ColumnNameEdit"));
  setAlignment(Qt::AlignCenter);
  // QLineEdit also cuts a longer text it is given, but closing the editor without an edit writes
  // nothing back.
  setMaxLength(31);
  hide();
}

int16_t CQvColumnNameEdit::Start(int32_t column, int32_t row, const QRect& rect) {
  if (m_bActive) {
    QvReportError(75, "attempt to activate active col-name edit", -1, -1);
    return 0;
  }
  CQvDataSheet* sheet = m_pView->GetDataSheet();
  CQvDocument* doc = m_pView->GetDocument();
  if (!doc) QvThrowInternalError("a column-name edit without its document");
  m_pSheet = sheet;
  m_pDocument = doc;
  std::string name;
  sheet->GetColumnName(static_cast<int16_t>(column), name);
  setGeometry(rect);
  setText(QString::fromStdString(name));
  selectAll();
  show();
  setFocus();
  m_nColumn = column;
  m_nRow = row;
  // Set only after the steps that may throw, so a failed start does not count as an open editor.
  m_bActive = true;
  m_bModified = false;
  return 1;
}

// Returns 1 once the editor is closed, 0 when it stays open. Calling it with no open edit throws,
// so callers other than the key handler test m_bActive first.
int16_t CQvColumnNameEdit::Finish(bool commit) {
  if (!m_bActive) QvThrowInternalError("a column-name edit finished that is not open");
  if (!m_pSheet) {
    QvReportError(75, "column-name edit has no datasheet", -1, -1);
    return 0;
  }
  // Reporting a refused name can take the focus while the edit is still active; the flag keeps
  // focusOutEvent from starting a second finish within this one.
  m_bFinishing = true;
  QvOnExit done([this] { m_bFinishing = false; });
  if (commit && m_bModified) {
    try {
      m_pSheet->RenameColumn(static_cast<int16_t>(m_nColumn), text().toStdString().c_str(), 1);
    } catch (...) {
      QvPassTaskUnwind();
      // The refused name stays in an open editor for another try.
      QvReportException(std::current_exception(), 1, 1);
      setFocus();
      return 0;
    }
  }
  // Cleared before hide(), which takes the focus away and so triggers focusOutEvent.
  m_bActive = false;
  m_bModified = false;
  hide();
  CQvRef<CQvDSCellBlock> block =
      CQvDataSheet::NewBlock(static_cast<int16_t>(m_nColumn), kNameRow, static_cast<int16_t>(m_nColumn), kNameRow);
  // The members are cleared before the views are told, so the document is kept in a local for that
  // call.
  CQvDocument* doc = m_pDocument;
  m_pSheet = nullptr;
  m_pDocument = nullptr;
  if (doc) doc->UpdateAllViews(nullptr, 0, block.get());
  m_pView->GetGridWidget()->setFocus();
  return 1;
}

void CQvColumnNameEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Cancel:
      Finish(false);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
      Finish(true);
      return;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Left:
    case Qt::Key_Right:
      QLineEdit::keyPressEvent(event);
      return;
    default:
      // Keys not listed above mark the name as modified, and without that mark Finish(true) closes
      // the editor without renaming.
      m_bModified = true;
      QLineEdit::keyPressEvent(event);
      return;
  }
}

void CQvColumnNameEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!m_bActive || m_bFinishing) return;
  // A click into the sheet keeps the name; leaving for elsewhere does not.
  QWidget* to = QApplication::focusWidget();
  // With no focus widget at all, the edit is dropped as well.
  Finish(to && (to == m_pView || m_pView->isAncestorOf(to)));
}
