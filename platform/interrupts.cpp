// The software-interrupt call, pinned host buffers and their real-mode addresses, and
// code addresses for the mouse event handler.
#include <vector>

#include "platform/detail/devices.h"
#include "platform/interrupts.h"
#include "platform/video_memory.h"

namespace platform {
namespace {

// Pinned buffers get segments 2000h, 2100h, ... 5F00h: below video memory at A000h,
// below the ROM at C000h, and never 0, which stands for "no buffer".
constexpr uint16_t kFirstPinSegment = 0x2000;
constexpr uint16_t kPinSegmentStep = 0x0100;
constexpr int kPinSlots = 64;
constexpr uint32_t kSegmentBytes = 65536;
// Handlers live in the program's code segment, 16 bytes apart.
constexpr uint16_t kCodeSegment = 0x1000;
constexpr int kCodeSlots = 64;
// The program's own data segment, which DS and ES keep when the record holds -1.
constexpr int16_t kDataSegment = 0x1800;

struct Pin {
  uint8_t* data = nullptr;  // the host buffer, nullptr while the slot is free
  uint32_t size = 0;        // bytes reachable from offset 0
};

struct InterruptState {
  // Pinned buffers, slot i at segment kFirstPinSegment + i * kPinSegmentStep.
  Pin pins[kPinSlots];
  // Event handlers that have a code address, slot i at offset 16 * (i + 1).
  MouseHandler handlers[kCodeSlots] = {};
};

InterruptState& State() {
  static InterruptState& state = *new InterruptState();
  return state;
}

int SlotOf(uint16_t segment) {
  if (segment < kFirstPinSegment || (segment - kFirstPinSegment) % kPinSegmentStep != 0) {
    return -1;
  }
  const int slot = (segment - kFirstPinSegment) / kPinSegmentStep;
  return slot < kPinSlots ? slot : -1;
}

uint8_t* ResolvePinned(uint16_t segment, uint16_t offset, uint32_t length) {
  const int slot = SlotOf(segment);
  if (slot < 0) return nullptr;
  const Pin& pin = State().pins[slot];
  if (pin.data == nullptr || uint64_t{offset} + length > pin.size) return nullptr;
  return pin.data + offset;
}

}  // namespace

// Pins survive a machine reset: they belong to the buffers of the program, which unpin
// them themselves, not to the machine.
namespace detail {

uint8_t* ResolveWritable(uint16_t segment, uint16_t offset, uint32_t length) {
  if (segment == kVideoSegment) {
    // The window always has 64 KB behind it.
    if (uint64_t{offset} + length > kSegmentBytes) return nullptr;
    return Window() + offset;
  }
  return ResolvePinned(segment, offset, length);
}

MouseHandler HandlerAt(uint16_t segment, uint16_t offset) {
  if (segment != kCodeSegment || offset % 16 != 0 || offset == 0) return nullptr;
  const int slot = offset / 16 - 1;
  return slot < kCodeSlots ? State().handlers[slot] : nullptr;
}

}  // namespace detail

void CallInterrupt(int16_t number, const Registers& in, Registers& out) {
  // Every bank change of the drawing routines is two window calls, so they skip the
  // general dispatch and its copies of the whole record.
  if (number == 0x10 && in.ax == 0x4F05) {
    detail::WindowInterrupt(in, out, kDataSegment);
    return;
  }
  // The number is a 16-bit integer; negative ones are above 255 as an unsigned word.
  if (number < 0 || number > 255) {
    out.ax = -1;
    return;
  }
  Registers r = in;
  if (in.ds == -1) r.ds = kDataSegment;
  if (in.es == -1) r.es = kDataSegment;
  switch (number) {
    case 0x10:
      detail::VideoInterrupt(r);
      break;
    case 0x21:
      detail::DosInterrupt(r);
      break;
    case 0x33:
      detail::MouseInterrupt(r);
      break;
    default:
      break;
  }
  out = r;
}

FarPtr PinBuffer(void* data, uint32_t size) {
  if (data == nullptr) return FarPtr{};
  InterruptState& s = State();
  for (int i = 0; i < kPinSlots; ++i) {
    if (s.pins[i].data != nullptr) continue;
    s.pins[i].data = static_cast<uint8_t*>(data);
    // A segment reaches 64 KB; anything beyond is out of reach, as on the real machine.
    s.pins[i].size = size < kSegmentBytes ? size : kSegmentBytes;
    return FarPtr{static_cast<uint16_t>(kFirstPinSegment + i * kPinSegmentStep), 0};
  }
  // No slot left: segment 0 resolves to nothing, so interrupts leave memory alone.
  return FarPtr{};
}

void UnpinBuffer(FarPtr address) {
  const int slot = SlotOf(address.segment);
  if (slot >= 0) State().pins[slot] = Pin{};
}

uint8_t* ResolveFar(uint16_t segment, uint16_t offset, uint32_t length) {
  if (segment == detail::kRomSegment) return detail::RomBytes(offset, length);
  return detail::ResolveWritable(segment, offset, length);
}

FarPtr CodeAddress(MouseHandler handler) {
  if (handler == nullptr) return FarPtr{};
  InterruptState& s = State();
  for (int i = 0; i < kCodeSlots; ++i) {
    if (s.handlers[i] == handler || s.handlers[i] == nullptr) {
      s.handlers[i] = handler;
      return FarPtr{kCodeSegment, static_cast<uint16_t>(16 * (i + 1))};
    }
  }
  return FarPtr{};
}

}  // namespace platform
