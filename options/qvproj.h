// The options module's entry points: counted start-up and shut-down, and the
// two broadcasts through which the application has the options file read
// and written.
#pragma once

#include <cstdint>

extern "C" {
int16_t QVPROJINIT();
void QVPROJEXIT();
int16_t BINDEXTENSIONS(void* broadcast);
int16_t UNBINDEXTENSIONS(void* broadcast);
}

// How many QVPROJINIT calls are not yet matched by QVPROJEXIT.
int16_t GetOptionsModuleStartCount();
