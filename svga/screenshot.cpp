// The screenshot writer: the active page as an uncompressed BMP file, 8 bits per pixel with
// the DAC's palette in palette modes, 24 bits per pixel in the direct-colour modes.
#include <algorithm>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/bmp_picture.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "svga/svga.h"

namespace svga {
namespace {

// Where the writer's file statements stand, for the run-time error report of a file that
// cannot be opened or written.
constexpr uint32_t kOpenShotAddress = 0x0002'0312;
constexpr uint32_t kWriteHeaderAddress = 0x0002'0340;
constexpr uint32_t kWritePaletteAddress = 0x0002'03F6;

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

// The bits per stored pixel of a pixel kind: 15, 16 or 32; 8 in palette modes.
int BitsOfKind(int16_t kind) {
  switch (kind) {
    case 1: return 15;
    case 2: return 16;
    case 3: return 32;
    default: return 8;
  }
}

}  // namespace

void SaveScreenBmp(std::string& name) {
  const int16_t kind = GetPixelKind();
  const bool palette_mode = kind == 0;
  const uint32_t width = ScreenWidth() > 0 ? static_cast<uint32_t>(ScreenWidth()) : 0;
  const int16_t rows = core::GetScreenHeight();
  const uint16_t bits = palette_mode ? 8 : 24;
  const uint32_t data_offset = platform::BmpDataOffset(bits);

  // A file row holds the visible pixels only, padded to a multiple of 4 bytes as the format
  // requires. For every mode whose scan line holds exactly its visible pixels and whose
  // width is a multiple of 4 this is the scan line times 1 (8-bit), 1.5 (15- and 16-bit) or
  // 0.75 (32-bit); it also keeps the rows readable when a scan line is longer than its
  // pixels or the width is odd.
  const uint32_t row_length = platform::BmpRowBytes(width, bits);
  const uint32_t data_size = row_length * static_cast<uint32_t>(rows > 0 ? rows : 0);

  uint8_t header[platform::kBmpHeaderBytes];
  platform::PutBmpHeader(header, ScreenWidth(), ScreenHeight(), bits, data_size);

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
    platform::PutBytes(number, 1, header, platform::kBmpHeaderBytes);
  } catch (const platform::RunErrorRaised& raised) {
    platform::DiscardFile(number);
    platform::ReportUnhandledError(raised.error, "SVGA", address);
  }

  if (palette_mode) {
    uint8_t palette[platform::kBmpPaletteBytes];
    for (int i = 0; i < 256; ++i) {
      platform::OutPort(platform::kDacReadIndex, static_cast<uint8_t>(i));
      const uint8_t red = platform::InPort(platform::kDacData);
      const uint8_t green = platform::InPort(platform::kDacData);
      const uint8_t blue = platform::InPort(platform::kDacData);
      palette[4 * i + 0] = platform::WidenDacComponent(blue);
      palette[4 * i + 1] = platform::WidenDacComponent(green);
      palette[4 * i + 2] = platform::WidenDacComponent(red);
      palette[4 * i + 3] = 0;
    }
    try {
      platform::PutBytes(number, palette, platform::kBmpPaletteBytes);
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
    // Palette rows go out as they are; the others are converted to 24 bits.
    if (!palette_mode)
      platform::StoredRowToBgr24(screen_row.data(), file_row.data(), width, BitsOfKind(kind));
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
