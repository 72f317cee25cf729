// The executable's strings of the gallery ids (28050 to 28205).
#pragma once

#include <string>

// The text of a gallery id; false when the id has none.
bool GalleryString(unsigned id, std::string& text);
