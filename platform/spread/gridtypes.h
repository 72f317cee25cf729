// The spreadsheet control's vocabulary: cell addresses, cell types, the report
// records it hands its owner, the drag and print records, and the owner
// interface through which every report arrives, synchronously, on the UI thread.
#pragma once

#include <Qt>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexo::spread {

// Columns and rows count from 1. The header column and the two header rows
// have fixed negative numbers; -1 in a range means the whole column or row.
constexpr int32_t kHeader = -32767;     // row-number column; column-number row
constexpr int32_t kNameRow = -32766;    // column-name row
constexpr int32_t kAll = -1;
constexpr int32_t kMaxRows = 2147483647;

// Numbered on/off settings. Only these two mean something to the control; the
// others are kept and answered back as they were set.
constexpr int kSwitchRedraw = 8;          // 0: changes are not painted until it is set again
constexpr int kSwitchSecondSelection = 26;// Ctrl+click on a header adds a selection
constexpr int kSwitchCount = 64;

// Where the active cell goes after Enter.
enum class EnterAction : int16_t { Stay = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

// Modes of ShowCell.
enum ShowMode : int16_t {
  kShowTopLeft = 0,   // the cell becomes the first one in view
  kShowPageRight = 6, // the cell's column becomes the first column in view
  kShowPageLeft = 8,  // the cell's column becomes the last column fully in view
  kShowInView = 9,    // scroll as little as needed to show the cell whole
};

// Colours are 0xRRGGBB.
using GridRgb = uint32_t;

// Turns a cell's number into the text shown (forEdit false) or offered to the
// cell editor (forEdit true). The text goes into out, which is reused.
using DisplayCallback = void (*)(double value, int fieldLength, int decimals, char format,
                                 bool forEdit, std::string& out);
// Turns the edited text into a number; false refuses the text.
using ParseCallback = bool (*)(std::string_view text, double& out);

// Alignment bits of a cell type's style.
constexpr uint32_t kAlignCentre = 0x1;
constexpr uint32_t kAlignRight = 0x2;

// A cell's edit type. Float cells hold a double and show it through the
// display callback; text cells hold at most maxLength bytes.
struct CellType {
  enum Kind : uint8_t { Text, Float } kind = Text;
  uint32_t style = 0;
  int fieldLength = 0;   // float: room for the text; text: the longest text
  int decimals = 0;
  double minimum = 0, maximum = 0;
  DisplayCallback display = nullptr;
  ParseCallback parse = nullptr;
  char format = 0;
  bool operator==(const CellType&) const = default;

  int Alignment() const;  // Qt alignment flags from the style bits
};

CellType MakeFloatCellType(uint32_t style, int fieldLength, int decimals, double minimum,
                           double maximum, DisplayCallback display, ParseCallback parse,
                           char format);
CellType MakeTextCellType(uint32_t style, int maxLength);

// Report records. Each belongs to the control and is valid only during the call.
struct EditBeginRecord {   // the user starts editing a cell
  int32_t col = 0, row = 0;
  bool allowed = true;     // set false to keep the editor closed
};
struct EditEndRecord {     // the editor closed
  int32_t col = 0, row = 0;
  bool changed = false;    // the user changed the text
};
struct ActiveCellRecord {
  int32_t col = 0, row = 0;
};
struct WidthsRecord {      // the user dragged column borders
  int32_t firstCol = 0, lastCol = 0;
};
// The control asks for the contents of a block of cells. The owner answers by
// setting cells (SetCellFloat, SetCellText, SetBlockText, ClearCell,
// SetCellType ...) before it returns.
enum RequestKind : int16_t {
  kRequestRows = 1,       // rows that scrolled into view
  kRequestColumns = 2,    // columns that scrolled into view
  kRequestWindow = 3,     // the first fill, or cells a larger window uncovered
  kRequestRefresh = 4,    // cells RefreshBlock asked for again
  kRequestSettings = 5,   // after ReloadColumns: column settings as well as cells
  kRequestPrint = 6,      // cells of a page being printed
  kRequestHeaders = 7,    // the header rows (rows kHeader..kNameRow) of the columns
};
struct DataRequestRecord {
  int32_t firstCol = 0, colCount = 0;
  int32_t firstRow = 0, rowCount = 0;
  int16_t kind = 0;
};

// The drag record: a dragged block of cells. The source fields are filled by
// the control when the user starts dragging a selection; the destination
// fields by the control under the cursor, when it is told where the drag is
// (SpreadGrid::DragNotify). The record stays in this process, so its layout
// is this process's own; the fields and their order are the block's.
struct DragRecord {
  int32_t srcFirstCol = 0;
  int32_t srcFirstRow = 0;   // -1: whole columns are dragged
  int32_t srcLastCol = 0;    // -1: whole rows are dragged
  int32_t srcLastRow = 0;
  // The control's own: the cell of the block that was grabbed, as offsets from
  // the block's first cell, so the destination follows the grab point.
  int32_t grabColOffset = 0;
  int32_t grabRowOffset = 0;
  int16_t state = 0;         // 0 entered, 1 over, 2 left, 3 dropped
  int32_t dstFirstCol = 0;   // 0: no destination
  int32_t dstFirstRow = 0;   // 0: no destination
  int32_t dstLastCol = 0;
  int32_t dstLastRow = 0;
  int16_t cursorX = 0;       // screen coordinates
  int16_t cursorY = 0;
  void* sourceSheet = nullptr;  // set by the owner that starts the drag
  uint16_t autoScroll = 0;   // 1 left, 2 right, 4 up, 8 down while a scroll step is announced
};
enum DragState : int16_t { kDragEntered = 0, kDragOver = 1, kDragLeft = 2, kDragDropped = 3 };

// What to print and how.
struct PrintRecord {
  int16_t gridLines = 0;
  int16_t border = 0;          // a frame around the printed block
  int16_t columnHeadings = 0;
  int16_t rowHeadings = 0;
  int16_t kind = 0;            // 2: the block; 4 or 6: pages firstPage..lastPage of the block
  int32_t firstCol = 0, firstRow = 0, lastCol = 0, lastRow = 0;
  uint16_t firstPage = 0, lastPage = 0;
  float leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;  // inches
};
enum PrintKind : int16_t { kPrintBlock = 2, kPrintEmpty = 4, kPrintPages = 6 };

// Notifications (the codes the owner receives through GridNotify).
enum GridNotification : int {
  kNotifySelectionChanged = 0x36,   // a selection is complete (button up, key)
  kNotifySelectionChanging = 0x37,  // the selection changed while the user extends it
  kNotifyTopRowChanged = 0x3D,
  kNotifyLeftColChanged = 0x3E,
  kNotifyTopLeftChanged = 0x3F,
};

// Scroll-bar codes the owner receives.
enum ScrollCode : int {
  kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3,
  kScrollThumbPosition = 4, kScrollThumbTrack = 5, kScrollTop = 6, kScrollBottom = 7,
  kScrollEnd = 8,
};
enum ScrollBar : int { kHorizontal = 0, kVertical = 1 };

struct GridKey {
  int key = 0;                       // Qt::Key
  Qt::KeyboardModifiers modifiers;
  std::string text;                  // UTF-8 text the key produces, if any
};
struct GridMouse {
  enum Type { Press, Release, DoubleClick, Move } type = Press;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons buttons;
  Qt::KeyboardModifiers modifiers;
  int x = 0, y = 0;                  // client coordinates of the grid
};

// The owner of a grid: it supplies the cells and hears what the user did.
// Key and mouse handlers run before the control's own handling; answering
// true means handled (the owner may have run the control's handling itself
// through DefaultKeyDown or DefaultMouse).
class GridOwner {
 public:
  virtual ~GridOwner() = default;
  virtual bool GridDataRequest(const DataRequestRecord&) { return true; }
  virtual void GridEditBegins(EditBeginRecord&) {}
  virtual void GridEditEnds(const EditEndRecord&) {}
  // The user moved the active cell; the selection is that one cell.
  virtual void GridActiveCellMoved(const ActiveCellRecord&) {}
  // The control moved the active cell after an edit (the Enter action).
  virtual void GridActiveCellSet(const ActiveCellRecord&) {}
  virtual void GridWidthsChanged(const WidthsRecord&) {}
  // The user started dragging a selection. The drag runs inside this call.
  virtual void GridDragBegins(DragRecord&) {}
  // A typed value the cell type does not take (not a number, or outside the
  // type's range); the editor stays open.
  virtual void GridEditRefused(int32_t col, int32_t row, const std::string& text,
                               const CellType& type) {}
  virtual void GridNotify(int code) {}
  virtual bool GridKeyDown(const GridKey&) { return false; }
  virtual bool GridMouseEvent(const GridMouse&) { return false; }
  virtual void GridScrollBar(int bar, int code, int position) {}
};

}  // namespace vexo::spread
