// The exported form of the module-wide new-column defaults. Justification,
// width and precision live with the columns (DSGetNewColumnDefaults() of
// dscolumn.h), which read them when they are made; the type letter, the
// format letter and the column count are kept here for the callers.
#pragma once

#include <cstdint>

void DSGetNewColumnDefaults(char* type, char* justification, uint8_t* width, char* format,
                            uint8_t* precision, int16_t* count);
// A value above 0 as a signed number replaces its default (precision: 0 and
// above); the others leave it.
void DSSetNewColumnDefaults(char type, char justification, uint8_t width, char format,
                            uint8_t precision, int16_t count);
