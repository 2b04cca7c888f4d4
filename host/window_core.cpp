#include "host/detail/window_core.h"

#include <cstring>

#include "platform/keyboard.h"

namespace host {
namespace {

bool SameKind(const DisplayImage& a, const DisplayImage& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

bool SamePalette(const DisplayImage& a, const DisplayImage& b) {
  return std::memcmp(a.palette, b.palette, sizeof a.palette) == 0;
}

uint32_t Pixel(const PixelLayout& layout, uint32_t red, uint32_t green, uint32_t blue) {
  return layout.opaque | red << layout.red_shift | green << layout.green_shift |
         blue << layout.blue_shift;
}

}  // namespace

void ConvertRows(const DisplayImage& image, const PixelLayout& layout, int first, int last,
                 uint32_t* pixels) {
  const size_t width = image.width;
  if (image.bits == 8) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = Pixel(layout, image.palette[i][0], image.palette[i][1], image.palette[i][2]);
    const uint8_t* in = image.pixels.data() + first * width;
    uint32_t* out = pixels + first * width;
    for (size_t i = 0, count = (last - first) * width; i < count; ++i) out[i] = colours[in[i]];
    return;
  }
  // 24 bits: blue, green, red per pixel.
  const uint8_t* in = image.pixels.data() + first * width * 3;
  uint32_t* out = pixels + first * width;
  for (size_t i = 0, count = (last - first) * width; i < count; ++i, in += 3)
    out[i] = Pixel(layout, in[2], in[1], in[0]);
}

std::vector<RowBand> ChangedRows(const DisplayImage& before, const DisplayImage& after,
                                 int gap) {
  std::vector<RowBand> bands;
  const size_t row_bytes = static_cast<size_t>(after.width) * (after.bits / 8);
  const uint8_t* a = before.pixels.data();
  const uint8_t* b = after.pixels.data();
  for (int y = 0; y < after.height; ++y) {
    const size_t at = y * row_bytes;
    if (std::memcmp(a + at, b + at, row_bytes) == 0) continue;
    if (!bands.empty() && y - (bands.back().first + bands.back().count) < gap)
      bands.back().count = y + 1 - bands.back().first;
    else
      bands.push_back({y, 1});
  }
  return bands;
}

void ScaleMap::Make(int picture_w, int picture_h, int w, int h) {
  width = picture_w;
  height = picture_h;
  view_w = w;
  view_h = h;
  columns.resize(w);
  for (int x = 0; x < w; ++x)
    columns[x] = static_cast<int>((2 * int64_t{x} + 1) * picture_w / (2 * int64_t{w}));
  // View row y shows picture row (2y + 1) h' / 2h, which never decreases with y.
  row_start.resize(picture_h + 1);
  int y = 0;
  for (int row = 0; row <= picture_h; ++row) {
    while (y < h && (2 * int64_t{y} + 1) * picture_h / (2 * int64_t{h}) < row) ++y;
    row_start[row] = y;
  }
}

void WindowCore::SetPixelLayout(const PixelLayout& layout) {
  layout_ = layout;
  redraw_ = true;
}

bool WindowCore::PresentDue() {
  changed_ = false;
  if (redraw_) return true;
  CaptureDisplay(next_);
  return !SameKind(next_, shown_) || !SamePalette(next_, shown_) || next_.pixels != shown_.pixels;
}

bool WindowCore::Present() {
  changed_ = false;
  CaptureDisplay(next_);
  const bool whole = redraw_ || !SameKind(next_, shown_);
  redraw_ = false;
  if (next_.width == 0 || next_.height == 0) return false;
  if (whole || !SamePalette(next_, shown_)) {
    // Every row: a new picture, or new colours for all of them.
    bands_.assign(1, RowBand{0, next_.height});
  } else {
    // The same picture as last time (the pause screen shows one picture on four pages, a
    // halted game none that changes) costs nothing: the window keeps it.
    bands_ = ChangedRows(shown_, next_);
    if (bands_.empty()) return false;
  }
  pixels_.resize(static_cast<size_t>(next_.width) * next_.height);
  for (const RowBand& band : bands_)
    ConvertRows(next_, layout_, band.first, band.first + band.count, pixels_.data());
  std::swap(shown_, next_);
  WindowPicture picture;
  picture.pixels = pixels_.data();
  picture.width = shown_.width;
  picture.height = shown_.height;
  picture.bands = &bands_;
  picture.whole = whole;
  Show(picture);
  return true;
}

bool WindowCore::WaitLive(uint32_t tick) {
  Refresh();
  for (;;) {
    // Deliver up to the first key only; what came after it waits for the next poll.
    while (LivePending()) {
      DeliverLive(tick);
      if (platform::KeyPending()) return true;
    }
    // A close that the program answers itself ends its wait.
    if (CheckClosed(tick)) return true;
    CheckSignal(tick);
    WaitForEvents();
    if (CheckClosed(tick)) return true;
    if (redraw_ || changed_) Refresh();
  }
}

}  // namespace host
