// A broken extension of the tests' own: it is broken on purpose by needing
// a library (libqvtestgone.so) that is not where the system looks for
// libraries, so loading it fails and the loader's reason names that
// library.
#include "modentry.h"

extern "C" int QvTestGoneValue();

extern "C" {
void INITQVEXTENSION() { (void)QvTestGoneValue(); }
void EXITQVEXTENSION() {}
}
