// Video memory, its 64 KB window at A000h, and what the display shows.
#pragma once

#include <cstdint>

namespace platform {

// The 64 KB window at A000h. The pointer stays valid until the window is moved
// (VBE 4F05h) or the mode is set; 65,536 bytes can always be read and written through it.
// Where the window reaches beyond the end of video memory, writes are dropped and reads
// give 0 (the part beyond the end is scratch that every window move clears).
uint8_t* Window();

// The adapter's video memory in bytes, as its profile gives it.
uint32_t VideoMemorySize();
// All of video memory (VideoMemorySize bytes), for the hosts and for tests. Valid until
// the next machine reset.
const uint8_t* VideoMemory();

// What the display shows right now.
struct DisplayInfo {
  bool text_mode = true;         // the 80 x 25 (or 40 x 25) text screen
  uint16_t mode = 3;             // BIOS mode 3 or 13h, or a VBE mode number
  uint16_t width = 0;            // pixels per scan line shown (text modes: columns)
  uint16_t height = 0;           // scan lines shown (text modes: rows)
  uint8_t bits_per_pixel = 0;    // 8, 15, 16, 24 or 32
  uint16_t bytes_per_line = 0;   // distance between scan lines in video memory
  uint32_t start_offset = 0;     // byte of video memory shown at the top left (4F07h)
};
// What the display shows now.
DisplayInfo Display();

// Counts of BIOS calls since the machine reset, for tests.
struct BiosCounters {
  uint32_t set_window = 0;     // VBE 4F05h calls (each window counts)
  uint32_t vbe_mode_sets = 0;  // VBE 4F02h calls
  uint32_t bios_mode_sets = 0; // INT 10h AH = 00h calls
  uint32_t display_start = 0;  // VBE 4F07h calls
  uint32_t last_vbe_modes[4] = {0, 0, 0, 0};  // the last four modes given to 4F02h, newest last
};
// The counts since the last machine reset.
const BiosCounters& Counters();

}  // namespace platform
