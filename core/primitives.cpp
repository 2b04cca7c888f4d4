// Colour values, pixels, lines, boxes, circles and the clip rectangle.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// Ellipses, polygons, flood fill and scaled text: additions of this library's own beside
// the primitives above, drawn through the same clipped runs.
namespace core {

using namespace detail;

namespace {

// Walks one quadrant of the ellipse with radii rx, ry > 0 by the midpoint method, from
// (0, ry) to (rx, 0), calling point(x, y) for each point in that order: x never decreases
// and y never increases, so the last point at each y is the widest. The decision terms
// are kept four times over, so they stay whole numbers; in 64 bits they cannot overflow
// for radii up to 32767.
template <typename Point>
void EllipseQuadrant(int64_t rx, int64_t ry, Point&& point) {
  const int64_t rx2 = rx * rx, ry2 = ry * ry;
  int64_t x = 0, y = ry;
  int64_t px = 0, py = 2 * rx2 * y;
  int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (px < py) {
    point(x, y);
    ++x;
    px += 2 * ry2;
    if (p < 0) {
      p += 4 * (ry2 + px);
    } else {
      --y;
      py -= 2 * rx2;
      p += 4 * (ry2 + px - py);
    }
  }
  // 4 x (ry2 (x + 1/2)^2 + rx2 (y - 1)^2 - rx2 ry2), in an order that keeps every partial
  // sum in range.
  p = ry2 * (2 * x + 1) * (2 * x + 1) - 4 * rx2 * ry2 + 4 * rx2 * (y - 1) * (y - 1);
  int64_t last_x = x;
  while (y >= 0) {
    point(x, y);
    last_x = x;
    --y;
    py -= 2 * rx2;
    if (p > 0) {
      p += 4 * (rx2 - py);
    } else {
      ++x;
      px += 2 * ry2;
      p += 4 * (rx2 - py + px);
    }
  }
  // A flat ellipse can reach its last row short of (rx, 0): the row runs on to the end.
  for (int64_t rest = last_x + 1; rest <= rx; ++rest) point(rest, 0);
}

// The stored form of a converted pixel, as LoadAt gives it back.
uint32_t Stored(uint32_t pixel) {
  const int bytes = State().video.BytesPerPixel;
  return bytes >= 4 ? pixel : pixel & ((uint32_t{1} << (8 * bytes)) - 1);
}

// What both ellipses do before their outline: nothing for a negative radius, and for a
// radius of 0 the line or dot that the flat shape is. True when that was all.
bool FlatEllipse(int32_t cx, int32_t cy, int16_t rx, int16_t ry, uint32_t pixel) {
  if (rx < 0 || ry < 0) return true;
  if (rx != 0 && ry != 0) return false;
  FillRows(cy - ry, cy + ry, cx - rx, cx + rx, pixel);
  return true;
}

}  // namespace

void DrawEllipse(int16_t xc, int16_t yc, int16_t rx, int16_t ry, int32_t colour) {
  const uint32_t pixel = Converted(colour);
  const int32_t cx = xc, cy = yc;
  if (FlatEllipse(cx, cy, rx, ry, pixel)) return;
  EllipseQuadrant(rx, ry, [&](int64_t x, int64_t y) {
    const int32_t a = static_cast<int32_t>(x), b = static_cast<int32_t>(y);
    PlotClipped(cx + a, cy + b, pixel);
    PlotClipped(cx - a, cy + b, pixel);
    PlotClipped(cx + a, cy - b, pixel);
    PlotClipped(cx - a, cy - b, pixel);
  });
}

void FillEllipse(int16_t xc, int16_t yc, int16_t rx, int16_t ry, int32_t colour) {
  const uint32_t pixel = Converted(colour);
  const int32_t cx = xc, cy = yc;
  if (FlatEllipse(cx, cy, rx, ry, pixel)) return;
  // Each row once, at the widest point the outline reaches on it.
  int64_t row = ry, half = 0;
  const auto fill = [&](int64_t y, int64_t x) {
    const int32_t b = static_cast<int32_t>(y), a = static_cast<int32_t>(x);
    HLine(cy - b, cx - a, cx + a, pixel);
    if (b != 0) HLine(cy + b, cx - a, cx + a, pixel);
  };
  EllipseQuadrant(rx, ry, [&](int64_t x, int64_t y) {
    if (y != row) fill(row, half);
    row = y;
    half = x;
  });
  fill(row, half);
}

void FillPolygon(const int16_t* xy, int points, int32_t colour) {
  if (xy == nullptr || points <= 0) return;
  const VideoState& v = State().video;
  const uint32_t pixel = Converted(colour);
  int32_t top = xy[1], bottom = xy[1];
  for (int i = 1; i < points; ++i) {
    top = std::min<int32_t>(top, xy[2 * i + 1]);
    bottom = std::max<int32_t>(bottom, xy[2 * i + 1]);
  }
  // The inside: pixels whose centres lie inside by the even-odd rule, row by row within
  // the clip rectangle.
  top = std::max<int32_t>(top, v.ClipTop);
  bottom = std::min<int32_t>(bottom, v.ClipBottom - 1);
  std::vector<double> crossings;
  for (int32_t y = top; y <= bottom; ++y) {
    crossings.clear();
    const double centre = y + 0.5;
    for (int i = 0; i < points; ++i) {
      const int j = i + 1 == points ? 0 : i + 1;
      const double x0 = xy[2 * i], y0 = xy[2 * i + 1], x1 = xy[2 * j], y1 = xy[2 * j + 1];
      if ((y0 <= centre) == (y1 <= centre)) continue;
      crossings.push_back(x0 + (centre - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const auto first = static_cast<int32_t>(std::ceil(crossings[k] - 0.5));
      const auto last = static_cast<int32_t>(std::ceil(crossings[k + 1] - 0.5)) - 1;
      if (first <= last) HLine(y, first, last, pixel);
    }
  }
  // The outline, as DrawLine draws it, so a polygon covers its corners and edges.
  for (int i = 0; i < points; ++i) {
    const int j = i + 1 == points ? 0 : i + 1;
    DrawLine(xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], colour, -1);
  }
}

void FloodFill(int16_t x, int16_t y, int32_t colour) {
  if (!Inside(x, y)) return;
  const VideoState& v = State().video;
  const int bytes = v.BytesPerPixel;
  const uint32_t pixel = Converted(colour);
  const auto at = [&](int32_t px, int32_t py) { return LoadAt(Linear(px, py), bytes); };
  const uint32_t old = at(x, y);
  if (old == Stored(pixel)) return;
  // Span by span: each seed fills its whole run of the old colour on its row, then seeds
  // the runs of the rows above and below that touch it.
  std::vector<std::pair<int32_t, int32_t>> seeds{{x, y}};
  while (!seeds.empty()) {
    const auto [sx, sy] = seeds.back();
    seeds.pop_back();
    if (at(sx, sy) != old) continue;
    int32_t left = sx, right = sx;
    while (left > v.ClipLeft && at(left - 1, sy) == old) --left;
    while (right + 1 < v.ClipRight && at(right + 1, sy) == old) ++right;
    HLine(sy, left, right, pixel);
    for (const int32_t row : {sy - 1, sy + 1}) {
      if (row < v.ClipTop || row >= v.ClipBottom) continue;
      bool in_run = false;
      for (int32_t px = left; px <= right; ++px) {
        const bool same = at(px, row) == old;
        if (same && !in_run) seeds.emplace_back(px, row);
        in_run = same;
      }
    }
  }
}

int TextWidth(const std::string& text) {
  const VideoState& v = State().video;
  if (v.FontTable == nullptr || v.GlyphWidth <= 0 || v.GlyphHeight <= 0) return 0;
  // The text ends at its first zero byte, as DrawText reads it.
  const size_t end = text.find('\0');
  const int64_t length = end == std::string::npos ? text.size() : end;
  return static_cast<int>(std::min<int64_t>(length * v.GlyphWidth, INT32_MAX));
}

void DrawTextScaled(int16_t x, int16_t y, const std::string& text, int32_t colour, int scale) {
  const VideoState& v = State().video;
  if (scale < 1 || colour == -1 || v.FontTable == nullptr || v.GlyphWidth <= 0 ||
      v.GlyphHeight <= 0) {
    return;
  }
  const uint32_t pixel = Converted(colour);
  const int64_t width = v.GlyphWidth, height = v.GlyphHeight, s = scale;
  // Glyph rows that lie inside the clip rectangle's rows.
  const int64_t row_first = std::max<int64_t>(0, (v.ClipTop - int64_t{y}) / s);
  const int64_t row_last = std::min<int64_t>(height - 1, (v.ClipBottom - 1 - int64_t{y}) / s);
  if (v.ClipBottom - 1 < y) return;
  int64_t cell_x = x;
  for (const unsigned char c : text) {
    if (c == 0) break;
    if (cell_x >= v.ClipRight) break;
    if (cell_x + width * s > v.ClipLeft) {
      const uint32_t glyph = uint32_t{c} * static_cast<uint32_t>(height);
      for (int64_t r = row_first; r <= row_last; ++r) {
        const uint32_t index = glyph + static_cast<uint32_t>(r);
        const uint8_t bits = index < State().font_bytes ? v.FontTable[index] : 0;
        if (bits == 0) continue;
        const int64_t top = y + r * s;
        // Each run of set columns is one block of `scale` rows; columns 8 to 15 of a
        // wider cell are clear and the pattern repeats every 16, as DrawText draws it.
        for (int64_t k = 0; k < width; ++k) {
          if ((k & 15) >= 8 || ((bits >> (7 - (k & 15))) & 1) == 0) continue;
          int64_t end = k;
          while (end + 1 < width && ((end + 1) & 15) < 8 && ((bits >> (7 - ((end + 1) & 15))) & 1))
            ++end;
          const int64_t left = cell_x + k * s, right = cell_x + (end + 1) * s - 1;
          if (left < v.ClipRight && right >= v.ClipLeft) {
            FillRows(static_cast<int32_t>(top),
                     static_cast<int32_t>(std::min<int64_t>(top + s - 1, INT32_MAX)),
                     static_cast<int32_t>(std::max<int64_t>(left, v.ClipLeft)),
                     static_cast<int32_t>(std::min<int64_t>(right, v.ClipRight - 1)), pixel);
          }
          k = end;
        }
      }
    }
    cell_x += width * s;
  }
}

}  // namespace core
