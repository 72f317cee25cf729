// Loading the program's own modules by name. A name is looked up only in the
// module directory, the directory that holds this library; never in the
// current directory or on the library search path, so a planted library
// elsewhere cannot be picked up.
#pragma once

#include <string>

// A loaded module; null means failure.
using HQVMODULE = void*;

// The directory modules are loaded from, without a trailing slash.
std::string QvGetModuleDirectory();
// Points module loading at another directory (tests); an empty text brings
// back the directory of this library.
void QvSetModuleDirectory(const std::string& dir);

// Loads "<name>.so", else "lib<name>.so", from the module directory. The name
// must be a bare file name; a name with a path separator, "." or ".." is
// refused. Answers null on failure and keeps the reason for QvModuleError.
HQVMODULE QvLoadModule(const std::string& name);
// The file QvLoadModule would load for the name; empty when the module
// directory holds none (or the name is refused).
std::string QvModuleFile(const std::string& name);
// The address of an exported name, or null.
void* QvGetProcAddress(HQVMODULE module, const char* name);
// Releases a module loaded by QvLoadModule; null is ignored.
void QvFreeModule(HQVMODULE module);
// The reason of the last failure of QvLoadModule or QvGetProcAddress.
std::string QvModuleError();
// The file a module was loaded from, or an empty text.
std::string QvModulePath(HQVMODULE module);

// The module holding an address (a function or data of the module); null
// for the program itself or an address of no module. The handle needs no
// freeing: it stays valid while that module is loaded.
HQVMODULE QvGetModuleOf(const void* address);
// The address of a name the module itself defines; null when the name is
// missing or only one of the module's own dependencies defines it.
void* QvGetOwnProcAddress(HQVMODULE module, const char* name);
