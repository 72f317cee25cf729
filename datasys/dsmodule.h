// Small services of the library: the default of the argument EndEntry and
// the cached setting AutoloadDS.
#pragma once

#include <cstdint>
#include <string>

// The number of command history entries, in decimal; answers 1.
int16_t GetEndEntryDefault(std::string& text);
// Option 4010 AutoloadDS as last read successfully (1 before any read).
int16_t GetAutoloadDataSheets();
// Sets the cached value; answers the previous one.
int16_t SetAutoloadDataSheets(int16_t value);
