// Data sheets as the interpreter sees them: the bound data system, the
// evaluation context, and whole columns read and written as values.
#include <algorithm>
#include <cstring>

#include "qvint_ds.h"
#include "qvint_task.h"
#include "qvreport.h"
#include "qvstring.h"

namespace qvint {

namespace {

// Turns a sheet number and a column text into a checked sheet id and a 1-based column number, and
// moves whole columns between the data system's block vectors and the interpreter's values. Access
// by text runs through ds_sheet, then ds_column_ref, then ds_read_column or ds_write_column;
// TaskHost adds its own sheet to that path. The data system is reached through the one binding
// kept here by pointer, so QvBindDataSystem must come first and the binding must outlive its use.
const QvDataSystemBinding* g_binding = nullptr;

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

const QvDataSystemBinding& ds_bound() {
  if (!g_binding) throw Fault{kMsgNoSheet, {"(no data system)"}};
  return *g_binding;
}

QvEvalContext& ds_context() { return task_context(); }

std::string ds_trim(const std::string& s) { return QvTrim(s); }

bool ds_keyword(const std::string& text, const char* keyword) {
  return vars_key(text) == vars_key(keyword);
}

// A sheet given by number must exist and is never swapped for another. Only a negative number
// falls back, first to the context's sheet while that still exists, then to the framework's
// current one.
int32_t ds_sheet(int32_t sheet, const std::string& ref) {
  const QvDataSystemBinding& d = ds_bound();
  if (sheet >= 0) {
    if (!d.sheetExists(sheet)) throw Fault{kMsgSheetNotOpen, {std::to_string(sheet)}};
    return sheet;
  }
  const QvEvalContext& context = ds_context();
  if (context.sheet >= 0 && d.sheetExists(context.sheet)) return context.sheet;
  int32_t id = -1;
  if (d.getCurrentSheet(d.mainContext(), &id, 0) != 0 || id < 0 || !d.sheetExists(id))
    throw Fault{kMsgNoSheet, {ref}};
  return id;
}

int32_t ds_sheet_named(const std::string& name) {
  const QvDataSystemBinding& d = ds_bound();
  int32_t id = name.empty() ? -1 : d.findSheetId(0, name.c_str());
  if (id < 0 || !d.sheetExists(id)) throw Fault{kMsgSheetNotOpen, {name}};
  return id;
}

std::string ds_sheet_name(int32_t sheet) {
  char text[256] = {};
  if (ds_bound().getSheetName(sheet, text, sizeof text) != 0) return std::to_string(sheet);
  return text;
}

int16_t ds_column_count(int32_t sheet) {
  int16_t n = ds_bound().getColumnCount(sheet);
  return n < 0 ? 0 : n;
}

bool ds_column_exists(int32_t sheet, int n) {
  return n >= 1 && n <= ds_column_count(sheet) &&
         ds_bound().hasColumn(sheet, static_cast<int16_t>(n)) == 1;
}

std::string ds_column_name(int32_t sheet, int n) {
  char text[32] = {};
  if (ds_bound().getColumnName(sheet, static_cast<int16_t>(n), text, sizeof text) != 0) return "";
  return text;
}

// Answers 0 for a number out of range, or when END or CURRENT finds no column; for a name it
// passes on findColumn's answer, which ds_write_ref takes as a new name when negative. A number
// need not name an existing column, so callers still have to test it.
int ds_column_ref(int32_t sheet, const std::string& ref) {
  const QvDataSystemBinding& d = ds_bound();
  if (AllDigits(ref)) {
    // The length test keeps std::stoi from overflowing: 00012 is column 12, but a sixth digit
    // gives 0 even if it is a leading zero.
    if (ref.size() > 5) return 0;
    int n = std::stoi(ref);
    return n >= 1 && n <= kMaxColumns ? n : 0;
  }
  if (ds_keyword(ref, "END")) return ds_column_count(sheet);
  if (ds_keyword(ref, "CURRENT")) {
    int16_t n = 0;
    return d.getCurrentColumn(sheet, &n) == 0 ? n : 0;
  }
  return d.findColumn(sheet, ref.c_str());
}

// A missing column reads as an empty numeric one, which lets the block copier start a new target
// column from nothing; ds_read_ref makes it an error instead.
Value ds_read_column(int32_t sheet, int n) {
  const QvDataSystemBinding& d = ds_bound();
  if (!ds_column_exists(sheet, n)) return std::make_shared<NumColumn>();
  char type = 'F';
  d.getColumnType(sheet, static_cast<int16_t>(n), &type);
  DSVector* v = d.getColumnVector(sheet, static_cast<int16_t>(n));
  const int32_t count = d.vectorLength(v);
  if (type == 'S') {
    auto out = std::make_shared<TextColumn>(static_cast<size_t>(count));
    char buffer[32];
    for (int32_t r = 1; r <= count; ++r) {
      d.getVectorString(v, r, buffer);
      // Ends a text that fills all 32 bytes inside the buffer.
      buffer[31] = '\0';
      (*out)[static_cast<size_t>(r - 1)] = buffer;
    }
    return out;
  }
  auto out = std::make_shared<NumColumn>(static_cast<size_t>(count));
  size_t at = 0;
  const int32_t blocks = d.getVectorBlockCount(v);
  // Blocks are laid end to end and the last is cut to the vector's length: 10 cells in blocks of
  // 4, 4 and 4 copy as 4, 4 and 2.
  for (int32_t k = 0; k < blocks && at < out->size(); ++k) {
    const void* block = d.getVectorBlock(v, k);
    const size_t len =
        std::min(static_cast<size_t>(std::max(0, d.getVectorBlockLength(v, k))), out->size() - at);
    if (!block) throw Fault{kMsgNoMemory, {}};
    std::memcpy(out->data() + at, block, len * sizeof(float));
    at += len;
  }
  // Whatever the blocks did not give stays a missing cell, never zero.
  std::fill(out->begin() + static_cast<std::ptrdiff_t>(at), out->end(), QvGetMissingFloat());
  return out;
}

// Needs a column value; ds_write_ref spreads a single number or text out first. The vector is
// filled while detached and attached at the end, so a failure while filling leaves the old cells
// in place.
void ds_write_column(int32_t sheet, int n, const Value& v) {
  const QvDataSystemBinding& d = ds_bound();
  const bool text = v.index() == kTextColumn;
  const char type = text ? 'S' : 'F';
  const size_t count = text ? std::get<TextColPtr>(v)->size() : std::get<NumColPtr>(v)->size();
  if (count > static_cast<size_t>(kMaxRows)) throw Fault{kMsgBadValue, {KindName(v), "a column"}};
  if (!ds_column_exists(sheet, n)) {
    int16_t r = d.createColumn(sheet, static_cast<int16_t>(n), type);
    if (r != 0) throw Fault{r, {std::to_string(n)}};
  }
  // Every number is written below, so its vector is not cleared first.
  DSVector* vec = d.newVector(text ? static_cast<int32_t>(count) : 0, type);
  if (!vec) throw Fault{kMsgNoMemory, {}};
  if (!text && count > 0 && d.growVectorUnset(vec, static_cast<int32_t>(count)) != 0) {
    d.freeVector(&vec);
    throw Fault{kMsgNoMemory, {}};
  }
  if (text) {
    const TextColumn& c = *std::get<TextColPtr>(v);
    for (size_t i = 0; i < count; ++i)
      d.setVectorString(vec, static_cast<int32_t>(i + 1), c[i].c_str());
  } else {
    const NumColumn& c = *std::get<NumColPtr>(v);
    size_t at = 0;
    const int32_t blocks = d.getVectorBlockCount(vec);
    for (int32_t k = 0; k < blocks && at < count; ++k) {
      void* block = d.getVectorBlock(vec, k);
      const size_t len =
          std::min(static_cast<size_t>(std::max(0, d.getVectorBlockLength(vec, k))), count - at);
      if (!block) {
        d.freeVector(&vec);
        throw Fault{kMsgNoMemory, {}};
      }
      std::memcpy(block, c.data() + at, len * sizeof(float));
      at += len;
    }
  }
  // Until this succeeds the vector must be freed here; afterwards it belongs to the column and is
  // not touched again.
  int16_t r = d.attachColumnVector(sheet, static_cast<int16_t>(n), vec);
  if (r != 0) {
    d.freeVector(&vec);
    throw Fault{r, {std::to_string(n)}};
  }
}

Value ds_read_ref(int32_t sheet, const std::string& ref) {
  int32_t id = ds_sheet(sheet, ref);
  int n = ds_column_ref(id, ref);
  if (!ds_column_exists(id, n)) throw Fault{kMsgNoColumn, {ds_sheet_name(id), ref}};
  return ds_read_column(id, n);
}

void ds_write_ref(int32_t sheet, const std::string& ref, Value v) {
  int32_t id = ds_sheet(sheet, ref);
  int n = ds_column_ref(id, ref);
  const bool named = n < 0;
  // An unknown name becomes a column after the last: on a sheet of 3 columns it is column 4, made
  // by the write and renamed after it, since before that there is nothing to rename.
  if (named) n = ds_column_count(id) + 1;
  if (n < 1 || n > kMaxColumns) throw Fault{kMsgNoColumn, {ds_sheet_name(id), ref}};
  if (v.index() == kNumber || v.index() == kText) {
    // One value fills the column as long as it is, or as the sheet's
    // longest column when it is empty.
    int32_t len =
        ds_column_exists(id, n) ? ds_bound().getColumnLength(id, static_cast<int16_t>(n)) : 0;
    // With a longest column of 12, an empty target gets 12 cells; on a sheet without cells it
    // still gets 1.
    if (len <= 0) len = std::max(1, ds_bound().getLongestColumnLength(id));
    if (v.index() == kNumber)
      v = std::make_shared<NumColumn>(static_cast<size_t>(len), ToCell(std::get<double>(v)));
    else
      v = std::make_shared<TextColumn>(static_cast<size_t>(len), std::get<std::string>(v));
  }
  if (v.index() != kNumColumn && v.index() != kTextColumn) throw Fault{kMsgColumnValue, {ref, KindName(v)}};
  ds_write_column(id, n, v);
  if (named) {
    int16_t r = ds_bound().renameColumn(id, static_cast<int16_t>(n), ref.c_str());
    if (r != 0) throw Fault{r, {ref}};
  }
}

void ds_report(int id, const std::vector<std::string>& args) {
  CQvMessageReporter* reporter = QvGetReporter();
  if (!reporter) return;
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  reporter->Report(id, 0, 0, argv.data(), static_cast<int>(argv.size()));
}

void ds_report_error(const ScriptError& e) {
  TaskHost host;
  host.Report(e);
}

Value TaskHost::ReadColumn(const std::string& ref) { return ds_read_ref(sheet, ref); }

// A holder of the vector: a column that is changed afterwards gets a copy
// of its own first, so these blocks stay as they were read.
bool TaskHost::ReadColumnInPlace(const std::string& ref, ColumnBlocks* out) {
  const QvDataSystemBinding& d = ds_bound();
  int32_t id = ds_sheet(sheet, ref);
  int n = ds_column_ref(id, ref);
  if (!ds_column_exists(id, n)) throw Fault{kMsgNoColumn, {ds_sheet_name(id), ref}};
  char type = 'F';
  d.getColumnType(id, static_cast<int16_t>(n), &type);
  DSVector* v = d.getColumnVector(id, static_cast<int16_t>(n));
  // False leaves out untouched: these cells cannot be lent as float blocks, though ReadColumn can
  // still read them by value.
  if (type == 'S' || !v || d.vectorType(v) != 'F') return false;
  // The share is taken before keep gets the pointer, and keep's deleter gives it back, also after
  // a throw below. The deleter fetches the binding anew, so one must stay bound while the blocks
  // are held.
  d.shareVector(v);
  out->keep = std::shared_ptr<void>(v, [](void* held) {
    auto* vector = static_cast<DSVector*>(held);
    ds_bound().releaseVector(&vector);
  });
  out->size = static_cast<size_t>(std::max(0, d.vectorLength(v)));
  size_t at = 0;
  const int32_t blocks = d.getVectorBlockCount(v);
  for (int32_t k = 0; k < blocks && at < out->size; ++k) {
    const void* block = d.getVectorBlock(v, k);
    if (!block) throw Fault{kMsgNoMemory, {}};
    const size_t len =
        std::min(static_cast<size_t>(std::max(0, d.getVectorBlockLength(v, k))), out->size - at);
    // Blocks are appended, so out must arrive with empty lists. Their lengths may add up to less
    // than size, as nothing is filled in here.
    out->blocks.push_back(static_cast<const float*>(block));
    out->lengths.push_back(len);
    at += len;
  }
  return true;
}

void TaskHost::WriteColumn(const std::string& ref, Value v) {
  ds_write_ref(sheet, ref, std::move(v));
}

}  // namespace qvint

using namespace qvint;

extern "C" void QvBindDataSystem(const QvDataSystemBinding* binding) { g_binding = binding; }

// The answer points into the state of the running task or the program. A task's state goes with
// its last TaskHost, so the pointer must not be kept beyond the run.
extern "C" QvEvalContext* QvGetEvaluationContext(int which) {
  return which == 0 ? &ds_context() : nullptr;
}

// A new context object brings its own sheet, if it is one: the sheet number
// follows the name (QvSetContextDataSheet).
extern "C" void QvSetContextName(const char* name) {
  QvEvalContext& context = ds_context();
  context.name = name ? name : "";
  context.sheet = -1;
}

extern "C" void QvSetContextDataSheet(int32_t sheet) {
  // Whether the sheet exists is tested at each use, in ds_sheet, because it may be closed in
  // between.
  ds_context().sheet = sheet < 0 ? -1 : sheet;
}
