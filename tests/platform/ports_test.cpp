// The VGA DAC ports and the retrace bit of input status register 1.
#include <gtest/gtest.h>

#include "platform/ports.h"
#include "platform_test_support.h"

namespace {

using namespace platform;
using platform_test::ScopedHost;

TEST(Dac, WritesMoveOnAfterEveryThirdValueAndKeepSixBits) {
  ScopedHost machine;
  OutPort(0x3C8, 254);
  const uint8_t values[9] = {1, 2, 3, 0x44, 0xFF, 0x40, 7, 8, 9};
  for (uint8_t v : values) OutPort(0x3C9, v);
  const uint8_t* dac = DacRegisters();
  EXPECT_EQ(dac[254 * 3 + 0], 1);
  EXPECT_EQ(dac[254 * 3 + 2], 3);
  EXPECT_EQ(dac[255 * 3 + 0], 0x04);  // 44h keeps its low 6 bits
  EXPECT_EQ(dac[255 * 3 + 1], 0x3F);
  EXPECT_EQ(dac[255 * 3 + 2], 0x00);
  // The index wraps from 255 to 0.
  EXPECT_EQ(dac[0], 7);
  EXPECT_EQ(dac[1], 8);
  EXPECT_EQ(dac[2], 9);
  EXPECT_EQ(InPort(0x3C8), 1);
}

TEST(Dac, ReadsMoveOnTheSameWay) {
  ScopedHost machine;
  OutPort(0x3C8, 255);
  for (uint8_t v : {10, 20, 30, 40, 50, 60}) OutPort(0x3C9, v);
  OutPort(0x3C7, 255);
  EXPECT_EQ(InPort(0x3C7), 3);
  const uint8_t expected[6] = {10, 20, 30, 40, 50, 60};
  for (uint8_t e : expected) EXPECT_EQ(InPort(0x3C9), e);
  // A new write index starts a fresh triple, whatever was half written.
  OutPort(0x3C9, 5);
  OutPort(0x3C8, 3);
  for (uint8_t v : {1, 2, 3}) OutPort(0x3C9, v);
  OutPort(0x3C7, 3);
  EXPECT_EQ(InPort(0x3C9), 1);
  EXPECT_EQ(InPort(0x3C9), 2);
  EXPECT_EQ(InPort(0x3C9), 3);
}

TEST(Dac, ResetLoadsTheDefaultPalette) {
  ScopedHost machine;
  const uint8_t* dac = DacRegisters();
  struct Case {
    int index;
    uint8_t r, g, b;
  } cases[] = {{0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},  {7, 42, 42, 42},
               {8, 21, 21, 21},  {15, 63, 63, 63}, {16, 0, 0, 0},   {31, 63, 63, 63},
               {32, 0, 0, 63},   {40, 63, 0, 0},   {44, 63, 63, 0}, {48, 0, 63, 0},
               {52, 0, 63, 63},  {56, 31, 31, 63}, {255, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(dac[c.index * 3 + 0], c.r) << c.index;
    EXPECT_EQ(dac[c.index * 3 + 1], c.g) << c.index;
    EXPECT_EQ(dac[c.index * 3 + 2], c.b) << c.index;
  }
  // The grey ramp rises.
  for (int i = 17; i < 32; ++i) EXPECT_GT(dac[i * 3], dac[(i - 1) * 3]);
  for (int i = 0; i < 768; ++i) EXPECT_LE(dac[i], 63);
}

// The wait of a page flip: until bit 3 is clear, then until it is set. Both loops end.
TEST(Retrace, BitThreeAlternatesSoBothWaitsEnd) {
  ScopedHost machine;
  for (int round = 0; round < 3; ++round) {
    int reads = 0;
    while ((InPort(0x3DA) & 0x08) != 0) ASSERT_LT(++reads, 8);
    while ((InPort(0x3DA) & 0x08) == 0) ASSERT_LT(++reads, 8);
  }
  EXPECT_GT(RetraceReads(), 0u);
  // Both states turn up within any four reads.
  int set = 0;
  for (int i = 0; i < 4; ++i) set += (InPort(0x3DA) & 0x08) != 0;
  EXPECT_EQ(set, 2);
}

}  // namespace
