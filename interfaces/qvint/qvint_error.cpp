/*
 * Turns a message id with its arguments into text, and a script position into the ScriptError that
 * stops the script. error_raise puts place, line and column before the text error_format makes,
 * and always leaves by throwing.
 */
#include <cstring>

#include "errmsg.h"
#include "qvint_core.h"
#include "qvreport.h"

namespace qvint {

std::string error_format(int id, const std::vector<std::string>& args) {
  // An id that went negative in 16 bits is brought back to its unsigned value: -20032 becomes
  // 45504.
  const char* text = QvFindMessageString(id < 0 ? 65536 + id : id);
  if (!text) return "unknown error (" + std::to_string(id) + ")";
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return QvFormatInsertsString(text, argv.data(), static_cast<int>(argv.size()));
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
  // The text is built before this, because args is given away here.
  ScriptError e(id, pos, std::move(args), std::move(text));
  if (pos.incFile >= 0) e.incFile = where;
  throw e;
}

}  // namespace qvint
