// Frame pacing by Speed, read off the virtual clock at each frame of play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "tests/game/game_harness.h"

namespace kardo_test {
namespace {

class Pace : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetHost(nullptr); }
  GameFolder folder_;
};

struct PeriodCase {
  const char* key;   // pressed on the pause screen
  int presses;
  int32_t want_speed;
  uint64_t want_period;
};

TEST_F(Pace, FramePeriodIsOneMillisecondPlusSpeedOverTen) {
  const PeriodCase cases[] = {
      {"4", 6, 0, 1000},  // two presses beyond the lower limit
      {"4", 0, 40000, 5000},
      {"6", 18, 200000, 21000},  // two presses beyond the upper limit
  };
  for (const PeriodCase& c : cases) {
    ScriptHost host;
    uint32_t poll = 1;
    for (int i = 0; i < c.presses; ++i) host.Key(poll++, c.key);
    host.Key(poll, " ");
    const uint32_t first_frame_poll = (poll + 3) / 4 * 4 + 1;
    host.EndAt(first_frame_poll + 20);
    const GameRun run = PlayGame(host, 150);
    ASSERT_EQ(run.frames.size(), 20u) << c.want_speed;
    EXPECT_EQ(run.frames[0].tick, first_frame_poll);
    for (size_t k = 1; k < run.frames.size(); ++k) {
      EXPECT_EQ(run.frames[k].state.Speed, c.want_speed);
      EXPECT_EQ(run.frames[k].micros - run.frames[k - 1].micros, c.want_period)
          << "speed " << c.want_speed << " frame " << k;
    }
  }
}

TEST_F(Pace, PauseFramesArePacedToo) {
  ScriptHost host;
  host.Key(9, " ");  // the third pause screen
  host.EndAt(14);
  const GameRun run = PlayGame(host, 150);
  ASSERT_FALSE(run.frames.empty());
  // Twelve pause frames of 5 ms went by before the first frame of play was drawn.
  EXPECT_EQ(run.frames[0].micros, 12u * 5000u);
}

struct StallCase {
  const char* name;
  uint64_t stall;        // extra time one frame takes
  uint64_t want_late;    // the interval that ends with the slow frame
  int want_short;        // intervals shorter than the period afterwards
};

TEST_F(Pace, ALateFrameRestartsTheClockInsteadOfRacing) {
  const StallCase cases[] = {
      // Within the period: the schedule holds and absorbs the delay.
      {"3 ms", 3000, 8000, 1},
      // Beyond twice the period: one frame without a wait, then the period again,
      // rather than nine frames back to back.
      {"50 ms", 50000, 55000, 1},
  };
  for (const StallCase& c : cases) {
    ScriptHost host;
    host.Key(1, " ");
    host.Stall(10, c.stall);  // frame 6
    host.EndAt(30);
    const GameRun run = PlayGame(host, 150);
    ASSERT_EQ(run.frames.size(), 25u);
    EXPECT_EQ(run.frames[5].micros - run.frames[4].micros, c.want_late) << c.name;
    int short_intervals = 0;
    for (size_t k = 6; k < run.frames.size(); ++k) {
      const uint64_t interval = run.frames[k].micros - run.frames[k - 1].micros;
      if (interval < 5000) ++short_intervals;
      if (k > 6) {
        EXPECT_EQ(interval, 5000u) << c.name << " frame " << k;
      }
    }
    EXPECT_EQ(short_intervals, c.want_short) << c.name;
  }
}

// The frames' start times around one slow frame at 5 ms a frame (the sixth, drawn at
// 40 ms + 5 ms + the stall). A frame late by less than two periods keeps the schedule: the
// next frames follow without a wait until they are back on it. Two periods or more start
// the clock afresh from the slow frame.
TEST_F(Pace, AStallOfLessThanTwoPeriodsKeepsTheScheduleAndLongerOnesRestartIt) {
  struct Case {
    uint64_t stall;
    std::vector<uint64_t> starts;  // from the fifth frame on
  };
  const Case cases[] = {
      {1250, {40000, 46250, 50000, 55000, 60000, 65000}},    // a quarter of a period
      {5000, {40000, 50000, 50000, 55000, 60000, 65000}},    // one period
      {7500, {40000, 52500, 52500, 55000, 60000, 65000}},    // one and a half
      {10000, {40000, 55000, 55000, 60000, 65000, 70000}},   // two: afresh
      {12500, {40000, 57500, 57500, 62500, 67500, 72500}},   // two and a half: afresh
  };
  for (const Case& c : cases) {
    ScriptHost host;
    host.Key(1, " ");
    host.Stall(10, c.stall);  // the sixth frame
    host.EndAt(20);
    const GameRun run = PlayGame(host, 150);
    ASSERT_EQ(run.frames.size(), 15u) << c.stall;
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(run.frames[k].micros, 20000 + 5000 * k) << c.stall;
    std::vector<uint64_t> starts;
    for (size_t k = 4; k < 4 + c.starts.size(); ++k) starts.push_back(run.frames[k].micros);
    EXPECT_EQ(starts, c.starts) << "stall " << c.stall;
  }
}

TEST_F(Pace, TheHaltDoesNotMakeUpForLostTimeAfterwards) {
  ScriptHost host;
  host.awaited_micros = 2'000'000;  // the player waits two seconds before the next key
  host.Key(1, " ");
  host.Key(8, "s");
  host.Key(9, "x");
  host.EndAt(30);
  const GameRun run = PlayGame(host, 150);
  ASSERT_EQ(run.frames.size(), 25u);
  int back_to_back = 0;
  for (size_t k = 5; k < run.frames.size(); ++k)
    back_to_back += run.frames[k].micros - run.frames[k - 1].micros < 5000;
  EXPECT_LE(back_to_back, 1);
}

TEST(FramePeriod, FollowsSpeed) {
  const std::pair<int32_t, uint32_t> cases[] = {
      {0, 1000}, {10000, 2000}, {40000, 5000}, {200000, 21000}};
  for (const auto& [speed, period] : cases) {
    game::State().Speed = speed;
    EXPECT_EQ(game::FramePeriodMicros(), period) << speed;
  }
}

}  // namespace
}  // namespace kardo_test
