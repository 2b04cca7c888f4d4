// The three writers of the screen's picture give the same file: the screenshot key (F12),
// --dump, and the library's screenshot writer (svga::SaveScreenBmp), in every pixel kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/core.h"
#include "host/detail/display_image.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "svga/svga.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Kind {
  const char* name;
  int16_t width, height, depth;
};
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class SamePicture : public ::testing::TestWithParam<Kind> {
 protected:
  test_support::TempFolder folder_{"kardo-same-picture", test_support::TempFolder::kEnter};
};

TEST_P(SamePicture, FromTheKeyTheDumpAndTheLibrary) {
  const Kind& kind = GetParam();
  platform::ResetMachine(platform::SvgaProfile());
  svga::ResetGraphics();
  int16_t depth = kind.depth;
  svga::SetVesaMode(kind.width, kind.height, depth);
  ASSERT_EQ(svga::ScreenWidth(), kind.width);
  // Every stored byte takes a different walk through its values, so each bit of every
  // component (the unused top bit of a 15-bit pixel and the fourth byte of a 32-bit one
  // included) is seen set and clear.
  const int bytes = (kind.depth + 7) / 8;
  std::vector<uint8_t> row(static_cast<size_t>(kind.width) * bytes);
  uint32_t seed = 12345;
  for (int16_t y = 0; y < kind.height; ++y) {
    for (uint8_t& b : row) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    core::PutRow(y, 0, static_cast<int16_t>(kind.width - 1), row.data());
  }
  // A palette of every 6-bit value in each component.
  platform::OutPort(platform::kDacWriteIndex, 0);
  for (int i = 0; i < 256 * 3; ++i)
    platform::OutPort(platform::kDacData, static_cast<uint8_t>((i * 7) & 63));

  std::string reason;
  const std::string key = SaveScreenshot("", &reason);
  ASSERT_EQ(key, "kardo0000.bmp") << reason;
  ASSERT_TRUE(WriteBmp("dump.bmp", CaptureDisplay()));
  std::string library = "library";
  svga::SaveScreenBmp(library);

  const std::vector<uint8_t> from_key = ReadAll(key);
  const size_t row_bytes =
      (static_cast<size_t>(kind.width) * (kind.depth == 8 ? 1 : 3) + 3) & ~size_t{3};
  ASSERT_EQ(from_key.size(), (kind.depth == 8 ? 1078u : 54u) + row_bytes * kind.height);
  EXPECT_TRUE(from_key == ReadAll("dump.bmp"));
  EXPECT_TRUE(from_key == ReadAll("library.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SamePicture,
                         ::testing::Values(Kind{"Palette8", 320, 200, 8},
                                           Kind{"Direct15", 640, 480, 15},
                                           Kind{"Direct16", 640, 480, 16},
                                           Kind{"Direct32", 640, 480, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host
