// The pages of shapes: one for each pixel kind of a 640 x 480 mode, with lines of every
// style, boxes, circles, filled circles, ellipses, a polygon, a flood fill and text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "svga/svga.h"

namespace shapes {

// The sixteen colours of the default palette; in the direct-colour modes the same colours
// are made from their red, green and blue.
enum Colour : uint8_t {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};
constexpr uint8_t kRgb[16][3] = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// The colour value of one of the sixteen in the current mode: a palette index in 8-bit
// modes, the mode's packed red, green and blue otherwise.
inline int32_t C(int colour) {
  if (svga::GetPixelKind() == 0) return colour;
  return core::RgbToColor(kRgb[colour][0], kRgb[colour][1], kRgb[colour][2]);
}

struct Page {
  int16_t depth;
  const char* title;
};
constexpr Page kPages[] = {
    {8, "8 bits per pixel: 256 colours from the palette"},
    {15, "15 bits per pixel: 5 bits each of red, green and blue"},
    {16, "16 bits per pixel: 5 bits of red and blue, 6 of green"},
    {32, "32 bits per pixel: 8 bits each of red, green and blue"},
};
constexpr int kPageCount = 4;

// Sets the page's mode and draws it.
inline void DrawPage(int page) {
  int16_t depth = kPages[page].depth;
  svga::SetVesaMode(640, 480, depth);
  core::ClearScreen(C(kBlack));
  svga::PrintAt(8, 4, kPages[page].title, C(kYellow), -1);

  // Lines in eight dash styles: each set bit of the 16-bit style draws a point, the top bit
  // first, and the pattern repeats every 16 points.
  constexpr uint16_t kStyles[8] = {0xFFFF, 0xFF00, 0xF0F0, 0xCCCC,
                                   0xAAAA, 0xFE38, 0x8080, 0xFFF0};
  for (int i = 0; i < 8; ++i) {
    const int16_t y = static_cast<int16_t>(40 + 14 * i);
    core::DrawLine(16, y, 215, y, C(kLightBlue + i % 6), static_cast<int16_t>(kStyles[i]));
    char label[8];
    std::snprintf(label, sizeof label, "%04Xh", kStyles[i]);
    svga::PrintAt(224, static_cast<int16_t>(y - 8), label, C(kLightGrey), -1);
  }
  // Solid lines of every slope, from a centre to the edges of a square.
  for (int16_t k = 0; k <= 200; k += 25) {
    const int32_t colour = C(kLightBlue + k / 25 % 6);
    core::DrawLine(460, 140, static_cast<int16_t>(360 + k), 40, colour, -1);
    core::DrawLine(460, 140, static_cast<int16_t>(360 + k), 240, colour, -1);
    core::DrawLine(460, 140, 360, static_cast<int16_t>(40 + k), colour, -1);
    core::DrawLine(460, 140, 560, static_cast<int16_t>(40 + k), colour, -1);
  }

  // Boxes: nested outlines, and two filled boxes, one given by its corners in reverse.
  for (int i = 0; i < 6; ++i) {
    core::DrawBox(static_cast<int16_t>(16 + 10 * i), static_cast<int16_t>(170 + 10 * i),
                  static_cast<int16_t>(296 - 10 * i), static_cast<int16_t>(310 - 10 * i),
                  C(kWhite - i));
  }
  core::FillBox(86, 220, 146, 260, C(kRed));
  core::FillBox(186, 270, 126, 230, C(kGreen));

  // Circles: outlines around one centre, and filled circles one inside the other.
  for (int16_t r = 10; r <= 70; r += 15) core::DrawCircle(400, 330, r, C(kLightCyan));
  core::FillCircle(560, 330, 60, C(kBlue));
  core::FillCircle(560, 330, 40, C(kCyan));
  core::FillCircle(560, 330, 20, C(kYellow));

  // Beside the lines: an ellipse outline around a filled one, a filled star (its middle
  // is outside by the even-odd rule) whose middle a flood fill then paints, and text
  // twice its size over the title's row.
  core::DrawEllipse(606, 90, 28, 45, C(kLightGreen));
  core::FillEllipse(606, 90, 18, 30, C(kGreen));
  const int16_t star[] = {606, 150, 624, 226, 576, 180, 636, 180, 588, 226};
  core::FillPolygon(star, 5, C(kLightMagenta));
  core::FloodFill(606, 192, C(kMagenta));
  core::DrawTextScaled(568, 4, "x2", C(kLightRed), 2);

  // Text: with its background, glyphs only over a picture, and cells without glyphs.
  svga::PrintAt(16, 330, "Text with its background", C(kWhite), C(kBlue));
  core::FillBox(16, 352, 296, 392, C(kBrown));
  svga::PrintAt(24, 356, "Glyphs only, over the picture", C(kYellow), -1);
  svga::PrintAt(24, 372, "Only the background of cells", -1, C(kMagenta));

  // The colours: the whole palette in 8-bit modes, ramps of red, green, blue and grey in
  // the others.
  for (int16_t i = 0; i < 256; ++i) {
    const int16_t x = static_cast<int16_t>(64 + 2 * i);
    if (svga::GetPixelKind() == 0) {
      core::FillBox(x, 420, static_cast<int16_t>(x + 1), 451, i);
      continue;
    }
    const int32_t ramps[4] = {core::RgbToColor(i, 0, 0), core::RgbToColor(0, i, 0),
                              core::RgbToColor(0, 0, i), core::RgbToColor(i, i, i)};
    for (int16_t r = 0; r < 4; ++r) {
      const int16_t y = static_cast<int16_t>(420 + 8 * r);
      core::FillBox(x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 7), ramps[r]);
    }
  }

  const std::string footer = "space: next   backspace: back   q: quit       page " +
                             std::to_string(page + 1) + " of " + std::to_string(kPageCount);
  svga::PrintAt(8, 460, footer, C(kLightGrey), -1);
}

}  // namespace shapes
