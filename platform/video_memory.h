/// \file
/// Video memory and its 64 KB window at A000h.
#pragma once

#include <cstdint>

namespace platform {

/// The 64 KB window at A000h. The pointer stays valid until the window is moved
/// (VBE 4F05h) or the mode is set; 65,536 bytes can always be read and written through it.
/// Where the window reaches beyond the end of video memory, writes are dropped and reads
/// give 0 (the part beyond the end is scratch that every window move clears).
uint8_t* Window();

/// The adapter's video memory in bytes, as its profile gives it.
uint32_t VideoMemorySize();
/// All of video memory (VideoMemorySize bytes), for the hosts and for tests. Valid until
/// the next machine reset.
const uint8_t* VideoMemory();

}  // namespace platform
