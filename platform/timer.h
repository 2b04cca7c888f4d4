/// \file
/// The machine's clock: real time in a window, virtual time headless.
#pragma once

#include <cstdint>

namespace platform {

/// Microseconds since the machine started, on a steady clock.
uint64_t NowMicros();
/// Waits until the clock reads `deadline` (at once when it already has). The host may
/// present the display meanwhile.
void SleepUntilMicros(uint64_t deadline);

}  // namespace platform
