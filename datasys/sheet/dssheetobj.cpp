// The data sheet in the framework: its type, children, attributes and the
// scriptable data sheet object.
#include <cstring>

#include "dscolmap.h"
#include "dscolumn.h"
#include "dssheet.h"
#include "qvexcept.h"
#include "qvstring.h"
#include "qvtype.h"
#include "qvvalue.h"

IMPLEMENT_SERIAL(CQvDataSheetObject, CQvDataSheet, 0)

CQvTypeRecord CQvDataSheetObject::typeInfo;

namespace {

constexpr char kChildType[] = "Column";

// An attribute has to appear in three places below: the handler map, kSheetAttributeIds, which
// also decides what a copy takes along, and the switch in GetSetAttribute.
enum : uint16_t {
  kAttrRowHeight = 35,
  kAttrDefaultColType = 149,
  kAttrDataLinks = 153,
  kAttrShow = 7002,
  kAttrTop = 7003,
  kAttrLeft = 7004,
  kAttrWidth = 7005,
  kAttrHeight = 7006,
  kAttrHide = 7075,
};

bool IsColumnType(const char* type) { return type && QvSameNoCase(type, kChildType); }
// Column positions count from 1.
bool ValidColumn(int32_t n) { return n >= 1 && n <= kSheetMaxColumns; }

constexpr int32_t R(uint16_t n) { return QV_IDMAP_READ_BASE + n; }
constexpr int32_t W(uint16_t n) { return QV_IDMAP_WRITE_BASE + n; }

// A map entry holds a bare function without an id, so the id and the direction are built into the
// handler's type. Each window attribute thereby gets two handlers that share GetWindowAttr and
// SetWindowAttr.
template <uint16_t Id, bool Read>
int16_t WindowHandler(CQvObject* target, CQvIdRequest* request) {
  auto* sheet = dynamic_cast<CQvDataSheet*>(target);
  auto* value = static_cast<CQvAttrRequest*>(request)->GetValue();
  if (!sheet) return 0;
  return Read ? sheet->GetWindowAttr(Id, value) : sheet->SetWindowAttr(Id, value);
}

// Each attribute has a read entry and a write entry, their keys set apart by the two bases; the
// zero entry ends the table. Hide goes through its own pair of methods, which end in the same
// window functions as the template's handlers.
const QV_IDMAP_ENTRY kSheetEntries[] = {
    {R(kAttrRowHeight), QV_ATTR_HANDLER(CQvDataSheet, GetRowHeightAttr)},
    {W(kAttrRowHeight), QV_ATTR_HANDLER(CQvDataSheet, SetRowHeightAttr)},
    {R(kAttrDefaultColType), QV_ATTR_HANDLER(CQvDataSheet, GetDefaultKindAttr)},
    {W(kAttrDefaultColType), QV_ATTR_HANDLER(CQvDataSheet, SetDefaultKindAttr)},
    {R(kAttrDataLinks), QV_ATTR_HANDLER(CQvDataSheet, GetDDELinkTextAttr)},
    {W(kAttrDataLinks), QV_ATTR_HANDLER(CQvDataSheet, SetDDELinkTextAttr)},
    {R(kAttrHide), QV_ATTR_HANDLER(CQvDataSheetObject, GetHideAttr)},
    {W(kAttrHide), QV_ATTR_HANDLER(CQvDataSheetObject, SetHideAttr)},
    {R(kAttrShow), WindowHandler<kAttrShow, true>},
    {W(kAttrShow), WindowHandler<kAttrShow, false>},
    {R(kAttrTop), WindowHandler<kAttrTop, true>},
    {W(kAttrTop), WindowHandler<kAttrTop, false>},
    {R(kAttrLeft), WindowHandler<kAttrLeft, true>},
    {W(kAttrLeft), WindowHandler<kAttrLeft, false>},
    {R(kAttrWidth), WindowHandler<kAttrWidth, true>},
    {W(kAttrWidth), WindowHandler<kAttrWidth, false>},
    {R(kAttrHeight), WindowHandler<kAttrHeight, true>},
    {W(kAttrHeight), WindowHandler<kAttrHeight, false>},
    {0, nullptr},
};

// The closing zero is needed: CopySheetAttributes stops at it.
const uint16_t kSheetAttributeIds[] = {kAttrRowHeight, kAttrDefaultColType, kAttrDataLinks,
                                       kAttrHide,      kAttrShow,           kAttrTop,
                                       kAttrLeft,      kAttrWidth,          kAttrHeight, 0};
// The count of 10 takes in the closing zero: nine attributes and the end mark.
const QV_ATTR_ID_LIST kSheetAttributes = {10, kSheetAttributeIds};

// These records are static objects, so counting is switched off: a Release must not lead to a
// delete.
class CStaticPageRecord : public CQvPageRecord {
 public:
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 0; }
};
CStaticPageRecord g_sheetPages, g_sheetPage;

CQvObject* NewDataSheetObject() { return new CQvDataSheetObject; }

// Registers the type while the statics are set up. The type record and the two page records are
// defined above it, so they are built before it and, on the way out, destroyed after its
// destructor has unregistered the type.
struct Registration {
  Registration() {
    QvRegisterType(&CQvDataSheetObject::typeInfo, 1, &QV_DEFAULT_COMMAND_CLASS, 0,
                   NewDataSheetObject, 0, &CQvMetaDocument::typeInfo, &kSheetAttributes, nullptr,
                   "DataSheet");
    QvRegisterPropertySheet(&CQvDataSheetObject::typeInfo, &g_sheetPages);
    QvRegisterPropertyPage(1, &CQvDataSheetObject::typeInfo, "Data Sheet Properties",
                           static_cast<QvCommandHandler>(nullptr), &g_sheetPage);
    QvAttachRegistration(&g_sheetPage, nullptr);
  }
  ~Registration() { QvUnregisterType(&CQvDataSheetObject::typeInfo); }
} g_registration;

}  // namespace

const QV_IDMAP CQvDataSheetObject::attributeMap = {&CQvMetaDocument::attributeMap, kSheetEntries};

const char* GetDataSheetTypeName() { return "DataSheet"; }

// The base class answers the record of CQvDataSheetObject, so a plain CQvDataSheet also counts as
// the registered "DataSheet" type unless a class overrides this.
CQvTypeRecord* CQvDataSheet::GetTypeRecord() const { return &CQvDataSheetObject::typeInfo; }

// ---------------------------------------------------------------- attributes

int16_t CQvDataSheet::GetRowHeightAttr(CQvAttrValue* value) {
  // A null value is passed over and still answers 1, as in the other attribute methods here: 1
  // means the attribute is known, not that a value was moved.
  if (value) value->SetLong(m_nRowHeight);
  return 1;
}

int16_t CQvDataSheet::SetRowHeightAttr(CQvAttrValue* value) {
  // The value is cut to 16 bits before SetRowHeight sees it.
  if (value) SetRowHeight(static_cast<int16_t>(value->GetLong()));
  return 1;
}

int16_t CQvDataSheet::GetDefaultKindAttr(CQvAttrValue* value) {
  // The kind travels as its character code, 'F' as 70; the step through unsigned char keeps codes
  // above 127 from turning negative.
  if (value) value->SetLong(static_cast<unsigned char>(m_chDefaultKind));
  return 1;
}

int16_t CQvDataSheet::SetDefaultKindAttr(CQvAttrValue* value) {
  if (value) SetDefaultKind(static_cast<char>(value->GetLong()));
  return 1;
}

int16_t CQvDataSheet::GetDDELinkTextAttr(CQvAttrValue* value) {
  // Hands out the text as it was last stored. MakeImage, in contrast, calls RefreshDDELinkText
  // before it takes the text.
  if (value) value->SetString(m_strDDELinks);
  return 1;
}

int16_t CQvDataSheet::SetDDELinkTextAttr(CQvAttrValue* value) {
  if (!value) return 1;
  m_strDDELinks = value->GetString();
  // The member is written directly, so the change mark and the view update have to be made here.
  MarkChanged();
  UpdateViews(0, nullptr);
  return 1;
}

int16_t CQvDataSheet::GetWindowAttr(uint16_t id, CQvAttrValue* value) {
  CQvDocumentInfo* info = GetDocumentInfo(false);
  // Without document info the answer is 1 and the value stays as the caller left it; 0 is kept for
  // an id that is no window attribute.
  if (!info || !value) return 1;
  switch (id) {
    case kAttrHide: value->SetLong(info->m_nHide); break;
    case kAttrShow: value->SetLong(info->m_nShow); break;
    case kAttrTop: value->SetLong(info->m_nTop); break;
    case kAttrLeft: value->SetLong(info->m_nLeft); break;
    case kAttrWidth: value->SetLong(info->m_nWidth); break;
    case kAttrHeight: value->SetLong(info->m_nHeight); break;
    default: return 0;
  }
  return 1;
}

// Writes only into the document info: the sheet is not marked changed and no view is updated here.
// Hide and show are cut to 16 bits, the position and size keep all 32.
int16_t CQvDataSheet::SetWindowAttr(uint16_t id, CQvAttrValue* value) {
  CQvDocumentInfo* info = GetDocumentInfo(false);
  if (!info || !value) return 1;
  int32_t v = value->GetLong();
  switch (id) {
    case kAttrHide: info->m_nHide = static_cast<int16_t>(v); break;
    case kAttrShow: info->m_nShow = static_cast<int16_t>(v); break;
    case kAttrTop: info->m_nTop = v; break;
    case kAttrLeft: info->m_nLeft = v; break;
    case kAttrWidth: info->m_nWidth = v; break;
    case kAttrHeight: info->m_nHeight = v; break;
    default: return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- children

int16_t CQvDataSheet::GetFirstChildIndex(const char* type, int16_t* position) {
  // The child methods know one type, "Column" in either case, and answer 0 for others before they
  // touch any output.
  if (!IsColumnType(type)) return 0;
  if (position) *position = 1;
  return 1;
}

int16_t CQvDataSheet::GetLastChildIndex(const char* type, int16_t* position) {
  if (!IsColumnType(type)) return 0;
  if (position) *position = GetColumnCount();
  return 1;
}

int16_t CQvDataSheet::GetFreeChildIndex(const char* type, int16_t* position) {
  if (!IsColumnType(type) || !m_pColumns) return 0;
  if (position) *position = static_cast<int16_t>(m_pColumns->FindFreeIndex());
  return 1;
}

// The map holds sockets, not columns, so a name leads first to its socket and then to the column
// in it. A name whose socket is empty answers 0 and sets the child to null.
int16_t CQvDataSheet::GetChildByName(const char* type, const char* name, CQvObject** child) {
  if (!IsColumnType(type) || !name || !m_pColumns) return 0;
  auto* socket = dynamic_cast<CQvDSColSocket*>(m_pColumns->Lookup(name));
  CQvDSColumn* column = socket ? socket->GetSocketColumn() : nullptr;
  if (child) *child = column;
  return column ? 1 : 0;
}

int16_t CQvDataSheet::GetChildByIndex(const char* type, int16_t position, CQvObject** child) {
  if (!IsColumnType(type)) return 0;
  CQvDSColumn* column = PeekColumn(position);
  // An empty position still writes null to the caller's pointer, unlike a wrong type, which leaves
  // it alone.
  if (child) *child = column;
  return column ? 1 : 0;
}

// Replaces whatever column stands at the position. The refusals for type, position and a name used
// elsewhere come before the old column is removed, so they leave the sheet as it was.
int16_t CQvDataSheet::SetChildAt(const char* type, int16_t position, CQvObject* child,
                                 const char* name) {
  if (!IsColumnType(type)) return 0;
  auto* column = dynamic_cast<CQvDSColumn*>(child);
  if (!column) return 0;
  if (!ValidColumn(position) || !m_pColumns) QvThrowInternalError("a column child was put outside the sheet, or in a sheet without a column map");
  std::string n = name ? name : "";
  if (!n.empty()) {
    int16_t at = -1;
    // The name may already belong to this very position: its holder is removed below, and the new
    // column takes the name over.
    if (IndexOfColumnNamed(n.c_str(), &at) && at != position)
      QvRaiseErrorArg(-15, n.c_str(), -1, -1);
  }
  RemoveColumns(position, 1);
  // SetAt needs the position free, so a removal that did not empty it stops here.
  if (m_pColumns->HasItemAt(position)) QvThrowInternalError("a column position is still taken after its column was removed");
  // A column enters the map inside a socket bound to this sheet; the local reference holds the
  // socket until the map has been given it.
  CQvRef<CQvDSColSocket> socket(new CQvDSColSocket(this));
  socket->SetSocketColumn(column);
  if (!m_pColumns->SetAt(position, socket.get(), n)) QvRaiseErrorArg(-15, n.c_str(), -1, -1);
  AnnounceColumns(position, position);
  return 1;
}

int16_t CQvDataSheet::InsertChildAt(const char* type, int16_t position, CQvObject* child,
                                    const char* name) {
  if (!IsColumnType(type)) return 0;
  auto* column = dynamic_cast<CQvDSColumn*>(child);
  if (!column) return 0;
  if (!ValidColumn(position) || !m_pColumns) QvThrowInternalError("a column child was inserted outside the sheet, or in a sheet without a column map");
  std::string n = name ? name : "";
  // Nothing is removed by an insertion, so a name in use at any position is refused, the target
  // position included.
  if (!n.empty() && HasColumnNamed(n.c_str())) QvRaiseErrorArg(-15, n.c_str(), -1, -1);
  CQvRef<CQvDSColSocket> socket(new CQvDSColSocket(this));
  socket->SetSocketColumn(column);
  // The map refuses what would push the last column past 16000.
  if (!m_pColumns->InsertAt(position, socket.get(), n)) QvThrowInternalError("the column map refused an inserted column");
  // The columns from the position on have moved up by one, so the change is announced through the
  // last possible column and not just for one position as in SetChildAt.
  AnnounceColumns(position, kSheetMaxColumns);
  return 1;
}

int16_t CQvDataSheet::IndexOfChild(const char* type, CQvObject* child, int16_t* position) {
  if (!IsColumnType(type)) return 0;
  auto* column = dynamic_cast<CQvDSColumn*>(child);
  if (!column) return 0;
  // The number comes from the column itself; this sheet's map is not searched for it.
  if (position) *position = column->GetColumnNumber();
  return 1;
}

int16_t CQvDataSheet::IndexOfChildNamed(const char* type, const char* name, int16_t* position) {
  if (!IsColumnType(type) || !name) return 0;
  // Starting at -1 gives the caller a position that is no column when the name is not found, and
  // the answer depends on the number alone.
  int16_t p = -1;
  IndexOfColumnNamed(name, &p);
  if (position) *position = p;
  return p >= 1 ? 1 : 0;
}

// The framework's removal of a child empties the column's position.
int16_t CQvDataSheet::RemoveChildAt(const char* type, int16_t position, int16_t, int16_t) {
  if (!IsColumnType(type)) return 0;
  RemoveColumns(position, 1);
  return 1;
}

int16_t CQvDataSheet::RenameChildAt(const char* type, int16_t position, const char* name) {
  if (!IsColumnType(type)) return 0;
  RenameColumn(position, name, 1);
  return 1;
}

int16_t CQvDataSheet::GetChildName(const char* type, CQvObject* child, std::string& name) {
  if (!IsColumnType(type)) return 0;
  auto* column = dynamic_cast<CQvDSColumn*>(child);
  if (!column) return 0;
  column->GetName(name);
  return 1;
}

int16_t CQvDataSheet::GetChildNameAt(const char* type, int16_t position, std::string& name) {
  if (!IsColumnType(type)) return 0;
  GetColumnName(position, name);
  return 1;
}

// ---------------------------------------------------------------- the object

CQvDataSheetObject::CQvDataSheetObject(const CQvDataSheetObject& source)
    : CQvDataSheet(source) {
  // The cast is needed because GetSetAttribute is not const; the source is only asked to read.
  CopySheetAttributes(const_cast<CQvDataSheetObject*>(&source), this);
}

// Starts from a new object and not from the copy constructor, so the copy takes over the
// attributes listed in kSheetAttributeIds; no columns are copied here.
CQvObject* CQvDataSheetObject::CreateCopy() {
  auto* copy = new CQvDataSheetObject;
  CopySheetAttributes(this, copy);
  return copy;
}

// Answers the sheet's own ids directly, without looking in the handler map, and leaves the rest to
// the base class. A null request counts as id 0 and so goes to the base as well. Any nonzero read
// means read.
int16_t CQvDataSheetObject::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                            int16_t read) {
  CQvAttrValue* v = request ? request->GetValue() : nullptr;
  uint16_t id = request ? request->GetAttributeId() : 0;
  switch (id) {
    case kAttrRowHeight: return read ? GetRowHeightAttr(v) : SetRowHeightAttr(v);
    case kAttrDefaultColType: return read ? GetDefaultKindAttr(v) : SetDefaultKindAttr(v);
    case kAttrDataLinks: return read ? GetDDELinkTextAttr(v) : SetDDELinkTextAttr(v);
    case kAttrHide: return read ? GetHideAttr(v) : SetHideAttr(v);
    case kAttrShow:
    case kAttrTop:
    case kAttrLeft:
    case kAttrWidth:
    case kAttrHeight: return read ? GetWindowAttr(id, v) : SetWindowAttr(id, v);
    default: return CQvDataSheet::GetSetAttribute(request, passthrough, read);
  }
}

void CQvDataSheetObject::SerializeAttribute(CArchive& ar, uint16_t id) {
  // Loading passes every id on to the base class. Storing passes on only id 0, so for a single
  // attribute nothing is written.
  if (ar.IsLoading() || id == 0) CQvDataSheet::SerializeAttribute(ar, id);
}

int16_t CQvDataSheetObject::GetHideAttr(CQvAttrValue* value) {
  return GetWindowAttr(kAttrHide, value);
}

int16_t CQvDataSheetObject::SetHideAttr(CQvAttrValue* value) {
  return SetWindowAttr(kAttrHide, value);
}

void CQvDataSheetObject::CopySheetAttributes(CQvDataSheetObject* source,
                                             CQvDataSheetObject* target) {
  if (!source || !target) return;
  // Each attribute is read from the source and written to the target through GetSetAttribute, so
  // the setters' side effects happen on the target: copying the link text, for instance, marks it
  // changed and updates its views.
  for (uint16_t id : kSheetAttributeIds) {
    if (id == 0) break;
    // A fresh value for each id, so nothing is carried over from the attribute before it.
    CQvAttrValue value(id);
    CQvAttrRequest read = CQvAttrRequest::Read(&value);
    // An attribute the source does not answer with 1 is skipped, and the target keeps its own.
    if (source->GetSetAttribute(&read, 0, 1) != 1) continue;
    CQvAttrRequest write = CQvAttrRequest::Write(&value);
    target->GetSetAttribute(&write, 0, 0);
  }
}
