// Mode sets through the emulated VBE BIOS, for the host tests that look at the display.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace host {

// The VBE mode of the current adapter with this geometry.
inline uint16_t FindMode(uint16_t width, uint16_t height, uint8_t bits) {
  for (const platform::ModeEntry& mode : platform::CurrentProfile().modes)
    if (mode.width == width && mode.height == height && mode.bits_per_pixel == bits)
      return mode.number;
  ADD_FAILURE() << "no " << width << "x" << height << "x" << int(bits) << " mode";
  return 0;
}

inline void SetVbeMode(uint16_t mode) {
  platform::Registers in, out;
  in.ax = static_cast<int16_t>(0x4f02);
  in.bx = static_cast<int16_t>(mode);
  platform::CallInterrupt(0x10, in, out);
}

}  // namespace host
