/* A library of the tests' own that a test puts in the folder the program is
   started in, under the name of one the program needs. Were it loaded, it
   would leave a mark there and the program would miss every name it needs. */
#include <stdio.h>

__attribute__((constructor)) static void MarkLoaded(void) {
  FILE* f = fopen("stray-library-loaded", "w");
  if (f) fclose(f);
}
