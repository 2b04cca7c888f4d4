/// \file
/// The SVGA layer: mode discovery and mode set, the drawing calls that take ordinary
/// variables, the mouse settings, and the BMP screenshot writer.
///
/// Integers are 16-bit signed and passed by reference, as the callers hold them; the ones
/// this layer may change (a depth rewritten to 8, swapped range corners, a name that gets
/// an extension) are non-const.
///
/// A mode is set by resolution and depth (SetVesaMode or one of the SetModeWxH entries);
/// drawing then goes through the graphics core (core/core.h) and these calls, and the
/// program returns to the text screen with RestoreTextMode before it ends. The original
/// calls report no error by a result: the few fatal conditions (no VBE BIOS, no such mode)
/// end the program with a line on the text screen. This library adds the calls that ask
/// first (Modes, HasMode, TrySetMode with LastModeError), the palette (SetPalette,
/// GetPalette) and overloads that take literals where the original calls change the
/// caller's variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct Registers;
}

namespace svga {

/// Back to the state at program start: no mode set, resolution 0 x 0, pixel kind 0.
void ResetSvga();
/// The graphics stack back to the state at program start, each layer's reset in turn:
/// core::ResetCore, mouse::ResetMouse (which adds the mouse's steps to the core's mode set
/// and page flip), ResetSvga. A program's reset starts with it (host::Program's `reset`):
/// every mode set then installs the mouse handler, whether the program uses the mouse or
/// not.
void ResetGraphics();

// Mode discovery and mode set.

/// Sets the lowest-numbered VBE mode of exactly width x height at the depth (8, 15, 16 or
/// 32 bits per pixel), with page 0 drawn on and shown, the whole page as clip rectangle,
/// the mouse ranged to the mode, and the adapter's 8 x 16 font selected. Video memory is
/// cleared and the palette set to the default one when the adapter changes mode; setting
/// the mode that is already current changes neither. Any other depth is taken as 8 and
/// `depth` holds 8 afterwards. 320 x 200 x 8 falls back to BIOS mode 13h (one page) when
/// no VBE mode offers it.
/// Fatal: without a VBE BIOS the text screen shows "VESA not supported" and, after a key,
/// the program ends; when no mode matches (and the request is not 320 x 200 x 8) the text
/// screen shows "VESA Mode not supported" and the program ends at once. The pixel kind
/// has already changed to the requested depth's when that happens.
void SetVesaMode(const int16_t& width, const int16_t& height, int16_t& depth);
///@{
/// SetVesaMode at a fixed resolution, with the same depth rules and failures. The 320 x 200,
/// 320 x 240 and 320 x 400 entries select the 8 x 8 font afterwards, the others keep the
/// 8 x 16 font.
void SetMode320x200(int16_t& depth);
void SetMode320x240(int16_t& depth);
void SetMode320x400(int16_t& depth);
void SetMode320x480(int16_t& depth);
void SetMode400x300(int16_t& depth);
void SetMode512x384(int16_t& depth);
void SetMode640x350(int16_t& depth);
void SetMode640x400(int16_t& depth);
void SetMode640x480(int16_t& depth);
void SetMode800x600(int16_t& depth);
void SetMode1024x768(int16_t& depth);
void SetMode1152x864(int16_t& depth);
void SetMode1280x1024(int16_t& depth);
void SetMode1600x1200(int16_t& depth);
///@}
/// The same mode sets for a depth the caller cannot or need not have rewritten (a literal,
/// a constant, another integer type): `svga::SetMode640x480(8)`. The depth rules, the
/// fonts and the failures are those of the entries above; a depth other than 15, 16 and 32
/// is taken as 8, in a copy. Overloads of this library's own; a program that takes the
/// address of an entry names its type, `void (*)(int16_t&)` or `void (*)(const int16_t&)`.
///@{
void SetVesaMode(const int16_t& width, const int16_t& height, const int16_t& depth);
void SetMode320x200(const int16_t& depth);
void SetMode320x240(const int16_t& depth);
void SetMode320x400(const int16_t& depth);
void SetMode320x480(const int16_t& depth);
void SetMode400x300(const int16_t& depth);
void SetMode512x384(const int16_t& depth);
void SetMode640x350(const int16_t& depth);
void SetMode640x400(const int16_t& depth);
void SetMode640x480(const int16_t& depth);
void SetMode800x600(const int16_t& depth);
void SetMode1024x768(const int16_t& depth);
void SetMode1152x864(const int16_t& depth);
void SetMode1280x1024(const int16_t& depth);
void SetMode1600x1200(const int16_t& depth);
///@}
/// The n-th mode the adapter offers, counted from 0 over VBE mode numbers 100h to 400h in
/// order and whatever its depth, as "640x480 8 Bits (101h)". Empty for n below 0 or
/// beyond the last mode. Without a VBE BIOS it ends the program as SetVesaMode does.
std::string ModeDescription(const int16_t& n);
// Modes a program can ask about, and a mode set that refuses instead of ending the
// program. These are additions of this library's own beside the calls above.

/// One mode of the adapter, as its VBE mode information gives it.
struct ModeInfo {
  int16_t width;    ///< pixels per line
  int16_t height;   ///< lines
  int16_t bits;     ///< bits per pixel (8, 15, 16, 24, 32, or what the adapter says)
  uint16_t number;  ///< the VBE mode number (100h to 400h), or 13h for the BIOS mode
};
/// Every mode the adapter offers, in the order of their VBE numbers (the order of
/// ModeDescription), whatever their depth or memory model, so a mode listed here is not
/// necessarily one that SetVesaMode takes: HasMode says that. Empty without a VBE BIOS
/// (nothing ends the program). BIOS mode 13h is not listed.
std::vector<ModeInfo> Modes();
/// Whether SetVesaMode(width, height, bits) would set a mode: bits is 8, 15, 16 or 32 and
/// the adapter has a VBE BIOS and a mode of exactly that resolution and depth (8-bit modes
/// packed, not planar; direct-colour modes with the depth's colour masks), or the request
/// is 320 x 200 x 8, which BIOS mode 13h serves. Sets nothing.
bool HasMode(int16_t width, int16_t height, int16_t bits);
/// Sets the mode as SetVesaMode does (pages, clip rectangle, mouse ranges, 8 x 16 font,
/// palette) and gives true, or gives false and changes nothing (no mode, no pixel kind, no
/// text screen, the program goes on) when HasMode would say no. LastModeError then says
/// why, in words.
bool TrySetMode(int16_t width, int16_t height, int16_t bits);
/// Why the last TrySetMode refused ("the adapter has no mode of 640 x 480 at 32 bits");
/// empty after one that set its mode and before any.
std::string LastModeError();
/// The mode that shows a picture of width x height pixels as it is: of the modes that
/// HasMode accepts, the smallest resolution of at least 320 x 200 that holds it (the
/// largest when none does; by area, then width), at 8 bits for a picture of a palette and at
/// that resolution's deepest depth for a picture of 24 or 32 bits. 320 x 200 x 8 (mode 13h
/// when VBE lists no such mode) is always a candidate. Pass imaging::PictureInfo's width,
/// height and bits, plus where the picture is drawn.
ModeInfo ModeForPicture(int32_t width, int32_t height, int16_t bits);

// The palette of 8-bit modes: the DAC's 256 entries, red, green and blue of 6 bits each
// (0..63), 3 bytes an entry. Every mode set loads the default palette again.

/// Sets `count` entries from entry `first` on from `rgb` (red, green, blue, 3 bytes an
/// entry, each 0..63: the top two bits of every byte are dropped, so convert 8-bit
/// components with Rgb6From8). Entries outside 0..255 are skipped together with their
/// bytes; a count of 0 or less, or a null `rgb`, sets nothing. Shows at once on the
/// screen of an 8-bit mode; 15-, 16- and 32-bit modes do not use it.
void SetPalette(int first, int count, const uint8_t* rgb);
/// Reads `count` entries from entry `first` on into `rgb` (3 bytes an entry, 0..63 each);
/// the bytes of entries outside 0..255 are left as they were.
void GetPalette(int first, int count, uint8_t* rgb);
/// An 8-bit colour component (0..255) as the DAC's 6 bits (0..63), to the nearest.
constexpr uint8_t Rgb6From8(uint8_t component) {
  return static_cast<uint8_t>((component * 63 + 127) / 255);
}
/// A 6-bit DAC component (its low 6 bits count) widened to 0..255, as the screenshot
/// writer widens the palette: the nearest to component x 4.05, capped at 255.
/// Rgb6From8(Rgb8From6(c)) == c for every c of 0..63.
constexpr uint8_t Rgb8From6(uint8_t component) {
  const int widened = ((component & 0x3F) * 405 + 50) / 100;
  return static_cast<uint8_t>(widened > 255 ? 255 : widened);
}

/// Sets the pixel kind from a depth (15 -> 1, 16 -> 2, 32 -> 3, anything else -> 0) and the
/// core's bytes per pixel with it, without setting a mode; `depth` is not changed.
/// SetVesaMode calls it; a program that does changes how the core stores pixels in the
/// current mode.
void SetPixelKind(const int16_t& depth);
/// The pixel kind of the mode last set: 0 = 8-bit palette indexes, 1 = 15-bit (5-5-5),
/// 2 = 16-bit (5-6-5), 3 = 32-bit. Tells a program how to build its colour values
/// (core/core.h, RgbToColor).
int16_t GetPixelKind();
/// Leaves graphics for the 80 x 25 text screen and switches the mouse event handler off
/// (the pointer position stops changing). Call it before ending a program that set a mode;
/// the layer's resolution and pixel kind keep their values. Harmless in text mode.
void RestoreTextMode();

///@{
/// The layer's state: the resolution of the mode last set (0 x 0 before any) and its
/// pixel kind (0 = 8-bit palette, 1 = 15-bit, 2 = 16-bit, 3 = 32-bit). These readers are
/// this library's own; GetPixelKind is the original call for the pixel kind, PixelKind the
/// same value under the state's name.
int16_t ScreenWidth();
int16_t ScreenHeight();
int16_t PixelKind();
///@}

// Drawing calls: the convenience forms of the graphics core's calls (core::GetSprite,
// core::PutSprite, core::DrawText, core::LoadFont), taking the caller's variables by
// reference, a std::string and a file name. Both names of each pair are the original
// program's and do the same. A sprite array is caller-owned storage for one sprite record, used from
// its first element: width - 1 and height - 1 as 16-bit words, then the rows of pixels in
// the mode's pixel form (1, 2 or 4 bytes a pixel, by pixel kind). A record of w x h pixels
// takes 4 + w x h x bytes per pixel bytes.

/// Copies the rectangle with corners (x1, y1) and (x2, y2), both included and in any order,
/// of the active page into the sprite array (core::GetSprite): the header always describes
/// the whole rectangle; parts off the page are left as the array held them. A rectangle
/// wholly left of or above the page writes nothing, not even the header. The array must
/// hold the whole record the rectangle describes (core/core.h says exactly how much each
/// call may touch); a smaller one is the caller's error.
void CaptureSprite(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                   void* sprite);
/// Draws the record in the sprite array with its top-left corner at (x, y) of the active
/// page (core::PutSprite), clipped to the clip rectangle, leaving pixels equal to the
/// transparent colour (core::SetTransparentColor) undrawn. The array must hold the whole
/// record its header describes, captured in the current pixel form.
void DrawSprite(const int16_t& x, const int16_t& y, const void* sprite);
/// Draws the text with the top-left corner of its first character cell at (x, y) of the
/// active page, in the current font, the cells side by side to the right (no wrapping; a
/// zero byte ends the text, every other byte is drawn as its glyph). `foreground` colours
/// the glyphs' pixels, `background` the rest of each cell; -1 for either leaves those
/// pixels as they are (text over a picture). Clipped to the clip rectangle. Colours are
/// colour values of the current mode (core/core.h).
void PrintAt(const int16_t& x, const int16_t& y, const std::string& text,
             const int32_t& foreground, const int32_t& background);
/// Makes the font in the named file current (core::LoadFont): a 16-bit glyph width, a
/// 16-bit glyph height, then one byte per glyph row, most significant bit leftmost, for
/// codes 0, 1, 2 ... of which the first 4,100 bytes of the file are used. No extension is
/// added and nothing is checked. A missing or empty file keeps the current font and creates
/// nothing; a short one gives blank glyphs where it ends. Every mode set selects a BIOS
/// font again.
void LoadFontFile(const std::string& name);

// Mouse settings.

/// Limits the pointer to x1..x2 and y1..y2 (driver units, which are the mode's pixels);
/// reversed corners are swapped in the caller's variables first. The driver's position is
/// brought inside at once; mouse::MouseX and MouseY follow at the pointer's next report.
/// Every mode set sets the range to 0..width and 0..height of the mode again.
void SetMouseRange(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2);
/// SetMouseRange for corners the caller keeps as they are (literals, constants): swapped in
/// copies. An overload of this library's own.
void SetMouseRange(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2);
/// Sets the driver's sensitivity (horizontal and vertical) with a double-speed threshold
/// of 64. The driver keeps the values; the hosts deliver the pointer's position as it is,
/// so on this machine they change nothing that a program sees.
void SetMouseSpeed(const int16_t& horizontal, const int16_t& vertical);

/// Saves the active page (not necessarily the one shown, and without the mouse cursor
/// unless it is drawn on that page) as an uncompressed BMP file: 8 bits per pixel with the
/// DAC's palette in 8-bit modes, 24 bits per pixel in 15-, 16- and 32-bit modes. A name
/// without any "." loses its trailing blanks and gets ".bmp", in the caller's variable.
/// An empty name writes nothing. An existing file is written over and cut to the new
/// length. A file that cannot be created, or that refuses the headers or the palette, ends
/// the program with the run-time error report ("Path/File access error in module SVGA");
/// what was written of it is removed first. A row write that fails (a disk that fills up)
/// shows nothing on the screen, as the writer never looked at those: the picture is then
/// removed and reported with platform::ReportOutputFailure, which the program entry turns
/// into a line on the terminal and exit code 1. A device or a pipe is never removed.
void SaveScreenBmp(std::string& name);
/// SaveScreenBmp for a name the caller keeps as it is (a literal, a constant): the same
/// file, with ".bmp" added to a copy of a name without any ".". An overload of this
/// library's own.
void SaveScreenBmp(const std::string& name);

/// For the layer's own files, not for programs: the one pair of interrupt register records that the mode
/// search, the mouse settings and the screenshot writer's DOS writes share.
namespace detail {
struct RegisterPair {
  platform::Registers& in;
  platform::Registers& out;
};
RegisterPair SharedRegisters();
}  // namespace detail

}  // namespace svga
