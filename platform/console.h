/// \file
/// The text console: text screen, width, printed lines (echoed to the terminal), and the
/// report of a run-time error (platform/files.h) that the program does not handle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace platform {

/// Selects the 80 x 25 text screen (the display leaves graphics), cleared, its cursor at
/// the top left. svga::RestoreTextMode is the call a program makes.
void SelectTextScreen();
/// Sets the text screen to columns x rows: 40 columns for a width of 40 or less, 80
/// otherwise; the rows are kept between 1 and 25. Sets the text mode again, which clears
/// the screen. Outside a text mode nothing changes.
void SetTextWidth(int16_t columns, int16_t rows);
/// Prints the text and a line break on the console; also writes it to the terminal (the
/// host's ConsoleLine). In a graphics mode the line is drawn on the screen in the BIOS
/// 8 x 8 font, as the BIOS teletype does. Any bytes are taken; the screen scrolls up when
/// the cursor passes its last row, and lines longer than the screen go on on the next row.
void PrintLine(const std::string& text);

/// The text as it may go into one line of a terminal or of the web page's bar: every byte
/// outside the printable ASCII range 0x20..0x7E (ESC, BEL, NUL, CR, a line break) as
/// `\xNN`, so that no name or content from a file, a script, the command line or a page's
/// address can move the cursor, set a title, colour or hide a line. Letters beyond ASCII
/// in well-formed UTF-8 (an accented name) are kept; every byte of anything else above 127
/// is escaped: a lone or broken byte, the C1 controls, and the marks that turn the
/// direction of text or are invisible.
std::string Printable(const std::string& text);

/// The console's character grid: the text screen in text modes; in graphics modes the
/// cells that the teletype draws in 8 x 8 pixels (at most 80 x 25 of them).
struct TextScreen {
  ///@{
  /// the grid's size in cells
  int16_t columns = 80, rows = 25;
  ///@}
  int16_t cursor_row = 0;   ///< the row that the next line goes to
  char cells[25][80] = {};  ///< the characters shown, blank where nothing was printed
};
/// The grid as it stands, for hosts and tests; valid for the whole run.
const TextScreen& Text();

/// Prints `"<error> in module <module> at address <address>"` (address as SSSS:OOOO in
/// upper-case hexadecimal) and on a new line "Hit any key to return to system", waits for a
/// key (or until no input can come any more), and ends the program with exit code 1, the
/// first line as its message, the file that the error concerns (RunErrorFile) and why it
/// failed (FileFailureReason), which the terminal line adds to the message.
[[noreturn]] void ReportUnhandledError(RunError error, const std::string& module,
                                       uint32_t address);

}  // namespace platform
