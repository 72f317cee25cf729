// The graph editor's text: the layout that breaks a text object's text into
// lines that fit its box (measured and drawn with the same font, so the box
// the text asks for is the box it is drawn in), and the text editor with
// which a text object's text is typed over it in place. Each editor context
// has one text editor; a text object hands it its text and text area,
// attaches its own layout, and starts an edit naming the routine that takes
// the typed text back when the edit ends.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvcommand.h"
#include "qvdrawctx.h"

class CQvAttrObject;
class CQvEditShape;
class QPlainTextEdit;
class QWidget;

// Turns a device point about a centre by degrees, clockwise on the device,
// each coordinate rounded half up and cut toward zero.
QPoint QvRotatePointAbout(double degrees, QPoint centre, QPoint point);

// A draw context to measure text with where none is current (a hit test
// before any drawing): text metrics in a painter's units do not depend on
// the device's resolution.
CQvDrawContext* QvMeasuringDrawContext();

class CQvTextLayout {
 public:
  // The layout belongs to the shape that lays out its text with it.
  explicit CQvTextLayout(CQvEditShape* shape) : m_shape(shape) {}
  CQvEditShape* GetShape() const { return m_shape; }
  // The face the text is laid out in: 10 point Arial until set.
  void SetFont(const QvFontDescription& font) { m_font = font; }
  const QvFontDescription& GetFont() const { return m_font; }
  void SetText(const QString& text) { m_text = text; }
  const QString& GetText() const { return m_text; }
  // Breaks the text into lines no wider than width (device units) in the
  // layout's font on dc (null: the current draw context, or one that only
  // measures): paragraphs at new lines, words at spaces, and a word wider
  // than the width stands on a line of its own. Answers the width and
  // height the lines need, (0, 0) for no text; the lines are kept for
  // drawing. height is what the box offers; the layout never cuts lines.
  QSize Measure(CQvDrawContext* dc, int width, int height);
  const std::vector<QString>& Lines() const { return m_lines; }
  int LineHeight() const { return m_lineHeight; }
  // Draws the lines of the last measure in the line colour the context has
  // at the text area's top left, line under line, turned clockwise by
  // tenths of a degree about the box's top left.
  void Draw(CQvDrawContext* dc, const QRect& area, const QRect& box, int16_t tenths);

 private:
  CQvEditShape* m_shape;
  QvFontDescription m_font = QvMakeFontDescription(63, false, false, false, 0, "Arial");
  QString m_text;
  std::vector<QString> m_lines;
  int m_lineHeight = 0;
};

// Objects whose text the editor edits in place.
class CQvEditableText {
 public:
  virtual ~CQvEditableText() = default;
  virtual int16_t GetEditText(std::string& text) const = 0;
  virtual int16_t SetEditText(const std::string& text) = 0;
};

// Puts an edited text into its object as one undoable change, collected in
// context (null: a step of its own): the document is marked modified and
// the object's editors are told. 1 when the text changed, 0 when it was the
// same already or the object keeps no text.
int16_t QvSetEditedText(CQvAttrObject* object, const std::string& text, CQvEditContext* context);

// The change of an object's text, undone and redone.
class CQvTextChangeRecord : public CQvUndoRecord {
 public:
  CQvTextChangeRecord(CQvAttrObject* object, std::string before, std::string after);
  int16_t Undo() override { return Put(m_before); }
  int16_t Redo() override { return Put(m_after); }
  bool RefersTo(const CQvMetaDocument* document) const override;

 private:
  int16_t Put(const std::string& text);
  CQvRef<CQvAttrObject> m_object;
  std::string m_before, m_after;
};

class CQvTextEditor : public CQvObject {
 public:
  // Called once when the edit ends, with the editor holding the text the
  // edit ended with.
  using Completion = std::function<void(CQvTextEditor& editor)>;
  CQvTextEditor() = default;
  ~CQvTextEditor() override;
  CQvTextEditor(const CQvTextEditor&) = delete;
  CQvTextEditor& operator=(const CQvTextEditor&) = delete;

  // Whether an edit is open ("in the middle of an edit").
  bool IsEditing() const { return m_editing; }
  void SetTextArea(const QRect& area) { m_area = area; }
  const QRect& GetTextArea() const { return m_area; }
  void SetText(const std::string& text) { m_text = text; }
  // The text handed over, or after an edit the text it ended with.
  const std::string& GetText() const { return m_text; }
  // The object whose text was handed over, until the edit of it ends;
  // null when none.
  CQvAttrObject* GetTextOwner() const { return m_owner.get(); }
  void SetTextOwner(CQvAttrObject* owner) { m_owner = owner; }
  // The layout takes the editor's text; an edit types in its font. The
  // editor keeps it until an edit ends or another is attached (null lets
  // it go).
  void AttachLayout(CQvTextLayout* layout);
  CQvTextLayout* GetLayout() const { return m_layout; }
  // The device rectangle of the open edit.
  const QRect& GetEditRect() const { return m_rect; }

  // Opens an edit of the text over a device rectangle; false when one is
  // open already, the rectangle is empty or the edit cannot be shown.
  bool BeginEdit(const QRect& rect, Completion done);
  // Ends the open edit: committed, the typed text becomes the editor's
  // text; cancelled, the text handed over stays. The completion runs in
  // both cases, after the edit is closed. false when none was open.
  bool EndEdit(bool commit);

 protected:
  // The window side: shows a place to type the text over rect; false when
  // it cannot. An editor without a window edits nothing.
  virtual bool ShowEditor(const QRect& rect) { return false; }
  // Closes it and answers what was typed.
  virtual std::string HideEditor() { return m_text; }

 private:
  bool m_editing = false;
  QRect m_area, m_rect;
  std::string m_text;
  CQvRef<CQvAttrObject> m_owner;
  CQvTextLayout* m_layout = nullptr;
  Completion m_done;
};

// The editor's entry points that text objects call: begin an edit in a
// device rectangle with its completion routine; end it (commit nonzero:
// keep what was typed). Each answers 1 when done.
int16_t QvBeginTextEdit(CQvTextEditor* editor, const QRect& rect, CQvTextEditor::Completion done);
int16_t QvEndTextEdit(CQvTextEditor* editor, int16_t commit);
// An object hands its text over to the editor (argument), which then holds
// it as that object's text; 1 when taken, 0 without an editor or while an
// edit is open.
int16_t QvHandOverText(CQvAttrObject* object, CQvTextEditor* argument, int16_t flags,
                       const std::string& text);

// The text editor of a window: the text is typed in a box laid over the
// edited object at the window's zoom, in the layout's font at that zoom.
// Enter ends the edit keeping the text (Shift+Enter breaks the line), so
// does a click or a tab into another window; Escape ends it losing nothing.
class CQvWindowTextEditor : public CQvTextEditor {
 public:
  // toWindow maps device units to the window's pixels as it is drawn now.
  CQvWindowTextEditor(QWidget* window, std::function<QTransform()> toWindow);
  ~CQvWindowTextEditor() override;
  // The open edit follows the page when the window's zoom or scroll moved.
  void Reposition();
  // The typing box (null before the first edit).
  QPlainTextEdit* Widget() const { return m_widget; }

 protected:
  bool ShowEditor(const QRect& rect) override;
  std::string HideEditor() override;

 private:
  QWidget* m_window;
  std::function<QTransform()> m_toWindow;
  QPlainTextEdit* m_widget = nullptr;  // a child of the window
};
