// Verbs run on the items that graph sheet objects keep: here the program's
// own items (the picture a picture overlay holds). Documents of other
// programs embedded in a sheet, and verbs that open them in those
// programs, do not exist on Linux.
#pragma once

#include <cstdint>

class QWidget;

enum : int32_t {
  QV_VERB_PRIMARY = 0,  // what a double click does
  QV_VERB_SHOW = -1,
  QV_VERB_OPEN = -2,    // in a window of its own
  QV_VERB_HIDE = -3,
};

// Item kinds: an embedded document, a link, a static picture (which no
// verb opens).
enum : int16_t { QV_ITEM_EMBEDDED = 1, QV_ITEM_LINK = 2, QV_ITEM_STATIC = 3 };

// What a view offers the items it opens: the window they open over.
class CQvItemSite {
 public:
  virtual ~CQvItemSite() = default;
  virtual QWidget* GetSiteWindow() = 0;
};

class CQvVerbItem {
 public:
  virtual ~CQvVerbItem() = default;
  virtual int16_t GetItemType() const = 0;
  // 1 when the item ran the verb; 0 for a verb it does not know.
  virtual int16_t DoVerb(int32_t verb, CQvItemSite* site) = 0;
};

// Runs the verb on the item for the view's site; 0 without an item or for
// a verb the item does not run.
int16_t QvDoItemVerb(int32_t verb, CQvItemSite* site, int32_t reserved, CQvVerbItem* item);
