// Cut, copy and paste of cells. The clipboard carries a selection as plain
// text, one row of cells per line and a tab between cells, so cells go to
// and come from other programs (spreadsheets, text editors) as cells. The
// interpreter writes and reads the text; the window layer owns the
// clipboard and hands the data system a small service for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CQvDataSheet;

namespace vexo::datasys {

// What the data system needs of the clipboard and the desktop; the data sheet
// editor binds it when it starts and unbinds it when it stops.
struct DSClipboardService {
  // Replaces the clipboard's whole contents with the text; false when the
  // clipboard cannot be written.
  bool (*putText)(const std::string& text);
  // The clipboard's text; false when it holds none.
  bool (*getText)(std::string& text);
  // Whether the Shift key is held now.
  bool (*shiftHeld)();
  // The wait cursor, on and off.
  void (*wait)(bool on);
  // Adds the bytes under a format registered by name to what the clipboard
  // holds now; false when it cannot be written.
  bool (*addData)(const char* format, const std::string& bytes);
  // The bytes of a format registered by name; false when it holds none.
  bool (*getData)(const char* format, std::string& bytes);
};
// Null unbinds. The service must outlive its binding.
void DSBindClipboardService(const DSClipboardService* service);

// A copy larger than this puts nothing on the clipboard.
inline constexpr size_t kClipboardMaxBytes = 0xFF0000;

// The bound service's addData and getData; false without a service.
bool DSAddClipboardData(const char* format, const std::string& bytes);
bool DSGetClipboardData(const char* format, std::string& bytes);

}  // namespace vexo::datasys

// Reads delimited text into the sheet through the interpreter (delimiters
// null or empty: tab). With Shift held the first line is taken as column
// names. 1 on success, 0 when it failed (reported).
int16_t ReadClipboardTextIntoSheet(CQvDataSheet* sheet, const std::string& text,
                                   const char* delimiters);
// The same reader with its column-name setting given: names > 0 while Shift
// is held, the caller's own value otherwise.
int16_t ReadTextIntoSheet(CQvDataSheet* sheet, const std::string& text, const char* delimiters,
                          int32_t plainNames);
// Creates a hot link from the clipboard's "Link" data into the current data
// sheet: at its selection, sized to the linked item; failures are reported.
void PasteDDELink();
// Copies every cell of the source into the target with its first cell at
// (firstColumn, firstRow); 0 in either: the target's current cell. mode 1
// overwrites the cells the block covers; 0 inserts them, moving the target
// columns' cells from that row down. Nonzero on success.
int16_t CopyDataSheetBlock(CQvDataSheet* source, CQvDataSheet* target, int16_t mode,
                           int16_t firstColumn, int32_t firstRow);
