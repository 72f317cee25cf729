// Fuzz target of the readers of other programs' files: the input's first
// byte is the file type, the rest the file. Under the fuzzer the file is
// read in process, so a fault in the libraries or in our glue is a finding;
// the replay reads it through the reading program, as the Import command
// does, where whatever the libraries do must end in the table or in
// message 549, and the calling process goes on. Either way what is read holds
// together: every column's kinds match its numbers and texts.
#include <readstat.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzztarget.h"
#include "qvint_foreign.h"
#include "xlsfile.h"

using namespace qvint::foreign;

namespace {

std::string Scratch(const char* ext) {
  return (std::filesystem::temp_directory_path() /
          ("vexo-fuzz-import-" + std::to_string(::getpid()) + "." + ext))
      .string();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* ExtensionOf(Format f) {
  switch (f) {
    case Format::Excel:
      return "xls";
    case Format::Sav:
      return "sav";
    case Format::Por:
      return "por";
    case Format::Dta:
      return "dta";
    case Format::Sas7bdat:
      return "sas7bdat";
    case Format::Xport:
      return "xpt";
    case Format::Dbase:
      return "dbf";
  }
  return "bin";
}

// A small file of each type ReadStat writes: a number and a text column
// with a missing cell. (Its portable-file writer faults on this table, so
// the .por reader starts from the other seeds.)
std::string StatFile(Format f) {
  const std::string path = Scratch(ExtensionOf(f));
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return {};
  readstat_writer_t* w = readstat_writer_init();
  readstat_set_data_writer(w, [](const void* bytes, size_t n, void* ctx) -> ssize_t {
    return static_cast<ssize_t>(std::fwrite(bytes, 1, n, static_cast<FILE*>(ctx)));
  });
  readstat_variable_t* x = readstat_add_variable(w, "x", READSTAT_TYPE_DOUBLE, 0);
  readstat_variable_t* s = readstat_add_variable(w, "label", READSTAT_TYPE_STRING, 8);
  const long rows = 3;
  readstat_error_t e = f == Format::Sav    ? readstat_begin_writing_sav(w, out, rows)
                       : f == Format::Dta  ? readstat_begin_writing_dta(w, out, rows)
                       : f == Format::Xport ? readstat_begin_writing_xport(w, out, rows)
                                            : readstat_begin_writing_sas7bdat(w, out, rows);
  const char* labels[] = {"north", "", "south"};
  for (long r = 0; r < rows && e == READSTAT_OK; ++r) {
    readstat_begin_row(w);
    if (r == 1)
      readstat_insert_missing_value(w, x);
    else
      readstat_insert_double_value(w, x, 1.5 * static_cast<double>(r + 1));
    readstat_insert_string_value(w, s, labels[r]);
    e = readstat_end_row(w);
  }
  if (e == READSTAT_OK) readstat_end_writing(w);
  readstat_writer_free(w);
  std::fclose(out);
  std::string bytes = Slurp(path);
  std::filesystem::remove(path);
  return bytes;
}

std::string DbaseFile() {
  const std::string path = Scratch("dbf");
  DBFHandle h = DBFCreate(path.c_str());
  if (!h) return {};
  DBFAddField(h, "X", FTDouble, 12, 3);
  DBFAddField(h, "NAME", FTString, 10, 0);
  DBFWriteDoubleAttribute(h, 0, 0, 1.5);
  DBFWriteStringAttribute(h, 0, 1, "ab");
  DBFWriteNULLAttribute(h, 1, 0);
  DBFWriteStringAttribute(h, 1, 1, "cd");
  DBFClose(h);
  std::string bytes = Slurp(path);
  std::filesystem::remove(path);
  return bytes;
}

std::string Tagged(Format f, const std::string& file) {
  return std::string(1, static_cast<char>(f)) + file;
}

}  // namespace

VEXO_FUZZ_SEEDS {
  return {
      Tagged(Format::Excel, xlsfile::XlsBytes({{0, 0, true, 0, "Time"},
                                               {0, 1, true, 0, "Label"},
                                               {1, 0, false, 0.5, ""},
                                               {1, 1, true, 0, "first"},
                                               {2, 0, false, 1.5, ""}})),
      Tagged(Format::Sav, StatFile(Format::Sav)),
      Tagged(Format::Dta, StatFile(Format::Dta)),
      Tagged(Format::Xport, StatFile(Format::Xport)),
      Tagged(Format::Sas7bdat, StatFile(Format::Sas7bdat)),
      Tagged(Format::Dbase, DbaseFile()),
  };
}

VEXO_FUZZ_INPUT(data, size) {
  if (size < 1 || data[0] < static_cast<uint8_t>(Format::Excel) ||
      data[0] > static_cast<uint8_t>(Format::Dbase))
    return;
  const Format f = static_cast<Format>(data[0]);
  static const std::string path = [] {
    std::string p = Scratch("in");
    std::atexit([] { std::filesystem::remove(Scratch("in")); });
    return p;
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  Table t;
  try {
#ifdef VEXO_FUZZ_FOUND
    Limits limits;
    limits.seconds = 20;
    t = ReadIsolated(f, path, limits, VEXO_IMPORT_READER);
#else
    t = Read(f, path);
#endif
  } catch (const Error& e) {
    // Whatever became of the reading program (a library's fault ends it),
    // the reading ends in its message.
    VEXO_FUZZ_CHECK(e.id == 549 || e.id == 545);
    return;
  } catch (const std::bad_alloc&) {
    return;
  }
  for (const Column& c : t.columns) {
    size_t numbers = 0, texts = 0;
    for (uint8_t k : c.kind) {
      VEXO_FUZZ_CHECK(k <= 2);
      numbers += k == 1;
      texts += k == 2;
    }
    VEXO_FUZZ_CHECK(numbers == c.numbers.size() && texts == c.texts.size());
  }
  // The frame the reading program would send reads back to the same table.
  Table back;
  Error e{0, {}};
  bool isError = true;
  VEXO_FUZZ_CHECK(DecodeFrame(EncodeTable(t), back, e, isError) && !isError);
  VEXO_FUZZ_CHECK(back.columns.size() == t.columns.size());
}
