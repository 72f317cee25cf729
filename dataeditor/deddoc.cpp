// The data sheet document: its file, its page settings, and the commands of
// the data sheet menu and tool bar that the document takes.
#include "deddoc.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QVBoxLayout>
#include <cctype>
#include <filesystem>
#include <map>

#include "dedexport.h"
#include "dedview.h"
#include "dsexports.h"
#include "dssheet.h"
#include "dssheetfile.h"
#include "dssheetname.h"
#include "provlists.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvgraphtype.h"
#include "qvexcept.h"
#include "qvtype.h"
#include "spreadgrid.h"
#include "uiapp.h"
#include "uiframe.h"

IMPLEMENT_DYNCREATE(CQvDataEdDoc, CQvWndDocument)

namespace {

// "3" passes, "1,4" and "ALL" do not. An empty text passes too, so callers treat no selection like
// a single one.
bool SingleText(const std::string& t) {
  return t.find("ALL") == std::string::npos && t.find_first_of(",.") == std::string::npos;
}

// The named data commands: each runs its own dialog.
struct Interactive {
  // Serves both as the menu command and as the number handed to the command's RunDialog.
  unsigned id;
  const char* command;
};
// MapDataCommands builds both the handler and the enabling rule from each row, so a new dialog
// command needs only a row here.
const Interactive kInteractive[] = {
    {42262, "CopyCol"},      {42263, "CopyRow"},       {42264, "CopyBlock"},
    {42265, "MoveCol"},      {42266, "MoveRow"},       {42267, "MoveBlock"},
    {42268, "TransposeCol"}, {42269, "TransposeRow"},  {42270, "TransposeBlock"},
    {42271, "ExchangeCol"},  {42272, "ExchangeRow"},   {42273, "DeleteCol"},
    {42274, "DeleteRow"},    {42275, "DeleteBlock"},   {42276, "InsertCol"},
    {42277, "InsertRow"},    {42278, "InsertBlock"},   {44058, "ClearCol"},
    {44060, "PackCol"},      {44064, "AppendCol"},     {44065, "StackCol"},
    {44066, "UnstackCol"},   {42171, "FillNumColDialog"}, {44001, "Sort"},
    {44045, "ConvertDialog"}, {42286, "ANOVA"},        {42284, "Stats"},
    {44097, "Frequencies"},  {42285, "Correlations"},  {42181, "FuncEvalDialog"},
    {42172, "RegressDialog"}, {42174, "NonlinLSDialog"}, {46167, "FormatCol"},
    {46168, "DefaultFormatDS"},
};

// Whether a command class is registered: asked once while the module is
// loaded, then remembered.
bool Registered(const std::string& key, const char* command) {
  // The key is separate from the command name, so "menu:Sort" and "quick:Sort" are asked and
  // remembered apart. A negative answer is kept as well: a class registered after the first
  // question stays disabled under that key.
  static std::map<std::string, bool> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  CQvTypeRecord* type = nullptr;
  const bool yes = QvIsClassRegistered("Command", command, &type, 0) != 0;
  cache[key] = yes;
  return yes;
}

// The sheet's name from a file: its base name in upper case, when the data
// system takes it as a sheet name; else none (a default name is given).
std::string SheetNameOfFile(const char* path) {
  std::string base = DataSheetNameFromPath(path);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // accented letters can be in a plain char.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base;
}

}  // namespace

CQvDataEdDoc::CQvDataEdDoc() {
  MapDocumentCommands();
  MapDataCommands();
}

CQvDataEdDoc::~CQvDataEdDoc() = default;

// Null both when no sheet is attached and when the attached document is of another class.
CQvDataSheet* CQvDataEdDoc::GetDataSheet() const { return dynamic_cast<CQvDataSheet*>(GetMetaDoc()); }

// The sheet must be attached first; OnOpenDocument creates it before handing over to the base
// class for that reason.
void CQvDataEdDoc::Serialize(CArchive& ar) {
  CQvDataSheet* sheet = GetDataSheet();
  if (!sheet) QvThrowInternalError("a data sheet document without its sheet was read or written");
  if (ar.IsLoading())
    ReadDataSheetFile(ar, sheet);
  else
    WriteDataSheetFile(ar, sheet);
}

int16_t CQvDataEdDoc::OnNewDocument() {
  if (!CQvWndDocument::OnNewDocument()) return 0;
  int32_t number = 0;
  // The empty name asks for a default one, which is read back from the sheet for the window title.
  CQvMetaDocument* sheet = QvCreateDataSheet("", &number, 0, nullptr);
  if (!sheet) return 0;
  SetMetaDoc(sheet);
  SetTitle(sheet->GetName());
  return 1;
}

int16_t CQvDataEdDoc::OnOpenDocument(const char* path) {
  if (!path) return 0;
  // A sheet attached beforehand is kept and read into. Otherwise one is made now, because
  // Serialize throws when there is none.
  if (!GetMetaDoc()) {
    std::string name = SheetNameOfFile(path);
    // A name taken by an open sheet, or one a sheet may not carry, gives
    // way to a default name: the file is read either way.
    if (QvFindDataSheet(name.c_str()) || !IsValidSheetName(name.c_str())) name.clear();
    int32_t number = 0;
    CQvMetaDocument* sheet = QvCreateDataSheet(name.c_str(), &number, 0, nullptr);
    if (!sheet) return 0;
    SetMetaDoc(sheet);
  }
  return CQvWndDocument::OnOpenDocument(path);
}

// The first data sheet view found does the printing. Without such a view nothing is printed and
// the answer is 0.
int16_t CQvDataEdDoc::Print(const QV_PRINT_REQUEST& request) {
  for (CQvView* v : GetViews())
    if (auto* view = dynamic_cast<CQvDataEdView*>(v)) return view->PrintSheet(&request);
  return 0;
}

int16_t CQvDataEdDoc::PrintSetup() {
  CQvDataEdPrintSetupDialog dialog(this, QvGetMainFrame());
  // The dialog's OnOK has already written the fields into the document by the time this returns 1.
  return dialog.DoModal() == static_cast<int>(vexo::ui::ID_OK) ? 1 : 0;
}

// Sets the grid's active cell to the position it already has. It does so only when the active
// child window shows a data sheet and at most one column and one row are selected; a wider
// selection is left as it is.
void CQvDataEdDoc::RefreshActiveCell() {
  vexo::ui::CUiMainFrame* main = QvGetMainFrame();
  if (!main) return;
  vexo::ui::CUiChildFrame* child = main->GetActiveChild();
  auto* frame = dynamic_cast<CQvFrame*>(child);
  auto* doc = frame ? dynamic_cast<CQvDataEdDoc*>(frame->GetFrameDocument()) : nullptr;
  auto* view = child ? dynamic_cast<CQvDataEdView*>(child->GetActiveView()) : nullptr;
  if (!doc || !view) return;
  CQvDataSheet* sheet = GetDataSheet();
  if (!sheet) QvThrowInternalError("a data sheet document without its sheet");
  // Keeps the sheet alive through the calls on the sheet and the grid.
  CQvRef<CQvDataSheet> keep(sheet);
  std::string cols, rows;
  sheet->GetSelectedColumnsText(cols, 0);
  sheet->GetSelectedRowsText(rows);
  if (!SingleText(cols) || !SingleText(rows)) return;
  int32_t c = 1, r = 1;
  view->Grid().GetActiveCell(c, r);
  view->Grid().SetActiveCell(c, r);
}

// ---------------------------------------------------------------- document commands

void CQvDataEdDoc::MapDocumentCommands() {
  MapCommand(46166, [this] { SelectedObject(); });
  MapCommand(42316, [this] { InsertGraph(); });
  MapUpdate(42316, [](vexo::ui::CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(46189, [this] { DefaultColumn(46189); });
  MapCommand(46190, [this] { DefaultColumn(46190); });
  // These commands are enabled without a condition, unlike the data commands, which depend on a
  // registered class.
  for (unsigned id : {46189u, 46190u, 44100u}) MapUpdate(id, [](vexo::ui::CUiCmdUI& ui) { ui.Enable(true); });
  MapCommand(44100, [this] { ExportData(); });
}

// Gives an empty name when the graph sheet class is not registered, has no factory or makes an
// object of another kind. QvGraphFromSelection refuses an empty name.
std::string QvNewGraphSheetName() {
  CQvTypeRecord* type = nullptr;
  if (!QvIsClassRegistered("Object", "GraphSheet", &type, 1) || !type || !type->GetFactory()) return {};
  // The class knows its own prefix: asked of an object of it, made for that.
  CQvRef<CQvObject> probe(type->GetFactory()());
  auto* object = dynamic_cast<CQvAttrObject*>(probe.get());
  if (!object) return {};
  return QvGetProjectObject()->MakeDefaultName("GraphSheet", object->GetTypePrefix());
}

int16_t QvGraphFromSelection(CQvDataSheet* sheet, uint16_t galleryId, const std::string& graphSheet,
                             int16_t kind) {
  if (!sheet || graphSheet.empty()) return 0;
  // The caller's pointer need not be counted, so the sheet is held here while the graph is made.
  CQvRef<CQvDataSheet> keep(sheet);
  int16_t flag = 0;
  int16_t answer = 0;
  {
    vexo::ui::CUiApp* app = vexo::ui::CUiApp::Get();
    // Ends the wait cursor from a destructor, so it is restored even when making the graph throws.
    // The inner block closes before the graph's window is looked up, so the cursor is back to
    // normal by then.
    struct Wait {
      vexo::ui::CUiApp* app;
      ~Wait() {
        if (app) app->EndWaitCursor();
      }
    } wait{app};
    if (app) app->BeginWaitCursor();
    answer = sheet->CreateGraphFromSelection(galleryId, graphSheet.c_str(), &kind, &flag);
  }
  // The graph is seen where it went: the sheet's window, made when it has
  // none, comes to the front.
  if (CQvMetaDocument* made = QvGetProjectObject()->FindDocument("GraphSheet", graphSheet.c_str()))
    for (CQvDocTemplate* t : QvGetDocTemplates())
      if (t->ClaimsObject(made) && t->ShowDocumentNamed(graphSheet.c_str(), 1, 1)) break;
  // The answer comes from making the graph alone; failing to find or show its window does not
  // change it.
  return answer;
}

void CQvDataEdDoc::InsertGraph() {
  CQvGraphTypeDialog dialog(QvGetMainFrame(), QvNewGraphSheetName());
  if (!dialog.Run()) return;
  CQvMetaDocument* raw = QvGetCurrentDataSheet();
  // The call hands over a counted pointer. The reference adds its own count before the handed one
  // is released, so the sheet is held throughout and exactly one count is left to drop.
  CQvRef<CQvMetaDocument> current(raw);
  if (raw) raw->Release();
  auto* sheet = dynamic_cast<CQvDataSheet*>(current.get());
  if (!sheet) return;
  QvGraphFromSelection(sheet, dialog.GetGalleryId(), dialog.GetSheetName(), dialog.GetGraphKind());
}

void CQvDataEdDoc::SelectedObject() {
  CQvDataSheet* sheet = GetDataSheet();
  if (!sheet) QvThrowInternalError("a data sheet document without its sheet");
  CQvRef<CQvDataSheet> keep(sheet);
  std::string cols;
  sheet->GetSelectedColumnsText(cols, 0);
  // One column, or no selection, opens the properties of the current column. Several columns, such
  // as "1,4", go to the FormatCol dialog instead.
  if (SingleText(cols)) {
    CQvRef<CQvDSColumn> column;
    sheet->GetColumn(sheet->GetCurrentColumn(), column);
    QvShowPropertiesDialog(column.get(), QvGetMainFrame());
  } else {
    CQvRef<CQvCommand> command(QvCreateCommandByName("FormatCol"));
    if (command) command->RunDialog(46166);
  }
}

void CQvDataEdDoc::DefaultColumn(unsigned id) {
  // Any id but 46189 means the character column, so a further default column needs its own case
  // here.
  CQvTypeRecord* type = QvGetType(id == 46189 ? "FLOATCOL" : "STRINGCOL");
  if (!type) return;
  // Held until the function ends, so the object outlives the dialog of the command made for it.
  CQvRef<CQvObject> made(QvNewObjectOfType(type, 1));
  auto* object = dynamic_cast<CQvAttrObject*>(made.get());
  if (!object) return;
  CQvRef<CQvCommand> command(QvCreateCommandForObject(object, 3));
  if (command) command->RunDialog(static_cast<uint16_t>(id));
}

void CQvDataEdDoc::ExportData() {
  CQvExportDSDialog dialog(QvGetMainFrame());
  dialog.DoModal();
}

// ---------------------------------------------------------------- data commands

void CQvDataEdDoc::MapDataCommands() {
  for (const Interactive& c : kInteractive) {
    const char* name = c.command;
    // Name and id are captured by value, and a new command object is made at each call, so nothing
    // carries over from one run of a dialog to the next.
    MapCommand(c.id, [name, id = c.id] {
      CQvRef<CQvCommand> command(QvCreateCommandByName(name));
      if (command) command->RunDialog(static_cast<uint16_t>(id));
    });
    MapUpdate(c.id, [name](vexo::ui::CUiCmdUI& ui) {
      ui.Enable(Registered(std::string("menu:") + name, name));
    });
  }
  struct Quick {
    unsigned id;
    // The class whose registration enables the button, which need not be the command it runs:
    // 41403 asks for ModifyColSpecs, while QuickCommand runs FormatCol.
    const char* enabledBy;
  };
  static const Quick quick[] = {
      {41406, "Sort"},           {41407, "Sort"},           {41408, "InsertCol"},
      {46163, "InsertCol"},      {41409, "DeleteCol"},      {41410, "ClearCol"},
      {41403, "ModifyColSpecs"}, {41404, "ModifyColSpecs"}, {41405, "ModifyColSpecs"},
      {41411, "ModifyColSpecs"}, {41412, "ModifyColSpecs"}, {46183, "FormatCol"},
      {46184, "FormatCol"},      {46182, "FormatCol"},      {44122, nullptr},
      {44123, nullptr},
  };
  for (const Quick& q : quick) {
    const unsigned id = q.id;
    MapCommand(id, [this, id] { QuickCommand(id); });
    // The two Convert buttons follow the Convert dialog's menu item.
    const std::string key = q.enabledBy ? std::string("quick:") + q.enabledBy : "menu:ConvertDialog";
    // Key and name must go together. With a null entry both match those of the ConvertDialog menu
    // item, so button and menu share one remembered answer.
    const char* name = q.enabledBy ? q.enabledBy : "ConvertDialog";
    MapUpdate(id, [key, name](vexo::ui::CUiCmdUI& ui) { ui.Enable(Registered(key, name)); });
  }
}

// Runs a command without its dialog: picks it by id, fills in its numbered settings from the
// selection and executes it. Settings a button does not touch are mostly given the no-change text
// explicitly.
void CQvDataEdDoc::QuickCommand(unsigned id) {
  // Quick commands work on the current data sheet; without one they do
  // nothing.
  CQvMetaDocument* raw = QvGetCurrentDataSheet();
  CQvRef<CQvMetaDocument> current(raw);
  if (raw) raw->Release();
  auto* sheet = dynamic_cast<CQvDataSheet*>(current.get());
  if (!sheet) return;
  // Comes before the selection is read below.
  RefreshActiveCell();
  // Stands for the ids the switch does not name: 41403 to 41405, 41411, 41412 and 46182 to 46184.
  const char* name = "FormatCol";
  switch (id) {
    case 41406:
    case 41407: name = "Sort"; break;
    case 41408:
    case 46163: name = "InsertCol"; break;
    case 41409: name = "DeleteCol"; break;
    case 41410: name = "ClearCol"; break;
    case 44122:
    case 44123: name = "Convert"; break;
    default: break;
  }
  CQvRef<CQvCommand> command(QvCreateCommandByName(name));
  if (!command) return;
  std::string targets;
  sheet->GetSelectedColumnsText(targets, 0);
  // With nothing selected the command works on the current column, so with column 3 current the
  // targets become "3".
  if (targets.empty()) targets = std::to_string(sheet->GetCurrentColumn());
  // Taken before the command runs, because the justification buttons put it back afterwards.
  const int16_t currentColumn = sheet->GetCurrentColumn();
  auto set = [&](uint16_t sub, const std::string& text) { command->SetSubCommand(sub, text.c_str()); };
  const std::string keep = QV_NO_CHANGE;
  switch (id) {
    case 41406:
    case 41407: {
      std::string sortCols;
      GetDefaultColumnsOrAll(sortCols);
      // Used only to compare with "ALL" regardless of case. A single column such as "4" widens the
      // sort to "ALL", while a list such as "2,5" is passed on as it stands.
      std::string upper = sortCols;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      set(66, sortCols.find_first_of(",.") == std::string::npos && upper != "ALL" ? "ALL" : sortCols);
      std::string current;
      // The current column goes into setting 109 for 41406. For 41407 setting 109 is emptied and
      // the column goes into 110, so only one of the two names it. Without a current column
      // neither is set.
      if (GetDefaultCurrentColumn(current) && !current.empty()) {
        if (id == 41406) {
          set(109, current);
        } else {
          set(109, "");
          set(110, current);
        }
      }
      break;
    }
    case 41408:
    case 46163:
      // The two insert buttons differ only in setting 43: 46163 gives it "C", 41408 leaves it
      // unchanged.
      if (id == 46163) set(43, "C");
      for (uint16_t sub : {37, 38, 39, 41, 42}) set(sub, keep);
      if (id == 41408) set(43, keep);
      break;
    case 41409:
    case 41410:
      set(54, targets);
      break;
    case 41403:
    case 41404:
    case 41405:
      set(54, targets);
      set(39, id == 41403 ? "L" : id == 41404 ? "C" : "R");
      // Only 39 is changed, to L, C or R by id; the other format settings keep what each target
      // column has.
      for (uint16_t sub : {41, 42, 146}) set(sub, keep);
      break;
    case 41411:
    case 41412:
      set(54, targets);
      set(42, id == 41411 ? "@+1" : "@-1");
      // The counterpart of the case above: 42 changes and 39 is kept.
      for (uint16_t sub : {39, 41, 146}) set(sub, keep);
      break;
    case 46182:
    case 46183:
    case 46184:
      set(54, targets);
      set(41, id == 46183 ? "@+1" : id == 46184 ? "@-1" : "@Auto");
      // Here 41 is the one that changes, with "@Auto" for 46182, which the last branch of the
      // choice covers.
      for (uint16_t sub : {39, 42, 146}) set(sub, keep);
      break;
    case 44122: {
      set(54, targets);
      set(112, "FTOS");
      // The call fills four values but only the precision is used. It is read from the current
      // column and applied to all targets. to_string takes the byte as a number, so 3 becomes "3"
      // and not a control character.
      uint8_t width = 0, precision = 0;
      char just = 0, format = 0;
      DSGetColumnFormat(sheet->GetSheetId(), currentColumn, &width, &just, &format, &precision);
      set(115, std::to_string(precision));
      break;
    }
    case 44123:
      set(54, targets);
      set(112, "STOF");
      set(115, keep);
      break;
  }
  QvExecuteCommand(command.get(), 1, 0);
  // The current column is put back only after the three justification buttons; the other quick
  // commands leave it where the command put it.
  if (id == 41403 || id == 41404 || id == 41405) sheet->SetCurrentColumn(currentColumn);
}

// ---------------------------------------------------------------- print fields

namespace {

// A dialog of the two opens on the document's fields; one made without the
// document is a fault of its caller.
const CQvDataEdDoc& DocumentOf(const CQvDataEdDoc* document, const char* what) {
  // Runs while m_fields is being initialised, so a null document ends in this error before any
  // field is copied.
  if (!document) QvThrowInternalError((std::string("a data sheet ") + what + " without its document").c_str());
  return *document;
}

}  // namespace

// Works on copies, so a cancelled dialog leaves the document as it was.
CQvDataEdPrintFields::CQvDataEdPrintFields(const CQvDataEdDoc& document)
    : m_fTop(document.m_fTopMargin),
      m_fBottom(document.m_fBottomMargin),
      m_fLeft(document.m_fLeftMargin),
      m_fRight(document.m_fRightMargin),
      m_bColumnHeadings(document.m_bPrintColumnHeadings),
      m_bGridLines(document.m_bPrintGridLines),
      m_bRowHeadings(document.m_bPrintRowHeadings) {}

// Serves both directions, filling the controls from the fields and the fields from the controls.
// The ids must match those given in QvBuildDataEdPrintSetupTemplate.
void CQvDataEdPrintFields::Exchange(vexo::ui::CUiDataExchange& dx) {
  auto margin = [&](int id, float& v) {
    dx.Float(id, v);
    // Follows the transfer, so the range from 0 to 9999 is applied to the value just read.
    dx.MinMax(id, v, 0.0, 9999.0);
  };
  margin(4001, m_fBottom);
  dx.Check(4004, m_bColumnHeadings);
  dx.Check(4006, m_bGridLines);
  margin(4002, m_fLeft);
  margin(4003, m_fRight);
  dx.Check(4005, m_bRowHeadings);
  margin(4000, m_fTop);
}

// The only place where the edited copies go back to the document. A field added to the constructor
// and Exchange must be added here too, or its edit is lost.
void CQvDataEdPrintFields::ApplyTo(CQvDataEdDoc& document) const {
  document.m_fTopMargin = m_fTop;
  document.m_fBottomMargin = m_fBottom;
  document.m_fLeftMargin = m_fLeft;
  document.m_fRightMargin = m_fRight;
  document.m_bPrintColumnHeadings = static_cast<int16_t>(m_bColumnHeadings);
  document.m_bPrintRowHeadings = static_cast<int16_t>(m_bRowHeadings);
  document.m_bPrintGridLines = static_cast<int16_t>(m_bGridLines);
}

void QvBuildDataEdPrintSetupTemplate(vexo::ui::CUiDialog* dialog, QVBoxLayout* layout) {
  auto* margins = new QGroupBox("Margins", dialog);
  auto* form = new QFormLayout(margins);
  const std::pair<int, const char*> edits[] = {
      {4000, "&Top:"}, {4001, "&Bottom:"}, {4002, "L&eft:"}, {4003, "&Right:"}};
  for (auto [id, label] : edits) {
    auto* e = new QLineEdit(margins);
    // Registers the control under its id, which is how Exchange reaches it. The layout order is
    // free, since transfer goes by id.
    dialog->SetControl(id, e);
    form->addRow(label, e);
  }
  layout->addWidget(margins);
  const std::pair<int, const char*> checks[] = {
      {4004, "Print &Column Headings"}, {4005, "Print Row &Headings"}, {4006, "Print &Grid Lines"}};
  for (auto [id, label] : checks) {
    auto* c = new QCheckBox(label, dialog);
    dialog->SetControl(id, c);
    layout->addWidget(c);
  }
}

// ---------------------------------------------------------------- print setup

CQvDataEdPrintSetupDialog::CQvDataEdPrintSetupDialog(CQvDataEdDoc* document, QWidget* parent)
    : CQvPrintSetupDialog(document, parent),
      m_pDoc(document),
      m_fields(DocumentOf(document, "print setup")) {
  // The margins and headings come with the module's own set-up template.
  if (!LoadTemplate(kDataEdModule, kPrintSetupTemplate))
    QvThrowInternalError("the data sheet print setup template is not registered");
}

void CQvDataEdPrintSetupDialog::DoDataExchange(vexo::ui::CUiDataExchange& dx) { m_fields.Exchange(dx); }

void CQvDataEdPrintSetupDialog::OnOK() {
  // A value that fails the exchange leaves the dialog open and the document unchanged. Only a
  // complete set of fields is applied, and that happens before the base class finishes the dialog.
  if (!UpdateData(true)) return;
  m_fields.ApplyTo(*m_pDoc);
  CQvPrintSetupDialog::OnOK();
}

// ---------------------------------------------------------------- print

CQvDataEdPrintDialog::CQvDataEdPrintDialog(CQvDataEdDoc* document, uint32_t flags, QWidget* parent)
    : CQvPrintDialog(document, flags, parent),
      m_pDoc(document),
      m_fields(DocumentOf(document, "print")) {
  // The same template as the print set-up, so both dialogs show the same controls and share
  // Exchange.
  if (!LoadTemplate(kDataEdModule, kPrintSetupTemplate))
    QvThrowInternalError("the data sheet print template is not registered");
}

void CQvDataEdPrintDialog::DoDataExchange(vexo::ui::CUiDataExchange& dx) { m_fields.Exchange(dx); }

// Copies the fields as they last came from the controls, so the caller must have had the data
// exchanged first. The document keeps its old settings until this is called.
void CQvDataEdPrintDialog::ApplyToDocument() const { m_fields.ApplyTo(*m_pDoc); }
