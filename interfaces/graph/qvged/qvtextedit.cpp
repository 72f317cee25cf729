/*
 * Lays out and draws wrapped, turned text, and runs the editing of a text from the typing box to
 * the undo record. CQvTextLayout must be measured before it draws, as Measure builds the lines
 * that Draw uses. CQvTextEditor holds the text and the state of one edit: BeginEdit shows the box,
 * EndEdit hides it, keeps or drops what was typed and calls the completion. CQvWindowTextEditor
 * supplies the box as a Qt widget, whose keys and loss of focus lead back to EndEdit.
 * QvSetEditedText is the way a changed text reaches an object together with its undo step.
 */
#include "qvtextedit.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "qvattrobj.h"
#include "qvedit.h"
#include "qvgc.h"
#include "qvmetadoc.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define QVGED_LEAK_CHECKED 1
#else
#define QVGED_LEAK_CHECKED 0
#endif

namespace {

constexpr double kDegree = 0.017453279;

// Selects a font into a context for the length of a scope and puts the one
// it had back.
class FontScope {
 public:
  FontScope(CQvDrawContext* dc, const QvFontDescription& font) : m_dc(dc) {
    m_previous = dc->GetFont();
    if (m_previous) m_previous->Release();  // GetFont's reference; m_previous keeps one
    m_font = QvCreateFontObject(font);
    if (m_font) dc->SelectFont(m_font.get());
  }
  ~FontScope() {
    if (m_previous) m_dc->SelectFont(m_previous.get());
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  CQvDrawContext* m_dc;
  CQvRef<CQvFontObject> m_previous, m_font;
};

}  // namespace

// Turns the offset from the centre by the usual rotation: at 90 degrees, a point 10 to the right
// of the centre lands 10 further along y.
QPoint QvRotatePointAbout(double degrees, QPoint centre, QPoint point) {
  const double t = degrees * kDegree;
  const double dx = point.x() - centre.x(), dy = point.y() - centre.y();
  return QPoint(centre.x() + static_cast<int>(std::trunc(dx * std::cos(t) - dy * std::sin(t) + 0.5)),
                centre.y() + static_cast<int>(std::trunc(dx * std::sin(t) + dy * std::cos(t) + 0.5)));
}

// A context over a one-pixel image, for measuring text when nothing is being drawn. It is shared,
// so whoever selects a font puts the former one back, as FontScope does.
CQvDrawContext* QvMeasuringDrawContext() {
  // Kept for the program's life: fonts must not be let go after the
  // application object.
  static auto* image = new QImage(1, 1, QImage::Format_ARGB32);
  static auto* painter = new QPainter(image);
  static auto* context = new CQvDrawContext(painter, QV_DRAWING_UNITS_PER_INCH, 0);
#if QVGED_LEAK_CHECKED
  // The module is unloaded before the leak check looks: these are kept on
  // purpose and must not count as leaks then.
  static const bool kept = [] {
    __lsan_ignore_object(image);
    __lsan_ignore_object(painter);
    __lsan_ignore_object(context);
    return true;
  }();
  (void)kept;
#endif
  return context;
}

// ---------------------------------------------------------------- layout

QSize CQvTextLayout::Measure(CQvDrawContext* dc, int width, int /*height*/) {
  m_lines.clear();
  m_lineHeight = 0;
  // The caller's context comes first, then the one being drawn with, and the measuring one last.
  if (!dc) dc = QvGetCurrentDrawContext();
  if (!dc) dc = QvMeasuringDrawContext();
  QvFontDescription upright = m_font;
  // Measured without the turn, so that widths and heights are those along and across the line;
  // Draw turns the finished lines.
  upright.angle = 0;
  FontScope scope(dc, upright);
  // One height serves all lines, taken from a capital and a letter with a descender, so blank
  // lines take up the same room.
  m_lineHeight = dc->GetTextExtent(QStringLiteral("Xg")).height();
  for (const QString& paragraph : m_text.split('\n')) {
    QString line;
    // Paragraphs keep their empty pieces, so blank lines survive, whereas runs of spaces inside a
    // paragraph shrink to one.
    for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
      const QString candidate = line.isEmpty() ? word : line + ' ' + word;
      // A line is broken only when it already has a word, so a word wider than the width gets a
      // line of its own and is not split.
      if (!line.isEmpty() && dc->GetTextExtent(candidate).width() > width) {
        m_lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    m_lines.push_back(line);
  }
  // Splitting an empty text still gives one empty paragraph, and thus one line, which is removed
  // here so that Draw does nothing.
  if (m_text.isEmpty()) {
    m_lines.clear();
    return QSize(0, 0);
  }
  int needed = 0;
  for (const QString& l : m_lines) needed = std::max(needed, dc->GetTextExtent(l).width());
  // The width is that of the longest line and can exceed the width asked for when a single word
  // does.
  return QSize(needed, m_lineHeight * static_cast<int>(m_lines.size()));
}

void CQvTextLayout::Draw(CQvDrawContext* dc, const QRect& area, const QRect& box, int16_t tenths) {
  if (!dc || m_lines.empty()) return;
  QvFontDescription turned = m_font;
  // The font's angle has the opposite sign to the turn that QvRotatePointAbout gives the starting
  // points.
  turned.angle = static_cast<int16_t>(-tenths);
  FontScope scope(dc, turned);
  for (size_t i = 0; i < m_lines.size(); ++i) {
    // Each line start is set as if upright and then turned about the box's corner. With area and
    // box both at (0, 0), line height 20 and tenths 2700, the second line goes from (0, 20) to
    // (20, 0).
    const QPoint at(area.left(), area.top() + static_cast<int>(i) * m_lineHeight);
    dc->DrawText(QvRotatePointAbout(tenths / 10.0, box.topLeft(), at), m_lines[i]);
  }
}

// ---------------------------------------------------------------- text changes

CQvTextChangeRecord::CQvTextChangeRecord(CQvAttrObject* object, std::string before,
                                         std::string after)
    : CQvUndoRecord("Edit Text"), m_object(object), m_before(std::move(before)),
      m_after(std::move(after)) {}

int16_t CQvTextChangeRecord::Put(const std::string& text) {
  auto* holder = dynamic_cast<CQvEditableText*>(m_object.get());
  // A refused text ends here, before the object or its watchers are told of a change.
  if (!holder || !holder->SetEditText(text)) return 0;
  m_object->OnAttributeChanged(0);
  QvNotifyObjectChanged(m_object.get(), m_object.get(), QV_NOTIFY_CHANGED);
  return 1;
}

bool CQvTextChangeRecord::RefersTo(const CQvMetaDocument* document) const {
  return m_object && m_object->GetMetaDocument() == document;
}

int16_t QvSetEditedText(CQvAttrObject* object, const std::string& text, CQvEditContext* context) {
  auto* holder = dynamic_cast<CQvEditableText*>(object);
  std::string before;
  // An unchanged text answers 0 and leaves no undo step.
  if (!holder || !holder->GetEditText(before) || before == text) return 0;
  CQvRef<CQvTextChangeRecord> record(new CQvTextChangeRecord(object, before, text));
  // The change is made through the record itself, and only one that succeeded is handed on, to the
  // given context or else to the general undo list.
  if (!record->Redo()) return 0;
  if (context) context->Add(record.get());
  else QvPushUndoRecord(record.get());
  return 1;
}

// ---------------------------------------------------------------- editor

CQvTextEditor::~CQvTextEditor() = default;

void CQvTextEditor::AttachLayout(CQvTextLayout* layout) {
  m_layout = layout;
  if (m_layout) m_layout->SetText(QString::fromStdString(m_text));
}

bool CQvTextEditor::BeginEdit(const QRect& rect, Completion done) {
  if (m_editing || rect.isEmpty()) return false;
  m_rect = rect;
  // Set before ShowEditor, because Reposition, which the window's editor calls from there, does
  // nothing outside an edit. It is taken back when no editor could be shown.
  m_editing = true;
  if (!ShowEditor(rect)) {
    m_editing = false;
    return false;
  }
  // Stored only after the editor is up; a failed start drops the completion without calling it.
  m_done = std::move(done);
  return true;
}

bool CQvTextEditor::EndEdit(bool commit) {
  if (!m_editing) return false;
  // Closed first: hiding the typing box moves the focus, which must not end
  // the edit a second time.
  m_editing = false;
  const std::string typed = HideEditor();
  // On cancel the earlier text stays, and the completion below is called all the same.
  if (commit) m_text = typed;
  // The completion may start the next edit or let the editor go.
  CQvRef<CQvTextEditor> keep(this);
  // Moved out and cleared before the call, so a completion that begins a new edit can store its
  // own without losing it here.
  Completion done = std::move(m_done);
  m_done = nullptr;
  if (done) done(*this);
  // Owner and layout are let go only when the completion has not begun another edit, which would
  // still need them.
  if (!m_editing) {
    m_owner = nullptr;
    m_layout = nullptr;
  }
  return true;
}

int16_t QvBeginTextEdit(CQvTextEditor* editor, const QRect& rect, CQvTextEditor::Completion done) {
  return editor && editor->BeginEdit(rect, std::move(done)) ? 1 : 0;
}

int16_t QvEndTextEdit(CQvTextEditor* editor, int16_t commit) {
  return editor && editor->EndEdit(commit != 0) ? 1 : 0;
}

int16_t QvHandOverText(CQvAttrObject* object, CQvTextEditor* argument, int16_t /*flags*/,
                       const std::string& text) {
  // Refused during an edit, so that the owner and text are not exchanged under the typing.
  if (!argument || argument->IsEditing()) return 0;
  argument->SetTextOwner(object);
  argument->SetText(text);
  return 1;
}

// ---------------------------------------------------------------- the window's editor

namespace {

// The typing box: Enter and Escape end the edit, the other keys type.
class InPlaceEdit : public QPlainTextEdit {
 public:
  InPlaceEdit(QWidget* parent, CQvTextEditor* editor) : QPlainTextEdit(parent), m_editor(editor) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Plain Enter commits; with Shift it falls through to the next test and breaks the line.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
      event->accept();
      m_editor->EndEdit(true);
      return;
    }
    if (enter) {
      insertPlainText(QStringLiteral("\n"));
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      event->accept();
      m_editor->EndEdit(false);
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
  // Clicking or tabbing elsewhere ends the edit keeping the text, as a
  // click elsewhere on the page does; a menu or another program taking the
  // keys for a while does not.
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    const Qt::FocusReason r = event->reason();
    if (r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason)
      m_editor->EndEdit(true);
  }

 private:
  CQvTextEditor* m_editor;
};

}  // namespace

CQvWindowTextEditor::CQvWindowTextEditor(QWidget* window, std::function<QTransform()> toWindow)
    : m_window(window), m_toWindow(std::move(toWindow)) {}

CQvWindowTextEditor::~CQvWindowTextEditor() = default;

void CQvWindowTextEditor::Reposition() {
  if (!m_widget || !IsEditing() || !m_toWindow) return;
  const QTransform t = m_toWindow();
  // The mapped rectangle is widened to whole pixels so that it covers the edit area completely.
  m_widget->setGeometry(t.mapRect(QRectF(GetEditRect())).toAlignedRect());
  QFont font(GetLayout() ? GetLayout()->GetFont().face : QStringLiteral("Arial"));
  const double height = GetLayout() ? std::abs(GetLayout()->GetFont().height) : 63.0;
  // The font height is scaled by the transform's vertical factor: 63 at 0.2 gives 12.6, so 13
  // pixels. At least 1 is kept, since Qt takes only pixel sizes above 0.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * std::abs(t.m22())))));
  if (GetLayout()) {
    font.setBold(GetLayout()->GetFont().bold);
    font.setItalic(GetLayout()->GetFont().italic);
    font.setUnderline(GetLayout()->GetFont().underline);
  }
  m_widget->setFont(font);
}

bool CQvWindowTextEditor::ShowEditor(const QRect&) {
  if (!m_window) return false;
  // The box is made at the first edit and reused by later ones; as a child of the window it is
  // deleted with it by Qt.
  if (!m_widget) {
    m_widget = new InPlaceEdit(m_window, this);
    m_widget->setFrameShape(QFrame::Box);
    m_widget->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_widget->setWordWrapMode(QTextOption::WordWrap);
    // Without the document's own margin the text has more nearly the full width of the box for
    // wrapping.
    m_widget->document()->setDocumentMargin(0);
  }
  m_widget->setPlainText(QString::fromStdString(GetText()));
  Reposition();
  m_widget->show();
  m_widget->raise();
  m_widget->moveCursor(QTextCursor::End);
  m_widget->setFocus(Qt::OtherFocusReason);
  return true;
}

std::string CQvWindowTextEditor::HideEditor() {
  // With no box the current text is returned, so a commit leaves it as it was.
  if (!m_widget) return GetText();
  const std::string typed = m_widget->toPlainText().toStdString();
  // Asked before hiding, since a hidden widget loses the focus. The window gets the focus only if
  // the box still had it; after a click into another widget it stays there.
  const bool hadFocus = m_widget->hasFocus();
  m_widget->hide();
  if (hadFocus && m_window) m_window->setFocus(Qt::OtherFocusReason);
  return typed;
}
