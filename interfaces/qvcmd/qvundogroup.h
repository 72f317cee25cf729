// Two framework services that dialogs built from several pages need: one
// undo step for everything an OK changes, and the registered types to ask
// for their pages.
#pragma once

#include <string>
#include <vector>

class CQvTypeRecord;

// While one is alive, the records pushed on the undo list go into one
// record instead, pushed when the outermost group ends: a dialog whose OK
// changes several objects through several paths is undone in one step.
// Code that can hand its changes a context, or must be able to take them
// back, uses CQvEditContext instead (the rule is in the folder's README).
class CQvUndoGroup {
 public:
  explicit CQvUndoGroup(std::string description = {});
  ~CQvUndoGroup();
  CQvUndoGroup(const CQvUndoGroup&) = delete;
  CQvUndoGroup& operator=(const CQvUndoGroup&) = delete;
};

// Every registered type, in registration order.
std::vector<CQvTypeRecord*> QvGetRegisteredTypes();
