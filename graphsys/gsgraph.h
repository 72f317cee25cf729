// Graphs and the sheet-level container. CQvGraphObject, the base of graphs,
// keeps one coordinate system per combination of axis indices, made on
// demand by the graph type and kept in step with the graph's own system;
// CQvGraph is the registered type "Graph" the graph modules derive from;
// CQvGraphSheet holds the graphs and drawing objects of one sheet.
//
// The registered classes of the model (CQvGraph, CQvGraphSheet, the axes,
// CQvPlot) share one class pattern (QV_GRAPH_CLASS_MODULE): a static type
// record and an empty attribute map chained to the parent type's, a copy
// made by default construction and the framework's attribute copy, and a
// stored form that starts with the version word of the most derived
// registered class.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "gsobject.h"

// Declares what every registered class of the model has. Implement with
// QV_IMPLEMENT_GRAPH_CLASS.
#define QV_DECLARE_GRAPH_CLASS(cls)                                                    \
  DECLARE_SERIAL(cls)                                                                  \
 public:                                                                               \
  static CQvTypeRecord typeInfo;                                                       \
  static const QV_IDMAP attributeMap;                                                  \
  const QV_IDMAP* GetAttributeMap() const override { return &attributeMap; }           \
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }                  \
  CQvObject* CreateCopy() override;                                                    \
  void Serialize(CArchive& ar) override;                                               \
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read)  \
      override;                                                                        \
  void SerializeAttribute(CArchive& ar, uint16_t id) override;

class CQvGraphObject : public CQvGraphObjectContainer {
  DECLARE_DYNAMIC(CQvGraphObject)
 public:
  CQvGraphObject() = default;
  CQvGraphObject(const CQvGraphObject& other) : CQvGraphObjectContainer(other) {}
  ~CQvGraphObject() override;

  // Calls back each child in graph units whose axis index of the kind (0 x,
  // 1 y, 2 z) is index, head to tail; the callback's 0 stops.
  virtual void ForEachChildOnAxis(int16_t kind, int16_t index, QvChildCallback callback,
                                  void* data);
  // The graph type makes the system of an axis triple; the base makes none.
  virtual int16_t CreateAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                        CQvRef<CQvCoordSystem>& out);
  // The cached system of the triple, made on first use; null when the graph
  // type makes none. No reference is added for the caller.
  virtual CQvCoordSystem* GetAxisCoordSystem(int16_t x, int16_t y, int16_t z);
  virtual void OnAxesUsed(int16_t x, int16_t y, int16_t z) {}
  // Every cached system gets a copy of the graph's own transform.
  virtual void RefreshAxisCoordSystems();
  // The same for the systems whose index of the kind is index, then the
  // children on that axis follow.
  virtual void RebuildAxisCoordSystems(int16_t kind, int16_t index);
  // The graph type sets a cached system up after its fresh transform.
  virtual void SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z,
                                    CQvCoordTransform* transform) {}
  void UpdateCoordSystem() override;
  // The axis at index of the list "AxisX" (kind 0), "AxisY" (1), "AxisZ" (2).
  CQvGraphDocObject* GetAxis(int16_t kind, int16_t index);
  int CountAxisCoordSystems() const { return static_cast<int>(m_axisSystems.size()); }

 private:
  // Keyed on the whole triple: no two triples share a system.
  std::map<std::tuple<int16_t, int16_t, int16_t>, CQvRef<CQvCoordSystem>> m_axisSystems;
};

class CQvGraph : public CQvGraphObject {
  QV_DECLARE_GRAPH_CLASS(CQvGraph)
 public:
  CQvGraph() = default;
  CQvGraph(const CQvGraph& other) : CQvGraphObject(other) {}
  std::string GetTypeName() const override { return "Graph"; }
  std::string GetParentKind() const override { return "GraphSheet"; }
};

class CQvGraphSheet : public CQvGraphObjectContainer {
  QV_DECLARE_GRAPH_CLASS(CQvGraphSheet)
 public:
  CQvGraphSheet() = default;
  CQvGraphSheet(const CQvGraphSheet& other) : CQvGraphObjectContainer(other) {}
  // The sheet's parent is its graph document: set without asking the old
  // parent to let go (a document is no container).
  void SetParent(CQvAttrObject* parent) override { StoreParent(parent); }
  std::string GetChildKind() const override { return "GraphSheet"; }
  // Moves a new graph to where it covers none of the sheet's graphs; the
  // graph modules' sheets know how, this one leaves it where it is.
  virtual void PlaceApart(CQvAttrObject*) {}
};

// The graph modules make sheets of their own class: the factory stores a new
// sheet, counted, into the out pointer and answers nonzero.
using QvGraphSheetFactory = int16_t (*)(CQvGraphSheet** out);
extern "C" void SetGraphSheetFactory(QvGraphSheetFactory factory);
// With a factory, its answer; without one 0, out untouched.
extern "C" int16_t CreateGraphSheet(CQvGraphSheet** out);
