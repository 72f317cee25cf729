// Edit > Find and Edit > Replace of a data sheet window: a dialog that
// stays open beside the sheet and looks for a text in what the cells show,
// column by column from the active cell on.
#pragma once

#include <QPointer>

#include "uidialog.h"

class CQvDataEdView;

class CQvDataEdFindDialog : public vexo::ui::CUiDialog {
 public:
  enum : int {
    IDC_FIND_TEXT = 1152,
    IDC_REPLACE_TEXT = 1153,
    IDC_MATCH_CASE = 1041,
    IDC_REPLACE = 1024,
    IDC_REPLACE_ALL = 1025,
  };
  CQvDataEdFindDialog(CQvDataEdView* view, bool findOnly);
  bool IsFindOnly() const { return m_bFindOnly; }
  QString FindText() const;
  QString ReplaceText() const;
  bool MatchCase() const;

 protected:
  void OnOK() override;  // Find Next
  void OnCancel() override;
  void OnCommand(int id) override;

 private:
  QPointer<CQvDataEdView> m_pView;
  bool m_bFindOnly;
};
