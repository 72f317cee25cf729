// The data sheet template: opens data sheet files, shows data sheets in
// windows, and lets sheets that have no window (a script made them, or their
// window was closed with the sheet kept) take part in counting, listing,
// matching a file and showing by name.
#pragma once

#include "qvwnddoc.h"

class CQvDataEdDocTemplate : public CQvMultiDocTemplate {
  DECLARE_DYNAMIC(CQvDataEdDocTemplate)
 public:
  CQvDataEdDocTemplate();
  ~CQvDataEdDocTemplate() override;

  std::string GetSettingsSection() const override { return "Data Sheets"; }
  int16_t ClaimsObject(CQvObject* object) const override;
  // Window-less sheets are listed under their names in upper case.
  void EnumDocuments(EnumFn fn, void* user) const override;
  // A sheet read fresh from its file offers to bring back its stored links;
  // a file that was open already is only shown.
  CQvDocument* OpenDocumentFile(const char* path, int16_t visible) override;
};

// Shows the window of the sheet with this name (making one for a sheet
// that has none) and activates it; 0 when no such sheet is open.
int16_t DataEdShowSheetNamed(const std::string& name);

// The document string of data sheets.
extern const char* const kDataSheetDocString;
