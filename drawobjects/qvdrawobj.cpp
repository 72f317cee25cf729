/*
 * Serves drawing objects from a table of fields: an entry gives an attribute id, a kind and a
 * place in the block that FieldData() returns, and reading, writing, storing, loading and copying
 * go through these entries. Requests come in by DrawAttrHandler or GetSetAttribute and end in
 * AccessAttribute when the id is in the table; other ids fall to the framework's base class. Edits
 * go through Apply, which picks the edit context or a direct write. The helpers at the end do the
 * arithmetic for kinds that lie between two points.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "qvdraw.h"

IMPLEMENT_DYNAMIC(CQvDrawObject, CQvGraphDocObject)

namespace {

// A null target or one of another class gives 0. The request is cast without a check, so these map
// entries must only be reached with an attribute request.
int16_t DrawAttrHandler(CQvObject* target, CQvIdRequest* request) {
  auto* o = dynamic_cast<CQvDrawObject*>(target);
  auto* r = static_cast<CQvAttrRequest*>(request);
  if (!o || !r) return 0;
  return o->AccessAttribute(r->GetAttributeId(), r->GetValue(), r->IsRead());
}

}  // namespace

// Keyed by the table's address, so a later call with the same table returns the same array. The
// map is a local static, made on first use, which lets static initialisers such as
// CQvLine::attributeMap call this.
const QV_IDMAP_ENTRY* QvDrawMapEntries(const QvDrawField* fields, size_t count) {
  // One array per table, kept for the module's life.
  static std::map<const QvDrawField*, std::vector<QV_IDMAP_ENTRY>> maps;
  std::vector<QV_IDMAP_ENTRY>& e = maps[fields];
  // Filled once only: the returned pointer stays good because the vector never grows again and
  // std::map does not move its values.
  if (e.empty()) {
    for (size_t i = 0; i < count; ++i) {
      e.push_back({QV_IDMAP_READ_BASE + fields[i].id, DrawAttrHandler});
      e.push_back({QV_IDMAP_WRITE_BASE + fields[i].id, DrawAttrHandler});
    }
    // The zero entry closes the map, so nine fields give 19 entries.
    e.push_back({0, nullptr});
  }
  return e.data();
}

// Null means that this kind lacks the attribute; callers use that as their test before they turn
// to the base class.
const QvDrawField* CQvDrawObject::FindField(uint16_t id) const {
  size_t n = 0;
  const QvDrawField* f = Fields(n);
  for (size_t i = 0; i < n; ++i)
    if (f[i].id == id) return &f[i];
  return nullptr;
}

// Returns 0 only for an id outside the table. A write whose value is unusable keeps the old number
// but still returns 1 and is still reported.
int16_t CQvDrawObject::AccessAttribute(uint16_t id, CQvAttrValue* value, bool read) {
  const QvDrawField* f = FindField(id);
  if (!f) return 0;
  // Without a value the call only answers whether the attribute exists.
  if (!value) return 1;
  void* p = f->at(FieldData());
  // No range is checked here: the pages and the scripts check their input.
  switch (f->kind) {
    case QvDrawField::Short: {
      auto* v = static_cast<int16_t*>(p);
      if (read) value->SetLong(*v);
      else if (value->HasValue()) *v = static_cast<int16_t>(value->GetLong());
      break;
    }
    // NaN and infinities are dropped here, so they cannot reach the geometry through this path.
    case QvDrawField::Float: {
      auto* v = static_cast<float*>(p);
      if (read) value->SetDouble(*v);
      else if (value->HasValue() && std::isfinite(value->GetDouble()))
        *v = static_cast<float>(value->GetDouble());
      break;
    }
    case QvDrawField::Coord: {
      auto* v = static_cast<CQvCoord2D*>(p);
      if (read) {
        const double xy[2] = {v->x, v->y};
        value->SetNumbers(xy, 2);
      } else {
        double xy[2];
        // Both numbers must be present and finite, so a coordinate is never half replaced.
        if (value->GetNumbers(xy, 2) == 2 && std::isfinite(xy[0]) && std::isfinite(xy[1]))
          *v = CQvCoord2D(static_cast<float>(xy[0]), static_cast<float>(xy[1]));
      }
      break;
    }
    case QvDrawField::Text: {
      auto* v = static_cast<std::string*>(p);
      if (read) value->SetString(*v);
      else *v = value->GetString();
      break;
    }
  }
  // Reported after the field is set, so an override can already read the new value.
  if (!read) OnAttributeChanged(id);
  return 1;
}

// The kind is checked before the cast, because the table entry is all that tells the type behind
// the pointer.
int16_t CQvDrawObject::GetShort(uint16_t id, int16_t dflt) const {
  const QvDrawField* f = FindField(id);
  if (!f || f->kind != QvDrawField::Short) return dflt;
  return *static_cast<const int16_t*>(f->at(const_cast<void*>(FieldData())));
}

float CQvDrawObject::GetFloat(uint16_t id) const {
  const QvDrawField* f = FindField(id);
  if (!f || f->kind != QvDrawField::Float) return 0;
  return *static_cast<const float*>(f->at(const_cast<void*>(FieldData())));
}

CQvCoord2D CQvDrawObject::GetCoord(uint16_t id) const {
  const QvDrawField* f = FindField(id);
  if (!f || f->kind != QvDrawField::Coord) return {};
  return *static_cast<const CQvCoord2D*>(f->at(const_cast<void*>(FieldData())));
}

int16_t CQvDrawObject::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough,
                                       int16_t read) {
  if (request && FindField(request->GetAttributeId()))
    return AccessAttribute(request->GetAttributeId(), request->GetValue(), read != 0);
  return CQvGraphDocObject::GetSetAttribute(request, passthrough, read);
}

// Asks FindField first, since the default from GetShort could not be told from a stored 0. The two
// axis getters work the same way.
int16_t CQvDrawObject::GetInGraphUnits(int16_t& flag) const {
  if (!FindField(ATTR_IN_GRAPH_UNITS)) return CQvGraphDocObject::GetInGraphUnits(flag);
  flag = GetShort(ATTR_IN_GRAPH_UNITS);
  return 1;
}

int16_t CQvDrawObject::GetXAxisIndex(int16_t& index) const {
  if (!FindField(ATTR_X_AXIS_INDEX)) return CQvGraphDocObject::GetXAxisIndex(index);
  index = GetShort(ATTR_X_AXIS_INDEX);
  return 1;
}

int16_t CQvDrawObject::GetYAxisIndex(int16_t& index) const {
  if (!FindField(ATTR_Y_AXIS_INDEX)) return CQvGraphDocObject::GetYAxisIndex(index);
  index = GetShort(ATTR_Y_AXIS_INDEX);
  return 1;
}

std::string CQvDrawObject::GetRegisteredName() const {
  CQvTypeRecord* t = GetTypeRecord();
  return t && t->IsRegistered() ? t->GetTypeName() : std::string();
}

// The version word precedes the base class's data; this order is the stream format and holds for
// loading too.
void CQvDrawObject::Serialize(CArchive& ar) {
  SerializeVersionWord(ar);
  CQvGraphDocObject::Serialize(ar);
}

// Storing writes the whole object in the call with id 0 and ignores other ids. Loading handles one
// record per call: the id has been read by then, and only its value is taken here.
void CQvDrawObject::SerializeAttribute(CArchive& ar, uint16_t id) {
  if (ar.IsStoring()) {
    if (id != 0) return;
    // The framework's part as the base class's map gives it, then the own
    // records in their fixed form.
    StoreAttributesOf(ar, &CQvGraphDocObject::attributeMap);
    size_t n = 0, orderCount = 0;
    const QvDrawField* fields = Fields(n);
    const uint16_t* order = StreamOrder(orderCount);
    // Without a StreamOrder the table's order is used. With one, ids missing from the table are
    // skipped, and fields missing from the order are not written.
    for (size_t i = 0; i < (order ? orderCount : n); ++i) {
      const QvDrawField* f = order ? FindField(order[i]) : &fields[i];
      if (!f) continue;
      void* p = f->at(FieldData());
      ar << f->id;
      switch (f->kind) {
        // Shorts travel as 32 bits; the loading branch must read the same width or the records
        // after it shift.
        case QvDrawField::Short: ar << static_cast<int32_t>(*static_cast<int16_t*>(p)); break;
        case QvDrawField::Float: ar << *static_cast<float*>(p); break;
        case QvDrawField::Coord: static_cast<CQvCoord2D*>(p)->Serialize(ar); break;
        case QvDrawField::Text: ar << *static_cast<std::string*>(p); break;
      }
    }
    return;
  }
  const QvDrawField* f = FindField(id);
  if (!f) {
    CQvGraphDocObject::SerializeAttribute(ar, id);
    return;
  }
  void* p = f->at(FieldData());
  switch (f->kind) {
    case QvDrawField::Short: {
      int32_t v;
      ar >> v;
      *static_cast<int16_t*>(p) = static_cast<int16_t>(v);
      break;
    }
    case QvDrawField::Float: ar >> *static_cast<float*>(p); break;
    case QvDrawField::Coord: static_cast<CQvCoord2D*>(p)->Serialize(ar); break;
    case QvDrawField::Text: ar >> *static_cast<std::string*>(p); break;
  }
}

// The places come from this object's table and are applied to the copy's block too, so NewOfKind
// must return an object with the same layout.
CQvObject* CQvDrawObject::CreateCopy() {
  CQvDrawObject* copy = NewOfKind();
  copy->CopyAttributes(this, copy);
  size_t n = 0;
  const QvDrawField* f = Fields(n);
  for (size_t i = 0; i < n; ++i) {
    void* from = f[i].at(FieldData());
    void* to = f[i].at(copy->FieldData());
    switch (f[i].kind) {
      case QvDrawField::Short: *static_cast<int16_t*>(to) = *static_cast<int16_t*>(from); break;
      case QvDrawField::Float: *static_cast<float*>(to) = *static_cast<float*>(from); break;
      case QvDrawField::Coord:
        *static_cast<CQvCoord2D*>(to) = *static_cast<CQvCoord2D*>(from);
        break;
      case QvDrawField::Text:
        *static_cast<std::string*>(to) = *static_cast<std::string*>(from);
        break;
    }
  }
  return copy;
}

CQvEditShape* CQvDrawObject::CreateShape(CQvEditorContext* context) {
  if (context && context->QueryNoShapes()) return nullptr;
  return NewShape(context);
}

// Without a context the value is written straight into this object, and target is not used.
int16_t CQvDrawObject::Apply(uint16_t id, CQvAttrValue& value, CQvEditContext* context,
                             CQvAttrObject* target) {
  if (context) return value.ApplyTo(context, target ? target : this, 0);
  return AccessAttribute(id, &value, false);
}

int16_t CQvDrawObject::ApplyCoord(uint16_t id, const CQvCoord2D& c, CQvEditContext* context,
                                  CQvAttrObject* target) {
  CQvAttrValue v(id);
  const double xy[2] = {c.x, c.y};
  v.SetNumbers(xy, 2);
  return Apply(id, v, context, target);
}

int16_t CQvDrawObject::MoveEnds(const CQvCoord2D& corner, CQvEditContext* context,
                                CQvAttrObject* target) {
  // The size is taken before either end changes, as it derives from them. Ends (1, 1) and (3, 2)
  // moved to corner (5, 5) give (5, 5) and (7, 6).
  float w = 0, h = 0;
  if (!GetObjectSize(w, h)) return 1;
  ApplyCoord(ATTR_ARROW_START, corner, context, target);
  ApplyCoord(ATTR_ARROW_END, CQvCoord2D(corner.x + w, corner.y + h), context, target);
  return 1;
}

int16_t CQvDrawObject::NormaliseEnds(const CQvCoord2D& start, const CQvCoord2D& end,
                                     CQvCoord2D& a, CQvCoord2D& b, CQvCoord2D& origin) {
  // A rectangle with any extent is kept and its first corner becomes the origin. An empty one is
  // rebuilt from the mapped ends, with origin left alone: (30, 20) and (10, 40) give a = (10, 40)
  // and b = (30, 20).
  if (a.x != b.x || a.y != b.y) {
    origin = a;
    return 1;
  }
  CQvCoordSystem* cs = GetCoordSystem();
  if (!cs) return 0;
  CQvCoord3D s, e;
  cs->MapForward(start, s);
  cs->MapForward(end, e);
  a = CQvCoord2D(std::min(s.x, e.x), std::max(s.y, e.y));
  b = CQvCoord2D(std::max(s.x, e.x), std::min(s.y, e.y));
  return 1;
}

int16_t CQvDrawObject::ApplyFloat(uint16_t id, float f, CQvEditContext* context,
                                  CQvAttrObject* target) {
  CQvAttrValue v(id);
  v.SetDouble(f);
  return Apply(id, v, context, target);
}

// Maps one unit of y to see which way it runs: if 0 lands at 300 and 1 at 200, the difference is
// negative and the result is 1. Without a coordinate system it is also 1.
float CQvDrawObject::YSense() const {
  CQvCoordSystem* cs = GetCoordSystem();
  if (!cs) return 1.0f;
  CQvCoord3D o, y;
  cs->MapForward(CQvCoord2D(0, 0), o);
  cs->MapForward(CQvCoord2D(0, 1), y);
  return y.y - o.y < 0 ? 1.0f : -1.0f;
}
