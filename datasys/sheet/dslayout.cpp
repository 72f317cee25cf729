/*
 * Copies a sheet's defaults, columns and values into a layout structure, and makes a sheet match
 * such a structure. Both entry points run their work through Guard, which turns a CException into
 * a message id as the return value. Read shares the value vectors instead of copying them and adds
 * a reference to each for the receiver. Write checks the whole layout first and then changes the
 * sheet with view updates off: surplus columns and outdated names go first, then columns are made
 * or adjusted, and new names come last.
 */
#include "dslayout.h"

#include <strings.h>

#include <set>
#include <string>

#include "../../interfaces/qvint/qvint_layout.h"
#include "dscolumn.h"
#include "dsexports.h"
#include "dsnames.h"
#include "dssheet.h"
#include "qvexcept.h"

namespace {

// Names that differ only in case count as equal, so "Sales" and "SALES" collide in the set Write
// uses to find duplicates.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

// Exceptions of other types pass on to the caller.
int16_t Guard(int16_t (*body)(int32_t, void*), int32_t id, void* data) {
  try {
    return body(id, data);
  } catch (const CException&) {
    return static_cast<int16_t>(QvExceptionToMessageId(std::current_exception()));
  }
}

// Lets Write leave out the setters when nothing differs. Type, name and values are not compared
// here; Write handles those itself.
bool SameAttributes(CQvDSColumn* c, const QvColumnLayout& l) {
  std::string description;
  c->GetDescription(description);
  return c->GetJustification() == l.justification && static_cast<int>(c->GetWidth()) == l.width &&
         c->GetFormatType() == l.format && c->GetPrecision() == l.precision &&
         description == l.description;
}

int16_t Read(int32_t id, void* data) {
  auto* out = static_cast<QvSheetLayout*>(data);
  CQvDataSheet* sheet = DSLookupSheet(id, false);
  QvSheetLayout layout;
  layout.defaultKind = sheet->GetDefaultKind();
  layout.defaultJustification = sheet->GetOwnDefaultJustification();
  layout.defaultWidth = sheet->GetOwnDefaultWidth();
  layout.defaultFormat = sheet->GetOwnDefaultFormat();
  layout.defaultPrecision = sheet->GetOwnDefaultPrecision();
  for (QvColumnLayout* l : {&layout.newNumeric, &layout.newText}) {
    const bool text = l == &layout.newText;
    l->present = true;
    l->type = text ? 'S' : 'F';
    l->justification = sheet->GetDefaultJustification();
    l->width = static_cast<uint8_t>(sheet->GetDefaultColumnWidth());
    const char f = sheet->GetDefaultFormatType();
    // A text column gets 'C' whatever the sheet's default is. A numeric one must not, so a default
    // of 'C', or one that is zero or negative, becomes 'D'.
    l->format = text ? 'C' : (f == 'C' || f <= 0 ? 'D' : f);
    l->precision = static_cast<int8_t>(sheet->GetDefaultPrecision());
  }
  const int16_t count = sheet->GetColumnCount();
  layout.columns.resize(static_cast<size_t>(count));
  for (int16_t n = 1; n <= count; ++n) {
    CQvDSColumn* c = sheet->PeekColumn(n);
    // The entry keeps its place in the array, so column n is at index n-1 even after a gap.
    if (!c) continue;
    QvColumnLayout& l = layout.columns[static_cast<size_t>(n - 1)];
    l.present = true;
    sheet->GetColumnName(n, l.name);
    l.type = c->GetDataType() == 'S' ? 'S' : 'F';
    l.justification = c->GetJustification();
    l.width = static_cast<uint8_t>(c->GetWidth());
    l.format = c->GetFormatType();
    l.precision = static_cast<int8_t>(c->GetPrecision());
    c->GetDescription(l.description);
    l.values = c->GetVector();
  }
  // References only once nothing can fail any more.
  for (QvColumnLayout& l : layout.columns)
    if (l.values) ++l.values->refCount;
  *out = std::move(layout);
  return 0;
}

int16_t Write(int32_t id, void* data) {
  const auto& in = *static_cast<const QvSheetLayout*>(data);
  CQvDataSheet* sheet = DSLookupSheet(id, true);
  const size_t size = in.columns.size();
  if (size > static_cast<size_t>(kSheetMaxColumns))
    QvThrowInternalError("a sheet layout of more than 16000 columns");
  std::set<std::string, CaseLess> names;
  for (size_t k = 0; k < size; ++k) {
    const QvColumnLayout& l = in.columns[k];
    if (!l.present) continue;
    if (l.type != 'F' && l.type != 'S') QvThrowInternalError("a layout column of no known type");
    // Only text against non-text is tested, so a numeric column may carry a vector of any type
    // other than 'S'.
    if (l.values && (l.values->type == 'S') != (l.type == 'S'))
      QvThrowInternalError("a layout column with values of the other type");
    // Columns without a name are not compared with each other; several may occur.
    if (l.name.empty()) continue;
    if (!names.insert(l.name).second) QvRaiseErrorArg(-15, l.name.c_str(), -1, -1);
    std::string old;
    if (k < static_cast<size_t>(sheet->GetColumnCount()))
      sheet->GetColumnName(static_cast<int16_t>(k + 1), old);
    int status = 0;
    // A name the column already has at this position is accepted unchecked; only a new or altered
    // name must pass validation.
    if (old != l.name && !ValidateColumnName(l.name.c_str(), &status))
      QvRaiseErrorArg(static_cast<int16_t>(status), l.name.c_str(), -1, -1);
  }

  sheet->EnableViewUpdates(0);
  try {
    const int16_t count = sheet->GetColumnCount();
    if (static_cast<size_t>(count) > size) sheet->TruncateColumns(static_cast<int16_t>(size));
    // Names go first where they change, so that a name can move to another
    // position.
    for (size_t k = 0; k < size && k < static_cast<size_t>(count); ++k) {
      std::string old;
      sheet->GetColumnName(static_cast<int16_t>(k + 1), old);
      // To swap "A" and "B", both are cleared here and set in the last loop. Renaming position 1
      // to "B" at once would meet the "B" still at position 2.
      if (!old.empty() && (!in.columns[k].present || old != in.columns[k].name))
        sheet->RenameColumn(static_cast<int16_t>(k + 1), "", 0);
    }
    for (size_t k = 0; k < size; ++k) {
      const int16_t n = static_cast<int16_t>(k + 1);
      const QvColumnLayout& l = in.columns[k];
      CQvDSColumn* c = sheet->PeekColumn(n);
      if (!l.present) {
        if (c) sheet->RemoveColumns(n, 1);
        continue;
      }
      CQvRef<CQvDSColumn> column(c);
      // A column that is missing, or that changes between text and numeric, is made anew without a
      // name. Its attributes and values are set below like those of a kept column.
      if (!c || (c->GetDataType() == 'S') != (l.type == 'S')) {
        column = nullptr;
        sheet->CreateColumn(n, nullptr, l.type, &column);
        if (!column) QvThrowInternalError("a column made for a layout is missing");
      }
      if (!SameAttributes(column.get(), l)) {
        column->SetJustification(l.justification);
        column->SetWidth(l.width);
        column->SetFormatType(l.format);
        column->SetPrecision(l.precision);
        column->SetDescription(l.description);
      }
      // Compares pointers, not contents: a vector the column already holds is not set again.
      if (column->GetVector() != l.values) column->SetVector(l.values);
    }
    for (size_t k = 0; k < size; ++k) {
      const QvColumnLayout& l = in.columns[k];
      if (!l.present || l.name.empty()) continue;
      std::string old;
      sheet->GetColumnName(static_cast<int16_t>(k + 1), old);
      if (old != l.name) sheet->RenameColumn(static_cast<int16_t>(k + 1), l.name.c_str(), 0);
    }
    if (in.defaultKind != sheet->GetDefaultKind() &&
        (in.defaultKind == 'F' || in.defaultKind == 'S'))
      sheet->SetDefaultKind(in.defaultKind);
    sheet->SetOwnDefaults(in.defaultJustification, in.defaultWidth, in.defaultFormat,
                          in.defaultPrecision);
    sheet->UpdateViews(0, nullptr);
    sheet->UpdateViews(1, nullptr);
    sheet->MarkChanged();
  } catch (...) {
    // Nothing is rolled back, which is why the checks all come before the first change. Updates
    // are switched on again here because the line after the try is not reached.
    sheet->EnableViewUpdates(1);
    throw;
  }
  sheet->EnableViewUpdates(1);
  return 0;
}

}  // namespace

int16_t DSReadSheetLayout(int32_t id, QvSheetLayout* layout) {
  if (!layout) return 75;
  return Guard(&Read, id, layout);
}

int16_t DSWriteSheetLayout(int32_t id, const QvSheetLayout* layout) {
  if (!layout) return 75;
  // The const is dropped only to fit Guard's void pointer; Write takes the layout as const again.
  return Guard(&Write, id, const_cast<QvSheetLayout*>(layout));
}
