// The implementation half of QV_DECLARE_GRAPH_CLASS (gsgraph.h): the
// run-time class, the empty attribute map chained to the parent type's, the copy, the version word and the hand-over of attribute
// requests and records to the framework.
// The type record is defined beside the registration that fills it (a
// module's own records in the file that registers them), so that it is
// constructed before it is registered.
#pragma once

#include "gsgraph.h"

#define QV_IMPLEMENT_GRAPH_CLASS(cls, base, parentMap)                                   \
  IMPLEMENT_SERIAL(cls, base, 0)                                                         \
  const QV_IDMAP cls::attributeMap = {parentMap, nullptr};                               \
  CQvObject* cls::CreateCopy() {                                                         \
    auto* copy = new cls;                                                                \
    copy->CopyAttributes(this, copy);                                                    \
    return copy;                                                                         \
  }                                                                                      \
  void cls::Serialize(CArchive& ar) {                                                    \
    SerializeVersionWord(ar);                                                            \
    base::Serialize(ar);                                                                 \
  }                                                                                      \
  int16_t cls::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,             \
                               int16_t read) {                                           \
    return CQvAttrObject::GetSetAttribute(request, passthrough, read);                   \
  }                                                                                      \
  void cls::SerializeAttribute(CArchive& ar, uint16_t id) {                              \
    if (ar.IsLoading() || id == 0) CQvAttrObject::SerializeAttribute(ar, id);            \
  }
