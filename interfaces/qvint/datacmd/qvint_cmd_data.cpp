// The block, column, row and sheet commands: each works on the layouts of
// the sheets it names, cell by cell in memory, and writes them in one step.
#include <algorithm>
#include <cmath>

#include "qvcommand.h"
#include "qvint_exec.h"

namespace qvint::exec {

namespace {

// Argument ids of the data system's descriptors.
enum : uint16_t {
  kSheet = 14,
  kSheet2 = 15,
  kSheetRef = 16,
  kOldName = 17,
  kNewName = 18,
  kSheets = 20,
  kNewColName = 37,
  kDescription = 38,
  kJustification = 39,
  kWidth = 41,
  kPrecision = 42,
  kFormatType = 43,
  kNumCols = 48,
  kColumnList = 54,
  kTargetList = 60,
  kColumn = 63,
  kColumns = 67,
  // InsertRow, DeleteRow, CopyRow and MoveRow take their rows under kRowsIf. ExchangeRow and
  // TransposeRow take them under this id, and the block commands under kRows or kRowsAll.
  kRowsSel = 71,
  kRowsIf = 73,
  kRowsAll = 76,
  kRows = 77,
  kTargetRows = 79,
  kRow = 80,
  kStartRow = 84,
  kStartColumn = 88,
  kOverwrite = 100,
  kLengths = 107,
  // FormatCol reads its format type under this id, the other commands that take a format type
  // under kFormatType. That is why ApplyProperties is told which id to read.
  kWidthFormat = 146,
  kTransposeRow = 148,
  kTargetSheet = 150,
  kTransposeColumn = 152,
  kShiftLeft = 7000,
};

// ---------------------------------------------------------------- cells

std::string Label(const Image& im, int n) {
  // Messages show a column by its name if it has one, else by its position, so an unnamed fourth
  // column is reported as "4".
  return im.has(n) && !im.get(n).name.empty() ? im.get(n).name : std::to_string(n);
}

// Cells of kind `from` may go into the column at n (an absent column takes
// any).
void CheckKind(const Image& im, int n, bool fromText) {
  // Only a present column can refuse cells: text into a number column faults with one message,
  // numbers into a text column with the other.
  if (!im.has(n) || im.get(n).text() == fromText) return;
  throw Fault{fromText ? kMsgTextIntoNumbers : kMsgNumbersIntoText, {Label(im, n)}};
}

// The column at n, made with the kind when the position is empty.
Column& Target(Image& im, int n, bool text) {
  // The result is a reference into the image, so what a caller stores through it changes the
  // column being edited. An existing column is returned as it is whatever its kind, so callers
  // check the kind first.
  Column& c = im.at(n);
  if (!c.present) c = im.make(text ? 'S' : 'F');
  return c;
}

std::string SheetNameOf(int32_t id) { return ds_sheet_name(id); }

// The rows of a selection as 0-based indexes, in order.
std::vector<size_t> RowIndexes(const std::vector<QvRowRange>& ranges) {
  // Ranges are 1-based and include their last row: 3 to 5 gives 2, 3, 4. Nothing is sorted or made
  // unique here. The result has the order in which the ranges come, which Gather wants; RemoveRows
  // needs ascending order.
  std::vector<size_t> rows;
  for (const QvRowRange& r : ranges)
    for (int64_t k = r.first; k <= r.last; ++k) rows.push_back(static_cast<size_t>(k - 1));
  return rows;
}

// A block: columns of a sheet and the rows a selection picks, the values
// gathered in selection order.
struct Block {
  int32_t sheet;
  std::vector<int> columns;
  // The same selection is held twice. Inserting needs each range's start and length, while
  // gathering and removing go through the flat list in `rows`.
  std::vector<QvRowRange> ranges;
  std::vector<size_t> rows;
};

// The sheet is settled first, because the column and row texts are read and resolved against that
// sheet's name and id. An empty column list ends the command here, before an edit is opened.
Block ReadBlock(const Args& a, uint16_t columnsId, uint16_t rowsId, uint16_t sheetId) {
  Block b;
  b.sheet = sheet_arg(a, sheetId);
  const std::string name = SheetNameOf(b.sheet);
  std::string cols = a.text(columnsId, name);
  if (cols.empty()) a.bad(columnsId, "no columns are named");
  b.columns = columns_arg(cols, b.sheet, false);
  b.ranges = rows_arg(a.text(rowsId, name), b.sheet);
  b.rows = RowIndexes(b.ranges);
  return b;
}

// The result has one cell for each selected row, so the columns of a block come out equally long
// even when their sources are not. For rows 0 and 4 of a three-cell column the result has two
// cells, and the second is left as resize made it.
Cells Gather(const Cells& c, const std::vector<size_t>& rows) {
  Cells out;
  out.text = c.text;
  out.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] >= c.size()) continue;
    if (c.text)
      out.s[i] = c.s[rows[i]];
    else
      out.f[i] = c.f[rows[i]];
  }
  return out;
}

// Removes the rows (sorted, 0-based) from the cells.
void RemoveRows(Cells& c, const std::vector<size_t>& rows) {
  // The kept cells are moved down in place: w is where the next kept cell goes and k points at the
  // next row to remove. With five cells and rows {1, 3}, cells 0, 2 and 4 end up at 0, 1 and 2,
  // and the length becomes 3.
  size_t w = 0, k = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    while (k < rows.size() && rows[k] < i) ++k;
    // k stays on the removed row and is moved past it at the next cell, so a row listed twice is
    // skipped along with its duplicate. A row past the end matches no cell.
    if (k < rows.size() && rows[k] == i) continue;
    // Until the first removal w equals i. Skipping the move then spares a string from being moved
    // onto itself, which would leave its content unspecified.
    if (w != i) {
      if (c.text)
        c.s[w] = std::move(c.s[i]);
      else
        c.f[w] = c.f[i];
    }
    ++w;
  }
  c.resize(w);
}

// The target's start: a column reference and a row number, each defaulting
// to where the source starts.
int StartColumn(const Args& a, uint16_t id, int32_t sheet, int fallback) {
  // The fallback is returned without a check, so callers pass a valid 1-based column. A given
  // reference has to resolve to exactly one column.
  if (!a.has(id)) return fallback;
  std::vector<int> c = columns_arg(a.text(id), sheet, true);
  if (c.size() != 1) a.bad(id, "one start column is needed");
  return c[0];
}

// The argument counts from 1 and the result from 0: row 5 gives 4. The fallback is returned
// unchanged, so it has to be 0-based already.
size_t StartRow(const Args& a, uint16_t id, size_t fallback) {
  if (!a.has(id)) return fallback;
  return static_cast<size_t>(a.integer(id, 1, kMaxRows)) - 1;
}

// ---------------------------------------------------------------- block commands

void PlaceBlock(const Args& a, Image& target, int32_t targetSheet, const std::vector<Cells>& cells,
                int startCol, size_t startRow, bool overwrite) {
  // The block covers startCol to startCol - 1 + size: three columns from 5 end at 5 - 1 + 3 = 7,
  // which may not pass kMaxColumns.
  if (startCol - 1 + static_cast<int>(cells.size()) > kMaxColumns)
    throw Fault{kMsgTooManyColumns, {a.command()}};
  // Every target's kind is checked in a loop of its own before the first column is made or
  // changed, since Target does no such check.
  for (size_t j = 0; j < cells.size(); ++j)
    CheckKind(target, startCol + static_cast<int>(j), cells[j].text);
  for (size_t j = 0; j < cells.size(); ++j) {
    Column& c = Target(target, startCol + static_cast<int>(j), cells[j].text);
    // Cells are a working copy of the column's values. They have to go back through store_cells,
    // or the change is lost.
    Cells t = load_cells(c);
    if (overwrite)
      t.overwrite(startRow, cells[j]);
    else
      t.insert(startRow, cells[j]);
    store_cells(c, t);
  }
  (void)targetSheet;
}

void CopyOrMoveBlock(const Args& a, bool move) {
  Block b = ReadBlock(a, kColumns, kRows, kSheet);
  const int32_t to = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : b.sheet;
  SheetEdit edit(move ? "Move Block" : "Copy Block");
  Image& src = edit.sheet(b.sheet);
  // The values are taken out before anything is removed or placed. Source and target may be the
  // same sheet, and a later read would then see shifted or overwritten cells.
  std::vector<Cells> cells;
  for (int n : b.columns) cells.push_back(Gather(load_cells(src.get(n)), b.rows));
  if (move)
    for (int n : b.columns)
      if (src.has(n)) {
        // The rows leave the source before the block is placed. Within one sheet the start row
        // therefore counts in the shortened columns: once rows 1 and 2 are taken out, start row 5
        // is the cell that was in row 7.
        Cells c = load_cells(src.get(n));
        RemoveRows(c, b.rows);
        store_cells(src.at(n), c);
      }
  Image& dst = edit.sheet(to);
  // Without a start column or row the block goes to where the source starts: the first column and
  // row in selection order, which need not be the smallest.
  const int startCol = StartColumn(a, kStartColumn, to, b.columns.empty() ? 1 : b.columns[0]);
  const size_t startRow = StartRow(a, kStartRow, b.rows.empty() ? 0 : b.rows[0]);
  PlaceBlock(a, dst, to, cells, startCol, startRow, a.flag(kOverwrite));
  // A Fault thrown at any earlier step leaves the function before this call, so a command that
  // fails halfway commits nothing.
  edit.commit();
}
void CopyBlock(const Args& a) { CopyOrMoveBlock(a, false); }
void MoveBlock(const Args& a) { CopyOrMoveBlock(a, true); }

void DeleteOrInsertBlock(const Args& a, bool insert) {
  Block b = ReadBlock(a, kColumns, kRows, kSheet);
  SheetEdit edit(insert ? "Insert Block" : "Delete Block");
  Image& im = edit.sheet(b.sheet);
  for (int n : b.columns) {
    // Positions without a column are passed over, so neither command creates one.
    if (!im.has(n)) continue;
    Cells c = load_cells(im.get(n));
    if (insert) {
      // From the last range up, so every range's rows are the ones named.
      for (auto it = b.ranges.rbegin(); it != b.ranges.rend(); ++it) {
        // Going upward matters because an insertion shifts all rows below it. For rows 2 to 3 and
        // row 6, the gap at 6 is made first. The other order would put it two rows too high among
        // the old cells.
        const size_t first = static_cast<size_t>(it->first - 1);
        // A range that starts right after the last cell still lengthens the column: with three
        // cells, row 4 gives first = 3 and is inserted. From row 5 on the column is left as it is.
        if (first > c.size()) continue;
        c.insert(first, empty_cells(c.text, static_cast<size_t>(it->last - it->first + 1)));
      }
    } else {
      RemoveRows(c, b.rows);
    }
    store_cells(im.at(n), c);
  }
  edit.commit();
}
void DeleteBlock(const Args& a) { DeleteOrInsertBlock(a, false); }
void InsertBlock(const Args& a) { DeleteOrInsertBlock(a, true); }

void TransposeBlock(const Args& a) {
  Block b = ReadBlock(a, kColumns, kRowsAll, kSheet);
  const int32_t to = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : b.sheet;
  SheetEdit edit("Transpose Block");
  Image& src = edit.sheet(b.sheet);
  // Each new column takes one cell from every source column, so all sources must be of one kind.
  // `text` holds the kind of the column before, and the first column has nothing to be compared
  // with.
  bool text = false;
  for (size_t j = 0; j < b.columns.size(); ++j) {
    const bool t = src.get(b.columns[j]).text();
    if (j > 0 && t != text) throw Fault{kMsgTypesDiffer, {}};
    text = t;
  }
  // The selected rows turn into columns, so their number is held against the column limit before
  // that many are allocated. PlaceBlock tests again with the start column added.
  if (b.rows.size() > static_cast<size_t>(kMaxColumns))
    throw Fault{kMsgTooManyColumns, {a.command()}};
  std::vector<Cells> in;
  for (int n : b.columns) in.push_back(Gather(load_cells(src.get(n)), b.rows));
  // Row i of the block becomes column i.
  std::vector<Cells> out(b.rows.size(), empty_cells(text, b.columns.size()));
  // Two columns of three rows become three columns of two cells: in[1].f[2], the second column's
  // third value, goes to out[2].f[1].
  for (size_t i = 0; i < b.rows.size(); ++i)
    for (size_t j = 0; j < in.size(); ++j) {
      if (text)
        out[i].s[j] = in[j].s[i];
      else
        out[i].f[j] = in[j].f[i];
    }
  Image& dst = edit.sheet(to);
  // The source block is not removed. Without a start the result goes to the source's own corner,
  // and within one sheet it overwrites or pushes down cells there as kOverwrite says.
  const int startCol = StartColumn(a, kStartColumn, to, b.columns.empty() ? 1 : b.columns[0]);
  const size_t startRow = StartRow(a, kStartRow, b.rows.empty() ? 0 : b.rows[0]);
  PlaceBlock(a, dst, to, out, startCol, startRow, a.flag(kOverwrite));
  edit.commit();
}

// ---------------------------------------------------------------- column properties

char Justification(const Args& a) {
  const std::string t = a.text(kJustification);
  // The sheet's tool bar gives the letters the column keeps.
  if (ds_keyword(t, "Left") || ds_keyword(t, "L")) return 'L';
  if (ds_keyword(t, "Center") || ds_keyword(t, "C")) return 'C';
  if (ds_keyword(t, "Right") || ds_keyword(t, "R")) return 'R';
  // No return follows because a.bad does not come back. The other argument checks rely on this
  // too.
  a.bad(kJustification, "it is none of Left, Center, Right");
}

// The sheet's tool bar steps a width or a precision from each column's own:
// "@+1" and "@-1" one up or down, "@Auto" (width) to fit what the column
// shows. Steps stop at the ends of the range instead of failing there.
bool IsStep(const std::string& t) { return !t.empty() && t[0] == '@'; }

// The text has to begin with '@', as IsStep tests, because parsing starts at its second character.
// strtol reads the sign with the digits, so "@-2" gives -2.
long Stepped(const Args& a, uint16_t id, long now, long low, long high) {
  const std::string t = a.text(id);
  char* end = nullptr;
  const long by = std::strtol(t.c_str() + 1, &end, 10);
  // A length under 3 rejects "@+" without digits, and a character left at `end` rejects texts such
  // as "@+1x".
  if (t.size() < 3 || (t[1] != '+' && t[1] != '-') || *end) a.bad(id, "a step is @+n or @-n");
  // A width of 30 with "@+5" becomes 31, and a precision of 0 with "@-1" stays 0.
  return std::clamp(now + by, low, high);
}

// Characters of the widest text the column shows, its name included; 0 for
// a column that shows nothing.
long ShownWidth(const Column& c) {
  // Characters are counted, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
  // left out, so a two-byte letter counts as one.
  auto chars = [](const std::string& s) {
    return static_cast<long>(std::count_if(s.begin(), s.end(), [](char ch) {
      return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }));
  };
  long widest = chars(c.name);
  if (c.text()) {
    for (const std::string& t : read_texts(c)) widest = std::max(widest, chars(t));
    return widest;
  }
  // The host's formatter is optional. Without it numbers are measured in plain fixed notation,
  // where a negative precision counts as 0.
  const auto format = ds_bound().formatCellNumber;
  char buf[128];
  for (float v : read_floats(c)) {
    if (format) {
      format(v, c.precision, c.format, buf, sizeof buf);
    } else {
      std::snprintf(buf, sizeof buf, "%.*f", std::max<int>(0, c.precision), v);
    }
    widest = std::max(widest, chars(buf));
  }
  return widest;
}

// The format letter of a format type name; 0 for "As Is".
char FormatLetter(const Args& a, uint16_t id) {
  const std::string t = a.text(id);
  const struct {
    const char* name;
    char letter;
  } names[] = {{"Character", 'C'}, {"Decimal", 'D'}, {"Scientific", 'S'}, {"Currency", '$'},
               {"Financial", 'F'}, {"Mixed", 'M'},   {"As Is", 0}};
  // 'C' is the one letter that stands for a text column, and callers derive the column's kind from
  // it. 0 is a valid answer, so callers have to test for it before they store the letter.
  for (const auto& n : names)
    if (ds_keyword(t, n.name)) return n.letter;
  a.bad(id, "it is none of the format types");
}

// Applies the properties the command gives (all of them when every one
// counts, as for a new column), each checked first.
void ApplyProperties(const Args& a, Image& im, int n, bool all, uint16_t formatId, bool rename) {
  // All changes go into a copy that is put back in the last line. A property that fails its check
  // leaves the image's column as it was.
  Column c = im.get(n);
  if (rename && (all || a.has(kNewColName))) {
    const std::string name = a.text(kNewColName);
    // find gives 0 when no column has the name. A match at n itself is the column keeping its name
    // and is no clash. An empty name is allowed and clears the old one.
    const int other = im.find(name);
    if (!name.empty() && other && other != n) throw Fault{kMsgDuplicateColumn, {name}};
    // The validator's status is used directly as the number of the message reported.
    int status = 0;
    if (!name.empty() && !ds_bound().validateColumnName(name.c_str(), &status))
      throw Fault{static_cast<int16_t>(status), {name}};
    c.name = name;
  }
  if (rename && (all || a.has(kDescription))) {
    c.description = a.text(kDescription);
    // The limit counts bytes, so a description with multi-byte characters reaches it with fewer
    // than 75 characters.
    if (c.description.size() > 75) throw Fault{-287, {}};
  }
  if (all || a.has(kJustification)) c.justification = Justification(a);
  // A step has to be recognized before the plain number branch, where a.integer would be given the
  // "@" text.
  if (a.has(kWidth) && IsStep(a.text(kWidth))) {
    if (ds_keyword(a.text(kWidth), "@Auto")) {
      // A column that shows nothing measures 0 and keeps its width. Otherwise the result is held
      // to 1 to 31, so a 40-character text gives 31. The measurement comes after the name was
      // applied and before precision and format are.
      if (const long w = ShownWidth(c)) c.width = static_cast<uint8_t>(std::clamp(w, 1L, 31L));
    } else {
      c.width = static_cast<uint8_t>(Stepped(a, kWidth, c.width, 1, 31));
    }
  } else if (all || a.has(kWidth)) {
    // A width given as a number may be 0, while steps and "@Auto" go no lower than 1.
    c.width = static_cast<uint8_t>(a.integer(kWidth, 0, 31));
  }
  if (a.has(kPrecision) && IsStep(a.text(kPrecision)))
    c.precision = static_cast<int8_t>(Stepped(a, kPrecision, c.precision, 0, 7));
  else if (all || a.has(kPrecision))
    c.precision = static_cast<int8_t>(a.integer(kPrecision, 0, 7));
  if (all || a.has(formatId)) {
    const char f = FormatLetter(a, formatId);
    // "As Is" arrives as 0 and leaves both the kind and the format alone.
    if (f) {
      const bool text = f == 'C';
      if (text != c.text()) {
        // A column changes its kind only while it holds no values.
        if (c.length() > 0) throw Fault{-225, {}};
        // The other kind needs a column made anew, so the properties settled so far are carried
        // over by hand. A property added to the steps before this one has to be copied here as
        // well.
        Column fresh = im.make(text ? 'S' : 'F');
        fresh.name = c.name;
        fresh.description = c.description;
        fresh.justification = c.justification;
        fresh.width = c.width;
        fresh.precision = c.precision;
        c = fresh;
      }
      c.format = f;
    }
  }
  im.at(n) = c;
}

void InsertCol(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  const int n = column_arg(a, kColumn, sheet, true);
  SheetEdit edit("Insert Column");
  Image& im = edit.sheet(sheet);
  // Trimming comes first because count() decides next whether columns have to be shifted.
  im.trim();
  if (n <= im.count()) {
    if (im.count() >= kMaxColumns) throw Fault{kMsgTooManyColumns, {a.command()}};
    // The empty slot pushes column n and those after it one to the right: inserting at 2 turns
    // columns 2 and 3 into 3 and 4. A position past the last column shifts nothing and skips this
    // step.
    im.columns.insert(im.columns.begin() + (n - 1), Column{});
  }
  const char f = FormatLetter(a, kFormatType);
  // The kind is set from the format before the properties are applied, so ApplyProperties finds it
  // matching. "As Is" makes a number column.
  im.at(n) = im.make(f == 'C' ? 'S' : 'F');
  // With `all` set every property is read, given or not, as a new column has no earlier values to
  // keep.
  ApplyProperties(a, im, n, true, kFormatType, true);
  edit.commit();
}

void ModifyColSpecs(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  const int n = column_arg(a, kColumn, sheet, false);
  SheetEdit edit("Modify Column Properties");
  Image& im = edit.sheet(sheet);
  // An empty position is turned into a column of the sheet's default kind, where anything but 'S'
  // means numbers.
  if (!im.has(n)) im.at(n) = im.make(im.defaultKind == 'S' ? 'S' : 'F');
  ApplyProperties(a, im, n, false, kFormatType, true);
  edit.commit();
}

std::vector<int> ColumnsFrom(const Args& a, int32_t sheet) {
  std::string t = a.text(kColumnList, SheetNameOf(sheet));
  if (t.empty()) a.bad(kColumnList, "no columns are named");
  return columns_arg(t, sheet, false);
}

void FormatCol(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  std::vector<int> cols = ColumnsFrom(a, sheet);
  SheetEdit edit("Column Width/Format");
  Image& im = edit.sheet(sheet);
  // Each column starts from its own properties, so "@+1" turns widths 8 and 12 into 9 and 13. Name
  // and description are left out, since one name could not serve several columns. Empty positions
  // are skipped.
  for (int n : cols)
    if (im.has(n)) ApplyProperties(a, im, n, false, kWidthFormat, false);
  edit.commit();
}

// ---------------------------------------------------------------- columns between sheets

struct Transfer {
  int32_t from, to;
  // sources[k] belongs to targets[k], except when a single target collects all the sources.
  std::vector<int> sources, targets;
};

// "From" columns (54) of sheet 14, "To" columns (60) of sheet 15: as many
// targets as sources, or one target from which they follow.
Transfer Pairs(const Args& a, bool oneTargetCollects) {
  // Sources 2, 4, 5 with the one target 7 give targets 7, 8, 9: they follow each other even where
  // the sources have gaps. With oneTargetCollects the single target is kept. Three sources with
  // two targets fault in both modes.
  Transfer t;
  t.from = sheet_arg(a, kSheet);
  t.sources = ColumnsFrom(a, t.from);
  t.to = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : t.from;
  std::string list = a.text(kTargetList, SheetNameOf(t.to));
  if (list.empty()) a.bad(kTargetList, "no target columns are named");
  t.targets = columns_arg(list, t.to, true);
  if (t.targets.size() == 1 && t.sources.size() > 1 && !oneTargetCollects) {
    const int first = t.targets[0];
    for (size_t k = 1; k < t.sources.size(); ++k) t.targets.push_back(first + static_cast<int>(k));
  }
  if (t.targets.size() != t.sources.size() && !(oneTargetCollects && t.targets.size() == 1))
    throw Fault{kMsgCountsDiffer,
                {a.command(), std::to_string(t.sources.size()), std::to_string(t.targets.size())}};
  // The limit is tested after the list is filled up, because the added positions can run past it.
  for (int n : t.targets)
    if (n > kMaxColumns) throw Fault{kMsgTooManyColumns, {a.command()}};
  return t;
}

// The target list is read a second time, now for names. The result goes by target index, and
// callers use an entry only where the target column does not exist yet.
std::vector<std::string> NewNames(const Args& a, int32_t sheet, const Transfer& t) {
  return new_column_names(a.text(kTargetList, SheetNameOf(sheet)), sheet, t.targets.size());
}

void AppendCol(const Args& a) {
  Transfer t = Pairs(a, true);
  SheetEdit edit("Append Column(s)");
  Image& src = edit.sheet(t.from);
  // All sources are read before the first append, so a source that is also a target contributes
  // its old cells and not those just added.
  std::vector<Cells> cells;
  for (int n : t.sources) cells.push_back(load_cells(src.get(n)));
  Image& dst = edit.sheet(t.to);
  std::vector<std::string> names = NewNames(a, t.to, t);
  for (size_t k = 0; k < t.sources.size(); ++k) {
    const size_t j = t.targets.size() == 1 ? 0 : k;
    if (dst.has(t.targets[j]) && dst.get(t.targets[j]).text() != cells[k].text)
      throw Fault{kMsgTypesDiffer, {}};
    // A target that does not exist yet has no kind to compare with, so the sources are also held
    // against the first one when they all go into it.
    if (k > 0 && t.targets.size() == 1 && cells[k].text != cells[0].text)
      throw Fault{kMsgTypesDiffer, {}};
  }
  for (size_t k = 0; k < t.sources.size(); ++k) {
    const size_t j = t.targets.size() == 1 ? 0 : k;
    // This has to be asked before Target runs, because Target makes the column and the position
    // would no longer look new.
    const bool fresh = !dst.has(t.targets[j]);
    Column& c = Target(dst, t.targets[j], cells[k].text);
    if (fresh) c.name = names[j];
    Cells x = load_cells(c);
    x.append(cells[k]);
    store_cells(c, x);
  }
  edit.commit();
}

void CopyCol(const Args& a) {
  Transfer t = Pairs(a, false);
  SheetEdit edit("Copy Column(s)");
  Image& src = edit.sheet(t.from);
  // Copying out first keeps overlapping lists right: with 1, 2 going to 2, 3, column 3 gets the
  // old column 2 and not the copy of column 1.
  std::vector<Column> copies;
  for (int n : t.sources) copies.push_back(src.get(n));
  Image& dst = edit.sheet(t.to);
  std::vector<std::string> names = NewNames(a, t.to, t);
  for (size_t k = 0; k < copies.size(); ++k) {
    const int n = t.targets[k];
    // Copying an empty position empties the target too.
    if (!copies[k].present) {
      if (dst.has(n)) dst.at(n) = Column{};
      continue;
    }
    // The copy has the source's kind, format, description and values; the
    // target keeps its own name, a new one takes the name given.
    Column c = copies[k];
    c.name = dst.has(n) ? dst.get(n).name : names[k];
    // The search sees the columns already placed by this loop, so two new targets given the same
    // name also clash.
    if (!dst.has(n) && !c.name.empty() && dst.find(c.name))
      throw Fault{kMsgDuplicateColumn, {c.name}};
    dst.at(n) = std::move(c);
  }
  edit.commit();
}

void MoveCol(const Args& a) {
  Transfer t = Pairs(a, false);
  const bool shift = a.flag(kShiftLeft);
  SheetEdit edit("Move Column(s)");
  Image& src = edit.sheet(t.from);
  std::vector<Column> moving;
  for (int n : t.sources) moving.push_back(src.get(n));
  // The sources are emptied before anything is placed. With 1, 2 moving to 2, 3, clearing
  // afterwards would wipe the column that had just arrived at 2. It also keeps a moved column's
  // old position from counting as a clash of names.
  for (int n : t.sources)
    if (n <= src.count()) src.at(n) = Column{};
  Image& dst = edit.sheet(t.to);
  for (size_t k = 0; k < moving.size(); ++k) {
    Column c = moving[k];
    if (c.present && !c.name.empty()) {
      // A clash costs the moved column its name but does not stop the command, unlike in CopyCol.
      // A match at the target itself is the column about to be replaced.
      const int other = dst.find(c.name);
      if (other && other != t.targets[k]) c.name.clear();
    }
    dst.at(t.targets[k]) = std::move(c);
  }
  if (shift) {
    // The positions left behind close up, unless a moved column went there.
    std::vector<int> gone;
    for (int n : t.sources)
      if (t.from != t.to || std::find(t.targets.begin(), t.targets.end(), n) == t.targets.end())
        gone.push_back(n);
    std::sort(gone.begin(), gone.end());
    // A source listed twice would otherwise be erased twice, and the second erase would take the
    // column that had moved into its place.
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    Image& s = edit.sheet(t.from);
    // Erasing from the right keeps the smaller positions valid. Targets to the right of a gap move
    // with it: column 2 moved to 6 within a sheet ends up at 5.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
      if (*it <= s.count()) s.columns.erase(s.columns.begin() + (*it - 1));
  }
  edit.commit();
}

void ExchangeCol(const Args& a) {
  Transfer t = Pairs(a, false);
  SheetEdit edit("Exchange Column(s)");
  Image& src = edit.sheet(t.from);
  // Both sides are copied before either is written, as the first assignment would destroy what the
  // second needs.
  std::vector<Column> left;
  for (int n : t.sources) left.push_back(src.get(n));
  Image& dst = edit.sheet(t.to);
  std::vector<Column> right;
  for (int n : t.targets) right.push_back(dst.get(n));
  // Within one sheet the names only change places, so no new clash can arise. Between two sheets
  // each name is looked up in the sheet it goes to, and a match at the position being exchanged is
  // let through, since that column leaves.
  if (t.from != t.to) {
    for (size_t k = 0; k < left.size(); ++k) {
      // A name the other sheet has already stays behind.
      if (!left[k].name.empty() && dst.find(left[k].name) && dst.find(left[k].name) != t.targets[k])
        left[k].name.clear();
      if (!right[k].name.empty() && src.find(right[k].name) &&
          src.find(right[k].name) != t.sources[k])
        right[k].name.clear();
    }
  }
  for (size_t k = 0; k < left.size(); ++k) {
    edit.sheet(t.from).at(t.sources[k]) = right[k];
    edit.sheet(t.to).at(t.targets[k]) = left[k];
  }
  edit.commit();
}

void StackCol(const Args& a) {
  Transfer t = Pairs(a, true);
  // Pairs also lets through as many targets as sources, such as two and two, which stacking cannot
  // use.
  if (t.targets.size() != 1)
    throw Fault{kMsgCountsDiffer,
                {a.command(), std::to_string(t.sources.size()), std::to_string(t.targets.size())}};
  SheetEdit edit("Stack Column(s)");
  Image& src = edit.sheet(t.from);
  Cells all;
  for (size_t k = 0; k < t.sources.size(); ++k) {
    Cells c = load_cells(src.get(t.sources[k]));
    // The first source sets the kind, and all the others have to match it.
    if (k == 0) all.text = c.text;
    if (c.text != all.text) throw Fault{kMsgTypesDiffer, {}};
    all.append(c);
  }
  Image& dst = edit.sheet(t.to);
  const int n = t.targets[0];
  std::vector<std::string> names = NewNames(a, t.to, t);
  // A target of the same kind keeps its properties. One of the other kind is replaced by a new
  // column, but its name is put back below. The stacked values replace the old ones, where
  // AppendCol adds to them.
  Column c =
      dst.has(n) && dst.get(n).text() == all.text ? dst.get(n) : dst.make(all.text ? 'S' : 'F');
  if (dst.has(n))
    c.name = dst.get(n).name;
  else
    c.name = names[0];
  store_cells(c, all);
  dst.at(n) = std::move(c);
  edit.commit();
}

void UnstackCol(const Args& a) {
  const int32_t from = sheet_arg(a, kSheet);
  const int n = column_arg(a, kColumn, from, false);
  const int32_t to = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : from;
  SheetEdit edit("Unstack Column");
  Image& src = edit.sheet(from);
  Cells all = load_cells(src.get(n));
  // The pieces: their lengths, or one length for every piece.
  std::vector<size_t> lengths;
  for (const std::string& p : split_list(a.text(kLengths))) {
    char* end = nullptr;
    // Reading as a double lets "2.5" be recognized and refused, where an integer parse would stop
    // at the point. Text after the number leaves `*end` set and is refused too.
    const double v = std::strtod(p.c_str(), &end);
    if (p.empty() || *end || v < 1 || v != std::floor(v) || v > kMaxRows)
      a.bad(kLengths, "lengths are whole numbers from 1, separated by commas");
    lengths.push_back(static_cast<size_t>(v));
  }
  // One length is repeated until the pieces cover the column: ten cells with length 4 need 4, 4,
  // 4, as two pieces hold only 8. An empty column gets a single piece.
  if (lengths.size() == 1)
    while (lengths.size() * lengths[0] < all.size()) lengths.push_back(lengths[0]);
  std::string list = a.text(kTargetList, SheetNameOf(to));
  if (list.empty()) a.bad(kTargetList, "no target columns are named");
  std::vector<int> targets = columns_arg(list, to, true);
  // A single target is taken as the first of as many neighbouring columns as there are pieces.
  if (targets.size() == 1)
    for (size_t k = 1; k < lengths.size(); ++k) targets.push_back(targets[0] + static_cast<int>(k));
  if (targets.size() != lengths.size())
    throw Fault{kMsgCountsDiffer,
                {a.command(), std::to_string(lengths.size()), std::to_string(targets.size())}};
  Image& dst = edit.sheet(to);
  // Limit and kind are checked for all targets before the first piece is stored.
  for (int t : targets) {
    if (t > kMaxColumns) throw Fault{kMsgTooManyColumns, {a.command()}};
    CheckKind(dst, t, all.text);
  }
  size_t at = 0;
  for (size_t k = 0; k < targets.size(); ++k) {
    // The last piece may be short: with ten cells and length 4, `at` is 8 for the third piece and
    // only 2 cells are left. Once `at` is past the end the pieces are empty. Cells beyond the sum
    // of the given lengths go to no target.
    Cells piece = all.slice(at, std::min(lengths[k], all.size() > at ? all.size() - at : 0));
    at += lengths[k];
    Column c = dst.has(targets[k]) ? dst.get(targets[k]) : dst.make(all.text ? 'S' : 'F');
    store_cells(c, piece);
    dst.at(targets[k]) = std::move(c);
  }
  edit.commit();
}

void TransposeCol(const Args& a) {
  const int32_t from = sheet_arg(a, kSheet);
  std::vector<int> cols = ColumnsFrom(a, from);
  const int32_t to = a.has(kTargetSheet) ? ds_sheet_named(a.text(kTargetSheet)) : from;
  SheetEdit edit("Transpose Column(s)");
  Image& src = edit.sheet(from);
  std::vector<Cells> in;
  size_t longest = 0;
  for (size_t k = 0; k < cols.size(); ++k) {
    in.push_back(load_cells(src.get(cols[k])));
    if (k > 0 && in[k].text != in[0].text) throw Fault{kMsgTypesDiffer, {}};
    longest = std::max(longest, in[k].size());
  }
  // Every cell position becomes a column counted from column 1, so the longest source may have no
  // more cells than a sheet has columns.
  if (longest > static_cast<size_t>(kMaxColumns)) throw Fault{kMsgTooManyColumns, {a.command()}};
  const size_t row = static_cast<size_t>(a.integer(kTransposeRow, 1, kMaxRows)) - 1;
  const bool text = !in.empty() && in[0].text;
  Image& dst = edit.sheet(to);
  for (size_t j = 0; j < longest; ++j) CheckKind(dst, static_cast<int>(j + 1), text);
  // Column k becomes row `row + k`, its cell j going to column j + 1.
  for (size_t j = 0; j < longest; ++j) {
    // `line` holds what target column j + 1 receives, one cell for each source. Sources of 3 and 2
    // cells make three such lines, and in the last one the second cell stays empty.
    Cells line = empty_cells(text, cols.size());
    for (size_t k = 0; k < in.size(); ++k)
      if (j < in[k].size()) {
        if (text)
          line.s[k] = in[k].s[j];
        else
          line.f[k] = in[k].f[j];
      }
    Column& c = Target(dst, static_cast<int>(j + 1), text);
    Cells x = load_cells(c);
    x.overwrite(row, line);
    store_cells(c, x);
  }
  edit.commit();
}

// `change` is a plain function pointer, so the lambdas passed in may not capture anything. They
// get what they need from the image and the column number.
void ForColumns(const Args& a, const char* what, void (*change)(Image&, int)) {
  const int32_t sheet = sheet_arg(a, kSheet);
  std::vector<int> cols = ColumnsFrom(a, sheet);
  SheetEdit edit(what);
  Image& im = edit.sheet(sheet);
  // From the last to the first, so deleting keeps the others' positions.
  std::sort(cols.begin(), cols.end());
  // Without this a column named twice would be deleted twice, and the second time its right
  // neighbour would go.
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  for (auto it = cols.rbegin(); it != cols.rend(); ++it) change(im, *it);
  edit.commit();
}

void DeleteCol(const Args& a) {
  // The columns to the right move one to the left. Positions past the last column are ignored.
  ForColumns(a, "Delete Column(s)", [](Image& im, int n) {
    if (n <= im.count()) im.columns.erase(im.columns.begin() + (n - 1));
  });
}
void ClearCol(const Args& a) {
  // Only the values go, so the column keeps its place, name, kind and format.
  ForColumns(a, "Clear Column(s)", [](Image& im, int n) {
    if (im.has(n)) im.at(n).values = VecRef();
  });
}
void RemoveCol(const Args& a) {
  // The whole column goes but its position stays as an empty one, so the other columns do not
  // move.
  ForColumns(a, "Remove Column(s)", [](Image& im, int n) {
    if (n <= im.count()) im.at(n) = Column{};
  });
}
// Each column closes its own gaps. Values that stood in one row can end up in different rows when
// the columns have their gaps in different places.
void PackCol(const Args& a) {
  ForColumns(a, "Pack Column(s)", [](Image& im, int n) {
    if (!im.has(n)) return;
    Cells c = load_cells(im.get(n));
    std::vector<size_t> gaps;
    for (size_t i = 0; i < c.size(); ++i)
      if (c.missing(i)) gaps.push_back(i);
    RemoveRows(c, gaps);
    store_cells(im.at(n), c);
  });
}

// ---------------------------------------------------------------- rows

void ForAllColumns(Image& im, const std::function<void(Cells&)>& change) {
  // Every present column is loaded, changed and stored in turn, so a row command acts on the whole
  // width of the sheet. Empty positions stay empty.
  for (int n = 1; n <= im.count(); ++n) {
    if (!im.has(n)) continue;
    Cells c = load_cells(im.get(n));
    change(c);
    store_cells(im.at(n), c);
  }
}

void InsertRow(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  // ALL, END and a condition go over the rows in use: the last row a sheet
  // may have would insert rows by the billion (the dialog offers ALL).
  std::vector<QvRowRange> ranges = rows_arg(a.text(kRowsIf, SheetNameOf(sheet)), sheet);
  SheetEdit edit("Insert Row(s)");
  ForAllColumns(edit.sheet(sheet), [&](Cells& c) {
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
      const size_t first = static_cast<size_t>(it->first - 1);
      // A column that ends above the inserted rows has nothing to push down and is not lengthened:
      // with three cells, inserting at row 4 leaves it alone.
      if (first >= c.size()) continue;
      c.insert(first, empty_cells(c.text, static_cast<size_t>(it->last - it->first + 1)));
    }
  });
  edit.commit();
}

void DeleteRow(const Args& a) {
  const int32_t sheet = sheet_arg(a, kSheet);
  std::vector<size_t> rows = RowIndexes(rows_arg(a.text(kRowsIf, SheetNameOf(sheet)), sheet));
  // RemoveRows needs ascending rows. Duplicates may stay, as it skips them.
  std::sort(rows.begin(), rows.end());
  SheetEdit edit("Delete Row(s)");
  ForAllColumns(edit.sheet(sheet), [&](Cells& c) { RemoveRows(c, rows); });
  edit.commit();
}

void CopyOrMoveRow(const Args& a, bool move) {
  const int32_t from = sheet_arg(a, kSheet);
  std::vector<size_t> rows = RowIndexes(rows_arg(a.text(kRowsIf, SheetNameOf(from)), from));
  const int32_t to = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : from;
  SheetEdit edit(move ? "Move Row(s)" : "Copy Row(s)");
  Image& src = edit.sheet(from);
  // The list is indexed by column position. An empty position keeps a default entry of size 0,
  // which the placing loop passes over.
  std::vector<Cells> cells(static_cast<size_t>(src.count()));
  for (int n = 1; n <= src.count(); ++n)
    if (src.has(n)) cells[static_cast<size_t>(n - 1)] = Gather(load_cells(src.get(n)), rows);
  if (!a.has(kRow)) a.bad(kRow, "the row to copy to is needed");
  const size_t at = static_cast<size_t>(a.integer(kRow, 1, kMaxRows)) - 1;
  if (move) {
    // A sorted copy is used for removing, while `cells` was gathered in the order the rows were
    // named. Rows named as 5, 2 thus arrive at the target in that order.
    std::vector<size_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // Removal comes before placing, so when moving within one sheet the target row counts in the
    // sheet without the moved rows.
    ForAllColumns(src, [&](Cells& c) { RemoveRows(c, sorted); });
  }
  Image& dst = edit.sheet(to);
  for (int n = 1; n <= static_cast<int>(cells.size()); ++n)
    if (src.has(n) || move) CheckKind(dst, n, cells[static_cast<size_t>(n - 1)].text);
  for (int n = 1; n <= static_cast<int>(cells.size()); ++n) {
    const Cells& part = cells[static_cast<size_t>(n - 1)];
    if (part.size() == 0) continue;
    Column& c = Target(dst, n, part.text);
    Cells x = load_cells(c);
    // Moved rows are inserted and push the later ones down, while copied rows replace what is
    // there. No argument chooses between the two.
    if (move)
      x.insert(at, part);
    else
      x.overwrite(at, part);
    store_cells(c, x);
  }
  edit.commit();
}
void CopyRow(const Args& a) { CopyOrMoveRow(a, false); }
void MoveRow(const Args& a) { CopyOrMoveRow(a, true); }

void ExchangeRow(const Args& a) {
  const int32_t one = sheet_arg(a, kSheet);
  const int32_t two = a.has(kSheet2) ? ds_sheet_named(a.text(kSheet2)) : one;
  std::vector<size_t> r1 = RowIndexes(rows_arg(a.text(kRowsSel, SheetNameOf(one)), one));
  std::string t2 = a.text(kTargetRows, SheetNameOf(two));
  if (t2.empty()) a.bad(kTargetRows, "the rows to exchange with are needed");
  std::vector<size_t> r2 = RowIndexes(rows_arg(t2, two));
  // Rows are exchanged in pairs, the first of one list with the first of the other, so both lists
  // need the same length.
  if (r1.size() != r2.size())
    throw Fault{kMsgCountsDiffer,
                {a.command(), std::to_string(r1.size()), std::to_string(r2.size())}};
  SheetEdit edit("Exchange Row(s)");
  Image& s1 = edit.sheet(one);
  Image& s2 = edit.sheet(two);
  const int count = std::max(s1.count(), s2.count());
  for (int n = 1; n <= count; ++n)
    if (s1.has(n) && s2.has(n) && s1.get(n).text() != s2.get(n).text())
      throw Fault{kMsgTypesDiffer, {}};
  for (int n = 1; n <= count; ++n) {
    if (!s1.has(n) && !s2.has(n)) continue;
    const bool text = s1.has(n) ? s1.get(n).text() : s2.get(n).text();
    // When only one sheet has the column, the other side starts as no cells of the same kind, and
    // Target makes the column when the result is stored.
    Cells a1 = s1.has(n) ? load_cells(s1.get(n)) : empty_cells(text, 0);
    Cells a2 = one == two ? a1 : (s2.has(n) ? load_cells(s2.get(n)) : empty_cells(text, 0));
    // Both sets of rows are taken out before any is written. For rows 1 and 4 of a, b, c, d within
    // one sheet, g1 holds a and g2 holds d, and the column becomes d, b, c, a.
    Cells g1 = Gather(a1, r1), g2 = Gather(a2, r2);
    for (size_t i = 0; i < r1.size(); ++i) {
      a1.overwrite(r1[i], g2.slice(i, 1));
      if (one == two) continue;
      a2.overwrite(r2[i], g1.slice(i, 1));
    }
    // Within one sheet both halves have to go into a1, the only copy stored. a2 served just to
    // read the second rows.
    if (one == two)
      for (size_t i = 0; i < r2.size(); ++i) a1.overwrite(r2[i], g1.slice(i, 1));
    store_cells(Target(s1, n, text), a1);
    if (one != two) store_cells(Target(s2, n, text), a2);
  }
  edit.commit();
}

void TransposeRow(const Args& a) {
  const int32_t from = sheet_arg(a, kSheet);
  std::vector<size_t> rows = RowIndexes(rows_arg(a.text(kRowsSel, SheetNameOf(from)), from));
  const int32_t to = a.has(kTargetSheet) ? ds_sheet_named(a.text(kTargetSheet)) : from;
  SheetEdit edit("Transpose Row(s)");
  Image& src = edit.sheet(from);
  // `any` tells whether a kind has been met yet, so empty positions before the first column do not
  // fix it.
  bool text = false, any = false;
  std::vector<Cells> in;
  for (int n = 1; n <= src.count(); ++n) {
    if (!src.has(n)) {
      // The placeholder keeps in[n - 1] on column n. Without it the values of later columns would
      // move up a row.
      in.push_back(Cells{});
      continue;
    }
    in.push_back(load_cells(src.get(n)));
    if (any && in.back().text != text) throw Fault{kMsgTypesDiffer, {}};
    text = in.back().text;
    any = true;
  }
  std::string t = a.text(kTransposeColumn, SheetNameOf(to));
  // Without a start column the result begins at column 1. Each selected row takes one column, so
  // three rows from column 4 fill 4 to 6.
  std::vector<int> start = columns_arg(t.empty() ? "1" : t, to, true);
  if (start.size() != 1) a.bad(kTransposeColumn, "one start column is needed");
  if (start[0] - 1 + static_cast<int>(rows.size()) > kMaxColumns)
    throw Fault{kMsgTooManyColumns, {a.command()}};
  Image& dst = edit.sheet(to);
  for (size_t k = 0; k < rows.size(); ++k) CheckKind(dst, start[0] + static_cast<int>(k), text);
  // Row r becomes a column: its cell of column n goes to row n.
  for (size_t k = 0; k < rows.size(); ++k) {
    Cells line = empty_cells(text, in.size());
    for (size_t n = 0; n < in.size(); ++n)
      if (rows[k] < in[n].size()) {
        if (text)
          line.s[n] = in[n].s[rows[k]];
        else
          line.f[n] = in[n].f[rows[k]];
      }
    // An existing target keeps its name and format, but its values are replaced as a whole by the
    // line. TransposeCol instead overwrites only the rows it fills.
    Column c = dst.has(start[0] + static_cast<int>(k)) ? dst.get(start[0] + static_cast<int>(k))
                                                       : dst.make(text ? 'S' : 'F');
    store_cells(c, line);
    dst.at(start[0] + static_cast<int>(k)) = std::move(c);
  }
  edit.commit();
}

// ---------------------------------------------------------------- sheets

std::vector<int32_t> SheetsNamed(const Args& a) {
  std::vector<int32_t> ids;
  const std::string t = a.text(kSheets);
  // With no sheets named the command works on the one that ds_sheet gives for -1.
  if (t.empty()) return {ds_sheet(-1, a.command())};
  for (const std::string& name : split_list(t)) {
    if (name.empty()) a.bad(kSheets, "an empty sheet name");
    ids.push_back(ds_sheet_named(name));
  }
  return ids;
}

void DeleteDS(const Args& a) {
  std::vector<int32_t> ids = SheetsNamed(a);
  SheetEdit edit("Delete DataSheet(s)");
  for (int32_t id : ids) edit.close(id);
  edit.commit();
}

void ClearDS(const Args& a) {
  std::vector<int32_t> ids = SheetsNamed(a);
  SheetEdit edit("Clear DataSheet(s)");
  // Only the values are dropped. The columns, with their names and formats, and the sheet itself
  // stay.
  for (int32_t id : ids)
    for (Column& c : edit.sheet(id).columns) c.values = VecRef();
  edit.commit();
}

void CurrentDS(const Args& a) {
  const int32_t id =
      a.has(kSheetRef) ? ds_sheet_named(a.text(kSheetRef)) : ds_sheet(-1, a.command());
  // The sheet can be known by its id and still have no document open under its name. The command
  // then fails before the script's context is changed.
  CQvMetaDocument* doc = QvFindDataSheet(ds_sheet_name(id).c_str());
  if (!doc) throw Fault{kMsgSheetNotOpen, {ds_sheet_name(id)}};
  QvSetCurrentDataSheet(doc);
  // Column references of scripts follow the current sheet.
  ds_context().sheet = id;
}

void RenameDS(const Args& a) {
  const int32_t id = a.has(kOldName) ? ds_sheet_named(a.text(kOldName)) : ds_sheet(-1, a.command());
  const std::string name = a.text(kNewName);
  if (name.empty()) a.bad(kNewName, "a new name is needed");
  SheetEdit edit("Rename DataSheet");
  edit.rename(id, name);
  edit.commit();
}

void OpenDS(const Args& a) {
  const std::string t = a.text(kSheets);
  if (t.empty()) a.bad(kSheets, "no data sheet is named");
  const QvDataSystemBinding& d = ds_bound();
  SheetEdit edit("Open DataSheet(s)");
  std::string last;
  for (const std::string& name : split_list(t)) {
    if (name.empty()) a.bad(kSheets, "an empty sheet name");
    last = name;
    // A sheet that is already open is left as it is, but it still counts as the last one named.
    const int32_t open = d.findSheetId(0, name.c_str());
    if (open >= 0 && d.sheetExists(open)) continue;
    // A sheet file of the name, found as File Open finds it; else a new
    // sheet. No file is no error: the name is then the new sheet's.
    int32_t id = -1;
    // The binding may lack this function. A result of 0 means a file was opened and no new sheet
    // is needed.
    const auto openFile = d.openSheetFileIfAny;
    if (openFile && openFile(&id, name.c_str()) == 0) continue;
    edit.sheet(edit.sheet_named(name));
  }
  edit.commit();
  // The sheet named last is the one the script goes on with, as after
  // CurrentDS.
  const int32_t id = d.findSheetId(0, last.c_str());
  if (id < 0 || !d.sheetExists(id)) return;
  if (CQvMetaDocument* doc = QvFindDataSheet(ds_sheet_name(id).c_str())) QvSetCurrentDataSheet(doc);
  ds_context().sheet = id;
}

void DefaultFormatDS(const Args& a) {
  const int32_t id = ds_sheet(-1, a.command());
  SheetEdit edit("Default Datasheet Format");
  Image& im = edit.sheet(id);
  // A default is changed only when its argument is given, so the others keep their setting.
  if (a.has(kJustification)) im.defaultJustification = Justification(a);
  if (a.has(kWidth)) im.defaultWidth = static_cast<int8_t>(a.integer(kWidth, 0, 31));
  if (a.has(kPrecision)) im.defaultPrecision = static_cast<int8_t>(a.integer(kPrecision, 0, 7));
  if (a.has(kFormatType)) {
    const char f = FormatLetter(a, kFormatType);
    if (f == 'C')
      im.defaultKind = 'S';
    else if (f) {
      im.defaultKind = 'F';
      im.defaultFormat = f;
    }
  }
  // The sheet's columns up to NumCols, new ones as the new defaults make
  // them.
  if (a.has(kNumCols)) {
    const long n = a.integer(kNumCols, 1, kMaxColumns);
    Column made = im.make(im.defaultKind);
    // A negative default counts as not set, and the column then keeps what make gave it. The
    // number format is applied to number columns alone.
    if (im.defaultJustification >= 0) made.justification = im.defaultJustification;
    if (im.defaultWidth >= 0) made.width = static_cast<uint8_t>(im.defaultWidth);
    if (im.defaultPrecision >= 0) made.precision = im.defaultPrecision;
    if (im.defaultFormat > 0 && !made.text()) made.format = im.defaultFormat;
    // Only empty positions are filled. With columns 1 and 3 present and NumCols 4, columns 2 and 4
    // are made. A smaller number removes nothing.
    for (int k = 1; k <= n; ++k)
      if (!im.has(k)) im.at(k) = made;
  }
  edit.commit();
}

}  // namespace

// The handlers have internal linkage, so this table is the only way to reach them from outside,
// and a new command has to be entered here. The vector is built at the first call and lives until
// the program ends, so callers may keep the reference.
const std::vector<CommandEntry>& data_commands() {
  static const std::vector<CommandEntry> commands = {
      {"CopyBlock", &CopyBlock},
      {"MoveBlock", &MoveBlock},
      {"DeleteBlock", &DeleteBlock},
      {"InsertBlock", &InsertBlock},
      {"TransposeBlock", &TransposeBlock},
      {"InsertCol", &InsertCol},
      {"ModifyColSpecs", &ModifyColSpecs},
      {"FormatCol", &FormatCol},
      {"AppendCol", &AppendCol},
      {"CopyCol", &CopyCol},
      {"DeleteCol", &DeleteCol},
      {"ClearCol", &ClearCol},
      {"RemoveCol", &RemoveCol},
      {"PackCol", &PackCol},
      {"MoveCol", &MoveCol},
      {"ExchangeCol", &ExchangeCol},
      {"StackCol", &StackCol},
      {"TransposeCol", &TransposeCol},
      {"UnstackCol", &UnstackCol},
      {"DeleteDS", &DeleteDS},
      {"ClearDS", &ClearDS},
      {"CurrentDS", &CurrentDS},
      {"RenameDS", &RenameDS},
      {"OpenDS", &OpenDS},
      {"DefaultFormatDS", &DefaultFormatDS},
      {"InsertRow", &InsertRow},
      {"DeleteRow", &DeleteRow},
      {"CopyRow", &CopyRow},
      {"MoveRow", &MoveRow},
      {"ExchangeRow", &ExchangeRow},
      {"TransposeRow", &TransposeRow},
  };
  return commands;
}

}  // namespace qvint::exec
