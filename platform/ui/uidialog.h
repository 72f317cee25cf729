// Dialogs built in code. Controls are laid out with Qt layouts and keep the
// ids the program's data exchange uses; buttons carry command ids, and the
// id of the button that ended a modal dialog is its answer.
#pragma once

#include <QDialog>
#include <map>
#include <string>

class QPushButton;

namespace vexo::ui {

class CUiDialog;

// One pass of data exchange between a dialog's controls and its values:
// loading fills the controls, saving reads and checks them. The first value
// that fails is reported with the library's message, its control gets the
// focus, and the rest of the pass is skipped.
class CUiDataExchange {
 public:
  CUiDataExchange(CUiDialog* dialog, bool save) : m_pDialog(dialog), m_bSave(save) {}
  bool IsSaving() const { return m_bSave; }
  bool Failed() const { return m_bFailed; }

  void Text(int id, std::string& value);
  void Check(int id, int& value);  // 0, 1, 2 (indeterminate)
  void Int(int id, int& value);
  void Float(int id, float& value);
  void Double(int id, double& value);
  // After Float/Double/Int: the value must lie in [min, max].
  void MinMax(int id, double value, double min, double max);
  void ComboText(int id, std::string& value);
  void ComboIndex(int id, int& index);  // -1: nothing selected
  void ListIndex(int id, int& index);
  // Marks the pass failed: shows the message and focuses the control.
  void Fail(int id, const std::string& message);

 private:
  CUiDialog* m_pDialog;
  bool m_bSave;
  bool m_bFailed = false;
};

class CUiDialog : public QDialog {
 public:
  explicit CUiDialog(QWidget* parent = nullptr);
  ~CUiDialog() override;

  void SetControl(int id, QWidget* control);
  QWidget* GetControl(int id) const;
  template <class T>
  T* Control(int id) const {
    return dynamic_cast<T*>(GetControl(id));
  }
  // A push button under the id: ID_OK runs OnOK, ID_CANCEL OnCancel, any
  // other OnCommand.
  QPushButton* AddButton(int id, const QString& text, bool isDefault = false);

  // Runs the dialog modally; answers the id it was ended with.
  int DoModal();
  // Shows the dialog without blocking.
  void Create();
  void EndDialog(int result);
  int GetResult() const { return m_nResult; }

  // Runs the data exchange; false when a saved value failed.
  bool UpdateData(bool saveAndValidate);

 protected:
  // Once, when the dialog is first shown; the base loads the controls.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CUiDataExchange& dx) {}
  // The base saves the controls and ends the dialog with ID_OK.
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnCommand(int id) {}

  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  std::map<int, QWidget*> m_controls;
  int m_nResult = 0;
  bool m_bInitialized = false;
};

}  // namespace vexo::ui
