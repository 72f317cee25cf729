// Go To Cell (F5): a column by number or name and a row by number, or the
// keywords for the current position and the end. Shift with OK selects from
// the active cell to the target, Alt only scrolls the target into view.
#include "dedgoto.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dedview.h"
#include "dssheet.h"
#include "dssheetref.h"
#include "qvexcept.h"
#include "spreadgrid.h"
#include "uiframe.h"

using namespace vexo::spread;

CQvGoToCellDialog::CQvGoToCellDialog(CQvDataSheet* sheet, QWidget* parent)
    : vexo::ui::CUiDialog(parent), m_pSheet(sheet) {
  setWindowTitle("Go To Cell");
  setObjectName(QStringLiteral("GoToCellDialog"));
  auto* grid = new QGridLayout(this);
  auto* colLabel = new QLabel("&Column:", this);
  auto* rowLabel = new QLabel("&Row:", this);
  auto* col = new QComboBox(this);
  auto* row = new QComboBox(this);
  col->setEditable(true);
  row->setEditable(true);
  colLabel->setBuddy(col);
  rowLabel->setBuddy(row);
  SetControl(4010, col);
  SetControl(4011, row);
  grid->addWidget(colLabel, 0, 0);
  grid->addWidget(col, 0, 1);
  grid->addWidget(rowLabel, 1, 0);
  grid->addWidget(row, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddButton(vexo::ui::ID_OK, "OK", true));
  buttons->addWidget(AddButton(vexo::ui::ID_CANCEL, "Cancel"));
  buttons->addWidget(AddButton(vexo::ui::ID_HELP, "&Help"));
  grid->addLayout(buttons, 2, 0, 1, 2);
  // Both fields start with the current-position keyword, so OK without typing leads back to the
  // active cell.
  m_strColumn = GetCurrentKeyword();
  m_strRow = GetCurrentKeyword();
}

bool CQvGoToCellDialog::OnInitDialog() {
  auto* col = Control<QComboBox>(4010);
  auto* row = Control<QComboBox>(4011);
  if (m_pSheet) {
    std::string name;
    // Columns without a name are left out, so an entry's place in the list is not its column
    // number.
    for (int16_t n = 1; n <= m_pSheet->GetColumnCount(); ++n) {
      m_pSheet->GetColumnName(n, name);
      if (!name.empty()) col->addItem(QString::fromStdString(name));
    }
  }
  col->addItem(GetCurrentKeyword());
  col->addItem(GetEndKeyword());
  row->addItem(GetCurrentKeyword());
  row->addItem(GetEndKeyword());
  bool ok = CUiDialog::OnInitDialog();
  col->setFocus();
  return ok;
}

void CQvGoToCellDialog::DoDataExchange(vexo::ui::CUiDataExchange& dx) {
  dx.ComboText(4010, m_strColumn);
  dx.ComboText(4011, m_strRow);
}

void CQvGoToCellDialog::OnOK() {
  if (!UpdateData(true)) return;
  // A reference the data system refuses is reported, and the dialog stays
  // open on that field.
  try {
    // An empty field counts as the current position, 0, and never reaches the parser.
    m_nColumn = m_strColumn.empty() ? 0 : m_pSheet->ParseColumnRef(m_strColumn.c_str());
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    GetControl(4010)->setFocus();
    return;
  }
  try {
    m_nRow = m_strRow.empty() ? 0 : m_pSheet->ParseRowRef(m_strRow.c_str());
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
    GetControl(4011)->setFocus();
    return;
  }
  // The keys are read as OK is handled; GoToCell sees only these stored flags, since they may be
  // released once the dialog has closed.
  const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
  m_bAlt = mods & Qt::AltModifier;
  m_bShift = mods & Qt::ShiftModifier;
  m_bCtrl = mods & Qt::ControlModifier;
  EndDialog(vexo::ui::ID_OK);
}

void CQvDataEdView::GoToCell() {
  // This reference keeps the sheet alive while the dialog runs, as the dialog holds only a plain
  // pointer.
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  CQvGoToCellDialog dialog(sheet.get(), QvGetMainFrame());
  if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK)) return;
  GridModel& g = Grid();
  int32_t ac = 1, ar = 1;
  g.GetActiveCell(ac, ar);
  int32_t col = dialog.m_nColumn, row = dialog.m_nRow;
  if (col == 0) col = ac;
  else if (col == -1) col = std::max<int32_t>(1, sheet->GetColumnCount());
  if (row == 0) {
    row = ar;
  } else if (row == -1) {
    // The column is already resolved here, because the end row is the end of that column. The
    // check comes before the cast to int16_t, which could turn a larger number into another
    // column.
    if (col > kSheetMaxColumns) QvThrowInternalError("END asked of a column past the last");
    // The column's length as it stands: looking creates no column.
    CQvDSColumn* c = sheet->PeekColumn(static_cast<int16_t>(col));
    // A column of length 12 gives row 12; an empty or missing one gives row 1.
    row = std::max<int32_t>(1, c ? c->GetLength() : 0);
  }
  row = std::min<int32_t>(row, 2000000000);
  // The old switch value is put back on every way out, exceptions included, so the steps below are
  // not drawn one by one.
  const int16_t redraw = g.GetSwitch(kSwitchRedraw);
  g.SetSwitch(kSwitchRedraw, 0);
  QvOnExit restore([&] { g.SetSwitch(kSwitchRedraw, redraw); });
  // With Alt the selection and the current cell stay as they are, and only the scroll at the end
  // happens. Alt wins over Shift.
  if (!dialog.m_bAlt) {
    if (dialog.m_bShift) {
      sheet->SetCurrentColumn(static_cast<int16_t>(ac));
      sheet->SetCurrentRow(ar);
      g.SetSelection(ac, ar, col, row);
      // The grid takes the corners in either order, while the sheet gets them sorted: from column
      // 5, row 10 to column 2, row 3 it is told columns 2 to 5 and rows 3 to 10.
      sheet->SelectColumns(static_cast<int16_t>(std::min(ac, col)), static_cast<int16_t>(std::max(ac, col)), 0);
      sheet->SelectRows(std::min(ar, row), std::max(ar, row), 0);
    } else {
      g.SetActiveCell(col, row);
      // The sheet's own current cell and selection follow the grid only for a column within its
      // limits, which also guards the casts.
      if (col >= 1 && col <= kSheetMaxColumns && row >= 1) {
        sheet->SetCurrentColumn(static_cast<int16_t>(col));
        sheet->SetCurrentRow(row);
        sheet->SelectColumns(static_cast<int16_t>(col), static_cast<int16_t>(col), 0);
        sheet->SelectRows(row, row, 0);
      }
    }
  }
  // A target already in view causes no scrolling.
  if (!g.IsCellVisible(col, row, true)) g.ShowCell(col, row, kShowInView);
}
