// The page's clock and wake-ups, on a page of simulated time: which frames of a paced
// program run at each wake-up, and what time each frame reads.
#include "host/web/page_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::PageClock;

// A page whose timers fire `late` microseconds after the time asked for, and whose drawing
// takes no time.
class FakePage : public host::PageSide {
 public:
  explicit FakePage(PageClock& clock) : clock_(clock) {}

  uint64_t Real() override { return real; }
  bool InputPending() override { return pending; }
  void Wait(int millis) override {
    // The animation frame during the wait shows the picture the program drew before it.
    if (changing) clock_.PictureChanged(real);
    waits.push_back({real, millis});
    real += static_cast<uint64_t>(millis) * 1000 + late;
    // A sleep that never ends (waits of no time at all) fails instead of hanging.
    if (waits.size() == 100000) {
      ADD_FAILURE() << "the sleep keeps waiting, " << millis << " ms at a time";
      real += 1'000'000'000;
    }
  }
  void Woken() override {}
  void Yield() override { ++yields; }

  struct Waited {
    uint64_t at;  // real time when the wait began
    int millis;   // as long as it was asked to be
  };

  uint64_t real = 0;
  uint64_t late = 0;      // how late the timers fire
  bool pending = false;   // input waits for the program all the time
  bool changing = true;   // each frame changes the picture
  std::vector<Waited> waits;
  int yields = 0;

 private:
  PageClock& clock_;
};

// What a paced program sees, frame by frame: the wake-up it runs in (0 before the first)
// and the time it reads when it starts.
struct Frames {
  std::vector<size_t> wake;
  std::vector<uint64_t> time;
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
    frames.wake.push_back(page.waits.size());
    frames.time.push_back(clock.Now(page.real));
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
    std::vector<uint64_t> time;  // the time each frame reads, in ms
    int yields = 0;              // turns the page got without a wait
  };
  const Case cases[] = {
      // Wake-ups a refresh (17 ms) apart, each running the 10 ms frames that fell due.
      {"frames shorter than a refresh", 10000, 0, false, 0, 0,
       {0, 1, 2, 2, 3, 3, 4, 5, 5, 6}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"frames longer than a refresh wake each at their deadline", 50000, 0, false, 0, 0,
       {0, 1, 2, 3}, {0, 50, 100, 150}},
      {"input wakes the program at the deadline", 5000, 0, true, 0, 0,
       {0, 1, 2, 3, 4}, {0, 5, 10, 15, 20}},
      {"late timers do not slow the frames down", 10000, 3000, false, 0, 0,
       {0, 1, 1, 2, 2, 3}, {0, 10, 20, 30, 40, 50}},
      // A 100 ms frame: the ten frames due by then run back to back, with one turn for the
      // page, and the next sleep starts at the 120 ms deadline.
      {"a short stall is caught up", 10000, 0, false, 2, 100000,
       {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, 1},
      // A 200 ms frame is beyond the lag: the frames missed are dropped, and the clock goes
      // on from real time.
      {"a long stall drops the frames it missed", 10000, 0, false, 2, 200000,
       {0, 1, 1, 2}, {0, 10, 217, 227}, 1},
  };
  for (const Case& c : cases) {
    PageClock clock;
    FakePage page(clock);
    page.late = c.late;
    page.pending = c.pending;
    const Frames frames =
        RunFrames(clock, page, static_cast<int>(c.wake.size()), c.period, c.stall_frame, c.stall);
    std::vector<uint64_t> time;
    for (uint64_t t : c.time) time.push_back(t * 1000);
    EXPECT_EQ(frames.wake, c.wake) << c.name;
    EXPECT_EQ(frames.time, time) << c.name;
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
      // The wake-up comes a refresh after the last turn (at 0), 0.3 ms after the start.
      {"no input, 0.3 ms to the wake-up", false, 16367, 16400, 17367},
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

TEST(PageClock, AStillPictureWakesTheProgramLessOften) {
  PageClock clock;
  FakePage page(clock);
  page.changing = false;
  RunFrames(clock, page, 100, 10000);
  ASSERT_FALSE(page.waits.empty());
  size_t idle = 0;
  for (const FakePage::Waited& wait : page.waits) {
    // A refresh apart until the picture has stood still for 250 ms, then 50 ms: five
    // frames to a wake-up.
    const bool still = wait.at >= PageClock::kIdleAfterMicros;
    EXPECT_EQ(wait.millis, still ? 50 : 17) << wait.at;
    idle += still;
  }
  EXPECT_GT(idle, 10u);
  // Input wakes it at the frame's deadline all the same.
  page.pending = true;
  const size_t before = page.waits.size();
  RunFrames(clock, page, 2, 10000);
  ASSERT_GT(page.waits.size(), before);
  EXPECT_EQ(page.waits.back().millis, 10);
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
