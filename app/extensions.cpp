#include "extensions.h"

#include <cctype>

#include "ddeqt.h"
#include "exports.h"
#include "modules.h"
#include "profile.h"
#include "qvinit.h"

namespace {

using EntryFn = void (*)(void*);
using InitFn = int (*)();
using ExitFn = void (*)();

std::vector<HQVMODULE> g_extensions;

const char* const kDdeNames[30] = {
    "ISDDESERVERSUPPORTON", "ISDDECLIENTSUPPORTON", "ISDDESERVEROPTIONON",
    "GETCURRENTDDESERVERPOINTER", "GETCURRENTDDECLIENTPOINTER", "C_DDESERVERCREATESTRINGHANDLE",
    "C_DDESERVERPOSTADVISE", "C_DDESERVERGETCONVTOPIC", "C_DDESERVERCREATEDATAHANDLE",
    "C_DDESERVERFROMHANDLE", "C_DDESERVERADDDATA", "C_DDESERVERFREESTRINGHANDLE",
    "C_DDECLIENTCREATESTRINGHANDLE", "C_DDECLIENTCREATEDATAHANDLE", "C_DDECLIENTADDDATA",
    "C_DDECLIENTFREESTRINGHANDLE", "C_DDECLIENTFROMHANDLE", "PARSEVEXOITEMMONIKER", "DDEENABLE",
    "DDEINITIATE", "DDETERMINATE", "DDEADVISE", "DDEWARM", "DDEEXECUTE", "DDEPOKE",
    "DDEPOKEVEXOFLOATARRAYASASCII", "DDEREQUEST", "DDEREQUESTVEXOFLOATARRAY",
    "DDECHANGECLIENTDSNAMEFORCONV", "C_DDESERVERDDEINITIALIZE"};

struct Dde {
  HQVMODULE module = nullptr;
  void* (*init)() = nullptr;
  void (*exit)() = nullptr;
  void* table[30] = {};
  // This program's own user of the shared DDE count, held while bound.
  bool bound = false;
  bool onLoop = false;
} g_dde;

}  // namespace

std::string ExtensionModuleName(const std::string& entry) {
  std::string name = entry;
  if (name.find('/') != std::string::npos) return name;
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail == ".DLL") name.resize(name.size() - 4);
  }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void LoadExtensions(const std::string& profile) {
  g_extensions.assign(1, nullptr);
  auto entry = [&](int i) {
    return vexo::win::GetPrivateProfileString("Extensions", ("Extension" + std::to_string(i)).c_str(),
                                              "", profile);
  };
  int n = 0;
  while (!entry(n + 1).empty()) ++n;
  g_extensions.resize(static_cast<size_t>(n) + 1, nullptr);
  for (int i = n; i >= 1; --i) {
    std::string name = entry(i);
    if (name.empty()) break;
    g_extensions[static_cast<size_t>(i)] = QvLoadModule(ExtensionModuleName(name));
  }
  for (int i = 1; i <= n; ++i)
    if (HQVMODULE m = g_extensions[static_cast<size_t>(i)])
      if (auto init = reinterpret_cast<InitFn>(QvGetOwnProcAddress(m, "INITQVEXTENSION"))) init();
  BroadcastEntry("BINDEXTENSIONS", reinterpret_cast<void*>(&BroadcastCallback));
}

void UnloadExtensions() {
  BroadcastEntry("UNBINDEXTENSIONS", reinterpret_cast<void*>(&BroadcastCallback));
  for (size_t i = g_extensions.size(); i-- > 0;) {
    HQVMODULE m = g_extensions[i];
    if (!m) continue;
    if (auto exit = reinterpret_cast<ExitFn>(QvGetOwnProcAddress(m, "EXITQVEXTENSION"))) exit();
    QvFreeModule(m);
    g_extensions[i] = nullptr;
  }
  g_extensions.clear();
}

const std::vector<HQVMODULE>& GetExtensionHandles() { return g_extensions; }

void BroadcastEntry(const char* name, void* argument) {
  if (!name) return;
  std::string n = name;
  if (n == "BINDGEDEXTENSIONS") BINDGEDEXTENSIONS(argument);
  if (n == "UNBINDEXTENSIONS") CDynLinkLibrary::ReverseChain();
  // Collected first: a module's entry point may add to the chain.
  std::vector<void*> handles;
  for (CDynLinkLibrary* d = CDynLinkLibrary::First(); d; d = d->Next())
    if (d->Handle()) handles.push_back(d->Handle());
  for (void* h : handles)
    if (auto fn = reinterpret_cast<EntryFn>(QvGetOwnProcAddress(h, name))) fn(argument);
}

extern "C" int16_t BroadcastCallback(const char* name, void* argument) {
  BroadcastEntry(name, argument);
  return 1;
}

void BindDdeModule() {
  HQVMODULE m = QvLoadModule("qvdde");
  if (!m) return;
  g_dde.module = m;
  g_dde.init = reinterpret_cast<void* (*)()>(QvGetOwnProcAddress(m, "QVDDEINIT"));
  g_dde.exit = reinterpret_cast<void (*)()>(QvGetOwnProcAddress(m, "QVDDEEXIT"));
  if (!g_dde.init || !g_dde.exit) return;
  g_dde.init();
  // Other programs are served, and links updated, while the program waits
  // on its event loop.
  g_dde.onLoop = vexo::dde::AttachToQtLoop();
  // All or nothing: a module lacking one name leaves DDE off here, and
  // touches no other module's binding.
  for (int i = 0; i < 30; ++i) {
    g_dde.table[i] = QvGetOwnProcAddress(m, kDdeNames[i]);
    if (!g_dde.table[i]) {
      for (void*& p : g_dde.table) p = nullptr;
      return;
    }
  }
  QvAddDdeUser(1);
  g_dde.bound = true;
}

void UnbindDdeModule() {
  if (!g_dde.module) return;
  if (g_dde.exit && g_dde.init) g_dde.exit();
  if (g_dde.onLoop) vexo::dde::DetachFromQtLoop();
  if (g_dde.bound) QvRemoveDdeUser();
  QvFreeModule(g_dde.module);
  g_dde = Dde{};
}

bool IsDdeBound() { return g_dde.bound; }

void DdeFilterConversationStarts() {
  if (!g_dde.bound || !QvIsDdeLoaded()) return;
  auto clientOn = reinterpret_cast<int (*)()>(g_dde.table[1]);
  auto initialize = reinterpret_cast<unsigned (*)(uint32_t)>(g_dde.table[29]);
  if (clientOn && clientOn() && initialize) initialize(32);
}
