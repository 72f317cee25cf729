// Message boxes with the program's button sets, icons and answers.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace vexo::ui {

enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,  // the stop sign
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
};

// Shows the text with the style's buttons and icon; answers ID_OK,
// ID_CANCEL, ID_ABORT, ID_RETRY, ID_IGNORE, ID_YES or ID_NO (uicmd.h).
// Escape answers Cancel where there is one, else No, else OK. An empty
// caption is the application's name.
int UiMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                 unsigned style);

// A program that runs without windows answers message boxes itself: the
// hook gets the box and answers for it. Null restores the dialog.
using UiMessageBoxHook = std::function<int(const std::string& text, const std::string& caption,
                                           unsigned style)>;
void UiSetMessageBoxHook(UiMessageBoxHook hook);

}  // namespace vexo::ui
