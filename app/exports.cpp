/*
 * Gives loaded modules C entry points into the program and keeps their fixed tables. The tables
 * form one binary tree, ordered by table id and then base index and linked through the callers'
 * own records, with g_root at its top. QvTableRecordInit hangs a record into the tree,
 * QvTableLookup descends to a single element, and the iterator functions walk the records of one
 * table in order. The tree is not rebalanced, so its depth depends on the order of registration.
 */
#include "exports.h"

#include "qvdocument.h"
#include "qvobject.h"

namespace {
void* g_bindings = nullptr;
QV_TABLE_RECORD* g_root = nullptr;

// Table id counts before base index: (4, 90) sorts before (5, 10), and that before (5, 20). Equal
// keys are not less, so a duplicate goes to the right of the earlier record.
bool KeyLess(uint16_t id, uint16_t base, const QV_TABLE_RECORD* r) {
  return id < r->tableId || (id == r->tableId && base < r->baseIndex);
}

QV_TABLE_RECORD* Leftmost(QV_TABLE_RECORD* r) {
  while (r && r->left) r = r->left;
  return r;
}

// The next record of the in-order walk after r (the first when r is null).
QV_TABLE_RECORD* Successor(QV_TABLE_RECORD* r) {
  if (!r) return Leftmost(g_root);
  if (r->right) return Leftmost(r->right);
  QV_TABLE_RECORD* p = r->parent;
  // With no right subtree, the next record is the first ancestor reached from its left side.
  // Climbing out of the last record ends at the root's null parent.
  while (p && r == p->right) {
    r = p;
    p = p->parent;
  }
  return p;
}

int MoveToRecord(QV_TABLE_ITERATOR* it) {
  QV_TABLE_RECORD* r = it->current;
  do {
    r = Successor(r);
  } while (r && r->tableId != it->tableId);
  // Null once the table has no further record; QvTableIteratorNext then keeps answering 0 until
  // the iterator is started again.
  it->current = r;
  it->position = 0;
  return r ? 1 : 0;
}
}  // namespace

extern "C" void* BINDGEDEXTENSIONS(void* registry) {
  g_bindings = registry;
  return registry;
}

void* GetCommandBindingRegistry() { return g_bindings; }

extern "C" CQvDocTemplate* QVAPPGETDOCTEMPLATE(void* key) {
  return QvFindTemplateForObject(static_cast<CQvObject*>(key));
}

// A template that claims key but cannot show the named document does not end the search; the next
// one that claims it is tried.
extern "C" int QvAppCommandRouter(void* key, const char* name, int16_t a, int16_t b) {
  for (CQvDocTemplate* t : QvGetDocTemplates())
    if (t->ClaimsObject(static_cast<CQvObject*>(key)) && t->ShowDocumentNamed(name, a, b)) return 1;
  return 0;
}

extern "C" int32_t QvAppUnknownAddRef(CQvUnknown* object) { return QvInterfaceAddRef(object); }
extern "C" int32_t QvAppUnknownRelease(CQvUnknown* object) { return QvInterfaceRelease(object); }
extern "C" int QvAppReservedZero() { return 0; }

// ---------------------------------------------------------------- fixed tables

extern "C" QV_TABLE_RECORD* QvTableRecordInit(QV_TABLE_RECORD* record, uint16_t tableId,
                                              uint16_t baseIndex, void* array, uint16_t count,
                                              uint16_t elementSize, uint16_t offset) {
  if (!record) return nullptr;
  *record = QV_TABLE_RECORD{nullptr, nullptr, nullptr, tableId, baseIndex,
                            array,   count,   elementSize, offset};
  // Points at the child pointer to be filled, so an empty tree needs no case of its own: link is
  // then still g_root.
  QV_TABLE_RECORD** link = &g_root;
  QV_TABLE_RECORD* parent = nullptr;
  while (*link) {
    parent = *link;
    link = KeyLess(tableId, baseIndex, parent) ? &parent->left : &parent->right;
  }
  *link = record;
  record->parent = parent;
  return record;
}

extern "C" void* QvTableLookup(uint16_t tableId, uint16_t index) {
  for (QV_TABLE_RECORD* r = g_root; r;) {
    if (r->tableId == tableId) {
      // The unsigned 16-bit difference checks both ends in one comparison. With base 100 and count
      // 10, index 105 gives 5 and is found, while 99 wraps to 65535 and fails.
      auto d = static_cast<uint16_t>(index - r->baseIndex);
      if (d < r->count)
        return static_cast<char*>(r->array) + static_cast<size_t>(d) * r->elementSize + r->offset;
      r = r->baseIndex > index ? r->left : r->right;
    } else {
      r = r->tableId > tableId ? r->left : r->right;
    }
  }
  return nullptr;
}

extern "C" QV_TABLE_ITERATOR* QvTableIteratorInit(QV_TABLE_ITERATOR* it, uint16_t tableId) {
  if (!it) return nullptr;
  // The answer is dropped: for a table without records current stays null, and the address
  // function then answers null.
  QvTableIteratorStart(it, tableId);
  return it;
}

extern "C" int QvTableIteratorStart(QV_TABLE_ITERATOR* it, uint16_t tableId) {
  if (!it) return 0;
  it->tableId = tableId;
  it->position = 0;
  it->current = nullptr;
  return MoveToRecord(it);
}

extern "C" QV_TABLE_ITERATOR* QvTableIteratorClear(QV_TABLE_ITERATOR* it) {
  if (it) it->current = nullptr;
  return it;
}

extern "C" void* QvTableIteratorAddress(const QV_TABLE_ITERATOR* it) {
  if (!it || !it->current || !it->current->array) return nullptr;
  const QV_TABLE_RECORD* r = it->current;
  return static_cast<char*>(r->array) + static_cast<size_t>(it->position) * r->elementSize +
         r->offset;
}

extern "C" uint16_t QvTableIteratorIndex(const QV_TABLE_ITERATOR* it) {
  if (!it || !it->current) return 0;
  return static_cast<uint16_t>(it->current->baseIndex + it->position);
}

extern "C" int QvTableIteratorNext(QV_TABLE_ITERATOR* it) {
  if (!it || !it->current) return 0;
  // With count 3 the positions run 0, 1, 2, and the next step moves to the table's next record.
  // The sum is an int, so it cannot wrap.
  if (it->position + 1 < it->current->count) {
    ++it->position;
    return 1;
  }
  return MoveToRecord(it);
}

// The records are the callers' storage and are not touched; they keep their old links until they
// are initialised again.
void QvTableRegistryReset() { g_root = nullptr; }
