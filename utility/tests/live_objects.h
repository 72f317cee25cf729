// Counted objects that count how many of them are alive: an item with a list
// of its own, a list and a named collection, for the counted collections'
// archive tests and fuzz target. Include it in one source of a program.
#pragma once

#include "qvobject.h"
#include "qvyam.h"

inline int g_live = 0;

// A counted item that may carry a list of its own.
class LiveItem : public CQvObject {
  DECLARE_SERIAL(LiveItem)
 public:
  LiveItem() { ++g_live; }
  ~LiveItem() override { --g_live; }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << value;
    else ar >> value;
    list.Serialize(ar);
  }
  int32_t value = 0;
  CQvObList list;
};
IMPLEMENT_SERIAL(LiveItem, CQvObject, 0)

// A list whose instances are counted.
class LiveList : public CQvObList {
  DECLARE_SERIAL(LiveList)
 public:
  LiveList() { ++g_live; }
  ~LiveList() override { --g_live; }
};
IMPLEMENT_SERIAL(LiveList, CQvObList, 0)

// A named collection whose instances are counted.
class LiveYam : public CQvYam {
  DECLARE_SERIAL(LiveYam)
 public:
  LiveYam() { ++g_live; }
  ~LiveYam() override { --g_live; }
};
IMPLEMENT_SERIAL(LiveYam, CQvYam, 0)

