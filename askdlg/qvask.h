// The script input dialogs: a one-line text prompt, a prompt that collects a
// list of short entries, an alert, a message window that stays open while a
// script runs, the button that closed the last dialog, and finding and
// centring windows. Scripts call these by name through the DLL-call
// facility; integers are 16-bit, windows are small numbers this library
// hands out (0 is none), texts are NUL-terminated.
#pragma once

#include <cstdint>

extern "C" {
// type 0 text prompt, 1 message window, 2 alert, 3 list prompt (any other:
// the text prompt). mode 1: modeless, answers the window (0 on failure);
// else modal, answers 1 for OK, 0 for Cancel, -1 on failure. x or y
// negative: centred on the screen; cx or cy negative: the dialog's own size.
int16_t OPENDIALOG(int16_t owner, int16_t mode, int16_t type, int16_t x, int16_t y, int16_t cx,
                   int16_t cy, const char* title, const char* prompt);
// Nonzero when the window was destroyed.
int16_t CLOSEDIALOG(int16_t window);
// The text entered in the last text prompt into a buffer of 256 bytes: 1, or
// 0 and an empty text when nothing was entered.
int16_t GETDIALOGSTRING(char* buffer);
// -1 while the last dialog is open or failed; 1 (OK or the alert), 2
// (Cancel), -1 (a command the list prompt does not take).
int16_t GETDIALOGBUTTON();
// The number of entries the last list prompt wrote into its array (0 after
// Cancel).
int16_t GETDIALOGENTRYCOUNT();
// The text prompt at (x, y), limited to maximum - 1 characters (maximum at
// most 256); the text goes into buffer, which must hold maximum bytes. -1
// without a dialog when maximum is 0 or less, else the button.
int16_t GETUSERSTRING(int16_t y, int16_t x, int16_t maximum, const char* title,
                      const char* prompt, char* buffer);
// The list prompt: up to maximum entries of at most 31 characters; OK writes
// them into entries, 32 bytes each, padded with NULs (the array must hold
// maximum * 32 bytes); Cancel leaves it alone. -1 without a dialog when
// maximum is 0 or less, else the button.
int16_t GETUSERSTRINGCOL(int16_t y, int16_t x, int16_t maximum, const char* title,
                         const char* prompt, char* entries);
// The alert at (x, y): answers the button (1).
int16_t SHOWALERT(int16_t y, int16_t x, const char* title, const char* text);
// A top-level window with exactly that title, else 0.
int16_t FINDWINDOWBYTITLE(const char* title);
// The window that owns the active window, or the active window itself; 0
// when none is active.
int16_t FINDCURRENTPARENTWND();
// The position that centres the window on the screen: 1, or 0 (nothing
// written) when an out pointer is null.
int16_t CENTERWNDINSCREEN(int16_t window, int16_t* x, int16_t* y);
}
