/*
 * Lets the user drag a block of cells out of a data sheet's grid and drop it on the same or
 * another grid as a copy or move command. The view's record is copied into the module's single
 * record, and Qt's drag loop runs with a token for it. Meanwhile the drop target of a grid filters
 * the client widget's drag events, passes the steps on to the grid and scrolls near the edges. A
 * drop only copies the record and queues the command, which runs later from the event loop. The
 * shared record counts only while the running flag is set.
 */
#include "deddrag.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <cstdio>
#include <string>

#include "deddoc.h"
#include "dedview.h"
#include "dsdescriptors.h"
#include "dssheet.h"
#include "profile.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "spreadgrid.h"
#include "uiclip.h"
#include "uidrag.h"
#include "uimsgbox.h"

using namespace vexo::spread;

namespace {

// One drag at a time in the module: its record, and whether it runs.
DragRecord g_record;
bool g_running = false;

// Both ends are included: 2 and 5 give "2..5", and a single column 3 gives "3..3".
std::string Range(int32_t a, int32_t b) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%ld..%ld", static_cast<long>(a), static_cast<long>(b));
  return buf;
}
std::string Num(int32_t a) { return std::to_string(static_cast<long>(a)); }

}  // namespace

unsigned DataEdCellBlockFormat() {
  static const unsigned format = vexo::ui::UiRegisterClipboardFormat("QVTSYS_16777226");
  return format;
}

bool DataEdIsDragRunning() { return g_running; }

// The token has to resolve to the address of g_record itself, so data of the right format that
// resolves to something else is turned away too. Callers get the shared record, not a copy, and
// write to it.
DragRecord* DataEdDraggedRecord(const QMimeData* data) {
  if (!g_running) return nullptr;
  void* p = vexo::ui::UiResolveDragData(data, DataEdCellBlockFormat());
  return p == &g_record ? &g_record : nullptr;
}

DragRecord* CQvDataEdView::RunningDrag() { return g_running ? &g_record : nullptr; }

// Blocks until the drag loop ends. A second call during a drag returns at once. The exit guard
// clears the flag after a return and an exception alike, since a flag left set would refuse every
// later drag.
void DataEdRunBlockDrag(CQvDataEdView* view, const DragRecord& record) {
  if (g_running) return;
  g_running = true;
  QvOnExit done([] { g_running = false; });
  try {
    // The drop targets write state, cursor and scroll zones into this copy, so the caller's record
    // stays as it was. The source sheet is set from the view, whatever the caller had in it.
    g_record = record;
    g_record.sourceSheet = view->GetDataSheet();
    QMimeData* data = vexo::ui::UiNewDragData(DataEdCellBlockFormat(), &g_record);
    // Copy and move: the target decides by the keys and the sheets.
    vexo::ui::UiDoDragDrop(view->GetGridWidget()->Client(), data, Qt::CopyAction | Qt::MoveAction);
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

// True when exactly one of the two holds: Ctrl on the same sheet, or another sheet without Ctrl.
bool DataEdDropCopies(bool ctrl, bool otherSheet) { return ctrl ? !otherSheet : otherSheet; }

void DataEdRunDropCommand(CQvDataSheet* target, const DragRecord& r, bool copy, bool shiftNotHeld) {
  // Columns and rows count from 1; a 0 in either means there is no destination cell.
  if (r.dstFirstCol == 0 || r.dstFirstRow == 0) return;
  auto* source = static_cast<CQvDataSheet*>(r.sourceSheet);
  if (!source) QvThrowInternalError("a dropped block without its sheet");
  if (source == target) {
    // The destination is taken to be as large as the source, so the two share columns when their
    // first columns lie no further apart than last minus first. For source columns 3..5 that is 2:
    // a drop at 5 overlaps, one at 6 does not. Whole rows share every column. The 64-bit
    // arithmetic keeps the differences from overflowing.
    const bool cols = r.srcLastCol == kAll ||
                      std::abs(int64_t(r.dstFirstCol) - r.srcFirstCol) <= int64_t(r.srcLastCol) - r.srcFirstCol;
    // Whole columns share every row. Only both tests together make an overlap, so a drop beside
    // the source on the same rows goes through.
    const bool rows = r.srcFirstRow == kAll ||
                      std::abs(int64_t(r.dstFirstRow) - r.srcFirstRow) <= int64_t(r.srcLastRow) - r.srcFirstRow;
    if (cols && rows) {
      if (r.dstFirstCol == r.srcFirstCol && r.dstFirstRow == r.srcFirstRow) return;
      vexo::ui::UiMessageBox(QvGetMainFrame(),
                             "WARNING: Copy/Move operations in which source and destination overlap "
                             "can destroy data and are not allowed",
                             "", vexo::ui::MB_OK);
      return;
    }
  }
  const char* name;
  // Whole columns are tested first here and again below where the arguments are set; the two
  // chains must keep the same order, or a command would get the arguments of another.
  if (r.srcFirstRow == kAll)
    name = copy ? "CopyCol" : "MoveCol";
  else if (r.srcLastCol == kAll)
    name = copy ? "CopyRow" : "MoveRow";
  else
    name = copy ? "CopyBlock" : "MoveBlock";
  CQvRef<CQvCommand> command(QvCreateCommandByName(name));
  if (!command) return;
  command->SetSubCommand(vexo::datasys::kArgSourceSheet, source->GetNameText().c_str());
  command->SetSubCommand(vexo::datasys::kArgTargetSheet, target->GetNameText().c_str());
  std::string cols, rows;
  if (r.srcFirstRow == kAll) {
    // The sheet's selection, read when the command runs, comes before the range in the record,
    // which serves only when the selection text is empty.
    source->GetSelectedColumnsText(cols, 0);
    if (cols.empty()) cols = Range(r.srcFirstCol, r.srcLastCol);
    command->SetSubCommand(vexo::datasys::kArgSourceColumns, cols.c_str());
    command->SetSubCommand(vexo::datasys::kArgTargetColumns, Range(r.dstFirstCol, r.dstLastCol).c_str());
    if (!copy) command->SetSubCommand(vexo::datasys::kArgShiftLeft, "0");
  } else if (r.srcLastCol == kAll) {
    source->GetSelectedRowsText(rows);
    if (rows.empty()) rows = Range(r.srcFirstRow, r.srcLastRow);
    command->SetSubCommand(vexo::datasys::kArgSourceRows, rows.c_str());
    command->SetSubCommand(vexo::datasys::kArgTargetRows, Range(r.dstFirstRow, r.dstLastRow).c_str());
  } else {
    source->GetSelectedColumnsText(cols, 0);
    source->GetSelectedRowsText(rows);
    // Both texts are replaced together, so a block never pairs columns of the selection with rows
    // of the record.
    if (cols.empty() || rows.empty()) {
      cols = Range(r.srcFirstCol, r.srcLastCol);
      rows = Range(r.srcFirstRow, r.srcLastRow);
    }
    command->SetSubCommand(vexo::datasys::kArgBlockColumns, cols.c_str());
    command->SetSubCommand(vexo::datasys::kArgBlockRows, rows.c_str());
    // A block names just the cell its first corner goes to; the column and row commands give the
    // whole target range.
    command->SetSubCommand(vexo::datasys::kArgStartColumn, Num(r.dstFirstCol).c_str());
    command->SetSubCommand(vexo::datasys::kArgStartRow, Num(r.dstFirstRow).c_str());
    if (shiftNotHeld) command->SetSubCommand(vexo::datasys::kArgOverwrite, "1");
  }
  QvExecuteCommand(command.get(), 1, 0);
}

void CQvDataEdView::GridDragBegins(DragRecord& r) {
  if (g_running) return;
  DataEdRunBlockDrag(this, r);
}

// ---------------------------------------------------------------- drop target

CQvDataEdDropTarget::CQvDataEdDropTarget(CQvDataEdView* view) : m_pView(view) {
  QWidget* client = view->GetGridWidget()->Client();
  client->setAcceptDrops(true);
  client->installEventFilter(this);
  m_clock.start();
  // A cursor that rests in a scroll zone goes on scrolling.
  m_rest.setInterval(50);
  // m_pRecord is null unless a drag is over this window, so a late tick does nothing.
  QObject::connect(&m_rest, &QTimer::timeout, [this] {
    if (m_pRecord) Over(m_last, true);
  });
}

// Reaches the client through the view, so the view and its grid must still exist here.
CQvDataEdDropTarget::~CQvDataEdDropTarget() {
  QWidget* client = m_pView->GetGridWidget()->Client();
  client->removeEventFilter(this);
  client->setAcceptDrops(false);
}

// Needs m_pRecord set. State and cursor go into the record first, because the record is all the
// grid is given.
void CQvDataEdDropTarget::Notify(int16_t state, QPoint global) {
  m_pRecord->state = state;
  m_pRecord->cursorX = static_cast<int16_t>(global.x());
  m_pRecord->cursorY = static_cast<int16_t>(global.y());
  m_pView->GetGridWidget()->DragNotify(*m_pRecord);
}

// Zones are bits: 1 left, 2 right, 4 top, 8 bottom, so a corner such as top left is 5.
void CQvDataEdDropTarget::Over(QPoint global, bool fromTimer) {
  uint16_t zones = 0;
  if (m_top.contains(global)) zones |= 4;
  else if (m_bottom.contains(global)) zones |= 8;
  if (m_left.contains(global)) zones |= 1;
  else if (m_right.contains(global)) zones |= 2;
  const qint64 now = m_clock.elapsed();
  if (m_zones & zones) {
    // The time is taken on entering a zone and not renewed while the cursor stays. With a delay of
    // 50 and entry at 1000, a step at 1050 waits, one at 1060 scrolls, and so does each step after
    // it.
    if (now - m_zoneTime > m_scrollDelay) {
      m_pRecord->autoScroll = m_zones;
      m_pView->GetGridWidget()->DragNotify(*m_pRecord);
      if (m_zones & 4) m_pView->OnScrollBar(kVertical, kScrollLineUp, 0);
      else if (m_zones & 8) m_pView->OnScrollBar(kVertical, kScrollLineDown, 0);
      if (m_zones & 1) m_pView->OnScrollBar(kHorizontal, kScrollLineUp, 0);
      else if (m_zones & 2) m_pView->OnScrollBar(kHorizontal, kScrollLineDown, 0);
      m_pRecord->autoScroll = 0;
    }
  } else {
    m_zoneTime = now;
  }
  m_zones = zones;
  if (zones) {
    if (!m_rest.isActive()) m_rest.start();
  } else if (m_rest.isActive()) {
    m_rest.stop();
  }
  // A tick inside a zone repeats the notice, since scrolling may have put other cells under a
  // resting cursor. A tick outside has nothing new to tell.
  if (!fromTimer || zones) Notify(kDragOver, global);
}

// DragEnter sets m_pRecord, moves use it, and leave or drop clears it. Returning true keeps the
// drag events from the client widget itself.
bool CQvDataEdDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      m_pRecord = DataEdDraggedRecord(e->mimeData());
      if (!m_pRecord) {
        e->ignore();
        return true;
      }
      try {
        m_otherSheet = m_pRecord->sourceSheet != m_pView->GetDataSheet();
      } catch (...) {
        QvPassTaskUnwind();
        m_pRecord = nullptr;
        e->ignore();
        return true;
      }
      QWidget* client = m_pView->GetGridWidget()->Client();
      const int inset = vexo::win::GetProfileInt("windows", "DragScrollInset", 11);
      m_scrollDelay = vexo::win::GetProfileInt("windows", "DragScrollDelay", 50);
      const QRect w(client->mapToGlobal(QPoint(0, 0)), client->size());
      const int W = m_pView->Grid().GetColPixels(kHeader);
      const int H = m_pView->Grid().GetRowPixels(kHeader);
      // The corners are inclusive, hence the 1 taken off or added. The top zone also covers the
      // column headings: with the window's top at 100, an inset of 11 and headings 20 high, it
      // runs from 100 to 130.
      m_top = QRect(QPoint(w.left(), w.top()), QPoint(w.right(), w.top() + inset + H - 1));
      m_bottom = QRect(QPoint(w.left(), w.bottom() - inset + 1), QPoint(w.right(), w.bottom()));
      m_left = QRect(QPoint(w.left(), w.top()), QPoint(w.left() + inset + W - 1, w.bottom()));
      m_right = QRect(QPoint(w.right() - inset + 1, w.top()), QPoint(w.right(), w.bottom()));
      // Without an inset the far edges have no zone, while top and left keep the headings.
      if (inset <= 0) m_bottom = m_right = QRect();
      m_zones = 0;
      m_modifiers = e->modifiers();
      m_last = client->mapToGlobal(e->position().toPoint());
      m_pRecord->autoScroll = 0;
      Notify(kDragEntered, m_last);
      const bool copy = DataEdDropCopies(e->modifiers() & Qt::ControlModifier, m_otherSheet);
      e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
      e->accept();
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (!m_pRecord || DataEdDraggedRecord(e->mimeData()) != m_pRecord) {
        e->ignore();
        return true;
      }
      QWidget* client = m_pView->GetGridWidget()->Client();
      m_last = client->mapToGlobal(e->position().toPoint());
      m_modifiers = e->modifiers();
      Over(m_last, false);
      const bool copy = DataEdDropCopies(e->modifiers() & Qt::ControlModifier, m_otherSheet);
      e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
      e->accept();
      return true;
    }
    case QEvent::DragLeave:
      m_rest.stop();
      // A leave event carries no position, so the last known one is sent.
      if (m_pRecord && DataEdIsDragRunning()) Notify(kDragLeft, m_last);
      m_pRecord = nullptr;
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      m_rest.stop();
      DragRecord* record = m_pRecord;
      // Cleared first so that no way out leaves a record behind. It is set again just for the
      // notice, which works through the member.
      m_pRecord = nullptr;
      if (!record || DataEdDraggedRecord(e->mimeData()) != record) {
        e->ignore();
        return true;
      }
      QWidget* client = m_pView->GetGridWidget()->Client();
      m_pRecord = record;
      Notify(kDragDropped, client->mapToGlobal(e->position().toPoint()));
      m_pRecord = nullptr;
      const bool copy = DataEdDropCopies(e->modifiers() & Qt::ControlModifier, m_otherSheet);
      e->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
      e->accept();
      // Taken by value after the grid has had the drop notice: the shared record may belong to
      // another drag by the time the command runs.
      const DragRecord dropped = *record;
      const bool shiftNotHeld = !(e->modifiers() & Qt::ShiftModifier);
      // The command runs after the drag has ended, outside the drag's loop.
      QPointer<CQvDataEdView> view(m_pView);
      // The view may be closed before this runs, and the pointer is then null. Errors are reported
      // here because the timer has no caller that could handle them.
      QTimer::singleShot(0, m_pView, [view, dropped, copy, shiftNotHeld] {
        if (!view) return;
        try {
          DataEdRunDropCommand(view->GetDataSheet(), dropped, copy, shiftNotHeld);
        } catch (...) {
          QvPassTaskUnwind();
          QvReportException(std::current_exception(), -1, -1);
        }
      });
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}
