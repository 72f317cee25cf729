/*
 * Loads the modules a profile lists, starts them, passes named calls on to them and takes them
 * down again. The number of a list entry is its index in both g_extensions and g_status, so the
 * two are sized together. A module whose start throws moves from g_extensions to g_switchedOff and
 * leaves the chain. BroadcastEntry goes by the handles in that chain, not by g_extensions. The DDE
 * module is held separately in g_dde, with its own bind and unbind.
 */
#include "extensions.h"

#include <cctype>
#include <filesystem>

#include "ddeqt.h"
#include "dsdde.h"
#include "dsstartup.h"
#include "exports.h"
#include "modentry.h"
#include "modules.h"
#include "profile.h"
#include "qvinit.h"

namespace {

std::vector<HQVMODULE> g_extensions;
// Left alone by UnloadExtensions, so the states and reasons can still be read when the handles are
// gone.
std::vector<ExtensionStatus> g_status;
// Modules switched off after a failed start: kept loaded (what the start
// left may still point into them) until every other module has stopped.
std::vector<HQVMODULE> g_switchedOff;

// Rethrows the stored exception to get at its text; one not derived from std::exception gets the
// general wording at the end. The pointer must not be null.
std::string ExceptionReason(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "an exception of an unknown kind";
}

// No broadcast reaches a module that is off: its nodes in the chain lose
// their handle.
void TakeOffChain(HQVMODULE module) {
  const std::string path = QvModulePath(module);
  for (CDynLinkLibrary* d = CDynLinkLibrary::First(); d; d = d->Next())
    if (d->Handle()) {
      // Nodes are matched by the file on disk, not by handle value. A path that cannot be examined
      // sets ec instead of throwing and counts as no match.
      std::error_code ec;
      if (std::filesystem::equivalent(QvModulePath(d->Handle()), path, ec)) d->SetHandle(nullptr);
    }
}

void StartExtension(size_t i) {
  HQVMODULE m = g_extensions[i];
  ExtensionStatus& st = g_status[i];
  auto* start = reinterpret_cast<QvExtensionStartFn*>(QvGetOwnProcAddress(m, "INITQVEXTENSION"));
  if (!start) {
    st.state = ExtensionState::NoStart;
    st.reason = "the module has no entry point INITQVEXTENSION";
    // None of its start code has run, so it can be freed at once, unlike a module whose start
    // threw.
    QvFreeModule(m);
    g_extensions[i] = nullptr;
    return;
  }
  try {
    start();
    st.state = ExtensionState::Started;
  } catch (...) {
    st.state = ExtensionState::StartFailed;
    st.reason = "its start failed: " + ExceptionReason(std::current_exception());
    // Done before LoadExtensions broadcasts BINDEXTENSIONS, which would otherwise still reach the
    // failed module.
    TakeOffChain(m);
    g_switchedOff.push_back(m);
    g_extensions[i] = nullptr;
  }
}

// Filled step by step by BindDdeModule, so it may stay half filled; module, onLoop and bound each
// tell UnbindDdeModule what there is to undo.
struct Dde {
  HQVMODULE module = nullptr;
  int (*init)() = nullptr;
  void (*exit)() = nullptr;
  vexo::datasys::DdeEntryTable table;
  // This program's own user of the shared DDE count, held while bound.
  bool bound = false;
  bool onLoop = false;
} g_dde;

}  // namespace

std::string ExtensionModuleName(const std::string& entry) {
  std::string name = entry;
  if (name.find('/') != std::string::npos) return name;
  // Longer than four characters, so an entry that is just ".DLL" is not cut to an empty name.
  if (name.size() > 4) {
    std::string tail = name.substr(name.size() - 4);
    // The cast is needed because toupper takes unsigned char values; a negative char would be out
    // of its range.
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail == ".DLL") name.resize(name.size() - 4);
  }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void LoadExtensions(const std::string& profile) {
  g_extensions.assign(1, nullptr);
  g_status.assign(1, ExtensionStatus{});
  auto entry = [&](int i) {
    return vexo::win::GetPrivateProfileString("Extensions", ("Extension" + std::to_string(i)).c_str(),
                                              "", profile);
  };
  // Counting stops at the first number that is missing: with Extension1, Extension2 and
  // Extension4, n is 2 and the fourth is not read.
  int n = 0;
  while (!entry(n + 1).empty()) ++n;
  g_extensions.resize(static_cast<size_t>(n) + 1, nullptr);
  g_status.resize(static_cast<size_t>(n) + 1, ExtensionStatus{});
  for (int i = n; i >= 1; --i) {
    std::string name = entry(i);
    if (name.empty()) break;
    ExtensionStatus& st = g_status[static_cast<size_t>(i)];
    st.entry = name;
    std::string module = ExtensionModuleName(name);
    // A module that is not there is no failure: the list may name modules
    // this installation does not have.
    if (QvModuleFile(module).empty()) continue;
    if (HQVMODULE m = QvLoadModule(module)) {
      g_extensions[static_cast<size_t>(i)] = m;
      st.state = ExtensionState::Loaded;
    } else {
      st.state = ExtensionState::LoadFailed;
      st.reason = "the module could not be loaded: " + QvModuleError();
    }
  }
  // Starts begin only after the loading loop is over, so a start can already find modules listed
  // after its own.
  for (size_t i = 1; i < g_extensions.size(); ++i)
    if (g_extensions[i]) StartExtension(i);
  BroadcastEntry("BINDEXTENSIONS", reinterpret_cast<void*>(&BroadcastCallback));
}

void UnloadExtensions() {
  // Sent while the modules are still loaded, since the receivers run their own code for it.
  BroadcastEntry("UNBINDEXTENSIONS", reinterpret_cast<void*>(&BroadcastCallback));
  // The test comes before the decrement: from size 4 the body sees 3, 2, 1 and 0, and the unsigned
  // index is not used below zero.
  for (size_t i = g_extensions.size(); i-- > 0;) {
    HQVMODULE m = g_extensions[i];
    if (!m) continue;
    if (auto* stop = reinterpret_cast<QvExtensionStopFn*>(QvGetOwnProcAddress(m, "EXITQVEXTENSION")))
      stop();
    QvFreeModule(m);
    // Cleared at once, so that the stop of a module handled later finds no freed handle through
    // GetExtensionHandles.
    g_extensions[i] = nullptr;
  }
  g_extensions.clear();
  for (HQVMODULE m : g_switchedOff) QvFreeModule(m);
  g_switchedOff.clear();
}

const std::vector<ExtensionStatus>& GetExtensionStatus() { return g_status; }

// Goes by the reason, not the state, so an entry whose module is not there adds no line.
std::string DescribeExtensionFailures() {
  std::string text;
  for (const ExtensionStatus& st : g_status)
    if (!st.reason.empty()) text += "The extension " + st.entry + " is switched off: " + st.reason + ".\n";
  return text;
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
    QvCallBroadcastEntry(QvGetOwnProcAddress(h, name), name, argument);
}

extern "C" int16_t BroadcastCallback(const char* name, void* argument) {
  BroadcastEntry(name, argument);
  return 1;
}

void BindDdeModule() {
  HQVMODULE m = QvLoadModule("qvdde");
  if (!m) return;
  // Recorded before the checks that can return early, so UnbindDdeModule frees the module in those
  // cases too.
  g_dde.module = m;
  g_dde.init = reinterpret_cast<int (*)()>(QvGetOwnProcAddress(m, "QVDDEINIT"));
  g_dde.exit = reinterpret_cast<void (*)()>(QvGetOwnProcAddress(m, "QVDDEEXIT"));
  // Without an exit routine the start could not be undone, so init is not run either.
  if (!g_dde.init || !g_dde.exit) return;
  g_dde.init();
  // Other programs are served, and links updated, while the program waits
  // on its event loop.
  g_dde.onLoop = vexo::dde::AttachToQtLoop();
  // All or nothing: a module lacking one name leaves DDE off here, and
  // touches no other module's binding.
  if (!g_dde.table.Bind([m](const char* name) { return QvGetOwnProcAddress(m, name); })) return;
  // Counted only with a complete table; bound remembers it, so that unbinding gives back exactly
  // this one user.
  QvAddDdeUser(1);
  g_dde.bound = true;
}

void UnbindDdeModule() {
  if (!g_dde.module) return;
  // The same two pointers decided whether init ran, so exit runs only after an init.
  if (g_dde.exit && g_dde.init) g_dde.exit();
  if (g_dde.onLoop) vexo::dde::DetachFromQtLoop();
  if (g_dde.bound) QvRemoveDdeUser();
  // Freed after exit has run, because that code lives in the module. The reset below makes a
  // second call return at once.
  QvFreeModule(g_dde.module);
  g_dde = Dde{};
}

bool IsDdeBound() { return g_dde.bound; }

void DdeFilterConversationStarts() {
  if (!g_dde.bound || !QvIsDdeLoaded()) return;
  auto clientOn = reinterpret_cast<vexo::datasys::DdeIsClientSupportOnFn>(
      g_dde.table[vexo::datasys::kIsDdeClientSupportOn]);
  auto initialize = reinterpret_cast<vexo::datasys::DdeServerInitializeFn>(
      g_dde.table[vexo::datasys::kServerDdeInitialize]);
  if (clientOn && clientOn() && initialize) initialize(32);
}
