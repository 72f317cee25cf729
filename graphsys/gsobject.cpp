/*
 * Gives objects on a graph sheet their place in the document, from which they derive their owner,
 * units and coordinate systems. The parent is kept as a reference number, and GetParent resolves
 * it for the other methods; GetDocument climbs from container to container until it meets the
 * document. Coordinate and axis questions go to the parent graph when the object lies in graph
 * units, otherwise to its container. Paste, drop and data type requests are passed on to the
 * transfer code, the view or a small counted helper.
 */
#include "gsobject.h"

#include <cmath>

#include "gsattr.h"
#include "gsdoc.h"
#include "gsgraph.h"
#include "gsgraphdoc.h"
#include "gstransfer.h"
#include "gsview.h"
#include "gspin.h"
#include "gsvalues.h"
#include "qvclip.h"
#include "qvexcept.h"

IMPLEMENT_SERIAL(CQvGraphDocObject, CQvAttrObject, 0)

const QV_IDMAP CQvGraphDocObject::attributeMap = {&CQvAttrObject::attributeMap, nullptr};

CQvGraphDocObject::CQvGraphDocObject() = default;
CQvGraphDocObject::CQvGraphDocObject(const CQvGraphDocObject& other) : CQvAttrObject(other) {}
CQvGraphDocObject::~CQvGraphDocObject() = default;

CQvTypeRecord* CQvGraphDocObject::GetTypeRecord() const { return &typeInfo; }

// ---------------------------------------------------------------- parent and document

CQvAttrObject* CQvGraphDocObject::GetParent() const {
  return m_dwParent ? QvObjectFromReference(m_dwParent) : nullptr;
}

// Records only the reference number; neither the old nor the new parent's list of children is
// touched.
void CQvGraphDocObject::StoreParent(CQvAttrObject* parent) {
  m_dwParent = parent ? parent->GetReference() : 0;
}

void CQvGraphDocObject::SetParent(CQvAttrObject* parent) {
  // The pin holds the object during the move, as the old container may let go of it in
  // DetachChild.
  QvPin pin(this);
  CQvAttrObject* current = GetParent();
  if (current == parent) return;
  if (auto* container = dynamic_cast<CQvGraphObjectContainer*>(current))
    container->DetachChild(this);
  StoreParent(parent);
}

CQvAttrObject* CQvGraphDocObject::GetOwner() const {
  CQvAttrObject* parent = GetParent();
  if (!parent) return nullptr;
  // The sheet itself is passed over: an object directly on it is owned by the sheet's parent,
  // while an object inside a graph is owned by that graph.
  if (dynamic_cast<CQvGraphSheet*>(parent)) return parent->GetParent();
  return parent;
}

CQvGraphDocument* CQvGraphDocObject::GetDocument() const {
  CQvAttrObject* parent = GetParent();
  if (auto* doc = dynamic_cast<CQvGraphDocument*>(parent)) return doc;
  if (auto* container = dynamic_cast<CQvGraphObjectContainer*>(parent))
    return container->GetDocument();
  return nullptr;
}

int16_t CQvGraphDocObject::AttachToDocument(CQvAttrObject* document) {
  QvPin pin(this);
  if (GetDocument() == document) return 0;
  // The old place is given up before the new one is checked, so a target that is no document, or
  // one without a sheet, returns 0 and leaves the object detached.
  if (GetDocument()) SetParent(nullptr);
  auto* doc = dynamic_cast<CQvGraphDocument*>(document);
  if (!doc) return 0;
  // A sheet becomes the document's container directly; any other object is placed under the sheet
  // the document already has.
  if (auto* sheet = dynamic_cast<CQvGraphSheet*>(this)) {
    doc->SetSheetContainer(sheet);
    StoreParent(doc);
    return 1;
  }
  CQvGraphSheet* sheet = doc->GetSheetContainer();
  if (!sheet) return 0;
  SetParent(sheet);
  return 1;
}

void CQvGraphDocObject::Serialize(CArchive& ar) {
  CQvAttrObject::Serialize(ar);
  if (ar.IsStoring()) {
    // A parent outside the archive (an object copied on its own) is not
    // written: it would bring the whole sheet along.
    CQvAttrObject* parent = GetParent();
    ar.WriteObject(parent && ar.IsStored(parent) ? parent : nullptr);
    return;
  }
  CObject* parent = ar.ReadObjectReference(nullptr);
  // A parent of any other kind means a damaged or foreign archive, and loading stops before the
  // reference is stored.
  if (parent && !parent->IsKindOf(RUNTIME_CLASS(CQvGraphDocObject)) &&
      !parent->IsKindOf(RUNTIME_CLASS(CQvGraphDocument)))
    AfxThrowArchiveException(CArchiveException::badClass);
  StoreParent(static_cast<CQvAttrObject*>(dynamic_cast<CQvAttrObject*>(parent)));
}

// ---------------------------------------------------------------- version words

uint16_t CQvGraphDocObject::GetVersionWord() const {
  CQvTypeRecord* type = GetTypeRecord();
  // A type that is not registered counts as version 1.
  return type && type->IsRegistered() ? type->GetVersion() : 1;
}

void CQvGraphDocObject::SerializeVersionWord(CArchive& ar) {
  const uint16_t version = GetVersionWord();
  if (ar.IsStoring()) {
    ar << version;
    return;
  }
  uint16_t stored;
  ar >> stored;
  if (stored == version) return;
  if (stored > version) {
    // An object of a later version would be misread field by field.
    QvReportFormatted(
        "The GraphSheet file is a later version than the current version of Vexo can read.\n");
    QvRaiseError(QV_MSG_ALREADY_REPORTED, -1, -1);
  }
  // Only older data get here: with a current version of 2, a stored 1 calls this hook, a stored 2
  // has returned, and a stored 3 has raised the error above.
  OnVersionMismatch(16);
}

// ---------------------------------------------------------------- sizes and units

int16_t QvReadPageUnit(CQvAttrObject* object, QvPageUnit& unit) {
  // On 0 the caller's unit is left unwritten and must not be used.
  if (!object) return 0;
  CQvUnitValue value(ATTR_PAGE_UNIT);
  if (!value.GetFrom(object) || !value.HasValue()) return 0;
  unit.fFactor = value.GetFloat();
  unit.nIndex = value.GetWord();
  return 1;
}

int16_t CQvGraphDocObject::PageToParent(float& x, float& y) const {
  // Positions are scaled from a page of 11 by 8.5 inches, converted to the document's unit if it
  // has one. In inches, x = 5.5 in a parent 4 wide gives 5.5 / 11 * 4 = 2.
  float pageWidth = 11.0f, pageHeight = 8.5f;
  auto* parent = dynamic_cast<CQvGraphDocObject*>(GetParent());
  CQvGraphDocument* doc = GetDocument();
  float width, height;
  if (!parent || !doc || !parent->GetObjectSize(width, height)) return 0;
  QvPageUnit unit;
  if (QvReadPageUnit(doc, unit)) {
    pageWidth = InchesToPageUnit(&unit, pageWidth);
    pageHeight = InchesToPageUnit(&unit, pageHeight);
  }
  // The size may be negative, and only its magnitude counts for the scale.
  x = x / pageWidth * std::fabs(width);
  y = y / pageHeight * std::fabs(height);
  return 1;
}

int16_t CQvGraphDocObject::GetUnitScale(float& factor, int16_t toInches) const {
  // Set before any return, so the caller can multiply by the factor even when the answer is 0.
  factor = 1.0f;
  CQvGraphDocument* doc = GetDocument();
  if (!doc) return 0;
  QvPageUnit unit;
  if (!QvReadPageUnit(doc, unit)) return 1;
  if (unit.nIndex == 1) return 0;
  factor = toInches ? PageUnitToInches(&unit, 1.0f) : InchesToPageUnit(&unit, 1.0f);
  return 1;
}

// ---------------------------------------------------------------- coordinates

int16_t CQvGraphDocObject::GetInGraphUnits(int16_t& flag) const {
  // By default an object is not in graph units, which sends GetCoordSystem and NotifyAxesUse to
  // the container.
  flag = 0;
  return 1;
}
int16_t CQvGraphDocObject::GetXAxisIndex(int16_t& index) const {
  index = 0;
  return 1;
}
int16_t CQvGraphDocObject::GetYAxisIndex(int16_t& index) const {
  index = 0;
  return 1;
}
int16_t CQvGraphDocObject::GetZAxisIndex(int16_t& index) const {
  index = 0;
  return 1;
}
int16_t CQvGraphDocObject::GetAltAxisIndex(int16_t& index) const {
  index = 0;
  // Answers 0, unlike the x, y and z indexes: there is no alternative axis, and NotifyAxesUse
  // keeps z.
  return 0;
}
int16_t CQvGraphDocObject::GetAltAxisLock(int16_t& flag) const {
  flag = 0;
  return 0;
}

CQvCoordSystem* CQvGraphDocObject::GetCoordSystem() const {
  CQvAttrObject* parent = GetParent();
  if (!parent) return nullptr;
  CQvCoordSystem* system = nullptr;
  int16_t inGraph = 0, x = 0, y = 0, z = 0;
  if (auto* graph = dynamic_cast<CQvGraphObject*>(parent);
      graph && GetInGraphUnits(inGraph) && inGraph && GetXAxisIndex(x) && GetYAxisIndex(y) &&
      GetZAxisIndex(z))
    system = graph->GetAxisCoordSystem(x, y, z);
  // Reached also when the graph has no system for these axes, so the container's system is the
  // fallback in both cases.
  if (!system)
    if (auto* container = dynamic_cast<CQvGraphObjectContainer*>(parent))
      system = container->GetContainerCoordSystem();
  return system;
}

CQvCoordSystem* CQvGraphDocObject::GetPageCoordSystem() const {
  CQvGraphDocument* doc = GetDocument();
  CQvGraphSheet* sheet = doc ? doc->GetSheetContainer() : nullptr;
  return sheet ? sheet->GetContainerCoordSystem() : nullptr;
}

void CQvGraphDocObject::NotifyAxesUse() {
  CQvAttrObject* parent = GetParent();
  if (!parent) return;
  int16_t inGraph = 0, x = 0, y = 0, z = 0;
  if (auto* graph = dynamic_cast<CQvGraphObject*>(parent);
      graph && GetInGraphUnits(inGraph) && inGraph && GetXAxisIndex(x) && GetYAxisIndex(y) &&
      GetZAxisIndex(z)) {
    int16_t alt = 0, lock = 0;
    // The alternative axis replaces z only if it is nonzero and not locked: z = 1 with alt = 2
    // reports 2, but with lock = 1 it reports 1.
    if (GetAltAxisIndex(alt) && alt != 0 && (!GetAltAxisLock(lock) || lock == 0)) z = alt;
    graph->OnAxesUsed(x, y, z);
    return;
  }
  if (auto* container = dynamic_cast<CQvGraphObjectContainer*>(parent))
    container->OnChildAxesUsed(this);
}

// ---------------------------------------------------------------- paste and drop

namespace {

const std::string* ObjectData(CQvObject* data) {
  // Null both for data that are no transfer and for a transfer without graph objects, so the
  // callers need a single test.
  CQvTransferData* transfer = CQvTransferData::Of(data);
  return transfer ? transfer->GetData(QV_TYPE_GRAPH_OBJECTS) : nullptr;
}

}  // namespace

int16_t CQvGraphDocObject::CanPaste(CQvObject* data) {
  const std::string* bytes = ObjectData(data);
  return bytes && QvCanPasteTransferObjects(*bytes, this) ? 1 : 0;
}

int16_t CQvGraphDocObject::Paste(CQvObject* data) {
  const std::string* bytes = ObjectData(data);
  return bytes ? QvPasteTransferObjects(*bytes, this, this) : 0;
}

int16_t CQvGraphDocObject::DropData(CQvObject* data) {
  if (!data) return 0;
  CQvGraphDocument* doc = GetDocument();
  // The drop is carried out by the first graph view of the document's window, with this object as
  // target; without a view nothing is dropped.
  CGraphDocCore* window = doc ? CGraphDocCore::Of(doc->GetDocument()) : nullptr;
  CQvGraphView* view = window ? window->GetFirstGraphView() : nullptr;
  return view ? view->DropData(data, this) : 0;
}

// ---------------------------------------------------------------- data type

namespace {

// The answer to a data type question: counted on its own, so that graph
// objects keep their one base class.
// Final: Release deletes the object as what it is, so no derived part can be
// left undestroyed (the interface has no virtual destructor, as its peers
// expect of its table).
class CQvGraphObjectDataType final : public IQvDataType {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (!ppv) return QV_E_NOINTERFACE;
    // This one interface is all the helper answers for; it offers no way back to the graph object
    // that made it.
    if (iid != IID_IQvDataType) {
      *ppv = nullptr;
      return QV_E_NOINTERFACE;
    }
    *ppv = static_cast<IQvDataType*>(this);
    AddRef();
    return QV_S_OK;
  }
  int32_t AddRef() override { return ++m_count; }
  int32_t Release() override {
    // The count is copied first, because the member is gone once the object deletes itself.
    const int32_t left = --m_count;
    if (left <= 0) delete this;
    return left;
  }
  uint32_t GetDataType() override { return QV_TYPE_GRAPH_OBJECTS; }

 private:
  // Starts at 1 for whoever creates the object, so CQvGraphDocObject::QueryInterface hands it out
  // without AddRef and the caller ends it with one Release.
  int32_t m_count = 1;
};

}  // namespace

HRESULT CQvGraphDocObject::QueryInterface(REFIID iid, void** ppv) {
  if (ppv && iid == IID_IQvDataType) {
    *ppv = static_cast<IQvDataType*>(new CQvGraphObjectDataType);
    return QV_S_OK;
  }
  return CQvAttrObject::QueryInterface(iid, ppv);
}
