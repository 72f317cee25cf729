// A tiny Excel workbook written here in the file's own format (a compound
// file holding a BIFF8 stream) for the tests and the fuzz seeds of the
// Import command.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xlsfile {

struct XlsCell {
  int row, col;
  bool text;
  double number;
  std::string s;
};

inline void Put16(std::string& b, uint16_t v) { b.append({char(v & 0xFF), char(v >> 8)}); }
inline void Put32(std::string& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
inline void Record(std::string& b, uint16_t type, const std::string& body) {
  Put16(b, type);
  Put16(b, static_cast<uint16_t>(body.size()));
  b += body;
}
inline std::string Bof(uint16_t kind) {
  std::string r;
  Put16(r, 0x0600);
  Put16(r, kind);
  Put16(r, 0x18AF);
  Put16(r, 0x07CD);
  Put32(r, 0);
  Put32(r, 6);
  return r;
}

// The workbook stream: globals (code page, a font, a cell format, the sheet)
// and one worksheet with its dimensions and NUMBER and LABEL cells.
inline std::string WorkbookStream(const std::vector<XlsCell>& cells) {
  std::string globals, sheet;
  Record(globals, 0x0809, Bof(0x0005));
  Record(globals, 0x0042, std::string("\xB0\x04", 2));
  std::string font;
  Put16(font, 200);
  Put16(font, 0);
  Put16(font, 0x7FFF);
  Put16(font, 400);
  Put16(font, 0);
  font += std::string("\0\0\0\0\x05\0Arial", 12);
  Record(globals, 0x0031, font);
  std::string xf;
  Put16(xf, 0);
  Put16(xf, 0);
  Put16(xf, 0x0001);
  xf += std::string(14, '\0');
  Record(globals, 0x00E0, xf);
  const size_t boundsheetAt = globals.size();
  std::string bs;
  Put32(bs, 0);  // the worksheet's offset, filled in below
  bs += std::string("\0\0\x06\0Sheet1", 10);
  Record(globals, 0x0085, bs);
  Record(globals, 0x000A, "");

  int rows = 0, cols = 0;
  for (const XlsCell& c : cells) {
    rows = std::max(rows, c.row + 1);
    cols = std::max(cols, c.col + 1);
  }
  Record(sheet, 0x0809, Bof(0x0010));
  std::string dim;
  Put32(dim, 0);
  Put32(dim, static_cast<uint32_t>(rows));
  Put16(dim, 0);
  Put16(dim, static_cast<uint16_t>(cols));
  Put16(dim, 0);
  Record(sheet, 0x0200, dim);
  for (const XlsCell& c : cells) {
    std::string r;
    Put16(r, static_cast<uint16_t>(c.row));
    Put16(r, static_cast<uint16_t>(c.col));
    Put16(r, 0);
    if (c.text) {
      Put16(r, static_cast<uint16_t>(c.s.size()));
      r += '\0';
      r += c.s;
      Record(sheet, 0x0204, r);
    } else {
      char d[8];
      std::memcpy(d, &c.number, 8);
      r.append(d, 8);
      Record(sheet, 0x0203, r);
    }
  }
  Record(sheet, 0x000A, "");
  const uint32_t offset = static_cast<uint32_t>(globals.size());
  std::memcpy(&globals[boundsheetAt + 4], &offset, 4);
  return globals + sheet;
}

// A compound file of 512-byte sectors: the header, the stream, one sector of
// the allocation table and one of the directory (root and "Workbook"). The
// stream is padded to 4096 bytes so that it lives in regular sectors.
inline std::string XlsBytes(const std::vector<XlsCell>& cells) {
  std::string stream = WorkbookStream(cells);
  const size_t size = stream.size();
  stream.resize(std::max<size_t>(4096, (size + 511) / 512 * 512), '\0');
  const uint32_t n = static_cast<uint32_t>(stream.size() / 512);
  const uint32_t fatSector = n, dirSector = n + 1;
  std::string header;
  header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0');
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  Put16(header, 9);
  Put16(header, 6);
  header += std::string(6, '\0');
  Put32(header, 0);
  Put32(header, 1);  // one FAT sector
  Put32(header, dirSector);
  Put32(header, 0);
  Put32(header, 4096);
  Put32(header, 0xFFFFFFFE);
  Put32(header, 0);
  Put32(header, 0xFFFFFFFE);
  Put32(header, 0);
  Put32(header, fatSector);
  for (int i = 1; i < 109; ++i) Put32(header, 0xFFFFFFFF);
  std::string fat;
  for (uint32_t i = 0; i < n; ++i) Put32(fat, i + 1 < n ? i + 1 : 0xFFFFFFFE);
  Put32(fat, 0xFFFFFFFD);
  Put32(fat, 0xFFFFFFFE);
  while (fat.size() < 512) Put32(fat, 0xFFFFFFFF);
  auto entry = [](const std::string& name, uint8_t type, uint32_t child, uint32_t start,
                  uint32_t bytes) {
    std::string e;
    for (char c : name) {
      e += c;
      e += '\0';
    }
    e.resize(64, '\0');
    Put16(e, static_cast<uint16_t>((name.size() + 1) * 2));
    e += static_cast<char>(type);
    e += '\1';
    Put32(e, 0xFFFFFFFF);
    Put32(e, 0xFFFFFFFF);
    Put32(e, child);
    e += std::string(36, '\0');
    Put32(e, start);
    Put32(e, bytes);
    Put32(e, 0);
    return e;
  };
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                    entry("Workbook", 2, 0xFFFFFFFF, 0, static_cast<uint32_t>(stream.size()));
  dir.resize(512, '\0');
  return header + stream + fat + dir;
}

}  // namespace xlsfile
