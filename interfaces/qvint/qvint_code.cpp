/*
 * Builds a function's code step by step: instructions, positions and local slots go into the
 * function FuncState selects, constants into the pool shared by the whole program. The emitting
 * calls answer indexes, so a jump can be emitted first and get its target later through
 * code_patch. Once the code is complete, code_mark_element_runs replays it as an operand stack to
 * find stretches fit for one pass.
 */
#include "qvint_code.h"

namespace qvint {

namespace {

// Longest run the machine takes in one pass; a longer expression is run as
// several passes over its parts.
constexpr size_t kMaxElementRun = 64;

enum class Element { None, Leaf, Unary, Binary };

Element ElementKind(const Instr& in) {
  switch (in.op) {
    case Op::LoadG:
    case Op::LoadL:
    case Op::LoadCol:
    case Op::PushNum:
      return Element::Leaf;
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Pow:
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::And:
    case Op::Or:
      return Element::Binary;
    case Op::Neg:
    case Op::Not:
      return Element::Unary;
    case Op::CallB:
      // Other built-in calls end the operands collected so far.
      return in.b == 1 && fn_element(in.a) ? Element::Unary : Element::None;
    default:
      return Element::None;
  }
}

}  // namespace

void code_mark_element_runs(Function& f) {
  const size_t n = f.code.size();
  f.elementRuns.assign(n, 0);
  // A jump may land only where a run begins.
  std::vector<bool> target(n + 1, false);
  for (const Instr& in : f.code)
    if ((in.op == Op::Jmp || in.op == Op::JmpBack || in.op == Op::JmpF) && in.a >= 0 &&
        static_cast<size_t>(in.a) <= n)
      target[static_cast<size_t>(in.a)] = true;
  struct Tree {
    size_t start;
    int ops;
  };
  std::vector<Tree> trees;  // the complete operands seen so far, innermost last
  for (size_t i = 0; i < n; ++i) {
    // A jump landing inside a run would bypass the operands before it, so no tree may reach across
    // a target; one may still start here.
    if (target[i]) trees.clear();
    switch (ElementKind(f.code[i])) {
      case Element::Leaf:
        trees.push_back({i, 0});
        break;
      case Element::Unary:
        if (trees.empty()) continue;
        ++trees.back().ops;
        break;
      case Element::Binary: {
        if (trees.size() < 2) {
          trees.clear();
          continue;
        }
        // For a + b * c the code is a, b, c, Mul, Add: Mul gives b's tree 1 operator, Add makes 0
        // + 1 + 1 = 2 from a's start, so entry 0 becomes 5.
        const int right = trees.back().ops;
        trees.pop_back();
        trees.back().ops += right + 1;
        break;
      }
      case Element::None:
        trees.clear();
        continue;
    }
    const Tree& t = trees.back();
    // A larger tree overwrites the end stored for its start; beyond 64 instructions the last end
    // that fitted stays.
    if (t.ops >= 2 && i + 1 - t.start <= kMaxElementRun)
      f.elementRuns[t.start] = static_cast<int32_t>(i + 1);
  }
}

int code_emit(FuncState& fs, Op op, int a, int b, const SourcePos& pos) {
  Function& f = fs.F();
  f.code.push_back(Instr{op, a, b});
  f.pos.push_back(pos);
  return static_cast<int>(f.code.size()) - 1;
}

int code_here(FuncState& fs) { return static_cast<int>(fs.F().code.size()); }

void code_patch(FuncState& fs, int at, int target) {
  fs.F().code[static_cast<size_t>(at)].a = target;
}

int code_number(FuncState& fs, double v) {
  fs.prog->consts.emplace_back(v);
  return static_cast<int>(fs.prog->consts.size()) - 1;
}

int code_text(FuncState& fs, std::string v) {
  fs.prog->consts.emplace_back(std::move(v));
  return static_cast<int>(fs.prog->consts.size()) - 1;
}

int code_local(FuncState& fs, const std::string& key) {
  auto it = fs.locals.find(key);
  if (it != fs.locals.end()) return it->second;
  Function& f = fs.F();
  int slot = static_cast<int>(f.locals.size());
  f.locals.push_back(key);
  fs.locals.emplace(key, slot);
  return slot;
}

// The name stays out of fs.locals, so code_local cannot find it and each call gets a fresh slot,
// even for the same text.
int code_temp(FuncState& fs, const char* what) {
  Function& f = fs.F();
  f.locals.emplace_back(what);
  return static_cast<int>(f.locals.size()) - 1;
}

void code_load_var(FuncState& fs, const std::string& key, const SourcePos& pos) {
  if (fs.isMain)
    code_emit(fs, Op::LoadG, vars_slot(key), 0, pos);
  else
    code_emit(fs, Op::LoadL, code_local(fs, key), 0, pos);
}

void code_store_var(FuncState& fs, const std::string& key, const SourcePos& pos) {
  if (fs.isMain)
    code_emit(fs, Op::StoreG, vars_slot(key), 0, pos);
  else
    code_emit(fs, Op::StoreL, code_local(fs, key), 0, pos);
}

}  // namespace qvint
