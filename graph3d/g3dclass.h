// The pattern every registered 3D class implements: run-time class, type
// record, the id map of its field table chained to its base's, the copy,
// the version word before the base's form, and the tagged records of its
// own fields after the base's.
#pragma once

#include <vector>

#include "archive.h"
#include "g3dobjects.h"

// The values that make another plot's kind, applied to the plot as one
// undoable change (none given: nothing changes); the plot, or null when the
// change failed.
CQvGcPlot* Qv3DApplyKind(CQvGcPlot* plot, const std::vector<CQvAttrValue*>& values);

// The run-time class, the type record and the id map of the field table.
// A copy between two objects of self's class: the base's attributes, then
// each of the given members (the base's record, the class's own fields).
template <class Base, class C, class... Members>
int16_t Qv3DCopyAttributes(C* self, CQvAttrObject* source, CQvAttrObject* destination,
                           Members... members) {
  const int16_t r = self->Base::CopyAttributes(source, destination);
  auto* s = dynamic_cast<C*>(source);
  auto* d = dynamic_cast<C*>(destination);
  if (s && d) ((d->*members = s->*members), ...);
  return r;
}

#define QV3D_IMPLEMENT_FIELDS(cls, base, fieldsMember, ...)                               \
  IMPLEMENT_SERIAL(cls, base, 0)                                                         \
  CQvTypeRecord cls::typeInfo;                                                           \
  namespace {                                                                            \
  const Qv3DField cls##_fields[] = {__VA_ARGS__};                                        \
  }                                                                                      \
  const Qv3DFieldTable cls::kTable = {cls##_fields, std::size(cls##_fields)};            \
  int16_t cls::Handle(CQvObject* target, CQvIdRequest* request) {                        \
    auto* o = dynamic_cast<cls*>(target);                                                \
    auto* r = static_cast<CQvAttrRequest*>(request);                                     \
    if (!o || !r) return 0;                                                              \
    return kTable.Access(&o->fieldsMember, r->GetAttributeId(), r->GetValue(),           \
                         r->IsRead());                                                   \
  }                                                                                      \
  namespace {                                                                            \
  const std::vector<QV_IDMAP_ENTRY> cls##_entries = Qv3DMapEntries(cls::kTable, cls::Handle); \
  }                                                                                      \
  const QV_IDMAP cls::attributeMap = {&base::attributeMap, cls##_entries.data()};

#define QV3D_IMPLEMENT_CLASS(cls, base, fieldsMember, ...)                                \
  QV3D_IMPLEMENT_FIELDS(cls, base, fieldsMember, __VA_ARGS__)                            \
  CQvObject* cls::CreateCopy() {                                                         \
    auto* copy = new cls;                                                                \
    copy->CopyAttributes(this, copy);                                                    \
    return copy;                                                                         \
  }                                                                                      \
  void cls::Serialize(CArchive& ar) {                                                    \
    SerializeVersionWord(ar);                                                            \
    base::Serialize(ar);                                                                 \
  }                                                                                      \
  int16_t cls::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) { \
    if (request && kTable.Access(&fieldsMember, request->GetAttributeId(), request->GetValue(), \
                                 read != 0))                                             \
      return 1;                                                                          \
    return base::GetSetAttribute(request, passthrough, read);                            \
  }                                                                                      \
  void cls::SerializeAttribute(CArchive& ar, uint16_t id) {                              \
    if (ar.IsStoring()) {                                                                \
      if (id != 0) return;                                                               \
      StoreAttributesOf(ar, &base::attributeMap);                                        \
      kTable.Store(ar, &fieldsMember);                                                   \
      return;                                                                            \
    }                                                                                    \
    if (!kTable.Load(ar, &fieldsMember, id)) base::SerializeAttribute(ar, id);           \
  }
