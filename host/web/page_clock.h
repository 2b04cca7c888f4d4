// The clock and the wake-ups of a program in a web page. The browser's timers are coarse
// and each wake-up of the program costs the browser far more than a frame of the game does,
// so a program that sleeps is woken no more often than a display refreshes (less often
// still while its picture stands still, at once when input comes), and the frames that fell
// due in between run together at the wake-up, each reading the deadline it reached as the
// time: the ball keeps its native speed whatever the timers do. Plain code over the page's
// real time, so that the policy can be tried without a browser.
#pragma once

#include <cstdint>

namespace host {

// What a sleep needs of the page.
class PageSide {
 public:
  virtual ~PageSide() = default;
  // Real microseconds since the host was made.
  virtual uint64_t Real() = 0;
  // Input that the program has not taken yet.
  virtual bool InputPending() = 0;
  // Asks for the picture to be shown if it changed, then gives the browser its turn for
  // `millis` milliseconds or until input comes.
  virtual void Wait(int millis) = 0;
  // After each wait: where a close was asked for meanwhile, the program ends here.
  virtual void Woken() = 0;
  // Asks for the picture to be shown if it changed, and lets the page's handlers run
  // without waiting for anything.
  virtual void Yield() = 0;
};

class PageClock {
 public:
  // While the program runs frames that are already due, the page still gets its turn this
  // often, so that it stays responsive on a machine too slow for the chosen speed.
  static constexpr uint64_t kTurnMicros = 16000;
  // The shortest time between two wake-ups: a display's refresh.
  static constexpr uint64_t kWakeMicros = 16667;
  // While the picture stays the same (the pause screen) for kIdleAfterMicros, wake-ups
  // come kIdleWakeMicros apart; input still wakes the program at its deadline.
  static constexpr uint64_t kIdleWakeMicros = 50000;
  static constexpr uint64_t kIdleAfterMicros = 250000;
  // A program this far behind its deadlines drops the frames it missed (the clock catches
  // up with real time) instead of running them all back to back.
  static constexpr uint64_t kMaxLagMicros = 150000;

  // The program's clock at real time `real`: the last deadline reached, or real time once
  // the program is too far behind it.
  uint64_t Now(uint64_t real);
  // Sleeps until `deadline` of the program's clock: to the deadline at least, and on to the
  // next wake-up unless input comes first; none at all when the deadline has passed.
  void SleepUntil(uint64_t deadline, PageSide& page);
  // Before each keyboard poll: a program that polls without ever sleeping still lets the
  // page run and be seen.
  void BeforePoll(PageSide& page);
  // The page had its turn, ending at `real` (a wait for input, outside a sleep).
  void Turned(uint64_t real) { last_turn_ = real; }
  // A wait for a key ended at `real`: time went on meanwhile.
  void KeyWaitEnded(uint64_t real);
  // The picture on the canvas changed at `real`.
  void PictureChanged(uint64_t real) { last_change_ = real; }

 private:
  // Lets the page run now, and notes when.
  void Turn(PageSide& page);

  uint64_t clock_ = 0;        // the program's clock (see Now)
  uint64_t last_turn_ = 0;    // when the browser last had its turn
  uint64_t last_change_ = 0;  // when the picture last changed
};

}  // namespace host
