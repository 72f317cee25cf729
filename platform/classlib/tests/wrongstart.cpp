// A start defined with another type than the one the program calls it
// through: compiling it against the entry points' declarations must fail.
#include "modentry.h"

extern "C" int INITQVEXTENSION() { return 1; }
