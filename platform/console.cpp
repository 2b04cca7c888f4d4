// The text console: the 80 x 25 (or 40 x 25) text screen, the BIOS teletype in graphics
// modes, and the report of a run-time error that the program does not handle.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/detail/devices.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/rom_fonts.h"
#include "platform/vbe.h"

namespace platform {
namespace {

struct ConsoleState {
  // The character grid and the cursor row.
  TextScreen screen;
  // The cursor column in the grid.
  int16_t cursor_column = 0;
};

void ClearGrid(ConsoleState& s);

ConsoleState& State() {
  static ConsoleState& state = *new ConsoleState([] {
    ConsoleState s;
    ClearGrid(s);
    return s;
  }());
  return state;
}

void SetBiosMode(uint8_t mode) {
  Registers r;
  r.ax = mode;
  r.ds = r.es = -1;
  CallInterrupt(0x10, r, r);
}

// The bytes of one pixel of colour 15 (8-bit modes) or white (direct colour), or 0 when
// the teletype cannot draw in this mode.
uint32_t TeletypePixel(const DisplayInfo& d, uint8_t bytes[4]) {
  uint32_t white = 0;
  uint32_t size = 0;
  switch (d.bits_per_pixel) {
    case 8:
      white = 15;
      size = 1;
      break;
    case 15:
      white = 0x7FFF;
      size = 2;
      break;
    case 16:
      white = 0xFFFF;
      size = 2;
      break;
    case 24:
      white = 0xFFFFFF;
      size = 3;
      break;
    case 32:
      white = 0xFFFFFF;
      size = 4;
      break;
    default:
      return 0;  // planar modes: the text reaches the terminal only
  }
  for (uint32_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(white >> (8 * i));
  return size;
}

// Draws one character cell of the grid on the screen shown, white on black.
void DrawCell(int16_t row, int16_t column, uint8_t code) {
  const DisplayInfo d = Display();
  uint8_t white[4];
  const uint32_t size = TeletypePixel(d, white);
  if (d.text_mode || size == 0) return;
  const uint8_t* glyph = RomFont8x8() + code * 8;
  for (int y = 0; y < 8; ++y) {
    const uint64_t line = uint64_t{d.start_offset} +
                          (uint64_t{static_cast<uint16_t>(row)} * 8 + y) * d.bytes_per_line;
    uint8_t* p = detail::VideoBytes(line + uint64_t{static_cast<uint16_t>(column)} * 8 * size,
                                    8 * size);
    if (p == nullptr) return;
    for (int x = 0; x < 8; ++x, p += size) {
      if ((glyph[y] & (0x80 >> x)) != 0) {
        std::memcpy(p, white, size);
      } else {
        std::memset(p, 0, size);
      }
    }
  }
}

// Moves the grid up one row; in a graphics mode the pixels of the text area move too.
void Scroll(ConsoleState& s) {
  TextScreen& t = s.screen;
  for (int r = 1; r < t.rows; ++r) std::memcpy(t.cells[r - 1], t.cells[r], sizeof t.cells[r]);
  std::memset(t.cells[t.rows - 1], ' ', sizeof t.cells[t.rows - 1]);
  const DisplayInfo d = Display();
  if (d.text_mode) return;
  const uint64_t row_bytes = uint64_t{d.bytes_per_line} * 8;
  const uint64_t area = row_bytes * static_cast<uint16_t>(t.rows);
  uint8_t* p = detail::VideoBytes(d.start_offset, area);
  if (p == nullptr) return;
  std::memmove(p, p + row_bytes, area - row_bytes);
  std::memset(p + area - row_bytes, 0, row_bytes);
}

void NewLine(ConsoleState& s) {
  s.cursor_column = 0;
  if (++s.screen.cursor_row >= s.screen.rows) {
    Scroll(s);
    s.screen.cursor_row = static_cast<int16_t>(s.screen.rows - 1);
  }
}

void PutCharacter(ConsoleState& s, uint8_t code) {
  TextScreen& t = s.screen;
  t.cells[t.cursor_row][s.cursor_column] = static_cast<char>(code);
  DrawCell(t.cursor_row, s.cursor_column, code);
  // The teletype wraps at the right edge, as the BIOS does.
  if (++s.cursor_column >= t.columns) NewLine(s);
}

void ClearGrid(ConsoleState& s) {
  for (auto& row : s.screen.cells) std::memset(row, ' ', sizeof row);
  s.screen.cursor_row = 0;
  s.cursor_column = 0;
}

}  // namespace

namespace detail {

void ResetConsole() {
  ConsoleState& s = State();
  s = ConsoleState{};
  ClearGrid(s);
}

void ConsoleModeChanged() {
  ConsoleState& s = State();
  const DisplayInfo d = Display();
  if (d.text_mode) {
    s.screen.columns = d.mode <= 1 ? 40 : 80;
    s.screen.rows = 25;
  } else {
    s.screen.columns = static_cast<int16_t>(std::clamp(d.width / 8, 1, 80));
    s.screen.rows = static_cast<int16_t>(std::clamp(d.height / 8, 1, 25));
  }
  ClearGrid(s);
}

}  // namespace detail

void SelectTextScreen() { SetBiosMode(0x03); }

void SetTextWidth(int16_t columns, int16_t rows) {
  // Outside a text mode the width has no meaning, as on the original system.
  if (!Display().text_mode) return;
  SetBiosMode(columns <= 40 ? 0x01 : 0x03);
  // The grid holds at most 25 rows; fewer are kept as asked.
  State().screen.rows = static_cast<int16_t>(std::clamp<int>(rows, 1, 25));
}

void PrintLine(const std::string& text) {
  ConsoleState& s = State();
  CurrentHost().ConsoleLine(text);
  for (char c : text) PutCharacter(s, static_cast<uint8_t>(c));
  NewLine(s);
  CurrentHost().DisplayChanged();
}

const TextScreen& Text() { return State().screen; }

void ReportUnhandledError(RunError error, const std::string& module, uint32_t address) {
  char where[10];
  std::snprintf(where, sizeof where, "%04X:%04X", static_cast<unsigned>(address >> 16),
                static_cast<unsigned>(address & 0xFFFF));
  const std::string report =
      std::string(RunErrorText(error)) + " in module " + module + " at address " + where;
  // Whatever ends the wait for the key, the program ends on this error.
  RecordFailure(report, RunErrorFile(), RunErrorFile().empty() ? "" : FileFailureReason());
  PrintLine(report);
  PrintLine("Hit any key to return to system");
  WaitKey();
  PollKey();
  EndProgram();
}

namespace {

// The length of the well-formed UTF-8 sequence at `at` whose character a terminal shows
// as a letter (not a control of the C1 range, not a mark that turns the direction of the
// text or hides nothing and everything after it); 0 for anything else.
size_t ShownCharacter(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Overlong forms, surrogates and values past the last character are not UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  const bool control = code < 0xA0 || code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
                       (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2069) ||
                       code == 0xFEFF;
  return control ? 0 : length;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      line += text[i++];
    } else if (const size_t length = byte >= 0x80 ? ShownCharacter(text, i) : 0) {
      line.append(text, i, length);
      i += length;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
      ++i;
    }
  }
  return line;
}

}  // namespace platform
