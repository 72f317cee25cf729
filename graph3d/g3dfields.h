// The attributes a 3D class keeps itself, as a table of {id, kind, where}
// over a plain struct of the class: one table gives the class its get and
// set, its tagged attribute records (in the table's order) and its copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvcmd.h"

class CArchive;

// A bound or position that may be left to the data: {value, mode}.
struct Qv3DFloatMode {
  float value = 0.0f;
  int16_t mode = 0;
};
// Two words of a grid setting: {count, flag}.
struct Qv3DCountFlag {
  int16_t count = 0;
  int16_t flag = 0;
};

struct Qv3DField {
  enum Kind : uint8_t { Short, Float, Text, FloatMode, CountFlag };
  uint16_t id;
  Kind kind;
  size_t offset;
};

#define QV3D_FIELD(type, id, kind, member) \
  Qv3DField { id, Qv3DField::kind, offsetof(type, member) }

struct Qv3DFieldTable {
  const Qv3DField* fields;
  size_t count;

  const Qv3DField* Find(uint16_t id) const;
  // 1 when the id is the table's: the value read from, or written into, the
  // fields (a write without a usable value leaves the field as it was).
  int16_t Access(void* data, uint16_t id, CQvAttrValue* value, bool read) const;
  // Every field as a record: the id, then its value (16-bit values as 4
  // bytes sign-extended, floats as 4 bytes, texts in the archive's string
  // form, {value, mode} as the mode and then the float, {count, flag} as the
  // flag and then the count as 4 bytes).
  void Store(CArchive& ar, const void* data) const;
  // The value of one record whose id was read; 0 when the id is not ours.
  int16_t Load(CArchive& ar, void* data, uint16_t id) const;
};

// The id map entries of a table: a read (10000 + n) and a write (20000 + n)
// for each field, all through one handler.
std::vector<QV_IDMAP_ENTRY> Qv3DMapEntries(const Qv3DFieldTable& table, QvIdHandler handler);
