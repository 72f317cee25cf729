// The chain of program modules that take part in resource lookups: each
// module that joins adds its string table, and string lookups by id search
// the chain newest first. The same chain is what module-wide broadcasts walk.
#pragma once

#include <string>

#include "object.h"

class CDynLinkLibrary : public CObject {
  DECLARE_DYNAMIC(CDynLinkLibrary)
 public:
  // Answers true and the text when the module has a string with this id.
  using StringLookup = bool (*)(unsigned id, std::string& text);

  explicit CDynLinkLibrary(std::string name, StringLookup strings = nullptr,
                           void* handle = nullptr);
  ~CDynLinkLibrary() override;
  CDynLinkLibrary(const CDynLinkLibrary&) = delete;
  CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

  const std::string& Name() const { return m_strName; }
  void* Handle() const { return m_hModule; }
  CDynLinkLibrary* Next() const { return m_pNextDLL; }

  static CDynLinkLibrary* First();
  // Reverses the chain in place; it stays reversed.
  static void ReverseChain();
  void SetHandle(void* handle) { m_hModule = handle; }
  // Searches the chain; false when no module has the string.
  static bool LoadString(unsigned id, std::string& text);

 private:
  std::string m_strName;
  StringLookup m_pfnStrings;
  void* m_hModule;
  CDynLinkLibrary* m_pNextDLL = nullptr;
};
