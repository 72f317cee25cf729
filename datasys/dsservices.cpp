#include "dsservices.h"

#include "qvexcept.h"
#include "qvtask.h"

namespace vexo::datasys {

void ReportListOutOfMemory() {
  try {
    QvReportErrorNoArg(20046, -1, -1);
  } catch (...) {
    // These callers answer statuses and must not throw; the status carries it.
    QvPassTaskUnwind();
  }
}

// A task told to stop hears it at its next turn.
bool YieldToOtherTasks() { return QvTaskYield() == -1; }

void ReportInvalidBlock() {
  try {
    QvReportError(75, "invalid vector block", -1, -1);
  } catch (...) {
    QvPassTaskUnwind();
  }
}

}  // namespace vexo::datasys

#include "qvlock.h"
#include "qvswitch.h"

namespace {
constexpr int kBlockSizeSwitch = 28;  // VB
}  // namespace

namespace vexo::datasys {

int UnlockForTask(CQvObject* object) { return QvUnlockObject(object); }
void LockForTask(CQvObject* object, int mode) { QvLockObject(object, mode, 0); }

}  // namespace vexo::datasys

namespace vexo::datasys {

uint16_t ReadBlockSizeSwitch() {
  const int32_t* cell = QvGetSwitchValue(kBlockSizeSwitch);
  return cell ? static_cast<uint16_t>(static_cast<uint32_t>(*cell) & 0xFFFFu) : 0x8000;
}

}  // namespace vexo::datasys
