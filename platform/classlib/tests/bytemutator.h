// Damaged copies of valid inputs for the readers' robustness tests, the same
// on every run and every library: the generator is std::mt19937 (its
// sequence is fixed by the standard) with a fixed seed, and no standard
// distribution is used, as their results differ between libraries.
//
// Each input gives: every truncation (sampled for long inputs), huge 16- and
// 32-bit counts and lengths and 0xFF/0x00 bytes spliced in at every position,
// then random bit flips, insertions, deletions and repeated runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexo::testing {

using Bytes = std::vector<uint8_t>;

struct Mutant {
  Bytes bytes;
  std::string how;  // to name a failing case: what was done where
};

class ByteMutator {
 public:
  explicit ByteMutator(uint32_t seed) : m_rng(seed) {}

  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(m_rng() % n) : 0; }

  // At most limit mutants of input; the systematic ones are thinned evenly
  // when they alone pass half the limit, the rest are random.
  std::vector<Mutant> Mutate(const Bytes& input, size_t limit) {
    std::vector<Mutant> systematic;
    const size_t n = input.size();
    // Long inputs are walked in steps so that building the set stays cheap.
    const size_t cutStep = n <= 512 ? 1 : n / 256 + 1;
    const size_t posStep = std::max<size_t>(1, n * 9 / std::max<size_t>(limit, 1));
    for (size_t len = 0; len < n; len += cutStep)
      systematic.push_back({Bytes(input.begin(), input.begin() + static_cast<long>(len)),
                            "cut at " + std::to_string(len)});
    static const uint32_t k16[] = {0xFFFF, 0x7FFF, 0x8000};
    static const uint32_t k32[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00FFFFFFu};
    for (size_t at = 0; at < n; at += posStep) {
      for (uint8_t b : {uint8_t{0xFF}, uint8_t{0x00}}) {
        if (input[at] == b) continue;
        Bytes m = input;
        m[at] = b;
        systematic.push_back({std::move(m), "byte " + std::to_string(b) + " at " + std::to_string(at)});
      }
      if (at + 2 <= n)
        for (uint32_t v : k16) systematic.push_back({Splice(input, at, v, 2), Name("u16", v, at)});
      if (at + 4 <= n)
        for (uint32_t v : k32) systematic.push_back({Splice(input, at, v, 4), Name("u32", v, at)});
    }
    std::vector<Mutant> out;
    const size_t room = limit / 2;
    if (systematic.size() <= room) {
      out = std::move(systematic);
    } else {
      for (size_t k = 0; k < room; ++k) out.push_back(std::move(systematic[k * systematic.size() / room]));
    }
    while (out.size() < limit) out.push_back(Random(input));
    return out;
  }

  Mutant Random(const Bytes& input) {
    Bytes m = input;
    std::string how;
    const uint32_t edits = 1 + Below(3);
    for (uint32_t e = 0; e < edits; ++e) {
      const uint32_t at = Below(static_cast<uint32_t>(m.size() + 1));
      switch (Below(4)) {
        case 0:
          if (at < m.size()) m[at] ^= static_cast<uint8_t>(1u << Below(8));
          how += "flip@" + std::to_string(at) + " ";
          break;
        case 1: {
          const uint32_t len = 1 + Below(8);
          Bytes ins;
          for (uint32_t k = 0; k < len; ++k) ins.push_back(static_cast<uint8_t>(Below(256)));
          m.insert(m.begin() + at, ins.begin(), ins.end());
          how += "insert" + std::to_string(len) + "@" + std::to_string(at) + " ";
          break;
        }
        case 2: {
          const size_t len = std::min<size_t>(1 + Below(8), m.size() - std::min<size_t>(at, m.size()));
          if (at < m.size()) m.erase(m.begin() + at, m.begin() + static_cast<long>(at + len));
          how += "delete" + std::to_string(len) + "@" + std::to_string(at) + " ";
          break;
        }
        default: {
          // A repeated run: what a writer that wrote a record twice leaves.
          if (at >= m.size()) break;
          const size_t len = std::min<size_t>(1 + Below(16), m.size() - at);
          Bytes run(m.begin() + at, m.begin() + static_cast<long>(at + len));
          m.insert(m.begin() + at, run.begin(), run.end());
          how += "repeat" + std::to_string(len) + "@" + std::to_string(at) + " ";
          break;
        }
      }
    }
    return {std::move(m), how};
  }

 private:
  static Bytes Splice(const Bytes& input, size_t at, uint32_t v, size_t width) {
    Bytes m = input;
    for (size_t k = 0; k < width; ++k) m[at + k] = static_cast<uint8_t>(v >> (8 * k));
    return m;
  }
  static std::string Name(const char* what, uint32_t v, size_t at) {
    return std::string(what) + " " + std::to_string(v) + " at " + std::to_string(at);
  }

  std::mt19937 m_rng;
};

}  // namespace vexo::testing
