/*
 * Reads and sets the new-column defaults across two stores: type, format and count in g_kept, the
 * rest in the structure that DSGetNewColumnDefaults() without arguments returns by reference. Null
 * output pointers are skipped.
 */
#include "dscoldefaults.h"

#include "dscolumn.h"

namespace {
struct Kept {
  char type = 'F';
  char format = 'D';
  int16_t count = 10;
};
Kept g_kept;
}  // namespace

void DSGetNewColumnDefaults(char* type, char* justification, uint8_t* width, char* format,
                            uint8_t* precision, int16_t* count) {
  const DSNewColumnDefaults& d = DSGetNewColumnDefaults();
  if (type) *type = g_kept.type;
  if (justification) *justification = d.justification;
  if (width) *width = d.width;
  if (format) *format = g_kept.format;
  if (precision) *precision = static_cast<uint8_t>(d.precision);
  if (count) *count = g_kept.count;
}

void DSSetNewColumnDefaults(char type, char justification, uint8_t width, char format,
                            uint8_t precision, int16_t count) {
  DSNewColumnDefaults& d = DSGetNewColumnDefaults();
  // The signed cast makes bytes from 128 up negative, so they count as "leave it": a width of 200
  // reads as -56 and changes nothing.
  if (static_cast<int8_t>(type) > 0) g_kept.type = type;
  if (static_cast<int8_t>(justification) > 0) d.justification = justification;
  if (static_cast<int8_t>(width) > 0) d.width = width;
  if (static_cast<int8_t>(format) > 0) g_kept.format = format;
  // Here 0 is a real setting, so only a negative value such as 255, read as -1, leaves the
  // default.
  if (static_cast<int8_t>(precision) >= 0) d.precision = static_cast<int8_t>(precision);
  if (count > 0) g_kept.count = count;
}
