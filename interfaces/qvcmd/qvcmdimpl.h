// The framework's own helpers, shared by its sources only.
#pragma once

#include <string>

#include "qvstring.h"

// Names and values are trimmed of line ends too.
inline std::string QvTrimSpace(std::string_view s) { return QvTrim(s, kQvWhiteSpace); }

namespace qvcmd {

// Reports a framework message with one insert through the current reporter;
// quiet when the program has no reporter.
void Report(int id, const std::string& text);
void Report(int id, const std::string& a, const std::string& b);
void Warn(int id, const std::string& text);

}  // namespace qvcmd

class CQvObject;

namespace qvcmd {

// Keeps an object alive while the framework works on it without taking
// ownership: an object its caller holds uncounted survives the call.
class Pin {
 public:
  explicit Pin(CQvObject* object);
  ~Pin();
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

 private:
  CQvObject* m_p;
};

}  // namespace qvcmd
