#include "host/detail/display_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/detail/places.h"
#include "host/program.h"
#include "platform/bmp_picture.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/real_files.h"
#include "platform/rom_fonts.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"

namespace host {
namespace {

// The sixteen colours of the text screen, as 6-bit DAC values: black, blue, green, cyan,
// red, magenta, brown, light grey, then their bright forms.
constexpr uint8_t kTextColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
// The colour of text on the text screen (light grey on black, as after a mode set).
constexpr uint8_t kTextForeground = 7;

void CaptureText(DisplayImage& image) {
  const platform::TextScreen& text = platform::Text();
  image.width = 640;
  image.height = 400;
  image.bits = 8;
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c)
      image.palette[i][c] = platform::WidenDacComponent(kTextColours[i][c]);
  image.pixels.assign(640u * 400u, 0);
  // A 40-column screen shows its characters twice as wide.
  const int columns = text.columns == 40 ? 40 : 80;
  const int cell_width = 640 / columns;
  const uint8_t* font = platform::RomFont8x16();
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < columns; ++column) {
      const uint8_t code = static_cast<uint8_t>(text.cells[row][column]);
      const uint8_t* glyph = font + code * 16;
      for (int line = 0; line < 16; ++line) {
        uint8_t* out = &image.pixels[(row * 16 + line) * 640u + column * cell_width];
        for (int x = 0; x < cell_width; ++x) {
          const int bit = x * 8 / cell_width;
          if (glyph[line] & (0x80 >> bit)) out[x] = kTextForeground;
        }
      }
    }
  }
}

void CaptureGraphics(const platform::DisplayInfo& display, DisplayImage& image) {
  const uint8_t* memory = platform::VideoMemory();
  const uint64_t size = platform::VideoMemorySize();
  const int bytes_per_pixel = (display.bits_per_pixel + 7) / 8;
  const bool palette = display.bits_per_pixel == 8;
  image.width = display.width;
  image.height = display.height;
  image.bits = palette ? 8 : 24;
  const uint8_t* dac = platform::DacRegisters();
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c)
      image.palette[i][c] = platform::WidenDacComponent(dac[i * 3 + c] & 63);
  const size_t out_row = static_cast<size_t>(image.width) * (image.bits / 8);
  image.pixels.assign(out_row * image.height, 0);
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * bytes_per_pixel);
  for (uint32_t y = 0; y < image.height; ++y) {
    // Copy the row out of video memory first; whatever lies beyond its end reads as 0.
    const uint64_t start = display.start_offset + static_cast<uint64_t>(y) * display.bytes_per_line;
    std::fill(row.begin(), row.end(), 0);
    if (start < size) {
      const uint64_t available = std::min<uint64_t>(row.size(), size - start);
      std::memcpy(row.data(), memory + start, available);
    }
    uint8_t* out = &image.pixels[y * out_row];
    if (bytes_per_pixel == 1)
      std::memcpy(out, row.data(), row.size());
    else
      platform::StoredRowToBgr24(row.data(), out, image.width, display.bits_per_pixel);
  }
}

// Whether the name is taken: by anything, a link that leads nowhere included, since an
// exclusive create fails on that too.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

DisplayImage CaptureDisplay() {
  DisplayImage image;
  CaptureDisplay(image);
  return image;
}

void CaptureDisplay(DisplayImage& image) {
  // Every field is written again; only the pixels' storage is kept.
  std::memset(image.palette, 0, sizeof image.palette);
  const platform::DisplayInfo display = platform::Display();
  if (display.text_mode || display.width == 0 || display.height == 0)
    CaptureText(image);
  else
    CaptureGraphics(display, image);
}

bool WriteBmp(const std::string& path, const DisplayImage& image, bool exclusive, int* error) {
  const bool palette = image.bits == 8;
  const uint32_t row_bytes = static_cast<uint32_t>(image.width) * (palette ? 1 : 3);
  const uint32_t stride = platform::BmpRowBytes(image.width, image.bits);
  const uint32_t data_offset = platform::BmpDataOffset(image.bits);
  const uint32_t data_size = stride * image.height;
  std::vector<uint8_t> file(data_offset + data_size, 0);
  // A positive height: the bottom row comes first.
  platform::PutBmpHeader(file.data(), image.width, image.height, image.bits, data_size);
  if (palette) {
    for (int i = 0; i < 256; ++i) {
      file[platform::kBmpHeaderBytes + 4 * i] = image.palette[i][2];
      file[platform::kBmpHeaderBytes + 4 * i + 1] = image.palette[i][1];
      file[platform::kBmpHeaderBytes + 4 * i + 2] = image.palette[i][0];
    }
  }
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = &image.pixels[static_cast<size_t>(image.height - 1 - y) * row_bytes];
    std::memcpy(&file[data_offset + static_cast<size_t>(y) * stride], row, row_bytes);
  }
  // A name of the program's own (F12's numbered pictures) is made new or not at all: O_EXCL
  // takes no file and follows no link already there. A name the user gave (--dump) is
  // opened as the user named it, a link followed, a device or a pipe written as it is.
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    if (error != nullptr) *error = errno;
    return false;
  }
  bool ok = platform::WriteFully(fd, file.data(), file.size()) == file.size();
  int failure = ok ? 0 : errno;
  // A picture that did not go out whole is no picture: a regular file is removed. A device
  // or a pipe (/dev/full, a FIFO) stays what it was.
  struct stat info {}, named {};
  // Removed only while the name still leads to the file written (nothing took its place).
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                       ::stat(path.c_str(), &named) == 0 && named.st_ino == info.st_ino &&
                       named.st_dev == info.st_dev;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok) return true;
  if (regular) ::unlink(path.c_str());
  if (error != nullptr) *error = failure;
  return false;
}

std::string NextScreenshotName(const std::string& directory) {
  const std::string prefix = directory.empty() ? std::string() : directory + "/";
  for (int n = 0; n < 10000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "kardo%04d.bmp", n);
    if (!Exists(prefix + name)) return name;
  }
  return {};
}

std::string SaveScreenshot(const std::string& directory, std::string* reason) {
  const DisplayImage image = CaptureDisplay();
  const std::string prefix = directory.empty() ? std::string() : directory + "/";
  const auto fail = [reason](const std::string& why) {
    if (reason != nullptr) *reason = why;
    return std::string();
  };
  // Another program may take a name between the look and the write; the exclusive create
  // then fails with EEXIST and the next name is tried. Any other failure (a full disk, a
  // folder that cannot be written) would fail for every name alike.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = NextScreenshotName(directory);
    if (name.empty()) return fail("every name from kardo0000.bmp to kardo9999.bmp is taken");
    int error = 0;
    if (WriteBmp(prefix + name, image, true, &error)) return name;
    if (error != EEXIST) return fail(std::strerror(error));
  }
  return fail("other programs took every name tried");
}

std::string SaveScreenshotForUser(bool elsewhere, std::string* failures) {
  std::string failed;  // each folder that could not take the picture, and why
  const auto note = [&failed](const std::string& folder, const std::string& reason) {
    failed += (failed.empty() ? "" : "; ") + folder + ": " + reason;
  };
  std::string reason;
  std::string saved = SaveScreenshot("", &reason);
  if (saved.empty()) {
    char here[4096];
    note(::getcwd(here, sizeof here) != nullptr ? here : ".", reason);
  }
  if (saved.empty() && elsewhere) {
    std::vector<std::string> folders;
    const std::string pictures = PicturesFolder();
    if (!pictures.empty()) folders.push_back(pictures);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/' && pictures != home) folders.emplace_back(home);
    for (const std::string& folder : folders) {
      const std::string name = SaveScreenshot(folder, &reason);
      if (!name.empty()) {
        // With the system's own separator: a backslash on Windows.
        saved = (std::filesystem::path(folder) / name).string();
        break;
      }
      note(folder, reason);
    }
  }
  if (failures != nullptr) *failures = failed;
  return saved;
}

bool WriteDisplayPicture(const std::string& path, std::string& reason) {
  int failure = 0;
  if (WriteBmp(path, CaptureDisplay(), false, &failure)) return true;
  reason = std::strerror(failure);
  return false;
}

}  // namespace host
