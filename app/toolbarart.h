// The pictures of the program's tool bar strips: a frame names a strip by
// its bitmap id, and its buttons take the pictures in order, separators not
// counted.
#pragma once

#include <QIcon>
#include <cstdint>

// The picture of the index-th button of the strip; a null icon for a strip
// or an index the program has no picture for (the button then shows its
// text).
QIcon ToolBarStripIcon(uint16_t bitmapId, int index);
