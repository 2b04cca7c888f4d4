// blits: sprites and rows drawn over a picture with a transparent colour, and the mouse
// cursor, in every pixel kind; a page for each (space for the next). The cross tests run
// it on other architectures and compare its dumps with this machine's, since the game
// itself draws only in 8 bits: here the keyed block moves of 16- and 32-bit pixels, their
// bank crossings and the cursor's records meet a key whose bytes are not all alike.
#include <cstdint>
#include <vector>

#include "core/core.h"
#include "core/pixel_form.h"
#include "host/program.h"
#include "mouse/mouse.h"
#include "platform/bytes.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "svga/svga.h"

namespace {

constexpr int16_t kDepths[] = {8, 15, 16, 32};
constexpr int16_t kWidth = 640, kHeight = 480;

// A colour of the mode: the palette index in 8 bits, the components otherwise.
int32_t Colour(int16_t depth, int16_t r, int16_t g, int16_t b, int16_t index) {
  return depth == 8 ? index : core::RgbToColor(r, g, b);
}

void DrawKind(int16_t depth) {
  svga::SetVesaMode(kWidth, kHeight, depth);
  core::SetTransparentColor(-1);
  for (int16_t i = 0; i < 16; ++i) {
    core::FillBox(0, static_cast<int16_t>(30 * i), kWidth - 1, static_cast<int16_t>(30 * i + 29),
                  Colour(depth, static_cast<int16_t>(16 * i), static_cast<int16_t>(255 - 16 * i),
                         static_cast<int16_t>(40 * i % 256), static_cast<int16_t>(16 + i)));
  }
  // The source: 3 x 3 cells, every other one in the key colour.
  const int32_t key = Colour(depth, 200, 40, 120, 5);
  for (int16_t cell = 0; cell < 16 * 4; ++cell) {
    const int16_t x = static_cast<int16_t>(3 * (cell % 16)), y = static_cast<int16_t>(3 * (cell / 16));
    const int32_t colour = cell % 2 == 0 ? key
                                         : Colour(depth, static_cast<int16_t>(cell * 4 % 256), 90,
                                                  static_cast<int16_t>(255 - cell), static_cast<int16_t>(cell + 40));
    core::FillBox(x, y, static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2), colour);
  }
  // Sprites of every width that the block moves treat apart, put where rows cross banks.
  std::vector<uint8_t> record(4 + 48 * 12 * 4);
  core::SetTransparentColor(key);
  int16_t n = 0;
  for (int16_t w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48}) {
    core::GetSprite(0, 0, static_cast<int16_t>(w - 1), 11, record.data());
    for (int16_t k = 0; k < 3; ++k, ++n) {
      core::PutSprite(static_cast<int16_t>(60 + (n * 53) % 560), static_cast<int16_t>(20 + (n * 37) % 440),
                      record.data());
    }
  }
  // A row in pixel form, keyed as well, its pixels stored as a program of the library
  // stores them: lowest byte first.
  const core::VideoState& video = core::GetVideoState();
  std::vector<uint8_t> row(static_cast<size_t>(kWidth) * video.BytesPerPixel);
  for (int16_t x = 0; x < kWidth; ++x) {
    const int32_t colour =
        x % 5 == 0 ? key
                   : Colour(depth, x % 256, static_cast<int16_t>(255 - x % 256), 7,
                            static_cast<int16_t>(x % 256));
    const uint32_t pixel = core::pixel::Convert(static_cast<uint32_t>(colour), video.BitsPerPixel);
    uint8_t* at = row.data() + static_cast<size_t>(x) * video.BytesPerPixel;
    if (video.BytesPerPixel == 1) *at = static_cast<uint8_t>(pixel);
    if (video.BytesPerPixel == 2) platform::Store16(at, static_cast<uint16_t>(pixel));
    if (video.BytesPerPixel == 4) platform::Store32(at, pixel);
  }
  for (int16_t y = 100; y < 110; ++y) core::PutRow(y, 3, kWidth - 4, row.data());
  core::SetTransparentColor(-1);
  mouse::MouseSetPosition(301, 207);
  mouse::MouseShow();
}

void Blits() {
  for (int16_t depth : kDepths) {
    DrawKind(depth);
    platform::WaitKey();
    platform::PollKey();
    mouse::MouseHide();
  }
  svga::RestoreTextMode();
  platform::EndProgram();
}

}  // namespace

int main(int argc, char** argv) {
  host::Program program;
  program.info.name = "blits";
  program.info.summary = "Keyed sprites and rows and the mouse cursor in every pixel kind.";
  program.main = Blits;
  return host::RunMain(argc, argv, program);
}
