// The spreadsheet control in a window: a QTableView in virtual mode over the
// cells in view (the table model holds no data, it reads the grid model),
// the two scroll bars, whose actions go to the owner, the in-cell editor,
// and printing of a block through QPainter on a QPrinter.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "gridmodel.h"

class QFontMetricsF;
class QLineEdit;
class QPrinter;
class QScrollBar;
class QTableView;

namespace vexo::spread {

// What a cell shows in the room it has (pixels): a number too wide for it
// becomes a row of '#' (a cut number would read as another number), a text
// is cut on the right with an ellipsis.
QString FitCellText(const QString& text, bool number, double room, const QFontMetricsF& fm);

class SpreadGrid : public QWidget, public GridModel {
 public:
  explicit SpreadGrid(QWidget* parent = nullptr);
  ~SpreadGrid() override;

  // The scroll bars belong to the owner: the control only shows them and
  // reports what the user does with them (GridOwner::GridScrollBar).
  void SetScrollRange(int bar, int minimum, int maximum, bool redraw);
  void GetScrollRange(int bar, int& minimum, int& maximum) const;
  void SetScrollPos(int bar, int position, bool redraw);
  int GetScrollPos(int bar) const;
  QScrollBar* ScrollBarWidget(int bar) const;

  QFont GetCellFont(int32_t col, int32_t row) const;
  // The text the cell is painted with, fitted to its width: a number that
  // does not fit is a row of '#', a text is cut on the right with an ellipsis.
  QString PaintedText(int32_t col, int32_t row) const;
  // The window of the cells: client coordinates are its coordinates, in-place
  // editors of the owner are its children, drops arrive there.
  QWidget* Client() const;
  QTableView* Table() const;
  QLineEdit* Editor() const;

  // A drag notification for this control: the cursor (screen coordinates in
  // the record) decides the destination fields.
  void DragNotify(DragRecord& record);

  // Prints the block or pages of the record, one page after another, and ends
  // the job. page(2, n) runs as page n starts; a false answer from abort stops
  // the job. False when the printer could not start or the job was stopped.
  using PageCallback = std::function<void(int code, int page)>;
  using AbortProc = std::function<bool()>;
  bool Print(QPrinter& printer, const std::string& jobName, const PrintRecord& record,
             const PageCallback& page, const AbortProc& abort);

 protected:
  void ModelChanged(unsigned changes) override;
  int StartDragDistance() const override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TableView;
  class WindowModel;
  class Delegate;
  friend class TableView;
  friend class Delegate;

  void ApplyFont();
  void ApplyLayout();
  void SyncEditor();
  void SchedulePrepare();
  void ScrollAction(int bar, int action);
  void PaintPage(class QPainter& painter, const GridPage& page, const QRectF& area,
                 double scale, const PrintRecord& record);

  TableView* table_ = nullptr;
  WindowModel* window_ = nullptr;
  Delegate* delegate_ = nullptr;
  QScrollBar* bars_[2] = {};
  QLineEdit* editor_ = nullptr;
  bool prepareQueued_ = false;
  bool applying_ = false;
};

}  // namespace vexo::spread
