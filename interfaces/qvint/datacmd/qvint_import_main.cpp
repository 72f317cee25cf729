// The reading program of the Import command (qvint_foreign.h): reads one
// other program's file and writes its columns, or why it could not, to its
// standard output. Started by the program, never by a user.
#include <cstdio>
#include <cstdlib>

#include "qvint_foreign.h"

int main(int argc, char** argv) {
  using namespace qvint::foreign;
  const int format = argc == 5 ? std::atoi(argv[1]) : 0;
  if (format < static_cast<int>(Format::Excel) || format > static_cast<int>(Format::Dbase)) {
    std::fprintf(stderr, "vexo-import: reads a file for Vexo's Import command: FORMAT FILE SECONDS BYTES\n");
    return 64;
  }
  Limits limits;
  limits.seconds = std::max(1, std::atoi(argv[3]));
  limits.bytes = std::strtoull(argv[4], nullptr, 10);
  return ServeRead(static_cast<Format>(format), argv[2], 1, limits);
}
