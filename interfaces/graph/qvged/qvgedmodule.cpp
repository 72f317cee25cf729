/*
 * Sets up and takes down what the graph editor registers with the program: its document template,
 * picture renderer, recorder of added objects and command binding table. Starts are counted, so
 * only the first registers and only the matching last end undoes it, closing open documents before
 * the template goes. The recorder works in two steps, listing a sheet's objects beforehand and
 * passing that list on once the additions are done.
 */
#include "qvgedmodule.h"

#include <memory>

#include "gsdoc.h"
#include "gsgraphwnd.h"
#include "gsview.h"
#include "qvgraphview.h"
#include "qvremove.h"
#include "qvsheetpaint.h"
#include "qvstrmap.h"

namespace {

int g_count = 0;

// What a graph sheet held when objects began to be added to it.
struct Adding {
  // Holds the document for as long as the token exists; the object pointers below are plain and
  // keep nothing alive.
  CQvRef<CQvGraphDocument> doc;
  std::vector<CQvGraphDocObject*> before;
};

// Null for a document that is not a graph sheet. Any other token must go to EndAdding exactly
// once, which frees it; EndAdding does not accept null.
void* BeginAdding(CQvMetaDocument* document) {
  auto* doc = dynamic_cast<CQvGraphDocument*>(document);
  if (!doc) return nullptr;
  return new Adding{CQvRef<CQvGraphDocument>(doc), QvSheetObjects(doc->GetSheetContainer())};
}

void EndAdding(void* token, const char* description) {
  std::unique_ptr<Adding> adding(static_cast<Adding*>(token));
  QvRecordAddedGraphObjects(adding->doc->GetSheetContainer(), adding->before, description);
}

const QvAddedObjectsRecorder kRecorder{BeginAdding, EndAdding};
CQvMultiDocTemplate* g_template = nullptr;
// Raw bytes, so that QvInitCommandBindings builds the table at start. g_registry is non-null only
// while the table is in use.
alignas(CMapWordToPtr) unsigned char g_registryStorage[sizeof(CMapWordToPtr)];
CMapWordToPtr* g_registry = nullptr;

}  // namespace

// Null before the first start and after the last end.
CQvMultiDocTemplate* QvGetGraphSheetTemplate() { return g_template; }

CMapWordToPtr* QvGetGraphBindings() { return g_registry; }

int QvStartGraphEditor() {
  // Returns the number of earlier starts still open: three calls give 0, 1 and 2, and need three
  // ends.
  const int before = g_count++;
  if (before > 0) return before;
  g_template = new CQvMultiDocTemplate(9300, RUNTIME_CLASS(CGraphDoc), RUNTIME_CLASS(CQvChildFrame),
                                       RUNTIME_CLASS(CQvGraphSheetView));
  g_template->SetDocString(
      "\nGraph\nGraphSheet\nGraph Sheets (*.zyg)\n.zyg\nVexoGraphSheetFileType\nVexo Graph Sheet");
  g_template->SetDocumentType(QvGetGraphSheetType());
  g_template->SetMenu(QvGraphSheetMenu());
  g_template->SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_1), 46166},
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 57650},
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), 57651},
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), 57652},
                               {QKeySequence(Qt::CTRL | Qt::Key_Plus), 42393},
                               {QKeySequence(Qt::CTRL | Qt::Key_Equal), 42393},
                               {QKeySequence(Qt::CTRL | Qt::Key_Minus), 42394},
                               {QKeySequence(Qt::CTRL | Qt::Key_A), 57642}});
  // Held here as well: the program removes its templates before the
  // modules that made them end.
  g_template->AddRef();
  QvAddDocTemplate(g_template);
  QvSetGraphPictureRenderer(QvRenderSheetPicture);
  QvSetAddedObjectsRecorder(&kRecorder);
  QvInitCommandBindings(reinterpret_cast<CMapWordToPtr*>(g_registryStorage));
  g_registry = reinterpret_cast<CMapWordToPtr*>(g_registryStorage);
  return before;
}

void QvEndGraphEditor() {
  // A surplus end is ignored, so the count never drops below zero.
  if (g_count <= 0 || --g_count > 0) return;
  if (g_template) {
    // Loops over a copy, because closing a document can change the template's own list.
    for (CQvDocument* d : std::vector<CQvDocument*>(g_template->GetDocuments()))
      d->OnCloseDocument();
    QvRemoveDocTemplate(g_template);
    g_template->Release();
    g_template = nullptr;
  }
  // Cleared only if it is still this editor's renderer, so one installed later stays.
  if (QvGetGraphPictureRenderer() == QvRenderSheetPicture) QvSetGraphPictureRenderer(nullptr);
  QvSetAddedObjectsRecorder(nullptr);
  if (g_registry) {
    QvFreeCommandBindings(g_registry);
    g_registry = nullptr;
  }
}

// Empties the table but reuses its storage, so pointers from QvGetGraphBindings stay valid while
// entries read from it do not.
void QvClearGraphBindings() {
  if (!g_registry) return;
  QvFreeCommandBindings(g_registry);
  QvInitCommandBindings(g_registry);
}

int QvBroadcastGraphBindings(QvExtensionBroadcast broadcast) {
  if (!broadcast || !g_registry) return 0;
  broadcast("BINDGEDEXTENSIONS", g_registry);
  // Counts the whole table, including entries present before the broadcast.
  return static_cast<int>(g_registry->GetCount());
}
