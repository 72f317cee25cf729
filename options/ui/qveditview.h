// A plain-text view for framework documents: an edit control filling the
// view, with the clipboard commands, find and replace, the text stored in
// documents (with its length in front) and in plain files, and printing with
// tab stops and word wrap. The script editor's view derives from it.
#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvwnddoc.h"
#include "uidialog.h"
#include "uifind.h"

class CArchive;
class CQvEditView;

// The edit control: it holds at most the view's text limit (in bytes of the
// stored text); typing or pasting past it is refused.
class CQvEditCtrl : public QPlainTextEdit {
 public:
  explicit CQvEditCtrl(CQvEditView* view);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void changeEvent(QEvent* event) override;

 private:
  CQvEditView* m_pView;
};

// The find and replace dialog the edit views share. Its controls keep the
// common dialog's ids.
class CQvFindReplaceDialog : public vexo::ui::CUiFindReplaceDialog {
 public:
  CQvFindReplaceDialog(CQvEditView* owner, bool findOnly, const QString& find,
                       const QString& replace, bool down, bool matchCase);
  // A replace dialog offers no direction: it goes the way the find went.
  bool SearchDown() const;

 protected:
  void OnOK() override;  // Find Next
  void OnCancel() override;
  void OnCommand(int id) override;

 private:
  CQvEditView* m_pOwner;
  bool m_bDown;
};

class CQvEditView : public CQvViewWnd {
  DECLARE_DYNCREATE(CQvEditView)
 public:
  // Window style bits the view understands.
  enum : uint32_t {
    ES_MULTILINE = 0x0004,
    ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080,  // without it lines wrap at the window's edge
    ES_NOHIDESEL = 0x0100,
    WS_HSCROLL = 0x00100000,
    WS_VSCROLL = 0x00200000,
    // A plain view's style, and what an edit view makes of it.
    kDefaultViewStyle = 0x50800000,
    kEditViewStyle = 0x50B001C4,
  };
  // The most text a view holds, in bytes of its stored form.
  static constexpr uint32_t kMaxText = 65534;
  // The pane id of the edit control inside the view.
  static constexpr int kEditPaneId = 59648;

  CQvEditView();
  // A derived view passes its own style; the default view style becomes the
  // edit view's (both scroll bars, multi-line, automatic scrolling).
  explicit CQvEditView(uint32_t style);
  ~CQvEditView() override;

  uint32_t GetStyle() const { return m_dwStyle; }
  CQvEditCtrl* GetEditCtrl() const { return m_pEdit; }

  // The text as stored: UTF-8 (or the single-byte text it was read as),
  // with the line ends it was read with.
  std::string GetText() const;
  void SetText(const std::string& bytes);
  // The length of the stored text in bytes.
  uint32_t GetTextLength() const;
  // Whether the text, stored, would fit the limit.
  bool FitsLimit(const QString& text) const;

  void DeleteContents();
  // The text with a 32-bit length in front.
  void Serialize(CArchive& ar) override;
  // The whole file as plain text.
  virtual void SerializeRaw(CArchive& ar);
  void ReadFromArchive(CArchive& ar, uint32_t length);
  void WriteToArchive(CArchive& ar);

  // Tab stops every width dialog units (4 units a character).
  void SetTabStops(int width);
  int GetTabStops() const { return m_nTabStops; }

  // The font printing uses (none: the screen font scaled to the printer).
  void SetPrinterFont(const QFont* font);
  const QFont* GetPrinterFont() const { return m_pPrinterFont; }

  // ---- find and replace
  void OnEditFindReplace(bool findOnly);
  virtual void OnFindNext(const QString& text, bool forward, bool matchCase);
  virtual void OnReplaceSel(const QString& text, bool forward, bool matchCase,
                            const QString& replacement);
  virtual void OnReplaceAll(const QString& text, const QString& replacement, bool matchCase);
  // A plain beep.
  virtual void OnTextNotFound(const QString& text);
  // Selects the next (or previous) occurrence; false when there is none.
  bool FindText(const QString& text, bool forward, bool matchCase);
  // The open find or replace dialog of the program, or null.
  static CQvFindReplaceDialog* GetFindReplaceDialog();
  // What the last search looked for, shared by every edit view.
  static QString GetLastFindText();

  // ---- printing
  void OnBeginPrinting(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) override;
  void OnPrepareDC(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo* info) override;
  void OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) override;
  void OnEndPrinting(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) override;
  // Measures pages up to the requested one; false when the text ends first.
  bool PaginateTo(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info);
  // Draws the text from start (a position in the view's text) to end into
  // rect, line by line, wrapping at words unless the control scrolls
  // sideways; answers the position after the last character drawn and sets
  // rect's bottom to the last row used. With an empty clip box it only
  // measures.
  int PrintInsideRect(vexo::ui::CUiDC& dc, QRect& rect, int start, int end);
  // Where each page found so far starts, while printing.
  const std::vector<int>& GetPageStarts() const { return m_pageStarts; }

  // The control's change notice: the document is modified.
  void OnEditChange();

 private:
  friend class CQvEditCtrl;
  friend class CQvFindReplaceDialog;
  void Construct();
  void ApplyTabStops();
  QString Decode(const QByteArray& bytes);
  QByteArray Encode(const QString& text) const;
  void LoadText(const QString& text);
  bool ReplaceSelection(const QString& text);
  bool SameAsSelected(const QString& text, bool matchCase) const;
  bool InitializeReplace();
  void StoreSearch(const QString& text, bool forward, bool matchCase);

  uint32_t m_dwStyle;
  CQvEditCtrl* m_pEdit = nullptr;
  int m_nTabStops = 32;
  std::vector<int> m_pageStarts;
  const QFont* m_pPrinterFont = nullptr;
  std::unique_ptr<QFont> m_ownPrinterFont;
  // How the stored text is written back: a text read as single bytes (not
  // UTF-8) is written the same way, one with CR LF line ends with them.
  bool m_bSingleByte = false;
  bool m_bCrLf = false;
  bool m_bLoading = false;
};
