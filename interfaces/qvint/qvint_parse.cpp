// The grammar, one pass: each rule reads its tokens and emits its code at
// once. Every rule opens with its grammar line.
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "qvint_code.h"
#include "qvint_lex.h"
#include "qvcmdtext.h"

namespace qvint {

namespace {

// Nested expressions and blocks together; the parse recurses, and scripts
// are checked on task stacks.
constexpr int kMaxDepth = 60;
constexpr int kMaxIncludeDepth = 16;
// 64 shifted left by 20 is 67,108,864 bytes; a larger file is refused before it is opened.
constexpr uintmax_t kMaxIncludeSize = 64u << 20;

// A call to a script function, kept until the whole text is read, so that a function may be called
// above its definition. The source name is stored because the call may stand in an included file.
struct CallSite {
  int func;
  int nargs;
  SourcePos pos;
  std::string name;
  std::string source;
};

// Stays undefined while the function has only been called; FunctionStat sets both fields.
struct UserFunc {
  bool defined = false;
  int nparams = 0;
};

struct Parser {
  Host& host;
  Compiled& prog;
  Lexer* lx = nullptr;
  // The one token of lookahead: each rule starts with its first token here and leaves the first
  // token it does not use.
  Token cur;
  FuncState main;
  // One state is enough because functions do not nest; FunctionStat resets it for each definition.
  FuncState func;
  // Where code goes now: main, or func while a function body is read.
  FuncState* fs = nullptr;
  int depth = 0;
  std::vector<std::string> includeStack;  // canonical names of the files being read
  // Lexers hold views into these strings. A deque does not move its elements on push_back, so a
  // nested include leaves the outer views valid.
  std::deque<std::string> texts;          // included texts outlive their lexers
  std::string baseDir;
  std::unordered_map<std::string, int> funcIndex;
  std::vector<UserFunc> funcs;  // parallel to prog.funcs
  std::vector<CallSite> calls;

  Parser(Host& h, Compiled& p) : host(h), prog(p) {}
};

void Next(Parser& p) { p.cur = lex_next(*p.lx); }

SourcePos Pos(Parser& p) { return lex_pos(*p.lx, p.cur); }

[[noreturn]] void Error(Parser& p, int id, std::vector<std::string> args) {
  lex_error(*p.lx, p.cur, id, std::move(args));
}

[[noreturn]] void Syntax(Parser& p) { Error(p, kMsgSyntax, {lex_near(p.cur)}); }

void Expect(Parser& p, const char* punct) {
  if (!p.cur.Is(punct)) Error(p, kMsgExpected, {std::string("'") + punct + "'", lex_near(p.cur)});
  Next(p);
}

bool IsKeyword(const Token& t, const char* kw) { return t.kind == Tok::Name && t.text == kw; }

void EndOfStatement(Parser& p) {
  if (p.cur.kind != Tok::Eol && p.cur.kind != Tok::Eof) Error(p, kMsgTrailing, {lex_near(p.cur)});
}

// Held by Subexpr and BlockToEnd, which therefore share one limit: inside 10 open blocks, 50
// levels of expression are left.
struct DepthGuard {
  Parser& p;
  explicit DepthGuard(Parser& p_) : p(p_) {
    if (++p.depth > kMaxDepth) Error(p, kMsgTooDeep, {lex_near(p.cur)});
  }
  ~DepthGuard() { --p.depth; }
};

std::string Name(Parser& p) {
  if (p.cur.kind != Tok::Name) Error(p, kMsgExpected, {"a name", lex_near(p.cur)});
  if (lex_is_keyword(p.cur.text)) Error(p, kMsgKeyword, {p.cur.raw});
  std::string key = p.cur.text;
  Next(p);
  return key;
}

// Gives the function its index at the first mention, whether call or definition. prog.funcs and
// p.funcs must grow together, since one index serves both.
int UserFunction(Parser& p, const std::string& key) {
  auto it = p.funcIndex.find(key);
  if (it != p.funcIndex.end()) return it->second;
  int index = static_cast<int>(p.prog.funcs.size());
  p.prog.funcs.emplace_back();
  p.prog.funcs.back().name = key;
  p.funcs.emplace_back();
  p.funcIndex.emplace(key, index);
  return index;
}

void Expr(Parser& p);

// args := '(' [ expr { ',' expr } ] ')'
int Args(Parser& p) {
  Expect(p, "(");
  int n = 0;
  // Expr cannot read nothing, so an empty argument list is recognised before it is called.
  if (!p.cur.Is(")")) {
    for (;;) {
      Expr(p);
      ++n;
      if (!p.cur.Is(",")) break;
      Next(p);
    }
  }
  Expect(p, ")");
  return n;
}

// dllcall := name args, the name as the library spells it; an argument
// that is a variable alone gets back what the function left in it.
void ParseDllCall(Parser& p, const Token& nameTok, int want) {
  SourcePos pos = lex_pos(*p.lx, nameTok);
  qvint::DllCall site;
  site.name = nameTok.raw;
  Expect(p, "(");
  if (!p.cur.Is(")")) {
    for (;;) {
      // The code size shows whether the argument is a variable alone: x adds a single load, x + 1
      // adds more. Parentheses emit nothing, so (x) counts as a variable too.
      size_t before = p.fs->F().code.size();
      Expr(p);
      const std::vector<Instr>& code = p.fs->F().code;
      qvint::DllCall::Ref ref;
      if (code.size() == before + 1 && (code.back().op == Op::LoadG || code.back().op == Op::LoadL)) {
        ref.kind = code.back().op == Op::LoadG ? 1 : 2;
        ref.slot = code.back().a;
      }
      site.refs.push_back(ref);
      if (!p.cur.Is(",")) break;
      Next(p);
    }
  }
  Expect(p, ")");
  int n = static_cast<int>(site.refs.size());
  if (n != want)
    lex_error(*p.lx, nameTok, kMsgArgCount, {nameTok.raw, std::to_string(want), std::to_string(n)});
  int at = static_cast<int>(p.prog.dllCalls.size());
  p.prog.dllCalls.push_back(std::move(site));
  code_emit(*p.fs, Op::CallD, at, n, pos);
}

// call := name args
void Call(Parser& p, const Token& nameTok) {
  // The order of lookup is built-in function, library function, script function. Built-ins are
  // found by the lower-case name, library functions by the name as written.
  if (fn_find(nameTok.text) < 0) {
    int want = p.host.DllArgCount(nameTok.raw);
    if (want >= 0) return ParseDllCall(p, nameTok, want);
  }
  SourcePos pos = lex_pos(*p.lx, nameTok);
  int n = Args(p);
  int b = fn_find(nameTok.text);
  if (b >= 0) {
    // A built-in takes one argument besides its extra ones, so extra = 2 wants 3.
    int want = 1 + fn_info(b).extra;
    if (n != want)
      lex_error(*p.lx, nameTok, kMsgArgCount,
                {nameTok.raw, std::to_string(want), std::to_string(n)});
    code_emit(*p.fs, Op::CallB, b, n, pos);
    return;
  }
  int f = UserFunction(p, nameTok.text);
  // The function may be defined further down, so its existence and argument count are checked when
  // the whole text has been read.
  p.calls.push_back(CallSite{f, n, pos, nameTok.raw, p.lx->sourceName});
  code_emit(*p.fs, Op::CallU, f, n, pos);
}

// colref := '@' ( name | number | text )
std::string ColumnRef(Parser& p) {
  Next(p);
  // A number must be digits alone, so @1.5 and @1e3 are refused although they are valid number
  // tokens.
  const bool whole =
      p.cur.kind == Tok::Number && p.cur.raw.find_first_not_of("0123456789") == std::string::npos;
  if (p.cur.kind == Tok::Name || p.cur.kind == Tok::Text || whole) {
    // A name keeps its case as written here, unlike variable names, which are taken in lower case.
    std::string ref = p.cur.kind == Tok::Name ? p.cur.raw : p.cur.text;
    if (ref.empty()) Error(p, kMsgExpected, {"a column", lex_near(p.cur)});
    Next(p);
    return ref;
  }
  Error(p, kMsgExpected, {"a column", lex_near(p.cur)});
}

// primary := number | text | name | call | colref | '(' expr ')'
void Primary(Parser& p) {
  SourcePos pos = Pos(p);
  if (p.cur.Is("@")) {
    code_emit(*p.fs, Op::LoadCol, code_text(*p.fs, ColumnRef(p)), 0, pos);
    return;
  }
  switch (p.cur.kind) {
    case Tok::Number:
      code_emit(*p.fs, Op::PushNum, code_number(*p.fs, p.cur.num), 0, pos);
      Next(p);
      return;
    case Tok::Text:
      code_emit(*p.fs, Op::PushK, code_text(*p.fs, p.cur.text), 0, pos);
      Next(p);
      return;
    case Tok::Name: {
      if (lex_is_keyword(p.cur.text)) Syntax(p);
      // Copied because Next overwrites cur, and the token after the name decides between call and
      // variable.
      Token nameTok = p.cur;
      Next(p);
      if (p.cur.Is("("))
        Call(p, nameTok);
      else
        code_load_var(*p.fs, nameTok.text, pos);
      return;
    }
    default:
      if (p.cur.Is("(")) {
        Next(p);
        Expr(p);
        Expect(p, ")");
        return;
      }
      Syntax(p);
  }
}

// postfix := primary { '[' expr ']' }
void Postfix(Parser& p) {
  Primary(p);
  // Each further index applies to the result of the one before: a[1][2] indexes a[1] by 2.
  while (p.cur.Is("[")) {
    SourcePos pos = Pos(p);
    Next(p);
    Expr(p);
    Expect(p, "]");
    code_emit(*p.fs, Op::Index, 0, 0, pos);
  }
}

struct BinOp {
  Op op;
  int left;   // binds when its left priority is above the limit
  int right;  // the limit for its right operand
};

// Lies between "and" (2) and the comparisons (4), so not a == b means not (a == b).
constexpr int kNotPriority = 3;
// Lies between "*" (6) and the left priority of "^" (9), so -2^2 is -(2^2) and -a*b is (-a)*b.
constexpr int kUnaryPriority = 7;

bool BinaryOp(const Token& t, BinOp& out) {
  static const struct {
    const char* text;
    bool word;
    BinOp op;
  } kOps[] = {
      {"or", true, {Op::Or, 1, 1}},  {"and", true, {Op::And, 2, 2}}, {"==", false, {Op::Eq, 4, 4}},
      {"!=", false, {Op::Ne, 4, 4}}, {"<>", false, {Op::Ne, 4, 4}},  {"<", false, {Op::Lt, 4, 4}},
      {"<=", false, {Op::Le, 4, 4}}, {">", false, {Op::Gt, 4, 4}},   {">=", false, {Op::Ge, 4, 4}},
      {"+", false, {Op::Add, 5, 5}}, {"-", false, {Op::Sub, 5, 5}},  {"*", false, {Op::Mul, 6, 6}},
      {"/", false, {Op::Div, 6, 6}}, {"^", false, {Op::Pow, 9, 8}},  // right-grouping
  };
  for (const auto& o : kOps) {
    if (o.word ? IsKeyword(t, o.text) : t.Is(o.text)) {
      out = o.op;
      return true;
    }
  }
  return false;
}

// subexpr := (simpleexp | unop subexpr) { binop subexpr }
//   where a binop binds only while its left priority exceeds the limit
void Subexpr(Parser& p, int limit) {
  // In 2-3-4 the right operand is read with limit 5, at which the second "-" (left 5) does not
  // bind, giving (2-3)-4. In 2^3^2 the limit is 8 and the second "^" (left 9) binds, giving
  // 2^(3^2). In 2+3*4 the "*" (6) exceeds 5 and is taken first.
  DepthGuard g(p);
  if (p.cur.Is("-") || p.cur.Is("+") || IsKeyword(p.cur, "not")) {
    // Pop only marks unary plus here and is not emitted: the sign leaves no code.
    Op op = p.cur.Is("-") ? Op::Neg : p.cur.Is("+") ? Op::Pop : Op::Not;
    SourcePos pos = Pos(p);
    Next(p);
    Subexpr(p, op == Op::Not ? kNotPriority : kUnaryPriority);
    if (op != Op::Pop) code_emit(*p.fs, op, 0, 0, pos);
  } else {
    Postfix(p);
  }
  BinOp b;
  while (BinaryOp(p.cur, b) && b.left > limit) {
    SourcePos pos = Pos(p);
    Next(p);
    Subexpr(p, b.right);
    // The operator follows the code of both operands. This holds for "and" and "or" too: no jump
    // is emitted, so the right side is evaluated whatever the left one gives.
    code_emit(*p.fs, b.op, 0, 0, pos);
  }
}

void Expr(Parser& p) { Subexpr(p, 0); }

// ---------------------------------------------------------------- statements

void Statement(Parser& p);

bool EndsBlock(const Token& t) {
  return IsKeyword(t, "end") || IsKeyword(t, "else") || IsKeyword(t, "elseif");
}

// block := { statement EOL } ; up to 'end', 'else', 'elseif' or the end of the text
void Block(Parser& p) {
  // Returns with the closing word, or Eof, still in cur; the caller must check which one it got.
  for (;;) {
    while (p.cur.kind == Tok::Eol) Next(p);
    if (p.cur.kind == Tok::Eof || EndsBlock(p.cur)) return;
    Statement(p);
    EndOfStatement(p);
    if (p.cur.kind == Tok::Eol) Next(p);
  }
}

// Reads a block that must be closed by 'end' and takes the 'end'.
void BlockToEnd(Parser& p, const char* what, int openLine, bool allowElse = false) {
  DepthGuard g(p);
  // Counts open blocks so that FunctionStat can refuse a definition inside one.
  ++p.fs->blockDepth;
  Block(p);
  --p.fs->blockDepth;
  // The error arises at the end of the text, so the message carries the line where the block was
  // opened.
  if (p.cur.kind == Tok::Eof) Error(p, kMsgUnclosed, {what, std::to_string(openLine)});
  // The closing word is left in cur: IfStat has to see which one it is, and the callers step past
  // 'end' with their own Next.
  if (!allowElse && !IsKeyword(p.cur, "end")) Syntax(p);
}

// ifstat := 'if' expr EOL block { 'elseif' expr EOL block } [ 'else' EOL block ] 'end'
void IfStat(Parser& p) {
  int openLine = p.cur.line;
  std::vector<int> toEnd;
  Next(p);
  for (;;) {
    SourcePos pos = Pos(p);
    Expr(p);
    EndOfStatement(p);
    // The target 0 is a placeholder, patched once the place of the next branch is known.
    int skip = code_emit(*p.fs, Op::JmpF, 0, 0, pos);
    BlockToEnd(p, "IF", openLine, true);
    if (IsKeyword(p.cur, "elseif")) {
      // Must be emitted before skip is patched: a false condition has to land behind this jump, at
      // the next test, not on it.
      toEnd.push_back(code_emit(*p.fs, Op::Jmp, 0, 0, Pos(p)));
      code_patch(*p.fs, skip, code_here(*p.fs));
      Next(p);
      continue;
    }
    if (IsKeyword(p.cur, "else")) {
      toEnd.push_back(code_emit(*p.fs, Op::Jmp, 0, 0, Pos(p)));
      code_patch(*p.fs, skip, code_here(*p.fs));
      Next(p);
      EndOfStatement(p);
      BlockToEnd(p, "IF", openLine);
    } else {
      code_patch(*p.fs, skip, code_here(*p.fs));
    }
    break;
  }
  // Every branch that ran leaves through one of these jumps, which meet behind the last branch.
  for (int j : toEnd) code_patch(*p.fs, j, code_here(*p.fs));
  Next(p);  // 'end'
}

// Patches the jumps gathered by 'break' and 'continue'. Breaks go to the current end of the code,
// so the jump back to the top must already have been emitted.
void CloseLoop(Parser& p, int continueAt) {
  LoopState loop = std::move(p.fs->loops.back());
  p.fs->loops.pop_back();
  for (int j : loop.continues) code_patch(*p.fs, j, continueAt);
  for (int j : loop.breaks) code_patch(*p.fs, j, code_here(*p.fs));
}

// whilestat := 'while' expr EOL block 'end'
void WhileStat(Parser& p) {
  int openLine = p.cur.line;
  Next(p);
  // Taken before the condition's code, so that each pass evaluates it again.
  int top = code_here(*p.fs);
  SourcePos pos = Pos(p);
  Expr(p);
  EndOfStatement(p);
  int exit = code_emit(*p.fs, Op::JmpF, 0, 0, pos);
  // Opened after the condition and closed by CloseLoop; the last entry is the innermost loop.
  p.fs->loops.emplace_back();
  BlockToEnd(p, "WHILE", openLine);
  code_emit(*p.fs, Op::JmpBack, top, 0, Pos(p));
  code_patch(*p.fs, exit, code_here(*p.fs));
  CloseLoop(p, top);
  Next(p);
}

// forstat := 'for' name '=' expr 'to' expr [ 'step' expr ] EOL block 'end'
void ForStat(Parser& p) {
  int openLine = p.cur.line;
  Next(p);
  SourcePos varPos = Pos(p);
  std::string var = Name(p);
  Expect(p, "=");
  Expr(p);
  // The start value is stored before the limit is evaluated, so in FOR i = 1 TO i + 4 the limit is
  // 5.
  code_store_var(*p.fs, var, varPos);
  if (!IsKeyword(p.cur, "to")) Error(p, kMsgExpected, {"TO", lex_near(p.cur)});
  Next(p);
  // Limit and step are evaluated once and kept in temporaries, so changes the body makes to their
  // variables do not alter the loop. The parentheses and blank keep these names apart from script
  // names.
  int last = code_temp(*p.fs, "(for last)");
  int step = code_temp(*p.fs, "(for step)");
  Expr(p);
  code_emit(*p.fs, Op::StoreL, last, 0, varPos);
  SourcePos stepPos = Pos(p);
  if (IsKeyword(p.cur, "step")) {
    Next(p);
    stepPos = Pos(p);
    Expr(p);
  } else {
    code_emit(*p.fs, Op::PushNum, code_number(*p.fs, 1.0), 0, stepPos);
  }
  code_emit(*p.fs, Op::StoreL, step, 0, stepPos);
  code_emit(*p.fs, Op::ForCheck, step, 0, stepPos);
  EndOfStatement(p);
  int top = code_here(*p.fs);
  // The variable is read again on each pass, so an assignment to it in the body changes how the
  // loop goes on.
  code_load_var(*p.fs, var, varPos);
  code_emit(*p.fs, Op::LoadL, last, 0, varPos);
  code_emit(*p.fs, Op::LoadL, step, 0, varPos);
  code_emit(*p.fs, Op::ForTest, 0, 0, varPos);
  int exit = code_emit(*p.fs, Op::JmpF, 0, 0, varPos);
  p.fs->loops.emplace_back();
  BlockToEnd(p, "FOR", openLine);
  // 'continue' jumps here and not to top, or the variable would not advance.
  int next = code_here(*p.fs);
  code_load_var(*p.fs, var, varPos);
  code_emit(*p.fs, Op::LoadL, step, 0, varPos);
  code_emit(*p.fs, Op::Add, 0, 0, varPos);
  code_store_var(*p.fs, var, varPos);
  code_emit(*p.fs, Op::JmpBack, top, 0, varPos);
  code_patch(*p.fs, exit, code_here(*p.fs));
  CloseLoop(p, next);
  Next(p);
}

// funcstat := 'function' name '(' [ name { ',' name } ] ')' EOL block 'end'
void FunctionStat(Parser& p) {
  // Definitions are taken only at the outer level of the main code, outside functions and blocks.
  if (!p.fs->isMain || p.fs->blockDepth > 0) Error(p, kMsgNestedFunction, {lex_near(p.cur)});
  int openLine = p.cur.line;
  Next(p);
  Token nameTok = p.cur;
  std::string key = Name(p);
  if (fn_find(key) >= 0) lex_error(*p.lx, nameTok, kMsgRedefined, {nameTok.raw});
  // An earlier call may already have created the entry; its index is then reused, so the calls
  // emitted before reach this body.
  int index = UserFunction(p, key);
  if (p.funcs[static_cast<size_t>(index)].defined)
    lex_error(*p.lx, nameTok, kMsgRedefined, {nameTok.raw});
  p.funcs[static_cast<size_t>(index)].defined = true;

  p.func = FuncState{};
  p.func.prog = &p.prog;
  p.func.index = index;
  p.func.isMain = false;
  p.fs = &p.func;
  Expect(p, "(");
  int nparams = 0;
  if (!p.cur.Is(")")) {
    for (;;) {
      Token t = p.cur;
      std::string param = Name(p);
      if (p.func.locals.count(param)) lex_error(*p.lx, t, kMsgSyntax, {lex_near(t)});
      // Parameters are declared before anything in the body, in the order written.
      code_local(p.func, param);
      ++nparams;
      if (!p.cur.Is(",")) break;
      Next(p);
    }
  }
  Expect(p, ")");
  EndOfStatement(p);
  p.prog.funcs[static_cast<size_t>(index)].nparams = nparams;
  p.funcs[static_cast<size_t>(index)].nparams = nparams;
  BlockToEnd(p, "FUNCTION", openLine);
  SourcePos pos = Pos(p);
  // Emitted after every body: a function that runs to its end without RETURN gives 0.
  code_emit(p.func, Op::PushNum, code_number(p.func, 0.0), 0, pos);
  code_emit(p.func, Op::Ret, 0, 0, pos);
  // Code after the definition belongs to main again.
  p.fs = &p.main;
  Next(p);
}

// include := 'include' text
void IncludeStat(Parser& p) {
  Token kw = p.cur;
  Next(p);
  if (p.cur.kind != Tok::Text) Error(p, kMsgIncludeName, {});
  Token nameTok = p.cur;
  Next(p);
  // The rest of the line is checked before the file is opened. The token that ends it is kept in
  // after, below, while the file is read.
  EndOfStatement(p);

  namespace fsys = std::filesystem;
  // A relative name is taken from the folder of the file that holds the statement, and from
  // baseDir in the script itself.
  std::string dir =
      p.includeStack.empty() ? p.baseDir : fsys::path(p.includeStack.back()).parent_path().string();
  fsys::path path(nameTok.text);
  if (path.is_relative() && !dir.empty()) path = fsys::path(dir) / path;
  std::error_code ec;
  // Resolves "..", "." and links, so that one file under two spellings is recognised as the same
  // in the check below.
  fsys::path canon = fsys::weakly_canonical(path, ec);
  if (ec) canon = path;
  // Looks only at included files still being read, so including a file twice in a row is allowed,
  // but not from within itself.
  for (const auto& open : p.includeStack)
    if (open == canon.string()) lex_error(*p.lx, nameTok, kMsgIncludeDeep, {nameTok.text});
  if (p.includeStack.size() >= static_cast<size_t>(kMaxIncludeDepth))
    lex_error(*p.lx, nameTok, kMsgIncludeDeep, {nameTok.text});
  // When file_size fails it returns the largest value of its type, which exceeds the limit, so
  // that case is refused here too.
  if (!fsys::is_regular_file(canon, ec) || fsys::file_size(canon, ec) > kMaxIncludeSize)
    lex_error(*p.lx, nameTok, kMsgIncludeOpen, {nameTok.text});
  std::ifstream in(canon, std::ios::binary);
  if (!in) lex_error(*p.lx, nameTok, kMsgIncludeOpen, {nameTok.text});
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) lex_error(*p.lx, nameTok, kMsgIncludeOpen, {nameTok.text});
  p.texts.push_back(content.str());

  Lexer inner;
  lex_init(inner, p.texts.back(), canon.string());
  // The index the file gets in prog.files, so it must be taken before the push below.
  inner.incFile = static_cast<int>(p.prog.files.size());
  // However deep the nesting, errors are placed at the include statement in the outermost text;
  // only incFile changes to name the innermost file.
  inner.includeAt = p.lx->incFile < 0 ? lex_pos(*p.lx, kw) : p.lx->includeAt;
  inner.includeAt.incFile = inner.incFile;
  p.prog.files.push_back(canon.string());

  Lexer* outer = p.lx;
  Token after = p.cur;
  p.includeStack.push_back(canon.string());
  p.lx = &inner;
  Next(p);
  // The file's statements go into the function being compiled at this point, as if written in
  // place of the include.
  Block(p);
  // An 'end' or 'else' left over is refused, so a block cannot open in one file and close in
  // another.
  if (p.cur.kind != Tok::Eof) Syntax(p);
  p.lx = outer;
  p.includeStack.pop_back();
  p.cur = after;
}

// command := cmdname { subname '=' value [ ',' ] } ; value := number | word | text | '(' expr ')'
void CommandStat(Parser& p, const Token& nameTok) {
  // Values are read with lex_command, not lex_next. For A=5, B=(x+1), C=(y) the kinds are 0, 3, 3
  // and the values "5", "0", "1": a value in parentheses stores its place among the evaluated
  // ones, and Cmd is emitted with the count 2.
  CommandTemplate tpl;
  tpl.name = nameTok.raw;
  int evaluated = 0;
  Token t = lex_command(*p.lx);
  while (t.kind != Tok::Eol && t.kind != Tok::Eof) {
    // A sub-command is named by its script name, or by its attribute number
    // when it has none.
    if (t.kind != Tok::Bare && t.kind != Tok::Number)
      lex_error(*p.lx, t, kMsgSyntax, {lex_near(t)});
    if (!QvIsCommandWord(t.text)) lex_error(*p.lx, t, kMsgSyntax, {lex_near(t)});
    SubCommand sub;
    sub.name = t.text;
    Token eq = lex_command(*p.lx);
    if (!eq.Is("=")) lex_error(*p.lx, eq, kMsgNoSubValue, {sub.name});
    Token v = lex_command(*p.lx);
    if (v.kind == Tok::Number) {
      sub.kind = 0;
      sub.value = v.text;
    } else if (v.kind == Tok::Bare) {
      sub.kind = 1;
      sub.value = v.text;
    } else if (v.kind == Tok::Text) {
      sub.kind = 2;
      sub.value = v.text;
    } else if (v.Is("(")) {
      // Inside the parentheses expression tokens apply, so reading goes through Next and cur.
      Next(p);
      Expr(p);
      // Checked without Expect, which would read the following token by expression rules; it has
      // to come from lex_command.
      if (!p.cur.Is(")")) Error(p, kMsgExpected, {"')'", lex_near(p.cur)});
      sub.kind = 3;
      sub.value = std::to_string(evaluated++);
    } else {
      lex_error(*p.lx, v, kMsgNoSubValue, {sub.name});
    }
    tpl.subs.push_back(std::move(sub));
    t = lex_command(*p.lx);
    if (t.Is(",")) {
      t = lex_command(*p.lx);
      // A comma promises another sub-command, so one at the end of the line is an error.
      if (t.kind == Tok::Eol || t.kind == Tok::Eof) lex_error(*p.lx, t, kMsgSyntax, {lex_near(t)});
    } else if (t.kind != Tok::Eol && t.kind != Tok::Eof) {
      // Without a comma the statement must end here: A=1 B=2 stops at B.
      lex_error(*p.lx, t, kMsgTrailing, {lex_near(t)});
    }
  }
  p.prog.commands.push_back(std::move(tpl));
  code_emit(*p.fs, Op::Cmd, static_cast<int>(p.prog.commands.size()) - 1, evaluated,
            lex_pos(*p.lx, nameTok));
  // cur still held the command name; it now gets the line end that EndOfStatement looks for.
  p.cur = t;
}

// What follows a name at the start of a statement, without reading it as a
// token: a command's values are not expression tokens.
char PeekChar(Parser& p) {
  size_t i = p.lx->pos;
  while (i < p.lx->src.size() && (p.lx->src[i] == ' ' || p.lx->src[i] == '\t')) ++i;
  if (i >= p.lx->src.size()) return '\0';
  // "==" is not an assignment, so it must not be reported as '='.
  if (p.lx->src[i] == '=' && i + 1 < p.lx->src.size() && p.lx->src[i + 1] == '=') return '\0';
  return p.lx->src[i];
}

// statement := assignment | ifstat | whilestat | forstat | funcstat | 'return' [expr]
//            | 'break' | 'continue' | include | 'print' [expr {',' expr}] | call | command
void Statement(Parser& p) {
  SourcePos pos = Pos(p);
  if (p.cur.Is("@")) {
    // colassign := colref '=' expr
    code_emit(*p.fs, Op::Stmt, 0, 0, pos);
    int ref = code_text(*p.fs, ColumnRef(p));
    Expect(p, "=");
    Expr(p);
    code_emit(*p.fs, Op::StoreCol, ref, 0, pos);
    return;
  }
  if (p.cur.kind != Tok::Name) Syntax(p);
  const std::string kw = p.cur.text;
  if (lex_is_keyword(kw)) {
    // A function definition is no step of the main code, so it gets no Stmt.
    if (kw != "function") code_emit(*p.fs, Op::Stmt, 0, 0, pos);
    if (kw == "if") return IfStat(p);
    if (kw == "while") return WhileStat(p);
    if (kw == "for") return ForStat(p);
    if (kw == "function") return FunctionStat(p);
    if (kw == "include") return IncludeStat(p);
    if (kw == "print") {
      Next(p);
      int n = 0;
      if (p.cur.kind != Tok::Eol && p.cur.kind != Tok::Eof) {
        for (;;) {
          Expr(p);
          ++n;
          if (!p.cur.Is(",")) break;
          Next(p);
        }
      }
      code_emit(*p.fs, Op::Print, n, 0, pos);
      return;
    }
    if (kw == "return") {
      if (p.fs->isMain) Error(p, kMsgOnlyInside, {"RETURN", "a function"});
      Next(p);
      if (p.cur.kind == Tok::Eol || p.cur.kind == Tok::Eof)
        code_emit(*p.fs, Op::PushNum, code_number(*p.fs, 0.0), 0, pos);
      else
        Expr(p);
      code_emit(*p.fs, Op::Ret, 0, 0, pos);
      return;
    }
    if (kw == "break" || kw == "continue") {
      // The loop list belongs to the current function.
      if (p.fs->loops.empty())
        Error(p, kMsgOnlyInside, {kw == "break" ? "BREAK" : "CONTINUE", "a loop"});
      // The target is unknown here; CloseLoop patches it when the loop ends.
      int j = code_emit(*p.fs, kw == "break" ? Op::Jmp : Op::JmpBack, 0, 0, pos);
      (kw == "break" ? p.fs->loops.back().breaks : p.fs->loops.back().continues).push_back(j);
      Next(p);
      return;
    }
    Syntax(p);
  }
  code_emit(*p.fs, Op::Stmt, 0, 0, pos);
  Token nameTok = p.cur;
  char next = PeekChar(p);
  // Tested before the command lookup, so a name followed by '=' is assigned even when it is also a
  // command.
  if (next == '=') {
    // The first Next moves to '=', the second to the first token of the value.
    Next(p);
    Next(p);
    Expr(p);
    code_store_var(*p.fs, nameTok.text, pos);
    return;
  }
  bool command = p.host.IsCommand(nameTok.raw);
  if (next == '(' && !command) {
    Next(p);
    Call(p, nameTok);
    // A call leaves its result on the stack; as a statement nothing uses it, so it is dropped.
    code_emit(*p.fs, Op::Pop, 0, 0, pos);
    return;
  }
  // No Next has run since the name was read, so the lexer stands right behind it and lex_command
  // gets the first sub-command untouched.
  if (command) return CommandStat(p, nameTok);
  Error(p, kMsgNotStatement, {nameTok.raw});
}

// Readies the parser to read text as the main function of its program; the
// lexer is the caller's and must outlive the parse.
void Begin(Parser& p, Lexer& lx, std::string_view text, const CheckOptions& opt) {
  // Index 0 is the main function. It is added to p.funcs as well, to keep both lists parallel, but
  // not to funcIndex, so no call can reach it.
  p.prog.funcs.emplace_back();
  p.prog.funcs[0].name = opt.sourceName;
  lex_init(lx, text, opt.sourceName);
  p.lx = &lx;
  p.baseDir = opt.baseDir;
  p.main.prog = &p.prog;
  p.main.index = 0;
  p.main.isMain = true;
  p.fs = &p.main;
  p.funcs.emplace_back();
  Next(p);
}

}  // namespace

std::unique_ptr<Compiled> parse_expression(std::string_view text, const CheckOptions& opt,
                                           Host& host) {
  auto prog = std::make_unique<Compiled>();
  Parser p(host, *prog);
  Lexer lx;
  // Its names are the script's variables, read and never written.
  Begin(p, lx, text, opt);
  SourcePos pos = Pos(p);
  Expr(p);
  while (p.cur.kind == Tok::Eol) Next(p);
  if (p.cur.kind != Tok::Eof) Error(p, kMsgTrailing, {lex_near(p.cur)});
  // An expression cannot define functions, so any call recorded here has no target and the first
  // one is reported.
  for (const CallSite& c : p.calls)
    error_raise(kMsgNoFunction, c.pos, {c.name}, c.source);
  // The value of the expression is still on the stack and becomes the result.
  code_emit(p.main, Op::Ret, 0, 0, pos);
  for (Function& f : prog->funcs) code_mark_element_runs(f);
  return prog;
}

std::unique_ptr<Compiled> parse_program(std::string_view text, const CheckOptions& opt,
                                        Host& host) {
  auto prog = std::make_unique<Compiled>();
  Parser p(host, *prog);
  Lexer lx;
  Begin(p, lx, text, opt);
  Block(p);
  // Block also stops at a stray 'end', 'else' or 'elseif', which is an error at this level.
  if (p.cur.kind != Tok::Eof) Syntax(p);
  code_emit(p.main, Op::PushNum, code_number(p.main, 0.0), 0, Pos(p));
  code_emit(p.main, Op::Ret, 0, 0, Pos(p));
  // Runs after the whole text and its includes are read, when each definition is known. Errors
  // come in the order of the calls.
  for (const CallSite& c : p.calls) {
    const UserFunc& f = p.funcs[static_cast<size_t>(c.func)];
    if (!f.defined) error_raise(kMsgNoFunction, c.pos, {c.name}, c.source);
    if (f.nparams != c.nargs)
      error_raise(kMsgArgCount, c.pos, {c.name, std::to_string(f.nparams), std::to_string(c.nargs)},
                  c.source);
  }
  // Done last, when the code is complete and its jumps are patched.
  for (Function& f : prog->funcs) code_mark_element_runs(f);
  return prog;
}

}  // namespace qvint
