/*
 * Shows the grid model in a Qt table that holds just the header rows, the header column and the
 * rows and columns in view. Keys, mouse and wheel go from the table to the grid's own handlers,
 * and the model answers through ModelChanged, whose bits decide whether the table is laid out
 * again, the editor brought in line or the view repainted. Missing cells are asked for later, from
 * the event loop. The scroll bars report to the owner, which decides where their boxes go. A
 * single line editor is reused for every cell, and the model holds the text being edited.
 */
#include "spreadgrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

namespace vexo::spread {

namespace {

QColor Rgb(GridRgb c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// Rows of the window model: the two header rows, then the rows in view;
// columns: the header column, then the columns in view.
int32_t RowOf(const GridModel& m, int i) {
  if (i == 0) return kHeader;
  if (i == 1) return kNameRow;
  // The index must be below the window model's row count; index 5 is the fourth row in view.
  return m.WindowRows()[i - 2].row;
}
int32_t ColOf(const GridModel& m, int j) { return j == 0 ? kHeader : m.WindowCols()[j - 1].col; }

constexpr int kTextInset = 3;  // pixels kept free on either side of a cell's text

}  // namespace

// Shortens a text to the room given, which must be in the units of the metrics. Text is cut with
// an ellipsis, but a number becomes a run of hashes, because a cut number could be read as another
// value. With a room of 50 and a hash 8 wide, six are shown; at least one is shown however small
// the room.
QString FitCellText(const QString& text, bool number, double room, const QFontMetricsF& fm) {
  if (text.isEmpty() || fm.horizontalAdvance(text) <= room) return text;
  if (!number) return fm.elidedText(text, Qt::ElideRight, std::max(0.0, room));
  const double hash = std::max(1.0, fm.horizontalAdvance(QLatin1Char('#')));
  return QString(std::max(1, static_cast<int>(room / hash)), QLatin1Char('#'));
}

// Keeps no cells of its own: sizes and contents are read from the grid at each call. When the rows
// or columns in view change, Reset has to follow, or the view goes on working with the old counts.
class SpreadGrid::WindowModel : public QAbstractTableModel {
 public:
  explicit WindowModel(SpreadGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : 2 + static_cast<int>(grid_->WindowRows().size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : 1 + static_cast<int>(grid_->WindowCols().size());
  }
  // The delegate paints straight from the grid and does not come through here, so a change to the
  // alignment rule has to be made in both places.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const int32_t col = ColOf(*grid_, index.column()), row = RowOf(*grid_, index.row());
    if (role == Qt::DisplayRole) {
      grid_->DisplayText(col, row, text_);
      return QString::fromStdString(text_);
    }
    if (role == Qt::TextAlignmentRole) {
      if (col == kHeader || row == kHeader || row == kNameRow) return int(Qt::AlignCenter);
      const CellType* t = grid_->GetCellType(col, row);
      return t ? t->Alignment() : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
  }
  // Nothing stands between the two calls because the grid has already changed; they only make the
  // view drop what it knew.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  SpreadGrid* grid_;
  // A buffer reused from call to call; mutable because data is const.
  mutable std::string text_;
};

class SpreadGrid::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(SpreadGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int32_t col = ColOf(*grid_, index.column()), row = RowOf(*grid_, index.row());
    const auto& colors = grid_->GetColorsTable();
    const QRect r = option.rect;
    grid_->DisplayText(col, row, text_);
    const QString text = QString::fromStdString(text_);
    const bool header = col == kHeader || row == kHeader || row == kNameRow;
    if (header) {
      // A column's headings light up with its selection and a row's number with the row's; the
      // corner cells above the row numbers stay unlit.
      const bool lit = (row == kHeader || row == kNameRow) ? col != kHeader && grid_->IsColumnSelected(col)
                                                           : grid_->IsRowSelected(row);
      p->fillRect(r, lit ? Rgb(colors.face).darker(115) : Rgb(colors.face));
      // Light edges at the top and left, dark ones at the bottom and right, make the heading look
      // raised.
      p->setPen(Rgb(colors.highlight));
      p->drawLine(r.topLeft(), r.topRight());
      p->drawLine(r.topLeft(), r.bottomLeft());
      p->setPen(Rgb(colors.shadow));
      p->drawLine(r.bottomLeft(), r.bottomRight());
      p->drawLine(r.topRight(), r.bottomRight());
      p->setPen(Rgb(colors.faceText));
      p->drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter, text);
      return;
    }
    GridRgb back, fore;
    grid_->GetColors(col, row, back, fore);
    QColor bg = Rgb(back);
    if (grid_->IsSelected(col, row)) {
      int32_t ac = 0, ar = 0;
      grid_->GetActiveCell(ac, ar);
      // The active cell keeps its own background inside a selection, so it stands out from the
      // cells around it.
      if (ac != col || ar != row) bg = option.palette.color(QPalette::Highlight).lighter(160);
    }
    p->fillRect(r, bg);
    // Each cell draws its right and bottom edge only, so neighbours do not double a line. The
    // view's own grid is switched off for this.
    if (grid_->GetGridStyle() != 0) {
      p->setPen(Rgb(colors.grid));
      p->drawLine(r.topRight(), r.bottomRight());
      p->drawLine(r.bottomLeft(), r.bottomRight());
    }
    const CellType* t = grid_->GetCellType(col, row);
    const QRect room = r.adjusted(kTextInset, 0, -kTextInset, 0);
    p->setPen(Rgb(fore));
    p->drawText(room, t ? t->Alignment() : int(Qt::AlignLeft | Qt::AlignVCenter),
                FitCellText(text, grid_->IsNumberCell(col, row), room.width(), QFontMetricsF(p->font())));
  }

 private:
  SpreadGrid* grid_;
  mutable std::string text_;
};

// A table view reduced to drawing and to passing events on. Qt's headers, scroll bars, selection,
// editing and tab navigation are switched off because the grid does all of these itself, and the
// key and mouse handlers do not call the base class, which would act on the same event a second
// time.
class SpreadGrid::TableView : public QTableView {
 public:
  explicit TableView(SpreadGrid* grid) : QTableView(grid), grid_(grid) {
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
      // Qt widens a section to its minimum size, so without this a narrow column would not get the
      // width the model gives it.
      h->setMinimumSectionSize(0);
      h->setSectionResizeMode(QHeaderView::Fixed);
      h->setHighlightSections(false);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, since mouseMoveEvent picks the cursor shape from
    // them.
    viewport()->setMouseTracking(true);
  }

 protected:
  // QWidget tries the focus change before keyPressEvent sees the key, so both tab keys are taken
  // out first.
  bool event(QEvent* e) override {
    // Tab moves the active cell here, not the focus.
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        keyPressEvent(k);
        return true;
      }
    }
    return QTableView::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    grid_->KeyDown(GridKey{e->key(), e->modifiers(), e->text().toStdString()});
    e->accept();
  }
  GridMouse Mouse(QMouseEvent* e, GridMouse::Type type) {
    GridMouse m;
    m.type = type;
    m.button = e->button();
    m.buttons = e->buttons();
    m.modifiers = e->modifiers();
    m.x = static_cast<int>(e->position().x());
    m.y = static_cast<int>(e->position().y());
    return m;
  }
  void mousePressEvent(QMouseEvent* e) override {
    setFocus(Qt::MouseFocusReason);
    grid_->Mouse(Mouse(e, GridMouse::Press));
  }
  void mouseReleaseEvent(QMouseEvent* e) override { grid_->Mouse(Mouse(e, GridMouse::Release)); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    grid_->Mouse(Mouse(e, GridMouse::DoubleClick));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    GridMouse m = Mouse(e, GridMouse::Move);
    grid_->Mouse(m);
    // The shape is chosen only while the left button is up, so it does not flicker between shapes
    // during a resize or a drag.
    if (!(e->buttons() & Qt::LeftButton)) {
      switch (grid_->CursorAt(m.x, m.y)) {
        case CursorShape::ResizeColumn: viewport()->setCursor(Qt::SplitHCursor); break;
        case CursorShape::DragBlock: viewport()->setCursor(Qt::SizeAllCursor); break;
        case CursorShape::Arrow: viewport()->unsetCursor(); break;
      }
    }
  }
  void wheelEvent(QWheelEvent* e) override {
    // A notch is 120 units, so it gives three steps. Shift, or a wheel that moves sideways only,
    // turns them to the horizontal bar.
    QPoint steps = e->angleDelta() / 40;  // three lines a notch
    int bar = kVertical, n = steps.y();
    if (n == 0 || (e->modifiers() & Qt::ShiftModifier)) {
      bar = kHorizontal;
      n = steps.y() ? steps.y() : steps.x();
    }
    // Every line is reported on its own and the position read afresh each time, because the owner
    // may have moved the box in answer to the one before.
    for (int i = 0; i < std::abs(n); ++i)
      grid_->ReportScrollBar(bar, n > 0 ? kScrollLineUp : kScrollLineDown, grid_->GetScrollPos(bar));
    if (n) grid_->ReportScrollBar(bar, kScrollEnd, grid_->GetScrollPos(bar));
    e->accept();
  }
  void resizeEvent(QResizeEvent* e) override {
    QTableView::resizeEvent(e);
    grid_->SetViewportSize(viewport()->width(), viewport()->height());
  }
  // Drops are the owner's: it watches the viewport with an event filter.
  void dragEnterEvent(QDragEnterEvent* e) override { e->ignore(); }
  void dragMoveEvent(QDragMoveEvent* e) override { e->ignore(); }
  void dragLeaveEvent(QDragLeaveEvent*) override {}
  void dropEvent(QDropEvent* e) override { e->ignore(); }
  // The frame of the active cell and the drop outline go on after the cells, which would otherwise
  // paint over them.
  void paintEvent(QPaintEvent* e) override {
    QTableView::paintEvent(e);
    QPainter p(viewport());
    int32_t ac = 0, ar = 0;
    if (grid_->GetActiveCell(ac, ar) && grid_->IsCellVisible(ac, ar, false)) {
      GridRect rc = grid_->GetCellRect(ac, ar);
      p.setPen(QPen(Rgb(grid_->GetColorsTable().cellText), 2));
      // The inset keeps the two pixel pen inside the cell: for a cell from 100 to 180 the frame's
      // lines run along 101 and 179.
      p.drawRect(QRect(rc.left + 1, rc.top + 1, rc.right - rc.left - 2, rc.bottom - rc.top - 2));
    }
    if (grid_->HasDropOutline()) {
      GridBlock b = grid_->DropOutline();
      const GridRect area = grid_->GetCellArea();
      // Starts from the whole cell area and narrows only the directions that name cells, so whole
      // dragged columns are outlined over the full height.
      int left = area.left, right = area.right, top = area.top, bottom = area.bottom;
      if (b.firstCol != kAll) {
        left = grid_->GetCellRect(b.firstCol, 1).left;
        right = grid_->GetCellRect(b.lastCol, 1).right;
      }
      if (b.firstRow != kAll) {
        top = grid_->GetCellRect(1, b.firstRow).top;
        bottom = grid_->GetCellRect(1, b.lastRow).bottom;
      }
      p.setPen(QPen(palette().color(QPalette::Highlight), 3, Qt::DashLine));
      p.drawRect(QRect(left + 1, top + 1, right - left - 3, bottom - top - 3));
    }
  }

 private:
  SpreadGrid* grid_;
};

SpreadGrid::SpreadGrid(QWidget* parent) : QWidget(parent) {
  table_ = new TableView(this);
  window_ = new WindowModel(this);
  delegate_ = new Delegate(this);
  table_->setModel(window_);
  table_->setItemDelegate(delegate_);
  bars_[kHorizontal] = new QScrollBar(Qt::Horizontal, this);
  bars_[kVertical] = new QScrollBar(Qt::Vertical, this);
  for (int bar : {kHorizontal, kVertical}) {
    QScrollBar* sb = bars_[bar];
    sb->setFocusPolicy(Qt::NoFocus);
    // Without tracking the bar's value stays put while the box is dragged; the release handler
    // below therefore reads the slider position, not the value.
    sb->setTracking(false);
    sb->setRange(1, 1);
    QObject::connect(sb, &QAbstractSlider::actionTriggered, this,
                     [this, bar](int action) { ScrollAction(bar, action); });
    QObject::connect(sb, &QAbstractSlider::sliderReleased, this, [this, bar] {
      ReportScrollBar(bar, kScrollThumbPosition, bars_[bar]->sliderPosition());
      ReportScrollBar(bar, kScrollEnd, bars_[bar]->sliderPosition());
    });
  }
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(table_, 0, 0);
  layout->addWidget(bars_[kVertical], 0, 1);
  layout->addWidget(bars_[kHorizontal], 1, 0);
  // Focus given to the grid goes to the table, which receives the keys.
  setFocusProxy(table_);

  // As a child of the viewport the editor shares its coordinates, so a cell's rectangle places it
  // directly.
  editor_ = new QLineEdit(table_->viewport());
  editor_->hide();
  editor_->setFrame(false);
  // This signal comes only from the user's typing, not from setText, so SyncEditor writing the
  // text does not come back here as an edit.
  QObject::connect(editor_, &QLineEdit::textEdited, this,
                   [this](const QString& t) { SetEditText(t.toStdString()); });
  editor_->installEventFilter(this);
  // The font sets the character width and row height, so it goes before the layout. It also needs
  // the editor to exist.
  ApplyFont();
  ApplyLayout();
}

SpreadGrid::~SpreadGrid() {
  // The owner is let go first, so that nothing below reports to it. The filter comes off before
  // the table is deleted, because the editor goes with the table and its last events would
  // otherwise reach eventFilter.
  SetOwner(nullptr);
  editor_->removeEventFilter(this);
  // The table's last events reach the model, which goes before QWidget does.
  delete table_;
  // ModelChanged, ApplyFont, ApplyLayout and SyncEditor test these pointers and do nothing once
  // they are null.
  table_ = nullptr;
  editor_ = nullptr;
}

void SpreadGrid::ScrollAction(int bar, int action) {
  QScrollBar* sb = bars_[bar];
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = kScrollLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: code = kScrollLineDown; break;
    case QAbstractSlider::SliderPageStepSub: code = kScrollPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = kScrollPageDown; break;
    case QAbstractSlider::SliderToMinimum: code = kScrollTop; break;
    case QAbstractSlider::SliderToMaximum: code = kScrollBottom; break;
    case QAbstractSlider::SliderMove:
      ReportScrollBar(bar, kScrollThumbTrack, sb->sliderPosition());
      return;
    default: return;
  }
  // The owner decides where the box goes; without an answer it stays.
  const int proposed = sb->sliderPosition();
  // Qt has moved the slider position by now but not yet the value, and takes the position over
  // after this handler. At value 10 with a page step of 20, the owner hears 30 while the box goes
  // back to 10, unless the owner sets it.
  sb->setSliderPosition(sb->value());
  ReportScrollBar(bar, code, proposed);
  // A click or key step is complete at once, so its end follows directly; while the box is held,
  // the release handler sends the end.
  if (!sb->isSliderDown()) ReportScrollBar(bar, kScrollEnd, sb->value());
}

void SpreadGrid::SetScrollRange(int bar, int minimum, int maximum, bool redraw) {
  if (bar != kHorizontal && bar != kVertical) return;
  QSignalBlocker block(bars_[bar]);
  // A maximum below the minimum leaves a single position: 1 to 0 becomes 1 to 1.
  bars_[bar]->setRange(minimum, std::max(minimum, maximum));
  if (redraw) bars_[bar]->update();
}

void SpreadGrid::GetScrollRange(int bar, int& minimum, int& maximum) const {
  minimum = maximum = 0;
  if (bar != kHorizontal && bar != kVertical) return;
  minimum = bars_[bar]->minimum();
  maximum = bars_[bar]->maximum();
}

void SpreadGrid::SetScrollPos(int bar, int position, bool redraw) {
  if (bar != kHorizontal && bar != kVertical) return;
  // Signals are held back so that a position set by the program is not taken for a scroll by the
  // user.
  QSignalBlocker block(bars_[bar]);
  // Qt clips the value to the range, so a new range has to be set first: with 1 to 50 in force,
  // position 80 becomes 50.
  bars_[bar]->setValue(position);
  if (redraw) bars_[bar]->update();
}

int SpreadGrid::GetScrollPos(int bar) const {
  return bar == kHorizontal || bar == kVertical ? bars_[bar]->value() : 0;
}

QScrollBar* SpreadGrid::ScrollBarWidget(int bar) const {
  return bar == kHorizontal || bar == kVertical ? bars_[bar] : nullptr;
}

QFont SpreadGrid::GetCellFont(int32_t, int32_t) const { return table_->font(); }

// Gives the text as the delegate paints it, with hashes or an ellipsis where it does not fit. The
// inset and the font must stay the same as in the delegate's paint: a cell 80 pixels wide leaves
// 74 for its text in both.
QString SpreadGrid::PaintedText(int32_t col, int32_t row) const {
  std::string text;
  DisplayText(col, row, text);
  const QString shown = QString::fromStdString(text);
  if (col == kHeader || row == kHeader || row == kNameRow) return shown;
  const GridRect rc = GetCellRect(col, row);
  return FitCellText(shown, IsNumberCell(col, row), rc.right - rc.left - 2 * kTextInset,
                     QFontMetricsF(table_->font()));
}
QWidget* SpreadGrid::Client() const { return table_->viewport(); }
QTableView* SpreadGrid::Table() const { return table_; }
QLineEdit* SpreadGrid::Editor() const { return editor_; }

int SpreadGrid::StartDragDistance() const { return QApplication::startDragDistance(); }

void SpreadGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyFont();
}

// Passes the font to the table and the editor, then gives the model the sizes that depend on it. A
// line height of 16 makes rows 20 pixels high. Font changes can arrive while there is no table,
// hence the test.
void SpreadGrid::ApplyFont() {
  if (!table_) return;
  table_->setFont(font());
  editor_->setFont(font());
  QFontMetrics fm(font());
  // A width in characters counts digits, so that a column of ten holds a
  // ten-digit number.
  SetCharWidth(std::max(1, fm.horizontalAdvance(QLatin1Char('0'))));
  SetDefaultRowHeight(fm.height() + 4);
}

// The record carries screen coordinates; the model gets them relative to the viewport, and is told
// whether the cursor is inside it.
void SpreadGrid::DragNotify(DragRecord& record) {
  QWidget* client = Client();
  QPoint p = client->mapFromGlobal(QPoint(record.cursorX, record.cursorY));
  DragNotifyAt(record, p.x(), p.y(), client->rect().contains(p));
}

// However many changes come in one turn of the event loop, the window is prepared once, after the
// current handler has returned.
void SpreadGrid::SchedulePrepare() {
  if (prepareQueued_) return;
  prepareQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the call, so that a request raised while the window is being prepared can
    // queue another round.
    prepareQueued_ = false;
    PrepareWindow();
    table_->viewport()->update();
  });
}

void SpreadGrid::ModelChanged(unsigned changes) {
  if (!table_) return;
  if (changes & kChangedLayout) ApplyLayout();
  if (changes & kChangedEditor) SyncEditor();
  if (HasPendingRequests()) SchedulePrepare();
  // A change to the editor alone repaints nothing, so it does not cost a redraw of the whole grid.
  if (changes & ~kChangedEditor) {
    QPalette pal = table_->viewport()->palette();
    // The base colour fills the part of the viewport that no cell covers.
    pal.setColor(QPalette::Base, Rgb(GetColorsTable().workspace));
    table_->viewport()->setPalette(pal);
    table_->viewport()->update();
  }
}

// Rebuilds the table from the rows and columns the model has in view. The reset comes first so
// that the table has the new counts before sizes are set by index, and the flag turns away a call
// that arrives while the sizes are being set.
void SpreadGrid::ApplyLayout() {
  if (applying_ || !table_) return;
  applying_ = true;
  window_->Reset();
  const auto& cols = WindowCols();
  const auto& rows = WindowRows();
  const int hw = GetColPixels(kHeader);
  // A header without size is hidden rather than set to zero; its index stays in place, so the
  // offsets below still hold.
  table_->setColumnHidden(0, hw == 0);
  if (hw) table_->setColumnWidth(0, hw);
  for (int i = 0; i < 2; ++i) {
    int h = GetRowPixels(i == 0 ? kHeader : kNameRow);
    table_->setRowHidden(i, h == 0);
    if (h) table_->setRowHeight(i, h);
  }
  // The offsets of 1 and 2 skip the header column and the header rows, and must agree with ColOf
  // and RowOf.
  for (size_t j = 0; j < cols.size(); ++j) table_->setColumnWidth(int(j) + 1, cols[j].width);
  for (size_t i = 0; i < rows.size(); ++i) table_->setRowHeight(int(i) + 2, rows[i].height);
  // A page is as many rows as are in view, and at least one, so that a page step still moves in an
  // empty window.
  bars_[kVertical]->setPageStep(std::max<int>(1, int(rows.size())));
  bars_[kHorizontal]->setPageStep(std::max<int>(1, int(cols.size())));
  applying_ = false;
  // The edited cell may have moved or changed size, so the editor follows it.
  if (IsEditing()) SyncEditor();
}

// Brings the line editor in line with the model: hidden when no cell is edited, otherwise placed
// over the cell with its alignment, length limit and text. It may be called at any time and as
// often as needed.
void SpreadGrid::SyncEditor() {
  if (!editor_) return;
  if (!IsEditing()) {
    if (editor_->isVisible()) {
      // Read before hiding, because hiding takes the focus away. Only an editor that had the focus
      // hands it to the table.
      const bool hadFocus = editor_->hasFocus();
      editor_->hide();
      if (hadFocus) table_->setFocus();
    }
    return;
  }
  const GridRect rc = GetCellRect(EditCol(), EditRow());
  editor_->setGeometry(rc.left + 1, rc.top + 1, rc.right - rc.left - 2, rc.bottom - rc.top - 2);
  const CellType* t = GetCellType(EditCol(), EditRow());
  editor_->setAlignment(Qt::Alignment(t ? t->Alignment() : int(Qt::AlignLeft | Qt::AlignVCenter)));
  editor_->setMaxLength(t && t->kind == CellType::Text && t->fieldLength > 0 ? t->fieldLength : 32767);
  const QString text = QString::fromStdString(EditText());
  // Setting the text moves the cursor to the end, so writing back an equal text would throw the
  // user out of the middle of a word.
  if (editor_->text() != text) editor_->setText(text);
  // Focus and cursor are set only when the editor opens; later calls leave the cursor where the
  // user put it.
  if (!editor_->isVisible()) {
    editor_->show();
    editor_->setFocus();
    editor_->end(false);
  }
}

bool SpreadGrid::eventFilter(QObject* watched, QEvent* event) {
  if (!editor_ || watched != editor_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    switch (k->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Escape:
      case Qt::Key_Up:
      case Qt::Key_Down:
        // The model must have the latest text before the key is handled, since the key may end the
        // edit. It goes to the control's own handling without asking the owner's key handler, and
        // the line editor does not see it.
        SetEditText(editor_->text().toStdString());
        DefaultKeyDown(GridKey{k->key(), k->modifiers(), {}});
        return true;
      default:
        return false;
    }
  }
  if (event->type() == QEvent::FocusOut && IsEditing()) {
    // Leaving for another window keeps what was typed, as a click elsewhere does.
    QWidget* to = QApplication::focusWidget();
    // Qt has already named the new focus widget here. None means that the application lost the
    // focus, and the edit stays open; a widget inside the grid leaves it open as well.
    if (to && !isAncestorOf(to) && to != this) {
      SetEditText(editor_->text().toStdString());
      // Stay leaves the active cell where it is, since the user has gone elsewhere.
      CommitEdit(EnterAction::Stay);
    }
  }
  return false;
}

}  // namespace vexo::spread
