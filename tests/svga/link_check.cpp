// A program that links the SVGA layer, resets the graphics stack and never calls a mouse
// function still gets the mouse steps of the mode set: the event handler and the ranges.
// This file must not name anything of mouse/, or it would link the mouse module by itself
// and show nothing.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "svga/svga.h"

namespace {

TEST(SvgaLink, ModeSetInstallsTheMouseHandlerWithoutAnyMouseCall) {
  platform::AdapterProfile profile;
  ASSERT_TRUE(platform::ProfileByName("svga", profile));
  platform::ResetMachine(profile);
  svga::ResetGraphics();
  int16_t depth = 8;
  svga::SetMode640x480(depth);
  EXPECT_EQ(platform::MouseDriver().event_mask, 0x7F);
  EXPECT_EQ(platform::MouseDriver().max_x, 640);
  EXPECT_EQ(platform::MouseDriver().max_y, 480);
}

}  // namespace
