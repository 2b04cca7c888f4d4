// Colour values, pixels, lines, boxes, circles and the clip rectangle.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "core/pixel_form.h"
#include "core/detail/video_access.h"

namespace core {

using namespace detail;

namespace {

// One clipped horizontal run of a converted pixel; coordinates are 32-bit so that
// callers computing ends beyond the 16-bit range are clipped, not wrapped.
void HLine(int32_t y, int32_t x1, int32_t x2, uint32_t pixel) {
  const VideoState& v = State().video;
  if (x1 > x2) std::swap(x1, x2);
  if (x2 >= v.ClipRight) x2 = v.ClipRight - 1;
  if (x1 < v.ClipLeft) x1 = v.ClipLeft;
  if (x2 < v.ClipLeft || x1 >= v.ClipRight || y < v.ClipTop || y >= v.ClipBottom) return;
  if (x1 > x2) return;
  const uint32_t bytes = static_cast<uint32_t>(x2 - x1 + 1) << v.PixelShift;
  FillRun(Linear(x1, y), bytes, pixel::Pattern(pixel, v.BytesPerPixel));
}

// Fills rows y1..y2 (clipped) from x1 to x2. When the clipped rows span whole scan lines
// they lie back to back in video memory and are filled as one run per bank; the banks are
// then selected in the same order as row by row.
void FillRows(int32_t y1, int32_t y2, int32_t x1, int32_t x2, uint32_t pixel) {
  const VideoState& v = State().video;
  if (x1 > x2) std::swap(x1, x2);
  const int32_t left = std::max<int32_t>(x1, v.ClipLeft);
  const int32_t right = std::min<int32_t>(x2, v.ClipRight - 1);
  const int32_t top = std::max<int32_t>(y1, v.ClipTop);
  const int32_t bottom = std::min<int32_t>(y2, v.ClipBottom - 1);
  if (left > right || top > bottom) return;
  const uint32_t line_bytes = static_cast<uint16_t>(v.BytesPerLine);
  const uint32_t row_bytes = static_cast<uint32_t>(right - left + 1) << v.PixelShift;
  const uint32_t first_line = static_cast<uint16_t>(top + v.ActiveFirstLine);
  const uint32_t rows = static_cast<uint32_t>(bottom - top + 1);
  const uint64_t end = (uint64_t{first_line} + rows) * line_bytes;
  if (left == 0 && row_bytes == line_bytes && first_line + rows <= 65536 && end <= 0xFFFFFFFFull) {
    FillRun(Linear(0, top), rows * line_bytes, pixel::Pattern(pixel, v.BytesPerPixel));
    return;
  }
  // Row by row: the rows are clipped once, and each row that lies inside one window
  // position is filled in place after the same bank selection HLine would make.
  const uint32_t pattern = pixel::Pattern(pixel, v.BytesPerPixel);
  if (first_line + rows > 65536) {
    for (int32_t y = top; y <= bottom; ++y) HLine(y, left, right, pixel);
    return;
  }
  uint32_t linear = Linear(left, top);
  BankCursor cursor;
  if (row_bytes >= 16 && row_bytes <= 32) {
    // The common short row (a cell of the brick field, a capsule): two sixteen-byte stores,
    // the second flush with the row's end, with both patterns worked out once.
    typedef uint32_t Vector __attribute__((vector_size(16)));
    const Vector head = Vector{} + platform::LittleEndianWord(pattern);
    const Vector tail = Vector{} + platform::LittleEndianWord(std::rotr(
                                       pattern, static_cast<int>(8 * ((row_bytes - 16) & 3))));
    for (uint32_t r = 0; r < rows; ++r, linear += line_bytes) {
      if ((linear & 0xFFFF) + row_bytes <= kWindowSize) {
        uint8_t* p = cursor.Locate(linear);
        std::memcpy(p, &head, 16);
        std::memcpy(p + row_bytes - 16, &tail, 16);
      } else {
        FillRun(linear, row_bytes, pattern);
        cursor = BankCursor();
      }
    }
    return;
  }
  for (uint32_t r = 0; r < rows; ++r, linear += line_bytes) {
    if ((linear & 0xFFFF) + row_bytes <= kWindowSize) {
      pixel::FillBytes(cursor.Locate(linear), row_bytes, pattern);
    } else {
      FillRun(linear, row_bytes, pattern);
      cursor = BankCursor();
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Colour values and primitives.

void PutPixel(int16_t x, int16_t y, int32_t colour) {
  const VideoState& v = State().video;
  if (!Inside(x, y)) return;
  const uint32_t value = static_cast<uint32_t>(colour);
  // The store width follows the colour depth of the mode.
  switch (v.BitsPerPixel) {
    case 8:
      StoreAt(Linear(x, y), value, 1);
      break;
    case 15:
      StoreAt(Linear(x, y), pixel::Pack15(value), 2);
      break;
    case 16:
      StoreAt(Linear(x, y), pixel::Pack16(value), 2);
      break;
    case 32:
      StoreAt(Linear(x, y), value, 4);
      break;
    default:
      break;
  }
}

int32_t GetPixel(int16_t x, int16_t y) {
  const VideoState& v = State().video;
  // -1 off the clip rectangle: the game's probes take that as an obstacle on purpose.
  if (!Inside(x, y)) return -1;
  switch (v.BitsPerPixel) {
    case 8:
      return static_cast<int32_t>(LoadAt(Linear(x, y), 1));
    case 15:
      return static_cast<int32_t>(pixel::Unpack15(static_cast<uint16_t>(LoadAt(Linear(x, y), 2))));
    case 16:
      return static_cast<int32_t>(pixel::Unpack16(static_cast<uint16_t>(LoadAt(Linear(x, y), 2))));
    case 32:
      return static_cast<int32_t>(LoadAt(Linear(x, y), 4));
    // A depth the core never selects: the raw pixel, as wide as the pixel form.
    default:
      return static_cast<int32_t>(LoadAt(Linear(x, y), v.BytesPerPixel));
  }
}

void ClearScreen(int32_t colour) {
  const VideoState& v = State().video;
  // Rows 0 to ModeHeight inclusive and columns 0 to ModeWidth: the clip rectangle cuts
  // this to the page.
  FillRows(0, v.ModeHeight, 0, v.ModeWidth, Converted(colour));
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  FillRows(y1, y2, x1, x2, Converted(colour));
}

void DrawHLine(int16_t y, int16_t x1, int16_t x2, int32_t colour) {
  HLine(y, x1, x2, Converted(colour));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour, int16_t style) {
  const uint32_t pixel = Converted(colour);
  const int32_t dx = std::abs(int32_t{x2} - x1), dy = std::abs(int32_t{y2} - y1);
  const int32_t sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
  // Equal lengths count as y-major.
  const bool x_major = dy < dx;
  const int32_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
  const int32_t straight_x = x_major ? sx : 0, straight_y = x_major ? 0 : sy;
  const int32_t straight_step = 2 * minor, diagonal_step = 2 * (minor - major);
  int32_t e = 2 * minor - major;
  int32_t x = x1, y = y1;
  uint16_t pattern = static_cast<uint16_t>(style);
  for (int32_t i = 0; i <= major; ++i) {
    // Every point takes its bit of the dash pattern, drawn or clipped.
    const bool on = (pattern & 0x8000) != 0;
    pattern = static_cast<uint16_t>((pattern << 1) | (on ? 1 : 0));
    if (on) PlotClipped(x, y, pixel);
    if (e < 0) {
      e += straight_step;
      x += straight_x;
      y += straight_y;
    } else {
      e += diagonal_step;
      x += sx;
      y += sy;
    }
  }
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t pixel = Converted(colour);
  HLine(y1, x1, x2, pixel);
  for (int32_t y = int32_t{y1} + 1; y < y2; ++y) {
    PlotClipped(x1, y, pixel);
    PlotClipped(x2, y, pixel);
  }
  HLine(y2, x1, x2, pixel);
}

namespace {

// The circle stepping shared by DrawCircle and FillCircle: calls step(a, b) for each
// (a, b) of one octant, once per pass.
template <typename Step>
void CirclePass(int32_t r, Step&& step) {
  int32_t a = 0, b = r, d = 3 - 2 * r;
  while (a <= b) {
    step(a, b);
    ++a;
    if (d <= 0) {
      d += 4 * a;
    } else {
      d += 4 * (a - b) + 10;
      --b;
    }
  }
}

}  // namespace

// Circle points are computed in 32 bits: a point beyond the 16-bit range lies off the
// page and is clipped instead of wrapping round to the other side.
void DrawCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour) {
  if (r < 0) return;
  const uint32_t pixel = Converted(colour);
  const int32_t cx = xc, cy = yc;
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx - a, cy - b, pixel);
    PlotClipped(cx + a, cy - b, pixel);
  });
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx - b, cy - a, pixel);
    PlotClipped(cx + b, cy - a, pixel);
  });
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx + b, cy + a, pixel);
    PlotClipped(cx - b, cy + a, pixel);
  });
  CirclePass(r, [&](int32_t a, int32_t b) {
    PlotClipped(cx + a, cy + b, pixel);
    PlotClipped(cx - a, cy + b, pixel);
  });
}

void FillCircle(int16_t xc, int16_t yc, int16_t r, int32_t colour) {
  if (r < 0) return;
  const uint32_t pixel = Converted(colour);
  const int32_t cx = xc, cy = yc;
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy - b, cx - a, cx + a, pixel); });
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy - a, cx - b, cx + b, pixel); });
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy + a, cx + b, cx - b, pixel); });
  CirclePass(r, [&](int32_t a, int32_t b) { HLine(cy + b, cx + a, cx - a, pixel); });
}

void SetClipRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  VideoState& v = State().video;
  v.ClipLeft = std::max<int16_t>(x1, 0);
  v.ClipTop = std::max<int16_t>(y1, 0);
  // Unsigned comparisons: a negative right or bottom edge reaches the page edge.
  v.ClipRight = static_cast<uint16_t>(x2) < static_cast<uint16_t>(v.ModeWidth) ? x2 : v.ModeWidth;
  v.ClipBottom =
      static_cast<uint16_t>(y2) < static_cast<uint16_t>(v.ModeHeight) ? y2 : v.ModeHeight;
}

int32_t RgbToColor(int16_t r, int16_t g, int16_t b) {
  uint32_t red = r & 0xFF, green = g & 0xFF, blue = b & 0xFF;
  switch (State().video.BitsPerPixel) {
    case 15:
      red >>= 3;
      green >>= 3;
      blue >>= 3;
      break;
    case 16:
      red >>= 3;
      green >>= 2;
      blue >>= 3;
      break;
    default:
      break;
  }
  return static_cast<int32_t>((red << 16) + (green << 8) + blue);
}

void ColorToRgb(int32_t colour, int16_t& r, int16_t& g, int16_t& b) {
  const uint32_t value = static_cast<uint32_t>(colour);
  uint32_t blue = value & 0xFF, green = (value >> 8) & 0xFF, red = (value >> 16) & 0xFF;
  switch (State().video.BitsPerPixel) {
    case 15:
      red <<= 3;
      green <<= 3;
      blue <<= 3;
      break;
    case 16:
      red <<= 3;
      green <<= 2;
      blue <<= 3;
      break;
    default:
      break;
  }
  // Only the low byte of each variable receives the component.
  const auto put = [](int16_t& target, uint32_t component) {
    target = static_cast<int16_t>((static_cast<uint16_t>(target) & 0xFF00) | (component & 0xFF));
  };
  put(r, red);
  put(g, green);
  put(b, blue);
}

}  // namespace core
