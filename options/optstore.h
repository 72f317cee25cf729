// The option store and the option service: every option's current value as
// text, one process-wide map from option id to text. Other modules read
// options only through GetOptionString and GetOptionInt and write them only
// through SetOptionString; every write passes the option's check, and a
// refused text changes nothing. Ids below 4000 are never options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CQvAttrValue;

// The text of the option: its stored value, else its descriptor's default.
// 0 for ids below 4000 (the string is left as it was).
int16_t GetOptionString(uint16_t id, std::string& text);
// The option read as a whole number. 0 (and 0 stored) when the text is
// empty, starts with the byte 1 or is no whole number.
int16_t GetOptionInt(uint16_t id, int16_t* value);
// Checks the text and stores it when it passes (paths lose a trailing '/';
// a failed check reports the paths' and the snap size's messages). 0 when
// refused: the stored value stays as it was.
int16_t SetOptionString(uint16_t id, const char* text);
// As SetOptionString for a text the caller hands over.
int16_t ValidateAndStoreOption(uint16_t id, std::string text);
// The stored text, a copy; none for ids below 4000 and options never stored.
std::optional<std::string> GetStoredOptionText(uint16_t id);
// Sets a framework value from its option's text; 1 when both steps worked.
int16_t LoadOptionValue(CQvAttrValue* value);
// Stores a framework value's text as its option; 1 when both steps worked.
int16_t StoreOptionValue(CQvAttrValue* value);
// Forgets every stored text.
void FreeOptionStore();

// The stored (id, text) pairs in id order, the order of the options file.
std::vector<std::pair<uint16_t, std::string>> GetStoredOptions();

// Path options: the five directories (utility, graph sheets, data sheets,
// scripts, projects).
bool IsPathOption(uint16_t id);

// What other layers are told when options change: the snap size goes to the
// active view of the main window (when there is one), the tool-tip options
// to the tool-tip layer. The application shell binds these at start-up; a
// null entry is skipped.
class CQvObject;
struct QvOptionListeners {
  // Sends a registered message to the active view; 0 when there is none.
  int (*sendToActiveView)(unsigned message, uintptr_t wParam, intptr_t lParam);
  void (*enableToolTips)(int16_t on);
  void (*setToolTipDelay)(int16_t milliseconds);
  // Sends a registered message to the window of the document's first view;
  // 0 when it has none.
  int (*sendToDocumentView)(CQvObject* document, unsigned message, uintptr_t wParam,
                            intptr_t lParam);
};
// The listeners bound now; null before the program binds them.
const QvOptionListeners* QvGetOptionListeners();
void QvBindOptionListeners(const QvOptionListeners* listeners);

// The registered number of SETSNAPTOGRIDSIZE.
unsigned GetSnapToGridMessage();
