// The console: lines to the terminal and the character grid, scrolling, the teletype in
// graphics modes, and the report of an unhandled run-time error.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/rom_fonts.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"
#include "platform_test_support.h"

namespace {

using namespace platform;
using platform_test::Call;
using platform_test::Regs;
using platform_test::ScopedHost;

std::string Row(int r) {
  const TextScreen& t = Text();
  std::string s(t.cells[r], t.columns);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(Console, PrintLineEchoesAndFillsTheGrid) {
  ScopedHost machine;
  PrintLine("VESA not supported");
  PrintLine("");
  PrintLine("third");
  const std::vector<std::string> lines = {"VESA not supported", "", "third"};
  EXPECT_EQ(machine.host.lines, lines);
  EXPECT_EQ(Row(0), "VESA not supported");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "third");
  EXPECT_EQ(Text().cursor_row, 3);
}

TEST(Console, ScrollsAtTheBottomAndWrapsAtTheRightEdge) {
  ScopedHost machine;
  // The cursor stays on the blank bottom row after the last line, as on the screen.
  for (int i = 0; i < 27; ++i) PrintLine("line " + std::to_string(i));
  EXPECT_EQ(Row(0), "line 3");
  EXPECT_EQ(Row(23), "line 26");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Text().cursor_row, 24);
  PrintLine(std::string(85, 'w'));
  EXPECT_EQ(Row(22), std::string(80, 'w'));
  EXPECT_EQ(Row(23), "wwwww");
  EXPECT_EQ(Row(24), "");
}

TEST(Console, SelectTextScreenAndWidth) {
  ScopedHost machine;
  Call(0x10, Regs(0x0013));
  PrintLine("in graphics");
  SelectTextScreen();
  EXPECT_TRUE(Display().text_mode);
  EXPECT_EQ(Row(0), "");
  SetTextWidth(40, 25);
  EXPECT_EQ(Text().columns, 40);
  EXPECT_EQ(Display().width, 40);
  PrintLine(std::string(41, 'a'));
  EXPECT_EQ(Row(1), "a");
  SetTextWidth(80, 25);
  EXPECT_EQ(Text().columns, 80);
  EXPECT_EQ(Display().mode, 3);
  EXPECT_EQ(Row(0), "");
}

// In a graphics mode the line is drawn as the BIOS teletype draws it: 8 x 8 cells from
// the top left of the screen shown, colour 15 on 0 in 8-bit modes, white in the others.
TEST(Console, GraphicsModesShowTheLineInTheRomFont) {
  struct Case {
    uint16_t ax, bx;  // mode set
    int bytes;
    uint32_t white;
  } cases[] = {{0x0013, 0, 1, 15}, {0x4F02, 0x010E, 2, 0xFFFF}, {0x4F02, 0x0110, 2, 0x7FFF}};
  for (const Case& c : cases) {
    ScopedHost machine;
    Call(0x10, Regs(c.ax, c.bx));
    PrintLine("Hi");
    const DisplayInfo d = Display();
    const uint8_t* glyph = RomFont8x8() + 'i' * 8;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint8_t* p = VideoMemory() + y * d.bytes_per_line + (8 + x) * c.bytes;
        uint32_t v = 0;
        for (int b = 0; b < c.bytes; ++b) v |= uint32_t{p[b]} << (8 * b);
        EXPECT_EQ(v, (glyph[y] & (0x80 >> x)) ? c.white : 0u) << x << "," << y;
      }
    }
    EXPECT_EQ(Row(0), "Hi");
  }
}

TEST(Console, GraphicsTextScrollsWithThePicture) {
  ScopedHost machine;
  Call(0x10, Regs(0x0013));
  for (int i = 0; i < 25; ++i) PrintLine("");
  // The cursor is on the bottom row now; the line printed there moves up one row.
  PrintLine("X");
  const uint8_t* glyph = RomFont8x8() + 'X' * 8;
  const int top = 23 * 8;
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(VideoMemory()[(top + y) * 320] != 0, (glyph[y] & 0x80) != 0);
  }
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(23), "X");
}

TEST(Console, UnhandledErrorReportsWaitsTakesTheKeyAndEnds) {
  struct Case {
    RunError error;
    const char* module;
    uint32_t address;
    const char* line;
  } cases[] = {
      {RunError::kFileNotFound, "KARDO", 0x1A2B0034u, "File not found in module KARDO at address 1A2B:0034"},
      {RunError::kInputPastEnd, "KARDO", 0x0000FFFFu,
       "Input past end of file in module KARDO at address 0000:FFFF"},
      {RunError::kOverflow, "KARDO", 0xABCDEF01u, "Overflow in module KARDO at address ABCD:EF01"},
  };
  for (const Case& c : cases) {
    ScopedHost machine;
    Call(0x10, Regs(0x0013));  // the game is still in graphics
    machine.host.on_wait = {"k"};
    EXPECT_THROW(ReportUnhandledError(c.error, c.module, c.address), ProgramEnd);
    const std::vector<std::string> lines = {c.line, "Hit any key to return to system"};
    EXPECT_EQ(machine.host.lines, lines);
    EXPECT_FALSE(KeyPending());
    EXPECT_EQ(machine.host.ending_calls, 1);
    EXPECT_EQ(Row(0), std::string(c.line).substr(0, 40));
    // The text was drawn on the graphics screen.
    bool drawn = false;
    for (uint32_t i = 0; i < 320 * 16; ++i) drawn |= VideoMemory()[i] == 15;
    EXPECT_TRUE(drawn);
  }
}

TEST(Console, UnhandledErrorWithoutAnyKeyStillEnds) {
  ScopedHost machine;
  EXPECT_THROW(ReportUnhandledError(RunError::kOverflow, "KARDO", 0), ProgramEnd);
  EXPECT_EQ(machine.host.lines.size(), 2u);
}

}  // namespace

// What a terminal line shows of outside text: printable ASCII and letters beyond it as they
// are, every control, broken or hiding byte as \xNN.
TEST(Printable, KeepsLettersAndEscapesControlsBrokenAndHidingBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "level 1.txt", "level 1.txt"},
      {"a name beyond ASCII", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x8E\xAE",
       "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
      {"ESC, BEL, NUL, CR, DEL", std::string("\x1B]0;T\x07\0\r\x7F", 9),
       "\\x1B]0;T\\x07\\x00\\x0D\\x7F"},
      {"a lone byte above 127", "a\xFF" "b\xC3", "a\\xFFb\\xC3"},
      {"a broken sequence", "\xC3(", "\\xC3("},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past the last character", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"a C1 control (CSI)", "\xC2\x9B" "2J", "\\xC2\\x9B2J"},
      {"no-break space", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"right-to-left override", "txt.\xE2\x80\xAE" "exe", "txt.\\xE2\\x80\\xAEexe"},
      {"zero-width space", "a\xE2\x80\x8B" "b", "a\\xE2\\x80\\x8Bb"},
      {"line separator", "a\xE2\x80\xA8" "b", "a\\xE2\\x80\\xA8b"},
      {"byte-order mark", "\xEF\xBB\xBFx", "\\xEF\\xBB\\xBFx"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Printable(c.text), c.shown) << c.what;
}
