/*
 * Sets up the window kind for scripts and turns the history log into script text. The constructor
 * binds the document, frame and view classes to the menu, the keys and the history commands.
 * CreateNewFrame builds a hidden window around a script document. Both display commands end in
 * ShowHistory: one calls it with fixed arguments, the other through DisplayHistoryDialog, which
 * reads them from a command's dialog. ShowHistory collects the lines first, then finds, opens or
 * makes the script and puts the text in its program pane.
 */
#include "scrtemplate.h"

#include <QKeySequence>
#include <algorithm>
#include <cstdlib>

#include "qvcmd.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvexcept.h"
#include "scrdoc.h"
#include "scrwnd.h"
#include "uicmd.h"
#include "uimsgbox.h"

IMPLEMENT_DYNAMIC(CQvScriptDocTemplate, CQvMultiDocTemplate)

const char* const kScriptDocString =
    "\nScript\nScript File\nScript Files (*.zys,*.hst)\n.zys;*.hst\nVexoScriptFileType\nVexo Script";

using vexo::ui::CUiCmdUI;
using vexo::ui::UiMenu;
using vexo::ui::UiMenuItem;

namespace {

// The key after a tab is part of the item's text. Where the constructor's accelerator table binds
// the same command (F10, Esc, Ctrl+F and others), the two have to be changed together. Command
// 46110 has a key there but no item here.
UiMenu ScriptMenu() {
  const UiMenuItem sep;
  return UiMenu{
      {0, "&File",
       {{57600, "&New\tCtrl+N"}, {57601, "&Open...\tCtrl+O"}, {57602, "&Close"}, {40001, "Clos&e All"}, sep,
        {57603, "&Save\tCtrl+S"}, {57604, "Save &As..."}, {40002, "Save Al&l"}, {42346, "&Merge Project..."},
        {40004, "Save Pro&ject..."}, sep, {57607, "&Print Script...\tCtrl+P"}, {57606, "P&rint Setup..."},
        {57611, "Send..."}, sep, {57616, "Recent File"}, sep, {57665, "E&xit\tAlt+F4"}}},
      {0, "&Edit",
       {{57643, "&Undo\tCtrl+Z"}, {57644, "R&edo\tCtrl+Y"}, sep, {57635, "Cu&t\tCtrl+X"},
        {57634, "&Copy\tCtrl+C"}, {57637, "&Paste\tCtrl+V"}, {57632, "Cle&ar\tDel"},
        {57642, "Select A&ll\tCtrl+A"}, sep, {57636, "&Find...\tCtrl+F"}, {57641, "&Replace...\tCtrl+H"}}},
      {0, "F&ormat", {{46192, "S&heet..."}}},
      {0, "&Script",
       {{41504, "&Run\tF10"}, {41510, "&Stop\tESC"}, {41503, "&Check Syntax"}, sep, {46149, "&Pause"},
        {46151, "C&ontinue"}}},
      {0, "H&istory", {{40154, "&Display..."}, {42352, "&Clear"}}},
      {0, "&Window",
       QvWithPaletteItems({{57648, "&New Window"}, {40150, "&Hide"}, {40151, "&Unhide..."}, sep,
                           {57650, "&Cascade\tCtrl+Shift+C"}, {57652, "Tile &Vertical\tCtrl+Shift+V"},
                           {57651, "&Tile Horizontal\tCtrl+Shift+H"}, {57649, "&Arrange Icons"}, sep,
                           {40152, "&Show Project"}}),
       true},
      {0, "&Help",
       {{57666, "Reference &Contents\tF1"}, {40201, "&Search Reference..."}, {40202, "Commands && &Functions"},
        sep, {44124, "&QuickStart Tutorial"}, {57664, "&About Vexo..."}}},
  };
}

// An argument's number; the default when it has none.
int IntArgument(CQvCommand* command, uint16_t id, int fallback) {
  const char* text = command->GetArgumentText(id);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  // The number ends at the first character that can't belong to it: "12abc" gives 12, while "abc"
  // leaves end at text and gives the fallback.
  long v = std::strtol(text, &end, 10);
  return end && end != text ? static_cast<int>(v) : fallback;
}

}  // namespace

CQvScriptDocTemplate::CQvScriptDocTemplate()
    : CQvMultiDocTemplate(6100, RUNTIME_CLASS(CQvScriptDoc), RUNTIME_CLASS(CQvScriptFrame),
                          RUNTIME_CLASS(CQvScriptView)) {
  SetDocString(kScriptDocString);
  SetSettingsSection("Scripts");
  SetDocumentType(&CQvScriptMetaDoc::typeInfo);
  SetMenu(ScriptMenu());
  SetAccelerators({
      {QKeySequence(Qt::CTRL | Qt::Key_G), 46110},
      {QKeySequence(Qt::Key_Escape), 41510},
      {QKeySequence(Qt::Key_F10), 41504},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 57650},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), 57651},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), 57652},
      {QKeySequence(Qt::CTRL | Qt::Key_F), 57636},
      {QKeySequence(Qt::CTRL | Qt::Key_H), 57641},
  });
  auto hasHistory = [](CUiCmdUI& ui) { ui.Enable(QvGetHistoryCount() > 0); };
  MapUpdate(40153, hasHistory);
  MapCommand(40153, [this] { ShowHistory("History", true, 1, -1); });
  MapUpdate(40154, hasHistory);
  MapCommand(40154, [this] { DisplayHistoryDialog(); });
  MapUpdate(42352, hasHistory);
  MapCommand(42352, [] { QvClearHistory(-1); });
}

CQvScriptDocTemplate::~CQvScriptDocTemplate() = default;

// The document is set before Build, and the title is made after it, because UpdateTitle reads both
// the frame's document and its active pane. Any other kind of document gives null.
CQvFrame* CQvScriptDocTemplate::CreateNewFrame(CQvDocument* doc, CQvFrame*) {
  auto* script = dynamic_cast<CQvScriptDoc*>(doc);
  if (!script) return nullptr;
  auto* frame = new CQvScriptFrame;
  frame->SetTemplate(this);
  frame->SetFrameDocument(doc);
  frame->Build(script);
  frame->resize(560, 420);
  if (vexo::ui::CUiMainFrame* main = QvGetMainFrame()) main->AddChild(frame);
  frame->UpdateTitle();
  frame->hide();
  return frame;
}

CQvScriptDoc* CQvScriptDocTemplate::ShowHistory(const std::string& name, bool inOrder, int first,
                                                int last) {
  // The log's entries, first to last (1-based, -1 the last), as lines.
  const int count = QvGetHistoryCount();
  // Turns the 1-based range into indexes. With 10 entries, 3 to 5 becomes 2 to 4; a last of -1 or
  // 12 becomes 9. A last of 0 gives -1, so the loop takes nothing and the text is empty.
  int a = std::max(first, 1) - 1;
  int b = last < 0 || last > count ? count - 1 : last - 1;
  std::vector<std::string> lines;
  for (int i = a; i <= b && i < count; ++i) lines.push_back(QvGetHistoryEntry(i));
  // Reversed after the range is taken, so the order never changes which entries are shown.
  if (!inOrder) std::reverse(lines.begin(), lines.end());
  std::string text;
  for (const std::string& l : lines) text += l + "\n";

  const std::string scriptName = name.empty() ? "History" : name;
  CQvScriptDoc* doc = nullptr;
  if (CQvMetaDocument* meta = QvGetProjectObject()->FindDocument("Script", scriptName.c_str()))
    doc = dynamic_cast<CQvScriptDoc*>(meta->GetDocument() ? meta->GetDocument()
                                                          : OpenDocumentForObject(meta, 1));
  if (!doc) {
    // The reference holds the new object through both calls; its window is opened only if the
    // project took it under this name.
    CQvRef<CQvScriptMetaDoc> meta(new CQvScriptMetaDoc);
    if (QvGetProjectObject()->AddDocument(meta.get(), scriptName.c_str(), 1))
      doc = dynamic_cast<CQvScriptDoc*>(OpenDocumentForObject(meta.get(), 1));
  }
  CQvScriptView* pane = doc ? doc->GetProgramView() : nullptr;
  if (!pane) {
    vexo::ui::UiMessageBox(QvGetMainFrame(), "Failed to create empty document.", "",
                           vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    return nullptr;
  }
  // Replaces what the script held; a reused script doesn't keep its earlier text.
  pane->SetText(text);
  doc->ShowFrames(1);
  for (CQvView* v : doc->GetViews())
    if (auto* w = dynamic_cast<QWidget*>(v)) w->setEnabled(true);
  return doc;
}

void CQvScriptDocTemplate::DisplayHistoryDialog() {
  try {
    CQvRef<CQvCommand> command(QvCreateCommandByName("DisplayHistory"));
    if (!command) return;
    CQvCommandDialog dialog(command.get(), nullptr, QvGetMainFrame());
    if (dialog.DoModal() != static_cast<int>(vexo::ui::ID_OK)) return;
    const char* name = command->GetArgumentText(7056);
    std::string scriptName = name && !QvIsAbsentText(name) ? name : "";
    // A missing or zero 7057 means log order, another number reversed. With nothing filled in, the
    // arguments are 0, 1 and -1: the whole log, in order.
    ShowHistory(scriptName, IntArgument(command.get(), 7057, 0) == 0,
                IntArgument(command.get(), 7058, 1), IntArgument(command.get(), 7059, -1));
  } catch (...) {
    // Must stay ahead of the report: catch (...) takes every exception, and only what this call
    // returns from is reported as an error.
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}
