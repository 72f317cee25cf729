// The window document of a graph sheet, as the graph sheet template makes
// it: the graph sheet part (its file, items, data links and partner state,
// gsgraphdoc.h) on the window layer's document, which asks before it is
// discarded, asks for file names and prints through its first view.
#pragma once

#include "gsgraphdoc.h"
#include "qvwnddoc.h"

class CGraphDoc : public CGraphDocOf<CQvWndDocument> {
  DECLARE_DYNCREATE(CGraphDoc)
 public:
  CGraphDoc() = default;
};
