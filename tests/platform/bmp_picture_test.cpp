// The picture conversions that every writer of a BMP shares.
#include "platform/bmp_picture.h"

#include <gtest/gtest.h>

namespace {

TEST(WidenDacComponent, MultipliesBySinglePrecision405AndRoundsToEven) {
  const int cases[][2] = {{0, 0},    {1, 4},    {2, 8},    {10, 41},  {21, 85},
                          {30, 122}, {42, 170}, {50, 203}, {62, 251}, {63, 255}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::WidenDacComponent(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

}  // namespace
