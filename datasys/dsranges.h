// The named value ranges and choice lists of the data system, registered
// with the command framework by name when the library loads and pointed at
// by the argument descriptors. They live as long as the library.
#pragma once

#include "qvvalue.h"

namespace vexo::datasys::ranges {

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
extern const QV_RANGE_DATA rowHeightRange;
extern const QV_CHOICE_LIST colObjJustifList;
extern const QV_CHOICE_LIST defaultColTypeList;
extern const QV_CHOICE_LIST colFloatFormatTypeList;
extern const QV_CHOICE_LIST colWidthFormatTypeList;
extern const QV_CHOICE_LIST colJustifList;
extern const QV_CHOICE_LIST colFormatTypeList;
extern const QV_CHOICE_LIST exportDelimiterList;
extern const QV_CHOICE_LIST freqOutputTypeList;
extern const QV_CHOICE_LIST curveTypeList;
extern const QV_CHOICE_LIST importFileTypeList;
extern const QV_CHOICE_LIST fillFnNameList;
extern const QV_CHOICE_LIST defaultAutoList;
extern const QV_CHOICE_LIST shareViolationList;
extern const QV_CHOICE_LIST exportDestinationList;
extern const QV_RANGE_DATA bitmapResRange;
extern const QV_RANGE_DATA regressPolyOrderRange;
extern const QV_CHOICE_LIST fillLengthList;
extern const QV_CHOICE_LIST colorBitsList;
extern const QV_CHOICE_LIST showWindowList;
extern const QV_CHOICE_LIST regPredValList;

// Every registration record, in registration order.
struct Registration {
  QV_VALUE_RANGE record;
  QV_VALUE_HOLDER holder;
};
extern Registration registrations[33];

}  // namespace vexo::datasys::ranges
