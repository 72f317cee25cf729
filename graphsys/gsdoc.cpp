/*
 * Implements the graph document as a shell around one sheet container: child lookups and
 * insertions go to the sheet, reordering to the object's own parent. A change is announced to the
 * observers at once while updates are delivered; otherwise it becomes a CQvNotice in m_pending,
 * and SetUpdatesOn replays that list from its head when delivery comes on. The sheet points back
 * at the document as its parent, so code that swaps or drops the sheet must also set or clear that
 * pointer.
 */
#include "gsdoc.h"

#include "gsaxis.h"
#include "gsdata.h"
#include "gsgraphdoc.h"
#include "gsitem.h"
#include "gspin.h"
#include "gsplot.h"
#include "gstransfer.h"
#include "gsview.h"
#include "qvexcept.h"

IMPLEMENT_SERIAL(CQvGraphDocument, CQvMetaDocument, 0)

namespace {

// A change notice held back while updates are off. The object is kept by
// its framework reference: one that is gone by the replay is skipped.
class CQvNotice : public CQvObject {
 public:
  enum Kind { objectChange, attributeChange, plotRefresh };
  CQvNotice(Kind kind, CQvObject* object, uint16_t hint)
      : m_kind(kind), m_hint(hint), m_dwRef(RefOf(object)) {}
  // Attribute and plot notices go back through the document's own methods, while an object change
  // is announced directly. An attribute's value is therefore read at the replay: one set to 2 and
  // then to 3 while updates are off gives two notices that both carry 3.
  void Replay(CQvGraphDocument* doc) {
    CQvAttrObject* object = QvObjectFromReference(m_dwRef);
    if (!object) return;
    switch (m_kind) {
      case objectChange: QvNotifyObjectChanged(object, object, QV_NOTIFY_CHANGED); break;
      case attributeChange: doc->NotifyChange(m_hint, object); break;
      case plotRefresh: doc->RefreshPlot(object); break;
    }
  }

 private:
  static uint32_t RefOf(CQvObject* object) {
    auto* a = dynamic_cast<CQvAttrObject*>(object);
    return a ? a->GetReference() : 0;
  }
  Kind m_kind;
  uint16_t m_hint;
  uint32_t m_dwRef;
};

// Returns a sheet on which the caller holds no reference yet, whichever way it was made, so it
// belongs in a CQvRef at once. A factory that answers 0 or leaves the pointer null leads to a
// plain CQvGraphSheet.
CQvGraphSheet* NewSheet() {
  CQvGraphSheet* sheet = nullptr;
  if (CreateGraphSheet(&sheet) && sheet) {
    // The factory handed it over counted.
    sheet->DecRef();
    return sheet;
  }
  return new CQvGraphSheet;
}

}  // namespace

CQvGraphDocument::CQvGraphDocument() = default;

CQvGraphDocument::CQvGraphDocument(const CQvGraphDocument& other) : CQvMetaDocument(other) {
  m_sheet = NewSheet();
  m_sheet->StoreParent(this);
}

CQvGraphDocument::~CQvGraphDocument() {
  m_pending = nullptr;
  // Others may still hold a reference to the sheet, which must not point at a destroyed document.
  if (m_sheet) m_sheet->StoreParent(nullptr);
  m_sheet = nullptr;
}

void CQvGraphDocument::Serialize(CArchive& ar) {
  // The tree below names this object; while it loads, nothing it lets go
  // of may destroy it under the archive.
  QvPin pin(ar.IsLoading() ? this : nullptr);
  CQvMetaDocument::Serialize(ar);
  if (ar.IsStoring()) {
    ar << static_cast<const CObject*>(m_sheet.get());
    return;
  }
  // Read before m_sheet is touched: if the archive throws here, the document still has its former
  // sheet.
  auto* sheet = static_cast<CQvGraphSheet*>(ar.ReadFinishedObject(RUNTIME_CLASS(CQvGraphSheet)));
  CQvRef<CQvGraphSheet> old = std::move(m_sheet);
  m_sheet = sheet;
  if (m_sheet) m_sheet->StoreParent(this);
  // The old sheet lets go of the document only when it is another object; for the same one this
  // would undo the StoreParent just above.
  if (old && old.get() != m_sheet.get()) old->StoreParent(nullptr);
}

CQvGraphDocument* CQvGraphDocument::CreateInstance() const { return new CQvGraphDocument; }

void CQvGraphDocument::CopyFrom(CQvObject* source) {
  auto* src = dynamic_cast<CQvGraphDocument*>(source);
  if (!src) QvThrowInternalError("a graph document copied from an object that is no graph document");
  CQvObject::OnCopy(source);
  if (!src->m_sheet) return;
  CQvRef<CQvGraphSheet> copy(dynamic_cast<CQvGraphSheet*>(src->m_sheet->Duplicate()));
  if (!copy) return;
  SetSheetContainer(copy.get());
  // SetSheetContainer does not set the new sheet's parent, so this has to follow it.
  copy->StoreParent(this);
}

void CQvGraphDocument::EnsureSheet() {
  if (m_sheet) return;
  m_sheet = NewSheet();
  m_sheet->StoreParent(this);
}

void CQvGraphDocument::AttachDocument(CQvDocument* document) {
  SetDocument(document);
  try {
    EnsureSheet();
  } catch (CException& e) {
    QvReportException(&e, -1, -1);
    throw;
  }
}

void CQvGraphDocument::SetSheetContainer(CQvGraphSheet* sheet) {
  // The local reference keeps the old sheet alive through the swap, even when sheet is the very
  // one already held. Below, only a sheet that still names this document loses its parent; one
  // taken over by another owner is left alone.
  CQvRef<CQvGraphSheet> old = std::move(m_sheet);
  m_sheet = sheet;
  if (old && old.get() != m_sheet.get() && old->GetParent() == this) old->StoreParent(nullptr);
}

CQvGraphEditor* CQvGraphDocument::GetActiveEditor() const {
  return GetObservers().empty() ? nullptr : dynamic_cast<CQvGraphEditor*>(GetObservers().front());
}

// ---------------------------------------------------------------- change notices

int16_t CQvGraphDocument::OnUpdate(uint32_t hint) {
  if (!CQvMetaDocument::OnUpdate(hint)) return 0;
  if (m_sheet) m_sheet->UpdateCoordSystem();
  UpdateViews(0, nullptr);
  return 1;
}

void CQvGraphDocument::Queue(CQvObject* record) {
  if (!m_pending) m_pending = new CQvObList(10);
  m_pending->AddTail(record);
}

int16_t CQvGraphDocument::NotifyObjectChange(CQvObject* object) {
  if (QvAreUpdatesDelivered()) QvNotifyObjectChanged(object, object, QV_NOTIFY_CHANGED);
  else Queue(new CQvNotice(CQvNotice::objectChange, object, 0));
  return 1;
}

int16_t CQvGraphDocument::NotifyChange(uint16_t hint, CQvObject* object) {
  if (!QvAreUpdatesDelivered()) {
    Queue(new CQvNotice(CQvNotice::attributeChange, object, hint));
    return 1;
  }
  auto* a = dynamic_cast<CQvAttrObject*>(object);
  if (!a) return 1;
  // A registered attribute makes its own kind of value, and an id without a description gets a
  // plain CQvAttrValue. Either is filled from the object now, so observers get its present state.
  CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(hint));
  CQvRef<CQvAttrValue> value(info ? info->NewValue() : new CQvAttrValue(hint));
  value->GetFrom(a);
  QvNotifyChanged(object, value.get());
  return 1;
}

int16_t CQvGraphDocument::SetUpdatesOn(int16_t on) {
  // The state is read back from the framework instead of being taken from on, so the replay runs
  // only when delivery really went from off to on.
  const int16_t before = QvAreUpdatesDelivered();
  QvSetUpdatesDelivered(on);
  const int16_t after = QvAreUpdatesDelivered();
  if (!before && after && m_pending) {
    // An observer may release the document during the replay; the pin keeps it alive until the
    // loop ends.
    QvPin pin(this);
    try {
      while (m_pending && !m_pending->IsEmpty()) {
        // The reference keeps the record alive once it has left the list. It is removed before its
        // replay, so one that throws is not tried again, while those behind it stay queued.
        CQvRef<CQvObject> head(m_pending->GetHead());
        m_pending->RemoveHead();
        if (auto* notice = dynamic_cast<CQvNotice*>(head.get())) notice->Replay(this);
      }
    } catch (CException& e) {
      QvReportException(&e, -1, -1);
      throw;
    }
  }
  return after;
}

int16_t CQvGraphDocument::RefreshPlot(CQvObject* plot) {
  auto* p = dynamic_cast<CQvGraphDataObject*>(plot);
  if (!p) return 0;
  if (!QvAreUpdatesDelivered() || AreViewUpdatesHeld()) {
    try {
      // A failure to queue is reported here and not passed on; the caller still gets 1.
      Queue(new CQvNotice(CQvNotice::plotRefresh, plot, 0));
    } catch (CException& e) {
      QvReportException(&e, -1, -1);
    }
    return 1;
  }
  p->OnDataChanged();
  return 1;
}

// ---------------------------------------------------------------- the tree announced

int16_t CQvGraphDocument::AnnounceChildAdded(CQvObject* object) {
  auto* g = dynamic_cast<CQvGraphDocObject*>(object);
  if (!g) return 1;
  QvPin pin(object);
  // The sheet is excepted because it would otherwise become its own parent. The parent is set
  // before the coordinate update and the notice, so that both find it in place.
  if (!g->GetParent() && m_sheet && g != m_sheet.get()) g->StoreParent(m_sheet.get());
  g->UpdateCoordSystem();
  Notify(object, QV_NOTIFY_CHILD_ADDED, object);
  // Children come after their container's own notice, so an observer knows a parent before its
  // children. A graph holding one axis gives graph, axis here, and axis, graph in
  // AnnounceChildRemoved.
  if (auto* c = dynamic_cast<CQvGraphObjectContainer*>(object))
    c->ForEachDirectChild(
        1,
        [](CQvObject* child, void* doc) -> int16_t {
          return static_cast<CQvGraphDocument*>(doc)->AnnounceChildAdded(child);
        },
        this);
  return 1;
}

int16_t CQvGraphDocument::AnnounceChildRemoved(CQvObject* object) {
  auto* g = dynamic_cast<CQvGraphDocObject*>(object);
  if (!g) return 1;
  // Observers may drop their references on hearing the notice, and the object is used after it.
  QvPin pin(object);
  if (auto* c = dynamic_cast<CQvGraphObjectContainer*>(object))
    c->ForEachDirectChild(
        0,
        [](CQvObject* child, void* doc) -> int16_t {
          return static_cast<CQvGraphDocument*>(doc)->AnnounceChildRemoved(child);
        },
        this);
  Notify(object, QV_NOTIFY_CHILD_REMOVED, object);
  // The coordinates of whatever stood on the axis follow it.
  if (dynamic_cast<CQvGraphAxisObject*>(object))
    if (auto* parent = dynamic_cast<CQvGraphDocObject*>(g->GetParent()))
      parent->UpdateCoordSystem();
  return 1;
}

// ---------------------------------------------------------------- order

namespace {
// The parent container makes the move through op, and the notice goes out only when op answers
// nonzero. An object whose parent is no container, such as the sheet under its document, cannot be
// moved and gives 0.
template <class Op>
int16_t Reorder(CQvGraphDocument* doc, CQvObject* object, Op op) {
  auto* g = dynamic_cast<CQvGraphDocObject*>(object);
  auto* parent = g ? dynamic_cast<CQvGraphObjectContainer*>(g->GetParent()) : nullptr;
  if (!parent || !op(parent, object)) return 0;
  doc->Notify(object, QV_NOTIFY_REORDERED, object);
  return 1;
}
}  // namespace

int16_t CQvGraphDocument::MoveChildToHead(CQvObject* object) {
  return Reorder(this, object, [](CQvGraphObjectContainer* p, CQvObject* o) {
    return p->MoveChildToHead(o);
  });
}
int16_t CQvGraphDocument::MoveChildToTail(CQvObject* object) {
  return Reorder(this, object, [](CQvGraphObjectContainer* p, CQvObject* o) {
    return p->MoveChildToTail(o);
  });
}
int16_t CQvGraphDocument::MoveChildTowardHead(CQvObject* object) {
  return Reorder(this, object, [](CQvGraphObjectContainer* p, CQvObject* o) {
    return p->MoveChildTowardHead(o);
  });
}
int16_t CQvGraphDocument::MoveChildTowardTail(CQvObject* object) {
  return Reorder(this, object, [](CQvGraphObjectContainer* p, CQvObject* o) {
    return p->MoveChildTowardTail(o);
  });
}

// ---------------------------------------------------------------- the sheet's children

int16_t CQvGraphDocument::ForEachChild(int16_t order, QvChildCallback callback, void* data) {
  if (!m_sheet || !callback) return 1;
  // A callback may replace the document's sheet; this reference keeps the one being walked alive.
  CQvRef<CQvGraphSheet> sheet = m_sheet;
  // For a sheet with one graph, order 0 calls back the sheet, then the graph, and a 0 for the
  // sheet ends the walk there. Order 1 calls back the graph, then the sheet. Any other order goes
  // to the sheet's own walk alone.
  if (order == 0) {
    if (!callback(sheet.get(), data)) return 0;
    return sheet->ForEachChild(0, callback, data);
  }
  if (order == 1) {
    sheet->ForEachChild(1, callback, data);
    return callback(sheet.get(), data);
  }
  return sheet->ForEachChild(order, callback, data);
}

int16_t CQvGraphDocument::GetFirstChildIndex(const char* type, int16_t* position) {
  // Without a sheet the position is not written, so callers must test the answer before using it.
  // The same holds for the lookups below.
  return m_sheet ? m_sheet->GetFirstChildIndex(type, position) : 0;
}
int16_t CQvGraphDocument::GetLastChildIndex(const char* type, int16_t* position) {
  return m_sheet ? m_sheet->GetLastChildIndex(type, position) : 0;
}
int16_t CQvGraphDocument::GetFreeChildIndex(const char* type, int16_t* position) {
  return m_sheet ? m_sheet->GetFreeChildIndex(type, position) : 0;
}
int16_t CQvGraphDocument::GetChildByName(const char* type, const char* name, CQvObject** child) {
  return m_sheet ? m_sheet->GetChildByName(type, name, child) : 0;
}
int16_t CQvGraphDocument::GetChildByIndex(const char* type, int16_t position,
                                          CQvObject** child) {
  return m_sheet ? m_sheet->GetChildByIndex(type, position, child) : 0;
}
int16_t CQvGraphDocument::SetChildAt(const char* type, int16_t position, CQvObject* child,
                                     const char* name) {
  EnsureSheet();
  return m_sheet->SetChildAt(type, position, child, name);
}
int16_t CQvGraphDocument::InsertChildAt(const char* type, int16_t position, CQvObject* child,
                                        const char* name) {
  EnsureSheet();
  return m_sheet->InsertChildAt(type, position, child, name);
}
int16_t CQvGraphDocument::IndexOfChild(const char* type, CQvObject* child, int16_t* position) {
  return m_sheet ? m_sheet->IndexOfChild(type, child, position) : 0;
}
int16_t CQvGraphDocument::IndexOfChildNamed(const char* type, const char* name,
                                            int16_t* position) {
  return m_sheet ? m_sheet->IndexOfChildNamed(type, name, position) : 0;
}
int16_t CQvGraphDocument::RemoveChildAt(const char* type, int16_t position, int16_t release,
                                        int16_t notify) {
  return m_sheet ? m_sheet->RemoveChildAt(type, position, release, notify) : 0;
}
int16_t CQvGraphDocument::RenameChildAt(const char* type, int16_t position, const char* name) {
  return m_sheet ? m_sheet->RenameChildAt(type, position, name) : 0;
}
int16_t CQvGraphDocument::GetChildName(const char* type, CQvObject* child, std::string& name) {
  return m_sheet ? m_sheet->GetChildName(type, child, name) : 0;
}
int16_t CQvGraphDocument::GetChildNameAt(const char* type, int16_t position,
                                         std::string& name) {
  return m_sheet ? m_sheet->GetChildNameAt(type, position, name) : 0;
}
int16_t CQvGraphDocument::NewChildCursor(const char* type, CQvRef<CQvChildCursor>& cursor) {
  return m_sheet ? m_sheet->NewChildCursor(type, cursor) : 0;
}
std::vector<std::string> CQvGraphDocument::GetChildTypes() const {
  return m_sheet ? m_sheet->GetChildTypes() : std::vector<std::string>{};
}

void CQvGraphDocument::SetModified(int16_t modified) {
  CQvMetaDocument::SetModified(modified);
  // Only setting the mark reaches the embedded item, and it does so on each call, even when the
  // document was already marked.
  if (!modified) return;
  if (auto* window = CGraphDocCore::Of(GetDocument()))
    if (CGraphItem* item = window->GetEmbeddedItem()) item->NotifyChanged();
}

int16_t CQvGraphDocument::LinkDataSpec(const std::string& text, uint32_t objectRef,
                                       uint16_t attribute) {
  auto* window = CGraphDocCore::Of(GetDocument());
  return window ? window->RegisterLinks(text, objectRef, attribute) : 0;
}

// ---------------------------------------------------------------- paste and drop

int16_t CQvGraphDocument::CanPaste(CQvObject* data) {
  CQvTransferData* transfer = CQvTransferData::Of(data);
  const std::string* bytes = transfer ? transfer->GetData(QV_TYPE_GRAPH_OBJECTS) : nullptr;
  // Once the data holds graph objects they alone decide: if they cannot be pasted the answer is 0
  // and CanPasteOleItem is not asked.
  if (bytes && QvReadTransferObjectCount(*bytes) > 0)
    return QvCanPasteTransferObjects(*bytes, nullptr) ? 1 : 0;
  return CanPasteOleItem(data);
}

int16_t CQvGraphDocument::Paste(CQvObject* data) {
  CQvTransferData* transfer = CQvTransferData::Of(data);
  const std::string* bytes = transfer ? transfer->GetData(QV_TYPE_GRAPH_OBJECTS) : nullptr;
  // Graph objects that are absent or fail to paste do not end the attempt; the current plot is
  // tried next.
  if (bytes && QvPasteTransferObjects(*bytes, this, nullptr)) return 1;
  CQvGraphEditor* editor = GetActiveEditor();
  if (!editor || !data) return 0;
  if (auto* plot = dynamic_cast<CQvPlot*>(editor->GetCurrentObject())) {
    plot->AcceptDroppedData(data);
    return 1;
  }
  return 0;
}

int16_t CQvGraphDocument::DropData(CQvObject* data) {
  CQvGraphEditor* editor = data ? GetActiveEditor() : nullptr;
  return editor ? editor->Drop(0, 0, data) : 0;
}

// The document supplies no text: the string is emptied and the answer is still 1.
int16_t CQvGraphDocument::GetStatusText(std::string& text) const {
  text.clear();
  return 1;
}
