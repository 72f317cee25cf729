/*
 * Static data describing the application's options, with the lookup and registration code that
 * serves it. Each option is a row in one table, and a row may point to a numeric range, a choice
 * list or a list of member ids, so pages and groups form a tree by id rather than by pointer.
 * FindOptionDescriptor turns an id into its row by plain subtraction, which ties row order to id
 * order. Separately, the numeric ranges and the choice lists defined here are copied from a source
 * table into writable records. RegisterOptionRanges hands these to the value system under their
 * names, and UnregisterOptionRanges takes them back in reverse order.
 */
#include "optdesc.h"

#include <cfloat>

namespace vexo::options {

// Each range is a pair of floats, lower limit first, even where the option holds an integer. An
// option's default has to lie inside its range: Precision (4133) starts at 2 and may go from 0 to
// 7.
const QV_RANGE_DATA decimalPlacesRange = {0.0f, 7.0f};
// Used by the Width option (4132), whose default of 10 lies between 4 and 31.
const QV_RANGE_DATA colWidthRange = {4.0f, 31.0f};
// FLT_MAX, the largest finite float, leaves the upper side without a practical limit, so only the
// minimum of 1 has any effect. No option row points to this range; it leaves this code through
// registration.
const QV_RANGE_DATA dsNumColsRange = {1.0f, FLT_MAX};
// Limits LineLength (4142) in the export group, where the default is 80.
const QV_RANGE_DATA dsExportLineLengthRange = {1.0f, 999.0f};
// Has the same limits as dsNumColsRange but is a separate object, because each range is registered
// under its own name and in its own slot.
const QV_RANGE_DATA rowLengthRange = {1.0f, FLT_MAX};
// This range, confIntRangeDflt and unitIntervalRange all span 0 to 1. They stay three objects
// since they are registered under three names, so a change to one does not carry over to the
// others.
const QV_RANGE_DATA confidenceBoundsRange = {0.0f, 1.0f};
// Not tied to an option row; it is available only through its registration as slot 6.
const QV_RANGE_DATA regressionOrderRange = {1.0f, 81.0f};
const QV_RANGE_DATA confIntRangeDflt = {0.0f, 1.0f};
// Limits NumberOfUndos (4111), which defaults to 10. The lower limit of 0 is a valid setting, so
// code reading the option has to cope with zero.
const QV_RANGE_DATA numUndoRange = {0.0f, 20.0f};
// Limits NumHistEntries (4112), default 500. Unlike its neighbours the name does not end in Range,
// and the registered name repeats that spelling.
const QV_RANGE_DATA numHistoryEntries = {0.0f, 20000.0f};
// Used by OutputWinSize (4105), whose default ".2" is a fraction between 0 and 1 and not a count
// of pixels or lines.
const QV_RANGE_DATA unitIntervalRange = {0.0f, 1.0f};
const QV_RANGE_DATA fontSizeRange = {2.0f, 127.0f};
// Limits the tool tip delay (4154), default 500. The minimum is 1, so a delay of zero is outside
// the range; switching the tips off is a separate option, 4153.
const QV_RANGE_DATA ToolTipsIntervalRange = {1.0f, 10000.0f};

namespace {
// The words run parallel to the letters in kColJustif: position 0 is Left and L, 1 is Center and
// C, 2 is Right and R. Keep both arrays in the same order if a position is to mean the same thing
// in each.
const char* const kColObjJustif[] = {"Left", "Center", "Right"};
// These words do not share positions with kColFormatType, which has one more entry at the front.
// Decimal is position 0 here while D is position 1 there, so an index taken from one list must not
// be used in the other.
const char* const kColFloatFormatType[] = {"Decimal", "Scientific", "Currency", "Financial",
                                           "Mixed"};
// Letter form used by option 4130, whose default is therefore "R"; option 4131 has the same name
// but uses the words and defaults to "Right".
const char* const kColJustif[] = {"L", "C", "R"};
// Six entries against the five words above. After the leading "C", the letters D, S, $, F and M
// follow the order of Decimal, Scientific, Currency, Financial and Mixed, each one place later.
const char* const kColFormatType[] = {"C", "D", "S", "$", "F", "M"};
// The first text prompts and the other four do not. Those four form two pairs, one ending in an
// error and one continuing, each with and without a message. Inserting a text in the middle would
// shift the positions of the ones after it.
const char* const kShareViolation[] = {"Prompt w/ dialog", "No prompt-w/ error",
                                       "No prompt-w/o error", "No prompt-cont. w/ warning",
                                       "No prompt-cont. w/o warning"};
}  // namespace

// Both leading numbers equal the length of the text array in each of these lists. They are written
// by hand, so adding a text means raising both; a number larger than the array would let a reader
// run past its end.
const QV_CHOICE_LIST colObjJustifList = {3, 3, kColObjJustif, nullptr};
const QV_CHOICE_LIST colFloatFormatTypeList = {5, 5, kColFloatFormatType, nullptr};
const QV_CHOICE_LIST colJustifList = {3, 3, kColJustif, nullptr};
// The count is 6 and not 5 because of the extra leading "C" in the letter array.
const QV_CHOICE_LIST colFormatTypeList = {6, 6, kColFormatType, nullptr};
// Supplies the choices of the ShareViolations option (4125).
const QV_CHOICE_LIST shareViolationList = {5, 5, kShareViolation, nullptr};

}  // namespace vexo::options

using namespace vexo::options;

namespace {

// Group and page members, in display order.
const uint16_t kMemberIds4002[] = {4003, 4004};
// The number in the names ties a list to its row: kMembers4002 belongs to the descriptor with id
// 4002. The count has to match the id array by hand, since the array decays to a pointer and its
// length is lost. Members are named by id, so each id must also have a row in QvOptionDescriptors.
const QV_MEMBER_LIST kMembers4002 = {2, kMemberIds4002};
const uint16_t kMemberIds4012[] = {4139, 4140, 4141, 4142};
const QV_MEMBER_LIST kMembers4012 = {4, kMemberIds4012};
const uint16_t kMemberIds4013[] = {4018, 4019};
const QV_MEMBER_LIST kMembers4013 = {2, kMemberIds4013};
const uint16_t kMemberIds4014[] = {4020, 4021};
const QV_MEMBER_LIST kMembers4014 = {2, kMemberIds4014};
// The id blocks cross over here: the pie and area group 4015 takes 4025 to 4027, while the
// standard bars group 4016 takes 4022 to 4024. This agrees with the rows, where 4025 is
// CyclePieFillPatt and 4022 is CycleStdBarFillPatt, so the lists must not be sorted into id order.
const uint16_t kMemberIds4015[] = {4025, 4026, 4027};
const QV_MEMBER_LIST kMembers4015 = {3, kMemberIds4015};
const uint16_t kMemberIds4016[] = {4022, 4023, 4024};
const QV_MEMBER_LIST kMembers4016 = {3, kMemberIds4016};
const uint16_t kMemberIds4017[] = {4028, 4029, 4030};
const QV_MEMBER_LIST kMembers4017 = {3, kMemberIds4017};
// The four lists from 4113 to 4116 have the same shape: a history option followed by an undo
// option. The options in them share the names SaveToHistory and SaveToUndo, so only the id tells
// which group a setting belongs to.
const uint16_t kMemberIds4113[] = {4117, 4118};
const QV_MEMBER_LIST kMembers4113 = {2, kMemberIds4113};
const uint16_t kMemberIds4114[] = {4119, 4120};
const QV_MEMBER_LIST kMembers4114 = {2, kMemberIds4114};
const uint16_t kMemberIds4115[] = {4121, 4122};
const QV_MEMBER_LIST kMembers4115 = {2, kMemberIds4115};
const uint16_t kMemberIds4116[] = {4123, 4124};
const QV_MEMBER_LIST kMembers4116 = {2, kMemberIds4116};
// A page with a single option, AutoloadDS. The list form is still needed, because the row of a
// page points to a QV_MEMBER_LIST and not to an id.
const uint16_t kMemberIds4126[] = {4010};
const QV_MEMBER_LIST kMembers4126 = {1, kMemberIds4126};
const uint16_t kMemberIds4127[] = {4149, 4150, 4151};
const QV_MEMBER_LIST kMembers4127 = {3, kMemberIds4127};
// The members of this page are groups, not options, so whoever walks the tree has to descend
// twice. For example, page 4143 leads to group 4013, which leads to options 4018 and 4019. The
// five groups hold 2 + 2 + 3 + 3 + 3 = 13 options in all.
const uint16_t kMemberIds4143[] = {4013, 4014, 4015, 4016, 4017};
const QV_MEMBER_LIST kMembers4143 = {5, kMemberIds4143};
// The styles 4041 to 4050 come before the colors 4031 to 4040, although their ids are higher. List
// order decides the display and id order decides the place in the descriptor table, so the two can
// differ freely.
const uint16_t kMemberIds4144[] = {4041, 4042, 4043, 4044, 4045, 4046, 4047, 4048, 4049, 4050, 4031, 4032, 4033, 4034, 4035, 4036, 4037, 4038, 4039, 4040};
const QV_MEMBER_LIST kMembers4144 = {20, kMemberIds4144};
// Styles first again: 4061 to 4070, then the colors 4051 to 4060.
const uint16_t kMemberIds4145[] = {4061, 4062, 4063, 4064, 4065, 4066, 4067, 4068, 4069, 4070, 4051, 4052, 4053, 4054, 4055, 4056, 4057, 4058, 4059, 4060};
const QV_MEMBER_LIST kMembers4145 = {20, kMemberIds4145};
// Here display order and id order agree: ten fill patterns, 4071 to 4080, followed by their ten
// pattern colors, 4081 to 4090. The fill colors have a page of their own, 4147.
const uint16_t kMemberIds4146[] = {4071, 4072, 4073, 4074, 4075, 4076, 4077, 4078, 4079, 4080, 4081, 4082, 4083, 4084, 4085, 4086, 4087, 4088, 4089, 4090};
const QV_MEMBER_LIST kMembers4146 = {20, kMemberIds4146};
const uint16_t kMemberIds4147[] = {4091, 4092, 4093, 4094, 4095, 4096, 4097, 4098, 4099, 4100};
const QV_MEMBER_LIST kMembers4147 = {10, kMemberIds4147};
const uint16_t kMemberIds4161[] = {4158};
const QV_MEMBER_LIST kMembers4161 = {1, kMemberIds4161};
const uint16_t kMemberIds4162[] = {4155, 4156};
const QV_MEMBER_LIST kMembers4162 = {2, kMemberIds4162};
// Mixes an option with groups: 4160 is a plain check option, while 4161 and 4162 are groups that
// lead on to 4158 and to 4155 and 4156. Code that walks a member list therefore has to look at
// each member's row to know whether to descend.
const uint16_t kMemberIds4163[] = {4160, 4161, 4162};
const QV_MEMBER_LIST kMembers4163 = {3, kMemberIds4163};

}  // namespace

// One row per id, from 4000 to 4163 without a gap, then an end marker; FindOptionDescriptor
// depends on this, so a new option goes at the end and not in the middle. That makes 164 rows plus
// one: too small a QV_OPTION_COUNT fails to compile, while too large a one leaves zeroed rows
// after the marker. Defaults are text whatever the value type. Names are not unique (FormatType
// occurs three times) and may be empty, so the id is the key. In a label, & marks the shortcut
// character, hence "1&0" for the tenth entry.
const QV_ATTR_DESCRIPTOR QvOptionDescriptors[QV_OPTION_COUNT + 1] = {
    {4000, "StatusBar", "1", 116, 0, 2, 0, 0, nullptr, "&Status Bar", 2, "", &CQvIntValue::classCQvIntValue},  // StatusBar
    {4001, "SaveWindowPos", "1", 116, 0, 2, 0, 0, nullptr, "Save &Window Positions", 2, "", &CQvIntValue::classCQvIntValue},  // SaveWindowPos
    {4002, "", "", 0, 1, 0, 2, 0, &kMembers4002, "&Toolbars", 0, "", &CQvNameValue::classCQvNameValue},  // ToolbarsGroup
    {4003, "StandardToolbar", "1", 116, 0, 2, 0, 0, nullptr, "St&andard", 2, "", &CQvIntValue::classCQvIntValue},  // StandardToolbar
    {4004, "SpecialToolbar", "1", 116, 0, 2, 0, 0, nullptr, "S&pecial", 2, "", &CQvIntValue::classCQvIntValue},  // SpecialToolbar
    {4005, "SavePosTabPage", "1", 116, 0, 2, 0, 0, nullptr, "Save Position in Ta&bbed Pages", 2, "", &CQvIntValue::classCQvIntValue},  // SavePosTabPage
    {4006, "UtilityPath", "", 1403, 16384, 0, 0, 0, nullptr, "&Utility:", 4, "", &CQvTextValue::classCQvTextValue},  // UtilityPath
    {4007, "GraphSheetPath", "", 1403, 16384, 0, 0, 0, nullptr, "&Graph Sheet:", 4, "", &CQvTextValue::classCQvTextValue},  // GraphSheetPath
    {4008, "DataSheetPath", "", 1403, 16384, 0, 0, 0, nullptr, "&Data Sheet:", 4, "", &CQvTextValue::classCQvTextValue},  // DataSheetPath
    {4009, "ScriptPath", "", 1403, 16384, 0, 0, 0, nullptr, "&Script:", 4, "", &CQvTextValue::classCQvTextValue},  // ScriptPath
    {4010, "AutoloadDS", "1", 116, 0, 2, 0, 0, nullptr, "Aut&oload Data Sheets", 2, "", &CQvIntValue::classCQvIntValue},  // AutoloadDS
    {4011, "DefaultDS", "DEFAULT.ZYD", 1403, 16384, 0, 1280, 0, nullptr, "Defau&lt Data Sheet:", 4, "", &CQvTextValue::classCQvTextValue},  // DefaultDS
    {4012, "", "", 0, 1, 0, 2, 0, &kMembers4012, "Export Options", 0, "", &CQvNameValue::classCQvNameValue},  // ExportOptionsGroup
    {4013, "", "", 0, 1, 0, 2, 0, &kMembers4013, "Line Auto Change", 0, "", &CQvNameValue::classCQvNameValue},  // LineAutoChangeGroup
    {4014, "", "", 0, 1, 0, 2, 0, &kMembers4014, "Symbol Auto Change", 0, "", &CQvNameValue::classCQvNameValue},  // SymbolAutoChangeGroup
    {4015, "", "", 0, 1, 0, 2, 0, &kMembers4015, "Pie and Area Auto Change", 0, "", &CQvNameValue::classCQvNameValue},  // PieAreaAutoChangeGroup
    {4016, "", "", 0, 1, 0, 2, 0, &kMembers4016, "Standard Bars Auto Change", 0, "", &CQvNameValue::classCQvNameValue},  // StdBarsAutoChangeGroup
    {4017, "", "", 0, 1, 0, 2, 0, &kMembers4017, "Grouped Bars Auto Change", 0, "", &CQvNameValue::classCQvNameValue},  // GroupedBarsAutoChangeGroup
    {4018, "CycleLnStyle", "1", 116, 0, 2, 0, 0, nullptr, "Line &Style", 2, "", &CQvIntValue::classCQvIntValue},  // CycleLnStyle
    {4019, "CycleLnColor", "1", 116, 0, 2, 0, 0, nullptr, "Line &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CycleLnColor
    {4020, "CycleSymStyle", "1", 116, 0, 2, 0, 0, nullptr, "Symbol &Style", 2, "", &CQvIntValue::classCQvIntValue},  // CycleSymStyle
    {4021, "CycleSymColor", "1", 116, 0, 2, 0, 0, nullptr, "Symbol &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CycleSymColor
    {4022, "CycleStdBarFillPatt", "0", 116, 0, 2, 0, 0, nullptr, "Fill &Pattern", 2, "", &CQvIntValue::classCQvIntValue},  // CycleStdBarFillPatt
    {4023, "CycleStdBarPattColor", "0", 116, 0, 2, 0, 0, nullptr, "Pattern &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CycleStdBarPattColor
    {4024, "CycleStdFillColor", "0", 116, 0, 2, 0, 0, nullptr, "Fill &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CycleStdFillColor
    {4025, "CyclePieFillPatt", "0", 116, 0, 2, 0, 0, nullptr, "Fill &Pattern", 2, "", &CQvIntValue::classCQvIntValue},  // CyclePieFillPatt
    {4026, "CyclePiePattColor", "0", 116, 0, 2, 0, 0, nullptr, "Pattern &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CyclePiePattColor
    {4027, "CyclePieFillColor", "1", 116, 0, 2, 0, 0, nullptr, "Fill &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CyclePieFillColor
    {4028, "CycleGrpBarFillPatt", "0", 116, 0, 2, 0, 0, nullptr, "Fill &Pattern", 2, "", &CQvIntValue::classCQvIntValue},  // CycleGrpBarFillPatt
    {4029, "CycleGrpBarPattColor", "0", 116, 0, 2, 0, 0, nullptr, "Pattern &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CycleGrpBarPattColor
    {4030, "CycleGrpFillColor", "1", 116, 0, 2, 0, 0, nullptr, "Fill &Color", 2, "", &CQvIntValue::classCQvIntValue},  // CycleGrpFillColor
    {4031, "CycleLnColor1", "Red", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &1:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor1
    {4032, "CycleLnColor2", "Blue", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &2:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor2
    {4033, "CycleLnColor3", "Magenta", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &3:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor3
    {4034, "CycleLnColor4", "Cyan", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &4:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor4
    {4035, "CycleLnColor5", "Red", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &5:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor5
    {4036, "CycleLnColor6", "Dark Gray", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &6:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor6
    {4037, "CycleLnColor7", "Green", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &7:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor7
    {4038, "CycleLnColor8", "Brown", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &8:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor8
    {4039, "CycleLnColor9", "Lt Magenta", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color &9:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor9
    {4040, "CycleLnColor10", "Cyan", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Line Color 1&0:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleLnColor10
    {4041, "CycleLnStyle1", "Solid", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &1:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle1
    {4042, "CycleLnStyle2", "Dots", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &2:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle2
    {4043, "CycleLnStyle3", "Dot Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &3:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle3
    {4044, "CycleLnStyle4", "Short Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &4:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle4
    {4045, "CycleLnStyle5", "Long Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &5:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle5
    {4046, "CycleLnStyle6", "Dot Dot Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &6:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle6
    {4047, "CycleLnStyle7", "Alt Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &7:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle7
    {4048, "CycleLnStyle8", "Med Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &8:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle8
    {4049, "CycleLnStyle9", "Tiny Dash", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style &9:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle9
    {4050, "CycleLnStyle10", "Solid", 1331, 2, 0, 4, 0, &QV_LINESTYLE_LIST, "Line Style 1&0:", 16, "", QV_LINESTYLE_VALUE_TYPE},  // CycleLnStyle10
    {4051, "CycleSymColor1", "Blue", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &1:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor1
    {4052, "CycleSymColor2", "Lt Magenta", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &2:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor2
    {4053, "CycleSymColor3", "Red", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &3:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor3
    {4054, "CycleSymColor4", "Dark Gray", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &4:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor4
    {4055, "CycleSymColor5", "Lt Red", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &5:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor5
    {4056, "CycleSymColor6", "Bright White", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &6:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor6
    {4057, "CycleSymColor7", "Green", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &7:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor7
    {4058, "CycleSymColor8", "Brown", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &8:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor8
    {4059, "CycleSymColor9", "Lt Magenta", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color &9:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor9
    {4060, "CycleSymColor10", "Lt Blue", 1330, 2, 0, 4, 0, &QV_COLOR_LIST, "Symbol Color 1&0:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleSymColor10
    {4061, "CycleSymStyle1", "Circle, Solid", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &1:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle1
    {4062, "CycleSymStyle2", "Triangle, Up, Solid", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &2:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle2
    {4063, "CycleSymStyle3", "Box, Solid", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &3:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle3
    {4064, "CycleSymStyle4", "Diamond, Solid", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &4:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle4
    {4065, "CycleSymStyle5", "Triangle, Dn, Solid", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &5:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle5
    {4066, "CycleSymStyle6", "Circle, Empty", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &6:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle6
    {4067, "CycleSymStyle7", "Triangle, Up, Empty", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &7:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle7
    {4068, "CycleSymStyle8", "Box, Empty", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &8:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle8
    {4069, "CycleSymStyle9", "Diamond, Empty", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style &9:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle9
    {4070, "CycleSymStyle10", "Triangle, Dn, Empty", 121, 2, 0, 4, 0, &QV_SYMBOL_LIST, "Symbol Style 1&0:", 19, "", &CQvChoiceValue::classCQvChoiceValue},  // CycleSymStyle10
    {4071, "CycleFillPatt1", "Empty", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &1:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt1
    {4072, "CycleFillPatt2", "xxx", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &2:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt2
    {4073, "CycleFillPatt3", ":::", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &3:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt3
    {4074, "CycleFillPatt4", "/ /", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &4:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt4
    {4075, "CycleFillPatt5", "\\\\", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &5:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt5
    {4076, "CycleFillPatt6", "X X", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &6:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt6
    {4077, "CycleFillPatt7", "///", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &7:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt7
    {4078, "CycleFillPatt8", "|||", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &8:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt8
    {4079, "CycleFillPatt9", "===", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern &9:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt9
    {4080, "CycleFillPatt10", "| |", 1062, 2, 0, 4, 0, &QV_FILLPATTERN_LIST, "Fill Pattern 1&0:", 17, "", QV_FILLPATTERN_VALUE_TYPE},  // CycleFillPatt10
    {4081, "CyclePattColor1", "Black", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &1:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor1
    {4082, "CyclePattColor2", "Blue", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &2:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor2
    {4083, "CyclePattColor3", "White", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &3:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor3
    {4084, "CyclePattColor4", "Magenta", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &4:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor4
    {4085, "CyclePattColor5", "Bright White", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &5:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor5
    {4086, "CyclePattColor6", "Blue", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &6:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor6
    {4087, "CyclePattColor7", "Black", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &7:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor7
    {4088, "CyclePattColor8", "Black", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &8:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor8
    {4089, "CyclePattColor9", "Blue", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color &9:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor9
    {4090, "CyclePattColor10", "White", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Pattern Color 1&0:", 15, "", QV_COLOR_VALUE_TYPE},  // CyclePattColor10
    {4091, "CycleFillColor1", "Lt Blue", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &1:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor1
    {4092, "CycleFillColor2", "Lt Magenta", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &2:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor2
    {4093, "CycleFillColor3", "Yellow", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &3:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor3
    {4094, "CycleFillColor4", "Lt Cyan", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &4:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor4
    {4095, "CycleFillColor5", "Magenta", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &5:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor5
    {4096, "CycleFillColor6", "Cyan", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &6:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor6
    {4097, "CycleFillColor7", "Blue", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &7:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor7
    {4098, "CycleFillColor8", "White", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &8:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor8
    {4099, "CycleFillColor9", "Lt Blue", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color &9:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor9
    {4100, "CycleFillColor10", "Lt Magenta", 1061, 2, 0, 4, 0, &QV_COLOR_LIST, "Fill Color 1&0:", 15, "", QV_COLOR_VALUE_TYPE},  // CycleFillColor10
    {4101, "DefaultGS", "DEFAULT.ZYG", 1403, 0, 1, 0, 0, nullptr, "Default &Graph Sheet:", 4, "", &CQvTextValue::classCQvTextValue},  // DefaultGS
    {4102, "TreatWarnings", "0", 116, 0, 2, 0, 0, nullptr, "Treat &Warnings as Errors", 2, "", &CQvIntValue::classCQvIntValue},  // TreatWarnings
    {4103, "CaseSen", "1", 116, 0, 2, 0, 0, nullptr, "Case &Sensitivity", 2, "", &CQvIntValue::classCQvIntValue},  // CaseSen
    {4104, "MinScriptWin", "0", 116, 0, 2, 0, 0, nullptr, "Minimize Scripts W&hile Running", 2, "", &CQvIntValue::classCQvIntValue},  // MinScriptWin
    {4105, "OutputWinSize", ".2", 118, 132, 0, 32, 0, &unitIntervalRange, "Out&put Window Size:", 11, "", &CQvSizeValue::classCQvSizeValue},  // OutputWinSize
    {4106, "Font", "1", 121, 2, 0, 4, 0, &QV_FONT_LIST, "Default F&ont:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // Font
    {4107, "UserFont1", "1", 121, 2, 0, 4, 0, &QV_FONT_LIST, "User Font #&1:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // UserFont1
    {4108, "UserFont2", "1", 121, 2, 0, 4, 0, &QV_FONT_LIST, "User Font #&2:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // UserFont2
    {4109, "UserFont3", "1", 121, 2, 0, 4, 0, &QV_FONT_LIST, "User Font #&3:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // UserFont3
    {4110, "UserFont4", "1", 121, 2, 0, 4, 0, &QV_FONT_LIST, "User Font #&4:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // UserFont4
    {4111, "NumberOfUndos", "10", 116, 2, 0, 32, 0, &numUndoRange, "# of &Undos:", 12, "", &CQvIntValue::classCQvIntValue},  // NumberOfUndos
    {4112, "NumHistEntries", "500", 116, 2, 0, 32, 0, &numHistoryEntries, "History &Entries:", 12, "", &CQvIntValue::classCQvIntValue},  // NumHistEntries
    {4113, "", "", 0, 1, 0, 2, 0, &kMembers4113, "Visual Edits to Graph Sheets", 0, "", &CQvNameValue::classCQvNameValue},  // GraphSheetEditsGroup
    {4114, "", "", 0, 1, 0, 2, 0, &kMembers4114, "Visual Edits to Data Sheets", 0, "", &CQvNameValue::classCQvNameValue},  // DataSheetEditsGroup
    {4115, "", "", 0, 1, 0, 2, 0, &kMembers4115, "Dialog & Menu Commands", 0, "", &CQvNameValue::classCQvNameValue},  // DialogMenuCommandsGroup
    {4116, "", "", 0, 1, 0, 2, 0, &kMembers4116, "Script Commands", 0, "", &CQvNameValue::classCQvNameValue},  // ScriptCommandsGroup
    {4117, "SaveToHistory", "0", 116, 0, 2, 0, 0, nullptr, "Save to &History", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToHistory
    {4118, "SaveToUndo", "0", 116, 0, 2, 0, 0, nullptr, "Save to &Undo", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToUndo
    {4119, "SaveToHistory", "0", 116, 0, 2, 0, 0, nullptr, "Save to &History", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToHistory
    {4120, "SaveToUndo", "0", 116, 0, 2, 0, 0, nullptr, "Save to &Undo", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToUndo
    {4121, "SaveToHistory", "0", 116, 0, 2, 0, 0, nullptr, "Save to &History", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToHistory
    {4122, "SaveToUndo", "0", 116, 0, 2, 0, 0, nullptr, "Save to &Undo", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToUndo
    {4123, "SaveToHistory", "0", 116, 0, 2, 0, 0, nullptr, "Save to &History", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToHistory
    {4124, "SaveToUndo", "0", 116, 0, 2, 0, 0, nullptr, "Save to &Undo", 2, "", &CQvIntValue::classCQvIntValue},  // SaveToUndo
    {4125, "ShareViolations", "Prompt w/ Dialog", 121, 8, 0, 4, 0, &shareViolationList, "Script &Sharing Violations:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // ShareViolations
    {4126, "", "", 1724, 1, 0, 2, 1, &kMembers4126, "Data Sheet", 23, "", QV_PAGE_VALUE_TYPE},  // DataSheetPage
    {4127, "", "", 1724, 1, 0, 2, 1, &kMembers4127, "Project", 23, "", QV_PAGE_VALUE_TYPE},  // ProjectPage
    {4128, "Name", "", 1403, 8, 0, 0, 32, nullptr, "&Name:", 4, "", &CQvTextValue::classCQvTextValue},  // Name
    {4129, "Description", "", 1403, 8, 0, 0, 0, nullptr, "De&scription:", 4, "", &CQvTextValue::classCQvTextValue},  // Description
    {4130, "Justification", "R", 121, 8, 0, 4, 32, &colJustifList, "&Justification:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // Justification
    {4131, "Justification", "Right", 121, 8, 0, 4, 0, &colObjJustifList, "&Justification:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // Justification
    {4132, "Width", "10", 116, 2, 0, 32, 0, &colWidthRange, "&Width:", 14, "", &CQvIntValue::classCQvIntValue},  // Width
    {4133, "Precision", "2", 116, 2, 0, 32, 0, &decimalPlacesRange, "&Precision:", 14, "", &CQvIntValue::classCQvIntValue},  // Precision
    {4134, "FormatType", "D", 121, 8, 0, 4, 32, &colFormatTypeList, "&Format Type:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // FormatType
    {4135, "FormatType", "", 121, 8, 0, 4, 0, &colFloatFormatTypeList, "&Format Type:", 5, "", &CQvChoiceValue::classCQvChoiceValue},  // FormatType
    {4136, "FormatType", "", 1403, 8, 0, 0, 64, nullptr, "&Format Type:", 4, "", &CQvTextValue::classCQvTextValue},  // FormatType
    {4137, "DataType", "Numeric", 1403, 8, 0, 0, 64, nullptr, "Data &Type:", 4, "", &CQvTextValue::classCQvTextValue},  // DataType
    {4138, "DataType", "Character", 1403, 8, 0, 0, 64, nullptr, "Data &Type:", 4, "", &CQvTextValue::classCQvTextValue},  // DataType
    {4139, "Delimiter", ",", 1403, 8, 0, 16384, 0, nullptr, "De&limiter:", 4, "", &CQvTextValue::classCQvTextValue},  // Delimiter
    {4140, "ColumnNames", "1", 116, 0, 2, 0, 0, nullptr, "Colu&mn names", 2, "", &CQvIntValue::classCQvIntValue},  // ColumnNames
    {4141, "Quotes", "1", 116, 0, 2, 0, 0, nullptr, "&Quote char. data", 2, "", &CQvIntValue::classCQvIntValue},  // Quotes
    {4142, "LineLength", "80", 116, 2, 0, 32, 0, &dsExportLineLengthRange, "Line Len&gth:", 12, "", &CQvIntValue::classCQvIntValue},  // LineLength
    {4143, "", "", 1724, 1, 0, 2, 1, &kMembers4143, "Options", 23, "", QV_PAGE_VALUE_TYPE},  // CycleOptionsPage
    {4144, "", "", 1724, 1, 0, 2, 1, &kMembers4144, "Lines", 23, "", QV_PAGE_VALUE_TYPE},  // CycleLinesPage
    {4145, "", "", 1724, 1, 0, 2, 1, &kMembers4145, "Symbols", 23, "", QV_PAGE_VALUE_TYPE},  // CycleSymbolsPage
    {4146, "", "", 1724, 1, 0, 2, 1, &kMembers4146, "Pattern/Color", 23, "", QV_PAGE_VALUE_TYPE},  // CyclePatternColorPage
    {4147, "", "", 1724, 1, 0, 2, 1, &kMembers4147, "Fill Color", 23, "", QV_PAGE_VALUE_TYPE},  // CycleFillColorPage
    {4148, "Format", "", 1403, 8, 0, 32768, 0, nullptr, "&FASCII Format String:", 4, "", &CQvTextValue::classCQvTextValue},  // Format
    {4149, "", "0", 116, 0, 2, 0, 0, nullptr, "Auto &Merge Project File", 2, "", &CQvIntValue::classCQvIntValue},  // AutoMergeProjectFile
    {4150, "", "0", 116, 0, 2, 0, 0, nullptr, "Auto &Save Project File", 2, "", &CQvIntValue::classCQvIntValue},  // AutoSaveProjectFile
    {4151, "", "PROJECT.ZYP", 1403, 16384, 0, 1280, 0, nullptr, "&Project File Name:", 4, "", &CQvTextValue::classCQvTextValue},  // ProjectFileName
    {4152, "ProjectPath", "", 1403, 16384, 0, 0, 0, nullptr, "&Project:", 4, "", &CQvTextValue::classCQvTextValue},  // ProjectPath
    {4153, "", "1", 116, 0, 2, 0, 0, nullptr, "&Enable Tool Tips", 2, "", &CQvIntValue::classCQvIntValue},  // EnableToolTips
    {4154, "", "500", 116, 2, 0, 32, 0, &ToolTipsIntervalRange, "Tool Tips &Delay:", 12, "", &CQvIntValue::classCQvIntValue},  // ToolTipsDelay
    {4155, "", "0", 116, 0, 2, 0, 0, nullptr, "&Fonts", 2, "", &CQvIntValue::classCQvIntValue},  // ResizeFonts
    {4156, "", "0", 116, 0, 2, 0, 0, nullptr, "&Symbols", 2, "", &CQvIntValue::classCQvIntValue},  // ResizeSymbols
    {4157, "", "1", 116, 0, 2, 0, 0, nullptr, "Enable Smart &Cursor", 2, "", &CQvIntValue::classCQvIntValue},  // EnableSmartCursor
    {4158, "", "12", 118, 4, 0, 0, 0, nullptr, "&Grids per Inch:", 9, "", &CQvSizeValue::classCQvSizeValue},  // GridsPerInch
    {4159, "", "1", 116, 0, 2, 0, 0, nullptr, "&Respond to DDE Requests", 2, "", &CQvIntValue::classCQvIntValue},  // RespondToDDERequests
    {4160, "", "0", 116, 0, 2, 0, 0, nullptr, "&Default to Draft Mode", 2, "", &CQvIntValue::classCQvIntValue},  // DefaultToDraftMode
    {4161, "", "", 0, 1, 0, 2, 0, &kMembers4161, "Snap to Grid", 0, "", &QvFindAttributeInfo},  // SnapToGridGroup
    {4162, "", "", 0, 1, 0, 2, 0, &kMembers4162, "Resize with Graph", 0, "", &QvFindAttributeInfo},  // ResizeWithGraphGroup
    {4163, "", "", 1724, 1, 0, 2, 1, &kMembers4163, "Options", 23, "", QV_PAGE_VALUE_TYPE},  // GraphOptionsPage
    {QV_ATTR_TABLE_END, "", "", 0, 1, 0, 0, 0, nullptr, "", 0, "", &CQvIntValue::classCQvIntValue},
};

// Finds a row in constant time by using the id as an offset, without comparing the id stored in
// the row. A row out of order would therefore be returned under the wrong id with no sign of it.
// Callers must check for null, which is the answer for an id outside the option range.
const QV_ATTR_DESCRIPTOR* FindOptionDescriptor(uint16_t id) {
  // Both ends need the test. With rows from 4000 to 4163, id 3999 would give index -1, before the
  // table, and 4164 would give index 164, which is the end marker and not an option.
  if (id < QV_OPTION_FIRST || id > QV_OPTION_LAST) return nullptr;
  // With the first id at 4000, id 4133 gives index 133, the Precision row. The pointer leads into
  // the constant table, so it stays valid for the whole run and the caller must not free it.
  return &QvOptionDescriptors[id - QV_OPTION_FIRST];
}

namespace {

// Storage passed along with the record at the same index when a range is registered. It is static,
// so the addresses given to the value system stay valid until the program ends.
QV_VALUE_HOLDER g_rangeHolders[18];
// Zeroed at program start and filled only by RegisterOptionRanges. Until that has run, a record
// reached through QvOptionRanges has a null data pointer and a null name.
QV_VALUE_RANGE g_rangeRecords[18];

// Constant template for one registered record; its three fields are copied one to one into a
// QV_VALUE_RANGE.
struct RangeSource {
  // Tells what the untyped data pointer refers to: QV_RANGE_KIND_RANGE goes with a QV_RANGE_DATA
  // and QV_RANGE_KIND_LIST with a QV_CHOICE_LIST.
  uint16_t kind;
  // Being const void*, it accepts an object of either type without a check by the compiler. A
  // wrong kind beside it would make a reader interpret floats as counts and pointers, or the
  // reverse.
  const void* data;
  // Repeats the variable's identifier as text. Renaming the variable does not change this string,
  // so the two have to be kept in step by hand.
  const char* name;
};
// Slots 0 to 12 are the thirteen numeric ranges and slots 13 to 17 the five choice lists. The
// position here is also the index in the record, holder and QvOptionRanges arrays, so moving an
// entry changes what QvOptionRanges[k] stands for. A new entry means changing the number 18 in all
// four arrays and in the loop of RegisterOptionRanges, the start value 17 in
// UnregisterOptionRanges, and adding a row to QvOptionRanges.
const RangeSource kRangeSources[18] = {
    {QV_RANGE_KIND_RANGE, &decimalPlacesRange, "decimalPlacesRange"},
    {QV_RANGE_KIND_RANGE, &colWidthRange, "colWidthRange"},
    {QV_RANGE_KIND_RANGE, &dsNumColsRange, "dsNumColsRange"},
    {QV_RANGE_KIND_RANGE, &dsExportLineLengthRange, "dsExportLineLengthRange"},
    {QV_RANGE_KIND_RANGE, &rowLengthRange, "rowLengthRange"},
    {QV_RANGE_KIND_RANGE, &confidenceBoundsRange, "confidenceBoundsRange"},
    {QV_RANGE_KIND_RANGE, &regressionOrderRange, "regressionOrderRange"},
    {QV_RANGE_KIND_RANGE, &confIntRangeDflt, "confIntRangeDflt"},
    {QV_RANGE_KIND_RANGE, &numUndoRange, "numUndoRange"},
    {QV_RANGE_KIND_RANGE, &numHistoryEntries, "numHistoryEntries"},
    {QV_RANGE_KIND_RANGE, &unitIntervalRange, "unitIntervalRange"},
    {QV_RANGE_KIND_RANGE, &fontSizeRange, "fontSizeRange"},
    {QV_RANGE_KIND_RANGE, &ToolTipsIntervalRange, "ToolTipsIntervalRange"},
    {QV_RANGE_KIND_LIST, &colObjJustifList, "colObjJustifList"},
    {QV_RANGE_KIND_LIST, &colFloatFormatTypeList, "colFloatFormatTypeList"},
    {QV_RANGE_KIND_LIST, &colJustifList, "colJustifList"},
    {QV_RANGE_KIND_LIST, &colFormatTypeList, "colFormatTypeList"},
    {QV_RANGE_KIND_LIST, &shareViolationList, "shareViolationList"},
};

}  // namespace

// Gives other code access to the records and holders, which are private to this source file. The
// addresses are fixed before any code runs, but the contents of the records are not: they are
// filled by RegisterOptionRanges. Slot k corresponds to kRangeSources[k], so slot 8 is
// numUndoRange and slot 17 is shareViolationList.
QvOptionRangeEntry QvOptionRanges[18] = {
    {&g_rangeRecords[0], &g_rangeHolders[0]},
    {&g_rangeRecords[1], &g_rangeHolders[1]},
    {&g_rangeRecords[2], &g_rangeHolders[2]},
    {&g_rangeRecords[3], &g_rangeHolders[3]},
    {&g_rangeRecords[4], &g_rangeHolders[4]},
    {&g_rangeRecords[5], &g_rangeHolders[5]},
    {&g_rangeRecords[6], &g_rangeHolders[6]},
    {&g_rangeRecords[7], &g_rangeHolders[7]},
    {&g_rangeRecords[8], &g_rangeHolders[8]},
    {&g_rangeRecords[9], &g_rangeHolders[9]},
    {&g_rangeRecords[10], &g_rangeHolders[10]},
    {&g_rangeRecords[11], &g_rangeHolders[11]},
    {&g_rangeRecords[12], &g_rangeHolders[12]},
    {&g_rangeRecords[13], &g_rangeHolders[13]},
    {&g_rangeRecords[14], &g_rangeHolders[14]},
    {&g_rangeRecords[15], &g_rangeHolders[15]},
    {&g_rangeRecords[16], &g_rangeHolders[16]},
    {&g_rangeRecords[17], &g_rangeHolders[17]},
};

// Must run before anything relies on the records behind QvOptionRanges. It keeps no note of having
// run and takes no result from the registration calls, so pairing it with UnregisterOptionRanges
// is up to the caller.
void RegisterOptionRanges() {
  for (int k = 0; k < 18; ++k) {
    // The three fields are set before the record is passed on, so the value system receives a
    // complete record. For k = 13 that is the list kind, the address of colObjJustifList and its
    // name.
    g_rangeRecords[k].nKind = kRangeSources[k].kind;
    g_rangeRecords[k].pData = kRangeSources[k].data;
    g_rangeRecords[k].pszName = kRangeSources[k].name;
    // Passes the addresses of the static elements, not of locals, so they remain valid after this
    // function returns. Record and holder must have the same index, because QvOptionRanges pairs
    // them that way too.
    QvRegisterValueRange(&g_rangeRecords[k], &g_rangeHolders[k]);
  }
}

// Counterpart of RegisterOptionRanges. The record alone identifies the entry; the holder is not
// passed. The fields of the records are not cleared here, and a later registration simply writes
// the same values again.
void UnregisterOptionRanges() {
  // Runs from 17 down to 0, so the range registered last is removed first. The index is a signed
  // int, which lets the loop end when k reaches -1; with an unsigned index the test k >= 0 would
  // hold forever.
  for (int k = 17; k >= 0; --k) QvUnregisterValueRange(&g_rangeRecords[k]);
}
