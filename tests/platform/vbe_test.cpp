// The video BIOS and its VBE functions, over the built-in profiles and home-made tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/rom_fonts.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"
#include "platform_test_support.h"

namespace {

using namespace platform;
using platform_test::Call;
using platform_test::Regs;
using platform_test::ScopedHost;
using platform_test::U16;
using platform_test::Word;

struct Answer {
  Registers out;
  std::array<uint8_t, 512> block;
};

// Calls a VBE function with ES:DI on a buffer that starts filled with `fill`.
Answer VbeWithBuffer(uint16_t ax, uint16_t cx, uint8_t fill = 0xAA) {
  Answer a;
  a.block.fill(fill);
  PinnedBuffer pin(a.block.data(), a.block.size());
  Registers in = Regs(ax, 0, cx);
  in.es = pin.segment();
  in.di = pin.offset();
  a.out = Call(0x10, in);
  return a;
}

Answer ModeInfo(uint16_t mode) { return VbeWithBuffer(0x4F01, mode); }

uint16_t SetVbeMode(uint16_t bx) { return U16(Call(0x10, Regs(0x4F02, bx)).ax); }

ModeEntry Entry(uint16_t number, uint16_t w, uint16_t h, uint8_t bits, uint8_t model,
                uint16_t granularity = 64, uint16_t bpl = 0) {
  ModeEntry m;
  m.number = number;
  m.width = w;
  m.height = h;
  m.bits_per_pixel = bits;
  m.memory_model = model;
  m.granularity_kb = granularity;
  m.bytes_per_line = bpl;
  if (bits == 16) {
    m.red_mask = 5;
    m.green_mask = 6;
    m.blue_mask = 5;
  }
  return m;
}

TEST(ControllerInformation, AnswersPerProfile) {
  struct Case {
    AdapterProfile profile;
    uint16_t version;
    uint16_t blocks;
  } cases[] = {{SvgaProfile(), 0x0200, 64}, {VgaProfile(), 0x0102, 16}};
  for (const Case& c : cases) {
    ScopedHost machine(c.profile);
    const Answer a = VbeWithBuffer(0x4F00, 0);
    SCOPED_TRACE(c.profile.name);
    EXPECT_EQ(U16(a.out.ax), 0x004F);
    EXPECT_EQ(std::memcmp(a.block.data(), "VESA", 4), 0);
    EXPECT_EQ(Word(&a.block[4]), c.version);
    EXPECT_EQ(Word(&a.block[0x12]), c.blocks);
    // The mode list that the block points to holds the profile's modes, then FFFFh.
    const uint8_t* list = ResolveFar(Word(&a.block[0x10]), Word(&a.block[0x0E]),
                                     2 * (c.profile.modes.size() + 1));
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < c.profile.modes.size(); ++i) {
      EXPECT_EQ(Word(list + 2 * i), c.profile.modes[i].number);
    }
    EXPECT_EQ(Word(list + 2 * c.profile.modes.size()), 0xFFFF);
  }
}

TEST(ControllerInformation, WithoutVbeTheBufferAndAxStay) {
  ScopedHost machine(NoVbeProfile());
  for (uint16_t ax : {0x4F00, 0x4F01, 0x4F02, 0x4F03, 0x4F05, 0x4F07}) {
    const Answer a = VbeWithBuffer(ax, 0x101, 0x41);
    EXPECT_EQ(U16(a.out.ax), ax);
    EXPECT_TRUE(std::all_of(a.block.begin(), a.block.end(), [](uint8_t b) { return b == 0x41; }));
  }
  EXPECT_TRUE(Display().text_mode);
  EXPECT_EQ(Counters().vbe_mode_sets, 0u);
}

TEST(SvgaProfile, OffersEveryResolutionAtEveryDepthThatFits) {
  const AdapterProfile p = SvgaProfile();
  const uint16_t resolutions[14][2] = {{320, 200}, {320, 240},  {320, 400},  {320, 480},
                                       {400, 300}, {512, 384},  {640, 350},  {640, 400},
                                       {640, 480}, {800, 600},  {1024, 768}, {1152, 864},
                                       {1280, 1024}, {1600, 1200}};
  for (const auto& res : resolutions) {
    for (int bits : {8, 15, 16, 32}) {
      const bool fits = uint64_t{res[0]} * res[1] * ((bits + 7) / 8) <= (4u << 20);
      const auto n = std::count_if(p.modes.begin(), p.modes.end(), [&](const ModeEntry& m) {
        return m.width == res[0] && m.height == res[1] && m.bits_per_pixel == bits;
      });
      EXPECT_EQ(n, fits ? 1 : 0) << res[0] << "x" << res[1] << "x" << bits;
    }
  }
  for (const ModeEntry& m : p.modes) {
    EXPECT_GE(m.number, 0x100);
    EXPECT_LT(m.number, 0x200);
  }
  for (size_t i = 1; i < p.modes.size(); ++i) EXPECT_LT(p.modes[i - 1].number, p.modes[i].number);
}

TEST(SvgaProfile, VgaProfileHasNo320x200x8Mode) {
  for (const ModeEntry& m : VgaProfile().modes) {
    EXPECT_FALSE(m.width == 320 && m.height == 200 && m.bits_per_pixel == 8);
  }
}

TEST(ProfileByName, KnowsTheThreeProfiles) {
  AdapterProfile p;
  for (const char* name : {"svga", "vga", "novbe"}) {
    ASSERT_TRUE(ProfileByName(name, p));
    EXPECT_EQ(p.name, name);
  }
  p.name = "kept";
  EXPECT_FALSE(ProfileByName("ega", p));
  EXPECT_EQ(p.name, "kept");
}

// The fields of the mode information block, for standard and own modes of the svga profile.
TEST(ModeInformation, ReportsEveryFieldOfTheSvgaModes) {
  ScopedHost machine;
  uint16_t own320x200x8 = 0;
  for (const ModeEntry& m : SvgaProfile().modes) {
    if (m.width == 320 && m.height == 200 && m.bits_per_pixel == 8) own320x200x8 = m.number;
  }
  ASSERT_NE(own320x200x8, 0);
  struct Case {
    uint16_t mode, width, height;
    uint8_t bits, model;
    uint16_t bpl;
    uint8_t pages;
    uint8_t masks[8];  // red size, position, green, position, blue, position, rsvd, position
  } cases[] = {
      {0x101, 640, 480, 8, 4, 640, 12, {0, 0, 0, 0, 0, 0, 0, 0}},
      {own320x200x8, 320, 200, 8, 4, 320, 64, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x10D, 320, 200, 15, 6, 640, 31, {5, 10, 5, 5, 5, 0, 1, 15}},
      {0x111, 640, 480, 16, 6, 1280, 5, {5, 11, 6, 5, 5, 0, 0, 0}},
      {0x117, 1024, 768, 16, 6, 2048, 1, {5, 11, 6, 5, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const Answer a = ModeInfo(c.mode);
    const uint8_t* b = a.block.data();
    EXPECT_EQ(U16(a.out.ax), 0x004F);
    EXPECT_EQ(Word(b + 0x00) & 0x1F, 0x1F);  // supported, colour graphics, teletype
    EXPECT_EQ(b[0x02], 0x07);
    EXPECT_EQ(Word(b + 0x04), 64);
    EXPECT_EQ(Word(b + 0x06), 64);
    EXPECT_EQ(Word(b + 0x08), 0xA000);
    EXPECT_EQ(Word(b + 0x10), c.bpl);
    EXPECT_EQ(Word(b + 0x12), c.width);
    EXPECT_EQ(Word(b + 0x14), c.height);
    EXPECT_EQ(b[0x18], 1);
    EXPECT_EQ(b[0x19], c.bits);
    EXPECT_EQ(b[0x1B], c.model);
    EXPECT_EQ(b[0x1D], c.pages);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[0x1F + i], c.masks[i]) << "mask byte " << i;
    // Bytes beyond the fields are cleared, as a VBE 2.0 BIOS does.
    EXPECT_TRUE(std::all_of(b + 0x32, b + 256, [](uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(b + 256, b + 512, [](uint8_t v) { return v == 0xAA; }));
  }
  // A 32-bit mode: 8/8/8 at 16/8/0, eight reserved bits on top.
  for (const ModeEntry& m : SvgaProfile().modes) {
    if (m.bits_per_pixel != 32) continue;
    const Answer a = ModeInfo(m.number);
    const uint8_t expected[8] = {8, 16, 8, 8, 8, 0, 8, 24};
    EXPECT_EQ(a.block[0x1B], 6);
    EXPECT_EQ(std::memcmp(&a.block[0x1F], expected, 8), 0) << m.number;
  }
}

TEST(ModeInformation, UnknownModeLeavesTheBuffer) {
  ScopedHost machine;
  for (uint16_t mode : {0x0000, 0x0013, 0x0102, 0x01FF, 0x0400, 0xFFFF}) {
    const Answer a = ModeInfo(mode);
    EXPECT_EQ(U16(a.out.ax), 0x014F);
    EXPECT_TRUE(std::all_of(a.block.begin(), a.block.end(), [](uint8_t b) { return b == 0xAA; }))
        << mode;
  }
}

// A home-made table with the odd corners a real BIOS may have: every value reported as given.
TEST(ModeInformation, ReportsHomeMadeTablesHonestly) {
  AdapterProfile p;
  p.name = "odd";
  p.memory_bytes = 1u << 20;
  ModeEntry explicit_pages = Entry(0x150, 640, 480, 8, 4);
  explicit_pages.image_pages = 2;
  ModeEntry too_big = Entry(0x160, 1280, 1024, 8, 4);
  p.modes = {Entry(0x100, 320, 200, 8, 4, 4, 640),  // 4 KB granularity, 640-byte lines
             Entry(0x101, 640, 480, 4, 3),          // planar
             Entry(0x102, 320, 200, 8, 4, 0),       // no window granularity
             Entry(0x103, 320, 200, 8, 4, 3),       // a granularity that is no power of two
             Entry(0x104, 320, 200, 8, 4),          // the same geometry again
             explicit_pages, too_big};
  ScopedHost machine(p);
  struct Case {
    uint16_t mode, granularity, bpl;
    uint8_t planes, model, pages;
    bool supported;
  } cases[] = {
      {0x100, 4, 640, 1, 4, 7, true},      // 1 MB / 128,000 bytes = 8 pages
      {0x101, 64, 80, 4, 3, 26, true},     // 1 MB / 38,400 bytes = 27 pages
      {0x102, 0, 320, 1, 4, 15, true},
      {0x103, 3, 320, 1, 4, 15, true},
      {0x104, 64, 320, 1, 4, 15, true},
      {0x150, 64, 640, 1, 4, 2, true},
      {0x160, 64, 1280, 1, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const Answer a = ModeInfo(c.mode);
    EXPECT_EQ(Word(&a.block[0x04]), c.granularity);
    EXPECT_EQ(Word(&a.block[0x10]), c.bpl);
    EXPECT_EQ(a.block[0x18], c.planes);
    EXPECT_EQ(a.block[0x1B], c.model);
    EXPECT_EQ(a.block[0x1D], c.pages);
    EXPECT_EQ((Word(&a.block[0]) & 1) != 0, c.supported);
  }
  // A mode that does not fit is refused and the text screen stays.
  EXPECT_EQ(SetVbeMode(0x160), 0x014F);
  EXPECT_TRUE(Display().text_mode);
}

TEST(ModeInformation, PageCountIsCappedAt255) {
  AdapterProfile p;
  p.memory_bytes = 16u << 20;
  p.modes = {Entry(0x100, 320, 200, 8, 4)};
  ScopedHost machine(p);
  EXPECT_EQ(ModeInfo(0x100).block[0x1D], 255);
}

TEST(SetMode, VbeModeSetsGeometryClearsMemoryAndLoadsThePalette) {
  ScopedHost machine;
  ASSERT_EQ(SetVbeMode(0x101), 0x004F);
  DisplayInfo d = Display();
  EXPECT_FALSE(d.text_mode);
  EXPECT_EQ(d.mode, 0x101);
  EXPECT_EQ(d.width, 640);
  EXPECT_EQ(d.height, 480);
  EXPECT_EQ(d.bits_per_pixel, 8);
  EXPECT_EQ(d.bytes_per_line, 640);
  EXPECT_EQ(U16(Call(0x10, Regs(0x4F03)).bx), 0x101);

  // Scribble on memory, the window and the DAC; a mode set puts them all back.
  Call(0x10, Regs(0x4F05, 0, 0, 3));
  Window()[10] = 7;
  OutPort(0x3C8, 15);
  OutPort(0x3C9, 1);
  ASSERT_EQ(SetVbeMode(0x111), 0x004F);
  EXPECT_EQ(VideoMemory()[3 * 65536 + 10], 0);
  EXPECT_EQ(Window(), VideoMemory());
  EXPECT_EQ(DacRegisters()[45], 63);
  EXPECT_EQ(U16(Call(0x10, Regs(0x4F05, 0x0100)).dx), 0);
}

TEST(SetMode, NoClearBitsKeepVideoMemory) {
  ScopedHost machine;
  struct Case {
    const char* name;
    uint16_t ah_or_vbe;  // INT 10h AX
    uint16_t bx;
    bool kept;
  } cases[] = {{"VBE clears", 0x4F02, 0x0101, false},
               {"VBE bit 15 keeps", 0x4F02, 0x8101, true},
               {"BIOS clears", 0x0013, 0, false},
               {"BIOS bit 7 keeps", 0x0093, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window()[100] = 0x5A;
    Call(0x10, Regs(c.ah_or_vbe, c.bx));
    EXPECT_EQ(VideoMemory()[100], c.kept ? 0x5A : 0);
  }
}

// A clearing mode set leaves every byte 0, wherever it was written since the last one:
// through windows moved there and back, through the window left where it was at the last
// mode set, and twice in a row.
TEST(SetMode, ClearsEveryByteWrittenSinceTheLastModeSet) {
  ScopedHost machine;  // svga: 4 MB, 64 KB granularity
  struct Write {
    uint16_t position;  // window position; 0xFFFF: leave the window where it is
    uint16_t offset;    // byte in the window
  };
  const std::vector<std::vector<Write>> cases = {
      {{0xFFFF, 1}},
      {{63, 65535}, {0, 0}},
      {{7, 300}, {40, 2}, {3, 9}},
      {{70, 5}, {63, 0}},  // past the end (scratch), then the last bank
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    for (int round = 0; round < 2; ++round) {
      for (const Write& w : cases[i]) {
        if (w.position != 0xFFFF) Call(0x10, Regs(0x4F05, 0, 0, w.position));
        Window()[w.offset] = 0xC3;
      }
      ASSERT_EQ(SetVbeMode(0x101), 0x004F);
      const uint8_t* memory = VideoMemory();
      EXPECT_TRUE(std::all_of(memory, memory + VideoMemorySize(), [](uint8_t b) { return b == 0; }))
          << "round " << round;
    }
  }
}

TEST(SetMode, BiosModesAndTheirGeometry) {
  ScopedHost machine;
  struct Case {
    uint16_t ax;
    bool text;
    uint16_t mode, width, height;
    uint8_t bits;
    uint16_t bpl;
  } cases[] = {{0x0013, false, 0x13, 320, 200, 8, 320},
               {0x0012, false, 0x12, 640, 480, 4, 80},
               {0x0003, true, 0x03, 80, 25, 0, 0},
               {0x0001, true, 0x01, 40, 25, 0, 0}};
  for (const Case& c : cases) {
    const uint32_t before = Counters().bios_mode_sets;
    Call(0x10, Regs(c.ax));
    const DisplayInfo d = Display();
    EXPECT_EQ(Counters().bios_mode_sets, before + 1);
    EXPECT_EQ(d.text_mode, c.text);
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.bits_per_pixel, c.bits);
    EXPECT_EQ(d.bytes_per_line, c.bpl);
    EXPECT_EQ(U16(Call(0x10, Regs(0x4F03)).bx), c.mode);
  }
  // The standard VGA mode through VBE counts as a VBE mode set.
  EXPECT_EQ(SetVbeMode(0x0012), 0x004F);
  EXPECT_EQ(Display().mode, 0x12);
}

TEST(SetMode, RefusesUnknownModesAndLinearFrameBuffers) {
  ScopedHost machine;
  ASSERT_EQ(SetVbeMode(0x101), 0x004F);
  for (uint16_t bx : {0x0199, 0x0400, 0x4101, 0x0007}) {
    EXPECT_EQ(SetVbeMode(bx), 0x014F) << bx;
    EXPECT_EQ(Display().mode, 0x101);
  }
}

TEST(Counters, CountModeSetsWindowsAndDisplayStarts) {
  ScopedHost machine;
  for (uint16_t bx : {0x0012, 0x0101, 0x0111, 0x0012, 0x0103}) SetVbeMode(bx);
  const BiosCounters& c = Counters();
  EXPECT_EQ(c.vbe_mode_sets, 5u);
  const uint32_t expected[4] = {0x0101, 0x0111, 0x0012, 0x0103};
  EXPECT_TRUE(std::equal(expected, expected + 4, c.last_vbe_modes));
  Call(0x10, Regs(0x4F05, 0x0000, 0, 1));
  Call(0x10, Regs(0x4F05, 0x0001, 0, 1));
  EXPECT_EQ(c.set_window, 2u);
  Call(0x10, Regs(0x4F07, 0, 0, 600));
  EXPECT_EQ(c.display_start, 1u);
  EXPECT_EQ(c.bios_mode_sets, 0u);
}

// Window A at A000h moves over video memory; what lies past the end reads 0 and keeps
// nothing, and no access through the window reaches outside the machine's arrays.
TEST(Window, MovesAcrossBanksAndDropsWhatLiesBeyondTheEnd) {
  AdapterProfile p;
  p.memory_bytes = 96u << 10;  // one and a half windows
  p.modes = {Entry(0x100, 320, 200, 8, 4, 4, 320)};
  ScopedHost machine(p);
  ASSERT_EQ(SetVbeMode(0x100), 0x004F);
  auto move = [](uint16_t position) {
    return U16(Call(0x10, Regs(0x4F05, 0x0000, 0, position)).ax);
  };
  // 4 KB units: position 16 is byte 65,536.
  ASSERT_EQ(move(16), 0x004F);
  Window()[5] = 0x11;
  EXPECT_EQ(VideoMemory()[65536 + 5], 0x11);
  EXPECT_EQ(U16(Call(0x10, Regs(0x4F05, 0x0100)).dx), 16);

  // The window from 64 KB reaches 32 KB past the end: the upper half is scratch.
  std::vector<uint8_t> before(VideoMemory(), VideoMemory() + VideoMemorySize());
  std::memset(Window(), 0xEE, 65536);
  EXPECT_TRUE(std::all_of(VideoMemory() + 65536, VideoMemory() + (96u << 10),
                          [](uint8_t b) { return b == 0xEE; }));
  move(0);
  move(16);
  EXPECT_EQ(Window()[32768], 0);
  EXPECT_EQ(Window()[65535], 0);

  // A window wholly past the end drops every write and reads 0.
  before.assign(VideoMemory(), VideoMemory() + VideoMemorySize());
  for (uint16_t position : {24, 40, 0xFFFF}) {
    ASSERT_EQ(move(position), 0x004F);
    std::memset(Window(), 0x77, 65536);
    move(position);
    EXPECT_TRUE(std::all_of(Window(), Window() + 65536, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), VideoMemory()));
  }
}

TEST(Window, GranularityDecidesTheStep) {
  AdapterProfile p;
  p.memory_bytes = 1u << 20;
  p.modes = {Entry(0x100, 640, 480, 8, 4, 64), Entry(0x101, 640, 480, 8, 4, 3),
             Entry(0x102, 640, 480, 8, 4, 0)};
  ScopedHost machine(p);
  struct Case {
    uint16_t mode, position;
    uint16_t ax;
    uint32_t offset;
  } cases[] = {{0x100, 2, 0x004F, 131072}, {0x101, 5, 0x004F, 15360},
               {0x102, 0, 0x004F, 0},      {0x102, 1, 0x014F, 0}};
  for (const Case& c : cases) {
    SetVbeMode(c.mode);
    EXPECT_EQ(U16(Call(0x10, Regs(0x4F05, 0, 0, c.position)).ax), c.ax);
    EXPECT_EQ(Window() - VideoMemory(), static_cast<ptrdiff_t>(c.offset)) << c.mode;
  }
}

TEST(Window, WindowBIsNotPresent) {
  ScopedHost machine;
  SetVbeMode(0x101);
  EXPECT_EQ(U16(Call(0x10, Regs(0x4F05, 0x0001, 0, 2)).ax), 0x014F);
  EXPECT_EQ(Window(), VideoMemory());
  EXPECT_EQ(ModeInfo(0x101).block[3], 0);
}

TEST(DisplayStart, SetsAndReportsTheStart) {
  ScopedHost machine;
  SetVbeMode(0x111);  // 640 x 480, 1280 bytes per line, 6 pages in 4 MB
  const Registers set = Call(0x10, Regs(0x4F07, 0x0000, 4, 480));
  EXPECT_EQ(U16(set.ax), 0x004F);
  EXPECT_EQ(Display().start_offset, 480u * 1280 + 8);
  const Registers get = Call(0x10, Regs(0x4F07, 0x0001));
  EXPECT_EQ(get.cx, 4);
  EXPECT_EQ(get.dx, 480);
  // A start that would show memory past the end is refused.
  EXPECT_EQ(U16(Call(0x10, Regs(0x4F07, 0, 0, 6 * 480)).ax), 0x014F);
  EXPECT_EQ(Display().start_offset, 480u * 1280 + 8);
  // A mode set starts at the top again.
  SetVbeMode(0x101);
  EXPECT_EQ(Display().start_offset, 0u);
}

TEST(DisplayStart, TheHostHearsOfModeSetsAndStarts) {
  ScopedHost machine;
  const int before = machine.host.display_changes;
  SetVbeMode(0x101);
  EXPECT_GT(machine.host.display_changes, before);
  const int after_mode = machine.host.display_changes;
  Call(0x10, Regs(0x4F07, 0, 0, 480));
  EXPECT_GT(machine.host.display_changes, after_mode);
}

TEST(FontInformation, HandsOutTheRomTables) {
  ScopedHost machine;
  struct Case {
    uint8_t bh;
    uint16_t bytes;
    const uint8_t* table;
  } cases[] = {{0x03, 8, RomFont8x8()}, {0x06, 16, RomFont8x16()}, {0x02, 14, RomFont8x14()}};
  for (const Case& c : cases) {
    const Registers r = Call(0x10, Regs(0x1130, uint16_t{c.bh} << 8));
    EXPECT_EQ(U16(r.cx), c.bytes);
    const uint8_t* rom = ResolveFar(U16(r.es), U16(r.bp), 256u * c.bytes);
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(std::memcmp(rom, c.table, 256u * c.bytes), 0);
    // Nothing past the end of the ROM resolves.
    EXPECT_EQ(ResolveFar(U16(r.es), 0xFFFF, 2), nullptr);
  }
}

}  // namespace
