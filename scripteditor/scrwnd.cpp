/*
 * Makes the script window: a program pane above an output pane, with a line and column bar below.
 * Both panes are the same view class, told apart by SetPane, and the document keeps plain pointers
 * to them that each pane withdraws when it is destroyed. Keys, focus changes and drags reach a
 * pane through its event filter, menu commands through its own command map, and the edit verbs as
 * window messages. Dropped project objects and cell blocks become the text of script commands,
 * inserted before the line under the pointer.
 */
#include "scrwnd.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cstdio>

#include "dsdescriptors.h"
#include "dssheet.h"
#include "gridtypes.h"
#include "messages.h"
#include "qvclip.h"
#include "qvcmd.h"
#include "qvcommand.h"
#include "qvdragsrc.h"
#include "qvexcept.h"
#include "qvinit.h"
#include "scrdoc.h"
#include "uiapp.h"
#include "uicmd.h"
#include "uidrag.h"
#include "uimsgbox.h"

IMPLEMENT_DYNCREATE(CQvScriptView, CQvEditView)
IMPLEMENT_DYNCREATE(CQvScriptFrame, CQvChildFrame)

using vexo::ui::CUiCmdUI;

namespace {

// Internal data types that a drop on the program pane describes: a
// collection of objects, and a block of data sheet cells.
constexpr uint32_t kObjectCollectionType = 0x01000004;
constexpr uint32_t kCellBlockType = 0x0100000A;

// Qt hands out document text with its own paragraph and line separators. Each becomes one newline,
// so the length and all positions stay the same.
QString Plain(QString text) {
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
  return text;
}

// Gives text such as "3..7". Two 32-bit numbers take at most 11 characters each, so the buffer has
// room to spare.
std::string Range(int32_t a, int32_t b) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%ld..%ld", static_cast<long>(a), static_cast<long>(b));
  return buf;
}

vexo::spread::DragRecord* DraggedBlock(const QMimeData* data) {
  uint16_t format = QvTypeToClipboardFormat(kCellBlockType);
  if (!format) return nullptr;
  return static_cast<vexo::spread::DragRecord*>(vexo::ui::UiResolveDragData(data, format));
}

// The command that copies (or moves) the block, naming where it comes from;
// its target stays the block's own first cell until the user names one.
std::string BlockText(const vexo::spread::DragRecord& r, bool copy) {
  auto* sheet = static_cast<CQvDataSheet*>(r.sourceSheet);
  if (!sheet) return std::string();
  // Whole columns are marked in the first row and whole rows in the last column. Columns are
  // tested first, so a block with both marks counts as columns. Copying whole columns 2 to 4 gives
  // CopyCol with the source "2..4"; a block with neither mark names its columns and its rows.
  const bool columns = r.srcFirstRow == vexo::spread::kAll;
  const bool rows = r.srcLastCol == vexo::spread::kAll;
  const char* name = columns ? (copy ? "CopyCol" : "MoveCol")
                     : rows  ? (copy ? "CopyRow" : "MoveRow")
                             : (copy ? "CopyBlock" : "MoveBlock");
  CQvRef<CQvCommand> command(QvCreateCommandByName(name));
  if (!command) return std::string();
  command->SetSubCommand(vexo::datasys::kArgSourceSheet, sheet->GetNameText().c_str());
  if (columns) {
    command->SetSubCommand(vexo::datasys::kArgSourceColumns, Range(r.srcFirstCol, r.srcLastCol).c_str());
  } else if (rows) {
    command->SetSubCommand(vexo::datasys::kArgSourceRows, Range(r.srcFirstRow, r.srcLastRow).c_str());
  } else {
    command->SetSubCommand(vexo::datasys::kArgBlockColumns, Range(r.srcFirstCol, r.srcLastCol).c_str());
    command->SetSubCommand(vexo::datasys::kArgBlockRows, Range(r.srcFirstRow, r.srcLastRow).c_str());
  }
  return command->GetScriptText();
}

// An object without attributes, or one that gets no command, yields empty text, which DropText
// leaves out.
std::string ObjectText(CQvObject* object, bool copy) {
  auto* attr = dynamic_cast<CQvAttrObject*>(object);
  if (!attr) return std::string();
  CQvRef<CQvCommand> command(QvCreateCommandForObject(attr, copy ? 2 : 1));
  return command ? command->GetScriptText() : std::string();
}

}  // namespace

// ---------------------------------------------------------------- the view

CQvScriptView::CQvScriptView() : CQvEditView(kScriptViewStyle) {
  CQvEditCtrl* edit = GetEditCtrl();
  // Both filters are needed: key and focus events go to the edit control itself, drag and drop
  // events to its viewport.
  edit->installEventFilter(this);
  edit->viewport()->installEventFilter(this);
  edit->setAcceptDrops(true);
  SetTabStops(12);
  QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateStatus(); });
  QObject::connect(edit, &QPlainTextEdit::selectionChanged, this, [this] { UpdateStatus(); });
  using namespace vexo::ui;
  // New Window stays disabled here; the document has a place for one program pane and one output
  // pane.
  m_own.MapUpdate(ID_WINDOW_NEW, [](CUiCmdUI& ui) { ui.Enable(false); });
  for (unsigned id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_FIND})
    m_own.MapUpdate(id, [](CUiCmdUI& ui) { ui.Enable(true); });
  m_own.MapUpdate(ID_EDIT_PASTE, [this](CUiCmdUI& ui) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ui.Enable(!m_bOutput && !GetEditCtrl()->isReadOnly() && mime && mime->hasText());
  });
  m_own.MapUpdate(ID_EDIT_REPLACE, [this](CUiCmdUI& ui) { ui.Enable(!m_bOutput); });
  // The output pane needs only some text, since its Clear empties it whole; the program pane needs
  // a selection.
  m_own.MapUpdate(ID_EDIT_CLEAR, [this](CUiCmdUI& ui) {
    ui.Enable(m_bOutput ? !GetEditCtrl()->document()->isEmpty()
                        : GetEditCtrl()->textCursor().hasSelection());
  });
  m_own.MapCommand(ID_EDIT_CLEAR, [this] {
    if (m_bOutput) {
      // The output pane's text is cleared whole, read-only or not.
      SetText(std::string());
      return;
    }
    GetEditCtrl()->textCursor().removeSelectedText();
  });
  m_own.MapCommand(46165, [this] {
    CQvScriptDoc* doc = GetScriptDoc();
    if (!doc) return;
    int answer = UiMessageBox(QvGetMainFrame(), "Print the Script " + doc->GetTitle() + " ?",
                              "Print Script", MB_YESNO | MB_ICONQUESTION);
    if (answer != static_cast<int>(ID_YES)) return;
    QV_PRINT_REQUEST request;
    request.bInteractive = false;
    doc->Print(request);
  });
  m_own.MapCommand(46192, [this] {
    CQvScriptDoc* doc = GetScriptDoc();
    if (!doc || !doc->GetMetaDoc()) return;
    // Held for the whole call, so the object outlives the properties dialog even if the document
    // lets go of it meanwhile.
    CQvRef<CQvMetaDocument> meta(doc->GetMetaDoc());
    QvShowObjectProperties(meta.get());
  });
}

CQvScriptView::~CQvScriptView() {
  // Done in this destructor because the base part, which knows the document, is still whole here.
  // Without it the document would keep a pointer to a destroyed pane.
  if (CQvScriptDoc* doc = GetScriptDoc()) doc->ViewGone(this);
}

CQvScriptDoc* CQvScriptView::GetScriptDoc() const { return dynamic_cast<CQvScriptDoc*>(GetDocument()); }

// The disconnect removes every textChanged connection made to this view so far, so one that the
// output pane needs has to be made after this call. The caret and selection connections stay;
// UpdateStatus returns at once for the output pane.
void CQvScriptView::SetPane(bool output, CQvScriptStatusBar* bar) {
  m_bOutput = output;
  m_pStatusBar = output ? nullptr : bar;
  if (output) {
    // Only the program's text is the document: output never marks it
    // modified.
    QObject::disconnect(GetEditCtrl(), &QPlainTextEdit::textChanged, this, nullptr);
  }
}

// The loaded text goes only into an empty program pane, so a second call can't overwrite what the
// user has typed.
void CQvScriptView::OnInitialUpdate() {
  SetTabStops(12);
  if (!m_bOutput)
    if (CQvScriptDoc* doc = GetScriptDoc())
      if (!doc->GetLoadedText().empty() && GetEditCtrl()->document()->isEmpty())
        SetText(doc->GetLoadedText());
  UpdateStatus();
  // In the program pane this comes after the loaded text is set, so whoever waits for the object
  // finds the text in place.
  if (CQvScriptDoc* doc = GetScriptDoc())
    if (doc->GetMetaDoc()) QvEndObjectWait(doc->GetMetaDoc());
}

// The title names the active pane, so it is made again whenever a pane becomes active.
void CQvScriptView::OnActivateView(bool activate) {
  if (!activate) return;
  if (auto* frame = dynamic_cast<CQvScriptFrame*>(GetParentFrame())) frame->UpdateTitle();
  QvSetIdleUpdatePending(1);
}

bool CQvScriptView::OnCmdMsg(unsigned id, CUiCmdUI* update) {
  // The pane's own map is asked first and so overrides the edit view's handling of the same
  // command.
  if (m_own.OnCmdMsg(id, update)) return true;
  return CQvEditView::OnCmdMsg(id, update);
}

intptr_t CQvScriptView::OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                                        bool& handled) {
  // The number is assigned by name at run time, so it can't be a case label below; it is looked up
  // once and kept.
  static const unsigned help = vexo::win::RegisterWindowMessage("GETOBJECTHELPCONTEXT");
  if (message == help) {
    handled = true;
    return static_cast<intptr_t>(kHelpContext);
  }
  CQvEditCtrl* edit = GetEditCtrl();
  // Each edit verb sets handled even when a read-only pane ignores it, so QvSendScriptEditMessage
  // returns 1 in that case too.
  switch (message) {
    // A pane a run made read-only keeps its text; copying still works.
    case QV_MSG_EDIT_CUT:
      handled = true;
      if (!edit->isReadOnly()) edit->cut();
      return 0;
    case QV_MSG_EDIT_COPY:
      handled = true;
      edit->copy();
      return 0;
    case QV_MSG_EDIT_PASTE:
      handled = true;
      PasteText();
      return 0;
    case QV_MSG_EDIT_CLEAR:
      handled = true;
      if (!edit->isReadOnly()) edit->textCursor().removeSelectedText();
      return 0;
    default:
      break;
  }
  return CQvEditView::OnWindowMessage(message, wParam, lParam, handled);
}

std::string CQvScriptView::GetSelectedBytes(int* line, int* column) const {
  QTextCursor c = GetEditCtrl()->textCursor();
  if (!c.hasSelection()) return std::string();
  QTextCursor start(GetEditCtrl()->document());
  start.setPosition(c.selectionStart());
  if (line) *line = start.blockNumber();
  if (column) *column = start.positionInBlock();
  return Plain(c.selectedText()).toStdString();
}

void CQvScriptView::PutCaret(int line, int column) {
  QTextDocument* d = GetEditCtrl()->document();
  QTextBlock block = d->findBlockByNumber(std::max(0, std::min(line, d->blockCount() - 1)));
  // A block's length includes its separator, so one less is the place after the last character:
  // for "abc" the length is 4 and the largest column 3. Places outside the text move to the
  // nearest valid one.
  int col = std::max(0, std::min(column, block.length() - 1));
  QTextCursor c(block);
  c.setPosition(block.position() + col);
  GetEditCtrl()->setTextCursor(c);
  GetEditCtrl()->ensureCursorVisible();
}

void CQvScriptView::AppendOutput(const std::string& text) {
  CQvEditCtrl* edit = GetEditCtrl();
  // A cursor made on the document writes at the end wherever the user's caret is, and also in a
  // read-only pane. Setting it as the pane's cursor then drops any selection and keeps the newest
  // output in sight.
  QTextCursor c(edit->document());
  c.movePosition(QTextCursor::End);
  c.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  edit->setTextCursor(c);
  edit->ensureCursorVisible();
  edit->viewport()->update();
}

void CQvScriptView::UpdateStatus() {
  if (m_bOutput || !m_pStatusBar) return;
  QTextCursor c = GetEditCtrl()->textCursor();
  bool selection = c.hasSelection();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  bool clip = mime && mime->hasText();
  // This runs on every caret move, so an idle update is asked for only when the selection or the
  // clipboard text has come or gone since the last call.
  if (selection != m_bHadSelection || clip != m_bHadClipText) QvSetIdleUpdatePending(1);
  m_bHadSelection = selection;
  m_bHadClipText = clip;
  // Shows the start of the selection, or the caret when there is none, counted from 1: the
  // beginning of the text shows as 1 and 1.
  QTextCursor start(GetEditCtrl()->document());
  start.setPosition(c.selectionStart());
  m_pStatusBar->SetLineColumn(start.blockNumber() + 1, start.positionInBlock() + 1);
}

// True only for data that DropText can look into for commands. Plain text gives false and is
// judged by AcceptsText instead.
bool CQvScriptView::CanTakeDrop(const QMimeData* data) {
  if (!data) return false;
  return QvGetDraggedObject(data, kObjectCollectionType) != nullptr || DraggedBlock(data) != nullptr;
}

// Each command is followed by an empty line: two objects giving A and B make "A\n\nB\n\n". An
// object collection wins over a cell block when the data has both. Empty text means there is
// nothing to insert, and DropAt then refuses the drop.
std::string CQvScriptView::DropText(const QMimeData* data, bool copy) {
  std::string out;
  auto add = [&](const std::string& text) {
    if (text.empty()) return;
    out += text;
    out += "\n\n";
  };
  if (CQvObject* object = QvGetDraggedObject(data, kObjectCollectionType)) {
    if (auto* list = dynamic_cast<CQvObList*>(object)) {
      for (POSITION pos = list->GetHeadPosition(); pos;) add(ObjectText(list->GetNext(pos), copy));
    } else {
      add(ObjectText(object, copy));
    }
  } else if (vexo::spread::DragRecord* block = DraggedBlock(data)) {
    add(BlockText(*block, copy));
  }
  return out;
}

// Only text is inserted: copy chooses between the copying and the moving commands, and neither is
// carried out here.
bool CQvScriptView::DropAt(const QMimeData* data, int line, bool copy) {
  if (m_bOutput || GetEditCtrl()->isReadOnly()) return false;
  std::string text = DropText(data, copy);
  if (text.empty()) return false;
  CQvEditCtrl* edit = GetEditCtrl();
  QString all = Plain(edit->document()->toRawText());
  QString insert = QString::fromStdString(text);
  // As a paste: the text must fit the limit.
  if (!FitsLimit(all + insert)) {
    QApplication::beep();
    return false;
  }
  // Placing the caret also ends any selection, so the insertion goes before the line and replaces
  // nothing.
  PutCaret(line, 0);
  QTextCursor c = edit->textCursor();
  c.insertText(insert);
  edit->setTextCursor(c);
  return true;
}

bool CQvScriptView::AcceptsText(const QMimeData* data) const {
  CQvScriptDoc* doc = GetScriptDoc();
  CQvMetaDocument* meta = doc ? doc->GetMetaDoc() : nullptr;
  return meta && meta->CanAcceptData(data);
}

// A read-only pane refuses silently, a script that doesn't take the data with a beep. True means
// that the paste was passed to the edit control, not that the text changed.
bool CQvScriptView::PasteText() {
  CQvEditCtrl* edit = GetEditCtrl();
  if (edit->isReadOnly()) return false;
  if (!AcceptsText(QGuiApplication::clipboard()->mimeData())) {
    QApplication::beep();
    return false;
  }
  edit->paste();
  return true;
}

// The first matching branch decides. Returning true ends the event here, and whatever falls
// through goes on to the edit view. Esc and paste are tested before the output pane's typing rule,
// so both panes treat them alike.
bool CQvScriptView::eventFilter(QObject* watched, QEvent* event) {
  CQvEditCtrl* edit = GetEditCtrl();
  if (watched == edit && event->type() == QEvent::FocusIn) {
    if (auto* frame = GetParentFrame()) frame->SetActiveView(this);
    // Only the program pane has a bar, so it is enabled while that pane has the focus and disabled
    // when the focus leaves.
    if (m_pStatusBar) m_pStatusBar->setEnabled(true);
  } else if (watched == edit && event->type() == QEvent::FocusOut) {
    if (m_pStatusBar) m_pStatusBar->setEnabled(false);
  } else if (watched == edit && event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
             static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    // Esc is the window's Stop, whichever pane has the keys (the frame's
    // own key handling would take it otherwise).
    if (vexo::ui::CUiMainFrame* main = QvGetMainFrame()) main->ExecuteCommand(41510);
    return true;
  } else if (watched == edit && event->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
    // A typed paste asks the script as Edit > Paste does.
    PasteText();
    return true;
  } else if (watched == edit && event->type() == QEvent::KeyPress && m_bOutput) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Refuses keys that would enter a character, Return or Tab. Arrow keys carry no text and pass,
    // as do combinations with Ctrl or Alt, so moving and copying still work.
    bool character = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QLatin1String("\r") ||
                                          typed == QLatin1String("\t"));
    if (character && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        key->key() != Qt::Key_Backspace) {
      // The output pane shows what runs wrote; typing there is refused.
      QApplication::beep();
      return true;
    }
  } else if (watched == edit->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // The cast covers both cases, because Qt derives the enter event from the move event.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!CanTakeDrop(e->mimeData())) {
          // Text goes to the edit control when the script takes it.
          if (AcceptsText(e->mimeData()) && !m_bOutput) break;
          e->ignore();
          return true;
        }
        if (m_bOutput || edit->isReadOnly()) {
          e->ignore();
          return true;
        }
        // Ctrl asks for the moving commands, a plain drag for the copying ones. The drop below
        // must read the key the same way, or the pointer would promise something else.
        bool move = e->modifiers() & Qt::ControlModifier;
        e->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        e->accept();
        // The caret shows the line the text will go before.
        m_nDropLine = edit->cursorForPosition(e->position().toPoint()).blockNumber();
        PutCaret(m_nDropLine, 0);
        return true;
      }
      case QEvent::DragLeave:
        m_nDropLine = -1;
        break;
      case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!CanTakeDrop(e->mimeData())) {
          if (AcceptsText(e->mimeData()) && !m_bOutput) break;
          e->ignore();
          return true;
        }
        bool move = e->modifiers() & Qt::ControlModifier;
        // Taken from the drop point itself rather than from the last move, so the text goes where
        // the button was released.
        int line = edit->cursorForPosition(e->position().toPoint()).blockNumber();
        m_nDropLine = -1;
        if (DropAt(e->mimeData(), line, !move)) {
          e->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
          e->accept();
        } else {
          e->ignore();
        }
        return true;
      }
      default:
        break;
    }
  }
  return CQvEditView::eventFilter(watched, event);
}

// Returns 1 when the active script pane handled the message. It returns 0 when the active window
// isn't the main frame, when the active child's view isn't a script pane, or when the pane has no
// script document.
int16_t QvSendScriptEditMessage(unsigned message) {
  auto* app = vexo::ui::CUiApp::Get();
  if (app) app->BeginWaitCursor();
  // Ends the wait cursor on every way out, including the early return below.
  QvOnExit end([app] {
    if (app) app->EndWaitCursor();
  });
  auto* main = dynamic_cast<vexo::ui::CUiMainFrame*>(QApplication::activeWindow());
  vexo::ui::CUiChildFrame* child = main ? main->GetActiveChild() : nullptr;
  auto* pane = child ? dynamic_cast<CQvScriptView*>(child->GetActiveView()) : nullptr;
  if (!pane || !pane->GetScriptDoc()) return 0;
  bool handled = false;
  pane->OnWindowMessage(message, 0, 0, handled);
  return handled ? 1 : 0;
}

// ---------------------------------------------------------------- status bar

CQvScriptStatusBar::CQvScriptStatusBar(QWidget* parent)
    : QWidget(parent), m_pLine(new QLabel), m_pColumn(new QLabel) {
  setObjectName(QStringLiteral("ScriptStatusBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 1, 2, 1);
  // Room for six digits. A script within the limit of 65534 bytes has at most 65535 lines, so five
  // are enough for it.
  int width = QFontMetrics(font()).horizontalAdvance(QStringLiteral("000000")) + 6;
  for (QLabel* l : {m_pLine, m_pColumn}) {
    l->setFixedWidth(width);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    row->addWidget(l);
  }
  row->addStretch(1);
}

void CQvScriptStatusBar::SetLineColumn(int line, int column) {
  m_pLine->setText(QString::number(line));
  m_pColumn->setText(QString::number(column));
  repaint();
}

// ---------------------------------------------------------------- splitter

CQvScriptSplitter::CQvScriptSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setObjectName(QStringLiteral("ScriptSplitter"));
  setChildrenCollapsible(false);
}

void CQvScriptSplitter::resizeEvent(QResizeEvent* event) {
  // Read before the base class handles the event, since that shares out the new height in its own
  // way and the old proportion would be lost.
  QList<int> before = sizes();
  QSplitter::resizeEvent(event);
  int height = event->size().height();
  if (height <= 0 || count() != 2) return;
  int total = height - handleWidth();
  QList<int> now;
  // A last height above 0 means that an earlier resize was handled, so the user's proportion is
  // kept: panes of 300 and 100 with 500 to share scale by 1.25 to 375 and 125. The first resize
  // gives the program pane three quarters. The lower pane takes the remainder, so rounding loses
  // no pixel.
  if (m_nLastHeight > 0 && before.size() == 2 && before[0] + before[1] > 0) {
    double scale = static_cast<double>(total) / (before[0] + before[1]);
    int top = static_cast<int>(before[0] * scale);
    now = {top, total - top};
  } else {
    int top = static_cast<int>(total * 0.75);
    now = {top, total - top};
  }
  setSizes(now);
  m_nLastHeight = height;
}

// ---------------------------------------------------------------- frame

int16_t CQvScriptFrameState::MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                                      int16_t* count) {
  // Static because the caller gets a pointer to it. The count given below includes the 0 entry and
  // must change with the list.
  static const uint16_t kButtons[] = {41503, 41504, 41511, 41510, 0, 57636};
  if (key != 2) return CQvFrameState::MatchKey(key, bitmapId, buttons, count);
  if (bitmapId) *bitmapId = 28004;
  if (buttons) *buttons = kButtons;
  if (count) *count = 6;
  return 1;
}

CQvScriptFrame::CQvScriptFrame() { SetFrameState(new CQvScriptFrameState); }

CQvScriptFrame::~CQvScriptFrame() = default;

// Each pane learns its role before it gets the document, and the document learns of both panes
// before one becomes active. The widgets need no deleting here: the layout and the splitter make
// them children of the client widget, which the frame takes.
void CQvScriptFrame::Build(CQvScriptDoc* doc) {
  auto* client = new QWidget;
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_pSplitter = new CQvScriptSplitter;
  m_pStatus = new CQvScriptStatusBar;
  m_pProgram = new CQvScriptView;
  m_pOutput = new CQvScriptView;
  m_pProgram->setObjectName(QStringLiteral("ScriptProgram"));
  m_pOutput->setObjectName(QStringLiteral("ScriptOutput"));
  m_pProgram->SetPane(false, m_pStatus);
  m_pOutput->SetPane(true, nullptr);
  m_pSplitter->addWidget(m_pProgram);
  m_pSplitter->addWidget(m_pOutput);
  m_pSplitter->setSizes({300, 100});
  column->addWidget(m_pSplitter, 1);
  column->addWidget(m_pStatus);
  setWidget(client);
  // The program pane is the document's first view: printing goes through it.
  m_pProgram->SetDocument(doc);
  m_pOutput->SetDocument(doc);
  doc->SetProgramView(m_pProgram);
  doc->SetOutputView(m_pOutput);
  SetActiveView(m_pProgram);
}

void CQvScriptFrame::UpdateTitle() {
  auto* doc = dynamic_cast<CQvScriptDoc*>(GetFrameDocument());
  if (!doc) return;
  auto* active = dynamic_cast<CQvScriptView*>(GetActiveView());
  setWindowTitle(QString::fromStdString(doc->FrameTitleFor(active)));
}

// The given text is ignored: the document composes the title from its own state and the active
// pane, so a title set from elsewhere can't replace it.
void CQvScriptFrame::SetFrameTitle(const std::string&) { UpdateTitle(); }
