/*
 * Pins down the registry of window message names: one number per name in any letter case, from
 * 0xC000 up, and 0 for an empty name.
 */
#include <gtest/gtest.h>

#include "messages.h"

using namespace vexo::win;

TEST(RegisteredMessages, OneNumberPerNameWhateverTheCase) {
  unsigned a = RegisterWindowMessage("SETSNAPTOGRIDSIZE");
  unsigned b = RegisterWindowMessage("GETOBJECTHELPCONTEXT");
  EXPECT_GE(a, 0xC000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("SetSnapToGridSize"), a);
  EXPECT_EQ(RegisteredMessageName(b), "GETOBJECTHELPCONTEXT");
  EXPECT_EQ(RegisteredMessageName(0x100), "");
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}
