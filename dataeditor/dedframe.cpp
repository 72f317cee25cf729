/*
 * Supplies the tool bar of a data sheet window. The frame installs its own state object while it
 * is constructed, and that object answers tool bar queries from the constant table below or hands
 * them to its base.
 */
#include "dedframe.h"

#include "qvexcept.h"

IMPLEMENT_DYNAMIC(CQvDataEdFrameState, CQvFrameState)
IMPLEMENT_DYNCREATE(CQvDataEdFrame, CQvChildFrame)

const uint16_t kDataSheetToolbar[21] = {41403, 41404, 41405, 0,     41411, 41412, 0,
                                        44122, 44123, 0,     41408, 46163, 41409, 41410,
                                        0,     41406, 41407, 0,     46182, 46183, 46184};

int16_t CQvDataEdFrameState::MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                                      int16_t* count) {
  if (key != 2) return CQvFrameState::MatchKey(key, bitmapId, buttons, count);
  // Each result is optional: a null pointer skips it.
  if (bitmapId) *bitmapId = 28003;
  if (buttons) *buttons = kDataSheetToolbar;
  if (count) *count = 21;
  return 1;
}

CQvDataEdFrame::CQvDataEdFrame() {
  try {
    // A failure is reported and not passed on, so the frame still gets constructed.
    SetFrameState(new CQvDataEdFrameState);
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
}

CQvDataEdFrame::~CQvDataEdFrame() = default;
