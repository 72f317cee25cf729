// The executor of the data-sheet commands: dispatch by name, arguments,
// layouts in memory, the one-step edit and its undo record.
#include "qvint_exec.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "qvcommand.h"
#include "qvint_num.h"
#include "qvint_task.h"
#include "qvreport.h"

namespace qvint::exec {

// ---------------------------------------------------------------- vectors

VecRef::VecRef(DSVector* v) : m_v(v) {
  // The caller's own reference stays untouched; this adds one more, which the destructor gives
  // back. A null vector is held without asking the data system.
  if (m_v) ds_bound().shareVector(m_v);
}

VecRef::~VecRef() {
  if (!m_v) return;
  try {
    ds_bound().releaseVector(&m_v);
  } catch (const Fault&) {
    // Without the data system nothing can free it any more.
  }
}

int32_t Column::length() const { return values ? ds_bound().vectorLength(values.get()) : 0; }

namespace {

// Takes over a reference the data system handed out.
VecRef Adopt(DSVector* v) {
  // Sharing comes before releasing: released first, a vector with a single reference would be gone
  // before it could be held. The net effect is one reference, now owned by the result.
  VecRef r(v);
  if (v) ds_bound().releaseVector(&v);
  return r;
}

// Uses up the reference the layout carries in its values, so a layout column may be converted only
// once.
Column FromLayout(const QvColumnLayout& l) {
  Column c;
  static_cast<QvColumnProperties&>(c) = l;
  c.values = Adopt(l.values);
  return c;
}

QvColumnLayout ToLayout(const Column& c) {
  QvColumnLayout l;
  static_cast<QvColumnProperties&>(l) = c;
  // The pointer is only lent, with no reference added, so the Column must outlive the layout built
  // from it.
  l.values = c.values.get();
  return l;
}

Image ReadLayoutImage(int32_t id) {
  QvSheetLayout l;
  int16_t r = ds_bound().readLayout(id, &l);
  if (r != 0) throw Fault{r, {ds_sheet_name(id)}};
  Image im;
  im.columns.reserve(l.columns.size());
  // Every column goes through FromLayout, and so do newNumeric and newText below, so the image
  // owns each vector the layout brought and frees it with its last copy.
  for (const QvColumnLayout& c : l.columns) im.columns.push_back(FromLayout(c));
  im.defaultKind = l.defaultKind;
  im.defaultJustification = l.defaultJustification;
  im.defaultWidth = l.defaultWidth;
  im.defaultFormat = l.defaultFormat;
  im.defaultPrecision = l.defaultPrecision;
  im.newNumeric = FromLayout(l.newNumeric);
  im.newText = FromLayout(l.newText);
  return im;
}

void WriteImage(int32_t id, const Image& im) {
  QvSheetLayout l;
  l.columns.reserve(im.columns.size());
  for (const Column& c : im.columns) l.columns.push_back(ToLayout(c));
  l.defaultKind = im.defaultKind;
  l.defaultJustification = im.defaultJustification;
  l.defaultWidth = im.defaultWidth;
  l.defaultFormat = im.defaultFormat;
  l.defaultPrecision = im.defaultPrecision;
  int16_t r = ds_bound().writeLayout(id, &l);
  if (r != 0) throw Fault{r, {ds_sheet_name(id)}};
}

int32_t CreateSheet(const std::string& name) {
  const QvDataSystemBinding& d = ds_bound();
  int32_t id = -1;
  int16_t r = d.createSheet(d.mainContext(), name.c_str(), &id, 0);
  if (r != 0) throw Fault{r, {name}};
  return id;
}

}  // namespace

Image read_image(int32_t id) { return ReadLayoutImage(id); }

// ---------------------------------------------------------------- layouts in memory

Column& Image::at(int n) {
  // The range is checked before the layout grows. With three columns, at(5) adds positions 4 and 5
  // and returns the fifth. Growing can move the columns, so a reference from an earlier call must
  // not be used after it.
  if (n < 1 || n > kMaxColumns) throw Fault{kMsgTooManyColumns, {"the command"}};
  if (n > count()) columns.resize(static_cast<size_t>(n));
  return columns[static_cast<size_t>(n - 1)];
}

const Column& Image::get(int n) const {
  // One shared empty column stands for all positions without a column, so the returned reference
  // stays valid and callers need no check of their own.
  static const Column none;
  return has(n) ? columns[static_cast<size_t>(n - 1)] : none;
}

// Positions count from 1, which leaves 0 free to mean not found. An empty name matches nothing, so
// unnamed columns are never found this way.
int Image::find(const std::string& name) const {
  if (name.empty()) return 0;
  for (int n = 1; n <= count(); ++n)
    if (columns[n - 1].present && strcasecmp(columns[n - 1].name.c_str(), name.c_str()) == 0)
      return n;
  return 0;
}

void Image::trim() {
  while (!columns.empty() && !columns.back().present) columns.pop_back();
}

int32_t Image::longest() const {
  int32_t n = 0;
  for (const Column& c : columns)
    if (c.present) n = std::max(n, c.length());
  return n;
}

// Starts from the sheet's template for the type, so the format settings carry over, then clears
// what belongs to a single column. Any type but 'S' gives a numeric column.
Column Image::make(char type) const {
  Column c = type == 'S' ? newText : newNumeric;
  c.present = true;
  c.type = type == 'S' ? 'S' : 'F';
  c.name.clear();
  c.description.clear();
  c.values = VecRef();
  return c;
}

std::vector<float> read_floats(const Column& c) {
  const DSVector* v = c.values.get();
  const QvDataSystemBinding& d = ds_bound();
  const int32_t count = v ? d.vectorLength(v) : 0;
  if (count <= 0) return {};
  // Tested after the length, so a text column without cells reads as an empty list instead of
  // raising the type fault.
  if (d.vectorType(v) == 'S') throw Fault{kMsgWrongType, {c.name}};
  std::vector<float> out(static_cast<size_t>(count));
  if (d.vectorType(v) == 'F') {
    size_t at = 0;
    const int32_t blocks = d.getVectorBlockCount(v);
    for (int32_t k = 0; k < blocks && at < out.size(); ++k) {
      const void* block = d.getVectorBlock(v, k);
      if (!block) throw Fault{kMsgNoMemory, {}};
      const size_t len =
          std::min(static_cast<size_t>(std::max(0, d.getVectorBlockLength(v, k))), out.size() - at);
      // Float vectors are copied a block at a time. The length was capped to what is left in the
      // result, so a longer last block cannot write past its end.
      std::memcpy(out.data() + at, block, len * sizeof(float));
      at += len;
    }
    // Rows that no block covered become missing cells rather than the zeros the vector was created
    // with.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), QvGetMissingFloat());
    return out;
  }
  // Other numeric types are converted cell by cell. Rows count from 1 here and the result from 0;
  // a cell whose read reports an error becomes missing.
  for (int32_t r = 1; r <= count; ++r)
    if (d.getVectorFloat(v, r, &out[static_cast<size_t>(r - 1)]) != 0)
      out[static_cast<size_t>(r - 1)] = QvGetMissingFloat();
  return out;
}

std::vector<std::string> read_texts(const Column& c) {
  const DSVector* v = c.values.get();
  const QvDataSystemBinding& d = ds_bound();
  const int32_t count = v ? d.vectorLength(v) : 0;
  if (count <= 0) return {};
  if (d.vectorType(v) != 'S') throw Fault{kMsgWrongType, {c.name}};
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  const int32_t blocks = d.getVectorBlockCount(v);
  for (int32_t k = 0; k < blocks && out.size() < static_cast<size_t>(count); ++k) {
    const char* block = static_cast<const char*>(d.getVectorBlock(v, k));
    if (!block) throw Fault{kMsgNoMemory, {}};
    const int32_t len = d.getVectorBlockLength(v, k);
    for (int32_t i = 0; i < len && out.size() < static_cast<size_t>(count); ++i) {
      // Text cells lie 32 bytes apart in a block. Reading at most 31 of them keeps a cell without
      // a terminator from running into the next.
      const char* p = block + static_cast<size_t>(i) * 32;
      out.emplace_back(p, strnlen(p, 31));
    }
  }
  // Rows the blocks did not cover become empty texts, so the result has one entry for each row of
  // the vector.
  out.resize(static_cast<size_t>(count));
  return out;
}

namespace {
// Creates a vector of n cells and calls fill once per block with the block, the index of its first
// cell in the source, and the number of cells to write. No cells gives an empty reference, which
// Column::length counts as 0.
template <class Fill>
VecRef MakeVector(size_t n, char type, Fill fill) {
  if (n == 0) return {};
  // Must come before the cast to int32_t below, which a larger count could overflow.
  if (n > static_cast<size_t>(kMaxRows)) throw Fault{kMsgNoMemory, {}};
  const QvDataSystemBinding& d = ds_bound();
  VecRef v(d.newVector(static_cast<int32_t>(n), type));
  if (!v) throw Fault{kMsgNoMemory, {}};
  size_t at = 0;
  const int32_t blocks = d.getVectorBlockCount(v.get());
  for (int32_t k = 0; k < blocks && at < n; ++k) {
    void* block = d.getVectorBlock(v.get(), k);
    if (!block) throw Fault{kMsgNoMemory, {}};
    const size_t len =
        std::min(static_cast<size_t>(std::max(0, d.getVectorBlockLength(v.get(), k))), n - at);
    fill(block, at, len);
    at += len;
  }
  // Blocks holding fewer cells than asked for raise a fault, so no vector with unwritten cells is
  // returned.
  if (at < n) throw Fault{kMsgNoMemory, {}};
  return v;
}
}  // namespace

VecRef make_floats(const std::vector<float>& v) {
  return MakeVector(v.size(), 'F', [&](void* block, size_t at, size_t len) {
    std::memcpy(block, v.data() + at, len * sizeof(float));
  });
}

VecRef make_texts(const std::vector<std::string>& v) {
  return MakeVector(v.size(), 'S', [&](void* block, size_t at, size_t len) {
    char* p = static_cast<char*>(block);
    for (size_t i = 0; i < len; ++i, p += 32) {
      const std::string& s = v[at + i];
      // Cells hold 31 bytes; a cut never splits a UTF-8 character.
      size_t n = std::min<size_t>(s.size(), 31);
      // Steps back while the first byte left out is a continuation byte. For 30 plain letters
      // followed by a two-byte character, n starts at 31, s[31] is a continuation byte, and n
      // drops to 30, leaving the whole character out.
      if (n < s.size())
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
      std::memcpy(p, s.data(), n);
      // Clears the rest of the cell. As n is at most 31, at least one zero byte always ends the
      // text.
      std::memset(p + n, 0, 32 - n);
    }
  });
}

void Cells::resize(size_t n) {
  if (text)
    s.resize(n);
  else
    f.resize(n, QvGetMissingFloat());
}

// The result always has n cells. With 5 cells, slice(3, 4) copies the last two and the resize adds
// two missing ones; a start beyond the end gives only missing cells.
Cells Cells::slice(size_t pos, size_t n) const {
  Cells c;
  c.text = text;
  const size_t end = std::min(size(), pos + n);
  if (pos < end) {
    if (text)
      c.s.assign(s.begin() + static_cast<std::ptrdiff_t>(pos),
                 s.begin() + static_cast<std::ptrdiff_t>(end));
    else
      c.f.assign(f.begin() + static_cast<std::ptrdiff_t>(pos),
                 f.begin() + static_cast<std::ptrdiff_t>(end));
  }
  c.resize(n);
  return c;
}

// Both sides must be of the same kind, since only the list that this object's text flag selects is
// read from c. Inserting 2 cells at position 5 into 3 cells first grows to 5, then ends with 7.
void Cells::insert(size_t pos, const Cells& c) {
  if (pos > size()) resize(pos);
  if (text)
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(pos), c.s.begin(), c.s.end());
  else
    f.insert(f.begin() + static_cast<std::ptrdiff_t>(pos), c.f.begin(), c.f.end());
}

// Grows only when the new cells reach past the end: 3 cells written at position 4 of 5 make 7. As
// with insert, c must be of the same kind.
void Cells::overwrite(size_t pos, const Cells& c) {
  if (pos + c.size() > size()) resize(pos + c.size());
  if (text)
    std::copy(c.s.begin(), c.s.end(), s.begin() + static_cast<std::ptrdiff_t>(pos));
  else
    std::copy(c.f.begin(), c.f.end(), f.begin() + static_cast<std::ptrdiff_t>(pos));
}

bool Cells::missing(size_t i) const { return text ? s[i].empty() : IsMissing(f[i]); }

// The column's type decides the kind, not its vector. If the two disagree over text, the read
// functions raise the wrong-type fault.
Cells load_cells(const Column& c) {
  Cells x;
  x.text = c.text();
  if (x.text)
    x.s = read_texts(c);
  else
    x.f = read_floats(c);
  return x;
}

// Replaces only the values; the column's type stays, so the caller must set it when the kind of
// cells changes.
void store_cells(Column& c, const Cells& x) {
  c.values = x.text ? make_texts(x.s) : make_floats(x.f);
}

Cells empty_cells(bool text, size_t n) {
  Cells c;
  c.text = text;
  c.resize(n);
  return c;
}

float cell(double v) { return ToCell(v); }

// Always returns at least one part: an empty text gives one empty part, and "a, b," gives "a", "b"
// and an empty one. Callers that need real values must test for empty parts.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    out.push_back(ds_trim(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// ---------------------------------------------------------------- undo

namespace {

// What undo and redo need for one sheet. The two images hold references on their vectors, so the
// old and new cells live as long as the record. An empty newName means the sheet was not renamed.
struct Step {
  int32_t id;
  std::string name, newName;
  bool created = false, closed = false;
  Image before, after;
  const CQvMetaDocument* doc = nullptr;
};

// Looks the document up by the sheet's present name, so it has to be called while the sheet is
// open.
const CQvMetaDocument* DocOf(int32_t id) { return QvFindDataSheet(ds_sheet_name(id).c_str()); }

class SheetUndoRecord : public CQvUndoRecord {
 public:
  SheetUndoRecord(std::string description, std::vector<Step> steps)
      : CQvUndoRecord(std::move(description)), m_steps(std::move(steps)) {}
  int16_t Undo() override {
    return Guard([&] {
      // Goes through the steps backwards, so the last change made is the first taken back.
      for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
        Step& s = *it;
        if (s.closed) {
          // A sheet made again may get another id, so the step keeps the new one for the following
          // Redo.
          s.id = CreateSheet(s.name);
          WriteImage(s.id, s.before);
          s.doc = DocOf(s.id);
        } else if (s.created) {
          ds_bound().closeSheet(s.id, 0);
        } else {
          if (!s.newName.empty()) Rename(s.id, s.name);
          WriteImage(s.id, s.before);
        }
      }
    });
  }
  int16_t Redo() override {
    return Guard([&] {
      for (Step& s : m_steps) {
        if (s.created) {
          s.id = CreateSheet(s.name);
          WriteImage(s.id, s.after);
          s.doc = DocOf(s.id);
        } else if (s.closed) {
          ds_bound().closeSheet(s.id, 0);
        } else {
          // Contents first, then the name, as in commit; Undo takes the two in the opposite order.
          WriteImage(s.id, s.after);
          if (!s.newName.empty()) Rename(s.id, s.newName);
        }
      }
    });
  }
  // Compares addresses only and never reads through the stored pointer. Undo and Redo refresh it
  // whenever they make a sheet again.
  bool RefersTo(const CQvMetaDocument* document) const override {
    for (const Step& s : m_steps)
      if (s.doc == document) return true;
    return false;
  }

 private:
  template <class F>
  static int16_t Guard(F body) {
    // Returns 1 once the body has run to its end. A Fault thrown in a step ends the body, and the
    // steps after it are not run.
    return ds_guard<int16_t>(0, [&]() -> int16_t {
      body();
      return 1;
    });
  }
  static void Rename(int32_t id, const std::string& name) {
    int16_t r = ds_bound().renameSheet(id, name.c_str(), 0);
    if (r != 0) throw Fault{r, {name}};
  }
  std::vector<Step> m_steps;
};

}  // namespace

// ---------------------------------------------------------------- the edit

struct SheetEdit::Entry {
  Step step;
  bool read = false;  // its layout was asked for
};

SheetEdit::SheetEdit(std::string description) : m_description(std::move(description)) {}

// Before commit, making a sheet is the only change that has reached the data system, so an edit
// that was dropped has only those sheets to close. Faults are swallowed because a destructor must
// not throw.
SheetEdit::~SheetEdit() {
  if (m_committed) return;
  for (auto& e : m_entries)
    if (e->step.created) {
      try {
        ds_bound().closeSheet(e->step.id, 0);
      } catch (const Fault&) {
      }
    }
}

// Finds the sheet's entry or adds one, noting the name it has at first use, which undo later
// restores. Entries are allocated singly, so references to them and their images stay valid while
// the list grows.
SheetEdit::Entry& SheetEdit::entry(int32_t id) {
  for (auto& e : m_entries)
    if (e->step.id == id) return *e;
  auto e = std::make_unique<Entry>();
  e->step.id = id;
  e->step.name = ds_sheet_name(id);
  m_entries.push_back(std::move(e));
  return *m_entries.back();
}

Image& SheetEdit::sheet(int32_t id) {
  Entry& e = entry(id);
  if (!e.read) {
    e.step.before = ReadLayoutImage(id);
    // Copying an image copies references, not cells, so both images share their vectors at first.
    // Commands must therefore give a column a new vector rather than write into its blocks, or the
    // undo image would change as well.
    e.step.after = e.step.before;
    e.read = true;
  }
  return e.step.after;
}

int32_t SheetEdit::sheet_named(const std::string& name) {
  const QvDataSystemBinding& d = ds_bound();
  int32_t id = d.findSheetId(0, name.c_str());
  if (id >= 0 && d.sheetExists(id)) return id;
  // The sheet is made at once because callers need its id. The created flag lets the destructor
  // close it again and tells undo to close it rather than restore it.
  id = CreateSheet(name);
  Entry& e = entry(id);
  e.step.created = true;
  return id;
}

// Only marks the sheet; it stays open until commit. Changes made to its working copy are not
// written.
void SheetEdit::close(int32_t id) { entry(id).step.closed = true; }

void SheetEdit::rename(int32_t id, const std::string& name) { entry(id).step.newName = name; }

// Writes the layouts first, then renames, noting each success so that a failure can be taken back.
// Sheets are closed only after both loops, since the catch block has no way to reopen one.
void SheetEdit::commit() {
  const QvDataSystemBinding& d = ds_bound();
  std::vector<Step*> written, renamed;
  try {
    for (auto& e : m_entries) {
      Step& s = e->step;
      if (e->read && !s.closed) {
        s.after.trim();
        WriteImage(s.id, s.after);
        written.push_back(&s);
      }
    }
    for (auto& e : m_entries) {
      Step& s = e->step;
      if (s.newName.empty() || s.closed) continue;
      int16_t r = d.renameSheet(s.id, s.newName.c_str(), 0);
      if (r != 0) throw Fault{r, {s.newName}};
      renamed.push_back(&s);
    }
  } catch (...) {
    // What was written goes back, so a failed command leaves every sheet
    // as it was.
    for (Step* s : renamed) d.renameSheet(s->id, s->name.c_str(), 0);
    // Each sheet has its own try, so one that cannot be restored does not keep the others from
    // being put back.
    for (Step* s : written) {
      try {
        WriteImage(s->id, s->before);
      } catch (const Fault&) {
      }
    }
    // m_committed is still false here, so the destructor closes the sheets this edit made.
    throw;
  }
  std::vector<Step> steps;
  for (auto& e : m_entries) {
    Step& s = e->step;
    if (s.closed) {
      // Read just before closing, as this is the last chance to get the contents that Undo writes
      // into the new sheet. The document is looked up now for the same reason.
      s.before = ReadLayoutImage(s.id);
      s.doc = DocOf(s.id);
      int16_t r = d.closeSheet(s.id, 0);
      if (r != 0) throw Fault{r, {s.name}};
    } else {
      s.doc = DocOf(s.id);
    }
    // A sheet that was only renamed has no images yet. Undo and Redo write one for each such step,
    // so without this read they would replace the sheet with an empty layout.
    if (!e->read && !s.closed && !s.created) s.before = s.after = ReadLayoutImage(s.id);
    steps.push_back(s);
  }
  // From here on the destructor must leave the created sheets open, as they belong to the undo
  // record.
  m_committed = true;
  CQvRef<CQvUndoRecord> record(new SheetUndoRecord(m_description, std::move(steps)));
  QvPushUndoRecord(record.get());
}

// ---------------------------------------------------------------- arguments

Args::Args(CQvCommand* command, std::string name) : m_command(command), m_name(std::move(name)) {}

namespace {
// A sub-command given a text, not left empty nor given the no-change marker
// (a first character of code 1) that asks to keep the property as it is.
bool Given(const char* t) { return t && *t != QV_NO_CHANGE[0] && !ds_trim(t).empty(); }
}  // namespace

bool Args::has(uint16_t id) const { return Given(m_command->GetArgumentText(id)); }

// A given text wins, then the descriptor's provider, then its fixed default. An id without a
// descriptor gives an empty text.
std::string Args::text(uint16_t id, const std::string& incoming) const {
  const char* t = m_command->GetArgumentText(id);
  if (Given(t)) return ds_trim(t);
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
  if (!d) return "";
  if (d->defaultValue.m_pfnProvider) {
    // The provider works on the string in place: it starts with the incoming text and ends up
    // holding the default.
    std::string s = incoming;
    d->defaultValue.m_pfnProvider(s);
    return ds_trim(s);
  }
  return d->defaultValue.m_pszText ? ds_trim(d->defaultValue.m_pszText) : "";
}

std::string Args::label(uint16_t id) const {
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
  if (d && d->pszName && *d->pszName && std::strcmp(d->pszName, "{") != 0) return d->pszName;
  if (d && d->pszLabel && *d->pszLabel) {
    // Without a usable name the dialog label serves, less its accelerator mark and colon: "&Lower
    // Bound:" becomes "Lower Bound".
    std::string l;
    for (char c : std::string(d->pszLabel))
      if (c != '&' && c != ':') l += c;
    return ds_trim(l);
  }
  return std::to_string(id);
}

void Args::bad(uint16_t id, const std::string& why) const {
  throw Fault{kMsgBadArgument, {text(id), label(id) + " of " + m_name, why}};
}

long Args::integer(uint16_t id, long low, long high) const {
  std::string t = text(id);
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // Read as a real first, so "1e3" passes as 1000 and "5.0" as 5, while "2.5", "5x" and "nan" are
  // refused. An infinite value gets through here but fails the range test below.
  if (t.empty() || *end || v != std::floor(v)) bad(id, "a whole number is needed");
  if (v < static_cast<double>(low) || v > static_cast<double>(high))
    bad(id, "it lies outside " + std::to_string(low) + " to " + std::to_string(high));
  // The cast comes after the range test, because converting a double that does not fit a long is
  // undefined.
  return static_cast<long>(v);
}

double Args::real(uint16_t id) const {
  std::string t = text(id);
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // Also refuses "inf" and "nan", which strtod accepts, and numbers too large for a double, such
  // as "1e999".
  if (t.empty() || *end || !std::isfinite(v)) bad(id, "a number is needed");
  return v;
}

double Args::real_or_auto(uint16_t id, double fallback) const {
  std::string t = text(id);
  // The text may come from the descriptor: LowerBound defaults to "Auto", so leaving it out also
  // gives the fallback. The keyword "Data" counts the same.
  if (t.empty() || ds_keyword(t, "Auto") || ds_keyword(t, "Data")) return fallback;
  return real(id);
}

bool Args::flag(uint16_t id) const {
  std::string t = vars_key(text(id));
  if (t.empty() || t == "0" || t == "no" || t == "false" || t == "off") return false;
  if (t == "1" || t == "yes" || t == "true" || t == "on") return true;
  // This call never returns, which is why no return follows it.
  bad(id, "1 or 0 is needed");
}

int32_t sheet_arg(const Args& a, uint16_t id) {
  // Asks has() first, so a default in the descriptor is not taken for a sheet name; an absent
  // argument goes to the lookup by context instead.
  const std::string name = a.has(id) ? a.text(id) : std::string();
  if (name.empty()) return ds_sheet(-1, a.command());
  return ds_sheet_named(name);
}

std::vector<int> columns_arg(const std::string& text, int32_t sheet, bool allowNew) {
  return list_columns(sheet, text, allowNew);
}

int column_arg(const Args& a, uint16_t id, int32_t sheet, bool allowNew) {
  const std::string t = a.text(id, ds_sheet_name(sheet));
  if (t.empty()) a.bad(id, "no column is named");
  std::vector<int> c = columns_arg(t, sheet, allowNew);
  if (c.size() != 1) a.bad(id, "one column is needed");
  return c[0];
}

std::vector<std::string> new_column_names(const std::string& list, int32_t sheet, size_t count) {
  std::vector<std::string> names(count);
  std::vector<std::string> parts = split_list(list);
  // One part standing for several columns names only the first: "Dose" with a count of 3 gives
  // "Dose" and two empty names.
  if (parts.size() == 1 && count > 1) parts.resize(count, "");
  // With differing counts the parts cannot be matched to columns, so all names stay empty.
  if (parts.size() != count) return names;
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string p = parts[k];
    if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
    if (!p.empty() && ds_column_ref(sheet, p) < 0 && p.find("..") == std::string::npos)
      names[k] = p;
  }
  return names;
}

std::vector<QvRowRange> rows_arg(const std::string& text, int32_t sheet, int32_t last) {
  return list_rows(sheet, text.empty() ? std::string("ALL") : text, 1, last);
}

// ---------------------------------------------------------------- results

void write_results(const Args& a, SheetEdit& edit, const std::string& outputName, int32_t dataSheet,
                   std::vector<Result> results) {
  int32_t out = outputName.empty() ? dataSheet : edit.sheet_named(outputName);
  Image& im = edit.sheet(out);
  int first = 1;
  if (out == dataSheet) {
    // Empty positions at the end are dropped before counting, so the results follow directly after
    // the last real column.
    im.trim();
    first = im.count() + 1;
  } else {
    im.columns.clear();
  }
  // Checked before any result is added. With 15999 columns in use, one result still fits and two
  // raise the fault.
  if (first - 1 + static_cast<int>(results.size()) > kMaxColumns)
    throw Fault{kMsgTooManyColumns, {a.command()}};
  int n = first;
  for (Result& r : results) {
    Column c = im.make(r.text ? 'S' : 'F');
    // A name the sheet has already gets a number; one no column may carry
    // (a variable known by its column's number) leaves the column unnamed.
    std::string name = r.name;
    int status = 0;
    if (!name.empty() && !ds_bound().validateColumnName(name.c_str(), &status)) name.clear();
    // Each try starts from the original name, so a second "Mean" becomes "Mean_2" and a third
    // "Mean_3". The search also sees results added earlier in this loop. Cutting to 27 bytes keeps
    // names within 31 up to the suffix _999.
    for (int k = 2; !name.empty() && im.find(name); ++k) name = r.name.substr(0, 27) + "_" + std::to_string(k);
    c.name = name;
    if (r.text) {
      c.values = make_texts(r.texts);
    } else {
      std::vector<float> f(r.numbers.size());
      for (size_t i = 0; i < f.size(); ++i) f[i] = cell(r.numbers[i]);
      c.values = make_floats(f);
    }
    im.at(n++) = std::move(c);
  }
}

Result text_result(std::string name, std::vector<std::string> texts) {
  Result r;
  r.name = std::move(name);
  r.text = true;
  r.texts = std::move(texts);
  return r;
}

Result number_result(std::string name, std::vector<double> numbers) {
  Result r;
  r.name = std::move(name);
  r.numbers = std::move(numbers);
  return r;
}

std::string column_label(const Image& im, int n) {
  const std::string& name = im.get(n).name;
  return name.empty() ? std::to_string(n) : name;
}

std::vector<double> confidence_levels(const Args& a, uint16_t id) {
  std::vector<double> out;
  const std::string list = a.text(id);
  if (list.empty()) return out;
  for (const std::string& t : split_list(list)) {
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Written as a negated range so that "nan", which fails every comparison, is refused too.
    if (t.empty() || *end || !(v >= 0 && v <= 1)) throw Fault{kMsgConfidence, {t}};
    if (v == 1) {
      ds_report(kMsgConfidence100, {});
      continue;
    }
    if (v > 0) out.push_back(v);
  }
  return out;
}

std::string level_tag(double level) {
  // Rounding to whole millionths before dividing removes binary noise and leaves a percentage with
  // at most four decimals: 0.9999 becomes 999900, then 99.99, and ends as "99_99".
  std::string p = NumberText(std::round(level * 1e6) / 1e4);
  for (char& c : p)
    if (c == '.') c = '_';
  return p;
}

// ---------------------------------------------------------------- dispatch

namespace {

// Built on first use and never freed, so it stays usable while the program shuts down. Names
// compare without regard to case; if two lists hold the same name, the later list's handler wins.
const std::map<std::string, Handler, bool (*)(const std::string&, const std::string&)>& Table() {
  static const auto* table = [] {
    auto* t = new std::map<std::string, Handler, bool (*)(const std::string&, const std::string&)>(
        [](const std::string& a, const std::string& b) {
          return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
    for (const auto* list : {&stats_commands(), &regress_commands(), &data_commands(),
                             &fill_commands(), &file_commands()})
      for (const CommandEntry& e : *list) (*t)[e.name] = e.run;
    return t;
  }();
  return *table;
}

int16_t Execute(CQvCommand* command) {
  if (!command) return 0;
  const std::string name = command->GetCommandName();
  auto it = Table().find(name);
  if (it == Table().end()) {
    ds_report(9012, {name});
    return 0;
  }
  Args args(command, name);
  return ds_guard<int16_t>(0, [&]() -> int16_t {
    try {
      it->second(args);
    } catch (const num::NumError& e) {
      // Numeric errors become a Fault inside the guard, so they are handled the same way as the
      // commands' other failures.
      throw Fault{e.id, e.args};
    }
    return 1;
  });
}

QvCommandExecutor g_previous = nullptr;
// Starts not yet matched by a stop; only the first start and the last stop change anything.
int g_starts = 0;

}  // namespace

}  // namespace qvint::exec

void QvStartCommandExecutor() {
  if (qvint::exec::g_starts++ != 0) return;
  qvint::exec::g_previous = QvSetCommandExecutor(&qvint::exec::Execute);
  qvint::exec::register_arguments(true);
}

void QvStopCommandExecutor() {
  // The test for zero comes first, so a stop without a start neither takes the count below zero
  // nor touches the framework's executor.
  if (qvint::exec::g_starts == 0 || --qvint::exec::g_starts != 0) return;
  QvSetCommandExecutor(qvint::exec::g_previous);
  qvint::exec::register_arguments(false);
}
