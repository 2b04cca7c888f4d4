// Internal to host/, not installed: what the emulated display shows, as a plain picture,
// for the dump, the screenshot key and the window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct DisplayImage {
  uint16_t width = 0, height = 0;
  // 8: `pixels` holds palette indexes; 24: blue, green, red per pixel.
  uint8_t bits = 8;
  // Red, green, blue (8 bits each, widened from the DAC by platform::WidenDacComponent) of
  // the 256 palette entries; used when bits is 8.
  uint8_t palette[256][3] = {};
  // Rows from the top, width x (bits / 8) bytes each, no padding.
  std::vector<uint8_t> pixels;
};

// The visible page through the DAC in 8-bit modes, the pixels converted to 24 bits in 15-,
// 16-, 24- and 32-bit modes, the text screen drawn in the 8 x 16 ROM font in text mode.
DisplayImage CaptureDisplay();
// The same into `image`, reusing its storage (for a host that looks at every frame).
void CaptureDisplay(DisplayImage& image);

// Writes an uncompressed BMP (8 bits with the palette, or 24 bits), rows padded to four
// bytes. With `exclusive` an existing file is left alone and the call fails (EEXIST). On
// failure `error`, when given, gets the errno value, and a regular file that the call
// opened is removed rather than left empty or short.
bool WriteBmp(const std::string& path, const DisplayImage& image, bool exclusive = false,
              int* error = nullptr);

// The first of kardo0000.bmp .. kardo9999.bmp that does not exist in `directory` (a
// dangling link counts as existing). Empty when all do.
std::string NextScreenshotName(const std::string& directory);

// Saves what the display shows as the next free kardoNNNN.bmp in `directory`, never over an
// existing file: only a name that is taken moves on to the next. Returns the name written,
// or empty when nothing could be written; `reason` then says why, in words.
std::string SaveScreenshot(const std::string& directory, std::string* reason = nullptr);

// What the screenshot key does: saves the display in the current folder when a file can be
// created there (tried, not guessed from permissions, which do not bind every user);
// otherwise, with `elsewhere`, in the user's pictures folder, and failing that in $HOME.
// Gives the path written (the bare name in the current folder), or empty when nothing
// could be written. `failures`, when given, gets each folder that could not take the
// picture with the reason ("/home/me: No space left on device; ..."), empty when none.
std::string SaveScreenshotForUser(bool elsewhere, std::string* failures = nullptr);

}  // namespace host
