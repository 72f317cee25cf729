// The graph sheet window's view: the page at a zoom with its objects drawn
// through their shapes; a click selects the object under it and shows its
// handles; dragging the body moves it and dragging a handle resizes it,
// each drag one undoable change of the object's attributes; a body dragged
// out of the program's window leaves it as a drag of the object and the
// sheet's picture. It copies the selection (or the page) to the clipboard, pastes
// graph objects, takes dropped graph objects and blocks of data-sheet cells
// (on a graph: a line plot of the block in it; elsewhere: a new graph with
// one), prints the page fitted to the paper and is the active editor of its
// graph document.
#pragma once

#include <QPoint>
#include <memory>
#include <vector>

#include "gsview.h"
#include "qvedit.h"
#include "qvsheetpaint.h"
#include "qvtextedit.h"
#include "qvviewport.h"
#include "qvwnddoc.h"

class QMimeData;
class QScrollBar;

// The graph window's commands of its own.
enum : unsigned {
  QV_ID_EXPORT_GRAPH = 42390,
  QV_ID_INSERT_PICTURE = 42391,
  // The status line's zoom readout (its update text).
  QV_ID_ZOOM_PANE = 42392,
};

// The graph window's menu.
vexo::ui::UiMenu QvGraphSheetMenu();

// Makes the object that shows a picture file on a sheet, centred on the page
// and at most the given inches; null when the file holds no picture. The
// drawing module that has such an object hands it over as it starts.
using QvPictureObjectMaker = CQvGraphDocObject* (*)(const QString& path, QSizeF largest);
void QvSetPictureObjectMaker(QvPictureObjectMaker maker);

class CQvGraphSheetView : public CQvViewWnd,
                          public CQvEditorContext,
                          public CQvItemSite,
                          public CQvGraphView,
                          public CQvGraphEditor {
  DECLARE_DYNCREATE(CQvGraphSheetView)
 public:
  CQvGraphSheetView();
  ~CQvGraphSheetView() override;

  CQvViewport& Viewport() { return m_viewport; }
  // View > Zoom: the middle of the window stays where it is. The zoom is
  // the user's from then on: the window keeps it when it is resized.
  void SetZoom(int percent);
  // View > Zoom > Fit in Window: the whole page in view, and kept in view
  // as the window is resized, until another zoom is chosen. A new window
  // starts so.
  void FitInWindow();
  bool IsFitting() const { return m_fitting; }
  // The window without its scroll bars.
  QRect VisibleRect() const;
  QScrollBar* HorizontalBar() const { return m_pHBar; }
  QScrollBar* VerticalBar() const { return m_pVBar; }
  // The status line's text for the zoom ("Zoom 100%").
  QString ZoomText() const;
  // File > Export Graph: the page as a PNG, SVG or PDF file through the
  // document's export, the name asked when none is given; false (the user
  // told) when nothing was written.
  bool ExportGraph(const std::string& path = {});
  // Insert > Picture: a picture file placed on the page and selected; the
  // name asked when none is given.
  CQvGraphDocObject* InsertPicture(const std::string& path = {});
  // Format > Bring to Front, Send to Back: the selected object drawn over
  // or under the others.
  void Restack(bool front);
  // Format > Selected Object: the properties of the selected object.
  void ShowSelectedProperties();
  // The object selected now, or null (with several selected: the first).
  CQvGraphDocObject* GetSelected() const;
  // Every object selected now, the first one first.
  std::vector<CQvGraphDocObject*> GetSelection() const;
  // Selects an object of the sheet (null: nothing) and shows its handles.
  void Select(CQvGraphDocObject* object);
  // Edit > Select All: every object of the sheet, each with its handles;
  // false when the sheet has none.
  bool SelectAll();
  // Selects what a click hit: an object of the sheet, or an axis or a plot
  // of a graph alone.
  void SelectShape(CQvEditShape* shape);
  CQvEditShape* GetSelectedShape() const { return m_selected.get(); }
  // Tab and Shift+Tab: the next or previous part of the selected graph.
  void SelectNextPart(bool forward);
  CQvEditShape* ShapeAt(QPointF device);
  // The info text of the object at a device point: the object hit, else the
  // first of its plots that has one; empty when none tells anything.
  std::string InfoTextAt(QPointF device);
  // The drawing palette's command ids.
  static constexpr unsigned kFirstDrawingTool = 41200, kLastDrawingTool = 41266;
  // The drawing tool in use (a command id of the graph bindings), 0 for
  // none: the next drag on the page (or click) places the object the tool's
  // binding makes, and the tool is put down again.
  void SetTool(uint16_t id) { m_tool = id; }
  uint16_t GetTool() const { return m_tool; }
  // Places a new object of the tool in the rectangle from a to b (device
  // units; a click when they are equal) and selects it; the object, or null
  // when the tool makes none that can be placed on the sheet.
  CQvGraphDocObject* PlaceFromTool(uint16_t id, QPointF a, QPointF b);
  // Moves a drawing object (one a tool places) so that its extent is
  // centred on a device point of the page; false for other objects.
  bool CentreOnPoint(CQvGraphDocObject* object, QPointF device);
  // A graph palette's button (its gallery id, 0x8000 added with Shift)
  // while this sheet is active: the current data sheet's selection plotted
  // into the selected graph, else into a new graph of this sheet. 0 when
  // nothing was plotted.
  int16_t PlotFromPalette(unsigned id);

  // ---- CQvEditorContext
  double DevicePixel() const override { return m_viewport.PixelsToDevice(1.0); }
  CQvGraphDocument* GetGraphDocument() const override;
  void InvalidateShape(CQvEditShape*) override { update(); }
  CQvEditItem* GetCurrentItem() const override { return m_item.get(); }
  CQvTextEditor* GetTextEditor() const override { return m_textEditor.get(); }
  CQvItemSite* GetItemSite() override { return this; }
  // ---- CQvItemSite: items open over the view's window
  QWidget* GetSiteWindow() override { return window(); }

  // ---- CQvGraphView, CQvGraphEditor
  void DrawForEmbedding(void* deviceContext, int16_t cx, int16_t cy) override;
  CQvAttrObject* GetCurrentObject() override { return GetSelected(); }
  // Data dropped at a device point of the page ((0, 0) from the document:
  // the selected object, else the sheet).
  int16_t Drop(int16_t x, int16_t y, CQvObject* dataObject) override;
  // Data dropped on an object of the sheet: graph objects go into it when
  // they fit there (a plot into a graph), else onto the sheet; a cell block becomes a plot's data, a new line plot of a
  // graph, or a new graph with a line plot.
  int16_t DropData(CQvObject* dataObject, CQvGraphDocObject* target) override;
  int16_t PlaceItem(CQvObject* item, int16_t position) override { return 0; }
  // While data is dragged over the sheet: the places the shape under the
  // mouse offers for it, and the one the mouse is in (null: none).
  const std::vector<CQvRef<CQvDropTarget>>& GetDropTargets() const { return m_dropTargets; }
  CQvDropTarget* GetDropTargetAt() const { return m_dropAt.get(); }

  // ---- the window layer
  void OnDraw(vexo::ui::CUiDC& dc) override;
  void OnInitialUpdate() override;
  void OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) override;
  void OnObjectNotify(CQvAttrObject* object, CQvObject* sender, int16_t code,
                      CQvObject* hint) override;
  bool OnPreparePrinting(vexo::ui::CUiPrintInfo& info) override;
  // Landscape paper for a page wider than high.
  int GetPageOrientation() const override;
  void OnPrint(vexo::ui::CUiDC& dc, vexo::ui::CUiPrintInfo& info) override;

  // Edit > Copy: the selected object (none: every object of the sheet) and
  // the page's pictures on the clipboard; false when nothing went there.
  bool CopyToClipboard();
  // Edit > Paste: graph objects from the clipboard into the sheet (or data
  // for the selected plot); 1 when pasted.
  int16_t PasteFromClipboard();
  bool CanPasteFromClipboard();
  // Edit > Paste Link: the cells the clipboard offers as a link become the
  // selected plot's data, linked to their source.
  int16_t PasteLinkToSelectedPlot();
  bool CanPasteLink() const;
  // Edit > Clear and the Del key: the selected objects leave the sheet as
  // one undo step (undo brings them back with their attributes and data);
  // 1 when they went.
  int16_t DeleteSelected();
  // Edit > Cut: the selected objects on the clipboard as Copy puts them,
  // then deleted as one undo step; 1 when they went.
  int16_t CutToClipboard();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A double click on an object asks its shape to edit it (a text object:
  // its text, typed in place).
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // A tool tip tells about the object the pointer rests on (its info text).
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab walk the selected graph's parts (keyPressEvent), not
  // the window's widgets.
  bool focusNextPrevChild(bool) override { return false; }
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  double Tolerance() const { return m_viewport.PixelsToDevice(4.0); }
  bool OnSheet(CQvGraphDocObject* object) const;
  void MapCommands();
  void MapWindowCommands();
  void MakeScrollBars();
  void UpdateScrollBars();
  void ShowZoom();
  QScrollBar* m_pHBar = nullptr;
  QScrollBar* m_pVBar = nullptr;
  std::vector<CQvAttrObject*> ObjectsToCopy() const;
  // The selected object leaves the program's window as a drag.
  void DragOut();
  // Whether the drag data is something the sheet takes at that point.
  bool Accepts(const QMimeData* mime);
  void UpdateDropTargets(const QMimeData* mime, QPointF device);
  void ClearDropTargets();
  // A drop at a device point of the page (null: no point): new graphs on
  // the page are centred on it, and new plots without data take the block
  // selected in the current data sheet.
  int16_t DropAt(CQvObject* dataObject, CQvGraphDocObject* target, const QPointF* device);
  bool m_draggingOut = false;
  std::vector<CQvRef<CQvDropTarget>> m_dropTargets;
  CQvRef<CQvDropTarget> m_dropAt;
  CQvViewport m_viewport;
  CQvSheetPainter m_painter{this};
  CQvRef<CQvEditShape> m_selected;
  CQvRef<CQvEditItem> m_item;
  // The others selected with it (Select All), each shape with its handles.
  std::vector<std::pair<CQvRef<CQvEditShape>, CQvRef<CQvEditItem>>> m_others;
  bool m_fitting = true;
  CQvRef<CQvWindowTextEditor> m_textEditor;
  uint16_t m_tool = 0;
  bool m_placing = false;
  QPointF m_placeStart;
};
