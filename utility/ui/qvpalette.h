// Floating tool palettes and their tool tips. A palette is a small tool
// window with its own caption, a close box and a grid of buttons, one per
// graph type or drawing tool: a click sends the button's command to the
// main frame (with 0x8000 added while Shift is held), dragging a button out
// of the palette drags a new object made by the graph editor's binding of
// that command. Tips show the command's text after the mouse rested over a
// button for the tip delay.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "uiframe.h"

class QLabel;

// Draws a palette button's image; the palette id, the image index the
// layout gives the button, and its command id.
using QvPaletteImagePainter = void (*)(class QPainter& painter, const QRect& rect,
                                       uint16_t paletteId, int imageIndex, uint16_t commandId);
void QvSetPaletteImagePainter(QvPaletteImagePainter painter);
// Whether tips are to be held back (tutor mode); the program wires it.
void QvSetToolTipSuppressor(bool (*suppress)());

// A bar of buttons with tool tips.
class CQvToolTipBar : public QWidget, public vexo::ui::CUiControlBar {
 public:
  explicit CQvToolTipBar(QWidget* owner);
  ~CQvToolTipBar() override;
  // The command of the button under a point of the bar; 0 when none.
  virtual uint16_t CommandAt(QPoint clientPos) const = 0;
  // A button of the command, in bar coordinates; empty when none.
  virtual QRect CommandRect(uint16_t command) const = 0;
  // The tip of a command: its registered tip, else the menu item's text (cut
  // before "..." and a tab, without "&"), else its string, else "No help
  // tip.".
  static std::string TipText(uint16_t command);
  void HideTip();
  bool IsTipShown() const;
  uint16_t GetShownTip() const { return m_nShownId; }
  // The tip window's top-left for a tip of size w x h at screen x, below a
  // button whose top and bottom (screen) are t and b: left at x unless the
  // tip would leave the screen, then ending at x; below the button unless it
  // would leave the screen, then above it.
  static QPoint TipPosition(int x, int t, int b, QSize tip, QSize screen);

 protected:
  void OnTipMouseMove(QPoint clientPos);
  void OnTipButtonDown();
  void OnTipButtonUp();
  void OnTipTimer();
  bool CanShowTip() const;

 private:
  void ShowTip(uint16_t command, int screenX);
  QTimer m_tipTimer;
  uint16_t m_nCommand = 0;
  QPoint m_lastPoint;
  int m_nScreenX = 0;
  bool m_bButtonDown = false;
  uint16_t m_nShownId = 0;
  QLabel* m_pTip = nullptr;
  class KeyWatch;
  KeyWatch* m_pKeyWatch = nullptr;
};

class CQvToolPalette : public CQvToolTipBar {
 public:
  // Builds and shows nothing yet: the palette is created hidden at the
  // screen position; ToggleShow shows it.
  CQvToolPalette(QWidget* owner, uint16_t paletteId, const uint16_t* ids, int count, int columns,
                 int left, int top);
  ~CQvToolPalette() override;

  void SetButtons(const uint16_t* ids, int count, int columns);
  void SetLayout(QSize button, QSize image, int columns);
  bool IsShown() const { return m_bShown; }
  void GetPosition(int& left, int& top) const;
  // Hides a shown palette, shows a hidden one (its owner becomes active
  // and the idle update is asked for).
  void ToggleShow();
  bool LoadButtonBitmap(uint16_t paletteId);

  uint16_t GetPaletteId() const { return m_nPaletteId; }
  int GetButtonCount() const { return static_cast<int>(m_ids.size()); }
  uint16_t GetButtonId(int index) const { return m_ids[static_cast<size_t>(index)]; }
  QSize GetButtonSize() const { return m_button; }
  int GetColumns() const { return m_nColumns; }
  int GetCaptionHeight() const { return m_nCaption; }
  // Button geometry as the layout gives it (index from 0).
  QRect ButtonRect(int index) const;
  int HitTest(QPoint clientPos) const;
  int ImageIndexOf(int index) const;
  // The command of the button shown pressed as the current tool; 0 none.
  uint16_t GetCheckedCommand() const { return m_nChecked; }
  std::string GetTitle() const { return m_strTitle; }
  // The caption, when the owner's table gives one (the string of the
  // palette id is the caption otherwise).
  void SetTitle(const std::string& title);
  // A button is disabled while the graph editor's bindings are known and
  // none makes its tool: nothing would come of a click or a drag.
  bool IsButtonEnabled(int index) const;

  uint16_t CommandAt(QPoint clientPos) const override;
  QRect CommandRect(uint16_t command) const override;
  void OnUpdateCmdUI(vexo::ui::CUiMainFrame* frame) override;

  // Drags a new object made by the first binding of the command; 1 when it
  // was dropped, 0 when a registry, binding or object is missing.
  static int DragPaletteTool(uint16_t command);
  // The palette whose button sent the command being run; null otherwise.
  static CQvToolPalette* GetCommandSource();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Resize();
  QRect CloseBox() const;
  vexo::ui::CUiMainFrame* Owner() const;

  QWidget* m_pOwner;
  uint16_t m_nPaletteId;
  std::vector<uint16_t> m_ids;
  std::vector<int> m_images;
  int m_nColumns = 3;
  bool m_bShown = false;
  bool m_bMoving = false;
  bool m_bClosePressed = false;
  bool m_bCloseInverted = false;
  int m_nPressed = -1;
  QPoint m_grab;
  uint16_t m_nChecked = 0;
  int m_nLeft = 3, m_nRight = 3, m_nBottom = 3, m_nTop = 0;
  int m_nCaption = 0;
  QSize m_button{24, 22};
  QSize m_image{16, 15};
  std::string m_strTitle;
  bool m_bHasImages = false;
};
