// The data sheet file: a six-byte signature, then an archive body (versions
// 0xFD and 0xFE) or a fixed-record body (0xFF).
//
// A file is first read whole into a DSSheetImage and only then applied to a
// sheet, so a damaged file is refused before anything of the sheet changes;
// every count and length is tested against the bytes left before memory is
// taken for it. Writing goes the other way: the sheet gives an image (without
// creating columns at empty positions) and the image is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"
#include "dsvector.h"

namespace vexo::datasys {

inline constexpr uint8_t kDataSheetVersionArchive = 0xFD;
inline constexpr uint8_t kDataSheetVersionOldArchive = 0xFE;
inline constexpr uint8_t kDataSheetVersionRecords = 0xFF;
inline constexpr int32_t kDataSheetFormatNumber = 401;
inline constexpr int16_t kDataSheetMaxColumns = 16000;
inline constexpr int16_t kMinRowHeight = 2;
inline constexpr int16_t kMaxRowHeight = 72;

// File flag bits of a sheet: what the archive body carries besides the rest.
inline constexpr uint16_t kFileFlagFormatNumber = 0x0001;
inline constexpr uint16_t kFileFlagLinkText = 0x0002;

// Message ids of the file.
inline constexpr int kMsgNotDataSheetFile = 247;
inline constexpr int kMsgColumnUnreadable = 10464;
inline constexpr int kMsgNoMemoryForValues = 20046;

// Holds one reference to a vector; frees it with the last reference.
struct DSVectorRelease {
  void operator()(DSVector* v) const { ReleaseDSVector(&v); }
};
using DSVectorHold = std::unique_ptr<DSVector, DSVectorRelease>;
// Takes one more reference to a vector someone else holds.
DSVectorHold ShareDSVector(DSVector* vector);

struct DSColumnImage {
  // False: no column at this position. The archive body has an entry for
  // every position, so reading it never gives false; writing an absent
  // position writes an empty unnamed column with the attributes below.
  bool present = false;
  std::string name;
  char type = 'F';            // 'F' or 'S'
  uint16_t versionWord = 0;   // archive body, character columns only
  uint8_t recordByte = 0;     // record body only
  uint8_t justification = 'R';
  uint8_t format = 'D';
  uint8_t width = 12;
  int8_t precision = 2;
  std::string description;
  DSVectorHold values;        // null: the column has no values
};

struct DSSheetImage {
  uint8_t version = kDataSheetVersionArchive;
  uint16_t fileFlags = 0;
  int32_t formatNumber = kDataSheetFormatNumber;
  std::string name;
  int16_t currentColumn = 1;
  int32_t currentRow = 1;
  char defaultKind = 'F';
  int8_t defaultJustification = -1;
  int8_t defaultWidth = -1;
  int8_t defaultFormat = -1;
  int8_t defaultPrecision = -1;
  int16_t rowHeight = 13;
  bool rowHeightInFile = false;  // archive body: false for the older layout
  std::string description;
  char defaultColumnType = 'F';  // first letter of the default column type's name
  std::vector<DSColumnImage> columns;  // position k at index k-1
  std::string linkText;
};

// 0x1053 for a character letter, 0x1046 for a numeric one, 0x1055 for
// anything else; readers use the low byte.
uint16_t ColumnTypeCode(char letter);

// Reads signature and body. Raises 247 (bad signature or unknown column
// type in the archive body, with the sheet name or "unrecognized column
// format" as insert), 10464 (an unreadable column, with its position), 20046
// (no memory for values) or the archive's end-of-file exception.
// sheetName is the insert of the signature message.
void ReadDataSheetImage(CArchive& ar, const std::string& sheetName, DSSheetImage* image);

// Version 0xFD: signature, then the archive body with both optional fields.
void WriteDataSheetImage(CArchive& ar, const DSSheetImage& image);
// Version 0xFF: signature, then the record body.
void WriteDataSheetImageRecords(CArchive& ar, const DSSheetImage& image);

// The bodies alone, after the signature. The archive body carries the
// format number and the link text when fileFlags says so.
void ReadArchiveBodyImage(CArchive& ar, uint16_t fileFlags, DSSheetImage* image);
void WriteArchiveBodyImage(CArchive& ar, uint16_t fileFlags, const DSSheetImage& image);
void ReadRecordBodyImage(CArchive& ar, DSSheetImage* image);
void WriteRecordBodyImage(CArchive& ar, const DSSheetImage& image);

// Bytes of one column record of the archive body (without the entry's
// name, letter, reserved word and version word).
int64_t ColumnRecordSize(const DSColumnImage& column);

// Writes a file whole or not at all (SaveFileAtomically: through a symbolic
// link to its target, in place for a file of several names, else a
// temporary file renamed over the old one). Raises -24 with the path when
// the path cannot be opened for writing (a write-protected file, a folder, a
// missing folder), with nothing changed, and passes on what write raised.
void SaveFileReplacing(const std::string& path, const std::function<void(CArchive&)>& write);

}  // namespace vexo::datasys
