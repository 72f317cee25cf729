// The writers of other programs' formats (ReadStat for SPSS, Stata and SAS,
// shapelib for dBASE), built as the module qvint_writers.so that the
// interpreter loads on the first export to such a format.
#include <readstat.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "qvint_ds.h"
#include "qvint_foreign.h"

namespace qvint::foreign {

namespace {

constexpr int kMsgFileDamaged = 549;

// A row counts as missing when its text is empty or its number is NaN or infinite. A non-null
// texts decides that the column is character, otherwise numbers is read. The index is not checked
// here, so callers test r against c.size() first.
bool Missing(const OutColumn& c, size_t r) {
  return c.texts ? (*c.texts)[r].empty() : !std::isfinite((*c.numbers)[r]);
}

// The widest text of a character column (1 at least), for formats whose
// text variables have a fixed width.
size_t TextWidth(const OutColumn& c) {
  // Starting at 1 keeps a numeric column, one without rows and one of empty texts from asking for
  // a field of width zero. Widths are counted in bytes, so a UTF-8 text of three two-byte letters
  // needs 6.
  size_t width = 1;
  if (c.texts)
    for (const std::string& s : *c.texts) width = std::max(width, s.size());
  return width;
}

// Writes through a temporary file beside the target, renamed over it only
// once it is whole.
template <class Write>
void Replacing(const std::string& path, Write write) {
  // Staying in the target's directory keeps the rename within one file system, and the process id
  // keeps two exporting processes apart: out.sav is written as out.sav.tmp1234 by process 1234.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  try {
    // The callback must have closed the file by the time it returns, because the rename follows at
    // once. If it throws, the partial file is removed and an existing target stays as it was.
    write(tmp);
  } catch (...) {
    std::remove(tmp.c_str());
    throw;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw Error{kMsgCannotWrite, {path}};
  }
}

// Declares the variables, begins the format with the row count, then writes row by row. The status
// e stops both loops at the first failure, so a single check after the end reports errors from any
// stage.
void WriteWithReadStat(const std::string& path, const std::vector<OutColumn>& columns,
                       OutFormat format, const std::string& typeText) {
  Replacing(path, [&](const std::string& tmp) {
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw Error{kMsgCannotWrite, {path}};
    // Declared before the writer, so it is destroyed after it: the writer is freed first, then the
    // file is closed, both before Replacing renames.
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, std::fclose);
    auto freeW = [](readstat_writer_t* w) { readstat_writer_free(w); };
    std::unique_ptr<readstat_writer_t, decltype(freeW)> w(readstat_writer_init(), freeW);
    if (!w) throw Error{kMsgNoMemory, {}};
    // ReadStat hands its output to this callback, with ctx being the FILE* given to the begin
    // call. A short count from fwrite tells it that the write failed.
    readstat_set_data_writer(w.get(), [](const void* bytes, size_t n, void* ctx) -> ssize_t {
      return static_cast<ssize_t>(std::fwrite(bytes, 1, n, static_cast<FILE*>(ctx)));
    });
    size_t rows = 0;
    std::vector<readstat_variable_t*> vars;
    for (const OutColumn& c : columns) {
      // The longest column sets the row count and shorter ones are filled with missing values:
      // with columns of 3 and 5 values, rows is 5 and the first column is missing in rows 3 and 4
      // (0-based).
      rows = std::max(rows, c.size());
      // Variables have to be added before writing begins, as the header describes them. vars keeps
      // the order of columns, so vars[k] belongs to columns[k] in the row loop.
      vars.push_back(readstat_add_variable(w.get(), c.name.c_str(),
                                           c.texts ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE,
                                           c.texts ? TextWidth(c) : 0));
    }
    readstat_error_t e;
    const long n = static_cast<long>(rows);
    switch (format) {
      case OutFormat::Por:
        e = readstat_begin_writing_por(w.get(), f, n);
        break;
      case OutFormat::Sav:
        e = readstat_begin_writing_sav(w.get(), f, n);
        break;
      case OutFormat::Dta:
        e = readstat_begin_writing_dta(w.get(), f, n);
        break;
      case OutFormat::Xport:
        e = readstat_begin_writing_xport(w.get(), f, n);
        break;
      // Any format without a case of its own is written as sas7bdat; WriteHere has already sent
      // Dbase elsewhere.
      default:
        e = readstat_begin_writing_sas7bdat(w.get(), f, n);
    }
    for (size_t r = 0; r < rows && e == READSTAT_OK; ++r) {
      e = readstat_begin_row(w.get());
      for (size_t k = 0; k < columns.size() && e == READSTAT_OK; ++k) {
        const OutColumn& c = columns[k];
        // The length test must come first, since Missing would otherwise index past the end of a
        // short column.
        if (r >= c.size() || Missing(c, r))
          e = readstat_insert_missing_value(w.get(), vars[k]);
        else if (c.texts)
          e = readstat_insert_string_value(w.get(), vars[k], (*c.texts)[r].c_str());
        else
          e = readstat_insert_double_value(w.get(), vars[k], (*c.numbers)[r]);
      }
      if (e == READSTAT_OK) e = readstat_end_row(w.get());
    }
    if (e == READSTAT_OK) e = readstat_end_writing(w.get());
    if (e != READSTAT_OK)
      throw Error{kMsgFileDamaged, {path, typeText, readstat_error_message(e)}};
    // Buffered bytes may still fail to reach the disk, for instance when it is full. Flushing here
    // turns that into an error while the target is still untouched; the result of the later fclose
    // is not looked at.
    if (std::fflush(f) != 0) throw Error{kMsgCannotWrite, {path}};
  });
}

void WriteDbase(const std::string& path, const std::vector<OutColumn>& columns) {
  Replacing(path, [&](const std::string& tmp) {
    // shapelib replaces the extension of the name it is given with .dbf, so the table is created
    // under a name that already ends that way and is then renamed to the one Replacing expects.
    const std::string dbf = tmp + ".dbf";
    DBFHandle h = DBFCreate(dbf.c_str());
    if (!h) throw Error{kMsgCannotWrite, {path}};
    bool ok = true;
    size_t rows = 0;
    for (const OutColumn& c : columns) {
      rows = std::max(rows, c.size());
      const size_t width = TextWidth(c);
      // dBASE field names hold 10 characters.
      std::string name = c.name.substr(0, 10);
      // Text fields are at most 254 bytes wide, so a longest text of 300 gives a field of 254 and
      // the rest is cut off. Numbers get 24 characters with 10 decimals. After one failed field,
      // ok skips the remaining fields and all the rows.
      ok = ok && DBFAddField(h, name.c_str(), c.texts ? FTString : FTDouble,
                             c.texts ? static_cast<int>(std::min<size_t>(width, 254)) : 24,
                             c.texts ? 0 : 10) >= 0;
    }
    for (size_t r = 0; r < rows && ok; ++r)
      for (size_t k = 0; k < columns.size() && ok; ++k) {
        const OutColumn& c = columns[k];
        const int row = static_cast<int>(r), field = static_cast<int>(k);
        if (r >= c.size() || Missing(c, r))
          ok = DBFWriteNULLAttribute(h, row, field);
        else if (c.texts)
          ok = DBFWriteStringAttribute(h, row, field, (*c.texts)[r].c_str());
        else
          ok = DBFWriteDoubleAttribute(h, row, field, (*c.numbers)[r]);
      }
    // Closing writes out the header and the last record, so it has to precede the rename; it also
    // runs after a failure, to release the handle.
    DBFClose(h);
    if (!ok || std::rename(dbf.c_str(), tmp.c_str()) != 0) {
      // Replacing removes only tmp, so the .dbf beside it has to be deleted here.
      std::remove(dbf.c_str());
      throw Error{kMsgCannotWrite, {path}};
    }
  });
}

}  // namespace

// Turns the exceptions of the writers into a message id, with 0 for success. *error is assigned
// only on failure.
int WriteHere(OutFormat format, const std::string& path, const std::string& typeText,
              const std::vector<OutColumn>& columns, Error* error) {
  try {
    if (format == OutFormat::Dbase)
      WriteDbase(path, columns);
    else
      WriteWithReadStat(path, columns, format, typeText);
    return 0;
  } catch (const Error& e) {
    *error = e;
  } catch (const std::bad_alloc&) {
    *error = Error{kMsgNoMemory, {}};
  }
  // An error whose id is 0 would look like success to the caller, so it is reported as
  // kMsgCannotWrite.
  return error->id ? error->id : kMsgCannotWrite;
}

}  // namespace qvint::foreign

// The module's entry, found by name when it is loaded.
extern "C" int QvintWriteForeign(uint8_t format, const std::string* path,
                                 const std::string* typeText,
                                 const std::vector<qvint::foreign::OutColumn>* columns,
                                 qvint::foreign::Error* error) {
  return qvint::foreign::WriteHere(static_cast<qvint::foreign::OutFormat>(format), *path,
                                   *typeText, *columns, error);
}
