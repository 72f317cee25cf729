/*
 * Defines two constant tables of attribute descriptors for data sheet commands, one with ids 10 to
 * 153 and one with ids 7000 to 7084, each closed by a QV_ATTR_TABLE_END row. A row gives an
 * attribute its id, name, default, permitted values, label and value class. Rows that stand for a
 * group or page point through QvValuesSpec at a member list, which names other descriptors by id
 * rather than by address. Those ids can themselves be groups, so a page such as 7045 unfolds into
 * a tree. The member lists come first because the tables take their addresses.
 */
#include "dsdescriptors.h"

#include "dsmodule.h"
#include "dsoptions.h"
#include "dsranges.h"

namespace vexo::datasys {
namespace {

// The number in each array's name is the id of the descriptor that points at it, so this one
// belongs to row 49, labelled "From". It gathers Columns (67), Rows (76) and DataSheet (14)
// without any keyword in front. The array has to be declared ahead of its list, which stores a
// pointer to it.
const uint16_t kMembers49Ids[] = {67, 76, 14};
// The leading count is written by hand and has to equal the length of the id array, here 3 for 67,
// 76 and 14. Nothing ties the two together at compile time, so adding or removing an id means
// changing both lines. A count that is too high would describe elements past the end of the array.
// Both objects have static storage, so the pointers held by the tables stay valid for the whole
// run.
const QV_MEMBER_LIST kMembers49 = {3, kMembers49Ids};
// Same three arguments as group 49, with the keyword "from" (29) placed ahead of them. Keywords
// are ordinary descriptors here, so a command form with the word and one without it need separate
// lists.
const uint16_t kMembers50Ids[] = {29, 67, 76, 14};
const QV_MEMBER_LIST kMembers50 = {4, kMembers50Ids};
// Differs from group 50 only in its row argument: 77 replaces 76. Both are named "Rows", but 77
// takes its default from DefaultSelectedRows instead of DefaultRowsOrAll, and its label also
// offers an "if ()" form.
const uint16_t kMembers51Ids[] = {29, 67, 77, 14};
const QV_MEMBER_LIST kMembers51 = {4, kMembers51Ids};
// Group 51 with "at" (28) in place of "from" (29). The descriptor's label still reads "From", so
// the label alone does not tell which keyword the group holds.
const uint16_t kMembers52Ids[] = {28, 67, 77, 14};
const QV_MEMBER_LIST kMembers52 = {4, kMembers52Ids};
// A destination group: "to" (30), StartColumn (88), StartRow (84) and DataSheet (15). Sheet 15 has
// the same name, default and label as 14 and differs only in carrying 2560 where 14 has 2304. The
// groups here that contain "to" use 15 or 150, never 14, and swapping them would not show in the
// label.
const uint16_t kMembers53Ids[] = {30, 88, 84, 15};
const QV_MEMBER_LIST kMembers53 = {4, kMembers53Ids};
// Pairs "from" with column argument 54, whose name is "{" rather than a word, and the sheet.
// Column argument 54 starts from DefaultSelectedColumns, so the group has a default for both of
// its values.
const uint16_t kMembers56Ids[] = {29, 54, 14};
const QV_MEMBER_LIST kMembers56 = {3, kMembers56Ids};
// Reuses members 54 and 14 of group 56 behind the keyword "for" (32). Because descriptors are
// shared by id, a change to row 54 reaches this group, 56, 59, 145 and 7013 together.
const uint16_t kMembers57Ids[] = {32, 54, 14};
const QV_MEMBER_LIST kMembers57 = {3, kMembers57Ids};
// Like group 56 but with 66 for the columns, which has the name "Columns" instead of "{". Default,
// value list and label are the same in both rows, so the visible difference lies in the argument's
// name.
const uint16_t kMembers58Ids[] = {29, 66, 14};
const QV_MEMBER_LIST kMembers58 = {3, kMembers58Ids};
// The keyword-free form of group 56. Groups 145 and 7013 hold the same two ids under their own
// descriptors, so editing this list leaves those two unchanged.
const uint16_t kMembers59Ids[] = {54, 14};
const QV_MEMBER_LIST kMembers59 = {2, kMembers59Ids};
// A "to" group for several columns. Column argument 60 looks like 54 but has no default, so the
// target columns are not filled in from the current selection, while sheet 15 still defaults
// through DefaultDataSheetName.
const uint16_t kMembers61Ids[] = {30, 60, 15};
const QV_MEMBER_LIST kMembers61 = {3, kMembers61Ids};
// Takes one StartColumn (87) where group 61 takes a column list. Row 87 and the 88 used by group
// 53 agree in name, label and value source and differ only in one number, 10 against 18, so they
// are easy to confuse when editing.
const uint16_t kMembers62Ids[] = {30, 87, 15};
const QV_MEMBER_LIST kMembers62 = {3, kMembers62Ids};
// Backs the group labelled "Insert Column At:", with "at" (28) as its keyword. Argument 63 is the
// single "Column", which defaults through DefaultCurrentColumn rather than through the selected
// columns used by 54 and 66.
const uint16_t kMembers64Ids[] = {28, 63, 14};
const QV_MEMBER_LIST kMembers64 = {3, kMembers64Ids};
// Column 63 and sheet 14 as in group 64, without the keyword. Its label is "From", not the insert
// wording.
const uint16_t kMembers65Ids[] = {63, 14};
const QV_MEMBER_LIST kMembers65 = {2, kMembers65Ids};
// The row counterpart of group 56: "from", a "{" argument for rows (71) and the sheet. Row 71
// defaults through DefaultSelectedRows and, unlike the column arguments, has no value list to
// choose from.
const uint16_t kMembers72Ids[] = {29, 71, 14};
const QV_MEMBER_LIST kMembers72 = {3, kMembers72Ids};
// Uses 73 instead of the 71 in group 72. The two share name and default, but the label of 73 reads
// "Row(s) or if ()", so this is the list to use where a condition is offered as well as row
// numbers.
const uint16_t kMembers74Ids[] = {29, 73, 14};
const QV_MEMBER_LIST kMembers74 = {3, kMembers74Ids};
// Group 72 without "from". It keeps 71, so its label does not offer the "if ()" form.
const uint16_t kMembers75Ids[] = {71, 14};
const QV_MEMBER_LIST kMembers75 = {2, kMembers75Ids};
// A "to" group with a single "Row" (80), labelled "Start Row". Row 80 has no default and uses
// CQvNameValue, whereas the StartRow in group 53 (84) uses CQvTextValue; the two are not
// interchangeable despite the shared label.
const uint16_t kMembers81Ids[] = {30, 80, 15};
const QV_MEMBER_LIST kMembers81 = {3, kMembers81Ids};
// A "To" group with no keyword: only rows (79) and sheet 15. Row 79 copies 71 except for carrying
// 8704 where 71 has 8448, the same step of 256 that separates sheet 15 from 14.
const uint16_t kMembers82Ids[] = {79, 15};
const QV_MEMBER_LIST kMembers82 = {2, kMembers82Ids};
// Group 82 with the keyword "to" (30) in front. Comparing the two shows the convention followed by
// the keyword groups in this block: the keyword id comes first and the sheet id last.
const uint16_t kMembers83Ids[] = {30, 79, 15};
const QV_MEMBER_LIST kMembers83 = {3, kMembers83Ids};
// Member ids are not limited to the ranges of the two tables below: 1133 lies outside both, so it
// cannot be checked against them. The other member, FileType (93), is a choice from
// importFileTypeList that starts as "ASCII".
const uint16_t kMembers89Ids[] = {1133, 93};
const QV_MEMBER_LIST kMembers89 = {2, kMembers89Ids};
// Members may come from either table, and this list mixes them: TargetStartCol (7028) is in the
// second, DataSheet (15) and Preview (99) in the first. Ids therefore have to stay unique across
// both tables, not just within one. The target column defaults to "1".
const uint16_t kMembers90Ids[] = {7028, 15, 99};
const QV_MEMBER_LIST kMembers90 = {3, kMembers90Ids};
// Holds the "Import Options" group. The ids skip 93 on purpose of structure: FileType already
// belongs to the "From" group 89. The defaults cover the whole source, with StartCol and StartRow
// at "1" and EndCol and EndRow at "END", while NameRow (92) has no default. Delimiters (98) starts
// as comma, space and tab.
const uint16_t kMembers91Ids[] = {92, 94, 95, 96, 97, 98};
const QV_MEMBER_LIST kMembers91 = {6, kMembers91Ids};
// Sort keys for "Columns to Sort By". Just AscendingBy (109) has a default, the selected columns;
// DescendingBy (110) starts without one, so the current selection is not proposed for both
// directions at once.
const uint16_t kMembers108Ids[] = {109, 110};
const QV_MEMBER_LIST kMembers108 = {2, kMembers108Ids};
// A group can hold more than one keyword: "using" (33) precedes the function name (112) and "with"
// (34) precedes its two arguments, 7014 and 7015. Moving an id across a keyword would therefore
// attach the value to the wrong word. The function names come from ListConversionFunctions, and
// neither the function nor its arguments have a default.
const uint16_t kMembers111Ids[] = {33, 112, 34, 7014, 7015};
const QV_MEMBER_LIST kMembers111 = {5, kMembers111Ids};
// Follows the "using ... with ..." pattern of group 111, but the function is 114, chosen from
// fillFnNameList with "Sequence" as default, and one Args field (115) takes the place of two
// separate arguments.
const uint16_t kMembers113Ids[] = {33, 114, 34, 115};
const QV_MEMBER_LIST kMembers113 = {4, kMembers113Ids};
// Holds the "Export Options" group. Delimiter (102) defaults to a single comma, unlike the
// three-character default of the import Delimiters (98). ColumnNames and Quotes both start as "1",
// and LineLength (105) has no default but is bound to dsExportLineLengthRange.
const uint16_t kMembers142Ids[] = {102, 103, 104, 105};
const QV_MEMBER_LIST kMembers142 = {4, kMembers142Ids};
// Here the sheet (14) stands in the middle: dependent variable (69), sheet, "on" (31), then the
// independent variables (70). Neither variable argument has a default, so the sheet is the one
// value that starts filled in. Argument 70 is named "{", while 69 has an empty name.
const uint16_t kMembers144Ids[] = {69, 14, 31, 70};
const QV_MEMBER_LIST kMembers144 = {4, kMembers144Ids};
// Repeats the ids of group 59 and the same "From" label under a separate descriptor id, so both
// lists have to be edited if the two groups are meant to stay alike.
const uint16_t kMembers145Ids[] = {54, 14};
const QV_MEMBER_LIST kMembers145 = {2, kMembers145Ids};
// A "to" group for rows in which 148 defaults to the literal "1" rather than to the selection used
// by 79. Its sheet is 150, which has no default, whereas 14 and 15 start from
// DefaultDataSheetName.
const uint16_t kMembers147Ids[] = {30, 148, 150};
const QV_MEMBER_LIST kMembers147 = {3, kMembers147Ids};
// The column form of group 147: 152 replaces 148 and also defaults to "1". Both share sheet 150,
// so giving that row a default would affect the two groups alike.
const uint16_t kMembers151Ids[] = {30, 152, 150};
const QV_MEMBER_LIST kMembers151 = {3, kMembers151Ids};
// Members of "Fill Options": length (7007), content (114), start (7008), increment (7009) and
// replications (7010). Content is the same descriptor that group 113 uses, so changing its
// "Sequence" default or its list changes both groups. Start and increment default to "1" and
// replications to "0".
const uint16_t kMembers7011Ids[] = {7007, 114, 7008, 7009, 7010};
const QV_MEMBER_LIST kMembers7011 = {5, kMembers7011Ids};
// The "Fill" group takes its columns from 7067, which shares the name, label and value source of
// 54 but has no default. Replacing it with 54 would make the group start from the selected
// columns.
const uint16_t kMembers7012Ids[] = {7067, 14};
const QV_MEMBER_LIST kMembers7012 = {2, kMembers7012Ids};
// The "Convert" group has the same ids as 59 and 145, so its columns do default to the selection,
// unlike those of the "Fill" group just above.
const uint16_t kMembers7013Ids[] = {54, 14};
const QV_MEMBER_LIST kMembers7013 = {2, kMembers7013Ids};
// The same members as group 58, shown as "Columns to Sort" instead of "From". A separate
// descriptor is needed because the label belongs to the group row and not to the list.
const uint16_t kMembers7016Ids[] = {29, 66, 14};
const QV_MEMBER_LIST kMembers7016 = {3, kMembers7016Ids};
// Vertical (7020) and horizontal (7021) resolution are independent values that share
// bitmapResRange, so a change to that range limits both. Color bits (7022) is a choice from
// colorBitsList. None of the three has a default in its row.
const uint16_t kMembers7019Ids[] = {7020, 7021, 7022};
const QV_MEMBER_LIST kMembers7019 = {3, kMembers7019Ids};
// Ends with 7027, which has no name and carries "e.g. %32s %1* %5f" as its label, an example for
// the Format field (7026) just before it. It has to stay next to that field to make sense.
const uint16_t kMembers7024Ids[] = {7025, 7026, 7027};
const QV_MEMBER_LIST kMembers7024 = {3, kMembers7024Ids};
// Describes "Variable 1" as name, length, start, end and increment. The end field has id 7064, so
// it sits between 7036 and 7037 both here and in the second table. That table is therefore not
// sorted by id, and code that searches it cannot rely on ascending order or on an id's distance
// from 7000.
const uint16_t kMembers7029Ids[] = {7033, 7035, 7036, 7064, 7037};
const QV_MEMBER_LIST kMembers7029 = {5, kMembers7029Ids};
// Mirrors group 7029 position by position for "Variable 2": 7034 matches 7033, 7038 matches 7035,
// 7039 matches 7036, 7065 matches 7064 and 7040 matches 7037. Each pair has the same label and
// value class but its own id, which lets both variables hold different values at the same time.
// Keep the two lists in step when adding a field.
const uint16_t kMembers7030Ids[] = {7034, 7038, 7039, 7065, 7040};
const QV_MEMBER_LIST kMembers7030 = {5, kMembers7030Ids};
// Same ids as group 144, labelled "Variables" rather than "From". This copy is the one nested in
// the regression page 7045.
const uint16_t kMembers7042Ids[] = {69, 14, 31, 70};
const QV_MEMBER_LIST kMembers7042 = {4, kMembers7042Ids};
// Combines fields of both tables for "Regression Specs": Order (7047) defaults to "1" within
// regressPolyOrderRange, the switches for residuals (137), correlations (138) and NoConstant
// (7048) start as "0", and ConfidenceBounds (7053) is free text without a default.
const uint16_t kMembers7043Ids[] = {7047, 137, 138, 7048, 7053};
const QV_MEMBER_LIST kMembers7043 = {5, kMembers7043Ids};
// The list runs against the id order: number of points (7049), minimum (7052), maximum (7051),
// increment (7050). Sorting it by id would put the increment ahead of the limits. Defaults are
// "100" for the number, "Data" for both limits and "Auto" for the increment. Pages 7046 and 7071
// both include this group.
const uint16_t kMembers7044Ids[] = {7049, 7052, 7051, 7050};
const QV_MEMBER_LIST kMembers7044 = {4, kMembers7044Ids};
// Members of a page, not of a plain group: row 7045 uses QV_PAGE_VALUE_TYPE and its members are
// mostly groups. Reading 7045 leads to 7042 and 7043, and from there to single fields such as 69
// or 7047, so whatever walks these lists has to go down more than one level. Id 1086 falls outside
// the ranges of both tables here.
const uint16_t kMembers7045Ids[] = {7042, 1086, 7043};
const QV_MEMBER_LIST kMembers7045 = {3, kMembers7045Ids};
// The "Results" page of the regression: predicted values (7077), the prediction range group (7044)
// and OutputDS (19). Here Predicted is a choice from regPredValList that starts as "None", not an
// on/off value. A page can thus mix single fields with a nested group.
const uint16_t kMembers7046Ids[] = {7077, 7044, 19};
const QV_MEMBER_LIST kMembers7046 = {3, kMembers7046Ids};
// Two switches of the "Display" group, ReverseOrder (7057) and SelectedObjectOnly (7060), both off
// by default with "0". The ids between them, 7058 and 7059, belong to the "Range" group that
// follows.
const uint16_t kMembers7062Ids[] = {7057, 7060};
const QV_MEMBER_LIST kMembers7062 = {2, kMembers7062Ids};
// StartEntry (7058) has the fixed default "1", while EndEntry (7059) gets its default from the
// function GetEndEntryDefault, so the end of the range is computed rather than written into the
// table.
const uint16_t kMembers7063Ids[] = {7058, 7059};
const QV_MEMBER_LIST kMembers7063 = {2, kMembers7063Ids};
// Opens with DependentVariable (7072) and closes with the sheet (14). The four ids between them,
// 1271, 1311, 1470 and 1254, lie outside both id ranges of this file and are not in ascending
// order, so keep them as written. The dependent variable is a named argument here, whereas 69 in
// the regression group has an empty name.
const uint16_t kMembers7068Ids[] = {7072, 1271, 1311, 1470, 1254, 14};
const QV_MEMBER_LIST kMembers7068 = {6, kMembers7068Ids};
// The "Nonlinear Fit" page nests group 7068 and adds 1557 and ConfidenceBounds (7053) directly. In
// the regression, the same 7053 sits one level lower, inside group 7043, so a change to that row
// affects both pages.
const uint16_t kMembers7070Ids[] = {7068, 1557, 7053};
const QV_MEMBER_LIST kMembers7070 = {3, kMembers7070Ids};
// The "Results" page of the nonlinear fit. It shares the prediction range (7044) and OutputDS (19)
// with page 7046 but uses 7054 for Predicted, an integer switch starting at "0". Both 7054 and
// 7077 are named "Predicted", so the name alone does not tell whether the value is a number or a
// choice such as "None".
const uint16_t kMembers7071Ids[] = {7054, 7044, 19, 7073, 1555};
const QV_MEMBER_LIST kMembers7071 = {5, kMembers7071Ids};
// The "Output" group nested in page 7071: residuals (137), partial derivatives (7069) and the
// variance/covariance matrix (139), each starting as "0". Row 7069 shares the name "Partials" with
// 140 in the first table but has a fuller label, so look these rows up by id and not by name.
const uint16_t kMembers7073Ids[] = {137, 7069, 139};
const QV_MEMBER_LIST kMembers7073 = {3, kMembers7073Ids};

}  // namespace

// Ids 10 to 153: the data sheet commands' arguments and keywords.
const QV_ATTR_DESCRIPTOR kSheetCommandDescriptors[] = {
    {10, "CellAlignment", {}, 1403, 8, 0, 4, 0, QvValuesSpec(&ranges::colJustifList), "Cell&Alignment:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {11, "CellNumFormat", {}, 1403, 2, 0, 4, 0, QvValuesSpec(&ranges::colFormatTypeList), "Cell&NumFormat:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {12, "CellPrecision", {}, 1403, 4, 0, 0, 0, {}, "Cell&Precision:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {13, "CellWidth", {}, 1403, 2, 0, 0, 0, {}, "Cell&Width:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {14, "DataSheet", QvDefaultSpec(DefaultDataSheetName), 0, 2304, 0, 24, 0, QvValuesSpec(ListDataSheets), "&Data Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {15, "DataSheet", QvDefaultSpec(DefaultDataSheetName), 0, 2560, 0, 24, 0, QvValuesSpec(ListDataSheets), "&Data Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {16, "DataSheet", QvDefaultSpec(DefaultDataSheetName), 0, 2304, 0, 792, 0, QvValuesSpec(ListDataSheets), "&Data Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {17, "OldName", QvDefaultSpec(DefaultDataSheetName), 0, 2304, 0, 792, 0, QvValuesSpec(ListDataSheets), "&Data Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {18, "NewName", {}, 0, 2304, 0, 792, 0, QvValuesSpec(ListDataSheets), "&Data Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {19, "OutputDS", QvDefaultSpec(DefaultDataSheetName), 0, 3072, 0, 24, 0, QvValuesSpec(ListDataSheets), "&Result Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {20, "DataSheet", {}, 0, 2560, 0, 33544, 0, QvValuesSpec(ListDataSheets), "&Data Sheet(s):", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {21, "FLOAT", {}, 0, 0, 4, 256, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {22, "FLOATCOL", {}, 0, 0, 4, 256, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {23, "FLOATCOL", {}, 0, 1, 8, 256, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {24, "NewName", {}, 1403, 8, 0, 0, 544, {}, "&Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {25, "ObjectNote", {}, 1403, 8, 0, 0, 0, {}, "De&scription:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {26, "", {}, 1403, 8, 0, 0, 0, {}, "&File:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {27, "and", {}, 0, 1, 0, 2048, 0, {}, "and", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {28, "at", {}, 0, 1, 0, 2048, 0, {}, "&at:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {29, "from", {}, 0, 1, 0, 2048, 0, {}, "&From:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {30, "to", {}, 0, 1, 0, 2048, 0, {}, "&To:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {31, "on", {}, 0, 1, 0, 2048, 0, {}, "&on:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {32, "for", {}, 0, 1, 0, 2048, 0, {}, "for", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {33, "using", {}, 0, 1, 0, 2048, 0, {}, "&using:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {34, "with", {}, 0, 1, 0, 2048, 0, {}, "&With:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {35, "RowHeight", QvDefaultSpec("13"), 116, 2, 0, 32, 0, QvValuesSpec(&ranges::rowHeightRange), "Row &Height:", 14, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {36, "Position", QvDefaultSpec(DefaultCurrentColumn), 0, 4352, 0, 280, 138, QvValuesSpec(ListColumnsAllEnd), "Position:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {37, "NewColName", {}, 1403, 8, 0, 32, 32, {}, "&Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {38, "Description", {}, 1403, 8, 0, 32, 0, {}, "De&scription:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {39, "Justification", QvDefaultSpec(DefaultJustificationText), 121, 8, 0, 20, 32, QvValuesSpec(&ranges::colJustifList), "&Justification:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {40, "Justification", QvDefaultSpec("Right"), 121, 8, 0, 4, 0, QvValuesSpec(&ranges::colObjJustifList), "&Justification:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {41, "Width", QvDefaultSpec(DefaultWidthText), 116, 2, 0, 48, 0, QvValuesSpec(&ranges::colWidthRange), "&Width:", 14, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {42, "Precision", QvDefaultSpec(DefaultPrecisionText), 116, 2, 0, 48, 0, QvValuesSpec(&ranges::decimalPlacesRange), "&Precision:", 14, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {43, "FormatType", QvDefaultSpec(DefaultFormatTypeText), 121, 8, 0, 20, 32, QvValuesSpec(&ranges::colFormatTypeList), "&Format Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {44, "FormatType", QvDefaultSpec("Decimal"), 121, 8, 0, 4, 0, QvValuesSpec(&ranges::colFloatFormatTypeList), "&Format Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {45, "FormatType", {}, 1403, 8, 0, 0, 64, {}, "&Format Type:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {46, "DataType", QvDefaultSpec("Numeric"), 1403, 8, 0, 0, 64, {}, "Data &Type:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {47, "DataType", QvDefaultSpec("Character"), 1403, 8, 0, 0, 64, {}, "Data &Type:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {48, "NumCols", {}, 0, 2, 0, 32, 0, QvValuesSpec(&ranges::dsNumColsRange), "&NumCols:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {49, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers49), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {50, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers50), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {51, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers51), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {52, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers52), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {53, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers53), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {54, "{", QvDefaultSpec(DefaultSelectedColumns), 0, 4352, 0, 42264, 10, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {55, "{", QvDefaultSpec(DefaultSelectedColumns), 0, 4352, 0, 42264, 18, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {56, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers56), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {57, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers57), "For", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {58, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers58), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {59, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers59), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {60, "{", {}, 0, 4608, 0, 42248, 10, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {61, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers61), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {62, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers62), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {63, "Column", QvDefaultSpec(DefaultCurrentColumn), 0, 4352, 0, 280, 10, QvValuesSpec(ListColumnsAllEnd), "&Column:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {64, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers64), "Insert Column At:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {65, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers65), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {66, "Columns", QvDefaultSpec(DefaultSelectedColumns), 0, 4352, 0, 33048, 10, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {67, "Columns", QvDefaultSpec(DefaultSelectedColumns), 0, 4352, 0, 33048, 18, QvValuesSpec(ListColumns), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {68, "Columns", QvDefaultSpec(DefaultColumnsOrAll), 0, 4352, 0, 33032, 18, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {69, "", {}, 0, 4352, 0, 9224, 10, QvValuesSpec(ListColumns), "De&pendent Var.:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {70, "{", {}, 0, 4096, 0, 42248, 2, QvValuesSpec(ListColumnsAllEnd), "&Independ. Vars.:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {71, "{", QvDefaultSpec(DefaultSelectedRows), 1403, 8448, 0, 42256, 8, {}, "&Row(s):", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {72, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers72), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {73, "{", QvDefaultSpec(DefaultSelectedRows), 1403, 8448, 0, 42256, 12, {}, "&Row(s) or if ():", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {74, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers74), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {75, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers75), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {76, "Rows", QvDefaultSpec(DefaultRowsOrAll), 1403, 8448, 0, 33040, 0, {}, "&Row(s):", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {77, "Rows", QvDefaultSpec(DefaultSelectedRows), 1403, 8448, 0, 33040, 4, {}, "&Row(s) or if ():", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {78, "Rows", QvDefaultSpec(DefaultRowsOrAll), 1403, 8448, 0, 33024, 0, {}, "&Row(s):", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {79, "{", QvDefaultSpec(DefaultSelectedRows), 1403, 8704, 0, 42256, 8, {}, "&Row(s):", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {80, "Row", {}, 0, 8704, 0, 768, 8, {}, "&Start Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {81, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers81), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {82, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers82), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {83, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers83), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {84, "StartRow", {}, 1403, 8704, 0, 256, 0, {}, "&Start Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {85, "EndRow", {}, 1403, 8704, 0, 256, 0, {}, "&End Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {86, "Row", {}, 1403, 8448, 0, 256, 0, {}, "&Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {87, "StartColumn", {}, 1403, 4608, 0, 264, 10, QvValuesSpec(ListColumns), "S&tart Column:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {88, "StartColumn", {}, 1403, 4608, 0, 264, 18, QvValuesSpec(ListColumns), "S&tart Column:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {89, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers89), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {90, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers90), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {91, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers91), "Import Options", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {92, "NameRow", {}, 1403, 8192, 0, 0, 0, {}, "&Name Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {93, "FileType", QvDefaultSpec("ASCII"), 121, 8, 0, 260, 32, QvValuesSpec(&ranges::importFileTypeList), "F&ile Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {94, "StartCol", QvDefaultSpec("1"), 1403, 4096, 0, 0, 0, {}, "S&tart Column:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {95, "EndCol", QvDefaultSpec("END"), 1403, 4096, 0, 0, 0, {}, "End &Column:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {96, "StartRow", QvDefaultSpec("1"), 1403, 8192, 0, 0, 0, {}, "&Start Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {97, "EndRow", QvDefaultSpec("END"), 1403, 8192, 0, 0, 0, {}, "&End Row:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {98, "Delimiters", QvDefaultSpec(", \t"), 1403, 8, 0, 32768, 0, {}, "De&limiters:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {99, "Preview", {}, 116, 2, 0, 4096, 0, {}, "Pre&view Only", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {100, "Overwrite", {}, 0, 2, 0, 4096, 128, {}, "Over&write", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {101, "", {}, 1403, 16384, 0, 1280, 0, {}, "&File Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {102, "Delimiter", QvDefaultSpec(","), 1403, 8, 0, 16384, 0, {}, "De&limiter:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {103, "ColumnNames", QvDefaultSpec("1"), 116, 0, 2, 0, 0, {}, "Colu&mn names", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {104, "Quotes", QvDefaultSpec("1"), 116, 0, 2, 0, 0, {}, "&Quote char. data", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {105, "LineLength", {}, 116, 2, 0, 32, 0, QvValuesSpec(&ranges::dsExportLineLengthRange), "Line Len&gth:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {106, "To", {}, 1403, 0, 1, 8448, 0, {}, "T&o File Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {107, "Lengths", {}, 1403, 8, 0, 32768, 0, {}, "&Lengths/Rows:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {108, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers108), "Columns to Sort By", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {109, "AscendingBy", QvDefaultSpec(DefaultSelectedColumns), 0, 4352, 0, 32792, 2, QvValuesSpec(ListColumns), "&Ascending by:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {110, "DescendingBy", {}, 0, 4352, 0, 32776, 2, QvValuesSpec(ListColumns), "D&escending by:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {111, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers111), "Using", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {112, "", {}, 0, 8, 0, 9480, 32, QvValuesSpec(ListConversionFunctions), "F&unction Name:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {113, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers113), "Fill Using", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {114, "", QvDefaultSpec("Sequence"), 0, 8, 0, 9476, 0, QvValuesSpec(&ranges::fillFnNameList), "Co&ntent:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {115, "Args", {}, 1403, 8, 0, 33024, 0, {}, "Function &Arguments:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {116, "", QvDefaultSpec("0"), 0, 1, 0, 32, 0, {}, "", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {117, "", QvDefaultSpec("0"), 0, 1, 0, 32, 0, {}, "", 12, "", QvValueClassSpec(QV_NUMBER2_VALUE_TYPE)},
    {118, "", QvDefaultSpec("0.0"), 0, 1, 0, 32, 0, {}, "", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {119, "", QvDefaultSpec("0"), 0, 1, 0, 4, 0, QvValuesSpec(&ranges::defaultAutoList), "", 13, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {120, "", QvDefaultSpec("0"), 0, 1, 0, 4, 0, QvValuesSpec(&ranges::defaultAutoList), "", 10, "", QvValueClassSpec(RUNTIME_CLASS(CQvFloatValue))},
    {121, "", QvDefaultSpec("0"), 0, 1, 0, 4, 0, {}, "", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {122, "Min", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Mi&nimum", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {123, "Max", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Ma&ximum", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {124, "Sum", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "&Sum", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {125, "Mean", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "&Mean", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {126, "Variance", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "&Variance", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {127, "StdDev", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Standard &Deviation", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {128, "StdErr", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Standard &Error", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {129, "Median", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Med&ian", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {130, "ValidObs", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Valid &Observations", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {131, "TotalObs", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "Tota&l Observations", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {132, "ByResult", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "By &Result", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {133, "ByVariable", QvDefaultSpec("1"), 116, 2, 0, 4096, 0, {}, "&By Variable", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {134, "ConfidenceInterval", QvDefaultSpec("0.95"), 120, 4, 0, 32, 0, QvValuesSpec(&ranges::confIntRangeDflt), "Con&f. Interval:", 10, "", QvValueClassSpec(RUNTIME_CLASS(CQvFloatValue))},
    {135, "NumberOfIntervals", QvDefaultSpec("Auto"), 119, 18, 0, 4, 0, QvValuesSpec(&QV_AUTO_LIST), "Num. Interv&als:", 13, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {136, "", QvDefaultSpec("Counts"), 0, 8, 0, 9220, 0, QvValuesSpec(&ranges::freqOutputTypeList), "&Output Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {137, "Residuals", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "&Residuals", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {138, "Correlations", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "C&orrelations", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {139, "VarianceCovariance", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "Variance/Covariance &Matrix", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {140, "Partials", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "&Partials", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {141, "Name", {}, 1403, 8, 0, 0, 32, {}, "Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {142, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers142), "Export Options", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {143, "Rows", QvDefaultSpec("ALL"), 1403, 8448, 0, 32768, 4, {}, "&Row(s) or if ():", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {144, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers144), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {145, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers145), "From", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {146, "Formattype", QvDefaultSpec("As Is"), 121, 8, 0, 4, 0, QvValuesSpec(&ranges::colWidthFormatTypeList), "&Format Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {147, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers147), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {148, "{", QvDefaultSpec("1"), 1403, 8704, 0, 42240, 8, {}, "&Row(s):", 18, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {149, "DefaultColType", QvDefaultSpec("Numeric"), 121, 8, 0, 4, 0, QvValuesSpec(&ranges::defaultColTypeList), "&Default Col Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {150, "DataSheet", {}, 0, 2560, 0, 8, 0, QvValuesSpec(ListDataSheets), "&Data Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {151, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers151), "To", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {152, "{", QvDefaultSpec("1"), 0, 4608, 0, 42248, 10, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {153, "DataLinks", {}, 1403, 8, 0, 0, 0, {}, "Data &Links:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {QV_ATTR_TABLE_END, "", {}, 0, 0, 0, 0, 0, {}, "", 0, "", {}},
};

// Ids 7000 to 7084: further arguments, groups and pages.
const QV_ATTR_DESCRIPTOR kMoreDescriptors[] = {
    {7000, "ShiftLeft", QvDefaultSpec("1"), 116, 0, 2, 0, 0, {}, "Shift Left:", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7001, "NewType", {}, 1403, 8, 0, 256, 32, {}, "Type:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7002, "Show", QvDefaultSpec("Normal"), 121, 2, 0, 4, 160, QvValuesSpec(&ranges::showWindowList), "Show Window:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {7003, "Top", QvDefaultSpec("Auto"), 119, 2, 0, 4, 160, QvValuesSpec(&QV_AUTO_LIST), "Window Top:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7004, "Left", QvDefaultSpec("Auto"), 119, 2, 0, 4, 160, QvValuesSpec(&QV_AUTO_LIST), "Window Left:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7005, "Width", QvDefaultSpec("Auto"), 119, 2, 0, 4, 160, QvValuesSpec(&QV_AUTO_LIST), "Window Width:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7006, "Height", QvDefaultSpec("Auto"), 119, 2, 0, 4, 160, QvValuesSpec(&QV_AUTO_LIST), "Window Height:", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7007, "", {}, 0, 8, 0, 9476, 0, QvValuesSpec(&ranges::fillLengthList), "&Length:", 6, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7008, "", QvDefaultSpec("1"), 118, 4, 0, 0, 0, {}, "  &Start:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7009, "", QvDefaultSpec("1"), 118, 4, 0, 0, 0, {}, "  &Increment:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7010, "", QvDefaultSpec("0"), 116, 2, 0, 0, 0, {}, "  &Replications:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7011, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7011), "Fill Options", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7012, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7012), "Fill", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7013, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7013), "Convert", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7014, "", {}, 1403, 8, 0, 8192, 0, {}, "  Argument &1:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7015, "", {}, 1403, 8, 0, 8192, 0, {}, "  Argument &2", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7016, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7016), "Columns to Sort", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7017, "ExportType", {}, 121, 8, 0, 16388, 0, QvValuesSpec(&QV_EXPORT_TYPE_LIST), "F&ile Type:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {7018, "GraphSheet", {}, 0, 2304, 0, 0, 0, {}, "&Graph Sheet:", 8, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7019, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7019), "Bitmap", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7020, "BitmapVertRes", {}, 116, 2, 0, 32, 0, QvValuesSpec(&ranges::bitmapResRange), "&Vertical Resolution (pels/in):", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7021, "BitmapHorizRes", {}, 116, 2, 0, 32, 0, QvValuesSpec(&ranges::bitmapResRange), "&Horizontal Resolution (pels/in):", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7022, "BitmapColorBits", {}, 121, 8, 0, 260, 32, QvValuesSpec(&ranges::colorBitsList), "&Color Bits:", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {7023, "ExportTIFHeader", QvDefaultSpec("0"), 116, 0, 2, 0, 0, {}, "&TIFF Header in EPS", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7024, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7024), "FASCII Options", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7025, "ColNames", {}, 1403, 8, 0, 32768, 0, {}, "&ColumnNames:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7026, "Format", {}, 1403, 8, 0, 32768, 0, {}, "&Format String:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7027, "", {}, 0, 1, 0, 0, 64, {}, "e.g. %32s %1* %5f", 3, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7028, "TargetStartCol", QvDefaultSpec("1"), 1403, 4096, 0, 0, 0, {}, "S&tart Column:", 6, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7029, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7029), "Variable 1", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7030, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7030), "Variable 2", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7031, "", {}, 1403, 8, 0, 33024, 0, {}, "&Expression:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7032, "", {}, 116, 0, 2, 0, 0, {}, "&Generate Gridded Data", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7033, "", {}, 0, 4352, 0, 9224, 2, QvValuesSpec(ListColumnsAllEnd), "&Name:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7034, "", {}, 0, 4352, 0, 9224, 2, QvValuesSpec(ListColumnsAllEnd), "&Name:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7035, "", {}, 116, 2, 0, 0, 0, {}, "  &Length:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7036, "", {}, 118, 4, 0, 0, 0, {}, "  &Start:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7064, "", {}, 118, 4, 0, 0, 0, {}, "  &End:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7037, "", {}, 118, 4, 0, 0, 0, {}, "  &Increment:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7038, "", {}, 116, 2, 0, 0, 0, {}, "  &Length:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7039, "", {}, 118, 4, 0, 0, 0, {}, "  &Start:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7065, "", {}, 118, 4, 0, 0, 0, {}, "  &End:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7040, "", {}, 118, 4, 0, 0, 0, {}, "  &Increment:", 9, "", QvValueClassSpec(RUNTIME_CLASS(CQvSizeValue))},
    {7041, "", {}, 1403, 8, 0, 1024, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7042, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7042), "Variables", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7043, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7043), "Regression Specs", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7044, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7044), "X Prediction Range", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7045, "", {}, 1724, 1, 0, 2, 1, QvValuesSpec(&kMembers7045), "Regression", 23, "", QvValueClassSpec(QV_PAGE_VALUE_TYPE)},
    {7046, "", {}, 1724, 1, 0, 2, 1, QvValuesSpec(&kMembers7046), "Results", 23, "", QvValueClassSpec(QV_PAGE_VALUE_TYPE)},
    {7047, "Order", QvDefaultSpec("1"), 116, 2, 0, 32, 0, QvValuesSpec(&ranges::regressPolyOrderRange), "&Poly. Order:", 14, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7048, "NoConstant", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "&Omit Constant", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7049, "", QvDefaultSpec("100"), 119, 18, 0, 4, 0, QvValuesSpec(&QV_DATA_LIST), "N&umber:", 13, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7050, "", QvDefaultSpec("Auto"), 120, 20, 0, 4, 0, QvValuesSpec(&QV_AUTO_LIST), "&Increment:", 10, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7051, "", QvDefaultSpec("Data"), 120, 20, 0, 4, 0, QvValuesSpec(&QV_DATA_LIST), "Ma&ximum:", 10, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7052, "", QvDefaultSpec("Data"), 120, 20, 0, 4, 0, QvValuesSpec(&QV_DATA_LIST), "Mi&nimum:", 10, "", QvValueClassSpec(RUNTIME_CLASS(CQvAutoValue))},
    {7053, "ConfidenceBounds", {}, 1403, 8, 0, 32768, 0, {}, "&Conf. Bounds:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7054, "Predicted", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "&Predicted Values", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7055, "Clear", QvDefaultSpec("0"), 116, 2, 0, 0, 0, {}, "Number to Clear:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7056, "ScriptName", QvDefaultSpec("History"), 1403, 8, 0, 0, 0, {}, "&Script Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7057, "ReverseOrder", QvDefaultSpec("0"), 116, 0, 2, 0, 0, {}, "in &Reverse Order", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7058, "StartEntry", QvDefaultSpec("1"), 116, 2, 0, 0, 0, {}, "S&tart with Entry:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7059, "EndEntry", QvDefaultSpec(GetEndEntryDefault), 116, 2, 0, 16, 0, {}, "&End with Entry:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7060, "SelectedObjectOnly", QvDefaultSpec("0"), 116, 0, 2, 0, 0, {}, "for Selected &Object Only", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7061, "", {}, 1403, 8, 0, 8448, 32, {}, "Enter transform statement(s) in Vexo Programming Language:", 27, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7062, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7062), "Display", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7063, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7063), "Range", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7066, "PredictionRange", {}, 1403, 8, 0, 32768, 0, {}, "", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7067, "{", {}, 0, 4352, 0, 42248, 10, QvValuesSpec(ListColumnsAllEnd), "&Column(s):", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7068, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7068), "Nonlinear LS Specs", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7069, "Partials", QvDefaultSpec("0"), 116, 2, 0, 4096, 0, {}, "&Partial Derivatives", 2, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7070, "", {}, 1724, 1, 0, 2, 1, QvValuesSpec(&kMembers7070), "Nonlinear Fit", 23, "", QvValueClassSpec(QV_PAGE_VALUE_TYPE)},
    {7071, "", {}, 1724, 1, 0, 2, 1, QvValuesSpec(&kMembers7071), "Results", 23, "", QvValueClassSpec(QV_PAGE_VALUE_TYPE)},
    {7072, "DependentVariable", {}, 0, 4352, 0, 264, 10, QvValuesSpec(ListColumns), "&Dependent Var.:", 7, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7073, "", {}, 0, 1, 0, 2, 0, QvValuesSpec(&kMembers7073), "Output", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvNameValue))},
    {7074, "FileName", {}, 1403, 0, 1, 256, 32, {}, "&File Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7075, "Hide", QvDefaultSpec("0"), 116, 0, 2, 0, 0, {}, "Hid&e", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7076, "File", {}, 1403, 0, 1, 64, 0, {}, "&File Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7077, "Predicted", QvDefaultSpec("None"), 0, 8, 0, 260, 32, QvValuesSpec(&ranges::regPredValList), "&Predicted Values", 5, "", QvValueClassSpec(RUNTIME_CLASS(CQvChoiceValue))},
    {7078, "PageSize", QvDefaultSpec("None"), 0, 8, 0, 128, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7079, "Resolution", QvDefaultSpec("None"), 0, 8, 0, 128, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7080, "NumberOfCopies", QvDefaultSpec("1"), 116, 2, 0, 0, 0, {}, "", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvIntValue))},
    {7081, "Rotate", QvDefaultSpec("None"), 0, 8, 0, 128, 0, {}, "", 0, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7082, "OutputFile", {}, 1403, 0, 1, 0, 0, {}, "&File Name:", 4, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7083, "Drive", {}, 0, 8, 0, 256, 32, {}, "&Drive:", 34, "", QvValueClassSpec(RUNTIME_CLASS(CQvTextValue))},
    {7084, "Value", QvDefaultSpec("0"), 116, 2, 0, 0, 0, {}, "  &Value:", 12, "", QvValueClassSpec(RUNTIME_CLASS(CQvFloatValue))},
    {QV_ATTR_TABLE_END, "", {}, 0, 0, 0, 0, 0, {}, "", 0, "", {}},
};

}  // namespace vexo::datasys
