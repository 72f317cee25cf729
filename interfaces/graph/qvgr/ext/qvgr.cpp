// The extension QVGR as the program loads it from its extension list: it
// brings the graph module up (the graph modules' sheets from then on).
#include "modentry.h"
#include "qvgr.h"

extern "C" void INITQVEXTENSION() { QVGRINIT(); }
extern "C" void EXITQVEXTENSION() { QVGREXIT(); }
