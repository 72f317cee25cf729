/*
 * Wraps settings and module calls in plain strings and untyped handles, so callers need none of
 * the platform headers.
 */
#include "dsplatform.h"

#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

#include "../platform/win/modload.h"
#include "../platform/win/profile.h"

namespace vexo::datasys {

// The function's own address identifies the module it was linked into.
void* OwnModuleHandle() { return QvGetModuleOf(reinterpret_cast<const void*>(&OwnModuleHandle)); }

std::string ReadDataSheetsSetting(const char* key, const std::string& def) {
  return vexo::win::GetPrivateProfileString("Data Sheets", key, def.c_str(), "VEXO.INI");
}

void* FindLoadedModuleExport(const char* module, const char* name) {
  const std::string dir = QvGetModuleDirectory();
  // For "foo" this tries foo.so, then libfoo.so. The first one found loaded decides the answer,
  // even if it lacks the name.
  for (const char* form : {"%s/%s.so", "%s/lib%s.so"}) {
    char path[4096];
    std::snprintf(path, sizeof path, form, dir.c_str(), module);
    if (void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD)) {
      void* p = dlsym(h, name);
      dlclose(h);  // drops only the reference RTLD_NOLOAD took
      return p;
    }
  }
  return nullptr;
}

void* LoadProgramModule(const char* module) { return QvLoadModule(module); }
void* GetProgramModuleExport(void* handle, const char* name) {
  return handle ? QvGetProcAddress(static_cast<HQVMODULE>(handle), name) : nullptr;
}
void FreeProgramModule(void* handle) {
  // Ignoring null lets a caller pass on the result of a failed load.
  if (handle) QvFreeModule(static_cast<HQVMODULE>(handle));
}

}  // namespace vexo::datasys
