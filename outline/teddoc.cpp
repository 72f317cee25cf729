#include "teddoc.h"

#include <QMdiArea>

#include "qvexcept.h"
#include "qvreport.h"
#include "tedview.h"

IMPLEMENT_DYNAMIC(CQvToolEdDocTemplate, CQvMultiDocTemplate)
IMPLEMENT_DYNCREATE(CQvToolEdDoc, CQvWndDocument)
IMPLEMENT_DYNCREATE(CQvToolEdFrame, CQvChildFrame)

namespace {

// Counted while it is the module's: the slot holds one reference. Once its
// outline document has gone the template is spent: the next request makes a
// new one. It is let go then, not while the document's own closing is still
// on the stack (its frame and its template's document list are there).
CQvToolEdDocTemplate* g_template = nullptr;
bool g_spent = false;
CQvToolEdDoc* g_document = nullptr;

CQvObject* FindOutline() { return g_document; }

void CannotCreate() { QvReportFormatted("%s", "Failed to create empty document."); }

}  // namespace

CQvToolEdDocTemplate* QvOutlineTemplate(bool create) {
  if (g_spent && create) QvDropOutlineTemplate();
  if (!g_template && create) {
    g_template = new CQvToolEdDocTemplate;
    g_template->AddRef();
  }
  return g_template;
}

void QvDropOutlineTemplate() {
  // The slot is emptied first: whatever the template's end closes must not
  // find it again.
  CQvToolEdDocTemplate* t = g_template;
  g_template = nullptr;
  g_spent = false;
  if (t) t->Release();
}

CQvToolEdDoc* QvGetOutlineDocument() { return g_document; }

// ---------------------------------------------------------------- template

CQvToolEdDocTemplate::CQvToolEdDocTemplate()
    : CQvMultiDocTemplate(8100, RUNTIME_CLASS(CQvToolEdDoc), RUNTIME_CLASS(CQvToolEdFrame),
                          RUNTIME_CLASS(CQvToolEdView)) {
  // No file type: nothing to open or make new from the File menu.
  SetDocString("\nOutline\n\n\n\n\n\n");
}

CQvToolEdDocTemplate::~CQvToolEdDocTemplate() = default;

CQvDocument* CQvToolEdDocTemplate::OpenDocumentFile(const char* path, int16_t visible) {
  CQvRef<CQvToolEdDocTemplate> self(this);
  CQvDocument* doc = CreateNewDocument();
  if (!doc) {
    CannotCreate();
    return nullptr;
  }
  CQvRef<CQvDocument> keep(doc);
  CQvFrame* frame = CreateNewFrame(doc, nullptr);
  if (!frame) {
    CannotCreate();
    doc->OnCloseDocument();
    return nullptr;
  }
  auto failed = [&] {
    CannotCreate();
    doc->OnCloseDocument();
    return nullptr;
  };
  if (path && *path) {
    if (!doc->OnOpenDocument(path)) return failed();
    doc->SetPathName(path);
  } else {
    doc->SetTitle("Project Outline");
    if (visible && !doc->OnNewDocument()) return failed();
  }
  if (visible) {
    CQvRef<CQvDocumentInfo> info(new CQvDocumentInfo(0, 0));
    QSize client(640, 480);
    if (vexo::ui::CUiMainFrame* main = QvGetMainFrame()) client = main->GetMdiArea()->viewport()->size();
    QvSetDocumentRect(info.get(), 0, 0, client.width() / 3, client.height());
    for (CQvView* v : doc->GetViews())
      if (v->GetViewFrame() == frame) v->OnInitialUpdate();
    frame->ShowFrame(1, info.get());
  } else {
    InitialUpdateFrame(frame, doc, 0);
  }
  return doc;
}

// ---------------------------------------------------------------- document

CQvToolEdDoc::CQvToolEdDoc() {
  g_document = this;
  QvSetProjectOutlineFinder(&FindOutline);
}

CQvToolEdDoc::~CQvToolEdDoc() {
  if (g_document == this) {
    g_document = nullptr;
    QvSetProjectOutlineFinder(nullptr);
  }
  // The next Show Project makes a new template.
  if (g_template && GetDocTemplate() == g_template) g_spent = true;
}

// ---------------------------------------------------------------- frame

int16_t CQvToolEdFrameState::MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                                      int16_t* count) {
  if (key != 2) return CQvFrameState::MatchKey(key, bitmapId, buttons, count);
  static const uint16_t kButtons[] = {0};
  if (bitmapId) *bitmapId = 28004;
  if (buttons) *buttons = kButtons;
  if (count) *count = 1;
  return 1;
}

CQvToolEdFrame::CQvToolEdFrame() { SetFrameState(new CQvToolEdFrameState); }
