// The data sheet frame: the window around one data sheet view. Its frame
// state tells the program which document tool bar to show while it is
// active: the sixteen data sheet buttons.
#pragma once

#include <cstdint>

#include "qvwnddoc.h"

class CQvDataEdFrameState : public CQvFrameState {
  DECLARE_DYNAMIC(CQvDataEdFrameState)
 public:
  // Kind 2 (the document tool bar): bitmap 28003 and its 21 entries, 0 for a
  // separator. Other kinds are the base's.
  int16_t MatchKey(int16_t key, uint16_t* bitmapId, const uint16_t** buttons,
                   int16_t* count) override;
};

class CQvDataEdFrame : public CQvChildFrame {
  DECLARE_DYNCREATE(CQvDataEdFrame)
 public:
  CQvDataEdFrame();
  ~CQvDataEdFrame() override;
};

// The data sheet tool bar: 21 entries, 0 a separator.
extern const uint16_t kDataSheetToolbar[21];
