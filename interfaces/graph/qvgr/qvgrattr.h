// The attributes of the graph platform's graphs, axes and plots: their
// numbers, and the choice lists that turn the drawing state's numbers
// (colours, line styles, fill patterns, symbols) into the texts users and
// scripts write. The descriptors are registered when the module loads.
#pragma once

#include <cstdint>

#include "qvcmd.h"

enum : uint16_t {
  // Shared with the plug-ins' objects.
  ATTR_AXES_AREA_SIZE = 1014,    // coordinate: size of the axes area
  ATTR_AXES_OPTION = 1017,       // 16-bit, kept for the axes of the plug-ins
  ATTR_BORDER_COLOR = 1044,
  ATTR_BORDER_STYLE = 1047,
  ATTR_BORDER_WIDTH = 1050,
  ATTR_FILL_COLOR = 1142,        // -1 = none
  ATTR_FILL_PATTERN = 1144,
  ATTR_TEXT_COLOR = 1156,
  ATTR_FONT_NAME = 1157,
  ATTR_GRAPH_ORIGIN = 1166,      // coordinate: the graph frame's corner on the page
  ATTR_GRAPH_SIZE = 1167,        // coordinate: the graph frame's size
  ATTR_HIDDEN = 1183,
  ATTR_LINE_COLOR = 1233,
  ATTR_LINE_STYLE = 1236,
  ATTR_LINE_WIDTH = 1237,
  ATTR_PATTERN_COLOR = 1325,
  ATTR_AXES_AREA_ORIGIN = 1341,  // coordinate: the axes area's corner in the frame
  ATTR_SYMBOL_COLOR = 1397,
  ATTR_SHOW_SYMBOLS = 1398,      // symbols drawn when above 0
  ATTR_SYMBOL_SIZE = 1399,       // page units
  ATTR_SYMBOL_LINE_WIDTH = 1400,
  ATTR_SYMBOL_SHAPE = 1402,

  // The graph platform's own.
  ATTR_GRAPH_TITLE = 1900,       // text
  ATTR_AXES_FRAME_COLOR = 1901,  // the box round the axes area; -1 = none
  ATTR_AXES_FILL_COLOR = 1902,
  ATTR_AXIS_SCALE = 1910,        // Linear, Log
  ATTR_AXIS_RANGE = 1911,        // "Auto" or from:to
  ATTR_AXIS_STEP = 1912,         // "Auto" or the major tick distance
  ATTR_TICK_STYLE = 1913,        // None, Outside, Inside, Cross
  ATTR_TICK_LENGTH = 1914,       // page units
  ATTR_MINOR_TICKS = 1915,       // yes/no
  ATTR_TICK_LABELS = 1916,       // yes/no
  ATTR_MAJOR_GRID = 1917,        // yes/no
  ATTR_MINOR_GRID = 1918,        // yes/no
  ATTR_GRID_COLOR = 1919,
  ATTR_GRID_STYLE = 1920,
  ATTR_AXIS_TITLE = 1921,        // text
  ATTR_LABEL_SIZE = 1922,        // points
  ATTR_TITLE_SIZE = 1923,        // points
  ATTR_PLOT_KIND = 1930,         // the gallery id of the plot's type
};

// Texts of the drawing state's numbers: colours ("Transparent" = -1 and the
// 16 palette colours), line styles ("None" = 0, then the framework's styles
// from 1), fill patterns (the framework's list from 0), symbol shapes.
extern const QV_CHOICE_LIST QV_GRAPH_COLOR_LIST;
extern const QV_CHOICE_LIST QV_GRAPH_LINESTYLE_LIST;
extern const QV_CHOICE_LIST QV_GRAPH_FILL_LIST;
extern const QV_CHOICE_LIST QV_GRAPH_SYMBOL_LIST;
extern const QV_CHOICE_LIST QV_AXIS_SCALE_LIST;
extern const QV_CHOICE_LIST QV_TICK_STYLE_LIST;
