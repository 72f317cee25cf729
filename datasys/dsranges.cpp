/*
 * Defines the limits and word lists that command arguments are checked against, and hands them to
 * the command framework while the library loads. Each range or list is a constant; the
 * registrations table pairs its address with a kind tag and the name it is registered under. An
 * initialiser at the end walks that table once, in order. Nothing here is called by hand, and the
 * data is reached through the extern declarations or by registered name.
 */
#include "dsranges.h"

#include <cfloat>

namespace vexo::datasys::ranges {

// Bounds are written lower, then upper. The header's extern declarations give these constants
// external linkage; without that include they would be private to this source and the descriptors
// could not link to them.
const QV_RANGE_DATA decimalPlacesRange = {0, 7};
const QV_RANGE_DATA colWidthRange = {0, 31};
// FLT_MAX leaves the count without a practical upper limit; rowLengthRange does the same.
const QV_RANGE_DATA dsNumColsRange = {1, FLT_MAX};
const QV_RANGE_DATA dsExportLineLengthRange = {1, 999};
const QV_RANGE_DATA rowLengthRange = {1, FLT_MAX};
// Holds the same numbers as confIntRangeDflt and unitIntervalRange, but each is its own object
// under its own name, so a change to one does not reach the others.
const QV_RANGE_DATA confidenceBoundsRange = {0, 1};
// Separate from regressPolyOrderRange further down, which ends at 88.
const QV_RANGE_DATA regressionOrderRange = {1, 81};
const QV_RANGE_DATA confIntRangeDflt = {0, 1};
// Zero lies within this range and the next, whereas row and column counts start at 1.
const QV_RANGE_DATA numUndoRange = {0, 20};
const QV_RANGE_DATA numHistoryEntries = {0, 500};
const QV_RANGE_DATA unitIntervalRange = {0, 1};
const QV_RANGE_DATA fontSizeRange = {2, 127};
const QV_RANGE_DATA rowHeightRange = {2, 72};
namespace { const char* const colObjJustifListItems[] = {"Left", "Center", "Right"}; }
// Both counts equal the number of items and are written by hand, here and in the lists below, so
// adding a word means raising both.
const QV_CHOICE_LIST colObjJustifList = {3, 3, colObjJustifListItems, nullptr};
namespace { const char* const defaultColTypeListItems[] = {"Numeric", "Character"}; }
namespace { const int16_t defaultColTypeListValues[] = {70, 83}; }
// Items and values run in parallel: Numeric goes with 70, Character with 83. Reordering one array
// means reordering the other.
const QV_CHOICE_LIST defaultColTypeList = {2, 2, defaultColTypeListItems, defaultColTypeListValues};
namespace { const char* const colFloatFormatTypeListItems[] = {"Mixed", "Decimal", "Scientific", "Currency", "Financial"}; }
// Positions do not carry over between the format lists: Mixed comes first here but sixth in
// colWidthFormatTypeList and colFormatTypeList.
const QV_CHOICE_LIST colFloatFormatTypeList = {5, 5, colFloatFormatTypeListItems, nullptr};
namespace { const char* const colWidthFormatTypeListItems[] = {"Character", "Decimal", "Scientific", "Currency", "Financial", "Mixed", "As Is"}; }
// The first six items match colFormatTypeList in order, and "As Is" is added at the end, so a
// shared position names the same format in both.
const QV_CHOICE_LIST colWidthFormatTypeList = {7, 7, colWidthFormatTypeListItems, nullptr};
namespace { const char* const colJustifListItems[] = {"Left", "Center", "Right"}; }
const QV_CHOICE_LIST colJustifList = {3, 3, colJustifListItems, nullptr};
namespace { const char* const colFormatTypeListItems[] = {"Character", "Decimal", "Scientific", "Currency", "Financial", "Mixed"}; }
const QV_CHOICE_LIST colFormatTypeList = {6, 6, colFormatTypeListItems, nullptr};
namespace { const char* const exportDelimiterListItems[] = {",", " ", "/t", "User-defined"}; }
const QV_CHOICE_LIST exportDelimiterList = {4, 4, exportDelimiterListItems, nullptr};
namespace { const char* const freqOutputTypeListItems[] = {"Frequencies", "Counts", "Densities", "Percents"}; }
const QV_CHOICE_LIST freqOutputTypeList = {4, 4, freqOutputTypeListItems, nullptr};
namespace { const char* const curveTypeListItems[] = {"Linear", "Polynomial", "Log base 10", "Log base e", "Exponential", "Power"}; }
const QV_CHOICE_LIST curveTypeList = {6, 6, curveTypeListItems, nullptr};
// The four types of old, then the other programs' files that Import names.
namespace { const char* const importFileTypeListItems[] = {"ASCII", "FASCII", "dBASE", "LOTUS", "Excel", "QuattroPro", "Paradox", "Systat", "SPSS", "SPLUS", "STATA", "SAS", "Gauss"}; }
// Four old types plus nine later ones make 13. Appending at the end keeps the positions of the
// earlier names.
const QV_CHOICE_LIST importFileTypeList = {13, 13, importFileTypeListItems, nullptr};
namespace { const char* const fillFnNameListItems[] = {"Sequence", "Missings", "Randuniform", "Randnormal"}; }
const QV_CHOICE_LIST fillFnNameList = {4, 4, fillFnNameListItems, nullptr};
namespace { const char* const defaultAutoListItems[] = {"Auto"}; }
const QV_CHOICE_LIST defaultAutoList = {1, 1, defaultAutoListItems, nullptr};
namespace { const char* const shareViolationListItems[] = {"Prompt w/ dialog", "No prompt-w/ error", "No prompt-w/o error", "No prompt-cont. w/ warning", "No prompt-cont. w/o warning"}; }
const QV_CHOICE_LIST shareViolationList = {5, 5, shareViolationListItems, nullptr};
namespace { const char* const exportDestinationListItems[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "File"}; }
const QV_CHOICE_LIST exportDestinationList = {6, 6, exportDestinationListItems, nullptr};
// Ranges and lists mix from here on because the definitions follow the order of the registrations
// table, which makes the two easy to compare.
const QV_RANGE_DATA bitmapResRange = {32, 512};
const QV_RANGE_DATA regressPolyOrderRange = {1, 88};
namespace { const char* const fillLengthListItems[] = {"Longest Column"}; }
namespace { const int16_t fillLengthListValues[] = {-1}; }
// The single item carries -1, a value no real length can have, so it cannot be confused with a row
// count.
const QV_CHOICE_LIST fillLengthList = {1, 1, fillLengthListItems, fillLengthListValues};
namespace { const char* const colorBitsListItems[] = {"Monochrome", "16", "256", "24 Bit"}; }
// The items are texts, even those that look like numbers: "256" is the third entry, not the value
// 256.
const QV_CHOICE_LIST colorBitsList = {4, 4, colorBitsListItems, nullptr};
namespace { const char* const showWindowListItems[] = {"Normal", "Maximized", "Minimized", "FullScreen"}; }
const QV_CHOICE_LIST showWindowList = {4, 4, showWindowListItems, nullptr};
namespace { const char* const regPredValListItems[] = {"Data", "Sequence", "None"}; }
// A further list needs its definition, an extern line in the header, a table entry, and a larger
// array size both there and here.
const QV_CHOICE_LIST regPredValList = {3, 3, regPredValListItems, nullptr};

// The records and holders stay where they are for the library's life: the
// framework keeps pointers to both.
Registration registrations[33] = {
    {{QV_RANGE_KIND_RANGE, &decimalPlacesRange, "decimalPlacesRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &colWidthRange, "colWidthRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &dsNumColsRange, "dsNumColsRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &dsExportLineLengthRange, "dsExportLineLengthRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &rowLengthRange, "rowLengthRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &confidenceBoundsRange, "confidenceBoundsRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &regressionOrderRange, "regressionOrderRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &confIntRangeDflt, "confIntRangeDflt"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &numUndoRange, "numUndoRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &numHistoryEntries, "numHistoryEntries"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &unitIntervalRange, "unitIntervalRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &fontSizeRange, "fontSizeRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &rowHeightRange, "rowHeightRange"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &colObjJustifList, "colObjJustifList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &defaultColTypeList, "defaultColTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &colFloatFormatTypeList, "colFloatFormatTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &colWidthFormatTypeList, "colWidthFormatTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &colJustifList, "colJustifList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &colFormatTypeList, "colFormatTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &exportDelimiterList, "exportDelimiterList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &freqOutputTypeList, "freqOutputTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &curveTypeList, "curveTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &importFileTypeList, "importFileTypeList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &fillFnNameList, "fillFnNameList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &defaultAutoList, "defaultAutoList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &shareViolationList, "shareViolationList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &exportDestinationList, "exportDestinationList"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &bitmapResRange, "bitmapResRange"}, {nullptr}},
    {{QV_RANGE_KIND_RANGE, &regressPolyOrderRange, "regressPolyOrderRange"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &fillLengthList, "fillLengthList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &colorBitsList, "colorBitsList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &showWindowList, "showWindowList"}, {nullptr}},
    {{QV_RANGE_KIND_LIST, &regPredValList, "regPredValList"}, {nullptr}},
};

namespace {

// Registered at load, before any start-up of the data system, so that the
// framework can check values against them from the first command on.
const bool registered = [] {
  // The reference matters: a copy would hand the framework the address of a loop variable that is
  // gone after the pass. The loop covers the full array size, so a size larger than the number of
  // entries would register zeroed records too.
  for (Registration& r : registrations) QvRegisterValueRange(&r.record, &r.holder);
  // The result merely gives the constant something to hold; the loop is what has to run. The table
  // is defined above in the same source, so it is ready by then.
  return true;
}();

}  // namespace
}  // namespace vexo::datasys::ranges
