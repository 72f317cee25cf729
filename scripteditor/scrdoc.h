// Script documents: the text of a script in a window's program pane, checked
// and run through the interpreter, what the run writes and reports in the
// output pane, and the object of kind "Script" that the project lists.
#pragma once

#include <cstdint>
#include <string>

#include "qvint.h"
#include "qvlock.h"
#include "qvqueue.h"
#include "qvreport.h"
#include "qvwnddoc.h"

class CQvScriptView;

// The project's object of a script. The window settings live in the
// meta-document base (attributes 7075, 7002 to 7006).
class CQvScriptMetaDoc : public CQvMetaDocument {
  DECLARE_SERIAL(CQvScriptMetaDoc)
 public:
  static CQvTypeRecord typeInfo;
  static CQvDocTemplate* s_pTemplate;

  // A script has its window-settings record from the start.
  CQvScriptMetaDoc();
  // Shares the other's window-settings record (CreateCopy).
  CQvScriptMetaDoc(const CQvScriptMetaDoc& other);
  CQvTypeRecord* GetTypeRecord() const override { return &typeInfo; }
  // The class's version word (2, as the kind is registered) before the
  // meta-document's own stream; another word on load is reported as a
  // mismatch and loading goes on.
  void Serialize(CArchive& ar) override;
  // A copy that shares this script's window-settings record, so it sees
  // what is written there later.
  CQvObject* CreateCopy() override;
  // A copy with a record of its own: the attributes copied, later writes
  // to either not seen by the other.
  CQvScriptMetaDoc* CloneObject() const;
  // The six window settings as the record holds them, no "Auto" form and
  // no range: 7075 and 7002 16-bit, 7003 to 7006 32-bit.
  int16_t GetHideAttr(CQvAttrValue* value) override;
  int16_t SetHideAttr(CQvAttrValue* value) override;
  int16_t GetShowAttr(CQvAttrValue* value) override;
  int16_t SetShowAttr(CQvAttrValue* value) override;
  int16_t GetTopAttr(CQvAttrValue* value) override;
  int16_t SetTopAttr(CQvAttrValue* value) override;
  int16_t GetLeftAttr(CQvAttrValue* value) override;
  int16_t SetLeftAttr(CQvAttrValue* value) override;
  int16_t GetWidthAttr(CQvAttrValue* value) override;
  int16_t SetWidthAttr(CQvAttrValue* value) override;
  int16_t GetHeightAttr(CQvAttrValue* value) override;
  int16_t SetHeightAttr(CQvAttrValue* value) override;
  std::string GetTypePrefix() const override { return "Script"; }
  CQvDocTemplate* GetDocTemplate() const override { return s_pTemplate; }
  // A script takes plain text, and only text that can be read from the
  // data: 1 then, else 0.
  int16_t CanAcceptData(const QMimeData* data) const override;
  // The kind's picture and name in the module ("Script"); the placement
  // and drop queries keep the framework's answers (1, 0, 0, 0).
  uint16_t GetCreationCommandId() const override { return kKindResourceId; }
  static constexpr uint16_t kKindResourceId = 13395;
  // Addressed to a script, they act on the script window the user works in
  // (whichever script it shows); nothing when another window is active.
  int16_t Cut() override;
  int16_t Copy() override;
  int16_t Paste() override;
  int16_t Clear() override;
};

// What a run writes: into the output pane, at its end, as it comes.
class CQvScriptOutput : public CQvBufferReporter {
 public:
  CQvScriptOutput() : CQvBufferReporter(0xFFFFu) {}
  // A whole message or line: the text and a line end.
  int Write(const char* text, const char* const* args, int count) override;
  int EmitText(std::string& text) override;
  // Empties the pane.
  void ClearOutput();
  // Not counted: the pane clears it when it goes.
  CQvScriptView* GetOutputView() const { return m_pView; }
  void SetOutputView(CQvScriptView* view) { m_pView = view; }

 private:
  CQvScriptView* m_pView = nullptr;
};

// Messages of a run or a check: each with its place in the script in front.
class CQvScriptMessageReporter : public CQvMessageReporter {
 public:
  explicit CQvScriptMessageReporter(CQvScriptOutput* output)
      : CQvMessageReporter(output, 0xFFFFu) {}
  int GetPrefix(char* buffer, int room, int id, int value1, int value2, const char* const* args,
                int count) override;
  int ResetCounts() override;
  // Where the first message since the counts were reset placed itself (line
  // 0: nowhere).
  int GetFirstLine() const { return m_nFirstLine; }
  int GetFirstColumn() const { return m_nFirstCol; }

 private:
  int m_nFirstLine = 0;
  int m_nFirstCol = 0;
};

class CQvScriptDoc : public CQvWndDocument {
  DECLARE_DYNCREATE(CQvScriptDoc)
 public:
  enum RunState : int16_t { kPaused = 0, kIdle = 1, kRunning = 2 };

  CQvScriptDoc();
  ~CQvScriptDoc() override;

  int16_t OnNewDocument() override;
  int16_t OnOpenDocument(const char* path) override;
  void OnCloseDocument() override;
  // The program pane's text as a plain file: nothing else is stored.
  void Serialize(CArchive& ar) override;
  int16_t CanCloseFrame(CQvFrame* frame) override;
  std::string GetTypeName() const override { return "Script"; }

  // ---- the panes (not counted: they tell the document when they go)
  CQvScriptView* GetProgramView() const { return m_pProgramView; }
  CQvScriptView* GetOutputView() const { return m_pOutputView; }
  void SetProgramView(CQvScriptView* view);
  void SetOutputView(CQvScriptView* view);
  void ViewGone(CQvScriptView* view);
  // The text a file gave before the window was made; the program pane
  // takes it when it is made.
  const std::string& GetLoadedText() const { return m_strLoaded; }

  // ---- the Script menu
  // mode 1: Check Syntax (the document's output and reporter installed for
  // the check); mode 0: the first step of a run, whose task has them.
  void Check(int mode);
  void Run();
  void Pause();
  void Continue();
  void Stop();
  int16_t GetRunState() const { return m_nRunState; }
  // The run's task: its state while it runs, and its end (on every way out
  // of the task, a stop or a kill too).
  void MarkRunning() { m_nRunState = kRunning; }
  void RunEnded();
  bool IsRunInProgress() const { return m_pRunQueue.get() != nullptr; }
  QvProgram* GetProgram() const { return m_pProgram; }
  CQvRequestQueue* GetRunQueue() const { return m_pRunQueue.get(); }
  CQvScriptOutput* GetOutput() const { return m_pOutput.get(); }
  CQvScriptMessageReporter* GetReporter() const { return m_pReporter.get(); }

  // The frames' titles: " - " and "running", or the active pane's word.
  void UpdateFrameTitles();
  // The text the title of a frame whose active pane is view shows.
  std::string FrameTitleFor(CQvScriptView* active) const;

 private:
  void MakeMetaDoc(const std::string& name);
  void MakeReporters();
  void SetPanesReadOnly(bool on);
  void MapCommands();
  // Puts the program pane's caret at the first reported place.
  void ShowErrorPlace();
  int TaskKind() const;

  QvProgram* m_pProgram = nullptr;
  CQvScriptView* m_pProgramView = nullptr;
  CQvScriptView* m_pOutputView = nullptr;
  CQvRef<CQvRequestQueue> m_pRunQueue;
  CQvRef<CQvLockKey> m_pLockKey;
  CQvRef<CQvScriptOutput> m_pOutput;
  CQvRef<CQvScriptMessageReporter> m_pReporter;
  int16_t m_nTaskKind = 2;
  int16_t m_nRunState = kIdle;
  std::string m_strLoaded;
  // Where the checked text began in the pane (0-based line, column), so
  // that a place in a checked selection is found in the whole text.
  int m_nCheckLine = 0;
  int m_nCheckColumn = 0;
};

// The text limit of a script (bytes of the file).
inline constexpr uint32_t kScriptMaxText = 65534;
