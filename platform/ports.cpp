// The VGA DAC (ports 3C7h, 3C8h, 3C9h) and input status register 1 (port 3DAh).
#include <cstring>

#include "platform/detail/devices.h"
#include "platform/ports.h"

namespace platform {
namespace {

struct DacState {
  // Red, green, blue of the 256 registers, 6 bits each: the stored truth for every view.
  uint8_t registers[256 * 3] = {};
  // Register that the next data write goes to; a uint8_t, so it wraps from 255 to 0.
  uint8_t write_index = 0;
  // Component (0 red, 1 green, 2 blue) that the next data write sets.
  uint8_t write_component = 0;
  // Register that the next data read comes from, wrapping like the write index.
  uint8_t read_index = 0;
  // Component that the next data read returns.
  uint8_t read_component = 0;
  // Whether the last index written was the read index (port 3C7h reads back 3) or the
  // write index (0).
  bool reading = false;
  // Reads of port 3DAh since the reset.
  uint32_t retrace_reads = 0;
};

void FillDefaultPalette(DacState& s);

// The DAC holds the default palette from power-on.
DacState& State() {
  static DacState& state = *new DacState([] {
    DacState s;
    FillDefaultPalette(s);
    return s;
  }());
  return state;
}

void SetRegister(DacState& s, int index, uint8_t r, uint8_t g, uint8_t b) {
  s.registers[index * 3] = r;
  s.registers[index * 3 + 1] = g;
  s.registers[index * 3 + 2] = b;
}

// One of the 24-step hue circles of the default palette, from blue over red, yellow,
// green and cyan back towards blue; `level` holds the five component steps from low to
// high for one intensity and saturation.
void FillHueCircle(DacState& s, int first, const uint8_t (&level)[5]) {
  const uint8_t lo = level[0], hi = level[4];
  int i = first;
  for (int k = 0; k < 4; ++k) SetRegister(s, i++, level[k], lo, hi);   // blue to magenta
  for (int k = 4; k > 0; --k) SetRegister(s, i++, hi, lo, level[k]);   // magenta to red
  for (int k = 0; k < 4; ++k) SetRegister(s, i++, hi, level[k], lo);   // red to yellow
  for (int k = 4; k > 0; --k) SetRegister(s, i++, level[k], hi, lo);   // yellow to green
  for (int k = 0; k < 4; ++k) SetRegister(s, i++, lo, hi, level[k]);   // green to cyan
  for (int k = 4; k > 0; --k) SetRegister(s, i++, lo, level[k], hi);   // cyan to blue
}

void FillDefaultPalette(DacState& s) {
  // The sixteen text colours.
  static const uint8_t kText[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) SetRegister(s, i, kText[i][0], kText[i][1], kText[i][2]);
  // A grey ramp from black to white.
  static const uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                    28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) SetRegister(s, 16 + i, kGrey[i], kGrey[i], kGrey[i]);
  // Nine hue circles: high, medium and low intensity, each at high, medium and low
  // saturation.
  static const uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (int c = 0; c < 9; ++c) FillHueCircle(s, 32 + 24 * c, kLevels[c]);
  // The last eight registers are black.
  for (int i = 248; i < 256; ++i) SetRegister(s, i, 0, 0, 0);
}

}  // namespace

namespace detail {

void ResetDac() {
  DacState& s = State();
  s = DacState{};
  FillDefaultPalette(s);
}

void LoadDefaultPalette() { FillDefaultPalette(State()); }

}  // namespace detail

void OutPort(uint16_t port, uint8_t value) {
  DacState& s = State();
  switch (port) {
    case kDacReadIndex:
      s.read_index = value;
      s.read_component = 0;
      s.reading = true;
      break;
    case kDacWriteIndex:
      s.write_index = value;
      s.write_component = 0;
      s.reading = false;
      break;
    case kDacData:
      // The DAC keeps 6 bits of each component.
      s.registers[s.write_index * 3 + s.write_component] = value & 0x3F;
      if (++s.write_component == 3) {
        s.write_component = 0;
        ++s.write_index;
      }
      break;
    default:
      // Other ports have nothing behind them on this machine.
      break;
  }
}

uint8_t InPort(uint16_t port) {
  DacState& s = State();
  switch (port) {
    case kDacReadIndex:
      return s.reading ? 3 : 0;
    case kDacWriteIndex:
      return s.write_index;
    case kDacData: {
      const uint8_t value = s.registers[s.read_index * 3 + s.read_component];
      if (++s.read_component == 3) {
        s.read_component = 0;
        ++s.read_index;
      }
      return value;
    }
    case kInputStatus1: {
      // There is no beam to follow, so the retrace comes and goes with the reads: two
      // reads outside it, two inside, and so on. Any wait for either edge ends.
      const uint32_t n = s.retrace_reads++;
      const bool retrace = (n / 2) % 2 == 1;
      // Bit 0 (display disabled) is set during the retrace as well.
      return retrace ? 0x09 : 0x00;
    }
    default:
      // An open bus reads all ones.
      return 0xFF;
  }
}

const uint8_t* DacRegisters() { return State().registers; }

uint32_t RetraceReads() { return State().retrace_reads; }

}  // namespace platform
