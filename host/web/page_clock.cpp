#include "host/web/page_clock.h"

#include <algorithm>

namespace host {

uint64_t PageClock::Now(uint64_t real) {
  if (real > clock_ + kMaxLagMicros) clock_ = real;
  return clock_;
}

void PageClock::SleepUntil(uint64_t deadline, PageSide& page) {
  uint64_t real = page.Real();
  if (deadline > real) {
    const bool idle = real - last_change_ >= kIdleAfterMicros;
    const uint64_t interval = idle ? kIdleWakeMicros : kWakeMicros;
    const uint64_t wake = std::max(deadline, last_turn_ + interval);
    while (real < deadline || (real < wake && !page.InputPending())) {
      // Input cuts the sleep short at the deadline.
      const uint64_t until = page.InputPending() ? deadline : wake;
      page.Wait(static_cast<int>((until - real + 999) / 1000));
      last_turn_ = page.Real();
      page.Woken();
      real = page.Real();
    }
  }
  clock_ = std::max(clock_, deadline);
  if (real > clock_ + kMaxLagMicros) clock_ = real;
  // Frames that are already due run at once, but the page still gets its turn.
  if (real - last_turn_ >= kTurnMicros) Turn(page);
}

void PageClock::BeforePoll(PageSide& page) {
  if (page.Real() - last_turn_ >= kTurnMicros) Turn(page);
}

void PageClock::KeyWaitEnded(uint64_t real) { clock_ = std::max(clock_, real); }

void PageClock::Turn(PageSide& page) {
  page.Yield();
  last_turn_ = page.Real();
}

}  // namespace host
