/*
 * Builds the find or replace dialog and reads the user's entries back out of it. The constructor
 * registers the controls with the base dialog under their ids, and the getters fetch them again by
 * id, so no control pointers are kept here. A control that one kind of dialog lacks is not
 * registered, and its lookup is tested for null.
 */
#include "uifind.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "uicmd.h"

namespace vexo::ui {

namespace {
// A labelled edit in its own row of the form.
QLineEdit* Field(CUiDialog* dialog, QVBoxLayout* form, int id, const char* name, const QString& label,
                 const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(QString::fromLatin1(name));
  dialog->SetControl(id, edit);
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(label);
  // The buddy makes the label's mnemonic work: Alt+N for "Fi&nd what:" moves the focus to this
  // edit.
  caption->setBuddy(edit);
  row->addWidget(caption);
  row->addWidget(edit);
  form->addLayout(row);
  return edit;
}
}  // namespace

CUiFindReplaceDialog::CUiFindReplaceDialog(QWidget* parent, bool findOnly, const Start& start)
    : CUiDialog(parent), m_bFindOnly(findOnly) {
  setWindowTitle(findOnly ? QStringLiteral("Find") : QStringLiteral("Replace"));
  auto* form = new QVBoxLayout;
  QLineEdit* findEdit =
      Field(this, form, IDC_FIND_TEXT, "findText", QStringLiteral("Fi&nd what:"), start.find);
  if (!findOnly)
    Field(this, form, IDC_REPLACE_TEXT, "replaceText", QStringLiteral("Re&place with:"), start.replace);
  auto* options = new QHBoxLayout;
  auto* matchBox = new QCheckBox(QStringLiteral("Match &case"));
  matchBox->setChecked(start.matchCase);
  SetControl(IDC_MATCH_CASE, matchBox);
  options->addWidget(matchBox);
  if (findOnly && start.direction) {
    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* up = new QRadioButton(QStringLiteral("&Up"));
    auto* downButton = new QRadioButton(QStringLiteral("&Down"));
    (start.down ? downButton : up)->setChecked(true);
    SetControl(IDC_UP, up);
    SetControl(IDC_DOWN, downButton);
    // This layout makes the group box the parent of both radio buttons, and as siblings they
    // exclude each other.
    auto* d = new QHBoxLayout(direction);
    d->addWidget(up);
    d->addWidget(downButton);
    options->addWidget(direction);
  }
  form->addLayout(options);
  form->addStretch();
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddButton(ID_OK, QStringLiteral("&Find Next"), true));
  if (!findOnly) {
    buttons->addWidget(AddButton(IDC_REPLACE, QStringLiteral("&Replace")));
    buttons->addWidget(AddButton(IDC_REPLACE_ALL, QStringLiteral("Replace &All")));
  }
  buttons->addWidget(AddButton(ID_CANCEL, QStringLiteral("Cancel")));
  buttons->addStretch();
  auto* top = new QHBoxLayout(this);
  top->addLayout(form);
  top->addLayout(buttons);
  // Nothing to look for, nothing to do.
  auto enable = [this](const QString& text) {
    // A find dialog has no Replace buttons, so their lookup gives null and they are passed over. A
    // single space already counts as text.
    for (int id : {static_cast<int>(ID_OK), static_cast<int>(IDC_REPLACE), static_cast<int>(IDC_REPLACE_ALL)})
      if (QWidget* b = GetControl(id)) b->setEnabled(!text.isEmpty());
  };
  connect(findEdit, &QLineEdit::textChanged, this, enable);
  // textChanged reports later changes only, so the state for the opening text is set by hand.
  enable(start.find);
  // The keys typed next go into the text to find.
  findEdit->setFocus();
}

QString CUiFindReplaceDialog::FindText() const { return Control<QLineEdit>(IDC_FIND_TEXT)->text(); }

QString CUiFindReplaceDialog::ReplaceText() const {
  auto* e = Control<QLineEdit>(IDC_REPLACE_TEXT);
  return e ? e->text() : QString();
}

bool CUiFindReplaceDialog::MatchCase() const { return Control<QCheckBox>(IDC_MATCH_CASE)->isChecked(); }

// The Down button exists only when the constructor got both findOnly and start.direction. A
// replace dialog therefore searches down even if start.down was false.
bool CUiFindReplaceDialog::SearchDown() const {
  auto* down = Control<QRadioButton>(IDC_DOWN);
  return down ? down->isChecked() : true;
}

}  // namespace vexo::ui
