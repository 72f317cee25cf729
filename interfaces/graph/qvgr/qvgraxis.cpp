/*
 * Turns a label column or a label mode into the texts shown at axis ticks. A column list text is
 * parsed against its sheet, and the first column it names is read row by row into strings. For
 * numeric labels a record first gets a printf form, through which each tick value is then
 * formatted; a record still at its defaults formats like the automatic mode.
 */
#include "qvgraxis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dsexports.h"
#include "dslists.h"
#include "dsvector.h"
#include "qvint_sheet.h"

int16_t QvResolveColumnSpec(const char* spec, const char* sheetName, DSColumnList** out) {
  if (!out) return 1;
  *out = nullptr;
  if (!spec || !*spec || !sheetName || !*sheetName) return 1;
  int16_t status = 0;
  DSColumnList* list = QvParseSheetColumns(sheetName, spec, 1, &status);
  // A parse that fails without setting a status still gives non-zero, so callers need only test
  // for 0.
  if (!list) return status ? status : 1;
  if (list->count == 0) {
    // The list is freed here because the caller gets null and has nothing to free.
    FreeDSColumnList(list);
    return 1;
  }
  *out = list;
  return 0;
}

int16_t QvReadAxisLabelTexts(std::vector<std::string>& texts, int16_t& count, const char* sheetName,
                             const char* spec, int32_t firstRow) {
  texts.clear();
  const int16_t wanted = count;
  count = 0;
  if (wanted <= 0) return 0;
  DSColumnList* list = nullptr;
  if (QvResolveColumnSpec(spec, sheetName, &list) != 0) return 0;
  // Sheet and column are copied out before the list that holds them is freed.
  const int32_t sheet = list->sheets[0];
  const int16_t column = static_cast<int16_t>(list->columns[0]);
  FreeDSColumnList(list);
  const DSVector* v = DSGetColumnVector(sheet, column);
  if (!v || firstRow < 1) return 0;
  // Rows count from 1 and the last is included: firstRow 3 with 5 wanted ends at row 7, or earlier
  // at the column's end.
  const int32_t last = std::min<int32_t>(firstRow + wanted - 1, v->count);
  for (int32_t row = firstRow; row <= last; ++row) {
    if (v->type == 'S') {
      char text[32] = "";
      DSGetStringCell(sheet, column, row, text);
      // strnlen keeps the length within the buffer even if the cell's text fills it with no
      // terminator.
      texts.emplace_back(text, strnlen(text, sizeof text));
    } else {
      float x = 0;
      DSGetFloatCell(sheet, column, row, &x);
      char text[32];
      std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
      texts.emplace_back(text);
    }
  }
  count = static_cast<int16_t>(texts.size());
  return texts.empty() ? 0 : 1;
}

int16_t QvFillAxisLabelRecord(QvAxisLabelRecord& record, int16_t mode, int16_t option, float minimum,
                              float step, int16_t) {
  record.mode = mode >= QV_LABELS_AUTO && mode <= QV_LABELS_MIXED ? mode : int16_t{QV_LABELS_AUTO};
  record.minimum = minimum;
  record.step = step;
  record.decimals = 0;
  record.format.clear();
  if (record.mode >= QV_LABELS_DECIMAL) {
    record.decimals = std::clamp<int16_t>(option, 0, 30);
    char format[16];
    // Option 2 gives %1.2f in decimal mode, %1.2E in scientific and %1.2g in mixed; the clamp to
    // 30 keeps the form well inside 16 bytes.
    std::snprintf(format, sizeof format, "%%1.%d%s", static_cast<int>(record.decimals),
                  record.mode == QV_LABELS_SCIENTIFIC ? "E" : record.mode == QV_LABELS_MIXED ? "g" : "f");
    record.format = format;
  }
  return 1;
}

std::string QvAxisLabelText(const QvAxisLabelRecord& record, double value) {
  if (record.mode == QV_LABELS_COLUMN || record.mode == QV_LABELS_NONE) return {};
  // A longer label, such as a huge value with 30 decimals, is cut to 79 characters.
  char text[80];
  if (record.format.empty()) std::snprintf(text, sizeof text, "%.6g", value);
  else std::snprintf(text, sizeof text, record.format.c_str(), value);
  return text;
}
