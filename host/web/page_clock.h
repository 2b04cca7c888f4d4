// The clock and the wake-ups of a program in a web page. The browser's timers are coarse
// and each wake-up of the program costs the browser far more than a frame of the game does,
// so a program that plays is woken by the display's own frames (the animation frames): at
// each one the frames that fell due run together, each reading the deadline it reached as
// the time, and the newest picture goes on the canvas in that same frame. A timer would
// drift against the display and skip one of its frames now and then. While the picture
// stands still the program is woken far less often (at once when input comes), and the
// frames that fell due meanwhile still run, every one: the ticks count each poll as before.
// Plain code over the page's real time, so that the policy can be tried without a browser.
// The SDL window sleeps by the same policy while its picture stands still (its play keeps
// its own sleeps to each deadline).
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
  // Shows the picture now if it changed, then gives the browser its turn until the
  // display's next frame or until input comes. A page in the background has no frames: it
  // waits until it is shown again.
  virtual void WaitFrame() = 0;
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
  // A display's refresh: a deadline further away than this is waited for with a timer up to
  // a refresh before it, and the display's frames from there.
  static constexpr uint64_t kWakeMicros = 16667;
  // While the picture stays the same (the pause screen) for kIdleAfterMicros, wake-ups
  // come kIdleWakeMicros apart; input still wakes the program at once.
  static constexpr uint64_t kIdleWakeMicros = 1000000;
  static constexpr uint64_t kIdleAfterMicros = 250000;
  // A program this far behind its deadlines drops the frames it missed (the clock catches
  // up with real time) instead of running them all back to back; the frames of a sleep
  // while the picture stood still are never dropped.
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
  // Whether the program is running frames that fell due while it slept, further behind
  // real time than a refresh: input that came meanwhile waits until it has caught up, so
  // that it reaches the frame of its own time and play never starts with a jump.
  bool CatchingUp(uint64_t real) const { return real > clock_ + 2 * kWakeMicros; }
  // Whether frames of a sleep with a still picture are still to run.
  bool Owing() const { return owed_ > 0; }
  // Whether the picture has stood still long enough for the program to sleep long.
  bool Idle(uint64_t real) const { return real - last_change_ >= kIdleAfterMicros; }
  // The picture on the canvas changed at `real`.
  void PictureChanged(uint64_t real) { last_change_ = real; }

 private:
  // Lets the page run now, and notes when.
  void Turn(PageSide& page);
  // After a wait: notes the turn, lets the page end the program, gives the real time.
  uint64_t Woke(PageSide& page);

  // The lag beyond which frames are dropped now: kMaxLagMicros, and more while frames of a
  // sleep with a still picture run.
  uint64_t MaxLag() const { return kMaxLagMicros + owed_; }

  uint64_t clock_ = 0;        // the program's clock (see Now)
  uint64_t owed_ = 0;         // how far an idle sleep overslept its deadline
  uint64_t last_turn_ = 0;    // when the browser last had its turn
  uint64_t last_change_ = 0;  // when the picture last changed
};

}  // namespace host
