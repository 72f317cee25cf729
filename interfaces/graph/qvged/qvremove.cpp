/*
 * Removes graph objects as an undoable step and records added ones with the same machinery run
 * backwards. Add notes an object's list, index, name and drawing order; Redo removes the noted
 * objects, and Undo inserts them again and rebuilds the drawing order of each container touched.
 * The places must be noted while all the objects are still in their containers, so the callers add
 * every entry before the first Redo. The entries hold references, which keep removed objects alive
 * for as long as the record lives.
 */
#include "qvremove.h"

#include <algorithm>
#include <map>

#include "gsdoc.h"
#include "gspin.h"

IMPLEMENT_DYNAMIC(CQvRemoveObjectsRecord, CQvUndoRecord)

namespace {

// The named list of the container that holds the object, and its index
// and name there.
bool FindPlace(CQvGraphObjectContainer* container, CQvGraphDocObject* object, std::string& list,
               int16_t& index, std::string& name) {
  // The object's type may now occur twice in the copied names; that does no harm, as the search
  // stops at the first list that holds the object.
  std::vector<std::string> lists = container->GetChildTypes();
  const std::string type = object->GetTypeName();
  // The object's own type list first: that is where it is filed.
  if (!type.empty()) lists.insert(lists.begin(), type);
  for (const std::string& l : lists) {
    int16_t i = 0;
    if (container->IndexOfChild(l.c_str(), object, i)) {
      list = l;
      index = i;
      name.clear();
      container->GetChildName(l.c_str(), object, name);
      return true;
    }
  }
  return false;
}

// Counts from the head of the drawing order; an object not found there gets the number of
// children, which places it at the tail.
int OrderOf(CQvGraphObjectContainer* container, CQvObject* object) {
  const CQvObList& children = container->GetOrderedChildren();
  int i = 0;
  for (POSITION pos = children.GetHeadPosition(); pos; ++i)
    if (children.GetNext(pos) == object) return i;
  return i;
}

// Walks up the parents. An object whose ancestor is also listed leaves and returns with that
// ancestor, so an entry of its own would handle it twice.
bool IsBelow(CQvGraphDocObject* object, const std::vector<CQvGraphDocObject*>& others) {
  for (CQvAttrObject* p = object->GetParent(); p; p = p->GetParent())
    if (std::find(others.begin(), others.end(), p) != others.end()) return true;
  return false;
}

}  // namespace

CQvRemoveObjectsRecord::CQvRemoveObjectsRecord(std::string description)
    : CQvUndoRecord(std::move(description)) {}

bool CQvRemoveObjectsRecord::Add(CQvGraphDocObject* object) {
  auto* container = object ? dynamic_cast<CQvGraphObjectContainer*>(object->GetParent()) : nullptr;
  if (!container) return false;
  Entry e;
  if (!FindPlace(container, object, e.list, e.index, e.name)) return false;
  e.object = object;
  e.container = container;
  e.order = OrderOf(container, object);
  // The document is taken from the first noted object and serves the whole record, so a record is
  // meant for objects of one document.
  if (!m_doc) m_doc = object->GetDocument();
  m_entries.push_back(std::move(e));
  return true;
}

int16_t CQvRemoveObjectsRecord::Redo() {
  int16_t all = 1;
  // A failed removal does not stop the loop; the others are still tried and the result becomes 0.
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    if (!it->container->RemoveChild(it->object.get(), 1)) all = 0;
  Changed();
  return all;
}

int16_t CQvRemoveObjectsRecord::Undo() {
  // Lower indexes first: each goes back where it stood before the later
  // ones of its list were taken.
  std::vector<const Entry*> byIndex;
  for (const Entry& e : m_entries) byIndex.push_back(&e);
  // With B and D taken from A B C D, their indexes are 1 and 3. Putting B back first gives A B C,
  // and only then is 3 the right place for D.
  std::stable_sort(byIndex.begin(), byIndex.end(),
                   [](const Entry* a, const Entry* b) { return a->index < b->index; });
  int16_t all = 1;
  for (const Entry* e : byIndex)
    if (!e->container->InsertChild(e->list.c_str(), e->index, e->object.get(), e->name.c_str()))
      all = 0;
  // The drawing order as it was: the others keep theirs, the returned
  // objects take their old places among them.
  std::map<CQvGraphObjectContainer*, std::vector<const Entry*>> byContainer;
  for (const Entry& e : m_entries) byContainer[e.container.get()].push_back(&e);
  for (auto& [container, entries] : byContainer) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<CQvObject*> order;
    const CQvObList& children = container->GetOrderedChildren();
    // The children are copied first without the returned objects, because the moves further down
    // change the very list walked here.
    for (POSITION pos = children.GetHeadPosition(); pos;) {
      CQvObject* child = children.GetNext(pos);
      if (std::none_of(entries.begin(), entries.end(),
                       [child](const Entry* e) { return e->object.get() == child; }))
        order.push_back(child);
    }
    // Ascending order makes each noted place valid when its turn comes: with X and Y remaining and
    // A and B noted at 0 and 2, the steps give A X Y, then A X B Y. A place past the end is cut to
    // the tail.
    for (const Entry* e : entries)
      order.insert(order.begin() + std::min<size_t>(static_cast<size_t>(e->order), order.size()),
                   e->object.get());
    // Moving each child to the tail in turn leaves the container in exactly this sequence.
    for (CQvObject* child : order) container->MoveChildToTail(child);
  }
  Changed();
  return all;
}

bool CQvRemoveObjectsRecord::RefersTo(const CQvMetaDocument* document) const {
  return m_doc && document == m_doc.get();
}

void CQvRemoveObjectsRecord::Changed() const {
  if (!m_doc) return;
  m_doc->SetModified(1);
  m_doc->OnUpdate(0);
}

int16_t QvRemoveGraphObjects(const std::vector<CQvGraphDocObject*>& objects,
                             const char* description) {
  CQvRef<CQvRemoveObjectsRecord> record(new CQvRemoveObjectsRecord(description ? description : ""));
  for (CQvGraphDocObject* object : objects)
    if (object && !IsBelow(object, objects)) record->Add(object);
  if (!record->GetCount()) return 0;
  // Each object was found in its list just now, so each goes.
  const int16_t done = record->Redo();
  // Pushed after the removal has been carried out, so the undo list receives a step already done.
  QvPushUndoRecord(record.get());
  return done;
}

std::vector<CQvGraphDocObject*> QvSheetObjects(CQvGraphSheet* sheet) {
  std::vector<CQvGraphDocObject*> all;
  if (!sheet) return all;
  sheet->ForEachChild(
      2,
      [](CQvObject* child, void* out) -> int16_t {
        if (auto* g = dynamic_cast<CQvGraphDocObject*>(child))
          static_cast<std::vector<CQvGraphDocObject*>*>(out)->push_back(g);
        return 1;
      },
      &all);
  return all;
}

// The objects are already on the sheet, so their present places are only noted and nothing is
// executed. The list in before must have been taken before the adding; objects are compared by
// address.
int16_t QvRecordAddedGraphObjects(CQvGraphSheet* sheet, const std::vector<CQvGraphDocObject*>& before,
                                  const char* description) {
  std::vector<CQvGraphDocObject*> added;
  for (CQvGraphDocObject* object : QvSheetObjects(sheet))
    if (std::find(before.begin(), before.end(), object) == before.end()) added.push_back(object);
  CQvRef<CQvAddObjectsRecord> record(new CQvAddObjectsRecord(description ? description : ""));
  for (CQvGraphDocObject* object : added)
    if (!IsBelow(object, added)) record->Add(object);
  if (!record->GetCount()) return 0;
  QvPushUndoRecord(record.get());
  return 1;
}
