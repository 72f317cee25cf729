// The argument descriptors of the data system's commands and of the data
// sheet object's attributes: two tables handed to the command framework at
// the first start-up.
#pragma once

#include "qvvalue.h"

namespace vexo::datasys {

// Each ends with a record of id 65535.
extern const QV_ATTR_DESCRIPTOR kSheetCommandDescriptors[];  // ids 10 to 153
extern const QV_ATTR_DESCRIPTOR kMoreDescriptors[];          // ids 7000 to 7084

}  // namespace vexo::datasys
