// The software-interrupt call, pinned buffers, and the machine reset.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/vbe.h"
#include "platform/video_memory.h"
#include "platform_test_support.h"

namespace {

using namespace platform;
using platform_test::Call;
using platform_test::Regs;
using platform_test::ScopedHost;
using platform_test::U16;

// A number outside 0..255, negative ones included, is answered with AX = -1 alone. BX in the
// output record keeps the 77 that the caller left there.
TEST(CallInterrupt, NumbersAbove255RaiseNothing) {
  ScopedHost machine;
  for (int16_t number : {256, 300, 32767, -1, -32768}) {
    Registers out;
    out.bx = 77;
    CallInterrupt(number, Regs(0x0013), out);
    EXPECT_EQ(out.ax, -1);
    EXPECT_EQ(out.bx, 77);
  }
  // AX 0013h would ask the video BIOS for graphics mode 13h, so text mode and a count of zero show
  // that no mode set got through.
  EXPECT_TRUE(Display().text_mode);
  EXPECT_EQ(Counters().bios_mode_sets, 0u);
}

TEST(CallInterrupt, AnInterruptNotEmulatedChangesNoRegister) {
  ScopedHost machine;
  Registers in;
  in.ax = 0x1234;
  in.bx = 1;
  in.cx = 2;
  in.dx = 3;
  in.bp = 4;
  in.si = 5;
  in.di = 6;
  in.flags = 7;
  // DS and ES need values other than -1 here, since -1 would come back as the program's own
  // segment.
  in.ds = 8;
  in.es = 9;
  for (int16_t number : {0x00, 0x16, 0x2F, 0xFF}) {
    const Registers out = Call(number, in);
    EXPECT_EQ(out.ax, in.ax);
    EXPECT_EQ(out.bp, in.bp);
    EXPECT_EQ(out.flags, in.flags);
    EXPECT_EQ(out.ds, 8);
    EXPECT_EQ(out.es, 9);
  }
}

// In a request, -1 stands for the program's own segment; the answer holds the actual value, the
// same for DS and ES.
TEST(CallInterrupt, SegmentsOfMinusOneKeepTheProgramsOwn) {
  ScopedHost machine;
  Registers in = Regs(0x1234);
  const Registers out = Call(0x16, in);
  EXPECT_NE(out.ds, -1);
  EXPECT_EQ(out.ds, out.es);
}

TEST(CallInterrupt, OutMayBeTheSameRecordAsIn) {
  ScopedHost machine;
  Registers r = Regs(0x4F03);
  // The answer overwrites the request: AX goes from 4F03h to 004Fh, and BX receives the current
  // mode, 3, as the machine starts in text mode.
  CallInterrupt(0x10, r, r);
  EXPECT_EQ(r.ax, 0x004F);
  EXPECT_EQ(r.bx, 3);
}

// Window control answers in AX and DX (DX only for a read of the position) and gives every
// other register back as it came, into a record of its own or into the one it read, with
// or without a VBE BIOS.
TEST(CallInterrupt, WindowCallsGiveBackEveryOtherRegister) {
  struct Case {
    const char* name;
    bool vbe;
    // BH is the function (0 sets, 1 reads) and BL the window (0 is A, 1 is B), so 0100h reads
    // window A.
    uint16_t bx, dx;    // window and function, position
    // 004Fh is success and 014Fh a failed call; without a VBE BIOS, AX keeps the request's 4F05h.
    uint16_t ax, dx_out;  // the answers
  } cases[] = {{"set window A", true, 0x0000, 3, 0x004F, 3},
               {"set window B", true, 0x0001, 3, 0x014F, 3},
               {"read window A", true, 0x0100, 9, 0x004F, 3},
               {"unknown function", true, 0x0200, 9, 0x014F, 9},
               {"unknown window", true, 0x0002, 9, 0x014F, 9},
               {"no VBE BIOS", false, 0x0000, 3, 0x4F05, 3}};
  for (const Case& c : cases) {
    for (const bool same_record : {false, true}) {
      // DS and ES apart, each of them the program's own (-1) or not.
      const std::pair<int16_t, int16_t> segment_pairs[] = {
          {-1, -1}, {0x3000, 0x4000}, {-1, 0x4000}, {0x3000, -1}};
      for (const auto& [ds, es] : segment_pairs) {
        SCOPED_TRACE(std::string(c.name) + (same_record ? ", in = out" : "") + ", DS " +
                     std::to_string(ds) + ", ES " + std::to_string(es));
        ScopedHost machine(c.vbe ? SvgaProfile() : NoVbeProfile());
        if (c.vbe) {
          ASSERT_EQ(U16(Call(0x10, Regs(0x4F02, 0x0101)).ax), 0x004F);
        }
        // Puts window A at position 3 beforehand, so that the read case, which enters with DX = 9,
        // has a different value to bring back.
        Call(0x10, Regs(0x4F05, 0, 0, 3));
        Registers in = Regs(0x4F05, c.bx, 0x1111, c.dx);
        in.bp = 0x2222;
        in.si = 0x3333;
        in.di = 0x4444;
        in.flags = 0x0202;
        in.ds = ds;
        in.es = es;
        // Interrupt 16h is not emulated, so this call does nothing but fill in the segments.
        const int16_t own = Call(0x16, Regs(0)).ds;  // the program's own segment
        ASSERT_NE(own, -1);
        // The shared-record run works on a copy, which leaves the request in "in" for the
        // comparisons below.
        Registers out = same_record ? in : Registers{};
        CallInterrupt(0x10, same_record ? out : in, out);
        EXPECT_EQ(U16(out.ax), c.ax);
        EXPECT_EQ(U16(out.dx), c.dx_out);
        EXPECT_EQ(out.bx, in.bx);
        EXPECT_EQ(out.cx, in.cx);
        EXPECT_EQ(out.bp, in.bp);
        EXPECT_EQ(out.si, in.si);
        EXPECT_EQ(out.di, in.di);
        EXPECT_EQ(out.flags, in.flags);
        EXPECT_EQ(out.ds, ds == -1 ? own : ds);
        EXPECT_EQ(out.es, es == -1 ? own : es);
      }
    }
  }
}

TEST(PinnedBuffer, ResolvesOnlyWithinTheBuffer) {
  std::vector<uint8_t> a(100), b(65536), big(70000);
  PinnedBuffer pa(a.data(), 100);
  PinnedBuffer pb(b.data(), 65536);
  EXPECT_NE(pa.address().segment, pb.address().segment);
  for (uint16_t seg : {pa.address().segment, pb.address().segment}) {
    // Segment 0 is what a failed pin returns, and A000h already resolves to the video window.
    EXPECT_NE(seg, 0);
    EXPECT_NE(seg, 0xA000);
    EXPECT_NE(seg, 0xC000);
  }
  // Offset plus length may reach 100 but not pass it: 99+1 fits and 100+1 does not. An empty range
  // may start at 100, just past the last byte, but not at 101.
  struct Case {
    uint16_t offset;
    uint32_t length;
    bool ok;
  } cases[] = {{0, 100, true}, {99, 1, true}, {0, 101, false}, {100, 1, false},
               {50, 0, true},  {100, 0, true}, {101, 0, false}, {0xFFFF, 0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    uint8_t* p = ResolveFar(pa.address().segment, c.offset, c.length);
    EXPECT_EQ(p != nullptr, c.ok) << c.offset << "+" << c.length;
    if (p != nullptr) {
      EXPECT_EQ(p, a.data() + c.offset);
    }
  }
  // FFFFh + 1 ends exactly at the buffer's 65536 bytes; one byte more runs over.
  EXPECT_NE(ResolveFar(pb.address().segment, 0xFFFF, 1), nullptr);
  EXPECT_EQ(ResolveFar(pb.address().segment, 0xFFFF, 2), nullptr);
  {
    // A buffer larger than a segment reaches 64 KB of it.
    PinnedBuffer pbig(big.data(), 70000);
    EXPECT_NE(ResolveFar(pbig.address().segment, 0, 65536), nullptr);
    EXPECT_EQ(ResolveFar(pbig.address().segment, 0, 65537), nullptr);
  }
  const FarPtr gone = pa.address();
  { PinnedBuffer other(b.data(), 10); }
  // The address stops resolving once its pin is gone, although the vector still owns the bytes.
  UnpinBuffer(gone);
  EXPECT_EQ(ResolveFar(gone.segment, 0, 1), nullptr);
  EXPECT_EQ(ResolveFar(0, 0, 1), nullptr);
  EXPECT_EQ(ResolveFar(0x1234, 0, 1), nullptr);
}

TEST(PinnedBuffer, VideoSegmentIsTheWindow) {
  ScopedHost machine;
  EXPECT_EQ(ResolveFar(0xA000, 16, 100), Window() + 16);
  // FF00h + 101h is 10001h, one byte past the 64 KB window.
  EXPECT_EQ(ResolveFar(0xA000, 0xFF00, 0x101), nullptr);
}

TEST(PinnedBuffer, AFullTableHandsOutNothingThatResolves) {
  std::vector<uint8_t> data(16);
  std::vector<FarPtr> pins;
  // Pinning the same bytes again takes another entry, so 200 pins are enough to fill the table.
  for (int i = 0; i < 200; ++i) pins.push_back(PinBuffer(data.data(), 16));
  EXPECT_EQ(pins.back().segment, 0);
  EXPECT_EQ(ResolveFar(pins.back().segment, 0, 1), nullptr);
  // These pins have no owner to release them; a table left full would give later tests segment 0.
  for (const FarPtr& p : pins) UnpinBuffer(p);
}

// A reset replaces the adapter and its memory size together, here from 1 MB to 4 MB.
TEST(ResetMachine, TakesTheAdapter) {
  ResetMachine(VgaProfile());
  EXPECT_EQ(CurrentProfile().name, "vga");
  EXPECT_EQ(VideoMemorySize(), 1u << 20);
  ResetMachine(SvgaProfile());
  EXPECT_EQ(VideoMemorySize(), 4u << 20);
}

TEST(Timer, NullHostKeepsAVirtualClock) {
  SetHost(nullptr);
  ResetMachine(SvgaProfile());
  EXPECT_EQ(NowMicros(), 0u);
  // With no host to wait on, sleeping moves the clock straight to the deadline.
  SleepUntilMicros(1500);
  EXPECT_EQ(NowMicros(), 1500u);
  SleepUntilMicros(100);  // a deadline in the past returns at once
  EXPECT_EQ(NowMicros(), 1500u);
  // The reset takes the clock back to 0 with the null host still in place.
  ResetMachine(SvgaProfile());
  EXPECT_EQ(NowMicros(), 0u);
}

}  // namespace
