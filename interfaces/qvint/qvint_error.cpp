#include <cstring>

#include "errmsg.h"
#include "qvint_core.h"

namespace qvint {

std::string error_format(int id, const std::vector<std::string>& args) {
  const char* text = QvFindMessageString(id < 0 ? 65536 + id : id);
  if (!text) return "unknown error (" + std::to_string(id) + ")";
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c != '%') {
      out += *c;
      continue;
    }
    char n = c[1];
    if (n == '%') {
      out += '%';
      ++c;
    } else if (n == 's') {
      if (!args.empty()) out += args[0];
      ++c;
    } else if (n >= '1' && n <= '9') {
      size_t i = static_cast<size_t>(n - '1');
      if (i < args.size()) out += args[i];
      ++c;
    } else {
      out += '%';
    }
  }
  return out;
}

void error_raise(int id, SourcePos pos, std::vector<std::string> args,
                 const std::string& sourceName) {
  std::string where = sourceName.empty() ? std::string("script") : sourceName;
  int line = pos.incFile >= 0 ? pos.incLine : pos.line;
  int col = pos.incFile >= 0 ? pos.incCol : pos.col;
  std::string text = where;
  text += ':';
  text += std::to_string(line);
  text += ':';
  text += std::to_string(col);
  text += ": ";
  text += error_format(id, args);
  ScriptError e(id, pos, std::move(args), std::move(text));
  if (pos.incFile >= 0) e.incFile = where;
  throw e;
}

}  // namespace qvint
