// References, selections and the Clear command of a sheet.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "cellparse.h"
#include "dscolmap.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dssheetref.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvlock.h"

using namespace vexo::datasys;

namespace {

bool ContainsAll(const std::string& text) { return text.find("ALL") != std::string::npos; }

// The ranges a selection text names, for the forms the sheet writes: a
// number, a name, "a..b" of either, and ALL, joined by ','. A part that is
// none of these names nothing.
struct Ranges {
  std::vector<std::pair<int64_t, int64_t>> items;
  // Both ends belong to a range, so a single number is kept as a pair of equal ends.
  bool Holds(int64_t k) const {
    for (auto [lo, hi] : items)
      if (k >= lo && k <= hi) return true;
    return false;
  }
};

// Cuts the text at commas, then each part at its first "..", and lets resolve turn each end into a
// number, 0 or less meaning not usable. "1,5..3" gives the pairs 1-1 and 3-5.
template <class Resolve>
Ranges ListMembers(const std::string& text, Resolve resolve) {
  Ranges out;
  size_t start = 0;
  // Equality is allowed so that a text ending in a comma still gives its last, empty part; substr
  // at the very end is legal and returns an empty string.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                      : comma - start);
    size_t dots = part.find("..");
    int64_t a = 0, b = 0;
    if (dots == std::string::npos) {
      a = b = resolve(part);
    } else {
      a = resolve(part.substr(0, dots));
      b = resolve(part.substr(dots + 2));
    }
    // One unusable end drops the whole part, while a reversed range is put in order because Holds
    // expects the low end first.
    if (a > 0 && b > 0) out.items.emplace_back(std::min(a, b), std::max(a, b));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

int64_t ParseCount(const std::string& s) {
  // Zero doubles as "not a count", which ListMembers skips. Ten digits are enough for any int32_t
  // row and cannot overflow the int64_t sum.
  if (s.empty() || s.size() > 10) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

int16_t CQvDataSheet::ParseColumnRef(const char* text) const {
  return ParseColumnRefText(text, [this](const char* name) -> int16_t {
    int16_t p = -1;
    // When no column has the name, p must still be below 1, since ParseColumnRefText takes that as
    // not found and raises the error.
    IndexOfColumnNamed(name, &p);
    return p;
  });
}

int32_t CQvDataSheet::ParseRowRef(const char* text) const { return ParseRowRefText(text); }

void CQvDataSheet::GetSelectedColumnRange(int16_t* first, int16_t* last) const {
  // Either pointer may be null when the caller wants one end only. After a selection of all
  // columns both ends are -2, not real positions.
  if (first) *first = m_nSelFirstColumn;
  if (last) *last = m_nSelLastColumn;
}

void CQvDataSheet::GetSelectedRowRange(int32_t* first, int32_t* last) const {
  if (first) *first = m_nSelFirstRow;
  if (last) *last = m_nSelLastRow;
}

void CQvDataSheet::GetSelectedColumnsText(std::string& text, int16_t byNumber) const {
  text = byNumber ? m_strSelColumnsByNumber : m_strSelColumnsByName;
}

void CQvDataSheet::GetSelectedRowsText(std::string& text) const { text = m_strSelRows; }

void CQvDataSheet::SetSelectedColumnsText(const char* text, int16_t append) {
  if (!text || !*text) return;
  // The given text goes unchanged into both column texts, so the by-number text can hold names
  // too. SelectColumns allows for that when it reads the text back. The first and last column
  // fields are not touched here.
  if (append) {
    m_strSelColumnsByName += ",";
    m_strSelColumnsByName += text;
    m_strSelColumnsByNumber += ",";
    m_strSelColumnsByNumber += text;
  } else {
    m_strSelColumnsByName = m_strSelColumnsByNumber = text;
  }
}

void CQvDataSheet::SetSelectedRowsText(const char* text, int16_t append) {
  if (!text || !*text) return;
  if (append) {
    m_strSelRows += ",";
    m_strSelRows += text;
  } else {
    m_strSelRows = text;
  }
}

// Takes 0 for the current column and -1 for the last one, as ParseColumnRef returns them, and -2
// at either end for all columns. The first and last fields describe the newest range only; with
// extend the two texts gather the earlier ranges as well.
void CQvDataSheet::SelectColumns(int16_t first, int16_t last, int16_t extend) {
  bool all = first == -2 || last == -2;
  if (all && extend && ContainsAll(m_strSelColumnsByName)) return;
  // With all columns and all rows selected there is nothing an extension could add. If only the
  // columns are ALL, the code goes on and the new columns replace that word.
  if (extend && ContainsAll(m_strSelColumnsByName) && ContainsAll(m_strSelRows)) return;
  if (all) {
    m_nSelFirstColumn = m_nSelLastColumn = -2;
    m_strSelColumnsByName = m_strSelColumnsByNumber = GetAllKeyword();
    return;
  }
  int32_t a = first == 0 ? m_nCurrentColumn : first == -1 ? GetColumnCount() : first;
  int32_t b = last == 0 ? m_nCurrentColumn : last == -1 ? GetColumnCount() : last;
  // Reached for other negative values, and for -1 when the sheet has no columns, since the count
  // is then 0. It comes before any field is changed, so the old selection survives.
  if (a < 1 || b < 1) QvThrowInternalError("a column selection starts or ends before column 1");
  if (a > b) std::swap(a, b);
  m_nSelFirstColumn = static_cast<int16_t>(a);
  m_nSelLastColumn = static_cast<int16_t>(b);

  auto nameOf = [this](int32_t n) {
    std::string name;
    GetColumnName(static_cast<int16_t>(n), name);
    return name;
  };
  std::string byName, byNumber;
  if (a == b) {
    byNumber = std::to_string(a);
    std::string name = nameOf(a);
    byName = name.empty() ? byNumber : name;
  } else {
    byNumber = std::to_string(a) + ".." + std::to_string(b);
    std::string na = nameOf(a), nb = nameOf(b);
    // Names are used only when both ends have one; otherwise the whole range falls back to
    // numbers, so "a..5" is not written.
    byName = !na.empty() && !nb.empty() ? na + ".." + nb : byNumber;
  }
  if (!extend) {
    m_strSelColumnsByName = byName;
    m_strSelColumnsByNumber = byNumber;
    return;
  }
  bool oldAll = ContainsAll(m_strSelColumnsByName);
  // Membership is read from the by-number text. A part that is not a number in the column range is
  // tried as a name, because SetSelectedColumnsText may have put one there.
  Ranges members = ListMembers(m_strSelColumnsByNumber, [this](const std::string& p) {
    int64_t v = ParseCount(p);
    if (v >= 1 && v <= kSheetMaxColumns) return v;
    int16_t pos = -1;
    // The cast keeps both returns of this lambda the same type, which its deduced return type
    // requires.
    return static_cast<int64_t>(!p.empty() && IndexOfColumnNamed(p.c_str(), &pos) ? pos : 0);
  });
  std::string addName, addNumber;
  for (int32_t k = a; k <= b; ++k) {
    // Only columns not yet listed are added, one by one: "1..3" extended by 2..5 becomes
    // "1..3,4,5". When the old text was ALL nothing is skipped, as that word is about to be
    // removed and the new columns must stand alone.
    if (!oldAll && members.Holds(k)) continue;
    std::string number = std::to_string(k);
    std::string name = nameOf(k);
    addNumber += "," + number;
    addName += "," + (name.empty() ? number : name);
  }
  std::string newByName = m_strSelColumnsByName + addName;
  std::string newByNumber = m_strSelColumnsByNumber + addNumber;
  // Each text loses its own "ALL,": the two texts differ in length once
  // names are longer than numbers.
  if (size_t p = newByName.find("ALL,"); p != std::string::npos) newByName.erase(p, 4);
  if (size_t p = newByNumber.find("ALL,"); p != std::string::npos) newByNumber.erase(p, 4);
  m_strSelColumnsByName = newByName;
  m_strSelColumnsByNumber = newByNumber;
}

// Works like SelectColumns with the same 0, -1 and -2, but rows have no names, so one text is
// enough. Here -1 means the length of the longest column.
void CQvDataSheet::SelectRows(int32_t first, int32_t last, int16_t extend) {
  bool all = first == -2 || last == -2;
  if (all && extend && ContainsAll(m_strSelRows)) return;
  if (extend && ContainsAll(m_strSelColumnsByName) && ContainsAll(m_strSelRows)) return;
  if (all) {
    m_nSelFirstRow = m_nSelLastRow = -2;
    m_strSelRows = GetAllKeyword();
    return;
  }
  int64_t a = first == 0 ? m_nCurrentRow : first == -1 ? GetLongestColumnLength() : first;
  int64_t b = last == 0 ? m_nCurrentRow : last == -1 ? GetLongestColumnLength() : last;
  if (a < 1 || b < 1) QvThrowInternalError("a row selection starts or ends before row 1");
  if (a > b) std::swap(a, b);
  m_nSelFirstRow = static_cast<int32_t>(a);
  m_nSelLastRow = static_cast<int32_t>(b);
  std::string text = a == b ? std::to_string(a) : std::to_string(a) + ".." + std::to_string(b);
  if (!extend) {
    m_strSelRows = text;
    return;
  }
  bool oldAll = ContainsAll(m_strSelRows);
  Ranges members = ListMembers(m_strSelRows, [](const std::string& p) { return ParseCount(p); });
  std::string add;
  // The 64-bit counter lets the loop end when b is 2147483647; a 32-bit one would overflow on the
  // last step.
  for (int64_t k = a; k <= b; ++k) {
    if (!oldAll && members.Holds(k)) continue;
    add += "," + std::to_string(k);
    if (add.size() > 1u << 20) break;  // a text no list reader could take anyway
  }
  std::string rows = m_strSelRows + add;
  if (size_t p = rows.find("ALL,"); p != std::string::npos) rows.erase(p, 4);
  m_strSelRows = rows;
}

// ---------------------------------------------------------------- Clear

bool CQvDataSheet::IsOneCellSelected() const {
  // Judges by the texts, not by the first and last fields, since an extended selection shows only
  // in the texts. Empty texts count as one cell, so Clear then works on the current cell.
  std::string columns, rows;
  GetSelectedColumnsText(columns, 0);
  GetSelectedRowsText(rows);
  auto isBlock = [](const std::string& t) {
    return t.find_first_of(".,") != std::string::npos || t == GetAllKeyword();
  };
  return !isBlock(columns) && !isBlock(rows);
}

int16_t CQvDataSheet::Clear() {
  // The command clears this sheet's selection, whichever sheet the
  // framework holds as current.
  CQvRef<CQvDataSheet> self(this);
  if (!IsOneCellSelected()) {
    // A block goes through the DeleteBlock command; only the single cell is handled here directly.
    // The reference holds the command until it has run.
    CQvRef<CQvCommand> command(QvCreateCommandByName("DeleteBlock"));
    if (command) QvExecuteCommand(command.get(), 1, 0);
    return 1;
  }
  // Column and row are read once, so the clear and the view update name the same cell.
  const int16_t c = m_nCurrentColumn;
  const int32_t r = m_nCurrentRow;
  ClearCellWithUndo(c, r, false);
  UpdateViews(0, NewBlock(c, r, c, r).get());
  return 1;
}

// Reads the old value, writes the empty one, then pushes the undo record, in that order. The
// column must exist, because its length is read without a check.
void CQvDataSheet::ClearCellWithUndo(int16_t c, int32_t r, bool deletion) {
  CQvRef<CQvDataSheet> self(this);
  const char type = GetColumnType(c);
  CQvRef<CQvDSColumn> column;
  GetColumn(c, column);
  // Taken before the write, so the record carries the length the column had before the edit.
  const int32_t n = column->GetLength();
  const int32_t id = GetSheetId();
  std::string oldText, newText;
  if (type == 'S') {
    // A row past the end of the column has no old value, and oldText stays empty for it.
    if (n >= r) {
      char buffer[32] = {};
      DSGetStringCell(id, c, r, buffer);
      oldText = buffer;
    }
    DSSetStringCell(id, c, r, "");
  } else {
    // Enough digits that undo puts back the very same float.
    if (n >= r) {
      float value = 0;
      DSGetFloatCell(id, c, r, &value);
      oldText = FormatUndoCellValue(value);
    }
    DSSetFloatCell(id, c, r, QvGetMissingFloat());
    // A cleared number becomes a missing value and needs its own text in the record; for a
    // character cell the empty newText already says what was written.
    newText = kMissingUndoText;
  }
  PushCellEditRecord({GetNameText(), c, r, newText, oldText, n}, deletion || type == 'S');
}
