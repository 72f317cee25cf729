// What the axes of the 3D, polar and Smith graphs ask of the graph module
// for their tick labels: the columns a label column list names, the
// texts of a label column, and the number form of the labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DSColumnList;

// The columns a column list text names in the sheet (ALL, ranges,
// names, selection texts): 0 and the list, which the caller frees with
// FreeDSColumnList; non-zero (the message id, or 1) when it names no column
// of the sheet, *out then null.
int16_t QvResolveColumnSpec(const char* spec, const char* sheetName, DSColumnList** out);

// The texts of the first column the list text names in the sheet, one
// a tick, from the first row on (1: the column's first): count in, how many
// are wanted; out, how many were read (the column may end first). A number
// column gives its numbers as texts. Zero when the list text names no
// column, the column gives no texts or count is not positive (texts then
// empty).
int16_t QvReadAxisLabelTexts(std::vector<std::string>& texts, int16_t& count, const char* sheetName,
                             const char* spec, int32_t firstRow);

// Tick-label modes as the label attributes keep them.
enum : int16_t {
  QV_LABELS_AUTO = 0,        // each value in its shortest form
  QV_LABELS_COLUMN = 1,      // texts of a label column
  QV_LABELS_NONE = 2,        // no labels
  QV_LABELS_DECIMAL = 3,     // fixed decimals
  QV_LABELS_SCIENTIFIC = 4,  // mantissa and exponent
  QV_LABELS_MIXED = 5,       // the shorter of the two, with the given digits
};

// The tick labels of one axis.
struct QvAxisLabelRecord {
  int16_t mode = QV_LABELS_AUTO;
  int16_t decimals = 0;
  std::string format;  // printf form of one value; empty: the shortest form
  float minimum = 0.0f, step = 1.0f;
};

// Fills the record from the label mode, the label option (decimals, 0 to
// 30, for the decimal, scientific and mixed modes), the axis minimum and
// its step; flag unused (0). A mode outside 0 to 5 is automatic. 1.
int16_t QvFillAxisLabelRecord(QvAxisLabelRecord& record, int16_t mode, int16_t option, float minimum,
                              float step, int16_t flag);
// The label of a tick value; empty for the column and no-label modes.
std::string QvAxisLabelText(const QvAxisLabelRecord& record, double value);
