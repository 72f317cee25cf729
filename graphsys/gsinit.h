// The graph system's counted start and stop, and its module-wide values.
#pragma once

#include <cstdint>

// The first call starts the utility library and binds the data system's
// graph hooks; later calls only count. Answers the count before the call.
extern "C" int QVGRAPHSYSINIT();
// The call that brings the count back to 0 undoes the start.
extern "C" void QVGRAPHSYSEXIT();
int QvGetGraphSysStartCount();

// A module-wide 16-bit value that the graph modules may keep here.
int16_t QvGetGraphSysValue();
void QvSetGraphSysValue(int16_t value);
