// A stand-in for the reading program that misbehaves as a library fault
// would make it: "crash" dies of a fault, "hang" never answers, "garble"
// answers bytes that are no frame, "error" reports message 549 properly.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "qvint_foreign.h"

int main(int, char** argv) {
  const char* mode = std::getenv("MISBEHAVE");
  const std::string m = mode ? mode : "";
  if (m == "crash") std::raise(SIGSEGV);
  if (m == "hang")
    for (;;) pause();
  if (m == "garble") {
    const char bytes[] = "VXIM\0\x05garbage";
    return ::write(1, bytes, sizeof bytes) > 0 ? 0 : 1;
  }
  const std::string frame =
      qvint::foreign::EncodeError({549, {argv[2], "Excel", "it says so itself"}});
  return ::write(1, frame.data(), frame.size()) > 0 ? 0 : 1;
}
