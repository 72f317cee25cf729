// What a sheet does with graphs: refresh the plots of the project when its
// data changed, and make a plot from its selection.
#include <string>

#include "collections.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dsstartup.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "qvstrmap.h"
#include "qvtype.h"
#include "qvundogroup.h"

namespace {

// All pointers are null until DSBindGraphServices fills them, so each use below tests its own
// pointer first and does nothing when no service is bound.
DSGraphServices g_graph{};

// Children of one type, each held for the walk.
std::vector<CQvRef<CQvObject>> Children(CQvAttrObject* parent, const char* type) {
  // A null parent or a cursor that cannot be had gives an empty list, which lets callers pass the
  // result of a dynamic_cast straight in.
  std::vector<CQvRef<CQvObject>> out;
  CQvRef<CQvChildCursor> cursor;
  if (!parent || !parent->NewChildCursor(type, cursor) || !cursor) return out;
  // The list is complete before the caller touches its first entry, so work done on a child does
  // not run in the middle of the cursor's walk.
  for (cursor->Reset(); cursor->More(); cursor->Next()) out.emplace_back(cursor->Current());
  return out;
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call; null unbinds every
// service.
void DSBindGraphServices(const DSGraphServices* services) {
  g_graph = services ? *services : DSGraphServices{};
}

void CQvDataSheet::NoticeCellsChanged() {
  if (g_graph.cellsChanged) g_graph.cellsChanged(this);
}

int16_t CQvDataSheet::RefreshDependents() { return RefreshDependentPlots(); }

// Answers 1 also when the sheet has no project as parent or no refresh service is bound: nothing
// to refresh counts as done.
int16_t CQvDataSheet::RefreshDependentPlots() {
  auto* project = dynamic_cast<CQvMetaDocument*>(GetParent());
  if (!project || !g_graph.refreshPlot) return 1;
  // Holds the project while the refresh callbacks run.
  CQvRef<CQvMetaDocument> keep(project);
  for (auto& sheet : Children(project, "GraphSheet")) {
    // A child that is no CQvMetaDocument becomes null here and yields no graphs, so refreshPlot is
    // not called with a null graph sheet.
    auto* graphSheet = dynamic_cast<CQvMetaDocument*>(sheet.get());
    for (auto& graph : Children(graphSheet, "Graph"))
      for (auto& plot : Children(dynamic_cast<CQvAttrObject*>(graph.get()), "Plot"))
        g_graph.refreshPlot(graphSheet, plot.get());
  }
  return 1;
}

// An answer of 0 does not tell failure from success: it is also given when the plot was placed but
// no link was wanted.
int16_t CQvDataSheet::CreateGraphFromSelection(uint16_t commandId, const char* graphSheetName,
                                               int16_t* graphKind, int16_t* selectionFlag) {
  if (selectionFlag) *selectionFlag = 0;
  int16_t flag = 0;
  std::string columns, rows;
  GetSelectedColumnsText(columns, 0);
  GetSelectedRowsText(rows);
  // A comma, a period or ALL marks more than a single entry: "3" is no block, "2,5" is one.
  auto isBlock = [](const std::string& t) {
    return t.find("ALL") != std::string::npos || t.find_first_of(",.") != std::string::npos;
  };
  if (isBlock(columns) || isBlock(rows)) flag = 1;
  if (selectionFlag) *selectionFlag = flag;

  auto* registry = static_cast<CMapWordToPtr*>(vexo::datasys::GetGraphCommandRegistry());
  if (!registry) return 0;
  CQvObList* bindings = nullptr;
  if (!FindCommandBindings(commandId, &bindings, registry) || !bindings || bindings->IsEmpty())
    return 0;
  CQvObject* binding = bindings->GetHead();
  // Works on a copy, as the bound object serves the command again next time.
  CQvRef<CQvObject> plot(binding ? binding->CreateCopy() : nullptr);
  auto* plotObject = dynamic_cast<CQvAttrObject*>(plot.get());
  if (!plotObject) return 0;

  // The placing and the data the plot takes are one step the user undoes.
  CQvUndoGroup undoStep("Graph");
  // Without a name the plot is placed nowhere here, but can still reach linkNotify below.
  if (graphSheetName && *graphSheetName) {
    CQvTypeRecord* sheetType = QvLookupType("GraphSheet");
    if (!sheetType) return 0;
    CQvMetaDocument* graphSheet = QvFindObject(sheetType, graphSheetName);
    if (!graphSheet)
      graphSheet = dynamic_cast<CQvMetaDocument*>(QvCreateChildObject(sheetType, nullptr,
                                                                      graphSheetName));
    if (!graphSheet) return 0;
    // What the sheet gains here.
    struct Step {
      void* token;
      // Closes the adding on each way out of this block, the early return for a graph that could
      // not be made included.
      ~Step() { QvEndAddingObjects(token, "Graph"); }
    } step{QvBeginAddingObjects(graphSheet)};
    int16_t kind = graphKind ? *graphKind : 0;
    if (kind == 1) {
      CQvAttrObject* graph = QvCreateChildObject(QvLookupType("Graph3D"), graphSheet, "");
      if (!graph) return 0;
      QvInsertObject(plotObject, graph, "", -1);
    } else if (kind == 2) {
      // The first selected graph takes the plot; a selection of something
      // else takes nothing; without a selection the sheet itself does.
      if (QvGetSelectionCount() >= 1) {
        CQvAttrObject* first = QvGetSelectedObject(0);
        if (first && first->GetTypeName() == "Graph") {
          QvInsertObject(plotObject, first, "", -1);
        } else {
          // Both flags are cleared, so the plot that was not placed is not linked either.
          flag = 0;
          if (selectionFlag) *selectionFlag = 0;
        }
      } else {
        QvInsertObject(plotObject, graphSheet, "", -1);
      }
    } else {
      QvInsertObject(plotObject, graphSheet, "", -1);
    }
  }
  if (flag != 1 || !g_graph.linkNotify) return 0;
  // The order is first column, first row, last column, last row.
  const int32_t range[4] = {m_nSelFirstColumn, m_nSelFirstRow, m_nSelLastColumn, m_nSelLastRow};
  return g_graph.linkNotify(plotObject, this, range, 256, 10);
}
