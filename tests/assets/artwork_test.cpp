// The committed artwork and level: that the generator makes exactly these files, and that
// they have what the game needs of them (format, one palette, solid sprites, readable
// colours, a complete level).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(KARDO_SOURCE_DIR) / "assets";
const char* const kBitmaps[] = {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp",
                                "block.bmp"};

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | b.at(at + 3) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// An 8-bit picture as the game's reader sees it.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> palette;            // 1024 bytes: blue, green, red, 0
  std::vector<std::vector<uint8_t>> rows;  // top row first
  int at(int x, int y) const { return rows.at(y).at(x); }
};

Picture Load(const char* name) {
  const std::vector<uint8_t> b = ReadAll(kAssets / name);
  Picture p;
  EXPECT_GE(b.size(), 1078u) << name;
  if (b.size() < 1078) return p;
  EXPECT_EQ(b[0], 'B') << name;
  EXPECT_EQ(b[1], 'M') << name;
  EXPECT_EQ(U32(b, 14), 40u) << name << ": information header";
  EXPECT_EQ(U16(b, 28), 8u) << name << ": bits per pixel";
  EXPECT_EQ(U32(b, 30), 0u) << name << ": compression";
  p.width = static_cast<int32_t>(U32(b, 18));
  p.height = static_cast<int32_t>(U32(b, 22));
  EXPECT_GT(p.height, 0) << name << ": bottom-up";
  const uint32_t offset = U32(b, 10);
  EXPECT_EQ(offset, 1078u) << name;
  const uint32_t stride = (static_cast<uint32_t>(p.width) + 3) & ~3u;
  // The reader takes the row stride from the file's length, so nothing may follow the rows.
  EXPECT_EQ(b.size(), offset + stride * static_cast<uint32_t>(p.height)) << name;
  p.palette.assign(b.begin() + 54, b.begin() + 1078);
  for (int y = 0; y < p.height; ++y) {
    const size_t row = offset + static_cast<size_t>(p.height - 1 - y) * stride;
    p.rows.emplace_back(b.begin() + row, b.begin() + row + p.width);
  }
  return p;
}

// Relative luminance of palette entry i, 0..1, as the reader loads it into the DAC
// (the top five bits of each component).
double Luminance(const std::vector<uint8_t>& palette, int i) {
  auto lin = [](int c) { return (c & 0xF8) / 248.0; };
  return 0.2126 * lin(palette[4 * i + 2]) + 0.7152 * lin(palette[4 * i + 1]) +
         0.0722 * lin(palette[4 * i]);
}

TEST(Artwork, GeneratorMakesExactlyTheCommittedFiles) {
  const test_support::TempFolder folder("kardo-art");
  const std::string dir = folder.path().string();
  const std::string command = std::string("\"") + KARDO_PYTHON + "\" \"" +
                              (kAssets / "make_artwork.py").string() + "\" \"" + dir + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"scorebar.bmp", "titbalk.bmp", "underbar.bmp", "bALL.bmp",
                           "block.bmp", "lv1.txt"}) {
    const std::vector<uint8_t> made = ReadAll(fs::path(dir) / name);
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == ReadAll(kAssets / name)) << name << " differs from what the generator makes";
  }
}

TEST(Artwork, AllPicturesShareBlockPalette) {
  const Picture block = Load("block.bmp");
  for (const char* name : kBitmaps) {
    EXPECT_TRUE(Load(name).palette == block.palette) << name;
  }
  EXPECT_EQ(Luminance(block.palette, 0), 0.0);
}

struct Region {
  const char* file;
  int x1, y1, x2, y2;  // the part of the picture that reaches the screen
};

TEST(Artwork, SpritesHaveNoHolesWhereTheBallMustBounce) {
  // Colour 0 is transparent and empty for the ball; a pixel of it in a brick, a paddle or
  // a bar would let the ball through.
  const Region regions[] = {
      {"block.bmp", 0, 0, 71, 19},     // six tiles
      {"underbar.bmp", 0, 0, 60, 4},   // wide paddle
      {"underbar.bmp", 0, 5, 39, 9},   // medium
      {"underbar.bmp", 0, 10, 19, 14}, // narrow
      {"scorebar.bmp", 0, 0, 311, 9},  // the part of the status bar left of the side bar
      {"titbalk.bmp", 0, 0, 7, 199},   // the side bar on screen
      {"bALL.bmp", 1, 1, 1, 1},        // at least the ball's middle
  };
  for (const Region& r : regions) {
    const Picture p = Load(r.file);
    ASSERT_GT(p.width, r.x2) << r.file;
    ASSERT_GT(p.height, r.y2) << r.file;
    for (int y = r.y1; y <= r.y2; ++y)
      for (int x = r.x1; x <= r.x2; ++x) ASSERT_NE(p.at(x, y), 0) << r.file << " at " << x << "," << y;
  }
}

TEST(Artwork, BricksGetDarkerWithEachHitAndCapsulesDiffer) {
  const Picture p = Load("block.bmp");
  // Tiles of codes 1, 2, 3, 4, 101, 102.
  const int tx[] = {0, 0, 24, 24, 48, 48};
  const int ty[] = {0, 10, 0, 10, 0, 10};
  double mean[6] = {};
  for (int t = 0; t < 6; ++t) {
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 24; ++x) mean[t] += Luminance(p.palette, p.at(tx[t] + x, ty[t] + y));
    mean[t] /= 240.0;
  }
  for (int t = 1; t < 4; ++t) EXPECT_LT(mean[t], mean[t - 1] * 0.9) << "code " << t + 1;
  int differing = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 24; ++x) differing += p.at(48 + x, y) != p.at(48 + x, 10 + y);
  EXPECT_GT(differing, 100);
}

TEST(Artwork, TextColoursReadWellOnBlack) {
  const Picture p = Load("block.bmp");
  // 3: the ball count; 15: the readers' messages; 30: the pause screen's texts.
  for (int colour : {3, 15, 30}) EXPECT_GT(Luminance(p.palette, colour), 0.5) << colour;
}

TEST(Artwork, BallCountStandsOnACalmDarkPanel) {
  const Picture bar = Load("scorebar.bmp");
  const Picture block = Load("block.bmp");
  // The game prints up to three digits from x = 58 in screen rows 192..199.
  std::set<int> behind;
  for (int y = 2; y < 10; ++y)
    for (int x = 58; x < 82; ++x) behind.insert(bar.at(x, y));
  ASSERT_EQ(behind.size(), 1u);
  const int panel = *behind.begin();
  EXPECT_NE(panel, 3);
  EXPECT_GT(Luminance(block.palette, 3), Luminance(block.palette, panel) + 0.5);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_NE(bar.at(x, y), 3) << "colour 3 is the count's alone";
}

TEST(Artwork, LevelHasFifteenLinesOfThirteenCodesOfEveryKind) {
  std::ifstream in(kAssets / "lv1.txt");
  std::string line;
  std::multiset<int> codes;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    for (char& ch : line)
      if (ch == ',') ch = ' ';
    std::istringstream items(line);
    int value = 0, count = 0;
    while (items >> value) {
      codes.insert(value);
      ++count;
    }
    EXPECT_EQ(count, 13) << "line " << lines;
  }
  EXPECT_EQ(lines, 15);
  for (int code : codes) EXPECT_TRUE(code <= 4 || code == 101 || code == 102) << code;
  for (int code : {0, 1, 2, 3, 4, 101, 102}) EXPECT_GT(codes.count(code), 0u) << code;
}

}  // namespace
