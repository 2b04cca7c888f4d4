/// \file
/// VGA ports: the DAC (3C7h read index, 3C8h write index, 3C9h data) and input status
/// register 1 (3DAh, bit 3 vertical retrace, which alternates on every read pair).
#pragma once

#include <cstdint>

namespace platform {

///@{
/// The ports by name.
inline constexpr uint16_t kDacReadIndex = 0x3C7;   ///< DAC register to read
inline constexpr uint16_t kDacWriteIndex = 0x3C8;  ///< DAC register to write
inline constexpr uint16_t kDacData = 0x3C9;        ///< the next component, read or written
inline constexpr uint16_t kInputStatus1 = 0x3DA;   ///< bit 3: vertical retrace
///@}

/// Writes a byte to an I/O port: 3C7h sets the DAC register to read, 3C8h the one to write
/// (from its first component), 3C9h writes the next component (red, green, blue; the top
/// two bits are dropped), moving to the next register after blue and from 255 to 0.
/// Other ports have nothing behind them: the write is ignored.
void OutPort(uint16_t port, uint8_t value);
/// Reads a byte from an I/O port: 3C9h gives the next component of the DAC register set by
/// 3C7h, 3DAh the input status (bit 3 set during the vertical retrace), 3C8h the write
/// index, 3C7h 3 after a read index was set and 0 after a write index. Other ports read
/// FFh, as an open bus does. The retrace bit comes and goes every two reads, so a wait for
/// either edge of the retrace ends at once.
uint8_t InPort(uint16_t port);

/// The 256 DAC registers, red, green, blue, 6 bits each: 768 bytes, for hosts and dumps.
const uint8_t* DacRegisters();
/// Counts reads of port 3DAh, for tests of the retrace wait.
uint32_t RetraceReads();

}  // namespace platform
