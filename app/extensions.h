// The extensions: modules named in the settings file's [Extensions] list,
// loaded only from the program's module directory, started in list order,
// and reached afterwards by broadcasts of named entry points through the
// chain of modules. The DDE module is bound the same way when it is there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modload.h"

// The module name of an [Extensions] entry: its file name without ".DLL"
// (any case) in lower case ("QVDED.DLL" -> "qvded"). A name with a path is
// kept as it is, and the module loader refuses it.
std::string ExtensionModuleName(const std::string& entry);

// What became of an entry of the list.
enum class ExtensionState {
  NotThere,     // no such module in the module folder: skipped without a word
  LoadFailed,   // the module is there but could not be loaded
  Loaded,       // loaded, not yet started
  NoStart,      // loaded but without INITQVEXTENSION: freed again
  StartFailed,  // its INITQVEXTENSION threw: switched off
  Started,
};
struct ExtensionStatus {
  std::string entry;  // the list's text
  ExtensionState state = ExtensionState::NotThere;
  std::string reason;  // why it is off; empty for a module started or not there
};

// Loads the list of the profile: last entry to first, then
// INITQVEXTENSION of each in list order, then BINDEXTENSIONS broadcast.
// Modules that are not there are skipped without a word; one that fails to
// load, has no start or whose start throws is switched off with its reason
// kept, and the others start as if it were not listed.
void LoadExtensions(const std::string& profile);
// The state of each entry of the list (index 0 unused).
const std::vector<ExtensionStatus>& GetExtensionStatus();
// One line for each extension that is off and why; empty when none is.
std::string DescribeExtensionFailures();
// UNBINDEXTENSIONS over the reversed chain, then EXITQVEXTENSION and the
// module freed, last to first.
void UnloadExtensions();
// The handles by list entry (index 0 unused); null where nothing loaded.
const std::vector<HQVMODULE>& GetExtensionHandles();

// Delivers the named entry point with the argument to every module of the
// chain that defines it itself; BINDGEDEXTENSIONS reaches the program first,
// UNBINDEXTENSIONS reverses the chain first (it stays reversed).
void BroadcastEntry(const char* name, void* argument);
// The routine modules are handed to broadcast through (the graph editor's
// broadcast type): answers 1.
extern "C" int16_t BroadcastCallback(const char* name, void* argument);

// The DDE module (qvdde.so): bound all or nothing when present; its start
// and stop are counted here, once for the program.
void BindDdeModule();
void UnbindDdeModule();
bool IsDdeBound();
// After Close All: with the client side on, the server is initialised
// again filtering conversation starts (the library's flag 32).
void DdeFilterConversationStarts();
