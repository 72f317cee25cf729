// Dragging blocks of cells: a data sheet view starts the drag with the
// control's drag record, and every data sheet view's drop target turns a
// drop into a copy or move command. Only the drag this program is running
// is ever accepted: what travels is a token for the module's own record,
// never a pointer, and a drop target checks that the token resolves to that
// very record while the drag runs. Plots accept the same record under the
// cell-block format.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <cstdint>

#include "gridtypes.h"

class CQvDataEdView;
class CQvDataSheet;
class QMimeData;

// The clipboard format of the cell-block data type (0x0100000A).
unsigned DataEdCellBlockFormat();

// Runs the drag of the record from the view (the module's one drag at a
// time); returns when it is over.
void DataEdRunBlockDrag(CQvDataEdView* view, const vexo::spread::DragRecord& record);
// The record of the running drag when the data carries its token; null for
// anything else (another program's data, a stale token, no drag running).
vexo::spread::DragRecord* DataEdDraggedRecord(const QMimeData* data);
bool DataEdIsDragRunning();

// What a drop does: the copy or move command of the dragged block into the
// target sheet. Overlapping source and destination in one sheet are refused
// with a warning; a drop onto its own first cell does nothing.
void DataEdRunDropCommand(CQvDataSheet* target, const vexo::spread::DragRecord& record, bool copy,
                          bool shiftNotHeld);
// The effect rule: with Ctrl a drag from the same sheet copies and one from
// another sheet moves; without Ctrl the other way round. True for copy.
bool DataEdDropCopies(bool ctrl, bool otherSheet);

class CQvDataEdDropTarget : public QObject {
 public:
  explicit CQvDataEdDropTarget(CQvDataEdView* view);
  ~CQvDataEdDropTarget() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Notify(int16_t state, QPoint global);
  // One step of resting or moving over the window: zones, scrolling, the
  // control's destination.
  void Over(QPoint global, bool fromTimer);

  CQvDataEdView* m_pView;
  vexo::spread::DragRecord* m_pRecord = nullptr;
  uint16_t m_zones = 0;
  QElapsedTimer m_clock;
  qint64 m_zoneTime = 1;
  QRect m_top, m_left, m_bottom, m_right;
  qint64 m_scrollDelay = 0;
  bool m_otherSheet = false;
  QPoint m_last;
  QTimer m_rest;
  Qt::KeyboardModifiers m_modifiers;
};
