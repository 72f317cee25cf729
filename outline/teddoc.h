// The outline window: its template (made on request, never among the
// program's templates), a document that holds nothing and tells the
// framework that the outline is open, and a frame with an empty document
// tool bar.
#pragma once

#include "qvwnddoc.h"

class CQvToolEdDocTemplate : public CQvMultiDocTemplate {
  DECLARE_DYNAMIC(CQvToolEdDocTemplate)
 public:
  CQvToolEdDocTemplate();
  ~CQvToolEdDocTemplate() override;
  // A new outline document in its frame; visible: at the left third of the
  // main window's client area, full height. Null when it cannot be made
  // (reported, nothing left behind).
  CQvDocument* OpenDocumentFile(const char* path, int16_t visible) override;
};

class CQvToolEdDoc : public CQvWndDocument {
  DECLARE_DYNCREATE(CQvToolEdDoc)
 public:
  CQvToolEdDoc();
  ~CQvToolEdDoc() override;
  // It stores nothing and has nothing to save.
  void Serialize(CArchive& ar) override {}
  int16_t IsModified() const override { return 0; }
  void SetModifiedFlag(int16_t) override {}
  std::string GetTypeName() const override { return std::string(); }
};

class CQvToolEdFrameState : public CQvFrameState {
 public:
  int16_t MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                   int16_t* count) override;
};

class CQvToolEdFrame : public CQvChildFrame {
  DECLARE_DYNCREATE(CQvToolEdFrame)
 public:
  CQvToolEdFrame();
};

// The open outline document, or null (what the framework's outline finder
// answers).
CQvToolEdDoc* QvGetOutlineDocument();
// The singleton template: made on request (again once its outline document
// has gone), dropped when the module exits.
CQvToolEdDocTemplate* QvOutlineTemplate(bool create);
void QvDropOutlineTemplate();
