// Paste and drop: graph objects in the transfer format written and read
// back, every truncation reading whole entries or none, paste targets taking
// only what fits them, copies renamed beside their originals, the graph
// document pasting objects or handing data to the editor's plot, drops
// reaching the view and the editor, and cell blocks dropped on plots.
#include <cstring>
#include <set>

#include "gsaxis.h"
#include "gsfixture.h"
#include "gsgraph.h"
#include "gsgraphdoc.h"
#include "gssheetobj.h"
#include "gstransfer.h"
#include "gsview.h"

namespace {

// The view of a graph sheet window and the sheet's editor, as the graph
// platform's view is both: it records what reaches it.
class TView : public CQvView, public CQvGraphView, public CQvGraphEditor {
 public:
  void OnObjectNotify(CQvAttrObject*, CQvObject*, int16_t, CQvObject*) override {}
  void DrawForEmbedding(void*, int16_t, int16_t) override {}
  // Keeps the raw pair and hands back `answer`, so a test can set an unusual number and see
  // whether the caller passes the view's own result on.
  int16_t DropData(CQvObject* data, CQvGraphDocObject* target) override {
    drops.push_back({data, target});
    return answer;
  }
  CQvAttrObject* GetCurrentObject() override { return current; }
  // The editor's half of the recorder. It keeps its own list, so a test can tell which of the two
  // interfaces a drop came through.
  int16_t Drop(int16_t x, int16_t y, CQvObject* data) override {
    editorDrops.push_back({x, y, data});
    return answer;
  }
  int16_t PlaceItem(CQvObject*, int16_t) override { return 0; }

  // The pointers are only compared by address; the test that made the objects keeps them alive.
  struct ViewDrop {
    CQvObject* data;
    CQvGraphDocObject* target;
  };
  struct EditorDrop {
    int16_t x, y;
    CQvObject* data;
  };
  std::vector<ViewDrop> drops;
  std::vector<EditorDrop> editorDrops;
  // What the editor reports as its current object. While it is null, cells pasted on the document
  // have no plot to go to.
  CQvAttrObject* current = nullptr;
  int16_t answer = 1;
};

// A sheet object with a graph of two axes and a plot of sheet columns.
struct GraphSheet {
  // Only the root is held by reference. The graph and the plot are plain pointers into the tree
  // that the constructor builds, good as long as that tree holds them.
  CQvRef<CQvGraphSheetObject> root{new CQvGraphSheetObject};
  CQvGraph* graph = new CQvGraph;
  TPlot* plot = new TPlot;
  GraphSheet() {
    root->AttachDocument(nullptr);
    graph->SetName("Graph1");
    root->GetSheetContainer()->AddChild(graph);
    graph->AddChild(new CQvAxisX);
    graph->AddChild(new CQvAxisY);
    plot->SetName("Plot1");
    // Text 0 names the data sheet, text 1 the first column and text 2 the next ones, here a span
    // of two.
    plot->texts[0] = "DS1";
    plot->texts[1] = "1";
    plot->texts[2] = "2..3";
    graph->AddChild(plot);
  }
};

// Packs the objects as a paste source. They are written to bytes at once, so what is pasted later
// is a copy and the originals stay in their trees.
CQvRef<CQvTransferData> Objects(const std::vector<CQvAttrObject*>& objects) {
  CQvRef<CQvTransferData> data(new CQvTransferData);
  data->SetData(QV_TYPE_GRAPH_OBJECTS, QvWriteTransferObjects(objects));
  return data;
}

// Copies the four bytes instead of casting the pointer, since a size field may start at any
// offset. The caller must make sure that `at + 4` is within the text.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Counts direct children only, so a plot inside a graph does not count for the sheet. A parent
// that offers no cursor for the type gives 0, the same as one without such children.
int Count(CQvAttrObject* parent, const char* type) {
  CQvRef<CQvChildCursor> cursor;
  if (!parent->NewChildCursor(type, cursor) || !cursor) return 0;
  int n = 0;
  for (cursor->Reset(); cursor->More(); cursor->Next()) ++n;
  return n;
}

}  // namespace

class Transfer : public GraphSysTest {};

TEST_F(Transfer, ObjectsWrittenAndReadBack) {
  GraphSheet s;
  // The plot goes in twice: inside the graph that is entry 0, and by itself as entry 1.
  const std::string bytes = QvWriteTransferObjects({s.graph, s.plot});
  // 15 is the least that the checks below touch: 4 bytes of count, 4 of entry size, 2 of name
  // length and the 5 letters of "Graph".
  ASSERT_GE(bytes.size(), 15u);
  EXPECT_EQ(U32(bytes, 0), 2u);
  const uint32_t first = U32(bytes, 4);
  // The second entry's size field must lie inside the text before U32 reads it.
  ASSERT_LE(8 + first + 4, bytes.size());
  // The length 7 is passed because the literal has a zero byte in it, where a plain C string would
  // end.
  EXPECT_EQ(bytes.substr(8, 7), std::string("\x05\x00Graph", 7));
  // The second entry must end exactly where the text ends, with nothing left over.
  EXPECT_EQ(8 + first + 4 + U32(bytes, 8 + first), bytes.size());
  EXPECT_EQ(QvReadTransferObjectCount(bytes), 2);
  std::string type;
  ASSERT_TRUE(QvReadTransferObjectType(bytes, 1, type));
  EXPECT_EQ(type, "Plot");
  // Two entries have the indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(QvReadTransferObjectType(bytes, 2, type));
  EXPECT_FALSE(QvReadTransferObjectType(bytes, -1, type));

  CQvRef<CQvAttrObject> graph = QvReadTransferObject(bytes, 0);
  auto* g = dynamic_cast<CQvGraph*>(graph.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetName(), "Graph1");
  // An object read back belongs to no tree until somebody adds it.
  EXPECT_EQ(g->GetParent(), nullptr);
  EXPECT_NE(g->GetAxis(0, 1), nullptr);
  EXPECT_NE(g->GetAxis(1, 1), nullptr);
  EXPECT_EQ(Count(g, "Plot"), 1);
  CQvRef<CQvAttrObject> plot = QvReadTransferObject(bytes, 1);
  auto* p = dynamic_cast<TPlot*>(plot.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->texts[2], "2..3");
  EXPECT_EQ(QvReadTransferObject(bytes, 2).get(), nullptr);
  // The originals stay where they were.
  EXPECT_EQ(s.graph->GetParent(), s.root->GetSheetContainer());
}

TEST_F(Transfer, EveryTruncationReadsWholeEntriesOrNone) {
  GraphSheet s;
  const std::string bytes = QvWriteTransferObjects({s.graph, s.plot});
  // Entry 0 ends after the count, its own size field and as many bytes as that field says.
  const size_t end0 = 8 + U32(bytes, 4);
  // The full length is left out, so entry 1 lacks at least its last byte in each round.
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string cut = bytes.substr(0, length);
    // The count comes from the first four bytes alone: a text cut to length 4 still says 2, though
    // neither entry is there.
    EXPECT_EQ(QvReadTransferObjectCount(cut), length < 4 ? -1 : 2);
    EXPECT_EQ(QvReadTransferObject(cut, 0).get() != nullptr, length >= end0);
    EXPECT_EQ(QvReadTransferObject(cut, 1).get(), nullptr);
    CQvRef<CQvTransferData> data(new CQvTransferData);
    data->SetData(QV_TYPE_GRAPH_OBJECTS, cut);
    CQvRef<CQvGraph> target(new CQvGraph);
    // From `end0` on, entry 0 is whole, yet nothing is pasted: it is a graph, which a graph does
    // not take, and the plot it would take is cut off.
    EXPECT_EQ(target->Paste(data.get()), 0);
    EXPECT_EQ(Count(target.get(), "Plot"), 0);
  }
}

TEST_F(Transfer, PasteTakesWhatFitsTheTarget) {
  GraphSheet s;
  CQvRef<CQvAxisX> axis(new CQvAxisX);
  CQvRef<CQvTransferData> data = Objects({s.graph, axis.get(), s.plot});
  struct Case {
    const char* name;
    CQvGraphDocObject* target;
    // A yes or no, not a number of objects: the first case pastes two and still expects 1.
    int16_t pasted;
    int graphs, axes, plots;  // the target's children of the three types after the paste
  };
  CQvRef<CQvGraph> graph(new CQvGraph);
  CQvRef<CQvTransferData> none(new CQvTransferData);
  // The sheet already holds Graph1, so its row expects 2 graphs. Its plot count is 0 because the
  // plots sit one level down, in the graphs.
  const Case cases[] = {
      {"a graph takes the axis and the plot", graph.get(), 1, 0, 1, 1},
      {"the sheet takes the graph", s.root->GetSheetContainer(), 1, 2, 0, 0},
      {"a plot takes none", s.plot, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked before the paste, so that the two answers can be compared for the same state of the
    // target.
    EXPECT_EQ(c.target->CanPaste(data.get()), c.pasted);
    EXPECT_EQ(c.target->Paste(data.get()), c.pasted);
    EXPECT_EQ(Count(c.target, "Graph"), c.graphs);
    EXPECT_EQ(Count(c.target, "AxisX"), c.axes);
    EXPECT_EQ(Count(c.target, "Plot"), c.plots);
    EXPECT_EQ(c.target->CanPaste(none.get()), 0);
    EXPECT_EQ(c.target->CanPaste(nullptr), 0);
    EXPECT_EQ(c.target->Paste(nullptr), 0);
  }
}

TEST_F(Transfer, APastedCopyBesideItsOriginalTakesTheNextName) {
  GraphSheet s;
  CQvGraphSheet* sheet = s.root->GetSheetContainer();
  CQvRef<CQvTransferData> data = Objects({s.graph});
  ASSERT_EQ(sheet->Paste(data.get()), 1);
  // The second paste of the same data has two names to avoid, the original's and the one the first
  // copy was given.
  ASSERT_EQ(sheet->Paste(data.get()), 1);
  EXPECT_EQ(Count(sheet, "Graph"), 3);
  std::set<std::string> names;
  CQvRef<CQvChildCursor> cursor;
  ASSERT_TRUE(sheet->NewChildCursor("Graph", cursor));
  for (cursor->Reset(); cursor->More(); cursor->Next()) {
    auto* g = dynamic_cast<CQvGraph*>(cursor->Current());
    ASSERT_NE(g, nullptr);
    std::string listed;
    // The name the sheet lists for a child and the child's own name must agree after the renaming.
    sheet->GetChildName("Graph", g, listed);
    EXPECT_EQ(listed, g->GetName());
    names.insert(g->GetName());
    EXPECT_EQ(Count(g, "Plot"), 1);
  }
  // The set drops repeated names, so three names for three graphs means that no two are alike.
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(names.count("Graph1"), 1u);
  EXPECT_EQ(s.graph->GetName(), "Graph1");
}

TEST_F(Transfer, AnEntryThatIsNotWhatItSaysEndsThePaste) {
  GraphSheet s;
  // Entry 0 says "Plot" but holds a graph; entry 1 is a plot.
  const std::string good = QvWriteTransferObjects({s.graph, s.plot});
  const uint32_t size0 = U32(good, 4);
  std::string entry0 = good.substr(8, size0);
  // Seven bytes, the length and "Graph", give way to six, the length and "Plot", so the entry
  // becomes one byte shorter.
  entry0.replace(0, 7, std::string("\x04\x00Plot", 6));
  std::string bytes(4, '\0');
  // The size is taken after the replacement. With the old one, entry 0 would reach one byte into
  // entry 1's size field and the test would fail for another reason.
  const uint32_t two = 2, size = static_cast<uint32_t>(entry0.size());
  std::memcpy(&bytes[0], &two, 4);
  bytes.append(reinterpret_cast<const char*>(&size), 4);
  bytes += entry0;
  // The rest starts with entry 1's size field, so entry 1 is carried over unchanged.
  bytes += good.substr(8 + size0);
  EXPECT_EQ(QvReadTransferObject(bytes, 0).get(), nullptr);
  EXPECT_NE(QvReadTransferObject(bytes, 1).get(), nullptr);
  CQvRef<CQvTransferData> data(new CQvTransferData);
  data->SetData(QV_TYPE_GRAPH_OBJECTS, bytes);
  CQvRef<CQvGraph> target(new CQvGraph);
  // A yes here is no promise: the paste then fails on entry 0 and does not go on to the good plot
  // in entry 1.
  EXPECT_EQ(target->CanPaste(data.get()), 1);
  EXPECT_EQ(target->Paste(data.get()), 0);
  EXPECT_EQ(Count(target.get(), "Plot"), 0);
}

TEST_F(Transfer, TheDocumentPastesObjectsOrHandsTheDataToTheEditorsPlot) {
  const int32_t id = NewSheet("Cells");
  FloatColumn(id, 1, {1, 2, 3}, "A");
  FloatColumn(id, 2, {4, 5, 6}, "B");
  SheetDoc doc;
  GraphSheet s;
  doc.SetRootObject(s.root.get());
  TView view;
  view.SetDocument(&doc);
  CQvGraphSheetObject* root = doc.GetRootObject();
  // The root finds the editor through the view attached to its document, which is the path the
  // paste of cells takes below.
  ASSERT_EQ(root->GetActiveEditor(), &view);

  CQvRef<CQvTransferData> objects = Objects({s.graph});
  EXPECT_EQ(root->CanPaste(objects.get()), 1);
  EXPECT_EQ(root->Paste(objects.get()), 1);
  EXPECT_EQ(Count(root->GetSheetContainer(), "Graph"), 2);

  // Columns and rows count from 1 and both ends are included: columns 1 to 2 and rows 1 to 3 cover
  // all the cells filled above.
  QvCellBlockRecord block{};
  block.firstColumn = 1;
  block.lastColumn = 2;
  block.firstRow = 1;
  block.lastRow = 3;
  block.sheet = Sheet(id);
  CQvRef<CQvTransferData> cells(new CQvTransferData);
  cells->SetCellBlock(block);
  EXPECT_EQ(root->CanPaste(cells.get()), 0);
  // Without a plot to take it, the block is not pasted.
  EXPECT_EQ(root->Paste(cells.get()), 0);
  view.current = s.plot;
  // This layout gives the plot two data columns, one for each column of the block.
  s.plot->layout = {1, 4, 1, 1, 1};
  EXPECT_EQ(root->Paste(cells.get()), 1);
  // The block arrives as texts: the sheet's name, the two column names and, in text 5, the rows.
  // They replace "DS1", "1" and "2..3".
  EXPECT_EQ(s.plot->texts[0], "Cells");
  EXPECT_EQ(s.plot->texts[1], "A");
  EXPECT_EQ(s.plot->texts[2], "B");
  EXPECT_EQ(s.plot->texts[5], "1..3");
  // The cells went into the existing plot, so the number of graphs is the same as after the object
  // paste.
  EXPECT_EQ(Count(root->GetSheetContainer(), "Graph"), 2);
  EXPECT_EQ(root->CanPasteOleItem(cells.get()), 0);
  EXPECT_EQ(root->PasteSpecial(cells.get()), 0);
  // Detached by hand while both are alive: the view was declared after the document and is
  // destroyed before it.
  view.SetDocument(nullptr);
}

TEST_F(Transfer, DropsReachTheViewAndTheEditor) {
  SheetDoc doc;
  GraphSheet s;
  doc.SetRootObject(s.root.get());
  CQvRef<CQvTransferData> data(new CQvTransferData);
  // Without a view nothing takes the drop.
  EXPECT_EQ(s.plot->DropData(data.get()), 0);
  EXPECT_EQ(doc.GetRootObject()->DropData(data.get()), 0);
  TView view;
  view.SetDocument(&doc);
  // 7 is neither the recorder's default nor a plain yes or no, so getting it back shows that the
  // result came from the view.
  view.answer = 7;
  EXPECT_EQ(s.plot->DropData(data.get()), 7);
  ASSERT_EQ(view.drops.size(), 1u);
  EXPECT_EQ(view.drops[0].data, data.get());
  EXPECT_EQ(view.drops[0].target, s.plot);
  // A drop on the root goes to the editor, at position 0, 0, and not to the view's DropData.
  EXPECT_EQ(doc.GetRootObject()->DropData(data.get()), 7);
  ASSERT_EQ(view.editorDrops.size(), 1u);
  EXPECT_EQ(view.editorDrops[0].x, 0);
  EXPECT_EQ(view.editorDrops[0].y, 0);
  EXPECT_EQ(view.editorDrops[0].data, data.get());
  // The view would still answer 7, so 0 shows that a drop without data is turned away before it
  // gets there. The unchanged counts below confirm it.
  EXPECT_EQ(s.plot->DropData(nullptr), 0);
  EXPECT_EQ(doc.GetRootObject()->DropData(nullptr), 0);
  EXPECT_EQ(view.drops.size(), 1u);
  EXPECT_EQ(view.editorDrops.size(), 1u);
  view.SetDocument(nullptr);
}

TEST_F(Transfer, PlotsTakeDroppedCellBlocks) {
  const int32_t id = NewSheet("Drop");
  FloatColumn(id, 1, {1, 2}, "X");
  GraphSheet s;
  s.plot->layout = {1, 1, 1, 1, 1};
  QvCellBlockRecord block{};
  block.firstColumn = block.lastColumn = 1;
  block.firstRow = -1;
  block.lastRow = -1;
  block.sheet = Sheet(id);
  struct Case {
    const char* name;
    std::vector<uint32_t> types;
    uint32_t effect;
    bool block;
  } cases[] = {
      {"a cell block links", {QV_TYPE_CELL_BLOCK}, 4, true},
      {"graph objects", {QV_TYPE_GRAPH_OBJECTS}, 0, false},
      // Offered as a link, but its source names no range: nothing to link.
      {"text with a link source of another program", {QV_TYPE_TEXT, QV_TYPE_LINK_SOURCE}, 4, false},
      {"text alone", {QV_TYPE_TEXT}, 0, false},
      {"nothing", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQvRef<CQvTransferData> data(new CQvTransferData);
    // Each type first gets a dummy byte. The real cell block is set after the loop, so that the
    // record is what the plot finds under that type.
    for (uint32_t t : c.types) data->SetData(t, "x");
    if (c.block) data->SetCellBlock(block);
    // No case expects 99, so the check also shows that the effect is written when the answer is 0.
    uint32_t effect = 99;
    EXPECT_EQ(s.plot->GetDropEffect(effect, data.get()), c.effect ? 1 : 0);
    EXPECT_EQ(effect, c.effect);
    // One plot serves all the cases. Without this, the "X" linked by the first would still be
    // there in the later ones.
    s.plot->texts[1] = "";
    EXPECT_EQ(s.plot->AcceptDroppedData(data.get()), c.block ? 1 : 0);
    EXPECT_EQ(s.plot->texts[1], c.block ? "X" : "");
  }
  uint32_t effect = 99;
  EXPECT_EQ(s.plot->GetDropEffect(effect, nullptr), 0);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(s.plot->AcceptDroppedData(nullptr), 0);
  // A cell block that is no record is a broken drag source.
  CQvRef<CQvTransferData> broken(new CQvTransferData);
  broken->SetData(QV_TYPE_CELL_BLOCK, std::string(79, '\0'));
  // A damaged record throws, whereas data of an unsuitable type or no data at all just give 0.
  EXPECT_THROW(s.plot->AcceptDroppedData(broken.get()), CQvException);
}
