/*
 * Starts the modules a graph test needs, fills data sheets, and renders graphs or reads their data
 * back. Each SetUp goes from the interpreter through the data system to the graph module, and
 * TearDown undoes this in reverse. Sheets made by NewSheet are addressed by id, while graphs are
 * looked up by number in the one document the fixture holds. The extension and registry helpers
 * stand apart from the fixtures and release what they took when destroyed.
 */
#include "graphfixture.h"

#include <QPainter>
#include <algorithm>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "qvcommand.h"
#include "qvint.h"
#include "qvsheetpaint.h"

namespace qvtest {

namespace {

class TPictureContext : public CQvEditorContext {
 public:
  explicit TPictureContext(CQvGraphDocument* doc) : m_doc(doc) {}
  CQvGraphDocument* GetGraphDocument() const override { return m_doc; }

 private:
  CQvGraphDocument* m_doc;
};

}  // namespace

int TReports::EmitText(std::string& text) {
  // The text is copied before the caller's string is emptied; the other order would store empty
  // reports.
  texts.push_back(text);
  text.clear();
  return 1;
}

bool TReports::Has(const std::string& part) const {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

void TGraphModulesFixture::SetUp() {
  QVINTINIT();
  ASSERT_EQ(QVDATASYSINIT(), 0);
  QVGRINIT();
  if (m_undoSteps > 0) QvEnableUndo(m_undoSteps);
}

void TGraphModulesFixture::TearDown() {
  QVGREXIT();
  QVDATASYSEXIT();
  QVINTEXIT();
}

void TGraphSheetFixture::SetUp() {
  QVINTINIT();
  out = new TReports;
  out->AddRef();
  // Installed before the data system starts, so that texts reported during its start are collected
  // too.
  QvSetGlobalOutput(out);
  ASSERT_EQ(QVDATASYSINIT(), 0);
  ASSERT_EQ(OpenDsysContext(&context, 1), 0);
  QVGRINIT();
  if (m_undoSteps > 0) QvEnableUndo(m_undoSteps);
  doc = new TGraphSheetDoc;
  doc->AttachDocument(nullptr);
  ASSERT_EQ(QvGetProjectObject()->AddDocument(doc.get(), "G1"), 1);
}

void TGraphSheetFixture::TearDown() {
  // The fixture's own reference goes first, so that it does not outlive CloseAll and the modules
  // stopped below.
  doc = nullptr;
  QvGetProjectObject()->CloseAll();
  QVGREXIT();
  CloseDsysContext(&context);
  QVDATASYSEXIT();
  QvSetGlobalOutput(nullptr);
  if (out) out->Release();
  out = nullptr;
  QVINTEXIT();
}

int32_t TGraphSheetFixture::NewSheet(const char* name) {
  int32_t id = -1;
  EXPECT_EQ(DSCreateSheet(context, name, &id, 0), 0) << name;
  return id;
}

CQvDataSheet* TGraphSheetFixture::Sheet(int32_t id) {
  return dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
}

void TGraphSheetFixture::Column(int32_t id, int16_t column, const std::vector<float>& values,
                                const char* name) {
  // Rows count from 1, so values[0] lands in row 1. A failed ASSERT leaves only this helper, and
  // the calling test goes on.
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(DSSetFloatCell(id, column, static_cast<int32_t>(i + 1), values[i]), 0);
  ASSERT_NE(Sheet(id), nullptr);
  Sheet(id)->RenameColumn(column, name, 1);
}

CQvGcGraph* TGraphSheetFixture::Graph(int index) {
  CQvObject* g = nullptr;
  doc->GetSheetContainer()->GetChildAt("Graph", static_cast<int16_t>(index), g);
  return dynamic_cast<CQvGcGraph*>(g);
}

QImage TGraphSheetFixture::RenderGraphs(double w, double h, double ppi) {
  CQvPictureWriter writer(CQvPictureWriter::PNG, w, h, ppi, static_cast<float>(ppi));
  QPainter* p = writer.Begin();
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  // Draw gets the whole mapping in pageToDevice, so no transform may remain on the painter. At 100
  // ppi the page point (2, 1.5) inches lands on pixel (200, 150).
  p->resetTransform();
  {
    CQvGcScope scope(p, static_cast<float>(ppi));
    const QTransform pageToDevice = QTransform::fromScale(ppi, ppi);
    // The walk ends at the first number without a graph.
    for (int i = 1; Graph(i); ++i) Graph(i)->Draw(pageToDevice);
  }
  QImage img;
  EXPECT_TRUE(img.loadFromData(writer.Finish(), "PNG"));
  return img;
}

QImage TGraphSheetFixture::RenderPage(double w, double h, double ppi) {
  CQvPictureWriter writer(CQvPictureWriter::PNG, w, h, ppi, QV_DRAWING_UNITS_PER_INCH);
  QPainter* p = writer.Begin();
  EXPECT_NE(p, nullptr);
  if (!p) return {};
  {
    TPictureContext context(doc.get());
    CQvSheetPainter painter(&context);
    painter.DrawPage(doc.get(), *p, 1);
  }
  QImage img;
  EXPECT_TRUE(img.loadFromData(writer.Finish(), "PNG"));
  return img;
}

std::vector<float> TGraphSheetFixture::Read(CQvGraphDataObject* plot, int16_t d) {
  const int32_t n = plot->GetDataCount(d);
  // A negative count gives an empty vector; cast directly to size_t it would ask for a huge one.
  std::vector<float> v(static_cast<size_t>(std::max(n, 0)));
  if (n > 0) {
    EXPECT_EQ(plot->ReadDimensionBlock(d, 'F', v.data(), n * 4, 0, n, 0, 0), n);
  }
  return v;
}

TLoadedExtension::TLoadedExtension(const char* module) {
  m_module = QvLoadModule(module);
  if (!m_module) {
    ADD_FAILURE() << module << ": " << QvModuleError();
    return;
  }
  init = reinterpret_cast<QvExtensionStartFn*>(QvGetProcAddress(m_module, "INITQVEXTENSION"));
  exit = reinterpret_cast<QvExtensionStopFn*>(QvGetProcAddress(m_module, "EXITQVEXTENSION"));
  bind = reinterpret_cast<QvGraphBindFn*>(QvGetProcAddress(m_module, "BINDGEDEXTENSIONS"));
  if (!Loaded()) ADD_FAILURE() << module << " lacks an entry point of the extension protocol";
}

TLoadedExtension::~TLoadedExtension() {
  // The three entry pointers lead into the module, so they must not be called after this.
  if (m_module) QvFreeModule(m_module);
}

TBindingRegistry::TBindingRegistry() {
  QvInitCommandBindings(Map());
  m_live = true;
}

CQvRef<CQvObject> TBindingRegistry::Make(uint16_t id) {
  CQvObList* list = nullptr;
  if (!FindCommandBindings(id, &list, Map()) || !list) {
    ADD_FAILURE() << id << " is not bound";
    return {};
  }
  if (list->GetCount() != 1) {
    ADD_FAILURE() << id << " has " << list->GetCount() << " bindings";
    return {};
  }
  return CQvRef<CQvObject>(list->GetHead()->CreateCopy());
}

void TBindingRegistry::Free() {
  if (!m_live) return;
  // Cleared before freeing, so that Free called by hand and again by the destructor releases the
  // bindings once.
  m_live = false;
  QvFreeCommandBindings(Map());
}

}  // namespace qvtest
