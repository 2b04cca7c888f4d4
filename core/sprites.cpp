// Sprite records: the transparent colour, capture and blit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "core/pixel_form.h"
#include "core/detail/video_access.h"

namespace core {

using namespace detail;

namespace {

// Draws `rows` record rows of `count` pixels of type T (opaque: `count` bytes), one scan
// line apart from `linear` on. A row inside one window position is moved in place after
// the bank selection; a row that crosses a bank boundary goes through BlitRun.
template <typename T, bool kKeyed>
void BlitRows(uint32_t linear, uint32_t line_bytes, const uint8_t* row, size_t row_bytes,
              uint32_t rows, uint32_t count, T key) {
  const uint32_t run_bytes = kKeyed ? count * uint32_t{sizeof(T)} : count;
  BankCursor cursor;
  if (kKeyed && run_bytes >= 16 && run_bytes <= 32) {
    // The common short row (a brick, a capsule, the paddle): two blends, the second flush
    // with the row's end.
    const pixel::KeyedBlend16<T> blend(key);
    for (uint32_t r = 0; r < rows; ++r, linear += line_bytes, row += row_bytes) {
      if ((linear & 0xFFFF) + run_bytes <= kWindowSize) {
        blend.Pair(cursor.Locate(linear), row, run_bytes - 16);
      } else {
        BlitRun(linear, row, count);
        cursor = BankCursor();
      }
    }
    return;
  }
  for (uint32_t r = 0; r < rows; ++r, linear += line_bytes, row += row_bytes) {
    if ((linear & 0xFFFF) + run_bytes <= kWindowSize) {
      uint8_t* p = cursor.Locate(linear);
      if constexpr (kKeyed) {
        pixel::KeyedCopy<T>(p, row, count, key);
      } else {
        std::memcpy(p, row, run_bytes);
      }
    } else {
      BlitRun(linear, row, run_bytes / State().video.BytesPerPixel);
      cursor = BankCursor();
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Sprites.

// All bits of the packed colour are kept: -1 in a 15- or 16-bit mode gives 1FFFFFh, which
// no pixel equals, so nothing is transparent, as with an 8-bit key of 256 or more.
void SetTransparentColor(int32_t colour) {
  State().video.TransparentKey = static_cast<int32_t>(Converted(colour));
}

void GetSprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* record) {
  const VideoState& v = State().video;
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 0 || y2 < 0) return;
  uint8_t* out = static_cast<uint8_t*>(record);
  // The header describes the whole rectangle asked for, also where it is off the page.
  const uint16_t w0 = static_cast<uint16_t>(x2 - x1), h0 = static_cast<uint16_t>(y2 - y1);
  platform::Store16(out, w0);
  platform::Store16(out + 2, h0);
  const size_t row_bytes = (size_t{w0} + 1) * v.BytesPerPixel;
  // Captures clip to the page, not to the clip rectangle.
  int32_t left = x1, right = x2;
  if (right >= v.ModeWidth) right = v.ModeWidth - 1;
  int32_t skip = 0;
  if (left < 0) {
    skip = -left;
    left = 0;
  }
  if (left >= v.ModeWidth || y1 >= v.ModeHeight || left > right) return;
  const uint32_t bytes = static_cast<uint32_t>(right - left + 1) << v.PixelShift;
  const int32_t top = std::max<int32_t>(y1, 0);
  const int32_t bottom = std::min<int32_t>(y2, v.ModeHeight - 1);
  uint8_t* pixels = out + 4 + size_t(skip) * v.BytesPerPixel;
  for (int32_t y = top; y <= bottom; ++y) {
    CopyFromScreen(Linear(left, y), pixels + size_t(y - y1) * row_bytes, bytes);
  }
}

void PutSprite(int16_t x, int16_t y, const void* record) {
  const VideoState& v = State().video;
  const uint8_t* in = static_cast<const uint8_t*>(record);
  const uint16_t w0 = platform::Load16(in), h0 = platform::Load16(in + 2);
  const size_t row_bytes = (size_t{w0} + 1) * v.BytesPerPixel;
  int32_t left = x, top = y;
  int32_t right = left + w0, bottom = top + h0;
  if (right < v.ClipLeft || bottom < v.ClipTop) return;
  if (right >= v.ClipRight) right = v.ClipRight - 1;
  int32_t skip_x = 0, skip_y = 0;
  if (left < v.ClipLeft) {
    skip_x = v.ClipLeft - left;
    left = v.ClipLeft;
  }
  if (left >= v.ClipRight || top >= v.ClipBottom) return;
  if (top < v.ClipTop) {
    skip_y = v.ClipTop - top;
    top = v.ClipTop;
  }
  if (bottom >= v.ClipBottom) bottom = v.ClipBottom - 1;
  // A clip rectangle whose top lies below its bottom (or whose left lies beyond its
  // right) is empty: the clipped run would have a negative length.
  if (left > right || top > bottom) return;
  const uint32_t count = static_cast<uint32_t>(right - left + 1);
  const uint8_t* row = in + 4 + size_t(skip_y) * row_bytes + size_t(skip_x) * v.BytesPerPixel;
  const uint32_t rows = static_cast<uint32_t>(bottom - top + 1);
  const uint32_t first_line = static_cast<uint16_t>(top + v.ActiveFirstLine);
  if (first_line + rows > 65536) {
    // Scan line numbers wrap at 16 bits: every row computes its own address.
    for (int32_t line = top; line <= bottom; ++line, row += row_bytes) {
      BlitRun(Linear(left, line), row, count);
    }
    return;
  }
  // The key and the pixel form are the same for every row: choose the row loop once.
  const uint32_t linear = Linear(left, top);
  const uint32_t line_bytes = static_cast<uint16_t>(v.BytesPerLine);
  const int32_t key = v.TransparentKey;
  const int bytes = v.BytesPerPixel;
  if (key < 0 || (bytes == 1 && key > 0xFF) || (bytes == 2 && key > 0xFFFF)) {
    BlitRows<uint8_t, false>(linear, line_bytes, row, row_bytes, rows, count * bytes, 0);
  } else if (bytes == 1) {
    BlitRows<uint8_t, true>(linear, line_bytes, row, row_bytes, rows, count,
                            static_cast<uint8_t>(key));
  } else if (bytes == 2) {
    BlitRows<uint16_t, true>(linear, line_bytes, row, row_bytes, rows, count,
                             static_cast<uint16_t>(key));
  } else {
    BlitRows<uint32_t, true>(linear, line_bytes, row, row_bytes, rows, count,
                             static_cast<uint32_t>(key));
  }
}

}  // namespace core
