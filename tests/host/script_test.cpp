/*
 * Checks the text form of scripted input in both directions: one line is parsed into an event, a
 * whole script is parsed into a list ordered by tick, and an event is formatted back into a line.
 * Expected events are built by small helper functions and compared as whole values, so a table row
 * is just a line and its event. A key travels as a byte string, either one byte for a character or
 * a zero byte followed by a scan code. The round trips matter because a recording is written by
 * the formatter and must read back as the same input.
 */
#include "host/script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <utility>

namespace host {
namespace {

// Fields not set here keep the defaults of InputEvent, so comparisons with a plain key also rely
// on those defaults for the modifiers and the release flag.
InputEvent Key(uint32_t tick, std::string key) {
  InputEvent event;
  event.tick = tick;
  event.kind = InputEvent::Kind::kKey;
  event.key = std::move(key);
  return event;
}

// The default of zero buttons matches a line that leaves the third number out: "5 mouse 160 100"
// equals Mouse(5, 160, 100).
InputEvent Mouse(uint32_t tick, int16_t x, int16_t y, uint16_t buttons = 0) {
  InputEvent event;
  event.tick = tick;
  event.kind = InputEvent::Kind::kMouse;
  event.x = x;
  event.y = y;
  event.buttons = buttons;
  return event;
}

InputEvent Close(uint32_t tick) {
  InputEvent event;
  event.tick = tick;
  event.kind = InputEvent::Kind::kClose;
  return event;
}

// Used by both the plain table below and the modifier table near the end.
struct GoodLine {
  const char* line;
  InputEvent expected;
};

TEST(ScriptLine, ReadsEveryFormOfEvent) {
  // Scan code keys need the explicit length 2, since a string built from a bare literal would end
  // at its leading zero byte. A single character keeps its case ("Q" stays "Q"), while names match
  // in any case. The row ending in a carriage return covers files with CRLF line ends.
  const GoodLine cases[] = {
      {"0 key q", Key(0, "q")},
      {"7 key Q", Key(7, "Q")},
      {"3 key 4", Key(3, "4")},
      {"3 key 0", Key(3, "0")},
      {"12 key space", Key(12, " ")},
      {"12 key SPACE", Key(12, " ")},
      {"1 key enter", Key(1, "\r")},
      {"1 key esc", Key(1, "\x1b")},
      {"1 key left", Key(1, std::string("\0\x4b", 2))},
      {"1 key right", Key(1, std::string("\0\x4d", 2))},
      {"1 key up", Key(1, std::string("\0\x48", 2))},
      {"1 key down", Key(1, std::string("\0\x50", 2))},
      {"1 key f1", Key(1, std::string("\0\x3b", 2))},
      {"1 key F10", Key(1, std::string("\0\x44", 2))},
      {"1 key f11", Key(1, std::string("\0\x85", 2))},
      {"1 key f12", Key(1, std::string("\0\x86", 2))},
      {"1 key hash", Key(1, "#")},
      {"1 key 0x07", Key(1, "\x07")},
      {"1 key 0x0047", Key(1, std::string("\0\x47", 2))},
      {"4294967295 key a", Key(4294967295u, "a")},
      {"5 mouse 160 100", Mouse(5, 160, 100)},
      {"5 mouse -3 400 2", Mouse(5, -3, 400, 2)},
      {"5 mouse 32767 -32768 7", Mouse(5, 32767, -32768, 7)},
      {"9 close", Close(9)},
      {"  9\tclose  ", Close(9)},
      {"9 close # the player gave up", Close(9)},
      {"2 key a\r", Key(2, "a")},
  };
  for (const GoodLine& c : cases) {
    InputEvent event;
    std::string error;
    ASSERT_EQ(ParseScriptLine(c.line, event, error), LineResult::kEvent) << c.line << ": " << error;
    EXPECT_TRUE(event == c.expected) << c.line;
  }
}

// Every key name of scripts and recordings stands for its own key, both ways: the list is
// the PC's keys as the BIOS gives them, written out here, not taken from the table.
TEST(ScriptLine, EveryKeyNameIsItsOwnKeyBothWays) {
  // The braces list the two characters one by one, so the zero byte is kept as the first element.
  const auto scan = [](unsigned char code) { return std::string{'\0', static_cast<char>(code)}; };
  const std::pair<const char*, std::string> expected[] = {
      {"space", " "},         {"enter", "\r"},        {"esc", "\x1b"},
      {"tab", "\t"},          {"backspace", "\x08"},  {"hash", "#"},
      {"up", scan(0x48)},     {"down", scan(0x50)},   {"left", scan(0x4B)},
      {"right", scan(0x4D)},  {"home", scan(0x47)},   {"end", scan(0x4F)},
      {"pgup", scan(0x49)},   {"pgdn", scan(0x51)},   {"ins", scan(0x52)},
      {"del", scan(0x53)},    {"f1", scan(0x3B)},     {"f2", scan(0x3C)},
      {"f3", scan(0x3D)},     {"f4", scan(0x3E)},     {"f5", scan(0x3F)},
      {"f6", scan(0x40)},     {"f7", scan(0x41)},     {"f8", scan(0x42)},
      {"f9", scan(0x43)},     {"f10", scan(0x44)},    {"f11", scan(0x85)},
      {"f12", scan(0x86)},
  };
  // The loop below walks only this list, so a name added to the table alone would go untested
  // without the size check.
  EXPECT_EQ(std::size(kNamedKeys), std::size(expected))
      << "a key name without its expected key here";
  for (const auto& [name, key] : expected) {
    SCOPED_TRACE(name);
    InputEvent event;
    std::string error;
    ASSERT_EQ(ParseScriptLine(std::string("3 key ") + name, event, error), LineResult::kEvent)
        << error;
    EXPECT_TRUE(event == Key(3, key));
    EXPECT_EQ(KeyName(key), name);
    // A named key must be written by its name, not its code: the bytes 0x00 0x47 give "3 key
    // home", although "0x0047" reads as the same key.
    EXPECT_EQ(FormatEvent(Key(3, key)), std::string("3 key ") + name);
  }
}

TEST(ScriptLine, BlankAndCommentLinesHoldNoEvent) {
  for (const char* line : {"", "   ", "# a comment", "   # indented comment", "\r"}) {
    InputEvent event;
    std::string error;
    EXPECT_EQ(ParseScriptLine(line, event, error), LineResult::kBlank) << line;
  }
}

TEST(ScriptLine, RefusesBadLinesWithAReason) {
  // Several rows sit just past an accepted limit: 4294967296 is one above the largest tick, and
  // buttons 8 is one above the largest mask, 7.
  const char* cases[] = {
      "key q",               // no tick
      "-1 key q",            // negative tick
      "4294967296 key q",    // tick beyond 32 bits
      "1x key q",            // tick not a number
      "5",                   // nothing after the tick
      "5 press q",           // unknown event
      "5 key",               // no key
      "5 key q w",           // two keys
      "5 key qq",            // neither a character nor a name
      "5 key f13",           // no such function key
      "5 key #",             // "#" starts a comment, so the key is missing
      "5 key 0x00",          // a lone zero byte is no key
      "5 key 0x0100",        // scan codes are one byte
      "5 key 0xZZ",          // not hexadecimal
      "5 mouse 10",          // no y
      "5 mouse 10 20 1 2",   // too many values
      "5 mouse a 20",        // x not a number
      "5 mouse 40000 20",    // x outside 16 bits
      "5 mouse 10 20 8",     // no such buttons
      "5 mouse 10 20 -1",    // negative buttons
      "5 close now",         // close takes nothing
  };
  for (const char* line : cases) {
    InputEvent event;
    std::string error;
    EXPECT_EQ(ParseScriptLine(line, event, error), LineResult::kError) << line;
    // Only the presence of a reason is required, so its wording can change freely.
    EXPECT_FALSE(error.empty()) << line;
  }
}

// Ticks 5, 1, 5, 0 must come out as 0, 1, 5, 5 with b still before c. An unstable sort could swap
// those two and change what the program receives.
TEST(Script, OrdersByTickAndKeepsTheFileOrderWithinATick) {
  std::vector<InputEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("# demo\n5 key b\n1 key a\n5 key c\n\n0 mouse 1 2\n", events, error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[0] == Mouse(0, 1, 2));
  EXPECT_TRUE(events[1] == Key(1, "a"));
  EXPECT_TRUE(events[2] == Key(5, "b"));
  EXPECT_TRUE(events[3] == Key(5, "c"));
}

TEST(Script, NamesTheFirstBadLine) {
  std::vector<InputEvent> events;
  std::string error;
  EXPECT_FALSE(ParseScript("0 key a\n# fine\n2 kye b\n3 key c\n", events, error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(Script, EveryKeyAHostDeliversSurvivesFormattingAndReading) {
  // The recording writes what the window delivered; reading it back must give the same key.
  std::vector<std::string> keys;
  // Both loops start at 1 because zero is refused as a lone byte. The single bytes include space,
  // tab and "#", which would be lost as separators or a comment if written raw.
  for (int c = 1; c < 256; ++c) keys.emplace_back(1, static_cast<char>(c));
  for (int scan = 1; scan < 256; ++scan) {
    std::string key(1, '\0');
    key += static_cast<char>(scan);
    keys.push_back(key);
  }
  for (const std::string& key : keys) {
    const InputEvent event = Key(42, key);
    const std::string line = FormatEvent(event);
    InputEvent back;
    std::string error;
    ASSERT_EQ(ParseScriptLine(line, back, error), LineResult::kEvent) << line << ": " << error;
    EXPECT_TRUE(back == event) << line;
  }
}

TEST(Script, FormatsEventsInTheScriptForm) {
  EXPECT_EQ(FormatEvent(Key(3, " ")), "3 key space");
  EXPECT_EQ(FormatEvent(Key(3, "q")), "3 key q");
  EXPECT_EQ(FormatEvent(Key(3, std::string("\0\x4b", 2))), "3 key left");
  EXPECT_EQ(FormatEvent(Mouse(0, 160, 100)), "0 mouse 160 100");
  EXPECT_EQ(FormatEvent(Mouse(0, 160, 100, 1)), "0 mouse 160 100 1");
  EXPECT_EQ(FormatEvent(Close(60)), "60 close");
}

// The named keys: each name and each key once, every key one the buffer takes, and names
// found in any case.
TEST(NamedKeys, NamesAndKeysAreUniqueAndFoundBothWays) {
  for (const NamedKey& named : kNamedKeys) {
    SCOPED_TRACE(std::string(named.name));
    // Addresses are compared, not contents: if two entries shared a name, the lookup could return
    // only one of them and the check would fail for the other.
    EXPECT_EQ(FindKeyByName(named.name), &named);
    EXPECT_EQ(FindKeyByBytes(named.key), &named);
    std::string upper(named.name);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindKeyByName(upper), &named);
    const bool two = named.key.size() == 2 && named.key[0] == '\0';
    EXPECT_TRUE(named.key.size() == 1 || two);
  }
  EXPECT_EQ(FindKeyByName("f13"), nullptr);
  EXPECT_EQ(FindKeyByName(""), nullptr);
  // An ordinary character has no entry, so null is a normal answer that callers must expect.
  EXPECT_EQ(FindKeyByBytes("a"), nullptr);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

InputEvent KeyWith(uint32_t tick, std::string key, bool shift, bool ctrl, bool alt,
                   bool release = false) {
  InputEvent event = Key(tick, std::move(key));
  event.shift = shift;
  event.ctrl = ctrl;
  event.alt = alt;
  event.release = release;
  return event;
}

TEST(ScriptLine, ReadsModifiersAndReleases) {
  const std::string left("\0\x4b", 2);
  // Ctrl with a letter gives the control character as well as the flag, so ctrl+a is byte 0x01,
  // while Shift sets only its flag and leaves the character as typed. In "shift++" the last plus
  // is the key itself, so a parser cannot simply split at every plus.
  const GoodLine cases[] = {
      {"12 key shift+left", KeyWith(12, left, true, false, false)},
      {"30 key ctrl+a", KeyWith(30, "\x01", false, true, false)},
      {"30 key CTRL+A", KeyWith(30, "\x01", false, true, false)},
      {"30 key ctrl+shift+A", KeyWith(30, "\x01", true, true, false)},
      {"3 key shift+a", KeyWith(3, "a", true, false, false)},
      {"3 key shift+A", KeyWith(3, "A", true, false, false)},
      {"4 key alt+x", KeyWith(4, "x", false, false, true)},
      {"5 key shift+tab", KeyWith(5, "\t", true, false, false)},
      {"5 key ctrl+left", KeyWith(5, left, false, true, false)},
      {"6 key +", Key(6, "+")},
      {"6 key shift++", KeyWith(6, "+", true, false, false)},
      {"7 release a", KeyWith(7, "a", false, false, false, true)},
      {"7 release shift+left", KeyWith(7, left, true, false, false, true)},
      {"7 RELEASE space", KeyWith(7, " ", false, false, false, true)},
  };
  for (const GoodLine& c : cases) {
    InputEvent event;
    std::string error;
    ASSERT_EQ(ParseScriptLine(c.line, event, error), LineResult::kEvent) << c.line << ": " << error;
    EXPECT_TRUE(event == c.expected) << c.line;
    // Each reads back from its own line as the same event.
    InputEvent again;
    ASSERT_EQ(ParseScriptLine(FormatEvent(event), again, error), LineResult::kEvent)
        << FormatEvent(event);
    // Events are compared, not text, because the spelling may change: "30 key CTRL+A" is written
    // back as "30 key ctrl+a".
    EXPECT_TRUE(again == event) << FormatEvent(event);
  }
  for (const char* line : {"5 key meta+a", "5 key shift+", "5 key shift+qq", "5 release",
                           "5 release a b", "5 key a+b"}) {
    InputEvent event;
    std::string error;
    EXPECT_EQ(ParseScriptLine(line, event, error), LineResult::kError) << line;
  }
}

TEST(ScriptLine, RecordedModifiersAreWrittenAsPrefixes) {
  const std::string left("\0\x4b", 2);
  EXPECT_EQ(FormatEvent(KeyWith(12, left, true, false, false)), "12 key shift+left");
  EXPECT_EQ(FormatEvent(KeyWith(30, "\x01", false, true, false)), "30 key ctrl+a");
  // Tab is byte 9, the same code as Ctrl+I, and here the key's name wins over the letter.
  EXPECT_EQ(FormatEvent(KeyWith(30, "\t", false, true, false)), "30 key ctrl+tab");
  EXPECT_EQ(FormatEvent(KeyWith(1, "a", false, false, false, true)), "1 release a");
  // Without modifiers a line is what it always was, and a control character without Ctrl
  // keeps its code.
  EXPECT_EQ(FormatEvent(Key(1, "\x01")), "1 key 0x01");
  EXPECT_EQ(FormatEvent(Key(1, "A")), "1 key A");
}

}  // namespace
}  // namespace host
