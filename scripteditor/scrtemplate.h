// The script template: opens script and history files into script windows
// and carries the History commands, which work from every window.
#pragma once

#include <string>

#include "qvwnddoc.h"

class CQvScriptDoc;

class CQvScriptDocTemplate : public CQvMultiDocTemplate {
  DECLARE_DYNAMIC(CQvScriptDocTemplate)
 public:
  CQvScriptDocTemplate();
  ~CQvScriptDocTemplate() override;

  std::string GetKindName() const override { return "Scripts"; }
  std::string GetSettingsSection() const override { return "Scripts"; }
  CQvFrame* CreateNewFrame(CQvDocument* doc, CQvFrame* other) override;

  // Shows history entries first..last (1-based; -1 the last) in the script
  // of that name, in order or reversed; makes the script when there is
  // none. The document, or null (the prompt shown).
  CQvScriptDoc* ShowHistory(const std::string& name, bool inOrder, int first, int last);
  // History > Display...: the command's dialog, then the display.
  void DisplayHistoryDialog();
};

// The document string of scripts.
extern const char* const kScriptDocString;
