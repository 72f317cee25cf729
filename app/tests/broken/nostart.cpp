// A broken extension of the tests' own: it is broken on purpose by having
// no start (INITQVEXTENSION), so the program can never start it; it must
// say so and free the module without calling anything of it.
#include <cstdlib>
#include <fstream>

#include "modentry.h"

extern "C" void EXITQVEXTENSION() {
  if (const char* path = std::getenv("VEXO_TEST_LOG"))
    std::ofstream(path, std::ios::app) << "qvtestnostart EXITQVEXTENSION\n";
}
