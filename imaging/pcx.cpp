// The 256-colour PCX reader: one plane of 8-bit pixels, run-length coded, with the palette
// in the last 768 bytes of the file.
//
// The decoded bytes of a row are gathered in a buffer and go to the core in one PutRow
// call; the page ends up exactly as plotting each literal with PutPixel and each run with
// DrawLine would leave it (the colour key is switched off while the rows go out, as those
// two ignore it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/core.h"
#include "core/pixel_form.h"
#include "imaging/detail/header.h"
#include "imaging/detail/reader.h"
#include "imaging/imaging.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/ports.h"

namespace imaging {
namespace {

constexpr int32_t kHeaderSize = 128;
constexpr int32_t kPaletteSize = 768;
// Header, palette marker and palette: the image data is what the file holds besides.
constexpr int32_t kFrame = kHeaderSize + 1 + kPaletteSize;
// A run can carry the column this far past the last one that is drawn.
constexpr int32_t kLongestRun = 63;

// The palette's 8-bit components go into the DAC's 6 bits divided by 4.05 held in single
// precision (4.050000190734863), the quotient taken in double precision; in single
// precision 81 and 162 would give 20 and 40 instead of 19 and 39.
uint8_t DacValue(uint8_t component) {
  constexpr float kDivisor = 4.05f;
  return static_cast<uint8_t>(static_cast<double>(component) / static_cast<double>(kDivisor));
}

// What the decoder needs of its caller.
struct PcxPlacement {
  int32_t x, y;          // screen position of the picture's top-left pixel
  int32_t last_row;      // H: the picture has H + 1 rows
  int16_t row_bytes;     // B: decoded bytes per picture row
  int32_t code_budget;   // at most this many codes are decoded
  int32_t screen_bytes;  // the screen's bytes per scan line: columns from here on are not drawn
  int32_t screen_rows;   // the screen's height: decoding ends once the row passes it
};

// Rows gathered in pixel form and handed over whole. Colours below 256 are stored as
// PutPixel and DrawLine store them: the byte in 8-bit modes, its low 5 bits in 15- and
// 16-bit modes, the value itself in 32-bit modes; each pixel's bytes lie lowest first, as
// the row goes to the core.
template <typename Stored, Stored (*kForm)(uint8_t)>
class RowSink {
 public:
  RowSink(const PcxPlacement& p, int32_t drawable)
      : p_(p), row_(static_cast<size_t>(drawable + kLongestRun)) {}

  void Literal(int32_t c, uint8_t v) {
    row_[static_cast<size_t>(c)] = kForm(v);
    drawn_ = c + 1;
  }
  void Run(int32_t c, int32_t n, uint8_t k) {
    std::fill_n(row_.begin() + c, n, kForm(k));
    drawn_ = c + n;
  }
  void EndRow(int32_t r) {
    const int32_t y = p_.y + r;
    // Past the 16-bit range a row lies off every screen, as do columns beyond it.
    const int32_t x2 = std::min<int32_t>(p_.x + drawn_ - 1, INT16_MAX);
    if (drawn_ > 0 && y >= INT16_MIN && y <= INT16_MAX && x2 >= p_.x) {
      core::PutRow(static_cast<int16_t>(y), static_cast<int16_t>(p_.x), static_cast<int16_t>(x2),
                   row_.data());
    }
    drawn_ = 0;
  }

 private:
  const PcxPlacement& p_;
  std::vector<Stored> row_;  // the row's pixels from column 0
  int32_t drawn_ = 0;        // columns 0..drawn_ - 1 hold decoded pixels
};

uint8_t Form8(uint8_t v) { return v; }
uint16_t Form15Or16(uint8_t v) {
  return platform::LittleEndianWord(static_cast<uint16_t>(core::pixel::Pack15(v)));
}
uint32_t Form32(uint8_t v) { return platform::LittleEndianWord(uint32_t{v}); }

// Any other pairing of depth and pixel size: each literal and run is drawn on its own.
class DirectSink {
 public:
  DirectSink(const PcxPlacement& p, int32_t /*drawable*/) : p_(p) {}

  void Literal(int32_t c, uint8_t v) {
    const int32_t x = p_.x + c;
    if (x <= INT16_MAX && InRange(p_.y + r_)) {
      core::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(p_.y + r_), v);
    }
  }
  void Run(int32_t c, int32_t n, uint8_t k) {
    const int32_t x1 = p_.x + c;
    const int32_t x2 = std::min<int32_t>(x1 + n - 1, INT16_MAX);
    if (x1 <= INT16_MAX && InRange(p_.y + r_)) {
      const int16_t y = static_cast<int16_t>(p_.y + r_);
      core::DrawLine(static_cast<int16_t>(x1), y, static_cast<int16_t>(x2), y, k, -1);
    }
  }
  void EndRow(int32_t r) { r_ = r + 1; }

 private:
  static bool InRange(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }
  const PcxPlacement& p_;
  int32_t r_ = 0;  // the row being decoded
};

// The run-length loop: literals below C0h, runs of up to 63 bytes of one colour above.
template <typename Sink>
void Decode(FileBytes& in, const PcxPlacement& p, int32_t drawable, Sink& sink) {
  int32_t c = 0;
  int32_t r = 0;
  for (int32_t codes = 0; codes < p.code_budget; ++codes) {
    const uint8_t v = in.Next();
    if (v < 0xC0) {
      if (c < drawable) sink.Literal(c, v);
      ++c;
    } else {
      const int32_t n = v - 0xC0;
      const uint8_t k = in.Next();
      if (c < drawable && n > 0) sink.Run(c, n, k);
      // A run does not stop at the end of the row: the column passes it and the row
      // changes after the run.
      c += n;
    }
    if (c >= p.row_bytes) {
      sink.EndRow(r);
      c = 0;
      ++r;
      // The screen height bounds the picture's own row count, whatever y is: a picture
      // placed above the screen loses its lower rows, as the original's did.
      if (r > p.screen_rows || r > p.last_row) return;
    }
  }
  sink.EndRow(r);
}

template <typename Sink>
void DecodeWith(FileBytes& in, const PcxPlacement& p) {
  // Columns from the screen's bytes per line on are not drawn (the test ignores x).
  const int32_t drawable = std::max<int32_t>(p.screen_bytes, 0);
  Sink sink(p, drawable);
  Decode(in, p, drawable, sink);
}

}  // namespace

HeaderCheck CheckPcxHeader(const uint8_t* header, int32_t length) {
  HeaderCheck check;
  PictureDetails& details = check.details;
  // A missing or empty file reads as zeros and is refused as an unknown type, rather than
  // returning as if a picture had been drawn.
  if (header[0] != 10) {
    details.error = "Unknown type.";
  } else if (header[3] != 8 || header[65] > 1) {
    // Several planes of 8 bits are a 24- or 32-bit picture, not one of 256 colours.
    details.error = "Not an 8 bit image.";
  } else if (length < kHeaderSize + kPaletteSize) {
    details.error = "File too short to hold a palette.";
  } else {
    details.format = "PCX";
    details.width = int32_t{platform::Load16(header + 8)} - platform::Load16(header + 4) + 1;
    details.height = int32_t{platform::Load16(header + 10)} - platform::Load16(header + 6) + 1;
    details.bits = 8;
    details.colours = 256;
  }
  return check;
}

void LoadPcx(std::string& name, const int16_t& x, const int16_t& y) {
  AppendExtensionIfNoDot(name, ".PCX", false);
  const int16_t file = OpenForReading(name);
  const int32_t length = platform::FileLength(file);

  uint8_t header[kHeaderSize];
  platform::GetBytes(file, 1, header, sizeof header);
  if (const HeaderCheck check = CheckPcxHeader(header, length); !check.details.ok()) {
    FailWith(check.details.error, file);
  }

  const int16_t y_min = static_cast<int16_t>(platform::Load16(header + 6));
  const int16_t y_max = static_cast<int16_t>(platform::Load16(header + 10));
  PcxPlacement p;
  p.x = x;
  p.y = y;
  p.last_row = std::abs(int32_t{y_min} - int32_t{y_max});
  p.row_bytes = static_cast<int16_t>(platform::Load16(header + 66));
  p.code_budget = length - kFrame;
  p.screen_bytes = core::GetBytesPerLine();
  p.screen_rows = core::GetScreenHeight();

  // Registers 1 to 255 take the palette; register 0 keeps its colour.
  uint8_t palette[kPaletteSize];
  platform::GetBytes(file, length - kPaletteSize + 1, palette, sizeof palette);
  for (int i = 1; i < 256; ++i) {
    platform::OutPort(platform::kDacWriteIndex, static_cast<uint8_t>(i));
    for (int k = 0; k < 3; ++k) platform::OutPort(platform::kDacData, DacValue(palette[3 * i + k]));
  }

  if (p.code_budget > 0) {
    FileBytes in(file, length, kHeaderSize);
    const ColourKeyOff key_off;
    const core::VideoState& video = core::GetVideoState();
    const int16_t bits = video.BitsPerPixel;
    const int16_t bytes = video.BytesPerPixel;
    if (bits == 8 && bytes == 1) {
      DecodeWith<RowSink<uint8_t, Form8>>(in, p);
    } else if ((bits == 15 || bits == 16) && bytes == 2) {
      DecodeWith<RowSink<uint16_t, Form15Or16>>(in, p);
    } else if (bits == 32 && bytes == 4) {
      DecodeWith<RowSink<uint32_t, Form32>>(in, p);
    } else {
      DecodeWith<DirectSink>(in, p);
    }
  }
  platform::CloseFile(file);
}

}  // namespace imaging
