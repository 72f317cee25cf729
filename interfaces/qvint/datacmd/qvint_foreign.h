// Other programs' files, read by libraries this program does not own:
// Excel workbooks (freexl), SPSS, Stata and SAS files (ReadStat), dBASE
// tables (shapelib). A damaged file can make such a library read or write
// out of bounds, or run for ever; the program and its unsaved documents must
// not go down with it. So the Import command reads these files in a
// short-lived process of their own, the reading program `vexo-import` of
// the module folder, bounded in time and memory, which hands the columns
// back through a pipe; whatever becomes of it, the import ends with its
// message and the sheet stays as it was.
//
// The reading itself (Read) runs in that program and in the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvint::foreign {

enum class Format : uint8_t { Excel = 1, Sav, Por, Dta, Sas7bdat, Xport, Dbase };

// A column as the file gives it: per row missing (0), a number (1) or a
// text (2); numbers holds the numbers of the rows of kind 1 and texts the
// texts of the rows of kind 2, in row order.
struct Column {
  std::string name;
  bool anyText = false;  // the file types the column as text
  std::vector<uint8_t> kind;
  std::vector<double> numbers;
  std::vector<std::string> texts;
};

struct Table {
  std::vector<Column> columns;
  bool namesInFile = false;  // the format names its columns
};

// What a reading that cannot finish reports: a message id and its inserts
// (549 with the file, the type and why; 545 past 16000 columns; 20046 out of
// memory).
struct Error {
  int id;
  std::vector<std::string> args;
};

// The name the file type goes by in messages ("Excel", "SPSS", ...).
const char* FormatName(Format f);

// Reads the file in this process; throws Error.
Table Read(Format format, const std::string& path);

struct Limits {
  int seconds = 120;                       // wall time of the reading
  uint64_t bytes = uint64_t{4} << 30;      // address space of the reader
};

// Reads the file through the reading program `program` (by default the one
// beside this library); throws Error, also for a reader that crashed, ran
// out of its time or memory, or answered what cannot be read.
Table ReadIsolated(Format format, const std::string& path, const Limits& limits = {},
                   const std::string& program = {});

// The reading program's half: runs Read with its own limits and writes the
// table or the error to the descriptor; answers the process's exit status.
int ServeRead(Format format, const std::string& path, int fd, const Limits& limits);

// The frame the reader writes, and its checked reading (false for bytes
// that are no whole frame; `error` holds a reported error).
std::string EncodeTable(const Table& t);
std::string EncodeError(const Error& e);
bool DecodeFrame(const std::string& bytes, Table& table, Error& error, bool& isError);


// ---------------------------------------------------------------- writing
// ExportDS to another program's format goes through the same libraries, in
// a module of their own (qvint_writers.so beside this library) loaded on the
// first such export, so that the program's start maps none of them.

enum class OutFormat : uint8_t { Sav = 1, Por, Dta, Sas7bdat, Xport, Dbase };

// A column to write: a number column (missing where not finite) or a text
// column (missing where empty); the vectors belong to the caller.
struct OutColumn {
  std::string name;
  const std::vector<float>* numbers = nullptr;
  const std::vector<std::string>* texts = nullptr;
  size_t size() const { return texts ? texts->size() : numbers ? numbers->size() : 0; }
};

// Writes the columns to `path` (through a temporary file beside it, renamed
// over it once whole); throws Error (535 cannot write, 549 the library's
// refusal with `typeText` for the type, 45504 out of memory, 548 with
// `typeText` when the module cannot be loaded).
void Write(OutFormat format, const std::string& path, const std::string& typeText,
           const std::vector<OutColumn>& columns);
// The same in this process, as the module runs it; answers 0, or the
// error's id with the error in *error.
int WriteHere(OutFormat format, const std::string& path, const std::string& typeText,
              const std::vector<OutColumn>& columns, Error* error);

}  // namespace qvint::foreign
