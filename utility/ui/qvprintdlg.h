// Printing pieces for modules that print outside the view printing: the
// abort procedure and the modeless "Printing" dialog whose Cancel stops the
// run, the print dialog titled after the document, and the print set-up
// dialog that tells the document when the user confirms.
#pragma once

#include <cstdint>
#include <string>

#include "uidialog.h"

class QLabel;
class QPrinter;
class QVBoxLayout;

// What the dialogs need of the document they serve.
class CQvPrintableDocument {
 public:
  virtual ~CQvPrintableDocument() = default;
  virtual std::string GetPrintTitle() const = 0;
  // The printer settings the document keeps.
  virtual QPrinter& GetPrinter() = 0;
  // The user confirmed new settings in the set-up dialog.
  virtual void ApplyPrintSetup() {}
};

// Dialog templates built in code: a module registers, under its own name and
// the template's id, what adds the template's controls (with the ids its
// data exchange uses) to a dialog. A later registration of the same pair
// replaces the earlier one.
using QvDialogTemplateBuilder = void (*)(vexo::ui::CUiDialog* dialog, QVBoxLayout* layout);
void QvRegisterDialogTemplate(const std::string& module, uint16_t id, QvDialogTemplateBuilder builder);
void QvUnregisterDialogTemplate(const std::string& module, uint16_t id);
// Null when the module holds no template of that id.
QvDialogTemplateBuilder QvFindDialogTemplate(const std::string& module, uint16_t id);

// The print settings' flags of a print dialog and of a set-up dialog
// showing a custom template.
inline constexpr uint32_t PD_ENABLEPRINTTEMPLATEHANDLE = 0x00010000;
inline constexpr uint32_t PD_ENABLESETUPTEMPLATEHANDLE = 0x00020000;

int16_t QvGetPrintAbortFlag();
void QvSetPrintAbortFlag(int16_t flag);
// Pumps waiting events while the run is not cancelled; 0 once it is (or
// the program is quitting), else nonzero.
int16_t QvPrintAbortProc(void* context, int16_t code);

class CQvPrintingDialog : public vexo::ui::CUiDialog {
 public:
  // Creates and shows the dialog over the parent; clears the abort flag.
  explicit CQvPrintingDialog(QWidget* parent);
  // Items 201 (document), 202 (printer), 203 (port), 204 (page).
  void SetItemText(int id, const std::string& text);

 protected:
  void OnCancel() override;
};

namespace vexo::ui {
class CUiDataExchange;
struct CUiPrintInfo;
}  // namespace vexo::ui

class CQvPrintDialog {
 public:
  CQvPrintDialog(CQvPrintableDocument* document, uint32_t flags, QWidget* parent);
  // The loaded template goes with the dialog.
  virtual ~CQvPrintDialog();
  CQvPrintDialog(const CQvPrintDialog&) = delete;
  CQvPrintDialog& operator=(const CQvPrintDialog&) = delete;
  // Shows the module's template of that id below the dialog's own choices:
  // its controls join the dialog (once; a second template replaces
  // nothing) and PD_ENABLEPRINTTEMPLATEHANDLE is set. 1, or 0 when the
  // module holds no such template, the dialog unchanged.
  int LoadTemplate(const std::string& module, uint16_t id);
  uint32_t GetFlags() const { return m_flags; }
  uint16_t GetTemplateId() const { return m_nTemplate; }
  // A control of the loaded template; null without one.
  QWidget* GetControl(int id) const;
  // "Print " + the document's title.
  std::string GetTitle() const;
  // ID_OK or ID_CANCEL. On OK the document keeps the printer settings.
  int DoModal();
  // The same on the caller's printer and print information (range, copies,
  // output file): the template's controls are filled before the dialog
  // shows and read (DoDataExchange) when the user prints; a value they
  // refuse keeps the dialog open.
  int DoModal(QPrinter& printer, vexo::ui::CUiPrintInfo& info);
  // The page range and copies chosen.
  int m_nFromPage = 1, m_nToPage = 0xFFFF, m_nCopies = 1;
  std::string m_strOutputFile;

 protected:
  // The template's controls and the dialog's fields.
  virtual void DoDataExchange(vexo::ui::CUiDataExchange& dx) {}
  CQvPrintableDocument* GetDocument() const { return m_pDoc; }

 private:
  class TemplatePanel;
  CQvPrintableDocument* m_pDoc;
  uint32_t m_flags;
  QWidget* m_pParent;
  TemplatePanel* m_pTemplate = nullptr;  // owned
  uint16_t m_nTemplate = 0;
};

class CQvPrintSetupDialog : public vexo::ui::CUiDialog {
 public:
  CQvPrintSetupDialog(CQvPrintableDocument* document, QWidget* parent);
  // Shows the module's template of that id: its controls join the dialog
  // (once; a second template replaces nothing). 1, or 0 when the module
  // holds no such template, the dialog unchanged.
  int LoadTemplate(const std::string& module, uint16_t id);
  uint32_t GetFlags() const { return m_flags; }
  uint16_t GetTemplateId() const { return m_nTemplate; }
  // Without controls of a derived dialog, Qt's page set-up dialog alone.
  int DoModal();
  // Where a derived dialog puts its own controls.
  QVBoxLayout* GetExtraLayout() const { return m_pExtra; }
  CQvPrintableDocument* GetDocument() const { return m_pDoc; }

 protected:
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  CQvPrintableDocument* m_pDoc;
  QVBoxLayout* m_pExtra;
  uint32_t m_flags = 0;
  uint16_t m_nTemplate = 0;
};
