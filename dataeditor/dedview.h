// The data sheet view: the window in which one data sheet is shown and
// edited. Its window is the spreadsheet control (platform/spread); the view
// answers the control's data requests from the sheet, commits edits with
// undo records, keeps the control's selection and active cell in the sheet,
// owns the scroll bars, the keys and clicks it takes before the control,
// Go To Cell, the clipboard commands, printing and the headings.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "dedcolumn.h"
#include "gridtypes.h"
#include "qvwnddoc.h"

class CQvDataEdDoc;
class CQvDataEdDropTarget;
class CQvDataEdFindDialog;
class CQvDataEdView;
class CQvDataSheet;
namespace vexo::spread {
class GridModel;
class SpreadGrid;
}

// The in-place editor of a column's name, over the column-name header cell.
class CQvColumnNameEdit : public QLineEdit {
 public:
  explicit CQvColumnNameEdit(CQvDataEdView* view);
  // Opens the editor over the rectangle (client coordinates of the control)
  // for the column; 1 when it opened.
  int16_t Start(int32_t column, int32_t row, const QRect& rect);
  // Closes the editor, renaming the column first with commit; 0 when it
  // stays open (the name was refused and may be tried again).
  int16_t Finish(bool commit);
  bool IsActive() const { return m_bActive; }
  int32_t GetColumn() const { return m_nColumn; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  CQvDataEdView* m_pView;
  int32_t m_nColumn = 0;
  int32_t m_nRow = 0;
  CQvDataSheet* m_pSheet = nullptr;    // not counted, set while editing
  CQvDocument* m_pDocument = nullptr;  // not counted, set while editing
  bool m_bActive = false;
  bool m_bModified = false;
  bool m_bFinishing = false;  // a report shown while finishing takes the focus
};

class CQvDataEdView : public CQvViewWnd, public vexo::spread::GridOwner {
  DECLARE_DYNCREATE(CQvDataEdView)
 public:
  CQvDataEdView();
  ~CQvDataEdView() override;

  // The sheet shown; the internal error when the document is not a data
  // sheet document or holds none. No reference is added.
  CQvDataSheet* GetDataSheet() const;
  CQvDataEdDoc* GetDataDoc() const;
  // Whether the window still shows a sheet (not while it closes).
  bool HasDataSheet() const;
  CQvDataEdMetaView* GetMetaView() { return &m_metaView; }
  vexo::spread::GridModel& Grid() const;
  vexo::spread::SpreadGrid* GetGridWidget() const { return m_pGrid; }

  // Makes the sheet the current data sheet and its current cell the
  // control's active cell (flag nonzero).
  void ActivateSheet(int16_t flag);
  void FitRowHeaderWidth(int32_t row);
  void UpdateScrollRanges();
  void SyncScrollPos(int bar);
  virtual void OnScrollBar(int bar, int code, int position);

  // ---- the framework's view
  void OnInitialUpdate() override;
  void OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) override;
  void OnActivateView(bool activate) override;

  // ---- printing (57607 interactive, the framework's print with a request)
  // 1 when printed.
  int16_t PrintSheet(const QV_PRINT_REQUEST* request);

  // ---- what other parts of the module use
  // Clears the selected cell with undo, or deletes the selected block.
  void DeleteSelection();
  // The drag record of the drag this view runs; null when none.
  static vexo::spread::DragRecord* RunningDrag();
  CQvColumnNameEdit* GetNameEdit() { return m_pNameEdit; }
  // Go To Cell (F5): the dialog, then the move.
  void GoToCell();
  // Edit > Select All: every cell of the sheet.
  void SelectAllCells();
  // Edit > Find (findOnly) and Edit > Replace: the dialog beside the sheet.
  void OpenFindDialog(bool findOnly);
  CQvDataEdFindDialog* GetFindDialog() const;
  // The next cell, down the columns from the active one and round once,
  // whose shown text holds the text becomes the active cell; false (and a
  // message) when no cell holds it.
  bool FindNextCell(const QString& text, bool matchCase);
  // Replaces the text in the active cell (an edit with its undo record) and
  // finds the next; false when the active cell did not hold it or a number
  // cell would get a text that is no number.
  bool ReplaceActiveCell(const QString& find, const QString& replacement, bool matchCase);
  // Every cell, as one undo step; the number of cells changed.
  int ReplaceAllCells(const QString& find, const QString& replacement, bool matchCase);

  // ---- the control's reports
  bool GridDataRequest(const vexo::spread::DataRequestRecord& r) override;
  void GridEditBegins(vexo::spread::EditBeginRecord& r) override;
  void GridEditEnds(const vexo::spread::EditEndRecord& r) override;
  void GridActiveCellMoved(const vexo::spread::ActiveCellRecord& r) override;
  void GridActiveCellSet(const vexo::spread::ActiveCellRecord& r) override;
  void GridWidthsChanged(const vexo::spread::WidthsRecord& r) override;
  void GridDragBegins(vexo::spread::DragRecord& r) override;
  void GridEditRefused(int32_t col, int32_t row, const std::string& text,
                       const vexo::spread::CellType& type) override;
  void GridNotify(int code) override;
  bool GridKeyDown(const vexo::spread::GridKey& key) override;
  bool GridMouseEvent(const vexo::spread::GridMouse& mouse) override;
  void GridScrollBar(int bar, int code, int position) override;

  bool OnCmdMsg(unsigned id, vexo::ui::CUiCmdUI* update) override;
  // The registered messages: the smart cursor's right-margin check and mode,
  // and the help context of a point (the row numbers have their own).
  intptr_t OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                           bool& handled) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class CQvColumnNameEdit;
  friend class CQvDataEdDropTarget;

  void MapCommands();
  void SetColors();
  void SelectionSync(bool skipWhenExtending);
  void SmartCursorStep(int32_t col, int32_t row);
  bool SmartCursorOn();
  // Keys the view takes before the control (true: handled).
  bool OnKey(const vexo::spread::GridKey& key);
  void MoveActive(int32_t col, int32_t row);
  void RunCommandAtCurrentCell(const char* name);
  void RunCommand(const char* name);
  void StartNameEdit(int32_t col);
  bool OnLeftDown(const vexo::spread::GridMouse& m);
  bool OnDoubleClick(const vexo::spread::GridMouse& m);
  bool OnRightDown(const vexo::spread::GridMouse& m);
  void OnMouseMove(const vexo::spread::GridMouse& m);
  void ShowSheetProperties();
  // A graph palette's button (its gallery id, 0x8000 added with Shift):
  // the selection plotted into the graph sheet worked in last, else into a
  // new one.
  void GraphFromPalette(unsigned id);
  void ToggleHeading(unsigned id);
  void UpdateHeading(unsigned id, vexo::ui::CUiCmdUI& ui);
  void CutCells();
  void CopyCells();
  void PasteCells(int16_t extent);
  void PasteLink();
  void PrintWithQuestion();
  bool ReplaceInCell(int32_t col, int32_t row, const QString& find, const QString& replacement,
                     bool matchCase, bool quiet);
  void NotFound(const QString& text);

  vexo::spread::SpreadGrid* m_pGrid = nullptr;
  CQvDataEdMetaView m_metaView;
  std::unique_ptr<CQvDataEdDropTarget> m_dropTarget;
  int m_nHeaderRowHeight = 0;
  int m_nRowNumberWidth = 0;
  int m_nRowDigits = 0;
  CQvRef<CQvDataEdColumn> m_editAdapter;
  CQvColumnNameEdit* m_pNameEdit = nullptr;
  QPointer<QWidget> m_pFindDialog;  // the Find or Replace dialog while it is open
  int32_t m_nColAnchor = 0;
  int32_t m_nRowAnchor = 0;
  int m_nHScale = 1;
  int m_nVScale = 1;
  bool m_bActive = false;
  bool m_bColHeaderClick = false;
  bool m_bRowHeaderClick = false;
  bool m_bExtendedSel = false;
  int32_t m_nLastCol = -1;
  int32_t m_nLastRow = -1;
  int16_t m_nEnterDir = 2;
  int16_t m_nSmartCursor = 1;
  int32_t m_nRightMarginCol = -2;
  bool m_bPromptTop = false;
  bool m_bPromptBottom = false;
  bool m_bPromptIdle = false;
  bool m_bInitialized = false;
  // The edit under way made its column; given up, the column goes again.
  bool m_bEditMadeColumn = false;
  bool m_bModifiedBeforeEdit = false;
  // The range last sent to the sheet by this view and the flag it went
  // with; a plain report of the same range does not undo a list just
  // extended.
  struct LastSent {
    int32_t first = 0, last = 0;
    bool extended = false;
  } m_lastCols, m_lastRows;
};
