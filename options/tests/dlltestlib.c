/* Functions scripts call in the tests of the DLL-call facility. Each shows
   one thing a wrong call would get wrong: widths, order, state kept between
   calls, the float conversion. */
#include <stdint.h>
#include <string.h>

static int16_t g_calls;

int16_t Sum3(int16_t a, int16_t b, int16_t c) { return (int16_t)(a + b + c); }
/* Order matters: a - b*c differs for every permutation of the test values. */
int16_t Ordered(int16_t a, int16_t b, int16_t c) { return (int16_t)(a - b * c); }
int32_t MulLong(int32_t a, int32_t b) { return a * b; }
char NextChar(char c) { return (char)(c + 1); }
int16_t CountCalls(void) { return ++g_calls; }
/* The bits the callee received: a double would not survive as these. */
int16_t FloatBits(float f, int32_t* out) {
  memcpy(out, &f, 4);
  return 1;
}
int16_t MixAll(char c, int16_t i, int32_t l, const char* s, float f, double d) {
  return (int16_t)(c + i + l + (int16_t)strlen(s) + (int16_t)f + (int16_t)d);
}
const char* Identity(const char* s) { return s; }
int32_t WideResult(void) { return 0x12345678; }
int16_t SeventeenDoubles(double a, double b, double c, double d, double e, double f, double g,
                         double h, double i, double j, double k, double l, double m, double n,
                         double o, double p, double q) {
  ++g_calls;
  return (int16_t)(a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p + q);
}
/* A PASCAL-convention export: its name is upper case. */
int16_t SHOUTED(int16_t a) { return (int16_t)(a * 2); }
