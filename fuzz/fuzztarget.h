// One fuzz target per reader of outside input. A target source defines
//
//   VEXO_FUZZ_SEEDS { return {...}; }        // inputs made by the project's writers
//   VEXO_FUZZ_INPUT(data, size) { ...; }     // reads one input, checks what it read
//
// and is registered with vexo_fuzz() (cmake/Vexo.cmake). `make fuzz` builds it
// with clang and libFuzzer and runs it; `make test` replays its seeds and every
// input under its folder of found cases as an ordinary test, with no clang.
// VEXO_FUZZ_CHECK states what must hold for every input; a broken check
// aborts, which is a finding for the fuzzer and a failure for the replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define VEXO_FUZZ_CHECK(condition)                                                       \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// The seeds of the target: written into the corpus before a fuzz run, and
// replayed by the tests.
std::vector<std::string> VexoFuzzSeeds();
// Reads one input.
void VexoFuzzInput(const uint8_t* data, size_t size);

#define VEXO_FUZZ_SEEDS std::vector<std::string> VexoFuzzSeeds()
#define VEXO_FUZZ_INPUT(data, size) void VexoFuzzInput(const uint8_t* data, size_t size)

inline std::string VexoFuzzBytes(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}
