// A sheet's DDE ranges and links, and the texts they exchange. The DDE
// module is reached only through the bound entry table; data handles are
// read with the transport directly, as every holder of one may.
#include "dsdde.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "cellparse.h"
#include "ddeml.h"
#include "dsclipboard.h"
#include "dsexports.h"
#include "dscolumn.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvreport.h"
#include "qvstring.h"
#include "qvtask.h"

using vexo::datasys::DdeEntry;
using vexo::datasys::GetDdeEntry;

namespace vexo::datasys {

// A block of cells, both ends included, with the conversation it serves. Several places fill it by
// position, and the order is both columns first, then both rows.
struct DSDdeRange {
  int16_t firstColumn = 0, lastColumn = 0;
  int32_t firstRow = 0, lastRow = 0;
  uint32_t conv = 0;
  // A column or row of -1 or -2 stands for all of them, so Holds(-1, 7) asks only whether row 7
  // lies in the range.
  bool Holds(int16_t c, int32_t r) const {
    bool cOk = c == -1 || c == -2 || (c >= firstColumn && c <= lastColumn);
    bool rOk = r == -1 || r == -2 || (r >= firstRow && r <= lastRow);
    return cOk && rOk;
  }
};

// Everything a sheet knows about its DDE traffic. It is made when first needed, so a null m_pDde
// means there has been none. The advise map serves other programs and holds one range per
// conversation; the two lists are for data this sheet takes from others.
struct DSDdeState {
  std::map<uint32_t, DSDdeRange> advise;
  // Link text (source and target) -> range, in the order the links were made.
  std::vector<std::pair<std::string, DSDdeRange>> links;
  // Stored links not brought back (the user declined, or the other program
  // did not answer), without a conversation: the next save keeps them.
  std::vector<std::pair<std::string, DSDdeRange>> kept;
};

// Deletion happens here because the struct is complete only in this source file; elsewhere a
// delete would see just a declared name.
void DeleteDdeState(DSDdeState* state) { delete state; }

// Rows come before columns in the text although the parameters give the column first: (2, 1, 3,
// 10) becomes "R1C2:R10C3", and equal corners shorten to a single cell such as "R1C2".
std::string FormatDdeItem(int16_t c1, int32_t r1, int16_t c2, int32_t r2) {
  char buf[64];
  if (c1 == c2 && r1 == r2)
    snprintf(buf, sizeof buf, "R%ldC%d", static_cast<long>(r1), c1);
  else
    snprintf(buf, sizeof buf, "R%ldC%d:R%ldC%d", static_cast<long>(r1), c1,
             static_cast<long>(r2), c2);
  return buf;
}

}  // namespace vexo::datasys

namespace {

using namespace vexo::datasys;

constexpr const char* kAppName = "VEXO";

// The cast checks nothing, so Fn must be the type that belongs to the entry. The result may be
// null, and callers test it before calling.
template <typename Fn>
Fn Entry(DdeEntry e) {
  return reinterpret_cast<Fn>(GetDdeEntry(e));
}

// An entry that isn't bound counts as support being off, so the methods that ask here first simply
// do nothing without the DDE module.
bool ServerOn() {
  auto on = Entry<DdeIsServerSupportOnFn>(kIsDdeServerSupportOn);
  return on && on();
}
bool ClientOn() {
  auto on = Entry<DdeIsClientSupportOnFn>(kIsDdeClientSupportOn);
  return on && on();
}

// Takes a link text apart, in upper case: "__LINKDDE|EXCEL|SHEET1!R1C1__TO|VEXO|DATA1!R1C1" gives
// source "EXCEL|SHEET1!R1C1" and target "VEXO|DATA1!R1C1". Fails, leaving both outputs untouched,
// when a marker is absent or the two stand in the wrong order.
bool SplitLinkSpec(const std::string& spec, std::string& source, std::string& target) {
  const std::string head = "__LINKDDE|", to = "__TO|";
  std::string u = QvUpper(spec);
  size_t a = u.find(head), b = u.find(to);
  if (a == std::string::npos || b == std::string::npos || b < a) return false;
  source = u.substr(a + head.size(), b - a - head.size());
  target = u.substr(b + to.size());
  return true;
}

// Builds the range text into a data handle through the given entries.
DdeData BuildRangeData(CQvDataSheet* sheet, const DSDdeRange& range, bool server) {
  auto create = Entry<DdeCreateStringHandleFn>(server ? kServerCreateStringHandle
                                                       : kClientCreateStringHandle);
  auto make = Entry<DdeCreateDataHandleFn>(server ? kServerCreateDataHandle
                                                   : kClientCreateDataHandle);
  auto add = Entry<DdeAddDataFn>(server ? kServerAddData : kClientAddData);
  auto freeHsz = Entry<DdeFreeStringHandleFn>(server ? kServerFreeStringHandle
                                                      : kClientFreeStringHandle);
  // Checked before the first handle is made, so an incomplete entry table leaves nothing to free.
  if (!create || !make || !add || !freeHsz) return 0;
  std::string item =
      FormatDdeItem(range.firstColumn, range.firstRow, range.lastColumn, range.lastRow);
  // The whole text is built here and handed over in one piece: one copy
  // instead of an append per cell.
  std::string text;
  // Widened to 64 bits before multiplying, since rows times columns can pass 32 bits. The estimate
  // is 8 characters a cell, and the reservation stops at 64 MB however large the range is.
  uint64_t cells = uint64_t(range.lastRow - range.firstRow + 1) *
                   uint64_t(range.lastColumn - range.firstColumn + 1);
  text.reserve(static_cast<size_t>(std::min<uint64_t>(cells * 8 + 2, 64u << 20)));
  std::string cell;
  // Columns are looked up once, not once per row. A null entry is a column the sheet does not
  // have, and its cells are written as missing.
  std::vector<CQvDSColumn*> columns;
  for (int16_t c = range.firstColumn; c <= range.lastColumn; ++c)
    columns.push_back(sheet->PeekColumn(c));
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    for (size_t i = 0; i < columns.size(); ++i) {
      cell.clear();
      // A row past the end of its column keeps the empty text and goes out as the missing mark, so
      // each row has the same number of cells.
      if (columns[i] && r <= columns[i]->GetLength()) columns[i]->GetCellText(r, cell);
      text += cell.empty() ? QvMissingCellText : cell;
      // Tabs stand between cells and a line end follows the last one, so two rows of two cells
      // read "1\t2\r\n3\t4\r\n".
      text += i + 1 < columns.size() ? "\t" : "\r\n";
    }
    if (text.size() > (500u << 20)) return 0;  // no peer takes more in one piece
  }
  // The text's own terminators must be part of its counted size, because the size handed to add is
  // what the receiver gets.
  text.push_back('\0');
  text.push_back('\0');
  DdeHsz hItem = create(item.c_str());
  DdeData data = make(nullptr, 0, 0, hItem, CF_TEXT, 0);
  if (data) data = add(data, text.data(), static_cast<uint32_t>(text.size()), 0);
  // The item handle was needed only to make the data, so it is freed whether or not that worked.
  freeHsz(hItem);
  return data;
}

// Clamps a range to what a sheet can hold; false when nothing is left.
bool Normalise(DSDdeRange& r) {
  // Swapping comes before clamping, so a reversed range such as columns 5 to 0 becomes 0 to 5 and
  // then 1 to 5. A range wholly below 1, such as -3 to -1, ends with first above last and is
  // refused. Rows get no upper limit here; callers that need one set it themselves.
  if (r.firstColumn > r.lastColumn) std::swap(r.firstColumn, r.lastColumn);
  if (r.firstRow > r.lastRow) std::swap(r.firstRow, r.lastRow);
  r.firstColumn = std::max<int16_t>(r.firstColumn, 1);
  r.firstRow = std::max<int32_t>(r.firstRow, 1);
  r.lastColumn = std::min<int16_t>(r.lastColumn, kSheetMaxColumns);
  return r.firstColumn <= r.lastColumn && r.firstRow <= r.lastRow;
}

// One cell's text as a numeric column stores it.
float NumberOf(const std::string& t) {
  const float missing = QvGetMissingFloat();
  // Tested before parsing: a text with a '#' anywhere, such as "#N/A", and a lone "m" in either
  // case are missing values.
  if (t.find('#') != std::string::npos || strcasecmp(t.c_str(), "m") == 0) return missing;
  double v = ParseCellNumber(t.c_str());
  if (QvIsMissingDouble(v)) return missing;
  // A float can't hold such a magnitude, so 1e39 turns into a missing value, not infinity, while
  // 1e-40 on the next line becomes plain zero.
  if (std::fabs(v) >= 3.4028235e38) return missing;
  if (std::fabs(v) <= 1.1754944e-38) return 0.0f;
  return static_cast<float>(v);
}

// Received text split into rows of cell texts.
std::vector<std::vector<std::string>> SplitReceived(const char* p, size_t n) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool lastWasEnd = false;
  for (size_t i = 0; i <= n; ++i) {
    char ch = i < n ? p[i] : '\n';  // a line end behind the text stores the last cell
    // A NUL ends the text early: it acts as a line end, and pulling n back to i makes this the
    // last pass, so bytes after it are never read as cells.
    if (ch == '\0') ch = '\n', n = i;
    bool end = ch == '\n' || ch == '\r';
    // Consecutive line ends count as one, which keeps "\r\n" from making an extra row and also
    // drops blank lines.
    if (end && lastWasEnd) continue;
    // Every separator closes a cell, so "1,,2" gives three cells with the middle one missing. A
    // space separates too: "New York" arrives as two cells.
    if (end || ch == '\t' || ch == ' ' || ch == ',') {
      rows.back().push_back(cell.empty() ? QvMissingCellText : cell);
      cell.clear();
      if (end) rows.emplace_back();
      lastWasEnd = end;
      continue;
    }
    lastWasEnd = false;
    cell.push_back(ch);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The cells a poke or a link wrote, before and after, so that one Undo puts
// them all back.
class CQvDDEDataRecord : public CQvUndoRecord {
 public:
  // One column's cells from m_firstRow down. Only the float pair or the text pair is filled, and
  // its old and new vectors have equal length, so Apply can use a single count for both
  // directions.
  struct Column {
    int16_t number;
    char kind;
    int32_t oldLength;
    std::vector<float> oldFloats, newFloats;
    std::vector<std::string> oldTexts, newTexts;
  };
  CQvDDEDataRecord(CQvDataSheet* sheet, int32_t firstRow)
      : CQvUndoRecord("DDE Data"), m_sheet(sheet), m_firstRow(firstRow) {}
  std::vector<Column> columns;
  int16_t Undo() override { return Apply(true); }
  int16_t Redo() override { return Apply(false); }
  // Tells whether this record concerns the given document, by comparing it with the sheet the
  // record holds.
  bool RefersTo(const CQvMetaDocument* document) const override {
    return document == m_sheet.get();
  }
  // Writes one of the two stored states. Undo and Redo differ only in which vector they hand over,
  // so both touch exactly the same cells.
  int16_t Apply(bool old) {
    CQvDataSheet* sheet = m_sheet.get();
    if (!sheet) return 0;
    int32_t last = m_firstRow;
    for (Column& c : columns) {
      // The column is fetched by number on each run, since the object stored under that number may
      // have changed between an undo and a redo.
      CQvRef<CQvDSColumn> column;
      sheet->GetColumn(c.number, column);
      size_t n = c.kind == 'S' ? c.newTexts.size() : c.newFloats.size();
      last = std::max<int32_t>(last, m_firstRow + static_cast<int32_t>(n) - 1);
      // The old cells hold empty cells for rows the sheet did not have.
      if (auto* s = dynamic_cast<CQvDSStringColumn*>(column.get()))
        s->SetStrings(m_firstRow, (old ? c.oldTexts : c.newTexts).data(), n);
      else if (auto* f = dynamic_cast<CQvDSFloatColumn*>(column.get()))
        f->SetFloats(m_firstRow, (old ? c.oldFloats : c.newFloats).data(), n);
    }
    // The block runs from the first stored column to the last, so records must be added in
    // ascending column order, as ReceiveDDEData does.
    if (!columns.empty())
      sheet->UpdateViews(0, CQvDataSheet::NewBlock(columns.front().number, m_firstRow,
                                                   columns.back().number, last)
                                .get());
    sheet->MarkChanged();
    return 1;
  }

 private:
  CQvRef<CQvDataSheet> m_sheet;
  int32_t m_firstRow;
};

}  // namespace

// ---------------------------------------------------------------- as a server

int16_t CQvDataSheet::SetDDEAdviseItem(uint32_t conv, int16_t c1, int32_t r1, int16_t c2,
                                       int32_t r2) {
  if (!ServerOn()) return 0;
  if (!m_pDde) m_pDde = new DSDdeState;
  // A conversation has at most one range: the old one goes first, and four zeros then mean that no
  // new one follows.
  m_pDde->advise.erase(conv);
  if (c1 == 0 && r1 == 0 && c2 == 0 && r2 == 0) return 1;
  DSDdeRange range{c1, c2, r1, r2, conv};
  if (!Normalise(range)) return 0;
  // A range beyond the sheet's extent reads as missing cells; one beyond
  // any sheet is not served.
  if (range.lastRow > kSheetMaxRows - 1) range.lastRow = kSheetMaxRows - 1;
  m_pDde->advise[conv] = range;
  return 1;
}

void CQvDataSheet::ClearDDEAdviseItems() {
  if (m_pDde) m_pDde->advise.clear();
}

// Answers a request for an advised range. The text is built from the cells as they are now, so
// nothing is cached between requests; an unknown conversation yields 0.
uint32_t CQvDataSheet::CreateDDEItemData(uint32_t conv) {
  if (!ServerOn() || !m_pDde) return 0;
  auto it = m_pDde->advise.find(conv);
  if (it == m_pDde->advise.end()) return 0;
  return BuildRangeData(this, it->second, true);
}

// Only tells the other program that the range changed; the data itself is built by
// CreateDDEItemData. Returns 1 when the post succeeded and writes a message to the output when it
// did not.
int16_t CQvDataSheet::PostDDEAdvise(uint32_t conv) {
  if (!ServerOn() || !m_pDde) return 0;
  auto create = Entry<DdeCreateStringHandleFn>(kServerCreateStringHandle);
  auto post = Entry<DdePostAdviseFn>(kServerPostAdvise);
  auto topic = Entry<DdeGetConvTopicFn>(kServerGetConvTopic);
  auto freeHsz = Entry<DdeFreeStringHandleFn>(kServerFreeStringHandle);
  auto it = m_pDde->advise.find(conv);
  if (!create || !post || !topic || !freeHsz || it == m_pDde->advise.end()) return 0;
  const DSDdeRange& r = it->second;
  std::string item = FormatDdeItem(r.firstColumn, r.firstRow, r.lastColumn, r.lastRow);
  DdeHsz hItem = create(item.c_str());
  int ok = post(topic(conv), hItem);
  freeHsz(hItem);
  if (!ok) {
    std::string name = "[DATASHEET]" + GetName();
    const char* args[] = {name.c_str(), item.c_str()};
    QvFormatToArgs("Failed to post a DDE ADVISE message for %s!%s.", args, 2, QvGetOutput());
  }
  return ok ? 1 : 0;
}

void CQvDataSheet::NotifyDDEAdvise(int16_t column, int32_t row) {
  if (!m_pDde || m_pDde->advise.empty() || !ServerOn()) return;
  // The conversations are collected first and posted afterwards, so no iterator into the advise
  // map is held while a post runs.
  std::vector<uint32_t> convs;
  for (auto& [conv, r] : m_pDde->advise)
    if (r.Holds(column, row)) convs.push_back(conv);
  for (uint32_t conv : convs) PostDDEAdvise(conv);
}

void CQvDataSheet::AdviseDDEBlock(const CQvDSCellBlock* block) {
  // Every change of cells passes here: the graphs' links to them hear of it
  // as the programs advising on them do.
  NoticeCellsChanged();
  if (!m_pDde || m_pDde->advise.empty() || !ServerOn()) return;
  // Without a block all four stay -1, which the tests below take as the whole sheet.
  int16_t c1 = -1, c2 = -1;
  int32_t r1 = -1, r2 = -1;
  if (block) {
    c1 = block->GetFirstColumn(), c2 = block->GetLastColumn();
    r1 = block->GetFirstRow(), r2 = block->GetLastRow();
  }
  std::vector<uint32_t> convs;
  for (auto& [conv, r] : m_pDde->advise) {
    // Plain overlap test: block columns 3 to 5 meet range columns 5 to 8, because 3 <= 8 and 5 >=
    // 5. A negative first column matches every range, and a negative last one leaves the block
    // open to the right.
    bool cOk = c1 < 0 || (c1 <= r.lastColumn && (c2 < 0 || c2 >= r.firstColumn));
    bool rOk = r1 < 0 || (r1 <= r.lastRow && (r2 < 0 || r2 >= r.firstRow));
    if (cOk && rOk) convs.push_back(conv);
  }
  for (uint32_t conv : convs) PostDDEAdvise(conv);
}

// Builds the text this sheet sends to a server. A last column or row below 1 means up to the end
// of the sheet's data, so (2, 0, 1, 0) on a sheet of 4 columns and 10 rows sends columns 2 to 4,
// rows 1 to 10.
uint32_t CQvDataSheet::CreateDDEPokeData(int16_t c1, int16_t c2, int32_t r1, int32_t r2) {
  if (!ClientOn()) return 0;
  DSDdeRange range{c1, c2, r1, r2, 0};
  if (range.lastColumn < 1) range.lastColumn = GetColumnCount();
  if (range.lastRow < 1) range.lastRow = GetLongestColumnLength();
  if (!Normalise(range)) return 0;
  return BuildRangeData(this, range, false);
}

// Writes received text into the cells from (c1, r1) on, as one undoable step. The text alone
// decides the size of the block; c2 and r2 are not used. Returns 0 and changes nothing when the
// text is empty or the start lies outside the sheet.
int16_t CQvDataSheet::ReceiveDDEData(uint32_t data, int16_t c1, int16_t c2, int32_t r1,
                                     int32_t r2, int16_t flag) {
  uint32_t size = 0;
  const uint8_t* bytes = DdeAccessData(data, &size);
  if (!bytes || size == 0 || bytes[0] == '\0') return 0;
  if (c1 < 1 || r1 < 1 || c1 > kSheetMaxColumns) return 0;
  auto rows = SplitReceived(reinterpret_cast<const char*>(bytes), size);
  if (rows.empty()) return 0;
  size_t width = 0;
  for (auto& row : rows) width = std::max(width, row.size());
  // Too many columns are cut off at the sheet's edge, while too many rows refuse the whole text
  // just below.
  width = std::min<size_t>(width, static_cast<size_t>(kSheetMaxColumns - c1 + 1));
  if (rows.size() > static_cast<size_t>(kSheetMaxRows - r1)) return 0;
  CQvRef<CQvDataSheet> self(this);
  auto* record = new CQvDDEDataRecord(this, r1);
  // Keeps the record alive from here on, and lets it go by itself if reading a column throws
  // before the push.
  CQvRef<CQvUndoRecord> holder(record);
  int32_t lastRow = r1 + static_cast<int32_t>(rows.size()) - 1;
  for (size_t i = 0; i < width; ++i) {
    int16_t c = static_cast<int16_t>(c1 + i);
    CQvRef<CQvDSColumn> column;
    GetColumn(c, column);
    CQvDDEDataRecord::Column rec{c, GetColumnType(c), column->GetLength(), {}, {}, {}, {}};
    for (size_t k = 0; k < rows.size(); ++k) {
      int32_t r = r1 + static_cast<int32_t>(k);
      // A row shorter than the others leaves its further cells as they are.
      const std::string* text = i < rows[k].size() ? &rows[k][i] : nullptr;
      if (auto* s = dynamic_cast<CQvDSStringColumn*>(column.get())) {
        std::string old;
        // Rows past the old end have no cell to read. They are recorded as an empty text or a
        // missing number, and an undo writes those back.
        if (r <= rec.oldLength) s->GetCellText(r, old);
        rec.oldTexts.push_back(old);
        // The missing mark is a way of sending an empty cell, so a string column stores an empty
        // text in its place.
        rec.newTexts.push_back(text ? (*text == QvMissingCellText ? std::string() : *text) : old);
      } else if (auto* f = dynamic_cast<CQvDSFloatColumn*>(column.get())) {
        float old = QvGetMissingFloat();
        if (r <= rec.oldLength) f->GetFloat(r, &old);
        rec.oldFloats.push_back(old);
        rec.newFloats.push_back(text ? NumberOf(*text) : old);
      }
    }
    record->columns.push_back(std::move(rec));
  }
  // The first write goes through Redo as well, so the cells, the view update and the changed mark
  // are handled just as in a later redo.
  record->Redo();
  QvPushUndoRecord(record);
  (void)c2, (void)r2, (void)flag, (void)lastRow;
  RefreshDependentPlots();
  return 1;
}

// Redraws all views even while updates are held: the hold is lifted for this one update and put
// back afterwards if it was on.
void CQvDataSheet::NotifyDDEDataReceived() {
  bool held = AreViewUpdatesHeld();
  EnableViewUpdates(1);
  UpdateViews(0, NewBlock(-1, -1, -1, -1).get());
  if (held) EnableViewUpdates(0);
}

// ---------------------------------------------------------------- as a client

int16_t CQvDataSheet::AddDDEClientLink(uint32_t conv, const char* source, const char* target) {
  if (!ClientOn()) return 0;
  auto fromHandle = Entry<DdeFromHandleFn>(kClientFromHandle);
  auto parse = Entry<DdeParseItemMonikerFn>(kParseVexoItemMoniker);
  auto terminate = Entry<DdeTerminateFn>(kDdeTerminate);
  if (!fromHandle || !parse || !terminate || !source || !target || !*source || !*target) return 0;
  // The whole link in upper case is its identity: every comparison below is on this text, so the
  // same link in other letter case is not added twice.
  std::string spec = QvUpper(std::string("__LINKDDE|") + source + "__TO|" + target);
  std::string name;
  DSDdeRange range;
  if (!parse(target, &name, &range.firstColumn, &range.firstRow, &range.lastColumn,
             &range.lastRow))
    return 0;
  range.conv = conv;
  if (!m_pDde) m_pDde = new DSDdeState;
  auto& links = m_pDde->links;
  // A newer link over the first cell of an older one replaces it; the
  // conversation being set up is never ended under its caller.
  for (size_t i = 0; i < links.size();) {
    const DSDdeRange& old = links[i].second;
    // Only a link whose conversation still exists is replaced this way. The same text is left
    // alone here because the loop further down renews its range and conversation.
    if (fromHandle(old.conv) && old.Holds(range.firstColumn, range.firstRow) &&
        links[i].first != spec) {
      uint32_t oldConv = old.conv;
      links.erase(links.begin() + static_cast<long>(i));
      if (oldConv != conv) terminate(oldConv);
      continue;
    }
    ++i;
  }
  auto& kept = m_pDde->kept;
  // A stored link that waited for restoring gives way too, if it is this very link or covers the
  // first cell of the new one; otherwise the next save would write both.
  std::erase_if(kept, [&](const auto& k) {
    return k.first == spec || k.second.Holds(range.firstColumn, range.firstRow);
  });
  for (auto& l : links)
    if (l.first == spec) {
      l.second = range;
      return 1;
    }
  links.push_back({spec, range});
  return 1;
}

// Ends the links that touch a cell, column or row; a negative number matches all columns or all
// rows. RemoveAllDDEClientLinks uses that for both.
void CQvDataSheet::RemoveDDEClientLinksAt(int16_t column, int32_t row) {
  if (!m_pDde || (m_pDde->links.empty() && m_pDde->kept.empty()) || !ClientOn()) return;
  auto fromHandle = Entry<DdeFromHandleFn>(kClientFromHandle);
  auto terminate = Entry<DdeTerminateFn>(kDdeTerminate);
  if (!fromHandle || !terminate) return;
  std::vector<uint32_t> ended;
  auto hits = [&](const DSDdeRange& r) {
    return (column < 0 || (column >= r.firstColumn && column <= r.lastColumn)) &&
           (row < 0 || (row >= r.firstRow && row <= r.lastRow));
  };
  // A stored link whose cells went goes with them, as a live one does.
  std::erase_if(m_pDde->kept, [&](const auto& k) { return hits(k.second); });
  auto& links = m_pDde->links;
  for (size_t i = 0; i < links.size();) {
    const DSDdeRange& r = links[i].second;
    if (hits(r) && fromHandle(r.conv)) {
      // Conversations are noted here and ended after the loop, when the list is no longer being
      // walked. A link whose conversation no longer exists is passed over.
      ended.push_back(r.conv);
      links.erase(links.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
  for (uint32_t conv : ended) terminate(conv);
}

// Finds the cells a conversation feeds. The four outputs are written only when the answer is 1.
int16_t CQvDataSheet::GetDDEClientLinkRange(uint32_t conv, int16_t* c1, int16_t* c2, int32_t* r1,
                                            int32_t* r2) const {
  if (!m_pDde) return 0;
  for (auto& [spec, r] : m_pDde->links)
    if (r.conv == conv) {
      *c1 = r.firstColumn, *c2 = r.lastColumn, *r1 = r.firstRow, *r2 = r.lastRow;
      return 1;
    }
  return 0;
}

void CQvDataSheet::RemoveAllDDEClientLinks() { RemoveDDEClientLinksAt(-2, -2); }

// Joins the live links without a separator; each starts with its own "__LINKDDE|" marker, which is
// how TakeNextDDELinkSpec finds the borders again.
void CQvDataSheet::GetDDELinksText(std::string& text) {
  text.clear();
  if (!m_pDde || !ClientOn()) return;
  for (auto& l : m_pDde->links) text += l.first;
}

void CQvDataSheet::RefreshDDELinkText() {
  // With no DDE state the stored text stays as it is, so links that were loaded but never looked
  // at are not lost on a save.
  if (!m_pDde || !ClientOn()) return;
  GetDDELinksText(m_strDDELinks);
  for (auto& k : m_pDde->kept) m_strDDELinks += k.first;
}

// Swaps the part between '|' and '!': "VEXO|DATA1!R1C1" with topic "DATA2" gives
// "VEXO|DATA2!R1C1". Both marks must be present in this order with something before the '|', or
// out is left untouched and the answer is 0.
int16_t CQvDataSheet::ReplaceMonikerTopic(const char* moniker, std::string& out,
                                          const char* topic) {
  if (!moniker || !*moniker || !topic || !*topic) return 0;
  std::string m = moniker;
  size_t bar = m.find('|'), bang = m.find('!');
  if (bar == std::string::npos || bang == std::string::npos || bar == 0 || bang == 0 ||
      bang < bar)
    return 0;
  out = m.substr(0, bar + 1) + topic + m.substr(bang);
  return 1;
}

// Carries a new sheet name into the live conversations and into the stored link texts, whose
// targets contain the sheet's name. Returns 1 only if every live link followed.
int16_t CQvDataSheet::RenameInDDELinks(const char* name) {
  if (!ClientOn() || !m_pDde || m_pDde->links.empty() || !name || !*name) return 0;
  auto fromHandle = Entry<DdeFromHandleFn>(kClientFromHandle);
  auto change = Entry<DdeChangeSheetNameFn>(kDdeChangeClientDsNameForConv);
  if (!fromHandle || !change) return 0;
  int failures = 0;
  // A second list is filled and swapped in at the end, so each link keeps its place and its range
  // whether or not it could be renamed.
  std::vector<std::pair<std::string, DSDdeRange>> renamed;
  for (auto& [spec, range] : m_pDde->links) {
    if (!fromHandle(range.conv)) {
      renamed.push_back({spec, range});
      continue;
    }
    // A refusal is counted, yet the text below is still renamed, since the sheet has its new name
    // either way.
    if (!change(range.conv, name)) ++failures;
    std::string source, target, newTarget;
    if (!SplitLinkSpec(spec, source, target) ||
        !ReplaceMonikerTopic(target.c_str(), newTarget, name)) {
      ++failures;
      renamed.push_back({spec, range});
      continue;
    }
    renamed.push_back({QvUpper("__LINKDDE|" + source + "__TO|" + newTarget), range});
  }
  m_pDde->links = std::move(renamed);
  for (auto& [spec, range] : m_pDde->kept) {
    std::string source, target, newTarget;
    if (SplitLinkSpec(spec, source, target) &&
        ReplaceMonikerTopic(target.c_str(), newTarget, name))
      spec = QvUpper("__LINKDDE|" + source + "__TO|" + newTarget);
  }
  if (failures) {
    QvFormatToArgs(
        "Failed to change to the new datasheet name you specified in all DDE conversions with "
        "this datasheet.  You may experience problems with linked data updating in this "
        "datasheet.",
        nullptr, 0, QvGetOutput());
    return 0;
  }
  return 1;
}

// Names a cell range for other programs. With the flag, NULs separate application, topic and item,
// as the clipboard link needs; without it the text reads "VEXO|DATA1!R1C1". Returns the number of
// bytes written, or 0 if the buffer or the limit of 128 is too small.
int16_t CQvDataSheet::FormatDDERangeMoniker(int16_t c1, int16_t c2, int32_t r1, int32_t r2,
                                            char* buffer, size_t size, int16_t flag) {
  if (c1 < 1) c1 = 1;
  if (r1 < 1) r1 = 1;
  // Last column and row default to the sheet's data, and the next two lines lift them to 1 for an
  // empty sheet, so the item names at least one cell.
  if (c2 < 1) c2 = GetColumnCount();
  if (r2 < 1) r2 = GetLongestColumnLength();
  if (c2 < 1) c2 = 1;
  if (r2 < 1) r2 = 1;
  std::string topic = GetName();
  std::string text = std::string(kAppName) + (flag ? '\0' : '|') + topic + (flag ? '\0' : '!') +
                     FormatDdeItem(c1, r1, c2, r2);
  // Both closing NULs count towards the size: "VEXO|DATA1!R1C1" has 15 characters and returns 17.
  text.push_back('\0');
  text.push_back('\0');
  if (text.size() > 128 || !buffer || text.size() > size) return 0;
  std::memcpy(buffer, text.data(), text.size());
  return static_cast<int16_t>(text.size());
}

// Moves DDE ranges along when columns from..to shift. Called for the advised ranges, live links
// and stored links alike, so other programs go on seeing the same data.
void CQvDataSheet::ShiftDDEColumns(int16_t from, int16_t to, int16_t shift) {
  if (!m_pDde || shift == 0) return;
  auto move = [&](DSDdeRange& r) {
    // Each edge moves on its own, so a range can grow or shrink: columns 3 to 5 with columns 4 and
    // up shifted by 2 become 3 to 7.
    if (r.firstColumn >= from && r.firstColumn <= to) r.firstColumn += shift;
    if (r.lastColumn >= from && r.lastColumn <= to) r.lastColumn += shift;
    r.firstColumn = std::clamp<int16_t>(r.firstColumn, 1, kSheetMaxColumns);
    r.lastColumn = std::clamp<int16_t>(r.lastColumn, 1, kSheetMaxColumns);
  };
  for (auto& [conv, r] : m_pDde->advise) move(r);
  for (auto* list : {&m_pDde->links, &m_pDde->kept}) {
    for (auto& [spec, r] : *list) {
      // A stored text this program cannot read stays as it was stored.
      if (r.firstRow < 1) continue;
      move(r);
      // The stored target names the range by its item: it follows too.
      std::string source, target;
      if (!SplitLinkSpec(spec, source, target)) continue;
      // The item follows the last '!', so a '!' inside the sheet's name does not cut the target
      // short.
      size_t bang = target.rfind('!');
      if (bang == std::string::npos) continue;
      target = target.substr(0, bang + 1) +
               FormatDdeItem(r.firstColumn, r.firstRow, r.lastColumn, r.lastRow);
      spec = QvUpper("__LINKDDE|" + source + "__TO|" + target);
    }
  }
}

// ---------------------------------------------------------------- restoring links

namespace {

// The first link of a stored link text; the rest stays in *rest.
bool TakeNextDDELinkSpec(const std::string& text, std::string* spec, std::string* rest) {
  const std::string head = "__LINKDDE|";
  // Markers are found in the upper-cased copy but the pieces are cut from the original, so QvUpper
  // has to keep the length. Callers pass the same string as text and rest; that works because spec
  // is taken before rest is overwritten.
  std::string u = QvUpper(text);
  size_t a = u.find(head);
  if (a == std::string::npos) return false;
  size_t b = u.find(head, a + head.size());
  *spec = text.substr(a, b == std::string::npos ? std::string::npos : b - a);
  *rest = b == std::string::npos ? std::string() : text.substr(b);
  return true;
}

// "dir\[BOOK1.XLS]SHEET1" -> "dir\BOOK1.XLS".
std::string DocumentPathFromTopic(const std::string& topic) {
  std::string t = topic;
  // Only the first bracket of each kind is removed, and a topic without brackets comes back
  // unchanged.
  size_t close = t.find(']');
  if (close != std::string::npos) t.erase(close);
  size_t open = t.find('[');
  if (open != std::string::npos) t.erase(open, 1);
  return t;
}

bool AskYesNo(const std::string& text) {
  // Without a message box function the answer is no, so a run without a user interface neither
  // loads documents nor restores links.
  QvMessageBoxFn box = QvGetMessageBoxFunction();
  return box && box(text.c_str(), 0x4 | 0x20, 0) == 6;
}

}  // namespace

// Connects a source such as "EXCEL|[BOOK1.XLS]SHEET1!R1C1" to a target range in this sheet. If the
// document does not answer, the user is asked and a program already running may be told to open
// it. Returns 1 once the advise loop stands.
int16_t CQvDataSheet::EstablishDDELink(const char* source, const char* target) {
  if (!ClientOn() || !source || !target) return 0;
  auto initiate = Entry<DdeInitiateFn>(kDdeInitiate);
  auto execute = Entry<DdeExecuteFn>(kDdeExecute);
  auto terminate = Entry<DdeTerminateFn>(kDdeTerminate);
  auto advise = Entry<DdeLinkFn>(kDdeAdvise);
  if (!initiate || !execute || !terminate || !advise) return 0;
  std::string s = source;
  size_t bar = s.find('|'), bang = s.find('!');
  if (bar == std::string::npos || bar == 0 || bang == std::string::npos || bang < bar ||
      bang + 1 >= s.size())
    return 0;
  std::string app = s.substr(0, bar), topic = s.substr(bar + 1, bang - bar - 1),
              item = s.substr(bang + 1);
  DdeConv conv = initiate(app.c_str(), topic.c_str());
  if (!conv) {
    if (!AskYesNo("Could not set up a DDE conversation with the document " + topic +
                  ".\n\nThis may be caused by the document not being loaded.  Would you like "
                  "Vexo to attempt to load " + topic + " in " + app + " ?"))
      return 0;
    // The "System" topic belongs to the program, not to a document, so it can answer while the
    // wanted document is still closed.
    if (DdeConv system = initiate(app.c_str(), "System")) {
      std::string open = "[Open(\"" + DocumentPathFromTopic(topic) + "\")]";
      execute(system, open.c_str());
      terminate(system);
      // Opening takes the other program some time, so the conversation is tried up to 200 times,
      // with messages pumped before each try so that replies can arrive.
      for (int i = 0; i < 200 && !conv; ++i) {
        vexo::dde::Pump(10);
        conv = initiate(app.c_str(), topic.c_str());
      }
    }
    // Starting the other program by the name a file keeps is left out: a
    // stored text never decides which program runs.
    if (!conv) return 0;
  }
  if (advise(conv, item.c_str(), target)) return 1;
  std::string renamed;
  // The stored target may carry a name the sheet no longer has, so a refused advise is tried once
  // more with the current name.
  if (!GetName().empty() && ReplaceMonikerTopic(target, renamed, GetName().c_str()))
    return advise(conv, item.c_str(), renamed.c_str()) ? 1 : 0;
  return 0;
}

// Brings back the links stored with the sheet after asking the user once for all of them. Returns
// 1 only when every link was set up; one failure gives 0, although the other links stay connected.
int16_t CQvDataSheet::RestoreDDELinks() {
  if (!ClientOn() || m_strDDELinks.empty()) return 0;
  if (!m_pDde) m_pDde = new DSDdeState;
  // What is not brought back now stays stored: a declined question or a
  // program that is not running must not cost the links on the next save.
  auto keep = [this](const std::string& spec) {
    std::string source, target, name;
    DSDdeRange range;
    auto parse = Entry<DdeParseItemMonikerFn>(kParseVexoItemMoniker);
    if (!SplitLinkSpec(spec, source, target) || !parse ||
        !parse(target.c_str(), &name, &range.firstColumn, &range.firstRow, &range.lastColumn,
               &range.lastRow))
      range = DSDdeRange{};
    for (auto& k : m_pDde->kept)
      if (k.first == QvUpper(spec)) return;
    m_pDde->kept.push_back({QvUpper(spec), range});
  };
  std::string rest = m_strDDELinks, spec;
  if (!AskYesNo("The document " + GetName() +
                " contains links to external data. Do you want to restore them now?")) {
    while (TakeNextDDELinkSpec(rest, &spec, &rest)) {
      keep(spec);
      if (rest.empty()) break;
    }
    return 0;
  }
  int failures = 0;
  // Only the address matters: it identifies this status text, so the closing message replaces the
  // progress messages.
  static const char kKey = 0;
  while (TakeNextDDELinkSpec(rest, &spec, &rest)) {
    std::string source, target;
    if (!SplitLinkSpec(spec, source, target)) break;
    std::string status = ("Restoring DDE link: " + source + " to " + target).substr(0, 511);
    QvSetStatusText(&kKey, status.c_str(), 1);
    if (!EstablishDDELink(source.c_str(), target.c_str())) {
      ++failures;
      keep(spec);
    }
    if (rest.empty()) break;
  }
  QvSetStatusText(&kKey,
                  failures ? "ERROR: Some data links could not be restored."
                           : "External data links restored successfully.",
                  0);
  return failures ? 0 : 1;
}

// ---------------------------------------------------------------- the clipboard's links

void CQvDataSheet::PutDDELinkOnClipboard() {
  auto optionOn = Entry<DdeIsServerOptionOnFn>(kIsDdeServerOptionOn);
  // Besides server support, the user's server option must be on, or no link is offered on the
  // clipboard.
  if (!ServerOn() || !optionOn || !optionOn()) return;
  int16_t c1 = 0, c2 = 0;
  int32_t r1 = 0, r2 = 0;
  GetSelectedColumnRange(&c1, &c2);
  GetSelectedRowRange(&r1, &r2);
  char link[128];
  int16_t n = FormatDDERangeMoniker(c1, c2, r1, r2, link, sizeof link, 1);
  // The text contains NULs, so it is built with its length; from the bare pointer it would end
  // after the application name.
  if (n > 0) vexo::datasys::DSAddClipboardData("Link", std::string(link, static_cast<size_t>(n)));
}

namespace {

// "R1C2:R10C3" -> 10 rows, 2 columns; every other form is one cell.
void ItemExtent(const std::string& item, int32_t* rows, int32_t* columns) {
  *rows = *columns = 1;
  long r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  char tail = 0;
  // Exactly four numbers must be read. The fifth conversion catches trailing characters, so
  // "R1C2:R10C3X" gives 5 and counts as one cell, as does "R1C2", which stops after two.
  if (sscanf(item.c_str(), "%*[Rr]%ld%*[Cc]%ld:%*[Rr]%ld%*[Cc]%ld%c", &r1, &c1, &r2, &c2, &tail) !=
      4)
    return;
  if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 - r1 >= kSheetMaxRows ||
      c2 - c1 >= kSheetMaxColumns)
    return;
  *rows = static_cast<int32_t>(r2 - r1 + 1);
  *columns = static_cast<int32_t>(c2 - c1 + 1);
}

}  // namespace

// Links the copied range of another program into the current sheet, starting at the selection or,
// without one, at the current cell. Clipboard text that is not a link of the expected form is
// ignored without a message.
void PasteDDELink() {
  auto initiate = Entry<DdeInitiateFn>(kDdeInitiate);
  auto advise = Entry<DdeLinkFn>(kDdeAdvise);
  if (!ClientOn() || !initiate || !advise) return;
  std::string data;
  if (!vexo::datasys::DSGetClipboardData("Link", data)) return;
  // Three texts, each ended by a NUL: application, topic, item.
  std::string parts[3];
  // Each limit includes the closing NUL, so an application name may have 63 characters and a topic
  // or item 127.
  const size_t limits[3] = {64, 128, 128};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    size_t end = data.find('\0', at);
    if (end == std::string::npos || end - at >= limits[i]) return;
    parts[i] = data.substr(at, end - at);
    at = end + 1;
  }
  const std::string &app = parts[0], &topic = parts[1], &item = parts[2];
  CQvMetaDocument* raw = QvGetCurrentDataSheet();
  CQvRef<CQvDataSheet> sheet(raw ? dynamic_cast<CQvDataSheet*>(raw) : nullptr);
  // The reference that came with the current sheet is given back; the holder above has its own.
  if (raw) raw->Release();
  if (!sheet) {
    QvReportError(75, "no datasheet to receive paste", -1, -1);
    return;
  }
  int16_t c1 = 0, c2 = 0;
  int32_t r1 = 0, r2 = 0;
  sheet->GetSelectedColumnRange(&c1, &c2);
  sheet->GetSelectedRowRange(&r1, &r2);
  if (c1 < 1 || r1 < 1) c1 = sheet->GetCurrentColumn(), r1 = sheet->GetCurrentRow();
  int32_t rows = 1, columns = 1;
  ItemExtent(item, &rows, &columns);
  const int32_t endColumn = std::min<int32_t>(c1 + columns - 1, kSheetMaxColumns);
  const int32_t endRow = std::min<int32_t>(r1 + rows - 1, kSheetMaxRows - 1);
  // A selection of several cells inside the item's extent takes that part
  // only; any other selection takes the whole item.
  const bool single = c2 <= c1 && r2 <= r1;
  // Pasting an item of 3 rows and 2 columns at column 4, row 10 ends at column 5, row 12. A
  // selection down to row 11 in column 4 is kept, while one reaching column 6 is replaced by the
  // full extent.
  const bool beyond = c2 < 1 || r2 < 1 || c2 > endColumn || r2 > endRow;
  if (single || beyond) {
    c2 = static_cast<int16_t>(endColumn);
    r2 = endRow;
  }
  DdeConv conv = initiate(app.c_str(), topic.c_str());
  if (!conv) {
    QvReportFormatted("Unable to initiate a DDE conversation with %s|%s!%s.", app.c_str(),
                      topic.c_str(), item.c_str());
    return;
  }
  char target[136];
  if (sheet->FormatDDERangeMoniker(c1, c2, r1, r2, target, sizeof target, 0) <= 0) return;
  if (!advise(conv, item.c_str(), target))
    QvReportFormatted("Unable to set up data advise loop with %s|%s!%s.", app.c_str(),
                      topic.c_str(), item.c_str());
}

// ---------------------------------------------------------------- DDE data as an import

int16_t CQvDataSheet::ImportDDEData(uint32_t data, int16_t c1, int16_t c2, int32_t r1,
                                    int32_t r2) {
  (void)c2, (void)r2;
  uint32_t size = 0;
  const uint8_t* bytes = DdeAccessData(data, &size);
  if (!bytes || size == 0) return 0;
  // The search for the NUL stops at the size of the data, since the sender need not have ended the
  // text.
  std::string text(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
  if (text.empty() || c1 < 1 || r1 < 1) return 0;
  CQvRef<CQvDataSheet> self(this);
  CQvMetaDocument* current = QvGetCurrentDataSheet();
  int32_t number = 0;
  // The text is read into a temporary sheet first, so a text that can't be read leaves this sheet
  // as it was.
  auto* temp = dynamic_cast<CQvDataSheet*>(QvCreateDataSheet("", &number, 0, nullptr));
  // Making the sheet must not change which sheet the user works in.
  QvSetCurrentDataSheet(current);
  if (current) current->Release();
  if (!temp) return 0;
  // The id is taken now because the sheet is closed by number, and temp is not used after that.
  const int32_t tempId = temp->GetSheetId();
  if (!ReadTextIntoSheet(temp, text, "\t", -1)) {
    DSCloseSheet(tempId);
    return 0;
  }
  if (!CopyDataSheetBlock(temp, this, 1, c1, r1)) {
    QvMessageBoxFn ask = QvGetMessageBoxFunction();
    const int answer =
        ask ? ask("Could not import DDE linked data into the columns of this datasheet.  This may "
                  "be caused by some columns being string columns or in a format that is not "
                  "compatible with the incoming data.\n\nClick OK to insert DDE data into a "
                  "separate datasheet.",
                  0x0001 | 0x0020, 0)
            : 2;
    // On OK the temporary sheet stays open as the separate datasheet the question offered, and the
    // import counts as done. Any other answer, or no message box at all, closes it.
    if (answer == 1) return 1;
    DSCloseSheet(tempId);
    return 0;
  }
  // The extent comes from the temporary sheet, so it must be worked out before that sheet is
  // closed. Two columns pasted at column 3 end at column 4, and at least one column is always
  // counted.
  const int16_t last = static_cast<int16_t>(
      std::min<int32_t>(kSheetMaxColumns, c1 + std::max<int16_t>(1, temp->GetColumnCount()) - 1));
  const int32_t lastRow = std::max<int32_t>(r1, r1 + temp->GetLongestColumnLength() - 1);
  DSCloseSheet(tempId);
  MarkChanged();
  // The view update also advises every range of other programs over the block.
  UpdateViews(0, NewBlock(c1, r1, last, lastRow).get());
  RefreshDependentPlots();
  return 1;
}
