// A block of data-sheet cells laid out over a plot's dimensions.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dscolumn.h"
#include "dssheet.h"
#include "gsattr.h"
#include "gsdoc.h"
#include "gsplot.h"
#include "gspin.h"
#include "qvexcept.h"
#include "qvint_sheet.h"

namespace {

// One layout rule: the dimension (1..4, 0 none) of each listed column,
// then either the dimension of every further column (others; -1: the rule
// names no further column), or one plot per column from column n + 1 on,
// that column going to the series dimension.
struct Rule {
  // Compared with the plot's layout number for the rule set in hand; a number that no rule
  // carries, such as the base plot's 0, selects nothing.
  int16_t number;
  std::array<int8_t, 4> columns;
  int8_t others;
  int8_t series;
  int8_t n;
};
// Kept apart from 0, which is itself a choice: with others at 0 the further columns go to no
// dimension, with -1 their slots stay as they were.
constexpr int8_t kUnnamed = -1;

// By the block's column count (1 .. 4, 5 for five or more).
const std::vector<Rule> kRules[5] = {
    {{1, {1}, kUnnamed, 0, 0}, {2, {2}, kUnnamed, 0, 0}, {3, {3}, kUnnamed, 0, 0}},
    {{1, {1, 1}, kUnnamed, 0, 0},
     {2, {2, 2}, kUnnamed, 0, 0},
     {3, {3, 3}, kUnnamed, 0, 0},
     {4, {1, 2}, kUnnamed, 0, 0},
     {5, {1, 3}, kUnnamed, 0, 0},
     {6, {2, 3}, kUnnamed, 0, 0},
     {7, {}, kUnnamed, 1, 0}},
    {{1, {1, 1, 1}, kUnnamed, 0, 0},
     {2, {2, 2, 2}, kUnnamed, 0, 0},
     {3, {1, 2, 2}, kUnnamed, 0, 0},
     {4, {1, 2, 3}, kUnnamed, 0, 0},
     {5, {1}, kUnnamed, 2, 1},
     {6, {}, kUnnamed, 1, 0}},
    {{1, {1, 2, 2, 2}, kUnnamed, 0, 0},
     {2, {1, 2, 3, 3}, kUnnamed, 0, 0},
     {3, {1, 2, 3, 4}, kUnnamed, 0, 0},
     {4, {1, 1, 1, 1}, kUnnamed, 0, 0},
     {5, {2, 2, 2, 2}, kUnnamed, 0, 0},
     {6, {1}, kUnnamed, 2, 1},
     {7, {}, kUnnamed, 1, 0}},
    {{1, {1}, 2, 0, 0},
     {2, {1, 2}, 3, 0, 0},
     {3, {1, 2, 3, 4}, 0, 0, 0},
     {4, {}, 1, 0, 0},
     {5, {}, 2, 0, 0},
     {6, {1}, kUnnamed, 2, 1},
     {7, {}, kUnnamed, 1, 0},
     {8, {2}, 1, 0, 0}},
};
// How many leading columns of the rule are listed.
int Listed(const Rule& r, int set) {
  // In the sets for one to four columns, all of the set's columns count as listed unless the rule
  // makes a series. In the last set a 0 ends the list, so {1, 2} with others 3 lists two columns
  // and sends the third and later ones to dimension 3.
  if (r.series) return r.n;
  if (set < 5) return set;
  int k = 0;
  while (k < 4 && r.columns[static_cast<size_t>(k)] != 0) ++k;
  return k;
}

struct Layout {
  std::vector<int8_t> slots;  // the dimension each column goes to, 0 none
  // The block's column count, or for a series rule the number of leading columns that its plots
  // share.
  int n;
  int8_t series = 0;
};

// Applies the first rule set that accepts its layout number, from the
// block's column count down; false when none does.
bool ChooseLayout(int count, const int16_t* layout, Layout& out) {
  // At least four slots, so that the starting dimensions 1 to 4 fit even a block of one column.
  out.slots.assign(static_cast<size_t>(std::max(count, 4)), 0);
  for (int s = 0; s < 4; ++s) out.slots[static_cast<size_t>(s)] = static_cast<int8_t>(s + 1);
  out.n = count;
  // With three columns and no rule for layout[2], the two-column set is tried next; if its rule 1
  // applies, the slots become 1, 1, 3, the third column keeping its starting dimension.
  for (int k = count; k >= 1; --k) {
    const int set = std::min(k, 5);
    const int16_t number = layout[set - 1];
    for (const Rule& r : kRules[set - 1]) {
      if (r.number != number) continue;
      const int listed = Listed(r, set);
      for (int i = 0; i < listed; ++i) out.slots[static_cast<size_t>(i)] = r.columns[static_cast<size_t>(i)];
      if (r.others != kUnnamed)
        for (size_t i = static_cast<size_t>(listed); i < out.slots.size(); ++i) out.slots[i] = r.others;
      if (r.series) {
        out.n = r.n;
        out.series = r.series;
      }
      return true;
    }
  }
  return false;
}

void AppendColumnName(std::string& text, CQvDataSheet* sheet, int16_t number) {
  CQvRef<CQvDSColumn> column;
  sheet->GetColumn(number, column);
  std::string name;
  if (column) column->GetName(name);
  // A column that has no name or cannot be had is written by its number, so it keeps its place in
  // the list.
  if (name.empty()) name = std::to_string(number);
  if (!text.empty()) text += ",";
  text += name;
}

void Apply(CQvAttrObject* target, uint16_t id, const std::string& text) {
  CQvTextValue value(id);
  value.SetText(text);
  value.ApplyTo(nullptr, target, 0);
}

// Frees the column list on every way out of PlotCellBlock, early returns and exceptions included.
struct ListHolder {
  DSColumnList* list = nullptr;
  ~ListHolder() { FreeDSColumnList(list); }
};

}  // namespace

int16_t PlotCellBlock(const QvCellBlockRecord* block, const int16_t* layout, CQvPlot* plot) {
  // Checked before the try, so what is raised here goes on to the caller instead of becoming a 0.
  if (!block || !layout || !plot || !block->sheet)
    QvThrowInternalError("a cell block for a plot without its block, layout, plot or data sheet");
  try {
    CQvDataSheet* sheet = block->sheet;
    // Pinned before the list is made: locals go in reverse order, so the list is freed while the
    // sheet is still held.
    QvPin keepSheet(sheet);
    const std::string sheetName = sheet->GetName();
    std::string columns, rows;
    bool writeRows = true;
    ListHolder list;
    int16_t status = 0;
    CQvMetaDocument* currentSheet = QvGetCurrentDataSheet();
    const bool isCurrent = currentSheet == sheet;
    // The current sheet comes with a reference to give back; afterwards only the result of the
    // comparison is used.
    if (currentSheet) currentSheet->Release();
    // For the current sheet the texts of its selection are used, not the corners in the block.
    if (isCurrent) {
      sheet->GetSelectedColumnsText(columns, 0);
      sheet->GetSelectedRowsText(rows);
      if (rows.empty()) rows = "ALL";
      list.list = QvParseSheetColumns(sheetName.c_str(), columns.c_str(), 1, &status);
    }
    // Reached for another sheet, or when the selection's text gave no list. Rows 2 to 10 become
    // "2..10"; unless both rows are above 0, the row attribute is not written at all.
    if (!list.list) {
      writeRows = block->firstRow > 0 && block->lastRow > 0;
      if (writeRows) rows = std::to_string(block->firstRow) + ".." + std::to_string(block->lastRow);
      columns = block->firstColumn > 0 && block->lastColumn > 0
                    ? std::to_string(block->firstColumn) + ".." + std::to_string(block->lastColumn)
                    : std::string("ALL");
      list.list = QvParseSheetColumns(sheetName.c_str(), columns.c_str(), 1, &status);
    }
    if (!list.list) return 0;
    const int count = list.list->count;
    if (count < 1) QvThrowInternalError("a cell block whose column list has no column");
    Layout chosen;
    if (!ChooseLayout(count, layout, chosen)) return 0;

    // n differs from the count only under a series rule, whose n is 0 or 1 and which needs at
    // least two columns. Five columns with n 1 give four plots; with n 0 they give five.
    const int plots = chosen.n == count ? 1 : count - chosen.n;
    QvPin pinPlot(plot);
    CQvAttrObject* current = plot;
    CQvRef<CQvAttrObject> copy;  // the copy written last
    CQvAttrObject* graph = plot->GetParent();
    for (int j = 0; j < plots; ++j) {
      std::vector<int8_t> slots = chosen.slots;
      // With three columns, n 1 and series 2, the first plot gets the slots 1, 2, 0 and the second
      // 1, 0, 2.
      if (chosen.n != count) {
        for (size_t i = static_cast<size_t>(chosen.n); i < slots.size(); ++i) slots[i] = 0;
        slots[static_cast<size_t>(chosen.n + j)] = chosen.series;
      }
      // Lives for one pass, so the first plot's change object is let go before the next pass
      // duplicates the plot.
      CQvRef<CQvChangeObject> change;
      CQvAttrObject* target = current;
      if (j == 0) {
        if (CQvGraphDocument* doc = plot->GetDocument()) change = doc->GetChangeObject(plot);
        if (change) target = change.get();
      } else {
        copy = dynamic_cast<CQvAttrObject*>(current->Duplicate());
        // The plots written before a failed duplicate stay, and the call still answers 1.
        if (!copy) break;
        current = target = copy.get();
      }
      std::string texts[4];
      // Columns that share a dimension are joined in block order: A, B, C under 1, 2, 2 give "A",
      // "B,C" and two empty texts.
      for (int i = 0; i < count; ++i) {
        const int8_t dim = slots[static_cast<size_t>(i)];
        if (dim >= 1 && dim <= 4)
          AppendColumnName(texts[dim - 1], sheet, static_cast<int16_t>(list.list->columns[i]));
      }
      const auto hint = static_cast<uint32_t>(target->GetReference());
      if (change) change->BeginChange(hint);
      Apply(target, ATTR_PLOT_DATA, sheetName);
      // All four texts are written, empty ones too; otherwise a dimension without a column would
      // keep what the plot, or the one it was copied from, had there.
      Apply(target, ATTR_DIMENSION_1, texts[0]);
      Apply(target, ATTR_DIMENSION_2, texts[1]);
      Apply(target, ATTR_DIMENSION_3, texts[2]);
      Apply(target, ATTR_DIMENSION_4, texts[3]);
      if (writeRows) Apply(target, ATTR_ROWS, rows);
      target->OnUpdate(hint);
      // The copies go into the plot's graph; a plot in no graph has none
      // to put them in.
      if (j > 0 && graph) {
        // The copy joins the graph only after its attributes are set. The parent is then read
        // again, so the next copy goes where this one ended up.
        QvInsertObject(current, graph, "", -1);
        graph = current->GetParent();
      }
    }
    return 1;
  } catch (CException&) {
    return 0;
  }
}
