// A data sheet's columns as one value: what the data-sheet commands read,
// change in memory and write back in one step, and what their undo keeps.
// The data system fills and applies it (QvDataSystemBinding::readLayout,
// writeLayout); values are shared, never copied: a layout holds one
// reference on each vector it names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DSVector;

// What a column is besides its values.
struct QvColumnProperties {
  bool present = false;  // false: the position is empty
  std::string name;
  char type = 'F';  // 'F' numeric, 'S' character
  char justification = 'R';
  uint8_t width = 12;
  char format = 'D';  // 'C' for character columns
  int8_t precision = 2;
  std::string description;
};

struct QvColumnLayout : QvColumnProperties {
  DSVector* values = nullptr;  // null: no values
};

struct QvSheetLayout {
  std::vector<QvColumnLayout> columns;  // position k at index k - 1
  // The sheet's own defaults for new columns (-1: the default column's).
  char defaultKind = 'F';
  int8_t defaultJustification = -1;
  int8_t defaultWidth = -1;
  int8_t defaultFormat = -1;
  int8_t defaultPrecision = -1;
  // What a column made now would carry (read only; no values).
  QvColumnLayout newNumeric, newText;
};
