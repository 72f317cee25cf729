#include "teddoc.h"

#include <QKeySequence>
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

// The menu bar while an outline window is active: the program's menus, with
// Show Project under Window, the History menu and the outline's printing.
vexo::ui::UiMenu OutlineMenu() {
  const vexo::ui::UiMenuItem sep;
  return vexo::ui::UiMenu{
      {0, "&File",
       {{57600, "&New\tCtrl+N"}, {57601, "&Open...\tCtrl+O"}, {57602, "&Close"}, {40001, "Clos&e All"}, sep,
        {42346, "&Merge Project..."}, {40004, "Save Pro&ject..."}, sep, {57607, "&Print...\tCtrl+P"},
        {57608, "Print Pre&view"}, {57606, "P&rint Setup..."}, sep, {57616, "Recent File"}, sep,
        {57665, "E&xit\tAlt+F4"}}},
      {0, "&Edit",
       {{57643, "&Undo\tCtrl+Z"}, {57644, "R&edo\tCtrl+Y"}, sep, {57635, "Cu&t\tCtrl+X"},
        {57634, "&Copy\tCtrl+C"}, {57637, "&Paste\tCtrl+V"}, {57632, "Cle&ar\tDel"}}},
      {0, "&Tools", {{42181, "&Function..."}, {44125, "&Transform..."}}},
      {0, "&Options",
       {{42337, "&Paths..."}, {42338, "Project &Settings..."}, {42340, "&Undo && History..."},
        {42342, "&Cycling..."}, {42354, "&Graphs..."}, sep, {42344, "&Save Object as Default"}}},
      {0, "&Window",
       QvWithPaletteItems({{57650, "&Cascade\tCtrl+Shift+C"}, {57651, "&Tile Horizontal\tCtrl+Shift+H"},
                           {57652, "Tile &Vertical\tCtrl+Shift+V"}, {57649, "&Arrange Icons"}, sep,
                           {40151, "&Unhide..."}, {40152, "&Show Project"}}),
       true},
      {0, "H&istory", {{40154, "&Display..."}, {42352, "&Clear"}}},
      {0, "&Help",
       {{57666, "Reference &Contents\tF1"}, {40201, "&Search Reference..."}, {40202, "Commands && &Functions"},
        sep, {44124, "&QuickStart Tutorial"}, {57664, "&About Vexo..."}}},
  };
}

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
  SetMenu(OutlineMenu());
  SetAccelerators({
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 57650},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), 57651},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), 57652},
  });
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
