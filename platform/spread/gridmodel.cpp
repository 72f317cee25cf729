/*
 * Keeps the state of a spreadsheet grid that holds only the cells in view and asks its owner for
 * the rest. Setters change sizes, position or counts and end in Relayout, which works out the
 * visible columns and rows, drops cells that left the view and queues requests for those that
 * entered. PrepareWindow later hands the queue to the owner, which answers by calling the cell
 * setters. Keys and mouse events go to the owner first, then to default handling that moves the
 * selection or runs the editor. Printing puts a temporary store in front of the window's.
 */
#include "gridmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vexo::spread {

namespace {

// Added once per column, not per character: with characters 7 pixels wide, a width of 10 gives 76
// pixels.
constexpr int kCellPadding = 6;   // pixels a column adds to its characters
constexpr int kResizeZone = 3;    // pixels either side of a column border in the header
constexpr int kBorderZone = 3;    // pixels either side of a selection's outline
// Upper bound on the columns or rows GetCellRect steps through, so that a cell far from the view
// cannot make one call run for millions of steps.
constexpr int kWalkLimit = 100000;

bool IsHeaderRow(int32_t row) { return row == kHeader || row == kNameRow; }

// The sum comes in as 64 bits so that callers can add an offset to a row near the 32-bit limit
// without overflow before it is cut to the range.
int32_t Clamp32(int64_t v, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

// Blocks that do not meet give a first bound above the last: columns 1 to 5 against 8 to 9 become
// 8 to 5. Callers test for that before they use the result.
GridBlock Intersect(const GridBlock& a, const GridBlock& b) {
  GridBlock r{std::max(a.firstCol, b.firstCol), std::max(a.firstRow, b.firstRow),
              std::min(a.lastCol, b.lastCol), std::min(a.lastRow, b.lastRow)};
  return r;
}

// The whole text must be a number: "12" passes, while "12x" stops at the x and is refused. strtod
// skips leading blanks and takes the decimal point of the current C locale.
bool DefaultParse(std::string_view text, double& out) {
  std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0';
}

// Takes off one whole code point, not one byte. Bytes of the form 10xxxxxx continue a character,
// so removal goes on until a lead byte or an ASCII byte has gone: for C3 A9, A9 is popped first,
// then C3 ends the loop.
void PopUtf8(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

}  // namespace

// Centre is tested first, so it wins when both style bits are set; with neither bit the text goes
// left.
int CellType::Alignment() const {
  if (style & kAlignCentre) return Qt::AlignHCenter | Qt::AlignVCenter;
  if (style & kAlignRight) return Qt::AlignRight | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// The callbacks may be null: DisplayText and StartEdit then print the number themselves, and
// CommitEdit parses with DefaultParse. The bounds are checked on commit only, not when the owner
// stores a value.
CellType MakeFloatCellType(uint32_t style, int fieldLength, int decimals, double minimum,
                           double maximum, DisplayCallback display, ParseCallback parse,
                           char format) {
  CellType t;
  t.kind = CellType::Float;
  t.style = style;
  t.fieldLength = fieldLength;
  t.decimals = decimals;
  t.minimum = minimum;
  t.maximum = maximum;
  t.display = display;
  t.parse = parse;
  t.format = format;
  return t;
}

// The maximum goes into fieldLength, which the editor compares with the text's size in bytes. Zero
// or less means no limit.
CellType MakeTextCellType(uint32_t style, int maxLength) {
  CellType t;
  t.kind = CellType::Text;
  t.style = style;
  t.fieldLength = maxLength;
  return t;
}

// ---- stores

bool GridModel::Store::Holds(int32_t col, int32_t row, bool corners) const {
  // The corner, where the header column meets the header rows, belongs to no data block, so the
  // caller says whether this store may claim it. The other header cells follow the block along one
  // axis only: a column's header needs its column in the block, a row's header its row.
  if (col == kHeader && IsHeaderRow(row)) return corners;
  if (IsHeaderRow(row)) return block.HasCol(col);
  if (col == kHeader) return block.HasRow(row);
  return block.HasCol(col) && block.HasRow(row);
}

// Makes the store's block equal to the new one and throws out what no longer belongs, so that
// memory stays in proportion to the view. Corner cells survive because they are tested with
// corners set to true.
void GridModel::Store::Clip(const GridBlock& to) {
  block = to;
  for (auto it = cells.begin(); it != cells.end();) {
    // Undoes Key: the column sits in the upper 32 bits and the row in the lower 32.
    int32_t col = static_cast<int32_t>(it->first >> 32);
    int32_t row = static_cast<int32_t>(it->first & 0xFFFFFFFFu);
    if (Holds(col, row, true))
      ++it;
    else
      it = cells.erase(it);
  }
  std::erase_if(columnTypes, [&](const auto& e) { return !to.HasCol(e.first); });
  std::erase_if(blockTypes, [&](const auto& e) { return !to.HasCol(e.first); });
  for (auto& [col, intervals] : blockTypes) {
    TypeIntervals kept;
    for (auto& [first, v] : intervals) {
      // An interval over rows 5 to 40 clipped to rows 10 to 30 is kept as 10 to 30; one that lies
      // wholly outside gives f above l and is dropped.
      int32_t f = std::max(first, to.firstRow), l = std::min(v.first, to.lastRow);
      if (f <= l) kept.emplace(f, std::make_pair(l, v.second));
    }
    intervals.swap(kept);
  }
}

// Picks the store for reads and writes alike. While a page is being printed its store comes first,
// so the page's cells do not overwrite the window's; corner cells are passed on to the window.
// Null means that neither store covers the cell.
GridModel::Store* GridModel::StoreFor(int32_t col, int32_t row) {
  if (print_ && print_->Holds(col, row, false)) return print_;
  if (window_.Holds(col, row, true)) return &window_;
  return nullptr;
}

const GridModel::Store* GridModel::StoreFor(int32_t col, int32_t row) const {
  return const_cast<GridModel*>(this)->StoreFor(col, row);
}

// A null result covers two cases, a cell outside the stores and a covered cell that was given no
// content; callers that must tell them apart ask StoreFor.
const GridModel::Cell* GridModel::FindCell(int32_t col, int32_t row) const {
  const Store* s = StoreFor(col, row);
  if (!s) return nullptr;
  auto it = s->cells.find(Key(col, row));
  return it == s->cells.end() ? nullptr : &it->second;
}

// Creates the entry when it is missing. Outside the stores it returns null, and the setters then
// drop the value: the cell is requested again when it comes into view.
GridModel::Cell* GridModel::CellForWrite(int32_t col, int32_t row) {
  Store* s = StoreFor(col, row);
  return s ? &s->cells[Key(col, row)] : nullptr;
}

// Gives rows first to last one type while keeping the column's intervals apart and free of
// overlap, which TypeIn relies on. With A on rows 1 to 10, setting B on 4 to 6 leaves A on 1 to 3,
// B on 4 to 6 and A on 7 to 10. Equal neighbours are then joined, so filling a column row by row
// with one type does not grow the map.
void GridModel::SetTypeInterval(TypeIntervals& intervals, int32_t first, int32_t last,
                                const CellType& type) {
  auto it = intervals.upper_bound(first);
  if (it != intervals.begin()) {
    auto prev = std::prev(it);
    // Only the interval that starts at or before first can reach into the range from the left,
    // since the intervals do not overlap.
    if (prev->second.first >= first) it = prev;
  }
  while (it != intervals.end() && it->first <= last) {
    int32_t f = it->first, l = it->second.first;
    // Copied before the erase destroys it, because the pieces left on either side still need the
    // type.
    CellType t = it->second.second;
    it = intervals.erase(it);
    if (f < first) intervals.emplace(f, std::make_pair(first - 1, t));
    if (l > last) {
      // The old interval reaches past the range, so nothing after it can overlap and the loop may
      // stop.
      intervals.emplace(last + 1, std::make_pair(l, t));
      break;
    }
  }
  int32_t f = first, l = last;
  it = intervals.lower_bound(first);
  if (it != intervals.begin()) {
    auto prev = std::prev(it);
    // Widened to 64 bits so that adding one to the largest row number cannot overflow.
    if (static_cast<int64_t>(prev->second.first) + 1 == first && prev->second.second == type) {
      f = prev->first;
      intervals.erase(prev);
    }
  }
  // Without this test last + 1 could go beyond the final row.
  if (last < kMaxRows) {
    auto next = intervals.find(last + 1);
    if (next != intervals.end() && next->second.second == type) {
      l = next->second.first;
      intervals.erase(next);
    }
  }
  intervals.emplace(f, std::make_pair(l, type));
}

// Limits the range to the store's block before anything is written. Rows may come in either order,
// but columns must ascend, or the loop runs zero times.
void GridModel::ApplyType(Store& store, int32_t firstCol, int32_t firstRow, int32_t lastCol,
                          int32_t lastRow, const CellType& type) {
  const GridBlock& b = store.block;
  if (firstCol == kAll || lastCol == kAll) {
    firstCol = b.firstCol;
    lastCol = b.lastCol;
  }
  int32_t c1 = std::max(firstCol, b.firstCol), c2 = std::min(lastCol, b.lastCol);
  bool whole = firstRow == kAll || lastRow == kAll;
  int32_t r1 = std::max(std::min(firstRow, lastRow), b.firstRow);
  int32_t r2 = std::min(std::max(firstRow, lastRow), b.lastRow);
  for (int32_t c = c1; c <= c2; ++c) {
    if (whole) {
      store.columnTypes[c] = type;
      // A type for the whole column replaces the intervals set earlier; left in place, they would
      // go on winning in TypeIn.
      store.blockTypes.erase(c);
    } else if (r1 <= r2) {
      SetTypeInterval(store.blockTypes[c], r1, r2, type);
    }
    // Leaves before ++c would overflow when the block ends at the largest column number.
    if (c == INT32_MAX) break;
  }
}

// Looks for an interval first and falls back to the column's type. The result points into the
// store, so it lasts only until the types change or the store is clipped.
const CellType* GridModel::TypeIn(const Store& store, int32_t col, int32_t row) const {
  auto bt = store.blockTypes.find(col);
  if (bt != store.blockTypes.end()) {
    auto it = bt->second.upper_bound(row);
    if (it != bt->second.begin()) {
      // upper_bound gives the first interval that starts after the row, so the one before it is
      // the sole candidate, and its end decides.
      --it;
      if (row <= it->second.first) return &it->second.second;
    }
  }
  auto ct = store.columnTypes.find(col);
  return ct == store.columnTypes.end() ? nullptr : &ct->second;
}

// ---- construction and geometry

GridModel::GridModel() {
  // Redraw has to start switched on, or Changed would hold back everything but editor changes
  // until someone set it.
  switches_[kSwitchRedraw] = 1;
  sel_ = Sel{1, 1, 1, 1};
  window_.block = GridBlock{};
  loaded_ = GridBlock{};
}

GridModel::~GridModel() = default;

// Gathers changes while redraw is off or requests are being answered, so that a burst of cell
// writes ends in one ModelChanged. Editor changes pass at once. SetSwitch or the end of
// PrepareWindow releases what was held.
void GridModel::Changed(unsigned changes) {
  if (preparing_ || switches_[kSwitchRedraw] == 0) {
    heldChanges_ |= changes & ~kChangedEditor;
    changes &= kChangedEditor;
    if (!changes) return;
  }
  ModelChanged(changes);
}

void GridModel::SetViewportSize(int width, int height) {
  if (width == viewWidth_ && height == viewHeight_) return;
  viewWidth_ = std::max(0, width);
  viewHeight_ = std::max(0, height);
  Relayout();
}

void GridModel::SetCharWidth(int pixels) {
  charWidth_ = std::max(1, pixels);
  // A width known in characters is worked out again. A column set in pixels to no more than the
  // padding has zero characters and keeps its pixels: one of 4 pixels stays at 4.
  for (auto& [col, w] : widths_)
    if (w.chars > 0) w.pixels = PixelsFor(w.chars);
  Relayout();
}

void GridModel::SetDefaultRowHeight(int pixels) {
  defaultRowPx_ = std::max(1, pixels);
  Relayout();
}

// Zero, negative and NaN widths all fail the test and give 0, which means hidden. Other widths get
// at least one pixel, so a very narrow column does not vanish by rounding.
int GridModel::PixelsFor(double chars) const {
  if (!(chars > 0)) return 0;
  return std::max(1, static_cast<int>(std::lround(chars * charWidth_)) + kCellPadding);
}

int GridModel::ColPx(int32_t col) const {
  if (col == kHeader) return headerColPx_;
  auto it = widths_.find(col);
  return it != widths_.end() ? it->second.pixels : PixelsFor(defaultChars_);
}

int GridModel::RowPx(int32_t row) const {
  auto it = rowPx_.find(row);
  return it != rowPx_.end() ? it->second : defaultRowPx_;
}

// Returns the column itself when it is visible, otherwise the next visible one to its right, or 0
// when there is none; callers use the 0 as the end of their loops.
int32_t GridModel::NextVisibleCol(int32_t col) const {
  if (col < 1) col = 1;
  bool defaultShown = PixelsFor(defaultChars_) > 0;
  while (col <= colCount_) {
    auto it = widths_.find(col);
    if (it == widths_.end()) {
      if (defaultShown) return col;
      // With a default width of 0, only columns with an entry of their own can show, so the search
      // jumps from entry to entry. If just column 500 has one, a search from 1 goes straight
      // there.
      auto next = widths_.upper_bound(col);
      if (next == widths_.end()) return 0;
      col = next->first;
      continue;
    }
    if (it->second.pixels > 0) return col;
    if (col == INT32_MAX) break;
    ++col;
  }
  return 0;
}

// The mirror of NextVisibleCol. Starting at 0 or below is allowed and gives 0, so callers can pass
// col - 1 from the first column.
int32_t GridModel::PrevVisibleCol(int32_t col) const {
  if (col > colCount_) col = colCount_;
  bool defaultShown = PixelsFor(defaultChars_) > 0;
  while (col >= 1) {
    auto it = widths_.find(col);
    if (it == widths_.end()) {
      if (defaultShown) return col;
      auto next = widths_.lower_bound(col);
      if (next == widths_.begin()) return 0;
      // lower_bound gives the first entry at or after col; col has none, so the one before it is
      // the nearest candidate on the left.
      col = std::prev(next)->first;
      continue;
    }
    if (it->second.pixels > 0) return col;
    --col;
  }
  return 0;
}

// Works like NextVisibleCol, but the end is the fixed kMaxRows and the test comes before the
// increment, so row numbers never pass it.
int32_t GridModel::NextVisibleRow(int32_t row) const {
  if (row < 1) row = 1;
  bool defaultShown = defaultRowPx_ > 0;
  while (true) {
    auto it = rowPx_.find(row);
    if (it == rowPx_.end()) {
      if (defaultShown) return row;
      auto next = rowPx_.upper_bound(row);
      if (next == rowPx_.end()) return 0;
      row = next->first;
      continue;
    }
    if (it->second > 0) return row;
    if (row == kMaxRows) return 0;
    ++row;
  }
}

// Rows without an entry count as visible here, in keeping with SetDefaultRowHeight, which accepts
// no height below 1.
int32_t GridModel::PrevVisibleRow(int32_t row) const {
  while (row >= 1) {
    auto it = rowPx_.find(row);
    if (it == rowPx_.end() || it->second > 0) return row;
    --row;
  }
  return 0;
}

// Finds the first column to show so that col is the last one wholly in view, by adding widths
// leftwards until the next would not fit. With 300 pixels free and columns of 80, columns 8, 9 and
// 10 fit for col 10, so the answer is 8. A column wider than the view is returned itself.
int32_t GridModel::LeftForLastCol(int32_t col) const {
  int avail = viewWidth_ - ColPx(kHeader);
  int x = ColPx(col);
  int32_t left = col;
  for (int32_t p = PrevVisibleCol(col - 1); p && x + ColPx(p) <= avail; p = PrevVisibleCol(p - 1)) {
    x += ColPx(p);
    left = p;
  }
  return left;
}

int32_t GridModel::TopForLastRow(int32_t row) const {
  int avail = viewHeight_ - HeaderHeight();
  int y = RowPx(row);
  int32_t top = row;
  for (int32_t p = PrevVisibleRow(row - 1); p && y + RowPx(p) <= avail; p = PrevVisibleRow(p - 1)) {
    y += RowPx(p);
    top = p;
  }
  return top;
}

// Brings everything that depends on sizes or position up to date, so each setter that changes one
// of those ends here. The order matters: the visible range is found first, the store and the queue
// are cut to it, and only then are requests added for what is new.
void GridModel::Relayout() {
  // A hidden first column is replaced by the next visible one. When the search finds none, the old
  // value stays.
  if (int32_t l = NextVisibleCol(left_)) left_ = l;
  if (int32_t t = NextVisibleRow(top_)) top_ = t;
  winCols_.clear();
  int x = ColPx(kHeader);
  // The loop runs while a column starts inside the view, so the last one may be cut off. With a
  // header of 40, columns of 80 and a view of 250, columns start at 40, 120 and 200, and the third
  // is only partly seen.
  for (int32_t c = NextVisibleCol(left_); c && x < viewWidth_;
       c = c < colCount_ ? NextVisibleCol(c + 1) : 0) {
    int w = ColPx(c);
    winCols_.push_back({c, x, w});
    x += w;
  }
  winRows_.clear();
  int y = HeaderHeight();
  for (int32_t r = NextVisibleRow(top_); r && y < viewHeight_;
       r = r < kMaxRows ? NextVisibleRow(r + 1) : 0) {
    int h = RowPx(r);
    winRows_.push_back({r, y, h});
    y += h;
  }

  GridBlock win;
  if (!winCols_.empty()) {
    win.firstCol = winCols_.front().col;
    win.lastCol = winCols_.back().col;
  }
  if (!winRows_.empty()) {
    win.firstRow = winRows_.front().row;
    win.lastRow = winRows_.back().row;
  }
  // Runs before the requests below are queued, so answers are filed against the new block and not
  // refused as outside it.
  window_.Clip(win);

  // Requests already queued shrink to what is still in view.
  for (auto& p : pending_) {
    // Header requests are cut by column alone: their rows are not among the window's rows, and a
    // full intersection would empty them.
    if (p.kind == kRequestHeaders) {
      p.block.firstCol = std::max(p.block.firstCol, win.firstCol);
      p.block.lastCol = std::min(p.block.lastCol, win.lastCol);
    } else {
      p.block = Intersect(p.block, win);
    }
  }
  std::erase_if(pending_, [](const Pending& p) {
    return p.kind == kRequestHeaders ? p.block.firstCol > p.block.lastCol : p.block.Empty();
  });

  // The header cells of columns that came into view.
  int32_t h1 = std::max(headersFirst_, win.firstCol), h2 = std::min(headersLast_, win.lastCol);
  auto queueHeaders = [&](int32_t c1, int32_t c2) {
    if (c1 <= c2) pending_.push_back({GridBlock{c1, kHeader, c2, kNameRow}, kRequestHeaders});
  };
  if (win.firstCol <= win.lastCol) {
    // h1 to h2 are the columns whose headers were already asked for. If no such column is still in
    // view, all headers are requested, otherwise just those to the left and right of the kept
    // ones.
    if (h1 > h2) {
      queueHeaders(win.firstCol, win.lastCol);
    } else {
      queueHeaders(win.firstCol, h1 - 1);
      queueHeaders(h2 + 1, win.lastCol);
    }
  }
  headersFirst_ = win.firstCol;
  headersLast_ = win.lastCol;

  // The cells that came into view: bands around what is kept.
  if (!win.Empty()) {
    // The part of the new window that was asked for before and needs no second request.
    GridBlock keep = Intersect(loaded_, win);
    auto queue = [&](int32_t c1, int32_t r1, int32_t c2, int32_t r2, int16_t kind) {
      GridBlock b{c1, r1, c2, r2};
      if (!b.Empty()) pending_.push_back({b, kind});
    };
    if (keep.Empty()) {
      queue(win.firstCol, win.firstRow, win.lastCol, win.lastRow, kRequestWindow);
    } else {
      // Up to four bands surround the kept part. Scrolling from rows 1 to 20 to rows 4 to 23 keeps
      // 4 to 20; the upper band, 4 to 3, is empty and dropped, and the lower one asks for 21 to
      // 23.
      queue(win.firstCol, win.firstRow, win.lastCol, keep.firstRow - 1, kRequestRows);
      queue(win.firstCol, keep.lastRow + 1, win.lastCol, win.lastRow, kRequestRows);
      // The side bands use the kept rows only, since the bands above and below already span the
      // full width; this way no cell is asked for twice.
      queue(win.firstCol, keep.firstRow, keep.firstCol - 1, keep.lastRow, kRequestColumns);
      queue(keep.lastCol + 1, keep.firstRow, win.lastCol, keep.lastRow, kRequestColumns);
    }
  }
  // Marks the window as asked for, not as filled: the data comes when PrepareWindow works off the
  // queue. A request still waiting at the next scroll stays queued, cut to the new view.
  loaded_ = win;
  Changed(kChangedLayout | kChangedCells);
}

// An open edit ends before the view moves, because clipping could otherwise drop the edited cell
// before its value is written.
void GridModel::SetTopLeft(int32_t col, int32_t row) {
  col = Clamp32(col, 1, std::max<int32_t>(1, colCount_));
  row = Clamp32(row, 1, kMaxRows);
  if (col == left_ && row == top_) return;
  EndEditForMove();
  int32_t oldLeft = left_, oldTop = top_;
  left_ = col;
  top_ = row;
  Relayout();
  // Compared after Relayout, which may have skipped hidden columns or rows. If column 4 is hidden
  // and 5 is at the left, asking for 4 ends at 5 again and sends no notice.
  bool colMoved = left_ != oldLeft, rowMoved = top_ != oldTop;
  if (owner_ && (colMoved || rowMoved))
    owner_->GridNotify(colMoved && rowMoved ? kNotifyTopLeftChanged
                       : rowMoved           ? kNotifyTopRowChanged
                                            : kNotifyLeftColChanged);
}

// ---- operations

void GridModel::SetColCount(int32_t count) {
  colCount_ = std::max<int32_t>(0, count);
  // The active cell and the left edge are pulled back inside before the layout is worked out. With
  // no columns both rest at 1, and GetActiveCell answers false.
  if (activeCol_ > colCount_) activeCol_ = std::max<int32_t>(1, colCount_);
  if (left_ > colCount_) left_ = std::max<int32_t>(1, colCount_);
  Relayout();
}

void GridModel::SetSwitch(int number, int16_t value) {
  if (number < 0 || number >= kSwitchCount) return;
  switches_[number] = value;
  if (number == kSwitchRedraw && value != 0 && heldChanges_ && !preparing_) {
    unsigned held = heldChanges_;
    // Cleared before the call, so that a switch set again from inside ModelChanged does not report
    // the same changes twice.
    heldChanges_ = 0;
    ModelChanged(held);
  }
}

int16_t GridModel::GetSwitch(int number) const {
  return number >= 0 && number < kSwitchCount ? switches_[number] : 0;
}

void GridModel::SetCellText(int32_t col, int32_t row, std::string_view text) {
  if (Cell* cell = CellForWrite(col, row)) {
    cell->kind = Cell::Text;
    cell->text.assign(text);
    Changed(kChangedCells);
  }
}

// Answers with the text as displayed, so a number comes back formatted by its cell type. False
// means the cell lies outside the stores; a covered cell without content still answers true.
bool GridModel::GetCellText(int32_t col, int32_t row, std::string& out) const {
  out.clear();
  if (!StoreFor(col, row)) return false;
  DisplayText(col, row, out);
  return true;
}

// Fills the block row by row from texts separated by CR LF. For two columns, "a", "b" and "c" put
// a and b in the first row and c at the start of the second. When the texts run out, the remaining
// cells keep what they had.
void GridModel::SetBlockText(int32_t firstCol, int32_t firstRow, int32_t lastCol,
                             int32_t lastRow, std::string_view texts) {
  size_t pos = 0;
  // 64-bit counters let the loops end even when the last row or column is the largest 32-bit
  // number.
  for (int64_t r = firstRow; r <= lastRow; ++r) {
    for (int64_t c = firstCol; c <= lastCol; ++c) {
      if (pos > texts.size()) return;
      size_t end = texts.find("\r\n", pos);
      std::string_view piece = texts.substr(pos, end == std::string_view::npos ? texts.npos : end - pos);
      SetCellText(static_cast<int32_t>(c), static_cast<int32_t>(r), piece);
      // One past the size marks the texts as used up. It differs from the size itself, which is
      // reached only after a closing separator.
      pos = end == std::string_view::npos ? texts.size() + 1 : end + 2;
      if (pos == texts.size()) return;  // the final separator ends the texts
    }
  }
}

void GridModel::SetCellFloat(int32_t col, int32_t row, double value) {
  if (Cell* cell = CellForWrite(col, row)) {
    cell->kind = Cell::Float;
    cell->value = value;
    cell->text.clear();
    Changed(kChangedCells);
  }
}

// Leaves out untouched when the cell is missing or holds text; text that looks like a number is
// not converted.
bool GridModel::GetCellFloat(int32_t col, int32_t row, double& out) const {
  const Cell* cell = FindCell(col, row);
  if (!cell || cell->kind != Cell::Float) return false;
  out = cell->value;
  return true;
}

void GridModel::ClearCell(int32_t col, int32_t row) {
  if (Store* s = StoreFor(col, row)) {
    if (s->cells.erase(Key(col, row))) Changed(kChangedCells);
  }
}

void GridModel::SetCellType(int32_t col, int32_t row, const CellType& type) {
  SetBlockCellType(col, row, col, row, type);
}

void GridModel::SetBlockCellType(int32_t firstCol, int32_t firstRow, int32_t lastCol,
                                 int32_t lastRow, const CellType& type) {
  // During printing both stores take the type, each cut to its own block, because a type set for a
  // whole column concerns the page and the window alike.
  if (print_) ApplyType(*print_, firstCol, firstRow, lastCol, lastRow, type);
  ApplyType(window_, firstCol, firstRow, lastCol, lastRow, type);
  Changed(kChangedCells);
}

const CellType* GridModel::GetCellType(int32_t col, int32_t row) const {
  const Store* s = StoreFor(col, row);
  return s ? TypeIn(*s, col, row) : nullptr;
}

void GridModel::SetColWidth(int32_t col, double characters) {
  if (col == kHeader)
    headerColPx_ = PixelsFor(characters);
  else
    widths_[col] = Width{std::max(0.0, characters), PixelsFor(characters)};
  Relayout();
}

double GridModel::GetColWidth(int32_t col) const {
  // The reverse of PixelsFor: 62 pixels less the padding of 6, at 7 pixels a character, is a width
  // of 8.
  if (col == kHeader) return std::max(0, headerColPx_ - kCellPadding) / double(charWidth_);
  auto it = widths_.find(col);
  return it != widths_.end() ? it->second.chars : defaultChars_;
}

void GridModel::SetDefaultColWidth(double characters) {
  defaultChars_ = std::max(0.0, characters);
  Relayout();
}

void GridModel::SetColPixels(int32_t col, int pixels) {
  pixels = std::max(0, pixels);
  if (col == kHeader)
    headerColPx_ = pixels;
  else
    widths_[col] = Width{std::max(0, pixels - kCellPadding) / double(charWidth_), pixels};
  // The pixels are stored exactly as given and the characters derived from them, so a dragged
  // border stays where it was put until the character width changes.
  Relayout();
}

int GridModel::GetColPixels(int32_t col) const { return ColPx(col); }

void GridModel::SetRowPixels(int32_t row, int pixels) {
  rowPx_[row] = std::max(0, pixels);
  Relayout();
}

int GridModel::GetRowPixels(int32_t row) const { return RowPx(row); }

bool GridModel::GetActiveCell(int32_t& col, int32_t& row) const {
  col = activeCol_;
  row = activeRow_;
  return colCount_ > 0;
}

// Moves the cell without scrolling to it and without telling the owner; MoveActive does both. The
// selection shrinks to the one cell.
void GridModel::SetActiveCell(int32_t col, int32_t row) {
  EndEditForMove();
  activeCol_ = Clamp32(col, 1, std::max<int32_t>(1, colCount_));
  activeRow_ = Clamp32(row, 1, kMaxRows);
  sel_ = Sel{activeCol_, activeRow_, activeCol_, activeRow_};
  selEndCol_ = activeCol_;
  selEndRow_ = activeRow_;
  extraSel_.clear();
  Changed(kChangedSelection);
}

void GridModel::GetSelection(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const {
  col1 = sel_.c1;
  row1 = sel_.r1;
  col2 = sel_.c2;
  row2 = sel_.r2;
}

// A bound below 1 on an axis selects that whole axis, marked by kAll; otherwise the corners may
// come in either order. The active cell does not move.
void GridModel::SetSelection(int32_t col1, int32_t row1, int32_t col2, int32_t row2) {
  Sel s;
  if (col1 < 1 || col2 < 1) {
    s.c1 = s.c2 = kAll;
  } else {
    s.c1 = std::min(col1, col2);
    s.c2 = std::max(col1, col2);
  }
  if (row1 < 1 || row2 < 1) {
    s.r1 = s.r2 = kAll;
  } else {
    s.r1 = std::min(row1, row2);
    s.r2 = std::max(row1, row2);
  }
  sel_ = s;
  // The second corner is kept as given, not sorted, because Shift with an arrow key goes on from
  // that end.
  if (col2 >= 1) selEndCol_ = col2;
  if (row2 >= 1) selEndRow_ = row2;
  extraSel_.clear();
  Changed(kChangedSelection);
}

void GridModel::GetTopLeft(int32_t* col, int32_t* row) const {
  if (col) *col = left_;
  if (row) *row = top_;
}

// Counts a last column or row that is only partly in view. Before anything is laid out it answers
// with the top left cell.
void GridModel::GetBottomRight(int32_t* col, int32_t* row) const {
  if (col) *col = winCols_.empty() ? left_ : winCols_.back().col;
  if (row) *row = winRows_.empty() ? top_ : winRows_.back().row;
}

void GridModel::GetExtent(int32_t& cols, int32_t& rows) const {
  cols = colCount_;
  rows = kMaxRows;
}

GridRect GridModel::GetCellArea() const {
  return GridRect{ColPx(kHeader), HeaderHeight(), viewWidth_, viewHeight_};
}

// Adds row heights from the top of the rectangle. With 50 pixels and rows of 20, rows start at 0,
// 20 and 40, so the third counts although it is cut off. If nothing fits, the starting row comes
// back.
int32_t GridModel::GetLastRowInRect(int32_t col, int32_t row, const GridRect& rect) const {
  int y = rect.top;
  int32_t last = row;
  for (int32_t r = NextVisibleRow(row); r && y < rect.bottom;
       r = r < kMaxRows ? NextVisibleRow(r + 1) : 0) {
    last = r;
    y += RowPx(r);
  }
  return last;
}

// Works for cells outside the view too. The position is summed from the first visible column or
// row, forwards or backwards, so a cell before the view gets a smaller coordinate than the cell
// area's edge. Header cells have fixed places.
GridRect GridModel::GetCellRect(int32_t col, int32_t row) const {
  GridRect rc;
  auto span = [&](int32_t n, bool isCol, int& start, int& size) {
    const int32_t first = isCol ? left_ : top_;
    auto px = [&](int32_t k) { return isCol ? ColPx(k) : RowPx(k); };
    int pos = isCol ? ColPx(kHeader) : HeaderHeight();
    if (n >= first) {
      // Hidden entries add 0 pixels but still count as steps towards the limit.
      for (int32_t k = first, steps = 0; k < n && steps < kWalkLimit; ++k, ++steps) pos += px(k);
    } else {
      for (int32_t k = n, steps = 0; k < first && steps < kWalkLimit; ++k, ++steps) pos -= px(k);
    }
    start = pos;
    size = px(n);
  };
  int x = 0, w = 0, y = 0, h = 0;
  if (col == kHeader) {
    w = ColPx(kHeader);
  } else {
    span(col, true, x, w);
  }
  if (row == kHeader) {
    h = RowPx(kHeader);
  } else if (row == kNameRow) {
    y = RowPx(kHeader);
    h = RowPx(kNameRow);
  } else {
    span(row, false, y, h);
  }
  rc = GridRect{x, y, x + w, y + h};
  return rc;
}

// Finds a cell for every point. Both header rows answer kHeader, so callers cannot tell them apart
// by the row.
void GridModel::HitTest(int x, int y, int32_t& col, int32_t& row) const {
  if (x < ColPx(kHeader)) {
    col = kHeader;
  } else {
    // A point past the last visible column gives the column after it, limited to the last that
    // exists: 13 when 12 of 40 is the last in view, 40 when 40 is. Dragging needs a valid cell
    // there.
    col = winCols_.empty() ? left_ : std::min<int64_t>(int64_t(winCols_.back().col) + 1, std::max<int32_t>(1, colCount_));
    for (const auto& c : winCols_)
      if (x >= c.x && x < c.x + c.width) {
        col = c.col;
        break;
      }
  }
  if (y < HeaderHeight()) {
    row = kHeader;
  } else {
    row = winRows_.empty() ? top_ : std::min<int64_t>(int64_t(winRows_.back().row) + 1, kMaxRows);
    for (const auto& r : winRows_)
      if (y >= r.y && y < r.y + r.height) {
        row = r.row;
        break;
      }
  }
}

// With whole set, the right and bottom edges must fit as well. The left and top ones need no test,
// since the view starts on a cell boundary.
bool GridModel::IsCellVisible(int32_t col, int32_t row, bool whole) const {
  bool colOk = false, rowOk = false;
  if (col == kHeader) {
    colOk = ColPx(kHeader) > 0;
  } else {
    for (const auto& c : winCols_)
      if (c.col == col) colOk = !whole || c.x + c.width <= viewWidth_;
  }
  if (IsHeaderRow(row)) {
    rowOk = RowPx(row) > 0;
  } else {
    for (const auto& r : winRows_)
      if (r.row == row) rowOk = !whole || r.y + r.height <= viewHeight_;
  }
  return colOk && rowOk;
}

// Scrolls as little as the mode allows. A column or row below 1 leaves that axis alone, which the
// mouse code uses to scroll in one direction only.
void GridModel::ShowCell(int32_t col, int32_t row, int mode) {
  int32_t left = left_, top = top_;
  switch (mode) {
    case kShowTopLeft:
      if (col >= 1) left = col;
      if (row >= 1) top = row;
      break;
    case kShowPageRight:
      if (col >= 1) left = col;
      break;
    case kShowPageLeft:
      // Puts the column last in view instead of first, which is how a page to the left starts from
      // the present left column.
      if (col >= 1) left = LeftForLastCol(std::min(col, colCount_));
      break;
    default:
      if (col >= 1) {
        col = std::min(col, std::max<int32_t>(1, colCount_));
        bool whole = false;
        // A cell that is only partly visible counts as not shown and is scrolled fully into view.
        // One before the view becomes the first, one behind it the last, and a wholly visible one
        // causes no movement.
        for (const auto& c : winCols_)
          if (c.col == col) whole = c.x + c.width <= viewWidth_;
        if (col < left_)
          left = col;
        else if (!whole)
          left = LeftForLastCol(col);
      }
      if (row >= 1) {
        bool whole = false;
        for (const auto& r : winRows_)
          if (r.row == row) whole = r.y + r.height <= viewHeight_;
        if (row < top_)
          top = row;
        else if (!whole)
          top = TopForLastRow(row);
      }
      break;
  }
  SetTopLeft(left, top);
}

void GridModel::ShowActiveCell(int mode) { ShowCell(activeCol_, activeRow_, mode); }

// Forgets the given cells as far as they are loaded and queues a request for them; the new data
// arrives with the next PrepareWindow. Cells outside the loaded part need nothing, since they are
// requested when they come into view.
void GridModel::RefreshBlock(int32_t firstCol, int32_t firstRow, int32_t lastCol,
                             int32_t lastRow) {
  if (firstCol == kAll || lastCol == kAll) {
    firstCol = 1;
    lastCol = std::max<int32_t>(0, colCount_);
  }
  int32_t c1 = std::max(firstCol, loaded_.firstCol), c2 = std::min(lastCol, loaded_.lastCol);
  if (IsHeaderRow(firstRow)) {
    int32_t h1 = std::max(firstCol, headersFirst_), h2 = std::min(lastCol, headersLast_);
    if (h1 <= h2) pending_.push_back({GridBlock{h1, kHeader, h2, kNameRow}, kRequestHeaders});
    if (IsHeaderRow(lastRow)) {
      Changed(kChangedCells);
      return;
    }
    // The header part is queued on its own; what remains of the range starts at the first data
    // row.
    firstRow = 1;
  }
  if (firstRow == kAll || lastRow == kAll) {
    firstRow = 1;
    lastRow = kMaxRows;
  }
  GridBlock b = Intersect(GridBlock{c1, firstRow, c2, lastRow}, loaded_);
  if (!b.Empty()) {
    for (int32_t c = b.firstCol; c <= b.lastCol; ++c)
      for (int32_t r = b.firstRow; r <= b.lastRow; ++r) window_.cells.erase(Key(c, r));
    pending_.push_back({b, kRequestRefresh});
  }
  Changed(kChangedCells);
}

void GridModel::SetOptionE(int stage) {
  // Stage 2 empties the window and the queue, and stage 1 asks for everything in view again. Other
  // values do nothing.
  if (stage == 2) {
    EndEditForMove();
    std::erase_if(window_.cells, [](const auto& e) {
      // Only the corner cells stay. The data requests start at a column of the window, so none of
      // them would bring the corner back.
      return static_cast<int32_t>(e.first >> 32) != kHeader ||
             !IsHeaderRow(static_cast<int32_t>(e.first & 0xFFFFFFFFu));
    });
    window_.columnTypes.clear();
    window_.blockTypes.clear();
    pending_.clear();
    Changed(kChangedCells);
  } else if (stage == 1) {
    pending_.clear();
    if (loaded_.firstCol <= loaded_.lastCol)
      pending_.push_back({GridBlock{loaded_.firstCol, kHeader, loaded_.lastCol, kNameRow},
                          kRequestHeaders});
    if (!loaded_.Empty()) pending_.push_back({loaded_, kRequestSettings});
    Changed(kChangedCells);
  }
}

// With kAll for both, the general colours are set and the individual ones are forgotten. With kAll
// for one, the entry covers a whole column or row.
void GridModel::SetColors(int32_t col, int32_t row, GridRgb background, GridRgb text) {
  if (col == kAll && row == kAll) {
    colors_.cellBack = background;
    colors_.cellText = text;
    cellColors_.clear();
  } else {
    cellColors_[Key(col, row)] = {background, text};
  }
  Changed(kChangedColors);
}

void GridModel::GetColors(int32_t col, int32_t row, GridRgb& background, GridRgb& text) const {
  background = colors_.cellBack;
  text = colors_.cellText;
  if (cellColors_.empty()) return;
  // The most exact entry wins: the cell's own, then its column's, then its row's. A cell in a
  // coloured column and a coloured row takes the column's colours.
  for (uint64_t k : {Key(col, row), Key(col, kAll), Key(kAll, row)}) {
    auto it = cellColors_.find(k);
    if (it != cellColors_.end()) {
      background = it->second.first;
      text = it->second.second;
      return;
    }
  }
}

void GridModel::SetBackColors(GridRgb desktop, GridRgb workspace) {
  colors_.desktop = desktop;
  colors_.workspace = workspace;
  Changed(kChangedColors);
}

void GridModel::SetGridColor(GridRgb color) {
  colors_.grid = color;
  Changed(kChangedColors);
}

void GridModel::SetLockColors(GridRgb background, GridRgb text) {
  colors_.lockBack = background;
  colors_.lockText = text;
  Changed(kChangedColors);
}

void GridModel::SetHeaderColors(GridRgb face, GridRgb text, GridRgb shadow, GridRgb highlight) {
  colors_.face = face;
  colors_.faceText = text;
  colors_.shadow = shadow;
  colors_.highlight = highlight;
  Changed(kChangedColors);
}

void GridModel::SetGridStyle(int16_t style) {
  gridStyle_ = style;
  Changed(kChangedColors);
}

// ---- data requests

void GridModel::PrepareWindow() {
  // A nested call returns at once, because the outer loop picks up whatever has been queued
  // meanwhile. Without an owner nobody can answer, so the queue is dropped.
  if (preparing_ || !owner_) {
    if (!owner_) pending_.clear();
    return;
  }
  preparing_ = true;
  struct Done {
    // The destructor releases the held changes on each way out, also when the owner throws.
    // preparing_ is reset first, so that ModelChanged may lead to another run.
    GridModel* m;
    ~Done() {
      m->preparing_ = false;
      if (m->heldChanges_ && m->switches_[kSwitchRedraw] != 0) {
        unsigned held = m->heldChanges_;
        m->heldChanges_ = 0;
        m->ModelChanged(held);
      }
    }
  } done{this};
  // The queue is read afresh on each turn, since the owner may scroll or refresh while it answers.
  // Header requests are taken before others.
  while (!pending_.empty()) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [](const Pending& p) { return p.kind == kRequestHeaders; });
    if (it == pending_.end()) it = pending_.begin();
    Pending p = *it;
    // Copied and removed before the owner is called, because its answer may change the queue and
    // make the iterator invalid.
    pending_.erase(it);
    DataRequestRecord rec;
    rec.firstCol = p.block.firstCol;
    rec.colCount = p.block.lastCol - p.block.firstCol + 1;
    rec.firstRow = p.block.firstRow;
    rec.rowCount = p.block.lastRow - p.block.firstRow + 1;
    rec.kind = p.kind;
    owner_->GridDataRequest(rec);
  }
}

bool GridModel::IsNumberCell(int32_t col, int32_t row) const {
  const Cell* cell = FindCell(col, row);
  return cell && cell->kind == Cell::Float;
}

void GridModel::DisplayText(int32_t col, int32_t row, std::string& out) const {
  out.clear();
  const Cell* cell = FindCell(col, row);
  if (!cell || cell->kind == Cell::Empty) {
    char buf[16];
    // Header cells without content show their own number, so an owner need not supply plain row
    // and column numbers. Ten digits and the end mark fit the buffer.
    if (col == kHeader && row >= 1) {
      std::snprintf(buf, sizeof buf, "%d", row);
      out = buf;
    } else if (row == kHeader && col >= 1) {
      std::snprintf(buf, sizeof buf, "%d", col);
      out = buf;
    }
    return;
  }
  if (cell->kind == Cell::Text) {
    out = cell->text;
    return;
  }
  const CellType* t = GetCellType(col, row);
  if (t && t->kind == CellType::Float && t->display) {
    t->display(cell->value, t->fieldLength, t->decimals, t->format, false, out);
  } else {
    char buf[32];
    // Fifteen digits hide binary rounding: 0.1 shows as 0.1. The editor uses seventeen, so that an
    // unchanged number survives the round trip.
    std::snprintf(buf, sizeof buf, "%.15g", cell->value);
    out = buf;
  }
}

bool GridModel::Sel::Has(int32_t col, int32_t row) const {
  // kAll in the first bound opens that axis completely, and the second bound is then not looked
  // at.
  return (c1 == kAll || (col >= c1 && col <= c2)) && (r1 == kAll || (row >= r1 && row <= r2));
}

bool GridModel::IsSelected(int32_t col, int32_t row) const {
  if (sel_.Has(col, row)) return true;
  for (const auto& s : extraSel_)
    if (s.Has(col, row)) return true;
  return false;
}

// Tests the columns alone, so a column counts as selected when just some of its rows are;
// IsRowSelected does the same for rows.
bool GridModel::IsColumnSelected(int32_t col) const {
  auto has = [&](const Sel& s) { return s.c1 == kAll || (col >= s.c1 && col <= s.c2); };
  return has(sel_) || std::any_of(extraSel_.begin(), extraSel_.end(), has);
}

bool GridModel::IsRowSelected(int32_t row) const {
  auto has = [&](const Sel& s) { return s.r1 == kAll || (row >= s.r1 && row <= s.r2); };
  return has(sel_) || std::any_of(extraSel_.begin(), extraSel_.end(), has);
}

size_t GridModel::HeldCellCount() const {
  return window_.cells.size() + (print_ ? print_->cells.size() : 0);
}

// ---- keys

void GridModel::KeyDown(const GridKey& key) {
  if (owner_ && owner_->GridKeyDown(key)) return;
  DefaultKeyDown(key);
}

void GridModel::DefaultKeyDown(const GridKey& key) {
  const bool shift = key.modifiers & Qt::ShiftModifier;
  const bool ctrl = key.modifiers & Qt::ControlModifier;
  const bool alt = key.modifiers & Qt::AltModifier;
  // Compared as unsigned, since the bytes of a UTF-8 character are 0x80 or more and would be
  // negative in a signed char. Control characters and 0x7F are not text.
  const bool printable =
      !key.text.empty() && !ctrl && !alt && static_cast<unsigned char>(key.text[0]) >= 0x20 &&
      key.text[0] != 0x7F;
  // While a cell is edited, moving keys commit first and then step; after a refused value
  // CommitEdit does not step, and the editor stays open.
  if (edit_.active) {
    switch (key.key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: CommitEdit(enterAction_); return;
      case Qt::Key_Tab: CommitEdit(EnterAction::Right); return;
      case Qt::Key_Backtab: CommitEdit(EnterAction::Left); return;
      case Qt::Key_Up: CommitEdit(EnterAction::Up); return;
      case Qt::Key_Down: CommitEdit(EnterAction::Down); return;
      case Qt::Key_Escape: CancelEdit(); return;
      case Qt::Key_Backspace:
        PopUtf8(edit_.text);
        Changed(kChangedEditor);
        return;
      default:
        if (printable) {
          const CellType* t = GetCellType(edit_.col, edit_.row);
          // Typing that would pass the limit is ignored as a whole, so a character of several
          // bytes is never added in part.
          if (t && t->kind == CellType::Text && t->fieldLength > 0 &&
              edit_.text.size() + key.text.size() > static_cast<size_t>(t->fieldLength))
            return;
          edit_.text += key.text;
          Changed(kChangedEditor);
        }
        return;
    }
  }
  switch (key.key) {
    case Qt::Key_Left: StepActive(EnterAction::Left, false, shift); return;
    case Qt::Key_Right: StepActive(EnterAction::Right, false, shift); return;
    case Qt::Key_Up: StepActive(EnterAction::Up, false, shift); return;
    case Qt::Key_Down: StepActive(EnterAction::Down, false, shift); return;
    case Qt::Key_Tab: StepActive(EnterAction::Right, false, false); return;
    case Qt::Key_Backtab: StepActive(EnterAction::Left, false, false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: StepActive(enterAction_, false, false); return;
    case Qt::Key_Home:
      MoveActive(1, ctrl ? 1 : (shift ? selEndRow_ : activeRow_), shift, false);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      int page = 0;
      for (const auto& r : winRows_)
        if (r.y + r.height <= viewHeight_) ++page;
      page = std::max(page, 1);
      int64_t step = key.key == Qt::Key_PageDown ? page : -page;
      int32_t from = shift ? selEndRow_ : activeRow_;
      // The view moves first and the cell follows by the same step, so the cell keeps its place on
      // the screen where the sheet's ends allow it.
      SetTopLeft(left_, Clamp32(int64_t(top_) + step, 1, kMaxRows));
      MoveActive(shift ? selEndCol_ : activeCol_, Clamp32(int64_t(from) + step, 1, kMaxRows),
                 shift, false);
      return;
    }
    case Qt::Key_F2: StartEdit(false, {}); return;
    default:
      if (printable) StartEdit(true, key.text);
      return;
  }
}

void GridModel::StepActive(EnterAction direction, bool afterEdit, bool extend) {
  // With extend the step starts from the moving end of the selection, not from the active cell,
  // which stays as the anchor.
  int32_t c = extend ? selEndCol_ : activeCol_, r = extend ? selEndRow_ : activeRow_;
  int32_t n;
  switch (direction) {
    case EnterAction::Left: n = PrevVisibleCol(c - 1); if (n) c = n; break;
    // A result of 0 means there is no visible cell that way, and the position stays. With column 4
    // hidden, a step right from 3 leads to 5.
    case EnterAction::Right: n = c < colCount_ ? NextVisibleCol(c + 1) : 0; if (n) c = n; break;
    case EnterAction::Up: n = PrevVisibleRow(r - 1); if (n) r = n; break;
    case EnterAction::Down: n = r < kMaxRows ? NextVisibleRow(r + 1) : 0; if (n) r = n; break;
    // Returns before MoveActive, so a commit that stays put neither moves nor reports an active
    // cell.
    case EnterAction::Stay: return;
  }
  MoveActive(c, r, extend, afterEdit);
}

void GridModel::MoveActive(int32_t col, int32_t row, bool extend, bool afterEdit) {
  col = Clamp32(col, 1, std::max<int32_t>(1, colCount_));
  row = Clamp32(row, 1, kMaxRows);
  if (extend) {
    selEndCol_ = col;
    selEndRow_ = row;
    // The active cell is one corner and the moving end the other. From cell (3, 5) to (1, 8) the
    // selection covers columns 1 to 3 and rows 5 to 8.
    sel_ = Sel{std::min(activeCol_, col), std::min(activeRow_, row), std::max(activeCol_, col),
               std::max(activeRow_, row)};
    extraSel_.clear();
    ShowCell(col, row, kShowInView);
    Changed(kChangedSelection);
    if (owner_) owner_->GridNotify(kNotifySelectionChanged);
    return;
  }
  // Must come before the active cell changes, so that the owner hears of the edit's end before it
  // hears of the move.
  EndEditForMove();
  activeCol_ = col;
  activeRow_ = row;
  selEndCol_ = col;
  selEndRow_ = row;
  sel_ = Sel{col, row, col, row};
  extraSel_.clear();
  ShowCell(col, row, kShowInView);
  Changed(kChangedSelection);
  if (owner_) {
    ActiveCellRecord rec{activeCol_, activeRow_};
    // The owner learns whether the move followed a commit or plain navigation, and gets the
    // general selection notice after either.
    if (afterEdit)
      owner_->GridActiveCellSet(rec);
    else
      owner_->GridActiveCellMoved(rec);
    owner_->GridNotify(kNotifySelectionChanged);
  }
}

// ---- the cell editor

bool GridModel::StartEdit(bool replace, std::string_view typed) {
  if (edit_.active) return true;
  const int32_t col = activeCol_, row = activeRow_;
  EditBeginRecord rec{col, row, true};
  if (owner_) owner_->GridEditBegins(rec);
  if (!rec.allowed) return false;
  std::string current;
  const Cell* cell = FindCell(col, row);
  const CellType* type = GetCellType(col, row);
  if (cell && cell->kind == Cell::Float) {
    if (type && type->kind == CellType::Float && type->display) {
      type->display(cell->value, type->fieldLength, type->decimals, type->format, true, current);
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.17g", cell->value);
      current = buf;
    }
  } else if (cell && cell->kind == Cell::Text) {
    current = cell->text;
  }
  edit_.active = true;
  edit_.col = col;
  edit_.row = row;
  // CommitEdit compares against this text, so with replace set, typing the same value again counts
  // as no change.
  edit_.original = current;
  edit_.text = replace ? std::string(typed) : current;
  if (type && type->kind == CellType::Text && type->fieldLength > 0 &&
      edit_.text.size() > static_cast<size_t>(type->fieldLength))
    edit_.text.resize(type->fieldLength);
  Changed(kChangedEditor);
  return true;
}

// Writes the edited text to the cell and steps on. It returns false only when the value was
// refused or a refusal is still being shown; the edit then remains open.
bool GridModel::CommitEdit(EnterAction move) {
  if (!edit_.active) return true;
  // A refusal the owner shows may move the focus and ask for the commit again.
  if (committing_) return false;
  const int32_t col = edit_.col, row = edit_.row;
  const bool changed = edit_.text != edit_.original;
  if (changed) {
    const CellType* type = GetCellType(col, row);
    if (type && type->kind == CellType::Float) {
      double v = 0;
      // The cell type's own parser comes first, and its bounds apply to the result of either
      // parser. With a minimum of 0, the text "-1" parses but is refused.
      bool ok = type->parse ? type->parse(edit_.text, v) : DefaultParse(edit_.text, v);
      if (ok && (v < type->minimum || v > type->maximum)) ok = false;
      if (!ok) {
        // A copy, because the owner may change cell types while it shows the refusal, and the
        // pointer would then lead nowhere.
        CellType refusedBy = *type;
        committing_ = true;
        struct Reset {
          bool& flag;
          ~Reset() { flag = false; }
        } reset{committing_};
        if (owner_) owner_->GridEditRefused(col, row, edit_.text, refusedBy);
        return false;
      }
      SetCellFloat(col, row, v);
    } else {
      SetCellText(col, row, edit_.text);
    }
  }
  // Closed before the owner is told and before the step: MoveActive ends any open edit, and would
  // otherwise commit this one again.
  edit_.active = false;
  Changed(kChangedEditor | kChangedCells);
  if (owner_) owner_->GridEditEnds(EditEndRecord{col, row, changed});
  StepActive(move, true, false);
  return true;
}

// The cell needs no restoring, as the typed text lives only in edit_ until a commit.
void GridModel::CancelEdit() {
  if (!edit_.active) return;
  edit_.active = false;
  Changed(kChangedEditor | kChangedCells);
  if (owner_) owner_->GridEditEnds(EditEndRecord{edit_.col, edit_.row, false});
}

// For moves that must not fail: a value the commit refuses is discarded. A mouse press does
// otherwise and stops at the refusal, leaving the editor open.
void GridModel::EndEditForMove() {
  if (edit_.active && !CommitEdit(EnterAction::Stay)) CancelEdit();
}

// ---- mouse

int32_t GridModel::ResizeColumnAt(int x, int y) const {
  if (y >= HeaderHeight() || x < ColPx(kHeader)) return 0;
  for (const auto& c : winCols_)
    if (std::abs(x - (c.x + c.width)) <= kResizeZone) return c.col;
  return 0;
}

// Tells whether the point is on the selection's outline, where a block can be dragged. A selection
// of everything has no outline to take hold of, and whole columns or rows have only their two long
// sides.
bool GridModel::SelectionBorderAt(int x, int y) const {
  if (x < ColPx(kHeader) || y < HeaderHeight() || winCols_.empty() || winRows_.empty()) return false;
  if (sel_.c1 == kAll && sel_.r1 == kAll) return false;
  const int areaBottom = winRows_.back().y + winRows_.back().height;
  const int areaRight = winCols_.back().x + winCols_.back().width;
  int left, right, top, bottom;
  bool vertical = true, horizontal = true;
  if (sel_.c1 == kAll) {
    left = ColPx(kHeader);
    right = areaRight;
    vertical = false;
  } else {
    // Only the horizontal part of the rectangle is used, so any row would do; the tops and bottoms
    // below use column 1 in the same way.
    left = GetCellRect(sel_.c1, 1).left;
    right = GetCellRect(sel_.c2, 1).right;
  }
  if (sel_.r1 == kAll) {
    top = HeaderHeight();
    bottom = areaBottom;
    horizontal = false;
  } else {
    top = GetCellRect(1, sel_.r1).top;
    bottom = GetCellRect(1, sel_.r2).bottom;
  }
  bool inY = y >= top - kBorderZone && y <= bottom + kBorderZone;
  bool inX = x >= left - kBorderZone && x <= right + kBorderZone;
  // Being near a side is not enough: the point must also lie within the selection's height, or the
  // side's extension up and down the grid would count too.
  if (vertical && inY && (std::abs(x - left) <= kBorderZone || std::abs(x - right) <= kBorderZone))
    return true;
  if (horizontal && inX && (std::abs(y - top) <= kBorderZone || std::abs(y - bottom) <= kBorderZone))
    return true;
  return false;
}

GridModel::CursorShape GridModel::CursorAt(int x, int y) const {
  // Tested in the same order as a mouse press, so the cursor shows what the press will do.
  if (ResizeColumnAt(x, y)) return CursorShape::ResizeColumn;
  if (SelectionBorderAt(x, y)) return CursorShape::DragBlock;
  return CursorShape::Arrow;
}

void GridModel::Mouse(const GridMouse& mouse) {
  if (owner_ && owner_->GridMouseEvent(mouse)) return;
  DefaultMouse(mouse);
}

void GridModel::SelectWhole(int32_t col1, int32_t row1, int32_t col2, int32_t row2, bool add) {
  // The present selection is put aside before it is replaced, which is how several separate ranges
  // build up.
  if (add) extraSel_.push_back(sel_);
  Sel s;
  s.c1 = col1 == kAll ? kAll : std::min(col1, col2);
  s.c2 = col1 == kAll ? kAll : std::max(col1, col2);
  s.r1 = row1 == kAll ? kAll : std::min(row1, row2);
  s.r2 = row1 == kAll ? kAll : std::max(row1, row2);
  // Dragging inside one column calls this for each mouse move; an unchanged result is not drawn or
  // reported again.
  bool same = s.c1 == sel_.c1 && s.c2 == sel_.c2 && s.r1 == sel_.r1 && s.r2 == sel_.r2;
  sel_ = s;
  if (!add && !extraSel_.empty()) {
    extraSel_.clear();
    same = false;
  }
  if (same && !add) return;
  Changed(kChangedSelection);
  if (owner_) owner_->GridNotify(kNotifySelectionChanging);
}

void GridModel::DefaultMouse(const GridMouse& m) {
  const bool shift = m.modifiers & Qt::ShiftModifier;
  const bool ctrl = m.modifiers & Qt::ControlModifier;
  int32_t c = 0, r = 0;
  HitTest(m.x, m.y, c, r);
  const bool inHeaderRows = m.y < HeaderHeight();
  const bool inHeaderCol = m.x < ColPx(kHeader);
  switch (m.type) {
    case GridMouse::Press: {
      if (m.button != Qt::LeftButton) return;
      // A refused value stops the press here, so the selection cannot leave the cell while its
      // text is invalid.
      if (edit_.active && !CommitEdit(EnterAction::Stay)) return;
      HitTest(m.x, m.y, c, r);  // the commit may have moved the view
      pressX_ = m.x;
      pressY_ = m.y;
      pressCol_ = c;
      pressRow_ = r;
      pressModifiers_ = m.modifiers;
      if (int32_t rc = ResizeColumnAt(m.x, m.y)) {
        drag_ = Drag::Resize;
        resizeCol_ = rc;
        // The left edge is kept from the press, and each move sets the width to the distance from
        // it. Dragging back to that edge gives 0 and hides the column.
        resizeLeft_ = GetCellRect(rc, kHeader).left;
        return;
      }
      if (inHeaderRows && inHeaderCol) {
        extraSel_.clear();
        sel_ = Sel{kAll, kAll, kAll, kAll};
        Changed(kChangedSelection);
        if (owner_) owner_->GridNotify(kNotifySelectionChanged);
        return;
      }
      const bool add = ctrl && switches_[kSwitchSecondSelection] != 0;
      if (inHeaderRows) {
        if (c < 1) return;
        // With Shift the range runs from the earlier anchor, but only if whole columns are
        // selected already; after a cell or row selection it starts at the pressed column.
        int32_t from = shift && sel_.r1 == kAll && sel_.c1 != kAll ? pressAnchor_ : c;
        if (!shift) pressAnchor_ = c;
        SelectWhole(from, kAll, c, kAll, add);
        drag_ = Drag::Columns;
        return;
      }
      if (inHeaderCol) {
        if (r < 1) return;
        int32_t from = shift && sel_.c1 == kAll && sel_.r1 != kAll ? pressAnchor_ : r;
        if (!shift) pressAnchor_ = r;
        SelectWhole(kAll, from, kAll, r, add);
        drag_ = Drag::Rows;
        return;
      }
      if (SelectionBorderAt(m.x, m.y)) {
        // Nothing is selected yet, as the press may begin a drag of the block. The release makes
        // it a plain click if the mouse did not go far enough.
        drag_ = Drag::MaybeBlock;
        return;
      }
      if (shift) {
        MoveActive(c, r, true, false);
      } else {
        MoveActive(c, r, false, false);
      }
      drag_ = Drag::Cells;
      return;
    }
    case GridMouse::Move: {
      if (!(m.buttons & Qt::LeftButton)) return;
      switch (drag_) {
        case Drag::Resize:
          SetColPixels(resizeCol_, std::max(0, m.x - resizeLeft_));
          return;
        case Drag::Cells:
        case Drag::Columns:
        case Drag::Rows: {
          // Dragging past an edge scrolls one cell a move.
          const GridRect area = GetCellArea();
          if (drag_ != Drag::Rows) {
            if (m.x >= area.right && !winCols_.empty())
              ShowCell(std::min<int64_t>(int64_t(winCols_.back().col) + 1, colCount_), 0, kShowInView);
            else if (m.x < area.left && left_ > 1)
              ShowCell(PrevVisibleCol(left_ - 1), 0, kShowInView);
          }
          if (drag_ != Drag::Columns) {
            if (m.y >= area.bottom && !winRows_.empty())
              ShowCell(0, std::min<int64_t>(int64_t(winRows_.back().row) + 1, kMaxRows), kShowInView);
            else if (m.y < area.top && top_ > 1)
              ShowCell(0, PrevVisibleRow(top_ - 1), kShowInView);
          }
          // The point is pulled back into the cell area, so a pointer outside still picks the cell
          // at the edge. With the area ending at 400, an x of 450 is read as 399.
          HitTest(std::clamp(m.x, area.left, std::max(area.left, area.right - 1)),
                  std::clamp(m.y, area.top, std::max(area.top, area.bottom - 1)), c, r);
          if (drag_ == Drag::Cells) {
            // Moves within the same cell end here, so the owner is told only when the selection
            // changes.
            if (c < 1 || r < 1 || (c == selEndCol_ && r == selEndRow_)) return;
            selEndCol_ = c;
            selEndRow_ = r;
            sel_ = Sel{std::min(activeCol_, c), std::min(activeRow_, r), std::max(activeCol_, c),
                       std::max(activeRow_, r)};
            Changed(kChangedSelection);
            if (owner_) owner_->GridNotify(kNotifySelectionChanging);
          } else if (drag_ == Drag::Columns) {
            if (c >= 1) SelectWhole(pressAnchor_, kAll, c, kAll, false);
          } else {
            if (r >= 1) SelectWhole(kAll, pressAnchor_, kAll, r, false);
          }
          return;
        }
        case Drag::MaybeBlock:
          if (std::abs(m.x - pressX_) + std::abs(m.y - pressY_) >= StartDragDistance()) {
            // Reset before the drag begins, or later moves with the button down would start it
            // again.
            drag_ = Drag::None;
            BeginBlockDrag();
          }
          return;
        case Drag::None:
          return;
      }
      return;
    }
    case GridMouse::Release: {
      if (m.button != Qt::LeftButton) return;
      // Taken and cleared before the owner is called, so that a move arriving during the call
      // finds no drag in progress.
      Drag was = drag_;
      drag_ = Drag::None;
      switch (was) {
        case Drag::Resize:
          // Reported once at the end; during the drag only the layout follows the mouse.
          if (owner_) owner_->GridWidthsChanged(WidthsRecord{resizeCol_, resizeCol_});
          break;
        case Drag::Cells:
        case Drag::Columns:
        case Drag::Rows:
          if (owner_) owner_->GridNotify(kNotifySelectionChanged);
          break;
        case Drag::MaybeBlock:
          // Pressed on the outline and let go without dragging: a plain click.
          if (pressCol_ >= 1 && pressRow_ >= 1)
            MoveActive(pressCol_, pressRow_, pressModifiers_ & Qt::ShiftModifier, false);
          break;
        case Drag::None:
          break;
      }
      return;
    }
    case GridMouse::DoubleClick:
      // The header tests are needed besides the cell numbers, because a double click there must
      // not open the editor.
      if (m.button != Qt::LeftButton || c < 1 || r < 1 || inHeaderRows || inHeaderCol) return;
      if (c != activeCol_ || r != activeRow_) MoveActive(c, r, false, false);
      StartEdit(false, {});
      return;
  }
}

void GridModel::ReportScrollBar(int bar, int code, int position) {
  if (owner_) owner_->GridScrollBar(bar, code, position);
}

// ---- drag and drop

void GridModel::BeginBlockDrag() {
  if (sel_.c1 == kAll && sel_.r1 == kAll) return;
  DragRecord rec;
  if (sel_.r1 == kAll) {
    rec.srcFirstCol = sel_.c1;
    rec.srcLastCol = sel_.c2;
    rec.srcFirstRow = rec.srcLastRow = kAll;
    // How far into the block it was grabbed: columns 3 to 6 taken at 5 give 2. The limits matter
    // because a press on the outline may land just outside the block.
    rec.grabColOffset = Clamp32(int64_t(pressCol_) - sel_.c1, 0, sel_.c2 - sel_.c1);
  } else if (sel_.c1 == kAll) {
    rec.srcFirstRow = sel_.r1;
    rec.srcLastRow = sel_.r2;
    rec.srcFirstCol = rec.srcLastCol = kAll;
    rec.grabRowOffset = Clamp32(int64_t(pressRow_) - sel_.r1, 0, sel_.r2 - sel_.r1);
  } else {
    rec.srcFirstCol = sel_.c1;
    rec.srcLastCol = sel_.c2;
    rec.srcFirstRow = sel_.r1;
    rec.srcLastRow = sel_.r2;
    rec.grabColOffset = Clamp32(int64_t(pressCol_) - sel_.c1, 0, sel_.c2 - sel_.c1);
    rec.grabRowOffset = Clamp32(int64_t(pressRow_) - sel_.r1, 0, sel_.r2 - sel_.r1);
  }
  if (owner_) owner_->GridDragBegins(rec);
  // Takes away an outline that is still shown once the owner's call has returned.
  if (dropOutline_.has_value) {
    dropOutline_.has_value = false;
    Changed(kChangedDrop);
  }
}

void GridModel::DragNotifyAt(DragRecord& rec, int x, int y, bool inside) {
  const bool hadOutline = dropOutline_.has_value;
  dropOutline_.has_value = false;
  // When the drag has left or is scrolling, the target in the record is not touched and no outline
  // is set.
  if (rec.state != kDragLeft && rec.autoScroll == 0) {
    rec.dstFirstCol = rec.dstFirstRow = rec.dstLastCol = rec.dstLastRow = 0;
    int32_t c = 0, r = 0;
    HitTest(x, y, c, r);
    const bool wholeCols = rec.srcFirstRow == kAll;
    const bool wholeRows = !wholeCols && rec.srcLastCol == kAll;
    if (inside && (wholeRows || c >= 1) && (wholeCols || r >= 1)) {
      if (wholeRows) {
        rec.dstFirstCol = rec.dstLastCol = kAll;
      } else {
        // The block is placed so that the grabbed cell stays under the pointer. Columns 3 to 6
        // with an offset of 2, dropped on 10, go to 8 to 11; dropped on column 1, they start at 1
        // and end at 4.
        rec.dstFirstCol = Clamp32(int64_t(c) - rec.grabColOffset, 1, INT32_MAX);
        rec.dstLastCol = Clamp32(int64_t(rec.dstFirstCol) + rec.srcLastCol - rec.srcFirstCol, 1, INT32_MAX);
      }
      if (wholeCols) {
        rec.dstFirstRow = rec.dstLastRow = kAll;
      } else {
        rec.dstFirstRow = Clamp32(int64_t(r) - rec.grabRowOffset, 1, kMaxRows);
        rec.dstLastRow = Clamp32(int64_t(rec.dstFirstRow) + rec.srcLastRow - rec.srcFirstRow, 1, kMaxRows);
      }
      // A drop fills in the target but shows no outline, since the drag is over.
      if (rec.state != kDragDropped) {
        dropOutline_.has_value = true;
        dropOutline_.block = GridBlock{rec.dstFirstCol, rec.dstFirstRow, rec.dstLastCol, rec.dstLastRow};
      }
    }
  }
  // Also signals when the outline has just gone, so that the old one is painted over.
  if (hadOutline || dropOutline_.has_value) Changed(kChangedDrop);
}

// ---- printing

std::vector<GridPage> GridModel::PlanPages(const GridBlock& block, const PrintLayout& layout) const {
  std::vector<GridPage> pages;
  const double s = layout.scale > 0 ? layout.scale : 1;
  const double availW = layout.pageWidth - (layout.rowHeadings ? ColPx(kHeader) * s : 0);
  const double availH = layout.pageHeight - (layout.columnHeadings ? HeaderHeight() * s : 0);
  std::vector<std::pair<int32_t, int32_t>> colBands, rowBands;
  if (!block.Empty()) {
    int32_t c = NextVisibleCol(block.firstCol);
    while (c && c <= block.lastCol) {
      const int32_t first = c;
      int32_t last = c;
      double w = 0;
      // The first column of a band is taken even if it is wider than the page; otherwise the loop
      // would never advance. With 500 free and columns of 200, the bands hold two columns each.
      while (c && c <= block.lastCol && (c == first || w + ColPx(c) * s <= availW)) {
        w += ColPx(c) * s;
        last = c;
        c = c < colCount_ ? NextVisibleCol(c + 1) : 0;
      }
      colBands.emplace_back(first, last);
    }
    int32_t r = NextVisibleRow(block.firstRow);
    while (r && r <= block.lastRow) {
      const int32_t first = r;
      int32_t last = r;
      double h = 0;
      while (r && r <= block.lastRow && (r == first || h + RowPx(r) * s <= availH)) {
        h += RowPx(r) * s;
        last = r;
        r = r < kMaxRows ? NextVisibleRow(r + 1) : 0;
      }
      rowBands.emplace_back(first, last);
    }
  }
  // All rows of the first column band come before the next band, so pages run down and then
  // across.
  for (const auto& cb : colBands)
    for (const auto& rb : rowBands) pages.push_back(GridPage{cb.first, cb.second, rb.first, rb.second});
  // A block without visible cells still gives one page, so callers can count on a first page.
  if (pages.empty()) pages.push_back(GridPage{block.firstCol, block.lastCol, block.firstRow, block.lastRow});
  return pages;
}

// Runs draw with the page's cells available, wherever the window stands. They live in a local
// store and are gone on return, so draw must keep no pointers to them.
void GridModel::WithPageCells(const GridPage& page, const std::function<void()>& draw) {
  Store store;
  store.block = GridBlock{page.firstCol, page.firstRow, page.lastCol, page.lastRow};
  Store* saved = print_;
  print_ = &store;
  struct Restore {
    GridModel* m;
    Store* saved;
    // Puts the previous store back even when the owner or draw throws, so print_ never points at a
    // dead local.
    ~Restore() { m->print_ = saved; }
  } restore{this, saved};
  if (owner_ && page.firstCol <= page.lastCol) {
    // The requests go directly to the owner and not through the queue, because the data must be
    // there before draw runs. Headers are asked for first, as in PrepareWindow.
    DataRequestRecord h;
    h.firstCol = page.firstCol;
    h.colCount = page.lastCol - page.firstCol + 1;
    h.firstRow = kHeader;
    h.rowCount = 2;
    h.kind = kRequestHeaders;
    owner_->GridDataRequest(h);
    if (page.firstRow <= page.lastRow) {
      DataRequestRecord d = h;
      d.firstRow = page.firstRow;
      d.rowCount = page.lastRow - page.firstRow + 1;
      d.kind = kRequestPrint;
      owner_->GridDataRequest(d);
    }
  }
  draw();
}

}  // namespace vexo::spread
