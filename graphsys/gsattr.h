// Attribute numbers the graph system reads or writes itself, and the
// internal clipboard type ids of its data exchanges. The drawing objects'
// and the graph modules' own attributes are theirs.
#pragma once

#include <cstdint>

// The internal clipboard type ids (cell block, graph objects, "Link Source",
// text) are the utility library's.
#include "qvclip.h"

enum : uint16_t {
  ATTR_ROWS = 143,               // the rows text of a plot's data
  ATTR_IN_GRAPH_UNITS = 1013,    // 16-bit: coordinates in a graph's axis units
  ATTR_COORD_BINDING = 1078,     // the coordinate control binding
  ATTR_PLOT_DATA = 1088,         // text: a plot's data specification (data sheet)
  ATTR_X_AXIS_INDEX = 1362,      // 16-bit
  ATTR_Y_AXIS_INDEX = 1363,      // 16-bit
  ATTR_Z_AXIS_INDEX = 1364,      // 16-bit: the plane of a 3D graph an object lies on, 0 none
  ATTR_DIMENSION_1 = 1480,       // text: the columns of a plot's first dimension
  ATTR_DIMENSION_2 = 1502,
  ATTR_DIMENSION_3 = 1521,
  ATTR_DIMENSION_4 = 1528,
  ATTR_PAGE_UNIT = 1859,         // unit value {units per inch, unit index}
  ATTR_PAGE_WIDTH = 1860,        // unit value {width, from-document flag}
  ATTR_PAGE_HEIGHT = 1861,       // unit value {height, from-document flag}
  ATTR_SHEET_TEXTS = 1164,       // four texts
  ATTR_SHEET_RECORD = 1073,      // value K
};

// The value kind of a data specification (descriptor kind).
inline constexpr uint16_t QV_KIND_DATA_SPEC = 8;

