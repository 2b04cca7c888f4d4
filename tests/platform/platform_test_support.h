// Helpers for the interrupt calls, and the shared host that tests drive by hand.
#pragma once

#include <cstdint>

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "tests/support/fake_host.h"

namespace platform_test {

using test_support::FakeHost;
using test_support::ScopedHost;
using TestHost = test_support::FakeHost;

// The results come back in a separate set, so the caller's input registers stay unchanged.
inline platform::Registers Call(int16_t number, platform::Registers in) {
  platform::Registers out;
  platform::CallInterrupt(number, in, out);
  return out;
}

// DS and ES start as FFFFh; a call that passes a segment must set it afterwards.
inline platform::Registers Regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                                uint16_t dx = 0) {
  platform::Registers r;
  r.ax = static_cast<int16_t>(ax);
  r.bx = static_cast<int16_t>(bx);
  r.cx = static_cast<int16_t>(cx);
  r.dx = static_cast<int16_t>(dx);
  r.ds = r.es = -1;
  return r;
}

// Lets negative coordinates pass through Regs: -5 becomes 65531 and is stored as -5 again.
inline uint16_t U16(int16_t v) { return static_cast<uint16_t>(v); }

// Low byte first: 34h, 12h gives 1234h.
inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace platform_test
