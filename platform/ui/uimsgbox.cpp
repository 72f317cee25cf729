/*
 * Shows a modal message box built from a style word, or lets an installed hook answer in its
 * place. The style's fields pick the icon, the buttons and the default, and one local table pairs
 * each Qt button with the id the caller gets. That table serves both to build the box and to
 * translate the click back, so the two cannot disagree.
 */
#include "uimsgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <map>

#include "uicmd.h"

namespace vexo::ui {

namespace {
UiMessageBoxHook& Hook() {
  static UiMessageBoxHook hook;
  return hook;
}
}  // namespace

void UiSetMessageBoxHook(UiMessageBoxHook hook) { Hook() = std::move(hook); }

int UiMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                 unsigned style) {
  if (Hook()) return Hook()(text, caption, style);
  QMessageBox box(owner);
  box.setObjectName(QStringLiteral("vexoMessageBox"));
  box.setText(QString::fromStdString(text));
  box.setWindowTitle(caption.empty() ? QApplication::applicationDisplayName()
                                     : QString::fromStdString(caption));
  // The icon is a number within its field, not a set of flags: 0x30 contains the bits of 0x10 and
  // 0x20, so the masked value is compared whole.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  struct Button {
    QMessageBox::StandardButton qt;
    int id;
  };
  std::vector<Button> buttons;
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, ID_OK}, {QMessageBox::Cancel, ID_CANCEL}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, ID_ABORT},
                 {QMessageBox::Retry, ID_RETRY},
                 {QMessageBox::Ignore, ID_IGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, ID_YES}, {QMessageBox::No, ID_NO}, {QMessageBox::Cancel, ID_CANCEL}};
      break;
    case MB_YESNO:
      buttons = {{QMessageBox::Yes, ID_YES}, {QMessageBox::No, ID_NO}};
      break;
    case MB_RETRYCANCEL:
      buttons = {{QMessageBox::Retry, ID_RETRY}, {QMessageBox::Cancel, ID_CANCEL}};
      break;
    default:
      buttons = {{QMessageBox::Ok, ID_OK}};
      break;
  }
  QMessageBox::StandardButtons set;
  for (const Button& b : buttons) set |= b.qt;
  box.setStandardButtons(set);
  size_t def = (style & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (style & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
  // A default beyond the set falls back to the first button: MB_YESNO with MB_DEFBUTTON3 gives
  // index 2 for two buttons, so Yes.
  if (def >= buttons.size()) def = 0;
  box.setDefaultButton(buttons[def].qt);
  QMessageBox::StandardButton escape = QMessageBox::NoButton;
  for (QMessageBox::StandardButton candidate : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
    if (set & candidate) {
      escape = candidate;
      break;
    }
  // Abort, Retry, Ignore holds none of the candidates, so there the choice is left to Qt.
  if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const Button& b : buttons)
    if (clicked && box.standardButton(clicked) == b.qt) return b.id;
  // Without a click on a listed button the escape button's id answers; the Abort set has none and
  // falls through to ID_ABORT.
  for (const Button& b : buttons)
    if (b.qt == escape) return b.id;
  return buttons.front().id;
}

}  // namespace vexo::ui
