/// \file
/// The video BIOS and the VBE BIOS above it: what the display shows, the counts of its
/// calls, and where the fields of the VBE information blocks lie.
#pragma once

#include <cstdint>

namespace platform {

/// Where the fields of the VBE controller information (4F00h) lie, in bytes from the start
/// of its block.
namespace controller_info {
inline constexpr int kSignature = 0x00;            ///< "VESA"
inline constexpr int kVersion = 0x04;              ///< BCD: 0200h for VBE 2.0
inline constexpr int kOemString = 0x06;            ///< far pointer to the adapter's name
inline constexpr int kCapabilities = 0x0A;         ///< 32 bits; 0: a fixed 6-bit DAC
inline constexpr int kModeList = 0x0E;             ///< far pointer to the modes, FFFFh ends them
inline constexpr int kTotalMemory = 0x12;          ///< video memory in 64 KB blocks
inline constexpr int kOemSoftwareRevision = 0x14;  ///< VBE 2.0 on: BCD
inline constexpr int kOemVendorName = 0x16;        ///< VBE 2.0 on: far pointer to the vendor
inline constexpr int kOemProductName = 0x1A;       ///< VBE 2.0 on: far pointer to the product
inline constexpr int kOemProductRevision = 0x1E;   ///< VBE 2.0 on: far pointer to its revision
}  // namespace controller_info

/// Where the fields of the VBE mode information (4F01h) lie, in bytes from the start of its
/// block.
namespace mode_info {
inline constexpr int kModeAttributes = 0x00;         ///< 16 bits; bit 0: the mode is supported
inline constexpr int kWinAAttributes = 0x02;         ///< window A: bit 0 exists, 1 read, 2 write
inline constexpr int kWinBAttributes = 0x03;         ///< window B, the same bits
inline constexpr int kWinGranularity = 0x04;         ///< 16 bits: the steps of a window, in KB
inline constexpr int kWinSize = 0x06;                ///< 16 bits: a window's size in KB
inline constexpr int kWinASegment = 0x08;            ///< 16 bits: window A's segment
inline constexpr int kWinBSegment = 0x0A;            ///< 16 bits: window B's segment
inline constexpr int kWinFuncPtr = 0x0C;             ///< far pointer to the window function
inline constexpr int kBytesPerScanLine = 0x10;       ///< 16 bits
inline constexpr int kXResolution = 0x12;            ///< 16 bits: pixels across
inline constexpr int kYResolution = 0x14;            ///< 16 bits: scan lines
inline constexpr int kXCharSize = 0x16;              ///< the teletype's character width
inline constexpr int kYCharSize = 0x17;              ///< the teletype's character height
inline constexpr int kNumberOfPlanes = 0x18;         ///< memory planes
inline constexpr int kBitsPerPixel = 0x19;           ///< 8, 15, 16, 24 or 32
inline constexpr int kNumberOfBanks = 0x1A;          ///< banks of scan lines
inline constexpr int kMemoryModel = 0x1B;            ///< 3 planar, 4 packed pixel, 6 direct colour
inline constexpr int kBankSize = 0x1C;               ///< a bank's size in KB
inline constexpr int kNumberOfImagePages = 0x1D;     ///< pages that fit beyond the first
inline constexpr int kReserved = 0x1E;               ///< 1 from VBE 1.2 on
inline constexpr int kRedMaskSize = 0x1F;            ///< direct colour: bits of red
inline constexpr int kRedFieldPosition = 0x20;       ///< its lowest bit in the pixel
inline constexpr int kGreenMaskSize = 0x21;          ///< bits of green
inline constexpr int kGreenFieldPosition = 0x22;     ///< its lowest bit
inline constexpr int kBlueMaskSize = 0x23;           ///< bits of blue
inline constexpr int kBlueFieldPosition = 0x24;      ///< its lowest bit
inline constexpr int kReservedMaskSize = 0x25;       ///< the unused bits above the colours
inline constexpr int kReservedFieldPosition = 0x26;  ///< their lowest bit
}  // namespace mode_info

/// What the display shows right now.
struct DisplayInfo {
  bool text_mode = true;        ///< the 80 x 25 (or 40 x 25) text screen
  uint16_t mode = 3;            ///< BIOS mode 3 or 13h, or a VBE mode number
  uint16_t width = 0;           ///< pixels per scan line shown (text modes: columns)
  uint16_t height = 0;          ///< scan lines shown (text modes: rows)
  uint8_t bits_per_pixel = 0;   ///< 8, 15, 16, 24 or 32
  uint16_t bytes_per_line = 0;  ///< distance between scan lines in video memory
  uint32_t start_offset = 0;    ///< byte of video memory shown at the top left (4F07h)
};
/// What the display shows now.
DisplayInfo Display();

/// Counts of BIOS calls since the machine reset, for tests.
struct BiosCounters {
  uint32_t set_window = 0;                    ///< VBE 4F05h calls (each window counts)
  uint32_t vbe_mode_sets = 0;                 ///< VBE 4F02h calls
  uint32_t bios_mode_sets = 0;                ///< INT 10h AH = 00h calls
  uint32_t display_start = 0;                 ///< VBE 4F07h calls
  uint32_t last_vbe_modes[4] = {0, 0, 0, 0};  ///< the last four modes given to 4F02h, newest last
};
/// The counts since the last machine reset.
const BiosCounters& Counters();

}  // namespace platform
