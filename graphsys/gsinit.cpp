// The graph system's start and stop, the registration of its types and
// attribute descriptors at load, and the hooks the data system calls.
#include "gsinit.h"

#include "dsexports.h"
#include "dssheet.h"
#include "gsattr.h"
#include "gsaxis.h"
#include "gsdoc.h"
#include "gslinksource.h"
#include "gsplot.h"
#include "gssheetobj.h"
#include "gsvalues.h"
#include "gsview.h"
#include "qvexcept.h"
#include "qvinit.h"

// The records of the module's types, defined here, before the registration
// below uses them (the order within one file is the order of construction).
CQvTypeRecord CQvGraphDocObject::typeInfo;
CQvTypeRecord CQvGraph::typeInfo;
CQvTypeRecord CQvGraphSheet::typeInfo;
CQvTypeRecord CQvAxis::typeInfo;
CQvTypeRecord CQvAxisX::typeInfo;
CQvTypeRecord CQvAxisY::typeInfo;
CQvTypeRecord CQvAxisZ::typeInfo;
CQvTypeRecord CQvPlot::typeInfo;
CQvTypeRecord CQvGraphSheetObject::typeInfo;

namespace {

// Page records live as long as the module; the framework never frees them.
class CStaticPageRecord : public CQvPageRecord {
 public:
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 0; }
};

// One plain factory function per type, fitting the QvFactory pointer in the table. Rows with a
// null factory serve as parents and cannot be made through the registry.
template <class T>
CQvObject* Make() {
  return new T;
}

// One row of the registration table. The page record sits in the row itself, so the address handed
// to the framework stays valid as long as the static table does.
struct Type {
  CQvTypeRecord* record;
  QvFactory factory;
  CQvTypeRecord* parent;
  const char* name;
  CStaticPageRecord sheet;
};

// In registration order: a parent before its children.
Type g_types[] = {
    {&CQvGraphDocObject::typeInfo, nullptr, &CQvAttrObject::typeInfo, "", {}},
    {&CQvGraph::typeInfo, Make<CQvGraph>, &CQvGraphDocObject::typeInfo, "Graph", {}},
    {&CQvGraphSheet::typeInfo, nullptr, &CQvGraphDocObject::typeInfo, "", {}},
    {&CQvAxis::typeInfo, nullptr, &CQvGraphDocObject::typeInfo, "", {}},
    {&CQvAxisX::typeInfo, Make<CQvAxisX>, &CQvAxis::typeInfo, "AxisX", {}},
    {&CQvAxisY::typeInfo, Make<CQvAxisY>, &CQvAxis::typeInfo, "AxisY", {}},
    {&CQvAxisZ::typeInfo, Make<CQvAxisZ>, &CQvAxis::typeInfo, "AxisZ", {}},
    {&CQvPlot::typeInfo, Make<CQvPlot>, &CQvGraphDocObject::typeInfo, "Plot", {}},
};

// The attributes the graph system itself reads and writes as values.
const QV_ATTR_DESCRIPTOR kDescriptors[] = {
    {ATTR_PLOT_DATA, "Data", {}, QV_KIND_DATA_SPEC, 0, 0, 0, 0, {}, "&Data:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {ATTR_DIMENSION_1, "Columns1", {}, QV_KIND_TEXT, 0, 0, 0, 0, {}, "Columns &1:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {ATTR_DIMENSION_2, "Columns2", {}, QV_KIND_TEXT, 0, 0, 0, 0, {}, "Columns &2:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {ATTR_DIMENSION_3, "Columns3", {}, QV_KIND_TEXT, 0, 0, 0, 0, {}, "Columns &3:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {ATTR_DIMENSION_4, "Columns4", {}, QV_KIND_TEXT, 0, 0, 0, 0, {}, "Columns &4:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {ATTR_PAGE_UNIT, "PageUnits", {}, QV_KIND_REAL2, 0, 0, 0, 0, {}, "Page &Units:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvUnitValue))},
    {ATTR_PAGE_WIDTH, "PageWidth", {}, QV_KIND_REAL2, 0, 0, 0, 0, {}, "Page &Width:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvUnitValue))},
    {ATTR_PAGE_HEIGHT, "PageHeight", {}, QV_KIND_REAL2, 0, 0, 0, 0, {}, "Page &Height:", 4, "",
     QvValueClassSpec(RUNTIME_CLASS(CQvUnitValue))},
    {QV_ATTR_TABLE_END, nullptr, {}, 0, 0, 0, 0, 0, {}, nullptr, 0, nullptr, {}},
};

// The graph sheet: a document of the project (so the framework opens,
// names and closes it as one), version 4.
const uint16_t kSheetAttributeIds[] = {1590, 1628, 1884, 1563, 7075, 1010, 1641, 1577, 1073,
                                       1856, 1857, 7002, 7003, 7004, 7005, 7006, 0};
// The count of 17 includes the closing 0: 16 ids and the terminator. Adding an id means raising
// this number as well.
const QV_ATTR_ID_LIST kSheetAttributes = {17, kSheetAttributeIds};
CStaticPageRecord g_sheetSheet, g_sheetPage;

// Registers when the module is loaded and unregisters when it goes, through the single object
// below. That object has to stay after the type records, the tables and the page records, because
// its constructor uses them and its destructor, running before theirs, uses them again.
struct Registration {
  Registration() {
    for (Type& t : g_types) {
      QvRegisterType(t.record, 1, &QV_DEFAULT_COMMAND_CLASS, 0, t.factory, 0, t.parent, nullptr,
                     "", t.name);
      QvRegisterPropertySheet(t.record, &t.sheet);
    }
    // Registered apart from the table, since it has its own version, command class and attribute
    // list and descends from the meta-document type rather than from CQvGraphDocObject.
    QvRegisterType(&CQvGraphSheetObject::typeInfo, CQvGraphSheetObject::kVersion,
                   &CQvMetaDocument::commandClass, 0, Make<CQvGraphSheetObject>, 0,
                   &CQvMetaDocument::typeInfo, &kSheetAttributes, "", "GraphSheet");
    QvRegisterPropertySheet(&CQvGraphSheetObject::typeInfo, &g_sheetSheet);
    QvRegisterPropertyPage(1, &CQvGraphSheetObject::typeInfo, "Graph Sheet Properties",
                           static_cast<QvCommandHandler>(nullptr), &g_sheetPage);
    QvAttachRegistration(&g_sheetPage, nullptr);
    QvRegisterAttributeTable(kDescriptors);
  }
  // Undoes the constructor in reverse order: the attribute table, the sheet type, then the table
  // of types.
  ~Registration() {
    QvUnregisterAttributeTable(kDescriptors);
    QvUnregisterType(&CQvGraphSheetObject::typeInfo);
    // Counts down from the last row to the first, so children go before their parents. The test
    // reads i before lowering it: 8 rows give 7 to 0, and the unsigned index stops there.
    for (size_t i = std::size(g_types); i-- > 0;) QvUnregisterType(g_types[i].record);
  }
} g_registration;

// Starts not yet matched by a stop; the shared services are bound while this is above 0.
int g_startCount = 0;
int16_t g_spareValue = 0;
// Null until a renderer is installed, so callers have to test it before drawing.
QvGraphPictureRenderer g_renderer = nullptr;

// ---- what the data system asks of the graph system

int16_t RefreshPlotService(CQvMetaDocument* graphSheet, CQvObject* plot) {
  // A null or different meta-document fails the cast and answers 0 without a refresh.
  auto* doc = dynamic_cast<CQvGraphDocument*>(graphSheet);
  return doc ? doc->RefreshPlot(plot) : 0;
}

int16_t LinkNotifyService(CQvAttrObject* plot, CQvDataSheet* sheet, const int32_t range[4],
                          int16_t flags, int16_t code) {
  auto* p = dynamic_cast<CQvPlot*>(plot);
  if (!p || !sheet || !range) return 0;
  // Lives on the stack, so the block is valid just for the length of the call below. The range
  // comes as first column, first row, last column, last row.
  QvCellBlockRecord block{};
  block.firstColumn = range[0];
  block.firstRow = range[1];
  block.lastColumn = range[2];
  block.lastRow = range[3];
  block.sheet = sheet;
  // Packs the flags into the upper 16 bits and the code into the lower: flags 1 and code 2 give
  // 0x00010002. The step through uint16_t stops sign extension; otherwise a code of -1 would fill
  // the upper half and wipe out the flags.
  const uint32_t type = (static_cast<uint32_t>(static_cast<uint16_t>(flags)) << 16) |
                        static_cast<uint16_t>(code);
  return p->OnLinkNotify(type, &block);
}

// The entries are matched by position, so their order must follow the fields of DSGraphServices.
const DSGraphServices kGraphServices = {RefreshPlotService, LinkNotifyService,
                                       QvLinkSourceCellsChanged};

}  // namespace

int QVGRAPHSYSINIT() {
  const int previous = g_startCount++;
  if (previous == 0) {
    // The utility library comes up first, and QVGRAPHSYSEXIT takes the three steps back in the
    // opposite order.
    QVUTLINIT();
    DSBindGraphServices(&kGraphServices);
    QvInstallLinkSources();
  }
  return previous;
}

void QVGRAPHSYSEXIT() {
  // A stop without a matching start is ignored, so the count cannot go below 0 and spoil the next
  // start.
  if (g_startCount <= 0) return;
  if (--g_startCount == 0) {
    QvRemoveLinkSources();
    DSBindGraphServices(nullptr);
    QVUTLEXIT();
  }
}

int QvGetGraphSysStartCount() { return g_startCount; }

int16_t QvGetGraphSysValue() { return g_spareValue; }
void QvSetGraphSysValue(int16_t value) { g_spareValue = value; }

// Hands back the renderer it replaces, so that a caller can put it back later. Null uninstalls.
QvGraphPictureRenderer QvSetGraphPictureRenderer(QvGraphPictureRenderer renderer) {
  QvGraphPictureRenderer old = g_renderer;
  g_renderer = renderer;
  return old;
}

QvGraphPictureRenderer QvGetGraphPictureRenderer() { return g_renderer; }
