// The reading of other programs' files through the libraries that read
// them, and the reading program's half of the exchange; linked into the
// reading program and the fuzz targets, never into the interpreter.
#include <freexl.h>
#include <readstat.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "qvint_ds.h"
#include "qvint_foreign.h"

namespace qvint::foreign {

namespace {

// Reads a file through the library for its format and sends the result as one frame to a
// descriptor. Read chooses among ReadExcel, ReadDbase and ReadWithReadStat; each gathers cells in
// one Builder per column, whose done() packs them into a Column. The readers report failure by
// throwing Error. ServeRead sets the process limits before it calls Read, turns a thrown Error or
// a memory failure into an error frame, and writes only when the frame is complete.
constexpr int kMsgFileDamaged = 549;
constexpr int kMsgTooManyColumns = 545;

[[noreturn]] void Damaged(const std::string& path, Format f, const std::string& why) {
  throw Error{kMsgFileDamaged, {path, FormatName(f), why}};
}

// A column's cells as they come; rows may come in any order and with gaps.
struct Builder {
  // These three vectors keep the same length, one entry per row, until done() takes them; put is
  // what grows them together.
  std::vector<uint8_t> kind;
  std::vector<double> numbers;  // per row while reading
  std::vector<std::string> texts;
  bool anyText = false;
  // Rows skipped over become missing: a first cell at row 4 makes five entries, with rows 0 to 3
  // of kind 0. A second put to a row replaces the first, but anyText stays set once a text has
  // come.
  void put(size_t row, uint8_t k, double v, std::string t) {
    if (row >= kind.size()) {
      kind.resize(row + 1, 0);
      numbers.resize(row + 1, 0);
      texts.resize(row + 1);
    }
    kind[row] = k;
    numbers[row] = v;
    texts[row] = std::move(t);
    if (k == 2) anyText = true;
  }
  void number(size_t row, double v) { put(row, 1, v, {}); }
  void text(size_t row, std::string t) { put(row, 2, 0, std::move(t)); }
  // Packs the per-row values into the dense form of Column: kinds 1, 0, 2 with a 5 in row 0 and
  // "a" in row 2 give numbers {5} and texts {"a"}. It moves kind and the texts out, so a Builder
  // can be finished only once.
  Column done(std::string name) {
    Column c;
    c.name = std::move(name);
    c.anyText = anyText;
    c.kind = std::move(kind);
    for (size_t i = 0; i < c.kind.size(); ++i) {
      if (c.kind[i] == 1) c.numbers.push_back(numbers[i]);
      if (c.kind[i] == 2) c.texts.push_back(std::move(texts[i]));
    }
    return c;
  }
};

// Only spaces at the ends go, and null counts as empty. For "  ab " a is 2 and b is 3, so two
// characters from position 2 remain.
std::string Trimmed(const char* s) {
  std::string t = s ? s : "";
  const size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

Table ReadExcel(const std::string& path) {
  const void* h = nullptr;
  int r = freexl_open(path.c_str(), &h);
  // The handle gets its owner before the result is tested, so each of the throws below closes it;
  // the deleter skips a handle that was never set.
  std::unique_ptr<const void, void (*)(const void*)> hold(h, [](const void* p) {
    if (p) freexl_close(p);
  });
  if (r != FREEXL_OK)
    Damaged(path, Format::Excel, "the file is no Excel workbook (code " + std::to_string(r) + ")");
  unsigned int password = 0;
  if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
      password == FREEXL_BIFF_OBFUSCATED)
    Damaged(path, Format::Excel, "the workbook is protected by a password");
  // Only the first worksheet, index 0, is read.
  if (freexl_select_active_worksheet(h, 0) != FREEXL_OK)
    Damaged(path, Format::Excel, "it has no worksheet");
  unsigned int rows = 0;
  unsigned short cols = 0;
  if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
    Damaged(path, Format::Excel, "its worksheet cannot be read");
  // Tested before the builders are allocated; an unsigned short could ask for up to 65535 of them.
  if (static_cast<size_t>(cols) > static_cast<size_t>(kMaxColumns))
    throw Error{kMsgTooManyColumns, {path}};
  std::vector<Builder> b(cols);
  for (unsigned int row = 0; row < rows; ++row)
    for (unsigned short col = 0; col < cols; ++col) {
      FreeXL_CellValue v;
      // The message counts cells from 1, so row 0 and column 2 appear as "cell 1,3".
      if (freexl_get_cell_value(h, row, col, &v) != FREEXL_OK)
        Damaged(path, Format::Excel,
                "cell " + std::to_string(row + 1) + "," + std::to_string(col + 1));
      switch (v.type) {
        case FREEXL_CELL_INT:
          b[col].number(row, v.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          b[col].number(row, v.value.double_value);
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        // The library hands dates and times over as formatted text, so a column containing one
        // becomes a text column.
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          // An empty text writes nothing and the cell stays missing.
          if (v.value.text_value && *v.value.text_value) b[col].text(row, v.value.text_value);
          break;
        // Empty cells write nothing either. Gaps are filled by a later put, but trailing ones are
        // not: a column with values only in rows 0 and 1 of a five-row sheet ends with two kinds,
        // so columns may differ in length.
        default:
          break;
      }
    }
  Table t;
  // The names stay empty and namesInFile false, since the first row is read as data like the rest.
  for (Builder& x : b) t.columns.push_back(x.done({}));
  return t;
}

// The state both ReadStat handlers share through their void pointer. The two vectors are indexed
// by variable and must keep equal sizes.
struct StatContext {
  std::vector<Builder> columns;
  std::vector<std::string> names;
};

Table ReadWithReadStat(const std::string& path, Format f) {
  StatContext ctx;
  auto freeP = [](readstat_parser_t* p) { readstat_parser_free(p); };
  std::unique_ptr<readstat_parser_t, decltype(freeP)> parser(readstat_parser_init(), freeP);
  if (!parser) throw Error{kMsgNoMemory, {}};
  // The handlers capture nothing, so that they convert to the plain function pointers the C
  // library takes; their state arrives as `c`, the &ctx given to the parse call.
  readstat_set_variable_handler(
      parser.get(), [](int index, readstat_variable_t* v, const char*, void* c) {
        auto* x = static_cast<StatContext*>(c);
        // Aborting makes the parse call return an error, so too many variables end in Damaged with
        // the library's text, not in kMsgTooManyColumns.
        if (index < 0 || index >= kMaxColumns) return static_cast<int>(READSTAT_HANDLER_ABORT);
        if (static_cast<size_t>(index) >= x->names.size()) {
          // Growing both vectors here gives a variable its column even if no value ever arrives
          // for it.
          x->names.resize(static_cast<size_t>(index) + 1);
          x->columns.resize(static_cast<size_t>(index) + 1);
        }
        // A damaged file may leave a variable without a name: its column
        // takes the sheet's own name.
        const char* name = readstat_variable_get_name(v);
        x->names[static_cast<size_t>(index)] = name ? name : "";
        return static_cast<int>(READSTAT_HANDLER_OK);
      });
  readstat_set_value_handler(
      parser.get(), [](int row, readstat_variable_t* v, readstat_value_t value, void* c) {
        auto* x = static_cast<StatContext*>(c);
        const int index = readstat_variable_get_index(v);
        // A value is accepted only for a variable already announced, as the columns are sized by
        // the variable handler alone.
        if (index < 0 || static_cast<size_t>(index) >= x->columns.size() || row < 0)
          return static_cast<int>(READSTAT_HANDLER_ABORT);
        Builder& b = x->columns[static_cast<size_t>(index)];
        // System and user-defined missing values alike are missing cells.
        const bool missing = readstat_value_is_system_missing(value) ||
                             readstat_value_is_tagged_missing(value) ||
                             readstat_value_is_defined_missing(value, v);
        if (readstat_value_type(value) == READSTAT_TYPE_STRING ||
            readstat_value_type(value) == READSTAT_TYPE_STRING_REF) {
          const char* s = readstat_string_value(value);
          // An empty string is stored as a missing cell, like a value marked missing.
          if (!missing && s && *s)
            b.text(static_cast<size_t>(row), s);
          else
            b.put(static_cast<size_t>(row), 0, 0, {});
          // Set even for missing cells, so a string variable without any text still comes out as a
          // text column.
          b.anyText = true;
        } else if (!missing) {
          b.number(static_cast<size_t>(row), readstat_double_value(value));
        } else {
          // Writing kind 0 explicitly keeps the row counted, so trailing missing values do not
          // shorten the column.
          b.put(static_cast<size_t>(row), 0, 0, {});
        }
        return static_cast<int>(READSTAT_HANDLER_OK);
      });
  readstat_error_t e = READSTAT_OK;
  switch (f) {
    case Format::Sav:
      e = readstat_parse_sav(parser.get(), path.c_str(), &ctx);
      break;
    case Format::Por:
      e = readstat_parse_por(parser.get(), path.c_str(), &ctx);
      break;
    case Format::Dta:
      e = readstat_parse_dta(parser.get(), path.c_str(), &ctx);
      break;
    case Format::Xport:
      e = readstat_parse_xport(parser.get(), path.c_str(), &ctx);
      break;
    // Sas7bdat is the format that arrives here, as Read sends Excel and dBASE elsewhere.
    default:
      e = readstat_parse_sas7bdat(parser.get(), path.c_str(), &ctx);
  }
  // The handlers may have filled some columns before the failure; the throw discards them, so no
  // partial table is returned.
  if (e != READSTAT_OK) Damaged(path, f, readstat_error_message(e));
  Table t;
  t.namesInFile = true;
  for (size_t k = 0; k < ctx.columns.size(); ++k) t.columns.push_back(ctx.columns[k].done(ctx.names[k]));
  return t;
}

Table ReadDbase(const std::string& path) {
  DBFHandle h = DBFOpen(path.c_str(), "rb");
  if (!h) Damaged(path, Format::Dbase, "the file is no dBASE table");
  std::unique_ptr<std::remove_pointer_t<DBFHandle>, void (*)(DBFHandle)> hold(h, DBFClose);
  const int fields = DBFGetFieldCount(h), records = DBFGetRecordCount(h);
  if (fields < 0 || records < 0) Damaged(path, Format::Dbase, "its header is damaged");
  if (fields > kMaxColumns) throw Error{kMsgTooManyColumns, {path}};
  // The header's record count must fit the file: a count of two billion in
  // a file of 67 bytes would otherwise be read record by record.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) Damaged(path, Format::Dbase, std::strerror(errno));
  // Widened to 64 bits before multiplying, since the product may exceed an int. A header of 65
  // bytes and 3 records of 11 need 98 bytes; a shorter file is refused, a longer one passes.
  const uint64_t need = static_cast<uint64_t>(h->nHeaderLength) +
                        static_cast<uint64_t>(records) * static_cast<uint64_t>(h->nRecordLength);
  // The record length is tested by itself because a length of zero would let any record count pass
  // the size comparison.
  if (h->nRecordLength <= 0 || need > static_cast<uint64_t>(st.st_size))
    Damaged(path, Format::Dbase,
            "its header names " + std::to_string(records) + " records, which the file of " +
                std::to_string(st.st_size) + " bytes cannot hold");
  Table t;
  t.namesInFile = true;
  for (int f = 0; f < fields; ++f) {
    // The extra byte and the zero fill leave the name terminated at its full length.
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0, decimals = 0;
    const DBFFieldType type = DBFGetFieldInfo(h, f, name, &width, &decimals);
    Builder b;
    // Each record is put, missing or not, so all columns come out with the same number of rows.
    for (int r = 0; r < records; ++r) {
      if (DBFIsAttributeNULL(h, r, f)) {
        b.put(static_cast<size_t>(r), 0, 0, {});
        continue;
      }
      // Field types other than these two, such as dates and logical values, are taken as text.
      if (type == FTInteger || type == FTDouble) {
        b.number(static_cast<size_t>(r), DBFReadDoubleAttribute(h, r, f));
      } else {
        // The library returns a buffer of its own that later reads reuse; Trimmed copies it at
        // once.
        std::string text = Trimmed(DBFReadStringAttribute(h, r, f));
        if (text.empty())
          b.put(static_cast<size_t>(r), 0, 0, {});
        else
          b.text(static_cast<size_t>(r), text);
        b.anyText = true;
      }
    }
    t.columns.push_back(b.done(name));
  }
  return t;
}

}  // namespace

Table Read(Format format, const std::string& path) {
  switch (format) {
    case Format::Excel:
      return ReadExcel(path);
    case Format::Dbase:
      return ReadDbase(path);
    // Takes the SPSS, Stata and SAS formats, which share one parser interface.
    default:
      return ReadWithReadStat(path, format);
  }
}

// Returns 0 once the whole frame is written, even if it carries an error, and 2 if writing fails.
// The limits apply to the entire process and are not lifted afterwards, so the caller should be a
// process that exists for this one reading.
int ServeRead(Format format, const std::string& path, int fd, const Limits& limits) {
  // The reader bounds itself too, so that it stops even if its parent has
  // gone: processor time, and (outside the sanitized builds, whose shadow
  // memory needs the whole address space) memory.
  rlimit cpu{static_cast<rlim_t>(limits.seconds), static_cast<rlim_t>(limits.seconds) + 1};
  // With 120 seconds the process gets SIGXCPU at 120 seconds of processor time and SIGKILL at 121.
  // Time spent waiting does not count here; the parent's deadline covers that.
  setrlimit(RLIMIT_CPU, &cpu);
#ifndef VEXO_SANITIZED
  rlimit as{static_cast<rlim_t>(limits.bytes), static_cast<rlim_t>(limits.bytes)};
  // Past this bound allocations fail, and operator new throws the bad_alloc that is caught below.
  setrlimit(RLIMIT_AS, &as);
#endif
  // Building the frame completely before the first write means an error frame never follows part
  // of a table.
  std::string frame;
  try {
    frame = EncodeTable(Read(format, path));
  } catch (const Error& e) {
    frame = EncodeError(e);
  } catch (const std::bad_alloc&) {
    // Unwinding has already freed what the reader had gathered, which leaves room for this small
    // frame. The shift turns bytes into megabytes: the default of 4 << 30 gives 4096.
    frame = EncodeError({kMsgFileDamaged,
                         {path, FormatName(format),
                          "reading it needs more than " + std::to_string(limits.bytes >> 20) +
                              " MB of memory"}});
  } catch (const std::length_error&) {
    // A container asked to grow beyond its max_size throws this instead of bad_alloc.
    frame = EncodeError({kMsgFileDamaged, {path, FormatName(format), "it claims more cells than can be held"}});
  }
  // write may accept only part: if it takes 65536 of 100000 bytes, the next turn goes on from
  // there.
  for (size_t at = 0; at < frame.size();) {
    const ssize_t n = ::write(fd, frame.data() + at, frame.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 2;
    at += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace qvint::foreign
