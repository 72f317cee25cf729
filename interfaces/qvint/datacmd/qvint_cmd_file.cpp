// Import and ExportDS: delimited text through the interpreter's text reader
// and writer, formatted text by its format string, and other programs'
// files through the libraries that read them (Excel workbooks, SPSS, Stata
// and SAS files, dBASE tables), in a reading process of their own
// (qvint_foreign.h), and written by their writers' module. Every import
// reads the whole file into memory first, so a file that cannot be read
// leaves the sheet as it was.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>

#include "qvint_exec.h"
#include "qvint_foreign.h"
#include "qvint_task.h"
#include "qvreport.h"

namespace qvint::exec {

namespace {

enum : uint16_t {
  kSheet = 14,
  kSheet2 = 15,
  kColumns = 67,
  kRowsAll = 76,
  kNameRow = 92,
  kFileType = 93,
  kStartCol = 94,
  kEndCol = 95,
  kStartRow = 96,
  kEndRow = 97,
  kDelimiters = 98,
  kPreview = 99,
  kDelimiter = 102,
  kColumnNames = 103,
  kQuotes = 104,
  kLineLength = 105,
  kTo = 106,
  kFileName = 1133,
  kColNames = 7025,
  kFormat = 7026,
  kTargetStartCol = 7028,
};

// What a file gives: columns of cells with their names (empty when the file
// has none), rows from the top.
struct Table {
  std::vector<std::string> names;
  std::vector<Cells> columns;
  bool namesInFile = false;  // the format carries names (not a row of cells)
  // Delimited text: the reader's own vectors, which the sheet takes over
  // as they are; a column whose vector is null here goes by its cells.
  std::vector<VecRef> vectors;
};

enum class Kind { Ascii, Fascii, Dbase, Excel, Spss, Stata, Sas, None };

struct TypeName {
  const char* name;
  Kind kind;
};
const TypeName kTypes[] = {
    {"ASCII", Kind::Ascii},  {"FASCII", Kind::Fascii}, {"dBASE", Kind::Dbase},
    {"LOTUS", Kind::None},   {"Excel", Kind::Excel},   {"QuattroPro", Kind::None},
    {"Paradox", Kind::None}, {"Systat", Kind::None},   {"SPSS", Kind::Spss},
    {"SPLUS", Kind::None},   {"STATA", Kind::Stata},   {"SAS", Kind::Sas},
    {"Gauss", Kind::None},
};

std::string Extension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return vars_key(path.substr(dot + 1));
}

// The type a file's extension names; ASCII for any other.
const TypeName& TypeOfExtension(const std::string& path) {
  const std::string e = Extension(path);
  const std::string_view name = e == "xls"                                ? "Excel"
                                : e == "sav" || e == "por" || e == "zsav" ? "SPSS"
                                : e == "dta"                              ? "STATA"
                                : e == "sas7bdat" || e == "xpt"           ? "SAS"
                                : e == "dbf"                              ? "dBASE"
                                : e == "wk1" || e == "wks" || e == "123"  ? "LOTUS"
                                                                          : "ASCII";
  for (const TypeName& t : kTypes)
    if (name == t.name) return t;
  return kTypes[0];
}

const TypeName& TypeArg(const Args& a, const std::string& path) {
  if (!a.has(kFileType)) return TypeOfExtension(path);
  const std::string t = a.text(kFileType);
  for (const TypeName& k : kTypes)
    if (ds_keyword(t, k.name)) return k;
  a.bad(kFileType, "it is none of the file types");
}

void CheckReadable(const std::string& path) {
  if (::access(path.c_str(), R_OK) != 0) throw Fault{kMsgCannotRead, {path}};
}

// ---------------------------------------------------------------- readers

// A column of cells read as they come: numbers stay numbers while every
// cell is one; a column that meets a text becomes a text column, its
// numbers written as text.
struct Builder {
  std::vector<double> numbers;
  std::vector<std::string> texts;
  std::vector<uint8_t> kind;  // 0 missing, 1 number, 2 text
  bool anyText = false;
  void number(size_t row, double v) { put(row, 1, v, {}); }
  void text(size_t row, std::string t) { put(row, 2, 0, std::move(t)); }
  void put(size_t row, uint8_t k, double v, std::string t) {
    if (row >= kind.size()) {
      kind.resize(row + 1, 0);
      numbers.resize(row + 1, 0);
      texts.resize(row + 1);
    }
    kind[row] = k;
    numbers[row] = v;
    if (k == 2) {
      texts[row] = std::move(t);
      anyText = true;
    }
  }
  Cells cells() const {
    Cells c;
    c.text = anyText;
    c.resize(kind.size());
    for (size_t i = 0; i < kind.size(); ++i) {
      if (kind[i] == 0) continue;
      if (anyText)
        c.s[i] = kind[i] == 2 ? texts[i] : NumberText(numbers[i]);
      else
        c.f[i] = cell(numbers[i]);
    }
    return c;
  }
};

Table FromBuilders(const std::vector<Builder>& b) {
  Table t;
  for (const Builder& x : b) t.columns.push_back(x.cells());
  t.names.resize(t.columns.size());
  return t;
}

// Another program's file, read by the reading program (qvint_foreign.h),
// as the columns the import takes.
Table ReadForeign(const std::string& path, Kind kind) {
  using foreign::Format;
  const std::string ext = Extension(path);
  const Format f = kind == Kind::Excel   ? Format::Excel
                   : kind == Kind::Dbase ? Format::Dbase
                   : kind == Kind::Spss  ? (ext == "por" ? Format::Por : Format::Sav)
                   : kind == Kind::Stata ? Format::Dta
                   : ext == "xpt"        ? Format::Xport
                                         : Format::Sas7bdat;
  foreign::Table read;
  try {
    read = foreign::ReadIsolated(f, path);
  } catch (const foreign::Error& e) {
    throw Fault{e.id, e.args};
  }
  Table t;
  t.namesInFile = read.namesInFile;
  for (foreign::Column& c : read.columns) {
    Builder b;
    b.anyText = c.anyText;
    size_t number = 0, text = 0;
    for (size_t row = 0; row < c.kind.size(); ++row) {
      if (c.kind[row] == 1)
        b.number(row, c.numbers[number++]);
      else if (c.kind[row] == 2)
        b.text(row, std::move(c.texts[text++]));
      else
        b.put(row, 0, 0, {});
    }
    t.columns.push_back(b.cells());
    t.names.push_back(std::move(c.name));
  }
  return t;
}

// Formatted text: a format of fields %Ns (a text of N characters), %Nf and
// %Nd (a number in N characters) and %N* (N characters skipped), blanks
// between them ignored.
Table ReadFascii(const std::string& path, const std::string& format, const Args& a) {
  struct Field {
    size_t width;
    char kind;  // 's', 'f', '*'
  };
  std::vector<Field> fields;
  for (size_t i = 0; i < format.size();) {
    if (format[i] == ' ' || format[i] == '\t') {
      ++i;
      continue;
    }
    if (format[i] != '%') a.bad(kFormat, "fields are written %Ns, %Nf, %Nd or %N*");
    size_t j = i + 1, w = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && w < 100000)
      w = w * 10 + static_cast<size_t>(format[j++] - '0');
    if (j >= format.size() || w == 0 || !std::strchr("sfd*", format[j]))
      a.bad(kFormat, "fields are written %Ns, %Nf, %Nd or %N*");
    fields.push_back({w, format[j] == 'd' ? 'f' : format[j]});
    i = j + 1;
  }
  if (fields.empty()) a.bad(kFormat, "a format string is needed");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Fault{kMsgCannotRead, {path}};
  std::vector<Builder> b;
  for (const Field& f : fields)
    if (f.kind != '*') b.emplace_back();
  std::string line;
  size_t row = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t at = 0, col = 0;
    for (const Field& f : fields) {
      const std::string part = at < line.size() ? line.substr(at, f.width) : std::string();
      at += f.width;
      if (f.kind == '*') continue;
      const std::string v = ds_trim(part);
      if (f.kind == 's') {
        if (v.empty())
          b[col].put(row, 0, 0, {});
        else
          b[col].text(row, v);
        b[col].anyText = true;
      } else {
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        if (v.empty() || v == QvMissingCellText || *end)
          b[col].put(row, 0, 0, {});
        else
          b[col].number(row, x);
      }
      ++col;
    }
    ++row;
  }
  Table t = FromBuilders(b);
  if (a.has(kColNames)) {
    std::vector<std::string> names = split_list(a.text(kColNames));
    for (size_t k = 0; k < names.size() && k < t.names.size(); ++k) t.names[k] = names[k];
    t.namesInFile = true;
  }
  return t;
}

// Delimited text through the interpreter's reader, into a sheet of its own
// that goes again afterwards, so that the target sheet changes in one step.
// The sheet takes the reader's vectors over unless the cells are asked
// for (a preview) or a vector is of a kind a sheet column does not keep.
Table ReadAscii(const std::string& path, const Args& a, long nameRow, long startRow, long endRow,
                bool cells) {
  const QvDataSystemBinding& d = ds_bound();
  int32_t scratch = -1;
  int16_t r = d.createSheet(d.mainContext(), "", &scratch, 0);
  if (r != 0) throw Fault{r, {path}};
  struct Close {
    int32_t id;
    ~Close() { ds_bound().closeSheet(id, 0); }
  } close{scratch};
  // "/t" (and "\t") stand for the tab, as the export delimiter list writes it.
  std::string delimiters = a.has(kDelimiters) ? a.text(kDelimiters) : std::string(",\t ");
  for (const char* tab : {"/t", "\\t"})
    for (size_t at; (at = delimiters.find(tab)) != std::string::npos;)
      delimiters.replace(at, 2, "\t");
  const int32_t firstLine =
      nameRow > 0 ? static_cast<int32_t>(nameRow) : static_cast<int32_t>(startRow);
  const int32_t skip =
      nameRow > 0 && startRow > nameRow + 1 ? static_cast<int32_t>(startRow - nameRow - 1) : 0;
  if (!QvImportFileIntoSheet(0, path.c_str(), ds_sheet_name(scratch).c_str(), 1, 1, 1, firstLine,
                             endRow > 0 ? static_cast<int32_t>(endRow) : -1, nameRow > 0 ? 1 : 0,
                             skip, delimiters.c_str(), 0, 65536, 0))
    throw Fault{kMsgAlreadyReported, {}};
  QvSheetLayout l;
  r = d.readLayout(scratch, &l);
  if (r != 0) throw Fault{r, {path}};
  Table t;
  for (QvColumnLayout& c : l.columns) {
    Column col;
    col.present = c.present;
    col.type = c.type;
    col.values = VecRef(c.values);
    d.releaseVector(&c.values);
    const char kind = col.values ? d.vectorType(col.values.get()) : col.type;
    const bool take = !cells && col.present && kind == (col.text() ? 'S' : 'F');
    Cells x;
    x.text = col.text();
    if (col.present && !take) x = load_cells(col);
    t.columns.push_back(std::move(x));
    t.vectors.push_back(take ? col.values : VecRef());
    t.names.push_back(c.name);
  }
  for (QvColumnLayout* c : {&l.newNumeric, &l.newText}) d.releaseVector(&c->values);
  t.namesInFile = true;
  return t;
}

// A file's name as a column name: other characters become '_', a leading
// digit gets one in front; a name the rules still refuse is dropped.
std::string ColumnName(const std::string& raw) {
  std::string n;
  for (char c : ds_trim(raw))
    n += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
  if (!n.empty() && std::isdigit(static_cast<unsigned char>(n[0]))) n = "_" + n;
  n = n.substr(0, 31);
  int status = 0;
  if (n.empty() || !ds_bound().validateColumnName(n.c_str(), &status)) return "";
  return n;
}

long RowArg(const Args& a, uint16_t id, long fallback) {
  if (!a.has(id)) return fallback;
  const std::string t = a.text(id);
  if (t.empty() || ds_keyword(t, "END")) return fallback;
  return a.integer(id, 1, kMaxRows);
}

void Import(const Args& a) {
  const std::string path = a.text(kFileName);
  if (path.empty()) throw Fault{115, {a.command()}};
  const TypeName& type = TypeArg(a, path);
  if (type.kind == Kind::None) throw Fault{kMsgNoFileReader, {type.name}};
  CheckReadable(path);
  const long nameRow = a.has(kNameRow) ? a.integer(kNameRow, 1, kMaxRows) : 0;
  const long startRow = RowArg(a, kStartRow, nameRow > 0 ? nameRow + 1 : 1);
  const long endRow = RowArg(a, kEndRow, 0);
  if (endRow > 0 && endRow < startRow) a.bad(kEndRow, "the end row lies above the start row");

  Table t;
  switch (type.kind) {
    case Kind::Ascii:
      t = ReadAscii(path, a, nameRow, startRow, endRow, a.flag(kPreview));
      break;
    case Kind::Fascii:
      t = ReadFascii(path, a.text(kFormat), a);
      break;
    default:
      t = ReadForeign(path, type.kind);
  }
  // Rows: the name row and the data rows of a sheet-like file; ASCII was
  // read with its rows chosen already.
  if (type.kind != Kind::Ascii) {
    if (nameRow > 0 && !t.namesInFile)
      for (size_t k = 0; k < t.columns.size(); ++k) {
        const Cells& c = t.columns[k];
        const size_t r = static_cast<size_t>(nameRow - 1);
        if (r < c.size())
          t.names[k] = c.text ? c.s[r] : (IsMissing(c.f[r]) ? "" : CellText(c.f[r]));
      }
    for (Cells& c : t.columns) {
      const size_t first = static_cast<size_t>(startRow - 1);
      const size_t last = endRow > 0 ? static_cast<size_t>(endRow) : c.size();
      c = first < last ? c.slice(first, std::min(last, std::max(c.size(), first)) - first)
                       : empty_cells(c.text, 0);
      // A text column whose texts are all numbers once the names are gone
      // reads as numbers.
      if (c.text) {
        std::vector<float> f(c.size(), QvGetMissingFloat());
        bool numbers = true;
        for (size_t i = 0; i < c.size() && numbers; ++i) {
          if (c.s[i].empty()) continue;
          char* end = nullptr;
          const double v = std::strtod(c.s[i].c_str(), &end);
          numbers = !*end;
          f[i] = cell(v);
        }
        if (numbers && c.size() > 0) {
          c.text = false;
          c.f = std::move(f);
          c.s.clear();
        }
      }
    }
  }
  // Columns of the file.
  const long startCol = a.has(kStartCol) ? a.integer(kStartCol, 1, kMaxColumns) : 1;
  long endCol = static_cast<long>(t.columns.size());
  if (a.has(kEndCol) && !ds_keyword(a.text(kEndCol), "END"))
    endCol = std::min(endCol, a.integer(kEndCol, 1, kMaxColumns));

  if (a.flag(kPreview)) {
    // The column names, then the first rows as the import would place
    // them; nothing changes.
    TaskHost host;
    std::string header;
    for (long k = startCol; k <= endCol; ++k) {
      if (k > startCol) header += '\t';
      const std::string name = ColumnName(t.names[static_cast<size_t>(k - 1)]);
      header += name.empty() ? std::to_string(k) : name;
    }
    host.WriteLine(header);
    for (size_t r = 0; r < 10; ++r) {
      std::string line;
      bool any = false;
      for (long k = startCol; k <= endCol; ++k) {
        const Cells& c = t.columns[static_cast<size_t>(k - 1)];
        if (k > startCol) line += '\t';
        if (r < c.size()) {
          any = true;
          line += c.text ? c.s[r] : (IsMissing(c.f[r]) ? QvMissingCellText : CellText(c.f[r]));
        }
      }
      if (!any) break;
      host.WriteLine(line);
    }
    return;
  }
  const int32_t sheet = a.has(kSheet2) ? -1 : ds_sheet(-1, a.command());
  SheetEdit edit("Import");
  const int32_t id = a.has(kSheet2) ? edit.sheet_named(a.text(kSheet2)) : sheet;
  Image& im = edit.sheet(id);
  std::vector<int> target =
      columns_arg(a.text(kTargetStartCol).empty() ? "1" : a.text(kTargetStartCol), id, true);
  if (target.size() != 1) a.bad(kTargetStartCol, "one start column is needed");
  if (target[0] - 1 + (endCol - startCol + 1) > kMaxColumns)
    throw Fault{kMsgTooManyColumns, {path}};
  const int first = target[0], last = first + static_cast<int>(endCol - startCol);
  for (long k = startCol; k <= endCol; ++k) {
    const int n = first + static_cast<int>(k - startCol);
    const Cells& c = t.columns[static_cast<size_t>(k - 1)];
    Column col = im.make(c.text ? 'S' : 'F');
    std::string name = ColumnName(t.names[static_cast<size_t>(k - 1)]);
    // A name another column of the sheet keeps stays with it, and a name
    // the file gives twice goes to the first of its columns.
    const int other = im.find(name);
    if (other && (other < first || other > last)) name.clear();
    for (int m = first; m < n; ++m)
      if (!name.empty() && strcasecmp(im.get(m).name.c_str(), name.c_str()) == 0) name.clear();
    col.name = name;
    const size_t from = static_cast<size_t>(k - 1);
    if (from < t.vectors.size() && t.vectors[from])
      col.values = std::move(t.vectors[from]);
    else
      store_cells(col, c);
    im.at(n) = std::move(col);
  }
  edit.commit();
}

// ---------------------------------------------------------------- ExportDS

struct ExportData {
  std::vector<std::string> names;
  std::vector<Cells> columns;
};

ExportData Gathered(const Args& a, int32_t sheet) {
  const Image im = read_image(sheet);
  const std::string name = ds_sheet_name(sheet);
  std::string list = a.text(kColumns, name);
  if (list.empty()) list = "ALL";
  std::vector<int> cols = columns_arg(list, sheet, false);
  std::vector<QvRowRange> ranges = rows_arg(a.text(kRowsAll, name), sheet);
  std::vector<size_t> rows;
  for (const QvRowRange& r : ranges)
    for (int64_t k = r.first; k <= r.last; ++k) rows.push_back(static_cast<size_t>(k - 1));
  ExportData d;
  for (int n : cols) {
    Cells c = load_cells(im.get(n));
    Cells g = empty_cells(c.text, rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] < c.size()) {
        if (c.text)
          g.s[i] = c.s[rows[i]];
        else
          g.f[i] = c.f[rows[i]];
      }
    std::string col = im.get(n).name;
    d.names.push_back(col.empty() ? "V" + std::to_string(n) : col);
    d.columns.push_back(std::move(g));
  }
  return d;
}

// The sheet's columns to another program's format, through the module of
// their writers (qvint_foreign.h).
void WriteForeign(const std::string& path, const ExportData& d, Kind kind) {
  using foreign::OutFormat;
  const std::string ext = Extension(path);
  const OutFormat f = kind == Kind::Dbase   ? OutFormat::Dbase
                      : kind == Kind::Spss  ? (ext == "por" ? OutFormat::Por : OutFormat::Sav)
                      : kind == Kind::Stata ? OutFormat::Dta
                      : ext == "xpt"        ? OutFormat::Xport
                                            : OutFormat::Sas7bdat;
  std::vector<foreign::OutColumn> columns(d.columns.size());
  for (size_t k = 0; k < d.columns.size(); ++k) {
    columns[k].name = d.names[k];
    if (d.columns[k].text)
      columns[k].texts = &d.columns[k].s;
    else
      columns[k].numbers = &d.columns[k].f;
  }
  try {
    foreign::Write(f, path, ext, columns);
  } catch (const foreign::Error& e) {
    throw Fault{e.id, e.args};
  }
}

void ExportDS(const Args& a) {
  const std::string path = a.text(kTo);
  if (path.empty()) throw Fault{115, {a.command()}};
  const int32_t sheet = sheet_arg(a, kSheet);
  const TypeName& type = TypeOfExtension(path);
  const std::string ext = Extension(path);
  if (type.kind == Kind::None || type.kind == Kind::Excel)
    throw Fault{kMsgNoFileReader, {type.name}};
  if (type.kind != Kind::Ascii) {
    WriteForeign(path, Gathered(a, sheet), type.kind);
    return;
  }
  // Delimited text through the interpreter's block writer.
  const std::string name = ds_sheet_name(sheet);
  std::string list = a.text(kColumns, name);
  if (list.empty()) list = "ALL";
  int16_t status = 0;
  std::unique_ptr<DSColumnList, void (*)(DSColumnList*)> cols(
      QvParseSheetColumns(name.c_str(), list.c_str(), 1, &status),
      [](DSColumnList* l) { ds_bound().freeColumnList(l); });
  if (!cols) throw Fault{status ? status : kMsgBadColumnList, {list, "the end"}};
  std::string rows = a.text(kRowsAll, name);
  if (rows.empty()) rows = "ALL";
  int16_t error = 0;
  std::unique_ptr<QvRowSelection, void (*)(QvRowSelection*)> sel(
      QvSelectColumns(rows.c_str(), -1, -1, &error, sheet), QvFreeColumnSelection);
  if (!sel) throw Fault{kMsgAlreadyReported, {}};
  std::unique_ptr<QvBlock, void (*)(QvBlock*)> block(QvReadBlock(sel.get(), cols.get()),
                                                     QvFreeBlock);
  if (!block) throw Fault{kMsgAlreadyReported, {}};
  std::string delimiter = a.text(kDelimiter);
  if (delimiter == "/t" || delimiter == "\\t" || ds_keyword(delimiter, "tab")) delimiter = "\t";
  if (delimiter.empty()) delimiter = ",";
  if (a.has(kLineLength)) a.integer(kLineLength, 1, 999);
  a.flag(kQuotes);
  if (!QvWriteBlockText(cols.get(), block.get(), path.c_str(), 65536, a.flag(kColumnNames) ? 1 : 0,
                        delimiter.c_str(), 0, 'C'))
    throw Fault{kMsgAlreadyReported, {}};
}

}  // namespace

const std::vector<CommandEntry>& file_commands() {
  static const std::vector<CommandEntry> commands = {
      {"Import", &Import},
      {"ExportDS", &ExportDS},
  };
  return commands;
}

}  // namespace qvint::exec
