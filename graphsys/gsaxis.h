// Axes: graph data objects on a graph that answer, per axis index, the
// range, step and tick positions plots and grids use, and may draw data of
// their own (dimensions 100 and up). A graph files its axes in the lists
// "AxisX", "AxisY" and "AxisZ" (GetAxis); the graph modules' axes derive
// from CQvAxis and give the per-axis operations their meaning.
#pragma once

#include "gsdata.h"
#include "gsgraph.h"

class CQvGraphAxisObject : public CQvGraphDataObject {
  DECLARE_SERIAL(CQvGraphAxisObject)
 public:
  CQvGraphAxisObject() = default;
  CQvGraphAxisObject(const CQvGraphAxisObject& other) : CQvGraphDataObject(other) {}

  virtual int16_t GetAxisState() { return 0; }
  virtual void UpdateAxisRange(int16_t index) {}
  virtual float GetAxisFrom(int16_t index) { return 0.0f; }
  virtual float GetAxisTo(int16_t index) { return 11.0f; }
  virtual float GetAxisParameterA(int16_t index) { return 1.0f; }
  virtual float GetAxisParameterB(int16_t index) { return 10.0f; }
  virtual float GetAxisStep(int16_t index) { return 1.0f; }
  virtual float GetAxisParameterC(int16_t index) { return 1.0f; }
  virtual CQvObject* GetAxisItem(int16_t index) { return nullptr; }
  // Moves value to the next tick after it; 0 when there is none.
  virtual int16_t GetNextTick(float& value, int16_t index) { return 0; }
  virtual int16_t QueryAxisValue(void* value, int16_t index) { return 0; }
};

class CQvAxis : public CQvGraphAxisObject {
  QV_DECLARE_GRAPH_CLASS(CQvAxis)
 public:
  CQvAxis() = default;
  CQvAxis(const CQvAxis& other) : CQvGraphAxisObject(other) {}
};

#define QV_DECLARE_AXIS(cls, name)                                     \
  class cls : public CQvAxis {                                         \
    QV_DECLARE_GRAPH_CLASS(cls)                                        \
   public:                                                             \
    cls() = default;                                                   \
    cls(const cls& other) : CQvAxis(other) {}                          \
    std::string GetTypeName() const override { return name; }          \
    std::string GetParentKind() const override { return "Graph"; }     \
  };

QV_DECLARE_AXIS(CQvAxisX, "AxisX")
QV_DECLARE_AXIS(CQvAxisY, "AxisY")
QV_DECLARE_AXIS(CQvAxisZ, "AxisZ")
#undef QV_DECLARE_AXIS
