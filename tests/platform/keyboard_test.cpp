// The keyboard buffer: polls count and take one key, a wait leaves the key pending.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <utility>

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
    if (!named.event.empty()) {
      EXPECT_EQ(FindKeyByEvent(named.event), &named);
    }
    std::string upper(named.name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindKeyByName(upper), &named);
    const bool two = named.key.size() == 2 && named.key[0] == '\0';
    EXPECT_TRUE(named.key.size() == 1 || two);
  }
  EXPECT_EQ(FindKeyByName("f13"), nullptr);
  EXPECT_EQ(FindKeyByName(""), nullptr);
  EXPECT_EQ(FindKeyByBytes("a"), nullptr);
  EXPECT_EQ(FindKeyByEvent(""), nullptr);
}

TEST(NamedKeys, KeyEventsGiveTheKeysTheBiosGives) {
  struct Case {
    const char* event;
    int modifiers;
    std::string key;
  };
  const Case cases[] = {
      {"ArrowRight", 0, std::string("\0\x4d", 2)},
      {"PageDown", kCtrl, std::string("\0\x51", 2)},  // a named key, whatever the modifiers
      {"F1", 0, std::string("\0\x3b", 2)},
      {"F11", 0, std::string("\0\x85", 2)},
      {"Enter", kAlt, "\r"},
      {"Escape", 0, "\x1b"},
      {"a", 0, "a"},
      {"Q", 0, "Q"},
      {" ", 0, " "},
      {"~", 0, "~"},
      {"c", kCtrl, "\x03"},
      {"C", kCtrl, "\x03"},
      {"z", kCtrl | kMeta, "\x1a"},
      {"1", kCtrl, ""},         // Ctrl with anything but a letter gives nothing
      {"a", kMeta, ""},         // and so does Meta
      {"a", kCtrl | kAlt, "a"}, // with Alt the character comes through
      {"Shift", 0, ""},
      {"Dead", 0, ""},
      {"\xc3\xa9", 0, ""},      // a character beyond ASCII
      {"\x7f", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.modifiers));
    EXPECT_EQ(KeyOfEvent(c.event, c.modifiers), c.key);
  }
}

// Every named key of a window system's key events (the web's KeyboardEvent.key) arrives as
// the key the BIOS gives for it: the list is the PC's, written out here, not the table's.
TEST(NamedKeys, EveryNamedKeyEventGivesItsOwnKey) {
  const auto scan = [](unsigned char code) { return std::string{'\0', static_cast<char>(code)}; };
  const std::pair<const char*, std::string> expected[] = {
      {"Enter", "\r"},           {"Escape", "\x1b"},        {"Tab", "\t"},
      {"Backspace", "\x08"},     {"ArrowUp", scan(0x48)},   {"ArrowDown", scan(0x50)},
      {"ArrowLeft", scan(0x4B)}, {"ArrowRight", scan(0x4D)}, {"Home", scan(0x47)},
      {"End", scan(0x4F)},       {"PageUp", scan(0x49)},    {"PageDown", scan(0x51)},
      {"Insert", scan(0x52)},    {"Delete", scan(0x53)},    {"F1", scan(0x3B)},
      {"F2", scan(0x3C)},        {"F3", scan(0x3D)},        {"F4", scan(0x3E)},
      {"F5", scan(0x3F)},        {"F6", scan(0x40)},        {"F7", scan(0x41)},
      {"F8", scan(0x42)},        {"F9", scan(0x43)},        {"F10", scan(0x44)},
      {"F11", scan(0x85)},       {"F12", scan(0x86)},
  };
  size_t events = 0;
  for (const NamedKey& named : kNamedKeys) events += !named.event.empty();
  EXPECT_EQ(events, std::size(expected)) << "a named key event without its expected key here";
  for (const auto& [event, key] : expected) {
    SCOPED_TRACE(event);
    EXPECT_EQ(KeyOfEvent(event, 0), key);
    EXPECT_EQ(KeyOfEvent(event, kCtrl | kAlt), key);
  }
}

}  // namespace
