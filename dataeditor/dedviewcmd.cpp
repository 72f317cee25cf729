// The data sheet view's commands: the clipboard, the headings, Go To Cell,
// printing, sheet properties; and the routing rule that an open column-name
// editor is finished before any other command runs.
#include "deddoc.h"
#include "dedview.h"
#include "dsclipboard.h"
#include "dssheet.h"
#include "messages.h"
#include "qvclip.h"
#include "qvstrmap.h"
#include "qvexcept.h"
#include "spreadgrid.h"
#include "uiapp.h"
#include "uiclip.h"
#include "uimsgbox.h"

using vexo::ui::CUiCmdUI;

namespace {
class WaitCursor {
 public:
  WaitCursor() {
    if (auto* app = vexo::ui::CUiApp::Get()) app->BeginWaitCursor();
  }
  ~WaitCursor() {
    if (auto* app = vexo::ui::CUiApp::Get()) app->EndWaitCursor();
  }
};

bool ClipboardHasText() { return vexo::ui::UiIsClipboardFormatAvailable(vexo::win::CF_TEXT); }

// The graph palettes' buttons.
constexpr unsigned kFirstGallery = 28050, kLastGallery = 28205;
}  // namespace

void CQvDataEdView::MapCommands() {
  MapCommand(44076, [this] { GoToCell(); });
  MapCommand(vexo::ui::ID_FILE_PRINT, [this] {
    QV_PRINT_REQUEST request;
    request.bInteractive = true;
    PrintSheet(&request);
  });
  MapCommand(46165, [this] { PrintWithQuestion(); });
  for (unsigned id : {44030u, 44031u, 44032u, 44077u}) {
    MapCommand(id, [this, id] { ToggleHeading(id); });
    MapUpdate(id, [this, id](CUiCmdUI& ui) { UpdateHeading(id, ui); });
  }
  MapCommand(vexo::ui::ID_EDIT_CUT, [this] { CutCells(); });
  MapUpdate(vexo::ui::ID_EDIT_CUT, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(vexo::ui::ID_EDIT_COPY, [this] { CopyCells(); });
  MapUpdate(vexo::ui::ID_EDIT_COPY, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(vexo::ui::ID_EDIT_PASTE, [this] { PasteCells(1); });
  MapUpdate(vexo::ui::ID_EDIT_PASTE, [](CUiCmdUI& ui) { ui.Enable(ClipboardHasText()); });
  MapCommand(40055, [this] { PasteCells(0); });
  MapUpdate(40055, [](CUiCmdUI& ui) { ui.Enable(ClipboardHasText()); });
  MapCommand(57638, [this] { PasteLink(); });
  // Paste Link needs a link on the clipboard, which only a DDE server puts
  // there; Paste Special has nothing to do.
  MapUpdate(57638, [](CUiCmdUI& ui) {
    ui.Enable(vexo::ui::UiIsClipboardFormatAvailable(vexo::ui::UiRegisterClipboardFormat("Link")));
  });
  MapUpdate(57639, [](CUiCmdUI& ui) { ui.Enable(false); });
  MapCommand(vexo::ui::ID_EDIT_CLEAR, [this] { DeleteSelection(); });
  MapUpdate(vexo::ui::ID_EDIT_CLEAR, [](CUiCmdUI& ui) { ui.Enable(true); });
  // Select All, Find and Replace work on the cells, which every sheet has.
  MapCommand(vexo::ui::ID_EDIT_SELECT_ALL, [this] { SelectAllCells(); });
  MapUpdate(vexo::ui::ID_EDIT_SELECT_ALL, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(vexo::ui::ID_EDIT_FIND, [this] { OpenFindDialog(true); });
  MapUpdate(vexo::ui::ID_EDIT_FIND, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(vexo::ui::ID_EDIT_REPLACE, [this] { OpenFindDialog(false); });
  MapUpdate(vexo::ui::ID_EDIT_REPLACE, [](CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(46191, [this] { ShowSheetProperties(); });
  for (unsigned shift : {0u, 0x8000u})
    MapCommandRange(kFirstGallery | shift, kLastGallery | shift, [this](unsigned id) { GraphFromPalette(id); });
  // The CAP, NUM and SCRL indicators are left to the main window, which
  // shows each one's text while its lock is on: an answer here would stop
  // the texts changing while a data sheet is active.
}

bool CQvDataEdView::OnCmdMsg(unsigned id, CUiCmdUI* update) {
  // An open name editor is finished first; when the name is refused the
  // command goes no further.
  if (!update && m_pNameEdit && m_pNameEdit->IsActive() && !m_pNameEdit->Finish(true)) return true;
  return CQvViewWnd::OnCmdMsg(id, update);
}

void CQvDataEdView::GraphFromPalette(unsigned id) {
  const auto gallery = static_cast<uint16_t>(id & 0x7FFF);
  CMapWordToPtr* registry = QvGetPaletteBindingRegistry();
  CQvObList* bindings = nullptr;
  if (!HasDataSheet() || !registry || !FindCommandBindings(gallery, &bindings, registry) ||
      !bindings || bindings->IsEmpty())
    return;
  CQvMetaDocument* target = QvGetCurrentGraphTarget();
  std::string name = target ? target->GetName() : std::string();
  const int16_t mode = name.empty() ? 0 : 2;
  // With no graph sheet to go into, a new one takes the graph.
  if (name.empty()) name = QvNewGraphSheetName();
  QvGraphFromSelection(GetDataSheet(), gallery, name, mode);
}

void CQvDataEdView::CutCells() {
  WaitCursor wait;
  CQvDataSheet::CopyToClipboard();
  DeleteSelection();
}

void CQvDataEdView::CopyCells() {
  WaitCursor wait;
  CQvDataSheet::CopyToClipboard();
}

void CQvDataEdView::PasteCells(int16_t extent) {
  CQvDataSheet::PasteFromClipboard(extent);
  // Both pastes change the sheet: either way it must be saved before closing.
  if (CQvDataEdDoc* doc = GetDataDoc()) doc->SetModifiedFlag(1);
}

void CQvDataEdView::PasteLink() {
  PasteDDELink();
  if (CQvDataEdDoc* doc = GetDataDoc()) doc->SetModifiedFlag(1);
}

void CQvDataEdView::PrintWithQuestion() {
  CQvDataEdDoc* doc = GetDataDoc();
  if (!doc) return;
  const int answer = vexo::ui::UiMessageBox(QvGetMainFrame(), "Print the Data Sheet " + doc->GetTitle() + " ?",
                                            "Print Data Sheet",
                                            vexo::ui::MB_YESNO | vexo::ui::MB_ICONQUESTION);
  if (answer == static_cast<int>(vexo::ui::ID_YES)) PrintSheet(nullptr);
}
