/// \file
/// The software-interrupt call with its ten-word register record, and real-mode addresses
/// for host buffers.
#pragma once

#include <cstdint>

namespace platform {

/// AX, BX, CX, DX, BP, SI, DI, FLAGS, DS, ES, in this order.
struct Registers {
  ///@{
  /// The registers, each as a signed 16-bit word.
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
  ///@}
};

/// Loads the registers from `in` (DS and ES only where they are not -1), raises interrupt
/// `number` (10h video BIOS and VBE, 21h DOS, 33h mouse driver) and stores all ten
/// registers into `out`. A number above 255 raises nothing and sets out.ax to -1.
/// An interrupt that the machine does not emulate changes no register.
void CallInterrupt(int16_t number, const Registers& in, Registers& out);

/// A real-mode segment:offset address. Segment 0 stands for no buffer.
struct FarPtr {
  uint16_t segment = 0;  ///< the segment; 0 for none
  uint16_t offset = 0;   ///< the offset within it
};

/// Host memory is not real-mode memory, so a buffer that an interrupt reads or writes is
/// pinned first: it gets a segment of its own (offset 0) for as long as it stays pinned.
/// Buffers are at most 65,536 bytes, as a real-mode segment is: only the first 65,536 bytes
/// of a longer one can be reached. Up to 64 buffers can be pinned at once; a null `data`,
/// or a 65th buffer, gets segment 0, which reaches nothing (interrupts given it leave
/// memory alone).
FarPtr PinBuffer(void* data, uint32_t size);
/// Unpins the buffer at that address, whose segment then reaches nothing; any other address
/// is ignored.
void UnpinBuffer(FarPtr address);

/// Pins a buffer for the lifetime of the object (see PinBuffer).
class PinnedBuffer {
 public:
  /// Pins `size` bytes at `data`, as PinBuffer does.
  PinnedBuffer(void* data, uint32_t size) : address_(PinBuffer(data, size)) {}
  ~PinnedBuffer() { UnpinBuffer(address_); }
  PinnedBuffer(const PinnedBuffer&) = delete;
  PinnedBuffer& operator=(const PinnedBuffer&) = delete;
  /// The buffer's real-mode address.
  FarPtr address() const { return address_; }
  ///@{
  /// Its segment and offset, as register values.
  int16_t segment() const { return static_cast<int16_t>(address_.segment); }
  int16_t offset() const { return static_cast<int16_t>(address_.offset); }
  ///@}

 private:
  FarPtr address_;
};

/// The host memory behind segment:offset, when `length` bytes from there lie inside one
/// pinned buffer or inside the ROM (the BIOS fonts); nullptr otherwise.
uint8_t* ResolveFar(uint16_t segment, uint16_t offset, uint32_t length);

/// The mouse driver calls its user event handler with BX = buttons, CX = x, DX = y.
using MouseHandler = void (*)(uint16_t buttons, uint16_t x, uint16_t y);
/// A far code address for a handler, to pass in ES:DX to mouse function 0Ch; the same
/// handler always gets the same address. nullptr, or a 65th handler, gets segment 0, which
/// the driver takes as no handler.
FarPtr CodeAddress(MouseHandler handler);

}  // namespace platform
