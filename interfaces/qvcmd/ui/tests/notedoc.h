// A small document kind of the tests' own: a note of text lines in a file
// ("VEXONOTE" and a line break, then the lines), shown and printed thirty
// lines a page. The window half's tests and the program's test extension
// both use it, until the data sheet editor brings the first real kind.
#pragma once

#include <string>
#include <vector>

#include "qvwnddoc.h"

class CQvNote : public CQvMetaDocument {
  DECLARE_SERIAL(CQvNote)
 public:
  static CQvTypeRecord typeInfo;
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  std::string GetTypePrefix() const override { return "NOTE"; }
  void Serialize(CArchive& ar) override;
  std::vector<std::string> m_lines;
};

class CQvNoteDoc : public CQvWndDocument {
  DECLARE_DYNCREATE(CQvNoteDoc)
 public:
  CQvNote* GetNote() const { return static_cast<CQvNote*>(GetMetaDoc()); }
  int16_t OnNewDocument() override;
  int16_t OnOpenDocument(const char* path) override;
  void DeleteContents() override;

 private:
  void MakeNote(const std::string& name);
};

class CQvNoteView : public CQvViewWnd {
  DECLARE_DYNCREATE(CQvNoteView)
 public:
  static constexpr int kLinesPerPage = 30;
  void OnDraw(vexo::ui::CUiDC& dc) override;
  bool OnPreparePrinting(vexo::ui::CUiPrintInfo& info) override;
  void OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) override;
};

// Registers the "Note" type and adds the note template to the program's
// templates; answers the template. Undone by UnregisterNoteKind.
CQvMultiDocTemplate* RegisterNoteKind();
void UnregisterNoteKind();
