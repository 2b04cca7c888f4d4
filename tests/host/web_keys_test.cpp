// The page's key events: each named event gives its key, the others as the BIOS would.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
