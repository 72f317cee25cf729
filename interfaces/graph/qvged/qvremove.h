// Graph objects taken off a graph sheet as one undoable step: each object
// leaves its container (a graph or the sheet) and is kept, with all its
// attributes and the data it is bound to, by the undo record; undo puts
// every object back into the same list, at the same index and under the
// same name, and in the same drawing order; redo takes them off again.
#pragma once

#include <string>
#include <vector>

#include "gsobject.h"
#include "qvcommand.h"

class CQvGraphDocument;
class CQvGraphSheet;

class CQvRemoveObjectsRecord : public CQvUndoRecord {
  DECLARE_DYNAMIC(CQvRemoveObjectsRecord)
 public:
  explicit CQvRemoveObjectsRecord(std::string description);
  // Notes where the object stands now; false when it is in no list of its
  // container (nothing that could be put back).
  bool Add(CQvGraphDocObject* object);
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // Takes the noted objects off (the last noted first); 1 when all went.
  int16_t Redo() override;
  // Puts them back (the first noted first, so indexes are as they were).
  int16_t Undo() override;
  bool RefersTo(const CQvMetaDocument* document) const override;

 private:
  struct Entry {
    CQvRef<CQvGraphDocObject> object;
    CQvRef<CQvGraphObjectContainer> container;
    std::string list, name;
    int16_t index = 0;
    int order = 0;  // place in the container's drawing order, from the head
  };
  void Changed() const;
  std::vector<Entry> m_entries;
  CQvRef<CQvGraphDocument> m_doc;
};

// Takes the objects off their sheet as one undo step described by the
// text; 1 when at least one was taken. Objects below another of the list
// go with it and are not noted twice.
int16_t QvRemoveGraphObjects(const std::vector<CQvGraphDocObject*>& objects,
                             const char* description);

// Graph objects just put on a sheet, as one undoable step: undo takes them
// off, redo puts them back where they were put.
class CQvAddObjectsRecord : public CQvRemoveObjectsRecord {
 public:
  using CQvRemoveObjectsRecord::CQvRemoveObjectsRecord;
  int16_t Undo() override { return CQvRemoveObjectsRecord::Redo(); }
  int16_t Redo() override { return CQvRemoveObjectsRecord::Undo(); }
};

// The graph objects of a sheet down to the plots of its graphs, in their
// lists' order.
std::vector<CQvGraphDocObject*> QvSheetObjects(CQvGraphSheet* sheet);
// Notes the objects of the sheet that are not among `before` (a graph
// with its axes and plots counts once) as one undo step described by the
// text; 1 when there was one.
int16_t QvRecordAddedGraphObjects(CQvGraphSheet* sheet, const std::vector<CQvGraphDocObject*>& before,
                                  const char* description);
