// The BMP reader: uncompressed Windows bitmaps of 1, 4, 8 and 24 bits per pixel, drawn on
// the active page in the pixel form of the current mode.
//
// Nothing in a file is trusted: every size is computed in 64 bits, only the columns and
// rows that can reach the screen are read and converted, and the row buffer is sized by
// what can be drawn, so no header asks for more memory than the screen can show.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/core.h"
#include "imaging/detail/header.h"
#include "imaging/detail/reader.h"
#include "imaging/imaging.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "svga/svga.h"

namespace imaging {
namespace {

constexpr uint32_t kHeaderSize = kBmpHeaderSize;  // file header, 40-byte information header

// The fields of the 54-byte header that the reader uses.
struct BmpHeader {
  bool signature_ok = false;  // the first two bytes are "BM"
  int32_t pixel_offset = 0;   // offset of the pixel data from the start of the file
  int16_t width = 0;          // low 16 bits of the width, signed
  int32_t height = 0;         // the full height, the divisor of the stride computation
  int16_t rows = 0;           // low 16 bits of the height, signed: the row count
  uint16_t bits = 0;          // bits per pixel
  uint32_t compression = 0;   // 0 for uncompressed pixels
  uint32_t colours_used = 0;  // entries of the colour table; 0 for all that the bits allow
};

BmpHeader ParseHeader(const uint8_t* bytes) {
  BmpHeader header;
  header.signature_ok = bytes[0] == 'B' && bytes[1] == 'M';
  header.pixel_offset = static_cast<int32_t>(platform::Load32(bytes + 10));
  header.width = static_cast<int16_t>(platform::Load16(bytes + 18));
  header.height = static_cast<int32_t>(platform::Load32(bytes + 22));
  header.rows = static_cast<int16_t>(platform::Load16(bytes + 22));
  header.bits = platform::Load16(bytes + 28);
  header.compression = platform::Load32(bytes + 30);
  header.colours_used = platform::Load32(bytes + 46);
  return header;
}

// Whether the file is long enough for the colour table that the reader takes (of 8- and
// 4-bit pictures; as many entries as the header says are used, or all that the bits
// allow), and, when there is a picture to draw, for the start of its pixel rows. A file
// that is merely short at the end still draws, its missing bytes read as 0.
bool HoldsTableAndRows(const BmpHeader& header, int64_t length) {
  int64_t entries = 0;
  if (header.bits == 8 || header.bits == 4) {
    entries = int64_t{1} << header.bits;
    if (header.colours_used != 0) entries = std::min<int64_t>(entries, header.colours_used);
  }
  if (length < kHeaderSize + 4 * entries) return false;
  const bool has_rows = header.width > 0 && header.rows > 0;
  return !has_rows || header.pixel_offset < length;
}

using ColourTable = std::array<uint32_t, 256>;

// Reads `count` entries from offset 54, whatever the header size and the colour count
// say, and turns them into pixels of the mode. In a palette mode the DAC is loaded
// instead, entry by entry, so the screen changes colour while the table loads.
void LoadColourTable(int16_t file, int count, int16_t kind, ColourTable& table) {
  std::array<uint8_t, 256 * 4> raw{};
  platform::GetBytes(file, static_cast<int32_t>(kHeaderSize + 1), raw.data(),
                     static_cast<uint32_t>(count * 4));
  for (int i = 0; i < count; ++i) {
    const uint8_t* entry = raw.data() + 4 * i;
    const uint32_t b = entry[0];
    const uint32_t g = entry[1];
    const uint32_t r = entry[2];
    table[i] = platform::Load32(entry);
    switch (kind) {
      case 0:
        // The DAC takes the top five bits of each component into its six-bit register,
        // so the values are always even.
        platform::OutPort(platform::kDacWriteIndex, static_cast<uint8_t>(i));
        platform::OutPort(platform::kDacData, static_cast<uint8_t>((r & 0xF8) / 4));
        platform::OutPort(platform::kDacData, static_cast<uint8_t>((g & 0xF8) / 4));
        platform::OutPort(platform::kDacData, static_cast<uint8_t>((b & 0xF8) / 4));
        break;
      case 1:
        table[i] = (r & 0xF8) * 128 + (g & 0xF8) * 4 + b / 8;
        break;
      case 2:
        table[i] = (r & 0xF8) * 256 + (g & 0xFC) * 8 + b / 8;
        break;
      default:
        // The 32-bit entry is the pixel itself, the file's reserved byte on top.
        break;
    }
  }
}

// What one call draws: the rows and columns of the image that reach the screen, the file
// rows behind them, and the buffers for one row.
struct RowPlan {
  int16_t file = 0;          // the open file's number
  int16_t handle = 0;        // its DOS handle
  int16_t kind = 0;          // pixel kind of the mode
  int16_t x = 0, y = 0;      // screen position of the image's top-left pixel
  int16_t rows = 0;          // image rows
  int32_t file_length = 0;   // bytes in the file
  int64_t pixel_offset = 0;  // offset of the bottom row
  int64_t stride = 0;        // bytes from one file row to the next
  int64_t read_count = 0;    // bytes that one row read takes
  int32_t first_pixel = 0;   // first image column that reaches the screen
  int32_t last_pixel = -1;   // last one; below first_pixel when none does
  int32_t first_row = 0;     // first image row whose screen row lies on the screen
  int32_t last_row = -1;     // last one
};

// The image columns k (drawn at x + k) that the clip rectangle keeps, for an image of
// `columns` drawn columns.
void PlanColumns(RowPlan& plan, int32_t columns) {
  const core::VideoState& video = core::GetVideoState();
  plan.first_pixel = std::max<int32_t>(0, video.ClipLeft - plan.x);
  plan.last_pixel = std::min<int32_t>(columns - 1, video.ClipRight - 1 - plan.x);
}

// Image rows j whose screen row y + j lies within 0 .. GetScreenHeight() - 1.
void PlanRows(RowPlan& plan) {
  const int32_t screen_height = core::GetScreenHeight();
  plan.first_row = std::max<int32_t>(0, -plan.y);
  plan.last_row = std::min<int32_t>(plan.rows - 1, screen_height - 1 - plan.y);
}

// Positions the file at image row j and reads the row into the buffer. A row that starts
// outside the file reads nothing, like a read at the end of the file, and the buffer
// keeps what it held: zeros at first, later the previous row's bytes.
void ReadRow(const RowPlan& plan, int32_t j, RowBuffer& buffer) {
  const int64_t position = plan.pixel_offset + (plan.rows - 1 - j) * plan.stride + 1;
  if (position < 1 || position > plan.file_length) return;
  const int64_t count = std::min<int64_t>(plan.read_count, buffer.size());
  if (count <= 0) return;
  platform::Seek(plan.file, static_cast<int32_t>(position));
  buffer.ReadFrom(plan.handle, static_cast<uint32_t>(count));
}

// Hands the converted pixels of image columns first_pixel .. last_pixel to the core.
void PutPixels(const RowPlan& plan, int32_t j, const void* pixels) {
  core::PutRow(static_cast<int16_t>(plan.y + j), static_cast<int16_t>(plan.x + plan.first_pixel),
               static_cast<int16_t>(plan.x + plan.last_pixel), pixels);
}

// Converts one row of palette indexes (8 bits, or 4-bit nibbles unpacked by `index`) to
// pixels through the table, then draws it.
template <typename Pixel, typename Index>
void DrawIndexedRow(const RowPlan& plan, int32_t j, const ColourTable& table, Index index,
                    std::vector<Pixel>& pixels) {
  const int32_t count = plan.last_pixel - plan.first_pixel + 1;
  // The row goes to the core in pixel form, each pixel's bytes lowest first.
  for (int32_t i = 0; i < count; ++i) {
    pixels[i] = platform::LittleEndianWord(static_cast<Pixel>(table[index(plan.first_pixel + i)]));
  }
  PutPixels(plan, j, pixels.data());
}

void DrawEightBit(const RowPlan& plan, const ColourTable& table) {
  RowBuffer buffer(static_cast<uint32_t>(plan.last_pixel + 1));
  const uint8_t* bytes = buffer.data();
  const auto byte_index = [bytes](int32_t k) { return bytes[k]; };
  const size_t count = static_cast<size_t>(plan.last_pixel - plan.first_pixel + 1);
  std::vector<uint16_t> pixels16(plan.kind == 1 || plan.kind == 2 ? count : 0);
  std::vector<uint32_t> pixels32(plan.kind == 3 ? count : 0);
  for (int32_t j = plan.first_row; j <= plan.last_row; ++j) {
    ReadRow(plan, j, buffer);
    if (plan.kind == 0) {
      // The bytes are the colour indexes, which the DAC now maps to the file's colours.
      PutPixels(plan, j, bytes + plan.first_pixel);
    } else if (plan.kind == 3) {
      DrawIndexedRow(plan, j, table, byte_index, pixels32);
    } else {
      DrawIndexedRow(plan, j, table, byte_index, pixels16);
    }
  }
}

void DrawFourBit(const RowPlan& plan, const ColourTable& table) {
  RowBuffer buffer(static_cast<uint32_t>(plan.last_pixel / 2 + 1));
  const uint8_t* bytes = buffer.data();
  // The high nibble of each byte is the left pixel of the two.
  const auto nibble = [bytes](int32_t k) {
    const uint8_t b = bytes[k / 2];
    return (k & 1) ? static_cast<uint8_t>(b & 15) : static_cast<uint8_t>(b >> 4);
  };
  const size_t count = static_cast<size_t>(plan.last_pixel - plan.first_pixel + 1);
  std::vector<uint8_t> pixels8(plan.kind == 0 ? count : 0);
  std::vector<uint16_t> pixels16(plan.kind == 1 || plan.kind == 2 ? count : 0);
  std::vector<uint32_t> pixels32(plan.kind == 3 ? count : 0);
  // This path positions and reads every row, also those off the screen, as the original
  // did; a short read therefore leaves the bytes of the row just above or below.
  for (int32_t j = 0; j < plan.rows; ++j) {
    ReadRow(plan, j, buffer);
    if (j < plan.first_row || j > plan.last_row) continue;
    if (plan.kind == 0) {
      for (size_t i = 0; i < count; ++i)
        pixels8[i] = nibble(plan.first_pixel + static_cast<int32_t>(i));
      PutPixels(plan, j, pixels8.data());
    } else if (plan.kind == 3) {
      DrawIndexedRow(plan, j, table, nibble, pixels32);
    } else {
      DrawIndexedRow(plan, j, table, nibble, pixels16);
    }
  }
}

// Packs the blue, green, red bytes of `count` pixels into the mode's pixel form, stored
// lowest byte first. Each pixel but the last is taken as one little-endian 32-bit load
// whose low three bytes are B, G, R; the last one is put together byte by byte, so that
// nothing past the source is read.
template <typename Pixel, typename Pack>
void PackPixels(const uint8_t* source, Pixel* out, int32_t count, Pack pack) {
  for (int32_t i = 0; i + 1 < count; ++i, source += 3) {
    out[i] = platform::LittleEndianWord(pack(platform::Load32(source) & 0xFFFFFF));
  }
  out[count - 1] = platform::LittleEndianWord(
      pack(uint32_t{source[0]} | uint32_t{source[1]} << 8 | uint32_t{source[2]} << 16));
}

// The fourth byte of a 32-bit pixel is 20h, a blank, not 0: the original filled it that way.
constexpr uint32_t kTopByte32 = 0x20000000u;
uint32_t Pack32(uint32_t rgb) { return kTopByte32 | rgb; }

#if defined(__x86_64__) && defined(__GNUC__)
// Four pixels per step with one byte shuffle, where the processor has one (a little-endian
// one, whose words lie in memory as the PC's do). A step reads
// sixteen bytes of the source for the twelve it converts, so the steps stop while six
// pixels are left, and those go the plain way.
[[gnu::target("ssse3")]] void PackPixels32Shuffled(const uint8_t* source, uint32_t* out,
                                                   int32_t count) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i top = _mm_set1_epi32(static_cast<int>(kTopByte32));
  int32_t i = 0;
  for (; i + 6 <= count; i += 4) {
    const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_or_si128(_mm_shuffle_epi8(bgr, spread), top));
  }
  PackPixels(source + 3 * i, out + i, count - i, Pack32);
}
#endif

void PackPixels32(const uint8_t* source, uint32_t* out, int32_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle) {
    PackPixels32Shuffled(source, out, count);
    return;
  }
#endif
  PackPixels(source, out, count, Pack32);
}

// About this many bytes of rows are read at a time where they all lie in the file.
constexpr int64_t kBlockBytes = 65536;

// Reads, converts and draws the rows that reach the screen, top to bottom. The file holds
// them bottom-up, a stride apart, so the rows of a block are one run of the file: where
// the whole run lies in the file it is read at once, which gives each row the same bytes
// as a read of its own. Rows reaching beyond the end are read one by one, so that a short
// read keeps, as there, what the buffer held before (the row just above on the screen).
template <typename Pixel, typename Convert>
void DrawTrueColourRows(const RowPlan& plan, Convert convert) {
  const int64_t row_bytes = 3 * (int64_t{plan.last_pixel} + 1);
  const int32_t per_block =
      static_cast<int32_t>(std::max<int64_t>(1, kBlockBytes / std::max<int64_t>(plan.stride, 1)));
  RowBuffer block(static_cast<uint32_t>((per_block - 1) * plan.stride + row_bytes));
  RowBuffer row(static_cast<uint32_t>(row_bytes));
  const int32_t count = plan.last_pixel - plan.first_pixel + 1;
  std::vector<Pixel> pixels(static_cast<size_t>(count));
  // 1-based file position of image row j.
  const auto position = [&plan](int32_t j) {
    return plan.pixel_offset + (plan.rows - 1 - j) * plan.stride + 1;
  };
  const uint8_t* previous = nullptr;  // the bytes of the row drawn last
  for (int32_t j = plan.first_row; j <= plan.last_row;) {
    const int32_t n = std::min(per_block, plan.last_row - j + 1);
    const int64_t first = position(j + n - 1);
    const int64_t last = position(j) + row_bytes - 1;
    if (n > 1 && first >= 1 && last <= plan.file_length) {
      platform::Seek(plan.file, static_cast<int32_t>(first));
      block.ReadFrom(plan.handle, static_cast<uint32_t>(last - first + 1));
      for (int32_t k = 0; k < n; ++k) {
        previous = block.data() + (n - 1 - k) * plan.stride;
        convert(previous + 3 * plan.first_pixel, pixels.data(), count);
        PutPixels(plan, j + k, pixels.data());
      }
    } else {
      for (int32_t k = 0; k < n; ++k) {
        if (previous != nullptr && previous != row.data()) {
          std::memcpy(row.data(), previous, static_cast<size_t>(row_bytes));
        }
        ReadRow(plan, j + k, row);
        previous = row.data();
        convert(row.data() + 3 * plan.first_pixel, pixels.data(), count);
        PutPixels(plan, j + k, pixels.data());
      }
    }
    j += n;
  }
}

// The packings take 00RRGGBBh, as the bytes B, G, R read in little-endian order.
void DrawTwentyFourBit(const RowPlan& plan) {
  switch (plan.kind) {
    case 1:
      // (R / 8) x 1024 + (G / 8) x 32 + B / 8.
      DrawTrueColourRows<uint16_t>(plan, [](const uint8_t* source, uint16_t* out, int32_t n) {
        PackPixels(source, out, n, [](uint32_t rgb) {
          return static_cast<uint16_t>((rgb >> 9 & 0x7C00) | (rgb >> 6 & 0x03E0) |
                                       (rgb >> 3 & 0x001F));
        });
      });
      break;
    case 2:
      // (R / 8) x 2048 + (G / 4) x 32 + B / 8.
      DrawTrueColourRows<uint16_t>(plan, [](const uint8_t* source, uint16_t* out, int32_t n) {
        PackPixels(source, out, n, [](uint32_t rgb) {
          return static_cast<uint16_t>((rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) |
                                       (rgb >> 3 & 0x001F));
        });
      });
      break;
    case 3:
      DrawTrueColourRows<uint32_t>(plan, PackPixels32);
      break;
    default:
      // A palette mode has no room for true colour: nothing is read or drawn.
      break;
  }
}

// One-bit rows go out as 16-pixel runs of two patterned lines: black under all sixteen,
// then the set bits in white. The last run may show up to 15 pixels of row padding.
void DrawOneBit(const RowPlan& plan) {
  const core::VideoState& video = core::GetVideoState();
  // Runs start at image columns X = 0, 16, 32, ... while X <= width - 1, and cover
  // X .. X + 15; only those that reach the clip rectangle are drawn.
  const int32_t first_run = std::max<int32_t>(0, video.ClipLeft - plan.x) / 16;
  const int32_t last_column = std::min<int32_t>(plan.last_pixel, video.ClipRight - 1 - plan.x);
  if (last_column < 0) return;
  const int32_t last_run = last_column / 16;
  if (first_run > last_run) return;
  RowBuffer buffer(static_cast<uint32_t>(2 * (last_run + 1)));
  const uint8_t* bytes = buffer.data();
  const int32_t foreground = plan.kind == 0 ? 15 : core::RgbToColor(255, 255, 255);
  for (int32_t j = plan.first_row; j <= plan.last_row; ++j) {
    ReadRow(plan, j, buffer);
    const int16_t row = static_cast<int16_t>(plan.y + j);
    for (int32_t run = first_run; run <= last_run; ++run) {
      const int32_t left = plan.x + 16 * run;
      // The right end is cut at the largest coordinate there is; nothing beyond it could
      // be on the screen anyway.
      const int16_t x1 = static_cast<int16_t>(left);
      const int16_t x2 = static_cast<int16_t>(std::min<int32_t>(left + 15, INT16_MAX));
      const uint16_t word = platform::Load16(bytes + 2 * run);
      // Swapping the bytes puts the leftmost pixel into the most significant bit, which
      // governs the line's first point.
      const int16_t style = static_cast<int16_t>(core::RotateWord(word, 8));
      core::DrawLine(x1, row, x2, row, 0, -1);
      core::DrawLine(x1, row, x2, row, foreground, style);
    }
  }
}

// The refusal of a header, in the order the reader tests: empty when it takes the file.
const char* Refusal(const BmpHeader& header, int64_t length) {
  if (header.compression != 0 || !header.signature_ok) return "Unknown type.";
  // A header cut short is no header: its missing fields would read as 0.
  if (length < kHeaderSize) return "Unknown type.";
  if (header.bits != 24 && header.bits != 8 && header.bits != 4 && header.bits != 1) {
    return "Bit type not supported";
  }
  if (!HoldsTableAndRows(header, length)) return "Unknown type.";
  return "";
}

}  // namespace

HeaderCheck CheckBmpHeader(const uint8_t* bytes, int64_t length) {
  const BmpHeader header = ParseHeader(bytes);
  HeaderCheck check;
  PictureDetails& details = check.details;
  details.error = Refusal(header, length);
  if (!details.ok()) return check;
  details.format = "BMP";
  details.width = header.width;
  details.height = header.rows;
  details.bits = static_cast<int16_t>(header.bits);
  const int64_t all = int64_t{1} << header.bits;
  details.colours = static_cast<int32_t>(
      header.bits <= 8 && header.colours_used != 0 ? std::min<int64_t>(all, header.colours_used)
                                                   : all);
  return check;
}

void LoadBmp(std::string& name, const int16_t& x, const int16_t& y) {
  if (name.empty()) return;
  AppendExtensionIfNoDot(name, ".bmp", true);
  // A missing file is not created: it reads as an empty one, whose zero header ends the
  // program through "Unknown type." as before, without leaving an empty file behind.
  const int16_t file = OpenForReading(name);

  std::array<uint8_t, kHeaderSize> bytes{};
  platform::GetBytes(file, 1, bytes.data(), kHeaderSize);
  const BmpHeader header = ParseHeader(bytes.data());
  const int64_t length = platform::FileLength(file);
  if (const std::string refusal = Refusal(header, length); !refusal.empty()) {
    // The screen keeps the reader's words; the terminal says that the file is missing.
    FailWith(refusal, file, platform::FileExists(name) ? std::string() : "no such file");
  }

  RowPlan plan;
  plan.file = file;
  plan.handle = platform::FileHandle(file);
  plan.kind = svga::GetPixelKind();
  plan.x = x;
  plan.y = y;
  plan.rows = header.rows;
  plan.file_length = length;
  plan.pixel_offset = header.pixel_offset;

  ColourTable table{};
  if (header.bits == 8 || header.bits == 4) {
    LoadColourTable(file, header.bits == 8 ? 256 : 16, plan.kind, table);
  }

  const int64_t width = header.width;
  bool drawable = width > 0 && header.rows > 0;
  switch (header.bits) {
    case 8:
    case 4:
      // The padding of the rows is taken from the file's own size. A height of 0 leaves
      // nothing to divide by and nothing to draw; the palette is loaded all the same.
      if (header.height == 0) {
        drawable = false;
        break;
      }
      plan.stride = (int64_t{plan.file_length} - plan.pixel_offset) / header.height;
      // A negative stride means the pixel data would start beyond the end of the file:
      // no row can be read from it, and the rows show colour 0.
      plan.read_count = std::max<int64_t>(plan.stride, 0);
      break;
    case 24:
      plan.stride = (3 * width + 3) / 4 * 4;
      plan.read_count = 3 * width;
      break;
    default:
      plan.stride = (width + 31) / 32 * 4;
      plan.read_count = plan.stride;
      break;
  }
  if (header.bits == 24 && plan.kind == 0) {
    drawable = false;
    platform::Notice(name,
                     "a 24-bit picture draws nothing in an 8-bit mode; set a 15-, "
                     "16- or 32-bit mode for it");
  }

  if (drawable) {
    PlanColumns(plan, static_cast<int32_t>(width));
    PlanRows(plan);
    if (plan.first_pixel <= plan.last_pixel || header.bits == 1) {
      switch (header.bits) {
        case 8:
          if (plan.first_row <= plan.last_row) DrawEightBit(plan, table);
          break;
        case 4:
          DrawFourBit(plan, table);
          break;
        case 24:
          if (plan.first_row <= plan.last_row) DrawTwentyFourBit(plan);
          break;
        default:
          if (plan.first_row <= plan.last_row) DrawOneBit(plan);
          break;
      }
    }
  }
  platform::CloseFile(file);
}

}  // namespace imaging
