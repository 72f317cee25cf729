// The built-in functions: the conversion functions, in the order of the
// options module's list, with the number of arguments each takes after the
// value it converts.
#include <algorithm>
#include <charconv>
#include <numbers>

#include "qvint_core.h"

namespace qvint {

namespace {

// Elements handled between two polls of the host: 65536.
constexpr size_t kPollEvery = 1u << 16;
// Columns made by a script stay within what a sheet can hold in memory.
constexpr double kMaxRows = 1u << 25;

// The values are positions in kBuiltins, and fn_find returns such a position, so the two lists
// must keep the same order.
enum Index {
  kAbs,
  kAcos,
  kAdd,
  kAsin,
  kAtan,
  kAtan2,
  kCeil,
  kCos,
  kCosh,
  kCumsum,
  kDegtorad,
  kDiff,
  kDivide,
  kExp,
  kFind,
  kFloor,
  kFtos,
  kLn,
  kLog,
  kMisstoreal,
  kMod,
  kMultiply,
  kNegate,
  kPower,
  kRadtodeg,
  kRealtomiss,
  kReplace,
  kReplicate,
  kReverse,
  kRound,
  kShiftcells,
  kSin,
  kSinh,
  kSqrt,
  kStof,
  kSubtract,
  kTan,
  kTanh,
  kTrunc,
  kCount
};

// A new function needs its enumerator and its entry at the same place. Too many entries do not
// compile, but too few leave null names at the end, which fn_find would then compare with.
constexpr Builtin kBuiltins[kCount] = {
    {"abs", 0},        {"acos", 0},     {"add", 1},       {"asin", 0},    {"atan", 0},
    {"atan2", 1},      {"ceil", 0},     {"cos", 0},       {"cosh", 0},    {"cumsum", 0},
    {"degtorad", 0},   {"diff", 1},     {"divide", 1},    {"exp", 0},     {"find", 0},
    {"floor", 0},      {"ftos", 1},     {"ln", 0},        {"log", 0},     {"misstoreal", 1},
    {"mod", 1},        {"multiply", 1}, {"negate", 0},    {"power", 1},   {"radtodeg", 0},
    {"realtomiss", 1}, {"replace", 2},  {"replicate", 1}, {"reverse", 0}, {"round", 0},
    {"shiftcells", 2}, {"sin", 0},      {"sinh", 0},      {"sqrt", 0},    {"stof", 0},
    {"subtract", 1},   {"tan", 0},      {"tanh", 0},      {"trunc", 0}};

using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);

// Null means the function is not a plain one-argument one; fn_call relies on that to go on to
// Binary and then to its switch. The functions see only ordinary numbers when they run through
// MapNumbers, which keeps missing values away from them.
Fn1 Unary(int i) {
  switch (i) {
    case kAbs:
      return [](double x) { return std::fabs(x); };
    case kAcos:
      return [](double x) { return std::acos(x); };
    case kAsin:
      return [](double x) { return std::asin(x); };
    case kAtan:
      return [](double x) { return std::atan(x); };
    case kCeil:
      return [](double x) { return std::ceil(x); };
    case kCos:
      return [](double x) { return std::cos(x); };
    case kCosh:
      return [](double x) { return std::cosh(x); };
    case kDegtorad:
      return [](double x) { return x * (std::numbers::pi / 180.0); };
    case kExp:
      return [](double x) { return std::exp(x); };
    case kFloor:
      return [](double x) { return std::floor(x); };
    case kLn:
      return [](double x) { return std::log(x); };
    // Base 10, where ln is the natural logarithm: log of 1000 is 3.
    case kLog:
      return [](double x) { return std::log10(x); };
    case kNegate:
      return [](double x) { return -x; };
    case kRadtodeg:
      return [](double x) { return x * (180.0 / std::numbers::pi); };
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    case kRound:
      return [](double x) { return std::round(x); };
    case kSin:
      return [](double x) { return std::sin(x); };
    case kSinh:
      return [](double x) { return std::sinh(x); };
    case kSqrt:
      return [](double x) { return std::sqrt(x); };
    case kTan:
      return [](double x) { return std::tan(x); };
    case kTanh:
      return [](double x) { return std::tanh(x); };
    case kTrunc:
      return [](double x) { return std::trunc(x); };
    default:
      return nullptr;
  }
}

Fn2 Binary(int i) {
  switch (i) {
    case kAdd:
      return [](double x, double y) { return x + y; };
    case kSubtract:
      return [](double x, double y) { return x - y; };
    case kMultiply:
      return [](double x, double y) { return x * y; };
    case kDivide:
      return [](double x, double y) { return x / y; };
    case kPower:
      return [](double x, double y) { return std::pow(x, y); };
    // The result takes the sign of the first argument: -7 mod 3 is -1.
    case kMod:
      return [](double x, double y) { return std::fmod(x, y); };
    // The value converted is the ordinate and the argument after it the abscissa, the order of the
    // C function.
    case kAtan2:
      return [](double x, double y) { return std::atan2(x, y); };
    default:
      return nullptr;
  }
}

std::string Upper(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// arg counts from 1, with the converted value as argument 1, so the first argument after it is
// reported as 2.
[[noreturn]] void BadArg(int fn, int arg, const Value& v) {
  throw Fault{kMsgArgType, {std::to_string(arg), Upper(kBuiltins[fn].name), KindName(v)}};
}

double Number(int fn, int arg, const Value& v) {
  if (v.index() != kNumber) BadArg(fn, arg, v);
  return std::get<double>(v);
}

// A count or row offset: a whole number within what a column can hold.
long long Whole(int fn, int arg, const Value& v, double lo, double hi) {
  double d = Number(fn, arg, v);
  // Both bounds are allowed values. The test has to come before the cast, since converting a
  // double that long long cannot hold is undefined. A lag of 2.5 is refused, 3 passes.
  if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi)
    throw Fault{
        kMsgBadValue,
        {NumberText(d), "argument " + std::to_string(arg) + " of " + Upper(kBuiltins[fn].name)}};
  return static_cast<long long>(d);
}

// The first argument as a numeric column (a number is a column of one row).
NumColPtr Column(int fn, const Value& v) {
  // This hands out another hold on the same column, not a copy, so a caller that wants to change
  // the cells must go through Own.
  if (v.index() == kNumColumn) return std::get<NumColPtr>(v);
  if (v.index() == kNumber) return std::make_shared<NumColumn>(1, ToCell(std::get<double>(v)));
  BadArg(fn, 1, v);
}

// A column nobody else holds is changed in place; others are copied first.
NumColPtr Own(NumColPtr c) {
  // The count is 1 only if the caller moved its pointer in or made the column itself; a pointer
  // still kept elsewhere, as in args, forces the copy.
  if (c.use_count() == 1) return c;
  return std::make_shared<NumColumn>(*c);
}

void Poll(Host& host, size_t i) {
  // i counts from 0, so the first poll comes after 65536 elements and not at the first one.
  if ((i + 1) % kPollEvery == 0) host.Poll(false);
}

// Applies f to a number or to each cell of a column. A column is moved out of v, so the caller
// must not use v as a column afterwards.
template <class F>
Value MapNumbers(int fn, Value& v, Host& host, F f) {
  if (v.index() == kNumber) {
    double x = std::get<double>(v);
    return IsMissing(x) ? QvGetMissingDouble() : FromResult(f(x));
  }
  if (v.index() != kNumColumn) BadArg(fn, 1, v);
  // A column nobody else holds is written over in place; another (a
  // variable's, a sheet's) is read where it is into the new one, not copied
  // there first.
  NumColPtr in = std::move(std::get<NumColPtr>(v));
  // The holders are counted before c takes its own hold; counting later would always find two in
  // the in-place case.
  NumColPtr c = in.use_count() == 1 ? in : std::make_shared<NumColumn>(in->size());
  // Working in place, both pointers name the same array. That holds up because each result depends
  // on its own cell alone, read before it is written.
  const float* from = in->data();
  float* to = c->data();
  const size_t n = c->size();
  // The cells go in blocks so that the inner loop carries no poll test. A last short block is not
  // polled: 70000 rows poll once, after row 65536.
  for (size_t start = 0; start < n; start += kPollEvery) {
    const size_t end = std::min(n, start + kPollEvery);
    for (size_t i = start; i < end; ++i) {
      const float e = from[i];
      to[i] = std::isfinite(e) ? ToCell(f(static_cast<double>(e))) : QvGetMissingFloat();
    }
    if (end % kPollEvery == 0) host.Poll(false);
  }
  return c;
}

// Repeats a number or text into a column of n rows, or a whole column n times end to end: 1, 2
// three times is 1, 2, 1, 2, 1, 2. The caller has already held n within 0 to kMaxRows, so only the
// column cases check the size again; 0 gives an empty column.
Value Replicate(Value& v, long long n, Host& host) {
  const size_t count = static_cast<size_t>(n);
  switch (v.index()) {
    case 1:
      return std::make_shared<NumColumn>(count, ToCell(std::get<double>(v)));
    case 2:
      return std::make_shared<TextColumn>(count, std::get<std::string>(v));
    case 3: {
      const NumColumn& c = *std::get<NumColPtr>(v);
      // The product is taken in double so that it cannot wrap. 1000 rows 40000 times would be
      // 40000000, above the 33554432 allowed, and is refused before anything is allocated.
      if (static_cast<double>(c.size()) * static_cast<double>(n) > kMaxRows)
        throw Fault{kMsgBadValue, {std::to_string(n), "argument 2 of REPLICATE"}};
      auto out = std::make_shared<NumColumn>();
      out->reserve(c.size() * count);
      for (size_t k = 0; k < count; ++k) {
        out->insert(out->end(), c.begin(), c.end());
        host.Poll(false);
      }
      return out;
    }
    default: {
      const TextColumn& c = *std::get<TextColPtr>(v);
      if (static_cast<double>(c.size()) * static_cast<double>(n) > kMaxRows)
        throw Fault{kMsgBadValue, {std::to_string(n), "argument 2 of REPLICATE"}};
      auto out = std::make_shared<TextColumn>();
      for (size_t k = 0; k < count; ++k) {
        out->insert(out->end(), c.begin(), c.end());
        host.Poll(false);
      }
      return out;
    }
  }
}

std::string FixedText(double x, int decimals) {
  if (IsMissing(x)) return std::string();
  // The largest double has 309 digits before the point; with a sign, the point and the 15 decimals
  // FTOS allows, that is 326 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return std::string();
  return std::string(buf, r.ptr);
}

// Reads a number with blanks or tabs around it; text that is blank, out of range or not wholly a
// number gives missing.
double TextNumber(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return QvGetMissingDouble();
  const char* first = s.data() + b;
  const char* last = s.data() + e + 1;
  // from_chars does not take a leading plus sign, so it is stepped over here.
  if (*first == '+') ++first;
  double d = 0;
  auto r = std::from_chars(first, last, d, std::chars_format::general);
  // The whole text must have been used: 12abc stops at the a and is missing, not 12.
  if (r.ec != std::errc() || r.ptr != last) return QvGetMissingDouble();
  return FromResult(d);
}

}  // namespace

int fn_count() { return kCount; }

// Gives the bare function, without MapNumbers' handling of missing values; null for an index out
// of range or a function that does not work on one element alone.
ElementFn fn_element(int index) { return index >= 0 && index < kCount ? Unary(index) : nullptr; }

// The index is not checked: it must be from 0 to fn_count() - 1.
const Builtin& fn_info(int index) { return kBuiltins[index]; }

// The match is exact and the table is in lower case, so the caller must pass the name that way.
// The -1 for an unknown name must not go on to fn_info or fn_call.
int fn_find(std::string_view name) {
  for (int i = 0; i < kCount; ++i)
    if (name == kBuiltins[i].name) return i;
  return -1;
}

// args[0] is the value converted, followed by as many arguments as the table states; the number is
// not checked here. The call may take a column out of args, so args should not be read again
// afterwards.
Value fn_call(int fn, std::vector<Value>& args, Host& host) {
  Value& x = args[0];
  if (Fn1 f = Unary(fn)) return MapNumbers(fn, x, host, f);
  if (Fn2 f = Binary(fn)) {
    Value& y = args[1];
    if (y.index() != kNumber && y.index() != kNumColumn) BadArg(fn, 2, y);
    if (x.index() != kNumber && x.index() != kNumColumn) BadArg(fn, 1, x);
    if (y.index() == kNumber) {
      double yv = std::get<double>(y);
      // A missing second argument makes every result missing without calling f, which could still
      // give a number: 1 to any power is 1 in C.
      if (IsMissing(yv)) {
        if (x.index() == kNumber) return QvGetMissingDouble();
        return std::make_shared<NumColumn>(std::get<NumColPtr>(x)->size(), QvGetMissingFloat());
      }
      return MapNumbers(fn, x, host, [f, yv](double v) { return f(v, yv); });
    }
    // A column of second arguments: the operator's element-by-element rules.
    NumColPtr xc = Column(fn, x);
    NumColPtr yc = std::get<NumColPtr>(y);
    // A single number does not count towards the length, so with an empty second column the result
    // is empty, not one row. Columns of 5 and 3 rows give 5 rows, the last two missing.
    const size_t n = std::max(x.index() == kNumColumn ? xc->size() : 0, yc->size());
    auto out = std::make_shared<NumColumn>(n, QvGetMissingFloat());
    for (size_t i = 0; i < n; ++i) {
      double a = x.index() == kNumber
                     ? std::get<double>(x)
                     : (i < xc->size() ? static_cast<double>((*xc)[i]) : QvGetMissingDouble());
      double b = i < yc->size() ? static_cast<double>((*yc)[i]) : QvGetMissingDouble();
      if (std::isfinite(a) && std::isfinite(b)) (*out)[i] = ToCell(f(a, b));
      Poll(host, i);
    }
    return out;
  }
  switch (fn) {
    case kCumsum: {
      NumColPtr c = Own(Column(fn, x));
      // The sum is kept in double, so the rounding of each cell to float is not carried on. A
      // missing cell stays missing and adds nothing: 1, missing, 2 gives 1, missing, 3.
      double sum = 0;
      for (size_t i = 0; i < c->size(); ++i) {
        float& e = (*c)[i];
        if (std::isfinite(e)) {
          sum += e;
          e = ToCell(sum);
        } else {
          e = QvGetMissingFloat();
        }
        Poll(host, i);
      }
      return c;
    }
    case kDiff: {
      long long lag = Whole(fn, 2, args[1], 0, kMaxRows);
      NumColPtr c = Column(fn, x);
      auto out = std::make_shared<NumColumn>(c->size(), QvGetMissingFloat());
      // Starting at the lag keeps the earlier index from going below zero. Lag 1 turns 1, 4, 9
      // into missing, 3, 5; a lag beyond the column leaves all rows missing.
      for (size_t i = static_cast<size_t>(lag); i < c->size(); ++i) {
        float a = (*c)[i], b = (*c)[i - static_cast<size_t>(lag)];
        if (std::isfinite(a) && std::isfinite(b))
          (*out)[i] = ToCell(static_cast<double>(a) - static_cast<double>(b));
        Poll(host, i);
      }
      return out;
    }
    case kFind: {
      NumColPtr c = Column(fn, x);
      auto out = std::make_shared<NumColumn>();
      for (size_t i = 0; i < c->size(); ++i) {
        // Collects the row numbers, from 1, of cells neither missing nor zero: 0, 5, missing, 2
        // gives 2, 4.
        if (std::isfinite((*c)[i]) && (*c)[i] != 0) out->push_back(static_cast<float>(i + 1));
        Poll(host, i);
      }
      return out;
    }
    case kFtos: {
      int d = static_cast<int>(Whole(fn, 2, args[1], 0, 15));
      if (x.index() == kNumber) return FixedText(std::get<double>(x), d);
      if (x.index() != kNumColumn) BadArg(fn, 1, x);
      const NumColumn& c = *std::get<NumColPtr>(x);
      auto out = std::make_shared<TextColumn>(c.size());
      for (size_t i = 0; i < c.size(); ++i) {
        // Missing cells keep the empty text the column was made with. A cell is a float, so many
        // decimals show its rounding: 0.1 with 15 gives 0.100000001490116.
        if (std::isfinite(c[i])) (*out)[i] = FixedText(c[i], d);
        Poll(host, i);
      }
      return out;
    }
    case kStof: {
      if (x.index() == kText) return TextNumber(std::get<std::string>(x));
      if (x.index() != kTextColumn) BadArg(fn, 1, x);
      const TextColumn& c = *std::get<TextColPtr>(x);
      auto out = std::make_shared<NumColumn>(c.size());
      for (size_t i = 0; i < c.size(); ++i) {
        (*out)[i] = ToCell(TextNumber(c[i]));
        Poll(host, i);
      }
      return out;
    }
    case kMisstoreal:
    case kRealtomiss:
    case kReplace: {
      double a = Number(fn, 2, args[1]);
      // Only REPLACE has a third argument; args[2] must not be touched for the other two.
      double b = fn == kReplace ? Number(fn, 3, args[2]) : 0;
      if (x.index() == kNumber) {
        double v = std::get<double>(x);
        if (fn == kMisstoreal) return IsMissing(v) ? a : v;
        if (fn == kRealtomiss) return v == a ? QvGetMissingDouble() : v;
        return v == a ? b : v;
      }
      if (x.index() != kNumColumn) BadArg(fn, 1, x);
      // Moving the pointer out drops the hold args had, so a column held by nothing else is
      // changed in place.
      NumColPtr c = Own(std::move(std::get<NumColPtr>(x)));
      // Cells hold floats: compare with the value as a cell would hold it.
      const float ca = ToCell(a), cb = ToCell(b);
      for (size_t i = 0; i < c->size(); ++i) {
        float& e = (*c)[i];
        if (fn == kMisstoreal) {
          if (!std::isfinite(e)) e = ca;
        } else if (std::isfinite(e) && e == ca) {
          e = fn == kRealtomiss ? QvGetMissingFloat() : cb;
        }
        Poll(host, i);
      }
      return c;
    }
    case kReplicate:
      return Replicate(x, Whole(fn, 2, args[1], 0, kMaxRows), host);
    case kReverse: {
      if (x.index() == kTextColumn) {
        auto out = std::make_shared<TextColumn>(*std::get<TextColPtr>(x));
        std::reverse(out->begin(), out->end());
        return out;
      }
      NumColPtr c = Own(Column(fn, x));
      std::reverse(c->begin(), c->end());
      return c;
    }
    case kShiftcells: {
      // A positive n moves cells down, a negative one up. With fill 0, 1, 2, 3 becomes 0, 1, 2 for
      // n = 1 and 2, 3, 0 for n = -1.
      long long n = Whole(fn, 2, args[1], -kMaxRows, kMaxRows);
      if (x.index() == kTextColumn) {
        if (args[2].index() != kText) BadArg(fn, 3, args[2]);
        const TextColumn& c = *std::get<TextColPtr>(x);
        auto out = std::make_shared<TextColumn>(c.size(), std::get<std::string>(args[2]));
        for (long long i = 0; i < static_cast<long long>(c.size()); ++i) {
          long long from = i - n;
          if (from >= 0 && from < static_cast<long long>(c.size()))
            (*out)[static_cast<size_t>(i)] = c[static_cast<size_t>(from)];
        }
        return out;
      }
      float fill = ToCell(Number(fn, 3, args[2]));
      NumColPtr c = Column(fn, x);
      auto out = std::make_shared<NumColumn>(c->size(), fill);
      for (long long i = 0; i < static_cast<long long>(c->size()); ++i) {
        // Signed arithmetic is needed, as the source row can lie before the first; rows whose
        // source is outside the column keep the fill.
        long long from = i - n;
        if (from >= 0 && from < static_cast<long long>(c->size()))
          (*out)[static_cast<size_t>(i)] = (*c)[static_cast<size_t>(from)];
        Poll(host, static_cast<size_t>(i));
      }
      return out;
    }
    default:
      throw Fault{kMsgNoFunction, {kBuiltins[fn].name}};
  }
}

}  // namespace qvint
