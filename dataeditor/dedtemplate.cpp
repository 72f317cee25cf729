/*
 * Sets up the document template that joins the data sheet document, frame and view, and finds and
 * opens data sheets for the rest of the program. The constructor hands the base class the document
 * string, menu and shortcuts, and from then on the base does the general work. The overrides add
 * what is special to sheets: ClaimsObject decides what belongs here, and EnumDocuments relies on
 * it to list project sheets that have no document after the open ones. OpenDocumentFile goes
 * through the base and then restores stored links for a file that was not open before.
 */
#include "dedtemplate.h"

#include <cctype>

#include "deddoc.h"
#include "dedframe.h"
#include "dedview.h"
#include "dssheet.h"
#include "qvcmdimpl.h"

IMPLEMENT_DYNAMIC(CQvDataEdDocTemplate, CQvMultiDocTemplate)

const char* const kDataSheetDocString =
    "\nDATA\nData Sheet\nData Sheets (*.zyd,*.dsf)\n.zyd;*.dsf\nVexoDataSheetFileType\nVexo DataSheet";

using vexo::ui::UiMenu;
using vexo::ui::UiMenuItem;

namespace {

// An item with id 0 and a list is a submenu, and the default-made item separates groups. The text
// after a tab is merely shown as the shortcut; the keys themselves are bound elsewhere, some of
// them in the constructor below. A doubled ampersand shows as one.
UiMenu DataSheetMenu() {
  const UiMenuItem sep;
  // Builds the Column, Row and Block entries that four of the Data submenus share. Exchange has no
  // Block and is written out.
  auto crb = [](unsigned c, unsigned r, unsigned b) {
    return std::vector<UiMenuItem>{{c, "&Column"}, {r, "&Row"}, {b, "&Block"}};
  };
  return UiMenu{
      {0, "&File",
       {{57600, "&New\tCtrl+N"}, {57601, "&Open...\tCtrl+O"}, {57602, "&Close"}, {40001, "Clos&e All"}, sep,
        {57603, "&Save\tCtrl+S"}, {57604, "Save &As..."}, {40002, "Save Al&l"}, {42346, "&Merge Project..."},
        {40004, "Save Pro&ject..."}, sep, {44099, "&Import Data..."}, {44100, "Export &Data..."}, sep,
        {57607, "&Print Data Sheet...\tCtrl+P"}, {57606, "P&rint Setup..."}, {57611, "Send..."}, sep,
        {57616, "Recent File"}, sep, {57665, "E&xit\tAlt+F4"}}},
      {0, "&Edit",
       {{57643, "&Undo\tCtrl+Z"}, {57644, "R&edo\tCtrl+Y"}, sep, {57635, "Cu&t\tCtrl+X"},
        {57634, "&Copy\tCtrl+C"}, {57637, "&Paste\tCtrl+V"}, {57638, "Paste &Link"}, {40055, "I&nsert Paste"},
        {57632, "Cle&ar\tDel"}, {57642, "Select A&ll\tCtrl+A"}, sep, {57636, "&Find...\tCtrl+F"},
        {57641, "&Replace...\tCtrl+H"}}},
      {0, "&View",
       {{59393, "&Status Bar"}, sep,
        {0, "&Zoom",
         {{42142, "400%"}, {42111, "200%"}, {42112, "100%"}, {42113, "75%"}, {42141, "50%"}, {42114, "25%"},
          {42148, "Fit in &Window"}}},
        {44076, "&Go To Cell...\tF5"}}},
      {0, "&Insert", {{42316, "&Graph..."}, sep, {42276, "&Column..."}, {42277, "&Row..."}, {42278, "&Block..."}}},
      {0, "F&ormat",
       {{46166, "Selected Obj&ect...\tCtrl+1"}, {46191, "S&heet..."},
        {0, "&Default Column", {{46189, "&Numeric..."}, {46190, "&Character..."}}}, sep,
        {42237, "&Bring to Front"}, {42238, "&Send to Back"}, {42239, "Bring &Forward"},
        {42240, "Se&nd Backward"}}},
      {0, "&Tools",
       {{42172, "&Regression..."}, {42174, "&Nonlinear LS..."},
        {0, "&Statistics",
         {{42284, "&Descriptive..."}, {42285, "&Correlation..."}, {42286, "&ANOVA..."},
          {44097, "&Frequency..."}}},
        {42181, "&Function..."}, {44125, "&Transform..."}, sep,
        {0, "O&ptions",
         {{42337, "P&aths..."}, {42338, "&Project Settings..."}, {42340, "&Undo && History..."},
          {42342, "C&ycling..."}, {42354, "&Graphs..."}, {42344, "&Save Object as Default"}}}}},
      {0, "&Data",
       {{0, "&Copy", crb(42262, 42263, 42264)}, {0, "&Move", crb(42265, 42266, 42267)},
        {0, "&Transpose", crb(42268, 42269, 42270)},
        {0, "&Exchange", {{42271, "&Column"}, {42272, "&Row"}}}, {0, "&Delete", crb(42273, 42274, 42275)},
        {44064, "&Append..."}, {44065, "Stac&k..."}, {44066, "&Unstack..."}, {44058, "C&lear..."},
        {44060, "&Pack..."}, sep, {46167, "&Width/Format..."}, {44123, "Convert to &Numeric"},
        {44122, "Convert to C&haracter"}, sep, {44001, "&Sort..."}, {44045, "Con&vert..."},
        {42171, "&Fill...\tCtrl+D"}}},
      {0, "&Window",
       QvWithPaletteItems(
           {{57648, "&New Window"}, {40150, "&Hide"}, {40151, "&Unhide..."}, sep,
            {57650, "&Cascade\tCtrl+Shift+C"}, {57652, "Tile &Vertical\tCtrl+Shift+V"},
            {57651, "&Tile Horizontal\tCtrl+Shift+H"}, {57649, "&Arrange Icons"}, sep, {40152, "&Show Project"},
            {0, "H&istory", {{40154, "&Display..."}, {42352, "&Clear"}}}}),
       true},
      {0, "&Help",
       {{57666, "Reference &Contents\tF1"}, {40201, "&Search Reference..."}, {40202, "Commands && &Functions"},
        sep, {44124, "&QuickStart Tutorial"}, {57664, "&About Vexo..."}}},
  };
}

}  // namespace

CQvDataEdDocTemplate::CQvDataEdDocTemplate()
    : CQvMultiDocTemplate(4100, RUNTIME_CLASS(CQvDataEdDoc), RUNTIME_CLASS(CQvDataEdFrame),
                          RUNTIME_CLASS(CQvDataEdView)) {
  SetDocString(kDataSheetDocString);
  SetSettingsSection("Data Sheets");
  SetDocumentType(QvGetDataSheetType());
  SetMenu(DataSheetMenu());
  // The ids must be those of the menu items, since key and item are to give the same command:
  // Ctrl+D and Fill both send 42171. Shortcuts such as Ctrl+N stand in the menu text but are not
  // bound here.
  SetAccelerators({
      {QKeySequence(Qt::CTRL | Qt::Key_D), 42171},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), 57650},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), 57651},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), 57652},
      {QKeySequence(Qt::Key_F5), 44076},
      {QKeySequence(Qt::CTRL | Qt::Key_1), 46166},
      {QKeySequence(Qt::CTRL | Qt::Key_A), 57642},
  });
}

CQvDataEdDocTemplate::~CQvDataEdDocTemplate() = default;

// The base class decides first; whatever it does not claim is still taken if it is a data sheet,
// which is how a sheet without a document comes to belong here.
int16_t CQvDataEdDocTemplate::ClaimsObject(CQvObject* object) const {
  if (CQvMultiDocTemplate::ClaimsObject(object)) return 1;
  return dynamic_cast<CQvDataSheet*>(object) ? 1 : 0;
}

void CQvDataEdDocTemplate::EnumDocuments(EnumFn fn, void* user) const {
  if (!fn) return;
  // The loop runs over its own list of references, so a callback that opens or closes a document
  // does not disturb it. A callback that returns 0 ends the whole listing, project sheets
  // included.
  std::vector<CQvRef<CQvDocument>> docs(GetDocuments().begin(), GetDocuments().end());
  for (auto& d : docs)
    if (!fn(const_cast<CQvDataEdDocTemplate*>(this), d->GetTitle().c_str(), d->IsHidden() ? 1 : 0, user))
      return;
  for (CQvMetaDocument* m : QvGetProjectObject()->GetDocuments()) {
    // Sheets with a document are passed over, so that those reported above do not come twice. The
    // rest are reported as hidden.
    if (m->GetDocument() || !ClaimsObject(m)) continue;
    std::string name = m->GetName();
    // The detour over unsigned char is needed because toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!fn(const_cast<CQvDataEdDocTemplate*>(this), name.c_str(), 1, user)) return;
  }
}

CQvDocument* CQvDataEdDocTemplate::OpenDocumentFile(const char* path, int16_t visible) {
  CQvDocument* open = nullptr;
  // This must be asked before the base opens the file, as afterwards the file would count as open
  // already. A null or empty path is never fresh, so no links are restored for a new sheet.
  const bool fresh = path && *path && MatchDocType(path, &open) != yesAlreadyOpen;
  CQvDocument* doc = CQvMultiDocTemplate::OpenDocumentFile(path, visible);
  if (!doc || !fresh) return doc;
  // Document and sheet are both held while the links are restored, so that neither can go away in
  // the middle of it.
  CQvRef<CQvDocument> keep(doc);
  if (auto* sheet = dynamic_cast<CQvDataSheet*>(doc->GetMetaDoc())) {
    CQvRef<CQvDataSheet> hold(sheet);
    sheet->RestoreDDELinks();
  }
  return doc;
}
