// Delimited text both ways.
//
// The reader makes one pass over the file in blocks of whole
// lines (a partial last line goes on into the next block); cells found by
// scanning bytes, trimmed by moving pointers, each converted once; the
// values written straight into the columns' block vectors, which go into
// the sheet only when the whole file has been read. Blocks are parsed on
// worker threads that touch nothing but their block; the sheet is filled in
// file order on the calling task, which yields while it works.
//
// The cell rules: a field that starts with a quotation mark is quoted (in
// it delimiters and line ends are text and "" is one mark; after the
// closing mark the field goes on to the next delimiter). CR, LF and CR LF
// end a line, even an empty one. An unquoted field trimmed of blanks is
// empty, M (or m) for missing, or a number as C writes it (one leading '+'
// allowed) when the whole of it converts; anything else, and every quoted
// field, is text. A new column is numeric until it meets text; a column the
// sheet has keeps its kind, and text in a numeric one is missing. A column
// that turns into a character column late is read again for its rows
// before that, the only bytes read twice.
//
// The writer formats every cell straight into its write buffer and hands
// the bytes to the atomic save, so an old file is replaced only by a whole
// new one.
#include "qvint_delim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "exceptions.h"
#include "qvexcept.h"
#include "qvint_ds.h"
#include "qvstring.h"
#include "qvtask.h"
#include "safesave.h"

namespace qvint {

namespace {

// What a worker gives for a field that is not a number, empty or M. No cell
// has these bits: cells are finite, missing or empty.
constexpr uint32_t kTextBits = 0xFFFFFFFDu;
// A read asks for at most this much, whatever the caller's buffer size.
constexpr size_t kMaxReadSize = size_t{1} << 20;
constexpr size_t kTextBytes = 32;  // a character cell: 31 bytes of text and a NUL
constexpr uint32_t kYieldMs = 300;
constexpr uint32_t kShowAfterMs = 1000;
constexpr unsigned kMaxWorkers = 7;

float TextMark() { return std::bit_cast<float>(kTextBits); }
bool IsTextMark(float f) { return std::bit_cast<uint32_t>(f) == kTextBits; }

struct Syntax {
  bool stop[256] = {};  // ends a field: a delimiter or a line end
  // No delimiter can be part of a number, so a number may be converted
  // before the end of its field is known.
  bool numbersFirst = true;
  explicit Syntax(const std::string& delimiters) {
    for (unsigned char c : delimiters) {
      stop[c] = true;
      if (std::isalnum(c) || std::strchr(".+-()_", c)) numbersFirst = false;
    }
    stop[static_cast<unsigned char>('\r')] = stop[static_cast<unsigned char>('\n')] = true;
  }
  bool Stops(char c) const { return stop[static_cast<unsigned char>(c)]; }
};

// ---------------------------------------------------------------- cells

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void Trim(const char*& b, const char*& e) {
  while (b < e && IsBlank(*b)) ++b;
  while (e > b && IsBlank(e[-1])) --e;
}

// The whole of [b, e), trimmed and not empty, is a number.
bool ReadNumber(const char* b, const char* e, double* v) {
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, *v);
  return r.ec == std::errc() && r.ptr == e;
}

float CellOf(const char* b, const char* e) {
  Trim(b, e);
  if (b == e) return QvGetEmptyFloat();
  if (e - b == 1 && QvSameNoCase(std::string_view(b, 1), QvMissingCellText)) return QvGetMissingFloat();
  double v;
  return ReadNumber(b, e, &v) ? ToCell(v) : TextMark();
}

const char* SkipPlain(const Syntax& s, const char* p, const char* e) {
  while (p < e && !s.Stops(*p)) ++p;
  return p;
}

const char* SkipBlanks(const Syntax& s, const char* p, const char* e) {
  while (p < e && IsBlank(*p) && !s.Stops(*p)) ++p;
  return p;
}

// The unquoted field at p: its cell, and *end where it ends. A field that
// is a number is converted as it is scanned; the rest is looked at whole.
float PlainCell(const Syntax& s, const char* p, const char* e, const char** end) {
  if (s.numbersFirst) {
    const char* b = SkipBlanks(s, p, e);
    const char* n = b < e && *b == '+' ? b + 1 : b;
    double v;
    const auto r = std::from_chars(n, e, v);
    if (r.ec == std::errc()) {
      const char* after = SkipBlanks(s, r.ptr, e);
      if (after == e || s.Stops(*after)) {
        *end = after;
        return ToCell(v);
      }
    }
  }
  *end = SkipPlain(s, p, e);
  return CellOf(p, *end);
}

// Past the field that starts with the quotation mark at p.
const char* SkipQuoted(const Syntax& s, const char* p, const char* e) {
  ++p;
  for (;;) {
    const auto* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(e - p)));
    if (!q) return e;
    if (q + 1 < e && q[1] == '"') {
      p = q + 2;
      continue;
    }
    return SkipPlain(s, q + 1, e);
  }
}

struct FieldRef {
  const char* b;
  const char* e;
  bool quoted;
};

// The fields of the line at p (p < e); answers where the next line starts.
const char* SplitLine(const Syntax& s, const char* p, const char* e, std::vector<FieldRef>* out) {
  out->clear();
  for (;;) {
    const char* f = p;
    const bool quoted = *p == '"';
    p = quoted ? SkipQuoted(s, p, e) : SkipPlain(s, p, e);
    out->push_back({f, p, quoted});
    if (p == e) return p;
    const char c = *p++;
    if (c == '\n') return p;
    if (c == '\r') return p < e && *p == '\n' ? p + 1 : p;
    if (p == e) {
      out->push_back({p, p, false});
      return p;
    }
  }
}

// The field's text as the sheet keeps it, at most max bytes: the quoted
// parts lose their marks.
size_t FieldText(const FieldRef& f, char* out, size_t max) {
  if (!f.quoted) {
    const size_t n = std::min(static_cast<size_t>(f.e - f.b), max);
    std::memcpy(out, f.b, n);
    return n;
  }
  size_t n = 0;
  bool inside = true;
  for (const char* p = f.b + 1; p < f.e && n < max;) {
    if (inside && *p == '"') {
      if (p + 1 < f.e && p[1] == '"') {
        out[n++] = '"';
        p += 2;
      } else {
        inside = false;
        ++p;
      }
      continue;
    }
    out[n++] = *p++;
  }
  return n;
}

std::string FieldString(const FieldRef& f) {
  std::string s(static_cast<size_t>(f.e - f.b), '\0');
  s.resize(FieldText(f, s.data(), s.size()));
  return s;
}

// A character cell from a field (none: the line has no such field): the
// text up to its first NUL and 31 bytes, the rest of the 32 bytes zero.
void PutText(char* cell, const FieldRef* f) {
  size_t n = f ? FieldText(*f, cell, kTextBytes - 1) : 0;
  if (const void* nul = std::memchr(cell, 0, n)) n = static_cast<size_t>(static_cast<const char*>(nul) - cell);
  std::memset(cell + n, 0, kTextBytes - n);
}

// ---------------------------------------------------------------- blocks of lines

// The cells of every line of a block, in order, as the column rules see a
// numeric column; the lines' byte offsets for the fields read as text.
struct Parsed {
  std::vector<float> cells;
  std::vector<size_t> lineStart;  // and the block's end
  std::vector<size_t> firstCell;  // and the number of cells
  size_t Lines() const { return lineStart.size() - 1; }
};

void ParseBlock(const Syntax& s, const char* b, const char* e, Parsed* out) {
  out->cells.clear();
  out->lineStart.clear();
  out->firstCell.clear();
  const char* p = b;
  while (p < e) {
    out->lineStart.push_back(static_cast<size_t>(p - b));
    out->firstCell.push_back(out->cells.size());
    for (;;) {
      if (*p == '"') {
        p = SkipQuoted(s, p, e);
        out->cells.push_back(TextMark());
      } else {
        out->cells.push_back(PlainCell(s, p, e, &p));
      }
      if (p == e) break;
      const char c = *p++;
      if (c == '\n') break;
      if (c == '\r') {
        if (p < e && *p == '\n') ++p;
        break;
      }
      if (p == e) {
        out->cells.push_back(QvGetEmptyFloat());
        break;
      }
    }
  }
  out->lineStart.push_back(static_cast<size_t>(e - b));
  out->firstCell.push_back(out->cells.size());
}

// Bytes that grow without being cleared first.
class Buffer {
 public:
  const char* data() const { return m_data.get(); }
  size_t size() const { return m_size; }
  void Assign(const char* p, size_t n) {
    m_size = 0;
    if (n) std::memcpy(Extend(n), p, n);
    m_size = n;
  }
  // Room for n more bytes after the size; Commit says how many were used.
  char* Extend(size_t n) {
    if (m_capacity - m_size < n) {
      const size_t capacity = std::max(m_size + n, m_capacity * 2);
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (m_size) std::memcpy(grown.get(), m_data.get(), m_size);
      m_data = std::move(grown);
      m_capacity = capacity;
    }
    return m_data.get() + m_size;
  }
  void Commit(size_t n) { m_size += n; }
  void Cut(size_t n) { m_size = std::min(m_size, n); }

 private:
  std::unique_ptr<char[]> m_data;
  size_t m_size = 0, m_capacity = 0;
};

// The status trail of a long read, and the task's turns and stop.
class Progress {
 public:
  Progress(const char* verb, std::string file, uint64_t size, const char* unit)
      : m_verb(verb), m_file(std::move(file)), m_unit(unit), m_size(size), m_start(Now()),
        m_last(m_start) {}
  ~Progress() {
    if (!m_shown) return;
    try {
      QvSetStatusText(this, "", 0);
    } catch (...) {
    }
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Yields at most every kYieldMs; throws ScriptStopped when the task is
  // told to stop.
  void Step(uint64_t done) {
    const uint32_t now = Now();
    if (now - m_last < kYieldMs) return;
    m_last = now;
    if (now - m_start >= kShowAfterMs) {
      std::string text = m_verb + " " + m_file + ": " + std::to_string(done) + " of " +
                         std::to_string(m_size) + " " + m_unit;
      QvSetStatusText(this, text.c_str(), 1);
      m_shown = true;
    }
    if (QvTaskYield() == -1) throw ScriptStopped{};
  }

 private:
  static uint32_t Now() { return QvGetTaskHost()->GetTickCount(); }
  std::string m_verb, m_file, m_unit;
  uint64_t m_size;
  uint32_t m_start, m_last;
  bool m_shown = false;
};

// The file as blocks of whole lines. A block ends after a line end outside
// quotation marks, never between the CR and the LF of one.
class BlockReader {
 public:
  BlockReader(const char* file, size_t readSize, const Syntax& syntax)
      : m_file(file), m_readSize(readSize), m_syntax(syntax) {
    m_fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throw Fault{kMsgCannotRead, {file}};
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) m_size = static_cast<uint64_t>(st.st_size);
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~BlockReader() { ::close(m_fd); }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  uint64_t Size() const { return m_size; }
  void ReportTo(Progress* progress) { m_progress = progress; }

  // The next block; false when the file has no more.
  bool Next(Buffer* block) {
    block->Assign(m_carry.data(), m_carry.size());
    size_t cut = 0;
    for (;;) {
      if (m_eof) {
        m_carry.Cut(0);
        m_scanned = 0;
        return block->size() > 0;
      }
      if (!ReadMore(block)) {
        m_eof = true;
        continue;
      }
      Scan(block->data(), block->size(), &cut);
      if (cut) {
        m_carry.Assign(block->data() + cut, block->size() - cut);
        m_scanned -= cut;
        block->Cut(cut);
        return true;
      }
    }
  }

 private:
  bool ReadMore(Buffer* block) {
    char* p = block->Extend(m_readSize);
    ssize_t n;
    do {
      n = ::read(m_fd, p, m_readSize);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw Fault{kMsgCannotRead, {m_file}};
    block->Commit(static_cast<size_t>(n));
    m_done += static_cast<uint64_t>(n);
    if (m_progress) m_progress->Step(m_done);
    return n > 0;
  }

  // Where a block may end in [from, to): after the last line end, but not
  // after a CR that is the last byte read (its LF may follow); 0 for none.
  static size_t LastLineEnd(const char* d, size_t from, size_t to, size_t size) {
    const auto* lf = static_cast<const char*>(::memrchr(d + from, '\n', to - from));
    const size_t after = lf ? static_cast<size_t>(lf - d) + 1 : from;
    const auto* cr = static_cast<const char*>(::memrchr(d + after, '\r', to - after));
    if (cr && static_cast<size_t>(cr - d) + 1 == size)
      cr = static_cast<const char*>(::memrchr(d + after, '\r', static_cast<size_t>(cr - d) - after));
    if (cr) return static_cast<size_t>(cr - d) + 1;
    return lf ? after : 0;
  }

  // Follows the quotation marks through the bytes not yet looked at, and
  // moves cut to the last place a block may end. A block starts at a line
  // start outside quotation marks, so a mark opens a quoted field when it
  // is the block's first byte or follows a delimiter or a line end.
  void Scan(const char* d, size_t size, size_t* cut) {
    size_t i = m_scanned;
    while (i < size) {
      const auto* q = static_cast<const char*>(std::memchr(d + i, '"', size - i));
      if (!m_inQuotes) {
        const size_t end = q ? static_cast<size_t>(q - d) : size;
        if (const size_t c = LastLineEnd(d, i, end, size)) *cut = c;
        if (!q) {
          // A CR at the end is looked at again with the byte after it.
          i = d[size - 1] == '\r' ? size - 1 : size;
          break;
        }
        if (end == 0 || m_syntax.Stops(d[end - 1])) m_inQuotes = true;
        i = end + 1;
      } else {
        if (!q) {
          i = size;
          break;
        }
        const size_t at = static_cast<size_t>(q - d);
        if (at + 1 == size) {  // a closing mark or the first of "": the next byte says
          i = at;
          break;
        }
        if (d[at + 1] == '"') {
          i = at + 2;
        } else {
          m_inQuotes = false;
          i = at + 1;
        }
      }
    }
    m_scanned = i;
  }

  std::string m_file;
  size_t m_readSize;
  const Syntax& m_syntax;
  int m_fd = -1;
  uint64_t m_size = 0, m_done = 0;
  Progress* m_progress = nullptr;
  Buffer m_carry;         // the partial line after the last block
  size_t m_scanned = 0;   // bytes of the carry already scanned; the state below holds there
  bool m_inQuotes = false;
  bool m_eof = false;
};

// ---------------------------------------------------------------- parsing on several cores

struct Job {
  Buffer text;
  Parsed parsed;
  const Parsed* result = nullptr;  // once parsed: its own cells or the caller's copy
  std::exception_ptr error;
  bool queued = false;
  bool withWorker = false;  // a worker reads its text and writes its cells
};

// Worker threads that parse blocks. They touch only the jobs they are
// given: no framework object, no task, no sheet. The caller never sleeps on
// them: it parses queued blocks itself while it waits, and when the block it
// needs is with a worker and nothing is queued, it parses that block again
// itself, so a worker the system is not running holds it up no longer than
// one block takes.
class Parsers {
 public:
  Parsers(const Syntax& syntax, unsigned workers) : m_syntax(syntax) {
    for (unsigned i = 0; i < workers; ++i) m_threads.emplace_back([this] { Work(); });
  }
  ~Parsers() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
      m_queue.clear();
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  Parsers(const Parsers&) = delete;
  Parsers& operator=(const Parsers&) = delete;

  void Submit(Job* job) {
    {
      std::lock_guard lock(m_mutex);
      job->result = nullptr;
      job->error = nullptr;
      job->queued = true;
      m_queue.push_back(job);
    }
    m_work.notify_one();
  }

  // The cells of the job's block; they stay valid until the next Await.
  const Parsed& Await(Job* job) {
    std::unique_lock lock(m_mutex);
    while (!job->result) {
      if (!m_queue.empty()) {
        Job* next = m_queue.front();
        m_queue.pop_front();
        next->queued = false;
        lock.unlock();
        std::exception_ptr error = Parse(next->text, &next->parsed);
        lock.lock();
        next->result = &next->parsed;
        next->error = error;
        continue;
      }
      lock.unlock();
      std::exception_ptr error = Parse(job->text, &m_copy);
      lock.lock();
      if (!job->result) {
        job->result = &m_copy;
        job->error = error;
      }
    }
    if (job->error) std::rethrow_exception(job->error);
    return *job->result;
  }

  // A job may take a new block once no worker is on its text any more.
  bool Free(const Job* job) {
    std::lock_guard lock(m_mutex);
    return !job->queued && !job->withWorker;
  }

 private:
  void Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
      if (m_stop) return;
      Job* job = m_queue.front();
      m_queue.pop_front();
      job->queued = false;
      job->withWorker = true;
      lock.unlock();
      std::exception_ptr error = Parse(job->text, &job->parsed);
      lock.lock();
      job->withWorker = false;
      if (!job->result) {
        job->result = &job->parsed;
        job->error = error;
      }
    }
  }

  std::exception_ptr Parse(const Buffer& text, Parsed* out) {
    try {
      ParseBlock(m_syntax, text.data(), text.data() + text.size(), out);
      return nullptr;
    } catch (...) {
      QvPassTaskUnwind();
      return std::current_exception();
    }
  }

  const Syntax& m_syntax;
  std::mutex m_mutex;
  std::condition_variable m_work;
  std::deque<Job*> m_queue;
  bool m_stop = false;
  Parsed m_copy;  // the caller's parse of a block a worker was slow with
  std::vector<std::thread> m_threads;
};

// ---------------------------------------------------------------- the sheet

struct Column {
  int number = 0;          // in the sheet
  char kind = 'F';         // 'F' or 'S'
  bool keepsKind = false;  // the sheet has it
  int64_t textFrom = 0;    // data rows from here on are text; the rows before
                           // of a column that turned are read again
  DSVector* values = nullptr;  // from row 1 of the sheet; its count is room, not rows
};

class SheetFill {
 public:
  SheetFill(int32_t sheet, const DelimitedRead& how, const Syntax& syntax)
      : m_binding(ds_bound()), m_sheet(sheet), m_how(how), m_syntax(syntax),
        m_keep(how.firstRow - 1),
        m_firstIndex(how.firstLine - 1),
        m_lastIndex(how.lastLine < 0 ? INT64_MAX : how.lastLine),
        m_headerPending(how.names), m_dataBegin(int64_t{how.firstLine} - 1 + how.skip) {
    m_done = m_firstIndex >= m_lastIndex;
  }
  ~SheetFill() {
    for (Column& c : m_columns) m_binding.freeVector(&c.values);
  }
  SheetFill(const SheetFill&) = delete;
  SheetFill& operator=(const SheetFill&) = delete;

  bool Done() const { return m_done; }

  // The lines of the next block of the file.
  void Take(const char* text, const Parsed& parsed) {
    const int64_t lines = static_cast<int64_t>(parsed.Lines());
    const int64_t first = m_index;
    m_index += lines;
    if (m_headerPending && m_firstIndex < m_index && m_firstIndex < m_lastIndex) {
      m_headerPending = false;
      const size_t i = static_cast<size_t>(m_firstIndex - first);
      ReadNamesLine(text + parsed.lineStart[i], text + parsed.lineStart[i + 1]);
    }
    if (m_index >= m_lastIndex) m_done = true;
    if (m_headerPending) return;
    const int64_t from = std::max(m_dataBegin, first), to = std::min(m_lastIndex, m_index);
    if (from >= to) return;
    const size_t i0 = static_cast<size_t>(from - first), i1 = static_cast<size_t>(to - first);
    size_t width = 0;
    for (size_t i = i0; i < i1; ++i)
      width = std::max(width, parsed.firstCell[i + 1] - parsed.firstCell[i]);
    AddColumns(width);
    const int64_t row0 = from - m_dataBegin;
    const size_t rows = i1 - i0;
    if (m_keep + row0 + static_cast<int64_t>(rows) > kMaxRows) {
      m_rows = row0 + static_cast<int64_t>(rows);
      m_tooManyRows = true;
      return;
    }
    bool anyText = false;
    for (size_t j = 0; j < m_columns.size(); ++j) {
      if (m_columns[j].kind == 'F') PutNumbers(j, parsed, i0, i1, row0);
      anyText |= m_columns[j].kind == 'S';
    }
    if (anyText) PutTexts(text, parsed, i0, i1, row0);
    m_rows = row0 + static_cast<int64_t>(rows);
  }

  // Rows of columns that turned into character columns, read again.
  bool NeedsSecondPass() const { return !m_tooManyRows && SecondPassRows() > 0; }
  bool SecondPassDone() const { return m_againIndex - m_dataBegin >= SecondPassRows(); }

  void TakeAgain(const char* b, const char* e) {
    const int64_t until = SecondPassRows();
    std::vector<FieldRef> fields;
    for (const char* p = b; p < e;) {
      const char* line = p;
      p = SplitLine(m_syntax, line, e, &fields);
      const int64_t row = m_againIndex++ - m_dataBegin;
      if (row < 0) continue;
      if (row >= until) return;
      for (Column& c : m_columns) {
        if (c.kind != 'S' || row >= c.textFrom) continue;
        const size_t j = static_cast<size_t>(&c - m_columns.data());
        PutText(Cell(c, m_keep + row, nullptr), j < fields.size() ? &fields[j] : nullptr);
      }
    }
  }

  // Everything read: the sheet gets the columns.
  void Finish() {
    const QvDataSystemBinding& d = ds_bound();
    if (m_tooManyRows) throw Fault{kMsgBadRow, {std::to_string(m_how.firstRow + m_rows)}};
    if (!d.sheetExists(m_sheet)) throw Fault{kMsgSheetNotOpen, {std::to_string(m_sheet)}};
    if (m_how.clear) {
      int16_t r = d.clearSheetValues(m_sheet);
      if (r != 0) throw Fault{r, {ds_sheet_name(m_sheet)}};
    }
    const int64_t len = m_keep + m_rows;
    for (size_t j = 0; j < m_columns.size(); ++j) {
      Column& c = m_columns[j];
      const DSVector* old = OldValues(c);
      const int64_t oldLen = d.vectorLength(old);
      const int64_t total = std::max(len, oldLen);
      if (d.vectorLength(c.values) < total &&
          d.growVectorUnset(c.values, static_cast<int32_t>(total)) != 0)
        throw Fault{kMsgNoMemory, {}};
      CopyOld(c, old, 0, std::min(m_keep, oldLen));
      for (int64_t e = std::min(m_keep, oldLen); e < m_keep; ++e) PutEmpty(c, e);
      CopyOld(c, old, len, oldLen);
      if (d.setVectorLength(c.values, static_cast<int32_t>(total), 0) != 0)
        throw Fault{kMsgNoMemory, {}};
      if (!ds_column_exists(m_sheet, c.number)) {
        int16_t r = d.createColumn(m_sheet, static_cast<int16_t>(c.number), c.kind);
        if (r != 0) throw Fault{r, {std::to_string(c.number)}};
      }
      int16_t r = d.attachColumnVector(m_sheet, static_cast<int16_t>(c.number), c.values);
      if (r != 0) throw Fault{r, {std::to_string(c.number)}};
      c.values = nullptr;
      if (j < m_names.size() && !m_names[j].empty()) {
        r = d.renameColumn(m_sheet, static_cast<int16_t>(c.number), m_names[j].c_str());
        // The values are in; a name the sheet refuses is said and skipped.
        if (r != 0) ds_report(r, {m_names[j]});
      }
    }
  }

 private:
  // The first line read holds names unless one of its unquoted fields is a
  // number: a line of data is never lost.
  void ReadNamesLine(const char* b, const char* e) {
    std::vector<FieldRef> fields;
    SplitLine(m_syntax, b, e, &fields);
    bool names = true;
    for (const FieldRef& f : fields) {
      const char* fb = f.b;
      const char* fe = f.e;
      Trim(fb, fe);
      double v;
      if (!f.quoted && fb < fe && ReadNumber(fb, fe, &v)) names = false;
    }
    if (names) {
      for (const FieldRef& f : fields) m_names.push_back(ds_trim(FieldString(f)));
      AddColumns(m_names.size());
    }
    m_dataBegin = m_firstIndex + (names ? 1 : 0) + m_how.skip;
  }

  void AddColumns(size_t width) {
    if (width <= m_columns.size()) return;
    if (m_how.firstColumn - 1 + static_cast<int64_t>(width) > kMaxColumns)
      throw Fault{kMsgNoColumn, {ds_sheet_name(m_sheet), std::to_string(kMaxColumns + 1)}};
    const QvDataSystemBinding& d = ds_bound();
    m_columns.reserve(width);
    while (m_columns.size() < width) {
      Column c;
      c.number = m_how.firstColumn + static_cast<int>(m_columns.size());
      if (ds_column_exists(m_sheet, c.number)) {
        char type = 'F';
        d.getColumnType(m_sheet, static_cast<int16_t>(c.number), &type);
        c.kind = type == 'S' ? 'S' : 'F';
        c.keepsKind = true;
      }
      c.values = d.newVector(0, c.kind);
      if (!c.values) throw Fault{kMsgNoMemory, {}};
      m_columns.push_back(c);
      // The rows read so far had no such field.
      for (int64_t e = m_keep; e < m_keep + m_rows; ++e) PutEmpty(m_columns.back(), e);
    }
  }

  // The element of the column's vector, with room made for it; *left gets
  // the elements from it to the end of its block.
  char* Cell(Column& c, int64_t element, int64_t* left) {
    const QvDataSystemBinding& d = ds_bound();
    DSVector* v = c.values;
    const int64_t per = d.vectorBlockRoom(v);
    int64_t count = d.vectorLength(v);
    if (element >= count) {
      int64_t want = element + 1 + std::max<int64_t>(per, count / 8);
      want = std::min<int64_t>((want + per - 1) / per * per, kMaxRows);
      if (d.growVectorUnset(v, static_cast<int32_t>(want)) != 0) throw Fault{kMsgNoMemory, {}};
      count = want;
    }
    auto* block = static_cast<char*>(d.getVectorBlock(v, static_cast<int32_t>(element / per)));
    if (!block) throw Fault{kMsgNoMemory, {}};
    const int64_t index = element % per;
    if (left) *left = std::min<int64_t>(per - index, count - element);
    return block + index * (c.kind == 'S' ? kTextBytes : 4);
  }

  void PutEmpty(Column& c, int64_t element) {
    char* cell = Cell(c, element, nullptr);
    if (c.kind == 'S') {
      std::memset(cell, 0, kTextBytes);
    } else {
      const float empty = QvGetEmptyFloat();
      std::memcpy(cell, &empty, 4);
    }
  }

  // Column j's cells of lines [i0, i1), as numbers; a text in a new column
  // turns it into a character column from that row on.
  void PutNumbers(size_t j, const Parsed& p, size_t i0, size_t i1, int64_t row0) {
    Column& c = m_columns[j];
    for (size_t i = i0; i < i1;) {
      int64_t left = 0;
      auto* out = reinterpret_cast<float*>(Cell(c, m_keep + row0 + static_cast<int64_t>(i - i0), &left));
      const size_t n = std::min(static_cast<size_t>(left), i1 - i);
      for (size_t k = 0; k < n; ++k, ++i) {
        const size_t first = p.firstCell[i];
        float v = j < p.firstCell[i + 1] - first ? p.cells[first + j] : QvGetEmptyFloat();
        if (IsTextMark(v)) {
          if (!c.keepsKind) return TurnToText(c, row0 + static_cast<int64_t>(i - i0));
          v = QvGetMissingFloat();
        }
        out[k] = v;
      }
    }
  }

  void TurnToText(Column& c, int64_t row) {
    const QvDataSystemBinding& d = ds_bound();
    DSVector* texts = d.newVector(0, 'S');
    if (!texts) throw Fault{kMsgNoMemory, {}};
    d.freeVector(&c.values);
    c.values = texts;
    c.kind = 'S';
    c.textFrom = row;
  }

  // The character columns' cells of lines [i0, i1).
  void PutTexts(const char* text, const Parsed& p, size_t i0, size_t i1, int64_t row0) {
    std::vector<FieldRef> fields;
    for (size_t i = i0; i < i1; ++i) {
      const int64_t row = row0 + static_cast<int64_t>(i - i0);
      SplitLine(m_syntax, text + p.lineStart[i], text + p.lineStart[i + 1], &fields);
      for (size_t j = 0; j < m_columns.size(); ++j) {
        Column& c = m_columns[j];
        if (c.kind != 'S' || row < c.textFrom) continue;
        PutText(Cell(c, m_keep + row, nullptr), j < fields.size() ? &fields[j] : nullptr);
      }
    }
  }

  int64_t SecondPassRows() const {
    int64_t rows = 0;
    for (const Column& c : m_columns)
      if (c.kind == 'S') rows = std::max(rows, c.textFrom);
    return rows;
  }

  // The column's values in the sheet, when they are of the column's kind.
  const DSVector* OldValues(const Column& c) const {
    if (!ds_column_exists(m_sheet, c.number)) return nullptr;
    const QvDataSystemBinding& d = ds_bound();
    char type = 'F';
    d.getColumnType(m_sheet, static_cast<int16_t>(c.number), &type);
    if ((type == 'S') != (c.kind == 'S')) return nullptr;
    return d.getColumnVector(m_sheet, static_cast<int16_t>(c.number));
  }

  // Elements [from, to) of the old values into the same places.
  void CopyOld(Column& c, const DSVector* old, int64_t from, int64_t to) {
    const QvDataSystemBinding& d = ds_bound();
    const size_t size = c.kind == 'S' ? kTextBytes : 4;
    for (int64_t e = from; e < to;) {
      const int64_t per = d.vectorBlockRoom(old);
      const auto* block =
          static_cast<const char*>(d.getVectorBlock(old, static_cast<int32_t>(e / per)));
      if (!block) throw Fault{kMsgNoMemory, {}};
      int64_t left = 0;
      char* out = Cell(c, e, &left);
      const int64_t n = std::min({left, per - e % per, to - e});
      const char* in = block + (e % per) * static_cast<int64_t>(size);
      if (c.kind == 'S') {
        for (int64_t k = 0; k < n; ++k) {
          const size_t len = strnlen(in + k * kTextBytes, kTextBytes - 1);
          std::memcpy(out + k * kTextBytes, in + k * kTextBytes, len);
          std::memset(out + k * kTextBytes + len, 0, kTextBytes - len);
        }
      } else {
        std::memcpy(out, in, static_cast<size_t>(n) * size);
      }
      e += n;
    }
  }

  const QvDataSystemBinding& m_binding;
  int32_t m_sheet;
  const DelimitedRead& m_how;
  const Syntax& m_syntax;
  const int64_t m_keep;        // sheet rows above the first row read into
  const int64_t m_firstIndex;  // 0-based line numbers
  const int64_t m_lastIndex;   // past the last line read
  bool m_headerPending;
  int64_t m_dataBegin;
  int64_t m_index = 0;       // lines taken
  int64_t m_againIndex = 0;  // lines taken again
  int64_t m_rows = 0;        // data rows
  bool m_tooManyRows = false;
  bool m_done = false;
  std::vector<std::string> m_names;
  std::vector<Column> m_columns;
};

unsigned WorkersFor(uint64_t fileSize, size_t readSize) {
  if (fileSize <= 4 * static_cast<uint64_t>(readSize)) return 0;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min(cores - 1, kMaxWorkers) : 0;
}

// ---------------------------------------------------------------- writing

// A column to write: its blocks, looked up once, and where the rows being
// written are in them.
struct OutColumn {
  bool text = false;
  int64_t count = 0;
  int64_t perBlock = 1;
  std::vector<const char*> blocks;
  size_t block = 0;
  int64_t index = 0;
  void Seek(int32_t row) {
    block = static_cast<size_t>((row - 1) / perBlock);
    index = (row - 1) % perBlock;
  }
  // The element of the row sought, and on to the next row.
  const char* Next() {
    const char* e = blocks[block] + index * (text ? kTextBytes : 4);
    if (++index == perBlock) ++block, index = 0;
    return e;
  }
};

// Bytes gathered up to the threshold, then written; there is always room
// for one more cell.
class OutBuffer {
 public:
  OutBuffer(CFile& out, size_t threshold)
      : m_out(out), m_threshold(threshold), m_data(new char[threshold + kCellRoom]) {}
  char* Room() {
    if (m_size > m_threshold) Flush();
    return m_data.get() + m_size;
  }
  void Commit(char* end) { m_size = static_cast<size_t>(end - m_data.get()); }
  void Put(char c) { *Room() = c, ++m_size; }
  void Put(const char* text) {
    for (; *text; ++text) Put(*text);
  }
  void EndRow() {
    if (m_size >= m_threshold) Flush();
  }
  void Flush() {
    if (m_size) m_out.Write(m_data.get(), m_size);
    m_size = 0;
  }
  // A quoted 31-byte text with every mark doubled, and a number, fit.
  static constexpr size_t kCellRoom = 96;

 private:
  CFile& m_out;
  size_t m_threshold;
  std::unique_ptr<char[]> m_data;
  size_t m_size = 0;
};

struct TextRule {
  bool quote[256] = {};  // a text holding one of these goes in quotation marks
  explicit TextRule(const std::string& delimiters) {
    for (unsigned char c : delimiters) quote[c] = true;
    quote[static_cast<unsigned char>('"')] = quote[static_cast<unsigned char>('\r')] =
        quote[static_cast<unsigned char>('\n')] = true;
  }
};

char* PutTextCell(const TextRule& rule, const char* text, size_t n, char* out) {
  bool quoted = false;
  for (size_t i = 0; i < n && !quoted; ++i) quoted = rule.quote[static_cast<unsigned char>(text[i])];
  if (!quoted) {
    std::memcpy(out, text, n);
    return out + n;
  }
  *out++ = '"';
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '"') *out++ = '"';
    *out++ = text[i];
  }
  *out++ = '"';
  return out;
}

// Empty cells are nothing, missing ones M, numbers the shortest text that
// reads back to the same float (zero without its sign).
char* PutNumberCell(const char* element, char* out) {
  uint32_t bits;
  std::memcpy(&bits, element, 4);
  if (bits == QvEmptyFloatBits) return out;
  const float v = std::bit_cast<float>(bits);
  if (!std::isfinite(v)) {
    *out = QvMissingCellText[0];
    return out + 1;
  }
  if (v == 0) {
    *out = '0';
    return out + 1;
  }
  return std::to_chars(out, out + OutBuffer::kCellRoom, v).ptr;
}

}  // namespace

void delim_write_file(const char* file, int32_t sheet, const std::vector<int>& columns,
                      const std::vector<QvRowRange>& rows, const DelimitedWrite& how) {
  const QvDataSystemBinding& d = ds_bound();
  std::vector<OutColumn> cols(columns.size());
  for (size_t j = 0; j < columns.size(); ++j) {
    const int n = columns[j];
    if (!ds_column_exists(sheet, n)) continue;
    OutColumn& c = cols[j];
    char type = 'F';
    if (int16_t r = d.getColumnType(sheet, static_cast<int16_t>(n), &type)) throw Fault{r, {std::to_string(n)}};
    c.text = type == 'S';
    const DSVector* v = d.getColumnVector(sheet, static_cast<int16_t>(n));
    c.count = d.vectorLength(v);
    c.perBlock = std::max<int64_t>(1, d.vectorBlockRoom(v));
    const int32_t blocks = d.getVectorBlockCount(v);
    for (int32_t k = 0; k < blocks; ++k) {
      const auto* block = static_cast<const char*>(d.getVectorBlock(v, k));
      if (!block) throw Fault{kMsgNoMemory, {}};
      c.blocks.push_back(block);
    }
  }
  std::vector<std::string> names;
  if (how.names)
    for (int n : columns) names.push_back(ds_column_name(sheet, n));
  int64_t total = 0;
  for (const QvRowRange& r : rows) total += int64_t{r.last} - r.first + 1;

  // What the sheet holds is gathered; from here on it is the file's save.
  SaveFaultScope save;
  const TextRule rule(how.delimiters);
  const char sep = how.delimiters.empty() ? '\t' : how.delimiters[0];
  const char* eol = how.crlf ? "\r\n" : "\n";
  const size_t threshold = std::clamp<size_t>(how.bufferSize, 1, kMaxReadSize);
  Progress progress("Writing", file, static_cast<uint64_t>(total), "rows");
  auto write = [&](CFile& target) {
    OutBuffer out(target, threshold);
    if (how.names) {
      for (size_t j = 0; j < names.size(); ++j) {
        if (j) out.Put(sep);
        const std::string& name = names[j];
        const size_t n = std::min(name.size(), kTextBytes - 1);
        out.Commit(PutTextCell(rule, name.data(), n, out.Room()));
      }
      out.Put(eol);
      out.EndRow();
    }
    int64_t done = 0;
    for (const QvRowRange& range : rows) {
      for (OutColumn& c : cols)
        if (range.first <= c.count) c.Seek(range.first);
      for (int32_t r = range.first; r <= range.last; ++r) {
        for (size_t j = 0; j < cols.size(); ++j) {
          OutColumn& c = cols[j];
          char* at = out.Room();
          if (j) *at++ = sep;
          if (r <= c.count) {
            const char* e = c.Next();
            at = c.text ? PutTextCell(rule, e, strnlen(e, kTextBytes - 1), at) : PutNumberCell(e, at);
          }
          out.Commit(at);
        }
        out.Put(eol);
        out.EndRow();
        if ((++done & 0xFFF) == 0) progress.Step(static_cast<uint64_t>(done));
        if (r == INT32_MAX) break;
      }
    }
    out.Flush();
  };
  try {
    SaveFileAtomically(file, write);
  } catch (const CException&) {
    throw Fault{kMsgCannotWrite, {file}};
  }
}

void delim_read_file(const char* file, int32_t sheet, const DelimitedRead& how) {
  const Syntax syntax(how.delimiters);
  const size_t readSize = std::clamp<size_t>(how.readSize, 1, kMaxReadSize);
  SheetFill fill(sheet, how, syntax);
  {
    BlockReader reader(file, readSize, syntax);
    Progress progress("Reading", file, reader.Size(), "bytes");
    reader.ReportTo(&progress);
    const unsigned workers = WorkersFor(reader.Size(), readSize);
    std::vector<std::unique_ptr<Job>> jobs;  // outlive the parsers
    Parsers parsers(syntax, workers);
    std::deque<Job*> inFlight, done;
    const size_t window = workers ? 4 * size_t{workers} + 2 : 1;
    auto freeJob = [&]() -> Job* {
      for (auto it = done.begin(); it != done.end(); ++it) {
        if (!parsers.Free(*it)) continue;
        Job* job = *it;
        done.erase(it);
        return job;
      }
      return jobs.emplace_back(std::make_unique<Job>()).get();
    };
    bool more = !fill.Done();
    while (more || !inFlight.empty()) {
      while (more && inFlight.size() < window) {
        Job* job = freeJob();
        if (!reader.Next(&job->text)) {
          done.push_back(job);
          more = false;
          break;
        }
        parsers.Submit(job);
        inFlight.push_back(job);
      }
      if (inFlight.empty()) break;
      Job* job = inFlight.front();
      inFlight.pop_front();
      const Parsed& parsed = parsers.Await(job);
      if (!fill.Done()) fill.Take(job->text.data(), parsed);
      if (fill.Done()) more = false;
      done.push_back(job);
    }
  }
  if (fill.NeedsSecondPass()) {
    BlockReader reader(file, readSize, syntax);
    Progress progress("Reading", file, reader.Size(), "bytes");
    reader.ReportTo(&progress);
    Buffer block;
    while (!fill.SecondPassDone() && reader.Next(&block))
      fill.TakeAgain(block.data(), block.data() + block.size());
    // The file became shorter while it was read.
    if (!fill.SecondPassDone()) throw Fault{kMsgCannotRead, {file}};
  }
  fill.Finish();
}

}  // namespace qvint
