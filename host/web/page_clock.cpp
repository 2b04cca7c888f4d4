#include "host/web/page_clock.h"

#include <algorithm>

namespace host {
namespace {

// A wait of `micros` as the page's timers take it, whole milliseconds rounded up.
int Millis(uint64_t micros) { return static_cast<int>((micros + 999) / 1000); }

}  // namespace

uint64_t PageClock::Now(uint64_t real) {
  if (real > clock_ + MaxLag()) clock_ = real;
  return clock_;
}

void PageClock::SleepUntil(uint64_t deadline, PageSide& page) {
  uint64_t real = page.Real();
  if (deadline > real) {
    // The program has caught up with real time: nothing is owed any more.
    owed_ = 0;
    if (Idle(real)) {
      // A still picture: one wake-up in a long while, or at once when input comes.
      const uint64_t wake = std::max(deadline, last_turn_ + kIdleWakeMicros);
      while (real < deadline || (real < wake && !page.InputPending())) {
        page.Wait(Millis((page.InputPending() ? deadline : wake) - real));
        real = Woke(page);
      }
      // Every frame that fell due meanwhile runs, each reading its deadline; a page that
      // slept far longer than it asked (a tab in the background) drops the rest.
      if (real > deadline) owed_ = std::min(real - deadline, kIdleWakeMicros);
    } else {
      // Play: the display's frames wake the program, and the frame ready by one is shown
      // in it. Input that waits for the program takes it at its deadline.
      while (real < deadline) {
        if (page.InputPending())
          page.Wait(Millis(deadline - real));
        else if (deadline - real > kWakeMicros)
          page.Wait(Millis(deadline - kWakeMicros - real));
        else
          page.WaitFrame();
        real = Woke(page);
      }
    }
  }
  clock_ = std::max(clock_, deadline);
  if (real > clock_ + MaxLag()) clock_ = real;
  // Frames that are already due run at once, but the page still gets its turn.
  if (real - last_turn_ >= kTurnMicros) Turn(page);
}

void PageClock::BeforePoll(PageSide& page) {
  if (page.Real() - last_turn_ >= kTurnMicros) Turn(page);
}

void PageClock::KeyWaitEnded(uint64_t real) {
  clock_ = std::max(clock_, real);
  owed_ = 0;
}

uint64_t PageClock::Woke(PageSide& page) {
  last_turn_ = page.Real();
  page.Woken();
  return page.Real();
}

void PageClock::Turn(PageSide& page) {
  page.Yield();
  last_turn_ = page.Real();
}

}  // namespace host
