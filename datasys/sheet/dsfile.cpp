/*
 * Reads and writes data sheet files as in-memory images, with two body layouts behind one
 * signature. ReadDataSheetImage checks the signature, picks the body reader by the version byte
 * and fills a local image that replaces the caller's only once everything has been read. Both body
 * readers meet in ReadValues, which checks a vector's type and size before allocating it and has
 * ReadBlocks fill it. The writers put out the same fields in the same order and meet in
 * WriteValues. The fields carry no tags, so a change to a reader needs the matching change in its
 * writer.
 */
#include "dsfile.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file.h"
#include "safesave.h"
#include "qvexcept.h"

namespace vexo::datasys {

namespace {

// No terminating NUL is stored, so sizeof gives exactly the four bytes that are written and
// compared.
constexpr char kSignature[4] = {'V', 'e', 'x', 'o'};
constexpr char kUnrecognizedFormat[] = "unrecognized column format";
constexpr int kMsgCannotOpenFile = -24;
// Sum of the header fields in ReadRecordBodyInto: 2+2+4+4, then 2+4 for the current cell, then six
// single bytes, which makes 24.
constexpr size_t kRecordHeaderSize = 24;
// Fixed part of one column: two lengths (4), two words (8), six single bytes (6) and two more
// words (8) make 26. An absent column consists of this part alone, all zeros.
constexpr size_t kRecordColumnSize = 26;
// Element count 4, type letter 1, padding 7.
constexpr size_t kRecordVectorHeaderSize = 12;
// Small, so that every value block bypasses the buffer and goes to the file
// in one write.
constexpr size_t kSaveBufferSize = 512;

[[noreturn]] void RaiseUnreadableColumn(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", position);
  QvRaiseErrorArg(kMsgColumnUnreadable, text, -1, -1);
}

// The record body's letters: 'A'/'a' are character, 'N'/'n' numeric.
char NormalizeLetter(uint8_t letter) { return static_cast<char>(ColumnTypeCode(letter) & 0xFF); }

bool IsColumnLetter(char c) { return c == 'F' || c == 'S'; }

// T decides how many bytes are consumed. A call whose result is dropped still moves the archive
// past a field, so it cannot be removed.
template <class T>
T Get(CArchive& ar) {
  T v{};
  ar >> v;
  return v;
}

// A column count below 0 belongs to no sheet: the file is damaged, and
// taking it as no columns would drop the rest of the file unread.
int16_t ColumnCount(CArchive& ar) {
  int16_t count = Get<int16_t>(ar);
  if (count < 0) {
    char text[32];
    std::snprintf(text, sizeof text, "column count %d", count);
    QvRaiseErrorArg(kMsgNotDataSheetFile, text, -1, -1);
  }
  return count;
}

// Takes 32 bits so that an unsigned 16-bit column above 32767 is still positive when it is
// clamped: 40000 gives 16000, and 0 gives 1.
int16_t ClampColumn(int32_t c) {
  return static_cast<int16_t>(std::clamp<int32_t>(c, 1, kDataSheetMaxColumns));
}
// Only the lower end is bounded; a row beyond the data passes through.
int32_t ClampRow(int32_t r) { return r < 1 ? 1 : r; }

// The length comes from the file, so RequireBytes tests it before the string takes memory for it.
// The caller's string is replaced only after a full read.
void ReadChars(CArchive& ar, size_t n, std::string* out) {
  ar.RequireBytes(n);
  std::string s(n, '\0');
  if (ar.Read(s.data(), n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
  *out = std::move(s);
}

// A column name is a C string to every reader of the file; bytes after a NUL
// would make a name no lookup can find and that the column map refuses.
void CutAtNul(std::string* name) {
  size_t nul = name->find('\0');
  if (nul != std::string::npos) name->resize(nul);
}

// Fills the vector's blocks from the archive: the bytes it has buffered
// first, then straight from the file into the blocks, many blocks a call, as
// the writer writes them. A memory file goes through the archive.
void ReadBlocks(CArchive& ar, DSVector* values) {
  const size_t element = static_cast<size_t>(GetDSElementSize(values->type));
  const int32_t blocks = GetDSVectorBlockCount(values);
  CFile* file = ar.GetFile();
  const bool direct = file && file->m_hFile >= 0 && !file->IsKindOf(RUNTIME_CLASS(CMemFile));
  // This start value sends everything through the archive when the file cannot be read directly:
  // the minimum taken below is then the whole block.
  uint64_t buffered = UINT64_MAX;
  if (direct) {
    const uint64_t length = file->GetLength(), position = file->GetPosition();
    // What the archive has taken from the file but not yet handed out. For a file of 10000 bytes
    // at position 4096 with 7000 bytes left to read, 5904 are still in the file, so 1096 come from
    // the buffer.
    buffered = ar.BytesLeft() - (length > position ? length - position : 0);
  }
  constexpr int kBatch = 256;
  iovec io[kBatch];
  int pending = 0;
  auto readPending = [&] {
    iovec* next = io;
    int left = pending;
    while (left > 0) {
      ssize_t r = ::readv(file->m_hFile, next, left);
      if (r < 0) {
        if (errno == EINTR) continue;
        AfxThrowFileException(CFileException::OsErrorToException(errno), errno,
                              file->GetFilePath());
      }
      if (r == 0) AfxThrowArchiveException(CArchiveException::endOfFile);
      size_t done = static_cast<size_t>(r);
      // readv may deliver less than was asked. If two entries of 100 bytes get 150, the first is
      // passed over with 50 left in done, and the second then starts 50 bytes further on with 50
      // still to read.
      while (left > 0 && done >= next->iov_len) {
        done -= next->iov_len;
        ++next;
        --left;
      }
      if (left > 0) {
        next->iov_base = static_cast<char*>(next->iov_base) + done;
        next->iov_len -= done;
      }
    }
    pending = 0;
  };
  for (int32_t k = 0; k < blocks; ++k) {
    auto* block = static_cast<char*>(GetDSVectorBlock(values, k));
    if (!block) QvThrowInternalError("a vector block of a column being read is missing");
    const size_t bytes = static_cast<size_t>(GetDSVectorBlockLength(values, k)) * element;
    // A block can straddle both sources: with 1096 bytes buffered and a block of 4000, the archive
    // gives 1096 and the other 2904 are queued for readv. After that buffered is 0 and blocks are
    // queued whole.
    const size_t fromBuffer = static_cast<size_t>(std::min<uint64_t>(bytes, buffered));
    if (fromBuffer && ar.Read(block, fromBuffer) != fromBuffer)
      AfxThrowArchiveException(CArchiveException::endOfFile);
    if (direct) buffered -= fromBuffer;
    if (fromBuffer < bytes) {
      io[pending++] = iovec{block + fromBuffer, bytes - fromBuffer};
      if (pending == kBatch) readPending();
    }
    UnlockDSVectorBlock(values, k);
  }
  // Picks up the blocks queued since the last full batch; with none queued it does nothing.
  readPending();
}

// Makes a vector of count elements and fills it from the file. The column's
// letter decides what the elements are; a numeric column may carry the long
// vector that an attached vector left in it.
DSVectorHold ReadValues(CArchive& ar, int position, char columnType, char vectorType,
                        int32_t count) {
  // An 'L' vector is accepted in an 'F' column only. Just the archive body can bring one, since
  // the record body normalizes the letter first and refuses what is then neither 'F' nor 'S'.
  bool longs = columnType == 'F' && vectorType == 'L';
  if (count < 0 || (vectorType != columnType && !longs)) RaiseUnreadableColumn(position);
  // The product is taken in 64 bits because a 32-bit count times 32 bytes can exceed 32 bits. It
  // is tested before the allocation, so a damaged count cannot claim memory for values the file
  // does not have.
  uint64_t size = static_cast<uint64_t>(count) * static_cast<uint64_t>(GetDSElementSize(columnType));
  if (size > ar.BytesLeft()) RaiseUnreadableColumn(position);
  // Every element comes from the file, so none is cleared first.
  DSVectorHold values(NewDSVectorUnset(count, columnType));
  if (!values) QvRaiseError(kMsgNoMemoryForValues, -1, -1);
  // Set before the blocks are read: if ReadBlocks throws, the hold gives up this one reference and
  // the vector goes with it.
  values->refCount = 1;
  ReadBlocks(ar, values.get());
  if (columnType != 'S' && !longs) return values;
  const int32_t blocks = GetDSVectorBlockCount(values.get());
  for (int32_t k = 0; k < blocks; ++k) {
    auto* block = static_cast<char*>(GetDSVectorBlock(values.get(), k));
    const size_t n = static_cast<size_t>(GetDSVectorBlockLength(values.get(), k));
    if (columnType == 'S') {
      // A text element must end inside its 32 bytes whatever the file says.
      for (size_t i = 0; i < n; ++i) block[i * 32 + 31] = '\0';
    } else {
      // Longs and floats both take four bytes, so each element is converted in its own place.
      // Beyond 2^24 a float cannot hold every integer: 16777217 becomes 16777216.
      for (size_t i = 0; i < n; ++i) {
        int32_t l;
        std::memcpy(&l, block + i * 4, 4);
        float f = static_cast<float>(l);
        std::memcpy(block + i * 4, &f, 4);
      }
    }
    UnlockDSVectorBlock(values.get(), k);
  }
  return values;
}

// Hands many blocks to the file in one call: a column of millions of rows
// would otherwise cost a system call per block.
bool WriteValuesGathered(CArchive& ar, const DSVector* values) {
  CFile* file = ar.GetFile();
  if (!file) return false;
  // The count, letter and other fields written so far may still sit in the archive's buffer. They
  // must reach the file before the blocks, which go around that buffer, or the order in the file
  // would be wrong.
  ar.Flush();
  int element = GetDSElementSize(values->type);
  int32_t blocks = GetDSVectorBlockCount(values);
  constexpr int kBatch = 256;
  iovec io[kBatch];
  for (int32_t k = 0; k < blocks;) {
    // Each round locks, writes and unlocks at most 256 blocks, so 600 blocks go out as 256, 256
    // and 88.
    int n = 0;
    for (; n < kBatch && k + n < blocks; ++n) {
      void* block = GetDSVectorBlock(values, k + n);
      if (!block) QvThrowInternalError("a block of a column's values cannot be reached");
      io[n].iov_base = block;
      io[n].iov_len = static_cast<size_t>(GetDSVectorBlockLength(values, k + n)) *
                      static_cast<size_t>(element);
    }
    // The blocks are released however the write ends.
    QvOnExit unlock([&] {
      for (int i = 0; i < n; ++i) UnlockDSVectorBlock(values, k + i);
    });
    file->WriteGathered(io, n);
    k += n;
  }
  return true;
}

// An archive without a file behind it makes the gathered write return false before anything is
// written, so the loop below can send every block through the archive without repeating data.
void WriteValues(CArchive& ar, const DSVector* values) {
  if (WriteValuesGathered(ar, values)) return;
  int element = GetDSElementSize(values->type);
  int32_t blocks = GetDSVectorBlockCount(values);
  for (int32_t k = 0; k < blocks; ++k) {
    const void* block = GetDSVectorBlock(values, k);
    if (!block) QvThrowInternalError("a column's vector has a missing block");
    ar.Write(block, static_cast<size_t>(GetDSVectorBlockLength(values, k)) *
                        static_cast<size_t>(element));
    UnlockDSVectorBlock(values, k);
  }
}

// ------------------------------------------------------------ archive body

void ReadColumnRecord(CArchive& ar, int position, DSColumnImage* column) {
  // WriteColumnEntry puts zero in this word and its value is ignored. Mind the order after it:
  // format comes before width here, while the record body has width before format.
  Get<uint32_t>(ar);
  column->justification = Get<uint8_t>(ar);
  column->format = Get<uint8_t>(ar);
  column->width = Get<uint8_t>(ar);
  column->precision = Get<int8_t>(ar);
  ReadChars(ar, Get<uint16_t>(ar), &column->description);
  // A zero flag ends the record: no count or letter follows, and the column's values stay null.
  if (Get<uint8_t>(ar) == 0) return;
  int32_t count = Get<int32_t>(ar);
  // The letter is passed on as it stands, not normalized, so that ReadValues can still recognize
  // 'L'.
  char type = static_cast<char>(Get<uint8_t>(ar));
  column->values = ReadValues(ar, position, column->type, type, count);
}

// The image's fileFlags must be set before the call, because nothing in the stream tells whether
// the format number and the link text are there.
void ReadArchiveBodyInto(CArchive& ar, DSSheetImage* image) {
  if (image->fileFlags & kFileFlagFormatNumber) image->formatNumber = Get<int32_t>(ar);
  ar >> image->name;
  uint8_t column = Get<uint8_t>(ar), row = Get<uint8_t>(ar);
  // One byte each is all the header has. Row 300 was written as 44 and comes back as 44; row 256
  // was written as 0 and is raised to 1.
  image->currentColumn = ClampColumn(column);
  image->currentRow = ClampRow(row);
  image->defaultKind = static_cast<char>(Get<uint8_t>(ar));
  uint8_t marker = Get<uint8_t>(ar);
  uint8_t height = Get<uint8_t>(ar);
  int8_t format = Get<int8_t>(ar), precision = Get<int8_t>(ar);
  image->defaultJustification = static_cast<int8_t>(marker);
  image->defaultFormat = format;
  image->defaultPrecision = precision;
  image->defaultWidth = -1;
  // A marker of 0xFF says that the next byte is a row height, which is held to 2 through 72. With
  // another marker the same bytes are consumed but dropped: the height becomes 13 and the defaults
  // become -1, as the default width is in both cases.
  image->rowHeightInFile = marker == 0xFF;
  if (image->rowHeightInFile) {
    image->rowHeight = std::clamp<int16_t>(height, kMinRowHeight, kMaxRowHeight);
  } else {
    image->rowHeight = 13;
    image->defaultJustification = image->defaultFormat = image->defaultPrecision = -1;
  }
  ar >> image->description;
  image->defaultColumnType = static_cast<char>(Get<uint8_t>(ar));
  int16_t count = ColumnCount(ar);
  for (int k = 1; k <= count; ++k) {
    // The count can be as high as 32767, so the limit is enforced here, at position 16001.
    if (k > kDataSheetMaxColumns) RaiseUnreadableColumn(k);
    DSColumnImage c;
    c.present = true;
    ar >> c.name;
    CutAtNul(&c.name);
    c.type = static_cast<char>(Get<uint8_t>(ar));
    Get<uint32_t>(ar);
    // Refused before going on, since the letter decides whether a version word follows.
    if (!IsColumnLetter(c.type)) QvRaiseErrorArg(kMsgNotDataSheetFile, kUnrecognizedFormat, -1, -1);
    if (c.type == 'S') c.versionWord = Get<uint16_t>(ar);
    ReadColumnRecord(ar, k, &c);
    image->columns.push_back(std::move(c));
  }
  // The link text follows the last column, so it is found only if each column entry was consumed
  // to its exact length.
  if (image->fileFlags & kFileFlagLinkText) ar >> image->linkText;
}

// Mirrors the column loop of ReadArchiveBodyInto followed by ReadColumnRecord. The description
// limit comes from its 16-bit length field: 65536 would be stored as 0 and its text read as the
// fields that follow.
void WriteColumnEntry(CArchive& ar, const DSColumnImage& c) {
  if (!IsColumnLetter(c.type) || c.description.size() > 0xFFFF) QvThrowInternalError("a column entry to write has a bad type or an overlong description");
  ar << c.name << static_cast<uint8_t>(c.type) << uint32_t{0};
  if (c.type == 'S') ar << c.versionWord;
  ar << uint32_t{0} << c.justification << c.format << c.width << c.precision
     << static_cast<uint16_t>(c.description.size());
  ar.Write(c.description.data(), c.description.size());
  const DSVector* values = c.present ? c.values.get() : nullptr;
  if (!values) {
    ar << uint8_t{0};
    return;
  }
  // Stricter than the reader: an 'L' vector in an 'F' column is refused here, whereas reading
  // converts it to floats.
  if (values->type != c.type) QvThrowInternalError("a column's values are of another type than the column");
  ar << uint8_t{1} << values->count << static_cast<uint8_t>(values->type);
  WriteValues(ar, values);
}

// ------------------------------------------------------------ record body

void ReadRecordBodyInto(CArchive& ar, DSSheetImage* image) {
  ar.RequireBytes(kRecordHeaderSize);
  Get<uint16_t>(ar);
  int16_t count = ColumnCount(ar);
  Get<uint32_t>(ar);
  Get<uint32_t>(ar);
  image->currentColumn = ClampColumn(Get<uint16_t>(ar));
  image->currentRow = ClampRow(Get<int32_t>(ar));
  char kind = NormalizeLetter(Get<uint8_t>(ar));
  // One letter fills both defaults, and any letter that is neither character nor numeric falls
  // back to 'F'. WriteRecordBodyImage stores defaultColumnType only, so a differing defaultKind
  // does not survive this layout.
  image->defaultKind = image->defaultColumnType = IsColumnLetter(kind) ? kind : 'F';
  image->defaultJustification = Get<int8_t>(ar);
  image->defaultWidth = Get<int8_t>(ar);
  image->defaultFormat = Get<int8_t>(ar);
  image->defaultPrecision = Get<int8_t>(ar);
  Get<uint8_t>(ar);
  for (int k = 1; k <= count; ++k) {
    if (k > kDataSheetMaxColumns) RaiseUnreadableColumn(k);
    ar.RequireBytes(kRecordColumnSize);
    DSColumnImage c;
    uint16_t nameLength = Get<uint16_t>(ar), descriptionLength = Get<uint16_t>(ar);
    Get<uint32_t>(ar);
    Get<uint32_t>(ar);
    c.recordByte = Get<uint8_t>(ar);
    uint8_t letter = Get<uint8_t>(ar);
    c.justification = Get<uint8_t>(ar);
    c.width = Get<uint8_t>(ar);
    c.format = Get<uint8_t>(ar);
    c.precision = Get<int8_t>(ar);
    Get<uint32_t>(ar);
    Get<uint32_t>(ar);
    // Letter 0 marks a position without a column. Nothing follows its fixed part, whatever the
    // lengths say, and the empty image is still pushed so that position k stays at index k-1.
    if (letter == 0) {
      image->columns.push_back(DSColumnImage{});
      continue;
    }
    c.present = true;
    c.type = NormalizeLetter(letter);
    if (!IsColumnLetter(c.type)) RaiseUnreadableColumn(k);
    ReadChars(ar, nameLength, &c.name);
    CutAtNul(&c.name);
    ReadChars(ar, descriptionLength, &c.description);
    if (Get<uint8_t>(ar) != 0) {
      ar.RequireBytes(kRecordVectorHeaderSize);
      int32_t n = Get<int32_t>(ar);
      char type = NormalizeLetter(Get<uint8_t>(ar));
      uint8_t unused[7];
      // RequireBytes above has already covered these seven bytes along with the count and the
      // letter.
      ar.Read(unused, sizeof unused);
      if (!IsColumnLetter(type)) RaiseUnreadableColumn(k);
      c.values = ReadValues(ar, k, c.type, type, n);
    }
    image->columns.push_back(std::move(c));
  }
}

// Completes the six bytes that ReadDataSheetImage takes in one read; it does not test the last
// one.
void WriteSignature(CArchive& ar, uint8_t version) {
  ar.Write(kSignature, sizeof kSignature);
  ar << version << uint8_t{0};
}

}  // namespace

// The new hold owns the reference added here, and the caller's own reference is untouched. Null
// gives an empty hold.
DSVectorHold ShareDSVector(DSVector* vector) {
  if (vector) ++vector->refCount;
  return DSVectorHold(vector);
}

// The low byte is itself an ASCII letter: 0x53 is 'S', 0x46 is 'F' and 0x55 is 'U', which
// IsColumnLetter refuses. That is how an unknown letter in a file gets rejected.
uint16_t ColumnTypeCode(char letter) {
  switch (letter) {
    case 'S': case 'A': case 'a': return 0x1053;
    case 'F': case 'N': case 'n': return 0x1046;
    default: return 0x1055;
  }
}

// The 11 bytes are the reserved word (4), four attribute bytes, the description length (2) and the
// values flag (1); values add a count (4) and a letter (1). A 3-character description with 10 text
// values of 32 bytes gives 3+11+320+5 = 339.
int64_t ColumnRecordSize(const DSColumnImage& column) {
  int64_t size = static_cast<int64_t>(column.description.size()) + 11;
  if (const DSVector* v = column.values.get())
    size += int64_t{v->count} * GetDSElementSize(v->type) + 5;
  return size;
}

void ReadDataSheetImage(CArchive& ar, const std::string& sheetName, DSSheetImage* out) {
  if (!ar.IsLoading()) QvThrowInternalError("a sheet was read from an archive that is storing");
  uint8_t signature[6] = {};
  if (ar.Read(signature, sizeof signature) != sizeof signature ||
      std::memcmp(signature, kSignature, sizeof kSignature) != 0)
    QvRaiseErrorArg(kMsgNotDataSheetFile, sheetName.c_str(), -1, -1);
  DSSheetImage image;
  image.version = signature[4];
  switch (image.version) {
    case kDataSheetVersionOldArchive:
      ReadArchiveBodyInto(ar, &image);
      break;
    case kDataSheetVersionRecords:
      ReadRecordBodyInto(ar, &image);
      break;
    case kDataSheetVersionArchive:
      // This version has both optional fields. The older archive version leaves the flags at 0, so
      // its format number stays at the image's default.
      image.fileFlags = kFileFlagFormatNumber | kFileFlagLinkText;
      ReadArchiveBodyInto(ar, &image);
      break;
    default:
      QvRaiseErrorArg(kMsgNotDataSheetFile, sheetName.c_str(), -1, -1);
  }
  *out = std::move(image);
}

// The parameter decides which optional fields are written, not image.fileFlags, and
// ReadArchiveBodyImage must be given the same flags. The default justification, width, format and
// precision are not stored here: fixed 0xFF bytes stand in the header.
void WriteArchiveBodyImage(CArchive& ar, uint16_t fileFlags, const DSSheetImage& image) {
  if (!ar.IsStoring()) QvThrowInternalError("a sheet was written to an archive that is loading");
  if (!IsColumnLetter(image.defaultColumnType) ||
      image.columns.size() > static_cast<size_t>(kDataSheetMaxColumns))
    QvThrowInternalError("a sheet to write has a bad default column type or too many columns");
  if (fileFlags & kFileFlagFormatNumber) ar << image.formatNumber;
  // The header keeps only the low bytes of the current cell and of the row
  // height; readers clamp what comes back.
  ar << image.name << static_cast<uint8_t>(image.currentColumn)
     << static_cast<uint8_t>(image.currentRow) << static_cast<uint8_t>(image.defaultKind)
     << uint8_t{0xFF} << static_cast<uint8_t>(image.rowHeight) << uint8_t{0xFF} << uint8_t{0xFF}
     << image.description << static_cast<uint8_t>(image.defaultColumnType)
     << static_cast<int16_t>(image.columns.size());
  for (const DSColumnImage& c : image.columns) WriteColumnEntry(ar, c);
  if (fileFlags & kFileFlagLinkText) ar << image.linkText;
}

void ReadArchiveBodyImage(CArchive& ar, uint16_t fileFlags, DSSheetImage* out) {
  if (!ar.IsLoading()) QvThrowInternalError("a sheet was read from an archive that is storing");
  DSSheetImage image;
  // The format number bit alone picks the version; the link text bit has no say in it.
  image.version = (fileFlags & kFileFlagFormatNumber) ? kDataSheetVersionArchive
                                                       : kDataSheetVersionOldArchive;
  image.fileFlags = fileFlags;
  ReadArchiveBodyInto(ar, &image);
  *out = std::move(image);
}

void ReadRecordBodyImage(CArchive& ar, DSSheetImage* out) {
  if (!ar.IsLoading()) QvThrowInternalError("a sheet was read from an archive that is storing");
  DSSheetImage image;
  image.version = kDataSheetVersionRecords;
  ReadRecordBodyInto(ar, &image);
  *out = std::move(image);
}

void WriteDataSheetImage(CArchive& ar, const DSSheetImage& image) {
  if (!ar.IsStoring()) QvThrowInternalError("a sheet was written to an archive that is loading");
  WriteSignature(ar, kDataSheetVersionArchive);
  WriteArchiveBodyImage(ar, kFileFlagFormatNumber | kFileFlagLinkText, image);
}

void WriteDataSheetImageRecords(CArchive& ar, const DSSheetImage& image) {
  if (!ar.IsStoring()) QvThrowInternalError("a sheet was written to an archive that is loading");
  WriteSignature(ar, kDataSheetVersionRecords);
  WriteRecordBodyImage(ar, image);
}

void WriteRecordBodyImage(CArchive& ar, const DSSheetImage& image) {
  if (!ar.IsStoring()) QvThrowInternalError("a sheet was written to an archive that is loading");
  if (!IsColumnLetter(image.defaultColumnType) ||
      image.columns.size() > static_cast<size_t>(kDataSheetMaxColumns))
    QvThrowInternalError("a sheet to write has a bad default column type or too many columns");
  ar << uint16_t{0} << static_cast<int16_t>(image.columns.size()) << uint32_t{0} << uint32_t{0}
     << static_cast<uint16_t>(image.currentColumn) << image.currentRow
     << static_cast<uint8_t>(image.defaultColumnType) << image.defaultJustification
     << image.defaultWidth << image.defaultFormat << image.defaultPrecision << uint8_t{0};
  static const uint8_t kZeros[kRecordColumnSize] = {};
  for (const DSColumnImage& c : image.columns) {
    // The zeros put 0 where the reader expects the type letter, which is its sign for an absent
    // column. Name, description and values are not written.
    if (!c.present) {
      ar.Write(kZeros, kRecordColumnSize);
      continue;
    }
    // Both lengths are stored in 16 bits, so a longer text would be cut in its length field and
    // shift all that follows.
    if (!IsColumnLetter(c.type) || c.name.size() > 0xFFFF || c.description.size() > 0xFFFF)
      QvThrowInternalError("a column to write has a bad type or an overlong name or description");
    ar << static_cast<uint16_t>(c.name.size()) << static_cast<uint16_t>(c.description.size())
       << uint32_t{0} << uint32_t{0} << c.recordByte << static_cast<uint8_t>(c.type)
       << c.justification << c.width << c.format << c.precision << uint32_t{0} << uint32_t{0};
    ar.Write(c.name.data(), c.name.size());
    ar.Write(c.description.data(), c.description.size());
    const DSVector* values = c.values.get();
    if (!values) {
      ar << uint8_t{0};
      continue;
    }
    if (values->type != c.type) QvThrowInternalError("a column's values are of another type than the column");
    ar << uint8_t{1} << values->count << static_cast<uint8_t>(values->type);
    // The padding that fills the vector header up to its 12 bytes.
    ar.Write(kZeros, 7);
    WriteValues(ar, values);
  }
}

void SaveFileReplacing(const std::string& path, const std::function<void(CArchive&)>& write) {
  try {
    SaveFileAtomically(path, [&](CFile& out) {
      CArchive ar(&out, CArchive::store | CArchive::bNoFlushOnDelete, kSaveBufferSize);
      try {
        write(ar);
        // Close belongs inside the try: an error it raises is handled like one from write, with
        // Abort and a rethrow, so that SaveFileAtomically sees the failure.
        ar.Close();
      } catch (...) {
        ar.Abort();
        throw;
      }
    });
  } catch (const CFileException& e) {
    // What opening the path for writing refuses (no such folder, a folder,
    // a write-protected file) is the message of a file that cannot be
    // opened; other failures (a full disk) keep their own.
    if (e.m_cause == CFileException::accessDenied || e.m_cause == CFileException::badPath ||
        e.m_cause == CFileException::fileNotFound)
      QvRaiseErrorArg(kMsgCannotOpenFile, path.c_str(), -1, -1);
    throw;
  }
}

}  // namespace vexo::datasys
