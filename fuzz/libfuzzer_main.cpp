// The libFuzzer side of a target: the fuzzer calls the reader with each
// input; with VEXO_FUZZ_WRITE_SEEDS set to a folder, the target writes its
// seeds there and ends, so a run starts from what the project's writers make.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzztarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("VEXO_FUZZ_WRITE_SEEDS");
  if (!folder || !*folder) return 0;
  int n = 0;
  for (const std::string& seed : VexoFuzzSeeds()) {
    const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(seed.data(), 1, seed.size(), f);
      std::fclose(f);
    }
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VexoFuzzInput(data, size);
  return 0;
}
