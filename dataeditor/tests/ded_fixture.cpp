/*
 * Starts the program once for the whole test run and gives the tests helpers to drive its data
 * sheet editor. The main function brings up the modules, the main frame, a data system context and
 * the editor module, runs the tests, then takes them down again. The frame, context and module
 * handle are shared through one DedProgram object, while message texts collect in g_reported,
 * which is emptied before each test. The helpers build on each other: a sheet is written to a
 * file, opened as a document, and its grid is found and waited for before cells are clicked, typed
 * into or read.
 */
#include "ded_fixture.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <cstdlib>
#include <string_view>

#include "ddeqt.h"
#include "dscontext.h"
#include "dsstartup.h"
#include "modentry.h"
#include "modload.h"
#include "paths.h"
#include "qvcmd.h"
#include "qvcmddlg.h"
#include "qvinit.h"
#include "qvint.h"
#include "qvproj.h"
#include "qvreport.h"
#include "qvwnddoc.h"
#include "uiapp.h"
#include "uicmd.h"

using vexo::ui::testing::WaitUntil;

// What the reporters showed, for the tests to read.
std::vector<std::string> g_reported;

namespace {
// Stands in for the message box: it records the text, a null one as an empty string, and answers
// OK at once, so no test waits for a person.
int Capture(const char* text, unsigned, unsigned) {
  g_reported.emplace_back(text ? text : "");
  return static_cast<int>(vexo::ui::ID_OK);
}
}  // namespace

// The object is built on the first call and is the same one for main and for each test.
DedProgram& DedProgram::Get() {
  static DedProgram program;
  return program;
}

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment. Qt reads the variable when the
  // application object is built, so this has to come first.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  vexo::ui::CUiApp app(argc, argv);
  QvSetMessageBoxFunction(&Capture);
  CQvRef<CQvMessageBoxReporter> output(new CQvMessageBoxReporter(0xFFFF));
  CQvRef<CQvMessageReporter> reporter(new CQvMessageReporter(output.get(), 0xFFFF));
  QvSetGlobalOutput(output.get());
  QvSetGlobalReporter(reporter.get());
  // The modules in the program's order of start-up.
  QVUTLINIT();
  QVCMDINIT();
  QVPROJINIT();
  QVDATASYSINIT();
  QVINTINIT();
  QvInstallCommandDialogs();
  // The program's settings file, in the test's own temporary folder: the
  // data folder and the other paths are read from it.
  SetPathsSettingsFile(QDir(QDir::tempPath()).filePath("VEXO.INI").toStdString());
  // The DDE module as the program starts it: serving and linking on the
  // event loop.
  HQVMODULE qvdde = QvLoadModule("qvdde");
  // A module that didn't load, or a name it doesn't export, makes the call do nothing.
  auto ddeCall = [&](const char* name) {
    if (auto* f = reinterpret_cast<int (*)()>(qvdde ? QvGetProcAddress(qvdde, name) : nullptr)) f();
  };
  ddeCall("QVDDEINIT");
  const bool ddeOnLoop = vexo::dde::AttachToQtLoop();
  auto* frame = new vexo::ui::CUiMainFrame;
  frame->CreateStatusBar({0});
  frame->resize(1000, 750);
  app.SetMainFrame(frame);
  frame->show();
  DedProgram::Get().frame = frame;
  OpenDsysContext(&DedProgram::Get().context, 1);
  // The editor is a module found by name in the program's module directory.
  HQVMODULE qvded = QvLoadModule("qvded");
  if (!qvded) {
    std::fprintf(stderr, "qvded: %s\n", QvModuleError().c_str());
    return 2;
  }
  DedProgram::Get().qvded = qvded;
  // Names ending in QVEXTENSION are called directly as start functions. Others, such as
  // BINDEXTENSIONS, go through QvCallBroadcastEntry with a null argument.
  auto call = [&](const char* name) {
    void* f = QvGetProcAddress(qvded, name);
    if (f && std::string_view(name).ends_with("QVEXTENSION"))
      reinterpret_cast<QvExtensionStartFn*>(f)();
    else
      QvCallBroadcastEntry(f, name, nullptr);
  };
  call("INITQVEXTENSION");
  call("BINDEXTENSIONS");
  int result = RUN_ALL_TESTS();
  // Taking down runs roughly backwards from the start: documents close while the editor is still
  // bound, and the editor module is freed last, after the calls that may still need its code.
  QvGetProjectObject()->CloseAll();
  call("UNBINDEXTENSIONS");
  call("EXITQVEXTENSION");
  delete frame;
  CloseDsysContext(&DedProgram::Get().context);
  ddeCall("QVDDEEXIT");
  if (ddeOnLoop) vexo::dde::DetachFromQtLoop();
  if (qvdde) QvFreeModule(qvdde);
  QVINTEXIT();
  QVDATASYSEXIT();
  QVPROJEXIT();
  QVCMDEXIT();
  QVUTLEXIT();
  QvSetGlobalReporter(nullptr);
  QvSetGlobalOutput(nullptr);
  QvFreeModule(qvded);
  return result;
}

void DataEditor::SetUp() {
  // A failed assertion returns from here, leaving the reports and the undo list as they were.
  ASSERT_TRUE(dir.isValid());
  g_reported.clear();
  QvClearUndo();
}

void DataEditor::TearDown() {
  for (CQvDocument* d : QvGetOpenDocuments()) {
    // Holds a reference across the close, so the document can't be destroyed in the middle of its
    // own call.
    CQvRef<CQvDocument> keep(d);
    d->SetModifiedFlag(0);
    d->OnCloseDocument();
  }
  // Closing may finish on the event loop, so this waits up to five seconds for the list to empty.
  WaitUntil([] { return QvGetOpenDocuments().empty(); }, 5000);
  QvGetProjectObject()->CloseAll();
  QApplication::processEvents();
}

std::string DataEditor::Path(const std::string& name) const {
  return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
}

std::string DataEditor::WriteSheetFile(const std::string& name,
                                       const std::vector<std::vector<float>>& columns) {
  int32_t id = -1;
  EXPECT_EQ(DSCreateSheet(DedProgram::Get().context, "MAKER", &id, 0), 0);
  // Vectors count from 0 and sheet cells from 1: columns[0][2] lands in column 1, row 3.
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r)
      DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), columns[c][r]);
  const std::string path = Path(name);
  EXPECT_EQ(DSSaveSheetFile(id, path.c_str()), 0);
  DSCloseSheet(id);
  return path;
}

CQvDocument* DataEditor::Open(const std::string& path) {
  // The template is always the one for "zyd", whatever extension the path has.
  CQvDocTemplate* t = QvFindTemplateByExtension("zyd");
  EXPECT_NE(t, nullptr);
  return t ? t->OpenDocumentFile(path.c_str(), 1) : nullptr;
}

vexo::spread::SpreadGrid* DataEditor::GridOf(CQvDocument* doc) {
  if (!doc || doc->GetFrames().empty()) return nullptr;
  auto* frame = dynamic_cast<QWidget*>(doc->GetFrames().front());
  // Room for the cells the tests click, inside the main frame.
  if (frame && frame->width() < 760) {
    frame->move(0, 0);
    frame->resize(780, 520);
  }
  QWidget* w = frame ? frame->findChild<QWidget*>("DataSheetGrid") : nullptr;
  auto* g = dynamic_cast<vexo::spread::SpreadGrid*>(w);
  // The result of the wait is not checked: after ten seconds the grid is returned even if it is
  // still loading.
  if (g) WaitUntil([g] { return g->isVisible() && !g->HasPendingRequests(); }, 10000);
  return g;
}

QTableView* DataEditor::TableOf(CQvDocument* doc) {
  auto* g = GridOf(doc);
  return g ? g->Table() : nullptr;
}

CQvDataSheet* DataEditor::SheetOf(CQvDocument* doc) {
  return doc ? dynamic_cast<CQvDataSheet*>(doc->GetMetaDoc()) : nullptr;
}

// Reads the text from the table's model, which holds only the rows and columns in the window.
// Model rows 0 and 1 are the header and the name row, so data starts at 2; data columns start at
// 1. With window rows starting at 5, sheet row 7 has k = 2 and model row 4.
std::string DataEditor::Shown(vexo::spread::SpreadGrid* g, int32_t col, int32_t row) {
  g->ShowCell(col, row, vexo::spread::kShowInView);
  WaitUntil([g] { return !g->HasPendingRequests(); }, 10000);
  QTest::qWait(1);
  int i = -1, j = -1;
  const auto& rows = g->WindowRows();
  const auto& cols = g->WindowCols();
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].row == row) i = static_cast<int>(k) + 2;
  for (size_t k = 0; k < cols.size(); ++k)
    if (cols[k].col == col) j = static_cast<int>(k) + 1;
  if (row == vexo::spread::kHeader) i = 0;
  if (row == vexo::spread::kNameRow) i = 1;
  if (i < 0 || j < 0) return "<not in view>";
  return g->Table()->model()->index(i, j).data().toString().toStdString();
}

QPoint DataEditor::CellCenter(vexo::spread::SpreadGrid* g, int32_t col, int32_t row) {
  vexo::spread::GridRect rc = g->GetCellRect(col, row);
  return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void DataEditor::ClickCell(vexo::spread::SpreadGrid* g, int32_t col, int32_t row,
                           Qt::KeyboardModifiers mods) {
  // Only data cells are scrolled to; header cells are clicked where they stand.
  if (row >= 1 && col >= 1) {
    g->ShowCell(col, row, vexo::spread::kShowInView);
    WaitUntil([g] { return !g->HasPendingRequests(); }, 10000);
  }
  QTest::mouseClick(g->Client(), Qt::LeftButton, mods, CellCenter(g, col, row));
}

void DataEditor::TypeInto(vexo::spread::SpreadGrid* g, const QString& text) {
  if (text.isEmpty()) return;
  // The first key goes to the table and the rest to the grid's editor: for "12.5", "1" goes to the
  // table and "2.5" to the editor.
  QTest::keyClicks(g->Table(), text.left(1));
  if (text.size() > 1) QTest::keyClicks(g->Editor(), text.mid(1));
}

float DataEditor::Float(CQvDataSheet* s, int16_t col, int32_t row) {
  // This value comes back if the read stores nothing, which tells a failed read from a real 0.
  float f = -12345;
  DSGetFloatCell(s->GetSheetId(), col, row, &f);
  return f;
}

std::string DataEditor::Text(CQvDataSheet* s, int16_t col, int32_t row) {
  char t[32] = {};
  DSGetStringCell(s->GetSheetId(), col, row, t);
  return t;
}

bool DataEditor::Command(unsigned id) { return DedProgram::Get().frame->ExecuteCommand(id); }
