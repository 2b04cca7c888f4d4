// The keyboard buffer: polls count and take one key, a wait leaves the key pending.
#include <gtest/gtest.h>

#include <cctype>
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

// The named keys: each name and each key once, every key one the buffer takes, and names
// found in any case.
TEST(NamedKeys, NamesAndKeysAreUniqueAndFoundBothWays) {
  for (const NamedKey& named : kNamedKeys) {
    SCOPED_TRACE(std::string(named.name));
    EXPECT_EQ(FindKeyByName(named.name), &named);
    EXPECT_EQ(FindKeyByBytes(named.key), &named);
    std::string upper(named.name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindKeyByName(upper), &named);
    const bool two = named.key.size() == 2 && named.key[0] == '\0';
    EXPECT_TRUE(named.key.size() == 1 || two);
  }
  EXPECT_EQ(FindKeyByName("f13"), nullptr);
  EXPECT_EQ(FindKeyByName(""), nullptr);
  EXPECT_EQ(FindKeyByBytes("a"), nullptr);
}

}  // namespace
