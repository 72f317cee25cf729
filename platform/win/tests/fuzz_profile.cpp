// Fuzz target of the settings file reader: any text read as a settings file
// keeps the rules of profile_checks.h.
#include <cstdio>
#include <string>

#include "fuzztarget.h"
#include "profile_checks.h"

VEXO_FUZZ_SEEDS {
  std::vector<std::string> seeds;
  for (const char* s : vexo::win::checks::kProfileSeeds) seeds.emplace_back(s);
  return seeds;
}

VEXO_FUZZ_INPUT(data, size) {
  const std::string why =
      vexo::win::checks::CheckProfileText(std::string(reinterpret_cast<const char*>(data), size));
  if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
  VEXO_FUZZ_CHECK(why.empty());
}
