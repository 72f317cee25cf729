// The program's own strings: palette captions, command prompts (first line,
// shown in the status line) and tips (second line), and its messages.
#pragma once

#include <string>

// The string of the id, empty when the program has none.
std::string VexoString(unsigned id);
// Makes the strings known to the chain of modules (string lookups by id).
void RegisterVexoStrings();
void UnregisterVexoStrings();
