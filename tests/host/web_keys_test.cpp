// The page's key events: each named event gives its key, the others as the BIOS would.
#include <gtest/gtest.h>

#include <cmath>

#include <iterator>
#include <string>
#include <utility>

#include "host/script.h"
#include "host/web/keys.h"

namespace {

using namespace host;

// Each event name once, and each one's key one that scripts and recordings can name.
TEST(NamedKeys, EventNamesAreUniqueAndNameKeysOfTheBuffer) {
  for (const EventKey& named : kEventKeys) {
    SCOPED_TRACE(std::string(named.event));
    EXPECT_EQ(FindKeyByEvent(named.event), &named);
    EXPECT_NE(FindKeyByBytes(named.key), nullptr);
  }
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

// Every named key event (the web's KeyboardEvent.key) arrives as the key the BIOS gives for
// it: the list is the PC's, written out here, not the table's.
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
  EXPECT_EQ(std::size(kEventKeys), std::size(expected))
      << "a named key event without its expected key here";
  for (const auto& [event, key] : expected) {
    SCOPED_TRACE(event);
    EXPECT_EQ(KeyOfEvent(event, 0), key);
    EXPECT_EQ(KeyOfEvent(event, kCtrl | kAlt), key);
  }
}

// A gamepad of the page, as the Gamepad API's standard mapping numbers its buttons: the
// numbers written out here, not taken from the table.
TEST(PageGamepad, TheStandardMappingsButtonsAndStickReachSteering) {
  const auto bit = [](int index) { return 1 << index; };
  host::PadState pad = host::PadOfGamepad(-0.5, bit(0) | bit(9) | bit(14));
  EXPECT_DOUBLE_EQ(pad.stick_x, -0.5);
  EXPECT_TRUE(pad.left);
  EXPECT_FALSE(pad.right);
  EXPECT_TRUE(pad.buttons[static_cast<int>(host::PadButton::kSouth)]);
  EXPECT_TRUE(pad.buttons[static_cast<int>(host::PadButton::kStart)]);
  EXPECT_FALSE(pad.buttons[static_cast<int>(host::PadButton::kBack)]);
  pad = host::PadOfGamepad(1.7, bit(8) | bit(15) | bit(1) | bit(12));
  EXPECT_DOUBLE_EQ(pad.stick_x, 1.0) << "a stick past its travel is at its edge";
  EXPECT_TRUE(pad.right);
  EXPECT_TRUE(pad.buttons[static_cast<int>(host::PadButton::kBack)]);
  EXPECT_FALSE(pad.buttons[static_cast<int>(host::PadButton::kSouth)]) << "east is no south";
  EXPECT_DOUBLE_EQ(host::PadOfGamepad(std::nan(""), 0).stick_x, 0.0);
  EXPECT_EQ(host::SteeringDirection("ArrowLeft"), -1);
  EXPECT_EQ(host::SteeringDirection("ArrowRight"), 1);
  EXPECT_EQ(host::SteeringDirection("ArrowUp"), 0);
}

}  // namespace
