// The graphics core: mode geometry, pages and the bank window, pixels, lines, boxes,
// circles, sprites, text and row transfers, drawn straight into banked video memory.
//
// Integers are 16-bit signed and colours 32-bit ColorValues, as the callers pass them.
#pragma once

#include <cstdint>

namespace core {

// Everything the core routines share.
struct VideoState {
  uint8_t controller_info[512];  // the VBE 4F00h answer; starts with "ASEV"
  uint8_t ModeInfoBlock[256];    // the VBE 4F01h answer for the mode being set
  int16_t BytesPerLine;          // bytes from one scan line to the next
  int16_t ModeWidth;             // pixels per scan line
  int16_t ModeHeight;            // scan lines per page
  int16_t BitsPerPixel;          // 8, 15, 16 or 32
  int16_t LastPage;              // highest page number
  int16_t PixelShift;            // log2 of BytesPerPixel
  int16_t BytesPerPixel;         // 1, 2 or 4
  int16_t GranularityShift;      // halvings from 64 KB to the window granularity
  int32_t WindowPosition;        // window position last given to the BIOS; -1 = forgotten
  int16_t ActivePage;            // the page drawn on and read from
  int16_t ActiveFirstLine;       // its first scan line
  int16_t VisiblePage;           // the page shown
  int16_t VisibleFirstLine;      // its first scan line
  int16_t ClipLeft, ClipTop;     // clip rectangle, inclusive
  int16_t ClipRight, ClipBottom; // clip rectangle, exclusive
  int32_t TransparentKey;        // pixel value left undrawn by PutSprite/PutRow; <0 none
  const uint8_t* FontTable;      // glyph of code 0; nullptr before any font is selected
  int16_t GlyphWidth;
  int16_t GlyphHeight;
  uint8_t FontBuffer[4100];      // a font file read by LoadFont
};

// Read access for the mouse interface and for tests.
const VideoState& GetVideoState();
// Back to the state at program start.
void ResetCore();

// Mode, pages, banks.
int16_t DetectVbe();
void SetPixelFormat(int16_t kind);
// Page 0 is drawn on and shown afterwards, also when the mode was current already and no
// mode set is made (the picture then stays).
void SetVideoMode(int16_t mode);
void SetActivePage(int16_t page);
void ShowPage(int16_t page);
int16_t GetBytesPerLine();
int16_t GetScreenHeight();
int32_t GetVideoMemorySize();
int16_t GetActivePage();
int16_t GetLastPage();
void SelectBank(uint16_t bank);

// Primitives.
void PutPixel(int16_t x, int16_t y, int32_t colour);
int32_t GetPixel(int16_t x, int16_t y);
void ClearScreen(int32_t colour);
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, int16_t style);
void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
void DrawCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour);
void FillCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour);
void SetClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int32_t RgbToColor(int16_t r, int16_t g, int16_t b);
void ColorToRgb(int32_t colour, int16_t& r, int16_t& g, int16_t& b);

// Sprites: a record is width - 1 and height - 1 (16-bit each), then the pixel rows, each
// width x BytesPerPixel bytes, in the pixel form of the current mode.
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
void SetTransparentColor(int32_t colour);
void GetSprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* record);
// Draws nothing where the clip rectangle is empty (left at or beyond right, or top at or
// below bottom).
void PutSprite(int16_t x, int16_t y, const void* record);

// Text, fonts and rows.
// 0 = 8 x 8, 1 = 8 x 16, 2 = 8 x 14 ROM font; any other selector changes nothing.
void SelectBiosFont(int16_t selector);
// Reads up to 4,100 bytes of an open file (glyph width and height as 16-bit words, then
// the glyphs); a cell of any size is accepted: glyph rows beyond the 4,096 glyph bytes are
// blank, and a width or height of 0 or beyond 32767 draws nothing.
void LoadFont(int32_t handle);
void DrawText(int16_t x, int16_t y, const char* text, int32_t foreground, int32_t background);
void PutRow(int16_t y, int16_t x1, int16_t x2, const void* source);
void GetRow(int16_t y, int16_t x1, int16_t x2, void* destination);
uint16_t RotateWord(uint16_t value, uint16_t count);

// The steps that the mouse interface adds to SetVideoMode and ShowPage, and the state it
// reads and sets for a moment while it draws its cursor on the visible page.
struct MouseSteps {
  void (*before_mode_set)();   // before step 1 of SetVideoMode
  void (*after_mode_set)();    // after step 5 of SetVideoMode
  void (*after_visible_page)();   // ShowPage: after VisiblePage is set (step 2)
  void (*after_visible_line)();   // ShowPage: after VisibleFirstLine is set (step 3)
  void (*after_display_start)();  // ShowPage: after the display start (step 4)
};
// nullptr removes them; ResetCore keeps them.
void SetMouseSteps(const MouseSteps* steps);
void SetActiveFirstLine(int16_t line);
// Sets the raw key (a pixel value, no colour conversion).
void SetTransparentKey(int32_t key);

}  // namespace core
