// Compiled with the interpreter's include path only: its table of the data
// system's functions needs nothing of the data system.
#include "qvint_dsbind.h"
#include "qvint_sheet.h"

int main() { return sizeof(QvDataSystemBinding) > 0 ? 0 : 1; }
