// The graph-type dialog: every graph type the graph modules bound, grouped
// as the palettes group them, each with its picture and its name, and the
// graph sheet the new graph goes into.
#pragma once

#include <cstdint>
#include <string>

#include "uidialog.h"

class QLineEdit;
class QListWidget;
class QTabWidget;

class CQvGraphTypeDialog : public vexo::ui::CUiDialog {
 public:
  // sheetName: proposed in the graph sheet field, which the user may edit.
  CQvGraphTypeDialog(QWidget* parent, const std::string& sheetName);
  // 1 when a type was chosen with OK.
  int Run();
  uint16_t GetGalleryId() const { return m_nGalleryId; }
  // The graph kind the type asks for: 1 a 3D graph, else 0.
  int16_t GetGraphKind() const { return m_nKind; }
  const std::string& GetSheetName() const { return m_strSheet; }

  QTabWidget* Groups() const { return m_pGroups; }
  QLineEdit* SheetField() const { return m_pSheet; }
  // The list of a group's tab; its items carry their gallery ids as data
  // (Qt::UserRole).
  QListWidget* GroupList(int index) const;

 protected:
  void OnOK() override;

 private:
  QTabWidget* m_pGroups;
  QLineEdit* m_pSheet;
  uint16_t m_nGalleryId = 0;
  int16_t m_nKind = 0;
  std::string m_strSheet;
};
