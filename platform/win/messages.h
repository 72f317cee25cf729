// Registered message numbers: modules that never link against each other
// agree on a message by its name. The same name (in any letter case) always
// gets the same number, from 0xC000 up, for the life of the process.
#pragma once

#include <string>

namespace vexo::win {

unsigned RegisterWindowMessage(const std::string& name);
// The name a registered number was given, or empty.
std::string RegisteredMessageName(unsigned id);

}  // namespace vexo::win
