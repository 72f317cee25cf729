// Start and stop of the data system, counted so that every module that uses
// it may start it; the column types, the keywords, the block size and the
// run-time binding of the DDE module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQvTypeRecord;

extern "C" {
// Only the first start does the work. A start that fails raises its
// exception and leaves the data system not started, so a later start tries
// again.
int QVDATASYSINIT();
// Only the stop that matches the first start undoes it; a stop without a
// start does nothing.
void QVDATASYSEXIT();
// Keeps the graph editor's command binding registry; answers it.
void* BINDGEDEXTENSIONS(void* registry);
}

namespace vexo::datasys {

int GetStartupCount();

// The column and row keywords, read from the library's strings at start-up
// and emptied at the last stop.
struct DSKeywords {
  std::string current, all, end, autoWord;
};
const DSKeywords& GetKeywords();

// The framework types whose objects are columns, in the framework's order,
// and the one for numeric columns that new sheets start with.
const std::vector<CQvTypeRecord*>& GetColumnTypes();
CQvTypeRecord* GetDefaultColumnType();
// The column type of a data type letter ('F', 'S'); null when none.
CQvTypeRecord* FindColumnType(char letter);

void* GetGraphCommandRegistry();

// The DDE module's entry points, in binding order; all null unless every
// one of them was bound.
enum DdeEntry : int {
  kIsDdeServerSupportOn, kIsDdeClientSupportOn, kIsDdeServerOptionOn, kGetCurrentDdeServerPointer,
  kGetCurrentDdeClientPointer, kServerCreateStringHandle, kServerPostAdvise, kServerGetConvTopic,
  kServerCreateDataHandle, kServerFromHandle, kServerAddData, kServerFreeStringHandle,
  kClientCreateStringHandle, kClientCreateDataHandle, kClientAddData, kClientFreeStringHandle,
  kClientFromHandle, kParseVexoItemMoniker, kDdeEnable, kDdeInitiate, kDdeTerminate, kDdeAdvise,
  kDdeWarm, kDdeExecute, kDdePoke, kDdePokeVexoFloatArrayAsAscii, kDdeRequest,
  kDdeRequestVexoFloatArray, kDdeChangeClientDsNameForConv, kServerDdeInitialize,
  kDdeEntryCount
};
extern const char* const kDdeEntryNames[kDdeEntryCount];

// One module's binding of the DDE module: the program, the data system and
// the data sheet editor each bind the same names in the same order, through
// their own loader.
struct DdeEntryTable {
  void* entries[kDdeEntryCount] = {};
  void* operator[](DdeEntry e) const { return entries[e]; }
  // Looks every name up in binding order; a name that is missing leaves the
  // whole table empty and answers false.
  template <class Lookup>
  bool Bind(Lookup lookup) {
    for (int i = 0; i < kDdeEntryCount; ++i) {
      entries[i] = lookup(kDdeEntryNames[i]);
      if (!entries[i]) {
        Clear();
        return false;
      }
    }
    return true;
  }
  void Clear() {
    for (void*& e : entries) e = nullptr;
  }
};
// Null when DDE is off (no module, an incomplete one, or no DDE users).
void* GetDdeEntry(DdeEntry entry);

}  // namespace vexo::datasys
