// The interpreter's inside: values, compiled programs, errors and the host
// through which a run reaches the task it runs on and the command framework.
// Layout: qvint_lex (tokens) -> qvint_parse (grammar, one pass) -> qvint_code
// (emits instructions) -> qvint_vm (runs them); qvint_fn holds the built-in
// functions, qvint_error the one path every error takes.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qvblock.h"

namespace qvint {

// ---------------------------------------------------------------- values

// Cells use the utility library's missing and empty patterns (qvblock.h);
// they are NaNs, so the interpreter tests them by finiteness: every value
// that is not finite counts as missing.
inline bool IsMissing(double v) { return !std::isfinite(v); }
// A result that is not finite, or does not fit a cell, is stored as missing.
// The patterns are taken from their constants, not the library's getters, so
// that the element loops stay free of calls and can be vectorised.
inline float ToCell(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38) return std::bit_cast<float>(QvMissingFloatBits);
  return static_cast<float>(v);
}
inline double FromResult(double v) {
  return std::isfinite(v) ? v : std::bit_cast<double>(QvMissingDoubleBits);
}

using NumColumn = std::vector<float>;
using TextColumn = std::vector<std::string>;
using NumColPtr = std::shared_ptr<NumColumn>;
using TextColPtr = std::shared_ptr<TextColumn>;

// Unset (a variable with no value), number, text, numeric column, text column.
using Value = std::variant<std::monostate, double, std::string, NumColPtr, TextColPtr>;
// What a Value holds, by its place in the variant (what index() answers).
enum ValueKind : size_t { kNoValue = 0, kNumber = 1, kText = 2, kNumColumn = 3, kTextColumn = 4 };

const char* KindName(const Value& v);
// Numbers in the shortest C-locale text that reads back to the same value.
std::string NumberText(double v);
std::string CellText(float v);
// The value as a command argument or print text.
std::string ValueText(const Value& v);

// ---------------------------------------------------------------- errors

// Where an error was found: line and column of the text being checked; for
// an error inside an included file also that file and its own position.
struct SourcePos {
  int line = 0;
  int col = 0;
  int incFile = -1;  // index into Compiled::files, -1 for the text itself
  int incLine = 0;
  int incCol = 0;
};

struct ScriptError : std::runtime_error {
  ScriptError(int id_, SourcePos pos_, std::vector<std::string> args_, std::string text)
      : std::runtime_error(std::move(text)), id(id_), pos(pos_), args(std::move(args_)) {}
  int id;
  SourcePos pos;
  std::vector<std::string> args;
  std::string incFile;  // set when pos.incFile >= 0
};

// An error found while running, before the run has attached its position.
struct Fault {
  int id;
  std::vector<std::string> args;
};

// The run was ended by its task (stop requested); reported as "User break.".
struct ScriptStopped {
  SourcePos pos;  // the statement the run was at, once the machine knows it
};

// Message ids of the language.
enum Msg : int {
  kMsgSyntax = 302,
  kMsgNotStatement = 303,
  kMsgNoSubValue = 304,
  kMsgOpenText = 306,
  kMsgTrailing = 308,
  kMsgBadChar = 309,
  kMsgExpected = 310,
  kMsgUnclosed = 311,
  kMsgBadNumber = 312,
  kMsgTooDeep = 313,
  kMsgNoFunction = 512,
  kMsgArgCount = 513,
  kMsgRedefined = 514,
  kMsgNestedFunction = 515,
  kMsgNoValue = 516,
  kMsgOnlyInside = 517,
  kMsgIncludeOpen = 518,
  kMsgIncludeDeep = 519,
  kMsgIncludeName = 520,
  kMsgOperands = 522,
  kMsgArgType = 523,
  kMsgCallDepth = 524,
  kMsgZeroStep = 525,
  kMsgBadValue = 526,
  kMsgCondition = 527,
  kMsgInIncluded = 528,
  kMsgKeyword = -29,
  kMsgBadRow = 171,
  kMsgUserBreak = 20273,
  kMsgNoSheet = 529,
  kMsgNoColumn = 530,
  kMsgColumnValue = 531,
  kMsgAlreadyReported = -350,
  kMsgGeneric = 346,
};

// The one path every error takes: formats the message text with its inserts
// and adds where it was found ("file:line:col: text").
[[noreturn]] void error_raise(int id, SourcePos pos, std::vector<std::string> args,
                              const std::string& sourceName);
std::string error_format(int id, const std::vector<std::string>& args);

// ---------------------------------------------------------------- compiled code

enum class Op : uint8_t {
  Stmt,     // statement boundary: pause and stop are honoured here
  PushK,    // a: constant
  PushNum,  // number in the constant pool slot a (kept apart for speed)
  LoadG,
  StoreG,
  LoadL,
  StoreL,
  Pop,
  Add,
  Sub,
  Mul,
  Div,
  Pow,
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  And,
  Or,
  Neg,
  Not,
  Index,
  Jmp,       // a: target
  JmpBack,   // a: target; a loop's turn, also honours pause and stop
  JmpF,      // a: target; pops the condition
  ForCheck,  // a: local slot of the step
  ForTest,   // pops var, last, step; pushes whether the loop goes on
  CallB,     // a: built-in, b: argument count
  CallU,     // a: function, b: argument count
  CallD,     // a: call site in Compiled::dllCalls, b: argument count
  Ret,
  Print,  // a: value count
  Cmd,    // a: command template, b: evaluated value count
  LoadCol,   // a: constant holding the column reference
  StoreCol,  // a: constant holding the column reference; pops the value
};

struct Instr {
  Op op;
  int32_t a = 0;
  int32_t b = 0;
};

struct Function {
  std::string name;
  int nparams = 0;
  std::vector<std::string> locals;  // names of the local slots, parameters first
  std::vector<Instr> code;
  std::vector<SourcePos> pos;  // one per instruction
  // Element-by-element expressions the machine may run in one pass: for the
  // instruction where one begins, the index just past it; 0 elsewhere
  // (code_mark_element_runs).
  std::vector<int32_t> elementRuns;
};

// One sub-command of a command statement: a literal text, or the index of an
// evaluated value (in statement order).
struct SubCommand {
  std::string name;
  std::string value;
  int kind = 0;  // 0 number, 1 bare word, 2 quoted text, 3 evaluated
};

struct CommandTemplate {
  std::string name;
  std::vector<SubCommand> subs;
};

// A call of a function of another library. An argument that is a variable
// alone gets back what the function left in it.
struct DllCall {
  std::string name;  // as written: such names are matched exactly
  struct Ref {
    int kind = 0;  // 0 not a variable, 1 global slot, 2 local slot
    int slot = 0;
  };
  std::vector<Ref> refs;  // one per argument
};

struct Compiled {
  std::vector<DllCall> dllCalls;
  std::vector<Function> funcs;  // 0 is the script's own body
  std::vector<Value> consts;
  std::vector<CommandTemplate> commands;
  std::vector<std::string> files;  // included files, for error positions
};

// ---------------------------------------------------------------- host

struct CommandCall {
  std::string name;
  std::vector<SubCommand> subs;  // every value is text by now
  // The statement in the command text form, as the framework writes it.
  std::string Text() const;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual void Report(const ScriptError& e) = 0;
  // One line of output, without its line end.
  virtual void WriteLine(std::string_view text) = 0;
  // Called at statement boundaries (statement true) and inside long loops;
  // throws ScriptStopped when the task was stopped.
  virtual void Poll(bool statement) = 0;
  virtual bool IsCommand(std::string_view name) = 0;
  // 0 when the command ran. Otherwise *error says why, or is left empty
  // when the reason has been reported already.
  virtual int RunCommand(const CommandCall& call, std::string* error) = 0;
  // A data-sheet column by its reference (a name, a number, or END,
  // CURRENT), as a numeric or character column. Throws Fault.
  virtual Value ReadColumn(const std::string& ref) { throw Fault{kMsgNoSheet, {ref}}; }
  // A numeric column's values where they are, to be read while a statement
  // runs: its blocks in order, and a holder that keeps them as they were
  // read, whatever changes the sheet in the meantime. False for a column
  // that has to be read with ReadColumn (characters); throws as it does.
  struct ColumnBlocks {
    std::vector<const float*> blocks;
    std::vector<size_t> lengths;
    size_t size = 0;  // rows; those past the blocks are missing
    std::shared_ptr<void> keep;
  };
  virtual bool ReadColumnInPlace(const std::string& ref, ColumnBlocks* out) { return false; }
  // Writes a column, making it when the sheet has none of that reference.
  virtual void WriteColumn(const std::string& ref, Value) { throw Fault{kMsgNoSheet, {ref}}; }
  // A function of another library that scripts may call by that exact
  // name: its argument count, -1 when there is none.
  virtual int DllArgCount(const std::string& name) { return -1; }
  // Calls it with the arguments, which come back as the function left
  // them; answers its result. Throws Fault.
  virtual Value CallDll(const std::string& name, std::vector<Value>& args) {
    throw Fault{kMsgNoFunction, {name}};
  }
  // The runs in progress where this one runs (nested in one another): a
  // command may run script text that runs the command again, and the count
  // bounds that before the stack runs out.
  virtual int& Runs() {
    static int runs = 0;
    return runs;
  }
};

// ---------------------------------------------------------------- entry points

struct CheckOptions {
  std::string sourceName;  // the file the text came from, or empty
  std::string baseDir;     // where relative include names are found
};

// Compiles the whole text; throws ScriptError and leaves nothing behind.
std::unique_ptr<Compiled> parse_program(std::string_view text, const CheckOptions& opt, Host& host);
// Compiles one expression (a whole text holding nothing else).
std::unique_ptr<Compiled> parse_expression(std::string_view text, const CheckOptions& opt,
                                           Host& host);
// Runs a compiled program; throws ScriptError or ScriptStopped.
void vm_run(const Compiled& prog, Host& host);
// Runs it and answers what its body returns (an expression's value).
Value vm_eval(const Compiled& prog, Host& host);

// The interpreter's variables, shared by every program of the process.
int vars_slot(std::string_view name);
Value& vars_at(int slot);
const Value* vars_find(std::string_view name);
void vars_clear(std::string_view name);
const std::string& vars_name(int slot);
std::string vars_key(std::string_view name);

// Built-in functions (the conversion functions).
struct Builtin {
  const char* name;
  int extra;  // arguments after the value converted
};
int fn_find(std::string_view name);
const Builtin& fn_info(int index);
int fn_count();
// Throws Fault for arguments it cannot use.
Value fn_call(int index, std::vector<Value>& args, Host& host);
// The function of one number behind a built-in that maps each element of a
// column on its own (sin, sqrt ...); null for the others.
using ElementFn = double (*)(double);
ElementFn fn_element(int index);

// Element-by-element arithmetic shared by the operators and the functions.
Value vm_binary(Op op, Value a, Value b, Host& host);
const char* vm_opname(Op op);

}  // namespace qvint
