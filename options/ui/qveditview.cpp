/*
 * Implements a text view around a QPlainTextEdit, with loading and saving, a size limit, find and
 * replace, and printing page by page. The control holds the text. RawText gives it with line
 * feeds, so indexes into that string are cursor positions, and searching, replacing and printing
 * all rely on this. Decode notes the encoding and line ends of the loaded bytes; Encode restores
 * them and is also the measure for the limit. All views share one search state and one dialog. A
 * print run goes through OnBeginPrinting, then OnPrepareDC and OnPrint for each page, then
 * OnEndPrinting.
 */
#include "qveditview.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QTextBlock>
#include <QVBoxLayout>

#include "archive.h"
#include "exceptions.h"
#include "file.h"
#include "uicmd.h"
#include "uidc.h"
#include "uimsgbox.h"
#include "uiprint.h"

using vexo::ui::CUiCmdUI;
using vexo::ui::CUiDC;
using vexo::ui::CUiPrintInfo;

// Lets the framework create the view from its run-time class, which requires the constructor
// without arguments.
IMPLEMENT_DYNCREATE(CQvEditView, CQvViewWnd)

namespace {

// One search state for the whole program: the next dialog starts with the
// last search, whichever view made it.
struct FindReplaceState {
  // The dialog is a child of the view that opened it and can be destroyed with it. The guarded
  // pointer then turns null by itself.
  QPointer<CQvFindReplaceDialog> dialog;
  // Which kind of dialog is open; a request for the other kind replaces it.
  bool findOnly = false;
  QString find;
  QString replace;
  bool matchCase = false;
  bool forward = true;
};

FindReplaceState& State() {
  // Built on first use, so it does not depend on the order in which static objects are set up.
  static FindReplaceState state;
  return state;
}

// The document's text with every block break as one line feed: the
// positions are the control's cursor positions.
QString RawText(const QPlainTextEdit* edit) {
  // The raw text keeps no-break spaces, which toPlainText would turn into ordinary ones. The
  // separators are exchanged one for one, so no position moves.
  QString text = edit->document()->toRawText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
  return text;
}

QString SelectedText(const QPlainTextEdit* edit) {
  // Qt marks line breaks in a selection with separator characters. They have to become line feeds
  // here too, or a selection over several lines would never match the text from RawText.
  QString text = edit->textCursor().selectedText();
  for (QChar& c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the control

CQvEditCtrl::CQvEditCtrl(CQvEditView* view) : QPlainTextEdit(view), m_pView(view) {}

void CQvEditCtrl::keyPressEvent(QKeyEvent* event) {
  QString typed = event->text();
  // Only keys that add a character are checked. Backspace, Delete and the arrows pass, since they
  // cannot make the text longer.
  bool inserts = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QLatin1String("\r") ||
                                      typed == QLatin1String("\t"));
  if (inserts && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // The Enter key types a carriage return, but the text holds a line feed, and that is what
    // Encode expands when the file uses CR LF.
    if (typed == QLatin1String("\r")) typed = QStringLiteral("\n");
    QString all = RawText(this);
    QTextCursor c = textCursor();
    // The text as it would be after the key: the selection is replaced, so typing over a selection
    // can be allowed even at the limit.
    QString after = all.left(c.selectionStart()) + typed + all.mid(c.selectionEnd());
    if (!m_pView->FitsLimit(after)) {
      QApplication::beep();
      // Leaving without calling the base class is what drops the key.
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CQvEditCtrl::insertFromMimeData(const QMimeData* source) {
  // Only the plain text of the clipboard or a drop is used; other formats are ignored.
  if (!source || !source->hasText()) return;
  QString text = source->text();
  QString all = RawText(this);
  QTextCursor c = textCursor();
  QString before = all.left(c.selectionStart());
  QString rest = all.mid(c.selectionEnd());
  // As much of the text as fits.
  while (!text.isEmpty() && !m_pView->FitsLimit(before + text + rest)) {
    text.chop(1);
    // Cutting the second half of a surrogate pair leaves a lone first half, which is no character
    // and cannot be encoded. It goes as well.
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  }
  if (text.isEmpty()) {
    // Not one character fits, so the current selection stays as it is.
    QApplication::beep();
    return;
  }
  // Inserting through the cursor replaces the selection.
  c.insertText(text);
  setTextCursor(c);
}

void CQvEditCtrl::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  // The tab distance is computed from the font's character width, so it is out of date once the
  // font changes.
  if (event->type() == QEvent::FontChange) m_pView->ApplyTabStops();
}

// ---------------------------------------------------------------- the find and replace dialog

CQvFindReplaceDialog::CQvFindReplaceDialog(CQvEditView* owner, bool findOnly, const QString& find,
                                           const QString& replace, bool down, bool matchCase)
    : CUiFindReplaceDialog(owner, findOnly, {find, replace, matchCase, findOnly, down}),
      m_pOwner(owner),
      m_bDown(down) {}

bool CQvFindReplaceDialog::SearchDown() const {
  // A replace dialog keeps the direction it was opened with; only the find dialog asks its own
  // control.
  return IsFindOnly() ? CUiFindReplaceDialog::SearchDown() : m_bDown;
}

// The base class is not called, so the dialog stays open for the next search.
void CQvFindReplaceDialog::OnOK() {
  if (!FindText().isEmpty()) m_pOwner->OnFindNext(FindText(), SearchDown(), MatchCase());
}

// Replace All is given no direction, since it always runs forward.
void CQvFindReplaceDialog::OnCommand(int id) {
  if (FindText().isEmpty()) return;
  if (id == IDC_REPLACE)
    m_pOwner->OnReplaceSel(FindText(), SearchDown(), MatchCase(), ReplaceText());
  else if (id == IDC_REPLACE_ALL)
    m_pOwner->OnReplaceAll(FindText(), ReplaceText(), MatchCase());
}

void CQvFindReplaceDialog::OnCancel() {
  // A newer dialog may already be registered, and closing an old one must not clear that entry.
  if (State().dialog == this) State().dialog = nullptr;
  hide();
  // The dialog is still running its own handler here, so it may only be deleted later, from the
  // event loop.
  deleteLater();
}

// ---------------------------------------------------------------- the view

CQvEditView::CQvEditView() : CQvEditView(kDefaultViewStyle) {}

// The value kDefaultViewStyle asks for the standard edit style; any other value is taken as it
// stands. The style must be settled before Construct, which reads it for the scroll bars and the
// wrapping.
CQvEditView::CQvEditView(uint32_t style)
    : m_dwStyle(style == kDefaultViewStyle ? static_cast<uint32_t>(kEditViewStyle) : style) {
  Construct();
}

CQvEditView::~CQvEditView() = default;

void CQvEditView::Construct() {
  m_pEdit = new CQvEditCtrl(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pEdit);
  // Focus given to the view goes on to the control, so typing works at once.
  setFocusProxy(m_pEdit);
  m_pEdit->setVerticalScrollBarPolicy((m_dwStyle & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
  m_pEdit->setHorizontalScrollBarPolicy((m_dwStyle & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
  // PrintInsideRect reads the same style bit, so the printout wraps exactly when the screen does.
  m_pEdit->setLineWrapMode((m_dwStyle & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                        : QPlainTextEdit::WidgetWidth);
  ApplyTabStops();
  QObject::connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] { OnEditChange(); });
  // The edit commands carry the fixed ids of the Edit menu.
  using namespace vexo::ui;
  auto needSel = [this](CUiCmdUI& ui) { ui.Enable(m_pEdit->textCursor().hasSelection()); };
  auto needText = [this](CUiCmdUI& ui) { ui.Enable(!m_pEdit->document()->isEmpty()); };
  MapUpdate(ID_EDIT_CUT, needSel);
  MapUpdate(ID_EDIT_COPY, needSel);
  MapUpdate(ID_EDIT_CLEAR, needSel);
  MapUpdate(ID_EDIT_PASTE, [](CUiCmdUI& ui) {
    // The clipboard may have no data object at all, hence the test for null.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ui.Enable(mime && mime->hasText());
  });
  MapUpdate(ID_EDIT_SELECT_ALL, needText);
  MapUpdate(ID_EDIT_FIND, needText);
  MapUpdate(ID_EDIT_REPLACE, needText);
  MapUpdate(ID_EDIT_UNDO, [this](CUiCmdUI& ui) { ui.Enable(m_pEdit->document()->isUndoAvailable()); });
  // Repeating needs an earlier search, but it may have been made in another view, since the state
  // is shared.
  MapUpdate(ID_EDIT_REPEAT, [this](CUiCmdUI& ui) {
    ui.Enable(!m_pEdit->document()->isEmpty() && !State().find.isEmpty());
  });
  MapCommand(ID_EDIT_CUT, [this] { m_pEdit->cut(); });
  MapCommand(ID_EDIT_COPY, [this] { m_pEdit->copy(); });
  MapCommand(ID_EDIT_PASTE, [this] { m_pEdit->paste(); });
  MapCommand(ID_EDIT_CLEAR, [this] { m_pEdit->textCursor().removeSelectedText(); });
  MapCommand(ID_EDIT_UNDO, [this] { m_pEdit->undo(); });
  MapCommand(ID_EDIT_SELECT_ALL, [this] { m_pEdit->selectAll(); });
  MapCommand(ID_EDIT_FIND, [this] { OnEditFindReplace(true); });
  MapCommand(ID_EDIT_REPLACE, [this] { OnEditFindReplace(false); });
  // Runs the last search again with its own direction and case setting, without opening a dialog.
  MapCommand(ID_EDIT_REPEAT, [this] {
    FindReplaceState& s = State();
    if (!FindText(s.find, s.forward, s.matchCase)) OnTextNotFound(s.find);
  });
}

void CQvEditView::ApplyTabStops() {
  if (!m_pEdit) return;
  // A dialog unit is a quarter of the average character width.
  QFontMetricsF fm(m_pEdit->font());
  // With 32 units and an average character width of 8 pixels the stops are 32 * 8 / 4 = 64 pixels
  // apart, which is eight characters.
  m_pEdit->setTabStopDistance(m_nTabStops * fm.averageCharWidth() / 4.0);
  m_pEdit->viewport()->update();
}

void CQvEditView::SetTabStops(int width) {
  m_nTabStops = width;
  ApplyTabStops();
}

// Only the pointer is kept, so the font must live until printing has ended. It has to be set
// before OnBeginPrinting and holds for one print run, since OnEndPrinting clears it.
void CQvEditView::SetPrinterFont(const QFont* font) { m_pPrinterFont = font; }

void CQvEditView::OnEditChange() {
  // Text put in by LoadText also raises the change signal, but it is not an edit and must not mark
  // the document as modified.
  if (!m_bLoading && m_pDocument) m_pDocument->SetModifiedFlag(1);
}

// ---------------------------------------------------------------- text and storage

QString CQvEditView::Decode(const QByteArray& bytes) {
  // Stateless decoding makes a sequence that breaks off at the end an error; otherwise it would be
  // held back in wait for more bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  m_bSingleByte = utf8.hasError();
  // A text that is not UTF-8 is taken byte for byte, so that writing it
  // back gives the same bytes.
  if (m_bSingleByte) text = QString::fromLatin1(bytes);
  // The line ends are noted before they are folded, because afterwards nothing in the text tells
  // of them.
  m_bCrLf = text.contains(QLatin1String("\r\n"));
  if (m_bCrLf) text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

QByteArray CQvEditView::Encode(const QString& text) const {
  QString t = text;
  // With CR LF line ends the three characters "a", line feed, "b" become four bytes.
  if (m_bCrLf) t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return m_bSingleByte ? t.toLatin1() : t.toUtf8();
}

bool CQvEditView::FitsLimit(const QString& text) const {
  // The limit counts encoded bytes, not characters, since that is the length Serialize writes and
  // checks when it loads.
  return static_cast<uint32_t>(Encode(text).size()) <= kMaxText;
}

std::string CQvEditView::GetText() const { return Encode(RawText(m_pEdit)).toStdString(); }

uint32_t CQvEditView::GetTextLength() const {
  return static_cast<uint32_t>(Encode(RawText(m_pEdit)).size());
}

void CQvEditView::LoadText(const QString& text) {
  // The control sends its change signal before setPlainText returns, so the flag is needed only
  // around this one call.
  m_bLoading = true;
  m_pEdit->setPlainText(text);
  m_bLoading = false;
  m_pEdit->viewport()->update();
}

void CQvEditView::SetText(const std::string& bytes) {
  LoadText(Decode(QByteArray::fromStdString(bytes)));
}

void CQvEditView::DeleteContents() { LoadText(QString()); }

void CQvEditView::Serialize(CArchive& ar) {
  if (ar.IsLoading()) {
    uint32_t length = 0;
    ar >> length;
    // The length comes from the archive, so it is checked before ReadFromArchive sets up a buffer
    // of that size.
    if (length > kMaxText) AfxThrowArchiveException(CArchiveException::badIndex);
    ReadFromArchive(ar, length);
  } else {
    // The length must equal the number of bytes that follow. Both come from Encode over the same
    // text, with the same encoding and line ends.
    ar << GetTextLength();
    WriteToArchive(ar);
  }
}

void CQvEditView::SerializeRaw(CArchive& ar) {
  if (ar.IsLoading()) {
    // A raw text has no stored length, so the length of the whole file is used. An archive without
    // a file gives 0 and an empty text.
    uint64_t length = ar.GetFile() ? ar.GetFile()->GetLength() : 0;
    if (length > kMaxText) {
      vexo::ui::UiMessageBox(this, "This file is too large to open in a text window.", "",
                             vexo::ui::MB_OK | vexo::ui::MB_ICONEXCLAMATION);
      // The user has been told by now; this exception only ends the loading.
      AfxThrowUserException();
    }
    ReadFromArchive(ar, static_cast<uint32_t>(length));
  } else {
    WriteToArchive(ar);
  }
}

void CQvEditView::ReadFromArchive(CArchive& ar, uint32_t length) {
  QByteArray bytes(static_cast<qsizetype>(length), '\0');
  // The old text stays until the new one is read whole.
  if (ar.Read(bytes.data(), length) < length) AfxThrowArchiveException(CArchiveException::endOfFile);
  LoadText(Decode(bytes));
}

void CQvEditView::WriteToArchive(CArchive& ar) {
  QByteArray bytes = Encode(RawText(m_pEdit));
  ar.Write(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// ---------------------------------------------------------------- find and replace

CQvFindReplaceDialog* CQvEditView::GetFindReplaceDialog() { return State().dialog.data(); }

QString CQvEditView::GetLastFindText() { return State().find; }

void CQvEditView::OnEditFindReplace(bool findOnly) {
  FindReplaceState& s = State();
  if (s.dialog) {
    // The open dialog is used again only if it is of the same kind and belongs to this view.
    // Otherwise it would send its searches to another view, or offer the wrong controls.
    if (s.findOnly == findOnly && s.dialog->parent() == this) {
      s.dialog->show();
      s.dialog->raise();
      s.dialog->activateWindow();
      return;
    }
    CQvFindReplaceDialog* old = s.dialog.data();
    // The shared entry is cleared first, so the old dialog no longer counts as the open one while
    // it goes away.
    s.dialog = nullptr;
    old->hide();
    old->deleteLater();
  }
  QString selected = SelectedText(m_pEdit);
  // Selected text becomes the search text; without a selection the last search is offered again.
  QString find = selected.isEmpty() ? s.find : selected;
  auto* dialog = new CQvFindReplaceDialog(this, findOnly, find, s.replace, s.forward, s.matchCase);
  s.dialog = dialog;
  s.findOnly = findOnly;
  dialog->Create();
}

// The replacement text is not touched here; the two replace handlers store it themselves.
void CQvEditView::StoreSearch(const QString& text, bool forward, bool matchCase) {
  FindReplaceState& s = State();
  s.find = text;
  s.forward = forward;
  s.matchCase = matchCase;
}

void CQvEditView::OnFindNext(const QString& text, bool forward, bool matchCase) {
  StoreSearch(text, forward, matchCase);
  if (!FindText(text, forward, matchCase)) OnTextNotFound(text);
}

void CQvEditView::OnReplaceSel(const QString& text, bool forward, bool matchCase,
                               const QString& replacement) {
  StoreSearch(text, forward, matchCase);
  State().replace = replacement;
  // The first press may only select an occurrence, and the handler then stops, so the user sees
  // what will be replaced. The next press finds it selected and goes on.
  if (!InitializeReplace()) return;
  // A replacement refused by the limit leaves the selection in place, and no further search is
  // made.
  if (ReplaceSelection(replacement)) FindText(text, forward, matchCase);
}

void CQvEditView::OnReplaceAll(const QString& text, const QString& replacement, bool matchCase) {
  // The direction is stored as forward because InitializeReplace searches with the stored one.
  StoreSearch(text, true, matchCase);
  State().replace = replacement;
  // Without the text selected the first occurrence is found first; Replace
  // All goes on from there.
  if (!InitializeReplace() && !SameAsSelected(text, matchCase)) return;
  // Each search starts after the replacement just made, so a replacement
  // that holds the text ends too.
  do {
    // Replacing "a" by "aa" in "aa" shows why this ends: the first step gives "aaa" with the
    // cursor at 2, the second finds the "a" there and gives "aaaa" with the cursor at 4, where
    // nothing is left. If the limit stops the run, the replacements already made stay.
    if (!ReplaceSelection(replacement)) return;
  } while (FindText(text, true, matchCase));
}

void CQvEditView::OnTextNotFound(const QString&) { QApplication::beep(); }

bool CQvEditView::ReplaceSelection(const QString& text) {
  QString all = RawText(m_pEdit);
  QTextCursor c = m_pEdit->textCursor();
  // Measured with the selection taken out and the new text put in, so a shorter replacement can
  // pass in a full document.
  if (!FitsLimit(all.left(c.selectionStart()) + text + all.mid(c.selectionEnd()))) {
    QApplication::beep();
    return false;
  }
  // Afterwards the cursor stands behind the inserted text with nothing selected, and the next
  // forward search starts from there.
  c.insertText(text);
  m_pEdit->setTextCursor(c);
  return true;
}

// Tells whether the selection is exactly the text sought. With "cat" sought, a selected "cats"
// does not count, so Replace can never take out more than was found.
bool CQvEditView::SameAsSelected(const QString& text, bool matchCase) const {
  QString selected = SelectedText(m_pEdit);
  return !selected.isEmpty() && selected.size() == text.size() &&
         selected.compare(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool CQvEditView::InitializeReplace() {
  FindReplaceState& s = State();
  if (SameAsSelected(s.find, s.matchCase)) return true;
  // The occurrence found is only selected: the next Replace replaces it.
  if (!FindText(s.find, s.forward, s.matchCase)) OnTextNotFound(s.find);
  return false;
}

// Selects the next occurrence from the cursor on, or the one before it, and answers false if there
// is none. The search does not wrap around at the ends of the text.
bool CQvEditView::FindText(const QString& text, bool forward, bool matchCase) {
  if (text.isEmpty()) return false;
  QString all = RawText(m_pEdit);
  QTextCursor c = m_pEdit->textCursor();
  // Both directions start from the beginning of the selection, not from its end.
  const int start = c.selectionStart();
  const int n = static_cast<int>(text.size());
  const int length = static_cast<int>(all.size());
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  int at;
  if (forward) {
    // Past the occurrence already selected.
    int from = SameAsSelected(text, matchCase) ? start + 1 : start;
    // In a text of 5 characters, a search for 3 from position 3 has no room: 3 + 3 is more than 5.
    if (from + n > length) return false;
    at = static_cast<int>(all.indexOf(text, from, cs));
  } else {
    // Nothing lies before the first character. Going on would make the start -1, which lastIndexOf
    // counts from the end of the text.
    if (start == 0) return false;
    int from = start - 1;
    // A start in the middle of a surrogate pair moves back to the first half.
    if (from > 0 && all.at(from).isLowSurrogate()) --from;
    if (from + n > length) from = length - n;
    // The text sought is longer than the document. This too must be caught before lastIndexOf sees
    // a negative start.
    if (from < 0) return false;
    at = static_cast<int>(all.lastIndexOf(text, from, cs));
  }
  if (at < 0) return false;
  c.setPosition(at);
  // Keeping the anchor at the first position is what turns the move into a selection.
  c.setPosition(at + n, QTextCursor::KeepAnchor);
  m_pEdit->setTextCursor(c);
  return true;
}

// ---------------------------------------------------------------- printing

void CQvEditView::OnBeginPrinting(CUiDC& dc, CUiPrintInfo&) {
  // Each entry is the text position where a page begins: index 0 is page 1, which starts at 0.
  // Later entries are added as pages are printed or measured.
  m_pageStarts.assign(1, 0);
  // A font given through SetPrinterFont is used unchanged.
  if (m_pPrinterFont) return;
  QFont screen = m_pEdit->font();
  // The screen's system font has no printer counterpart: the printer's own
  // font prints.
  if (screen.family().compare(QLatin1String("system"), Qt::CaseInsensitive) == 0) return;
  QFont printer = screen;
  // A font sized in points is the same size on every device; one sized in
  // pixels is scaled by the two resolutions.
  if (screen.pixelSize() > 0) {
    int screenDpi = m_pEdit->logicalDpiY();
    // A 16 pixel font on a 96 dpi screen becomes 16 * 600 / 96 = 100 pixels on a 600 dpi printer.
    int printerDpi = dc.GetDeviceCaps(vexo::ui::LOGPIXELSY);
    if (screenDpi > 0 && printerDpi > 0)
      printer.setPixelSize(std::max(
          1, static_cast<int>(static_cast<int64_t>(screen.pixelSize()) * printerDpi / screenDpi)));
  }
  // The smart pointer owns the derived font, while m_pPrinterFont points either to it or to the
  // caller's font, which is not deleted here.
  m_ownPrinterFont = std::make_unique<QFont>(printer);
  m_pPrinterFont = m_ownPrinterFont.get();
}

void CQvEditView::OnPrepareDC(CUiDC& dc, CUiPrintInfo* info) {
  // Outside a print run there are no page starts, and the caller's settings are left alone.
  if (!info || !dc.IsPrinting() || m_pageStarts.empty()) return;
  info->continuePrinting = true;
  // The start of a page is known only after the pages before it have been laid out. Asking for a
  // later page measures those first, and printing ends if the text runs out on the way.
  if (info->currentPage > static_cast<int>(m_pageStarts.size()) && !PaginateTo(dc, *info))
    info->continuePrinting = false;
}

bool CQvEditView::PaginateTo(CUiDC& dc, CUiPrintInfo& info) {
  const int wanted = info.currentPage;
  const QRect rect = info.drawRect;
  int saved = dc.SaveDC();
  // An empty clip area: the pages are only measured.
  dc.IntersectClipRect(0, 0, 0, 0);
  QPointF a = dc.DPtoLP(QPointF(0, 0));
  QPointF b = dc.DPtoLP(QPointF(dc.GetDeviceCaps(vexo::ui::HORZRES), dc.GetDeviceCaps(vexo::ui::VERTRES)));
  // Measuring resumes at the last page whose start is known, so earlier pages are not laid out
  // again.
  info.currentPage = static_cast<int>(m_pageStarts.size());
  while (info.currentPage < wanted) {
    size_t found = m_pageStarts.size();
    info.drawRect = QRectF(a, b).normalized().toRect();
    // This does not lead back into PaginateTo, because the current page is among the known ones.
    OnPrepareDC(dc, &info);
    OnPrint(dc, info);
    // OnPrint adds one start while text remains. No new entry means that the last page has been
    // reached.
    if (m_pageStarts.size() == found) break;
    ++info.currentPage;
  }
  dc.RestoreDC(saved);
  // The caller's page number and rectangle were used as working values and have to be put back.
  info.currentPage = wanted;
  info.drawRect = rect;
  return wanted <= static_cast<int>(m_pageStarts.size());
}

void CQvEditView::OnPrint(CUiDC& dc, CUiPrintInfo& info) {
  const int page = info.currentPage;
  if (page < 1 || page > static_cast<int>(m_pageStarts.size())) return;
  const int start = m_pageStarts[static_cast<size_t>(page - 1)];
  const int length = static_cast<int>(RawText(m_pEdit).size());
  QFont previous = dc.GetFont();
  if (m_pPrinterFont) dc.SelectFont(*m_pPrinterFont);
  // A copy, because PrintInsideRect pulls in the bottom edge to the rows it used.
  QRect rect = info.drawRect;
  // The answer is the position where the next page begins. It is recorded only while this is the
  // last known page, so printing a page twice adds no second entry.
  int end = PrintInsideRect(dc, rect, start, length);
  dc.SelectFont(previous);
  // A page that drew nothing makes no further page.
  if (page == static_cast<int>(m_pageStarts.size()) && end < length && end > start)
    m_pageStarts.push_back(end);
}

void CQvEditView::OnEndPrinting(CUiDC&, CUiPrintInfo&) {
  m_pageStarts.clear();
  m_ownPrinterFont.reset();
  m_pPrinterFont = nullptr;
}

// Lays out the text from start to end in rows and draws them unless the clip area is empty. It
// answers the position of the first character that found no room, and sets the bottom of the
// rectangle to the last row used.
int CQvEditView::PrintInsideRect(CUiDC& dc, QRect& rect, int start, int end) {
  const QString text = RawText(m_pEdit);
  end = std::min(end, static_cast<int>(text.size()));
  const bool wrap = !(m_dwStyle & ES_AUTOHSCROLL);
  const bool measuring = dc.GetClipBox().isEmpty();
  QFontMetricsF fm(dc.GetFont(), dc.GetDevice());
  // Font metrics are in device units and the rectangle is in logical ones, so all widths and
  // heights are divided by the scale. A scale that is not positive counts as 1.
  const double sx = dc.ScaleX() > 0 ? dc.ScaleX() : 1;
  const double sy = dc.ScaleY() > 0 ? dc.ScaleY() : 1;
  // Rounded up so that rows do not overlap, and at least 1 so that every row moves down.
  const int lineHeight = std::max(1, static_cast<int>(std::ceil(fm.height() / sy)));
  // At least 1, since positions are divided by it.
  const double tab = std::max(1.0, m_nTabStops * fm.averageCharWidth() / 4.0 / sx);
  const double width = rect.width();

  // The width of a piece of a line, tabs going to the next stop.
  auto tabbedWidth = [&](QStringView piece) {
    double x = 0;
    qsizetype from = 0;
    // The loop goes one step past the end, so the run behind the last tab is measured as well.
    for (qsizetype i = 0; i <= piece.size(); ++i) {
      if (i < piece.size() && piece[i] != QLatin1Char('\t')) continue;
      x += fm.horizontalAdvance(piece.mid(from, i - from).toString()) / sx;
      // With stops every 40 units, a position of 50 moves to 80, and so does one of exactly 40.
      // The small term keeps a position that rounding left just below a stop from landing on that
      // same stop.
      if (i < piece.size()) x = (std::floor(x / tab + 1e-9) + 1) * tab;
      from = i + 1;
    }
    return x;
  };
  // How many characters of the piece fit the width (at least one, so that
  // every row moves on; never half of a surrogate pair).
  auto cutToWidth = [&](QStringView piece) {
    // The first loop adds up single characters, which gives a quick estimate. Characters set
    // together can be narrower or wider than their sum, so the next two loops correct the count
    // with the width of the whole piece.
    qsizetype k = 0;
    double x = 0;
    while (k < piece.size()) {
      if (piece[k] == QLatin1Char('\t')) x = (std::floor(x / tab + 1e-9) + 1) * tab;
      else x += fm.horizontalAdvance(piece[k]) / sx;
      if (x > width) break;
      ++k;
    }
    while (k > 0 && tabbedWidth(piece.left(k)) > width) --k;
    while (k < piece.size() && tabbedWidth(piece.left(k + 1)) <= width) ++k;
    if (k > 0 && k < piece.size() && piece[k - 1].isHighSurrogate()) --k;
    // If not even the first character fits it is taken anyway, both halves if it is a surrogate
    // pair. With 0 the wrapping loop below would never advance.
    if (k == 0 && !piece.isEmpty()) k = piece.size() > 1 && piece[0].isHighSurrogate() ? 2 : 1;
    return k;
  };
  auto drawRow = [&](QStringView piece, const QRect& row, bool clip) {
    // Measuring skips only the drawing; the rows are counted the same way, so measured and printed
    // pages break alike.
    if (measuring || !dc.IsRectVisible(row)) return;
    dc.SaveDC();
    // The right and bottom of a QRect are its last pixels, while the clip call is given the edges
    // one beyond them.
    if (clip) dc.IntersectClipRect(row.left(), row.top(), row.right() + 1, row.bottom() + 1);
    double x = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= piece.size(); ++i) {
      if (i < piece.size() && piece[i] != QLatin1Char('\t')) continue;
      QString part = piece.mid(from, i - from).toString();
      if (!part.isEmpty())
        dc.TextOut(row.left() + static_cast<int>(std::lround(x)), row.top(), part.toStdString());
      x += fm.horizontalAdvance(part) / sx;
      if (i < piece.size()) x = (std::floor(x / tab + 1e-9) + 1) * tab;
      from = i + 1;
    }
    dc.RestoreDC(-1);
  };

  int y = rect.top();
  int pos = start;
  while (pos < end) {
    int lineEnd = pos;
    while (lineEnd < end && text[lineEnd] != QLatin1Char('\r') && text[lineEnd] != QLatin1Char('\n'))
      ++lineEnd;
    // Carriage returns followed by a line feed count as one line break. For "a", CR, LF, "b" the
    // line ends at 1 and the next one starts at 3.
    int next = lineEnd;
    while (next < end && text[next] == QLatin1Char('\r')) ++next;
    if (next < end && text[next] == QLatin1Char('\n')) ++next;
    int p = pos;
    // The body runs at least once, so an empty line still takes up a row.
    do {
      // With rows 30 high in a rectangle from 0 to 99, rows start at 0, 30 and 60. A fourth would
      // need 120, so the bottom becomes 89.
      if (y + lineHeight > rect.bottom() + 1) {
        rect.setBottom(y - 1);
        // This can be in the middle of a wrapped line, which then continues on the next page.
        return p;
      }
      QStringView rest = QStringView(text).mid(p, lineEnd - p);
      qsizetype k = cutToWidth(rest);
      QRect row(rect.left(), y, rect.width(), lineHeight);
      if (wrap) {
        // If 8 characters of "hello world" fit, the search goes back from there to the space at 5
        // and the row is "hello". The space is skipped below, so the next row begins with "world".
        // A word with no space before it is cut at the width.
        if (k < rest.size()) {
          qsizetype i = k;
          while (i > 0 && !rest[i].isSpace()) --i;
          if (i > 0) k = i;
        }
        drawRow(rest.left(k), row, false);
        p += static_cast<int>(k);
        while (p < lineEnd && text[p].isSpace()) ++p;
      } else {
        // One more character, which the row clips, shows the line goes on.
        drawRow(rest.left(std::min(k + 1, rest.size())), row, true);
        // Without wrapping a line gets one row, and whatever lies beyond the right edge is not
        // printed.
        p = lineEnd;
      }
      y += lineHeight;
    } while (p < lineEnd);
    pos = next;
  }
  rect.setBottom(y - 1);
  return pos;
}
