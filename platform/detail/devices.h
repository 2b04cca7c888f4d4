// How the devices of the emulated PC reach each other. Internal to platform/, not
// installed: only platform/*.cpp include this; the layers above use the public headers.
//
// Each device keeps its state in one struct behind a State() function, made on first use
// and never destroyed, so that static initializers and destructors of other modules may
// call into the machine in any order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/interrupts.h"

namespace platform::detail {

// Large blocks of host memory (large_blocks.cpp).
// `bytes` zero bytes from the system; blocks of a megabyte or more come in huge pages
// where the system has them, so that touching megabytes costs a few page faults instead
// of one per 4 KB. Throws std::bad_alloc when there is no memory.
uint8_t* AllocateZeroedBlock(size_t bytes);
// Gives back a block of `bytes` bytes from AllocateZeroedBlock.
void FreeZeroedBlock(uint8_t* block, size_t bytes);

// Video memory (video_memory.cpp).
// Power-on: `size` bytes of video memory, all 0, the window at offset 0.
void ResetVideoMemory(uint32_t size);
// Sets every byte of video memory to 0 (a mode set without the keep-memory flag).
void ClearVideoMemory();
// Moves the window at A000h to this byte offset of video memory. The part of the window
// beyond the end of video memory falls on scratch, which is cleared on every move.
void PlaceWindow(uint64_t byte_offset);
// The only way into video memory by address: `length` bytes from `offset`, or nullptr when
// any of them lies outside.
uint8_t* VideoBytes(uint64_t offset, uint64_t length);

// The video BIOS and its VBE functions (vbe.cpp).
// Power-on: the ROM built, the 80 x 25 text mode set.
void ResetVideoBios();
// INT 10h with the registers in `r`, which receive the results; an unknown function
// changes nothing.
void VideoInterrupt(Registers& r);
// INT 10h AX = 4F05h (window control), as VideoInterrupt would answer it: `out` receives
// the registers of `in`, DS and ES of -1 taken as `data_segment`, with the results.
// `out` may be `in`.
void WindowInterrupt(const Registers& in, Registers& out, int16_t data_segment);
// Sets a standard BIOS mode (3 text, 13h, 12h) as INT 10h AH = 00h does.
void SetBiosMode(uint8_t mode, bool clear);
// The ROM region at segment C000h: `length` bytes from `offset`, or nullptr.
uint8_t* RomBytes(uint16_t offset, uint32_t length);
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kVideoSegment = 0xA000;

// The VGA DAC and status register (ports.cpp).
// Power-on: the default palette, indexes 0, no retrace reads counted.
void ResetDac();
// The default palette of a mode set: the sixteen text colours, a grey ramp, nine hue
// circles and eight blacks.
void LoadDefaultPalette();

// The keyboard buffer (keyboard.cpp).
// Power-on: no key pending, no poll made.
void ResetKeyboard();

// The mouse driver (mouse_driver.cpp).
// Power-on: the pointer at 0, 0 in the range 0..639, 0..199, no buttons, no handler.
void ResetMouseDriver();
// INT 33h with the registers in `r`, which receive the results; an unknown function
// changes nothing.
void MouseInterrupt(Registers& r);

// The console (console.cpp): the display mode changed, so the screen and cursor start over.
void ResetConsole();
void ConsoleModeChanged();

// DOS files (files.cpp).
// Power-on: every file closed.
void ResetFiles();
// INT 21h with the registers in `r` (functions 3Fh read and 40h write on a file's
// handle); a bad handle or buffer sets the carry flag with an error code in AX.
void DosInterrupt(Registers& r);

// Pinned buffers (interrupts.cpp): like ResolveFar, but only memory that may be written
// (not the ROM).
uint8_t* ResolveWritable(uint16_t segment, uint16_t offset, uint32_t length);
// The handler behind a code address made by CodeAddress, or nullptr.
MouseHandler HandlerAt(uint16_t segment, uint16_t offset);

// The built-in null host (host.cpp): its virtual clock starts over.
void ResetNullHost();

// The carry bit of FLAGS, set by DOS on an error.
constexpr int16_t kCarryFlag = 0x0001;

// A register's bits as unsigned, and the low 16 bits of a value as a register.
inline uint16_t U16(int16_t v) { return static_cast<uint16_t>(v); }
inline int16_t S16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace platform::detail
