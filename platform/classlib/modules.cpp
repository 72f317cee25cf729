/*
 * Keeps the loaded modules in a linked list threaded through the objects themselves. Construction
 * puts a module at the head and destruction unlinks it, so the list owns nothing. LoadString asks
 * each module in chain order until one has the id, all under one lock.
 */
#include "modules.h"

#include <cstring>
#include <mutex>

#include "modentry.h"

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

namespace {
// Recursive, because LoadString calls a module's lookup function with the lock held, and that
// function may come back to the chain on the same thread.
std::recursive_mutex& ChainLock() {
  static std::recursive_mutex m;
  return m;
}
CDynLinkLibrary*& ChainHead() {
  static CDynLinkLibrary* head = nullptr;
  return head;
}
}  // namespace

CDynLinkLibrary::CDynLinkLibrary(std::string name, StringLookup strings, void* handle)
    : m_strName(std::move(name)), m_pfnStrings(strings), m_hModule(handle) {
  std::lock_guard<std::recursive_mutex> g(ChainLock());
  m_pNextDLL = ChainHead();
  ChainHead() = this;
}

CDynLinkLibrary::~CDynLinkLibrary() {
  std::lock_guard<std::recursive_mutex> g(ChainLock());
  // Walking the links rather than the objects lets the head be removed just like a middle entry.
  for (CDynLinkLibrary** p = &ChainHead(); *p; p = &(*p)->m_pNextDLL) {
    if (*p == this) {
      *p = m_pNextDLL;
      break;
    }
  }
}

CDynLinkLibrary* CDynLinkLibrary::First() {
  std::lock_guard<std::recursive_mutex> g(ChainLock());
  return ChainHead();
}

void CDynLinkLibrary::ReverseChain() {
  std::lock_guard<std::recursive_mutex> g(ChainLock());
  // C, B, A becomes A, B, C, so lookups then favour the oldest module; one that joins later still
  // goes to the head.
  CDynLinkLibrary* reversed = nullptr;
  for (CDynLinkLibrary* d = ChainHead(); d;) {
    CDynLinkLibrary* next = d->m_pNextDLL;
    d->m_pNextDLL = reversed;
    reversed = d;
    d = next;
  }
  ChainHead() = reversed;
}

bool CDynLinkLibrary::LoadString(unsigned id, std::string& text) {
  std::lock_guard<std::recursive_mutex> g(ChainLock());
  for (CDynLinkLibrary* d = ChainHead(); d; d = d->m_pNextDLL)
    if (d->m_pfnStrings && d->m_pfnStrings(id, text)) return true;
  return false;
}

// Does nothing without an address or a name, and drops the entry point's answer in both cases.
void QvCallBroadcastEntry(void* address, const char* name, void* argument) {
  if (!address || !name) return;
  if (std::strcmp(name, "BINDGEDEXTENSIONS") == 0)
    reinterpret_cast<QvGraphBindFn*>(address)(argument);
  else
    reinterpret_cast<QvExtensionBindFn*>(address)(argument);
}
