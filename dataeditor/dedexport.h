// The Import Data and Export Data dialogs. Each edits the attributes of a
// command object (Import, ExportDS) on two pages, Data Specs and Options,
// and on OK executes the command, which runs the data-sheet command of the
// same name through the interpreter. The file name is resolved against the
// dialog's folder, so the command always gets the full path of the file the
// user chose.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "qvcommand.h"
#include "qvreport.h"
#include "uidialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class CQvDataFileDialog : public vexo::ui::CUiDialog {
 public:
  // The file name box as typed, and as a full path in the dialog's folder.
  std::string GetFileText() const;
  std::string GetResolvedPath() const;
  void SetFolder(const std::string& folder);
  const std::string& GetFolder() const { return m_strFolder; }
  CQvCommand* GetCommand() const { return m_command.get(); }
  int GetPage() const { return m_nPage; }
  void ShowPage(int page);

 protected:
  // open: an existing file to read; else a file to write.
  CQvDataFileDialog(QWidget* parent, const char* command, bool open, int dataSpecsButton,
                    int optionsButton);
  struct Binding {
    uint16_t attribute;
    int control;
    int page;  // 0 Data Specs, 1 Options
  };
  // The attribute and control table, in its order.
  virtual const std::vector<Binding>& Bindings() const = 0;
  // One attribute between its control and the command; false when saving
  // failed (reported).
  virtual bool Exchange(const Binding& b, bool save);
  // The standard exchange by the attribute's control kind: check box, edit
  // text, combo text, or none.
  bool ExchangeByKind(const Binding& b, bool save);
  // The whole table; saving stops at the first failure on its page.
  bool ExchangeAll(bool save);
  virtual void Browse() = 0;
  // Once the pages are built.
  void PackPages();
  void OnCommand(int id) override;

  QWidget* m_pages[2] = {};
  QStackedWidget* m_pStack = nullptr;
  QLineEdit* m_pFileName = nullptr;
  QLabel* m_pFolder = nullptr;
  CQvRef<CQvCommand> m_command;
  int m_nPage = 0;
  int m_nDataSpecsButton, m_nOptionsButton;
  std::string m_strFolder;
  bool m_bOpen;
};

class CQvImportDSDialog : public CQvDataFileDialog {
 public:
  explicit CQvImportDSDialog(QWidget* parent = nullptr);
  // IDOK after the Import command ran, else IDCANCEL.
  int DoModal();
  // The type list's index (0..12) and the type name stored for it.
  int GetTypeIndex() const;
  static const char* TypeName(int index);
  static int TypeIndexOf(const std::string& name);

 protected:
  const std::vector<Binding>& Bindings() const override;
  bool Exchange(const Binding& b, bool save) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;
  void Browse() override;

 private:
  void ApplyTypeFromExtension(const std::string& typed);
  void ApplySheetName(const std::string& file);
  void EnableForType();
  void RefreshTargetColumns();
  void OnPreviewClicked();
  void ShowHistory();
  void StepHistory(int delta);

  QComboBox* m_pType = nullptr;
  bool m_bNameEdited = false;
  bool m_bSheetEdited = false;
  bool m_bTypeChosen = false;
  bool m_bExchanged = false;
  // The rows a preview wrote, in one table with the column names.
  static void ShowPreview(QWidget* parent, const std::string& path,
                          const std::vector<std::string>& lines);

  std::string m_strRememberedSheet;
  int m_nHistoryStep = 0;
  std::vector<std::string> m_history;  // earlier Import statements, newest first
};

// Gathers the lines a command writes to its output.
class CQvPreviewCollector : public CQvReporter {
 public:
  int Write(const char* text, const char* const* args, int count) override;
  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  std::vector<std::string> m_lines;
};

class CQvExportDSDialog : public CQvDataFileDialog {
 public:
  explicit CQvExportDSDialog(QWidget* parent = nullptr);
  int DoModal();
  // The proposed file name for a sheet: its first 8 characters, made safe
  // for a file name, and ".TXT".
  static std::string ProposedFileName(const std::string& sheet);

 protected:
  const std::vector<Binding>& Bindings() const override;
  bool Exchange(const Binding& b, bool save) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void Browse() override;

 private:
  void InitColumnList();
};

// The last import filter index (1-based, 2 = Text at start) and the default
// extension, kept for the program's run.
int DataEdLastImportFilter();
const std::string& DataEdImportExtension();
