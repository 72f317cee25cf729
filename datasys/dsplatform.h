// What the data system asks of the platform: its settings and the program's
// modules. One seam, so the rest of the library never names the platform.
#pragma once

#include <string>

namespace vexo::datasys {

// A value of the "Data Sheets" section of the program's settings file
// (VEXO.INI); def when the key is not there.
std::string ReadDataSheetsSetting(const char* key, const std::string& def);

// An export of a module the program has already loaded from its module
// directory; null when that module is not loaded or lacks the name. Never
// loads anything.
void* FindLoadedModuleExport(const char* module, const char* name);

// A module loaded from the program's module directory only; null when it is
// not there. Released with FreeProgramModule.
void* LoadProgramModule(const char* module);
void* GetProgramModuleExport(void* handle, const char* name);
void FreeProgramModule(void* handle);

// The data system's own module, for the chain of modules that broadcasts
// reach.
void* OwnModuleHandle();

}  // namespace vexo::datasys
