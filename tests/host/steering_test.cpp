// Steering by held keys and pads: the speeds, the dead zone, the buttons' keys and holds.
#include "host/steering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMs = 1000;

// Advances in steps of `step_ms` up to `until_ms`; gives the whole motion, and the keys.
int Travel(host::Steering& steer, uint64_t from_ms, uint64_t until_ms, uint64_t step_ms,
           std::vector<host::PadKey>* keys = nullptr, int span = 640) {
  int dx = 0;
  for (uint64_t t = from_ms; t <= until_ms; t += step_ms) {
    host::SteerStep step = steer.Advance(t * kMs, span);
    dx += step.dx;
    if (keys != nullptr) keys->insert(keys->end(), step.keys.begin(), step.keys.end());
  }
  return dx;
}

TEST(Steering, AHeldKeyStartsSlowlyAndSpeedsUpToTheTop) {
  host::SteeringOptions options;  // 160 to 1280 units per second over 0.6 s
  host::Steering steer(options);
  steer.Advance(0, 640);
  steer.Key(1, true, 0);
  // The first 50 ms: about 160 * 0.05 = 8 units and a little, a fine step.
  const int first = Travel(steer, 2, 50, 2);
  EXPECT_GE(first, 8);
  EXPECT_LE(first, 14);
  // Past the ramp: the top speed, 1280 units per second.
  Travel(steer, 52, 700, 2);
  EXPECT_NEAR(Travel(steer, 702, 800, 2), 128, 2);
  // Let go: nothing more, and the fraction left over does not creep on.
  steer.Key(1, false, 800 * kMs);
  EXPECT_EQ(Travel(steer, 802, 1000, 2), 0);
  EXPECT_FALSE(steer.Moving());
  // The other way, slow again; both held cancel out.
  steer.Key(-1, true, 1000 * kMs);
  EXPECT_LT(Travel(steer, 1002, 1050, 2), -7);
  steer.Key(1, true, 1050 * kMs);
  EXPECT_EQ(Travel(steer, 1052, 1100, 2), 0);
  // The motion scales with the driver's range.
  host::Steering wide(options);
  wide.Advance(0, 1280);
  wide.Key(1, true, 0);
  Travel(wide, 2, 700, 2, nullptr, 1280);
  EXPECT_NEAR(Travel(wide, 702, 800, 2, nullptr, 1280), 256, 3);
}

TEST(Steering, ALongStallCountsAsAShortStep) {
  host::Steering steer(host::SteeringOptions{});
  steer.Advance(0, 640);
  steer.Key(1, true, 0);
  // Ten seconds without a step move no more than the longest step allows.
  const int dx = steer.Advance(10'000'000, 640).dx;
  EXPECT_LE(dx, 1280 * host::kSteerLongestStepMicros / 1000000 + 1);
  EXPECT_GT(dx, 0);
}

TEST(Steering, TheStickSetsTheSpeedBeyondItsDeadZoneAndTheDPadSteersAsKeys) {
  host::Steering steer(host::SteeringOptions{});  // dead zone 20 %
  steer.Advance(0, 640);
  struct Case {
    double stick;
    int expected;  // over 100 ms
  };
  // In the zone: nothing; at its edge: the first speed; at full: the top.
  const Case cases[] = {{0.19, 0}, {-0.19, 0}, {0.21, 17}, {0.6, 72}, {1.0, 128}, {-1.0, -128}};
  uint64_t t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stick);
    host::PadState pad;
    pad.stick_x = c.stick;
    steer.Pad(7, pad, t * kMs);
    EXPECT_NEAR(Travel(steer, t + 10, t + 100, 10), c.expected, 1.5);
    t += 100;
  }
  // The d-pad ramps as a key does, over a stick at rest.
  host::PadState pad;
  pad.left = true;
  steer.Pad(7, pad, t * kMs);
  EXPECT_NEAR(Travel(steer, t + 2, t + 50, 2), -10, 3);
  // The pad unplugged: it steers no more.
  steer.PadGone(7);
  EXPECT_EQ(Travel(steer, t + 52, t + 200, 2), 0);
}

TEST(Steering, ThePadsButtonsGiveTheirKeysOncePerPressAndBackOnlyAfterItsHold) {
  host::SteeringOptions options;
  options.start = "p";
  host::Steering steer(options);
  using Keys = std::vector<host::PadKey>;
  Keys keys;
  host::PadState pad;
  pad.buttons[static_cast<int>(host::PadButton::kSouth)] = true;
  steer.Pad(1, pad, 0);
  steer.Pad(1, pad, 5 * kMs);  // still held: no second key
  Travel(steer, 0, 100, 10, &keys);
  EXPECT_EQ(keys, (Keys{{" ", false}}));
  keys.clear();
  // South let go as Start goes down: space's release, then p.
  pad = {};
  pad.buttons[static_cast<int>(host::PadButton::kStart)] = true;
  steer.Pad(1, pad, 110 * kMs);
  // Back held 0.9 s, let go: no key of its own.
  pad = {};
  pad.buttons[static_cast<int>(host::PadButton::kBack)] = true;
  steer.Pad(1, pad, 200 * kMs);
  Travel(steer, 200, 1100, 10, &keys);
  steer.Pad(1, host::PadState{}, 1100 * kMs);
  Travel(steer, 1110, 2500, 10, &keys);
  EXPECT_EQ(keys, (Keys{{" ", true}, {"p", false}, {"p", true}}));
  keys.clear();
  // Held a whole second: q, once, however long it stays held; the pad unplugged lets it go.
  steer.Pad(1, pad, 3000 * kMs);
  EXPECT_EQ(Travel(steer, 3000, 3990, 10, &keys), 0);
  EXPECT_TRUE(keys.empty());
  Travel(steer, 4000, 6000, 10, &keys);
  EXPECT_EQ(keys, (Keys{{"q", false}}));
  steer.PadGone(1);
  Travel(steer, 6010, 6100, 10, &keys);
  EXPECT_EQ(keys, (Keys{{"q", false}, {"q", true}}));
}

}  // namespace
