// The data-sheet commands' executor: the framework hands it every command
// without a handler of its own (QvSetCommandExecutor). Each command reads
// its arguments, reads the sheets it works on as layouts, computes the new
// layouts in memory (checking everything first) and writes them in one
// step, which is one undo step; a command that fails has changed nothing.
//
// Files: qvint_exec (the executor, arguments, layouts in memory, the edit
// and its undo), qvint_cmd_stats (ANOVA, Stats, Frequencies,
// Correlations), qvint_cmd_regress (Regress, NonlinLS and their dialogs),
// qvint_cmd_data (block, column, row and sheet commands), qvint_cmd_fill
// (FillNumCol, Convert, Sort, FuncEval), qvint_cmd_file (Import, ExportDS).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qvint_ds.h"
#include "qvint_layout.h"

class CQvCommand;
struct DSVector;

namespace qvint::exec {

// Message ids of the commands (support/messages.txt).
enum : int {
  kMsgWrongType = 601,  // (%s) a column of the wrong type
  kMsgTypesDiffer = 97,
  kMsgDuplicateColumn = -15,
  kMsgTooFewValues = 540,
  kMsgBadArgument = 543,      // %1 of %2: %3
  kMsgUnknownFunction = 544,  // %1 is not a function of %2
  kMsgTooManyColumns = 545,   // %1 would need more than 16000 columns
  kMsgCountsDiffer = 547,     // %1: %2 source and %3 target columns
  kMsgNoFileReader = 548,     // %1 files cannot be read here
  kMsgFileDamaged = 549,      // %1 cannot be read as %2: %3
  kMsgModel = 550,            // the model %1: %2
  kMsgConfidence = 468,
  kMsgConfidence100 = 10557,
};

// ---------------------------------------------------------------- vectors

// One reference on a block vector; the last one frees it.
class VecRef {
 public:
  VecRef() = default;
  explicit VecRef(DSVector* v);
  VecRef(const VecRef& o) : VecRef(o.m_v) {}
  VecRef(VecRef&& o) noexcept : m_v(o.m_v) { o.m_v = nullptr; }
  VecRef& operator=(VecRef o) noexcept {
    std::swap(m_v, o.m_v);
    return *this;
  }
  ~VecRef();
  DSVector* get() const { return m_v; }
  explicit operator bool() const { return m_v != nullptr; }

 private:
  DSVector* m_v = nullptr;
};

// ---------------------------------------------------------------- layouts in memory

struct Column : QvColumnProperties {
  VecRef values;

  bool text() const { return type == 'S'; }
  int32_t length() const;
};

struct Image {
  std::vector<Column> columns;  // position k at index k - 1
  char defaultKind = 'F';
  int8_t defaultJustification = -1, defaultWidth = -1, defaultFormat = -1, defaultPrecision = -1;
  // What a new column of the sheet carries (the sheet's defaults).
  Column newNumeric, newText;

  int count() const { return static_cast<int>(columns.size()); }
  bool has(int n) const { return n >= 1 && n <= count() && columns[n - 1].present; }
  // Position n (1..16000), the layout growing with empty positions to it.
  Column& at(int n);
  const Column& get(int n) const;  // an empty column beyond the end
  // 0 when no column has the name (case ignored).
  int find(const std::string& name) const;
  // Drops empty positions at the end.
  void trim();
  int32_t longest() const;
  Column make(char type) const;  // a new, empty column as the sheet makes one
};

// Cell values of a column; missing and empty cells keep their patterns.
std::vector<float> read_floats(const Column& c);
std::vector<std::string> read_texts(const Column& c);
VecRef make_floats(const std::vector<float>& v);
VecRef make_texts(const std::vector<std::string>& v);

// One column's cells in memory, numbers or texts; a missing cell is the
// missing float or the empty text.
struct Cells {
  bool text = false;
  std::vector<float> f;
  std::vector<std::string> s;

  size_t size() const { return text ? s.size() : f.size(); }
  void resize(size_t n);                    // grows with missing cells
  Cells slice(size_t pos, size_t n) const;  // n cells from pos, missing past the end
  void insert(size_t pos, const Cells& c);     // missing cells up to pos first
  void overwrite(size_t pos, const Cells& c);  // the same, then replaces
  void append(const Cells& c) { insert(size(), c); }
  bool missing(size_t i) const;
};
Cells load_cells(const Column& c);
void store_cells(Column& c, const Cells& x);
Cells empty_cells(bool text, size_t n);

// A sheet's layout as it is now, for a command that only reads it.
Image read_image(int32_t id);

// ---------------------------------------------------------------- the edit

// The sheets a command changes, each read once and written once at commit.
// A sheet the command makes (an output sheet that was missing) is made when
// asked for and closed again when the edit is dropped without commit;
// sheets made, closed or renamed are part of the same undo step.
class SheetEdit {
 public:
  explicit SheetEdit(std::string description);
  ~SheetEdit();
  SheetEdit(const SheetEdit&) = delete;
  SheetEdit& operator=(const SheetEdit&) = delete;

  // The working copy of an open sheet.
  Image& sheet(int32_t id);
  // The sheet of that name: an open one, or a new one.
  int32_t sheet_named(const std::string& name);
  void close(int32_t id);
  void rename(int32_t id, const std::string& name);
  // Writes everything; on a failure the sheets written are put back and the
  // failure passes on. Then the undo record goes on the framework's list.
  void commit();

 private:
  struct Entry;
  std::string m_description;
  std::vector<std::unique_ptr<Entry>> m_entries;
  bool m_committed = false;
  Entry& entry(int32_t id);
};

// ---------------------------------------------------------------- arguments

class Args {
 public:
  Args(CQvCommand* command, std::string name);
  const std::string& command() const { return m_name; }
  CQvCommand* get() const { return m_command; }
  // Present and not the placeholder.
  bool has(uint16_t id) const;
  // The text, trimmed; absent: the descriptor's default (its provider asked
  // with 'incoming', e.g. the sheet whose columns are meant).
  std::string text(uint16_t id, const std::string& incoming = "") const;
  // Whole numbers, reals and flags; a text that is none raises 543.
  long integer(uint16_t id, long low, long high) const;
  double real(uint16_t id) const;
  bool flag(uint16_t id) const;
  // "Auto" (or absent without default) gives the fallback.
  double real_or_auto(uint16_t id, double fallback) const;
  [[noreturn]] void bad(uint16_t id, const std::string& why) const;
  // The argument's name as the statement writes it.
  std::string label(uint16_t id) const;

 private:
  CQvCommand* m_command;
  std::string m_name;
};

// The sheet an argument names (DataSheet 14, 15 ...): that sheet, or with
// none the context's or current one. Raises 534 for a name no open sheet
// has.
int32_t sheet_arg(const Args& a, uint16_t id);
// Column numbers of a list on a sheet; allowNew lets names and numbers the
// sheet does not have name new columns.
std::vector<int> columns_arg(const std::string& text, int32_t sheet, bool allowNew);
// The one column an argument names (its default asked of the sheet); 543
// when it names none or several.
int column_arg(const Args& a, uint16_t id, int32_t sheet, bool allowNew);
// For a column list that may name new columns: the name of each part that
// names no column of the sheet (empty for the others), when the parts are
// the count columns; one part naming several gives its name to the first.
std::vector<std::string> new_column_names(const std::string& list, int32_t sheet, size_t count);
std::vector<QvRowRange> rows_arg(const std::string& text, int32_t sheet, int32_t last = -1);

// A number as a cell (missing when not finite or beyond a float); a cell is
// tested with the interpreter's IsMissing (qvint_core.h).
float cell(double v);

// Values split at commas (blanks around them dropped).
std::vector<std::string> split_list(const std::string& text);

// ---------------------------------------------------------------- results

// Columns of results written to the output sheet: the sheet OutputDS names
// (made when missing). Into the sheet the data came from they go after its
// last column; any other output sheet gets them from its first column, its
// old columns going. Raises 545 when they do not fit.
struct Result {
  std::string name;
  bool text = false;
  std::vector<double> numbers;
  std::vector<std::string> texts;
};
void write_results(const Args& a, SheetEdit& edit, const std::string& outputName, int32_t dataSheet,
                   std::vector<Result> results);
Result text_result(std::string name, std::vector<std::string> texts);
Result number_result(std::string name, std::vector<double> numbers);
// A column as results and messages name it: its name, else its number.
std::string column_label(const Image& im, int n);
// Confidence levels of an argument (a list; its default when absent): each
// between 0 and 1 (468 otherwise); 0 asks for none; 1 is warned about
// (10557) and left out.
std::vector<double> confidence_levels(const Args& a, uint16_t id);
// A level as result column names carry it: 0.95 gives 95, 0.995 99_5.
std::string level_tag(double level);

// ---------------------------------------------------------------- the commands

using Handler = void (*)(const Args&);
struct CommandEntry {
  const char* name;
  Handler run;
};
// Each file's own commands.
const std::vector<CommandEntry>& stats_commands();
const std::vector<CommandEntry>& regress_commands();
const std::vector<CommandEntry>& data_commands();
const std::vector<CommandEntry>& fill_commands();
const std::vector<CommandEntry>& file_commands();

// The descriptors of the commands' own arguments (the model, parameters,
// curve type, interval bounds, the import file): registered at the
// executor's start unless a module registered them before.
void register_arguments(bool on);

// Runs a dialog form as its script form (RegressDialog as Regress): the
// command dialog when the window layer has one, else straight through the
// command object's translation.
void run_dialog_form(const Args& a, const char* scriptName);

}  // namespace qvint::exec
