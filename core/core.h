/// \file
/// The graphics core: mode geometry, pages and the bank window, pixels, lines, boxes,
/// circles, sprites, text and row transfers, drawn straight into banked video memory.
///
/// Integers are 16-bit signed and colours 32-bit ColorValues, as the callers pass them.
///
/// Coordinates are pixels of the active page: (0, 0) top left, x to the right, y down.
/// Every call takes any argument values: what lies outside the page or the clip rectangle
/// is dropped, page numbers are clamped or ignored, and nothing is reported. Before the
/// first mode set the clip rectangle is empty and nothing is drawn.
///
/// A colour value (ColorValue) means, by the mode's bits per pixel:
/// \code
///   8       a palette index in bits 0-7 (the higher bits are ignored);
///   15, 16  red in bits 16-20, green in bits 8-12 (8-13 at 16 bits), blue in bits 0-4,
///           each already reduced to the mode's 5 or 6 bits; RgbToColor builds them;
///   32      00RRGGBBh.
/// \endcode
/// svga::GetPixelKind says which applies. Pixels of another form are kept, not converted:
/// a value with components out of range stores whatever its bits give (core/pixel_form.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

/// Everything the core routines share.
struct VideoState {
  uint8_t controller_info[512];  ///< the VBE 4F00h answer; starts with "ASEV"
  uint8_t ModeInfoBlock[256];    ///< the VBE 4F01h answer for the mode being set
  int16_t BytesPerLine;          ///< bytes from one scan line to the next
  int16_t ModeWidth;             ///< pixels per scan line
  int16_t ModeHeight;            ///< scan lines per page
  int16_t BitsPerPixel;          ///< 8, 15, 16 or 32
  int16_t LastPage;              ///< highest page number
  int16_t PixelShift;            ///< log2 of BytesPerPixel
  int16_t BytesPerPixel;         ///< 1, 2 or 4
  int16_t GranularityShift;      ///< halvings from 64 KB to the window granularity
  int32_t WindowPosition;        ///< window position last given to the BIOS; -1 = forgotten
  int16_t ActivePage;            ///< the page drawn on and read from
  int16_t ActiveFirstLine;       ///< its first scan line
  int16_t VisiblePage;           ///< the page shown
  int16_t VisibleFirstLine;      ///< its first scan line
  ///@{
  /// clip rectangle, inclusive
  int16_t ClipLeft, ClipTop;
  ///@}
  ///@{
  /// clip rectangle, exclusive
  int16_t ClipRight, ClipBottom;
  ///@}
  int32_t TransparentKey;    ///< pixel value left undrawn by PutSprite/PutRow; <0 none
  const uint8_t* FontTable;  ///< glyph of code 0; nullptr before any font is selected
  int16_t GlyphWidth;        ///< the selected font's glyph width in pixels (8)
  int16_t GlyphHeight;       ///< its glyph height in pixels
  uint8_t FontBuffer[4100];  ///< a font file read by LoadFont
};

/// Read access to the state, for the mouse interface, tests and programs that want the
/// geometry (ModeWidth, the clip rectangle, the font). Valid for the whole run.
const VideoState& GetVideoState();
/// Back to the state at program start: no mode, empty clip rectangle, no font, no
/// transparent colour; the mouse steps stay installed. svga::ResetGraphics calls it.
void ResetCore();

// Mode, pages, banks. A program sets modes through svga::SetVesaMode, which calls
// DetectVbe, SetPixelFormat and SetVideoMode in the order they need and selects a font.

/// Asks the adapter for its VBE controller information: -1 when a VBE BIOS answered, 0
/// when none did.
int16_t DetectVbe();
/// The pixel form of the modes to come: 0 = 1 byte a pixel, 1 and 2 = 2 bytes (15 and 16
/// bits), 3 = 4 bytes. Only the low byte of `kind` counts; any other value changes nothing.
/// It must match the mode's bits per pixel, which SetVideoMode does not derive.
void SetPixelFormat(int16_t kind);
/// Sets a VBE mode by number (or BIOS mode 13h for 13h) and takes its geometry from the
/// BIOS: page 0 active and shown, the clip rectangle the whole page, and the mouse's
/// ranges and event handler installed (mouse/mouse.h). A mode that is already current is
/// not set again (the picture stays), but page 0 is still made the page drawn on and the
/// one shown. The BIOS status is not examined: for a number the
/// adapter does not offer, the core goes on with whatever mode information the BIOS left
/// (svga::SetVesaMode sets only modes it has found). A font must be selected before text
/// is drawn.
void SetVideoMode(int16_t mode);
/// Makes `page` the page drawn on and read from; a number above GetLastPage() selects the
/// last page, one below 0 selects page 0.
void SetActivePage(int16_t page);
/// Shows `page` from the next frame on (a page flip: no pixel is copied). A number outside
/// 0..GetLastPage(), or the page already shown, changes nothing. A mouse cursor drawn on
/// the old page moves to the new one (mouse/mouse.h).
void ShowPage(int16_t page);
/// Bytes from one scan line to the next in the current mode; 0 before any mode.
int16_t GetBytesPerLine();
/// Scan lines of a page (the mode's height); 0 before any mode.
int16_t GetScreenHeight();
/// The adapter's video memory in bytes, as DetectVbe found it; 0 before DetectVbe or
/// without VBE.
int32_t GetVideoMemorySize();
/// The page drawn on.
int16_t GetActivePage();
/// The highest page number of the mode: pages 0..GetLastPage() exist (0 in mode 13h).
int16_t GetLastPage();
/// Points the 64 KB window at video memory bank `bank`; every drawing call does this for
/// itself, so a program has no need to. A bank beyond video memory reads as 0 and drops
/// writes.
void SelectBank(uint16_t bank);

// Primitives. All of them draw on the active page, clipped point by point to the clip
// rectangle; none honours the transparent colour. Rectangles are given by two corners,
// both included, in any order.

/// Sets the pixel at (x, y) to the colour, if the point lies in the clip rectangle.
void PutPixel(int16_t x, int16_t y, int32_t colour);
/// The colour value at (x, y): the palette index in 8-bit modes, red, green and blue in
/// the mode's precision (as RgbToColor builds them) in 15- and 16-bit modes, the stored
/// value in 32-bit modes. -1 for a point outside the clip rectangle.
int32_t GetPixel(int16_t x, int16_t y);
/// Fills the whole clip rectangle (the whole active page unless SetClipRect narrowed it).
void ClearScreen(int32_t colour);
/// Fills the rectangle with corners (x1, y1) and (x2, y2).
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
/// Draws the line from (x1, y1) to (x2, y2), both ends included, with a 16-bit dash
/// pattern: each point takes the next bit of `style`, the most significant first, and is
/// drawn where the bit is 1; the pattern repeats every 16 points. -1 (FFFFh) draws a solid
/// line. Points outside the clip rectangle use up their bit too.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, int16_t style);
/// Fills row y from column x1 to column x2 (in any order).
void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour);
/// Draws the outline of the rectangle with corners (x1, y1) and (x2, y2).
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
/// Draws the outline of the circle of radius r around (xc, yc); r = 0 draws the centre
/// alone, a negative r nothing.
void DrawCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour);
/// Fills the circle of radius r around (xc, yc); r = 0 fills the centre, a negative r
/// nothing.
void FillCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour);
// Ellipses, polygons and flood fill: additions of this library's own, clipped point by
// point like the primitives above, in every pixel kind.

/// Draws the outline of the ellipse around (xc, yc) with horizontal radius rx and vertical
/// radius ry: the points (xc +- rx, yc) and (xc, yc +- ry) are on it. A radius of 0 draws
/// the line along the other axis (both 0: the centre alone); a negative radius draws
/// nothing. rx = ry gives a circle close to, not always the same as, DrawCircle's.
void DrawEllipse(int16_t xc, int16_t yc, int16_t rx, int16_t ry, int32_t colour);
/// Fills the ellipse that DrawEllipse outlines, the outline included, each row once.
void FillEllipse(int16_t xc, int16_t yc, int16_t rx, int16_t ry, int32_t colour);
/// Fills the polygon whose corners are (xy[0], xy[1]), (xy[2], xy[3]) ... (`points` of
/// them, so `xy` holds 2 x points values; the last corner joins the first): the pixels
/// whose centres lie inside by the even-odd rule (a part that the outline crosses twice is
/// outside), and the edges as DrawLine draws them, so a four-cornered box fills as FillBox
/// does. One point draws a pixel, two a line; a count of 0 or less, or a null `xy`,
/// nothing.
void FillPolygon(const int16_t* xy, int points, int32_t colour);
/// Fills the area of (x, y): every pixel reachable from it through pixels left, right,
/// above or below that hold the same stored value as (x, y), within the clip rectangle
/// (its edge stops the fill like a border). A start outside the clip rectangle, or one
/// that already holds the colour, draws nothing.
void FloodFill(int16_t x, int16_t y, int32_t colour);

/// Limits all drawing (not GetSprite and GetRow, which read the whole page) to columns
/// x1..x2 - 1 and rows y1..y2 - 1: left and top included, right and bottom excluded. A
/// negative left or top is taken as 0; a right or bottom beyond the page, or negative, is
/// taken as the page's edge. Corners are not swapped: left >= right or top >= bottom gives
/// an empty rectangle, in which nothing is drawn. Every mode set makes it the whole page.
void SetClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
/// The colour value of red, green and blue (0..255 each; only the low byte of each is
/// used) in the current mode: reduced to 5, 5, 5 bits in 15-bit modes and 5, 6, 5 in
/// 16-bit modes, 00RRGGBBh otherwise. Not a palette index: in 8-bit modes the result's
/// low byte (blue) is what a drawing call would take as the index.
int32_t RgbToColor(int16_t r, int16_t g, int16_t b);
/// Splits a colour value into red, green and blue on the 0..255 scale (the inverse of
/// RgbToColor, with the low bits that the mode does not keep as 0). Each component goes
/// into the low byte of the caller's variable; its high byte is left as it was.
void ColorToRgb(int32_t colour, int16_t& r, int16_t& g, int16_t& b);

// Sprites: a record is width - 1 and height - 1 (16-bit each), then the pixel rows.
// GetSprite, PutSprite, DrawText and LoadFont below are the primitives; svga::CaptureSprite,
// svga::DrawSprite, svga::PrintAt and svga::LoadFontFile are their convenience forms for
// variables held by reference, a std::string and a file name.
// The pixels are in the mode's pixel form (1, 2 or 4 bytes, little-endian), so a record
// of w x h pixels takes 4 + w x h x bytes per pixel bytes. The caller owns the storage;
// the core keeps no reference to it after a call.
//
// Records, row buffers and texts are passed as plain addresses, so the core cannot know
// how much storage lies behind them; each call states what it may touch, and touches no
// byte beyond it, whatever the coordinates, the clip rectangle and the mode:
// - GetSprite writes at most 4 + (|x2 - x1| + 1) x (|y2 - y1| + 1) x BytesPerPixel bytes
//   from `record` on (the header and the rows of the rectangle asked for). The caller
//   owns that much storage; the corners are not limited to the page, so a rectangle
//   from -32768 to 32767 needs 65,536 pixels per row.
// - PutSprite reads the 4-byte header, then at most the (width) x (height) pixels that
//   the header describes: the storage must hold the whole record its header claims at the
//   current pixel size (a record captured in another pixel size is read at this one).
// - PutRow reads and GetRow writes at most (|x2 - x1| + 1) x BytesPerPixel bytes.
// - DrawText reads up to the text's first zero byte; nullptr draws nothing.
// Video memory is reached only through the bank window, so no call reaches outside it.

/// The bytes of a sprite record of width x height pixels in the current mode:
/// 4 + width x height x bytes per pixel (1, 2 or 4), what GetSprite may write for that
/// rectangle. A width or height of 0 or less gives 4, the header alone.
size_t SpriteBytes(int16_t width, int16_t height);

/// The colour that PutSprite and PutRow leave undrawn, given as a colour value of the
/// current mode (converted to the pixel form now: set it after the mode). -1 for none; so
/// is any key that no pixel can equal (256 or more at 8 bits, 65,536 or more in packed
/// form at 15 and 16 bits). Mode sets keep it.
void SetTransparentColor(int32_t colour);
/// Copies the rectangle with corners (x1, y1) and (x2, y2), both included and in any
/// order, of the active page into the record, clipped to the page (not to the clip
/// rectangle). The header describes the whole rectangle asked for; record pixels that lie
/// off the page keep what the storage held. A rectangle wholly left of or above the page
/// writes nothing, not even the header; one wholly right of or below it writes the header
/// only. The storage must hold the whole record the rectangle describes.
void GetSprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* record);
/// Draws the record with its top-left corner at (x, y) of the active page, clipped to the
/// clip rectangle, leaving pixels equal to the transparent colour undrawn. A record wholly
/// outside the clip rectangle, or an empty clip rectangle, draws nothing. The storage must
/// hold the whole record its header describes; the header may hold any values.
void PutSprite(int16_t x, int16_t y, const void* record);

// Text, fonts and rows.

/// Selects one of the adapter's ROM fonts: 0 = 8 x 8, 1 = 8 x 16, 2 = 8 x 14 (cells 8
/// pixels wide). Any other selector keeps the current font. The font stays selected across
/// mode sets, but svga::SetVesaMode selects one itself.
void SelectBiosFont(int16_t selector);
/// Reads a font file from the current position of the file whose DOS handle is the low 16
/// bits of `handle` (platform::FileHandle) and makes it current: a 16-bit glyph width, a
/// 16-bit glyph height, then one byte per glyph row; the first 4,100 bytes are used.
/// Nothing is checked: a short file gives blank glyphs where it ends, an empty file or a
/// bad handle a font of 0 x 0 that draws nothing. A cell of any size is accepted: glyph
/// rows beyond the 4,096 glyph bytes are blank, and a width or height of 0 or beyond 32767
/// draws nothing. svga::LoadFontFile is the call by name.
void LoadFont(int32_t handle);
/// Draws the zero-ended text with the top-left corner of its first cell at (x, y), in the
/// current font, one cell of GlyphWidth x GlyphHeight after another to the right; every
/// byte is a glyph (no wrapping, no control characters). `foreground` colours the set
/// pixels of each glyph, `background` the clear ones; -1 leaves those pixels as they are.
/// In a cell wider than 8, columns 8 to 15 show the background and wider cells repeat the
/// pattern. Clipped to the clip rectangle. Nothing is drawn for a null text or before a
/// font is selected.
void DrawText(int16_t x, int16_t y, const char* text, int32_t foreground, int32_t background);
/// The width in pixels of the text in the current font, up to its first zero byte: its
/// characters times the glyph width (DrawText's cells side by side). 0 before a font is
/// selected. Multiply by the scale for DrawTextScaled.
int TextWidth(const std::string& text);
/// Draws the text as DrawText does, with each glyph pixel a block of scale x scale pixels
/// and the clear pixels left as they are (no background): the first cell's top-left corner
/// at (x, y), cells GlyphWidth x scale wide. Clipped to the clip rectangle. A scale below
/// 1, a colour of -1, or no font draws nothing.
void DrawTextScaled(int16_t x, int16_t y, const std::string& text, int32_t colour, int scale);
/// Copies the pixels of `source` (in the mode's pixel form, no conversion) to row y,
/// columns x1..x2 (in any order) of the active page, clipped to the clip rectangle, and
/// leaving pixels equal to the transparent colour undrawn. The buffer's first pixel goes
/// to the lower column; it must hold |x2 - x1| + 1 pixels.
void PutRow(int16_t y, int16_t x1, int16_t x2, const void* source);
/// Copies row y, columns x1..x2 (in any order), of the active page into `destination`, in
/// the mode's pixel form, clipped to the page: buffer pixels for columns off the page are
/// left as they were. The buffer must hold |x2 - x1| + 1 pixels.
void GetRow(int16_t y, int16_t x1, int16_t x2, void* destination);
/// The value rotated left by the low byte of `count`, modulo 16 (8 swaps its two bytes).
uint16_t RotateWord(uint16_t value, uint16_t count);

}  // namespace core
