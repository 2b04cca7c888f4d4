// The emulated PC's multi-byte values in memory: lowest byte first at any alignment, and the
// word whose host bytes are those of a value, whatever the host's own byte order.
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Bytes, ValuesLieLowestByteFirstAtEveryAlignment) {
  for (int at = 0; at < 4; ++at) {
    uint8_t memory[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    platform::Store32(memory + at, 0x11223344u);
    const uint8_t expected[4] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(memory + at, expected, 4), 0) << at;
    EXPECT_EQ(platform::Load32(memory + at), 0x11223344u) << at;
    EXPECT_EQ(memory[at + 4], 0xEE) << "the byte after it, " << at;
    platform::Store16(memory + at + 1, 0xA1B2);
    EXPECT_EQ(memory[at + 1], 0xB2) << at;
    EXPECT_EQ(memory[at + 2], 0xA1) << at;
    EXPECT_EQ(platform::Load16(memory + at + 1), 0xA1B2) << at;
    EXPECT_EQ(platform::Load32(memory + at), 0x11A1B244u) << at;
  }
}

TEST(Bytes, AWordCopiedAsItIsLiesInMemoryAsTheValueLowestByteFirst) {
  uint8_t memory[8];
  const uint16_t half = platform::LittleEndianWord(uint16_t{0x0102});
  std::memcpy(memory, &half, 2);
  EXPECT_EQ(memory[0], 0x02);
  EXPECT_EQ(memory[1], 0x01);
  const uint32_t word = platform::LittleEndianWord(0x01020304u);
  std::memcpy(memory, &word, 4);
  EXPECT_EQ(platform::Load32(memory), 0x01020304u);
  const uint64_t wide = platform::LittleEndianWord(uint64_t{0x0102030405060708});
  std::memcpy(memory, &wide, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(memory[i], 8 - i) << i;
  EXPECT_EQ(platform::LittleEndianWord(platform::LittleEndianWord(0xCAFEF00Du)), 0xCAFEF00Du);
}

}  // namespace
