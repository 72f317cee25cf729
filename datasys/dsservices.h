// What the vector and list layer needs of the utility library, in one place.
#pragma once

#include <cstdint>

namespace vexo::datasys {

// Reports message 20046 (out of memory) without throwing.
void ReportListOutOfMemory();
// Lets other cooperative tasks run; true when the user asked for a break.
bool YieldToOtherTasks();
// Reports message 75 "invalid vector block" without throwing.
void ReportInvalidBlock();

}  // namespace vexo::datasys

class CQvObject;

namespace vexo::datasys {

// The running task's lock on an object: released (answers 1 when one was
// held), or taken in the given mode.
int UnlockForTask(CQvObject* object);
void LockForTask(CQvObject* object, int mode);

}  // namespace vexo::datasys

namespace vexo::datasys {

// The block size the command-line switch VB asks for: the low 16 bits of its
// cell, or 0x8000 when the switch table has no cell for it.
uint16_t ReadBlockSizeSwitch();

}  // namespace vexo::datasys
