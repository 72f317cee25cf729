// What the files of the polar and Smith module share: the id map entries
// of a field table, the tagged records of the archive, the class pattern.
#pragma once

#include <cstring>
#include <vector>

#include "gsclass.h"
#include "qvgrp.h"

struct QvBindingRecord;

namespace qvgrp {

// The pages of the multi-object setting commands: their fields' descriptors,
// and each command's page built from its binding table.
void RegisterCommandPageFields();
void UnregisterCommandPageFields();
int16_t RegisterCommandPage(const char* command, CQvTypeRecord* record, CQvPageRecord* page);
// The page of a plot type's own line, symbols and data (0: the type has none).
int16_t RegisterPlotPage(const char* typeName, CQvTypeRecord* record, CQvPageRecord* page);
// A command's field list and binding table; null when it has none.
const QV_ATTR_ID_LIST* CommandPageFields(const char* command, const QvBindingRecord** binding);

template <class C>
int16_t FieldHandler(CQvObject* target, CQvIdRequest* request) {
  auto* o = dynamic_cast<C*>(target);
  auto* r = static_cast<CQvAttrRequest*>(request);
  if (!o || !r) return 0;
  return QvAccessField(C::kFields, C::kFieldCount, o->OwnFields(), r->GetAttributeId(),
                       r->GetValue(), r->IsRead());
}

// A read and a write entry for each field of the class's table.
template <class C>
const QV_IDMAP_ENTRY* Entries() {
  static const std::vector<QV_IDMAP_ENTRY> entries = [] {
    std::vector<QV_IDMAP_ENTRY> e;
    for (size_t i = 0; i < C::kFieldCount; ++i) {
      e.push_back({static_cast<uint16_t>(QV_IDMAP_READ_BASE + C::kFields[i].id), FieldHandler<C>});
      e.push_back({static_cast<uint16_t>(QV_IDMAP_WRITE_BASE + C::kFields[i].id), FieldHandler<C>});
    }
    e.push_back({0, nullptr});
    return e;
  }();
  return entries.data();
}

// Tagged records in their fixed forms: a 16-bit value goes as 4 bytes,
// sign-extended, and comes back keeping its low 16 bits.
inline void PutShort(CArchive& ar, uint16_t id, int16_t v) {
  ar << id << static_cast<int32_t>(v);
}
inline void GetShort(CArchive& ar, int16_t& v) {
  int32_t w = 0;
  ar >> w;
  v = static_cast<int16_t>(w & 0xFFFF);
}
inline void PutFloat(CArchive& ar, uint16_t id, float v) { ar << id << v; }
inline void GetFloat(CArchive& ar, float& v) { ar >> v; }
inline void PutText(CArchive& ar, uint16_t id, const std::string& v) { ar << id << v; }
inline void GetText(CArchive& ar, std::string& v) { ar >> v; }
// {value, mode}: the 16-bit mode, then the float.
inline void PutValueMode(CArchive& ar, uint16_t id, const float vm[2]) {
  ar << id << static_cast<int16_t>(vm[1]) << vm[0];
}
inline void GetValueMode(CArchive& ar, float vm[2]) {
  int16_t mode = 0;
  ar >> mode >> vm[0];
  vm[1] = mode;
}

// One field table record stored or loaded in its fixed form.
void StoreField(CArchive& ar, const QvGcField& f, void* fields);
void LoadField(CArchive& ar, const QvGcField& f, void* fields);
// The records of a table: storing writes them all in table order; loading
// reads the one of id (1 when it is the table's).
void StoreFields(CArchive& ar, const QvGcField* table, size_t count, void* fields);
bool LoadFieldOf(CArchive& ar, uint16_t id, const QvGcField* table, size_t count, void* fields);

// A new frame size written to a graph: the children scale with it (undoing
// writes the old size back, and they scale back).
template <class G, class F>
int16_t WithResize(G* graph, CQvAttrRequest* request, int16_t read, F base) {
  if (read || !request || request->GetAttributeId() != ATTR_GRAPH_SIZE) return base();
  CQvGcGraph::Data& L = graph->Layout();
  const float old[2] = {L.size[0], L.size[1]};
  const int16_t r = base();
  const float now[2] = {L.size[0], L.size[1]};
  if (r && (now[0] != old[0] || now[1] != old[1])) {
    L.size[0] = old[0];
    L.size[1] = old[1];
    graph->ResizeGraph(now[0], now[1]);
  }
  return r;
}


// The drawing set-up both charts share (polargraph.cpp): one page unit of
// the object's document in inches, the centred square of a graph's axes
// area, that square as the state's plot area, the graph's frame, and the
// drawing state's layout of the graph.
float PageUnitInches(const CQvGraphDocObject* object);
QRectF CentredSquare(const CQvGcGraph::Data& L);
void SetPlotArea(const QRectF& page, const QTransform& pageToDevice);
void DrawFrame(const CQvGcGraph::Data& L, const QTransform& pageToDevice);
void SetStateLayout(const CQvGcGraph& g, const QTransform& pageToDevice);

// What one drawing of a polar or Smith plot reads and draws with.
struct PolarDrawing {
  int16_t drawOption, lineStyle, lineColor, lineWidth, lineFirst;
  int16_t symbolShape, symbolColor, symbolLineWidth, showSymbols;
  float symbolInches;
  const float* radii;
  const float* angles;
  int32_t blocks = 0;
};
// The plot's line into the drawing state; false when it draws no line.
bool SetPlotLine(const PolarDrawing& d);
// A block of (radius, angle) points as line and symbols, in the plot's
// order.
void DrawBlock(const PolarDrawing& d, const float* r, const float* a, int32_t n);

// The graph's plots of class P drawn into the prepared chart, then the
// state's plot extent and line reset.
template <class P>
void DrawPlotsOf(const CQvGcGraph& graph) {
  const float inches = PageUnitInches(&graph);
  for (CQvGcPlot* plot : graph.GetPlots())
    if (auto* p = dynamic_cast<P*>(plot)) p->Draw(inches);
  QvSetPlotExtent(0, 0);
  QvSetLineStyle(1);
  QvSetLineWidth(0);
}

// A graph's new frame size handed to its children: every child of every
// child list scales by fx in direction 1, then by fy in direction 2.
void ScaleChildren(CQvGcGraph& graph, double fx, double fy);

}  // namespace qvgrp

#define QVGRP_FIELD(cls, id, kind, member) \
  {id, QvGcField::kind, [](void* d) -> void* { return &static_cast<cls*>(d)->member; }}

// The field table records of a plot's line and symbols (QvChartLineLook),
// in their stored order.
#define QVGRP_LINE_LOOK_FIELDS(cls)                                         \
  QVGRP_FIELD(cls, ATTR_HIDDEN, Short, hidden),                             \
      QVGRP_FIELD(cls, ATTR_DRAW_OPTION, Short, drawOption),                \
      QVGRP_FIELD(cls, ATTR_LINE_STYLE, Short, lineStyle),                  \
      QVGRP_FIELD(cls, ATTR_LINE_COLOR, Short, lineColor),                  \
      QVGRP_FIELD(cls, ATTR_LINE_WIDTH, Short, lineWidth),                  \
      QVGRP_FIELD(cls, ATTR_DATA_OPTION, Short, dataOption),                \
      QVGRP_FIELD(cls, ATTR_LINE_FIRST, Short, lineFirst),                  \
      QVGRP_FIELD(cls, ATTR_SYMBOL_SHAPE, Short, symbolShape),              \
      QVGRP_FIELD(cls, ATTR_SYMBOL_COLOR, Short, symbolColor),              \
      QVGRP_FIELD(cls, ATTR_SYMBOL_SIZE, Float, symbolSize),                \
      QVGRP_FIELD(cls, ATTR_SYMBOL_LINE_WIDTH, Short, symbolLineWidth),     \
      QVGRP_FIELD(cls, ATTR_SHOW_SYMBOLS, Short, showSymbols)

// The class pattern of the module's registered classes: their own
// attributes (the member own) in a field table whose records follow the
// base's in the archive; the version word before the base's stored form; a
// copy between two objects of the class takes the base's attributes, the
// base's layout record m_d and the own attributes.
#define QVGRP_CLASS(cls, base, own)                                                      \
  QVGRP_CLASS_STORED(cls, base, own)                                                     \
  int16_t cls::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) { \
    return GetSetOwn(request, passthrough, read);                                        \
  }

// The same, for a class whose GetSetAttribute does more than its fields
// (it calls GetSetOwn for them).
#define QVGRP_CLASS_STORED(cls, base, own)                                               \
  IMPLEMENT_SERIAL(cls, base, 0)                                                         \
  CQvTypeRecord cls::typeInfo;                                                           \
  const QV_IDMAP cls::attributeMap = {&base::attributeMap, qvgrp::Entries<cls>()};       \
  CQvObject* cls::CreateCopy() {                                                         \
    auto* copy = new cls(*this);                                                         \
    copy->CopyAttributes(this, copy);                                                    \
    return copy;                                                                         \
  }                                                                                      \
  int16_t cls::CopyAttributes(CQvAttrObject* source, CQvAttrObject* destination) {      \
    const int16_t r = base::CopyAttributes(source, destination);                         \
    auto* s = dynamic_cast<cls*>(source);                                                \
    auto* d = dynamic_cast<cls*>(destination);                                           \
    if (s && d && s != d) {                                                              \
      d->m_d = s->m_d;                                                                   \
      d->own = s->own;                                                                   \
    }                                                                                    \
    return r;                                                                            \
  }                                                                                      \
  void cls::Serialize(CArchive& ar) {                                                    \
    SerializeVersionWord(ar);                                                            \
    base::Serialize(ar);                                                                 \
  }                                                                                      \
  int16_t cls::GetSetOwn(CQvAttrRequest* request, int32_t passthrough, int16_t read) {   \
    if (request && QvAccessField(kFields, kFieldCount, OwnFields(), request->GetAttributeId(), \
                                 request->GetValue(), read != 0))                        \
      return 1;                                                                          \
    return base::GetSetAttribute(request, passthrough, read);                            \
  }                                                                                      \
  void cls::SerializeAttribute(CArchive& ar, uint16_t id) {                              \
    if (ar.IsStoring()) {                                                                \
      if (id != 0) return;                                                               \
      StoreAttributesOf(ar, &base::attributeMap);                                        \
      qvgrp::StoreFields(ar, kFields, kFieldCount, OwnFields());                         \
      return;                                                                            \
    }                                                                                    \
    if (!qvgrp::LoadFieldOf(ar, id, kFields, kFieldCount, OwnFields()))                  \
      CQvAttrObject::SerializeAttribute(ar, id);                                         \
  }
