// Values as text, and the interpreter's variables.
#include <charconv>
#include <deque>
#include <unordered_map>

#include "qvint_core.h"
#include "qvstring.h"

namespace qvint {

const char* KindName(const Value& v) {
  switch (v.index()) {
    case 0:
      return "no value";
    case 1:
      return "a number";
    case 2:
      return "a text";
    case 3:
      return "a numeric column";
    default:
      return "a character column";
  }
}

std::string NumberText(double v) {
  if (IsMissing(v)) return QvMissingCellText;
  if (v == 0) return "0";  // also for -0
  char buf[32];
  // Numbers come from cells, which hold floats: a value a float holds
  // exactly is written as that float's shortest text (36.8972, not
  // 36.89720153808594), which reads back into a cell as the same float.
  const float f = static_cast<float>(v);
  auto r = std::isfinite(f) && static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f)
                                                           : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string CellText(float v) {
  if (std::bit_cast<uint32_t>(v) == QvEmptyFloatBits) return "";
  if (!std::isfinite(v)) return QvMissingCellText;
  if (v == 0) return "0";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string ValueText(const Value& v) {
  switch (v.index()) {
    case 1:
      return NumberText(std::get<double>(v));
    case 2:
      return std::get<std::string>(v);
    case 3: {
      std::string out = "{";
      const NumColumn& c = *std::get<NumColPtr>(v);
      for (size_t i = 0; i < c.size(); ++i) {
        if (i) out += ", ";
        out += CellText(c[i]);
      }
      return out + "}";
    }
    case 4: {
      std::string out = "{";
      const TextColumn& c = *std::get<TextColPtr>(v);
      for (size_t i = 0; i < c.size(); ++i) {
        if (i) out += ", ";
        out += c[i];
      }
      return out + "}";
    }
    default:
      return "";
  }
}

// A value goes in quotes when it could otherwise read back as something else:
// empty, or holding a blank, a control character, a comma, a quote, '=', a
// backslash, a parenthesis or '#'.
static bool NeedsQuotes(const std::string& v) {
  if (v.empty()) return true;
  for (unsigned char c : v)
    if (c <= ' ' || c == 0x7F || c == ',' || c == '"' || c == '=' || c == '\\' || c == '(' ||
        c == ')' || c == '#')
      return true;
  return false;
}

std::string CommandCall::Text() const {
  std::string out = name;
  for (size_t i = 0; i < subs.size(); ++i) {
    out += i ? ", " : " ";
    out += subs[i].name;
    out += '=';
    if (!NeedsQuotes(subs[i].value)) {
      out += subs[i].value;
      continue;
    }
    out += '"';
    for (char c : subs[i].value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

// ---------------------------------------------------------------- variables

namespace {

struct VarTable {
  std::unordered_map<std::string, int> slots;
  std::deque<Value> values;  // slots stay where they are while the table grows
  std::vector<std::string> names;
};

VarTable& Vars() {
  static VarTable t;
  return t;
}

}  // namespace

std::string vars_key(std::string_view name) { return QvLower(name); }

int vars_slot(std::string_view name) {
  VarTable& t = Vars();
  std::string k = vars_key(name);
  auto it = t.slots.find(k);
  if (it != t.slots.end()) return it->second;
  int slot = static_cast<int>(t.values.size());
  t.values.emplace_back();
  t.names.push_back(k);
  t.slots.emplace(std::move(k), slot);
  return slot;
}

Value& vars_at(int slot) { return Vars().values[static_cast<size_t>(slot)]; }

const std::string& vars_name(int slot) { return Vars().names[static_cast<size_t>(slot)]; }

const Value* vars_find(std::string_view name) {
  VarTable& t = Vars();
  auto it = t.slots.find(vars_key(name));
  if (it == t.slots.end()) return nullptr;
  const Value& v = t.values[static_cast<size_t>(it->second)];
  return v.index() == kNoValue ? nullptr : &v;
}

void vars_clear(std::string_view name) {
  VarTable& t = Vars();
  auto it = t.slots.find(vars_key(name));
  if (it != t.slots.end()) t.values[static_cast<size_t>(it->second)] = Value{};
}

}  // namespace qvint
