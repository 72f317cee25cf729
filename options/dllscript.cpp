// The interpreter's side of DLL calls: a script calls a function of the known
// table by its name, and its values become the C arguments of the
// function's signature. Texts go in buffers that this module owns, each as
// large as what the function may write there, so a callee never writes past
// the end of memory a script handed it.
#include "dllscript.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "dllcall.h"
#include "qvint.h"

namespace {

// What a pointer argument of a known function must hold beyond its text.
struct BufferRule {
  const char* function;
  int arg;           // 0-based
  char kind;         // 't' a text, 'a' slots of texts, 'h' a 16-bit integer written back
  size_t minimum;    // bytes at least (for 'a': bytes of one slot)
  int countArg;      // the argument whose value multiplies the size, -1 none
};

// The entered text of a string prompt is at most 255 characters and its NUL;
// GetUserString's buffer must also hold its maximum length; a list prompt
// writes one 32-byte slot per allowed entry.
const BufferRule kRules[] = {
    {"GetUserString", 5, 't', 256, 2},
    {"GetDialogString", 0, 't', 256, -1},
    {"GetUserStringCol", 5, 'a', 32, 2},
    {"CenterWndInScreen", 1, 'h', 2, -1},
    {"CenterWndInScreen", 2, 'h', 2, -1},
};

// A text the callee only reads still gets room, so a callee that writes a
// reply of the usual length stays inside.
constexpr size_t kTextBuffer = 256;

const BufferRule* RuleFor(const char* function, int arg) {
  for (const BufferRule& r : kRules)
    if (r.arg == arg && std::strcmp(r.function, function) == 0) return &r;
  return nullptr;
}

bool Cannot(std::string* error, int arg, const char* function, const std::string& what) {
  if (error)
    *error = "Argument " + std::to_string(arg + 1) + " of " + function + " is " + what +
             ", which it cannot use.";
  return false;
}

std::string NumberWord(double v) {
  if (!std::isfinite(v)) return "missing";
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// A whole number within [lo, hi].
bool WholeNumber(const QvDllValue& v, double lo, double hi, int64_t* out) {
  if (v.kind != QvDllValue::kNumber || !std::isfinite(v.number)) return false;
  if (v.number != std::trunc(v.number) || v.number < lo || v.number > hi) return false;
  *out = static_cast<int64_t>(v.number);
  return true;
}

std::string DescribeValue(const QvDllValue& v) {
  if (v.kind == QvDllValue::kText) return "a text";
  if (v.kind == QvDllValue::kTexts) return "a character column";
  return NumberWord(v.number);
}

int ArgCount(const char* name) {
  std::string signature, library;
  int16_t pascal = 0;
  if (!name || !LookupDllFunction(name, signature, pascal, library)) return -1;
  uint16_t codes[QV_DLL_MAX_ARGS + 1];
  int16_t count = 0;
  uint16_t result = 0;
  if (!ParseCSignature(signature.c_str(), codes, &count, &result)) return -1;
  int n = 0;
  while (n < count && codes[n] != 'v') ++n;
  return n;
}

int Call(const char* name, std::vector<QvDllValue>& args, double* result, std::string* error) {
  std::string signature, library;
  int16_t pascal = 0;
  if (!name || !LookupDllFunction(name, signature, pascal, library)) {
    if (error) *error = std::string("The function ") + (name ? name : "") + " is not defined.";
    return 0;
  }
  uint16_t codes[QV_DLL_MAX_ARGS + 1];
  int16_t count = 0;
  uint16_t resultType = 0;
  if (!ParseCSignature(signature.c_str(), codes, &count, &resultType)) return 0;
  int n = 0;
  while (n < count && codes[n] != 'v') ++n;
  if (static_cast<size_t>(n) != args.size()) {
    if (error)
      *error = std::string("The function ") + name + " takes " + std::to_string(n) +
               " argument(s), not " + std::to_string(args.size()) + ".";
    return 0;
  }
  codes[n] = 0;

  // The buffers live until the values are read back.
  std::vector<std::vector<char>> buffers(args.size());
  std::vector<uint8_t> block;
  auto put = [&block](const void* p, size_t size) {
    const auto* b = static_cast<const uint8_t*>(p);
    block.insert(block.end(), b, b + size);
  };
  for (int k = 0; k < n; ++k) {
    QvDllValue& v = args[static_cast<size_t>(k)];
    int64_t whole = 0;
    switch (codes[k]) {
      case 'c':
      case 'i': {
        double lo = codes[k] == 'c' ? -128 : -32768, hi = codes[k] == 'c' ? 255 : 32767;
        if (!WholeNumber(v, lo, hi, &whole)) return Cannot(error, k, name, DescribeValue(v));
        auto item = static_cast<int16_t>(codes[k] == 'c' ? (whole & 0xFF) : whole);
        put(&item, 2);
        break;
      }
      case 'l': {
        if (!WholeNumber(v, -2147483648.0, 2147483647.0, &whole))
          return Cannot(error, k, name, DescribeValue(v));
        auto item = static_cast<int32_t>(whole);
        put(&item, 4);
        break;
      }
      case 'f':
      case 'd': {
        if (v.kind != QvDllValue::kNumber) return Cannot(error, k, name, DescribeValue(v));
        if (codes[k] == 'f') {
          auto item = static_cast<float>(v.number);
          put(&item, 4);
        } else {
          put(&v.number, 8);
        }
        break;
      }
      case 'p':
      case 's': {
        const BufferRule* rule = RuleFor(name, k);
        void* pointer = nullptr;
        if (v.kind == QvDllValue::kNumber && v.number == 0 && !rule) {
          // 0 is the null pointer: "no text".
        } else if (rule && rule->kind == 'h') {
          if (!WholeNumber(v, -32768, 32767, &whole)) return Cannot(error, k, name, DescribeValue(v));
          auto& b = buffers[static_cast<size_t>(k)];
          b.assign(2, 0);
          auto item = static_cast<int16_t>(whole);
          std::memcpy(b.data(), &item, 2);
          pointer = b.data();
        } else if (rule && rule->kind == 'a') {
          if (v.kind == QvDllValue::kNumber) return Cannot(error, k, name, DescribeValue(v));
          int64_t slots = 0;
          const QvDllValue& c = args[static_cast<size_t>(rule->countArg)];
          if (c.kind == QvDllValue::kNumber && std::isfinite(c.number) && c.number > 0)
            slots = static_cast<int64_t>(std::min(c.number, 32767.0));
          auto& b = buffers[static_cast<size_t>(k)];
          b.assign(static_cast<size_t>(std::max<int64_t>(slots, 1)) * rule->minimum, 0);
          std::vector<std::string> given =
              v.kind == QvDllValue::kTexts ? v.texts : std::vector<std::string>{v.text};
          for (size_t i = 0; i < given.size() && (i + 1) * rule->minimum <= b.size(); ++i)
            std::memcpy(b.data() + i * rule->minimum, given[i].data(),
                        std::min(given[i].size(), rule->minimum));
          pointer = b.data();
        } else {
          if (v.kind != QvDllValue::kText) return Cannot(error, k, name, DescribeValue(v));
          size_t size = std::max(v.text.size() + 1, rule ? rule->minimum : kTextBuffer);
          if (rule && rule->countArg >= 0) {
            const QvDllValue& c = args[static_cast<size_t>(rule->countArg)];
            if (c.kind == QvDllValue::kNumber && std::isfinite(c.number) && c.number > 0)
              size = std::max(size, static_cast<size_t>(std::min(c.number, 65536.0)));
          }
          auto& b = buffers[static_cast<size_t>(k)];
          b.assign(size, 0);
          std::memcpy(b.data(), v.text.data(), v.text.size());
          pointer = b.data();
        }
        put(&pointer, sizeof pointer);
        break;
      }
      default:
        return Cannot(error, k, name, DescribeValue(v));
    }
  }
  QV_DLL_RESULT answer{resultType, 0};
  if (!CallDllByName(library.c_str(), name, block.data(), pascal, codes, block.size(), &answer,
                     resultType)) {
    if (error) error->clear();
    return 0;
  }
  *result = resultType == 'v' ? 0 : static_cast<double>(answer.lValue);

  // What the function left in its buffers goes back to the script.
  for (int k = 0; k < n; ++k) {
    auto& b = buffers[static_cast<size_t>(k)];
    if (b.empty()) continue;
    QvDllValue& v = args[static_cast<size_t>(k)];
    const BufferRule* rule = RuleFor(name, k);
    if (rule && rule->kind == 'h') {
      int16_t item = 0;
      std::memcpy(&item, b.data(), 2);
      v = QvDllValue{};
      v.number = item;
    } else if (rule && rule->kind == 'a') {
      std::vector<std::string> texts;
      for (size_t at = 0; at + rule->minimum <= b.size(); at += rule->minimum)
        texts.emplace_back(b.data() + at, strnlen(b.data() + at, rule->minimum));
      while (!texts.empty() && texts.back().empty()) texts.pop_back();
      v = QvDllValue{};
      v.kind = QvDllValue::kTexts;
      v.texts = std::move(texts);
    } else {
      v.kind = QvDllValue::kText;
      v.text.assign(b.data(), strnlen(b.data(), b.size()));
    }
  }
  return 1;
}

const QvDllBinding kBinding = {&ArgCount, &Call};

}  // namespace

void BindScriptDllCalls(bool on) { QvBindDllCalls(on ? &kBinding : nullptr); }
