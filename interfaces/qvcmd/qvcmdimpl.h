// The framework's own helpers, shared by its sources only.
#pragma once

#include <strings.h>

#include <string>

namespace qvcmd {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

inline bool SameNoCase(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string Trim(const std::string& s);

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
