/*
 * Joins the document framework to Qt's MDI windows. A template makes a frame and a view for a
 * document, links the three and adds the frame to the main window, still hidden;
 * InitialUpdateFrame then gives the views their first update and shows the frame at the document's
 * stored placement. Save, close and print commands end in the handlers that the document's
 * constructor maps. A close request goes to the frame, which asks the document first and closes it
 * too when no other visible frame is left.
 */
#include "qvwnddoc.h"

#include <QFileDialog>
#include <QMdiArea>
#include <filesystem>

#include "qvcommand.h"
#include "qvexcept.h"
#include "uiapp.h"
#include "uicmd.h"
#include "uimsgbox.h"
#include "uiprint.h"

IMPLEMENT_DYNAMIC(CQvMultiDocTemplate, CQvDocTemplate)
IMPLEMENT_DYNCREATE(CQvWndDocument, CQvDocument)
IMPLEMENT_DYNCREATE(CQvChildFrame, CQvFrame)
IMPLEMENT_DYNCREATE(CQvViewWnd, CQvView)

using vexo::ui::CUiApp;
using vexo::ui::CUiCmdUI;
using vexo::ui::CUiMainFrame;

// Null without an application object as well as without a main frame, so a caller tests the result
// before using it or passes it on only as a dialog's parent.
vexo::ui::CUiMainFrame* QvGetMainFrame() {
  CUiApp* app = CUiApp::Get();
  return app ? app->GetMainFrame() : nullptr;
}

std::vector<vexo::ui::UiMenuItem> QvWithPaletteItems(std::vector<vexo::ui::UiMenuItem> items) {
  items.push_back({});
  // The elements of an initializer_list are const, so the loop takes a copy of each, and that copy
  // is what moves into the list.
  for (vexo::ui::UiMenuItem item : std::initializer_list<vexo::ui::UiMenuItem>{
           {41007, "2&D Plots Palette"},
           {41008, "3D &Plots Palette"},
           {41009, "&Graph Types Palette"},
           {41314, "D&rawing Tools Palette"},
           {41315, "T&ool Palette"}})
    items.push_back(std::move(item));
  return items;
}

// ---------------------------------------------------------------- CQvMultiDocTemplate

CQvMultiDocTemplate::CQvMultiDocTemplate(uint16_t resourceId, CRuntimeClass* documentClass,
                                         CRuntimeClass* frameClass, CRuntimeClass* viewClass)
    : CQvDocTemplate(resourceId, documentClass, frameClass, viewClass) {}

CQvMultiDocTemplate::~CQvMultiDocTemplate() = default;

// Both objects are made before anything is linked, so a failure leaves at most the frame to delete
// and neither the document nor the main window has been touched. The document must not be null.
CQvFrame* CQvMultiDocTemplate::CreateNewFrame(CQvDocument* doc, CQvFrame*) {
  CQvChildFrame* frame = nullptr;
  if (m_pFrameClass) {
    CObject* made = m_pFrameClass->CreateObject();
    frame = dynamic_cast<CQvChildFrame*>(made);
    // An object of another class fails the cast and has no other holder, so it is deleted here. A
    // null from CreateObject takes the same path, where delete does nothing.
    if (!frame) delete made;
  } else {
    frame = new CQvChildFrame;
  }
  if (!frame) return nullptr;
  CQvViewWnd* view = nullptr;
  if (m_pViewClass) {
    CObject* made = m_pViewClass->CreateObject();
    view = dynamic_cast<CQvViewWnd*>(made);
    if (!view) delete made;
  } else {
    view = new CQvViewWnd;
  }
  if (!view) {
    delete frame;
    return nullptr;
  }
  // The template is set before the frame joins the main window, because GetMenu and
  // GetAccelerators return null without it.
  frame->SetTemplate(this);
  frame->SetFrameDocument(doc);
  frame->SetView(view);
  view->SetDocument(doc);
  frame->setWindowTitle(QString::fromStdString(doc->GetTitle()));
  if (CUiMainFrame* main = QvGetMainFrame()) main->AddChild(frame);
  // ShowFrame makes the frame visible later, once the views have had their first update.
  frame->hide();
  return frame;
}

// Updates only the views inside this frame, so a further frame on the same document does not start
// the others' views afresh. Without a meta document the placement is null, and ShowFrame keeps the
// frame's geometry.
void CQvMultiDocTemplate::InitialUpdateFrame(CQvFrame* frame, CQvDocument* doc, int16_t visible) {
  auto* f = dynamic_cast<CQvChildFrame*>(frame);
  if (!f) return;
  for (CQvView* v : doc->GetViews())
    if (v->GetViewFrame() == frame) v->OnInitialUpdate();
  CQvDocumentInfo* placement = doc->GetMetaDoc() ? doc->GetMetaDoc()->GetDocumentInfo(false) : nullptr;
  f->ShowFrame(visible, placement);
}

// For the update code, extra must point to a CUiCmdUI, as it is cast unchecked. With any other
// code extra is ignored and null is handed on.
int16_t CQvMultiDocTemplate::OnCmdMsg(unsigned id, int code, void* extra, void*) {
  CUiCmdUI* update = code == QV_CN_UPDATE_COMMAND_UI ? static_cast<CUiCmdUI*>(extra) : nullptr;
  return vexo::ui::CUiCmdTarget::OnCmdMsg(id, update) ? 1 : 0;
}

// ---------------------------------------------------------------- CQvWndDocument

CQvWndDocument::CQvWndDocument() {
  MapCommand(vexo::ui::ID_FILE_SAVE, [this] { DoFileSave(); });
  MapCommand(vexo::ui::ID_FILE_SAVE_AS, [this] { DoSave(nullptr, 1); });
  MapCommand(vexo::ui::ID_FILE_CLOSE, [this] {
    // A 0 from SaveModified, from Cancel or from a save that did not go through, leaves the
    // document open.
    if (SaveModified()) OnCloseDocument();
  });
  MapCommand(vexo::ui::ID_FILE_PRINT, [this] {
    QV_PRINT_REQUEST request;
    request.bInteractive = true;
    Print(request);
  });
  MapCommand(vexo::ui::ID_FILE_PRINT_SETUP, [this] { PrintSetup(); });
}

CQvWndDocument::~CQvWndDocument() = default;

// Made on first use and kept as long as the document, so its settings carry over from one print to
// the next.
QPrinter& CQvWndDocument::GetPrinter() {
  if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *m_printer;
}

// 1 lets the caller go on and discard the document, 0 stops it. Yes returns what DoFileSave
// returns, so a save that gives 0 also stops the close; No returns 1 and the changes are dropped.
int16_t CQvWndDocument::SaveModified() {
  if (!IsModified()) return 1;
  std::string name = GetTitle().empty() ? std::string("Untitled") : GetTitle();
  int answer = vexo::ui::UiMessageBox(QvGetMainFrame(), "Save changes to " + name + "?", "",
                                      vexo::ui::MB_YESNOCANCEL | vexo::ui::MB_ICONEXCLAMATION);
  if (answer == static_cast<int>(vexo::ui::ID_CANCEL)) return 0;
  if (answer == static_cast<int>(vexo::ui::ID_YES)) return DoFileSave();
  return 1;
}

std::string CQvWndDocument::GetFileFilter() const {
  std::vector<std::pair<std::string, std::string>> filters;
  if (GetDocTemplate()) GetDocTemplate()->AppendFileFilter(filters);
  std::string out;
  for (auto& [description, patterns] : filters) {
    std::string list = patterns;
    for (char& c : list)
      if (c == ';') c = ' ';
    if (!out.empty()) out += ";;";
    out += description + " (" + list + ")";
  }
  if (!out.empty()) out += ";;";
  return out + "All Files (*)";
}

// The path is the dialog's starting point on entry and is overwritten only when a file is chosen;
// after a cancel it is unchanged.
bool CQvWndDocument::PromptForFileName(std::string& path, bool save) {
  QString filter = QString::fromStdString(GetFileFilter());
  QString start = QString::fromStdString(path);
  QString chosen = save ? QFileDialog::getSaveFileName(QvGetMainFrame(), QString(), start, filter)
                        : QFileDialog::getOpenFileName(QvGetMainFrame(), QString(), start, filter);
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  // A name typed without an extension gets the template's first one, so "beta" becomes "beta.zyn"
  // if the list starts with "zyn". Any extension already there is kept.
  if (save && std::filesystem::path(path).extension().empty() && GetDocTemplate()) {
    std::vector<std::string> exts = GetDocTemplate()->GetExtensions();
    if (!exts.empty()) path += "." + exts.front();
  }
  return true;
}

namespace {
// The main window takes no input while a job runs; it is enabled again on
// every way out, exceptions included.
class MainWindowDisabled {
 public:
  // With on false, or without a main frame, m_frame is null and the destructor has nothing to
  // undo.
  explicit MainWindowDisabled(bool on) : m_frame(on ? QvGetMainFrame() : nullptr) {
    if (m_frame) m_frame->setEnabled(false);
  }
  ~MainWindowDisabled() {
    if (m_frame) m_frame->setEnabled(true);
  }

 private:
  CUiMainFrame* m_frame;
};
}  // namespace

// Returns 1 only for a finished job. No suitable view, a cancelled dialog and a stopped or failed
// job all return 0, and only the failed one is reported.
int16_t CQvWndDocument::Print(const QV_PRINT_REQUEST& request) {
  CQvViewWnd* view = nullptr;
  for (CQvView* v : GetViews())
    if ((view = dynamic_cast<CQvViewWnd*>(v))) break;
  if (!view) return 0;
  // Dialogs and progress calls run before this method ends; the reference keeps the document alive
  // even if its other holders let go meanwhile.
  CQvRef<CQvDocument> keep(this);
  vexo::ui::CUiPrintInfo info;
  bool toFile = request.pszOutputFile && !QvIsAbsentText(request.pszOutputFile);
  if (toFile) info.outputFile = request.pszOutputFile;
  // A file gets one copy, whatever was asked.
  info.copies = toFile ? 1 : std::max<int16_t>(1, request.nCopies);
  std::string jobName = request.pszDocName && !QvIsAbsentText(request.pszDocName)
                            ? std::string(request.pszDocName)
                            : GetTitle();
  // A request that names a file skips the dialog. Otherwise the dialog's answers replace the
  // copies set above and may themselves name an output file.
  if (request.bInteractive && !toFile) {
    CQvPrintDialog dialog(this, vexo::ui::PD_NOSELECTION, QvGetMainFrame());
    if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK)) return 0;
    info.fromPage = dialog.m_nFromPage;
    info.toPage = dialog.m_nToPage;
    info.copies = dialog.m_nCopies;
    info.outputFile = dialog.m_strOutputFile;
  }
  // The job prints on its own printer object, so page ranges, copies and orientation set for it do
  // not reach the document's kept printer.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(GetPrinter().pageLayout());
  if (info.outputFile.empty() && !GetPrinter().printerName().isEmpty())
    printer.setPrinterName(GetPrinter().printerName());
  vexo::ui::UiConfigurePrinter(printer, info);
  // A page drawn across its paper's width prints on paper turned that way.
  if (const int orientation = view->GetPageOrientation(); orientation >= 0)
    printer.setPageOrientation(orientation ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(QString::fromStdString(jobName));
  CUiMainFrame* main = QvGetMainFrame();
  // Without a visible main window there is no printing dialog, nothing is disabled and the
  // callback below always returns false.
  bool shown = main && main->isVisible();
  std::unique_ptr<CQvPrintingDialog> printing;
  if (shown) {
    printing = std::make_unique<CQvPrintingDialog>(main);
    printing->SetItemText(201, jobName);
    printing->SetItemText(202, info.outputFile.empty() ? printer.printerName().toStdString()
                                                       : info.outputFile);
  } else {
    QvSetPrintAbortFlag(0);
  }
  vexo::ui::UiPrintResult result;
  {
    // This scope ends before the failure message, so the main window takes input again by then.
    MainWindowDisabled disabled(shown);
    result = vexo::ui::UiPrintView(view, info, printer, [&] {
      if (printing) printing->SetItemText(204, "Page " + std::to_string(info.currentPage));
      return shown && QvPrintAbortProc(nullptr, 0) == 0;
    });
  }
  if (result == vexo::ui::UiPrintFailed) QvReportFormatted("%s", "Could not start print job.");
  return result == vexo::ui::UiPrinted ? 1 : 0;
}

int16_t CQvWndDocument::PrintSetup() {
  CQvPrintSetupDialog dialog(this, QvGetMainFrame());
  return dialog.DoModal() == static_cast<int>(vexo::ui::ID_OK) ? 1 : 0;
}

// Returns 1 in every case. Only a frame that is already visible is activated; hidden ones stay
// hidden.
int16_t CQvWndDocument::Activate(int16_t on) {
  if (!on) return 1;
  for (CQvFrame* f : GetFrames())
    if (f->IsFrameVisible()) {
      f->ActivateFrame();
      return 1;
    }
  return 1;
}

// ---------------------------------------------------------------- CQvChildFrame

CQvChildFrame::CQvChildFrame() = default;

CQvChildFrame::~CQvChildFrame() = default;

const vexo::ui::UiMenu* CQvChildFrame::GetMenu() const {
  return m_pTemplate ? m_pTemplate->GetMenu() : nullptr;
}

const std::vector<vexo::ui::UiAccel>* CQvChildFrame::GetAccelerators() const {
  return m_pTemplate ? m_pTemplate->GetAccelerators() : nullptr;
}

bool CQvChildFrame::OnCloseRequest() {
  // The flag means the close is already settled, by CloseFrame or by an earlier request, so
  // nothing is asked or closed twice.
  if (m_bClosing) return true;
  CQvDocument* doc = GetFrameDocument();
  if (!doc) return true;
  CQvRef<CQvDocument> keep(doc);
  if (!doc->CanCloseFrame(this)) return false;
  // Set before OnCloseDocument, so that a CloseFrame reaching this frame from there returns at
  // once.
  m_bClosing = true;
  // Hidden frames do not count: with one visible and one hidden frame, closing the visible one
  // closes the document.
  bool last = true;
  for (CQvFrame* f : doc->GetFrames())
    if (f != this && f->IsFrameVisible()) last = false;
  if (last) doc->OnCloseDocument();
  return true;
}

void CQvChildFrame::OnFrameActivate(bool active) {
  if (!active) return;
  // The document of the active window is the program's current object.
  if (CQvDocument* doc = GetFrameDocument())
    if (CQvMetaDocument* meta = doc->GetMetaDoc()) {
      QvSetCurrentObject(meta);
      // Activating another kind of document does not clear these two, so the last data sheet and
      // graph target stay set.
      if (meta->IsDataSheetDocument()) QvSetCurrentDataSheet(meta);
      if (meta->GetTypeName() == "GraphSheet") QvSetCurrentGraphTarget(meta);
    }
}

// The Qt view and CQvView are separate bases of CQvViewWnd, so the cast goes across; a view
// without the CQvView half gives null.
CQvView* CQvChildFrame::GetActiveFrameView() const { return dynamic_cast<CQvView*>(GetActiveView()); }

// Geometry comes before the show state, so a frame that is then maximized has its normal size to
// return to. A field equal to QV_AUTO_PLACEMENT keeps the present value, and so does a width or
// height of 0 or less.
void CQvChildFrame::ShowFrame(int16_t visible, CQvDocumentInfo* placement) {
  if (placement) {
    QRect g = geometry();
    if (placement->m_nLeft != QV_AUTO_PLACEMENT) g.moveLeft(placement->m_nLeft);
    if (placement->m_nTop != QV_AUTO_PLACEMENT) g.moveTop(placement->m_nTop);
    if (placement->m_nWidth != QV_AUTO_PLACEMENT && placement->m_nWidth > 0)
      g.setWidth(placement->m_nWidth);
    if (placement->m_nHeight != QV_AUTO_PLACEMENT && placement->m_nHeight > 0)
      g.setHeight(placement->m_nHeight);
    setGeometry(g);
  }
  if (!visible) {
    hide();
    return;
  }
  // 1 and 3 maximize, 2 minimizes, and anything else, a missing placement included, shows the
  // frame normally.
  int show = placement ? placement->m_nShow : 0;
  if (show == 1) showMaximized();
  else if (show == 2) showMinimized();
  else show == 3 ? showMaximized() : showNormal();
  ActivateFrame();
}

// Stores what ShowFrame reads back. A maximized or minimized frame gives its normal geometry, not
// the one on screen, or the present geometry if Qt has no normal one.
bool CQvChildFrame::GetFramePlacement(CQvDocumentInfo& info) const {
  info.m_nShow = isMaximized() ? 1 : isMinimized() ? 2 : 0;
  QRect g = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
  if (g.isNull()) g = geometry();
  info.m_nLeft = g.x();
  info.m_nTop = g.y();
  info.m_nWidth = g.width();
  info.m_nHeight = g.height();
  info.m_nHide = isHidden() ? 1 : 0;
  return true;
}

// Closes without asking: with the flag set first, OnCloseRequest agrees at once and does not call
// OnCloseDocument, so the document is the caller's concern.
void CQvChildFrame::CloseFrame() {
  if (m_bClosing) return;
  m_bClosing = true;
  close();
}

void CQvChildFrame::SetFrameTitle(const std::string& title) {
  setWindowTitle(QString::fromStdString(title));
}

void CQvChildFrame::ActivateFrame() {
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  raise();
}

// ---------------------------------------------------------------- CQvViewWnd

CQvViewWnd::CQvViewWnd() = default;

CQvViewWnd::~CQvViewWnd() { SetDocument(nullptr); }

CQvFrame* CQvViewWnd::GetViewFrame() const { return dynamic_cast<CQvFrame*>(GetParentFrame()); }

// Sends the view's commands on to its document, where the handlers are mapped; null if the
// document is no command target.
vexo::ui::CUiCmdTarget* CQvViewWnd::GetRouteTarget() const {
  return dynamic_cast<vexo::ui::CUiCmdTarget*>(GetDocument());
}

void CQvViewWnd::OnUpdate(CQvView*, int32_t, CQvObject*) { update(); }

std::string CQvViewWnd::GetPrintTitle() const {
  return GetDocument() ? GetDocument()->GetTitle() : CUiView::GetPrintTitle();
}
