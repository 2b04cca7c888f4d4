// The machine's clock, kept by the host: real time in a window, virtual time headless.
#include "platform/host.h"
#include "platform/timer.h"

namespace platform {

uint64_t NowMicros() { return CurrentHost().NowMicros(); }

void SleepUntilMicros(uint64_t deadline) { CurrentHost().SleepUntilMicros(deadline); }

}  // namespace platform
