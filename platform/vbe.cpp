// The video BIOS (INT 10h): BIOS mode sets, the ROM fonts, and the VBE functions 4F00h,
// 4F01h, 4F02h, 4F03h, 4F05h and 4F07h over the mode table of the adapter profile.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/detail/devices.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/rom_fonts.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"

namespace platform {
namespace {

using detail::S16;
using detail::U16;
using namespace mode_info;

constexpr int16_t kVbeOk = 0x004F;
constexpr int16_t kVbeFailed = 0x014F;

// Where things lie in the ROM at C000h.
constexpr uint16_t kRomOemString = 0x0100;
constexpr uint16_t kRomVendorName = 0x0140;
constexpr uint16_t kRomProductName = 0x0160;
constexpr uint16_t kRomProductRevision = 0x0180;
constexpr uint16_t kRomFont8x8 = 0x1000;
constexpr uint16_t kRomFont8x14 = 0x1800;
constexpr uint16_t kRomFont8x16 = 0x2600;
constexpr uint16_t kRomModeList = 0x4000;
constexpr uint32_t kRomSize = 0x10000;

// Stores a far pointer to `offset` in the ROM: the offset, then the ROM's segment.
void PutFar(uint8_t* at, uint16_t offset) {
  Store16(at, offset);
  Store16(at + 2, detail::kRomSegment);
}

// The geometry of what the adapter shows.
struct Geometry {
  bool text = true;             // a text mode
  uint16_t mode = 3;            // BIOS mode or VBE mode number
  uint16_t width = 0;           // pixels per line shown
  uint16_t height = 0;          // lines shown
  uint8_t bits_per_pixel = 0;   // 0 in text modes
  uint8_t memory_model = 0;     // as in the mode information block
  uint16_t bytes_per_line = 0;  // distance between lines in video memory
  uint16_t granularity_kb = 64; // unit of window positions
};

struct VideoBiosState {
  // The mode in effect and its geometry.
  Geometry current;
  // Window positions in granularity units: [0] window A (at A000h), [1] window B.
  uint16_t window_position[2] = {0, 0};
  // Display start as last set by 4F07h: first pixel and first scan line.
  uint16_t start_pixel = 0, start_line = 0;
  // Byte of video memory shown at the top left.
  uint32_t start_offset = 0;
  // Calls counted for the tests.
  BiosCounters counters;
  // The ROM at C000h: OEM strings, the three fonts and the VBE mode list.
  std::vector<uint8_t> rom;
};

void BuildRom(VideoBiosState& s);

VideoBiosState& State() {
  static VideoBiosState& state = *new VideoBiosState([] {
    VideoBiosState s;
    BuildRom(s);
    return s;
  }());
  return state;
}

void PutString(std::vector<uint8_t>& rom, uint16_t at, const char* text) {
  std::memcpy(rom.data() + at, text, std::strlen(text) + 1);
}

void BuildRom(VideoBiosState& s) {
  s.rom.assign(kRomSize, 0);
  PutString(s.rom, kRomOemString, "Kardo emulated SVGA");
  PutString(s.rom, kRomVendorName, "Kardo");
  PutString(s.rom, kRomProductName, "Emulated SVGA adapter");
  PutString(s.rom, kRomProductRevision, "1.0");
  std::memcpy(s.rom.data() + kRomFont8x8, RomFont8x8(), 256 * 8);
  std::memcpy(s.rom.data() + kRomFont8x14, RomFont8x14(), 256 * 14);
  std::memcpy(s.rom.data() + kRomFont8x16, RomFont8x16(), 256 * 16);
  // The mode list ends with FFFFh; a table too long for the ROM is cut short.
  const auto& modes = CurrentProfile().modes;
  const size_t room = (kRomSize - kRomModeList) / 2 - 1;
  size_t n = 0;
  for (; n < modes.size() && n < room; ++n) {
    Store16(s.rom.data() + kRomModeList + 2 * n, modes[n].number);
  }
  Store16(s.rom.data() + kRomModeList + 2 * n, 0xFFFF);
}

uint32_t PackedLineBytes(const ModeEntry& m) {
  const uint32_t bits = uint32_t{m.width} * m.bits_per_pixel;
  // A planar mode spreads each pixel over four planes that share one address.
  if (m.memory_model == 3) return (bits / 4 + 7) / 8;
  return uint32_t{m.width} * ((m.bits_per_pixel + 7u) / 8u);
}

uint16_t EntryBytesPerLine(const ModeEntry& m) {
  if (m.bytes_per_line != 0) return m.bytes_per_line;
  return static_cast<uint16_t>(std::min<uint32_t>(PackedLineBytes(m), 0xFFFF));
}

// Whole pages of the mode that fit in video memory.
uint32_t PagesThatFit(const ModeEntry& m) {
  const uint64_t page = uint64_t{EntryBytesPerLine(m)} * m.height;
  if (page == 0) return 0;
  return static_cast<uint32_t>(CurrentProfile().memory_bytes / page);
}

const ModeEntry* FindMode(uint16_t number) {
  for (const ModeEntry& m : CurrentProfile().modes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

// Field sizes and positions of a direct-colour pixel: blue lowest, then green, then red.
void PutColourFields(const ModeEntry& m, uint8_t* b) {
  if (m.red_mask == 0 && m.green_mask == 0 && m.blue_mask == 0) return;
  const int used = m.red_mask + m.green_mask + m.blue_mask;
  b[kRedMaskSize] = m.red_mask;
  b[kRedFieldPosition] = static_cast<uint8_t>(m.blue_mask + m.green_mask);
  b[kGreenMaskSize] = m.green_mask;
  b[kGreenFieldPosition] = m.blue_mask;
  b[kBlueMaskSize] = m.blue_mask;
  b[kBlueFieldPosition] = 0;
  // The pixel takes whole bytes; the bits above the colours are reserved (the top bit
  // of a 15-bit pixel, the top byte of a 32-bit one).
  const int stored = (m.bits_per_pixel + 7) / 8 * 8;
  if (stored > used) {
    b[kReservedMaskSize] = static_cast<uint8_t>(stored - used);
    b[kReservedFieldPosition] = static_cast<uint8_t>(used);
  }
}

void FillModeInfo(const ModeEntry& m, uint8_t* b) {
  std::memset(b, 0, 256);
  const uint32_t fit = PagesThatFit(m);
  // Supported (only when a page fits), optional information present, BIOS teletype
  // output, colour, graphics. There is no linear frame buffer: bit 7 stays clear.
  const uint16_t attributes = static_cast<uint16_t>((fit >= 1 ? 0x01 : 0x00) | 0x1E);
  Store16(b + kModeAttributes, attributes);
  b[kWinAAttributes] = 0x07;  // window A: exists, readable, writable
  b[kWinBAttributes] = 0x00;  // window B: not present
  Store16(b + kWinGranularity, m.granularity_kb);
  Store16(b + kWinSize, 64);
  Store16(b + kWinASegment, detail::kVideoSegment);
  Store16(b + kWinBSegment, 0);
  Store32(b + kWinFuncPtr, 0);  // no far window function: callers use 4F05h
  Store16(b + kBytesPerScanLine, EntryBytesPerLine(m));
  Store16(b + kXResolution, m.width);
  Store16(b + kYResolution, m.height);
  b[kXCharSize] = 8;  // the teletype draws 8 x 8 characters
  b[kYCharSize] = 8;
  b[kNumberOfPlanes] = m.memory_model == 3 ? 4 : 1;
  b[kBitsPerPixel] = m.bits_per_pixel;
  b[kNumberOfBanks] = 1;
  b[kMemoryModel] = m.memory_model;
  b[kBankSize] = 0;
  int32_t pages = m.image_pages >= 0 ? m.image_pages : static_cast<int32_t>(fit) - 1;
  b[kNumberOfImagePages] = static_cast<uint8_t>(std::clamp<int32_t>(pages, 0, 255));
  b[kReserved] = 1;
  PutColourFields(m, b);
}

void Announce() { CurrentHost().DisplayChanged(); }

// What every mode set does after the geometry is known: memory, palette, window and
// display start back to their power-on state, and the console starts over.
void FinishModeSet(VideoBiosState& s, bool clear) {
  if (clear) detail::ClearVideoMemory();
  detail::LoadDefaultPalette();
  s.window_position[0] = s.window_position[1] = 0;
  detail::PlaceWindow(0);
  s.start_pixel = s.start_line = 0;
  s.start_offset = 0;
  detail::ConsoleModeChanged();
  Announce();
}

bool SetMode(VideoBiosState& s, uint16_t mode, bool clear) {
  Geometry g;
  switch (mode) {
    case 0x00:
    case 0x01:
      g.text = true;
      g.width = 40;
      g.height = 25;
      break;
    case 0x02:
    case 0x03:
      g.text = true;
      g.width = 80;
      g.height = 25;
      break;
    case 0x12:
      g.text = false;
      g.width = 640;
      g.height = 480;
      g.bits_per_pixel = 4;
      g.memory_model = 3;
      g.bytes_per_line = 80;
      break;
    case 0x13:
      g.text = false;
      g.width = 320;
      g.height = 200;
      g.bits_per_pixel = 8;
      g.memory_model = 4;
      g.bytes_per_line = 320;
      break;
    default:
      return false;
  }
  g.mode = mode;
  s.current = g;
  FinishModeSet(s, clear);
  return true;
}

bool SetVbeMode(VideoBiosState& s, const ModeEntry& m, bool clear) {
  if (PagesThatFit(m) == 0) return false;
  Geometry g;
  g.text = false;
  g.mode = m.number;
  g.width = m.width;
  g.height = m.height;
  g.bits_per_pixel = m.bits_per_pixel;
  g.memory_model = m.memory_model;
  g.bytes_per_line = EntryBytesPerLine(m);
  g.granularity_kb = m.granularity_kb;
  s.current = g;
  FinishModeSet(s, clear);
  return true;
}

void ControllerInformation(Registers& r) {
  uint8_t* b = detail::ResolveWritable(U16(r.es), U16(r.di), 256);
  if (b == nullptr) {
    r.ax = kVbeFailed;
    return;
  }
  const AdapterProfile& p = CurrentProfile();
  std::memcpy(b + controller_info::kSignature, "VESA", 4);
  Store16(b + controller_info::kVersion, p.vbe_version);
  PutFar(b + controller_info::kOemString, kRomOemString);
  Store32(b + controller_info::kCapabilities, 0);  // capabilities: a fixed 6-bit DAC
  PutFar(b + controller_info::kModeList, kRomModeList);
  Store16(b + controller_info::kTotalMemory, static_cast<uint16_t>(std::min<uint32_t>(p.memory_bytes >> 16, 0xFFFF)));
  if (p.vbe_version >= 0x0200) {
    Store16(b + controller_info::kOemSoftwareRevision, 0x0100);
    PutFar(b + controller_info::kOemVendorName, kRomVendorName);
    PutFar(b + controller_info::kOemProductName, kRomProductName);
    PutFar(b + controller_info::kOemProductRevision, kRomProductRevision);
  }
  r.ax = kVbeOk;
}

void ModeInformation(Registers& r) {
  const ModeEntry* m = FindMode(U16(r.cx));
  uint8_t* b = detail::ResolveWritable(U16(r.es), U16(r.di), 256);
  // An unknown mode, or a buffer that is not there, leaves memory as it was.
  if (m == nullptr || b == nullptr) {
    r.ax = kVbeFailed;
    return;
  }
  FillModeInfo(*m, b);
  r.ax = kVbeOk;
}

void SetVbeModeCall(VideoBiosState& s, Registers& r) {
  const uint16_t bx = U16(r.bx);
  BiosCounters& c = s.counters;
  ++c.vbe_mode_sets;
  std::copy(c.last_vbe_modes + 1, c.last_vbe_modes + 4, c.last_vbe_modes);
  c.last_vbe_modes[3] = bx;
  const bool clear = (bx & 0x8000) == 0;
  const uint16_t number = bx & 0x07FF;
  bool ok = false;
  if ((bx & 0x4000) != 0) {
    ok = false;  // no linear frame buffer on this adapter
  } else if (number < 0x100) {
    ok = SetMode(s, number, clear);
  } else if (const ModeEntry* m = FindMode(number)) {
    ok = SetVbeMode(s, *m, clear);
  }
  r.ax = ok ? kVbeOk : kVbeFailed;
}

// AX and DX after a window control call with these BX and DX.
struct WindowAnswer {
  int16_t ax;
  int16_t dx;
};

WindowAnswer WindowControl(VideoBiosState& s, int16_t bx, int16_t dx) {
  const uint8_t bh = static_cast<uint8_t>(U16(bx) >> 8);
  const uint8_t window = static_cast<uint8_t>(U16(bx));
  if (window > 1 || bh > 1) return {kVbeFailed, dx};
  if (bh == 1) return {kVbeOk, S16(s.window_position[window])};
  ++s.counters.set_window;
  // Window B is not present on this adapter; the call is answered as failed.
  if (window == 1) return {kVbeFailed, dx};
  const uint16_t position = U16(dx);
  const uint16_t granularity = s.current.granularity_kb;
  // A mode without a window granularity has a window that does not move.
  if (granularity == 0 && position != 0) return {kVbeFailed, dx};
  s.window_position[0] = position;
  detail::PlaceWindow(uint64_t{position} * granularity * 1024u);
  return {kVbeOk, dx};
}

void WindowControl(VideoBiosState& s, Registers& r) {
  const WindowAnswer answer = WindowControl(s, r.bx, r.dx);
  r.ax = answer.ax;
  r.dx = answer.dx;
}

void DisplayStart(VideoBiosState& s, Registers& r) {
  ++s.counters.display_start;
  const uint8_t bl = static_cast<uint8_t>(U16(r.bx));
  if (bl == 0x01) {
    r.bx = 0;
    r.cx = S16(s.start_pixel);
    r.dx = S16(s.start_line);
    r.ax = kVbeOk;
    return;
  }
  if (bl != 0x00 && bl != 0x80) {
    r.ax = kVbeFailed;
    return;
  }
  const Geometry& g = s.current;
  const uint16_t pixel = U16(r.cx), line = U16(r.dx);
  const uint64_t pixel_bytes =
      g.memory_model == 3 ? pixel / 8u : uint64_t{pixel} * ((g.bits_per_pixel + 7u) / 8u);
  const uint64_t offset = uint64_t{line} * g.bytes_per_line + pixel_bytes;
  // The whole screen from there on must lie in video memory, or the start stays.
  const uint64_t shown = uint64_t{g.bytes_per_line} * g.height;
  if (offset + shown > VideoMemorySize()) {
    r.ax = kVbeFailed;
    return;
  }
  s.start_pixel = pixel;
  s.start_line = line;
  s.start_offset = static_cast<uint32_t>(offset);
  r.ax = kVbeOk;
  Announce();
}

void VbeCall(VideoBiosState& s, Registers& r) {
  // Without a VBE BIOS the call falls through and nothing changes, not even AX.
  if (!CurrentProfile().vbe) return;
  switch (static_cast<uint8_t>(U16(r.ax))) {
    case 0x00:
      ControllerInformation(r);
      break;
    case 0x01:
      ModeInformation(r);
      break;
    case 0x02:
      SetVbeModeCall(s, r);
      break;
    case 0x03:
      r.bx = S16(s.current.mode);
      r.ax = kVbeOk;
      break;
    case 0x05:
      WindowControl(s, r);
      break;
    case 0x07:
      DisplayStart(s, r);
      break;
    default:
      r.ax = kVbeFailed;
      break;
  }
}

void FontInformation(Registers& r) {
  uint16_t offset = 0, bytes = 0;
  switch (static_cast<uint8_t>(U16(r.bx) >> 8)) {
    case 0x00:  // the upper half of the 8 x 8 font, as the INT 1Fh vector gives it
      offset = kRomFont8x8 + 128 * 8;
      bytes = 8;
      break;
    case 0x01:  // the graphics font in use, as the INT 43h vector gives it
    case 0x03:
      offset = kRomFont8x8;
      bytes = 8;
      break;
    case 0x02:
      offset = kRomFont8x14;
      bytes = 14;
      break;
    case 0x04:
      offset = kRomFont8x8 + 128 * 8;
      bytes = 8;
      break;
    case 0x06:
      offset = kRomFont8x16;
      bytes = 16;
      break;
    default:
      return;  // the 9-pixel alternate tables are not in this ROM
  }
  r.es = S16(detail::kRomSegment);
  r.bp = S16(offset);
  r.cx = S16(bytes);
  r.dx = S16((U16(r.dx) & 0xFF00) | 24);  // rows on the screen - 1
}

}  // namespace

namespace detail {

void ResetVideoBios() {
  VideoBiosState& s = State();
  s = VideoBiosState{};
  BuildRom(s);
  SetMode(s, 0x03, true);
}

// One register of a record, read as the single 16-bit word it is. The caller has just set
// some registers one by one; a read that the compiler merged with its neighbours into a
// wider one would wait for those separate stores to complete, at about the cost of the
// whole call.
inline int16_t Reg(const int16_t& word) { return *static_cast<const volatile int16_t*>(&word); }

void WindowInterrupt(const Registers& in, Registers& out, int16_t data_segment) {
  // Without a VBE BIOS nothing changes, not even AX.
  WindowAnswer answer{Reg(in.ax), Reg(in.dx)};
  if (CurrentProfile().vbe) answer = WindowControl(State(), Reg(in.bx), answer.dx);
  // The other registers are read only now, so that none of them waits in memory across
  // the calls above; the answers are stored last, as `out` may be `in`.
  const int16_t ds = Reg(in.ds), es = Reg(in.es);
  out.bx = Reg(in.bx);
  out.cx = Reg(in.cx);
  out.bp = Reg(in.bp);
  out.si = Reg(in.si);
  out.di = Reg(in.di);
  out.flags = Reg(in.flags);
  out.ds = ds == -1 ? data_segment : ds;
  out.es = es == -1 ? data_segment : es;
  out.ax = answer.ax;
  out.dx = answer.dx;
}

void SetBiosMode(uint8_t mode, bool clear) { SetMode(State(), mode, clear); }

uint8_t* RomBytes(uint16_t offset, uint32_t length) {
  VideoBiosState& s = State();
  if (uint32_t{offset} + length > s.rom.size()) return nullptr;
  return s.rom.data() + offset;
}

void VideoInterrupt(Registers& r) {
  VideoBiosState& s = State();
  const uint8_t ah = static_cast<uint8_t>(U16(r.ax) >> 8);
  const uint8_t al = static_cast<uint8_t>(U16(r.ax));
  switch (ah) {
    case 0x00:
      ++s.counters.bios_mode_sets;
      // Bit 7 of AL keeps video memory as it is.
      SetMode(s, al & 0x7F, (al & 0x80) == 0);
      break;
    case 0x0F:
      r.ax = S16(((s.current.text ? s.current.width : s.current.width / 8) << 8) |
                 (s.current.mode & 0xFF));
      r.bx = S16(U16(r.bx) & 0x00FF);
      break;
    case 0x11:
      if (al == 0x30) FontInformation(r);
      break;
    case 0x4F:
      VbeCall(s, r);
      break;
    default:
      break;
  }
}

}  // namespace detail

DisplayInfo Display() {
  const VideoBiosState& s = State();
  DisplayInfo d;
  d.text_mode = s.current.text;
  d.mode = s.current.mode;
  if (s.current.text) {
    d.width = static_cast<uint16_t>(Text().columns);
    d.height = static_cast<uint16_t>(Text().rows);
  } else {
    d.width = s.current.width;
    d.height = s.current.height;
  }
  d.bits_per_pixel = s.current.bits_per_pixel;
  d.bytes_per_line = s.current.bytes_per_line;
  d.start_offset = s.start_offset;
  return d;
}

const BiosCounters& Counters() { return State().counters; }

}  // namespace platform
