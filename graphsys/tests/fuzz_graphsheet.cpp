// Fuzz target of the graph sheet file. The input is a whole file, read by a
// graph sheet document. It is read whole, or refused with one of the file's
// two messages and the document left without a sheet, links or items; what
// is read writes back to a file that reads to the same objects again.
#include <string>
#include <vector>

#include "dsstartup.h"
#include "file.h"
#include "fuzz_describe.h"
#include "fuzztarget.h"
#include "gsattr.h"
#include "gsaxis.h"
#include "gsgraph.h"
#include "gsgraphdoc.h"
#include "gsinit.h"
#include "gsplot.h"
#include "gssheetobj.h"
#include "qvexcept.h"
#include "qvint.h"
#include "qvreport.h"

namespace {

using SheetDoc = CGraphDocOf<CQvDocument>;

const char kDamaged[] = "The file is not an Vexo GraphSheet file or has been damaged.\n";
const char kLater[] =
    "The GraphSheet file is a later version than the current version of Vexo can read.\n";

// The texts reported while one input is read.
class Capture : public CQvBufferReporter {
 public:
  std::string text;
  int EmitText(std::string& t) override {
    text += t;
    t.clear();
    return 1;
  }
};
Capture* g_capture = nullptr;

void Start() {
  static const bool started = [] {
    QVINTINIT();
    g_capture = new Capture;
    g_capture->AddRef();
    QvSetGlobalOutput(g_capture);
    QVDATASYSINIT();
    QVGRAPHSYSINIT();
    return true;
  }();
  (void)started;
}

std::string Store(SheetDoc& doc) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
  }
  std::vector<uint8_t> bytes = f.Detach();
  return std::string(bytes.begin(), bytes.end());
}

// Reads the bytes into the document; false when the file was refused. An
// exception other than the file's refusal is a finding.
bool Read(SheetDoc& doc, const std::string& bytes) {
  CMemFile f(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  CArchive ar(&f, CArchive::load);
  g_capture->text.clear();
  try {
    doc.Serialize(ar);
    return true;
  } catch (CQvException&) {
    const std::string& said = g_capture->text;
    VEXO_FUZZ_CHECK(said.find(kDamaged) != std::string::npos ||
                    said.find(kLater) != std::string::npos);
  }
  return false;
}

void Put(CQvAttrObject* o, uint16_t id, int32_t n) {
  CQvAttrValue v(id);
  v.SetLong(n);
  QvGetSetAttribute(o, &v, 0);
}

}  // namespace

VEXO_FUZZ_SEEDS {
  Start();
  std::vector<std::string> seeds;
  {
    SheetDoc doc;
    doc.SetRootObject(new CQvGraphSheetObject);
    seeds.push_back(Store(doc));
  }
  {
    SheetDoc doc;
    auto* root = new CQvGraphSheetObject;
    doc.SetRootObject(root);
    Put(root, 1310, 7);
    Put(root, 1882, -2);
    Put(root, 1070, 42);
    auto* graph = new CQvGraph;
    graph->SetName("Graph1");
    root->GetSheetContainer()->AddChild(graph);
    graph->AddChild(new CQvAxisX);
    graph->AddChild(new CQvAxisY);
    auto* plot = new CQvPlot;
    plot->SetName("Plot1");
    graph->AddChild(plot);
    CQvAttrValue data(ATTR_PLOT_DATA);
    data.SetString("DS1 1 2..3 {gone}");
    QvGetSetAttribute(plot, &data, 0);
    seeds.push_back(Store(doc));
  }
  {
    SheetDoc doc;  // a file without a sheet
    seeds.push_back(Store(doc));
  }
  return seeds;
}

VEXO_FUZZ_INPUT(data, size) {
  Start();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  SheetDoc doc;
  if (!Read(doc, bytes)) {
    VEXO_FUZZ_CHECK(doc.GetRootObject() == nullptr);
    VEXO_FUZZ_CHECK(doc.GetItems().empty());
    VEXO_FUZZ_CHECK(doc.LinkCount() == 0);
    return;
  }
  CQvGraphSheetObject* root = doc.GetRootObject();
  const std::string text = root ? DescribeObject(root) : std::string("-");
  const std::string again = Store(doc);
  SheetDoc back;
  VEXO_FUZZ_CHECK(Read(back, again));
  CQvGraphSheetObject* other = back.GetRootObject();
  VEXO_FUZZ_CHECK((root == nullptr) == (other == nullptr));
  VEXO_FUZZ_CHECK((other ? DescribeObject(other) : std::string("-")) == text);
  VEXO_FUZZ_CHECK(back.GetItems().size() == doc.GetItems().size());
}
