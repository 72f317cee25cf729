/*
 * Reads, writes and archives the members of a data object through a table that gives each one an
 * id, a kind and a byte offset. Access and Load look the id up with Find, and the kind then picks
 * the type through which At views the bytes, so kind, offset and real member type must agree.
 * Store walks the whole table, writing each id before its value; the caller of Load reads that id
 * first and passes it in. Qv3DMapEntries turns the same ids into handler map entries.
 */
#include "g3dfields.h"

#include <cmath>
#include <vector>

#include "archive.h"

namespace {

template <class T>
T& At(void* data, size_t offset) {
  return *reinterpret_cast<T*>(static_cast<char*>(data) + offset);
}
template <class T>
const T& At(const void* data, size_t offset) {
  return *reinterpret_cast<const T*>(static_cast<const char*>(data) + offset);
}

}  // namespace

// Linear search; if an id occurs twice, the first entry wins.
const Qv3DField* Qv3DFieldTable::Find(uint16_t id) const {
  for (size_t i = 0; i < count; ++i)
    if (fields[i].id == id) return &fields[i];
  return nullptr;
}

int16_t Qv3DFieldTable::Access(void* data, uint16_t id, CQvAttrValue* value, bool read) const {
  const Qv3DField* f = Find(id);
  if (!f || !data) return 0;
  // With no value the call only tests that the id is in the table; data must still be non-null.
  if (!value) return 1;
  switch (f->kind) {
    case Qv3DField::Short: {
      auto& v = At<int16_t>(data, f->offset);
      if (read) value->SetLong(v);
      else if (value->HasValue()) v = static_cast<int16_t>(value->GetLong());
      return 1;
    }
    case Qv3DField::Float: {
      auto& v = At<float>(data, f->offset);
      if (read) {
        value->SetDouble(v);
      } else if (value->HasValue()) {
        const double d = value->GetDouble();
        // An infinite or NaN input leaves the old number in place, yet the call still returns 1
        // because the id was recognised.
        if (std::isfinite(d)) v = static_cast<float>(d);
      }
      return 1;
    }
    case Qv3DField::Text: {
      auto& v = At<std::string>(data, f->offset);
      if (read) value->SetString(v);
      else v = value->GetString();
      return 1;
    }
    case Qv3DField::FloatMode:
    case Qv3DField::CountFlag: {
      double d[2] = {0, 0};
      const bool fm = f->kind == Qv3DField::FloatMode;
      if (read) {
        if (fm) {
          const auto& v = At<Qv3DFloatMode>(data, f->offset);
          d[0] = v.value;
          d[1] = v.mode;
        } else {
          const auto& v = At<Qv3DCountFlag>(data, f->offset);
          d[0] = v.count;
          d[1] = v.flag;
        }
        value->SetNumbers(d, 2);
        return 1;
      }
      // Two numbers set both parts; one number is a value given by the user.
      const int n = value->GetNumbers(d, 2);
      // Both parts are checked before either is stored, so a bad second number cannot leave a
      // half-changed pair. For example, 2.5 alone stores value 2.5 with mode 0, while 2.5 and 1
      // store mode 1.
      if (n < 1 || !std::isfinite(d[0]) || (n >= 2 && !std::isfinite(d[1]))) return 1;
      if (n < 2) d[1] = 0;
      if (fm) {
        auto& v = At<Qv3DFloatMode>(data, f->offset);
        v.value = static_cast<float>(d[0]);
        v.mode = static_cast<int16_t>(d[1]);
      } else {
        auto& v = At<Qv3DCountFlag>(data, f->offset);
        v.count = static_cast<int16_t>(d[0]);
        v.flag = static_cast<int16_t>(d[1]);
      }
      return 1;
    }
  }
  return 0;
}

void Qv3DFieldTable::Store(CArchive& ar, const void* data) const {
  for (size_t i = 0; i < count; ++i) {
    const Qv3DField& f = fields[i];
    ar << f.id;
    switch (f.kind) {
      case Qv3DField::Short:
        // Shorts travel as 32 bits; Load must read the same width or all later data shifts.
        ar << static_cast<int32_t>(At<int16_t>(data, f.offset));
        break;
      case Qv3DField::Float:
        ar << At<float>(data, f.offset);
        break;
      case Qv3DField::Text:
        ar << At<std::string>(data, f.offset);
        break;
      case Qv3DField::FloatMode: {
        const auto& v = At<Qv3DFloatMode>(data, f.offset);
        // The mode goes first here, the reverse of the value-then-mode order in Access; Load
        // relies on this order.
        ar << v.mode << v.value;
        break;
      }
      case Qv3DField::CountFlag: {
        const auto& v = At<Qv3DCountFlag>(data, f.offset);
        ar << v.flag << static_cast<int32_t>(v.count);
        break;
      }
    }
  }
}

int16_t Qv3DFieldTable::Load(CArchive& ar, void* data, uint16_t id) const {
  const Qv3DField* f = Find(id);
  // An unknown id consumes nothing from the archive, so its value is still unread when the caller
  // gets 0.
  if (!f) return 0;
  switch (f->kind) {
    case Qv3DField::Short: {
      int32_t v;
      ar >> v;
      At<int16_t>(data, f->offset) = static_cast<int16_t>(v);
      break;
    }
    case Qv3DField::Float:
      ar >> At<float>(data, f->offset);
      break;
    case Qv3DField::Text:
      ar >> At<std::string>(data, f->offset);
      break;
    case Qv3DField::FloatMode: {
      auto& v = At<Qv3DFloatMode>(data, f->offset);
      ar >> v.mode >> v.value;
      break;
    }
    case Qv3DField::CountFlag: {
      auto& v = At<Qv3DCountFlag>(data, f->offset);
      int32_t c;
      ar >> v.flag >> c;
      v.count = static_cast<int16_t>(c);
      break;
    }
  }
  return 1;
}

std::vector<QV_IDMAP_ENTRY> Qv3DMapEntries(const Qv3DFieldTable& table, QvIdHandler handler) {
  std::vector<QV_IDMAP_ENTRY> e;
  for (size_t i = 0; i < table.count; ++i) {
    e.push_back({QV_IDMAP_READ_BASE + table.fields[i].id, handler});
    e.push_back({QV_IDMAP_WRITE_BASE + table.fields[i].id, handler});
  }
  // The zero id with a null handler ends the list, and is present even for an empty table.
  e.push_back({0, nullptr});
  return e;
}
