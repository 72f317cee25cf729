// A sheet's columns as one layout (interfaces/qvint/qvint_layout.h): read
// whole and written whole, for the interpreter's data-sheet commands, which
// change a sheet in one step and keep the layout before it for undo.
#pragma once

#include <cstdint>

struct QvSheetLayout;

// Fills the layout from the sheet; each vector named gets one reference for
// the layout. 0 or the message id.
int16_t DSReadSheetLayout(int32_t id, QvSheetLayout* layout);
// Makes the sheet's columns what the layout says: positions beyond it go, a
// column whose type changes is made anew, the others keep their objects
// (and so their links and plots) and take the layout's attributes and
// values; names are set last. Everything that can be refused (names, types,
// the column count) is checked before anything changes. The views get one
// update. The caller keeps its references. 0 or the message id.
int16_t DSWriteSheetLayout(int32_t id, const QvSheetLayout* layout);
