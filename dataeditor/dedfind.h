// Edit > Find and Edit > Replace of a data sheet window: a dialog that
// stays open beside the sheet and looks for a text in what the cells show,
// column by column from the active cell on.
#pragma once

#include <QPointer>

#include "uifind.h"

class CQvDataEdView;

class CQvDataEdFindDialog : public vexo::ui::CUiFindReplaceDialog {
 public:
  CQvDataEdFindDialog(CQvDataEdView* view, bool findOnly);

 protected:
  void OnOK() override;  // Find Next
  void OnCancel() override;
  void OnCommand(int id) override;

 private:
  QPointer<CQvDataEdView> m_pView;
};
