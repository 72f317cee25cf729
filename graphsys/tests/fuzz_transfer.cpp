// Fuzz target of the transfer format of graph objects (what a paste finds
// on the clipboard, which any program may have filled). The input is the
// data of the graph-object type. Each entry reads whole or not at all; an
// object read writes back to an entry that reads to the same object; a
// paste into a graph and into a sheet inserts only objects that fit.
#include <string>
#include <vector>

#include "dsstartup.h"
#include "fuzz_describe.h"
#include "fuzztarget.h"
#include "gsaxis.h"
#include "gsgraph.h"
#include "gsinit.h"
#include "gsplot.h"
#include "gssheetobj.h"
#include "gstransfer.h"
#include "qvint.h"
#include "qvreport.h"

namespace {

void Start() {
  static const bool started = [] {
    QVINTINIT();
    QvSetGlobalOutput(new CQvReporter(0xFFFF));
    QVDATASYSINIT();
    QVGRAPHSYSINIT();
    return true;
  }();
  (void)started;
}

int Children(CQvAttrObject* parent) {
  int n = 0;
  for (const std::string& type : parent->GetChildTypes()) {
    CQvRef<CQvChildCursor> cursor;
    if (!parent->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next()) ++n;
  }
  return n;
}

}  // namespace

VEXO_FUZZ_SEEDS {
  Start();
  CQvRef<CQvGraphSheetObject> root(new CQvGraphSheetObject);
  root->AttachDocument(nullptr);
  auto* graph = new CQvGraph;
  graph->SetName("Graph1");
  root->GetSheetContainer()->AddChild(graph);
  graph->AddChild(new CQvAxisX);
  graph->AddChild(new CQvAxisY);
  auto* plot = new CQvPlot;
  plot->SetName("Plot1");
  graph->AddChild(plot);
  CQvRef<CQvAxisZ> axis(new CQvAxisZ);
  return {QvWriteTransferObjects({graph}), QvWriteTransferObjects({plot, axis.get(), graph}),
          QvWriteTransferObjects({})};
}

VEXO_FUZZ_INPUT(data, size) {
  Start();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int32_t count = QvReadTransferObjectCount(bytes);
  VEXO_FUZZ_CHECK(count >= -1);
  int32_t readable = 0;
  // Entries after the first that cannot be found are not looked for.
  for (int32_t i = 0; i < count && i < 64; ++i) {
    std::string type;
    if (!QvReadTransferObjectType(bytes, i, type)) break;
    CQvRef<CQvAttrObject> object = QvReadTransferObject(bytes, i);
    if (!object) continue;
    ++readable;
    VEXO_FUZZ_CHECK(object->GetTypeName() == type);
    const std::string again = QvWriteTransferObjects({object.get()});
    CQvRef<CQvAttrObject> back = QvReadTransferObject(again, 0);
    VEXO_FUZZ_CHECK(back.get() != nullptr);
    VEXO_FUZZ_CHECK(DescribeObject(back.get()) == DescribeObject(object.get()));
  }
  CQvRef<CQvTransferData> offer(new CQvTransferData);
  offer->SetData(QV_TYPE_GRAPH_OBJECTS, bytes);
  CQvRef<CQvGraphSheetObject> root(new CQvGraphSheetObject);
  root->AttachDocument(nullptr);
  CQvRef<CQvGraph> graph(new CQvGraph);
  const int16_t intoGraph = graph->Paste(offer.get());
  VEXO_FUZZ_CHECK((intoGraph != 0) == (Children(graph.get()) > 0));
  for (const std::string& type : graph->GetChildTypes())
    VEXO_FUZZ_CHECK(QvTypeFitsInto(type, graph.get()));
  const int16_t intoSheet = root->Paste(offer.get());
  VEXO_FUZZ_CHECK(intoSheet == 0 || readable > 0);
}
