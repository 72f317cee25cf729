// Select All, Find and Replace on the cells of a data sheet window. The
// search reads what the cells show (a number as its column formats it) and
// goes down each column, then on to the next, from the cell after the active
// one, round to the start once. A replaced cell is an edit like a typed one,
// with its undo record; Replace All is one undo step.
#include "dedfind.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "cellparse.h"
#include "dedcolumn.h"
#include "deddoc.h"
#include "dedview.h"
#include "dscolumn.h"
#include "dssheet.h"
#include "qvundogroup.h"
#include "spreadgrid.h"
#include "uicmd.h"
#include "uiframe.h"
#include "uimsgbox.h"

using namespace vexo::spread;

namespace {

// Columns past this are neither searched nor replaced in. The cap also keeps the int16_t counter
// in ReplaceAllCells from overflowing, as it ends at 16001 at most.
constexpr int16_t kMaxColumns = 16000;

// The text a cell of the column shows; false for a cell past its end.
bool ShownText(CQvDSColumn* column, int32_t row, std::string& out) {
  // Rows count from 1, and callers pass no lower one. False means only that the row is past the
  // end, so a search may leave the column at the first false.
  if (row > column->GetLength()) return false;
  if (auto* f = dynamic_cast<CQvDSFloatColumn*>(column)) {
    float v = 0;
    f->GetFloat(row, &v);
    // The number is formatted with the column's own precision and format type, so the text to find
    // is compared with what the user sees, not with the stored value.
    DataEdDisplayCell(v, 32, column->GetPrecision(), column->GetFormatType(), false, out);
  } else {
    column->GetCellText(row, out);
  }
  return true;
}

Qt::CaseSensitivity Case(bool matchCase) { return matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive; }

}  // namespace

// ---------------------------------------------------------------- the dialog

CQvDataEdFindDialog::CQvDataEdFindDialog(CQvDataEdView* view, bool findOnly)
    : CUiFindReplaceDialog(view, findOnly, {}), m_pView(view) {}

// The dialog stays open after a search, so pressing the button again goes on from the cell just
// found.
void CQvDataEdFindDialog::OnOK() {
  if (!m_pView || FindText().isEmpty()) return;
  m_pView->FindNextCell(FindText(), MatchCase());
}

void CQvDataEdFindDialog::OnCommand(int id) {
  if (!m_pView || FindText().isEmpty()) return;
  if (id == IDC_REPLACE) m_pView->ReplaceActiveCell(FindText(), ReplaceText(), MatchCase());
  if (id == IDC_REPLACE_ALL) m_pView->ReplaceAllCells(FindText(), ReplaceText(), MatchCase());
}

// The deletion waits for the event loop, because the dialog is still running its own handler here.
void CQvDataEdFindDialog::OnCancel() {
  hide();
  deleteLater();
}

// ---------------------------------------------------------------- the view

void CQvDataEdView::SelectAllCells() {
  Grid().SetSelection(kAll, kAll, kAll, kAll);
  SelectionSync(false);
}

CQvDataEdFindDialog* CQvDataEdView::GetFindDialog() const {
  // The cast relies on m_pFindDialog holding nothing but this dialog class, which is what
  // OpenFindDialog stores in it.
  return static_cast<CQvDataEdFindDialog*>(m_pFindDialog.data());
}

void CQvDataEdView::OpenFindDialog(bool findOnly) {
  CQvDataEdFindDialog* dialog = GetFindDialog();
  // Find or Replace is fixed when the dialog is constructed, so an open one of the other kind is
  // dropped and built anew. One of the same kind is reused and keeps its text.
  if (dialog && dialog->IsFindOnly() != findOnly) {
    dialog->hide();
    dialog->deleteLater();
    dialog = nullptr;
  }
  if (!dialog) {
    dialog = new CQvDataEdFindDialog(this, findOnly);
    m_pFindDialog = dialog;
    dialog->Create();
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  // The keys go to the text to find, ready to be typed over.
  if (auto* edit = dialog->Control<QLineEdit>(CQvDataEdFindDialog::IDC_FIND_TEXT)) {
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
  }
}

// Searches in two passes. With three columns and the active cell at column 2, row 5, the first
// pass reads column 2 from row 6 and then column 3; the second reads column 1 and then column 2
// down to row 5. The active cell therefore comes last and is found again if it holds the only
// match.
bool CQvDataEdView::FindNextCell(const QString& text, bool matchCase) {
  if (!HasDataSheet() || text.isEmpty()) return false;
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  const int16_t count = std::min<int16_t>(sheet->GetColumnCount(), kMaxColumns);
  if (count < 1) {
    NotFound(text);
    return false;
  }
  int32_t ac = 1, ar = 0;
  // Without an active cell the search starts at row 0 of column 1, so that the first row read is
  // row 1.
  if (!Grid().GetActiveCell(ac, ar)) ac = 1, ar = 0;
  // The active cell can lie to the right of the last column; the search then starts in the last
  // column, at the same row.
  ac = std::clamp<int32_t>(ac, 1, count);
  std::string shown;
  // From the cell after the active one to the end, then from the start to
  // the active cell itself.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t c = pass == 0 ? ac : 1; c <= (pass == 0 ? count : ac); ++c) {
      CQvDSColumn* column = sheet->PeekColumn(static_cast<int16_t>(c));
      if (!column) continue;
      const int32_t length = column->GetLength();
      int32_t first = 1, last = length;
      if (pass == 0 && c == ac) first = ar + 1;
      // The active row may be below the end of a shorter column, hence the smaller of the two.
      if (pass == 1 && c == ac) last = std::min(ar, length);
      for (int32_t r = first; r <= last; ++r) {
        if (!ShownText(column, r, shown)) break;
        if (QString::fromStdString(shown).contains(text, Case(matchCase))) {
          MoveActive(c, r);
          Grid().SetSelection(c, r, c, r);
          SelectionSync(false);
          return true;
        }
      }
    }
  }
  NotFound(text);
  return false;
}

void CQvDataEdView::NotFound(const QString& text) {
  vexo::ui::UiMessageBox(QvGetMainFrame(), "Cannot find \"" + text.toStdString() + "\".", "Find",
                         vexo::ui::MB_OK | vexo::ui::MB_ICONASTERISK);
}

// Replaces every occurrence within one cell and returns true only if the cell was written. With
// quiet set, a result that is not a number is skipped without a message, so Replace All isn't
// halted at each such cell.
bool CQvDataEdView::ReplaceInCell(int32_t col, int32_t row, const QString& find,
                                  const QString& replacement, bool matchCase, bool quiet) {
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  CQvDSColumn* column = sheet->PeekColumn(static_cast<int16_t>(col));
  std::string shown;
  if (!column || !ShownText(column, row, shown)) return false;
  QString text = QString::fromStdString(shown);
  if (!text.contains(find, Case(matchCase))) return false;
  text.replace(find, replacement, Case(matchCase));
  const std::string now = text.toStdString();
  const int32_t length = column->GetLength();
  std::string oldText, newText;
  if (auto* f = dynamic_cast<CQvDSFloatColumn*>(column)) {
    double v = 0;
    // The edited text must still parse as a number; if not, the cell is left before anything is
    // changed. The new value comes from the shown text, so digits hidden by the format are not
    // carried over: 1.2345 shown as 1.23, with 1 replaced by 2, becomes 2.23.
    if (!DataEdParseCell(now, v)) {
      if (!quiet)
        vexo::ui::UiMessageBox(QvGetMainFrame(), "Please enter a number.", "Replace",
                               vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
      return false;
    }
    float old = 0;
    f->GetFloat(row, &old);
    // The old value has to be read before SetFloat overwrites it, since the undo record needs
    // both.
    oldText = vexo::datasys::FormatUndoCellValue(old);
    const float value = static_cast<float>(v);
    f->SetFloat(row, value);
    newText = vexo::datasys::FormatUndoCellValue(value);
  } else if (auto* s = dynamic_cast<CQvDSStringColumn*>(column)) {
    oldText = s->GetString(row);
    s->SetString(row, now.c_str());
    newText = now;
  } else {
    // Other column kinds can be searched but are not changed.
    return false;
  }
  vexo::datasys::PushCellEditRecord(
      {sheet->GetNameText(), static_cast<int16_t>(col), row, newText, oldText, length},
      column->GetDataType() == 'S');
  sheet->MarkChanged();
  // The block covers just this cell, telling the views what changed.
  CQvRef<CQvDSCellBlock> block = CQvDataSheet::NewBlock(static_cast<int16_t>(col), row,
                                                        static_cast<int16_t>(col), row);
  sheet->UpdateViews(0, block.get());
  return true;
}

// Replaces only if the active cell holds the text, then moves on either way. A first click on a
// cell without a match thus just finds the next one.
bool CQvDataEdView::ReplaceActiveCell(const QString& find, const QString& replacement,
                                      bool matchCase) {
  if (!HasDataSheet() || find.isEmpty()) return false;
  int32_t c = 1, r = 1;
  const bool replaced = Grid().GetActiveCell(c, r) && c >= 1 && r >= 1 &&
                        ReplaceInCell(c, r, find, replacement, matchCase, false);
  // Then on to the next cell that holds the text, as Find Next.
  FindNextCell(find, matchCase);
  // Tells whether the active cell was changed, not whether a further match was found.
  return replaced;
}

int CQvDataEdView::ReplaceAllCells(const QString& find, const QString& replacement,
                                   bool matchCase) {
  if (!HasDataSheet() || find.isEmpty()) return 0;
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  int replaced = 0;
  {
    // The inner scope ends the undo group before the not-found message can open.
    CQvUndoGroup step("Replace");
    const int16_t count = std::min<int16_t>(sheet->GetColumnCount(), kMaxColumns);
    for (int16_t c = 1; c <= count; ++c) {
      CQvDSColumn* column = sheet->PeekColumn(c);
      if (!column) continue;
      // Each cell is visited once, so replacing "a" with "aa" does not run on forever.
      for (int32_t r = 1; r <= column->GetLength(); ++r)
        if (ReplaceInCell(c, r, find, replacement, matchCase, true)) ++replaced;
    }
  }
  if (replaced == 0) NotFound(find);
  return replaced;
}
