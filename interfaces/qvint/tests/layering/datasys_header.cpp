// Compiled with the interpreter's include path only: a header of the data
// system, which sits above the interpreter, must not be found.
#include "qvint_dsbind.h"
#include "dsvector.h"

int main() { return 0; }
