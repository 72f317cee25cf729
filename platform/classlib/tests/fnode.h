// The object graph of the archive readers' damage tests and fuzz target: a
// node owns its kids and points at a peer it does not own; a live count says
// whether every node made was freed. Include it in one source of a program.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "archive.h"

// A node that owns its kids and points at a peer it does not own. A damaged
// stream can name any loaded object where a kid is expected; the node takes
// only a kid made for it, so that nothing is owned twice, and refuses a peer
// that nothing would own.
class FNode : public CObject {
  DECLARE_SERIAL(FNode)
 public:
  static int live;
  static int made;
  FNode() : serial(++made) { ++live; }
  ~FNode() override {
    --live;
    for (FNode* c : kids) delete c;
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << value << label;
      ar.WriteCount(static_cast<uint32_t>(kids.size()));
      for (FNode* c : kids) ar << c;
      ar << peer;
      return;
    }
    ar >> value >> label;
    uint32_t n = ar.ReadCount();
    for (uint32_t i = 0; i < n; ++i) {
      FNode* c = nullptr;
      ar >> c;
      if (!c) continue;
      if (c->parent || c->serial <= serial) AfxThrowArchiveException(CArchiveException::badIndex);
      c->parent = this;
      kids.push_back(c);
    }
    ar >> peer;
    if (peer && !peer->parent && peer->serial > serial) {
      delete peer;
      peer = nullptr;
      AfxThrowArchiveException(CArchiveException::badIndex);
    }
  }
  int32_t value = 0;
  std::string label;
  std::vector<FNode*> kids;
  FNode* peer = nullptr;
  FNode* parent = nullptr;
  int serial;
};
inline int FNode::live = 0;
inline int FNode::made = 0;
IMPLEMENT_SERIAL(FNode, CObject, 2)

// Deletes the nodes a collection holds: each owner once, never a kid.
inline void DeleteRoots(const std::vector<CObject*>& held) {
  std::set<FNode*> roots;
  for (CObject* o : held) {
    auto* n = dynamic_cast<FNode*>(o);
    if (n && !n->parent) roots.insert(n);
  }
  for (FNode* n : roots) delete n;
}

// A small graph: kids written first where they are owned, peers pointing at
// nodes already written (back-references).
inline FNode* Graph(int32_t base, int depth) {
  auto* root = new FNode;
  root->value = base;
  root->label = std::string(static_cast<size_t>(base % 7) * 40, 'n');
  if (depth > 0)
    for (int k = 0; k < 2; ++k) {
      FNode* kid = Graph(base * 3 + k, depth - 1);
      kid->parent = root;
      kid->peer = root;
      root->kids.push_back(kid);
    }
  return root;
}

// Reads two node references, as the graph seeds store them; on a refusal the
// nodes read so far are freed before the exception passes on.
inline std::vector<CObject*> ReadTwoNodes(CArchive& ar) {
  std::vector<CObject*> got;
  try {
    FNode* x = nullptr;
    FNode* y = nullptr;
    ar >> x;
    got.push_back(x);
    ar >> y;
    got.push_back(y);
  } catch (...) {
    DeleteRoots(got);
    throw;
  }
  return got;
}
