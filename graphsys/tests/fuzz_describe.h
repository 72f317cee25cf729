// What the graph system's fuzz targets compare: an object and everything
// below it as text (type, name and stored attribute values, then the
// children by type in name order and position), so that an object read,
// written and read again can be checked to be the same.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "qvcmd.h"

inline std::string DescribeObject(CQvAttrObject* object, const std::string& indent = "") {
  if (!object) return indent + "?\n";
  std::string out = indent + object->GetTypeName() + ":" + object->GetName();
  object->ForEachAttributeValue(
      [](CQvAttrValue* value, void* state) -> int16_t {
        std::string text;
        value->ToText(text);
        *static_cast<std::string*>(state) += " " + std::to_string(value->GetId()) + "=" + text;
        return 1;
      },
      &out, 0);
  out += "\n";
  // A file keeps the lists of a type, not the order in which the types
  // first came.
  std::vector<std::string> types = object->GetChildTypes();
  std::sort(types.begin(), types.end());
  for (const std::string& type : types) {
    CQvRef<CQvChildCursor> cursor;
    if (!object->NewChildCursor(type.c_str(), cursor) || !cursor) continue;
    for (cursor->Reset(); cursor->More(); cursor->Next())
      out += DescribeObject(dynamic_cast<CQvAttrObject*>(cursor->Current()), indent + "  ");
  }
  return out;
}
