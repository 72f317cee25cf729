// The option descriptors: one record per option (ids 4000 to 4163) in the
// framework's attribute descriptor form, so that every option is also an
// attribute of the framework; the ranges and choice lists they point at; and
// their registration by name.
#pragma once

#include <cstdint>

#include "qvvalue.h"

enum : uint16_t {
  QV_OPTION_FIRST = 4000,
  QV_OPTION_LAST = 4163,
  QV_OPTION_COUNT = 164,
};

// Options other modules name.
enum : uint16_t {
  OPT_STATUSBAR = 4000,
  OPT_UTILITYPATH = 4006,
  OPT_GRAPHSHEETPATH = 4007,
  OPT_DATASHEETPATH = 4008,
  OPT_SCRIPTPATH = 4009,
  OPT_AUTOLOADDS = 4010,
  OPT_DEFAULTDS = 4011,
  OPT_DEFAULTGS = 4101,
  OPT_NUMBEROFUNDOS = 4111,
  OPT_NUMHISTENTRIES = 4112,
  OPT_SHAREVIOLATIONS = 4125,
  OPT_AUTOMERGEPROJECTFILE = 4149,
  OPT_AUTOSAVEPROJECTFILE = 4150,
  OPT_PROJECTFILENAME = 4151,
  OPT_PROJECTPATH = 4152,
  OPT_ENABLETOOLTIPS = 4153,
  OPT_TOOLTIPSDELAY = 4154,
  OPT_ENABLESMARTCURSOR = 4157,
  OPT_GRIDSPERINCH = 4158,
  OPT_RESPONDTODDEREQUESTS = 4159,
};

// The 164 records in id order and the end record (id 65535).
extern const QV_ATTR_DESCRIPTOR QvOptionDescriptors[QV_OPTION_COUNT + 1];
// The record of an option id; null outside 4000..4163.
const QV_ATTR_DESCRIPTOR* FindOptionDescriptor(uint16_t id);

// Ranges and lists, exported so that other tables can point at them. The
// data system exports tables under some of the same names with other
// contents; these live in their own namespace so that each descriptor is
// bound to the table its module meant.
namespace vexo::options {
extern const QV_RANGE_DATA decimalPlacesRange;
extern const QV_RANGE_DATA colWidthRange;
extern const QV_RANGE_DATA dsNumColsRange;
extern const QV_RANGE_DATA dsExportLineLengthRange;
extern const QV_RANGE_DATA rowLengthRange;
extern const QV_RANGE_DATA confidenceBoundsRange;
extern const QV_RANGE_DATA regressionOrderRange;
extern const QV_RANGE_DATA confIntRangeDflt;
extern const QV_RANGE_DATA numUndoRange;
extern const QV_RANGE_DATA numHistoryEntries;
extern const QV_RANGE_DATA unitIntervalRange;
extern const QV_RANGE_DATA fontSizeRange;
extern const QV_RANGE_DATA ToolTipsIntervalRange;
extern const QV_CHOICE_LIST colObjJustifList;
extern const QV_CHOICE_LIST colFloatFormatTypeList;
extern const QV_CHOICE_LIST colJustifList;
extern const QV_CHOICE_LIST colFormatTypeList;
extern const QV_CHOICE_LIST shareViolationList;
}  // namespace vexo::options

// The registration records of the 18 ranges and lists, in registration order.
struct QvOptionRangeEntry {
  QV_VALUE_RANGE* record;
  QV_VALUE_HOLDER* holder;
};
extern QvOptionRangeEntry QvOptionRanges[18];

// Registers the 18 names in order (at load).
void RegisterOptionRanges();
void UnregisterOptionRanges();
