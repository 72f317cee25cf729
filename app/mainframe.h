// The program's MDI main window: its menus and accelerators, the status bar
// with its indicators, the five floating tool palettes, the Options
// commands, the placement kept in the settings file, closing (the automatic
// project save comes after the documents closed), and the context help.
#pragma once

#include <memory>
#include <string>

#include "uiframe.h"

class CQvDocTemplate;
class CQvToolPalette;
class QIcon;
class CVexoApp;

// The palettes, by their toggle commands.
enum : unsigned {
  ID_PALETTE_2D = 41007,
  ID_PALETTE_3D = 41008,
  ID_PALETTE_GRAPH = 41009,
  ID_PALETTE_DRAWING = 41314,
  ID_PALETTE_ONE = 41315,
};

class CMainFrame : public vexo::ui::CUiMainFrame {
 public:
  CMainFrame();
  ~CMainFrame() override;
  // Menus, accelerators and status bar; false when the window cannot be made.
  bool LoadFrame();

  // The placement kept in [General] AppWindow: signed numbers, clamped to
  // the screens. False when there is none.
  bool RestoreWindowPlacement(const std::string& profile);
  void SaveWindowPlacement(const std::string& profile);

  // Opens a closed palette where it was last, or at the right edge of the
  // windows' area beside those already open; closes a shown one.
  void TogglePalette(unsigned command);
  CQvToolPalette* GetPalette(unsigned command) const;
  QPoint GetPaletteAnchor() const { return m_anchor; }

  // The document tool bar: the active window's own buttons (its frame
  // state's tool bar of kind 2), empty when it has none.
  void RefreshDocumentToolBar();
  class QToolBar* GetDocumentToolBar() const { return m_pDocBar; }

  // The help mode: the next click picks the object whose help is shown.
  void ContextHelp();
  bool IsInHelpMode() const { return m_bHelpMode; }
  // The help context the last click of the help mode found (-1 the
  // program's contents, 0 none).
  intptr_t GetLastHelpContext() const { return m_nLastHelpContext; }
  void NoteHelpContext(intptr_t context) { m_nLastHelpContext = context; }

  intptr_t OnWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                           bool& handled) override;
  bool OnCloseRequest() override;
  // The icon of a document kind's windows (by its file type), the
  // program's own for a kind without one.
  static QIcon DocumentIcon(const CQvDocTemplate* kind);

  // Messages of the frame.
  enum : unsigned { WM_DRAGPALETTETOOL = 0x0A00, WM_SETFRAMEOBJECT = 0x2400 };

 private:
  struct PaletteSpec;
  static const PaletteSpec* Spec(unsigned command);
  void MapFrameCommands();
  void EndHelpMode();
  void OnChildAdded(vexo::ui::CUiChildFrame* child) override;
  class HelpModeFilter;

  // Where a new palette opens when it has no place of its own yet.
  QPoint NewPalettePlace(QSize size) const;

  CQvToolPalette* m_palettes[5] = {};
  // Where each palette was when it closed.
  QPoint m_places[5] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  QPoint m_anchor{-1, -1};
  void* m_pCurrentObject = nullptr;
  bool m_bHelpMode = false;
  intptr_t m_nLastHelpContext = 0;
  std::unique_ptr<HelpModeFilter> m_helpFilter;
  std::unique_ptr<QObject> m_keySwallow;
  class QToolBar* m_pDocBar = nullptr;
  const uint16_t* m_pDocButtons = nullptr;
};

// Whether a lock key is on: the keyboard's light as the system shows it.
bool VexoIsLockKeyOn(const char* led);
// Draws the images of the palette buttons.
void VexoDrawPaletteImage(class QPainter& p, const QRect& r, uint16_t paletteId, int image,
                          uint16_t command);
