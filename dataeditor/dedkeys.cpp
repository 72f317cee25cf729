// Keys the data sheet view takes before the spreadsheet control: jumps to the
// ends of columns and the sheet, page-wise sideways moves, Delete, F9 for the
// column name, the insert and delete commands, and the arrows' direction for
// the smart cursor.
#include <QApplication>
#include <cstdio>

#include "deddoc.h"
#include "dedview.h"
#include "dsdescriptors.h"
#include "dssheet.h"
#include "qvblock.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "spreadgrid.h"
#include "uiframe.h"

using namespace vexo::spread;

namespace {

class RedrawOff {
 public:
  explicit RedrawOff(GridModel& g) : m_g(g), m_old(g.GetSwitch(kSwitchRedraw)) {
    g.SetSwitch(kSwitchRedraw, 0);
  }
  ~RedrawOff() { m_g.SetSwitch(kSwitchRedraw, m_old); }

 private:
  GridModel& m_g;
  int16_t m_old;
};

std::string Fmt(const char* form, long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, form, n);
  return buf;
}

}  // namespace

void CQvDataEdView::MoveActive(int32_t col, int32_t row) {
  GridModel& g = Grid();
  g.SetActiveCell(col, row);
  if (!g.IsCellVisible(col, row, true)) g.ShowActiveCell(kShowInView);
  // What the control does not report when the view moves the cell itself.
  GridActiveCellMoved(ActiveCellRecord{col, row});
}

bool CQvDataEdView::GridKeyDown(const GridKey& key) {
  if (!HasDataSheet()) return true;
  GridModel& g = Grid();
  bool handled = false;
  {
    RedrawOff off(g);
    handled = OnKey(key);
    if (!handled) g.DefaultKeyDown(key);
  }
  // Menus and tool bars show the state of the new cell at once.
  if (auto* main = QvGetMainFrame()) main->UpdateCommandUI();
  return true;
}

bool CQvDataEdView::OnKey(const GridKey& key) {
  GridModel& g = Grid();
  const bool ctrl = key.modifiers & Qt::ControlModifier;
  const bool shift = key.modifiers & Qt::ShiftModifier;
  const bool alt = key.modifiers & Qt::AltModifier;
  int32_t ac = 1, ar = 1;
  g.GetActiveCell(ac, ar);
  const bool smart = SmartCursorOn();
  switch (key.key) {
    case Qt::Key_PageUp:
      if (!ctrl) return false;
      MoveActive(ac, 1);
      return true;
    case Qt::Key_PageDown: {
      if (!ctrl) return false;
      try {
        // The column's length as it is: looking creates no column.
        CQvDSColumn* c = GetDataSheet()->PeekColumn(static_cast<int16_t>(ac));
        MoveActive(ac, std::max<int32_t>(1, c ? c->GetLength() : 0));
      } catch (...) {
        QvPassTaskUnwind();
      }
      return true;
    }
    case Qt::Key_End: {
      try {
        CQvDataSheet* sheet = GetDataSheet();
        const int32_t last = std::max<int32_t>(1, sheet->GetColumnCount());
        if (ctrl) {
          CQvDSColumn* c = sheet->PeekColumn(static_cast<int16_t>(last));
          MoveActive(last, std::max<int32_t>(1, c ? c->GetLength() : 0));
        } else {
          MoveActive(last, std::max<int32_t>(1, ar));
        }
      } catch (...) {
        QvPassTaskUnwind();
      }
      return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool left = key.key == Qt::Key_Left;
      if (!ctrl) {
        if (smart) m_nEnterDir = left ? 3 : 4;
        return false;
      }
      int32_t L = 1, T = 1, R = 1;
      g.GetTopLeft(&L, &T);
      g.GetBottomRight(&R, nullptr);
      if (left) {
        if (L == 1) {
          MoveActive(1, ar);
          return true;
        }
        const int32_t d = R - ac;
        g.ShowCell(L, T, kShowPageLeft);
        int32_t L2 = 1;
        g.GetTopLeft(&L2, nullptr);
        MoveActive(d < L - L2 ? L - d : L2, ar);
      } else {
        const int32_t d = ac - L;
        g.ShowCell(R, T, kShowPageRight);
        int32_t R2 = 1;
        g.GetBottomRight(&R2, nullptr);
        MoveActive(d < R2 - R ? R + d : R2, ar);
      }
      return true;
    }
    case Qt::Key_Up:
      if (smart) m_nEnterDir = 1;
      return false;
    case Qt::Key_Down:
      if (smart) m_nEnterDir = 2;
      return false;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      // Ctrl+Plus (main keys or keypad) inserts a block at the current cell.
      if (!ctrl || alt) return false;
      RunCommandAtCurrentCell("InsertBlock");
      return true;
    case Qt::Key_Minus:
      if (!ctrl || alt) return false;
      RunCommandAtCurrentCell("DeleteBlock");
      return true;
    case Qt::Key_Delete:
      DeleteSelection();
      return true;
    case Qt::Key_F9:
      if (m_pNameEdit->IsActive()) {
        QvReportError(75, "received F9 while already editing colName", -1, -1);
        return true;
      }
      try {
        int32_t c = 1, r = 1;
        if (!g.GetActiveCell(c, r)) c = 1;
        StartNameEdit(c);
      } catch (...) {
        QvPassTaskUnwind();
      }
      return true;
    case Qt::Key_B:
    case Qt::Key_C:
    case Qt::Key_R: {
      if (!alt || (!ctrl && !shift)) return false;
      static const char* const names[3][2] = {
          {"InsertBlock", "DeleteBlock"}, {"InsertCol", "DeleteCol"}, {"InsertRow", "DeleteRow"}};
      const int k = key.key == Qt::Key_B ? 0 : key.key == Qt::Key_C ? 1 : 2;
      RunCommand(names[k][ctrl ? 0 : 1]);
      return true;
    }
    default:
      return false;
  }
}

void CQvDataEdView::RunCommand(const char* name) {
  CQvRef<CQvCommand> command(QvCreateCommandByName(name));
  if (command) QvExecuteCommand(command.get(), 1, 0);
}

void CQvDataEdView::RunCommandAtCurrentCell(const char* name) {
  CQvDataSheet* sheet = GetDataSheet();
  CQvRef<CQvCommand> command(QvCreateCommandByName(name));
  if (!command) return;
  command->SetSubCommand(vexo::datasys::kArgBlockColumns, Fmt("%d", sheet->GetCurrentColumn()).c_str());
  command->SetSubCommand(vexo::datasys::kArgBlockRows, Fmt("%ld", sheet->GetCurrentRow()).c_str());
  QvExecuteCommand(command.get(), 1, 0);
}

void CQvDataEdView::DeleteSelection() {
  CQvRef<CQvDataSheet> sheet(GetDataSheet());
  if (!sheet->IsOneCellSelected()) {
    RunCommand("DeleteBlock");
    // The corners of the block: programs advised on them hear of it, links
    // from other programs over them go with the cells.
    int32_t c1 = 1, r1 = 1, c2 = 1, r2 = 1;
    Grid().GetSelection(c1, r1, c2, r2);
    for (auto [c, r] : {std::pair{c1, r1}, std::pair{c2, r2}}) {
      sheet->NotifyDDEAdvise(static_cast<int16_t>(c), r);
      sheet->RemoveDDEClientLinksAt(static_cast<int16_t>(c), r);
    }
    return;
  }
  int32_t c = 1, r = 1;
  Grid().GetActiveCell(c, r);
  if (c < 1 || c > kSheetMaxColumns || r < 1) return;
  sheet->ClearCellWithUndo(static_cast<int16_t>(c), r, true);
  sheet->MarkChanged();
  CQvRef<CQvDSCellBlock> block = CQvDataSheet::NewBlock(static_cast<int16_t>(c), r,
                                                        static_cast<int16_t>(c), r);
  if (CQvDataEdDoc* doc = GetDataDoc()) doc->UpdateAllViews(nullptr, 0, block.get());
  // A link from another program over the cell would write it again.
  sheet->NotifyDDEAdvise(static_cast<int16_t>(c), r);
  sheet->RemoveDDEClientLinksAt(static_cast<int16_t>(c), r);
}
