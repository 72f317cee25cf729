// The Go To Cell dialog: a column (number, name, CURRENT or END) and a row
// (number, CURRENT or END), checked by the data system's parsers.
#pragma once

#include <cstdint>
#include <string>

#include "uidialog.h"

class CQvDataSheet;

class CQvGoToCellDialog : public vexo::ui::CUiDialog {
 public:
  CQvGoToCellDialog(CQvDataSheet* sheet, QWidget* parent);

  // After OK: 0 the current column or row, -1 the end, else the number.
  int32_t m_nColumn = 0;
  int32_t m_nRow = 0;
  bool m_bAlt = false, m_bShift = false, m_bCtrl = false;
  std::string m_strColumn, m_strRow;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vexo::ui::CUiDataExchange& dx) override;
  void OnOK() override;

 private:
  CQvDataSheet* m_pSheet;  // not counted: the command holds it
};
