// The control without a window: what it asks its owner for, what it holds,
// how keys, clicks, edits and drags change it, and the pages it plans.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gridmodel.h"

using namespace vexo::spread;

namespace {

// Geometry of every fixture: 400 x 300 pixels, characters 7 pixels wide, rows
// 20 high, a 48-pixel header column and two 20-pixel header rows. Columns of
// 10 characters are 76 pixels: 5 columns in view (the fifth partly), 13 rows.
constexpr int kWidth = 400, kHeight = 300;

// The string starts empty, so a cell for which DisplayText writes nothing reads as "". Tests rely
// on this to see that a cell was forgotten or never filled.
std::string Text(const GridModel& m, int32_t c, int32_t r) {
  std::string s;
  m.DisplayText(c, r, s);
  return s;
}

// An owner that answers data requests with col * 1000 + row (rows up to
// `length`) and keeps a log of every report in the order it came.
struct Recorder : GridOwner {
  // Must be set before the model asks for data, because GridDataRequest answers by writing back
  // through it.
  GridModel* m = nullptr;
  // Lowering it makes a column look shorter: later requests get no values for rows past it, while
  // cells already delivered stay as they are.
  int32_t length = kMaxRows;
  std::vector<DataRequestRecord> requests;
  std::vector<std::string> log;
  std::vector<DragRecord> drags;
  bool refuseEdits = false;
  EnterAction setActionAtEnd = EnterAction::Down;
  bool jumpAtEnd = false;

  // Takes long arguments so that %ld matches whatever integer type a record field has. Arguments
  // the format does not use are ignored, and text over 95 characters is cut.
  void Log(const char* fmt, long a = 0, long b = 0, long c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    log.push_back(buf);
  }
  // Answers while the request is still running by setting cells on the model. A header request
  // gets just the name row; other kinds get numbers that show their origin, so column 3, row 501
  // holds 3501.
  bool GridDataRequest(const DataRequestRecord& r) override {
    requests.push_back(r);
    for (int32_t c = r.firstCol; c < r.firstCol + r.colCount; ++c) {
      if (r.kind == kRequestHeaders) {
        m->SetCellText(c, kNameRow, "name" + std::to_string(c));
        continue;
      }
      // Rows past length are skipped without an error, so they stay empty in the model although
      // they were requested.
      for (int32_t row = r.firstRow; row < r.firstRow + r.rowCount && row <= length; ++row)
        m->SetCellFloat(c, row, c * 1000.0 + row);
    }
    return true;
  }
  void GridEditBegins(EditBeginRecord& r) override {
    Log("begin %ld %ld", r.col, r.row);
    if (refuseEdits) r.allowed = false;
  }
  void GridEditEnds(const EditEndRecord& r) override {
    Log("end %ld %ld %ld", r.col, r.row, r.changed);
    // Runs at the end of every edit, before the control has moved the active cell. That lets a
    // test check whether the move uses this late value or the one set earlier.
    m->SetEnterAction(setActionAtEnd);
    if (jumpAtEnd) m->SetActiveCell(1, r.row + 1);
  }
  void GridActiveCellMoved(const ActiveCellRecord& r) override { Log("moved %ld %ld", r.col, r.row); }
  void GridActiveCellSet(const ActiveCellRecord& r) override { Log("set %ld %ld", r.col, r.row); }
  void GridWidthsChanged(const WidthsRecord& r) override { Log("widths %ld %ld", r.firstCol, r.lastCol); }
  void GridDragBegins(DragRecord& r) override { drags.push_back(r); }
  // Builds the line from strings instead of using Log, whose fixed buffer would cut a long typed
  // text.
  void GridEditRefused(int32_t c, int32_t r, const std::string& text, const CellType&) override {
    log.push_back("refused " + std::to_string(c) + " " + std::to_string(r) + " " + text);
  }
  void GridNotify(int code) override { Log("notify %lx", code); }
  // Adds up rows, not cells: a request for 5 columns by 13 rows counts as 13. Header requests are
  // left out, as their rows are not data.
  size_t RowsAsked() const {
    size_t n = 0;
    for (const auto& r : requests)
      if (r.kind != kRequestHeaders) n += size_t(r.rowCount);
    return n;
  }
};

class Grid : public ::testing::Test {
 protected:
  // The owner gets its model pointer before it is attached, and the viewport size is set before
  // PrepareWindow, which needs it to know which cells are in view. Every test starts with this
  // first fill already in the request list.
  void SetUp() override {
    owner.m = &m;
    m.SetOwner(&owner);
    m.SetColCount(16000);
    m.SetViewportSize(kWidth, kHeight);
    m.PrepareWindow();
  }
  void Key(int key, Qt::KeyboardModifiers mods = {}, std::string text = {}) {
    m.KeyDown(GridKey{key, mods, text});
  }
  // Sends one key event per byte with key code 0, so the model has just the text to go by. Plain
  // ASCII is assumed, since a multi-byte character would be split.
  void Type(const std::string& s) {
    for (char ch : s) Key(0, {}, std::string(1, ch));
  }
  // Follows Qt's convention: a move has no button of its own but reports the left one as held, and
  // a release names the left button while none is held any more. A Move sent here is therefore
  // always a drag.
  void Mouse(GridMouse::Type type, int x, int y, Qt::KeyboardModifiers mods = {}) {
    GridMouse e;
    e.type = type;
    e.button = type == GridMouse::Move ? Qt::NoButton : Qt::LeftButton;
    e.buttons = type == GridMouse::Release ? Qt::NoButton : Qt::LeftButton;
    e.modifiers = mods;
    e.x = x;
    e.y = y;
    m.Mouse(e);
  }
  // The middle of a cell in client coordinates.
  std::pair<int, int> At(int32_t c, int32_t r) {
    // Aiming at the middle keeps clear of column borders and the selection outline, where a press
    // would start a resize or a drag instead of a plain click.
    GridRect rc = m.GetCellRect(c, r);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  void Click(int32_t c, int32_t r, Qt::KeyboardModifiers mods = {}) {
    auto [x, y] = At(c, r);
    Mouse(GridMouse::Press, x, y, mods);
    Mouse(GridMouse::Release, x, y, mods);
  }
  GridModel m;
  Recorder owner;
};

// A float type with three decimals that accepts -100 to 100. The fixture's own values, such as
// 3003, lie outside that range but are stored through SetCellFloat; the tests show the limit
// acting on typed input.
CellType Numbers() {
  return MakeFloatCellType(
      kAlignRight, 32, 3, -100, 100,
      [](double v, int, int decimals, char, bool edit, std::string& out) {
        char buf[64];
        // The text offered for editing drops trailing zeros: 2002 is edited as "2002" but
        // displayed as "2002.000".
        if (edit)
          std::snprintf(buf, sizeof buf, "%g", v);
        else
          std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        out = buf;
      },
      [](std::string_view t, double& out) {
        // strtod needs a terminated string, which a string_view does not promise, hence the copy.
        std::string s(t);
        char* end = nullptr;
        out = std::strtod(s.c_str(), &end);
        // The whole text must be used up, so "42x" is rejected. An empty text is caught
        // separately, because strtod would stop at its end and pass the second check.
        return !s.empty() && *end == 0;
      },
      'F');
}

}  // namespace

// The 48-pixel header column leaves 352 pixels, which is four whole 76-pixel columns and part of a
// fifth. The 40 pixels of header rows leave 260, exactly 13 rows. The partly shown column is
// requested like the others.
TEST_F(Grid, FirstFillAsksForTheHeadersThenTheCellsInView) {
  ASSERT_EQ(owner.requests.size(), 2u);
  const auto& h = owner.requests[0];
  EXPECT_EQ(h.kind, kRequestHeaders);
  EXPECT_EQ(h.firstCol, 1);
  EXPECT_EQ(h.colCount, 5);
  EXPECT_EQ(h.firstRow, kHeader);
  EXPECT_EQ(h.rowCount, 2);
  const auto& d = owner.requests[1];
  EXPECT_EQ(d.kind, kRequestWindow);
  EXPECT_EQ(d.firstCol, 1);
  EXPECT_EQ(d.colCount, 5);
  EXPECT_EQ(d.firstRow, 1);
  EXPECT_EQ(d.rowCount, 13);
  EXPECT_EQ(Text(m, 2, 5), "2005");
  EXPECT_EQ(Text(m, 3, kNameRow), "name3");
  EXPECT_EQ(Text(m, kHeader, 12), "12");  // row numbers are the control's own
  int32_t c, r;
  m.GetBottomRight(&c, &r);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(r, 13);
  EXPECT_EQ(m.GetVisibleRowCount(), 13);
}

// A far jump shares no rows with the old window, so all 13 are requested and the held count stays
// the same. A jump by one row keeps the 12 shared rows and requests just the new last one,
// 10000001 + 12 = 10000013.
TEST_F(Grid, TenMillionRowsCostOnlyTheRowsInView) {
  const size_t held = m.HeldCellCount();
  owner.requests.clear();
  m.ShowCell(1, 10000000, kShowTopLeft);
  m.PrepareWindow();
  EXPECT_EQ(owner.RowsAsked(), 13u);
  EXPECT_EQ(owner.requests.back().firstRow, 10000000);
  EXPECT_EQ(m.HeldCellCount(), held);
  EXPECT_EQ(Text(m, 3, 10000012), "10003012");
  std::string s;
  EXPECT_FALSE(m.GetCellText(2, 5, s));  // left the view, forgotten

  owner.requests.clear();
  m.ShowCell(1, 10000001, kShowTopLeft);
  m.PrepareWindow();
  ASSERT_EQ(owner.requests.size(), 1u);
  EXPECT_EQ(owner.requests[0].kind, kRequestRows);
  EXPECT_EQ(owner.requests[0].firstRow, 10000013);
  EXPECT_EQ(owner.requests[0].rowCount, 1);
}

// Starting at column 2, the window covers columns 2 to 6. Columns 2 to 5 are already held, so both
// requests are for column 6 alone, headers first.
TEST_F(Grid, ScrollingSidewaysAsksForTheNewColumnAndItsHeaders) {
  owner.requests.clear();
  m.ShowCell(2, 1, kShowTopLeft);
  m.PrepareWindow();
  ASSERT_EQ(owner.requests.size(), 2u);
  EXPECT_EQ(owner.requests[0].kind, kRequestHeaders);
  EXPECT_EQ(owner.requests[0].firstCol, 6);
  EXPECT_EQ(owner.requests[0].colCount, 1);
  EXPECT_EQ(owner.requests[1].kind, kRequestColumns);
  EXPECT_EQ(owner.requests[1].firstCol, 6);
  EXPECT_EQ(owner.requests[1].rowCount, 13);
  EXPECT_TRUE(std::find(owner.log.begin(), owner.log.end(), "notify 3e") != owner.log.end());
}

// The block's rows 3 to 100 are clipped to the window's last row, 13, which leaves 11 rows to
// request.
TEST_F(Grid, RefreshForgetsAndAsksAgainOnlyWhatIsInView) {
  owner.length = 5;  // the column got shorter: rows after 5 must come back empty
  owner.requests.clear();
  m.RefreshBlock(2, 3, 2, 100);
  m.PrepareWindow();
  ASSERT_EQ(owner.requests.size(), 1u);
  EXPECT_EQ(owner.requests[0].kind, kRequestRefresh);
  EXPECT_EQ(owner.requests[0].firstCol, 2);
  EXPECT_EQ(owner.requests[0].colCount, 1);
  EXPECT_EQ(owner.requests[0].firstRow, 3);
  EXPECT_EQ(owner.requests[0].rowCount, 11);
  EXPECT_EQ(Text(m, 2, 5), "2005");
  EXPECT_EQ(Text(m, 2, 6), "");
  // Column 3 was not refreshed, so it keeps a value that the shortened owner would no longer
  // supply. This shows that nothing outside the block was dropped.
  EXPECT_EQ(Text(m, 3, 6), "3006");

  owner.requests.clear();
  // Both refreshes come before a single PrepareWindow: the header rows yield one request over all
  // five columns in view, and the block outside the window adds none.
  m.RefreshBlock(kAll, kHeader, kAll, kNameRow);
  m.RefreshBlock(50, 1, 60, 5);  // not in view: nothing to ask
  m.PrepareWindow();
  ASSERT_EQ(owner.requests.size(), 1u);
  EXPECT_EQ(owner.requests[0].kind, kRequestHeaders);
  EXPECT_EQ(owner.requests[0].colCount, 5);
}

TEST_F(Grid, ColumnsChangingShapeAskForEverythingWithSettings) {
  owner.requests.clear();
  m.SetOptionE(2);
  // The cells are gone as soon as the option changes, before any PrepareWindow. Code reading a
  // cell between the two calls must expect an empty text.
  EXPECT_EQ(Text(m, 2, 2), "");
  m.SetOptionE(1);
  m.PrepareWindow();
  ASSERT_EQ(owner.requests.size(), 2u);
  EXPECT_EQ(owner.requests[0].kind, kRequestHeaders);
  EXPECT_EQ(owner.requests[1].kind, kRequestSettings);
  EXPECT_EQ(owner.requests[1].rowCount, 13);
  EXPECT_EQ(Text(m, 2, 2), "2002");
}

// Column 2 and row 3 take up no pixels. Column 3 therefore starts at 48 + 76 = 124 and row 4 at 40
// + 20 + 20 = 80, so the point (129, 85) falls in cell (3, 4). The arrow keys must step over the
// hidden ones too.
TEST_F(Grid, HiddenColumnsAndRowsAreSkipped) {
  m.SetColPixels(2, 0);
  m.SetRowPixels(3, 0);
  ASSERT_GE(m.WindowCols().size(), 2u);
  EXPECT_EQ(m.WindowCols()[1].col, 3);
  int32_t c, r;
  m.HitTest(48 + 76 + 5, 40 + 20 + 20 + 5, c, r);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 4);
  Key(Qt::Key_Right);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  m.GetActiveCell(c, r);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(m.GetColWidth(2), 0);
}

TEST_F(Grid, WidthsAreCharactersAndPixels) {
  m.SetColWidth(2, 12.5);
  // The width is returned as it was set, not worked back from pixels: 88 text pixels divided by 7
  // would give about 12.57.
  EXPECT_DOUBLE_EQ(m.GetColWidth(2), 12.5);
  EXPECT_EQ(m.GetColPixels(2), 94);  // 12.5 x 7 rounded, plus the padding
  m.SetColPixels(3, 76);
  // Here the pixels are the source: 76 less 6 of padding is 70, or 10 characters of 7 pixels.
  EXPECT_DOUBLE_EQ(m.GetColWidth(3), 10);
  m.SetDefaultColWidth(4);
  EXPECT_EQ(m.GetColPixels(7), 34);
  // A new default width reaches columns without a width of their own, such as 7 (4 x 7 + 6 = 34),
  // and leaves column 2 alone.
  EXPECT_DOUBLE_EQ(m.GetColWidth(2), 12.5);
}

// A corner in the header paired with kAll at the other end means the whole column or row, and both
// ends are then reported as kAll. Corners given in reverse order are sorted, so (4,10)-(2,3) comes
// back as (2,3)-(4,10).
TEST_F(Grid, SelectionCornersBecomeWholeRowsAndColumns) {
  struct Case {
    int32_t in[4], out[4];
  } cases[] = {
      {{2, kHeader, 2, kAll}, {2, kAll, 2, kAll}},
      {{kHeader, 4, kAll, 4}, {kAll, 4, kAll, 4}},
      {{kHeader, kHeader, kAll, kAll}, {kAll, kAll, kAll, kAll}},
      {{4, 10, 2, 3}, {2, 3, 4, 10}},
  };
  for (const auto& k : cases) {
    m.SetSelection(k.in[0], k.in[1], k.in[2], k.in[3]);
    int32_t o[4];
    m.GetSelection(o[0], o[1], o[2], o[3]);
    EXPECT_EQ(std::vector<int32_t>(o, o + 4), std::vector<int32_t>(k.out, k.out + 4))
        << k.in[0] << "," << k.in[1] << "," << k.in[2] << "," << k.in[3];
  }
  m.SetSelection(2, kHeader, 2, kAll);
  EXPECT_TRUE(m.IsSelected(2, 9999));
  EXPECT_FALSE(m.IsSelected(3, 1));
}

// SetActiveCell puts each case back to the single cell (3,3), so the cases do not build on one
// another. With Shift the active cell stays and the selection grows from it. Page Down moves by
// the 13 rows in view, from 3 to 16.
TEST_F(Grid, KeysMoveTheActiveCellAndExtendTheSelection) {
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int32_t active[2];
    int32_t sel[4];
  } cases[] = {
      {Qt::Key_Right, {}, {4, 3}, {4, 3, 4, 3}},
      {Qt::Key_Left, {}, {2, 3}, {2, 3, 2, 3}},
      {Qt::Key_Down, {}, {3, 4}, {3, 4, 3, 4}},
      {Qt::Key_Up, {}, {3, 2}, {3, 2, 3, 2}},
      {Qt::Key_Home, {}, {1, 3}, {1, 3, 1, 3}},
      {Qt::Key_Home, Qt::ControlModifier, {1, 1}, {1, 1, 1, 1}},
      {Qt::Key_Tab, {}, {4, 3}, {4, 3, 4, 3}},
      {Qt::Key_Backtab, {}, {2, 3}, {2, 3, 2, 3}},
      {Qt::Key_Right, Qt::ShiftModifier, {3, 3}, {3, 3, 4, 3}},
      {Qt::Key_Up, Qt::ShiftModifier, {3, 3}, {3, 2, 3, 3}},
      {Qt::Key_PageDown, {}, {3, 16}, {3, 16, 3, 16}},
      {Qt::Key_Return, {}, {3, 4}, {3, 4, 3, 4}},  // Enter goes down by default
  };
  for (const auto& k : cases) {
    m.SetActiveCell(3, 3);
    Key(k.key, k.mods);
    int32_t c, r, s[4];
    m.GetActiveCell(c, r);
    m.GetSelection(s[0], s[1], s[2], s[3]);
    EXPECT_EQ(c, k.active[0]) << k.key;
    EXPECT_EQ(r, k.active[1]) << k.key;
    EXPECT_EQ(std::vector<int32_t>(s, s + 4), std::vector<int32_t>(k.sel, k.sel + 4)) << k.key;
  }
  m.SetActiveCell(1, 1);
  m.ShowCell(1, 1, kShowTopLeft);
  owner.log.clear();
  Key(Qt::Key_Up);  // nothing above row 1
  Key(Qt::Key_Right);
  // A key that cannot move still reports the cell it stays on, so an owner must accept a "moved"
  // report naming the current cell.
  EXPECT_EQ(owner.log, (std::vector<std::string>{"moved 1 1", "notify 36", "moved 2 1", "notify 36"}));
}

// The first typed character opens the editor and replaces the old value instead of adding to it.
// Return stores the number, reports the end of the edit and then moves down; that move arrives as
// "set", while plain arrow keys report "moved".
TEST_F(Grid, TypedNumberIsParsedStoredAndReported) {
  m.SetBlockCellType(3, 1, 3, 13, Numbers());
  m.SetActiveCell(3, 3);
  owner.log.clear();
  Type("42");
  EXPECT_TRUE(m.IsEditing());
  EXPECT_EQ(m.EditText(), "42");
  Key(Qt::Key_Return);
  EXPECT_FALSE(m.IsEditing());
  double v = 0;
  ASSERT_TRUE(m.GetCellFloat(3, 3, v));
  EXPECT_EQ(v, 42);
  EXPECT_EQ(Text(m, 3, 3), "42.000");
  EXPECT_EQ(owner.log, (std::vector<std::string>{"begin 3 3", "end 3 3 1", "set 3 4", "notify 36"}));
}

// "500" parses as a number but exceeds the type's limit of 100. The refusal hands the typed text
// to the owner and keeps the editor open; Escape then closes it with the changed flag at 0.
TEST_F(Grid, NumberOutsideTheTypeIsRefusedAndTheEditorStays) {
  m.SetBlockCellType(3, 1, 3, 13, Numbers());
  m.SetActiveCell(3, 3);
  owner.log.clear();
  Type("500");
  Key(Qt::Key_Return);
  EXPECT_TRUE(m.IsEditing());
  EXPECT_EQ(owner.log.back(), "refused 3 3 500");
  double v = 0;
  ASSERT_TRUE(m.GetCellFloat(3, 3, v));
  EXPECT_EQ(v, 3003);  // the old value is untouched
  Key(Qt::Key_Escape);
  EXPECT_FALSE(m.IsEditing());
  EXPECT_EQ(owner.log.back(), "end 3 3 0");
  ASSERT_TRUE(m.GetCellFloat(3, 3, v));
  EXPECT_EQ(v, 3003);
}

// Typing a character and pressing F2 are two ways into the editor, and both must respect the
// owner's answer.
TEST_F(Grid, EditsTheOwnerRefusesNeverOpen) {
  owner.refuseEdits = true;
  Type("x");
  EXPECT_FALSE(m.IsEditing());
  Key(Qt::Key_F2);
  EXPECT_FALSE(m.IsEditing());
}

// Unchanged text passes even though 2002 is outside the type's range of -100 to 100, so looking at
// a cell and pressing Return is not refused.
TEST_F(Grid, EditOfTheSameTextIsReportedUnchanged) {
  m.SetBlockCellType(2, 1, 2, 13, Numbers());
  m.SetActiveCell(2, 2);
  Key(Qt::Key_F2);
  EXPECT_EQ(m.EditText(), "2002");  // the display callback's edit text
  Key(Qt::Key_Return);
  // Two reports follow the end of the edit, the new active cell and its notification, which puts
  // "end" third from last.
  EXPECT_EQ(owner.log[owner.log.size() - 3], "end 2 2 0");
}

// The direction is taken when the edit begins: Right moves (2,2) to (3,2) although the owner
// switches to Stay in its end report. Reading it after that report would leave the cell where it
// was.
TEST_F(Grid, EnterMovesTheWayItWasSetWhenTheEditBegan) {
  m.SetActiveCell(2, 2);
  m.SetEnterAction(EnterAction::Right);
  owner.setActionAtEnd = EnterAction::Stay;  // the owner resets it while the edit ends
  Type("a");
  Key(Qt::Key_Return);
  int32_t c, r;
  m.GetActiveCell(c, r);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 2);
  // The owner moving the active cell itself, with Stay set, has the last word.
  owner.jumpAtEnd = true;
  m.SetEnterAction(EnterAction::Stay);
  Type("b");
  Key(Qt::Key_Return);
  m.GetActiveCell(c, r);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 3);
}

// Typing past the limit of 5 is dropped, so "abcdefgh" stops at "abcde" and Backspace then leaves
// "abcd". Tab commits the text as Return does, but moves right.
TEST_F(Grid, TextTypeKeepsItsLength) {
  m.SetCellType(4, kAll, MakeTextCellType(0, 5));
  m.SetActiveCell(4, 1);
  Type("abcdefgh");
  EXPECT_EQ(m.EditText(), "abcde");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Tab);
  std::string s;
  m.GetCellText(4, 1, s);
  EXPECT_EQ(s, "abcd");
  int32_t c, r;
  m.GetActiveCell(c, r);
  EXPECT_EQ(c, 5);
}

// The active cell stays where the button went down while the selection stretches to the pointer.
// The active cell is reported once, not again during the drag.
TEST_F(Grid, ClickAndDragSelectCells) {
  owner.log.clear();
  auto [x1, y1] = At(2, 3);
  auto [x2, y2] = At(4, 5);
  Mouse(GridMouse::Press, x1, y1);
  Mouse(GridMouse::Move, x2, y2);
  Mouse(GridMouse::Release, x2, y2);
  int32_t c, r, s[4];
  m.GetActiveCell(c, r);
  m.GetSelection(s[0], s[1], s[2], s[3]);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(std::vector<int32_t>(s, s + 4), (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(owner.log, (std::vector<std::string>{"moved 2 3", "notify 36", "notify 37", "notify 36"}));
}

// The order of the cases matters: each Shift click extends from the header clicked in the case
// before it, so column 3 then 5 gives 3 to 5, and row 4 then 7 gives 4 to 7.
TEST_F(Grid, HeaderClicksSelectWholeColumnsAndRows) {
  struct Case {
    int32_t col, row;
    Qt::KeyboardModifiers mods;
    int32_t sel[4];
  } cases[] = {
      {3, kHeader, {}, {3, kAll, 3, kAll}},
      {5, kHeader, Qt::ShiftModifier, {3, kAll, 5, kAll}},
      {kHeader, 4, {}, {kAll, 4, kAll, 4}},
      {kHeader, 7, Qt::ShiftModifier, {kAll, 4, kAll, 7}},
      {kHeader, kHeader, {}, {kAll, kAll, kAll, kAll}},
  };
  for (const auto& k : cases) {
    Click(k.col, k.row, k.mods);
    int32_t s[4];
    m.GetSelection(s[0], s[1], s[2], s[3]);
    EXPECT_EQ(std::vector<int32_t>(s, s + 4), std::vector<int32_t>(k.sel, k.sel + 4))
        << k.col << "," << k.row;
  }
}

// With the switch off, a Ctrl click replaces the earlier selection. With it on, columns 2 and 4
// are both selected but 3 is not, so the result is two separate selections and not a range.
TEST_F(Grid, CtrlClickAddsAHeaderSelectionOnlyWhenSwitchedOn) {
  Click(2, kHeader);
  Click(4, kHeader, Qt::ControlModifier);
  EXPECT_FALSE(m.IsSelected(2, 8));
  m.SetSwitch(kSwitchSecondSelection, 1);
  Click(2, kHeader);
  Click(4, kHeader, Qt::ControlModifier);
  EXPECT_TRUE(m.IsSelected(2, 8));
  EXPECT_TRUE(m.IsSelected(4, 8));
  EXPECT_FALSE(m.IsSelected(3, 8));
  int32_t s[4];
  m.GetSelection(s[0], s[1], s[2], s[3]);
  EXPECT_EQ(s[0], 4);  // the last selection is the one reported
}

TEST_F(Grid, DraggingAColumnBorderResizesAndReports) {
  // The right edge of column 1, where the header column's 48 pixels and the column's own 76 end.
  // Pulling it 20 pixels to the right gives 76 + 20 = 96.
  const int border = 48 + 76;
  Mouse(GridMouse::Press, border, 10);
  Mouse(GridMouse::Move, border + 20, 10);
  Mouse(GridMouse::Release, border + 20, 10);
  EXPECT_EQ(m.GetColPixels(1), 96);
  EXPECT_EQ(owner.log.back(), "widths 1 1");
}

// A press one pixel inside the selected block's left edge grabs its outline, and moving 10 pixels
// from there starts the drag instead of a new selection.
TEST_F(Grid, DraggingASelectedBlockFillsTheDragRecord) {
  m.SetSelection(2, 3, 3, 5);
  GridRect rc = m.GetCellRect(2, 4);
  Mouse(GridMouse::Press, rc.left + 1, rc.top + 5);
  Mouse(GridMouse::Move, rc.left + 11, rc.top + 5);
  ASSERT_EQ(owner.drags.size(), 1u);
  DragRecord d = owner.drags[0];
  EXPECT_EQ(d.srcFirstCol, 2);
  EXPECT_EQ(d.srcFirstRow, 3);
  EXPECT_EQ(d.srcLastCol, 3);
  EXPECT_EQ(d.srcLastRow, 5);

  // The destination keeps the grab point: grabbed on the block's second row.
  d.state = kDragOver;
  auto [x, y] = At(4, 8);
  m.DragNotifyAt(d, x, y, true);
  // The block was grabbed at its first column and second row, so with the pointer on (4,8) it
  // starts at (4,7). It keeps its size of two columns by three rows and ends at (5,9).
  EXPECT_EQ(d.dstFirstCol, 4);
  EXPECT_EQ(d.dstFirstRow, 7);
  EXPECT_EQ(d.dstLastCol, 5);
  EXPECT_EQ(d.dstLastRow, 9);
  EXPECT_TRUE(m.HasDropOutline());
  // When the pointer is not over the control, the destination is reset to 0 and the outline
  // disappears, so a stale target cannot be taken for a valid one.
  m.DragNotifyAt(d, x, y, false);
  EXPECT_EQ(d.dstFirstCol, 0);
  EXPECT_EQ(d.dstFirstRow, 0);
  EXPECT_FALSE(m.HasDropOutline());
  // A drop still fills in the destination for the owner to use, but removes the outline, since no
  // further notification may follow.
  d.state = kDragDropped;
  m.DragNotifyAt(d, x, y, true);
  EXPECT_EQ(d.dstFirstCol, 4);
  EXPECT_FALSE(m.HasDropOutline());
}

TEST_F(Grid, WholeColumnsDragAsColumns) {
  Click(2, kHeader);
  Click(3, kHeader, Qt::ShiftModifier);
  GridRect rc = m.GetCellRect(3, 6);
  // With columns 2 and 3 selected as a whole, the right edge of column 3 is the selection's
  // outline, so a press there grabs the block.
  Mouse(GridMouse::Press, rc.right, rc.top + 5);
  Mouse(GridMouse::Move, rc.right + 10, rc.top + 5);
  ASSERT_EQ(owner.drags.size(), 1u);
  DragRecord d = owner.drags[0];
  EXPECT_EQ(d.srcFirstCol, 2);
  EXPECT_EQ(d.srcLastCol, 3);
  EXPECT_EQ(d.srcFirstRow, kAll);
  d.state = kDragOver;
  auto [x, y] = At(5, kHeader);  // over the headers is fine for whole columns
  m.DragNotifyAt(d, x, y, true);
  // The pointer is on column 5 and the grab was one column into the block, so the block starts at
  // 5 - 1 = 4. The rows stay kAll throughout.
  EXPECT_EQ(d.dstFirstCol, 4);  // grabbed on the second column
  EXPECT_EQ(d.dstLastCol, 5);
  EXPECT_EQ(d.dstFirstRow, kAll);
}

// A press on the outline could begin a drag or be a click, and that is settled by whether the
// mouse moves. Released in place, it makes the pressed cell (2,4) active.
TEST_F(Grid, PressOnTheOutlineWithoutMovingIsAClick) {
  m.SetSelection(2, 3, 3, 5);
  GridRect rc = m.GetCellRect(2, 4);
  Mouse(GridMouse::Press, rc.left + 1, rc.top + 5);
  Mouse(GridMouse::Release, rc.left + 1, rc.top + 5);
  EXPECT_TRUE(owner.drags.empty());
  int32_t c, r;
  m.GetActiveCell(c, r);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 4);
}

namespace {
// Counts calls to ModelChanged, the hook through which the model tells a derived control what
// changed, so that batching can be tested without a window.
struct Counting : GridModel {
  int deliveries = 0;
  void ModelChanged(unsigned) override { ++deliveries; }
};
}  // namespace

// Two changes made while the switch is 0 arrive as one delivery when it goes back to 1; neither is
// lost or delivered twice.
TEST(GridRedraw, SwitchEightHoldsChangesUntilSetAgain) {
  Counting m;
  m.SetViewportSize(kWidth, kHeight);
  int before = m.deliveries;
  m.SetSwitch(kSwitchRedraw, 0);
  m.SetColWidth(1, 20);
  m.SetRowPixels(2, 40);
  EXPECT_EQ(m.deliveries, before);
  m.SetSwitch(kSwitchRedraw, 1);
  EXPECT_EQ(m.deliveries, before + 1);
  EXPECT_EQ(m.GetSwitch(kSwitchRedraw), 1);
  // A switch stores the number it is given, not merely on or off.
  m.SetSwitch(30, 5);
  EXPECT_EQ(m.GetSwitch(30), 5);
}

// A lone line feed belongs to the text, so the string splits into "a", "b\nc", "" and "d". The
// empty piece between two line ends still takes up a cell.
TEST_F(Grid, BlockTextsAreSplitAtCrLfOnly) {
  m.SetBlockText(1, 1, 1, 4, "a\r\nb\nc\r\n\r\nd");
  EXPECT_EQ(Text(m, 1, 1), "a");
  EXPECT_EQ(Text(m, 1, 2), "b\nc");
  EXPECT_EQ(Text(m, 1, 3), "");
  EXPECT_EQ(Text(m, 1, 4), "d");
  // The line end after "r" does not start an empty fourth text. Cell (3,2) therefore keeps its
  // value instead of being cleared.
  m.SetBlockText(2, 1, 3, 2, "p\r\nq\r\nr\r\n");  // row by row
  EXPECT_EQ(Text(m, 3, 1), "q");
  EXPECT_EQ(Text(m, 2, 2), "r");
  EXPECT_EQ(Text(m, 3, 2), "3002");  // no text left for it
}

// Two adjoining blocks with the same type must both answer, and row 11 just past them must still
// have none. Callers have to be ready for a null type.
TEST_F(Grid, CellTypesByBlockAndColumnAndTheirEnd) {
  CellType t = Numbers();
  m.SetBlockCellType(1, 1, 1, 5, t);
  m.SetBlockCellType(1, 6, 1, 10, t);
  ASSERT_NE(m.GetCellType(1, 7), nullptr);
  EXPECT_EQ(*m.GetCellType(1, 3), t);
  EXPECT_EQ(m.GetCellType(1, 11), nullptr);
  // Setting the type for the whole column overrides the two blocks at row 3 and also covers row
  // 12, which neither block reached.
  m.SetCellType(1, kAll, MakeTextCellType(0, 31));
  EXPECT_EQ(m.GetCellType(1, 3)->kind, CellType::Text);
  EXPECT_EQ(m.GetCellType(1, 12)->kind, CellType::Text);
  m.ShowCell(1, 5000, kShowTopLeft);
  EXPECT_EQ(m.GetCellType(1, 3), nullptr);  // out of view, forgotten with the cells
}

// Every case starts from (1,1). Bringing (8,20) into view puts it last: 8 - 3 = 5 for four whole
// columns, and 20 - 12 = 8 for 13 rows. The two page modes place the column at the left or right
// edge and leave the top row alone.
TEST_F(Grid, ShowCellModes) {
  struct Case {
    int32_t col, row;
    int mode;
    int32_t left, top;
  } cases[] = {
      {8, 20, kShowInView, 5, 8},     // four whole columns and 13 rows fit
      {3, 40, kShowTopLeft, 3, 40},
      {3, 9, kShowPageRight, 3, 1},
      {10, 9, kShowPageLeft, 7, 1},
      {2, 2, kShowInView, 1, 1},       // already in view: nothing moves
  };
  for (const auto& k : cases) {
    m.ShowCell(1, 1, kShowTopLeft);
    m.ShowCell(k.col, k.row, k.mode);
    int32_t l, t;
    m.GetTopLeft(&l, &t);
    EXPECT_EQ(l, k.left) << k.mode;
    EXPECT_EQ(t, k.top) << k.mode;
  }
  m.ShowCell(1, 1, kShowTopLeft);
  // Column 5 shows 48 of its 76 pixels. It counts as visible unless the last argument asks for the
  // whole cell.
  EXPECT_TRUE(m.IsCellVisible(5, 1, false));
  EXPECT_FALSE(m.IsCellVisible(5, 1, true));
  EXPECT_TRUE(m.IsCellVisible(4, 13, true));
  EXPECT_FALSE(m.IsCellVisible(4, 14, false));
}

// A cell's left and top pixels belong to that cell, not to its neighbour, so hit testing must
// treat those edges as inside.
TEST_F(Grid, HitTestAndCellRectsAgree) {
  for (int32_t c : {1, 3, 5})
    for (int32_t r : {1, 7, 13}) {
      GridRect rc = m.GetCellRect(c, r);
      int32_t hc, hr;
      m.HitTest(rc.left, rc.top, hc, hr);
      EXPECT_EQ(hc, c);
      EXPECT_EQ(hr, r);
    }
  int32_t hc, hr;
  m.HitTest(10, 30, hc, hr);  // the name row is header area too
  EXPECT_EQ(hc, kHeader);
  EXPECT_EQ(hr, kHeader);
  EXPECT_EQ(m.GetCellRect(3, kNameRow), (GridRect{48 + 152, 20, 48 + 228, 40}));
  // The rectangle is taken without header rows: 95 pixels hold four rows of 20 and part of a
  // fifth, and the partial row counts, giving 100 + 4 = 104.
  EXPECT_EQ(m.GetLastRowInRect(1, 100, GridRect{0, 0, 100, 95}), 104);
}

// A 500-pixel page holds 25 rows; headings take 40 pixels and leave 23. At 200 pixels wide just
// two 76-pixel columns fit, so four pages for columns 1 and 2 come before page index 4 starts
// again at row 1 with column 3.
TEST_F(Grid, PagesGoDownThenAcross) {
  GridModel::PrintLayout layout;
  layout.pageWidth = 400;
  layout.pageHeight = 500;
  auto pages = m.PlanPages(GridBlock{1, 1, 4, 100}, layout);
  EXPECT_EQ(pages.size(), 4u);  // 25 rows a page
  layout.columnHeadings = true;
  pages = m.PlanPages(GridBlock{1, 1, 4, 100}, layout);
  EXPECT_EQ(pages.size(), 5u);  // 23 rows a page under the headers
  layout.columnHeadings = false;
  layout.pageWidth = 200;
  pages = m.PlanPages(GridBlock{1, 1, 4, 100}, layout);
  ASSERT_EQ(pages.size(), 8u);
  EXPECT_EQ(pages[1].firstCol, 1);
  EXPECT_EQ(pages[1].lastCol, 2);
  EXPECT_EQ(pages[1].firstRow, 26);
  EXPECT_EQ(pages[4].firstCol, 3);
  EXPECT_EQ(pages[4].firstRow, 1);
  layout.scale = 2;  // the same block on a device with twice the pixels
  layout.pageWidth = 800;
  layout.pageHeight = 1000;
  EXPECT_EQ(m.PlanPages(GridBlock{1, 1, 4, 100}, layout).size(), 4u);
  EXPECT_EQ(m.PlanPages(GridBlock{1, 1, 0, 0}, layout).size(), 1u);  // an empty block: one page
}

// The page's cells exist just while the callback runs, so whatever is painted must be read inside
// it. Afterwards row 501 is empty again, and the window's cells are still there without another
// request.
TEST_F(Grid, PageCellsComeFromTheirOwnRequestAndLeaveTheWindowAlone) {
  const size_t held = m.HeldCellCount();
  owner.requests.clear();
  std::string seen;
  m.WithPageCells(GridPage{2, 3, 500, 502}, [&] { m.DisplayText(3, 501, seen); });
  EXPECT_EQ(seen, "3501");
  ASSERT_EQ(owner.requests.size(), 2u);
  EXPECT_EQ(owner.requests[1].kind, kRequestPrint);
  EXPECT_EQ(owner.requests[1].firstRow, 500);
  EXPECT_EQ(owner.requests[1].rowCount, 3);
  EXPECT_EQ(m.HeldCellCount(), held);
  EXPECT_EQ(Text(m, 3, 501), "");
  EXPECT_EQ(Text(m, 3, 4), "3004");
}
