// The entry points the program finds by name in the modules it loads, each
// with the one type it is called through. A module that defines one
// includes this header, so the compiler holds the definition to that type;
// a caller takes the address by name and calls it through the same type.
// (A call through another type is undefined, and the sanitized builds stop
// at it.)
#pragma once

#include <cstdint>

extern "C" {
// An extension's start, called once after every listed module is loaded;
// it joins the chain of modules and adds its templates. A start that
// cannot go on throws: the program switches that module off.
using QvExtensionStartFn = void();
// An extension's stop, called once before the module is freed.
using QvExtensionStopFn = void();
// BINDEXTENSIONS and UNBINDEXTENSIONS: the argument is the program's
// broadcast routine; the answer is ignored.
using QvExtensionBindFn = int16_t(void* broadcast);
// BINDGEDEXTENSIONS: the graph editor's command binding registry, answered.
using QvGraphBindFn = void*(void* registry);
// The program's broadcast routine, handed to the modules by BINDEXTENSIONS:
// delivers the named entry point with the argument to every module.
using QvBroadcastFn = int16_t(const char* entry, void* argument);

QvExtensionStartFn INITQVEXTENSION;
QvExtensionStopFn EXITQVEXTENSION;
QvExtensionBindFn BINDEXTENSIONS;
QvExtensionBindFn UNBINDEXTENSIONS;
QvGraphBindFn BINDGEDEXTENSIONS;
}

// Calls a broadcast entry point found by name through its declared type:
// BINDGEDEXTENSIONS as QvGraphBindFn, every other name as
// QvExtensionBindFn.
void QvCallBroadcastEntry(void* address, const char* name, void* argument);
