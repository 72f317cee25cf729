// The graph object model: containers and their two lists, walks, parents,
// graphs and their axis systems, the graph document's notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gsattr.h"
#include "gsaxis.h"
#include "gsdoc.h"
#include "gsplot.h"
#include "qvexcept.h"

namespace {

// Records what the document's observers hear.
class Listener : public CQvObserver {
 public:
  // The sender is a bare address without a reference. Tests may compare it but must not follow it
  // once the object could be gone.
  struct Heard {
    int16_t code;
    CQvObject* sender;
    uint16_t attribute;
  };
  std::vector<Heard> heard;
  // The cast gives null both for a null hint and for a hint of another type, and either case is
  // stored as attribute 0.
  void OnObjectNotify(CQvAttrObject*, CQvObject* sender, int16_t code, CQvObject* hint) override {
    auto* value = dynamic_cast<CQvAttrValue*>(hint);
    heard.push_back({code, sender, value ? value->GetId() : uint16_t{0}});
  }
  int Count(int16_t code) const {
    int n = 0;
    for (const Heard& h : heard) n += h.code == code;
    return n;
  }
};

// Names the children in walk order by their framework names.
std::string Order(const CQvGraphObjectContainer& c) {
  // GetNext returns the element at pos and moves pos on, so the loop ends when pos turns null.
  // Names are joined without a separator, which stays readable because the tests that call this
  // use one-letter names.
  std::string out;
  for (POSITION pos = c.GetOrderedChildren().GetHeadPosition(); pos;) {
    auto* a = dynamic_cast<CQvAttrObject*>(c.GetOrderedChildren().GetNext(pos));
    out += a->GetName();
  }
  return out;
}

// No reference is taken here, so the caller must file the plot in a container, wrap it in a CQvRef
// or delete it.
CQvPlot* NewPlot(const char* name) {
  auto* p = new CQvPlot;
  p->SetName(name);
  return p;
}

}  // namespace

TEST(Container, AddChildFilesUnderTheTypeNameAtTheNextIndex) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvPlot* a = NewPlot("a");
  CQvPlot* b = NewPlot("b");
  EXPECT_EQ(graph->AddChild(a), 1);
  EXPECT_EQ(graph->AddChild(b), 1);
  int16_t index = 0;
  // Indices count from 1: a took 1, so b is found at 2. That list order is separate from the walk
  // order checked at the end, where b comes first.
  ASSERT_EQ(graph->IndexOfChild("Plot", b, index), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(graph->AddChild(b), 0);  // already there
  EXPECT_EQ(b->GetParent(), graph.get());
  EXPECT_EQ(a->GetRefCount(), 2);  // both lists
  CQvObject* found = nullptr;
  EXPECT_EQ(graph->FindChild("Plot", "a", found), 1);
  EXPECT_EQ(found, a);
  EXPECT_EQ(Order(*graph), "ba");  // each new child at the head of the walk
}

TEST(Container, SetChildAtKeepsTheWalkPositionOfTheOccupant) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvPlot> a(NewPlot("a")), b(NewPlot("b")), c(NewPlot("c"));
  graph->AddChild(a.get());
  graph->AddChild(b.get());
  // Two adds leave the walk at "ba". Moving b to the tail makes it "ab", while the list indices
  // stay a = 1 and b = 2, so index 1 below still means a.
  graph->MoveChildToTail(b.get());
  ASSERT_EQ(Order(*graph), "ab");
  ASSERT_EQ(graph->SetChildAt("Plot", 1, c.get(), "c"), 1);
  EXPECT_EQ(Order(*graph), "cb");
  // The occupant leaves both lists and no longer names the graph.
  EXPECT_EQ(a->GetParent(), nullptr);
  // The remaining reference is the test's own, which shows that both lists gave theirs up.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(graph->SetChildAt("Plot", 1, c.get(), "c"), 0);  // the child itself
  CQvRef<CQvPlot> d(NewPlot("d"));
  ASSERT_EQ(graph->SetChildAt("Plot", 5, d.get(), "d"), 1);  // an empty index: the head
  EXPECT_EQ(Order(*graph), "dcb");
}

TEST(Container, RefusedFreshChildSurvivesForItsCaller) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  graph->AddChild(NewPlot("a"));
  CQvPlot* fresh = NewPlot("a");  // the name is taken
  EXPECT_EQ(graph->SetChildAt("Plot", 2, fresh, "a"), 0);
  // A count of 0 shows that the refused call left no reference behind and did not delete the plot
  // either. The caller still owns it.
  EXPECT_EQ(fresh->GetRefCount(), 0);
  EXPECT_EQ(fresh->GetParent(), nullptr);
  // The name differs from the one already taken, so the index is what gets this call refused.
  EXPECT_EQ(graph->SetChildAt("Plot", 16001, fresh, "x"), 0);  // out of range
  fresh->SetParent(nullptr);  // a fresh object's own temporary reference keeps it
  // With a count of 0 and no list holding the plot, nothing else will free it.
  delete fresh;
}

// Removes the middle one of three children. Flag 1 closes the gap: c moves from index 3 to 2 and
// the last index becomes 2. Flag 0 leaves index 2 empty, so c stays at 3 and 3 remains the last
// index.
TEST(Container, RemoveChildShiftsOrEmpties) {
  struct Case {
    int16_t flag;
    int16_t last;
    bool thirdAt3;
  } cases[] = {{1, 2, false}, {0, 3, true}};
  for (const Case& c : cases) {
    CQvRef<CQvGraph> graph(new CQvGraph);
    // The test's own references keep b alive after its removal, so its parent can still be asked
    // for.
    CQvRef<CQvPlot> p[3] = {NewPlot("a"), NewPlot("b"), NewPlot("c")};
    for (auto& x : p) graph->AddChild(x.get());
    ASSERT_EQ(graph->RemoveChild(p[1].get(), c.flag), 1);
    int16_t last = 0;
    graph->GetLastChildIndex("Plot", last);
    EXPECT_EQ(last, c.last) << c.flag;
    CQvObject* at3 = nullptr;
    // An empty index makes GetChildAt return 0, so the pointer is compared just when a child was
    // found.
    EXPECT_EQ(graph->GetChildAt("Plot", 3, at3) != 0 && at3 == p[2].get(), c.thirdAt3);
    EXPECT_EQ(p[1]->GetParent(), nullptr);
    // The walk was "cba" and loses b under both flags, since the flag governs the indexed list and
    // not the walk.
    EXPECT_EQ(Order(*graph), "ca");
  }
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvPlot> only(NewPlot("o"));
  graph->AddChild(only.get());
  graph->RemoveChild(only.get(), 1);
  EXPECT_TRUE(graph->GetChildTypes().empty());  // the emptied list is dropped
}

TEST(Container, ChildInAnyListCanBeDetached) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvPlot> p(NewPlot("p"));
  // The plot is filed under a list name that differs from its type name. Detaching must therefore
  // search the lists the graph really has, as a lookup under "Plot" would miss it and leave a
  // stale entry.
  ASSERT_EQ(graph->SetChildAt("Extra", 1, p.get(), ""), 1);
  p->SetParent(nullptr);
  EXPECT_EQ(graph->GetOrderedChildren().GetCount(), 0);
  EXPECT_TRUE(graph->GetChildTypes().empty());
  EXPECT_EQ(p->GetRefCount(), 1);
}

TEST(Container, OrderOperations) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvPlot> a(NewPlot("a")), b(NewPlot("b")), c(NewPlot("c"));
  // Each add goes to the head of the walk, so adding c, b, a gives "abc".
  for (auto* x : {c.get(), b.get(), a.get()}) graph->AddChild(x);
  ASSERT_EQ(Order(*graph), "abc");
  // A child already at the end it is asked to move toward stays put, and the call answers 0.
  EXPECT_EQ(graph->MoveChildTowardHead(a.get()), 0);
  EXPECT_EQ(graph->MoveChildTowardTail(c.get()), 0);
  EXPECT_EQ(graph->MoveChildTowardTail(a.get()), 1);
  EXPECT_EQ(Order(*graph), "bac");
  // One step swaps c with its neighbour a: "bac" becomes "bca".
  EXPECT_EQ(graph->MoveChildTowardHead(c.get()), 1);
  EXPECT_EQ(Order(*graph), "bca");
  EXPECT_EQ(graph->MoveChildToHead(a.get()), 1);
  EXPECT_EQ(Order(*graph), "abc");
  CQvRef<CQvPlot> stranger(NewPlot("s"));
  // A plot that was not added is refused with 0 rather than being added by the move.
  EXPECT_EQ(graph->MoveChildToTail(stranger.get()), 0);
}

TEST(Container, WalkOrdersAndStops) {
  // sheet: g1 (p1, p2), g2 (p3); walk order head to tail g1, g2.
  CQvRef<CQvGraphSheet> sheet(new CQvGraphSheet);
  // The raw pointers stay usable because the sheet holds the graphs from the adds below until the
  // end of the test. Both levels are added in reverse, since each add goes to the head of the
  // walk.
  CQvGraph* g[2] = {new CQvGraph, new CQvGraph};
  g[0]->SetName("g1");
  g[1]->SetName("g2");
  sheet->AddChild(g[1]);
  sheet->AddChild(g[0]);
  g[0]->AddChild(NewPlot("p2"));
  g[0]->AddChild(NewPlot("p1"));
  g[1]->AddChild(NewPlot("p3"));
  struct Walk {
    std::string seen;
    std::string stopAt;
  };
  // The visitor captures nothing, so it converts to a plain function pointer and gets its state
  // through data. Returning 0 asks the walk to stop.
  auto visit = [](CQvObject* child, void* data) -> int16_t {
    auto* w = static_cast<Walk*>(data);
    const std::string name = dynamic_cast<CQvAttrObject*>(child)->GetName();
    w->seen += name + " ";
    return name == w->stopAt ? 0 : 1;
  };
  struct Case {
    // Order 1 goes head to tail and order 0 tail to head. Order 2 follows the list indices: g2 and
    // p2 were added first and hold index 1, so its result here equals that of order 0.
    int16_t order;
    const char* stopAt;
    const char* seen;
  } cases[] = {
      {1, "", "p1 p2 g1 p3 g2 "},  // children before their container
      {0, "", "g2 p3 g1 p2 p1 "},  // tail to head, container first
      {1, "g1", "p1 p2 g1 "},      // stops after that child and its subtree
      {0, "g2", "g2 p3 "},
      {2, "", "g2 p3 g1 p2 p1 "},  // the framework's walk: by list and index
  };
  for (const Case& c : cases) {
    Walk w{"", c.stopAt};
    sheet->ForEachChild(c.order, visit, &w);
    EXPECT_EQ(w.seen, c.seen) << c.order << c.stopAt;
  }
  // An empty stopAt matches neither graph's name, so the walk runs to its end. The plots are
  // missing from the result because a direct walk does not go down a level.
  Walk direct{"", ""};
  sheet->ForEachDirectChild(1, visit, &direct);
  EXPECT_EQ(direct.seen, "g1 g2 ");
}

TEST(Container, DestroyingAContainerLeavesChildrenWithoutParent) {
  CQvRef<CQvPlot> a(NewPlot("a")), b(NewPlot("b"));
  {
    // The inner block ends the graph's life while the test still holds both plots, so their state
    // can be checked afterwards.
    CQvRef<CQvGraph> graph(new CQvGraph);
    graph->AddChild(a.get());
    graph->AddChild(b.get());
  }
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(b->GetParent(), nullptr);
  // Down to the test's own reference: the dying graph released the entries in both of its lists.
  EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(Container, ParentThatDiesFirstReadsAsNone) {
  CQvRef<CQvPlot> loose(NewPlot("l"));
  {
    CQvRef<CQvGraph> graph(new CQvGraph);
    // With no list entry, the graph cannot find this plot through its children when it dies. The
    // plot's side has to notice that the stored parent is gone, and the coordinate lookup, which
    // depends on the parent, must cope with that too.
    loose->StoreParent(graph.get());  // a parent pointer without list entry
    EXPECT_EQ(loose->GetParent(), graph.get());
  }
  EXPECT_EQ(loose->GetParent(), nullptr);
  EXPECT_EQ(loose->GetCoordSystem(), nullptr);
}

TEST(Container, CopyDuplicatesChildrenIntoTheSameSlots) {
  CQvRef<CQvGraph> graph(new CQvGraph), copy(new CQvGraph);
  graph->AddChild(NewPlot("a"));
  graph->AddChild(new CQvAxisX);
  // Index 4 leaves a gap after "a" at 1, and the slot name "dee" differs from the plot's own name
  // "d". A copy that simply re-added the children would lose both the index and the slot name.
  graph->SetChildAt("Plot", 4, NewPlot("d"), "dee");
  CQvRef<CQvPlot> old(NewPlot("old"));
  copy->AddChild(old.get());
  copy->CopyFrom(graph.get());
  EXPECT_EQ(old->GetParent(), nullptr);  // the old child left as children leave
  EXPECT_EQ(old->GetRefCount(), 1);
  CQvObject* d = nullptr;
  ASSERT_EQ(copy->GetChildAt("Plot", 4, d), 1);
  std::string name;
  copy->GetChildName("Plot", d, name);
  EXPECT_EQ(name, "dee");
  EXPECT_EQ(dynamic_cast<CQvGraphDocObject*>(d)->GetParent(), copy.get());
  EXPECT_NE(copy->GetAxis(0, 1), nullptr);
  // The copy must have its own axis object, not a second reference to the source's.
  EXPECT_NE(copy->GetAxis(0, 1), graph->GetAxis(0, 1));
  // A plain document object is not a container, so there are no children to copy from it and the
  // call throws.
  CQvRef<CQvGraphDocObject> leaf(new CQvGraphDocObject);
  EXPECT_THROW(copy->CopyFrom(leaf.get()), CQvException);
}

TEST(Container, FrameworkInsertGoesIntoAGraph) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvPlot> p(new CQvPlot);
  // With an empty name and index -1 the framework picks the place itself. The plot ends up in the
  // "Plot" list, where the cursor below finds it.
  ASSERT_EQ(QvInsertObject(p.get(), graph.get(), "", -1), 1);
  EXPECT_EQ(p->GetParent(), graph.get());
  CQvRef<CQvChildCursor> cursor;
  ASSERT_EQ(graph->NewChildCursor("Plot", cursor), 1);
  // The cursor is set to its start before More and Current are asked.
  cursor->Reset();
  ASSERT_TRUE(cursor->More());
  EXPECT_EQ(cursor->Current(), p.get());
}

// ---------------------------------------------------------------- graphs

namespace {
// A graph type that makes a plain 2D system for every triple.
class TGraph : public CQvGraph {
 public:
  // Counts creations, so a test can tell a system that was reused from one that was made again.
  int made = 0;
  std::vector<std::tuple<int16_t, int16_t, int16_t>> setUp;
  // The triple is ignored and a fresh system is handed out each time, so any sharing seen in the
  // tests comes from the base graph's own bookkeeping.
  int16_t CreateAxisCoordSystem(int16_t, int16_t, int16_t, CQvRef<CQvCoordSystem>& out) override {
    ++made;
    out = new CQvCoordSystem2D;
    return 1;
  }
  // Notes which triple was set up and leaves the transform untouched. The tests read x, y and z
  // back with std::get<0> to std::get<2>.
  void SetupAxisCoordSystem(int16_t x, int16_t y, int16_t z, CQvCoordTransform*) override {
    setUp.emplace_back(x, y, z);
  }
};

// A drawing object in graph units on given axes.
class TMark : public CQvGraphDocObject {
 public:
  // The axis indices default to 1 and 1. A test that wants another axis changes them before adding
  // the mark, and may reset updates to count from a chosen point.
  int16_t x = 1, y = 1, updates = 0;
  std::string GetTypeName() const override { return "Mark"; }
  // The flag goes out through f, and the value after the comma is the return value, which says
  // that the question was answered. The two index getters work the same way.
  int16_t GetInGraphUnits(int16_t& f) const override { return f = 1, 1; }
  int16_t GetXAxisIndex(int16_t& i) const override { return i = x, 1; }
  int16_t GetYAxisIndex(int16_t& i) const override { return i = y, 1; }
  void UpdateCoordSystem() override { ++updates; }
};
}  // namespace

TEST(Graphs, AxisSystemsAreSharedPerTriple) {
  CQvRef<TGraph> graph(new TGraph);
  CQvCoordSystem* a = graph->GetAxisCoordSystem(1, 1, 0);
  // The second request for (1, 1, 0) must give the stored system, while a change of the z index
  // alone is enough to need another one.
  EXPECT_EQ(graph->GetAxisCoordSystem(1, 1, 0), a);
  EXPECT_NE(graph->GetAxisCoordSystem(1, 1, 1), a);
  // Indices past 24 get their own systems too.
  EXPECT_NE(graph->GetAxisCoordSystem(0, 25, 0), graph->GetAxisCoordSystem(1, 0, 0));
  // Four different triples were asked for: (1,1,0), (1,1,1), (0,25,0) and (1,0,0). A key packed
  // with 25 values per axis would confuse the last two, as 0 * 25 + 25 equals 1 * 25 + 0, and the
  // count would then be 3.
  EXPECT_EQ(graph->made, 4);
  CQvRef<CQvGraph> plain(new CQvGraph);
  // A plain graph makes no axis systems, so the answer is null and callers need a fallback.
  EXPECT_EQ(plain->GetAxisCoordSystem(1, 1, 0), nullptr);
}

TEST(Graphs, ObjectInGraphUnitsUsesItsAxisSystem) {
  CQvRef<TGraph> graph(new TGraph);
  CQvRef<TMark> mark(new TMark);
  graph->AddChild(mark.get());
  // The mark names axes x = 1 and y = 1 and gives no z axis, which leads to the system of triple
  // (1, 1, 0).
  EXPECT_EQ(mark->GetCoordSystem(), graph->GetAxisCoordSystem(1, 1, 0));
  CQvRef<CQvGraph> plain(new CQvGraph);
  CQvRef<TMark> other(new TMark);
  plain->AddChild(other.get());
  // This graph has no axis system to offer, so the mark falls back to the system of its container
  // even though it asks for graph units.
  EXPECT_EQ(other->GetCoordSystem(), plain->GetContainerCoordSystem());
}

TEST(Graphs, RebuildTouchesOnlyOneAxis) {
  CQvRef<TGraph> graph(new TGraph);
  CQvRef<TMark> on2(new TMark), on1(new TMark);
  // Set before the add, so the mark already names y axis 2 when the graph takes it in.
  on2->y = 2;
  graph->AddChild(on2.get());
  graph->AddChild(on1.get());
  graph->GetAxisCoordSystem(1, 2, 0);
  graph->GetAxisCoordSystem(1, 1, 0);
  // Making the systems and adding the marks may already have left traces, so both records are
  // cleared to count the rebuild alone.
  graph->setUp.clear();
  on2->updates = on1->updates = 0;
  // Kind 1 is the y axis and 2 is its index. Triple (1, 2, 0) qualifies and (1, 1, 0) does not, so
  // one system is set up again and just the mark on y axis 2 is told.
  graph->RebuildAxisCoordSystems(1, 2);
  ASSERT_EQ(graph->setUp.size(), 1u);
  EXPECT_EQ(std::get<1>(graph->setUp[0]), 2);
  EXPECT_EQ(on2->updates, 1);
  EXPECT_EQ(on1->updates, 0);
}

TEST(Graphs, AxesAreFiledByKind) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvAxisX> x1(new CQvAxisX), x2(new CQvAxisX);
  graph->AddChild(x1.get());
  graph->AddChild(x2.get());
  // The first argument is the axis kind, with 0 for x, and the second is the index within that
  // kind, counted from 1. Kind 3 does not exist and kind 1, the y axis, has no entry here, so both
  // answer null.
  EXPECT_EQ(graph->GetAxis(0, 2), x2.get());
  EXPECT_EQ(graph->GetAxis(3, 1), nullptr);
  EXPECT_EQ(graph->GetAxis(1, 1), nullptr);
  EXPECT_EQ(x1->GetAxisFrom(0), 0.0f);
  EXPECT_EQ(x1->GetAxisTo(3), 11.0f);
  EXPECT_EQ(x1->GetAxisStep(0), 1.0f);
  float v = 2;
  // An axis without a next tick answers 0 and must leave the caller's value as it was.
  EXPECT_EQ(x1->GetNextTick(v, 0), 0);
  EXPECT_EQ(v, 2);
}

TEST(Graphs, SheetTakesANewParentWithoutDetaching) {
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvGraphSheet> sheet(new CQvGraphSheet);
  graph->SetChildAt("Sheet", 1, sheet.get(), "");
  CQvRef<CQvGraph> other(new CQvGraph);
  // A sheet differs from other children here: the new parent is stored, but the old graph keeps
  // its list entry. Being in a container's list is therefore no proof that a sheet names that
  // container as its parent.
  sheet->SetParent(other.get());
  EXPECT_EQ(sheet->GetParent(), other.get());
  EXPECT_EQ(graph->GetOrderedChildren().GetCount(), 1);
}

TEST(Graphs, SheetFactory) {
  CQvGraphSheet* out = nullptr;
  // Without a factory the call fails and leaves the pointer null. This relies on no earlier test
  // having left a factory set.
  EXPECT_EQ(CreateGraphSheet(&out), 0);
  EXPECT_EQ(out, nullptr);
  // The factory adds a reference before handing the sheet over, so the caller owns that reference
  // and must release it.
  SetGraphSheetFactory([](CQvGraphSheet** s) -> int16_t {
    *s = new CQvGraphSheet;
    (*s)->AddRef();
    return 1;
  });
  ASSERT_EQ(CreateGraphSheet(&out), 1);
  ASSERT_NE(out, nullptr);
  // A result of 0 shows that the factory's reference was the single one, so this call also frees
  // the sheet.
  EXPECT_EQ(out->Release(), 0);
  // The factory is set for the whole program and outlives the test, so it is cleared for whatever
  // runs next.
  SetGraphSheetFactory(nullptr);
}

TEST(Graphs, TypesAreRegistered) {
  struct Case {
    const char* type;
    const char* parentKind;
  } cases[] = {{"Graph", "GraphSheet"}, {"Plot", "Graph"}, {"AxisX", "Graph"},
               {"AxisY", "Graph"},      {"AxisZ", "Graph"}};
  for (const Case& c : cases) {
    CQvTypeRecord* type = QvGetType(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    // Created through the type record and not with new, so a type that is registered but cannot be
    // made from its record fails here.
    CQvRef<CQvObject> o(QvNewObjectOfType(type, 1));
    auto* g = dynamic_cast<CQvGraphDocObject*>(o.get());
    ASSERT_NE(g, nullptr) << c.type;
    EXPECT_EQ(g->GetTypeName(), c.type);
    EXPECT_EQ(g->GetParentKind(), c.parentKind);
    // The object must lead back to the very record it was made from, as the comparison is by
    // address.
    EXPECT_EQ(g->GetTypeRecord(), type);
  }
  EXPECT_TRUE(QvIsTypeDerivedFrom(QvGetType("AxisX"), &CQvAxis::typeInfo));
  EXPECT_TRUE(QvIsTypeDerivedFrom(QvGetType("Plot"), &CQvGraphDocObject::typeInfo));
}

// ---------------------------------------------------------------- the document

TEST(GraphDocument, HeldNoticesReplayInOrderOnce) {
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  // Attaching with null is enough to give the document a sheet container, which the adds below
  // need.
  doc->AttachDocument(nullptr);
  ASSERT_NE(doc->GetSheetContainer(), nullptr);
  Listener listener;
  doc->AddObserver(&listener);
  CQvRef<CQvPlot> p1(NewPlot("p1")), p2(NewPlot("p2"));
  CQvRef<CQvGraph> graph(new CQvGraph);
  doc->GetSheetContainer()->AddChild(graph.get());
  graph->AddChild(p1.get());
  graph->AddChild(p2.get());
  // The document is reached through the parents. Note that the graph's owner is the document,
  // although the graph was added to the sheet container.
  EXPECT_EQ(p1->GetDocument(), doc.get());
  EXPECT_EQ(p1->GetOwner(), graph.get());
  EXPECT_EQ(graph->GetOwner(), doc.get());
  // Filing the graph and plots has already sent notices, which must not count below.
  listener.heard.clear();

  doc->SetUpdatesOn(0);
  doc->NotifyObjectChange(p1.get());
  doc->NotifyChange(ATTR_PLOT_DATA, p2.get());
  // p1 is announced a second time on purpose: the queue keeps both notices and does not merge
  // them, so three are pending.
  doc->NotifyObjectChange(p1.get());
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_EQ(doc->PendingCount(), 3);
  // Turning updates on sends the held notices in the order they arrived: p1, p2, p1.
  doc->SetUpdatesOn(1);
  ASSERT_EQ(listener.heard.size(), 3u);
  EXPECT_EQ(listener.heard[0].sender, p1.get());
  EXPECT_EQ(listener.heard[1].code, QV_NOTIFY_ATTRIBUTE);
  EXPECT_EQ(listener.heard[1].attribute, ATTR_PLOT_DATA);
  EXPECT_EQ(listener.heard[2].sender, p1.get());
  // The queue was emptied by the replay, so turning updates on again sends nothing more.
  doc->SetUpdatesOn(1);
  EXPECT_EQ(listener.heard.size(), 3u);
  // Locals die in reverse order, so the listener goes before the document and has to be taken off
  // first.
  doc->RemoveObserver(&listener);
}

TEST(GraphDocument, NoticeForAnObjectGoneByTheReplayIsSkipped) {
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  doc->AttachDocument(nullptr);
  Listener listener;
  doc->AddObserver(&listener);
  doc->SetUpdatesOn(0);
  {
    // The inner block drops the test's reference while the notice is still pending, and the plot
    // is in no container that would keep it alive.
    CQvRef<CQvPlot> gone(NewPlot("g"));
    doc->NotifyObjectChange(gone.get());
  }
  listener.heard.clear();
  doc->SetUpdatesOn(1);
  // Just this code is counted, so other notices sent when updates come back on do not disturb the
  // check.
  EXPECT_EQ(listener.Count(QV_NOTIFY_CHANGED), 0);
  doc->RemoveObserver(&listener);
}

TEST(GraphDocument, SubtreesAreAnnouncedAndTakenDown) {
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  doc->AttachDocument(nullptr);
  Listener listener;
  doc->AddObserver(&listener);
  listener.heard.clear();
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvPlot> p(NewPlot("p"));
  CQvRef<CQvAxisX> axis(new CQvAxisX);
  // The subtree is built before it joins the document, so a single add further down has to
  // announce three objects: the graph, the plot and the axis.
  graph->AddChild(p.get());
  graph->AddChild(axis.get());
  doc->GetSheetContainer()->AddChild(graph.get());
  ASSERT_EQ(listener.Count(QV_NOTIFY_CHILD_ADDED), 3);
  std::vector<CQvObject*> added;
  for (const Listener::Heard& h : listener.heard)
    if (h.code == QV_NOTIFY_CHILD_ADDED) added.push_back(h.sender);
  EXPECT_EQ(added.front(), graph.get());  // each before its children
  listener.heard.clear();
  // Detaching the graph alone takes its children out of the document as well.
  graph->SetParent(nullptr);
  ASSERT_EQ(listener.Count(QV_NOTIFY_CHILD_REMOVED), 3);
  std::vector<CQvObject*> removed;
  for (const Listener::Heard& h : listener.heard)
    if (h.code == QV_NOTIFY_CHILD_REMOVED) removed.push_back(h.sender);
  EXPECT_EQ(removed.back(), graph.get());  // each after its children
  // The plot was not detached itself. It loses its document because the graph above it has left.
  EXPECT_EQ(p->GetDocument(), nullptr);
  doc->RemoveObserver(&listener);
}

TEST(GraphDocument, ContainerQueriesWithoutSheetAnswerNothing) {
  // AttachDocument is left out on purpose, so the document has no sheet container to pass the
  // questions on to.
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  int16_t position = 7;
  CQvObject* child = nullptr;
  EXPECT_EQ(doc->GetFirstChildIndex("Graph", &position), 0);
  EXPECT_EQ(doc->GetChildByIndex("Graph", 1, &child), 0);
  EXPECT_EQ(doc->RemoveChildAt("Graph", 1), 0);
  EXPECT_TRUE(doc->GetChildTypes().empty());
  int visits = 0;
  // The visitor counts its calls through the data pointer and returns 1 to keep going, so a total
  // of 0 means that it was not called.
  doc->ForEachChild(2, [](CQvObject*, void* n) -> int16_t { return ++*static_cast<int*>(n), 1; },
                    &visits);
  EXPECT_EQ(visits, 0);
}

TEST(GraphDocument, WalkSeesTheSheetFirstOrLast) {
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  doc->AttachDocument(nullptr);
  doc->GetSheetContainer()->AddChild(new CQvGraph);
  std::vector<CQvObject*> seen;
  auto visit = [](CQvObject* o, void* v) -> int16_t {
    static_cast<std::vector<CQvObject*>*>(v)->push_back(o);
    return 1;
  };
  doc->ForEachChild(0, visit, &seen);
  // Two visits: the sheet container and its graph. The document itself is not passed to the
  // visitor.
  ASSERT_EQ(seen.size(), 2u);
  // Order 0 visits a container before its children and order 1 after them, so the sheet container
  // changes from first to last.
  EXPECT_EQ(seen.front(), doc->GetSheetContainer());
  seen.clear();
  doc->ForEachChild(1, visit, &seen);
  EXPECT_EQ(seen.back(), doc->GetSheetContainer());
}

TEST(GraphDocument, AttachToDocument) {
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  doc->AttachDocument(nullptr);
  CQvRef<CQvGraph> graph(new CQvGraph);
  EXPECT_EQ(graph->AttachToDocument(doc.get()), 1);
  EXPECT_EQ(graph->GetDocument(), doc.get());
  // Attaching again to the document the graph already belongs to changes nothing and answers 0.
  EXPECT_EQ(graph->AttachToDocument(doc.get()), 0);
  CQvRef<CQvPlot> notADoc(new CQvPlot);
  // A plot is no document, so the attach is refused. The refusal does not bring back the earlier
  // link, so callers cannot count on a failed attach leaving things as they were.
  EXPECT_EQ(graph->AttachToDocument(notADoc.get()), 0);
  EXPECT_EQ(graph->GetDocument(), nullptr);  // it left the first document
  CQvRef<CQvGraphSheet> sheet(new CQvGraphSheet);
  // A sheet is not filed below the existing container but takes its place, with the document as
  // its direct parent.
  EXPECT_EQ(sheet->AttachToDocument(doc.get()), 1);
  EXPECT_EQ(doc->GetSheetContainer(), sheet.get());
  EXPECT_EQ(sheet->GetParent(), doc.get());
}

TEST(GraphDocument, AxisRemovalUpdatesItsGraphsCoordinates) {
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  doc->AttachDocument(nullptr);
  CQvRef<TGraph> graph(new TGraph);
  doc->GetSheetContainer()->AddChild(graph.get());
  CQvRef<CQvAxisY> axis(new CQvAxisY);
  graph->AddChild(axis.get());
  // A system for y axis 1 must exist before the axis leaves, or the removal would have nothing to
  // set up again. The record is then cleared so that the set-up from creation is not counted.
  graph->GetAxisCoordSystem(1, 1, 0);
  graph->setUp.clear();
  // Detaching the axis goes through the document, which has the graph redo the one system that
  // uses it.
  axis->SetParent(nullptr);
  EXPECT_EQ(graph->setUp.size(), 1u);
}

TEST(GraphDocument, ChangeObjectAppliesAsOneUndoStep) {
  QvEnableUndo(10);
  CQvRef<CQvGraphDocument> doc(new CQvGraphDocument);
  doc->AttachDocument(nullptr);
  CQvRef<CQvGraph> graph(new CQvGraph);
  doc->GetSheetContainer()->AddChild(graph.get());
  CQvRef<CQvChangeObject> change(doc->GetChangeObject(graph.get()));
  ASSERT_TRUE(change);
  // The undo list is shared by the whole program and may already hold steps, so the test compares
  // against a starting count.
  const int before = QvGetUndoCount();
  ASSERT_EQ(change->BeginChange(1), 1);
  CQvTextValue name(QV_ATTR_NAME);
  name.SetText("first");
  // The change object stands in for the graph as the target of the value, which lets it gather
  // several writes into one step.
  EXPECT_EQ(name.ApplyTo(change.get(), change.get(), 0), 1);
  name.SetText("second");
  EXPECT_EQ(name.ApplyTo(change.get(), change.get(), 0), 1);
  // Closes the change: both writes to the name count as one undo step, and the later one wins.
  change->OnUpdate(1);
  EXPECT_EQ(graph->GetName(), "second");
  EXPECT_EQ(QvGetUndoCount(), before + 1);
  QvUndoLastCommand(1);
  // A single undo goes back to the empty name from before the change, not to "first", which shows
  // that the first write did not become a step of its own.
  EXPECT_EQ(graph->GetName(), "");
  // A cancelled change puts the values back.
  change->BeginChange(2);
  name.SetText("third");
  name.ApplyTo(change.get(), change.get(), 0);
  // Cancelling must restore the value from the start of this change, which is the empty name left
  // by the undo above.
  change->CancelChange();
  EXPECT_EQ(graph->GetName(), "");
}
