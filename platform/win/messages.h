// Registered message numbers: modules that never link against each other
// agree on a message by its name. The same name (in any letter case) always
// gets the same number, from 0xC000 up, for the life of the process.
#pragma once

#include <string>

namespace vexo::win {

unsigned RegisterWindowMessage(const std::string& name);
// The number of a name registered before (any letter case); 0 when none.
unsigned FindRegisteredMessage(const std::string& name);
// The name a registered number was given, or empty.
std::string RegisteredMessageName(unsigned id);

// Clipboard formats share the numbers of registered messages, as on the
// platform the program was written for: one name, one number.
inline constexpr unsigned CF_TEXT = 1;
inline unsigned RegisterClipboardFormat(const std::string& name) {
  return RegisterWindowMessage(name);
}
// The name of a registered format; empty for predefined formats.
inline std::string ClipboardFormatName(unsigned format) { return RegisteredMessageName(format); }

}  // namespace vexo::win
