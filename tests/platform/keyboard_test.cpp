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

namespace {

using namespace platform;
using platform_test::ScopedHost;

std::string Describe(const KeyEvent& e) {
  return e.key + (e.shift ? "+shift" : "") + (e.ctrl ? "+ctrl" : "") + (e.alt ? "+alt" : "") +
         (e.release ? " up" : "");
}

TEST(KeyEvents, PressesReachTheBufferAndTheEventsWithTheirModifiers) {
  ScopedHost machine;
  const std::string left(key::kLeft);
  PushKeyEvent(left, true, false, false, false);    // Shift+Left
  PushKeyEvent("\x01", false, true, false, false);  // Ctrl+A as the BIOS gives it
  PushKeyEvent("A", true, false, false, false);
  PushKeyEvent("x", false, false, true, false);   // Alt+X
  PushKeyEvent("\t", true, false, false, false);  // Shift+Tab
  PushKeyEvent("x", false, false, true, true);    // X let go: nothing in the buffer
  // The buffer is as before: no modifier reaches it.
  EXPECT_EQ(PollKey(), left);
  EXPECT_EQ(PollKey(), "\x01");
  EXPECT_EQ(PollKey(), "A");
  EXPECT_EQ(PollKey(), "x");
  EXPECT_EQ(PollKey(), "\t");
  EXPECT_EQ(PollKey(), "");
  const std::string expected[] = {left + "+shift", "a+ctrl",   "a+shift",
                                  "x+alt",         "\t+shift", "x+alt up"};
  for (const std::string& wanted : expected) EXPECT_EQ(Describe(PollKeyEvent()), wanted);
  EXPECT_TRUE(PollKeyEvent().key.empty());
  // Each event poll is a keyboard poll, with the host's delivery first.
  EXPECT_EQ(PollCount(), 6u + 7u);
}

TEST(KeyEvents, KeyHeldFollowsPressesAndReleasesByTheEventsName) {
  ScopedHost machine;
  EXPECT_FALSE(KeyHeld("a"));
  PushKeyEvent("A", true, false, false, false);
  EXPECT_TRUE(KeyHeld("a"));
  EXPECT_TRUE(KeyHeld("A"));
  EXPECT_TRUE(KeyHeld("\x01"));
  PushKeyEvent(std::string(key::kRight), false, false, false, false);
  PushKeyEvent(std::string(key::kRight), false, false, false, false);  // a repeat
  EXPECT_TRUE(KeyHeld(std::string(key::kRight)));
  PushKeyEvent("\x01", false, true, false, true);  // let go with Ctrl held: still "a"
  EXPECT_FALSE(KeyHeld("a"));
  PushKeyEvent(std::string(key::kRight), false, false, false, true);
  EXPECT_FALSE(KeyHeld(std::string(key::kRight)));
  // Keys the buffer would refuse are no events either.
  PushKeyEvent("", false, false, false, false);
  PushKeyEvent("ab", false, false, false, false);
  EXPECT_TRUE(PollKeyEvent().key == "a");
  EXPECT_FALSE(KeyHeld("ab"));
  EXPECT_FALSE(KeyHeld(""));
  // The machine's reset lets every key go.
  PushKeyEvent("q", false, false, false, false);
  ResetMachine(SvgaProfile());
  EXPECT_FALSE(KeyHeld("q"));
  EXPECT_TRUE(PollKeyEvent().key.empty());
}

TEST(KeyEvents, TheQueueKeepsTheLatestEvents) {
  ScopedHost machine;
  for (int i = 0; i < 300; ++i)
    PushKeyEvent(std::string(1, static_cast<char>('0' + i % 10)), false, false, false, i >= 290);
  // The oldest are dropped, the last one is the last release.
  int count = 0;
  KeyEvent last;
  for (KeyEvent e = PollKeyEvent(); !e.key.empty(); e = PollKeyEvent(), ++count) last = e;
  EXPECT_EQ(count, 256);
  EXPECT_EQ(Describe(last), "9 up");
}

TEST(KeyEvents, NamesOfBufferKeys) {
  struct Case {
    std::string key, name;
    bool shift, ctrl;
  };
  const Case cases[] = {
      {"a", "a", false, false},
      {"Z", "z", true, false},
      {"\x1a", "z", false, true},
      {"\x08", "\x08", false, false},
      {"\t", "\t", false, false},
      {"\r", "\r", false, false},
      {"\x1b", "\x1b", false, false},
      {"!", "!", false, false},
      {"\x1c", "\x1c", false, false},
      {std::string("\0\x4b", 2), std::string("\0\x4b", 2), false, false},
  };
  for (const Case& c : cases) {
    bool shift = false, ctrl = false;
    EXPECT_EQ(KeyEventName(c.key, shift, ctrl), c.name);
    EXPECT_EQ(shift, c.shift);
    EXPECT_EQ(ctrl, c.ctrl);
  }
}

}  // namespace
