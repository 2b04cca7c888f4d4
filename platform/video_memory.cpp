// Video memory and its 64 KB window at A000h.
//
// The memory comes zeroed from the system (in huge pages where it has them), so a machine
// reset costs no pass over megabytes the program may never touch. Every write into video memory goes through the
// window or through VideoBytes, so the part that can hold anything but 0 is known: the
// span of every window position and every VideoBytes range since the last clear. A mode
// set clears only that span, which leaves the same all-zero memory as clearing it whole.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/detail/devices.h"
#include "platform/machine.h"
#include "platform/video_memory.h"

namespace platform {
namespace {

constexpr uint32_t kWindowBytes = 65536;

// Gives the block back to the system; `size` is the block's size in bytes.
struct FreeBytes {
  size_t size = 0;
  void operator()(uint8_t* bytes) const { detail::FreeZeroedBlock(bytes, size); }
};

struct VideoMemoryState {
  // The adapter's memory followed by one window's worth of scratch, so that a window
  // reaching past the end still has 64 KB behind its pointer.
  std::unique_ptr<uint8_t[], FreeBytes> bytes;
  // Bytes of real video memory (the array minus the scratch).
  uint32_t size = 0;
  // Byte offset of the window into `bytes` (at most `size`).
  uint32_t window_offset = 0;
  // Bytes [written_from, written_to) of `bytes` may differ from 0; all others are 0.
  uint64_t written_from = 0;
  uint64_t written_to = 0;
};

// Zeroed memory for `size` bytes of video memory and the scratch behind it.
std::unique_ptr<uint8_t[], FreeBytes> ZeroedBytes(uint32_t size) {
  const size_t bytes = static_cast<size_t>(size) + kWindowBytes;
  return std::unique_ptr<uint8_t[], FreeBytes>(detail::AllocateZeroedBlock(bytes),
                                               FreeBytes{bytes});
}

// Notes that bytes [from, from + length) of the array may be written from now on.
void MayWrite(VideoMemoryState& s, uint64_t from, uint64_t length) {
  if (s.written_from == s.written_to) {
    s.written_from = from;
    s.written_to = from + length;
    return;
  }
  s.written_from = std::min(s.written_from, from);
  s.written_to = std::max(s.written_to, from + length);
}

// The window, wherever it stands, can be written through.
void Fresh(VideoMemoryState& s) {
  s.written_from = s.written_to = 0;
  MayWrite(s, s.window_offset, kWindowBytes);
}

VideoMemoryState& State() {
  static VideoMemoryState& state = *new VideoMemoryState([] {
    VideoMemoryState s;
    s.size = CurrentProfile().memory_bytes;
    s.bytes = ZeroedBytes(s.size);
    Fresh(s);
    return s;
  }());
  return state;
}

void ClearScratch(VideoMemoryState& s) {
  std::memset(s.bytes.get() + s.size, 0, kWindowBytes);
}

}  // namespace

namespace detail {

void ResetVideoMemory(uint32_t size) {
  VideoMemoryState& s = State();
  s.bytes.reset();
  s.bytes = ZeroedBytes(size);
  s.size = size;
  s.window_offset = 0;
  Fresh(s);
}

void ClearVideoMemory() {
  VideoMemoryState& s = State();
  std::memset(s.bytes.get() + s.written_from, 0, s.written_to - s.written_from);
  Fresh(s);
}

void PlaceWindow(uint64_t byte_offset) {
  VideoMemoryState& s = State();
  // Only a window that reached past the end can have written into the scratch. Whatever
  // it wrote there is dropped now, so reads there give 0 again. Windows wholly inside
  // video memory (every bank change of an ordinary mode) move without this cost.
  if (static_cast<uint64_t>(s.window_offset) + kWindowBytes > s.size) ClearScratch(s);
  // A window that starts beyond the end shows nothing but scratch.
  s.window_offset = byte_offset < s.size ? static_cast<uint32_t>(byte_offset) : s.size;
  MayWrite(s, s.window_offset, kWindowBytes);
}

uint8_t* VideoBytes(uint64_t offset, uint64_t length) {
  VideoMemoryState& s = State();
  if (offset > s.size || length > s.size - offset) return nullptr;
  MayWrite(s, offset, length);
  return s.bytes.get() + offset;
}

}  // namespace detail

uint8_t* Window() {
  VideoMemoryState& s = State();
  return s.bytes.get() + s.window_offset;
}

uint32_t VideoMemorySize() { return State().size; }

const uint8_t* VideoMemory() { return State().bytes.get(); }

}  // namespace platform
