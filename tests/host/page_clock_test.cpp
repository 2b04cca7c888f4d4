// The page's clock and wake-ups, on a page of simulated time: which frames of a paced
// program run at each wake-up, and what time each frame reads.
#include "host/web/page_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::PageClock;

// A page whose timers fire `late` microseconds after the time asked for, whose display
// refreshes every kRefresh microseconds from 0, and whose drawing takes no time. It keeps
// what each display frame showed: the program's frame whose picture was on the canvas.
class FakePage : public host::PageSide {
 public:
  static constexpr uint64_t kRefresh = 16667;

  explicit FakePage(PageClock& clock) : clock_(clock) {}

  uint64_t Real() override { return real; }
  bool InputPending() override { return pending; }
  void Wait(int millis) override {
    // The picture asked for goes on the canvas at the display's next frame.
    Show();
    waits.push_back({real, millis});
    uint64_t end = real + static_cast<uint64_t>(millis) * 1000 + late;
    if (input_at > real && input_at < end) {
      end = input_at;
      pending = true;
    }
    Pass(end);
    // A sleep that never ends (waits of no time at all) fails instead of hanging.
    if (waits.size() == 100000) {
      ADD_FAILURE() << "the sleep keeps waiting, " << millis << " ms at a time";
      real += 1'000'000'000;
    }
  }
  void WaitFrame() override {
    Show();
    waits.push_back({real, 0});
    // The frame the program wakes in shows what it draws before it sleeps again. A page in
    // the background has no frames until it is shown again.
    if (hidden_until > real) {
      real = hidden_until;
      hidden_until = 0;
    }
    Pass((real / kRefresh + 1) * kRefresh - 1);
    real += 1;
    woke_in_frame_ = true;
  }
  void Woken() override {}
  void Yield() override {
    ++yields;
    Show();
  }

  struct Waited {
    uint64_t at;  // real time when the wait began
    int millis;   // as long as it was asked to be; 0 for the display's next frame
  };

  uint64_t real = 0;
  uint64_t late = 0;      // how late the timers fire
  bool pending = false;   // input waits for the program
  uint64_t input_at = UINT64_MAX;  // when input comes, cutting a wait short
  uint64_t hidden_until = 0;       // the page is in the background until then
  bool changing = true;   // each frame changes the picture
  int drawn = 0;          // the program's frames begun so far: the picture it draws
  std::vector<Waited> waits;
  std::vector<int> shown;  // for each display frame from the first, the picture it showed
  int yields = 0;

 private:
  // The picture drawn so far goes on the canvas (Show is called where the host presents).
  void Show() {
    if (changing && drawn != canvas_) clock_.PictureChanged(real);
    canvas_ = drawn;
    if (woke_in_frame_) shown.push_back(canvas_);
    woke_in_frame_ = false;
  }
  // Time goes on to `end`: the display frames on the way show the canvas as it is.
  void Pass(uint64_t end) {
    for (uint64_t frame = (real / kRefresh + 1) * kRefresh; frame <= end; frame += kRefresh)
      shown.push_back(canvas_);
    real = end;
  }

  PageClock& clock_;
  int canvas_ = 0;              // the picture on the canvas
  bool woke_in_frame_ = false;  // the program runs in a display frame not yet recorded
};

// What a paced program sees, frame by frame: the wake-up it runs in (0 before the first),
// the time it reads when it starts, and whether the clock holds input back then.
struct Frames {
  std::vector<size_t> wake;
  std::vector<uint64_t> time;
  std::vector<bool> catching_up;
};

// A program that paces its frames to `period` as the game does: a deadline a period on
// from the last, afresh from now after a long stall. Frame `stall_frame` (from 1) takes
// `stall` microseconds to draw; the others take none.
Frames RunFrames(PageClock& clock, FakePage& page, int count, uint64_t period, int stall_frame = 0,
                 uint64_t stall = 0) {
  Frames frames;
  bool started = false;
  uint64_t deadline = 0;
  for (int frame = 1; frame <= count; ++frame) {
    clock.BeforePoll(page);
    ++page.drawn;
    frames.wake.push_back(page.waits.size());
    frames.time.push_back(clock.Now(page.real));
    frames.catching_up.push_back(clock.CatchingUp(page.real));
    if (frame == stall_frame) page.real += stall;
    const uint64_t now = clock.Now(page.real);
    if (!started) {
      started = true;
      deadline = now;
    }
    deadline += period;
    if (now > deadline + period) deadline = now;
    clock.SleepUntil(deadline, page);
  }
  return frames;
}

TEST(PageClock, FramesThatFallDueBetweenWakeUpsRunTogetherAndReadTheirDeadlines) {
  struct Case {
    const char* name;
    uint64_t period;
    uint64_t late = 0;
    bool pending = false;
    int stall_frame = 0;
    uint64_t stall = 0;
    std::vector<size_t> wake;    // the wake-up each frame runs in
    std::vector<uint64_t> time;  // the time each frame reads, in microseconds
    int yields = 0;              // turns the page got without a wait
    int count = 0;               // frames run, when more than `wake` gives
    std::vector<int> shown;      // the frame each display frame shows, when given
  };
  const Case cases[] = {
      // Each display frame (16667 us apart) wakes the program, which runs the 10 ms
      // frames that fell due.
      {"frames shorter than a refresh", 10000, 0, false, 0, 0,
       {0, 1, 2, 2, 3, 3, 4, 5, 5, 6},
       {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000}, 0, 0, {}},
      // A timer to a refresh before the deadline, then the display's frame.
      {"frames longer than a refresh wake at the frame after their deadline", 50000, 0, false,
       0, 0, {0, 2, 4, 6}, {0, 50000, 100000, 150000}, 0, 0, {}},
      {"late timers do not slow the frames down", 50000, 3000, false, 0, 0,
       {0, 2, 4, 6}, {0, 50000, 100000, 150000}, 0, 0, {}},
      {"input wakes the program at the deadline", 5000, 0, true, 0, 0,
       {0, 1, 2, 3, 4}, {0, 5000, 10000, 15000, 20000}, 0, 0, {}},
      // A 100 ms frame: the ten frames due by then run back to back, with one turn for the
      // page; the next frame waits for two display frames, 116.7 ms being before its
      // 120 ms deadline.
      {"a short stall is caught up", 10000, 0, false, 2, 100000,
       {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3},
       {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000, 110000,
        120000}, 1, 0, {}},
      // A 200 ms frame is beyond the lag: the frames missed are dropped, and the clock goes
      // on from real time (the frame began at 16667).
      {"a long stall drops the frames it missed", 10000, 0, false, 2, 200000,
       {0, 1, 1, 3}, {0, 10000, 216667, 226667}, 1, 0, {}},
      // The game's 5 ms frames. Woken by timers a refresh apart, which the page rounds up to
      // 17 ms and which fire a millisecond late, the wake-ups came at 0, 18, 36, ... 216 and
      // 234 ms: the 14th display frame (233.3 ms) came before the wake-up at 234 ms and
      // showed frame 44 of 216 ms again, one display frame in thirteen without a new
      // picture. Woken by the display frames, display frame k shows the frame begun at its
      // time, k x 16667 / 5000 + 1.
      {"every display frame shows the newest frame", 5000, 1000, false, 0, 0, {}, {}, 0, 51,
       {4, 7, 11, 14, 17, 21, 24, 27, 31, 34, 37, 41, 44, 47, 51}},
  };
  for (const Case& c : cases) {
    PageClock clock;
    FakePage page(clock);
    page.late = c.late;
    page.pending = c.pending;
    const int count = c.count > 0 ? c.count : static_cast<int>(c.wake.size());
    const Frames frames = RunFrames(clock, page, count, c.period, c.stall_frame, c.stall);
    if (!c.wake.empty()) {
      EXPECT_EQ(frames.wake, c.wake) << c.name;
      EXPECT_EQ(frames.time, c.time) << c.name;
    }
    if (!c.shown.empty()) {
      EXPECT_EQ(page.shown, c.shown) << c.name;
    }
    EXPECT_EQ(page.yields, c.yields) << c.name;
  }
}

// Less than half a millisecond before the end of a sleep, the page is still asked to wait a
// whole millisecond (its timers count in milliseconds), not none at all.
TEST(PageClock, ASleepOfLessThanHalfAMillisecondWaitsOneMillisecond) {
  struct Case {
    const char* name;
    bool pending;        // input cuts the sleep short at the deadline
    uint64_t real;       // the page's time when the sleep begins
    uint64_t deadline;
    uint64_t woken;      // the page's time after it
  };
  const Case cases[] = {
      {"input pending, 0.4 ms to the deadline", true, 0, 400, 1000},
      {"input pending, 1 us to the deadline", true, 20000, 20001, 21000},
      // The picture has stood still since 0: the wake-up comes a second after the last
      // turn (at 0), 0.3 ms after the start.
      {"a still picture, 0.3 ms to the wake-up", false, 999700, 999800, 1000700},
  };
  for (const Case& c : cases) {
    PageClock clock;
    FakePage page(clock);
    page.pending = c.pending;
    page.real = c.real;
    clock.SleepUntil(c.deadline, page);
    ASSERT_EQ(page.waits.size(), 1u) << c.name;
    EXPECT_EQ(page.waits[0].at, c.real) << c.name;
    EXPECT_EQ(page.waits[0].millis, 1) << c.name;
    EXPECT_EQ(page.real, c.woken) << c.name;
    EXPECT_EQ(clock.Now(page.real), c.deadline) << c.name;
  }
}

TEST(PageClock, AStillPictureWakesTheProgramSeldomAndRunsEveryFrame) {
  PageClock clock;
  FakePage page(clock);
  page.changing = false;
  const Frames frames = RunFrames(clock, page, 500, 10000);
  ASSERT_FALSE(page.waits.empty());
  size_t idle = 0;
  for (const FakePage::Waited& wait : page.waits) {
    // The display's frames until the picture has stood still for 250 ms, then a second
    // apart: a hundred frames to a wake-up.
    const bool still = wait.at >= PageClock::kIdleAfterMicros;
    EXPECT_EQ(wait.millis, still ? 1000 : 0) << wait.at;
    idle += still;
  }
  EXPECT_EQ(idle, 5u);
  // No frame is dropped: each reads its own deadline, so the ticks count every poll.
  for (size_t i = 0; i < frames.time.size(); ++i) ASSERT_EQ(frames.time[i], i * 10000) << i;
}

TEST(PageClock, InputDuringAStillPictureWaitsForTheFramesDueBeforeIt) {
  PageClock clock;
  FakePage page(clock);
  page.changing = false;
  // Input comes 400 ms into the idle sleep that begins at 250 ms.
  page.input_at = 650000;
  const Frames frames = RunFrames(clock, page, 100, 10000);
  // The program sleeps from the display frame at 250.005 ms, wakes when it comes and runs
  // the 40 frames due since without a wait, holding the input back until the frame of
  // 620 ms, within two refreshes of its time.
  size_t idle = 0;
  while (idle < page.waits.size() && page.waits[idle].millis != 1000) ++idle;
  ASSERT_LT(idle + 1, page.waits.size());
  EXPECT_EQ(page.waits[idle].at, 250005u);
  EXPECT_EQ(page.waits[idle + 1].at, 650000u);
  for (size_t i = 0; i < frames.time.size(); ++i) {
    ASSERT_EQ(frames.time[i], i * 10000) << i;
    EXPECT_EQ(frames.catching_up[i], i > 25 && i < 62) << i;
  }
}

TEST(PageClock, APageInTheBackgroundOwesNoFramesAndGoesOnFromRealTimeOnReturn) {
  PageClock clock;
  FakePage page(clock);
  // Playing 10 ms frames, the page goes into the background for five seconds while the
  // first frame waits for the display.
  page.hidden_until = 5000000;
  page.real = 1;
  const Frames frames = RunFrames(clock, page, 6, 10000);
  // No display frame is shown meanwhile. The first after it (300 x 16667 us) wakes the
  // program, whose clock reads real time: the 499 frames missed are dropped, not run.
  // Frame 2 finds itself behind and takes now as its deadline, as after any long stall,
  // so frame 3 runs in the same display frame, which shows it.
  EXPECT_EQ(page.shown.front(), 3);
  const std::vector<uint64_t> time = {0, 5000100, 5000100, 5010100, 5020100, 5030100};
  EXPECT_EQ(frames.time, time);
}

TEST(PageClock, AProgramThatNeverSleepsStillGivesThePageItsTurn) {
  PageClock clock;
  FakePage page(clock);
  // A poll every millisecond for 100 ms: a turn every 16 ms.
  for (int poll = 0; poll < 100; ++poll) {
    page.real += 1000;
    clock.BeforePoll(page);
  }
  EXPECT_EQ(page.yields, 6);
  // A wait for a key of 100 ms: the clock reads the time it ended, not the last deadline.
  EXPECT_EQ(clock.Now(page.real), 0u);
  clock.KeyWaitEnded(page.real);
  EXPECT_EQ(clock.Now(page.real), page.real);
}

}  // namespace
