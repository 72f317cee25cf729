// The script window: a child frame with a status bar for the caret's line
// and column and a splitter of two panes, the program on top and the output
// below. Both panes are edit views; the program pane also takes objects and
// cell blocks dragged from the program's other windows and writes the
// script commands that describe them.
#pragma once

#include <QLabel>
#include <QSplitter>
#include <cstdint>
#include <string>

#include "qveditview.h"

class CQvScriptDoc;
class CQvScriptStatusBar;
class QMimeData;

// The edit messages a pane takes from outside (the script objects' Cut,
// Copy, Paste and Clear); as the edit control takes them, read-only too.
enum : unsigned {
  QV_MSG_EDIT_CUT = 0x0300,
  QV_MSG_EDIT_COPY = 0x0301,
  QV_MSG_EDIT_PASTE = 0x0302,
  QV_MSG_EDIT_CLEAR = 0x0303,
};
// Sends the edit message to the active pane of the script window the user
// works in: the active window is the main frame, and its active child shows
// a script. 1 when a pane took it, 0 (nothing done) otherwise.
int16_t QvSendScriptEditMessage(unsigned message);

class CQvScriptView : public CQvEditView {
  DECLARE_DYNCREATE(CQvScriptView)
 public:
  // The edit view's style without sideways scrolling: lines wrap.
  static constexpr uint32_t kScriptViewStyle = kEditViewStyle & ~(WS_HSCROLL | ES_AUTOHSCROLL);
  // The help context the program's help asks windows for.
  static constexpr uint32_t kHelpContext = 0x00023453;

  CQvScriptView();
  ~CQvScriptView() override;

  // The program pane has the frame's status bar; the output pane none.
  void SetPane(bool output, CQvScriptStatusBar* bar);
  bool IsOutputPane() const { return m_bOutput; }
  CQvScriptDoc* GetScriptDoc() const;

  void OnInitialUpdate() override;
  void OnActivateView(bool activate) override;
  bool OnCmdMsg(unsigned id, vexo::ui::CUiCmdUI* update) override;
  intptr_t OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                           bool& handled) override;

  // The selected text (UTF-8) and where it starts (0-based line and
  // column); empty when nothing is selected.
  std::string GetSelectedBytes(int* line, int* column) const;
  // The caret to the 0-based line and column (kept inside the text).
  void PutCaret(int line, int column);
  // Output: the text at the end, the caret after it.
  void AppendOutput(const std::string& text);
  // The caret's line and column in the status bar.
  void UpdateStatus();

  // ---- dropping
  // Whether the data is something the pane turns into script text: objects
  // of this program's drags, or a block of data sheet cells.
  static bool CanTakeDrop(const QMimeData* data);
  // The script text of a drop; empty when there is nothing to describe.
  static std::string DropText(const QMimeData* data, bool copy);
  // Inserts the text of the drop at the start of the 0-based line.
  bool DropAt(const QMimeData* data, int line, bool copy);
  // Whether the script takes the data as text (its object is asked).
  bool AcceptsText(const QMimeData* data) const;
  // The clipboard's text at the caret when the script takes it; a refusal
  // beeps. false when nothing was pasted.
  bool PasteText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The pane's own rules, asked before the edit view's.
  struct OwnMap : vexo::ui::CUiCmdTarget {
    using vexo::ui::CUiCmdTarget::MapCommand;
    using vexo::ui::CUiCmdTarget::MapUpdate;
  } m_own;
  CQvScriptStatusBar* m_pStatusBar = nullptr;
  bool m_bOutput = false;
  bool m_bHadSelection = false;
  bool m_bHadClipText = false;
  int m_nDropLine = -1;
};

class CQvScriptStatusBar : public QWidget {
 public:
  explicit CQvScriptStatusBar(QWidget* parent = nullptr);
  void SetLineColumn(int line, int column);
  QString LineText() const { return m_pLine->text(); }
  QString ColumnText() const { return m_pColumn->text(); }

 private:
  QLabel* m_pLine;
  QLabel* m_pColumn;
};

// Sizing keeps the panes' proportion; the first sizing gives them three
// quarters and one quarter.
class CQvScriptSplitter : public QSplitter {
 public:
  explicit CQvScriptSplitter(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int m_nLastHeight = 0;
};

class CQvScriptFrameState : public CQvFrameState {
 public:
  int16_t MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                   int16_t* count) override;
};

class CQvScriptFrame : public CQvChildFrame {
  DECLARE_DYNCREATE(CQvScriptFrame)
 public:
  CQvScriptFrame();
  ~CQvScriptFrame() override;

  // Makes the status bar, the splitter and its two panes for the document.
  void Build(CQvScriptDoc* doc);
  CQvScriptView* GetProgramView() const { return m_pProgram; }
  CQvScriptView* GetOutputView() const { return m_pOutput; }
  CQvScriptSplitter* GetSplitter() const { return m_pSplitter; }
  CQvScriptStatusBar* GetStatusBar() const { return m_pStatus; }
  void UpdateTitle();
  void SetFrameTitle(const std::string& title) override;

 private:
  CQvScriptSplitter* m_pSplitter = nullptr;
  CQvScriptStatusBar* m_pStatus = nullptr;
  CQvScriptView* m_pProgram = nullptr;
  CQvScriptView* m_pOutput = nullptr;
};
