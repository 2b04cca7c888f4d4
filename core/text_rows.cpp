// Fonts, text and row transfers.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "core/pixel_form.h"
#include "core/detail/video_access.h"
#include "platform/bytes.h"
#include "platform/interrupts.h"

namespace core {

using namespace detail;

namespace {

constexpr uint32_t kFontFileBytes = sizeof(VideoState::FontBuffer);
constexpr uint32_t kFontGlyphBytes = kFontFileBytes - 4;

// Text colours: -1 stays -1; others take the transparent key's conversion. A negative
// result is not drawn.
inline int32_t TextColour(int32_t colour) {
  if (colour == -1) return -1;
  return static_cast<int32_t>(Converted(colour));
}

// Byte k of the result is FFh where bit 7 - k of `bits` is set: the leftmost pixel of a
// glyph row is its most significant bit.
constexpr uint64_t SpreadBits(uint8_t bits) {
  uint64_t mask = 0;
  for (int k = 0; k < 8; ++k) {
    if (bits & (0x80 >> k)) mask |= uint64_t{0xFF} << (8 * k);
  }
  return mask;
}

constexpr auto kSpreadBits = [] {
  std::array<uint64_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = SpreadBits(static_cast<uint8_t>(i));
  return table;
}();

// Draws the 8 one-byte pixels of a glyph row at `p`: `fore` where the glyph's bit is set,
// `back` where it is clear, and what is there already for a colour of -1.
inline void BlendCellRow(uint8_t* p, uint8_t bits, int32_t fore, int32_t back) {
  constexpr uint64_t kEveryByte = 0x0101010101010101ull;
  uint64_t kept = 0;
  if (fore < 0 || back < 0) std::memcpy(&kept, p, 8);
  // The table's byte k is the k-th pixel from the left, lowest byte first, as in memory.
  const uint64_t set = platform::LittleEndianWord(kSpreadBits[bits]);
  const uint64_t f = fore < 0 ? kept : (static_cast<uint32_t>(fore) & 0xFF) * kEveryByte;
  const uint64_t b = back < 0 ? kept : (static_cast<uint32_t>(back) & 0xFF) * kEveryByte;
  const uint64_t row = (f & set) | (b & ~set);
  std::memcpy(p, &row, 8);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Text, fonts and rows.

void SelectBiosFont(int16_t selector) {
  static constexpr uint8_t kSpecifier[3] = {0x03, 0x06, 0x02};
  static constexpr int16_t kHeight[3] = {8, 16, 14};
  if (selector < 0 || selector > 2) return;
  Registers in = NewRegisters();
  in.ax = 0x1130;
  in.bx = static_cast<int16_t>(kSpecifier[selector] << 8);
  const Registers out = Call(kVideoInterrupt, in);
  const uint16_t height = static_cast<uint16_t>(kHeight[selector]);
  const uint16_t segment = static_cast<uint16_t>(out.es), offset = static_cast<uint16_t>(out.bp);
  VideoState& v = State().video;
  v.GlyphWidth = 8;
  v.GlyphHeight = kHeight[selector];
  // The BIOS documents only codes 0 to 127 of its 8 x 8 table. Where the ROM holds all
  // 256 glyphs after the pointer they are used; a table of 128 leaves the upper codes
  // blank; no table at all leaves no font, and text draws nothing.
  if (const uint8_t* table = platform::ResolveFar(segment, offset, 256u * height)) {
    v.FontTable = table;
    State().font_bytes = 256u * height;
  } else if (const uint8_t* half = platform::ResolveFar(segment, offset, 128u * height)) {
    v.FontTable = half;
    State().font_bytes = 128u * height;
  } else {
    v.FontTable = nullptr;
    State().font_bytes = 0;
  }
}

void LoadFont(int32_t handle) {
  VideoState& v = State().video;
  uint32_t read = 0;
  {
    platform::PinnedBuffer pin(v.FontBuffer, kFontFileBytes);
    Registers in = NewRegisters();
    in.ax = 0x3F00;
    in.bx = static_cast<int16_t>(handle & 0xFFFF);
    in.cx = static_cast<int16_t>(kFontFileBytes);
    in.ds = pin.segment();
    in.dx = pin.offset();
    const Registers out = Call(kDosInterrupt, in);
    const bool failed = (out.flags & 1) != 0;  // carry: AX holds an error code
    read = failed ? 0 : std::min<uint32_t>(static_cast<uint16_t>(out.ax), kFontFileBytes);
  }
  // A short file gives a font whose missing part is blank, not the rest of whatever font
  // the buffer held before; an empty file gives a 0 x 0 font that draws nothing.
  std::memset(v.FontBuffer + read, 0, kFontFileBytes - read);
  v.GlyphWidth = static_cast<int16_t>(platform::Load16(v.FontBuffer + 0));
  v.GlyphHeight = static_cast<int16_t>(platform::Load16(v.FontBuffer + 2));
  v.FontTable = v.FontBuffer + 4;
  State().font_bytes = kFontGlyphBytes;
}

void DrawText(int16_t x, int16_t y, const char* text, int32_t foreground, int32_t background) {
  const VideoState& v = State().video;
  // No font selected yet, or one without cells: nothing to draw.
  if (text == nullptr || v.FontTable == nullptr || v.GlyphWidth <= 0 || v.GlyphHeight <= 0) {
    return;
  }
  const int32_t fore = TextColour(foreground), back = TextColour(background);
  if (fore < 0 && back < 0) return;
  const int32_t width = v.GlyphWidth, height = v.GlyphHeight;
  const int bytes = v.BytesPerPixel;
  const int32_t row_first = std::max<int32_t>(0, v.ClipTop - y);
  const int32_t row_last = std::min<int32_t>(height - 1, v.ClipBottom - 1 - y);
  if (row_first > row_last) return;
  int32_t cell_x = x;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0;
       ++c, cell_x += width) {
    // Past the right edge nothing more can show: no wrapping.
    if (cell_x >= v.ClipRight) break;
    if (cell_x + width <= v.ClipLeft) continue;
    const int32_t col_first = std::max<int32_t>(0, v.ClipLeft - cell_x);
    const int32_t col_last = std::min<int32_t>(width - 1, v.ClipRight - 1 - cell_x);
    const uint32_t glyph = uint32_t{*c} * static_cast<uint32_t>(height);
    for (int32_t r = row_first; r <= row_last; ++r) {
      // Glyph rows beyond the font's table (a tall font file) are blank.
      const uint32_t at = glyph + static_cast<uint32_t>(r);
      const uint8_t bits = at < State().font_bytes ? v.FontTable[at] : 0;
      // The row is the high byte of a 16-bit pattern rotated left once per column:
      // columns 8 to 15 show the background and wider cells repeat every 16.
      const uint16_t pattern = static_cast<uint16_t>(bits << 8);
      const uint32_t first = Linear(cell_x + col_first, y + r);
      const uint32_t run = static_cast<uint32_t>(col_last - col_first + 1) * bytes;
      // A cell row inside one window position is addressed once, at its first drawn
      // pixel (so the bank is selected only when something is drawn in it, as pixel by
      // pixel); one that crosses into the next bank goes pixel by pixel.
      const bool in_one_bank = (first & 0xFFFF) + run <= kWindowSize;
      if (bytes == 1 && in_one_bank && col_first == 0 && col_last == 7) {
        // A whole cell row of 8 one-byte pixels (the usual case): one blend of 8 bytes.
        const bool drawn = (fore >= 0 && bits != 0) || (back >= 0 && bits != 0xFF);
        if (drawn) BlendCellRow(Locate(first), bits, fore, back);
        continue;
      }
      uint8_t* row = nullptr;
      for (int32_t k = col_first; k <= col_last; ++k) {
        const bool set = (pattern >> (15 - (k & 15))) & 1;
        const int32_t colour = set ? fore : back;
        if (colour < 0) continue;
        if (in_one_bank) {
          if (row == nullptr) row = Locate(first);
          pixel::Store(row + (k - col_first) * bytes, static_cast<uint32_t>(colour), bytes);
        } else {
          StoreAt(Linear(cell_x + k, y + r), static_cast<uint32_t>(colour), bytes);
        }
      }
    }
  }
}

void PutRow(int16_t y, int16_t x1, int16_t x2, const void* source) {
  const VideoState& v = State().video;
  if (x1 > x2) std::swap(x1, x2);
  int32_t left = x1, right = x2;
  if (right >= v.ClipRight) right = v.ClipRight - 1;
  int32_t skip = 0;
  if (left < v.ClipLeft) {
    skip = v.ClipLeft - left;
    left = v.ClipLeft;
  }
  if (right < v.ClipLeft || left >= v.ClipRight || y < v.ClipTop || y >= v.ClipBottom) return;
  if (left > right) return;
  const uint8_t* in = static_cast<const uint8_t*>(source) + size_t(skip) * v.BytesPerPixel;
  BlitRun(Linear(left, y), in, static_cast<uint32_t>(right - left + 1));
}

void GetRow(int16_t y, int16_t x1, int16_t x2, void* destination) {
  const VideoState& v = State().video;
  if (x1 > x2) std::swap(x1, x2);
  int32_t left = x1, right = x2;
  if (right >= v.ModeWidth) right = v.ModeWidth - 1;
  int32_t skip = 0;
  if (left < 0) {
    skip = -left;
    left = 0;
  }
  if (right < 0 || left >= v.ModeWidth || y < 0 || y >= v.ModeHeight || left > right) return;
  uint8_t* out = static_cast<uint8_t*>(destination) + size_t(skip) * v.BytesPerPixel;
  CopyFromScreen(Linear(left, y), out, static_cast<uint32_t>(right - left + 1) << v.PixelShift);
}

uint16_t RotateWord(uint16_t value, uint16_t count) {
  return std::rotl(value, (count & 0xFF) % 16);
}

}  // namespace core
