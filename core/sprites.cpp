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

// Draws `rows` record rows, one scan line apart from `linear` on, each row `run_bytes`
// bytes of `count` pixels. The rows are taken a stretch at a time: the rows from one on
// that lie wholly in the same bank are drawn by `fast(window, row)` in a loop of pointer
// steps, after one bank selection. `fast` may touch `reach` bytes (at least the run) of
// the record and of video memory from a row's start, and is given only the first
// `fast_rows` rows; a row that fits its bank but not the reach is drawn by
// `exact(window, row)`, and a row that crosses into the next bank goes through BlitRun.
// The banks are selected in the order and as often as a row-by-row walk selects them.
template <typename Fast, typename Exact>
void DrawRows(uint32_t linear, uint32_t line_bytes, const uint8_t* row, size_t row_bytes,
              uint32_t rows, uint32_t count, uint32_t run_bytes, uint32_t reach,
              uint32_t fast_rows, const Fast& fast, const Exact& exact) {
  BankCursor cursor;
  uint32_t done = 0;
  while (done < rows) {
    const uint32_t offset = linear & 0xFFFF;
    if (offset + run_bytes > kWindowSize) {
      BlitRun(linear, row, count);
      cursor = BankCursor();
      ++done, linear += line_bytes, row += row_bytes;
      continue;
    }
    uint8_t* p = cursor.Locate(linear);
    if (done >= fast_rows || offset + reach > kWindowSize) {
      exact(p, row);
      ++done, linear += line_bytes, row += row_bytes;
      continue;
    }
    // The rows from this one on whose reach ends inside the bank: usually all that are
    // left, which the last one's end shows without a division.
    uint32_t n = std::min(rows, fast_rows) - done;
    if (offset + uint64_t{n - 1} * line_bytes + reach > kWindowSize) {
      n = (kWindowSize - reach - offset) / line_bytes + 1;
    }
    for (uint32_t i = 0; i < n; ++i, p += line_bytes, row += row_bytes) fast(p, row);
    done += n;
    linear += n * line_bytes;
  }
}

// Draws the rows with the key of pixel type T; `end` is the end of the record, which the
// short rows' blocks must not read past.
template <typename T>
void KeyedRows(uint32_t linear, uint32_t line_bytes, const uint8_t* row, size_t row_bytes,
               uint32_t rows, uint32_t count, T key, const uint8_t* end) {
  const uint32_t run_bytes = count * uint32_t{sizeof(T)};
  const auto exact = [count, key](uint8_t* p, const uint8_t* r) {
    pixel::KeyedCopy<T>(p, r, count, key);
  };
  if (run_bytes < 16) {
    // Rows shorter than a block: the block of the last rows would reach past the record.
    const pixel::KeyedBlendShort<T> blend(key, run_bytes);
    const size_t left = static_cast<size_t>(end - row);
    const uint32_t fast_rows =
        left < 16 ? 0 : static_cast<uint32_t>(std::min<size_t>(rows, (left - 16) / row_bytes + 1));
    DrawRows(linear, line_bytes, row, row_bytes, rows, count, run_bytes, 16, fast_rows, blend,
             exact);
  } else if (run_bytes <= 32) {
    // The common short row (a brick, a capsule, the paddle): two blends, the second flush
    // with the row's end.
    const pixel::KeyedBlend16<T> blend(key);
    const uint32_t second = run_bytes - 16;
    DrawRows(linear, line_bytes, row, row_bytes, rows, count, run_bytes, run_bytes, rows,
             [&blend, second](uint8_t* p, const uint8_t* r) { blend.Pair(p, r, second); },
             exact);
  } else {
    DrawRows(linear, line_bytes, row, row_bytes, rows, count, run_bytes, run_bytes, rows, exact,
             exact);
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
  // The record ends after its last row, wherever the clipped rows end.
  const uint8_t* end = in + 4 + (size_t{h0} + 1) * row_bytes;
  if (key < 0 || (bytes == 1 && key > 0xFF) || (bytes == 2 && key > 0xFFFF)) {
    const uint32_t run_bytes = count * bytes;
    const auto copy = [run_bytes](uint8_t* p, const uint8_t* r) { pixel::CopyRow(p, r, run_bytes); };
    DrawRows(linear, line_bytes, row, row_bytes, rows, count, run_bytes, run_bytes, rows, copy,
             copy);
  } else if (bytes == 1) {
    KeyedRows<uint8_t>(linear, line_bytes, row, row_bytes, rows, count, static_cast<uint8_t>(key),
                       end);
  } else if (bytes == 2) {
    KeyedRows<uint16_t>(linear, line_bytes, row, row_bytes, rows, count,
                        static_cast<uint16_t>(key), end);
  } else {
    KeyedRows<uint32_t>(linear, line_bytes, row, row_bytes, rows, count,
                        static_cast<uint32_t>(key), end);
  }
}

}  // namespace core

namespace core {

size_t SpriteBytes(int16_t width, int16_t height) {
  if (width <= 0 || height <= 0) return 4;
  return 4 + static_cast<size_t>(width) * static_cast<size_t>(height) *
                 static_cast<size_t>(detail::State().video.BytesPerPixel);
}

}  // namespace core
