// The application's commands that do not depend on the active window: the
// About box, Import Data, File New, undo and redo with their lists of
// operations, Transform and Function, the missing-feature notice, and the
// Unhide dialog that shows documents open without a window.
#pragma once

#include <string>
#include <vector>

#include "uidialog.h"

class CQvDocTemplate;
class QListWidget;

void ShowAboutBox();
// The data sheet editor's Import Data dialog, when the module is loaded.
bool CanImportData();
void RunImportData();
void ShowFeatureNotAvailable();
// Runs File New: the kind chosen from the templates that make new documents
// (asked only when there is more than one).
void RunFileNew();

// The operations newest first; the index chosen (0: the last one only), or
// -1 when the user cancelled.
int QvPickFromOperationList(const std::vector<std::string>& operations, const char* title);
void RunUndo(bool redo);
void RunUndoList(bool redo);
// Transform (60395) and Function (42181): the command's dialog; nonzero when
// the user chose OK and the command ran.
int16_t RunCommandDialog(const char* commandName, uint16_t helpId);
// Tools > Transform: the statements typed in the Transform dialog run as a
// script against the current data sheet.
void RunTransform();

// Enabled when a template has a document without a shown window.
bool HasHiddenDocuments();

class CQvUnhideDlg : public vexo::ui::CUiDialog {
 public:
  explicit CQvUnhideDlg(QWidget* parent);
  QListWidget* List() const { return m_pList; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  static int16_t AddDocument(CQvDocTemplate* t, const char* title, int16_t hidden, void* user);
  QListWidget* m_pList;
};
