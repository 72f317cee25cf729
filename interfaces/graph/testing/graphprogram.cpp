/*
 * Runs the main frame, graph editor and extensions for tests, and works dialog fields through key
 * and mouse events. An extension session loads its module, calls its start entry, starts the
 * editor and then broadcasts for bindings; Exit and Free undo that in two steps. The broadcast
 * callback finds its session through file-level variables, which Start must set first. The field
 * helpers take a form, usually one found by FormWith, and fail the test when the field is missing
 * or of another widget kind.
 */
#include "graphprogram.h"

#include <QDir>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "dscontext.h"
#include "dsexports.h"
#include "dsstartup.h"
#include "modentry.h"
#include "modules.h"
#include "qvcmddlg.h"
#include "qvcommand.h"
#include "qvgedmodule.h"
#include "qvgr.h"
#include "qvgrc.h"
#include "qvint.h"

namespace qvtest {

TGraphProgram::TGraphProgram(const std::vector<std::vector<float>>& columns, int undoSteps) {
  QVINTINIT();
  QVDATASYSINIT();
  OpenDsysContext(&context, 1);
  QVGRINIT();
  if (undoSteps > 0) QvEnableUndo(undoSteps);
  QvStartGraphEditor();
  frame.resize(1000, 760);
  frame.show();
  int32_t id = -1;
  DSCreateSheet(context, "Data1", &id, 0);
  // Both indexes shift from 0 to 1: columns[1][2] is written to column 2, row 3.
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r)
      DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), columns[c][r]);
}

TGraphProgram::~TGraphProgram() {
  // Members are destroyed after this body, so the frame still exists while the editor and the
  // modules shut down.
  QvEndGraphEditor();
  QvGetProjectObject()->CloseAll();
  QVGREXIT();
  CloseDsysContext(&context);
  QVDATASYSEXIT();
  QVINTEXIT();
}

std::string TGraphProgram::Path(const char* name) const {
  return QDir(dir.path()).filePath(name).toStdString();
}

CQvGraphSheetView* ViewOf(CGraphDoc* doc) {
  for (CQvView* v : doc->GetViews())
    if (auto* view = dynamic_cast<CQvGraphSheetView*>(v)) return view;
  return nullptr;
}

namespace {

// The broadcast routine is a plain function, so the session it serves is
// kept here; one session runs at a time.
HQVMODULE g_module = nullptr;
bool g_withDataSystem = false;

// Reaches the extension only through the chain of modules, as the
// program's broadcast does: a module that never joined it hears nothing.
int16_t Broadcast(const char* entry, void* argument) {
  if (g_withDataSystem) BINDGEDEXTENSIONS(argument);
  // The chain is matched by the handle of the module that holds the start entry. A null handle
  // matches nothing, and the entry is then called on no extension.
  HQVMODULE own = QvGetModuleOf(QvGetProcAddress(g_module, "INITQVEXTENSION"));
  for (CDynLinkLibrary* d = CDynLinkLibrary::First(); d; d = d->Next())
    if (own && d->Handle() == own)
      if (void* e = QvGetOwnProcAddress(d->Handle(), entry)) QvCallBroadcastEntry(e, entry, argument);
  return 1;
}

}  // namespace

int TExtensionSession::Start(const char* module, bool withDataSystem) {
  m_module = QvLoadModule(module);
  if (!m_module) {
    ADD_FAILURE() << module << ": " << QvModuleError();
    return -1;
  }
  auto init = reinterpret_cast<QvExtensionStartFn*>(QvGetProcAddress(m_module, "INITQVEXTENSION"));
  if (!init) {
    ADD_FAILURE() << module << " has no INITQVEXTENSION";
    Free();
    return -1;
  }
  init();
  QvStartGraphEditor();
  // Set only after the start entry has run and the editor is started, so Exit after a failed Start
  // does nothing.
  m_started = true;
  // Broadcast reads both variables, so they have to be in place before the call below.
  g_module = m_module;
  g_withDataSystem = withDataSystem;
  return QvBroadcastGraphBindings(Broadcast);
}

void TExtensionSession::Exit() {
  if (!m_started) return;
  m_started = false;
  QvEndGraphEditor();
  // Documents close before the extension's stop entry runs, as they may hold objects the extension
  // supplied.
  QvGetProjectObject()->CloseAll();
  if (auto exit = reinterpret_cast<QvExtensionStopFn*>(QvGetProcAddress(m_module, "EXITQVEXTENSION"))) exit();
}

void TExtensionSession::Free() {
  if (!m_module) return;
  QvFreeModule(m_module);
  // Another session may have put its own module here since; only this session's handle is cleared,
  // and it must be compared before m_module is reset.
  if (g_module == m_module) g_module = nullptr;
  m_module = nullptr;
}

TPaletteProgram::TPaletteProgram() {
  frame.show();
  QVINTINIT();
  // Failures are recorded with EXPECT because ASSERT returns from the function, which a
  // constructor cannot do.
  EXPECT_EQ(QVDATASYSINIT(), 0);
  EXPECT_EQ(OpenDsysContext(&context, 1), 0);
}

TPaletteProgram::~TPaletteProgram() {
  // Stopped by hand, since the member's own destructor would run only after the data system and
  // the interpreter have exited.
  extension.Stop();
  CloseDsysContext(&context);
  QVDATASYSEXIT();
  QVINTEXIT();
}

CQvDataSheet* TPaletteProgram::SelectedSheet(const std::vector<std::vector<float>>& columns) {
  int32_t id = -1;
  EXPECT_EQ(DSCreateSheet(context, "Data1", &id, 0), 0);
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < columns[c].size(); ++r)
      DSSetFloatCell(id, static_cast<int16_t>(c + 1), static_cast<int32_t>(r + 1), columns[c][r]);
  auto* sheet = dynamic_cast<CQvDataSheet*>(QvFindDataSheetById(id));
  if (!sheet) return nullptr;
  sheet->SelectColumns(1, static_cast<int16_t>(columns.size()), 0);
  sheet->SelectRows(-2, -2, 0);
  return sheet;
}

CGraphDoc* TPaletteProgram::Press(CQvDataSheet* sheet, uint16_t button, int16_t kind, int16_t* flag) {
  auto* doc = dynamic_cast<CGraphDoc*>(QvGetGraphSheetTemplate()->OpenDocumentFile(nullptr, 1));
  // Without a sheet the new document is still returned, with no graph in it and the flag
  // untouched.
  if (!doc || !sheet) return doc;
  const std::string name = doc->GetRootObject()->GetName();
  sheet->CreateGraphFromSelection(button, name.c_str(), &kind, flag);
  return doc;
}

CQvBindingForm* FormWith(CQvCommandDialog* dialog, uint16_t field) {
  for (const auto& page : dialog->GetHostedPages())
    if (auto* form = dynamic_cast<CQvBindingForm*>(page->GetWidget()))
      if (form->GetField(field)) return form;
  return nullptr;
}

void TypeInto(CQvBindingForm* form, uint16_t field, const char* text) {
  QWidget* w = form ? form->GetField(field) : nullptr;
  auto* edit = qobject_cast<QLineEdit*>(w);
  // A number that also takes words ("Auto") is typed into its list's edit.
  if (auto* combo = qobject_cast<QComboBox*>(w)) edit = combo->lineEdit();
  ASSERT_NE(edit, nullptr) << field;
  edit->setFocus();
  // The first key replaces the selection. An empty text sends no key and so leaves the old content
  // in place.
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

void ChooseIn(CQvBindingForm* form, uint16_t field, const char* item) {
  auto* combo = qobject_cast<QComboBox*>(form ? form->GetField(field) : nullptr);
  ASSERT_NE(combo, nullptr) << field;
  const int at = combo->findText(QString::fromUtf8(item));
  ASSERT_GE(at, 0) << field << ": " << item;
  // Picked from the list as a user picks it: opened, moved to, confirmed.
  combo->setFocus();
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  list->setCurrentIndex(list->model()->index(at, 0));
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(combo->currentIndex(), at) << field << ": " << item;
}

void Tick(CQvBindingForm* form, uint16_t field, bool on) {
  auto* box = qobject_cast<QCheckBox*>(form ? form->GetField(field) : nullptr);
  ASSERT_NE(box, nullptr) << field;
  // A click toggles, so it is sent only when the state differs. It aims at the left end, where the
  // box is drawn, as a check box need not react over its full width: a widget 20 pixels high is
  // clicked at (6, 10).
  if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  ASSERT_EQ(box->isChecked(), on) << field;
}

}  // namespace qvtest
