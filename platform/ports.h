// VGA ports: the DAC (3C7h read index, 3C8h write index, 3C9h data) and input status
// register 1 (3DAh, bit 3 vertical retrace, which alternates on every read pair).
#pragma once

#include <cstdint>

namespace platform {

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// The 256 DAC registers, red, green, blue, 6 bits each: 768 bytes, for hosts and dumps.
const uint8_t* DacRegisters();
// Counts reads of port 3DAh, for tests of the retrace wait.
uint32_t RetraceReads();

}  // namespace platform
