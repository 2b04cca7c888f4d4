// The keyboard buffer: polls count and take one key, a wait leaves the key pending.
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform_test_support.h"

namespace {

using namespace platform;
using platform_test::ScopedHost;

TEST(Keyboard, PollLetsTheHostDeliverAndTakesOneKey) {
  ScopedHost machine;
  machine.host.timed = {{2, "q"}, {2, "4"}, {3, std::string("\0H", 2)}};
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollKey(), "q");
  EXPECT_EQ(PollKey(), "4");
  EXPECT_EQ(PollKey(), std::string("\0H", 2));
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(PollCount(), 6u);
  const std::vector<uint32_t> ticks = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(machine.host.before_poll, ticks);
}

TEST(Keyboard, WaitLeavesTheKeyPending) {
  ScopedHost machine;
  machine.host.on_wait = {" "};
  WaitKey();
  EXPECT_TRUE(KeyPending());
  EXPECT_EQ(machine.host.await_calls, 1);
  // A key already pending needs no more input; a wait is not a poll.
  WaitKey();
  EXPECT_EQ(machine.host.await_calls, 1);
  EXPECT_EQ(PollCount(), 0u);
  EXPECT_EQ(PollKey(), " ");
  EXPECT_FALSE(KeyPending());
}

TEST(Keyboard, WaitEndsTheProgramWhenNoInputCanCome) {
  ScopedHost machine;
  EXPECT_THROW(WaitKey(), ProgramEnd);
  EXPECT_EQ(machine.host.ending_calls, 1);
  // The null host never delivers a key either.
  SetHost(nullptr);
  EXPECT_THROW(WaitKey(), ProgramEnd);
}

TEST(Keyboard, PushKeyTakesOnlyKeys) {
  ScopedHost machine;
  for (const std::string& bad : {std::string(), std::string("ab"), std::string("abc")}) {
    PushKey(bad);
    EXPECT_FALSE(KeyPending());
  }
  PushKey(std::string("\0;", 2));
  EXPECT_EQ(PollKey(), std::string("\0;", 2));
}

TEST(Keyboard, ResetEmptiesTheBufferAndTheTick) {
  ScopedHost machine;
  PushKey("x");
  PollKey();
  PushKey("y");
  ResetMachine(SvgaProfile());
  EXPECT_FALSE(KeyPending());
  EXPECT_EQ(PollCount(), 0u);
}

}  // namespace
