// The GIF87a reader: the first image of the file, decoded by its own LZW decoder and drawn
// as palette indexes, with the global colour table loaded into the DAC.
//
// Pixels are decoded into a row buffer and each finished row goes to the core in one
// PutRow call; the picture on the page is the one that plotting every pixel on its own
// would leave (the colour key is switched off while the rows go out, as PutPixel ignores
// it, and pixels take the form that PutPixel would give them).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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

// Codes are at most 12 bits wide, so the string table has 4096 entries.
constexpr int kTableSize = 4096;
constexpr int kMaxCodeSize = 12;
// The largest minimum code size whose clear and end codes still fit the table beside the
// first string entries (the format allows at most 8; 11 still leaves room for entries).
constexpr int kLargestMinimumCodeSize = 11;

// How a decoded value is stored, for the pixel forms in which PutRow can take a row.
// Each gives the same pixel that PutPixel stores for the value as a colour, with its bytes
// in memory lowest first, as the row goes to the core.
struct Pixel8 {
  using Stored = uint8_t;
  static Stored From(uint16_t v) { return static_cast<uint8_t>(v); }
};
struct Pixel15 {
  using Stored = uint16_t;
  static Stored From(uint16_t v) {
    return platform::LittleEndianWord(static_cast<uint16_t>(core::pixel::Pack15(v)));
  }
};
struct Pixel16 {
  using Stored = uint16_t;
  static Stored From(uint16_t v) {
    return platform::LittleEndianWord(static_cast<uint16_t>(core::pixel::Pack16(v)));
  }
};
struct Pixel32 {
  using Stored = uint32_t;
  static Stored From(uint16_t v) { return platform::LittleEndianWord(uint32_t{v}); }
};
// Any other combination of depth and pixel size: every pixel goes through PutPixel.
struct PixelByPutPixel {
  using Stored = uint16_t;
  static Stored From(uint16_t v) { return v; }
};

// Where the image lies and how its rows follow each other.
struct ImagePlacement {
  int32_t left, top;         // the image's top-left corner on the screen
  int32_t width, height;     // its size in pixels (1..65535 wide)
  bool interlaced;           // rows come in four passes
  int32_t limit_x, limit_y;  // columns x < limit_x are drawn; decoding ends at limit_y
};

// The decoded pixels as they arrive: the column and row reached, the row buffer, and the
// row order of interlaced images.
template <typename Form>
class RowWriter {
  // Decoded values: 8-bit pixels keep only their low byte, as PutPixel stores them.
  using Cell = std::conditional_t<std::is_same_v<Form, Pixel8>, uint8_t, uint16_t>;

 public:
  explicit RowWriter(const ImagePlacement& p)
      : p_(p),
        right_(p.left + p.width),
        bottom_(p.top + p.height),
        drawn_(std::clamp<int32_t>(std::min(right_, p.limit_x) - p.left, 0, p.width)),
        row_(static_cast<size_t>(p.width)),
        x_(p.left),
        y_(p.top) {
    if constexpr (!std::is_same_v<Form, Pixel8>) out_.resize(static_cast<size_t>(drawn_));
  }

  bool done() const { return done_; }
  // Columns left in the current row.
  int32_t room() const { return right_ - x_; }

  // One pixel, then the row advance when the row is full.
  void Put(uint16_t value) {
    row_[static_cast<size_t>(x_ - p_.left)] = static_cast<Cell>(value);
    if (++x_ == right_) NextRow();
  }
  // The place of the next pixels of the current row, which the caller fills (at most
  // room() of them) before it calls Advance; the row advances when it is full.
  auto* Claim() { return row_.data() + (x_ - p_.left); }
  void Advance(int32_t count) {
    x_ += count;
    if (x_ == right_) NextRow();
  }
  // The pixels of an unfinished row, when decoding stops inside it.
  void Finish() { Flush(x_ - p_.left); }

 private:
  void NextRow() {
    Flush(p_.width);
    x_ = p_.left;
    if (!p_.interlaced) {
      ++y_;
      done_ = y_ >= p_.limit_y;
      return;
    }
    y_ += step_;
    if (y_ >= bottom_) {
      // The passes start at rows 0, 4, 2 and 1 of the image; after the last one the row
      // stays where it ended.
      ++pass_;
      if (pass_ == 1) y_ = p_.top + 4, step_ = 8;
      if (pass_ == 2) y_ = p_.top + 2, step_ = 4;
      if (pass_ == 3) y_ = p_.top + 1, step_ = 2;
    }
    // An interlaced image taller than the limit goes on through its first three passes
    // (with the rows beyond the limit left undrawn), so that every row above the limit is
    // drawn; only the last pass ends the decoding at the limit.
    done_ = pass_ >= 3 && y_ >= p_.limit_y;
  }

  // Rows of a non-interlaced image are drawn whatever their y: the limit only ends the
  // decoding, so a first row at or below it is drawn, as is the rest of the string that
  // reached it.
  void Flush(int32_t decoded) {
    const int32_t count = std::min(decoded, drawn_);
    if (count <= 0 || y_ > INT16_MAX) return;
    if (p_.interlaced && y_ >= p_.limit_y) return;
    const auto y = static_cast<int16_t>(y_);
    const auto x1 = static_cast<int16_t>(p_.left);
    if constexpr (std::is_same_v<Form, PixelByPutPixel>) {
      for (int32_t i = 0; i < count; ++i) {
        core::PutPixel(static_cast<int16_t>(x1 + i), y, row_[static_cast<size_t>(i)]);
      }
    } else if constexpr (std::is_same_v<Form, Pixel8>) {
      core::PutRow(y, x1, static_cast<int16_t>(p_.left + count - 1), row_.data());
    } else {
      for (int32_t i = 0; i < count; ++i) out_[i] = Form::From(row_[static_cast<size_t>(i)]);
      core::PutRow(y, x1, static_cast<int16_t>(p_.left + count - 1), out_.data());
    }
  }

  const ImagePlacement p_;
  const int32_t right_;                  // the column after the image's last one
  const int32_t bottom_;                 // the row after the image's last one
  const int32_t drawn_;                  // columns of each row left of the limit
  std::vector<Cell> row_;                // the decoded values of the current row
  std::vector<typename Form::Stored> out_;  // the row in pixel form, where that differs
  int32_t x_;                            // column of the next pixel
  int32_t y_;                            // row being decoded
  int pass_ = 0;                         // interlace pass, 0..3, 4 after the last
  int32_t step_ = 8;                     // rows from one row of the pass to the next
  bool done_ = false;                    // the row position reached the limit
};

// The image data: sub-blocks of LZW codes packed least significant bit first.
class CodeReader {
 public:
  explicit CodeReader(FileBytes& file) : file_(file) {}

  // The next code of `size` bits; false when the data has ended (a zero-length sub-block,
  // or the end of the file) before the code was complete.
  bool Read(int size, uint16_t& code) {
    while (pending_ < size) {
      if (left_in_block_ == 0) {
        left_in_block_ = file_.Next();
        if (left_in_block_ == 0) return false;
      }
      --left_in_block_;
      bits_ |= static_cast<uint32_t>(file_.Next()) << pending_;
      pending_ += 8;
    }
    code = static_cast<uint16_t>(bits_ & ((1u << size) - 1));
    bits_ >>= size;
    pending_ -= size;
    return true;
  }

 private:
  FileBytes& file_;
  uint32_t bits_ = 0;         // bits gathered and not yet used, lowest first
  int pending_ = 0;           // how many of them
  uint32_t left_in_block_ = 0;  // bytes of the current sub-block not yet taken
};

// The string table: entry c is the string of entry prefix[c] followed by suffix[c]; the
// roots 0..clear - 1 are one pixel each.
struct StringTable {
  uint16_t prefix[kTableSize];
  uint16_t suffix[kTableSize];
  uint16_t first[kTableSize];   // the string's first pixel, the root its chain ends at
  uint16_t length[kTableSize];  // pixels in the string, 1..4095
};

// Puts the string of `code` (of `length` pixels), followed by `extra` when `with_extra`.
template <typename Form>
void PutString(RowWriter<Form>& out, const StringTable& t, uint16_t code, int32_t length,
               bool with_extra, uint16_t extra) {
  const int32_t total = length + (with_extra ? 1 : 0);
  if (total <= out.room()) {
    // The whole string lies in this row: write it backwards from its last pixel (a root's
    // suffix is the root itself).
    auto* place = out.Claim();
    using Cell = std::remove_pointer_t<decltype(place)>;
    if (with_extra) place[length] = static_cast<Cell>(extra);
    uint16_t cur = code;
    for (int32_t i = length - 1; i >= 0; --i) {
      place[i] = static_cast<Cell>(t.suffix[cur]);
      cur = t.prefix[cur];
    }
    out.Advance(total);
    return;
  }
  // The string runs on into the next rows, which may end the decoding; the rest of the
  // string is still put, on the new row.
  uint16_t stack[kTableSize + 1];
  int32_t depth = 0;
  if (with_extra) stack[depth++] = extra;
  uint16_t cur = code;
  for (int32_t i = 0; i < length; ++i) {
    stack[depth++] = t.suffix[cur];
    cur = t.prefix[cur];
  }
  while (depth > 0) out.Put(stack[--depth]);
}

template <typename Form>
void Decode(FileBytes& file, const ImagePlacement& placement, int minimum_code_size) {
  RowWriter<Form> out(placement);
  CodeReader reader(file);
  auto table = std::make_unique<StringTable>();

  const int n = minimum_code_size;
  const uint16_t clear = static_cast<uint16_t>(1u << n);
  const uint16_t end = static_cast<uint16_t>(clear + 1);
  const uint16_t first_free = static_cast<uint16_t>(clear + 2);
  for (uint16_t root = 0; root < clear; ++root) {
    table->suffix[root] = root;
    table->first[root] = root;
    table->length[root] = 1;
  }

  uint16_t next_free = first_free;
  int size = n + 1;
  uint32_t mask = (1u << size) - 1;
  uint16_t old_code = 0;
  uint16_t first_pixel = 0;
  // The first code of the data, and the first after each clear code, starts afresh: it
  // must be a root and adds no entry. A file that leaves out the opening clear code is
  // read as if it were there.
  bool fresh = true;

  uint16_t code = 0;
  while (reader.Read(size, code)) {
    if (code == end) break;
    if (code == clear) {
      // Clear codes that follow each other count as one.
      next_free = first_free;
      size = n + 1;
      mask = (1u << size) - 1;
      fresh = true;
      continue;
    }
    if (fresh) {
      // A string that does not start at a root would lead into entries of the table that
      // no longer belong to it: the data is broken and decoding stops here. With this rule
      // every entry's prefix is a root or an older entry made since the last clear, so
      // every prefix chain reaches a root within 4095 steps.
      if (code >= clear) break;
      old_code = first_pixel = code;
      fresh = false;
      out.Put(code);
      if (out.done()) break;
      continue;
    }
    // A code beyond the next free entry cannot be decoded: stop, keeping what is drawn.
    if (code > next_free) break;

    // The code not yet in the table is the last string plus its own first pixel.
    const bool unknown = code == next_free;
    const uint16_t base = unknown ? old_code : code;
    const uint16_t extra = first_pixel;
    first_pixel = table->first[base];
    PutString(out, *table, base, table->length[base], unknown, extra);

    if (next_free < kTableSize) {
      table->prefix[next_free] = old_code;
      table->suffix[next_free] = first_pixel;
      table->first[next_free] = table->first[old_code];
      table->length[next_free] = static_cast<uint16_t>(table->length[old_code] + 1);
      ++next_free;
      if (next_free > mask && size < kMaxCodeSize) {
        ++size;
        mask = 2 * mask + 1;
      }
    }
    old_code = code;
    if (out.done()) break;
  }
  out.Finish();
}

}  // namespace

void LoadGif(std::string& name, const int16_t& limit_x, const int16_t& limit_y) {
  if (!EndsWithIgnoringCase(name, ".GIF")) name += ".GIF";
  const int16_t file = OpenForReading(name);
  FileBytes in(file);
  const GifHead head = ReadGifHead(in);
  if (!head.check.details.ok()) {
    if (head.check.at_once) FailAtOnce(head.check.details.error, file);
    FailWith(head.check.details.error, file);
  }

  ImagePlacement placement;
  placement.left = head.left;
  placement.top = head.top;
  placement.width = head.width;
  placement.height = head.height;
  placement.interlaced = head.interlaced;
  placement.limit_x = limit_x;
  placement.limit_y = limit_y;
  const int minimum_code_size = head.minimum_code_size;

  if (head.has_global_table) {
    platform::OutPort(platform::kDacWriteIndex, 0);
    for (uint32_t i = 0; i < 3 * head.entries; ++i)
      platform::OutPort(platform::kDacData, head.global_table[i] / 4);
  }
  // The fill starts at (1, 1), not at (0, 0).
  core::FillBox(1, 1, limit_x, limit_y, head.background);

  // Codes wider than 12 bits do not fit the table, and an image without columns never
  // finishes a row: neither has pixels to draw.
  if (minimum_code_size <= kLargestMinimumCodeSize && placement.width > 0) {
    const ColourKeyOff key_off;
    const core::VideoState& video = core::GetVideoState();
    if (video.BitsPerPixel == 8 && video.BytesPerPixel == 1) {
      Decode<Pixel8>(in, placement, minimum_code_size);
    } else if (video.BitsPerPixel == 15 && video.BytesPerPixel == 2) {
      Decode<Pixel15>(in, placement, minimum_code_size);
    } else if (video.BitsPerPixel == 16 && video.BytesPerPixel == 2) {
      Decode<Pixel16>(in, placement, minimum_code_size);
    } else if (video.BitsPerPixel == 32 && video.BytesPerPixel == 4) {
      Decode<Pixel32>(in, placement, minimum_code_size);
    } else {
      Decode<PixelByPutPixel>(in, placement, minimum_code_size);
    }
  }
  platform::CloseFile(file);
}

}  // namespace imaging
