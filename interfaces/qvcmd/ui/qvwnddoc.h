// The framework's window half: document templates that make MDI child
// frames and views, documents that ask before they are discarded, print
// through their first view and keep their printer settings, and frames and
// views that are Qt widgets. Modules derive their templates, documents,
// frames and views from these classes (DECLARE_DYNCREATE, so the template
// can make them by class).
#pragma once

#include <QPrinter>
#include <memory>
#include <string>
#include <vector>

#include "qvdocument.h"
#include "qvprintdlg.h"
#include "uiframe.h"

class CQvChildFrame;
class CQvViewWnd;

// The code a template's OnCmdMsg gets: a command or an update query (extra
// is then the vexo::ui::CUiCmdUI).
enum : int { QV_CN_COMMAND = 0, QV_CN_UPDATE_COMMAND_UI = -1 };

class CQvMultiDocTemplate : public CQvDocTemplate, public vexo::ui::CUiCmdTarget {
  DECLARE_DYNAMIC(CQvMultiDocTemplate)
 public:
  // The frame class must derive from CQvChildFrame, the view class from
  // CQvViewWnd (null: the plain ones).
  CQvMultiDocTemplate(uint16_t resourceId, CRuntimeClass* documentClass, CRuntimeClass* frameClass,
                      CRuntimeClass* viewClass);
  ~CQvMultiDocTemplate() override;

  // The menu and accelerators of the kind's frames (they replace and come
  // before the main frame's while such a frame is active).
  void SetMenu(const vexo::ui::UiMenu& menu) { m_menu = menu; }
  const vexo::ui::UiMenu* GetMenu() const { return m_menu.empty() ? nullptr : &m_menu; }
  void SetAccelerators(const std::vector<vexo::ui::UiAccel>& table) { m_accels = table; }
  const std::vector<vexo::ui::UiAccel>* GetAccelerators() const {
    return m_accels.empty() ? nullptr : &m_accels;
  }

  CQvFrame* CreateNewFrame(CQvDocument* doc, CQvFrame* other) override;
  void InitialUpdateFrame(CQvFrame* frame, CQvDocument* doc, int16_t visible) override;
  int16_t OnCmdMsg(unsigned id, int code, void* extra, void* handlerInfo) override;
  using vexo::ui::CUiCmdTarget::OnCmdMsg;

 private:
  vexo::ui::UiMenu m_menu;
  std::vector<vexo::ui::UiAccel> m_accels;
};

class CQvWndDocument : public CQvDocument,
                       public vexo::ui::CUiCmdTarget,
                       public CQvPrintableDocument {
  DECLARE_DYNCREATE(CQvWndDocument)
 public:
  CQvWndDocument();
  ~CQvWndDocument() override;

  // "Save changes to <title>?" with Yes, No and Cancel.
  int16_t SaveModified() override;
  bool PromptForFileName(std::string& path, bool save) override;
  // Prints through the first view: to the request's PDF file, else to the
  // document's printer (after the print dialog for a menu print). The
  // main window takes no input while the pages go out and is enabled again
  // on every way out.
  int16_t Print(const QV_PRINT_REQUEST& request) override;
  int16_t PrintSetup() override;
  int16_t Activate(int16_t on) override;

  std::string GetPrintTitle() const override { return GetTitle(); }
  QPrinter& GetPrinter() override;
  void ApplyPrintSetup() override {}
  // The Qt filter text of the document's kind ("Data Sheets (*.zyd *.dsf)").
  std::string GetFileFilter() const;

 private:
  std::unique_ptr<QPrinter> m_printer;
};

class CQvChildFrame : public vexo::ui::CUiChildFrame, public CQvFrame {
  DECLARE_DYNCREATE(CQvChildFrame)
 public:
  CQvChildFrame();
  ~CQvChildFrame() override;

  void SetTemplate(CQvMultiDocTemplate* t) { m_pTemplate = t; }
  const vexo::ui::UiMenu* GetMenu() const override;
  const std::vector<vexo::ui::UiAccel>* GetAccelerators() const override;
  bool OnCloseRequest() override;
  void OnFrameActivate(bool active) override;

  CQvView* GetActiveFrameView() const override;
  bool IsFrameVisible() const override { return !isHidden(); }
  void ShowFrame(int16_t visible, CQvDocumentInfo* placement) override;
  bool GetFramePlacement(CQvDocumentInfo& info) const override;
  void CloseFrame() override;
  void SetFrameTitle(const std::string& title) override;
  void ActivateFrame() override;

 private:
  CQvMultiDocTemplate* m_pTemplate = nullptr;
  bool m_bClosing = false;
};

class CQvViewWnd : public vexo::ui::CUiView, public CQvView {
  DECLARE_DYNCREATE(CQvViewWnd)
 public:
  CQvViewWnd();
  ~CQvViewWnd() override;
  CQvFrame* GetViewFrame() const override;
  vexo::ui::CUiCmdTarget* GetRouteTarget() const override;
  // The base repaints.
  void OnUpdate(CQvView* sender, int32_t hint, CQvObject* object) override;
  std::string GetPrintTitle() const override;
};

// A Window menu's entries followed by those that show and hide the main
// frame's five palettes, so that every kind of window reaches them.
std::vector<vexo::ui::UiMenuItem> QvWithPaletteItems(std::vector<vexo::ui::UiMenuItem> items);

// The main frame of the program, where frames go; null without windows.
vexo::ui::CUiMainFrame* QvGetMainFrame();
