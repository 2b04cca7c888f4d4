// Video memory and its 64 KB window at A000h.
#include <cstring>
#include <vector>

#include "platform/detail/devices.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace platform {
namespace {

constexpr uint32_t kWindowBytes = 65536;

struct VideoMemoryState {
  // The adapter's memory followed by one window's worth of scratch, so that a window
  // reaching past the end still has 64 KB behind its pointer.
  std::vector<uint8_t> bytes;
  // Bytes of real video memory (the array minus the scratch).
  uint32_t size = 0;
  // Byte offset of the window into `bytes` (at most `size`).
  uint32_t window_offset = 0;
};

VideoMemoryState& State() {
  static VideoMemoryState& state = *new VideoMemoryState([] {
    VideoMemoryState s;
    s.size = CurrentProfile().memory_bytes;
    s.bytes.assign(static_cast<size_t>(s.size) + kWindowBytes, 0);
    return s;
  }());
  return state;
}

void ClearScratch(VideoMemoryState& s) {
  std::memset(s.bytes.data() + s.size, 0, kWindowBytes);
}

}  // namespace

namespace detail {

void ResetVideoMemory(uint32_t size) {
  VideoMemoryState& s = State();
  s.size = size;
  s.bytes.assign(static_cast<size_t>(size) + kWindowBytes, 0);
  s.window_offset = 0;
}

void ClearVideoMemory() {
  VideoMemoryState& s = State();
  std::memset(s.bytes.data(), 0, s.bytes.size());
}

void PlaceWindow(uint64_t byte_offset) {
  VideoMemoryState& s = State();
  // Only a window that reached past the end can have written into the scratch. Whatever
  // it wrote there is dropped now, so reads there give 0 again. Windows wholly inside
  // video memory (every bank change of an ordinary mode) move without this cost.
  if (static_cast<uint64_t>(s.window_offset) + kWindowBytes > s.size) ClearScratch(s);
  // A window that starts beyond the end shows nothing but scratch.
  s.window_offset = byte_offset < s.size ? static_cast<uint32_t>(byte_offset) : s.size;
}

uint8_t* VideoBytes(uint64_t offset, uint64_t length) {
  VideoMemoryState& s = State();
  if (offset > s.size || length > s.size - offset) return nullptr;
  return s.bytes.data() + offset;
}

}  // namespace detail

uint8_t* Window() {
  VideoMemoryState& s = State();
  return s.bytes.data() + s.window_offset;
}

uint32_t VideoMemorySize() { return State().size; }

const uint8_t* VideoMemory() { return State().bytes.data(); }

}  // namespace platform
