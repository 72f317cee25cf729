// Runs compiled code: a value stack, one frame per call, and the element-by-
// element operators.
#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "qvint.h"
#include "qvint_core.h"
#include "qvtask.h"

namespace {

// Where each task's script stands in the command statement it runs, while
// the command runs: what the command reports (a refusal, a file it cannot
// open) is placed at that statement.
std::map<const CQvTask*, std::pair<int, int>>& StatementPositions() {
  static std::map<const CQvTask*, std::pair<int, int>> positions;
  return positions;
}

// Marks the running task's statement for as long as it lives. The constructor saves whatever mark
// the task had and the destructor puts it back, so a command whose script runs another command
// gets its own place back when the inner one ends, also when an exception ends it.
class StatementMark {
 public:
  StatementMark(int line, int col) : m_task(QvGetRunningTask()) {
    auto& all = StatementPositions();
    auto it = all.find(m_task);
    if (it != all.end()) m_outer = it->second;
    all[m_task] = {line, col};
  }
  ~StatementMark() {
    // A saved line of 0 means there was no outer mark. The entry is then erased rather than set to
    // {0, 0}, because QvGetRunningStatementPosition takes any entry as a running command.
    if (m_outer.first > 0)
      StatementPositions()[m_task] = m_outer;
    else
      StatementPositions().erase(m_task);
  }
  StatementMark(const StatementMark&) = delete;
  StatementMark& operator=(const StatementMark&) = delete;

 private:
  const CQvTask* m_task;
  std::pair<int, int> m_outer{0, 0};  // a command's script runs a command itself
};

}  // namespace

// Answers 1 and the position while the running task is inside a command statement, else 0 with the
// outputs left as they were. Either pointer may be null when the caller does not want that part.
int QvGetRunningStatementPosition(int* line, int* column) {
  auto& all = StatementPositions();
  auto it = all.find(QvGetRunningTask());
  if (it == all.end()) return 0;
  if (line) *line = it->second.first;
  if (column) *column = it->second.second;
  return 1;
}

namespace qvint {

namespace {

// Counts the main script's frame too: frames starts at 1, so 199 calls can be nested and the 200th
// raises kMsgCallDepth.
constexpr size_t kMaxFrames = 200;
// A command may run script text, which may run the command again: nested
// runs are bounded so that this ends with an error instead of exhausting the
// stack.
constexpr int kMaxRuns = 64;
constexpr size_t kPollEvery = 1u << 16;  // elements between the task's checks

// A missing or infinite number counts as false, so a condition on a missing value takes the jump
// of JmpF.
bool Truth(double v) { return std::isfinite(v) && v != 0; }

// One operator on two numbers. Comparisons and logic give 1 or 0, but the missing test comes
// first: a missing value AND 0 is missing, not 0, and a missing value equals nothing, not even
// another missing one.
double Scalar(Op op, double x, double y) {
  if (IsMissing(x) || IsMissing(y)) return QvGetMissingDouble();
  switch (op) {
    case Op::Add:
      return FromResult(x + y);
    case Op::Sub:
      return FromResult(x - y);
    case Op::Mul:
      return FromResult(x * y);
    case Op::Div:
      return FromResult(x / y);
    case Op::Pow:
      return FromResult(std::pow(x, y));
    case Op::Eq:
      return x == y;
    case Op::Ne:
      return x != y;
    case Op::Lt:
      return x < y;
    case Op::Le:
      return x <= y;
    case Op::Gt:
      return x > y;
    case Op::Ge:
      return x >= y;
    case Op::And:
      return x != 0 && y != 0;
    case Op::Or:
      return x != 0 || y != 0;
    default:
      return QvGetMissingDouble();
  }
}

// One side of an element-by-element operation: a column, or a number that
// stands for itself in every row.
struct Side {
  NumColPtr col;
  double scalar = 0;
  size_t Size() const { return col ? col->size() : 0; }
};

// Applies f row by row over the longer of the two columns. With 3 rows against 5, rows 4 and 5
// come out missing, while a scalar side serves all 5. Host::Poll is called between blocks of 65536
// rows and not after the last one.
template <class F>
NumColPtr Elementwise(Side& a, Side& b, Host& host, F f) {
  const size_t n = std::max(a.Size(), b.Size());
  NumColPtr out;
  // A column nobody else holds is written over in place.
  if (a.col && a.col.use_count() == 1 && a.col->size() == n)
    out = a.col;
  else if (b.col && b.col.use_count() == 1 && b.col->size() == n)
    out = b.col;
  else
    out = std::make_shared<NumColumn>(n);
  // These may point into the very column that out writes. That works because row i of both sides
  // is read before row i is written and no later row looks back. A column given as both sides has
  // two holders, so it is not reused.
  const float* pa = a.col ? a.col->data() : nullptr;
  const float* pb = b.col ? b.col->data() : nullptr;
  const size_t na = a.Size(), nb = b.Size();
  float* po = out->data();
  const float miss = QvGetMissingFloat();
  for (size_t start = 0; start < n; start += kPollEvery) {
    const size_t end = std::min(n, start + kPollEvery);
    for (size_t i = start; i < end; ++i) {
      const float fx = pa ? (i < na ? pa[i] : miss) : 0.0f;
      const float fy = pb ? (i < nb ? pb[i] : miss) : 0.0f;
      const double x = pa ? static_cast<double>(fx) : a.scalar;
      const double y = pb ? static_cast<double>(fy) : b.scalar;
      // Both operands are tested before f runs, since f may turn a non-finite operand into an
      // ordinary number: a comparison would give 0 or 1.
      po[i] = (std::isfinite(x) && std::isfinite(y)) ? ToCell(f(x, y)) : miss;
    }
    if (end < n) host.Poll(false);
  }
  return out;
}

// The four arithmetic operators get loops of their own, so that the choice of operator is made
// once for the columns; the others go through Scalar's switch for each row.
NumColPtr NumericColumns(Op op, Side& a, Side& b, Host& host) {
  switch (op) {
    case Op::Add:
      return Elementwise(a, b, host, [](double x, double y) { return x + y; });
    case Op::Sub:
      return Elementwise(a, b, host, [](double x, double y) { return x - y; });
    case Op::Mul:
      return Elementwise(a, b, host, [](double x, double y) { return x * y; });
    case Op::Div:
      return Elementwise(a, b, host, [](double x, double y) { return x / y; });
    default:
      return Elementwise(a, b, host, [op](double x, double y) { return Scalar(op, x, y); });
  }
}

bool IsComparison(Op op) {
  return op == Op::Eq || op == Op::Ne || op == Op::Lt || op == Op::Le || op == Op::Gt ||
         op == Op::Ge;
}

// Compares byte by byte, so case counts: "B" sorts before "a", as 66 is less than 97. A text that
// begins another sorts before it. The default stands for >=, which holds only while callers pass
// comparison operators alone.
double CompareTexts(Op op, const std::string& x, const std::string& y) {
  int c = x.compare(y);
  switch (op) {
    case Op::Eq:
      return c == 0;
    case Op::Ne:
      return c != 0;
    case Op::Lt:
      return c < 0;
    case Op::Le:
      return c <= 0;
    case Op::Gt:
      return c > 0;
    default:
      return c >= 0;
  }
}

// Character columns: joining and comparing, element by element. A text
// stands for itself in every row; an empty text is a missing cell.
Value TextColumns(Op op, const Value& a, const Value& b, Host& host) {
  // For each side one of the two pointers is set: the column or the single text. vm_binary sends
  // only these kinds here and handles two plain texts itself, so at least one side is a column and
  // gives the row count.
  const TextColumn* ca = a.index() == kTextColumn ? std::get<TextColPtr>(a).get() : nullptr;
  const TextColumn* cb = b.index() == kTextColumn ? std::get<TextColPtr>(b).get() : nullptr;
  const std::string* sa = a.index() == kText ? &std::get<std::string>(a) : nullptr;
  const std::string* sb = b.index() == kText ? &std::get<std::string>(b) : nullptr;
  const size_t n = std::max(ca ? ca->size() : 0, cb ? cb->size() : 0);
  // Static so that `at` can return a reference to it for rows past a column's end.
  static const std::string kNone;
  auto at = [&](const TextColumn* c, const std::string* s, size_t i) -> const std::string& {
    if (!c) return *s;
    return i < c->size() ? (*c)[i] : kNone;
  };
  // Joining treats a row past the end as empty text: {a, b} + {x} gives {ax, b}. The comparisons
  // below give a missing cell for that second row instead.
  if (op == Op::Add) {
    auto out = std::make_shared<TextColumn>(n);
    for (size_t i = 0; i < n; ++i) {
      (*out)[i] = at(ca, sa, i) + at(cb, sb, i);
      if ((i + 1) % kPollEvery == 0) host.Poll(false);
    }
    return out;
  }
  auto out = std::make_shared<NumColumn>(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string& x = at(ca, sa, i);
    const std::string& y = at(cb, sb, i);
    (*out)[i] =
        (x.empty() || y.empty()) ? QvGetMissingFloat() : static_cast<float>(CompareTexts(op, x, y));
    if ((i + 1) % kPollEvery == 0) host.Poll(false);
  }
  return out;
}

// ---------------------------------------------------------------- one pass

// An element-by-element expression run over the rows in chunks: each
// operator's chunk is made from its operands' chunks, so a statement over
// whole columns reads them once and makes one column, not one per
// operator. Every element goes through the same steps as in the operator
// or function that the code names (each result a cell, missing where an
// operand is), so the values are the same to the bit.
constexpr size_t kChunk = 2048;

// One step of the expression, in the order the code computes it. For a + b * 2 the nodes are a, b,
// 2, *, +, where * has operands 1 and 2 and + has operands 0 and 3. Since operands come before
// their operator, walking the nodes once in order computes a chunk.
struct Node {
  enum Kind : uint8_t { Number, Column, Binary, Map, Neg, Not } kind = Number;
  Op op = Op::Add;
  ElementFn fn = nullptr;
  int a = -1, b = -1;  // operands, earlier nodes
  double number = 0;   // Number
  // Column: its rows in blocks, those past the blocks missing; the block
  // the chunks have reached.
  std::vector<const float*> blocks;
  std::vector<size_t> lengths;
  size_t size = 0;
  // These only move forward, so the chunks of a column node must be asked for in rising row order.
  size_t block = 0, blockStart = 0;
  const float* chunk = nullptr;  // this chunk's values, column nodes
};

// Rows [first, first + len) of a column node: in its block where one holds
// them all, else gathered into `room`.
const float* ColumnChunk(Node& n, size_t first, size_t len, float* room) {
  // Skips the blocks that end at or before `first`, empty ones included.
  while (n.block < n.blocks.size() && n.blockStart + n.lengths[n.block] <= first)
    n.blockStart += n.lengths[n.block++];
  // The common case copies nothing. With two blocks of 3000 rows, the chunk at 0 points into the
  // first block, the chunk at 2048 straddles both and is gathered below (952 rows, then 1096), and
  // the last one, 1904 rows from 4096, points into the second block at offset 1096.
  if (n.block < n.blocks.size() && first + len <= n.blockStart + n.lengths[n.block])
    return n.blocks[n.block] + (first - n.blockStart);
  size_t k = 0;
  for (size_t b = n.block, start = n.blockStart; k < len && b < n.blocks.size();
       start += n.lengths[b++]) {
    const size_t at = first + k;
    // True for a block of no rows, which is passed over; otherwise `at` is inside block b.
    if (at >= start + n.lengths[b]) continue;
    const size_t take = std::min(len - k, start + n.lengths[b] - at);
    std::copy(n.blocks[b] + (at - start), n.blocks[b] + (at - start) + take, room + k);
    k += take;
  }
  // Rows past the last block read as missing, which is how a shorter column is made as long as the
  // result.
  std::fill(room + k, room + len, std::bit_cast<float>(QvMissingFloatBits));
  return room;
}

// A result as a cell, as ToCell makes it, and the operands' test, written
// as selections rather than branches so that the loops below run on vector
// registers (the file is built without trapping math for that).
inline bool Finite(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }
inline float CellOf(bool operandsFinite, double r) {
  const float cell = static_cast<float>(r);
  // The limit is the largest finite float. A result beyond it, such as 1e39, becomes a missing
  // cell, and so do NaN and the infinities, for which this test is false.
  const bool fits = std::fabs(r) <= 3.4028234663852886e38;
  return (operandsFinite & fits) ? cell : std::bit_cast<float>(QvMissingFloatBits);
}

// A null x or y means that side is the number xs or ys. At least one must be a column, as the last
// branch reads y without a test; RunElements folds operators on numbers alone beforehand, so they
// do not reach this.
template <class F>
void BinaryChunk(const float* x, double xs, const float* y, double ys, float* out, size_t len,
                 F f) {
  if (x && y) {
    for (size_t i = 0; i < len; ++i) {
      const double u = x[i], v = y[i];
      const bool fu = Finite(u), fv = Finite(v);
      out[i] = CellOf(fu & fv, f(u, v));
    }
  } else if (x) {
    const bool finite = Finite(ys);
    for (size_t i = 0; i < len; ++i) {
      const double u = x[i];
      const bool fu = Finite(u);
      out[i] = CellOf(fu & finite, f(u, ys));
    }
  } else {
    const bool finite = Finite(xs);
    for (size_t i = 0; i < len; ++i) {
      const double v = y[i];
      const bool fv = Finite(v);
      out[i] = CellOf(finite & fv, f(xs, v));
    }
  }
}

// The same for +, - and *, whose result is never finite where an operand is
// not (an infinity times zero being no number either), so that the result's
// test says it all.
template <class F>
void ArithmeticChunk(const float* x, double xs, const float* y, double ys, float* out,
                     size_t len, F f) {
  if (x && y) {
    for (size_t i = 0; i < len; ++i) out[i] = CellOf(true, f(double{x[i]}, double{y[i]}));
  } else if (x) {
    for (size_t i = 0; i < len; ++i) out[i] = CellOf(true, f(double{x[i]}, ys));
  } else {
    for (size_t i = 0; i < len; ++i) out[i] = CellOf(true, f(xs, double{y[i]}));
  }
}

void BinaryChunk(Op op, const float* x, double xs, const float* y, double ys, float* out,
                 size_t len) {
  switch (op) {
    case Op::Add:
      return ArithmeticChunk(x, xs, y, ys, out, len, [](double u, double v) { return u + v; });
    case Op::Sub:
      return ArithmeticChunk(x, xs, y, ys, out, len, [](double u, double v) { return u - v; });
    case Op::Mul:
      return ArithmeticChunk(x, xs, y, ys, out, len, [](double u, double v) { return u * v; });
    // Division and the operators below keep the test of the operands: a finite number divided by
    // an infinity is 0, and a comparison gives 0 or 1, so a test of the result alone would let
    // them through.
    case Op::Div:
      return BinaryChunk(x, xs, y, ys, out, len, [](double u, double v) { return u / v; });
    default:
      return BinaryChunk(x, xs, y, ys, out, len,
                         [op](double u, double v) { return Scalar(op, u, v); });
  }
}

// x must be a column's chunk: a function of a plain number has been folded into a Number node by
// then.
template <class F>
void MapChunk(const float* x, float* out, size_t len, F f) {
  const float miss = std::bit_cast<float>(QvMissingFloatBits);
  for (size_t i = 0; i < len; ++i) {
    const float e = x[i];
    out[i] = std::isfinite(e) ? ToCell(f(static_cast<double>(e))) : miss;
  }
}

// The number an operator or function gives for numbers alone.
double NumberResult(const Node& n, double x, double y) {
  switch (n.kind) {
    case Node::Binary:
      return Scalar(n.op, x, y);
    case Node::Map:
      return IsMissing(x) ? std::bit_cast<double>(QvMissingDoubleBits) : FromResult(n.fn(x));
    case Node::Neg:
      return IsMissing(x) ? std::bit_cast<double>(QvMissingDoubleBits) : -x;
    default:
      return IsMissing(x) ? std::bit_cast<double>(QvMissingDoubleBits) : static_cast<double>(x == 0);
  }
}

// The last large column a variable let go, kept for the next one-pass
// result instead of new pages from the system: one column at most, and let
// go itself once a whole outermost run has passed without taking it.
constexpr size_t kSpareRows = size_t{1} << 20;

struct Spare {
  NumColPtr column;
  bool keptThisRun = false;
};

Spare& TheSpare() {
  static Spare spare;
  return spare;
}

// A value about to be written over: its column, if nothing else holds it.
void KeepSpare(Value& old) {
  NumColPtr* c = std::get_if<NumColPtr>(&old);
  if (!c || !*c || c->use_count() != 1 || (*c)->size() < kSpareRows) return;
  Spare& spare = TheSpare();
  spare.column = std::move(*c);
  spare.keptThisRun = true;
}

// Takes the spare only if it fits without growing and is not far too large: for 1.5 million rows a
// capacity of 2 million will do, but 4 million is refused, as half of it exceeds the rows. The old
// values are still in it, so the caller must write each row.
NumColPtr TakeSpare(size_t rows) {
  Spare& spare = TheSpare();
  if (!spare.column || spare.column->capacity() < rows || spare.column->capacity() / 2 > rows)
    return nullptr;
  NumColPtr c = std::move(spare.column);
  c->resize(rows);
  return c;
}

// A column kept during this run outlives it, and the flag is cleared. If the next outermost run
// keeps none, its end frees what is left, so an idle spare lasts one further run.
void EndOfOutermostRun() {
  Spare& spare = TheSpare();
  if (!spare.keptThisRun) spare.column.reset();
  spare.keptThisRun = false;
}

// Whether a run that begins at `at` reads a numeric column: only then is the
// one pass worth making.
bool ReadsColumn(const Function& f, size_t at, size_t end, const std::vector<Value>& stack,
                 size_t base) {
  for (size_t i = at; i < end; ++i) {
    const Instr& in = f.code[i];
    // The kind of a sheet column is not known before it is read, so LoadCol counts as numeric
    // here; RunElements gives up if it proves to be something else.
    if (in.op == Op::LoadCol) return true;
    if (in.op == Op::LoadG && vars_at(in.a).index() == kNumColumn) return true;
    if (in.op == Op::LoadL && stack[base + static_cast<size_t>(in.a)].index() == kNumColumn)
      return true;
  }
  return false;
}

// Runs code [at, end) of f, an element-by-element run, in one pass and
// answers its value; *pc follows the instruction being run, as the machine
// keeps it for the position of an error or a stop. Answers nothing (and
// leaves *pc at `at`) when an operand is not a number or numeric column:
// the machine then runs the code as it stands, and says what is wrong.
std::optional<Value> RunElements(const Compiled& prog, const Function& f, size_t at, size_t end,
                                 const std::vector<Value>& stack, size_t base, size_t* pc,
                                 Host& host) {
  std::vector<Node> nodes;
  // Each instruction of the run makes one node at most, so the vector does not grow and references
  // into nodes stay valid while the code is walked.
  nodes.reserve(end - at);
  std::vector<Value> held;  // the columns read, kept while they are read
  std::vector<std::shared_ptr<void>> sheetColumns;  // the same, read where they are
  std::vector<int> operands;
  auto leafValue = [&](const Value& v) -> bool {
    Node n;
    if (const double* d = std::get_if<double>(&v)) {
      n.number = *d;
    } else if (v.index() == kNumColumn) {
      // The node points into the column's own data. The copy of the value put in `held` shares
      // that column and keeps the pointer good. It also raises the use count, so a column that a
      // variable still holds is seen as shared further down and is not written over.
      const NumColumn& c = *std::get<NumColPtr>(v);
      n.kind = Node::Column;
      n.blocks.push_back(c.data());
      n.lengths.push_back(c.size());
      n.size = c.size();
      held.push_back(v);
    } else {
      return false;
    }
    operands.push_back(static_cast<int>(nodes.size()));
    nodes.push_back(std::move(n));
    return true;
  };
  auto sheetLeaf = [&](Host::ColumnBlocks& c) {
    Node n;
    n.kind = Node::Column;
    n.blocks = std::move(c.blocks);
    n.lengths = std::move(c.lengths);
    n.size = c.size;
    // Keeps the blocks' owner until the pass is over, as the node has only bare pointers to them.
    sheetColumns.push_back(std::move(c.keep));
    operands.push_back(static_cast<int>(nodes.size()));
    nodes.push_back(std::move(n));
  };
  // Walks the code as the machine would, but with node numbers on the operand stack instead of
  // values. No row is computed here.
  for (size_t i = at; i < end; ++i) {
    const Instr& in = f.code[i];
    bool ok = true;
    switch (in.op) {
      case Op::PushNum:
        ok = leafValue(prog.consts[static_cast<size_t>(in.a)]);
        break;
      case Op::LoadG:
        ok = leafValue(vars_at(in.a));
        break;
      case Op::LoadL:
        ok = leafValue(stack[base + static_cast<size_t>(in.a)]);
        break;
      case Op::LoadCol: {
        const std::string& ref = std::get<std::string>(prog.consts[static_cast<size_t>(in.a)]);
        Host::ColumnBlocks inPlace;
        *pc = i + 1;
        // While the host reads, *pc stands one past this instruction, because the handlers in
        // vm_eval take the position from pc - 1. It goes back to `at` afterwards, as a later
        // operand may still make this function give up.
        if (host.ReadColumnInPlace(ref, &inPlace))
          sheetLeaf(inPlace);
        else
          ok = leafValue(host.ReadColumn(ref));
        *pc = at;
        break;
      }
      default: {
        Node n;
        if (in.op == Op::Neg || in.op == Op::Not) {
          n.kind = in.op == Op::Neg ? Node::Neg : Node::Not;
        } else if (in.op == Op::CallB) {
          n.kind = Node::Map;
          n.fn = fn_element(in.a);
        } else {
          n.kind = Node::Binary;
          n.op = in.op;
          // The right operand was pushed last, so it comes off first; for a - b, n.b is b and n.a
          // is a.
          n.b = operands.back();
          operands.pop_back();
        }
        n.a = operands.back();
        operands.pop_back();
        const Node& x = nodes[static_cast<size_t>(n.a)];
        const bool numbers =
            x.kind == Node::Number &&
            (n.kind != Node::Binary || nodes[static_cast<size_t>(n.b)].kind == Node::Number);
        // With numbers alone as operands the node becomes a Number itself. Hence each operator
        // left in the tree has at least one side with a chunk, which BinaryChunk and MapChunk
        // count on.
        if (numbers) {
          const double y = n.kind == Node::Binary ? nodes[static_cast<size_t>(n.b)].number : 0;
          n.number = NumberResult(n, x.number, y);
          n.kind = Node::Number;
        }
        operands.push_back(static_cast<int>(nodes.size()));
        nodes.push_back(n);
      }
    }
    // Nothing has been pushed or stored at this point, so the machine can start the run over,
    // reading its sheet columns again.
    if (!ok) return std::nullopt;
  }
  const Node& root = nodes.back();
  if (root.kind == Node::Number) return root.number;
  *pc = end;
  size_t rows = 0;
  for (const Node& n : nodes)
    if (n.kind == Node::Column) rows = std::max(rows, n.size);
  // A column read for this alone and as long as the result is written over.
  NumColPtr out;
  // A use count of 1 means `held` alone has the column, as when the host has just made it. Writing
  // over it works because, within a chunk, the earlier nodes are done before the last one writes,
  // and that one reads row i before writing row i.
  for (Value& v : held) {
    NumColPtr& c = std::get<NumColPtr>(v);
    if (c.use_count() == 1 && c->size() == rows) out = c;
  }
  if (!out) out = TakeSpare(rows);
  if (!out) out = std::make_shared<NumColumn>(rows);
  // One chunk of room for each node, so the working memory depends on the length of the expression
  // and not on the rows: 5 nodes take 10240 floats.
  std::vector<float> chunks(nodes.size() * kChunk);
  size_t work = 0, sincePoll = 0;  // element steps a row, and since the last turn
  for (const Node& n : nodes) work += n.kind != Node::Number && n.kind != Node::Column;
  for (size_t first = 0; first < rows; first += kChunk) {
    const size_t len = std::min(kChunk, rows - first);
    for (size_t k = 0; k < nodes.size(); ++k) {
      Node& n = nodes[k];
      float* mine = chunks.data() + k * kChunk;
      switch (n.kind) {
        case Node::Number:
          break;
        case Node::Column:
          n.chunk = ColumnChunk(n, first, len, mine);
          break;
        default: {
          // The last node is the whole expression and writes straight into the result at this
          // chunk's rows; the others write to their own room, where later nodes read them.
          float* to = k + 1 == nodes.size() ? out->data() + first : mine;
          const Node& x = nodes[static_cast<size_t>(n.a)];
          const float* xc = x.kind == Node::Number ? nullptr : x.chunk;
          if (n.kind == Node::Binary) {
            const Node& y = nodes[static_cast<size_t>(n.b)];
            BinaryChunk(n.op, xc, x.number, y.kind == Node::Number ? nullptr : y.chunk, y.number,
                        to, len);
          } else if (n.kind == Node::Map) {
            MapChunk(xc, to, len, n.fn);
          } else if (n.kind == Node::Neg) {
            // The null y with the number 0 makes this a column against a finite number, so only
            // the column's cells decide what is missing.
            BinaryChunk(xc, 0, nullptr, 0, to, len, [](double u, double) { return -u; });
          } else {
            BinaryChunk(xc, 0, nullptr, 0, to, len,
                        [](double u, double) { return u == 0 ? 1.0 : 0.0; });
          }
          n.chunk = to;
        }
      }
    }
    // The task's turns come as often as one pass per operator gave them.
    sincePoll += len * work;
    // With 3 operators each full chunk adds 6144, so the poll comes after 11 chunks, at 67584. No
    // poll follows the last chunk.
    if (first + len < rows && sincePoll >= kPollEvery) {
      sincePoll = 0;
      host.Poll(false);
    }
  }
  return Value(std::move(out));
}

[[noreturn]] void BadOperands(Op op, const Value& a, const Value& b) {
  throw Fault{kMsgOperands, {vm_opname(op), KindName(a), KindName(b)}};
}

// Takes its value by move from the stack, so a column that was only a temporary has one holder and
// Elementwise can reuse it; one that a variable also holds is left as it is.
Value Unary(Op op, Value v, Host& host) {
  if (v.index() == kNumber) {
    double x = std::get<double>(v);
    if (IsMissing(x)) return QvGetMissingDouble();
    return op == Op::Neg ? -x : static_cast<double>(x == 0);
  }
  if (v.index() == kNumColumn) {
    Side a{std::move(std::get<NumColPtr>(v)), 0};
    Side none{nullptr, 0};
    if (op == Op::Neg) return Elementwise(a, none, host, [](double x, double) { return -x; });
    return Elementwise(a, none, host, [](double x, double) { return x == 0 ? 1.0 : 0.0; });
  }
  throw Fault{kMsgOperands, {vm_opname(op), KindName(v), KindName(v)}};
}

// Rows count from 1: for {5, 7}, row 2 gives 7. A row past the end is no error but a missing
// number or an empty text, while 0, 2.5 or a missing row raises kMsgBadRow.
Value IndexOf(const Value& c, const Value& i) {
  if (i.index() != kNumber || (c.index() != kNumColumn && c.index() != kTextColumn)) BadOperands(Op::Index, c, i);
  double r = std::get<double>(i);
  if (!std::isfinite(r) || r < 1 || r != std::floor(r)) throw Fault{kMsgBadRow, {NumberText(r)}};
  if (c.index() == kNumColumn) {
    const NumColumn& col = *std::get<NumColPtr>(c);
    // Compared as a double before the cast below, so that a huge row number is not converted to an
    // index.
    if (r > static_cast<double>(col.size())) return QvGetMissingDouble();
    float f = col[static_cast<size_t>(r) - 1];
    return std::isfinite(f) ? static_cast<double>(f) : QvGetMissingDouble();
  }
  const TextColumn& col = *std::get<TextColPtr>(c);
  if (r > static_cast<double>(col.size())) return std::string();
  return col[static_cast<size_t>(r) - 1];
}

}  // namespace

const char* vm_opname(Op op) {
  switch (op) {
    case Op::Add:
      return "+";
    case Op::Sub:
      return "-";
    case Op::Mul:
      return "*";
    case Op::Div:
      return "/";
    case Op::Pow:
      return "^";
    case Op::Eq:
      return "==";
    case Op::Ne:
      return "!=";
    case Op::Lt:
      return "<";
    case Op::Le:
      return "<=";
    case Op::Gt:
      return ">";
    case Op::Ge:
      return ">=";
    case Op::And:
      return "AND";
    case Op::Or:
      return "OR";
    case Op::Neg:
      return "-";
    case Op::Not:
      return "NOT";
    case Op::Index:
      return "[]";
    default:
      return "?";
  }
}

// Picks the way by the kinds of both sides: two numbers, numbers with numeric columns, two texts,
// then texts with character columns. Mixing text with numbers raises kMsgOperands, and so do AND
// or arithmetic other than + on texts. The operands come by value so that a temporary column
// arrives with a single holder.
Value vm_binary(Op op, Value a, Value b, Host& host) {
  const size_t ka = a.index(), kb = b.index();
  if (ka == kNumber && kb == kNumber) return Scalar(op, std::get<double>(a), std::get<double>(b));
  if ((ka == kNumber || ka == kNumColumn) && (kb == kNumber || kb == kNumColumn)) {
    Side sa, sb;
    if (ka == kNumColumn)
      sa.col = std::move(std::get<NumColPtr>(a));
    else
      sa.scalar = std::get<double>(a);
    if (kb == kNumColumn)
      sb.col = std::move(std::get<NumColPtr>(b));
    else
      sb.scalar = std::get<double>(b);
    return NumericColumns(op, sa, sb, host);
  }
  if (ka == kText && kb == kText) {
    if (op == Op::Add) return std::get<std::string>(a) + std::get<std::string>(b);
    if (IsComparison(op))
      return CompareTexts(op, std::get<std::string>(a), std::get<std::string>(b));
    BadOperands(op, a, b);
  }
  if ((ka == kText || ka == kTextColumn) && (kb == kText || kb == kTextColumn) && (op == Op::Add || IsComparison(op)))
    return TextColumns(op, a, b, host);
  BadOperands(op, a, b);
}

// Runs function 0 to its Ret and answers the value it returns. All frames share one value stack: a
// frame's locals begin at its base and its temporaries lie above them. Instructions pop their
// operands from the top and push their result, and a Fault raised on the way becomes a script
// error with a position at the end.
Value vm_eval(const Compiled& prog, Host& host) {
  int& runs = host.Runs();
  if (runs >= kMaxRuns)
    error_raise(kMsgCallDepth, SourcePos{}, {prog.funcs[0].name}, prog.funcs[0].name);
  // Counts this run in the host's counter for as long as it lasts, leaving by exception included,
  // so that the spare column is looked at once, when the outermost run ends.
  struct RunCount {
    int& n;
    explicit RunCount(int& runs) : n(runs) { ++n; }
    ~RunCount() {
      if (--n == 0) EndOfOutermostRun();
    }
  } counted(runs);
  struct Frame {
    const Function* f;
    size_t pc;
    size_t base;
  };
  std::vector<Value> stack;
  stack.reserve(64);
  std::vector<Frame> frames;
  frames.push_back(Frame{&prog.funcs[0], 0, 0});
  stack.resize(prog.funcs[0].locals.size());
  // Points into `frames`, which may move when it grows, so it is set again after each push or pop
  // there.
  Frame* fr = &frames.back();
  auto pop = [&stack]() {
    Value v = std::move(stack.back());
    stack.pop_back();
    return v;
  };
  // At the first operand of an element-by-element run over a column: the
  // whole run in one pass, its value pushed.
  auto elementRun = [&]() -> bool {
    // The fetch has already moved pc on, so the current instruction is at pc - 1. For that index
    // elementRuns gives where the run ends, or 0 if none begins there.
    const size_t at = fr->pc - 1;
    const std::vector<int32_t>& runs = fr->f->elementRuns;
    if (at >= runs.size() || runs[at] == 0) return false;
    const size_t end = static_cast<size_t>(runs[at]);
    if (!ReadsColumn(*fr->f, at, end, stack, fr->base)) return false;
    std::optional<Value> v = RunElements(prog, *fr->f, at, end, stack, fr->base, &fr->pc, host);
    // Nothing was pushed. pc returns to where the fetch had left it, and the caller goes on with
    // this one instruction as usual.
    if (!v) {
      fr->pc = at + 1;
      return false;
    }
    stack.push_back(std::move(*v));
    fr->pc = end;
    return true;
  };
  try {
    for (;;) {
      const Instr& in = fr->f->code[fr->pc++];
      switch (in.op) {
        case Op::Stmt:
          host.Poll(true);
          break;
        case Op::PushK:
          stack.push_back(prog.consts[static_cast<size_t>(in.a)]);
          break;
        case Op::PushNum:
          if (elementRun()) break;
          stack.emplace_back(*std::get_if<double>(&prog.consts[static_cast<size_t>(in.a)]));
          break;
        case Op::LoadG: {
          if (elementRun()) break;
          const Value& v = vars_at(in.a);
          if (const double* d = std::get_if<double>(&v)) {
            stack.emplace_back(*d);
            break;
          }
          // A slot exists from the first mention of its name, so a variable that was never set is
          // found out here, on reading.
          if (v.index() == kNoValue) throw Fault{kMsgNoValue, {vars_name(in.a)}};
          stack.push_back(v);
          break;
        }
        case Op::StoreG: {
          Value& var = vars_at(in.a);
          // A number stored over a number is copied in place. Otherwise the old value is offered
          // as the spare before it is lost.
          double* d = std::get_if<double>(&stack.back());
          if (d && var.index() == kNumber) {
            *std::get_if<double>(&var) = *d;
          } else {
            KeepSpare(var);
            var = std::move(stack.back());
          }
          stack.pop_back();
          break;
        }
        case Op::LoadL: {
          if (elementRun()) break;
          const Value& v = stack[fr->base + static_cast<size_t>(in.a)];
          if (v.index() == kNoValue) throw Fault{kMsgNoValue, {fr->f->locals[static_cast<size_t>(in.a)]}};
          stack.push_back(v);
          break;
        }
        case Op::StoreL: {
          Value v = pop();
          KeepSpare(stack[fr->base + static_cast<size_t>(in.a)]);
          stack[fr->base + static_cast<size_t>(in.a)] = std::move(v);
          break;
        }
        case Op::Pop:
          stack.pop_back();
          break;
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
        case Op::Or: {
          // Two numbers are worked out in the left operand's place on the stack. The general way
          // below moves both operands out first, so that the stack keeps no second hold on a
          // temporary column and it can be written over.
          Value& a = stack[stack.size() - 2];
          double* x = std::get_if<double>(&a);
          const double* y = std::get_if<double>(&stack.back());
          if (x && y) {
            *x = Scalar(in.op, *x, *y);
            stack.pop_back();
            break;
          }
          Value b = pop();
          Value& left = stack.back();
          left = vm_binary(in.op, std::move(left), std::move(b), host);
          break;
        }
        case Op::Neg:
        case Op::Not:
          stack.back() = Unary(in.op, std::move(stack.back()), host);
          break;
        case Op::Index: {
          Value i = pop();
          stack.back() = IndexOf(stack.back(), i);
          break;
        }
        case Op::Jmp:
          fr->pc = static_cast<size_t>(in.a);
          break;
        case Op::JmpBack:
          // A turn of a loop polls the host whatever its body holds.
          host.Poll(false);
          fr->pc = static_cast<size_t>(in.a);
          break;
        case Op::JmpF: {
          const double* c = std::get_if<double>(&stack.back());
          if (!c) throw Fault{kMsgCondition, {KindName(stack.back())}};
          if (!Truth(*c)) fr->pc = static_cast<size_t>(in.a);
          stack.pop_back();
          break;
        }
        case Op::ForCheck: {
          // Tests the step once for the loop: ForTest below takes it to be a number without
          // looking.
          const Value& s = stack[fr->base + static_cast<size_t>(in.a)];
          if (s.index() != kNumber || IsMissing(std::get<double>(s)))
            throw Fault{kMsgBadValue, {KindName(s), "the step of a FOR loop"}};
          if (std::get<double>(s) == 0) throw Fault{kMsgZeroStep, {}};
          break;
        }
        case Op::ForTest: {
          // On top of the stack are the counter, the end and the step; the three give way to a 1
          // or 0 for the jump. For 1 to 3 by 1, a counter of 4 gives 0, since 4 <= 3 is false;
          // with a negative step the test is v >= l. A missing counter or end stops the loop.
          const size_t n = stack.size();
          const Value& var = stack[n - 3];
          const Value& last = stack[n - 2];
          if (var.index() != kNumber)
            throw Fault{kMsgBadValue, {KindName(var), "the counter of a FOR loop"}};
          if (last.index() != kNumber)
            throw Fault{kMsgBadValue, {KindName(last), "the end of a FOR loop"}};
          double v = std::get<double>(var), l = std::get<double>(last);
          double s = std::get<double>(stack[n - 1]);
          bool go = !IsMissing(v) && !IsMissing(l) && (s > 0 ? v <= l : v >= l);
          stack.resize(n - 2);
          stack.back() = go ? 1.0 : 0.0;
          break;
        }
        case Op::CallB: {
          std::vector<Value> args(static_cast<size_t>(in.b));
          // The last argument is on top, so the vector is filled from its end to keep the order of
          // the call.
          for (int i = in.b - 1; i >= 0; --i) args[static_cast<size_t>(i)] = pop();
          stack.push_back(fn_call(in.a, args, host));
          break;
        }
        case Op::CallD: {
          const DllCall& site = prog.dllCalls[static_cast<size_t>(in.a)];
          std::vector<Value> args(static_cast<size_t>(in.b));
          for (int i = in.b - 1; i >= 0; --i) args[static_cast<size_t>(i)] = pop();
          Value result = host.CallDll(site.name, args);
          // Arguments the call may change are stored back into their variables, from `args` as the
          // call left it: kind 1 is a global slot, kind 2 a local of this frame. The result is
          // pushed afterwards.
          for (size_t i = 0; i < site.refs.size() && i < args.size(); ++i) {
            const DllCall::Ref& r = site.refs[i];
            if (r.kind == 1) vars_at(r.slot) = std::move(args[i]);
            if (r.kind == 2) stack[fr->base + static_cast<size_t>(r.slot)] = std::move(args[i]);
          }
          stack.push_back(std::move(result));
          break;
        }
        case Op::CallU: {
          const Function& f = prog.funcs[static_cast<size_t>(in.a)];
          if (frames.size() >= kMaxFrames) throw Fault{kMsgCallDepth, {f.name}};
          // The arguments already on the stack become the callee's first locals, and the resize
          // adds the rest with no value. With 10 values on the stack, 2 arguments and 5 locals,
          // base is 8 and the stack grows to 13.
          size_t base = stack.size() - static_cast<size_t>(in.b);
          stack.resize(base + f.locals.size());
          frames.push_back(Frame{&f, 0, base});
          fr = &frames.back();
          break;
        }
        case Op::Ret: {
          Value r = pop();
          // Cutting the stack at base drops the callee's arguments, locals and leftovers, and the
          // result takes the place where the first argument was.
          size_t base = fr->base;
          frames.pop_back();
          if (frames.empty()) return r;
          stack.resize(base);
          stack.push_back(std::move(r));
          fr = &frames.back();
          break;
        }
        case Op::Print: {
          size_t n = static_cast<size_t>(in.a);
          std::string line;
          for (size_t i = stack.size() - n; i < stack.size(); ++i) {
            // The second test puts the blank in even when the texts so far are all empty, so an
            // empty first value still shows as a leading blank.
            if (!line.empty() || i > stack.size() - n) line += ' ';
            line += ValueText(stack[i]);
          }
          stack.resize(stack.size() - n);
          host.WriteLine(line);
          break;
        }
        case Op::LoadCol:
          if (elementRun()) break;
          stack.push_back(
              host.ReadColumn(std::get<std::string>(prog.consts[static_cast<size_t>(in.a)])));
          break;
        case Op::StoreCol: {
          Value v = pop();
          host.WriteColumn(std::get<std::string>(prog.consts[static_cast<size_t>(in.a)]), v);
          // Offered only after the host has written it; if the host kept a hold on the column, the
          // use count stops it from becoming the spare.
          KeepSpare(v);
          break;
        }
        case Op::Cmd: {
          const CommandTemplate& tpl = prog.commands[static_cast<size_t>(in.a)];
          size_t n = static_cast<size_t>(in.b);
          size_t first = stack.size() - n;
          // Filled from a copy, so the template keeps its placeholders for the next time this
          // statement runs.
          CommandCall call;
          call.name = tpl.name;
          call.subs = tpl.subs;
          for (SubCommand& s : call.subs) {
            if (s.kind != 3) continue;
            // For kind 3 the value is not text for the command but the number of an operand: "1"
            // means the second of the n values pushed for this statement. It is replaced by that
            // value's text.
            const Value& v = stack[first + std::stoul(s.value)];
            if (v.index() != kNumber && v.index() != kText)
              throw Fault{kMsgBadValue, {KindName(v), "a command takes numbers and texts"}};
            s.value = ValueText(v);
          }
          stack.resize(first);
          std::string why;
          const SourcePos& at = fr->f->pos[fr->pc - 1];
          // In the script's own text: an included file's command stands at
          // its include statement.
          StatementMark mark(at.line, at.col);
          // A failure that gives a reason becomes a Fault with that text. One without a reason is
          // passed on as already reported, so that it is not announced a second time.
          if (host.RunCommand(call, &why) != 0) {
            if (!why.empty()) throw Fault{kMsgGeneric, {why}};
            throw ScriptError(kMsgAlreadyReported, fr->f->pos[fr->pc - 1], {}, "command failed");
          }
          break;
        }
      }
    }
  } catch (ScriptStopped& s) {
    // The stop is given the place of the instruction in progress, which is pc - 1 in the innermost
    // frame, before it goes on to the caller.
    s.pos = fr->f->pos[fr->pc - 1];
    throw;
  } catch (Fault& f) {
    // The frames are still as they were when the fault was thrown, so this is the innermost
    // function's position. A call refused for its depth is placed at the call, as no frame was
    // added for it.
    const SourcePos& pos = fr->f->pos[fr->pc - 1];
    // incFile is an index into the included files; below 0 the code is the main script's own,
    // which goes by the name of function 0.
    const std::string& src =
        pos.incFile >= 0 ? prog.files[static_cast<size_t>(pos.incFile)] : prog.funcs[0].name;
    error_raise(f.id, pos, std::move(f.args), src);
  }
}

// For callers that want the effects alone; the value of the run is dropped.
void vm_run(const Compiled& prog, Host& host) { vm_eval(prog, host); }

}  // namespace qvint
