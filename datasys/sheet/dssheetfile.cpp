// The data sheet file of a sheet: the sheet as an image and back.
#include <set>
#include <string>

#include "dscolmap.h"
#include "dscolumn.h"
#include "dsfile.h"
#include "dssheet.h"
#include "dssheetfile.h"
#include "qvexcept.h"
#include "qvstring.h"

using namespace vexo::datasys;

namespace {

bool IsColumnLetter(char c) { return c == 'F' || c == 'S'; }

uint16_t StringColumnVersion() { return CQvDSStringColumnObject::typeInfo.GetVersion(); }


}  // namespace

void CQvDataSheet::MakeImage(DSSheetImage* image) {
  DSSheetImage& im = *image;
  im = DSSheetImage{};
  im.fileFlags = m_wFileFlags;
  im.formatNumber = m_nFormatNumber;
  im.name = GetName();
  im.currentColumn = m_nCurrentColumn;
  im.currentRow = m_nCurrentRow;
  im.defaultKind = m_chDefaultKind;
  im.defaultColumnType = IsColumnLetter(m_chDefaultKind) ? m_chDefaultKind : 'F';
  im.defaultJustification = m_nDefaultJustification;
  im.defaultWidth = m_nDefaultWidth;
  im.defaultFormat = m_nDefaultFormat;
  im.defaultPrecision = m_nDefaultPrecision;
  im.rowHeight = m_nRowHeight;
  im.description = GetDescription();
  RefreshDDELinkText();
  im.linkText = m_strDDELinks;
  int16_t count = GetColumnCount();
  im.columns.resize(static_cast<size_t>(count));
  for (int16_t n = 1; n <= count; ++n) {
    DSColumnImage& c = im.columns[static_cast<size_t>(n - 1)];
    CQvDSColumn* column = PeekColumn(n);
    if (!column) {
      // What a column made here now would carry; the sheet is not changed
      // by saving it.
      c.type = im.defaultColumnType;
      c.justification = static_cast<uint8_t>(GetDefaultJustification());
      c.width = static_cast<uint8_t>(GetDefaultColumnWidth());
      char f = GetDefaultFormatType();
      c.format = static_cast<uint8_t>(c.type == 'S' ? 'C' : (f == 'C' ? 'D' : f));
      c.precision = static_cast<int8_t>(GetDefaultPrecision());
      c.versionWord = StringColumnVersion();
      continue;
    }
    c.present = true;
    GetColumnName(n, c.name);
    c.type = column->GetDataType();
    if (!IsColumnLetter(c.type)) QvThrowInternalError("a column to save has a bad type letter");
    c.versionWord = StringColumnVersion();
    c.recordByte = column->GetRecordByte();
    c.justification = static_cast<uint8_t>(column->GetJustification());
    c.format = static_cast<uint8_t>(column->GetFormatType());
    c.width = static_cast<uint8_t>(column->GetWidth());
    c.precision = static_cast<int8_t>(column->GetPrecision());
    column->GetDescription(c.description);
    c.values = ShareDSVector(column->GetVector());
  }
}

void CQvDataSheet::ApplyImage(DSSheetImage& im) {
  // Everything that can refuse the file is settled before the sheet
  // changes: two columns of one name would fail half-way.
  std::set<std::string, QvNoCaseLess> names;
  for (size_t k = 0; k < im.columns.size(); ++k) {
    const DSColumnImage& c = im.columns[k];
    if (!c.present || c.name.empty()) continue;
    if (!names.insert(c.name).second) QvRaiseErrorArg(-15, c.name.c_str(), -1, -1);
  }
  if (!m_pColumns) MakeColumnMapAndDefault();
  // A name that a column outside the file already has goes with the column
  // the file puts at that column's place, or else stays where it is: also
  // where the file has no column at that place, as the old one stays there.
  for (size_t k = 0; k < im.columns.size(); ++k) {
    const DSColumnImage& c = im.columns[k];
    if (!c.present || c.name.empty()) continue;
    int16_t at = -1;
    if (!IndexOfColumnNamed(c.name.c_str(), &at)) continue;
    if (at > static_cast<int16_t>(im.columns.size()) ||
        (at >= 1 && !im.columns[static_cast<size_t>(at - 1)].present))
      QvRaiseErrorArg(-15, c.name.c_str(), -1, -1);
  }

  m_wFileFlags = im.fileFlags;
  m_nFormatNumber = im.formatNumber;
  m_nCurrentColumn = im.currentColumn;
  m_nCurrentRow = im.currentRow;
  SetOwnDefaults(im.defaultJustification, im.defaultWidth, im.defaultFormat, im.defaultPrecision);
  if (im.version != kDataSheetVersionRecords) {
    m_nRowHeight = im.rowHeight;
    SetDescription(im.description);
  }
  char kind = IsColumnLetter(im.defaultKind)          ? im.defaultKind
              : IsColumnLetter(im.defaultColumnType) ? im.defaultColumnType
                                                      : 'F';
  if (kind != m_chDefaultKind) {
    m_chDefaultKind = kind;
    if (m_pDefaultSocket) PutNewColumn(m_pDefaultSocket, kind);
  }
  // Names are taken as the file has them: one old name that today's rule
  // refuses must not cost every column after it.
  for (size_t k = 0; k < im.columns.size(); ++k) {
    const DSColumnImage& c = im.columns[k];
    if (!c.present) continue;
    int16_t n = static_cast<int16_t>(k + 1);
    CQvRef<CQvDSColumn> column;
    CreateColumn(n, nullptr, c.type, &column);
    column->SetRecordByte(c.recordByte);
    column->SetJustification(c.justification == 'L' || c.justification == 'C' ||
                                     c.justification == 'R'
                                 ? static_cast<char>(c.justification)
                                 : 'R');
    column->SetFormatType(static_cast<char>(c.format));
    column->SetWidth(c.width);
    column->SetPrecision(c.precision);
    column->SetDescription(c.description);
    if (c.values) column->SetVector(c.values.get());
    if (c.type == 'S' && im.version != kDataSheetVersionRecords &&
        c.versionWord != StringColumnVersion())
      column->OnVersionMismatch(16);
  }
  // Named only once every column the file replaces is gone: a name may
  // still be held by an old column the file puts a new one in place of.
  for (size_t k = 0; k < im.columns.size(); ++k) {
    const DSColumnImage& c = im.columns[k];
    if (!c.present || c.name.empty()) continue;
    if (!m_pColumns->SetNameAt(static_cast<int16_t>(k + 1), c.name.c_str()))
      QvRaiseErrorArg(-15, c.name.c_str(), -1, -1);
  }
  if (im.version != kDataSheetVersionRecords) m_strDDELinks = im.linkText;
  SetModified(0);
  UpdateViews(1, nullptr);
  UpdateViews(0, nullptr);
}

void CQvDataSheet::Serialize(CArchive& ar) {
  DSSheetImage im;
  if (ar.IsStoring()) {
    MakeImage(&im);
    WriteArchiveBodyImage(ar, m_wFileFlags, im);
    SetModified(0);
  } else {
    ReadArchiveBodyImage(ar, m_wFileFlags, &im);
    ApplyImage(im);
  }
}

void SerializeRecords(CQvDataSheet* sheet, CArchive& ar) {
  if (!sheet) QvThrowInternalError("a null sheet was serialised");
  DSSheetImage im;
  if (ar.IsStoring()) {
    sheet->MakeImage(&im);
    WriteRecordBodyImage(ar, im);
  } else {
    ReadRecordBodyImage(ar, &im);
    sheet->ApplyImage(im);
  }
}

void ReadDataSheetFile(CArchive& ar, CQvDataSheet* sheet) {
  if (!sheet || !ar.IsLoading()) QvThrowInternalError("a null sheet, or a sheet read from an archive that is storing");
  sheet->SetFileFlags(0);
  DSSheetImage im;
  ReadDataSheetImage(ar, sheet->GetNameText(), &im);
  sheet->ApplyImage(im);
}

void WriteDataSheetFile(CArchive& ar, CQvDataSheet* sheet) {
  if (!sheet || !ar.IsStoring()) QvThrowInternalError("a null sheet, or a sheet written to an archive that is loading");
  sheet->SetFileFlags(kFileFlagFormatNumber | kFileFlagLinkText);
  DSSheetImage im;
  sheet->MakeImage(&im);
  WriteDataSheetImage(ar, im);
  sheet->SetModified(0);
}

void WriteDataSheetRecords(CArchive& ar, CQvDataSheet* sheet) {
  if (!sheet || !ar.IsStoring()) QvThrowInternalError("a null sheet, or a sheet written to an archive that is loading");
  DSSheetImage im;
  sheet->MakeImage(&im);
  WriteDataSheetImageRecords(ar, im);
}
