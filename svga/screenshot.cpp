// The screenshot writer: the active page as an uncompressed BMP file, 8 bits per pixel with
// the DAC's palette in palette modes, 24 bits per pixel in the direct-colour modes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "svga/svga.h"

namespace svga {
namespace {

constexpr uint32_t kHeaderBytes = 54;
constexpr uint32_t kPaletteBytes = 1024;
// Where the writer's file statements stand, for the run-time error report of a file that
// cannot be opened or written.
constexpr uint32_t kOpenShotAddress = 0x0002'0312;
constexpr uint32_t kWriteHeaderAddress = 0x0002'0340;
constexpr uint32_t kWritePaletteAddress = 0x0002'03F6;

// 4.05 as the single-precision number it was stored as (4.050000190734863). The product is
// formed in double precision, so components of 10, 30 and 50 land just above a half and
// round up; the exact decimal 4.05 would round them down.
constexpr float kDacScale = 4.05f;

// One 6-bit DAC component widened to a byte: the nearest whole number to c x 4.05, ties
// to even.
uint8_t WidenDacComponent(uint8_t component) {
  const double value = static_cast<double>(component) * static_cast<double>(kDacScale);
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole >= 255.0 ? 255 : static_cast<uint8_t>(whole);
}

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

// DOS function 40h through the layer's shared register records. A count of 0 cuts the file
// at the handle's position. False when DOS reports a failure (carry set) or took fewer
// bytes than asked.
bool DosWrite(int16_t handle, const platform::PinnedBuffer& buffer, uint32_t count) {
  detail::RegisterPair regs = detail::SharedRegisters();
  regs.in = platform::Registers{};
  regs.in.ax = 0x4000;
  regs.in.bx = handle;
  regs.in.cx = static_cast<int16_t>(static_cast<uint16_t>(count));
  regs.in.dx = buffer.offset();
  regs.in.ds = buffer.segment();
  regs.in.es = -1;
  platform::CallInterrupt(0x21, regs.in, regs.out);
  return (regs.out.flags & 0x0001) == 0 &&  // the carry flag
         static_cast<uint16_t>(regs.out.ax) == static_cast<uint16_t>(count);
}

}  // namespace

void SaveScreenBmp(std::string& name) {
  const int16_t kind = GetPixelKind();
  const bool palette_mode = kind == 0;
  const uint32_t width = ScreenWidth() > 0 ? static_cast<uint32_t>(ScreenWidth()) : 0;
  const int16_t rows = core::GetScreenHeight();
  const uint32_t data_offset = palette_mode ? kHeaderBytes + kPaletteBytes : kHeaderBytes;

  // A file row holds the visible pixels only, padded to a multiple of 4 bytes as the format
  // requires. For every mode whose scan line holds exactly its visible pixels and whose
  // width is a multiple of 4 this is the scan line times 1 (8-bit), 1.5 (15- and 16-bit) or
  // 0.75 (32-bit); it also keeps the rows readable when a scan line is longer than its
  // pixels or the width is odd.
  const uint32_t pixel_bytes = palette_mode ? width : 3 * width;
  const uint32_t row_length = (pixel_bytes + 3) & ~3u;
  const uint32_t data_size = row_length * static_cast<uint32_t>(rows > 0 ? rows : 0);

  uint8_t header[kHeaderBytes] = {};
  header[0] = 'B';
  header[1] = 'M';
  Put32(header + 2, data_offset + data_size);
  Put32(header + 10, data_offset);
  Put32(header + 14, 40);
  Put32(header + 18, static_cast<uint32_t>(static_cast<int32_t>(ScreenWidth())));
  Put32(header + 22, static_cast<uint32_t>(static_cast<int32_t>(ScreenHeight())));
  Put16(header + 26, 1);
  Put16(header + 28, palette_mode ? 8 : 24);
  Put32(header + 34, data_size);

  if (name.empty()) return;
  if (name.find('.') == std::string::npos) {
    name.erase(name.find_last_not_of(' ') + 1);
    name += ".bmp";
  }

  // A file that cannot be opened or written is a run-time error that the writer does not
  // handle: it ends the program with the report. What was written of the picture is
  // removed first: a short picture is no picture.
  uint32_t address = kOpenShotAddress;
  const int16_t number = platform::FreeFile();
  try {
    platform::OpenBinary(name, number);
    address = kWriteHeaderAddress;
    platform::PutBytes(number, 1, header, kHeaderBytes);
  } catch (const platform::RunErrorRaised& raised) {
    platform::DiscardFile(number);
    platform::ReportUnhandledError(raised.error, "SVGA", address);
  }

  if (palette_mode) {
    uint8_t palette[kPaletteBytes];
    for (int i = 0; i < 256; ++i) {
      platform::OutPort(platform::kDacReadIndex, static_cast<uint8_t>(i));
      const uint8_t red = platform::InPort(platform::kDacData);
      const uint8_t green = platform::InPort(platform::kDacData);
      const uint8_t blue = platform::InPort(platform::kDacData);
      palette[4 * i + 0] = WidenDacComponent(blue);
      palette[4 * i + 1] = WidenDacComponent(green);
      palette[4 * i + 2] = WidenDacComponent(red);
      palette[4 * i + 3] = 0;
    }
    try {
      platform::PutBytes(number, palette, kPaletteBytes);
    } catch (const platform::RunErrorRaised& raised) {
      platform::DiscardFile(number);
      platform::ReportUnhandledError(raised.error, "SVGA", kWritePaletteAddress);
    }
  }
  // The rows go out through the DOS handle, which must stand behind what was written.
  platform::Seek(number, static_cast<int32_t>(data_offset) + 1);
  const int16_t handle = platform::FileHandle(number);

  // The screen row has room for 4 bytes per pixel whatever the core's pixel size, and in
  // palette modes it is written as it is, so it also covers the padded file row. Bytes that
  // GetRow does not reach stay zero and make the padding.
  std::vector<uint8_t> screen_row(std::max({4 * width, row_length, 4u}), 0);
  std::vector<uint8_t> file_row(std::max(row_length, 4u), 0);
  std::vector<uint8_t>& written = palette_mode ? screen_row : file_row;
  platform::PinnedBuffer pinned(written.data(), static_cast<uint32_t>(written.size()));

  // The rows go out as the writer always wrote them, with no word on the screen about a
  // failed DOS write; but a picture cut short (a full disk) is removed, and the terminal
  // says so (the run then ends with exit code 1).
  bool written_whole = true;
  const int16_t last_column = static_cast<int16_t>(width - 1);
  for (int32_t y = rows - 1; y >= 0 && width > 0 && written_whole; --y) {
    core::GetRow(static_cast<int16_t>(y), 0, last_column, screen_row.data());
    const uint8_t* in = screen_row.data();
    uint8_t* out = file_row.data();
    // Each 5- or 6-bit component moves to the top of its byte; the low bits stay zero, so
    // white is F8h, FCh, F8h rather than FFh.
    switch (kind) {
      case 1:
        for (uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
          const uint32_t p = in[0] | (in[1] << 8);
          out[0] = static_cast<uint8_t>((p & 0x001F) * 8);
          out[1] = static_cast<uint8_t>((p & 0x03E0) / 4);
          out[2] = static_cast<uint8_t>((p & 0x7C00) / 128);
        }
        break;
      case 2:
        for (uint32_t x = 0; x < width; ++x, in += 2, out += 3) {
          const uint32_t p = in[0] | (in[1] << 8);
          out[0] = static_cast<uint8_t>((p & 0x001F) * 8);
          out[1] = static_cast<uint8_t>((p & 0x07E0) / 8);
          out[2] = static_cast<uint8_t>((p & 0xF800) / 256);
        }
        break;
      case 3:
        // Blue, green and red are the first three bytes of a pixel in memory order.
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
        break;
      default:
        break;
    }
    written_whole = DosWrite(handle, pinned, row_length);
  }
  // Nothing of a longer file of the same name may remain behind the new picture.
  if (written_whole) written_whole = DosWrite(handle, pinned, 0);
  if (written_whole && platform::KeepFile(number)) return;
  const std::string reason = platform::FileFailureReason();
  if (!written_whole) platform::DiscardFile(number);
  platform::ReportOutputFailure(
      name, (reason.empty() ? std::string("cannot be written") : reason) +
                "; the picture is not saved");
}

}  // namespace svga
