// The interpreter's view of the data system, handed over at start-up.
#pragma once

namespace vexo::datasys {

// Gives the loaded interpreter the table of the data system's functions it
// calls, and takes the interpreter's name test for column names; nothing
// when the interpreter is not loaded.
void BindInterpreterDataSystem();
void UnbindInterpreterDataSystem();

}  // namespace vexo::datasys
