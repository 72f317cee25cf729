// The spreadsheet control without its window: every operation, the layout of
// the cells on screen, the active cell and selections, the cell editor's
// state, the default handling of keys and mouse, and the cell store.
//
// The control holds only the cells in view. When the view moves it forgets
// the cells that left it and asks its owner for the ones that came in, in
// blocks (GridOwner::GridDataRequest, from PrepareWindow). A sheet of any
// length therefore costs the control what is on screen and nothing more.
// SpreadGrid puts this model in a window; tests and benchmarks drive it alone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridtypes.h"

namespace vexo::spread {

struct GridRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const GridRect&) const = default;
};

// A block of cells by number; empty when first > last in either direction.
struct GridBlock {
  int32_t firstCol = 1, firstRow = 1, lastCol = 0, lastRow = 0;
  bool Empty() const { return firstCol > lastCol || firstRow > lastRow; }
  bool HasCol(int32_t c) const { return c >= firstCol && c <= lastCol; }
  bool HasRow(int32_t r) const { return r >= firstRow && r <= lastRow; }
  bool operator==(const GridBlock&) const = default;
};

// One printed page: the columns and rows on it.
struct GridPage {
  int32_t firstCol = 0, lastCol = 0, firstRow = 0, lastRow = 0;
};

class GridModel {
 public:
  GridModel();
  virtual ~GridModel();
  GridModel(const GridModel&) = delete;
  GridModel& operator=(const GridModel&) = delete;

  void SetOwner(GridOwner* owner) { owner_ = owner; }
  GridOwner* Owner() const { return owner_; }

  // ---- geometry of the window (pixels); SpreadGrid keeps these in step
  void SetViewportSize(int width, int height);
  void SetCharWidth(int pixels);          // average character width of the cell font
  void SetDefaultRowHeight(int pixels);
  int CharWidth() const { return charWidth_; }
  int ViewportWidth() const { return viewWidth_; }
  int ViewportHeight() const { return viewHeight_; }

  // ---- the control's operations
  void SetColCount(int32_t count);
  int32_t GetColCount() const { return colCount_; }
  void SetSwitch(int number, int16_t value);
  int16_t GetSwitch(int number) const;

  void SetCellText(int32_t col, int32_t row, std::string_view text);
  bool GetCellText(int32_t col, int32_t row, std::string& out) const;
  // Texts separated by CR LF fill the block row by row, left to right.
  void SetBlockText(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow,
                    std::string_view texts);
  void SetCellFloat(int32_t col, int32_t row, double value);
  bool GetCellFloat(int32_t col, int32_t row, double& out) const;
  void ClearCell(int32_t col, int32_t row);
  // Row kAll: the whole column.
  void SetCellType(int32_t col, int32_t row, const CellType& type);
  void SetBlockCellType(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow,
                        const CellType& type);
  // The type the cell is edited with, or null for plain text.
  const CellType* GetCellType(int32_t col, int32_t row) const;

  void SetColWidth(int32_t col, double characters);
  double GetColWidth(int32_t col) const;
  void SetDefaultColWidth(double characters);
  double GetDefaultColWidth() const { return defaultChars_; }
  void SetColPixels(int32_t col, int pixels);  // 0 hides the column
  int GetColPixels(int32_t col) const;
  void SetRowPixels(int32_t row, int pixels);  // 0 hides the row
  int GetRowPixels(int32_t row) const;

  bool GetActiveCell(int32_t& col, int32_t& row) const;
  void SetActiveCell(int32_t col, int32_t row);
  // Corners; kAll in a corner means whole rows or whole columns.
  void GetSelection(int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const;
  void SetSelection(int32_t col1, int32_t row1, int32_t col2, int32_t row2);

  void GetTopLeft(int32_t* col, int32_t* row) const;
  void GetBottomRight(int32_t* col, int32_t* row) const;
  int GetVisibleRowCount() const { return static_cast<int>(winRows_.size()); }
  void GetExtent(int32_t& cols, int32_t& rows) const;
  GridRect GetCellArea() const;
  int32_t GetLastRowInRect(int32_t col, int32_t row, const GridRect& rect) const;
  GridRect GetCellRect(int32_t col, int32_t row) const;
  void HitTest(int x, int y, int32_t& col, int32_t& row) const;
  void ShowCell(int32_t col, int32_t row, int mode);
  void ShowActiveCell(int mode);
  bool IsCellVisible(int32_t col, int32_t row, bool whole) const;
  // Forgets the cells of the block and asks for them again; rows kHeader and
  // kNameRow address the header rows, kAll everything.
  void RefreshBlock(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow);
  // After the owner's columns changed shape: 2 forgets every cell, type and
  // header text in view, 1 asks for them again with their settings.
  void SetOptionE(int stage);
  void SetEnterAction(EnterAction action) { enterAction_ = action; }
  EnterAction GetEnterAction() const { return enterAction_; }

  void SetColors(int32_t col, int32_t row, GridRgb background, GridRgb text);
  void GetColors(int32_t col, int32_t row, GridRgb& background, GridRgb& text) const;
  void SetBackColors(GridRgb desktop, GridRgb workspace);
  void SetGridColor(GridRgb color);
  void SetLockColors(GridRgb background, GridRgb text);
  void SetHeaderColors(GridRgb face, GridRgb text, GridRgb shadow, GridRgb highlight);
  void SetGridStyle(int16_t style);
  int16_t GetGridStyle() const { return gridStyle_; }

  struct Colors {
    GridRgb cellBack = 0xFFFFFF, cellText = 0x000000;
    GridRgb desktop = 0x808080, workspace = 0xC0C0C0;
    GridRgb grid = 0x7F7F7F;
    GridRgb lockBack = 0xFFFFFF, lockText = 0x808080;
    GridRgb face = 0xE0E0E0, faceText = 0x000000, shadow = 0x808080, highlight = 0xFFFFFF;
  };
  const Colors& GetColorsTable() const { return colors_; }

  // ---- input: the owner sees each key and mouse event first
  void KeyDown(const GridKey& key);
  void DefaultKeyDown(const GridKey& key);
  void Mouse(const GridMouse& mouse);
  void DefaultMouse(const GridMouse& mouse);
  // The scroll bars (SpreadGrid's) and the wheel report to the owner.
  void ReportScrollBar(int bar, int code, int position);

  enum class CursorShape { Arrow, ResizeColumn, DragBlock };
  CursorShape CursorAt(int x, int y) const;

  // ---- the cell editor
  bool IsEditing() const { return edit_.active; }
  int32_t EditCol() const { return edit_.col; }
  int32_t EditRow() const { return edit_.row; }
  const std::string& EditText() const { return edit_.text; }
  void SetEditText(std::string_view text) { edit_.text = text; }
  // Opens the editor on the active cell, with the typed text replacing the
  // cell's or (typed empty and replace false) with the cell's own text.
  bool StartEdit(bool replace, std::string_view typed);
  // Stores the text and closes the editor, then moves the active cell. False
  // when the cell type refuses the text; the editor stays open.
  bool CommitEdit(EnterAction move);
  void CancelEdit();

  // ---- drag and drop of blocks
  // The control's part of a drag notification: with the cursor at client
  // (x, y) it fills the destination and shows where the block would land.
  void DragNotifyAt(DragRecord& record, int x, int y, bool inside);
  bool HasDropOutline() const { return dropOutline_.has_value; }
  GridBlock DropOutline() const { return dropOutline_.block; }

  // ---- what the window shows
  struct ColPos { int32_t col; int x, width; };
  struct RowPos { int32_t row; int y, height; };
  const std::vector<ColPos>& WindowCols() const { return winCols_; }
  const std::vector<RowPos>& WindowRows() const { return winRows_; }
  // Asks the owner for every cell in view it does not hold yet.
  void PrepareWindow();
  bool HasPendingRequests() const { return !pending_.empty(); }
  // The text a cell shows, through its type's display callback.
  void DisplayText(int32_t col, int32_t row, std::string& out) const;
  // Whether the cell holds a number (set with SetCellFloat), not a text.
  bool IsNumberCell(int32_t col, int32_t row) const;
  bool IsSelected(int32_t col, int32_t row) const;
  bool IsColumnSelected(int32_t col) const;
  bool IsRowSelected(int32_t row) const;
  size_t HeldCellCount() const;  // cells the control holds now

  // ---- printing, headless half: the pages a block takes
  struct PrintLayout {
    double scale = 1;            // device pixels per screen pixel
    int pageWidth = 0, pageHeight = 0;  // printable area in device pixels, margins removed
    bool columnHeadings = false, rowHeadings = false;
  };
  std::vector<GridPage> PlanPages(const GridBlock& block, const PrintLayout& layout) const;
  // Gets the cells of a page from the owner into a store of their own, calls
  // draw, and forgets them again; the window's cells are left alone.
  void WithPageCells(const GridPage& page, const std::function<void()>& draw);

 protected:
  // What changed, for the window that shows the model.
  enum Change : unsigned {
    kChangedCells = 1, kChangedLayout = 2, kChangedSelection = 4, kChangedEditor = 8,
    kChangedDrop = 16, kChangedColors = 32,
  };
  virtual void ModelChanged(unsigned changes) {}
  virtual int StartDragDistance() const { return 4; }

 private:
  struct Cell {
    enum Kind : uint8_t { Empty, Text, Float } kind = Empty;
    double value = 0;
    std::string text;
  };
  // Non-overlapping row intervals of one column, each with a type.
  using TypeIntervals = std::map<int32_t, std::pair<int32_t, CellType>>;
  struct Store {
    GridBlock block;  // the data cells it may hold (plus their header cells)
    std::unordered_map<uint64_t, Cell> cells;
    std::map<int32_t, CellType> columnTypes;
    std::map<int32_t, TypeIntervals> blockTypes;
    bool Holds(int32_t col, int32_t row, bool corners) const;
    void Clip(const GridBlock& to);
  };
  struct Sel {
    int32_t c1 = 1, r1 = 1, c2 = 1, r2 = 1;  // kAll: whole
    bool Has(int32_t col, int32_t row) const;
  };
  struct Pending {
    GridBlock block;
    int16_t kind;
  };
  struct Width {
    double chars = 0;
    int pixels = 0;
  };

  static uint64_t Key(int32_t col, int32_t row) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(col)) << 32) | static_cast<uint32_t>(row);
  }
  Store* StoreFor(int32_t col, int32_t row);
  const Store* StoreFor(int32_t col, int32_t row) const;
  const Cell* FindCell(int32_t col, int32_t row) const;
  Cell* CellForWrite(int32_t col, int32_t row);
  static void SetTypeInterval(TypeIntervals& intervals, int32_t first, int32_t last,
                              const CellType& type);
  void ApplyType(Store& store, int32_t firstCol, int32_t firstRow, int32_t lastCol,
                 int32_t lastRow, const CellType& type);
  const CellType* TypeIn(const Store& store, int32_t col, int32_t row) const;

  int PixelsFor(double chars) const;
  int ColPx(int32_t col) const;
  int RowPx(int32_t row) const;
  int HeaderHeight() const { return RowPx(kHeader) + RowPx(kNameRow); }
  int32_t NextVisibleCol(int32_t col) const;
  int32_t NextVisibleRow(int32_t row) const;
  int32_t PrevVisibleCol(int32_t col) const;
  int32_t PrevVisibleRow(int32_t row) const;
  int32_t LeftForLastCol(int32_t col) const;
  int32_t TopForLastRow(int32_t row) const;
  void Relayout();
  void SetTopLeft(int32_t col, int32_t row);
  void Changed(unsigned changes);
  void EndEditForMove();

  void MoveActive(int32_t col, int32_t row, bool extend, bool afterEdit);
  void StepActive(EnterAction direction, bool afterEdit, bool extend);
  void SelectWhole(int32_t col1, int32_t row1, int32_t col2, int32_t row2, bool add);
  bool SelectionBorderAt(int x, int y) const;
  int32_t ResizeColumnAt(int x, int y) const;
  void BeginBlockDrag();

  GridOwner* owner_ = nullptr;
  int viewWidth_ = 0, viewHeight_ = 0;
  int charWidth_ = 7;
  int defaultRowPx_ = 20;
  int headerColPx_ = 48;
  int32_t colCount_ = 26;
  int16_t switches_[kSwitchCount] = {};
  double defaultChars_ = 10;
  std::map<int32_t, Width> widths_;
  std::map<int32_t, int> rowPx_;
  Colors colors_;
  std::map<uint64_t, std::pair<GridRgb, GridRgb>> cellColors_;
  int16_t gridStyle_ = 7;
  EnterAction enterAction_ = EnterAction::Down;

  int32_t left_ = 1, top_ = 1;
  std::vector<ColPos> winCols_;
  std::vector<RowPos> winRows_;

  Store window_;
  Store* print_ = nullptr;
  GridBlock loaded_;          // cells already held or already queued
  int32_t headersFirst_ = 1, headersLast_ = 0;  // columns whose header cells are held or queued
  std::vector<Pending> pending_;
  bool preparing_ = false;
  bool committing_ = false;
  unsigned heldChanges_ = 0;   // changes not yet shown while redraw is off

  int32_t activeCol_ = 1, activeRow_ = 1;
  Sel sel_;
  int32_t selEndCol_ = 1, selEndRow_ = 1;  // the corner a Shift move extends
  int32_t pressAnchor_ = 1;                // header a Shift+click extends from
  std::vector<Sel> extraSel_;

  struct Edit {
    bool active = false;
    int32_t col = 0, row = 0;
    std::string original, text;
  } edit_;

  enum class Drag { None, Cells, Columns, Rows, Resize, MaybeBlock } drag_ = Drag::None;
  int pressX_ = 0, pressY_ = 0;
  int32_t pressCol_ = 0, pressRow_ = 0;
  int32_t resizeCol_ = 0;
  int resizeLeft_ = 0;
  Qt::KeyboardModifiers pressModifiers_;

  struct {
    bool has_value = false;
    GridBlock block;
  } dropOutline_;
};

}  // namespace vexo::spread
