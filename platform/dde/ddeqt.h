// Watches the DDE sockets on the Qt event loop, so that servers answer and
// advise data arrives while the program waits for the user.
#pragma once

namespace vexo::dde {

// Needs a QCoreApplication; false without one. Counted: the last detach
// stops watching.
bool AttachToQtLoop();
void DetachFromQtLoop();
// The socket watchers that exist: watching, or dropped and not deleted yet.
int CountQtWatchers();

}  // namespace vexo::dde
