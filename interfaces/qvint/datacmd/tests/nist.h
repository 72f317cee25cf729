// Reads a NIST StRD file (tests/strd): its data lines as rows of numbers,
// and its header lines, so a test takes the certified values from the file
// itself. LRE is the log relative error: the number of significant digits
// two values share (0 to 15, 15 for equal values).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nist {

inline std::vector<double> Numbers(const std::string& line) {
  std::vector<double> out;
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
    // A digit glued to a letter (B0, r(1), y_{ij}) is part of a name.
    const size_t at = static_cast<size_t>(it->position());
    if (at > 0 && (std::isalpha(static_cast<unsigned char>(line[at - 1])) || line[at - 1] == '_' ||
                   line[at - 1] == '('))
      continue;
    out.push_back(std::strtod(it->str().c_str(), nullptr));
  }
  return out;
}

struct File {
  std::vector<std::string> lines;  // without line ends
  std::vector<std::vector<double>> data;

  explicit File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    // "Data ... (lines 61 to 96)" or "Data : lines 61 to 278"
    static const std::regex range(R"(Data\s*:?\s*\(?lines\s+(\d+)\s+to\s+(\d+))");
    std::smatch m;
    for (const std::string& l : lines)
      if (std::regex_search(l, m, range)) {
        const size_t a = std::stoul(m[1]), b = std::stoul(m[2]);
        for (size_t k = a; k <= b && k <= lines.size(); ++k) data.push_back(Numbers(lines[k - 1]));
        break;
      }
  }
  // The numbers of the first header line that begins (after blanks) with
  // the label and holds numbers; empty when there is none.
  std::vector<double> Line(const std::string& label) const {
    for (size_t k = 0; k < lines.size() && k < 60; ++k) {
      const std::string& l = lines[k];
      size_t b = l.find_first_not_of(' ');
      if (b == std::string::npos || l.compare(b, label.size(), label) != 0) continue;
      std::vector<double> v = Numbers(l.substr(b + label.size()));
      if (!v.empty()) return v;
    }
    return {};
  }
  std::vector<double> Column(size_t j) const {
    std::vector<double> c;
    for (const auto& r : data) c.push_back(r.at(j));
    return c;
  }
};

inline double LRE(double value, double certified) {
  if (value == certified) return 15;
  if (!std::isfinite(value)) return 0;
  const double e =
      certified == 0 ? std::fabs(value) : std::fabs(value - certified) / std::fabs(certified);
  return std::clamp(-std::log10(e), 0.0, 15.0);
}

}  // namespace nist
