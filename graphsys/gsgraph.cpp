/*
 * Keeps a graph's coordinate systems in step. UpdateCoordSystem carries the graph's own transform
 * to its container system, then to the cached system of each axis triple, and last to the
 * children; RebuildAxisCoordSystems does the lower part of that for a single axis. Cached systems
 * are later given new transforms but not replaced, so a pointer from GetAxisCoordSystem stays good
 * while the graph lives. The sheet factory at the end is a separate, process-wide hook.
 */
#include "gsgraph.h"

#include "gsclass.h"
#include "gspin.h"

IMPLEMENT_DYNAMIC(CQvGraphObject, CQvGraphObjectContainer)
QV_IMPLEMENT_GRAPH_CLASS(CQvGraph, CQvGraphObject, &CQvGraphDocObject::attributeMap)
QV_IMPLEMENT_GRAPH_CLASS(CQvGraphSheet, CQvGraphObjectContainer, &CQvGraphDocObject::attributeMap)

// ---------------------------------------------------------------- CQvGraphObject

CQvGraphObject::~CQvGraphObject() { m_axisSystems.clear(); }

CQvGraphDocObject* CQvGraphObject::GetAxis(int16_t kind, int16_t index) {
  static const char* const kLists[] = {"AxisX", "AxisY", "AxisZ"};
  // The kind indexes the three entries of kLists: kind 1 with index 0 asks for position 0 of
  // AxisY.
  if (kind < 0 || kind > 2) return nullptr;
  CQvObject* axis = nullptr;
  if (!GetChildAt(kLists[kind], index, axis)) return nullptr;
  return dynamic_cast<CQvGraphDocObject*>(axis);
}

int16_t CQvGraphObject::CreateAxisCoordSystem(int16_t, int16_t, int16_t,
                                              CQvRef<CQvCoordSystem>&) {
  return 0;
}

CQvCoordSystem* CQvGraphObject::GetAxisCoordSystem(int16_t x, int16_t y, int16_t z) {
  const auto key = std::make_tuple(x, y, z);
  auto it = m_axisSystems.find(key);
  if (it != m_axisSystems.end()) return it->second.get();
  CQvRef<CQvCoordSystem> made;
  // A failed creation is not cached, so the graph type is asked again at the next call.
  if (!CreateAxisCoordSystem(x, y, z, made) || !made) return nullptr;
  return m_axisSystems.emplace(key, made).first->second.get();
}

namespace {
// Each system gets its own copy because SetupAxisCoordSystem may alter it; a shared transform
// would carry one axis's changes into the graph and the other axes.
CQvRef<CQvCoordTransform> CopyOf(CQvCoordTransform* t) {
  return CQvRef<CQvCoordTransform>(t ? dynamic_cast<CQvCoordTransform*>(t->CreateCopy()) : nullptr);
}
int16_t IndexOfKind(CQvGraphDocObject* child, int16_t kind, int16_t& index) {
  switch (kind) {
    case 0: return child->GetXAxisIndex(index);
    case 1: return child->GetYAxisIndex(index);
    case 2: return child->GetZAxisIndex(index);
    default: return 0;
  }
}
}  // namespace

void CQvGraphObject::RefreshAxisCoordSystems() {
  CQvCoordTransform* own = GetContainerCoordSystem()->GetTransform();
  for (auto& [key, system] : m_axisSystems) {
    CQvRef<CQvCoordTransform> copy = CopyOf(own);
    system->SetTransform(copy.get());
    SetupAxisCoordSystem(std::get<0>(key), std::get<1>(key), std::get<2>(key), copy.get());
  }
}

void CQvGraphObject::RebuildAxisCoordSystems(int16_t kind, int16_t index) {
  if (kind < 0 || kind > 2) return;
  CQvCoordTransform* own = GetContainerCoordSystem()->GetTransform();
  for (auto& [key, system] : m_axisSystems) {
    const int16_t k[3] = {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
    // For kind 1 and index 2, the triples (0, 2, 0) and (1, 2, 0) are rebuilt and (0, 1, 2) is
    // left alone.
    if (k[kind] != index) continue;
    CQvRef<CQvCoordTransform> copy = CopyOf(own);
    system->SetTransform(copy.get());
    SetupAxisCoordSystem(k[0], k[1], k[2], copy.get());
  }
  ForEachChildOnAxis(
      kind, index,
      [](CQvObject* child, void* data) -> int16_t {
        return static_cast<CQvGraphObject*>(data)->OnChildUpdate(child);
      },
      this);
}

void CQvGraphObject::ForEachChildOnAxis(int16_t kind, int16_t index, QvChildCallback callback,
                                        void* data) {
  if (!callback) return;
  QvPin self(this);
  // The walk uses a counted snapshot, so a callback may change the list: a removed child is still
  // visited, an added one is not.
  std::vector<CQvRef<CQvObject>> children;
  for (POSITION pos = m_children.GetHeadPosition(); pos;) children.emplace_back(m_children.GetNext(pos));
  try {
    for (CQvRef<CQvObject>& c : children) {
      auto* child = dynamic_cast<CQvGraphDocObject*>(c.get());
      int16_t inGraph = 0, axis = 0;
      if (!child || !child->GetInGraphUnits(inGraph) || !inGraph) continue;
      if (!IndexOfKind(child, kind, axis) || axis != index) continue;
      if (!callback(child, data)) return;
    }
  } catch (CException&) {
    // A walk over the children of one axis ends where it failed.
  }
}

void CQvGraphObject::UpdateCoordSystem() {
  QvPin self(this);
  try {
    CQvRef<CQvCoordTransform> copy;
    // Without a transform of its own the graph leaves the container's as it was, and OnChildLayout
    // gets null.
    if (CQvCoordSystem* system = GetCoordSystem(); system && system->GetTransform()) {
      copy = CopyOf(system->GetTransform());
      if (copy) GetContainerCoordSystem()->SetTransform(copy.get());
    }
    OnChildLayout(copy.get());
    // This copies from the container system, so it must follow the SetTransform above. The
    // children come last, when the axis systems are up to date.
    RefreshAxisCoordSystems();
    ForEachDirectChild(
        0,
        [](CQvObject* child, void* data) -> int16_t {
          return static_cast<CQvGraphObject*>(data)->OnChildUpdate(child);
        },
        this);
  } catch (CException&) {
    // A graph whose layout cannot be worked out keeps its last one.
  }
}

// ---------------------------------------------------------------- the sheet factory

namespace {
QvGraphSheetFactory g_sheetFactory = nullptr;
}

// A later call replaces the factory, and null removes it, after which CreateGraphSheet answers 0.
void SetGraphSheetFactory(QvGraphSheetFactory factory) { g_sheetFactory = factory; }

int16_t CreateGraphSheet(CQvGraphSheet** out) {
  if (!g_sheetFactory || !out) return 0;
  return g_sheetFactory(out);
}
