/*
 * Implements the document behind a script window: it loads and stores the text, checks it, runs it
 * as a task and steers that task from menu commands. CQvScriptMetaDoc is the project object that
 * goes with it and carries the attributes and window placement. A run goes from Run, which queues
 * RunRoutine, through Check(0), which compiles, to RunEnded, which undoes what Run set up.
 * m_nRunState and m_pRunQueue together tell what is in progress. Messages pass through the
 * reporter, which keeps the first place named, and ShowErrorPlace puts the caret there.
 */
#include "scrdoc.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <cstring>
#include <filesystem>
#include <vector>

#include "archive.h"
#include "exceptions.h"
#include "file.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvdragsrc.h"
#include "messages.h"
#include "qvint.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "qvswitch.h"
#include "qvtask.h"
#include "scrwnd.h"
#include "uiapp.h"
#include "uicmd.h"
#include "uimsgbox.h"

IMPLEMENT_SERIAL(CQvScriptMetaDoc, CQvMetaDocument, 2)
IMPLEMENT_DYNCREATE(CQvScriptDoc, CQvWndDocument)

CQvTypeRecord CQvScriptMetaDoc::typeInfo;
CQvDocTemplate* CQvScriptMetaDoc::s_pTemplate = nullptr;

namespace {
// The identity the program objects of this module are made under.
const char g_owner = 0;

// The "Script" kind, registered while the library is loaded.
const uint16_t kScriptAttributeIds[] = {7075, 7002, 7003, 7004, 7005, 7006, 0};
// The count includes the closing 0: six ids and the terminator make 7.
const QV_ATTR_ID_LIST kScriptAttributes = {7, kScriptAttributeIds};

// The two records below have static storage, so counting references must never delete them: both
// calls change nothing and return fixed values.
class CStaticPageRecord : public CQvPageRecord {
 public:
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 0; }
};
CStaticPageRecord g_sheet, g_page;

CQvObject* NewScript() { return new CQvScriptMetaDoc; }

// Statics of one source file are built in the order of their definition and destroyed in reverse.
// This object must therefore stay below typeInfo, g_sheet and g_page, which its constructor and
// destructor use.
struct Registration {
  Registration() {
    QvRegisterType(&CQvScriptMetaDoc::typeInfo, 2, &CQvMetaDocument::commandClass, 0, NewScript, 0,
                   &CQvMetaDocument::typeInfo, &kScriptAttributes, "", "Script");
    QvRegisterPropertySheet(&CQvScriptMetaDoc::typeInfo, &g_sheet);
    QvRegisterPropertyPage(1, &CQvScriptMetaDoc::typeInfo, "Script",
                           static_cast<QvCommandHandler>(nullptr), &g_page);
    QvAttachRegistration(&g_page, nullptr);
  }
  ~Registration() { QvUnregisterType(&CQvScriptMetaDoc::typeInfo); }
} g_registration;
}  // namespace

// ---------------------------------------------------------------- the object

CQvScriptMetaDoc::CQvScriptMetaDoc() { SetDocumentInfo(new CQvDocumentInfo(0, 0)); }

// Hands the other object's own info record to SetDocumentInfo, unlike CloneObject, which fills the
// fields of a new one.
CQvScriptMetaDoc::CQvScriptMetaDoc(const CQvScriptMetaDoc& other) : CQvMetaDocument(other) {
  SetDocumentInfo(const_cast<CQvScriptMetaDoc&>(other).GetDocumentInfo());
}

// The version word comes before the base class's part in both directions; changing that order
// would make stored objects unreadable. If OnVersionMismatch returns, reading goes on with the
// base part.
void CQvScriptMetaDoc::Serialize(CArchive& ar) {
  const uint16_t version = static_cast<uint16_t>(GetTypeRecord()->GetVersion());
  if (ar.IsStoring()) {
    ar << version;
  } else {
    uint16_t word = 0;
    ar >> word;
    if (word != version) OnVersionMismatch(16);
  }
  CQvMetaDocument::Serialize(ar);
}

CQvObject* CQvScriptMetaDoc::CreateCopy() { return new CQvScriptMetaDoc(*this); }

// Starts from a default-constructed object, whose constructor has already given it an info record,
// so only the values are carried over and theirs needs no null test. A placement field added to
// the record has to be added here too.
CQvScriptMetaDoc* CQvScriptMetaDoc::CloneObject() const {
  auto* clone = new CQvScriptMetaDoc;
  clone->SetTypeRecord(GetTypeRecord());
  auto* self = const_cast<CQvScriptMetaDoc*>(this);
  self->CopyAttributes(self, clone);
  if (CQvDocumentInfo* mine = self->GetDocumentInfo()) {
    CQvDocumentInfo* theirs = clone->GetDocumentInfo();
    theirs->m_nHide = mine->m_nHide;
    theirs->m_nShow = mine->m_nShow;
    QvSetDocumentRect(theirs, mine->m_nLeft, mine->m_nTop, mine->m_nWidth, mine->m_nHeight);
  }
  return clone;
}

namespace {
// The record's values as they are: no "Auto" text, no range.
int16_t Put(CQvDocumentInfo* info, CQvAttrValue* value, int32_t v) {
  // A missing record or value is not an error: nothing is written and the answer is still 1. The 0
  // the getters pass without a record is therefore never stored.
  if (info && value) value->SetLong(v);
  return 1;
}
}  // namespace

int16_t CQvScriptMetaDoc::GetHideAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo(false);
  return Put(i, v, i ? i->m_nHide : 0);
}
int16_t CQvScriptMetaDoc::SetHideAttr(CQvAttrValue* v) {
  // Hide and show are kept in 16 bits, so 70000 would be stored as 4464; the four placement values
  // below are assigned without such a cast.
  if (CQvDocumentInfo* i = GetDocumentInfo(false); i && v) i->m_nHide = static_cast<int16_t>(v->GetLong());
  return 1;
}
int16_t CQvScriptMetaDoc::GetShowAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo(false);
  return Put(i, v, i ? i->m_nShow : 0);
}
int16_t CQvScriptMetaDoc::SetShowAttr(CQvAttrValue* v) {
  if (CQvDocumentInfo* i = GetDocumentInfo(false); i && v) i->m_nShow = static_cast<int16_t>(v->GetLong());
  return 1;
}
int16_t CQvScriptMetaDoc::GetTopAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo(false);
  return Put(i, v, i ? i->m_nTop : 0);
}
int16_t CQvScriptMetaDoc::SetTopAttr(CQvAttrValue* v) {
  if (CQvDocumentInfo* i = GetDocumentInfo(false); i && v) i->m_nTop = v->GetLong();
  return 1;
}
int16_t CQvScriptMetaDoc::GetLeftAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo(false);
  return Put(i, v, i ? i->m_nLeft : 0);
}
int16_t CQvScriptMetaDoc::SetLeftAttr(CQvAttrValue* v) {
  if (CQvDocumentInfo* i = GetDocumentInfo(false); i && v) i->m_nLeft = v->GetLong();
  return 1;
}
int16_t CQvScriptMetaDoc::GetWidthAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo(false);
  return Put(i, v, i ? i->m_nWidth : 0);
}
int16_t CQvScriptMetaDoc::SetWidthAttr(CQvAttrValue* v) {
  if (CQvDocumentInfo* i = GetDocumentInfo(false); i && v) i->m_nWidth = v->GetLong();
  return 1;
}
int16_t CQvScriptMetaDoc::GetHeightAttr(CQvAttrValue* v) {
  CQvDocumentInfo* i = GetDocumentInfo(false);
  return Put(i, v, i ? i->m_nHeight : 0);
}
int16_t CQvScriptMetaDoc::SetHeightAttr(CQvAttrValue* v) {
  if (CQvDocumentInfo* i = GetDocumentInfo(false); i && v) i->m_nHeight = v->GetLong();
  return 1;
}

// ---------------------------------------------------------------- the object's edit verbs

int16_t CQvScriptMetaDoc::CanAcceptData(const QMimeData* data) const {
  // Both tests must hold: the data offers the plain text format, and it can also be had as the
  // text type.
  return QvDataObjectHasFormat(data, static_cast<uint16_t>(vexo::win::CF_TEXT), nullptr) &&
                 QvGetDataForType(data, QV_TYPE_TEXT)
             ? 1
             : 0;
}

// The four verbs change nothing in this object; each one sends an edit message on and returns that
// call's result.
int16_t CQvScriptMetaDoc::Cut() { return QvSendScriptEditMessage(QV_MSG_EDIT_CUT); }
int16_t CQvScriptMetaDoc::Copy() { return QvSendScriptEditMessage(QV_MSG_EDIT_COPY); }
int16_t CQvScriptMetaDoc::Paste() { return QvSendScriptEditMessage(QV_MSG_EDIT_PASTE); }
int16_t CQvScriptMetaDoc::Clear() { return QvSendScriptEditMessage(QV_MSG_EDIT_CLEAR); }

// ---------------------------------------------------------------- reporters

int CQvScriptOutput::Write(const char* text, const char* const* args, int count) {
  // Without a pane the text is dropped before it reaches the buffer, and 1 is returned.
  if (!m_pView) return 1;
  CQvBufferReporter::Write(text, args, count);
  return WriteChar('\n');
}

int CQvScriptOutput::EmitText(std::string& text) {
  // The pane gets the text first, because the base class is handed the string itself and not a
  // copy.
  if (m_pView && !text.empty()) m_pView->AppendOutput(text);
  return CQvBufferReporter::EmitText(text);
}

void CQvScriptOutput::ClearOutput() {
  // The buffer is emptied along with the pane, or text still waiting from before would turn up in
  // the cleared pane.
  m_strBuffer.clear();
  if (m_pView) m_pView->SetText(std::string());
}

int CQvScriptMessageReporter::GetPrefix(char* buffer, int room, int id, int value1, int value2,
                                        const char* const* args, int count) {
  // A command's report without a place of its own stands at the statement
  // that ran the command, and the caret goes there.
  if (value1 <= 0 && !QvGetRunningStatementPosition(&value1, &value2)) value1 = value2 = -1;
  // The base class writes its prefix first, with the place already replaced by the running
  // statement's; the line and column are added behind it.
  int used = CQvMessageReporter::GetPrefix(buffer, room, id, value1, value2, args, count);
  // Only the first place since ResetCounts is kept, so the caret goes to the first message and not
  // the last. Lines count from 1, which leaves 0 free to mean none yet.
  if (value1 > 0 && m_nFirstLine == 0) {
    m_nFirstLine = value1;
    m_nFirstCol = value2;
  }
  if (used < 0) used = 0;
  if (value1 <= 0 || room - used <= 1) return used;
  std::string line = std::to_string(value1), col = std::to_string(value2);
  int n = value2 > 0 ? QvFormatMessageText(buffer + used, room - used, "[Line %1, Col %2] ", 2,
                                           line.c_str(), col.c_str())
                     : QvFormatMessageText(buffer + used, room - used, "[Line %1] ", 1, line.c_str());
  // The expansion's full length may exceed the room; what was written counts.
  return used + std::min(n, room - used - 1);
}

int CQvScriptMessageReporter::ResetCounts() {
  m_nFirstLine = 0;
  m_nFirstCol = 0;
  return CQvMessageReporter::ResetCounts();
}

// ---------------------------------------------------------------- the run

// One run: the request holds it, and it holds what the run uses, so that
// nothing the task still reaches can go while it runs, whatever happens to
// the window meanwhile.
struct CQvScriptRun : CQvObject {
  CQvRef<CQvScriptDoc> doc;
  CQvRef<CQvLockKey> lockKey;
  CQvRef<CQvScriptOutput> output;
  CQvRef<CQvScriptMessageReporter> reporter;
  bool success = true;
};

namespace {

// The body of the run's task: compile, reset, prepare, run. A step that fails returns early, and
// the cleanup is left to the ending.
void RunRoutine(CQvObject* object) {
  auto* run = static_cast<CQvScriptRun*>(object);
  // Must be declared before the ending, so that it is released after it: RunEnded drops the queue
  // while the lambda holds only a bare document pointer, and this reference keeps the run, and
  // through it the document, alive until then.
  CQvRef<CQvScriptRun> keep(run);
  CQvScriptDoc* doc = run->doc.get();
  // The request installed the run's lock key, output and reporter on this
  // task; the ending below runs on every way out, a stop or a kill too.
  QvOnExit ending([doc] { doc->RunEnded(); });
  // Mode 0 keeps the output and reporter already installed on this task and leaves the run state
  // for RunEnded to reset.
  doc->Check(0);
  doc->MarkRunning();
  QvProgram* program = doc->GetProgram();
  // Check leaves 0 here when the script does not compile, so a faulty script ends without running.
  if (!program || !program->m_dwCompiled) return;
  QvResetProgram(program);
  if (QvPrepareProgram(program, program->m_dwCompiled) != 0) return;
  QvTaskSetFlag(2);
  int32_t result = 0;
  run->success = QvRunProgram(program, &result) == 0;
  program->m_nRun = 0;
}

}  // namespace

// ---------------------------------------------------------------- the document

CQvScriptDoc::CQvScriptDoc() {
  QvNewProgram(&m_pProgram, 24, &g_owner, 0);
  MapCommands();
}

CQvScriptDoc::~CQvScriptDoc() {
  // A run holds its document, so none is in progress here.
  if (m_pProgram) {
    // The compiled code goes first, since freeing it needs the program.
    if (m_pProgram->m_dwCompiled) QvFreeCompiled(m_pProgram, &m_pProgram->m_dwCompiled);
    QvDeleteProgram(&m_pProgram, 24, &g_owner);
  }
  // The output is reference counted and may outlive the document; without a view it drops later
  // writes.
  if (m_pOutput) m_pOutput->SetOutputView(nullptr);
}

void CQvScriptDoc::MakeMetaDoc(const std::string& name) {
  // A document that already has its object keeps it, whatever name is passed.
  if (GetMetaDoc()) return;
  CQvRef<CQvScriptMetaDoc> meta(new CQvScriptMetaDoc);
  CQvProject* project = QvGetProjectObject();
  // A name another script has already: the default name instead.
  if (name.empty() || !project->AddDocument(meta.get(), name.c_str(), 1))
    project->AddDocument(meta.get(), nullptr, 1);
  SetMetaDoc(meta.get());
}

int16_t CQvScriptDoc::OnNewDocument() {
  MakeMetaDoc("");
  // Serialize stores this text when there is no program pane, so nothing of an earlier load may
  // stay in it.
  m_strLoaded.clear();
  return CQvWndDocument::OnNewDocument();
}

int16_t CQvScriptDoc::OnOpenDocument(const char* path) {
  if (!CQvWndDocument::OnOpenDocument(path)) return 0;
  // The object takes the file name without its last extension: "a/tally.v2.txt" gives "tally.v2".
  MakeMetaDoc(std::filesystem::path(path).stem().string());
  SetModifiedFlag(0);
  return 1;
}

void CQvScriptDoc::OnCloseDocument() {
  // The window goes; a run still going is stopped, and its end touches no
  // pane.
  if (m_pRunQueue) {
    // A paused task is woken before the cancel, since it has to execute again to reach its ending.
    if (m_nRunState == kPaused) QvTaskResume(m_pRunQueue->GetTaskId());
    m_pRunQueue->CancelCurrent();
  }
  CQvWndDocument::OnCloseDocument();
}

// The program pane owns the text once it exists; before that m_strLoaded stands in for it, for
// storing as well as loading.
void CQvScriptDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_pProgramView) {
      m_pProgramView->SerializeRaw(ar);
    } else {
      ar.Write(m_strLoaded.data(), m_strLoaded.size());
    }
    return;
  }
  if (m_pProgramView) {
    m_pProgramView->SerializeRaw(ar);
    return;
  }
  // Read before the window is made: the same limit as the pane's.
  uint64_t length = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
  if (length > kScriptMaxText) {
    vexo::ui::UiMessageBox(QvGetMainFrame(), "This file is too large to open in a text window.", "",
                           vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
    // The user has already been told by the message box, hence the user exception, which ends the
    // load without a text of its own.
    AfxThrowUserException();
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  // A short read throws before m_strLoaded is touched, so the earlier text survives a failed load.
  if (ar.Read(bytes.data(), bytes.size()) < bytes.size())
    AfxThrowArchiveException(CArchiveException::endOfFile);
  m_strLoaded = std::move(bytes);
}

int16_t CQvScriptDoc::CanCloseFrame(CQvFrame* frame) {
  // The queue lasts until RunEnded clears it, so a paused run keeps the window open too.
  if (m_pRunQueue) {
    QApplication::beep();
    return 0;
  }
  return CQvWndDocument::CanCloseFrame(frame);
}

void CQvScriptDoc::SetProgramView(CQvScriptView* view) { m_pProgramView = view; }

void CQvScriptDoc::SetOutputView(CQvScriptView* view) {
  m_pOutputView = view;
  // Creates m_pOutput if needed; the next line relies on it.
  MakeReporters();
  m_pOutput->SetOutputView(view);
}

void CQvScriptDoc::ViewGone(CQvScriptView* view) {
  // Each pointer is compared before it is cleared, so a pane that goes late cannot detach the one
  // that took its place.
  if (m_pProgramView == view) m_pProgramView = nullptr;
  if (m_pOutputView == view) m_pOutputView = nullptr;
  if (m_pOutput && m_pOutput->GetOutputView() == view) m_pOutput->SetOutputView(nullptr);
}

void CQvScriptDoc::MakeReporters() {
  // The output has to come first because the reporter is built on it. Both are made once and then
  // reused by later checks and runs.
  if (!m_pOutput) m_pOutput = new CQvScriptOutput;
  if (!m_pReporter) m_pReporter = new CQvScriptMessageReporter(m_pOutput.get());
}

void CQvScriptDoc::SetPanesReadOnly(bool on) {
  for (CQvView* v : GetViews())
    if (auto* s = dynamic_cast<CQvScriptView*>(v)) s->GetEditCtrl()->setReadOnly(on);
}

// Compiles the selection, or the whole text if nothing is selected, and leaves the result in
// m_dwCompiled, 0 on failure. Mode 1 is a check on its own: it installs this document's output and
// reporter, puts the old ones back and returns to idle. Mode 0 is the first step of a run, where
// the task has them already.
void CQvScriptDoc::Check(int mode) {
  if (!m_pProgramView || !m_pProgram) return;
  // The start of the selection is remembered because the interpreter counts from the start of the
  // text it is given; ShowErrorPlace adds it back.
  std::string chosen = m_pProgramView->GetSelectedBytes(&m_nCheckLine, &m_nCheckColumn);
  if (chosen.empty()) {
    chosen = m_pProgramView->GetText();
    m_nCheckLine = m_nCheckColumn = 0;
  }
  // What the interpreter gets: tabs as blanks, no carriage returns, up to
  // the first NUL.
  std::string text;
  text.reserve(chosen.size());
  // The bytes a, tab, b, CR, LF, c become "a b", LF, "c". One blank for one tab keeps the reported
  // columns in step with the pane.
  for (char c : chosen) {
    if (c == '\0') break;
    if (c == '\r') continue;
    text.push_back(c == '\t' ? ' ' : c);
  }
  // The old code has to be freed now, as its handle is overwritten below.
  if (m_pProgram->m_dwCompiled) QvFreeCompiled(m_pProgram, &m_pProgram->m_dwCompiled);
  MakeReporters();
  m_pOutput->ClearOutput();
  m_pReporter->ResetCounts();
  CQvRef<CQvReporter> oldOutput;
  CQvRef<CQvMessageReporter> oldReporter;
  if (mode == 1) {
    oldOutput = QvGetOutput();
    oldReporter = QvGetReporter();
    QvSetOutput(m_pOutput.get());
    QvSetReporter(m_pReporter.get());
  }
  // Runs on an exception as well, so a check that throws cannot leave this document's reporters
  // installed or its state at running.
  QvOnExit restore([&] {
    if (mode == 1) {
      QvSetReporter(oldReporter.get());
      QvSetOutput(oldOutput.get());
      m_nRunState = kIdle;
    }
  });
  m_nRunState = kRunning;
  uint32_t code = 0;
  // A failed check may have set code; zeroing it keeps RunRoutine from running the result.
  if (!QvCheckProgram(m_pProgram, text.c_str(), &code)) code = 0;
  m_pProgram->m_dwCompiled = code;
  if (!code) ShowErrorPlace();
}

void CQvScriptDoc::ShowErrorPlace() {
  if (!m_pProgramView || !m_pReporter || m_pReporter->GetFirstLine() <= 0) return;
  int line = m_pReporter->GetFirstLine() - 1 + m_nCheckLine;
  int col = std::max(m_pReporter->GetFirstColumn(), 1) - 1;
  if (m_pReporter->GetFirstLine() == 1) col += m_nCheckColumn;
  m_pProgramView->PutCaret(line, col);
}

void CQvScriptDoc::Run() {
  if (!m_pProgramView || m_nRunState != kIdle || m_pRunQueue) return;
  if (!m_pLockKey) m_pLockKey = new CQvLockKey;
  MakeReporters();
  try {
    CQvRef<CQvScriptRun> run(new CQvScriptRun);
    run->doc = this;
    run->lockKey = m_pLockKey;
    run->output = m_pOutput;
    run->reporter = m_pReporter;
    m_pRunQueue = new CQvRequestQueue(1, 1);
    // The text must not change under a run; RunEnded, or the handler below if posting fails, makes
    // the panes editable again.
    SetPanesReadOnly(true);
    if (!m_pRunQueue->PostObjectCall(&RunRoutine, run.get(), nullptr, 0, m_pOutput.get(),
                                     m_pReporter.get(), m_pLockKey.get()))
      AfxThrowUserException();
    // If the run has already ended by now, RunEnded has cleared the queue, and setting the state
    // to running would leave the document stuck there.
    if (m_pRunQueue) {
      m_nRunState = kRunning;
      UpdateFrameTitles();
    }
  } catch (...) {
    QvPassTaskUnwind();
    // Nothing started: the panes are editable again and the document idle.
    m_pRunQueue = nullptr;
    SetPanesReadOnly(false);
    m_nRunState = kIdle;
    QvReportException(std::current_exception(), -1, -1);
  }
  QvSetIdleUpdatePending(1);
}

// Called from the ending in RunRoutine, so it must cope with a run that failed, was stopped or
// lost its panes.
void CQvScriptDoc::RunEnded() {
  m_nRunState = kIdle;
  SetPanesReadOnly(false);
  ShowErrorPlace();
  if (m_pProgramView && !QvIsClosing()) {
    vexo::ui::CUiMainFrame* main = QvGetMainFrame();
    vexo::ui::CUiChildFrame* active = main ? main->GetActiveChild() : nullptr;
    auto* mine = m_pProgramView->GetParentFrame();
    // The focus goes back to the script only if its frame is still the active one; a window the
    // user or the script has brought up meanwhile keeps it.
    if (active && active == mine)
      if (vexo::ui::CUiView* v = active->GetActiveView()) v->setFocus();
  }
  // Objects locked during the run are updated before their locks are released.
  QvUpdateLockedObjects();
  QvUnlockAllObjects();
  // Kept until here: the queue is the running task's identity (the task
  // holds the queue too while it runs).
  m_pRunQueue = nullptr;
  if (!QvIsClosing()) {
    QvNotifyObjectChanged(nullptr, nullptr, 20);
    UpdateFrameTitles();
  }
  QvSetIdleUpdatePending(1);
}

void CQvScriptDoc::Pause() {
  // The state alone is not enough: Check(1) also sets kRunning, but has no queue and so no task to
  // pause.
  if (m_nRunState != kRunning || !m_pRunQueue) return;
  m_nRunState = kPaused;
  QvTaskPause(m_pRunQueue->GetTaskId());
  UpdateFrameTitles();
  QvSetIdleUpdatePending(1);
}

void CQvScriptDoc::Continue() {
  if (m_nRunState != kPaused || !m_pRunQueue) return;
  m_nRunState = kRunning;
  QvTaskResume(m_pRunQueue->GetTaskId());
  UpdateFrameTitles();
  QvSetIdleUpdatePending(1);
}

void CQvScriptDoc::Stop() {
  // Only asks for the end; the state and the queue are reset later by RunEnded. A paused run is
  // not stopped here and has to be continued first.
  if (m_pRunQueue && m_nRunState == kRunning) m_pRunQueue->CancelCurrent();
  QvSetIdleUpdatePending(1);
}

std::string CQvScriptDoc::FrameTitleFor(CQvScriptView* active) const {
  // Running outranks the pane's name. A paused run shows the pane again, and with no active pane
  // the word is "program".
  const char* word = m_nRunState == kRunning ? "running"
                     : active && active->IsOutputPane() ? "output"
                                                        : "program";
  return GetTitle() + " - " + word;
}

void CQvScriptDoc::UpdateFrameTitles() {
  for (CQvFrame* f : GetFrames())
    if (auto* frame = dynamic_cast<CQvScriptFrame*>(f)) frame->UpdateTitle();
}

int CQvScriptDoc::TaskKind() const {
  // A live task's own kind counts; the stored one is used only while there is no task.
  if (m_pRunQueue && QvTaskExists(m_pRunQueue->GetTaskId()))
    return QvTaskGetKind(m_pRunQueue->GetTaskId());
  return m_nTaskKind;
}

void CQvScriptDoc::MapCommands() {
  using vexo::ui::CUiCmdUI;
  MapUpdate(41503, [this](CUiCmdUI& ui) { ui.Enable(m_nRunState == kIdle && !m_pRunQueue); });
  MapCommand(41503, [this] {
    // The test is repeated here because Check has no state guard of its own, while Run does.
    if (m_nRunState == kIdle && !m_pRunQueue) Check(1);
  });
  MapUpdate(41504, [this](CUiCmdUI& ui) { ui.Enable(m_nRunState == kIdle && !m_pRunQueue); });
  MapCommand(41504, [this] { Run(); });
  MapUpdate(41510, [this](CUiCmdUI& ui) { ui.Enable(m_nRunState == kRunning && m_pRunQueue); });
  MapCommand(41510, [this] { Stop(); });
  MapUpdate(46149, [this](CUiCmdUI& ui) { ui.Enable(m_nRunState == kRunning && m_pRunQueue); });
  MapCommand(46149, [this] { Pause(); });
  MapUpdate(46151, [this](CUiCmdUI& ui) { ui.Enable(m_nRunState == kPaused); });
  MapCommand(46151, [this] { Continue(); });
  // One command for both directions: checked while paused, and enabled as long as a run exists.
  MapUpdate(41511, [this](CUiCmdUI& ui) {
    ui.Enable(m_pRunQueue.get() != nullptr);
    ui.SetCheck(m_nRunState == kPaused ? 1 : 0);
  });
  MapCommand(41511, [this] {
    if (m_nRunState == kRunning) Pause();
    else if (m_nRunState == kPaused) Continue();
  });
  // Closed only between runs: the run's task holds the document.
  MapUpdate(vexo::ui::ID_FILE_CLOSE, [this](CUiCmdUI& ui) { ui.Enable(!m_pRunQueue); });
  for (unsigned id : {41010u, 41011u, 57644u})
    MapUpdate(id, [](CUiCmdUI& ui) { ui.Enable(false); });
  // The run flags' diagnostic bits.
  for (unsigned bit = 0; bit < 5; ++bit) {
    // Bit 3, for example, gives command 46147 and mask 8. Both handlers capture the mask by value
    // because it ends with each pass of the loop, and the exclusive or flips that one flag.
    unsigned id = 46144 + bit;
    uint32_t mask = 1u << bit;
    MapUpdate(id, [this, mask](CUiCmdUI& ui) {
      ui.Enable(m_pProgram != nullptr);
      ui.SetCheck(m_pProgram && (QvGetRunFlags(m_pProgram) & mask) ? 1 : 0);
    });
    MapCommand(id, [this, mask] {
      if (m_pProgram) QvSetRunFlags(m_pProgram, QvGetRunFlags(m_pProgram) ^ mask);
    });
  }
  MapUpdate(46150, [this](CUiCmdUI& ui) {
    if (m_pRunQueue && QvTaskExists(m_pRunQueue->GetTaskId())) {
      QvTaskId id = m_pRunQueue->GetTaskId();
      // While a task exists the command needs mode 2 and state 4 together; without a task it is
      // enabled.
      ui.Enable(QvTaskGetMode(id) == 2 && QvTaskGetState(id) == 4);
    } else {
      ui.Enable(true);
    }
  });
  MapCommand(46150, [] {});
  MapUpdate(46152, [this](CUiCmdUI& ui) {
    ui.Enable(true);
    ui.SetCheck(TaskKind() == 1 ? 1 : 0);
  });
  MapCommand(46152, [this] {
    const int kind = TaskKind();
    if (kind != 1 && kind != 2) QvThrowInternalError("a script's task kind is neither 1 nor 2");
    int16_t next = kind == 1 ? 2 : 1;
    // With a live task only that task changes; m_nTaskKind keeps its value and counts again once
    // the task is gone.
    if (m_pRunQueue && QvTaskExists(m_pRunQueue->GetTaskId()))
      QvTaskSetKind(next, m_pRunQueue->GetTaskId());
    else
      m_nTaskKind = next;
  });
  MapUpdate(46153, [this](CUiCmdUI& ui) {
    bool exists = m_pRunQueue && QvTaskExists(m_pRunQueue->GetTaskId());
    ui.Enable(exists);
    ui.SetCheck(exists && QvTaskGetExclusive(m_pRunQueue->GetTaskId()) == 1 ? 1 : 0);
  });
  MapCommand(46153, [this] {
    if (!m_pRunQueue || !QvTaskExists(m_pRunQueue->GetTaskId())) return;
    // Going back to shared passes 0 instead of a task id; only the exclusive setting names the
    // task.
    if (QvTaskGetExclusive(m_pRunQueue->GetTaskId()) == 1)
      QvTaskSetExclusive(QV_SCHEDULE_SHARED, 0);
    else
      QvTaskSetExclusive(QV_SCHEDULE_EXCLUSIVE, m_pRunQueue->GetTaskId());
  });
}
