// The find and replace dialogs of the windows that search their text: the
// text to find and (Replace) its replacement, Match case, (where the window
// searches both ways) Up and Down, Find Next, Replace, Replace All and
// Cancel, under the control ids of the system's standard dialog. The action
// buttons are enabled only while there is text to find; the window's own
// dialog, derived from this one, does the searching.
#pragma once

#include <QString>

#include "uidialog.h"

namespace vexo::ui {

class CUiFindReplaceDialog : public CUiDialog {
 public:
  enum : int {
    IDC_FIND_TEXT = 1152,
    IDC_REPLACE_TEXT = 1153,
    IDC_MATCH_CASE = 1041,
    IDC_UP = 1056,
    IDC_DOWN = 1057,
    IDC_REPLACE = 1024,
    IDC_REPLACE_ALL = 1025,
  };
  // What the dialog shows when it opens.
  struct Start {
    QString find, replace;
    bool matchCase = false;
    bool direction = false;  // Up and Down are offered (a find dialog only)
    bool down = true;
  };
  CUiFindReplaceDialog(QWidget* parent, bool findOnly, const Start& start);
  bool IsFindOnly() const { return m_bFindOnly; }
  QString FindText() const;
  QString ReplaceText() const;  // empty in a find dialog
  bool MatchCase() const;
  bool SearchDown() const;  // true where no direction is offered

 private:
  bool m_bFindOnly;
};

}  // namespace vexo::ui
