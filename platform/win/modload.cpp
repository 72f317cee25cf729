#include "modload.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace {
std::mutex g_mutex;
std::string g_overrideDir;
std::string g_lastError;

struct Module {
  void* handle;
  std::string path;
};

std::string DirectoryOfThisLibrary() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&QvGetModuleDirectory), &info) || !info.dli_fname)
    return {};
  std::string file = info.dli_fname;
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return file.substr(0, slash ? slash : 1);
}

bool IsBareName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SetError(std::string text) {
  std::lock_guard lock(g_mutex);
  g_lastError = std::move(text);
}
}  // namespace

std::string QvGetModuleDirectory() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_overrideDir.empty()) return g_overrideDir;
  }
  return DirectoryOfThisLibrary();
}

void QvSetModuleDirectory(const std::string& dir) {
  std::lock_guard lock(g_mutex);
  g_overrideDir = dir;
  while (g_overrideDir.size() > 1 && g_overrideDir.back() == '/') g_overrideDir.pop_back();
}

std::string QvModuleFile(const std::string& name) {
  if (!IsBareName(name)) return {};
  std::string dir = QvGetModuleDirectory();
  if (dir.empty() || dir[0] != '/') return {};
  for (const std::string& file : {name + ".so", "lib" + name + ".so"})
    if (IsRegularFile(dir + "/" + file)) return dir + "/" + file;
  return {};
}

HQVMODULE QvLoadModule(const std::string& name) {
  if (!IsBareName(name)) {
    SetError("not a module name: " + name);
    return nullptr;
  }
  std::string dir = QvGetModuleDirectory();
  if (dir.empty() || dir[0] != '/') {
    SetError("the module directory is unknown");
    return nullptr;
  }
  for (const std::string& file : {name + ".so", "lib" + name + ".so"}) {
    // An absolute path makes dlopen take exactly this file and skip the
    // search path.
    std::string path = dir + "/" + file;
    if (!IsRegularFile(path)) continue;
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      SetError(why ? why : ("cannot load " + path));
      return nullptr;
    }
    return new Module{handle, path};
  }
  SetError("no module " + name + " in " + dir);
  return nullptr;
}

void* QvGetProcAddress(HQVMODULE module, const char* name) {
  if (!module || !name) {
    SetError("no module or no name");
    return nullptr;
  }
  ::dlerror();
  void* address = ::dlsym(static_cast<Module*>(module)->handle, name);
  if (!address) {
    SetError(std::string("no entry point ") + name + " in " + static_cast<Module*>(module)->path);
    return nullptr;
  }
  return address;
}

void QvFreeModule(HQVMODULE module) {
  if (!module) return;
  auto* m = static_cast<Module*>(module);
  ::dlclose(m->handle);
  delete m;
}

std::string QvModuleError() {
  std::lock_guard lock(g_mutex);
  return g_lastError;
}

std::string QvModulePath(HQVMODULE module) {
  return module ? static_cast<Module*>(module)->path : std::string();
}

namespace {
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}
}  // namespace

HQVMODULE QvGetModuleOf(const void* address) {
  Dl_info info{};
  if (!address || !::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return nullptr;
  std::string path = RealPath(info.dli_fname);
  // One record per module file for the life of the process.
  static std::mutex m;
  static std::vector<std::unique_ptr<Module>> known;
  std::lock_guard lock(m);
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  // The module is loaded anyway; the extra reference is not kept.
  ::dlclose(handle);
  // A module unloaded and loaded again has a new handle: the record's old
  // one would point into what the first unloading freed.
  for (auto& k : known)
    if (k->path == path) {
      k->handle = handle;
      return k.get();
    }
  known.push_back(std::make_unique<Module>(Module{handle, path}));
  return known.back().get();
}

void* QvGetOwnProcAddress(HQVMODULE module, const char* name) {
  void* address = QvGetProcAddress(module, name);
  if (!address) return nullptr;
  // The loaded object that holds the address must be the module's: asked
  // of the loader, not found out by comparing file names, which costs a
  // walk of the whole path per name at every start.
  Dl_info info{};
  void* holder = nullptr;
  struct link_map* own = nullptr;
  if (!::dladdr1(address, &info, &holder, RTLD_DL_LINKMAP) || !holder ||
      ::dlinfo(static_cast<Module*>(module)->handle, RTLD_DI_LINKMAP, &own) != 0 || holder != own) {
    SetError(std::string("the entry point ") + name + " is not " +
             static_cast<Module*>(module)->path + "'s own");
    return nullptr;
  }
  return address;
}
